// The PC speaker: each bell is a short square-wave beep, the beeps of several bells one after the
// other. The browser's audio runs only while beeps sound: it starts at the first bell (a key press
// has touched the page by then, so the browser lets it sound) and is suspended again once the last
// beep has ended, so that an idle page costs the browser's audio service nothing.
'use strict';

class PcSpeaker {
  // The tone of the PC's beep (the timer's 1.19318 MHz divided by 1331) and its length.
  static kHertz = 896;
  static kSeconds = 0.2;
  static kVolume = 0.05;
  // Between two beeps in a row, so that each is heard as its own.
  static kPauseSeconds = 0.05;
  // At most this many beeps sound or wait at once (the program's kMaxBells): a long run of bells
  // stops soon after it.
  static kMostWaiting = 16;

  constructor() {
    this.audio = null;
    this.sounding = 0;  // beeps started and not yet ended
    this.lastEnd = 0;  // when the last beep started ends, in the audio's time
  }

  // Sounds `bells` beeps, one after the other and after those still to sound.
  beep(bells = 1) {
    try {
      this.audio = this.audio || new AudioContext();
    } catch {
      return;  // no sound in this browser
    }
    const audio = this.audio;
    audio.resume().catch(() => {});  // also after a suspend asked for and not yet done
    for (let bell = 0; bell < bells && this.sounding < PcSpeaker.kMostWaiting; ++bell) {
      const start = this.sounding > 0
        ? Math.max(audio.currentTime, this.lastEnd + PcSpeaker.kPauseSeconds) : audio.currentTime;
      this.lastEnd = start + PcSpeaker.kSeconds;
      this.tone(start, this.lastEnd);
    }
  }

  tone(start, end) {
    const audio = this.audio;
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
    tone.start(start);
    tone.stop(end);
  }
}
