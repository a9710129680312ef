// The page around the program: the terminal it draws on (80 x 25 whatever the window, scaled to
// fill it), the keys typed into it, full screen on a click or F11, the beep, and the end.
//
// For tests: window.fakecmdTerminal is the xterm.js Terminal, window.fakecmdModule the
// program's module (its FS holds JUNK.FIL), window.fakecmdEnded says whether the program ended.
(function () {
  'use strict';

  const kCols = 80;
  const kRows = 25;
  // The program's files live in the page's own memory file system, in this directory.
  const kDrive = '/C';
  // Ctrl+Break: the bytes the terminal program takes for it (ESC, then Ctrl+C).
  const kCtrlBreak = '\x1b\x03';

  const holder = document.getElementById('screen');
  const term = new Terminal({
    cols: kCols,
    rows: kRows,
    scrollback: 0,
    cursorBlink: true,
    cursorStyle: 'underline',
    fontFamily: '"DejaVu Sans Mono", "Liberation Mono", "Noto Mono", monospace',
    fontSize: 16,
    lineHeight: 1,
    letterSpacing: 0,
    drawBoldTextInBrightColors: false,
    // The screen's own blue also behind the cells, so that the seams a scaled row can leave
    // between its cells and the next row are blue too.
    theme: { background: '#0000aa', foreground: '#aaaaaa', cursor: '#aaaaaa' },
  });
  term.open(holder);
  window.fakecmdTerminal = term;
  window.fakecmdEnded = false;

  // ---- The grid scaled to the window ----
  function fitToWindow() {
    holder.style.transform = 'none';
    const grid = holder.querySelector('.xterm-screen') || holder;
    const width = grid.offsetWidth;
    const height = grid.offsetHeight;
    if (!width || !height) return;
    holder.style.width = width + 'px';
    holder.style.height = height + 'px';
    const scaleX = window.innerWidth / width;
    const scaleY = window.innerHeight / height;
    holder.style.transform = `scale(${scaleX}, ${scaleY})`;
  }
  window.addEventListener('resize', fitToWindow);
  document.addEventListener('fullscreenchange', fitToWindow);
  fitToWindow();
  // Fonts may arrive after the first layout and change the cell size.
  if (document.fonts) document.fonts.ready.then(fitToWindow);

  // ---- Full screen ----
  function enterFullScreen() {
    const page = document.documentElement;
    if (!document.fullscreenElement && page.requestFullscreen)
      page.requestFullscreen().catch(() => {});
  }
  document.addEventListener('click', () => {
    enterFullScreen();
    term.focus();
  });
  // No browser menu over the screen, and no text selection: a PC screen has neither.
  document.addEventListener('contextmenu', (event) => event.preventDefault());
  holder.addEventListener('mousedown', (event) => {
    event.stopPropagation();
    event.preventDefault();
    term.focus();
  }, true);

  // ---- Keys ----
  let ended = false;
  const typed = [];  // byte arrays not yet taken by the program
  const encoder = new TextEncoder();
  function type(text) {
    if (!ended) typed.push(encoder.encode(text));
  }
  term.onData(type);
  term.onBinary((text) => {
    if (!ended) typed.push(Uint8Array.from(text, (c) => c.charCodeAt(0) & 0xff));
  });
  // Keys that are the page's, not the program's, or that the terminal would not send.
  term.attachCustomKeyEventHandler((event) => {
    if (event.type !== 'keydown') return true;
    if (event.key === 'F11') {
      event.preventDefault();
      enterFullScreen();
      return false;
    }
    if (event.code === 'Pause' && event.ctrlKey) {
      event.preventDefault();
      type(kCtrlBreak);
      return false;
    }
    return true;
  });

  // ---- The beep ----
  let audio = null;
  term.onBell(() => {
    try {
      audio = audio || new AudioContext();
      const tone = audio.createOscillator();
      const volume = audio.createGain();
      tone.type = 'square';
      tone.frequency.value = 800;
      volume.gain.value = 0.05;
      tone.connect(volume).connect(audio.destination);
      tone.start();
      tone.stop(audio.currentTime + 0.15);
    } catch (e) { /* no sound in this browser */ }
  });

  // ---- What the program calls ----
  const page = {
    write(bytes) {
      term.write(bytes);
    },
    // Copies typed bytes into `buffer`; returns how many.
    takeTyped(buffer) {
      let count = 0;
      while (typed.length && count < buffer.length) {
        const chunk = typed[0];
        const part = Math.min(chunk.length, buffer.length - count);
        buffer.set(chunk.subarray(0, part), count);
        count += part;
        if (part === chunk.length) typed.shift();
        else typed[0] = chunk.subarray(part);
      }
      return count;
    },
    // The program has ended: the last screen stays, without a cursor, and takes no keys.
    ended() {
      ended = true;
      typed.length = 0;
      term.options.cursorBlink = false;
      term.options.disableStdin = true;
      term.write('', () => {
        window.fakecmdEnded = true;
        document.body.dataset.state = 'ended';
      });
    },
  };

  const module = {
    fakecmdPage: page,
    preRun: [() => {
      module.FS.mkdir(kDrive);
      module.FS.chdir(kDrive);
    }],
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    onExit: (status) => { window.fakecmdExitStatus = status; },
  };
  window.fakecmdModule = module;
  term.focus();
  createFakecmd(module);
})();
