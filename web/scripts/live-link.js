'use strict';
// The live link to the server's notification hub: every refresh event
// reloads the listing; the text board's events go to the board.

function connectWS() {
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

function liveLinkOpen() {
  return ws !== null && ws.readyState === WebSocket.OPEN;
}

function setWS(ok) {
  $('ws-dot').classList.toggle('connected', ok);
  $('ws-status-dot').style.background = ok ? 'var(--success)' : 'var(--danger)';
  $('ws-status-text').textContent = ok ? 'Real-time updates active ✓' : 'Reconnecting to real-time server…';
}

