// The picture unit's frame loop: the HDMA channels over the 224 lines, each
// line decoded (and its registers kept) in line order on the calling thread,
// the pixels drawn line by line or on the row workers.
#include <cstring>

#include "field/wram.h"
#include "sequence/hdma_walk.h"
#include "sequence/pic_internal.h"

namespace {

// The walk's slots over the unit: the tables read through the frame's
// reader, the writes to $2100-$213F taken as register writes.
struct HdmaTarget {
  QvPicState* s;
  QvPicReadFn read;
  const QvWram* w;
};
uint8_t HdmaRead(void* c, uint32_t address) {
  const HdmaTarget* t = static_cast<const HdmaTarget*>(c);
  return t->read(t->w, address);
}
void HdmaWrite(void* c, uint32_t reg, uint8_t v, int32_t line) {
  if (reg < 0x40) QvPicWriteReg(static_cast<HdmaTarget*>(c)->s, reg, v, line);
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
  HdmaTarget target{s, read, w};
  QvHdmaWalk h{channels, enable, &target, HdmaRead, HdmaWrite, {}};
  const int hdma = read != nullptr && channels != nullptr;
  if (hdma) {
    QvHdmaWalkStart(&h);
    QvHdmaWalkStep(&h, 0);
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
      if (hdma) QvHdmaWalkStep(&h, n);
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
      if (hdma) QvHdmaWalkStep(&h, n);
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
