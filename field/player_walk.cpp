/*
 * Works out the lead's step for one frame in the bytes of the work-RAM image. QvWalkFrame adds the
 * pad's speed to the current left by the last tile, and QvWalkDispatch picks a direction routine
 * from the velocity's signs. That routine tests objects, then tiles at the corners of the lead's
 * box, may try a one-pixel slide past a blocked corner, and ends in QvWalkAccept or a stop.
 * QvWalkFrame then puts what remains in $1D32/$1D33. Positions count 1/16 pixel, so a word's high
 * byte is its cell. The probe point $1D66/$1D68 is shared, and each tile test overwrites it.
 */
#include "field/player_walk.h"

#include <cstdlib>

#include "base/env_switch.h"
#include "base/note.h"
#include "data/table_registry.h"
#include "field/object_box.h"
#include "field/wram.h"

int32_t qvWalkLevelWritten = 0;

static QvWalkTileProbeFn g_probe = QvWalkTileProbe;
static QvEnvSwitch g_trace9923{"QV_9923DBG"};

// Adds as the processor's 16-bit add with carry does: $FFF0 + $0010 with carry 0 gives 0 and
// leaves carry 1.
uint16_t QvAdc16(uint16_t a, uint16_t b, int* carry) {
  const uint32_t sum = uint32_t(a) + uint32_t(b) + uint32_t(*carry ? 1 : 0);
  *carry = (sum >> 16) & 1;
  return uint16_t(sum);
}

// A carry of 1 means no borrow, so with carry 0 one more is taken off: $0100 - $0070 gives $0090
// or $008F. The carry left behind is 1 when the result did not go below 0.
uint16_t QvSbc16(uint16_t a, uint16_t b, int* carry) {
  const int32_t diff = int32_t(a) - int32_t(b) - 1 + (*carry ? 1 : 0);
  *carry = diff >= 0 ? 1 : 0;
  return uint16_t(diff);
}

void QvWalkProbeSet(QvWalkTileProbeFn fn) { g_probe = fn ? fn : QvWalkTileProbe; }

void QvWalkTestReset() {
  g_probe = QvWalkTileProbe;
  qvWalkLevelWritten = 0;
  QvEnvForget(&g_trace9923);
}

// ---- Work-RAM words of the walk ----

static uint16_t Vx(const QvWram* w) { return QvWramRead16(w, 0x7E1D2E); }
static uint16_t Vy(const QvWram* w) { return QvWramRead16(w, 0x7E1D30); }
static uint16_t X(const QvWram* w) { return QvWramRead16(w, 0x7E1D62); }
static uint16_t Y(const QvWram* w) { return QvWramRead16(w, 0x7E1D64); }
static uint16_t Px(const QvWram* w) { return QvWramRead16(w, 0x7E1D66); }
static uint16_t Py(const QvWram* w) { return QvWramRead16(w, 0x7E1D68); }
static void StopX(QvWram* w) { QvWramWrite16(w, 0x7E1D2E, 0); }
static void StopY(QvWram* w) { QvWramWrite16(w, 0x7E1D30, 0); }

static void SetProbe(QvWram* w, uint16_t px, uint16_t py) {
  QvWramWrite16(w, 0x7E1D66, px);
  QvWramWrite16(w, 0x7E1D68, py);
}

// T(PX, PY): the probe point, then the tile test under it.
static int T(QvWram* w, uint16_t px, uint16_t py) {
  // 0 is a free tile, 1 one blocked by its level, 2 a chest or a failed probe. The probe point
  // stays set, and callers read it back through Px and Py.
  SetProbe(w, px, py);
  return QvWalkProbe(w);
}

// The tile index of the probe point: row x 256 + column, each masked by the
// location's size.
static uint32_t TileIndex(const QvWram* w) {
  // The masks make the map wrap: with $1D1E = 15 a probe in column 18 reads column 2.
  const uint32_t col = QvWramRead8(w, 0x7E1D67) & QvWramRead8(w, 0x7E1D1E);
  const uint32_t row = QvWramRead8(w, 0x7E1D69) & QvWramRead8(w, 0x7E1D1F);
  return row * 256 + col;
}

// An offset 2n of one of the 64 objects.
static bool ObjectOffset(int j) { return j >= 0 && j < 2 * 64 && (j & 1) == 0; }

// ---- Probe-point carry chains ([0]/[1] set the carry, [k] keeps it) ----

// [0] X + $70 [k] + vx
static uint16_t RightEdgeKVx(const QvWram* w) {
  int carry = 0;
  const uint16_t v = QvAdc16(X(w), 0x70, &carry);
  return QvAdc16(v, Vx(w), &carry);
}
// [0] X + $70, [0] + vx
static uint16_t RightEdgeThenVx(const QvWram* w) {
  int carry = 0;
  uint16_t v = QvAdc16(X(w), 0x70, &carry);
  carry = 0;
  return QvAdc16(v, Vx(w), &carry);
}
// [1] X - $70 [k] + vx
static uint16_t LeftEdgeKVx(const QvWram* w) {
  // The subtraction leaves carry 1 for X of $70 or more, so the kept carry puts this point one
  // unit right of LeftEdgeThenVx: X = $0500 and vx = $FFF0 give $0481 and not $0480.
  int carry = 1;
  const uint16_t v = QvSbc16(X(w), 0x70, &carry);
  return QvAdc16(v, Vx(w), &carry);
}
// [1] X - $70, [0] + vx
static uint16_t LeftEdgeThenVx(const QvWram* w) {
  int carry = 1;
  uint16_t v = QvSbc16(X(w), 0x70, &carry);
  carry = 0;
  return QvAdc16(v, Vx(w), &carry);
}
// [0] X + vx, [1] - $70
static uint16_t VxThenLeftEdge(const QvWram* w) {
  int carry = 0;
  uint16_t v = QvAdc16(X(w), Vx(w), &carry);
  carry = 1;
  return QvSbc16(v, 0x70, &carry);
}
// [0] X + $70
static uint16_t RightEdge(const QvWram* w) {
  int carry = 0;
  return QvAdc16(X(w), 0x70, &carry);
}
// [1] X - $70
static uint16_t LeftEdge(const QvWram* w) {
  int carry = 1;
  return QvSbc16(X(w), 0x70, &carry);
}
// [1] Y - $70
static uint16_t Top(const QvWram* w) {
  int carry = 1;
  return QvSbc16(Y(w), 0x70, &carry);
}
// [1] Y - $70, [0] + vy
static uint16_t TopThenVy(const QvWram* w) {
  int carry = 1;
  uint16_t v = QvSbc16(Y(w), 0x70, &carry);
  carry = 0;
  return QvAdc16(v, Vy(w), &carry);
}
// [0] Y + vy
static uint16_t FeetVy(const QvWram* w) {
  int carry = 0;
  return QvAdc16(Y(w), Vy(w), &carry);
}
// [0] Y + vy, [1] - $70
static uint16_t FeetVyThenTop(const QvWram* w) {
  int carry = 0;
  uint16_t v = QvAdc16(Y(w), Vy(w), &carry);
  carry = 1;
  return QvSbc16(v, 0x70, &carry);
}

// The start of every direction routine: the velocity's sign bytes and the
// lead's position copied to $1D62/$1D64. False (the lead stopped) when
// $0197 names no object.
static bool Begin(QvWram* w, bool left, bool up) {
  // The pad and the current fill only the low bytes, so the high bytes are set here from the
  // direction: $F0 going left becomes $FFF0, or -16. The flags must match the signs of the low
  // bytes, as they do when QvWalkDispatch chooses the routine.
  QvWramWrite8(w, 0x7E1D2F, left ? 0xFF : 0x00);
  QvWramWrite8(w, 0x7E1D31, up ? 0xFF : 0x00);
  const uint8_t lead = QvWramRead8(w, 0x7E0197);
  if (lead & 0x80) {
    StopX(w);
    StopY(w);
    return false;
  }
  QvWramWrite16(w, 0x7E1D62, QvWramRead16(w, 0x7E1800 + lead));
  QvWramWrite16(w, 0x7E1D64, QvWramRead16(w, 0x7E1880 + lead));
  return true;
}

// ---- Tiles ----

int QvWalkTileProbe(QvWram* w, uint8_t* b1, uint8_t* b2, uint8_t* b3) {
  const uint32_t i = w ? TileIndex(w) : 0;
  if (b1) *b1 = w ? QvWramRead8(w, 0x7E30C0 + i) : 0;
  if (b2) *b2 = w ? QvWramRead8(w, 0x7E7000 + i) : 0;
  if (b3) *b3 = w ? QvWramRead8(w, 0x7E7040 + i) : 0;
  return 0;
}

// Chooses which half of a split tile the point lies in: 0 makes QvWalkTileDerive use the low three
// bits of the third property byte, 1 the next three. fx and fy are the point's place within its
// cell, 0-255.
int QvWalkTileHalf(uint8_t type, uint8_t fx, uint8_t fy) {
  const uint8_t fq = uint8_t((fy >> 2) & 0x3F);
  if (type == 0) return 0;
  if (type == 1) return 1;
  if (type <= 23) {
    // The slope rows of the game's tables at C0/0BF5 (shift count and
    // invert), C0/0C0B (offset) and C0/0C21 (sign mask).
    const int k = type - 2;
    const uint8_t shape = qvCollSlopeBF5[k];
    const uint8_t count = shape & 0x7F;
    // The game's shift loop runs 256 times for a count of 0; eight or more
    // shifts empty the byte as well.
    uint8_t g = count == 0 || count >= 8 ? 0 : uint8_t(fx >> count);
    if (shape & 0x80) g = uint8_t(~g);
    // The sign of offset - y + slope tells the side of the line. A row with count 2, offset 0 and
    // mask 0 would turn fx = $80 and fy = $C0 into g = 32, fq = 48 and v = $F0, so the answer is
    // 1.
    const uint8_t v = uint8_t(qvCollSlopeC0B[k] - fq + g);
    return ((v ^ qvCollSlopeC21[k]) & 0x80) ? 1 : 0;
  }
  switch (type) {
    case 24: return fx < 0x80;
    case 25: return fy < 0x80;
    case 26: return fx < 0x80 && fy >= 0x80;
    case 27: return fx >= 0x80 && fy >= 0x80;
    case 28: return fx >= 0x80 && fy < 0x80;
    case 29: return fx < 0x80 && fy < 0x80;
    default: return 0;
  }
}

void QvWalkTileDerive(QvWram* w) {
  if (!w) return;
  const uint8_t t = QvWramRead8(w, 0x7E1D58) >> 2;
  const uint8_t fx = QvWramRead8(w, 0x7E1D66);
  const uint8_t fy = QvWramRead8(w, 0x7E1D68);
  QvWramWrite8(w, 0x7E1D56, fy >> 2);
  QvWramWrite8(w, 0x7E1D5E, 0);
  QvWramWrite8(w, 0x7E1D60, 0);
  QvWramWrite8(w, 0x7E1D6A, 0);
  QvWramWrite8(w, 0x7E1D6C, 0);
  QvWramWrite8(w, 0x7E1D6E, 0);
  if (t >= 2) QvWramWrite8(w, 0x7E1D60, t - 2);
  if (t == 30) {
    // This shape slows vertical motion to 16 a frame, running or not.
    QvWramWrite8(w, 0x7E1D5E, 4);
    // Only the low byte changes, and its sign is kept, so the high byte set by Begin still fits:
    // running up at $E0 becomes $F0. This happens during a mere tile test too, so vy read after a
    // probe can differ from vy before it.
    const uint8_t vy = QvWramRead8(w, 0x7E1D30);
    if (vy) QvWramWrite8(w, 0x7E1D30, (vy & 0x80) ? 0xF0 : 0x10);
  }
  // Each half has two level bits and a flag above them: $0A means level 2 in the first half and
  // level 1 in the second, both flags clear.
  const uint8_t b3 = QvWramRead8(w, 0x7E1D5C);
  if (QvWalkTileHalf(t, fx, fy) == 0) {
    QvWramWrite8(w, 0x7E1D6A, b3 & 3);
    QvWramWrite8(w, 0x7E1D6C, b3 & 0x04);
  } else {
    QvWramWrite8(w, 0x7E1D6A, (b3 >> 3) & 3);
    QvWramWrite8(w, 0x7E1D6C, b3 & 0x20);
  }
  QvWramWrite8(w, 0x7E1D6E, (QvWramRead8(w, 0x7E1D5A) & 0x40) ? 0x30 : 0x20);
  QvWramWrite8(w, 0x7E1D6F, (b3 & 0x40) ? 0x30 : 0x20);
}

// Levels 1 and 2 do not meet directly: a lead at 1 is blocked by a 2, but may step onto a 3, and
// from level 3 onto either. A half of level 0 blocks every lead unless the flag in $1D6C is set,
// in which case only a lead at 3 is blocked.
int QvWalkLevelBlocked(const QvWram* w) {
  if (!w) return 1;
  const uint8_t lead = QvWramRead8(w, 0x7E0155);
  if (QvWramRead8(w, 0x7E1D6C)) return lead == 3;
  const uint8_t half = QvWramRead8(w, 0x7E1D6A);
  if (half == 0) return 1;
  if (half == 3 || half == lead) return 0;
  return lead != 3;
}

// Reads the probe's bytes into $1D58/$1D5A/$1D5C; false when it failed.
static bool ProbeStore(QvWram* w) {
  uint8_t b1 = 0, b2 = 0, b3 = 0;
  if (g_probe(w, &b1, &b2, &b3) != 0) return false;
  QvWramWrite8(w, 0x7E1D58, b1);
  QvWramWrite8(w, 0x7E1D5A, b2);
  QvWramWrite8(w, 0x7E1D5C, b3);
  return true;
}

// *failed is set but not cleared here, so the caller starts it at 0, as QvWalkProbe does. The
// chest map is read from the image itself, whatever probe is installed.
int QvWalkTileTest(QvWram* w, int* failed) {
  if (!w) {
    if (failed) *failed = 1;
    return 1;
  }
  // A chest stands where its map byte has bit 7 clear.
  if (!(QvWramRead8(w, 0x7E70C0 + TileIndex(w)) & 0x80) || !ProbeStore(w)) {
    if (failed) *failed = 1;
    return 1;
  }
  QvWalkTileDerive(w);
  return QvWalkLevelBlocked(w);
}

int QvWalkProbe(QvWram* w) {
  int failed = 0;
  const int blocked = QvWalkTileTest(w, &failed);
  if (failed) return 2;
  return blocked ? 1 : 0;
}

// ---- Objects ----

int QvWalkObjectHit(QvWram* w) {
  if (!w) return 0;
  QvWramWrite8(w, 0x7E01EB, 0x80);
  const uint8_t count = QvWramRead8(w, 0x7F2000);
  const uint16_t px = Px(w), py = Py(w);
  const bool trace = QvEnvOn(&g_trace9923);
  const uint8_t lead = QvWramRead8(w, 0x7E0197);
  if (trace) {
    QvNote("[9923] probe=(%04X,%04X) lead=(%04X,%04X) n=%d\n", px, py, QvWramRead16(w, 0x7E1800 + lead),
           QvWramRead16(w, 0x7E1880 + lead), count);
  }
  const uint8_t follower1 = QvWramRead8(w, 0x7E0199);
  const uint8_t follower2 = QvWramRead8(w, 0x7E019B);
  // Offsets run from the last object down to 2, so a count of 5 tests 10, 8, 6, 4, 2 and offset 0
  // is left out. The first overlap ends the scan, solid or not, and its offset stays in $01EB.
  for (uint32_t i = uint8_t(2 * count); i >= 2; i -= 2) {
    if (QvWramRead8(w, 0x7E0F00 + i) == 0 || (QvWramRead8(w, 0x7E1100 + i) & 0x80)) continue;
    if (i == lead || i == follower1 || i == follower2) continue;
    // The game compares the index with the second follower's first and
    // subtracts with the carry that leaves.
    int carry = i >= follower2 ? 1 : 0;
    const uint16_t dy = QvSbc16(QvWramRead16(w, 0x7E1880 + i), py, &carry);
    const int solid = QvWramRead8(w, 0x7E1B01 + i) & 1;
    if (trace) {
      QvNote("[9923]   X=%02X pos=(%04X,%04X) solid=%d dy=%04X\n", unsigned(i), QvWramRead16(w, 0x7E1800 + i),
             QvWramRead16(w, 0x7E1880 + i), solid, dy);
    }
    if (abs(int(int16_t(dy))) >= 0xE0) continue;
    // The carry of 0 takes one more off, so the window across is uneven: objects from $DE left of
    // the probe to $E0 right of it count as hits.
    carry = 0;
    const uint16_t dx = QvSbc16(QvWramRead16(w, 0x7E1800 + i), px, &carry);
    const bool hit = abs(int(int16_t(dx))) < 0xE0;
    if (trace) QvNote("[9923]     dx=%04X -> %s\n", dx, hit ? "HIT" : "miss");
    if (!hit) continue;
    QvWramWrite8(w, 0x7E01EB, i);
    return solid;
  }
  return 0;
}

int QvObjBoxAhead(int facing, uint16_t xi, uint16_t yi, uint16_t xo, uint16_t yo, int carry) {
  // The facing axis takes the borrow 1 - carry; across it the borrow is 1.
  return QvFieldBoxHit(xo, yo, xi, yi, carry ? 1 : 0, facing & 3);
}

int QvObjBlockedAhead(QvWram* w, int j) {
  if (!w || !ObjectOffset(j)) return 0;
  const uint32_t o = uint32_t(j);
  QvWramWrite8(w, 0x7E01EA, 0);
  if (QvWramRead8(w, 0x7E0F00 + o) == 0 || !(QvWramRead8(w, 0x7E1C80 + o) & 0x02)) return 0;
  const uint8_t facing = QvWramRead8(w, 0x7E1600 + o);
  const int d = facing & 3;
  QvWramWrite8(w, 0x7E01D9, uint8_t(facing * 2));
  const uint16_t xo = QvWramRead16(w, 0x7E1800 + o), yo = QvWramRead16(w, 0x7E1880 + o);
  QvWramWrite8(w, 0x7E01DB, xo & 0xFF);
  QvWramWrite8(w, 0x7E01DC, xo >> 8);
  QvWramWrite8(w, 0x7E01DD, yo & 0xFF);
  QvWramWrite8(w, 0x7E01DE, yo >> 8);
  const uint8_t count = QvWramRead8(w, 0x7F2000);
  for (uint32_t i = uint8_t(2 * count); i >= 2; i -= 2) {
    if (QvWramRead8(w, 0x7E0F00 + i) == 0 || (QvWramRead8(w, 0x7E1100 + i) & 0x80)) continue;
    if (i == o || !(QvWramRead8(w, 0x7E1B01 + i) & 1)) continue;
    // Written before the box test: after a return of 1 it names the blocking object, after 0 the
    // last solid one tried, if any.
    QvWramWrite8(w, 0x7E01E9, i);
    const int carry = int(i) >= j ? 1 : 0;
    if (QvObjBoxAhead(d, QvWramRead16(w, 0x7E1800 + i), QvWramRead16(w, 0x7E1880 + i), xo, yo, carry)) return 1;
  }
  return 0;
}

// ---- The move's commit ----

void QvWalkAccept(QvWram* w) {
  // The lead's own position is not written here: a commit leaves the velocity standing for
  // QvWalkFrame, a refusal sets it to 0. The sign bytes and $1D62/$1D64 must come from Begin
  // first.
  if (!w) return;
  const uint8_t lead = QvWramRead8(w, 0x7E0197);
  if (lead & 0x80) {
    StopX(w);
    StopY(w);
    return;
  }
  const uint16_t vy = Vy(w);
  const uint16_t dx = uint16_t(X(w) + Vx(w));
  const uint16_t dy = uint16_t(Y(w) + vy);
  QvWramWrite16(w, 0x7E1D66, dx);
  QvWramWrite16(w, 0x7E1D70, dx);
  QvWramWrite16(w, 0x7E1D68, dy);
  // One cell is $100: going up to $0540 puts the trigger row at 4, going down or sideways at 6. vy
  // was read before the derive below, which can change its low byte.
  QvWramWrite16(w, 0x7E1D72, (vy & 0x80) ? uint16_t(dy - 0x100) : uint16_t(dy + 0x100));

  // The destination tile: no chest test here.
  if (!ProbeStore(w)) {
    StopX(w);
    StopY(w);
    return;
  }
  QvWalkTileDerive(w);
  if (QvWalkLevelBlocked(w)) {
    StopX(w);
    StopY(w);
    return;
  }

  // The trigger tile lies one row beyond the destination vertically.
  const uint8_t col = QvWramRead8(w, 0x7E1D67), row = QvWramRead8(w, 0x7E1D69);
  // The trigger tile is read through the shared probe bytes, so the destination's cell is put back
  // afterwards. Its properties go to locals, which leaves $1D5A and the derived bytes those of the
  // destination for the steps below.
  QvWramWrite8(w, 0x7E1D67, QvWramRead8(w, 0x7E1D71));
  QvWramWrite8(w, 0x7E1D69, QvWramRead8(w, 0x7E1D73));
  uint8_t t1 = 0, t2 = 0, t3 = 0;
  const int failed = g_probe(w, &t1, &t2, &t3);
  QvWramWrite8(w, 0x7E1D67, col);
  QvWramWrite8(w, 0x7E1D69, row);
  if (failed == 0 && (t2 & 0x10)) {
    QvWramWrite8(w, 0x7E0117, QvWramRead8(w, 0x7E0117) | 0x10);
    QvWramWrite8(w, 0x7E015B, QvWramRead8(w, 0x7E1D71) & QvWramRead8(w, 0x7E1D1E));
    QvWramWrite8(w, 0x7E015C, QvWramRead8(w, 0x7E1D73) & QvWramRead8(w, 0x7E1D1F));
  }

  // A bridge half leaves the lead's level and priorities as they are.
  if (QvWramRead8(w, 0x7E1D6C) == 0) {
    QvWramWrite8(w, 0x7E0155, QvWramRead8(w, 0x7E1D6A));
    QvWramWrite8(w, 0x7E0C00 + lead, QvWramRead8(w, 0x7E1D6E));
    QvWramWrite8(w, 0x7E0C01 + lead, QvWramRead8(w, 0x7E1D6F));
    qvWalkLevelWritten = 1;
  }

  // The current of the tile, taken into the velocity from the next frame.
  const uint8_t b2 = QvWramRead8(w, 0x7E1D5A);
  QvWramWrite8(w, 0x7E1D34, QvWramRead8(w, 0x7E1D5E));
  // A b2 of $0A gives speed 2 and direction 2, hence 16 to the left: $1D2A = $F0, $1D2B = 0. The
  // refusals above return earlier and leave the former current in place.
  const uint8_t speed = (b2 >> 2) & 3;
  if (speed == 0) {
    QvWramWrite8(w, 0x7E1D2A, 0);
    QvWramWrite8(w, 0x7E1D2B, 0);
    return;
  }
  const uint8_t h = speed == 1 ? 8 : speed == 2 ? 16 : 32;
  const uint8_t minus = uint8_t(0x100 - h);
  QvWramWrite8(w, 0x7E1D34, QvWramRead8(w, 0x7E1D34) | 0x08);
  switch (b2 & 3) {
    case 0:
      QvWramWrite8(w, 0x7E1D2A, 0);
      QvWramWrite8(w, 0x7E1D2B, minus);
      break;
    case 1:
      QvWramWrite8(w, 0x7E1D2A, 0);
      QvWramWrite8(w, 0x7E1D2B, h);
      break;
    case 2:
      QvWramWrite8(w, 0x7E1D2A, minus);
      QvWramWrite8(w, 0x7E1D2B, 0);
      break;
    default:
      QvWramWrite8(w, 0x7E1D2A, h);
      QvWramWrite8(w, 0x7E1D2B, 0);
      break;
  }
}

// ---- Direction routines ----

void QvWalkRight(QvWram* w) {
  if (!w || !Begin(w, false, false)) return;
  int carry = 1;
  const uint16_t py = QvSbc16(Y(w), 0x40, &carry);
  // The object test looks 4 pixels above the feet at the leading edge. The point is left in $1D66,
  // from which QvWalkSlideHorizontal takes its x.
  SetProbe(w, RightEdgeKVx(w), py);
  if (QvWalkObjectHit(w)) {
    StopX(w);
    return;
  }
  QvWalkSlideHorizontal(w);
}

void QvWalkLeft(QvWram* w) {
  if (!w || !Begin(w, true, false)) return;
  int carry = 1;
  const uint16_t py = QvSbc16(Y(w), 0x40, &carry);
  SetProbe(w, VxThenLeftEdge(w), py);
  if (QvWalkObjectHit(w)) {
    StopX(w);
    return;
  }
  QvWalkSlideHorizontal(w);
}

// Expects the leading edge's x in $1D66. The feet row and the row 7 pixels higher are tested: both
// free commits, one blocked by its level may slide the lead away from it, both blocked stops it.
void QvWalkSlideHorizontal(QvWram* w) {
  if (!w) return;
  const uint16_t px = Px(w);
  const int r = T(w, px, Y(w));
  if (r != 0) {
    // The feet row is blocked: a chest or a failed probe is not slid around;
    // otherwise an open upper edge lets the lead slide up.
    const int f = r == 1 ? T(w, px, Top(w)) : 1;
    if (f != 0) {
      StopX(w);
      return;
    }
    // The slide is 1 pixel a frame, running or not, and is written before the tests so that
    // TopThenVy and QvWalkAccept use it.
    QvWramWrite16(w, 0x7E1D30, 0xFFF0);
    int carry = 0;
    if (T(w, px, QvAdc16(0xFFF0, Y(w), &carry)) != 0) {
      carry = 1;
      // The step with both parts is blocked, so the edge is taken back to its present x and the
      // vertical part tried alone; Vx must be read before StopX clears it.
      const uint16_t back = QvSbc16(Px(w), Vx(w), &carry);
      StopX(w);
      if (T(w, back, TopThenVy(w)) == 0) {
        QvWalkAccept(w);
      } else {
        StopY(w);
      }
    } else if (T(w, px, TopThenVy(w)) == 0) {
      QvWalkAccept(w);
    } else {
      StopX(w);
      StopY(w);
    }
    return;
  }
  if (T(w, px, Top(w)) == 0) {
    QvWalkAccept(w);
    return;
  }
  // The upper edge is blocked: slide down.
  QvWramWrite16(w, 0x7E1D30, 0x0010);
  int carry = 0;
  // Going down, a blocked feet point ends the slide at once; the sideways part is dropped only
  // when the feet are free and the top is not.
  if (T(w, px, QvAdc16(0x0010, Y(w), &carry)) != 0) {
    StopX(w);
    StopY(w);
  } else if (T(w, px, TopThenVy(w)) == 0) {
    QvWalkAccept(w);
  } else {
    carry = 1;
    const uint16_t back = QvSbc16(Px(w), Vx(w), &carry);
    StopX(w);
    if (T(w, back, FeetVy(w)) == 0) {
      QvWalkAccept(w);
    } else {
      StopY(w);
    }
  }
}

void QvWalkVertical(QvWram* w, int up) {
  // Begin gets left = false, so the low byte of vx must be 0 on entry; QvWalkDispatch checks for
  // that, and DiagonalWalk calls StopX first.
  if (!w || !Begin(w, false, up != 0)) return;
  const uint16_t py = up ? TopThenVy(w) : FeetVy(w);
  SetProbe(w, X(w), py);
  if (QvWalkObjectHit(w)) {
    StopY(w);
    return;
  }
  int carry;
  const int b = T(w, LeftEdge(w), py);
  if (b == 2) {
    StopY(w);
    return;
  }
  if (b == 0) {
    const int c = T(w, RightEdge(w), Py(w));
    if (c == 0) {
      QvWalkAccept(w);
      return;
    }
    if (c == 2) {
      StopY(w);
      return;
    }
    // The right corner is blocked: slide left.
    QvWramWrite16(w, 0x7E1D2E, 0xFFF0);
    carry = 0;
    uint16_t sx = QvAdc16(0xFFF0, X(w), &carry);
    // The carry of the first sum is kept: X = $0500 gives $04F0 with carry 1, then $0561, the
    // right corner after a step left.
    sx = QvAdc16(sx, 0x70, &carry);
    if (T(w, sx, Py(w)) != 0) {
      carry = 1;
      // The row is taken back by vy before StopY clears it, which leaves a purely sideways step to
      // test.
      SetProbe(w, Px(w), QvSbc16(Py(w), Vy(w), &carry));
      StopY(w);
      if (T(w, LeftEdgeThenVx(w), Py(w)) == 0) {
        QvWalkAccept(w);
      } else {
        StopX(w);
      }
    } else if (T(w, LeftEdgeThenVx(w), Py(w)) == 0) {
      QvWalkAccept(w);
    } else {
      StopX(w);
      StopY(w);
    }
    return;
  }
  // The left corner is blocked.
  if (T(w, RightEdge(w), Py(w)) != 0) {
    StopY(w);
    return;
  }
  // Slide right.
  QvWramWrite16(w, 0x7E1D2E, 0x0010);
  carry = 0;
  uint16_t sx = QvAdc16(0x0010, X(w), &carry);
  carry = 1;
  sx = QvSbc16(sx, 0x70, &carry);
  if (T(w, sx, Py(w)) != 0) {
    carry = 1;
    SetProbe(w, Px(w), QvSbc16(Py(w), Vy(w), &carry));
    StopY(w);
    if (T(w, RightEdgeKVx(w), Py(w)) == 0) {
      QvWalkAccept(w);
    } else {
      StopX(w);
    }
  } else if (T(w, RightEdgeKVx(w), Py(w)) == 0) {
    QvWalkAccept(w);
  } else {
    StopX(w);
    StopY(w);
  }
}

// The diagonals' scheme: P1 the leading corner, P2 the other end of the
// leading horizontal edge (on P1's row), P3 the other end of the leading
// vertical edge, P3b the same point with its own carry chain for the path
// that hands over to the straight routine.
typedef uint16_t (*QvWalkPointFn)(const QvWram* w);
struct Diagonal {
  bool left, up;
  QvWalkPointFn p1x, p1y, p2x, p3x, p3y, p3bx, p3by;
};

static void DiagonalWalk(QvWram* w, const Diagonal& d) {
  if (!w || !Begin(w, d.left, d.up)) return;
  const uint16_t p1x = d.p1x(w), p1y = d.p1y(w);
  SetProbe(w, p1x, p1y);
  if (QvWalkObjectHit(w)) {
    StopX(w);
    StopY(w);
    return;
  }
  const int p1 = T(w, p1x, p1y);
  const int p2 = T(w, d.p2x(w), p1y);
  if (p2 != 0) {
    // A blocked P2 rules out the vertical part, so what is left is the straight horizontal walk if
    // P3b is free. P3b depends on Vy and is tested before StopY; StopY must come before the walk,
    // which would otherwise commit the old vy too.
    const bool free = T(w, d.p3bx(w), d.p3by(w)) == 0;
    StopY(w);
    if (free) {
      if (d.left) {
        QvWalkLeft(w);
      } else {
        QvWalkRight(w);
      }
    } else {
      StopX(w);
    }
    return;
  }
  const bool p3Free = T(w, d.p3x(w), d.p3y(w)) == 0;
  // P2 is free from here on. P1 and P3 both free commits the diagonal, a blocked P3 leaves the
  // vertical walk, and P1 blocked alone is a corner met head on, which stops both axes.
  if (p1 == 0 && p3Free) {
    QvWalkAccept(w);
  } else if (p1 == 0 || !p3Free) {
    StopX(w);
    QvWalkVertical(w, d.up);
  } else {
    StopX(w);
    StopY(w);
  }
}

void QvWalkUpRight(QvWram* w) {
  // At X = $0500, Y = $0600 and a speed of 16 on each axis, P1 is ($0580, $0580), P2 ($04A0,
  // $0580) and P3 ($0580, $05F0).
  DiagonalWalk(w, {false, true, RightEdgeKVx, TopThenVy, LeftEdgeThenVx, RightEdgeKVx, FeetVy, RightEdgeKVx, FeetVy});
}

void QvWalkUpLeft(QvWram* w) {
  DiagonalWalk(w, {true, true, LeftEdgeThenVx, TopThenVy, RightEdgeKVx, LeftEdgeKVx, FeetVy, LeftEdgeThenVx, FeetVy});
}

void QvWalkDownRight(QvWram* w) {
  DiagonalWalk(w, {false, false, RightEdgeThenVx, FeetVy, LeftEdgeKVx, RightEdgeKVx, FeetVyThenTop, RightEdgeThenVx,
                   FeetVyThenTop});
}

void QvWalkDownLeft(QvWram* w) {
  DiagonalWalk(w, {true, false, LeftEdgeThenVx, FeetVy, RightEdgeKVx, LeftEdgeKVx, FeetVyThenTop, LeftEdgeThenVx,
                   FeetVyThenTop});
}

void QvWalkDispatch(QvWram* w) {
  if (!w) return;
  // The low bytes alone give the direction, since Begin has yet to set the high ones. With both at
  // 0 no routine runs, so no tile is read and no trigger raised.
  const uint8_t vx = QvWramRead8(w, 0x7E1D2E), vy = QvWramRead8(w, 0x7E1D30);
  if (vy & 0x80) {
    if (vx == 0) {
      QvWalkVertical(w, 1);
    } else if (vx & 0x80) {
      QvWalkUpLeft(w);
    } else {
      QvWalkUpRight(w);
    }
  } else if (vy != 0) {
    if (vx == 0) {
      QvWalkVertical(w, 0);
    } else if (vx & 0x80) {
      QvWalkDownLeft(w);
    } else {
      QvWalkDownRight(w);
    }
  } else if (vx & 0x80) {
    QvWalkLeft(w);
  } else if (vx != 0) {
    QvWalkRight(w);
  }
}

// ---- The pad and the frame ----

void QvWalkPadVelocity(QvWram* w, uint8_t nibble, uint8_t run) {
  if (!w) return;
  // Bits 0-3 of the nibble mean right, left, down, up. The speed is added to the current already
  // in the low byte: running left, $E0, against a current of $10 gives $F0. $1D2C/$1D2D keep the
  // pad's own part.
  const uint8_t s = run ? 32 : 16;
  const uint8_t minus = uint8_t(0x100 - s);
  uint8_t dx = 0, dy = 0;
  switch (nibble & 0x0F) {
    case 1: dx = s; break;
    case 2: dx = minus; break;
    case 4: dy = s; break;
    case 5: dx = s, dy = s; break;
    case 6: dx = minus, dy = s; break;
    case 8: dy = minus; break;
    case 9: dx = s, dy = minus; break;
    case 10: dx = minus, dy = minus; break;
    default: return;  // no direction, or two that cancel
  }
  if (dx) {
    QvWramWrite8(w, 0x7E1D2E, uint8_t(QvWramRead8(w, 0x7E1D2E) + dx));
    QvWramWrite8(w, 0x7E1D2C, dx);
  }
  if (dy) {
    QvWramWrite8(w, 0x7E1D30, uint8_t(QvWramRead8(w, 0x7E1D30) + dy));
    QvWramWrite8(w, 0x7E1D2D, dy);
  }
}

int QvWalkAtLeftLimit(const QvWram* w, int lead) {
  // The limit tests compare cells, the high bytes of the position. An offset that names no object
  // counts as being at the limit, which keeps QvWalkFrame from giving out a step.
  if (!w || !ObjectOffset(lead)) return 1;
  return QvWramRead8(w, 0x7E1D1A) >= QvWramRead8(w, 0x7E1801 + uint32_t(lead));
}

int QvWalkAtRightLimit(const QvWram* w, int lead) {
  if (!w || !ObjectOffset(lead)) return 1;
  return QvWramRead8(w, 0x7E1801 + uint32_t(lead)) >= QvWramRead8(w, 0x7E1D1B);
}

int QvWalkAtTopLimit(const QvWram* w, int lead) {
  if (!w || !ObjectOffset(lead)) return 1;
  return uint8_t(QvWramRead8(w, 0x7E1D1C) + 1) >= QvWramRead8(w, 0x7E1881 + uint32_t(lead));
}

int QvWalkAtBottomLimit(const QvWram* w, int lead) {
  if (!w || !ObjectOffset(lead)) return 1;
  return QvWramRead8(w, 0x7E1881 + uint32_t(lead)) >= uint8_t(QvWramRead8(w, 0x7E1D1D) + 1);
}

void QvWalkFrame(QvWram* w) {
  if (!w) return;
  // Last frame's current starts this frame's velocity (low bytes only).
  QvWramWrite8(w, 0x7E1D2E, QvWramRead8(w, 0x7E1D2A));
  QvWramWrite8(w, 0x7E1D30, QvWramRead8(w, 0x7E1D2B));
  QvWramWrite8(w, 0x7E01EB, 0x80);
  QvWramWrite8(w, 0x7E1D2C, 0);
  QvWramWrite8(w, 0x7E1D2D, 0);
  // The pad counts only with $0162 and $0138 at 0 and $011F non-zero; otherwise the current alone
  // makes the velocity.
  if (QvWramRead8(w, 0x7E0162) == 0 && QvWramRead8(w, 0x7E011F) != 0 && QvWramRead8(w, 0x7E0138) == 0) {
    QvWalkPadVelocity(w, QvWramRead8(w, 0x7E00F9) & 0x0F, QvWramRead8(w, 0x7E00F8) & 2);
  }
  // With $0120 at 0 no object or tile is tested, and the velocity goes straight to the limits
  // below.
  if (QvWramRead8(w, 0x7E0120) != 0) QvWalkDispatch(w);

  QvWramWrite8(w, 0x7E1D32, 0);
  QvWramWrite8(w, 0x7E1D33, 0);
  const uint8_t x = QvWramRead8(w, 0x7E1D2E), y = QvWramRead8(w, 0x7E1D30);
  const int lead = QvWramRead8(w, 0x7E0197);
  if (x != 0) {
    // A limit holds back the step of its own axis alone; the level and trigger that QvWalkAccept
    // has stored by now stay as they are.
    const bool limit = (x & 0x80) ? QvWalkAtLeftLimit(w, lead) : QvWalkAtRightLimit(w, lead);
    if (!limit) QvWramWrite8(w, 0x7E1D32, x);
  }
  if (y != 0) {
    const bool limit = (y & 0x80) ? QvWalkAtTopLimit(w, lead) : QvWalkAtBottomLimit(w, lead);
    if (!limit) QvWramWrite8(w, 0x7E1D33, y);
  }
}
