// A tus client this project did not write (tus-js-client) sends one large
// file through a relay that cuts or stalls the connection every few MiB.
// However often the link fails, the file must arrive byte for byte, as one
// file under one name, and nothing of the upload may stay behind.
//   TUS_TEST_SIZE   the file's size (default 64MiB; bench/tus.sh sends 1GiB)
//   TUS_SERVER      razorezi (default, RAZOREZI_BIN) or reference (@tus/server)
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { FaultProxy } from './lib/fault-proxy.mjs';
import { parseSize, sha256, writeSourceFile } from './lib/source-file.mjs';
import { startTarget } from './lib/targets.mjs';
import { tusUpload } from './lib/tus-js-upload.mjs';

const require = createRequire(import.meta.url);
const { pageUploadSettings } = require('../browser/lib/page-uploads.js');

const MIB = 1 << 20;
const SIZE = parseSize(process.env.TUS_TEST_SIZE || '64MiB');
const SERVER_KIND = process.env.TUS_SERVER || 'razorezi';
// The page's chunk (one PATCH, and so one connection, each), or a quarter of
// a smaller file, so that every file goes in several chunks.
const PAGE_CHUNK = Math.min(pageUploadSettings().chunkBytes, Math.max(MIB, Math.floor(SIZE / 4)));
const CHUNK_WORDS = `${PAGE_CHUNK / MIB} MiB chunks`;
// How long the client waits on a connection where nothing moves.
const CLIENT_IDLE_MS = 2000;
// A case that has not ended by then hangs: at 64 MiB each takes well under a minute.
const CASE_LIMIT_MS = 30 * 60 * 1000;

const STORED_NAME = {
  razorezi: name => new RegExp(`^\\d{8}_\\d{6}_${name.replace('.', '\\.')}$`),
  reference: name => new RegExp(`^${name.replace('.', '\\.')}$`),
}[SERVER_KIND];

const CASES = [
  { what: 'cut every 5 MiB, the whole rest of the file in each PATCH',
    proxy: { mode: 'cut', every: 5 * MIB }, chunkSize: Infinity },
  { what: `cut every 5 MiB, in ${CHUNK_WORDS}`,
    proxy: { mode: 'cut', every: 5 * MIB }, chunkSize: PAGE_CHUNK },
  // Six stalls whatever the size; the server hears of each dead link a
  // second after the client gave up on it.
  { what: `stalled six times, in ${CHUNK_WORDS}`,
    proxy: { mode: 'stall', every: Math.max(MIB, Math.floor(SIZE / 7)), holdMs: CLIENT_IDLE_MS + 1000 },
    chunkSize: PAGE_CHUNK },
  // One stall the server never hears of: the upload must not stay locked by
  // a writer that will send nothing more.
  { what: 'stalled once for good, the server never told',
    proxy: { mode: 'stall', every: Math.floor(SIZE / 2), holdMs: Infinity }, chunkSize: PAGE_CHUNK },
];

describe(`a ${SIZE / MIB} MiB upload through a failing link (${SERVER_KIND})`, () => {
  let work;
  let source;
  let digest;

  before(async () => {
    work = fs.mkdtempSync(path.join(os.tmpdir(), 'tus-faults-'));
    source = path.join(work, 'source.bin');
    writeSourceFile(source, SIZE);
    digest = await sha256(source);
  });

  after(() => fs.rmSync(work, { recursive: true, force: true }));

  for (const { what, proxy: faults, chunkSize } of CASES) {
    test(what, { timeout: CASE_LIMIT_MS }, async () => {
      const target = await startTarget(SERVER_KIND);
      const proxy = new FaultProxy(target.endpoint, faults);
      try {
        const endpoint = (await proxy.listen()) + '/api/tus/';
        const result = await tusUpload(source, endpoint, {
          chunkSize, idleMs: CLIENT_IDLE_MS, metadata: { filename: 'big.bin', dir: '', batch: 'faults-1' },
        });
        const expectedFaults = Math.floor(SIZE / faults.every);
        assert.ok(proxy.faults >= expectedFaults, `the link failed ${proxy.faults} times, expected ${expectedFaults}`);
        assert.ok(result.failures.length >= proxy.faults, `the client saw ${result.failures.length} failures`);

        const stored = target.stored();
        assert.equal(stored.length, 1, `stored: ${stored.join(', ')}`);
        assert.match(stored[0], STORED_NAME('big.bin'));
        const file = target.storedPath(stored[0]);
        assert.equal(fs.statSync(file).size, SIZE);
        assert.equal(await sha256(file), digest, 'the stored bytes differ from the sent ones');
        assert.deepEqual(target.leftovers(), []);
      } finally {
        await proxy.close();
        await target.stop();
      }
    });
  }
});
