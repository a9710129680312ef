// Paints the same frames both ways and times them: the page's VgaScreen.draw (screen.js, as the
// page ships it) and the shared C++ painter compiled to WebAssembly, whose changed cells are put
// on the canvas with one putImageData, as the page's own are. Each side gets its frames in the
// same order: two different whole screens in turn (every cell changes), then the 2,476 steps of
// a FORMAT (the counters' cells change). The page's side includes its note of the rows whose
// text changed, for its screen-reader text (a comparison per cell), which the shared side has
// not got.
'use strict';

const kCols = 80;
const kRows = 25;

function screenOf(seed) {
  const cells = new Uint8Array(kCols * kRows * 2);
  for (let i = 0; i < kCols * kRows; ++i) {
    cells[2 * i] = 32 + ((i * 7 + seed) % 95);
    cells[2 * i + 1] = 0x17;
  }
  return cells;
}

function formatSteps() {
  const steps = [];
  const base = screenOf(0);
  for (let head = 1; head <= 619; ++head) {
    for (let cylinder = 1; cylinder <= 4; ++cylinder) {
      const cells = base.slice();
      const put = (col, text) => {
        for (let k = 0; k < text.length; ++k) cells[2 * (20 * kCols + col + k)] = text.charCodeAt(k);
      };
      put(5, ` ${head} `);
      put(19, ` ${cylinder} `);
      steps.push(cells);
    }
  }
  return steps;
}

function timeEach(frames, draw, rows) {
  const start = performance.now();
  for (const cells of frames) draw(cells, rows);
  return (performance.now() - start) / frames.length;
}

async function compare() {
  const page = new VgaScreen(document.getElementById('page'), {
    font: fakecmdVgaFont, characters: fakecmdPcCharacters, onCursor() {}, onText() {} });
  // The page's host tells it which rows changed (it compares them in WebAssembly): the whole
  // screen for a whole screen, the counters' row for a format step; that comparison is not
  // counted here.
  const drawPage = (cells, rows = [0, kRows - 1]) =>
    page.draw(cells, kCols, kRows, 1, 1, false, false, rows[0], rows[1]);

  const module = await createPainter();
  const canvas = document.getElementById('shared');
  const context = canvas.getContext('2d', { alpha: false, desynchronized: true });
  const cellsAt = module._Cells();
  const dirtyAt = module._Dirty() >> 2;
  let image = null;
  const drawShared = (cells) => {
    module.HEAPU8.set(cells, cellsAt);
    if (module._Paint() === 0) return;
    const [top, left, bottom, right] = module.HEAP32.subarray(dirtyAt, dirtyAt + 4);
    // One image over the module's pixels, made again only where its memory has grown.
    if (!image || image.data.buffer !== module.HEAPU8.buffer) {
      image = new ImageData(
        new Uint8ClampedArray(module.HEAPU8.buffer, module._Pixels(), 720 * 400 * 4), 720, 400);
    }
    context.putImageData(image, 0, 0, left * 9, top * 16, (right - left + 1) * 9,
      (bottom - top + 1) * 16);
  };

  const whole = [];
  for (let i = 0; i < 200; ++i) whole.push(screenOf(i % 2 ? 1 : 2));
  const steps = formatSteps();
  const results = {};
  for (const [name, draw] of [['page', drawPage], ['shared', drawShared]]) {
    draw(screenOf(3));  // warm up: the first paint of each
    timeEach(whole.slice(0, 20), draw);
    results[name] = { wholeMs: timeEach(whole, draw), stepMs: timeEach(steps, draw, [20, 20]) };
  }
  return results;
}

window.paintersCompared = compare();
