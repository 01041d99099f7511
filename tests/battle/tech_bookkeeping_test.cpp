/*
 * Checks the accounting around a tech: whether its participants can cast it, what MP each one
 * pays, which seats they hold and how far the partners' gauges are set back. A synthetic ROM
 * supplies the tech records, and work memory supplies the party. A tech record names a set of
 * characters, and a table indexed by character gives each one's seat, which leads to the MP,
 * accessory and gauge bytes. The usable check loads the participant list itself, while the payment
 * tests write that list by hand before the call. The last test covers a short queue of committed
 * techs.
 */
#include <gtest/gtest.h>

#include "battle/battle_wram.h"
#include "battle/tech_effects.h"
#include "support/battle_frame_rig.h"
#include "support/battle_rom_fixture.h"
#include "support/tech_records_rom.h"

namespace {

// Words are stored low byte first.
void Set16(QvBattleFrameRig& rig, uint32_t off, uint16_t v) {
  rig.Set(off, uint8_t(v));
  rig.Set(off + 1, uint8_t(v >> 8));
}
uint16_t Get16(const QvBattleFrameRig& rig, uint32_t off) { return uint16_t(rig.Get(off) | rig.Get(off + 1) << 8); }

// Tech 60 for characters 4 and 1 (in seats 0 and 2), costing 5 and 8;
// tech 61 for character 4 and character 6, who is not in the party.
struct TechBooks {
  // Byte 0 of a tech record picks the character set, and bytes 5 to 7 name one effect per
  // participant. MP costs belong to the effect, so 0x21 costs 5 in both techs.
  QvTestRom rom = QvTestRomMake();
  TechBooks() {
    QvTestTechSet(rom, 3, {4, 1, 0xFF});
    QvTestTechSet(rom, 5, {4, 6, 0xFF});
    QvTestTechRecord(rom, 60, {3, 0, 0, 0, 0, 0x21, 0x22, 0x80});
    QvTestTechRecord(rom, 61, {5, 0, 0, 0, 0, 0x21, 0x23, 0x80});
    QvTestTechMpCost(rom, 0x21, 5);
    QvTestTechMpCost(rom, 0x22, 8);
    QvTestTechMpCost(rom, 0x23, 1);
  }
  static void Party(QvBattleFrameRig& rig) {
    // The table is indexed by character and holds the seat, with 0xFF for a character who is not
    // in the battle.
    for (uint32_t c = 0; c < 8; c++) rig.Set(0xB1BE + c, 0xFF);
    rig.Set(0xB1BE + 4, 0);
    rig.Set(0xB1BE + 1, 2);
    // The word at +7 is the MP. At 20 it covers every cost here, so a blocked case fails only for
    // the reason it sets up.
    Set16(rig, QvBattleCmbOffset(0) + 7, 20);
    Set16(rig, QvBattleCmbOffset(2) + 7, 20);
  }
};

struct UsableCase {
  const char* what;
  int32_t tech;
  // One byte to overwrite before the check; an offset of 0 means nothing is changed.
  uint32_t off;
  uint8_t value;
  int32_t blocked;
};

class TechUsable : public testing::TestWithParam<UsableCase> {};

TEST_P(TechUsable, EveryParticipantMustStandReadyWithTheMp) {
  const UsableCase& c = GetParam();
  TechBooks t;
  QvTestBattleRomInstall install(t.rom);
  QvBattleFrameRig rig;
  TechBooks::Party(rig);
  if (c.off) rig.Set(c.off, c.value);
  EXPECT_EQ(QvBattleTechUsable(rig.ctx.get(), c.tech), c.blocked) << c.what;
  EXPECT_EQ(rig.Get(0xB3C8), c.blocked ? 0xFF : 0x00) << c.what;
  EXPECT_EQ(rig.Get(0xB18C), c.tech);
  // Records are 11 bytes long, so tech 60 starts at 11 x 60 = 660.
  EXPECT_EQ(Get16(rig, 0xB2C3), 11 * c.tech);
  EXPECT_EQ(rig.Get(0xB2EA), 4) << "the participants are loaded";
}

// The MP cases write only the low byte, which is enough because 20 leaves the high byte at 0. The
// cost must be covered, not exceeded: 4 against 5 is blocked and 8 against 8 passes.
INSTANTIATE_TEST_SUITE_P(
    Checks, TechUsable,
    testing::Values(UsableCase{"both can cast", 60, 0, 0, 0},
                    UsableCase{"the partner's seat is locked", 60, 0xA0D1 + 2, 1, 1},
                    UsableCase{"the caster lacks MP", 60, QvBattleCmbOffset(0) + 7, 4, 1},
                    UsableCase{"exactly the MP is enough", 60, QvBattleCmbOffset(2) + 7, 8, 0},
                    UsableCase{"a half-cost accessory makes 8 into 4", 60, 0xB3BA + 2, 0xA2, 0},
                    UsableCase{"the partner is silenced (+0x1E bit 3)", 60, QvBattleCmbOffset(2) + 0x1E, 0x08, 1},
                    UsableCase{"a participant missing from the battle", 61, 0, 0, 1}),
    [](const testing::TestParamInfo<UsableCase>& i) { return "case" + std::to_string(i.index); });

// The accessory case above halves the partner's 8 to 4 but the MP are 20
// anyway: this one lowers the MP so only the halved cost fits.
TEST(TechUsable, TheAccessoryDecidesWhenTheMpAreShort) {
  TechBooks t;
  QvTestBattleRomInstall install(t.rom);
  QvBattleFrameRig rig;
  TechBooks::Party(rig);
  Set16(rig, QvBattleCmbOffset(2) + 7, 4);
  // The partner has 4 MP for a cost of 8; the accessory brings the cost down to 4, which just
  // fits.
  EXPECT_EQ(QvBattleTechUsable(rig.ctx.get(), 60), 1);
  rig.Set(0xB3BA + 2, 0xA2);
  EXPECT_EQ(QvBattleTechUsable(rig.ctx.get(), 60), 0);
  EXPECT_EQ(Get16(rig, 0xAE5B), 4) << "the last participant's MP are kept";
}

TEST(TechUsable, WithoutARomImageNothingCanBeCast) {
  QvBattleFrameRig rig;
  EXPECT_EQ(QvBattleTechUsable(rig.ctx.get(), 60), 1);
  EXPECT_EQ(rig.Get(0xB3C8), 0xFF);
}

struct PayCase {
  uint8_t accessory;
  // MP before the payment and after it.
  uint16_t mp, left;
};

class TechMpPay : public testing::TestWithParam<PayCase> {};

TEST_P(TechMpPay, TheCasterPaysTheCostTheAccessoryLeaves) {
  TechBooks t;
  QvTestBattleRomInstall install(t.rom);
  QvBattleFrameRig rig;
  TechBooks::Party(rig);
  Set16(rig, QvBattleCmbOffset(0) + 7, GetParam().mp);
  rig.Set(0xB3BA, GetParam().accessory);
  // Character 4 is the only entry and 0xFF fills the rest. The payment follows this list and not
  // the tech's character set, so character 1 in seat 2 pays nothing.
  rig.Set(0xB2EA, 4);
  rig.Set(0xB2EB, 0xFF);
  rig.Set(0xB2EC, 0xFF);
  QvBattleTechMpPay(rig.ctx.get(), 60);
  EXPECT_EQ(Get16(rig, QvBattleCmbOffset(0) + 7), GetParam().left);
  EXPECT_EQ(Get16(rig, QvBattleCmbOffset(2) + 7), 20) << "no partner in the list";
}

// Halves round up: 5 becomes 3, and a second halving makes it 2. The payment does not check for a
// shortage, so 1 - 5 wraps to 0xFFFC; whether the MP suffice is settled by the usable check.
INSTANTIATE_TEST_SUITE_P(Costs, TechMpPay,
                         testing::Values(PayCase{0x00, 20, 15}, PayCase{0xA2, 20, 17},  // 5 to 3
                                         PayCase{0xA3, 20, 18},                          // 5 to 3 to 2
                                         PayCase{0x00, 1, 0xFFFC}));                     // wraps as the game's word

TEST(TechMpPay, EachParticipantPaysItsOwnCost) {
  TechBooks t;
  QvTestBattleRomInstall install(t.rom);
  QvBattleFrameRig rig;
  TechBooks::Party(rig);
  rig.Set(0xB2EA, 4);
  rig.Set(0xB2EB, 1);
  rig.Set(0xB2EC, 0xFF);
  QvBattleTechMpPay(rig.ctx.get(), 60);
  EXPECT_EQ(Get16(rig, QvBattleCmbOffset(0) + 7), 15);
  EXPECT_EQ(Get16(rig, QvBattleCmbOffset(2) + 7), 12);
}

// The list holds characters and the result holds seats: character 1 sits in seat 2, and an empty
// entry stays 0xFF.
TEST(PartnerSeats, AreTheSeatsOfParticipantsOneAndTwo) {
  QvBattleFrameRig rig;
  TechBooks::Party(rig);
  rig.Set(0xB2EB, 1);
  rig.Set(0xB2EC, 0xFF);
  QvBattlePartnerSeats(rig.ctx.get(), 60);
  EXPECT_EQ(rig.Get(0xAE97), 2);
  EXPECT_EQ(rig.Get(0xAE98), 0xFF);
}

struct SeatCase {
  int32_t tech, slot, seat;
};

class TechSeat : public testing::TestWithParam<SeatCase> {};

TEST_P(TechSeat, NamesTheSeatOfTheSlotsCharacter) {
  TechBooks t;
  QvTestTechSet(t.rom, 7, {7, 4, 3});
  QvTestTechRecord(t.rom, 62, {7});
  // The view points straight into the image, so the records are written first and the image must
  // outlive it.
  QvBattleRomView v{t.rom.data(), int32_t(t.rom.size())};
  QvBattleFrameRig rig;
  TechBooks::Party(rig);
  rig.Set(0xB1BE + 3, 5);  // a seat byte above 2
  EXPECT_EQ(QvBattleTechSeat(rig.w, &v, GetParam().tech, GetParam().slot), GetParam().seat);
  EXPECT_EQ(QvBattleTechSeat(rig.w, nullptr, GetParam().tech, GetParam().slot), -1) << "no image";
}

// Tech 62 uses the set {7, 4, 3}, so its slot 1 is character 4 in seat 0. A slot past the third or
// a negative tech gives -1 like a missing character.
INSTANTIATE_TEST_SUITE_P(Slots, TechSeat,
                         testing::Values(SeatCase{60, 0, 0}, SeatCase{60, 1, 2}, SeatCase{60, 2, -1},  // 0xFF
                                         SeatCase{61, 1, -1},                                          // not there
                                         SeatCase{62, 0, -1},                                          // character 7
                                         SeatCase{62, 1, 0}, SeatCase{62, 2, -1},                      // seat 5
                                         SeatCase{60, 3, -1}, SeatCase{-1, 0, -1}));

TEST(TechByte, ReadsTheRecordOr0xFFWithoutAnImage) {
  TechBooks t;
  QvBattleRomView v{t.rom.data(), int32_t(t.rom.size())};
  // Bytes 5 and 6 are the effects of the first and second participant.
  EXPECT_EQ(QvBattleTechByte(&v, 60, 5), 0x21);
  EXPECT_EQ(QvBattleTechByte(&v, 61, 6), 0x23);
  EXPECT_EQ(QvBattleTechByte(nullptr, 60, 5), 0xFF);
}

// The partners' delay: each partner's gauge load grows by the tech's
// tenths, capped at 255; 0xFF (no load) stays.
struct DelayCase {
  uint8_t load, tenths;
  uint8_t after;
};

class TechAtbDelay : public testing::TestWithParam<DelayCase> {};

TEST_P(TechAtbDelay, StretchesThePartnersGaugeLoad) {
  TechBooks t;
  // The tenths are the low four bits of the byte. The high bits are set here to show that they do
  // not count.
  QvTestTechGaugeTenths(t.rom, 60, uint8_t(0xF0 | GetParam().tenths), 0);
  QvTestBattleRomInstall install(t.rom);
  QvBattleFrameRig rig;
  TechBooks::Party(rig);
  // The gauge is row 12 of the status tables: 0xB158 is its reload, 0xAFAB (0xAF27 + 11 x 12) its
  // timer and 0xB03A its flag.
  rig.Set(0xB158 + 2, GetParam().load);  // the partner's base load
  rig.Set(0xB158 + 0, 40);
  rig.Set(0xAFAB + 0, 7);
  rig.Set(0xB188 + 2, 0x81);
  rig.Set(0xB03A + 2, 1);
  // The ready bytes are 7 apart, so seat 2 has offset 14.
  rig.Set(0x93EE + 14, 0x80);
  QvBattleTechAtbDelay(rig.ctx.get(), 60);
  EXPECT_EQ(rig.Get(0xAFAB + 2), GetParam().after);
  EXPECT_EQ(rig.Get(0x9F22 + 2), GetParam().after);
  EXPECT_EQ(rig.Get(0x99DD + 2), GetParam().after);
  EXPECT_EQ(rig.Get(0xB188 + 2), 0);
  EXPECT_EQ(rig.Get(0x93EE + 14), 0) << "a ready partner's ready byte is cleared";
  EXPECT_EQ(rig.Get(0xAFAB + 0), 7) << "the caster is not a partner";
}

// 100 + 100 x 5 / 10 = 150, while 200 + 180 = 380 is held at 255.
INSTANTIATE_TEST_SUITE_P(Loads, TechAtbDelay,
                         testing::Values(DelayCase{100, 5, 150}, DelayCase{200, 9, 255}, DelayCase{0xFF, 5, 0xFF},
                                         DelayCase{9, 1, 9},  // 9 x 1 / 10 rounds down to nothing
                                         DelayCase{100, 0, 100}));

TEST(DemoCommitTech, QueuesThreeTechsAtMost) {
  QvBattleFrameRig rig;
  QvBattleContext* ctx = rig.ctx.get();
  ctx->frame = 40;
  QvBattleDemoCommitTech(ctx, 1, 0x22, 5);
  QvBattleDemoCommitTech(ctx, 2, 0x23, 0);
  QvBattleDemoCommitTech(ctx, 0, 0x24, 3);
  // The queue is full by now, so this fourth tech is dropped and 0x24 stays last.
  QvBattleDemoCommitTech(ctx, 0, 0x25, 4);
  ASSERT_EQ(ctx->demoTechCount, 3);
  // Enemy targets are stored counted from combatant 3, so 5 becomes 2; the party target 0 becomes
  // -1.
  const int32_t first[6] = {1, 2, 0x22, 0, -1, 0}, second[6] = {2, -1, 0x23, 0, -1, 0};
  for (int32_t i = 0; i < 6; i++) {
    EXPECT_EQ(ctx->demoTechQueue[0][i], first[i]) << i;
    EXPECT_EQ(ctx->demoTechQueue[1][i], second[i]) << i;
  }
  EXPECT_EQ(ctx->demoTechQueue[2][2], 0x24);
  EXPECT_EQ(ctx->demoTechMarks[0], 40);
  // The second tech is marked two frames after the first, though both were committed on frame 40.
  EXPECT_EQ(ctx->demoTechMarks[1], 42);
}

}  // namespace
