// The PC speaker: a bell is a short square-wave beep. The browser's audio runs only while a beep
// sounds: it starts at the first bell (a key press has touched the page by then, so the browser
// lets it sound) and is suspended again once the last beep has ended, so that an idle page costs
// the browser's audio service nothing.
'use strict';

class PcSpeaker {
  // The tone of the PC's beep (the timer's 1.19318 MHz divided by 1331) and its length.
  static kHertz = 896;
  static kSeconds = 0.2;
  static kVolume = 0.05;

  constructor() {
    this.audio = null;
    this.sounding = 0;  // beeps started and not yet ended
  }

  beep() {
    try {
      this.audio = this.audio || new AudioContext();
    } catch {
      return;  // no sound in this browser
    }
    const audio = this.audio;
    audio.resume().catch(() => {});  // also after a suspend asked for and not yet done
    const tone = audio.createOscillator();
    const volume = audio.createGain();
    tone.type = 'square';
    tone.frequency.value = PcSpeaker.kHertz;
    volume.gain.value = PcSpeaker.kVolume;
    tone.connect(volume).connect(audio.destination);
    ++this.sounding;
    tone.onended = () => {
      tone.disconnect();
      if (--this.sounding === 0) audio.suspend().catch(() => {});
    };
    tone.start();
    tone.stop(audio.currentTime + PcSpeaker.kSeconds);
  }
}
