// The damage numbers' rise offsets and the bounce of the sprite rows.
#include <gtest/gtest.h>

#include "battle/action_runner.h"
#include "battle/battle_wram.h"
#include "battle/context_none.h"
#include "data/table_registry.h"
#include "support/action_rom.h"
#include "support/battle_frame_rig.h"
#include "support/battle_rom_fixture.h"

namespace {

struct RiseRig {
  QvBattleFrameRig rig{3, 3};
  QvBattleContext* c;
  QvTestRom rom = QvTestRomMake();
  RiseRig() {
    c = rig.ctx.get();
    QvBattleNoneValues(c);
    // First table sums to -9: a number starts 9 rows down.
    QvTestActionRomRise(rom, {-4, -3, -2, -1, 0, 1}, {-8, 8});
  }
  // The offsets of slot s over ages 0..n-1, as the damage show and the
  // runner step it.
  std::vector<int32_t> Rise(int32_t s, int32_t index, int32_t n) {
    std::vector<int32_t> out;
    for (int32_t age = 0; age < n; age++) {
      c->dmgSlots[s].age = age;
      QvBattleDmgRiseStep(c, s, index);
      out.push_back(c->dmgSlots[s].rise);
    }
    return out;
  }
};

TEST(DmgRise, StartsBelowByTheWholeRiseAndClimbsStepByStep) {
  RiseRig r;
  QvTestBattleRomInstall guard(r.rom);
  r.c->dmgSlots[4].rise = 99;  // age 0 starts over
  EXPECT_EQ(r.Rise(4, 0, 9), (std::vector<int32_t>{9 - 4, 2, 0, -1, -1, 0, 0, 0, 0}));
  // The second table steps from the same start (the first table's sum).
  EXPECT_EQ(r.Rise(7, 1, 4), (std::vector<int32_t>{1, 9, 9, 9}));
}

TEST(DmgRise, EntryIsZeroAtTheEndMarkPastAge56AndWithoutTheImage) {
  RiseRig r;
  std::vector<int8_t> full(57);
  for (int32_t k = 0; k < 57; k++) full[size_t(k)] = int8_t(k % 2 ? -1 : 2);
  for (int32_t k = 0; k < 57; k++) QvTestRomPut8(r.rom, kQvTestRiseTable + k, uint8_t(full[size_t(k)]));
  QvTestRomPut8(r.rom, kQvTestRiseTable2 + 3, 0x80);
  QvTestRomPut8(r.rom, kQvTestRiseTable2 + 2, 0xF0);
  {
    QvTestBattleRomInstall guard(r.rom);
    EXPECT_EQ(QvBattleDmgRiseEntry(r.c, 0, 0), 2);
    EXPECT_EQ(QvBattleDmgRiseEntry(r.c, 0, 56), 2);
    EXPECT_EQ(QvBattleDmgRiseEntry(r.c, 0, 57), 0);  // the second table is not read on
    EXPECT_EQ(QvBattleDmgRiseEntry(r.c, 0, -1), 0);
    EXPECT_EQ(QvBattleDmgRiseEntry(r.c, 1, 2), -16);
    EXPECT_EQ(QvBattleDmgRiseEntry(r.c, 1, 3), 0);
    // A table without its end mark sums all 57 steps.
    r.c->dmgSlots[0].age = 0;
    QvBattleDmgRiseStep(r.c, 0, 0);
    EXPECT_EQ(r.c->dmgSlots[0].rise, -(29 * 2 - 28) + 2);
  }
  QvTestBattleRomInstall shortImage(r.rom, kQvTestRiseNeed - 1);
  EXPECT_EQ(QvBattleDmgRiseEntry(r.c, 0, 0), 0);
}

TEST(DmgRise, WithoutTheImageTakesTheFallbackTableHeldAtAge24) {
  RiseRig r;
  for (int32_t k = 0; k < 25; k++) qvBattleFxRiseDY[k] = uint8_t(-k);
  for (int32_t len : {0, kQvTestRiseNeed - 1}) {
    QvTestBattleRomInstall guard(r.rom, len);
    EXPECT_EQ(r.Rise(2, 0, 3), (std::vector<int32_t>{0, -1, -2}));
    for (int32_t age : {24, 25, 300}) {
      r.c->dmgSlots[2].age = age;
      QvBattleDmgRiseStep(r.c, 2, 1);
      EXPECT_EQ(r.c->dmgSlots[2].rise, -24) << age;
    }
  }
  for (int32_t k = 0; k < 25; k++) qvBattleFxRiseDY[k] = 0;
}

TEST(DmgRise, SlotOutsideTheElevenIsLeftAlone) {
  RiseRig r;
  QvTestBattleRomInstall guard(r.rom);
  QvBattleDmgRiseStep(r.c, 11, 0);
  QvBattleDmgRiseStep(r.c, -1, 0);
  QvBattleDmgRiseStep(nullptr, 0, 0);
  for (const QvBattleDmgSlot& d : r.c->dmgSlots) EXPECT_EQ(d.rise, 0);
}

TEST(RiseBounce, AddsEachCombatantsStepToItsFourSpriteRowsUntilTheEndMark) {
  RiseRig r;
  QvTestBattleRomInstall guard(r.rom);
  r.rig.Set(0xAC5A, 1);
  r.rig.Set(0xA0DC + 5, 1);  // combatant 5 takes the second table
  for (uint32_t k = 0; k < 4; k++) r.rig.Set(0x922E + 16 * 5 + 4 * k, 0x40);
  QvBattleRiseBounceStep(r.c);
  EXPECT_EQ(r.rig.Get(0xA3D2), 1);
  EXPECT_EQ(r.rig.Get(0xA0E7 + 0), 0xFC);
  EXPECT_EQ(r.rig.Get(0xA0E7 + 5), 0xF8);
  for (uint32_t k = 0; k < 4; k++) {
    EXPECT_EQ(r.rig.Get(0x922E + 4 * k), 0xFC) << k;
    EXPECT_EQ(r.rig.Get(0x922E + 16 * 10 + 4 * k), 0xFC) << k;
    EXPECT_EQ(r.rig.Get(0x922E + 16 * 5 + 4 * k), 0x38) << k;
    EXPECT_EQ(r.rig.Get(0x922E + 4 * k + 1), 0) << k;  // only the row's first byte
  }
  for (int i = 0; i < 5; i++) QvBattleRiseBounceStep(r.c);
  EXPECT_EQ(r.rig.Get(0xA3D2), 6);
  EXPECT_EQ(r.rig.Get(0xAC5A), 1);
  QvBattleRiseBounceStep(r.c);  // index 6: the end mark
  EXPECT_EQ(r.rig.Get(0xAC5A), 0);
  EXPECT_EQ(r.rig.Get(0xA3D2), 6);
  EXPECT_EQ(r.rig.Get(0x922E), uint8_t(-9));
  QvBattleRiseBounceStep(r.c);  // stopped
  EXPECT_EQ(r.rig.Get(0x922E), uint8_t(-9));
}

TEST(RiseBounce, WithoutTheImageStopsOnceNoNumberShows) {
  RiseRig r;
  r.rig.Set(0xAC5A, 1);
  r.c->dmgSlots[9].active = 1;
  QvBattleRiseBounceStep(r.c);
  EXPECT_EQ(r.rig.Get(0xAC5A), 1);
  EXPECT_EQ(r.rig.Get(0xA3D2), 0);
  r.c->dmgSlots[9].active = 0;
  QvBattleRiseBounceStep(r.c);
  EXPECT_EQ(r.rig.Get(0xAC5A), 0);
}

}  // namespace
