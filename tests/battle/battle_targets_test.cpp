/*
 * Exercises how a battle command finds its targets: area codes are sorted into classes, ally and
 * enemy cursors are opened and stepped, and areas collect the combatants they cover. The steps
 * talk through shared work RAM: $960D holds the area, $96F5 onwards marks who can be targeted,
 * $AEFF onwards says who is present, and the chosen targets land from $A62D on. Combatants 0 to 2
 * are party seats and 3 to 10 are enemies.
 */
#include "battle/battle_targets.h"

#include <gtest/gtest.h>

#include "battle/battle_input.h"
#include "battle/battle_wram.h"
#include "support/battle_frame_rig.h"
#include "support/battle_rom_fixture.h"

namespace {

// Bit 7 is ignored, so $84 behaves as 4 and $87 as 7. The classes overlap and leave gaps: 7 is
// both a cursor and a single area, 14 is single without a cursor, and 2 belongs to none.
TEST(BattleAreaClass, EachCodeFallsInItsClassesOnTheLowSevenBits) {
  struct Case {
    int32_t area;
    int ally, all, group, cursor, single;
  } cases[] = {
      {0, 1, 0, 0, 0, 0},   {1, 1, 1, 0, 0, 0},   {3, 1, 0, 0, 0, 0},    {4, 1, 1, 0, 0, 0},
      {0x84, 1, 1, 0, 0, 0}, {7, 0, 0, 0, 1, 1},  {8, 0, 0, 0, 1, 0},    {10, 0, 0, 0, 1, 0},
      {13, 0, 0, 0, 1, 1},  {14, 0, 0, 0, 0, 1},  {17, 0, 0, 1, 0, 0},   {26, 0, 0, 0, 1, 1},
      {27, 0, 0, 1, 0, 0},  {2, 0, 0, 0, 0, 0},   {0x87, 0, 0, 0, 1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QvBattleAreaIsAlly(c.area), c.ally) << c.area;
    EXPECT_EQ(QvBattleAreaIsAllAllies(c.area), c.all) << c.area;
    EXPECT_EQ(QvBattleAreaIsEnemyGroup(c.area), c.group) << c.area;
    EXPECT_EQ(QvBattleAreaIsEnemyCursor(c.area), c.cursor) << c.area;
    EXPECT_EQ(QvBattleAreaIsSingleEnemy(c.area), c.single) << c.area;
  }
}

// Area 11 steps forward for both directions tested and differs in the label alone, while 15 goes
// forward with $01 and back with $02.
TEST(BattleTargetCycle, AreasStepOneWayOrBothWithTheirSoundRoutine) {
  QvBattleFrameRig rig;
  struct Case {
    uint8_t area, dpad;
    int32_t want;
    const char* label;
  } cases[] = {
      {11, 0x08, 1, "217A"}, {11, 0x04, 1, "2188"}, {15, 0x01, 1, "2301"}, {15, 0x02, -1, "230F"},
      {26, 0x04, -1, "2279"}, {18, 0x08, 1, "226B"}, {7, 0x08, 0, nullptr}, {15, 0x00, 0, nullptr},
  };
  for (const Case& c : cases) {
    rig.Set(0x960D, c.area);
    // Starts as text, so that the cases without a step prove that the call sets it to null.
    const char* label = "x";
    EXPECT_EQ(QvBattleTargetCycleDir(rig.w, c.dpad, &label), c.want) << int(c.area);
    if (c.label) EXPECT_STREQ(label, c.label);
    else EXPECT_EQ(label, nullptr);
  }
}

TEST(BattleAllyTarget, FallenMembersAreaWithEveryoneStandingIsVetoed) {
  QvBattleFrameRig rig;
  for (uint32_t s = 0; s < 3; s++) rig.Set(0x96F5 + s, 1);
  // Area 3 wants a fallen member, marked by bit 7 at +29 of the record. With nobody fallen the
  // open is refused and $9609 stays 0. Once seat 2 has the bit, the cursor opens there.
  rig.Set(0x960D, 3);
  EXPECT_EQ(QvBattleAllyTargetOpen(rig.ctx.get(), 0), 0);
  EXPECT_STREQ(rig.ctx->eventName, "target-veto");
  EXPECT_EQ(rig.Get(0x9609), 0);
  rig.Set(QvBattleCmbOffset(2) + 29, 0x80);
  EXPECT_EQ(QvBattleAllyTargetOpen(rig.ctx.get(), 0), 1);
  EXPECT_EQ(rig.Get(0x9609), 1);
  EXPECT_EQ(rig.ctx->allyTargetSeat, 2);
  EXPECT_EQ(rig.Get(0xA62D), 2);
}

TEST(BattleAllyTarget, ListsTheUserFirstAndWrapsTheCursorBothWays) {
  QvBattleFrameRig rig;
  for (uint32_t s = 0; s < 3; s++) rig.Set(0x96F5 + s, 1);
  rig.Set(0x960D, 0);
  int32_t list[4];
  // The user, seat 1, comes first and the others follow in seat order: 1, 0, 2. The cursor opens
  // on the first entry, so a step back wraps to seat 2 and a step forward returns to seat 1.
  ASSERT_EQ(QvBattleAllyTargetList(rig.w, 0, 1, list), 3);
  EXPECT_EQ(list[0], 1);
  EXPECT_EQ(list[1], 0);
  EXPECT_EQ(list[2], 2);
  ASSERT_EQ(QvBattleAllyTargetOpen(rig.ctx.get(), 1), 1);
  EXPECT_EQ(QvBattleAllyTargetStep(rig.ctx.get(), 1, -1), 1);
  EXPECT_EQ(rig.ctx->allyTargetSeat, 2);
  EXPECT_EQ(QvBattleAllyTargetStep(rig.ctx.get(), 1, 1), 1);
  EXPECT_EQ(rig.ctx->allyTargetSeat, 1);
}

TEST(BattleTargetAreaList, RadiusAreasTakeTheEnemiesWithinTheirCells) {
  QvBattleFrameRig rig;
  rig.ctx->cmbPlaced = 1;
  for (uint32_t c = 0; c < 11; c++) rig.Set(0xAEFF + c, c < 7 ? uint8_t(c) : 0xFF);
  // Cells (x / 16, y / 16): enemy 3 at (4, 4), 4 at (6, 6) (distance 8),
  // 5 at (7, 4) (9), 6 at (8, 7) (25); 7 is absent.
  const uint8_t xy[4][2] = {{64, 64}, {96, 100}, {112, 64}, {140, 120}};
  for (uint32_t i = 0; i < 4; i++) {
    rig.Set(0x1D0C + 3 + i, xy[i][0]);
    rig.Set(0x1D23 + 3 + i, xy[i][1]);
  }
  int32_t out[11];
  // The distances given above are squares: from (4, 4) to (6, 6) is 4 + 4 = 8. Area 18 takes 8 and
  // 9 but not 25, while area 26 takes 25 as well.
  ASSERT_EQ(QvBattleTargetAreaList(rig.ctx.get(), 18, 3, out, 11), 3);
  EXPECT_EQ(out[0], 3);
  EXPECT_EQ(out[1], 4);
  EXPECT_EQ(out[2], 5);
  EXPECT_EQ(QvBattleTargetAreaList(rig.ctx.get(), 26, 3, out, 11), 4);
  EXPECT_EQ(QvBattleTargetAreaList(rig.ctx.get(), 26, 3, out, 2), 2) << "max bounds it";
  rig.ctx->cmbPlaced = 0;
  EXPECT_EQ(QvBattleTargetAreaList(rig.ctx.get(), 26, 3, out, 11), 1) << "the centre alone before placement";
  // The guarded form answers 0 for a buffer without room and for a null context.
  EXPECT_EQ(QvBattleTargetAreaListGuarded(rig.ctx.get(), 26, 3, out, 0), 0);
  EXPECT_EQ(QvBattleTargetAreaListGuarded(nullptr, 26, 3, out, 11), 0);
}

TEST(BattleEnemyTargetPick, KeepsAPresentTargetPicksTheFirstInTheDemoAndFailsWithNone) {
  QvBattleFrameRig rig;
  // $FF marks an absent combatant. With nobody there the pick returns -1 and sets $AF23, which the
  // next successful pick clears again.
  for (uint32_t c = 0; c < 11; c++) rig.Set(0xAEFF + c, 0xFF);
  EXPECT_EQ(QvBattleEnemyTargetPick(rig.ctx.get(), 3), -1);
  EXPECT_EQ(rig.Get(0xAF23), 1);
  rig.Set(0xAEFF + 5, 0x20);
  rig.Set(0xAEFF + 8, 0x21);
  EXPECT_EQ(QvBattleEnemyTargetPick(rig.ctx.get(), 8), 8);
  EXPECT_EQ(rig.Get(0xAF23), 0);
  // This puts the pick in demo mode, where an absent target gives way to the first present enemy.
  // Enemy 4 is missing, so 5 is chosen although 8 is there too.
  rig.Set(0x2989, 0x20);
  EXPECT_EQ(QvBattleEnemyTargetPick(rig.ctx.get(), 4), 5);
  EXPECT_EQ(rig.Get(0xB2AE), 5);
  EXPECT_EQ(rig.Get(0xAD8E), 5);
  EXPECT_EQ(rig.Get(0xAD8D), 1);
}

TEST(BattleEnemyTargetPick, DrawsAPresentEnemyFromTheRandomNumbers) {
  QvTestRom rom = QvTestRomMake();
  uint8_t table[256];
  // Since 37 is odd, the 256 entries take each byte value once. Enemy 9 is the one present, so the
  // draw has a single valid answer.
  for (int i = 0; i < 256; i++) table[i] = uint8_t(i * 37 + 11);
  QvTestBattleRomRandTable(rom, table);
  QvTestBattleRomInstall install(rom);
  QvBattleFrameRig rig;
  for (uint32_t c = 0; c < 11; c++) rig.Set(0xAEFF + c, 0xFF);
  rig.Set(0xAEFF + 9, 0x20);
  EXPECT_EQ(QvBattleEnemyTargetPick(rig.ctx.get(), 2), 9);
  EXPECT_EQ(rig.Get(0xB2AE), 9);
}

TEST(BattleTargetEnemyRefresh, AreaThirteenWithoutCharacterThreeAimsLikeSeven) {
  QvBattleFrameRig rig;
  for (uint32_t k = 0; k < 3; k++) rig.Set(0x96F8 + k, 1);
  rig.Set(0xAEFF, 0);
  rig.Set(0xAF00, 1);
  rig.Set(0xAF01, 2);
  // A position in the targetable list 3, 4, 5, not a combatant number: position 1 selects enemy 4.
  rig.Set(0x9614, 1);
  rig.Set(0x960D, 13);
  QvBattleTargetEnemyRefresh(rig.ctx.get(), 0);
  EXPECT_EQ(rig.Get(0x960C), 0) << "a single target";
  EXPECT_EQ(rig.Get(0xA62D), 4);
  EXPECT_EQ(rig.Get(0xA62E), 0xFF);
  EXPECT_EQ(rig.Get(0x99C0), 3);
  EXPECT_EQ(rig.Get(0x99C2), 5) << "every targetable enemy is a candidate";
  EXPECT_EQ(rig.Get(0x9613), 0);
  rig.Set(0xAF01, 3);
  QvBattleTargetEnemyRefresh(rig.ctx.get(), 0);
  EXPECT_EQ(rig.Get(0x960C), 0x80) << "with character 3 the area covers more than one";
}

TEST(BattleTargetEnemyRefresh, StepWrapsThroughTheTargetableList) {
  QvBattleFrameRig rig;
  rig.Set(0x96F8, 1);
  rig.Set(0x96FA, 1);  // enemies 3 and 5
  rig.Set(0x960D, 7);
  // The list is 3, 5. Stepping back from position 0 wraps to position 1, enemy 5, and stepping
  // forward from there wraps to enemy 3.
  QvBattleTargetEnemyRefresh(rig.ctx.get(), -1);
  EXPECT_EQ(rig.Get(0x9614), 1);
  EXPECT_EQ(rig.Get(0xA62D), 5);
  QvBattleTargetEnemyRefresh(rig.ctx.get(), 1);
  EXPECT_EQ(rig.Get(0xA62D), 3);
  int32_t out[11];
  EXPECT_EQ(QvBattleTargetCandidates(rig.ctx.get(), rig.w, out, 11), 1);
  EXPECT_EQ(out[0], 3);
}

TEST(BattleTargetGroupSet, CentresOnTheAreasSeatAndSizesTheCircle) {
  struct Case {
    uint8_t area, party1;
    int32_t centre;
    uint8_t size;
  } cases[] = {{17, 0, 2, 16}, {19, 3, 1, 16}, {20, 3, 1, 25}, {27, 6, 1, 25}, {27, 3, -1, 0}};
  for (const Case& c : cases) {
    QvBattleFrameRig rig;
    rig.Set(0x960D, c.area);
    rig.Set(0x2981, c.party1);
    rig.Set(0x9605, 0xEE);
    rig.Set(0x9607, 0xEE);
    EXPECT_EQ(QvBattleTargetGroupSet(rig.ctx.get(), 2), 0) << "the circle finds nobody here";
    EXPECT_EQ(rig.Get(0x9613), 0xFF);
    EXPECT_EQ(rig.Get(0x9605), c.centre < 0 ? 0xEE : c.centre) << int(c.area);
    EXPECT_EQ(rig.Get(0x9607), c.centre < 0 ? 0xEE : c.size) << int(c.area);
    EXPECT_EQ(rig.Get(0x960C), c.centre < 0 ? 0 : 0x80) << int(c.area);
  }
}

TEST(BattleTargetAreaRoutine, CollectsTheBandsListAndRestoresTheSelection) {
  QvBattleFrameRig rig;
  for (uint32_t i = 0; i < 12; i++) {
    // These selection bytes must read the same after the call. Consecutive values are planted so
    // that a byte put back in the wrong place is noticed.
    rig.Set(0x99C0 + i, 0xFF);
    rig.Set(0xA62D + i, uint8_t(0x30 + i));
  }
  for (uint32_t i = 0; i < 5; i++) rig.Set(0x9604 + i, uint8_t(0x50 + i));
  // Enemies 4 and 5 on the field; without a geometry pack every bearing is
  // 0, so the near band holds everyone on the enemy side: 4 (the band's
  // target) heads the list, 5 follows.
  for (uint32_t c = 3; c <= 10; c++) rig.Set(0x96F5 + c, c == 4 || c == 5);
  int32_t out[11];
  ASSERT_EQ(QvBattleTargetAreaRoutine(rig.ctx.get(), 0, 4, 0, out, 11), 2);
  EXPECT_EQ(out[0], 4);
  EXPECT_EQ(out[1], 5);
  EXPECT_EQ(QvBattleTargetAreaRoutine(rig.ctx.get(), 0, 4, 0, out, 1), 1) << "max bounds it";
  for (uint32_t i = 0; i < 12; i++) EXPECT_EQ(rig.Get(0xA62D + i), 0x30 + i);
  for (uint32_t i = 0; i < 5; i++) EXPECT_EQ(rig.Get(0x9604 + i), 0x50 + i);
}

}  // namespace
