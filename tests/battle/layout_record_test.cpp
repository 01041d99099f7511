// A whole headless battle hands its positions and poses back through the
// layout record, where the next battle's placement finds them.
#include <gtest/gtest.h>

#include "battle/battle_module.h"
#include "battle/battle_wram.h"
#include "support/battle_frame_rig.h"
#include "support/battle_rom_fixture.h"
#include "support/placement_fixture.h"
#include "support/results_rom.h"
#include "support/temp_files.h"

namespace {

// The enemy stands elsewhere than the field placed it when the battle is won;
// after the module exit its layout entry holds where it stood and the pose
// it showed, and the seat's holds its own; the next battle places them there.
TEST(BattleEndToEnd, TheLayoutRecordHoldsAnEnemysPlaceAfterTheBattleForTheNext) {
  QvTestEnv mash("QV_BATTLE_MASHA", "1");
  QvTestRom rom = QvTestRomMake();
  for (int32_t l = 1; l <= 99; l++) QvTestResultsXpNeed(rom, l, 100);
  QvTestBattleRomInstall install(rom);
  QvBattleFrameRig rig{1, 1};
  QvTestLayoutSeat(rig.w, 0, 0xB4, 0x70);
  QvTestLayoutEnemy(rig.w, 0, {100, 80, 2, 0x10, 0, 0});
  QvBattleWr8(rig.w, 0x2600 + 0x12, 10);
  QvBattleWr16(rig.w, 0x2600 + 0x2B, 100);
  rig.Init();
  ASSERT_EQ(rig.ctx->cmbPlaced, 1);
  ASSERT_EQ(QvBattleRd8(rig.w, 0x1D0C + 3), 100);
  QvBattleWr8(rig.w, 0x1D0C + 3, 0x93);  // the enemy has moved
  QvBattleWr8(rig.w, 0x1D23 + 3, 0x57);
  QvBattleWr8(rig.w, 0x990A, 0x21);
  QvBattleWr16(rig.w, 0x5E2D + 128 * 3 + 0x03, 0);
  ASSERT_GT(rig.StepToExit(3000), 0);
  ASSERT_EQ(rig.ctx->moduleTailRan, 1);
  const uint8_t x = QvBattleRd8(rig.w, 0x1D0C + 3), y = QvBattleRd8(rig.w, 0x1D23 + 3);
  EXPECT_NE(x, 100);
  EXPECT_EQ(QvBattleRd8(rig.w, 0x29BF), x >> 4);
  EXPECT_EQ(QvBattleRd8(rig.w, 0x29BF + 1), y >> 4);
  EXPECT_EQ(QvBattleRd8(rig.w, 0x29BF + 2), x & 15);
  EXPECT_EQ(QvBattleRd8(rig.w, 0x29BF + 3), y & 15);
  EXPECT_EQ(QvBattleRd8(rig.w, 0x29BF + 4), QvBattleRd8(rig.w, 0x990A));
  const uint8_t sx = QvBattleRd8(rig.w, 0x1D0C), sy = QvBattleRd8(rig.w, 0x1D23);
  EXPECT_EQ(QvBattleRd8(rig.w, 0x29B0) * 16 + QvBattleRd8(rig.w, 0x29B2), sx);
  EXPECT_EQ(QvBattleRd8(rig.w, 0x29B1) * 16 + QvBattleRd8(rig.w, 0x29B3), sy);

  // The next battle starts from the record the first one left.
  QvBattleFrameRig next{1, 1};
  for (uint32_t off = 0x29B0; off < 0x2A1B; off++) next.Set(off, rig.Get(off));
  next.Init();
  EXPECT_EQ(QvBattleRd8(next.w, 0x1D0C + 3), x);
  EXPECT_EQ(QvBattleRd8(next.w, 0x1D23 + 3), y);
  EXPECT_EQ(QvBattleRd8(next.w, 0x990A), QvBattleRd8(rig.w, 0x29BF + 4));
  EXPECT_EQ(QvBattleRd8(next.w, 0x1D0C), sx);
}

}  // namespace
