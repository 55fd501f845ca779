// How the page copes with a folder of 10,000 entries: the time to the first
// painted frame of a draw, to the frame with all rows, and from asking for the
// listing to all rows drawn; the longest main-thread task meanwhile (what a
// visitor feels as a freeze); and the cost of one selection toggle. Anchor,
// measured in the same browser on the same data: the plainest possible draw,
// one innerHTML assignment of 10,000 bare <div>s holding the names.
// Run through bench/web-large-folder (loopback-only namespace).
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { chromium } = require('@playwright/test');
const { Razorezi } = require('../tests/browser/lib/razorezi');

const ENTRIES = Number(process.env.ENTRIES || 10_000);
const ROUNDS = Number(process.env.ROUNDS || 5);
const ARGS = ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
              '--disable-sync', '--no-first-run', '--disable-quic'];

function makeShare() {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'razorezi-bench-web-'));
  for (let i = 0; i < ENTRIES; i++) {
    const name = i % 50 === 0 ? `folder ${String(i).padStart(5, '0')}` : `file ${String(i).padStart(5, '0')}.txt`;
    if (name.startsWith('folder')) fs.mkdirSync(path.join(root, name));
    else fs.writeFileSync(path.join(root, name), 'x');
  }
  return root;
}

// Runs in the page: times fn() up to the next painted frame, and the longest task meanwhile.
function pageTimer() {
  window.benchFrame = () => new Promise(resolve => requestAnimationFrame(() => setTimeout(resolve, 0)));
  window.benchMeasure = async fn => {
    const longest = { value: 0 };
    const observer = new PerformanceObserver(list => {
      for (const entry of list.getEntries()) longest.value = Math.max(longest.value, entry.duration);
    });
    observer.observe({ type: 'longtask' });
    await window.benchFrame();
    const start = performance.now();
    await fn();
    await window.benchFrame();
    const total = performance.now() - start;
    await new Promise(resolve => setTimeout(resolve, 50));
    observer.disconnect();
    return { total, longest: longest.value };
  };
}

async function measure(page, what) {
  return page.evaluate(async what => {
    const list = document.getElementById('file-list');
    // The page draws the first rows at once and the rest in later steps.
    const allRows = async () => {
      while (list.children.length < currentItems.length) await new Promise(resolve => setTimeout(resolve, 0));
    };
    const jobs = {
      // loadFiles resolves after its first draw step: fetch, JSON, renderFiles, trail.
      listing: async () => { await loadFiles(); await allRows(); },
      first: () => renderFiles(currentItems),
      draw: async () => { renderFiles(currentItems); await allRows(); },
      grid: async () => { viewMode = 'grid'; renderFiles(currentItems); viewMode = 'list'; await allRows(); },
      anchor: () => {
        list.innerHTML = currentItems.map(item => '<div>' + esc(item.name) + '</div>').join('');
      },
      toggle: () => toggleSelect(Math.floor(currentItems.length / 2)),
    };
    return window.benchMeasure(jobs[what]);
  }, what);
}

const median = values => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function main() {
  const share = makeShare();
  const server = await Razorezi.start(share);
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ARGS });
  try {
    const page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
    await page.addInitScript(pageTimer);
    await page.goto(server.url + '/');
    await page.waitForFunction(n => document.getElementById('file-list').children.length === n, ENTRIES, { timeout: 120_000 });
    const results = {};
    for (const what of ['anchor', 'first', 'draw', 'listing', 'grid', 'toggle']) {
      const runs = [];
      for (let round = 0; round < ROUNDS; round++) runs.push(await measure(page, what));
      results[what] = { total: median(runs.map(r => r.total)), longest: median(runs.map(r => r.longest)) };
    }
    const rows = await page.locator('#file-list > .file-item').count();
    const status = fs.readFileSync(`/proc/${server.proc.pid}/status`, 'utf8');
    const peak = Number(/VmHWM:\s+(\d+) kB/.exec(status)[1]);
    console.log(`web page, folder of ${ENTRIES} entries (${rows} rows drawn), median of ${ROUNDS}, ms to the next painted frame:`);
    for (const [what, r] of Object.entries(results)) {
      console.log(`  ${what.padEnd(8)} ${r.total.toFixed(1).padStart(8)} ms   longest task ${r.longest.toFixed(1).padStart(7)} ms`);
    }
    console.log(`  ratio draw / anchor    ${(results.draw.total / results.anchor.total).toFixed(2)}`);
    console.log(`  ratio listing / anchor ${(results.listing.total / results.anchor.total).toFixed(2)}`);
    console.log(`  razorezi peak RSS      ${(peak / 1024).toFixed(1)} MiB`);
  } finally {
    await browser.close();
    await server.stop();
    fs.rmSync(share, { recursive: true, force: true });
  }
}

main().catch(error => { console.error(error); process.exit(1); });
