'use strict';
// Uploads of chosen, dropped or whole-folder files, with the progress bar.

function uploadPath(file) {
  if (file.webkitRelativePath) return file.webkitRelativePath;
  return currentPath === '' ? file.name : currentPath + '/' + file.name;
}

function uploadFiles(files) {
  const chosen = Array.from(files || []);
  if (!chosen.length) return;
  const wrap = $('progress-wrap');
  const fill = $('progress-fill');
  const label = $('progress-label');
  wrap.style.display = 'block';
  fill.style.width = '0%';
  label.textContent = 'Uploading ' + chosen.length + ' file(s)…';
  const form = new FormData();
  for (const file of chosen) form.append('file', file, uploadPath(file));
  const xhr = new XMLHttpRequest();
  // The open folder travels too, so that the server stores the files in it.
  xhr.open('POST', '/upload' + (currentPath === '' ? '' : '?dir=' + encodeURIComponent(currentPath)));
  xhr.upload.onprogress = e => {
    if (!e.lengthComputable) return;
    const pct = Math.round(e.loaded / e.total * 100);
    fill.style.width = pct + '%';
    label.textContent = 'Uploading… ' + pct + '%';
  };
  xhr.onload = () => {
    wrap.style.display = 'none';
    clearPickers();
    if (xhr.status !== 200) { toast('Upload failed', 'error'); return; }
    let saved = null;
    try { saved = JSON.parse(xhr.responseText).saved; } catch (e) { saved = null; }
    if (Array.isArray(saved)) toast('✅ Uploaded ' + saved.length + ' file(s)', 'success');
    else toast('Upload failed', 'error');
    loadFiles();
  };
  xhr.onerror = xhr.onabort = xhr.ontimeout = () => {
    wrap.style.display = 'none';
    toast('Upload error', 'error');
  };
  xhr.send(form);
}

function clearPickers() {
  $('file-input').value = '';
  $('folder-input').value = '';
}

