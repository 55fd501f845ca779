// Deletion of one item or of the selection, after the visitor types the PIN.
// A refusal (wrong PIN, PIN guessing throttled, path gone) shows the server's own words.
import { $ } from './dom.js';
import { postJson } from './api.js';
import { state } from './state.js';
import { toast } from './page-frame.js';
import { loadFiles } from './listing.js';
import { clearSelection } from './selection.js';
import { rememberedPin } from './file-ops.js';

// What the PIN modal deletes once confirmed: one path, or the selection.
let deleteTarget = '';
let bulkDelete = false;

function openPinModal() {
  const input = $('pin-input');
  input.value = rememberedPin();
  $('pin-modal').classList.add('open');
  setTimeout(() => input.focus(), 100);
}

export function openDelete(path, name) {
  deleteTarget = path;
  bulkDelete = false;
  $('pin-filename').textContent = name || path;
  openPinModal();
}

export function openBulkDelete() {
  if (state.selected.size === 0) return;
  bulkDelete = true;
  $('pin-filename').textContent = state.selected.size + ' selected items';
  openPinModal();
}

export function closePinModal() {
  $('pin-modal').classList.remove('open');
  deleteTarget = '';
  bulkDelete = false;
}

export async function confirmDelete() {
  const pin = $('pin-input').value;
  if (!pin) { toast('Enter PIN', 'warning'); return; }
  if (bulkDelete) { await confirmBulkDelete(pin); return; }
  if (!deleteTarget) return;
  let reply;
  try {
    reply = await postJson('/delete', { filename: deleteTarget, pin: pin });
  } catch (e) {
    toast('Delete failed', 'error');
    return;
  }
  if (!reply.ok) { toast('❌ ' + reply.data.error, 'error'); return; }
  toast('🗑 Deleted: ' + reply.data.deleted, 'success');
  closePinModal();
  loadFiles();
}

async function confirmBulkDelete(pin) {
  let reply;
  try {
    reply = await postJson('/api/bulk-delete', { paths: [...state.selected], pin: pin });
  } catch (e) {
    toast('Bulk delete failed', 'error');
    return;
  }
  if (!reply.ok) { toast('❌ ' + reply.data.error, 'error'); return; }
  const deleted = Array.isArray(reply.data.deleted) ? reply.data.deleted.length : 0;
  toast('🗑 Deleted ' + deleted + ' item(s)', 'success');
  bulkDelete = false;
  clearSelection();
  closePinModal();
  loadFiles();
}

