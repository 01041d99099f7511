// The line-effect records' commit, the scripts' palette and shake op and the
// health palette.
#include "battle/effect_palettes.h"

#include <gtest/gtest.h>

#include "battle/battle_wram.h"
#include "support/battle_frame_rig.h"
#include "support/battle_rom_fixture.h"
#include "support/synthetic_rom.h"

namespace {

struct Pal : QvBattleFrameRig {
  Pal() : QvBattleFrameRig(1, 1) {}
  // The pending records tagged by their first bytes.
  void Pending() {
    Set(0xCCC1, 0xA1);
    Set(0xCCCD, 0xB1);
    Set(0xCCD9, 0xC1);
  }
};

// Held, 0x81 commits A and B and leaves C pending; the next frame takes C.
TEST(PalCommit, AHeldRecordCWaitsOneCommit) {
  Pal p;
  p.Pending();
  p.Set(0xCCE5, 0x81);
  QvBfxPalHoldRaise();
  QvBfxPalCommit(p.ctx.get());
  EXPECT_EQ(p.Get(0x0580), 0xA1);
  EXPECT_EQ(p.Get(0x058C), 0xB1);
  EXPECT_EQ(p.Get(0x0598), 0);
  EXPECT_EQ(p.Get(0xCCE5), 0x80);
  QvBfxPalCommit(p.ctx.get());
  EXPECT_EQ(p.Get(0x0598), 0xC1);
  EXPECT_EQ(p.Get(0xCCE5), 0);
}

// Unheld, record C goes first; a count of two keeps committing A and B.
TEST(PalCommit, RecordCFirstAndTwoRequestsKeepCommitting) {
  Pal p;
  p.Pending();
  p.Set(0xCCE5, 0x82);
  QvBfxPalCommit(p.ctx.get());
  EXPECT_EQ(p.Get(0x0598), 0xC1);
  EXPECT_EQ(p.Get(0x0580), 0);
  EXPECT_EQ(p.Get(0xCCE5), 0x02);
  for (int k = 0; k < 3; k++) {
    p.Set(0x0580, 0);
    QvBfxPalCommit(p.ctx.get());
    EXPECT_EQ(p.Get(0x0580), 0xA1) << k;
    EXPECT_EQ(p.Get(0xCCE5), 0x02) << k;
  }
}

QvTestRom OpRom() {
  QvTestRom rom = QvTestRomMake();
  for (int32_t i = 0; i < 64; i++) QvTestRomPut8(rom, 0x0EF0E6 + i, uint8_t(0x10 + i));
  for (int32_t i = 0; i < 32; i++) QvTestRomPut8(rom, 0x0EF126 + i, uint8_t(0x60 + i));
  for (int32_t i = 0; i < 16; i++) QvTestRomPut8(rom, 0x0EF146 + i, uint8_t(0x90 + i));
  return rom;
}

// Packet k = 2: A's bytes 1-8 from 0x0EF0E6 + 32, B's from + 8 more; the
// mode, the low operand bits, the tick and period pairs and the steps.
TEST(PalShakeOp, BuildsRecordsAAndBAndCountsTheRequest) {
  QvTestRom rom = OpRom();
  QvTestBattleRomInstall install(rom);
  Pal p;
  p.Set(0x0053, 0x20);
  p.Set(0x0054, 0x0D);  // g = 4, h = 2, low bits 5
  QvBfxPalShakeOp(p.ctx.get());
  EXPECT_EQ(p.Get(0xCCC1), 0x40);
  EXPECT_EQ(p.Get(0xCCC2), 0x10 + 32);
  EXPECT_EQ(p.Get(0xCCC1 + 8), 0x10 + 39);
  EXPECT_EQ(p.Get(0xCCCD + 1), 0x10 + 40);
  EXPECT_EQ(p.Get(0xCCC1 + 6), 5);
  EXPECT_EQ(p.Get(0xCCCD + 6), 5);
  EXPECT_EQ(p.Get(0xCCC1 + 4), 0x64);
  EXPECT_EQ(p.Get(0xCCC1 + 5), 0x65);
  EXPECT_EQ(p.Get(0xCCCD + 4), 0x66);
  EXPECT_EQ(p.Get(0xCCCD + 5), 0x67);
  EXPECT_EQ(p.Get(0xCCC1 + 3), 0x92);
  EXPECT_EQ(p.Get(0xCCCD + 3), 0x93);
  EXPECT_EQ(p.Get(0xCCE5), 1);
}

// Bits 7 and 6 of the operand on the limit bytes (+7, +8).
TEST(PalShakeOp, TheLimitBytesByBitsSevenAndSix) {
  struct Case {
    uint8_t d;
    uint8_t a7, a8, mode;
  };
  // ROM bytes for k = 0: A+7 = 0x16, A+8 = 0x17 as built; with A+8 zeroed
  // in the ROM to show the 0x80 fill.
  const Case cases[] = {
      {0x00, 0x16, 0x00, 0x40},
      {0x80, 0x80, 0x00, 0x40},
      {0xC0, 0x80, 0x16, 0x50},
      {0x40, 0x00, 0x16, 0x50},
  };
  for (const Case& c : cases) {
    QvTestRom rom = OpRom();
    QvTestRomPut8(rom, 0x0EF0E6 + 7, 0);  // A+8
    QvTestBattleRomInstall install(rom);
    Pal p;
    p.Set(0x0054, c.d);
    QvBfxPalShakeOp(p.ctx.get());
    EXPECT_EQ(p.Get(0xCCC1 + 7), c.a7) << int(c.d);
    EXPECT_EQ(p.Get(0xCCC1 + 8), c.a8) << int(c.d);
    EXPECT_EQ(p.Get(0xCCC1), c.mode) << int(c.d);
  }
}

// Selector 4 stops the shake and sets it up again, 5 only stops it, above
// 5 nothing; without a ROM nothing at all.
TEST(PalShakeOp, TheShakeSelectorsAndNoRom) {
  Pal none;
  none.Set(0x0053, 0x00);
  QvBfxPalShakeOp(none.ctx.get());
  EXPECT_EQ(none.Get(0xCCE5), 0);
  QvTestRom rom = QvTestRomMake();
  QvTestRomPut8(rom, 0x11F69C, 6);
  QvTestBattleRomInstall install(rom);
  for (uint8_t s : {0x40, 0x50, 0x60}) {
    Pal p;
    p.Set(0xCCB8, 1);
    p.Set(0x0053, s);
    p.Set(0x0054, 0x01);
    QvBfxPalShakeOp(p.ctx.get());
    EXPECT_EQ(p.Get(0xCCB0), s == 0x40 ? 1 : 0) << int(s);
    EXPECT_EQ(p.Get(0xCCB3), s == 0x40 ? 6 : 0) << int(s);
    EXPECT_EQ(p.Get(0xCCB8), s == 0x60 ? 1 : 0) << int(s);
    EXPECT_EQ(p.Get(0xCCE5), 0) << int(s);
  }
}

// Stage colours: stage u's 14 colours at 0x10FBE2 + the word at
// 0x11E9EF + 2u; row indexes at 0x11EA21.
QvTestRom HpRom() {
  QvTestRom rom = QvTestRomMake();
  for (int32_t u = 0; u <= 8; u++) {
    QvTestRomPut16(rom, 0x11E9EF + 2 * u, uint16_t(0x40 * u));
    for (int32_t k = 0; k < 14; k++) QvTestRomPut16(rom, 0x10FBE2 + 0x40 * u + 2 * k, uint16_t(u * 0x0421));
  }
  for (int32_t i = 0; i < 256; i++) QvTestRomPut8(rom, 0x0EE08E + i, uint8_t(i));
  return rom;
}

struct StageCase {
  uint16_t health, most;
  uint8_t stage;
};

// The stage is one plus the whole eighths the health reaches, at most 8.
TEST(HpPalStep, TheStageFollowsTheEighthsOfTheFirstEnemysHealth) {
  QvTestRom rom = HpRom();
  QvTestBattleRomInstall install(rom);
  const StageCase cases[] = {{0, 800, 1}, {99, 800, 1}, {100, 800, 2}, {399, 800, 4}, {400, 800, 5}, {800, 800, 8}};
  for (const StageCase& c : cases) {
    Pal p;
    p.Set(0x2A21, 1);
    p.Set16(0x5FB0, c.health);
    p.Set16(0x5FB2, c.most);
    p.Set(0xCE0C, c.stage);  // already there: no fade
    QvBfxHpPalStep(p.w);
    EXPECT_EQ(p.Get(0xCE0B), c.stage) << c.health;
    EXPECT_EQ(p.Get(0xCE0A), 0) << c.health;
  }
}

// From stage 8 at low health the stage moves one step (to 7) and the
// colours fade a unit a frame for 32 frames; a forced stage jumps at once
// and still fades over 32 frames.
TEST(HpPalStep, StagesMoveOneAtATimeAndFadeOverThirtyTwoFrames) {
  QvTestRom rom = HpRom();
  QvTestBattleRomInstall install(rom);
  for (bool forced : {false, true}) {
    Pal p;
    p.Set(0x2A21, 1);
    p.Set16(0x5FB0, 0);
    p.Set16(0x5FB2, 800);
    p.Set(0xCE0C, 8);
    p.Set(0xCE10, 1);
    if (forced) p.Set(0xCE0E, 0x80 | 2);
    QvBfxHpPalStep(p.w);
    const uint8_t want = forced ? 2 : 7;
    EXPECT_EQ(p.Get(0xCE0C), want);
    EXPECT_EQ(p.Get(0xCE0A), 1);
    // The first frame: loaded from stage 8 (8 a component), one unit toward.
    EXPECT_EQ(p.Get16(0xCDCC), uint16_t(7 * 0x0421));
    int32_t frames = 1;
    while (p.Get(0xCE0A) && frames < 40) {
      QvBfxHpPalStep(p.w);
      frames++;
    }
    EXPECT_EQ(frames, 32);
    EXPECT_EQ(p.Get16(0xCDCC), uint16_t(want * 0x0421));
    EXPECT_EQ(p.Get16(0xCDE8), uint16_t(want * 0x0421));  // the copy beside it
    EXPECT_EQ(p.Get16(0x20A2), uint16_t(want * 0x0421));
    EXPECT_EQ(p.Get16(0x22A2 + 64), uint16_t(want * 0x0421));
  }
}

// The line table moves four bytes every four frames and stands while held;
// nothing without the battle's bit or a ROM.
TEST(HpPalStep, TheLineTableAdvancesEveryFourFrames) {
  QvTestRom rom = HpRom();
  {
    Pal p;
    p.Set(0x2A21, 1);
    QvBfxHpPalStep(p.w);  // no ROM yet
    EXPECT_EQ(p.Get(0xCDC7), 0);
  }
  QvTestBattleRomInstall install(rom);
  Pal p;
  p.Set(0x2A21, 1);
  p.Set(0xCDC7, 4);
  QvBfxHpPalStep(p.w);
  EXPECT_EQ(p.Get(0xCD47), 4);
  EXPECT_EQ(p.Get(0xCD47 + 127), 4 + 127);
  EXPECT_EQ(p.Get(0xCDC7), 5);
  p.Set(0xCDC8, 1);
  QvBfxHpPalStep(p.w);
  EXPECT_EQ(p.Get(0xCD47 + 127), 0);
  Pal off;
  off.Set(0xCDC7, 4);
  QvBfxHpPalStep(off.w);
  EXPECT_EQ(off.Get(0xCDC7), 4);
}

}  // namespace
