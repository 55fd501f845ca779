// The open folder: its listing, drawn as rows or tiles, the trail above it,
// navigation, the filter box and the view switch.
import { $, el } from './dom.js';
import { fetchListing } from './api.js';
import { storageSet } from './storage.js';
import { state } from './state.js';
import { toast } from './page-frame.js';
import { GO_UP_ROW, rowHtml, tallestRowHtml } from './row-markup.js';
import { rowWindow } from './list-window.js';
import { startThumbnails, startThumbnailsAtRest, dropThumbnails } from './thumbnails.js';
import { shownIndexes, forgetFilterNames, takeFilterText, clearFilter } from './filter.js';
import { updateMasterState, updateBatchBar } from './selection.js';

rowWindow.onLeave = dropThumbnails;
rowWindow.onScroll = startThumbnailsAtRest;

// At most one listing fetch is under way and one more waits behind it: asks
// that come while one waits are served by that one, which lists the folder
// open when it starts. A burst of refresh events costs two fetches, not one
// per event (a 10,000-entry listing is megabytes of JSON).
let listingUnderWay = null;
let listingBehind = null;

export function loadFiles() {
  if (!listingUnderWay) {
    listingUnderWay = fetchAndDrawListing().finally(() => { listingUnderWay = null; });
    return listingUnderWay;
  }
  if (!listingBehind) {
    listingBehind = listingUnderWay.then(() => {
      listingBehind = null;
      return loadFiles();
    });
  }
  return listingBehind;
}

async function fetchAndDrawListing() {
  const path = state.path;
  let files;
  try {
    files = await fetchListing(path);
  } catch (e) {
    toast('Failed to load files', 'error');
    return;
  }
  // Another folder was opened meanwhile and its listing follows: not drawn.
  if (path !== state.path && listingBehind) return;
  renderFiles(files);
  renderBreadcrumbs();
}

function renderFiles(items) {
  state.items = items;
  forgetFilterNames();
  if (!items.length && state.path === '') {
    showEmptyState();
    return;
  }
  setListClass(state.viewMode);
  drawItems();
  updateBatchBar();
  updateMasterState();
}

function showEmptyState() {
  rowWindow.clear();
  state.shown = [];
  const empty = el('div', 'empty-state');
  empty.append(el('span', 'empty-icon', '📭'), 'No files yet. Upload something!');
  $('file-list').replaceChildren(empty);
  setListClass('list');
  $('filter-none').hidden = true;
}

// The Go Up row (in a subfolder) and the shown entries, as cells of the row
// window; `still` draws them without the entry animation; `thumbs` false
// leaves the thumbnails to a drawing that follows at once.
function drawItems(still = false, thumbs = true) {
  const up = state.path === '' ? 0 : 1;
  const shown = shownIndexes();
  state.shown = shown;
  const cellHtml = i => {
    if (i < up) return GO_UP_ROW;
    const idx = shown[i - up];
    return rowHtml(state.items[idx], idx);
  };
  rowWindow.show(up + shown.length, cellHtml, tallestRowHtml(state.items), still);
  $('filter-none').hidden = state.filter === '' || shown.length > 0;
  if (thumbs) startThumbnails();
}

function setListClass(mode) {
  const list = $('file-list');
  list.classList.remove('list', 'grid');
  list.classList.add(mode);
}

// A new text in the filter box redraws the entries it lets through, at once and without the entry animation.
export function onFilterInput() {
  if (!takeFilterText()) return;
  drawItems(true);
  updateMasterState();
}

// The trail is drawn in front of the filter box, which stays as it is (and keeps the focus).
function renderBreadcrumbs() {
  const trail = document.createDocumentFragment();
  trail.appendChild(crumb('🏠 Root', '', state.path === ''));
  if (state.path !== '') {
    const parts = state.path.split('/');
    let target = '';
    parts.forEach((part, i) => {
      target = target === '' ? part : target + '/' + part;
      trail.append(el('span', 'bc-sep', '/'), crumb(part, target, i === parts.length - 1));
    });
  }
  trail.appendChild(el('span', 'bc-spacer'));
  const bar = $('breadcrumbs');
  const filter = $('file-filter');
  for (const node of [...bar.childNodes]) if (node !== filter) node.remove();
  bar.insertBefore(trail, filter);
}

function crumb(text, target, active) {
  const item = el('span', 'bc-item' + (active ? ' active' : ''), text);
  if (target !== '') item.title = target;
  item.addEventListener('click', () => openFolder(target));
  return item;
}

export function openFolder(path) {
  if (path !== state.path) clearFilter();
  state.path = path;
  loadFiles();
}

export function goUp() {
  const cut = state.path.lastIndexOf('/');
  openFolder(cut < 0 ? '' : state.path.slice(0, cut));
}

// The switch redraws the entries at once in the new view, then fetches the
// listing again. Thumbnails are asked for once, by the drawing of the fresh
// listing (the first drawing's tiles are replaced by then), or by the first
// when the fetch fails.
export function setViewMode(m) {
  state.viewMode = m;
  storageSet('razorezi-view', m);
  showViewMode();
  setListClass(m);
  if (rowWindow.count) drawItems(false, false);
  loadFiles().then(startThumbnails);
}

export function showViewMode() {
  $('view-list').classList.toggle('active', state.viewMode === 'list');
  $('view-grid').classList.toggle('active', state.viewMode === 'grid');
}
