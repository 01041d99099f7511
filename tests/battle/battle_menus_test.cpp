#include "battle/battle_menus.h"

#include <gtest/gtest.h>

#include "battle/battle_input.h"
#include "battle/battle_script.h"
#include "battle/battle_targets.h"
#include "battle/battle_wram.h"
#include "field/joypad.h"
#include "support/battle_frame_rig.h"
#include "support/temp_files.h"

namespace {

// Seat 0 waiting in the game's ready queue, as the gauge scan leaves a seat
// whose gauge filled (set here directly: the gauges are not run), and
// enemies 3 and 4 targetable.
struct MenuRig {
  QvBattleFrameRig rig;
  MenuRig() {
    const uint8_t masks[8] = {0x80, 0x08, 0x40, 0x02, 0x04, 0x01, 0x10, 0x20};  // $2993-$299A
    for (uint32_t i = 0; i < 8; i++) rig.Set(0x2993 + i, masks[i]);
    for (uint32_t s = 0; s < 3; s++) rig.Set(0xA6D9 + s, 0xFF);
    rig.Set(0xA6DD, 0xFF);
    rig.Set(0x95D5, 0xFF);
    rig.Set(0x95D6, 0);
    rig.Set(0x95DA, 1);
    for (uint32_t k = 0; k < 8; k++) rig.Set(0xAEC9 + k, k < 2 ? uint8_t(0x10 + k) : 0xFF);
    rig.Set(0x96F8, 1);
    rig.Set(0x96F9, 1);
  }
  // One battle frame's input as the frame machine runs it, with an input
  // pass every second frame.
  void Frame(int32_t f) {
    rig.ctx->frame = f;
    uint16_t pad = QvBattlePadCompose(rig.ctx.get(), 1, 1);
    pad = QvFieldPadRemap(rig.w, pad);
    QvBattlePadRepeat(rig.ctx.get(), pad);
    if ((f & 1) == 0) QvBattleInputFrame(rig.ctx.get(), 0, "live");
  }
};

TEST(BattleCommandCommit, ScriptLettersCommitAttackOnTheFirstEnemyWithTheExactRecordAndQueue) {
  QvTestEnv env("QV_BATTLE_SCRIPT", "a:1,n:2,a:1,n:4");
  QvBattleScriptTestReset();
  MenuRig m;
  QvBattleFrameRig& rig = m.rig;
  rig.Set(0x93F2, 0x5A);  // byte 4 is not written
  rig.Set(0x0084, 0x77);  // an attack leaves $0084 as it stands
  rig.Set(0x93EE, 0x81);
  m.Frame(1);
  m.Frame(2);
  EXPECT_EQ(rig.Get(0x9609), 1) << "the first A chose Attack";
  EXPECT_STREQ(rig.ctx->eventName, "target-select");
  EXPECT_EQ(rig.Get(0xA62D), 3);
  for (int32_t f = 3; f <= 8; f++) m.Frame(f);

  const uint8_t want[7] = {0x41, 0x80, 0x00, 0x03, 0x5A, 0xFF, 0x77};
  for (uint32_t i = 0; i < 7; i++) EXPECT_EQ(rig.Get(kQvBattleCmdRecord + i), want[i]) << "byte " << i;
  EXPECT_EQ(rig.Get(kQvBattleCmdQueue), 0);
  EXPECT_EQ(rig.Get(kQvBattleCmdQueueLen), 1);
  EXPECT_STREQ(rig.ctx->eventName, "pc-commit");
  EXPECT_EQ(rig.ctx->cmdQueueCount, 1);
  const int32_t entry[6] = {0, 0, 0, 0, -1, 0};
  for (int i = 0; i < 6; i++) EXPECT_EQ(rig.ctx->cmdQueue[0][i], entry[i]) << i;
  EXPECT_EQ(rig.Get(0xA6D9), 0xFF) << "the seat left the ready list";
  EXPECT_EQ(rig.Get(0x95D5), 0xFF);
  EXPECT_EQ(rig.Get(0xA6DD), 0xFF);
  EXPECT_EQ(rig.Get(0x9609), 0);
  QvBattleScriptTestReset();
}

TEST(BattleCommandCommit, DownMovesTheAttackCursorToTheNextEnemy) {
  MenuRig m;
  QvBattleFrameRig& rig = m.rig;
  QvBattleInputFrame(rig.ctx.get(), 1, "live");
  ASSERT_EQ(rig.Get(0x9609), 1);
  QvBattleMenuInput in{};
  in.down = 1;
  QvBattleMenuStep(rig.ctx.get(), 0, &in, "live");
  EXPECT_EQ(rig.Get(0xA62D), 4);
  in = {};
  in.confirm = 1;
  QvBattleMenuStep(rig.ctx.get(), 0, &in, "live");
  EXPECT_EQ(rig.Get(kQvBattleCmdRecord + 3), 4);
  EXPECT_EQ(rig.ctx->cmdQueue[0][1], 1);
}

TEST(BattleCommandCommit, AFullContextQueueStillWritesTheRecordAndTheGameQueue) {
  MenuRig m;
  QvBattleFrameRig& rig = m.rig;
  rig.ctx->cmdQueueCount = 3;
  QvBattleInputFrame(rig.ctx.get(), 1, "live");
  QvBattleInputFrame(rig.ctx.get(), 1, "live");
  EXPECT_EQ(rig.ctx->cmdQueueCount, 3);
  EXPECT_EQ(rig.Get(kQvBattleCmdQueueLen), 1);
  EXPECT_EQ(rig.Get(kQvBattleCmdRecord), 0x40);
}

TEST(BattleCommandCommit, AGameQueueCountPastItsBytesNeverOverwritesItsLength) {
  MenuRig m;
  QvBattleFrameRig& rig = m.rig;
  rig.Set(kQvBattleCmdQueueLen, 4);
  rig.Set(kQvBattleCmdQueue + 4, 4);  // the length itself
  QvBattleInputFrame(rig.ctx.get(), 1, "live");
  QvBattleInputFrame(rig.ctx.get(), 1, "live");
  EXPECT_EQ(rig.Get(kQvBattleCmdQueueLen), 5);
}

TEST(BattleCommandCommit, AnAttackWithNoEnemySlotOpensNoTargetSelection) {
  MenuRig m;
  QvBattleFrameRig& rig = m.rig;
  for (uint32_t k = 0; k < 8; k++) rig.Set(0xAEC9 + k, 0xFF);
  QvBattleInputFrame(rig.ctx.get(), 1, "live");
  EXPECT_EQ(rig.Get(0x9609), 0);
}

}  // namespace
