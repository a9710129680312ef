// The program's side of the page, in a worker of its own: it runs the program, draws its screen
// on the page's canvas (handed over as an OffscreenCanvas), and takes the key presses the page
// posts. To the page it posts what only the page can do: where the cursor stands, the text of
// the rows that changed (for screen readers), the bells, and the end of a run. So the page's
// own thread does nothing while the program runs, the fake format's steps included.
// A browser that cannot hand a canvas to a worker runs this on the page's own thread instead,
// on the canvas itself, and the messages go through an in-page channel (page.js): `port` is
// the side that speaks to the page, the worker's own scope or that channel's end.
//
// Messages from the page: { canvas } once, first; { start: { base, beforeRun } } for each run
// (`base` the address the program's files are found at, `beforeRun` for tests: the source of a
// function that gets the module before the program runs); { presses } for the key presses of
// one event on the page.
// To the page: { cursor }, { text }, { bells }, { ended }, { exit: status }, { failed: reason }.
//
// For tests: self.fakecmdScreen is the VgaScreen, self.fakecmdModule the running program's module
// (its FS holds JUNK.FIL), where the program runs (the worker, or the page).
function fakecmdProgram(port) {
  'use strict';

  // The program's files live in the run's own memory file system, in this directory.
  const kDrive = '/C';

  let screen = null;
  let running = false;
  let presses = [];  // key presses the program has not taken yet
  let wake = null;   // resolves the program's wait for a key press

  function programPage() {
    return {
      draw: (...frame) => screen.draw(...frame),
      beep: (bells) => port.postMessage({ bells }),
      takeKeyPress: () => presses.shift(),
      keyPressed: () => (presses.length ? Promise.resolve()
        : new Promise((resolve) => { wake = resolve; })),
      // The program has ended: the last screen stays, without a cursor.
      ended() {
        running = false;
        presses = [];
        wake = null;
        screen.hideCursor();
        port.postMessage({ ended: true });
      },
    };
  }

  function start({ base, beforeRun }) {
    presses = [];
    wake = null;
    running = true;
    const module = {
      fakecmdPage: programPage(),
      locateFile: (name) => new URL(name, base).href,
      preRun: [() => {
        module.FS.mkdir(kDrive);
        module.FS.chdir(kDrive);
        if (beforeRun) (0, eval)(`(${beforeRun})`)(module);
      }],
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
      onExit: (status) => port.postMessage({ exit: status }),
    };
    self.fakecmdModule = module;
    createFakecmd(module)
      .catch((error) => port.postMessage({ failed: error?.message || String(error) }));
  }

  function take(keyPresses) {
    if (!running) return;
    presses.push(...keyPresses);
    if (wake) {
      const resume = wake;
      wake = null;
      resume();
    }
  }

  port.onmessage = ({ data }) => {
    if (data.canvas) {
      screen = new VgaScreen(data.canvas, {
        font: self.fakecmdVgaFont,
        characters: self.fakecmdPcCharacters,
        onCursor: (cursor) => port.postMessage({ cursor }),
        onText: (text) => port.postMessage({ text }),
      });
      self.fakecmdScreen = screen;
    } else if (data.start) {
      start(data.start);
    } else if (data.presses) {
      take(data.presses);
    }
  };
}

// In the worker, its own scope is the side that speaks to the page.
if (typeof WorkerGlobalScope === 'function' && self instanceof WorkerGlobalScope) {
  fakecmdProgram(self);
}
