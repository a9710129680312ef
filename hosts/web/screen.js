// The VGA text screen on a canvas of the mode's own 720 x 400 pixels, drawn where the program
// runs (its worker, on the page's canvas handed over to it): each cell the 9 x 16 glyph of its
// PC code in its attribute's colours, only the cells that changed drawn again. The hardware
// cursor and the text for screen readers are the page's (page_screen.js): this tells it where
// the cursor stands, in which colour, and the text of the rows that changed.
'use strict';

class VgaScreen {
  static kGlyphWidth = 9;
  static kGlyphHeight = 16;
  // The VGA's sixteen colours, 0xRRGGBB, in PC colour order.
  static kPalette = [
    0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
    0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff];
  // Text with the blink bit shows for 16 frames of the 70 Hz display and hides for 16.
  static kTextBlinkMs = 16000 / 70;
  // The text for screen readers follows a change after 100 ms, so that a burst of changes is one
  // update, and at most every 500 ms, so that the fake format's counters are read at a pace a
  // listener can follow (and cost the page little).
  static kTextDelayMs = 100;
  static kTextEveryMs = 500;

  // `canvas` is the screen's canvas (an OffscreenCanvas); `font` the base64 of 256 glyphs x 16
  // rows, each a little-endian 16-bit word whose bit x is column x from the left; `characters`
  // the 256 characters the PC codes stand for; `onCursor(state)` hears of each change of the
  // cursor ({ row, col, shown, halfBlock, colour }, colour as 0xRRGGBB), `onText(rows)` of the
  // rows whose text changed ([row, text] pairs, rows from 0).
  constructor(canvas, { font, characters, onCursor, onText }, cols = 80, rows = 25) {
    this.canvas = canvas;
    this.characters = characters;
    this.onCursor = onCursor;
    this.onText = onText;
    this.staleRows = new Uint8Array(rows);
    this.textTimer = null;
    this.textUpdatedAt = -Infinity;
    this.cols = cols;
    this.rows = rows;
    canvas.width = cols * VgaScreen.kGlyphWidth;
    canvas.height = rows * VgaScreen.kGlyphHeight;
    this.context = canvas.getContext('2d', { alpha: false });
    // Until the program draws, the screen is the blue of its border.
    this.context.fillStyle = '#0000aa';
    this.context.fillRect(0, 0, canvas.width, canvas.height);
    this.image = this.context.createImageData(canvas.width, canvas.height);
    this.pixels = new Uint32Array(this.image.data.buffer);
    this.glyphs = VgaScreen.decodeFont(font);
    // What the canvas shows: code and attribute of each cell; -1 where nothing is drawn yet.
    this.shown = new Int16Array(cols * rows * 2).fill(-1);
    this.rgba = VgaScreen.kPalette.map((rgb) =>
      (0xff000000 | (rgb & 0xff) << 16 | (rgb & 0xff00) | (rgb >> 16)) >>> 0);
    this.textBlinkOn = true;
    this.textBlinkTimer = null;
    this.blinkingCells = 0;  // the cells shown with the blink bit
    this.cursorState = { row: 1, col: 1, shown: false, halfBlock: false };
  }

  static decodeFont(font) {
    const bytes = Uint8Array.from(atob(font), (c) => c.charCodeAt(0));
    const rows = new Uint16Array(bytes.length / 2);
    for (let i = 0; i < rows.length; ++i) rows[i] = bytes[2 * i] | bytes[2 * i + 1] << 8;
    return rows;
  }

  // Brings the canvas and the cursor up to the frame: `cells` holds code and attribute per cell;
  // only the rows `firstRow` to `lastRow` (from 0) can differ from what the canvas shows.
  draw(cells, cols, rows, cursorRow, cursorCol, cursorShown, halfBlock, firstRow = 0,
    lastRow = rows - 1) {
    const width = Math.min(cols, this.cols);
    const last = Math.min(lastRow, this.rows - 1);
    let top = this.rows;
    let bottom = -1;
    let left = width;
    let right = -1;
    let textChanged = false;
    for (let row = firstRow; row <= last; ++row) {
      for (let col = 0; col < width; ++col) {
        const from = 2 * (row * cols + col);
        const at = 2 * (row * this.cols + col);
        const code = cells[from];
        const attr = cells[from + 1];
        if (this.shown[at] === code && this.shown[at + 1] === attr) continue;
        const blinked = this.shown[at + 1] >= 0 && (this.shown[at + 1] & 0x80) !== 0;
        if (blinked !== ((attr & 0x80) !== 0)) this.blinkingCells += blinked ? -1 : 1;
        if (this.shown[at] !== code) {
          this.staleRows[row] = 1;
          textChanged = true;
        }
        this.shown[at] = code;
        this.shown[at + 1] = attr;
        this.paintCell(row, col, code, attr);
        top = Math.min(top, row);
        bottom = Math.max(bottom, row);
        left = Math.min(left, col);
        right = Math.max(right, col);
      }
    }
    if (bottom >= 0) this.putCells(top, left, bottom, right);
    if (textChanged && !this.textTimer) {
      const wait = VgaScreen.kTextEveryMs - (performance.now() - this.textUpdatedAt);
      this.textTimer = setTimeout(() => this.updateText(), Math.max(VgaScreen.kTextDelayMs, wait));
    }
    this.keepTextBlinking(this.blinkingCells > 0);
    this.placeCursor({ row: cursorRow, col: cursorCol, shown: cursorShown, halfBlock });
  }

  paintCell(row, col, code, attr) {
    const { kGlyphWidth: w, kGlyphHeight: h } = VgaScreen;
    const background = this.rgba[(attr >> 4) & 7];
    const foreground = (attr & 0x80) && !this.textBlinkOn ? background : this.rgba[attr & 15];
    const stride = this.canvas.width;
    let pixel = row * h * stride + col * w;
    for (let line = 0; line < h; ++line, pixel += stride) {
      const bits = this.glyphs[code * h + line];
      for (let x = 0; x < w; ++x) this.pixels[pixel + x] = (bits >> x) & 1 ? foreground : background;
    }
  }

  // Copies the block of cells from (top, left) to (bottom, right) onto the canvas.
  putCells(top, left, bottom, right) {
    const { kGlyphWidth: w, kGlyphHeight: h } = VgaScreen;
    this.context.putImageData(this.image, 0, 0, left * w, top * h,
      (right - left + 1) * w, (bottom - top + 1) * h);
  }

  // The rows whose text changed, as the characters they show.
  updateText() {
    this.textTimer = null;
    this.textUpdatedAt = performance.now();
    const changed = [];
    for (let row = 0; row < this.rows; ++row) {
      if (!this.staleRows[row]) continue;
      this.staleRows[row] = 0;
      let line = '';
      for (let col = 0; col < this.cols; ++col) {
        const code = this.shown[2 * (row * this.cols + col)];
        line += code >= 0 ? this.characters[code] : ' ';
      }
      changed.push([row, line.trimEnd()]);
    }
    this.onText(changed);
  }

  // One timer at the text blink's rate, only while some cell blinks.
  keepTextBlinking(blinking) {
    if (blinking && !this.textBlinkTimer) {
      this.textBlinkTimer = setInterval(() => this.toggleTextBlink(), VgaScreen.kTextBlinkMs);
    } else if (!blinking && this.textBlinkTimer) {
      clearInterval(this.textBlinkTimer);
      this.textBlinkTimer = null;
      this.textBlinkOn = true;
    }
  }

  toggleTextBlink() {
    this.textBlinkOn = !this.textBlinkOn;
    for (let row = 0; row < this.rows; ++row) {
      for (let col = 0; col < this.cols; ++col) {
        const at = 2 * (row * this.cols + col);
        if (this.shown[at + 1] & 0x80) this.paintCell(row, col, this.shown[at], this.shown[at + 1]);
      }
    }
    this.putCells(0, 0, this.rows - 1, this.cols - 1);
  }

  // The cursor is in the text colour of its cell.
  placeCursor(state) {
    const old = this.cursorState;
    const attr = this.shown[2 * ((state.row - 1) * this.cols + state.col - 1) + 1];
    const colour = attr >= 0 ? VgaScreen.kPalette[attr & 15] : 0xaaaaaa;
    if (old.row === state.row && old.col === state.col && old.shown === state.shown &&
        old.halfBlock === state.halfBlock && old.colour === colour) return;
    this.cursorState = { ...state, colour };
    this.onCursor(this.cursorState);
  }

  hideCursor() {
    this.placeCursor({ ...this.cursorState, shown: false });
  }

  // For the tests: what the screen shows, row by row, as { code, attr } cells, and the cursor.
  snapshot() {
    const cells = [];
    for (let row = 0; row < this.rows; ++row) {
      const line = [];
      for (let col = 0; col < this.cols; ++col) {
        const at = 2 * (row * this.cols + col);
        line.push({ code: this.shown[at], attr: this.shown[at + 1] });
      }
      cells.push(line);
    }
    const { row, col, shown, halfBlock } = this.cursorState;
    return { cells, cursor: { row, col, shown, halfBlock } };
  }
}
