// Cancels pressed while the link to the server is down, on a desktop and a
// phone: the page keeps asking the server to drop the upload until it
// confirms, also from a page loaded again, so that nothing stays staged and
// nothing is stored once the link is back.
const { test, expect } = require('../lib/fixtures');
const { onEachDevice } = require('../lib/devices');
const { openShare, expectToast } = require('../lib/page');
const {
  STAMPED, watchTus, shareTree, stagingLeftovers, rememberedUploads, rememberedCancels, withChunksOf, uploadRow,
  sourceFile,
} = require('../lib/uploads');

const MIB = 1024 * 1024;
// Small chunks: every body passes the browser's request interception, which
// moves a few MB/s; two chunks are on the server before the link is cut.
const TEST_CHUNK = 4 * MIB;
const CUT_AT = 2 * TEST_CHUNK;
const FILE_BYTES = 3 * TEST_CHUNK + MIB;
// How long the link stays down after the cancel, and how soon after it is
// back the server must hold nothing of the upload.
const DOWN_MS = 2000;
const ENDED_WITHIN = { timeout: 10_000 };
const CHUNK_WAIT = { timeout: 120_000 };

// Cutting the link: the browser goes offline (every request fails at once),
// or every connection to the server is refused.
const CUTS = {
  offline: { code: 'internetdisconnected', down: context => context.setOffline(true), up: context => context.setOffline(false) },
  refused: { code: 'connectionrefused', down: async () => {}, up: async () => {} },
};

onEachDevice(device => {
  const press = locator => (device === 'phone' ? locator.tap() : locator.click());

  for (const { what, cut, files, alongside, cancel, reload } of [
    { what: 'a file cancelled while the browser is offline', cut: 'offline', files: ['film.mp4'], alongside: 'note.txt',
      cancel: page => press(uploadRow(page, 'film.mp4').locator('.upload-btn.cancel')), reload: false },
    { what: 'files cancelled all at once while connections are refused, the page then loaded again', cut: 'refused',
      files: ['a.mov', 'b.mov'], alongside: null, cancel: page => press(page.locator('#upload-cancel-all')), reload: true },
  ]) {
    test(`${what}: once the link is back the server drops what it holds`, async ({ page, server, share, context }) => {
      test.setTimeout(240_000);
      const sources = files.map(name => sourceFile(name, FILE_BYTES));
      await withChunksOf(page, TEST_CHUNK);
      let down = false;
      // The chunk of the file sent alongside is held (unanswered) until the
      // end, so that the panel stays with the cancelled rows in it.
      const heldAlongside = [];
      const tus = await watchTus(page, async (entry, route) => {
        if (down) return CUTS[cut].code;
        if (alongside && entry.method === 'PATCH' && entry.body === alongside) {
          heldAlongside.push(route);
          return 'keep';
        }
        if (entry.method === 'PATCH' && entry.offset === CUT_AT) {
          down = true;
          await CUTS[cut].down(context);
          return CUTS[cut].code;
        }
        return 'continue';
      });
      await openShare(page, server);
      await page.locator('#file-input').setInputFiles(sources.map(source => source.file));
      if (alongside) {
        await page.locator('#file-input').setInputFiles({ name: alongside, mimeType: 'text/plain', buffer: Buffer.from(alongside) });
      }
      for (const name of files) {
        await expect(uploadRow(page, name).locator('.upload-status')).toHaveText(/^Connection lost · trying again/, CHUNK_WAIT);
      }
      // Bytes of every file are staged on the server when the cancel comes,
      // each under its upload's id.
      const cancelledIds = [...new Set(tus.filter(entry => entry.method === 'PATCH' && (!alongside || entry.body !== alongside))
        .map(entry => entry.path.slice('/api/tus/'.length)))].sort();
      const stagedOfCancelled = () => stagingLeftovers(share).filter(id => cancelledIds.includes(id)).sort();
      expect(cancelledIds).toHaveLength(files.length);
      expect(stagedOfCancelled()).toEqual(cancelledIds);

      await cancel(page);
      const cancelledAt = Date.now();
      for (const name of files) await expect(uploadRow(page, name).locator('.upload-status')).toHaveText('Cancelling…');
      // The overall line counts only the files still on their way.
      await expect(page.locator('#progress-label')).toHaveText(alongside ? /^Uploading 1 file · 0 done · / : 'Cancelling…');
      expect(await rememberedCancels(page)).toHaveLength(files.length);
      // The cancelled files are no longer offered to be resumed.
      const resumable = await rememberedUploads(page);
      expect(resumable.filter(key => files.some(name => key.includes(JSON.stringify(name))))).toEqual([]);
      await expect.poll(() => tus.filter(entry => entry.method === 'DELETE').length).toBeGreaterThanOrEqual(files.length);
      if (reload) {
        await page.reload();
        await expect(page.locator('#breadcrumbs .bc-item').first()).toBeVisible();
        const reloadedAt = Date.now();
        // The page loaded again asks for each end itself.
        await expect.poll(() => new Set(tus.filter(entry => entry.method === 'DELETE' && entry.at >= reloadedAt)
          .map(entry => entry.path)).size).toBe(files.length);
      }
      await page.waitForTimeout(Math.max(0, cancelledAt + DOWN_MS - Date.now()));
      expect(stagedOfCancelled()).toEqual(cancelledIds);

      down = false;
      await CUTS[cut].up(context);
      // No `online` event: inside the tests' namespace chromium fires none,
      // so the page's own waits are what bring the cancel through.
      await expect.poll(stagedOfCancelled, ENDED_WITHIN).toEqual([]);
      await expect.poll(() => rememberedCancels(page), ENDED_WITHIN).toEqual([]);
      const ended = tus.filter(entry => entry.method === 'DELETE' && entry.action === 'continue').map(entry => entry.path);
      expect(new Set(ended).size).toBe(files.length);
      if (alongside) {
        for (const name of files) await expect(uploadRow(page, name).locator('.upload-status')).toHaveText('Cancelled');
        await expect(uploadRow(page, alongside).locator('.upload-status')).toHaveText(/^0% · /);
        for (const route of heldAlongside) await route.continue().catch(() => {});
        await expectToast(page, '✅ ✅ Uploaded 1 file(s)');
      }
      await expect(page.locator('#progress-wrap')).toBeHidden();
      expect(shareTree(share).map(rel => rel.replace(STAMPED, ''))).toEqual(alongside ? [alongside] : []);
      expect(stagingLeftovers(share)).toEqual([]);
      for (const source of sources) source.remove();
    });
  }
});

// The server's answers to the termination, as this case has them, before
// the real server answers the next one.
for (const { what, answers, asks, staysStaged, uploaded } of [
  { what: 'locked (423), then overloaded (503), is asked again until it drops the upload',
    answers: [423, 503], asks: 3, staysStaged: false, uploaded: false },
  { what: 'that no longer holds the upload (404) is taken at its word', answers: [404], asks: 1, staysStaged: true, uploaded: false },
  { what: 'that has let the upload go (410) is taken at its word', answers: [410], asks: 1, staysStaged: true, uploaded: false },
  { what: 'that refuses the termination for good (403) is not asked again', answers: [403], asks: 1, staysStaged: true, uploaded: false },
  { what: 'that has the whole file already (409) counts it as uploaded', answers: [409], asks: 1, staysStaged: true, uploaded: true },
]) {
  test(`a cancel answered by a server ${what}`, async ({ page, server, share }) => {
    const left = [...answers];
    const tus = await watchTus(page, async (entry, route) => {
      if (entry.method === 'PATCH') return 'keep';
      if (entry.method !== 'DELETE' || !left.length) return 'continue';
      await route.fulfill({ status: left.shift(), contentType: 'application/json', body: '{"error": "as the case has it"}' });
      return 'keep';
    });
    await openShare(page, server);
    await page.locator('#file-input').setInputFiles({ name: 'x.txt', mimeType: 'text/plain', buffer: Buffer.from('x') });
    await expect.poll(() => tus.some(entry => entry.method === 'PATCH')).toBe(true);
    const id = tus.find(entry => entry.method === 'PATCH').path.slice('/api/tus/'.length);
    expect(stagingLeftovers(share)).toEqual([id]);
    await page.locator('.upload-btn.cancel').click();
    await expect(page.locator('#progress-wrap')).toBeHidden({ timeout: 15_000 });
    const deletes = () => tus.filter(entry => entry.method === 'DELETE').length;
    expect(deletes()).toBe(asks);
    expect((await page.evaluate(() => window.toastLog)).includes('✅ ✅ Uploaded 1 file(s)')).toBe(uploaded);
    expect(await rememberedCancels(page)).toEqual([]);
    expect(stagingLeftovers(share)).toEqual(staysStaged ? [id] : []);
    // Longer than the first wait before a new try: no further ask comes.
    await page.waitForTimeout(1500);
    expect(deletes()).toBe(asks);
    expect(shareTree(share)).toEqual([]);
  });
}

test('a failed file taken off the panel with Clear has its staged bytes dropped by the server', async ({ page, server, share }) => {
  const tus = await watchTus(page, async (entry, route) => {
    if (entry.method !== 'PATCH') return 'continue';
    await route.fulfill({ status: 400, contentType: 'application/json', body: '{"error": "Bad chunk"}' });
    return 'keep';
  });
  await openShare(page, server);
  await page.locator('#file-input').setInputFiles({ name: 'x.txt', mimeType: 'text/plain', buffer: Buffer.from('x') });
  await expect(uploadRow(page, 'x.txt').locator('.upload-status')).toHaveText('Failed: Bad chunk');
  const id = tus.find(entry => entry.method === 'PATCH').path.slice('/api/tus/'.length);
  expect(stagingLeftovers(share)).toEqual([id]);
  expect(await rememberedUploads(page)).toHaveLength(1);
  await expect(page.locator('#upload-cancel-all')).toHaveText('Clear');
  await page.locator('#upload-cancel-all').click();
  await expect(page.locator('#progress-wrap')).toBeHidden();
  expect(tus.filter(entry => entry.method === 'DELETE').map(entry => entry.path)).toEqual([`/api/tus/${id}`]);
  expect(stagingLeftovers(share)).toEqual([]);
  expect(await rememberedUploads(page)).toEqual([]);
  expect(await rememberedCancels(page)).toEqual([]);
});
