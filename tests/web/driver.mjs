// Drives the browser edition in headless Chromium: serves the built page on 127.0.0.1, opens
// it, types real key presses into it, and reads the screen back from the page's VGA screen.
import { createRequire } from 'node:module';
import { accessSync, constants, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from './static_server.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, '../../hosts/web/package.json'));
const puppeteer = require('puppeteer-core');

export const kRows = 25;
export const kCols = 80;
// The colours of the screen: light grey text on blue.
export const kBlue = 0x0000aa;
export const kLightGrey = 0xaaaaaa;
// The VGA's sixteen colours in PC colour order.
export const kVgaPalette = [
  0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
  0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff];
// How long a wait for the page may take before the test fails; never a measure of speed.
const kPatience = 60000;

// The browser's flags: Debian's Chromium as a user runs it (through its launcher, with its own
// default flags), headless, with a profile of its own that fetches nothing from the network.
// None of puppeteer's defaults: they switch off what a user's browser does, such as the timer
// throttling of a hidden tab and the sound.
function chromiumArgs(profile) {
  const args = ['--headless', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`];
  if (process.getuid?.() === 0) args.push('--no-sandbox');  // root has no sandbox to use
  return args;
}

// The browser: CHROMIUM_PATH, else chromium on the PATH.
export function findChromium() {
  if (process.env.CHROMIUM_PATH) return process.env.CHROMIUM_PATH;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    const candidate = path.join(dir || '.', 'chromium');
    try {
      accessSync(candidate, constants.X_OK);
      return candidate;
    } catch { /* not here */ }
  }
  return null;
}

// Starts the server and the browser; close() ends both.
export async function startSession(siteDir) {
  const server = await serve(siteDir);
  const profile = mkdtempSync(path.join(tmpdir(), 'fakecmd-chromium-'));
  let browser;
  try {
    browser = await puppeteer.launch({
      executablePath: findChromium(),
      headless: true,
      ignoreDefaultArgs: true,
      args: chromiumArgs(profile),
    });
  } catch (error) {
    await server.close();
    rmSync(profile, { recursive: true, force: true });
    throw error;
  }
  return {
    server,
    browser,
    async close() {
      await browser.close();
      await server.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Opens the page at the given window size and waits for the first prompt. `beforeStart` runs
// where the program runs (programThread) before each run of the program (with the module object),
// e.g. to prepare its files; `phone` makes the window a phone's (touch, mobile viewport); `url`
// opens another page than the served folder's.
export async function openPage(session,
  { width = 1280, height = 800, phone = false, beforeStart, beforePage, url } = {}) {
  const page = await session.browser.newPage();
  const problems = [];
  const requested = [];
  // Uncaught exceptions, rejected promises nobody handles, and errors logged in the console.
  page.on('pageerror', (error) => problems.push(error.message || String(error)));
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(message.text());
  });
  page.on('request', (request) => requested.push(request.url()));
  await page.setViewport({ width, height, isMobile: phone, hasTouch: phone });
  if (beforePage) await page.evaluateOnNewDocument(beforePage);
  if (beforeStart) {
    await page.evaluateOnNewDocument((source) => { window.fakecmdBeforeRun = source; },
      String(beforeStart));
  }
  await page.goto(url || session.server.url);
  await waitForScreen(page, (lines) => lines[0].startsWith('C:\\>'));
  return { page, problems, requested };
}

// Where the page runs the program: its worker, or the page itself in a browser that cannot draw
// from a worker (there the program's scripts set window.fakecmdScreen).
export async function programThread(page) {
  const deadline = Date.now() + kPatience;
  for (;;) {
    const [worker] = page.workers();
    if (worker) return worker;
    if (await page.evaluate(() => window.fakecmdScreen !== undefined)) return page;
    if (Date.now() > deadline) throw new Error('the page started its program nowhere');
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

// Runs `fn(...args)` where the program runs (programThread), where self.fakecmdScreen is the
// screen and self.fakecmdModule the running program's module.
export async function inProgram(page, fn, ...args) {
  return (await programThread(page)).evaluate(fn, ...args);
}

// What the page's screen shows: per cell its PC code and attribute, and the cursor; before the
// program's screen is there, every cell is -1.
export async function screenState(page) {
  const state = await inProgram(page, () => self.fakecmdScreen?.snapshot());
  if (state) return state;
  const cells = Array.from({ length: kRows }, () =>
    Array.from({ length: kCols }, () => ({ code: -1, attr: -1 })));
  return { cells, cursor: { row: 1, col: 1, shown: false, halfBlock: false } };
}

// The character a PC code stands for in the tests' texts: ASCII as itself, blanks as a space,
// anything else as a private-use character that no expected text holds.
function characterOf(code) {
  if (code === 0 || code === 255 || code < 0) return ' ';
  return code >= 32 && code < 127 ? String.fromCharCode(code) : String.fromCharCode(0xe000 + code);
}

export async function screenLines(page) {
  const { cells } = await screenState(page);
  return cells.map((row) => row.map((cell) => characterOf(cell.code)).join(''));
}

// Every cell: its character, its colours as 0xRRGGBB and its blink bit.
export async function screenCells(page) {
  const { cells } = await screenState(page);
  return cells.map((row) => row.map(({ code, attr }) => ({
    ch: characterOf(code),
    fg: kVgaPalette[attr & 15],
    bg: kVgaPalette[(attr >> 4) & 7],
    blink: (attr & 0x80) !== 0,
  })));
}

export async function cursor(page) {
  const { cursor: at } = await screenState(page);
  return { row: at.row, col: at.col, hidden: !at.shown };
}

// Waits until the screen's lines (right-trimmed) satisfy `check`.
export async function waitForScreen(page, check) {
  const deadline = Date.now() + kPatience;
  let lines = [];
  for (;;) {
    lines = (await screenLines(page)).map((line) => line.trimEnd());
    if (check(lines)) return lines;
    if (Date.now() > deadline) {
      throw new Error('the screen never showed what was expected:\n' + lines.join('\n'));
    }
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

// Waits until the program has ended and its process has exited.
export async function waitForEnd(page) {
  await page.waitForFunction(
    () => window.fakecmdEnded === true && window.fakecmdExitStatus !== undefined,
    { timeout: kPatience });
}

// A key press as the page sees it: 'Enter', ['Control', 'c'] for a combination.
export async function press(page, key) {
  const keys = Array.isArray(key) ? key : [key];
  for (const k of keys.slice(0, -1)) await page.keyboard.down(k);
  await page.keyboard.press(keys[keys.length - 1]);
  for (const k of keys.slice(0, -1).reverse()) await page.keyboard.up(k);
}

// Types text key by key. A character the US layout lacks ('─', 'é') comes as the key press of a
// layout that has it, with that character as its key, as the browser reports such a press.
async function typeText(page, text) {
  let client = null;
  for (const character of text) {
    if (/^[\x20-\x7e]$/.test(character)) {
      await page.keyboard.type(character);
      continue;
    }
    client = client || await page.createCDPSession();
    for (const type of ['keyDown', 'keyUp']) {
      await client.send('Input.dispatchKeyEvent',
        { type, key: character, text: type === 'keyDown' ? character : undefined });
    }
  }
  await client?.detach();
}

// Presses one key as a keyboard of another layout reports it: `key` is what the layout gives
// the key, `code` the key's place on the keyboard; `modifiers` are CDP's (Alt 1, Ctrl 2,
// Shift 8).
export async function pressLayoutKey(page, { key, code, modifiers = 0 }) {
  const client = await page.createCDPSession();
  for (const type of ['rawKeyDown', 'keyUp']) {
    await client.send('Input.dispatchKeyEvent', { type, key, code, modifiers });
  }
  await client.detach();
}

// Types a list of steps: a string is typed as text, an array pressed as one key combination
// (['ArrowLeft'], ['Control', 'c']), and { shows: text } waits until the first row is the
// prompt followed by that text; { layout: press } is pressed as pressLayoutKey does.
export async function typeSteps(page, steps) {
  for (const step of steps) {
    if (typeof step === 'string') await typeText(page, step);
    else if (Array.isArray(step)) await press(page, step);
    else if (step.layout) await pressLayoutKey(page, step.layout);
    else await waitForScreen(page, (lines) => lines[0] === 'C:\\>' + step.shows);
  }
}

// The page's screenshot decoded in the page itself: width, height and one 0xRRGGBB per pixel.
export async function screenshotPixels(page) {
  const png = await page.screenshot({ encoding: 'base64' });
  return page.evaluate(async (data) => {
    const image = new Image();
    image.src = 'data:image/png;base64,' + data;
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = image.width;
    canvas.height = image.height;
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    const rgba = context.getImageData(0, 0, image.width, image.height).data;
    const pixels = new Array(image.width * image.height);
    for (let i = 0; i < pixels.length; ++i)
      pixels[i] = (rgba[4 * i] << 16) | (rgba[4 * i + 1] << 8) | rgba[4 * i + 2];
    return { width: image.width, height: image.height, pixels };
  }, png);
}
