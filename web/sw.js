// Service worker: filled in with the app shell.
self.addEventListener('install', () => self.skipWaiting());
