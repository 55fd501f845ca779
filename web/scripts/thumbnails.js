// Grid thumbnails, asked for lazily: only for the tiles in view, and only
// once the scrolling has rested for a moment, so a fast scroll through a big
// folder asks for none of the tiles it passes. A tile that leaves the drawn
// window takes its unfinished request with it.
import { THUMB_FALLBACK } from './row-markup.js';
import { rowWindow } from './list-window.js';

const THUMB_REST_MS = 150;
let thumbTimer = 0;

export function startThumbnails() {
  clearTimeout(thumbTimer);
  const [first, end] = rowWindow.inView();
  for (let i = first; i < end; i++) {
    const img = rowWindow.cell(i)?.querySelector('.file-thumb img[data-src]');
    if (!img) continue;
    img.src = img.dataset.src;
    img.removeAttribute('data-src');
  }
}

export function startThumbnailsAtRest() {
  clearTimeout(thumbTimer);
  thumbTimer = setTimeout(startThumbnails, THUMB_REST_MS);
}

// An image without a source stops loading; no error event follows.
export function dropThumbnails(cell) {
  for (const img of cell.querySelectorAll('.file-thumb img[src]')) {
    if (!img.complete) img.removeAttribute('src');
  }
}

// Image errors do not bubble: caught on the way down instead.
export function onThumbError(e) {
  const img = e.target;
  if (img.tagName !== 'IMG') return;
  const box = img.parentNode;
  if (!box || !box.classList.contains('file-thumb') || box.classList.contains('broken')) return;
  box.classList.add('broken');
  img.src = THUMB_FALLBACK;
}
