// The markup of the list's rows and tiles. Every text from the server goes
// through esc(); handlers find the item by data-idx (its index into
// state.items), so no name or path ever becomes script text.
import { esc } from './dom.js';
import { dlUrl, thumbUrl } from './api.js';
import { state } from './state.js';

// The Go Up row leads back to the parent; it is not an item of the listing.
export const GO_UP_ROW = '<div class="file-item folder" data-up="1"><div class="file-icon">⤴️</div>' +
  '<div class="file-info"><div class="file-name">.. (Go Up)</div></div></div>';

const FOLDER_ACTIONS = '<div class="file-actions">' +
  '<button type="button" class="file-btn preview" title="Preview" data-act="preview">👁️</button>' +
  '<button type="button" class="file-btn delete" title="Delete" data-act="delete">🗑</button></div>';

export const THUMB_FALLBACK = 'data:image/svg+xml,' + encodeURIComponent(
  '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">' +
  '<text x="12" y="12" font-size="14" text-anchor="middle" dominant-baseline="central">🖼️</text></svg>');

function fileActions(path, name) {
  return '<div class="file-actions">' +
    '<button type="button" class="file-btn preview" title="Preview" data-act="preview">👁️</button>' +
    '<button type="button" class="file-btn copy" title="Copy link" data-act="copy">🔗</button>' +
    '<a href="' + esc(dlUrl(path)) + '" download="' + name + '" data-act="download">' +
    '<button type="button" class="file-btn" title="Download">⬇</button></a>' +
    '<button type="button" class="file-btn delete" title="Delete" data-act="delete">🗑</button></div>';
}

// A grid thumbnail names its address in data-src; thumbnails.js gives it
// the src that starts the request.
function iconHtml(item, name) {
  if (state.viewMode === 'grid' && hasThumbnail(item)) {
    return '<div class="file-thumb" data-act="preview"><img loading="lazy" alt="' + name + '" data-src="' +
      esc(thumbUrl(item.path)) + '"></div>';
  }
  return '<div class="file-icon" data-act="' + (item.isDir === true ? 'open' : 'preview') + '">' + esc(item.icon ?? '') + '</div>';
}

export function rowHtml(item, idx) {
  const name = esc(item.name ?? '');
  const isDir = item.isDir === true;
  const selected = state.selected.has(item.path);
  return '<div class="file-item' + (isDir ? ' folder' : '') + (selected ? ' selected' : '') + '" data-idx="' + idx +
    (state.rowsDraggable ? '" draggable="true">' : '">') +
    '<input type="checkbox" class="selection-checkbox" data-act="select" title="Select ' + name + '"' +
    (selected ? ' checked' : '') + '>' + iconHtml(item, name) +
    '<div class="file-info"><div class="file-name" title="' + name + '">' + name + '</div>' +
    '<div class="file-size">' + esc(item.sizeHuman ?? '') + '</div></div>' +
    (isDir ? FOLDER_ACTIONS : fileActions(item.path, name)) + '</div>';
}

function hasThumbnail(item) {
  return item.isImage === true || (typeof item.mime === 'string' && item.mime.startsWith('video/'));
}

// A stand-in for the tallest kind of row or tile among these items: a name
// long enough for the two lines a tile shows, a thumbnail if any item has
// one, and a file's four buttons if any item is a file.
export function tallestRowHtml(items) {
  const probe = { name: 'W'.repeat(80), path: '', isDir: true, sizeHuman: '0.0 B', icon: '📁', isImage: false, mime: '' };
  for (const item of items) {
    if (item.isDir !== true) probe.isDir = false;
    if (hasThumbnail(item)) probe.isImage = true;
    if (!probe.isDir && probe.isImage) break;
  }
  return rowHtml(probe, -1);
}
