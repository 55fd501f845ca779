#!/usr/bin/env node
// Resumable upload benchmarks of razorezi (tus 1.0.0 at /api/tus/), started
// by bench/tus.sh inside a loopback-only network namespace. Every anchor is
// measured in the same run, rounds alternate, and each side's best round is
// compared:
//   - 1 GiB as the page sends it (in its chunks, one PATCH per chunk,
//     each body read from the file as fetch sends a File slice) against the
//     same bytes in one multipart /upload from the same Node process; and
//     tus-js-client set to the page's chunk size and waits (it buffers each
//     chunk in memory in Node: the client, not the server, sets its pace);
//   - tus-js-client with its defaults (the whole file in one PATCH) against
//     razorezi and against @tus/server with its file store (own process);
//   - the page's way through a relay that cuts the connection every 64 MiB
//     against the same upload through the same relay uncut;
//   - razorezi's resident memory sampled every 50 ms during each kind of upload.
// Each run starts after a sync, so none pays for the writing-back of another.
// Then the fault suite (tests/tus) with the same size: byte-identical, one
// file, nothing left behind, through cuts every 5 MiB and six stalls.
//   TUS_BENCH_SIZE (default 1GiB), TUS_BENCH_ROUNDS (default 5),
//   TUS_BENCH_RESULTS (RESULTS.md to write the section into; empty: none).
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import { FaultProxy } from '../tests/tus/lib/fault-proxy.mjs';
import { requireLoopback } from '../tests/tus/lib/loopback.mjs';
import { parseSize, sha256, writeSourceFile } from '../tests/tus/lib/source-file.mjs';
import { tusUpload } from '../tests/tus/lib/tus-js-upload.mjs';
import { STAGING_FOLDER } from '../tests/tus/lib/targets.mjs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const require = createRequire(import.meta.url);
const { Razorezi } = require('../tests/browser/lib/razorezi.js');
const { pageUploadSettings } = require('../tests/browser/lib/page-uploads.js');

const MIB = 1 << 20;
const SIZE = parseSize(process.env.TUS_BENCH_SIZE || '1GiB');
const ROUNDS = Number(process.env.TUS_BENCH_ROUNDS || 5);
// The cut run's interval: a phone losing its link now and then, not a link
// that never holds.
const CUT_EVERY = 64 * MIB;
// How often razorezi's resident memory is read during an upload.
const RSS_SAMPLE_MS = 50;
const TITLE = '## Resumable uploads (tus)';

// The page's chunk size and waits, as the page has them.
function pageSettings() {
  const { chunkBytes, retryWaitsMs } = pageUploadSettings();
  // The page never gives up on a network failure: its last wait repeats.
  const retryDelays = [...retryWaitsMs, ...Array(50).fill(retryWaitsMs.at(-1))];
  return { chunkBytes, retryDelays };
}

// CPU seconds (user + system) a process has used so far.
function cpuSeconds(pid) {
  const fields = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return (Number(fields[11]) + Number(fields[12])) / 100;
}

function residentKiB(pid, field = 'VmRSS') {
  const match = new RegExp(`^${field}:\\s+(\\d+) kB`, 'm').exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'));
  return match ? Number(match[1]) : 0;
}

// Samples the resident set of `pid` while `work` runs; gives its result, the
// highest sample, the seconds taken and the process's CPU seconds.
// Every run starts with the disk caught up: without it a run pays for the
// writing-back of the uploads before it, more in each round, and the
// rounds drift apart (multipart went from 764 to 554 MiB/s over five).
async function measured(pid, work) {
  execFileSync('sync');
  let peak = residentKiB(pid);
  const timer = setInterval(() => { peak = Math.max(peak, residentKiB(pid)); }, RSS_SAMPLE_MS);
  const cpuBefore = cpuSeconds(pid);
  const began = process.hrtime.bigint();
  try {
    const result = await work();
    const seconds = Number(process.hrtime.bigint() - began) / 1e9;
    return { result, seconds, cpu: cpuSeconds(pid) - cpuBefore, peakKiB: Math.max(peak, residentKiB(pid)) };
  } finally {
    clearInterval(timer);
  }
}

// The file as one part of a multipart /upload request, streamed from disk.
function multipartUpload(baseUrl, file, name) {
  const url = new URL(requireLoopback(baseUrl) + '/upload');
  const boundary = '----RazoreziTusBench7c1e';
  const head = Buffer.from(`--${boundary}\r\nContent-Disposition: form-data; name="file"; filename="${name}"\r\n` +
                           'Content-Type: application/octet-stream\r\n\r\n');
  const tail = Buffer.from(`\r\n--${boundary}--\r\n`);
  const length = head.length + fs.statSync(file).size + tail.length;
  return new Promise((resolve, reject) => {
    const request = http.request({
      host: url.hostname, port: url.port, path: url.pathname, method: 'POST', agent: false,
      headers: { 'Content-Type': `multipart/form-data; boundary=${boundary}`, 'Content-Length': length },
    }, reply => {
      const body = [];
      reply.on('data', part => body.push(part));
      reply.on('end', () => (reply.statusCode === 200 ? resolve() : reject(new Error(`upload: ${reply.statusCode} ${Buffer.concat(body)}`))));
    });
    request.on('error', reject);
    request.write(head);
    const source = fs.createReadStream(file, { highWaterMark: MIB });
    source.on('error', reject);
    source.on('end', () => request.end(tail));
    source.pipe(request, { end: false });
  });
}

// One tus request; resolves with the reply's status and headers.
function tusRequest(url, method, headers, body) {
  const target = new URL(requireLoopback(url));
  return new Promise((resolve, reject) => {
    const request = http.request({
      host: target.hostname, port: target.port, path: target.pathname, method, agent: false,
      headers: { 'Tus-Resumable': '1.0.0', ...headers },
    }, reply => {
      reply.resume();
      reply.on('end', () => resolve({ status: reply.statusCode, headers: reply.headers }));
    });
    request.on('error', reject);
    if (!body) return request.end();
    body.on('error', reject);
    body.pipe(request);
  });
}

// The file sent as web/scripts/tus.js sends it: a creation, then one PATCH
// per chunk whose body is read straight from the file (as a browser's fetch
// sends a slice of a File), one after the other.
async function pageUpload(baseUrl, file, chunkBytes, metadata) {
  const size = fs.statSync(file).size;
  const encoded = Object.entries(metadata).filter(([, value]) => value)
    .map(([key, value]) => `${key} ${Buffer.from(value).toString('base64')}`).join(',');
  const created = await tusRequest(baseUrl + '/api/tus/', 'POST', { 'Upload-Length': size, 'Upload-Metadata': encoded });
  if (created.status !== 201) throw new Error(`creation: ${created.status}`);
  const upload = new URL(created.headers.location, baseUrl).href;
  for (let offset = 0; offset < size; offset += chunkBytes) {
    const end = Math.min(size, offset + chunkBytes);
    const body = fs.createReadStream(file, { start: offset, end: end - 1, highWaterMark: MIB });
    const sent = await tusRequest(upload, 'PATCH', {
      'Upload-Offset': offset, 'Content-Type': 'application/offset+octet-stream', 'Content-Length': end - offset,
    }, body);
    if (sent.status !== 204) throw new Error(`PATCH at ${offset}: ${sent.status}`);
  }
}

// @tus/server in a process of its own.
function startReference() {
  const child = spawn(process.execPath, [path.join(ROOT, 'tests/tus/tools/serve-reference.mjs')], { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    let text = '';
    child.stdout.setEncoding('utf8').on('data', chunk => {
      text += chunk;
      const match = /^reference (\S+) (\S+)\n/.exec(text);
      if (match) resolve({ child, url: requireLoopback(match[1]), directory: match[2] });
    });
    child.on('exit', code => reject(new Error(`the reference server ended early (${code})`)));
  });
}

function stopChild(child) {
  return new Promise(resolve => {
    if (child.exitCode !== null) { resolve(); return; }
    child.removeAllListeners('exit');
    child.once('exit', resolve);
    child.kill('SIGTERM');
  });
}

// Empties a folder but for the names kept (the staging folder of a running razorezi).
function emptyFolder(dir, keep = []) {
  for (const name of fs.readdirSync(dir)) if (!keep.includes(name)) fs.rmSync(path.join(dir, name), { recursive: true, force: true });
}

// The share holds the one file just sent, whole: a benchmark of a broken upload means nothing.
function checkStored(share, size) {
  const stored = fs.readdirSync(share).filter(name => name !== STAGING_FOLDER);
  if (stored.length !== 1 || fs.statSync(path.join(share, stored[0])).size !== size) {
    throw new Error(`expected one file of ${size} bytes in the share, found: ${stored.join(', ')}`);
  }
  return path.join(share, stored[0]);
}

const best = runs => Math.min(...runs.map(run => run.seconds));
// The median over the rounds of one round's `top` time over its `bottom`
// time. The two runs of a round follow each other, so they meet the same
// machine: across rounds this one drifts (the first round ran every kind
// of upload up to 40 % faster than the later ones), and a best-of-rounds
// ratio would set one round's anchor against another round's run.
const pairedRatio = (top, bottom) => {
  const ratios = top.map((run, round) => run.seconds / bottom[round].seconds).sort((a, b) => a - b);
  const middle = ratios.length >> 1;
  return ratios.length % 2 ? ratios[middle] : (ratios[middle - 1] + ratios[middle]) / 2;
};
const median = runs => [...runs].sort((a, b) => a.seconds - b.seconds)[Math.floor(runs.length / 2)].seconds;
const mibps = seconds => SIZE / MIB / seconds;
const fixed = (value, digits = 2) => value.toFixed(digits);
const mib = kib => `${(kib / 1024).toFixed(1)} MiB`;
const met = ok => (ok ? 'yes' : '**no**');

function runFaultSuite() {
  const began = Date.now();
  let output = '';
  let passed = false;
  try {
    output = execFileSync(process.execPath, ['--test', '--test-reporter=tap', path.join(ROOT, 'tests/tus/faults.test.mjs')],
      { env: { ...process.env, TUS_TEST_SIZE: String(SIZE), TUS_SERVER: 'razorezi' }, encoding: 'utf8', maxBuffer: 64 * MIB });
    passed = true;
  } catch (error) {
    output = String(error.stdout || '') + String(error.stderr || '');
  }
  const cases = [...output.matchAll(/^ {4}(ok|not ok) \d+ - (.+)$/gm)].map(match => ({ ok: match[1] === 'ok', name: match[2] }));
  return { passed, cases, seconds: (Date.now() - began) / 1000, output };
}

async function main() {
  const page = pageSettings();
  const loadStart = os.loadavg()[0];
  console.log(`size ${SIZE / MIB} MiB, ${ROUNDS} rounds, page chunk ${page.chunkBytes / MIB} MiB, cut every ${CUT_EVERY / MIB} MiB`);
  const { runs, idleKiB } = await uploadRounds(page);
  // TUS_BENCH_FAULTS=0: the uploads alone (a quick look; nothing is recorded then).
  const faults = process.env.TUS_BENCH_FAULTS === '0' ? { passed: false, cases: [], seconds: 0, output: '' } : runFaultSuite();
  report({ runs, idleKiB, faults, loadStart, page });
}

// The measured uploads, in a work folder removed afterwards.
async function uploadRounds(page) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'razorezi-tus-bench-'));
  const share = path.join(work, 'share');
  fs.mkdirSync(share);
  const source = path.join(work, 'source.bin');
  try {
    writeSourceFile(source, SIZE);
    return await measureAll(share, source, await sha256(source), page);
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
}

async function measureAll(share, source, digest, page) {
  const server = await Razorezi.start(share);
  const reference = await startReference();
  const pid = server.proc.pid;
  const idleKiB = residentKiB(pid);
  const runs = { multipart: [], pageWay: [], pageChunks: [], oneRequest: [], reference: [], uncut: [], cut: [] };
  const metadata = { filename: 'bench.bin', dir: '', batch: 'bench' };
  const pageWay = { chunkSize: page.chunkBytes, retryDelays: page.retryDelays, idleMs: 30_000, metadata };
  const bench = { share, source, digest, pid, runs, server, reference, pageWay, metadata };
  try {
    for (let round = 1; round <= ROUNDS; round++) await oneRound(bench, round);
  } finally {
    await stopChild(reference.child);
    await server.stop();
  }
  return { runs, idleKiB };
}

// One round of every kind of upload, the anchors in between.
async function oneRound(bench, round) {
  const { share, source, digest, pid, runs, server, reference, pageWay, metadata } = bench;
  const razoreziRun = async (kind, work) => {
    const run = await measured(pid, work);
    const stored = checkStored(share, SIZE);
    if (round === 1 && (await sha256(stored)) !== digest) throw new Error(`${kind}: the stored bytes differ`);
    emptyFolder(share, [STAGING_FOLDER]);
    runs[kind].push(run);
    console.log(`round ${round} ${kind}: ${fixed(run.seconds)} s, ${fixed(mibps(run.seconds), 0)} MiB/s, cpu ${fixed(run.cpu)} s, peak ${mib(run.peakKiB)}`);
  };
  await razoreziRun('multipart', () => multipartUpload(server.url, source, 'bench.bin'));
  await razoreziRun('pageWay', () => pageUpload(server.url, source, pageWay.chunkSize, metadata));
  await razoreziRun('pageChunks', () => tusUpload(source, server.url + '/api/tus/', pageWay));
  await razoreziRun('oneRequest', () => tusUpload(source, server.url + '/api/tus/', { metadata }));
  const ref = await measured(reference.child.pid, () => tusUpload(source, reference.url + '/api/tus/', { metadata }));
  emptyFolder(reference.directory);
  runs.reference.push(ref);
  console.log(`round ${round} reference: ${fixed(ref.seconds)} s, ${fixed(mibps(ref.seconds), 0)} MiB/s, cpu ${fixed(ref.cpu)} s`);
  for (const [kind, mode] of [['uncut', 'pass'], ['cut', 'cut']]) {
    const proxy = new FaultProxy(server.url, { mode, every: CUT_EVERY });
    const endpoint = (await proxy.listen()) + '/api/tus/';
    try {
      await razoreziRun(kind, () => tusUpload(source, endpoint, pageWay));
      if (kind === 'cut') console.log(`  the relay cut ${proxy.faults} times`);
    } finally {
      await proxy.close();
    }
  }
}

function report({ runs, idleKiB, faults, loadStart, page }) {
  const size = SIZE >= 1 << 30 ? `${SIZE / (1 << 30)} GiB` : `${SIZE / MIB} MiB`;
  const perGiB = run => run.cpu / (SIZE / (1 << 30));
  const minCpu = list => Math.min(...list.map(perGiB));
  const peak = list => Math.max(...list.map(run => run.peakKiB));
  const pageRatio = pairedRatio(runs.multipart, runs.pageWay);
  const clientRatio = pairedRatio(runs.multipart, runs.pageChunks);
  const refRatio = pairedRatio(runs.reference, runs.oneRequest);
  const cutRatio = pairedRatio(runs.cut, runs.uncut);
  const rounds = `median of ${ROUNDS} rounds, each its own anchor (best round in brackets)`;
  const tusPeak = Math.max(peak(runs.pageWay), peak(runs.pageChunks), peak(runs.oneRequest), peak(runs.cut));
  const rows = [
    '| measurement | anchor | razorezi | bar | met |',
    '|---|---|---|---|---|',
    `| Upload ${size} as the page sends it (${page.chunkBytes / MIB} MiB chunks, one PATCH each, bodies read from the file), throughput, ${rounds} | one multipart /upload (${fixed(mibps(best(runs.multipart)), 0)} MiB/s) | ${fixed(pageRatio)} x (${fixed(mibps(best(runs.pageWay)), 0)} MiB/s) | >= 0.9 | ${met(pageRatio >= 0.9)} |`,
    `| Upload ${size} with tus-js-client at the page's chunk size and waits, throughput, ${rounds} | one multipart /upload | ${fixed(clientRatio)} x (${fixed(mibps(best(runs.pageChunks)), 0)} MiB/s) | none | - |`,
    `| Upload ${size} with tus-js-client (the whole file in one PATCH), throughput, ${rounds} | @tus/server with its file store (${fixed(mibps(best(runs.reference)), 0)} MiB/s) | ${fixed(refRatio)} x (${fixed(mibps(best(runs.oneRequest)), 0)} MiB/s) | >= 1.0 | ${met(refRatio >= 1.0)} |`,
    `| Upload ${size} the page's way cut every ${CUT_EVERY / MIB} MiB, time, ${rounds} | the same through the same relay uncut (${fixed(best(runs.uncut))} s) | ${fixed(cutRatio)} x (${fixed(best(runs.cut))} s) | <= 1.2 | ${met(cutRatio <= 1.2)} |`,
    `| Server CPU seconds per GiB, the page's way | one multipart /upload (${fixed(minCpu(runs.multipart))} s) | ${fixed(minCpu(runs.pageWay))} s | none | - |`,
    `| Server CPU seconds per GiB, one PATCH | @tus/server (${fixed(minCpu(runs.reference))} s) | ${fixed(minCpu(runs.oneRequest))} s | none | - |`,
    `| Peak RSS during tus uploads (sampled every ${RSS_SAMPLE_MS} ms) | idle ${mib(idleKiB)}, during multipart ${mib(peak(runs.multipart))} | ${mib(tusPeak)} | < 64 MiB | ${met(tusPeak < 64 * 1024)} |`,
    ...faults.cases.map(test => `| ${size} through a relay, ${test.name}: byte-identical, one file, nothing staged | - | ${test.ok ? 'passed' : 'failed'} | passes | ${met(test.ok)} |`),
  ];
  if (!faults.cases.length) rows.push(`| ${size} through a failing relay (tests/tus) | - | did not run | passes | **no** |`);
  console.log('');
  for (const row of rows) console.log(row);
  console.log(`\nfault suite took ${fixed(faults.seconds, 0)} s`);
  if (!faults.passed) console.log(faults.output);
  console.log(`load average: ${fixed(loadStart, 1)} at the start, ${fixed(os.loadavg()[0], 1)} at the end`);
  const results = process.env.TUS_BENCH_FAULTS === '0' ? '' : process.env.TUS_BENCH_RESULTS;
  if (results) record(results, rows, loadStart, faults.seconds);
}

// Puts the table into RESULTS.md as its own section (replaced if there).
function record(file, rows, loadStart, faultSeconds) {
  const commit = execFileSync('git', ['-C', ROOT, 'rev-parse', '--short', 'HEAD'], { encoding: 'utf8' }).trim();
  const binary = path.relative(ROOT, process.env.RAZOREZI_BIN);
  const section = [
    TITLE, '',
    `Written by \`bench/tus.sh\` on ${new Date().toISOString().slice(0, 10)} at commit ${commit}, binary \`${binary}\`, ` +
    `${os.cpus().length} CPUs, load average ${fixed(loadStart, 1)} at the start and ${fixed(os.loadavg()[0], 1)} at the end. ` +
    `Client and relay run in one Node process (tus-js-client ${require('../tests/tus/node_modules/tus-js-client/package.json').version}), ` +
    `@tus/server ${require('../tests/tus/node_modules/@tus/server/package.json').version} in another; every upload's file is checked ` +
    `(size each round, SHA-256 in the first) and removed. The fault suite (tests/tus) took ${fixed(faultSeconds, 0)} s.`,
    '', ...rows, ''].join('\n');
  let text = fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : '# Benchmark results\n';
  const start = text.indexOf(TITLE);
  if (start < 0) text = text.replace(/\n*$/, '\n\n') + section;
  else {
    const end = text.indexOf('\n## ', start + TITLE.length);
    text = text.slice(0, start) + section + (end >= 0 ? '\n' + text.slice(end + 1) : '');
  }
  fs.writeFileSync(file, text);
}

await main();
