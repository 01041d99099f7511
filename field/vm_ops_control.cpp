// Player control: the ops $AF, $B0 and $B2 at which a script hands the lead
// to the host, the host's notes they apply, and the touch and push of an
// object that the lead walks into.
#include <climits>
#include <cmath>

#include "field/sprite_anim.h"
#include "field/vm.h"
#include "field/wram.h"

// Drops the fraction towards zero, so -3.7 gives -3. The negated test also catches NaN, which
// fails both comparisons, so the cast is only reached with a value an int32_t can hold; the rest
// give 0.
static int32_t Trunc(double v) {
  if (!(v > double(INT32_MIN) && v < double(INT32_MAX))) return 0;
  return int32_t(v);
}

// Sets the exact position and its whole-pixel copy together so they agree; the tile bytes in work
// RAM are not touched here.
void QvFieldObjPlace(QvFieldState* s, int n, double x, double y) {
  if (!s || n < 0 || n >= s->objectCount) return;
  s->posX[n] = x;
  s->posY[n] = y;
  s->objects[n].pixelX = Trunc(x);
  s->objects[n].pixelY = Trunc(y);
  s->objects[n].placed = 1;
}

// A null w skips the work-RAM flags and leaves only the level test. The level is compared as a
// byte, so -1 counts as 255 and passes a minimum of 3.
int QvFieldObjEnabled(const QvWram* w, int n, int level, int minimum) {
  if (n < 0) return 0;
  if (w) {
    const uint32_t o2 = 2 * uint32_t(n);
    if (QvWramRead8(w, 0x7E1C01 + o2)) return 0;
    if (QvWramRead8(w, 0x7E1100 + o2) & 0x80) return 0;
    if (QvWramRead8(w, 0x7E1000 + o2) & 0x80) return 0;
  }
  return uint8_t(level) >= minimum;
}

void QvFieldObjPush(QvFieldState* s, int n) {
  if (!s || n < 0 || n >= s->objectCount) return;
  QvWram* w = s->wram;
  const uint32_t o2 = 2 * uint32_t(n);
  // Bit 1 of $0154 is set once a push starts, and while it stays set no further push begins.
  if (QvWramRead8(w, 0x7E0154) & 0x02) return;
  if (s->vm[n].level == 0 || !(QvWramRead8(w, 0x7E1B01 + o2) & 0x02)) return;
  const uint32_t lead = QvWramRead8(w, 0x7E0197);
  int x = QvWramRead8(w, 0x7E1801 + o2), y = QvWramRead8(w, 0x7E1881 + o2);
  // The destination is one tile from the object along the lead's facing: an object at (10,5) with
  // facing 2 goes to (9,5), whose map byte is at $7040 + 9 + 256 * 5 = $7549. Bit 7 there blocks
  // the push.
  switch (QvWramRead8(w, 0x7E1600 + lead) & 3) {
    case 0: y--; break;
    case 1: y++; break;
    case 2: x--; break;
    default: x++; break;
  }
  if (x < 0 || y < 0) return;
  if (QvWramRead8(w, 0x7E7040 + uint32_t(x) + 256 * uint32_t(y)) & 0x80) return;
  // Converts a script offset to a code offset, which starts after the table of tableSize bytes.
  const int32_t tail = kQvRegroupTailAt - 1 - int32_t(s->tableSize);
  if (tail < 0) return;
  // The tile is patched into the built-in script before it starts, in work RAM and in s->script
  // alike, so both copies hold the same operands.
  QvWramWrite8(w, kQvScriptWram + kQvRegroupTailAt + 1, uint32_t(x));
  QvWramWrite8(w, kQvScriptWram + kQvRegroupTailAt + 2, uint32_t(y));
  s->script[kQvRegroupTailAt + 1] = uint8_t(x);
  s->script[kQvRegroupTailAt + 2] = uint8_t(y);
  QvVmStartAt(s, n, tail);
  s->vm[n].busy = 0;
  QvVmSkipSet(s, n, 0);
  QvVmMoveReset(s, n);
  QvWramWrite8(w, 0x7E0154, QvWramRead8(w, 0x7E0154) | 0x02);
}

void QvFieldObjTouch(QvFieldState* s, int n) {
  if (!s || n < 0 || n >= s->objectCount) return;
  // Level 255 with minimum 0 passes the level test, so only the work-RAM flags decide here.
  if (!QvFieldObjEnabled(s->wram, n, 255, 0)) return;
  QvVmObject& v = s->vm[n];
  const int32_t f2 = QvVmFuncStart(s, n, 2);
  // Lower levels are more urgent: function 2 interrupts only work at level 3 or above, so a
  // repeated touch does not restart it while it runs at level 2.
  if (QvFieldObjEnabled(nullptr, n, v.level, 3) && f2 >= 0 && f2 < s->codeLen) {
    // The interrupted position is kept under its own level before ip and level are overwritten.
    if (v.ip >= 0 && v.level >= 0 && v.level < kQvVmLevels) v.savedIp[v.level] = QvVmObjResumePos(&v);
    v.ip = f2;
    v.level = 2;
    v.busy = 0;
    QvWramWrite16(s->wram, 0x7E1180 + 2 * uint32_t(n), (uint32_t(f2) + s->tableSize) & 0xFFFF);
    QvVmSkipSet(s, n, 0);
    QvVmMoveReset(s, n);
  }
  // Tried even when function 2 was not started.
  QvFieldObjPush(s, n);
}

// A note of the previous tick.
static bool Last(int32_t noted, uint32_t tick, uint32_t now) { return noted && tick == now - 1; }

int QvVmPlayerControlOp(QvFieldState* s, int n, int32_t at, uint8_t op) {
  QvVmObject& v = s->vm[n];
  if (op == 0xB2) {
    v.ip = at;
    return kQvVmYield;
  }
  QvFieldEngine* e = QvFieldEngineGet();
  QvFieldLeadNotes& notes = e->notes;
  QvWram* w = s->wram;
  const uint32_t o2 = 2 * uint32_t(n);
  const uint32_t now = e->tick;
  const bool lead = n == s->leadIndex;
  const bool scripted = QvWramRead8(w, 0x7E0138) != 0;
  // Host notes count only on the tick after they were made, and a move takes precedence over a
  // walk.
  const bool move = !scripted && s->mode[n] == 0 && lead && Last(notes.moveNoted, notes.moveTick, now);
  const bool walk = !move && lead && Last(notes.walkNoted, notes.walkTick, now);

  bool follow = true;  // steps 4 and 5: the host's walk and move
  if (e->romLen > 0x10000 && !scripted && !(lead && Last(notes.holdNoted, notes.holdTick, now))) {
    const bool control = Last(notes.controlNoted, notes.controlTick, now);
    const uint8_t box = QvWramRead8(w, 0x7E0162), lock = QvWramRead8(w, 0x7E011F);
    if (!control && !move && !walk && box == 0 && lock != 0) {
      follow = false;
    } else if (s->mode[n] == 0) {
      const int phase = QvFieldPhase(s);
      if (!move && !walk && (phase == 0 || phase == 4)) {
        if ((!control && (box != 0 || lock == 0)) || (control && notes.controlLock)) {
          QvWramWrite8(w, 0x7E1D2C, 0);
          QvWramWrite8(w, 0x7E1D2D, 0);
        }
      }
      // The animation step may leave $1680 unchanged; the sprite is refreshed and the change
      // counted only when it differs.
      const uint16_t before = QvWramRead16(w, 0x7E1680 + o2);
      const QvFieldEngineHooks& h = e->hooks;
      if (h.objAnimStep) h.objAnimStep(h.user, s, n);
      else QvFieldObjAnimStep(w, e->rom, e->romLen, int(o2));
      if (QvWramRead16(w, 0x7E1680 + o2) != before) {
        if (h.spriteRefresh) h.spriteRefresh(h.user, s, n);
        s->objects[n].animChanges++;
      }
      if (!move && !walk) follow = false;
      else s->objects[n].facing = QvWramRead8(w, 0x7E1600 + o2) & 3;
    }
  }
  if (follow) {
    if (walk) notes.walkNoted = 0;
    if (move) {
      // The old position must be noted before QvFieldObjPlace overwrites it; clearing moveNoted
      // makes the move apply once.
      notes.placeTick = now - 1;
      notes.placeX = s->posX[n];
      notes.placeY = s->posY[n];
      notes.placePending = 1;
      notes.placeAlways = 0;
      notes.moveNoted = 0;
      QvFieldObjPlace(s, n, notes.moveX, notes.moveY);
    }
  }
  if (!scripted && s->mode[n] == 0 && lead) {
    notes.atControl = 1;
    notes.redirected = 0;
  }
  const int t = s->touchTarget;
  if (t >= 0 && t < s->objectCount && !scripted && s->mode[n] == 0) QvFieldObjTouch(s, t);
  // $AF goes on after one frame at player control, unless the touch just
  // started another function on the object itself.
  if (op == 0xAF && v.ip == at) v.ip = at + 1;
  return kQvVmYield;
}
