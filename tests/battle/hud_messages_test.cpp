/*
 * Checks how the battle's HUD messages are opened, typed, measured and held, working on emulated
 * work RAM and small ROM images built by the tests. A test puts message text into an image,
 * installs it, builds the rig and opens a message, which leaves the table address, the entry and
 * the text pointer in RAM; posts then type glyphs into the pixel buffer until the end code. The
 * width is read through the same table address and entry, so these must be in RAM first, from an
 * open or set by hand. The wait codes depend on context fields alone and need no image.
 */
#include "battle/hud_messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/battle_msgbox.h"
#include "battle/battle_wram.h"
#include "support/battle_frame_rig.h"
#include "support/battle_msg_rom.h"
#include "support/battle_rom_fixture.h"
#include "support/temp_files.h"
#include "support/vwf_fixture.h"

namespace {

constexpr uint8_t kBlock = 0xA0;  // the fixture's 8-pixel block glyph

// A battle's message state as the staging leaves it: nothing shown, no box.
struct MsgRig {
  QvBattleFrameRig rig;
  // This pointer is taken from rig, so rig must stay declared above it: members are initialised in
  // declaration order, and swapped they would read a rig not yet built.
  QvBattleContext* ctx = rig.ctx.get();
  MsgRig() {
    // A frame well above 0 lets the wait cases place an action's start on either side of it, from
    // 69 (31 frames ago) to 103 (3 frames ahead).
    ctx->frame = 100;
    // 0xFF means no message is shown. Without it the first request could match the mark already in
    // RAM and be dropped.
    rig.Set(0xCD06, 0xFF);
  }
  int Pixel(int x, int y) const { return QvTestVwfPixel(rig.w, 0x7E0000 + kQvBattleMsgPixels, 256, x, y); }
  // Garbage in the pixel buffer, so that a clear shows.
  void Dirty() { QvBattleFill(rig.w, kQvBattleMsgPixels, kQvBattleMsgPixelsLen, 0x5A); }
  // Counts the bytes that are not zero. Dirty's 0x5A is nonzero, so after it the full length means
  // nothing was cleared, and 0 means the whole buffer was cleared with no glyph drawn yet.
  int BufferBytesSet() const {
    int n = 0;
    for (uint32_t i = 0; i < kQvBattleMsgPixelsLen; i++) n += rig.Get(kQvBattleMsgPixels + i) != 0;
    return n;
  }
};

// Message 7 of the bank-CC table: three block glyphs.
QvTestRom ThreeBlocks() {
  QvTestRom rom = QvTestBattleMsgRom();
  // The closing 0 is the end code. Finding it takes a step of its own, so this message needs four
  // posts of one step, not three.
  QvTestBattleMsgPut(rom, kQvBattleMsgTableCC, 7, 0x4000, {kBlock, kBlock, kBlock, 0x00});
  return rom;
}

TEST(HudMsgShow, OpensTheMessageOfTheCcTableAndStartsItsRendering) {
  QvTestRom rom = ThreeBlocks();
  QvTestBattleRomInstall image(rom);
  MsgRig m;
  // The buffer, the flags and the step count start nonzero, so the zeros expected below must come
  // from the open and not from a fresh rig. $CA24 starts at 4 because it is counted up, to 5,
  // rather than set to a fixed value.
  m.Dirty();
  m.rig.Set(0xCA24, 4);
  m.rig.Set(0xCCED, 9);
  m.rig.Set(0x02A1, 1);
  m.rig.Set(0x0214, 0x80);
  m.ctx->msgStepCount = 12;
  QvBattleHudMsgShow(m.ctx, 7);
  EXPECT_EQ(m.rig.Get(0xCD06), 7);
  EXPECT_EQ(m.rig.Get(0x020C), 7);
  // An address is stored low byte first with its bank last: the message table at $CC:3A09 here,
  // then the pixel buffer at $7E:B400.
  EXPECT_EQ(m.rig.Get(0x020D), 0x09);
  EXPECT_EQ(m.rig.Get(0x020E), 0x3A);
  EXPECT_EQ(m.rig.Get(0x020F), 0xCC);
  EXPECT_EQ(m.rig.Get(0x0210), 0x00);
  EXPECT_EQ(m.rig.Get(0x0211), 0xB4);
  EXPECT_EQ(m.rig.Get(0x0212), 0x7E);
  EXPECT_EQ(m.rig.Get(0x0214), 0);
  EXPECT_EQ(m.rig.Get(0x02A1), 0);
  EXPECT_EQ(m.rig.Get(0xCCED), 0);
  EXPECT_EQ(m.rig.Get(0xCA24), 5);  // the line tables reload
  EXPECT_EQ(m.rig.Get(0xCCEC), 16);
  EXPECT_EQ(m.rig.Get(0xCD05), 1);
  EXPECT_EQ(m.ctx->msgStepCount, 0);
  EXPECT_EQ(m.BufferBytesSet(), 0);
  // The renderer started on the message's text: mode 4, the text pointer.
  EXPECT_EQ(m.rig.Get(0x0215), 4);
  EXPECT_EQ(m.rig.Get(0x0231), 0x00);
  EXPECT_EQ(m.rig.Get(0x0232), 0x40);
  EXPECT_EQ(m.rig.Get(0x0233), 0xCC);
}

TEST(HudMsgShow, TypesOneGlyphAStepIntoThePixelBuffer) {
  QvTestRom rom = ThreeBlocks();
  QvTestBattleRomInstall image(rom);
  MsgRig m;
  QvBattleHudMsgShow(m.ctx, 7);
  // The pen starts at x 8; each 12-pixel block advances it by 8.
  for (int step = 1; step <= 3; step++) {
    QvBattleHudMsgPost(m.ctx, 1);
    EXPECT_EQ(m.rig.Get(0x0215), 16) << step;  // the step's budget ran out: more to come
    for (int g = 0; g < 3; g++) {
      // The probes are at x 12, 20 and 28. Even a block 12 pixels wide typed at x 8 ends at x 19,
      // so a glyph not yet typed reads 0 although its neighbour is there.
      EXPECT_EQ(m.Pixel(8 + 8 * g + 4, 5), g < step ? 3 : 0) << "step " << step << " glyph " << g;
    }
  }
  EXPECT_EQ(m.Pixel(4, 5), 0);
  QvBattleHudMsgPost(m.ctx, 1);
  EXPECT_EQ(m.rig.Get(0x0215), 0);  // the end code
  // $0213 holds the number of steps the last post asked for, here 1.
  EXPECT_EQ(m.rig.Get(0x0213), 1);
  EXPECT_EQ(QvBattleHudMsgWidth(m.rig.w), 3);  // each glyph above $9F counts 1
}

TEST(HudMsgShow, APostOfSixtyFourTypesTheWholeMessage) {
  QvTestRom rom = ThreeBlocks();
  QvTestBattleRomInstall image(rom);
  MsgRig m;
  QvBattleHudMsgShow(m.ctx, 7);
  // A budget of 64 is more than the four steps needed, so this one post also reaches the end code
  // and leaves the mode at 0 instead of 16.
  QvBattleHudMsgPost(m.ctx, 64);
  EXPECT_EQ(m.rig.Get(0x0215), 0);
  EXPECT_EQ(m.Pixel(8 + 16 + 3, 5), 3);
}

struct GuardCase {
  const char* name;
  // The first two go to $CD1D and $CD1E, which mark the box as busy; shown is the mark in $CD06
  // before the request.
  uint8_t cd1d, cd1e, shown;
  int32_t n;
};

class HudMsgGuard : public testing::TestWithParam<GuardCase> {};

// A busy box or the message already shown drops the request: nothing moves.
TEST_P(HudMsgGuard, DropsTheRequestAndKeepsTheMark) {
  const GuardCase& c = GetParam();
  QvTestRom rom = ThreeBlocks();
  QvTestBattleRomInstall image(rom);
  MsgRig m;
  m.Dirty();
  m.rig.Set(0xCD1D, c.cd1d);
  m.rig.Set(0xCD1E, c.cd1e);
  m.rig.Set(0xCD06, c.shown);
  m.rig.Set(0xCA24, 4);
  m.ctx->msgStepCount = 3;
  // Both entry points run before the checks, so one set of expectations covers both: if either
  // passed its guard, the table bank in $020F or the shown mark's companions would change.
  QvBattleHudMsgShow(m.ctx, c.n);
  QvBattleHudMsgShowAlt(m.ctx, c.n, 1);
  EXPECT_EQ(m.rig.Get(0xCD06), c.shown);
  EXPECT_EQ(m.rig.Get(0x020F), 0);
  EXPECT_EQ(m.rig.Get(0xCA24), 4);
  EXPECT_EQ(m.rig.Get(0xCD05), 0);
  EXPECT_EQ(m.rig.Get(0xCCEC), 0);
  EXPECT_EQ(m.ctx->msgStepCount, 3);
  EXPECT_EQ(m.BufferBytesSet(), int(kQvBattleMsgPixelsLen));
}

// In AlreadyShownWraps the request 0x107 is compared by its low byte: 0x107 & 0xFF is 7, the
// message already shown, so it is dropped too.
INSTANTIATE_TEST_SUITE_P(Cases, HudMsgGuard,
                         testing::Values(GuardCase{"BoxClosing", 1, 0, 0xFF, 7}, GuardCase{"BoxBusy", 0, 1, 0xFF, 7},
                                         GuardCase{"AlreadyShown", 0, 0, 7, 7},
                                         GuardCase{"AlreadyShownWraps", 0, 0, 7, 0x107}),
                         [](const testing::TestParamInfo<GuardCase>& i) { return std::string(i.param.name); });

TEST(HudMsgShow, FfMarksNoMessageShownAndRendersNothing) {
  QvTestRom rom = ThreeBlocks();
  QvTestBattleRomInstall image(rom);
  MsgRig m;
  m.rig.Set(0xCD06, 7);
  m.Dirty();
  // 0xFF replaces the mark of message 7 but opens nothing. Since the mark no longer equals 7, the
  // later request for 7 gets past the already-shown guard.
  QvBattleHudMsgShow(m.ctx, 0xFF);
  EXPECT_EQ(m.rig.Get(0xCD06), 0xFF);
  EXPECT_EQ(m.rig.Get(0x020F), 0);
  EXPECT_EQ(m.rig.Get(0xCA24), 0);
  EXPECT_EQ(m.rig.Get(0xCD05), 0);
  EXPECT_EQ(m.BufferBytesSet(), int(kQvBattleMsgPixelsLen));
  // The same message may then be shown again.
  QvBattleHudMsgShow(m.ctx, 7);
  EXPECT_EQ(m.rig.Get(0xCD06), 7);
  EXPECT_EQ(m.rig.Get(0xCD05), 1);
}

TEST(HudMsgShowAlt, OpensTheEntryOfTheCeTableUnderItsOwnMark) {
  QvTestRom rom = QvTestBattleMsgRom();
  QvTestBattleMsgPut(rom, kQvBattleMsgTableCE, 12, 0x2000, {kBlock, kBlock, 0x00});
  QvTestBattleRomInstall image(rom);
  MsgRig m;
  // The first number is only the mark for $CD06; the second picks the table entry. Mixing them up
  // would put 5 in $020C.
  QvBattleHudMsgShowAlt(m.ctx, 5, 12);  // enemy 5 named by entry 12
  EXPECT_EQ(m.rig.Get(0xCD06), 5);
  EXPECT_EQ(m.rig.Get(0x020C), 12);
  EXPECT_EQ(m.rig.Get(0x020D), 0x11);
  EXPECT_EQ(m.rig.Get(0x020E), 0xEF);
  EXPECT_EQ(m.rig.Get(0x020F), 0xCE);
  EXPECT_EQ(m.rig.Get(0xCD05), 1);
  EXPECT_EQ(m.rig.Get(0xCCEC), 16);
  EXPECT_EQ(QvBattleHudMsgWidth(m.rig.w), 2);
  QvBattleHudMsgPost(m.ctx, 64);
  EXPECT_EQ(m.Pixel(8 + 8 + 3, 5), 3);
  // The same enemy again is the message shown; a mark of $FF shows nothing.
  m.rig.Set(0xCA24, 0);
  // Asking for entry 11 makes a dropped request visible: $020C would turn from 12 to 11 if the
  // guard compared the entry instead of the mark.
  QvBattleHudMsgShowAlt(m.ctx, 5, 11);
  EXPECT_EQ(m.rig.Get(0x020C), 12);
  QvBattleHudMsgShowAlt(m.ctx, 0xFF, 11);
  EXPECT_EQ(m.rig.Get(0xCD06), 0xFF);
  EXPECT_EQ(m.rig.Get(0x020C), 12);
  EXPECT_EQ(m.rig.Get(0xCA24), 0);
}

// Opens a message directly, without the guards and marks that the two show calls add around it. A
// caller that uses it alone has to set $CD06, $CD05 and $CCEC itself.
TEST(HudMsgOpen, TakesItsTableAndClearsTheBoxesStepCounter) {
  QvTestRom rom = QvTestBattleMsgRom();
  QvTestBattleMsgPut(rom, kQvBattleMsgTableCE, 8, 0x2100, {kBlock, 0x00});
  QvTestBattleRomInstall image(rom);
  MsgRig m;
  m.Dirty();
  m.ctx->msgStepCount = 40;
  QvBattleHudMsgOpen(m.ctx, kQvBattleMsgTableCE, 8);
  EXPECT_EQ(m.rig.Get(0x020C), 8);
  EXPECT_EQ(m.rig.Get(0x020F), 0xCE);
  EXPECT_EQ(m.ctx->msgStepCount, 0);
  EXPECT_EQ(m.BufferBytesSet(), 0);
  EXPECT_EQ(m.rig.Get(0x0215), 4);
  // Open alone leaves the shown mark and the window state to its caller.
  EXPECT_EQ(m.rig.Get(0xCD06), 0xFF);
  EXPECT_EQ(m.rig.Get(0xCD05), 0);
  EXPECT_EQ(m.rig.Get(0xCCEC), 0);
}

TEST(HudMsgShow, WithoutARomTheMarksApplyAndNothingIsRendered) {
  // An installed length of 0 leaves no ROM byte readable. The marks and the buffer clear don't
  // depend on the ROM, so they still happen, while the text pointer can't be found and the mode
  // stays 0.
  QvTestBattleRomInstall none(QvTestRomMake(), 0);
  MsgRig m;
  m.Dirty();
  QvBattleHudMsgShow(m.ctx, 7);
  EXPECT_EQ(m.rig.Get(0xCD06), 7);
  EXPECT_EQ(m.rig.Get(0xCD05), 1);
  EXPECT_EQ(m.BufferBytesSet(), 0);
  EXPECT_EQ(m.rig.Get(0x0215), 0);  // the renderer never started
  QvBattleHudMsgPost(m.ctx, 0x40);
  EXPECT_EQ(m.rig.Get(0x0213), 0x40);
  EXPECT_EQ(m.rig.Get(0x0215), 0);
  EXPECT_EQ(QvBattleHudMsgWidth(m.rig.w), 0);
}

// The name code $1F reads its name's number at $7F:0200, which the renderer
// takes from the battle's scratch: that byte lies inside it (0, name 0).
TEST(HudMsgShow, TheNameCodeReadsItsNumberInsideTheScratch) {
  QvTestRom rom = QvTestBattleMsgRom();
  // Names lie 11 bytes apart. Name 0 has two blocks and name 1 has four, so the pixel at x 28
  // tells them apart: the second block covers at most x 16 to 27, and only a third one, typed at x
  // 24, would reach it.
  QvTestRomPutBlock(rom, QvTestRomAt(0xCC0B5F), {kBlock, kBlock, 0xEF});
  QvTestRomPutBlock(rom, QvTestRomAt(0xCC0B5F) + 11, {kBlock, kBlock, kBlock, kBlock, 0xEF});
  QvTestBattleMsgPut(rom, kQvBattleMsgTableCC, 9, 0x4000, {0x1F, 0x00});
  QvTestBattleRomInstall image(rom);
  MsgRig m;
  QvBattleWr8(m.rig.w, 0x10000 + 0x0200, 1);  // the work RAM's own $7F:0200 is not the scratch's
  QvBattleHudMsgShow(m.ctx, 9);
  QvBattleHudMsgPost(m.ctx, 64);
  EXPECT_EQ(m.rig.Get(0x0215), 0);
  EXPECT_EQ(m.Pixel(8 + 8 + 4, 5), 3);
  EXPECT_EQ(m.Pixel(8 + 16 + 4, 5), 0);  // name 0's two glyphs, not name 1's four
}

// A staged battle's flight opens the bank-CE message 8 and renders it whole
// into the message buffer.
TEST(HudMsgBoxes, TheFlightsMessageIsRenderedIntoTheBuffer) {
  QvTestNotes notes;
  QvTestRom rom = QvTestBattleMsgRom();
  QvTestRomPut8(rom, 0x11EEA1, 0xFF);  // no run-away sound
  QvTestBattleMsgPut(rom, kQvBattleMsgTableCE, 8, 0x2200, {kBlock, kBlock, kBlock, kBlock, 0x00});
  QvTestBattleRomInstall image(rom);
  QvBattleFrameRig rig;
  rig.Init();
  rig.StepTo(rig.AfterSettle());
  rig.Set(0x99CD, 1);
  // The loop allows a few frames for the flight to start, and the assertion after it stops the
  // test if it never did, since the message bytes would then mean nothing.
  for (int i = 0; i < 4 && !rig.ctx->fleeTriggered; i++) rig.Step();
  ASSERT_EQ(rig.ctx->fleeTriggered, 1);
  EXPECT_EQ(rig.Get(0x020C), 8);
  EXPECT_EQ(rig.Get(0x0215), 0);  // posted with 64: typed to its end
  for (int g = 0; g < 4; g++)
    EXPECT_EQ(QvTestVwfPixel(rig.w, 0x7E0000 + kQvBattleMsgPixels, 256, 8 + 8 * g + 4, 5), 3) << g;
  // The fourth block starts at x 32, so x 48 lies past it even at a width of 12: nothing was typed
  // beyond the message's end.
  EXPECT_EQ(QvTestVwfPixel(rig.w, 0x7E0000 + kQvBattleMsgPixels, 256, 8 + 8 * 4 + 4 + 4, 5), 0);
}

// ---- width ----

struct WidthCase {
  const char* name;
  std::vector<uint8_t> text;
  // The two arguments of the numeric code, used in order: the first 0x0E in the text takes arg1,
  // the second takes arg2.
  uint16_t arg1, arg2;  // $0201, $0203
  int32_t width;
};

class HudMsgWidth : public testing::TestWithParam<WidthCase> {};

// Sets the table address and entry by hand in place of an open, so only the measure runs. Entry
// 3's word, at the table plus 6, points to the text at $CC:5000. The result is a sum of counts per
// code, not screen pixels: a block glyph counts 1 while the pen moves 8.
TEST_P(HudMsgWidth, CountsTheMessagesPixels) {
  const WidthCase& c = GetParam();
  QvTestRom rom = QvTestBattleMsgRom();
  QvTestBattleMsgWidthPut(rom, 0x41, 6);
  QvTestBattleMsgWidthPut(rom, 0x9F, 9);
  QvTestRomPut16(rom, QvTestRomAt(kQvBattleMsgTableCC) + 2 * 3, 0x5000);
  QvTestRomPutBlock(rom, QvTestRomAt(0xCC5000), c.text);
  QvTestBattleRomInstall image(rom);
  MsgRig m;
  m.rig.Set(0x020D, 0x09);
  m.rig.Set(0x020E, 0x3A);
  m.rig.Set(0x020F, 0xCC);
  m.rig.Set(0x020C, 3);
  QvBattleWr16(m.rig.w, 0x0201, c.arg1);
  QvBattleWr16(m.rig.w, 0x0203, c.arg2);
  EXPECT_EQ(QvBattleHudMsgWidth(m.rig.w), c.width);
}

// Returns the code n times followed by the end code, so the vector is n + 1 bytes long.
std::vector<uint8_t> Repeat(uint8_t code, int n) {
  std::vector<uint8_t> v(size_t(n), code);
  v.push_back(0);
  return v;
}

// GlyphWidths is 6 + 9 + 6 = 21. NumericArgumentsInOrder is one digit for 7, one for code 0x05 and
// five for 65535, so 7. Code12NameOfOneIsEleven is 11 for the name plus 6 for 0x41. The measure
// stops after 256 codes, so 300 codes of width 6 give 1536, not 1800, and a text of exactly 256
// codes still counts in full.
INSTANTIATE_TEST_SUITE_P(
    Cases, HudMsgWidth,
    testing::Values(WidthCase{"Empty", {0x00}, 0, 0, 0},
                    WidthCase{"GlyphWidths", {0x41, 0x9F, 0x41, 0x00}, 0, 0, 21},
                    WidthCase{"GlyphWithoutWidth", {0x21, 0x41, 0x00}, 0, 0, 6},
                    WidthCase{"ControlAndHighCodesCountOne", {0x05, 0xA0, 0xFF, 0x10, 0x00}, 0, 0, 4},
                    WidthCase{"Numeric1024CountsFour", {0x41, 0x0E, 0x00}, 1024, 0, 10},
                    WidthCase{"NumericZeroCountsOne", {0x0E, 0x00}, 0, 0, 1},
                    WidthCase{"NumericArgumentsInOrder", {0x0E, 0x05, 0x0E, 0x00}, 7, 65535, 7},
                    WidthCase{"Code12NameOfOneIsEleven", {0x12, 0x01, 0x41, 0x00}, 0, 0, 17},
                    WidthCase{"Code12OtherwiseNothing", {0x12, 0x00, 0x12, 0x41, 0x00}, 0, 0, 0},
                    WidthCase{"AtMost256Codes", Repeat(0x41, 300), 0, 0, 256 * 6},
                    WidthCase{"Exactly256Codes", Repeat(0x9F, 256), 0, 0, 256 * 9}),
    [](const testing::TestParamInfo<WidthCase>& i) { return std::string(i.param.name); });

// One rig keeps pointing at entry 2 of the CE table while the installed image changes. Each
// install lives in its own block, so it ends before the next one begins.
TEST(HudMsgWidthLimits, ZeroWithoutAnImageABankBelowC0OrAnEntryOutside) {
  QvTestRom rom = QvTestBattleMsgRom();
  QvTestBattleMsgWidthPut(rom, 0x41, 6);
  QvTestBattleMsgPut(rom, kQvBattleMsgTableCE, 2, 0x3000, {0x41, 0x41, 0x00});
  MsgRig m;
  m.rig.Set(0x020D, 0x11);
  m.rig.Set(0x020E, 0xEF);
  m.rig.Set(0x020F, 0xCE);
  m.rig.Set(0x020C, 2);
  EXPECT_EQ(QvBattleHudMsgWidth(nullptr), 0);
  {
    QvTestBattleRomInstall none(rom, 0);
    EXPECT_EQ(QvBattleHudMsgWidth(m.rig.w), 0);
  }
  {
    QvTestBattleRomInstall whole(rom);
    EXPECT_EQ(QvBattleHudMsgWidth(m.rig.w), 12);
    m.rig.Set(0x020F, 0xBF);
    EXPECT_EQ(QvBattleHudMsgWidth(m.rig.w), 0);
    m.rig.Set(0x020F, 0xCE);
  }
  // The entry's word at 0x0EEF15: one byte short of it is outside.
  {
    // Entry 2 of the table at offset 0x0EEF11 is the word at 0x0EEF15 and 0x0EEF16. An image
    // 0x0EEF16 bytes long holds only its low byte, so there is no pointer to follow.
    QvTestBattleRomInstall cut(rom, 0x0EEF16);
    EXPECT_EQ(QvBattleHudMsgWidth(m.rig.w), 0);
  }
  // Text without its end code running to the image's end: what lies inside
  // is counted (control codes: the glyph widths lie past this image).
  {
    QvTestRom open = rom;
    QvTestRomPut16(open, 0x0EEF15, 0xEF17);
    QvTestRomPutBlock(open, 0x0EEF17, {0x05, 0x05, 0x05});
    // The text starts at 0x0EEF17 and the image ends before 0x0EEF19, which leaves two of the
    // three codes inside, each counting 1.
    QvTestBattleRomInstall cut(open, 0x0EEF19);
    EXPECT_EQ(QvBattleHudMsgWidth(m.rig.w), 2);
  }
}

// The measure's width of a code $21-$9F is the length of the dictionary word
// the renderer types for it: the count and the renderer's flag agree.
TEST(HudMsgWidthLimits, ADictionaryWordCountsTheGlyphsTheRendererTypes) {
  QvTestRom rom = QvTestBattleMsgRom();
  // Code 0x22 stands for dictionary word 1, three blocks long. With the two blocks after it the
  // message types five glyphs, so the measure must give 3 + 1 + 1 = 5.
  QvTestVwfDictionaryPut(rom, 1, 0x1000, 3, {kBlock, kBlock, kBlock});
  QvTestBattleMsgPut(rom, kQvBattleMsgTableCC, 4, 0x4000, {0x22, kBlock, kBlock, 0x00});
  QvTestBattleRomInstall image(rom);
  MsgRig m;
  QvBattleHudMsgShow(m.ctx, 4);
  const int32_t width = QvBattleHudMsgWidth(m.rig.w);
  EXPECT_EQ(width, 5);
  for (int step = 1; step <= width; step++) {
    QvBattleHudMsgPost(m.ctx, 1);
    EXPECT_EQ(m.rig.Get(0x0215), 16) << step;
  }
  // The sixth post finds the end code. A measure that was one too high or too low would break
  // either the loop above or this check.
  QvBattleHudMsgPost(m.ctx, 1);
  EXPECT_EQ(m.rig.Get(0x0215), 0);
  EXPECT_EQ(m.Pixel(8 + 8 * 4 + 4, 5), 3);
}

// The message boxes type a shown message through the renderer, one step a
// frame, and open the box on the step that finds its end.
TEST(HudMsgBoxes, TypeAShownMessageToItsEndAndOpenTheBox) {
  QvTestEnv env("QV_BATTLE_TRACE", "1");
  QvTestNotes notes;
  QvTestRom rom = ThreeBlocks();
  QvTestBattleRomInstall image(rom);
  MsgRig m;
  m.ctx->dissolveSlot = -1;
  QvBattleHudMsgShow(m.ctx, 7);
  // The trace is switched on by the variable above and goes to stderr. Capture has to start before
  // the first box frame, or a line written there would be missed.
  testing::internal::CaptureStderr();
  int frames = 0;
  // The limit of 10 frames ends the loop even if the box never opens; the frame count below then
  // fails instead of the test hanging.
  while (std::string(m.ctx->eventName) != "box-open" && frames < 10) {
    m.ctx->frame++;
    QvBattleMsgBoxFrame(m.ctx);
    frames++;
  }
  const std::string trace = testing::internal::GetCapturedStderr();
  EXPECT_EQ(frames, 4);  // three glyphs, then the end code
  EXPECT_EQ(m.ctx->msgStepCount, 4);
  EXPECT_EQ(m.rig.Get(0xCD05), 0);
  EXPECT_EQ(m.rig.Get(0xCCED), 4);
  EXPECT_EQ(trace.find("msgtype"), std::string::npos) << trace;  // the count agrees with the renderer
  for (int g = 0; g < 3; g++) EXPECT_EQ(m.Pixel(8 + 8 * g + 4, 5), 3) << g;
}

// ---- wait codes ----

struct WaitCase {
  const char* name;
  int32_t fresh, live, d, victoryFrames, resultsWaiting, bare, armed, endRel, endWait, span;
  int32_t kind;
};

class HudMsgWait : public testing::TestWithParam<WaitCase> {};

TEST_P(HudMsgWait, TheFirstRuleThatAppliesGivesTheCode) {
  const WaitCase& c = GetParam();
  MsgRig m;
  QvBattleContext* ctx = m.ctx;
  ctx->actionLive = c.live;
  // d is the number of frames since the action started. With the rig's frame 100, 9 gives a start
  // at 91 and -3 a start at 103, still to come.
  ctx->actionStart = ctx->frame - c.d;
  ctx->victoryFrames = c.victoryFrames;
  // One flag sets both fields, so the cases cover the two together, not either one alone.
  ctx->resultsDone = c.resultsWaiting;
  ctx->hpFloorState = c.resultsWaiting;
  ctx->actionBare = c.bare;
  ctx->scriptArmed = c.armed;
  ctx->scriptEndRel = c.endRel;
  ctx->endWait = c.endWait;
  ctx->actionSpan = c.span;
  EXPECT_EQ(QvBattleHudMsgWaitKind(ctx, c.fresh), c.kind);
}

// Several cases satisfy more than one rule to fix the order. VictoryFrame3 also has results
// waiting and d at 9, yet gives 4; ResultsHandOffArmed has d at 9, yet gives 5;
// RelNineBeforeTheScriptRule gives 2 although a script is armed. The script rule includes its
// span: with a span of 30, d at 30 gives 3 and d at 31 gives 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, HudMsgWait,
    testing::Values(WaitCase{"NewWithoutAction", 1, 0, 30, 0, 0, 0, 0, 0, 0, 0, 1},
                    WaitCase{"NewAtRelZero", 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1},
                    WaitCase{"NewBeforeTheAction", 1, 1, -3, 0, 0, 0, 0, 0, 0, 0, 1},
                    WaitCase{"NewWhileLive", 1, 1, 5, 0, 0, 0, 0, 0, 0, 0, 0},
                    WaitCase{"NewBeatsVictory", 1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 1},
                    WaitCase{"VictoryFrame1", 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 4},
                    WaitCase{"VictoryFrame3", 0, 1, 9, 3, 1, 0, 0, 0, 0, 0, 4},
                    WaitCase{"VictoryFrame4", 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0},
                    WaitCase{"ResultsHandOffArmed", 0, 1, 9, 0, 1, 0, 0, 0, 0, 0, 5},
                    WaitCase{"NoAction", 0, 0, 9, 0, 0, 1, 1, 1, 0, 100, 0},
                    WaitCase{"RelNine", 0, 1, 9, 0, 0, 0, 0, 0, 0, 0, 2},
                    WaitCase{"RelNineBeforeTheScriptRule", 0, 1, 9, 0, 0, 0, 1, 2, 1, 100, 2},
                    WaitCase{"RelTen", 0, 1, 10, 0, 0, 0, 0, 0, 0, 0, 0},
                    WaitCase{"ScriptPastItsEnd", 0, 1, 20, 0, 0, 0, 1, 5, 2, 30, 3},
                    WaitCase{"BarePastItsEnd", 0, 1, 20, 0, 0, 1, 0, 5, 2, 30, 3},
                    WaitCase{"ScriptAtItsEnd", 0, 1, 8, 0, 0, 0, 1, 5, 2, 30, 0},
                    WaitCase{"ScriptPastTheSpan", 0, 1, 31, 0, 0, 0, 1, 5, 2, 30, 0},
                    WaitCase{"ScriptAtTheSpan", 0, 1, 30, 0, 0, 0, 1, 5, 2, 30, 3},
                    WaitCase{"ScriptEndNotSet", 0, 1, 20, 0, 0, 0, 1, 0, 2, 30, 0},
                    WaitCase{"NeitherScriptNorBare", 0, 1, 20, 0, 0, 0, 0, 5, 2, 30, 0}),
    [](const testing::TestParamInfo<WaitCase>& i) { return std::string(i.param.name); });

// Passing fresh as 1 matters: on a context without a live action it gives 1, so the 0 here can
// only come from the missing context.
TEST(HudMsgWaitNull, NoContextHoldsNothing) { EXPECT_EQ(QvBattleHudMsgWaitKind(nullptr, 1), 0); }

}  // namespace
