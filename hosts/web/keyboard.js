// The page's keyboard: every key press on the page, a paste, the text of a phone's soft keyboard
// and the row of PC keys under the screen become key presses for the program, each as
// { code, named, character, mods, field } (KeyboardEvent.code, the name of a key without a
// character, the code point it types, the Shift 1 / Alt 2 / Ctrl 4 bits, and whether the text
// field typed it). The program maps them to PC keys; this only decides which presses are the
// page's and which the program's.
'use strict';

class PageKeyboard {
  static kShift = 1;
  static kAlt = 2;
  static kCtrl = 4;
  // Keys that are only modifiers, or that the browser keeps for text input being composed.
  static kNotKeys = new Set(['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'CapsLock',
    'NumLock', 'ScrollLock', 'OS', 'Unidentified', 'Process', 'Dead', 'Compose']);

  // `typing` is the text field that a touch gives the focus, so that phones show their keyboard; `onPress(press)` gets each press; `pageKey(event)` claims a key press
  // for the page itself (full screen on F11) and acts on it.
  constructor({ typing, pcKeys, onPress, pageKey }) {
    this.typing = typing;
    this.onPress = onPress;
    this.pageKey = pageKey;
    this.typed = [];  // the field's characters that the program has been given
    document.addEventListener('keydown', (event) => this.keyDown(event), true);
    typing.addEventListener('input', (event) => this.input(event));
    document.addEventListener('paste', (event) => this.paste(event));  // wherever the focus is
    if (pcKeys) this.attachPcKeys(pcKeys);
  }

  static modsOf(event) {
    // AltGr types a character of its own; it is not Ctrl+Alt.
    if (event.getModifierState?.('AltGraph')) return 0;
    return (event.shiftKey ? PageKeyboard.kShift : 0) | (event.altKey ? PageKeyboard.kAlt : 0) |
      (event.ctrlKey ? PageKeyboard.kCtrl : 0);
  }

  // The browser's paste keys stay the browser's, so that the paste arrives as text.
  static isPaste(event) {
    return (event.ctrlKey && !event.altKey && event.code === 'KeyV') ||
      (event.shiftKey && !event.ctrlKey && event.key === 'Insert');
  }

  keyDown(event) {
    if (this.pageKey(event)) {
      event.preventDefault();
      return;
    }
    if (PageKeyboard.kNotKeys.has(event.key) || event.metaKey || event.isComposing ||
        PageKeyboard.isPaste(event)) return;
    event.preventDefault();
    this.forget();  // the key went past the field
    const single = [...event.key].length === 1;
    this.onPress({
      code: event.code,
      named: single ? '' : event.key,
      character: single ? event.key.codePointAt(0) : 0,
      mods: PageKeyboard.modsOf(event),
    });
  }

  // Text typed as a whole, without key presses the page could read; `field` where the text
  // field typed it. A line end or a tab ends what the field typed, as another key does.
  typeText(text, field = false) {
    for (const part of text.replace(/\r\n?/g, '\n')) {
      if (part === '\n') this.onPress({ code: '', named: 'Enter', character: 0, mods: 0 });
      else if (part === '\t') this.onPress({ code: '', named: 'Tab', character: 0, mods: 0 });
      else this.onPress({ code: '', named: '', character: part.codePointAt(0), mods: 0, field });
    }
  }

  // A soft keyboard or an input method types into the field, often a word at a time that it
  // composes, corrects and shortens as it goes. The field keeps the text typed since the
  // program last took a key from elsewhere, and what changes in it goes to the program as the
  // field's own presses: a Backspace for each character the keyboard took back, then the
  // characters it put in. So a word reaches the program once, as the keyboard leaves it, however
  // many steps it took. The program takes back only characters that reached its line: not one
  // the PC has no code for, nor one refused on a full line.
  input(event) {
    if (event.inputType === 'insertLineBreak' || event.inputType === 'insertParagraph') {
      this.forget();
      this.onPress({ code: '', named: 'Enter', character: 0, mods: 0 });
      return;
    }
    const now = [...this.typing.value];
    let same = 0;
    while (same < now.length && same < this.typed.length && now[same] === this.typed[same]) ++same;
    for (let i = same; i < this.typed.length; ++i) {
      this.onPress({ code: '', named: 'Backspace', character: 0, mods: 0, field: true });
    }
    this.typed = now;
    this.typeText(now.slice(same).join(''), true);
    if (now.includes('\n')) this.forget();  // a line ended: what the field held is done with
  }

  // Starts the field afresh: what it holds no longer stands at the end of the program's line.
  forget() {
    this.typing.value = '';
    this.typed = [];
  }

  paste(event) {
    event.preventDefault();
    this.forget();
    this.typeText(event.clipboardData?.getData('text') || '');
  }

  // The PC keys a soft keyboard lacks, as buttons: data-named / data-code and data-mods.
  attachPcKeys(row) {
    for (const button of row.querySelectorAll('button')) {
      button.addEventListener('pointerdown', (event) => {
        event.preventDefault();  // the text field keeps the focus, the soft keyboard stays up
        event.stopPropagation();
        this.forget();
        this.onPress({
          code: button.dataset.code || '',
          named: button.dataset.named || '',
          character: 0,
          mods: Number(button.dataset.mods || 0),
        });
      });
    }
  }
}
