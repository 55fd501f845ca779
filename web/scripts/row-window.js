// Draws only the cells (rows or tiles) of #file-list that are in view, plus
// a screen above and below; the list's padding stands in for the cells not
// drawn, so the page keeps its full height and its scroll position. Every
// cell gets the height of the tallest kind among them, measured once per
// draw, which puts cell i at row floor(i / columns) without drawing the rest.
//
//   rowWindow.show(count, cellHtml, probeHtml, still)  draws a new set of cells (still: without the entry animation)
//   rowWindow.cell(i)                           the element of cell i, if drawn
//   rowWindow.inView()                          the cells in view: [first, end)
//   rowWindow.onLeave = element => ...          told of each cell taken out
//   rowWindow.onScroll = () => ...              told when the view moved (a scroll, a new width)

const WINDOW_MARGIN_SCREENS = 1;

export class RowWindow {
  constructor(list) {
    this.list = list;
    this.count = 0;
    this.cellHtml = null;
    this.probeHtml = '';
    this.columns = 1;
    this.pitch = 0;
    this.gap = 0;
    this.first = 0;
    this.end = 0;
    this.frame = 0;
    this.width = 0;
    this.onLeave = () => {};
    this.onScroll = () => {};
    window.addEventListener('scroll', () => this.schedule(), { passive: true });
    window.addEventListener('resize', () => this.schedule(), { passive: true });
    new ResizeObserver(() => this.remeasureOnNewWidth()).observe(list);
  }

  show(count, cellHtml, probeHtml, still = false) {
    this.count = count;
    this.cellHtml = cellHtml;
    this.probeHtml = probeHtml;
    this.measure();
    this.redraw(still);
  }

  // Leaves the list to other content (the empty state): nothing is drawn by the window.
  clear() {
    this.takeOut(this.first, this.end);
    this.count = 0;
    this.first = this.end = 0;
    this.list.style.removeProperty('padding-top');
    this.list.style.removeProperty('padding-bottom');
    this.list.style.removeProperty('--cell-height');
  }

  cell(i) {
    return i >= this.first && i < this.end ? this.list.children[i - this.first] : null;
  }

  schedule() {
    if (this.frame || !this.count) return;
    this.frame = requestAnimationFrame(() => {
      this.frame = 0;
      this.draw(true);
      this.onScroll();
    });
  }

  // The probe is laid out beside the list, out of the flow and unseen, at
  // the width of one column.
  measure() {
    const list = this.list;
    const style = getComputedStyle(list);
    const tracks = list.classList.contains('grid') ? style.gridTemplateColumns.split(' ').filter(Boolean) : [];
    this.columns = Math.max(1, tracks.length);
    this.width = list.clientWidth;
    list.insertAdjacentHTML('beforeend', this.probeHtml);
    const probe = list.lastElementChild;
    const width = tracks.length ? parseFloat(tracks[0]) : list.clientWidth;
    probe.setAttribute('data-still', '');
    probe.style.cssText = 'position:absolute;visibility:hidden;height:auto;width:' + width + 'px';
    const height = probe.getBoundingClientRect().height;
    this.gap = tracks.length ? parseFloat(style.rowGap) || 0 : parseFloat(getComputedStyle(probe).marginBottom) || 0;
    probe.remove();
    this.pitch = height + this.gap;
    list.style.setProperty('--cell-height', height + 'px');
  }

  // A change of width can change the number of columns and a tile's height.
  remeasureOnNewWidth() {
    if (!this.count || this.list.clientWidth === this.width) return;
    this.measure();
    this.redraw(true);
    this.onScroll();
  }

  // Every cell drawn anew. The wanted cells are worked out while the old
  // ones still hold the page's height, so the scroll position never shrinks.
  redraw(still) {
    const wanted = this.wanted();
    this.takeOut(this.first, this.end);
    this.first = this.end = 0;
    this.place(wanted, still);
  }

  draw(still) {
    const wanted = this.wanted();
    if (wanted[0] !== this.first || wanted[1] !== this.end) this.place(wanted, still);
  }

  wanted() { return this.range(window.innerHeight * WINDOW_MARGIN_SCREENS); }

  // The cells in view, without the margin.
  inView() { return this.count ? this.range(0) : [0, 0]; }

  range(margin) {
    const top = this.list.getBoundingClientRect().top;
    const view = window.innerHeight;
    const rows = Math.ceil(this.count / this.columns);
    const firstRow = Math.min(rows, Math.max(0, Math.floor((-top - margin) / this.pitch)));
    const endRow = Math.min(rows, Math.max(firstRow, Math.ceil((view - top + margin) / this.pitch)));
    return [firstRow * this.columns, Math.min(this.count, endRow * this.columns)];
  }

  // Brings the drawn cells to the wanted ones: those that stay are kept as
  // they are (a thumbnail keeps loading), the others go or come.
  place([first, end], still) {
    if (first >= this.end || end <= this.first) {
      this.takeOut(this.first, this.end);
      this.list.innerHTML = this.markup(first, end);
      if (still) this.keepStill(this.list.children);
    } else {
      this.takeOut(this.first, first);
      this.takeOut(end, this.end);
      this.bringIn(first, this.first, 'afterbegin', still);
      this.bringIn(this.end, end, 'beforeend', still);
    }
    this.first = first;
    this.end = end;
    this.pad();
  }

  // Cells [from, to) leave, from whichever end of the drawn run they are at.
  takeOut(from, to) {
    for (let i = Math.max(from, this.first); i < Math.min(to, this.end); i++) {
      const element = from === this.first ? this.list.firstElementChild : this.list.lastElementChild;
      if (!element) return;
      element.remove();
      this.onLeave(element);
    }
  }

  bringIn(from, to, where, still) {
    if (from >= to) return;
    const before = this.list.children.length;
    this.list.insertAdjacentHTML(where, this.markup(from, to));
    if (!still) return;
    const added = [...this.list.children].slice(where === 'afterbegin' ? 0 : before, where === 'afterbegin' ? to - from : undefined);
    this.keepStill(added);
  }

  // Cells that come in by scrolling (or a new filter) do not play the entry animation of a draw.
  keepStill(elements) {
    for (const element of elements) element.setAttribute('data-still', '');
  }

  markup(from, to) {
    const parts = [];
    for (let i = from; i < to; i++) parts.push(this.cellHtml(i));
    return parts.join('');
  }

  pad() {
    const rows = Math.ceil(this.count / this.columns);
    const firstRow = this.first / this.columns;
    const endRow = Math.ceil(this.end / this.columns);
    this.list.style.paddingTop = firstRow * this.pitch + 'px';
    this.list.style.paddingBottom = (rows - Math.max(endRow, firstRow)) * this.pitch + 'px';
  }
}
