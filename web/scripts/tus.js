// The resumable upload protocol (tus 1.0.0) as the page speaks it: create an
// upload, ask how far it got, send one chunk at an offset, cancel it. The
// server answers one request per connection, so every call here is one
// connection. Requests go through XMLHttpRequest, the one browser request
// that reports how far its body has gone.

export const TUS_ENDPOINT = '/api/tus/';
const TUS_VERSION = '1.0.0';
// A request whose body has not moved for this long, with no reply either, is
// given up as cut: a link that died silently reports no error.
const TUS_IDLE_MS = 30000;

// A request that did not succeed. `status` is 0 when no answer came (no
// network, the connection was cut, or nothing moved for too long).
export class TusError extends Error {
  constructor(status, message) {
    super(message);
    this.status = status;
  }
}

// The value of Upload-Metadata: each key with its value in base64 of UTF-8;
// a key whose value is empty goes alone.
function tusMetadata(fields) {
  return Object.entries(fields).map(([key, value]) => {
    const bytes = new TextEncoder().encode(String(value));
    if (!bytes.length) return key;
    let binary = '';
    for (const byte of bytes) binary += String.fromCharCode(byte);
    return key + ' ' + btoa(binary);
  }).join(',');
}

// The server's own words for a failure ({"error": "..."}), else the status.
function tusFailureText(xhr) {
  try {
    const reply = JSON.parse(xhr.responseText);
    if (reply && typeof reply.error === 'string' && reply.error) return reply.error;
  } catch (e) { /* not JSON: the status says it */ }
  return 'HTTP ' + xhr.status;
}

// When the server will drop an unfinished upload (Upload-Expires), in
// milliseconds since the epoch, or null when it does not say.
function tusExpiry(xhr) {
  const at = Date.parse(xhr.getResponseHeader('Upload-Expires') || '');
  return Number.isFinite(at) ? at : null;
}

// Sends one request. Gives { done, abort }: `done` settles with the request
// once its reply is in, or fails with a TusError; one whose body stops
// moving, or whose reply does not come, for TUS_IDLE_MS counts as cut.
function tusRequest(method, url, { headers = {}, body = null, onProgress = null } = {}) {
  const xhr = new XMLHttpRequest();
  let abort = () => xhr.abort();
  const done = new Promise((resolve, reject) => {
    let idleTimer = 0;
    const stopWatch = () => clearTimeout(idleTimer);
    const watch = () => {
      stopWatch();
      idleTimer = setTimeout(() => { xhr.abort(); reject(new TusError(0, 'no progress')); }, TUS_IDLE_MS);
    };
    abort = () => { stopWatch(); xhr.abort(); reject(new TusError(0, 'aborted')); };
    xhr.open(method, url);
    xhr.setRequestHeader('Tus-Resumable', TUS_VERSION);
    for (const [name, value] of Object.entries(headers)) xhr.setRequestHeader(name, value);
    xhr.upload.onprogress = e => { watch(); if (onProgress) onProgress(e.loaded); };
    xhr.onload = () => {
      stopWatch();
      if (xhr.status >= 200 && xhr.status < 300) resolve(xhr);
      else reject(new TusError(xhr.status, tusFailureText(xhr)));
    };
    xhr.onerror = xhr.ontimeout = () => { stopWatch(); reject(new TusError(0, 'no answer')); };
    watch();
    xhr.send(body);
  });
  return { done, abort: () => abort() };
}

// Creates an upload of `size` bytes; gives its address (on this server only:
// a reply naming another origin is refused, no file goes elsewhere) and expiry.
export async function tusCreate(size, metadata) {
  const xhr = await tusRequest('POST', TUS_ENDPOINT, {
    headers: { 'Upload-Length': String(size), 'Upload-Metadata': tusMetadata(metadata) },
  }).done;
  const location = new URL(xhr.getResponseHeader('Location') || '', window.location.href);
  if (location.origin !== window.location.origin || !location.pathname.startsWith(TUS_ENDPOINT)) {
    throw new TusError(xhr.status, 'the server named no upload address of its own');
  }
  return { url: location.pathname, expires: tusExpiry(xhr) };
}

// How many bytes of the upload the server holds, and how long it keeps them.
export async function tusOffset(url) {
  const xhr = await tusRequest('HEAD', url).done;
  const offset = Number(xhr.getResponseHeader('Upload-Offset'));
  const length = Number(xhr.getResponseHeader('Upload-Length'));
  if (!Number.isSafeInteger(offset) || offset < 0) throw new TusError(xhr.status, 'no Upload-Offset in the reply');
  return { offset, length: Number.isSafeInteger(length) ? length : null, expires: tusExpiry(xhr) };
}

// Sends `chunk` to be written at `offset`. Gives { done, abort }; `done`
// settles with the server's new offset and expiry.
export function tusPatch(url, offset, chunk, onProgress) {
  const request = tusRequest('PATCH', url, {
    headers: { 'Upload-Offset': String(offset), 'Content-Type': 'application/offset+octet-stream' },
    body: chunk, onProgress,
  });
  const done = request.done.then(xhr => {
    const next = Number(xhr.getResponseHeader('Upload-Offset'));
    if (!Number.isSafeInteger(next) || next < offset) throw new TusError(xhr.status, 'no Upload-Offset in the reply');
    return { offset: next, expires: tusExpiry(xhr) };
  });
  return { done, abort: request.abort };
}

// Asks the server once to drop the upload and its bytes. Settles with
// 'gone' when the server confirms it (204), or no longer holds the upload
// (404, 410); 'complete' when the upload had its last byte already and its
// file is in the share (409); 'try again' when no answer came or the server
// could not do it now (locked, too many requests, overloaded); 'refused' for
// any other answer, which no new try would change.
export async function tusTerminate(url) {
  try {
    await tusRequest('DELETE', url).done;
    return 'gone';
  } catch (error) {
    const status = error instanceof TusError ? error.status : 0;
    if (status === 404 || status === 410) return 'gone';
    if (status === 409) return 'complete';
    if (tusTransient(status)) return 'try again';
    return 'refused';
  }
}

// Whether a failure of this status may pass by itself: no answer, another
// writer of the upload, too many requests, or a failure of the server.
export function tusTransient(status) {
  return status === 0 || status === 409 || status === 423 || status === 429 || status >= 500;
}
