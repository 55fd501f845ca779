'use strict';
// Grid thumbnails. A tile's image is asked for once the tile is drawn and
// the scrolling has rested for a moment, so a fast scroll through a big
// folder asks for none of the tiles it passes; a tile that leaves the drawn
// window takes its unfinished request with it. The image itself is loaded
// lazily, as the browser brings it into view.

const THUMB_REST_MS = 150;
let thumbTimer = 0;

function startThumbnails() {
  clearTimeout(thumbTimer);
  for (const img of $('file-list').querySelectorAll('.file-thumb img[data-src]')) {
    img.src = img.dataset.src;
    img.removeAttribute('data-src');
  }
}

function startThumbnailsAtRest() {
  clearTimeout(thumbTimer);
  thumbTimer = setTimeout(startThumbnails, THUMB_REST_MS);
}

// An image without a source stops loading; no error event follows.
function dropThumbnails(cell) {
  for (const img of cell.querySelectorAll('.file-thumb img[src]')) {
    if (!img.complete) img.removeAttribute('src');
  }
}

// Image errors do not bubble: caught on the way down instead.
function onThumbError(e) {
  const img = e.target;
  if (img.tagName !== 'IMG') return;
  const box = img.parentNode;
  if (!box || !box.classList.contains('file-thumb') || box.classList.contains('broken')) return;
  box.classList.add('broken');
  img.src = THUMB_FALLBACK;
}
