#include <gtest/gtest.h>

#include <string>

#include "battle/action_runner.h"
#include "battle/battle_context.h"
#include "battle/pose_ladders.h"
#include "support/battle_frame_rig.h"
#include "support/battle_rom_fixture.h"
#include "support/pose_ladder_rom.h"

namespace {

// Seat 0's plain attack, the lead's strike ladder ($C4) and home pose
// (window 12) in a synthetic bank $24, the trajectory in a test pack.
struct Lead {
  QvTestRom rom = QvTestRomMake();
  QvBattleFrameRig rig;
  QvBattleContext* ctx = rig.ctx.get();
  QvTestLeadTrajPack pack;

  Lead() {
    QvTestPcLadderLayout(rom);
    QvTestPcLadderPut(rom, 0, 0xC4, std::initializer_list<uint8_t>{4, 3});
    QvTestPcPosesPut(rom, 0, 2, 12, std::initializer_list<uint8_t>{0x5C});
    ctx->actor = 0;
    ctx->actionTechId = ctx->actionItemId = 0;
    ctx->walkPlainAttack = 0;
    ctx->walkArriveFrame = ctx->walkHomeFrame = -1;
    ctx->walkLadderIndex = 6;
    ctx->walkLadderDwell = 100;  // the walk ladder stays on its entry
    rig.Set(0x96DB, 0x06);  // facing 2
  }
};

struct Shown {
  int32_t mode, pose, window, entry;
  bool operator==(const Shown&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Shown& s) {
  return o << "{mode " << s.mode << " pose " << s.pose << " window " << s.window << " entry " << s.entry << "}";
}

Shown Take(const QvBattleContext* ctx) {
  return {ctx->leadPoseMode, ctx->leadPose, ctx->leadLadderWindow, ctx->leadLadderEntry};
}

struct TrajCase {
  const char* what;
  int32_t rel;
  int32_t entry;  // of the trajectory
};

class LeadTrajectory : public ::testing::TestWithParam<TrajCase> {};

// An attack made where the lead stands takes byte 3 of the trajectory's
// entry rel + 7, held at both ends.
TEST_P(LeadTrajectory, TakesTheTrajectoryPoseOfRelPlusSeven) {
  const TrajCase& c = GetParam();
  Lead f;
  ASSERT_TRUE(f.pack.Loaded());
  QvBattleLeadAttackPose(f.ctx, c.rel);
  EXPECT_EQ(Take(f.ctx), (Shown{5, QvTestTrajPose(c.entry), -1, 0}));
  EXPECT_EQ(f.ctx->leadCritFlag, 0);
}

INSTANTIATE_TEST_SUITE_P(Rels, LeadTrajectory,
                         ::testing::Values(TrajCase{"before", -20, 0}, TrajCase{"first", -7, 0},
                                           TrajCase{"start", 0, 7}, TrajCase{"mid", 40, 47},
                                           TrajCase{"last", 83, 90}, TrajCase{"after", 200, 90}),
                         [](const ::testing::TestParamInfo<TrajCase>& i) { return std::string(i.param.what); });

// A critical hit takes the trajectory even after a walk was set up; its
// flag is set only for selector 1.
TEST(LeadAttackPose, ACriticalHitTakesTheTrajectoryAndFlagsSelectorOne) {
  for (int32_t selector : {1, 2}) {
    SCOPED_TRACE(selector);
    Lead f;
    f.ctx->walkSet = 1;
    f.ctx->walkArriveFrame = 10;
    f.ctx->criticalHit = 1;
    f.rig.Set(0x9877, uint8_t(selector));
    QvBattleLeadAttackPose(f.ctx, 30);
    EXPECT_EQ(Take(f.ctx), (Shown{5, QvTestTrajPose(37), -1, 0}));
    EXPECT_EQ(f.ctx->leadCritFlag, selector == 1 ? 1 : 0);
  }
}

struct WalkCase {
  const char* what;
  int32_t arrive, home, rel;
  Shown want;
};

class LeadWalk : public ::testing::TestWithParam<WalkCase> {};

// Walking up: the walk ladder from rel 23, the arrival, the strike ladder by
// its two dwells, the recoil, the return, then the lead's own pose again.
TEST_P(LeadWalk, FollowsTheWalkUpStrikeAndWayBack) {
  const WalkCase& c = GetParam();
  Lead f;
  QvTestBattleRomInstall image(f.rom);
  f.ctx->walkSet = 1;
  f.ctx->walkArriveFrame = c.arrive;
  f.ctx->walkHomeFrame = c.home;
  f.ctx->leadOffset[0] = f.ctx->leadOffset[1] = 3;
  QvBattleLeadAttackPose(f.ctx, c.rel);
  EXPECT_EQ(Take(f.ctx), c.want);
  EXPECT_EQ(f.ctx->leadOffset[0], 0);
  EXPECT_EQ(f.ctx->leadOffset[1], 0);
  EXPECT_EQ(f.rig.Get(0x9907), c.want.mode < 0 ? 0x5C : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, LeadWalk,
    ::testing::Values(WalkCase{"beforeTheWalk", -1, -1, 22, {5, -1, -1, 0}},
                      WalkCase{"walking", -1, -1, 23, {5, 0, 0x18, 6}},
                      WalkCase{"arriving", 30, -1, 32, {5, 2, 0x18, 6}},
                      WalkCase{"strikeFirst", 30, -1, 33, {5, 3, 0xC4, 0}},
                      WalkCase{"strikeFirstEnd", 30, -1, 36, {5, 3, 0xC4, 0}},
                      WalkCase{"strikeSecond", 30, -1, 37, {5, 3, 0xC4, 1}},
                      WalkCase{"strikeThird", 30, -1, 40, {5, 3, 0xC4, 2}},
                      WalkCase{"strikeLast", 30, -1, 74, {5, 3, 0xC4, 2}},
                      WalkCase{"recoilNotHome", 30, -1, 75, {5, 4, 0x38, 1}},
                      WalkCase{"recoil", 30, 100, 101, {5, 4, 0x38, 1}},
                      WalkCase{"return", 30, 100, 102, {5, 5, 0x38, 0}},
                      WalkCase{"returnLast", 30, 100, 118, {5, 5, 0x38, 0}},
                      WalkCase{"home", 30, 100, 119, {-1, -1, -1, 0}}),
    [](const ::testing::TestParamInfo<WalkCase>& i) { return std::string(i.param.what); });

// Without ladder bytes the strike's two entries last 15 and 10 frames.
TEST(LeadAttackPose, TheStrikeFallsBackToFifteenAndTenFrames) {
  Lead f;
  f.ctx->walkSet = 1;
  f.ctx->walkArriveFrame = 0;
  const int32_t want[][2] = {{17, 0}, {18, 1}, {27, 1}, {28, 2}};
  for (const auto& w : want) {
    QvBattleLeadAttackPose(f.ctx, w[0]);
    EXPECT_EQ(f.ctx->leadLadderEntry, w[1]) << "rel " << w[0];
  }
}

struct NotLeadCase {
  const char* what;
  int32_t actor, tech, item, plain;
};

class LeadNotDriven : public ::testing::TestWithParam<NotLeadCase> {};

// Another actor, a tech, an item or a walk the scripts drive: every field
// reset and nothing driven.
TEST_P(LeadNotDriven, ResetsEveryFieldAndDrivesNothing) {
  const NotLeadCase& c = GetParam();
  Lead f;
  f.ctx->actor = c.actor;
  f.ctx->actionTechId = c.tech;
  f.ctx->actionItemId = c.item;
  f.ctx->walkPlainAttack = c.plain;
  f.ctx->leadPoseMode = f.ctx->leadPose = 5;
  f.ctx->leadLadderWindow = 0x18;
  f.ctx->leadLadderEntry = 3;
  f.ctx->leadCritFlag = 1;
  QvBattleLeadAttackPose(f.ctx, 10);
  EXPECT_EQ(Take(f.ctx), (Shown{-1, -1, -1, 0}));
  EXPECT_EQ(f.ctx->leadCritFlag, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, LeadNotDriven,
                         ::testing::Values(NotLeadCase{"seat1", 1, 0, 0, 0}, NotLeadCase{"enemy", 4, 0, 0, 0},
                                           NotLeadCase{"tech", 0, 3, 0, 0}, NotLeadCase{"item", 0, 0, 2, 0},
                                           NotLeadCase{"scriptWalk", 0, 0, 0, 1}),
                         [](const ::testing::TestParamInfo<NotLeadCase>& i) { return std::string(i.param.what); });

// Between actions the runner shows no attack pose: the last one an action
// drove goes with it.
TEST(LeadAttackPose, TheRunnerClearsItWhileNoActionIsLive) {
  Lead f;
  ASSERT_TRUE(f.pack.Loaded());
  QvBattleLeadAttackPose(f.ctx, 30);
  ASSERT_EQ(f.ctx->leadPoseMode, 5);
  f.ctx->leadCritFlag = 1;
  f.ctx->actionLive = 0;
  QvBattleActionRun(f.ctx);
  EXPECT_EQ(Take(f.ctx), (Shown{-1, -1, -1, 0}));
  EXPECT_EQ(f.ctx->leadCritFlag, 0);
}

}  // namespace
