// The movement think: once per battle frame, while no action plays, each
// enemy slot counts its think timer down and, when it runs out, the handler
// of the slot's movement mode picks a bearing and plans one step of 8 units
// to a new movement base, tests it against the grid and the other bodies,
// and starts a segment (the tick carries it out) or turns aside.
#include <cstdio>

#include "base/env_switch.h"
#include "battle/ai_areas.h"
#include "battle/battle_geometry.h"
#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "battle/combatant_movement.h"
#include "data/rom_image.h"
#include "data/rom_view.h"
#include "data/table_registry.h"
#include "field/wram.h"

namespace {

QvEnvSwitch g_mvTrace{"QV_BATTLE_MVTRACE"};
QvEnvSwitch g_faceTrace{"QV_BATTLE_FACETRACE"};

constexpr uint8_t kStep = 8;  // every planned step is 8 units long

uint8_t X(const QvWram* w, int32_t c) { return QvBattleRd8(w, 0x1D0C + uint32_t(c)); }
uint8_t Y(const QvWram* w, int32_t c) { return QvBattleRd8(w, 0x1D23 + uint32_t(c)); }
uint8_t SlotRd(const QvWram* w, uint32_t base, int32_t j) { return QvBattleRd8(w, base + uint32_t(j)); }
void SlotWr(QvWram* w, uint32_t base, int32_t j, uint32_t v) { QvBattleWr8(w, base + uint32_t(j), v); }

// The combatant slot j heads for: 0-10, or -1 when its target byte names no
// combatant (0xFF, the slot itself, or a byte past the eleven combatants,
// which would index the per-combatant arrays outside their entries).
int32_t TargetOf(const QvWram* w, int32_t j) {
  const uint8_t t = SlotRd(w, 0x9752, j);
  return t <= 10 ? int32_t(t) : -1;
}

// The modes whose target may be the slot itself.
int32_t TargetOrSelf(const QvWram* w, int32_t j) {
  const int32_t t = TargetOf(w, j);
  return t >= 0 ? t : j + 3;
}

// An approach, return or orbit without a combatant to head for holds the
// slot still; it says so once a battle per slot.
void HoldNoTarget(QvBattleContext* ctx, int32_t j, uint8_t mode) {
  SlotWr(ctx->wram, 0x98A7, j, 0);
  if (ctx->moveNoTargetSaid & (1 << j)) return;
  ctx->moveNoTargetSaid |= 1 << j;
  if (QvBattleTraceOn())
    fprintf(stderr, "mvhold f%d slot%d mode%d target%02X (no combatant, held)\n", ctx->frame, j, mode,
            unsigned(SlotRd(ctx->wram, 0x9752, j)));
}

void SegStartSet(QvWram* w, int32_t j) {
  SlotWr(w, 0x98AF, j, X(w, j + 3));
  SlotWr(w, 0x98B7, j, Y(w, j + 3));
}

// A step's Y and X ($8C, $8E) from the ROM's sines, with $AE = 8.
void StepBytes(QvWram* w, uint8_t bearing) {
  QvBattleWr8(w, 0xAE, kStep);
  QvBattleWr8(w, 0x8C, QvBattleRomSinScale(w, bearing));
  QvBattleWr8(w, 0x8E, QvBattleRomSinScale(w, uint8_t(bearing + 64)));
}

void FaceSet(QvBattleContext* ctx, int32_t j, uint8_t facing) {
  ctx->cmbFacing[j + 3] = facing;
  SlotWr(ctx->wram, 0x96DE, j, facing);
}

void Face(QvBattleContext* ctx, int32_t j, uint8_t bearing, const char* traceTail) {
  const uint8_t f = qvBattleFaceTab[bearing];
  FaceSet(ctx, j, f);
  if (traceTail && QvEnvOn(&g_faceTrace))
    fprintf(stderr, "battleface f%d slot%d bearing=%02X facing=%d%s\n", ctx->frame, j, unsigned(bearing), f,
            traceTail);
}

void SegTrace(const QvBattleContext* ctx, int32_t j, uint8_t mode) {
  if (!QvBattleMoveTraceOn()) return;
  const QvWram* w = ctx->wram;
  fprintf(stderr, "mvseg f%d slot%d start mode%d cad=%d period=%d step=%d angle=%d base=(%d,%d)\n", ctx->frame, j,
          mode, SlotRd(w, 0x9819, j), SlotRd(w, 0x9742, j), SlotRd(w, 0x98C2, j), SlotRd(w, 0x9786, j),
          SlotRd(w, 0x98AF, j), SlotRd(w, 0x98B7, j));
}

// A planned step's base and what it met.
struct Plan {
  uint8_t x, y;
  int32_t grid;   // 1 when the grid blocked it
  int32_t body;   // the combatant whose body it met, -1 none
  int32_t blocked;
};

// The planned step of the slot: the new base (live position + ($8E, $8C)),
// the box, the grid and, unless the grid blocked or bodies are ignored, the
// other bodies.
Plan PlanStep(QvBattleContext* ctx, int32_t j, int ignoreOccupied, int ignoreBodies) {
  QvWram* w = ctx->wram;
  const int32_t c = j + 3;
  Plan p{};
  p.x = uint8_t(X(w, c) + QvBattleRd8(w, 0x8E));
  p.y = uint8_t(Y(w, c) + QvBattleRd8(w, 0x8C));
  QvBattleWr8(w, 0xA039 + uint32_t(c), p.x);
  QvBattleWr8(w, 0xA050 + uint32_t(c), p.y);
  QvBattleWr8(w, 0x80, uint8_t(c));
  QvBattleWr8(w, 0x81, 0);
  QvBattleBodyBox(w, c);
  QvBattleWr8(w, 0x9875, ignoreOccupied ? 1 : 0);
  p.grid = QvBattleGridBlocked(w);
  p.body = -1;
  if (!p.grid && !ignoreBodies) {
    int32_t other = -1;
    if (QvBattleBodyOverlap(w, &other)) p.body = other;
  }
  p.blocked = p.grid || p.body >= 0;
  return p;
}

void BlockTrace(const QvBattleContext* ctx, int32_t j, const char* name, uint8_t mode, const Plan& p,
                const char* outcome) {
  if (!QvBattleMoveTraceOn()) return;
  const QvWram* w = ctx->wram;
  const uint32_t c = uint32_t(j + 3);
  fprintf(stderr, "mvblock f%d slot%d %s mode%d proj=(%d,%d) box=[%d..%d,%d..%d] grid=%d body=%d -> %s\n",
          ctx->frame, j, name, mode, p.x, p.y, QvBattleRd8(w, 0x975A + c), QvBattleRd8(w, 0x9770 + c),
          QvBattleRd8(w, 0x9765 + c), QvBattleRd8(w, 0x977B + c), p.grid, p.body, outcome);
}

void Clear(QvBattleContext* ctx, int32_t j, const char* name, uint8_t mode, const Plan& p) {
  BlockTrace(ctx, j, name, mode, p, "clear");
  SlotWr(ctx->wram, 0x98A7, j, 1);
  SegTrace(ctx, j, mode);
}

// The planned step of an approach, return or wander: a clear step starts
// the segment; a blocked one turns to the next axis direction clockwise and
// keeps that bearing for the next think.
void StepOrDeflect(QvBattleContext* ctx, int32_t j, const char* name, uint8_t mode, uint8_t bearing,
                   int ignoreOccupied, int ignoreBodies) {
  QvWram* w = ctx->wram;
  const Plan p = PlanStep(ctx, j, ignoreOccupied, ignoreBodies);
  if (!p.blocked) {
    SlotWr(w, 0x9791, j, 0);
    Clear(ctx, j, name, mode, p);
    return;
  }
  const uint8_t turned = uint8_t((bearing + 64) & 0xC0);
  SlotWr(w, 0x9786, j, turned);
  SlotWr(w, 0x9791, j, SlotRd(w, 0x9791, j) + 1u);
  SlotWr(w, 0x98A7, j, 0);
  char outcome[48];
  snprintf(outcome, sizeof outcome, "deflect bearing=%02X stored=%d", unsigned(turned), SlotRd(w, 0x9791, j));
  BlockTrace(ctx, j, name, mode, p, outcome);
}

void HandlerEnd(QvWram* w, int32_t j) {
  QvBattleWr8(w, 0x80, uint8_t(j + 3));
  QvBattleWr8(w, 0x81, 0);
}

// The planned step of an orbit or a formation, which turn their own way
// when blocked: a clear step starts the segment; a blocked one lets the mode
// turn (turn writes its bytes and the trace's outcome) and waits for the
// next think.
template <class Turn>
void StepOrTurn(QvBattleContext* ctx, int32_t j, const char* name, uint8_t mode, int ignore, Turn turn) {
  const Plan p = PlanStep(ctx, j, ignore, ignore);
  if (p.blocked) {
    char outcome[32];
    turn(outcome, sizeof outcome);
    BlockTrace(ctx, j, name, mode, p, outcome);
  } else {
    Clear(ctx, j, name, mode, p);
  }
  HandlerEnd(ctx->wram, j);
}

// The bearing of the return and orbit modes: the reference point lies at
// distance d from the target on the line to the slot; the slot heads out
// toward it, or back toward the target once it has crossed it. A deflected
// slot keeps its stored bearing (and reference point).
uint8_t RingBearing(QvBattleContext* ctx, int32_t j, int32_t t, uint8_t d, int trace) {
  QvWram* w = ctx->wram;
  if (SlotRd(w, 0x9791, j)) return SlotRd(w, 0x9786, j);
  const int32_t c = j + 3;
  const uint8_t tx = X(w, t), ty = Y(w, t), sx = X(w, c), sy = Y(w, c);
  QvBattleWr8(w, 0xD3, tx);
  QvBattleWr8(w, 0xD4, ty);
  QvBattleWr8(w, 0xD5, sx);
  QvBattleWr8(w, 0xD6, sy);
  SegStartSet(w, j);
  QvBattleWr8(w, 0xAE, d);
  const uint8_t b0 = QvBattleMoveSetup(w, tx, ty, sx, sy);
  const uint8_t rx = uint8_t(tx + QvBattleRomSinScale(w, uint8_t(b0 + 64)));
  const uint8_t ry = uint8_t(ty + QvBattleRomSinScale(w, b0));
  QvBattleWr8(w, 0x80, rx);
  QvBattleWr8(w, 0x82, ry);
  SlotWr(w, 0xA5E4, j, rx);
  SlotWr(w, 0xA5EC, j, ry);
  // The X borrow carries into the Y comparison, as the game subtracts.
  const int cX = sx < rx;
  const int cY = int32_t(sy) - int32_t(ry) - cX < 0;
  const uint8_t q = b0 >> 6;
  QvBattleWr8(w, 0x81, cX ? 0xFF : 0);
  QvBattleWr8(w, 0x83, cY ? 0xFF : 0);
  QvBattleWr8(w, 0x84, q);
  int crossed = 0;
  switch (q) {
    case 0: crossed = !cX || !cY; break;
    case 1: crossed = cX || !cY; break;
    case 2: crossed = cX || cY; break;
    default: crossed = !cX || cY; break;
  }
  if (trace && QvEnvOn(&g_faceTrace))
    fprintf(stderr, "ret-fresh f%d slot%d self=(%d,%d) tgt=(%d,%d) ang=%02X ref=(%d,%d) q%d cX%d cY%d crossed=%d\n",
            ctx->frame, j, sx, sy, tx, ty, unsigned(b0), rx, ry, q, cX, cY, crossed);
  return crossed ? uint8_t(b0 - 128) : b0;
}

// 1 when the slot's base is within the squared distance of the reference
// point, which becomes the base of the virtual combatant 11.
int NearReference(QvWram* w, int32_t j, int32_t threshold) {
  QvBattleWr8(w, 0xA044, SlotRd(w, 0xA5E4, j));
  QvBattleWr8(w, 0xA05B, SlotRd(w, 0xA5EC, j));
  QvBattleDistSq(w, j + 3, 11, threshold);
  return !(QvBattleRd8(w, 0x9872) & 0x80);
}

// Kind 0: after an arrival, the request is renewed once the target moves.
void Wait(QvBattleContext* ctx, int32_t j, uint8_t /*mode*/) {
  QvWram* w = ctx->wram;
  if (!SlotRd(w, 0x9829, j)) return;
  SlotWr(w, 0xA5FD, j, 0);
  const int32_t t = TargetOrSelf(w, j);
  if (X(w, t) != SlotRd(w, 0x9831, j) || Y(w, t) != SlotRd(w, 0x9839, j)) {
    SlotWr(w, 0x5E0D, j, SlotRd(w, 0x5E1D, j));
    SlotWr(w, 0x9829, j, 0);
  }
}

// Kind 1: walk up to the target until within the mode's distance.
void Approach(QvBattleContext* ctx, int32_t j, uint8_t mode) {
  QvWram* w = ctx->wram;
  const int32_t c = j + 3;
  SlotWr(w, 0xA5FD, j, 0);
  const int32_t t = TargetOf(w, j);
  if (t < 0) return HoldNoTarget(ctx, j, mode);
  uint8_t bearing;
  if (SlotRd(w, 0x9791, j)) {
    bearing = SlotRd(w, 0x9786, j);
  } else {
    SegStartSet(w, j);
    bearing = QvBattleMoveSetup(w, X(w, c), Y(w, c), X(w, t), Y(w, t));
  }
  SlotWr(w, 0x9786, j, bearing);
  StepBytes(w, bearing);
  Face(ctx, j, bearing, "");
  for (int32_t i : {t, c}) {
    QvBattleWr8(w, 0xA039 + uint32_t(i), X(w, i));
    QvBattleWr8(w, 0xA050 + uint32_t(i), Y(w, i));
  }
  const int32_t threshold = mode == 1 ? 1024 : mode == 2 ? 4096 : mode == 3 ? 16 : -1;
  int arrived = 1;
  if (threshold >= 0) {
    QvBattleDistSq(w, c, t, threshold);
    arrived = !(QvBattleRd8(w, 0x9872) & 0x80);
  }
  if (QvBattleMoveTraceOn()) {
    const long dx = long(X(w, c)) - X(w, t), dy = long(Y(w, c)) - Y(w, t);
    fprintf(stderr, "mvapproach f%d slot%d mode%d self=(%d,%d) tgt=(%d,%d) d2=%ld thr=%ld stored=%d -> %s\n",
            ctx->frame, j, mode, X(w, c), Y(w, c), X(w, t), Y(w, t), dy * dy + dx * dx, long(threshold),
            SlotRd(w, 0x9791, j), arrived ? "ARRIVED" : "step");
  }
  if (arrived)
    QvBattleMoveArrived(ctx, j, t);
  else
    StepOrDeflect(ctx, j, "approach", mode, bearing, mode == 3, mode == 3);
  HandlerEnd(w, j);
}

// Kind 2: one step straight toward the target; a blocked step arrives.
void Direct(QvBattleContext* ctx, int32_t j, uint8_t /*mode*/) {
  QvWram* w = ctx->wram;
  const int32_t c = j + 3;
  SlotWr(w, 0xA5FD, j, 0);
  SegStartSet(w, j);
  const int32_t t = TargetOrSelf(w, j);
  const uint8_t bearing = QvBattleBearing(X(w, c), Y(w, c), X(w, t), Y(w, t));
  if (QvBattleMoveStep(ctx, j, bearing, nullptr, nullptr)) QvBattleMoveArrived(ctx, j, t);
}

// Kind 3: along one axis (Y for mode 8) until level with the target within
// its 32-pixel band.
void Axis(QvBattleContext* ctx, int32_t j, uint8_t mode) {
  QvWram* w = ctx->wram;
  const int32_t c = j + 3;
  SlotWr(w, 0xA5FD, j, 0);
  SegStartSet(w, j);
  const int32_t t = TargetOrSelf(w, j);
  const int alongY = mode == 8;
  const uint8_t self = alongY ? Y(w, c) : X(w, c), target = alongY ? Y(w, t) : X(w, t);
  const uint8_t bearing = alongY ? (target < self ? 192 : 64) : (target < self ? 128 : 0);
  const int32_t blocked = QvBattleMoveStep(ctx, j, bearing, nullptr, nullptr);
  if (blocked || uint8_t(self ^ target) <= 31) QvBattleMoveArrived(ctx, j, t);
}

// Kind 4: keep a standoff distance from the target (128 for mode 16, which
// never arrives; mode 3 passes through bodies).
void Return(QvBattleContext* ctx, int32_t j, uint8_t mode) {
  QvWram* w = ctx->wram;
  SlotWr(w, 0xA5FD, j, 0);
  const int32_t t = TargetOf(w, j);
  if (t < 0) return HoldNoTarget(ctx, j, mode);
  const uint8_t bearing = RingBearing(ctx, j, t, mode == 16 ? 128 : 64, 1);
  SlotWr(w, 0x9786, j, bearing);
  StepBytes(w, bearing);
  Face(ctx, j, bearing, " (return)");
  if (mode != 16 && NearReference(w, j, 16)) {
    QvBattleMoveArrived(ctx, j, t);
  } else {
    StepOrDeflect(ctx, j, "return", mode, bearing, 0, mode == 3);
  }
  HandlerEnd(w, j);
}

// Kind 5: reach the ring round the target (radius 64 for mode 14), then go
// round it; a blocked step on the ring turns the other way round.
void Orbit(QvBattleContext* ctx, int32_t j, uint8_t mode) {
  QvWram* w = ctx->wram;
  const int32_t c = j + 3;
  SlotWr(w, 0xA5FD, j, 0);
  const int32_t t = TargetOf(w, j);
  if (t < 0) return HoldNoTarget(ctx, j, mode);
  const uint8_t r = mode == 14 ? 64 : 32;
  const int ignore = mode == 15;
  QvBattleWr8(w, 0xA5FC, r);
  const uint8_t bearing = RingBearing(ctx, j, t, r, 0);
  SlotWr(w, 0x9786, j, bearing);
  StepBytes(w, bearing);
  Face(ctx, j, bearing, nullptr);
  if (!NearReference(w, j, 256)) {
    if (mode == 13)
      SlotWr(w, 0x98A7, j, 0);
    else
      StepOrDeflect(ctx, j, "wander", mode, bearing, ignore, ignore);
    return HandlerEnd(w, j);
  }
  SlotWr(w, 0x9791, j, 0);
  SegStartSet(w, j);
  const uint8_t tx = X(w, t), ty = Y(w, t), sx = X(w, c), sy = Y(w, c);
  const uint8_t toSlot = QvBattleMoveSetup(w, tx, ty, sx, sy);
  const uint8_t a = SlotRd(w, 0xA5F4, j) == 0 ? uint8_t(toSlot + 16) : uint8_t(toSlot - 16);
  QvBattleWr8(w, 0xAE, r);
  const uint8_t px = uint8_t(tx + QvBattleRomSinScale(w, uint8_t(a + 64)));
  const uint8_t py = uint8_t(ty + QvBattleRomSinScale(w, a));
  uint8_t b = QvBattleMoveSetup(w, sx, sy, px, py);
  // A step straight at the target is turned a little off it.
  if (b == uint8_t(toSlot - 128)) b = uint8_t(b + (r == 32 ? 2 : 1));
  SlotWr(w, 0x9786, j, b);
  StepBytes(w, b);
  Face(ctx, j, b, nullptr);
  StepOrTurn(ctx, j, "orbit", mode, ignore, [&](char* outcome, size_t size) {
    SlotWr(w, 0xA5F4, j, SlotRd(w, 0xA5F4, j) == 0 ? 1 : 0);
    snprintf(outcome, size, "flip dir=%d", SlotRd(w, 0xA5F4, j));
  });
}

// Kind 6: round an ellipse whose centre is set on the first call (16 below
// the slot); a wall rewinds the angle and reverses the direction.
void Formation(QvBattleContext* ctx, int32_t j, uint8_t mode) {
  QvWram* w = ctx->wram;
  const int32_t c = j + 3;
  SegStartSet(w, j);
  if (SlotRd(w, 0xA5FD, j) == 0) {
    SlotWr(w, 0xA615, j, 192);
    SlotWr(w, 0xA61D, j, 0);
    SlotWr(w, 0xA605, j, X(w, c));
    SlotWr(w, 0xA60D, j, uint8_t(Y(w, c) + 16));
    SlotWr(w, 0xA5FD, j, 1);
  }
  const int forward = SlotRd(w, 0xA61D, j) == 0;
  const uint8_t angle = uint8_t(SlotRd(w, 0xA615, j) + (forward ? 16 : -16));
  SlotWr(w, 0xA615, j, angle);
  const uint8_t r = mode == 10 ? 16 : 32;
  QvBattleWr8(w, 0xA625, r);
  QvBattleWr8(w, 0xAE, uint8_t(r + 32));
  const uint8_t px = uint8_t(SlotRd(w, 0xA605, j) + QvBattleRomSinScale(w, uint8_t(angle + 64)));
  QvBattleWr8(w, 0xAE, r);
  const uint8_t py = uint8_t(SlotRd(w, 0xA60D, j) + QvBattleRomSinScale(w, angle));
  const uint8_t bearing = QvBattleMoveSetup(w, X(w, c), Y(w, c), px, py);
  SlotWr(w, 0x9786, j, bearing);
  StepBytes(w, bearing);
  Face(ctx, j, bearing, nullptr);
  const int ignore = mode == 12;
  StepOrTurn(ctx, j, "formation", mode, ignore, [&](char* outcome, size_t size) {
    const uint8_t back = forward ? (mode == 10 ? 208 : 168) : (mode == 10 ? 48 : 88);
    const uint8_t rewound = uint8_t(angle + back);
    SlotWr(w, 0xA615, j, rewound);
    SlotWr(w, 0xA61D, j, forward ? 1 : 0);
    snprintf(outcome, size, "rewind angle=%02X dir=%d", unsigned(rewound), forward ? 1 : 0);
  });
}

// Kind 7: a fixed direction by mode (17-23); a blocked step stops and counts
// as an arrival.
void Fixed(QvBattleContext* ctx, int32_t j, uint8_t mode) {
  QvWram* w = ctx->wram;
  SegStartSet(w, j);
  uint8_t bearing = 224;
  switch (mode) {
    case 17: bearing = 192; break;
    case 18: bearing = 64; break;
    case 19: bearing = 0; break;
    case 20: bearing = 128; break;
    case 21: bearing = 32; break;
    case 22: bearing = 96; break;
    case 23: bearing = 160; break;
    default: break;
  }
  const int32_t blocked = QvBattleMoveStep(ctx, j, bearing, nullptr, nullptr);
  // The diagonals face one way of their own.
  switch (mode) {
    case 17: case 18: case 19: case 20: break;
    case 21: FaceSet(ctx, j, 3); break;
    case 22: FaceSet(ctx, j, 1); break;
    case 23: FaceSet(ctx, j, 2); break;
    default: FaceSet(ctx, j, 0); break;
  }
  if (blocked) {
    SlotWr(w, 0x98A7, j, 0);
    SlotWr(w, 0x9829, j, SlotRd(w, 0x9829, j) + 1u);
  }
}

// Kind 8: face the centre of the field and start a segment toward it.
void FaceCentre(QvBattleContext* ctx, int32_t j, uint8_t /*mode*/) {
  QvWram* w = ctx->wram;
  const int32_t c = j + 3;
  SegStartSet(w, j);
  const uint8_t bearing = QvBattleBearing(X(w, c), Y(w, c), 128, 112);
  SlotWr(w, 0x9786, j, bearing);
  Face(ctx, j, bearing, nullptr);
  SlotWr(w, 0x98A7, j, 1);
}

using Handler = void (*)(QvBattleContext*, int32_t, uint8_t);
constexpr Handler kHandlers[9] = {Wait, Approach, Direct, Axis, Return, Orbit, Formation, Fixed, FaceCentre};

// The kind of mode m: 0-8, or -1 without a ROM image (or past its end).
int32_t KindOf(uint8_t mode) {
  int32_t len = 0;
  const uint8_t* rom = QvRomImageGet(&len);
  const int32_t at = kQvBattleMoveKinds + mode;
  if (!rom || at >= len) return -1;
  return QvRomByte(rom, len, at);
}

}  // namespace

int32_t QvBattleMoveTraceOn() { return QvEnvOn(&g_mvTrace) ? 1 : 0; }

void QvBattleMoveTraceTestReset() {
  QvEnvForget(&g_mvTrace);
  QvEnvForget(&g_faceTrace);
}

void QvBattleMoveThink(QvBattleContext* ctx, int32_t run) {
  if (!ctx || !ctx->wram || !run || QvBattleRd8(ctx->wram, 0xA013)) return;
  QvBattleMoveDispatch(ctx, ctx->enemyPendingActor);
  QvBattleMoveBasesSync(ctx);
}

void QvBattleMoveDispatch(QvBattleContext* ctx, int32_t pending) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  // A battle window waiting for its answer holds everyone still.
  if (QvBattleRd8(w, 0x99E0)) return;
  for (int32_t j = 0; j < 8; j++) {
    QvBattleWr8(w, 0x9C, uint8_t(j));
    QvBattleWr8(w, 0x9D, 0);
    const uint8_t mode = SlotRd(w, 0x974A, j);
    if (mode == 0) continue;
    const uint8_t left = uint8_t(SlotRd(w, 0x9897, j) - 1);
    SlotWr(w, 0x9897, j, left);
    if (left != 0) continue;
    SlotWr(w, 0x9897, j, SlotRd(w, 0x989F, j));
    if (!QvBattleCmbPresent(w, j + 3)) continue;
    if (SlotRd(w, 0x5E15, j) != SlotRd(w, 0x9752, j)) SlotWr(w, 0x9752, j, SlotRd(w, 0x5E15, j));
    if (mode & 0x80) continue;
    if (j + 3 == pending) {
      if (QvBattleMoveTraceOn()) fprintf(stderr, "mvhold f%d slot%d mode%d (pending think)\n", ctx->frame, j, mode);
      continue;
    }
    QvBattleWr8(w, 0xA2B5, mode);
    const int32_t kind = KindOf(mode);
    if (kind >= 0 && kind <= 8) kHandlers[kind](ctx, j, mode);
  }
  QvBattleWr8(w, 0x9C, 8);
}

int32_t QvBattleMoveStep(QvBattleContext* ctx, int32_t slot, int32_t bearing, uint8_t* outX, uint8_t* outY) {
  if (!ctx || !ctx->wram || slot < 0 || slot > 7) return 1;
  QvWram* w = ctx->wram;
  const int32_t c = slot + 3;
  const uint8_t b = uint8_t(bearing);
  SlotWr(w, 0x9786, slot, b);
  const int32_t dy = QvBattleSignByte(QvBattleSinScale(b, kStep));
  const int32_t dx = QvBattleSignByte(QvBattleSinScale(uint8_t(b + 64), kStep));
  FaceSet(ctx, slot, qvBattleFaceTab[b]);
  SlotWr(w, 0x98A7, slot, 1);
  const uint8_t x = uint8_t(X(w, c) + dx), y = uint8_t(Y(w, c) + dy);
  QvBattleWr8(w, 0xA039 + uint32_t(c), x);
  QvBattleWr8(w, 0xA050 + uint32_t(c), y);
  QvBattleWr8(w, 0x80, uint8_t(c));
  QvBattleWr8(w, 0x81, 0);
  QvBattleBodyBox(w, c);
  QvBattleWr8(w, 0x9875, 0);
  int32_t blocked = QvBattleGridBlocked(w);
  if (!blocked) blocked = QvBattleMoveBaseSet(ctx, c, x, y) != 0;
  if (outX) *outX = x;
  if (outY) *outY = y;
  return blocked ? 1 : 0;
}

void QvBattleMoveArrived(QvBattleContext* ctx, int32_t slot, int32_t target) {
  if (!ctx || !ctx->wram || slot < 0 || slot > 7) return;
  QvWram* w = ctx->wram;
  const int32_t t = target >= 0 && target <= 10 ? target : slot + 3;
  SlotWr(w, 0x9829, slot, SlotRd(w, 0x9829, slot) + 1u);
  SlotWr(w, 0x5E1D, slot, SlotRd(w, 0x5E0D, slot));
  SlotWr(w, 0x9831, slot, X(w, t));
  SlotWr(w, 0x9839, slot, Y(w, t));
  SlotWr(w, 0x98A7, slot, 0);
}

void QvBattleMoveRequest(QvBattleContext* ctx, int32_t slot, int32_t mode, int32_t target) {
  if (!ctx || !ctx->wram || slot < 0 || slot > 7) return;
  SlotWr(ctx->wram, 0x5E0D, slot, uint8_t(mode));
  SlotWr(ctx->wram, 0x5E15, slot, uint8_t(target));
}
