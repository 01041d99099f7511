// The sound driver's sequence reader: note, tie and rest bytes, the events
// $C4-$FF, the look-ahead that decides whether a note is released early, a
// track's per-tick slides and the end of a track.
#include <cstdint>

#include "audio/driver_cost.h"
#include "audio/sound_driver.h"
#include "audio/sound_machine.h"

static bool IsMusic(uint8_t x) { return x < 16; }

// Words wrap at the end of the sound RAM as the processor's do: a sequence
// may end its address bytes at $FFFF/$0000.
static uint16_t Word(const QvSoundMachine* m, uint16_t a) {
  return uint16_t(m->ram[a] | (m->ram[uint16_t(a + 1)] << 8));
}
static void PutWord(QvSoundMachine* m, uint16_t a, uint16_t v) {
  m->ram[a] = uint8_t(v);
  m->ram[uint16_t(a + 1)] = uint8_t(v >> 8);
}

// The music or the sound-effect byte of a pair of masks ($54/$55, $5C/$5D ..).
static uint16_t Group(uint8_t x, uint16_t musicAddress) {
  return IsMusic(x) ? musicAddress : uint16_t(musicAddress + 1);
}

static uint16_t Pointer(const QvSoundMachine* m, uint8_t x) { return Word(m, uint16_t(0x0002 + x)); }
static void SetPointer(QvSoundMachine* m, uint8_t x, uint16_t p) { PutWord(m, uint16_t(0x0002 + x), p); }

// A loop level of track x one down, within its four levels 2X .. 2X+3.
static uint8_t LevelDown(uint8_t x, uint8_t level) {
  // Example: track x = 4 owns levels 8 to 11, so 10 goes to 9 and 8 wraps to 11.
  return level == uint8_t(2 * x) ? uint8_t(2 * x + 3) : uint8_t(level - 1);
}

static uint8_t ReadParam(QvSoundMachine* m, uint8_t x) { return QvSndDrvReadByte(m, x); }

static void NoiseUpdate(QvSoundMachine* m) {
  // There is one noise clock, so the effects' value $63 wins as soon as an effect voice uses
  // noise, and the music's $62 returns when none does.
  const uint8_t clock = m->ram[0x0057] != 0 ? m->ram[0x0063] : m->ram[0x0062];
  m->ram[0x008C] = uint8_t((m->ram[0x008C] & 0xE0) | clock);  // FLG
  // A music bit counts only while no effect holds the voice ($86): with $57 = 0, $56 = $C0 and $86
  // = $40 the result is $80. The bit stays in $56, so the music's noise comes back when the voice
  // is released.
  m->ram[0x008A] = uint8_t((m->ram[0x0057] & 0xFE) | (~m->ram[0x0086] & m->ram[0x0056]));  // NON
}

static void PitchModUpdate(QvSoundMachine* m) {
  m->ram[0x008B] = uint8_t((~m->ram[0x0086] & m->ram[0x0058]) | m->ram[0x0059]);  // PMON
}

static void EchoUpdate(QvSoundMachine* m) {
  m->ram[0x0089] = uint8_t((~m->ram[0x0086] & m->ram[0x0054]) | m->ram[0x0055]);  // EON
}

// 1A68 / 1AB5 / 1A2C: the off events; also run by the end of a track.
static void NoiseOff(QvSoundMachine* m, uint8_t x) {
  QvSndDrvCostStep(m, 0x1A68);
  m->ram[Group(x, 0x0056)] &= uint8_t(~m->ram[0x0091]);
  NoiseUpdate(m);
}

static void PitchModOff(QvSoundMachine* m, uint8_t x) {
  QvSndDrvCostStep(m, 0x1AB5);
  m->ram[Group(x, 0x0058)] &= uint8_t(~m->ram[0x0091]);
  PitchModUpdate(m);
}

static void EchoOff(QvSoundMachine* m, uint8_t x) {
  QvSndDrvCostStep(m, 0x1A2C);
  m->ram[Group(x, 0x0054)] &= uint8_t(~m->ram[0x0091]);
  EchoUpdate(m);
}

// The fade pattern of $C5/$C7/$F1/$F3: ticks, an 8.8 step from the slide
// step, or the value set at once for no ticks or no difference.
static void StartFade(QvSoundMachine* m, uint8_t ticks, uint8_t target, uint16_t valueAddress, uint16_t stepAddress,
                      uint16_t ticksAddress, bool signedDifference) {
  const uint8_t value = m->ram[valueAddress + 1];
  m->ram[ticksAddress] = ticks;
  if (ticks != 0 && target != value) {
    m->ram[0x008E] = ticks;  // the slide step divides by $8E
    // The two readings differ past $7F: from $10 to $F0 is -32 signed, but +224 unsigned.
    const int16_t difference = signedDifference ? int16_t(int8_t(target) - int8_t(value))
                                                : int16_t(int(target) - int(value));
    PutWord(m, stepAddress, QvSndDrvSlideDelta(m, difference));
    m->ram[valueAddress] = 0;
  } else {
    m->ram[ticksAddress] = 0;
    PutWord(m, stepAddress, 0);
    m->ram[valueAddress] = 0;
    m->ram[valueAddress + 1] = target;
  }
}

// A tempo byte p as the driver's tempo: p + p x 20 / 256.
static uint8_t Tempo(uint8_t p) { return uint8_t(p + ((p * 20) >> 8)); }

// 1998: pan sweep over a period with an amount.
static void PanSweep(QvSoundMachine* m, uint8_t x, uint8_t period, uint8_t amount) {
  // v is the length of a full leg between two turns. Period $FF skips the division: the amount
  // itself is the step, the first leg lasts $80 ticks, and the reload of 0 makes later legs last
  // 256, as the counter runs down through 255.
  uint8_t v = 0;
  uint8_t flag = 0;
  if (period == 0xFF) {
    flag = 0x80;
  } else {
    // Rounds an odd period up to even so that it halves exactly: 7 becomes 8 and 8 stays 8. Period
    // 0 is raised to 2 below, which keeps the divisor from being zero.
    v = uint8_t((period + 1) & 0xFE);
    if (v == 0) v = 2;
  }
  m->ram[0xF340 + x] = v;
  // The first leg is half as long because the sweep starts in the middle; full legs then swing
  // evenly to both sides.
  m->ram[0xF341 + x] = uint8_t(flag | (v >> 1));
  // A negative amount is complemented without adding one, so $F0 gives 15 and $FF gives 0.
  const uint8_t t = (amount & 0x80) ? uint8_t(~amount & 0x7F) : uint8_t(amount & 0x7F);
  uint16_t step = t;
  if (!flag) {
    const uint8_t half = uint8_t(v >> 1);
    // Two chained byte divisions give an 8.8 quotient: the remainder of the first is the high byte
    // of the second. With t = 10 and half = 4, 2 remainder 2 and then $200 / 4 = $80 make $0280,
    // or 2.5 a tick, which reaches 10 after four ticks.
    const uint16_t whole = QvSndDrvDiv(0, t, half);
    const uint16_t part = QvSndDrvDiv(uint8_t(whole >> 8), 0, half);
    step = uint16_t((uint8_t(whole) << 8) | uint8_t(part));
    if (step == 0) step = 1;
  }
  if (amount & 0x80) step = uint16_t(-step);
  PutWord(m, uint16_t(0xF3E0 + x), step);
  m->ram[0x0171 + x] = amount;
  PutWord(m, uint16_t(0xF4C0 + x), 0);
}

// 1D4C: ends track x ($91 its voice bit).
void QvSndDrvTrackEnd(QvSoundMachine* m, uint8_t x) {
  QvSndDrvCostStep(m, 0x1D4C);
  const uint8_t bit = m->ram[0x0091];
  m->ram[0x0088] |= 0x08;  // the track just ended
  if (!IsMusic(x)) {
    // The voice is given back before the off routines run, because they mask the music's bits with
    // $86; in the other order the register images would lack the music's noise, echo and pitch
    // modulation until a later update. Clearing $5E makes the music's next slurred note key on
    // afresh.
    m->ram[0x0086] &= uint8_t(~bit);
    m->ram[0x005E] &= uint8_t(~bit);
  } else {
    m->ram[0x0053] &= uint8_t(~bit);
    if (m->ram[0x0053] == 0) m->ram[0x0080] = 0xFF;  // no song left
  }
  NoiseOff(m, x);
  PitchModOff(m, x);
  EchoOff(m, x);
}

// 0753: next byte of track x.
uint8_t QvSndDrvReadByte(QvSoundMachine* m, uint8_t x) {
  QvSndDrvCostStep(m, 0x0753);
  const uint16_t p = Pointer(m, x);
  const uint8_t b = m->ram[p];
  SetPointer(m, x, uint16_t(p + 1));
  m->ram[0x00A5] = b;
  return b;
}

// 073D: event byte e of track x; 1 when it ended the track.
int QvSndDrvEvent(QvSoundMachine* m, uint8_t x, uint8_t event) {
  QvSndDrvCostStep(m, 0x073D);
  const uint8_t index = uint8_t(event - 0xC4);
  m->ram[0x00A5] = index;
  uint8_t p1 = 0;
  // The table at $15CC holds a parameter count per event. The first parameter is read here into p1
  // and the cases read the rest themselves, while the look-ahead steps by the table's count, so
  // the two must agree.
  if (m->ram[0x15CC + index] != 0)
    p1 = ReadParam(m, x);
  else
    QvSndDrvCostStep(m, 0x0752);
  const uint8_t bit = m->ram[0x0091];
  const bool music = IsMusic(x);
  const uint16_t base = Word(m, 0x0000);
  switch (event) {
    case 0xC4:  // volume
      QvSndDrvCostStep(m, 0x175F);
      m->ram[0xF241 + x] = uint8_t(p1 & 0x7F);
      m->ram[0xF240 + x] = 0;
      m->ram[0x00D0] |= bit;
      // No ticks left means no fade, so setting the volume ends one that is running; pan, tempo
      // and music volume do the same with their own counters.
      m->ram[0xF2C0 + x] = 0;
      break;
    case 0xC5: {  // volume fade
      QvSndDrvCostStep(m, 0x1770);
      const uint8_t target = uint8_t(ReadParam(m, x) & 0x7F);
      StartFade(m, p1, target, uint16_t(0xF240 + x), uint16_t(0xF260 + x), uint16_t(0xF2C0 + x), false);
      break;
    }
    case 0xC6:  // pan
      QvSndDrvCostStep(m, 0x17BA);
      if (music) {
        m->ram[0xF281 + x] = uint8_t(p1 << 1);
        m->ram[0xF280 + x] = 0;
        m->ram[0x00D0] |= bit;
        m->ram[0xF2C1 + x] = 0;
      }
      break;
    case 0xC7: {  // pan fade
      QvSndDrvCostStep(m, 0x17CE);
      const uint8_t target = uint8_t(ReadParam(m, x) << 1);
      m->ram[0xF2C1 + x] = p1;
      if (music) StartFade(m, p1, target, uint16_t(0xF280 + x), uint16_t(0xF2A0 + x), uint16_t(0xF2C1 + x), false);
      break;
    }
    case 0xC8:  // portamento for the next note
      QvSndDrvCostStep(m, 0x17F2);
      // Stored plus one: $FF wraps to 0, which makes the slide last 256 ticks.
      m->ram[0xF360 + x] = uint8_t(p1 + 1);
      m->ram[0x0150 + x] = ReadParam(m, x);
      break;
    case 0xC9: {  // vibrato
      QvSndDrvCostStep(m, 0x186E);
      uint8_t delay = p1;
      // For an effect the delay is reduced to p1 mod 12 (30 gives 6), the remainder being in the
      // high byte. QvSndDrvReadNote uses it as an index into the table at $1D87, whose twelve
      // bytes end where the filter sets at $1D93 begin.
      if (!music) delay = uint8_t(QvSndDrvDiv(0, p1, 12) >> 8);
      const uint8_t rate = ReadParam(m, x);
      const uint8_t depth = ReadParam(m, x);
      m->ram[0x0110 + x] = delay;
      m->ram[0xF2E0 + x] = rate;
      m->ram[0x0151 + x] = depth;
      PutWord(m, uint16_t(0xF400 + x), QvSndDrvModBaseStep(m, depth, rate));
      PutWord(m, uint16_t(0xF500 + x), 0);
      m->ram[0x00A5] = depth;
      QvSndDrvVibratoStart(m, x);
      break;
    }
    case 0xCA:  // vibrato off
      QvSndDrvCostStep(m, 0x192E);
      m->ram[0x0151 + x] = 0;
      PutWord(m, uint16_t(0xF500 + x), 0);
      break;
    case 0xCB: {  // tremolo
      QvSndDrvCostStep(m, 0x1938);
      const uint8_t rate = ReadParam(m, x);
      const uint8_t depth = ReadParam(m, x);
      m->ram[0x0130 + x] = p1;
      m->ram[0xF320 + x] = rate;
      m->ram[0x0170 + x] = depth;
      PutWord(m, uint16_t(0xF440 + x), QvSndDrvModBaseStep(m, depth, rate));
      PutWord(m, uint16_t(0xF4A0 + x), 0);
      m->ram[0x00A5] = depth;
      QvSndDrvTremoloStart(m, x);
      break;
    }
    case 0xCC:  // tremolo off
      QvSndDrvCostStep(m, 0x198E);
      m->ram[0x0170 + x] = 0;
      PutWord(m, uint16_t(0xF4A0 + x), 0);
      break;
    case 0xCD: {  // pan sweep
      QvSndDrvCostStep(m, 0x1998);
      const uint8_t amount = ReadParam(m, x);
      PanSweep(m, x, p1, amount);
      break;
    }
    case 0xCE:  // pan sweep off
      QvSndDrvCostStep(m, 0x19EE);
      m->ram[0x0171 + x] = 0;
      PutWord(m, uint16_t(0xF4C0 + x), 0);
      break;
    case 0xCF: {  // noise clock, absolute or relative
      QvSndDrvCostStep(m, 0x1A78);
      const uint16_t clock = Group(x, 0x0062);
      // From $20 up the parameter is relative, modulo 32: with a clock of 5, $21 gives 6 and $3F
      // gives 4. Below $20 it replaces the clock.
      m->ram[clock] = p1 >= 0x20 ? uint8_t((p1 + m->ram[clock]) & 0x1F) : uint8_t(p1 & 0x1F);
      NoiseUpdate(m);
      break;
    }
    case 0xD0:  // noise on
      QvSndDrvCostStep(m, 0x1A3C);
      m->ram[Group(x, 0x0056)] |= bit;
      NoiseUpdate(m);
      break;
    case 0xD1:
      NoiseOff(m, x);
      break;
    case 0xD2:  // pitch modulation on
      QvSndDrvCostStep(m, 0x1A98);
      m->ram[0x0058] |= bit;
      if (!music && !(m->ram[0x0050] & bit)) m->ram[0x0059] |= bit;
      break;
    case 0xD3:
      PitchModOff(m, x);
      break;
    case 0xD4:  // echo on
      QvSndDrvCostStep(m, 0x1A15);
      m->ram[Group(x, 0x0054)] |= bit;
      EchoUpdate(m);
      break;
    case 0xD5:
      EchoOff(m, x);
      break;
    case 0xD6:  // octave
      QvSndDrvCostStep(m, 0x1A0E);
      m->ram[0xF200 + x] = uint8_t(p1 * 12);
      break;
    case 0xD7:  // octave up
      QvSndDrvCostStep(m, 0x19FA);
      m->ram[0xF200 + x] = uint8_t(m->ram[0xF200 + x] + 12);
      break;
    case 0xD8:  // octave down
      QvSndDrvCostStep(m, 0x1A04);
      m->ram[0xF200 + x] = uint8_t(m->ram[0xF200 + x] - 12);
      break;
    case 0xD9:  // transpose
      QvSndDrvCostStep(m, 0x1801);
      m->ram[0xF361 + x] = p1;
      break;
    case 0xDA:  // transpose by
      QvSndDrvCostStep(m, 0x17FD);
      // Byte arithmetic lets the parameter count down too: $FE lowers the transpose by 2.
      m->ram[0xF361 + x] = uint8_t(m->ram[0xF361 + x] + p1);
      break;
    case 0xDB:  // tuning
      QvSndDrvCostStep(m, 0x1CF2);
      m->ram[0xF3A0 + x] = p1;
      break;
    case 0xDC:  // instrument
      QvSndDrvSetInstrument(m, x, p1);
      break;
    case 0xDD: {  // attack
      QvSndDrvCostStep(m, 0x1AFC);
      const uint8_t a = uint8_t(p1 & 0x0F);
      m->ram[0x00A5] = a;
      // Bit 7 turns the DSP's ADSR mode on; the decay in bits 4-6 is kept.
      m->ram[0xF540 + x] = uint8_t((m->ram[0xF540 + x] & 0x70) | a | 0x80);
      QvSndDrvWriteAdsr(m, x);
      break;
    }
    case 0xDE: {  // decay
      QvSndDrvCostStep(m, 0x1B2A);
      const uint8_t a = uint8_t((p1 & 7) << 4);
      m->ram[0x00A5] = a;
      m->ram[0xF540 + x] = uint8_t((m->ram[0xF540 + x] & 0x0F) | a | 0x80);
      QvSndDrvWriteAdsr(m, x);
      break;
    }
    case 0xDF: {  // sustain level
      QvSndDrvCostStep(m, 0x1B3D);
      const uint8_t a = uint8_t((p1 & 7) << 5);
      m->ram[0x00A5] = a;
      m->ram[0xF541 + x] = uint8_t((m->ram[0xF541 + x] & 0x1F) | a);
      QvSndDrvWriteAdsr(m, x);
      break;
    }
    case 0xE0: {  // sustain rate
      QvSndDrvCostStep(m, 0x1B4F);
      const uint8_t a = uint8_t(p1 & 0x1F);
      m->ram[0x00A5] = a;
      m->ram[0xF541 + x] = uint8_t((m->ram[0xF541 + x] & 0xE0) | a);
      QvSndDrvWriteAdsr(m, x);
      break;
    }
    case 0xE1: {  // the instrument's envelope again
      QvSndDrvCostStep(m, 0x1B5F);
      const uint8_t index = uint8_t(m->ram[0xF201 + x] << 1);
      m->ram[0xF540 + x] = m->ram[0x1F80 + index];
      m->ram[0xF541 + x] = m->ram[0x1F81 + index];
      QvSndDrvWriteAdsr(m, x);
      break;
    }
    case 0xE2: {  // loop start; levels wrap within the track's four
      QvSndDrvCostStep(m, 0x1C64);
      const uint8_t d = m->ram[0x0027 + x];
      const uint8_t level = d == uint8_t(2 * x + 3) ? uint8_t(2 * x) : uint8_t(d + 1);
      m->ram[0x0027 + x] = level;
      // The counter holds the passes left including this one: p1 = 3 stores 4, so the body plays
      // four times. $FF wraps to 0 and also loops for ever.
      m->ram[0xF580 + level] = p1 != 0 ? uint8_t(p1 + 1) : uint8_t(0);  // 0: for ever
      if (music) m->ram[0xF560 + level] = 1;
      // The event and its parameter are already read, so the saved address is the first byte of
      // the loop's body.
      PutWord(m, uint16_t(0xF5C0 + 2 * level), Pointer(m, x));
      break;
    }
    case 0xE3: {  // loop end
      QvSndDrvCostStep(m, 0x1C94);
      const uint8_t level = m->ram[0x0027 + x];
      if (music) m->ram[0xF560 + level] = uint8_t(m->ram[0xF560 + level] + 1);
      const uint8_t count = m->ram[0xF580 + level];
      // 1 is the last pass: the level closes and reading goes on behind the event. 0 stays 0 and
      // jumps back without end.
      if (count == 1) {
        m->ram[0x0027 + x] = LevelDown(x, level);
      } else {
        if (count != 0) m->ram[0xF580 + level] = uint8_t(count - 1);
        SetPointer(m, x, Word(m, uint16_t(0xF5C0 + 2 * level)));
      }
      break;
    }
    case 0xE4:  // slur on
      QvSndDrvCostStep(m, 0x1B72);
      m->ram[Group(x, 0x005C)] |= bit;
      // Clearing the bit in $5E/$5F lets the first note under the slur key on; that note sets it,
      // and the ones after it are slurred.
      m->ram[Group(x, 0x005E)] &= uint8_t(~bit);
      break;
    case 0xE5:
    case 0xE7:
      QvSndDrvCostStep(m, 0x12DD);
      break;
    case 0xE6:  // slur bypass
      QvSndDrvCostStep(m, 0x1B9A);
      m->ram[Group(x, 0x0060)] |= bit;
      break;
    case 0xE8:  // duration of the next note
      QvSndDrvCostStep(m, 0x1CEF);
      // QvSndDrvReadNote takes a duration from its table when this byte is 0, so a parameter of 0
      // means the note's own duration.
      m->ram[0x0026 + x] = p1;
      break;
    case 0xE9:
    case 0xEA: {  // continue in a sound effect's track
      QvSndDrvCostStep(m, event == 0xE9 ? 0x1BA8 : 0x1BAC);
      // Four bytes per effect, two track pointers: p1 = 3 with $EA reads $2F0E.
      const uint16_t entry = uint16_t(0x2F00 + 4 * p1 + (event == 0xEA ? 2 : 0));
      const uint16_t target = Word(m, entry);
      // A pointer into page 0 stands for no track. The 1 returned tells QvSndDrvReadNote to stop
      // reading.
      if ((target >> 8) == 0) {
        QvSndDrvTrackEnd(m, x);
        return 1;
      }
      SetPointer(m, x, target);
      break;
    }
    case 0xF0:  // tempo
      QvSndDrvCostStep(m, 0x1722);
      m->ram[0x0046] = 0;
      m->ram[0x0047] = Tempo(p1);
      m->ram[0x004A] = 0;
      break;
    case 0xF1: {  // tempo fade
      QvSndDrvCostStep(m, 0x1732);
      const uint8_t target = Tempo(ReadParam(m, x));
      StartFade(m, p1, target, 0x0046, 0x004B, 0x004A, false);
      break;
    }
    case 0xF2:  // music volume
      QvSndDrvCostStep(m, 0x1791);
      m->ram[0x004F] = p1;
      m->ram[0x004E] = 0;
      m->ram[0x0052] = 0;
      break;
    case 0xF3: {  // music volume fade
      QvSndDrvCostStep(m, 0x179A);
      const uint8_t target = ReadParam(m, x);
      StartFade(m, p1, target, 0x004E, 0x0050, 0x0052, true);
      break;
    }
    case 0xF4:  // expression
      QvSndDrvCostStep(m, 0x1751);
      m->ram[0x004D] = p1;
      m->ram[0x00D0] |= m->ram[0x0053];
      break;
    case 0xF5: {  // leave a loop on the given pass
      QvSndDrvCostStep(m, 0x1C09);
      const uint8_t low = ReadParam(m, x);
      const uint8_t high = ReadParam(m, x);
      const uint8_t level = m->ram[0x0027 + x];
      // Both address bytes are read before the test, so the pointer is past them when the jump is
      // not taken. On the last pass the $E3 that would close the level is jumped over, so it is
      // closed here; on an earlier pass the level stays open.
      if (p1 == m->ram[0xF560 + level]) {
        if (m->ram[0xF580 + level] == 1) m->ram[0x0027 + x] = LevelDown(x, level);
        SetPointer(m, x, uint16_t(base + ((high << 8) | low)));
      }
      break;
    }
    case 0xF6: {  // jump
      QvSndDrvCostStep(m, 0x1BEE);
      const uint8_t high = ReadParam(m, x);
      SetPointer(m, x, uint16_t(base + (high << 8) + p1));
      break;
    }
    case 0xF7: {  // echo feedback fade
      QvSndDrvCostStep(m, 0x1805);
      const uint8_t target = ReadParam(m, x);
      m->ram[0x0078] = p1;
      if (p1 == 0) {
        m->ram[0x0076] = target;
      } else {
        m->ram[0x008E] = p1;
        PutWord(m, 0x0079, QvSndDrvSlideDelta(m, int16_t(int8_t(target) - int8_t(m->ram[0x0076]))));
      }
      break;
    }
    case 0xF8: {  // echo filter set, at once or faded
      QvSndDrvCostStep(m, 0x1826);
      const uint8_t set = uint8_t(ReadParam(m, x) & 3);
      m->ram[0x0077] = p1;
      for (int k = 7; k >= 0; k--) {
        // Four sets of eight bytes. The coefficients are words from $65 with the value in the high
        // byte, so k = 7 is $73/$74, with its step at $010E.
        const uint8_t target = m->ram[0x1D93 + 8 * set + k];
        const uint16_t coefficient = uint16_t(0x0065 + 2 * k);
        if (p1 != 0) {
          m->ram[coefficient] = 0;
          m->ram[0x008E] = p1;
          const int16_t difference = int16_t(int8_t(target) - int8_t(m->ram[coefficient + 1]));
          PutWord(m, uint16_t(0x0100 + 2 * k), QvSndDrvSlideDelta(m, difference));
        } else {
          m->ram[coefficient + 1] = target;
        }
      }
      break;
    }
    case 0xF9:  // status value
      QvSndDrvCostStep(m, 0x1CF6);
      m->ram[0x007B] = uint8_t(p1 & 0x0F);
      break;
    case 0xFA: {  // conditional jump on the threshold $D2
      QvSndDrvCostStep(m, 0x1CFB);
      const uint8_t v = uint8_t(p1 & 0x0F);
      m->ram[0x00A5] = v;
      if (v >= m->ram[0x00D3]) m->ram[0x00D3] = v;
      if (m->ram[0x00D2] < v) {
        SetPointer(m, x, uint16_t(Pointer(m, x) + 2));
      } else {
        const uint8_t low = ReadParam(m, x);
        const uint8_t high = ReadParam(m, x);
        SetPointer(m, x, uint16_t(base + ((high << 8) | low)));
        // The address reads left their bytes in $A5, so the threshold is put back.
        m->ram[0x00A5] = v;
      }
      break;
    }
    case 0xFB:  // percussion mode on
      QvSndDrvCostStep(m, 0x1AC5);
      m->ram[0x007C] |= bit;
      break;
    case 0xFC:  // percussion mode off
      QvSndDrvCostStep(m, 0x1AC9);
      m->ram[0x007C] &= uint8_t(~bit);
      break;
    case 0xFD:  // channel volume
      QvSndDrvCostStep(m, 0x1757);
      m->ram[0xF220 + x] = uint8_t(p1 << 1);
      m->ram[0x00D0] |= bit;
      break;
    default:  // $EB-$EF, $FE, $FF: end of the track
      QvSndDrvCostStep(m, 0x1D4A);
      QvSndDrvTrackEnd(m, x);
      return 1;
  }
  return 0;
}

// 075E: the next note, tie or rest byte of track x (or $EB), not read.
uint8_t QvSndDrvLookAhead(QvSoundMachine* m, uint8_t x) {
  QvSndDrvCostStep(m, 0x075E);
  uint16_t p = Pointer(m, x);
  // Pointer and level are followed in local copies, so loops, jumps and early exits can be walked
  // without moving the track. The slur and bypass bits and $A5 are still changed in RAM.
  uint8_t level = m->ram[0x0027 + x];
  const uint8_t bit = m->ram[0x0091];
  const uint16_t base = Word(m, 0x0000);
  for (;;) {
    const uint8_t b = m->ram[p];
    if (b < 0xC4 || b == 0xEB) return b;
    const uint8_t params = m->ram[0x15CC + (b - 0xC4)];
    bool skipped = false;
    switch (b) {
      case 0xDC:
      case 0xE4:
      case 0xE5:
      case 0xE6:
      case 0xE7:
        // QvSndDrvReadNote tests these bits after the look-ahead, so clearing them here is what
        // lets the current note be released before the next.
        m->ram[Group(x, 0x005C)] &= uint8_t(~bit);
        m->ram[Group(x, 0x0060)] &= uint8_t(~bit);
        p = uint16_t(p + 1);
        break;
      case 0xE3:
        // The loop is followed as $E3 would take it, but the count is not lowered, because the
        // track has still to read that event itself.
        if (m->ram[0xF580 + level] == 1) {
          level = LevelDown(x, level);
          p = uint16_t(p + 1);
        } else {
          p = Word(m, uint16_t(0xF5C0 + 2 * level));
        }
        break;
      case 0xE9:
      case 0xEA: {
        const uint16_t target = Word(m, uint16_t(0x2F00 + 4 * m->ram[uint16_t(p + 1)] + (b == 0xEA ? 2 : 0)));
        if ((target >> 8) == 0) return 0xEB;
        p = target;
        break;
      }
      case 0xF5:
        // $F5 is four bytes, event, pass, low and high address, hence + 2 for the target and + 4
        // when it is not taken.
        if (m->ram[uint16_t(p + 1)] == m->ram[0xF560 + level]) {
          if (m->ram[0xF580 + level] == 1) level = LevelDown(x, level);
          p = uint16_t(base + Word(m, uint16_t(p + 2)));
        } else {
          p = uint16_t(p + 4);
        }
        break;
      case 0xF6:
        p = uint16_t(base + Word(m, uint16_t(p + 1)));
        break;
      case 0xFA: {
        const uint8_t v = uint8_t(m->ram[uint16_t(p + 1)] & 0x0F);
        m->ram[0x00A5] = v;
        if (m->ram[0x00D2] < v)
          p = uint16_t(p + 4);
        else
          p = uint16_t(base + Word(m, uint16_t(p + 2)));
        break;
      }
      default:
        p = uint16_t(p + 1 + params);
        skipped = params != 0;
        break;
    }
    QvSndDrvCostStep(m, skipped ? 0x07A0 : 0x0768);
  }
}

// 0507: reads track x up to its next note, tie or rest and plays it.
void QvSndDrvReadNote(QvSoundMachine* m, uint8_t x) {
  QvSndDrvCostStep(m, 0x0507);
  uint8_t b = QvSndDrvReadByte(m, x);
  while (b >= 0xC4) {
    if (QvSndDrvEvent(m, x, b)) return;
    b = QvSndDrvReadByte(m, x);
  }
  const uint8_t bit = m->ram[0x0091];
  const bool music = IsMusic(x);
  // A byte below $C4 is 14 x pitch + duration index: $1F is 31, so semitone 2 and the fourth
  // duration. $A8 is 12 x 14 and starts the ties; $B6 is 13 x 14 and starts the rests.
  if (m->ram[0x0026 + x] == 0) m->ram[0x0026 + x] = m->ram[0x1DB3 + b % 14];  // else $E8 set it
  if (b >= 0xB6) return;  // a rest
  if (b < 0xA8) {
    const uint8_t semitone = uint8_t(b / 14);
    m->ram[0x00A5] = semitone;
    uint8_t key;
    if (music && (m->ram[0x007C] & bit))
      key = QvSndDrvPercussion(m, x, semitone);
    else
      key = uint8_t(m->ram[0xF200 + x] + semitone);
    // Example: octave 4 stores 48, so semitone 2 without transpose gives key 40. Byte wrap-around
    // makes negative transposes work.
    key = uint8_t(key + m->ram[0xF361 + x] - 10);
    m->ram[0xF3A1 + x] = key;
    const uint16_t pitch = QvSndDrvKeyPitch(m, x, key);
    PutWord(m, uint16_t(0xF520 + x), pitch);
    const uint8_t vibratoDepth = m->ram[0x0151 + x];
    if (vibratoDepth != 0) {
      m->ram[0x00A5] = vibratoDepth;
      QvSndDrvVibratoStart(m, x);
      // Music uses the first factor, effects the one their reduced delay picks. The two products
      // below give pitch x h / 256: $1000 with h = $80 is $0800. A factor of 0 means the full
      // pitch.
      const uint8_t h = m->ram[0x1D87 + (music ? 0 : m->ram[0x0110 + x])];
      PutWord(m, uint16_t(0xF300 + x),
              h != 0 ? uint16_t((pitch >> 8) * h + (((pitch & 0xFF) * h) >> 8)) : pitch);
    }
    const uint8_t tremoloDepth = m->ram[0x0170 + x];
    if (tremoloDepth != 0) {
      m->ram[0x00A5] = tremoloDepth;
      QvSndDrvTremoloStart(m, x);
    }
    // Clears the vibrato and tremolo offsets and the portamento step, so that movement left from
    // the last note does not carry into this one.
    PutWord(m, uint16_t(0xF500 + x), 0);
    PutWord(m, uint16_t(0xF4A0 + x), 0);
    PutWord(m, uint16_t(0xF3C0 + x), 0);
    m->ram[0xF4E0 + x] = 0;
    bool prepare = true;
    if (music) {
      m->ram[0x0024] |= bit;
      // An effect owns the voice: the track's pitch and duration are still worked out so that the
      // music keeps its place, but neither key-on nor output is asked for.
      if (m->ram[0x0086] & bit) {
        prepare = false;  // the voice plays a sound effect
      } else {
        bool keyOn = true;
        // The bypass bit in $60 outranks the slur bit in $5C. Under a slur the first note keys on
        // and sets $5E; later ones find it set and do not key on.
        if (!(m->ram[0x0060] & bit) && (m->ram[0x005C] & bit)) {
          if (m->ram[0x005E] & bit)
            keyOn = false;  // slurred into
          else
            m->ram[0x005E] |= bit;
        }
        if (keyOn) m->ram[0x0022] |= bit;
      }
    } else {
      m->ram[0x0025] |= bit;
      bool keyOn = true;
      if (!(m->ram[0x0061] & bit) && (m->ram[0x005D] & bit)) {
        if (m->ram[0x005F] & bit)
          keyOn = false;
        else
          m->ram[0x005F] |= bit;
      }
      if (keyOn) m->ram[0x0022] |= bit;
    }
    // A slurred note is prepared as well: its new pitch must reach the voice even though it does
    // not key on.
    if (prepare) {
      m->ram[0x00D0] |= bit;
      m->ram[0x00D1] |= bit;
      QvSndDrvKeyOnPrep(m, x);
    }
  }
  // A note or a tie: is the next byte one that keeps the voice on?
  const uint8_t e = QvSndDrvLookAhead(m, x);
  const uint16_t held = Group(x, 0x005A);
  // Before another note the voice is held only under a slur or its bypass. A tie ($A8-$B5) holds
  // it, and a rest or the track's end also closes the slur.
  if (e < 0xA8) {
    m->ram[held] &= uint8_t(~bit);
    if ((m->ram[Group(x, 0x0060)] | m->ram[Group(x, 0x005C)]) & bit) m->ram[held] |= bit;
  } else if (e < 0xB6) {
    m->ram[held] |= bit;
  } else {
    m->ram[Group(x, 0x005C)] &= uint8_t(~bit);
    m->ram[Group(x, 0x0060)] &= uint8_t(~bit);
    m->ram[held] &= uint8_t(~bit);
  }
  const uint8_t interval = m->ram[0x0150 + x];
  if (interval == 0) return;
  // Portamento: a 24-bit step in 1/256 pitch units towards the moved key.
  const uint8_t key = uint8_t(m->ram[0xF3A1 + x] + interval);
  m->ram[0xF3A1 + x] = key;
  const uint16_t target = QvSndDrvKeyPitch(m, x, key);
  const uint16_t current = Word(m, uint16_t(0xF520 + x));
  const bool down = target < current;
  const uint16_t span = down ? uint16_t(current - target) : uint16_t(target - current);
  const uint8_t ticks = m->ram[0xF360 + x];
  // No ticks: the counter runs 256 ticks from 0, so the step is m / 256.
  uint32_t step = span;
  if (ticks != 0) {
    // Base-256 long division, a remainder becoming the next high byte. Span $0300 over 2 ticks
    // gives $01, $80 and $00, a step of $018000, which is $0180 pitch units a tick.
    const uint16_t high = QvSndDrvDiv(0, uint8_t(span >> 8), ticks);
    const uint16_t middle = QvSndDrvDiv(uint8_t(high >> 8), uint8_t(span), ticks);
    const uint16_t low = QvSndDrvDiv(uint8_t(middle >> 8), 0, ticks);
    step = (uint32_t(uint8_t(high)) << 16) | (uint32_t(uint8_t(middle)) << 8) | uint8_t(low);
  }
  // Two's complement in 24 bits: $000100 becomes $FFFF00, so the addition in QvSndDrvTrackSlides
  // subtracts.
  if (down) step = (0u - step) & 0xFFFFFF;
  m->ram[0xF4E0 + x] = uint8_t(step);
  m->ram[0xF3C0 + x] = uint8_t(step >> 8);
  m->ram[0xF3C1 + x] = uint8_t(step >> 16);
  // A used interval must go, or the next note would slide again; the pitch fraction restarts at
  // zero with it.
  m->ram[0x0150 + x] = 0;
  m->ram[0xF4E1 + x] = 0;
}

// 07AF: a track's per-tick slides.
void QvSndDrvTrackSlides(QvSoundMachine* m, uint8_t x) {
  QvSndDrvCostStep(m, 0x07AF);
  const uint8_t bit = m->ram[0x0091];
  if (m->ram[0x0111 + x] != 0) m->ram[0x0111 + x]--;  // vibrato delay
  if (m->ram[0x0131 + x] != 0) m->ram[0x0131 + x]--;  // tremolo delay
  struct Fade {
    uint16_t ticks, value, step;
  };
  const Fade fades[2] = {{uint16_t(0xF2C0 + x), uint16_t(0xF240 + x), uint16_t(0xF260 + x)},
                         {uint16_t(0xF2C1 + x), uint16_t(0xF280 + x), uint16_t(0xF2A0 + x)}};
  for (const Fade& f : fades) {
    if (m->ram[f.ticks] == 0) continue;
    m->ram[f.ticks]--;
    const uint16_t before = Word(m, f.value);
    const uint16_t after = uint16_t(before + Word(m, f.step));
    PutWord(m, f.value, after);
    // The output is marked only when the whole part changes: $20F0 + $0020 = $2110 marks the
    // voice, $2110 + $0020 does not.
    if ((after >> 8) != (before >> 8)) m->ram[0x00D0] |= bit;
  }
  const uint32_t step = m->ram[0xF4E0 + x] | (uint32_t(m->ram[0xF3C0 + x]) << 8) | (uint32_t(m->ram[0xF3C1 + x]) << 16);
  if (step != 0) {
    // Counting down before the test lets a stored 0 run 256 ticks: it becomes 255 first and
    // reaches 0 on the last.
    m->ram[0xF360 + x]--;
    const uint32_t pitch = m->ram[0xF4E1 + x] | (uint32_t(m->ram[0xF520 + x]) << 8) | (uint32_t(m->ram[0xF521 + x]) << 16);
    const uint32_t moved = (pitch + step) & 0xFFFFFF;
    m->ram[0xF4E1 + x] = uint8_t(moved);
    m->ram[0xF520 + x] = uint8_t(moved >> 8);
    m->ram[0xF521 + x] = uint8_t(moved >> 16);
    m->ram[0x00D1] |= bit;
    if (m->ram[0xF360 + x] == 0) {  // its last tick
      m->ram[0xF4E0 + x] = 0;
      PutWord(m, uint16_t(0xF3C0 + x), 0);
    }
  }
  if (m->ram[0x0171 + x] != 0) {
    const uint16_t before = Word(m, uint16_t(0xF4C0 + x));
    const uint16_t after = uint16_t(before + Word(m, uint16_t(0xF3E0 + x)));
    PutWord(m, uint16_t(0xF4C0 + x), after);
    if ((after >> 8) != (before >> 8)) m->ram[0x00D0] |= bit;
    const uint8_t counter = m->ram[0xF341 + x];
    // This tick's step is already added when the direction turns. With period 8 and a step of 2.5,
    // four ticks reach +10, then legs of eight ticks swing to -10 and back.
    if (counter == 1) {
      PutWord(m, uint16_t(0xF3E0 + x), uint16_t(-Word(m, uint16_t(0xF3E0 + x))));
      m->ram[0xF341 + x] = m->ram[0xF340 + x];
    } else {
      m->ram[0xF341 + x] = uint8_t(counter - 1);
    }
  }
}
