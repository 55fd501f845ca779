// Copying a link. Through the clipboard where the browser gives the page one
// (it does only in a secure context); else by the older copy of selected
// text, which needs no secure context; and where that fails too, the link is
// shown selected, for the person to copy by hand.
import { el } from './dom.js';
import { toast } from './page-frame.js';

// A toast holding a link to copy by hand stays this long: time to press
// and hold on a phone, or to press Ctrl+C.
const MANUAL_COPY_MS = 10000;

// Settles with whether `text` went to the clipboard.
export async function copyText(text) {
  if (navigator.clipboard && typeof navigator.clipboard.writeText === 'function') {
    try {
      await navigator.clipboard.writeText(text);
      return true;
    } catch (e) { /* refused: the older way may still be allowed */ }
  }
  return copyBySelection(text);
}

// Selects the text in a field of its own, out of sight, and asks the
// browser to copy the selection.
function copyBySelection(text) {
  const field = el('textarea');
  field.value = text;
  field.readOnly = true;  // no on-screen keyboard on a phone
  field.setAttribute('aria-hidden', 'true');
  field.style.cssText = 'position:fixed;top:0;left:0;width:1px;height:1px;opacity:0;pointer-events:none';
  const focused = document.activeElement;
  document.body.appendChild(field);
  field.select();
  field.setSelectionRange(0, text.length);
  let copied = false;
  try {
    copied = document.execCommand('copy') === true;
  } catch (e) {
    copied = false;
  }
  field.remove();
  if (focused && typeof focused.focus === 'function') focused.focus({ preventScroll: true });
  return copied;
}

// A toast whose message holds `link`, kept long enough and with the link
// selected, for a copy by hand.
export function toastForManualCopy(message, type, link) {
  const box = toast(message, type, MANUAL_COPY_MS);
  box.classList.add('manual-copy');
  const text = box.firstChild;
  const at = text ? text.data.indexOf(link) : -1;
  if (at < 0) return;
  const range = document.createRange();
  range.setStart(text, at);
  range.setEnd(text, at + link.length);
  const selection = window.getSelection();
  selection.removeAllRanges();
  selection.addRange(range);
}
