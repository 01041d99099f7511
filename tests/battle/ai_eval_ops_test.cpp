/*
 * Runs single ops of the enemy script's actions, and once the whole decision pass, to check what
 * each leaves for the turn. Script, memory and, for the random branch, a ROM byte are arranged
 * first; Go then gives the state, and QvBattleAiEvalOp reads the operands at the cursor. Verdict 0
 * follows a choice and 2 means the block is to be skipped, while movement, target and branch have
 * bytes of their own. The random branch returns 1 and the other ops tried here return 0.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "battle/ai_conditions.h"
#include "battle/ai_state.h"
#include "battle/battle_random.h"
#include "battle/battle_wram.h"
#include "battle/enemy_ai.h"
#include "battle/stand_in.h"
#include "support/ai_fixture.h"

namespace {

// No slot reserves an enemy: $AF0D + 5..7 are the party's bytes $AF12-$AF14.
void NoReserved(QvTestAiFix& f) { QvBattleFill(f.w, 0xAF0D, 8, 0xFF); }

#define QV_NEEDS_INTERPRETER()                                                                         \
  if (QvBattleIsStandIn("QvBattleAiByte") || QvBattleIsStandIn("QvBattleAiTargetRead"))              \
  GTEST_SKIP() << "waits for the interpreter's script reader and target codes"

// The random table's first byte that makes the next draw over 0-99 give r.
void DrawWillBe(QvTestAiFix& f, int32_t r) {
  // Finds the byte by trial: each of the 256 values goes into a scratch ROM and through
  // QvBattleRand itself. The 99 is the highest result, not the number of results.
  for (int32_t b = 0; b < 256; b++) {
    QvTestRom probe = QvTestRomMake();
    QvTestRomPut8(probe, kQvBattleRandTable, uint8_t(b));
    // Both are zeroed before each try and again once a byte is found, so the op's own draw starts
    // from the state that was probed.
    QvBattleWr8(f.w, 0x0026, 0);
    QvBattleWr16(f.w, 0x002E, 0);
    if (QvBattleRand(f.w, probe.data(), int32_t(probe.size()), 99) == r) {
      QvTestRomPut8(f.rom, kQvBattleRandTable, uint8_t(b));
      QvBattleWr8(f.w, 0x0026, 0);
      QvBattleWr16(f.w, 0x002E, 0);
      return;
    }
  }
  ADD_FAILURE() << "no table byte draws " << r;
}

TEST(AiEvalOp, TheRandomBranchTakesOneOfFourAlternativesByTheDraw) {
  QV_NEEDS_INTERPRETER();
  struct Case {
    int32_t draw;
    uint16_t branch;  // from the op
  };
  // Each alternative takes 25 draws and 2 script bytes, counted after the op byte: draw 49 gives
  // 49 / 25 = 1, so its branch is at 1 + 1 * 2 = 3. The cases sit on both sides of each edge.
  for (const Case& c : {Case{24, 1}, Case{25, 3}, Case{49, 3}, Case{50, 5}, Case{74, 5}, Case{75, 7}, Case{99, 7}}) {
    QvTestAiFix f;
    DrawWillBe(f, c.draw);
    f.Script(QvTestAiScript().Raw({4}).Raw({15, 1, 15, 2, 15, 3, 15, 4, 0xFE, 0xFF}));
    f.Set(0xAEE5, 2);
    f.Set(0xAEE8, 0x50);
    EXPECT_EQ(QvBattleAiEvalOp(f.Go(), 4), 1);
    EXPECT_EQ(QvBattleRd16(f.w, 0xB273), 0x9000 + c.branch) << "draw " << c.draw;
    EXPECT_EQ(f.Get(0x000A), c.draw);
    EXPECT_EQ(f.Get(0xAEE8), 0x54) << "movement 2 is kind 4";
    EXPECT_EQ(f.Get(0x000E), 4);
  }
}

struct EvalRow {
  const char* what;
  // The op comes first; in ops 0 and 1 the third byte is the target code and the fourth the
  // movement.
  std::vector<uint8_t> action;  // at the cursor
  std::function<void(QvTestAiFix&)> setup;
  std::function<void(QvTestAiFix&, int32_t errors)> check;
};

TEST(AiEvalOp, EachOpChoosesAheadOrLeavesTheVerdict) {
  QV_NEEDS_INTERPRETER();
  using F = QvTestAiFix;
  const std::vector<EvalRow> rows = {
      {"0 records the movement and the target", {0, 0, 41, 3},
       [](F&) {},
       [](F& f, int32_t) {
         EXPECT_EQ(f.Get(0x5E0D), 3);
         EXPECT_EQ(f.Get(0x5E15), 5);
         EXPECT_EQ(f.Get(0xAEE5), 3);
       }},
      {"1 whose target code finds nobody skips the block", {1, 0, 1, 2},
       [](F& f) { f.Set(0xB242, 7); },
       [](F& f, int32_t) {
         EXPECT_EQ(f.Get(0xAF24), 2);
         // The 7 set beforehand has to go, so that a skipped block no longer counts as armed.
         EXPECT_EQ(f.Get(0xB242), 0xFF);
         EXPECT_EQ(f.Get(0x5E15), 0) << "nothing recorded";
       }},
      {"1 with several that the enemy order does not name skips", {1, 0, 1, 2},
       [](F& f) {
         for (int32_t c = 0; c < 3; c++) QvTestAiCombatant(f.w, c, uint8_t(c + 1), 9, 9);
       },
       [](F& f, int32_t) { EXPECT_EQ(f.Get(0xAF24), 2); }},
      {"1 with several: the enemy order's first", {1, 0, 22, 0},
       [](F& f) {
         QvTestAiCombatant(f.w, 6, 0x33, 9, 9);
         f.Set(0xB23A, 6);
       },
       [](F& f, int32_t) {
         EXPECT_EQ(f.Get(0xAF24), 0);
         EXPECT_EQ(f.Get(0xAECC), 6);
         EXPECT_EQ(f.Get(0x5E15), 6);
         EXPECT_EQ(f.Get(0x000C), 0);
         EXPECT_EQ(f.ctx->aiAttackInPlace[0], 1) << "movement byte 0: in place";
       }},
      {"2 keeps the tech's target", {2, 0, 41, 0},
       [](F&) {},
       [](F& f, int32_t) {
         EXPECT_EQ(f.Get(0xB16E), 5);
         EXPECT_EQ(f.Get(0x5E15), 0) << "no movement recorded";
       }},
      {"7 clears the verdict", {7}, [](F& f) { f.Set(0xAF24, 1); }, [](F& f, int32_t) { EXPECT_EQ(f.Get(0xAF24), 0); }},
      {"21 clears the verdict", {21}, [](F& f) { f.Set(0xAF24, 1); },
       [](F& f, int32_t) { EXPECT_EQ(f.Get(0xAF24), 0); }},
      {"3 does nothing", {3}, [](F& f) { f.Set(0xAF24, 1); }, [](F& f, int32_t) { EXPECT_EQ(f.Get(0xAF24), 1); }},
      {"9 takes the kind", {9, 0x42}, [](F&) {}, [](F& f, int32_t) { EXPECT_EQ(f.Get(0xAEE4), 0x42); }},
      {"16 with a free reserved slot", {16},
       [](F& f) {
         // Empties the reservations first, so slot 2 is the only one that can be found.
         NoReserved(f);
         f.Set(0xAF0D + 2, 0x40);
       },
       [](F& f, int32_t) {
         EXPECT_EQ(f.Get(0xAF24), 0);
         EXPECT_EQ(f.Get(0x000C), 1);
       }},
      {"22 with no free reserved slot skips", {22},
       [](F& f) {
         NoReserved(f);
         f.Set(0xAF0D + 2, 0x40);
         f.Set(0xAF15 + 2, 0x80);  // hidden
       },
       [](F& f, int32_t) { EXPECT_EQ(f.Get(0xAF24), 2); }},
      {"23 is unknown", {23}, [](F&) {},
       [](F& f, int32_t errors) {
         EXPECT_EQ(errors, kQvBattleAiErrEvalOp);
         EXPECT_EQ(f.Get(0xAF24), 0);
       }},
  };
  for (const EvalRow& r : rows) {
    SCOPED_TRACE(r.what);
    QvTestAiFix f;
    r.setup(f);
    QvTestAiScript s;
    s.bytes = r.action;
    f.Script(s.Raw({0xFE, 0xFF}));
    QvBattleAiState* st = f.Go();
    // The op is passed in, but its operands still come from the script.
    EXPECT_EQ(QvBattleAiEvalOp(st, r.action[0]), 0);
    r.check(f, st->errors);
  }
}

TEST(AiEvalOp, AnAttackWhoseTargetCodeFindsNobodySkipsTheBlockAndClearsTheArmedFlag) {
  if (QvBattleIsStandIn("QvBattleAiDecidePass")) GTEST_SKIP() << "waits for the decision pass";
  QvTestAiFix f;
  // Slot 0 gets type 0x30 and the script is stored under that type, so the pass finds it.
  // Condition 0 holds and arms the block first; the 0xFF checked at the end is the attack taking
  // that back.
  f.Set(0xAF02, 0x30);
  f.Set(0xB2B6, 0);
  QvTestAiScript s;
  s.Block({QvTestAiCond(0)}, {QvTestAiAct(1, {0, 1, 0})}).End().End();  // code 1: the party, nobody there
  QvTestAiScriptPut(f.rom, 0x30, 0x9000, s);
  f.Go();
  QvBattleAiDecidePass(f.ctx);
  EXPECT_EQ(f.Get(0xB24A), 2);
  EXPECT_EQ(f.Get(0xB2B6), 0);
  EXPECT_EQ(f.Get(0xB242), 0xFF);
}

}  // namespace
