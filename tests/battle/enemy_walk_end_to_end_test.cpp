// A battle stepped frame by frame: an enemy in an approach mode walks up to
// a party member over the battle field and then acts on it.
#include <gtest/gtest.h>

#include <string>

#include "battle/battle_wram.h"
#include "battle/combatant_movement.h"
#include "support/battle_frame_rig.h"
#include "support/movement_rig.h"
#include "support/temp_files.h"

namespace {

TEST(EnemyWalkEndToEnd, AnEnemyWalksUpToAPartyMemberAndActs) {
  QvTestRoundGeometry geometry;
  ASSERT_EQ(geometry.Loaded(), 1);
  QvTestRom rom = QvTestRomMake();
  QvTestRomRoundSines(rom);
  QvTestRomMoveKind(rom, 1, 1);
  QvTestBattleRomInstall install(rom);
  QvTestNotes quiet;  // the stand-ins' notes
  QvBattleFrameRig rig{1, 1};
  rig.Init();
  ASSERT_EQ(rig.ctx->cmbPlaced, 1);
  rig.StepTo(rig.AfterSettle());
  // Seat 0 on the left, enemy slot 0 on the right, inside the grid's open
  // cells; the enemy approaches seat 0 (mode 1, as its AI asked and the idle
  // step committed).
  rig.Set(0x1D0C + 0, 60);
  rig.Set(0x1D23 + 0, 120);
  rig.Set(0x1D0C + 3, 180);
  rig.Set(0x1D23 + 3, 120);
  rig.Set(0x974A, 1);
  rig.Set(0x5E0D, 1);
  rig.Set(0x5E15, 0);
  rig.Set(0x9897, 1);
  // The start values a header byte 9 of 0x41 gives (the made-up ROM has no
  // enemy headers): a phase every 4 frames, phase step 1, think period 32.
  rig.Set(0x9742, 4);
  rig.Set(0x9819, 4);
  rig.Set(0x98C2, 1);
  rig.Set(0x989F, 32);
  // No enemy turn of its own meanwhile: its gauge is held empty.
  int32_t arrivedAt = -1;
  int32_t lastX = 180;
  for (int32_t n = 0; n < 2000 && arrivedAt < 0; n++) {
    rig.Set(0xAF27 + 12 * 11 + 3, 0xFF);
    ASSERT_EQ(rig.Step(), 0);
    const int32_t x = rig.Get(0x1D0C + 3);
    ASSERT_LE(lastX - x, 1) << "one unit a frame at most";
    ASSERT_GE(lastX - x, 0) << "never away from the seat";
    lastX = x;
    if (rig.Get(0x9829)) arrivedAt = rig.ctx->frame;
  }
  ASSERT_GT(arrivedAt, 0) << "the enemy arrived";
  EXPECT_EQ(rig.Get(0x1D0C + 3), 92) << "32 units right of the seat";
  EXPECT_EQ(rig.Get(0x1D23 + 3), 120);

  // Its turn comes: the enemy turn leaves the attack pending with an approach
  // of 2 frames, and the turn countdowns open it on its arrival.
  rig.ctx->enemyPendingActor = 3;
  rig.ctx->enemyPendingTarget = 0;
  rig.ctx->enemyPendingTech = 0;
  rig.ctx->enemyPendingCount = 1;
  rig.ctx->enemyPendingTargets[0] = 0;
  rig.ctx->enemyPendingHeader = rig.ctx->enemyPendingBegun = 0;
  rig.ctx->enemyApproach[0] = 2;
  int32_t openedAt = -1;
  for (int32_t n = 0; n < 8 && openedAt < 0; n++) {
    rig.Step();
    if (rig.ctx->actionLive && rig.ctx->actor == 3) openedAt = rig.ctx->frame;
  }
  ASSERT_GT(openedAt, 0) << "the enemy's action opened";
  EXPECT_EQ(rig.ctx->target, 0);
  EXPECT_EQ(rig.ctx->enemyPendingActor, -1);
  EXPECT_EQ(rig.Get(0xA013), 1);
  EXPECT_EQ(rig.ctx->cmbFacing[3], QvTestRoundFace(128)) << "facing the seat";
  // While it acts nobody moves.
  const uint8_t x = rig.Get(0x1D0C + 3);
  for (int32_t n = 0; n < 40; n++) rig.Step();
  EXPECT_EQ(rig.Get(0x1D0C + 3), x);
  // The attack strikes and closes as an enemy action.
  int struck = 0;
  for (int32_t n = 0; n < 600 && rig.ctx->actionLive; n++) {
    rig.Step();
    struck |= std::string(rig.ctx->eventName) == "strike";
  }
  EXPECT_EQ(struck, 1);
  EXPECT_EQ(rig.ctx->actionLive, 0);
  EXPECT_EQ(rig.ctx->enemyActions, 1);
}

}  // namespace
