// The clicks on the file list: one handler for every row and tile.
import { state } from './state.js';
import { goUp, openFolder } from './listing.js';
import { toggleSelect, onItemClick } from './selection.js';
import { openPreview } from './preview.js';
import { copyLink } from './share-actions.js';
import { openDelete } from './delete.js';

// One handler for every row: the row carries its index into state.items,
// the control its action, so no name or path ever becomes script text.
export function onListClick(e) {
  const row = e.target.closest('.file-item');
  if (!row || !row.parentNode || row.parentNode.id !== 'file-list') return;
  if (row.dataset.up) { goUp(); return; }
  const idx = Number(row.dataset.idx);
  const item = state.items[idx];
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
