// Helpers for the page's resumable uploads: what it sends to the tus
// endpoint (/api/tus/), seen at the browser's request interception, and the
// share's files as they land.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { pageUploadSettings } = require('./page-uploads');

// The page's chunk: one PATCH carries at most this many bytes.
const CHUNK = pageUploadSettings().chunkBytes;
// Where the server keeps incomplete uploads: a hidden folder at the share's root.
const STAGING_FOLDER = '.razorezi-incoming';
const STAMPED = /^\d{8}_\d{6}_/;

// Upload-Metadata decoded: { key: value } with each value read as UTF-8.
function decodeMetadata(header) {
  const fields = {};
  for (const pair of (header || '').split(',')) {
    const [key, value = ''] = pair.trim().split(' ');
    if (key) fields[key] = Buffer.from(value, 'base64').toString('utf8');
  }
  return fields;
}

// PATCH bodies up to this size are kept as text in the log (the tests' small files).
const SMALL_BODY = 1024;

// Records every request the page makes to the tus endpoint, in order, before
// it goes on: { at, method, path, offset, length, bytes, body, metadata, tus,
// contentType }, then `action`, what became of it. `decide(entry, route)`
// may answer 'continue' (the default), an error code for route.abort, or
// 'keep' when it has taken the route over itself.
async function watchTus(page, decide = () => 'continue') {
  const log = [];
  await page.route(url => url.pathname.startsWith('/api/tus/'), async route => {
    const request = route.request();
    const headers = request.headers();
    const entry = {
      at: Date.now(),
      method: request.method(),
      path: new URL(request.url()).pathname,
      offset: headers['upload-offset'] === undefined ? null : Number(headers['upload-offset']),
      bytes: 0,
      body: null,
      length: headers['upload-length'] === undefined ? null : Number(headers['upload-length']),
      metadata: decodeMetadata(headers['upload-metadata']),
      tus: headers['tus-resumable'],
      contentType: headers['content-type'],
    };
    if (entry.method === 'PATCH') {
      const body = request.postDataBuffer() || Buffer.alloc(0);
      entry.bytes = body.length;
      if (body.length <= SMALL_BODY) entry.body = body.toString('utf8');
    }
    log.push(entry);
    const action = await decide(entry, route);
    entry.action = action;
    if (action === 'continue') await route.continue().catch(() => {});
    else if (action !== 'keep') await route.abort(action).catch(() => {});
  });
  return log;
}

// Bytes of PATCH bodies that went on to the server.
function patchedBytes(log) {
  return log.filter(entry => entry.method === 'PATCH' && entry.action === 'continue')
    .reduce((sum, entry) => sum + entry.bytes, 0);
}

// Every file and folder of the share (folders end in "/"), the staging folder left out.
function shareTree(dir, prefix = '') {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap(entry => {
    const rel = prefix + entry.name;
    if (prefix === '' && entry.name === STAGING_FOLDER) return [];
    return entry.isDirectory() ? shareTree(path.join(dir, entry.name), rel + '/') : [rel];
  }).sort();
}

// What the staging folder still holds.
function stagingLeftovers(share) {
  const staging = path.join(share, STAGING_FOLDER);
  return fs.existsSync(staging) ? fs.readdirSync(staging) : [];
}

// Writes a file of `size` bytes in which every 4 bytes hold their own
// position, so that bytes stored at the wrong offset show.
function writeVariedFile(file, size) {
  const data = Buffer.alloc(size);
  for (let at = 0; at + 4 <= size; at += 4) data.writeUInt32BE((at / 4) >>> 0, at);
  fs.writeFileSync(file, data);
  return data;
}

// The page's memory of unfinished uploads (localStorage entries).
function rememberedUploads(page) {
  return page.evaluate(() => Object.keys(localStorage).filter(key => key.startsWith('razorezi-upload:')));
}

// The page's memory of cancelled uploads whose end the server has not confirmed yet.
function rememberedCancels(page) {
  return page.evaluate(() => Object.keys(localStorage).filter(key => key.startsWith('razorezi-cancel:')));
}

// Serves the page with chunks of `bytes` instead of its own size.
async function withChunksOf(page, bytes) {
  const pattern = /const UPLOAD_CHUNK_BYTES = [\d\s*]+;/;
  await page.route(url => url.pathname === '/', async route => {
    const response = await route.fetch();
    const html = await response.text();
    if (!pattern.test(html)) throw new Error('the page no longer names UPLOAD_CHUNK_BYTES');
    await route.fulfill({ response, body: html.replace(pattern, `const UPLOAD_CHUNK_BYTES = ${bytes};`) });
  });
}

// The upload panel's row of the file of exactly this name.
const uploadRow = (page, name) => page.locator('.upload-row').filter({
  has: page.locator('.upload-name', { hasText: new RegExp(`^${name.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}$`) }),
});

// A file on disk, so that choosing it twice gives the browser the same
// name, size and modification time.
function sourceFile(name, size) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'razorezi-src-'));
  const file = path.join(dir, name);
  const data = writeVariedFile(file, size);
  return { file, data, remove: () => fs.rmSync(dir, { recursive: true, force: true }) };
}

module.exports = {
  CHUNK, STAGING_FOLDER, STAMPED, decodeMetadata, watchTus, patchedBytes, shareTree, stagingLeftovers,
  writeVariedFile, rememberedUploads, rememberedCancels, withChunksOf, uploadRow, sourceFile,
};
