// What the browser edition costs against the terminal program, the same work on both sides:
// the program started, "dir" and Enter typed, 30 s at the idle prompt after that key, then one
// whole FORMAT at the shipped pace. The page's side is every process of Debian's Chromium
// (headless, its own flags): the renderer, the GPU process and the utility processes (network,
// storage, audio), from Chromium's own accounting, and the browser process beside them. The
// terminal program's side is the program, its terminal xterm and the X server xterm draws on
// (terminal_side.mjs). Also the page's main thread per step of the format, the thread of the
// program's worker and what of it the drawing of the frames takes, the least any page costs
// Chromium for a new picture per step (frame_floor.html, 10 s of it), and the size of the
// single-file page.
//
//   node bench/web/page_cost.mjs SITE PROGRAM
//
// SITE is the shipped web build (build/web), PROGRAM the shipped terminal program
// (build/release/fakecmd); bench/web/run.sh builds both and runs this. Each figure is one line,
// `figure NAME VALUE UNIT [goal OP LIMIT met|MISSED]`, after a table for the reader.
import { readFileSync, readdirSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';
import { inProgram, openPage, startSession, typeSteps } from '../../tests/web/driver.mjs';
import { serve } from '../../tests/web/static_server.mjs';
import { cpuMs, inXterm } from './terminal_side.mjs';

const [site, program] = process.argv.slice(2);
if (!site || !program) {
  console.error('usage: node bench/web/page_cost.mjs SITE PROGRAM');
  process.exit(2);
}

const kIdleMs = 30000;
const kSteps = 619 * 4;
const kStepMs = 20;  // the shipped pace
const kFloorSteps = 500;
// The folder the single file replaced: what a visitor's browser loaded before it.
const kFolderBeforeBytes = 805 * 1024;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const sum = (values) => Object.values(values).reduce((total, value) => total + value, 0);
const minus = (after, before) =>
  Object.fromEntries(Object.keys(after).map((name) => [name, after[name] - (before[name] || 0)]));

// CPU ms so far of every Chromium process, by its kind ('browser', 'renderer', 'GPU', and the
// utility processes by their service, such as 'audio.mojom.AudioService').
async function chromiumCpu(browserSession) {
  const { processInfo } = await browserSession.send('SystemInfo.getProcessInfo');
  const byKind = {};
  for (const { type, cpuTime } of processInfo) byKind[type] = (byKind[type] || 0) + cpuTime * 1000;
  return byKind;
}

// CPU ms so far of the renderer's threads named `name` (the program's worker is a
// "DedicatedWorker thread"), from /proc.
async function threadCpu(browserSession, name) {
  const { processInfo } = await browserSession.send('SystemInfo.getProcessInfo');
  let total = 0;
  for (const { id, type } of processInfo) {
    if (type !== 'renderer') continue;
    for (const task of readdirSync(`/proc/${id}/task`)) {
      try {
        const comm = readFileSync(`/proc/${id}/task/${task}/comm`, 'utf8').trim();
        if (name.startsWith(comm)) total += cpuMs(`${id}/task/${task}`);
      } catch { /* gone meanwhile */ }
    }
  }
  return total;
}

async function mainThreadMs(pageSession) {
  const { metrics } = await pageSession.send('Performance.getMetrics');
  return metrics.find((metric) => metric.name === 'TaskDuration').value * 1000;
}

// The page's side. The end of the format is the frame that shows the cursor again, at the next
// prompt; the page's draw calls are timed on the way.
async function pageSide() {
  const session = await startSession(site);
  try {
    const browserSession = await session.browser.target().createCDPSession();
    const { page } = await openPage(session);
    const pageSession = await page.createCDPSession();
    await pageSession.send('Performance.enable');
    await typeSteps(page, ['dir', ['Enter']]);
    await sleep(1000);
    const idleFrom = await chromiumCpu(browserSession);
    await sleep(kIdleMs);
    const idle = minus(await chromiumCpu(browserSession), idleFrom);

    await typeSteps(page, ['format']);
    await sleep(500);
    await inProgram(page, () => {
      const screen = self.fakecmdScreen;
      const draw = screen.draw;
      self.formatDone = new Promise((resolve) => {
        let drawMs = 0;
        screen.draw = function (...args) {
          const start = performance.now();
          draw.apply(this, args);
          drawMs += performance.now() - start;
          if (args[5]) {  // the cursor is shown: the prompt waits again
            screen.draw = draw;
            resolve(drawMs);
          }
        };
      });
    });
    const formatFrom = await chromiumCpu(browserSession);
    const mainFrom = await mainThreadMs(pageSession);
    const programFrom = await threadCpu(browserSession, kWorkerThread);
    await typeSteps(page, [['Enter']]);
    const drawMs = await inProgram(page, () => self.formatDone);
    const format = minus(await chromiumCpu(browserSession), formatFrom);
    const main = (await mainThreadMs(pageSession)) - mainFrom;
    const programMs = (await threadCpu(browserSession, kWorkerThread)) - programFrom;
    await page.close();
    return { idle, format, main, programMs, drawMs, floor: await frameFloor(session) };
  } finally {
    await session.close();
  }
}

const kWorkerThread = 'DedicatedWorker thread';

// Chromium's CPU per step for frame_floor.html: a new picture every step, one cell changed and
// nothing else done.
async function frameFloor(session) {
  const here = path.dirname(fileURLToPath(import.meta.url));
  const server = await serve(here);
  try {
    const browserSession = await session.browser.target().createCDPSession();
    const page = await session.browser.newPage();
    await page.setViewport({ width: 1280, height: 800 });
    await page.goto(`${server.url}frame_floor.html`);
    await sleep(1000);
    const from = await chromiumCpu(browserSession);
    await sleep(kFloorSteps * kStepMs);
    const used = minus(await chromiumCpu(browserSession), from);
    await page.close();
    return used;
  } finally {
    await server.close();
  }
}

async function terminalSide() {
  let idle;
  let format;
  await inXterm(program, async ({ type, key, cpu, formatDone }) => {
    type('dir');
    key('Return');
    await sleep(1000);
    const idleFrom = cpu();
    await sleep(kIdleMs);
    idle = minus(cpu(), idleFrom);
    type('format');
    await sleep(500);
    const formatFrom = cpu();
    key('Return');
    format = minus(await formatDone(), formatFrom);
  });
  return { idle, format };
}

const terminal = await terminalSide();
const browser = await pageSide();

// Chromium's processes but the browser process, which also serves the benchmark's own
// connection; and all of them.
const withoutBrowser = (byKind) => sum(byKind) - (byKind.browser || 0);
const single = readFileSync(path.join(site, 'fakecmd.html'));
const gzipped = gzipSync(single, { level: 9 }).length;

const ms = (value) => value.toFixed(0);
const rows = [
  ['what', 'Chromium (renderer, GPU, utility)', 'its browser process',
    'fakecmd + xterm + X server', 'ratio'],
  ['30 s idle after a key', ms(withoutBrowser(browser.idle)), ms(browser.idle.browser || 0),
    `${ms(sum(terminal.idle))} (${ms(terminal.idle.fakecmd)} + ${ms(terminal.idle.xterm)} + ` +
    `${ms(terminal.idle.xvfb)})`, (withoutBrowser(browser.idle) / sum(terminal.idle)).toFixed(1)],
  ['a whole FORMAT, shipped pace', ms(withoutBrowser(browser.format)),
    ms(browser.format.browser || 0),
    `${ms(sum(terminal.format))} (${ms(terminal.format.fakecmd)} + ` +
    `${ms(terminal.format.xterm)} + ${ms(terminal.format.xvfb)})`,
    (withoutBrowser(browser.format) / sum(terminal.format)).toFixed(2)],
];
console.log('CPU ms, each side measured over the same work:');
console.log(rows.map((row) => `| ${row.join(' | ')} |`).join('\n'));
console.log('Chromium by process, idle:', JSON.stringify(
  Object.fromEntries(Object.entries(browser.idle).map(([kind, value]) => [kind, ms(value)]))));
console.log('Chromium by process, FORMAT:', JSON.stringify(
  Object.fromEntries(Object.entries(browser.format).map(([kind, value]) => [kind, ms(value)]))));

// The figures, one a line.
function figure(name, value, decimals, unit, goal) {
  const printed = value.toFixed(decimals);
  let line = `figure web.${name} ${printed} ${unit}`;
  if (goal) {
    const [op, limit] = goal;
    const met = { '<=': (a, b) => a <= b, '<': (a, b) => a < b }[op](Number(printed), limit);
    line += ` goal ${op} ${limit} ${met ? 'met' : 'MISSED'}`;
  }
  console.log(line);
}
figure('idle_s', kIdleMs / 1000, 0, 's');
figure('idle_chromium_ms', withoutBrowser(browser.idle), 0, 'ms');
figure('idle_browser_process_ms', browser.idle.browser || 0, 0, 'ms');
figure('idle_audio_ms', browser.idle['audio.mojom.AudioService'] || 0, 0, 'ms', ['<=', 0]);
figure('idle_terminal_ms', sum(terminal.idle), 0, 'ms');
figure('idle_ratio', withoutBrowser(browser.idle) / sum(terminal.idle), 1, 'x');
figure('format_chromium_ms', withoutBrowser(browser.format), 0, 'ms');
figure('format_browser_process_ms', browser.format.browser || 0, 0, 'ms');
figure('format_terminal_ms', sum(terminal.format), 0, 'ms');
figure('format_fakecmd_ms', terminal.format.fakecmd, 0, 'ms');
figure('format_xterm_ms', terminal.format.xterm, 0, 'ms');
figure('format_xserver_ms', terminal.format.xvfb, 0, 'ms');
figure('format_ratio', withoutBrowser(browser.format) / sum(terminal.format), 2, 'x', ['<=', 3]);
figure('format_ratio_all_processes', sum(browser.format) / sum(terminal.format), 2, 'x');
figure('main_thread_ms_per_step', browser.main / kSteps, 3, 'ms', ['<=', 0.3]);
figure('program_thread_ms_per_step', browser.programMs / kSteps, 3, 'ms');
figure('draw_ms_per_step', browser.drawMs / kSteps, 3, 'ms');
// The floor: what Chromium spends per step on a page that only shows a new picture each step,
// and the ratio a whole FORMAT would have at that cost alone.
const floorPerStep = withoutBrowser(browser.floor) / kFloorSteps;
figure('frame_floor_ms_per_step', floorPerStep, 3, 'ms');
figure('frame_floor_ratio', (floorPerStep * kSteps) / sum(terminal.format), 2, 'x');
figure('format_chromium_ms_per_step', withoutBrowser(browser.format) / kSteps, 3, 'ms');
figure('single_file_kb', single.length / 1024, 1, 'KB', ['<', kFolderBeforeBytes / 1024]);
figure('single_file_gzip_kb', gzipped / 1024, 1, 'KB');
