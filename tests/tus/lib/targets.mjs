// The servers an upload is checked against, seen from outside: where to
// create uploads, which files ended up stored, and what was left behind.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { requireLoopback } from './loopback.mjs';
import { ReferenceServer } from './reference-server.mjs';

const require = createRequire(import.meta.url);
const { Razorezi } = require('../../browser/lib/razorezi.js');

// Where razorezi keeps the bytes of uploads still incomplete: a hidden folder
// at the share's root, never listed.
export const STAGING_FOLDER = '.razorezi-incoming';

function listTree(root, prefix = '') {
  return fs.readdirSync(path.join(root, prefix), { withFileTypes: true }).flatMap(entry => {
    const rel = path.posix.join(prefix, entry.name);
    return entry.isDirectory() ? [rel + '/', ...listTree(root, rel)] : [rel];
  }).sort();
}

export class RazoreziTarget {
  static async start() {
    const root = fs.mkdtempSync(path.join(os.tmpdir(), 'razorezi-tus-'));
    const share = path.join(root, 'share');
    fs.mkdirSync(share);
    const server = await Razorezi.start(share);
    return new RazoreziTarget(root, share, server);
  }

  constructor(root, share, server) {
    this.root = root;
    this.share = share;
    this.server = server;
    this.endpoint = requireLoopback(server.url) + '/api/tus/';
  }

  // Every file and folder of the share, the staging folder left out.
  stored() {
    return listTree(this.share).filter(rel => rel !== STAGING_FOLDER + '/' && !rel.startsWith(STAGING_FOLDER + '/'));
  }

  storedPath(rel) { return path.join(this.share, rel); }

  // What the staging folder still holds.
  leftovers() {
    const staging = path.join(this.share, STAGING_FOLDER);
    return fs.existsSync(staging) ? listTree(staging) : [];
  }

  async stop() {
    await this.server.stop();
    fs.rmSync(this.root, { recursive: true, force: true });
  }
}

// @tus/server keeps each upload as a file named by its id; the name sent in
// the metadata stays in its info file.
export class ReferenceTarget {
  static async start() { return new ReferenceTarget(await ReferenceServer.start()); }

  constructor(server) {
    this.server = server;
    this.endpoint = requireLoopback(server.url) + '/api/tus/';
  }

  stored() { return this.server.uploads().map(upload => upload.info.metadata.filename); }

  storedPath(name) { return this.server.uploads().find(upload => upload.info.metadata.filename === name).file; }

  leftovers() {
    return this.server.uploads().filter(upload => fs.statSync(upload.file).size !== upload.info.size).map(upload => upload.name);
  }

  stop() { return this.server.stop(); }
}

export function startTarget(kind = process.env.TUS_SERVER || 'razorezi') {
  if (kind === 'razorezi') return RazoreziTarget.start();
  if (kind === 'reference') return ReferenceTarget.start();
  throw new Error(`unknown TUS_SERVER ${kind} (razorezi or reference)`);
}
