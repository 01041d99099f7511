/*
 * Checks the battle start-up steps one at a time, then together through the rig's Init. As a rule
 * a test takes a rig with a context and work RAM, plants bytes at fixed addresses, calls one step
 * and reads back what it wrote. Switches come from environment variables that the battle code
 * caches, so they are set through a guard that drops the cache. Steps that read the ROM need an
 * image installed before the call. Many fields are planted with a nonzero byte first, so that a
 * cleared field can be told from an untouched one.
 */
#include "battle/battle_startup.h"

#include <gtest/gtest.h>

#include <string>

#include "battle/battle_wram.h"
#include "oracle/timing_rules.h"
#include "support/battle_frame_rig.h"
#include "support/battle_rom_fixture.h"
#include "support/temp_files.h"

namespace {

// Byte offset of a combatant's record in work RAM. Numbers 0 to 2 are party seats and enemies
// start at 3, so Rec(4) is the second enemy.
constexpr uint32_t Rec(int32_t c) { return QvBattleCmbOffset(c); }

// A switch of the start-up set while the guard lives, read afresh on both ends.
struct StartupSwitch {
  QvTestEnv env;
  // The member env is built before this body runs, so the variable already has its new value when
  // the cache is dropped. Without the call, a value read by an earlier test could stay in force.
  StartupSwitch(const char* name, const char* value) : env(name, value) { QvBattleStartupSwitchesForget(); }
  // This body runs before env is destroyed, so the cache is dropped while the variable still has
  // the test's value. That holds as long as no switch is read between here and the end of env.
  ~StartupSwitch() { QvBattleStartupSwitchesForget(); }
};

// Runs the wipe with the audit on and returns what it printed. The memory really is wiped, so
// callers can check it afterwards.
std::string WipeAuditLine(QvBattleFrameRig& rig) {
  StartupSwitch sw("QV_BATTLE_WIPEAUDIT", "1");
  testing::internal::CaptureStderr();
  QvBattleWipeAudit(rig.ctx.get());
  return testing::internal::GetCapturedStderr();
}

// The wiped range is $2D01 to $ACEC, both ends included. The bytes just outside, $2D00 and $ACED,
// must keep their 7 and 9, which catches a range that is off by one at either end.
TEST(StartupWipe, ClearsTheWorkAreaAndNothingAroundIt) {
  QvBattleFrameRig rig;
  rig.Set(0x2D00, 7);
  rig.Set(0x2D01, 1);
  rig.Set(0x8000, 2);
  rig.Set(0xACEC, 3);
  rig.Set(0xACED, 9);
  testing::internal::CaptureStderr();
  QvBattleWipeAudit(rig.ctx.get());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // the audit is off
  EXPECT_EQ(rig.Get(0x2D00), 7);
  EXPECT_EQ(rig.Get(0x2D01), 0);
  EXPECT_EQ(rig.Get(0x8400), 0);
  EXPECT_EQ(rig.Get(0xACEC), 0);
  EXPECT_EQ(rig.Get(0xACED), 9);
}

// A run is a stretch of neighbouring nonzero bytes. $2D01 to $2D03 hold 1, 1 and 2, so mixed
// values show a star, while $ACEB and $ACEC share $FF and show it. The first and last runs touch
// the ends of the range, so a scan that starts late or stops early changes the text.
TEST(StartupWipe, AuditNamesEachRunWithItsValueOrAStar) {
  QvBattleFrameRig rig;
  rig.ctx->frame = 3;
  rig.Set(0x2D01, 1);
  rig.Set(0x2D02, 1);
  rig.Set(0x2D03, 2);
  rig.Set(0x4000, 0x55);
  rig.Set(0xACEB, 0xFF);
  rig.Set(0xACEC, 0xFF);
  EXPECT_EQ(WipeAuditLine(rig),
            "wipeaudit f3 nonzero in $2D01..$ACEC before the wipe: 2D01-2D03=* 4000-4000=55 ACEB-ACEC=FF (3 ranges)\n");
  EXPECT_EQ(rig.Get(0x4000), 0);
}

TEST(StartupWipe, AuditStopsAfterTwoHundredRuns) {
  QvBattleFrameRig rig;
  // Writing to every other address keeps a zero between neighbours, so 250 bytes make 250 runs.
  // Run 200 lies at $3000 + 2 * 199 = $318E, and the next one, at $3190, must not be listed.
  for (uint32_t i = 0; i < 250; i++) rig.Set(0x3000 + 2 * i, 4);
  const std::string line = WipeAuditLine(rig);
  EXPECT_NE(line.find(" 3000-3000=04 3002-3002=04"), std::string::npos);
  EXPECT_NE(line.find(" 318E-318E=04 ... (200 ranges)\n"), std::string::npos) << line;
  EXPECT_EQ(line.find("3190-"), std::string::npos);
  EXPECT_EQ(rig.Get(0x3000 + 2 * 249), 0);  // the wipe is whole all the same
}

// Reaching the limit is not a cut: the ellipsis stands for runs left out, and here there are none.
TEST(StartupWipe, AuditOfExactlyTwoHundredRunsHasNoEllipsis) {
  QvBattleFrameRig rig;
  for (uint32_t i = 0; i < 200; i++) rig.Set(0x3000 + 2 * i, 4);
  const std::string line = WipeAuditLine(rig);
  EXPECT_NE(line.find(" 318E-318E=04 (200 ranges)\n"), std::string::npos) << line;
}

TEST(StartupExclusions, CopiesEachSeatsCharacterByteWhenTheSwitchIsOn) {
  QvBattleFrameRig rig;
  rig.Set(0x2980, 0x02);
  rig.Set(0x2981, 0x04);
  rig.Set(0x2982, 0x85);  // an empty seat still reads its low bits
  // From $B4 on, bank $7F holds one byte per character. Seat 0 has character 2 and takes the 1 at
  // $B6, seat 1 has character 4 and takes the 0 at $B8, and seat 2's $85 reduces to 5 and takes
  // the 3 at $B9.
  rig.ctx->wram7f[0xB4 + 2] = 1;
  rig.ctx->wram7f[0xB4 + 5] = 3;
  rig.ctx->wram7f[0xBA] = 1;
  QvBattlePartyExclusions(rig.ctx.get());
  EXPECT_EQ(rig.Get(0xA0A6), 1);
  EXPECT_EQ(rig.Get(0xA09B), 1);
  EXPECT_EQ(rig.Get(0xA09C), 0);
  EXPECT_EQ(rig.Get(0xA09D), 3);
  // Two of the copied bytes are nonzero, 1 and 3, and the result is 2, not their sum.
  EXPECT_EQ(rig.Get(0xA0A7), 2);
}

TEST(StartupExclusions, NoneApplyWithTheSwitchOffOrWithoutBank7F) {
  QvBattleFrameRig rig;
  rig.ctx->wram7f[0xB4] = 1;
  // A switch byte of 2 counts as off. The planted 9s show that $A0A6 is cleared on this path while
  // $A0A7 is left as it was.
  rig.ctx->wram7f[0xBA] = 2;
  rig.Set(0xA0A6, 9);
  rig.Set(0xA0A7, 9);
  QvBattlePartyExclusions(rig.ctx.get());
  EXPECT_EQ(rig.Get(0xA0A6), 0);
  EXPECT_EQ(rig.Get(0xA09B), 0);
  EXPECT_EQ(rig.Get(0xA0A7), 9);

  // The switch is on from here, so the absent bank is the one reason left for copying nothing.
  rig.ctx->wram7f[0xBA] = 1;
  rig.Set(0xA0A6, 9);
  uint8_t* bank7f = rig.ctx->wram7f;
  rig.ctx->wram7f = nullptr;
  QvBattlePartyExclusions(rig.ctx.get());
  // The pointer goes back before the checks, so the rig has its own bank again when it is torn
  // down.
  rig.ctx->wram7f = bank7f;
  EXPECT_EQ(rig.Get(0xA0A6), 0);
  EXPECT_EQ(rig.Get(0xA09B), 0);
  EXPECT_EQ(rig.Get(0xA0A7), 9);
}

struct HpCase {
  const char* value;
  uint16_t stored;
};

class StartupTavinHp : public testing::TestWithParam<HpCase> {};

TEST_P(StartupTavinHp, StoresTheLowSixteenBitsOfTheValue) {
  QvBattleFrameRig rig(0, 0);  // seat 0 is empty: the switch writes it all the same
  // The field starts as $1234 so that the cases expecting 0 prove a write. The check at +5 guards
  // the neighbour: 70000 is $11170, and its third byte would land there if more than two bytes
  // were stored.
  rig.Set(Rec(0) + 3, 0x34);
  rig.Set(Rec(0) + 4, 0x12);
  StartupSwitch sw("QV_BATTLE_TAVINHP", GetParam().value);
  QvBattleTestOverrides(rig.ctx.get());
  EXPECT_EQ(QvBattleRd16(rig.w, Rec(0) + 3), GetParam().stored);
  EXPECT_EQ(rig.Get(Rec(0) + 5), 0);
}

// The value wraps instead of clamping: 70000 - 65536 = 4464, and 65536 itself becomes 0. Text
// without a number gives 0 and still overwrites the field. The oversized number gives $FFFF, the
// low half of a result held at its maximum.
INSTANTIATE_TEST_SUITE_P(Values, StartupTavinHp,
                         testing::Values(HpCase{"70000", 4464}, HpCase{"250", 250}, HpCase{"abc", 0},
                                         HpCase{"-1", 0xFFFF}, HpCase{"65536", 0},
                                         HpCase{"99999999999999999999999", 0xFFFF}));

// An empty value means the same as no variable, unlike abc above, which is read as 0 and written.
TEST(StartupOverrides, UnsetOrEmptySwitchesChangeNothing) {
  QvBattleFrameRig rig;
  rig.Set(Rec(0) + 3, 0x34);
  StartupSwitch empty("QV_BATTLE_TAVINHP", "");
  StartupSwitch unset("QV_BATTLE_PCHP", nullptr);
  QvBattleTestOverrides(rig.ctx.get());
  EXPECT_EQ(QvBattleRd16(rig.w, Rec(0) + 3), 0x34);
}

TEST(StartupOverrides, PartyHpAndCriticalRateReachOnlyPresentSeats) {
  QvBattleFrameRig rig(2, 0);
  rig.Set(Rec(2) + 3, 7);
  // Both guards live at once, and each constructor drops the cache, so the one call below sees
  // both values. Seat 2 is outside this two-seat party and keeps its 7.
  StartupSwitch hp("QV_BATTLE_PCHP", "900");
  StartupSwitch crit("QV_BATTLE_CRITRATE", "40");
  QvBattleTestOverrides(rig.ctx.get());
  EXPECT_EQ(QvBattleRd16(rig.w, Rec(0) + 3), 900);
  EXPECT_EQ(QvBattleRd16(rig.w, Rec(1) + 3), 900);
  EXPECT_EQ(QvBattleRd16(rig.w, Rec(2) + 3), 7);
  EXPECT_EQ(rig.Get(Rec(1) + 0x45), 40);
  EXPECT_EQ(rig.Get(Rec(2) + 0x45), 0);
}

struct ClampCase {
  const char* name;
  const char* value;
  uint32_t offset;  // in seat 0's record
  // In bytes: 2 selects a 16-bit read of the result, 1 a single byte.
  int32_t width;
  uint32_t stored;
};

class StartupOverrideClamp : public testing::TestWithParam<ClampCase> {};

// Out-of-range values stop at the field's limits rather than wrapping.
TEST_P(StartupOverrideClamp, KeepsTheValueInsideItsField) {
  QvBattleFrameRig rig(1, 0);
  StartupSwitch sw(GetParam().name, GetParam().value);
  QvBattleTestOverrides(rig.ctx.get());
  const uint32_t at = Rec(0) + GetParam().offset;
  EXPECT_EQ(GetParam().width == 2 ? QvBattleRd16(rig.w, at) : rig.Get(at), GetParam().stored);
}

// HP stays within 0 to $FFFF and the critical rate within 0 to 255, so 70000 ends as 65535 here,
// where the seat 0 switch wraps it to 4464. Leading digits count, so 12abc gives 12, while x9
// starts with no digit and gives 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartupOverrideClamp,
    testing::Values(ClampCase{"QV_BATTLE_PCHP", "70000", 3, 2, 0xFFFF}, ClampCase{"QV_BATTLE_PCHP", "-5", 3, 2, 0},
                    ClampCase{"QV_BATTLE_PCHP", "x9", 3, 2, 0}, ClampCase{"QV_BATTLE_CRITRATE", "300", 0x45, 1, 255},
                    ClampCase{"QV_BATTLE_CRITRATE", "-1", 0x45, 1, 0},
                    ClampCase{"QV_BATTLE_CRITRATE", "12abc", 0x45, 1, 12}));

TEST(StartupOverrides, EnemyEvadeReachesTheFormationsEnemies) {
  // The two enemies are combatants 3 and 4. Combatant 5 has none and must stay 0.
  QvBattleFrameRig rig(3, 2);
  StartupSwitch sw("QV_BATTLE_ENEMYEVADE", "999");
  QvBattleTestOverrides(rig.ctx.get());
  EXPECT_EQ(rig.Get(Rec(3) + 0x3B), 255);
  EXPECT_EQ(rig.Get(Rec(4) + 0x3B), 255);
  EXPECT_EQ(rig.Get(Rec(5) + 0x3B), 0);
}

TEST(StartupOverrides, ForcedLevelAndTechSetWhatTheNextWinNeeds) {
  QvBattleFrameRig rig(2, 0);
  StartupSwitch lvl("QV_BATTLE_FORCELVL", "1");
  StartupSwitch tech("QV_BATTLE_FORCETECH", "1");
  QvBattleTestOverrides(rig.ctx.get());
  for (int32_t s = 0; s < 2; s++) {
    EXPECT_EQ(rig.Get(Rec(s) + 0x12), 10);
    EXPECT_EQ(QvBattleRd16(rig.w, Rec(s) + 0x2B), 5);
    EXPECT_EQ(QvBattleRd16(rig.w, Rec(s) + 0x2D), 2);
  }
  EXPECT_EQ(rig.Get(Rec(2) + 0x12), 0);
  EXPECT_EQ(QvBattleRd16(rig.w, Rec(2) + 0x2D), 0);
}

// Index fields use -1 for none because 0 is a real seat. The target count restarts at 1, not 0,
// and that one entry is -1, so a reader of the list has to expect a none value in it.
TEST(StartupReset, ContextStartsWithNoneValuesAndTheRandomCursor) {
  QvBattleFrameRig rig;
  rig.ctx->frame = 40;
  rig.ctx->liveTick = 5;
  rig.ctx->endKind = 2;
  rig.ctx->targetCount = 4;
  rig.Set(0x29AD, 0x3C);
  QvBattleContextReset(rig.ctx.get());
  EXPECT_EQ(rig.ctx->frame, 0);
  EXPECT_EQ(rig.ctx->liveTick, -1);
  EXPECT_EQ(rig.ctx->endKind, 0);
  EXPECT_EQ(rig.ctx->targetCount, 1);
  EXPECT_EQ(rig.ctx->targets[0], -1);
  EXPECT_EQ(rig.ctx->actor, -1);
  EXPECT_EQ(rig.ctx->target, -1);
  EXPECT_EQ(rig.Get(0xB3E6), 0x3C);
}

TEST(StartupSeatFlags, CopiesSettingsAndCountsAccessoriesAndEnemyFlags) {
  QvBattleFrameRig rig;
  // $C5 has several bits set so that a masked copy shows: $A0D4 must hold $40, bit 6 alone, not
  // the whole byte.
  rig.Set(0x2991, 0xC5);
  rig.Set(0x2990, 0x80);
  rig.Set(Rec(0) + 0x2A, 0xA4);
  rig.Set(Rec(1) + 0x2A, 0xB8);
  rig.Set(Rec(2) + 0x2A, 0xA9);
  rig.Set(Rec(3) + 0x1A, 0x02);
  QvBattleSeatFlagsInit(rig.ctx.get());
  EXPECT_EQ(rig.Get(0xA0D4), 0x40);
  EXPECT_EQ(rig.Get(0xA0D5), 0x80);
  EXPECT_EQ(rig.Get(0xA0DB), 0x80);
  EXPECT_EQ(rig.Get(0x9F34), 2);
  EXPECT_EQ(rig.Get(0x9F2C), 0);
  EXPECT_EQ(rig.Get(0x9F2D), 2);
}

TEST(StartupEnemyTurn, ClearsTheTurnBookkeeping) {
  QvBattleFrameRig rig;
  rig.Set(0xA013, 1);
  rig.Set(0xB1E5, 4);
  rig.ctx->enemyMsgTimer[3] = 9;
  rig.ctx->counterSlot = 2;
  QvBattleEnemyTurnReset(rig.ctx.get());
  EXPECT_EQ(rig.Get(0xA013), 0);
  EXPECT_EQ(rig.Get(0xB1E5), 0);
  EXPECT_EQ(rig.Get(0xAECC), 0xFF);
  EXPECT_EQ(rig.Get(0xAEE2), 0xFF);
  EXPECT_EQ(rig.Get(0xAED7), 0);  // between the two lists
  EXPECT_EQ(rig.Get(0xB249), 0xFF);
  // Index 7 is checked so that a fill stopping short of the eighth entry fails.
  EXPECT_EQ(rig.Get(0xB26B + 7), 0xFF);
  EXPECT_EQ(rig.Get(0xB16E + 7), 0xFF);
  EXPECT_EQ(rig.ctx->enemyMsgTimer[3], 0);
  EXPECT_EQ(rig.ctx->counterSlot, -1);
  EXPECT_EQ(rig.ctx->enemyMsgEndFrame, -1);
}

TEST(StartupColours, SeatsEnemiesAndEmptySlotsGetTheirPaletteStates) {
  QvBattleFrameRig rig(3, 0);
  // Enemy stage records are 12 bytes apart, and bit 7 of the byte at +6 marks an empty slot. Slot
  // k is combatant k + 3, so slot 0's results are read at index 3.
  rig.Set(0x29BF + 6, 0x00);  // enemy slot 0 staged
  rig.Set(0x29BF + 7, 0x0B);
  rig.Set(0x29BF + 8, 0x83);
  rig.Set(0x29BF + 12 + 6, 0x80);  // slot 1 empty
  rig.Set(0xA5E3, 0x30);
  rig.Set(0x9F46, 0x02);
  QvBattleScriptColoursInit(rig.ctx.get());
  for (uint32_t s = 0; s < 3; s++) {
    EXPECT_EQ(rig.Get(0x9888 + s), 10 + 2 * s);
    EXPECT_EQ(rig.Get(0x993C + s), 10 + 2 * s);
    EXPECT_EQ(rig.ctx->latch.cmbA[s], 10 + 2 * s);
  }
  EXPECT_EQ(rig.Get(0x9888 + 3), 0x06);  // 2 x $83 as a byte
  EXPECT_EQ(rig.Get(0x993C + 3), 0x06);
  EXPECT_EQ(rig.Get(0x967C + 3), 3);
  // An empty slot is marked differently in the two tables: $FF in the first, 0 in the second and
  // in the latch.
  EXPECT_EQ(rig.Get(0x9888 + 4), 0xFF);
  EXPECT_EQ(rig.Get(0x993C + 4), 0);
  EXPECT_EQ(rig.ctx->latch.cmbA[4], 0);
  // $30 from $A5E3 and $02 from $9F46 are combined.
  EXPECT_EQ(rig.ctx->latch.palSelect, 0x32);
}

TEST(StartupMode, WaitModeSwitchClearsActiveModeAndTheRomGivesTheLayout) {
  QvTestRom rom = QvTestRomMake();
  // The layout is read at $0CFBC5 plus the byte at $2992, so the 2 planted below selects this
  // entry.
  QvTestRomPut8(rom, 0x0CFBC5 + 2, 0x5A);
  QvTestBattleRomInstall install(rom);
  QvBattleFrameRig rig;
  rig.Set(0x2990, 0x41);
  rig.Set(0x2992, 2);
  rig.Set(0x9614, 3);
  {
    // Wait mode drops bit 6 of $2990, turning $41 into $01, and $99E1 becomes $40. With the switch
    // empty, in the next test, the bit stays and $99E1 is 0.
    StartupSwitch sw("QV_BATTLE_WAITMODE", "1");
    QvBattleModeInit(rig.ctx.get());
  }
  EXPECT_EQ(rig.Get(0x2990), 0x01);
  EXPECT_EQ(rig.Get(0x99E1), 0x40);
  EXPECT_EQ(rig.Get(0x95D5), 0xFF);
  EXPECT_EQ(rig.Get(0x9614), 0);
  EXPECT_EQ(rig.Get(0x9F20), 0x5A);
}

TEST(StartupMode, ActiveModeStaysWithAnEmptySwitchAndAShortImageLeavesTheLayout) {
  QvTestRom rom = QvTestRomMake();
  QvTestRomPut8(rom, 0x0CFBC5 + 2, 0x5A);
  // The image is cut right before the entry, so reading it would start just past the end. $9F20
  // must then keep its old $11.
  QvTestBattleRomInstall install(rom, 0x0CFBC5 + 2);
  QvBattleFrameRig rig;
  rig.Set(0x2990, 0x41);
  rig.Set(0x2992, 2);
  rig.Set(0x9F20, 0x11);
  StartupSwitch empty("QV_BATTLE_WAITMODE", "");
  QvBattleModeInit(rig.ctx.get());
  EXPECT_EQ(rig.Get(0x2990), 0x41);
  EXPECT_EQ(rig.Get(0x99E1), 0);
  EXPECT_EQ(rig.Get(0x9F20), 0x11);
}

TEST(StartupPoses, PresentSeatsAndStagedEnemiesTakeTheLayoutPoses) {
  QvBattleFrameRig rig(2, 2);
  // Layout records are 5 bytes apart for the party and 12 for the enemies. Three are filled on
  // each side though the rig has two of each, so the third shows that a pose also needs somebody
  // present.
  for (uint32_t s = 0; s < 3; s++) rig.Set(0x29B4 + 5 * s, uint8_t(0x20 + s));
  for (uint32_t k = 0; k < 3; k++) rig.Set(0x29C3 + 12 * k, uint8_t(0x30 + k));
  QvBattleStagePoses(rig.ctx.get());
  EXPECT_EQ(rig.Get(0xA4DC), 0x20);
  EXPECT_EQ(rig.Get(0x9907 + 1), 0x21);
  EXPECT_EQ(rig.Get(0xA4DC + 2), 0);
  EXPECT_EQ(rig.Get(0xA4DF + 1), 0x31);
  EXPECT_EQ(rig.Get(0xA4DF + 2), 0);
}

TEST(StartupVideo, WindowLineTablesStepTheirEdgeAfterLineNineteenThenEveryTwelve) {
  QvBattleFrameRig rig;
  QvBattleVideoInit(rig.ctx.get());
  const struct {
    uint32_t line;
    uint16_t v;
  } cases[] = {{0, 0xFFFC}, {18, 0xFFFC}, {19, 0}, {30, 0}, {31, 4}, {42, 4}, {43, 8}, {47, 8}};
  for (const auto& c : cases) {
    EXPECT_EQ(QvBattleRd16(rig.w, 0xBEAB + 4 * c.line), 0) << c.line;
    EXPECT_EQ(QvBattleRd16(rig.w, 0xBEAB + 4 * c.line + 2), c.v) << c.line;
    // The second table holds the same edge 152 lower, modulo 65536, so an edge of 0 is stored as
    // $FF68.
    EXPECT_EQ(QvBattleRd16(rig.w, 0xBF6B + 4 * c.line + 2), uint16_t(c.v - 152)) << c.line;
  }
  EXPECT_EQ(QvBattleRd16(rig.w, 0xC161), 0x00FF);
  EXPECT_EQ(QvBattleRd16(rig.w, 0xC4E1 + 2 * 447), 0x00FF);
  EXPECT_EQ(rig.Get(0xCE0C), 8);
  EXPECT_EQ(rig.Get(0xCD46), 0xFF);
}

TEST(StartupVideo, FieldScrollValuesFillThirtyTwoLines) {
  QvBattleFrameRig rig;
  for (uint32_t i = 0; i < 12; i++) rig.Set(0x1D87 + i, uint8_t(0x40 + i));
  rig.Set(0x2C57, 0x13);
  rig.Set(0x2A21, 0x01);
  QvBattleVideoInit(rig.ctx.get());
  // The first source byte goes to $2C70 and the twelfth to $2C65, eleven bytes lower, so the copy
  // runs backwards.
  EXPECT_EQ(rig.Get(0x2C70), 0x40);
  EXPECT_EQ(rig.Get(0x2C65), 0x4B);
  EXPECT_EQ(rig.Get(0xBC86), 0x12);
  EXPECT_EQ(rig.Get(0xCD46), 0xFD);
  EXPECT_EQ(rig.Get(0xBC89 + 4 * 31 + 3), 0x43);
  EXPECT_EQ(rig.Get(0xBD09 + 4 * 31), 0x44);
  EXPECT_EQ(rig.Get(0xBD89 + 4 * 31 + 3), 0x4B);
}

TEST(StartupVideo, HdmaChannelsStopUnlessTheBattleKeepsThem) {
  for (uint8_t flags : {uint8_t(0), uint8_t(2)}) {
    QvBattleFrameRig rig;
    // Channel entries are 12 bytes apart. The one at $0520 has $80 in its second byte and is
    // stopped when $2A21 is 0. The one at $052C has $7F there and survives both settings.
    rig.Set(0x2A21, flags);
    rig.Set(0x0520, 0x41);
    rig.Set(0x0521, 0x80);
    rig.Set(0x052C, 0x42);
    rig.Set(0x052D, 0x7F);
    QvBattleVideoInit(rig.ctx.get());
    EXPECT_EQ(rig.Get(0x0520), flags ? 0x41 : 0) << int(flags);
    EXPECT_EQ(rig.Get(0x052C), 0x42) << int(flags);
  }
}

struct CycleCase {
  int32_t romLen;  // -1 whole
  uint16_t romColour;
  uint8_t expected;
};

class StartupColourCycle : public testing::TestWithParam<CycleCase> {};

TEST_P(StartupColourCycle, StartsWhereTheRomColourStandsInTheRow) {
  QvTestRom rom = QvTestRomMake();
  QvTestRomPut16(rom, 0x10FBE2, GetParam().romColour);
  QvTestBattleRomInstall install(rom, GetParam().romLen);
  QvBattleFrameRig rig;
  // The 14 colours differ, so a match gives one index: $1009 stands at 9. The $77 planted in $CDC9
  // shows that the cases expecting 0 write it.
  for (uint32_t i = 0; i < 14; i++) QvBattleWr16(rig.w, 0x20A2 + 2 * i, uint16_t(0x1000 + i));
  rig.Set(0xCDC9, 0x77);
  QvBattleVideoInit(rig.ctx.get());
  EXPECT_EQ(rig.Get(0xCDC9), GetParam().expected);
  EXPECT_EQ(rig.Get(0xCE13), 7);
}

// Index 13 is the row's last, so the search must reach the end. A colour missing from the row
// gives 0. So does an image of $10FBE3 bytes, which holds the first byte of the 16-bit colour but
// not the second.
INSTANTIATE_TEST_SUITE_P(Cases, StartupColourCycle,
                         testing::Values(CycleCase{-1, 0x1009, 9}, CycleCase{-1, 0x100D, 13},
                                         CycleCase{-1, 0x2222, 0}, CycleCase{0x10FBE3, 0x1009, 0},
                                         CycleCase{0, 0x1009, 0}));

}  // namespace

namespace {

// The start-up in the game's order: the wipe before the records, the field's
// exclusions before the seats are counted, the test switches after the
// records they change.
TEST(StartupOrder, InitWipesThenExcludesThenFillsThenOverrides) {
  QvBattleFrameRig rig(3, 1);
  rig.Set(0x8400, 0x5A);  // past the window map the set-up writes at $7FFD
  rig.Set(0x2600 + 80 * 1 + 3, 0x77);  // character 1's HP
  rig.Set(0x2600 + 80 * 0 + 3, 0x66);
  rig.ctx->wram7f[0xBA] = 1;
  rig.ctx->wram7f[0xB4 + 1] = 1;  // character 1 stays out of this battle
  StartupSwitch hp("QV_BATTLE_TAVINHP", "300");
  rig.Init();
  EXPECT_EQ(rig.Get(0x8400), 0);
  EXPECT_EQ(rig.Get(0xAEFF), 0);
  EXPECT_EQ(rig.Get(0xAF00), 0xFF);
  EXPECT_EQ(rig.Get(0xAEC5), 2);
  // The excluded character's seat is marked $FF and the count drops to 2, yet its record is still
  // filled.
  EXPECT_EQ(rig.Get(Rec(1) + 3), 0x77);
  // The 300 replaces the $66 brought in by the fill; an override that ran before the fill would be
  // lost.
  EXPECT_EQ(QvBattleRd16(rig.w, Rec(0) + 3), 300);
  EXPECT_EQ(rig.Get(0x9888 + 2), 0x0E);
  EXPECT_EQ(rig.ctx->liveTick, -1);
}

}  // namespace

namespace {

struct EntryCase {
  const char* hold;  // QV_ORACLE_NMION_HOLD, null unset
  int32_t intro, reveal, proper;
};

class StartupEntryTiming : public testing::TestWithParam<EntryCase> {
 protected:
  // The test body's local env is gone by now, so the reset lets the next reader see the variable
  // as it is outside the test.
  void TearDown() override { QvTimingRulesTestReset(); }
};

TEST_P(StartupEntryTiming, FollowsTheNmiHoldRule) {
  QvTestEnv env("QV_ORACLE_NMION_HOLD", GetParam().hold);
  QvTimingRulesTestReset();
  QvBattleFrameRig rig;
  EXPECT_EQ(QvBattleIntroLen(rig.ctx.get()), GetParam().intro);
  EXPECT_EQ(QvBattleRevealFrame(rig.ctx.get()), GetParam().reveal);
  EXPECT_EQ(QvBattleProperStart(rig.ctx.get()), GetParam().proper);
}

// The battle proper starts 76 frames after the intro length under both rules: 58 + 76 = 134 and 69
// + 76 = 145. The reveal does not share that shift and moves from 54 to 51.
INSTANTIATE_TEST_SUITE_P(Rules, StartupEntryTiming,
                         testing::Values(EntryCase{nullptr, 58, 54, 134}, EntryCase{"0", 69, 51, 145}));

// This plain test shares the fixture's name but does not derive from it, so the TearDown above
// does not run here.
TEST(StartupEntryTiming, PastTheStartAfterFrameTwoAndNothingWithoutAContext) {
  QvBattleFrameRig rig;
  for (int32_t f : {0, 1, 2, 3, 200}) {
    rig.ctx->frame = f;
    EXPECT_EQ(QvBattleIsPastStart(rig.ctx.get()), f > 2 ? 1 : 0) << f;
  }
  EXPECT_EQ(QvBattleIsPastStart(nullptr), 0);
  EXPECT_EQ(QvBattleIntroLen(nullptr), 0);
  EXPECT_EQ(QvBattleRevealFrame(nullptr), 0);
  EXPECT_EQ(QvBattleProperStart(nullptr), 0);
}

}  // namespace
