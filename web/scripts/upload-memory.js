'use strict';
// The browser's memory of unfinished uploads, so that a file chosen again
// after a reload (the same name and folder path, size and modification time,
// sent to the same open folder) goes on where it stopped. An entry lasts
// until its upload is done or cancelled, or the server's expiry has passed.

const UPLOAD_MEMORY_PREFIX = 'razorezi-upload:';
// How long an entry lasts when the server names no expiry: the server keeps
// an upload that makes no progress for a day.
const UPLOAD_MEMORY_DEFAULT_MS = 24 * 60 * 60 * 1000;

function uploadMemoryKey(dir, path, file) {
  return UPLOAD_MEMORY_PREFIX + JSON.stringify([dir, path, file.size, file.lastModified]);
}

// { url, expires, batch } of an upload still held by the server, or null.
function recallUpload(key) {
  let entry = null;
  try { entry = JSON.parse(storageGet(key)); } catch (e) { entry = null; }
  if (!entry || typeof entry.url !== 'string' || !(entry.expires > Date.now())) {
    forgetUpload(key);
    return null;
  }
  return entry;
}

function rememberUpload(key, url, expires, batch) {
  storageSet(key, JSON.stringify({ url, batch, expires: expires ?? Date.now() + UPLOAD_MEMORY_DEFAULT_MS }));
}

function forgetUpload(key) {
  try { localStorage.removeItem(key); } catch (e) { /* storage off: nothing was kept */ }
}

// Drops the entries whose uploads the server has let go.
function forgetExpiredUploads() {
  let keys = [];
  try { keys = Object.keys(localStorage).filter(key => key.startsWith(UPLOAD_MEMORY_PREFIX)); } catch (e) { keys = []; }
  for (const key of keys) recallUpload(key);
}
