// The live link to the server's notification hub: every refresh event
// reloads the listing; the text board's events go to the board.
import { $ } from './dom.js';
import { WS_URL } from './server-values.js';
import { loadFiles } from './listing.js';
import { onBoardEvent, onLiveLinkOpen } from './text-board.js';

// The socket of the link, and the failed attempts in a row: the wait before the next one grows with them.
let ws = null;
let wsRetry = 0;

export function connectWS() {
  let socket;
  try {
    socket = new WebSocket(WS_URL);
  } catch (e) {
    setWS(false);
    return;
  }
  ws = socket;
  socket.onopen = () => { wsRetry = 0; setWS(true); onLiveLinkOpen(); };
  socket.onmessage = e => {
    let msg;
    try { msg = JSON.parse(e.data); } catch (err) { return; }
    if (msg && msg.event === 'refresh') loadFiles();
    else if (msg) onBoardEvent(msg);
  };
  socket.onclose = () => {
    setWS(false);
    wsRetry = Math.min(wsRetry + 1, 10);
    setTimeout(connectWS, Math.min(1000 * wsRetry, 8000));
  };
  socket.onerror = () => socket.close();
}

// Whether the link is open, so that the hub's refresh events arrive.
export function liveLinkOpen() {
  return ws !== null && ws.readyState === WebSocket.OPEN;
}

function setWS(ok) {
  $('ws-dot').classList.toggle('connected', ok);
  $('ws-status-dot').style.background = ok ? 'var(--success)' : 'var(--danger)';
  $('ws-status-text').textContent = ok ? 'Real-time updates active ✓' : 'Reconnecting to real-time server…';
}

