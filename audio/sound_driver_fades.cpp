// The driver's fades, the tempo and pitch scale slides with their 8.8 steps,
// and the echo delay change with its waits.
#include "audio/driver_cost.h"
#include "audio/sound_driver.h"
#include "audio/sound_machine.h"

static uint16_t Word(const QvSoundMachine* m, uint16_t a) {
  return uint16_t(m->ram[a] | (m->ram[uint16_t(a + 1)] << 8));
}
static void PutWord(QvSoundMachine* m, uint16_t a, uint16_t v) {
  m->ram[a] = uint8_t(v);
  m->ram[uint16_t(a + 1)] = uint8_t(v >> 8);
}

uint16_t QvSndDrvDiv(uint8_t y, uint8_t a, uint8_t x) {
  // DIV YA,X with its result when the quotient does not fit in 8 bits.
  uint32_t v = uint32_t(y) << 8 | a;
  const uint32_t sub = uint32_t(x) << 9;
  for (int i = 0; i < 9; i++) {
    v <<= 1;
    if (v & 0x20000) v = (v & 0x1FFFF) | 1;
    if (v >= sub) v ^= 1;
    if (v & 1) v = (v - sub) & 0x1FFFF;
  }
  return uint16_t(((v >> 9) & 0xFF) << 8 | (v & 0xFF));
}

// 0E5F: the 8.8 step that covers a difference in $8E ticks; a negative
// difference slides down.
uint16_t QvSndDrvSlideDelta(QvSoundMachine* m, int16_t difference) {
  QvSndDrvCostStep(m, 0x0E5F);
  const bool up = difference >= 0;
  const uint8_t magnitude = uint8_t(up ? difference : -difference);
  const uint8_t ticks = m->ram[0x8E];
  const uint16_t whole = QvSndDrvDiv(0, magnitude, ticks);
  const uint16_t part = QvSndDrvDiv(uint8_t(whole >> 8), 0, ticks);
  const uint16_t step = uint16_t((whole & 0xFF) << 8 | (part & 0xFF));
  return up ? step : uint16_t(-step);
}

// 0E2F: starts fade k towards p2 over p1 fade ticks.
void QvSndDrvFadeStart(QvSoundMachine* m, int slot, uint8_t voiceMask) {
  QvSndDrvCostStep(m, 0x0E2F);
  const uint16_t value = uint16_t(0xF160 + 2 * slot);
  const uint16_t ticks = uint16_t(0xF166 + 2 * slot);
  const uint16_t step = uint16_t(0xF16C + 2 * slot);
  const uint8_t p1 = m->ram[0x8E];
  const uint8_t p2 = m->ram[0x8F];
  m->ram[0xD0] |= voiceMask;
  m->ram[ticks] = p1;
  const uint8_t now = m->ram[value + 1];
  if (p1 != 0 && p2 != now) {
    PutWord(m, step, QvSndDrvSlideDelta(m, int16_t(p2 - now)));
    m->ram[value] = 0;
  } else {
    m->ram[ticks] = 0;
    PutWord(m, step, 0);
    m->ram[value] = 0;
    m->ram[value + 1] = p2;
  }
}

// 1492: the three fade steps (1492, 14C8, 14F6), then the two scale slides.
void QvSndDrvFades(QvSoundMachine* m) {
  static const uint16_t kStep[3] = {0x1492, 0x14C8, 0x14F6};
  static const uint8_t kVoices[3] = {0, 0xC0, 0x30};  // slot 0: the playing music voices
  for (int k = 0; k < 3; k++) {
    QvSndDrvCostStep(m, kStep[k]);
    const uint16_t value = uint16_t(0xF160 + 2 * k);
    const uint16_t ticks = uint16_t(0xF166 + 2 * k);
    if (m->ram[ticks] == 0) continue;
    m->ram[ticks] = uint8_t(m->ram[ticks] - 1);
    const uint16_t before = Word(m, value);
    const uint16_t after = uint16_t(before + Word(m, uint16_t(0xF16C + 2 * k)));
    PutWord(m, value, after);
    if ((after >> 8) != (before >> 8)) m->ram[0xD0] |= k == 0 ? m->ram[0x53] : kVoices[k];
    if (m->ram[ticks] != 0 || after >= 0x0100) continue;
    if (k == 0) {
      // The faded-out song stays the current and the stashed one.
      const uint8_t stashed = m->ram[0xBB], current = m->ram[0xBC];
      QvSndDrvStopMusic(m);
      m->ram[0xBB] = stashed;
      m->ram[0xBC] = current;
    } else {
      QvSndDrvStopSfxGroup(m, k == 1 ? 0 : 1);
    }
  }
  if (m->ram[0xAD] != 0) {
    m->ram[0xAD] = uint8_t(m->ram[0xAD] - 1);
    PutWord(m, 0xA9, uint16_t(Word(m, 0xA9) + Word(m, 0xAB)));
  }
  if (m->ram[0xB4] != 0) {
    m->ram[0xB4] = uint8_t(m->ram[0xB4] - 1);
    const uint8_t before = m->ram[0xAF];
    PutWord(m, 0xAE, uint16_t(Word(m, 0xAE) + Word(m, 0xB2)));
    if (m->ram[0xAF] != before) m->ram[0xD1] |= m->ram[0x53];
  }
}

// The step of a scale slide: the 8-bit difference, up when the target is at
// least the value as signed bytes.
static uint16_t ScaleStep(QvSoundMachine* m, uint8_t target, uint8_t value) {
  const bool up = int8_t(target) >= int8_t(value);
  const int16_t d = up ? int16_t(uint8_t(target - value)) : int16_t(-int16_t(uint8_t(value - target)));
  return QvSndDrvSlideDelta(m, d);
}

// 0EAA: the slide of the music pitch scale $AF.
void QvSndDrvPitchScaleSlide(QvSoundMachine* m) {
  QvSndDrvCostStep(m, 0x0EAA);
  const uint8_t p1 = m->ram[0x8E];
  const uint8_t p2 = m->ram[0x8F];
  m->ram[0xB4] = p1;
  if (p1 != 0 && p2 != m->ram[0xAF]) {
    PutWord(m, 0xB2, ScaleStep(m, p2, m->ram[0xAF]));
  } else {
    m->ram[0xAF] = p2;
    PutWord(m, 0xB2, 0);
    m->ram[0xAE] = 0;
  }
  m->ram[0xD1] = 0xFF;  // every voice's pitch again
}

// 0E82: the slide of the tempo scale $AA.
void QvSndDrvTempoScaleSlide(QvSoundMachine* m) {
  QvSndDrvCostStep(m, 0x0E82);
  const uint8_t p1 = m->ram[0x8E];
  const uint8_t p2 = m->ram[0x8F];
  m->ram[0xAD] = p1;
  if (p1 != 0 && p2 != m->ram[0xAA]) {
    PutWord(m, 0xAB, ScaleStep(m, p2, m->ram[0xAA]));
  } else {
    m->ram[0xAA] = p2;
    PutWord(m, 0xAB, 0);
    m->ram[0xA9] = 0;
  }
}

// 132E: the echo delay change to p1 AND $0F.
void QvSndDrvEchoDelay(QvSoundMachine* m) {
  QvSndDrvCostStep(m, 0x132E);
  const uint8_t delay = m->ram[0x8E] & 0x0F;
  if (delay == m->ram[0x81]) return;
  m->ram[0x83] = 0;
  m->ram[0x81] = delay;
  QvSndDrvEchoOff(m);
  QvSndDrvEchoWait(m, m->ram[0x82]);
  QvSndDrvEchoOn(m);
  QvSndDrvEchoWait(m, m->ram[0x81]);
  if (m->ram[0x53] == 0) m->ram[0x4F] = 0;
}

// 1316: echo off for a song load; the echo comes back at once when the old
// delay was 0.
void QvSndDrvEchoRestart(QvSoundMachine* m) {
  QvSndDrvCostStep(m, 0x1316);
  QvSndDrvEchoOff(m);
  m->ram[0x83] = 0;
  if (m->ram[0x82] == 0) {
    m->ram[0x88] &= uint8_t(~0x02);
    QvSndDrvEchoOn(m);
  }
}

// 1352: echo off and the new delay's buffer set up.
void QvSndDrvEchoOff(QvSoundMachine* m) {
  QvSndDrvCostStep(m, 0x1352);
  QvSndDrvDspWriteSub(m, 0x6C, uint8_t(QvSndDrvDspRead(m, m->pc, 0x6C) | 0x20));  // FLG: echo writes off
  QvSndDrvDspWriteSub(m, 0x4D, 0);  // EON
  QvSndDrvDspWriteSub(m, 0x0D, 0);  // EFB
  QvSndDrvDspWriteSub(m, 0x2C, 0);  // EVOL left
  QvSndDrvDspWriteSub(m, 0x3C, 0);  // EVOL right
  m->ram[0x82] = QvSndDrvDspRead(m, m->pc, 0x7D) & 0x0F;  // the old delay
  QvSndDrvDspWriteSub(m, 0x7D, m->ram[0x81]);              // EDL
  QvSndDrvDspWriteSub(m, 0x6D, uint8_t(0xF1 - 8 * m->ram[0x81]));  // ESA
  QvSndDrvTimer1Restart(m, 0x138E);
}

// 1397: echo writes on again.
void QvSndDrvEchoOn(QvSoundMachine* m) {
  QvSndDrvCostStep(m, 0x1397);
  QvSndDrvTimer1Restart(m, 0x1397);
  QvSndDrvDspWriteSub(m, 0x6C, uint8_t(QvSndDrvDspRead(m, m->pc, 0x6C) & ~0x20));
}

// 12F9: waits out a delay (16 ms of timer 1 per unit, less the units the
// upload already took), polling the port, then runs the queue.
void QvSndDrvEchoWait(QvSoundMachine* m, uint8_t delay) {
  QvSndDrvCostStep(m, 0x12F9);
  m->ram[0xD7] = 0;
  if (delay != 0 && delay > m->ram[0x83]) {
    int left = uint8_t(delay - m->ram[0x83]);
    const uint16_t wait = m->pc;
    while (left > 0) {
      QvSndDrvCostStep(m, wait);
      left -= QvSndDrvTimerRead(m, wait, 1);
      QvSndDrvPollPort(m);
    }
  }
  QvSndDrvDrainQueue(m);
}
