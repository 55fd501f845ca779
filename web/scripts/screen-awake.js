// Keeps the screen on while files upload: a phone that locks itself puts the
// page to sleep and the upload stops. Where the browser offers no wake lock
// (it needs a secure context, which a share reached over plain HTTP on the
// network is not) or refuses one, the page says once that the screen
// should stay on.
import { toast } from './page-frame.js';

let screenLock = null;
let screenLockAsked = false;
let screenNoteShown = false;

export async function keepScreenAwake(wanted) {
  if (!wanted) {
    screenLockAsked = false;
    const lock = screenLock;
    screenLock = null;
    if (lock) lock.release().catch(() => {});
    return;
  }
  if (screenLock || screenLockAsked) return;
  screenLockAsked = true;
  if (!navigator.wakeLock || typeof navigator.wakeLock.request !== 'function') {
    noteScreenStaysOn();
    return;
  }
  try {
    const lock = await navigator.wakeLock.request('screen');
    if (!screenLockAsked) { lock.release().catch(() => {}); return; }
    screenLock = lock;
    // The browser lets go of the lock when the page is hidden; it is asked
    // for again when the page is back in view (start.js).
    lock.addEventListener('release', () => { if (screenLock === lock) { screenLock = null; screenLockAsked = false; } });
  } catch (e) {
    screenLockAsked = false;  // asked again when the page comes back into view
    noteScreenStaysOn();
  }
}

function noteScreenStaysOn() {
  if (screenNoteShown) return;
  screenNoteShown = true;
  toast('Keep this screen on until the upload is done', 'info');
}
