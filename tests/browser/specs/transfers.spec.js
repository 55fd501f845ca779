// Transfers and actions: uploads, deletion with the PIN, the ZIP of the
// selection, and the live link between pages (copied links: copy-links.spec.js).
const fs = require('node:fs');
const os = require('node:os');
const net = require('node:net');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { test, expect } = require('../lib/fixtures');
const { onEachDevice } = require('../lib/devices');
const { openShare, writeTree, rows, rowNamed, rowNames, expectNames, selectRow, expectToast } = require('../lib/page');
const { STAMPED, STAGING_FOLDER, watchTus, shareTree, stagingLeftovers, rememberedUploads } = require('../lib/uploads');

const MIB = 1024 * 1024;

// Records every text the progress label shows from now on.
async function watchProgressLabel(page) {
  await page.evaluate(() => {
    window.progressTexts = [];
    const label = document.getElementById('progress-label');
    new MutationObserver(() => window.progressTexts.push(label.textContent))
      .observe(label, { childList: true, characterData: true, subtree: true });
  });
  return () => page.evaluate(() => window.progressTexts);
}

function listTree(dir, prefix = '') {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap(entry => {
    const rel = prefix + entry.name;
    return entry.isDirectory() ? listTree(path.join(dir, entry.name), rel + '/') : [rel];
  }).sort();
}

const uploadRow = (page, name) => page.locator('.upload-row').filter({
  has: page.locator('.upload-name', { hasText: new RegExp(`^${name.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}$`) }),
});

test.describe('upload', () => {
  test('several files go as resumable uploads of one batch, each with its row, then a success toast and a reloaded list', async ({ page, server, share }) => {
    await openShare(page, server);
    // b.bin's chunk waits until the rows have been looked at.
    let releaseBig;
    const tus = await watchTus(page, (entry, route) => {
      if (entry.method !== 'PATCH' || entry.bytes !== 3 * MIB) return 'continue';
      releaseBig = () => route.continue();
      return 'keep';
    });
    const progress = await watchProgressLabel(page);
    await page.locator('#file-input').setInputFiles([
      { name: 'a.txt', mimeType: 'text/plain', buffer: Buffer.from('alpha') },
      { name: 'b.bin', mimeType: 'application/octet-stream', buffer: Buffer.alloc(3 * MIB, 'r') },
      { name: 'c d.txt', mimeType: 'text/plain', buffer: Buffer.from('gamma') },
    ]);
    expect(await page.locator('#file-input').inputValue()).toBe('');
    await expect(uploadRow(page, 'a.txt').locator('.upload-status')).toHaveText('Done · 5.0 B');
    await expect(uploadRow(page, 'c d.txt').locator('.upload-status')).toHaveText('Done · 5.0 B');
    await expect(uploadRow(page, 'b.bin').locator('.upload-status')).toHaveText('0% · 0.0 B of 3.0 MB');
    await expect(page.locator('.upload-row')).toHaveCount(3);
    await expect(page.locator('#progress-label')).toHaveText(/^Uploading 3 files · 2 done · 0%/);
    await expect(page.locator('#upload-cancel-all')).toHaveText('Cancel all');
    releaseBig();
    await expectToast(page, '✅ ✅ Uploaded 3 file(s)');
    await expect(page.locator('#progress-wrap')).toBeHidden();

    const creations = tus.filter(entry => entry.method === 'POST');
    expect(creations.map(entry => [entry.path, entry.metadata.filename, entry.metadata.dir, entry.length]))
      .toEqual([['/api/tus/', 'a.txt', '', 5], ['/api/tus/', 'b.bin', '', 3 * MIB], ['/api/tus/', 'c d.txt', '', 5]]);
    expect(creations[0].metadata.batch).toMatch(/^[0-9a-f]{32}$/);
    expect(creations.map(entry => entry.metadata.batch)).toEqual(Array(3).fill(creations[0].metadata.batch));
    const patches = tus.filter(entry => entry.method === 'PATCH');
    expect(patches.map(entry => [entry.offset, entry.bytes, entry.contentType]).sort())
      .toEqual([[0, 3 * MIB, 'application/offset+octet-stream'], [0, 5, 'application/offset+octet-stream'],
                [0, 5, 'application/offset+octet-stream']]);
    expect(new Set(patches.map(entry => entry.path)).size).toBe(3);
    expect(tus.every(entry => entry.tus === '1.0.0')).toBe(true);

    const labels = await progress();
    expect(labels.at(-1)).toBe('Uploaded');
    const shares = labels.slice(0, -1).map(label => {
      expect(label).toMatch(/^Uploading 3 files · [0-3] done · \d{1,3}%( · .+)?$/);
      return Number(/ (\d+)%/.exec(label)[1]);
    });
    expect(shares).toEqual([...shares].sort((a, b) => a - b));

    await expect(rows(page)).toHaveCount(3);
    const names = await rowNames(page);
    expect(names.map(name => name.replace(STAMPED, ''))).toEqual(['a.txt', 'b.bin', 'c d.txt']);
    expect(fs.readFileSync(path.join(share, names[2]), 'utf8')).toBe('gamma');
    expect(stagingLeftovers(share)).toEqual([]);
    expect(await rememberedUploads(page)).toEqual([]);
  });

  test('a folder keeps its relative paths, in one time-stamped folder', async ({ page, server, share }) => {
    const source = fs.mkdtempSync(path.join(os.tmpdir(), 'razorezi-src-'));
    writeTree(source, { 'Trip/day 1/a.txt': 'A', 'Trip/b.txt': 'B' });
    await openShare(page, server);
    const tus = await watchTus(page);
    await page.locator('#folder-input').setInputFiles(path.join(source, 'Trip'));
    await expectToast(page, '✅ ✅ Uploaded 2 file(s)');
    const creations = tus.filter(entry => entry.method === 'POST');
    expect(creations.map(entry => entry.metadata.filename).sort()).toEqual(['Trip/b.txt', 'Trip/day 1/a.txt']);
    expect(creations[0].metadata.batch).toBe(creations[1].metadata.batch);
    await expect(rows(page)).toHaveCount(1);
    const [top] = await rowNames(page);
    expect(top).toMatch(/^\d{8}_\d{6}_Trip$/);
    expect(listTree(share).filter(rel => !rel.startsWith(STAGING_FOLDER))).toEqual([`${top}/b.txt`, `${top}/day 1/a.txt`]);
    fs.rmSync(source, { recursive: true, force: true });
  });

  test('a file uploaded while a subfolder is open lands in that folder', async ({ page, server, share }) => {
    writeTree(share, { 'docs/old.txt': 'old' });
    await openShare(page, server);
    await rowNamed(page, 'docs').locator('.file-icon').click();
    const tus = await watchTus(page);
    await page.locator('#file-input').setInputFiles({ name: 'new.txt', mimeType: 'text/plain', buffer: Buffer.from('fresh') });
    await expectToast(page, '✅ ✅ Uploaded 1 file(s)');
    const [creation] = tus.filter(entry => entry.method === 'POST');
    expect(creation.metadata).toMatchObject({ filename: 'docs/new.txt', dir: 'docs' });
    await expect(rows(page)).toHaveCount(3);
    const names = await rowNames(page);
    expect(names[0]).toBe('.. (Go Up)');
    expect(names.slice(1).map(name => name.replace(STAMPED, '')).sort()).toEqual(['new.txt', 'old.txt']);
    expect(shareTree(share).map(rel => rel.replace(/\/\d{8}_\d{6}_/, '/'))).toEqual(['docs/new.txt', 'docs/old.txt']);
  });

  test('a refused file says why and keeps its row; tried again it goes; a lost connection is no failure', async ({ page, server, share }) => {
    let refuse = true;
    let cut = true;
    const tus = await watchTus(page, async (entry, route) => {
      if (entry.method === 'POST' && entry.metadata.filename === 'x.txt' && refuse) {
        await route.fulfill({ status: 413, contentType: 'application/json', body: '{"error": "Not enough free space"}' });
        return 'keep';
      }
      if (entry.method === 'POST' && entry.metadata.filename === 'y.txt' && cut) return 'connectionreset';
      return 'continue';
    });
    await openShare(page, server);
    await page.locator('#file-input').setInputFiles({ name: 'x.txt', mimeType: 'text/plain', buffer: Buffer.from('x') });
    await expectToast(page, '❌ Upload failed: Not enough free space');
    const row = uploadRow(page, 'x.txt');
    await expect(row.locator('.upload-status')).toHaveText('Failed: Not enough free space');
    await expect(row.locator('.upload-btn.retry')).toBeVisible();
    await expect(page.locator('#progress-label')).toHaveText('1 upload failed');
    await expect(page.locator('#upload-cancel-all')).toHaveText('Clear');
    await expect(page.locator('.empty-state')).toBeVisible();

    refuse = false;
    await row.locator('.upload-btn.retry').click();
    await expectToast(page, '✅ ✅ Uploaded 1 file(s)');
    await expect(page.locator('#progress-wrap')).toBeHidden();
    await expect(rows(page)).toHaveCount(1);

    await page.locator('#file-input').setInputFiles({ name: 'y.txt', mimeType: 'text/plain', buffer: Buffer.from('y') });
    await expect(uploadRow(page, 'y.txt').locator('.upload-status')).toHaveText(/^Connection lost · trying again in \d s/);
    await expect.poll(() => tus.filter(entry => entry.metadata.filename === 'y.txt').length).toBeGreaterThanOrEqual(2);
    cut = false;
    await expectToast(page, '✅ ✅ Uploaded 1 file(s)');
    expect(await page.evaluate(() => window.toastLog.filter(text => text.includes('failed')))).toEqual(['❌ Upload failed: Not enough free space']);
    await expect(rows(page)).toHaveCount(2);
    expect(shareTree(share).map(rel => rel.replace(STAMPED, ''))).toEqual(['x.txt', 'y.txt']);
  });
});

test.describe('delete', () => {
  test('one item: an empty or wrong PIN keeps the modal open, the right one deletes; the selection stays', async ({ page, server, share }) => {
    writeTree(share, { 'victim.txt': 'v', 'keep.txt': 'k' });
    await openShare(page, server);
    const modal = page.locator('#pin-modal');
    const input = page.locator('#pin-input');
    await expect(input).toHaveAttribute('type', 'password');
    await expect(input).toHaveAttribute('maxlength', '20');

    await rowNamed(page, 'victim.txt').locator('.selection-checkbox').click();
    await rowNamed(page, 'victim.txt').locator('.file-btn.delete').click();
    await expect(modal).toHaveClass(/\bopen\b/);
    await expect(page.locator('#pin-filename')).toHaveText('victim.txt');
    await expect(input).toBeFocused();
    await input.fill('typed then escaped');
    await page.keyboard.press('Escape');
    await expect(modal).not.toHaveClass(/\bopen\b/);

    await rowNamed(page, 'victim.txt').locator('.file-btn.delete').click();
    await expect(input).toHaveValue('');
    await page.click('#pin-confirm-btn');
    await expectToast(page, '⚠️ Enter PIN');
    await input.fill('0000');
    await input.press('Enter');
    await expectToast(page, '❌ ❌ Wrong PIN');
    await expect(modal).toHaveClass(/\bopen\b/);
    await expect(input).toHaveValue('0000');
    expect(fs.existsSync(path.join(share, 'victim.txt'))).toBe(true);

    await input.fill(server.pin);
    const sent = page.waitForRequest('**/delete');
    await page.click('#pin-confirm-btn');
    expect((await sent).postData()).toBe(JSON.stringify({ filename: 'victim.txt', pin: server.pin }));
    await expectToast(page, '✅ 🗑 Deleted: victim.txt');
    await expect(modal).not.toHaveClass(/\bopen\b/);
    await expectNames(page, ['keep.txt']);
    expect(fs.existsSync(path.join(share, 'victim.txt'))).toBe(false);
    await expect(page.locator('#batch-count')).toHaveText('1 items selected');
  });

  test('the selection: a wrong PIN changes nothing, the right one deletes and clears it', async ({ page, server, share }) => {
    writeTree(share, { 'a.txt': 'a', 'b.txt': 'b', 'dir/c.txt': 'c', 'keep.txt': 'k' });
    await openShare(page, server);
    for (const name of ['a.txt', 'b.txt', 'dir']) await selectRow(page, name);
    fs.unlinkSync(path.join(share, 'b.txt'));
    await page.locator('#batch-bar .del').click();
    await expect(page.locator('#pin-filename')).toHaveText('3 selected items');
    await page.locator('#pin-input').fill('9999');
    await page.click('#pin-confirm-btn');
    await expectToast(page, '❌ ❌ Wrong PIN');
    await expect(page.locator('#pin-modal')).toHaveClass(/\bopen\b/);
    await expect(page.locator('#pin-input')).toHaveValue('9999');
    await expect(page.locator('#batch-count')).toHaveText('3 items selected');

    await page.locator('#pin-input').fill(server.pin);
    const sent = page.waitForRequest('**/api/bulk-delete');
    await page.locator('#pin-input').press('Enter');
    expect((await sent).postData()).toBe(JSON.stringify({ paths: ['a.txt', 'b.txt', 'dir'], pin: server.pin }));
    await expectToast(page, '✅ 🗑 Deleted 2 item(s)');
    await expect(page.locator('#pin-modal')).not.toHaveClass(/\bopen\b/);
    await expect(page.locator('#batch-bar')).not.toHaveClass(/\bopen\b/);
    await expect(rows(page)).toHaveCount(1);
    await expectNames(page, ['keep.txt']);
    expect(listTree(share)).toEqual(['keep.txt']);
  });
});

// The server throttles PIN guessing: an address that gave too many wrong
// PINs is answered 429 with the wait in its error text.
const THROTTLED = { status: 429, headers: { 'Retry-After': '37' }, contentType: 'application/json',
                    body: '{"error": "Too many wrong PINs, try again in 37 s"}' };

test.describe('delete while PIN guessing is throttled', () => {
  for (const [what, route, open] of [
    ['one item', '**/delete', page => rowNamed(page, 'victim.txt').locator('.file-btn.delete').click()],
    ['the selection', '**/api/bulk-delete', async page => {
      await selectRow(page, 'victim.txt');
      await page.locator('#batch-bar .del').click();
    }],
  ]) {
    test(`${what}: the PIN dialog shows the server's words as it shows a wrong PIN, and stays open`, async ({ page, server, share }) => {
      writeTree(share, { 'victim.txt': 'v' });
      await page.route(route, request => request.fulfill(THROTTLED));
      await openShare(page, server);
      await open(page);
      await page.locator('#pin-input').fill(server.pin);
      await page.click('#pin-confirm-btn');
      await expectToast(page, '❌ ❌ Too many wrong PINs, try again in 37 s');
      await expect(page.locator('#pin-modal')).toHaveClass(/\bopen\b/);
      await expect(page.locator('#pin-input')).toHaveValue(server.pin);
      expect(fs.existsSync(path.join(share, 'victim.txt'))).toBe(true);
    });
  }
});

onEachDevice(() => {
  test('a file inside folders downloads under its own name, from its row and from its preview', async ({ page, server, share }) => {
    writeTree(share, { 'deep/er/data file.bin': 'deep data' });
    await openShare(page, server);
    await rowNamed(page, 'deep').locator('.file-icon').click();
    await rowNamed(page, 'er').locator('.file-icon').click();
    const row = rowNamed(page, 'data file.bin');
    await expect(row.locator('a')).toHaveAttribute('href', '/dl/deep%2Fer%2Fdata%20file.bin');
    for (const start of [() => row.locator('a .file-btn').click(),
                         async () => { await row.locator('.file-btn.preview').click(); await page.locator('#p-dl-link .btn').click(); }]) {
      const download = page.waitForEvent('download');
      await start();
      expect((await download).suggestedFilename()).toBe('data file.bin');
      expect(fs.readFileSync(await (await download).path(), 'utf8')).toBe('deep data');
      await page.keyboard.press('Escape');
    }
  });
});

test('the ZIP of the selection holds the selected files and folders, and the selection stays', async ({ page, server, share }) => {
  writeTree(share, { 'x.txt': 'x', 'pics/y.txt': 'y', 'pics/deeper/z.txt': 'z', 'other.txt': 'o', 'elsewhere/w.txt': 'w' });
  await openShare(page, server);
  await rowNamed(page, 'elsewhere').locator('.file-icon').click();
  await selectRow(page, 'w.txt');
  await rows(page).first().click();
  await selectRow(page, 'x.txt');
  await selectRow(page, 'pics');
  await expect(page.locator('#batch-count')).toHaveText('3 items selected');

  const download = page.waitForEvent('download');
  await page.locator('#batch-bar .dl').click();
  await expectToast(page, '✅ 📦 Preparing ZIP download...');
  const archive = path.join(share, '..', 'got.zip');
  await (await download).saveAs(archive);
  const names = execFileSync('unzip', ['-Z1', archive], { encoding: 'utf8' }).split('\n').filter(line => line && !line.endsWith('/'));
  expect(names.sort()).toEqual(['pics/deeper/z.txt', 'pics/y.txt', 'w.txt', 'x.txt']);
  await expect(page.locator('#batch-count')).toHaveText('3 items selected');
  await expect(page.locator('form')).toHaveCount(0);
  expect(page.url()).toBe(server.url + '/');
});

test.describe('live link', () => {
  const dot = page => page.locator('#ws-dot');
  const statusText = page => page.locator('#ws-status-text');
  const statusDot = page => page.locator('#ws-status-dot');

  test('an upload in one page refreshes the open folder of another', async ({ page, server, share, context }) => {
    writeTree(share, { 'shared/': '' });
    const other = await context.newPage();
    await openShare(page, server);
    await openShare(other, server);
    for (const p of [page, other]) {
      await expect(statusText(p)).toHaveText('Real-time updates active ✓');
      await expect(dot(p)).toHaveClass(/\bconnected\b/);
      await expect(statusDot(p)).toHaveCSS('background-color', 'rgb(52, 211, 153)');
    }
    await rowNamed(other, 'shared').locator('.file-icon').click();
    await expect(rows(other)).toHaveCount(1);
    writeTree(share, { 'shared/appeared.txt': 'quietly' });

    await page.locator('#file-input').setInputFiles({ name: 'hello.txt', mimeType: 'text/plain', buffer: Buffer.from('hi') });
    await expectToast(page, '✅ ✅ Uploaded 1 file(s)');
    await expect(rows(other)).toHaveCount(2);
    await expectNames(other, ['.. (Go Up)', 'appeared.txt']);
    expect(await other.evaluate(() => window.toastLog)).toEqual([]);
  });

  test('a lost link shows it, retries after 1 s, 2 s, 3 s and starts again at 1 s once connected', async ({ page, server }) => {
    const hub = new URL(await server.wsUrl());
    // The page's live link is pointed at a free port; a relay to the hub opens there later.
    const relay = net.createServer(client => {
      const upstream = net.connect(Number(hub.port), hub.hostname);
      for (const [a, b] of [[client, upstream], [upstream, client]]) {
        a.pipe(b);
        a.on('error', () => b.destroy());
        a.on('close', () => b.destroy());
      }
      relay.clients.add(client);
    });
    relay.clients = new Set();
    await new Promise(resolve => relay.listen(0, '127.0.0.1', resolve));
    const port = relay.address().port;
    await new Promise(resolve => relay.close(resolve));
    // The page's own WebSocket is steered to the relay's port, and each attempt is timed in the page.
    // At each close a timer of 1.5 s is set, ahead of the page's own retry timer: whether the next
    // attempt came before it ran out tells a wait of 1 s from one of 2 s or more, by the order of
    // two timers rather than by the clock, so a slow machine cannot change the answer.
    await page.addInitScript(([from, to]) => {
      const Native = window.WebSocket;
      window.wsAttempts = [];
      window.wsRetriedSoon = [];
      window.WebSocket = class extends Native {
        constructor(url, protocols) {
          window.wsAttempts.push(performance.now());
          super(String(url).replace(from, to), protocols);
          this.addEventListener('close', () => {
            const seen = window.wsAttempts.length;
            setTimeout(() => window.wsRetriedSoon.push(window.wsAttempts.length > seen), 1500);
          });
        }
      };
    }, [`ws://${hub.host}`, `ws://127.0.0.1:${port}`]);
    const attempts = () => page.evaluate(() => window.wsAttempts);
    const retriedSoon = () => page.evaluate(() => window.wsRetriedSoon);

    await openShare(page, server);
    await expect(statusText(page)).toHaveText('Reconnecting to real-time server…');
    await expect(dot(page)).not.toHaveClass(/\bconnected\b/);
    await expect(statusDot(page)).toHaveCSS('background-color', 'rgb(255, 77, 125)');
    await expect.poll(async () => (await attempts()).length, { timeout: 10_000 }).toBe(3);
    await new Promise(resolve => relay.listen(port, '127.0.0.1', resolve));
    await expect(statusText(page)).toHaveText('Real-time updates active ✓', { timeout: 10_000 });
    await expect(dot(page)).toHaveClass(/\bconnected\b/);
    const times = await attempts();
    expect(times).toHaveLength(4);
    const gaps = times.slice(1).map((at, i) => at - times[i]);
    gaps.forEach((gap, i) => expect(gap, `wait before attempt ${i + 2}`).toBeGreaterThanOrEqual((i + 1) * 1000 - 20));

    const lostAt = await page.evaluate(() => performance.now());
    for (const client of relay.clients) client.destroy();
    // The loss is seen first, then exactly one new attempt brings the link back.
    await expect(statusText(page)).not.toHaveText('Real-time updates active ✓');
    await expect.poll(async () => (await attempts()).length, { timeout: 10_000 }).toBe(5);
    await expect(statusText(page)).toHaveText('Real-time updates active ✓', { timeout: 10_000 });
    const later = await attempts();
    expect(later).toHaveLength(5);
    expect(later[4] - lostAt).toBeGreaterThanOrEqual(980);
    // Waits of 1, 2 and 3 s while the relay was missing; after the loss 1 s again, not 4 s.
    await expect.poll(retriedSoon, { timeout: 10_000 }).toEqual([true, false, false, true]);

    // Connected once more, the count starts from nothing again: the next loss waits 1 s, not 2 s.
    for (const client of relay.clients) client.destroy();
    await expect.poll(async () => (await attempts()).length, { timeout: 10_000 }).toBe(6);
    await expect(statusText(page)).toHaveText('Real-time updates active ✓', { timeout: 10_000 });
    await expect.poll(retriedSoon, { timeout: 10_000 }).toEqual([true, false, false, true, true]);
    await new Promise(resolve => { for (const client of relay.clients) client.destroy(); relay.close(resolve); });
  });

  test('a storm of tiny uploads from elsewhere costs the open page about one listing a second', async ({ page, server, requests }) => {
    await openShare(page, server);
    await expect(statusText(page)).toHaveText('Real-time updates active ✓');
    const listings = () => requests.filter(url => url.includes('/api/files')).length;
    await expect.poll(listings).toBe(1);
    const metadata = name => 'filename ' + Buffer.from(name).toString('base64');
    const started = Date.now();
    for (let i = 0; i < 200; ++i) {  // 200 zero-byte uploads over about 10 s, as another device would send them
      const reply = await fetch(server.url + '/api/tus/', {
        method: 'POST',
        headers: { 'Tus-Resumable': '1.0.0', 'Upload-Length': '0', 'Upload-Metadata': metadata(`tiny-${i}.txt`) },
      });
      expect(reply.status).toBe(201);
      const due = started + (i + 1) * 50;
      if (due > Date.now()) await new Promise(resolve => setTimeout(resolve, due - Date.now()));
    }
    // The last upload is listed, from the event that ends the burst (the filter, which
    // fetches nothing, narrows the list to it).
    await page.fill('#file-filter', 'tiny-199.txt');
    await expect(page.locator('#file-list .file-name')).toHaveText([/_tiny-199\.txt$/], { timeout: 10_000 });
    await page.waitForTimeout(1500);  // nothing more trails behind
    const seconds = Math.ceil((Date.now() - started) / 1000);
    // The first listing, then at most one per second of the storm (was one per upload).
    expect(listings()).toBeLessThanOrEqual(1 + seconds);
    expect(listings()).toBeGreaterThanOrEqual(2);
  });

  test('the page lists the folder once after its own upload', async ({ page, server, requests }) => {
    await openShare(page, server);
    await expect(statusText(page)).toHaveText('Real-time updates active ✓');
    const listings = () => requests.filter(url => url.includes('/api/files')).length;
    await expect.poll(listings).toBe(1);
    await page.locator('#file-input').setInputFiles({ name: 'once.txt', mimeType: 'text/plain', buffer: Buffer.from('1') });
    await expectToast(page, '✅ ✅ Uploaded 1 file(s)');
    await expect(rows(page)).toHaveCount(1);
    await page.waitForTimeout(1500);  // past the hub's gap: a second listing would have come by now
    expect(listings()).toBe(2);
  });

  test('with no live link the page lists the folder after its own upload itself', async ({ page, server }) => {
    const wsUrl = await server.wsUrl();
    await page.routeWebSocket(wsUrl, socket => socket.close());
    await openShare(page, server);
    await expect(statusText(page)).not.toHaveText('Real-time updates active ✓');
    await page.locator('#file-input').setInputFiles({ name: 'alone.txt', mimeType: 'text/plain', buffer: Buffer.from('1') });
    await expectToast(page, '✅ ✅ Uploaded 1 file(s)');
    await expect(rows(page)).toHaveCount(1);
  });

  test('listing asks that come while one is under way are served by one more fetch', async ({ page, server, share, requests }) => {
    writeTree(share, { 'a.txt': 'a' });
    let release;
    await openShare(page, server);
    await expect(rows(page)).toHaveCount(1);
    const listings = () => requests.filter(url => url.includes('/api/files')).length;
    await page.route(url => url.pathname === '/api/files', async route => {
      if (!release) await new Promise(resolve => { release = resolve; });
      await route.continue();
    });
    const before = listings();
    await page.evaluate(() => { for (let i = 0; i < 20; ++i) document.getElementById('bar-refresh').click(); });
    await expect.poll(() => Boolean(release)).toBe(true);
    writeTree(share, { 'b.txt': 'b' });
    release();
    await expect(rows(page)).toHaveCount(2);
    await page.waitForTimeout(500);
    expect(listings() - before).toBe(2);
  });

  test('a message that is not a refresh event is ignored', async ({ page, server, share, requests }) => {
    const wsUrl = await server.wsUrl();
    let client;
    await page.routeWebSocket(wsUrl, socket => { client = socket; });
    await openShare(page, server);
    await expect(statusText(page)).toHaveText('Real-time updates active ✓');
    const listings = () => requests.filter(url => url.includes('/api/files')).length;
    const before = listings();
    for (const message of ['not json', '{"event": "other"}', 'null', '[]']) client.send(message);
    writeTree(share, { 'new.txt': 'n' });
    client.send('{"event": "refresh", "reason": "upload"}');
    await expect(rows(page)).toHaveCount(1);
    expect(listings()).toBe(before + 1);
  });
});
