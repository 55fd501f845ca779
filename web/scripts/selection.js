'use strict';
// The selection: a set of paths that outlives navigation and filtering. Only
// the drawn rows are marked; a row drawn later is marked as it is drawn.

function onItemClick(e, idx) { toggleSelect(idx); }

function markRow(row, selected) {
  if (!row || !row.classList.contains('file-item')) return;
  row.classList.toggle('selected', selected);
  const check = row.querySelector('.selection-checkbox');
  if (check) check.checked = selected;
}

function toggleSelect(idx) {
  const item = currentItems[idx];
  if (!item) return;
  const selected = !selectedItems.has(item.path);
  if (selected) selectedItems.add(item.path); else selectedItems.delete(item.path);
  markRow(rowOf(idx), selected);
  updateMasterState();
  updateBatchBar();
}

// The master checkbox acts on the entries shown: every entry of the open
// folder, or those the filter lets through.
function toggleMaster(checked) {
  for (const idx of shownItems) {
    const path = currentItems[idx].path;
    if (checked) selectedItems.add(path); else selectedItems.delete(path);
  }
  for (const row of $('file-list').querySelectorAll('.file-item[data-idx]')) markRow(row, checked);
  updateMasterState();
  updateBatchBar();
}

function updateMasterState() {
  const master = $('master-select');
  const chosen = selectedItems.size === 0 ? 0 : countSelected(shownItems);
  master.checked = shownItems.length > 0 && chosen === shownItems.length;
  master.indeterminate = chosen > 0 && chosen < shownItems.length;
}

function countSelected(indexes) {
  let chosen = 0;
  for (let i = 0; i < indexes.length; i++) if (selectedItems.has(currentItems[indexes[i]].path)) chosen++;
  return chosen;
}

function clearSelection() {
  selectedItems.clear();
  for (const row of $('file-list').querySelectorAll('.file-item.selected, .selection-checkbox:checked')) {
    markRow(row.classList.contains('file-item') ? row : row.closest('.file-item'), false);
  }
  updateMasterState();
  updateBatchBar();
}

function updateBatchBar() {
  const bar = $('batch-bar');
  const open = selectedItems.size > 0;
  if (open) $('batch-count').textContent = selectedItems.size + ' items selected';
  bar.classList.toggle('open', open);
  $('app').classList.toggle('batch-open', open);
}
