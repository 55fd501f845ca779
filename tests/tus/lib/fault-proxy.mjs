// A TCP relay between a client and a server on loopback that fails the way
// networks fail while uploading: it counts the bytes going up (client to
// server, over all connections) and, every `every` bytes, either cuts the
// connection that carries the mark or stalls it.
//
//   cut    the bytes before the mark reach the server, then the server sees
//          the connection end (a clean end on odd cuts, a reset on even ones)
//          and the client sees a reset
//   stall  the bytes before the mark reach the server, then nothing more
//          moves either way (the relay reads nothing more, so the client's
//          sends back up as on a dead link); `holdMs` later the connection
//          dies on both sides, which is when the server hears of it. With
//          holdMs Infinity it never does while the relay runs.
//   pass   relays everything (the uncut run of a benchmark)
import net from 'node:net';
import { requireLoopback } from './loopback.mjs';

export class FaultProxy {
  constructor(targetUrl, { mode = 'pass', every = Infinity, holdMs = 0 } = {}) {
    const target = new URL(requireLoopback(targetUrl));
    this.target = { host: target.hostname, port: Number(target.port) };
    this.mode = mode;
    this.every = every;
    this.holdMs = holdMs;
    this.upBytes = 0;
    this.nextMark = every;
    this.faults = 0;
    this.connections = 0;
    this.sockets = new Set();
    this.timers = new Set();
    this.server = net.createServer(client => this.relay(client));
  }

  async listen() {
    await new Promise((resolve, reject) => {
      this.server.once('error', reject);
      this.server.listen(0, this.target.host, resolve);
    });
    this.url = `http://${this.target.host}:${this.server.address().port}`;
    return this.url;
  }

  relay(client) {
    this.connections++;
    const upstream = net.connect(this.target.port, this.target.host);
    const link = { client, upstream, stalled: false };
    for (const socket of [client, upstream]) {
      this.sockets.add(socket);
      socket.on('close', () => this.sockets.delete(socket));
      socket.on('error', () => {});
    }
    client.on('data', data => this.forwardUp(link, data));
    upstream.on('data', data => { if (!link.stalled) client.write(data); });
    client.on('end', () => { if (!link.stalled) upstream.end(); });
    upstream.on('end', () => { if (!link.stalled) client.end(); });
    client.on('close', () => { if (!link.stalled) upstream.destroy(); });
    upstream.on('close', () => { if (!link.stalled) client.destroy(); });
  }

  forwardUp(link, data) {
    if (link.stalled) return;
    const room = this.nextMark - this.upBytes;
    if (this.mode === 'pass' || data.length < room) {
      this.upBytes += data.length;
      link.upstream.write(data);
      return;
    }
    this.upBytes += room;
    this.nextMark += this.every;
    this.faults++;
    if (this.mode === 'cut') this.cut(link, data.subarray(0, room));
    else this.stall(link, data.subarray(0, room));
  }

  cut(link, before) {
    link.stalled = true;  // nothing more moves on this link
    if (this.faults % 2 === 1) link.upstream.end(before);
    else link.upstream.write(before, () => link.upstream.resetAndDestroy());
    link.client.resetAndDestroy();
  }

  stall(link, before) {
    link.stalled = true;
    link.upstream.write(before);
    link.client.pause();
    if (!Number.isFinite(this.holdMs)) return;
    const timer = setTimeout(() => {
      this.timers.delete(timer);
      link.client.destroy();
      link.upstream.destroy();
    }, this.holdMs);
    this.timers.add(timer);
  }

  async close() {
    for (const timer of this.timers) clearTimeout(timer);
    for (const socket of this.sockets) socket.destroy();
    await new Promise(resolve => this.server.close(resolve));
  }
}
