// The live action's effect id, lead and extra frames, the party reach, the
// flash colours, the lethal marks and the tints.
#include <gtest/gtest.h>

#include "battle/action_runner.h"
#include "battle/battle_wram.h"
#include "battle/context_none.h"
#include "support/action_rom.h"
#include "support/battle_frame_rig.h"
#include "support/battle_rom_fixture.h"

namespace {

// The rig owns the context and c only borrows it, so c is good for as long as the rig lives. The
// context starts from its none values, which lets a test set just the fields it is about.
struct FxRig {
  QvBattleFrameRig rig{3, 3};
  QvBattleContext* c;
  FxRig() {
    c = rig.ctx.get();
    QvBattleNoneValues(c);
  }
};

// The two uint8_t fields go to $AE93 and $AE94 before the call. An fx of 255 is the answer for no
// effect.
struct FxCase {
  const char* what;
  int32_t actor, item, tech, isTech;
  uint8_t ae93, ae94;
  int32_t romLen;  // 0: no image, -1: whole
  int32_t fx;
};

class ActionFxId : public testing::TestWithParam<FxCase> {};

TEST_P(ActionFxId, ReadsByteSixOfTheActionsRecord) {
  const FxCase& k = GetParam();
  QvTestRom rom = QvTestRomMake();
  // The four records carry different effect ids, so the result tells which table and which entry
  // was read: 0x41 can only be item 12 and 0x44 only enemy tech 9.
  QvTestActionRomRecord(rom, kQvTestActionItem, 12, 3, 0x41);
  QvTestActionRomRecord(rom, kQvTestActionTech, 7, 4, 0x42);
  QvTestActionRomRecord(rom, kQvTestActionEnemy, 0x37, 5, 0x43);
  QvTestActionRomRecord(rom, kQvTestActionEnemy, 9, 5, 0x44);
  QvTestBattleRomInstall guard(rom, k.romLen);
  FxRig r;
  r.c->actor = k.actor;
  r.c->actionItemId = k.item;
  r.c->actionTechId = k.tech;
  r.c->actionIsTech = k.isTech;
  r.rig.Set(0xAE93, k.ae93);
  r.rig.Set(0xAE94, k.ae94);
  EXPECT_EQ(QvBattleActionFxId(r.c), k.fx) << k.what;
}

// Offset of the effect byte itself. An image of this length ends just before it, and one byte more
// takes it in, which the two cases at the edge use.
const int32_t kItem12Fx = QvTestActionRomRecordAt(kQvTestActionItem, 12) + 6;

// Actors 0 to 2 are the party and 3 to 10 the enemies, so -1 and 11 fall outside and give 255 even
// with a valid item. An item id of 0 means no item, after which the tech flag decides. A nonzero
// $AE94 suppresses a tech's effect for either side, except for enemy tech 0x37.
INSTANTIATE_TEST_SUITE_P(
    Cases, ActionFxId,
    testing::Values(FxCase{"party item wins over its tech", 0, 12, 7, 1, 0, 0, -1, 0x41},
                    FxCase{"party tech", 1, 0, 7, 1, 0, 0, -1, 0x42},
                    FxCase{"party attack has none", 2, 0, 0, 0, 0, 0, -1, 255},
                    FxCase{"enemy attack without tech flag", 3, 0, 0, 0, 9, 0, -1, 255},
                    FxCase{"enemy tech of $AE93", 4, 0, 0, 1, 9, 0, -1, 0x44},
                    FxCase{"$AE94 set means none", 4, 0, 0, 1, 9, 1, -1, 255},
                    FxCase{"$AE94 counts not for id 0x37", 4, 0, 0, 1, 0x37, 1, -1, 0x43},
                    FxCase{"$AE94 counts for a party tech too", 1, 0, 7, 1, 0, 2, -1, 255},
                    FxCase{"record past a short image's end", 0, 12, 0, 0, 0, 0, kItem12Fx, 255},
                    FxCase{"record's last byte inside", 0, 12, 0, 0, 0, 0, kItem12Fx + 1, 0x41},
                    FxCase{"no image", 1, 0, 7, 1, 0, 0, 0, 255},
                    FxCase{"no actor", -1, 12, 7, 1, 0, 0, -1, 255},
                    FxCase{"actor beyond the enemies", 11, 12, 7, 1, 0, 0, -1, 255}));

// The three bytes go to $2A21, $2C66 and $2C67; extra and lead are the expected results of two
// separate calls.
struct LeadCase {
  uint8_t fx;
  uint8_t b2a21, b2c66, b2c67;
  int32_t bare;
  int32_t extra, lead;
};

class ActionFxLead : public testing::TestWithParam<LeadCase> {};

TEST_P(ActionFxLead, GivesTheFramesBeforeTheEffect) {
  const LeadCase& k = GetParam();
  QvTestRom rom = QvTestRomMake();
  QvTestActionRomRecord(rom, kQvTestActionTech, 7, 4, k.fx);
  QvTestBattleRomInstall guard(rom);
  FxRig r;
  r.c->actor = 0;
  r.c->actionTechId = 7;
  r.c->actionIsTech = 1;
  r.c->actionBare = k.bare;
  r.rig.Set(0x2A21, k.b2a21);
  r.rig.Set(0x2C66, k.b2c66);
  r.rig.Set(0x2C67, k.b2c67);
  EXPECT_EQ(QvBattleActionFxExtra(r.c), k.extra) << int(k.fx);
  EXPECT_EQ(QvBattleActionFxLead(r.c), k.lead) << int(k.fx);
}

// For an ordinary effect the lead is 29 plus the extra frames: 29 + 31 = 60 and 29 + 15 = 44.
// Effects 123, 127, 134 and 255 have no extra frames and a lead of 21, while the neighbours 122
// and 128 are ordinary. In the bare case the two calls part ways: the extra still reads 31, but
// the lead stays at 21.
INSTANTIATE_TEST_SUITE_P(Cases, ActionFxLead,
                         testing::Values(LeadCase{50, 0, 0, 0, 0, 0, 29},      // ordinary
                                         LeadCase{50, 1, 0, 0, 0, 31, 60},     // $2A21 bit 0
                                         LeadCase{50, 1, 4, 0, 0, 31, 60},     // bit 0 wins
                                         LeadCase{50, 0, 4, 0, 0, 15, 44},     // $2C66 bit 2
                                         LeadCase{50, 0, 0, 4, 0, 15, 44},     // $2C67 bit 2
                                         LeadCase{50, 0, 0xFB, 0xFB, 0, 0, 29},  // other bits
                                         LeadCase{134, 1, 4, 4, 0, 0, 21},
                                         LeadCase{123, 1, 0, 0, 0, 0, 21},
                                         LeadCase{127, 1, 0, 0, 0, 0, 21},
                                         LeadCase{128, 1, 0, 0, 0, 31, 60},
                                         LeadCase{122, 0, 4, 0, 0, 15, 44},
                                         LeadCase{255, 1, 0, 0, 0, 0, 21},
                                         LeadCase{50, 1, 0, 0, 1, 31, 21}));  // bare: 21 whatever the effect

TEST(ActionFxLead, WithoutTheImageIsTheShortLead) {
  FxRig r;
  r.c->actor = 0;
  r.c->actionTechId = 7;
  // For an ordinary effect this bit would add 31 frames; with effect 255 it must add none.
  r.rig.Set(0x2A21, 1);
  EXPECT_EQ(QvBattleActionFxId(r.c), 255);
  EXPECT_EQ(QvBattleActionFxLead(r.c), 21);
  EXPECT_EQ(QvBattleActionFxExtra(r.c), 0);
}

TEST(ActionHitsParty, LooksAtTheCountedTargetsOrTheBareActionsArea) {
  FxRig r;
  // Seats 0 to 2 belong to the party, so 5 and 6 are enemies. The 1 in the third place matters
  // only once the count reaches 3.
  r.c->targetCount = 2;
  r.c->targets[0] = 5;
  r.c->targets[1] = 6;
  r.c->targets[2] = 1;  // not counted
  EXPECT_EQ(QvBattleActionHitsParty(r.c), 0);
  r.c->targetCount = 3;
  EXPECT_EQ(QvBattleActionHitsParty(r.c), 1);
  r.c->targets[2] = -1;  // none is no seat
  EXPECT_EQ(QvBattleActionHitsParty(r.c), 0);
  // A count larger than the list must be limited before the loop, or the search would read
  // whatever lies behind the targets.
  r.c->targetCount = 40;  // never past the list
  EXPECT_EQ(QvBattleActionHitsParty(r.c), 0);

  r.c->actionBare = 1;
  // A party seat in the target list would give 1 if the list were still consulted. The values 3
  // and 0xFF expect 0, so for a bare action the byte at $AC5C alone decides.
  r.c->targets[0] = 0;
  for (uint8_t v : {0, 1, 2, 3, 0xFF}) {
    r.rig.Set(0xAC5C, v);
    EXPECT_EQ(QvBattleActionHitsParty(r.c), v <= 2 ? 1 : 0) << int(v);
  }
}

TEST(ActionHurtFlash, SeatsZeroAndOneHaveTheirOwnColours) {
  EXPECT_EQ(QvBattleHurtFlashColour(0), 5);
  EXPECT_EQ(QvBattleHurtFlashColour(1), 6);
  // Any other number, the invalid -1 included, falls back to colour 1.
  for (int32_t c : {2, 3, 10, -1}) EXPECT_EQ(QvBattleHurtFlashColour(c), 1) << c;
}

TEST(ActionLethalMark, MarksTheSeatsADamageEntryFells) {
  FxRig r;
  struct Seat {
    uint16_t hp, value;
    uint8_t kind;
    uint8_t mark;
  };
  // Equal fells; one short does not; HP 0 is already down; a heal (kind 1) never.
  const Seat cases[][3] = {
      {{100, 100, 3, 1}, {100, 99, 3, 0}, {0, 5, 3, 0}},
      {{100, 500, 1, 0}, {1, 0xFFFF, 3, 1}, {7, 8, 5, 0}},
  };
  // A mark needs kind 3, HP above zero and a value of at least that HP. With 100 HP, 100 marks and
  // 99 does not. The value 0xFFFF has to be compared as unsigned, since as a signed number it
  // would be -1 and fell nobody. Kind 5 leaves no mark even though 8 exceeds the 7 HP.
  for (const auto& row : cases) {
    for (uint32_t s = 0; s < 3; s++) {
      QvBattleWr16(r.rig.w, QvBattleCmbOffset(int32_t(s)) + 3, row[s].hp);
      // Damage entries are four bytes apart, with the 16-bit value first and the kind at offset 2,
      // so seat 2 has its value at $ADA4 and its kind at $ADA6. The marks are single bytes in a
      // row from $A119.
      QvBattleWr16(r.rig.w, 0xAD9C + 4 * s, row[s].value);
      QvBattleWr8(r.rig.w, 0xAD9E + 4 * s, row[s].kind);
      r.rig.Set(0xA119 + s, 1 - row[s].mark);  // the old mark is overwritten
    }
    QvBattleLethalMark(r.rig.w);
    for (uint32_t s = 0; s < 3; s++) EXPECT_EQ(r.rig.Get(0xA119 + s), row[s].mark) << s;
  }
}

// Holds an image with one tint request in a plain and a variant form, and memory in which the
// saved palette row differs from both live rows. The image is not installed here; each test does
// that itself and chooses the length.
struct TintRig {
  QvTestRom rom = QvTestRomMake();
  FxRig r;
  const uint8_t plain[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const uint8_t variant[8] = {11, 12, 13, 14, 15, 16, 17, 18};
  TintRig() {
    QvTestActionRomTint(rom, plain, variant, 0x9C);
    for (uint32_t i = 0; i < 16; i++) {
      // The saved row gets A0 to AF while its copies at $2030 and $2230 start at zero, so a
      // restore that was skipped or stopped early is visible at the first wrong byte.
      r.rig.Set(0xCCEE + i, uint8_t(0xA0 + i));
      r.rig.Set(0x2030 + i, 0);
      r.rig.Set(0x2230 + i, 0);
    }
    // Bit 0 is set beforehand so that a load has to add bit 7 and keep the rest: 0x01 becomes
    // 0x81, not 0x80.
    r.rig.Set(0xCCE5, 0x01);
  }
  // The restore has two destinations, and both must receive the same 16 bytes.
  void ExpectRowRestored() {
    for (uint32_t i = 0; i < 16; i++) {
      EXPECT_EQ(r.rig.Get(0x2030 + i), 0xA0 + i);
      EXPECT_EQ(r.rig.Get(0x2230 + i), 0xA0 + i);
    }
  }
};

TEST(ActionTint, LeadLoadsTheRequestAfterRestoringThePaletteRow) {
  for (uint8_t variantBit : {0, 1}) {
    TintRig t;
    QvTestBattleRomInstall guard(t.rom);
    // Bit 0 of $2A21 chooses between the two forms: 0 loads the bytes 1 to 8, 1 loads 11 to 18.
    // The 0x9C at $CCD9 is the same for both.
    t.r.rig.Set(0x2A21, variantBit);
    QvBattleTintLead(t.r.rig.w);
    t.ExpectRowRestored();
    const uint8_t* want = variantBit ? t.variant : t.plain;
    for (uint32_t i = 0; i < 8; i++) EXPECT_EQ(t.r.rig.Get(0xCCDA + i), want[i]) << i;
    EXPECT_EQ(t.r.rig.Get(0xCCD9), 0x9C);
    EXPECT_EQ(t.r.rig.Get(0xCCE5), 0x81);
  }
}

TEST(ActionTint, NoLeadTintFlagOrAShortImageOnlyRestoresTheRow) {
  struct Case {
    uint8_t b2c6b;
    int32_t len;
  };
  // Three ways to keep the request from loading: bit 6 of $2C6B, an image one byte too short, and
  // no image. The row is still restored each time, so the restore may not depend on the image or
  // come after these checks.
  for (const Case k : {Case{0x40, -1}, Case{0, kQvTestLeadTint + 40}, Case{0, 0}}) {
    TintRig t;
    QvTestBattleRomInstall guard(t.rom, k.len);
    t.r.rig.Set(0x2C6B, k.b2c6b);
    QvBattleTintLoad(t.r.rig.w, kQvTestLeadTint);
    t.ExpectRowRestored();
    // The zero and the unchanged 0x01 show that a refused load writes no part of the request and
    // does not raise bit 7.
    EXPECT_EQ(t.r.rig.Get(0xCCDA), 0);
    EXPECT_EQ(t.r.rig.Get(0xCCE5), 0x01);
  }
  // One byte longer is enough.
  TintRig t;
  // The request needs 41 bytes from its start; with 40 the loop above expects nothing to load, so
  // the limit is pinned from both sides.
  QvTestBattleRomInstall guard(t.rom, kQvTestLeadTint + 41);
  QvBattleTintLoad(t.r.rig.w, kQvTestLeadTint);
  EXPECT_EQ(t.r.rig.Get(0xCCDA), 1);
  EXPECT_EQ(t.r.rig.Get(0xCCE5), 0x81);
}

}  // namespace
