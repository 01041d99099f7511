/*
 * Checks the battle screen's small overlays: the bracket around the acting combatant, the pointing
 * hands that replace it, the tech list's cursor and marks, the target's name and HP, palette
 * rotation and the trace lines. The tests write state bytes into the rig's work RAM, call a
 * drawing function and read the result from the context, the output buffer or the image. Bracket
 * and cursor tests first install a small ROM image holding the tables that the drawing reads.
 * Several tests call the function twice, because its counters and remembered states carry over
 * from one call to the next.
 */
#include "battle/screen_bits.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "support/battle_frame_rig.h"
#include "support/battle_rom_fixture.h"
#include "support/screen_bits_rom.h"

namespace {

// Each sprite entry is an x offset, a y offset, a tile and an attribute byte. The offsets are
// signed, so 0xF8 is -8 and 0xF0 is -16.
const uint8_t kEntries[16] = {0xF8, 0xF0, 0x40, 0x3F, 0x08, 0xF0, 0x41, 0x7F,
                              0xF8, 0x08, 0x42, 0xBF, 0x08, 0x08, 0x43, 0xFF};

struct Screen {
  // The rig must stay the first member: the two pointers below are initialised from it, and
  // members are built in the order of their declaration.
  QvBattleFrameRig rig;
  QvBattleContext* ctx = rig.ctx.get();
  QvWram* w = rig.w;
  Screen() {
    // Combatant c stands at (0x20 + 16 c, 0x60 + c).
    for (uint32_t c = 0; c < 11; c++) {
      Set(0x1D0C + c, 0x20 + 16 * c);
      Set(0x1D23 + c, 0x60 + c);
    }
  }
  uint8_t Get(uint32_t off) const { return QvBattleRd8(w, off); }
  uint16_t Get16(uint32_t off) const { return QvBattleRd16(w, off); }
  void Set(uint32_t off, uint32_t v) { QvBattleWr8(w, off, v); }
  void Set16(uint32_t off, uint32_t v) { QvBattleWr16(w, off, v); }
};

QvTestRom BracketRom() {
  QvTestRom rom = QvTestRomMake();
  QvTestBracketEntries(rom, kEntries);
  return rom;
}

// Combatant 4 stands at (0x60, 0x64), and the entries' offsets are added in eight bits. The
// palette bits 1 to 3 of each attribute are replaced by the value from $9F46: 0x3F loses 0x0E and
// gains 0x04, giving 0x35.
TEST(BracketOam, PlacesTheFourEntriesAroundTheCombatantWithTheCursorPalette) {
  QvTestBattleRomInstall image(BracketRom());
  Screen s;
  s.Set(0x95D5, 4);
  s.Set(0x9F46, 0x04);
  uint8_t out[16] = {};
  ASSERT_EQ(QvBattleHudBracketOam(nullptr, s.w, out), 1);
  const uint8_t x = 0x60, y = 0x64;
  const uint8_t want[16] = {uint8_t(x - 8), uint8_t(y - 16), 0x40, 0x35, uint8_t(x + 8), uint8_t(y - 16), 0x41, 0x75,
                            uint8_t(x - 8), uint8_t(y + 8),  0x42, 0xB5, uint8_t(x + 8), uint8_t(y + 8),  0x43, 0xF5};
  EXPECT_EQ(0, memcmp(out, want, 16));
}

// The two images hold different x positions for combatant 1, 0x80 and 0x30, so the first output
// byte tells which one was read. The seat number is set in the given image alone, and is still
// taken from there after placing.
TEST(BracketOam, ReadsThePlacedPositionsFromTheContextsImage) {
  QvTestBattleRomInstall image(BracketRom());
  Screen s;
  QvWram* capture = QvWramCreate();
  memset(capture->bytes, 0, kQvWramSize);
  QvBattleWr8(capture, 0x95D5, 1);
  QvBattleWr8(capture, 0x1D0C + 1, 0x80);
  uint8_t out[16] = {};
  ASSERT_EQ(QvBattleHudBracketOam(s.ctx, capture, out), 1);
  EXPECT_EQ(out[0], 0x78);  // not placed yet: the given image
  s.ctx->cmbPlaced = 1;
  ASSERT_EQ(QvBattleHudBracketOam(s.ctx, capture, out), 1);
  EXPECT_EQ(out[0], 0x30 - 8);  // placed: the context's own
  QvWramFree(capture);
}

TEST(BracketOam, NeedsTheWholeTableAndACombatant) {
  const QvTestRom rom = BracketRom();
  Screen s;
  s.Set(0x95D5, 4);
  uint8_t out[16] = {};
  {
    // One byte short of the table's end is enough to refuse the bracket. The inner block ends this
    // install before the full one is made.
    QvTestBattleRomInstall cut(rom, 0x0CF613);
    EXPECT_EQ(QvBattleHudBracketOam(nullptr, s.w, out), 0);
  }
  QvTestBattleRomInstall image(rom, 0x0CF614);
  EXPECT_EQ(QvBattleHudBracketOam(nullptr, s.w, out), 1);
  s.Set(0x95D5, 11);
  EXPECT_EQ(QvBattleHudBracketOam(nullptr, s.w, out), 0);
  EXPECT_EQ(QvBattleHudBracketOam(nullptr, nullptr, out), 0);
}

TEST(BracketShown, HiddenWhileTargetingForNoneAndForTheTechWindowsHands) {
  QvTestBattleRomInstall image(BracketRom());
  Screen s;
  uint8_t out[16] = {};
  s.Set(0x95D5, 2);
  EXPECT_EQ(QvBattleHudBracketShown(nullptr, s.w, out), 1);
  EXPECT_EQ(out[2], 0x40);
  EXPECT_EQ(QvBattleHudBracketShown(nullptr, nullptr, out), 0);
  s.Set(0x9609, 1);
  EXPECT_EQ(QvBattleHudBracketShown(nullptr, s.w, out), 0);
  s.Set(0x9609, 0);
  s.Set(0x95DB, 1);
  // The window counter decides between hands and bracket: at 57 the hands take over and the
  // bracket hides, at 56 the bracket still shows.
  s.Set(0x9EE3, 57);
  s.Set(0x9EE7, 0xF1);
  EXPECT_EQ(QvBattleHudBracketShown(nullptr, s.w, out), 0);
  s.Set(0x9EE3, 56);
  EXPECT_EQ(QvBattleHudBracketShown(nullptr, s.w, out), 1);
  s.Set(0x95D5, 0x80);
  EXPECT_EQ(QvBattleHudBracketShown(nullptr, s.w, out), 0);
}

// The override's entries are copied as they are, without adding a position. No ROM table is
// installed here, so a null override hides the bracket; with the table installed, null draws it
// from there. A seat of 0x80 hides it despite an override and also clears the hands.
TEST(BracketDraw, AnOverrideShowsAndNoneHides) {
  Screen s;
  s.Set(0x95D5, 0);
  QvBattleHudBracketDraw(s.ctx, kEntries);
  EXPECT_EQ(s.ctx->bracketShown, 1);
  EXPECT_EQ(0, memcmp(s.ctx->bracketOam, kEntries, 16));
  QvBattleHudBracketDraw(s.ctx, nullptr);
  EXPECT_EQ(s.ctx->bracketShown, 0);
  s.Set(0x95D5, 0x80);
  s.ctx->handMask = 5;
  QvBattleHudBracketDraw(s.ctx, kEntries);
  EXPECT_EQ(s.ctx->bracketShown, 0);
  EXPECT_EQ(s.ctx->handMask, 0);
}

// The low nibble of $9EE7 is the second participant and the high nibble the third, with 0xF for
// nobody. Thus 0xF2 gives hands for seats 1 and 2 and mask 0x3, and 0x02 adds seat 0 and gives
// 0x7. The hands win over the override, and handFirst is 0xFF because no candidate list is being
// walked.
TEST(BracketDraw, TheTechWindowPointsHandsAtTheParticipants) {
  QvTestBattleRomInstall image(BracketRom());
  Screen s;
  s.Set(0x95D5, 1);
  s.Set(0x95DB, 1);
  s.Set(0x9EE3, 60);
  s.Set(0x9EE7, 0xF2);  // a pair tech: seats 1 and 2
  QvBattleHudBracketDraw(s.ctx, kEntries);
  EXPECT_EQ(s.ctx->bracketShown, 0);
  EXPECT_EQ(s.ctx->handMask, 0x3);
  EXPECT_EQ(s.ctx->handFirst, 0xFF);
  // A party seat's hit lands at (0, -16): x - 16, y - 16.
  EXPECT_EQ(s.ctx->hands[0][0], 0x30 - 16);
  EXPECT_EQ(s.ctx->hands[0][1], 0x61 - 16);
  EXPECT_EQ(s.ctx->hands[0][2], 1);
  EXPECT_EQ(s.ctx->hands[1][2], 2);
  EXPECT_EQ(s.ctx->hands[1][3], 0x32);
  s.Set(0x9EE7, 0x02);  // a triple: seat 0 as the third hand
  QvBattleHudBracketDraw(s.ctx, kEntries);
  EXPECT_EQ(s.ctx->handMask, 0x7);
  EXPECT_EQ(s.ctx->hands[2][2], 0);
  s.Set(0x9EE3, 40);  // the window not open that far: the bracket
  QvBattleHudBracketDraw(s.ctx, nullptr);
  EXPECT_EQ(s.ctx->bracketShown, 1);
  EXPECT_EQ(s.ctx->handMask, 0);
  EXPECT_EQ(s.ctx->bracketOam[0], 0x30 - 8);
}

// The tech list's cursor places (ROM 0x0CFAE9 + 2 row) and the detail
// window's (0x0CFAE3 + 2 row), byte offsets into their buffers.
QvTestRom CursorRom() {
  QvTestRom rom = BracketRom();
  for (int32_t row = 0; row < 3; row++) {
    // A step of 128 bytes is two tilemap rows of 64, as the cursor is two tiles high. Rows 0 to 2
    // of the list thus start at 2, 130 and 258.
    QvTestRomPut16(rom, 0x0CFAE9 + 2 * row, uint16_t(128 * row + 2));
    QvTestRomPut16(rom, 0x0CFAE3 + 2 * row, uint16_t(128 * row + 6));
  }
  return rom;
}

// The tech list's scroll marks follow its state when it changed: the state
// is kept in $9920 and the cursor drawn again at its row, with the upload.
TEST(BracketDraw, TheTechListsScrollMarksFollowItsState) {
  QvTestBattleRomInstall image(CursorRom());
  const struct {
    uint8_t state;
    uint16_t upper, lower;
  } cases[] = {{0x00, 0xA9FF, 0xA97F}, {0xFA, 0x297F, 0x29FF}, {0x05, 0x297F, 0xA97F}};
  // The three states show a mark below only, above only, and on both sides. Tile 0x17F is the mark
  // and 0x1FF stands in its place when there is none; bit 15 flips the lower mark vertically.
  for (const auto& k : cases) {
    SCOPED_TRACE(k.state);
    Screen s;
    s.Set(0x95D5, 0);
    s.Set(0x95DB, 2);
    s.Set(0x95E6, k.state);
    // The kept state differs from all three cases, while the old and new cursor rows are equal, so
    // the redraw can come only from the change of state.
    s.Set(0x9920, 0x55);
    s.Set(0x95E5, 1);
    s.Set(0x991F, 1);
    QvBattleHudBracketDraw(s.ctx, nullptr);
    EXPECT_EQ(s.Get16(0x0EFC), k.upper);
    EXPECT_EQ(s.Get16(0x0FFC), k.lower);
    EXPECT_EQ(s.Get(0x9920), k.state);
    // Row 1's place: 130 bytes into the window.
    EXPECT_EQ(s.Get16(0x0E80 + 130), 0x2960);
    EXPECT_EQ(s.Get16(0x0E82 + 130), 0x2961);
    EXPECT_EQ(s.Get16(0x0EC0 + 130), 0x2962);
    EXPECT_EQ(s.Get16(0x0EC2 + 130), 0x2963);
    EXPECT_EQ(s.Get(0x00A0), 0x80);
    EXPECT_EQ(s.Get(0x9EF6), 0x80);  // the upload's source $0E80
    EXPECT_EQ(s.Get(0x9EFC), 0x0E);
  }
}

// A moved cursor blanks its old four tiles (row 0's place after a reset's
// 0xFF) and is drawn at its new row; with the state and the row unchanged
// nothing is written.
TEST(BracketDraw, TheTechListCursorMovesWithItsRow) {
  QvTestBattleRomInstall image(CursorRom());
  for (uint8_t old : {uint8_t(0), uint8_t(0xFF)}) {
    SCOPED_TRACE(old);
    Screen s;
    s.Set(0x95D5, 0);
    s.Set(0x95DB, 2);
    s.Set(0x95E6, 3);
    s.Set(0x9920, 3);
    // The filler makes untouched bytes visible. Blanking writes 0xFF to the tile bytes alone, so
    // the attribute bytes beside them keep 0x11.
    for (uint32_t i = 0; i < 384; i++) s.Set(0x0E80 + i, 0x11);
    s.Set(0x991F, old);
    s.Set(0x95E5, 2);
    QvBattleHudBracketDraw(s.ctx, nullptr);
    for (uint32_t at : {0x0E82u, 0x0E84u, 0x0EC2u, 0x0EC4u}) {
      EXPECT_EQ(s.Get(at), 0xFF) << std::hex << at;
      EXPECT_EQ(s.Get(at + 1), 0x11) << std::hex << at;
    }
    EXPECT_EQ(s.Get16(0x0E80 + 258), 0x2960);
    EXPECT_EQ(s.Get16(0x0EC2 + 258), 0x2963);
    EXPECT_EQ(s.Get(0x991F), 2);
    EXPECT_EQ(s.Get16(0x0EFC), 0x1111);  // the marks stay
    EXPECT_EQ(s.Get(0x00A0), 0x80);
    // Clearing the upload flag and spoiling one cursor byte lets the second call prove that it
    // neither redraws nor asks for an upload.
    s.Set(0x00A0, 0);
    s.Set(0x0E80 + 258, 0x22);
    QvBattleHudBracketDraw(s.ctx, nullptr);
    EXPECT_EQ(s.Get(0x0E80 + 258), 0x22);
    EXPECT_EQ(s.Get(0x00A0), 0);
  }
}

// Picking a target from the tech window erases the detail window's cursor
// columns in its six rows; the rest of the window stays.
TEST(BracketDraw, PickingFromTheTechWindowErasesTheDetailCursorColumns) {
  QvTestBattleRomInstall image(CursorRom());
  Screen s;
  s.Set(0x95D5, 0);
  s.Set(0x95DB, 1);
  s.Set(0x9609, 1);
  s.Set(0x9613, 0);
  s.Set(0x960D, 0x80 | 3);
  // The window is six rows of 64 bytes. The three cursor places, two tiles high each, cover all
  // six, so the erase zeroes the tile bytes at 6 and 8 in each row and leaves attributes and
  // neighbours.
  for (uint32_t i = 0; i < 384; i++) s.Set(0xA6E1 + i, 0x33);
  QvBattleHudBracketDraw(s.ctx, nullptr);
  for (uint32_t r = 0; r < 6; r++) {
    EXPECT_EQ(s.Get(0xA6E1 + 64 * r + 6), 0) << r;
    EXPECT_EQ(s.Get(0xA6E1 + 64 * r + 8), 0) << r;
    EXPECT_EQ(s.Get(0xA6E1 + 64 * r + 7), 0x33) << r;
    EXPECT_EQ(s.Get(0xA6E1 + 64 * r + 4), 0x33) << r;
    EXPECT_EQ(s.Get(0xA6E1 + 64 * r + 10), 0x33) << r;
  }
  EXPECT_EQ(s.ctx->bracketShown, 0);
}

// Hands 1 to 3 carry list entries 0 to 2 on the first draw, and hand 0 is there on both. $960B
// holds the start of the next batch: it goes from 0 to 3, and then back to 0, since a batch from 3
// finds no candidates.
TEST(BracketDraw, TargetCandidateHandsWalkTheListThreeAtATime) {
  QvTestBattleRomInstall image(BracketRom());
  Screen s;
  s.Set(0x95D5, 0);
  s.Set(0x9609, 1);
  s.Set(0x960D, 0x80 | 3);  // all the party
  const uint8_t chosen[] = {0, 1, 2, 0xFF};
  for (uint32_t i = 0; i < sizeof chosen; i++) s.Set(0xA62D + i, chosen[i]);
  QvBattleHudBracketDraw(s.ctx, kEntries);
  EXPECT_EQ(s.ctx->bracketShown, 0);
  EXPECT_EQ(s.ctx->hands[0][2], 0);
  EXPECT_EQ(s.ctx->handFirst, 0);
  EXPECT_EQ(s.ctx->handMask, 0xF);
  EXPECT_EQ(s.ctx->hands[1][2], 0);
  EXPECT_EQ(s.ctx->hands[3][2], 2);
  EXPECT_EQ(s.Get(0x960B), 3);
  QvBattleHudBracketDraw(s.ctx, nullptr);
  EXPECT_EQ(s.ctx->handFirst, 3);
  EXPECT_EQ(s.ctx->handMask, 0x1);  // indices 3-5 lie past the count
  EXPECT_EQ(s.Get(0x960B), 0);
}

TEST(BracketDraw, TheEnemyUnderTheCursorIsNamedWithItsHpWhenScanned) {
  QvTestRom rom = BracketRom();
  QvTestRomPut8(rom, 0x21DE80 + 0x22, 1);  // enemy 0x22 hides its name
  QvTestBattleRomInstall image(rom);
  Screen s;
  s.Set(0x95D5, 0);
  s.Set(0x9609, 1);
  s.Set(0x960D, 7);
  s.Set(0x96F8 + 1, 1);  // slot 1: combatant 4, under the cursor
  s.Set(0x9614, 0);
  // Enemy slots follow the three party seats, so slot 1 is combatant 4, and its record lies 4
  // times 128 bytes into the table. The words at +3 and +5 are copied to $0201 and $0203 once the
  // scan bytes are set.
  const uint32_t rec = 0x5E2D + 128 * 4;
  s.Set(rec, 0x21);
  s.Set16(rec + 3, 0x0123);
  s.Set16(rec + 5, 0x0456);
  QvBattleHudBracketDraw(s.ctx, nullptr);
  EXPECT_EQ(s.Get(0x0200), 0x21);
  EXPECT_EQ(s.Get(0x0201), 0);  // entry 12: no HP without the scan
  s.Set(0x9F34, 1);
  s.Set(0x9F29 + 4, 1);
  QvBattleHudBracketDraw(s.ctx, nullptr);
  EXPECT_EQ(s.Get16(0x0201), 0x0123);
  EXPECT_EQ(s.Get16(0x0203), 0x0456);
  s.Set(rec, 0x22);
  QvBattleHudBracketDraw(s.ctx, nullptr);
  EXPECT_EQ(s.Get(0x0200), 0x22);
  // The name left by the previous draw is cleared, so that a zero afterwards shows that nothing
  // was written.
  s.Set(0x0200, 0);
  s.Set(0x9613, 0x80);  // no pick under way: nothing is named
  QvBattleHudBracketDraw(s.ctx, nullptr);
  EXPECT_EQ(s.Get(0x0200), 0);
}

TEST(PalRotate, RotatesTheTwelveColoursAtItsPeriod) {
  Screen s;
  // Each colour holds its own index, so a value read later tells which place it came from.
  for (uint32_t i = 0; i < 256; i++) s.Set16(0x2200 + 2 * i, i);
  s.Set(0xAB4E, 1);
  s.Set(0xAB4A, 2);
  s.Set(0xAB4B, 3);
  // The first call only counts $AB4A down from 2 to 1. The second brings it to zero, rotates
  // colours 0xC1 to 0xCC by one place and reloads the counter from $AB4B. With $AB4E zero even the
  // counter stands still.
  QvBattleHudPalRotate(s.ctx);
  EXPECT_EQ(s.Get(0xAB4A), 1);
  EXPECT_EQ(s.Get16(0x2382), 0xC1);
  QvBattleHudPalRotate(s.ctx);
  EXPECT_EQ(s.Get(0xAB4A), 3);
  EXPECT_EQ(s.Get16(0x2382), 0xCC);  // the last moves to the first
  EXPECT_EQ(s.Get16(0x2384), 0xC1);
  EXPECT_EQ(s.Get16(0x2398), 0xCB);
  EXPECT_EQ(s.Get16(0x2380), 0xC0);  // outside the twelve
  EXPECT_EQ(s.Get16(0x239A), 0xCD);
  s.Set(0xAB4E, 0);
  s.Set(0xAB4A, 1);
  QvBattleHudPalRotate(s.ctx);
  EXPECT_EQ(s.Get(0xAB4A), 1);
}

// The start 0x55 lies inside a row of 16, so that row rotates only 0x55 to 0x5F, the last wrapping
// to 0x55. The later rows below 128 rotate their colours 1 to 15, as 0x6F moving to 0x61 shows.
TEST(PalRotate, TheSecondRotationRunsFromItsColourAndOverTheRowsBelow128) {
  Screen s;
  for (uint32_t i = 0; i < 256; i++) s.Set16(0x2200 + 2 * i, i);
  s.Set(0xAB4E, 1);
  s.Set(0xAB4A, 1);
  s.Set(0xA08B, 1);
  s.Set(0x99D3, 0x55);
  QvBattleHudPalRotate(s.ctx);
  auto C = [&](uint32_t i) { return s.Get16(0x2200 + 2 * i); };
  EXPECT_EQ(C(0x54), 0x54);
  EXPECT_EQ(C(0x55), 0x5F);
  EXPECT_EQ(C(0x56), 0x55);
  EXPECT_EQ(C(0x60), 0x60);  // colour 0 of a later row stays
  EXPECT_EQ(C(0x61), 0x6F);
  EXPECT_EQ(C(0x62), 0x61);
  EXPECT_EQ(C(0x7F), 0x7E);
  EXPECT_EQ(C(0x81), 0x81);  // rows from 128 on stay
  EXPECT_EQ(C(0x4F), 0x4F);  // rows before it stay
}

}  // namespace

namespace {

// QV_BATTLE_TRACE on for one test.
struct TraceOn {
  TraceOn() {
    setenv("QV_BATTLE_TRACE", "1", 1);
    // The reset follows each change of the variable, so that tracing starts afresh under the new
    // setting and the next test does not inherit this one's.
    QvBattleTraceTestReset();
  }
  ~TraceOn() {
    unsetenv("QV_BATTLE_TRACE");
    QvBattleTraceTestReset();
  }
};

// Three draws give two lines: the second repeats the first one's bracket and stays silent, and the
// third hides it.
TEST(ScreenBitsTrace, TheBracketLinesOnlyWhenItChanges) {
  Screen s;
  TraceOn on;
  s.Set(0x95D5, 3);
  s.ctx->frame = 77;
  testing::internal::CaptureStderr();
  QvBattleHudBracketDraw(s.ctx, kEntries);
  QvBattleHudBracketDraw(s.ctx, kEntries);
  QvBattleHudBracketDraw(s.ctx, nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "bracket f77 seat3 oam=F8 F0 40 3F  08 F0 41 7F  F8 08 42 BF  08 08 43 FF\n"
            "bracket f77 off\n");
}

TEST(ScreenBitsTrace, TheIconAndHoldLines) {
  Screen s;
  TraceOn on;
  s.ctx->frame = 12;
  // All eleven combatants are marked present, yet only combatant 2 is armed, so the tick prints a
  // line for it alone. Arming leaves the timer at 1 and the current step at 0xFF, so the first
  // tick already moves on to step 0.
  for (uint32_t c = 0; c < 11; c++) s.Set(0x96F5 + c, 1);
  s.Set(0xA441 + 2, 4);
  s.Set(0xA44C + 2, 0x55);
  testing::internal::CaptureStderr();
  QvBattleHudIconUpdate(s.ctx, 2);
  QvBattleHudIconTick(s.ctx);
  QvBattleFleeHold(s.ctx, 1u << 9, 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "icon f12 cmb2 arm state=04 latch=04 on=1 grp=30 per=1 tmr=1 cur=FF\n"
            "icontick f12 cmb2 cur=0 per=1\n"
            "flee f12 hold ctr=0 cd=0 flags=00 msg=00 box=00 dwell=0\n");
}

}  // namespace
