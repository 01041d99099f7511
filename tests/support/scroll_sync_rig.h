// A loaded field frame for the scroll-sync and ring-feed tests: the frame
// location loaded as the run driver loads it (field_frame.h), its layer
// origins at 0, with the two steps called straight on the frame's picture
// record, and a writer of the game's per-line scroll tables.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "field/field_scene.h"
#include "support/field_frame.h"

struct QvFieldState;
struct QvScene;
struct QvWram;

struct QvTestScrollSyncRig {
  // Resets the renderer, the scroll sync and the ring feed first; st and s
  // are null when the location did not load.
  QvTestScrollSyncRig();
  ~QvTestScrollSyncRig();
  QvTestScrollSyncRig(const QvTestScrollSyncRig&) = delete;
  QvTestScrollSyncRig& operator=(const QvTestScrollSyncRig&) = delete;

  // An ordinary field frame of the location.
  QvFieldPictureFrame Frame() const;
  // QvRenderScrollSync / QvWideRingUpdate on the picture record.
  int Sync(const QvFieldPictureFrame& f);
  int Sync();
  int Ring(const QvFieldPictureFrame& f);
  int Ring();

  // The frames that name no location to work on: no field scene record, one
  // without a field state, one without a scene (they point into the rig).
  std::vector<QvFieldPictureFrame> FramesWithoutALocation();

  // 24-bit addresses.
  void Set8(uint32_t addr, uint8_t v) const;
  void Set16(uint32_t addr, uint16_t v) const;

  std::unique_ptr<QvTestFieldFrame> ff;
  QvFieldState* st = nullptr;
  QvScene* s = nullptr;
  QvWram* w = nullptr;
  QvFieldScene noState{}, noScene{};
};

// One line's scroll words of a per-line table: x, y.
using QvTestScrollLine = std::array<uint16_t, 2>;

// Writes an indirect-mode HDMA table at $7F:table that gives line i the words
// of lines[i] (4 bytes a line, read from $7F:data on): entries $81-$FF of up
// to 127 lines each, then a zero count.
void QvTestScrollLineTable(QvWram* w, uint16_t table, uint16_t data, const std::vector<QvTestScrollLine>& lines);
