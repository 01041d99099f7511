/*
 * Builds a work-RAM image with a walkable map and runs the lead's walk over it. The constructor
 * lays down the whole floor, the setters then overwrite single tiles or object words, and Step
 * advances one frame. The recording probe keeps its size limits and its call list in file statics,
 * so one set of limits serves every map in the process. QvTestLeadState writes a similar set-up
 * into the work RAM of a field state made from a synthetic script.
 */
#include "support/walk_map.h"

#include <cstring>

#include "field/field_state.h"
#include "field/joypad.h"
#include "field/player_walk.h"
#include "field/wram.h"
#include "support/synthetic_script.h"

static int g_width = 0, g_height = 0;
static std::vector<QvTestProbePoint> g_calls;

std::vector<QvTestProbePoint>& QvTestWalkProbeCalls() { return g_calls; }

static int EdgeProbe(QvWram* w, uint8_t* b1, uint8_t* b2, uint8_t* b3) {
  const uint16_t px = QvWramRead16(w, 0x7E1D66), py = QvWramRead16(w, 0x7E1D68);
  // Recorded before the bounds test, so points that fail are in the list too.
  g_calls.push_back({px, py});
  // The high byte of a position word is the tile: 0x0A80 is column 10. No map mask is applied, so
  // 0x1000 is column 16 and fails at width 16 instead of wrapping to column 0.
  const int col = px >> 8, row = py >> 8;
  if (col >= g_width || row >= g_height) {
    *b1 = *b2 = *b3 = 0;
    return 1;
  }
  return QvWalkTileProbe(w, b1, b2, b3);
}

void QvTestWalkProbeUse(int width, int height) {
  g_width = width;
  g_height = height;
  g_calls.clear();
  QvWalkProbeSet(EdgeProbe);
}

QvTestWalkMap::QvTestWalkMap() : w(QvWramCreate()) {
  memset(w->bytes, 0, sizeof w->bytes);
  QvWalkTestReset();
  QvWramWrite8(w, 0x7E1D1E, 15);
  QvWramWrite8(w, 0x7E1D1F, 15);
  // Fills all 64 x 64 entries although the masks above are 15, so a test that widens the masks
  // still finds floor.
  for (int row = 0; row < 64; row++) {
    for (int col = 0; col < 64; col++) {
      QvWramWrite8(w, 0x7E70C0 + uint32_t(row * 256 + col), 0x80);
      QvWramWrite8(w, 0x7E7040 + uint32_t(row * 256 + col), QvTestLevelBoth(1));
    }
  }
  // Scroll limits well outside the map, so every move asks the camera.
  QvWramWrite8(w, 0x7E1D1A, 0);
  QvWramWrite8(w, 0x7E1D1B, 0xF0);
  QvWramWrite8(w, 0x7E1D1C, 0);
  QvWramWrite8(w, 0x7E1D1D, 0xF0);
  QvWramWrite8(w, 0x7E011F, 1);
  QvWramWrite8(w, 0x7E0120, 1);
  QvWramWrite8(w, 0x7E0155, 1);
  QvWramWrite8(w, 0x7E0197, 0);
  QvWramWrite8(w, 0x7E0199, 0x80);
  QvWramWrite8(w, 0x7E019B, 0x80);
  QvWramWrite8(w, 0x7E0F00, 0x80);
  QvWramWrite8(w, 0x7F2000, 1);
  // Masks for remapped bits 7 .. 0.
  const uint8_t masks[8] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x08, 0x01};
  // at[k] goes with masks[k]; the addresses are not in ascending order. Entry 6 repeats the 0x08
  // of entry 4, so one button sets remapped bits 3 and 1.
  const uint16_t at[8] = {0x2993, 0x2995, 0x299A, 0x2999, 0x2994, 0x2997, 0x2996, 0x2998};
  for (int k = 0; k < 8; k++) QvWramWrite8(w, 0x7E0000 + at[k], masks[k]);
}

QvTestWalkMap::~QvTestWalkMap() {
  QvWalkTestReset();
  QvWramFree(w);
}

void QvTestWalkMap::Tile(int col, int row, uint8_t b1, uint8_t b2, uint8_t b3) {
  // A row is 256 bytes apart in each table, and the tables at $7000 and $7040 lie side by side
  // within it. A column above 63 would run into the neighbour, so both wrap: column 65, row 2
  // gives 513.
  const uint32_t i = uint32_t((row & 63) * 256 + (col & 63));
  QvWramWrite8(w, 0x7E30C0 + i, b1);
  QvWramWrite8(w, 0x7E7000 + i, b2);
  QvWramWrite8(w, 0x7E7040 + i, b3);
}

void QvTestWalkMap::Wall(int col, int row) { Tile(col, row, 0, 0, 0); }

void QvTestWalkMap::Shape(int col, int row, int type, uint8_t b3) { Tile(col, row, uint8_t(type << 2), 0, b3); }

void QvTestWalkMap::Current(int col, int row, int direction, int speed) {
  // Direction is in bits 0-1 and speed in bits 2-3: direction 3 at speed 2 gives 0x0B.
  Tile(col, row, 0, uint8_t((direction & 3) | (speed & 3) << 2), QvTestLevelBoth(1));
}

void QvTestWalkMap::Chest(int col, int row) { QvWramWrite8(w, 0x7E70C0 + uint32_t((row & 63) * 256 + (col & 63)), 1); }

// The object that $0197 names (bit 7 set: none, the words of object 0).
static uint32_t LeadOffset(const QvWram* w) {
  // The byte is already a doubled object number: 2 selects object 1, with its words at $1802 and
  // $1882.
  const uint8_t lead = QvWramRead8(w, 0x7E0197);
  return lead & 0x80 ? 0 : lead;
}

void QvTestWalkMap::Lead(uint16_t x, uint16_t y) {
  QvWramWrite16(w, 0x7E1800 + LeadOffset(w), x);
  QvWramWrite16(w, 0x7E1880 + LeadOffset(w), y);
}

uint16_t QvTestWalkMap::LeadX() const { return QvWramRead16(w, 0x7E1800 + LeadOffset(w)); }
uint16_t QvTestWalkMap::LeadY() const { return QvWramRead16(w, 0x7E1880 + LeadOffset(w)); }

void QvTestWalkMap::Object(int n, uint16_t x, uint16_t y, bool solid) {
  const uint32_t o = 2 * uint32_t(n);
  QvWramWrite8(w, 0x7E0F00 + o, 0x80);
  QvWramWrite8(w, 0x7E1100 + o, 4);
  QvWramWrite16(w, 0x7E1800 + o, x);
  QvWramWrite16(w, 0x7E1880 + o, y);
  QvWramWrite8(w, 0x7E1B01 + o, solid ? 1 : 0);
  // The count only grows: object 5 raises a count of 1 to 6, and adding object 2 later leaves it
  // at 6.
  if (QvWramRead8(w, 0x7F2000) <= n) QvWramWrite8(w, 0x7F2000, uint32_t(n + 1));
}

void QvTestWalkMap::Step(uint16_t pad) {
  QvFieldPadUpdate(w, pad);
  QvWalkFrame(w);
  // The velocity is read after the walk frame has run. The sum wraps at 16 bits, so a velocity of
  // 0xFFF0 moves 0x0100 back to 0x00F0.
  Lead(uint16_t(LeadX() + QvWramRead16(w, 0x7E1D2E)), uint16_t(LeadY() + QvWramRead16(w, 0x7E1D30)));
}

QvFieldState* QvTestLeadState(int objects, uint8_t right, uint8_t bottom) {
  QvTestScript sc(objects);
  // Each object gets a function 0 holding the single op 0x00, which lets it rest at once.
  for (int n = 0; n < objects; n++) {
    sc.Func(n, 0);
    sc.Ops({0x00});
  }
  const std::vector<uint8_t> b = sc.Bytes();
  QvFieldState* s = QvFieldStateCreate(nullptr, b.data(), int32_t(b.size()), nullptr);
  if (!s) return nullptr;
  QvWram* w = s->wram;
  QvWramWrite8(w, 0x7E0117, 0);
  QvWramWrite8(w, 0x7E0119, 0x0F);
  QvWramWrite8(w, 0x7E0155, 1);
  QvWramWrite8(w, 0x7E0197, 2);
  QvWramWrite8(w, 0x7E1D1A, 0);
  QvWramWrite8(w, 0x7E1D1B, right);
  QvWramWrite8(w, 0x7E1D1C, 0);
  QvWramWrite8(w, 0x7E1D1D, bottom);
  QvWramWrite8(w, 0x7E1D1E, 15);
  QvWramWrite8(w, 0x7E1D1F, 15);
  for (uint32_t r = 0; r < 64; r++)
    for (uint32_t col = 0; col < 64; col++) QvWramWrite8(w, 0x7E70C0 + 256 * r + col, 0x80);
  return s;
}
