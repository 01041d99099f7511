/*
 * Checks the life of the status timers before any effect is applied: the init fills the tables,
 * the tick counts running entries down and marks them expired, and the pending scan turns expired
 * flags into a mask with one bit per array. The mirror goes the other way, deriving the running
 * flags from the combatants' status bits. All of them share the same work memory tables of 13
 * arrays by 11 combatants. Each test prepares only the entries it needs, and the init runs only
 * where a test calls it.
 */
#include <gtest/gtest.h>

#include "battle/battle_status.h"
#include "battle/battle_wram.h"
#include "support/battle_frame_rig.h"
#include "support/battle_rom_fixture.h"
#include "support/status_rom.h"

namespace {

uint32_t Rec(int32_t c) { return QvBattleCmbOffset(c); }
uint32_t Flag(int32_t a, int32_t c) { return 0xAFB6 + 11u * uint32_t(a) + uint32_t(c); }
uint32_t Timer(int32_t a, int32_t c) { return 0xAF27 + 11u * uint32_t(a) + uint32_t(c); }

struct Rig {
  QvBattleFrameRig rig{3, 2};
  QvBattleContext* ctx = rig.ctx.get();
  QvWram* w = rig.w;
  uint8_t Get(uint32_t off) const { return QvBattleRd8(w, off); }
  uint16_t Get16(uint32_t off) const { return QvBattleRd16(w, off); }
  void Set(uint32_t off, uint32_t v) { QvBattleWr8(w, off, v); }
  void Set16(uint32_t off, uint32_t v) { QvBattleWr16(w, off, v); }
};

TEST(StatusInit, LoadsTheDefaultTimersTheCountsAndTheGaugeReload) {
  Rig r;
  r.Set(Flag(3, 2), 0x81);
  QvBattleStatusInit(r.ctx);
  EXPECT_EQ(r.Get(Flag(3, 2)), 0);
  const uint8_t want[12] = {60, 150, 90, 110, 90, 60, 60, 60, 30, 25, 60, 120};
  for (int32_t a = 0; a < 12; a++) {
    EXPECT_EQ(r.Get(Timer(a, 7)), want[a]) << "array " << a;
    EXPECT_EQ(r.Get(0xB0D4 + 11u * uint32_t(a) + 7), want[a]) << "array " << a;
  }
  // Offset 142 is the last of the 13 x 11 = 143 counts: array 12, combatant 10.
  EXPECT_EQ(r.Get(0xB045 + 142), 10);
  // 0xB158 is row 12 of the reload table, 0xB0D4 + 11 x 12, so the gauge is handled as a
  // thirteenth array.
  EXPECT_EQ(r.Get(0xB158 + 10), 105);
}

TEST(StatusInit, MarksCriticalHpAtAnEighthOfTheMaximum) {
  Rig r;
  r.Set16(Rec(0) + 0x03, 10);
  r.Set16(Rec(0) + 0x05, 80);
  r.Set16(Rec(1) + 0x03, 11);
  r.Set16(Rec(1) + 0x05, 80);
  r.Set(Rec(1) + 0x02, 0x01);
  QvBattleStatusInit(r.ctx);
  // 80 / 8 = 10, so 10 HP is critical and 11 is not. The init also takes the bit away again:
  // combatant 1 started with it set.
  EXPECT_EQ(r.Get(Rec(0) + 0x02) & 1, 1);
  EXPECT_EQ(r.Get(Rec(1) + 0x02) & 1, 0);
}

// ---- the tick ----

struct TickCase {
  const char* name;
  int32_t array;
  uint8_t flag, timer;
  uint8_t array0Flag, array0Timer;  // array 0's entry of the same combatant
  uint8_t wantFlag, wantTimer, wantArray0Flag, wantArray0Timer;
};

class StatusTickCases : public testing::TestWithParam<TickCase> {};

TEST_P(StatusTickCases, CountsTheEntryDown) {
  const TickCase& k = GetParam();
  Rig r;
  const int32_t c = 5;
  r.Set(Flag(k.array, c), k.flag);
  r.Set(Timer(k.array, c), k.timer);
  // For array 0 these writes would overwrite the entry under test.
  if (k.array != 0) {
    r.Set(Flag(0, c), k.array0Flag);
    r.Set(Timer(0, c), k.array0Timer);
  }
  QvBattleStatusTick(r.ctx);
  EXPECT_EQ(r.Get(Flag(k.array, c)), k.wantFlag);
  EXPECT_EQ(r.Get(Timer(k.array, c)), k.wantTimer);
  if (k.array != 0) {
    EXPECT_EQ(r.Get(Flag(0, c)), k.wantArray0Flag);
    EXPECT_EQ(r.Get(Timer(0, c)), k.wantArray0Timer);
  }
  // The tick walks all 13 x 11 = 143 entries, running or not.
  EXPECT_EQ(r.Get(0xB3C4), 143);
}

// A timer of 0 expires instead of wrapping to 255, and an entry already expired keeps its timer.
// In the last array 0 case the timer of 2 loses one to its own tick and one to array 4's, so it
// reaches 0 and expires while array 4 stays at 9.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatusTickCases,
    testing::Values(TickCase{"counts", 4, 1, 9, 0, 0, 1, 8, 0, 0}, TickCase{"expires", 4, 1, 1, 0, 0, 0x81, 0, 0, 0},
                    TickCase{"zero_expires_at_once", 4, 1, 0, 0, 0, 0x81, 0, 0, 0},
                    TickCase{"expired_waits", 4, 0x81, 5, 0, 0, 0x81, 5, 0, 0},
                    TickCase{"idle_waits", 4, 0, 5, 0, 0, 0, 5, 0, 0},
                    // Array 0 active: the other entry's tick goes to array 0's timer
                    // (array 0's own tick and the entry's: two).
                    TickCase{"array0_takes_the_tick", 4, 1, 9, 1, 9, 1, 9, 1, 7},
                    TickCase{"array0_expires", 4, 1, 9, 1, 2, 1, 9, 0x81, 0},
                    TickCase{"gauge", 12, 1, 3, 0, 0, 1, 2, 0, 0}),
    [](const testing::TestParamInfo<TickCase>& i) { return std::string(i.param.name); });

// ---- the pending mask ----

TEST(StatusPending, SetsTheArraysBitAndLeavesTheCursorAfterTheExpiredEntry) {
  Rig r;
  for (uint32_t j = 0; j < 11; j++) r.Set(0xB163 + j, 10 - j);  // order 10, 9, ... 0
  r.Set(Flag(2, 4), 0x81);   // order entry 6
  r.Set(Flag(12, 9), 0x81);  // order entry 1
  r.Set16(0xAEC3, 0xFFFF);
  r.Set(0xB179 + 5, 3);      // array 5's cursor is reset when nothing expired
  QvBattleStatusPending(r.ctx);
  // Array a sets bit 12 - a: array 2 gives bit 10 and array 12 gives bit 0.
  EXPECT_EQ(r.Get16(0xB186), (1u << 10) | (1u << 0));
  // Combatant 4 is order entry 6, so the cursor rests on entry 7.
  EXPECT_EQ(r.Get(0xB179 + 2), 7);
  EXPECT_EQ(r.Get(0xB179 + 12), 2);
  EXPECT_EQ(r.Get(0xB179 + 5), 0);
  EXPECT_EQ(r.Get16(0xAEC3), 0);
  // From the cursor on: the entry before it is not found again.
  QvBattleWr16(r.w, 0xB186, 0);
  QvBattleStatusPending(r.ctx);
  EXPECT_EQ(r.Get16(0xB186), 0);
  // Both flags are still 0x81, but the scan began at entry 7, found nothing and went back to 0.
  // The next build starts from the top.
  EXPECT_EQ(r.Get(0xB179 + 2), 0);
}

// ---- the mirror ----

TEST(StatusMirror, SetsAndClearsTheFlagsFromTheStatusBits) {
  Rig r;
  const int32_t c = 4;
  r.Set(Rec(c) + 0x26, 0x20);  // array 9 through the second byte
  r.Set(Rec(c) + 0x1E, 0x80);  // array 0
  r.Set(Flag(3, c), 0x81);     // array 3 without its bits: bit 0 goes, bit 7 stays
  QvBattleStatusMirrorAll(r.ctx);
  EXPECT_EQ(r.Get(Flag(9, c)), 1);
  EXPECT_EQ(r.Get(Flag(0, c)), 1);
  EXPECT_EQ(r.Get(Flag(3, c)), 0x80);
  EXPECT_EQ(r.Get(Flag(1, c)), 0);
  EXPECT_EQ(r.Get(0x5E0A + c), 4);
}

TEST(StatusMirror, ASeatUnderBitThreeSkipsTheRestAndTheLookByteRedraws) {
  Rig r;
  // 0x40 is array 1's status bit; its flag stays 0 below because bit 3 ends the work on this seat
  // first.
  r.Set(Rec(1) + 0x1E, 0x08 | 0x40);
  QvBattleStatusMirrorAll(r.ctx);
  EXPECT_EQ(r.Get(0xA0D1 + 1), 1);
  EXPECT_EQ(r.Get(Flag(1, 1)), 0);
  r.Set(Rec(2) + 0x1E, 0x04);
  QvBattleStatusMirrorAll(r.ctx);
  EXPECT_EQ(r.Get(0xAE7A + 2), 1);
  EXPECT_EQ(r.Get(0xB268 + 2), 0xFF);
}

TEST(StatusMirror, ADownCombatantKeepsItsFlags) {
  Rig r;
  r.Set(Rec(3) + 0x1D, 0x80);
  // No status bit backs this flag, so for a combatant still standing the mirror would clear it.
  r.Set(Flag(8, 3), 1);
  QvBattleStatusMirrorAll(r.ctx);
  EXPECT_EQ(r.Get(Flag(8, 3)), 1);
}

}  // namespace

namespace {

TEST(StatusPending, ReadsTheFlagRowsFromTheRomsTable) {
  QvTestRom rom = QvTestRomMake();
  QvTestStatusRomFlagRows(rom, 0x7000);
  QvTestBattleRomInstall install(rom);
  Rig r;
  for (uint32_t j = 0; j < 11; j++) r.Set(0xB163 + j, j);
  // The entry is at 0x7000 + 44 + 6 = 0x7032. The usual address is cleared below, so a find can
  // only come through the ROM's row table.
  r.Set(0x7000 + 11 * 4 + 6, 0x81);  // array 4, combatant 6
  r.Set(Flag(4, 6), 0x00);
  QvBattleStatusPending(r.ctx);
  EXPECT_EQ(r.Get16(0xB186), 1u << 8);
  EXPECT_EQ(r.Get(0xB179 + 4), 7);
}

}  // namespace
