// The state that several parts of the page share, in one place. Every part
// reads and writes it here; the object is sealed, so a misspelt field fails
// loudly instead of starting a second copy of the state.
import { storageGet } from './storage.js';

export const state = Object.seal({
  // Open folder (share-relative, "/"-separated, "" for the share itself).
  path: '',
  // Items of the listing drawn last.
  items: [],
  // Indexes into `items` of the entries the list shows (all, or those the filter lets through), in listing order.
  shown: [],
  // The filter's text, trimmed and lower-cased; "" shows every entry.
  filter: '',
  // The selection: paths, kept across folders and filters.
  selected: new Set(),
  // 'list' or 'grid'.
  viewMode: storageGet('razorezi-view') === 'grid' ? 'grid' : 'list',
  // Whether rows may be dragged onto folder rows (file-ops.js decides).
  rowsDraggable: false,
});
