// The driver's boot code, start, main loop, command switch and queue, the
// level report and the small hardware subroutines they share.
#include "audio/driver_cost.h"
#include "audio/sound_driver.h"
#include "audio/sound_machine.h"

// An access whose instruction has no address of its own in the routine is
// made by the instruction the code stands at.
static uint8_t DspReadHere(QvSoundMachine* m, uint8_t reg) { return QvSndDrvDspRead(m, m->pc, reg); }
static void ControlHere(QvSoundMachine* m, uint8_t reg, uint8_t value) {
  QvSndDrvControlWrite(m, m->pc, reg, value);
}

// FFC0: boot code, the standard transfer of blocks through the four ports.
void QvSndDrvBoot(QvSoundMachine* m) {
  QvSndDrvCostStep(m, 0xFFC0);
  for (uint8_t x = 0xEF; x != 0; x--) {
    QvSndDrvCostStep(m, 0xFFC5);
    m->ram[x] = 0;
  }
  QvSndDrvPortWrite(m, 0xFFC9, 0, 0xAA);
  QvSndDrvPortWrite(m, 0xFFCC, 1, 0xBB);
  while (QvSndDrvPortRead(m, 0xFFCF, 0) != 0xCC) {
  }
  for (;;) {
    // FFEF: a block's destination and its length flag.
    QvSndDrvCostStep(m, 0xFFEF);
    m->ram[0x00] = QvSndDrvPortRead(m, 0xFFEF, 2);
    m->ram[0x01] = QvSndDrvPortReadNext(m, 3);
    const uint8_t port0 = QvSndDrvPortRead(m, 0xFFF3, 0);
    const uint8_t port1 = QvSndDrvPortReadNext(m, 1);
    QvSndDrvPortWrite(m, 0xFFF5, 0, port0);
    if (port1 == 0) break;
    do {
      QvSndDrvCostStep(m, 0xFFD6);
    } while (QvSndDrvPortRead(m, 0xFFD6, 0) != 0);
    uint8_t y = 0;
    for (;;) {
      QvSndDrvCostStep(m, 0xFFDA);
      const uint8_t index = QvSndDrvPortRead(m, 0xFFDA, 0);
      bool negative;
      if (index == y) {
        const uint8_t byte = QvSndDrvPortRead(m, 0xFFDE, 1);
        QvSndDrvPortWrite(m, 0xFFE0, 0, y);
        const uint16_t destination = uint16_t(m->ram[0x00] | (m->ram[0x01] << 8));
        QvSndDrvRamWrite(m, 0xFFE2, uint16_t(destination + y), byte);
        y = uint8_t(y + 1);
        if (y != 0) continue;
        QvSndDrvCostStep(m, 0xFFE7);
        m->ram[0x01] = uint8_t(m->ram[0x01] + 1);
        negative = (m->ram[0x01] & 0x80) != 0;
      } else {
        negative = (uint8_t(y - index) & 0x80) != 0;
      }
      QvSndDrvCostStep(m, 0xFFE9);
      if (!negative) continue;
      if (!(uint8_t(y - QvSndDrvPortRead(m, 0xFFEB, 0)) & 0x80)) continue;
      break;  // a new block: back to FFEF
    }
  }
  QvSndDrvCostStep(m, 0xFFFB);
  const uint16_t entry = uint16_t(m->ram[0x00] | (m->ram[0x01] << 8));
  QvSndDrvCostStep(m, entry);
  if (entry != 0x0200) {
    if (!m->pathError) {
      m->pathError = 3;
      m->pathFrom = 0xFFFB;
      m->pathTo = entry;
    }
    for (;;) m->ops.idle(m->ops.context);
  }
  QvSndDrvInit(m);
  QvSndDrvMainLoop(m);
}

// 0200: the driver's start.
void QvSndDrvInit(QvSoundMachine* m) {
  QvSndDrvCostStep(m, 0x0200);
  for (int a = 0; a <= 0xEF; a++) m->ram[a] = 0;
  m->ram[0x80] = 0xFF;  // no song loaded
  m->ram[0xBB] = 0xFF;  // nothing stashed
  m->ram[0xBC] = 0xFF;
  QvSndDrvDspWriteSub(m, 0x2C, 0);  // EVOL left
  QvSndDrvDspWriteSub(m, 0x3C, 0);  // EVOL right
  for (int a = 0xF1AE; a >= 0xF172; a -= 4) m->ram[a] = 0;  // the queue's commands
  QvSndDrvDspWriteSub(m, 0x5D, 0x1E);  // DIR: the sample directory at $1E00
  for (int v = 0; v < 8; v++) QvSndDrvDspWriteSub(m, uint8_t(v * 16 + 7), 0xA0);  // GAIN
  ControlHere(m, 0xF1, 0x30);
  ControlHere(m, 0xFA, 42);   // timer 0: the tick
  ControlHere(m, 0xFB, 128);  // timer 1: 16 ms
  ControlHere(m, 0xF1, 0x03);
  m->ram[0x8E] = 5;
  QvSndDrvEchoDelay(m);
  m->ram[0x23] = 0xFF;
  m->ram[0xBD] = 7;
  for (int k = 2; k >= 0; k--) {
    m->ram[0xF161 + 2 * k] = 0xFF;
    m->ram[0xF166 + 2 * k] = 0;
  }
  // Sample 16 plays the driver's own sound data.
  QvSndDrvRamWrite(m, m->pc, 0x1E40, 0xC2);
  QvSndDrvRamWrite(m, m->pc, 0x1E41, 0x1D);
  QvSndDrvRamWrite(m, m->pc, 0x1E42, 0xCB);
  QvSndDrvRamWrite(m, m->pc, 0x1E43, 0x1D);
  m->ram[0x1FA0] = 0xFF;
  m->ram[0x1FA1] = 0xE0;
  m->ram[0x1F20] = 0xE1;
  m->ram[0x1F21] = 0x00;
  QvSndDrvDspWriteSub(m, 0x0C, 0x40);  // MVOL left
  QvSndDrvDspWriteSub(m, 0x1C, 0x40);  // MVOL right
  m->ram[0xD8] = 2;
}

// 0B96: a command on port 0, taken once two reads agree; 0 when there is
// none.
static int TakeCommand(QvSoundMachine* m) {
  uint8_t c = QvSndDrvPortRead(m, 0x0B96, 0);
  if (c == 0) return 0;
  for (;;) {
    QvSndDrvCostStep(m, 0x0B9B);
    c = QvSndDrvPortRead(m, 0x0B9B, 0);
    if (QvSndDrvPortRead(m, 0x0B9D, 0) == c) break;
  }
  m->ram[0x8F] = QvSndDrvPortRead(m, 0x0BA1, 2);
  m->ram[0x90] = QvSndDrvPortReadNext(m, 3);
  m->ram[0x8D] = QvSndDrvPortRead(m, 0x0BA5, 0);
  m->ram[0x8E] = QvSndDrvPortReadNext(m, 1);
  QvSndDrvClearPorts(m);
  QvSndDrvCommand(m);
  return 1;
}

// 0299: main loop.
void QvSndDrvMainLoop(QvSoundMachine* m) {
  for (;;) {
    const uint64_t from = m->cycles;
    const uint64_t budget = m->budget;
    const uint16_t pc = m->pc;
    QvSndDrvCostStep(m, 0x0299);
    const int took = TakeCommand(m);
    const uint64_t portAt = m->accessCycle;
    if (QvSndDrvTimerRead(m, 0x029C, 0) != 0) {
      QvSndDrvTick(m);
    } else if (!took && m->pc == pc && m->budget == budget) {
      // A whole idle pass from where the last one ended, within one run: the
      // passes after it read the same until timer 0 counts.
      QvSoundMachineRepeatIdlePass(m, from, portAt, m->accessCycle);
    }
  }
}

// 0BAC: command switch.
void QvSndDrvCommand(QvSoundMachine* m) {
  QvSndDrvCostStep(m, 0x0BAC);
  const uint8_t c = m->ram[0x8D];
  if (c >= 0x80) {
    QvSndDrvPortWrite(m, 0x0BB1, 0, c);
    if (c >= 0x90 && c <= 0xEF) return;
    QvSndDrvCommandGroup(m);
    return;
  }
  if ((c & 0xF0) == 0x10) {
    switch (c & 0x0F) {
      case 0x0:
      case 0x1:
      case 0x4:
      case 0x5:
        if (QvSndDrvSameSong(m)) QvSndDrvSongLoad(m, c);
        return;
      case 0x8:
      case 0x9:
        QvSndDrvSfxStart(m, c);
        return;
      default:
        return;  // dropped without an echo
    }
  }
  QvSndDrvPortWrite(m, 0x0BD5, 0, c);
}

static void Pause(QvSoundMachine* m) {
  for (int v = 0; v < 8; v++) {
    const uint8_t reg = uint8_t(v * 16 + 5);  // ADSR1
    QvSndDrvDspWriteSub(m, reg, uint8_t(DspReadHere(m, reg) & 0x7F));
  }
  for (int v = 0; v < 8; v++) {
    QvSndDrvDspWriteSub(m, uint8_t(v * 16 + 0), 0);  // VOL left
    QvSndDrvDspWriteSub(m, uint8_t(v * 16 + 1), 0);  // VOL right
  }
  m->ram[0x87] |= 0x10;
  m->ram[0xD0] = 0;
  m->ram[0x22] = 0;
  for (int a = 0xBE; a <= 0xCD; a++) m->ram[a] = 0;  // last volumes written
}

static void Unpause(QvSoundMachine* m) {
  for (int v = 0; v < 8; v++) {
    const uint8_t reg = uint8_t(v * 16 + 5);
    QvSndDrvDspWriteSub(m, reg, uint8_t(DspReadHere(m, reg) | 0x80));
  }
  m->ram[0x87] &= uint8_t(~0x10);
  m->ram[0xD0] = 0xFF;
}

static void FastForward(QvSoundMachine* m, bool on) {
  if (on)
    m->ram[0x88] |= 0x20;
  else
    m->ram[0x88] &= uint8_t(~0x20);
  ControlHere(m, 0xF1, 0x02);
  ControlHere(m, 0xFA, on ? 1 : 42);
  ControlHere(m, 0xF1, 0x03);
}

// 0E03: commands $80-$8F and $F0-$FF.
void QvSndDrvCommandGroup(QvSoundMachine* m) {
  QvSndDrvCostStep(m, 0x0E03);
  const uint8_t p1 = m->ram[0x8E];
  const uint8_t p2 = m->ram[0x8F];
  switch (m->ram[0x8D] & 0x1F) {
    case 0x00:  // $80
      QvSndDrvFadeStart(m, 0, 0x7F);
      QvSndDrvFadeStart(m, 1, 0xC0);
      QvSndDrvFadeStart(m, 2, 0x30);
      break;
    case 0x01:
      QvSndDrvFadeStart(m, 0, 0x7F);
      break;
    case 0x02:
      QvSndDrvFadeStart(m, 1, 0xC0);
      break;
    case 0x03:
      QvSndDrvFadeStart(m, 2, 0x30);
      break;
    case 0x05:
      QvSndDrvPitchScaleSlide(m);
      QvSndDrvTempoScaleSlide(m);
      break;
    case 0x06:
      QvSndDrvTempoScaleSlide(m);
      break;
    case 0x07:
      QvSndDrvPitchScaleSlide(m);
      break;
    case 0x08:
      m->ram[0xD2] = p1 & 0x0F;  // threshold of event $FA
      break;
    case 0x09:
      if (m->ram[0xB1] != p1) m->ram[0xD1] |= uint8_t(m->ram[0x86] & 0xC0);
      m->ram[0xB1] = p1;
      break;
    case 0x0E:
      if (p1)
        m->ram[0x87] |= 0x08;
      else
        m->ram[0x87] &= uint8_t(~0x08);
      QvSndDrvDspWriteSub(m, 0x0C, p1 ? 0x7F : 0x40);
      QvSndDrvDspWriteSub(m, 0x1C, p1 ? 0x7F : 0x40);
      break;
    case 0x10:  // $F0
      QvSndDrvStopMusic(m);
      QvSndDrvStopSfxGroup(m, 0);
      QvSndDrvStopSfxGroup(m, 1);
      break;
    case 0x11:
      QvSndDrvStopMusic(m);
      break;
    case 0x12:
      QvSndDrvStopSfxGroup(m, (p1 & 1) ? 1 : 0);
      break;
    case 0x13:  // mono
      if (p1)
        m->ram[0x87] |= 0x01;
      else
        m->ram[0x87] &= uint8_t(~0x01);
      m->ram[0xD0] = 0xFF;
      break;
    case 0x14:
      m->ram[0xA7] = p1;  // muted music voices
      m->ram[0xD0] = 0xFF;
      break;
    case 0x15:
      if (p1)
        Pause(m);
      else
        Unpause(m);
      break;
    case 0x16:
      FastForward(m, p1 != 0);
      break;
    case 0x18:  // unmute
      m->ram[0xD0] |= p1;
      m->ram[0xA7] &= uint8_t(~p1);
      break;
    case 0x19:  // mute
      m->ram[0xA7] |= p1;
      m->ram[0xD0] |= p1;
      break;
    case 0x1C:
      QvSndDrvEchoDelay(m);
      break;
    case 0x1D:
      QvSndDrvDspWriteSub(m, p1, p2);
      break;
    case 0x1E:
      QvSndDrvReceive(m);
      break;
    case 0x1F:
      if (p1 == 1) {
        if (p2)
          m->ram[0x88] |= 0x80;
        else
          m->ram[0x88] &= uint8_t(~0x80);
      } else if (p1 == 0xF0) {
        QvSndDrvToBoot(m);
      }
      break;
    default:
      break;  // only echoed
  }
}

// 0892: a command that arrives while the driver works goes to the queue.
void QvSndDrvPollPort(QvSoundMachine* m) {
  QvSndDrvCostStep(m, 0x0892);
  const uint8_t c = QvSndDrvPortRead(m, m->pc, 0);
  if (c == 0 || QvSndDrvPortRead(m, m->pc, 0) != c) return;
  // The main loop takes uploads and song loads itself.
  if (c == 0xFE || (c >= 0x10 && c <= 0x17)) return;
  const uint16_t entry = uint16_t(0xF172 + m->ram[0xD7]);
  m->ram[entry] = c;
  m->ram[entry + 1] = QvSndDrvPortRead(m, m->pc, 1);
  m->ram[entry + 2] = QvSndDrvPortRead(m, m->pc, 2);
  m->ram[entry + 3] = QvSndDrvPortRead(m, m->pc, 3);
  // Sixteen entries: a further command overwrites the last one.
  if (m->ram[0xD7] + 4 < 64) m->ram[0xD7] = uint8_t(m->ram[0xD7] + 4);
  QvSndDrvClearPorts(m);
  QvSndDrvPortWrite(m, 0x08CA, 0, c);
}

// 08CD: runs the queued commands.
void QvSndDrvDrainQueue(QvSoundMachine* m) {
  QvSndDrvCostStep(m, 0x08CD);
  int ran = 0;
  while (ran < 16) {
    const uint16_t entry = uint16_t(0xF172 + 4 * ran);
    if (m->ram[entry] == 0) break;
    for (int i = 0; i < 4; i++) m->ram[0x8D + i] = m->ram[entry + i];
    QvSndDrvCommand(m);
    ran++;
  }
  for (int i = 0; i < ran; i++) m->ram[0xF172 + 4 * i] = 0;
  m->ram[0xD7] = 0;
}

// 1438: level report of four voices on the ports.
void QvSndDrvStatus(QvSoundMachine* m) {
  QvSndDrvCostStep(m, 0x1438);
  const bool upper = (m->ram[0x88] & 0x10) != 0;
  const uint8_t volumes = upper ? 0xC6 : 0xBE;
  uint8_t out[4];
  for (int i = 0; i < 4; i++) {
    const int voice = (upper ? 4 : 0) + i;
    const uint8_t outx = QvSndDrvDspRead(m, 0x145C, uint8_t(voice * 16 + 9));
    const uint8_t left = m->ram[volumes + 2 * i] & 0x7F;
    const uint8_t right = m->ram[volumes + 2 * i + 1] & 0x7F;
    const uint16_t l = uint16_t(outx * left);
    const uint16_t r = uint16_t(outx * right);
    uint8_t b = uint8_t(((l >> 7) & 0x70) | (((r >> 7) >> 4) & 0x07));
    if (upper) b |= 0x80;
    out[i] = b;
  }
  QvSndDrvPortWrite(m, 0x1488, 0, out[0]);
  QvSndDrvPortWriteNext(m, 1, out[1]);
  QvSndDrvPortWrite(m, 0x148C, 2, out[2]);
  QvSndDrvPortWriteNext(m, 3, out[3]);
  m->ram[0xA3] = uint8_t(volumes + 8);
  m->ram[0x91] = upper ? 0x89 : 0x49;
  m->ram[0x88] ^= 0x10;
}

// 12BD: back to the boot code with the sound muted.
void QvSndDrvToBoot(QvSoundMachine* m) {
  QvSndDrvCostStep(m, 0x12BD);
  m->ram[0x8E] = 0xF0;
  QvSndDrvDspWriteSub(m, 0x6C, 0xE0);  // FLG: reset, mute, echo off
  ControlHere(m, 0xF1, 0x80);         // boot ROM mapped, timers stopped
  QvSoundMachineJumpToRestart(m, 1);
}

// 07A3: DSP write subroutine; the write is the instruction at 07A5.
void QvSndDrvDspWriteSub(QvSoundMachine* m, uint8_t reg, uint8_t value) {
  QvSndDrvCostStep(m, 0x07A3);
  QvSndDrvDspWrite(m, 0x07A5, reg, value);
}

// 07A8: clears input ports 0 and 1, timers 0 and 1 keep running.
void QvSndDrvClearPorts(QvSoundMachine* m) {
  QvSndDrvControlWrite(m, 0x07A8, 0xF1, 0x13);
  QvSndDrvControlWrite(m, 0x07AB, 0xF1, 0x03);
}

// Restarts timer 1's count: $F1 = $01 at a, timer 1 read at a + 3, $F1 = $03 at a + 5.
void QvSndDrvTimer1Restart(QvSoundMachine* m, uint16_t address) {
  QvSndDrvControlWrite(m, address, 0xF1, 0x01);
  QvSndDrvTimerRead(m, uint16_t(address + 3), 1);
  QvSndDrvControlWrite(m, uint16_t(address + 5), 0xF1, 0x03);
}
