'use strict';
// State that the page's scripts share, and the small helpers they all use.

// Filled in by the server when it sends the page.
const LAN_URL = '__LAN_URL__';
const WS_URL = '__WS_URL__';
const LOGO_URI = '__LOGO_URI__';

// Open folder (share-relative, "/"-separated, "" for the share itself).
let currentPath = '';
// Items of the listing drawn last, the selection (paths, kept across folders) and the view.
let currentItems = [];
const selectedItems = new Set();
let viewMode = storageGet('razorezi-view') === 'grid' ? 'grid' : 'list';
// Live link and the PIN modal's target.
let ws = null;
let wsRetry = 0;
let _deleteTarget = '';
let _isBulkDelete = false;
// Whether rows may be dragged onto folder rows (file-ops.js decides).
let rowsDraggable = false;

function $(id) { return document.getElementById(id); }

function el(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

function esc(s) {
  return String(s).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
}

function storageGet(key) {
  try { return localStorage.getItem(key); } catch (e) { return null; }
}

function storageSet(key, value) {
  try { localStorage.setItem(key, value); } catch (e) { /* storage off: the choice lasts this page only */ }
}
