// The terminal program's side of the browser edition's benchmark: the shipped program in a real
// terminal, xterm, on an X server of its own (Xvfb), typed at with xdotool as a person types; its
// cost is the CPU of all three processes, the terminal's drawing and the X server's included.
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const kTicksPerSecond = 100;  // the kernel's clock ticks (getconf CLK_TCK)

// The CPU time a process has used so far (all its threads, from /proc/PID/stat), or one thread
// of it (PID/task/TID), in ms.
export function cpuMs(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return ((Number(fields[11]) + Number(fields[12])) * 1000) / kTicksPerSecond;  // utime, stime
}

function childOf(parent) {
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      if (Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]) === parent) {
        return Number(entry);
      }
    } catch { /* gone meanwhile */ }
  }
  return null;
}

// Xvfb on a display number it picks itself (-displayfd), so that nothing else is in the way.
async function startDisplay() {
  const server = spawn('Xvfb', ['-displayfd', '3', '-nolisten', 'tcp', '-screen', '0',
    '1024x768x24'], { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  const number = await new Promise((resolve, reject) => {
    let text = '';
    server.stdio[3].on('data', (data) => {
      text += data;
      if (text.includes('\n')) resolve(text.trim());
    });
    server.on('exit', () => reject(new Error('Xvfb ended before it gave its display')));
  });
  return { server, display: `:${number}` };
}

// Runs the terminal side: `program` in an 80 x 25 xterm; `work` gets { type, key, cpu,
// formatDone } and does the measuring, `cpu()` giving each process's CPU so far in ms.
// Everything it started is ended afterwards.
export async function inXterm(program, work) {
  const dir = mkdtempSync(path.join(tmpdir(), 'fakecmd-web-bench-'));
  const { server, display } = await startDisplay();
  const env = { ...process.env, DISPLAY: display, COLORTERM: 'truecolor' };
  delete env.TMUX;
  delete env.STY;
  // As a user who wants the VGA colours sets it up: 24-bit colours, the 256-colour entry.
  const terminal = spawn('xterm', ['-geometry', '80x25+0+0', '-fn', 'fixed', '-tn',
    'xterm-256color', '-xrm', 'XTerm*directColor: true', '-e', program],
  { cwd: dir, env, stdio: 'ignore' });
  const x = (...args) => execFileSync('xdotool', args, { env, encoding: 'utf8' });
  try {
    const window = x('search', '--sync', '--class', 'XTerm').split('\n')[0];
    x('windowfocus', '--sync', window);
    let fakecmd = null;
    while (!(fakecmd = childOf(terminal.pid))) await sleep(50);
    await sleep(1000);  // the prompt is up
    const pids = { fakecmd, xterm: terminal.pid, xvfb: server.pid };
    const junk = path.join(dir, 'JUNK.FIL');
    const cpu = () =>
      Object.fromEntries(Object.entries(pids).map(([name, pid]) => [name, cpuMs(pid)]));
    await work({
      type: (text) => x('type', '--delay', '50', text),
      key: (name) => x('key', name),
      cpu,
      // Every step of the format cuts JUNK.FIL: the format is over once the file rests. Gives
      // the CPU as it was when the file last changed.
      async formatDone() {
        let last = null;
        let since = Date.now();
        let atLast = cpu();
        for (;;) {
          await sleep(50);
          let mtime = null;
          try {
            mtime = statSync(junk).mtimeMs;
          } catch { /* not there yet */ }
          if (mtime !== last) {
            last = mtime;
            since = Date.now();
            atLast = cpu();
          } else if (mtime !== null && Date.now() - since >= 500) {
            return atLast;
          }
        }
      },
    });
  } finally {
    terminal.kill();
    server.kill();
    rmSync(dir, { recursive: true, force: true });
  }
}
