// The PC speaker: a bell is a short square-wave beep. Browsers let a page make sound only after
// the user has touched it, so the first key press or tap wakes the audio.
'use strict';

class PcSpeaker {
  // The tone of the PC's beep (the timer's 1.19318 MHz divided by 1331) and its length.
  static kHertz = 896;
  static kSeconds = 0.2;
  static kVolume = 0.05;

  constructor() {
    this.audio = null;
  }

  wake() {
    try {
      this.audio = this.audio || new AudioContext();
      if (this.audio.state === 'suspended') this.audio.resume();
    } catch { /* no sound in this browser */ }
  }

  beep() {
    this.wake();
    if (!this.audio) return;
    const tone = this.audio.createOscillator();
    const volume = this.audio.createGain();
    tone.type = 'square';
    tone.frequency.value = PcSpeaker.kHertz;
    volume.gain.value = PcSpeaker.kVolume;
    tone.connect(volume).connect(this.audio.destination);
    tone.start();
    tone.stop(this.audio.currentTime + PcSpeaker.kSeconds);
  }
}
