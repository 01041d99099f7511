/*
 * Draws the naming screen, its panels and its small pictures into plain RGB buffers and compares
 * them with pixels worked out by hand. A test edits the tile font and the ROM's letter grid, packs
 * its pictures into an asset container and loads both, because the draw takes its letters and
 * pictures from that global state and not from its arguments. The main fixture covers the whole
 * screen, and two smaller ones cover the panel and the RGBA picture drawing alone. All three reset
 * the plot state around each test, since a changed frame width would alter where later draws land.
 */
#include "render/naming_screen.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <string>
#include <utility>
#include <cstring>
#include <vector>

#include "data/asset_container.h"
#include "data/rom_view.h"
#include "field/field_state.h"
#include "render/render_plot.h"
#include "render/sheet_pictures.h"
#include "render/text_font.h"
#include "support/naming_assets.h"
#include "support/synthetic_font.h"
#include "support/synthetic_scene.h"
#include "support/temp_files.h"

namespace {

using Rgb = std::array<uint8_t, 3>;

constexpr Rgb kBlack = {0, 0, 0};
// QvTextTileWhite's colours 1-3.
constexpr Rgb kWhite1 = {24, 33, 41};
constexpr Rgb kWhite2 = {140, 148, 148};
constexpr Rgb kWhite3 = {255, 255, 255};
// The arrow's two cells differ so that a flipped arrow can be told from an upright one.
constexpr Rgb kArrowTop = {50, 60, 70};
constexpr Rgb kArrowBottom = {80, 90, 100};
constexpr Rgb kCursor = {200, 10, 20};

// Codes the small case puts on the letter grid.
constexpr uint8_t kCodeA = 160, kCodeB = 161, kCodeZero = 212;

// A 256 x 224 picture (or wider for the plot tests) with its own stride.
struct Picture {
  int32_t width = 256;
  std::vector<uint8_t> px;
  // The height is fixed at 224 rows, and At and Set do not check their coordinates. The fill value
  // lets a test start from a dirty buffer and see whether the draw clears it.
  explicit Picture(int32_t w = 256, uint8_t fill = 0) : width(w), px(3 * size_t(w) * 224, fill) {}
  Rgb At(int32_t x, int32_t y) const {
    const uint8_t* p = &px[3 * (size_t(y) * size_t(width) + size_t(x))];
    return {p[0], p[1], p[2]};
  }
  void Set(int32_t x, int32_t y, Rgb c) { memcpy(&px[3 * (size_t(y) * size_t(width) + size_t(x))], c.data(), 3); }
};

// Where the small case's expected picture differs from its standard draw.
struct Want {
  int32_t arrow_x = 166;
  int32_t cursor_x = 116, cursor_y = 115;  // -1: no cursor
  uint8_t portrait_tag = 0x22;             // 0: no portrait
  bool overlay = true;
};

// Owns the ROM, the tile font and the container that the global text state is loaded from. Tiles
// and ROM are only prepared in SetUp; nothing is registered until Load runs, so a test that skips
// Load draws without pictures or ROM.
class NamingScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    QvFieldEngineReset();
    QvRenderPlotReset();
    QvRomViewTestReset();
    QvTextDrawStateTestReset();
    QvTextNamingTestReset();
    rom = QvTestRomMake();
    tiles = QvTestTileFont();
  }
  void TearDown() override {
    // The text state is reset and the ROM unregistered before the container is closed, so the
    // globals are cleared while the data they were loaded from still exists.
    QvTextNamingTestReset();
    QvTextDrawStateTestReset();
    QvRenderPlotReset();
    QvFieldRomSet(nullptr, 0);
    Close();
  }
  void Close() {
    if (container.image) QvAssetClose(&container);
    // Resetting the container to its empty value makes a second Close do nothing, which matters
    // because Load and TearDown both call it.
    container = QvAssetContainer{};
  }
  // The container of tc plus the tile font, loaded the way start-up does;
  // the ROM with the grid registered.
  void Load(QvTestContainer tc) {
    // A test may load several times, so the previous container is closed first. The parameter is a
    // copy, so adding the font does not change the caller's container; the font goes in as it
    // stands now, so tile edits must come before this call.
    Close();
    QvTestContainerAdd(tc, kQvTestKindTileFont, 0, tiles);
    container = QvTestSceneOpen(tc);
    // A failed assertion leaves only this function, not the test that called it.
    ASSERT_NE(container.image, nullptr);
    QvTextAssetsLoad(&container);
    QvTextNamingAssetsLoad(&container);
    QvFieldRomSet(rom.data(), int32_t(rom.size()));
  }

  // The small case: three letters on the grid, a 3 x 10 background, 2 x 2
  // portraits of members 2 and 3, a 2 x 1 cursor (right cell undrawn), a
  // 1 x 2 arrow and a 2 x 1 overlay at (10, 20).
  void SmallCase() {
    // In a tile row the character's place is the column, the digit is the colour 1 to 3 and a dot
    // is left undrawn. Each letter has its own pixels, so a wrong or shifted tile shows up in the
    // comparison.
    QvTestTileRow(tiles, kCodeA, 0, "3");
    QvTestTileRow(tiles, kCodeA, 7, ".......1");
    QvTestTileRow(tiles, kCodeB, 4, "...2");
    QvTestTileRow(tiles, kCodeZero, 2, "..33");
    std::array<uint8_t, 80> grid{};
    // The grid has 8 rows of 10 letters, so index 13 is row 1, column 3 and index 79 is row 7,
    // column 9.
    grid[0] = kCodeA;
    grid[13] = kCodeB;
    grid[79] = kCodeZero;
    QvTestNamingGridPut(rom, grid);
    Load(SmallAssets());
  }
  // Builds the small case's pictures, leaving out the one whose kind and index both match. With
  // the defaults of -1 nothing is left out.
  static QvTestContainer SmallAssets(int skip_kind = -1, int skip_index = -1) {
    QvTestContainer tc;
    auto add = [&](uint32_t kind, uint32_t index, std::vector<uint8_t> bytes) {
      if (int(kind) != skip_kind || int(index) != skip_index) QvTestContainerAdd(tc, kind, index, std::move(bytes));
    };
    add(kQvTestKindNamingBackground, 0, QvTestNamingRgb16(3, 10, 0x25));
    add(kQvTestKindNamingPortrait, 2, QvTestNamingRgb8(2, 2, 0x33));
    add(kQvTestKindNamingPortrait, 3, QvTestNamingRgb8(2, 2, 0x22));
    add(kQvTestKindNamingMarks, 0, QvTestNamingMark(2, 1).Cell(0, 0, kCursor).Bytes());
    add(kQvTestKindNamingMarks, 1, QvTestNamingMark(1, 2).Cell(0, 0, kArrowTop).Cell(0, 1, kArrowBottom).Bytes());
    add(kQvTestKindNamingOverlay, 0, QvTestNamingOverlay(10, 20, 2, 1, 0x26));
    return tc;
  }
  // A background of one shown pixel, so that no panel is drawn.
  static QvTestContainer TinyBackground() {
    QvTestContainer tc;
    QvTestContainerAdd(tc, kQvTestKindNamingBackground, 0, QvTestNamingRgb16(1, 9, 0x25));
    return tc;
  }
  // The small case drawn: name "B A0" at position 1, cursor at row 2,
  // column 5.
  Picture DrawSmall(int32_t member = 3, int32_t position = 1, int32_t row = 2, int32_t column = 5,
                    int32_t brightness = 16, int32_t overlay = 1) {
    Picture p(256, 0x5A);  // the draw clears it first
    // The blank and the 0 must both draw nothing yet keep their places, so the '0' still lands in
    // the fifth position.
    const uint8_t name[5] = {'B', ' ', 'A', 0, '0'};
    QvTextNamingScreenDraw(p.px.data(), member, name, position, row, column, brightness, overlay);
    return p;
  }
  // Builds the picture from fixed positions and not from the draw's own code. A grid letter's tile
  // starts at (52 + 16 column, 84 + 16 row), and a name letter's at (160 + 8 k, 40).
  static Picture Expected(const Want& w) {
    Picture e;
    // The screen shows the background from its row 8 on, so the 10-row picture gives two visible
    // rows.
    for (int32_t r = 0; r < 2; r++)
      for (int32_t c = 0; c < 3; c++) e.Set(c, r, QvTestNamingPixel(c, r + 8, 0x25));
    e.Set(52, 84, kWhite3);  // 'A' at grid row 0, column 0
    e.Set(59, 91, kWhite1);
    // Row 1, column 3 starts at (100, 100), and the tile's pixel at column 3, row 4 then gives
    // (103, 104).
    e.Set(103, 104, kWhite2);  // 'B' at row 1, column 3
    e.Set(198, 198, kWhite3);  // '0' at row 7, column 9
    e.Set(199, 198, kWhite3);
    if (w.portrait_tag)
      for (int32_t r = 0; r < 2; r++)
        for (int32_t c = 0; c < 2; c++) e.Set(88 + c, 16 + r, QvTestNamingPixel(c, r, w.portrait_tag));
    e.Set(163, 44, kWhite2);  // name letter 0 'B'
    e.Set(176, 40, kWhite3);  // letter 2 'A'
    e.Set(183, 47, kWhite1);
    e.Set(194, 42, kWhite3);  // letter 4 '0'
    e.Set(195, 42, kWhite3);
    // The same arrow is drawn twice at one column: flipped above the name and upright below it.
    e.Set(w.arrow_x, 25, kArrowBottom);  // flipped
    e.Set(w.arrow_x, 26, kArrowTop);
    e.Set(w.arrow_x, 47, kArrowTop);
    e.Set(w.arrow_x, 48, kArrowBottom);
    // Only the cursor's left cell appears, because its right cell is marked as not drawn.
    if (w.cursor_x >= 0) e.Set(w.cursor_x, w.cursor_y, kCursor);
    if (w.overlay) {
      // The overlay is also shifted up by 8 rows, so its stored row 20 becomes screen row 12.
      e.Set(10, 12, QvTestNamingPixel(0, 0, 0x26));
      e.Set(11, 12, QvTestNamingPixel(1, 0, 0x26));
    }
    return e;
  }
  // Every pixel compared; the first few differences reported.
  static void ExpectSame(const Picture& got, const Picture& want, const char* what) {
    int32_t bad = 0;
    for (int32_t y = 0; y < 224; y++)
      for (int32_t x = 0; x < 256; x++) {
        if (got.At(x, y) == want.At(x, y)) continue;
        // Every difference is counted but only five are printed, so a picture that is wrong
        // throughout does not flood the log.
        if (++bad <= 5) {
          Rgb g = got.At(x, y), w = want.At(x, y);
          ADD_FAILURE() << what << ": (" << x << ", " << y << ") is " << int(g[0]) << "," << int(g[1]) << ","
                        << int(g[2]) << " not " << int(w[0]) << "," << int(w[1]) << "," << int(w[2]);
        }
      }
    EXPECT_EQ(bad, 0) << what;
  }

  QvTestRom rom;
  std::vector<uint8_t> tiles;
  QvAssetContainer container{};
};

TEST_F(NamingScreen, SmallCaseDrawsEveryPartAtItsPixels) {
  SmallCase();
  ExpectSame(DrawSmall(), Expected(Want{}), "small case");
}

TEST_F(NamingScreen, BrightnessMultipliesEveryByteAndDividesBy16RoundedDown) {
  SmallCase();
  const Picture full = Expected(Want{});
  // The second number is the factor really used: 17 is held to 16 and -3 to 0.
  const int32_t cases[][2] = {{16, 16}, {8, 8}, {15, 15}, {1, 1}, {0, 0}, {17, 16}, {-3, 0}};
  for (const auto& c : cases) {
    Picture got = DrawSmall(3, 1, 2, 5, c[0]);
    Picture want = full;
    for (uint8_t& v : want.px) v = uint8_t(v * c[1] / 16);
    ExpectSame(got, want, ("brightness " + std::to_string(c[0])).c_str());
  }
  // 255 at brightness 8 is 127, 41 is 20.
  Picture half = DrawSmall(3, 1, 2, 5, 8);
  EXPECT_EQ(half.At(52, 84), (Rgb{127, 127, 127}));
  EXPECT_EQ(half.At(59, 91), (Rgb{12, 16, 20}));
}

TEST_F(NamingScreen, OverlayIsDrawnOnlyWithItsFlag) {
  SmallCase();
  Want w;
  w.overlay = false;
  ExpectSame(DrawSmall(3, 1, 2, 5, 16, 0), Expected(w), "overlay off");
}

TEST_F(NamingScreen, AWideFieldPlotStateNeitherShiftsTheScreenNorIsLost) {
  SmallCase();
  QvPlotState* ps = QvRenderPlotState();
  std::vector<uint8_t> mask(3 * size_t(kQvFramePixels), 0);
  // These are the settings of a frame 300 pixels wide with 22 columns on either side of the middle
  // 256. The buffer here is only 256 wide, so drawing with this stride would shift the rows and
  // run past its end. The draw has to work with its own width, put these values back and leave the
  // mask untouched.
  ps->frameWidth = 300;
  ps->margin = 22;
  ps->mathMask = mask.data();
  ExpectSame(DrawSmall(), Expected(Want{}), "wide plot state");
  EXPECT_EQ(ps->frameWidth, 300);
  EXPECT_EQ(ps->margin, 22);
  EXPECT_EQ(ps->mathMask, mask.data());
  for (uint8_t v : mask) ASSERT_EQ(v, 0);
}

TEST_F(NamingScreen, PortraitIsTheNamedMembersAndNoneOutside0To7) {
  SmallCase();
  struct Case {
    int32_t member;
    uint8_t tag;
  } cases[] = {{3, 0x22}, {2, 0x33}, {0, 0}, {7, 0}, {8, 0}, {-1, 0}, {INT32_MAX, 0}, {INT32_MIN, 0}};
  for (const Case& c : cases) {
    Want w;
    w.portrait_tag = c.tag;
    ExpectSame(DrawSmall(c.member), Expected(w), ("member " + std::to_string(c.member)).c_str());
  }
}

TEST_F(NamingScreen, ArrowsStayOverTheFifthLetterPastIt) {
  SmallCase();
  struct Case {
    int32_t position, x;
  } cases[] = {{0, 158}, {1, 166}, {4, 190}, {5, 190}, {7, 190}, {INT32_MAX, 190}, {-1, 158}, {INT32_MIN, 158}};
  for (const Case& c : cases) {
    Want w;
    w.arrow_x = c.x;
    ExpectSame(DrawSmall(3, c.position), Expected(w), ("position " + std::to_string(c.position)).c_str());
  }
}

TEST_F(NamingScreen, CursorFollowsTheGridAndIsLeftOutOffIt) {
  SmallCase();
  struct Case {
    // The cursor goes to (36 + 16 column, 83 + 16 row), so row 7, column 9 is (180, 195). Row and
    // column each need their own limit: as a flat index, row 0, column 10 would be cell 10, the
    // valid start of row 1.
    int32_t row, column, x, y;
  } cases[] = {{0, 0, 36, 83},         {7, 9, 180, 195},  {2, 5, 116, 115}, {8, 0, -1, -1},
               {0, 10, -1, -1},        {-1, 0, -1, -1},   {0, -1, -1, -1},  {INT32_MAX, INT32_MAX, -1, -1},
               {INT32_MIN, 3, -1, -1}, {3, INT32_MIN, -1, -1}};
  for (const Case& c : cases) {
    Want w;
    w.cursor_x = c.x;
    w.cursor_y = c.y;
    ExpectSame(DrawSmall(3, 1, c.row, c.column), Expected(w),
               ("cursor " + std::to_string(c.row) + "," + std::to_string(c.column)).c_str());
  }
}

TEST_F(NamingScreen, FullNameDrawsFiveLettersAndReadsNoSixth) {
  SmallCase();
  // Only five bytes of the heap buffer belong to the name; the byte behind
  // it is an 'A' that must not show.
  std::vector<uint8_t> buffer = {'A', 'B', 'A', 'B', 'A', 'A'};
  Picture p;
  QvTextNamingScreenDraw(p.px.data(), 3, buffer.data(), 5, 2, 5, 16, 1);
  for (int32_t k = 0; k < 5; k++) {
    int32_t x = 160 + 8 * k;
    if (k % 2 == 0) {
      EXPECT_EQ(p.At(x, 40), kWhite3) << k;
      EXPECT_EQ(p.At(x + 7, 47), kWhite1) << k;
    } else {
      EXPECT_EQ(p.At(x + 3, 44), kWhite2) << k;
    }
  }
  // A sixth letter would start at x = 200, and an 'A' there would light exactly these two pixels.
  EXPECT_EQ(p.At(200, 40), kBlack);
  EXPECT_EQ(p.At(207, 47), kBlack);
  EXPECT_EQ(p.At(190, 47), kArrowTop);  // position 5: over the fifth letter
}

TEST_F(NamingScreen, NullNameDrawsNoLettersAndNullFrameNothing) {
  SmallCase();
  Picture p(256, 0x5A);
  QvTextNamingScreenDraw(p.px.data(), 3, nullptr, 1, 2, 5, 16, 1);
  Picture want = Expected(Want{});
  // Only the five pixels of the name turn black; portrait, arrows, cursor and overlay stay as in
  // the full picture.
  for (auto [x, y] : {std::pair{163, 44}, {176, 40}, {183, 47}, {194, 42}, {195, 42}}) want.Set(x, y, kBlack);
  ExpectSame(p, want, "null name");
  const uint8_t name[5] = {'A', 'A', 'A', 'A', 'A'};
  QvTextNamingScreenDraw(nullptr, 3, name, 1, 2, 5, 16, 1);
}

TEST_F(NamingScreen, NameByteOffTheGridIsTile0AndBlanksAreSkipped) {
  // Tile 0 gets a visible pixel, so a byte that falls back to code 0 can be told from one that is
  // skipped.
  QvTestTileRow(tiles, 0, 0, "3");
  QvTestTileRow(tiles, kCodeA, 1, ".2");
  std::array<uint8_t, 80> grid{};
  grid[5] = kCodeA;
  QvTestNamingGridPut(rom, grid);
  Load(TinyBackground());
  const uint8_t name[5] = {'Z', ' ', 'A', 0, 'a'};
  Picture p;
  QvTextNamingScreenDraw(p.px.data(), 0, name, 0, 0, 0, 16, 0);
  EXPECT_EQ(p.At(160, 40), kWhite3);  // 'Z': tile 0
  EXPECT_EQ(p.At(168, 40), kBlack);   // blank
  EXPECT_EQ(p.At(177, 41), kWhite2);  // 'A'
  EXPECT_EQ(p.At(176, 40), kBlack);
  EXPECT_EQ(p.At(184, 40), kBlack);   // 0
  EXPECT_EQ(p.At(192, 40), kWhite3);  // 'a' is not on the grid
  // Grid cells holding code 0 show tile 0 as well, cell 5 its letter.
  EXPECT_EQ(p.At(52, 84), kWhite3);
  EXPECT_EQ(p.At(52 + 16 * 5, 84), kBlack);
  // Cell 5 starts at x = 52 + 80 = 132, and its letter's only pixel is one column right and one
  // row down.
  EXPECT_EQ(p.At(53 + 16 * 5, 85), kWhite2);
}

TEST_F(NamingScreen, GridTilesComeFromThePatchedTileFont) {
  QvTestTileRow(tiles, 48, 0, "1");
  std::array<uint8_t, 80> grid{};
  grid[0] = 48;
  QvTestNamingGridPut(rom, grid);
  Load(TinyBackground());
  Picture plain;
  QvTextNamingScreenDraw(plain.px.data(), 0, nullptr, 0, 0, 0, 16, 0);
  EXPECT_EQ(plain.At(52, 84), kWhite1);
  std::vector<uint8_t> patch(256, 0);
  // Each tile row has two bytes, one per bit of the colour; setting the top bit in both gives 3
  // where the loaded font has 1. The patch is set after a first draw, so it has to take effect
  // without loading the font again.
  patch[0] = 0x80;  // tile 48, row 0, column 0: value 3
  patch[1] = 0x80;
  QvTextTileFontPatchSet(patch.data());
  Picture patched;
  QvTextNamingScreenDraw(patched.px.data(), 0, nullptr, 0, 0, 0, 16, 0);
  EXPECT_EQ(patched.At(52, 84), kWhite3);
}

TEST_F(NamingScreen, NameCharToCodeIsTheFirstGridCodeOfThatLetter) {
  std::array<uint8_t, 80> grid{};
  // The grid is searched from its start and the first match wins. Both 250 and 0 read as a blank,
  // so a space gives 250 from cell 0, not the 0 in cell 1. A letter that is not found gives 0.
  grid[0] = 250;  // no letter: reads as a blank
  grid[1] = 0;    // a blank too, but later
  grid[3] = kCodeA;
  grid[40] = 243;  // '#'
  grid[79] = 186;  // 'a'
  QvTestNamingGridPut(rom, grid);
  QvFieldRomSet(rom.data(), int32_t(rom.size()));
  struct Case {
    uint8_t ascii, code;
  } cases[] = {{'A', kCodeA}, {'#', 243}, {'a', 186}, {' ', 250}, {'Z', 0}, {'!', 0}, {0, 0}, {0xFF, 0}};
  for (const Case& c : cases) EXPECT_EQ(QvTextNameCharToCode(c.ascii), c.code) << int(c.ascii);
  // Without a ROM every grid byte reads 0.
  QvFieldRomSet(nullptr, 0);
  EXPECT_EQ(QvTextNameCharToCode('A'), 0);
  EXPECT_EQ(QvTextNameCharToCode(' '), 0);
}

TEST_F(NamingScreen, WithoutAnyPictureOrRomOnlyTheTwoGradientPanelsAreDrawn) {
  QvTestNotes notes;
  // Loading from null is allowed and leaves the naming pictures absent. Since no ROM or font is
  // registered either, the name, cursor and overlay asked for below leave no trace and no message.
  QvTextNamingAssetsLoad(nullptr);
  Picture p(256, 0x5A);
  const uint8_t name[5] = {'A', 'B', 'C', 'D', 'E'};
  QvTextNamingScreenDraw(p.px.data(), 3, name, 2, 1, 1, 16, 1);
  struct Px {
    int32_t x, y;
    Rgb c;
  } pixels[] = {
      {80, 8, {115, 123, 131}},   {223, 8, {115, 123, 131}}, {80, 65, {0, 8, 16}},    {150, 37, {57, 65, 73}},
      {32, 72, {115, 123, 131}},  {223, 215, {0, 8, 16}},    {100, 143, {58, 66, 74}}, {79, 8, kBlack},
      {224, 8, kBlack},           {80, 7, kBlack},           {80, 66, kBlack},        {31, 72, kBlack},
      {224, 72, kBlack},          {32, 216, kBlack},
  };
  for (const Px& e : pixels) EXPECT_EQ(p.At(e.x, e.y), e.c) << e.x << "," << e.y;
  int32_t outside = 0;
  for (int32_t y = 0; y < 224; y++)
    for (int32_t x = 0; x < 256; x++) {
      bool in1 = x >= 80 && x < 224 && y >= 8 && y < 66, in2 = x >= 32 && x < 224 && y >= 72 && y < 216;
      if (!in1 && !in2 && p.At(x, y) != kBlack) outside++;
    }
  EXPECT_EQ(outside, 0);
  EXPECT_TRUE(notes.text.empty()) << notes.text;
}

TEST_F(NamingScreen, ShortPicturesAreLeftOutLikeMissingOnes) {
  SmallCase();
  struct Case {
    uint32_t kind, index;
    // Some records lack just their last byte, while others end inside the header or are empty.
    std::vector<uint8_t> bytes;
  } cases[] = {
      {kQvTestKindNamingPortrait, 3, QvTestNamingRgb8(2, 2, 0x22, -1)},
      {kQvTestKindNamingPortrait, 3, {2}},
      {kQvTestKindNamingMarks, 0, QvTestNamingMark(2, 1).Cell(0, 0, kCursor).Extra(-1).Bytes()},
      {kQvTestKindNamingMarks, 1, QvTestNamingMark(1, 2).Cell(0, 0, kArrowTop).Extra(-1).Bytes()},
      {kQvTestKindNamingMarks, 1, {}},
      {kQvTestKindNamingBackground, 0, {3, 0, 10}},
      {kQvTestKindNamingOverlay, 0, {10, 0, 20, 0, 2, 0, 1}},
  };
  const Picture full = DrawSmall();
  // Each picture is drawn once absent and once too short, and the two results must agree. The
  // final check, that the absent case differs from the full picture, shows that the part was
  // visible at all; otherwise the comparison would prove nothing.
  for (const Case& c : cases) {
    Load(SmallAssets(int(c.kind), int(c.index)));
    Picture missing = DrawSmall();
    QvTestContainer tc = SmallAssets(int(c.kind), int(c.index));
    QvTestContainerAdd(tc, c.kind, c.index, c.bytes);
    Load(tc);
    Picture shorter = DrawSmall();
    std::string what = "kind " + std::to_string(c.kind) + "." + std::to_string(c.index) + " of " +
                       std::to_string(c.bytes.size()) + " bytes";
    ExpectSame(shorter, missing, what.c_str());
    EXPECT_NE(missing.px, full.px) << what;
  }
}

TEST_F(NamingScreen, BackgroundOf8RowsOrLessShowsNothingAndNoPanels) {
  // The header alone decides that a background exists. It therefore suppresses the gradient panels
  // even when none of its rows reach past the 8 that are skipped.
  for (int32_t h : {8, 1, 0}) {
    QvTestContainer tc;
    QvTestContainerAdd(tc, kQvTestKindNamingBackground, 0, QvTestNamingRgb16(4, h, 0x25));
    Load(tc);
    Picture p(256, 0x5A);
    QvTextNamingScreenDraw(p.px.data(), 0, nullptr, 0, -1, -1, 16, 0);
    EXPECT_EQ(p.px, std::vector<uint8_t>(p.px.size(), 0)) << h;
  }
}

TEST_F(NamingScreen, WideTallBackgroundIsCutTo256ColumnsAndShowsRows8To231) {
  QvTestContainer tc;
  QvTestContainerAdd(tc, kQvTestKindNamingBackground, 0, QvTestNamingRgb16(300, 240, 0x25));
  Load(tc);
  Picture p;
  QvTextNamingScreenDraw(p.px.data(), 0, nullptr, 0, -1, -1, 16, 0);
  int32_t bad = 0;
  for (int32_t y = 0; y < 224; y++)
    for (int32_t x = 0; x < 256; x++)
      if (p.At(x, y) != QvTestNamingPixel(x, y + 8, 0x25) && ++bad <= 3) ADD_FAILURE() << x << "," << y;
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(p.At(0, 223), (Rgb{0, 231, 0x25}));
}

TEST_F(NamingScreen, BackgroundAndOverlayPixelsAreReadOnlyAsFarAsTheirRecordsGo) {
  // A 4 x 20 background whose record ends two pixels into row 9 (the
  // container's last payload, so a read past it leaves the image), and a
  // 4 x 3 overlay at (10, 13) with seven of its twelve pixels. Both are
  // taken on their headers: no panels.
  QvTestContainer tc;
  QvTestContainerAdd(tc, kQvTestKindNamingOverlay, 0, QvTestNamingOverlay(10, 13, 4, 3, 0x26, -15));
  // 80 pixels less 42 leaves 38, which is nine full rows and two pixels of row 9. Unlike a short
  // portrait or mark, such a picture is drawn as far as it goes and is not left out.
  QvTestContainerAdd(tc, kQvTestKindNamingBackground, 0, QvTestNamingRgb16(4, 20, 0x25, -3 * (4 * 20 - 38)));
  Load(tc);
  Picture p(256, 0x5A);
  QvTextNamingScreenDraw(p.px.data(), 0, nullptr, 0, -1, -1, 16, 1);
  Picture want;
  for (int32_t c = 0; c < 4; c++) want.Set(c, 0, QvTestNamingPixel(c, 8, 0x25));
  // The remaining pixels of this row stay black.
  for (int32_t c = 0; c < 2; c++) want.Set(c, 1, QvTestNamingPixel(c, 9, 0x25));
  for (int32_t c = 0; c < 4; c++) want.Set(10 + c, 5, QvTestNamingPixel(c, 0, 0x26));
  for (int32_t c = 0; c < 3; c++) want.Set(10 + c, 6, QvTestNamingPixel(c, 1, 0x26));
  ExpectSame(p, want, "short records");
}

// The overlay's row 4 - 8 = -4 puts its first four rows above the frame, and its last row, 223,
// lands on 219. The clipping must be done by column as well: as a flat index, column 2 of row 3
// would fall on (0, 0), which has to keep the background's pixel.
TEST_F(NamingScreen, OverlayLandsEightRowsUpAndIsCutAtTheFrame) {
  QvTestContainer tc;
  QvTestContainerAdd(tc, kQvTestKindNamingBackground, 0, QvTestNamingRgb16(1, 9, 0x25));
  QvTestContainerAdd(tc, kQvTestKindNamingOverlay, 0, QvTestNamingOverlay(254, 4, 4, 224, 0x26));
  Load(tc);
  Picture p;
  QvTextNamingScreenDraw(p.px.data(), 0, nullptr, 0, -1, -1, 16, 1);
  // Pixel (c, r) goes to (254 + c, r - 4): rows 0-3 and columns 2-3 fall out.
  EXPECT_EQ(p.At(254, 0), QvTestNamingPixel(0, 4, 0x26));
  EXPECT_EQ(p.At(255, 219), QvTestNamingPixel(1, 223, 0x26));
  EXPECT_EQ(p.At(254, 220), kBlack);
  EXPECT_EQ(p.At(0, 0), QvTestNamingPixel(0, 8, 0x25));  // the background's only shown pixel
  EXPECT_EQ(p.At(253, 0), kBlack);
}

class NamingPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    QvRenderPlotReset();
    QvTextDrawStateTestReset();
    QvTextNamingTestReset();
  }
  void TearDown() override {
    // The window style is dropped while the container it may have come from is still open.
    QvTextWindowStyleSet(nullptr, nullptr);
    QvTextDrawStateTestReset();
    QvTextNamingTestReset();
    QvRenderPlotReset();
    if (container.image) QvAssetClose(&container);
  }
  // Opens a container holding only a window picture. It does not close an earlier one, so a test
  // calls it at most once.
  void Window(const std::vector<uint8_t>& record) {
    QvTestContainer tc;
    QvTestContainerAdd(tc, kQvTestKindWindowPicture, 0, record);
    container = QvTestSceneOpen(tc);
    ASSERT_NE(container.image, nullptr);
    QvTextAssetsLoad(&container);
  }
  QvAssetContainer container{};
};

TEST_F(NamingPanel, GradientWithoutAWindowPictureOfMoreThan24Rows) {
  // The first pass has no window picture and the second has one of exactly 24 rows, which is still
  // too few to be used.
  for (int32_t rows : {-1, 24}) {
    if (rows >= 0) Window(QvTestWindowPicture(rows));
    Picture p;
    QvTextPanelDraw(p.px.data(), 10, 20, 30, 47);
    EXPECT_EQ(p.At(10, 20), (Rgb{115, 123, 131})) << rows;
    EXPECT_EQ(p.At(39, 43), (Rgb{58, 66, 74})) << rows;  // row 23: 115 - 57
    EXPECT_EQ(p.At(39, 66), (Rgb{0, 8, 16})) << rows;
    EXPECT_EQ(p.At(9, 20), kBlack) << rows;
    EXPECT_EQ(p.At(40, 20), kBlack) << rows;
    EXPECT_EQ(p.At(10, 19), kBlack) << rows;
    EXPECT_EQ(p.At(10, 67), kBlack) << rows;
  }
}

TEST_F(NamingPanel, OneRowPanelIsTheGradientsTopRowAndEmptyPanelsDrawNothing) {
  Picture p;
  // With one row the divisor height - 1 would be 0, so this height needs its own handling and
  // gives the starting colour.
  QvTextPanelDraw(p.px.data(), 5, 6, 3, 1);
  EXPECT_EQ(p.At(5, 6), (Rgb{115, 123, 131}));
  EXPECT_EQ(p.At(7, 6), (Rgb{115, 123, 131}));
  EXPECT_EQ(p.At(5, 7), kBlack);
  Picture empty;
  const int32_t sizes[][2] = {{0, 5}, {5, 0}, {-3, 5}, {5, -3}, {INT32_MIN, INT32_MIN}};
  for (const auto& s : sizes) QvTextPanelDraw(empty.px.data(), 5, 6, s[0], s[1]);
  EXPECT_EQ(empty.px, std::vector<uint8_t>(empty.px.size(), 0));
  QvTextPanelDraw(nullptr, 0, 0, 10, 10);
}

TEST_F(NamingPanel, PixelsLandOnlyInsideThe256By224Picture) {
  // The stride is 300 but the panel must still stop at column 255, so the extra columns show
  // whether the limit follows the picture or the frame.
  QvRenderPlotState()->frameWidth = 300;
  Picture p(300);
  QvTextPanelDraw(p.px.data(), 250, 220, 20, 10);
  EXPECT_EQ(p.At(255, 223), (Rgb{77, 85, 93}));  // row 3: 115 - 38
  EXPECT_EQ(p.At(256, 220), kBlack);
  EXPECT_EQ(p.At(269, 220), kBlack);
  Picture q(300);
  QvTextPanelDraw(q.px.data(), -5, -3, 20, 10);
  // The panel's row 3 is the first one visible. The gradient is counted from the panel's own top
  // and not from the clipped edge.
  EXPECT_EQ(q.At(0, 0), (Rgb{77, 85, 93}));
  EXPECT_EQ(q.At(14, 6), (Rgb{0, 8, 16}));  // row 9
  EXPECT_EQ(q.At(15, 0), kBlack);
  EXPECT_EQ(q.At(0, 7), kBlack);
  EXPECT_EQ(q.At(299, 223), kBlack);  // nothing wrapped round
}

TEST_F(NamingPanel, PanelsFarOffThePictureDrawNothing) {
  // Corners so far out that x + column or y + row wraps in 32 bits.
  for (int rows : {-1, 40}) {
    if (rows >= 0) Window(QvTestWindowPicture(rows));
    const int32_t at[][4] = {{INT32_MIN, 6, 300, 5},       {6, INT32_MIN, 5, 300},
                             {INT32_MIN + 1, 6, 300, 5},   {INT32_MAX, 6, 300, 5},
                             {INT32_MIN, INT32_MIN, 300, 300}, {-300, 6, INT32_MAX, 5}};
    for (const auto& a : at) {
      Picture p;
      QvTextPanelDraw(p.px.data(), a[0], a[1], a[2], a[3]);
      if (a[2] == INT32_MAX) {
        // Reaches from -300 to the far right: every column of its rows.
        EXPECT_NE(p.At(0, 6), kBlack) << rows;
        EXPECT_NE(p.At(255, 10), kBlack) << rows;
        continue;
      }
      int32_t drawn = 0;
      for (uint8_t v : p.px) drawn += v != 0;
      EXPECT_EQ(drawn, 0) << rows << ": " << a[0] << "," << a[1];
    }
  }
}

// The outer 5 pixels keep their size and only the stretch between them is scaled. Panel row 45 is
// the fifth from the bottom, so it shows picture row 35 of 40. Row 30 lies 25 into the middle 40
// rows, which map onto 30: 25 * 30 / 40 is 18, and with the 5 above it that is row 23.
TEST_F(NamingPanel, WindowPictureBorderIsStretchedAroundThePanel) {
  Window(QvTestWindowPicture(40));  // R = row, G = column, B = 0xA5
  Picture p;
  QvTextPanelDraw(p.px.data(), 0, 0, 100, 50);
  struct Px {
    int32_t i, j, row, column;
  } cases[] = {{0, 0, 0, 0},      {4, 4, 4, 4},     {99, 49, 39, 255}, {2, 20, 16, 2},
               {50, 1, 1, 128},   {97, 30, 23, 253}, {5, 45, 35, 5},    {95, 10, 8, 251}};
  for (const Px& c : cases)
    EXPECT_EQ(p.At(c.i, c.j), (Rgb{uint8_t(c.row), uint8_t(c.column), 0xA5})) << c.i << "," << c.j;
}

TEST_F(NamingPanel, WindowPictureInsideTilesTheTextureAndStretchesTheShading) {
  // With R = row the shading of row a + 8 replaces that of row s + 8: R is
  // a + 8 with a = j 23 / (h - 1); G is the texture column (i mod 216) + 16.
  Window(QvTestWindowPicture(40));
  Picture p;
  QvTextPanelDraw(p.px.data(), 0, 0, 250, 50);
  struct Px {
    int32_t i, j;
    // At (30, 30) the shading row is 30 * 23 / 49 = 14, so red is 22. Columns 215 and 216 lie on
    // either side of the texture's repeat: 231 is its last column and 16 its first.
    Rgb c;
  } cases[] = {{5, 5, {10, 21, 0xA5}}, {30, 30, {22, 46, 0xA5}}, {220, 25, {19, 20, 0xA5}},
               {215, 44, {28, 231, 0xA5}}, {216, 44, {28, 16, 0xA5}}};
  for (const Px& c : cases) EXPECT_EQ(p.At(c.i, c.j), c.c) << c.i << "," << c.j;
}

TEST_F(NamingPanel, InsideColoursAreClampedTo0And255) {
  std::vector<uint8_t> rec(1 + 768 * 40, 0);
  // The record starts with its row count, followed by 768 bytes for each row of 256 pixels.
  rec[0] = 40;
  auto px = [&](int32_t row, int32_t col) { return &rec[1 + 768 * size_t(row) + 3 * size_t(col)]; };
  for (int32_t c = 0; c < 256; c++) {
    memset(px(20, c), 200, 3);  // average 200
    // The averages fit the 216 texture columns, rounded down: 215 * 100 / 216 is 99, and a single
    // 255 in row 12 gives 1.
    memset(px(18, c), c == 17 ? 0 : 100, 3);  // average 99
  }
  memset(px(12, 16), 255, 3);  // average 1
  Window(rec);
  Picture p;
  QvTextPanelDraw(p.px.data(), 0, 0, 230, 100);
  struct Px {
    int32_t i, j;
    uint8_t v;
  } cases[] = {{216, 52, 255}, {217, 52, 199}, {217, 10, 0}, {218, 10, 1}};
  for (const Px& c : cases) EXPECT_EQ(p.At(c.i, c.j), (Rgb{c.v, c.v, c.v})) << c.i << "," << c.j;
}

TEST_F(NamingPanel, RowAveragesFollowEachChangeOfTheWindowPicture) {
  std::vector<uint8_t> pic(768 * 80, 0);
  auto fill = [&](int32_t scale) {
    for (int32_t r = 0; r < 80; r++) memset(&pic[768 * size_t(r)], r * scale, 768);
  };
  fill(1);
  QvTextWindowStyleSet(pic.data(), nullptr);
  Picture a;
  QvTextPanelDraw(a.px.data(), 0, 0, 100, 50);
  // s = 10, a = 10 63 / 49 = 12: row 18 shaded as row 20.
  EXPECT_EQ(a.At(10, 10), (Rgb{20, 20, 20}));
  fill(2);
  // The address is the same as before and only the bytes behind it have changed, so setting the
  // style has to drop the row averages even when the pointer looks familiar.
  QvTextWindowStyleSet(pic.data(), nullptr);
  Picture b;
  QvTextPanelDraw(b.px.data(), 0, 0, 100, 50);
  EXPECT_EQ(b.At(10, 10), (Rgb{40, 40, 40}));  // stale averages would give 38
}

class RgbaPicture : public ::testing::Test {
 protected:
  void SetUp() override { QvRenderPlotReset(); }
  void TearDown() override { QvRenderPlotReset(); }
  // A 3 x 3 picture, cell (c, r) = (10 c + 1, 10 r + 1, 7), cell (1, 1) not drawn.
  static std::vector<uint8_t> Grid3() {
    QvTestNamingMark m(3, 3);
    for (int32_t r = 0; r < 3; r++)
      for (int32_t c = 0; c < 3; c++)
        m.Cell(c, r, {uint8_t(10 * c + 1), uint8_t(10 * r + 1), 7}, uint8_t(c == 1 && r == 1 ? 0 : 1));
    return m.Bytes();
  }
  // The result points into the given bytes, which must therefore outlive it. The first two bytes
  // are the width and height, and the cells follow.
  static QvSheetPicture Of(std::vector<uint8_t>& bytes) { return QvSheetPicture{bytes[0], bytes[1], &bytes[2]}; }
};

TEST_F(RgbaPicture, OnlyDrawnCellsInsideColumns0To255AndRows0To223) {
  std::vector<uint8_t> bytes = Grid3();
  QvSheetPicture pic = Of(bytes);
  QvRenderPlotState()->frameWidth = 300;
  Picture p(300);
  QvRenderRgbaPictureDraw(p.px.data(), &pic, 254, 222);
  EXPECT_EQ(p.At(254, 222), (Rgb{1, 1, 7}));
  EXPECT_EQ(p.At(255, 222), (Rgb{11, 1, 7}));
  EXPECT_EQ(p.At(254, 223), (Rgb{1, 11, 7}));
  EXPECT_EQ(p.At(255, 223), kBlack);  // cell (1, 1) is not drawn
  EXPECT_EQ(p.At(256, 222), kBlack);
  Picture q(300);
  QvRenderRgbaPictureDraw(q.px.data(), &pic, -1, -1);
  EXPECT_EQ(q.At(0, 0), kBlack);
  // With the corner at (-1, -1), cell (2, 1) lands here. The pixel to its left is black because
  // the undrawn middle cell falls on it.
  EXPECT_EQ(q.At(1, 0), (Rgb{21, 11, 7}));
  EXPECT_EQ(q.At(0, 1), (Rgb{11, 21, 7}));
  EXPECT_EQ(q.At(1, 1), (Rgb{21, 21, 7}));
  EXPECT_EQ(q.At(299, 223), kBlack);
}

TEST_F(RgbaPicture, PicturesFarOffThePictureDrawNothing) {
  std::vector<uint8_t> bytes = Grid3();
  QvSheetPicture pic = Of(bytes);
  // Near INT32_MAX the first cell's position still fits but a later cell's sum would not. Column
  // 256 and row 224 are the nearest positions that are wholly outside.
  const int32_t at[][2] = {{INT32_MAX - 1, 5}, {5, INT32_MAX - 1}, {INT32_MIN, 5}, {5, INT32_MIN}, {256, 5}, {5, 224}};
  for (int flip : {0, 1})
    for (const auto& a : at) {
      Picture p;
      QvRenderRgbaPictureDrawFlip(p.px.data(), &pic, a[0], a[1], flip);
      int32_t drawn = 0;
      for (uint8_t v : p.px) drawn += v != 0;
      EXPECT_EQ(drawn, 0) << a[0] << "," << a[1] << " flip " << flip;
    }
}

TEST_F(RgbaPicture, FlipDrawsTheRowsBottomFirst) {
  std::vector<uint8_t> bytes = Grid3();
  QvSheetPicture pic = Of(bytes);
  Picture p;
  QvRenderRgbaPictureDrawFlip(p.px.data(), &pic, 5, 5, 1);
  EXPECT_EQ(p.At(5, 5), (Rgb{1, 21, 7}));
  EXPECT_EQ(p.At(6, 6), kBlack);
  EXPECT_EQ(p.At(7, 6), (Rgb{21, 11, 7}));
  EXPECT_EQ(p.At(5, 7), (Rgb{1, 1, 7}));
  Picture q;
  // Flipping comes before clipping: at the bottom edge the picture's last two rows remain visible
  // and its first row is the one cut off.
  QvRenderRgbaPictureDrawFlip(q.px.data(), &pic, 5, 222, 1);
  EXPECT_EQ(q.At(5, 222), (Rgb{1, 21, 7}));
  EXPECT_EQ(q.At(5, 223), (Rgb{1, 11, 7}));
  Picture r;
  QvRenderRgbaPictureDrawFlip(r.px.data(), &pic, 5, 5, 0);
  EXPECT_EQ(r.At(5, 5), (Rgb{1, 1, 7}));
  EXPECT_EQ(r.At(5, 7), (Rgb{1, 21, 7}));
  // A null frame or a null picture must be accepted as nothing to draw.
  QvRenderRgbaPictureDraw(nullptr, &pic, 0, 0);
  QvRenderRgbaPictureDraw(r.px.data(), nullptr, 0, 0);
}

}  // namespace
