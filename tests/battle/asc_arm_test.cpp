/*
 * Checks how an action is turned into a running script: the target list built from bit masks, the
 * selector and frame count chosen for an attack, item or tech, the grid search behind the walk-up
 * choice, and the arming of a script's tracks. The cases fill a rig's work RAM and context, put
 * bytes into a made-up ROM where one is needed, call the function and read the results back from
 * the same rig. ROM bytes are written before the image is installed, and an image given a length
 * ends there, which is how data past the end is tested.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "battle/asc_arm.h"
#include "battle/asc_targets.h"
#include "battle/battle_wram.h"
#include "support/asc_script_rom.h"
#include "support/battle_geometry_pack.h"
#include "support/battle_rom_fixture.h"

namespace {

// Work RAM address where QvAscActionArm leaves the chosen selector. It holds one byte, so a larger
// number keeps only its low eight bits.
constexpr uint32_t kSelector = 0x9877;

// A mask for $AE95 and the index of its highest set bit, counted down from bit 15.
struct MaskCase {
  uint16_t mask;
  uint8_t first;
};

TEST(AscTargetList, FirstSetBitCountsFromBitFifteen) {
  // 0x0100 is bit 8, so the index is 15 - 8 = 7; 0x0003 has bits 1 and 0, and the higher one gives
  // 14. An empty mask gives 0, the same as 0x8000, so the index alone cannot tell "no bit" from
  // "combatant 0".
  const MaskCase cases[] = {{0x4000, 1}, {0x0001, 15}, {0x8000, 0}, {0x0000, 0}, {0x0100, 7}, {0x0003, 14}};
  for (const MaskCase& c : cases) {
    SCOPED_TRACE(c.mask);
    QvTestAscRig rig;
    QvBattleWr16(rig.w.get(), 0xAE95, c.mask);
    QvBattleTargetListBuild(rig.w.get());
    EXPECT_EQ(rig.Get(0xA017), c.first);
    EXPECT_EQ(rig.Get(0xAC5C), c.first);
  }
}

TEST(AscTargetList, ListsTheTargetBitsInCombatantOrderInBothCopies) {
  QvTestAscRig rig;
  // Both bytes count from bit 7 down: 0xA0 is bits 7 and 5, and in $AE99 the count goes on from 8,
  // so 0x20 (bit 5) is 8 + 2 = 10.
  rig.Set(0xAE9A, 0xA0);  // combatants 0 and 2
  rig.Set(0xAE99, 0x20);  // combatant 10
  QvBattleTargetListBuild(rig.w.get());
  for (uint32_t base : {0xA018u, 0xAC5Du}) {
    EXPECT_EQ(rig.Get(base), 0);
    EXPECT_EQ(rig.Get(base + 1), 2);
    EXPECT_EQ(rig.Get(base + 2), 10);
    // 0xFF ends the list.
    EXPECT_EQ(rig.Get(base + 3), 0xFF);
  }
}

TEST(AscTargetList, NoTargetBitsLeavesAnEmptyList) {
  QvTestAscRig rig;
  // Old entries in both copies show that the end mark is written even when no target is listed.
  rig.Set(0xA018, 5);
  rig.Set(0xAC5D, 5);
  QvBattleTargetListBuild(rig.w.get());
  EXPECT_EQ(rig.Get(0xA018), 0xFF);
  EXPECT_EQ(rig.Get(0xAC5D), 0xFF);
}

TEST(AscFrames, FixedLengthsOfAttacksItemsAndTechs) {
  // The function pointer lets the three length functions share one table; the argument is a
  // selector for attacks and an id for items and techs.
  struct Case {
    int32_t (*fn)(int32_t);
    int32_t arg, frames;
  };
  const Case cases[] = {{QvAscPcAttackFrames, 1, 177}, {QvAscPcAttackFrames, 2, 137}, {QvAscPcAttackFrames, 15, 146},
                        {QvAscPcAttackFrames, 0, 125}, {QvAscPcAttackFrames, 3, 125}, {QvAscItemFrames, 192, 142},
                        {QvAscItemFrames, 198, 125},   {QvAscItemFrames, 199, 218},   {QvAscItemFrames, 150, 166},
                        {QvAscTechFrames, 11, 434},    {QvAscTechFrames, 66, 264},    {QvAscTechFrames, 12, 313}};
  for (const Case& c : cases) EXPECT_EQ(c.fn(c.arg), c.frames) << c.arg;
}

TEST(AscActionArm, ItemsBelow188TakeItem188sSelector) {
  QvTestRom rom = QvTestRomMake();
  // Item records are 7 bytes long, so item 188's selector is at 0x0D5702 + 1316 = 0x0D5C26.
  QvTestRomPut8(rom, 0x0D5702 + 7 * 188, 0x33);
  QvTestRomPut8(rom, 0x0D5702 + 7 * 199, 0x44);
  QvTestBattleRomInstall image(rom);
  QvTestAscRig rig;
  // Item 150 borrows only the selector from item 188's record; its length, 166, still goes by its
  // own number.
  rig.ctx->actionItemId = 150;
  rig.ctx->scriptFwdArg = 9;
  // Nonzero marks, so that the clearing checked below can be seen.
  rig.ctx->actionScripted = rig.ctx->scriptPlayCount = 1;
  EXPECT_EQ(QvAscActionArm(rig.ctx.get(), 0, 0), 166);
  EXPECT_EQ(rig.Get(kSelector), 0x33);
  EXPECT_EQ(rig.ctx->actionScripted, 0);
  EXPECT_EQ(rig.ctx->scriptPlayCount, 0);
  EXPECT_EQ(rig.ctx->scriptFwdArg, 9);  // an item keeps it
  rig.ctx->actionItemId = 199;
  EXPECT_EQ(QvAscActionArm(rig.ctx.get(), 1, 0), 218);
  EXPECT_EQ(rig.Get(kSelector), 0x44);
}

TEST(AscActionArm, WithoutARomItemsTake1AndTechsTheirNumber) {
  QvTestAscRig rig;
  rig.ctx->actionItemId = 192;
  EXPECT_EQ(QvAscActionArm(rig.ctx.get(), 2, 0), 142);
  EXPECT_EQ(rig.Get(kSelector), 1);
  rig.ctx->actionItemId = 0;
  // 0x12C does not fit the selector byte, so 0x2C is what remains of it.
  rig.ctx->actionTechId = 0x12C;
  rig.ctx->scriptFwdArg = 9;
  EXPECT_EQ(QvAscActionArm(rig.ctx.get(), 2, 1), 313);
  EXPECT_EQ(rig.Get(kSelector), 0x2C);
  // A tech clears this argument, where an item leaves it alone.
  EXPECT_EQ(rig.ctx->scriptFwdArg, 0);
  EXPECT_EQ(rig.ctx->actionIsTech, 1);
}

TEST(AscActionArm, TechTakesItsRecordsSelector) {
  QvTestRom rom = QvTestRomMake();
  // Tech records are 7 bytes long too, with the selector in the byte addressed here.
  QvTestRomPut8(rom, 0x0D45A6 + 7 * 11, 0x5A);
  QvTestBattleRomInstall image(rom);
  QvTestAscRig rig;
  rig.ctx->actionTechId = 11;
  EXPECT_EQ(QvAscActionArm(rig.ctx.get(), 0, 1), 434);
  EXPECT_EQ(rig.Get(kSelector), 0x5A);
}

// Character 4 in seat 0: in place 3, walk up 1, critical cfg.
QvTestRom PcAttackRom(uint8_t critical, bool ranged) {
  QvTestRom rom = QvTestRomMake();
  // This byte decides the path: with 0 the character may attack from where it stands, with 1 the
  // grid search is used.
  QvTestRomPut8(rom, 0x0CF63C + 4, ranged ? 0 : 1);
  // Three selector tables follow each other 7 bytes apart, each indexed by the character number,
  // so a number above 6 would read from the next table.
  QvTestRomPut8(rom, 0x0D4000 + 4, 3);
  QvTestRomPut8(rom, 0x0D4007 + 4, 1);
  QvTestRomPut8(rom, 0x0D400E + 4, critical);
  return rom;
}

TEST(AscActionArm, AnAttackOnNoTargetWalksUpWithoutTurning) {
  QvTestBattleRomInstall image(PcAttackRom(7, true));
  QvTestAscRig rig;
  rig.Set(0x2980, 4);
  // A facing code to be found unchanged afterwards: with no target there is no bearing to turn to.
  rig.Set(0x96DB, 0x02);
  rig.ctx->target = -1;
  EXPECT_EQ(QvAscActionArm(rig.ctx.get(), 0, 0), 177);
  // The walk-up flag is set although the character is ranged, and 177 is the length of the walk-up
  // selector 1.
  EXPECT_EQ(rig.Get(0x9930), 1);
  EXPECT_EQ(rig.Get(kSelector), 1);
  EXPECT_EQ(rig.Get(0x96DB), 0x02);
}

TEST(AscActionArm, ARangedCharacterBeyondItsReachAttacksInPlaceAndTurns) {
  QvTestGeometryPack pack;
  // The facing code comes from the geometry pack, so the case cannot go on without it.
  ASSERT_TRUE(pack.Loaded());
  QvTestBattleRomInstall image(PcAttackRom(7, true));
  QvTestAscRig rig;
  rig.Set(0x2980, 4);
  rig.Place(0, 100, 100);
  rig.Place(3, 100, 150);  // straight down: bearing 64, the pack's facing 1
  // The movement bases the distance test reads: 50 apart, past the 40 of
  // its threshold.
  rig.Set(0xA039 + 0, 100);
  rig.Set(0xA050 + 0, 100);
  rig.Set(0xA039 + 3, 100);
  rig.Set(0xA050 + 3, 150);
  // The distance is 150 - 100 = 50, above 40, so the in-place selector 3 is taken with its length
  // of 125 frames.
  EXPECT_EQ(QvAscActionArm(rig.ctx.get(), 0, 0), 125);
  EXPECT_EQ(rig.Get(0x9930), 0);
  EXPECT_EQ(rig.Get(kSelector), 3);
  EXPECT_EQ(rig.Get(0x9870), 3);
  EXPECT_EQ(rig.Get(0x986F), 0);
  // Unlike an attack on no target, this one turns the actor: a full turn is 256, so 64 is a
  // quarter turn.
  EXPECT_EQ(rig.Get(0x96DB), QvTestFaceCode(64));
}

TEST(AscActionArm, AMeleeCharacterAlwaysSearchesTheGrid) {
  QvTestBattleRomInstall image(PcAttackRom(7, false));
  QvTestAscRig rig;
  rig.Set(0x2980, 4);
  // A cell takes its row from y / 16 and its column from x / 16, so these places are cells $66 and
  // $68, two steps apart in one row.
  rig.Place(0, 100, 100);
  rig.Place(3, 140, 100);
  rig.Set(0x9872, 0xFF);
  QvAscActionArm(rig.ctx.get(), 0, 0);
  EXPECT_EQ(rig.Get(0x9930), 1);  // the grid is free: reachable
  EXPECT_EQ(rig.Get(kSelector), 1);
}

TEST(AscActionArm, CriticalSelectorSetsTheCriticalAnimationUnless15OrPlainWalk) {
  struct Case {
    uint8_t critical;
    int32_t plain;
    int32_t anim;
  };
  // Only selector 7 without the plain walk sets the animation. The third row's critical selector 1
  // is also this character's walk-up selector. The selector itself is the critical one in all four
  // rows.
  const Case cases[] = {{7, 0, 1}, {15, 0, 0}, {1, 0, 0}, {7, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.critical));
    QvTestBattleRomInstall image(PcAttackRom(c.critical, false));
    QvTestAscRig rig;
    rig.Set(0x2980, 4);
    rig.ctx->target = -1;
    rig.ctx->criticalHit = 1;
    rig.ctx->walkPlainAttack = c.plain;
    // Neither 0 nor 1, so the check proves that the arm writes the field in both outcomes.
    rig.ctx->criticalAnim = 5;
    // The length follows the critical selector and not the walk-up one it replaces.
    EXPECT_EQ(QvAscActionArm(rig.ctx.get(), 0, 0), QvAscPcAttackFrames(c.critical));
    EXPECT_EQ(rig.Get(kSelector), c.critical);
    EXPECT_EQ(rig.ctx->criticalAnim, c.anim);
  }
}

TEST(AscActionArm, AWalkUpAttackLastsToTheWalksArrivalPlus146) {
  QvTestBattleRomInstall image(PcAttackRom(7, false));
  QvTestAscRig rig;
  rig.Set(0x2980, 4);
  rig.ctx->target = -1;
  rig.ctx->walkSet = 1;
  rig.ctx->walkArriveFrame = 40;
  // 40 + 146 = 186. An arrival frame of -1 means there is no arrival to count from, and the fixed
  // 177 frames of selector 1 apply again.
  EXPECT_EQ(QvAscActionArm(rig.ctx.get(), 0, 0), 186);
  rig.ctx->walkArriveFrame = -1;
  EXPECT_EQ(QvAscActionArm(rig.ctx.get(), 0, 0), 177);
}

TEST(AscActionArm, WithoutARomACriticalHitKeepsTheNormalSelector) {
  QvTestAscRig rig;
  rig.Set(0x2980, 1);
  rig.ctx->target = -1;
  // A critical hit is asked for, but the critical selector is a ROM byte; without it selector 0
  // stays and the animation mark is cleared.
  rig.ctx->criticalHit = 1;
  rig.ctx->criticalAnim = 1;
  EXPECT_EQ(QvAscActionArm(rig.ctx.get(), 0, 0), 125);
  EXPECT_EQ(rig.Get(kSelector), 0);
  EXPECT_EQ(rig.ctx->criticalAnim, 0);
}

TEST(AscActionArm, EnemyAttacksAndTechsByGraphicsIdAndNumber) {
  // The graphics id goes into the enemy's combatant record and n into $AE93, where it is the
  // attack or the tech number depending on the flag.
  struct Case {
    uint8_t gfx, n;
    int32_t techFlag;
    uint8_t selector;
    int32_t frames;
  };
  // Attacks 0 and 2 read separate tables of 6-byte records indexed by graphics id; techs read
  // 7-byte records indexed by tech number. Graphics id 146 with tech 16 takes the number 16 itself
  // as selector, while id 9 with the same tech reads 0x26 from the record.
  const Case cases[] = {{146, 0, 0, 0x21, 157}, {146, 2, 0, 0x22, 224}, {9, 0, 0, 0x23, 202},
                        {146, 16, 1, 16, 311},  {146, 5, 1, 0x25, 202}, {9, 16, 1, 0x26, 202}};
  QvTestRom rom = QvTestRomMake();
  QvTestRomPut8(rom, 0x0D4926 + 6 * 146, 0x21);
  QvTestRomPut8(rom, 0x0D4F26 + 6 * 146, 0x22);
  QvTestRomPut8(rom, 0x0D4926 + 6 * 9, 0x23);
  QvTestRomPut8(rom, 0x0D5526 + 7 * 5, 0x25);
  QvTestRomPut8(rom, 0x0D5526 + 7 * 16, 0x26);
  QvTestBattleRomInstall image(rom);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.gfx) << "/" << int(c.n) << "/" << c.techFlag);
    QvTestAscRig rig;
    rig.Set(QvBattleCmbOffset(4), c.gfx);
    rig.Set(0xAE93, c.n);
    EXPECT_EQ(QvAscActionArm(rig.ctx.get(), 4, c.techFlag), c.frames);
    EXPECT_EQ(rig.Get(kSelector), c.selector);
  }
}

TEST(AscActionArm, EnemyBytesPastTheImageLeaveTheSelectorOrTakeTheNumber) {
  QvTestRom rom = QvTestRomMake();
  // The image ends at 0x0D4000, below both enemy tables, so no selector byte can be read.
  QvTestBattleRomInstall image(rom, 0x0D4000);
  QvTestAscRig rig;
  rig.Set(QvBattleCmbOffset(5), 9);
  rig.Set(0xAE93, 0);
  rig.Set(kSelector, 0x77);
  rig.ctx->scriptFwdArg = 4;
  rig.ctx->actionScripted = 1;
  EXPECT_EQ(QvAscActionArm(rig.ctx.get(), 5, 0), 202);
  // An attack has no number to fall back on and leaves the old selector in place; the tech below
  // takes its own number, 0x31. The lengths do not depend on the ROM.
  EXPECT_EQ(rig.Get(kSelector), 0x77);
  EXPECT_EQ(rig.ctx->actionScripted, 0);
  EXPECT_EQ(rig.ctx->scriptFwdArg, 4);
  rig.Set(0xAE93, 0x31);
  EXPECT_EQ(QvAscActionArm(rig.ctx.get(), 5, 1), 202);
  EXPECT_EQ(rig.Get(kSelector), 0x31);
}

// A walled grid: cells marked 0x40 are occupied.
struct Grid {
  // 16 by 16 cells, the row in the high four bits of the index and the column in the low four; 0
  // is free.
  uint8_t cells[256] = {};
  void Wall(int32_t row) {
    for (int32_t x = 0; x < 16; x++) cells[row * 16 + x] = 0x40;
  }
};

TEST(AscReach, WavesGoAroundWallsAndRowEndsWrapIntoTheNextRow) {
  Grid free;
  // Five free steps along row 5.
  EXPECT_EQ(QvAscGridReach(free.cells, 0x55, 0x5A), 1);
  Grid closed;
  closed.Wall(4);
  closed.Wall(6);
  EXPECT_EQ(QvAscGridReach(closed.cells, 0x55, 0x75), 0);  // row 5 is closed above and below
  Grid wrap;
  wrap.Wall(4);
  wrap.Wall(6);
  // With $5E shut and walls above and below, the only way out of $5F is the wrap. The goal $60
  // lies in the walled row 6, so an occupied goal still counts as reached.
  wrap.cells[0x5E] = 0x40;
  EXPECT_EQ(QvAscGridReach(wrap.cells, 0x5F, 0x60), 1);  // $5F + 1 is row 6's first cell
}

// A winding corridor: row 0 columns 0-14, row 1 column 14, row 2 columns
// 1-14, row 3 column 1, row 4 columns 1-14; everything else occupied. From
// $00, cell $31 is 30 steps away and $41 31.
Grid Corridor() {
  Grid g;
  // Everything is shut first, then the corridor is opened. Column 15 stays shut, so no row end can
  // wrap and shorten the way.
  for (uint8_t& c : g.cells) c = 0x40;
  for (int32_t x = 0; x <= 14; x++) g.cells[x] = 0;
  g.cells[0x1E] = 0;
  // The count runs 14 steps to $0E, 15 at $1E, 16 at $2E, 29 at $21 and 30 at $31.
  for (int32_t x = 1; x <= 14; x++) g.cells[0x20 + x] = g.cells[0x40 + x] = 0;
  g.cells[0x31] = 0;
  return g;
}

TEST(AscReach, AGoalBeyondThirtyWavesIsNotReached) {
  // Each search gets its own grid, so nothing the first might leave in the cells can change the
  // second.
  Grid a = Corridor(), b = Corridor();
  EXPECT_EQ(QvAscGridReach(a.cells, 0x00, 0x31), 1);
  EXPECT_EQ(QvAscGridReach(b.cells, 0x00, 0x41), 0);
}

TEST(AscReach, SameCellAimsOneRowUp) {
  QvTestAscRig rig;
  // Row from y and column from x: 0x46 and 0x35 give $43, as do 0x4F and 0x3A. The goal becomes
  // $33, since start and goal would otherwise be the same cell.
  rig.Place(0, 0x35, 0x46);
  rig.Place(3, 0x3A, 0x4F);  // both in cell $43
  EXPECT_EQ(QvAscReachable(rig.ctx.get(), 0, 3), 1);
  // 11 is not a combatant, so there is nothing to reach.
  EXPECT_EQ(QvAscReachable(rig.ctx.get(), 0, 11), 0);
}

// A party tech script: selector 5 in the tech table.
struct ArmFixture {
  QvTestRom rom = QvTestRomMake();
  QvTestAscRig rig;
  // Writes selector 5's table entry, pointing to $1000 in the bank, and the script header there:
  // mask A, mask B, then the start offsets, two bytes each.
  void Script(uint16_t maskA, uint16_t maskB, std::initializer_list<uint16_t> starts,
              int32_t table = kQvTestAscPartyTechs, int32_t bank = kQvTestAscPartyBank) {
    std::vector<uint16_t> s(starts);
    QvTestAscScript(rom, table, 5, bank, 0x1000, maskA, maskB, s);
  }
};

TEST(AscArm, MaskA8000ArmsOnlyTrackZero) {
  ArmFixture f;
  // Bit 15 is track 0, and it takes the first start offset, $2000 in bank 0x0E0000. The second
  // offset has no mask bit and is not used.
  f.Script(0x8000, 0x0000, {0x2000, 0x3000});
  QvTestBattleRomInstall image(f.rom);
  QvAscArm(f.rig.ctx.get(), 5, 1, 1);
  const QvBattleContext& c = *f.rig.ctx;
  EXPECT_EQ(c.ascArmed, 1);
  EXPECT_EQ(c.damageShowOff, 1);
  EXPECT_EQ(c.ascTrackRunning[0], 1);
  EXPECT_EQ(c.ascTrackIp[0], 0x0E2000);
  for (int32_t t = 1; t < 16; t++) EXPECT_EQ(c.ascTrackRunning[t], 0) << t;
}

TEST(AscArm, MaskAZeroArmsNothing) {
  ArmFixture f;
  // Mask B is full but not in force here, so it arms no track.
  f.Script(0x0000, 0xFFFF, {0x2000});
  QvTestBattleRomInstall image(f.rom);
  f.rig.ctx->damageShowOff = 1;
  QvAscArm(f.rig.ctx.get(), 5, 1, 1);
  EXPECT_EQ(f.rig.ctx->ascArmed, 0);
  EXPECT_EQ(f.rig.ctx->damageShowOff, 0);
}

TEST(AscArm, MaskBSkipsMaskAsStartsAndIsUsedOnce) {
  ArmFixture f;
  // Mask A's two bits account for $2000 and $2100, so mask B's bits 8 and 0, tracks 7 and 15, get
  // $2200 and $2300.
  f.Script(0xC000, 0x0101, {0x2000, 0x2100, 0x2200, 0x2300});
  QvTestBattleRomInstall image(f.rom);
  f.rig.Set(0xA0B3, 0x40);
  QvAscArm(f.rig.ctx.get(), 5, 1, 1);
  const QvBattleContext& c = *f.rig.ctx;
  EXPECT_EQ(c.ascTrackRunning[0], 0);
  EXPECT_EQ(c.ascTrackIp[7], 0x0E2200);  // bit 8: the first of mask B's, at address + 8
  EXPECT_EQ(c.ascTrackIp[15], 0x0E2300);
  // The flag is cleared by the arming, so the next script goes by mask A again.
  EXPECT_EQ(f.rig.Get(0xA0B3), 0);
}

TEST(AscArm, EnemyScriptsComeFromBankCd) {
  ArmFixture f;
  f.Script(0x0080, 0, {0x4444}, kQvTestAscEnemyTechs, kQvTestAscEnemyBank);
  QvTestBattleRomInstall image(f.rom);
  f.rig.ctx->actor = 4;
  // The last argument is 0 for an enemy script and 1 for a party one. Mask 0x0080 is bit 7, which
  // is track 15 - 7 = 8.
  QvAscArm(f.rig.ctx.get(), 5, 1, 0);
  EXPECT_EQ(f.rig.ctx->ascTrackIp[8], 0x0D4444);
  EXPECT_EQ(f.rig.ctx->ascTrackRole[0], 4);
}

TEST(AscArm, TableEntryOrScriptPastTheImageArmsNothing) {
  ArmFixture f;
  f.Script(0x8000, 0, {0x2000});
  {
    // The image length is an end offset: the entry's two bytes are at + 10 and + 11, and this
    // length keeps only the first.
    QvTestBattleRomInstall image(f.rom, kQvTestAscPartyTechs + 2 * 5 + 1);  // the entry's high byte is cut
    QvAscArm(f.rig.ctx.get(), 5, 1, 1);
    EXPECT_EQ(f.rig.ctx->ascArmed, 0);
  }
  {
    QvTestBattleRomInstall image(f.rom, 0x0E1000 + 3);  // the header's fourth byte is cut
    QvAscArm(f.rig.ctx.get(), 5, 1, 1);
    EXPECT_EQ(f.rig.ctx->ascArmed, 0);
  }
  {
    QvTestBattleRomInstall image(f.rom, 0x0E1000 + 4);
    QvAscArm(f.rig.ctx.get(), 5, 1, 1);
    EXPECT_EQ(f.rig.ctx->ascArmed, 0);  // no start offset inside
  }
}

TEST(AscArm, AHeaderRunningPastTheImageArmsTheTracksReadSoFar) {
  ArmFixture f;
  f.Script(0xE000, 0, {0x2000, 0x2100, 0x2200});
  // Nine bytes of the script remain: 4 of masks, two whole start offsets and half of the third, so
  // tracks 0 and 1 run and track 2 does not.
  QvTestBattleRomInstall image(f.rom, 0x0E1000 + 4 + 2 * 2 + 1);
  QvAscArm(f.rig.ctx.get(), 5, 1, 1);
  EXPECT_EQ(f.rig.ctx->ascArmed, 1);
  EXPECT_EQ(f.rig.ctx->ascTrackRunning[0], 1);
  EXPECT_EQ(f.rig.ctx->ascTrackRunning[1], 1);
  EXPECT_EQ(f.rig.ctx->ascTrackRunning[2], 0);
}

TEST(AscArm, NothingWithoutARomOrBeforePlacementButTheStateIsReset) {
  ArmFixture f;
  f.Script(0x8000, 0, {0x2000});
  // Leftovers of an earlier script; they must be gone even when the arming itself fails for lack
  // of a ROM.
  f.rig.Set(0x5D80 + 63, 9);
  f.rig.ctx->ascTrackRunning[3] = 1;
  f.rig.ctx->ascStopFlag = 1;
  QvAscArm(f.rig.ctx.get(), 5, 1, 1);
  EXPECT_EQ(f.rig.ctx->ascArmed, 0);
  EXPECT_EQ(f.rig.ctx->ascTrackRunning[3], 0);
  EXPECT_EQ(f.rig.ctx->ascStopFlag, 0);
  EXPECT_EQ(f.rig.Get(0x5D80 + 63), 0);
  EXPECT_EQ(f.rig.ctx->ascSelector, 5);
  QvTestBattleRomInstall image(f.rom);
  // The same script and image fail while the combatants are not placed and arm once they are.
  f.rig.ctx->cmbPlaced = 0;
  QvAscArm(f.rig.ctx.get(), 5, 1, 1);
  EXPECT_EQ(f.rig.ctx->ascArmed, 0);
  f.rig.ctx->cmbPlaced = 1;
  QvAscArm(f.rig.ctx.get(), 5, 1, 1);
  EXPECT_EQ(f.rig.ctx->ascArmed, 1);
}

TEST(AscArm, RolesTakeTheSeatsDefaultsAndTheTargetList) {
  ArmFixture f;
  f.Script(0x8000, 0, {0x2000});
  // Each seat has two default bytes; one with bit 7 set gives the role -1, while work RAM keeps
  // the raw byte.
  QvTestRomPut8(f.rom, 0x0CFBC8 + 2 * 1, 2);     // seat 1's first default
  QvTestRomPut8(f.rom, 0x0CFBC9 + 2 * 1, 0x81);  // its second: still bit 7
  QvTestBattleRomInstall image(f.rom);
  QvTestAscRig& r = f.rig;
  r.ctx->actor = 1;
  r.Set(0xAE97, 0x80);
  r.Set(0xAE98, 0xFF);
  QvBattleWr16(r.w.get(), 0xAE95, 0x1000);  // $A017 = 3
  r.Set(0xAE9A, 0x10);                      // combatant 3
  r.Set(0xAE99, 0x40);                      // combatant 9
  r.Place(1, 40, 50);
  r.Place(2, 60, 70);
  QvAscArm(r.ctx.get(), 5, 1, 1);
  const QvBattleContext& c = *r.ctx;
  EXPECT_EQ(c.ascTrackRole[0], 1);
  EXPECT_EQ(c.ascTrackRole[1], 2);
  EXPECT_EQ(c.ascTrackRole[2], -1);
  // Role 3 is the first target from $A017, and the roles after it follow the target list until its
  // 0xFF, which becomes -1.
  EXPECT_EQ(c.ascTrackRole[3], 3);
  EXPECT_EQ(c.ascTrackRole[4], 3);
  EXPECT_EQ(c.ascTrackRole[5], 9);
  EXPECT_EQ(c.ascTrackRole[6], -1);
  EXPECT_EQ(r.Get(0xA014), 1);
  EXPECT_EQ(r.Get(0xA015), 2);
  EXPECT_EQ(r.Get(0xA016), 0x81);  // written as it is
  EXPECT_EQ(r.Get(0xA01C), 0xFF);
  EXPECT_EQ(r.Get(0xA01E), 0xFF);
  // Homes are the places of the combatants in the roles: role 0 is combatant 1 at x 40, role 1
  // combatant 2 at y 70. Role 2 has none and stays 0.
  EXPECT_EQ(c.ascHomeX[0], 40);
  EXPECT_EQ(c.ascHomeY[1], 70);
  EXPECT_EQ(c.ascHomeX[2], 0);
}

TEST(AscArm, ThePreviousActionsResolvedPointSurvivesTheArming) {
  ArmFixture f;
  f.Script(0x8000, 0, {0x2000});
  QvTestBattleRomInstall image(f.rom);
  // The arming clears much of the script state, but a later script may still aim at this point;
  // target code 0x12 reads it back.
  f.rig.Set(0xA2B0, 0x61);
  f.rig.Set(0xA2B2, 0x62);
  QvAscArm(f.rig.ctx.get(), 5, 1, 1);
  int32_t x = 0, y = 0;
  ASSERT_EQ(QvAscTargetResolve(f.rig.ctx.get(), 0, 0x12, &x, &y), 1);
  EXPECT_EQ(x, 0x61);
  EXPECT_EQ(y, 0x62);
}

TEST(AscArm, TheArmLinePrintsUnderTheTraceEvenEmpty) {
  ArmFixture f;
  f.Script(0x8800, 0, {0x2000, 0x2100});
  QvTestBattleRomInstall image(f.rom);
  f.rig.ctx->frame = 33;
  f.rig.Set(0xAE91, 0xAB);
  // Being set is enough to turn the trace on, whatever the value. The reset after each change
  // makes the setting be read again, and the second one keeps the trace out of later tests.
  setenv("QV_BATTLE_ASCTRACE", "", 1);
  QvAscArmTraceTestReset();
  testing::internal::CaptureStderr();
  QvAscArm(f.rig.ctx.get(), 5, 1, 1);
  const std::string err = testing::internal::GetCapturedStderr();
  unsetenv("QV_BATTLE_ASCTRACE");
  QvAscArmTraceTestReset();
  EXPECT_NE(err.find("asc arm f33 sel=05 mask=8800 tracks=2 actor=0 victim=3 home=(0,0) roles=0,0,0,0,-1 "
                     "AE91=AB 00 00 00 00 00 00 00\n"),
            std::string::npos)
      << err;
}

}  // namespace
