/*
 * Runs the host's text box one frame at a time on a rig that holds the run, the field state and
 * the game's memory, and reads the result from run->textBox. A test opens a box, pokes bytes such
 * as the window state at $7E0129, sets key edges and calls Frame, so all input has to be in place
 * before the frame that should see it. The influence goes both ways: the host follows the window
 * state but also writes to it when it turns a page or dismisses a box. The tests go from placing
 * and paging to choices, automatic advance, tracing, missing data and chest messages.
 */
#include "run/text_box_host.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "field/chest_open.h"
#include "field/field_state.h"
#include "field/wram.h"
#include "support/chest_rom.h"
#include "support/temp_files.h"
#include "support/text_box_rig.h"

namespace {

// Resets the text box state on both sides of a test, since the rig is a local of the test body and
// takes only its own data with it.
class TextBoxHost : public testing::Test {
 protected:
  void SetUp() override { QvTestTextBoxReset(); }
  void TearDown() override { QvTestTextBoxReset(); }
  void Frame(QvTestTextBoxRig& rig) { QvRunTextBoxFrame(rig.run.get(), &rig.loop); }
};

struct TopCase {
  const char* name;
  int32_t op;
  double leadY;
  int32_t speakerY;  // the opening object's y, -1 none
  int speakerShown;  // the object is visible
  int32_t top;
};

// Googletest finds this overload by the argument's type and prints the case's name in place of its
// raw bytes.
void PrintTo(const TopCase& c, std::ostream* os) { *os << c.name; }

class TextBoxTop : public TextBoxHost, public testing::WithParamInterface<TopCase> {};

// Ops C1 and C3 put the box at 8 and C2 and C4 at 131, wherever the lead stands. Otherwise the
// screen line decides: 127 gives 131, 128 gives 8, and a line above the screen such as -10 gives 8
// as well.
TEST_P(TextBoxTop, TheBoxGoesByTheOpOrElseTheSpeakersScreenLine) {
  const TopCase& c = GetParam();
  QvTestTextBoxRig rig({{"Hi"}});
  rig.run->leadY = c.leadY;
  // With the camera at 0, the y values of the cases are screen lines as they stand.
  rig.run->drawCameraY = 0;
  rig.Open(0, 0, c.op);
  if (c.speakerY >= 0) {
    // Object 0 opened the box.
    rig.state->objectCount = 1;
    rig.state->objects[0].active = 1;
    rig.state->objects[0].placed = 1;
    rig.state->posY[0] = c.speakerY;
    // The speaker's visible flag. With the lead at 60 the box would go to 131, so the 8 for a
    // visible speaker at 130 can only come from the speaker; a hidden one leaves the choice to the
    // lead.
    rig.Poke(0x7E0F00, c.speakerShown ? 1 : 0);
    rig.state->dialogueObject = 0;
  }
  Frame(rig);
  EXPECT_EQ(rig.run->textBox.top, c.top);
}

// The names become part of the test names, so each must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextBoxTop,
    testing::Values(TopCase{"LeadAtLine130", 0, 130, -1, 0, 8}, TopCase{"LeadAtLine60", 0, 60, -1, 0, 131},
                    TopCase{"LeadAboveTheScreen", 0, -10, -1, 0, 8}, TopCase{"LeadAtLine127", 0x80, 127, -1, 0, 131},
                    TopCase{"LeadAtLine128", 0x80, 128, -1, 0, 8}, TopCase{"OpC1", 0xC1, 60, -1, 0, 8},
                    TopCase{"OpC3", 0xC3, 60, -1, 0, 8}, TopCase{"OpC2", 0xC2, 130, -1, 0, 131},
                    TopCase{"OpC4", 0xC4, 130, -1, 0, 131}, TopCase{"VisibleSpeakerAtLine130", 0, 60, 130, 1, 8},
                    TopCase{"HiddenSpeakerLeavesTheLead", 0, 60, 130, 0, 131}),
    [](const testing::TestParamInfo<TopCase>& info) { return std::string(info.param.name); });

TEST_F(TextBoxHost, APlainSixLineTextShowsLinesZeroToThreeThenFourToFive) {
  QvTestTextBoxRig rig({{"L0\nL1\nL2\nL3\nL4\nL5"}});
  rig.Open(0, 0);
  Frame(rig);
  // A reference into the run, so the checks after the second Frame see the new page without
  // fetching it again.
  const QvRunTextBox& tb = rig.run->textBox;
  ASSERT_EQ(tb.lineCount, 6);
  EXPECT_EQ(tb.pageFirst, 0);
  EXPECT_EQ(tb.pageLast, 3);
  // Four lines of two characters; the line breaks are not counted.
  EXPECT_EQ(tb.pageChars, 8);
  EXPECT_EQ(tb.morePages, 1);
  // The box waits; A turns the page.
  rig.Poke(0x7E0129, 7);
  rig.Poke(0x7E0134, 0xFF);
  rig.Poke(0x7E0135, 0xFF);
  rig.loop.edges.a = 1;
  Frame(rig);
  EXPECT_EQ(tb.pageFirst, 4);
  EXPECT_EQ(tb.pageLast, 5);
  EXPECT_EQ(tb.pageEnd, tb.length);
  EXPECT_EQ(tb.morePages, 0);
  EXPECT_EQ(tb.pageTurnLatch, 1);
  EXPECT_EQ(rig.Ram(0x7E0129), 8);  // the game's box moves on too
}

TEST_F(TextBoxHost, TheGamesPageTurnMovesOncePerTurn) {
  QvTestTextBoxRig rig({{"L0\nL1\nL2\nL3\nL4\nL5\nL6\nL7\nL8"}});
  rig.Open(0, 0);
  Frame(rig);
  for (int k = 0; k < 3; k++) {
    // States 9, 10 and 11 belong to one turn, so the page moves on the first of them and the latch
    // holds it at 4 during the others.
    rig.Poke(0x7E0129, uint8_t(9 + k));  // turning the page over three frames
    Frame(rig);
  }
  EXPECT_EQ(rig.run->textBox.pageFirst, 4);
  rig.Poke(0x7E0129, 6);
  Frame(rig);
  EXPECT_EQ(rig.run->textBox.pageTurnLatch, 0);
  rig.Poke(0x7E0129, 9);
  Frame(rig);
  EXPECT_EQ(rig.run->textBox.pageFirst, 8);
}

TEST_F(TextBoxHost, AChoiceBoxWithoutAnIndentedLineIsPagedLikeAPlainBox) {
  // The form feed alone does not make a choice: no line starts with a space, so the text stays one
  // segment despite the choice flag passed to Open.
  QvTestTextBoxRig rig({{"L0\nL1\nL2\nL3\nL4\fL5"}});
  rig.Open(0, 0, 0, 1);
  Frame(rig);
  const QvRunTextBox& tb = rig.run->textBox;
  EXPECT_EQ(tb.choice, 0);
  EXPECT_EQ(tb.segmentCount, 1);
  EXPECT_EQ(tb.pageFirst, 0);
  EXPECT_EQ(tb.pageLast, 3);
}

TEST_F(TextBoxHost, AChoiceBoxWithIndentedLinesIsSplitIntoSegments) {
  QvTestTextBoxRig rig({{"Go?\f Yes\n No"}});
  rig.Open(0, 0, 0, 1);
  Frame(rig);
  const QvRunTextBox& tb = rig.run->textBox;
  EXPECT_EQ(tb.choice, 1);
  ASSERT_EQ(tb.segmentCount, 2);
  // "Go?" and the form feed take offsets 0 to 3, so the second segment starts at 4, which is also
  // where the first page ends.
  EXPECT_EQ(tb.segmentStarts[1], 4);
  EXPECT_EQ(tb.pageStart, 0);
  EXPECT_EQ(tb.pageEnd, 4);
  EXPECT_EQ(tb.morePages, 1);
}

TEST_F(TextBoxHost, AMissingStringRecordGivesAnEmptyBox) {
  QvTestTextBoxRig rig({{"only"}});
  rig.Open(0, 5);
  Frame(rig);
  const QvRunTextBox& tb = rig.run->textBox;
  EXPECT_EQ(tb.open, 1);
  EXPECT_EQ(tb.length, 0);
  // An empty text still counts as one line, never as zero.
  EXPECT_EQ(tb.lineCount, 1);
  EXPECT_EQ(tb.pageChars, 0);
  EXPECT_EQ(tb.morePages, 0);
}

TEST_F(TextBoxHost, TheSameStringOpenedAgainIsPreparedAnew) {
  QvTestTextBoxRig rig({{"L0\nL1\nL2\nL3\nL4"}});
  rig.Open(0, 0);
  Frame(rig);
  rig.run->textBox.pageFirst = 4;  // a page on
  rig.run->textBox.typeCounters[0] = 9;
  rig.Close();
  // The closed box must be seen by a frame, as this is where prepared drops to 0. The values set
  // by hand above would otherwise show whether the old page was carried over to the same string.
  Frame(rig);
  EXPECT_EQ(rig.run->textBox.prepared, 0);
  rig.Open(0, 0);
  Frame(rig);
  EXPECT_EQ(rig.run->textBox.pageFirst, 0);
  EXPECT_EQ(rig.run->textBox.typeCounters[0], 0);
}

TEST_F(TextBoxHost, TheWaitingBoxGetsItsFirstPageRecordsAndThePageCode) {
  // The literal is split because a hex escape takes in all hex digits that follow: "\x02Cd" would
  // read C and d as part of the number.
  QvTestTextBoxRig rig({{"Ab\n\x02" "Cd\fEf"}});
  rig.Poke(0x7E0129, 7);
  rig.Open(0, 0, 0, 1);
  // Poked after Open, so the 11 checked below must have been written by the frame.
  rig.Poke(0x7E0215, 0x55);
  Frame(rig);
  const QvRunTextBox& tb = rig.run->textBox;
  EXPECT_EQ(tb.lineRecordStart[0], 0);
  EXPECT_EQ(tb.lineRecordChars[0], 2);
  EXPECT_EQ(tb.lineRecordStart[1], 3);
  EXPECT_EQ(tb.lineRecordChars[1], 2);  // code 2 is no character
  EXPECT_EQ(rig.Ram(0x7E0215), 11);     // two segments
}

struct AdvanceCase {
  const char* name;
  int32_t page;
  const char* autoAdv;  // TB_AUTOADV, or null
  uint32_t frame;
  int32_t pageFirst;
};

void PrintTo(const AdvanceCase& c, std::ostream* os) { *os << c.name; }

class TextBoxHeadless : public TextBoxHost, public testing::WithParamInterface<AdvanceCase> {};

TEST_P(TextBoxHeadless, PagesAdvanceUpToThePageCountOrOnAutoFrames) {
  QvTestEnv env("TB_AUTOADV", GetParam().autoAdv);
  QvTestTextBoxRig rig({{"L0\nL1\nL2\nL3\nL4\nL5\nL6\nL7\nL8\nL9"}});
  rig.run->cl.headless = 1;
  rig.run->cl.page = GetParam().page;
  // The test never moves the frame number on, so on frame 23 or 47 both calls of Frame advance and
  // the page ends at 8; on frame 22 neither does.
  rig.run->frame = GetParam().frame;
  rig.Poke(0x7E0129, 7);
  rig.Open(0, 0);
  Frame(rig);
  // Turning a page moves the game's window state on, so it is set back to waiting for the second
  // frame. Page 2 thus goes from 0 to 4 to 8, while page 1 stops at 4.
  rig.Poke(0x7E0129, 7);
  Frame(rig);
  EXPECT_EQ(rig.run->textBox.pageFirst, GetParam().pageFirst);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextBoxHeadless,
    testing::Values(AdvanceCase{"PageOne", 1, nullptr, 5, 4}, AdvanceCase{"PageTwo", 2, nullptr, 5, 8},
                    AdvanceCase{"NoSwitchOnFrame23", 0, nullptr, 23, 0}, AdvanceCase{"AutoOnFrame23", 0, "1", 23, 8},
                    AdvanceCase{"AutoOnFrame47", 0, "1", 47, 8}, AdvanceCase{"AutoOnFrame22", 0, "1", 22, 0}),
    [](const testing::TestParamInfo<AdvanceCase>& info) { return std::string(info.param.name); });

TEST_F(TextBoxHost, AutoAdvanceDismissesAFullyShownLastPage) {
  QvTestEnv env("TB_AUTOADV", "1");
  QvTestTextBoxRig rig({{"One line"}});
  rig.run->cl.headless = 1;
  rig.run->frame = 23;
  rig.Poke(0x7E0129, 7);
  rig.Poke(0x7E0127, 40);
  rig.Poke(0x7E0134, 0xFF);
  rig.Open(0, 0);
  Frame(rig);
  EXPECT_EQ(rig.Ram(0x7E0134), 0);
  // There is no further page, so the advance dismisses the box: the state goes from waiting, 7, to
  // closing, 13.
  EXPECT_EQ(rig.Ram(0x7E0129), 13);
}

TEST_F(TextBoxHost, TheTraceSaysEachChangeAndCountsTheBoxes) {
  QvTestEnv env("QV_TBTRACE", "1");
  QvTestTextBoxRig rig({{"Hi"}});
  testing::internal::CaptureStdout();
  rig.Open(0, 0);
  Frame(rig);
  // Nothing has changed since the first frame, so this one must add no line to the trace.
  Frame(rig);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "tbtrace: f0    vmTb=1 $0129=01 $0127=00 | tbActive=1 tbAnim=0 tbClose=0\n");
  EXPECT_EQ(rig.run->textBox.traceBoxes, 1);
  EXPECT_EQ(rig.run->textBox.traceWindows, 1);
}

TEST_F(TextBoxHost, TheTextSwitchShowsThePreparedText) {
  QvTestEnv env("QV_TBTEXT", "1");
  QvTestNotes notes;
  QvTestTextBoxRig rig({{"Hi there"}});
  rig.Open(0, 0);
  Frame(rig);
  EXPECT_EQ(notes.Count("[tbtext] 'Hi there'\n"), 1);
}

TEST_F(TextBoxHost, WithoutAContainerOrAFontTheBoxIsOneEmptyLine) {
  QvTestTextBoxRig rig({{"L0\nL1\nL2\nL3\nL4"}});
  // The rig still holds five lines, so the empty result is due to the container and font taken
  // away here.
  rig.run->assets = nullptr;
  rig.run->textFont = nullptr;
  rig.run->textFontSize = 0;
  rig.Poke(0x7E0129, 7);
  rig.Open(0, 0);
  Frame(rig);
  const QvRunTextBox& tb = rig.run->textBox;
  EXPECT_EQ(tb.open, 1);
  EXPECT_EQ(tb.length, 0);
  EXPECT_EQ(tb.lineCount, 1);
  EXPECT_EQ(tb.morePages, 0);
  EXPECT_EQ(rig.Ram(0x7E0215), 0);
}

TEST_F(TextBoxHost, WithoutAFieldStateNoBoxIsOpen) {
  QvTestTextBoxRig rig({{"Hi"}});
  rig.Open(0, 0);
  Frame(rig);
  ASSERT_EQ(rig.run->textBox.open, 1);
  // The box was open on the frame before, so the zeros below show that losing the field state
  // closes it and does not merely leave it unopened.
  rig.run->field = nullptr;
  Frame(rig);
  EXPECT_EQ(rig.run->textBox.open, 0);
  EXPECT_EQ(rig.run->textBox.drawOpen, 0);
  EXPECT_EQ(rig.run->textBox.prepared, 0);
}

// The lead faces a chest: the A button opens it, the next frame shows its
// message as the host's box, which lasts until the window is idle again.
TEST_F(TextBoxHost, AChestsMessageIsShownUntilTheWindowIsIdleAgain) {
  constexpr int32_t kLoc = 5;
  QvTestRom rom = QvTestRomMake();
  QvTestChestTablePut(rom, {{kLoc, {{0x0406, 0x8005}}}});  // 10 gold at column 6, row 4
  QvTestChestMessagePut(rom, 1, 0x1100, QvTestChestText("Found # gold."));
  QvFieldRomSet(rom.data(), int32_t(rom.size()));
  QvTestTextBoxRig rig({{"Hi"}});
  rig.scene.location = kLoc;
  rig.scene.collisionWidth = 16;
  rig.scene.collisionHeight = 14;
  // 104 is the middle of column 6, and 95.9375 is the last sixteenth of a pixel in row 5. The lead
  // stands right below the chest in row 4 and looks up at it.
  rig.run->leadX = 16.0 * 6 + 8;
  rig.run->leadY = 16.0 * 5 + 15.9375;
  rig.run->leadStepFacing = 0;  // up
  rig.loop.edges.a = 1;
  rig.Poke(0x7E011F, 1);
  Frame(rig);
  ASSERT_EQ(QvFieldChestMessageWaiting(), 1);
  EXPECT_EQ(rig.run->textBox.open, 0);  // taken on the next frame

  // The press belongs to the frame that opened the chest; it is taken back so that it can't act on
  // the message box as well.
  rig.loop.edges.a = 0;
  Frame(rig);
  const QvRunTextBox& tb = rig.run->textBox;
  int32_t length = 0;
  const std::string message = QvFieldChestMessageText(&length);
  ASSERT_GT(length, 0);
  EXPECT_EQ(QvFieldChestMessageWaiting(), 0);
  EXPECT_EQ(tb.open, 1);
  EXPECT_EQ(tb.hostMessage, 1);
  EXPECT_EQ(tb.choice, 0);
  // The message comes from no string table, which the table number -1 and the negative index mark;
  // the text itself is kept in hostText with its length.
  EXPECT_EQ(tb.table, -1);
  EXPECT_EQ(tb.index, -1001);
  EXPECT_EQ(tb.hostLength, length);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(tb.hostText), size_t(tb.hostLength)), message);
  EXPECT_GT(tb.length, 0);

  // Closing and idle are kept apart: at 13 the box stays open with closing set, and only 0 ends
  // the message and drops the prepared text.
  rig.Poke(0x7E0129, 13);  // closing: still shown
  Frame(rig);
  EXPECT_EQ(tb.open, 1);
  EXPECT_EQ(tb.closing, 1);
  rig.Poke(0x7E0129, 0);
  Frame(rig);
  EXPECT_EQ(tb.hostShown, 0);
  EXPECT_EQ(tb.open, 0);
  EXPECT_EQ(tb.prepared, 0);
  // The field was given the address of a local buffer, so it must let go of it before the buffer
  // is destroyed.
  QvFieldRomSet(nullptr, 0);
}

}  // namespace
