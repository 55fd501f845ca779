'use strict';
// The open folder: its listing, drawn as rows or tiles, the trail above it,
// navigation and the view switch.

const rowWindow = new RowWindow($('file-list'));
rowWindow.onLeave = dropThumbnails;
rowWindow.onScroll = startThumbnailsAtRest;
// Indexes into currentItems of the entries the list shows (all, or those the filter lets through).
let shownItems = [];

// At most one listing fetch is under way and one more waits behind it: asks
// that come while one waits are served by that one, which lists the folder
// open when it starts. A burst of refresh events costs two fetches, not one
// per event (a 10,000-entry listing is megabytes of JSON).
let listingUnderWay = null;
let listingBehind = null;

function loadFiles() {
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
  const path = currentPath;
  let files;
  try {
    files = await fetchListing(path);
  } catch (e) {
    toast('Failed to load files', 'error');
    return;
  }
  // Another folder was opened meanwhile and its listing follows: not drawn.
  if (path !== currentPath && listingBehind) return;
  renderFiles(files);
  renderBreadcrumbs();
}

function renderFiles(items) {
  currentItems = items;
  forgetFilterNames();
  if (!items.length && currentPath === '') {
    showEmptyState();
    return;
  }
  setListClass(viewMode);
  drawItems();
  updateBatchBar();
  updateMasterState();
}

function showEmptyState() {
  rowWindow.clear();
  shownItems = [];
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
  const up = currentPath === '' ? 0 : 1;
  shownItems = shownIndexes();
  const cellHtml = i => {
    if (i < up) return GO_UP_ROW;
    const idx = shownItems[i - up];
    return rowHtml(currentItems[idx], idx);
  };
  rowWindow.show(up + shownItems.length, cellHtml, tallestRowHtml(currentItems), still);
  $('filter-none').hidden = filterText === '' || shownItems.length > 0;
  if (thumbs) startThumbnails();
}

// The drawn row of item idx of currentItems, if it is drawn.
function rowOf(idx) {
  return $('file-list').querySelector('.file-item[data-idx="' + idx + '"]');
}

function setListClass(mode) {
  const list = $('file-list');
  list.classList.remove('list', 'grid');
  list.classList.add(mode);
}

// One handler for every row: the row carries its index into currentItems,
// the control its action, so no name or path ever becomes script text.
function onListClick(e) {
  const row = e.target.closest('.file-item');
  if (!row || !row.parentNode || row.parentNode.id !== 'file-list') return;
  if (row.dataset.up) { goUp(); return; }
  const idx = Number(row.dataset.idx);
  const item = currentItems[idx];
  if (!item) return;
  const control = e.target.closest('[data-act]');
  const act = control && row.contains(control) ? control.dataset.act : '';
  switch (act) {
    case 'select': toggleSelect(idx); break;
    case 'open': openFolder(item.path); break;
    case 'preview': openPreview(item.path, String(item.name ?? ''), item.mime, String(item.sizeHuman ?? '')); break;
    case 'copy': copyLink(item.path); break;
    case 'download': break;
    case 'delete': openDelete(item.path, String(item.name ?? '')); break;
    default: onItemClick(e, idx);
  }
}

// The trail is drawn in front of the filter box, which stays as it is (and keeps the focus).
function renderBreadcrumbs() {
  const trail = document.createDocumentFragment();
  trail.appendChild(crumb('🏠 Root', '', currentPath === ''));
  if (currentPath !== '') {
    const parts = currentPath.split('/');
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

function openFolder(path) {
  if (path !== currentPath) clearFilter();
  currentPath = path;
  loadFiles();
}

function goUp() {
  const cut = currentPath.lastIndexOf('/');
  openFolder(cut < 0 ? '' : currentPath.slice(0, cut));
}

// The switch redraws the entries at once in the new view, then fetches the
// listing again. Thumbnails are asked for once, by the drawing of the fresh
// listing (the first drawing's tiles are replaced by then), or by the first
// when the fetch fails.
function setViewMode(m) {
  viewMode = m;
  storageSet('razorezi-view', m);
  showViewMode();
  setListClass(m);
  if (rowWindow.count) drawItems(false, false);
  loadFiles().then(startThumbnails);
}

function showViewMode() {
  $('view-list').classList.toggle('active', viewMode === 'list');
  $('view-grid').classList.toggle('active', viewMode === 'grid');
}
