// The page's upload settings, read from its source so that the tests and
// benchmarks follow the page: the chunk size (one PATCH carries at most this
// many bytes) and the waits before each new try after a failure.
const fs = require('node:fs');
const path = require('node:path');

const SOURCE = path.resolve(__dirname, '../../../web/scripts/upload-queue.js');

function pageUploadSettings() {
  const source = fs.readFileSync(SOURCE, 'utf8');
  const chunk = /const UPLOAD_CHUNK_BYTES = ([\d\s*]+);/.exec(source);
  const waits = /const RETRY_WAITS_MS = \[([\d,\s]+)\];/.exec(source);
  if (!chunk || !waits) throw new Error(`${SOURCE} no longer names UPLOAD_CHUNK_BYTES and RETRY_WAITS_MS`);
  return {
    chunkBytes: chunk[1].split('*').reduce((product, factor) => product * Number(factor), 1),
    retryWaitsMs: waits[1].split(',').map(Number),
  };
}

module.exports = { pageUploadSettings };
