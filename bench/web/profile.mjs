// Where Chromium's time goes while the page runs a FORMAT at the shipped pace: for N seconds of
// it, the CPU of every thread of every Chromium process (from /proc), and, from Chromium's own
// tracing over the same seconds, the thread time of the trace's slices on each busy thread. Each
// figure is per step of the format. A tool for finding what to change, beside the benchmark.
//
//   node bench/web/profile.mjs SITE [SECONDS]      (SITE: the shipped web build, build/web)
import { readFileSync, readdirSync } from 'node:fs';
import { openPage, startSession, typeSteps } from '../../tests/web/driver.mjs';
import { cpuMs } from './terminal_side.mjs';

const [site, seconds = '5'] = process.argv.slice(2);
if (!site) {
  console.error('usage: node bench/web/profile.mjs SITE [SECONDS]');
  process.exit(2);
}
const kStepMs = 20;  // the shipped pace
const steps = (Number(seconds) * 1000) / kStepMs;
const kCategories = ['toplevel', 'viz', 'cc', 'gpu', 'blink', 'renderer', 'ipc', 'mojom', 'v8',
  'disabled-by-default-devtools.timeline', 'scheduler', 'renderer.scheduler', 'gpu.service'];
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const perStep = (ms) => (ms / steps).toFixed(3);

// CPU ms so far of each thread, by process kind and thread name.
function threadCpu(processes) {
  const byThread = {};
  for (const { id, type } of processes) {
    let tasks = [];
    try {
      tasks = readdirSync(`/proc/${id}/task`);
    } catch { continue; }
    for (const task of tasks) {
      try {
        const name = `${type}/${readFileSync(`/proc/${id}/task/${task}/comm`, 'utf8').trim()}`;
        byThread[name] = (byThread[name] || 0) + cpuMs(`${id}/task/${task}`);
      } catch { /* gone meanwhile */ }
    }
  }
  return byThread;
}

// Thread time of the trace's complete slices, by thread and slice name: in all, and where the
// slice is the outermost on its thread.
function slicesByThread(events) {
  const names = {};
  for (const event of events) {
    if (event.ph !== 'M') continue;
    if (event.name === 'thread_name') names[`${event.pid}:${event.tid}`] = event.args.name;
  }
  const byThread = {};
  const open = {};
  const slices = events.filter((event) => event.ph === 'X' && event.tdur !== undefined)
    .sort((a, b) => a.ts - b.ts);
  for (const slice of slices) {
    const thread = names[`${slice.pid}:${slice.tid}`] || String(slice.tid);
    const own = (byThread[thread] ||= {});
    const entry = (own[slice.name] ||= { all: 0, outermost: 0 });
    entry.all += slice.tdur / 1000;
    const ends = (open[thread] ||= []);
    while (ends.length && ends.at(-1) <= slice.ts) ends.pop();
    if (!ends.length) entry.outermost += slice.tdur / 1000;
    ends.push(slice.ts + slice.dur);
  }
  return byThread;
}

const session = await startSession(site);
try {
  const browserSession = await session.browser.target().createCDPSession();
  const { page } = await openPage(session);
  await typeSteps(page, ['format', ['Enter']]);
  await sleep(2000);
  const { processInfo } = await browserSession.send('SystemInfo.getProcessInfo');
  const events = [];
  browserSession.on('Tracing.dataCollected', ({ value }) => events.push(...value));
  const complete = new Promise((resolve) => browserSession.once('Tracing.tracingComplete', resolve));
  await browserSession.send('Tracing.start', { transferMode: 'ReportEvents',
    traceConfig: { includedCategories: kCategories, excludedCategories: ['*'] } });
  const from = threadCpu(processInfo);
  await sleep(Number(seconds) * 1000);
  const to = threadCpu(processInfo);
  await browserSession.send('Tracing.end');
  await complete;

  console.log(`CPU ms per step of each thread over ${seconds} s of FORMAT (/proc):`);
  const threads = Object.keys(to).map((name) => [name, to[name] - (from[name] || 0)])
    .filter(([, ms]) => ms > 0).sort((a, b) => b[1] - a[1]);
  for (const [name, ms] of threads) console.log(`  ${name.padEnd(48)} ${perStep(ms)}`);

  console.log('Thread time ms per step of the trace\'s slices (all / outermost), busy threads:');
  for (const [thread, slices] of Object.entries(slicesByThread(events))) {
    const outermost = Object.values(slices).reduce((total, slice) => total + slice.outermost, 0);
    if (outermost / steps < 0.05) continue;
    console.log(`  ${thread}: ${perStep(outermost)}`);
    const top = Object.entries(slices).sort((a, b) => b[1].all - a[1].all).slice(0, 12);
    for (const [name, slice] of top) {
      console.log(`    ${name.slice(0, 60).padEnd(60)} ${perStep(slice.all)} / ` +
        `${perStep(slice.outermost)}`);
    }
  }
  await page.close();
} finally {
  await session.close();
}
