'use strict';
// Deletion of one item or of the selection, after the visitor types the PIN.
// A refusal (wrong PIN, PIN guessing throttled, path gone) shows the server's own words.

function openPinModal() {
  const input = $('pin-input');
  input.value = rememberedPin();
  $('pin-modal').classList.add('open');
  setTimeout(() => input.focus(), 100);
}

function openDelete(path, name) {
  _deleteTarget = path;
  _isBulkDelete = false;
  $('pin-filename').textContent = name || path;
  openPinModal();
}

function openBulkDelete() {
  if (selectedItems.size === 0) return;
  _isBulkDelete = true;
  $('pin-filename').textContent = selectedItems.size + ' selected items';
  openPinModal();
}

function closePinModal() {
  $('pin-modal').classList.remove('open');
  _deleteTarget = '';
  _isBulkDelete = false;
}

async function confirmDelete() {
  const pin = $('pin-input').value;
  if (!pin) { toast('Enter PIN', 'warning'); return; }
  if (_isBulkDelete) { await confirmBulkDelete(pin); return; }
  if (!_deleteTarget) return;
  let reply;
  try {
    reply = await postJson('/delete', { filename: _deleteTarget, pin: pin });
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
    reply = await postJson('/api/bulk-delete', { paths: [...selectedItems], pin: pin });
  } catch (e) {
    toast('Bulk delete failed', 'error');
    return;
  }
  if (!reply.ok) { toast('❌ ' + reply.data.error, 'error'); return; }
  const deleted = Array.isArray(reply.data.deleted) ? reply.data.deleted.length : 0;
  toast('🗑 Deleted ' + deleted + ' item(s)', 'success');
  _isBulkDelete = false;
  clearSelection();
  closePinModal();
  loadFiles();
}

