// The picture unit's lines: layers, sprites, windows, colour maths and the
// brightness, drawn from tiles, maps and colours sent by DMA.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "render/wide_margin_fill.h"
#include "sequence/pic_internal.h"
#include "support/pic_rig.h"

namespace {

using Rgb = std::array<uint8_t, 3>;

constexpr uint16_t kRed = 0x001F, kGreen = 0x03E0, kBlue = 0x7C00;

// Mode 1 with BG1's map at $0400 (32 x 32) and its characters at $1000:
// tile 1 solid in colour 1 of palette 0, and the whole map of tile 1.
void Bg1Scene(QvPicRig& r, uint16_t colour) {
  r.Regs({{0x2105, 0x01}, {0x2107, 0x04}, {0x210B, 0x01}, {0x212C, 0x01}});
  r.SolidTile(0x1000 + 16, 4, 1);
  r.VramWords(0x0400, std::vector<uint16_t>(1024, 0x0001));
  r.Colours(1, {colour});
}

// Sprites at name table $6000 (OBSEL $03: 8 x 8 and 16 x 16... here $A3:
// 32 and 64): tile 0 solid in colour 1 of each palette.
void SpriteTiles(QvPicRig& r, uint8_t obsel) {
  r.Reg(0x2101, obsel);
  for (int t = 0; t < 16; t++) r.SolidTile(uint16_t(0x6000 + t * 16), 4, 1);
  for (int row = 1; row < 16; row++)
    for (int t = 0; t < 16; t++) r.SolidTile(uint16_t(0x6000 + (row * 16 + t) * 16), 4, 1);
}

Rgb Out(uint16_t c) {
  auto ch = [](int v) { return uint8_t((v * 8) | (v / 4)); };
  return {ch(c & 31), ch((c >> 5) & 31), ch((c >> 10) & 31)};
}

TEST(PicLine, TheChannelTableFollowsTheBrightness) {
  QvPicRig r;
  QvPicLine line;
  r.Reg(0x2100, 0x0F);
  QvPicLineDecode(r.pic.get(), &line, 1);
  EXPECT_EQ(line.channel[31], 255);
  EXPECT_EQ(line.channel[1], 8);
  EXPECT_EQ(line.channel[0], 0);
  r.Reg(0x2100, 0x00);
  QvPicLineDecode(r.pic.get(), &line, 1);
  for (int c = 0; c < 32; c++) EXPECT_EQ(line.channel[c], 0) << c;
  r.Reg(0x2100, 0x08);
  QvPicLineDecode(r.pic.get(), &line, 1);
  EXPECT_EQ(line.channel[31], 255 * 8 / 15);
}

TEST(PicLine, ADmaSentTileShowsWhereItsMapPutsItAndScrollsWithTheLayer) {
  QvPicRig r;
  Bg1Scene(r, kRed);
  r.VramWords(0x0400, std::vector<uint16_t>(1024, 0x0000));  // tile 0: transparent
  r.VramWords(0x0400 + 2 * 32 + 3, {0x0001});                   // the cell at column 3, row 2
  r.Colours(0, {kBlue});
  r.Render();
  // The first line shows BG row 1: the cell covers screen rows 15-22.
  EXPECT_EQ(r.Pixel(24, 15), Out(kRed));
  EXPECT_EQ(r.Pixel(31, 22), Out(kRed));
  EXPECT_EQ(r.Pixel(23, 15), Out(kBlue));
  EXPECT_EQ(r.Pixel(24, 14), Out(kBlue));
  EXPECT_EQ(r.Pixel(24, 23), Out(kBlue));
  r.Reg(0x210D, 0x08);  // H scroll 8
  r.Reg(0x210D, 0x00);
  r.Reg(0x210E, 0xFF);  // V scroll -1 (10 bits): row y shows BG row y
  r.Reg(0x210E, 0x03);
  r.Render();
  EXPECT_EQ(r.Pixel(16, 16), Out(kRed));
  EXPECT_EQ(r.Pixel(23, 23), Out(kRed));
  EXPECT_EQ(r.Pixel(24, 16), Out(kBlue));
  EXPECT_EQ(r.Pixel(16, 15), Out(kBlue));
}

TEST(PicLine, ForcedBlankIsBlack) {
  QvPicRig r;
  Bg1Scene(r, kRed);
  r.Reg(0x2100, 0x8F);
  r.Render();
  EXPECT_EQ(r.Pixel(100, 100), (Rgb{0, 0, 0}));
}

TEST(PicLine, SpritesOfPalettesZeroToThreeTakeNoColourMaths) {
  QvPicRig r;
  SpriteTiles(r, 0x03);
  r.Regs({{0x212C, 0x10}, {0x2131, 0x10}, {0x2132, 0x3F}});  // OBJ on, maths on OBJ, fixed red 31
  r.Colours(128 + 2 * 16 + 1, {kBlue});
  r.Colours(128 + 4 * 16 + 1, {kBlue});
  r.Sprite(0, 10, 20, 0x00, 0x04, 0);  // palette 2
  r.Sprite(1, 50, 20, 0x00, 0x08, 0);  // palette 4
  r.Render();
  EXPECT_EQ(r.Pixel(12, 23), Out(kBlue));
  EXPECT_EQ(r.Pixel(52, 23), Out(kBlue | kRed));
}

TEST(PicLine, HalfIsNotAppliedWhenTheSubScreenGivesTheBackdrop) {
  QvPicRig r;
  Bg1Scene(r, 0x0010);  // red 16
  r.Regs({{0x2130, 0x02}, {0x2131, 0x41}, {0x2132, 0x28}});  // the sub screen, half-add on BG1, fixed red 8
  r.Render();
  EXPECT_EQ(r.Pixel(5, 5), Out(24)) << "nothing on the sub screen: the fixed colour, not halved";
  // With BG1 on the sub screen too, the half applies: (16 + 16) / 2.
  r.Reg(0x212D, 0x01);
  r.Render();
  EXPECT_EQ(r.Pixel(5, 5), Out(16));
  // Without the sub screen the fixed colour is taken and halved: (16 + 8) / 2.
  r.Reg(0x2130, 0x00);
  r.Render();
  EXPECT_EQ(r.Pixel(5, 5), Out(12));
  // Subtraction, halved: (16 - 8) / 2; without the half, clamped at 0.
  r.Reg(0x2131, 0xC1);
  r.Render();
  EXPECT_EQ(r.Pixel(5, 5), Out(4));
  r.Regs({{0x2131, 0x81}, {0x2132, 0x3F}});
  r.Render();
  EXPECT_EQ(r.Pixel(5, 5), Out(0));
}

TEST(PicLine, TheClipRegionBlacksTheMainColourOutsideTheWindow) {
  QvPicRig r;
  Bg1Scene(r, kGreen);
  r.Regs({{0x2126, 100}, {0x2127, 150}, {0x2125, 0x20}, {0x2130, 0x40}});  // colour window = window 1
  r.Render();
  EXPECT_EQ(r.Pixel(99, 50), (Rgb{0, 0, 0}));
  EXPECT_EQ(r.Pixel(100, 50), Out(kGreen));
  EXPECT_EQ(r.Pixel(150, 50), Out(kGreen));
  EXPECT_EQ(r.Pixel(151, 50), (Rgb{0, 0, 0}));
}

TEST(PicSprites, ALargeSpriteAtMinusSixtyThreeIsInRangeAtMinusSixtyFourItIsNot) {
  for (int32_t x : {-63, -64}) {
    QvPicRig r;
    SpriteTiles(r, 0xA3);  // 32 and 64
    r.Reg(0x212C, 0x10);
    r.Colours(128 + 1, {kRed});
    for (int i = 1; i < 128; i++) r.Sprite(i, 0, 0xE0, 0x00, 0x00, 0);
    r.Sprite(0, x & 0x1FF, 10, 0x00, 0x00, 1);
    r.Render();
    EXPECT_EQ(r.Pixel(0, 12), x == -63 ? Out(kRed) : Out(0)) << x;
    EXPECT_EQ(r.Pixel(1, 12), Out(0)) << x;
  }
}

TEST(PicSprites, TheThirtyThirdSpriteOfALineIsNotDrawnAndSetsRangeOver) {
  QvPicRig r;
  SpriteTiles(r, 0x03);
  r.Reg(0x212C, 0x10);
  r.Colours(128 + 1, {kRed});
  for (int i = 0; i < 32; i++) r.Sprite(i, i * 4, 40, 0x00, 0x00, 0);
  r.Sprite(32, 200, 40, 0x00, 0x00, 0);
  for (int i = 33; i < 128; i++) r.Sprite(i, 0, 0xE0, 0x00, 0x00, 0);
  r.Render();
  EXPECT_EQ(r.Pixel(130, 42), Out(kRed));
  EXPECT_EQ(r.Pixel(200, 42), Out(0));
  EXPECT_EQ(r.pic->rangeOver, 1);
  EXPECT_EQ(r.pic->timeOver, 0);
  EXPECT_EQ(QvPicReadReg(r.pic.get(), 0x213E) & 0xC0, 0x40);
}

TEST(PicSprites, TheThirtyFifthTileEndsTheLineAndEarlierSpritesCoverLaterOnes) {
  QvPicRig r;
  SpriteTiles(r, 0xA3);
  r.Reg(0x212C, 0x10);
  r.Colours(128 + 1, {kRed});
  r.Colours(128 + 16 + 1, {kGreen});
  for (int i = 0; i < 128; i++) r.Sprite(i, 0, 0xE0, 0x00, 0x00, 0);
  // Five 64-wide sprites: 40 tiles. Drawn last-found first, the 35th tile
  // is column 2 of sprite 0 (the last drawn): its columns 2-7 stay away.
  for (int i = 0; i < 5; i++) r.Sprite(i, 0, 100, 0x00, uint8_t(i == 0 ? 0x02 : 0x00), 1);
  r.Render();
  EXPECT_EQ(r.pic->timeOver, 1);
  EXPECT_EQ(r.Pixel(0, 101), Out(kGreen));
  EXPECT_EQ(r.Pixel(15, 101), Out(kGreen));
  EXPECT_EQ(r.Pixel(16, 101), Out(kRed));
}

TEST(PicSprites, FlipsMirrorTheTilesOfALargeSprite) {
  QvPicRig r;
  SpriteTiles(r, 0x03);  // 8 and 16
  r.Reg(0x212C, 0x10);
  r.Colours(128 + 1, {kRed});
  r.Colours(128 + 2, {kGreen});
  r.SolidTile(0x6000 + 1 * 16, 4, 2);  // tile 1 (the top right of tile 0's 16 x 16) in colour 2
  r.Sprite(0, 20, 50, 0x00, 0x00, 1);
  r.Sprite(1, 60, 50, 0x00, 0x40, 1);  // flipped horizontally
  r.Render();
  EXPECT_EQ(r.Pixel(20, 51), Out(kRed));
  EXPECT_EQ(r.Pixel(28, 51), Out(kGreen));
  EXPECT_EQ(r.Pixel(60, 51), Out(kGreen));
  EXPECT_EQ(r.Pixel(68, 51), Out(kRed));
}

TEST(PicLine, PrioritiesFollowTheModeOrder) {
  QvPicRig r;
  Bg1Scene(r, kRed);
  SpriteTiles(r, 0x03);
  r.Reg(0x212C, 0x11);
  r.Colours(128 + 1, {kGreen});
  for (int i = 0; i < 128; i++) r.Sprite(i, 0, 0xE0, 0x00, 0x00, 0);
  r.Sprite(0, 10, 10, 0x00, 0x10, 0);  // priority 1: behind BG1's low tiles in mode 1
  r.Sprite(1, 30, 10, 0x00, 0x20, 0);  // priority 2: in front of them
  r.Render();
  EXPECT_EQ(r.Pixel(12, 12), Out(kRed));
  EXPECT_EQ(r.Pixel(32, 12), Out(kGreen));
  // BG1's high tiles cover priority 2.
  r.VramWords(0x0400, std::vector<uint16_t>(1024, 0x2001));
  r.Render();
  EXPECT_EQ(r.Pixel(32, 12), Out(kRed));
}

TEST(PicLine, ModeSevenMapsThePictureThroughTheMatrix) {
  QvPicRig r;
  r.Regs({{0x2105, 0x07}, {0x212C, 0x01}});
  // The identity matrix: A = D = $0100.
  r.Regs({{0x211B, 0x00}, {0x211B, 0x01}, {0x211E, 0x00}, {0x211E, 0x01}});
  // Tile 1's pixels are colour 5; the map's cell (2, 1) is tile 1.
  std::vector<uint16_t> tile(64, 0x0500);
  for (int k = 0; k < 64; k++) r.pic->vram[64 + k] = uint16_t(tile[size_t(k)] | (r.pic->vram[64 + k] & 0xFF));
  r.pic->vram[1 * 128 + 2] = uint16_t((r.pic->vram[1 * 128 + 2] & 0xFF00) | 0x01);
  r.Colours(5, {kBlue});
  r.Colours(0, {kRed});
  r.Render();
  // The first line is mode-7 row 1: the cell covers screen rows 7-14.
  EXPECT_EQ(r.Pixel(16, 7), Out(kBlue));
  EXPECT_EQ(r.Pixel(23, 14), Out(kBlue));
  EXPECT_EQ(r.Pixel(15, 7), Out(kRed));
  EXPECT_EQ(r.Pixel(16, 15), Out(kRed));
}

TEST(PicLine, MosaicRepeatsTheFirstPixelOfEachBlock) {
  QvPicRig r;
  Bg1Scene(r, kRed);
  r.Colours(2, {kGreen});
  std::array<uint8_t, 64> px{};
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 8; x++) px[size_t(y * 8 + x)] = uint8_t((x & 1) ? 2 : 1);
  r.TileOf(0x1000 + 16, 4, px);
  r.Render();
  EXPECT_EQ(r.Pixel(1, 5), Out(kGreen));
  r.Reg(0x2106, 0x31);  // 4 x 4 on BG1
  r.Render();
  EXPECT_EQ(r.Pixel(1, 5), Out(kRed));
  EXPECT_EQ(r.Pixel(5, 5), Out(kRed));
  // Scrolled by one pixel, each block takes an odd pixel.
  r.Reg(0x210D, 0x01);
  r.Reg(0x210D, 0x00);
  r.Render();
  EXPECT_EQ(r.Pixel(1, 5), Out(kGreen));
  EXPECT_EQ(r.Pixel(4, 5), Out(kGreen));
  r.Reg(0x2106, 0x00);
  r.Render();
  EXPECT_EQ(r.Pixel(1, 5), Out(kRed));
}

// A wide frame: rows of 256 + 2 x 40 pixels, BG1 over the whole line in
// red, masked by window 1 from l to r on the main screen.
struct WideRig {
  QvPicRig r;
  std::vector<uint8_t> side;
  static constexpr int32_t kCols = 40;
  explicit WideRig() : side(size_t(256 + 2 * kCols) * 224 * 3, 0x5A) {
    Bg1Scene(r, kRed);
    r.Colours(0, {kBlue});
    r.pic->side = QvPicSideColumns{kCols, 0, 0, nullptr, side.data()};
  }
  Rgb At(int32_t x, int32_t y) const {
    if (x >= 0 && x < 256) return r.Pixel(x, y);
    const uint8_t* p = &side[(size_t(y) * (256 + 2 * kCols) + size_t(x + kCols)) * 3];
    return {p[0], p[1], p[2]};
  }
};

TEST(PicSideColumns, WindowsReachThroughTheSideColumnsNearTheEdges) {
  struct Case {
    uint8_t l, r;
    int32_t firstIn, lastIn;  // the masked run; firstIn > lastIn: none
  };
  const Case cases[] = {
      {0, 255, -40, 295},  // the whole wide line
      {0, 100, -40, 91},   // stretched over the wide line from the left edge
      {10, 100, -40, 100}, // within 16 of the left edge: reaches through it
      {50, 100, 50, 100},
      {240, 255, 1, 0},    // a sliver at the edge is never inside
      {0, 15, 1, 0},
  };
  for (const Case& c : cases) {
    WideRig w;
    w.r.Regs({{0x2126, c.l}, {0x2127, c.r}, {0x2123, 0x02}, {0x212E, 0x01}});
    w.r.Render();
    for (int32_t x = -40; x < 296; x++) {
      const bool in = x >= c.firstIn && x <= c.lastIn;
      ASSERT_EQ(w.At(x, 30), in ? Out(kBlue) : Out(kRed)) << int(c.l) << "-" << int(c.r) << " at x " << x;
    }
  }
}

TEST(PicSideColumns, TheMarginModeKeepsALayerOutOfTheSideColumnsOnly) {
  WideRig w;
  w.r.pic->side.marginMode = 0x01;  // BG1
  w.r.Render();
  EXPECT_EQ(w.At(-1, 10), Out(kBlue));
  EXPECT_EQ(w.At(256, 10), Out(kBlue));
  EXPECT_EQ(w.At(0, 10), Out(kRed));
  // A margin value that names other BG modes lets the layer through.
  w.r.pic->side.marginValue = 0x08;  // mode 3 only
  w.r.Render();
  EXPECT_EQ(w.At(-1, 10), Out(kRed));
  w.r.pic->side.marginValue = 0x02;  // mode 1
  w.r.Render();
  EXPECT_EQ(w.At(-1, 10), Out(kBlue));
}

TEST(PicSideColumns, TheMarginCallbackGivesTheLayersPixelsAndSeesEveryLine) {
  struct Seen {
    int setups = 0;
    int lines = 0;
  };
  static Seen seen;
  seen = {};
  WideRig w;
  w.r.pic->side.margin = [](QvPicState*, int32_t code, int32_t* value, int32_t, int32_t) -> int32_t {
    if (code == -1) seen.setups++;
    if (code == -2) seen.lines += *value > 0 ? 1 : 0;
    if (code == 0 && *value < 0) return 0x10000 | kGreen;  // left of the picture, a direct colour
    return -1;
  };
  w.r.Render();
  EXPECT_EQ(seen.setups, 1);
  EXPECT_EQ(seen.lines, 224);
  EXPECT_EQ(w.At(-40, 0), Out(kGreen));
  EXPECT_EQ(w.At(-1, 223), Out(kGreen));
  EXPECT_EQ(w.At(0, 100), Out(kRed));
  EXPECT_EQ(w.At(295, 100), Out(kRed));
}

}  // namespace

namespace {

// The cockpit fill beside a wide frame: with no image it answers black on
// BG1 outside the picture; it reads BG1's scroll through the hooks that the
// frame's set-up installs.
TEST(PicSideColumns, TheCockpitFillReadsTheUnitsScrolls) {
  QvWideMarginTestReset();
  WideRig w;
  w.r.Reg(0x210D, 0x10);  // BG1 H 16: the fill takes it off the layer x
  w.r.Reg(0x210D, 0x00);
  w.r.pic->side.margin = QvWideImageMarginPixel;
  w.r.Render();
  EXPECT_EQ(w.At(-1, 100), (Rgb{0, 0, 0}));
  EXPECT_EQ(w.At(256, 100), (Rgb{0, 0, 0}));
  EXPECT_EQ(w.At(0, 100), Out(kRed));
  EXPECT_EQ(w.At(255, 100), Out(kRed));
  QvWideMarginTestReset();
}

}  // namespace

namespace {

TEST(PicLine, DirectColourTakesTheEightBitPixelAndThePaletteBits) {
  QvPicRig r;
  r.Regs({{0x2105, 0x03}, {0x2107, 0x04}, {0x210B, 0x01}, {0x212C, 0x01}, {0x2130, 0x01}});
  std::array<uint8_t, 64> px;
  px.fill(0xD5);  // blue 3, green 2, red 5
  r.TileOf(0x1000 + 32, 8, px);
  r.VramWords(0x0400, std::vector<uint16_t>(1024, 0x0401));  // tile 1, palette 1
  r.Render();
  EXPECT_EQ(r.Pixel(3, 3), Out(uint16_t(22 | 8 << 5 | 24 << 10)));
  r.Reg(0x2130, 0x00);  // without direct colour: CGRAM entry $D5
  r.Colours(0xD5, {kGreen});
  r.Render();
  EXPECT_EQ(r.Pixel(3, 3), Out(kGreen));
}

TEST(PicLine, WideMapsAndLargeTilesAddressTheirHalves) {
  QvPicRig r;
  r.Regs({{0x2105, 0x11}, {0x2107, 0x05}, {0x210B, 0x01}, {0x212C, 0x01}});  // BG1 16 x 16, 64 wide
  r.SolidTile(0x1000 + 16 * 2, 4, 1);   // tile 2: top left
  r.SolidTile(0x1000 + 16 * 3, 4, 2);   // tile 3: top right
  r.SolidTile(0x1000 + 16 * 18, 4, 3);  // tile 18: bottom left
  r.VramWords(0x0400, std::vector<uint16_t>(2048, 0x0000));
  r.VramWords(0x0400 + 1024, {0x0002, 0x4002});  // the right half's columns 32 and 33, the second flipped
  r.Colours(1, {kRed, kGreen, kBlue});
  r.Reg(0x210D, 0x00);  // H scroll 512: the right half of the map
  r.Reg(0x210D, 0x02);
  r.Reg(0x210E, 0xFF);  // V scroll -1
  r.Reg(0x210E, 0x03);
  r.Render();
  EXPECT_EQ(r.Pixel(0, 0), Out(kRed));
  EXPECT_EQ(r.Pixel(8, 0), Out(kGreen));
  EXPECT_EQ(r.Pixel(0, 8), Out(kBlue));
  EXPECT_EQ(r.Pixel(16, 0), Out(kGreen)) << "flipped: its right half first";
  EXPECT_EQ(r.Pixel(24, 0), Out(kRed));
}

TEST(PicLine, TheOffsetTableMovesTheColumnsOfModeTwo) {
  QvPicRig r;
  r.Regs({{0x2105, 0x02}, {0x2107, 0x04}, {0x2109, 0x14}, {0x210B, 0x01}, {0x212C, 0x01}});
  r.SolidTile(0x1000 + 16, 4, 1);
  r.SolidTile(0x1000 + 32, 4, 2);
  std::vector<uint16_t> map(1024, 0x0001);
  map[9] = 0x0002;  // column 9 of row 0
  r.VramWords(0x0400, map);
  r.VramWords(0x1400, {0x2040});  // BG3 column 0, row 0: BG1's column 1 shows 8 + 64
  r.Colours(1, {kRed, kGreen});
  r.Render();
  EXPECT_EQ(r.Pixel(0, 0), Out(kRed)) << "column 0 is never moved";
  EXPECT_EQ(r.Pixel(8, 0), Out(kGreen));
  EXPECT_EQ(r.Pixel(16, 0), Out(kRed));
  // BG2's bit is not set: BG1 alone moves.
  r.VramWords(0x1400, {0x4040});
  r.Render();
  EXPECT_EQ(r.Pixel(8, 0), Out(kRed));
}

}  // namespace

TEST(PicSnapshot, RestoreGivesBackWhatTakeHeldButTheOamAddress) {
  auto a = std::make_unique<QvPicState>();
  QvPicReset(a.get());
  for (int k = 0; k < 64; k++) a->regs[k] = uint8_t(k * 3 + 1);
  for (int k = 0; k < 4; k++) {
    a->bgH[k] = uint16_t(100 + k);
    a->bgV[k] = uint16_t(200 + k);
    a->m7[k] = int16_t(-300 - k);
  }
  a->m7X = 11;
  a->m7Y = 12;
  a->m7H = 13;
  a->m7V = 14;
  a->fixed[0] = 1;
  a->fixed[1] = 2;
  a->fixed[2] = 3;
  a->mosaicStart = 40;
  a->oamAddr = 0x55;
  QvPicLineSnapshot snap{};
  QvPicSnapshotTake(a.get(), &snap);
  EXPECT_EQ(snap.oamAddr, 0x55);
  EXPECT_EQ(snap.bgV[3], 203);
  EXPECT_EQ(snap.m7[1], -301);
  auto b = std::make_unique<QvPicState>();
  QvPicReset(b.get());
  b->oamAddr = 0x22;
  QvPicSnapshotRestore(b.get(), &snap);
  EXPECT_EQ(memcmp(b->regs, a->regs, 64), 0);
  EXPECT_EQ(memcmp(b->bgH, a->bgH, sizeof a->bgH), 0);
  EXPECT_EQ(memcmp(b->bgV, a->bgV, sizeof a->bgV), 0);
  EXPECT_EQ(memcmp(b->m7, a->m7, sizeof a->m7), 0);
  EXPECT_EQ(b->m7X, 11);
  EXPECT_EQ(b->m7Y, 12);
  EXPECT_EQ(b->m7H, 13);
  EXPECT_EQ(b->m7V, 14);
  EXPECT_EQ(memcmp(b->fixed, a->fixed, 3), 0);
  EXPECT_EQ(b->mosaicStart, 40);
  EXPECT_EQ(b->oamAddr, 0x22);  // the OAM address stays
}
