// The page around the program: it starts a run, draws its frames on the VGA screen, hands it
// the key presses and taps, beeps for it, and keeps the last screen when it ends; a key or a
// tap then starts a new run, as typing the program's name again would. A click or F11 makes
// the page full screen, where the keyboard is locked so that Esc and the browser's own keys
// reach the program.
//
// For tests: window.fakecmdScreen is the VgaScreen, window.fakecmdModule the running program's
// module (its FS holds JUNK.FIL), window.fakecmdEnded says whether the program ended.
(function () {
  'use strict';

  // The program's files live in the page's own memory file system, in this directory.
  const kDrive = '/C';

  const typing = document.getElementById('typing');
  const problem = document.getElementById('problem');
  const screen = new VgaScreen(document.getElementById('vga'), document.getElementById('cursor'),
    document.getElementById('screen-text'), window.fakecmdVgaFont, window.fakecmdPcCharacters);
  const speaker = new PcSpeaker();
  window.fakecmdScreen = screen;
  window.fakecmdEnded = false;

  let state = 'starting';  // then 'running', 'ended', or 'failed'
  let presses = [];        // key presses the program has not taken yet
  let wake = null;         // resolves the program's wait for a key press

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
    presses.push(keyPress);
    if (wake) {
      const resume = wake;
      wake = null;
      resume();
    }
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
  function cannotStart(reason) {
    setState('failed');
    problem.textContent = location.protocol === 'file:'
      ? 'This page cannot start from a file on the disk: the browser does not let it read ' +
        'its program file, fakecmd.wasm, from there. Open fakecmd.html instead (the page made ' +
        'to be opened from a disk), or put this folder on a web server.'
      : `The program cannot start in this browser: ${reason}.`;
    problem.hidden = false;
  }

  function programPage() {
    return {
      draw: (...frame) => screen.draw(...frame),
      beep: (bells) => speaker.beep(bells),
      takeKeyPress: () => presses.shift(),
      keyPressed: () => (presses.length ? Promise.resolve()
        : new Promise((resolve) => { wake = resolve; })),
      // The program has ended: the last screen stays, without a cursor.
      ended() {
        presses = [];
        wake = null;
        screen.hideCursor();
        setState('ended');
        window.fakecmdEnded = true;
      },
    };
  }

  function start() {
    if (typeof WebAssembly !== 'object') {
      cannotStart('it has no WebAssembly, which the program is made of');
      return;
    }
    if (typeof createFakecmd !== 'function') {
      cannotStart('the program file fakecmd.js did not load');
      return;
    }
    presses = [];
    keyboard.forget();
    window.fakecmdEnded = false;
    setState('running');
    const module = {
      fakecmdPage: programPage(),
      preRun: [() => {
        module.FS.mkdir(kDrive);
        module.FS.chdir(kDrive);
      }],
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
      onExit: (status) => { window.fakecmdExitStatus = status; },
    };
    window.fakecmdModule = module;
    createFakecmd(module).catch((error) => cannotStart(error?.message || String(error)));
  }

  start();
})();
