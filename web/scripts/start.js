// Start-up, then the bindings of every control: the page's entry module,
// which every other module of the page is reached from.
import { $, el } from './dom.js';
import { storageGet } from './storage.js';
import { LAN_URL, LOGO_URI } from './server-values.js';
import { setTheme, toggleTheme, keepInstallOffer, promptInstall } from './page-frame.js';
import { loadFiles, setViewMode, showViewMode, onFilterInput } from './listing.js';
import { onListClick } from './list-clicks.js';
import { onThumbError } from './thumbnails.js';
import { toggleMaster, clearSelection } from './selection.js';
import { closePreview } from './preview.js';
import { bulkDownload, copyShareLink } from './share-actions.js';
import { openBulkDelete, closePinModal, confirmDelete } from './delete.js';
import { connectWS } from './live-link.js';
import { openAbout, closeAbout, setPinPrompt, scrollToTop } from './about.js';
import { uploadFiles, droppedFiles } from './uploads.js';
import { retryUploadsNow, uploadsOnTheirWay } from './upload-queue.js';
import { retryCancelsNow, resumeCancels } from './upload-cancels.js';
import { forgetExpiredUploads } from './upload-memory.js';
import { startUploadPanel, onUploadRowClick, onCancelAllUploads } from './upload-panel.js';
import { keepScreenAwake } from './screen-awake.js';
import { ACCESS, startAccessMode } from './access.js';
import { bindFileOps } from './file-ops.js';
import { bindTextBoard } from './text-board.js';

function init() {
  const logo = el('img');
  logo.src = LOGO_URI;
  logo.alt = 'Razorezi';
  $('logo-wrap').appendChild(logo);
  $('lan-url-display').textContent = LAN_URL;
  $('share-url-text').textContent = LAN_URL;
  $('qr-img').src = '/qr?' + Date.now();
  setTheme(storageGet('razorezi-theme') || 'dark');
  if ('serviceWorker' in navigator) navigator.serviceWorker.register('/sw.js').catch(() => {});
  window.addEventListener('beforeinstallprompt', keepInstallOffer);
  $('install-btn').addEventListener('click', promptInstall);
  loadFiles();
  // A drop box's hub refuses its visitors: nothing to watch there.
  if (ACCESS !== 'dropbox') connectWS();
  $('about-toggle').addEventListener('click', openAbout);
}

function bindFileBrowser() {
  showViewMode();
  $('view-list').addEventListener('click', () => setViewMode('list'));
  $('view-grid').addEventListener('click', () => setViewMode('grid'));
  $('file-filter').addEventListener('input', onFilterInput);
  $('file-list').addEventListener('click', onListClick);
  $('file-list').addEventListener('error', onThumbError, true);
  $('master-select').addEventListener('change', e => toggleMaster(e.target.checked));
  document.querySelector('#batch-bar .dl').addEventListener('click', bulkDownload);
  document.querySelector('#batch-bar .del').addEventListener('click', openBulkDelete);
  document.querySelector('#batch-bar .clear').addEventListener('click', clearSelection);
  $('p-close').addEventListener('click', closePreview);
  $('preview-modal').addEventListener('click', e => { if (e.target === $('preview-modal')) closePreview(); });
}

function bindUploads() {
  startUploadPanel();
  const fileInput = $('file-input');
  const folderInput = $('folder-input');
  const dropZone = $('drop-zone');
  dropZone.addEventListener('click', e => { if (e.target !== fileInput) fileInput.click(); });
  dropZone.addEventListener('dragover', e => { e.preventDefault(); dropZone.classList.add('dragover'); });
  dropZone.addEventListener('dragleave', () => dropZone.classList.remove('dragover'));
  dropZone.addEventListener('drop', e => {
    e.preventDefault();
    dropZone.classList.remove('dragover');
    const files = droppedFiles(e.dataTransfer);
    if (files.length) uploadFiles(files);
  });
  fileInput.addEventListener('change', () => { if (fileInput.files.length) uploadFiles(fileInput.files); });
  folderInput.addEventListener('change', () => { if (folderInput.files.length) uploadFiles(folderInput.files); });
  $('upload-btn').addEventListener('click', () => fileInput.click());
  $('upload-rows').addEventListener('click', onUploadRowClick);
  $('upload-cancel-all').addEventListener('click', onCancelAllUploads);
  // Back online, or back in view: files and cancels waiting to try again go at once.
  window.addEventListener('online', () => { retryUploadsNow(); retryCancelsNow(); });
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState !== 'visible') return;
    retryUploadsNow();
    retryCancelsNow();
    keepScreenAwake(uploadsOnTheirWay());
  });
  forgetExpiredUploads();
  resumeCancels();
  $('folder-btn').addEventListener('click', () => folderInput.click());
  $('bar-upload').addEventListener('click', () => fileInput.click());
}

function bindActionsAndKeys() {
  $('theme-toggle').addEventListener('click', toggleTheme);
  document.querySelector('.about-close').addEventListener('click', closeAbout);
  $('copy-url-btn').addEventListener('click', copyShareLink);
  $('pin-confirm-btn').addEventListener('click', confirmDelete);
  $('pin-cancel-btn').addEventListener('click', closePinModal);
  $('pin-input').addEventListener('keydown', e => { if (e.key === 'Enter') confirmDelete(); });
  document.addEventListener('keydown', e => {
    if (e.key !== 'Escape') return;
    closePreview();
    closePinModal();
  });
  $('bar-refresh').addEventListener('click', loadFiles);
  $('bar-pin').addEventListener('click', setPinPrompt);
  $('bar-top').addEventListener('click', scrollToTop);
}

startAccessMode();
bindFileOps();
init();
bindActionsAndKeys();
bindFileBrowser();
bindUploads();
bindTextBoard();
