// How the web page copes with big folders: 10,000 and 100,000 entries, in
// the list and the grid view. For each, on a fresh page, in headless
// chromium without a GPU:
//   first rows  ms from asking for the listing to the first frame painted
//               with rows (and the listing reply's own share of it)
//   longest main-thread task while opening (reply received -> rows
//   painted), scrolling (steps, End, Home, jumps), selecting (a row,
//   select-all, a row, clear) and previewing (the last entry, with the
//   selection open)
//   JS heap after a garbage collection, and the page's DOM nodes
// Anchor, in the same page on the same listing: the plainest full draw,
// JSON.parse of the reply and one innerHTML of one bare <div> per entry.
// Run through bench/web-large-folder (loopback-only namespace); it prints a
// markdown table for bench/RESULTS.md after the raw lines.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { chromium } = require('@playwright/test');
const { Razorezi } = require('../tests/browser/lib/razorezi');

const SIZES = (process.env.ENTRIES || '10000,100000').split(',').map(Number);
const VIEWS = ['list', 'grid'];
const ROUNDS = Number(process.env.ROUNDS || 3);
const ARGS = ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
              '--disable-sync', '--no-first-run', '--disable-quic'];
const LAST_TEXT = 'the last entry';

// Every 50th entry a folder, every 10th a ".jpg" that is no picture (its
// thumbnail fails, as many do), the rest text files; sorted as listed.
function entryName(i) {
  const n = String(i).padStart(6, '0');
  if (i % 50 === 0) return `folder ${n}`;
  return i % 10 === 5 ? `photo ${n}.jpg` : `file ${n}.txt`;
}

function makeShare(count) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'razorezi-bench-web-'));
  for (let i = 0; i < count; i++) {
    const full = path.join(root, entryName(i));
    if (i % 50 === 0) fs.mkdirSync(full);
    else fs.closeSync(fs.openSync(full, 'w'));
  }
  const last = path.join(root, 'zz last.txt');
  fs.writeFileSync(last, LAST_TEXT);
  return root;
}

// Runs in the page before its own script: long tasks, and the moment the
// first rows are painted.
function pageProbe() {
  window.bench = { tasks: [], firstRows: null };
  new PerformanceObserver(list => {
    for (const task of list.getEntries()) window.bench.tasks.push([task.startTime, task.duration]);
  }).observe({ type: 'longtask', buffered: true });
  document.addEventListener('DOMContentLoaded', () => {
    const list = document.getElementById('file-list');
    const observer = new MutationObserver(() => {
      if (!list.querySelector('.file-item[data-idx]')) return;
      observer.disconnect();
      requestAnimationFrame(() => setTimeout(() => { window.bench.firstRows = performance.now(); }, 0));
    });
    observer.observe(list, { childList: true });
  });
  window.benchFrame = () => new Promise(resolve => requestAnimationFrame(() => setTimeout(resolve, 0)));
  window.benchLongest = (from, to) => Math.max(0, ...window.bench.tasks
    .filter(([start, duration]) => start + duration > from && start < to).map(([, duration]) => duration));
}

// Scrolling: screen by screen through the first stretch, to the end and
// back, then jumps about the list; each step waits for its frame.
async function scrollAbout(page) {
  return page.evaluate(async () => {
    const from = performance.now();
    for (let i = 0; i < 30; i++) {
      window.scrollBy({ top: innerHeight * 0.9, behavior: 'instant' });
      await window.benchFrame();
    }
    const height = document.documentElement.scrollHeight;
    for (const share of [1, 0, 0.5, 0.25, 0.75, 0.1, 0.9, 0.33, 0.66, 1]) {
      window.scrollTo({ top: height * share, behavior: 'instant' });
      await window.benchFrame();
    }
    return window.benchLongest(from, performance.now());
  });
}

async function selectAbout(page) {
  return page.evaluate(async () => {
    const from = performance.now();
    const click = async selector => { document.querySelector(selector).click(); await window.benchFrame(); };
    await click('#file-list > .file-item[data-idx] .selection-checkbox');
    await click('#master-select');
    await click('#file-list > .file-item[data-idx] .selection-checkbox');
    await click('#batch-bar .clear');
    await click('#file-list > .file-item[data-idx] .file-size');
    return window.benchLongest(from, performance.now());
  });
}

// The last entry, with the selection open: scrolled to, previewed, closed.
async function previewLast(page) {
  const from = await page.evaluate(() => performance.now());
  await page.evaluate(() => window.scrollTo({ top: document.documentElement.scrollHeight, behavior: 'instant' }));
  const last = page.locator('#file-list > .file-item', { hasText: 'zz last.txt' });
  await last.locator('.file-btn.preview').click();
  await page.locator('#p-content .preview-text', { hasText: 'the last entry' }).waitFor();
  await page.keyboard.press('Escape');
  return page.evaluate(async from => { await window.benchFrame(); return window.benchLongest(from, performance.now()); }, from);
}

// The plainest full draw of the same listing, for scale.
async function anchor(page) {
  return page.evaluate(async () => {
    const text = await (await fetch('/api/files?path=')).text();
    const holder = document.createElement('div');
    document.body.appendChild(holder);
    const start = performance.now();
    const files = JSON.parse(text).files;
    // The page's own escaping, written out here: the page keeps its functions in module scope.
    const esc = s => String(s).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
    holder.innerHTML = files.map(item => '<div>' + esc(item.name) + '</div>').join('');
    await window.benchFrame();
    const total = performance.now() - start;
    holder.remove();
    return total;
  });
}

async function heap(page) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('HeapProfiler.collectGarbage');
  const { usedSize } = await cdp.send('Runtime.getHeapUsage');
  await cdp.send('Performance.enable');
  const { metrics } = await cdp.send('Performance.getMetrics');
  await cdp.detach();
  return { heapMiB: usedSize / 1048576, nodes: metrics.find(metric => metric.name === 'Nodes').value };
}

// The listing's request, as the browser timed it (its worker asks for it):
// start and end of the reply, in ms since the epoch.
function watchListing(context) {
  return new Promise(resolve => {
    context.on('requestfinished', request => {
      if (!request.url().includes('/api/files')) return;
      const timing = request.timing();
      resolve({ start: timing.startTime, end: timing.startTime + timing.responseEnd });
    });
  });
}

async function oneRound(browser, server, view) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
  const listing = watchListing(context);
  const page = await context.newPage();
  await page.addInitScript(view => { localStorage.setItem('razorezi-view', view); }, view);
  await page.addInitScript(pageProbe);
  await page.goto(server.url + '/');
  await page.waitForFunction(() => window.bench.firstRows !== null, null, { timeout: 300_000, polling: 50 });
  const { start, end } = await listing;
  const opening = await page.evaluate(({ start, end }) => {
    const startAt = start - performance.timeOrigin;
    const endAt = end - performance.timeOrigin;
    return { firstRows: window.bench.firstRows - startAt, reply: endAt - startAt,
             longest: window.benchLongest(endAt, window.bench.firstRows) };
  }, { start, end });
  await page.waitForTimeout(300);
  const result = {
    ...opening,
    scrolling: await scrollAbout(page),
    selecting: await selectAbout(page),
    previewing: await previewLast(page),
    ...await heap(page),
    anchor: await anchor(page),
  };
  await context.close();
  return result;
}

const median = values => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

function table(rows) {
  const lines = ['| entries | view | first rows (of which the reply) | longest task: opening / scrolling / selecting / previewing | JS heap | DOM nodes | anchor: bare full draw | first rows after the reply / anchor |',
                 '|---|---|---|---|---|---|---|---|'];
  for (const r of rows) {
    const ms = value => `${Math.round(value)} ms`;
    lines.push(`| ${r.entries.toLocaleString('en')} | ${r.view} | ${ms(r.firstRows)} (${ms(r.reply)}) | ` +
               `${[r.longest, r.scrolling, r.selecting, r.previewing].map(ms).join(' / ')} | ${r.heapMiB.toFixed(1)} MiB | ` +
               `${Math.round(r.nodes)} | ${ms(r.anchor)} | ${((r.firstRows - r.reply) / r.anchor).toFixed(2)} |`);
  }
  return lines.join('\n');
}

async function main() {
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ARGS });
  const rows = [];
  try {
    for (const entries of SIZES) {
      const share = makeShare(entries);
      const server = await Razorezi.start(share, { timeoutMs: 60_000 });
      try {
        for (const view of VIEWS) {
          const runs = [];
          for (let round = 0; round < ROUNDS; round++) runs.push(await oneRound(browser, server, view));
          const row = { entries, view };
          for (const key of Object.keys(runs[0])) row[key] = median(runs.map(run => run[key]));
          rows.push(row);
          console.log(`${entries} entries, ${view}: median of ${ROUNDS}: ` + JSON.stringify(row, (key, value) =>
            typeof value === 'number' ? Math.round(value * 10) / 10 : value));
        }
        const status = fs.readFileSync(`/proc/${server.proc.pid}/status`, 'utf8');
        console.log(`  razorezi peak RSS ${(Number(/VmHWM:\s+(\d+) kB/.exec(status)[1]) / 1024).toFixed(1)} MiB`);
      } finally {
        await server.stop();
        fs.rmSync(share, { recursive: true, force: true });
      }
    }
  } finally {
    await browser.close();
  }
  console.log('\n' + table(rows));
}

main().catch(error => { console.error(error); process.exit(1); });
