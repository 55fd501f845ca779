// Uploads of chosen, dropped or whole-folder files: each file becomes a
// resumable upload of the queue (upload-queue.js), shown in the upload panel.
import { $ } from './dom.js';
import { state } from './state.js';
import { toast } from './page-frame.js';
import { queueUploads } from './upload-queue.js';

export function uploadFiles(files) {
  const chosen = Array.from(files || []);
  // The pickers let go of the files at once, so that the same files can be
  // chosen again (after a cancel, or to resume them after a reload).
  clearPickers();
  if (chosen.length) queueUploads(chosen, state.path);
}

// The files of a drop. A dropped folder comes as an entry that cannot be
// read as a file: it is left out, with a word on the Folder button.
export function droppedFiles(transfer) {
  if (!transfer) return [];
  const items = Array.from(transfer.items || []);
  const entries = items.map(item => (typeof item.webkitGetAsEntry === 'function' ? item.webkitGetAsEntry() : null));
  if (!entries.some(entry => entry && entry.isDirectory)) return Array.from(transfer.files || []);
  toast('Folders go through the 📁 Folder button', 'warning');
  return items.filter((item, i) => entries[i] && entries[i].isFile).map(item => item.getAsFile()).filter(Boolean);
}

function clearPickers() {
  $('file-input').value = '';
  $('folder-input').value = '';
}
