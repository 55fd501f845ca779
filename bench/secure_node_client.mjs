#!/usr/bin/env node
// The browser-side half of the secure-mode benchmarks (started by
// bench/secure_bench.py inside the namespace, once per measured run), in
// Node so the client's own TLS work is as small as a browser's:
//   upload BASE CA FILE NAME          the page's tus way: a creation, then one
//                                     PATCH per chunk (the page's chunk size)
//                                     read from the file; stored as NAME
//   thumbs BASE CA NAMES_FILE PARALLEL  GET /thumb/<name> for every line, each
//                                     on a new connection (no keep-alive),
//                                     PARALLEL at once, TLS sessions resumed
// BASE is http:// or https://; CA is the authority's PEM (unused over HTTP).
// Prints the seconds taken.
import fs from 'node:fs';
import http from 'node:http';
import https from 'node:https';
import { createRequire } from 'node:module';
import { requireLoopback } from '../tests/tus/lib/loopback.mjs';

const require = createRequire(import.meta.url);
const { pageUploadSettings } = require('../tests/browser/lib/page-uploads.js');

const MIB = 1 << 20;
// A browser keeps many sessions per host; one per connection at once is enough here.
const CACHED_SESSIONS = 100;

function clientFor(base, ca, extra = {}) {
  const secure = new URL(base).protocol === 'https:';
  const module = secure ? https : http;
  const agent = new module.Agent({ keepAlive: false, ...extra, ...(secure ? { ca, maxCachedSessions: CACHED_SESSIONS } : {}) });
  return { module, agent };
}

function send(client, url, method, headers, body) {
  const target = new URL(requireLoopback(url));
  return new Promise((resolve, reject) => {
    const request = client.module.request({
      host: target.hostname, port: target.port, path: target.pathname, method, agent: client.agent, headers,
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

async function upload(base, ca, file, storedName) {
  const { chunkBytes } = pageUploadSettings();
  const client = clientFor(base, ca);
  const size = fs.statSync(file).size;
  const tus = { 'Tus-Resumable': '1.0.0' };
  const name = Buffer.from(storedName).toString('base64');
  const created = await send(client, base + '/api/tus/', 'POST', { ...tus, 'Upload-Length': size, 'Upload-Metadata': `filename ${name}` });
  if (created.status !== 201) throw new Error(`creation: ${created.status}`);
  const target = new URL(created.headers.location, base).href;
  for (let offset = 0; offset < size; offset += chunkBytes) {
    const end = Math.min(size, offset + chunkBytes);
    const body = fs.createReadStream(file, { start: offset, end: end - 1, highWaterMark: MIB });
    const sent = await send(client, target, 'PATCH', {
      ...tus, 'Upload-Offset': offset, 'Content-Type': 'application/offset+octet-stream', 'Content-Length': end - offset,
    }, body);
    if (sent.status !== 204) throw new Error(`PATCH at ${offset}: ${sent.status}`);
  }
}

async function thumbs(base, ca, namesFile, parallel) {
  const client = clientFor(base, ca, { maxSockets: parallel });
  const names = fs.readFileSync(namesFile, 'utf8').split('\n').filter(Boolean);
  await Promise.all(names.map(async name => {
    const reply = await send(client, `${base}/thumb/${name}`, 'GET', {});
    if (reply.status !== 200) throw new Error(`/thumb/${name}: ${reply.status}`);
  }));
}

const [what, base, caFile, arg, number] = process.argv.slice(2);
const ca = new URL(base).protocol === 'https:' ? fs.readFileSync(caFile) : undefined;
const began = process.hrtime.bigint();
if (what === 'upload') await upload(base, ca, arg, number);
else if (what === 'thumbs') await thumbs(base, ca, arg, Number(number));
else throw new Error(`unknown run ${what}`);
console.log((Number(process.hrtime.bigint() - began) / 1e9).toFixed(4));
