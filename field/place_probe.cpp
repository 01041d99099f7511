#include "field/place_probe.h"

#include "field/field_scene.h"
#include "field/field_state.h"
#include "field/host_party.h"
#include "field/pad_word.h"
#include "field/player_walk.h"
#include "field/tile_probes.h"
#include "field/wram.h"

static bool HasMap(const QvFieldScene* map) {
  return map && map->collision && map->collisionWidth > 0 && map->collisionHeight > 0;
}

static uint8_t MaskFor(int32_t cells) { return cells <= 16 ? 15 : cells <= 32 ? 31 : 63; }

void QvFieldWalkMasksSet(QvWram* walk, const QvFieldScene* map, const QvWram* field) {
  if (!walk || !HasMap(map)) return;
  const uint8_t ownX = field ? QvWramRead8(field, 0x7E1D1E) : 0;
  const uint8_t ownY = field ? QvWramRead8(field, 0x7E1D1F) : 0;
  QvWramWrite8(walk, 0x7E1D1E, ownX ? ownX : MaskFor(map->collisionWidth));
  QvWramWrite8(walk, 0x7E1D1F, ownY ? ownY : MaskFor(map->collisionHeight));
}

// trunc(16 v + 0.5) >> 8, the cell byte of the game's 1/16-pixel word
// (negative words wrap as the game's do). False for a value no 32-bit word
// holds, NaN included, so the conversion never leaves the integers.
static bool CellByte(double v, uint8_t* out) {
  const double d = 16.0 * v + 0.5;
  if (!(d > -2147483649.0 && d < 2147483648.0)) return false;
  const int32_t t = int32_t(d);
  *out = uint8_t(uint32_t(t) >> 8);
  return true;
}

// The probe cell's three property bytes: the field image's tables, or the
// map's planes (failing outside the map) without one.
static bool CellRead(const QvWram* p, const QvFieldScene* map, const QvWram* field, uint8_t* b1, uint8_t* b2,
                     uint8_t* b3) {
  const uint8_t col = QvWramRead8(p, 0x7E1D67) & QvWramRead8(p, 0x7E1D1E);
  const uint8_t row = QvWramRead8(p, 0x7E1D69) & QvWramRead8(p, 0x7E1D1F);
  if (!field) return QvFieldCollProps(map, col, row, b1, b2, b3) == 0;
  const uint32_t i = 256u * row + col;
  *b1 = QvWramRead8(field, 0x7E30C0 + i);
  *b2 = QvWramRead8(field, 0x7E7000 + i);
  *b3 = QvWramRead8(field, 0x7E7040 + i);
  return true;
}

static int Unplaced(QvFieldState* s) {
  QvFieldPartyPlaceReset(s, 0, 0, 0, 0);
  return -1;
}

int QvFieldPlaceProbe(const QvFieldScene* map, double x, double y, QvFieldState* s) {
  QvWram* p = QvFieldLeadStepImageMake();
  if (!p) return Unplaced(s);
  // The sprite drawing reads the lead's motion shape from here.
  QvWramWrite8(p, 0x7E1D34, 0);
  if (!HasMap(map)) return Unplaced(s);
  const QvWram* field = s ? s->wram : nullptr;
  QvFieldWalkMasksSet(p, map, field);

  uint8_t col = 0, row = 0;
  if (!CellByte(x, &col) || !CellByte(y, &row)) return Unplaced(s);
  QvWramWrite8(p, 0x7E1D66, 0x80);
  QvWramWrite8(p, 0x7E1D67, col);
  QvWramWrite8(p, 0x7E1D68, 0xFF);
  QvWramWrite8(p, 0x7E1D69, row);

  uint8_t b1 = 0, b2 = 0, b3 = 0;
  if (!CellRead(p, map, field, &b1, &b2, &b3)) return Unplaced(s);
  QvWramWrite8(p, 0x7E1D58, b1);
  QvWramWrite8(p, 0x7E1D5A, b2);
  QvWramWrite8(p, 0x7E1D5C, b3);
  QvWalkTileDerive(p);
  const uint8_t level = QvWramRead8(p, 0x7E1D6A);
  QvFieldPartyPlaceReset(s, 1, level, QvWramRead8(p, 0x7E1D6E), QvWramRead8(p, 0x7E1D6F));
  QvWramWrite8(p, 0x7E1D34, QvWramRead8(p, 0x7E1D5E));
  return level ? level : 1;
}
