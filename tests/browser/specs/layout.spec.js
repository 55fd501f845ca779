// The page fits the screen: nothing makes it wider than the window, on a
// desktop or a phone, at any usual width, and the header spans the width.
const { test, expect } = require('../lib/fixtures');
const { onEachDevice } = require('../lib/devices');
const { openShare, writeTree, selectRow } = require('../lib/page');
const { makePng } = require('../lib/png');

const WIDTHS = [320, 390, 768, 1280];

onEachDevice(() => {
  test('no width, view or open bar makes the page wider than the window, and the header spans it', async ({ page, server, share }) => {
    const long = 'a-file-name-with-no-room-to-break-'.repeat(4) + '.txt';
    writeTree(share, { [long]: 'x', 'pic.png': makePng(40, 30), 'folder with a long name indeed/': '', 'deep/er/x.txt': 'x' });
    await openShare(page, server);
    await selectRow(page, long);
    await expect(page.locator('#batch-bar')).toHaveClass(/\bopen\b/);
    // The open batch bar is fixed, so it can never widen the page: it has to keep within the window itself.
    const measure = () => page.evaluate(() => {
      const header = document.querySelector('body > header').getBoundingClientRect();
      const bar = document.getElementById('batch-bar').getBoundingClientRect();
      return {
        window: innerWidth,
        page: document.documentElement.scrollWidth,
        body: document.body.scrollWidth,
        header: [header.left, header.width],
        barInside: bar.left >= 0 && bar.right <= innerWidth,
      };
    });
    for (const view of ['list', 'grid']) {
      await page.click(`#view-${view}`);
      await expect(page.locator('#file-list')).toHaveClass(view);
      for (const width of WIDTHS) {
        await page.setViewportSize({ width, height: 800 });
        await expect.poll(measure, { message: `${view} view at ${width}px` })
          .toEqual({ window: width, page: width, body: width, header: [0, width], barInside: true });
      }
    }
  });
});
