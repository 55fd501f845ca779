'use strict';
// The ZIP of the selection and the copied links.

function bulkDownload() {
  if (selectedItems.size === 0) return;
  const form = el('form');
  form.method = 'POST';
  form.action = '/dl-bulk';
  form.style.display = 'none';
  const field = el('input');
  field.type = 'hidden';
  field.name = 'paths';
  field.value = JSON.stringify([...selectedItems]);
  form.appendChild(field);
  document.body.appendChild(form);
  form.submit();
  form.remove();
  toast('📦 Preparing ZIP download...', 'success');
}

function writeClipboard(text) {
  try {
    return navigator.clipboard.writeText(text);
  } catch (e) {
    return Promise.reject(e);
  }
}

function copyShareLink() {
  writeClipboard(LAN_URL).then(
    () => toast('🔗 Link copied!', 'info'),
    () => toast('Copy: ' + LAN_URL, 'warning'));
}

function copyLink(path) {
  const link = LAN_URL + dlUrl(path);
  writeClipboard(link).then(
    () => toast('🔗 Link copied!', 'info'),
    () => toast(link, 'info'));
}

