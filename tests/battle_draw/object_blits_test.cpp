// The sprite blits: colours, planar tiles and flips, the sprite-table
// position rule, the dissolve and the object-tile copy's range and edges.
#include "battle_draw/object_blits.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "render/render_plot.h"
#include "support/death_fixtures.h"

namespace {

constexpr int32_t kW = 256, kH = 224;

// A tile whose pixel (x, y) has colour index px(x, y) (0-15).
template <class F>
std::vector<uint8_t> TileOf(F px) {
  std::vector<uint8_t> t(32, 0);
  for (int32_t y = 0; y < 8; y++)
    for (int32_t x = 0; x < 8; x++) {
      const int32_t v = px(x, y), bit = 7 - x;
      t[2 * y] |= uint8_t((v & 1) << bit);
      t[2 * y + 1] |= uint8_t(((v >> 1) & 1) << bit);
      t[16 + 2 * y] |= uint8_t(((v >> 2) & 1) << bit);
      t[17 + 2 * y] |= uint8_t(((v >> 3) & 1) << bit);
    }
  return t;
}

// Colour i of the palette is red i: the red byte tells the index back.
void RedRamp(uint16_t pal[16]) {
  for (int32_t i = 0; i < 16; i++) pal[i] = uint16_t(i);
}
uint8_t RedOf(int32_t i) { return uint8_t(i << 3 | i >> 2); }

struct Blits : testing::Test {
  std::vector<uint8_t> frame = std::vector<uint8_t>(size_t(kW) * kH * 3, 0);
  uint16_t pal[16];
  void SetUp() override {
    QvRenderPlotReset();
    RedRamp(pal);
  }
  void TearDown() override { QvRenderPlotReset(); }
  uint8_t R(int32_t x, int32_t y) const { return frame[(size_t(y) * kW + size_t(x)) * 3]; }
  int32_t Count() const {
    int32_t n = 0;
    for (size_t i = 0; i < frame.size(); i += 3) n += frame[i] || frame[i + 1] || frame[i + 2];
    return n;
  }
};

TEST(BattleRgb, FiveBitChannelsWidenToEightBits) {
  struct Case {
    uint16_t bgr;
    uint8_t r, g, b;
  };
  const Case cases[] = {{0x0000, 0, 0, 0},   {0x7FFF, 255, 255, 255}, {0x001F, 255, 0, 0},     {0x03E0, 0, 255, 0},
                        {0x7C00, 0, 0, 255}, {0x0421, 8, 8, 8},       {0x5294, 165, 165, 165}, {0x8010, 132, 0, 0}};
  for (const Case& k : cases) {
    uint8_t rgb[3];
    QvBattleRgbOf(k.bgr, rgb);
    EXPECT_EQ(rgb[0], k.r) << std::hex << k.bgr;
    EXPECT_EQ(rgb[1], k.g) << std::hex << k.bgr;
    EXPECT_EQ(rgb[2], k.b) << std::hex << k.bgr;
  }
}

TEST(BattleRgb, ObjPaletteRowsStartAtColour128) {
  std::vector<uint8_t> colours(512, 0);
  colours[2 * (128 + 16 * 3 + 5)] = 0x34;
  colours[2 * (128 + 16 * 3 + 5) + 1] = 0x12;
  uint16_t pal[16];
  QvBattleObjPalette(colours.data(), 3, pal);
  EXPECT_EQ(pal[5], 0x1234);
  EXPECT_EQ(pal[4], 0);
}

// The four planes of a tile, and its flips: the corner colours land in the
// corners the flips put them.
TEST_F(Blits, ATilesPlanesAndFlipsPlaceEachCorner) {
  const std::vector<uint8_t> tile = TileOf([](int32_t x, int32_t y) {
    if (x == 0 && y == 0) return 1;
    if (x == 7 && y == 0) return 2;
    if (x == 0 && y == 7) return 4;
    if (x == 7 && y == 7) return 8;
    return 0;
  });
  struct Case {
    int32_t hflip, vflip;
    int32_t topLeft, topRight, bottomLeft, bottomRight;
  };
  const Case cases[] = {{0, 0, 1, 2, 4, 8}, {1, 0, 2, 1, 8, 4}, {0, 1, 4, 8, 1, 2}, {1, 1, 8, 4, 2, 1}};
  for (const Case& k : cases) {
    std::fill(frame.begin(), frame.end(), uint8_t(0));
    QvBattleBlitTile8(frame.data(), tile.data(), 20, 30, pal, k.hflip, k.vflip);
    EXPECT_EQ(R(20, 30), RedOf(k.topLeft)) << k.hflip << k.vflip;
    EXPECT_EQ(R(27, 30), RedOf(k.topRight)) << k.hflip << k.vflip;
    EXPECT_EQ(R(20, 37), RedOf(k.bottomLeft)) << k.hflip << k.vflip;
    EXPECT_EQ(R(27, 37), RedOf(k.bottomRight)) << k.hflip << k.vflip;
    EXPECT_EQ(Count(), 4);
  }
}

// A 16 x 16 sheet sprite: tiles t, t + 1, t + 16, t + 17, mirrored whole by
// the flips; tiles past the sheet are left out.
TEST_F(Blits, ASheetSpriteTakesTheTileBelowAtPlusSixteen) {
  std::vector<uint8_t> sheet(32 * 34, 0);
  const int32_t colour[4] = {3, 5, 7, 9};
  const int32_t place[4] = {0, 1, 16, 17};
  for (int32_t q = 0; q < 4; q++) {
    const std::vector<uint8_t> t = TileOf([&](int32_t, int32_t) { return colour[q]; });
    memcpy(&sheet[32 * size_t(place[q])], t.data(), 32);
  }
  QvBattleBlitSheet16(frame.data(), sheet.data(), 34, 0, 40, 50, pal, 0, 0);
  EXPECT_EQ(R(40, 50), RedOf(3));
  EXPECT_EQ(R(48, 50), RedOf(5));
  EXPECT_EQ(R(40, 58), RedOf(7));
  EXPECT_EQ(R(55, 65), RedOf(9));
  std::fill(frame.begin(), frame.end(), uint8_t(0));
  QvBattleBlitSheet16(frame.data(), sheet.data(), 34, 0, 40, 50, pal, 1, 1);
  EXPECT_EQ(R(40, 50), RedOf(9));
  EXPECT_EQ(R(48, 50), RedOf(7));
  EXPECT_EQ(R(40, 58), RedOf(5));
  EXPECT_EQ(R(55, 65), RedOf(3));
  // A sheet of 17 tiles: the bottom right tile (17) is not there.
  std::fill(frame.begin(), frame.end(), uint8_t(0));
  QvBattleBlitSheet16(frame.data(), sheet.data(), 17, 0, 40, 50, pal, 0, 0);
  EXPECT_EQ(Count(), 192);
  EXPECT_EQ(R(55, 65), 0);
}

// The sprite-table position: the ninth bit of x counts as set for x >= 256
// with y below 256, or y >= 256 with y's low byte below 240; y above 240
// wraps to the top.
TEST(BattleOamPos, TheNinthBitRule) {
  struct Case {
    int32_t x, y;
    int32_t ninth, sx, sy;
  };
  const Case cases[] = {
      {100, 100, 0, 100, 100},   {300, 100, 1, 44 - 256, 100}, {200, 300, 1, 200 - 256, 44}, {200, 250, 0, 200, -6},
      {200, 0x1F5, 0, 200, -11}, {200, 240, 0, 200, 240},      {-5, 50, 1, -5, 50},          {0x1F8, 0, 1, -8, 0},
  };
  for (const Case& k : cases) {
    int32_t sx = 0, sy = 0;
    EXPECT_EQ(QvBattleOamScreenPos(k.x, k.y, &sx, &sy), k.ninth) << k.x << "," << k.y;
    EXPECT_EQ(sx, k.sx) << k.x << "," << k.y;
    EXPECT_EQ(sy, k.sy) << k.x << "," << k.y;
  }
}

TEST_F(Blits, ASpriteTableSpriteAtX300IsOffScreen) {
  std::vector<uint8_t> sheet(32 * 34, 0);
  const std::vector<uint8_t> t = TileOf([](int32_t, int32_t) { return 1; });
  for (int32_t p : {0, 1, 16, 17}) memcpy(&sheet[32 * size_t(p)], t.data(), 32);
  QvBattleBlitOam16(frame.data(), sheet.data(), 34, 0, 300, 100, pal, 0, 0);
  EXPECT_EQ(Count(), 0);
  QvBattleBlitOam16(frame.data(), sheet.data(), 34, 0, 0x1FC, 100, pal, 0, 0);
  EXPECT_EQ(Count(), 12 * 16);  // at column -4: columns 0-11 show
}

// The dissolve: a pixel shows only where the dither threshold of its place
// is at least the level; the first groups of tiles are one level ahead.
TEST_F(Blits, DissolveLevelsZeroAndOneWithTheDitherTable) {
  QvTestDissolvePack pack(16);
  ASSERT_TRUE(pack.Loaded());
  std::vector<uint8_t> sheet(32 * 64, 0);
  const std::vector<uint8_t> t = TileOf([](int32_t, int32_t) { return 1; });
  for (int32_t i = 0; i < 64; i++) memcpy(&sheet[32 * size_t(i)], t.data(), 32);
  struct Case {
    const char* name;
    int32_t tile, level, groupCount, groupSize;
    int32_t hiddenPerTile;  // the made-up dither (5 i AND 63) is 0 only at i = 0
  };
  const Case cases[] = {
      {"level 0 draws every pixel", 0, 0, 0, 0, 0},        {"level 1 hides threshold 0", 0, 1, 0, 0, 1},
      {"raised in the first group", 0, 0, 1, 32, 1},       {"not raised past the groups", 32, 0, 1, 32, 0},
      {"level 13 hides thresholds 0-12", 0, 13, 0, 0, 13},
  };
  for (const Case& k : cases) {
    std::fill(frame.begin(), frame.end(), uint8_t(0));
    const QvBattleDissolveCell cell{16, 24, k.tile};
    QvBattleBlitDissolve(frame.data(), sheet.data(), 64, &cell, 1, pal, k.level, k.groupCount, k.groupSize);
    int32_t hidden = 0;
    for (int32_t i = 0; i < 64; i++) hidden += R(16 + i % 8, 24 + i / 8) == 0;
    int32_t want = 0;
    for (int32_t i = 0; i < 64; i++) want += QvTestDitherAt(i) < k.hiddenPerTile;
    EXPECT_EQ(hidden, want) << k.name;
    EXPECT_EQ(Count(), 256 - 4 * want) << k.name;
  }
}

// Blit 5: the tile number from the tile byte and the name-select bit; only
// tiles 192-383 of the copy; the palette row and priority from the
// attribute; columns at 256 and lines at 224 cut.
TEST_F(Blits, ObjectTileSpritesDrawOnlyTiles192To383) {
  std::vector<uint8_t> objTiles(6144, 0);
  for (int32_t i = 0; i < 192; i++) {
    const std::vector<uint8_t> t = TileOf([](int32_t, int32_t) { return 2; });
    memcpy(&objTiles[32 * size_t(i)], t.data(), 32);
  }
  std::vector<uint8_t> colours(512, 0);
  colours[2 * (128 + 16 * 5 + 2)] = 0x1F;  // row 5 colour 2: red
  struct Case {
    int32_t tileByte, attr, large, drawn;
  };
  const Case cases[] = {{0xBF, 0x0A, 0, 0},   {0xC0, 0x0A, 0, 64},  {0x7F, 0x0B, 0, 64}, {0x80, 0x0B, 0, 0},
                        {0xC0, 0x0A, 1, 256}, {0xBF, 0x0A, 1, 192}, {0x7F, 0x0B, 1, 64}};
  for (const Case& k : cases) {
    std::fill(frame.begin(), frame.end(), uint8_t(0));
    QvBattleBlitObj(frame.data(), objTiles.data(), colours.data(), 50, 60, k.tileByte, k.attr, k.large);
    EXPECT_EQ(Count(), k.drawn) << std::hex << k.tileByte << " " << k.attr << " " << k.large;
  }
  EXPECT_EQ(R(50, 60), 255);
}

TEST_F(Blits, ObjectTileSpritesSetTheirPaletteAndPriorityAndCutTheEdges) {
  std::vector<uint8_t> objTiles(6144, 0);
  const std::vector<uint8_t> t = TileOf([](int32_t, int32_t) { return 2; });
  for (int32_t i = 0; i < 192; i++) memcpy(&objTiles[32 * size_t(i)], t.data(), 32);
  std::vector<uint8_t> colours(512, 0);
  colours[2 * (128 + 16 * 5 + 2)] = 0x1F;
  std::vector<uint8_t> plane(kW * kH, 0xFF), mask(kW * kH, 0xFF);
  QvPlotState* p = QvRenderPlotState();
  p->priorityMap = plane.data();
  p->mathMask = mask.data();
  p->priority = -1;
  p->palette = -1;
  // Palette row 5, priority 2.
  QvBattleBlitObj(frame.data(), objTiles.data(), colours.data(), 250, 220, 0xC0, 0x2A, 1);
  EXPECT_EQ(Count(), 6 * 4);
  EXPECT_EQ(plane[220 * kW + 250], 2);
  EXPECT_EQ(mask[223 * kW + 255], 5);
  EXPECT_EQ(p->priority, -1);
  EXPECT_EQ(p->palette, -1);

  // A wider frame: the columns from 256 on are still cut.
  std::vector<uint8_t> wide(size_t(300) * kH * 3, 0);
  p->priorityMap = nullptr;
  p->mathMask = nullptr;
  p->frameWidth = 300;
  QvBattleBlitObj(wide.data(), objTiles.data(), colours.data(), 250, 10, 0xC0, 0x2A, 1);
  int32_t drawn = 0, past = 0;
  for (int32_t y = 0; y < kH; y++)
    for (int32_t x = 0; x < 300; x++)
      if (wide[(size_t(y) * 300 + size_t(x)) * 3]) (x >= 256 ? past : drawn)++;
  EXPECT_EQ(drawn, 6 * 16);
  EXPECT_EQ(past, 0);
}

}  // namespace
