// The browser edition in a real browser: the page built at pace 0, served on 127.0.0.1 and
// driven with real key presses in headless Chromium; the screen read back from the page's
// terminal, the files from the page's own file system, the pixels from a screenshot.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import {
  cursor, kBlue, kCols, kLightGrey, kRows, openPage, screenCells, screenLines,
  screenshotPixels, startSession, typeSteps, waitForEnd, waitForScreen,
} from './driver.mjs';

const site = process.env.FAKECMD_WEB_SITE;
assert.ok(site, 'FAKECMD_WEB_SITE names the built page');

const kPrompt = 'C:\\>';
const kDirListing = [
  '',
  ' Volume in Drive C is MEMOREX AT',
  ' Directory of  C:\\',
  '',
  'CONFIG   SYS       45   1-10-90   3:11p',
  'AUTOEXEC BAT       78   1-10-90   4:51p',
  'COMMAND  COM    25276   7-24-87  12:00a',
  '        3 File(s)  20104673 bytes free',
  '',
];
const kFormatScreen = [
  '',
  'WARNING, ALL DATA ON NON-REMOVEABLE DISK',
  'DRIVE C: WILL BE LOST!',
  'Proceed with Format (Y/N)?  Y',
  '',
];
const kHitAnyKey = 'Hit any key to return to system';
const kJunk = '/C/JUNK.FIL';
const kSteps = 619 * 4;

let session;
before(async () => { session = await startSession(site); });
after(async () => { await session?.close(); });

// The lines from the first one on, blank lines at the end dropped.
function written(lines) {
  const copy = [...lines];
  while (copy.length && copy[copy.length - 1] === '') copy.pop();
  return copy;
}

function showsPromptAfter(lines, rows) {
  return written(lines).length === rows + 1 && written(lines)[rows] === kPrompt;
}

describe('start screen', () => {
  it('is the prompt on a blue screen, cell for cell, with the cursor after it', async () => {
    const { page, problems, requested } = await openPage(session);
    const cells = await screenCells(page);
    for (let row = 0; row < kRows; ++row) {
      for (let col = 0; col < kCols; ++col) {
        const expected = row === 0 && col < kPrompt.length ? kPrompt[col] : ' ';
        const at = `row ${row + 1} column ${col + 1}`;
        assert.equal(cells[row][col].ch, expected, at);
        assert.equal(cells[row][col].bg, kBlue, at);
        // A blank shows only its background; the text colour counts where there is text.
        if (expected !== ' ') assert.equal(cells[row][col].fg, kLightGrey, at);
        assert.equal(cells[row][col].blink, false, at);
      }
    }
    assert.deepEqual(await cursor(page), { row: 1, col: kPrompt.length + 1, hidden: false });
    assert.deepEqual(problems, []);
    // Everything the page loads comes from where the page itself came from.
    const foreign = requested.filter(
      (url) => !url.startsWith(session.server.url) && !url.startsWith('data:'));
    assert.deepEqual(foreign, []);
    await page.close();
  });
});

describe('commands', () => {
  const cases = [
    { name: 'DIR prints the listing', typed: 'dir', answer: kDirListing },
    { name: 'DIR in capitals', typed: 'DIR', answer: kDirListing },
    { name: 'anything else is a bad command', typed: 'copy a b',
      answer: ['', 'Bad command or file name', ''] },
    { name: 'CLS clears the screen', typed: 'cls', cleared: true },
    { name: 'CLS in mixed case', typed: 'cLs', cleared: true },
  ];
  for (const { name, typed, answer, cleared } of cases) {
    it(name, async () => {
      const { page } = await openPage(session);
      await typeSteps(page, [typed, ['Enter']]);
      const expected = cleared ? ['', kPrompt] : [kPrompt + typed, ...answer, kPrompt];
      const lines = await waitForScreen(page,
        (shown) => written(shown).length === expected.length && written(shown).at(-1) === kPrompt);
      assert.deepEqual(written(lines), expected);
      const cells = await screenCells(page);
      assert.ok(cells.flat().every((cell) => cell.bg === kBlue));
      assert.ok(cells.flat().every((cell) => cell.ch === ' ' || cell.fg === kLightGrey));
      await page.close();
    });
  }
});

describe('fake format', () => {
  it('runs every step on JUNK.FIL in the page\'s file system and leaves it empty', async () => {
    // Counts the file calls on JUNK.FIL as the program makes them.
    const { page } = await openPage(session, {
      beforeStart: (module) => {
        const FS = module.FS;
        const calls = { opens: 0, writes: [], closes: 0 };
        window.junkCalls = calls;
        const isJunk = (stream) => stream && /\/JUNK\.FIL$/.test(stream.path || '');
        const open = FS.open;
        FS.open = function (...args) {
          const stream = open.apply(this, args);
          if (isJunk(stream)) calls.opens++;
          return stream;
        };
        const write = FS.write;
        FS.write = function (stream, buffer, offset, length, ...rest) {
          if (isJunk(stream)) calls.writes.push(Array.from(buffer.subarray(offset, offset + length)));
          return write.call(this, stream, buffer, offset, length, ...rest);
        };
        const close = FS.close;
        FS.close = function (stream) {
          if (isJunk(stream)) calls.closes++;
          return close.call(this, stream);
        };
      },
    });
    await typeSteps(page, ['format', ['Enter']]);
    const lines = await waitForScreen(page, (shown) => showsPromptAfter(shown, 7));
    assert.deepEqual(written(lines),
      ['C:\\>format', ...kFormatScreen, 'Head: 619 Cylinder: 4', kPrompt]);
    const files = await page.evaluate((junk) => {
      const FS = window.fakecmdModule.FS;
      return { names: FS.readdir('/C'), size: FS.stat(junk).size, calls: window.junkCalls };
    }, kJunk);
    assert.deepEqual(files.names.filter((name) => name !== '.' && name !== '..'), ['JUNK.FIL']);
    assert.equal(files.size, 0);
    // One open and close per step, and one more pair where the first step creates the file.
    assert.equal(files.calls.opens, kSteps + 1);
    assert.equal(files.calls.closes, kSteps + 1);
    assert.ok(files.calls.writes.length > 0);
    for (const bytes of files.calls.writes) assert.deepEqual(bytes, [13, 10]);
    await page.close();
  });
});

describe('editing keys', () => {
  // Each case types at the prompt; the line then shows `line` and Enter runs it.
  const cases = [
    { name: 'Left and overwrite', steps: ['dxr', ['ArrowLeft'], ['ArrowLeft'], 'i'], line: 'dir' },
    { name: 'Insert puts a character in', steps: ['dr', ['ArrowLeft'], ['Insert'], 'i'],
      line: 'dir' },
    { name: 'Home and Delete', steps: ['xdir', ['Home'], ['Delete']], line: 'dir' },
    { name: 'Backspace', steps: ['dirt', ['Backspace']], line: 'dir' },
    // Esc is a lone ESC byte: the next key must come after the wait that tells it from a
    // sequence, as a person's would; the typed text shows first, so that the wait for the
    // erased line cannot be met before the text is there.
    { name: 'Esc erases the line', steps: ['copy', { shows: 'copy' }, ['Escape'], { shows: '' }, 'dir'],
      line: 'dir' },
    { name: 'End after Home', steps: ['di', ['Home'], ['End'], 'r'], line: 'dir' },
    { name: 'Right over the text', steps: ['dor', ['Home'], ['ArrowRight'], 'i'], line: 'dir' },
    { name: 'Ctrl+End erases to the end', steps: ['dirty', ['ArrowLeft'], ['ArrowLeft'],
      ['Control', 'End']], line: 'dir' },
  ];
  for (const { name, steps, line } of cases) {
    it(name, async () => {
      const { page } = await openPage(session);
      await typeSteps(page, steps);
      await waitForScreen(page, (shown) => shown[0] === kPrompt + line);
      await typeSteps(page, [['Enter']]);
      const lines = await waitForScreen(page, (shown) => showsPromptAfter(shown, 10));
      assert.deepEqual(written(lines), [kPrompt + line, ...kDirListing, kPrompt]);
      await page.close();
    });
  }
});

describe('break and the end', () => {
  const cases = [
    { name: 'Ctrl+C at an empty prompt', steps: [['Control', 'c']], row: `${kPrompt}*Break*` },
    { name: 'Ctrl+C after dir', steps: ['dir', ['Control', 'c']], row: `${kPrompt}dir*Break*` },
    { name: 'Ctrl+C with the cursor inside the text',
      steps: ['dir', ['ArrowLeft'], ['ArrowLeft'], ['Control', 'c']], row: `${kPrompt}dir*Break*` },
    // Ctrl+Break throws away keys not yet read: let the line show first.
    { name: 'Ctrl+Break', steps: ['dir', { shows: 'dir' }, ['Control', 'Pause']],
      row: `${kPrompt}dir*Break*` },
    { name: 'Ctrl+Alt+C stands for Ctrl+Break too',
      steps: ['dir', { shows: 'dir' }, ['Control', 'Alt', 'c']], row: `${kPrompt}dir*Break*` },
    // A break typed while the format runs waits for the next prompt.
    { name: 'Ctrl+C during the format', steps: ['format', ['Enter'], ['Control', 'c']],
      above: [`${kPrompt}format`, ...kFormatScreen, 'Head: 619 Cylinder: 4'],
      row: `${kPrompt}*Break*` },
  ];
  for (const { name, steps, above = [], row } of cases) {
    it(name, async () => {
      const { page } = await openPage(session);
      await typeSteps(page, steps);
      const expected = [...above, row, kHitAnyKey];
      const waiting = await waitForScreen(page, (shown) => shown.includes(kHitAnyKey));
      assert.deepEqual(written(waiting), expected);
      assert.equal(await page.evaluate(() => window.fakecmdEnded), false);
      await typeSteps(page, ['x']);
      await waitForEnd(page);
      // The last screen stays, the cursor is gone, and keys do nothing any more.
      await typeSteps(page, ['dir', ['Enter']]);
      const ended = await page.evaluate(() => ({
        status: window.fakecmdExitStatus, state: document.body.dataset.state }));
      assert.deepEqual(ended, { status: 0, state: 'ended' });
      assert.equal((await cursor(page)).hidden, true);
      assert.deepEqual(written((await screenLines(page)).map((l) => l.trimEnd())), expected);
      await page.close();
    });
  }
});

describe('failure report', () => {
  // The ways the scratch file can fail in the page's file system, made before the program runs.
  const failures = {
    'JUNK.FIL is a directory': (module) => module.FS.mkdir('/C/JUNK.FIL'),
    'JUNK.FIL is read-only': (module) => {
      module.FS.writeFile('/C/JUNK.FIL', '');
      module.FS.chmod('/C/JUNK.FIL', 0o444);
    },
    'the disk is full': (module) => {
      const FS = module.FS;
      const write = FS.write;
      FS.write = function (stream, ...rest) {
        if (/\/JUNK\.FIL$/.test(stream.path || '')) throw new FS.ErrnoError(51);  // ENOSPC
        return write.call(this, stream, ...rest);
      };
    },
  };
  const cases = [
    { name: 'JUNK.FIL is a directory', message: 'Path/File access error', head: 1 },
    { name: 'JUNK.FIL is read-only', message: 'Path/File access error', head: 1 },
    { name: 'the disk is full', message: 'Disk full', head: 1 },
  ];
  const addresses = {};
  for (const { name, message } of cases) {
    it(name, async () => {
      const { page } = await openPage(session, { beforeStart: failures[name] });
      await typeSteps(page, ['format', ['Enter']]);
      const lines = written(await waitForScreen(page, (shown) => shown.includes(kHitAnyKey)));
      const report = lines.at(-3);
      const match = /^(.*) in module FAKECMD  at address ([0-9A-F]{4}:[0-9A-F]{4})$/.exec(report);
      assert.ok(match, `a report: ${report}`);
      assert.equal(match[1], message);
      assert.match(lines.at(-4), /^Head: +\d+ +Cylinder: +\d+$/);
      assert.equal(lines.at(-2), '');
      assert.equal(lines.at(-1), kHitAnyKey);
      addresses[name] = match[2];
      await typeSteps(page, ['x']);
      await waitForEnd(page);
      await page.close();
    });
  }
  it('names each call site by its own fixed address', () => {
    // The open fails for both kinds of file; the disk fills at the close.
    assert.equal(addresses['JUNK.FIL is a directory'], addresses['JUNK.FIL is read-only']);
    assert.notEqual(addresses['JUNK.FIL is a directory'], addresses['the disk is full']);
    const segments = new Set(Object.values(addresses).map((address) => address.slice(0, 4)));
    assert.equal(segments.size, 1);
  });
});

describe('the page', () => {
  // Windows of several shapes: the grid always fills the whole window.
  const windows = [
    { width: 1280, height: 800 },
    { width: 800, height: 600 },
    { width: 1000, height: 1000 },
  ];
  for (const { width, height } of windows) {
    it(`fills a ${width}x${height} window with the blue screen`, async () => {
      const { page } = await openPage(session, { width, height });
      await typeSteps(page, ['dir', ['Enter']]);
      const lines = await waitForScreen(page, (shown) => showsPromptAfter(shown, 10));
      const box = await page.evaluate(() => {
        const rect = document.querySelector('.xterm-screen').getBoundingClientRect();
        return { left: rect.left, top: rect.top, right: rect.right, bottom: rect.bottom };
      });
      for (const [side, value, expected] of [['left', box.left, 0], ['top', box.top, 0],
        ['right', box.right, width], ['bottom', box.bottom, height]]) {
        assert.ok(Math.abs(value - expected) < 1, `${side} edge at ${value}, not ${expected}`);
      }
      const shot = await screenshotPixels(page);
      assert.deepEqual([shot.width, shot.height], [width, height]);
      checkPixels(shot, lines, await cursor(page));
      await page.close();
    });
  }
});

describe('a resized window', () => {
  it('keeps the 80 x 25 grid filling it', async () => {
    const { page } = await openPage(session, { width: 1280, height: 800 });
    await typeSteps(page, ['dir', ['Enter']]);
    const lines = await waitForScreen(page, (shown) => showsPromptAfter(shown, 10));
    await page.setViewport({ width: 900, height: 700 });
    await page.waitForFunction(() => {
      const rect = document.querySelector('.xterm-screen').getBoundingClientRect();
      return Math.abs(rect.right - 900) < 1 && Math.abs(rect.bottom - 700) < 1;
    });
    const size = await page.evaluate(() =>
      [window.fakecmdTerminal.cols, window.fakecmdTerminal.rows]);
    assert.deepEqual(size, [kCols, kRows]);
    checkPixels(await screenshotPixels(page), lines, await cursor(page));
    await page.close();
  });
});

describe('the mouse', () => {
  it('selects no text when it drags over the screen', async () => {
    const { page } = await openPage(session);
    await typeSteps(page, ['dir', ['Enter']]);
    await waitForScreen(page, (shown) => showsPromptAfter(shown, 10));
    await page.mouse.move(5, 5);
    await page.mouse.down();
    await page.mouse.move(600, 300, { steps: 10 });
    await page.mouse.up();
    assert.equal(await page.evaluate(() => window.fakecmdTerminal.hasSelection()), false);
    await page.close();
  });
});

describe('full screen', () => {
  const ways = [
    { name: 'a click', act: (page) => page.mouse.click(200, 150) },
    { name: 'F11', act: (page) => typeSteps(page, [['F11']]) },
  ];
  for (const { name, act } of ways) {
    it(`${name} makes the page full screen, the grid still filling it`, async () => {
      const { page } = await openPage(session);
      await act(page);
      await page.waitForFunction(() => document.fullscreenElement !== null);
      await typeSteps(page, ['dir', ['Enter']]);
      await waitForScreen(page, (shown) => showsPromptAfter(shown, 10));
      const fit = await page.evaluate(() => {
        const rect = document.querySelector('.xterm-screen').getBoundingClientRect();
        return [rect.left, rect.top, rect.right - window.innerWidth,
          rect.bottom - window.innerHeight].every((gap) => Math.abs(gap) < 1);
      });
      assert.ok(fit, 'the grid fills the full screen');
      // The key was the page's: the line typed after it is the plain command.
      assert.equal((await screenLines(page))[0].trimEnd(), kPrompt + 'dir');
      await page.close();
    });
  }
});

// Every pixel is the screen's blue except in the cells that hold text (and the cursor's), and
// every cell that holds text shows some of it: the grid is blue, scaled to fill the window, with
// nothing else in it. Pixels within a little of a text cell may carry its glyph's edge.
function checkPixels(shot, lines, at) {
  const cellWidth = shot.width / kCols;
  const cellHeight = shot.height / kRows;
  const holdsText = (row, col) =>
    (lines[row]?.[col] ?? ' ') !== ' ' || (row === at.row - 1 && col === at.col - 1);
  const inked = new Set();
  const strays = [];
  for (let y = 0; y < shot.height; ++y) {
    for (let x = 0; x < shot.width; ++x) {
      if (shot.pixels[y * shot.width + x] === kBlue) continue;
      const near = [[0, 0], [-2, 0], [2, 0], [0, -2], [0, 2]].map(([dx, dy]) => [
        Math.floor((y + dy) / cellHeight), Math.floor((x + dx) / cellWidth)]);
      const [row, col] = near[0];
      if (holdsText(row, col)) inked.add(`${row},${col}`);
      else if (!near.some(([r, c]) => holdsText(r, c))) strays.push(`${x},${y}`);
    }
  }
  assert.deepEqual(strays.slice(0, 10), [], 'pixels off the blue where no text stands');
  for (let row = 0; row < kRows; ++row) {
    for (let col = 0; col < kCols; ++col) {
      if ((lines[row]?.[col] ?? ' ') !== ' ' && !'.-,:'.includes(lines[row][col])) {
        assert.ok(inked.has(`${row},${col}`), `the text of row ${row + 1} column ${col + 1}`);
      }
    }
  }
}
