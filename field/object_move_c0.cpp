/*
 * Steps objects directly on their work-RAM bytes. A step toward a tile picks a direction, loads
 * the frame counter $1A01 and the crossing marker $7F:0B00, and has the velocity bytes $1900/$1980
 * set; the frame routine then adds these to the position words until the counter is 0, and only
 * then is a new step chosen. The direction passes between routines through the shared byte $01EE,
 * so one object's step must be set up completely before the next one's. The priority, walk
 * selection and record mirror routines also serve the script's movement ops, which write the
 * velocity bytes first.
 */
#include "field/object_move_c0.h"

#include <cstdlib>

#include "field/field_state.h"
#include "field/move_tables.h"
#include "field/wram.h"

static bool ObjectIn(int n) { return n >= 0 && n < kQvFieldObjectMax; }

// The map index of the tile the step reaches: the position words plus the
// signed velocity bytes, wrapped by the location's masks $1D1E/$1D1F.
static uint16_t StepTile(const QvWram* w, uint32_t o2, int8_t vx, int8_t vy) {
  const uint16_t x = uint16_t(QvWramRead16(w, 0x7E1800 + o2) + vx);
  const uint16_t y = uint16_t(QvWramRead16(w, 0x7E1880 + o2) + vy);
  const uint16_t mask = uint16_t(QvWramRead8(w, 0x7E1D1F) << 8 | QvWramRead8(w, 0x7E1D1E));
  // The row is the high byte and the column the low one: x $0580 + 16 and y $03F8 + 16 give $0405
  // before the mask.
  return uint16_t(((y & 0xFF00) | ((x >> 8) & 0xFF)) & mask);
}

static void PrioBits(QvWram* w, uint32_t o2, int8_t vx, int8_t vy) {
  const uint8_t prio = QvWramRead8(w, 0x7E0F80 + o2);
  // With bit 7 set the priority follows the destination tile. The tables at $7000 and $7040
  // interleave within each 256-byte row, so a column of 64 or more would read from the wrong one.
  if (prio & 0x80) {
    const uint16_t index = StepTile(w, o2, vx, vy);
    QvWramWrite8(w, 0x7E0C01 + o2, (QvWramRead8(w, 0x7E7040 + index) & 0x40) ? 0x30 : 0x20);
    QvWramWrite8(w, 0x7E0C00 + o2, (QvWramRead8(w, 0x7E7000 + index) & 0x40) ? 0x30 : 0x20);
  } else {
    // Otherwise the byte holds both values itself: $23 gives $20 for $0C01 and $30 for $0C00.
    QvWramWrite8(w, 0x7E0C01 + o2, prio & 0x30);
    QvWramWrite8(w, 0x7E0C00 + o2, uint32_t(prio & 0x03) << 4);
  }
}

void QvFieldMovePrio(QvFieldState* s, int n, int vxi, int vyi) {
  if (!s || !s->wram || !ObjectIn(n) || n >= s->objectCount) return;
  const int8_t vx = int8_t(uint8_t(vxi)), vy = int8_t(uint8_t(vyi));
  // A standing object keeps the priority of its last step.
  if (vx == 0 && vy == 0) return;
  PrioBits(s->wram, 2 * uint32_t(n), vx, vy);
}

void QvFieldWalkSelect(QvWram* w, int n) {
  if (!w || !ObjectIn(n)) return;
  const uint32_t o2 = 2 * uint32_t(n);
  const uint8_t mode = QvWramRead8(w, 0x7E1780 + o2);
  if (mode == 1 || mode == 2) return;
  if (mode == 3) {
    // A fixed frame gives way to the walk: to the animation it has, or to
    // none when it has none.
    if (QvWramRead8(w, 0x7E1680 + o2) != 0xFF) {
      QvWramWrite8(w, 0x7E1780 + o2, 1);
      return;
    }
    QvWramWrite8(w, 0x7E1780 + o2, 0);
  }
  // The velocity bytes must already hold the new step. The axes are summed, so 16 on both counts
  // as 32 and picks the faster case, while 16 on one axis does not.
  const int pace = std::abs(int(int8_t(QvWramRead8(w, 0x7E1900 + o2)))) +
                   std::abs(int(int8_t(QvWramRead8(w, 0x7E1980 + o2))));
  uint8_t anim = 0;
  if (pace >= 32) anim = QvWramRead8(w, 0x7E1100 + o2) < 4 ? 6 : 1;
  else if (pace > 0) anim = 1;
  // The same animation runs on untouched; clearing its frame at every step would keep throwing the
  // walk back to frame 0.
  if (anim == QvWramRead8(w, 0x7E1680 + o2)) return;
  QvWramWrite8(w, 0x7E1680 + o2, anim);
  QvWramWrite8(w, 0x7E1681 + o2, 0);
  QvWramWrite8(w, 0x7E1601 + o2, 0);
}

int QvFieldObjAnimMirror(QvFieldObject* rec, const QvWram* w, int o) {
  // o is the byte offset 2n, not the index n that the other routines take.
  if (!rec || !w || o < 0 || o >= 2 * kQvFieldObjectMax) return 0;
  const uint32_t o2 = uint32_t(o);
  const uint8_t anim = QvWramRead8(w, 0x7E1680 + o2), frame = QvWramRead8(w, 0x7E1681 + o2);
  const int animOrNone = anim == 0xFF ? -1 : anim;
  switch (QvWramRead8(w, 0x7E1780 + o2)) {
    case 3: {
      const uint8_t fixed = QvWramRead8(w, 0x7E1301 + o2);
      rec->animMode = 3;
      rec->animFrame = fixed;
      rec->animNumber = animOrNone;
      rec->animLooping = 0;
      return fixed;
    }
    case 1:
      rec->animMode = 1;
      rec->animNumber = anim;
      rec->frameIndex = frame;
      rec->animLooping = 0;
      return frame;
    case 2: {
      rec->animMode = 2;
      rec->secondaryAnim = QvWramRead8(w, 0x7E1781 + o2);
      rec->animNumber = animOrNone;
      rec->frameIndex = frame;
      const uint8_t loops = QvWramRead8(w, 0x7F0B01 + o2);
      // A count below 2 leaves the record's earlier animLoops value in place and only clears the
      // looping flag.
      if (loops >= 2) {
        rec->animLoops = loops;
        rec->animLooping = 1;
      } else {
        rec->animLooping = 0;
      }
      return frame;
    }
    default:
      rec->animMode = 0;
      rec->animNumber = anim;
      rec->animLooping = 0;
      return anim;
  }
}

// C0 velocity set-up: the y part at the direction, the x part a quarter
// turn on; a first blocked destination of a probing object takes one random
// direction, a second one stands the object still.
void QvFieldC0Velocity(QvWram* w, int n) {
  if (!w || !ObjectIn(n)) return;
  const uint32_t o2 = 2 * uint32_t(n);
  QvWramWrite8(w, 0x7E1900 + o2, 0);
  QvWramWrite8(w, 0x7E1980 + o2, 0);
  const uint8_t speed = QvWramRead8(w, 0x7E1A00 + o2);
  bool retry = false;
  int x = 0, y = 0;
  for (;;) {
    // Read again on each pass, because a blocked first try replaces it below. The loop runs twice
    // at most.
    const uint8_t direction = QvWramRead8(w, 0x7E01EE);
    y = QvFieldC0SinScale(speed, direction);
    x = QvFieldC0SinScale(speed, uint8_t(direction + 64));
    // Without movement there is no destination tile to test, and the priority stays as it was.
    if (x == 0 && y == 0) break;
    const int8_t vx = int8_t(uint8_t(x)), vy = int8_t(uint8_t(y));
    const uint16_t index = StepTile(w, o2, vx, vy);
    const bool blocked = (QvWramRead8(w, 0x7E7040 + index) & 0x80) != 0;
    if (retry) {
      if (blocked) {
        x = y = 0;
        break;
      }
    } else if ((QvWramRead8(w, 0x7E1C80 + o2) & 0x01) && blocked) {
      QvWramWrite8(w, 0x7E01EE, QvFieldRandomDir(w));
      retry = true;
      continue;
    }
    PrioBits(w, o2, vx, vy);
    break;
  }
  QvWramWrite8(w, 0x7E1900 + o2, uint32_t(x));
  QvWramWrite8(w, 0x7E1980 + o2, uint32_t(y));
}

// C0 alignment: x toward $80-$8F of the tile, y toward $F0 and up, one
// pixel a frame.
int QvFieldC0Align(QvWram* w, int n) {
  if (!w || !ObjectIn(n)) return 0;
  const uint32_t o2 = 2 * uint32_t(n);
  // Both are cleared first because only an axis that is off its mark is written below; the other
  // would keep its old speed.
  QvWramWrite8(w, 0x7E1900 + o2, 0);
  QvWramWrite8(w, 0x7E1980 + o2, 0);
  bool set = false;
  const uint8_t x = QvWramRead8(w, 0x7E1800 + o2), y = QvWramRead8(w, 0x7E1880 + o2);
  if (x < 0x80 || x > 0x8F) {
    // 240 is -16 as a signed byte: x $A4 goes to $94 and then $84, two calls with a frame each. No
    // correction leaves the tile, so the crossing marker need not be set.
    QvWramWrite8(w, 0x7E1900 + o2, x >= 0x90 ? 240 : 16);
    set = true;
  }
  // y only ever moves down: from $30 it takes 12 steps to reach $F0.
  if (y < 0xF0) {
    QvWramWrite8(w, 0x7E1980 + o2, 16);
    set = true;
  }
  if (!set) return 0;
  QvWramWrite8(w, 0x7E1A01 + o2, 1);
  return 1;
}

int QvFieldC0StepToward(QvWram* w, int n, uint8_t tx, uint8_t ty, QvFieldAheadFn ahead, void* user) {
  if (!w || !ObjectIn(n)) return 0;
  const uint32_t o2 = 2 * uint32_t(n);
  // A step under way is left alone; the target is looked at again only once the frame routine has
  // brought the counter to 0.
  if (QvWramRead8(w, 0x7E1A01 + o2)) return 1;
  const uint8_t x = QvWramRead8(w, 0x7E1801 + o2), y = QvWramRead8(w, 0x7E1881 + o2);
  if (x == tx && y == ty) return (QvWramRead8(w, 0x7E1C81 + o2) & 0x01) ? QvFieldC0Align(w, n) : 0;
  QvWramWrite8(w, 0x7E01F0, x);
  QvWramWrite8(w, 0x7E01F1, y);
  QvWramWrite8(w, 0x7E01F2, tx);
  QvWramWrite8(w, 0x7E01F3, ty);
  // Without a veer nothing here writes $01EE, so the velocity set-up depends on this call having
  // left the direction there.
  const uint8_t direction = uint8_t(QvFieldC0Direction(w));
  // Something in the way: veer off by 48 steps.
  if (ahead && ahead(user, w, n)) QvWramWrite8(w, 0x7E01EE, uint8_t(direction + 48));
  const uint8_t period = QvWramRead8(w, 0x7E1000 + o2);
  QvWramWrite8(w, 0x7E1A01 + o2, period);
  // The marker takes the same value as the counter. From 1 to 127 it allows tile crossings in the
  // first frame only; with bit 7 set it lasts for the whole step.
  QvWramWrite8(w, 0x7F0B00 + o2, period);
  QvFieldC0Velocity(w, n);
  return 1;
}

void QvFieldC0MoveFrame(QvWram* w, int n) {
  if (!w || !ObjectIn(n)) return;
  const uint32_t o2 = 2 * uint32_t(n);
  const uint8_t steps = QvWramRead8(w, 0x7E1A01 + o2);
  if (!steps) return;
  if (QvWramRead8(w, 0x7E1B80 + o2)) {
    // The arc: y's speed word gains the arc's step every frame.
    QvWramWrite16(w, 0x7E1800 + o2, uint16_t(QvWramRead16(w, 0x7E1800 + o2) + QvWramRead16(w, 0x7E1900 + o2)));
    // The gain is added before y moves, so the first frame already uses it: a speed of -64 with a
    // gain of 8 moves y by -56. The arc never looks at the crossing marker.
    const uint16_t vy = uint16_t(QvWramRead16(w, 0x7E1980 + o2) + QvWramRead8(w, 0x7E1B81 + o2));
    QvWramWrite16(w, 0x7E1980 + o2, vy);
    QvWramWrite16(w, 0x7E1880 + o2, uint16_t(QvWramRead16(w, 0x7E1880 + o2) + vy));
    QvWramWrite8(w, 0x7E1A01 + o2, steps - 1);
    return;
  }
  // A step may cross into the next tile only while the marker $7F:0B00 is
  // set; a positive marker lets one frame through.
  const uint8_t marker = QvWramRead8(w, 0x7F0B00 + o2);
  bool ended = false;
  const uint32_t axes[2][2] = {{0x7E1800, 0x7E1900}, {0x7E1880, 0x7E1980}};
  for (const auto& axis : axes) {
    const uint16_t word = QvWramRead16(w, axis[0] + o2);
    // Leaving 0-255 in either direction sets the high byte: $08 - 16 gives $FFF8, and adding that
    // to $0500 wraps to $04F8, the tile before.
    const uint16_t low = uint16_t((word & 0xFF) + int8_t(QvWramRead8(w, axis[1] + o2)));
    const bool carry = (low & 0xFF00) != 0;
    if (carry && marker == 0) {
      // Only the crossing axis is held back; the other still moves this frame, and the step then
      // ends early so that a new direction can be chosen.
      ended = true;
      continue;
    }
    QvWramWrite16(w, axis[0] + o2, uint16_t((word & 0xFF00) + low));
  }
  // Cleared after both axes, so that a diagonal step may cross on x and y in the same frame.
  if (int8_t(marker) > 0) QvWramWrite8(w, 0x7F0B00 + o2, 0);
  QvWramWrite8(w, 0x7E1A01 + o2, ended ? 0 : steps - 1);
}
