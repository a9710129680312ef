// The page around the program: it starts the program's worker and a run in it, hands it the
// canvas and the key presses and taps, shows the cursor and the screen's text it reports, beeps
// for it, and keeps the last screen when a run ends; a key or a tap then starts a new run, as
// typing the program's name again would. Where the browser cannot hand a canvas to a worker, the
// program runs on the page's own thread instead, through an in-page channel. A click or F11
// makes the page full screen, where the keyboard is locked so that Esc and the browser's own keys
// reach the program.
//
// For tests: window.fakecmdEnded says whether the program ended, window.fakecmdExitStatus is its
// exit status; window.fakecmdBeforeRun, set before the page loads, is the source of a function
// the program's side calls with each run's module before the program runs (program.js).
(function () {
  'use strict';

  // The program's scripts, which the worker (or the page itself) runs: their text stands in the
  // page itself (the single file) or in files beside it.
  const kProgramScripts = 'script[type="text/x-fakecmd-program"]';

  const typing = document.getElementById('typing');
  const problem = document.getElementById('problem');
  const screen = new PageScreen(document.getElementById('cursor'),
    document.getElementById('screen-text'));
  const speaker = new PcSpeaker();
  window.fakecmdEnded = false;

  let state = 'starting';  // then 'running', 'ended', or 'failed'
  let program = null;      // the program's worker (or in-page channel), once it is made
  let outbox = [];         // key presses not yet posted to it

  function setState(next) {
    state = next;
    document.body.dataset.state = next;
  }

  // ---- Full screen, with the keyboard locked to the page where the browser can ----
  const isFullScreen = () => document.fullscreenElement !== null;
  function enterFullScreen() {
    const page = document.documentElement;
    if (isFullScreen() || !page.requestFullscreen) return;
    page.requestFullscreen()
      .then(() => navigator.keyboard?.lock?.())
      .catch(() => {});
  }
  document.addEventListener('fullscreenchange', () => {
    if (!isFullScreen()) navigator.keyboard?.unlock?.();
  });

  // ---- Keys and taps ----
  // A tap (or a click) is the press of a key that types nothing, the keypad's 5: the prompt
  // ignores it, and it answers "Hit any key to return to system".
  const kTap = { code: '', named: 'Clear', character: 0, mods: 0 };

  // After the end, a press starts a new run and is not typed into it. Only a press that begins
  // after the end does: the click that follows the tap which ended the run starts nothing.
  function press(keyPress) {
    if (state === 'ended') {
      start();
      return;
    }
    if (state !== 'running') return;
    if (!outbox.length) queueMicrotask(post);
    outbox.push(keyPress);
  }
  // The presses of one event (a paste, a word of the soft keyboard) go to the program together,
  // as keys typed ahead of its next read, just as a terminal hands over its bytes.
  function post() {
    if (!program) return;
    program.postMessage({ presses: outbox });
    outbox = [];
  }
  const keyboard = new PageKeyboard({
    typing,
    pcKeys: document.getElementById('pc-keys'),
    onPress: press,
    // Outside full screen F11 is the way into it; inside, it is the program's key.
    pageKey(event) {
      if (event.key !== 'F11' || isFullScreen()) return false;
      enterFullScreen();
      return true;
    },
  });
  // A touch brings up the soft keyboard (the text field takes the focus) and the PC keys' row.
  // The focus is taken again as the finger lifts, where the browser counts the tap as the
  // user's (a phone shows its keyboard only for a focus the user gave). Elsewhere the field
  // stays unfocused: its caret would blink, and cost, all the time.
  function focusTyping(event) {
    if (event.pointerType !== 'touch') return;
    document.body.classList.add('touched');
    typing.focus({ preventScroll: true });
  }
  document.addEventListener('pointerdown', (event) => {
    focusTyping(event);
    if (event.isPrimary && event.button === 0) press(kTap);
  });
  document.addEventListener('pointerup', focusTyping);
  // The mouse press that the browser makes of a tap would take the focus away again, and with
  // it the soft keyboard; nothing on the page is the mouse's to focus or select.
  document.addEventListener('mousedown', (event) => event.preventDefault());
  document.addEventListener('click', enterFullScreen);
  // No browser menu over the screen: a PC screen has none.
  document.addEventListener('contextmenu', (event) => event.preventDefault());

  // ---- Starting the program, and saying why it cannot start ----
  function sayProblem(text) {
    setState('failed');
    problem.textContent = text;
    problem.hidden = false;
  }

  function cannotStart(reason) {
    sayProblem(`The program cannot start in this browser: ${reason}.`);
  }

  function cannotLoad(error) {
    if (location.protocol !== 'file:') {
      cannotStart(`its program files did not load (${error?.message || error})`);
      return;
    }
    sayProblem('This page cannot start from a file on the disk: the browser does not let it ' +
      'read its program files, fakecmd.js and fakecmd.wasm, from there. Open fakecmd.html ' +
      'instead (the page made to be opened from a disk), or put this folder on a web server.');
  }

  // What the program's worker posts.
  function heard({ data }) {
    if (data.cursor) screen.placeCursor(data.cursor);
    if (data.text) screen.showText(data.text);
    if (data.bells) speaker.beep(data.bells);
    // The program has ended: the last screen stays, without a cursor.
    if (data.ended) {
      screen.hideCursor();
      setState('ended');
      window.fakecmdEnded = true;
    }
    if ('exit' in data) window.fakecmdExitStatus = data.exit;
    if (data.failed) cannotStart(data.failed);
  }

  // The worker runs the program's scripts from a Blob, so that the single file, opened from a
  // disk, needs no file beside it; the canvas is handed to it, to draw on from then on.
  async function scriptText(script) {
    if (!script.src) return script.textContent;
    const response = await fetch(script.src);
    if (!response.ok) throw new Error(`${script.src}: ${response.status} ${response.statusText}`);
    return response.text();
  }

  const canDrawInWorker = () => typeof Worker === 'function' &&
    typeof HTMLCanvasElement.prototype.transferControlToOffscreen === 'function';

  async function makeProgram() {
    const scripts = [];
    for (const script of document.querySelectorAll(kProgramScripts)) {
      scripts.push(await scriptText(script));
    }
    const text = scripts.join('\n;\n');
    if (!canDrawInWorker()) return programOnPage(text);
    const worker = new Worker(URL.createObjectURL(new Blob([text], { type: 'text/javascript' })));
    worker.addEventListener('message', heard);
    worker.addEventListener('error', (event) => {
      console.error(`The program failed: ${event.message}`);
      cannotStart(event.message);
    });
    const canvas = document.getElementById('vga').transferControlToOffscreen();
    worker.postMessage({ canvas }, [canvas]);
    return worker;
  }

  // Two ends of a channel on the page's own thread: what one end posts reaches the other's
  // onmessage in a task of its own, in order, as over a MessageChannel. The message itself is
  // handed over, not a copy (the canvas cannot be copied); neither side changes one it posted.
  function inPageChannel() {
    const tasks = new MessageChannel();
    const queue = [];
    tasks.port1.onmessage = () => {
      const [to, data] = queue.shift();
      to.onmessage?.({ data });
    };
    const end = () => ({
      onmessage: null,
      postMessage(data) {
        queue.push([this.other, data]);
        tasks.port2.postMessage(null);
      },
    });
    const [page, program] = [end(), end()];
    page.other = program;
    program.other = page;
    return { page, program };
  }

  // A browser that cannot draw from a worker (Safari before 16.4 has no OffscreenCanvas) runs
  // the same program side on the page's thread, on the canvas itself, through the channel.
  function programOnPage(text) {
    const script = document.createElement('script');
    script.textContent = text;
    document.head.appendChild(script);
    const { page, program } = inPageChannel();
    fakecmdProgram(program);
    page.onmessage = heard;
    page.postMessage({ canvas: document.getElementById('vga') });
    return page;
  }

  async function start() {
    if (typeof WebAssembly !== 'object') {
      cannotStart('it has no WebAssembly, which the program is made of');
      return;
    }
    keyboard.forget();
    window.fakecmdEnded = false;
    window.fakecmdExitStatus = undefined;
    setState('running');
    try {
      program = program || await makeProgram();
    } catch (error) {
      cannotLoad(error);
      return;
    }
    program.postMessage({
      start: { base: document.baseURI, beforeRun: window.fakecmdBeforeRun },
    });
    if (outbox.length) post();
  }

  start();
})();
