// One file sent with tus-js-client in Node, as any tus client would send it.
import fs from 'node:fs';
import { DefaultHttpStack, Upload } from 'tus-js-client';
import { requireLoopback } from './loopback.mjs';

// Waits between attempts after a failure that made no progress; the count
// starts again whenever bytes went through, so a long run of faults that each
// let some bytes through never runs out of retries. Together about half a
// minute: longer than a server keeps a stalled writer's lock.
const RETRY_DELAYS_MS = [0, 250, 500, 1000, 2000, 4000, 8000, 8000, 8000];

// tus-js-client's Node stack sets no time limit: a connection that stops
// moving would wait forever. This one gives up on a request whose socket
// has been idle (nothing sent, nothing received) for `idleMs`.
class IdleLimitedHttpStack {
  constructor(idleMs) {
    this.inner = new DefaultHttpStack();
    this.idleMs = idleMs;
  }

  createRequest(method, url) {
    const request = this.inner.createRequest(method, url);
    const send = request.send.bind(request);
    request.send = body => {
      const sent = send(body);
      const raw = request.getUnderlyingObject();
      raw.setTimeout(this.idleMs, () => raw.destroy(new Error(`no progress for ${this.idleMs} ms`)));
      return sent;
    };
    return request;
  }

  getName() { return 'IdleLimitedHttpStack'; }
}

// As tus-js-client decides by default (no answer, a server error, a
// conflict over the offset or a locked upload), and also when the server is
// busy (429).
function worthRetrying(error) {
  const status = error.originalResponse ? error.originalResponse.getStatus() : 0;
  return status === 0 || status >= 500 || [409, 423, 429].includes(status);
}

// Uploads `file` to the creation URL `endpoint`; resolves with the upload's
// URL and the failures met on the way. `retryDelays` lists the waits after
// failures in a row (the last one ends the upload).
export function tusUpload(file, endpoint,
  { metadata = {}, chunkSize = Infinity, idleMs = 3000, retryDelays = RETRY_DELAYS_MS } = {}) {
  requireLoopback(endpoint);
  const failures = [];
  return new Promise((resolve, reject) => {
    const upload = new Upload(fs.createReadStream(file), {
      endpoint,
      metadata,
      chunkSize,
      uploadSize: fs.statSync(file).size,
      retryDelays,
      storeFingerprintForResuming: false,
      httpStack: new IdleLimitedHttpStack(idleMs),
      onShouldRetry: error => {
        failures.push(String(error.message).split('\n')[0]);
        return worthRetrying(error);
      },
      onError: error => {
        error.message += `\nfailures before it:\n  ${failures.join('\n  ')}`;
        reject(error);
      },
      onSuccess: () => resolve({ url: upload.url, failures }),
    });
    upload.start();
  });
}
