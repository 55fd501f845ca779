// The upload queue: every chosen file is one resumable upload, sent in
// chunks, a few files at a time. A chunk that fails is tried again by
// itself, from the offset the server reports, after growing waits (at once
// when the browser says it is back online); the file goes on where it
// stopped even after a reload (upload-memory.js). Whoever shows the queue
// watches it (watchUploads): it is told of every change, and of each choice
// of files once all of them are finished.
import { TusError, tusCreate, tusOffset, tusPatch, tusTransient } from './tus.js';
import { uploadMemoryKey, recallUpload, rememberUpload, forgetUpload } from './upload-memory.js';
import { endUploadOnServer } from './upload-cancels.js';
import { RETRY_WAITS_MS } from './retry-waits.js';
import { noteSentFile } from './access.js';

// One chunk is one PATCH, and the server answers one request per connection,
// so each chunk costs a new connection: a TCP handshake and a connection
// whose windows start small. Measured on loopback (bench/tus.sh) that came
// to about 10 ms per chunk: 1 GiB in 16 MiB chunks went at 0.7-0.8 of one
// multipart request, in 64 MiB chunks at 1.0-1.4 of it. Over Wi-Fi the slow
// start costs more round trips, so fewer connections help there too. A
// bigger chunk costs nothing when the link fails: the browser reads the
// chunk from the file as it sends it, the server keeps the bytes of a chunk
// cut short, and the next try goes on from the server's offset.
const UPLOAD_CHUNK_BYTES = 64 * 1024 * 1024;
// Files sent at once: enough to keep the link busy between one chunk's reply
// and the next chunk's connection, few enough that each file moves steadily.
const PARALLEL_UPLOADS = 3;
// Server failures (5xx) in a row, without progress in between, before a file
// is given up; a missing network is waited out however long it lasts.
const SERVER_FAILURE_LIMIT = 6;
// Fresh starts of one file after the server had let its upload go (expired,
// or the server restarted) before the file is given up.
const RESTART_LIMIT = 3;

// States: queued, sending, waiting (for the next attempt), done, failed,
// cancelling (until the server confirms it has dropped the upload), cancelled.
export const FINISHED_STATES = new Set(['done', 'failed', 'cancelled']);
export const uploadQueue = [];
let uploadCount = 0;
// Bytes that went out since the page opened, for the speed.
let uploadMovedBytes = 0;
let watcher = { changed() {}, choiceFinished() {} };

// Sets who is told of the queue's changes: `changed()` after every change,
// `choiceFinished(choice)` once every file of a choice ({ items, reported }) is finished.
export function watchUploads(newWatcher) { watcher = newWatcher; }

function uploadsChanged() { watcher.changed(); }

export function movedBytes() { return uploadMovedBytes; }

// The file's name as the server stores it: its path inside a chosen folder,
// or its name inside the folder `dir`.
function uploadPath(file, dir) {
  if (file.webkitRelativePath) return file.webkitRelativePath;
  return dir === '' ? file.name : dir + '/' + file.name;
}

// Puts the files of one choice in the queue; `dir` is the open folder.
export function queueUploads(files, dir) {
  const items = [];
  let batch = null;
  for (const file of files) {
    const path = uploadPath(file, dir);
    const key = uploadMemoryKey(dir, path, file);
    if (uploadQueue.some(item => item.key === key && !FINISHED_STATES.has(item.state) && item.state !== 'cancelling')) continue;
    const known = recallUpload(key);
    if (known && !batch) batch = known.batch;
    items.push({ id: ++uploadCount, file, path, dir, key, url: known ? known.url : null,
                 offset: known ? null : 0, held: 0, sent: 0, state: 'queued', attempts: 0, serverFailures: 0,
                 restarts: 0, error: '', retryAt: 0, request: null, wake: null, choice: null, creating: false,
                 lastChunkEnd: 0, lastChunkSent: false });
  }
  if (!items.length) return [];
  // Files resumed from an earlier choice keep its batch, so that the new
  // ones land in the same time-stamped folder.
  const choice = { batch: batch || randomBatchId(), items, reported: 0 };
  for (const item of items) item.choice = choice;
  uploadQueue.push(...items);
  pumpUploads();
  return items;
}

function randomBatchId() {
  const bytes = new Uint8Array(16);
  crypto.getRandomValues(bytes);
  return Array.from(bytes, byte => byte.toString(16).padStart(2, '0')).join('');
}

function pumpUploads() {
  let running = uploadQueue.filter(item => item.state === 'sending' || item.state === 'waiting').length;
  for (const item of uploadQueue) {
    if (running >= PARALLEL_UPLOADS) break;
    if (item.state !== 'queued') continue;
    running++;
    runUpload(item);
  }
  uploadsChanged();
}

async function runUpload(item) {
  item.state = 'sending';
  while (item.state === 'sending') {
    try {
      await sendRemainder(item);
      if (item.state === 'sending') finishUpload(item, 'done');
    } catch (error) {
      if (item.state !== 'sending') break;  // cancelled meanwhile
      await recoverFrom(item, error);
    }
  }
  pumpUploads();
}

// Creates the upload if need be, learns the server's offset after a failure,
// then sends chunk after chunk up to the end.
async function sendRemainder(item) {
  if (!item.url) await createUpload(item);
  if (item.offset === null) await learnOffset(item);
  while (item.offset < item.file.size && item.state === 'sending') await sendChunk(item);
}

async function createUpload(item) {
  let created;
  item.creating = true;
  try {
    created = await tusCreate(item.file.size, { filename: item.path, dir: item.dir, batch: item.choice.batch });
  } catch (error) {
    // Cancelled while asking: an upload the server may have made without
    // saying where is left to its expiry.
    if (item.state === 'cancelling') finishUpload(item, 'cancelled');
    throw error;
  } finally {
    item.creating = false;
  }
  item.url = created.url;
  if (item.state === 'cancelling') {  // while the server was creating it
    endCancelled(item, created.expires);
    return;
  }
  item.offset = 0;
  rememberUpload(item.key, item.url, created.expires, item.choice.batch);
}

async function learnOffset(item) {
  const held = await tusOffset(item.url);
  if (item.state !== 'sending') return;
  if (held.length !== null && held.length !== item.file.size) {
    endUploadOnServer(item.url, held.expires);
    throw new TusError(410, 'the upload changed size');
  }
  noteProgress(item, held.offset);
  rememberUpload(item.key, item.url, held.expires, item.choice.batch);
}

async function sendChunk(item) {
  const end = Math.min(item.offset + UPLOAD_CHUNK_BYTES, item.file.size);
  const start = item.offset;
  item.lastChunkEnd = end;
  item.lastChunkSent = false;
  const request = tusPatch(item.url, start, item.file.slice(start, end), loaded => {
    uploadMovedBytes += Math.max(0, loaded - item.sent);
    item.sent = loaded;
    item.lastChunkSent = start + loaded >= end;
    uploadsChanged();
  });
  item.request = request;
  try {
    const reply = await request.done;
    noteProgress(item, reply.offset);
    rememberUpload(item.key, item.url, reply.expires, item.choice.batch);
  } finally {
    item.request = null;
    item.sent = 0;
  }
}

// The server's offset, from a reply; bytes beyond what it held before start
// the waits and the count of server failures again.
function noteProgress(item, offset) {
  if (offset > item.held) {
    item.attempts = 0;
    item.serverFailures = 0;
  }
  item.offset = offset;
  item.held = offset;
  uploadsChanged();
}

// After a failure: gives the file up, or starts it over, or waits and lets
// the next round ask the server where it stands.
async function recoverFrom(item, error) {
  const status = error instanceof TusError ? error.status : -1;
  if ((status === 404 || status === 410) && item.url) {
    if (lastChunkWentOut(item)) { finishUpload(item, 'done'); return; }
    forgetUpload(item.key);
    item.url = null;  // the server let it go: start again from the first byte
    item.offset = 0;
    item.held = 0;
    if (++item.restarts <= RESTART_LIMIT) return;
  }
  if (status >= 500) item.serverFailures++;
  if (!tusTransient(status) || item.serverFailures >= SERVER_FAILURE_LIMIT) {
    item.error = error.message || 'failed';
    finishUpload(item, 'failed');
    return;
  }
  // A request that got no answer may have failed on this side: the file
  // changed or went away since it was chosen, which no retry mends.
  if (status === 0 && !(await stillReadable(item.file))) {
    item.error = 'the file can no longer be read';
    finishUpload(item, 'failed');
    return;
  }
  if (item.url) item.offset = null;
  await waitBeforeRetry(item);
}

async function stillReadable(file) {
  try {
    await file.slice(0, 1).arrayBuffer();
    return true;
  } catch (e) {
    return false;
  }
}

// Whether the last chunk of the file had gone out in full before its reply
// was lost: a server that has completed an upload may answer for it no more.
function lastChunkWentOut(item) {
  return item.offset === null && item.lastChunkEnd === item.file.size && item.lastChunkSent;
}

function waitBeforeRetry(item) {
  const wait = RETRY_WAITS_MS[Math.min(item.attempts, RETRY_WAITS_MS.length - 1)];
  item.attempts++;
  item.state = 'waiting';
  item.retryAt = Date.now() + wait;
  uploadsChanged();
  return new Promise(resolve => {
    const timer = setTimeout(() => wakeUpload(item), wait);
    item.wake = () => {
      clearTimeout(timer);
      item.wake = null;
      if (item.state === 'waiting') item.state = 'sending';
      resolve();
    };
  });
}

function wakeUpload(item) { if (item.wake) item.wake(); }

// The browser is back online: every waiting file tries again at once.
export function retryUploadsNow() {
  for (const item of uploadQueue) if (item.state === 'waiting') wakeUpload(item);
}

function finishUpload(item, state) {
  item.state = state;
  item.sent = 0;
  if (state !== 'failed') forgetUpload(item.key);
  if (state === 'done') noteSentFile(item.path, item.file.size);
  uploadsChanged();
  if (item.choice.items.every(one => FINISHED_STATES.has(one.state))) watcher.choiceFinished(item.choice);
}

// Cancels a file on its way, or takes a failed one off: the row shows
// "cancelling" until the server has dropped what it holds of the upload.
export function cancelUpload(item) {
  if (['done', 'cancelling', 'cancelled'].includes(item.state)) return;
  const wasQueued = item.state === 'queued';
  const known = recallUpload(item.key);
  item.state = 'cancelling';
  if (item.request) item.request.abort();
  wakeUpload(item);
  forgetUpload(item.key);
  if (item.url) endCancelled(item, known ? known.expires : null);
  else if (!item.creating) finishUpload(item, 'cancelled');
  else uploadsChanged();  // createUpload ends it once the server has answered
  if (wasQueued) pumpUploads();
}

// A cancel that came after the last byte had reached the server finds the
// file stored: the row says so.
function endCancelled(item, expires) {
  uploadsChanged();
  endUploadOnServer(item.url, expires).then(outcome => finishUpload(item, outcome === 'complete' ? 'done' : 'cancelled'));
}

// A failed file tried again: from where the server holds it, if it still does.
export function retryUpload(item) {
  if (item.state !== 'failed') return;
  item.state = 'queued';
  item.error = '';
  item.attempts = 0;
  item.serverFailures = 0;
  if (item.url) item.offset = null;
  pumpUploads();
}

// Drops the finished files from the queue (the panel shows what is left).
export function clearFinishedUploads(states) {
  for (let i = uploadQueue.length - 1; i >= 0; i--) {
    if (states.has(uploadQueue[i].state)) uploadQueue.splice(i, 1);
  }
  uploadsChanged();
}

// Whether any file is unfinished, cancels waiting for the server included.
export function uploadsBusy() {
  return uploadQueue.some(item => !FINISHED_STATES.has(item.state));
}

// Whether any file is queued or sending its bytes.
export function uploadsOnTheirWay() {
  return uploadQueue.some(item => ['queued', 'sending', 'waiting'].includes(item.state));
}
