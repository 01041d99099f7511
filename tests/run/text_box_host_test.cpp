#include "run/text_box_host.h"

#include <gtest/gtest.h>

#include "field/wram.h"
#include "support/temp_files.h"
#include "support/text_box_rig.h"

namespace {

class TextBoxHost : public testing::Test {
 protected:
  void SetUp() override { QvTestTextBoxReset(); }
  void TearDown() override { QvTestTextBoxReset(); }
  void Frame(QvTestTextBoxRig& rig) { QvRunTextBoxFrame(rig.run.get(), &rig.loop); }
};

struct TopCase {
  int32_t op;
  double leadY;
  int32_t top;
};

class TextBoxTop : public TextBoxHost, public testing::WithParamInterface<TopCase> {};

TEST_P(TextBoxTop, TheBoxGoesByTheOpOrElseTheSpeakersScreenLine) {
  QvTestTextBoxRig rig({{"Hi"}});
  rig.run->leadY = GetParam().leadY;
  rig.run->drawCameraY = 0;
  rig.Open(0, 0, GetParam().op);
  Frame(rig);
  EXPECT_EQ(rig.run->textBox.top, GetParam().top);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextBoxTop,
                         testing::Values(TopCase{0, 130, 8}, TopCase{0, 60, 131}, TopCase{0, -10, 8},
                                         TopCase{0x80, 127, 131}, TopCase{0x80, 128, 8},
                                         TopCase{0xC1, 60, 8}, TopCase{0xC3, 60, 8},
                                         TopCase{0xC2, 130, 131}, TopCase{0xC4, 130, 131}));

TEST_F(TextBoxHost, APlainSixLineTextShowsLinesZeroToThreeThenFourToFive) {
  QvTestTextBoxRig rig({{"L0\nL1\nL2\nL3\nL4\nL5"}});
  rig.Open(0, 0);
  Frame(rig);
  const QvRunTextBox& tb = rig.run->textBox;
  ASSERT_EQ(tb.lineCount, 6);
  EXPECT_EQ(tb.pageFirst, 0);
  EXPECT_EQ(tb.pageLast, 3);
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
  Frame(rig);
  EXPECT_EQ(rig.run->textBox.prepared, 0);
  rig.Open(0, 0);
  Frame(rig);
  EXPECT_EQ(rig.run->textBox.pageFirst, 0);
  EXPECT_EQ(rig.run->textBox.typeCounters[0], 0);
}

TEST_F(TextBoxHost, TheWaitingBoxGetsItsFirstPageRecordsAndThePageCode) {
  QvTestTextBoxRig rig({{"Ab\n\x02" "Cd\fEf"}});
  rig.Poke(0x7E0129, 7);
  rig.Open(0, 0, 0, 1);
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
  int32_t page;
  const char* autoAdv;  // TB_AUTOADV, or null
  uint32_t frame;
  int32_t pageFirst;
};

class TextBoxHeadless : public TextBoxHost, public testing::WithParamInterface<AdvanceCase> {};

TEST_P(TextBoxHeadless, PagesAdvanceUpToThePageCountOrOnAutoFrames) {
  QvTestEnv env("TB_AUTOADV", GetParam().autoAdv);
  QvTestTextBoxRig rig({{"L0\nL1\nL2\nL3\nL4\nL5\nL6\nL7\nL8\nL9"}});
  rig.run->cl.headless = 1;
  rig.run->cl.page = GetParam().page;
  rig.run->frame = GetParam().frame;
  rig.Poke(0x7E0129, 7);
  rig.Open(0, 0);
  Frame(rig);
  rig.Poke(0x7E0129, 7);
  Frame(rig);
  EXPECT_EQ(rig.run->textBox.pageFirst, GetParam().pageFirst);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextBoxHeadless,
                         testing::Values(AdvanceCase{1, nullptr, 5, 4}, AdvanceCase{2, nullptr, 5, 8},
                                         AdvanceCase{0, nullptr, 23, 0}, AdvanceCase{0, "1", 23, 8},
                                         AdvanceCase{0, "1", 47, 8}, AdvanceCase{0, "1", 22, 0}));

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
  EXPECT_EQ(rig.Ram(0x7E0129), 13);
}

TEST_F(TextBoxHost, TheTraceSaysEachChangeAndCountsTheBoxes) {
  QvTestEnv env("QV_TBTRACE", "1");
  QvTestTextBoxRig rig({{"Hi"}});
  testing::internal::CaptureStdout();
  rig.Open(0, 0);
  Frame(rig);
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

}  // namespace
