#include "battle/action_walks.h"

#include <cstdio>
#include <cstdlib>

#include "base/env_switch.h"
#include "battle/battle_geometry.h"
#include "battle/battle_rom_party.h"
#include "battle/battle_rom_tables.h"
#include "battle/battle_wram.h"
#include "data/table_registry.h"

namespace {

// The route follower's tables, direction d = 0 up, 1 down, 2 left, 3 right.
constexpr int32_t kNextCells = 0x0CF454;    // + 8d: three signed next-cell candidates
constexpr int32_t kCornerCells = 0x0CF475;  // + 8d: two signed corner cells
constexpr int32_t kTrackNoDir = 0x0CF414;   // + track: the direction the next segment must not take
constexpr int32_t kTrackFacing = 0x0CF434;  // + track: the track's facing (low 2 bits)
constexpr int32_t kTrackStepX = 0x0CF49B;   // + 8 track - k: the frame's signed X step
constexpr int32_t kTrackStepY = 0x0CF59B;   // + 8 track - k: its Y step
// The dash's aim weights: a for the walker, b for the target, in eighths.
constexpr int32_t kAimSelf = 0x0CFB87, kAimTarget = 0x0CFB88;

constexpr uint32_t kGrid = 0x7BFD;
constexpr uint32_t kCmbX = 0x1D0C, kCmbY = 0x1D23;
constexpr uint32_t kPresent = 0x96F5, kFacing = 0x96DB;
constexpr uint8_t kWall = 0x40, kStart = 0x20, kGoal = 0xFF, kRoute = 0xE0;
constexpr int32_t kWaves = 30;
// The neighbours in search and tie order: up, down, left, right.
constexpr int32_t kSteps[4] = {-16, 16, -1, 1};

// The walk pose ladder's window in character 0's tables.
constexpr int32_t kWalkLadder = 24;

QvEnvSwitch g_routeTrace{"QV_BATTLE_ROUTETRACE"};
QvEnvSwitch g_faceTrace{"QV_BATTLE_FACETRACE"};

int IsCmb(int32_t c) { return c >= 0 && c <= 10; }
uint8_t CmbX(const QvWram* w, int32_t c) { return QvBattleRd8(w, kCmbX + uint32_t(c)); }
uint8_t CmbY(const QvWram* w, int32_t c) { return QvBattleRd8(w, kCmbY + uint32_t(c)); }

// The signed ROM byte at off, 0 where the image does not hold it.
int32_t RomSigned(const QvBattleRomView& v, int32_t off) {
  return QvBattleRomHolds(v, off, 1) ? int32_t(int8_t(QvBattleRomAt8(v, off))) : 0;
}
uint8_t RomByte(const QvBattleRomView& v, int32_t off) {
  return QvBattleRomHolds(v, off, 1) ? QvBattleRomAt8(v, off) : 0;
}

int IsRoute(uint8_t v) { return (v & kRoute) == kRoute; }

// The breadth-first waves from s; the wave that touched the goal (0
// when none did) and the touches counted.
int32_t Search(uint8_t grid[256], uint8_t s, int32_t* lastWave, int32_t* touches) {
  uint8_t frontier[256], next[256];
  int32_t n = 1, touched = 0, wave = 0;
  frontier[0] = s;
  for (wave = 1; wave <= kWaves; wave++) {
    int32_t m = 0;
    for (int32_t i = 0; i < n; i++)
      for (int32_t step : kSteps) {
        const uint8_t cell = uint8_t(frontier[i] + step);
        if (grid[cell] == 0) {
          grid[cell] = uint8_t(wave);
          next[m++] = cell;
        } else if (grid[cell] == kGoal) {
          touched++;
        }
      }
    if (touched) break;
    for (int32_t i = 0; i < m; i++) frontier[i] = next[i];
    n = m;
  }
  *lastWave = wave > kWaves ? kWaves : wave;
  *touches = touched;
  return touched ? wave : 0;
}

// Traces the route back from the goal: at each cell the first neighbour
// carrying the next lower wave, else the right-hand one, marked.
void Mark(uint8_t grid[256], uint8_t g, int32_t wave) {
  uint8_t c = g;
  for (int32_t k = wave - 1; k >= 0; k--) {
    uint8_t to = uint8_t(c + 1);
    for (int32_t step : kSteps)
      if (grid[uint8_t(c + step)] == uint8_t(k)) {
        to = uint8_t(c + step);
        break;
      }
    grid[to] |= kRoute;
    c = to;
  }
}

void RouteTrace(const QvBattleContext* ctx, int32_t walker, uint8_t s, int32_t gx, int32_t gy, uint8_t g,
                int32_t wave, int32_t touches) {
  fprintf(stderr, "pcroute ARM cmb=%d self=%02X goal=(%d,%d)->%02X wave=%d touched=%d\n", walker, s, gx, gy, g, wave,
          touches);
  for (int32_t row = 0; row < 16; row++) {
    char line[64];
    int32_t at = snprintf(line, sizeof line, "  ");
    for (int32_t col = 0; col < 16; col++)
      at += snprintf(line + at, sizeof line - size_t(at), "%02X ", ctx->walkGrid[16 * row + col]);
    fprintf(stderr, "%s\n", line);
  }
}

// The follower's end of the route.
int32_t RouteEnd(QvBattleContext* ctx) {
  ctx->walkRouted = 0;
  return 0;
}

// The high byte of a 16-bit 8.8 value as a signed pixel count.
int32_t High(int32_t v) { return int32_t(int8_t(uint8_t(uint16_t(v) >> 8))); }

void Live(QvWram* w, int32_t x, int32_t y) {
  QvBattleWr8(w, kCmbX, uint8_t(x));
  QvBattleWr8(w, kCmbY, uint8_t(y));
}

// The way back from where seat 0 stands: its steps toward home at speed 4.
void ReturnStart(QvBattleContext* ctx, int32_t rel) {
  QvWram* w = ctx->wram;
  const int32_t x = CmbX(w, 0), y = CmbY(w, 0);
  ctx->walkReturning = 1;
  ctx->walkReturnSteps = QvBattleWalkLine(x, y, ctx->walkHomeX, ctx->walkHomeY, 4, &ctx->walkBackStepX,
                                          &ctx->walkBackStepY);
  ctx->walkBearing = QvBattleBearing(x, y, ctx->walkHomeX, ctx->walkHomeY);
  ctx->walkBackAccX = ctx->walkBackAccY = 0;
  ctx->walkHold = ctx->walkStraight ? 2 : 0;
  if (ctx->walkReturnSteps == 0) ctx->walkHomeFrame = rel + ctx->walkHold;
}

// One frame of the way back; the snap home once it has settled.
void ReturnStep(QvBattleContext* ctx, int32_t rel, int move) {
  QvWram* w = ctx->wram;
  if (move && ctx->walkHold > 0) {
    ctx->walkHold--;
    return;
  }
  if (move && ctx->walkReturnSteps > 0) {
    const int32_t ax = uint16_t(ctx->walkBackAccX + ctx->walkBackStepX);
    const int32_t ay = uint16_t(ctx->walkBackAccY + ctx->walkBackStepY);
    Live(w, CmbX(w, 0) + High(ax) - High(ctx->walkBackAccX), CmbY(w, 0) + High(ay) - High(ctx->walkBackAccY));
    ctx->walkBackAccX = ax;
    ctx->walkBackAccY = ay;
    if (--ctx->walkReturnSteps == 0) ctx->walkHomeFrame = rel;
    else return;
  }
  if (ctx->walkReturnSteps > 0 || ctx->walkHold > 0) return;
  if (ctx->walkHomeFrame < 0 || rel >= ctx->walkHomeFrame + ctx->walkSettle) {
    Live(w, ctx->walkHomeX, ctx->walkHomeY);
    ctx->walkActive = 0;
  }
}

}  // namespace

// The route grid with the present combatants' cells walled.
void QvBattleWalkGridCopy(QvWram* w, uint8_t out[256]) {
  if (!out) return;
  for (int32_t i = 0; i < 256; i++) out[i] = w ? QvBattleRd8(w, kGrid + uint32_t(i)) : 0;
  if (!w) return;
  const int32_t first = QvBattleRd8(w, 0x2989) & 0x04 ? 3 : 0;
  for (int32_t i = first; i <= first + 10; i++)
    if (QvBattleRd8(w, kPresent + uint32_t(i)))
      out[QvBattleWalkCell(QvBattleRd8(w, kCmbX + uint32_t(i)), QvBattleRd8(w, kCmbY + uint32_t(i)))] = kWall;
}

// The route search and the follower's arming.
void QvBattleWalkRouteArm(QvBattleContext* ctx, int32_t walker, int32_t gx, int32_t gy) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  // A walker that is no combatant has no cell to start from: nothing walks.
  if (!IsCmb(walker)) {
    ctx->walkRouted = 0;
    return;
  }
  QvBattleWalkGridCopy(w, ctx->walkGrid);
  const uint8_t s = QvBattleWalkCell(CmbX(w, walker), CmbY(w, walker));
  uint8_t g = QvBattleWalkCell(gx, gy);
  if (g == s) g = uint8_t(g - 16);
  ctx->walkGrid[s] = kStart;
  ctx->walkGrid[g] = kGoal;
  int32_t lastWave = 0, touches = 0;
  const int32_t wave = Search(ctx->walkGrid, s, &lastWave, &touches);
  if (wave) {
    ctx->walkGrid[s] = 0;
    Mark(ctx->walkGrid, g, wave);
  }
  ctx->walkRouted = 1;
  ctx->walkWalker = walker;
  ctx->walkCell = s;
  ctx->walkLastDir = -1;
  ctx->walkStepCount = -1;
  ctx->walkTrack = 0;
  if (QvEnvOn(&g_routeTrace)) RouteTrace(ctx, walker, s, gx & 0xFF, gy & 0xFF, g, lastWave, touches);
}

// One frame of the route follower.
int32_t QvBattleWalkFace(QvBattleContext* ctx) {
  if (!ctx) return 0;
  QvBattleRomView v{};
  if (!ctx->wram || !ctx->walkRouted || !QvBattleRomViewGet(&v) || !IsCmb(ctx->walkWalker)) return RouteEnd(ctx);
  QvWram* w = ctx->wram;
  const int32_t c = ctx->walkWalker;
  if (ctx->walkStepCount >= 0) {
    const int32_t k = ctx->walkStepCount;
    QvBattleWr8(w, kCmbX + uint32_t(c), uint8_t(CmbX(w, c) + RomSigned(v, kTrackStepX + 8 * ctx->walkTrack - k)));
    QvBattleWr8(w, kCmbY + uint32_t(c), uint8_t(CmbY(w, c) + RomSigned(v, kTrackStepY + 8 * ctx->walkTrack - k)));
    if (--ctx->walkStepCount >= 0) return 1;
  }

  // A new segment from the current cell.
  ctx->walkStepCount = 7;
  const uint8_t* grid = ctx->walkGrid;
  const uint8_t cell = uint8_t(ctx->walkCell);
  int32_t d = 3;
  for (int32_t dir = 0; dir < 3; dir++)
    if (dir != ctx->walkLastDir && IsRoute(grid[uint8_t(cell + kSteps[dir])])) {
      d = dir;
      break;
    }
  uint8_t next = uint8_t(cell + kSteps[d]);
  if (grid[next] == kGoal) return RouteEnd(ctx);
  auto At = [&](int32_t table) { return uint8_t(cell + RomSigned(v, table + 8 * d)); };
  int32_t kind;
  const uint8_t first = At(kNextCells);
  if (grid[first] == kGoal) return RouteEnd(ctx);
  if (IsRoute(grid[first])) {
    kind = 0;
  } else {
    const uint8_t second = At(kNextCells + 1);
    if (grid[second] == kGoal) return RouteEnd(ctx);
    if (IsRoute(grid[second])) {
      kind = grid[At(kCornerCells)] & kRoute ? 3 : 1;
      next = second;
    } else {
      next = At(kNextCells + 2);
      if (grid[next] == kGoal) return RouteEnd(ctx);
      kind = grid[At(kCornerCells + 1)] & kRoute ? 4 : 2;
    }
  }
  ctx->walkTrack = 8 * d + kind;
  ctx->walkLastDir = RomByte(v, kTrackNoDir + ctx->walkTrack);
  ctx->walkFacing = RomByte(v, kTrackFacing + ctx->walkTrack) & 3;
  if (c <= 2) QvBattleWr8(w, kFacing + uint32_t(c), uint8_t(ctx->walkFacing));
  if (QvEnvOn(&g_faceTrace))
    fprintf(stderr, "pcface WALK f%d fac=%d track=%d\n", ctx->frame,
            c <= 2 ? QvBattleRd8(w, kFacing + uint32_t(c)) : ctx->walkFacing, ctx->walkTrack);
  ctx->walkCell = next;
  return 1;
}

// The 8.8 steps of a straight line.
int32_t QvBattleWalkLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t speed, int32_t* stepX,
                         int32_t* stepY) {
  const int32_t dx = (x1 & 0xFF) - (x0 & 0xFF), dy = (y1 & 0xFF) - (y0 & 0xFF);
  const int32_t ax = abs(dx), ay = abs(dy);
  int32_t major, rx, ry;
  if (ax >= ay) {
    major = ax;
    rx = 0x100;
    ry = ax ? (ay << 8) / ax : 0xFFFF;
  } else {
    major = ay;
    rx = (ax << 8) / ay;
    ry = 0x100;
  }
  if (dx < 0) rx = -rx;
  if (dy < 0) ry = -ry;
  const int32_t s = speed & 0xFF;
  if (stepX) *stepX = uint16_t(rx * s);
  if (stepY) *stepY = uint16_t(ry * s);
  return s ? major / s : 0;
}

// The walk of the action that starts.
void QvBattleActionWalkSetup(QvBattleContext* ctx) {
  if (!ctx) return;
  ctx->walkFacing = -1;
  ctx->walkActive = ctx->walkArrived = ctx->walkReturning = ctx->walkRouted = ctx->walkStraight = 0;
  ctx->walkBearing = ctx->walkFrame = ctx->walkReturnSteps = ctx->walkSet = ctx->walkHold = 0;
  ctx->walkSettle = ctx->walkLadderDwell = ctx->walkPlainAttack = 0;
  ctx->walkArriveFrame = ctx->walkHomeFrame = ctx->walkLadderIndex = -1;
  QvWram* w = ctx->wram;
  if (!w) return;
  QvBattleRomView v{};
  const int rom = QvBattleRomViewGet(&v);
  const int32_t actor = ctx->actor, target = ctx->target;
  if (actor >= 0 && actor <= 2 && ctx->actionTechId <= 0 && ctx->actionItemId <= 0 && rom) {
    ctx->walkPlainAttack = 1;
    QvBattleWr8(w, 0xA4E7, QvBattleRd8(w, 0x1C48 + 5 * uint32_t(actor)));
    return;
  }
  if (!ctx->cmbPlaced || actor != 0 || target < 3 || target > 10) return;
  const int32_t x = CmbX(w, 0), y = CmbY(w, 0);
  ctx->walkStartX = ctx->walkArriveX = x;
  ctx->walkStartY = ctx->walkArriveY = y;
  ctx->walkHomeX = uint8_t(QvBattleRd8(w, 0x29B0) * 16 + QvBattleRd8(w, 0x29B2));
  ctx->walkHomeY = uint8_t(QvBattleRd8(w, 0x29B1) * 16 + QvBattleRd8(w, 0x29B3));
  if (ctx->criticalHit) {
    int32_t ax = x, ay = y;
    if (rom && QvBattleRomHolds(v, kAimSelf, 2)) {
      const int32_t a = QvBattleRomAt8(v, kAimSelf), b = QvBattleRomAt8(v, kAimTarget);
      ax = uint8_t((b * CmbX(w, target) + a * x) >> 3);
      ay = uint8_t((b * CmbY(w, target) + a * y) >> 3);
    }
    int32_t sx = 0, sy = 0;
    const int32_t n = QvBattleWalkLine(x, y, ax, ay, 4, &sx, &sy);
    ctx->walkArriveX = uint8_t(x + High(n * sx));
    ctx->walkArriveY = uint8_t(y + High(n * sy));
    ctx->walkStraight = 1;
    ctx->walkBearing = QvBattleBearing(x, y, ax, ay);
    ctx->walkFrame = 0;
    ctx->walkAccX = ctx->walkAccY = 0;
    ctx->walkStepX = sx;
    ctx->walkStepY = sy;
    ctx->walkSteps = n;
    ctx->walkArriveFrame = n + 23;
    ctx->walkSettle = 8;
  }
  ctx->walkSet = 1;
  ctx->walkActive = 1;
}

// Seat 0's walk at action frame rel.
int32_t QvBattleActionWalk(QvBattleContext* ctx, int32_t rel) {
  if (!ctx || !ctx->wram || !ctx->walkActive) return 0;
  QvWram* w = ctx->wram;
  if (QvEnvOn(&g_routeTrace))
    fprintf(stderr, "pcroute f%d rel=%d live=(%d,%d) walk=%d ctr=%d trk=%d cell=%02X arr=%d ret=%d cnt=%d\n",
            ctx->frame, rel, CmbX(w, 0), CmbY(w, 0), ctx->walkRouted, ctx->walkStepCount, ctx->walkTrack,
            ctx->walkCell & 0xFF, ctx->walkArrived, ctx->walkReturning, ctx->walkReturnSteps);
  const int32_t target = ctx->target;
  if (!ctx->walkArrived) {
    if (ctx->walkStraight) {
      if (rel < 23) return 0;
      ctx->walkFrame++;
      if (ctx->walkFrame <= ctx->walkSteps) {
        ctx->walkAccX = uint16_t(ctx->walkAccX + ctx->walkStepX);
        ctx->walkAccY = uint16_t(ctx->walkAccY + ctx->walkStepY);
        Live(w, ctx->walkStartX + High(ctx->walkAccX), ctx->walkStartY + High(ctx->walkAccY));
      }
      if (abs(CmbX(w, 0) - ctx->walkArriveX) <= 2 && abs(CmbY(w, 0) - ctx->walkArriveY) <= 2) {
        Live(w, ctx->walkArriveX, ctx->walkArriveY);
        ctx->walkArrived = 1;
      }
      return 0;
    }
    if (rel < 22) return 0;
    // Armed on the first frame from 22 on; the follower's end is the arrival.
    if (!ctx->walkRouted) {
      // A target gone from the combatants leaves seat 0 walking to where it stands.
      const int t = IsCmb(target);
      QvBattleWalkRouteArm(ctx, 0, t ? CmbX(w, target) : CmbX(w, 0), t ? CmbY(w, target) : CmbY(w, 0));
    }
    if (QvBattleWalkFace(ctx)) return 0;
    ctx->walkArriveX = CmbX(w, 0);
    ctx->walkArriveY = CmbY(w, 0);
    ctx->walkArrived = 1;
    ctx->walkArriveFrame = rel;
    if (IsCmb(target))
      QvBattleWr8(w, kFacing, qvBattleFaceTab[QvBattleBearing(CmbX(w, 0), CmbY(w, 0), CmbX(w, target),
                                                              CmbY(w, target))]);
    ctx->actionSpan = rel + 102;
    return ctx->actionSpan;
  }
  if (!ctx->walkReturning) {
    const int32_t from = (ctx->walkArriveFrame > 0 ? ctx->walkArriveFrame : 0) + (ctx->walkStraight ? 92 : 49);
    if (rel < from) return 0;
    ReturnStart(ctx, rel);
    ReturnStep(ctx, rel, 0);
    return 0;
  }
  ReturnStep(ctx, rel, 1);
  return 0;
}

// One frame of seat 0's walk pose ladder.
void QvBattleWalkPoseStep(QvBattleContext* ctx) {
  if (!ctx) return;
  if (--ctx->walkLadderDwell > 0) return;
  const int32_t facing = ctx->wram ? QvBattleRd8(ctx->wram, kFacing) & 3 : 0;
  ctx->walkLadderIndex++;
  if (QvBattleRomPcPoseByte(0, kWalkLadder, ctx->walkLadderIndex, facing) < 0) ctx->walkLadderIndex = 0;
  const int32_t d = QvBattleRomLadderByte(0, kWalkLadder, ctx->walkLadderIndex);
  ctx->walkLadderDwell = d > 0 ? d : 6;
}

void QvBattleWalkTraceTestReset() {
  QvEnvForget(&g_routeTrace);
  QvEnvForget(&g_faceTrace);
}
