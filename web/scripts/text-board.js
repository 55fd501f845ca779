// The shared text board: texts from every device on the share, newest
// first, each with a copy button; and the notices of files the computer
// sent. Texts are shown as text, never as markup: every node is built here,
// and only http and https addresses become links.
import { $, el } from './dom.js';
import { postJson } from './api.js';
import { toast } from './page-frame.js';
import { copyText } from './copy-text.js';

// Entries shown now, newest first, as the server sent them.
let boardEntries = [];
// Whether the live link has told the board's state yet (else a fetch does).
let boardSynced = false;
// The file notices shown or closed already ("name time").
const sentNoticesSeen = new Set();

// An address in a text ends before white space, quotes or angle brackets,
// and without the punctuation that usually follows one in a sentence.
const LINK_PATTERN = /https?:\/\/[^\s<>"'`]+/gi;
const LINK_TAIL = /[.,;:!?)\]}]+$/;

function openTextBoard() {
  $('text-panel').classList.add('open');
  setTimeout(() => $('text-input').focus(), 50);
}

function closeTextBoard() { $('text-panel').classList.remove('open'); }

// Text nodes and links for one text: an <a> only where the URL parser
// agrees that the address is http or https.
function linkedText(text) {
  const fragment = document.createDocumentFragment();
  let last = 0;
  for (const match of text.matchAll(LINK_PATTERN)) {
    const address = match[0].replace(LINK_TAIL, '');
    let url = null;
    try { url = new URL(address); } catch (e) { url = null; }
    if (!url || (url.protocol !== 'http:' && url.protocol !== 'https:')) continue;
    fragment.appendChild(document.createTextNode(text.slice(last, match.index)));
    const link = el('a', 'text-link', address);
    link.href = url.href;
    link.target = '_blank';
    link.rel = 'noopener noreferrer';
    fragment.appendChild(link);
    last = match.index + address.length;
  }
  fragment.appendChild(document.createTextNode(text.slice(last)));
  return fragment;
}

function entryTime(seconds) {
  const when = new Date(seconds * 1000);
  const sameDay = when.toDateString() === new Date().toDateString();
  return sameDay ? when.toLocaleTimeString([], { hour: '2-digit', minute: '2-digit' }) : when.toLocaleString();
}

function entryNode(entry) {
  const item = el('li', 'text-entry');
  item.dataset.id = String(entry.id);
  const sender = entry.device ? entry.device + ' · ' + entry.from : entry.from;
  const meta = el('div', 'text-meta');
  meta.appendChild(el('span', 'text-sender', sender));
  meta.appendChild(el('span', 'text-time', entryTime(entry.time)));
  const body = el('div', 'text-body');
  body.appendChild(linkedText(entry.text));
  const actions = el('div', 'text-actions');
  const copy = el('button', 'btn btn-secondary text-copy', '📋 Copy');
  copy.type = 'button';
  const remove = el('button', 'btn btn-secondary text-delete', '🗑');
  remove.type = 'button';
  remove.title = 'Delete (needs the PIN)';
  remove.setAttribute('aria-label', 'Delete this text');
  actions.append(copy, remove);
  item.append(meta, body, actions);
  return item;
}

function drawTextBoard() {
  const list = $('text-list');
  list.replaceChildren(...boardEntries.map(entryNode));
  $('text-empty').hidden = boardEntries.length > 0;
  const count = $('text-count');
  count.textContent = boardEntries.length ? String(boardEntries.length) : '';
  count.hidden = boardEntries.length === 0;
}

function setBoardEntries(entries) {
  boardEntries = Array.isArray(entries) ? entries.slice().sort((a, b) => b.id - a.id) : [];
  drawTextBoard();
}

function addBoardEntry(entry) {
  if (!entry || boardEntries.some(e => e.id === entry.id)) return;
  setBoardEntries([entry, ...boardEntries]);
}

function removeBoardEntries(ids) {
  const gone = new Set(ids);
  setBoardEntries(boardEntries.filter(e => !gone.has(e.id)));
}

// A notice with a one-tap download of a file the computer sent.
function showSentNotice(file) {
  const key = file.name + ' ' + file.time;
  if (!file.name || !file.url || sentNoticesSeen.has(key)) return;
  sentNoticesSeen.add(key);
  const notice = el('div', 'sent-notice');
  const words = el('span', 'sent-text', 'The computer sent: ' + file.name + ' — ');
  const link = el('a', 'sent-download', 'Download');
  link.href = file.url;
  link.setAttribute('download', file.name);
  const close = el('button', 'sent-close', '✕');
  close.type = 'button';
  close.setAttribute('aria-label', 'Close');
  close.addEventListener('click', () => notice.remove());
  words.appendChild(link);
  notice.append(words, close);
  $('sent-notices').appendChild(notice);
}

// The board's events from the live link; true when the message was one.
export function onBoardEvent(msg) {
  switch (msg.event) {
    case 'text-board':
      boardSynced = true;
      setBoardEntries(msg.entries);
      (msg.sent || []).forEach(showSentNotice);
      return true;
    case 'text-added': addBoardEntry(msg.entry); return true;
    case 'text-removed': removeBoardEntries(msg.ids || []); return true;
    case 'file-sent': showSentNotice(msg); return true;
    default: return false;
  }
}

// The live link (re)opened: its greeting brings the board when it holds
// anything; an empty board sends none, so what was shown goes.
export function onLiveLinkOpen() {
  boardSynced = true;
  setBoardEntries([]);
}

async function loadTextBoard() {
  try {
    const res = await fetch('/api/text');
    const data = await res.json();
    if (!boardSynced && res.ok) setBoardEntries(data.entries);
  } catch (e) { /* the live link brings the board when it can */ }
}

async function sendText() {
  const input = $('text-input');
  const text = input.value;
  if (!text.trim()) { toast('Type or paste a text first', 'warning'); return; }
  let reply;
  try {
    reply = await postJson('/api/text', { text: text });
  } catch (e) {
    toast('Sending failed', 'error');
    return;
  }
  if (!reply.ok) { toast('❌ ' + reply.data.error, 'error'); return; }
  input.value = '';
  addBoardEntry(reply.data.entry);
}

function boardPin() {
  const pin = $('text-pin').value;
  if (!pin) {
    toast('Enter the PIN to delete', 'warning');
    $('text-pin').focus();
  }
  return pin;
}

async function sendWithPin(method, url) {
  const pin = boardPin();
  if (!pin) return;
  let reply;
  try {
    const res = await fetch(url, { method: method, headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ pin: pin }) });
    reply = { ok: res.ok, data: await res.json() };
  } catch (e) {
    toast('Delete failed', 'error');
    return;
  }
  if (!reply.ok) { toast('❌ ' + reply.data.error, 'error'); return; }
  if (reply.data.deleted !== undefined) removeBoardEntries([reply.data.deleted]);
  if (reply.data.cleared !== undefined) setBoardEntries([]);
  toast('🗑 Removed', 'success');
}

function onTextListClick(e) {
  const item = e.target.closest('.text-entry');
  if (!item) return;
  const entry = boardEntries.find(x => String(x.id) === item.dataset.id);
  if (!entry) return;
  if (e.target.closest('.text-copy')) {
    copyText(entry.text).then(ok => toast(ok ? '📋 Copied' : 'Copy failed: select the text', ok ? 'info' : 'warning'));
  } else if (e.target.closest('.text-delete')) {
    sendWithPin('DELETE', '/api/text/' + entry.id);
  }
}

export function bindTextBoard() {
  $('text-toggle').addEventListener('click', openTextBoard);
  $('text-close').addEventListener('click', closeTextBoard);
  $('text-send').addEventListener('click', sendText);
  $('text-input').addEventListener('keydown', e => {
    if (e.key === 'Enter' && (e.ctrlKey || e.metaKey)) sendText();
  });
  $('text-list').addEventListener('click', onTextListClick);
  $('text-clear').addEventListener('click', () => sendWithPin('POST', '/api/text/clear'));
  $('text-panel').addEventListener('click', e => { if (e.target === $('text-panel')) closeTextBoard(); });
  document.addEventListener('keydown', e => { if (e.key === 'Escape') closeTextBoard(); });
  loadTextBoard();
}
