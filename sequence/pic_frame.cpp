// The picture unit's frame loop: the HDMA channels over the 224 lines, each
// line decoded (and its registers kept) in line order on the calling thread,
// the pixels drawn line by line or on the row workers.
#include <cstring>

#include "field/wram.h"
#include "sequence/pic_internal.h"

namespace {

// One channel's progress through its table during a frame.
struct HdmaRun {
  uint16_t pointer;
  uint16_t indirect;
  uint8_t counter;
  uint8_t ended;
  uint8_t due;
};

struct Hdma {
  const QvPicHdmaChannel* ch;
  uint8_t enable;
  QvPicReadFn read;
  const QvWram* w;
  HdmaRun run[8];
};

uint8_t TableByte(Hdma& h, int c) {
  const QvPicHdmaChannel& ch = h.ch[c];
  const uint8_t b = h.read(h.w, uint32_t(ch.tableBank) << 16 | h.run[c].pointer);
  h.run[c].pointer = uint16_t(h.run[c].pointer + 1);
  return b;
}

int Active(const Hdma& h, int c) { return ((h.enable >> c) & 1) && !h.run[c].ended; }

// The next line-count byte, with the indirect address after it; a count of
// 0 ends the channel (on the highest channel still active only the indirect
// address's high byte is read).
void NextCount(Hdma& h, int c) {
  HdmaRun& r = h.run[c];
  const uint8_t count = TableByte(h, c);
  const int indirect = h.ch[c].control & 0x40;
  if (count == 0) {
    int highest = 1;
    for (int k = c + 1; k < 8; k++)
      if (Active(h, k)) highest = 0;
    if (indirect && highest) r.indirect = uint16_t(TableByte(h, c) << 8);
    r.ended = 1;
    return;
  }
  if (indirect) {
    const uint8_t lo = TableByte(h, c);
    r.indirect = uint16_t(TableByte(h, c) << 8 | lo);
  }
  r.counter = count;
  r.due = 1;
}

void HdmaStart(Hdma& h) {
  for (int c = 0; c < 8; c++) {
    h.run[c] = HdmaRun{};
    h.run[c].pointer = h.ch[c].table;
  }
  for (int c = 0; c < 8; c++)
    if ((h.enable >> c) & 1) NextCount(h, c);
}

// The transfers after line n (0: before the first line), then the counters.
void HdmaStep(QvPicState* s, Hdma& h, int32_t n) {
  for (int c = 0; c < 8; c++) {
    if (!Active(h, c) || !h.run[c].due) continue;
    const QvPicHdmaChannel& ch = h.ch[c];
    const uint8_t length = QvPicPatternLength(ch.control);
    for (uint32_t k = 0; k < length; k++) {
      uint8_t b;
      if (ch.control & 0x40) {
        b = h.read(h.w, uint32_t(ch.indirectBank) << 16 | h.run[c].indirect);
        h.run[c].indirect = uint16_t(h.run[c].indirect + 1);
      } else {
        b = TableByte(h, c);
      }
      const uint32_t dest = uint32_t(ch.reg) + QvPicPatternOffset(ch.control, k);
      if (dest < 0x40) QvPicWriteReg(s, dest, b, n);
    }
  }
  for (int c = 0; c < 8; c++) {
    if (!Active(h, c)) continue;
    HdmaRun& r = h.run[c];
    r.counter = uint8_t(r.counter - 1);
    r.due = (r.counter & 0x80) ? 1 : 0;
    if ((r.counter & 0x7F) == 0) NextCount(h, c);
  }
}

uint8_t WramTableRead(const QvWram* w, uint32_t address) { return QvWramRead8(w, kQvWramBase + (address & 0x1FFFF)); }

// The lines of the frame being drawn (main thread only).
QvPicLine g_lines[224];
QvPicLineSnapshot g_snaps[224];
uint8_t g_scratchRow[256 * 3];

}  // namespace

void QvPicRenderFrame(QvPicState* s, const QvPicHdmaChannel* channels, uint8_t enable, QvPicReadFn read,
                      const QvWram* w, uint8_t* frame) {
  s->mosaicStart = 1;
  s->rangeOver = 0;
  s->timeOver = 0;
  const QvPicSideColumns side = s->side;
  const int columns = side.perSide > 0;
  const int margin = columns && side.margin;
  if (margin) {
    QvPicMarginHooksInstall();
    int32_t v = 0;
    side.margin(s, -1, &v, 0, 0);
  }
  Hdma h{channels, enable, read, w, {}};
  const int hdma = read != nullptr && channels != nullptr;
  if (hdma) {
    HdmaStart(h);
    HdmaStep(s, h, 0);
  }
  QvPicFrameRecord* rec = s->record;
  if (rec) {
    rec->drawn = frame ? 1 : 0;
    rec->perSide = columns ? side.perSide : 0;
    rec->marginMode = side.marginMode;
    rec->marginValue = side.marginValue;
    rec->marginActive = margin;
    memcpy(rec->oamLow, s->oamLow, sizeof rec->oamLow);
    memcpy(rec->oamHigh, s->oamHigh, sizeof rec->oamHigh);
  }
  if (columns && side.buffer && frame) {
    for (int32_t n = 1; n <= 224; n++) {
      if (rec) QvPicSnapshotTake(s, &rec->lines[n - 1]);
      QvPicLineDecode(s, &g_lines[n - 1], n);
      QvPicSnapshotTake(s, &g_snaps[n - 1]);
      if (margin) {
        int32_t v = n;
        side.margin(s, -2, &v, n, 0);
      }
      if (hdma) HdmaStep(s, h, n);
    }
    QvPicRowsRender(s, g_lines, g_snaps, frame);
  } else {
    for (int32_t n = 1; n <= 224; n++) {
      if (margin) {
        int32_t v = n;
        side.margin(s, -2, &v, n, 0);
      }
      if (rec) QvPicSnapshotTake(s, &rec->lines[n - 1]);
      QvPicLineDecode(s, &g_lines[0], n);
      QvPicLineRender(s, &g_lines[0], n, frame ? frame + size_t(n - 1) * 768 : g_scratchRow);
      if (hdma) HdmaStep(s, h, n);
    }
  }
  // The OAM address reloads at the end of the frame unless the display is
  // blanked.
  if (!(s->regs[0x00] & 0x80)) {
    s->oamAddr = s->oamAddrWritten;
    s->oamHighSelect = s->oamAddhBit0;
    s->oamToggle = 0;
  }
}

void QvPicRender(QvPicState* s, const QvWram* w, uint8_t* frame) {
  QvPicRenderFrame(s, s->hdma, s->hdmaEnable, w ? WramTableRead : nullptr, w, frame);
}
