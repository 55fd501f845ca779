// The ZIP of the selection and the copied links.
import { el } from './dom.js';
import { dlUrl } from './api.js';
import { state } from './state.js';
import { LAN_URL } from './server-values.js';
import { toast } from './page-frame.js';
import { copyText, toastForManualCopy } from './copy-text.js';

export function bulkDownload() {
  if (state.selected.size === 0) return;
  const form = el('form');
  form.method = 'POST';
  form.action = '/dl-bulk';
  form.style.display = 'none';
  const field = el('input');
  field.type = 'hidden';
  field.name = 'paths';
  field.value = JSON.stringify([...state.selected]);
  form.appendChild(field);
  document.body.appendChild(form);
  form.submit();
  form.remove();
  toast('📦 Preparing ZIP download...', 'success');
}

export function copyShareLink() {
  copyText(LAN_URL).then(copied => {
    if (copied) toast('🔗 Link copied!', 'info');
    else toastForManualCopy('Copy: ' + LAN_URL, 'warning', LAN_URL);
  });
}

export function copyLink(path) {
  const link = LAN_URL + dlUrl(path);
  copyText(link).then(copied => {
    if (copied) toast('🔗 Link copied!', 'info');
    else toastForManualCopy(link, 'info', link);
  });
}
