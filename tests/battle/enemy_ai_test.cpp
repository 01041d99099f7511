/*
 * Checks how an enemy slot picks an action from its type's script and then carries it out. The
 * decision pass finds the slot's script, tests block conditions and arms an action; the turn later
 * runs the armed action and reports an attack, an effect header or nothing. The two meet in
 * per-slot memory: the block index at 0xB26B, the list pointer at 0xB1D4, the armed pointer at
 * 0xB1E4 and the armed flag at 0xB2B6. Tests seed these values to enter at any stage, and read the
 * script through a ROM image that has to be installed first.
 */
#include "battle/enemy_ai.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <utility>

#include "battle/ai_actions.h"
#include "battle/battle_trace.h"
#include "support/ai_rig.h"
#include "support/temp_files.h"

namespace {

constexpr uint16_t kScript = 0x9000;
constexpr uint8_t kType = 0x12;

// Enemy type kType in slot 0 with the script at kScript.
struct EnemyAi : ::testing::Test {
  QvTestAiRig r;
  void SetUp() override {
    r.Pc(0, 100);
    r.Enemy(3, kType, 50);
    r.Set(0xAF02, kType);
  }
  // This leaves the image uninstalled, so a test can add more scripts first or install an image
  // that ends early.
  void Script(const QvTestAiScript& s, uint16_t at = kScript) { QvTestAiScriptPut(r.rom, kType, at, s); }
  int32_t Turn(int32_t slot, int32_t* target) { return QvBattleAiTurn(r.ctx.get(), slot, target); }
  // Slot 0 armed on block 0 with its action pointer at p.
  void Armed(uint16_t p) {
    // An index other than 0xFF marks the slot as no longer fresh, and equal pointers mean the list
    // has not moved since arming. The turn acts on an ordinary action when both hold.
    r.Set(0xB26B, 0);
    r.Set16(0xB1D4, p);
    r.Set16(0xB1E4, p);
    r.Set(0xB2B6, 1);
  }
};

TEST_F(EnemyAi, NothingRunsWithoutARomImage) {
  Script(QvTestAiOneOp(15, {1}));
  Armed(kScript + 5);
  // Install() is not called here, so this marker must survive the pass.
  r.Set16(0xB1D2, 0x1234);
  QvBattleAiDecidePass(r.ctx.get());
  EXPECT_EQ(r.Get16(0xB1D2), 0x1234);
  int32_t target = 7;
  EXPECT_EQ(Turn(0, &target), 0);
  EXPECT_EQ(target, -1);
  EXPECT_EQ(r.Get16(0xB1D4), kScript + 5);
}

// The tests of the scan and the turn hold whether the conditions and action
// ops they meet are the real ones or stand in: they use conditions that hold
// (0, 22, 25) and ops whose effect they seed the way the op leaves it.
TEST_F(EnemyAi, TheScanReadsTheScriptOfTheSlotsTypeAndTwoConditionsOfABlock) {
  // Conditions 0 and 25, then a third (22) that is never read.
  QvTestAiScript s;
  // The records begin at offsets 0, 4 and 8, and the action list at 13. Op 25 left in 0xB239 shows
  // that reading stopped after the second record.
  s.Raw({0, 0, 0, 0, 25, 0, 0, 0, 22, 0, 0, 0, 0xFE, 15, 1, 0xFE, 0xFF, 0xFF});
  Script(s);
  r.Install();
  // A leftover block number from an earlier scan must not make this one begin partway through the
  // script.
  r.Set(0xB263, 5);
  QvBattleAiDecidePass(r.ctx.get());
  EXPECT_EQ(r.Get16(0xB1D0), kScript);
  EXPECT_EQ(r.Get(0xB239), 25);
  EXPECT_EQ(r.Get(0xB263), 0);
  EXPECT_EQ(r.Get(0xB24A), 0);
  EXPECT_EQ(r.Get(0xB252), 7);  // every slot visited
}

TEST_F(EnemyAi, ASingleConditionBlockReadsOneRecord) {
  Script(QvTestAiOneOp(15, {1}));
  r.Install();
  QvBattleAiDecidePass(r.ctx.get());
  EXPECT_EQ(r.Get(0xB239), 0);
  EXPECT_EQ(r.Get(0xB1CF), 0);
}

TEST_F(EnemyAi, AHeldEnemyDecidesByTheStatusScript) {
  struct Case {
    // Bit 0x80 at +26 or at +21 selects the script at 0x8D08. Bit 0x04 at +1E selects the one at
    // 0x8D1E, unless +21 has already won or bit 0x04 at +23 cancels it.
    uint8_t off26, off21, off1e, off23;
    uint8_t op;  // the condition op read: 22 at 0x8D08, 25 at 0x8D1E, 0 the own
  } cases[] = {{0x80, 0, 0, 0, 22}, {0, 0x80, 0x04, 0, 22}, {0, 0, 0x04, 0, 25}, {0, 0, 0x04, 0x04, 0},
               {0, 0, 0, 0, 0}};
  Script(QvTestAiOneOp(15, {1}));
  for (auto [at, op] : {std::pair<int32_t, uint8_t>{0x8D08, 22}, {0x8D1E, 25}}) {
    QvTestAiScript status;
    // Each status script gets its own condition op, and the enemy's script has op 0, so the op
    // read last names the script that was used.
    status.Block({QvTestAiCond(op)}, {QvTestAiAct(15, {1})}).End().End();
    QvTestRomPutBlock(r.rom, kQvTestAiScriptBank | at, std::span<const uint8_t>(status.bytes));
  }
  r.Install();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "+26 " << int(c.off26) << " +21 " << int(c.off21) << " +1E " << int(c.off1e)
                                    << " +23 " << int(c.off23));
    r.Rec(3, 0x26, c.off26), r.Rec(3, 0x21, c.off21), r.Rec(3, 0x1E, c.off1e), r.Rec(3, 0x23, c.off23);
    // The previous case armed the slot, and an armed slot is passed over, so the flag is cleared
    // before the next pass.
    r.Set(0xB2B6, 0);
    QvBattleAiDecidePass(r.ctx.get());
    EXPECT_EQ(r.Get(0xB239), c.op);
    EXPECT_EQ(r.Get16(0xB1D0), kScript);  // the enemy's own block start
    EXPECT_EQ(r.Get16(0x002C), 128 * 3);
  }
}

TEST_F(EnemyAi, OnlySlotsInTheBattleWithoutAnArmedActionDecide) {
  Script(QvTestAiOneOp(15, {1}));
  QvTestAiScriptPut(r.rom, 0xFF, 0x9800, QvTestAiOneOp(15, {1}));
  r.Install();
  r.Set(0xB2B6, 1);  // slot 0 armed
  r.Set16(0xB1D0, 0x4444);
  QvBattleAiDecidePass(r.ctx.get());
  EXPECT_EQ(r.Get16(0xB1D0), 0x4444);
  // Slot 0 stays armed through the second pass, so the new block start of 0x9800 can come from
  // slot 5 alone.
  r.Set(0xAF15 + 5, 0x80);  // slot 5 hidden: decides by type 0xFF's script
  QvBattleAiDecidePass(r.ctx.get());
  EXPECT_EQ(r.Get16(0xB1D0), 0x9800);
}

TEST_F(EnemyAi, AScriptOffTheImageDecidesNothing) {
  Script(QvTestAiOneOp(15, {1}));
  // The table that leads to the script is still readable, so the pass gets an address but finds it
  // beyond the end of the image and leaves the slot as it was.
  r.Install(kQvTestAiScriptBank | 0x8C00);  // the pointer table, not the script
  r.Set16(0xB1D0, 0x4444);
  QvBattleAiDecidePass(r.ctx.get());
  EXPECT_EQ(r.Get16(0xB1D0), 0x4444);
  EXPECT_EQ(r.Get(0xB2B6), 0);
}

// ---- Arming ----

struct AiArm : EnemyAi {
  // Block 0: one condition, actions of op 15 (two bytes each).
  void SetUp() override {
    EnemyAi::SetUp();
    QvTestAiScript s;
    // The block lies at +0 condition, +4 0xFE, +5 first action, +7 second action and +9 the list's
    // 0xFE. The pointers in the tests below are these offsets.
    s.Block({QvTestAiCond(0)}, {QvTestAiAct(15, {1}), QvTestAiAct(15, {2})}).End().End();
    Script(s);
    r.Install();
    r.Actor(0);
    // Arming is called without a scan, so the block start and the last condition op are set the
    // way a scan would leave them. Op 0x16 differs from the script's own 0, which shows that the
    // noted op comes from memory.
    r.Set16(0xB1D2, kScript);
    r.Set(0xB239, 0x16);
  }
  // Takes a new state view for each call, after the test has seeded its memory.
  void Arm() {
    QvBattleAiState st = r.State();
    QvBattleAiArm(&st);
  }
};

TEST_F(AiArm, AFreshEnemyStartsTheListAtItsFirstAction) {
  Arm();
  EXPECT_EQ(r.Get(0xB242), 0x16);
  EXPECT_EQ(r.Get16(0xB273), kScript + 5);
  EXPECT_EQ(r.Get(0xB26B), 0);
  EXPECT_EQ(r.Get16(0xB1D4), kScript + 5);
  EXPECT_EQ(r.Get16(0xB1E4), kScript + 5);
  EXPECT_EQ(r.Get(0xAEE3), 15);
  EXPECT_EQ(r.Get(0xB2B6), 1);
}

TEST_F(AiArm, TheSameBlockResumesWhereItsListStands) {
  r.Set(0xB26B, 0);
  // +7 is the second action, and the stored index equals the current block, so the list carries on
  // there instead of returning to +5.
  r.Set16(0xB1D4, kScript + 7);
  Arm();
  EXPECT_EQ(r.Get16(0xB1E4), kScript + 7);
  EXPECT_EQ(r.Get16(0xB1D2), kScript + 7);
  EXPECT_EQ(r.Get(0xB2B6), 1);
}

TEST_F(AiArm, AListThatHasRunOutRestarts) {
  r.Set(0xB26B, 0);
  r.Set16(0xB1D4, kScript + 9);  // on the list's 0xFE
  Arm();
  EXPECT_EQ(r.Get16(0xB1D4), kScript + 5);
  EXPECT_EQ(r.Get16(0xB1E4), kScript + 5);
}

TEST_F(AiArm, AnotherBlockRestartsTheList) {
  // The pointer would be valid for a resume, as in the test of the same block; the differing index
  // alone forces the restart.
  r.Set(0xB26B, 2);
  r.Set16(0xB1D4, kScript + 7);
  Arm();
  EXPECT_EQ(r.Get(0xB26B), 0);
  EXPECT_EQ(r.Get16(0xB1D4), kScript + 5);
}

TEST_F(AiArm, AFirstOfTwoConditionsOnlyNotesItsOp) {
  // With 0x80 set a second condition is still to be read. Arming now would start the action before
  // that condition had been tested.
  r.Set(0xB1CF, 0x80);
  r.Set16(0xB273, 0x1111);
  Arm();
  EXPECT_EQ(r.Get(0xB242), 0x16);
  EXPECT_EQ(r.Get16(0xB273), 0x1111);
  EXPECT_EQ(r.Get(0xB2B6), 0);
}

TEST_F(AiArm, CounterModeTakesTheBlocksFirstActionAndLeavesTheListAlone) {
  r.Set(0xB2C0, 1);
  r.Set(0xB26B, 0);
  r.Set16(0xB1D4, kScript + 7);
  // A counter borrows the first action at +5, while the normal list keeps its place at +7 for the
  // enemy's next ordinary turn.
  Arm();
  EXPECT_EQ(r.Get16(0xB1D2), kScript + 5);
  EXPECT_EQ(r.Get16(0xB1D4), kScript + 7);
}

TEST_F(AiArm, AnEmptyListArmsNothing) {
  QvTestAiScript s;
  // With no actions the list's own 0xFE stands at +5. It is read as the op, recognised as the end
  // and not armed.
  s.Block({QvTestAiCond(0)}, {}).End().End();
  Script(s);
  r.Install();
  Arm();
  EXPECT_EQ(r.Get(0xAEE3), 0xFE);
  EXPECT_EQ(r.Get(0xB2B6), 0);
}

// ---- Seeking and stepping ----

TEST_F(EnemyAi, SeekingWrapsAtSixteenBitsAndStaysPutWhenNothingMatches) {
  QvTestRomPut8(r.rom, kQvTestAiScriptBank | 0x0002, 0xFE);
  r.Install();
  QvBattleAiState st = r.State();
  // The search runs from 0xFFF0 past 0xFFFF to 0x0002 of the same bank, not into the next one. A
  // failed search returns its starting address, as the next line shows.
  EXPECT_EQ(QvBattleAiSeek(&st, 0xFFF0, 0xFE), 0x0002);
  EXPECT_EQ(QvBattleAiSeek(&st, 0x0003, 0xFD), 0x0003);
}

TEST_F(EnemyAi, StepMovesTheActionPointerByTheOpsLength) {
  Script(QvTestAiOneOp(17));
  r.Install();
  // List pointers take two bytes for each slot, so slot 4 has its pointer eight bytes into the
  // table.
  r.Set16(0xB1D4 + 2 * 4, kScript + 5);
  QvBattleAiState st = r.State();
  QvBattleAiStep(&st, 4);
  EXPECT_EQ(r.Get16(0xB1D4 + 2 * 4), kScript + 5 + kQvTestAiActionLength[17]);
  // Slots run from 0 to 7. A pointer for slot 8 would fall on 0xB1D4 + 16 = 0xB1E4, which is the
  // armed pointer of slot 0.
  QvBattleAiStep(&st, 8);  // no slot 8: nothing
  EXPECT_EQ(r.Get16(0xB1D4 + 2 * 8), 0);
}

// ---- The turn ----

TEST_F(EnemyAi, AFreshSlotsTurnDoesNothingAndClearsItsArmedFlag) {
  Script(QvTestAiOneOp(15, {1}));
  r.Install();
  // The armed flag alone is not enough: the slot has no block index yet, so the turn ends without
  // an action but still uses up the flag.
  r.Set(0xB2B6, 1);
  int32_t target = 0;
  EXPECT_EQ(Turn(0, &target), 0);
  EXPECT_EQ(target, -1);
  EXPECT_EQ(r.Get(0xB2B6), 0);
  EXPECT_EQ(r.Get(0xB18B), 3);
  EXPECT_EQ(r.Get(0xAE97), 0xFF);
  EXPECT_EQ(r.Get(0xAE98), 0xFF);
}

TEST_F(EnemyAi, ATurnOnANonSlotDoesNothing) {
  r.Install();
  int32_t target = 0;
  for (int32_t slot : {-1, 8, 200}) {
    EXPECT_EQ(Turn(slot, &target), 0);
    EXPECT_EQ(target, -1);
  }
  // A caller that does not want the target may pass null.
  EXPECT_EQ(Turn(0, nullptr), 0);
}

TEST_F(EnemyAi, ATurnAfterTheListMovedOnStepsWithoutActing) {
  Script(QvTestAiOneOp(15, {1}));
  r.Install();
  Armed(kScript + 5);
  // The armed pointer no longer matches the list pointer, so the action is not run. The list still
  // moves by the two bytes of op 15, to +7, and so cannot stall on it.
  r.Set16(0xB1E4, kScript + 9);
  r.Set(0xB3B8, 0);
  int32_t target = 0;
  EXPECT_EQ(Turn(0, &target), 0);
  EXPECT_EQ(r.Get16(0xB1D4), kScript + 5 + 2);
  EXPECT_EQ(r.Get(0xAEE3), 0);  // no op read
}

TEST_F(EnemyAi, APointerOffTheImageDoesNothing) {
  Script(QvTestAiOneOp(15, {1}));
  r.Install(kQvTestAiScriptBank | 0x8000);  // the image ends before the script
  Armed(kScript + 5);
  int32_t target = 0;
  EXPECT_EQ(Turn(0, &target), 0);
  // The op cannot be read, so its length is unknown and the list pointer has to stay where it is.
  EXPECT_EQ(r.Get16(0xB1D4), kScript + 5);
  EXPECT_EQ(r.Get16(0xB1D2), 0);
}

TEST_F(EnemyAi, TheTurnTellsByTheActionsResult) {
  // Each op with $B3B8 seeded as the op itself leaves it.
  struct Case {
    const char* what;
    QvTestAiScript script;
    uint8_t result;   // $B3B8
    int32_t turn;
    int32_t target;
    int32_t stepped;  // the action pointer moved on
  } cases[] = {
      {"an attack on the target chosen at decision time", QvTestAiOneOp(1, {0, 0, 0}), 0, 1, 4, 0},
      {"an effect header on $AECC", QvTestAiOneOp(9, {1}), 1, 0x40, 9, 0},
      {"a done action without a wait steps on", QvTestAiOneOp(13, {0x10, 0}), 2, 0, -1, 1},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new rig for each case keeps target lists, flags and pointers of one outcome from showing
    // up in the next.
    QvTestAiRig fresh;
    fresh.Pc(0, 100), fresh.Pc(1, 100), fresh.Enemy(3, kType, 50), fresh.Enemy(4, kType, 50);
    fresh.Set(0xAF02, kType);
    QvTestAiScriptPut(fresh.rom, kType, kScript, c.script);
    fresh.Install();
    fresh.Set(0xB26B, 0), fresh.Set16(0xB1D4, kScript + 5), fresh.Set16(0xB1E4, kScript + 5);
    fresh.Set(0xB2B6, 1);
    fresh.Set(0xB3B8, c.result);
    // The possible sources hold different values, 4 for the attack and 9 for the header, so the
    // returned target shows which one the turn read.
    fresh.Set(0x5E15, 4);  // the attack's target
    fresh.Set(0xAD8E, 4);
    fresh.Set(0xAECC, 9);
    int32_t target = 0;
    EXPECT_EQ(QvBattleAiTurn(fresh.ctx.get(), 0, &target), c.turn);
    EXPECT_EQ(target, c.target);
    // Four condition bytes and one 0xFE come before the action, so index 5 is its op. Op 13 is
    // three bytes long, which moves the pointer from +5 to +8.
    const uint8_t op = c.script.bytes[5];
    EXPECT_EQ(fresh.Get16(0xB1D4), c.stepped ? kScript + 5 + kQvTestAiActionLength[op] : kScript + 5);
    EXPECT_EQ(fresh.Get(0xB2B6), 0);
    EXPECT_EQ(fresh.ctx->aiTargetCount, c.turn == 1 ? 1 : 0);
    EXPECT_EQ(fresh.ctx->aiHeaderStarted, c.turn == 0x40 ? 1 : 0);
    if (c.turn == 1) {
      EXPECT_EQ(fresh.ctx->aiTargets[0], 4);
    }
  }
}

TEST_F(EnemyAi, AHeaderAimedAtNoCombatantNamesTheActor) {
  Script(QvTestAiOneOp(9, {1}));
  r.Install();
  Armed(kScript + 5);
  r.Set(0xB3B8, 1);
  // 0xFF names no combatant, so the turn falls back on the actor, combatant 3 for slot 0.
  r.Set(0xAECC, 0xFF);
  int32_t target = 0;
  EXPECT_EQ(Turn(0, &target), 0x40);
  EXPECT_EQ(target, 3);
}

TEST_F(EnemyAi, AnIdleOpThatStartedNothingIsReportedAndSteppedOver) {
  QvTestEnv trace("QV_BATTLE_TRACE", "1");
  QvBattleTraceTestReset();
  Script(QvTestAiOneOp(3));
  r.Install();
  QvBattleAiState warm = r.State();
  QvBattleAiAction(&warm, 3);  // a stand-in's first call says so; the op does nothing
  Armed(kScript + 5);
  // A result of 1 led to an effect header for op 9 above. Op 3 starts nothing with the same value,
  // so the op decides too, and stepping over it keeps the enemy from repeating it forever.
  r.Set(0xB3B8, 1);
  r.ctx->frame = 77;
  testing::internal::CaptureStderr();
  int32_t target = 0;
  EXPECT_EQ(Turn(0, &target), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  QvBattleTraceTestReset();
  EXPECT_EQ(err,
            "battletrace f77 ai-unknown-turn op=03 (unpinned for the four decoded scripts -- safe skip, "
            "T1.A/mandate)\n");
  EXPECT_EQ(r.Get16(0xB1D4), kScript + 5 + kQvTestAiActionLength[3]);
}

TEST_F(EnemyAi, TheHeaderTraceShowsTheEffectHeader) {
  QvTestEnv trace("QV_BATTLE_TRACE", "1");
  QvBattleTraceTestReset();
  {
    // A separate rig takes this first call, so the fixture's memory is untouched and the capture
    // below holds the turn's line alone.
    QvTestAiRig warm;  // a stand-in's first call says so
    QvBattleAiState st = warm.State();
    QvBattleAiAction(&st, 9);
  }
  Script(QvTestAiOneOp(9, {1}));
  r.Install();
  Armed(kScript + 5);
  r.Set(0xB3B8, 1);
  // These are leftovers of an earlier effect. The expected text is built from memory after the
  // turn, because the op may fill the header again once it has been cleared.
  r.Set(0xAE91, 3), r.Set(0xAE92, 2), r.Set(0xAE93, 0x44);
  r.ctx->frame = 9;
  testing::internal::CaptureStderr();
  int32_t target = 0;
  EXPECT_EQ(Turn(0, &target), 0x40);
  const std::string err = testing::internal::GetCapturedStderr();
  QvBattleTraceTestReset();
  char want[160];
  snprintf(want, sizeof want, "battletrace f9 slot0 turn op09 -> C1/AC57 on header %02X %02X %02X %02X (AEE3=%02X)\n",
           r.Get(0xAE91), r.Get(0xAE92), r.Get(0xAE93), r.Get(0xAE94), r.Get(0xAEE3));
  EXPECT_EQ(err, want);
  EXPECT_NE(r.Get(0xAE93), 0x44);  // the turn cleared $AE93-$AE96 first
}

TEST_F(EnemyAi, ACounterTurnRunsTheCounterBlocksActionAndKeepsTheList) {
  Script(QvTestAiOneOp(15, {1}));
  r.Install();
  Armed(kScript + 5);
  // An ordinary turn would stop at this index. In counter mode the turn takes its action from
  // 0xB273 and neither checks nor moves the list pointer.
  r.Set(0xB26B, 0xFF);  // counters run even for a fresh enemy
  r.Set(0xB2C0, 1);
  r.Set16(0xB273, kScript + 5);
  r.Set(0xB3B8, 2);
  int32_t target = 0;
  EXPECT_EQ(Turn(0, &target), 0);
  EXPECT_EQ(r.Get16(0xB1D2), kScript + 5);
  EXPECT_EQ(r.Get(0xAEE3), 15);
  EXPECT_EQ(r.Get16(0xB1D4), kScript + 5);
  EXPECT_EQ(r.ctx->aiSlotWaiting[0], 0);
}

TEST_F(EnemyAi, UnknownOpsAreReportedOnlyUnderTheTrace) {
  testing::internal::CaptureStderr();
  QvBattleAiUnknownOp(r.ctx.get(), "cond", 15);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  QvTestEnv trace("QV_BATTLE_TRACE", "1");
  // The reset follows the change of the variable, so that the trace takes notice of it within the
  // same process.
  QvBattleTraceTestReset();
  testing::internal::CaptureStderr();
  // The op is printed in hexadecimal, so 0x17 appears as 17, and the kind passed in becomes part
  // of the tag.
  QvBattleAiUnknownOp(r.ctx.get(), "evalop", 0x17);
  const std::string err = testing::internal::GetCapturedStderr();
  QvBattleTraceTestReset();
  EXPECT_EQ(err,
            "battletrace f0 ai-unknown-evalop op=17 (unpinned for the four decoded scripts -- safe skip, "
            "T1.A/mandate)\n");
}

}  // namespace
