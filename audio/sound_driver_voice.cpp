// The sound driver's voice routines: the pitch of a key, instruments and
// envelopes, the vibrato and tremolo oscillators and the voice output that
// mixes volume, pan, fades, mute and expression into the DSP registers.
#include <cstdint>

#include "audio/driver_cost.h"
#include "audio/sound_driver.h"
#include "audio/sound_machine.h"
#include "base/le.h"

// Voice register base of track x: (x / 2 AND 7) x 16.
static uint8_t VoiceBase(uint8_t x) { return uint8_t(((x >> 1) & 7) << 4); }

static bool IsMusic(uint8_t x) { return x < 16; }

static uint16_t Word(const QvSoundMachine* m, uint16_t a) { return QvLe16(m->ram + a); }
static void PutWord(QvSoundMachine* m, uint16_t a, uint16_t v) { QvPutLe16(m->ram + a, v); }

// hi x f + (lo x f) shr 8: a 16-bit value times an 8-bit factor / 256.
static uint16_t ScaleWord(uint16_t value, uint8_t factor) {
  return uint16_t((value >> 8) * factor + (((value & 0xFF) * factor) >> 8));
}

// 06BD: pitch of key k on track x.
uint16_t QvSndDrvKeyPitch(QvSoundMachine* m, uint8_t x, uint8_t key) {
  QvSndDrvCostStep(m, 0x06BD);
  const uint16_t d = QvSndDrvDiv(0, key, 12);
  const uint8_t octave = uint8_t(d);
  const uint8_t semitone = uint8_t(d >> 8);
  const uint16_t table = Word(m, uint16_t(0x1D6D + 2 * semitone));  // semitone pitch
  const uint8_t multiplier = uint8_t(m->ram[0xF380 + x] + m->ram[0xF3A0 + x]);  // instrument + tuning
  uint16_t r = ScaleWord(table, multiplier);
  const uint8_t fine = m->ram[0xF381 + x];
  if (fine != 0) r = uint16_t(r + (((r >> 8) * fine) >> 8));
  if (multiplier < 0x80) r = uint16_t(r + table);
  QvSndDrvCostStep(m, 0x0708);
  if (octave > 4) {
    for (int i = 4; i < octave; i++) {
      QvSndDrvCostStep(m, 0x070E);
      QvSndDrvCostStep(m, 0x0713);
      r = uint16_t(r << 1);
    }
  } else {
    for (int i = octave; i < 4; i++) {
      QvSndDrvCostStep(m, 0x0717);
      QvSndDrvCostStep(m, 0x071C);
      r = uint16_t(r >> 1);
    }
  }
  return r;
}

// 0720: percussion entry n (instrument, key, pan); gives the key.
uint8_t QvSndDrvPercussion(QvSoundMachine* m, uint8_t x, uint8_t entry) {
  QvSndDrvCostStep(m, 0x0720);
  const uint16_t e = uint16_t(0xF120 + 3 * entry);
  const uint8_t instrument = m->ram[e];
  const uint8_t key = m->ram[e + 1];
  const uint8_t pan = m->ram[e + 2];
  if (pan < 0x80) m->ram[0xF281 + x] = uint8_t(pan << 1);  // pan $80-$FF keeps the track's pan
  m->ram[0x00A5] = key;
  QvSndDrvSetInstrument(m, x, instrument);
  return key;
}

// 1ACF: instrument i of track x: sample, pitch multiplier and fine factor, ADSR.
void QvSndDrvSetInstrument(QvSoundMachine* m, uint8_t x, uint8_t instrument) {
  QvSndDrvCostStep(m, 0x1ACF);
  const uint8_t index = uint8_t(instrument << 1);
  m->ram[0xF201 + x] = instrument;
  m->ram[0xF380 + x] = m->ram[0x1F00 + index];
  m->ram[0xF381 + x] = m->ram[0x1F01 + index];
  m->ram[0xF540 + x] = m->ram[0x1F80 + index];
  m->ram[0xF541 + x] = m->ram[0x1F81 + index];
}

// 1AED: source number and envelope of a keyed note.
void QvSndDrvKeyOnPrep(QvSoundMachine* m, uint8_t x) {
  QvSndDrvCostStep(m, 0x1AED);
  QvSndDrvIoInstr(m, 0x1AF6);
  QvSndDrvDspWrite(m, 0x1AF8, uint8_t(VoiceBase(x) + 4), m->ram[0xF201 + x]);  // SRCN
  QvSndDrvWriteAdsr(m, x);
}

// 1B0C: ADSR1 and ADSR2 of track x's voice, unless a sound effect holds it.
void QvSndDrvWriteAdsr(QvSoundMachine* m, uint8_t x) {
  QvSndDrvCostStep(m, 0x1B0C);
  if (IsMusic(x) && (m->ram[0x0086] & m->ram[0x0091])) return;
  const uint8_t v = VoiceBase(x);
  QvSndDrvDspWriteSub(m, uint8_t(v + 5), m->ram[0xF540 + x]);
  QvSndDrvCostStep(m, 0x1B23);
  QvSndDrvDspWriteSub(m, uint8_t(v + 6), m->ram[0xF541 + x]);
}

// 18DE: base step of an oscillator from its depth and rate.
uint16_t QvSndDrvModBaseStep(QvSoundMachine* m, uint8_t depth, uint8_t rate) {
  QvSndDrvCostStep(m, 0x18DE);
  const uint8_t span = uint8_t((depth & 0x3F) + 1);
  uint16_t c = span;
  if (rate != 0) {
    const uint16_t whole = QvSndDrvDiv(0, span, rate);
    const uint16_t part = QvSndDrvDiv(uint8_t(whole >> 8), 0, rate);
    c = uint16_t((uint8_t(whole) << 8) | uint8_t(part));
  }
  c = c > 3 ? uint16_t(c >> 2) : uint16_t(1);
  return uint16_t(c << 2);
}

// 1908: first step of an oscillator; a delayed one starts at a quarter step
// and ramps up over its first seven turns.
uint16_t QvSndDrvModSetup(QvSoundMachine* m, uint16_t step, int delayed, uint8_t* ramp) {
  QvSndDrvCostStep(m, 0x1908);
  const uint8_t depth = m->ram[0x00A5];
  uint16_t s = delayed ? uint16_t(step >> 2) : step;
  if ((depth & 0xC0) == 0x80) s = uint16_t(-s);
  *ramp = delayed ? 7 : 0;
  return s;
}

// 18A2: vibrato start for a new note or event ($A5 = depth).
void QvSndDrvVibratoStart(QvSoundMachine* m, uint8_t x) {
  QvSndDrvCostStep(m, 0x18A2);
  PutWord(m, uint16_t(0xF480 + x), 0);                // phase
  m->ram[0xF2E1 + x] = m->ram[0xF2E0 + x];            // rate counter
  const uint8_t delay = IsMusic(x) ? m->ram[0x0110 + x] : uint8_t(0);
  m->ram[0x0111 + x] = delay;                         // delay counter
  uint8_t ramp = 0;
  PutWord(m, uint16_t(0xF420 + x), QvSndDrvModSetup(m, Word(m, uint16_t(0xF400 + x)), delay != 0, &ramp));
  m->ram[0xF221 + x] = uint8_t((m->ram[0xF221 + x] & 0xF8) | ramp);
}

// 1960: tremolo start for a new note or event ($A5 = depth).
void QvSndDrvTremoloStart(QvSoundMachine* m, uint8_t x) {
  QvSndDrvCostStep(m, 0x1960);
  m->ram[0xF321 + x] = m->ram[0xF320 + x];
  const uint8_t delay = m->ram[0x0130 + x];
  m->ram[0x0131 + x] = delay;
  uint8_t ramp = 0;
  PutWord(m, uint16_t(0xF460 + x), QvSndDrvModSetup(m, Word(m, uint16_t(0xF440 + x)), delay != 0, &ramp));
  m->ram[0xF221 + x] = uint8_t((m->ram[0xF221 + x] & 0x8F) | uint8_t(ramp << 4));
}

// 0ADE: every turn reverses the step; for the first turns after a delayed
// start it also grows by a quarter of the base step (both turns for a depth
// of $C0-$FF, the downward ones for $80-$BF, the upward ones for $00-$7F).
uint16_t QvSndDrvModStep(QvSoundMachine* m, uint8_t* ramp, uint16_t base, uint16_t current) {
  QvSndDrvCostStep(m, 0x0ADE);
  const uint8_t depth = m->ram[0x00A5];
  const uint8_t a = *ramp;
  *ramp = a != 0 ? uint8_t(a - 1) : uint8_t(0);
  const uint16_t q = uint16_t(base >> 2);
  const uint16_t reversed = uint16_t(-current);
  const bool reversedNegative = (reversed & 0x8000) != 0;
  if (depth >= 0xC0) {
    if (a == 0) return reversed;
    const bool currentNegative = (current & 0x8000) != 0;
    const uint16_t size = uint16_t((currentNegative ? uint16_t(-current) : current) + q);
    return currentNegative ? size : uint16_t(-size);
  }
  if (depth >= 0x80) return (a != 0 && reversedNegative) ? uint16_t(reversed - q) : reversed;
  return (a != 0 && !reversedNegative) ? uint16_t(reversed + q) : reversed;
}

// 0903: the voice's oscillators for this tick, then its output.
void QvSndDrvModulate(QvSoundMachine* m, uint8_t x) {
  QvSndDrvCostStep(m, 0x0903);
  const uint8_t bit = m->ram[0x0091];
  const uint8_t vibratoDepth = m->ram[0x0151 + x];
  if (vibratoDepth != 0 && (!IsMusic(x) || m->ram[0x0111 + x] == 0)) {
    m->ram[0x00A5] = vibratoDepth;
    const uint16_t phase = Word(m, uint16_t(0xF480 + x));
    const uint16_t step = Word(m, uint16_t(0xF420 + x));
    const uint16_t e = uint16_t(phase + step);
    PutWord(m, uint16_t(0xF480 + x), e);
    if ((e >> 8) != (phase >> 8)) {
      const uint8_t g = uint8_t(e >> 7);
      const uint16_t amplitude = Word(m, uint16_t(0xF300 + x));
      uint16_t h = ScaleWord(amplitude, g);
      if (e & 0x4000) h = uint16_t(h - amplitude);
      PutWord(m, uint16_t(0xF500 + x), h);  // vibrato pitch offset
      m->ram[0x00D1] |= bit;
    }
    const uint8_t counter = m->ram[0xF2E1 + x];
    if (counter == 1) {
      uint8_t ramp = uint8_t(m->ram[0xF221 + x] & 7);
      PutWord(m, uint16_t(0xF420 + x), QvSndDrvModStep(m, &ramp, Word(m, uint16_t(0xF400 + x)), step));
      m->ram[0xF221 + x] = uint8_t((m->ram[0xF221 + x] & 0xF8) | ramp);
      m->ram[0xF2E1 + x] = m->ram[0xF2E0 + x];
    } else {
      m->ram[0xF2E1 + x] = uint8_t(counter - 1);
    }
  }
  const uint8_t tremoloDepth = m->ram[0x0170 + x];
  if (tremoloDepth != 0 && m->ram[0x0131 + x] == 0) {
    m->ram[0x00A5] = tremoloDepth;
    const uint16_t phase = Word(m, uint16_t(0xF4A0 + x));
    const uint16_t step = Word(m, uint16_t(0xF460 + x));
    const uint16_t e = uint16_t(phase + step);
    PutWord(m, uint16_t(0xF4A0 + x), e);  // its high byte is the tremolo value
    if ((e >> 8) != (phase >> 8)) m->ram[0x00D0] |= bit;
    const uint8_t counter = m->ram[0xF321 + x];
    if (counter == 1) {
      uint8_t ramp = uint8_t((m->ram[0xF221 + x] >> 4) & 7);
      PutWord(m, uint16_t(0xF460 + x), QvSndDrvModStep(m, &ramp, Word(m, uint16_t(0xF440 + x)), step));
      m->ram[0xF221 + x] = uint8_t((m->ram[0xF221 + x] & 0x8F) | uint8_t(ramp << 4));
      m->ram[0xF321 + x] = m->ram[0xF320 + x];
    } else {
      m->ram[0xF321 + x] = uint8_t(counter - 1);
    }
  }
  QvSndDrvVoiceOut(m, x);
}

// 09F6: the voice's volume and pitch, when they must be written again.
void QvSndDrvVoiceOut(QvSoundMachine* m, uint8_t x) {
  QvSndDrvCostStep(m, 0x09F6);
  const uint8_t bit = m->ram[0x0091];
  if (m->ram[0x00D0] == 0 && m->ram[0x00D1] == 0) return;
  const uint8_t v = VoiceBase(x);
  if (m->ram[0x00D0] & bit) {
    uint8_t c = 0x80;  // mono: both sides alike
    if (!(m->ram[0x0087] & 0x01))
      c = uint8_t(~QvSndDrvAddClamp(m, m->ram[0xF281 + x], int8_t(m->ram[0xF4C1 + x])));
    uint8_t vol = m->ram[0xF241 + x];
    const uint8_t t = m->ram[0xF4A1 + x];  // tremolo value
    if (t >= 0x80)
      vol = uint8_t((vol * (t & 0x7F)) >> 7);
    else if (t != 0)
      vol = uint8_t(vol + ((uint8_t(t << 1) * vol) >> 8));
    uint8_t f = uint8_t((m->ram[0x00A8] * vol) >> 8);
    if (IsMusic(x)) {
      if (m->ram[0x00A7] & bit)
        f = 0;  // muted
      else
        f = uint8_t((((f * m->ram[0xF220 + x]) >> 8) * m->ram[0x004D]) >> 8);
    }
    const uint8_t left = uint8_t((c * f) >> 8);
    const uint8_t right = uint8_t((uint8_t(c ^ 0xFF) * f) >> 8);
    m->ram[0x00BE + (x & 15)] = left;
    QvSndDrvDspWrite(m, 0x0A5E, v, left);  // VOL(L)
    m->ram[0x00BF + (x & 15)] = right;
    QvSndDrvDspWrite(m, 0x0A5E, uint8_t(v + 1), right);  // VOL(R)
  }
  if (m->ram[0x00D1] & bit) QvSndDrvWritePitch(m, x);
}

// 0A78: pitch with the vibrato offset and the pitch scale into P(L), P(H).
void QvSndDrvWritePitch(QvSoundMachine* m, uint8_t x) {
  QvSndDrvCostStep(m, 0x0A78);
  const uint8_t reg = uint8_t(VoiceBase(x) + 2);
  const uint16_t d = uint16_t(Word(m, uint16_t(0xF500 + x)) + Word(m, uint16_t(0xF520 + x)));
  uint16_t pitch = d;
  if (IsMusic(x)) {
    const uint8_t f = m->ram[0x00AF];  // music pitch scale
    const uint16_t t = ScaleWord(d, f);
    pitch = f < 0x80 ? uint16_t(d + 2 * t) : t;
  } else if ((x == 28 || x == 30) && m->ram[0x00B1] != 0) {
    pitch = uint16_t(d + 2 * ScaleWord(d, m->ram[0x00B1]));
  }
  QvSndDrvDspWrite(m, 0x0AD4, reg, uint8_t(pitch));
  QvSndDrvDspWrite(m, 0x0AD9, uint8_t(reg + 1), uint8_t(pitch >> 8));
}

// 12DE: u + s (s signed), clamped to 0-255.
uint8_t QvSndDrvAddClamp(QvSoundMachine* m, uint8_t value, int8_t add) {
  QvSndDrvCostStep(m, 0x12DE);
  const int sum = int(value) + int(add);
  if (sum < 0) return 0;
  if (sum > 255) return 255;
  return uint8_t(sum);
}
