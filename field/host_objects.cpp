/*
 * Answers the host's questions about single objects and carries out its requests on them. An
 * object's data is spread over the object record, the script machine's record and work-RAM words
 * at twice the index, so some setters write more than one place. Talk and call requests only set
 * up the script machine; the scripts do not run here.
 */
#include "field/host_objects.h"

#include "field/field_state.h"
#include "field/object_box.h"
#include "field/object_palettes.h"
#include "field/vm.h"
#include "field/wram.h"

// Tests the array size as well as the object count, so a count above the array size cannot lead to
// an index past its end. A state without an image fails too, which lets callers read work RAM
// straight after this check.
static bool Valid(const QvFieldState* s, int n) {
  return s && s->wram && n >= 0 && n < s->objectCount && n < kQvFieldObjectMax;
}

static uint8_t Ram(const QvFieldState* s, uint32_t addr) { return QvWramRead8(s->wram, addr); }

int32_t QvFieldObjCount(const QvFieldState* s) { return s ? s->objectCount : 0; }

int QvFieldObjPosGet(const QvFieldState* s, int n, double* x, double* y) {
  const bool placed = Valid(s, n) && s->objects[n].placed;
  if (x) *x = placed ? s->posX[n] : 0;
  if (y) *y = placed ? s->posY[n] : 0;
  return placed ? 1 : 0;
}

void QvFieldObjPlaceInt(QvFieldState* s, int n, int32_t x, int32_t y) {
  if (Valid(s, n)) QvFieldObjPlace(s, n, double(x), double(y));
}

// Talk and touch need the object on the map and a function that does
// something.
static int CanStart(const QvFieldState* s, int n, int f) {
  if (!Valid(s, n)) return 0;
  const QvFieldObject& o = s->objects[n];
  if (o.removed || !o.placed || Ram(s, 0x7E0F00 + 2 * uint32_t(n)) == 0) return 0;
  const int32_t at = QvVmFuncStart(s, n, f);
  // A function whose first op is $00 counts as one that does nothing.
  return at >= 0 && at < s->codeLen && s->code[at] != 0x00;
}

int QvFieldObjCanTalk(const QvFieldState* s, int n) { return CanStart(s, n, 1); }
int QvFieldObjCanTouch(const QvFieldState* s, int n) { return CanStart(s, n, 2); }

void QvFieldObjTalk(QvFieldState* s, int n) {
  if (!Valid(s, n)) return;
  QvVmObject& v = s->vm[n];
  // Both refusals come before the first write, so a refused talk leaves the object as it was.
  if (!QvFieldObjEnabled(s->wram, n, v.level, 2)) return;
  // A function 1 outside the code would leave the object at level 1 with
  // nothing to run, its own work never resumed.
  const int32_t f1 = QvVmFuncStart(s, n, 1);
  if (f1 < 0 || f1 >= s->codeLen) return;
  // Must precede the new position below, which overwrites the running one. An object that is not
  // running, or whose level is out of range, has nothing saved.
  if (v.ip >= 0 && v.level >= 0 && v.level < kQvVmLevels) v.savedIp[v.level] = QvVmObjResumePos(&v);
  v.ip = f1;
  v.level = 1;
  v.busy = 0;
  QvVmSkipSet(s, n, 0);
  QvVmMoveReset(s, n);
}

void QvFieldObjCall(QvFieldState* s, int n, int f, int level) {
  if (Valid(s, n)) QvVmCall(s, n, f, level);
}

int QvFieldObjFacingFind(const QvFieldState* s, int asker, int direction) {
  if (!Valid(s, asker)) return -1;
  const QvWram* w = s->wram;
  const uint32_t a2 = 2 * uint32_t(asker);
  const uint16_t ax = QvWramRead16(w, 0x7E1800 + a2), ay = QvWramRead16(w, 0x7E1880 + a2);
  const int count = s->objectCount < kQvFieldObjectMax ? s->objectCount : kQvFieldObjectMax;
  // Stops above 0, so object 0 is never found. When several objects lie in the box, the highest
  // index wins.
  for (int n = count - 1; n >= 1; n--) {
    // The asker never finds itself, whatever its mode.
    if (n == asker) continue;
    const uint32_t o2 = 2 * uint32_t(n);
    if (!s->objects[n].placed || Ram(s, 0x7E0F00 + o2) == 0) continue;
    const uint8_t mode = Ram(s, 0x7E1100 + o2);
    if (mode & 0x80) continue;
    // For asker 3, object 5 gives 1 and object 2 gives 0, unless object 2 has mode 7, which gives
    // 1 whatever the order.
    const int ahead = mode == 7 || asker < n ? 1 : 0;
    if (QvFieldTalkBoxHit(ax, ay, QvWramRead16(w, 0x7E1800 + o2), QvWramRead16(w, 0x7E1880 + o2), ahead, direction & 3))
      return n;
  }
  return -1;
}

int32_t QvFieldObjScriptPos(const QvFieldState* s, int n, int32_t* level) {
  if (level) *level = Valid(s, n) ? s->vm[n].level : -1;
  if (!Valid(s, n)) return -1;
  const QvVmObject& v = s->vm[n];
  const int32_t at = QvVmObjResumePos(&v);
  if (v.level >= kQvVmIdleLevel || at < 0) return -1;
  // Wraps at 16 bits: offset $FFF0 with a table size of $20 gives $0010.
  return int32_t((uint32_t(at) + s->tableSize) & 0xFFFF);
}

void QvFieldObjAnimNote(QvFieldState* s, int n, int32_t mode, int32_t number) {
  if (!Valid(s, n)) return;
  QvFieldObject& o = s->objects[n];
  // Repeating the same pair is not counted, so the change count moves only when the mode or number
  // differs.
  if (o.animMode == mode && o.animNumber == number) return;
  o.animMode = mode;
  o.animNumber = number;
  o.animChanges++;
}

int32_t QvFieldObjMode(const QvFieldState* s, int n) { return Valid(s, n) ? s->mode[n] : -1; }
int32_t QvFieldObjMoveAnim(const QvFieldState* s, int n) { return Valid(s, n) ? s->objects[n].moveAnim : 0; }
int32_t QvFieldObjMoveTask(const QvFieldState* s, int n) { return Valid(s, n) ? s->moveTask[n] : 0; }
int32_t QvFieldObjSolid(const QvFieldState* s, int n) { return Valid(s, n) ? s->objects[n].solid : 1; }
int32_t QvFieldObjStencilFlag(const QvFieldState* s, int n) { return Valid(s, n) ? s->objects[n].stencil : 0; }
int32_t QvFieldObjSlideActive(const QvFieldState* s, int n) { return Valid(s, n) ? s->slideActive[n] : 0; }

int32_t QvFieldObjPrio(const QvFieldState* s, int n) {
  return Valid(s, n) ? Ram(s, 0x7E0F80 + 2 * uint32_t(n)) : 128;
}

int32_t QvFieldObjPlayerControlled(const QvFieldState* s, int n) { return Valid(s, n) ? s->pcWait[n] : 0; }

int32_t QvFieldObjBusy(const QvFieldState* s, int n) {
  return Valid(s, n) && s->vm[n].ip >= 0 && s->vm[n].level <= 6 ? 1 : 0;
}

void QvFieldObjFaceSet(QvFieldState* s, int n, int32_t facing) {
  if (!Valid(s, n)) return;
  // The record and the work-RAM byte take the same two bits and must stay equal; 6 is stored as 2
  // in both.
  s->objects[n].facing = facing & 3;
  QvWramWrite8(s->wram, 0x7E1600 + 2 * uint32_t(n), uint32_t(facing) & 3);
}

void QvFieldObjBattleHide(QvFieldState* s, int n) {
  if (!Valid(s, n)) return;
  const uint32_t o2 = 2 * uint32_t(n);
  s->objects[n].drawState = 2;
  s->objects[n].scriptOff = 1;
  QvWramWrite8(s->wram, 0x7E1A81 + o2, 0);
  // Only bit 7 is added; the other bits of the byte are kept.
  QvWramWrite8(s->wram, 0x7E1000 + o2, Ram(s, 0x7E1000 + o2) | 0x80u);
}

int QvFieldObjPaletteAssign(QvFieldState* s, int n) {
  if (!Valid(s, n) || !s->wram) return 0;
  return QvFieldPalAssign(s->wram, n);
}

void QvFieldTouchTargetSet(QvFieldState* s, int n) {
  // -1 skips the object check, so the target can be cleared even on a state without an image.
  if (!s || (n != -1 && !Valid(s, n))) return;
  s->touchTarget = n;
}
