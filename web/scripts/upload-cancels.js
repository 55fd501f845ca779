// Cancelled uploads are ended on the server, however long the link is down:
// the termination is asked for again, with the queue's growing waits (at
// once when the browser is back online or the page back in view), until the
// server says the upload is gone. Each one waiting is kept in the browser's
// storage too, so that a page loaded again goes on asking; an entry lasts
// until the server confirms the end or its expiry of the upload has passed
// (the server has dropped the bytes by then anyway).
import { storageGet, storageSet, storageRemove, storageKeys } from './storage.js';
import { TUS_ENDPOINT, tusTerminate } from './tus.js';
import { UPLOAD_MEMORY_DEFAULT_MS } from './upload-memory.js';
import { RETRY_WAITS_MS } from './retry-waits.js';

const CANCEL_MEMORY_PREFIX = 'razorezi-cancel:';
// How long an entry lasts when the upload's expiry is not known: the
// server's expiry of an upload without progress (upload-memory.js).
const CANCEL_MEMORY_DEFAULT_MS = UPLOAD_MEMORY_DEFAULT_MS;

// Upload address -> the promise of its end, for the ones being asked for.
const endingUploads = new Map();
// Wakes every termination waiting for its next try.
const cancelWakers = new Set();

// Ends the upload at `url` on the server; settles with the last answer
// (tusTerminate) once the server has confirmed it, has refused it for good,
// or the upload's expiry has passed.
export function endUploadOnServer(url, expires) {
  if (endingUploads.has(url)) return endingUploads.get(url);
  const until = expires ?? Date.now() + CANCEL_MEMORY_DEFAULT_MS;
  storageSet(CANCEL_MEMORY_PREFIX + url, JSON.stringify({ expires: until }));
  const ending = askUntilEnded(url, until).finally(() => {
    forgetCancel(url);
    endingUploads.delete(url);
  });
  endingUploads.set(url, ending);
  return ending;
}

async function askUntilEnded(url, until) {
  for (let attempt = 0; ; attempt++) {
    const outcome = await tusTerminate(url);
    if (outcome !== 'try again' || Date.now() >= until) return outcome;
    await waitBeforeNextCancel(attempt);
  }
}

function waitBeforeNextCancel(attempt) {
  const wait = RETRY_WAITS_MS[Math.min(attempt + 1, RETRY_WAITS_MS.length - 1)];
  return new Promise(resolve => {
    const wake = () => {
      clearTimeout(timer);
      cancelWakers.delete(wake);
      resolve();
    };
    const timer = setTimeout(wake, wait);
    cancelWakers.add(wake);
  });
}

// The browser is back online, or the page back in view: every termination
// waiting for its next try goes at once.
export function retryCancelsNow() {
  for (const wake of [...cancelWakers]) wake();
}

function forgetCancel(url) { storageRemove(CANCEL_MEMORY_PREFIX + url); }

// Goes on with the terminations an earlier page left unconfirmed.
export function resumeCancels() {
  for (const key of storageKeys(CANCEL_MEMORY_PREFIX)) {
    const url = key.slice(CANCEL_MEMORY_PREFIX.length);
    let entry = null;
    try { entry = JSON.parse(storageGet(key)); } catch (e) { entry = null; }
    if (!url.startsWith(TUS_ENDPOINT) || !entry || !(entry.expires > Date.now())) forgetCancel(url);
    else endUploadOnServer(url, entry.expires);
  }
}
