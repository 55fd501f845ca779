// The row window of the file list, which the listing draws and the thumbnails follow.
import { $ } from './dom.js';
import { RowWindow } from './row-window.js';

export const rowWindow = new RowWindow($('file-list'));
