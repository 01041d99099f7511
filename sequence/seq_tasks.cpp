/*
 * Advances the shared cut-scene tasks by one frame a call, with their progress kept in the work
 * RAM between calls. The fades and the skip return the address their slot is to hold next, while
 * the curtain ends by clearing its own mode. For each frame the curtain draws one random seed,
 * follows it through a ROM table to get run lengths and steps, and moves a working line table that
 * it copies to one of two output tables.
 */
#include "sequence/seq_tasks.h"

#include <cstdio>

#include "base/env_switch.h"
#include "data/rom_view.h"
#include "field/wram.h"
#include "sequence/seq_bank.h"
#include "sequence/seq_host.h"
#include "sequence/seq_maths.h"

namespace {

QvEnvSwitch g_swSeedTrace{"QV_XLAT_SEEDTRACE"};
int g_bankSaid;

}  // namespace

uint16_t QvSeqFadeTask(QvWram* w, uint16_t routine, QvSeqHost*) {
  if (routine != 0x347A && routine != 0x3495 && routine != 0x34E3) return routine;
  // $038F counts the calls to the next step and is reloaded from $038E; a count of 0 wraps to 255
  // and so waits 256 calls.
  const uint8_t count = uint8_t(QvSeqAt(w, 0x038F) - 1);
  QvSeqPut(w, 0x038F, count);
  if (count) return routine;
  QvSeqPut(w, 0x038F, QvSeqAt(w, 0x038E));
  if (routine == 0x347A) {
    const uint8_t b = uint8_t(QvSeqAt(w, 0x038D) + 1);
    QvSeqPut(w, 0x038D, b);
    // The end test is for exactly 15, so a fade up must start below that.
    return b == 15 ? 0 : routine;
  }
  const uint8_t b = uint8_t(QvSeqAt(w, 0x038D) - 1);
  QvSeqPut(w, 0x038D, b);
  if (b) return routine;
  if (routine == 0x34E3) QvSeqPut(w, 0x0000, uint8_t(QvSeqAt(w, 0x0000) + 1));
  return 0;
}

uint16_t QvSeqSkipTask(QvWram* w, uint16_t routine, QvSeqHost* host) {
  if (routine == 0x424D) {
    // $0350 is also the curtain's mode, so a press waits until a running wipe has cleared it.
    if (QvSeqWord(w, 0x0002) == 0 || QvSeqAt(w, 0x0350) != 0) return routine;
    QvSeqPut(w, 0x0350, QvSeqAt(w, 0x4259));
    if (!QvSeqAt(w, 0x0388)) {
      QvSeqPut(w, 0x1E00, 0x18);
      QvSeqPut(w, 0x1E01, 0xBA);
      QvSeqPut(w, 0x1E02, 0x80);
      if (host && host->postQueued) host->postQueued(w);
    }
    QvSeqPutWord(w, 0x0399, 32);
    QvWramWrite8(w, 0x7F0062, 0);
    return 0x4283;
  }
  if (routine == 0x4283) {
    const uint8_t left = uint8_t(QvSeqAt(w, 0x0399) - 1);
    QvSeqPut(w, 0x0399, left);
    if (!left) QvSeqPut(w, 0x0000, uint8_t(QvSeqAt(w, 0x0000) + 1));
  }
  return routine;
}

void QvSeqCurtainTask(QvWram* w, int32_t slot, QvSeqHost* host) {
  QvSeqPutWord(w, 0x0356, 0xC0FE);
  const uint8_t mode = QvSeqAt(w, 0x0350);
  if (!mode) {
    // The word write also clears the frame count at $0351, so the next wipe starts with a fresh
    // fill.
    QvSeqPutWord(w, 0x0350, 0);
    return;
  }
  const uint8_t bank = QvSeqAt(w, 0x0354);
  if ((bank & 0xFE) != 0x7E && !g_bankSaid) {
    g_bankSaid = 1;
    fprintf(stderr, "seqcurtain: UNDERIVED -- the state's bank $%02X\n", unsigned(bank));
  }
  // The table's 17-bit place in the work RAM.
  const uint32_t base = uint32_t(bank & 1) << 16 | QvSeqWord(w, 0x0352);
  auto Cell = [&](uint32_t a) { return kQvSeqBank + (a & 0x1FFFF); };
  // Two 224-byte output tables lie at base and base + $E0, with the working copy after them; odd
  // frames write the first and even frames the second.
  const uint32_t work = base + 0x1C0;
  uint16_t x;
  if (QvSeqAt(w, 0x0351) == 0) {
    const uint8_t fill = mode == 1 ? 0x00 : 0xFF;
    QvSeqPut(w, 0x03F0, fill);
    for (uint32_t k = 0; k < 224; k++) QvWramWrite8(w, Cell(work + k), fill);
    QvSeqPut(w, 0x0351, 1);
    x = uint16_t(base + 0x29F);
  } else {
    const uint8_t frame = uint8_t(QvSeqAt(w, 0x0351) + 1);
    QvSeqPut(w, 0x0351, frame);
    // Frames 1 to 31 draw; frame 32 only clears the state.
    if (frame == 0x20) {
      QvSeqPutWord(w, 0x0350, 0);
      return;
    }
    x = uint16_t(slot);
  }
  int carry = 0;
  if (QvEnvOn(&g_swSeedTrace))
    fprintf(stderr,
            "seedtrace stage f0 v=0 h=0 A=00FE X=%04X C=%d D=0300 B=00 $0386=%02X $0351=%02X $0008=%02X "
            "$00F0=%02X $00F2=%02X $00F4=%02X bus=21\n",
            unsigned(x), carry, QvSeqAt(w, 0x0386), QvSeqAt(w, 0x0351), QvSeqAt(w, 0x0008), QvSeqAt(w, 0x00F0), QvSeqAt(w, 0x00F2),
            QvSeqAt(w, 0x00F4));
  QvSeqPut(w, 0x0355, QvSeqRandom(w, 0xFE, &carry, x));
  const uint8_t* rom = host ? host->rom : nullptr;
  const int32_t romSize = host ? host->romSize : 0;
  const uint32_t out = QvSeqAt(w, 0x0351) & 1 ? base : base + 0xE0;
  carry = mode >= 2;
  uint32_t run = 1, clamp = 0;
  uint8_t step = QvSeqAt(w, 0x03F2);
  for (uint32_t k = 0; k < 224; k++) {
    if (--run == 0) {
      const uint8_t b1 = QvRomByte(rom, romSize, 0xFE00 + QvSeqAt(w, 0x0355));
      QvSeqPut(w, 0x0355, b1);
      const uint32_t len = uint32_t(carry) + 3 + (b1 & 0x1F);
      // A run lasts 3 to 34 lines, with one more for the first when the mode is 2 or above. Once
      // an entry has been clamped at 0, the next run gets 768 lines more, so its step holds to the
      // end of the table.
      run = clamp * 256 + (len & 0xFF);
      carry = len > 0xFF;
      const uint8_t b2 = QvRomByte(rom, romSize, 0xFE00 + b1);
      QvSeqPut(w, 0x0355, b2);
      const uint32_t s = uint32_t(carry) + 8 + (b2 & 3);
      step = uint8_t(s);
      QvSeqPut(w, 0x03F2, step);
      carry = s > 0xFF;
    }
    const int32_t entry = QvWramRead8(w, Cell(work + k));
    int32_t v;
    if (mode == 2) {
      // The carry is clear by now, so a line loses step + 1: 200 with step 10 becomes 189.
      v = entry - step - 1 + carry;
      if (v < 0) {
        v = 0;
        clamp = 3;
      }
    } else {
      v = entry + step + carry;
      if (v > 255) v = 255;
    }
    QvWramWrite8(w, Cell(work + k), uint32_t(v));
    QvWramWrite8(w, Cell(out + k), uint32_t(v));
    carry = k == 223;
  }
}

void QvSeqTasksTestReset() {
  g_bankSaid = 0;
  QvEnvForget(&g_swSeedTrace);
}
