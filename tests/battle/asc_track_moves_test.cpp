/*
 * Checks how tracks move combatants and objects tick by tick: slides, hops laid over a slide, and
 * forward moves that count down. Each test fills in the track's state by hand or arms it, calls
 * the tick, and then reads both the context fields and the work RAM bytes the tick writes. A hop
 * needs its slide set up too, because it rises and lands along the slide's steps. Forward moves
 * are also checked for how they end: at the grid's edge, at a wall, or when the count runs out,
 * with the trace line each ending prints.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "battle/asc_movers.h"
#include "battle/battle_wram.h"
#include "support/asc_script_rom.h"

namespace {

// A slide of track t set up by hand: steps (sx, sy) a tick from (x0, y0).
void SlideSet(QvBattleContext& c, int32_t t, int32_t x0, int32_t y0, int32_t sx, int32_t sy, int32_t n) {
  c.ascTrackRunning[t] = 1;
  c.ascTrackMoveWait[t] = 1;
  c.ascTrackSlideLeft[t] = n;
  // Steps are 8.8 fixed point held as 16-bit two's complement: 0x0100 is one pixel and -0x0080,
  // half a pixel back, becomes 0xFF80.
  c.ascSlideStepX[t] = sx & 0xFFFF;
  c.ascSlideStepY[t] = sy & 0xFFFF;
  c.ascSlideAccX[t] = c.ascSlideAccY[t] = 0;
  c.ascSlideFromX[t] = x0;
  c.ascSlideFromY[t] = y0;
  // One tick left on the rate counter makes the first tick step at once, whatever the rate is.
  c.ascTrackRateLeft[t] = 1;
}

TEST(AscTrackTick, ASlideStepsItsCombatantAtItsRateAndIsDoneAfterItsLastStep) {
  QvTestAscRig rig;
  QvBattleContext& c = *rig.ctx;
  c.ascTrackRole[0] = 3;
  c.ascTrackRate[0] = 2;
  SlideSet(c, 0, 10, 20, 0x0100, -0x0080, 3);
  struct Want {
    int32_t x, y, stepped;
  };
  // Every other tick: (11, 19.5), (12, 19), (13, 18.5); the half pixel
  // upward shows at once, the accumulator wrapping below zero.
  const Want want[] = {{11, 19, 1}, {11, 19, 0}, {12, 19, 1}, {12, 19, 0}, {13, 18, 1}};
  // The fraction is rounded down, not toward the start: 19.5 shows as 19 and 18.5 as 18. Five
  // ticks at rate 2 make three steps, on ticks 1, 3 and 5.
  for (const Want& wv : want) {
    QvAscTrackTick(&c, 0, 0);
    EXPECT_EQ(rig.Get(0x1D0C + 3), wv.x);
    EXPECT_EQ(rig.Get(0x1D23 + 3), wv.y);
    EXPECT_EQ(c.ascTrackStepped[0], wv.stepped);
  }
  EXPECT_EQ(c.ascTrackSlideLeft[0], 0);
  EXPECT_EQ(c.ascTrackMoveDone[0], 1);
}

TEST(AscTrackTick, AStoppedTrackIsNotSteppedUnlessItsSlideRunsInTheBackground) {
  QvTestAscRig rig;
  QvBattleContext& c = *rig.ctx;
  c.ascTrackRole[4] = 5;
  SlideSet(c, 4, 50, 50, 0x0100, 0, 2);
  c.ascTrackRunning[4] = 0;
  // The combatant was never placed, so a 0 here means the tick wrote no position.
  QvAscTrackTick(&c, 0, 0);
  EXPECT_EQ(rig.Get(0x1D0C + 5), 0);
  c.ascBgSlide[4] = 1;
  QvAscTrackTick(&c, 0, 0);
  // The slide goes on from its first step, 50 + 1 = 51: the tick while stopped used up nothing.
  EXPECT_EQ(rig.Get(0x1D0C + 5), 51);
}

// With no line frames the slide ends on the next tick, and an object track
// keeps the bearing as its object's heading and facing.
TEST(AscSlideArm, ASlideOfNoStepsIsDoneOnTheNextTick) {
  QvTestAscRig rig;
  QvBattleContext& c = *rig.ctx;
  c.ascTrackRunning[9] = 1;
  c.ascTrackX[9] = 40;
  c.ascTrackY[9] = 40;
  rig.Set(0xA240 + 2, 40);
  rig.Set(0xA250 + 2, 40);
  // Start and target are the same point, so no steps are left, yet arming does not mark the move
  // done; the tick does that, and counts as a step.
  QvAscSlideArm(&c, 9, 40, 40);
  c.ascTrackMoveWait[9] = 1;
  EXPECT_EQ(c.ascTrackMoveDone[9], 0);
  EXPECT_EQ(c.ascTrackSlideLeft[9], 0);
  EXPECT_EQ(c.ascSlideFromX[9], 40);
  EXPECT_EQ(c.ascTrackRateLeft[9], 1);
  QvAscTrackTick(&c, 0, 0);
  EXPECT_EQ(c.ascTrackMoveDone[9], 1);
  EXPECT_EQ(c.ascTrackStepped[9], 1);
}

// The highest point of a hop over a 40-step slide, kind by kind.
int32_t HopTop(int32_t kind, int32_t down, int32_t* last) {
  QvTestAscRig rig;
  QvBattleContext& c = *rig.ctx;
  c.ascTrackRole[1] = 4;
  c.ascTrackSpeed[1] = 1;
  SlideSet(c, 1, 20, 100, 0x0100, 0, 40);
  QvAscHopArm(&c, 1, 20, 100, 60, 100, kind, down);
  int32_t top = 0;
  for (int32_t i = 0; i < 40; i++) {
    QvAscTrackTick(&c, 0, 0);
    // The offset is a signed byte, negative when the combatant is above the ground, and the
    // context keeps the same value already sign-extended.
    const int32_t h = int8_t(rig.Get(0xA4AF + 4));
    EXPECT_EQ(c.ascCmbHop[4], h);
    if (down ? h > top : h < top) top = h;
  }
  *last = c.ascCmbHop[4] | c.ascHopActive[1] << 8;
  return top;
}

TEST(AscHop, KindTwoRisesHalfAsHighAndKindZeroDoublesThePixels) {
  int32_t last = -1;
  const int32_t one = HopTop(1, 0, &last);
  // The value packs two results: the final offset in the low bits and the active flag from bit 8
  // up. It is zero only if both are.
  EXPECT_EQ(last, 0);  // down on the slide's last step, the hop switched off
  const int32_t two = HopTop(2, 0, &last);
  const int32_t zero = HopTop(0, 0, &last);
  EXPECT_LT(one, -8);
  // Halving is subject to rounding, so two pixels of slack are allowed; doubling works on whole
  // pixels and must match exactly.
  EXPECT_NEAR(two * 2, one, 2);
  EXPECT_EQ(zero, 2 * one);
  EXPECT_EQ(HopTop(1, 1, &last), -one);  // a hop that goes down
}

TEST(AscHop, AnObjectTracksHopLiftsTheObjectOnItsSlide) {
  QvTestAscRig rig;
  QvBattleContext& c = *rig.ctx;
  c.ascTrackSpeed[10] = 1;
  SlideSet(c, 10, 20, 100, 0x0100, 0, 40);
  QvAscHopArm(&c, 10, 20, 100, 60, 100, 1, 0);
  int32_t lowest = 255;
  // Twenty of the forty steps bring the object to the middle of its slide, x = 20 + 20 = 40, where
  // the arc is near its top.
  for (int32_t i = 0; i < 20; i++) {
    QvAscTrackTick(&c, 0, 0);
    // Y grows downward, so the smallest value is the highest point. An object's hop goes straight
    // into its Y, unlike a combatant's, which has an offset byte of its own.
    lowest = std::min<int32_t>(lowest, rig.Get(0xA250 + 4));
  }
  EXPECT_EQ(rig.Get(0xA240 + 4), 40);
  EXPECT_LT(lowest, 92);
  EXPECT_EQ(c.ascTrackY[10], rig.Get(0xA250 + 4));
}

TEST(AscHop, TheHopLineShowsEachChangeOfTheOffset) {
  setenv("QV_BATTLE_ASCTRACE", "", 1);  // any value
  // The reset goes with each change of the environment variable, so that a setting seen earlier
  // does not carry over into this test or out of it.
  QvAscTrackMovesTraceTestReset();
  QvTestAscRig rig;
  QvBattleContext& c = *rig.ctx;
  c.ascTrackRole[0] = 3;
  c.ascTrackSpeed[0] = 1;
  SlideSet(c, 0, 20, 100, 0x0100, 0, 2);
  QvAscHopArm(&c, 0, 20, 100, 22, 100, 1, 0);
  testing::internal::CaptureStderr();
  QvAscTrackTick(&c, 0, 0);
  QvAscTrackTick(&c, 0, 0);
  const std::string out = testing::internal::GetCapturedStderr();
  unsetenv("QV_BATTLE_ASCTRACE");
  QvAscTrackMovesTraceTestReset();
  // d = 2: the whole top in one step, so the first step stays on the ground
  // and only the last (put down) would change it.
  EXPECT_EQ(out, "");
  c.frame = 7;
  c.ascTrackSpeed[0] = 4;  // four arc steps a tick: 3 pixels up at once
  SlideSet(c, 0, 20, 100, 0x0100, 0, 3);
  QvAscHopArm(&c, 0, 20, 100, 40, 100, 1, 0);
  setenv("QV_BATTLE_ASCTRACE", "1", 1);
  testing::internal::CaptureStderr();
  QvAscTrackTick(&c, 0, 0);
  const std::string up = testing::internal::GetCapturedStderr();
  unsetenv("QV_BATTLE_ASCTRACE");
  QvAscTrackMovesTraceTestReset();
  char want[64];
  // The byte is printed unsigned, so an offset of -3 would read FD.
  snprintf(want, sizeof want, "aschop f7 cmb3 A4AF=%02X\n", rig.Get(0xA4AF + 3));
  EXPECT_NE(rig.Get(0xA4AF + 3), 0);
  EXPECT_EQ(up, want);
}

TEST(AscForward, AMoveAtTheGridsEdgeEndsAtOnceWithTheEdgeLine) {
  struct Case {
    uint8_t x, y;
    int ends;
  };
  // The first four rows are near the right, left, bottom and top edge in turn; the last lies low
  // on the grid but still inside.
  const Case cases[] = {{0xF4, 0x50, 1}, {0x05, 0x50, 1}, {0x50, 0xE2, 1}, {0x50, 0x08, 1}, {0x50, 0xD0, 0}};
  for (const Case& k : cases) {
    QvTestAscRig rig;
    QvBattleContext& c = *rig.ctx;
    c.ascTrackRunning[0] = 1;
    c.ascTrackRole[0] = 3;
    rig.Place(3, k.x, k.y);
    c.ascFwdCount[0] = 5;
    c.ascFwdOriginX[0] = k.x;
    c.ascFwdOriginY[0] = k.y;
    c.ascTrackRateLeft[0] = 1;
    testing::internal::CaptureStderr();
    // The last argument asks for trace lines directly, so no environment variable is set here, and
    // 12 comes back as rel in the line.
    QvAscTrackTick(&c, 12, 1);
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(c.ascFwdEnded[0], k.ends) << int(k.x) << "," << int(k.y);
    // Ending at the edge spends no step: the count stays at 5, while a move that goes on drops to
    // 4.
    EXPECT_EQ(c.ascFwdCount[0], k.ends ? 5 : 4);
    if (k.ends) {
      char want[80];
      snprintf(want, sizeof want, "ascfwd f1 rel=12 t0 edge at=(%d,%d)\n", k.x, k.y);
      EXPECT_EQ(out, want);
    }
  }
}

TEST(AscForward, AnObjectsMoveCountsDownToItsEndAndMirrorsTheCount) {
  QvTestAscRig rig;
  QvBattleContext& c = *rig.ctx;
  c.ascTrackRunning[8] = 1;
  rig.Set(0xA240, 0x80);
  rig.Set(0xA250, 0x80);
  // Track 8 is object 0, whose words lie right at 0xA240 and 0xA250. The origin must match them,
  // since the move is worked out from it.
  c.ascFwdOriginX[8] = c.ascFwdOriginY[8] = 0x80;
  c.ascFwdCount[8] = 2;
  c.ascTrackSpeed[8] = 3;
  c.ascTrackRate[8] = 1;
  c.ascTrackRateLeft[8] = 1;
  rig.Set(0xA34D + 8, 0x40);
  QvAscTrackTick(&c, 0, 0);
  EXPECT_EQ(c.ascFwdCount[8], 1);
  // One tick adds the speed of 3 to the distance and takes one from the count, which is copied to
  // RAM at 0xA63C plus the track number.
  EXPECT_EQ(c.ascFwdAcc[8], 3);
  EXPECT_EQ(rig.Get(0xA63C + 8), 1);
  EXPECT_EQ(rig.Get(0xA314 + 8), 3);
  EXPECT_EQ(rig.Get(0xA5AD + 8), 0x40);
  EXPECT_EQ(c.ascFwdEnded[8], 0);
  testing::internal::CaptureStderr();
  // The second tick uses up the count of 2 and ends the move; tracing is on only here, so the
  // captured text is the ending line alone.
  QvAscTrackTick(&c, 4, 1);
  const std::string out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(c.ascFwdEnded[8], 1);
  EXPECT_EQ(out, "asc f1 rel=4 t8 FWD-end at=(128,128)\n");
}

TEST(AscFwdStopTest, AWallAheadStopsAnyMoveACountOnlyOpA9s) {
  struct Case {
    int32_t op;
    uint8_t cell;
    int32_t count;
    int32_t goOn;
    const char* why;
  };
  // Either wall bit stops the move under both ops, even with steps left. With a free cell, 0xA9
  // takes one from the count and stops when it reaches 0; 0xA2 leaves the count alone and goes on.
  const Case cases[] = {
      {0xA9, 0x40, 5, 0, "grid"}, {0xA2, 0x80, 5, 0, "grid"}, {0xA9, 0x00, 1, 0, "count"},
      {0xA9, 0x00, 5, 1, nullptr}, {0xA2, 0x00, 1, 1, nullptr},
  };
  for (const Case& k : cases) {
    QvTestAscRig rig;
    QvBattleContext& c = *rig.ctx;
    c.ascTrackRole[0] = 3;
    // Cells are 16 pixels wide, with the row in the high digit: 0x63 gives row 6 and 0x57 gives
    // column 5.
    rig.Place(3, 0x57, 0x63);  // cell 0x65 (the sine table is not loaded: the cell ahead is its own)
    rig.Set(0x7BFD + 0x65, k.cell);
    c.ascFwdOp[0] = k.op;
    c.ascFwdCount[0] = k.count;
    testing::internal::CaptureStderr();
    const int32_t goOn = QvAscFwdStopTest(&c, 0, 3, 1);
    const std::string out = QvTestWithoutNotes(testing::internal::GetCapturedStderr());
    EXPECT_EQ(goOn, k.goOn) << k.op << " " << int(k.cell);
    if (k.why) {
      // A stop clears the count, even when a wall cut the move short with 5 left.
      EXPECT_EQ(c.ascFwdCount[0], 0);
      EXPECT_EQ(out, std::string("ascfwd f1 rel=3 t0 stop(") + k.why + ") at=(87,99)\n");
    } else {
      EXPECT_EQ(c.ascFwdCount[0], k.op == 0xA9 ? k.count - 1 : k.count);
    }
  }
  QvTestAscRig rig;
  rig.ctx->ascFwdEnded[2] = 1;
  rig.ctx->ascFwdCount[2] = 9;
  // A move already ended is refused before its count matters, and the leftover 9 is cleared.
  EXPECT_EQ(QvAscFwdStopTest(rig.ctx.get(), 2, 0, 0), 0);  // done
  EXPECT_EQ(rig.ctx->ascFwdCount[2], 0);
  // Track 16 is out of range and answers stop, so a caller would not go on with it.
  EXPECT_EQ(QvAscFwdStopTest(rig.ctx.get(), 16, 0, 0), 0);
}

}  // namespace
