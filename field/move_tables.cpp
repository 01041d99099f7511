#include "field/move_tables.h"

#include <cmath>

#include "data/rom_view.h"
#include "field/field_state.h"
#include "field/wram.h"

// ---- The table block ----

static uint8_t g_builtIn[kQvMoveTablesSize];
static bool g_built = false;

static void Build(uint8_t* t) {
  const double pi = std::acos(-1.0);
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 32; x++)
      t[kQvMoveDirTableAt + y * 32 + x] =
          (x == 0 && y == 0) ? 64 : uint8_t(int(std::floor(std::atan2(double(y), double(x)) * 128.0 / pi + 0.5)));
  for (int d = 0; d < 256; d++) t[kQvMoveFacingTableAt + d] = uint8_t(QvFieldFacingOf(d));
  for (int i = 0; i < 256; i++)
    t[kQvMoveSineTableAt + i] = uint8_t(int8_t(int(std::floor(std::sin(i * pi / 128.0) * 127.0 + 0.5))));
  for (int i = 256; i < 320; i++)
    t[kQvMoveSineTableAt + i] = uint8_t(int8_t(int(std::floor(std::sin((i - 256) * pi / 128.0) * 63.5 + 0.5))));
}

const uint8_t* QvFieldMoveTables() {
  const QvFieldEngine* e = QvFieldEngineGet();
  if (e->moveTable && e->moveTableLen >= kQvMoveTablesSize) return e->moveTable;
  if (!g_built) {
    Build(g_builtIn);
    g_built = true;
  }
  return g_builtIn;
}

int QvFieldFacingOf(int direction) {
  const uint8_t d = uint8_t(direction);
  if (d < 32 || d >= 224) return 3;
  if (d < 96) return 1;
  if (d < 160) return 2;
  return 0;
}

// ---- Directions ----

// The quadrant's base and its two legs (a the row, b the column of the
// table), then the legs brought into the table's 32 x 32 range. Legs of 128
// or more are not brought down further: their index wraps inside the table.
struct Legs {
  uint32_t base, a, b, shift, index;
};

static Legs LegsOf(bool dxNeg, uint32_t ax, bool dyNeg, uint32_t ay) {
  Legs l{};
  if (!dyNeg && !dxNeg) l = {0, ay, ax, 0, 0};
  else if (!dyNeg) l = {64, ax, ay, 0, 0};
  else if (dxNeg) l = {128, ay, ax, 0, 0};
  else l = {192, ax, ay, 0, 0};
  if ((l.a | l.b) & 0x40) l.shift = 2;
  else if ((l.a & 0x20) || (l.b & 0x20)) l.shift = 1;
  l.index = (((l.a >> l.shift) << 5) & 0x3FF) | ((l.b >> l.shift) & 0x1F);
  return l;
}

int QvFieldDirection(int dx, int dy) {
  // Magnitudes as unsigned values, so that no int is negated.
  const uint32_t ax = dx < 0 ? 0u - uint32_t(dx) : uint32_t(dx);
  const uint32_t ay = dy < 0 ? 0u - uint32_t(dy) : uint32_t(dy);
  const Legs l = LegsOf(dx < 0, ax, dy < 0, ay);
  return int((l.base + QvFieldMoveTables()[kQvMoveDirTableAt + l.index]) & 0xFF);
}

int QvFieldSinScale(int magnitude, int direction) {
  const int s = int8_t(QvFieldMoveTables()[kQvMoveSineTableAt + (direction & 0xFF)]);
  const int64_t m = magnitude;
  if (s >= 0) return int((m * s) >> 8);
  return -int(((-s) * m) >> 8);
}

// ---- The game's bank-C0 forms ----

static uint8_t Rom(int32_t offset) {
  const QvFieldEngine* e = QvFieldEngineGet();
  return QvRomByte(e->rom, e->romLen, offset);
}

// C0/F300 table lookup: the differences of the tile bytes as the game's
// unsigned compares take them.
int QvFieldC0Direction(QvWram* w) {
  if (!w) return 0;
  const uint8_t x1 = QvWramRead8(w, 0x7E01F0), y1 = QvWramRead8(w, 0x7E01F1);
  const uint8_t x2 = QvWramRead8(w, 0x7E01F2), y2 = QvWramRead8(w, 0x7E01F3);
  const bool dxNeg = x2 < x1, dyNeg = y2 < y1;
  const uint32_t ax = dxNeg ? uint32_t(x1 - x2) : uint32_t(x2 - x1);
  const uint32_t ay = dyNeg ? uint32_t(y1 - y2) : uint32_t(y2 - y1);
  const Legs l = LegsOf(dxNeg, ax, dyNeg, ay);
  const uint8_t direction = uint8_t(l.base + Rom(0x00F300 + int32_t(l.index)));
  QvWramWrite8(w, 0x7E01EE, direction);
  QvWramWrite8(w, 0x7E01EF, 0x00);
  QvWramWrite8(w, 0x7E01F5, 0x00);
  QvWramWrite8(w, 0x7E01F6, l.b);
  QvWramWrite8(w, 0x7E01F4, (l.b >> l.shift) & 0x1F);
  return direction;
}

// The sine at $C0:F800 holds signed bytes; the negative half (direction bit
// 7) multiplies by the entry's magnitude, 256 - entry in 8 bits, so that an
// entry of 0 stays 0.
int QvFieldC0SinScale(int magnitude, int direction) {
  const uint8_t d = uint8_t(direction);
  const uint8_t e = Rom(0x00F800 + d);
  const int64_t m = magnitude;
  if (!(d & 0x80)) return int((m * e) >> 8);
  const uint8_t mag = uint8_t(0x100 - e);
  return -int((m * mag) >> 8);
}

void QvFieldC0VelocityPlain(QvWram* w, int n) {
  if (!w || n < 0 || n >= kQvFieldObjectMax) return;
  const uint32_t o2 = 2 * uint32_t(n);
  const uint8_t speed = QvWramRead8(w, 0x7E1A00 + o2);
  const uint8_t direction = QvWramRead8(w, 0x7E01EE);
  QvWramWrite16(w, 0x7E1980 + o2, uint16_t(QvFieldC0SinScale(speed, direction)));
  QvWramWrite16(w, 0x7E1900 + o2, uint16_t(QvFieldC0SinScale(speed, uint8_t(direction + 64))));
}

uint8_t QvFieldRandomDir(QvWram* w) {
  if (!w) return 0;
  const uint8_t i = uint8_t(QvWramRead8(w, 0x7E01F8) + 1);
  QvWramWrite8(w, 0x7E01F8, i);
  return Rom(0x00FE00 + i);
}

void QvFieldArcMoveSetup(QvWram* w, int n) {
  if (!w) return;
  QvFieldC0Direction(w);
  QvFieldC0VelocityPlain(w, n);
}
