/*
 * Drives the functions that store, apply and close status amounts, by poking bytes of the battle
 * RAM, making one call and reading the bytes back. Pending amounts sit in three records of 44
 * bytes from 0xB328, with four bytes per combatant: a 16-bit amount first and the flags at +3. The
 * store side picks a record and negates gains; the apply side takes the amounts off HP and MP and
 * empties the records. The remaining tests cover the sweep position after a status action and the
 * maximum HP that is raised at the start and put back later.
 */
#include <gtest/gtest.h>

#include "battle/battle_status.h"
#include "battle/battle_wram.h"
#include "support/battle_frame_rig.h"

namespace {

uint32_t Rec(int32_t c) { return QvBattleCmbOffset(c); }

struct Rig {
  QvBattleFrameRig rig{3, 2};
  QvBattleContext* ctx = rig.ctx.get();
  QvWram* w = rig.w;
  uint8_t Get(uint32_t off) const { return QvBattleRd8(w, off); }
  uint16_t Get16(uint32_t off) const { return QvBattleRd16(w, off); }
  void Set(uint32_t off, uint32_t v) { QvBattleWr8(w, off, v); }
  void Set16(uint32_t off, uint32_t v) { QvBattleWr16(w, off, v); }
  // Pending record r of combatant c.
  void Amount(int32_t r, int32_t c, int32_t amount, uint8_t flags) {
    // A negative amount is a gain and is kept as 16-bit two's complement, so -150 goes in as
    // 0xFF6A. Bit 7 of the flags marks a gain and bit 6 an MP amount.
    Set16(0xB328 + 44u * uint32_t(r) + 4u * uint32_t(c), uint16_t(amount));
    Set(0xB328 + 44u * uint32_t(r) + 4u * uint32_t(c) + 3, flags);
  }
};

// ---- applying the pending amounts ----

struct ApplyCase {
  const char* name;
  int32_t amount[3];
  uint8_t flags[3];
  uint16_t hp, mp;
  uint8_t down;      // record +0x1D
  uint16_t wantHp, wantMp;
  uint8_t wantDown;  // +0x1D afterwards
};

class StatusApplyCases : public testing::TestWithParam<ApplyCase> {};

TEST_P(StatusApplyCases, TakesTheSumsOffHpAndMp) {
  const ApplyCase& k = GetParam();
  Rig r;
  const int32_t c = 4;
  r.Set16(Rec(c) + 0x03, k.hp);
  // The maximums, 200 HP here and 50 MP at +0x09, are the caps the gain cases run into: 100 + 150
  // ends at 200 and 20 + 5 + 60 ends at 50.
  r.Set16(Rec(c) + 0x05, 200);
  r.Set16(Rec(c) + 0x07, k.mp);
  r.Set16(Rec(c) + 0x09, 50);
  r.Set(Rec(c) + 0x1D, k.down);
  // 0 at 0xAEFF + c means present and 0xFF means absent.
  r.Set(0xAEFF + c, 0);
  for (int32_t i = 0; i < 3; i++) r.Amount(i, c, k.amount[i], k.flags[i]);
  QvBattleStatusApply(r.ctx);
  EXPECT_EQ(r.Get16(Rec(c) + 0x03), k.wantHp);
  EXPECT_EQ(r.Get16(Rec(c) + 0x07), k.wantMp);
  EXPECT_EQ(r.Get(Rec(c) + 0x1D), k.wantDown);
  // 132 is 3 x 44, so this covers the slots of all eleven combatants, and the voided and skipped
  // cases must empty them too.
  for (uint32_t b = 0; b < 132; b++) ASSERT_EQ(r.Get(0xB328 + b), 0) << "record byte " << b;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StatusApplyCases,
    testing::Values(
        ApplyCase{"hp_sum", {30, 12, 0}, {0, 0, 0}, 100, 20, 0, 58, 20, 0},
        ApplyCase{"hp_gain_capped", {-150, 0, 0}, {0x80, 0, 0}, 100, 20, 0, 200, 20, 0},
        // Exactly 0 fells the target and its MP amounts are not applied.
        ApplyCase{"to_zero_skips_mp", {100, 10, 0}, {0, 0x40, 0}, 100, 20, 0, 0, 20, 0x80},
        ApplyCase{"down_stays_zero", {5, 10, 0}, {0, 0x40, 0}, 3, 20, 0x80, 0, 20, 0x80},
        ApplyCase{"mp_loss_floor", {0, 30, 0}, {0, 0x40, 0}, 100, 20, 0, 100, 0, 0},
        ApplyCase{"mp_gain_capped", {0, -5, -60}, {0, 0xC0, 0xC0}, 100, 20, 0, 100, 50, 0},
        // Record 0 an MP record: the HP amounts wait, the MP step runs.
        ApplyCase{"mp_first_skips_hp", {7, 40, 0}, {0x40, 0, 0}, 100, 20, 0, 100, 13, 0},
        // Bit 5 in any record voids all three.
        ApplyCase{"void", {100, 10, 0}, {0, 0x40, 0x20}, 100, 20, 0, 100, 20, 0}),
    [](const testing::TestParamInfo<ApplyCase>& i) { return std::string(i.param.name); });

// Bit 5 sits in record 1 only, yet the whole hit is void: the amount of 10 would have taken HP to
// 0, but HP stays at 10 and the three hit bytes are cleared.
TEST(StatusApply, AVoidedEnemyLosesItsHitFlags) {
  Rig r;
  r.Set16(Rec(3) + 0x03, 10);
  r.Set16(Rec(3) + 0x05, 10);
  r.Set(0xAEFF + 3, 0);
  r.Amount(1, 3, 10, 0x20);
  r.Set(0xAEB2, 1);
  r.Set(0xAEB0 + 3, 1);
  r.Set(0xAE82 + 3, 1);
  QvBattleStatusApply(r.ctx);
  EXPECT_EQ(r.Get16(Rec(3) + 0x03), 10);
  EXPECT_EQ(r.Get(0xAEB2), 0);
  EXPECT_EQ(r.Get(0xAEB0 + 3), 0);
  EXPECT_EQ(r.Get(0xAE82 + 3), 0);
}

// ---- amount records ----

TEST(StatusAmountStore, PicksTheRecordByTheEffectAndStoresAGainNegated) {
  Rig r;
  r.Set(0xB2C7, 2);
  r.Set16(0xAD89, 25);
  r.Set(0xB202, 0xC0);
  QvBattleStatusAmountStore(r.w, 5);
  // Record 2 starts at 2 x 44 = 88 and combatant 5 lies 4 x 5 = 20 bytes into it.
  const uint32_t at = 0xB328 + 88 + 20;
  EXPECT_EQ(r.Get16(at), uint16_t(-25));
  EXPECT_EQ(r.Get(at + 3), 0xC0);
  EXPECT_EQ(r.Get(0xB203), 0xC0);
  // The index came through the battle multiply.
  EXPECT_EQ(r.Get16(0x2C), 88);
}

// Page 1 and combatant 3 give 44 + 12 = 56, which is returned and also left in RAM at 0x000E.
TEST(StatusDmgIndex, IsThePageTimesFortyFourPlusFourPerCombatant) {
  Rig r;
  r.Set(0xAD9B, 1);
  EXPECT_EQ(QvBattleDmgIndex(r.w, 3), 56);
  EXPECT_EQ(r.Get16(0x000E), 56);
}

TEST(StatusWord16, WrapsTheAddressAtSixteenBits) {
  Rig r;
  // The address is cut to 0xFFFF, and the high byte then goes to 0x0000 instead of running on into
  // the next 64 KB.
  QvBattleWord16Set(r.w, 0x1FFFF, 0xBEEF);
  EXPECT_EQ(r.Get(0xFFFF), 0xEF);
  EXPECT_EQ(r.Get(0x0000), 0xBE);
  EXPECT_EQ(QvBattleWord16Get(r.w, 0xFFFF), 0xBEEF);
}

// ---- the close of a status action ----

TEST(StatusActEnd, ResumesTheSweepAfterItsArrayAndClearsTheHpArraysBit) {
  Rig r;
  r.Set16(0xB186, 0x1FFF);
  r.ctx->statusActionKind = 1;
  QvBattleStatusActEnd(r.ctx);
  EXPECT_EQ(r.ctx->statusSweepNext, 2);
  EXPECT_EQ(r.ctx->statusActionKind, -1);
  // 0x1FFF becomes 0x17FF: only bit 11 is dropped.
  EXPECT_EQ(r.Get16(0xB186), 0x17FF);
  // No status action staged: the sweep starts over.
  QvBattleStatusActEnd(r.ctx);
  EXPECT_EQ(r.ctx->statusSweepNext, 0);
}

TEST(StatusActEnd, ARevivePostsItsMessageInsteadOfResumingTheSweep) {
  Rig r;
  r.Set(0xB1FD, 1);
  r.Set(0xAF0A + 1, 0x07);
  r.ctx->statusActionKind = 13;
  // Starting from -1 makes a resumed sweep visible, since that path would write another value
  // here.
  r.ctx->statusSweepNext = -1;
  QvBattleStatusActEnd(r.ctx);
  EXPECT_EQ(r.ctx->statusActionKind, -1);
  EXPECT_EQ(r.ctx->statusSweepNext, -1);
  EXPECT_EQ(r.Get(0x0200), 0x07);
  EXPECT_EQ(r.ctx->msgDwellCount, 0);
  EXPECT_EQ(r.ctx->msgCloseAt, -1);
}

// ---- the saved maximum HP ----

struct BoostCase {
  uint16_t max;
  uint8_t boost;
  uint16_t want;
};

class StatusStartHpCases : public testing::TestWithParam<BoostCase> {};

// The unraised maximum is saved as a word at 0xB316 + 2 x seat, and the restore reads it back from
// there, so the start call has to come first.
TEST_P(StatusStartHpCases, RaisesMaximumHpByItsFractionAtMost999AndRestoresIt) {
  const BoostCase& k = GetParam();
  Rig r;
  r.Set16(Rec(1) + 0x05, k.max);
  r.Set(Rec(1) + 0x2A, k.boost);
  r.Set(0xAEFF + 1, 0);
  QvBattleStatusStartHp(r.ctx);
  EXPECT_EQ(r.Get16(Rec(1) + 0x05), k.want);
  EXPECT_EQ(r.Get16(0xB316 + 2), k.max);
  QvBattleMaxHpRestore(r.w);
  EXPECT_EQ(r.Get16(Rec(1) + 0x05), k.max);
}

// 0xA1 adds a half and 0xA0 a quarter: 900 + 450 = 1350 is held at 999, 400 + 200 = 600, and 400 +
// 100 = 500. With 0 the maximum stays.
INSTANTIATE_TEST_SUITE_P(Cases, StatusStartHpCases,
                         testing::Values(BoostCase{900, 0xA1, 999}, BoostCase{400, 0xA1, 600},
                                         BoostCase{400, 0xA0, 500}, BoostCase{400, 0x00, 400}));

TEST(StatusStartHp, AnAbsentSeatKeepsItsMaximumAndTheStartStatusNeedsBitSeven) {
  Rig r;
  r.Set16(Rec(2) + 0x05, 400);
  // This boost would give 600 if the seat were present.
  r.Set(Rec(2) + 0x2A, 0xA1);
  r.Set(0xAEFF + 2, 0xFF);
  r.Set(0xAEFF + 0, 0);
  // With bit 7 set at +0x4C, the mask 0x10 from +0x4E ends up in status byte +0x1E.
  r.Set(Rec(0) + 0x4C, 0x80);
  r.Set(Rec(0) + 0x4D, 0x01);
  r.Set(Rec(0) + 0x4E, 0x10);
  QvBattleStatusStartHp(r.ctx);
  EXPECT_EQ(r.Get16(Rec(2) + 0x05), 400);
  EXPECT_EQ(r.Get(Rec(0) + 0x1E), 0x10);
}

}  // namespace
