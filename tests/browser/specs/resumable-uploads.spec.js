// Resumable uploads on a desktop and a phone: a file survives the network
// going away and a reload, files go a few at a time, each can be cancelled,
// and the screen is kept on while they go.
const fs = require('node:fs');
const path = require('node:path');
const { test, expect } = require('../lib/fixtures');
const { onEachDevice } = require('../lib/devices');
const { openShare, expectToast, servePageSources, PAGE_SOURCES } = require('../lib/page');
const {
  CHUNK, STAMPED, watchTus, patchedBytes, shareTree, stagingLeftovers, rememberedUploads, withChunksOf, uploadRow,
  sourceFile,
} = require('../lib/uploads');

const MIB = 1024 * 1024;
// The tests that cut between two chunks load the page with a chunk of this
// size. Every request of these tests passes the browser's request
// interception, which moves a body at a few MB/s (a 68 MiB upload took 20 s
// with it, 1.7 s without): a chunk of the page's own size (CHUNK) would take
// longer than the page waits for a chunk that shows no progress, and the page
// would send it again. What is tested (going on from the server's offset)
// does not depend on the size.
const TEST_CHUNK = Math.min(CHUNK, 16 * MIB);
// Two chunks: a full one, then the rest.
const TWO_CHUNKS = TEST_CHUNK + 4 * MIB;
// Waits for a chunk allow for the interception on a loaded machine.
const CHUNK_WAIT = { timeout: 120_000 };
const TWO_CHUNK_TEST_MS = 400_000;

// The share holds exactly one file, these bytes under the stamped name, and nothing is left staged.
function expectStoredOnce(share, name, data) {
  const stored = shareTree(share);
  expect(stored).toHaveLength(1);
  expect(stored[0].replace(STAMPED, '')).toBe(name);
  expect(stored[0]).toMatch(STAMPED);
  expect(fs.readFileSync(path.join(share, stored[0])).equals(data)).toBe(true);
  expect(stagingLeftovers(share)).toEqual([]);
}

onEachDevice(device => {
  // A finger taps, a mouse clicks.
  const press = locator => (device === 'phone' ? locator.tap() : locator.click());

  test('cut off by the network going away, the upload goes on by itself once it is back, from the server\'s offset', async ({ page, server, share, context }) => {
    test.setTimeout(TWO_CHUNK_TEST_MS);
    const source = sourceFile('video.mp4', TWO_CHUNKS);
    await withChunksOf(page, TEST_CHUNK);
    let offline = false;
    const tus = await watchTus(page, async entry => {
      if (entry.method !== 'PATCH' || entry.offset !== TEST_CHUNK || offline) return 'continue';
      offline = true;
      await context.setOffline(true);
      return 'internetdisconnected';
    });
    await openShare(page, server);
    // Each new status text of the upload's row is noted with the time it was drawn.
    await page.evaluate(() => {
      window.statusTexts = [];
      new MutationObserver(() => {
        const text = document.querySelector('.upload-row .upload-status')?.textContent;
        if (text !== undefined && text !== window.statusTexts.at(-1)?.text) window.statusTexts.push({ text, at: Date.now() });
      }).observe(document.getElementById('upload-rows'), { subtree: true, childList: true, characterData: true });
    });
    await page.locator('#file-input').setInputFiles(source.file);
    const status = uploadRow(page, 'video.mp4').locator('.upload-status');
    const sent = `${(TEST_CHUNK / MIB).toFixed(1)} MB of ${(TWO_CHUNKS / MIB).toFixed(1)} MB`.replaceAll('.', '\\.');
    await expect(status).toHaveText(new RegExp(`^Connection lost · trying again in \\d s · ${sent}$`), CHUNK_WAIT);
    // Offline, every attempt fails at once and the waits grow; come back
    // during a wait of several seconds.
    await expect.poll(async () => Number(/in (\d+) s/.exec(await status.textContent())?.[1] ?? 0), CHUNK_WAIT)
      .toBeGreaterThanOrEqual(3);
    // "in N s" drawn at a time T rounds the wait left up: the next try by the
    // clock is due after T + (N - 1) s.
    const due = await page.evaluate(() => {
      const last = window.statusTexts.at(-1);
      return last.at + (Number(/in (\d+) s/.exec(last.text)[1]) - 1) * 1000;
    });
    const tried = tus.length;
    await context.setOffline(false);
    // Inside the tests' namespace chromium sees no network of its own, so it
    // never fires `online` by itself: the event it fires is fired here.
    await page.evaluate(() => window.dispatchEvent(new Event('online')));
    await expectToast(page, '✅ ✅ Uploaded 1 file(s)', CHUNK_WAIT);

    const resumed = tus.slice(tried);
    expect(resumed[0].method).toBe('HEAD');
    expect(resumed[0].at).toBeLessThan(due);
    expect(resumed.filter(entry => entry.method === 'PATCH').map(entry => [entry.offset, entry.bytes]))
      .toEqual([[TEST_CHUNK, TWO_CHUNKS - TEST_CHUNK]]);
    expect(tus.filter(entry => entry.method === 'POST')).toHaveLength(1);
    expect(patchedBytes(tus)).toBe(TWO_CHUNKS);
    expectStoredOnce(share, 'video.mp4', source.data);
    expect(await rememberedUploads(page)).toEqual([]);
    source.remove();
  });

  test('after a reload, the same file chosen again sends only the bytes the server is missing', async ({ page, server, share }) => {
    test.setTimeout(TWO_CHUNK_TEST_MS);
    const source = sourceFile('holiday.mov', TWO_CHUNKS);
    await withChunksOf(page, TEST_CHUNK);
    let reloaded = false;
    const tus = await watchTus(page, entry =>
      !reloaded && entry.method === 'PATCH' && entry.offset === TEST_CHUNK ? 'connectionreset' : 'continue');
    await openShare(page, server);
    await page.locator('#file-input').setInputFiles(source.file);
    await expect.poll(() => tus.some(entry => entry.action === 'connectionreset'), CHUNK_WAIT).toBe(true);
    const uploadPath = tus.find(entry => entry.method === 'PATCH').path;
    expect(await rememberedUploads(page)).toHaveLength(1);

    // Cut until the page is gone: a retry sent meanwhile would otherwise take bytes beyond the chunk.
    await page.reload();
    reloaded = true;
    await expect(page.locator('#breadcrumbs .bc-item').first()).toBeVisible();
    await expect(page.locator('#progress-wrap')).toBeHidden();
    const before = tus.length;
    await page.locator('#file-input').setInputFiles(source.file);
    await expectToast(page, '✅ ✅ Uploaded 1 file(s)', CHUNK_WAIT);

    const resumed = tus.slice(before);
    expect(resumed.filter(entry => entry.method === 'POST')).toEqual([]);
    expect(resumed[0]).toMatchObject({ method: 'HEAD', path: uploadPath });
    expect(resumed.filter(entry => entry.method === 'PATCH').map(entry => [entry.path, entry.offset, entry.bytes]))
      .toEqual([[uploadPath, TEST_CHUNK, TWO_CHUNKS - TEST_CHUNK]]);
    expectStoredOnce(share, 'holiday.mov', source.data);
    expect(await rememberedUploads(page)).toEqual([]);
    source.remove();
  });

  test('the upload panel keeps within the window at every width, its buttons sized for the pointer', async ({ page, server }) => {
    const long = 'a-video-name-with-no-room-to-break-'.repeat(4) + '.mp4';
    await watchTus(page, async (entry, route) => {
      if (entry.method === 'POST' && entry.metadata.filename === 'refused.txt') {
        await route.fulfill({ status: 413, contentType: 'application/json', body: '{"error": "Not enough free space on the share"}' });
        return 'keep';
      }
      return entry.method === 'PATCH' ? 'keep' : 'continue';
    });
    await openShare(page, server);
    await page.locator('#file-input').setInputFiles([long, 'refused.txt'].map(name =>
      ({ name, mimeType: 'text/plain', buffer: Buffer.from(name) })));
    await expect(uploadRow(page, 'refused.txt').locator('.upload-btn.retry')).toBeVisible();
    await expect(uploadRow(page, long).locator('.upload-status')).toHaveText(/^0% · /);
    // A finger needs 40 px; a mouse pointer does with the list's 30.
    const least = device === 'phone' ? 40 : 30;
    const measure = () => page.evaluate(() => {
      const card = document.getElementById('progress-wrap').getBoundingClientRect();
      const buttons = [...document.querySelectorAll('#progress-wrap button')].filter(button => button.offsetParent)
        .map(button => button.getBoundingClientRect());
      return {
        page: document.documentElement.scrollWidth,
        inside: buttons.every(box => box.left >= card.left - 0.5 && box.right <= card.right + 0.5),
        smallest: Math.min(...buttons.map(box => Math.min(box.width, box.height))),
      };
    });
    for (const width of [320, 390, 768, 1280]) {
      await page.setViewportSize({ width, height: 800 });
      const got = await measure();
      expect(got.page, `page width at ${width}px`).toBe(width);
      expect(got.inside, `buttons inside the panel at ${width}px`).toBe(true);
      expect(got.smallest, `smallest button at ${width}px`).toBeGreaterThanOrEqual(least);
    }
  });

  for (const { what, cancel, held, stored, toast } of [
    { what: 'one file', cancel: page => press(uploadRow(page, 'b.txt').locator('.upload-btn.cancel')),
      held: ['b.txt'], stored: ['a.txt', 'c.txt'], toast: '✅ ✅ Uploaded 2 file(s)' },
    { what: 'all files', cancel: page => press(page.locator('#upload-cancel-all')),
      held: ['a.txt', 'b.txt', 'c.txt'], stored: [], toast: null },
  ]) {
    test(`cancelling ${what} drops it on the server; the rest goes on`, async ({ page, server, share }) => {
      // Each file holds its own name, so its chunk tells which file it is.
      const tus = await watchTus(page, entry => (entry.method === 'PATCH' && held.includes(entry.body) ? 'keep' : 'continue'));
      await openShare(page, server);
      await page.locator('#file-input').setInputFiles(['a.txt', 'b.txt', 'c.txt'].map(name =>
        ({ name, mimeType: 'text/plain', buffer: Buffer.from(name) })));
      await expect.poll(() => tus.filter(entry => entry.action === 'keep').length).toBe(held.length);
      const heldPaths = tus.filter(entry => entry.action === 'keep').map(entry => entry.path).sort();
      await cancel(page);
      await expect.poll(() => tus.filter(entry => entry.method === 'DELETE').map(entry => entry.path).sort()).toEqual(heldPaths);
      if (toast) await expectToast(page, toast);
      await expect(page.locator('#progress-wrap')).toBeHidden();
      await expect.poll(() => stagingLeftovers(share)).toEqual([]);
      expect(shareTree(share).map(rel => rel.replace(STAMPED, ''))).toEqual(stored);
      expect(await rememberedUploads(page)).toEqual([]);
      if (!toast) expect((await page.evaluate(() => window.toastLog)).filter(text => text.includes('Uploaded'))).toEqual([]);
    });
  }
});

test('no more than three files are on their way at once; the next starts as one finishes', async ({ page, server, share }) => {
  const waiting = [];
  const tus = await watchTus(page, (entry, route) => {
    if (entry.method !== 'PATCH') return 'continue';
    waiting.push(route);
    return 'keep';
  });
  await openShare(page, server);
  const names = ['1.txt', '2.txt', '3.txt', '4.txt', '5.txt'];
  await page.locator('#file-input').setInputFiles(names.map(name => ({ name, mimeType: 'text/plain', buffer: Buffer.from(name) })));
  const created = () => tus.filter(entry => entry.method === 'POST').map(entry => entry.metadata.filename);
  for (let started = 3; started <= 5; started++) {
    await expect.poll(() => waiting.length).toBe(3);
    expect(created()).toEqual(names.slice(0, started));
    for (const name of names.slice(started)) await expect(uploadRow(page, name).locator('.upload-status')).toHaveText('Queued · 5.0 B');
    await waiting.shift().continue();
    if (started < 5) await expect.poll(() => created().length).toBe(started + 1);
  }
  while (waiting.length) await waiting.shift().continue();
  await expectToast(page, '✅ ✅ Uploaded 5 file(s)');
  expect(shareTree(share).map(rel => rel.replace(STAMPED, ''))).toEqual(names);
});

for (const { offer, whileSending, after, notes } of [
  { offer: 'grants', whileSending: ['request screen'], after: ['request screen', 'release', 'request screen', 'release'], notes: 0 },
  { offer: 'refuses', whileSending: ['request screen'], after: ['request screen', 'request screen'], notes: 1 },
  { offer: 'absent', whileSending: [], after: [], notes: 1 },
]) {
  test(`the screen stays on while uploading where the browser ${offer} a wake lock; else the page says so once`, async ({ page, server }) => {
    // The browser's wake lock, as this case has it, logging what the page asks of it.
    await page.addInitScript(offer => {
      window.wakeLog = [];
      const request = async type => {
        window.wakeLog.push('request ' + type);
        if (offer === 'refuses') throw new DOMException('not allowed', 'NotAllowedError');
        const lock = new EventTarget();
        lock.release = async () => { window.wakeLog.push('release'); };
        return lock;
      };
      const wakeLock = offer === 'absent' ? undefined : { request };
      Object.defineProperty(Navigator.prototype, 'wakeLock', { configurable: true, get: () => wakeLock });
    }, offer);
    let release = null;
    await watchTus(page, (entry, route) => {
      if (entry.method !== 'PATCH' || release) return 'continue';
      release = () => route.continue();
      return 'keep';
    });
    await openShare(page, server);
    const note = 'ℹ️ Keep this screen on until the upload is done';
    for (const name of ['one.txt', 'two.txt']) {
      await page.locator('#file-input').setInputFiles({ name, mimeType: 'text/plain', buffer: Buffer.from(name) });
      if (name === 'one.txt') {
        await expect.poll(() => Boolean(release)).toBe(true);
        await expect.poll(() => page.evaluate(() => window.wakeLog)).toEqual(whileSending);
        release();
      }
      await expectToast(page, '✅ ✅ Uploaded 1 file(s)');
      await expect(page.locator('#progress-wrap')).toBeHidden();
    }
    await expect.poll(() => page.evaluate(() => window.wakeLog)).toEqual(after);
    expect((await page.evaluate(() => window.toastLog)).filter(text => text === note)).toHaveLength(notes);
  });
}

test('a chunk refused again and again waits longer before each new try', async ({ page, server, share }) => {
  let refusals = 0;
  const tus = await watchTus(page, async (entry, route) => {
    if (entry.method !== 'PATCH' || refusals >= 3) return 'continue';
    refusals++;
    await route.fulfill({ status: 409, contentType: 'application/json', body: '{"error": "Upload is being written"}' });
    return 'keep';
  });
  await openShare(page, server);
  await page.locator('#file-input').setInputFiles({ name: 'x.txt', mimeType: 'text/plain', buffer: Buffer.from('x') });
  await expectToast(page, '✅ ✅ Uploaded 1 file(s)', { timeout: 30_000 });
  const tries = tus.filter(entry => entry.method === 'PATCH').map(entry => entry.at);
  expect(tries).toHaveLength(4);
  // Before each new try the server is asked for its offset again.
  expect(tus.map(entry => entry.method)).toEqual(['POST', 'PATCH', 'HEAD', 'PATCH', 'HEAD', 'PATCH', 'HEAD', 'PATCH']);
  const gaps = tries.slice(1).map((at, i) => at - tries[i]);
  expect(gaps[1]).toBeGreaterThanOrEqual(1000 - 20);
  expect(gaps[2]).toBeGreaterThanOrEqual(2000 - 20);
  expect(shareTree(share).map(rel => rel.replace(STAMPED, ''))).toEqual(['x.txt']);
});

test('an upload the server has let go starts over when its file is chosen again', async ({ page, server, share }) => {
  const source = sourceFile('notes.txt', 4096);
  let reloaded = false;
  const tus = await watchTus(page, entry => (!reloaded && entry.method === 'PATCH' ? 'connectionreset' : 'continue'));
  await openShare(page, server);
  await page.locator('#file-input').setInputFiles(source.file);
  await expect.poll(() => tus.some(entry => entry.action === 'connectionreset')).toBe(true);
  const forgotten = tus.find(entry => entry.method === 'PATCH').path;
  // The page retries at once: every PATCH fails until the page is gone, or
  // a retry could finish the upload before the server drops it below.
  await page.reload();
  reloaded = true;
  await expect(page.locator('#breadcrumbs .bc-item').first()).toBeVisible();
  // The server drops it, as it does at its expiry.
  const dropped = await fetch(server.url + forgotten, { method: 'DELETE', headers: { 'Tus-Resumable': '1.0.0' } });
  expect(dropped.status).toBe(204);
  const before = tus.length;
  await page.locator('#file-input').setInputFiles(source.file);
  await expectToast(page, '✅ ✅ Uploaded 1 file(s)');
  const again = tus.slice(before);
  expect(again.map(entry => [entry.method, entry.offset])).toEqual([['HEAD', null], ['POST', null], ['PATCH', 0]]);
  expect(again[0].path).toBe(forgotten);
  expect(again[2].path).not.toBe(forgotten);
  expectStoredOnce(share, 'notes.txt', source.data);
  source.remove();
});

test('a file changed on disk after it was chosen fails at once, saying why, instead of waiting for a network', async ({ page, server, share }) => {
  const source = sourceFile('draft.txt', 4096);
  let changed = false;
  await watchTus(page, async (entry, route) => {
    if (entry.method === 'POST' && !changed) {
      // The file changes while its upload is being created.
      fs.writeFileSync(source.file, 'rewritten');
      changed = true;
    }
    return 'continue';
  });
  await openShare(page, server);
  await page.locator('#file-input').setInputFiles(source.file);
  await expectToast(page, '❌ Upload failed: the file can no longer be read');
  await expect(uploadRow(page, 'draft.txt').locator('.upload-status')).toHaveText('Failed: the file can no longer be read');
  await expect(uploadRow(page, 'draft.txt').locator('.upload-btn.retry')).toBeVisible();
  expect(shareTree(share)).toEqual([]);
  source.remove();
});

test('a drop takes its files and leaves folders to the Folder button', async ({ page, server }) => {
  await servePageSources(page);
  await openShare(page, server);
  const taken = await page.evaluate(async uploads => {
    const { droppedFiles } = await import(uploads);
    const file = name => new File([name], name);
    const item = (entry, got) => ({ webkitGetAsEntry: () => entry, getAsFile: () => got });
    const withFolder = { items: [item({ isFile: true }, file('a.txt')), item({ isDirectory: true }, file('Trip')), item({ isFile: true }, file('b.txt'))] };
    const plain = { items: [item({ isFile: true }, file('c.txt'))], files: [file('c.txt')] };
    return [droppedFiles(withFolder).map(f => f.name), droppedFiles(plain).map(f => f.name), droppedFiles(null)];
  }, PAGE_SOURCES + 'uploads.js');
  expect(taken).toEqual([['a.txt', 'b.txt'], ['c.txt'], []]);
  await expectToast(page, '⚠️ Folders go through the 📁 Folder button');
  expect((await page.evaluate(() => window.toastLog)).filter(text => text.includes('Folder'))).toHaveLength(1);
});
