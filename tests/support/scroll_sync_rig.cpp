/*
 * Loads a field frame and exposes its state, scene and work RAM for direct calls to the scroll
 * sync and ring feed. Both steps work on the same picture record, so what one call leaves there is
 * seen by the next. The overloads without an argument build a new frame description on each call.
 */
#include "support/scroll_sync_rig.h"

#include "field/field_state.h"
#include "field/wram.h"
#include "render/ring_feed.h"
#include "render/scroll_sync.h"

QvTestScrollSyncRig::QvTestScrollSyncRig() {
  QvScrollSyncTestReset();
  QvWideRingTestReset();
  ff = QvTestFieldFrameOpen(QvTestFieldFrameLocation());
  // On a failed load st, s and w stay null.
  if (!ff || !ff->world->loaded) return;
  st = ff->world->record.state;
  s = ff->world->record.scene;
  w = ff->Wram();
  if (st)
    for (int32_t& b : st->layerBase) b = 0;
}

QvTestScrollSyncRig::~QvTestScrollSyncRig() {
  // The frame is released before the module resets.
  ff.reset();
  QvTestRenderReset();
  QvScrollSyncTestReset();
  QvWideRingTestReset();
}

QvFieldPictureFrame QvTestScrollSyncRig::Frame() const { return QvTestFieldFrameInputs(*ff); }

int QvTestScrollSyncRig::Sync(const QvFieldPictureFrame& f) { return QvRenderScrollSync(nullptr, &ff->picture, &f); }
int QvTestScrollSyncRig::Sync() { return Sync(Frame()); }
int QvTestScrollSyncRig::Ring(const QvFieldPictureFrame& f) { return QvWideRingUpdate(nullptr, &ff->picture, &f); }
int QvTestScrollSyncRig::Ring() { return Ring(Frame()); }

void QvTestScrollSyncRig::Set8(uint32_t addr, uint8_t v) const { QvWramWrite8(w, addr, v); }
void QvTestScrollSyncRig::Set16(uint32_t addr, uint16_t v) const { QvWramWrite16(w, addr, v); }

void QvTestScrollLineTable(QvWram* w, uint16_t table, uint16_t data, const std::vector<QvTestScrollLine>& lines) {
  const uint32_t bank = 0x7F0000;
  // Both cursors are 16 bits wide and wrap within bank $7F.
  uint16_t at = table, d = data;
  size_t i = 0;
  while (i < lines.size()) {
    // 200 lines become entries of 127 and 73, with count bytes 0xFF and 0xC9. Bit 7 makes HDMA
    // fetch new words on every line instead of once per entry.
    const size_t n = lines.size() - i < 127 ? lines.size() - i : 127;
    QvWramWrite8(w, bank | at, uint32_t(0x80 + n));
    QvWramWrite16(w, bank | uint16_t(at + 1), d);
    at = uint16_t(at + 3);
    for (size_t k = 0; k < n; k++, i++) {
      QvWramWrite16(w, bank | d, lines[i][0]);
      QvWramWrite16(w, bank | uint16_t(d + 2), lines[i][1]);
      d = uint16_t(d + 4);
    }
  }
  // An empty list writes this terminator alone.
  QvWramWrite8(w, bank | at, 0);
}

std::vector<QvFieldPictureFrame> QvTestScrollSyncRig::FramesWithoutALocation() {
  QvFieldPictureFrame none = Frame();
  none.fs = nullptr;
  // The copies are members because the returned frames keep pointers to them; those pointers are
  // good only while the rig lives.
  noState = ff->world->record;
  noState.state = nullptr;
  noScene = ff->world->record;
  noScene.scene = nullptr;
  QvFieldPictureFrame withoutState = none, withoutScene = none;
  withoutState.fs = &noState;
  withoutScene.fs = &noScene;
  return {none, withoutState, withoutScene};
}
