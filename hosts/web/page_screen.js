// The screen's parts that stay on the page while the program draws the canvas in its worker: the
// hardware cursor, an element over the canvas that blinks by a CSS animation alone, and the
// screen's text, a row per line in an element of its own, for screen readers.
'use strict';

class PageScreen {
  static kGlyphWidth = 9;
  static kGlyphHeight = 16;
  // The cursor's scan lines in the 16-line cell: the underline, and the lower half in insert mode.
  static kCursorLines = { underline: [14, 15], halfBlock: [8, 15] };

  constructor(cursor, text, cols = 80, rows = 25) {
    this.cursor = cursor;
    this.rowTexts = Array.from({ length: rows }, () => text.appendChild(document.createElement('div')));
    this.width = cols * PageScreen.kGlyphWidth;
    this.height = rows * PageScreen.kGlyphHeight;
  }

  // The cursor covers its scan lines of the cell, in the cell's text colour (0xRRGGBB).
  placeCursor({ row, col, shown, halfBlock, colour }) {
    const style = this.cursor.style;
    style.display = shown ? 'block' : 'none';
    if (!shown) return;
    const [first, last] = PageScreen.kCursorLines[halfBlock ? 'halfBlock' : 'underline'];
    const { kGlyphWidth: w, kGlyphHeight: h } = PageScreen;
    const percent = (value, whole) => `${(100 * value) / whole}%`;
    style.left = percent((col - 1) * w, this.width);
    style.width = percent(w, this.width);
    style.top = percent((row - 1) * h + first, this.height);
    style.height = percent(last - first + 1, this.height);
    style.background = '#' + colour.toString(16).padStart(6, '0');
  }

  hideCursor() {
    this.cursor.style.display = 'none';
  }

  // The rows whose text changed: [row, text] pairs, rows from 0.
  showText(rows) {
    for (const [row, text] of rows) this.rowTexts[row].textContent = text;
  }
}
