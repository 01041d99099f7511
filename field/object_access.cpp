/*
 * Reads drawing facts out of a field state: visibility, position, animation words, colours and
 * collision bits. The readers gather into zeroed locals or clear their outputs first, so a bad
 * object index still leaves defined values behind. Object data comes from the state's own arrays,
 * while the visibility test and the animation stop also go to the work-RAM image and so need one.
 * The stop is the one function here that changes the state.
 */
#include "field/object_access.h"

#include <cstring>

#include "field/field_scene.h"
#include "field/field_state.h"
#include "field/field_tick.h"
#include "field/wram.h"

// Checks the null state first, then holds n below both the live count and the fixed maximum, so a
// count above the maximum cannot widen the range.
static bool Valid(const QvFieldState* s, int n) {
  return s && n >= 0 && n < s->objectCount && n < kQvFieldObjectMax;
}

// A state without its work-RAM image has no bytes to read or write.
static bool WithImage(const QvFieldState* s, int n) { return Valid(s, n) && s->wram; }

// Whole pixels of a position, held to the 16-bit range the map words have
// (a position outside it, or not a number, does not convert).
static int32_t Pixels(double v) {
  // The negated test also catches not-a-number, which fails every comparison and becomes 0. Other
  // values truncate toward zero: 12.9 gives 12, -0.5 gives 0.
  if (!(v > -65536.0)) return v != v ? 0 : -65536;
  if (v > 65535.0) return 65535;
  return int32_t(v);
}

int QvFieldObjDrawInfo(const QvFieldState* s, int n, int* visible, int32_t* sprite, int32_t* x, int32_t* y,
                       int32_t* facing) {
  int vis = 0;
  int32_t spr = 0, px = 0, py = 0, face = 0;
  if (WithImage(s, n)) {
    const QvFieldObject& o = s->objects[n];
    // Visibility alone depends on these flags; sprite, position and facing are still reported for
    // a hidden object.
    vis = o.active && !o.removed && o.placed && QvWramRead8(s->wram, 0x7E0F00 + 2 * uint32_t(n)) != 0;
    spr = o.spriteId;
    px = Pixels(s->posX[n]);
    py = Pixels(s->posY[n]);
    face = o.facing;
  }
  if (visible) *visible = vis;
  if (sprite) *sprite = spr;
  if (x) *x = px;
  if (y) *y = py;
  if (facing) *facing = face;
  return vis;
}

int QvFieldObjShown(const QvFieldState* s, int n) {
  if (!Valid(s, n)) return 0;
  const QvFieldObject& o = s->objects[n];
  return o.active && o.placed && !o.removed && o.drawState != 0;
}

int32_t QvFieldObjAnimState(const QvFieldState* s, int n, int32_t* mode, int32_t* number, int32_t* param,
                            int32_t* loops, int32_t* frame) {
  int32_t m = 0, num = 0, p = 0, l = 0, f = 0, changes = 0;
  if (Valid(s, n)) {
    const QvFieldObject& o = s->objects[n];
    m = o.animMode;
    num = o.animNumber;
    p = o.secondaryAnim;
    l = o.animLoops;
    // The index is -1 after QvFieldObjAnimStop, which reads here as frame 0.
    f = m == 2 ? (o.frameIndex > 0 ? o.frameIndex : 0) : o.animFrame;
    changes = o.animChanges;
  }
  if (mode) *mode = m;
  if (number) *number = num;
  if (param) *param = p;
  if (loops) *loops = l;
  if (frame) *frame = f;
  return changes;
}

void QvFieldObjAnimStop(QvFieldState* s, int n) {
  if (!WithImage(s, n) || QvFieldFrameLegsOn()) return;
  uint32_t k = 2 * uint32_t(n);
  // For object 3, k is 6: mode byte $7E1786, counter $7F0B07. A counter already at 0 or 1 stays as
  // it is.
  if (QvWramRead8(s->wram, 0x7E1780 + k) == 2 && QvWramRead8(s->wram, 0x7F0B01 + k) > 1)
    QvWramWrite8(s->wram, 0x7F0B01 + k, 1);  // one pass left: the counted animation ends
  s->objects[n].animLooping = 0;
  s->objects[n].frameIndex = -1;
}

// A stencil object without colours of its own takes those of the first
// stencil object that has some.
static int ColourSource(const QvFieldState* s, int n) {
  // n must already be valid. When no stencil object has colours the result is n itself, whose
  // count then reads as none.
  if (s->palColours[n].count > 0 || !s->objects[n].stencil) return n;
  for (int i = 0; i < s->objectCount && i < kQvFieldObjectMax; i++)
    if (s->objects[i].stencil && s->palColours[i].count > 0) return i;
  return n;
}

static int CycleSource(const QvFieldState* s, int n) {
  // Searched separately from the colours, so one object may borrow its cycle and its colours from
  // different objects.
  if (s->palCycle[n].active || !s->objects[n].stencil) return n;
  for (int i = 0; i < s->objectCount && i < kQvFieldObjectMax; i++)
    if (s->objects[i].stencil && s->palCycle[i].active) return i;
  return n;
}

int32_t QvFieldObjPalColours(const QvFieldState* s, int n, int32_t* first, uint16_t colours[16]) {
  if (first) *first = 0;
  if (colours) memset(colours, 0, 16 * sizeof(uint16_t));
  if (!Valid(s, n)) return 0;
  const QvFieldPalColours& c = s->palColours[ColourSource(s, n)];
  // The clamp to 0-16 keeps the copy below within the caller's 16 words.
  int32_t count = c.count < 0 ? 0 : c.count > 16 ? 16 : c.count;
  if (!count) return 0;
  if (first) *first = c.first;
  if (colours) memcpy(colours, c.colours, size_t(count) * sizeof(uint16_t));
  return count;
}

int QvFieldObjPalCycle(const QvFieldState* s, int n, int32_t* first, int32_t* framesMinusOne, int32_t* frame) {
  int32_t f = 0, fm = 0, fr = 0;
  int on = 0;
  if (Valid(s, n)) {
    const QvFieldPalCycle& c = s->palCycle[CycleSource(s, n)];
    if (c.active) {
      on = 1;
      f = c.first;
      fm = c.framesMinusOne;
      fr = c.frame;
    }
  }
  if (first) *first = f;
  if (framesMinusOne) *framesMinusOne = fm;
  if (frame) *frame = fr;
  return on;
}

void QvFieldCollFlagsAt(const QvFieldScene* fs, int32_t x, int32_t y, int* bit7, int* bit6) {
  if (bit7) *bit7 = 0;
  if (bit6) *bit6 = 0;
  // Pixels left of or above the map are outside it, not in its first cell.
  if (!fs || !fs->collision || x < 0 || y < 0) return;
  int32_t cx = x / 16, cy = y / 16;
  if (cx >= fs->collisionWidth || cy >= fs->collisionHeight) return;
  // Rows are stored one after another: in a map 64 cells wide, pixel (37, 20) is cell (2, 1),
  // index 66.
  uint8_t cell = fs->collision[size_t(cy) * size_t(fs->collisionWidth) + size_t(cx)];
  if (bit7) *bit7 = (cell >> 7) & 1;
  if (bit6) *bit6 = (cell >> 6) & 1;
}
