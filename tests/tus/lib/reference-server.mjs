// @tus/server with its file store: a tus server this project did not write,
// at the same paths as razorezi's (/api/tus/), to hold our clients and
// figures against.
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { FileStore } from '@tus/file-store';
import { Server } from '@tus/server';

export class ReferenceServer {
  static async start(host = '127.0.0.1') {
    const directory = fs.mkdtempSync(path.join(os.tmpdir(), 'tus-reference-'));
    const tus = new Server({ path: '/api/tus', datastore: new FileStore({ directory }), relativeLocation: true });
    const httpServer = http.createServer((req, res) => tus.handle(req, res));
    await new Promise(resolve => httpServer.listen(0, host, resolve));
    return new ReferenceServer(httpServer, directory, `http://${host}:${httpServer.address().port}`);
  }

  constructor(httpServer, directory, url) {
    this.httpServer = httpServer;
    this.directory = directory;
    this.url = url;
  }

  // The uploads it holds: each is a data file named by its id beside <id>.json.
  uploads() {
    return fs.readdirSync(this.directory).filter(name => !name.endsWith('.json')).map(name => ({
      name,
      file: path.join(this.directory, name),
      info: JSON.parse(fs.readFileSync(path.join(this.directory, name + '.json'), 'utf8')),
    }));
  }

  clear() {
    for (const name of fs.readdirSync(this.directory)) fs.rmSync(path.join(this.directory, name), { force: true });
  }

  async stop() {
    this.httpServer.closeAllConnections();
    await new Promise(resolve => this.httpServer.close(resolve));
    fs.rmSync(this.directory, { recursive: true, force: true });
  }
}
