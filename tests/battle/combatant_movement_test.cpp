// The enemies' movement: the think's modes, the planned steps against the
// grid and the bodies, the segment tick, and the boxes they are tested with.
#include "battle/combatant_movement.h"

#include <gtest/gtest.h>

#include <string>

#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "support/movement_rig.h"
#include "support/temp_files.h"

namespace {

constexpr uint32_t kSegment = 0x98A7, kArrivals = 0x9829, kBearing = 0x9786, kDeflect = 0x9791;

// Seat 0 at (40, 100), enemy slot 0 at (120, 100) approaching it in mode 1.
struct Approach : QvTestMoveRig {
  Approach() {
    EXPECT_EQ(geometry.Loaded(), 1);
    Cmb(0, 40, 100);
    Cmb(3, 120, 100);
    Slot(0, 1, 0);
  }
};

TEST(MoveThink, AClearApproachMovesEightUnitsEveryThirtyTwoFrames) {
  Approach r;
  r.Frame();
  ASSERT_EQ(r.Get(kSegment), 1) << "the first think starts a segment";
  EXPECT_EQ(r.Get(kBearing), 128) << "straight toward -X";
  int32_t lastX = r.X(3);
  for (int32_t f = 0; f < 32; f++) {
    r.Frame();
    EXPECT_LE(lastX - r.X(3), 1) << "at most one unit a frame";
    EXPECT_EQ((lastX - r.X(3)) != 0, f % 4 == 3) << "one phase every four frames, frame " << f;
    lastX = r.X(3);
    EXPECT_EQ(r.Y(3), 100);
  }
  EXPECT_EQ(r.X(3), 112) << "8 units in 32 frames";
  r.Frames(32);
  EXPECT_EQ(r.X(3), 104);
  EXPECT_EQ(r.Get(0xA039 + 3), 104) << "the base follows the live position";
}

TEST(MoveThink, AnApproachStopsWithinItsModesDistance) {
  Approach r;
  r.Frames(1 + 6 * 32);  // the seventh think
  // 32 units from the seat the squared distance is 1,024: arrived.
  EXPECT_EQ(r.X(3), 72);
  EXPECT_EQ(r.Get(kArrivals), 1);
  r.Frames(64);
  EXPECT_EQ(r.X(3), 72) << "it stays, arriving at every think";
  EXPECT_EQ(r.Get(kArrivals), 3);
  EXPECT_EQ(r.Get(kSegment), 0);
  EXPECT_EQ(r.Get(0x9831), 40) << "the target's position at the arrival";
  EXPECT_EQ(r.Get(0x5E1D), 1) << "the request as it stood";
}

TEST(MoveThink, ABlockedApproachTurnsClockwiseAndKeepsThatBearingUntilAStepClears) {
  Approach r;
  // A wall in the cell the step to (112, 100) reaches (box 104..120 x 92..108).
  r.Set(kQvBattleGrid + 0x56, 0x40);
  r.Frame();
  EXPECT_EQ(r.Get(kSegment), 0);
  EXPECT_EQ(r.Get(kBearing), 192) << "the next axis direction clockwise of 128";
  EXPECT_EQ(r.Get(kDeflect), 1);
  EXPECT_EQ(r.X(3), 120);
  EXPECT_EQ(r.Get(0xA039 + 3), 120) << "the rejected base is gone after the think";
  r.Frames(32);
  EXPECT_EQ(r.Get(kDeflect), 0) << "the stored bearing's step cleared";
  EXPECT_EQ(r.Get(kSegment), 1);
  EXPECT_EQ(r.X(3), 120);
  r.Frames(32);
  EXPECT_EQ(r.Y(3), 92) << "up by 8";
}

TEST(MoveThink, AnotherBodyBlocksTheStepUnlessTheModeIgnoresBodies) {
  struct Case {
    uint8_t mode;
    int moves;
  };
  for (const Case& c : {Case{1, 0}, Case{3, 1}}) {
    Approach r;
    r.Slot(0, c.mode, 0);
    r.Cmb(4, 104, 100);  // another enemy right in the way
    r.Frame();
    EXPECT_EQ(r.Get(kSegment), c.moves) << int(c.mode);
    EXPECT_EQ(r.Get(kDeflect), c.moves ? 0 : 1) << int(c.mode);
  }
}

TEST(MoveThink, ModeKindsAboveEightAndAMissingRomRunNothing) {
  {
    Approach r;
    QvTestRomMoveKind(r.rom, 1, 9);
    r.Install();
    r.Frames(40);
    EXPECT_EQ(r.X(3), 120);
    EXPECT_EQ(r.Get(kSegment), 0);
    EXPECT_EQ(r.Get(0xA2B5), 1) << "the mode in hand is still noted";
  }
  {
    Approach r;
    r.installed.reset();
    r.Frames(40);
    EXPECT_EQ(r.X(3), 120);
    EXPECT_EQ(r.Get(kSegment), 0);
  }
}

TEST(MoveThink, ThePendingEnemysModeHoldsButItsTimerAndTargetUpdate) {
  Approach r;
  r.ctx->enemyPendingActor = 3;
  r.Set(0x9752, 0xFF);  // the AI's request names seat 0
  r.Frame();
  EXPECT_EQ(r.Get(kSegment), 0);
  EXPECT_EQ(r.Get(0x9752), 0);
  EXPECT_EQ(r.Get(0x9897), 32) << "reloaded";
}

TEST(MoveThink, NothingMovesWhileAnActionRunsOrABattleWindowWaits) {
  for (uint32_t flag : {0xA013u, 0x99E0u}) {
    Approach r;
    r.Set(flag, 1);
    r.Frames(40);
    EXPECT_EQ(r.X(3), 120) << std::hex << flag;
    EXPECT_EQ(r.Get(0x9897), 1) << "no timer counted";
  }
}

TEST(MoveThink, AnAxisWalkWithinTheTargetsBandArrivesWithoutMoving) {
  QvTestMoveRig r;
  r.Cmb(0, 120, 60);
  r.Cmb(3, 100, 140);  // 20 pixels left of the seat, in its 32-pixel band
  r.Slot(0, 9, 0);
  r.Frames(20);  // one think
  EXPECT_EQ(r.Get(kArrivals), 1);
  EXPECT_EQ(r.X(3), 100);
  EXPECT_EQ(r.Y(3), 140);
}

TEST(MoveThink, AFormationThatHitsAWallReversesAndRewindsItsAngle) {
  struct Case {
    uint8_t mode;
    uint8_t angle;  // 192 + 16, rewound
  };
  for (const Case& c : {Case{11, uint8_t(208 - 88)}, Case{10, uint8_t(208 - 48)}}) {
    QvTestMoveRig r;
    for (uint32_t n = 0; n < 256; n++) r.Set(kQvBattleGrid + n, 0x40);
    r.Cmb(3, 128, 100);
    r.Slot(0, c.mode, 0xFF);
    r.Frame();
    EXPECT_EQ(r.Get(0xA615), c.angle) << int(c.mode);
    EXPECT_EQ(r.Get(0xA61D), 1) << int(c.mode);
    EXPECT_EQ(r.Get(0xA605), 128);
    EXPECT_EQ(r.Get(0xA60D), 116) << "the centre 16 below";
    EXPECT_EQ(r.Get(kSegment), 0);
  }
}

// A slot standing exactly on its reference point, 64 out from the target
// along each axis: it counts as past the point, and heads back in, in the
// quadrants 0, 1 and 3, and heads on out in quadrant 2; either way it is
// within reach of the point and arrives.
TEST(MoveThink, AReturnOnItsReferencePointCountsAsCrossedButInQuadrantTwo) {
  struct Case {
    uint8_t x, y;     // 63 (right, down) or 64 (left, up) from (100, 100)
    uint8_t bearing;  // from the target out to the slot
    uint8_t heading;
  };
  const Case cases[] = {{163, 100, 0, 128}, {100, 163, 64, 192}, {36, 100, 128, 128}, {100, 36, 192, 64}};
  for (const Case& c : cases) {
    QvTestMoveRig r;
    r.Cmb(0, 100, 100);
    r.Cmb(3, c.x, c.y);
    r.Slot(0, 4, 0);
    r.Frame();
    EXPECT_EQ(r.Get(0xA5E4), c.x) << "the reference point, quadrant " << c.bearing / 64;
    EXPECT_EQ(r.Get(0xA5EC), c.y) << c.bearing / 64;
    EXPECT_EQ(r.Get(kBearing), c.heading) << c.bearing / 64;
    EXPECT_EQ(r.Get(kArrivals), 1) << c.bearing / 64;
  }
}

// Mode 13 round seat 0 at (100, 100) with radius 32: a slot on the ring
// (31 right of it, as the round sine's 32 x 255 / 256 reaches) heads for the
// ring point 16 steps further round; a wall there turns it the other way
// round; off the ring it waits.
TEST(MoveThink, AnOrbitGoesRoundTheRingTurnsBackAtAWallAndWaitsOffIt) {
  struct Case {
    const char* what;
    uint8_t x;
    int walls;
    uint8_t segment, dir, arrivals;
  };
  const Case cases[] = {
      {"on the ring", 131, 0, 1, 0, 0},
      {"walled in", 131, 1, 0, 1, 0},
      {"off the ring", 180, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    QvTestMoveRig r;
    if (c.walls)
      for (uint32_t n = 0; n < 256; n++) r.Set(kQvBattleGrid + n, 0x40);
    r.Cmb(0, 100, 100);
    r.Cmb(3, c.x, 100);
    r.Slot(0, 13, 0);
    r.Frame();
    EXPECT_EQ(r.Get(kSegment), c.segment) << c.what;
    EXPECT_EQ(r.Get(0xA5F4), c.dir) << c.what;
    EXPECT_EQ(r.Get(kArrivals), c.arrivals) << c.what;
    if (c.x == 131 && !c.walls) {
      EXPECT_EQ(r.Get(kBearing), 64) << "toward (129, 112), down the ring";
    }
  }
}

// A target byte that names no combatant would index the per-combatant
// arrays past their eleven entries ($1D0C + 255 is past the sound mailbox):
// the approach, the return and the orbit hold the slot still and say so once.
TEST(MoveThink, ATargetOfNoCombatantHoldsTheSlotAndWritesNothingPastTheArrays) {
  for (uint8_t mode : {1, 4, 13}) {
    for (uint8_t target : {0xFF, 0x0B}) {
      QvTestMoveRig r;
      r.Cmb(3, 120, 100);
      r.Slot(0, mode, target);
      for (uint32_t base : {0x1D0Cu, 0x1D23u, 0xA039u, 0xA050u})
        for (uint32_t i = 11; i < 256; i++) r.Set(base + i, 0x5A);
      r.Frames(70);
      EXPECT_EQ(r.Get(kSegment), 0) << int(mode);
      EXPECT_EQ(r.X(3), 120) << int(mode);
      EXPECT_EQ(r.Get(kArrivals), 0) << int(mode);
      for (uint32_t base : {0x1D0Cu, 0x1D23u, 0xA039u, 0xA050u})
        for (uint32_t i = 12; i < 256; i++)
          ASSERT_EQ(r.Get(base + i), 0x5A) << std::hex << base << "+" << i << " mode " << std::dec << int(mode);
    }
  }
}

TEST(MoveThink, ATargetOfNoCombatantIsTracedOncePerSlot) {
  QvTestEnv trace("QV_BATTLE_TRACE", "1");
  QvBattleTraceTestReset();
  QvTestMoveRig r;
  r.Cmb(3, 120, 100);
  r.Cmb(4, 60, 100);
  r.Slot(0, 1, 0xFF);
  r.Slot(1, 1, 0xFF);
  testing::internal::CaptureStderr();
  r.Frames(100);
  const std::string err = testing::internal::GetCapturedStderr();
  QvBattleTraceTestReset();
  EXPECT_NE(err.find("mvhold f1 slot0 mode1 targetFF (no combatant, held)\n"), std::string::npos) << err;
  EXPECT_NE(err.find("mvhold f1 slot1 mode1 targetFF (no combatant, held)\n"), std::string::npos) << err;
  size_t n = 0;
  for (size_t at = err.find("no combatant"); at != std::string::npos; at = err.find("no combatant", at + 1)) n++;
  EXPECT_EQ(n, 2u);
}

TEST(MoveThink, TheWaitModeRenewsTheRequestOnceTheTargetMoves) {
  QvTestMoveRig r;
  r.Cmb(0, 40, 100);
  r.Cmb(3, 120, 100);
  QvTestRomMoveKind(r.rom, 6, 0);
  r.Install();
  r.Slot(0, 6, 0);
  r.Set(0x5E1D, 2);
  r.Set(kArrivals, 1);
  r.Set(0x9831, 40);
  r.Set(0x9839, 100);
  r.Frame();
  EXPECT_EQ(r.Get(kArrivals), 1) << "the target stands where it stood";
  r.Set(0x1D0C, 44);
  r.Frames(32);
  EXPECT_EQ(r.Get(kArrivals), 0);
  EXPECT_EQ(r.Get(0x5E0D), 2);
}

TEST(MoveThink, AFixedDirectionStopsAtAWallAndCountsAnArrival) {
  QvTestMoveRig r;
  r.Cmb(3, 120, 100);
  r.Slot(0, 19, 0xFF);  // bearing 0, +X
  r.Frames(33);
  EXPECT_EQ(r.X(3), 127) << "the round sine's step to the right is 7";
  r.Set(kQvBattleGrid + 0x68, 0x40);  // the cell at (135, 100)
  r.Frames(32);
  EXPECT_EQ(r.Get(kSegment), 0);
  EXPECT_EQ(r.Get(kArrivals), 1);
}

TEST(MoveThink, TheMovementTraceNamesEachStepAndPhase) {
  QvTestEnv trace("QV_BATTLE_MVTRACE", "1");
  QvBattleMoveTraceTestReset();
  Approach r;
  testing::internal::CaptureStderr();
  r.Frames(5);
  const std::string err = testing::internal::GetCapturedStderr();
  QvBattleMoveTraceTestReset();
  EXPECT_EQ(err,
            "mvapproach f1 slot0 mode1 self=(120,100) tgt=(40,100) d2=6400 thr=1024 stored=0 -> step\n"
            "mvblock f1 slot0 approach mode1 proj=(112,100) box=[104..120,92..108] grid=0 body=-1 -> clear\n"
            "mvseg f1 slot0 start mode1 cad=4 period=4 step=1 angle=128 base=(120,100)\n"
            "battlemove f5 slot0 cmb3 mode1 ph1 live=(119,100) tgt=(40,100)\n");
}

TEST(MoveRequest, StoresTheModeAndTarget) {
  QvTestMoveRig r;
  QvBattleMoveRequest(r.ctx.get(), 5, 3, 1);
  EXPECT_EQ(r.Get(0x5E0D + 5), 3);
  EXPECT_EQ(r.Get(0x5E15 + 5), 1);
  QvBattleMoveRequest(r.ctx.get(), 8, 3, 1);
  EXPECT_EQ(r.Get(0x5E0D + 8), 0) << "no slot 8";
}

TEST(BodyBox, EdgesClampAtTheScreenAndNeverWrap) {
  struct Case {
    uint8_t x, y, hw, h, flags;
    uint8_t l, r, t, b;
  };
  const Case cases[] = {
      {100, 100, 8, 8, 0, 92, 108, 92, 108},
      {4, 4, 8, 8, 0, 0, 12, 0, 12},
      {250, 252, 8, 8, 0, 242, 255, 244, 255},
      {100, 100, 8, 8, 0x04, 92, 108, 92, 100},  // $2989 bit 2: the box ends at the base
      {10, 10, 200, 200, 0, 0, 210, 0, 18},
  };
  for (const Case& c : cases) {
    QvTestMoveRig r;
    r.Set(0x2989, c.flags);
    r.Set(0xA039 + 5, c.x);
    r.Set(0xA050 + 5, c.y);
    r.Set(0x971E + 5, c.hw);
    r.Set(0x9729 + 5, c.h);
    QvBattleBodyBox(r.w.get(), 5);
    EXPECT_EQ(r.Get(0x975A + 5), c.l) << int(c.x) << "," << int(c.y);
    EXPECT_EQ(r.Get(0x9770 + 5), c.r) << int(c.x) << "," << int(c.y);
    EXPECT_EQ(r.Get(0x9765 + 5), c.t) << int(c.x) << "," << int(c.y);
    EXPECT_EQ(r.Get(0x977B + 5), c.b) << int(c.x) << "," << int(c.y);
  }
}

TEST(BodyBox, TheGridBlocksOnWallsAndOnOccupiedCellsUnlessTheyAreIgnored) {
  struct Case {
    uint8_t cell, ignore;
    int32_t blocked;
  };
  for (const Case& c : {Case{0x00, 0, 0}, Case{0x40, 0, 1}, Case{0x40, 1, 1}, Case{0x80, 0, 1}, Case{0x80, 1, 0}}) {
    QvTestMoveRig r;
    r.Cmb(3, 100, 100);  // box 92..108 x 92..108: rows 5-6, columns 5-6
    r.Set(kQvBattleGrid + 0x66, c.cell);
    r.Set(0x9875, c.ignore);
    r.Set(0x80, 3);
    EXPECT_EQ(QvBattleGridBlocked(r.w.get()), c.blocked) << std::hex << int(c.cell) << " " << int(c.ignore);
  }
  QvTestMoveRig r;
  r.Set(0x80, 0xFF);
  EXPECT_EQ(QvBattleGridBlocked(r.w.get()), 1) << "no combatant in $80";
}

TEST(BodyBox, TheFirstOtherPresentBodyIsReported) {
  QvTestMoveRig r;
  r.Cmb(3, 100, 100);
  r.Cmb(1, 110, 104);  // a seat overlapping
  r.Cmb(6, 106, 96);   // an enemy overlapping, later in order
  r.Set(0x80, 3);
  int32_t p = -1;
  EXPECT_EQ(QvBattleBodyOverlap(r.w.get(), &p), 0x80);
  EXPECT_EQ(p, 1);
  r.Set(0x9FF7 + 1, 0x80);  // taken out of the test
  EXPECT_EQ(QvBattleBodyOverlap(r.w.get(), &p), 0x81);
  EXPECT_EQ(p, 6);
  EXPECT_EQ(QvBattleBodyHit(r.w.get()), 7);
  r.Set(0xA5CD + 6, 0x80);
  EXPECT_EQ(QvBattleBodyHit(r.w.get()), 0);
  EXPECT_EQ(QvBattleMoveBaseSet(r.ctx.get(), 3, 30, 30), 0);
  EXPECT_EQ(QvBattleMoveBaseSet(r.ctx.get(), 11, 30, 30), 0) << "the virtual combatant has no body";
  EXPECT_EQ(r.Get(0xA039 + 11), 30);
  EXPECT_EQ(QvBattleMoveBaseSet(r.ctx.get(), 12, 30, 30), 0);
  EXPECT_EQ(r.Get(0xA039 + 12), 0) << "nothing past the virtual combatant";
}

TEST(MoveTick, NothingMovesWhileAnActionRunsOrTheLaddersAreWiped) {
  for (uint32_t flag : {0xA013u, 0xA0FDu}) {
    Approach r;
    r.Frame();
    r.Set(flag, 1);
    for (int32_t i = 0; i < 40; i++) QvBattleMoveTick(r.ctx.get());
    EXPECT_EQ(r.X(3), 120) << std::hex << flag;
  }
}

TEST(AttachedPlace, EnemiesKeepTheirOffsetsFromTheAnchor) {
  QvTestMoveRig r;
  r.Cmb(4, 100, 80);  // the anchor, enemy slot 1
  r.Cmb(5, 0, 0);
  r.Cmb(7, 0, 0);
  r.Set(0xAA63, 1);
  r.Set(0xA002, 1);
  r.Set(0xAA61 + 5, 20);
  r.Set(0xAA69 + 5, uint8_t(-10));
  r.Set(0xAA61 + 7, uint8_t(-30));
  r.Set(0xAA69 + 7, 5);
  QvBattleAttachedPlace(r.ctx.get());
  EXPECT_EQ(r.X(5), 120);
  EXPECT_EQ(r.Y(5), 70);
  EXPECT_EQ(r.X(7), 70);
  EXPECT_EQ(r.Y(7), 85);
  EXPECT_EQ(r.X(4), 100) << "the anchor's own offset is 0";
  r.Set(0xAA63, 0);
  r.Set(0x1D0C + 4, 50);
  QvBattleAttachedPlace(r.ctx.get());
  EXPECT_EQ(r.X(5), 120) << "nothing attached";
}

}  // namespace
