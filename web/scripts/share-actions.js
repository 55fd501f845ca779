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

function copyShareLink() {
  copyText(LAN_URL).then(copied => {
    if (copied) toast('🔗 Link copied!', 'info');
    else toastForManualCopy('Copy: ' + LAN_URL, 'warning', LAN_URL);
  });
}

function copyLink(path) {
  const link = LAN_URL + dlUrl(path);
  copyText(link).then(copied => {
    if (copied) toast('🔗 Link copied!', 'info');
    else toastForManualCopy(link, 'info', link);
  });
}
