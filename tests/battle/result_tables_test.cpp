/*
 * Checks the battle's result tables in the work RAM image: damage entries from $AD9C, popup
 * entries from $B328 and target descriptors from $B192, each with four bytes to an entry. The
 * damage and popup cells are found by combatant plus eleven times a group byte, which the tests
 * put in the image first. The tests then call the table functions and read the bytes back, probing
 * the last valid cell and the one just past it.
 */
#include <gtest/gtest.h>

#include <memory>

#include "battle/attack_formula.h"
#include "battle/battle_wram.h"
#include "battle/context_none.h"
#include "field/wram.h"

namespace {

struct Tables : ::testing::Test {
  std::unique_ptr<QvWram> w{new QvWram{}};
  std::unique_ptr<QvBattleContext> ctx{new QvBattleContext{}};
  void SetUp() override {
    ctx->wram = w.get();
    QvBattleNoneValues(ctx.get());
  }
  uint8_t Get(uint32_t off) const { return QvBattleRd8(w.get(), off); }
  uint16_t Get16(uint32_t off) const { return QvBattleRd16(w.get(), off); }
  void Set(uint32_t off, uint8_t v) { QvBattleWr8(w.get(), off, v); }
};

TEST_F(Tables, DamageEntriesLandByGroupAndStopAtTheTablesEnd) {
  struct Case {
    uint8_t group;
    int32_t c;
    int written;
  } cases[] = {{0, 0, 1}, {0, 10, 1}, {1, 4, 1}, {3, 10, 1}, {4, 0, 0}, {0, 11, 0}, {0, -1, 0}};
  for (const Case& k : cases) {
    QvBattleDmgTableClear(w.get());
    // The clear stops after entry 43, the last of 4 groups of 11, so the four bytes of entry 44
    // are zeroed here. The scan below covers 45 entries, and group 4 with combatant 0 would land
    // in that last one.
    QvBattleFill(w.get(), 0xAE4C, 4, 0);
    Set(0xAD9B, k.group);
    QvBattleDmgEntrySet(w.get(), k.c, 0x1234, 3);
    const uint32_t off = 0xAD9C + 4u * uint32_t(k.c + 11 * k.group);
    if (k.written) {
      EXPECT_EQ(Get16(off), 0x1234) << int(k.group) << " " << k.c;
      EXPECT_EQ(Get(off + 2), 3);
    }
    int any = 0;
    for (uint32_t i = 0; i < 180; i++) any |= Get(0xAD9C + i);
    EXPECT_EQ(any != 0, k.written != 0) << int(k.group) << " " << k.c;
  }
}

// Bit 0x80 of the flags negates the value, so 40 is stored as 0xFFD8. Combatant 10 of group 2 is
// entry 32, the last one taken; group 3 gives entry 33, which is refused, though $AD89 still
// receives the word.
TEST_F(Tables, PopupsNegateHealsKeepTheFlagsAndStopAtEntry32) {
  struct Case {
    uint8_t effect;
    int32_t c, value, flags;
    uint16_t word;
    int written;
  } cases[] = {{0, 2, 40, 0x00, 40, 1},    {0, 2, 40, 0x80, uint16_t(-40), 1}, {1, 0, 7, 0xC0, uint16_t(-7), 1},
               {2, 10, 5, 0x20, 5, 1},      {3, 0, 5, 0, 5, 0}};
  for (const Case& k : cases) {
    QvBattleFill(w.get(), 0xB328, 136, 0);
    Set(0xB2C7, k.effect);
    QvBattlePopupSet(w.get(), k.c, k.value, k.flags);
    const uint32_t off = 0xB328 + 4u * uint32_t(k.c + 11 * k.effect);
    EXPECT_EQ(Get16(0xAD89), k.word);
    if (k.written) {
      EXPECT_EQ(Get16(off), k.word) << k.value;
      EXPECT_EQ(Get(off + 3), k.flags);
    } else {
      for (uint32_t i = 0; i < 136; i++) EXPECT_EQ(Get(0xB328 + i), 0) << i;
    }
  }
}

// The message bit 0x40 is added to $AE94 only when the bits match the kind: 0x40 for kind 1, 0x80
// for kind 0.
TEST_F(Tables, AMissBooksKindFiveAndFlag20AndKeepsTheAmount) {
  struct Case {
    int32_t kind;
    uint8_t bits;
    int message;
  } cases[] = {{1, 0x40, 1}, {1, 0x80, 0}, {0, 0x80, 1}, {0, 0x40, 0}, {0, 0, 0}};
  for (const Case& k : cases) {
    Set(0xAE94, 0x01);
    QvBattleWr16(w.get(), 0xAD89, 77);
    QvBattleWr16(w.get(), 0xB328 + 4 * 5, 9);
    QvBattleWr16(w.get(), 0xAD9C + 4 * 5, 9);
    QvBattleMissMark(ctx.get(), 5, k.bits, k.kind);
    EXPECT_EQ(Get16(0xAD9C + 4 * 5), 0);
    EXPECT_EQ(Get(0xAD9E + 4 * 5), 5);
    EXPECT_EQ(Get16(0xB328 + 4 * 5), 0);
    EXPECT_EQ(Get(0xB32B + 4 * 5), 0x20);
    EXPECT_EQ(Get16(0xAD89), 77);
    EXPECT_EQ(Get(0xAE94), k.message ? 0x41 : 0x01) << k.kind << " " << int(k.bits);
  }
}

// Slots are four bytes wide, so target 7 starts at byte 28 and the refused target 11 would start
// at 44.
TEST_F(Tables, TheDescriptorGoesToTheTargetsSlotOnly) {
  QvBattleFill(w.get(), 0xB18E, 4, 0);
  Set(0xB18E, 0x81);
  Set(0xB18F, 0x22);
  Set(0xB190, 0x40);
  QvBattleTargetDescSet(w.get(), 7);
  EXPECT_EQ(Get(0xB192 + 28), 0x81);
  EXPECT_EQ(Get(0xB192 + 29), 0x22);
  EXPECT_EQ(Get(0xB192 + 30), 0x40);
  QvBattleTargetDescSet(w.get(), 11);  // nobody: the byte after the table stays
  EXPECT_EQ(Get(0xB192 + 44), 0);
}

TEST_F(Tables, ClearEmptiesAllFourGroupsAndTheIndex) {
  QvBattleFill(w.get(), 0xAD9B, 178, 0xAA);
  QvBattleDmgTableClear(w.get());
  // One index byte and 44 entries of four bytes make 177; the byte after them is a guard.
  for (uint32_t i = 0; i < 177; i++) EXPECT_EQ(Get(0xAD9B + i), 0) << i;
  EXPECT_EQ(Get(0xAD9B + 177), 0xAA);
}

TEST_F(Tables, FillBooksAMissOrEachTargetsMagnitudeAndKind) {
  ctx->attackMissed = 1;
  ctx->targets[0] = 4;
  ctx->targetCount = 2;
  ctx->targets[1] = 5;
  // A miss books kind 5 for the first target only, even with two targets counted.
  QvBattleDmgTableFill(ctx.get());
  EXPECT_EQ(Get(0xAD9E + 16), 5);
  EXPECT_EQ(Get(0xAD9E + 20), 0);

  QvBattleDmgTableClear(w.get());
  ctx->attackMissed = 0;
  ctx->targetCount = 9;  // at most eight
  for (int32_t i = 0; i < 8; i++) {
    ctx->targets[i] = i + 3;
    // A negative damage is booked as its magnitude with kind 1, so -30 becomes 30; the positive
    // ones get kind 3.
    ctx->targetDamage[i] = i == 1 ? -30 : 10 * i + 1;
  }
  QvBattleDmgTableFill(ctx.get());
  for (int32_t i = 0; i < 8; i++) {
    const uint32_t at = 0xAD9C + 4u * uint32_t(ctx->targets[i]);
    EXPECT_EQ(Get16(at), i == 1 ? 30 : 10 * i + 1) << i;
    EXPECT_EQ(Get(at + 2), i == 1 ? 1 : 3) << i;
  }
}

}  // namespace
