/*
 * Checks how window, colour-maths and BG3 settings poked into a zeroed work-RAM image become baked
 * state and pixels. A typical test writes the bytes, runs a bake, then reads the shared result
 * through QvWindowBakeGet or lets a drawing call paint a small frame from it. Where a baked
 * setting changes midway, the test bakes again before it reads. The plot state, motion record and
 * video memory are shared between tests as well, so the fixture resets them first. CaptionLine
 * adds a BG3 map register, one tile and two palette colours to the same fixture.
 */
#include "render/window_bakes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "field/wram.h"
#include "render/motion_record.h"
#include "render/render_plot.h"
#include "render/scene.h"
#include "render/scene_builder.h"
#include "render/vram_image.h"
#include "support/synthetic_scene.h"
#include "support/temp_files.h"

namespace {

using Rgb = std::array<uint8_t, 3>;

struct WramFree {
  void operator()(QvWram* w) const { QvWramFree(w); }
};

// The first table is read while $0153 is 0 and the second when it is 1. Entries hold 16-bit
// addresses within bank $7F, so the 0x2000 written by the tests means kPairs.
constexpr uint32_t kTable0 = 0x7F1133;
constexpr uint32_t kTable1 = 0x7F13EB;
constexpr uint32_t kPairs = 0x7F2000;

class WindowBakes : public ::testing::Test {
 protected:
  // Shared state is reset before the image is built. The zeroed memory matters to the line tables
  // too: a count of 0 follows whatever entries a test writes and ends the table.
  void SetUp() override {
    QvWindowBakesTestReset();
    QvVramImageTestReset();
    QvRenderPlotReset();
    QvMotionTestReset();
    w.reset(QvWramCreate());
    memset(w->bytes, 0, sizeof w->bytes);
    frame.assign(3 * kQvFramePixels, 0);
    // 255 means no sprite on the pixel and plane 0 means the backdrop, so tests set just the
    // pixels that differ.
    mask.assign(kQvFramePixels, 255);
    plane.assign(256 * 224, 0);
  }
  void TearDown() override {
    QvWindowBakesTestReset();
    QvRenderPlotReset();
  }
  void Put8(uint32_t a, uint32_t v) { QvWramWrite8(w.get(), a, v); }
  void Entry(uint32_t table, int k, uint8_t count, uint16_t addr) {
    Put8(table + 3 * uint32_t(k), count);
    QvWramWrite16(w.get(), table + 3 * uint32_t(k) + 1, addr);
  }
  void Pair(uint32_t at, uint8_t l, uint8_t r) {
    Put8(at, l);
    Put8(at + 1, r);
  }
  Rgb At(int32_t x, int32_t y) const {
    size_t i = 3 * (size_t(y) * 256 + size_t(x));
    return {frame[i], frame[i + 1], frame[i + 2]};
  }
  void SetPixel(int32_t x, int32_t y, Rgb c) { memcpy(&frame[3 * (size_t(y) * 256 + size_t(x))], c.data(), 3); }
  void Spans(int16_t* l, int16_t* r) { QvRenderWindowSpans(w.get(), l, r); }
  std::unique_ptr<QvWram, WramFree> w;
  std::vector<uint8_t> frame, mask, plane;
};

TEST_F(WindowBakes, OneEntryHoldsItsPairAndLaterLinesRepeatIt) {
  Entry(kTable0, 0, 0x10, 0x2000);
  Pair(kPairs, 10, 20);
  int16_t l[256], r[256];
  Spans(l, r);
  for (int y : {0, 15, 16, 255}) {
    EXPECT_EQ(l[y], 10) << y;
    EXPECT_EQ(r[y], 20) << y;
  }
}

TEST_F(WindowBakes, RepeatCountReadsAPairEachLine) {
  Entry(kTable0, 0, 0x85, 0x2000);
  for (int m = 0; m < 5; m++) Pair(kPairs + 2 * uint32_t(m), uint8_t(m), uint8_t(100 + m));
  Entry(kTable0, 1, 0x02, 0x2100);
  Pair(0x7F2100, 7, 8);
  int16_t l[256], r[256];
  Spans(l, r);
  for (int m = 0; m < 5; m++) {
    EXPECT_EQ(l[m], m);
    EXPECT_EQ(r[m], 100 + m);
  }
  EXPECT_EQ(l[5], 7);
  EXPECT_EQ(l[6], 7);
  EXPECT_EQ(r[200], 8);
}

TEST_F(WindowBakes, CountOf80CoversOneHundredTwentyEightLines) {
  Entry(kTable0, 0, 0x80, 0x2000);
  Pair(kPairs, 1, 2);
  Pair(kPairs + 2, 9, 9);  // would be line 1's pair if $80 repeated
  Entry(kTable0, 1, 0x01, 0x2100);
  Pair(0x7F2100, 5, 6);
  int16_t l[256], r[256];
  Spans(l, r);
  EXPECT_EQ(l[1], 1);
  EXPECT_EQ(l[127], 1);
  EXPECT_EQ(l[128], 5);
}

TEST_F(WindowBakes, BufferOneReadsTheSecondTableAndAnEmptyTableGivesZeros) {
  Entry(kTable1, 0, 0x10, 0x2000);
  Pair(kPairs, 30, 40);
  int16_t l[256], r[256];
  Spans(l, r);
  EXPECT_EQ(l[0], 0);
  EXPECT_EQ(r[0], 0);
  Put8(0x7E0153, 1);
  Spans(l, r);
  EXPECT_EQ(l[0], 30);
  EXPECT_EQ(r[255], 40);
}

TEST_F(WindowBakes, FillViewContinuesTheFirstShapeIntoTheBottomLines) {
  Entry(kTable0, 0, 0xFF, 0x2000);  // 127 lines, a pair each
  Entry(kTable0, 1, 0x60, 0x1534);  // the off pair for the rest
  Pair(0x7F1534, 1, 0);
  Pair(kPairs + 2 * 211, 44, 55);
  Pair(kPairs + 2 * 212, 50, 60);
  int16_t l[256], r[256];
  Spans(l, r);
  EXPECT_EQ(l[212], 1);
  QvRenderWindowFillView(1);
  Spans(l, r);
  EXPECT_EQ(l[211], 1);  // above the bottom lines the off pair stays
  EXPECT_EQ(l[212], 50);
  EXPECT_EQ(r[212], 60);
  QvRenderWindowFillView(0);
}

TEST_F(WindowBakes, SpansShiftMovesLinesDownAndRepeatsLineZero) {
  int16_t l[256], r[256];
  for (int i = 0; i < 256; i++) l[i] = r[i] = int16_t(i);
  QvRenderWindowSpansShift(l, r, 3);
  EXPECT_EQ(l[0], 0);
  EXPECT_EQ(l[1], 0);
  EXPECT_EQ(l[2], 0);
  EXPECT_EQ(l[3], 0);
  EXPECT_EQ(l[4], 1);
  EXPECT_EQ(r[255], 252);
  QvRenderWindowSpansShift(l, r, 0);
  QvRenderWindowSpansShift(l, r, 224);
  EXPECT_EQ(l[4], 1);
}

TEST_F(WindowBakes, BgWindowOnlyForWindowOneOnBothLayers) {
  Put8(0x7E0128, 0x20);
  Put8(0x7F1522, 0x03);
  Put8(0x7E0BD9, 0x22);
  QvRenderBgWindowBake(w.get());
  EXPECT_EQ(QvWindowBakeGet()->bgOn, 1);
  EXPECT_EQ(QvWindowBakeGet()->bgMode, 3);
  Put8(0x7E0BD9, 0x23);  // window 1 inverted on BG1
  QvTestNotes notes;
  QvRenderBgWindowBake(w.get());
  // Baking twice with the same registers must report once, which the exact text below checks.
  QvRenderBgWindowBake(w.get());
  EXPECT_EQ(QvWindowBakeGet()->bgOn, 0);
  EXPECT_EQ(notes.text, "bgwindow: W12SEL=23 TMW=03 -- not window 1 on BG1 and BG2, not drawn\n");
  Put8(0x7E0BD9, 0x22);
  Put8(0x7E0128, 0x00);
  QvRenderBgWindowBake(w.get());
  EXPECT_EQ(QvWindowBakeGet()->bgOn, 0);
  QvRenderBgWindowBake(nullptr);
  EXPECT_EQ(QvWindowBakeGet()->bgOn, 0);
}

TEST_F(WindowBakes, InsideTestUsesTheMargin) {
  Put8(0x7E0128, 0x20);
  Put8(0x7F1522, 0x01);
  Put8(0x7E0BD9, 0x22);
  Entry(kTable0, 0, 0x10, 0x2000);
  Pair(kPairs, 10, 20);
  QvRenderBgWindowBake(w.get());
  QvRenderPlotState()->margin = 100;
  EXPECT_EQ(QvRenderWindowInside(109, 0), 0);
  EXPECT_EQ(QvRenderWindowInside(110, 0), 1);
  EXPECT_EQ(QvRenderWindowInside(120, 223), 1);
  EXPECT_EQ(QvRenderWindowInside(121, 0), 0);
  EXPECT_EQ(QvRenderWindowInside(110, 224), 0);
  EXPECT_EQ(QvRenderWindowInsideBare(110, 0), 1);
  EXPECT_EQ(QvRenderWindowInsidePicture(110, 0, 256, 224), 0);
}

// A mask byte of 1 marks a column where BG3 is cut, and inversion swaps the marks. Asking for
// window 2 as well turns the bake off with a note. b is fetched once and read after later bakes,
// so the bake must stay at one address.
TEST_F(WindowBakes, Bg3WindowMaskAndItsInversion) {
  Put8(0x7E0128, 0x20);
  Put8(0x7F1522, 0x04);
  Put8(0x7E0BDA, 0x02);
  Entry(kTable0, 0, 0x10, 0x2000);
  Pair(kPairs, 10, 20);
  QvRenderBg3WindowBake(w.get(), 256, 224);
  const QvWindowBake* b = QvWindowBakeGet();
  ASSERT_EQ(b->bg3On, 1);
  EXPECT_EQ(b->bg3Mask[15], 1);
  EXPECT_EQ(b->bg3Mask[9], 0);
  EXPECT_EQ(QvRenderWindowInside(15, 0), 1);
  Put8(0x7E0BDA, 0x03);
  QvRenderBg3WindowBake(w.get(), 256, 224);
  EXPECT_EQ(b->bg3Mask[15], 0);
  EXPECT_EQ(b->bg3Mask[9], 1);
  Put8(0x7E0BDA, 0x0A);  // window 2 on BG3
  QvTestNotes notes;
  QvRenderBg3WindowBake(w.get(), 256, 224);
  EXPECT_EQ(b->bg3On, 0);
  EXPECT_EQ(notes.text,
            "bg3window: W34SEL=0A TS=00 TSW=00 -- not window 1 alone on both screens, not drawn\n");
}

// The top three bits pick blue, green and red, and the low five are the level, which is also
// returned. 0xE5 picks all three at level 5; 0x5F picks green alone at 31.
TEST_F(WindowBakes, ColdataBytesPickTheirChannels) {
  uint8_t rgb[3] = {1, 2, 3};
  EXPECT_EQ(QvRenderColdataApply(rgb, 0xE5), 5);
  EXPECT_EQ(rgb[0], 5);
  EXPECT_EQ(rgb[2], 5);
  EXPECT_EQ(QvRenderColdataApply(rgb, 0x5F), 31);
  EXPECT_EQ(rgb[0], 5);
  EXPECT_EQ(rgb[1], 31);
}

// With 0x40 in $0128, the pair at $7F152C replaces the designation from $0BE0, and its colour byte
// is laid over the one from $0121: red becomes 31 and blue keeps 10. The second pair starts from
// that base again, so red is back at 0.
TEST_F(WindowBakes, LiveColourTableOverridesTheDesignationAndAddsItsColour) {
  Put8(0x7E0121, 0x8A);  // blue 10
  Put8(0x7E0BE0, 0x21);
  uint8_t r, g, b;
  EXPECT_EQ(QvFieldColorMathGet(w.get(), &r, &g, &b), 0x21);
  EXPECT_EQ(b, 10);
  Put8(0x7E0128, 0x40);
  Put8(0x7F152C, 0x42);
  Put8(0x7F152D, 0x3F);  // red 31
  Put8(0x7F152E, 0x13);
  Put8(0x7F152F, 0x47);  // green 7
  EXPECT_EQ(QvFieldColorMathGet(w.get(), &r, &g, &b), 0x42);
  EXPECT_EQ(r, 31);
  EXPECT_EQ(b, 10);
  Put8(0x7E0153, 0x02);  // low nibble non-zero: the second entry
  EXPECT_EQ(QvFieldColorMathGet(w.get(), &r, &g, &b), 0x13);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(g, 7);
}

TEST_F(WindowBakes, ColourWindowOutsideTheDrawnSetIsReported) {
  Put8(0x7E0128, 0x20);
  Put8(0x7E0BDB, 0x22);
  Put8(0x7E0BDE, 0x20);  // maths only outside the window
  QvTestNotes notes;
  QvRenderColourWindowBake(w.get());
  EXPECT_EQ(QvWindowBakeGet()->colourOn, 0);
  EXPECT_EQ(notes.text,
            "colwindow: WOBJSEL=22 CGWSEL=20 TS=00 -- not the drawn set (window 1, math inside, no clip), not "
            "drawn\n");
  Put8(0x7E0BDE, 0x10);
  QvRenderColourWindowBake(w.get());
  EXPECT_EQ(QvWindowBakeGet()->colourOn, 1);
  EXPECT_EQ(QvWindowBakeGet()->prevent, 1);
}

// The sum works on five bits per channel and is widened again. 80 becomes 10, and with nothing
// added it returns as 10 * 8 + 10 / 4 = 82. Blue is 10 + 31, held at 31, which widens to 255. A
// pixel left out keeps its exact 80, which tells it from one that had 0 added.
TEST_F(WindowBakes, FixedColourAddsToDesignatedBackgroundPixels) {
  Put8(0x7E0121, 0x9F);  // blue 31
  Put8(0x7E0BE0, 0x21);  // BG1 and the backdrop, add
  QvRenderColourWindowBake(w.get());
  ASSERT_EQ(QvWindowBakeGet()->fixedOn, 1);
  for (int x = 0; x < 3; x++) SetPixel(x, 0, {80, 80, 80});
  plane[0] = 1;  // BG1
  plane[1] = 2;  // BG2: not designated
  plane[2] = 0;  // the backdrop
  QvRenderColourMath(frame.data(), 256, 224, mask.data(), plane.data(), 256, 224, 0, 0, nullptr);
  EXPECT_EQ(At(0, 0), (Rgb{82, 82, 255}));
  EXPECT_EQ(At(1, 0), (Rgb{80, 80, 80}));
  EXPECT_EQ(At(2, 0), (Rgb{82, 82, 255}));
}

// mask holds the sprite's palette number. Both pixels lie over the backdrop, which 0x11 does not
// designate, so the change at pixel 1 comes from its sprite alone.
TEST_F(WindowBakes, SpriteMathsOnlyForPalettesFourToSeven) {
  Put8(0x7E0121, 0x9F);
  Put8(0x7E0BE0, 0x10);  // sprites only
  Put8(0x7F1520, 0x11);  // BG1 and sprites on the main screen
  QvRenderColourWindowBake(w.get());
  ASSERT_EQ(QvWindowBakeGet()->spriteOn, 1);
  EXPECT_EQ(QvWindowBakeGet()->fixedOn, 0);  // no background layer designated
  Put8(0x7E0BE0, 0x11);
  QvRenderColourWindowBake(w.get());
  SetPixel(0, 0, {80, 80, 80});
  SetPixel(1, 0, {80, 80, 80});
  mask[0] = 3;
  mask[1] = 4;
  QvRenderColourMath(frame.data(), 256, 224, mask.data(), plane.data(), 256, 224, 0, 0, nullptr);
  EXPECT_EQ(At(0, 0), (Rgb{80, 80, 80}));
  EXPECT_EQ(At(1, 0), (Rgb{82, 82, 255}));
}

TEST_F(WindowBakes, ColourWindowLimitsMathsToItsColumns) {
  Put8(0x7E0128, 0x20);
  Put8(0x7E0BDB, 0x22);
  Put8(0x7E0BDE, 0x10);
  Put8(0x7E0121, 0x9F);
  Put8(0x7E0BE0, 0x01);
  Entry(kTable0, 0, 0x10, 0x2000);
  Pair(kPairs, 10, 20);
  QvRenderColourWindowBake(w.get());
  ASSERT_EQ(QvWindowBakeGet()->colourOn, 1);
  for (int x : {9, 10, 20, 21}) {
    SetPixel(x, 3, {80, 80, 80});
    plane[3 * 256 + size_t(x)] = 1;
  }
  QvRenderColourMath(frame.data(), 256, 224, mask.data(), plane.data(), 256, 224, 0, 0, nullptr);
  EXPECT_EQ(At(9, 3), (Rgb{80, 80, 80}));
  EXPECT_EQ(At(10, 3), (Rgb{82, 82, 255}));
  EXPECT_EQ(At(20, 3), (Rgb{82, 82, 255}));
  EXPECT_EQ(At(21, 3), (Rgb{80, 80, 80}));
}

// BG3 in video memory: map at $7000 (BG3SC $70), 2-bit characters at $5000.
class CaptionLine : public WindowBakes {
 protected:
  void SetUp() override {
    WindowBakes::SetUp();
    Put8(0x7F14F2, 0x70);
    uint16_t* v = QvVramImageGet()->words;
    // A 2-bit tile takes eight words, so tile 1 starts at word 8. The low byte 0x80 and the high
    // byte 0xFF are its two bit planes: column 0 reads 1 and 1, the others 0 and 1. Palette 2 puts
    // colours 2 and 3 at entries 10 and 11.
    for (int r = 0; r < 8; r++) v[0x5000 + 8 + r] = 0xFF80;  // tile 1: column 0 colour 3, others colour 2
    QvCgramCopy()[2 * 4 + 2] = QvTestBgr(31, 0, 0);
    QvCgramCopy()[2 * 4 + 3] = QvTestBgr(0, 31, 0);
    QvMotionRecord* m = QvMotionCurrent();
    QvMotionBegin(m, 256);
    QvRenderPlotState()->motion = m;
  }
  static constexpr uint16_t QvTestBgr(int r, int g, int b) { return uint16_t(r | (g << 5) | (b << 10)); }
  static void MapEntry(uint32_t word, uint16_t e) { QvVramImageGet()->words[word] = e; }
};

TEST_F(CaptionLine, DrawsTheEntriesOfItsPriorityWithTheirIds) {
  MapEntry(0x7000, 0x0801);           // tile 1, palette 2, priority 0
  MapEntry(0x7001, 0x2801);           // priority 1
  MapEntry(0x7002, 0x4801);           // horizontal flip
  QvRenderBg3Line(frame.data(), 5, 5, 0, 0, w.get(), nullptr, 0, 0);
  EXPECT_EQ(At(0, 5), (Rgb{0, 255, 0}));
  EXPECT_EQ(At(1, 5), (Rgb{255, 0, 0}));
  EXPECT_EQ(At(8, 5), (Rgb{0, 0, 0}));
  EXPECT_EQ(At(23, 5), (Rgb{0, 255, 0}));
  EXPECT_EQ(At(16, 5), (Rgb{255, 0, 0}));
  EXPECT_EQ(QvMotionCurrent()->ids[5 * 256 + 0], 1);
  QvRenderBg3Line(frame.data(), 6, 6, 0, 1, w.get(), nullptr, 0, 0);
  EXPECT_EQ(At(8, 6), (Rgb{0, 255, 0}));
  EXPECT_EQ(At(0, 6), (Rgb{0, 0, 0}));
  EXPECT_EQ(QvMotionCurrent()->ids[6 * 256 + 8], 4);
}

TEST_F(CaptionLine, MaskedColumnsAreSkipped) {
  for (uint32_t k = 0; k < 32; k++) MapEntry(0x7000 + k, 0x0801);
  std::vector<uint8_t> mask_row(256, 0);
  mask_row[12] = 1;  // column 2 at a mask offset of 10
  QvRenderBg3Line(frame.data(), 0, 0, 0, 0, w.get(), mask_row.data(), 256, 10);
  EXPECT_EQ(At(1, 0), (Rgb{255, 0, 0}));
  EXPECT_EQ(At(2, 0), (Rgb{0, 0, 0}));
  EXPECT_EQ(At(3, 0), (Rgb{255, 0, 0}));
}

TEST_F(CaptionLine, ColumnsPastTheFirstScreenWrapOrTakeTheSecond) {
  MapEntry(0x7000, 0x0801);  // row 0, column 0
  // Using column 32 as a plain word offset would land here, 0x7000 + 32 = 0x7020, and its priority
  // 1 would leave column 8 black in this pass.
  MapEntry(0x7020, 0x2801);  // row 1, column 0: must not show on row 0
  MapEntry(0x7400, 0x4801);  // second screen, row 0, column 0
  // A 32-wide map scrolled by 248: view column 8 reads map column 32 -> 0.
  QvRenderBg3Line(frame.data(), 0, 0, 248, 0, w.get(), nullptr, 0, 0);
  EXPECT_EQ(At(8, 0), (Rgb{0, 255, 0}));
  EXPECT_EQ(At(9, 0), (Rgb{255, 0, 0}));
  // 64 wide: the same column is the second screen's first (flipped).
  Put8(0x7F14F2, 0x71);
  QvRenderBg3Line(frame.data(), 1, 0, 248, 0, w.get(), nullptr, 0, 0);
  EXPECT_EQ(At(8, 1), (Rgb{255, 0, 0}));
  EXPECT_EQ(At(15, 1), (Rgb{0, 255, 0}));
}

// In a wide frame the x offset is the scroll of the frame's column 0: the
// view's first column (the margin) reads map x = offset + margin.
TEST_F(CaptionLine, XOffsetCountsFromTheFrameColumn) {
  MapEntry(0x7000, 0x0801);
  QvPlotState* p = QvRenderPlotState();
  p->frameWidth = 544;
  p->margin = 100;
  QvMotionBegin(QvMotionCurrent(), 544);
  QvRenderBg3Line(frame.data(), 0, 0, -100, 0, w.get(), nullptr, 0, 0);
  auto at = [&](int32_t x) { return Rgb{frame[3 * size_t(x)], frame[3 * size_t(x) + 1], frame[3 * size_t(x) + 2]}; };
  EXPECT_EQ(at(100), (Rgb{0, 255, 0}));
  EXPECT_EQ(at(101), (Rgb{255, 0, 0}));
  EXPECT_EQ(at(108), (Rgb{0, 0, 0}));
  EXPECT_EQ(at(99), (Rgb{0, 0, 0}));  // left of the view: not drawn
}

// Canvas 0 takes the priority 0 entries and canvas 1 those of priority 1, each with a mask of
// drawn pixels. The size is the whole map, 32 tiles of 8 pixels each way.
TEST_F(CaptionLine, CanvasBakeSplitsThePriorities) {
  MapEntry(0x7000, 0x0801);
  MapEntry(0x7001, 0x2801);
  QvFrameWindows fw{};
  fw.captionOn = 1;
  QvRenderBg3CanvasBake(w.get(), &fw);
  ASSERT_NE(fw.captionCanvas[0], nullptr);
  EXPECT_EQ(fw.captionWidth, 256);
  EXPECT_EQ(fw.captionHeight, 256);
  EXPECT_EQ(fw.captionMask[0][0], 1);
  EXPECT_EQ(fw.captionMask[0][8], 0);
  EXPECT_EQ(fw.captionMask[1][8], 1);
  EXPECT_EQ(fw.captionCanvas[1][3 * 8 + 1], 255);
  EXPECT_EQ(fw.captionOn, 1);
}

TEST_F(WindowBakes, BgWindowPictureReplacesTheSpansWithTheLayersBehind) {
  QvTestSceneDesc d = QvTestSceneStandard();
  QvTestSceneFill(d, 0, 1);  // BG1 solid colour 1
  QvTestSceneFill(d, 2, 1);  // BG3 solid BG3 colour 5
  QvTestScenePtr s(QvTestSceneMake(d));
  Put8(0x7E0128, 0x20);
  Put8(0x7F1522, 0x03);
  Put8(0x7E0BD9, 0x22);
  Entry(kTable0, 0, 0x10, 0x2000);
  Pair(kPairs, 10, 20);
  QvRenderBgWindowBake(w.get());
  QvMotionRecord* m = QvMotionCurrent();
  QvMotionBegin(m, 256);
  QvRenderPlotState()->motion = m;
  QvRenderBgWindowPicture(frame.data(), s.get(), 256, 224, 0, 0);
  std::array<uint8_t, 3> bg3 = QvTestStandardColour(5);
  EXPECT_EQ(At(10, 0), (Rgb{bg3[0], bg3[1], bg3[2]}));
  EXPECT_EQ(At(20, 100), (Rgb{bg3[0], bg3[1], bg3[2]}));
  EXPECT_EQ(At(9, 0), (Rgb{0, 0, 0}));
  EXPECT_EQ(QvWindowBakeGet()->windowPlane[10], 4);
  EXPECT_EQ(m->ids[10], 6);
  EXPECT_EQ(QvWindowBakeGet()->bgPicture, nullptr);  // mode 3 keeps no picture
}

}  // namespace
