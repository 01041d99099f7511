#include "field/party_follow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "field/field_state.h"
#include "field/field_tick.h"
#include "field/vm.h"
#include "field/wram.h"
#include "support/party_state.h"
#include "support/synthetic_rom.h"
#include "support/temp_files.h"

namespace {

uint8_t Ram(const QvFieldState* s, uint32_t a) { return QvWramRead8(s->wram, a); }
uint16_t Ram16(const QvFieldState* s, uint32_t a) { return QvWramRead16(s->wram, a); }
void Poke(QvFieldState* s, uint32_t a, uint32_t v) { QvWramWrite8(s->wram, a, v); }

// The lead's move of walk frame j (1/16 pixel, signed): never both zero.
std::pair<uint8_t, uint8_t> MoveOf(int j) {
  static const int8_t xs[] = {16, 32, -16, 8, 0, 16, -8};
  static const int8_t ys[] = {0, -16, 16, 0, 24, 8};
  const int8_t x = xs[j % 7];
  int8_t y = ys[j % 6];
  if (x == 0 && y == 0) y = 4;
  return {uint8_t(x), uint8_t(y)};
}

// The lead's priority bits of walk frame j.
uint8_t PrioOf(int j) { return uint8_t(0x10 + (j % 3) * 0x10); }

class PartyFollow : public testing::Test {
 protected:
  QvTestNotes notes;
  std::unique_ptr<QvTestParty> p;
  QvFieldState* s = nullptr;
  // The lead's position after each frame; element 0 before the first.
  std::vector<double> leadX, leadY;

  void SetUp() override {
    QvFieldEngineReset();
    QvVmRoutesDefaults(QvVmRoutesGet());
    QvVmTraceTestReset();
    QvFieldTickTestReset();
    QvFieldFollowTestReset();
  }
  void TearDown() override {
    p.reset();
    QvTestPartyHooksClear();
    QvVmRoutesDefaults(QvVmRoutesGet());
    QvFieldEngineReset();
    QvFieldTickTestReset();
    QvFieldFollowTestReset();
  }
  void Make(const char* roles, const QvTestPartyOptions& o = {}) {
    p = QvTestPartyMake(roles, o);
    ASSERT_TRUE(p->s);
    s = p->s.get();
    ASSERT_EQ(s->leadIndex, 0);
    leadX = {s->posX[0]};
    leadY = {s->posY[0]};
  }
  // One frame of the lead's walk (frame number j = frames walked so far + 1):
  // the run driver's bytes, the lead moved by them, then the tick.
  void Walk() {
    const int j = int(leadX.size());
    const auto [mx, my] = MoveOf(j);
    Poke(s, 0x7E1D32, mx);
    Poke(s, 0x7E1D33, my);
    Poke(s, 0x7E1D2C, mx);
    Poke(s, 0x7E1D2D, my);
    Poke(s, 0x7E0C00, PrioOf(j));
    Poke(s, 0x7E0C01, PrioOf(j) + 1);
    s->posX[0] += int8_t(mx) / 16.0;
    s->posY[0] += int8_t(my) / 16.0;
    QvFieldTick(s);
    leadX.push_back(s->posX[0]);
    leadY.push_back(s->posY[0]);
  }
  // A frame in which the lead stands.
  void Stand() {
    Poke(s, 0x7E1D32, 0);
    Poke(s, 0x7E1D33, 0);
    QvFieldTick(s);
  }
  int Walked() const { return int(leadX.size()) - 1; }
};

// ---- Along the trail, through the tick ----

struct LagCase {
  const char* name;
  const char* roles;
  int slot1, slot2;  // the objects of the slots
  int lag1, lag2;    // frames behind the lead once moving
};

class FollowerLag : public PartyFollow, public testing::WithParamInterface<LagCase> {};

TEST_P(FollowerLag, FollowersRetraceTheLeadsPositionsAFixedNumberOfFramesBehind) {
  const LagCase& c = GetParam();
  Make(c.roles);
  for (int j = 1; j <= 160; j++) {
    Walk();
    const int back1 = j - c.lag1 > 0 ? j - c.lag1 : 0, back2 = j - c.lag2 > 0 ? j - c.lag2 : 0;
    ASSERT_EQ(Ram(s, 0x7E01AB), j & 0x7F) << j;  // one push a frame; the head wraps from $7F to 0
    ASSERT_EQ(s->posX[c.slot1], leadX[size_t(back1)]) << j;
    ASSERT_EQ(s->posY[c.slot1], leadY[size_t(back1)]) << j;
    ASSERT_EQ(s->posX[c.slot2], leadX[size_t(back2)]) << j;
    ASSERT_EQ(s->posY[c.slot2], leadY[size_t(back2)]) << j;
    const uint32_t o1 = 2 * uint32_t(c.slot1);
    if (back1 > 0) {
      ASSERT_EQ(Ram(s, 0x7E1900 + o1), MoveOf(back1).first) << j;
      ASSERT_EQ(Ram(s, 0x7E1980 + o1), MoveOf(back1).second) << j;
      ASSERT_EQ(Ram(s, 0x7E0C00 + o1), PrioOf(back1)) << j;
      ASSERT_EQ(Ram(s, 0x7E0C01 + o1), PrioOf(back1) + 1) << j;
      ASSERT_EQ(s->trailMoved[c.slot1], 1) << j;
      ASSERT_EQ(s->moveTask[c.slot1], 1) << j;
    }
    ASSERT_EQ(Ram16(s, 0x7E1800 + o1), uint16_t(s->posX[c.slot1] * 16)) << j;
  }
  EXPECT_EQ(Ram(s, 0x7E01AC), (160 - c.lag1) & 0x7F);
  EXPECT_EQ(s->leadWord[0], int32_t(leadX[160] * 16));
  EXPECT_EQ(s->leadWordValid, 1);
}

INSTANTIATE_TEST_SUITE_P(Orders, FollowerLag,
                         // The lead pushes in its own pass, before the followers' passes: slot 1
                         // sees this frame's entry and lags 23 frames, not 24.
                         testing::Values(LagCase{"SlotOneFirst", "L12", 1, 2, 23, 46},
                                         // Slot 2's pass comes before slot 1 moves on in this frame.
                                         LagCase{"SlotTwoFirst", "L21", 2, 1, 23, 47}),
                         [](const testing::TestParamInfo<LagCase>& i) { return std::string(i.param.name); });

TEST_F(PartyFollow, WhenTheLeadStopsTheFollowersCloseUpUntilFifteenEntriesBehind) {
  Make("L12");
  for (int j = 0; j < 60; j++) Walk();
  ASSERT_EQ(Ram(s, 0x7E01AC), 37);  // 23 and 46 behind the head
  ASSERT_EQ(Ram(s, 0x7E01AD), 14);
  for (int t = 1; t <= 30; t++) {
    Stand();
    // Both stop 15 entries behind their leader: slot 1 at 45, slot 2 at 30.
    const int c1 = 37 + (t < 8 ? t : 8), c2 = 14 + (t < 16 ? t : 16);
    ASSERT_EQ(Ram(s, 0x7E01AB), 60) << t;  // nothing recorded while it stands
    ASSERT_EQ(Ram(s, 0x7E01AC), c1) << t;
    ASSERT_EQ(Ram(s, 0x7E01AD), c2) << t;
    ASSERT_EQ(s->posX[1], leadX[size_t(c1)]) << t;
    ASSERT_EQ(s->posY[2], leadY[size_t(c2)]) << t;
  }
}

TEST_F(PartyFollow, WhileTheScrollByteIsSetTheTrailIsRecordedButNobodyMoves) {
  Make("L12");
  // The camera's align would end the scroll (and clear the lead's move) in
  // its first frame; this camera leaves both alone.
  QvFieldTickHooks h{};
  h.followReset = QvFieldFollowResetHook;
  h.followStep = QvFieldFollowStepHook;
  h.followFrame = QvFieldFollowFrameHook;
  h.cameraUpdate = [](void*, QvFieldState*) {};
  QvFieldTickHooksSet(&h);
  for (int j = 0; j < 40; j++) Walk();
  Poke(s, 0x7E0138, 1);
  for (int j = 0; j < 5; j++) Walk();
  EXPECT_EQ(Ram(s, 0x7E01AB), 45);
  EXPECT_EQ(Ram(s, 0x7F0C00 + 45), MoveOf(45).first);
  EXPECT_EQ(Ram(s, 0x7E01AC), 17);  // where 40 frames' walk left it, 23 behind
  EXPECT_EQ(Ram(s, 0x7E01AD), 0);
  EXPECT_EQ(s->posX[1], leadX[17]);
  EXPECT_EQ(s->followerSnap[1], 0);
  EXPECT_EQ(s->moveTask[1], 0);
}

struct ParkCase {
  const char* name;
  std::vector<uint8_t> park;
  bool follows;
};

class FollowerPark : public PartyFollow, public testing::WithParamInterface<ParkCase> {};

TEST_P(FollowerPark, OnlyAFollowerParkedAtItsControlOpFollows) {
  QvTestPartyOptions o;
  o.followerPark = GetParam().park;
  Make("L12", o);
  for (int j = 0; j < 30; j++) Walk();
  EXPECT_EQ(Ram(s, 0x7E01AB), 30);
  EXPECT_EQ(Ram(s, 0x7E01AC), GetParam().follows ? 7 : 0);  // 23 behind
  EXPECT_EQ(s->posX[1], leadX[GetParam().follows ? 7 : 0]);
  EXPECT_EQ(s->followerSnap[1], GetParam().follows ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Ops, FollowerPark,
                         testing::Values(ParkCase{"AtB0", {0xB0}, true},
                                         // $AF goes on after a frame; the jump takes it back.
                                         ParkCase{"PastAF", {0xAF, 0x11, 0x02}, true},
                                         ParkCase{"AtB2", {0xB2}, false}),
                         [](const testing::TestParamInfo<ParkCase>& i) { return std::string(i.param.name); });

TEST_F(PartyFollow, AFollowerThatIsNotParkedHoldsTheOneBehindItToo) {
  QvTestPartyOptions o;
  o.extra = {0xB2};
  Make("L12", o);
  s->vm[1].ip = p->extraAt;
  const double x1 = s->posX[1];
  for (int j = 0; j < 60; j++) Walk();
  EXPECT_EQ(Ram(s, 0x7E01AC), 0);
  EXPECT_EQ(Ram(s, 0x7E01AD), 0);
  EXPECT_EQ(s->posX[1], x1);
  EXPECT_EQ(s->posX[2], leadX[0]);
}

TEST_F(PartyFollow, AFollowerNotPlacedStandsOnTheLeadInTheFrameItIsFound) {
  Make("L12");
  s->objects[2].placed = 0;
  s->posX[2] = 1;
  s->posY[2] = 2;
  s->followerSnap[2] = 0;
  s->posX[0] = 100.5;
  s->posY[0] = 40.25;
  s->objects[0].pixelX = 100;
  s->objects[0].pixelY = 40;
  Stand();
  EXPECT_EQ(s->objects[2].placed, 1);
  EXPECT_EQ(s->posX[2], 100.5);
  EXPECT_EQ(s->posY[2], 40.25);
  EXPECT_EQ(s->objects[2].pixelX, 100);
  EXPECT_EQ(s->objects[2].pixelY, 40);
  EXPECT_EQ(s->followerSnap[2], 1);
  EXPECT_EQ(Ram16(s, 0x7E1804), 100 * 16 + 8);  // written back with the placed objects
}

// ---- Trail resets ----

// The reset op of the tests: the trail starts again at its head.
int ResetOp(QvFieldState* st, int n, int32_t at, int32_t) {
  QvFieldTrailReset(st->wram, n);
  st->vm[n].ip = at + 1;
  return kQvVmYield;
}

struct ResetCase {
  const char* name;
  const char* roles;
  int owner, slot1;
  // The owner runs before the lead either way (objects of mode 0 in descending
  // index); followers of lower index than the owner's step on the ring as it
  // was before the reset.
  bool movedThatFrame;
};

class TrailResetTick : public PartyFollow, public testing::WithParamInterface<ResetCase> {};

TEST_P(TrailResetTick, AResetBeforeThePushMovesToTheNewHead) {
  const ResetCase& c = GetParam();
  QvTestPartyOptions o;
  o.extra = {0x01, 0xB2};
  Make(c.roles, o);
  QvVmRoutesGet()->run[0x01] = ResetOp;
  for (int j = 0; j < 40; j++) Walk();
  ASSERT_EQ(Ram(s, 0x7E01AC), 17);
  s->vm[c.owner].ip = p->extraAt;
  Walk();  // frame 41: the reset clears entry 40, the push writes 41
  EXPECT_EQ(Ram(s, 0x7E01AB), 41);
  EXPECT_EQ(Ram(s, 0x7E01AC), 41);
  EXPECT_EQ(Ram(s, 0x7E01AD), 41);
  // Entry 40 has its bytes back; entry 41 lost its move x, pad x and shape.
  EXPECT_EQ(Ram(s, 0x7F0C00 + 40), MoveOf(40).first);
  EXPECT_EQ(Ram(s, 0x7F0D00 + 40), MoveOf(40).first);
  EXPECT_EQ(Ram(s, 0x7F0C00 + 41), 0);
  EXPECT_EQ(Ram(s, 0x7F0D00 + 41), 0);
  EXPECT_EQ(Ram(s, 0x7F0C80 + 41), MoveOf(41).second);
  EXPECT_EQ(s->posX[c.slot1], leadX[c.movedThatFrame ? 18 : 17]);
  const double x = s->posX[c.slot1];
  // Frame 65's push in the lead's pass puts it 24 entries behind the reset
  // head again, so it moves in that frame's walk.
  for (int j = 0; j < 23; j++) Walk();
  EXPECT_EQ(s->posX[c.slot1], x);
  EXPECT_EQ(QvFieldEngineGet()->trail.set, 0);
  Walk();
  EXPECT_EQ(s->posX[c.slot1], x + int8_t(MoveOf(42).first) / 16.0);
}

INSTANTIATE_TEST_SUITE_P(Owners, TrailResetTick,
                         testing::Values(ResetCase{"OwnerAfterTheFollowers", "L12.", 3, 1, true},
                                         ResetCase{"OwnerBeforeTheFollowers", "L.12", 1, 2, false}),
                         [](const testing::TestParamInfo<ResetCase>& i) { return std::string(i.param.name); });

struct OrderCase {
  const char* name;
  int owner;
  uint8_t step1, step2;  // the move bytes the followers take
};

class TrailResetOrder : public PartyFollow, public testing::WithParamInterface<OrderCase> {};

// Followers whose script left its control op in this frame step without
// moving; one whose index is below the reset's owner steps on the ring as it
// was before the reset.
TEST_P(TrailResetOrder, FollowersBelowTheOwnerStepOnTheRingAsItWas) {
  const OrderCase& c = GetParam();
  QvTestPartyOptions o;
  o.extra = {0xB2};
  Make("L12.", o);
  QvWram* w = s->wram;
  for (uint32_t i = 0; i < 128; i++) Poke(s, 0x7F0C00 + i, i);
  Poke(s, 0x7E01AB, 0x30);
  Poke(s, 0x7E01AC, 0x20);
  Poke(s, 0x7E01AD, 0x10);
  QvFieldFollowReset();
  QvFieldTrailReset(w, c.owner);
  ASSERT_EQ(Ram(s, 0x7F0C30), 0);
  QvFieldEngine* e = QvFieldEngineGet();
  for (int f : {1, 2}) {
    e->ranControlOp[f] = 1;
    s->vm[f].ip = p->extraAt;
  }
  const double x1 = s->posX[1];
  QvFieldFollowFrame(s);
  EXPECT_EQ(Ram(s, 0x7E1902), c.step1);
  EXPECT_EQ(Ram(s, 0x7E1904), c.step2);
  EXPECT_EQ(Ram(s, 0x7E01AC), 0x30);  // the reset holds after the loop
  EXPECT_EQ(Ram(s, 0x7E01AD), 0x30);
  EXPECT_EQ(Ram(s, 0x7F0C30), 0);
  EXPECT_EQ(s->posX[1], x1);
  EXPECT_EQ(s->followerSnap[1], 1);
}

INSTANTIATE_TEST_SUITE_P(Owners, TrailResetOrder,
                         testing::Values(OrderCase{"BothBelowTakeTheOldCursors", 3, 0x21, 0x11},
                                         OrderCase{"BothAboveTakeTheResetHead", 0, 0, 0},
                                         // Slot 1 steps on the old ring; the reset is put back over
                                         // its cursor before slot 2 steps.
                                         OrderCase{"OwnerBetweenThemAppliesAgain", 2, 0x21, 0}),
                         [](const testing::TestParamInfo<OrderCase>& i) { return std::string(i.param.name); });

// ---- The followers' frame after their own steps ----

struct SteppedCase {
  const char* name;
  bool leftControl;  // its script left the control op after the step
  uint8_t vx, vy;
  int32_t moved;     // trailMoved and moveTask after the frame
};

class FollowerStepped : public PartyFollow, public testing::WithParamInterface<SteppedCase> {};

TEST_P(FollowerStepped, AStepTakenInItsPassMovesItUnlessItsScriptLeftTheControlOp) {
  const SteppedCase& c = GetParam();
  QvTestPartyOptions o;
  o.extra = {0xB2};
  Make("L12", o);
  Poke(s, 0x7E01AB, 0x30);  // the follower's cursor stays: the step's bytes alone count
  Poke(s, 0x7E01AC, 0x30);
  QvFieldFollowReset();
  QvFieldFollowState* g = QvFieldFollowStateGet();
  g->stepped[1] = 1;
  g->stepX[1] = c.vx;
  g->stepY[1] = c.vy;
  QvFieldEngineGet()->ranControlOp[1] = 1;
  if (c.leftControl) s->vm[1].ip = p->extraAt;
  s->followerSnap[1] = 0;
  s->trailMoved[1] = 7;
  s->moveTask[1] = 7;
  const double x = s->posX[1], y = s->posY[1];
  QvFieldFollowFrame(s);
  EXPECT_EQ(s->followerSnap[1], 1);
  EXPECT_EQ(s->trailMoved[1], c.moved);
  EXPECT_EQ(s->moveTask[1], c.leftControl ? 7 : c.moved);
  EXPECT_EQ(s->posX[1], c.leftControl ? x : x + int8_t(c.vx) / 16.0);
  EXPECT_EQ(s->posY[1], c.leftControl ? y : y + int8_t(c.vy) / 16.0);
  EXPECT_EQ(Ram(s, 0x7E01AC), 0x30);
}

INSTANTIATE_TEST_SUITE_P(Cases, FollowerStepped,
                         testing::Values(SteppedCase{"Moves", false, 0x18, 0xE8, 1},
                                         SteppedCase{"StoodStill", false, 0, 0, 0},
                                         SteppedCase{"LeftItsControlOp", true, 0x18, 0xE8, 0}),
                         [](const testing::TestParamInfo<SteppedCase>& i) { return std::string(i.param.name); });

struct ReleaseCase {
  const char* name;
  int32_t moveCycles;
  int32_t animMode;
  bool released;  // the snap's movement and walk are ended
};

class FollowerRelease : public PartyFollow, public testing::WithParamInterface<ReleaseCase> {};

TEST_P(FollowerRelease, AFollowerThatStopsFollowingEndsItsSnappedWalk) {
  const ReleaseCase& c = GetParam();
  QvTestPartyOptions o;
  o.extra = {0xB2};
  Make("L12", o);
  s->vm[1].ip = p->extraAt;  // not parked: it does not go
  s->followerSnap[1] = 1;
  s->moveTask[1] = 1;
  s->moveCycles[1] = c.moveCycles;
  QvFieldObject& r = s->objects[1];
  r.animMode = c.animMode;
  r.animNumber = 5;
  r.animChanges = 3;
  QvFieldFollowReset();
  QvFieldFollowFrame(s);
  EXPECT_EQ(s->followerSnap[1], 0);
  EXPECT_EQ(s->moveTask[1], c.released ? 0 : 1);
  EXPECT_EQ(s->moveCycles[1], c.released ? 0 : c.moveCycles);
  const bool walkEnded = c.released && c.animMode == 1;
  EXPECT_EQ(r.animMode, walkEnded ? 0 : c.animMode);
  EXPECT_EQ(r.animNumber, walkEnded ? 0 : 5);
  EXPECT_EQ(r.animChanges, walkEnded ? 4 : 3);
}

INSTANTIATE_TEST_SUITE_P(Cases, FollowerRelease,
                         testing::Values(ReleaseCase{"WalkingAnimation", 0, 1, true},
                                         ReleaseCase{"OtherAnimation", 0, 2, true},
                                         ReleaseCase{"StillMoving", 3, 1, false}),
                         [](const testing::TestParamInfo<ReleaseCase>& i) { return std::string(i.param.name); });

// ---- The lead's push ----

struct PushCase {
  const char* name;
  int32_t leadControl;
  uint8_t mx, my;
  bool followerPlaced;
  bool pushed;   // by the lead's step
  bool marked;   // the trail counts as pushed (the frame pushes no more)
};

class LeadPush : public PartyFollow, public testing::WithParamInterface<PushCase> {};

TEST_P(LeadPush, TheLeadsStepPushesOnceItsControlStateIsKnown) {
  const PushCase& c = GetParam();
  Make("L12");
  Poke(s, 0x7E01AB, 0x7F);
  Poke(s, 0x7E1D32, c.mx);
  Poke(s, 0x7E1D33, c.my);
  s->objects[1].placed = c.followerPlaced;
  s->objects[2].placed = c.followerPlaced;
  QvFieldTickValuesGet()->leadControl = c.leadControl;
  QvFieldFollowReset();
  QvFieldFollowStep(s, 0);
  QvFieldFollowStep(s, 0);
  EXPECT_EQ(Ram(s, 0x7E01AB), c.pushed ? 0x00 : 0x7F);
  EXPECT_EQ(QvFieldFollowStateGet()->trailPushed, c.marked ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LeadPush,
    testing::Values(PushCase{"Moving", 1, 0x10, 0, true, true, true},
                    PushCase{"MovingAfterARedirect", 0, 0, 0xF0, true, true, true},
                    PushCase{"StandingMarksOnly", 1, 0, 0, true, false, true},
                    PushCase{"ControlStateUnknown", -1, 0x10, 0, true, false, false},
                    PushCase{"NobodyFollows", 1, 0x10, 0, false, false, false}),
    [](const testing::TestParamInfo<PushCase>& i) { return std::string(i.param.name); });

TEST_F(PartyFollow, APushWritesTheLeadsEntryAfterTheHeadAndItsVelocity) {
  Make("L12");
  const std::vector<std::pair<uint32_t, uint8_t>> bytes{{0x7E1D32, 0x12}, {0x7E1D33, 0xF4}, {0x7E1D2C, 0x20},
                                                        {0x7E1D2D, 0xE0}, {0x7E0C00, 0x30}, {0x7E0C01, 0x21},
                                                        {0x7E1D34, 0x05}};
  for (const auto& [a, v] : bytes) Poke(s, a, v);
  Poke(s, 0x7E01AB, 0x7F);
  QvFieldTrailPush(s->wram, 0);
  EXPECT_EQ(Ram(s, 0x7E01AB), 0x00);
  const uint32_t ring[] = {0x7F0C00, 0x7F0C80, 0x7F0D00, 0x7F0D80, 0x7F0E00, 0x7F0E80, 0x7F0F00};
  for (size_t k = 0; k < 7; k++) EXPECT_EQ(Ram(s, ring[k]), bytes[k].second) << k;
  EXPECT_EQ(Ram(s, 0x7E1900), 0x12);
  EXPECT_EQ(Ram(s, 0x7E1980), 0xF4);
  for (int bad : {-2, 1, 128, 200}) QvFieldTrailPush(s->wram, bad);
  QvFieldTrailPush(nullptr, 0);
  EXPECT_EQ(Ram(s, 0x7E01AB), 0x00);
}

// ---- Direct steps and bad input ----

TEST_F(PartyFollow, CursorBytesPastTheRingAreTakenModuloItsLength) {
  Make("L12");
  Poke(s, 0x7E01AB, 0x10);
  Poke(s, 0x7E01AC, 0xF0);  // (0x10 - 0xF0) AND $7F = 0x20 behind
  Poke(s, 0x7F0C71, 0x33);
  QvFieldFollowStep(s, 1);
  EXPECT_EQ(Ram(s, 0x7E01AC), 0x71);
  EXPECT_EQ(Ram(s, 0x7E1902), 0x33);
  EXPECT_EQ(QvFieldFollowStateGet()->stepped[1], 1);
  EXPECT_EQ(QvFieldFollowStateGet()->stepX[1], 0x33);
  EXPECT_EQ(QvFieldTickValuesGet()->followerFlags[1], 1);
  EXPECT_EQ(s->posX[1], leadX[0]);  // the frame moves it, not the step
}

TEST_F(PartyFollow, ObjectsAndLeadsOutsideTheStateDoNothing) {
  Make("L12");
  Poke(s, 0x7E01AB, 0x40);
  for (int n : {-1, 3, 64, 1000}) {
    QvFieldFollowStep(s, n);
    QvFieldFollowAnim(s, n, 0, 1);
  }
  QvFieldFollowStep(nullptr, 1);
  QvFieldFollowFrame(nullptr);
  QvFieldFollowAnim(nullptr, 1, 0, 0);
  for (int lead : {-1, 3, 99}) {
    s->leadIndex = lead;
    QvFieldFollowStep(s, 1);
    QvFieldFollowFrame(s);
  }
  s->leadIndex = 0;
  s->objects[0].placed = 0;  // a lead not placed yet leads nobody
  QvFieldFollowStep(s, 1);
  QvFieldFollowFrame(s);
  EXPECT_EQ(Ram(s, 0x7E01AC), 0);
  EXPECT_EQ(s->leadWordValid, 0);
}

TEST_F(PartyFollow, AFollowerRemovedOrDoubledDoesNotStep) {
  Make("L112");
  Poke(s, 0x7E01AB, 0x40);
  QvFieldFollowStep(s, 2);  // a second follower of slot 1
  EXPECT_EQ(QvFieldFollowStateGet()->stepped[2], 0);
  s->objects[1].removed = 1;
  QvFieldFollowStep(s, 2);  // now the first of its slot
  EXPECT_EQ(QvFieldFollowStateGet()->stepped[2], 1);
  EXPECT_EQ(Ram(s, 0x7E01AC), 1);
}

// ---- Facing and animation ----

enum AnimKind { kArm, kAnim27, kStop, kNothing };

struct AnimCase {
  const char* name;
  uint8_t shape, padX, padY, moveX, moveY;
  int advanced;
  AnimKind kind;
  int cls;     // the direction class the arm is run with
  int scratch; // $01DB after it, -1 unchanged
};

class FollowAnim : public PartyFollow, public testing::WithParamInterface<AnimCase> {};

TEST_P(FollowAnim, TakesTheFacingClassOrAnimationOfTheEntry) {
  const AnimCase& c = GetParam();
  Make("L12");
  QvTestRom rom = QvTestRomMake();
  // Only the expected class has an arm (a walking one: animation 1).
  if (c.kind == kArm) QvTestRomPut16(rom, QvTestRomAt(0xC09FF7) + c.cls, 0xA171);
  QvFieldRomSet(rom.data(), int32_t(rom.size()));
  const uint32_t e = 0x45;
  Poke(s, 0x7F0F00 + e, c.shape);
  Poke(s, 0x7F0D00 + e, c.padX);
  Poke(s, 0x7F0D80 + e, c.padY);
  Poke(s, 0x7F0C00 + e, c.moveX);
  Poke(s, 0x7F0C80 + e, c.moveY);
  Poke(s, 0x7E01E5, 1);
  Poke(s, 0x7E01DB, 0xEE);
  Poke(s, 0x7E1682, 0x44);
  Poke(s, 0x7E1683, 3);
  Poke(s, 0x7E1603, 2);
  QvFieldFollowAnim(s, 1, int(e) + 0x80, c.advanced);  // entries are taken AND $7F
  EXPECT_EQ(Ram(s, 0x7E01E5), 0);
  EXPECT_EQ(Ram(s, 0x7E01DB), c.scratch < 0 ? 0xEE : c.scratch);
  const bool stopped = c.kind == kStop || c.kind == kArm || c.kind == kAnim27;
  EXPECT_EQ(Ram(s, 0x7E1682), c.kind == kArm ? 1 : c.kind == kAnim27 ? 27 : 0x44);
  EXPECT_EQ(Ram(s, 0x7E1683), stopped ? 0 : 3);
  EXPECT_EQ(Ram(s, 0x7E1603), stopped ? 0 : 2);
  QvFieldRomSet(nullptr, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, FollowAnim,
    testing::Values(AnimCase{"AdvancedPlain", 0x00, 0x10, 0x08, 0, 0, 1, kArm, 0x0A, 2},
                    AnimCase{"AdvancedLeftwards", 0x01, 0xF0, 0x00, 0, 0, 1, kArm, 0x06, 6},
                    AnimCase{"AdvancedBit2Climbs", 0x04, 0x00, 0x10, 0, 0, 1, kAnim27, 0, -1},
                    AnimCase{"AdvancedBit2Level", 0x04, 0x30, 0x00, 0, 0, 1, kStop, 0, -1},
                    AnimCase{"StandingNoShape", 0x00, 0x10, 0x10, 0x10, 0x10, 0, kArm, 0x00, -1},
                    AnimCase{"StandingStepBefore", 0x02, 0x20, 0x18, 0x10, 0x08, 0, kArm, 0x0A, 2},
                    // A negative move with bit 3 takes 8 back: (0 + 8 - $88) = $80.
                    AnimCase{"StandingNegativeSubStep", 0x02, 0x00, 0x00, 0x88, 0x00, 0, kArm, 0x14, 0x14},
                    AnimCase{"StandingBit2Turning", 0x04, 0x00, 0x10, 0x00, 0x08, 0, kNothing, 0, -1},
                    AnimCase{"StandingBit2Same", 0x04, 0x00, 0x10, 0x00, 0x10, 0, kStop, 0, -1},
                    AnimCase{"StandingBit2NoMove", 0x04, 0x00, 0x10, 0x00, 0x00, 0, kStop, 0, -1},
                    AnimCase{"StandingBit2Level", 0x04, 0x00, 0x00, 0x00, 0x08, 0, kStop, 0, -1}),
    [](const testing::TestParamInfo<AnimCase>& i) { return std::string(i.param.name); });

TEST_F(PartyFollow, WithoutARomTheAnimationSaysSoOnceAndTheFollowersStillMove) {
  Make("L12");
  Poke(s, 0x7E1682, 0x44);
  for (int j = 0; j < 30; j++) Walk();
  EXPECT_EQ(notes.Count("[fol] no ROM image: C0/9F6F's anim arm cannot run\n"), 1);
  EXPECT_EQ(Ram(s, 0x7E1682), 0x44);
  EXPECT_EQ(s->posX[1], leadX[7]);
}

// ---- Trace lines ----

TEST_F(PartyFollow, TheFollowerTraceIsLookedUpAtEachStep) {
  Make("L12");
  Poke(s, 0x7E01AB, 0x30);
  Poke(s, 0x7E01AC, 0x18);
  Poke(s, 0x7E1D32, 0x10);  // the lead moves: 24 behind is enough
  Poke(s, 0x7F0C19, 0x10);
  Poke(s, 0x7F0C99, 0xF0);
  Poke(s, 0x7F0D19, 0x20);
  Poke(s, 0x7F0D99, 0x00);
  Poke(s, 0x7F0F19, 0x00);
  Poke(s, 0x7E1602, 0x03);
  Poke(s, 0x7E1682, 0x05);
  Poke(s, 0x7E1683, 0x02);
  Poke(s, 0x7E1603, 0x01);
  QvFieldEngineGet()->tick = 77;
  QvFieldFollowStep(s, 1);
  EXPECT_EQ(notes.text.find("[fol] f"), std::string::npos);
  Poke(s, 0x7E01AC, 0x18);
  QvFieldFollowReset();
  QvTestEnv on("QV_FOLDBG", "1");
  QvFieldFollowStep(s, 1);
  EXPECT_NE(notes.text.find("[fol] f77 obj1 m1 cur=19 head=30 gap=18 adv=1 v=(10,F0) pre=(20,00) shape=00 "
                            "1600=03 1680=05 1681=02 1601=01 0138=00\n"),
            std::string::npos)
      << notes.text;
  EXPECT_EQ(s->objects[1].facing, 3);
}

TEST_F(PartyFollow, TheRingTracePrintsOncePerFrameWithTheFourthObject) {
  QvTestEnv on("QV_RINGDBG", "");
  Make("L12.");
  s->posX[0] = 88.5;
  s->posY[0] = 111.9375;
  s->posX[3] = 12.25;
  s->posY[3] = 7.5;
  Poke(s, 0x7E1D32, 0x10);
  Poke(s, 0x7E1D33, 0xF0);
  Poke(s, 0x7E01AB, 0x30);
  Poke(s, 0x7E01AC, 0x18);
  Poke(s, 0x7E01AD, 0x10);
  Poke(s, 0x7E1606, 0x01);
  Poke(s, 0x7E1608, 0x02);
  Poke(s, 0x7E0138, 1);  // nobody steps, so the cursors stay
  QvFieldEngineGet()->tick = 77;
  QvFieldFollowFrame(s);
  EXPECT_EQ(notes.Count("[ring] f77 lead=(88.5000,111.9375) 1D32=10F0 head=30 cur=18/10 f1=(12.2500,7.5000) "
                        "fac=01,02\n"),
            1)
      << notes.text;
}

TEST_F(PartyFollow, TheRingTraceShowsZerosWithoutAFourthObject) {
  QvTestEnv on("QV_RINGDBG", "1");
  Make("L12");
  QvFieldFollowFrame(s);
  EXPECT_NE(notes.text.find(" f1=(0.0000,0.0000) "), std::string::npos) << notes.text;
}

// ---- The run-ahead's copy ----

TEST_F(PartyFollow, TheStateBlockSavesAndRestoresTheFrame) {
  QvFieldFollowState* g = QvFieldFollowStateGet();
  g->stepped[5] = 1;
  g->resetOwner = 7;
  std::vector<uint8_t> buf(size_t(QvFieldFollowStateBlock(nullptr, 1)));
  EXPECT_EQ(QvFieldFollowStateBlock(buf.data(), 1), int32_t(sizeof(QvFieldFollowState)));
  QvFieldFollowReset();
  EXPECT_EQ(g->stepped[5], 0);
  EXPECT_EQ(g->resetOwner, -1);
  QvFieldFollowStateBlock(buf.data(), 0);
  EXPECT_EQ(g->stepped[5], 1);
  EXPECT_EQ(g->resetOwner, 7);
}

}  // namespace
