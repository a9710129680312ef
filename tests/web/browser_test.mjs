// The browser edition in a real browser: the page built at pace 0, served on 127.0.0.1 (and the
// single file opened from the disk) and driven with real key presses in headless Chromium; the
// screen read back from the page's VGA screen and its canvas, the files from the page's own file
// system, the pixels from a screenshot.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import {
  cursor, inProgram, kBlue, kCols, kLightGrey, kRows, kVgaPalette, openPage, screenCells,
  screenLines, screenState, screenshotPixels, startSession, typeSteps, waitForEnd, waitForScreen,
} from './driver.mjs';

const site = process.env.FAKECMD_WEB_SITE;
assert.ok(site, 'FAKECMD_WEB_SITE names the built page');
// The page as it ships, at the fake format's own pace, for what depends on that pace.
const shipped = process.env.FAKECMD_WEB_SHIPPED;
assert.ok(shipped, 'FAKECMD_WEB_SHIPPED names the page built as it ships');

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
    // Nothing gives the prank away where the mouse rests; the version is in the page's source.
    const source = await page.evaluate(() => ({
      titled: [...document.querySelectorAll('[title]')].map((element) => element.tagName),
      version: document.querySelector('meta[name="generator"]')?.content,
    }));
    assert.deepEqual(source.titled, []);
    assert.match(source.version, /^fakecmd \d+\.\d+\.\d+$/);
    // Everything the page loads comes from where the page itself came from (its worker from a
    // blob: address of its own).
    const own = new URL(session.server.url).origin;
    const foreign = requested.filter((url) => !url.startsWith(session.server.url) &&
      !url.startsWith('data:') && !url.startsWith(`blob:${own}/`));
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
    // Counts the file calls on JUNK.FIL as the program makes them: the opens for writing and
    // their closes (the check of what the file holds opens it for reading too).
    const { page } = await openPage(session, {
      beforeStart: (module) => {
        const FS = module.FS;
        const calls = { opens: 0, writes: [], closes: 0 };
        self.junkCalls = calls;
        const isJunk = (stream) => stream && /\/JUNK\.FIL$/.test(stream.path || '');
        const kAccessModes = 3; // O_ACCMODE: 0 reads only
        const writing = new Set();
        const open = FS.open;
        FS.open = function (...args) {
          const stream = open.apply(this, args);
          if (isJunk(stream) && (stream.flags & kAccessModes) !== 0) {
            calls.opens++;
            writing.add(stream);
          }
          return stream;
        };
        const write = FS.write;
        FS.write = function (stream, buffer, offset, length, ...rest) {
          if (isJunk(stream)) calls.writes.push(Array.from(buffer.subarray(offset, offset + length)));
          return write.call(this, stream, buffer, offset, length, ...rest);
        };
        const close = FS.close;
        FS.close = function (stream) {
          if (writing.delete(stream)) calls.closes++;
          return close.call(this, stream);
        };
      },
    });
    await typeSteps(page, ['format', ['Enter']]);
    const lines = await waitForScreen(page, (shown) => showsPromptAfter(shown, 7));
    assert.deepEqual(written(lines),
      ['C:\\>format', ...kFormatScreen, 'Head: 619 Cylinder: 4', kPrompt]);
    const files = await inProgram(page, (junk) => {
      const FS = self.fakecmdModule.FS;
      return { names: FS.readdir('/C'), size: FS.stat(junk).size, calls: self.junkCalls };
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

describe('a paste', () => {
  it('is typed as text, its line ends as Enter', async () => {
    const { page } = await openPage(session);
    await page.evaluate(() => {
      const data = new DataTransfer();
      data.setData('text/plain', 'dir\r\ncls');
      (document.activeElement || document.body).dispatchEvent(
        new ClipboardEvent('paste', { clipboardData: data, bubbles: true }));
    });
    const lines = await waitForScreen(page, (shown) => written(shown).at(-1) === kPrompt + 'cls');
    assert.deepEqual(written(lines), [kPrompt + 'dir', ...kDirListing, kPrompt + 'cls']);
    await page.close();
  });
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
      const { page, problems } = await openPage(session);
      await typeSteps(page, steps);
      const expected = [...above, row, kHitAnyKey];
      const waiting = await waitForScreen(page, (shown) => shown.includes(kHitAnyKey));
      assert.deepEqual(written(waiting), expected);
      assert.equal(await page.evaluate(() => window.fakecmdEnded), false);
      await typeSteps(page, ['x']);
      await waitForEnd(page);
      // The last screen stays, without the cursor.
      const ended = await page.evaluate(() => ({
        status: window.fakecmdExitStatus, state: document.body.dataset.state }));
      assert.deepEqual(ended, { status: 0, state: 'ended' });
      assert.equal((await cursor(page)).hidden, true);
      assert.deepEqual(written((await screenLines(page)).map((l) => l.trimEnd())), expected);
      assert.deepEqual(problems, [], 'an end is no error');
      await page.close();
    });
  }
});

describe('Ctrl with a letter in other layouts', () => {
  // Ctrl goes with the letter the layout gives the key, wherever the key is.
  const ctrl = (key, code) => ({ layout: { key, code, modifiers: 2 } });
  const cases = [
    { layout: 'Dvorak (C on the key of I)', steps: ['dir', ctrl('c', 'KeyI')],
      rows: [`${kPrompt}dir*Break*`] },
    { layout: 'AZERTY (M on the key of the semicolon, Ctrl+M is Enter)',
      steps: ['dir', ctrl('m', 'Semicolon'), ctrl('c', 'KeyC')],
      rows: [`${kPrompt}dir`, ...kDirListing, `${kPrompt}*Break*`] },
    { layout: 'QWERTZ (Z on the key of Y, Ctrl+Z is the arrow glyph)',
      steps: ['dir', ctrl('z', 'KeyY'), ctrl('c', 'KeyC')],
      rows: [`${kPrompt}dir\ue01a*Break*`] },
  ];
  for (const { layout, steps, rows } of cases) {
    it(`on ${layout}`, async () => {
      const { page } = await openPage(session);
      await typeSteps(page, steps);
      const lines = await waitForScreen(page, (shown) => shown.includes(kHitAnyKey));
      assert.deepEqual(written(lines), [...rows, kHitAnyKey]);
      await page.close();
    });
  }
});

describe('the wait on a touch screen', () => {
  // Each way of answering "Hit any key" with a finger ends the run; the ended screen stays until
  // the next tap, which starts a new run.
  const ways = [
    { name: 'a tap on the screen', act: (page) => page.touchscreen.tap(195, 150) },
    { name: 'a PC key', act: (page) => page.tap('#pc-keys [data-named="Home"]') },
  ];
  for (const { name, act } of ways) {
    it(`${name} answers the wait, and only that`, async () => {
      const { page, problems } = await openPage(session, { width: 390, height: 844, phone: true });
      await page.touchscreen.tap(195, 150);
      await page.waitForFunction(() => document.body.classList.contains('touched'));
      await page.tap('#pc-keys [data-code="KeyC"]');
      const waiting = written(await waitForScreen(page, (shown) => shown.includes(kHitAnyKey)));
      assert.deepEqual(waiting, [`${kPrompt}*Break*`, kHitAnyKey]);
      await act(page);
      await waitForEnd(page);
      // The whole tap is over and the screen it ended is still there.
      await new Promise((resolve) => setTimeout(resolve, 500));
      assert.equal(await page.evaluate(() => document.body.dataset.state), 'ended');
      assert.deepEqual(written((await screenLines(page)).map((line) => line.trimEnd())), waiting);
      await page.touchscreen.tap(195, 150);
      await waitForScreen(page, (shown) => written(shown).length === 1 && shown[0] === kPrompt);
      assert.deepEqual(problems, []);
      await page.close();
    });
  }
});

describe('after the end', () => {
  // Each way of pressing on the page after the end starts the program again, once.
  const ways = [
    { name: 'a key', act: (page) => typeSteps(page, ['d']) },
    { name: 'a tap', act: (page) => page.mouse.click(300, 200) },
  ];
  for (const { name, act } of ways) {
    it(`${name} starts a new run on the last screen`, async () => {
      const { page } = await openPage(session);
      await typeSteps(page, ['dir', ['Control', 'c']]);
      await waitForScreen(page, (shown) => shown.includes(kHitAnyKey));
      await typeSteps(page, ['x']);
      await waitForEnd(page);
      await act(page);
      // The new run clears the screen, and the press that started it is not typed into it.
      const lines = await waitForScreen(page, (shown) => written(shown).length === 1);
      assert.deepEqual(written(lines), [kPrompt]);
      assert.deepEqual(await cursor(page), { row: 1, col: kPrompt.length + 1, hidden: false });
      await typeSteps(page, ['dir', ['Enter']]);
      await waitForScreen(page, (shown) => showsPromptAfter(shown, 10));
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
      const { page, problems } = await openPage(session, { beforeStart: failures[name] });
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
      assert.deepEqual(problems, [], 'an end is no error');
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

// Where the screen's canvas lies in the window, in CSS pixels.
async function screenBox(page) {
  return page.evaluate(() => {
    const rect = document.getElementById('vga').getBoundingClientRect();
    const keys = document.getElementById('pc-keys').getBoundingClientRect();
    return { left: rect.left, top: rect.top, width: rect.width, height: rect.height,
      windowWidth: window.innerWidth, windowHeight: window.innerHeight, keysHeight: keys.height };
  });
}

// The screen is shown whole at 4:3, as large as fits with a border of 2.5 % of the room on each
// side, in the room above the PC keys' row where that is shown.
function assertFits(box) {
  const room = { width: box.windowWidth, height: box.windowHeight - box.keysHeight };
  assert.ok(Math.abs(box.width / box.height - 4 / 3) < 0.01, `${box.width}x${box.height} is 4:3`);
  const largest = Math.min(room.width * 0.95, room.height * 0.95 * 4 / 3);
  assert.ok(Math.abs(box.width - largest) < 1.5, `${box.width} wide, room for ${largest}`);
  const gaps = [box.left, box.top, room.width - box.left - box.width,
    room.height - box.top - box.height];
  assert.ok(gaps.every((gap) => gap > 0), `a border all round: ${gaps}`);
  assert.ok(Math.abs(gaps[0] - gaps[2]) < 1 && Math.abs(gaps[1] - gaps[3]) < 1, 'centred');
}

describe('the page', () => {
  // Windows of several shapes, phones held upright among them.
  const windows = [
    { width: 1280, height: 800 },
    { width: 800, height: 600 },
    { width: 1000, height: 1000 },
    { width: 390, height: 844, phone: true },
    { width: 360, height: 800, phone: true },
    { width: 375, height: 667, phone: true },
    { width: 412, height: 915, phone: true },
  ];
  for (const { width, height, phone } of windows) {
    it(`shows the whole screen in a ${width}x${height} ${phone ? 'phone' : 'window'}`, async () => {
      const { page } = await openPage(session, { width, height, phone });
      await typeSteps(page, ['dir', ['Enter']]);
      const lines = await waitForScreen(page, (shown) => showsPromptAfter(shown, 10));
      const box = await screenBox(page);
      assertFits(box);
      const shot = await screenshotPixels(page);
      assert.deepEqual([shot.width, shot.height], [width, height]);
      checkPixels(shot, lines, await cursor(page), box);
      await page.close();
    });
  }
});

describe('a resized window', () => {
  it('shows the whole screen again at the new size', async () => {
    const { page } = await openPage(session, { width: 1280, height: 800 });
    await typeSteps(page, ['dir', ['Enter']]);
    const lines = await waitForScreen(page, (shown) => showsPromptAfter(shown, 10));
    await page.setViewport({ width: 900, height: 700 });
    await page.waitForFunction(() => window.innerWidth === 900);
    const box = await screenBox(page);
    assertFits(box);
    checkPixels(await screenshotPixels(page), lines, await cursor(page), box);
    await page.close();
  });
});

describe('the screen at scale 1', () => {
  // The glyph rows the build made from the font, as the page gets them.
  const fontScript = readFileSync(path.join(site, 'vga_font.js'), 'utf8');
  const fontBytes = Buffer.from(/'([A-Za-z0-9+/=]+)'/.exec(fontScript)[1], 'base64');
  const glyphRows = Array.from({ length: 256 * 16 }, (_, i) => fontBytes.readUInt16LE(2 * i));
  const glyphAt = (code, x, y) => (glyphRows[code * 16 + y] >> x) & 1;

  // The canvas's pixels against each cell's glyph in its colours; the first few that differ.
  async function canvasMismatches(page) {
    return inProgram(page, (rows, palette) => {
      const { canvas, context } = self.fakecmdScreen;
      const data = context.getImageData(0, 0, canvas.width, canvas.height).data;
      const wrong = [];
      self.fakecmdScreen.snapshot().cells.forEach((line, row) => line.forEach((cell, col) => {
        for (let y = 0; y < 16; ++y) {
          for (let x = 0; x < 9; ++x) {
            const lit = (rows[cell.code * 16 + y] >> x) & 1;
            const want = palette[lit ? cell.attr & 15 : (cell.attr >> 4) & 7];
            const i = 4 * ((row * 16 + y) * canvas.width + col * 9 + x);
            const got = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
            if (got !== want && wrong.length < 5) wrong.push(`row ${row + 1} col ${col + 1} (${x},${y})`);
          }
        }
      }));
      return { size: [canvas.width, canvas.height], wrong };
    }, glyphRows, kVgaPalette);
  }

  // The box-drawing codes, and shades and blocks beside them, typed as their characters.
  const kBoxes = '┌─┬┐│├┼┤└┴┘═║╔╦╗╠╬╣╚╩╝▀▄█▌▐░▒▓';
  const kBoxCodes = [0xda, 0xc4, 0xc2, 0xbf, 0xb3, 0xc3, 0xc5, 0xb4, 0xc0, 0xc1, 0xd9, 0xcd, 0xba,
    0xc9, 0xcb, 0xbb, 0xcc, 0xce, 0xb9, 0xc8, 0xca, 0xbc, 0xdf, 0xdc, 0xdb, 0xdd, 0xde, 0xb0, 0xb1,
    0xb2];
  const screens = [
    { name: 'the start screen', steps: [], check: (lines) => written(lines).length === 1 },
    { name: 'the DIR listing', steps: ['dir', ['Enter']], check: (lines) => showsPromptAfter(lines, 10) },
    { name: 'the box-drawing glyphs', steps: [kBoxes],
      check: (lines) => lines[0].length === kPrompt.length + kBoxes.length },
  ];
  for (const { name, steps, check } of screens) {
    it(`draws ${name} from the VGA font, cell for cell, pixel for pixel`, async () => {
      const { page } = await openPage(session);
      await typeSteps(page, steps);
      await waitForScreen(page, check);
      assert.deepEqual(await canvasMismatches(page), { size: [720, 400], wrong: [] });
      await page.close();
    });
  }

  it('draws again only the cells that changed', async () => {
    const { page } = await openPage(session);
    await inProgram(page, () => {
      self.puts = [];
      const context = self.fakecmdScreen.context;
      const put = context.putImageData;
      context.putImageData = function (image, ...rest) {
        self.puts.push(rest.slice(2));  // the block's x, y, width and height
        return put.call(this, image, ...rest);
      };
    });
    await typeSteps(page, ['d']);
    await waitForScreen(page, (lines) => lines[0] === kPrompt + 'd');
    assert.deepEqual(await inProgram(page, () => self.puts), [[kPrompt.length * 9, 0, 9, 16]]);
    await page.close();
  });

  it('joins the line-drawing glyphs through the ninth column, and only them', async () => {
    const { page } = await openPage(session);
    await typeSteps(page, [kBoxes]);
    await waitForScreen(page, (lines) => lines[0].length === kPrompt.length + kBoxes.length);
    const { cells } = await screenState(page);
    const codes = cells[0].slice(kPrompt.length, kPrompt.length + kBoxes.length).map((c) => c.code);
    assert.deepEqual(codes, kBoxCodes);
    for (const code of kBoxCodes) {
      for (let y = 0; y < 16; ++y) {
        const ninth = code >= 0xc0 && code <= 0xdf ? glyphAt(code, 7, y) : 0;
        assert.equal(glyphAt(code, 8, y), ninth, `code ${code.toString(16)} line ${y}`);
      }
    }
    // A horizontal line runs through all nine columns; a shade leaves the ninth blank.
    assert.equal(glyphAt(0xc4, 8, 7), 1);
    assert.ok([...Array(16).keys()].every((y) => glyphAt(0xb1, 8, y) === 0));
    await page.close();
  });
});

describe('the cursor', () => {
  // The cursor's box in the canvas's own pixels, its colour and how it is seen at a moment of
  // its blink (the animation held there).
  async function cursorAt(page, moment) {
    return page.evaluate((ms) => {
      const canvas = document.getElementById('vga').getBoundingClientRect();
      const element = document.getElementById('cursor');
      const [blink] = element.getAnimations();
      blink.pause();
      blink.currentTime = ms;
      const rect = element.getBoundingClientRect();
      const scaleX = 720 / canvas.width;
      const scaleY = 400 / canvas.height;
      const style = getComputedStyle(element);
      return {
        box: [(rect.left - canvas.left) * scaleX, (rect.top - canvas.top) * scaleY,
          rect.width * scaleX, rect.height * scaleY].map(Math.round),
        colour: style.backgroundColor,
        seen: style.opacity === '1' && style.display !== 'none',
        period: blink.effect.getComputedTiming().duration,
      };
    }, moment);
  }
  const modes = [
    { name: 'the underline in overwrite mode', steps: [], lines: [14, 15] },
    { name: 'the lower half in insert mode', steps: [['Insert']], lines: [8, 15] },
  ];
  for (const { name, steps, lines: [first, last] } of modes) {
    it(`is ${name}, in the text colour, 114 ms on and 114 ms off`, async () => {
      const { page } = await openPage(session);
      await typeSteps(page, ['di', ...steps]);
      await waitForScreen(page, (shown) => shown[0] === kPrompt + 'di');
      const column = kPrompt.length + 2;  // after "di", counted from 0
      // The cursor's place reaches the page in a message after the screen's cells have changed.
      await page.waitForFunction((x) => {
        const canvas = document.getElementById('vga').getBoundingClientRect();
        const rect = document.getElementById('cursor').getBoundingClientRect();
        return Math.round(((rect.left - canvas.left) * 720) / canvas.width) === x;
      }, { timeout: 60000 }, column * 9);
      const shown = await cursorAt(page, 50);
      assert.deepEqual(shown.box, [column * 9, first, 9, last - first + 1]);
      assert.equal(shown.colour, 'rgb(170, 170, 170)');
      assert.equal(shown.period, 228);
      const seen = [];
      for (const moment of [10, 100, 120, 220, 240, 330, 350]) seen.push((await cursorAt(page, moment)).seen);
      assert.deepEqual(seen, [true, true, false, false, true, true, false]);
      await page.close();
    });
  }
});

describe('blinking text', () => {
  it('shows for 16 of the 70 Hz frames and hides for 16, by a timer only while it blinks', async () => {
    const { page } = await openPage(session);
    // A frame of the test's own making: a blinking yellow block on blue in the top left cell.
    const seen = await inProgram(page, async () => {
      const screen = self.fakecmdScreen;
      const cells = new Uint8Array(80 * 25 * 2);
      for (let i = 0; i < cells.length; i += 2) [cells[i], cells[i + 1]] = [32, 0x17];
      [cells[0], cells[1]] = [0xdb, 0x9e];
      const context = screen.context;
      const pixel = () => Array.from(context.getImageData(4, 8, 1, 1).data.slice(0, 3)).join(',');
      const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
      screen.draw(cells, 80, 25, 1, 1, false, false);
      const shown = [pixel()];
      for (const ms of [100, 240, 230]) {
        await wait(ms);
        shown.push(pixel());
      }
      cells[1] = 0x1e;  // the blink bit gone
      screen.draw(cells, 80, 25, 1, 1, false, false);
      return { shown, timerLeft: screen.textBlinkTimer !== null };
    });
    const [yellow, blue] = ['255,255,85', '0,0,170'];
    assert.deepEqual(seen, { shown: [yellow, yellow, blue, yellow], timerLeft: false });
    await page.close();
  });
});

describe('the speaker', () => {
  // Each oscillator started: its wave and when it starts, in its audio's time.
  const watchAudio = () => {
    window.beeps = [];
    window.beepStarts = [];
    window.audioContexts = [];
    const start = OscillatorNode.prototype.start;
    OscillatorNode.prototype.start = function (...args) {
      window.beeps.push(this.type);
      window.beepStarts.push(args[0] ?? this.context.currentTime);
      return start.apply(this, args);
    };
    const Real = window.AudioContext;
    window.AudioContext = class extends Real {
      constructor(...args) {
        super(...args);
        window.audioContexts.push(this);
      }
    };
  };

  it('beeps a square wave for a bell, its audio running only while it sounds', async () => {
    const { page } = await openPage(session, { beforePage: `(${watchAudio})()` });
    // Keys that do not sound the bell start no audio.
    await typeSteps(page, ['dir', ['Enter']]);
    await waitForScreen(page, (shown) => showsPromptAfter(shown, 10));
    assert.equal(await page.evaluate(() => window.audioContexts.length), 0);
    for (let bell = 1; bell <= 2; ++bell) {
      await typeSteps(page, [['Control', 'g']]);
      await page.waitForFunction((n) => window.beeps.length === n, { timeout: 10000 }, bell);
      // Once the beep has sounded, the audio rests again.
      await page.waitForFunction(() => window.audioContexts[0].state === 'suspended',
        { timeout: 10000 });
    }
    assert.deepEqual(await page.evaluate(() => [window.beeps, window.audioContexts.length]),
      [['square', 'square'], 1]);
    await page.close();
  });

  // Each bell beeps, the beeps one after the other (a fifth of a second and a pause); a run of
  // them stops after 16. A paste beyond a full line is refused 16 characters at a time, a bell
  // each, all of them in one screen update.
  const paste = (text) => {
    const data = new DataTransfer();
    data.setData('text/plain', text);
    (document.activeElement || document.body).dispatchEvent(
      new ClipboardEvent('paste', { clipboardData: data, bubbles: true }));
  };
  const fullLine = 'x'.repeat(255);
  const cases = [
    { name: 'three bell keys typed quickly', keys: ['ArrowUp', 'ArrowUp', 'ArrowUp'], beeps: 3 },
    { name: 'a paste of 200 characters beyond a full line', paste: 'y'.repeat(200), beeps: 13 },
    { name: 'a paste of 400 characters beyond it', paste: 'y'.repeat(400), beeps: 16 },
  ];
  for (const { name, keys = [], paste: pasted, beeps } of cases) {
    it(`beeps each bell of ${name} in turn, at most 16`, async () => {
      const { page } = await openPage(session, { beforePage: `(${watchAudio})()` });
      if (pasted) {
        await page.evaluate(paste, fullLine);
        await waitForScreen(page, (shown) => shown[3] === 'x'.repeat(19));
        await page.evaluate(paste, pasted);
      }
      for (const key of keys) await page.keyboard.press(key);
      await page.waitForFunction((n) => window.beeps.length >= n, { timeout: 10000 }, beeps);
      await page.waitForFunction(() => window.audioContexts[0].state === 'suspended',
        { timeout: 20000 });
      const starts = await page.evaluate(() => window.beepStarts);
      assert.equal(starts.length, beeps);
      for (let beep = 1; beep < starts.length; ++beep) {
        assert.ok(starts[beep] >= starts[beep - 1] + 0.25 - 1e-6,
          `beep ${beep + 1} starts ${starts[beep] - starts[beep - 1]} s after the one before`);
      }
      await page.close();
    });
  }
});

describe('idle at the prompt', () => {
  it('sets no timer for 10 s', async () => {
    // On the page and in the program's worker.
    const countTimers = () => {
      globalThis.timersSet = [];
      for (const name of ['setTimeout', 'setInterval', 'requestAnimationFrame']) {
        const real = globalThis[name];
        globalThis[name] = function (...args) {
          globalThis.timersSet.push(name);
          return real.apply(this, args);
        };
      }
    };
    const { page } = await openPage(session, { beforePage: `(${countTimers})()` });
    await typeSteps(page, ['dir', ['Enter']]);
    await waitForScreen(page, (shown) => showsPromptAfter(shown, 10));
    await inProgram(page, countTimers);
    const before = await page.evaluate(() => window.timersSet.length);
    await new Promise((resolve) => setTimeout(resolve, 10000));
    const after = await page.evaluate(() => window.timersSet);
    assert.deepEqual(after.slice(before), []);
    assert.deepEqual(await inProgram(page, () => self.timersSet), []);
    // ...and the prompt still answers.
    await typeSteps(page, ['cls', ['Enter']]);
    await waitForScreen(page, (shown) => written(shown).length === 2);
    await page.close();
  });
});

describe('a hidden tab', () => {
  // The steps of the format so far, from its counters, the program's clock, and whether the
  // page is hidden.
  const progress = async (page) => ({
    ...await inProgram(page, () => {
      const rows = self.fakecmdScreen.snapshot().cells
        .map((row) => row.map((cell) => String.fromCharCode(cell.code)).join(''));
      const [, head, cylinder] = rows.map((row) => /^Head: +(\d+) +Cylinder: +(\d+)/.exec(row))
        .find(Boolean) || [0, 0, 0];
      return { steps: (head - 1) * 4 + Number(cylinder), ms: performance.now() };
    }),
    hidden: await page.evaluate(() => document.visibilityState === 'hidden'),
  });

  it('keeps the fake format\'s pace of 50 steps a second behind another tab', async () => {
    const { page } = await openPage(session,
      { url: pathToFileURL(path.join(shipped, 'fakecmd.html')).href });
    await typeSteps(page, ['format', ['Enter']]);
    await waitForScreen(page, (lines) => lines.some((line) => line.startsWith('Head:')));
    const other = await session.browser.newPage();
    await other.bringToFront();
    // The browser slows a hidden tab's timers down from the moment it is hidden.
    await new Promise((resolve) => setTimeout(resolve, 1000));
    const from = await progress(page);
    await new Promise((resolve) => setTimeout(resolve, 5000));
    const to = await progress(page);
    assert.deepEqual([from.hidden, to.hidden], [true, true]);
    const perSecond = (to.steps - from.steps) / ((to.ms - from.ms) / 1000);
    // At least half the pace: a throttled page that sleeps between steps makes 2 a second.
    assert.ok(perSecond >= 25, `${perSecond.toFixed(1)} steps a second`);
    await other.close();
    await page.close();
  });
});

describe('the single file', () => {
  const single = pathToFileURL(path.join(site, 'fakecmd.html')).href;
  it('runs a whole fast FORMAT from file:// and asks for nothing', async () => {
    const { page, problems, requested } = await openPage(session, { url: single });
    await typeSteps(page, ['format', ['Enter']]);
    const lines = await waitForScreen(page, (shown) => showsPromptAfter(shown, 7));
    assert.deepEqual(written(lines),
      ['C:\\>format', ...kFormatScreen, 'Head: 619 Cylinder: 4', kPrompt]);
    const size = await inProgram(page, (junk) => self.fakecmdModule.FS.stat(junk).size, kJunk);
    assert.equal(size, 0);
    // The WebAssembly inside it is read from a data: URL, and the program's worker from a blob:
    // one the page made itself, which ask nothing of anyone.
    assert.deepEqual(requested.filter((url) => !/^(data|blob):/.test(url)), [single]);
    assert.deepEqual(problems, []);
    await page.close();
  });

  it('carries the licences of what it holds, as it may be passed on alone', () => {
    const text = readFileSync(path.join(site, 'fakecmd.html'), 'utf8');
    for (const notice of ['Permission is hereby granted', 'The Emscripten Authors',
      'Rich Felker', 'Apache License 2.0 with LLVM Exceptions', 'CC BY-SA 4.0'])
      assert.ok(text.includes(notice), notice);
  });

  it('is what the folder page, opened from file://, says to open instead', async () => {
    const page = await session.browser.newPage();
    await page.goto(pathToFileURL(path.join(site, 'index.html')).href);
    await page.waitForSelector('#problem:not([hidden])', { timeout: 30000 });
    const said = await page.$eval('#problem', (element) => element.textContent);
    assert.match(said, /cannot start from a file on the disk.*Open fakecmd\.html instead/);
    await page.close();
  });
});

describe('a browser that cannot draw from a worker', () => {
  // As Safari before 16.4, still on iPhones and iPads: no OffscreenCanvas, so no canvas to hand
  // to a worker; the program runs on the page's own thread.
  const withoutOffscreenCanvas = () => {
    delete HTMLCanvasElement.prototype.transferControlToOffscreen;
    delete window.OffscreenCanvas;
  };
  it('runs DIR, a whole FORMAT, the end and a new run on the page\'s thread', async () => {
    const { page, problems } = await openPage(session,
      { width: 390, height: 844, phone: true, beforePage: `(${withoutOffscreenCanvas})()` });
    await typeSteps(page, ['dir', ['Enter']]);
    let lines = await waitForScreen(page, (shown) => showsPromptAfter(shown, 10));
    checkPixels(await screenshotPixels(page), lines, await cursor(page), await screenBox(page));
    assert.deepEqual(page.workers(), []);
    await typeSteps(page, ['format', ['Enter']]);
    lines = await waitForScreen(page, (shown) => showsPromptAfter(shown, 17));
    assert.deepEqual(written(lines).slice(10),
      ['C:\\>format', ...kFormatScreen, 'Head: 619 Cylinder: 4', kPrompt]);
    const size = await inProgram(page, (junk) => self.fakecmdModule.FS.stat(junk).size, kJunk);
    assert.equal(size, 0);
    await typeSteps(page, [['Control', 'c']]);
    await waitForScreen(page, (shown) => shown.includes(kHitAnyKey));
    await typeSteps(page, ['x']);
    await waitForEnd(page);
    assert.equal(await page.evaluate(() => window.fakecmdExitStatus), 0);
    await typeSteps(page, ['d']);
    lines = await waitForScreen(page, (shown) => written(shown).length === 1);
    assert.deepEqual(written(lines), [kPrompt]);
    await typeSteps(page, ['dir', ['Enter']]);
    await waitForScreen(page, (shown) => showsPromptAfter(shown, 10));
    assert.deepEqual(problems, []);
    await page.close();
  });
});

describe('a tap', () => {
  // The events of a tap, logged as they reach the page.
  const logTapEvents = () => {
    window.tapEvents = [];
    for (const type of ['pointerdown', 'touchstart', 'touchend', 'mousedown', 'mouseup', 'click',
      'focusin', 'focusout']) {
      document.addEventListener(type, () => window.tapEvents.push(type), true);
    }
  };
  // An iPhone's browser has no full screen for a page; elsewhere it may be refused.
  const noFullScreen = () => { Element.prototype.requestFullscreen = undefined; };
  const cases = [];
  for (const [device, width, height] of [['phone', 390, 844], ['tablet', 820, 1180]]) {
    for (const fullScreen of [true, false]) cases.push({ device, width, height, fullScreen });
  }
  for (const { device, width, height, fullScreen } of cases) {
    const with_ = fullScreen ? 'full screen' : 'no full screen';
    it(`on a ${device} (${with_}) leaves the text field focused, for the soft keyboard`, async () => {
      const setUp = `(${logTapEvents})();` + (fullScreen ? '' : `(${noFullScreen})();`);
      const { page } = await openPage(session, { width, height, phone: true, beforePage: setUp });
      await page.touchscreen.tap(width / 2, height / 4);
      // The whole tap has reached the page: its click comes last.
      await page.waitForFunction(() => window.tapEvents.includes('click'));
      await new Promise((resolve) => setTimeout(resolve, 300));
      const after = await page.evaluate(() => ({
        focused: document.activeElement?.id, events: window.tapEvents }));
      assert.equal(after.focused, 'typing', after.events.join(' '));
      // ...and what the soft keyboard types reaches the program.
      await typeSteps(page, ['dir', { shows: 'dir' }]);
      await page.close();
    });
  }
});

describe('a soft keyboard', () => {
  // What a phone's keyboard does in the text field, as input methods do it: compose a word step by
  // step, commit it (or another word in its place), delete from it.
  const compose = (text) => ['Input.imeSetComposition',
    { text, selectionStart: text.length, selectionEnd: text.length }];
  const commit = (text) => ['Input.insertText', { text }];
  const deleteBack = ['delete'];  // the keyboard's own backspace, without a key press
  const paste = (text) => ['paste', text];
  // The field's text changed twice in one go, before the program can read the first change.
  const atOnce = (...values) => ['atOnce', values];
  const kNearlyFull = 'a'.repeat(253);  // the line takes 255 characters
  const cases = [
    { name: 'a word composed letter by letter is typed once',
      steps: [compose('d'), compose('di'), compose('dir'), commit('dir')], line: 'dir' },
    { name: 'a word the keyboard replaces as it commits it (autocorrect)',
      steps: [compose('d'), compose('dr'), compose('dri'), commit('dir')], line: 'dir' },
    { name: 'a word shortened while it is composed',
      steps: [compose('d'), compose('di'), compose('dix'), compose('di'), commit('di'),
        compose('r'), commit('r')], line: 'dir' },
    { name: 'the keyboard\'s own backspace after a committed word',
      steps: [commit('dirt'), deleteBack], line: 'dir' },
    { name: 'words typed one after another, a space between',
      steps: [compose('c'), compose('co'), commit('copy'), commit(' '), compose('a'), commit('a')],
      line: 'copy a' },
    { name: 'a character the PC lacks, taken back, erases nothing of the line',
      steps: [commit('dir'), commit('\u20ac'), deleteBack], line: 'dir' },
    { name: 'a word refused on a full line, taken back, erases nothing of it',
      steps: [paste(kNearlyFull), commit('dir'), deleteBack, deleteBack], line: kNearlyFull },
    { name: 'a refused word taken back before the program has read it erases nothing',
      steps: [paste(kNearlyFull), atOnce('dir', 'di')], line: kNearlyFull },
  ];
  for (const { name, steps, line } of cases) {
    it(name, async () => {
      const { page } = await openPage(session, { width: 390, height: 844, phone: true });
      await page.touchscreen.tap(195, 150);
      await page.waitForFunction(() => document.activeElement?.id === 'typing');
      const client = await page.createCDPSession();
      for (const [method, params] of steps) {
        if (method === 'delete') {
          await page.evaluate(() => document.execCommand('delete'));
        } else if (method === 'paste') {
          await page.evaluate((text) => {
            const data = new DataTransfer();
            data.setData('text/plain', text);
            document.activeElement.dispatchEvent(
              new ClipboardEvent('paste', { clipboardData: data, bubbles: true }));
          }, params);
        } else if (method === 'atOnce') {
          await page.evaluate((values) => {
            const typing = document.activeElement;
            let before = '';
            for (const value of values) {
              const inputType = value.length < before.length ? 'deleteContentBackward' : 'insertText';
              typing.value = before = value;
              typing.dispatchEvent(new InputEvent('input', { inputType }));
            }
          }, params);
        } else {
          await client.send(method, params);
        }
      }
      await client.detach();
      // Enter shows what the line held when it was entered, on as many rows as it takes.
      await typeSteps(page, [['Enter']]);
      const lines = await waitForScreen(page, (shown) => written(shown).at(-1) === kPrompt);
      assert.equal(lines.slice(0, lines.indexOf('')).join(''), kPrompt + line);
      await page.close();
    });
  }
});

describe('a phone', () => {
  it('shows the PC keys below the screen once touched, and they reach the program', async () => {
    const { page } = await openPage(session, { width: 390, height: 844, phone: true });
    assert.equal((await screenBox(page)).keysHeight, 0);
    await page.touchscreen.tap(195, 150);
    await page.waitForFunction(() => document.body.classList.contains('touched'));
    assertFits(await screenBox(page));
    await typeSteps(page, ['xdir', { shows: 'xdir' }]);
    await page.tap('#pc-keys [data-named="Home"]');
    await page.tap('#pc-keys [data-named="Delete"]');
    await waitForScreen(page, (shown) => shown[0] === kPrompt + 'dir');
    await page.tap('#pc-keys [data-code="KeyC"]');
    await waitForScreen(page, (shown) => shown[0] === `${kPrompt}dir*Break*`);
    await page.close();
  });
});

describe('a screen reader', () => {
  // The nodes of the page's accessibility tree, depth first.
  function* nodes(node) {
    yield node;
    for (const child of node.children || []) yield* nodes(child);
  }
  const texts = (node) => [...nodes(node)].filter((n) => n.role === 'StaticText').map((n) => n.name);

  it('reads the screen\'s text from a log, and nothing of the canvas', async () => {
    const { page } = await openPage(session);
    await typeSteps(page, ['dir', ['Enter']]);
    const lines = written(await waitForScreen(page, (shown) => showsPromptAfter(shown, 10)));
    const rows = lines.filter((line) => line !== '');
    const tree = async () => page.accessibility.snapshot({ interestingOnly: false });
    let log;
    const deadline = Date.now() + 10000;
    do {
      log = [...nodes(await tree())].find((node) => node.role === 'log');
      if (log && texts(log).at(-1) === kPrompt) break;
      await new Promise((resolve) => setTimeout(resolve, 50));
    } while (Date.now() < deadline);
    assert.equal(log?.name, 'Screen');
    assert.deepEqual(texts(log), rows);
    // The canvas is the screen's picture only: the log is all the text there is to read.
    const root = await tree();
    assert.deepEqual([...nodes(root)].filter((node) => /canvas|image|img/i.test(node.role)), []);
    assert.deepEqual(texts(root), rows);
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
    assert.equal(await page.evaluate(() => window.getSelection().toString()), '');
    await page.close();
  });
});

describe('full screen', () => {
  const ways = [
    { name: 'a click', act: (page) => page.mouse.click(200, 150) },
    { name: 'F11', act: (page) => typeSteps(page, [['F11']]) },
  ];
  for (const { name, act } of ways) {
    it(`${name} makes the page full screen, the whole screen shown in it`, async () => {
      const { page } = await openPage(session);
      await act(page);
      await page.waitForFunction(() => document.fullscreenElement !== null);
      await typeSteps(page, ['dir', ['Enter']]);
      await waitForScreen(page, (shown) => showsPromptAfter(shown, 10));
      assertFits(await screenBox(page));
      // The key was the page's: the line typed after it is the plain command.
      assert.equal((await screenLines(page))[0].trimEnd(), kPrompt + 'dir');
      await page.close();
    });
  }

  it('takes Esc as the program\'s key: it erases the line', async () => {
    const { page } = await openPage(session);
    await page.mouse.click(200, 150);
    await page.waitForFunction(() => document.fullscreenElement !== null);
    await typeSteps(page, ['copy', { shows: 'copy' }, ['Escape'], { shows: '' }, 'dir', ['Enter']]);
    await waitForScreen(page, (shown) => showsPromptAfter(shown, 10));
    assert.equal(await page.evaluate(() => document.fullscreenElement !== null), true);
    await page.close();
  });
});

// Every pixel is the screen's blue except in the cells that hold text (and the cursor's), and
// every cell that holds text shows some of it: the screen, where `box` says, with nothing else
// in or around it. Pixels within a little of a text cell may carry its glyph's edge.
function checkPixels(shot, lines, at, box) {
  const cellWidth = box.width / kCols;
  const cellHeight = box.height / kRows;
  const holdsText = (row, col) =>
    (lines[row]?.[col] ?? ' ') !== ' ' || (row === at.row - 1 && col === at.col - 1);
  const inked = new Set();
  const strays = [];
  for (let y = 0; y < shot.height; ++y) {
    for (let x = 0; x < shot.width; ++x) {
      if (shot.pixels[y * shot.width + x] === kBlue) continue;
      const near = [[0, 0], [-2, 0], [2, 0], [0, -2], [0, 2]].map(([dx, dy]) => [
        Math.floor((y + dy - box.top) / cellHeight), Math.floor((x + dx - box.left) / cellWidth)]);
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
