// A scripted walk over a synthetic location larger than the screen, driven
// frame by frame as the run driver drives the field: the walk script gives
// the frame's direction and presses, the pad word is composed from them, the
// lead's walk step moves the lead on the location's collision map, the camera
// is handed the walk's velocity and the lead's position, then the field tick
// runs.
//
//   QvTestScriptedWalk walk(QvTestScriptedWalkLocation(), 3, 6);
//   walk.script = "g:12,6";
//   while (!QvFieldPlayFinished()) walk.Frame();
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "support/synthetic_location.h"

struct QvFieldState;

// The walk location: 32 x 14 cells of level-1 floor (scroll limits 0-31 x
// 0-13), BG1 32 x 16 cells whose cell (x, y) is 1 + (x + 2y) mod 200, BG2 and
// BG3 16 x 16, every cell's property byte 0, no scroll drifts, one object that
// waits a frame and halts. The tile assembly table gives every tile word its
// own value: the word at byte offset 2k of the table is k | $2000.
QvTestFieldLocation QvTestScriptedWalkLocation();
inline constexpr int32_t kQvTestWalkWidth = 32;
inline constexpr int32_t kQvTestWalkHeight = 14;
// The BG1 cell of the walk location at (column, row), and the tile word at
// byte offset off of its assembly table.
constexpr uint8_t QvTestWalkCell(int32_t column, int32_t row) { return uint8_t(1 + (column + 2 * row) % 200); }
constexpr uint16_t QvTestWalkAsmWord(int32_t off) { return uint16_t((off / 2) | 0x2000); }
// A level-0 cell in the walk location's collision map, which blocks the lead.
void QvTestScriptedWalkWall(QvTestFieldLocation& loc, int32_t column, int32_t row);

struct QvTestScriptedWalk {
  // Loads the location, makes object 0 the lead (placed, level 1, no
  // followers) standing on tile (tileX, tileY), marks the location's chests
  // in the chest map as the run driver does after a load (unless chestMap is
  // false: a load alone leaves the map 0, a chest on every tile) and centres
  // the camera there.
  QvTestScriptedWalk(const QvTestFieldLocation& loc, int32_t tileX, int32_t tileY, bool chestMap = true);
  ~QvTestScriptedWalk();
  QvTestScriptedWalk(const QvTestScriptedWalk&) = delete;
  QvTestScriptedWalk& operator=(const QvTestScriptedWalk&) = delete;

  // One field frame; returns what the walk script returned.
  int Frame();
  // Frames until the script finishes, at most limit; the frames run.
  int32_t RunToEnd(int32_t limit);

  QvFieldState* State() const;
  uint16_t LeadWordX() const;  // $1800 + 2 x lead
  uint16_t LeadWordY() const;  // $1880 + 2 x lead
  int32_t LeadTileX() const;
  int32_t LeadTileY() const;
  uint16_t ViewX() const;  // $1D0A
  uint16_t ViewY() const;  // $1D0E

  std::string script;
  int32_t frame = 0;
  int lead = 0;
  uint16_t lastPad = 0;
  int lastMoved = 0;
  std::unique_ptr<QvTestFieldWorld> world;
};
