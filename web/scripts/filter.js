// The filter box narrows the open folder's entries to those whose name holds
// the typed text, in any case. It asks the server for nothing and leaves the
// selection as it is; a new folder starts unfiltered.
import { $ } from './dom.js';
import { state } from './state.js';

let filterNames = null;  // the lower-cased names of state.items, made when first needed

// Indexes into state.items of the entries the filter lets through, in listing order.
export function shownIndexes() {
  const items = state.items;
  if (state.filter === '') return items.map((_, idx) => idx);
  if (!filterNames || filterNames.length !== items.length) {
    filterNames = items.map(item => String(item.name ?? '').toLowerCase());
  }
  const shown = [];
  filterNames.forEach((name, idx) => { if (name.includes(state.filter)) shown.push(idx); });
  return shown;
}

export function forgetFilterNames() { filterNames = null; }

// Takes the filter box's text; gives whether it changed what is shown.
export function takeFilterText() {
  const text = $('file-filter').value.trim().toLowerCase();
  if (text === state.filter) return false;
  state.filter = text;
  return true;
}

export function clearFilter() {
  $('file-filter').value = '';
  state.filter = '';
}
