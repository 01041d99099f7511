/*
 * Checks the notes a host leaves for the lead object and how a placement note is later used up.
 * Each call stamps its note with the engine's tick and raises a flag; QvFieldLeadNoteApply then
 * moves the lead only if the stamp is exactly one tick old. Notes and tick live in the shared
 * engine object, so the tests set the tick by hand and the fixture resets the engine first.
 */
#include "field/host_notes.h"

#include <gtest/gtest.h>

#include "field/field_state.h"
#include "field/field_tick.h"
#include "field/vm.h"
#include "support/object_hooks.h"

namespace {

class HostNotes : public testing::Test {
 protected:
  void SetUp() override {
    QvFieldEngineReset();
    QvVmRoutesDefaults(QvVmRoutesGet());
    QvFieldTickTestReset();
  }
  void TearDown() override { QvFieldTickTestReset(); }
  static QvFieldLeadNotes& Notes() { return QvFieldEngineGet()->notes; }
  static void TickSet(uint32_t t) { QvFieldEngineGet()->tick = t; }
};

TEST_F(HostNotes, EachNoteIsStampedWithTheCurrentTickAndFlagged) {
  TickSet(41);
  QvFieldHostWalkNote();
  EXPECT_EQ(Notes().walkTick, 41u);
  EXPECT_EQ(Notes().walkNoted, 1);
  TickSet(42);
  QvFieldHostHoldNote();
  EXPECT_EQ(Notes().holdTick, 42u);
  EXPECT_EQ(Notes().holdNoted, 1) << "the player-control op only counts a flagged hold";
  TickSet(43);
  QvFieldHostLeadMove(120.5, -8.25);
  EXPECT_EQ(Notes().moveTick, 43u);
  EXPECT_EQ(Notes().moveX, 120.5);
  EXPECT_EQ(Notes().moveY, -8.25);
  EXPECT_EQ(Notes().moveNoted, 1);
  TickSet(44);
  QvFieldHostControlNote(1);
  EXPECT_EQ(Notes().controlTick, 44u);
  EXPECT_EQ(Notes().controlLock, 1);
  EXPECT_EQ(Notes().controlNoted, 1);
  // Unlocking is a note as well: the lock goes to 0 while the noted flag stays 1.
  QvFieldHostControlNote(0);
  EXPECT_EQ(Notes().controlLock, 0);
  EXPECT_EQ(Notes().controlNoted, 1);
  TickSet(45);
  QvFieldHostLeadPlaceAlways(3, 4);
  EXPECT_EQ(Notes().placeTick, 45u);
  EXPECT_EQ(Notes().placeX, 3.0);
  EXPECT_EQ(Notes().placeY, 4.0);
  EXPECT_EQ(Notes().placePending, 1);
  EXPECT_EQ(Notes().placeAlways, 1);
  TickSet(46);
  // A plain placement replaces the earlier one whole and clears placeAlways, which the call before
  // had set.
  QvFieldHostLeadPlace(5, 6);
  EXPECT_EQ(Notes().placeTick, 46u);
  EXPECT_EQ(Notes().placeAlways, 0);
  EXPECT_EQ(Notes().placeX, 5.0);
}

TEST_F(HostNotes, APlacementCountsInTheNextTickOnly) {
  QvTestState s = QvTestStateHalting();
  ASSERT_TRUE(s);
  s->leadIndex = 0;
  QvFieldObjPlace(s.get(), 0, 10, 10);
  struct Case {
    uint32_t made, now;
    bool applied;
  };
  // Only a note made at 5 and applied at 6 moves the lead. One that is two ticks old, from the
  // same tick or from a later tick leaves it at 10, 10 and stays pending.
  for (const Case& c : {Case{5, 6, true}, Case{4, 6, false}, Case{6, 6, false}, Case{7, 6, false}}) {
    QvFieldObjPlace(s.get(), 0, 10, 10);
    // The first case leaves its mark for tick 6, and the later cases ask at tick 6 too; without
    // this reset they would read as applied.
    Notes().appliedTick = 0;
    TickSet(c.made);
    QvFieldHostLeadPlace(72.5, 96);
    TickSet(c.now);
    QvFieldLeadNoteApply(s.get(), 0);
    EXPECT_EQ(s->posX[0], c.applied ? 72.5 : 10.0) << c.made << " -> " << c.now;
    EXPECT_EQ(s->posY[0], c.applied ? 96.0 : 10.0);
    EXPECT_EQ(QvFieldLeadNoteApplied(), c.applied ? 1 : 0);
    EXPECT_EQ(Notes().placePending, c.applied ? 0 : 1);
  }
  TickSet(5);
  QvFieldHostLeadPlace(1, 2);
  TickSet(6);
  QvFieldLeadNoteApply(s.get(), 0);
  ASSERT_EQ(QvFieldLeadNoteApplied(), 1);
  TickSet(7);
  EXPECT_EQ(QvFieldLeadNoteApplied(), 0) << "applied in the tick before";
}

// Tick and appliedTick both start at 0, so equality alone would report a placement that never
// happened.
TEST_F(HostNotes, NothingWasAppliedBeforeTheFirstTick) {
  ASSERT_EQ(QvFieldEngineGet()->tick, 0u);
  ASSERT_EQ(Notes().appliedTick, 0u);
  EXPECT_EQ(QvFieldLeadNoteApplied(), 0);
}

TEST_F(HostNotes, RedirectedAndPlaceCountAreTheRunPhasesNotes) {
  EXPECT_EQ(QvFieldLeadRedirected(), 0);
  EXPECT_EQ(QvFieldLeadPlaceCount(), 0);
  QvTestState s = QvTestStateHalting();
  ASSERT_TRUE(s);
  s->leadIndex = 0;
  QvVmMoveReset(s.get(), 0);  // the lead's script takes its movement over
  EXPECT_EQ(QvFieldLeadRedirected(), 1);
  Notes().placements = 3;
  EXPECT_EQ(QvFieldLeadPlaceCount(), 3);
}

}  // namespace
