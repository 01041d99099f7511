/*
 * Decides whether one object stands in the box another one faces, using 16-bit position words that
 * wrap. Both hit tests share one routine and differ only in its two limits. The bump test drops
 * candidates by their work-RAM flags before it fetches their positions, and stops at the first
 * hit.
 */
#include "field/object_box.h"

#include "field/wram.h"

// The facing axis: e = ahead + (b - a) - 1 must lie within the limit ahead of
// the mover (directions 1 and 3) or behind it (0 and 2). Across it,
// g = (b - a) - 1 must lie within the limit either side.
static int Box(uint16_t ax, uint16_t ay, uint16_t bx, uint16_t by, int ahead, int direction, uint16_t along,
               uint16_t across) {
  const bool vertical = (direction & 3) < 2;
  const uint16_t a1 = vertical ? ay : ax, b1 = vertical ? by : bx;
  const uint16_t a2 = vertical ? ax : ay, b2 = vertical ? bx : by;
  const uint16_t e = uint16_t((ahead ? 1 : 0) + b1 - a1 - 1);
  if ((direction & 3) == 0 || (direction & 3) == 2) {
    // Here e must be negative, and ~e counts it from 0: b1 128 below a1 with ahead 0 gives e =
    // -129 and ~e = 128, within a limit of 256.
    if (!(e & 0x8000) || uint16_t(~e) >= along) return 0;
  } else if (e >= along) {
    return 0;
  }
  // This comes to a2 - b2. The fold below maps -1 to 0, so the range is lopsided: with 256, b2 -
  // a2 may run from -255 to 256.
  const int16_t ng = int16_t(uint16_t(~uint16_t(b2 - a2 - 1)));
  const uint16_t mag = uint16_t(ng ^ int16_t(ng >> 15));
  return mag < across;
}

int QvFieldBoxHit(uint16_t ax, uint16_t ay, uint16_t bx, uint16_t by, int ahead, int direction) {
  return Box(ax, ay, bx, by, ahead, direction, 256, 256);
}

int QvFieldTalkBoxHit(uint16_t ax, uint16_t ay, uint16_t bx, uint16_t by, int ahead, int direction) {
  return Box(ax, ay, bx, by, ahead, direction, 448, 192);
}

static void Pos(const QvWram* w, QvFieldObjPosFn pos, void* user, int n, uint16_t* x, uint16_t* y) {
  if (pos) {
    pos(user, n, x, y);
    return;
  }
  *x = QvWramRead16(w, 0x7E1800 + 2 * uint32_t(n));
  *y = QvWramRead16(w, 0x7E1880 + 2 * uint32_t(n));
}

int QvFieldBumpTest(const QvWram* w, int objectCount, int mover, int direction, QvFieldObjPosFn pos, void* user) {
  // Entries are two bytes apart, so index 64 of the x words at $1800 would already be the first y
  // word at $1880.
  if (!w || mover < 0 || mover >= objectCount || objectCount > 64) return 0;
  const uint32_t m2 = 2 * uint32_t(mover);
  if (!QvWramRead8(w, 0x7E0F00 + m2) || !(QvWramRead8(w, 0x7E1C80 + m2) & 0x02)) return 0;
  uint16_t ax = 0, ay = 0;
  Pos(w, pos, user, mover, &ax, &ay);
  // Object 0 is never a candidate, though it can be the mover.
  for (int t = objectCount - 1; t >= 1; t--) {
    if (t == mover) continue;
    const uint32_t t2 = 2 * uint32_t(t);
    if (!QvWramRead8(w, 0x7E0F00 + t2) || (QvWramRead8(w, 0x7E1100 + t2) & 0x80)) continue;
    if (!(QvWramRead8(w, 0x7E1B01 + t2) & 0x01)) continue;
    uint16_t bx = 0, by = 0;
    Pos(w, pos, user, t, &bx, &by);
    // The index settles equal positions: mover 3 facing down hits object 4 on its own spot but not
    // object 2, and facing up it is the other way round.
    if (QvFieldBoxHit(ax, ay, bx, by, t >= mover, direction)) return 1;
  }
  return 0;
}
