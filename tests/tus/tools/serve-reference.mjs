#!/usr/bin/env node
// Runs @tus/server with its file store on loopback until stopped (SIGTERM or
// SIGINT), in a process of its own so that its CPU time and memory are its
// own. Prints one line: "reference <url> <store folder>".
import { ReferenceServer } from '../lib/reference-server.mjs';

const server = await ReferenceServer.start('127.0.0.1');
process.stdout.write(`reference ${server.url} ${server.directory}\n`);
for (const signal of ['SIGTERM', 'SIGINT']) {
  process.on(signal, async () => {
    await server.stop();
    process.exit(0);
  });
}
