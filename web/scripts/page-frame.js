// The page frame: theme, toasts and the install offer.
import { $, el } from './dom.js';
import { storageSet } from './storage.js';

// The browser's install offer, once it has made one.
let installOffer = null;

const TOAST_ICONS = new Map([['success', '✅'], ['error', '❌'], ['warning', '⚠️'], ['info', 'ℹ️']]);

export function setTheme(t) {
  const body = document.body;
  body.classList.remove('dark', 'light');
  try { body.classList.add(t); } catch (e) { /* not a class token: the dark tokens stay */ }
  $('theme-toggle').textContent = t === 'dark' ? '🌙' : '☀️';
  storageSet('razorezi-theme', t);
}

export function toggleTheme() { setTheme(document.body.classList.contains('dark') ? 'light' : 'dark'); }

// How long a toast stays, its fading out included (the style sheet's toastOut).
const TOAST_MS = 3000;

// Shows a message for `lifetimeMs`; gives its box.
export function toast(msg, type = 'info', lifetimeMs = TOAST_MS) {
  const box = el('div', 'toast', (TOAST_ICONS.get(type) || '') + ' ' + msg);
  $('toast-container').appendChild(box);
  setTimeout(() => box.remove(), lifetimeMs);
  return box;
}

// The browser's install offer: kept, and the install button shown for good.
export function keepInstallOffer(e) {
  e.preventDefault();
  installOffer = e;
  $('install-btn').style.display = 'flex';
}

export function promptInstall() {
  const offer = installOffer;
  if (!offer) return;
  try { Promise.resolve(offer.prompt()).catch(() => {}); } catch (e) { /* an offer is good for one prompt */ }
}
