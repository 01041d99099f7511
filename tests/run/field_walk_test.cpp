// A whole walk through the frame loop over two synthetic locations: the door
// the lead passes, the chest and the talker it faces, and the exit that
// takes it to the second location through the transition machine.
#include <gtest/gtest.h>

#include "support/field_walk_rig.h"

namespace {

using Step = QvTestWalkStep;

// The chest to the right of the walk's end, the talker above it, then down
// onto the exit.
std::vector<Step> WalkScript() {
  return {
      {Step::kWalk, 1, 0, kQvTestWalkChestX, 60},        // 0: right, under the chest
      {Step::kPressA},                                   // 1: the chest in front (above) opens
      {Step::kUntil, 0, 0, kQvTestWalkBoxWaiting, 60},   // 2
      {Step::kPressA},                                   // 3: its message closes
      {Step::kUntil, 0, 0, kQvTestWalkBoxIdle, 60},      // 4
      {Step::kWalk, 1, 0, kQvTestWalkTalkerX, 60},       // 5: right, under the talker
      {Step::kPressA},                                   // 6: talk
      {Step::kUntil, 0, 0, kQvTestWalkBoxWaiting, 60},   // 7
      {Step::kPressA},                                   // 8: the box closes
      {Step::kUntil, 0, 0, kQvTestWalkBoxIdle, 60},      // 9
      {Step::kWalk, 0, 1, kQvTestWalkExitY, 60},         // 10: down onto the exit
      {Step::kUntil, 0, 0, kQvTestWalkIdleAgain, 120},   // 11
      {Step::kIdle, 0, 0, -1, 5},                        // 12
  };
}

class FieldWalk : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rig.loaded);
    rig.script = WalkScript();
    ASSERT_EQ(rig.Run(400), 0);
    ASSERT_FALSE(rig.frames.empty());
  }
  void TearDown() override { QvTestFieldWalkReset(); }
  // The first frame whose input came from step k, -1 none.
  int32_t StepStart(int32_t k) const {
    return rig.First([k](const QvTestWalkFrame& f) { return f.step == k; });
  }
  const QvTestWalkFrame& F(int32_t k) const { return rig.frames[size_t(k)]; }

  QvTestFieldWalkRig rig;
};

TEST_F(FieldWalk, TheDoorTriggerBesideThePathOpensTheDoorOnceAndListsIt) {
  const int32_t open = rig.First([](const QvTestWalkFrame& f) { return (f.flags015F & 0x10) != 0; });
  ASSERT_GT(open, 0);
  // Taken in the frame after the walk passed column 7 (the walk flags it in
  // the lead's step, doors and chests run before that step).
  EXPECT_EQ(F(open - 1).leadTileX, kQvTestWalkDoorX);
  EXPECT_EQ(F(open - 1).doorTile, 230);
  EXPECT_EQ(F(open - 1).doors, 0);
  EXPECT_EQ(F(open).doorTile, 231);
  EXPECT_EQ(F(open).doors, 1);
  EXPECT_EQ(F(open).door0, uint16_t(kQvTestWalkDoorY << 8 | kQvTestWalkDoorX));
  // Walking on past it neither lists nor opens it again.
  const int32_t talk = StepStart(6);
  ASSERT_GT(talk, open);
  EXPECT_EQ(F(talk).doors, 1);
  EXPECT_EQ(F(talk).doorTile, 231);
}

TEST_F(FieldWalk, TheChestInFrontOpensOnAAndItsMessageBoxClosesOnTheNextA) {
  const int32_t press = StepStart(1);
  ASSERT_GT(press, 0);
  // The walk ended under the chest.
  EXPECT_EQ(F(press).leadTileX, kQvTestWalkChestX);
  EXPECT_EQ(F(press).leadTileY, kQvTestWalkChestY + 1);
  EXPECT_EQ(F(press - 1).flags015F & 0x02, 0);
  EXPECT_EQ(F(press - 1).chestTile, 254);
  // Doors and chests run after the A button: the tile turns and $015F bit 1
  // is set in the press's own frame.
  EXPECT_EQ(F(press).flags015F & 0x02, 0x02);
  EXPECT_EQ(F(press).chestTile, 255);
  EXPECT_EQ(F(press).box, 2);  // opened at 1, stepped once by the tick
  // The next frame's text box shows the host's message.
  const QvTestWalkFrame& next = F(press + 1);
  EXPECT_EQ(next.textOpen, 1);
  EXPECT_EQ(next.textHost, 1);
  EXPECT_EQ(next.textTable, -1);
  EXPECT_EQ(next.textIndex, -1001);
  EXPECT_TRUE(next.textPrepared);
  const int32_t close = StepStart(3);
  ASSERT_GT(close, press);
  EXPECT_EQ(F(close - 1).box, 7);
  EXPECT_EQ(F(close).box, 13);  // closed by the host
  const int32_t idle = rig.First([](const QvTestWalkFrame& f) { return f.box == 0; }, close);
  ASSERT_GT(idle, close);
  EXPECT_EQ(F(idle + 1).textOpen, 0);
  EXPECT_EQ(F(idle + 1).textHost, 0);
}

TEST_F(FieldWalk, TalkingToTheObjectShowsItsStringAndTheAPressClosesTheBox) {
  const int32_t press = StepStart(6);
  ASSERT_GT(press, 0);
  EXPECT_EQ(F(press - 1).textOpen, 0);
  EXPECT_EQ(F(press).box, 1);  // the talk function asked for the box in this frame's tick
  const QvTestWalkFrame& shown = F(press + 1);
  EXPECT_EQ(shown.textOpen, 1);
  EXPECT_EQ(shown.textHost, 0);
  EXPECT_EQ(shown.textTable, 0);
  EXPECT_EQ(shown.textIndex, 0);
  EXPECT_EQ(shown.text, kQvTestWalkLine);
  const int32_t close = StepStart(8);
  ASSERT_GT(close, press);
  EXPECT_EQ(F(close - 1).box, 7);
  EXPECT_EQ(F(close - 1).text, kQvTestWalkLine);
  EXPECT_EQ(F(close).box, 13);  // dismissed: the box shrinks away
  EXPECT_EQ(F(close + 1).textOpen, 0);
  const int32_t idle = rig.First([](const QvTestWalkFrame& f) { return f.box == 0; }, close);
  ASSERT_GT(idle, close);
  EXPECT_EQ(F(idle).textPrepared, 0);
}

TEST_F(FieldWalk, TheExitFadesOutLoadsTheSecondLocationAndFadesBackIn) {
  const int32_t staged = rig.First([](const QvTestWalkFrame& f) { return f.exitStaged != 0; });
  ASSERT_GT(staged, 0);
  EXPECT_EQ(F(staged).leadTileX, kQvTestWalkExitX);
  EXPECT_EQ(F(staged).leadTileY, kQvTestWalkExitY);
  EXPECT_EQ(F(staged).transition, 0);
  // The fade-out follows the game's $0119 as the frame starts: 15 in the
  // first frame, then down one a frame to 0 in the 16th.
  for (int32_t k = 1; k <= 16; k++) {
    ASSERT_LT(size_t(staged + k), rig.frames.size());
    EXPECT_EQ(F(staged + k).transition, 1) << k;
    EXPECT_EQ(F(staged + k).brightness, 16 - k) << k;
    EXPECT_EQ(F(staged + k).location, kQvTestWalkFrom) << k;
  }
  // The tick latched the exit once $0119 was 0; the commit wrote the load request.
  const int32_t commit = rig.First([](const QvTestWalkFrame& f) { return f.committed != 0; });
  ASSERT_EQ(commit, staged + 16);
  EXPECT_EQ(rig.First([](const QvTestWalkFrame& f) { return f.committed != 0; }, commit + 1), -1);
  EXPECT_EQ(F(commit).loadRequest, 1);
  EXPECT_EQ(F(commit).pendingKind, 1);
  EXPECT_EQ(F(commit).pendingLocation, kQvTestWalkTo);
  EXPECT_EQ(F(commit).brightness, 0);
  // The next frame loads: no black frame, the fade-in starts at 0.
  const QvTestWalkFrame& load = F(commit + 1);
  EXPECT_EQ(load.location, kQvTestWalkTo);
  EXPECT_EQ(load.fieldIsScene, 1);
  EXPECT_EQ(load.transition, 2);
  EXPECT_EQ(load.brightness, 0);
  EXPECT_EQ(load.loadRequest, 0);
  EXPECT_EQ(load.doors, 0);
  EXPECT_EQ(rig.First([](const QvTestWalkFrame& f) { return f.transition == 3; }), -1);
  for (int32_t k = 1; k <= 15; k++) {
    EXPECT_EQ(F(commit + 1 + k).transition, 2) << k;
    EXPECT_EQ(F(commit + 1 + k).brightness, k) << k;
  }
  const QvTestWalkFrame& lit = F(commit + 17);
  EXPECT_EQ(lit.transition, 0);
  EXPECT_EQ(lit.brightness, 15);
  // The lead stands where the exit puts it: the cell's middle column, its foot row.
  EXPECT_EQ(lit.leadX, kQvTestWalkArrivalX * 16.0 + 8);
  EXPECT_EQ(lit.leadY, kQvTestWalkArrivalY * 16.0 + 15.9375);
  EXPECT_EQ(rig.frames.back().location, kQvTestWalkTo);
}

}  // namespace
