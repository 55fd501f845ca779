// What the page takes from a secure context (127.0.0.1 is one for the
// browser): its service worker, which takes the page over once loaded again
// and leaves uploads to the network, and the screen's wake lock, asked for
// again when the page comes back into view.
const { test, expect } = require('../lib/fixtures');
const { openShare, expectToast } = require('../lib/page');
const { watchTus, shareTree, stagingLeftovers, STAMPED } = require('../lib/uploads');

test('the service worker takes the page over once it is loaded again, and uploads still go straight to the server', async ({ page, server, share }) => {
  await openShare(page, server);
  expect(await page.evaluate(() => window.isSecureContext)).toBe(true);
  await page.evaluate(() => navigator.serviceWorker.ready);
  const answers = [];
  page.on('response', response => answers.push({ path: new URL(response.url()).pathname, viaWorker: response.fromServiceWorker() }));
  await page.reload();
  await expect(page.locator('#breadcrumbs .bc-item').first()).toBeVisible();
  expect(await page.evaluate(() => Boolean(navigator.serviceWorker.controller))).toBe(true);
  await page.locator('#file-input').setInputFiles({ name: 'a.txt', mimeType: 'text/plain', buffer: Buffer.from('a') });
  await expectToast(page, '✅ ✅ Uploaded 1 file(s)');
  expect(answers.find(answer => answer.path === '/')).toMatchObject({ viaWorker: true });
  const uploads = answers.filter(answer => answer.path.startsWith('/api/tus/'));
  expect(uploads.length).toBeGreaterThanOrEqual(2);
  expect(uploads.filter(answer => answer.viaWorker)).toEqual([]);
  expect(shareTree(share).map(rel => rel.replace(STAMPED, ''))).toEqual(['a.txt']);
});

// A wake lock as the browser grants it, logging what the page asks of it;
// the page's visibility as the test sets it (window.pageShown).
function grantWakeLocks(page) {
  return page.addInitScript(() => {
    window.wakeLog = [];
    window.wakeLocks = [];
    window.pageShown = 'visible';
    Object.defineProperty(Document.prototype, 'visibilityState', { configurable: true, get: () => window.pageShown });
    const request = async type => {
      window.wakeLog.push('request ' + type);
      const lock = new EventTarget();
      lock.release = async () => { window.wakeLog.push('release'); };
      window.wakeLocks.push(lock);
      return lock;
    };
    Object.defineProperty(Navigator.prototype, 'wakeLock', { configurable: true, get: () => ({ request }) });
  });
}

test('a wake lock the browser let go while the page was hidden is asked for again once it is back in view', async ({ page, server }) => {
  await grantWakeLocks(page);
  let release = null;
  await watchTus(page, (entry, route) => {
    if (entry.method !== 'PATCH' || release) return 'continue';
    release = () => route.continue();
    return 'keep';
  });
  await openShare(page, server);
  await page.locator('#file-input').setInputFiles({ name: 'one.txt', mimeType: 'text/plain', buffer: Buffer.from('one') });
  await expect.poll(() => Boolean(release)).toBe(true);
  await expect.poll(() => page.evaluate(() => window.wakeLog)).toEqual(['request screen']);
  // Hidden: the browser lets go of the lock by itself.
  await page.evaluate(() => {
    window.pageShown = 'hidden';
    document.dispatchEvent(new Event('visibilitychange'));
    window.wakeLocks[0].dispatchEvent(new Event('release'));
  });
  expect(await page.evaluate(() => window.wakeLog)).toEqual(['request screen']);
  await page.evaluate(() => {
    window.pageShown = 'visible';
    document.dispatchEvent(new Event('visibilitychange'));
  });
  await expect.poll(() => page.evaluate(() => window.wakeLog)).toEqual(['request screen', 'request screen']);
  release();
  await expectToast(page, '✅ ✅ Uploaded 1 file(s)');
  // The lock held at the end is let go once the queue is empty; the one the
  // browser had let go is not released again.
  await expect.poll(() => page.evaluate(() => window.wakeLog)).toEqual(['request screen', 'request screen', 'release']);
});

test('a cancel still waiting for the server keeps no screen on', async ({ page, server, share }) => {
  await grantWakeLocks(page);
  let serverBack = false;
  const tus = await watchTus(page, async (entry, route) => {
    if (entry.method === 'PATCH') return 'keep';
    if (entry.method !== 'DELETE' || serverBack) return 'continue';
    await route.fulfill({ status: 503, contentType: 'application/json', body: '{"error": "Server busy"}' });
    return 'keep';
  });
  await openShare(page, server);
  await page.locator('#file-input').setInputFiles({ name: 'x.txt', mimeType: 'text/plain', buffer: Buffer.from('x') });
  await expect.poll(() => page.evaluate(() => window.wakeLog)).toEqual(['request screen']);
  await page.locator('.upload-btn.cancel').click();
  await expect(page.locator('.upload-row .upload-status')).toHaveText('Cancelling…');
  await expect.poll(() => tus.filter(entry => entry.method === 'DELETE').length).toBeGreaterThanOrEqual(2);
  expect(await page.evaluate(() => window.wakeLog)).toEqual(['request screen', 'release']);
  await expect(page.locator('.upload-row .upload-status')).toHaveText('Cancelling…');
  serverBack = true;
  await expect(page.locator('#progress-wrap')).toBeHidden({ timeout: 15_000 });
  expect(stagingLeftovers(share)).toEqual([]);
  expect(await page.evaluate(() => window.wakeLog)).toEqual(['request screen', 'release']);
});
