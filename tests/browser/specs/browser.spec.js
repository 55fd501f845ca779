// The file browser: listing, navigation, views and thumbnails, selection,
// previews, and names that would break a page built from script text.
const fs = require('node:fs');
const { test, expect } = require('../lib/fixtures');
const { openShare, writeTree, rows, rowNamed, expectNames, expectToast, scrollListTo } = require('../lib/page');
const { makePng } = require('../lib/png');

const trail = page => page.locator('#breadcrumbs .bc-item');

test('the listing is sorted folders first, hides dot entries and draws each kind of row', async ({ page, server, share }) => {
  writeTree(share, { 'b.txt': 'bee', 'A.txt': 'a', 'Zeta/': '', 'alpha/': '', '.git/': '', '.hidden': 'x' });
  await openShare(page, server);
  await expectNames(page, ['alpha', 'Zeta', 'A.txt', 'b.txt']);
  await expect(page.locator('#file-list')).toHaveClass('list');
  await expect(trail(page)).toHaveText(['🏠 Root']);
  await expect(trail(page).first()).toHaveClass(/\bactive\b/);

  const folder = rowNamed(page, 'alpha');
  await expect(folder).toHaveClass(/\bfolder\b/);
  await expect(folder.locator('.file-icon')).toHaveText('📁');
  await expect(folder.locator('.file-size')).toHaveText('');
  await expect(folder.locator('.file-actions > *')).toHaveCount(2);
  expect(await folder.locator('.file-btn').evaluateAll(buttons => buttons.map(b => b.title))).toEqual(['Preview', 'Delete']);

  const file = rowNamed(page, 'b.txt');
  await expect(file).not.toHaveClass(/\bfolder\b/);
  await expect(file.locator('.file-size')).toHaveText('3.0 B');
  await expect(file.locator('.file-btn')).toHaveText(['👁️', '🔗', '⬇', '🗑']);
  expect(await file.locator('.file-btn').evaluateAll(buttons => buttons.map(b => b.title)))
    .toEqual(['Preview', 'Copy link', 'Download', 'Delete']);
  await expect(file.locator('a')).toHaveAttribute('href', '/dl/b.txt');
  await expect(file.locator('a')).toHaveAttribute('download', 'b.txt');
  await expect(file.locator('.selection-checkbox')).toHaveAttribute('title', 'Select b.txt');
  const download = page.waitForEvent('download');
  await file.locator('a .file-btn').click();
  expect((await download).suggestedFilename()).toBe('b.txt');
  await expect(file).not.toHaveClass(/\bselected\b/);
});

test('folders open from their icon, the trail and Go Up; a click on the row body selects instead', async ({ page, server, share }) => {
  writeTree(share, { 'top.txt': 't', 'alpha/inner/deep/x.txt': 'x', 'alpha/inner/y.txt': 'y' });
  await openShare(page, server);

  await rowNamed(page, 'alpha').locator('.file-name').click();
  await expect(rowNamed(page, 'alpha')).toHaveClass(/\bselected\b/);
  await expect(trail(page)).toHaveText(['🏠 Root']);
  await rowNamed(page, 'alpha').locator('.file-name').click();
  await expect(page.locator('#batch-bar')).not.toHaveClass(/\bopen\b/);

  await rowNamed(page, 'alpha').locator('.file-icon').click();
  await expect(rows(page).first()).toHaveText(/\.\. \(Go Up\)/);
  await expect(rows(page).first().locator('.selection-checkbox, .file-actions, .file-size')).toHaveCount(0);
  await expectNames(page, ['.. (Go Up)', 'inner']);
  await rowNamed(page, 'inner').locator('.file-icon').click();
  await rowNamed(page, 'deep').locator('.file-icon').click();
  await expectNames(page, ['.. (Go Up)', 'x.txt']);
  await expect(rowNamed(page, 'x.txt').locator('a')).toHaveAttribute('href', '/dl/alpha%2Finner%2Fdeep%2Fx.txt');

  await expect(trail(page)).toHaveText(['🏠 Root', 'alpha', 'inner', 'deep']);
  await expect(page.locator('#breadcrumbs .bc-sep')).toHaveText(['/', '/', '/']);
  await expect(page.locator('#breadcrumbs .bc-item.active')).toHaveText('deep');
  await expect(trail(page).nth(2)).toHaveAttribute('title', 'alpha/inner');
  await trail(page).nth(2).click();
  await expectNames(page, ['.. (Go Up)', 'deep', 'y.txt']);
  await expect(page.locator('#breadcrumbs .bc-item.active')).toHaveText('inner');

  await rows(page).first().click();
  await expectNames(page, ['.. (Go Up)', 'inner']);
  await rows(page).first().click();
  await expectNames(page, ['alpha', 'top.txt']);
  await expect(trail(page)).toHaveText(['🏠 Root']);

  await rowNamed(page, 'alpha').locator('.file-icon').click();
  await expect(trail(page)).toHaveCount(2);
  await trail(page).first().click();
  await expectNames(page, ['alpha', 'top.txt']);
});

test('an empty share shows the empty state in the list look even in grid view; an empty folder only Go Up', async ({ page, server, share }) => {
  await openShare(page, server, { storage: { 'razorezi-view': 'grid' } });
  await expect(page.locator('#view-grid')).toHaveClass(/\bactive\b/);
  await expect(page.locator('#view-list')).not.toHaveClass(/\bactive\b/);
  await expect(page.locator('#file-list .empty-state')).toHaveText('📭No files yet. Upload something!');
  await expect(page.locator('#file-list')).toHaveClass('list');

  writeTree(share, { 'empty/': '' });
  await page.click('#bar-refresh');
  await expect(page.locator('#file-list')).toHaveClass('grid');
  await rowNamed(page, 'empty').locator('.file-icon').click();
  await expectNames(page, ['.. (Go Up)']);
  await expect(page.locator('#file-list .empty-state')).toHaveCount(0);
});

test.describe('views', () => {
  test.beforeEach(({ share }) => {
    writeTree(share, {
      'photo.png': makePng(300, 200), 'broken.jpg': 'these bytes are no JPEG', 'notes.txt': 'text', 'sub/': '',
    });
  });

  test('the grid shows thumbnails of pictures, a fallback for one that fails, and is remembered', async ({ page, server, requests }) => {
    await openShare(page, server);
    await expect(page.locator('#view-list')).toHaveClass(/\bactive\b/);
    const listings = () => requests.filter(url => url.includes('/api/files')).length;
    const before = listings();
    await page.click('#view-grid');
    await expect.poll(listings).toBe(before + 1);
    await expect(page.locator('#file-list')).toHaveClass('grid');
    await expect(page.locator('#view-grid')).toHaveClass(/\bactive\b/);
    await expect(page.locator('#view-list')).not.toHaveClass(/\bactive\b/);
    expect(await page.evaluate(() => localStorage.getItem('razorezi-view'))).toBe('grid');

    const good = rowNamed(page, 'photo.png').locator('.file-thumb img');
    await expect(good).toHaveAttribute('src', '/thumb/photo.png');
    await expect(good).toHaveAttribute('loading', 'lazy');
    await expect.poll(() => good.evaluate(img => img.complete && img.naturalWidth)).toBe(200);
    await expect(rowNamed(page, 'photo.png').locator('.file-thumb')).not.toHaveClass(/\bbroken\b/);

    const bad = rowNamed(page, 'broken.jpg').locator('.file-thumb');
    await expect(bad).toHaveClass(/\bbroken\b/);
    await expect(bad.locator('img')).toHaveAttribute('src', /^data:image\/svg\+xml,/);
    await expect.poll(() => bad.locator('img').evaluate(img => img.complete && img.naturalWidth)).toBeGreaterThan(0);
    const box = await bad.locator('img').boundingBox();
    expect([Math.round(box.width), Math.round(box.height)]).toEqual([32, 32]);

    await expect(rowNamed(page, 'notes.txt').locator('.file-icon')).toHaveCount(1);
    await expect(rowNamed(page, 'notes.txt').locator('.file-thumb')).toHaveCount(0);
    await expect(rowNamed(page, 'sub').locator('.file-icon')).toHaveText('📁');

    await page.reload();
    await expect(page.locator('#file-list')).toHaveClass('grid');
    await expect(page.locator('#view-grid')).toHaveClass(/\bactive\b/);
    await page.click('#view-list');
    await expect(page.locator('#file-list')).toHaveClass('list');
    await expect(page.locator('.file-thumb')).toHaveCount(0);
  });

  test('the list view asks for no thumbnail at all', async ({ page, server, requests }) => {
    await openShare(page, server);
    await expect(rows(page)).toHaveCount(4);
    await page.waitForLoadState('networkidle');
    expect(requests.filter(url => url.includes('/thumb/'))).toEqual([]);
  });
});

test('the selection is a set of paths that outlives navigation, with the master box and batch bar following it', async ({ page, server, share }) => {
  writeTree(share, { 'one.txt': '1', 'two.txt': '2', 'sub/three.txt': '3', 'sub/four.txt': '4' });
  await openShare(page, server);
  const master = page.locator('#master-select');
  const bar = page.locator('#batch-bar');
  const count = page.locator('#batch-count');
  const masterState = () => master.evaluate(box => [box.checked, box.indeterminate]);

  await expect(bar).not.toHaveClass(/\bopen\b/);
  expect(await masterState()).toEqual([false, false]);
  await rowNamed(page, 'one.txt').locator('.file-size').click();
  await expect(rowNamed(page, 'one.txt')).toHaveClass(/\bselected\b/);
  await expect(rowNamed(page, 'one.txt').locator('.selection-checkbox')).toBeChecked();
  await expect(bar).toHaveClass(/\bopen\b/);
  await expect(count).toHaveText('1 items selected');
  expect(await masterState()).toEqual([false, true]);

  await master.click();
  expect(await masterState()).toEqual([true, false]);
  await expect(count).toHaveText('3 items selected');
  await expect(page.locator('#file-list .file-item.selected')).toHaveCount(3);

  await rowNamed(page, 'sub').locator('.file-icon').click();
  await expectNames(page, ['.. (Go Up)', 'four.txt', 'three.txt']);
  expect(await masterState()).toEqual([false, false]);
  await rowNamed(page, 'three.txt').locator('.selection-checkbox').click();
  await expect(count).toHaveText('4 items selected');
  expect(await masterState()).toEqual([false, true]);
  await master.click();
  await expect(count).toHaveText('5 items selected');
  await master.click();
  await expect(count).toHaveText('3 items selected');
  await expect(page.locator('#file-list .file-item.selected')).toHaveCount(0);

  await rows(page).first().click();
  await expectNames(page, ['sub', 'one.txt', 'two.txt']);
  await expect(page.locator('#file-list .file-item.selected')).toHaveCount(3);
  expect(await masterState()).toEqual([true, false]);
  await rowNamed(page, 'two.txt').locator('.selection-checkbox').click();
  await expect(rowNamed(page, 'two.txt')).not.toHaveClass(/\bselected\b/);
  await expect(count).toHaveText('2 items selected');

  await page.locator('#batch-bar .clear').click();
  await expect(bar).not.toHaveClass(/\bopen\b/);
  await expect(page.locator('#file-list .file-item.selected, #file-list .selection-checkbox:checked')).toHaveCount(0);
  expect(await masterState()).toEqual([false, false]);
});

// The four buttons of a file tile do not fit a narrow tile at full size.
const tileButtons = page => rowNamed(page, 'a.txt').locator('.file-btn')
  .evaluateAll(buttons => buttons.map(button => { const box = button.getBoundingClientRect(); return [box.width, box.height, box.top]; }));

test.describe('grid tiles on a phone', () => {
  test.use({ viewport: { width: 390, height: 844 }, hasTouch: true });
  test('keep full-size buttons under a finger, wrapping them', async ({ page, server, share }) => {
    writeTree(share, { 'a.txt': 'a' });
    await openShare(page, server, { storage: { 'razorezi-view': 'grid' } });
    const boxes = await tileButtons(page);
    expect(boxes).toHaveLength(4);
    for (const [width, height] of boxes) expect([width, height]).toEqual([34, 34]);
    expect(new Set(boxes.map(([, , top]) => top)).size).toBeGreaterThan(1);
  });
});

test.describe('grid tiles with a mouse', () => {
  test.use({ viewport: { width: 390, height: 844 } });
  test('narrow their buttons evenly in one row', async ({ page, server, share }) => {
    writeTree(share, { 'a.txt': 'a' });
    await openShare(page, server, { storage: { 'razorezi-view': 'grid' } });
    const boxes = await tileButtons(page);
    expect(boxes).toHaveLength(4);
    expect(new Set(boxes.map(([, , top]) => top)).size).toBe(1);
    const widths = boxes.map(([width]) => width);
    expect(Math.max(...widths) - Math.min(...widths)).toBeLessThan(1.5);
    expect(Math.max(...widths)).toBeLessThanOrEqual(34);
  });
});

test.describe('preview', () => {
  const text = 'line one <b>not bold</b> & "quoted"\n\n    indented line';
  test.beforeEach(({ share }) => {
    writeTree(share, { 'pic.png': makePng(120, 80), 'notes.txt': text, 'data.bin': Buffer.from([0, 1, 2, 3]), 'box/': '' });
  });

  test('shows an image, a text file as text and a no-preview block, with title, size and download link', async ({ page, server }) => {
    await openShare(page, server);
    const modal = page.locator('#preview-modal');
    const content = page.locator('#p-content');

    await rowNamed(page, 'pic.png').locator('.file-icon').click();
    await expect(modal).toHaveClass(/\bopen\b/);
    await expect(page.locator('#p-title')).toHaveText('pic.png');
    await expect(page.locator('#p-size')).toHaveText(await rowNamed(page, 'pic.png').locator('.file-size').textContent());
    await expect(page.locator('#p-dl-link')).toHaveAttribute('href', '/dl/pic.png');
    await expect(page.locator('#p-dl-link')).toHaveAttribute('download', 'pic.png');
    await expect(content.locator('img')).toHaveAttribute('alt', 'pic.png');
    await expect.poll(() => content.locator('img').evaluate(img => img.complete && img.naturalWidth)).toBe(120);
    await page.locator('#p-close').click();
    await expect(modal).not.toHaveClass(/\bopen\b/);
    await expect(content).toBeEmpty();

    await rowNamed(page, 'notes.txt').locator('.file-btn.preview').click();
    await expect(content.locator('.preview-text')).toHaveCount(1);
    expect(await content.locator('.preview-text').textContent()).toBe(text);
    await expect(content.locator('b')).toHaveCount(0);
    await page.keyboard.press('Escape');
    await expect(modal).not.toHaveClass(/\bopen\b/);

    await rowNamed(page, 'data.bin').locator('.file-btn.preview').click();
    await expect(content).toContainText('No preview available for this file type.');
    await expect(content).toContainText('application/octet-stream');
    await expect(content).toContainText('📄');
    await page.keyboard.press('Escape');

    await rowNamed(page, 'box').locator('.file-btn.preview').click();
    await expect(content).toContainText('No preview available for this file type.');
    await expect(page.locator('#p-size')).toHaveText('');
    await expect(page.locator('#p-title')).toHaveText('box');
    await expect(rowNamed(page, 'box')).not.toHaveClass(/\bselected\b/);
  });

  test('a PDF shows in a frame without starting a download, and its bytes are let go on close', async ({ page, server, share }) => {
    const pdf = Buffer.from('%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n' +
      '2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>>endobj\n' +
      'trailer<</Root 1 0 R>>\n%%EOF\n');
    writeTree(share, { 'doc.pdf': pdf });
    await openShare(page, server);
    const downloads = [];
    page.on('download', download => downloads.push(download.suggestedFilename()));

    await rowNamed(page, 'doc.pdf').locator('.file-btn.preview').click();
    const frame = page.locator('#p-content iframe');
    await expect(frame).toHaveAttribute('src', /^blob:/);
    const address = await frame.getAttribute('src');
    const shown = await page.evaluate(async src => {
      const blob = await (await fetch(src)).blob();
      return { type: blob.type, bytes: [...new Uint8Array(await blob.arrayBuffer())] };
    }, address);
    expect(shown.type).toBe('application/pdf');
    expect(Buffer.from(shown.bytes).equals(pdf)).toBe(true);
    await expect(page.locator('#p-dl-link')).toHaveAttribute('href', '/dl/doc.pdf');

    await page.keyboard.press('Escape');
    await expect(page.locator('#p-content')).toBeEmpty();
    expect(await page.evaluate(src => fetch(src).then(() => 'still there', () => 'released'), address)).toBe('released');
    expect(downloads).toEqual([]);
  });

  test('content that arrives after its preview was left never replaces a newer one', async ({ page, server }) => {
    await openShare(page, server);
    let release;
    const held = new Promise(resolve => { release = resolve; });
    await page.route('**/dl/notes.txt', async route => { await held; await route.continue(); });
    await rowNamed(page, 'notes.txt').locator('.file-btn.preview').click();
    await expect(page.locator('#p-content')).toHaveText('Loading...');
    await page.keyboard.press('Escape');
    await rowNamed(page, 'pic.png').locator('.file-btn.preview').click();
    await expect(page.locator('#p-content img')).toHaveCount(1);
    const answered = page.waitForResponse('**/dl/notes.txt');
    release();
    await answered;
    await page.evaluate(() => new Promise(resolve => setTimeout(resolve, 200)));
    await expect(page.locator('#p-content img')).toHaveCount(1);
    await expect(page.locator('#p-content .preview-text')).toHaveCount(0);
  });

  test('a text file that has gone shows the server\'s error reply as text', async ({ page, server, share }) => {
    await openShare(page, server);
    require('node:fs').unlinkSync(require('node:path').join(share, 'notes.txt'));
    await rowNamed(page, 'notes.txt').locator('.file-btn.preview').click();
    await expect(page.locator('#p-content .preview-text')).toContainText('"error"');
  });
});

test('a hostile name shows literally everywhere and every control of its row works', async ({ page, server, share, context }) => {
  const name = `it's "quoted" & <b>bold<b> <img src=x onerror=alert(1)> &amp;.txt`;
  const folder = `a'b "c" & <d>`;
  writeTree(share, { [name]: 'hostile content', [`${folder}/inside.txt`]: 'in' });
  page.on('dialog', dialog => { throw new Error(`unexpected dialog: ${dialog.message()}`); });
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: server.url });
  await openShare(page, server);

  const row = rowNamed(page, name);
  await expect(row).toHaveCount(1);
  await expect(row.locator('.file-name')).toHaveAttribute('title', name);
  await expect(row.locator('.selection-checkbox')).toHaveAttribute('title', `Select ${name}`);
  await expect(row.locator('a')).toHaveAttribute('download', name);
  await expect(page.locator('#file-list b, #file-list img:not(.file-thumb img)')).toHaveCount(0);

  await row.locator('.selection-checkbox').click();
  await expect(page.locator('#batch-count')).toHaveText('1 items selected');
  await row.locator('.file-btn.preview').click();
  await expect(page.locator('#p-title')).toHaveText(name);
  await expect(page.locator('#p-content .preview-text')).toHaveText('hostile content');
  await page.keyboard.press('Escape');

  await row.locator('.file-btn.copy').click();
  await expectToast(page, 'ℹ️ 🔗 Link copied!');
  expect(await page.evaluate(() => navigator.clipboard.readText())).toBe(`${server.url}/dl/${encodeURIComponent(name)}`);

  const download = page.waitForEvent('download');
  await row.locator('a .file-btn').click();
  // The browser's own file-name rules replace quotes and angle brackets; the bytes are the file's.
  expect(fs.readFileSync(await (await download).path(), 'utf8')).toBe('hostile content');

  await row.locator('.file-btn.delete').click();
  await expect(page.locator('#pin-filename')).toHaveText(name);
  await page.keyboard.press('Escape');

  await rowNamed(page, folder).locator('.file-icon').click();
  await expect(page.locator('#breadcrumbs .bc-item.active')).toHaveText(folder);
  await expect(page.locator('#breadcrumbs .bc-item.active')).toHaveAttribute('title', folder);
  await expectNames(page, ['.. (Go Up)', 'inside.txt']);
});

// Walks the list from top to bottom. At each stop the drawn rows must be a
// run of consecutive entries that covers the screen; the list draws a
// screen beyond the screen both ways, so steps of two and a half screens
// see every row. Gives every entry seen, by index, and the most rows drawn.
// The page's own scroll handler asks for a frame and draws in it; the walk
// waits for the frame after that one, by which time the drawing is done.
function walkTheList(page, count) {
  return page.evaluate(async count => {
    const seen = [];
    let mostDrawn = 0;
    const afterNextDrawing = () => new Promise(resolve => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    window.scrollTo({ top: 0, behavior: 'instant' });
    for (;;) {
      await afterNextDrawing();
      const drawn = [...document.querySelectorAll('#file-list > .file-item[data-idx]')];
      mostDrawn = Math.max(mostDrawn, drawn.length);
      const first = Number(drawn[0].dataset.idx);
      drawn.forEach((row, i) => {
        if (Number(row.dataset.idx) !== first + i) throw new Error(`rows out of order at ${first + i}`);
        seen[first + i] = row.querySelector('.file-name').textContent;
      });
      const list = document.getElementById('file-list').getBoundingClientRect();
      const top = Math.max(0, list.top);
      const bottom = Math.min(innerHeight, list.bottom);
      if (drawn[0].getBoundingClientRect().top > top + 1 && first > 0) throw new Error(`a gap above row ${first}`);
      if (drawn.at(-1).getBoundingClientRect().bottom < bottom - 9 && first + drawn.length < count) {
        throw new Error(`a gap below row ${first + drawn.length - 1}`);
      }
      if (scrollY >= document.documentElement.scrollHeight - innerHeight - 1) break;
      window.scrollBy({ top: innerHeight * 2.5, behavior: 'instant' });
    }
    return { seen, mostDrawn };
  }, count);
}

test('a folder of 2,500 entries draws only the rows in view, shows every entry once and in order, and selects beyond the screen', async ({ page, server, share }) => {
  // Thousands of rows under a sanitized server on a busy machine: give it room.
  test.slow();
  const names = Array.from({ length: 2500 }, (_, i) => `f${String(i).padStart(4, '0')}.txt`);
  writeTree(share, Object.fromEntries(names.map(name => [name, ''])));
  await openShare(page, server);
  await expect(rows(page).first()).toBeVisible();
  // The list is as tall as all its rows, though only a window of them is in the page.
  const pitch = await rows(page).first().evaluate(row => row.getBoundingClientRect().height + parseFloat(getComputedStyle(row).marginBottom));
  const listHeight = await page.locator('#file-list').evaluate(list => list.getBoundingClientRect().height);
  expect(Math.abs(listHeight - 2500 * pitch)).toBeLessThan(pitch);
  const { seen, mostDrawn } = await walkTheList(page, names.length);
  expect(seen).toEqual(names);
  expect(mostDrawn).toBeLessThan(100);

  await page.locator('#master-select').click();
  await expect(page.locator('#batch-count')).toHaveText('2500 items selected');
  await scrollListTo(page, 2400);
  const row2400 = rowNamed(page, 'f2400.txt');
  await expect(row2400).toHaveClass(/\bselected\b/);
  await row2400.locator('.selection-checkbox').click();
  await expect(page.locator('#batch-count')).toHaveText('2499 items selected');
  await expect(row2400).not.toHaveClass(/\bselected\b/);
  expect(await page.locator('#master-select').evaluate(box => box.indeterminate)).toBe(true);

  // A new draw replaces the whole list, however close it comes after another:
  // two texts typed into the filter box in one task, every entry and then ten.
  const left = await page.evaluate(async () => {
    window.scrollTo({ top: 0, behavior: 'instant' });
    const filter = document.getElementById('file-filter');
    for (const text of ['f', 'f000']) {
      filter.value = text;
      filter.dispatchEvent(new Event('input'));
    }
    await new Promise(resolve => setTimeout(resolve, 500));
    return [...document.querySelectorAll('#file-list > .file-item .file-name')].map(node => node.textContent);
  });
  expect(left).toEqual(names.slice(0, 10));
});

test.describe('grid thumbnails in a big folder', () => {
  test.use({ viewport: { width: 1280, height: 800 } });
  test('are asked for only for the tiles in view, and those scrolled away stop loading', async ({ page, server, share }) => {
    const png = makePng(16, 16);
    const names = Array.from({ length: 300 }, (_, i) => `p${String(i).padStart(3, '0')}.png`);
    writeTree(share, Object.fromEntries(names.map(name => [name, png])));
    const asked = [];
    const stopped = [];
    page.on('request', request => { if (request.url().includes('/thumb/')) asked.push(decodeURIComponent(request.url().split('/thumb/')[1])); });
    page.on('requestfailed', request => { if (request.url().includes('/thumb/')) stopped.push(decodeURIComponent(request.url().split('/thumb/')[1])); });
    // Thumbnails are held on their way, as a slow server would hold them.
    await page.route('**/thumb/**', () => {});
    await openShare(page, server, { storage: { 'razorezi-view': 'grid' } });

    const inView = () => page.locator('#file-list > .file-item').evaluateAll(tiles => tiles.filter(tile => {
      const box = tile.getBoundingClientRect();
      return box.bottom > 0 && box.top < innerHeight;
    }).map(tile => tile.querySelector('.file-name').textContent));
    const firstScreen = await inView();
    expect(firstScreen.length).toBeGreaterThan(0);
    await expect.poll(() => asked.slice().sort()).toEqual(firstScreen.slice().sort());

    await page.keyboard.press('End');
    await expect(rowNamed(page, names.at(-1))).toHaveCount(1);
    // The keyboard scroll may be animated: measure once it has come to rest.
    await expect.poll(() => page.evaluate(() => innerHeight + scrollY >= document.documentElement.scrollHeight - 1)).toBe(true);
    await expect.poll(() => stopped.slice().sort()).toEqual(firstScreen.slice().sort());
    const lastScreen = await inView();
    const drawn = () => page.locator('#file-list > .file-item .file-name').allTextContents();
    // Every tile of the last screen is asked for; a tile asked for while the
    // scroll paused on its way (a slow machine pauses more) keeps loading
    // while it is still drawn and has its request stopped once it is not;
    // the tiles scrolled past unseen are never asked for.
    await expect.poll(() => lastScreen.filter(name => !asked.includes(name))).toEqual([]);
    await expect.poll(async () => {
      const stillDrawn = await drawn();
      return asked.filter(name => !lastScreen.includes(name) && !stopped.includes(name) && !stillDrawn.includes(name));
    }).toEqual([]);
    expect(asked.length).toBeLessThan(names.length / 3);
  });
});
