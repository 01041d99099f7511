// The picture unit's transfers: general DMA from the work RAM to a picture
// register, the VRAM data port and its read port.
#include "base/note.h"
#include "field/wram.h"
#include "sequence/pic_internal.h"
#include "sequence/pic_state.h"

static int g_noted[kQvPicNoteCount];

int QvPicNoteOnce(QvPicNoteKind kind) {
  if (g_noted[kind]) return 0;
  g_noted[kind] = 1;
  return 1;
}

void QvPicNotesTestReset() {
  for (int& n : g_noted) n = 0;
}

// VMAIN bits 0-1: the step of the port address.
static uint16_t PortStep(uint8_t vmain) {
  static constexpr uint16_t kStep[4] = {1, 32, 128, 128};
  return kStep[vmain & 3];
}

void QvPicVramWrite(QvPicState* s, int high, uint8_t value) {
  if ((s->vmain & 0x0C) && QvPicNoteOnce(kQvPicNoteRemap))
    QvNote("seqpic: VMAIN $%02X remaps the VRAM address -- not modelled\n", s->vmain);
  uint16_t& word = s->vram[s->vramPort & 0x7FFF];
  word = high ? uint16_t((word & 0x00FF) | value << 8) : uint16_t((word & 0xFF00) | value);
  if ((high ? 1 : 0) == (s->vmain >> 7)) s->vramPort = uint16_t(s->vramPort + PortStep(s->vmain));
}

static void WramPut(QvWram* w, uint32_t address, uint8_t v) { QvWramWrite8(w, kQvWramBase + (address & 0x1FFFF), v); }

void QvPicVramRead(QvPicState* s, QvWram* w, uint32_t address, uint32_t count) {
  uint16_t prefetch = s->vram[s->vramPort & 0x7FFF];
  for (uint32_t k = 0; k < count; k++) {
    WramPut(w, address + k, uint8_t(prefetch));
    // Stepping on the low byte reloads the prefetch before the step: the
    // first word is delivered twice.
    if (!(s->vmain & 0x80)) {
      prefetch = s->vram[s->vramPort & 0x7FFF];
      s->vramPort = uint16_t(s->vramPort + PortStep(s->vmain));
    }
  }
}

void QvPicVramReadWords(QvPicState* s, QvWram* w, uint32_t address, uint32_t count) {
  uint16_t prefetch = s->vram[s->vramPort & 0x7FFF];
  const uint32_t stepOn = s->vmain >> 7;
  for (uint32_t k = 0; k < count; k++) {
    const uint32_t high = k & 1;
    WramPut(w, address + k, uint8_t(high ? prefetch >> 8 : prefetch));
    if (high == stepOn) {
      prefetch = s->vram[s->vramPort & 0x7FFF];
      s->vramPort = uint16_t(s->vramPort + PortStep(s->vmain));
    }
  }
}

// Per transfer pattern: the unit's length and the register offset of each
// of its bytes.
struct QvPicPattern {
  uint8_t length;
  uint8_t offset[4];
};
static constexpr QvPicPattern kPatterns[8] = {
    {1, {0, 0, 0, 0}}, {2, {0, 1, 0, 0}}, {2, {0, 0, 0, 0}}, {4, {0, 0, 1, 1}},
    {4, {0, 1, 2, 3}}, {4, {0, 1, 0, 1}}, {2, {0, 0, 0, 0}}, {4, {0, 0, 1, 1}},
};

uint8_t QvPicPatternLength(uint8_t control) { return kPatterns[control & 7].length; }
uint8_t QvPicPatternOffset(uint8_t control, uint32_t k) { return kPatterns[control & 7].offset[k & 3]; }

void QvPicDma(QvPicState* s, const QvWram* w, uint8_t control, uint8_t reg, uint32_t source, uint32_t length) {
  const QvPicPattern& p = kPatterns[control & 7];
  uint32_t src = source & 0x1FFFF;
  int cgramHalf = 0;  // a first CGRAM byte waits for its pair
  uint8_t cgramLow = 0;
  for (uint32_t k = 0; k < length; k++) {
    const uint8_t b = QvWramRead8(w, kQvWramBase + src);
    const uint8_t dest = uint8_t(reg + p.offset[k % p.length]);
    if (dest == 0x04) {
      QvPicWriteReg(s, 0x04, b, 0);
    } else if (dest == 0x18 || dest == 0x19) {
      QvPicVramWrite(s, dest == 0x19, b);
    } else if (dest == 0x22) {
      if (!cgramHalf) {
        cgramLow = b;
      } else {
        s->cgram[s->cgramPort] = uint16_t(b << 8 | cgramLow);
        s->cgramPort = uint8_t(s->cgramPort + 1);
      }
      cgramHalf ^= 1;
    } else if (QvPicNoteOnce(kQvPicNoteDma)) {
      QvNote("seqpic: a DMA to $21%02X -- not modelled\n", dest);
    }
    // The source steps within its 64 KB bank.
    if (!(control & 0x08)) src = (src & 0x10000) | ((src + ((control & 0x10) ? 0xFFFF : 1)) & 0xFFFF);
  }
}
