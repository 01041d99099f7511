// The facing ops (an object turned to a fixed facing, an operand's or a
// variable's, or towards another object or a party member) and the tile
// reads $21, $22.
#include <cmath>

#include "field/move_tables.h"
#include "field/object_place.h"
#include "field/vm_ops.h"
#include "field/wram.h"

static bool ObjectIn(const QvFieldState* s, uint32_t offset) { return offset / 2 < uint32_t(s->objectCount); }

// ---- Fixed facings ----

// C0/5535-C0/5593, C0/5545, C0/5557: $1600+o := the facing and $1601+o := 0
// for the running object (o = 2n) or object b1 (o = b1).
int QvVmPortFacingOps(const QvVmPortCall* c, QvVmPortResult* out) {
  const uint8_t op = QvVmPortByte(c, c->at);
  if (!c->wram) return 0;
  const uint8_t b1 = QvVmPortByte(c, uint32_t(c->at) + 1);
  uint32_t o = c->self;
  uint8_t facing;
  uint32_t len = 2;
  switch (op) {
    case 0x0F: facing = 0; len = 1; break;
    case 0x17: facing = 1; len = 1; break;
    case 0x1B: facing = 2; len = 1; break;
    case 0x1D: facing = 3; len = 1; break;
    case 0x1E: facing = 0; o = b1; break;
    case 0x1F: facing = 1; o = b1; break;
    case 0x25: facing = 2; o = b1; break;
    case 0x26: facing = 3; o = b1; break;
    case 0xA6: facing = b1; break;
    case 0xA7: facing = QvWramRead8(c->wram, 0x7F0200 + 2 * uint32_t(b1)); break;
    default: return 0;
  }
  QvWramWrite8(c->wram, 0x7E1600 + o, facing);
  QvWramWrite8(c->wram, 0x7E1601 + o, 0x00);
  out->next = uint32_t(c->at + len) & 0xFFFF;
  out->cont = 0;
  out->modelled = 1;
  return 1;
}

// C0/55A0, C0/5605: $A8 turns the running object towards object b1, $A9
// towards the member in party slot b1, by the vector between their tiles
// (between the positions inside the tile when both stand on one). A target
// that is off, empty or outside the location leaves the facing and lets the
// object go on. Returns the step result.
static int FaceToward(QvFieldState* s, int n, int32_t at, bool run) {
  QvWram* w = s->wram;
  const uint8_t op = s->code[at], b1 = s->code[at + 1];
  uint32_t t2 = b1;
  if (op == 0xA9) {
    t2 = QvVmSlotObject(s, op, b1);
    if (t2 & 0x80) return kQvVmGoOn;
  }
  if (!ObjectIn(s, t2) || (QvWramRead8(w, 0x7E1100 + t2) & 0x80)) return kQvVmGoOn;
  const uint32_t o2 = 2 * uint32_t(n);
  int dx = int(QvWramRead8(w, 0x7E1801 + t2)) - int(QvWramRead8(w, 0x7E1801 + o2));
  int dy = int(QvWramRead8(w, 0x7E1881 + t2)) - int(QvWramRead8(w, 0x7E1881 + o2));
  if (dx == 0 && dy == 0) {
    dx = int(QvWramRead8(w, 0x7E1800 + t2)) - int(QvWramRead8(w, 0x7E1800 + o2));
    dy = int(QvWramRead8(w, 0x7E1880 + t2)) - int(QvWramRead8(w, 0x7E1880 + o2));
  }
  const QvFieldEngineHooks& h = QvFieldEngineGet()->hooks;
  // The movement tables' facing of the direction, as the moves turn.
  const uint8_t direction = uint8_t(h.direction ? h.direction(h.user, dx, dy) : QvFieldDirection(dx, dy));
  const int facing = QvFieldMoveTables()[kQvMoveFacingTableAt + direction];
  QvFieldObjFacingWrite(s, n, facing);
  QvWramWrite8(w, 0x7E1601 + o2, 0x00);
  if (run && h.spriteRefresh) h.spriteRefresh(h.user, s, n);
  return kQvVmYield;
}

void QvFieldObjFacingWrite(QvFieldState* s, int n, int facing) {
  if (!s || n < 0 || n >= s->objectCount) return;
  QvWramWrite8(s->wram, 0x7E1600 + 2 * uint32_t(n), uint32_t(facing & 3));
  s->objects[n].facing = facing;
}

// The facing ops on the running object or on object b1; the record takes
// the facing the handler wrote. A target outside the location is left alone.
static void FaceFixed(QvFieldState* s, int n, int32_t at) {
  const uint8_t op = s->code[at];
  const bool other = op == 0x1E || op == 0x1F || op == 0x25 || op == 0x26;
  const uint32_t o = other ? s->code[at + 1] : 2 * uint32_t(n);
  if (!ObjectIn(s, o)) return;
  const QvVmPortCall call = QvVmPortCallMake(s, n, at);
  QvVmPortResult r{};
  if (!QvVmPortFacingOps(&call, &r)) return;
  s->objects[o >> 1].facing = QvWramRead8(s->wram, 0x7E1600 + o) & 3;
}

int QvVmOpFacingRun(QvFieldState* s, int n, int32_t at, int32_t len) {
  const uint8_t op = s->code[at];
  s->vm[n].ip = at + len;
  if (op == 0xA8 || op == 0xA9) return FaceToward(s, n, at, true);
  FaceFixed(s, n, at);
  return kQvVmYield;
}

int QvVmOpFacingInit(QvFieldState* s, int n, int32_t at, int32_t len, int32_t* next) {
  const uint8_t op = s->code[at];
  if (op == 0xA8 || op == 0xA9) FaceToward(s, n, at, false);
  else FaceFixed(s, n, at);
  *next = at + len;
  return 1;
}

// ---- Tile reads ----

// The tile byte of a position in pixels: the high byte of its 1/16-pixel
// word (0 for a position no word can hold).
static uint8_t TileOf(double pixels) {
  const double word = std::floor(16.0 * pixels);
  if (!(word > -2147483648.0 && word < 2147483647.0)) return 0;
  return uint8_t((int64_t(word) >> 8) & 0xFF);
}

// C0/65AA, C0/65EB: L(b2) := the tile x, L(b3) := the tile y of object b1
// ($21) or of the member in party slot b1 ($22). The run phase reads $21's
// object from its position in the field state, everything else from the
// tile bytes $1801/$1881.
static void TileRead(QvFieldState* s, int32_t at, bool run) {
  QvWram* w = s->wram;
  const uint8_t op = s->code[at], b1 = s->code[at + 1], b2 = s->code[at + 2], b3 = s->code[at + 3];
  uint32_t t2 = b1;
  if (op == 0x22) {
    t2 = QvVmSlotObject(s, op, b1);
    if (t2 & 0x80) return;
  }
  if (!ObjectIn(s, t2)) return;
  uint8_t x, y;
  if (op == 0x21 && run) {
    x = TileOf(s->posX[t2 >> 1]);
    y = TileOf(s->posY[t2 >> 1]);
  } else {
    x = QvWramRead8(w, 0x7E1801 + t2);
    y = QvWramRead8(w, 0x7E1881 + t2);
  }
  QvWramWrite8(w, 0x7F0200 + 2 * uint32_t(b2), x);
  QvWramWrite8(w, 0x7F0200 + 2 * uint32_t(b3), y);
}

int QvVmOpTileReadRun(QvFieldState* s, int n, int32_t at, int32_t len) {
  TileRead(s, at, true);
  s->vm[n].ip = at + len;
  return kQvVmGoOn;
}

int QvVmOpTileReadInit(QvFieldState* s, int, int32_t at, int32_t len, int32_t* next) {
  TileRead(s, at, false);
  *next = at + len;
  return 1;
}
