/*
 * Checks the small routines that set up a script's movements and animations: the way to turn,
 * hops, orbits, poses, object animations, and the step sizes of arcs and straight slides. They
 * return numbers or write them to per-track or per-combatant fields of the context and work RAM,
 * where the tests read them back. The arc and slide routines are linked through the word at $AAFC,
 * which the arc steps fill and the rate split sets against $AAFE. Fields are often filled with old
 * values first to show what an arming clears.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "battle/asc_latches.h"
#include "battle/asc_movers.h"
#include "battle/battle_wram.h"
#include "support/asc_script_rom.h"

namespace {

// Angles are bytes with 256 to a full turn, so a quarter is 64; dir 1 lets the heading fall and 0
// lets it rise.
struct TurnCase {
  int32_t heading, bearing, dir;
};

// Rows: the heading's quarter; across each row the bearing's quarter, with
// the cross quarter on both sides of the heading's opposite.
TEST(AscTurnDir, TheQuadrantTableGivesTheShorterWay) {
  // Only the opposite quarter needs the comparison with heading - 128. From 10 to 140, falling
  // takes 126 steps and rising 130, so the result is 1; 138 is exactly 128 away either way, and
  // such a tie gives 0.
  const TurnCase cases[] = {
      // Same quarter: falls toward a bearing at or below the heading.
      {40, 20, 1},
      {40, 40, 1},
      {40, 50, 0},
      // Heading in quarter 0.
      {10, 100, 0},
      {10, 140, 1},  // (10 - 128) & FF = 138 < 140
      {10, 138, 0},
      {10, 200, 1},
      // Quarter 1.
      {80, 10, 1},
      {80, 150, 0},
      {80, 210, 1},  // (80 - 128) & FF = 208 < 210
      {80, 208, 0},
      // Quarter 2.
      {150, 30, 1},  // 22 < 30
      {150, 22, 0},
      {150, 100, 1},
      {150, 220, 0},
      // Quarter 3.
      {230, 10, 0},
      {230, 110, 1},  // 102 < 110
      {230, 102, 0},
      {230, 170, 1},
  };
  for (const TurnCase& c : cases)
    EXPECT_EQ(QvAscTurnDir(c.heading, c.bearing), c.dir) << "heading " << c.heading << " bearing " << c.bearing;
}

// The end point of a hop from (100, 100), its kind, and the step and top expected.
struct HopCase {
  int32_t x1, y1, kind, step, top;
};

TEST(AscHopArm, TheStepIsTheTopOverHalfTheLongerDistance) {
  // With d = 10 the step is 65535 / 5 = 13107. Half of a distance below 2 is 0 and cannot divide,
  // so the step is then 65535, even for kind 2, whose top is only 32767.
  const HopCase cases[] = {
      {110, 100, 1, 65535 / 5, 65535},   // d = 10
      {110, 100, 2, 32767 / 5, 32767},   // kind 2 rises half as high
      {100, 140, 6, 65535 / 20, 65535},  // the longer axis counts
      {101, 100, 1, 65535, 65535},       // d < 2: the whole top in one step
      {100, 100, 2, 65535, 32767},
  };
  for (const HopCase& c : cases) {
    QvTestAscRig rig;
    QvBattleContext& ctx = *rig.ctx;
    // A combatant track needs a role, or the hop is not armed at all.
    ctx.ascTrackRole[0] = 3;
    // Left from an earlier hop; the new one must start on the ground and rising.
    ctx.ascHopHeight[0] = 9;
    ctx.ascHopFalling[0] = 1;
    QvAscHopArm(&ctx, 0, 100, 100, c.x1, c.y1, c.kind, 1);
    EXPECT_EQ(ctx.ascHopActive[0], 1);
    EXPECT_EQ(ctx.ascHopStep[0], c.step) << c.x1 << "," << c.y1;
    EXPECT_EQ(ctx.ascHopValue[0], c.top);
    EXPECT_EQ(ctx.ascHopReload[0], c.top);
    EXPECT_EQ(ctx.ascHopKind[0], c.kind);
    EXPECT_EQ(ctx.ascHopDir[0], 1);
    EXPECT_EQ(ctx.ascHopHeight[0], 0);
    EXPECT_EQ(ctx.ascHopFalling[0], 0);
  }
}

TEST(AscHopArm, NothingOnTrackFourNorOnACombatantTrackWithoutOne) {
  QvTestAscRig rig;
  QvBattleContext& ctx = *rig.ctx;
  // Track 4 is refused even with a combatant in its role, so the role is not what stops it.
  ctx.ascTrackRole[4] = 5;
  QvAscHopArm(&ctx, 4, 0, 0, 50, 0, 1, 0);
  QvAscHopArm(&ctx, 1, 0, 0, 50, 0, 1, 0);  // no role
  EXPECT_EQ(ctx.ascHopActive[4], 0);
  EXPECT_EQ(ctx.ascHopActive[1], 0);
  QvAscHopArm(&ctx, 9, 0, 0, 50, 0, 1, 0);  // an object track needs no combatant
  EXPECT_EQ(ctx.ascHopActive[9], 1);
  EXPECT_EQ(ctx.ascHopStep[9], 65535 / 25);
}

TEST(AscOrbitCmbArm, ArmsAboutTheResolvedPointWithSweepStepsAtItsSpeed) {
  QvTestAscRig rig;
  QvBattleContext& ctx = *rig.ctx;
  rig.Place(4, 30, 40);
  rig.Set(0xA2B0, 120);
  rig.Set(0xA2B2, 90);
  // Speed 3 and heading 0x50 of combatant 4; the start angle and the step count are derived from
  // them.
  rig.Set(0xA324 + 4, 3);
  rig.Set(0xA5AA + 4, 0x50);
  int32_t start = 0xFF;  // the combatant's heading
  // Bit 7 of the argument gives the direction and the low seven bits, 20, go to $AAE6.
  QvAscOrbitCmbArm(&ctx, 4, 0x80 | 20, &start, 0x30, 5);
  EXPECT_EQ(start, 0x50);
  EXPECT_EQ(rig.Get(0x1D0C + 4), 120);
  EXPECT_EQ(rig.Get(0x1D23 + 4), 90);
  int32_t x = 0, y = 0;
  ASSERT_TRUE(QvAscLatchedCmb(&ctx, 4, &x, &y));  // the picture keeps the old place this frame
  EXPECT_EQ(x, 30);
  EXPECT_EQ(y, 40);
  EXPECT_EQ(rig.Get(0xAA74 + 4), 120);
  EXPECT_EQ(rig.Get(0xAA87 + 4), 90);
  EXPECT_EQ(rig.Get(0xAA9A + 4), 0x53);  // bit 7: start + s, step -s
  EXPECT_EQ(rig.Get(0xAAD3 + 4), 0xFD);
  EXPECT_EQ(rig.Get(0xAAE6 + 4), 20);
  // 48 * 64 / 3 = 1024 steps; the counters are words, so combatant 4's is at + 8.
  EXPECT_EQ(QvBattleRd16(rig.w.get(), 0xAAAD + 8), 0x30 * 64 / 3);
  EXPECT_EQ(rig.Get(0xA86D + 4), 5);
  EXPECT_EQ(rig.Get(0xA2EB + 4), 1);
  EXPECT_EQ(rig.Get(0xA337 + 4), 1);

  rig.Set(0xA19D + 2, 7);
  rig.Set(0xA324 + 2, 0);  // no speed: the orbit never runs out
  start = 0x10;
  QvAscOrbitCmbArm(&ctx, 2, 5, &start, 0x30, 3);
  EXPECT_EQ(rig.Get(0xAA9A + 2), 0x10);  // no bit 7: start - s
  EXPECT_EQ(rig.Get(0xAAD3 + 2), 0x00);
  // Speed 0 cannot divide the sweep, so the count takes the largest word instead.
  EXPECT_EQ(QvBattleRd16(rig.w.get(), 0xAAAD + 4), 0xFFFF);
  EXPECT_EQ(rig.Get(0xA19D + 2), 0);
}

TEST(AscPoseArm, StartsTheAnimationBeforeItsFirstFrame) {
  QvTestAscRig rig;
  QvBattleContext& ctx = *rig.ctx;
  ctx.ascPoseDwell[6] = 4;
  ctx.ascPoseFrame[6] = 2;
  setenv("QV_BATTLE_ASCTRACE", "", 1);  // any value
  QvAscArmingTraceTestReset();
  testing::internal::CaptureStderr();
  QvAscPoseArm(&ctx, 6, 0x21, 2);
  QvAscPoseArm(&ctx, 11, 0x21, 2);  // not a combatant
  const std::string out = testing::internal::GetCapturedStderr();
  unsetenv("QV_BATTLE_ASCTRACE");
  QvAscArmingTraceTestReset();
  EXPECT_EQ(ctx.ascPoseAnim[6], 0x21);
  EXPECT_EQ(ctx.ascPoseMode[6], 2);
  // No dwell is left and the frame is 255, one before 0 in a byte, so the old frame 2 is not
  // carried over.
  EXPECT_EQ(ctx.ascPoseDwell[6], 0);
  EXPECT_EQ(ctx.ascPoseFrame[6], 255);
  // Comparing the whole output also proves that the call for 11 printed nothing.
  EXPECT_EQ(out, "ascposearm f1 cmb6 anim=21 mode=2\n");
}

TEST(AscObjAnimArm, TakesTheAnimationFromTheEffectsIndex) {
  QvTestAscRig rig;
  // The index has a byte per animation for the frame count and a word for the address, hence + 3
  // here and + 6 below; the object's own copies are laid out the same way, + 5 and + 10.
  rig.Set(0xA2A0 + 3, 9);  // frames of animation 3
  QvBattleWr16(rig.w.get(), 0xA280 + 6, 0x4321);
  rig.Set(0xA1B0 + 5, 7);
  QvAscObjAnimArm(rig.ctx.get(), 5, 3, 1);
  EXPECT_EQ(rig.Get(0xA238 + 5), 9);
  EXPECT_EQ(QvBattleRd16(rig.w.get(), 0xA220 + 10), 0x4321);
  EXPECT_EQ(rig.Get(0xA1A8 + 5), 1);
  EXPECT_EQ(rig.Get(0xA1B0 + 5), 0);
  EXPECT_EQ(rig.Get(0xA1B8 + 5), 0xFF);
  EXPECT_EQ(rig.Get(0xA2B8 + 5), 0xFF);
}

TEST(AscArcSteps, ApexAboveTheMidpointAndFourTimesTheDeltas) {
  QvTestAscRig rig;
  int32_t sx = 0, sy = 0;
  // The midpoint is (80, 160) and the apex 64 above it, at y 96. The steps are 4 * -40 = -160 and
  // 4 * 20 = 80, kept as 16-bit words.
  QvAscArcSteps(rig.ctx.get(), 100, 150, 60, 170, &sx, &sy);
  EXPECT_EQ(QvBattleRd16(rig.w.get(), 0xAAFC), 36);
  EXPECT_EQ(rig.Get(0xAAF9), 80);
  EXPECT_EQ(rig.Get(0xAAFA), 96);
  EXPECT_EQ(sx, 0xFF60);  // -160
  EXPECT_EQ(sy, 0x0050);
  QvAscArcSteps(rig.ctx.get(), 10, 20, 30, 40, &sx, &sy);
  EXPECT_EQ(rig.Get(0xAAFA), 0);  // 30 - 64 is below the top of the screen
}

// The steps are words with 256 to a pixel; far is the longer of the two distances and is also the
// return value.
struct LineCase {
  int32_t x0, y0, x1, y1, sx, sy, far;
};

TEST(AscLineSteps, TheLongerAxisStepsWholePixels) {
  // In the first row 20 * 256 / 40 = 0x80 for the shorter axis; going back, both steps are
  // negated. With no distance there is nothing to divide by, and x still gets a whole pixel.
  const LineCase cases[] = {
      {10, 10, 50, 30, 0x0100, 0x0080, 40}, {50, 30, 10, 10, 0xFF00, 0xFF80, 40},  {10, 10, 20, 50, 0x0040, 0x0100, 40},
      {20, 50, 10, 10, 0xFFC0, 0xFF00, 40}, {0, 0, 255, 255, 0x0100, 0x0100, 255}, {7, 7, 7, 7, 0x0100, 0x0000, 0},
  };
  for (const LineCase& c : cases) {
    int32_t sx = 0, sy = 0;
    EXPECT_EQ(QvAscLineSteps(c.x0, c.y0, c.x1, c.y1, &sx, &sy), c.far);
    EXPECT_EQ(sx, c.sx) << c.x1 << "," << c.y1;
    EXPECT_EQ(sy, c.sy) << c.x1 << "," << c.y1;
  }
}

struct SplitCase {
  int32_t arc, far, speed, arcAfter, farAfter;
};

TEST(AscSlideRateSplit, TheLongerCounterKeepsTheDifference) {
  // r is $AAFE / speed, here 40 / 2 = 20. Each row rewrites just one of the two words: the first
  // leaves 36 and 16, the second 10 and 40, and without speed $AAFC becomes 65535 - 36 = 65499.
  const SplitCase cases[] = {
      {36, 40, 2, 36, 36 - 20} /* r = 20 not above AAFC: AAFE := AAFC - r */,
      {10, 40, 2, 20 - 10, 40} /* r = 20 above AAFC: AAFC := r - AAFC */,
      {20, 40, 2, 20, 0} /* equal: AAFE := 0 */,
      {36, 40, 0, 0xFFFF - 36, 40} /* no speed: r = FFFF */,
  };
  for (const SplitCase& c : cases) {
    QvTestAscRig rig;
    QvBattleWr16(rig.w.get(), 0xAAFC, uint16_t(c.arc));
    QvBattleWr16(rig.w.get(), 0xAAFE, uint16_t(c.far));
    QvAscSlideRateSplit(rig.ctx.get(), c.speed);
    EXPECT_EQ(QvBattleRd16(rig.w.get(), 0xAAFC), c.arcAfter) << c.arc << " " << c.far << " " << c.speed;
    EXPECT_EQ(QvBattleRd16(rig.w.get(), 0xAAFE), c.farAfter) << c.arc << " " << c.far << " " << c.speed;
  }
}

}  // namespace
