// Access modes as the page shows them, and the file operations: new folder,
// rename, move by the folder picker and by drag and drop, and the PIN
// remembered for the visit.
const fs = require('node:fs');
const path = require('node:path');
const { test, expect } = require('../lib/fixtures');
const { onEachDevice } = require('../lib/devices');
const { openShare, writeTree, rowNamed, selectRow, expectToast } = require('../lib/page');
const { Razorezi, TEST_PIN } = require('../lib/razorezi');

// A server in `access` mode for one test, stopped afterwards.
async function withServer(share, access, body) {
  const server = await Razorezi.start(share, { access });
  try {
    await body(server);
  } finally {
    await server.stop();
  }
}

async function enterPinInDialog(page, { remember = false } = {}) {
  await page.fill('#ops-pin', TEST_PIN);
  if (remember) await page.check('#ops-remember');
  await page.click('#ops-ok');
}

onEachDevice(device => {
  test('full access shows every control, and the badge says so', async ({ page, share }) => {
    writeTree(share, { 'a.txt': 'a', 'docs/': null });
    await withServer(share, 'full', async server => {
      await openShare(page, server);
      await expect(page.locator('#access-badge')).toHaveText('Full access');
      await expect(page.locator('#drop-zone')).toBeVisible();
      await expect(page.locator('#new-folder-btn')).toBeVisible();
      await expect(rowNamed(page, 'a.txt').locator('.file-btn.delete')).toBeVisible();
      await selectRow(page, 'a.txt');
      for (const shown of ['#batch-rename', '#batch-move', '#batch-bar .del']) await expect(page.locator(shown), shown).toBeVisible();
    });
  });

  test('a view share lists and downloads but shows no upload, delete or file operation', async ({ page, share }) => {
    writeTree(share, { 'a.txt': 'a', 'docs/': null });
    await withServer(share, 'view', async server => {
      await openShare(page, server);
      await expect(page.locator('#access-badge')).toHaveText('👁 View only');
      await expect(rowNamed(page, 'a.txt')).toBeVisible();
      await expect(rowNamed(page, 'a.txt').locator('[data-act="download"]')).toBeAttached();
      await expect(rowNamed(page, 'a.txt').locator('.file-btn.delete')).toBeHidden();
      await selectRow(page, 'a.txt');
      await expect(page.locator('#batch-bar .dl')).toBeVisible();
      for (const hidden of ['#drop-zone', '#bar-upload', '#bar-pin', '#new-folder-btn', '#batch-move', '#batch-rename',
                            '#batch-bar .del'])
        await expect(page.locator(hidden), hidden).toBeHidden();
    });
  });

  test('a drop box shows the upload area and what this page sent, nothing of the share', async ({ page, share }) => {
    writeTree(share, { 'secret.txt': 'not for visitors' });
    await withServer(share, 'dropbox', async server => {
      await page.goto(server.url + '/');
      await expect(page.locator('#access-badge')).toHaveText('📥 Drop box');
      await expect(page.locator('#file-list-section')).toBeHidden();
      await expect(page.locator('#drop-zone')).toBeVisible();
      await expect(page.locator('#sent-list')).toHaveText('Nothing sent yet. Files you send appear here.');
      await expect(page.locator('body')).not.toContainText('secret.txt');
      await page.setInputFiles('#file-input', { name: 'homework.txt', mimeType: 'text/plain', buffer: Buffer.from('my work') });
      await expect(page.locator('#sent-list .sent-row')).toHaveText(['homework.txt7.0 B']);
      await expect.poll(() => fs.readdirSync(share).filter(name => name.endsWith('homework.txt')).length).toBe(1);
      await expect(page.locator('body')).not.toContainText('secret.txt');
    });
  });

  test('a pin share asks for the PIN first, refuses a wrong one and opens with the right one', async ({ page, share }) => {
    writeTree(share, { 'a.txt': 'a' });
    await withServer(share, 'pin', async server => {
      await page.goto(server.url + '/');
      await expect(page.locator('#session-overlay')).toBeVisible();
      await expect(page.locator('#access-badge')).toHaveText('🔒 PIN protected');
      await expect(rowNamed(page, 'a.txt')).toHaveCount(0);
      await page.fill('#session-pin', '0000');
      await page.click('#session-open');
      await expect(page.locator('.session-said')).toHaveText('Wrong PIN');
      await page.fill('#session-pin', TEST_PIN);
      await page.click('#session-open');
      await expect(rowNamed(page, 'a.txt')).toBeVisible();
      await expect(page.locator('#session-overlay')).toHaveCount(0);
      const cookies = await page.context().cookies();
      expect(cookies.map(cookie => [cookie.name, cookie.httpOnly, cookie.sameSite]))
        .toEqual([['razorezi_session', true, 'Strict']]);
    });
  });

  test('new folder, rename and move by the picker, the PIN remembered for the visit only', async ({ page, share, server }) => {
    writeTree(share, { 'a.txt': 'a', 'b.txt': 'b', 'docs/': null });
    await openShare(page, server);
    await page.click('#new-folder-btn');
    await page.fill('#ops-name', 'fresh');
    await enterPinInDialog(page, { remember: true });
    await expect(rowNamed(page, 'fresh')).toBeVisible();
    expect(fs.statSync(path.join(share, 'fresh')).isDirectory()).toBe(true);
    expect(await page.evaluate(() => [sessionStorage.getItem('razorezi-pin'), localStorage.getItem('razorezi-pin')]))
      .toEqual([TEST_PIN, null]);

    // Remembered: no PIN asked.
    await selectRow(page, 'a.txt');
    await page.click('#batch-rename');
    await expect(page.locator('#ops-name')).toHaveValue('a.txt');
    await expect(page.locator('#ops-pin')).toBeHidden();
    await page.fill('#ops-name', 'renamed.txt');
    await page.click('#ops-ok');
    await expect(rowNamed(page, 'renamed.txt')).toBeVisible();
    expect(fs.readFileSync(path.join(share, 'renamed.txt'), 'utf8')).toBe('a');

    // A refused name keeps the dialog open with the server's words.
    await selectRow(page, 'b.txt');
    await page.click('#batch-rename');
    await page.fill('#ops-name', 'CON');
    await page.click('#ops-ok');
    await expect(page.locator('#ops-said')).toHaveText("❌ 'CON' is a device name Windows reserves");
    await page.click('#ops-cancel');

    await selectRow(page, 'renamed.txt');
    await page.click('#batch-move');
    await page.locator('#ops-folders .ops-folder', { hasText: 'docs' }).click();
    await expect(page.locator('#ops-where')).toHaveText('📂 docs');
    await page.click('#ops-ok');
    await expectToast(page, '✅ ➜ Moved 2 item(s)');
    await expect(rowNamed(page, 'b.txt')).toHaveCount(0);
    expect(fs.readdirSync(path.join(share, 'docs')).sort()).toEqual(['b.txt', 'renamed.txt']);

    // A fresh tab of the same browser starts without the PIN.
    const other = await page.context().newPage();
    await openShare(other, server);
    expect(await other.evaluate(() => sessionStorage.getItem('razorezi-pin'))).toBe(null);
    await other.click('#new-folder-btn');
    await expect(other.locator('#ops-pin')).toBeVisible();
  });

  if (device === 'desktop') {
    test('a row dragged onto a folder row moves into it', async ({ page, share, server }) => {
      writeTree(share, { 'a.txt': 'a', 'docs/': null });
      await openShare(page, server);
      await rowNamed(page, 'a.txt').dragTo(rowNamed(page, 'docs'));
      await enterPinInDialog(page);
      await expectToast(page, '✅ ➜ Moved 1 item(s)');
      await expect(rowNamed(page, 'a.txt')).toHaveCount(0);
      expect(fs.existsSync(path.join(share, 'docs', 'a.txt'))).toBe(true);
    });
  }
});

test('a kept PIN that the share no longer takes is forgotten and asked for again', async ({ page, share, server }) => {
  writeTree(share, { 'a.txt': 'a', 'docs/': null });
  await page.addInitScript(() => sessionStorage.setItem('razorezi-pin', '0000'));
  await openShare(page, server);
  await rowNamed(page, 'a.txt').dragTo(rowNamed(page, 'docs'));
  await expect(page.locator('#ops-said')).toHaveText('❌ Wrong PIN');
  await expect(page.locator('#ops-pin')).toBeVisible();
  expect(await page.evaluate(() => sessionStorage.getItem('razorezi-pin'))).toBe(null);
  await enterPinInDialog(page);
  await expectToast(page, '✅ ➜ Moved 1 item(s)');
  expect(fs.existsSync(path.join(share, 'docs', 'a.txt'))).toBe(true);
});
