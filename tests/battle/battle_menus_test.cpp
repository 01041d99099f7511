/*
 * Follows a battle command from the menu to its stores: a seven-byte record per seat, a queue of
 * seats in work RAM and a queue in the context. In the attack tests a first confirm opens target
 * selection, shown by 0x9609 becoming 1, and a second commits, after which the seat leaves the
 * ready list. MenuRig supplies the ready seat and the enemies for this. The demo tests skip the
 * menus and copy finished records from the ROM image.
 */
#include "battle/battle_menus.h"

#include <gtest/gtest.h>

#include "battle/battle_input.h"
#include "battle/battle_script.h"
#include "battle/battle_targets.h"
#include "battle/battle_wram.h"
#include "battle/command_scheduler.h"
#include "field/joypad.h"
#include "support/battle_frame_rig.h"
#include "support/battle_rom_fixture.h"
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
    // Slot k belongs to enemy k + 3, so the two filled slots go with the presence flags at 0x96F8
    // and 0x96F9; 0xFF is an empty slot.
    for (uint32_t k = 0; k < 8; k++) rig.Set(0xAEC9 + k, k < 2 ? uint8_t(0x10 + k) : 0xFF);
    rig.Set(0x96F8, 1);
    rig.Set(0x96F9, 1);
  }
  // One battle frame's input as the frame machine runs it, with an input
  // pass every second frame.
  void Frame(int32_t f) {
    rig.ctx->frame = f;
    // The pad goes through compose, remap and repeat in this order, on odd frames too. Frame 1
    // reaches no menu, so frame 2 is the first that can act on a press.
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

  // Byte 0 starts as 0x81 and swaps bit 7 for bit 6 while bit 0 stays, giving 0x41. Byte 3 is the
  // target, enemy 3, and byte 6 takes the 0x77 from $0084.
  const uint8_t want[7] = {0x41, 0x80, 0x00, 0x03, 0x5A, 0xFF, 0x77};
  for (uint32_t i = 0; i < 7; i++) EXPECT_EQ(rig.Get(kQvBattleCmdRecord + i), want[i]) << "byte " << i;
  EXPECT_EQ(rig.Get(kQvBattleCmdQueue), 0);
  EXPECT_EQ(rig.Get(kQvBattleCmdQueueLen), 1);
  EXPECT_STREQ(rig.ctx->eventName, "pc-commit");
  EXPECT_EQ(rig.ctx->cmdQueueCount, 1);
  // The second number counts enemies from 0, so enemy 3 is 0 here although the record says 3.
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
  // Passing 1 works as a confirm, so neither a pad nor a script is needed to open target
  // selection.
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
  // Three entries fill the context queue. The commit adds none there, yet its work RAM stores are
  // still written.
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
  // Storing seat 0 at index 4 would zero the length, and counting up would then leave 1. Getting 5
  // shows that the seat byte was dropped while the count still rose.
  EXPECT_EQ(rig.Get(kQvBattleCmdQueueLen), 5);
}

TEST(BattleCommandCommit, AnAttackWithNoEnemySlotOpensNoTargetSelection) {
  MenuRig m;
  QvBattleFrameRig& rig = m.rig;
  for (uint32_t k = 0; k < 8; k++) rig.Set(0xAEC9 + k, 0xFF);
  // The presence flags of enemies 3 and 4 are still set, so it is the empty slots that stop the
  // attack.
  QvBattleInputFrame(rig.ctx.get(), 1, "live");
  EXPECT_EQ(rig.Get(0x9609), 0);
}

}  // namespace

namespace {

TEST(BattleDemoCommands, CopiesTheDemosRecordsAndActsTheFirstQueuedSeatsTech) {
  QvTestRom rom = QvTestRomMake();
  // The value 2 at 0x29AC picks the third two-byte pointer, and 0x1234 is taken within bank 0x3D,
  // which gives the block at 0x3D1234.
  QvTestRomPut16(rom, 0x3DB957 + 2 * 2, 0x1234);
  const uint8_t recs[21] = {0x41, 0x20, 1, 5, 0, 0xF1, 0x39,  // seat 0: tech 0x39 on enemy 5 with seat 1
                            0x41, 0x80, 0, 3, 0, 0xFF, 0,     0x41, 0x80, 0, 4, 0, 0xFF, 0};
  QvTestRomPutBlock(rom, 0x3D1234, recs);
  QvTestBattleRomInstall install(rom);
  QvBattleFrameRig rig;
  rig.Set(0x29AC, 2);
  for (uint32_t c = 0; c < 11; c++) rig.Set(0xAEFF + c, c == 5 ? 0x20 : 0xFF);
  QvBattleDemoCommands(rig.ctx.get());
  EXPECT_EQ(rig.Get(kQvBattleCmdRecord), 0x01) << "bit 6 taken by the acting seat";
  EXPECT_EQ(rig.Get(kQvBattleCmdRecord + 7), 0x41);
  EXPECT_EQ(rig.Get(kQvBattleCmdQueueLen), 0);
  EXPECT_EQ(rig.Get(kQvBattleCmdQueue + 2), 0xFF) << "queue shifted";
  EXPECT_EQ(rig.Get(0xB18B), 0);
  // In byte 5 of a record, 0xF1 names seat 1 as the partner, while 0xFF names none.
  EXPECT_EQ(rig.Get(0xB3E7), 1);
  EXPECT_EQ(rig.Get(0xB3E8), 1) << "the partner seat takes part";
  EXPECT_EQ(rig.Get(0xB3E9), 0);
  EXPECT_EQ(rig.Get(0xB18C), 0x39);
  EXPECT_EQ(rig.Get(0xB2AE), 5);
  EXPECT_EQ(rig.Get(0xAF22), 1);
  EXPECT_EQ(rig.ctx->demoBattle, 1);
}

TEST(BattleDemoCommands, WithoutARomDoNothing) {
  QvBattleFrameRig rig;
  QvBattleDemoCommands(rig.ctx.get());
  EXPECT_EQ(rig.Get(0xB188), 0);
  EXPECT_EQ(rig.Get(kQvBattleCmdQueueLen), 0);
}

}  // namespace

namespace {

TEST(BattleCommandCommit, ARadiusTechRebuildsItsCandidatesAroundTheTargetAndTakesItsPartner) {
  QvTestRom rom = QvTestRomMake();
  QvTestBattleRomTech(rom, 0x39, 18, 0);
  QvTestBattleRomInstall install(rom);
  MenuRig m;
  QvBattleFrameRig& rig = m.rig;
  QvBattleReadyPop(rig.w);
  rig.Set(0xA6DA, 1);  // seat 1 ready too: the partner
  rig.Set(0xA6DE, 2);
  rig.ctx->cmbPlaced = 1;
  for (uint32_t c = 0; c < 11; c++) rig.Set(0xAEFF + c, c == 3 || c == 4 || c == 6 ? 0x20 : 0xFF);
  // A cell is 16 units: enemy 4 is 96 - 64 = 32 away from the target, and enemy 6 is 136 away, or
  // 8.5 cells.
  rig.Set(0x1D0C + 3, 64), rig.Set(0x1D23 + 3, 64);
  rig.Set(0x1D0C + 4, 96), rig.Set(0x1D23 + 4, 64);   // 2 cells off
  rig.Set(0x1D0C + 6, 200), rig.Set(0x1D23 + 6, 64);  // too far
  rig.ctx->techMenuOpen = 1;
  rig.ctx->techChosen = 0x39;
  const uint8_t current[7] = {0x39, 18, 0, 4, 0xF1, 3, 0xFF};
  for (uint32_t i = 0; i < 7; i++) rig.Set(0x9EE3 + i, current[i]);
  rig.Set(0x9615, 1);
  rig.Set(0x9609, 1);
  rig.Set(0x960D, 18);
  rig.Set(0xA62D, 3);
  rig.Set(0x93EE + 7, 0xC1);
  EXPECT_EQ(QvBattleCommandCommit(rig.ctx.get(), 0), 1);
  EXPECT_EQ(rig.Get(0x99C0), 3);
  EXPECT_EQ(rig.Get(0x99C1), 4);
  EXPECT_EQ(rig.Get(0x99C2), 0xFF);
  const uint8_t want[7] = {0x40, 0x20, 1, 3, 0, 0xF1, 0x39};
  for (uint32_t i = 0; i < 7; i++) EXPECT_EQ(rig.Get(kQvBattleCmdRecord + i), want[i]) << "byte " << i;
  EXPECT_EQ(rig.Get(0xA6DA), 0xFF) << "the partner left the ready list";
  EXPECT_EQ(rig.Get(0x93EE + 7), 0x41) << "and its record gave up its bit 7";
  EXPECT_EQ(rig.Get(0xA6DE), 0);
  EXPECT_EQ(rig.ctx->techMenuOpen, 0);
  EXPECT_EQ(rig.ctx->techChosen, 0);
  EXPECT_EQ(rig.ctx->cmdQueue[0][2], 0x39);
  EXPECT_EQ(rig.ctx->cmdQueue[0][1], 0);
}

}  // namespace
