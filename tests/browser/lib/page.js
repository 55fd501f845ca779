// Helpers over the page: opening it, writing share files, reading the list.
const fs = require('node:fs');
const path = require('node:path');
const { expect } = require('@playwright/test');

// Opens the share's page and waits for the first listing to be drawn.
async function openShare(page, server, { storage } = {}) {
  if (storage) {
    await page.addInitScript(values => {
      if (sessionStorage.getItem('razorezi-test-seeded')) return;
      for (const [key, value] of Object.entries(values)) localStorage.setItem(key, value);
      sessionStorage.setItem('razorezi-test-seeded', '1');
    }, storage);
  }
  await page.goto(server.url + '/');
  await expect(page.locator('#breadcrumbs .bc-item').first()).toBeVisible();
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

function toasts(page) { return page.locator('#toast-container .toast'); }

// Waits until the latest toast the page raised reads exactly `text`.
async function expectToast(page, text) {
  await expect.poll(() => page.evaluate(() => window.toastLog.at(-1))).toBe(text);
}

module.exports = { openShare, writeTree, rows, rowNamed, rowNames, expectNames, selectRow, toasts, expectToast };
