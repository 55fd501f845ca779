// New folder, rename and move, each with the PIN (remembered for the visit
// when the visitor asks: in sessionStorage, which ends with the tab, never in
// localStorage). A move takes the selection, or the row dragged, into a
// folder chosen in a picker or the folder row it is dropped on.
import { $, el } from './dom.js';
import { fetchListing } from './api.js';
import { state } from './state.js';
import { toast } from './page-frame.js';
import { accessAllows } from './access.js';
import { loadFiles } from './listing.js';
import { clearSelection } from './selection.js';

const PIN_MEMORY_KEY = 'razorezi-pin';
const DRAG_TYPE = 'application/x-razorezi-paths';

export function rememberedPin() {
  try { return sessionStorage.getItem(PIN_MEMORY_KEY) || ''; } catch (e) { return ''; }
}

function rememberPin(pin) {
  try { sessionStorage.setItem(PIN_MEMORY_KEY, pin); } catch (e) { /* storage off: asked each time */ }
}

function forgetPin() {
  try { sessionStorage.removeItem(PIN_MEMORY_KEY); } catch (e) { /* nothing kept */ }
}

// The dialog every operation shares: a title, a name field or a folder
// picker, the PIN (unless remembered) and "remember for this visit".
function buildOpsDialog() {
  const modal = el('div', 'ops-modal');
  modal.id = 'ops-modal';
  modal.innerHTML =
    '<div class="pin-card ops-card"><h3 id="ops-title"></h3><p id="ops-said"></p>' +
    '<input type="text" id="ops-name" class="ops-name" autocomplete="off" spellcheck="false" aria-label="Name">' +
    '<div id="ops-picker" class="ops-picker"><div id="ops-where" class="ops-where"></div>' +
    '<div id="ops-folders" class="ops-folders"></div></div>' +
    '<input type="password" id="ops-pin" class="pin-input" placeholder="PIN" autocomplete="off" inputmode="numeric">' +
    '<label class="ops-remember"><input type="checkbox" id="ops-remember"> Remember the PIN for this visit</label>' +
    '<div class="pin-actions"><button type="button" class="btn btn-primary" id="ops-ok">OK</button>' +
    '<button type="button" class="btn btn-secondary" id="ops-cancel">Cancel</button></div></div>';
  document.body.appendChild(modal);
  $('ops-cancel').addEventListener('click', closeOpsDialog);
  $('ops-ok').addEventListener('click', submitOps);
  for (const field of [$('ops-name'), $('ops-pin')])
    field.addEventListener('keydown', e => { if (e.key === 'Enter') submitOps(); });
  $('ops-folders').addEventListener('click', onPickerClick);
}

let opsAction = null;   // what OK does: (fields, pin) => reply
let pickerPath = '';    // the folder the picker shows

function openOpsDialog({ title, said = '', name = null, picker = false, action }) {
  opsAction = action;
  $('ops-title').textContent = title;
  $('ops-said').textContent = said;
  const nameInput = $('ops-name');
  nameInput.hidden = name === null;
  nameInput.value = name || '';
  $('ops-picker').hidden = !picker;
  if (picker) showPickerFolder(state.path);
  const pinKnown = rememberedPin() !== '';
  $('ops-pin').hidden = pinKnown;
  $('ops-pin').value = '';
  $('ops-remember').closest('label').hidden = pinKnown;
  $('ops-modal').classList.add('open');
  setTimeout(() => (name !== null ? nameInput : $('ops-pin')).focus(), 50);
}

function closeOpsDialog() {
  $('ops-modal').classList.remove('open');
  opsAction = null;
}

async function submitOps() {
  if (!opsAction) return;
  const pin = rememberedPin() || $('ops-pin').value;
  if (!pin) { toast('Enter PIN', 'warning'); return; }
  let reply;
  try {
    reply = await opsAction({ name: $('ops-name').value, to: pickerPath }, pin);
  } catch (e) {
    toast('The share did not answer', 'error');
    return;
  }
  if (!reply.ok) {
    if (reply.data.error === 'Wrong PIN' && rememberedPin()) {
      // The PIN kept for the visit is no longer the share's: ask again.
      forgetPin();
      $('ops-pin').hidden = false;
      $('ops-remember').closest('label').hidden = false;
    }
    $('ops-said').textContent = '❌ ' + reply.data.error;
    return;
  }
  if (!rememberedPin() && $('ops-remember').checked) rememberPin(pin);
  closeOpsDialog();
  reportOps(reply.data);
  loadFiles();
}

function reportOps(data) {
  if (data.created) toast('📁 Created: ' + data.created, 'success');
  if (data.to && data.renamed) {
    toast('✏️ Renamed to ' + data.to, 'success');
    clearSelection();
  }
  if (Array.isArray(data.moved)) {
    const failed = Array.isArray(data.errors) ? data.errors.length : 0;
    toast('➜ Moved ' + data.moved.length + ' item(s)' + (failed ? ', ' + failed + ' refused' : ''),
          failed ? 'warning' : 'success');
    clearSelection();
  }
}

async function postOps(url, body) {
  const res = await fetch(url, { method: 'POST', headers: { 'Content-Type': 'application/json' },
                                 body: JSON.stringify(body) });
  return { ok: res.ok, status: res.status, data: (await res.json()) ?? {} };
}

function joinPath(folder, name) { return folder === '' ? name : folder + '/' + name; }

function openNewFolder() {
  openOpsDialog({ title: '📁 New folder', said: 'In ' + (state.path || 'the share folder'), name: '',
                  action: (fields, pin) => postOps('/api/mkdir', { path: joinPath(state.path, fields.name), pin }) });
}

function openRename(path, name) {
  openOpsDialog({ title: '✏️ Rename', said: path, name,
                  action: (fields, pin) => postOps('/api/rename', { path, name: fields.name, pin }) });
}

function renameSelected() {
  if (state.selected.size !== 1) { toast('Select one item to rename', 'warning'); return; }
  const [path] = state.selected;
  openRename(path, path.slice(path.lastIndexOf('/') + 1));
}

function openMove(paths) {
  if (!paths.length) return;
  openOpsDialog({ title: '➜ Move ' + paths.length + ' item(s)', said: 'Choose the folder to move into', picker: true,
                  action: (fields, pin) => postOps('/api/move', { paths, to: fields.to, pin }) });
}

// Moves without the picker (a drop on a folder row): asks only for the PIN, if not remembered.
function moveInto(paths, to) {
  const action = (fields, pin) => postOps('/api/move', { paths, to, pin });
  openOpsDialog({ title: '➜ Move ' + paths.length + ' item(s)', said: 'Into ' + (to || 'the share folder'), action });
  // With the PIN kept there is nothing to ask: the dialog shows only a refusal.
  if (rememberedPin()) submitOps();
}

async function showPickerFolder(path) {
  pickerPath = path;
  $('ops-where').textContent = '📂 ' + (path || 'Share folder');
  const box = $('ops-folders');
  box.replaceChildren(el('div', 'ops-loading', 'Loading…'));
  let items = [];
  try { items = await fetchListing(path); } catch (e) { items = []; }
  if (pickerPath !== path) return;
  const rows = [];
  if (path !== '') rows.push(pickerRow('⤴️ ..', path.includes('/') ? path.slice(0, path.lastIndexOf('/')) : ''));
  for (const item of items) if (item.isDir === true) rows.push(pickerRow('📁 ' + item.name, item.path));
  box.replaceChildren(...rows);
}

function pickerRow(text, path) {
  const row = el('button', 'ops-folder', text);
  row.type = 'button';
  row.dataset.path = path;
  return row;
}

function onPickerClick(e) {
  const row = e.target.closest('.ops-folder');
  if (row) showPickerFolder(row.dataset.path);
}

// Drag and drop onto a folder row (or the Go Up row, for the parent).
function dropTargetPath(row) {
  const here = state.path;
  if (row.dataset.up) return here.includes('/') ? here.slice(0, here.lastIndexOf('/')) : '';
  const item = state.items[Number(row.dataset.idx)];
  return item && item.isDir === true ? item.path : null;
}

function bindRowDragging() {
  const list = $('file-list');
  list.addEventListener('dragstart', e => {
    const row = e.target.closest && e.target.closest('.file-item[data-idx]');
    const item = row && state.items[Number(row.dataset.idx)];
    if (!item) return;
    const paths = state.selected.has(item.path) ? [...state.selected] : [item.path];
    e.dataTransfer.setData(DRAG_TYPE, JSON.stringify(paths));
    e.dataTransfer.effectAllowed = 'move';
  });
  list.addEventListener('dragover', e => {
    const row = e.target.closest && e.target.closest('.file-item');
    if (!row || !e.dataTransfer.types.includes(DRAG_TYPE) || dropTargetPath(row) === null) return;
    e.preventDefault();
    e.dataTransfer.dropEffect = 'move';
    row.classList.add('drop-target');
  });
  list.addEventListener('dragleave', e => {
    const row = e.target.closest && e.target.closest('.file-item');
    if (row) row.classList.remove('drop-target');
  });
  list.addEventListener('drop', e => {
    const row = e.target.closest && e.target.closest('.file-item');
    if (!row || !e.dataTransfer.types.includes(DRAG_TYPE)) return;
    e.preventDefault();
    row.classList.remove('drop-target');
    const to = dropTargetPath(row);
    const paths = JSON.parse(e.dataTransfer.getData(DRAG_TYPE) || '[]').filter(path => path !== to);
    if (to !== null && paths.length) moveInto(paths, to);
  });
}

export function bindFileOps() {
  if (!accessAllows('manage')) return;
  buildOpsDialog();
  const newFolder = el('button', 'view-btn', '📁+ New folder');
  Object.assign(newFolder, { type: 'button', id: 'new-folder-btn' });
  newFolder.addEventListener('click', openNewFolder);
  document.querySelector('#file-list-section .view-controls').prepend(newFolder);
  const move = el('button', 'batch-btn move', '➜ Move');
  Object.assign(move, { type: 'button', id: 'batch-move' });
  move.addEventListener('click', () => openMove([...state.selected]));
  // Rename takes the one selected entry.
  const rename = el('button', 'batch-btn rename', '✏️ Rename');
  Object.assign(rename, { type: 'button', id: 'batch-rename' });
  rename.addEventListener('click', renameSelected);
  document.querySelector('#batch-bar .batch-btns').prepend(rename, move);
  document.addEventListener('keydown', e => { if (e.key === 'Escape' && $('ops-modal')) closeOpsDialog(); });
  // Rows can be dragged only where there is a mouse to drag them with.
  if (window.matchMedia('(pointer: fine)').matches) {
    state.rowsDraggable = true;
    bindRowDragging();
  }
}

