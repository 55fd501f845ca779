// The page frame: theme and its storage, layout, head resources, toasts,
// the About modal, the install offer, the bottom bar and the page's origin.
const { test, expect, isLoopbackOrInline } = require('../lib/fixtures');
const { openShare, writeTree, rows, toasts, expectToast, servePageSources, PAGE_SOURCES } = require('../lib/page');

const bodyColour = page => page.evaluate(() => getComputedStyle(document.body).backgroundColor);
const stored = (page, key) => page.evaluate(k => localStorage.getItem(k), key);

test.describe('theme', () => {
  test('a first visit is dark and stores it; the toggle switches, persists and reloads light', async ({ page, server }) => {
    await openShare(page, server);
    await expect(page.locator('body')).toHaveClass('dark');
    await expect(page.locator('#theme-toggle')).toHaveText('🌙');
    expect(await stored(page, 'razorezi-theme')).toBe('dark');
    await expect.poll(() => bodyColour(page)).toBe('rgb(13, 13, 26)');

    await page.click('#theme-toggle');
    await expect(page.locator('body')).toHaveClass('light');
    await expect(page.locator('#theme-toggle')).toHaveText('☀️');
    expect(await stored(page, 'razorezi-theme')).toBe('light');
    await expect.poll(() => bodyColour(page)).toBe('rgb(240, 238, 255)');

    await page.reload();
    await expect(page.locator('body')).toHaveClass('light');
    await expect(page.locator('#theme-toggle')).toHaveText('☀️');
    await page.click('#theme-toggle');
    await expect(page.locator('body')).toHaveClass('dark');
    expect(await stored(page, 'razorezi-theme')).toBe('dark');
  });

  test('a stored value that is neither theme keeps the dark look and the first click sets dark', async ({ page, server }) => {
    await openShare(page, server, { storage: { 'razorezi-theme': 'sepia' } });
    await expect(page.locator('body')).toHaveClass('sepia');
    await expect(page.locator('#theme-toggle')).toHaveText('☀️');
    await expect.poll(() => bodyColour(page)).toBe('rgb(13, 13, 26)');
    await page.click('#theme-toggle');
    await expect(page.locator('body')).toHaveClass(/\bdark\b/);
    await expect(page.locator('#theme-toggle')).toHaveText('🌙');
    expect(await stored(page, 'razorezi-theme')).toBe('dark');
  });
});

test('the two cards stand side by side when wide and one above the other at 640px', async ({ page, server }) => {
  const cards = page.locator('.main-grid > .card');
  for (const [width, stacked] of [[1000, false], [640, true], [390, true]]) {
    await page.setViewportSize({ width, height: 800 });
    await openShare(page, server);
    const [qr, upload] = [await cards.nth(0).boundingBox(), await cards.nth(1).boundingBox()];
    expect(upload.y > qr.y + qr.height - 1, `stacked at ${width}px`).toBe(stacked);
  }
});

test('the head and the header point at the server\'s own resources, and each load asks for a fresh QR', async ({ page, server }) => {
  await openShare(page, server);
  await expect(page).toHaveTitle('Razorezi');
  const attr = (selector, name) => page.locator(selector).getAttribute(name);
  for (const [selector, name] of [
    ['link[rel="apple-touch-icon"]', 'href'], ['meta[property="og:image"]', 'content'],
    ['meta[property="twitter:image"]', 'content'], ['#logo-wrap img', 'src'], ['.about-header img', 'src'],
  ]) expect(await attr(selector, name), selector).toBe('/logo.png');
  expect(await attr('link[rel="icon"]', 'href')).toBe('/favicon.ico');
  expect(await attr('link[rel="manifest"]', 'href')).toBe('/manifest.json');
  expect(await attr('meta[property="og:url"]', 'content')).toBe(server.url);
  await expect(page.locator('#lan-url-display')).toHaveText(server.url);
  await expect(page.locator('#share-url-text')).toHaveText(server.url);

  const first = await attr('#qr-img', 'src');
  await page.waitForTimeout(5);
  await page.reload();
  const second = await attr('#qr-img', 'src');
  expect(first).toMatch(/^\/qr\?\d{13}$/);
  expect(second).toMatch(/^\/qr\?\d{13}$/);
  expect(second).not.toBe(first);
});

test('toasts stack oldest first, carry their type\'s pictograph and go after three seconds', async ({ page, server }) => {
  await servePageSources(page);
  await openShare(page, server);
  // Read in the same task that raised them, so a slow machine cannot let them expire first.
  const shown = await page.evaluate(async frame => {
    const { toast } = await import(frame);
    toast('saved', 'success'); toast('plain'); toast('odd', 'mystery'); toast('<b>x</b>', 'error');
    const boxes = [...document.querySelectorAll('#toast-container > .toast')];
    return { texts: boxes.map(box => box.textContent), tops: boxes.map(box => box.getBoundingClientRect().top),
             markup: boxes.some(box => box.querySelector('b')) };
  }, PAGE_SOURCES + 'page-frame.js');
  expect(shown.texts).toEqual(['✅ saved', 'ℹ️ plain', ' odd', '❌ <b>x</b>']);
  expect(shown.markup).toBe(false);
  expect(shown.tops).toEqual([...shown.tops].sort((a, b) => a - b));
  expect(new Set(shown.tops).size).toBe(4);
  await expect(toasts(page)).toHaveCount(0, { timeout: 6_000 });
});

test.describe('About modal', () => {
  test('shows the record in its sections and closes only from its mark', async ({ page, server }) => {
    await openShare(page, server);
    const meta = await (await fetch(server.url + '/api/meta')).json();
    await page.click('#about-toggle');
    const modal = page.locator('#about-modal');
    await expect(modal).toHaveClass(/\bopen\b/);
    await expect(page.locator('.meta-section-title')).toHaveText(
      ['Core Information', 'Legal Information', 'Technical Information', 'Terms of Use', 'Privacy Notice']);
    await expect(page.locator('#m-name')).toHaveText(meta['App Name']);
    await expect(page.locator('#m-tagline')).toHaveText(meta.Tagline);
    await expect(page.locator('#m-author')).toHaveText(meta.Author);
    await expect(page.locator('#m-web')).toHaveAttribute('href', meta.Website);
    await expect(page.locator('#m-web')).toHaveText(meta.Website.replace('https://', ''));
    const keys = ['Version', 'Build', 'Release Date', 'Author', 'Company', 'Support', 'Copyright', 'License',
                  'Server', 'Runtime', 'OS', 'IP', 'HTTP Port', 'WS Port'].filter(key => meta[key]);
    await expect(page.locator('.meta-key')).toHaveText(keys);
    await expect(page.locator('.meta-val')).toHaveText(keys.map(key => meta[key]));
    expect(await page.locator('.meta-text').allInnerTexts()).toEqual([meta.Terms, meta.Privacy]);

    await page.keyboard.press('Escape');
    await page.mouse.click(5, 5);
    await expect(modal).toHaveClass(/\bopen\b/);
    await page.click('.about-close');
    await expect(modal).not.toHaveClass(/\bopen\b/);
  });

  test('leaves out empty values, and stays shut when the record is unusable', async ({ page, server }) => {
    const meta = await (await fetch(server.url + '/api/meta')).json();
    let reply = JSON.stringify({ ...meta, Build: '', Company: '' });
    await page.route('**/api/meta', route => route.fulfill({ contentType: 'application/json', body: reply }));
    await openShare(page, server);
    await page.click('#about-toggle');
    await expect(page.locator('#about-modal')).toHaveClass(/\bopen\b/);
    await expect(page.locator('.meta-key', { hasText: 'Version' })).toHaveCount(1);
    await expect(page.locator('.meta-key', { hasText: /^(Build|Company)$/ })).toHaveCount(0);
    await page.click('.about-close');

    // Each reading of the record is counted a task after it settles: by then the button's
    // handler, which goes on at once and synchronously from that reading, has ended.
    await page.evaluate(() => {
      const json = Response.prototype.json;
      window.metaReads = 0;
      Response.prototype.json = function () {
        const read = json.call(this);
        if (new URL(this.url).pathname === '/api/meta') read.finally(() => setTimeout(() => { window.metaReads += 1; }, 0)).catch(() => {});
        return read;
      };
    });
    for (const [i, body] of ['not json', JSON.stringify({ ...meta, Website: undefined })].entries()) {
      reply = body;
      await page.click('#about-toggle');
      await expect.poll(() => page.evaluate(() => window.metaReads)).toBe(i + 1);
      await expect(page.locator('#about-modal')).not.toHaveClass(/\bopen\b/);
    }
  });
});

test('the install offer shows the button for good and a click prompts once per offer', async ({ page, server }) => {
  await openShare(page, server);
  await expect(page.locator('#install-btn')).toBeHidden();
  await page.evaluate(() => document.getElementById('install-btn').click());
  await page.evaluate(() => {
    window.prompts = 0;
    const offer = new Event('beforeinstallprompt', { cancelable: true });
    offer.prompt = () => { window.prompts += 1; return Promise.resolve(); };
    window.dispatchEvent(offer);
    window.offerDefaultPrevented = offer.defaultPrevented;
  });
  expect(await page.evaluate(() => window.offerDefaultPrevented)).toBe(true);
  await expect(page.locator('#install-btn')).toBeVisible();
  await expect(page.locator('#install-btn')).toHaveCSS('display', 'flex');
  await page.click('#install-btn');
  await page.click('#install-btn');
  expect(await page.evaluate(() => window.prompts)).toBe(2);
  await expect(page.locator('#install-btn')).toBeVisible();
});

test('bottom bar: Refresh reloads the listing, Set PIN explains itself, Top scrolls up', async ({ page, server, share }) => {
  await page.setViewportSize({ width: 390, height: 700 });
  await openShare(page, server);
  await expect(page.locator('.bar-label')).toHaveText(['Refresh', 'Upload', 'Set PIN', 'Top']);
  writeTree(share, { 'late.txt': 'arrived after load' });
  await page.click('#bar-refresh');
  await expect(rows(page)).toHaveCount(1);
  await page.click('#bar-pin');
  await expectToast(page, 'ℹ️ PIN is set on server startup. Restart to change it.');
  await page.evaluate(() => window.scrollTo(0, document.body.scrollHeight));
  await expect.poll(() => page.evaluate(() => window.scrollY)).toBeGreaterThan(0);
  await page.click('#bar-top');
  await expect.poll(() => page.evaluate(() => window.scrollY)).toBe(0);
});

test('nothing the page loads or opens leaves the server\'s host', async ({ page, server, share, requests, sockets }) => {
  const { makePng } = require('../lib/png');
  writeTree(share, { 'pic.png': makePng(32, 32), 'notes.txt': 'hello', 'sub/': '' });
  await openShare(page, server);
  await page.click('#view-grid');
  await expect(page.locator('.file-thumb img')).toHaveCount(1);
  await page.click('#about-toggle');
  await expect(page.locator('#about-modal')).toHaveClass(/\bopen\b/);
  await page.reload();
  await expect(rows(page)).toHaveCount(3);
  const host = new URL(server.url).hostname;
  const offending = requests.filter(url => !isLoopbackOrInline(url) ||
    (!url.startsWith('data:') && new URL(url).origin !== server.url));
  expect(offending).toEqual([]);
  expect(sockets.length).toBeGreaterThan(0);
  expect(sockets.filter(url => new URL(url).hostname !== host || !url.startsWith('ws://'))).toEqual([]);
  expect(requests.some(url => url.startsWith(server.url + '/api/files'))).toBe(true);
  expect(requests.some(url => url.startsWith(server.url + '/thumb/'))).toBe(true);
});

test('the page\'s scripts put none of their names on window', async ({ page, server }) => {
  const fs = require('node:fs');
  const path = require('node:path');
  const scripts = path.resolve(__dirname, '../../../web/scripts');
  const declared = /^(?:export\s+)?(?:async\s+)?(?:function\*?|class|const|let|var)\s+([A-Za-z_$][\w$]*)/gm;
  const names = ['assembledModules'];
  for (const file of fs.readdirSync(scripts).filter(name => name.endsWith('.js'))) {
    for (const match of fs.readFileSync(path.join(scripts, file), 'utf8').matchAll(declared)) names.push(match[1]);
  }
  expect(names).toEqual(expect.arrayContaining(['state', 'loadFiles', 'toast', 'RowWindow', 'LAN_URL']));
  await openShare(page, server);
  expect(await page.evaluate(all => all.filter(name => name in window), names)).toEqual([]);
});

test('the shell served part by part, as in development, runs the same modules', async ({ page, server, share }) => {
  const fs = require('node:fs');
  const path = require('node:path');
  const web = path.resolve(__dirname, '../../../web');
  const types = { '.html': 'text/html', '.css': 'text/css', '.js': 'text/javascript' };
  const asked = [];
  // The sources answer under /dev/ on the share's own origin; the requests to the API still reach the server.
  await page.route(url => url.pathname.startsWith('/dev/'), route => {
    const part = new URL(route.request().url()).pathname.slice('/dev/'.length);
    asked.push(part);
    const file = path.join(web, part);
    if (!file.startsWith(web + path.sep) || !fs.existsSync(file)) return route.fulfill({ status: 404 });
    return route.fulfill({ path: file, contentType: types[path.extname(file)] });
  });
  const errors = [];
  page.on('pageerror', error => errors.push(error.message));
  writeTree(share, { 'seen.txt': 'x' });
  await page.goto(server.url + '/dev/shell.html');
  await expect(rows(page)).toHaveCount(1);
  await expect(page.locator('.file-name')).toHaveText(['seen.txt']);
  expect(errors).toEqual([]);
  const modules = fs.readdirSync(path.join(web, 'scripts')).map(name => 'scripts/' + name).sort();
  expect(asked.filter(part => part.startsWith('scripts/')).sort()).toEqual(modules);
});
