// Addresses of the server's routes and the requests the page makes to them.

// A share-relative path travels as one URI component, its "/" encoded too.
export function dlUrl(path) { return '/dl/' + encodeURIComponent(path); }
export function thumbUrl(path) { return '/thumb/' + encodeURIComponent(path); }
function listingUrl(path) { return '/api/files?path=' + encodeURIComponent(path); }

// POSTs a JSON body; gives whether the status was a success and the parsed reply.
export async function postJson(url, body) {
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
//
// A worker fetches and parses the listing and hands the entries back in
// slices, each a short task here: a folder of 100,000 entries is some 20 MB
// of JSON, and reading and parsing it on the page's own thread held the page
// up for hundreds of milliseconds. Without workers the page does it itself.
export async function fetchListing(path) {
  const worker = startListingWorker();
  const data = worker ? await listingFromWorker(worker, new URL(listingUrl(path), location.href).href)
                      : await (await fetch(listingUrl(path))).json();
  return data && Array.isArray(data.files) ? data.files : [];
}

const LISTING_SLICE = 2500;
let listingWorker = null;
let listingJobs = 0;

function listingFromWorker(worker, url) {
  const job = ++listingJobs;
  const files = [];
  return new Promise((resolve, reject) => {
    const onMessage = e => {
      const reply = e.data;
      if (reply.job !== job) return;
      if (reply.slice) { files.push(...reply.slice); return; }
      worker.removeEventListener('message', onMessage);
      if (reply.failed) reject(new Error('listing failed: ' + reply.failed));
      else resolve(reply.hasFiles ? { files } : {});
    };
    worker.addEventListener('message', onMessage);
    worker.postMessage({ job, url, slice: LISTING_SLICE });
  });
}

function startListingWorker() {
  if (listingWorker || typeof Worker !== 'function') return listingWorker;
  try {
    const source = new Blob(['(' + listingWorkerMain + ')()'], { type: 'text/javascript' });
    listingWorker = new Worker(URL.createObjectURL(source));
  } catch (e) {
    listingWorker = null;  // no worker here: the page fetches listings itself
  }
  return listingWorker;
}

// The worker's own code: it runs in a scope of its own and sees nothing else of this file.
function listingWorkerMain() {
  self.onmessage = async e => {
    const { job, url, slice } = e.data;
    let data;
    try {
      data = await (await fetch(url)).json();
    } catch (err) {
      self.postMessage({ job, failed: String(err) });
      return;
    }
    const files = data && Array.isArray(data.files) ? data.files : null;
    for (let at = 0; files && at < files.length; at += slice) self.postMessage({ job, slice: files.slice(at, at + slice) });
    self.postMessage({ job, hasFiles: files !== null });
  };
}
