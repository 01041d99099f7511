/*
 * Checks the drawing of a text box into a 256 x 224 RGB frame: its window, text lines, clip band
 * and hand cursor, and finally the whole box driven by bytes in work RAM. Tests put their inputs
 * into shared global state (draw state, per-line tables, palette copy, motion record), call a draw
 * function and read pixels back from the fixture's frame. That state outlives a test, so the base
 * fixture resets it before anything else is set up, and the derived fixtures call the base SetUp
 * first. Pixel checks compare with a known background colour, with a reference frame drawn moments
 * earlier, or with exact colours worked out by hand.
 */
#include "render/text_box.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "field/wram.h"
#include "render/motion_record.h"
#include "render/render_plot.h"
#include "render/text_box_lines.h"
#include "render/text_box_step.h"
#include "render/text_font.h"
#include "render/vram_image.h"
#include "support/synthetic_font.h"
#include "support/temp_files.h"

namespace {

using Rgb = std::array<uint8_t, 3>;
using Places = std::vector<std::pair<int32_t, int32_t>>;  // (x, y)

// Stands for "nothing drawn here". A drawn pixel of exactly this colour would pass as untouched,
// so new expected colours must differ from it.
constexpr Rgb kBack{1, 2, 3};
constexpr Rgb kLight{173, 181, 181};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kDark{90, 82, 82};
// Glyph pixels of value 3 outside the box's mode.
constexpr Rgb kGlyphPlain{248, 248, 248};

// Pen advances of the two glyphs. With the pen starting at 8, three 'A's land at 8, 15 and 22.
constexpr uint8_t kWidthA = 7, kWidthB = 9;

// Lets unique_ptr release the work RAM through QvWramFree, the counterpart of QvWramCreate,
// instead of plain delete.
struct WramFree {
  void operator()(QvWram* w) const { QvWramFree(w); }
};

// The field fills the per-line tables from the game's HDMA tables each
// frame; the tests write them directly.
QvTextBoxLineTables* Tables() { return QvTextBoxLineTablesTestGet(); }

// Expands a five-bit colour level to eight bits by repeating its top bits at the bottom, so that 0
// stays 0 and 31 becomes 248 | 7 = 255. A level of 20 gives 160 | 5 = 165.
uint8_t Wide(int32_t v) { return uint8_t((v << 3) | (v >> 2)); }
Rgb Wide(int32_t r, int32_t g, int32_t b) { return {Wide(r), Wide(g), Wide(b)}; }
// Packs three levels into a 15-bit palette word with red lowest. Nothing is masked, so a level
// above 31 would spill into the next channel: Bgr(1, 2, 3) is 1 + 64 + 3072 = 3137.
uint16_t Bgr(int32_t r, int32_t g, int32_t b) { return uint16_t(r | g << 5 | b << 10); }

class TextBox : public ::testing::Test {
 protected:
  // The resets come first because earlier tests may have left values in the global state. The
  // frame then gets its background and the font its two glyphs, so a test starts with a blank
  // picture and default drawing state.
  void SetUp() override {
    QvTextDrawStateTestReset();
    QvTextBoxLineTablesTestReset();
    QvTextBoxTestReset();
    QvMotionTestReset();
    QvRenderPlotReset();
    QvVramImageTestReset();
    frame.resize(256 * 224 * 3);
    Clear();
    BuildFont();
  }
  // The draw state holds raw pointers into vectors owned by the fixture, such as the tile font, so
  // it is reset here while those vectors still exist. The motion record, plot state and VRAM image
  // are left to the next SetUp.
  void TearDown() override {
    QvTextDrawStateTestReset();
    QvTextBoxLineTablesTestReset();
    QvTextBoxTestReset();
  }
  void Clear() {
    for (size_t i = 0; i < frame.size(); i += 3) memcpy(&frame[i], kBack.data(), 3);
  }
  // Coordinates are not checked: x must be 0-255 and y 0-223. Pixel (8, 18), for example, starts
  // at byte 3 * (18 * 256 + 8) = 13848.
  Rgb At(int32_t x, int32_t y) const {
    size_t i = 3 * (size_t(y) * 256 + size_t(x));
    return {frame[i], frame[i + 1], frame[i + 2]};
  }
  bool RowUntouched(int32_t y) const {
    for (int32_t x = 0; x < 256; x++)
      if (At(x, y) != kBack) return false;
    return true;
  }
  // Pixels that differ from a reference frame, row by row.
  Places Diffs(const std::vector<uint8_t>& ref) const {
    Places out;
    // Rows form the outer loop, so places come out top to bottom and then left to right. Expected
    // lists must use the same order, since the vectors are compared element by element.
    for (int32_t y = 0; y < 224; y++)
      for (int32_t x = 0; x < 256; x++)
        if (memcmp(&frame[3 * (size_t(y) * 256 + size_t(x))], &ref[3 * (size_t(y) * 256 + size_t(x))], 3))
          out.push_back({x, y});
    return out;
  }
  // Columns of row y that something was drawn into.
  std::vector<int32_t> Drawn(int32_t y) const {
    // A column counts whatever its colour, which suits rows outside the window picture; inside a
    // drawn window nearly the whole row would be listed.
    std::vector<int32_t> xs;
    for (int32_t x = 0; x < 256; x++)
      if (At(x, y) != kBack) xs.push_back(x);
    return xs;
  }
  // Glyph 0 ('A', width 7): one pixel of value 3 at its top-left corner;
  // glyph 1 ('B', width 9): a column of value-3 pixels down its left edge.
  void BuildFont() {
    QvTestFontBuilder b(5);
    // With a single pixel in 'A', the drawn columns of a text row are exactly the pen positions.
    // 'B' fills its left column over twelve rows instead, which makes vertical clipping visible.
    b.Width(0, kWidthA).Width(1, kWidthB).Pixel(0, 0, 0, 3);
    for (int r = 0; r < 12; r++) b.Pixel(1, 0, r, 3);
    font_record = b.Bytes();
    font = QvTestFontOf(font_record);
  }
  // Tiles 96-99 of a tile font: tile i has one pixel at its top-left, of
  // value 1, 2, 3, 1.
  void BuildTileFont() {
    tiles = QvTestTileFont();
    const int v[4] = {1, 2, 3, 1};
    for (int i = 0; i < 4; i++) QvTestTilePixel(tiles, 96 + i, 0, 0, v[i]);
    // The state keeps the bare address of the fixture's vector. Rebuilding the tiles may move
    // their storage, so the pointer is set again on each call.
    QvTextDrawStateGet()->tileFont = tiles.data();
  }
  QvTextBoxLines OneLine(int32_t start, int32_t visible) {
    QvTextBoxLines l{{start, -1, -1, -1}, {visible, 0, 0, 0}};
    return l;
  }
  void ExpectClipReset() {
    // The clip lives in shared state, so a drawing call that left its band behind would also cut
    // whatever is drawn next.
    EXPECT_EQ(QvTextDrawStateGet()->clipFirst, -1);
    EXPECT_EQ(QvTextDrawStateGet()->clipLast, kQvTextClipNone);
  }
  std::vector<uint8_t> frame, font_record, tiles;
  QvTextFont font{};
};

// ---- The bevelled panel ----

struct PanelCase {
  // Line i is counted from the panel's top and j is the frame column, so the pixel read is (j, top
  // + i). Where drawn is false the colour is ignored and the background is expected.
  int32_t i, j;
  bool drawn;
  Rgb colour;
};

TEST_F(TextBox, PanelHasRoundedCornersBorderColoursAndStripedInterior) {
  const int32_t top = 131;
  // The result 0 means that the game's own window was not drawn; the panel or a window picture
  // took its place. A result of 1 is covered by the GameWindow tests.
  EXPECT_EQ(QvTextBoxWindowDraw(frame.data(), top, 80), 0);
  const PanelCase cases[] = {
      {0, 0, false, {}},         {0, 1, false, {}},        {1, 0, false, {}},
      {0, 2, true, kLight},      {2, 0, true, kLight},     {1, 1, true, kWhite},
      {2, 2, true, kDark},       {3, 3, true, kLight},     {3, 100, true, kLight},
      {79, 255, false, {}},      {78, 255, false, {}},     {79, 253, true, kLight},
      {78, 254, true, kWhite},   {77, 100, true, kDark},   {79, 100, true, kLight},
      {40, 0, true, kLight},     {40, 254, true, kWhite},  {40, 252, true, kLight},
      // interior m = 107 - 115 i / 79, + 8 on the stripes
      {4, 4, true, {102, 110, 118}},  // (0 ^ 8) & 4 = 0
      {5, 7, true, {108, 116, 124}},  // m 100, (2 ^ 12) & 4 set
      {75, 76, true, {6, 14, 22}},    // m -2 + 8
      {75, 77, true, {0, 8, 16}},     // m -2 clamps to 0
  };
  for (const PanelCase& c : cases) {
    if (c.drawn) EXPECT_EQ(At(c.j, top + c.i), c.colour) << c.i << "," << c.j;
    else EXPECT_EQ(At(c.j, top + c.i), kBack) << c.i << "," << c.j;
  }
  EXPECT_TRUE(RowUntouched(top - 1));
  EXPECT_TRUE(RowUntouched(top + 80));
}

TEST_F(TextBox, PanelOfOneLineDrawsItsBorderWithoutDividingByZero) {
  // The shade's divisor is 79 for an 80-line panel, so a single line is the height at which a
  // divisor of lines minus one would be zero. The corner cut still applies: column 1 stays
  // background while column 2 has the border colour.
  EXPECT_EQ(QvTextBoxWindowDraw(frame.data(), 100, 1), 0);
  EXPECT_EQ(At(2, 100), kLight);
  EXPECT_EQ(At(128, 100), kLight);
  EXPECT_EQ(At(1, 100), kBack);
}

// ---- The window picture ----

struct PictureCase {
  // The picture has the given number of rows; window line i is expected to show picture row
  // source.
  int32_t rows;
  int32_t i;
  int32_t source;
};

TEST_F(TextBox, WindowPictureRowsOneToOneAtEightyAndStretchedOtherwise) {
  const PictureCase cases[] = {
      {80, 0, 0},   {80, 40, 40},  {80, 79, 79},                    // one to one
      {100, 5, 5},  {100, 11, 11}, {100, 70, 90}, {100, 79, 99},  // first 12, last 10 kept
      {100, 12, 12}, {100, 40, 49},                                 // 12 + 28 x 78 / 58
      {60, 40, 30},  {60, 69, 12 + 57 * 38 / 58}, {60, 72, 52},     // shrunk
  };
  for (const PictureCase& c : cases) {
    std::vector<uint8_t> pic(size_t(c.rows) * 768);
    for (int32_t s = 0; s < c.rows; s++)
      for (int32_t j = 0; j < 256; j++) {
        uint8_t* px = &pic[size_t(s) * 768 + 3 * size_t(j)];
        // Red and green both encode the picture row and blue encodes the column, so a pixel in the
        // frame tells exactly where it was sampled from.
        px[0] = uint8_t(s);
        px[1] = uint8_t(200 - s);
        px[2] = uint8_t(j);
      }
    QvTextDrawState* st = QvTextDrawStateGet();
    st->windowPicture = pic.data();
    st->windowRows = c.rows;
    Clear();
    EXPECT_EQ(QvTextBoxWindowDraw(frame.data(), 131, 80), 0);
    for (int32_t j : {0, 1, 128, 255})
      EXPECT_EQ(At(j, 131 + c.i), (Rgb{uint8_t(c.source), uint8_t(200 - c.source), uint8_t(j)}))
          << "rows " << c.rows << " line " << c.i << " col " << j;
    // The picture vector dies at the end of this pass, so the shared state must not keep its
    // address.
    st->windowPicture = nullptr;
  }
}

TEST_F(TextBox, WindowPictureOfTwentyFourRowsFallsBackToThePanel) {
  // Every picture byte is 77, so the white bevel pixel found below can only have come from the
  // panel.
  std::vector<uint8_t> pic(24 * 768, 77);
  QvTextDrawState* st = QvTextDrawStateGet();
  st->windowPicture = pic.data();
  st->windowRows = 24;
  QvTextBoxWindowDraw(frame.data(), 131, 80);
  EXPECT_EQ(At(1, 132), kWhite);
  st->windowPicture = nullptr;
}

// ---- Opening half-height and the motion ids ----

TEST_F(TextBox, HalfHeightZeroDrawsNothingAndFullDrawsEveryLine) {
  QvTextDrawState* st = QvTextDrawStateGet();
  st->openHalf = 0;
  QvTextBoxWindowDraw(frame.data(), 131, 80);
  for (int32_t y = 0; y < 224; y++) ASSERT_TRUE(RowUntouched(y)) << y;
  st->openHalf = kQvTextOpenFull;
  QvTextBoxWindowDraw(frame.data(), 131, 80);
  for (int32_t y = 131; y < 211; y++) EXPECT_NE(At(100, y), kBack) << y;
  EXPECT_TRUE(RowUntouched(130));
  EXPECT_TRUE(RowUntouched(211));
}

TEST_F(TextBox, MiddleHalfHeightDrawsOnlyLinesWithinItOfTheMiddle) {
  QvTextDrawStateGet()->openHalf = 10;  // middle line 171: lines 161-180
  QvMotionRecord* m = QvMotionCurrent();
  // The value 9 marks ids that nobody touched, while a drawn window line sets its ids to 0. The
  // middle is 131 + 40 = 171, so the open lines run from 171 - 10 to 171 + 10 - 1, and the ids
  // must change on exactly those rows.
  memset(m->ids, 9, sizeof m->ids);
  QvTextBoxWindowDraw(frame.data(), 131, 80);
  EXPECT_TRUE(RowUntouched(160));
  EXPECT_FALSE(RowUntouched(161));
  EXPECT_FALSE(RowUntouched(180));
  EXPECT_TRUE(RowUntouched(181));
  EXPECT_EQ(m->ids[160 * 256 + 5], 9);
  EXPECT_EQ(m->ids[161 * 256 + 5], 0);
  EXPECT_EQ(m->ids[180 * 256 + 255], 0);
  EXPECT_EQ(m->ids[181 * 256 + 5], 9);
}

TEST_F(TextBox, MotionIdsClearedWhereTheBandShiftPutsTheRowsFromTheMargin) {
  QvMotionRecord* m = QvMotionCurrent();
  // The width is set before the fill because it becomes the row stride of the record: 300 here,
  // not the frame's 256.
  QvMotionBegin(m, 300);
  memset(m->ids, 9, sizeof m->ids);
  QvTextDrawStateGet()->bandShift = 5;
  QvTextBoxMotionMarginSet(20);
  // The frame itself is drawn at 131-210, but the ids are cleared 5 rows lower, at 136-215, and
  // from column 20 to 20 + 255 = 275.
  QvTextBoxWindowDraw(frame.data(), 131, 80);
  auto id = [&](int32_t x, int32_t y) { return m->ids[size_t(y) * 300 + size_t(x)]; };
  EXPECT_EQ(id(100, 135), 9);  // line 130 + 5: above the box
  EXPECT_EQ(id(100, 136), 0);
  EXPECT_EQ(id(100, 215), 0);
  EXPECT_EQ(id(100, 216), 9);
  EXPECT_EQ(id(19, 150), 9);
  EXPECT_EQ(id(20, 150), 0);
  EXPECT_EQ(id(275, 150), 0);
  EXPECT_EQ(id(276, 150), 9);
  // Rows that the shift would push past the last line stay as they are.
  QvTextDrawStateGet()->bandShift = 13;
  memset(m->ids, 9, sizeof m->ids);
  QvTextBoxWindowDraw(frame.data(), 131, 80);
  // A shift of 13 moves the box's last line from 210 to 223, the bottom row of the frame, and its
  // first line to 144, which leaves row 143 marked.
  EXPECT_EQ(id(100, 223), 0);
  EXPECT_EQ(id(100, 143), 9);
}

// ---- Text lines ----

struct LineCase {
  // The name is printed when a case fails. The text holds raw character codes, so control codes
  // such as 2 and 10 can stand among the letters.
  const char* name;
  std::vector<uint8_t> text;
  int32_t visible;
  std::vector<int32_t> xs;  // pen positions where an 'A' pixel lands
};

// Pen arithmetic behind the expected columns: the pen starts at 8, 'A' adds 7, a blank 4, code 2
// adds 4 and a character without a glyph 5. With {2, A, 2, A} the letters land at 12 and 12 + 7 +
// 4 = 23, and a visible count of 2 shows both because code 2 is not counted. A blank is counted,
// so {A, ' ', A} needs 3 to show its second letter.
TEST_F(TextBox, TextLinesFollowThePenAndStopAtCountsAndLineCodes) {
  const int32_t A = 'A';
  const LineCase cases[] = {
      {"plain", {A, A, A}, 3, {8, 8 + kWidthA, 8 + 2 * kWidthA}},
      {"code 2 advances 4 uncounted", {2, A, 2, A}, 2, {12, 12 + kWidthA + 4}},
      {"a blank counts", {A, ' ', A}, 2, {8}},
      {"blank then glyph", {A, ' ', A}, 3, {8, 8 + kWidthA + 4}},
      {"visible count stops the pen", {A, A, A, A}, 2, {8, 8 + kWidthA}},
      {"code 10 stops", {A, 10, A}, 5, {8}},
      {"code 11 stops", {A, 11, A}, 5, {8}},
      {"code 12 stops", {A, 12, A}, 5, {8}},
      {"no glyph advances 5", {A, '@', A}, 3, {8, 8 + kWidthA + 5}},
      {"game code 160 is glyph 0", {160, 160}, 2, {8, 8 + kWidthA}},
  };
  const int32_t top = 131;
  for (const LineCase& c : cases) {
    Clear();
    QvTextBoxLines lines = OneLine(0, c.visible);
    QvTextBoxLinesDraw(frame.data(), &font, c.text.data(), int32_t(c.text.size()), &lines, top);
    EXPECT_EQ(Drawn(top + 10), c.xs) << c.name;
    // The single pixel of 'A' lies in its top row, so a mark on the row above would mean that the
    // text line starts too high.
    EXPECT_TRUE(RowUntouched(top + 9)) << c.name;
    ExpectClipReset();
  }
}

TEST_F(TextBox, LinesSitSixteenApartAndSkipAbsentOrUnshownLines) {
  const uint8_t text[] = {'A', 10, 'A', 10, 'A', 10, 'A'};
  QvTextBoxLines lines{{0, 2, -1, 6}, {1, 1, 1, 0}};
  QvTextBoxLinesDraw(frame.data(), &font, text, 7, &lines, 8);
  EXPECT_EQ(Drawn(18), std::vector<int32_t>{8});
  EXPECT_EQ(Drawn(34), std::vector<int32_t>{8});
  EXPECT_TRUE(RowUntouched(50));  // no line 2
  EXPECT_TRUE(RowUntouched(66));  // line 3 has nothing visible yet
  // Glyph pixels come in the plain palette outside the box's mode.
  EXPECT_EQ(At(8, 18), kGlyphPlain);
}

TEST_F(TextBox, LinesStopAtTheTextEndAndIgnoreStartsBeyondIt) {
  const uint8_t text[] = {'A', 'A'};
  QvTextBoxLines lines{{1, 5, -1, -1}, {9, 9, 0, 0}};
  QvTextBoxLinesDraw(frame.data(), &font, text, 2, &lines, 8);
  EXPECT_EQ(Drawn(18), std::vector<int32_t>{8});
  EXPECT_TRUE(RowUntouched(34));
}

TEST_F(TextBox, LinesWithoutFontOrTextDrawNothing) {
  const uint8_t text[] = {'A'};
  QvTextBoxLines lines = OneLine(0, 1);
  // An empty font record and a null font pointer are separate cases, and both must be accepted, as
  // must a null text with a non-zero length.
  QvTextFont none{};
  QvTextBoxLinesDraw(frame.data(), &none, text, 1, &lines, 8);
  QvTextBoxLinesDraw(frame.data(), &font, nullptr, 1, &lines, 8);
  QvTextBoxLinesDraw(frame.data(), nullptr, text, 1, &lines, 8);
  for (int32_t y = 0; y < 224; y++) ASSERT_TRUE(RowUntouched(y)) << y;
}

// ---- The clip ----

TEST_F(TextBox, ClipWithoutLineTablesIsTheDefaultBand) {
  QvTextDrawState* st = QvTextDrawStateGet();
  EXPECT_EQ(QvTextBoxBg3Shown(131), 0);
  // With no table data the band is the box less 4 lines at each end: 131 + 4 = 135 up to, but not
  // including, 211 - 4 = 207. A half-height of 10 narrows it to 161-181. At 0 the two ends meet at
  // 171, an empty band, yet the call still returns 1.
  EXPECT_EQ(QvTextBoxClip(131), 1);
  EXPECT_EQ(st->clipFirst, 135);
  EXPECT_EQ(st->clipLast, 207);
  st->openHalf = 10;
  EXPECT_EQ(QvTextBoxClip(131), 1);
  EXPECT_EQ(st->clipFirst, 161);
  EXPECT_EQ(st->clipLast, 181);
  st->openHalf = 0;
  EXPECT_EQ(QvTextBoxClip(131), 1);
  EXPECT_EQ(st->clipFirst, 171);
  EXPECT_EQ(st->clipLast, 171);
}

TEST_F(TextBox, ClipBandRunsFromFirstToOnePastLastLineShowingBg3) {
  QvTextBoxLineTables* t = Tables();
  t->bg3Valid = 1;
  for (int y = 131; y < 211; y++) t->covered[y] = 1;
  t->bg3On[150] = t->bg3On[155] = t->bg3On[170] = 1;
  t->bg3On[100] = 1;  // outside the box: not taken
  t->covered[100] = 1;
  QvTextDrawState* st = QvTextDrawStateGet();
  EXPECT_EQ(QvTextBoxBg3Shown(131), 1);
  EXPECT_EQ(QvTextBoxClip(131), 1);
  EXPECT_EQ(st->clipFirst, 150);
  EXPECT_EQ(st->clipLast, 171);
  st->openHalf = 10;  // lines 161-180 open
  EXPECT_EQ(QvTextBoxClip(131), 1);
  EXPECT_EQ(st->clipFirst, 170);
  EXPECT_EQ(st->clipLast, 171);
  st->openHalf = 5;  // lines 166-175: no BG3 line but 170
  t->bg3On[170] = 0;
  // A result of 0 means there is no line on which text may appear, and the clip goes back to its
  // defaults instead of holding an empty band.
  EXPECT_EQ(QvTextBoxClip(131), 0);
  ExpectClipReset();
}

TEST_F(TextBox, BoxCoveredWithBg3OffNowhereDrawsNoText) {
  QvTextBoxLineTables* t = Tables();
  t->bg3Valid = 1;
  // Covered lines with BG3 off count as knowledge that text is hidden. That differs from having no
  // covered lines in the box, where the default band applies and text is drawn.
  for (int y = 131; y < 211; y++) t->covered[y] = 1;
  const uint8_t text[] = {'B'};
  QvTextBoxLines lines = OneLine(0, 1);
  QvTextBoxLinesDraw(frame.data(), &font, text, 1, &lines, 131);
  for (int32_t y = 0; y < 224; y++) ASSERT_TRUE(RowUntouched(y)) << y;
  ExpectClipReset();
}

TEST_F(TextBox, LinesOnlyInsideTheBg3Band) {
  QvTextBoxLineTables* t = Tables();
  t->bg3Valid = 1;
  for (int y = 131; y < 211; y++) t->covered[y] = 1;
  // The band holds rows 143-145. The glyph column would fill 141-152, so both its top and its
  // bottom are cut, and the rows just outside are checked.
  for (int y = 143; y < 146; y++) t->bg3On[y] = 1;
  const uint8_t text[] = {'B'};  // a column down rows 141-152
  QvTextBoxLines lines = OneLine(0, 1);
  QvTextBoxLinesDraw(frame.data(), &font, text, 1, &lines, 131);
  EXPECT_TRUE(RowUntouched(142));
  EXPECT_EQ(Drawn(143), std::vector<int32_t>{8});
  EXPECT_EQ(Drawn(145), std::vector<int32_t>{8});
  EXPECT_TRUE(RowUntouched(146));
}

TEST_F(TextBox, TablesMarkingOnlyLinesOutsideTheBoxLeaveTheDefaultBand) {
  QvTextBoxLineTables* t = Tables();
  t->bg3Valid = 1;
  // Being valid is not enough for the tables to count: they must cover lines of this very box. The
  // second half shows the reverse, covered lines that are ignored while the valid flag is off.
  for (int y = 0; y < 131; y++) t->covered[y] = t->bg3On[y] = 1;
  EXPECT_EQ(QvTextBoxBg3Shown(131), 0);
  EXPECT_EQ(QvTextBoxClip(131), 1);
  EXPECT_EQ(QvTextDrawStateGet()->clipFirst, 135);
  t->bg3Valid = 0;
  for (int y = 131; y < 211; y++) t->covered[y] = 1;
  EXPECT_EQ(QvTextBoxBg3Shown(131), 0);
}

// ---- The whole box and the hand cursor ----

TEST_F(TextBox, BoxDrawsWindowAtTopFlagThenTextAndResetsTheClip) {
  const uint8_t text[] = {'A'};
  QvTextBoxLines lines = OneLine(0, 1);
  QvTextBoxDraw(frame.data(), &font, text, 1, &lines, 0, 0, 1, -1);
  EXPECT_EQ(At(1, 9), kWhite);  // panel at line 8
  EXPECT_EQ(At(8, 18), kGlyphPlain);
  ExpectClipReset();
  Clear();
  QvTextBoxDraw(frame.data(), &font, text, 1, &lines, 0, 0, 0, -1);
  EXPECT_EQ(At(1, 132), kWhite);  // at line 131
  EXPECT_EQ(At(8, 141), kGlyphPlain);
}

struct CursorCase {
  const char* name;
  bool palette;
  // Expected colours for tile pixel values 1, 2 and 3. The fourth tile uses value 1 again, so it
  // repeats c1.
  Rgb c1, c2, c3;
};

TEST_F(TextBox, HandCursorTilesAtTheirPlacesAndColours) {
  BuildTileFont();
  uint16_t* pal = QvCgramCopy();
  // Tile values 1-3 look up entries 9-11, that is 8 plus the value. Without a palette copy in the
  // state the fixed colours apply instead.
  pal[9] = Bgr(1, 2, 3);
  pal[10] = Bgr(4, 5, 6);
  pal[11] = Bgr(7, 8, 9);
  const CursorCase cases[] = {
      {"fixed colours", false, {24, 24, 24}, {49, 49, 49}, {231, 231, 231}},
      {"palette copy 9-11", true, Wide(1, 2, 3), Wide(4, 5, 6), Wide(7, 8, 9)},
  };
  const uint8_t text[] = {'A'};
  QvTextBoxLines lines = OneLine(0, 1);
  for (const CursorCase& c : cases) {
    QvTextDrawStateGet()->paletteCopy = c.palette ? pal : nullptr;
    Clear();
    QvTextBoxDraw(frame.data(), &font, text, 1, &lines, 1, 0, 0, 1);
    // The same box without a choice is the reference, so the differences are the hand's pixels
    // alone and the window and text drop out of the comparison.
    std::vector<uint8_t> plain = frame;
    Clear();
    // Option line 1 + 1: the hand's tiles at x 16/24, y 131 + 32 + 6 (+ 8).
    QvTextBoxDraw(frame.data(), &font, text, 1, &lines, 1, 1, 0, 1);
    EXPECT_EQ(Diffs(plain), (Places{{16, 169}, {24, 169}, {16, 177}, {24, 177}})) << c.name;
    EXPECT_EQ(At(16, 169), c.c1) << c.name;
    EXPECT_EQ(At(24, 169), c.c2) << c.name;
    EXPECT_EQ(At(16, 177), c.c3) << c.name;
    EXPECT_EQ(At(24, 177), c.c1) << c.name;
  }
}

TEST_F(TextBox, NoHandWithoutChoiceOptionLineCursorOrTileFont) {
  BuildTileFont();
  const uint8_t text[] = {'A'};
  QvTextBoxLines lines = OneLine(0, 1);
  // The choice flag is 0 here, which gives the frame without a hand. Each case below then lacks
  // one condition for the hand and must match it exactly.
  QvTextBoxDraw(frame.data(), &font, text, 1, &lines, 0, 0, 0, 0);
  std::vector<uint8_t> plain = frame;
  struct {
    const char* name;
    int32_t cursor, choice, first;
  } cases[] = {{"no choice", 0, 0, 1}, {"no option line", 0, 1, -1}, {"no cursor", -1, 1, 1}};
  for (auto c : cases) {
    Clear();
    QvTextBoxDraw(frame.data(), &font, text, 1, &lines, c.cursor, c.choice, 0, c.first);
    EXPECT_EQ(Diffs(plain), Places{}) << c.name;
  }
  Clear();
  // Cursor, choice and option line are valid in the next call, so the null tile font is the one
  // thing left to suppress the hand.
  QvTextDrawStateGet()->tileFont = nullptr;
  QvTextBoxDraw(frame.data(), &font, text, 1, &lines, 0, 1, 0, 0);
  EXPECT_EQ(Diffs(plain), Places{}) << "no tile font";
  // Without text the box stops after its window.
  BuildTileFont();
  Clear();
  // Drawing the window by itself gives the reference for a box with null text: neither glyphs nor
  // a hand may be added, although a choice is requested.
  QvTextBoxWindowDraw(frame.data(), 131, 80);
  std::vector<uint8_t> window = frame;
  Clear();
  QvTextBoxDraw(frame.data(), &font, nullptr, 0, &lines, 0, 1, 0, 0);
  EXPECT_EQ(Diffs(window), Places{}) << "no text";
}

TEST_F(TextBox, HandRowsLimitedToTheClipBand) {
  BuildTileFont();
  QvTextBoxLineTables* t = Tables();
  t->bg3Valid = 1;
  for (int y = 131; y < 211; y++) t->covered[y] = 1;
  // The last BG3 line is 171. The upper tiles' pixels at row 169 fall inside the band and the
  // lower ones at 177 fall outside, while the text at row 141 stays in both frames and cancels
  // out.
  for (int y = 131; y < 172; y++) t->bg3On[y] = 1;  // band 131-171
  const uint8_t text[] = {'A'};
  QvTextBoxLines lines = OneLine(0, 1);
  QvTextBoxDraw(frame.data(), &font, text, 1, &lines, 1, 0, 0, 1);
  std::vector<uint8_t> plain = frame;
  Clear();
  QvTextBoxDraw(frame.data(), &font, text, 1, &lines, 1, 1, 0, 1);
  EXPECT_EQ(Diffs(plain), (Places{{16, 169}, {24, 169}}));  // the lower tiles fall below the band
  EXPECT_EQ(At(16, 169), (Rgb{24, 24, 24}));
  ExpectClipReset();
}

// ---- The game's own window ----

class GameWindow : public TextBox {
 protected:
  void SetUp() override {
    // This has to run first: it resets the draw state and line tables that the lines below fill
    // in.
    TextBox::SetUp();
    // The map holds one palette index per pixel for 80 lines of 256. Column 0 has index 0, the
    // backdrop, so one window offers both kinds of pixel for the colour maths.
    map.assign(80 * 256, 1);
    for (int j = 0; j < 80; j++) map[size_t(j) * 256] = 0;  // column 0: backdrop
    pal = QvCgramCopy();
    pal[0] = Bgr(2, 4, 6);
    pal[1] = Bgr(20, 10, 5);
    QvTextDrawState* st = QvTextDrawStateGet();
    st->windowMap = map.data();
    st->windowMapValid = 1;
    st->paletteCopy = pal;
    QvTextBoxLineTables* t = Tables();
    t->colourValid = 1;
    for (int y = 0; y < 224; y++) {
      // The fixed colour is chosen against palette entry 1, (20, 10, 5). Adding overflows red and
      // blue but not green (35, 13, 35), and subtracting takes only blue below zero (5, 7, -25).
      // The window span 100-150 includes both its edges.
      t->fixed[y][0] = 15;
      t->fixed[y][1] = 3;
      t->fixed[y][2] = 30;
      t->left[y] = 100;
      t->right[y] = 150;
    }
  }
  // CGADSUB is kept per line, so it is written for the whole frame, while CGWSEL and WOBJSEL are
  // single values in the tables.
  void Maths(uint8_t cgadsub) {
    for (int y = 0; y < 224; y++) Tables()->cgadsub[y] = cgadsub;
  }
  std::vector<uint8_t> map;
  uint16_t* pal = nullptr;
};

struct MathsCase {
  const char* name;
  // CGWSEL's top two bits choose where the main colour is forced to black, and the next two where
  // the maths is prevented. WOBJSEL 0x20 turns on window 1 for colour and 0x10 inverts it. CGADSUB
  // 0x80 subtracts, 0x40 halves, 0x20 takes in the backdrop and 0x01 the first background.
  uint8_t cgwsel, wobjsel, cgadsub;
  int32_t column;
  Rgb colour;
};

TEST_F(GameWindow, ColourIndexMapThroughPaletteWithFixedColourMaths) {
  Tables()->spansValid = 1;
  // Halving happens before the upper clamp: red is (20 + 15) / 2 = 17, whereas clamping first
  // would give 31 / 2 = 15. Forcing black replaces the main colour but does not stop the maths, so
  // black plus the fixed colour gives (15, 3, 30). With no window enabled everything counts as
  // outside, which is why 0x40 blackens column 120 and 0x80 does not.
  const MathsCase cases[] = {
      {"no maths", 0x00, 0x00, 0x00, 50, Wide(20, 10, 5)},
      {"backdrop index 0", 0x00, 0x00, 0x00, 0, Wide(2, 4, 6)},
      {"add clamps", 0x00, 0x00, 0x01, 50, Wide(31, 13, 31)},
      {"add leaves the backdrop", 0x00, 0x00, 0x01, 0, Wide(2, 4, 6)},
      {"backdrop bit adds to index 0 only", 0x00, 0x00, 0x20, 0, Wide(17, 7, 31)},
      {"backdrop bit leaves index 1", 0x00, 0x00, 0x20, 50, Wide(20, 10, 5)},
      {"subtract clamps", 0x00, 0x00, 0x81, 50, Wide(5, 7, 0)},
      {"add halved", 0x00, 0x00, 0x41, 50, Wide(17, 6, 17)},
      {"subtract halved clamps", 0x00, 0x00, 0xC1, 50, Wide(2, 3, 0)},
      {"no halving with CGWSEL bit 1", 0x02, 0x00, 0x41, 50, Wide(31, 13, 31)},
      {"force black always", 0xC0, 0x00, 0x00, 50, Wide(0, 0, 0)},
      {"force black then add", 0xC0, 0x00, 0x01, 50, Wide(15, 3, 30)},
      {"prevent always", 0x30, 0x00, 0x01, 50, Wide(20, 10, 5)},
      {"black outside, window off: all outside", 0x40, 0x00, 0x00, 120, Wide(0, 0, 0)},
      {"black inside, window off: nowhere", 0x80, 0x00, 0x00, 120, Wide(20, 10, 5)},
      {"black inside window 1: inside", 0x80, 0x20, 0x00, 100, Wide(0, 0, 0)},
      {"black inside window 1: right edge", 0x80, 0x20, 0x00, 150, Wide(0, 0, 0)},
      {"black inside window 1: left of it", 0x80, 0x20, 0x00, 99, Wide(20, 10, 5)},
      {"black inside window 1: right of it", 0x80, 0x20, 0x00, 151, Wide(20, 10, 5)},
      {"black outside window 1", 0x40, 0x20, 0x00, 99, Wide(0, 0, 0)},
      {"black outside window 1, inside kept", 0x40, 0x20, 0x00, 120, Wide(20, 10, 5)},
      {"inverted window 1: inside is outside", 0x80, 0x30, 0x00, 120, Wide(20, 10, 5)},
      {"inverted window 1: outside is inside", 0x80, 0x30, 0x00, 99, Wide(0, 0, 0)},
      {"prevent inside: inside plain", 0x20, 0x20, 0x01, 120, Wide(20, 10, 5)},
      {"prevent inside: outside added", 0x20, 0x20, 0x01, 50, Wide(31, 13, 31)},
      {"prevent outside: outside plain", 0x10, 0x20, 0x01, 50, Wide(20, 10, 5)},
      {"prevent outside: inside added", 0x10, 0x20, 0x01, 120, Wide(31, 13, 31)},
  };
  for (const MathsCase& c : cases) {
    Clear();
    QvTextBoxLineTables* t = Tables();
    t->cgwsel = c.cgwsel;
    t->wobjsel = c.wobjsel;
    Maths(c.cgadsub);
    EXPECT_EQ(QvTextBoxWindowDraw(frame.data(), 131, 80), 1) << c.name;
    // One line inside the window and its last line are both read; the panel would have drawn
    // border colours on the latter.
    EXPECT_EQ(At(c.column, 131 + 20), c.colour) << c.name;
    EXPECT_EQ(At(c.column, 131 + 79), c.colour) << c.name;
    EXPECT_TRUE(RowUntouched(130)) << c.name;
    EXPECT_TRUE(RowUntouched(211)) << c.name;
  }
}

TEST_F(GameWindow, PerLineFixedColourAndOnlyOpenLines) {
  Maths(0x01);
  // The tables are indexed by frame line, not by line within the window, so zeroing entry 150
  // changes frame row 150 and leaves row 151 with the full addition.
  Tables()->fixed[150][0] = 0;
  Tables()->fixed[150][1] = 0;
  Tables()->fixed[150][2] = 0;
  EXPECT_EQ(QvTextBoxWindowDraw(frame.data(), 131, 80), 1);
  EXPECT_EQ(At(50, 150), Wide(20, 10, 5));
  EXPECT_EQ(At(50, 151), Wide(31, 13, 31));
  Clear();
  QvTextDrawStateGet()->openHalf = 0;
  // The result stays 1 although no line is open: it tells that the game's window was used, not
  // that pixels were written.
  EXPECT_EQ(QvTextBoxWindowDraw(frame.data(), 131, 80), 1);
  for (int32_t y = 0; y < 224; y++) ASSERT_TRUE(RowUntouched(y)) << y;
}

TEST_F(GameWindow, OnlyEightyLineWindowsWithMapTablesAndPaletteCopy) {
  // Each requirement is taken away alone and put back before the next, so a result of 0 points to
  // a single cause. The final call shows that everything was restored.
  EXPECT_EQ(QvTextBoxWindowDraw(frame.data(), 131, 79), 0);
  EXPECT_EQ(At(1, 132), kWhite);  // the panel instead
  QvTextDrawStateGet()->paletteCopy = nullptr;
  EXPECT_EQ(QvTextBoxWindowDraw(frame.data(), 131, 80), 0);
  QvTextDrawStateGet()->paletteCopy = pal;
  Tables()->colourValid = 0;
  EXPECT_EQ(QvTextBoxWindowDraw(frame.data(), 131, 80), 0);
  Tables()->colourValid = 1;
  QvTextDrawStateGet()->windowMapValid = 0;
  EXPECT_EQ(QvTextBoxWindowDraw(frame.data(), 131, 80), 0);
  QvTextDrawStateGet()->windowMapValid = 1;
  EXPECT_EQ(QvTextBoxWindowDraw(frame.data(), 131, 80), 1);
}

TEST_F(GameWindow, UnmodelledColourWindowSaidOnceAndThePanelKept) {
  // Collects the notes written while it is in scope, so that repeated messages can be counted.
  QvTestNotes notes;
  const char* said = "tbwindow: WOBJSEL=80 CGWSEL=10 -- colour window not modelled, bitmap kept\n";
  QvTextBoxLineTables* t = Tables();
  t->spansValid = 1;
  t->wobjsel = 0x80;  // window 2 for colour
  t->cgwsel = 0x10;
  EXPECT_EQ(QvTextBoxWindowDraw(frame.data(), 131, 80), 0);
  EXPECT_EQ(At(1, 132), kWhite);
  // The fallback happens on each call but its message appears once. Counting the bare prefix as
  // well makes sure that no differently worded note slipped in.
  EXPECT_EQ(QvTextBoxWindowDraw(frame.data(), 131, 80), 0);
  EXPECT_EQ(notes.Count(said), 1);
  EXPECT_EQ(notes.Count("tbwindow:"), 1);
  // Window 1 without known spans is not modelled either.
  QvTextBoxTestReset();
  t->wobjsel = 0x20;
  t->spansValid = 0;
  EXPECT_EQ(QvTextBoxWindowDraw(frame.data(), 131, 80), 0);
  EXPECT_EQ(notes.Count("tbwindow: WOBJSEL=20 CGWSEL=10 -- colour window not modelled, bitmap kept\n"), 1);
  // A colour window that CGWSEL does not use is no obstacle.
  t->cgwsel = 0x00;
  EXPECT_EQ(QvTextBoxWindowDraw(frame.data(), 131, 80), 1);
}

TEST_F(GameWindow, SubScreenAdditionSaidOnceWithItsLine) {
  QvTestNotes notes;
  QvTextBoxLineTables* t = Tables();
  t->cgwsel = 0x02;
  Maths(0x01);
  // Two lines ask for sub screen addition, yet the note names 140, the first of them inside the
  // window, and a second draw adds nothing.
  t->subScreen[140] = 0x04;
  t->subScreen[150] = 0x04;
  EXPECT_EQ(QvTextBoxWindowDraw(frame.data(), 131, 80), 0);
  EXPECT_EQ(QvTextBoxWindowDraw(frame.data(), 131, 80), 0);
  EXPECT_EQ(notes.Count("tbwindow: line 140 TS=04 with CGWSEL=02 -- sub screen not modelled\n"), 1);
  EXPECT_EQ(notes.Count("tbwindow:"), 1);
  // A sub screen on a line the opening window does not show is no obstacle.
  QvTextDrawStateGet()->openHalf = 5;  // lines 166-175
  EXPECT_EQ(QvTextBoxWindowDraw(frame.data(), 131, 80), 1);
  // Nor is one whose line takes no maths.
  QvTextDrawStateGet()->openHalf = kQvTextOpenFull;
  // With CGADSUB at 0 on all lines, the sub screen flags at 140 and 150 have no effect on the
  // picture, so the window can be drawn again.
  Maths(0x00);
  EXPECT_EQ(QvTextBoxWindowDraw(frame.data(), 131, 80), 1);
}

// ---- The box over the field's frame ----

class TextBoxFrame : public TextBox {
 protected:
  void SetUp() override {
    TextBox::SetUp();
    w.reset(QvWramCreate());
    memset(w->bytes, 0, sizeof w->bytes);
    // Size 40 is a fully open box, half of its 80 lines. Left at the zero from the fill above, the
    // tests would see no window at all.
    Put8(0x7E0127, 40);
  }
  // Takes full addresses in bank 7E, whereas w->bytes is indexed by the offset alone: 0x7E0A80
  // here is bytes + 0x0A80 there.
  void Put8(uint32_t a, uint32_t v) { QvWramWrite8(w.get(), a, v); }
  // Drawing the box over a frame changes these settings for its duration. They must be back at
  // their defaults afterwards, since later text drawing shares the same state.
  void ExpectStateReset() {
    const QvTextDrawState* st = QvTextDrawStateGet();
    EXPECT_EQ(st->boxMode, 0);
    EXPECT_EQ(st->paletteCopy, nullptr);
    EXPECT_EQ(st->openHalf, kQvTextOpenFull);
    EXPECT_EQ(st->bandShift, 0);
    ExpectClipReset();
  }
  std::unique_ptr<QvWram, WramFree> w;
};

struct TopCase {
  const char* name;
  // The speaker value is the offset of its screen byte from 0x7E0A80. Bytes of 0x80 and above
  // count as the lower half of the screen.
  uint8_t side, speaker, screen_byte;
  int32_t top;
};

TEST_F(TextBoxFrame, TopFromThePositionByteOrTheSpeakersHalf) {
  // In the first two cases the screen byte points to the opposite end from the position byte, so
  // they also prove that a position of 1 or 2 wins. The last two sit on either side of the
  // boundary, 0x80 and 0x7F.
  const TopCase cases[] = {
      {"$0126 = 1: top", 1, 0, 0x00, 8},
      {"$0126 = 2: bottom", 2, 0, 0x80, 131},
      {"speaker in the lower half: top", 0, 6, 0x80, 8},
      {"speaker in the upper half: bottom", 0, 6, 0x7F, 131},
  };
  for (const TopCase& c : cases) {
    // Clears the screen bytes of the previous case, so that only the one written below can
    // influence the choice.
    memset(w->bytes + 0x0A80, 0, 64);
    Put8(0x7E0126, c.side);
    Put8(0x7E012E, c.speaker);
    Put8(0x7E0A80 + c.speaker, c.screen_byte);
    Clear();
    int32_t top = -1;
    QvTextBoxFrameDraw(frame.data(), w.get(), nullptr, &top);
    EXPECT_EQ(top, c.top) << c.name;
    EXPECT_EQ(At(1, c.top + 1), kWhite) << c.name;
    EXPECT_TRUE(RowUntouched(c.top - 1)) << c.name;
    EXPECT_TRUE(RowUntouched(c.top + 80)) << c.name;
    ExpectStateReset();
  }
}

TEST_F(TextBoxFrame, OpeningSizeBelowFortyIsTheHalfHeight) {
  Put8(0x7E0126, 2);
  Put8(0x7E0127, 0);
  QvTextBoxFrameDraw(frame.data(), w.get(), nullptr, nullptr);
  for (int32_t y = 0; y < 224; y++) ASSERT_TRUE(RowUntouched(y)) << y;
  // The byte is used directly as the half-height: 171 - 12 = 159 to 171 + 12 - 1 = 182. The null
  // last argument shows that the caller need not ask for the box's top.
  Put8(0x7E0127, 12);  // middle line 171: lines 159-182
  QvTextBoxFrameDraw(frame.data(), w.get(), nullptr, nullptr);
  EXPECT_TRUE(RowUntouched(158));
  EXPECT_FALSE(RowUntouched(159));
  EXPECT_FALSE(RowUntouched(182));
  EXPECT_TRUE(RowUntouched(183));
  ExpectStateReset();
}

TEST_F(TextBoxFrame, TextInTheGamesPaletteWhileTheBoxIsDrawn) {
  QvTextDrawStateGet()->font = font;
  // Glyph pixels of value 3 take entry 11 here, giving (255, 0, 132). The same pixels come out as
  // kGlyphPlain when text lines are drawn directly.
  QvCgramCopy()[11] = Bgr(31, 0, 16);
  Put8(0x7E0126, 1);
  const uint8_t text[] = {'A', 'A'};
  QvTextBoxPage page{text, 2, OneLine(0, 2), -1, 0, -1, 0};
  QvTextBoxFrameDraw(frame.data(), w.get(), &page, nullptr);
  EXPECT_EQ(At(8, 18), Wide(31, 0, 16));
  EXPECT_EQ(At(8 + kWidthA, 18), Wide(31, 0, 16));
  ExpectStateReset();
  // Paged and choice pages draw the same text through the whole box, the
  // choice with its hand.
  BuildTileFont();
  QvCgramCopy()[9] = Bgr(0, 31, 0);
  for (int32_t paged : {0, 1}) {
    Clear();
    QvTextBoxPage choice{text, 2, OneLine(0, 2), 0, 1, 1, paged};
    QvTextBoxFrameDraw(frame.data(), w.get(), &choice, nullptr);
    EXPECT_EQ(At(8, 18), Wide(31, 0, 16)) << paged;
    EXPECT_EQ(At(16, 8 + 16 + 6), Wide(0, 31, 0)) << paged;  // hand at option line 1
  }
  ExpectStateReset();
}

TEST_F(TextBoxFrame, BandShiftMovesTheBoxIntoTheFilledLinesAndRestoresTheRest) {
  QvTextDrawState* st = QvTextDrawStateGet();
  st->fillBottom = 1;
  for (int32_t y = 0; y < 224; y++)
    for (int32_t x = 0; x < 256; x++) {
      uint8_t* px = &frame[3 * (size_t(y) * 256 + size_t(x))];
      // Red holds the row and green the column, so a pixel identifies its original place and any
      // displaced content would show up.
      px[0] = uint8_t(y);
      px[1] = uint8_t(x);
      px[2] = 3;
    }
  std::vector<uint8_t> before = frame;
  Put8(0x7E0126, 2);
  int32_t top = 0;
  QvTextBoxFrameDraw(frame.data(), w.get(), nullptr, &top);
  EXPECT_EQ(top, 131);
  // Lines 0-143 are as they were; the box occupies 144-223.
  EXPECT_EQ(memcmp(frame.data(), before.data(), 144 * 768), 0);
  EXPECT_EQ(At(1, 145), kWhite);
  EXPECT_EQ(At(128, 223), kLight);  // the box's last line
  // The corner pixel is not part of the panel. It must show row 144 of the frame, where the box
  // lands, not row 131, where it sat before the shift.
  EXPECT_EQ(At(0, 144), (Rgb{144, 0, 3}));  // its rounded corner shows the frame
  ExpectStateReset();
}

// The field draws the box with the plot still writing the motion record of
// its wide picture; only the window's own rows (where the shift puts them,
// from the margin) may become fixed.
TEST_F(TextBoxFrame, OnlyTheShiftedWindowRowsOfTheMotionRecordBecomeFixed) {
  struct {
    const char* name;
    int32_t width, margin, fill;
    int32_t first, last;  // rows of the record the box lands on
  } cases[] = {
      {"shifted 13 lines", 256, 0, 1, 144, 223},
      {"wide, from the margin", 300, 20, 0, 131, 210},
  };
  for (auto c : cases) {
    QvMotionRecord* m = QvMotionCurrent();
    QvMotionBegin(m, c.width);
    memset(m->ids, 9, sizeof m->ids);
    // The plot state points at the same record during the draw, so pixels plotted for the box
    // could also change ids. The check below allows changes inside the window's landing area and
    // nowhere else.
    QvRenderPlotState()->motion = m;
    QvTextBoxMotionMarginSet(c.margin);
    QvTextDrawStateGet()->fillBottom = c.fill;
    Put8(0x7E0126, 2);
    QvTextBoxFrameDraw(frame.data(), w.get(), nullptr, nullptr);
    for (int32_t y = 0; y < 224; y++)
      for (int32_t x = 0; x < c.width; x++) {
        // In the wide case the box lands on columns 20-275 of a 300-wide record, rows 131-210. The
        // margins on both sides must keep their marker 9.
        bool fixed = y >= c.first && y <= c.last && x >= c.margin && x < c.margin + 256;
        ASSERT_EQ(m->ids[size_t(y) * size_t(c.width) + size_t(x)], fixed ? 0 : 9)
            << c.name << " at " << x << "," << y;
      }
    // The caller's record must still be attached once the box is done, because the rest of the
    // picture goes on using it.
    EXPECT_EQ(QvRenderPlotState()->motion, m) << c.name;
    QvRenderPlotReset();
  }
}

TEST_F(TextBoxFrame, WithoutWorkRamNothingIsDrawn) {
  int32_t top = 0;
  QvTextBoxFrameDraw(frame.data(), nullptr, nullptr, &top);
  // The top is still reported, as the bottom position, so the caller gets a defined value even
  // though there is no memory to read a position from. It starts at 0 here to prove that it is
  // written.
  EXPECT_EQ(top, 131);
  for (int32_t y = 0; y < 224; y++) ASSERT_TRUE(RowUntouched(y)) << y;
}

}  // namespace
