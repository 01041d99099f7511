#include "field/object_move.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/env_switch.h"
#include "field/field_state.h"
#include "field/field_tick.h"
#include "field/move_tables.h"
#include "field/object_box.h"
#include "field/object_move_c0.h"
#include "field/object_place.h"
#include "field/object_steps.h"
#include "field/vm.h"
#include "field/wram.h"

static QvEnvSwitch g_traceSw{"QV_MVTRACE"};
// The traced object as read from the switch: every move op asks for it, and
// the number is parsed once, as the switch's value is read once.
static long g_traced = -1;
static bool g_tracedRead = false;
static int32_t g_gateChecks = 0, g_gateSkipped = 0, g_gateBlocked = 0;

void QvFieldMoveTestReset() {
  QvEnvForget(&g_traceSw);
  g_tracedRead = false;
  g_gateChecks = g_gateSkipped = g_gateBlocked = 0;
}

static bool ObjectIn(const QvFieldState* s, int n) {
  return s && s->wram && n >= 0 && n < s->objectCount && n < kQvFieldObjectMax;
}

// A position in pixels as the game's 1/16-pixel value, floored; 0 for one
// no word could hold.
static int64_t Sixteenths(double pixels) {
  const double v = std::floor(pixels * 16.0);
  return (v > -2147483648.0 && v < 2147483647.0) ? int64_t(v) : 0;
}

// A pixel value as an int, truncated (0 for one no int holds).
static int32_t TruncInt(double v) {
  return (v > -2147483648.0 && v < 2147483647.0) ? int32_t(v) : 0;
}

// Operand byte k of the op at code offset at; 0 outside the code.
static uint8_t Operand(const QvFieldState* s, int32_t at, int k) {
  const int64_t i = int64_t(at) + k;
  return (i >= 0 && i < s->codeLen) ? s->code[i] : 0;
}

// The facing in the record and in $1600+2n.
static uint8_t FacingTable(int direction) { return QvFieldMoveTables()[kQvMoveFacingTableAt + (direction & 0xFF)]; }

static long TracedObject() {
  if (!g_tracedRead) {
    g_traced = QvEnvLong(&g_traceSw, -1);
    g_tracedRead = true;
  }
  return g_traced;
}

// The move ops' trace: the line only for the traced object.
static void Trace(const QvFieldState* s, int n, uint8_t op, int32_t at, const char* label) {
  if (TracedObject() == n) QvFieldMoveTrace(s, n, op, at, label);
}

int QvFieldMoveTrace(const QvFieldState* s, int n, uint8_t op, int32_t at, const char* label) {
  if (!s || TracedObject() != n || n < 0 || n >= kQvFieldObjectMax) return 1;
  printf("mv[%d] %-7s op=%02X @%04X cyc=%d task=%d mspd=%02X mode=%02X b00=%d pos=(%.2f,%.2f) v=(%.3f,%.3f) "
         "moveAnim=%d c1C81=%02X\n",
         n, label, unsigned(op), unsigned(at) & 0xFFFF, int(s->moveCycles[n]), int(s->moveTask[n]),
         unsigned(s->moveSpeed[n]) & 0xFF, unsigned(s->mode[n]) & 0xFF, int(s->moveStop[n]), s->posX[n], s->posY[n],
         s->velX[n], s->velY[n], int(s->objects[n].moveAnim), unsigned(s->arrivalOptions[n]) & 0xFF);
  return 1;
}

// ---- Steps ----

void QvFieldMoveIssue(QvFieldState* s, int n, int direction, int frames, int turn) {
  if (!ObjectIn(s, n)) return;
  const int d = direction & 0xFF;
  s->velX[n] = QvFieldSinScale(s->moveSpeed[n], (d + 64) & 0xFF) / 16.0;
  s->velY[n] = QvFieldSinScale(s->moveSpeed[n], d) / 16.0;
  s->moveCycles[n] = frames > 0 ? frames : 1;
  QvWramWrite8(s->wram, 0x7E1A01 + 2 * uint32_t(n), uint32_t(s->moveCycles[n]));
  if (turn) QvFieldObjFacingWrite(s, n, FacingTable(d));
}

void QvFieldMoveCommit(QvFieldState* s, int n, int animate) {
  if (!ObjectIn(s, n)) return;
  QvWram* w = s->wram;
  const uint32_t o2 = 2 * uint32_t(n);
  const int32_t vxi = TruncInt(s->velX[n] * 16.0), vyi = TruncInt(s->velY[n] * 16.0);
  QvFieldMovePrio(s, n, vxi, vyi);
  QvWramWrite8(w, 0x7E1900 + o2, uint32_t(vxi));
  QvWramWrite8(w, 0x7E1980 + o2, uint32_t(vyi));
  if (animate) {
    QvFieldWalkSelect(w, n);
    QvFieldObjAnimMirror(&s->objects[n], w, int(o2));
  }
}

void QvFieldWalkStop(QvFieldState* s, int n) {
  if (!ObjectIn(s, n)) return;
  QvWram* w = s->wram;
  const uint32_t o2 = 2 * uint32_t(n);
  if (QvWramRead8(w, 0x7E1780 + o2) != 0 || QvWramRead8(w, 0x7E1680 + o2) == 0) return;
  QvWramWrite8(w, 0x7E1680 + o2, 0);
  QvWramWrite8(w, 0x7E1681 + o2, 0);
  QvWramWrite8(w, 0x7E1601 + o2, 0);
  QvFieldObjAnimMirror(&s->objects[n], w, int(o2));
}

int QvFieldMoveProbe(QvFieldState* s, int n, double xOffset) {
  if (!ObjectIn(s, n)) return 0;
  if (s->velX[n] == 0.0 && s->velY[n] == 0.0) return 0;
  const double offset = s->velX[n] == 0.0 ? xOffset : 0.0;
  int32_t tx = TruncInt(std::floor(s->posX[n] + s->velX[n] + offset)) >> 4;
  int32_t ty = TruncInt(s->posY[n] + s->velY[n]) >> 4;
  const uint8_t mx = QvWramRead8(s->wram, 0x7E1D1E), my = QvWramRead8(s->wram, 0x7E1D1F);
  if (mx && my) {
    tx &= mx;
    ty &= my;
  }
  if (!s->collisionHook) return 0;
  return s->collisionHook(s->collisionHookCtx, tx, ty) ? 1 : 0;
}

static int Gate(QvFieldState* s, int n, int direction, int facing) {
  g_gateChecks++;
  const uint32_t o2 = 2 * uint32_t(n);
  if (!QvWramRead8(s->wram, 0x7E0F00 + o2) || !(QvWramRead8(s->wram, 0x7E1C80 + o2) & 0x02)) {
    g_gateSkipped++;
    return direction;
  }
  if (!QvFieldBumpTest(s->wram, s->objectCount, n, facing, nullptr, nullptr)) return direction;
  g_gateBlocked++;
  return (direction + 48) & 0xFF;
}

int QvFieldMoveGate(QvFieldState* s, int n, int direction) {
  if (!ObjectIn(s, n)) return direction;
  return Gate(s, n, direction, FacingTable(direction) & 3);
}

int QvFieldMoveGateFacing(QvFieldState* s, int n, int direction) {
  if (!ObjectIn(s, n)) return direction;
  return Gate(s, n, direction, QvWramRead8(s->wram, 0x7E1600 + 2 * uint32_t(n)) & 3);
}

void QvFieldMoveGateCounts(int32_t* checks, int32_t* skipped, int32_t* blocked) {
  if (checks) *checks = g_gateChecks;
  if (skipped) *skipped = g_gateSkipped;
  if (blocked) *blocked = g_gateBlocked;
}

int32_t QvFieldMoveGateStateBlock(void* buffer, int save) {
  int32_t* const counts[3] = {&g_gateChecks, &g_gateSkipped, &g_gateBlocked};
  constexpr int32_t size = int32_t(3 * sizeof(int32_t));
  if (!buffer) return size;
  uint8_t* b = static_cast<uint8_t*>(buffer);
  for (int k = 0; k < 3; k++) {
    if (save) memcpy(b + k * sizeof(int32_t), counts[k], sizeof(int32_t));
    else memcpy(counts[k], b + k * sizeof(int32_t), sizeof(int32_t));
  }
  return size;
}

static void Animate(QvFieldState* s, int n) {
  QvFieldWalkSelect(s->wram, n);
  QvFieldObjAnimMirror(&s->objects[n], s->wram, 2 * n);
}

int QvFieldMoveNudge(QvFieldState* s, int n, int t, int animate) {
  if (!ObjectIn(s, n) || t < 0 || t >= s->objectCount) return 0;
  QvWram* w = s->wram;
  const uint32_t o2 = 2 * uint32_t(n);
  QvWramWrite16(w, 0x7E01E9, 2 * uint32_t(t));
  // The game's step toward leaves the step's bytes in $1900/$1980+2n,
  // $1A01+2n and $7F:0B00+2n; the record follows them.
  if (!QvFieldObjStepToward(w, int(o2))) return 0;
  s->velX[n] = int8_t(QvWramRead8(w, 0x7E1900 + o2)) / 16.0;
  s->velY[n] = int8_t(QvWramRead8(w, 0x7E1980 + o2)) / 16.0;
  s->moveCycles[n] = QvWramRead8(w, 0x7E1A01 + o2);
  s->moveStop[n] = QvWramRead8(w, 0x7F0B00 + o2);
  s->moveTask[n] = 1;
  if (animate) Animate(s, n);
  return 1;
}

int QvFieldMoveAlign(QvFieldState* s, int n, int animate) {
  if (!ObjectIn(s, n)) return 0;
  QvWram* w = s->wram;
  const uint32_t o2 = 2 * uint32_t(n);
  const int cx = int(Sixteenths(s->posX[n]) & 0xF0), cy = int(Sixteenths(s->posY[n]) & 0xF0);
  QvWramWrite8(w, 0x7E1900 + o2, cx == 0x80 ? 0 : cx < 0x90 ? 16 : 240);
  QvWramWrite8(w, 0x7E1980 + o2, cy == 0xF0 ? 0 : 16);
  if (cx == 0x80 && cy == 0xF0) return 0;
  s->velX[n] = cx == 0x80 ? 0.0 : cx < 0x80 ? 1.0 : -1.0;
  s->velY[n] = cy != 0xF0 ? 1.0 : 0.0;
  s->moveCycles[n] = 1;
  s->moveTask[n] = 1;
  QvWramWrite8(w, 0x7E1A01 + o2, 1);
  if (animate) Animate(s, n);
  return 1;
}

// ---- The movement ops ----

static bool IsMoveOp(uint8_t op) {
  switch (op) {
    case 0x8F: case 0x92: case 0x94: case 0x95: case 0x96: case 0x97: case 0x98: case 0x99: case 0x9A:
    case 0x9C: case 0x9D: case 0x9E: case 0x9F: case 0xA0: case 0xA1: case 0xB5: case 0xB6:
      return true;
    default:
      return false;
  }
}

// $9E-$A1 move without turning or walking.
static bool Silent(uint8_t op) { return op >= 0x9E && op <= 0xA1; }

// 8-bit tile coordinates within one of each other (0 and 255 are neighbours).
static bool Near(uint8_t a, uint8_t b) {
  const uint8_t d = uint8_t(a - b);
  return d == 0 || d == 1 || d == 0xFF;
}

// C0/4E73 movehdg, C0/4EC7 slide, C0/4F0A movehdgind: one step along the
// operand's heading for the operand's frames; the op ends when it is done.
static int Heading(QvFieldState* s, int n, int32_t at, uint8_t op) {
  if (s->moveTask[n]) {
    s->moveTask[n] = 0;
    s->slideActive[n] = 0;
    QvFieldWalkStop(s, n);
    return 0;
  }
  uint8_t direction = Operand(s, at, 1), frames = Operand(s, at, 2);
  if (op == 0x9D) {
    direction = QvWramRead8(s->wram, 0x7F0200 + 2 * uint32_t(direction));
    frames = QvWramRead8(s->wram, 0x7F0200 + 2 * uint32_t(frames));
  }
  const bool walk = op == 0x92;
  QvFieldMoveIssue(s, n, direction, frames, walk);
  QvFieldMoveCommit(s, n, walk);
  s->moveStop[n] = -128;
  s->slideActive[n] = walk ? 0 : 1;
  s->moveTask[n] = 1;
  return 1;
}

// An object target that cannot be walked to ends the op quietly; $B5 and
// $B6 still never finish.
static int TargetGone(QvFieldState* s, int n, uint8_t op, bool stopWalk) {
  s->moveTask[n] = 0;
  if (stopWalk) QvFieldWalkStop(s, n);
  return (op == 0xB5 || op == 0xB6) ? 1 : 0;
}

// C0/5215 movetoactor, C0/5410, C0/4F61 movetile, C0/5084, C0/534A,
// C0/550E, C0/52C0, C0/54F5, C0/5191, C0/5429 movetopc, C0/3546, C0/354F:
// one step toward an object, a party member or a tile, until the arrival
// rule of the op ends it.
static int Target(QvFieldState* s, int n, int32_t at, uint8_t op) {
  QvWram* w = s->wram;
  s->slideActive[n] = 0;
  if (op == 0xB5 || op == 0xB6) QvWramWrite16(w, 0x7E01E3, (uint32_t(at) + s->tableSize) & 0xFFFF);

  uint8_t tx = 0, ty = 0;
  int t = -1;
  switch (op) {
    case 0x94: case 0x98: case 0x9E: case 0xB5:
    case 0x8F: case 0x95: case 0x99: case 0x9F: case 0xB6: {
      const bool slot = op == 0x8F || op == 0x95 || op == 0x99 || op == 0x9F || op == 0xB6;
      const uint8_t b1 = Operand(s, at, 1);
      const uint32_t offset = slot ? QvVmSlotObject(s, op, b1) : b1;
      if (QvWramRead8(w, 0x7E1100 + offset) & 0x80) return TargetGone(s, n, op, !Silent(op));
      const int object = int(offset / 2);
      if (object >= s->objectCount || !s->objects[object].placed) return TargetGone(s, n, op, false);
      tx = QvWramRead8(w, 0x7E1801 + offset);
      ty = QvWramRead8(w, 0x7E1881 + offset);
      t = object;
      break;
    }
    case 0x96: case 0x9A: case 0xA0:
      tx = Operand(s, at, 1);
      ty = Operand(s, at, 2);
      break;
    default:  // $97, $A1
      tx = QvWramRead8(w, 0x7F0200 + 2 * uint32_t(Operand(s, at, 1)));
      ty = QvWramRead8(w, 0x7F0200 + 2 * uint32_t(Operand(s, at, 2)));
      break;
  }

  const uint8_t mx = uint8_t((Sixteenths(s->posX[n]) >> 8) & 0xFF);
  const uint8_t my = uint8_t((Sixteenths(s->posY[n]) >> 8) & 0xFF);
  const bool adjacent = Near(my, ty) && Near(mx, tx);
  const bool atTile = mx == tx && my == ty;
  const int dx = int(tx) - int(mx), dy = int(ty) - int(my);
  const bool nudges = (s->arrivalOptions[n] & 0x02) != 0, aligns = (s->arrivalOptions[n] & 0x01) != 0;

  switch (op) {
    case 0x94: case 0x95: case 0x98: case 0x99: case 0x9E: case 0x9F:
      if (!adjacent) break;
      if (nudges && QvFieldMoveNudge(s, n, t, !Silent(op))) return 1;
      s->moveTask[n] = 0;
      if (!Silent(op)) QvFieldWalkStop(s, n);
      return 0;
    case 0x8F: {
      // Near the lead, or anywhere inside the view, is far enough.
      const uint8_t col = uint8_t(mx - (QvWramRead8(w, 0x7E1D0A) >> 1));
      const uint8_t row = uint8_t(my - (QvWramRead8(w, 0x7E1D0E) >> 1));
      if (adjacent || (col >= 2 && col <= 13 && row >= 2 && row <= 12)) {
        s->moveTask[n] = 0;
        QvFieldWalkStop(s, n);
        return 0;
      }
      break;
    }
    case 0xA0:
      if (!atTile) break;
      if (aligns && QvFieldMoveAlign(s, n, 0)) return 1;
      s->moveTask[n] = 0;
      return 0;
    case 0x96: case 0x97: case 0x9A: case 0xA1:
      if (!atTile) break;
      if (op != 0xA1) {
        if (aligns && QvFieldMoveAlign(s, n, 1)) return 1;
        s->moveTask[n] = 0;
        QvFieldWalkStop(s, n);
        return 0;
      }
      if (aligns && QvFieldMoveAlign(s, n, 0)) return 1;
      s->moveTask[n] = 0;
      return 0;
    default:  // $B5, $B6 follow for good
      if (!adjacent) break;
      if (!(nudges && QvFieldMoveNudge(s, n, t, 1))) {
        s->moveTask[n] = 0;
        QvFieldWalkStop(s, n);
      }
      return 1;
  }

  if ((op == 0x96 || op == 0x97 || op == 0x9A) && !s->moveTask[n]) {
    // The first step of a walk to a tile turns the object toward it.
    const int d = QvFieldDirection(dx, dy);
    QvFieldObjFacingWrite(s, n, FacingTable(d));
    s->moveHeading[n] = d;
    s->moveTask[n] = 1;
  }

  const int heading = QvFieldDirection(dx, dy);
  s->moveHeading[n] = heading;
  const int direction = Silent(op) ? QvFieldMoveGateFacing(s, n, heading) : QvFieldMoveGate(s, n, heading);
  int frames;
  if (op == 0x9A) {
    frames = Operand(s, at, 3);
  } else if (op == 0x98 || op == 0x99) {
    frames = Operand(s, at, 2);
  } else {
    frames = s->objects[n].moveAnim > 1 ? s->objects[n].moveAnim : 1;
    if (s->objects[n].scriptOff) frames |= 0x80;
  }
  QvFieldMoveIssue(s, n, direction, frames, !Silent(op));
  Trace(s, n, op, at, "issued");

  if (s->probeFlag[n] && s->collisionHook && QvFieldMoveProbe(s, n, 0.0)) {
    // Blocked: one random direction, and standing still when that is
    // blocked as well.
    const double wasX = s->velX[n];
    QvFieldMoveIssue(s, n, QvFieldRandomDir(w), frames, 0);
    if (QvFieldMoveProbe(s, n, wasX < 0.0 ? -16.0 : 0.0)) {
      s->velX[n] = 0.0;
      s->velY[n] = 0.0;
    }
  }

  s->moveStop[n] = int8_t(uint8_t(s->moveCycles[n]));
  QvFieldMoveCommit(s, n, !Silent(op));
  s->moveTask[n] = 1;
  return 1;
}

// QvFieldMoveOp once its walk is not under way: out of line, so that a
// walker's every frame (the walk under way) ends inside the move run.
__attribute__((noinline)) static int MoveOpStart(QvFieldState* s, int n, int32_t at, uint8_t op) {
  if ((op == 0x98 || op == 0x99) && s->moveTask[n]) {
    s->moveTask[n] = 0;
    return 0;
  }
  if (op == 0x9A && s->moveTask[n]) {
    s->moveTask[n] = 0;
    QvFieldWalkStop(s, n);
    return 0;
  }
  if (op != 0x9C && op != 0x9D && !Silent(op)) {
    // A fixed frame gives way to the walk in the record.
    QvFieldObject& o = s->objects[n];
    if (o.animMode == 3) {
      o.animChanges++;
      o.animMode = o.animNumber >= 0 ? 1 : 0;
    }
  }
  if (op == 0x92 || op == 0x9C || op == 0x9D) return Heading(s, n, at, op);
  return Target(s, n, at, op);
}

static inline int MoveOp(QvFieldState* s, int n, int32_t at, uint8_t op) {
  if (!ObjectIn(s, n) || !IsMoveOp(op)) return 0;
  QvWram* w = s->wram;
  const uint32_t o2 = 2 * uint32_t(n);
  Trace(s, n, op, at, "enter");
  QvFieldTickValues* tick = QvFieldTickValuesGet();
  tick->forcedMove[n] = 0;

  if (!s->objects[n].placed) {
    // Only the following ops walk an object that has no place: from the
    // game's position words.
    if (op != 0xB5 && op != 0xB6) return 0;
    s->posX[n] = QvWramRead16(w, 0x7E1800 + o2) / 16.0;
    s->posY[n] = QvWramRead16(w, 0x7E1880 + o2) / 16.0;
    tick->forcedMove[n] = 1;
  }
  if (s->moveCycles[n] > 0) return 1;
  return MoveOpStart(s, n, at, op);
}

int QvFieldMoveOp(QvFieldState* s, int n, int32_t at, uint8_t op) { return MoveOp(s, n, at, op); }

int QvFieldMoveRun(QvFieldState* s, int n, int32_t at, int32_t len) {
  if (!s || n < 0 || n >= s->objectCount || n >= kQvFieldObjectMax) return kQvVmYield;
  if (at < 0 || at >= s->codeLen) return kQvVmUnrouted;
  const uint8_t op = s->code[at];
  if (!IsMoveOp(op)) return kQvVmUnrouted;
  if (MoveOp(s, n, at, op)) {
    s->vm[n].ip = at;
    return kQvVmYield;
  }
  s->vm[n].ip = at + len;
  return kQvVmGoOn;
}

