#include "battle/action_walks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "battle/asc_ops.h"
#include "battle/asc_ops_motion.h"
#include "battle/battle_wram.h"
#include "support/asc_script_rom.h"
#include "support/battle_rom_fixture.h"
#include "support/pose_ladder_rom.h"
#include "support/temp_files.h"
#include "support/walk_route_rom.h"

namespace {

constexpr uint32_t kGrid = 0x7BFD;

uint8_t At(int32_t col, int32_t row) { return uint8_t(16 * row + col); }
// The middle of a cell as a point.
uint8_t Mid(int32_t i) { return uint8_t(16 * i + 8); }

QvTestRom RouteRom() {
  QvTestRom rom = QvTestRomMake();
  QvTestWalkRouteTables(rom);
  return rom;
}

int IsRoute(uint8_t v) { return (v & 0xE0) == 0xE0; }

// ---- The route search ----

// A goal reachable in two waves both through the cell above it and through
// the cell to its left is entered from above: the trace back takes the
// neighbour above first.
TEST(WalkRoute, OfEqualRoutesTheOneEnteredFromAboveIsMarked) {
  QvTestAscRig rig;
  rig.Place(0, Mid(2), Mid(2));
  QvBattleWalkRouteArm(rig.ctx.get(), 0, Mid(3), Mid(3));
  const uint8_t* g = rig.ctx->walkGrid;
  EXPECT_EQ(g[At(3, 3)], 0xFF) << "the goal";
  EXPECT_TRUE(IsRoute(g[At(3, 2)])) << "the cell above the goal";
  EXPECT_FALSE(IsRoute(g[At(2, 3)])) << "the cell left of the goal";
  EXPECT_EQ(g[At(2, 2)], 0xE0) << "the start, cleared and marked";
  EXPECT_EQ(rig.ctx->walkRouted, 1);
  EXPECT_EQ(rig.ctx->walkWalker, 0);
  EXPECT_EQ(rig.ctx->walkCell, At(2, 2));
  EXPECT_EQ(rig.ctx->walkStepCount, -1);
  EXPECT_EQ(rig.ctx->walkLastDir, -1);
}

// A goal walled in on four sides is never touched: all 30 waves run, no
// cell is marked and the follower is armed all the same.
TEST(WalkRoute, AGoalWalledInIsNeverMarked) {
  QvTestAscRig rig;
  QvTestEnv trace("QV_BATTLE_ROUTETRACE", "1");
  QvBattleWalkTraceTestReset();
  rig.Place(0, Mid(2), Mid(2));
  for (uint8_t wall : {At(5, 4), At(5, 6), At(4, 5), At(6, 5)}) rig.Set(kGrid + wall, 0x40);
  testing::internal::CaptureStderr();
  QvBattleWalkRouteArm(rig.ctx.get(), 0, Mid(5), Mid(5));
  const std::string err = testing::internal::GetCapturedStderr();
  QvBattleWalkTraceTestReset();
  const uint8_t* g = rig.ctx->walkGrid;
  for (int32_t i = 0; i < 256; i++)
    if (i != At(5, 5)) {
      EXPECT_FALSE(IsRoute(g[i])) << "cell " << i;
    }
  EXPECT_EQ(g[At(2, 2)], 0x20) << "the start keeps its mark";
  EXPECT_EQ(g[At(5, 4)], 0x40);
  EXPECT_EQ(rig.ctx->walkRouted, 1);
  EXPECT_EQ(err.substr(0, err.find('\n') + 1), "pcroute ARM cmb=0 self=22 goal=(88,88)->55 wave=30 touched=0\n");
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 17) << "the line and the grid's 16 rows";
  EXPECT_NE(err.find("\n  02 01 20 01 02 "), std::string::npos) << "row 2: the start and its waves";
}

// With no route marked the follower takes the right-hand direction at
// every segment until a candidate cell is the goal.
TEST(WalkFollower, WithoutARouteEverySegmentTakesTheRightHandFallback) {
  QvTestBattleRomInstall image(RouteRom());
  QvTestAscRig rig;
  rig.Place(0, Mid(2), Mid(2));
  for (uint8_t wall : {At(5, 4), At(5, 6), At(4, 5), At(6, 5)}) rig.Set(kGrid + wall, 0x40);
  QvBattleWalkRouteArm(rig.ctx.get(), 0, Mid(5), Mid(5));
  int32_t frames = 0;
  std::vector<int32_t> tracks;
  while (frames < 100 && QvBattleWalkFace(rig.ctx.get())) {
    if (rig.ctx->walkStepCount == 7) tracks.push_back(rig.ctx->walkTrack);
    frames++;
  }
  EXPECT_EQ(tracks, (std::vector<int32_t>{26, 26})) << "right, turning down, twice";
  EXPECT_EQ(frames, 16);
  EXPECT_EQ(rig.Get(0x1D0C), Mid(4));
  EXPECT_EQ(rig.Get(0x1D23), Mid(4)) << "stopped where the goal is a candidate cell";
}

// A goal in the walker's own cell moves one row up.
TEST(WalkRoute, AGoalInTheWalkersCellMovesOneRowUp) {
  QvTestAscRig rig;
  rig.Place(0, Mid(2), Mid(2));
  QvBattleWalkRouteArm(rig.ctx.get(), 0, Mid(2) + 3, Mid(2) + 3);
  EXPECT_EQ(rig.ctx->walkGrid[At(2, 1)], 0xFF);
  EXPECT_NE(rig.ctx->walkGrid[At(2, 2)], 0xFF);
}

// The copy walls the cells of present combatants only, and with bit 2 of
// $2989 reads combatants 3-13 instead of 0-10.
TEST(WalkRoute, TheGridCopyWallsThePresentCombatants) {
  QvTestAscRig rig;
  rig.Set(kGrid + At(9, 9), 0x40);
  rig.Place(1, Mid(1), Mid(1));
  rig.Place(4, Mid(4), Mid(6));
  rig.Place(5, Mid(7), Mid(7));
  rig.Set(0x96F5 + 1, 1);
  rig.Set(0x96F5 + 4, 1);
  uint8_t grid[256];
  QvBattleWalkGridCopy(rig.w.get(), grid);
  EXPECT_EQ(grid[At(9, 9)], 0x40) << "the battle grid's own wall";
  EXPECT_EQ(grid[At(1, 1)], 0x40);
  EXPECT_EQ(grid[At(4, 6)], 0x40);
  EXPECT_EQ(grid[At(7, 7)], 0) << "an absent combatant";
  rig.Set(0x2989, 0x04);
  QvBattleWalkGridCopy(rig.w.get(), grid);
  EXPECT_EQ(grid[At(1, 1)], 0) << "seat 1 is not read";
  EXPECT_EQ(grid[At(4, 6)], 0x40);
}

// A walker that is no combatant arms nothing and writes nowhere.
TEST(WalkRoute, AWalkerOutsideTheCombatantsArmsNothing) {
  QvTestAscRig rig;
  for (int32_t walker : {-1, 11, 255}) {
    rig.ctx->walkRouted = 1;
    QvBattleWalkRouteArm(rig.ctx.get(), walker, Mid(3), Mid(3));
    EXPECT_EQ(rig.ctx->walkRouted, 0) << walker;
  }
}

// ---- The route follower ----

// A straight route up: each segment moves the walker by its track's eight
// steps, one a frame, and the route ends once a candidate cell is the goal.
TEST(WalkFollower, AStraightRouteMovesEightStepsASegmentUntilTheGoalIsAhead) {
  QvTestBattleRomInstall image(RouteRom());
  QvTestAscRig rig;
  rig.Place(0, Mid(2), Mid(6));
  QvBattleWalkRouteArm(rig.ctx.get(), 0, Mid(2), Mid(2));
  std::vector<int32_t> ys;
  int32_t frames = 0;
  while (frames < 100 && QvBattleWalkFace(rig.ctx.get())) {
    frames++;
    ys.push_back(rig.Get(0x1D23));
  }
  EXPECT_EQ(frames, 16);
  EXPECT_EQ(ys.front(), Mid(6)) << "the first frame sets the segment up";
  EXPECT_EQ(ys[1], Mid(6) - 2);
  EXPECT_EQ(rig.Get(0x1D23), Mid(4)) << "two segments of 16 pixels";
  EXPECT_EQ(rig.Get(0x1D0C), Mid(2));
  EXPECT_EQ(rig.Get(0x96DB), 0) << "the track's facing";
  EXPECT_EQ(rig.ctx->walkTrack, 0);
  EXPECT_EQ(rig.ctx->walkLastDir, 1);
  EXPECT_EQ(rig.ctx->walkRouted, 0);
  EXPECT_EQ(QvBattleWalkFace(rig.ctx.get()), 0) << "not armed any more";
}

struct KindCase {
  const char* what;
  std::vector<uint8_t> route;  // cells marked as the route around cell 0x55
  uint8_t goal;                // 0: none
  int32_t lastDir;
  int32_t result, track, next;
};

class WalkKind : public testing::TestWithParam<KindCase> {};

// The segment's direction and kind from the cells around the walker's cell.
TEST_P(WalkKind, ChoosesTheTrackFromTheCellsAhead) {
  const KindCase& c = GetParam();
  QvTestBattleRomInstall image(RouteRom());
  QvTestAscRig rig;
  QvBattleContext* ctx = rig.ctx.get();
  for (uint8_t cell : c.route) ctx->walkGrid[cell] = 0xE1;
  if (c.goal) ctx->walkGrid[c.goal] = 0xFF;
  ctx->walkRouted = 1;
  ctx->walkWalker = 0;
  ctx->walkCell = 0x55;
  ctx->walkStepCount = -1;
  ctx->walkLastDir = c.lastDir;
  EXPECT_EQ(QvBattleWalkFace(ctx), c.result);
  if (!c.result) return;
  EXPECT_EQ(ctx->walkTrack, c.track);
  EXPECT_EQ(ctx->walkCell, c.next);
  EXPECT_EQ(ctx->walkStepCount, 7);
}

INSTANTIATE_TEST_SUITE_P(
    Cells, WalkKind,
    testing::Values(KindCase{"straight", {0x45, 0x35}, 0, -1, 1, 0, 0x45},
                    KindCase{"firstSide", {0x45, 0x44}, 0, -1, 1, 1, 0x44},
                    KindCase{"firstSideCorner", {0x45, 0x44, 0x54}, 0, -1, 1, 3, 0x44},
                    KindCase{"secondSide", {0x45}, 0, -1, 1, 2, 0x46},
                    KindCase{"secondSideCorner", {0x45, 0x56}, 0, -1, 1, 4, 0x46},
                    KindCase{"goalNext", {}, 0x45, -1, 0, 0, 0},
                    KindCase{"goalAhead", {0x45}, 0x35, -1, 0, 0, 0},
                    KindCase{"rightWhenNoneElse", {0x57}, 0, -1, 1, 24, 0x56},
                    KindCase{"excludedUp", {0x45, 0x65, 0x75}, 0, 0, 1, 8, 0x65}),
    [](const testing::TestParamInfo<KindCase>& i) { return std::string(i.param.what); });

// Without a ROM image the follower disarms and reports the end.
TEST(WalkFollower, WithoutARomImageTheFollowerDisarms) {
  QvTestAscRig rig;
  rig.Place(0, Mid(2), Mid(6));
  QvBattleWalkRouteArm(rig.ctx.get(), 0, Mid(2), Mid(2));
  EXPECT_EQ(QvBattleWalkFace(rig.ctx.get()), 0);
  EXPECT_EQ(rig.ctx->walkRouted, 0);
  EXPECT_EQ(rig.Get(0x1D23), Mid(6));
}

// The animation scripts' walk op (16) walks its combatant by the route:
// seat 0 goes up to enemy 3 and, with a second walk, back to its place.
TEST(WalkFollower, TheScriptWalkOpWalksSeatZeroThereAndBack) {
  QvTestBattleRomInstall image(RouteRom());
  QvTestAscRig rig;
  QvBattleContext* ctx = rig.ctx.get();
  rig.Place(0, Mid(9), Mid(9));
  rig.Place(3, Mid(3), Mid(4));
  rig.Set(0x96F5 + 0, 1);
  rig.Set(0x96F5 + 3, 1);
  ctx->ascTrackRole[0] = 0;
  ctx->ascTrackRunning[0] = 1;
  auto Walk = [&](int32_t x, int32_t y) {
    QvAscOp o{};
    o.t = 0;
    o.op = 0x16;
    o.length = 3;
    o.a1 = x;
    o.a2 = y;
    int32_t frames = 0;
    while (frames < 400 && QvAscOpWalk(ctx, &o) == kQvAscHold) frames++;
    return frames;
  };
  const int32_t there = Walk(Mid(3), Mid(4));
  EXPECT_GT(there, 8);
  EXPECT_LT(there, 400) << "the walk ends";
  const int32_t x = rig.Get(0x1D0C), y = rig.Get(0x1D23);
  EXPECT_LE(std::abs(x - Mid(3)) + std::abs(y - Mid(4)), 32) << "within two cells of the enemy: " << x << "," << y;
  EXPECT_EQ((x - 8) % 16, 0) << "on a cell's middle";
  EXPECT_EQ((y - 8) % 16, 0);
  EXPECT_LT(Walk(Mid(9), Mid(9)), 400) << "the walk back ends";
  const int32_t bx = rig.Get(0x1D0C), by = rig.Get(0x1D23);
  EXPECT_LE(std::abs(bx - Mid(9)) + std::abs(by - Mid(9)), 32) << "back near its place: " << bx << "," << by;
}

// ---- The straight line ----

struct LineCase {
  const char* what;
  int32_t x0, y0, x1, y1, speed;
  int32_t stepX, stepY, frames;
};

class WalkLine : public testing::TestWithParam<LineCase> {};

TEST_P(WalkLine, GivesTheEightEightStepsAndTheFrames) {
  const LineCase& c = GetParam();
  int32_t sx = -1, sy = -1;
  EXPECT_EQ(QvBattleWalkLine(c.x0, c.y0, c.x1, c.y1, c.speed, &sx, &sy), c.frames);
  EXPECT_EQ(sx, c.stepX);
  EXPECT_EQ(sy, c.stepY);
}

INSTANTIATE_TEST_SUITE_P(Lines, WalkLine,
                         testing::Values(LineCase{"flat", 10, 10, 40, 20, 4, 0x0400, 0x0154, 7},
                                         LineCase{"back", 40, 20, 10, 10, 4, 0xFC00, 0xFEAC, 7},
                                         LineCase{"steep", 0, 0, 10, 40, 2, 0x0080, 0x0200, 20},
                                         LineCase{"still", 30, 30, 30, 30, 4, 0x0400, 0xFFFC, 0},
                                         LineCase{"speedZero", 10, 10, 40, 20, 0, 0, 0, 0}),
                         [](const testing::TestParamInfo<LineCase>& i) { return std::string(i.param.what); });

// ---- Seat 0's walk ----

// Seat 0 on a tech action toward enemy 3 (a plain attack with a ROM image
// is the scripts' walk).
struct Seat0Walk {
  QvTestAscRig rig;
  QvBattleContext* ctx = rig.ctx.get();
  Seat0Walk(int32_t homeX, int32_t homeY) {
    ctx->actor = 0;
    ctx->target = 3;
    ctx->actionTechId = 1;
    rig.Set(0x29B0, uint8_t(homeX / 16));
    rig.Set(0x29B2, uint8_t(homeX % 16));
    rig.Set(0x29B1, uint8_t(homeY / 16));
    rig.Set(0x29B3, uint8_t(homeY % 16));
  }
  struct Pos {
    int32_t x, y;
  };
  Pos Live() const { return {rig.Get(0x1D0C), rig.Get(0x1D23)}; }
};

TEST(ActionWalkSetup, APartyPlainAttackWithARomIsTheScriptsWalk) {
  QvTestBattleRomInstall image(RouteRom());
  Seat0Walk f(0x28, 0x68);
  f.ctx->actor = 1;
  f.ctx->actionTechId = 0;
  f.rig.Set(0x1C48 + 5, 0x37);
  f.ctx->walkLadderIndex = 4;
  QvBattleActionWalkSetup(f.ctx);
  EXPECT_EQ(f.ctx->walkPlainAttack, 1);
  EXPECT_EQ(f.rig.Get(0xA4E7), 0x37);
  EXPECT_EQ(f.ctx->walkSet, 0);
  EXPECT_EQ(f.ctx->walkActive, 0);
  EXPECT_EQ(f.ctx->walkLadderIndex, -1);
  EXPECT_EQ(f.ctx->walkArriveFrame, -1);
}

TEST(ActionWalkSetup, SeatZeroTowardAnEnemyTakesItsHomeFromTheLayoutRecord) {
  Seat0Walk f(0x2A, 0x6C);
  f.rig.Place(0, 0x30, 0x50);
  f.ctx->actionTechId = 0;  // without a ROM a plain attack walks here too
  QvBattleActionWalkSetup(f.ctx);
  EXPECT_EQ(f.ctx->walkPlainAttack, 0);
  EXPECT_EQ(f.ctx->walkSet, 1);
  EXPECT_EQ(f.ctx->walkActive, 1);
  EXPECT_EQ(f.ctx->walkStraight, 0);
  EXPECT_EQ(f.ctx->walkHomeX, 0x2A);
  EXPECT_EQ(f.ctx->walkHomeY, 0x6C);
  EXPECT_EQ(f.ctx->walkStartX, 0x30);
  EXPECT_EQ(f.ctx->walkArriveY, 0x50);
  for (int32_t target : {-1, 1, 11}) {
    f.ctx->target = target;
    QvBattleActionWalkSetup(f.ctx);
    EXPECT_EQ(f.ctx->walkSet, 0) << "target " << target;
  }
}

// A routed walk: armed at rel 22, arrived when the follower ends, the span
// 102 frames on; the way back from arrival + 49 at speed 4, home on the
// frame of its last step.
TEST(ActionWalk, ARoutedWalkGoesUpAndSnapsHomeOnItsLastStep) {
  QvTestBattleRomInstall image(RouteRom());
  Seat0Walk f(Mid(2), Mid(6));
  f.rig.Place(0, Mid(2), Mid(6));
  f.rig.Place(3, Mid(2), Mid(2));
  QvBattleActionWalkSetup(f.ctx);
  ASSERT_EQ(f.ctx->walkActive, 1);
  int32_t arrived = -1, home = -1, result = 0;
  for (int32_t rel = 0; rel < 300 && f.ctx->walkActive; rel++) {
    const int32_t r = QvBattleActionWalk(f.ctx, rel);
    if (r) result = r;
    if (rel < 22) {
      EXPECT_EQ(f.Live().y, Mid(6)) << rel;
    }
    if (f.ctx->walkArrived && arrived < 0) arrived = rel;
    if (rel == 94) {
      EXPECT_EQ(f.ctx->walkActive, 1);
    }
    if (!f.ctx->walkActive) home = rel;
  }
  EXPECT_EQ(arrived, 38) << "armed at 22, 16 frames of steps";
  EXPECT_EQ(f.ctx->walkArriveFrame, 38);
  EXPECT_EQ(f.ctx->walkArriveY, Mid(4));
  EXPECT_EQ(result, 38 + 102);
  EXPECT_EQ(f.ctx->actionSpan, 38 + 102);
  EXPECT_EQ(f.ctx->walkHomeFrame, 95) << "set up at 87, eight steps of 4 pixels";
  EXPECT_EQ(home, 95);
  EXPECT_EQ(f.Live().y, Mid(6));
}

// A critical hit dashes straight at the aim point between seat 0 and its
// target, holds, and settles 8 frames after its way back.
TEST(ActionWalk, ACriticalDashArrivesWithinTwoAndSettlesEightFramesAtHome) {
  QvTestRom rom = RouteRom();
  QvTestRomPut8(rom, kQvTestDashAim, 4);
  QvTestRomPut8(rom, kQvTestDashAim + 1, 4);
  QvTestBattleRomInstall image(rom);
  Seat0Walk f(200, 100);
  f.rig.Place(0, 200, 100);
  f.rig.Place(3, 100, 60);
  f.ctx->criticalHit = 1;
  QvBattleActionWalkSetup(f.ctx);
  ASSERT_EQ(f.ctx->walkStraight, 1);
  EXPECT_EQ(f.ctx->walkSteps, 12) << "to (150, 80) at speed 4";
  EXPECT_EQ(f.ctx->walkStepX, 0xFC00);
  EXPECT_EQ(f.ctx->walkArriveX, 152);
  EXPECT_EQ(f.ctx->walkArriveY, 80);
  EXPECT_EQ(f.ctx->walkArriveFrame, 35);
  int32_t arrived = -1, home = -1;
  for (int32_t rel = 0; rel < 400 && f.ctx->walkActive; rel++) {
    QvBattleActionWalk(f.ctx, rel);
    if (rel == 23) {
      EXPECT_EQ(f.Live().x, 196);
    }
    if (f.ctx->walkArrived && arrived < 0) arrived = rel;
    if (rel == 129) {
      EXPECT_EQ(f.Live().x, 152) << "held two frames";
    }
    if (rel == 148) {
      EXPECT_EQ(f.ctx->walkActive, 1);
    }
    if (!f.ctx->walkActive) home = rel;
  }
  EXPECT_EQ(arrived, 34);
  EXPECT_EQ(f.ctx->walkHomeFrame, 141) << "back from 127: two held, twelve steps";
  EXPECT_EQ(home, 149);
  EXPECT_EQ(f.Live().x, 200);
  EXPECT_EQ(f.Live().y, 100);
}

// Without a ROM image the dash aims at seat 0 itself: it arrives at once.
TEST(ActionWalk, WithoutARomTheDashStaysWhereSeatZeroStands) {
  Seat0Walk f(0x30, 0x50);
  f.rig.Place(0, 0x30, 0x50);
  f.rig.Place(3, 0x90, 0x40);
  f.ctx->criticalHit = 1;
  QvBattleActionWalkSetup(f.ctx);
  EXPECT_EQ(f.ctx->walkSteps, 0);
  EXPECT_EQ(f.ctx->walkArriveFrame, 23);
  QvBattleActionWalk(f.ctx, 23);
  EXPECT_EQ(f.ctx->walkArrived, 1);
  EXPECT_EQ(f.Live().x, 0x30);
}

// ---- The walk pose ladder ----

TEST(WalkPoseStep, StepsTheLadderByItsDwellsAndWrapsWhereNoPoseIs) {
  QvTestRom rom = QvTestRomMake();
  QvTestPcLadderLayout(rom);
  QvTestPcPosesPut(rom, 0, 0, 24, std::initializer_list<uint8_t>{1, 2, 0xFF});
  QvTestPcLadderPut(rom, 0, 24, std::initializer_list<uint8_t>{3, 0});
  QvTestBattleRomInstall image(rom);
  QvTestAscRig rig;
  QvBattleContext* ctx = rig.ctx.get();
  ctx->walkLadderIndex = -1;
  ctx->walkLadderDwell = 0;
  std::vector<int32_t> seen;
  for (int32_t i = 0; i < 12; i++) {
    QvBattleWalkPoseStep(ctx);
    seen.push_back(ctx->walkLadderIndex);
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{0, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0}))
      << "3 frames, then 6 for a dwell of 0, then back to 0";
}

}  // namespace
