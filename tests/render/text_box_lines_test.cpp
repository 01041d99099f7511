// The dialogue box's per-line tables from the game's window HDMA tables.
#include "render/text_box_lines.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>

#include "field/wram.h"
#include "render/window_bakes.h"
#include "support/temp_files.h"

namespace {

using Rgb = std::array<uint8_t, 3>;

// Builds window HDMA tables byte by byte in a WRAM image, runs the readers on them and checks the
// per-line results. The result tables are shared, so a pointer taken once also shows what later
// calls change.
class TextBoxLines : public testing::Test {
 protected:
  std::unique_ptr<QvWram> w = std::make_unique<QvWram>();
  void SetUp() override {
    QvTextBoxLineTablesTestReset();
    QvWindowBakesTestReset();
  }
  void TearDown() override { QvTextBoxLineTablesTestReset(); }

  // Writes consecutive bytes upward from a full 24-bit address.
  void Put(uint32_t addr, std::initializer_list<uint8_t> bytes) {
    for (uint8_t v : bytes) QvWramWrite8(w.get(), addr++, v);
  }
  // The BG3 and colour tables of the first buffer; the second buffer's at
  // $1394 and $1442 give other values.
  void Tables() {
    Put(0x7F1520, {0x04, 0x11, 0x00, 0x00});  // the registers: BG3 on the main screen
    Put(0x7F10DC, {0x03, 0x20, 0x15, 0x82, 0x00, 0x16, 0x05, 0x10, 0x16, 0x00});
    Put(0x7F1600, {0x00, 0x02, 0x00, 0x00, 0x04, 0x03, 0x00, 0x00});
    Put(0x7F1610, {0x17, 0x05, 0x00, 0x00});
    Put(0x7F118A, {0x02, 0x00, 0x17, 0x82, 0x10, 0x17, 0x00});
    Put(0x7F1700, {0x21, 0x3F});
    Put(0x7F1710, {0x01, 0x45, 0x81, 0x9A});
    Put(0x7F1394, {0x0A, 0x00, 0x18, 0x00});
    Put(0x7F1800, {0x00, 0x07, 0x00, 0x00});
    Put(0x7F1442, {0x7F, 0x10, 0x18, 0x00});
    Put(0x7F1810, {0x33, 0x5F});
    Put(0x7E0121, {0xE7});
    Put(0x7E0BDE, {0x12});
    Put(0x7E0BDB, {0x20});
  }
  static Rgb Fixed(int y) {
    const uint8_t* f = QvTextBoxLineTablesGet()->fixed[y];
    return Rgb{f[0], f[1], f[2]};
  }
};

TEST_F(TextBoxLines, TheBg3TableGivesVisibilityAndCoverPerLine) {
  Tables();
  Put(0x7E0128, {0x10});
  QvFieldTextBoxBg3(w.get());
  const QvTextBoxLineTables* t = QvTextBoxLineTablesGet();
  EXPECT_EQ(t->bg3Valid, 1);
  EXPECT_EQ(t->colourValid, 0);  // $0128 bit 6 is off
  for (int y = 0; y < 224; y++) {
    SCOPED_TRACE(y);
    EXPECT_EQ(t->bg3On[y], y == 3 ? 0 : 1);
    // Lines 0-2 come from the plain $1520 entry, lines 10 on lie past the end.
    EXPECT_EQ(t->covered[y], y >= 3 && y <= 9 ? 1 : 0);
  }
}

TEST_F(TextBoxLines, TheColourTablesFollowTheBg3Table) {
  Tables();
  Put(0x7E0128, {0x50});
  QvFieldTextBoxBg3(w.get());
  const QvTextBoxLineTables* t = QvTextBoxLineTablesGet();
  ASSERT_EQ(t->colourValid, 1);
  // $E0 clears the colour, $0121 sets 7 everywhere, each line's byte 1 on top.
  EXPECT_EQ(Fixed(0), (Rgb{31, 7, 7}));
  EXPECT_EQ(Fixed(1), (Rgb{31, 7, 7}));
  EXPECT_EQ(Fixed(2), (Rgb{31, 5, 7}));
  EXPECT_EQ(Fixed(3), (Rgb{31, 5, 26}));
  EXPECT_EQ(Fixed(223), (Rgb{31, 5, 26}));
  const uint8_t cgadsub[] = {0x21, 0x21, 0x01, 0x81, 0x81};
  const uint8_t sub[] = {0x11, 0x11, 0x11, 0x02, 0x03, 0x05};
  for (int y = 0; y < 5; y++) EXPECT_EQ(t->cgadsub[y], cgadsub[y]) << y;
  for (int y = 0; y < 6; y++) EXPECT_EQ(t->subScreen[y], sub[y]) << y;
  EXPECT_EQ(t->subScreen[223], 0x05);
  EXPECT_EQ(t->cgwsel, 0x12);
  EXPECT_EQ(t->wobjsel, 0x20);
  EXPECT_EQ(t->spansValid, 0);
}

TEST_F(TextBoxLines, TheSecondBufferIsReadWhenTheLowNibbleOf0153IsSet) {
  Tables();
  Put(0x7E0128, {0x50});
  Put(0x7E0153, {0x02});
  QvFieldTextBoxBg3(w.get());
  const QvTextBoxLineTables* t = QvTextBoxLineTablesGet();
  EXPECT_EQ(t->bg3On[0], 0);
  EXPECT_EQ(t->covered[9], 1);
  EXPECT_EQ(t->covered[10], 0);
  EXPECT_EQ(t->subScreen[0], 0x07);
  EXPECT_EQ(t->cgadsub[0], 0x33);
  EXPECT_EQ(Fixed(0), (Rgb{7, 31, 7}));
}

TEST_F(TextBoxLines, TheSpansAreBuiltWithBit5) {
  Tables();
  Put(0x7F1133, {0x10, 0x40, 0x15, 0x00});
  Put(0x7F1540, {0x20, 0xE0});
  Put(0x7E0128, {0x70});
  QvFieldTextBoxBg3(w.get());
  const QvTextBoxLineTables* t = QvTextBoxLineTablesGet();
  EXPECT_EQ(t->spansValid, 1);
  EXPECT_EQ(t->left[0], 0x20);
  EXPECT_EQ(t->right[15], 0xE0);
  // Without bit 5 the spans are not known; the old ones stay.
  Put(0x7E0128, {0x50});
  Put(0x7F1540, {0x30, 0xD0});
  QvFieldTextBoxBg3(w.get());
  EXPECT_EQ(t->spansValid, 0);
  EXPECT_EQ(t->left[0], 0x20);
  EXPECT_EQ(t->colourValid, 1);
}

TEST_F(TextBoxLines, WithTheBitsOffTheMarksAreClearedAndTheLinesKept) {
  Tables();
  Put(0x7E0128, {0x50});
  QvFieldTextBoxBg3(w.get());
  const QvTextBoxLineTables* t = QvTextBoxLineTablesGet();
  ASSERT_EQ(t->bg3Valid, 1);
  ASSERT_EQ(t->colourValid, 1);
  // No BG3 table: neither table is valid, even with the colour table's bit.
  Put(0x7E0128, {0x40});
  // Invalid marks do not mean cleared lines: the values of the earlier call remain readable, so
  // check the mark before using them.
  QvFieldTextBoxBg3(w.get());
  EXPECT_EQ(t->bg3Valid, 0);
  EXPECT_EQ(t->colourValid, 0);
  EXPECT_EQ(t->bg3On[0], 1);
  EXPECT_EQ(Fixed(0), (Rgb{31, 7, 7}));
  // No colour table: only the BG3 table.
  Put(0x7E0128, {0x10});
  // A rebuild would now start from 31 in all channels; the unchanged 31, 7, 7 shows that the
  // colours were not built again.
  Put(0x7E0121, {0xFF});
  QvFieldTextBoxBg3(w.get());
  EXPECT_EQ(t->bg3Valid, 1);
  EXPECT_EQ(t->colourValid, 0);
  EXPECT_EQ(Fixed(0), (Rgb{31, 7, 7}));
  // The colour tables alone leave everything as it is without the bit.
  Put(0x7E0128, {0x50});
  QvFieldTextBoxBg3(w.get());
  const Rgb before = Fixed(0);
  Put(0x7E0128, {0x10});
  // Unlike the BG3 call, which clears the colour mark when bit 6 is off, this call leaves the mark
  // and the lines alone.
  QvFieldTextBoxColour(w.get(), nullptr);
  EXPECT_EQ(t->colourValid, 1);
  EXPECT_EQ(Fixed(0), before);
  EXPECT_EQ(t->subScreen[0], 0x11);
}

// The null second argument means no screen registers are known, so the sub screen is 0 on all 224
// lines while the colours are still built.
TEST_F(TextBoxLines, ColourWithoutRecordsHasNoSubScreen) {
  Tables();
  Put(0x7E0128, {0x40});
  QvFieldTextBoxColour(w.get(), nullptr);
  const QvTextBoxLineTables* t = QvTextBoxLineTablesGet();
  EXPECT_EQ(t->colourValid, 1);
  EXPECT_EQ(t->bg3Valid, 0);
  for (int y = 0; y < 224; y++) ASSERT_EQ(t->subScreen[y], 0) << y;
  EXPECT_EQ(Fixed(3), (Rgb{31, 5, 26}));
}

TEST_F(TextBoxLines, NoImageClearsOnlyTheMarks) {
  Tables();
  Put(0x7E0128, {0x50});
  QvFieldTextBoxBg3(w.get());
  QvFieldTextBoxBg3(nullptr);
  const QvTextBoxLineTables* t = QvTextBoxLineTablesGet();
  EXPECT_EQ(t->bg3Valid, 0);
  EXPECT_EQ(t->colourValid, 0);
  // With no image the colour call returns without marking anything valid.
  QvFieldTextBoxColour(nullptr, nullptr);
  EXPECT_EQ(t->colourValid, 0);
  EXPECT_EQ(t->bg3On[0], 1);
}

TEST_F(TextBoxLines, TheTraceListsTheRunsOfVisibleLines) {
  Tables();
  Put(0x7E0128, {0x10});
  {
    testing::internal::CaptureStdout();
    QvFieldTextBoxBg3(w.get());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  }
  QvTestEnv on("QV_TBBG3TRACE", "1");
  // The first call ran with the variable unset, so the reset is needed for the trace setting to be
  // looked at again.
  QvTextBoxLineTablesTestReset();
  testing::internal::CaptureStdout();
  QvFieldTextBoxBg3(w.get());
  Put(0x7F1520, {0x00});
  Put(0x7F1610, {0x00});
  QvFieldTextBoxBg3(w.get());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "tbbg3: 0-2 4-223\ntbbg3: 4-4\n");
}

}  // namespace
