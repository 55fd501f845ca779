// Takes the README's screenshots of the page: dark and light, phone (390 px)
// and desktop (1280 px), list and grid, on a small sample share served by
// the real razorezi binary. Run through scripts/screenshots-web.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { chromium } = require('@playwright/test');
const { Razorezi } = require('../lib/razorezi');
const { makePng } = require('../lib/png');
const { writeTree } = require('../lib/page');

const OUT = process.argv[2] || path.join(__dirname, '..', '..', '..', 'docs', 'screenshots');
const ARGS = ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
              '--disable-sync', '--no-first-run', '--disable-quic'];
const SIZES = { phone: { width: 390, height: 844 }, desktop: { width: 1280, height: 1000 } };

function sampleShare(root) {
  writeTree(root, {
    'Documents/': '', 'Music/': '', 'Photos/beach.png': makePng(400, 300),
    'aurora.png': makePng(480, 320, [56, 189, 248], [124, 92, 255]),
    'sunset.png': makePng(480, 320, [251, 191, 36], [255, 77, 125]),
    'meadow.png': makePng(480, 320, [52, 211, 153], [14, 116, 144]),
    'notes.txt': 'Shopping list\n- milk\n- bread\n',
    'budget.xlsx': Buffer.alloc(18_432, 1), 'report.pdf': Buffer.alloc(248_000, 2),
    'song.mp3': Buffer.alloc(3_400_000, 3), 'archive.zip': Buffer.alloc(12_000_000, 4),
  });
}

async function shoot(browser, server, theme, device, view) {
  const touch = device === 'phone' ? { hasTouch: true } : {};
  const context = await browser.newContext({ viewport: SIZES[device], deviceScaleFactor: 1, ...touch });
  await context.addInitScript(([t, v]) => {
    localStorage.setItem('razorezi-theme', t);
    localStorage.setItem('razorezi-view', v);
  }, [theme, view]);
  const page = await context.newPage();
  await page.goto(server.url + '/');
  await page.locator('#file-list .file-item').first().waitFor();
  await page.locator('#ws-dot.connected').waitFor({ timeout: 5_000 }).catch(() => {});
  await page.locator('#file-list .file-item', { hasText: 'aurora.png' }).locator('.file-size').click();
  await page.locator('#file-list .file-item', { hasText: 'sunset.png' }).locator('.file-size').click();
  // Desktop from the top; on a phone the Files card, just under the sticky header.
  await page.evaluate(phone => {
    const section = document.getElementById('file-list-section');
    const header = document.querySelector('body > header');
    const top = phone ? section.getBoundingClientRect().top + window.scrollY - header.offsetHeight - 16 : 0;
    window.scrollTo({ left: 0, top, behavior: 'instant' });
  }, device === 'phone');
  await page.mouse.move(0, SIZES[device].height - 1);
  await page.waitForLoadState('networkidle');
  await page.waitForTimeout(700);
  const file = path.join(OUT, `web-${theme}-${device}-${view}.png`);
  await page.screenshot({ path: file, animations: 'disabled' });
  await context.close();
  console.log(file);
}

async function main() {
  fs.mkdirSync(OUT, { recursive: true });
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'razorezi-shots-'));
  sampleShare(root);
  const server = await Razorezi.start(root);
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ARGS });
  try {
    for (const theme of ['dark', 'light']) {
      for (const device of ['desktop', 'phone']) {
        for (const view of ['list', 'grid']) await shoot(browser, server, theme, device, view);
      }
    }
  } finally {
    await browser.close();
    await server.stop();
    fs.rmSync(root, { recursive: true, force: true });
  }
}

main().catch(error => { console.error(error); process.exit(1); });
