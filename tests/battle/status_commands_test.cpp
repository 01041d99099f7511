/*
 * Checks which status bits stop a combatant, how a seat's command record and queued commands are
 * voided, and what becomes of the turn of a combatant under a block. The turn check has three
 * outcomes: it returns 0 and the combatant chooses, it returns 1 with nothing pending and the turn
 * is lost, or it returns 1 with an attack of its own pending. Tests that install no ROM image find
 * the command records at 0x93EE; with an image, the ROM's pointer table decides where they are.
 */
#include <gtest/gtest.h>

#include <array>

#include "battle/battle_status.h"
#include "battle/battle_wram.h"
#include "battle/context_none.h"
#include "support/battle_frame_rig.h"
#include "support/battle_rom_fixture.h"
#include "support/status_rom.h"
#include "support/synthetic_rom.h"

namespace {

uint32_t Rec(int32_t c) { return QvBattleCmbOffset(c); }
// Seven bytes per seat. Byte 5 holds the partners of a combination, one per nibble, with 0xF for
// none, so 0xFF is a seat acting alone.
uint32_t Cmd(int32_t seat) { return 0x93EE + 7u * uint32_t(seat); }

struct Rig {
  QvBattleFrameRig rig{3, 2};
  QvBattleContext* ctx = rig.ctx.get();
  QvWram* w = rig.w;
  Rig() { QvBattleNoneValues(ctx); }
  uint8_t Get(uint32_t off) const { return QvBattleRd8(w, off); }
  void Set(uint32_t off, uint32_t v) { QvBattleWr8(w, off, v); }
};

// ---- cannot act ----

struct CantActCase {
  uint32_t byte;
  uint8_t value;
  int32_t want;
};

class CantActCases : public testing::TestWithParam<CantActCase> {};

TEST_P(CantActCases, ReadsTheBlockingBits) {
  Rig r;
  r.Set(Rec(6) + GetParam().byte, GetParam().value);
  EXPECT_EQ(QvBattleCantAct(r.w, 6) != 0, GetParam().want);
}

// In +0x1E the blocking bits are 0x80, 0x04 and 0x02, together 0x86. The value 0x79 is all the
// other bits at once and must not block, just as 0x7F must not in +0x1D.
INSTANTIATE_TEST_SUITE_P(Cases, CantActCases,
                         testing::Values(CantActCase{0x1D, 0x80, 1}, CantActCase{0x1D, 0x7F, 0},
                                         CantActCase{0x21, 0x80, 1}, CantActCase{0x26, 0x80, 1},
                                         CantActCase{0x1E, 0x80, 1}, CantActCase{0x1E, 0x04, 1},
                                         CantActCase{0x1E, 0x02, 1}, CantActCase{0x1E, 0x79, 0}));

// ---- the command record ----

TEST(StatusCommandClear, ClearsTheRecordAndItsPartnersRecords) {
  Rig r;
  for (int32_t s = 0; s < 3; s++)
    for (uint32_t b = 0; b < 7; b++) r.Set(Cmd(s) + b, 0x11);
  r.Set(Cmd(0) + 5, 0xF2);  // partner 2 only: the high nibble is none
  r.Set(0xB18B, 0xFF);
  r.Set(0xAF22, 1);
  QvBattleCommandClear(r.ctx, 0);
  // Bytes 0 and 4 survive a clear; the partner byte goes to 0xFF, not 0, because 0 would name seat
  // 0 as a partner.
  const std::array<uint8_t, 7> want0{0x11, 0, 0, 0, 0x11, 0xFF, 0};
  for (uint32_t b = 0; b < 7; b++) EXPECT_EQ(r.Get(Cmd(0) + b), want0[b]) << "byte " << b;
  EXPECT_EQ(r.Get(Cmd(2) + 1), 0);
  EXPECT_EQ(r.Get(Cmd(2) + 5), 0xFF);
  // Seat 1 is not named in 0xF2, so its record must stay as it was filled.
  EXPECT_EQ(r.Get(Cmd(1) + 1), 0x11);
  EXPECT_EQ(r.Get(Cmd(1) + 5), 0x11);
  EXPECT_EQ(r.Get(0xAF22), 0);
}

TEST(StatusCancel, VoidsTheSeatsQueuedCommandsRefundsTheItemAndResetsTheGauge) {
  Rig r;
  r.ctx->cmdQueueCount = 2;
  // Field 0 is the seat, field 3 the item and field 5 the void mark. Only the first entry belongs
  // to seat 1; the second is seat 2's and must stay live.
  const int32_t q0[6] = {1, -1, 0, 0x21, 1, 0}, q1[6] = {2, 0, 5, 0, -1, 0};
  for (int32_t i = 0; i < 6; i++) r.ctx->cmdQueue[0][i] = q0[i], r.ctx->cmdQueue[1][i] = q1[i];
  r.Set(0x1580 + 5 * 3, 0x21);
  // The count of item 0x21 sits at +3 of its entry; the refund takes it from 4 to 5.
  r.Set(0x1580 + 5 * 3 + 3, 4);
  r.Set(0xB158 + 1, 77);
  r.Set(0xB188 + 1, 1);
  r.Set(0xB03A + 1, 1);
  r.Set(Cmd(1) + 0, 0x40);
  QvBattleStatusCancel(r.ctx, 1, 0, 0);
  EXPECT_EQ(r.ctx->cmdQueue[0][5], 1);
  EXPECT_EQ(r.ctx->cmdQueue[1][5], 0);
  EXPECT_EQ(r.Get(0x1580 + 5 * 3 + 3), 5);
  // Unlike the plain clear, a cancel also zeroes byte 0 of the record.
  EXPECT_EQ(r.Get(Cmd(1) + 0), 0);
  EXPECT_EQ(r.Get(Cmd(1) + 5), 0xFF);
  // The gauge restarts from the seat's value at 0xB158, here 77, which is copied to three places.
  for (uint32_t g : {0x9F22u, 0x99DDu, 0xAFABu}) EXPECT_EQ(r.Get(g + 1), 77);
  EXPECT_EQ(r.Get(0xB188 + 1), 0);
  EXPECT_EQ(r.Get(0xB03A + 1), 0);
  // A second cancel finds nothing left to refund.
  QvBattleStatusCancel(r.ctx, 1, 0, 0);
  EXPECT_EQ(r.Get(0x1580 + 5 * 3 + 3), 5);
}

TEST(StatusCommandCancelCheck, APartnerThatCannotActCancelsTheCombination) {
  Rig r;
  for (int32_t s = 0; s < 3; s++) {
    r.Set(0xAF0A + uint32_t(s), uint32_t(s));
    r.Set(Cmd(s) + 5, 0xFF);
  }
  r.Set(Cmd(0) + 5, 0xF1);        // seat 0's combination with seat 1
  r.Set(Rec(1) + 0x1E, 0x80);     // seat 1 cannot act
  r.Set(0xB188 + 0, 1);
  r.Set(0xB188 + 2, 1);
  QvBattleCommandCancelCheck(r.ctx);
  EXPECT_EQ(r.Get(0xB188 + 0), 0);
  EXPECT_EQ(r.Get(Cmd(0) + 5), 0xFF);
  // Seat 2 has no partner in its record, so its pending command is left alone.
  EXPECT_EQ(r.Get(0xB188 + 2), 1);
}

// ---- the turn of a combatant that cannot choose ----

TEST(StatusCantActCheck, AnEnemyUnderTheBlockLosesItsTurn) {
  Rig r;
  r.Set(Rec(4) + 0x21, 0x80);
  EXPECT_EQ(QvBattleCantActCheck(r.ctx, 4), 1);
  EXPECT_EQ(r.Get(0xAF23), 1);
  // An enemy under the block just passes: no attack is pending and -1 shows that no opening frame
  // is set.
  EXPECT_EQ(r.ctx->statusOpenFrame, -1);
  EXPECT_EQ(r.ctx->cantActPending, 0);
}

TEST(StatusCantActCheck, WithoutEitherBitTheCombatantChooses) {
  Rig r;
  // A leftover value must be cleared even when the combatant is free to choose.
  r.Set(0xAF23, 5);
  EXPECT_EQ(QvBattleCantActCheck(r.ctx, 0), 0);
  EXPECT_EQ(r.Get(0xAF23), 0);
}

TEST(StatusCantActCheck, ASearchWithoutATargetStopsAndTheTurnPasses) {
  // Without a ROM image every draw is 0: never an enemy. The search gives up
  // after its bounded draws instead of hanging the battle.
  Rig r;
  r.Set(Rec(0) + 0x21, 0x80);
  EXPECT_EQ(QvBattleCantActCheck(r.ctx, 0), 1);
  EXPECT_EQ(r.Get(0xAF23), 1);
  EXPECT_EQ(r.ctx->statusOpenFrame, -1);
  EXPECT_EQ(r.ctx->cantActPending, 0);
}

TEST(StatusCantActCheck, ASeatUnderTheBlockAttacksAPresentEnemyOnItsOwn) {
  QvTestRom rom = QvTestRomMake();
  std::array<uint8_t, 256> t{};
  // 37 is odd, so the 256 products modulo 256 are all different and the search meets every byte
  // value in the table, not one constant draw.
  for (size_t i = 0; i < t.size(); i++) t[i] = uint8_t(i * 37);
  QvTestBattleRomRandTable(rom, t);
  QvTestBattleRomInstall install(rom);
  Rig r;
  // Of the enemy places 3 to 10 only 4 is occupied, so the target is certain whatever the draws
  // are.
  for (int32_t c = 3; c < 11; c++) r.Set(0xAEFF + uint32_t(c), c == 4 ? 0 : 0xFF);
  r.Set(Rec(0) + 0x21, 0x80);
  r.ctx->frame = 40;
  EXPECT_EQ(QvBattleCantActCheck(r.ctx, 0), 1);
  EXPECT_EQ(r.ctx->cantActPending, 1);
  EXPECT_EQ(r.ctx->cantActActor, 0);
  EXPECT_EQ(r.Get(0xAD8E), 4);
  EXPECT_EQ(r.Get(0xB18B), 0);
  EXPECT_EQ(r.Get(0xAE91), 0);
  // The opening is set two frames after the current one: 40 + 2.
  EXPECT_EQ(r.ctx->statusOpenFrame, 42);
  EXPECT_EQ(r.ctx->targets[0], r.ctx->cantActTarget);
}

}  // namespace

namespace {

TEST(StatusCommandClear, TakesTheRecordFromTheRomsPointerTable) {
  QvTestRom rom = QvTestRomMake();
  QvTestStatusRomCommandRecords(rom, 0x9000);
  QvTestBattleRomInstall install(rom);
  Rig r;
  // The same value is planted in the record the table points to, 0x9000 + 7 for seat 1, and in the
  // one at 0x93EE; only the first may be cleared.
  r.Set(0x9000 + 7 + 2, 0x33);
  r.Set(Cmd(1) + 2, 0x33);
  r.Set(0xB18B, 0xFF);
  QvBattleCommandClear(r.ctx, 1);
  EXPECT_EQ(r.Get(0x9000 + 7 + 2), 0);
  EXPECT_EQ(r.Get(0x9000 + 7 + 5), 0xFF);
  EXPECT_EQ(r.Get(Cmd(1) + 2), 0x33);
}

}  // namespace
