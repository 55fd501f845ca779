'use strict';
// The page frame: theme, toasts and the install offer.

const TOAST_ICONS = new Map([['success', '✅'], ['error', '❌'], ['warning', '⚠️'], ['info', 'ℹ️']]);

function setTheme(t) {
  const body = document.body;
  body.classList.remove('dark', 'light');
  try { body.classList.add(t); } catch (e) { /* not a class token: the dark tokens stay */ }
  $('theme-toggle').textContent = t === 'dark' ? '🌙' : '☀️';
  storageSet('razorezi-theme', t);
}

function toggleTheme() { setTheme(document.body.classList.contains('dark') ? 'light' : 'dark'); }

// How long a toast stays, its fading out included (the style sheet's toastOut).
const TOAST_MS = 3000;

// Shows a message for `lifetimeMs`; gives its box.
function toast(msg, type = 'info', lifetimeMs = TOAST_MS) {
  const box = el('div', 'toast', (TOAST_ICONS.get(type) || '') + ' ' + msg);
  $('toast-container').appendChild(box);
  setTimeout(() => box.remove(), lifetimeMs);
  return box;
}

// The browser's install offer: kept, and the install button shown for good.
function keepInstallOffer(e) {
  e.preventDefault();
  window._pwaPrompt = e;
  $('install-btn').style.display = 'flex';
}

function promptInstall() {
  const offer = window._pwaPrompt;
  if (!offer) return;
  try { Promise.resolve(offer.prompt()).catch(() => {}); } catch (e) { /* an offer is good for one prompt */ }
}
