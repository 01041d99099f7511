// Enemies deciding and acting by whole scripts: the decision pass and the
// turn over the real conditions, evaluation ops and action ops.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "battle/battle_trace.h"
#include "battle/enemy_ai.h"
#include "battle/enemy_turn.h"
#include "support/ai_rig.h"
#include "support/temp_files.h"

namespace {

constexpr uint16_t kScript = 0x9000;
constexpr uint8_t kType = 0x12;

// Slot 0 is combatant 3, the first enemy after the three party seats. A test writes its script,
// lets Pass() choose and arm an action, then lets Turn() carry it out.
struct AiScript : ::testing::Test {
  QvTestAiRig r;
  void SetUp() override {
    r.Pc(0, 100), r.Pc(1, 100), r.Pc(2, 100);
    r.Enemy(3, kType, 50);
    r.Set(0xAF02, kType);
  }
  // This also installs the image, so anything else a test puts in the ROM is written before this
  // call.
  void Script(const QvTestAiScript& s) {
    QvTestAiScriptPut(r.rom, kType, kScript, s);
    r.Install();
  }
  void Pass() { QvBattleAiDecidePass(r.ctx.get()); }
  int32_t Turn(int32_t* target) { return QvBattleAiTurn(r.ctx.get(), 0, target); }
  // The number of lines of the text that hold the piece.
  static int32_t Lines(const std::string& text, const std::string& piece) {
    int32_t n = 0;
    // The search moves on by one character after a hit, so the result equals the number of lines
    // as long as the piece occurs once in a line.
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) n++;
    return n;
  }
};

// Attack op 1: kind, the target code, the movement byte.
QvTestAiScript OneAttack() { return QvTestAiOneOp(1, {0, 48, 0}); }

TEST_F(AiScript, AOneBlockScriptArmsAttackOneAndTheTurnStartsIt) {
  Script(OneAttack());
  Pass();
  EXPECT_EQ(r.Get(0xB2B6), 1);
  EXPECT_EQ(r.Get(0xB26B), 0);
  // The block's condition takes four bytes and its 0xFE one, so the first action is at 0x9000 + 5.
  // The list pointer and the armed pointer must agree for the turn to act.
  EXPECT_EQ(r.Get16(0xB1D4), kScript + 5);
  EXPECT_EQ(r.Get16(0xB1E4), kScript + 5);
  EXPECT_EQ(r.Get(0x5E15), 0);  // character 0 chosen at decision time
  EXPECT_EQ(r.ctx->aiAttackInPlace[0], 1);
  // -5 is no valid result, so a turn that failed to write the target would show.
  int32_t target = -5;
  EXPECT_EQ(Turn(&target), 1);
  EXPECT_EQ(target, 0);
  EXPECT_EQ(r.ctx->aiTargetCount, 1);
  EXPECT_EQ(r.ctx->aiTargets[0], 0);
  EXPECT_EQ(r.Get(0xB2B6), 0);
}

TEST_F(AiScript, TheEnemyTurnOfAnArmedAttackWritesTheEffectHeader) {
  Script(OneAttack());
  Pass();
  // The marker 0xEE in the four header bytes shows whether the turn really replaced each of them.
  for (uint32_t i = 0; i < 4; i++) r.Set(0xAE91 + i, 0xEE);
  r.ctx->enemyPendingActor = -1;
  QvBattleEnemyTurnOpen(r.ctx.get(), 3, 0);
  for (uint32_t i = 0; i < 4; i++) EXPECT_NE(r.Get(0xAE91 + i), 0xEE) << "$AE9" << 1 + i;
  EXPECT_EQ(r.Get(0xB2B6), 0);
}

TEST_F(AiScript, TheScanStopsAfter1024Blocks) {
  QvTestAiScript s;
  // 1100 blocks are more than the scan's limit, so the limit ends it and not the end marks. Each
  // block is six bytes: a condition of four, the 0xFE after it and the 0xFE of an empty action
  // list. The scan therefore stops at 0x9000 + 6144 = 0xA800.
  for (int32_t i = 0; i < 1100; i++) s.Block({QvTestAiCond(15)}, {});
  Script(s.End().End());
  QvTestEnv trace("QV_BATTLE_TRACE", "1");
  QvBattleTraceTestReset();
  testing::internal::CaptureStderr();
  Pass();
  const std::string err = testing::internal::GetCapturedStderr();
  QvBattleTraceTestReset();
  EXPECT_EQ(Lines(err, "ai-unknown-cond op=0F"), 1024);
  EXPECT_EQ(r.Get16(0xB1D0), kScript + 6 * 1024);
  EXPECT_EQ(r.Get(0xB263), 0);
  EXPECT_EQ(r.Get(0xB2B6), 0);
}

TEST_F(AiScript, ASectionWithoutListEndsStopsTheScan) {
  // Two condition records stand here with no 0xFE after them, so there is no action list to find.
  Script(QvTestAiScript{}.Raw({15, 0, 0, 0, 15, 0, 0, 0}));
  Pass();
  EXPECT_EQ(r.Get(0xB24A), 1);
  EXPECT_EQ(r.Get(0xB263), 0);
  EXPECT_EQ(r.Get(0xB2B6), 0);
}

TEST_F(AiScript, ASecondConditionIsEvaluatedAfterAFailedFirstAndTheBlockFails) {
  QvTestAiScript s;
  // 15 is unknown (fails); 5 fails with one enemy standing and a count of 0.
  s.Block({QvTestAiCond(15), QvTestAiCond(5, 0)}, {QvTestAiAct(15, {1})}).End().End();
  Script(s);
  Pass();
  EXPECT_EQ(r.Get(0xB239), 5);     // the second condition's op
  EXPECT_EQ(r.Get(0xB24A), 1);     // the block failed
  EXPECT_EQ(r.Get(0xB242), 0xFF);
}

TEST_F(AiScript, TheSameBlockWalksItsListOneActionPerTurnAndRestartsIt) {
  QvTestAiScript s;
  s.Block({QvTestAiCond(0)}, {QvTestAiAct(13, {0x10, 0}), QvTestAiAct(13, {0x10, 0})}).End().End();
  Script(s);
  int32_t target = 0;
  // Op 13 takes three bytes, so the actions are at +5 and +8 and the list's 0xFE at +11. The third
  // pass finds that end and goes back to +5.
  const uint16_t expect[] = {kScript + 5, kScript + 8, kScript + 5};
  for (uint16_t at : expect) {
    Pass();
    EXPECT_EQ(r.Get16(0xB1E4), at);
    EXPECT_EQ(Turn(&target), 0);
  }
}

TEST_F(AiScript, ABlockThatMatchesAfterAnotherRestartsItsList) {
  QvTestAiScript s;
  const std::vector<uint8_t> act = QvTestAiAct(13, {0x10, 0});
  s.Block({QvTestAiCond(33)}, {act, act}).Block({QvTestAiCond(0)}, {act, act}).End().End();
  Script(s);
  int32_t target = 0;
  Pass();  // $AF15 clear: condition 33 fails, the second block arms
  EXPECT_EQ(r.Get(0xB26B), 1);
  // The turn clears the armed flag; without it the next pass would skip the slot and never reach
  // the first block.
  Turn(&target);
  r.Set(0xAF15, 1);
  Pass();
  EXPECT_EQ(r.Get(0xB26B), 0);
  EXPECT_EQ(r.Get16(0xB1D4), kScript + 5);
}

TEST_F(AiScript, RandomBranchesOntoBranchesRunToTheListsEndAndArmNothing) {
  QvTestAiScript s;
  const std::vector<uint8_t> branch = QvTestAiAct(4);
  // Since a branch moves forward, even the longest chain through the eight ends at the list's
  // 0xFE, whatever the random draws are.
  s.Block({QvTestAiCond(0)}, {branch, branch, branch, branch, branch, branch, branch, branch}).End().End();
  Script(s);
  Pass();  // every branch lands further on, the last on the list's end
  EXPECT_EQ(r.Get(0xAEE3), 0xFE);
  EXPECT_EQ(r.Get(0xB2B6), 0);
}

TEST_F(AiScript, AHeldEnemyDecidesByTheStatusScriptWhateverItsType) {
  QvTestAiScript own, held;
  own.Block({QvTestAiCond(0)}, {QvTestAiAct(13, {0x10, 0})}).End().End();
  held.Block({QvTestAiCond(0)}, {QvTestAiAct(15, {3})}).End().End();
  QvTestRomPutBlock(r.rom, kQvTestAiScriptBank | kQvTestAiStatusScript1, std::span<const uint8_t>(held.bytes));
  Script(own);
  r.Rec(3, 0x26, 0x80);
  Pass();
  // Both scripts have their first action five bytes in, so the base address alone tells which of
  // them was used.
  EXPECT_EQ(r.Get16(0xB1D4), kQvTestAiStatusScript1 + 5);
}

}  // namespace
