// The browser's storage of the visitor's choices, where the browser allows it.

export function storageGet(key) {
  try { return localStorage.getItem(key); } catch (e) { return null; }
}

export function storageSet(key, value) {
  try { localStorage.setItem(key, value); } catch (e) { /* storage off: the choice lasts this page only */ }
}

export function storageRemove(key) {
  try { localStorage.removeItem(key); } catch (e) { /* storage off: nothing was kept */ }
}

// The stored keys that start with `prefix`; none where storage is off.
export function storageKeys(prefix) {
  try { return Object.keys(localStorage).filter(key => key.startsWith(prefix)); } catch (e) { return []; }
}
