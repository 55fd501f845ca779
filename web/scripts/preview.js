// The preview modal: pictures, video, PDF and text of one item.
import { $, el, esc } from './dom.js';
import { dlUrl } from './api.js';

const TEXT_TYPES = ['application/javascript', 'application/json'];

// Each opening (and closing) of the preview starts a new showing; content
// that arrives for an older one is dropped.
let previewShowing = 0;
let previewObjectUrl = null;

export function openPreview(path, name, mime, size) {
  const url = dlUrl(path);
  const type = String(mime ?? '');
  const showing = endPreviewShowing();
  $('p-title').textContent = name;
  $('p-size').textContent = size;
  const link = $('p-dl-link');
  link.href = url;
  link.download = name;
  const content = $('p-content');
  content.replaceChildren(el('div', null, 'Loading...'));
  $('preview-modal').classList.add('open');
  if (type.startsWith('image/')) {
    const img = el('img');
    img.alt = name;
    img.src = url;
    content.replaceChildren(img);
  } else if (type.startsWith('video/')) {
    content.replaceChildren(videoPlayer(url, type));
  } else if (type === 'application/pdf') {
    showDocument(content, url, showing);
  } else if (type.startsWith('text/') || TEXT_TYPES.includes(type)) {
    fetch(url).then(res => res.text()).then(
      text => { if (showing === previewShowing) content.innerHTML = '<div class="preview-text">' + esc(text) + '</div>'; },
      () => { if (showing === previewShowing) content.innerHTML = '<div>Failed to load content</div>'; });
  } else {
    content.innerHTML = '<div class="no-preview"><div class="no-preview-icon">📄</div>' +
      '<p>No preview available for this file type.</p><p class="no-preview-type">' + esc(type) + '</p></div>';
  }
}

function videoPlayer(url, type) {
  const video = el('video');
  video.controls = true;
  video.autoplay = true;
  video.playsInline = true;
  const source = el('source');
  source.src = url;
  source.type = type;
  video.append(source, 'Your browser does not support the video tag.');
  return video;
}

// A frame showing the document. A whole file comes as an attachment, which a
// frame hands to the download manager instead of showing, so the frame shows
// the fetched bytes through an object address, released with the preview.
function showDocument(content, url, showing) {
  fetch(url).then(res => {
    if (!res.ok) throw new Error('HTTP ' + res.status);
    return res.blob();
  }).then(blob => {
    if (showing !== previewShowing) return;
    previewObjectUrl = URL.createObjectURL(new Blob([blob], { type: 'application/pdf' }));
    const frame = el('iframe');
    frame.src = previewObjectUrl;
    content.replaceChildren(frame);
  }).catch(() => {
    if (showing === previewShowing) content.innerHTML = '<div>Failed to load content</div>';
  });
}

// Ends the current showing: late content is dropped, a document's bytes freed.
function endPreviewShowing() {
  if (previewObjectUrl) URL.revokeObjectURL(previewObjectUrl);
  previewObjectUrl = null;
  return ++previewShowing;
}

export function closePreview() {
  endPreviewShowing();
  $('p-content').replaceChildren();
  $('preview-modal').classList.remove('open');
}

