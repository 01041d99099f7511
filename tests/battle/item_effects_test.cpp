/*
 * Runs QvBattleItemFx against a ROM image holding five item effect records and checks what it
 * returns, what it leaves in the battle context and which work RAM bytes it writes. Each effect
 * test builds the records, installs the image, fills in the context's target list and then makes
 * the call, so the install object has to stay alive until the call is done. Healing comes back as
 * negative damage. The last test checks the text line that QvBattleItemTrace prints to stderr.
 */
#include <gtest/gtest.h>

#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "battle/tech_effects.h"
#include "support/battle_frame_rig.h"
#include "support/battle_rom_fixture.h"
#include "support/tech_records_rom.h"

namespace {

// Items 190 (HP 10 x 5), 191 (MP 10 x 3), 192 (both), 193 (a cure of
// every status with a heal 6 x 5), 194 (a cure alone).
struct ItemWorld {
  QvTestRom rom = QvTestRomMake();
  ItemWorld() {
    // The fourth argument picks the pool (0x80 HP, 0x40 MP, 0xC0 both), the fifth is the
    // multiplier and the low bits of the last are the base: 0x40 | 0x06 with 0x05 heals 6 x 5 =
    // 30.
    QvTestItemEffect(rom, 190, 0x80, 0x80, 0x05, 10);
    QvTestItemEffect(rom, 191, 0x80, 0x40, 0x03, 10);
    QvTestItemEffect(rom, 192, 0x80, 0xC0, 0x05, 10);
    QvTestItemEffect(rom, 193, 0x04, 0x80, 0x05, 0x40 | 0x06);
    QvTestItemEffect(rom, 194, 0x04, 0x80, 0x05, 0x80);
  }
};

struct ItemCase {
  const char* what;
  int32_t item;
  // mpOnly is 1 when the returned amount is MP. When HP is healed too, the result carries the HP
  // and mpTotal the MP as a positive number: item 192 gives -50 and 50.
  int32_t result, mpOnly, mpTotal;
};

class ItemFx : public testing::TestWithParam<ItemCase> {};

TEST_P(ItemFx, ReturnsTheFirstTargetsHealing) {
  const ItemCase& c = GetParam();
  ItemWorld t;
  QvTestBattleRomInstall install(t.rom);
  QvBattleFrameRig rig;
  QvBattleContext* ctx = rig.ctx.get();
  ctx->targetCount = 1;
  ctx->targets[0] = 1;
  // Starting both at 7, which no case expects, shows that the call writes them even when the
  // answer is 0.
  ctx->itemMpOnly = 7;
  ctx->itemMpTotal = 7;
  EXPECT_EQ(QvBattleItemFx(ctx, 1, c.item), c.result) << c.what;
  EXPECT_EQ(ctx->itemMpOnly, c.mpOnly) << c.what;
  EXPECT_EQ(ctx->itemMpTotal, c.mpTotal) << c.what;
  // A cure alone returns 0 just as a refused item does; the hit flag tells the two apart.
  EXPECT_EQ(ctx->targetHit[0], 1) << c.what;
  EXPECT_EQ(rig.Get(0xB18C), c.item - 188);
  EXPECT_EQ(rig.Get(0xB200), 0);
}

INSTANTIATE_TEST_SUITE_P(Items, ItemFx,
                         testing::Values(ItemCase{"an HP heal", 190, -50, 0, 0},
                                         ItemCase{"an MP heal alone", 191, -30, 1, 0},
                                         ItemCase{"HP and MP", 192, -50, 0, 50},
                                         ItemCase{"a cure that heals", 193, -30, 0, 0},
                                         ItemCase{"a cure alone", 194, 0, 0, 0}),
                         [](const testing::TestParamInfo<ItemCase>& i) { return "case" + std::to_string(i.index); });

TEST(ItemFx, ACureClearsTheTargetsStatuses) {
  ItemWorld t;
  QvTestBattleRomInstall install(t.rom);
  QvBattleFrameRig rig;
  QvBattleContext* ctx = rig.ctx.get();
  ctx->targetCount = 1;
  ctx->targets[0] = 2;
  rig.Set(QvBattleCmbOffset(2) + 0x1D, 0xFF);
  rig.Set(QvBattleCmbOffset(2) + 0x1E, 0x24);
  QvBattleItemFx(ctx, 2, 194);
  // Bit 0x40 of this status byte outlasts the cure, so 0xFF becomes 0x40 and not 0.
  EXPECT_EQ(rig.Get(QvBattleCmbOffset(2) + 0x1D), 0x40);
  EXPECT_EQ(rig.Get(QvBattleCmbOffset(2) + 0x1E), 0);
}

TEST(ItemFx, EachTargetOfTheListGetsItsOwnTotals) {
  ItemWorld t;
  QvTestBattleRomInstall install(t.rom);
  QvBattleFrameRig rig;
  QvBattleContext* ctx = rig.ctx.get();
  ctx->targetCount = 3;
  for (int32_t i = 0; i < 3; i++) ctx->targets[i] = i;
  EXPECT_EQ(QvBattleItemFx(ctx, 0, 192), -50);
  for (int32_t i = 0; i < 3; i++) {
    EXPECT_EQ(ctx->targetDamage[i], -50) << i;
    EXPECT_EQ(ctx->targetMpHeal[i], 50) << i;
    EXPECT_EQ(ctx->targetHit[i], 1) << i;
  }
  // The entry past the count of 3 stays unmarked.
  EXPECT_EQ(ctx->targetHit[3], 0);
  EXPECT_EQ(rig.Get(0xAD8D), 0);
}

TEST(ItemFx, NoCountMakesTheFirstTargetTheOnlyOne) {
  ItemWorld t;
  QvTestBattleRomInstall install(t.rom);
  QvBattleFrameRig rig;
  QvBattleContext* ctx = rig.ctx.get();
  ctx->targetCount = 0;
  // The stale 9 must give way to the target passed as an argument, 2.
  ctx->targets[0] = 9;
  EXPECT_EQ(QvBattleItemFx(ctx, 2, 190), -50);
  EXPECT_EQ(ctx->targetCount, 1);
  EXPECT_EQ(ctx->targets[0], 2);
}

struct NothingCase {
  const char* what;
  int32_t item, target, romLen;
};

class ItemFxNothing : public testing::TestWithParam<NothingCase> {};

TEST_P(ItemFxNothing, BooksNothingAndReturns0) {
  const NothingCase& c = GetParam();
  ItemWorld t;
  QvTestBattleRomInstall install(t.rom, c.romLen);
  QvBattleFrameRig rig;
  QvBattleContext* ctx = rig.ctx.get();
  ctx->targetCount = 1;
  ctx->targets[0] = 1;
  // Nonzero leftovers show that a refusal still clears the first target's totals, while the byte
  // at 0xB18C keeps its 0x77.
  ctx->targetDamage[0] = 5;
  ctx->targetMpHeal[0] = 5;
  rig.Set(0xB18C, 0x77);
  EXPECT_EQ(QvBattleItemFx(ctx, c.target, c.item), 0) << c.what;
  EXPECT_EQ(ctx->targetDamage[0], 0) << c.what;
  EXPECT_EQ(ctx->targetMpHeal[0], 0) << c.what;
  EXPECT_EQ(ctx->targetHit[0], 0) << c.what;
  EXPECT_EQ(rig.Get(0xB18C), 0x77) << c.what;
}

// A length of -1 installs the whole image and 0 none. The last case stops one byte short of the
// record's end.
INSTANTIATE_TEST_SUITE_P(
    Refused, ItemFxNothing,
    testing::Values(NothingCase{"item 188 has no effect record", 188, 1, -1},
                    NothingCase{"a first target above 10", 190, 11, -1},
                    NothingCase{"no ROM image", 190, 1, 0},
                    // The record of item 190 ends at 0x0C05CC + 8 + 4.
                    NothingCase{"an image that ends inside the record", 190, 1, 0x0C05CC + 8 + 3}),
    [](const testing::TestParamInfo<NothingCase>& i) { return "case" + std::to_string(i.index); });

TEST(ItemTrace, PrintsTheTargetsStateUnderTheTrace) {
  QvBattleFrameRig rig;
  setenv("QV_BATTLE_TRACE", "1", 1);
  QvBattleTraceTestReset();
  rig.ctx->frame = 12;
  const uint32_t rec = QvBattleCmbOffset(1);
  rig.Set(rec + 3, 40);
  rig.Set(rec + 5, 90);
  rig.Set(rec + 7, 3);
  rig.Set(rec + 9, 8);
  rig.Set(rec + 0x1D, 0x80);
  testing::internal::CaptureStderr();
  QvBattleItemTrace(rig.ctx.get(), 1, 0xC0);
  // Target 11 is out of range and adds no line to the expected output.
  QvBattleItemTrace(rig.ctx.get(), 11, 0xC0);
  const std::string out = testing::internal::GetCapturedStderr();
  unsetenv("QV_BATTLE_TRACE");
  QvBattleTraceTestReset();
  // The target counts as dead with 40 HP left, as its first status byte holds 0x80.
  EXPECT_EQ(out, "itemfx f12 id=C0 tgt=1 curHP=40/90 curMP=3/8 st=80/00/00 dead=1\n");
}

}  // namespace
