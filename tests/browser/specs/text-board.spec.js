// The text board between pages: a text sent on one page shows on another at
// once and copies to its clipboard (by the clipboard API, and by the
// selected-text copy where there is none); texts are never markup; a page
// opened later sees what is there; deleting needs the PIN.
const { test, expect } = require('../lib/fixtures');
const { onEachDevice } = require('../lib/devices');
const fs = require('node:fs');
const { openShare, expectToast, writeTree } = require('../lib/page');

// A text must reach the other open pages within this long.
const LIVE = 1000;

async function openBoard(page) {
  await page.click('#text-toggle');
  await expect(page.locator('#text-panel')).toBeVisible();
}

async function send(page, text) {
  await page.fill('#text-input', text);
  await page.click('#text-send');
  await expect(page.locator('#text-input')).toHaveValue('');
}

const entry = (page, text) => page.locator('.text-entry').filter({ has: page.locator('.text-body', { hasText: text }) });

// Opens the share on a fresh page whose live link is up.
async function livePage(context, server) {
  const page = await context.newPage();
  await openShare(page, server);
  await expect(page.locator('#ws-dot')).toHaveClass(/connected/);
  return page;
}

onEachDevice(device => {
  test(`a text sent on one page shows on another within a second and copies there (${device})`, async ({ context, server }) => {
    await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: server.url });
    const sender = await livePage(context, server);
    const reader = await livePage(context, server);
    await openBoard(sender);
    await openBoard(reader);
    await expect(reader.locator('.text-note')).toContainText('Kept in memory only, gone when sharing stops');

    const text = `Wi-Fi code ${device}: 7 3 9 1\nsecond line`;
    await sender.fill('#text-input', text);
    const sent = Date.now();
    await sender.click('#text-send');
    await expect(entry(reader, 'Wi-Fi code')).toHaveCount(1, { timeout: LIVE });
    expect(Date.now() - sent).toBeLessThan(LIVE);
    await expect(entry(reader, 'Wi-Fi code').locator('.text-body')).toHaveText(text);
    await expect(entry(reader, 'Wi-Fi code').locator('.text-sender')).toContainText('127.0.0.1');

    await entry(reader, 'Wi-Fi code').locator('.text-copy').click();
    await expectToast(reader, 'ℹ️ 📋 Copied');
    expect(await reader.evaluate(() => navigator.clipboard.readText())).toBe(text);
  });

  test(`without the clipboard API (plain HTTP) a text is copied by selecting it (${device})`, async ({ context, page, server }) => {
    await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: server.url });
    // On the LAN the page is plain HTTP, where browsers give no clipboard API.
    await page.addInitScript(() => {
      const real = navigator.clipboard;
      window.readClipboard = () => real.readText();
      Object.defineProperty(window, 'isSecureContext', { value: false });
      Object.defineProperty(Navigator.prototype, 'clipboard', { get() { return undefined; } });
      window.execCopies = 0;
      const exec = document.execCommand.bind(document);
      document.execCommand = command => { if (command === 'copy') window.execCopies += 1; return exec(command); };
    });
    await openShare(page, server);
    await openBoard(page);
    await send(page, 'fallback copy ✓');
    await entry(page, 'fallback copy').locator('.text-copy').click();
    await expectToast(page, 'ℹ️ 📋 Copied');
    expect(await page.evaluate(() => window.readClipboard())).toBe('fallback copy ✓');
    expect(await page.evaluate(() => window.execCopies)).toBe(1);
    await expect(page.locator('.copy-field')).toHaveCount(0);
  });

  test(`markup and script links in a text do nothing; web links open in a new tab (${device})`, async ({ page, server }) => {
    page.on('dialog', dialog => { throw new Error(`unexpected dialog: ${dialog.message()}`); });
    await openShare(page, server);
    await openBoard(page);
    const hostile = '<img src=x onerror="window.pwned=1;alert(1)"> javascript:window.pwned=2 see https://example.com/a?b=1. and http://127.0.0.1:1/x';
    await send(page, hostile);
    const item = entry(page, 'onerror');
    await expect(item.locator('.text-body')).toHaveText(hostile);
    await expect(item.locator('img')).toHaveCount(0);
    const links = item.locator('a');
    await expect(links).toHaveCount(2);
    await expect(links.nth(0)).toHaveAttribute('href', 'https://example.com/a?b=1');
    for (const n of [0, 1]) {
      await expect(links.nth(n)).toHaveAttribute('target', '_blank');
      await expect(links.nth(n)).toHaveAttribute('rel', 'noopener noreferrer');
    }
    // Clicking the words "javascript:..." runs nothing.
    await item.locator('.text-body').click({ position: { x: 5, y: 5 } });
    expect(await page.evaluate(() => window.pwned)).toBeUndefined();
  });

  test(`a page opened later sees the texts already there, newest first (${device})`, async ({ context, server }) => {
    const first = await livePage(context, server);
    await openBoard(first);
    await send(first, 'older note');
    await send(first, 'newer note');
    const later = await livePage(context, server);
    await openBoard(later);
    await expect(later.locator('.text-entry .text-body')).toHaveText(['newer note', 'older note']);
  });

  test(`deleting needs the PIN, and then the text is gone from every page (${device})`, async ({ context, server }) => {
    const one = await livePage(context, server);
    const two = await livePage(context, server);
    await openBoard(one);
    await openBoard(two);
    await send(one, 'keep me');
    await send(one, 'delete me');
    await expect(two.locator('.text-entry')).toHaveCount(2);

    await one.fill('#text-pin', '0000');
    await entry(one, 'delete me').locator('.text-delete').click();
    await expectToast(one, '❌ ❌ Wrong PIN');
    await expect(entry(one, 'delete me')).toHaveCount(1);
    await expect(entry(two, 'delete me')).toHaveCount(1);

    await one.fill('#text-pin', server.pin);
    await entry(one, 'delete me').locator('.text-delete').click();
    await expect(entry(one, 'delete me')).toHaveCount(0);
    await expect(entry(two, 'delete me')).toHaveCount(0, { timeout: LIVE });
    await expect(two.locator('.text-entry .text-body')).toHaveText(['keep me']);

    await two.fill('#text-pin', server.pin);
    await two.click('#text-clear');
    await expect(one.locator('.text-entry')).toHaveCount(0, { timeout: LIVE });
    await expect(two.locator('#text-empty')).toBeVisible();
  });

  test(`a file the computer sent shows one notice whose link downloads it in one tap (${device})`, async ({ page, server, share }) => {
    // The computer's side (the launcher) has its own tests; here the page gets
    // the hub's events as they come: live, and in the greeting of a late page.
    const name = '20270105_101500_for the phone.txt';
    writeTree(share, { [name]: 'sent from the computer' });
    // The page's live link goes to a stand-in for the hub, which sends the events.
    let hub;
    await page.routeWebSocket(await server.wsUrl(), socket => { hub = socket; });
    await openShare(page, server);
    await expect(page.locator('#ws-status-text')).toHaveText('Real-time updates active ✓');
    const sent = { event: 'file-sent', name: name, url: '/dl/' + encodeURIComponent(name), time: 1767607000 };
    hub.send(JSON.stringify(sent));
    hub.send(JSON.stringify(sent));
    hub.send(JSON.stringify({ event: 'text-board', entries: [], sent: [sent] }));
    // A text sent last: once it is drawn, every event before it has been handled.
    hub.send(JSON.stringify({ event: 'text-added', entry: { id: 1, text: 'after the notices', from: '10.0.0.2', time: 1767607000 } }));
    await expect(page.locator('.text-entry .text-body')).toHaveText(['after the notices']);
    const notice = page.locator('.sent-notice');
    await expect(notice).toHaveCount(1);
    await expect(notice).toContainText(`The computer sent: ${name} — Download`);
    const download = page.waitForEvent('download');
    await notice.locator('.sent-download').click();
    expect(fs.readFileSync(await (await download).path(), 'utf8')).toBe('sent from the computer');
    await notice.locator('.sent-close').click();
    await expect(notice).toHaveCount(0);
  });
});
