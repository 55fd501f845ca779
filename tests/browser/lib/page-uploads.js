// The page's upload settings, read from its source so that the tests and
// benchmarks follow the page: the chunk size (one PATCH carries at most this
// many bytes) and the waits before each new try after a failure.
const fs = require('node:fs');
const path = require('node:path');

const SCRIPTS = path.resolve(__dirname, '../../../web/scripts');

function pageUploadSettings() {
  const read = name => fs.readFileSync(path.join(SCRIPTS, name), 'utf8');
  const chunk = /const UPLOAD_CHUNK_BYTES = ([\d\s*]+);/.exec(read('upload-queue.js'));
  const waits = /const RETRY_WAITS_MS = \[([\d,\s]+)\];/.exec(read('retry-waits.js'));
  if (!chunk) throw new Error('upload-queue.js no longer names UPLOAD_CHUNK_BYTES');
  if (!waits) throw new Error('retry-waits.js no longer names RETRY_WAITS_MS');
  return {
    chunkBytes: chunk[1].split('*').reduce((product, factor) => product * Number(factor), 1),
    retryWaitsMs: waits[1].split(',').map(Number),
  };
}

module.exports = { pageUploadSettings };
