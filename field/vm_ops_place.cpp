// The placement ops: an object put on a tile ($8B), on the tile that two
// local variables hold ($8C) or at a position in 1/16 pixels ($8D), and its
// sprite priority byte ($8E).
#include "field/object_place.h"

#include "base/env_switch.h"
#include "base/note.h"
#include "field/vm_ops.h"
#include "field/wram.h"

void QvFieldPlacePrio(QvWram* w, int object, int tileX, int tileY) {
  if (!w || object < 0 || object >= kQvFieldObjectMax) return;
  const uint32_t o2 = 2 * uint32_t(object);
  if (!(QvWramRead8(w, 0x7E0F80 + o2) & 0x80)) return;
  const uint32_t at = uint32_t(tileY & 0xFF) * 256 + uint32_t(tileX & 0xFF);
  const uint8_t pair1 = (QvWramRead8(w, 0x7E7000 + at) & 0x40) ? 48 : 32;  // $0C01+2n
  const uint8_t pair0 = (QvWramRead8(w, 0x7E7040 + at) & 0x40) ? 48 : 32;  // $0C00+2n
  QvWramWrite8(w, 0x7E0C00 + o2, pair0);
  QvWramWrite8(w, 0x7E0C01 + o2, pair1);
  static QvEnvSwitch sw{"QV_PLACEPRIO_TRACE"};
  if (QvEnvOn(&sw) && (pair0 != 32 || pair1 != 32)) {
    QvNote("placeprio loc %03X obj%d tile (%02X,%02X) pair %02X %02X\n", unsigned(QvWramRead16(w, 0x7E0100)), object,
           unsigned(tileX & 0xFF), unsigned(tileY & 0xFF), unsigned(pair0), unsigned(pair1));
  }
}

// C0/4C74
void QvFieldObjPrioSet(QvFieldState* s, int n, uint8_t prio) {
  if (!s || n < 0 || n >= s->objectCount) return;
  QvWram* w = s->wram;
  const uint32_t o2 = 2 * uint32_t(n);
  s->objects[n].priorityMirror = prio;
  QvWramWrite8(w, 0x7E0F80 + o2, prio);
  if (prio & 0x80) {
    // Left to the map: bit 6 of the tile's walk property bytes.
    const uint32_t at = uint32_t(QvWramRead8(w, 0x7E1881 + o2)) * 256 + QvWramRead8(w, 0x7E1801 + o2);
    QvWramWrite8(w, 0x7E0C00 + o2, 0x20 | ((QvWramRead8(w, 0x7E7040 + at) >> 2) & 0x10));
    QvWramWrite8(w, 0x7E0C01 + o2, 0x20 | ((QvWramRead8(w, 0x7E7000 + at) >> 2) & 0x10));
  } else {
    QvWramWrite8(w, 0x7E0C00 + o2, uint32_t(prio & 0x03) << 4);
    QvWramWrite8(w, 0x7E0C01 + o2, prio & 0x30);
  }
  QvWramWrite8(w, 0x7E0F01 + o2, 0xFF);
  QvWramWrite8(w, 0x7E1601 + o2, 0x00);
}

// The record follows the position words $1800/$1880+2n.
static void PlacedAtWords(QvFieldState* s, int n) {
  const uint32_t o2 = 2 * uint32_t(n);
  QvFieldObject& o = s->objects[n];
  o.fixX = QvWramRead16(s->wram, 0x7E1800 + o2);
  o.fixY = QvWramRead16(s->wram, 0x7E1880 + o2);
  o.pixelX = o.fixX >> 4;
  o.pixelY = o.fixY >> 4;
  o.placed = 1;
  s->posX[n] = o.fixX / 16.0;
  s->posY[n] = o.fixY / 16.0;
}

// C0/4BC3
void QvFieldObjPlaceVars(QvFieldState* s, int n, uint8_t vx, uint8_t vy) {
  if (!s || n < 0 || n >= s->objectCount) return;
  QvWram* w = s->wram;
  const uint32_t o2 = 2 * uint32_t(n);
  const uint8_t x = QvWramRead8(w, 0x7F0200 + 2 * uint32_t(vx));
  const uint8_t y = QvWramRead8(w, 0x7F0200 + 2 * uint32_t(vy));
  // The x position inside the tile stays; y goes to the tile's bottom row.
  QvWramWrite8(w, 0x7E1801 + o2, x);
  QvWramWrite8(w, 0x7E1881 + o2, y);
  QvWramWrite8(w, 0x7E1880 + o2, 0xFF);
  PlacedAtWords(s, n);
  QvFieldPlacePrio(w, n, x, y);
}

// C0/4B74: the middle of the tile's bottom row.
static void PlaceTile(QvFieldState* s, int n, uint8_t x, uint8_t y) {
  QvWram* w = s->wram;
  const uint32_t o2 = 2 * uint32_t(n);
  QvFieldObject& o = s->objects[n];
  o.pixelX = 16 * int32_t(x) + 8;
  o.pixelY = 16 * (int32_t(y) + 1);
  o.fixX = 256 * int32_t(x) + 128;
  o.fixY = 256 * int32_t(y) + 255;
  o.placed = 1;
  s->posX[n] = o.pixelX;
  s->posY[n] = o.pixelY - 1.0 / 16.0;
  QvWramWrite16(w, 0x7E1800 + o2, uint32_t(o.fixX));
  QvWramWrite16(w, 0x7E1880 + o2, uint32_t(o.fixY));
  QvFieldPlacePrio(w, n, x, y);
}

// C0/4C27: the position words straight from the operands.
static void PlacePixels(QvFieldState* s, int n, int32_t at) {
  QvWram* w = s->wram;
  const uint32_t o2 = 2 * uint32_t(n);
  const uint8_t* b = s->code + at;
  QvWramWrite16(w, 0x7E1800 + o2, uint32_t(b[1] | b[2] << 8));
  QvWramWrite16(w, 0x7E1880 + o2, uint32_t(b[3] | b[4] << 8));
  PlacedAtWords(s, n);
  QvFieldPlacePrio(w, n, b[2], b[4]);
}

static void Place(QvFieldState* s, int n, int32_t at, bool run) {
  const uint8_t op = s->code[at];
  switch (op) {
    case 0x8B: PlaceTile(s, n, s->code[at + 1], s->code[at + 2]); break;
    case 0x8C: QvFieldObjPlaceVars(s, n, s->code[at + 1], s->code[at + 2]); break;
    case 0x8D: PlacePixels(s, n, at); break;
    default: QvFieldObjPrioSet(s, n, s->code[at + 1]); return;
  }
  // The host matches its own placements of the lead against the scripts'.
  if (run && n == s->leadIndex) QvFieldEngineGet()->notes.placements++;
}

int QvVmOpPlaceRun(QvFieldState* s, int n, int32_t at, int32_t len) {
  Place(s, n, at, true);
  s->vm[n].ip = at + len;
  return kQvVmGoOn;
}

int QvVmOpPlaceInit(QvFieldState* s, int n, int32_t at, int32_t len, int32_t* next) {
  Place(s, n, at, false);
  *next = at + len;
  return 1;
}
