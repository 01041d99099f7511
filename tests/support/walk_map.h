// A synthetic location for the lead's walk: a zeroed work-RAM image holding
// a 16 x 16 tile map (column and row masks 15) of level-1 floor without
// chests, the lead as object 0 on level 1 with the pad driving it and the
// collision pass on, one object in the location, no followers, and button
// masks that map every button onto itself except that B also sets the run
// bit (remapped bit 1).
#pragma once

#include <cstdint>
#include <vector>

struct QvWram;

inline constexpr uint16_t kQvTestPadRight = 0x0100;
inline constexpr uint16_t kQvTestPadLeft = 0x0200;
inline constexpr uint16_t kQvTestPadDown = 0x0400;
inline constexpr uint16_t kQvTestPadUp = 0x0800;
inline constexpr uint16_t kQvTestPadB = 0x8000;

// A tile's property byte 3 with the walk level of both halves.
constexpr uint8_t QvTestLevelBoth(int level) { return uint8_t((level & 3) | (level & 3) << 3); }

struct QvTestWalkMap {
  QvWram* w;
  QvTestWalkMap();
  ~QvTestWalkMap();
  QvTestWalkMap(const QvTestWalkMap&) = delete;
  QvTestWalkMap& operator=(const QvTestWalkMap&) = delete;

  // The three property bytes of a tile (columns and rows 0-63).
  void Tile(int col, int row, uint8_t b1, uint8_t b2, uint8_t b3);
  // A level-0 tile, which blocks every lead.
  void Wall(int col, int row);
  // A tile of shape type 0-63 with property byte 3.
  void Shape(int col, int row, int type, uint8_t b3);
  // A level-1 tile whose current runs in direction 0-3 (up, down, left,
  // right) at speed code 1-3.
  void Current(int col, int row, int direction, int speed);
  void Chest(int col, int row);

  // The position words of the object that $0197 names.
  void Lead(uint16_t x, uint16_t y);
  uint16_t LeadX() const;
  uint16_t LeadY() const;
  // Object n (1-63) present at (x, y), solid or not; the location's object
  // count grows to cover it.
  void Object(int n, uint16_t x, uint16_t y, bool solid);

  // One frame as the host's lead step runs it: the pad word through the
  // joypad block, the walk frame, then the lead moved by the velocity.
  void Step(uint16_t pad);
};

// A probe point the recording probe was asked about.
struct QvTestProbePoint {
  uint16_t px, py;
};

// Installs a tile probe that reads the image's tables like the default one
// but fails for a tile outside columns 0 .. width - 1 and rows 0 .. height -
// 1 of the unmasked probe point (as the host's collision map does), and
// records every call. QvWalkProbeSet(nullptr) takes it out again.
void QvTestWalkProbeUse(int width, int height);
std::vector<QvTestProbePoint>& QvTestWalkProbeCalls();

// A state of `objects` objects that rest at once, over an image holding what
// the game's walk reads of a location: level 1 ($0155), object 1 as the lead
// ($0197 = 2), the scroll limits 0..right and 0..bottom in tiles, map masks
// of 15, no chests, and $0117 = 0, $0119 = 15. Free with QvFieldStateFree.
struct QvFieldState;
QvFieldState* QvTestLeadState(int objects, uint8_t right, uint8_t bottom);
