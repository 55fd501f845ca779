'use strict';
// The filter box narrows the open folder's entries to those whose name holds
// the typed text, in any case. It asks the server for nothing and leaves the
// selection as it is; a new folder starts unfiltered.

let filterText = '';
let filterNames = null;  // the lower-cased names of currentItems, made when first needed

// Indexes into currentItems of the entries shown, in listing order.
function shownIndexes() {
  if (filterText === '') return currentItems.map((_, idx) => idx);
  if (!filterNames || filterNames.length !== currentItems.length) {
    filterNames = currentItems.map(item => String(item.name ?? '').toLowerCase());
  }
  const shown = [];
  filterNames.forEach((name, idx) => { if (name.includes(filterText)) shown.push(idx); });
  return shown;
}

function forgetFilterNames() { filterNames = null; }

function onFilterInput() {
  const text = $('file-filter').value.trim().toLowerCase();
  if (text === filterText) return;
  filterText = text;
  drawItems(true);
  updateMasterState();
}

function clearFilter() {
  $('file-filter').value = '';
  filterText = '';
}
