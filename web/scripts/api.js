'use strict';
// Addresses of the server's routes and the requests the page makes to them.

// A share-relative path travels as one URI component, its "/" encoded too.
function dlUrl(path) { return '/dl/' + encodeURIComponent(path); }
function thumbUrl(path) { return '/thumb/' + encodeURIComponent(path); }
function listingUrl(path) { return '/api/files?path=' + encodeURIComponent(path); }

// POSTs a JSON body; gives whether the status was a success and the parsed reply.
async function postJson(url, body) {
  const res = await fetch(url, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
  const data = await res.json();
  return { ok: res.ok, data: data ?? {} };
}

// The entries of a folder's listing, whatever the reply's status: its
// `files`, or none when the reply has no such list. Fails when the request
// fails or the body is not JSON.
async function fetchListing(path) {
  const res = await fetch(listingUrl(path));
  const bytes = await res.arrayBuffer();
  const data = bytes.byteLength < LISTING_WORKER_BYTES ? parseListing(bytes) : await parseListingAside(bytes);
  return data && Array.isArray(data.files) ? data.files : [];
}

function parseListing(bytes) { return JSON.parse(new TextDecoder().decode(bytes)); }

// A big listing (a folder of 100,000 entries is some 20 MB of JSON) is parsed
// by a worker, which hands the entries back in slices: parsed here at once,
// it would hold the page up for hundreds of milliseconds.
const LISTING_WORKER_BYTES = 256 * 1024;
const LISTING_SLICE = 2500;
let listingWorker = null;
let listingJobs = 0;

function parseListingAside(bytes) {
  const worker = startListingWorker();
  if (!worker) return Promise.resolve(parseListing(bytes));
  const job = ++listingJobs;
  const files = [];
  return new Promise((resolve, reject) => {
    const onMessage = e => {
      const reply = e.data;
      if (reply.job !== job) return;
      if (reply.slice) { files.push(...reply.slice); return; }
      worker.removeEventListener('message', onMessage);
      if (reply.failed) reject(new SyntaxError('listing is not JSON'));
      else resolve(reply.hasFiles ? { files } : {});
    };
    worker.addEventListener('message', onMessage);
    worker.postMessage({ job, bytes, slice: LISTING_SLICE }, [bytes]);
  });
}

function startListingWorker() {
  if (listingWorker || typeof Worker !== 'function') return listingWorker;
  try {
    const source = new Blob(['(' + listingWorkerMain + ')()'], { type: 'text/javascript' });
    listingWorker = new Worker(URL.createObjectURL(source));
  } catch (e) {
    listingWorker = null;  // no worker here: the page parses listings itself
  }
  return listingWorker;
}

// The worker's own code: it runs in a scope of its own and sees nothing else of this file.
function listingWorkerMain() {
  self.onmessage = e => {
    const { job, bytes, slice } = e.data;
    let data;
    try {
      data = JSON.parse(new TextDecoder().decode(bytes));
    } catch (err) {
      self.postMessage({ job, failed: true });
      return;
    }
    const files = data && Array.isArray(data.files) ? data.files : null;
    for (let at = 0; files && at < files.length; at += slice) self.postMessage({ job, slice: files.slice(at, at + slice) });
    self.postMessage({ job, hasFiles: files !== null });
  };
}
