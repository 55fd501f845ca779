// The selection: a set of paths that outlives navigation and filtering. Only
// the drawn rows are marked; a row drawn later is marked as it is drawn.
import { $ } from './dom.js';
import { state } from './state.js';

export function onItemClick(e, idx) { toggleSelect(idx); }

// The drawn row of item idx of state.items, if it is drawn.
function rowOf(idx) {
  return $('file-list').querySelector('.file-item[data-idx="' + idx + '"]');
}

function markRow(row, selected) {
  if (!row || !row.classList.contains('file-item')) return;
  row.classList.toggle('selected', selected);
  const check = row.querySelector('.selection-checkbox');
  if (check) check.checked = selected;
}

export function toggleSelect(idx) {
  const item = state.items[idx];
  if (!item) return;
  const selected = !state.selected.has(item.path);
  if (selected) state.selected.add(item.path); else state.selected.delete(item.path);
  markRow(rowOf(idx), selected);
  updateMasterState();
  updateBatchBar();
}

// The master checkbox acts on the entries shown: every entry of the open
// folder, or those the filter lets through.
export function toggleMaster(checked) {
  for (const idx of state.shown) {
    const path = state.items[idx].path;
    if (checked) state.selected.add(path); else state.selected.delete(path);
  }
  for (const row of $('file-list').querySelectorAll('.file-item[data-idx]')) markRow(row, checked);
  updateMasterState();
  updateBatchBar();
}

export function updateMasterState() {
  const master = $('master-select');
  const shown = state.shown;
  const chosen = state.selected.size === 0 ? 0 : countSelected(shown);
  master.checked = shown.length > 0 && chosen === shown.length;
  master.indeterminate = chosen > 0 && chosen < shown.length;
}

function countSelected(indexes) {
  let chosen = 0;
  for (let i = 0; i < indexes.length; i++) if (state.selected.has(state.items[indexes[i]].path)) chosen++;
  return chosen;
}

export function clearSelection() {
  state.selected.clear();
  for (const row of $('file-list').querySelectorAll('.file-item.selected, .selection-checkbox:checked')) {
    markRow(row.classList.contains('file-item') ? row : row.closest('.file-item'), false);
  }
  updateMasterState();
  updateBatchBar();
}

export function updateBatchBar() {
  const bar = $('batch-bar');
  const open = state.selected.size > 0;
  if (open) $('batch-count').textContent = state.selected.size + ' items selected';
  bar.classList.toggle('open', open);
  $('app').classList.toggle('batch-open', open);
}
