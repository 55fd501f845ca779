// Big folders on a desktop and on a phone: a folder of 100,000 entries,
// the filter box, and live refreshes that keep the visitor's place.
// The page stays responsive because it draws only the rows in view, which
// these tests check; how long its main-thread tasks take on a 100,000-entry
// folder is a machine's speed, measured by bench/web-large-folder.
const { test, expect } = require('../lib/fixtures');
const { onEachDevice } = require('../lib/devices');
const { openShare, writeTree, writeManyFiles, rows, rowNamed, expectNames, selectRow, scrollListTo } = require('../lib/page');

// Swipes up with a finger across the middle of the screen, `times` times.
async function swipeUp(page, times) {
  const cdp = await page.context().newCDPSession(page);
  const touch = (type, y) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: y === undefined ? [] : [{ x: 195, y }] });
  for (let i = 0; i < times; i++) {
    await touch('touchStart', 550);
    for (let step = 1; step <= 8; step++) await touch('touchMove', 550 - step * 50);
    await touch('touchEnd');
  }
  await cdp.detach();
}

onEachDevice(device => {
  test('a folder of 100,000 entries opens, scrolls to its end and previews the last entry with a selection open, drawing only the rows in view', async ({ page, server, share }) => {
    test.slow();
    const name = i => `f${String(i).padStart(6, '0')}.txt`;
    writeManyFiles(share, 100_000, name);
    writeTree(share, { [name(99_999)]: 'the very last one' });
    await openShare(page, server, { timeout: 60_000 });
    await expect(rowNamed(page, name(0))).toBeVisible();
    const drawn = () => rows(page).count();
    expect(await drawn()).toBeLessThan(120);

    await selectRow(page, name(2));
    await expect(page.locator('#batch-count')).toHaveText('1 items selected');
    if (device === 'phone') {
      const before = await page.evaluate(() => scrollY);
      await swipeUp(page, 3);
      await expect.poll(() => page.evaluate(() => scrollY)).toBeGreaterThan(before + 1000);
      const shown = await page.evaluate(() => [...document.querySelectorAll('#file-list > .file-item')]
        .filter(row => { const box = row.getBoundingClientRect(); return box.bottom > 0 && box.top < innerHeight; }).length);
      expect(shown).toBeGreaterThan(5);
    }
    await page.keyboard.press('End');
    const last = rowNamed(page, name(99_999));
    await expect(last).toBeVisible({ timeout: 20_000 });
    expect(await drawn()).toBeLessThan(120);
    await last.locator('.file-btn.preview').click();
    await expect(page.locator('#p-content .preview-text')).toHaveText('the very last one');
    await expect(page.locator('#batch-count')).toHaveText('1 items selected');
  });

  test('a live refresh keeps the scroll position, the rows in view and the selection', async ({ page, server, share }) => {
    const names = Array.from({ length: 400 }, (_, i) => `n${String(i).padStart(3, '0')}.txt`);
    writeTree(share, Object.fromEntries(names.map(name => [name, 'x'])));
    await openShare(page, server);
    await expect(page.locator('#ws-status-text')).toHaveText('Real-time updates active ✓');
    await scrollListTo(page, 200);
    for (const name of ['n199.txt', 'n201.txt']) await rowNamed(page, name).locator('.selection-checkbox').click();
    await expect(page.locator('#batch-count')).toHaveText('2 items selected');
    const place = () => page.evaluate(() => ({
      scrollY: Math.round(scrollY),
      rows: [...document.querySelectorAll('#file-list > .file-item')]
        .filter(row => { const box = row.getBoundingClientRect(); return box.bottom > 0 && box.top < innerHeight; })
        .map(row => [row.querySelector('.file-name').textContent, Math.round(row.getBoundingClientRect().top)]),
    }));
    const before = await place();
    expect(before.rows.map(([name]) => name)).toContain('n200.txt');

    // Another visitor deletes the last entry: every page reloads its listing,
    // and draws it anew (rows marked now are gone then).
    await rows(page).evaluateAll(all => all.forEach(row => { row.dataset.before = '1'; }));
    const reply = await fetch(server.url + '/delete', {
      method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ filename: 'n399.txt', pin: server.pin }),
    });
    expect(reply.status).toBe(200);
    await expect(page.locator('#file-list > .file-item[data-before]')).toHaveCount(0);
    // (The new rows slide in over 0.3 s, the entry animation of every draw.)
    await expect.poll(place).toEqual(before);
    for (const name of ['n199.txt', 'n201.txt']) await expect(rowNamed(page, name)).toHaveClass(/\bselected\b/);
    await expect(page.locator('#batch-count')).toHaveText('2 items selected');
    await scrollListTo(page, 398);
    await expect(rowNamed(page, 'n398.txt')).toHaveCount(1);
    await expect(rowNamed(page, 'n399.txt')).toHaveCount(0);
  });

  test('the filter box narrows the open folder without asking the server, keeps the selection and moves nothing', async ({ page, server, share, requests }) => {
    writeTree(share, {
      'Alpha.txt': 'a', 'alphabet.md': 'b', 'beta.txt': 'c', 'DELTA ALPHA.jpg': 'd', 'sub/inner.txt': 'e', 'subALPHA/': '',
    });
    await openShare(page, server);
    const filter = page.locator('#file-filter');
    await expect(filter).toBeVisible();
    await expect(filter).toHaveAttribute('placeholder', 'Filter');

    // The box takes room nothing else used: every placed element stands where it
    // stands without the box, and looks as it looks without it.
    const placed = ['#master-select', '.section-header', '#view-list', '#view-grid', '#breadcrumbs', '#breadcrumbs .bc-item',
                    '#file-list', '#file-list > .file-item', '.main-grid', '.ws-status-bar', 'body > header', '.bottom-bar'];
    // (Layout boxes, which the rows' entry animation does not move.)
    const layout = () => page.evaluate(selectors => selectors.map(selector => [...document.querySelectorAll(selector)].map(node => {
      const style = getComputedStyle(node);
      return [selector, node.offsetLeft, node.offsetTop, node.offsetWidth, node.offsetHeight,
              style.color, style.backgroundColor, style.fontSize, style.padding];
    })), placed);
    const withBox = await layout();
    await filter.evaluate(box => { box.style.display = 'none'; });
    expect(await layout()).toEqual(withBox);
    await filter.evaluate(box => { box.style.display = ''; });

    await selectRow(page, 'beta.txt');
    const listings = () => requests.filter(url => url.includes('/api/files')).length;
    const asked = listings();
    await filter.fill('alpha');
    await expectNames(page, ['subALPHA', 'Alpha.txt', 'alphabet.md', 'DELTA ALPHA.jpg']);
    await expect(page.locator('#batch-count')).toHaveText('1 items selected');
    await page.locator('#master-select').click();
    await expect(page.locator('#batch-count')).toHaveText('5 items selected');
    await filter.fill('ALPHA.');
    await expectNames(page, ['Alpha.txt', 'DELTA ALPHA.jpg']);
    await filter.fill('nothing like it');
    await expect(rows(page)).toHaveCount(0);
    await expect(page.locator('#filter-none')).toHaveText('No entry here matches the filter.');
    await filter.fill('');
    await expectNames(page, ['sub', 'subALPHA', 'Alpha.txt', 'alphabet.md', 'beta.txt', 'DELTA ALPHA.jpg']);
    await expect(page.locator('#filter-none')).toBeHidden();
    expect(await page.locator('#file-list .file-item.selected .file-name').allTextContents())
      .toEqual(['subALPHA', 'Alpha.txt', 'alphabet.md', 'beta.txt', 'DELTA ALPHA.jpg']);
    expect(await page.locator('#master-select').evaluate(box => box.indeterminate)).toBe(true);
    expect(listings()).toBe(asked);

    // A refresh keeps the filter; another folder starts without it.
    await filter.fill('BETA');
    await rows(page).evaluateAll(all => all.forEach(row => { row.dataset.before = '1'; }));
    await page.click('#bar-refresh');
    await expect(page.locator('#file-list > .file-item[data-before]')).toHaveCount(0);
    expect(listings()).toBe(asked + 1);
    await expectNames(page, ['beta.txt']);
    await expect(filter).toHaveValue('BETA');
    await filter.fill('');
    await rowNamed(page, 'sub').locator('.file-icon').click();
    await filter.fill('nope');
    await expectNames(page, ['.. (Go Up)']);
    await rows(page).first().click();
    await expect(filter).toHaveValue('');
    await expectNames(page, ['sub', 'subALPHA', 'Alpha.txt', 'alphabet.md', 'beta.txt', 'DELTA ALPHA.jpg']);
  });
});
