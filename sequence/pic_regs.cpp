// The picture unit's register model: the reset and the register writes and
// reads of $2100-$213F.
#include <cstring>

#include "base/note.h"
#include "field/exit_commit.h"
#include "sequence/pic_internal.h"
#include "sequence/pic_state.h"

// The gate warp's native program reads the colours at this offset of the state.
static_assert(offsetof(QvPicState, cgram) == size_t(kQvSeqPicCgram));

void QvPicReset(QvPicState* s) {
  memset(s, 0, kQvPicCoreBytes);
  s->regs[0x00] = 0x80;  // INIDISP: forced blank
  s->mosaicStart = 1;
}

// One byte through the OAM data port, written (write 1) or read; the high
// table is addressed by (address AND 15) x 2 + toggle, the low table's 256
// words by address x 2 + toggle.
static uint8_t OamPort(QvPicState* s, int write, uint8_t v) {
  uint8_t out = 0;
  if (s->oamHighSelect) {
    uint8_t* b = &s->oamHigh[(s->oamAddr & 15) * 2 + s->oamToggle];
    if (write) *b = v;
    out = *b;
    if (s->oamToggle) {
      s->oamAddr = uint8_t(s->oamAddr + 1);
      if (s->oamAddr == 0) s->oamHighSelect = 0;
    }
  } else {
    if (write) {
      // The low byte waits in the latch; the pair is stored with the high one.
      if (!s->oamToggle) {
        s->oamLatch = v;
      } else {
        s->oamLow[s->oamAddr * 2] = s->oamLatch;
        s->oamLow[s->oamAddr * 2 + 1] = v;
      }
    }
    out = s->oamLow[s->oamAddr * 2 + s->oamToggle];
    if (s->oamToggle) {
      s->oamAddr = uint8_t(s->oamAddr + 1);
      if (s->oamAddr == 0) s->oamHighSelect = 1;
    }
  }
  s->oamToggle ^= 1;
  return out;
}

void QvPicWriteReg(QvPicState* s, uint32_t reg, uint8_t v, int32_t line) {
  const uint32_t r = reg & 0x3F;
  switch (r) {
    case 0x04:  // OAMDATA
      OamPort(s, 1, v);
      return;
    case 0x0D:  // BG1HOFS and M7HOFS
    case 0x0E:  // BG1VOFS and M7VOFS
      (r == 0x0D ? s->m7H : s->m7V) = uint16_t((v * 256 + s->m7Latch) & 0x1FFF);
      s->m7Latch = v;
      [[fallthrough]];
    case 0x0F:
    case 0x10:
    case 0x11:
    case 0x12:
    case 0x13:
    case 0x14: {
      const int bg = int(r - 0x0D) / 2;
      if ((r & 1) == 1) {  // $210D, $210F, $2111, $2113: horizontal
        s->bgH[bg] = uint16_t((v * 256 + (s->scrollLatch & 0xF8) + (s->hScrollLatch & 7)) & 0x3FF);
        s->scrollLatch = v;
        s->hScrollLatch = v;
      } else {
        s->bgV[bg] = uint16_t((v * 256 + s->scrollLatch) & 0x3FF);
        s->scrollLatch = v;
      }
      return;
    }
    case 0x1B:  // M7A-M7D
    case 0x1C:
    case 0x1D:
    case 0x1E:
      s->m7[r - 0x1B] = int16_t(uint16_t(v * 256 + s->m7Latch));
      s->m7Latch = v;
      return;
    case 0x1F:  // M7X, M7Y
    case 0x20:
      (r == 0x1F ? s->m7X : s->m7Y) = uint16_t((v * 256 + s->m7Latch) & 0x1FFF);
      s->m7Latch = v;
      return;
    case 0x32:  // COLDATA
      if (v & 0x20) s->fixed[0] = v & 0x1F;
      if (v & 0x40) s->fixed[1] = v & 0x1F;
      if (v & 0x80) s->fixed[2] = v & 0x1F;
      return;
    case 0x18:  // the data ports: data arrives through QvPicDma and QvPicVramWrite
    case 0x19:
    case 0x22:
      if (QvPicNoteOnce(kQvPicNoteDataPort)) QvNote("seqpic: a write to the data port $21%02X -- not modelled\n", r);
      return;
    default:
      break;
  }
  s->regs[r] = v;
  if (r == 0x02) {  // OAMADDL
    s->oamAddrWritten = v;
    s->oamAddr = v;
    s->oamHighSelect = s->oamAddhBit0;
    s->oamToggle = 0;
  } else if (r == 0x03) {  // OAMADDH
    s->oamAddhBit0 = v & 1;
    s->oamHighSelect = v & 1;
    s->oamAddr = s->oamAddrWritten;
    s->oamToggle = 0;
  } else if (r == 0x06) {  // MOSAIC
    s->mosaicStart = uint8_t(line);
  }
}

uint8_t QvPicReadReg(QvPicState* s, uint32_t reg) {
  const uint32_t r = reg & 0x3F;
  if (r == 0x38) {  // OAMDATAREAD
    s->lastRead = OamPort(s, 0, 0);
    return s->lastRead;
  }
  if (r == 0x3E) {  // STAT77: version 1, the flags, bit 4 from the last read
    s->lastRead = uint8_t((s->lastRead & 0x10) | (s->timeOver ? 0x80 : 0) | (s->rangeOver ? 0x40 : 0) | 0x01);
    return s->lastRead;
  }
  if (QvPicNoteOnce(kQvPicNoteRead)) QvNote("seqpic: a read of $21%02X -- not modelled\n", r);
  return 0;
}
