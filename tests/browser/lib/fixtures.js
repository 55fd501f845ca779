// Playwright fixtures: a temporary share folder, the real razorezi serving it,
// and a browser context that records every request and lets nothing leave
// loopback.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const base = require('@playwright/test');
const { expect } = base;
const { Razorezi } = require('./razorezi');

function isLoopbackOrInline(url) {
  if (url.startsWith('data:') || url.startsWith('blob:') || url.startsWith('about:')) return true;
  try {
    return /^127\.\d{1,3}\.\d{1,3}\.\d{1,3}$/.test(new URL(url).hostname);
  } catch (error) {
    return false;
  }
}

const test = base.test.extend({
  // A host name that the browser itself maps to 127.0.0.1 (its host
  // resolver rules, which resolve every other name to nothing), set by the
  // suites that need an origin other than loopback; null for the others.
  mappedHost: [null, { option: true }],

  share: async ({}, use) => {
    const root = fs.mkdtempSync(path.join(os.tmpdir(), 'razorezi-web-'));
    const share = path.join(root, 'share');
    fs.mkdirSync(share);
    await use(share);
    fs.rmSync(root, { recursive: true, force: true });
  },

  server: async ({ share }, use) => {
    const server = await Razorezi.start(share);
    await use(server);
    await server.stop();
  },

  // Every URL the context asked for (pages and their service worker).
  requests: async ({}, use) => { await use([]); },

  // Every WebSocket address the pages opened.
  sockets: async ({}, use) => { await use([]); },

  context: async ({ context, requests, sockets, mappedHost }, use) => {
    // Every toast a page raises is logged, so that a check cannot miss one
    // that expired (three seconds) while a slow machine was busy.
    await context.addInitScript(() => {
      window.toastLog = [];
      document.addEventListener('DOMContentLoaded', () => {
        const container = document.getElementById('toast-container');
        if (!container) return;  // a frame inside the page, such as a document preview
        new MutationObserver(records => {
          for (const record of records) for (const node of record.addedNodes) window.toastLog.push(node.textContent);
        }).observe(container, { childList: true });
      });
    });
    await context.route(url => !isLoopbackOrInline(url.href) && url.hostname !== mappedHost, route => route.abort());
    context.on('request', request => requests.push(request.url()));
    context.on('page', page => page.on('websocket', socket => sockets.push(socket.url())));
    await use(context);
  },

  // No test passes while the page script threw an uncaught error.
  pageErrors: [async ({ context }, use) => {
    const errors = [];
    context.on('weberror', error => errors.push(String(error.error())));
    await use(errors);
    expect(errors, 'uncaught errors in the page').toEqual([]);
  }, { auto: true }],
});

module.exports = { test, expect, isLoopbackOrInline };
