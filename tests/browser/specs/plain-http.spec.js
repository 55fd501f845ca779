// The page as a device on the network gets it over plain HTTP, with no
// secure context: no service worker, clipboard or wake lock. Links are still
// copied (by the selected-text copy) and uploads still go, the page asking
// once for the screen to stay on.
const { test, expect } = require('../lib/fixtures');
const { writeTree, rowNamed, expectToast } = require('../lib/page');
const { shareTree, STAMPED } = require('../lib/uploads');
const { plainHttpOptions, plainHttpUrl } = require('../lib/plain-http');

test.use(plainHttpOptions());

async function openOverPlainHttp(page, server) {
  await page.goto(plainHttpUrl(server) + '/');
  await expect(page.locator('#breadcrumbs .bc-item').first()).toBeVisible();
}

test('the page is no secure context: no service worker, clipboard or wake lock is offered', async ({ page, server, requests }) => {
  await openOverPlainHttp(page, server);
  expect(await page.evaluate(() => [window.isSecureContext, 'serviceWorker' in navigator,
    typeof navigator.clipboard, typeof navigator.wakeLock])).toEqual([false, false, 'undefined', 'undefined']);
  expect(requests.filter(url => new URL(url).pathname === '/sw.js')).toEqual([]);
});

test('"Copy link" and a file\'s copy button put the link on the clipboard all the same', async ({ page, server, share, context }) => {
  writeTree(share, { 'f g.txt': 'f' });
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: server.url });
  // The clipboard is read back through a page of the computer's own,
  // which is a secure context.
  const reader = await context.newPage();
  await reader.goto(server.url + '/manifest.json');
  const onClipboard = () => reader.evaluate(() => navigator.clipboard.readText());
  await reader.evaluate(() => navigator.clipboard.writeText('before'));

  await openOverPlainHttp(page, server);
  await page.click('#copy-url-btn');
  await expectToast(page, 'ℹ️ 🔗 Link copied!');
  await expect.poll(onClipboard).toBe(server.url);
  await rowNamed(page, 'f g.txt').locator('.file-btn.copy').click();
  await expect.poll(onClipboard).toBe(`${server.url}/dl/f%20g.txt`);
  await expectToast(page, 'ℹ️ 🔗 Link copied!');
});

test('an upload goes through, the page saying once that the screen should stay on', async ({ page, server, share }) => {
  await openOverPlainHttp(page, server);
  const uploaded = () => page.evaluate(() => window.toastLog.filter(text => text === '✅ ✅ Uploaded 1 file(s)').length);
  for (const [i, name] of ['one.txt', 'two.txt'].entries()) {
    await page.locator('#file-input').setInputFiles({ name, mimeType: 'text/plain', buffer: Buffer.from(name) });
    await expect.poll(uploaded).toBe(i + 1);
  }
  const notes = (await page.evaluate(() => window.toastLog)).filter(text => text === 'ℹ️ Keep this screen on until the upload is done');
  expect(notes).toHaveLength(1);
  expect(shareTree(share).map(rel => rel.replace(STAMPED, ''))).toEqual(['one.txt', 'two.txt']);
});
