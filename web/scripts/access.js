// The share's access mode, as the server wrote it into the page: the header
// names it, and whatever the mode cannot do is hidden. In a drop box the
// page shows only the upload area and the files sent from it this visit; a
// pin share asks for the PIN before anything else.
import { $, el } from './dom.js';
import { postJson } from './api.js';

export const ACCESS = (document.querySelector('meta[name="razorezi-access"]') || {}).content || 'full';
const ACCESS_LABELS = { full: 'Full access', view: '👁 View only', dropbox: '📥 Drop box', pin: '🔒 PIN protected' };

// What the page offers in each mode.
export function accessAllows(what) {
  const rules = {
    browse: ACCESS !== 'dropbox',
    upload: ACCESS !== 'view',
    manage: ACCESS === 'full' || ACCESS === 'pin',
  };
  return rules[what] === true;
}

function showAccessMode() {
  document.body.dataset.access = ACCESS;
  const badge = el('div', 'access-badge', ACCESS_LABELS[ACCESS] || ACCESS);
  badge.id = 'access-badge';
  badge.title = 'What visitors may do here';
  document.querySelector('.header-info').appendChild(badge);
  if (!accessAllows('upload')) hideAll(['#drop-zone', '#bar-upload'], el => el.closest('.card') || el);
  if (!accessAllows('browse')) hideAll(['#file-list-section', '#batch-bar', '#bar-refresh', '#ws-status-bar']);
  if (!accessAllows('manage')) hideAll(['#bar-pin', '#batch-bar .del', '#text-pin', '#text-clear']);
  // The board is read like the folder and written like an upload.
  if (!accessAllows('browse')) hideAll(['#text-toggle']);
  if (!accessAllows('upload')) hideAll(['#text-input', '#text-send']);
  if (ACCESS === 'dropbox') showSentList();
}

function hideAll(selectors, pick = el => el) {
  for (const selector of selectors) {
    const found = document.querySelector(selector);
    if (found) pick(found).classList.add('access-hidden');
  }
}

// The files this page sent during this visit, kept in the page only.
const sentThisVisit = [];

function showSentList() {
  const card = el('div', 'card sent-card');
  card.id = 'sent-card';
  card.append(el('div', 'card-title', '📤 Sent from this page'), el('div', 'sent-list'));
  card.lastChild.id = 'sent-list';
  $('app').appendChild(card);
  drawSentList();
}

export function noteSentFile(name, size) {
  if (ACCESS !== 'dropbox') return;
  sentThisVisit.push({ name, size });
  drawSentList();
}

function drawSentList() {
  const list = $('sent-list');
  if (!list) return;
  if (!sentThisVisit.length) {
    list.replaceChildren(el('div', 'sent-empty', 'Nothing sent yet. Files you send appear here.'));
    return;
  }
  list.replaceChildren(...sentThisVisit.map(file => {
    const row = el('div', 'sent-row');
    row.append(el('span', 'sent-name', file.name), el('span', 'sent-size', humanBytes(file.size)));
    return row;
  }));
}

function humanBytes(size) {
  const units = ['B', 'KB', 'MB', 'GB', 'TB'];
  let value = Number(size) || 0;
  let unit = 0;
  while (value >= 1024 && unit < units.length - 1) { value /= 1024; unit++; }
  return value.toFixed(1) + ' ' + units[unit];
}

// A pin share without a session for this visitor: the PIN form covers the page.
async function askForSessionIfNeeded() {
  if (ACCESS !== 'pin') return;
  let status = 0;
  try { status = (await fetch('/api/meta')).status; } catch (e) { return; }
  if (status === 401) openSessionForm();
}

function openSessionForm() {
  const overlay = el('div', 'session-overlay');
  overlay.id = 'session-overlay';
  const card = el('div', 'pin-card');
  const input = el('input', 'pin-input');
  Object.assign(input, { type: 'password', id: 'session-pin', placeholder: '••••', autocomplete: 'off' });
  input.setAttribute('inputmode', 'numeric');
  const go = el('button', 'btn btn-primary', 'Open');
  go.type = 'button';
  go.id = 'session-open';
  const said = el('p', 'session-said', 'This share asks for its PIN before it shows anything.');
  card.append(el('h3', '', '🔒 Enter the PIN'), said, input, go);
  overlay.appendChild(card);
  document.body.appendChild(overlay);
  setTimeout(() => input.focus(), 50);
  const open = async () => {
    const reply = await postJson('/api/session', { pin: input.value }).catch(() => null);
    if (reply && reply.ok) { location.reload(); return; }
    said.textContent = reply ? reply.data.error : 'The share did not answer';
    input.value = '';
  };
  go.addEventListener('click', open);
  input.addEventListener('keydown', e => { if (e.key === 'Enter') open(); });
}

// Shows the mode, hides what it cannot do, and asks a pin share's visitor for the PIN.
export function startAccessMode() {
  showAccessMode();
  askForSessionIfNeeded();
}
