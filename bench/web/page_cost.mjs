// What the browser edition costs, against the terminal program: the CPU of a whole FORMAT at
// the shipped pace and of 30 s at the idle prompt, in headless Chromium (the page's renderer
// process, and the page's main thread alone), and the size of the single-file page.
//
//   node bench/web/page_cost.mjs SITE TERMINAL_YARDSTICK_OUTPUT
//
// SITE is the shipped web build (build/web); the yardstick line is what terminal_cpu printed
// for the shipped terminal program. bench/web/run.sh builds both and runs this.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { gzipSync } from 'node:zlib';
import { openPage, startSession, typeSteps } from '../../tests/web/driver.mjs';

const [site, yardstick] = process.argv.slice(2);
if (!site || !yardstick) {
  console.error('usage: node bench/web/page_cost.mjs SITE "start S idle S format S"');
  process.exit(2);
}
const terminal = Object.fromEntries(
  [...yardstick.matchAll(/(\w+) ([\d.]+)/g)].map(([, name, value]) => [name, Number(value)]));

const kIdleMs = 30000;
// The folder the single file replaces: what a visitor's browser loaded before it.
const kFolderBeforeBytes = 805 * 1024;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// CPU seconds so far: of every renderer process, and of the page's main thread.
async function cpuNow(browserSession, pageSession) {
  const { processInfo } = await browserSession.send('SystemInfo.getProcessInfo');
  const renderer = processInfo.filter((p) => p.type === 'renderer')
    .reduce((sum, p) => sum + p.cpuTime, 0);
  const { metrics } = await pageSession.send('Performance.getMetrics');
  const mainThread = metrics.find((m) => m.name === 'TaskDuration').value;
  return { renderer, mainThread };
}

async function measure(browserSession, pageSession, work) {
  const before = await cpuNow(browserSession, pageSession);
  await work();
  const after = await cpuNow(browserSession, pageSession);
  return { renderer: after.renderer - before.renderer,
    mainThread: after.mainThread - before.mainThread };
}

// Waits, looking once a second, until the prompt follows the format's counter line.
async function formatDone(page) {
  for (;;) {
    await sleep(1000);
    const done = await page.evaluate(() => {
      const rows = window.fakecmdScreen.snapshot().cells
        .map((row) => row.map((cell) => String.fromCharCode(cell.code)).join('').trimEnd());
      return rows.some((row) => row.startsWith('Head: 619 Cylinder: 4')) &&
        rows.filter((row) => row === 'C:\\>').length === 1;
    });
    if (done) return;
  }
}

const session = await startSession(site);
try {
  const browserSession = await session.browser.target().createCDPSession();
  const { page } = await openPage(session);
  const pageSession = await page.createCDPSession();
  await pageSession.send('Performance.enable');
  await sleep(1000);  // start-up settles

  const idle = await measure(browserSession, pageSession, () => sleep(kIdleMs));
  const format = await measure(browserSession, pageSession, async () => {
    await typeSteps(page, ['format', ['Enter']]);
    await formatDone(page);
  });
  await page.close();

  const single = readFileSync(path.join(site, 'fakecmd.html'));
  const gzipped = gzipSync(single, { level: 9 }).length;
  const terminalIdle = terminal.idle - terminal.start;
  const terminalFormat = terminal.format - terminal.start;
  const ms = (seconds) => `${(seconds * 1000).toFixed(1)} ms`;
  const kb = (bytes) => `${(bytes / 1024).toFixed(1)} KB`;

  console.log('| what | the page (renderer) | the page (main thread) | the terminal program | ratio | goal |');
  console.log('|---|---|---|---|---|---|');
  console.log(`| 30 s idle at the prompt | ${ms(idle.renderer)} | ${ms(idle.mainThread)} | ` +
    `${ms(terminalIdle)} | | 0 |`);
  console.log(`| a whole FORMAT, shipped pace | ${ms(format.renderer)} | ${ms(format.mainThread)} | ` +
    `${ms(terminalFormat)} | ${(format.renderer / terminalFormat).toFixed(2)}x | <= 3x |`);
  console.log(`| fakecmd.html | ${kb(single.length)} (gzip ${kb(gzipped)}) | | | ` +
    `${(single.length / kFolderBeforeBytes).toFixed(2)} of the old folder | < 805 KB |`);
} finally {
  await session.close();
}
