#include "field/map_doors.h"


#include "field/field_state.h"
#include "field/wram.h"

// A closed door's tiles and what its reload writes: {tile, count, offsets
// from the door's position, the opened tiles}.
struct DoorReload {
  uint8_t tile;
  uint8_t count;
  int16_t offsets[6];
  uint8_t values[6];
};
static_assert(sizeof(DoorReload) == 20);

// The tiles an opening raises by one (tile 230 is handled in code).
struct DoorOpening {
  uint8_t tile;
  uint8_t count;
  int16_t offsets[6];
};
static_assert(sizeof(DoorOpening) == 14);

static constexpr DoorReload kReload[5] = {
    {230, 2, {0, -256}, {231, 231}},
    {236, 4, {0, 1, -255, -256}, {237, 239, 235, 233}},
    {238, 4, {0, -1, -257, -256}, {239, 237, 233, 235}},
    {250, 6, {0, 1, -255, -256, -512, -511}, {251, 253, 249, 247, 243, 245}},
    {252, 6, {0, -1, -257, -256, -512, -513}, {253, 251, 247, 249, 245, 243}},
};

static constexpr DoorOpening kOpening[4] = {
    {236, 4, {0, 1, -255, -256}},
    {238, 4, {0, -1, -257, -256}},
    {250, 6, {0, 1, -255, -256, -512, -511}},
    {252, 6, {0, -1, -257, -256, -512, -513}},
};

struct DoorRequest {
  int32_t pending;
  uint16_t position;
};
static DoorRequest g_request{};

uint32_t QvFieldTileAddr(int32_t p) { return 0x7E3000u + (uint32_t(p) & 0xFFFF); }

// The position an offset moves p to, or -1 when p or the result lies outside
// the 64 x 64 map: the rows above row 0 and the columns beside 0 and 63 are
// other tables (and other work RAM), not tiles of this map.
static int32_t Cell(uint16_t p, int32_t offset) {
  const int32_t column = p & 0xFF, row = p >> 8;
  if (column >= 64 || row >= 64) return -1;
  const int32_t dc = int8_t(uint8_t(offset));
  const int32_t dr = (offset - dc) / 256;
  const int32_t c = column + dc, r = row + dr;
  if (c < 0 || c >= 64 || r < 0 || r >= 64) return -1;
  return r * 256 + c;
}

static uint8_t Tile(const QvWram* w, int32_t cell) { return QvWramRead8(w, QvFieldTileAddr(cell)); }
static void TileSet(QvWram* w, int32_t cell, uint32_t v) { QvWramWrite8(w, QvFieldTileAddr(cell), v); }

int QvFieldDoorList(const QvWram* w, uint16_t* out) {
  if (!w) return 0;
  int n = 0;
  for (; n < kQvFieldDoorListMax; n++) {
    const uint16_t word = QvWramRead16(w, kQvFieldDoorListAt + 2 * uint32_t(n));
    if (word & 0x8000) break;
    if (out) out[n] = word;
  }
  return n;
}

// C0/28C0: the first free word takes p, unless p is met before it.
void QvFieldDoorAdd(QvWram* w, uint16_t p) {
  if (!w) return;
  for (uint32_t k = 0; k < uint32_t(kQvFieldDoorListMax); k++) {
    const uint32_t at = kQvFieldDoorListAt + 2 * k;
    const uint16_t word = QvWramRead16(w, at);
    if (word & 0x8000) {
      QvWramWrite16(w, at, p);
      return;
    }
    if (word == p) return;
  }
}

// C0/28E1: the listed doors up to the first free word.
int QvFieldDoorsReopen(QvWram* w) {
  if (!w) return 0;
  uint16_t list[kQvFieldDoorListMax];
  const int n = QvFieldDoorList(w, list);
  int reopened = 0;
  for (int k = 0; k < n; k++) reopened += QvFieldDoorReopenOne(w, list[k]);
  return reopened;
}

int QvFieldDoorReopenOne(QvWram* w, uint16_t p) {
  if (!w || Cell(p, 0) < 0) return 0;
  const uint8_t t = Tile(w, p);
  for (const DoorReload& r : kReload) {
    if (r.tile != t) continue;
    for (int i = 0; i < r.count; i++) {
      const int32_t cell = Cell(p, r.offsets[i]);
      if (cell >= 0) TileSet(w, cell, r.values[i]);
    }
    return 1;
  }
  return 0;
}

int QvFieldDoorOpen(QvWram* w, uint16_t p) {
  if (!w || Cell(p, 0) < 0) return 0;
  const uint8_t t = Tile(w, p);
  if (t == 230) {
    TileSet(w, p, 231);
    // The word at p - 256 grows by one: a tile of 255 above the door carries
    // into the tile to its right.
    const int32_t above = Cell(p, -256);
    if (above >= 0) {
      const uint8_t low = Tile(w, above);
      const uint8_t carry = low == 0xFF ? 1 : 0;
      TileSet(w, above, uint8_t(low + 1));
      const int32_t right = Cell(uint16_t(above), 1);
      if (carry && right >= 0) TileSet(w, right, uint8_t(Tile(w, right) + carry));
    }
    return 1;
  }
  for (const DoorOpening& o : kOpening) {
    if (o.tile != t) continue;
    for (int i = 0; i < o.count; i++) {
      const int32_t cell = Cell(p, o.offsets[i]);
      if (cell >= 0) TileSet(w, cell, uint8_t(Tile(w, cell) + 1));
    }
    return 1;
  }
  return 0;
}

// ---- The walk's door request ----

int QvFieldDoorRequestNote(QvWram* w) {
  if (!w) return 0;
  const uint8_t flags = QvWramRead8(w, 0x7E0117);
  if (!(flags & 0x10)) return 0;
  QvWramWrite8(w, 0x7E0117, flags & ~0x10u);
  g_request.pending = 1;
  g_request.position = uint16_t(QvWramRead8(w, 0x7E015C) << 8 | QvWramRead8(w, 0x7E015B));
  return 1;
}

int QvFieldDoorRequestRun(QvWram* w) {
  if (!w || !g_request.pending) return 0;
  g_request.pending = 0;
  QvFieldDoorAdd(w, g_request.position);
  return QvFieldDoorOpen(w, g_request.position);
}

int QvFieldDoorRequestPending(uint16_t* p) {
  if (p) *p = g_request.pending ? g_request.position : 0;
  return g_request.pending ? 1 : 0;
}

void QvFieldDoorRequestsClear() { g_request = DoorRequest{}; }

void QvFieldDoorTestReset() {
  g_request = DoorRequest{};
}
