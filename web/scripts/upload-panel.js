// The upload panel under the upload buttons: the overall bar with the speed
// and the time left, a row per file with its own bar, a cancel button per
// file and for all, and a retry button on a file that failed. A cancelled
// file keeps its row, "cancelling" until the server has dropped its bytes,
// while other files are on their way.
import { $, el } from './dom.js';
import { toast } from './page-frame.js';
import { loadFiles } from './listing.js';
import { keepScreenAwake } from './screen-awake.js';
import { liveLinkOpen } from './live-link.js';
import { FINISHED_STATES, uploadQueue, movedBytes, watchUploads, cancelUpload, retryUpload, clearFinishedUploads,
         uploadsBusy, uploadsOnTheirWay } from './upload-queue.js';

// The panel is drawn at most this often: progress events come far faster.
const UPLOAD_DRAW_MS = 250;
// The speed is taken over this last stretch of time: long enough to smooth
// the pause between one chunk's reply and the next chunk's connection.
const UPLOAD_SPEED_WINDOW_MS = 8000;

const CANCEL_STATES = new Set(['cancelling', 'cancelled']);
const uploadRows = new Map();
let uploadSpeedSamples = [];
let uploadDrawTimer = 0;
let uploadTicker = 0;
// Whether the panel has asked for the screen to stay on.
let screenWanted = false;

function uploadsChanged() {
  keepAwakeWhileBusy();
  if (!uploadDrawTimer) uploadDrawTimer = setTimeout(drawUploads, UPLOAD_DRAW_MS);
}

// The screen stays on for as long as files are on their way, and while
// anything is unfinished, the speed, time left and waits move on their own.
// Decided at every change, not at the next drawing: a small file may come
// and go between two drawings. A cancel still waiting for the server keeps
// no screen on: a page put to sleep asks again once back in view, and a
// page closed leaves it to the next one (upload-cancels.js).
function keepAwakeWhileBusy() {
  const busy = uploadsBusy();
  if (busy && !uploadTicker) uploadTicker = setInterval(uploadsChanged, 1000);
  if (!busy && uploadTicker) {
    clearInterval(uploadTicker);
    uploadTicker = 0;
  }
  const sending = uploadsOnTheirWay();
  if (sending !== screenWanted) {
    screenWanted = sending;
    keepScreenAwake(sending);
  }
}

function humanSize(bytes) {
  const units = ['B', 'KB', 'MB', 'GB'];
  let value = bytes;
  for (const unit of units) {
    if (value < 1024) return value.toFixed(1) + ' ' + unit;
    value /= 1024;
  }
  return value.toFixed(1) + ' TB';
}

function humanDuration(seconds) {
  const s = Math.max(1, Math.round(seconds));
  if (s < 60) return s + ' s';
  if (s < 3600) return Math.floor(s / 60) + ' min ' + (s % 60) + ' s';
  return Math.floor(s / 3600) + ' h ' + Math.floor(s % 3600 / 60) + ' min';
}

function drawUploads() {
  clearTimeout(uploadDrawTimer);
  uploadDrawTimer = 0;
  const wrap = $('progress-wrap');
  wrap.style.display = uploadQueue.length ? 'block' : 'none';
  for (const [id, row] of uploadRows) {
    if (!uploadQueue.some(item => item.id === id)) { row.remove(); uploadRows.delete(id); }
  }
  for (const item of uploadQueue) drawUploadRow(item);
  drawUploadTotals(uploadQueue.filter(item => !CANCEL_STATES.has(item.state)));
}

function drawUploadRow(item) {
  let row = uploadRows.get(item.id);
  if (!row) {
    row = el('div', 'upload-row');
    row.dataset.id = String(item.id);
    const main = el('div', 'upload-row-main');
    const bar = el('div', 'upload-bar');
    bar.appendChild(el('div', 'upload-bar-fill'));
    main.append(el('div', 'upload-name', item.path), bar, el('div', 'upload-status'));
    const retry = el('button', 'upload-btn retry', '↻');
    const cancel = el('button', 'upload-btn cancel', '✕');
    retry.type = cancel.type = 'button';
    retry.title = 'Try again';
    cancel.title = 'Cancel';
    retry.setAttribute('aria-label', 'Try ' + item.path + ' again');
    cancel.setAttribute('aria-label', 'Cancel ' + item.path);
    row.append(main, retry, cancel);
    $('upload-rows').appendChild(row);
    uploadRows.set(item.id, row);
  }
  row.dataset.state = item.state;
  const size = item.file.size;
  const held = uploadedBytes(item);
  row.querySelector('.upload-bar-fill').style.width = (size ? held / size * 100 : 100).toFixed(1) + '%';
  row.querySelector('.upload-status').textContent = uploadRowStatus(item, held, size);
}

function uploadedBytes(item) {
  if (item.state === 'done') return item.file.size;
  return Math.min(item.file.size, item.held + item.sent);
}

function uploadRowStatus(item, held, size) {
  switch (item.state) {
    case 'queued': return 'Queued · ' + humanSize(size);
    case 'waiting': {
      const left = Math.max(0, Math.ceil((item.retryAt - Date.now()) / 1000));
      return 'Connection lost · trying again in ' + left + ' s · ' + humanSize(held) + ' of ' + humanSize(size);
    }
    case 'done': return 'Done · ' + humanSize(size);
    case 'cancelling': return 'Cancelling…';
    case 'cancelled': return 'Cancelled';
    case 'failed': return 'Failed: ' + item.error;
    default: return Math.floor(size ? held / size * 100 : 100) + '% · ' + humanSize(held) + ' of ' + humanSize(size);
  }
}

// The overall bar and line: files done, share of bytes sent, speed, time left.
function drawUploadTotals(shown) {
  const total = shown.reduce((sum, item) => sum + item.file.size, 0);
  const held = shown.reduce((sum, item) => sum + uploadedBytes(item), 0);
  const pct = total ? Math.floor(held / total * 100) : 100;
  $('progress-fill').style.width = pct + '%';
  const done = shown.filter(item => item.state === 'done').length;
  const failed = shown.filter(item => item.state === 'failed').length;
  const busy = uploadsBusy();
  $('upload-cancel-all').textContent = busy ? 'Cancel all' : 'Clear';
  if (!busy) {
    $('progress-label').textContent = failed === 1 ? '1 upload failed' : failed ? failed + ' uploads failed' : 'Uploaded';
    return;
  }
  if (!uploadsOnTheirWay()) {  // only cancels waiting for the server
    $('progress-label').textContent = 'Cancelling…';
    return;
  }
  const parts = ['Uploading ' + (shown.length === 1 ? '1 file' : shown.length + ' files'), done + ' done', pct + '%'];
  const speed = uploadSpeed();
  const active = shown.filter(item => item.state === 'sending' || item.state === 'waiting');
  if (active.length && active.every(item => item.state === 'waiting')) parts.push('waiting for the connection');
  else if (speed > 0) parts.push(humanSize(speed) + '/s', humanDuration((total - held) / speed) + ' left');
  $('progress-label').textContent = parts.join(' · ');
}

// Bytes per second over the last few seconds of sending.
function uploadSpeed() {
  const now = Date.now();
  uploadSpeedSamples.push({ at: now, bytes: movedBytes() });
  uploadSpeedSamples = uploadSpeedSamples.filter(sample => now - sample.at <= UPLOAD_SPEED_WINDOW_MS);
  const first = uploadSpeedSamples[0];
  const seconds = (now - first.at) / 1000;
  return seconds >= 1 ? (movedBytes() - first.bytes) / seconds : 0;
}

// Once every file of a choice is finished: a toast for what it came to, and
// the folder listed again, unless the live link is open: the hub's refresh
// event for the upload lists it then, once.
function reportChoice(choice) {
  const done = choice.items.filter(item => item.state === 'done').length;
  const failed = choice.items.filter(item => item.state === 'failed');
  if (done > choice.reported) toast('✅ Uploaded ' + (done - choice.reported) + ' file(s)', 'success');
  choice.reported = done;
  if (failed.length === 1) toast('Upload failed: ' + failed[0].error, 'error');
  else if (failed.length) toast('Upload failed: ' + failed.length + ' files', 'error');
  if (!uploadsBusy()) {
    clearFinishedUploads(new Set(['done', 'cancelled']));
    uploadSpeedSamples = [];
  }
  if (done && !liveLinkOpen()) loadFiles();
}

export function onUploadRowClick(e) {
  const button = e.target.closest('.upload-btn');
  const row = e.target.closest('.upload-row');
  if (!button || !row) return;
  const item = uploadQueue.find(candidate => candidate.id === Number(row.dataset.id));
  if (!item) return;
  if (button.classList.contains('retry')) retryUpload(item);
  else cancelUpload(item);
}

// Cancels every file on its way and takes the failed ones off; once nothing
// is left on its way, the panel is cleared.
export function onCancelAllUploads() {
  for (const item of [...uploadQueue]) cancelUpload(item);
  if (!uploadsBusy()) clearFinishedUploads(FINISHED_STATES);
}

// The panel follows the queue from now on.
export function startUploadPanel() {
  watchUploads({ changed: uploadsChanged, choiceFinished: reportChoice });
}
