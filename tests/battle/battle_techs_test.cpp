/*
 * Checks how the tech lists are built from ROM tables and learned bits, and how the menu then
 * walks and grades them. TechRig prepares the image and Party the matching work RAM. The image has
 * to be installed and the lists built before a menu call, because the menu works on the built
 * records.
 */
#include "battle/battle_techs.h"

#include <gtest/gtest.h>

#include "battle/battle_wram.h"
#include "support/battle_frame_rig.h"
#include "support/battle_rom_fixture.h"

namespace {

// Characters 0 and 1 in seats 0 and 1; character 0 learned its techs 1 and
// 3 (of 1-3), and both the two-person tech 57.
struct TechRig {
  QvTestRom rom = QvTestRomMake();
  TechRig() {
    // A seat has 20 list bytes and 140 record bytes, room for 20 records of 7, so seat 2 starts at
    // 40 and 280.
    const uint8_t bases[3] = {0, 20, 40};
    const uint16_t records[3] = {0, 140, 280};
    QvTestBattleRomTechBases(rom, bases, records);
    QvTestBattleRomCharTechs(rom, 0, 1, 4);
    QvTestRomPut8(rom, 0x3DA89F, 4);  // character 1 has none
    // Members are listed up to $FF and costs follow the same order: tech 57 costs character 0 six
    // MP and character 1 four.
    const uint8_t solo[3] = {0, 0xFF, 0xFF}, pair[3] = {0, 1, 0xFF};
    const uint8_t cost1[3] = {5, 0, 0}, cost3[3] = {8, 0, 0}, cost57[3] = {6, 4, 0};
    QvTestBattleRomTechParty(rom, 1, 0, solo, cost1);
    QvTestBattleRomTechParty(rom, 3, 0, solo, cost3);
    QvTestBattleRomTechParty(rom, 57, 1, pair, cost57);
    QvTestBattleRomTech(rom, 1, 7, 0xC1);
    QvTestBattleRomTech(rom, 3, 0, 0x02);
    QvTestBattleRomTech(rom, 57, 18, 0x03);
  }
  void Party(QvBattleFrameRig& rig) {
    rig.Set(0xAEFF, 0);
    rig.Set(0xAF00, 1);
    rig.Set(0xAF01, 0xFF);
    // Maps a character to its seat, the reverse of $AEFF, so the two must agree.
    rig.Set(0xB1BE, 0);
    rig.Set(0xB1BF, 1);
    for (uint32_t c = 2; c < 8; c++) rig.Set(0xB1BE + c, 0xFF);
    // Learned bits count from the top: $A0 has bits 7 and 5 set, for techs 1 and 3.
    rig.Set(0x2837, 0xA0);
    rig.Set(0x283E, 0x80);
    rig.Set(0xB3BA, 0xA2);  // seat 0's accessory halves its costs
  }
};

TEST(BattleTechListBuild, RecordsAndListsHoldEachSeatsTechsWithHeadersAndCosts) {
  TechRig t;
  QvTestBattleRomInstall install(t.rom);
  QvBattleFrameRig rig;
  t.Party(rig);
  QvBattleTechListBuild(rig.ctx.get());
  // A record holds tech, area, flags and cost, then the partner's seat and cost, with $FF in
  // unused places. Tech 1's flags $C1 lose their top two bits and its cost of 5 is halved upwards
  // to 3. Partner byte $F1 is $F0 plus seat 1.
  const uint8_t rec0[7] = {1, 7, 0x01, 3, 0xFF, 0xFF, 0xFF};
  const uint8_t rec10[7] = {57, 18, 0x03, 3, 0xF1, 4, 0xFF};
  for (uint32_t i = 0; i < 7; i++) {
    EXPECT_EQ(rig.Get(0x1A80 + i), rec0[i]) << "record 0 byte " << i;
    EXPECT_EQ(rig.Get(0x1A80 + 70 + i), rec10[i]) << "record 10 byte " << i;
  }
  EXPECT_EQ(rig.Get(0x1A80 + 7), 0xFF) << "tech 2 is not learned";
  EXPECT_EQ(rig.Get(0x1A80 + 14), 3);
  EXPECT_EQ(rig.Get(0x1A80 + 140 + 70 + 4), 0xF0) << "seat 1's partner is seat 0";
  // The two lists run in step, a tech beside its record number. $FC is the two-person header row
  // and has no record, hence the $FF beside it.
  const uint8_t list0[5] = {1, 3, 0xFC, 57, 0xFF}, rec[5] = {0, 2, 0xFF, 10, 0xFF};
  for (uint32_t i = 0; i < 5; i++) {
    EXPECT_EQ(rig.Get(kQvBattleTechList + i), list0[i]) << i;
    EXPECT_EQ(rig.Get(kQvBattleTechListRec + i), rec[i]) << i;
  }
  EXPECT_EQ(rig.Get(kQvBattleTechList + 20), 0xFC);
  EXPECT_EQ(rig.Get(kQvBattleTechList + 21), 57);
  EXPECT_EQ(rig.Get(0xA02A), 4);
  EXPECT_EQ(rig.Get(0xA02B), 2);
  EXPECT_EQ(rig.Get(0xA02C), 0);
  EXPECT_EQ(rig.Get(0x9F25), 1);
  EXPECT_EQ(rig.Get(0x9F28), 0);
}

TEST(BattleTechWindow, CursorSkipsHeaderRowsScrollsOneRowAndStopsAtTheRunsEnd) {
  TechRig t;
  QvTestBattleRomInstall install(t.rom);
  QvBattleFrameRig rig;
  t.Party(rig);
  QvBattleTechListBuild(rig.ctx.get());
  QvBattleMenuTechOpen(rig.ctx.get(), 0);
  EXPECT_EQ(rig.ctx->techMenuOpen, 1);
  EXPECT_EQ(rig.Get(0x1CDB + 2), 0) << "the header row is not a stop";
  EXPECT_EQ(QvBattleMenuTechMove(rig.ctx.get(), 0, 1), 1);
  EXPECT_EQ(rig.Get(0x95DF), 1);
  // The rows are tech 1, tech 3, header and tech 57. From row 1 the move passes the header to row
  // 3, which is window row 2 plus scroll 1.
  EXPECT_EQ(QvBattleMenuTechMove(rig.ctx.get(), 0, 1), 2);
  EXPECT_EQ(rig.Get(0x95DF), 2);
  EXPECT_EQ(rig.Get(0x95EB), 1);
  EXPECT_EQ(QvBattleMenuTechMove(rig.ctx.get(), 0, 1), 0);
  EXPECT_EQ(QvBattleMenuTechMove(rig.ctx.get(), 0, -1), 2);
  EXPECT_EQ(rig.Get(0x95DF), 0);
  EXPECT_EQ(rig.Get(0x95EB), 1);
}

TEST(BattleTechWindow, GradingGreysCostsAboveTheMpAndTheHeaderWithoutPartners) {
  TechRig t;
  QvTestBattleRomInstall install(t.rom);
  QvBattleFrameRig rig;
  t.Party(rig);
  QvBattleTechListBuild(rig.ctx.get());
  // With halved costs of 3 and 4, an MP of 3 covers tech 1 exactly and falls short of tech 3.
  QvBattleWr16(rig.w, QvBattleCmbOffset(0) + 7, 3);
  rig.Set(0xA6DE, 1);
  int32_t out[3] = {-1, -1, -1};
  QvBattleMenuTechGrey(rig.ctx.get(), 0, out, 0);
  EXPECT_EQ(out[0], 0) << "tech 1 costs 3";
  EXPECT_EQ(out[1], 1) << "tech 3 costs 4";
  EXPECT_EQ(out[2], 1) << "the two-person header with one seat ready";
  EXPECT_EQ(rig.Get(0x1A80 + 14 + 2) & 0x80, 0x80);
  EXPECT_EQ(rig.Get(0xA099), 1);
}

TEST(BattleTechTables, CostScaleAndAreasWithoutARom) {
  EXPECT_EQ(QvBattleMpCostScale(0xA2, 5), 3);
  EXPECT_EQ(QvBattleMpCostScale(0xA3, 5), 2);
  EXPECT_EQ(QvBattleMpCostScale(0x00, 5), 5);
  EXPECT_EQ(QvBattleTechArea(5), 1);
  // Without a ROM the bases come from fixed strides, 2 * 20 and 2 * 140, and match the values the
  // rig puts in its image.
  EXPECT_EQ(QvBattleTechListBase(nullptr, 2), 40);
  EXPECT_EQ(QvBattleTechRecordBase(nullptr, 2), 0x1A80u + 280u);
}

}  // namespace
