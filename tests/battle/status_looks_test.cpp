/*
 * Checks how status bits become a look and how that look is shown. The look set walks a list in
 * ROM and writes a class to 0xA440 and a code to 0xA441 + c. The icon update compares that code
 * with the last one handled, at 0xA44C + c, and on a change arms an animated icon or marks a
 * palette tint. The tick then steps the icon frames and the cycle steps the tint colours. The
 * sweep runs set and update for the combatants present, and the mark reset spoils the latched
 * codes so that the next update acts again.
 */
#include <gtest/gtest.h>

#include "battle/battle_wram.h"
#include "battle/screen_bits.h"
#include "support/battle_frame_rig.h"
#include "support/battle_rom_fixture.h"
#include "support/screen_bits_rom.h"

namespace {

struct Looks {
  QvBattleFrameRig rig;
  QvBattleContext* ctx = rig.ctx.get();
  QvWram* w = rig.w;
  Looks() {
    // Here 1 means present, and all eleven are present until a test clears one.
    for (uint32_t c = 0; c < 11; c++) Set(0x96F5 + c, 1);
  }
  uint8_t Get(uint32_t off) const { return QvBattleRd8(w, off); }
  uint16_t Get16(uint32_t off) const { return QvBattleRd16(w, off); }
  void Set(uint32_t off, uint32_t v) { QvBattleWr8(w, off, v); }
  void Set16(uint32_t off, uint32_t v) { QvBattleWr16(w, off, v); }
  void Code(int32_t c, uint8_t code) { Set(0xA441 + uint32_t(c), code); }
  uint8_t On(int32_t c) const { return Get(0xA48E + uint32_t(c)); }
  uint8_t Grp(int32_t c) const { return Get(0xA4D0 + uint32_t(c)); }
};

QvTestRom PeriodRom() {
  QvTestRom rom = QvTestRomMake();
  // Each group gets its own period, so a wrong table index shows. Groups count from 0x10, so group
  // 0x30 is index 2 with period 12.
  for (int32_t g = 0; g < 7; g++) QvTestIconPeriod(rom, g, uint8_t(10 + g));
  return rom;
}

TEST(IconUpdate, EachLookCodeArmsItsGroupOrMarksTheTint) {
  QvTestBattleRomInstall image(PeriodRom());
  const struct {
    uint8_t code;
    uint8_t group;  // 0: no icon
    uint8_t tint;   // $A46D after the update
  } cases[] = {{1, 0x10, 0},  {2, 0x10, 0},  {10, 0x10, 0}, {3, 0x20, 0}, {4, 0x30, 0},  {5, 0x40, 0},
               {8, 0x50, 0},  {9, 0x60, 0},  {14, 0x70, 0}, {6, 0, 1},    {7, 0, 1},     {11, 0, 1},
               {12, 0, 1},    {13, 0, 1},    {0, 0, 0},     {0x80, 0, 0}, {0x85, 0, 0}};
  for (const auto& k : cases) {
    // A new Looks per case keeps one code's icon or tint from leaking into the next.
    Looks l;
    const int32_t c = 4;
    l.Set(0xA483 + 4, 9);  // cleared with the icon
    l.Code(c, k.code);
    // 0x55 is none of the codes tested, so the update sees a change each time, even for code 0.
    l.Set(0xA44C + 4, 0x55);
    QvBattleHudIconUpdate(l.ctx, c);
    EXPECT_EQ(l.Get(0xA44C + 4), k.code) << int(k.code);
    EXPECT_EQ(l.On(c), k.group ? 1 : 0) << int(k.code);
    EXPECT_EQ(l.Get(0xA46D + 4), k.tint) << int(k.code);
    if (k.group) {
      EXPECT_EQ(l.Grp(c), k.group) << int(k.code);
      EXPECT_EQ(l.Get(0xA4C5 + 4), 10 + (k.group >> 4) - 1) << int(k.code);
      EXPECT_EQ(l.Get(0xA4BA + 4), 1) << int(k.code);
      // Timer 1 and frame 0xFF are the armed state: the next tick runs the timer out and steps the
      // frame to 0.
      EXPECT_EQ(l.Get(0xA4DB + 4), 0xFF) << int(k.code);
    }
    // Group 0x10 keeps what the icon clear would have cleared.
    EXPECT_EQ(l.Get(0xA483 + 4), k.group == 0x10 ? 9 : 0) << int(k.code);
    EXPECT_EQ(l.Get(0xA478 + 4), k.code == 3 ? 1 : 0) << int(k.code);
  }
}

TEST(IconUpdate, NothingForTheSameCodeAnAbsentCombatantOrCodesPast15) {
  QvTestBattleRomInstall image(PeriodRom());
  Looks l;
  l.Code(1, 4);
  // The latch already equals the code, so neither the icon nor the tint position at 0xA499 may be
  // touched.
  l.Set(0xA44C + 1, 4);
  l.Set(0xA499 + 1, 6);
  QvBattleHudIconUpdate(l.ctx, 1);
  EXPECT_EQ(l.On(1), 0);
  EXPECT_EQ(l.Get(0xA499 + 1), 6);
  l.Set(0x96F5 + 2, 0);
  l.Code(2, 4);
  QvBattleHudIconUpdate(l.ctx, 2);
  // An absent combatant is not latched either, so its code still counts as new once it is present.
  EXPECT_EQ(l.Get(0xA44C + 2), 0);
  l.Code(3, 0x20);
  l.Set(0xA48E + 3, 1);
  QvBattleHudIconUpdate(l.ctx, 3);
  EXPECT_EQ(l.Get(0xA44C + 3), 0x20);  // latched, its icon state cleared
  EXPECT_EQ(l.On(3), 0);
  QvBattleHudIconUpdate(l.ctx, 11);  // out of range: nothing
}

TEST(IconUpdate, APeriodOfOneWithoutAnImage) {
  Looks l;
  l.Code(5, 9);
  QvBattleHudIconUpdate(l.ctx, 5);
  EXPECT_EQ(l.Grp(5), 0x60);
  // Without an image the period falls back to 1.
  EXPECT_EQ(l.Get(0xA4C5 + 5), 1);
}

TEST(IconClear, RestoresTheSeatsPaletteSlot) {
  Looks l;
  for (uint32_t i = 0; i < 64; i++) {
    // Each byte differs, so a copy from the wrong place would show.
    l.Set(0x2100 + i, 0x80 + i);
    l.Set(0x2300 + i, 0x11);
  }
  l.Set(0x993C + 1, 0x12);  // slot 2
  for (uint32_t base : {0xA483u, 0xA48Eu, 0xA457u, 0xA46Du, 0xA478u}) l.Set(base + 1, 1);
  QvBattleHudIconClear(l.ctx, 1);
  for (uint32_t base : {0xA483u, 0xA48Eu, 0xA457u, 0xA46Du, 0xA478u}) EXPECT_EQ(l.Get(base + 1), 0);
  // Slot 2 starts at 2 x 16 = 32 and 26 bytes, or 13 colours, are restored. Bytes 31 and 58 lie
  // just outside and must keep 0x11.
  EXPECT_EQ(l.Get(0x2300 + 31), 0x11);
  EXPECT_EQ(l.Get(0x2300 + 32), 0x80 + 32);
  EXPECT_EQ(l.Get(0x2300 + 57), 0x80 + 57);
  EXPECT_EQ(l.Get(0x2300 + 58), 0x11);
  // An enemy has no seat palette.
  l.Set(0x2300 + 32, 0x11);
  QvBattleHudIconClear(l.ctx, 5);
  EXPECT_EQ(l.Get(0x2300 + 32), 0x11);
}

TEST(IconTick, FramesStepAtThePeriodFromTheArmedState) {
  Looks l;
  const uint32_t c = 7;
  l.Set(0xA48E + c, 1);
  l.Set(0xA4DB + c, 0xFF);
  l.Set(0xA4BA + c, 1);
  l.Set(0xA4C5 + c, 2);
  // Period 2 holds each frame for two ticks. The first tick gives frame 0 at once because the
  // timer started at 1, and after frame 3 comes 0 again.
  const uint8_t frames[] = {0, 0, 1, 1, 2, 2, 3, 3, 0, 0};
  for (uint8_t want : frames) {
    QvBattleHudIconTick(l.ctx);
    EXPECT_EQ(l.Get(0xA4DB + c), want);
  }
  // Either of the bytes 0xA013 and 0xA0FE holds the animation, and the timer does not count down
  // meanwhile.
  l.Set(0xA013, 1);
  const uint8_t timer = l.Get(0xA4BA + c);
  QvBattleHudIconTick(l.ctx);
  EXPECT_EQ(l.Get(0xA4BA + c), timer);
  l.Set(0xA013, 0);
  l.Set(0xA0FE, 1);
  QvBattleHudIconTick(l.ctx);
  EXPECT_EQ(l.Get(0xA4BA + c), timer);
}

TEST(ActionMarkReset, ForcesEveryLookAgain) {
  Looks l;
  l.Set(0xAE94, 0xFF);
  QvBattleActionMarkReset(l.ctx);
  EXPECT_EQ(l.Get(0xA0B3), 0x40);
  for (uint32_t c = 0; c < 11; c++) EXPECT_EQ(l.Get(0xA44C + c), 0x55);
  // 0xA457 is the byte just past the eleven latches and shows that the fill stops in time.
  EXPECT_EQ(l.Get(0xA457), 0);
}

// A look list: status byte +0x1D bit 0 -> code 4 class 1; +0x1E bit 1 ->
// code 9 class 0xFF; +0x1D bit 2 -> code 0x80 (no code) class 5; the end.
QvTestRom LookRom(int32_t endAt = 3) {
  QvTestRom rom = QvTestRomMake();
  QvTestStatusLook(rom, 0, 0, 0x01, 4, 1);
  QvTestStatusLook(rom, 1, 1, 0x02, 9, 0xFF);
  QvTestStatusLook(rom, 2, 0, 0x04, 0x80, 5);
  QvTestStatusLook(rom, endAt, 0x80, 0, 0, 0);
  // Gives each combatant the address of its status record, 128 bytes apart, matching Rec below.
  for (int32_t c = 0; c < 11; c++) QvTestStatusLookRecord(rom, c, uint16_t(0x5E2D + 128 * c));
  return rom;
}

uint32_t Rec(int32_t c) { return 0x5E2D + 128u * uint32_t(c); }

TEST(StatusLookSet, TheFirstMatchingEntryGivesClassAndCode) {
  QvTestBattleRomInstall image(LookRom());
  // The fourth case takes two steps: entry 1 matches through +0x1E but is passed over because
  // 0xA0A7 is set, and entry 2 then matches through +0x1D bit 2. Its code 0x80 is stored as 0xFF
  // and its class 5 is kept.
  const struct {
    uint8_t b1d, b1e, a0a7, a09b;
    int32_t cls;
    uint8_t code;
  } cases[] = {
      {0x00, 0x00, 0, 0, 3, 0xFF},  // none: class 3, no code
      {0x01, 0x02, 0, 0, 1, 4},     // the first wins
      {0x00, 0x02, 0, 0, 3, 9},     // class 0xFF reads as 3
      {0x04, 0x02, 1, 0, 5, 0xFF},  // ... or is skipped with $A0A7: the next entry, without a code
      {0x00, 0x00, 0, 1, 0, 0xFF},  // $A09B: class 0 by default
  };
  for (const auto& k : cases) {
    Looks l;
    const int32_t c = 5;
    l.Set(Rec(c) + 0x1D, k.b1d);
    l.Set(Rec(c) + 0x1E, k.b1e);
    l.Set(0xA0A7, k.a0a7);
    l.Set(0xA09B + 5, k.a09b);
    EXPECT_EQ(QvBattleStatusLookSet(l.ctx, c), k.cls) << int(k.b1d) << "/" << int(k.b1e);
    EXPECT_EQ(l.Get(0xA440), k.cls);
    EXPECT_EQ(l.Get(0xA441 + 5), k.code) << int(k.b1d) << "/" << int(k.b1e);
    // The walk leaves the address of the combatant's record at 0x00A2.
    EXPECT_EQ(l.Get16(0x00A2), Rec(c));
  }
}

TEST(StatusLookSet, TheEndMarkerGivesTheSpecialLook) {
  QvTestBattleRomInstall image(LookRom());
  Looks l;
  // No status bit matches, so the walk reaches the end marker. With +0x02 of the record set to 1
  // that gives class 0x12 instead of the plain class 3.
  l.Set(Rec(1) + 0x02, 1);
  l.Set(0xA44C + 1, 0);
  EXPECT_EQ(QvBattleStatusLookSet(l.ctx, 1), 0x12);
  EXPECT_EQ(l.Get(0xA441 + 1), 0x80);
  EXPECT_EQ(l.Get(0x968C + 1), 0xFF);
  EXPECT_EQ(l.Get(0xA440), 0x12);
  l.Set(0xA09B + 1, 1);
  EXPECT_EQ(QvBattleStatusLookSet(l.ctx, 1), 0);
  // The 0 is what the call before left in 0xA440; nothing is worked out for combatant 11.
  EXPECT_EQ(QvBattleStatusLookSet(l.ctx, 11), 0);  // past 10: $A440
}

TEST(StatusLookSet, TheWalkGoesOnPastManyEntriesToItsEndMarker) {
  // Twenty entries that never match sit before the match and the end.
  QvTestRom rom = QvTestRomMake();
  // Byte 2 is +0x1F, which stays 0 here, so these entries cannot match.
  for (int32_t i = 0; i < 20; i++) QvTestStatusLook(rom, i, 2, 0x80, 1, 1);
  QvTestStatusLook(rom, 20, 0, 0x10, 7, 2);
  QvTestStatusLook(rom, 21, 0x80, 0, 0, 0);
  QvTestStatusLook(rom, 22, 0, 0x10, 8, 4);  // after the end: never read
  QvTestBattleRomInstall image(rom);
  Looks l;
  l.Set(Rec(3) + 0x1D, 0x10);
  EXPECT_EQ(QvBattleStatusLookSet(l.ctx, 3), 2);
  EXPECT_EQ(l.Get(0xA441 + 3), 7);
  // With the bit gone the walk runs on to the marker at entry 21 and ends with class 3 and no
  // code.
  l.Set(Rec(3) + 0x1D, 0);
  EXPECT_EQ(QvBattleStatusLookSet(l.ctx, 3), 3);
  EXPECT_EQ(l.Get(0xA441 + 3), 0xFF);
}

TEST(StatusLookSet, AListCutByTheImagesEndStopsThere) {
  QvTestRom rom = QvTestRomMake();
  QvTestStatusLook(rom, 0, 2, 0x80, 1, 1);
  QvTestStatusLook(rom, 1, 0, 0x10, 7, 2);  // its last byte lies past the cut
  // Entries are four bytes long, so seven bytes hold entry 0 and only three bytes of entry 1. That
  // entry must not match, although its bit is set below.
  QvTestBattleRomInstall image(rom, 0x0CF77F + 7);
  Looks l;
  l.Set(Rec(3) + 0x1D, 0x10);
  EXPECT_EQ(QvBattleStatusLookSet(l.ctx, 3), 3);
  EXPECT_EQ(l.Get(0xA441 + 3), 0xFF);
}

TEST(StatusLookSweep, SetsEveryPresentLookAndUpdatesTheIcons) {
  QvTestRom rom = LookRom();
  for (int32_t g = 0; g < 7; g++) QvTestIconPeriod(rom, g, 3);
  QvTestBattleRomInstall image(rom);
  Looks l;
  // The sweep has to hand this byte back unchanged.
  l.Set(0x99D9, 0x42);
  l.Set(0x96F5 + 6, 0);
  for (int32_t c = 0; c < 11; c++) {
    l.Set(Rec(c) + 0x1D, 1);  // code 4: group 0x30
    l.Code(c, 0xFF);
    l.Set(0xA44C + uint32_t(c), 0x55);
  }
  QvBattleStatusLookSweep(l.ctx);
  EXPECT_EQ(l.Get(0x99D9), 0x42);
  EXPECT_EQ(l.Get(0xA102), 1);
  for (int32_t c = 0; c < 11; c++) {
    if (c == 6) {
      // The absent combatant keeps its old code, although its status bit is set like the others.
      EXPECT_EQ(l.Get(0xA441 + 6), 0xFF);
      continue;
    }
    EXPECT_EQ(l.Get(0xA441 + uint32_t(c)), 4) << c;
    EXPECT_EQ(l.Grp(c), 0x30) << c;
  }
}

TEST(TintCycle, WritesTheSeatsTintColoursAndWrapsAfter122) {
  QvTestRom rom = QvTestRomMake();
  // Code 6 starts at offset 0x10 of the colour data, and the position at 0xA499 is added to it in
  // steps of two bytes.
  QvTestTintStart(rom, 6, 0x0010);
  QvTestTintColour(rom, 0x10 + 120, 0x1234);
  QvTestTintColour(rom, 0x10 + 122, 0x4321);
  QvTestTintColour(rom, 0x10 + 0, 0x7FFF);
  QvTestBattleRomInstall image(rom);
  Looks l;
  l.Code(1, 0x86);  // bit 7 is dropped for the start
  l.Set(0xA46D + 1, 1);
  l.Set(0x993C + 1, 2);
  l.Set(0xA499 + 1, 120);
  QvBattleHudTintCycle(l.ctx);
  // Palette slot 2 adds 2 x 16 = 32. The two words read here, at 0x2302 and 0x2318 plus 32, both
  // carry the current colour.
  EXPECT_EQ(l.Get16(0x2302 + 32), 0x1234);
  EXPECT_EQ(l.Get16(0x2318 + 32), 0x1234);
  EXPECT_EQ(l.Get(0xA499 + 1), 122);
  QvBattleHudTintCycle(l.ctx);
  EXPECT_EQ(l.Get16(0x2302 + 32), 0x4321);
  // 122 is the last position: its colour is still written, and then the position returns to 0.
  EXPECT_EQ(l.Get(0xA499 + 1), 0);
  QvBattleHudTintCycle(l.ctx);
  EXPECT_EQ(l.Get16(0x2302 + 32), 0x7FFF);
  EXPECT_EQ(l.Get(0xA499 + 1), 2);
  // No palette slot, or the cycle held: nothing.
  l.Set(0x993C + 1, 8);
  QvBattleHudTintCycle(l.ctx);
  EXPECT_EQ(l.Get(0xA499 + 1), 2);
  l.Set(0x993C + 1, 2);
  l.Set(0xA101, 1);
  QvBattleHudTintCycle(l.ctx);
  EXPECT_EQ(l.Get(0xA499 + 1), 2);
}

}  // namespace
