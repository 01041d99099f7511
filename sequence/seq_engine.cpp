#include "sequence/seq_engine.h"

#include <cstring>

#include "data/lz.h"
#include "data/rom_view.h"
#include "field/wram.h"
#include "sequence/pic_state.h"
#include "sequence/seq_glue.h"
#include "sequence/seq_host.h"

namespace {

// Where the engine data packet's long address is kept, and where it is
// unpacked.
constexpr int32_t kPacketPointer = 0x3E0003;
constexpr uint32_t kDataOffset = 0x3000;
constexpr int32_t kDataRoom = 0xD000;

// The soft-reset combination: L, R, Select and Start.
constexpr uint16_t kResetPad = 0x3030;

struct RegWrite {
  uint16_t reg;
  uint8_t value;
};

// The picture's default registers, in the order the game writes them ($00
// twice to the write-twice registers).
constexpr RegWrite kDefaultRegs[] = {
    {0x2100, 0x80}, {0x2101, 0x02}, {0x2132, 0xE0}, {0x2102, 0x00}, {0x2103, 0x00}, {0x2105, 0x00}, {0x2106, 0x00},
    {0x2107, 0x00}, {0x2108, 0x00}, {0x2109, 0x00}, {0x210A, 0x00}, {0x210B, 0x00}, {0x210C, 0x00}, {0x210D, 0x00},
    {0x210D, 0x00}, {0x210E, 0x00}, {0x210E, 0x00}, {0x210F, 0x00}, {0x210F, 0x00}, {0x2110, 0x00}, {0x2110, 0x00},
    {0x2111, 0x00}, {0x2111, 0x00}, {0x2112, 0x00}, {0x2112, 0x00}, {0x2113, 0x00}, {0x2113, 0x00}, {0x2114, 0x00},
    {0x2114, 0x00}, {0x2115, 0x00}, {0x211A, 0x00}, {0x211B, 0x00}, {0x211B, 0x00}, {0x211C, 0x00}, {0x211C, 0x00},
    {0x211D, 0x00}, {0x211D, 0x00}, {0x211E, 0x00}, {0x211E, 0x00}, {0x211F, 0x00}, {0x211F, 0x00}, {0x2120, 0x00},
    {0x2120, 0x00}, {0x2121, 0x00}, {0x2123, 0x00}, {0x2124, 0x00}, {0x2125, 0x00}, {0x2126, 0x00}, {0x2127, 0x00},
    {0x2128, 0x00}, {0x2129, 0x00}, {0x212A, 0x00}, {0x212B, 0x00}, {0x212C, 0x00}, {0x212D, 0x00}, {0x212E, 0x00},
    {0x212F, 0x00}, {0x2130, 0x00}, {0x2131, 0x00}, {0x2132, 0x00}, {0x2133, 0x00},
};
static_assert(sizeof kDefaultRegs / sizeof kDefaultRegs[0] == 61);

void Post(QvWram* w, QvSeqHost* host) {
  if (host && host->post) host->post(w);
}

void Mailbox(QvWram* w, uint8_t command, uint8_t p1, uint8_t p2) {
  QvWramWrite8(w, 0x7E1E00, command);
  QvWramWrite8(w, 0x7E1E01, p1);
  QvWramWrite8(w, 0x7E1E02, p2);
}

void Inidisp(QvPicState* pic, uint8_t brightness) { pic->regs[0x00] = brightness ? brightness : 0x80; }

// The JML trampolines at $0500 and $0504 (to $C3:0548 and $C3:0529).
void Trampolines(QvWram* w) {
  static constexpr uint8_t kJumps[8] = {0x5C, 0x48, 0x05, 0xC3, 0x5C, 0x29, 0x05, 0xC3};
  for (uint32_t k = 0; k < 8; k++) QvWramWrite8(w, 0x7E0500 + k, kJumps[k]);
}

int EngineData(QvWram* w, const QvSeqHost* host) {
  if (!host || !host->rom) return -1;
  const uint8_t* at = QvRomBlock(host->rom, host->romSize, kPacketPointer, 3);
  if (!at) return -1;
  const uint32_t address = uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16;
  const int32_t n =
      QvLzDecompress(host->rom, host->romSize, w->bytes + kDataOffset, kDataRoom, QvRomOffset(address));
  if (n <= 0) return -1;
  QvWramWritten(kQvWramBase + kDataOffset, n);
  for (uint32_t k = 0; k < 3; k++) QvWramWrite8(w, 0x7E0300 + k, at[k]);
  QvWramWrite16(w, 0x7E0303, kDataOffset);
  QvWramWrite8(w, 0x7E0305, 0x7E);
  return 0;
}

// One pass over count slots at live (their addresses read from read): a
// changed address goes into the live slot.
void RunSlots(QvWram* w, QvSeqHost* host, QvSeqDispatchFn fn, uint32_t read, uint32_t live, int32_t count) {
  for (int32_t i = 0; i < count; i++) {
    const uint32_t off = uint32_t(2 * i);
    const uint16_t routine = QvWramRead16(w, read + off);
    if (routine == 0) continue;
    const uint16_t next = fn(w, int32_t(off), routine, host);
    if (next != routine) QvWramWrite16(w, live + off, next);
  }
}

}  // namespace

int QvSeqStageOpen(QvWram* w, int32_t flags, QvSeqHost* host) {
  if (!w) return -1;
  QvWramWrite8(w, 0x7E0384, uint8_t(flags));
  Trampolines(w);
  if (EngineData(w, host) != 0) return -1;
  // QvSeqWramReset holds the control-byte reset and the clears of steps 3-6.
  QvSeqWramReset(w, flags);
  if (flags & kQvSeqKeepData) return 0;
  if (!(flags & kQvSeqKeepSong)) QvSeqSongStop(w, host);
  if (QvPicState* pic = host->pic) {
    for (const RegWrite& r : kDefaultRegs) QvPicWriteReg(pic, r.reg, r.value, 0);
    pic->vmain = 0;
    pic->cgramPort = 0;
  }
  return 0;
}

int QvSeqStageStep(QvWram* w, uint16_t pad, QvSeqHost* host, QvSeqDispatchFn hooks, QvSeqDispatchFn tasks) {
  if (!w) return kQvSeqRunning;
  QvPicState* pic = host ? host->pic : nullptr;
  // The hooks run in a forced-blank vblank.
  if (pic) {
    pic->hdmaEnable = 0;
    pic->regs[0x00] = 0x80;
  }
  if (hooks && QvWramRead16(w, 0x7E0392) == 0) RunSlots(w, host, hooks, 0x7E0940, 0x7E0940, 8);
  if (pic) {
    pic->hdmaEnable = QvWramRead8(w, 0x7E038C);
    Inidisp(pic, QvWramRead8(w, 0x7E038D));
  }
  QvWramWrite16(w, 0x7E0008, uint16_t(QvWramRead16(w, 0x7E0008) + 1));
  memcpy(w->bytes + 0x0950, w->bytes + 0x0920, 32);
  QvWramWritten(0x7E0950, 32);
  QvWramWrite16(w, 0x7E0002, pad);
  if (pic) pic->pad = pad;
  if (pad == kResetPad && QvWramRead8(w, 0x7E0396) == 0) return kQvSeqSoftReset;
  if (QvWramRead16(w, 0x7E0390) != 0) {
    const int start = (QvWramRead8(w, 0x7E0003) & 0x10) != 0;
    if (!start) QvWramWrite16(w, 0x7E0394, 0);
    else if (QvWramRead16(w, 0x7E0394) == 0) {
      QvWramWrite16(w, 0x7E0394, 1);
      const uint16_t paused = QvWramRead16(w, 0x7E0392) ? 0 : 1;
      QvWramWrite16(w, 0x7E0392, paused);
      if (paused) {
        QvWramWrite16(w, 0x7E1E00, 0x00F2);
      } else {
        QvWramWrite8(w, 0x7E1E00, 0x18);
        QvWramWrite8(w, 0x7E1E01, 0x44);
        QvWramWrite16(w, 0x7E1E02, 0x0080);
      }
      Post(w, host);
    }
  }
  if (QvWramRead8(w, 0x7E0392) && pic) Inidisp(pic, uint8_t(QvWramRead8(w, 0x7E038D) >> 1));
  // The tasks run from this frame's copy: one that adds or frees a task
  // changes only the live slots, and a task added now first runs next frame.
  if (QvWramRead16(w, 0x7E0392) == 0 && tasks) RunSlots(w, host, tasks, 0x7E0950, 0x7E0920, 16);
  return QvWramRead16(w, 0x7E0000) ? kQvSeqEnded : kQvSeqRunning;
}

void QvSeqStageClose(QvWram* w, QvSeqHost* host) { QvSeqSongStop(w, host); }

int32_t QvSeqSongChange(QvWram* w, QvSeqHost* host) {
  if (!w) return 0;
  const uint8_t song = QvWramRead8(w, 0x7E038A);
  if (QvWramRead8(w, 0x7E0388) || (QvWramRead8(w, 0x7E0384) & kQvSeqKeepSong) || song == QvWramRead8(w, 0x7E0389))
    return 0;
  QvWramWrite8(w, 0x7E0389, song);
  QvWramWrite8(w, 0x7E0388, 1);
  Mailbox(w, 0x10, song, 0xFF);
  QvWramWrite8(w, 0x7E1E03, 0xFF);
  Post(w, host);
  if (host && host->vblanksCrossed) {
    // The busy byte holds the scripts' own posts back while the song loads.
    const int32_t crossed = host->vblanksCrossed(w);
    if (crossed > 0) return crossed;
  }
  QvWramWrite8(w, 0x7E0388, 0);
  return 0;
}

int32_t QvSeqSongHold(QvWram* w, QvSeqHost* host, int32_t held) {
  if (held <= 0) return QvSeqSongChange(w, host);
  held -= 1;
  if (held == 0 && w) QvWramWrite8(w, 0x7E0388, 0);
  return held;
}

// Stops the song, then quiets the driver.
void QvSeqSongStop(QvWram* w, QvSeqHost* host) {
  if (!w || (QvWramRead8(w, 0x7E0384) & kQvSeqKeepSong)) return;
  static constexpr uint8_t kPosts[5][3] = {
      {0x85, 0x00, 0x00}, {0x89, 0x00, 0x00}, {0xF2, 0x00, 0x00}, {0xF2, 0x01, 0x00}, {0x81, 0x00, 0xFF}};
  for (const auto& p : kPosts) {
    Mailbox(w, p[0], p[1], p[2]);
    Post(w, host);
  }
  // The game writes the next command byte after each post; the last leaves
  // the final command in the mailbox.
  Mailbox(w, 0x81, 0x00, 0xFF);
}
