/*
 * Drives the afterimage ring, the trail step and the trace lines over a test rig by writing work
 * RAM bytes, then reads back context fields or captured stderr. QvAscAfterimageTick records places
 * into the ring; QvAscTrailStep turns them into trailX, trailY and trailOn, and trailOn in turn
 * decides whether the next tick lets trailRingX follow. The trace tests call the trace reset after
 * setting their environment switch and again after removing it, so that no switch stays in force
 * for the next test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "battle/asc_movers.h"
#include "battle/battle_wram.h"
#include "support/asc_script_rom.h"

namespace {

// Combatant c with afterimages on (record and draw periods), its ring
// cleared and both countdowns due.
void AfterimagesOn(QvTestAscRig& rig, uint32_t c, uint8_t record, uint8_t draw) {
  rig.Set(0xA192 + c, 3);
  rig.Set(0xAB67 + c, record);
  rig.Set(0xAB72 + c, 1);
  rig.Set(0xAB7D + c, draw);
  rig.Set(0xAB88 + c, 1);
}

TEST(AscAfterimages, TheRingKeepsTheLastFourPlacesWithTheDisplayOffsets) {
  QvTestAscRig rig;
  QvBattleContext& c = *rig.ctx;
  rig.Set(0xA013, 1);
  AfterimagesOn(rig, 4, 2, 1);
  // Both offsets are signed bytes: 0xFE is -2 and 0xFB is -5, so the place 56, 60 is kept as 54,
  // 55.
  rig.Set(0xA4A4 + 4, 0xFE);
  rig.Set(0xA4AF + 4, 0xFB);
  const int32_t xs[] = {50, 51, 52, 53, 54, 55, 56};
  for (int32_t x : xs) {
    rig.Place(4, uint8_t(x), 60);
    QvAscAfterimageTick(&c);
  }
  // Recorded at 50, 52, 54 and 56 (every second tick), less the offsets.
  const int32_t want[] = {54, 52, 50, 48};
  QvAscTrailStep(&c);
  ASSERT_EQ(c.trailOn[4], 1);
  for (int32_t j = 0; j < 4; j++) {
    EXPECT_EQ(c.trailX[4][j], want[j]) << j;
    EXPECT_EQ(c.trailY[4][j], 55) << j;
  }
  // A position left of the screen keeps its sign in the ring; the ring's
  // own copy follows it while the trail was drawn in the frame before.
  rig.Place(4, 1, 60);
  // A due countdown makes this one tick record: 1 - 2 gives -1 in entry 0, and the former newest
  // place 54 moves to entry 1.
  rig.Set(0xAB72 + 4, 1);
  QvAscAfterimageTick(&c);
  EXPECT_EQ(c.trailRingX[4][0], -1);
  EXPECT_EQ(c.trailRingX[4][1], 54);
  QvAscTrailStep(&c);
  EXPECT_EQ(c.trailX[4][0], -1);
  EXPECT_EQ(c.trailX[4][1], 54);
  c.trailOn[4] = 0;
  // Another record puts a second -1 in front, so entry 1 would read -1 if the copy still followed.
  rig.Set(0xAB72 + 4, 1);
  QvAscAfterimageTick(&c);
  EXPECT_EQ(c.trailRingX[4][1], 54);  // not drawn: the copy stays
  // Nothing is recorded between actions.
  rig.Set(0xA013, 0);
  rig.Set(0xAB72 + 4, 1);
  QvAscAfterimageTick(&c);
  // The countdown still reads 1, so the tick stopped before counting, not just before recording.
  EXPECT_EQ(rig.Get(0xAB72 + 4), 1);
}

TEST(AscTrails, TheTrailIsDrawnOnItsPeriodOnlyWhileAnActionRuns) {
  QvTestAscRig rig;
  QvBattleContext& c = *rig.ctx;
  AfterimagesOn(rig, 2, 1, 3);
  rig.Set(0xA013, 1);
  int32_t drawn[6];
  for (int32_t f = 0; f < 6; f++) {
    QvAscTrailStep(&c);
    drawn[f] = c.trailOn[2];
  }
  // Starting due, the countdown draws at once and reloads with 3, so steps 0 and 3 draw. Step 6
  // would be due as well, so the 0 expected after it comes from $A013 alone.
  const int32_t want[6] = {1, 0, 0, 1, 0, 0};
  for (int32_t f = 0; f < 6; f++) EXPECT_EQ(drawn[f], want[f]) << f;
  c.trailOn[2] = 1;
  rig.Set(0xA013, 0);
  QvAscTrailStep(&c);
  EXPECT_EQ(c.trailOn[2], 0);
  c.trailOn[2] = 1;
  c.snapHeld = 1;  // a held snapshot leaves the trails as they are
  QvAscTrailStep(&c);
  EXPECT_EQ(c.trailOn[2], 1);
}

TEST(AscTrails, TheTrailLineListsTheFourPlaces) {
  setenv("QV_TRAILTRACE", "", 1);  // any value
  QvAscTrailsTraceTestReset();
  QvTestAscRig rig;
  QvBattleContext& c = *rig.ctx;
  rig.Set(0xA013, 1);
  AfterimagesOn(rig, 7, 1, 1);
  // The places lie 22 bytes apart, eleven x bytes and then eleven y bytes; $ABE0 starts the fourth
  // place's y bytes, hence the lone 40 at the end.
  rig.Set(0xAB93 + 7, 10);
  rig.Set(0xABA9 + 7, 11);
  rig.Set(0xABBF + 7, 12);
  rig.Set(0xABD5 + 7, 13);
  rig.Set(0xABE0 + 7, 40);
  c.frame = 9;
  testing::internal::CaptureStderr();
  QvAscTrailStep(&c);
  const std::string out = testing::internal::GetCapturedStderr();
  unsetenv("QV_TRAILTRACE");
  QvAscTrailsTraceTestReset();
  EXPECT_EQ(out, "trail f9 cmb7 x 10 11 12 13 y 0 0 0 40\n");
}

TEST(AscMoverTraces, TheOrbitLineShowsOnlyWhileAnObjectOrbits) {
  setenv("QV_BATTLE_ORBTRACE", "1", 1);
  QvAscTrailsTraceTestReset();
  QvTestAscRig rig;
  QvBattleContext& c = *rig.ctx;
  testing::internal::CaptureStderr();
  QvAscOrbitTrace(&c);
  rig.Set(0xA342 + 3, 1);
  rig.Set(0xA878 + 3, 5);
  rig.Set(0xA240 + 6, 0x12);
  rig.Set(0xAAA5 + 3, 0x80);
  rig.Set(0xAAC3 + 6, 0x07);
  QvAscOrbitTrace(&c);
  const std::string out = testing::internal::GetCapturedStderr();
  unsetenv("QV_BATTLE_ORBTRACE");
  QvAscTrailsTraceTestReset();
  EXPECT_EQ(out,
            "orbit f1 A240=0000001200000000 A250=0000000000000000 AAA5=0000008000000000 AAC3=0000000700000000 "
            "A1E0=0000000000000000 AA7F=0000000000000000 AA92=0000000000000000 A342=0000000100000000\n");
}

TEST(AscMoverTraces, TheMoverLineDumpsObjectsArcAndCombatantsWhileAScriptIsArmed) {
  setenv("QV_BATTLE_M4TRACE", "1", 1);
  QvAscTrailsTraceTestReset();
  QvTestAscRig rig;
  QvBattleContext& c = *rig.ctx;
  // $AAFC prints as a 16-bit value, 36 as 0024, while $AAF9 and $AAFA print in memory order as
  // 5020.
  QvBattleWr16(rig.w.get(), 0xAAFC, 36);
  rig.Set(0xAAF9, 0x50);
  rig.Set(0xAAFA, 0x20);
  rig.Set(0x1D0C + 10, 0xAB);
  // Entries here are four bytes apart; entry 2 shows as the third group of four digits.
  rig.Set(0xA99A + 4 * 2, 0x03);
  testing::internal::CaptureStderr();
  QvAscM4Trace(&c);  // no script armed
  c.ascArmed = 1;
  QvAscM4Trace(&c);
  const std::string out = testing::internal::GetCapturedStderr();
  unsetenv("QV_BATTLE_M4TRACE");
  QvAscTrailsTraceTestReset();
  const std::string z8 = "0000000000000000", z11 = "0000000000000000000000";
  const std::string want = "m4 f1 A240=" + z8 + " A250=" + z8 + " A1E0=" + z8 + " A342=" + z8 + " A878=" + z8 +
                           " A9F4=" + z8 + " A99A=00000000000300000000000000000000" +
                           " AAFC=0024 AAFE=0000 AAF9=5020 5D9E=0000 LX=00000000000000000000AB LY=" + z11 +
                           " A4AF=" + z11 + " A19D=" + z11 + " A86D=" + z11 + " A9DE=" + z11 + " A337=" + z11 +
                           " AB0B=" + z8 + " ABF6=" + z8 + " AB00=" + z11 + "\n";
  EXPECT_EQ(out, want);
}

}  // namespace
