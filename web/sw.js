// Razorezi service worker: keeps the app shell for installation and for the
// moment the server cannot be reached. The page itself is always fetched
// from the network first, so a server restarted with new addresses (or a new
// release) never leaves a visitor on a stale page.
const CACHE_NAME = 'razorezi-v__VERSION__';
const SHELL = ['/', '/manifest.json'];
const NETWORK_ONLY = ['/api', '/upload', '/delete', '/dl', '/thumb'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE_NAME).then((cache) => cache.addAll(SHELL)));
});

function fromCache(request) {
  return caches.open(CACHE_NAME).then((cache) => cache.match(request));
}

self.addEventListener('fetch', (event) => {
  const path = new URL(event.request.url).pathname;
  // Left to the browser itself: an upload's chunks then go straight to the
  // network, with their progress, rather than through a copy in this worker.
  if (NETWORK_ONLY.some((prefix) => path.startsWith(prefix))) return;
  if (path === '/') {
    event.respondWith(
      fetch(event.request).catch(() => fromCache(event.request).then((hit) => hit || Response.error())));
    return;
  }
  event.respondWith(fromCache(event.request).then((hit) => hit || fetch(event.request)));
});
