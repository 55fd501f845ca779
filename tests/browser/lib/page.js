// Helpers over the page: opening it, writing share files, reading the list.
const fs = require('node:fs');
const path = require('node:path');
const { expect } = require('@playwright/test');

// Opens the share's page and waits for the first listing to be drawn
// (`timeout`: how long that may take, for a folder of 100,000 entries).
async function openShare(page, server, { storage, timeout } = {}) {
  if (storage) {
    await page.addInitScript(values => {
      if (sessionStorage.getItem('razorezi-test-seeded')) return;
      for (const [key, value] of Object.entries(values)) localStorage.setItem(key, value);
      sessionStorage.setItem('razorezi-test-seeded', '1');
    }, storage);
  }
  await page.goto(server.url + '/');
  await expect(page.locator('#breadcrumbs .bc-item').first()).toBeVisible({ timeout });
}

// Creates files (text or Buffer content) and folders (names ending in "/").
function writeTree(share, entries) {
  for (const [rel, content] of Object.entries(entries)) {
    const full = path.join(share, rel);
    if (rel.endsWith('/')) { fs.mkdirSync(full, { recursive: true }); continue; }
    fs.mkdirSync(path.dirname(full), { recursive: true });
    fs.writeFileSync(full, content);
  }
}

// Creates `count` empty files named by name(i), quickly enough for 100,000.
function writeManyFiles(share, count, name) {
  for (let i = 0; i < count; i++) fs.closeSync(fs.openSync(path.join(share, name(i)), 'w'));
}

function rows(page) { return page.locator('#file-list > .file-item'); }

// The row of the item with this exact name (Go Up row excluded).
function rowNamed(page, name) {
  return page.locator('#file-list > .file-item[data-idx]').filter({
    has: page.locator('.file-name', { hasText: new RegExp(`^${escapeRegExp(name)}$`) }),
  });
}

function escapeRegExp(text) { return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&'); }

async function rowNames(page) {
  return page.locator('#file-list > .file-item .file-name').allTextContents();
}

// Selects a row by a click on its body, first bringing it to the middle of
// the viewport: an open batch bar floats over the rows near the bottom edge.
async function selectRow(page, name) {
  const row = rowNamed(page, name);
  await row.evaluate(element => element.scrollIntoView({ block: 'center' }));
  await row.locator('.file-info').click();
}

// Waits until the list shows exactly these names, in order.
async function expectNames(page, names) {
  await expect(page.locator('#file-list > .file-item .file-name')).toHaveText(names);
}

// Scrolls a list view so that its row number `index` (the Go Up row counts)
// stands in the middle of the screen; the list then draws it (it draws only
// the rows in view). Rows are all of one height.
async function scrollListTo(page, index) {
  await page.evaluate(index => {
    const list = document.getElementById('file-list');
    const row = list.querySelector('.file-item');
    const pitch = row.getBoundingClientRect().height + parseFloat(getComputedStyle(row).marginBottom);
    const top = list.getBoundingClientRect().top + scrollY + index * pitch;
    window.scrollTo({ top: top - innerHeight / 2, behavior: 'instant' });
  }, index);
}

// Waits until the page has drawn a frame after this moment.
function nextFrame(page) {
  return page.evaluate(() => new Promise(resolve => requestAnimationFrame(() => setTimeout(resolve, 0))));
}

function toasts(page) { return page.locator('#toast-container .toast'); }

// Waits until the latest toast the page raised reads exactly `text`
// (`timeout`: how long that may take, when a large upload comes first).
async function expectToast(page, text, { timeout } = {}) {
  await expect.poll(() => page.evaluate(() => window.toastLog.at(-1)), { timeout }).toBe(text);
}

// The page keeps its functions in module scope, out of a test's reach. To call
// one directly, a test imports the module's source (web/scripts) into the open
// page: requests under PAGE_SOURCES are answered from those files here, and
// never reach the server.
const PAGE_SOURCES = '/page-sources/';
const SCRIPTS = path.resolve(__dirname, '../../../web/scripts');

async function servePageSources(page) {
  await page.route(url => url.pathname.startsWith(PAGE_SOURCES), route => {
    const name = new URL(route.request().url()).pathname.slice(PAGE_SOURCES.length);
    if (!/^[a-z0-9-]+\.js$/.test(name)) return route.fulfill({ status: 404 });
    return route.fulfill({ path: path.join(SCRIPTS, name), contentType: 'text/javascript' });
  });
}

module.exports = {
  openShare, writeTree, writeManyFiles, rows, rowNamed, rowNames, expectNames, selectRow, scrollListTo, nextFrame,
  toasts, expectToast, servePageSources, PAGE_SOURCES,
};
