#include "render/text_font.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "data/asset_container.h"
#include "render/motion_record.h"
#include "render/render_plot.h"
#include "support/synthetic_font.h"
#include "support/synthetic_scene.h"

namespace {

using Rgb = std::array<uint8_t, 3>;

class TextFont : public ::testing::Test {
 protected:
  void SetUp() override {
    QvRenderPlotReset();
    QvMotionTestReset();
    QvTextDrawStateTestReset();
    frame.assign(3 * size_t(kQvFramePixels), 0);
  }
  void TearDown() override {
    QvTextDrawStateTestReset();
    QvRenderPlotReset();
    if (container.image) QvAssetClose(&container);
  }
  Rgb At(int32_t x, int32_t y) const {
    size_t i = 3 * (size_t(y) * size_t(QvRenderPlotState()->frameWidth) + size_t(x));
    return {frame[i], frame[i + 1], frame[i + 2]};
  }
  int32_t Drawn() const {
    int32_t n = 0;
    for (size_t i = 0; i < frame.size(); i += 3)
      if (frame[i] || frame[i + 1] || frame[i + 2]) n++;
    return n;
  }
  void Load(const std::vector<uint8_t>* font, const std::vector<uint8_t>* tiles, const std::vector<uint8_t>* window) {
    QvTestContainer tc;
    QvTestTextAssetsAdd(tc, font, tiles, window);
    container = QvTestSceneOpen(tc);
    ASSERT_NE(container.image, nullptr);
    QvTextAssetsLoad(&container);
  }
  std::vector<uint8_t> frame;
  QvAssetContainer container{};
};

Rgb Entry(const uint8_t pal[12], int v) { return {pal[3 * v], pal[3 * v + 1], pal[3 * v + 2]}; }

TEST_F(TextFont, RecordOf4115BytesIsRefusedAnd4116Accepted) {
  std::vector<uint8_t> rec(5000, 0);
  struct Case {
    const uint8_t* record;
    size_t size;
    int ok;
  } cases[] = {{nullptr, 5000, 0}, {rec.data(), 0, 0}, {rec.data(), 4115, 0}, {rec.data(), 4116, 1},
               {rec.data(), 5000, 1}};
  for (const Case& c : cases) {
    QvTextFont f{rec.data(), rec.data()};
    EXPECT_EQ(QvTextFontFrom(&f, c.record, c.size), c.ok) << c.size;
    EXPECT_EQ(f.widths, c.ok ? rec.data() : nullptr) << c.size;
    EXPECT_EQ(f.glyphs, c.ok ? rec.data() + 84 : nullptr) << c.size;
  }
  EXPECT_EQ(QvTextFontFrom(nullptr, rec.data(), 5000), 0);
}

TEST_F(TextFont, DrawingStateStartsWithOpenWindowAndNoClip) {
  QvTextDrawState* s = QvTextDrawStateGet();
  s->clipFirst = 5;
  s->openHalf = 3;
  s->boxMode = 1;
  s->bandShift = 9;
  QvTextDrawStateTestReset();
  EXPECT_EQ(s->clipFirst, -1);
  EXPECT_EQ(s->clipLast, 0x40000000);
  EXPECT_EQ(s->openHalf, 0x100000);
  EXPECT_EQ(s->bandShift, 0);
  EXPECT_EQ(s->boxMode, 0);
  EXPECT_EQ(s->paletteCopy, nullptr);
  EXPECT_EQ(s->font.widths, nullptr);
  EXPECT_EQ(s->tileFont, nullptr);
  EXPECT_EQ(s->tileFontPatched, nullptr);
  EXPECT_EQ(s->windowPicture, nullptr);
  EXPECT_EQ(s->windowRows, 0);
  EXPECT_EQ(s->windowMapValid, 0);
  EXPECT_EQ(s->sheets, nullptr);
}

TEST_F(TextFont, AssetsLoadTakesRecordsThatAreLongEnough) {
  std::vector<uint8_t> font = QvTestFontBuilder().Bytes();
  std::vector<uint8_t> tiles = QvTestTileFont();
  std::vector<uint8_t> window = QvTestWindowPicture(30);
  Load(&font, &tiles, &window);
  const QvTextDrawState* s = QvTextDrawStateGet();
  uint32_t size = 0;
  EXPECT_EQ(s->font.widths, QvAssetFind(&container, 14, 0, &size));
  EXPECT_EQ(s->font.glyphs, s->font.widths + 84);
  EXPECT_EQ(s->tileFont, QvAssetFind(&container, 24, 0, &size));
  EXPECT_EQ(s->tileFontPatched, nullptr);
  EXPECT_EQ(s->windowPicture, QvAssetFind(&container, 19, 0, &size) + 1);
  EXPECT_EQ(s->windowRows, 30);
  EXPECT_EQ(s->sheets, &container);
  EXPECT_EQ(s->windowChanges, 1u);
}

TEST_F(TextFont, AssetsLoadLeavesOutShortRecords) {
  std::vector<uint8_t> font = QvTestFontBuilder().Extra(-1).Bytes();
  std::vector<uint8_t> tiles(4095, 0);
  std::vector<uint8_t> window = QvTestWindowPicture(30, -1);
  ASSERT_EQ(font.size(), 4115u);
  Load(&font, &tiles, &window);
  const QvTextDrawState* s = QvTextDrawStateGet();
  EXPECT_EQ(s->font.widths, nullptr);
  EXPECT_EQ(s->font.glyphs, nullptr);
  EXPECT_EQ(s->tileFont, nullptr);
  EXPECT_EQ(s->windowPicture, nullptr);
  EXPECT_EQ(s->windowRows, 0);
  EXPECT_EQ(s->sheets, &container);
}

TEST_F(TextFont, GlyphIndexFollowsTheGameOrder) {
  struct Case {
    int32_t ch, glyph;
  } cases[] = {{'A', 0},   {'Z', 25},  {'a', 26},  {'z', 51},  {'0', 52},  {'9', 61},  {'!', 62},  {'?', 63},
               {'/', 64},  {'"', 65},  {':', 67},  {'&', 68},  {'(', 69},  {')', 70},  {'\'', 71}, {'.', 72},
               {',', 73},  {'=', 74},  {'-', 75},  {'+', 76},  {'%', 77},  {'#', 83},  {160, 0},   {226, 66},
               {243, 83},  {159, -1},  {244, -1},  {' ', -1},  {'*', -1},  {'@', -1},  {'[', -1},  {'`', -1},
               {'{', -1},  {2, -1},    {10, -1},   {0, -1},    {-1, -1},   {-96, -1},  {416, -1}};
  for (const Case& c : cases) EXPECT_EQ(QvTextGlyphIndex(c.ch), c.glyph) << c.ch;
}

TEST_F(TextFont, GlyphWidthIsTheWidthByteOr5WithoutPicture) {
  std::vector<uint8_t> rec = QvTestFontBuilder(6).Width(0, 11).Width(83, 2).Bytes();
  QvTextFont f = QvTestFontOf(rec);
  EXPECT_EQ(QvTextGlyphWidth(&f, 0), 11);
  EXPECT_EQ(QvTextGlyphWidth(&f, 83), 2);
  EXPECT_EQ(QvTextGlyphWidth(&f, 40), 6);
  EXPECT_EQ(QvTextGlyphWidth(&f, 84), 5);
  EXPECT_EQ(QvTextGlyphWidth(&f, -1), 5);
  QvTextFont none{};
  EXPECT_EQ(QvTextGlyphWidth(&none, 0), 5);
  EXPECT_EQ(QvTextGlyphWidth(nullptr, 0), 5);
}

TEST_F(TextFont, WordWidthSumsTheRangeWith5ForCharactersWithoutGlyph) {
  std::vector<uint8_t> rec = QvTestFontBuilder(6).Width(0, 11).Width(1, 3).Bytes();
  QvTextFont f = QvTestFontOf(rec);
  const uint8_t text[] = {'A', 'B', '*', 160, 'B'};
  EXPECT_EQ(QvTextWordWidth(&f, text, 0, 5), 11 + 3 + 5 + 11 + 3);
  EXPECT_EQ(QvTextWordWidth(&f, text, 1, 3), 3 + 5);
  EXPECT_EQ(QvTextWordWidth(&f, text, 2, 2), 0);
  EXPECT_EQ(QvTextWordWidth(&f, text, 3, 1), 0);
  EXPECT_EQ(QvTextWordWidth(&f, nullptr, 0, 5), 0);
  EXPECT_EQ(QvTextWordWidth(&f, text, -1, 2), 0);
}

// Glyph 0 written byte by byte: plane 0 bit 11 is column 0, plane 1 bit 0 is
// column 11, both planes' bit 4 make column 7 value 3; bits 12-15 are unused.
std::vector<uint8_t> HandGlyphFont() {
  std::vector<uint8_t> rec(4116, 0);
  rec[0] = 9;
  uint8_t* row0 = &rec[84];
  row0[0] = 0x10;
  row0[1] = 0xF8;  // plane 0 = 0xF810
  row0[2] = 0x11;
  row0[3] = 0xF0;  // plane 1 = 0xF011
  uint8_t* row11 = &rec[84 + 44];
  row11[2] = 0x00;
  row11[3] = 0x04;  // plane 1 bit 10: column 1 value 2
  return rec;
}

TEST_F(TextFont, GlyphColumnIsBit11MinusColumnOfEachPlane) {
  std::vector<uint8_t> rec = HandGlyphFont();
  QvTextFont f = QvTestFontOf(rec);
  const uint8_t pal[12] = {0xEE, 0xEE, 0xEE, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  EXPECT_EQ(QvTextGlyphDrawPal(frame.data(), &f, 0, 40, 20, pal), 9);
  EXPECT_EQ(At(40, 20), Entry(pal, 1));
  EXPECT_EQ(At(47, 20), Entry(pal, 3));
  EXPECT_EQ(At(51, 20), Entry(pal, 2));
  EXPECT_EQ(At(41, 31), Entry(pal, 2));
  EXPECT_EQ(Drawn(), 4);
}

struct PaletteCase {
  const char* name;
  int32_t boxMode;
  bool copy;
  Rgb e1, e2, e3;
};

class GlyphPalette : public TextFont, public ::testing::WithParamInterface<PaletteCase> {};

TEST_P(GlyphPalette, ValuesOneToThreeTakeTheRulesColours) {
  const PaletteCase& pc = GetParam();
  std::vector<uint8_t> rec = QvTestFontBuilder(7).Row(0, 0, "123").Row(0, 11, "...........3").Bytes();
  QvTextFont f = QvTestFontOf(rec);
  // The game's colours 9-11 (BGR555) beside decoys at 1-3 and 8.
  std::vector<uint16_t> cgram(256, 0x7FFF);
  cgram[9] = 0x001F;                        // red 31
  cgram[10] = uint16_t(3 | (17 << 5) | (8 << 10));
  cgram[11] = uint16_t(30 << 10 | 1 << 5);  // blue 30, green 1
  QvTextDrawState* s = QvTextDrawStateGet();
  s->boxMode = pc.boxMode;
  s->paletteCopy = pc.copy ? cgram.data() : nullptr;
  EXPECT_EQ(QvTextGlyphDraw(frame.data(), &f, 0, 100, 50), 7);
  EXPECT_EQ(At(100, 50), pc.e1);
  EXPECT_EQ(At(101, 50), pc.e2);
  EXPECT_EQ(At(102, 50), pc.e3);
  EXPECT_EQ(At(111, 61), pc.e3);
  EXPECT_EQ(Drawn(), 4);
}

INSTANTIATE_TEST_SUITE_P(
    TextPalettes, GlyphPalette,
    ::testing::Values(
        // (c << 3) | (c >> 2): 31 -> 255, 3 -> 24, 17 -> 140, 8 -> 66, 30 -> 247, 1 -> 8.
        PaletteCase{"BoxWithCopy", 1, true, {255, 0, 0}, {24, 140, 66}, {0, 8, 247}},
        PaletteCase{"BoxWithoutCopy", 1, false, {24, 24, 24}, {49, 49, 49}, {231, 231, 231}},
        PaletteCase{"MenuIgnoresCopy", 0, true, {24, 24, 56}, {64, 72, 120}, {248, 248, 248}},
        PaletteCase{"Menu", 0, false, {24, 24, 56}, {64, 72, 120}, {248, 248, 248}}),
    [](const ::testing::TestParamInfo<PaletteCase>& i) { return std::string(i.param.name); });

TEST_F(TextFont, GlyphRowsOnlyInsideTheClipBand) {
  std::vector<uint8_t> rec = QvTestFontBuilder().Fill(0, 3).Bytes();
  QvTextFont f = QvTestFontOf(rec);
  QvTextDrawState* s = QvTextDrawStateGet();
  s->clipFirst = 33;
  s->clipLast = 36;
  EXPECT_EQ(QvTextGlyphDraw(frame.data(), &f, 0, 10, 30), 8);
  for (int32_t y = 28; y < 44; y++) {
    bool inside = y >= 33 && y < 36;
    EXPECT_EQ(At(10, y), (inside ? Rgb{248, 248, 248} : Rgb{0, 0, 0})) << y;
  }
  EXPECT_EQ(Drawn(), 3 * 12);
  // An empty band draws nothing, the width still comes back.
  frame.assign(frame.size(), 0);
  s->clipFirst = s->clipLast = 32;
  EXPECT_EQ(QvTextGlyphDraw(frame.data(), &f, 0, 10, 30), 8);
  EXPECT_EQ(Drawn(), 0);
}

TEST_F(TextFont, GlyphWithoutPictureDrawsNothingAndAdvances5) {
  std::vector<uint8_t> rec = QvTestFontBuilder(9).Fill(0, 1).Bytes();
  QvTextFont f = QvTestFontOf(rec);
  QvTextFont none{};
  struct Case {
    const QvTextFont* font;
    int32_t glyph;
  } cases[] = {{&f, -1}, {&f, 84}, {&f, 1000}, {&none, 0}, {nullptr, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(QvTextGlyphDraw(frame.data(), c.font, c.glyph, 10, 10), 5) << c.glyph;
    EXPECT_EQ(Drawn(), 0) << c.glyph;
  }
  const uint8_t pal[12] = {};
  EXPECT_EQ(QvTextGlyphDrawPal(frame.data(), &f, 0, 10, 10, nullptr), 9);
  EXPECT_EQ(QvTextGlyphDrawPal(nullptr, &f, 0, 10, 10, pal), 9);
  EXPECT_EQ(Drawn(), 0);
}

TEST_F(TextFont, GlyphAtTheFrameEdgeKeepsInside) {
  std::vector<uint8_t> rec = QvTestFontBuilder().Fill(0, 2).Bytes();
  QvTextFont f = QvTestFontOf(rec);
  frame.assign(3 * 256 * 224, 0);
  QvTextGlyphDraw(frame.data(), &f, 0, 250, 218);
  QvTextGlyphDraw(frame.data(), &f, 0, -6, -6);
  EXPECT_EQ(Drawn(), 6 * 6 + 6 * 6);
  EXPECT_EQ(At(255, 223), (Rgb{64, 72, 120}));
  EXPECT_EQ(At(0, 0), (Rgb{64, 72, 120}));
}

TEST_F(TextFont, StringDrawSetsGlyphsWithBlanksOf4) {
  std::vector<uint8_t> rec = QvTestFontBuilder(6).Width(1, 7).Pixel(0, 0, 0, 1).Pixel(1, 0, 0, 2).Bytes();
  Load(&rec, nullptr, nullptr);
  const uint8_t pal[12] = {0, 0, 0, 10, 11, 12, 20, 21, 22, 30, 31, 32};
  QvTextStringDraw(frame.data(), "A BA", 30, 40, pal);
  EXPECT_EQ(At(30, 40), Entry(pal, 1));       // A
  EXPECT_EQ(At(30 + 6 + 4, 40), Entry(pal, 2));  // B after the blank
  EXPECT_EQ(At(30 + 6 + 4 + 7, 40), Entry(pal, 1));
  EXPECT_EQ(Drawn(), 3);
  EXPECT_EQ(QvTextStringWidth("A BA"), 6 + 4 + 7 + 6);
  EXPECT_EQ(QvTextStringWidth("*"), 5);
  EXPECT_EQ(QvTextStringWidth(""), 0);
  EXPECT_EQ(QvTextStringWidth(nullptr), 0);
  QvTextStringDraw(frame.data(), nullptr, 0, 0, pal);
}

TEST_F(TextFont, StringDrawWithoutFontDrawsNothing) {
  const uint8_t pal[12] = {0, 0, 0, 10, 11, 12, 20, 21, 22, 30, 31, 32};
  QvTextStringDraw(frame.data(), "AB", 30, 40, pal);
  EXPECT_EQ(Drawn(), 0);
  EXPECT_EQ(QvTextStringWidth("AB"), 10);
}

TEST_F(TextFont, TileRowIsPlane0AndPlane1WithBit7Leftmost) {
  std::vector<uint8_t> tiles = QvTestTileFont();
  tiles[16 * 5 + 2 * 3] = 0x81;      // plane 0: columns 0 and 7
  tiles[16 * 5 + 2 * 3 + 1] = 0x21;  // plane 1: columns 2 and 7
  const uint8_t pal[12] = {0xEE, 0xEE, 0xEE, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  QvTextTileDraw(tiles.data(), frame.data(), 5, 100, 100, pal);
  EXPECT_EQ(At(100, 103), Entry(pal, 1));
  EXPECT_EQ(At(102, 103), Entry(pal, 2));
  EXPECT_EQ(At(107, 103), Entry(pal, 3));
  EXPECT_EQ(Drawn(), 3);
  QvTextTileDraw(tiles.data(), frame.data(), 256, 0, 0, pal);
  QvTextTileDraw(tiles.data(), frame.data(), -1, 0, 0, pal);
  QvTextTileDraw(nullptr, frame.data(), 5, 0, 0, pal);
  EXPECT_EQ(Drawn(), 3);
}

TEST_F(TextFont, TileKeepsToColumnsBelow256AndRows0To223) {
  std::vector<uint8_t> tiles = QvTestTileFont();
  for (int32_t r = 0; r < 8; r++) QvTestTileRow(tiles, 9, r, "11111111");
  const uint8_t pal[12] = {0, 0, 0, 50, 60, 70, 0, 0, 0, 0, 0, 0};
  // A wide frame: the tile still stops at column 255.
  QvRenderPlotState()->frameWidth = 300;
  QvTextTileDraw(tiles.data(), frame.data(), 9, 252, 220, pal);
  QvTextTileDraw(tiles.data(), frame.data(), 9, 20, -3, pal);
  QvTextTileDraw(tiles.data(), frame.data(), 9, -5, 100, pal);
  EXPECT_EQ(At(255, 223), (Rgb{50, 60, 70}));
  EXPECT_EQ(At(256, 220), (Rgb{0, 0, 0}));
  EXPECT_EQ(At(20, 0), (Rgb{50, 60, 70}));
  EXPECT_EQ(At(20, 4), (Rgb{50, 60, 70}));
  EXPECT_EQ(At(20, 5), (Rgb{0, 0, 0}));
  EXPECT_EQ(At(0, 100), (Rgb{50, 60, 70}));
  EXPECT_EQ(Drawn(), 4 * 4 + 8 * 5 + 3 * 8);
}

TEST_F(TextFont, TileCallbacksTakeTheirFixedPalettes) {
  std::vector<uint8_t> tiles = QvTestTileFont();
  QvTestTileRow(tiles, 7, 0, "123");
  Load(nullptr, &tiles, nullptr);
  struct Case {
    void (*fn)(uint8_t*, int32_t, int32_t, int32_t);
    Rgb e1, e2, e3;
  } cases[] = {
      {QvTextTileWhite, {24, 33, 41}, {140, 148, 148}, {255, 255, 255}},
      {QvTextTileCyan, {0, 33, 33}, {0, 148, 148}, {0, 255, 255}},
      {QvTextTileGrey, {8, 16, 16}, {66, 74, 74}, {123, 123, 123}},
      {QvTextTileDim, {49, 66, 74}, {90, 107, 107}, {140, 148, 148}},
      {QvTextTileLight, {24, 24, 24}, {49, 49, 49}, {231, 231, 231}},
      {QvTextTileYellow, {33, 33, 0}, {140, 74, 0}, {255, 255, 0}},
  };
  int32_t k = 0;
  for (const Case& c : cases) {
    frame.assign(frame.size(), 0);
    c.fn(frame.data(), 7, 60, 70);
    EXPECT_EQ(At(60, 70), c.e1) << k;
    EXPECT_EQ(At(61, 70), c.e2) << k;
    EXPECT_EQ(At(62, 70), c.e3) << k;
    EXPECT_EQ(Drawn(), 3) << k;
    k++;
  }
}

TEST_F(TextFont, PatchReplacesTiles48To63OfACopy) {
  std::vector<uint8_t> tiles = QvTestTileFont();
  QvTestTilePixel(tiles, 47, 0, 0, 1);  // below the patch
  QvTestTilePixel(tiles, 48, 0, 0, 1);  // replaced by the patch
  QvTestTilePixel(tiles, 64, 0, 0, 1);  // above it
  Load(nullptr, &tiles, nullptr);
  std::vector<uint8_t> patch(256, 0);
  patch[0] = 0x40;  // tile 48, row 0, plane 0: column 1
  patch[255] = 0x01;  // tile 63, row 7, plane 1: column 7
  QvTextTileFontPatchSet(patch.data());
  patch.assign(256, 0xFF);  // the copy does not follow the caller's buffer
  const QvTextDrawState* s = QvTextDrawStateGet();
  ASSERT_NE(s->tileFontPatched, nullptr);
  uint32_t size = 0;
  const uint8_t* plain = QvAssetFind(&container, 24, 0, &size);
  EXPECT_EQ(s->tileFont, plain);
  EXPECT_EQ(plain[768], 0x80);  // the record itself is untouched
  EXPECT_EQ(memcmp(s->tileFontPatched, plain, 768), 0);
  EXPECT_EQ(memcmp(s->tileFontPatched + 1024, plain + 1024, 4096 - 1024), 0);
  EXPECT_EQ(s->tileFontPatched[768], 0x40);
  EXPECT_EQ(s->tileFontPatched[1023], 0x01);

  const uint8_t pal[12] = {0, 0, 0, 9, 9, 9, 8, 8, 8, 0, 0, 0};
  QvTextTileDrawPal(frame.data(), 48, 0, 0, pal);
  EXPECT_EQ(At(0, 0), (Rgb{0, 0, 0}));
  EXPECT_EQ(At(1, 0), (Rgb{9, 9, 9}));
  QvTextTileDrawPal(frame.data(), 63, 0, 10, pal);
  EXPECT_EQ(At(7, 17), (Rgb{8, 8, 8}));
  QvTextTileDrawPal(frame.data(), 47, 20, 0, pal);
  QvTextTileDrawPal(frame.data(), 64, 30, 0, pal);
  EXPECT_EQ(At(20, 0), (Rgb{9, 9, 9}));
  EXPECT_EQ(At(30, 0), (Rgb{9, 9, 9}));

  // Without the patch the plain font draws again.
  QvTextTileFontPatchSet(nullptr);
  EXPECT_EQ(s->tileFontPatched, nullptr);
  frame.assign(frame.size(), 0);
  QvTextTileDrawPal(frame.data(), 48, 0, 0, pal);
  EXPECT_EQ(At(0, 0), (Rgb{9, 9, 9}));
  EXPECT_EQ(Drawn(), 1);
}

TEST_F(TextFont, PatchNeedsTheTileFontAndSurvivesALaterLoad) {
  std::vector<uint8_t> patch(256, 0);
  patch[0] = 0x80;
  QvTextTileFontPatchSet(patch.data());
  const QvTextDrawState* s = QvTextDrawStateGet();
  EXPECT_EQ(s->tileFontPatched, nullptr);
  const uint8_t pal[12] = {0, 0, 0, 9, 9, 9, 0, 0, 0, 0, 0, 0};
  QvTextTileDrawPal(frame.data(), 48, 0, 0, pal);
  EXPECT_EQ(Drawn(), 0);
  std::vector<uint8_t> tiles = QvTestTileFont();
  Load(nullptr, &tiles, nullptr);
  ASSERT_NE(s->tileFontPatched, nullptr);
  EXPECT_EQ(s->tileFontPatched[768], 0x80);
  QvTextTileDrawPal(frame.data(), 48, 0, 0, pal);
  EXPECT_EQ(At(0, 0), (Rgb{9, 9, 9}));
}

TEST_F(TextFont, WindowStyleStandsInForTheContainersPictureWhileSet) {
  std::vector<uint8_t> window = QvTestWindowPicture(30);
  Load(nullptr, nullptr, &window);
  QvTextDrawState* s = QvTextDrawStateGet();
  const uint8_t* asset = s->windowPicture;
  ASSERT_NE(asset, nullptr);
  uint32_t changes = s->windowChanges;
  std::vector<uint8_t> picture(80 * 768, 1), map(80 * 256, 2);

  QvTextWindowStyleSet(picture.data(), map.data());
  EXPECT_EQ(s->windowPicture, picture.data());
  EXPECT_EQ(s->windowRows, 80);
  EXPECT_EQ(s->windowMap, map.data());
  EXPECT_EQ(s->windowMapValid, 1);
  EXPECT_EQ(s->windowChanges, changes + 1);

  QvTextWindowStyleSet(picture.data(), nullptr);
  EXPECT_EQ(s->windowPicture, picture.data());
  EXPECT_EQ(s->windowMapValid, 0);
  EXPECT_EQ(s->windowChanges, changes + 2);

  QvTextWindowStyleSet(nullptr, nullptr);
  EXPECT_EQ(s->windowPicture, asset);
  EXPECT_EQ(s->windowRows, 30);
  EXPECT_EQ(s->windowChanges, changes + 3);
}

TEST_F(TextFont, WindowPictureNeedsAllItsRows) {
  struct Case {
    int32_t rows, extra;
    bool taken;
  } cases[] = {{80, 0, true}, {80, -1, false}, {25, 100, true}, {255, 0, true}, {0, 0, true}};
  for (const Case& c : cases) {
    std::vector<uint8_t> window = QvTestWindowPicture(c.rows, c.extra);
    if (container.image) QvAssetClose(&container);
    Load(nullptr, nullptr, &window);
    const QvTextDrawState* s = QvTextDrawStateGet();
    EXPECT_EQ(s->windowPicture != nullptr, c.taken) << c.rows << " " << c.extra;
    EXPECT_EQ(s->windowRows, c.taken ? c.rows : 0) << c.rows;
    if (c.taken && c.rows) {
      EXPECT_EQ(s->windowPicture[768 * (c.rows - 1)], uint8_t(c.rows - 1));  // R of the last row
    }
  }
}

}  // namespace
