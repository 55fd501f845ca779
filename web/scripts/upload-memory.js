// The browser's memory of unfinished uploads, so that a file chosen again
// after a reload (the same name and folder path, size and modification time,
// sent to the same open folder) goes on where it stopped. An entry lasts
// until its upload is done or cancelled, or the server's expiry has passed.
import { storageGet, storageSet, storageRemove, storageKeys } from './storage.js';

const UPLOAD_MEMORY_PREFIX = 'razorezi-upload:';
// How long an entry lasts when the server names no expiry: the server keeps
// an upload that makes no progress for a day.
export const UPLOAD_MEMORY_DEFAULT_MS = 24 * 60 * 60 * 1000;

export function uploadMemoryKey(dir, path, file) {
  return UPLOAD_MEMORY_PREFIX + JSON.stringify([dir, path, file.size, file.lastModified]);
}

// { url, expires, batch } of an upload still held by the server, or null.
export function recallUpload(key) {
  let entry = null;
  try { entry = JSON.parse(storageGet(key)); } catch (e) { entry = null; }
  if (!entry || typeof entry.url !== 'string' || !(entry.expires > Date.now())) {
    forgetUpload(key);
    return null;
  }
  return entry;
}

export function rememberUpload(key, url, expires, batch) {
  storageSet(key, JSON.stringify({ url, batch, expires: expires ?? Date.now() + UPLOAD_MEMORY_DEFAULT_MS }));
}

export function forgetUpload(key) { storageRemove(key); }

// Drops the entries whose uploads the server has let go.
export function forgetExpiredUploads() {
  for (const key of storageKeys(UPLOAD_MEMORY_PREFIX)) recallUpload(key);
}
