// The About modal, filled from the metadata record, and the bottom bar's Set PIN and Top.
import { $, el } from './dom.js';
import { toast } from './page-frame.js';

const META_SECTIONS = [
  ['Core Information', ['Version', 'Build', 'Release Date', 'Author']],
  ['Legal Information', ['Company', 'Support', 'Copyright', 'License']],
  ['Technical Information', ['Server', 'Runtime', 'OS', 'IP', 'HTTP Port', 'WS Port']],
];

function metaText(meta, key) {
  const value = meta[key];
  return value === undefined || value === null ? '' : String(value);
}

export async function openAbout() {
  let meta;
  try {
    const res = await fetch('/api/meta');
    meta = await res.json();
  } catch (e) {
    return;
  }
  if (!meta || typeof meta.Website !== 'string') return;
  $('m-name').textContent = metaText(meta, 'App Name');
  $('m-tagline').textContent = metaText(meta, 'Tagline');
  $('m-author').textContent = metaText(meta, 'Author');
  const web = $('m-web');
  web.href = meta.Website;
  web.textContent = meta.Website.replace('https://', '');
  const grid = document.createDocumentFragment();
  for (const [title, keys] of META_SECTIONS) {
    grid.appendChild(el('div', 'meta-section-title', title));
    for (const key of keys) {
      const value = metaText(meta, key);
      if (value === '') continue;
      grid.append(el('div', 'meta-key', key), el('div', 'meta-val', value));
    }
  }
  grid.append(el('div', 'meta-section-title', 'Terms of Use'), el('div', 'meta-text', metaText(meta, 'Terms')),
              el('div', 'meta-section-title', 'Privacy Notice'), el('div', 'meta-text', metaText(meta, 'Privacy')));
  $('meta-grid').replaceChildren(grid);
  $('about-modal').classList.add('open');
}

export function closeAbout() { $('about-modal').classList.remove('open'); }

export function setPinPrompt() { toast('PIN is set on server startup. Restart to change it.', 'info'); }

export function scrollToTop() { window.scrollTo({ top: 0, behavior: 'smooth' }); }

