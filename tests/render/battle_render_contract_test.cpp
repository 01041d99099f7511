// What the battle's composition relies on of the renderer: the plot under
// the battle's object and mask planes, the line-limit mask, the OAM tables
// the intro draws from, the band moves of the message window and the HUD
// panel, the tile marks of the reveal upload and the widescreen routines of
// the battle's wide canvas.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "field/field_scene.h"
#include "render/band_shift.h"
#include "render/render_plot.h"
#include "render/scene.h"
#include "render/sprite_renderer.h"
#include "render/text_font.h"
#include "render/vram_image.h"
#include "render/wide_margins.h"
#include "support/synthetic_scene.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Rgb = std::array<uint8_t, 3>;

constexpr size_t kPixels = 256 * 224;

Rgb At(const Bytes& frame, int32_t width, int32_t x, int32_t y) {
  const size_t i = 3 * (size_t(y) * size_t(width) + size_t(x));
  return {frame[i], frame[i + 1], frame[i + 2]};
}

class BattleRenderContract : public ::testing::Test {
 protected:
  void SetUp() override {
    QvRenderPlotReset();
    QvTextDrawStateTestReset();
    QvSpriteRendererTestReset();
    frame.assign(kPixels * 3, 0);
    objects.assign(kPixels, 0xFF);
    masks.assign(kPixels, 0xFF);
  }
  void TearDown() override {
    QvRenderPlotReset();
    QvTextDrawStateTestReset();
    QvSpriteRendererTestReset();
  }
  Bytes frame, objects, masks;
};

// ---- The plot ----

// The composition attaches both planes, sets a sprite's priority and mask
// code around it and puts -1 back: each pixel keeps the last sprite's values;
// -1 writes no priority and mask 255; pixels off the frame touch nothing.
TEST_F(BattleRenderContract, APlotRecordsThePrioritiesAndMaskCodesOfTheBattlesPlanes) {
  QvPlotState* p = QvRenderPlotState();
  p->priorityMap = objects.data();
  p->mathMask = masks.data();
  struct Case {
    int32_t x, y, priority, mask;
    bool drawn;
    uint8_t wantPriority, wantMask;
  };
  const Case cases[] = {
      {10, 10, 2, 5, true, 2, 5},      {10, 10, 3, 1, true, 3, 1},  // the last sprite wins
      {20, 0, 0, 7, true, 0, 7},       {255, 223, 1, 0, true, 1, 0},
      {30, 5, -1, -1, true, 0xFF, 255}, {31, 5, 2, -1, true, 2, 255},
      {-1, 5, 2, 3, false, 0, 0},      {256, 5, 2, 3, false, 0, 0},
      {5, 224, 2, 3, false, 0, 0},     {5, -1, 2, 3, false, 0, 0},
  };
  for (const Case& c : cases) {
    p->priority = c.priority;
    p->palette = c.mask;
    const Bytes before = frame, objBefore = objects, maskBefore = masks;
    QvRenderPlot(frame.data(), c.x, c.y, 200, 100, 50);
    p->priority = p->palette = -1;
    if (!c.drawn) {
      EXPECT_EQ(frame, before) << c.x << "," << c.y;
      EXPECT_EQ(objects, objBefore);
      EXPECT_EQ(masks, maskBefore);
      continue;
    }
    const size_t at = size_t(c.y) * 256 + size_t(c.x);
    EXPECT_EQ(At(frame, 256, c.x, c.y), (Rgb{200, 100, 50}));
    EXPECT_EQ(objects[at], c.wantPriority) << c.x << "," << c.y;
    EXPECT_EQ(masks[at], c.wantMask) << c.x << "," << c.y;
  }
}

// A sprite pixel that the field's colour maths blend is marked blended and
// gets mask code 255: the foreground passes keep such pixels.
TEST_F(BattleRenderContract, ABlendedPixelIsMarkedAndGetsMaskCode255) {
  QvSpritePlanes* sp = QvRenderSpritePlanes();
  ASSERT_NE(sp, nullptr);
  sp->on = 1;
  sp->width = 256;
  sp->subtract = sp->half = 0;
  const size_t at = 40 * 256 + 60;
  sp->subPriority[at] = 0;
  sp->mainPriority[at] = 3;
  sp->colour[3 * at] = sp->colour[3 * at + 1] = sp->colour[3 * at + 2] = 16;
  QvPlotState* p = QvRenderPlotState();
  p->planes = sp;
  p->priorityMap = objects.data();
  p->mathMask = masks.data();
  p->priority = 1;
  p->palette = 4;
  QvRenderPlot(frame.data(), 60, 40, 32, 32, 32);
  QvRenderPlot(frame.data(), 61, 40, 32, 32, 32);  // outside the maths region
  EXPECT_EQ(sp->blended[at], 1);
  EXPECT_EQ(masks[at], 255);
  EXPECT_EQ(objects[at], 1);
  EXPECT_EQ(At(frame, 256, 60, 40), (Rgb{49, 49, 49}));  // 2 + 4 on 5-bit channels, widened
  EXPECT_EQ(masks[at + 1], 4);
  sp->on = 0;
}

// The line-limit pass leaves a 16 x 16 sliver mask: a row's bit 0 keeps the
// left 8 columns, bit 1 the right 8; pixels outside the box are untouched.
TEST_F(BattleRenderContract, TheLineLimitMaskDropsTheSliversThatLost) {
  uint8_t mask[16];
  for (int i = 0; i < 16; i++) mask[i] = uint8_t(i < 8 ? 1 : 2);
  QvRenderPlotSliverSet(mask, 100, 50);
  for (int32_t dy : {0, 7, 8, 15})
    for (int32_t dx : {0, 7, 8, 15}) QvRenderPlot(frame.data(), 100 + dx, 50 + dy, 9, 9, 9);
  QvRenderPlot(frame.data(), 99, 50, 9, 9, 9);
  QvRenderPlot(frame.data(), 116, 66, 9, 9, 9);
  const Rgb on{9, 9, 9}, off{0, 0, 0};
  EXPECT_EQ(At(frame, 256, 100, 50), on);
  EXPECT_EQ(At(frame, 256, 108, 50), off);
  EXPECT_EQ(At(frame, 256, 107, 57), on);
  EXPECT_EQ(At(frame, 256, 100, 58), off);
  EXPECT_EQ(At(frame, 256, 115, 65), on);
  EXPECT_EQ(At(frame, 256, 99, 50), on);
  EXPECT_EQ(At(frame, 256, 116, 66), on);
  QvRenderPlotSliverSet(nullptr, 0, 0);
  QvRenderPlot(frame.data(), 108, 50, 9, 9, 9);
  EXPECT_EQ(At(frame, 256, 108, 50), on);
}

// ---- The OAM tables of the intro ----

// With the battle's tables installed the sprites come from them alone, with
// the sprite's own priority recorded; after the clear, without a field state,
// nothing is drawn.
TEST_F(BattleRenderContract, TheOamOverrideDrawsTheBattlesTablesForOneCall) {
  static uint16_t vram[32768];
  static uint16_t palette[256];
  memset(vram, 0, sizeof vram);
  memset(palette, 0, sizeof palette);
  for (int r = 0; r < 8; r++) vram[16 + r] = 0x00FF;  // table 0, tile 1: colour 1 on every row
  const int pal = 3;
  palette[128 + 16 * pal + 1] = uint16_t(31 | (10 << 5));  // red, some green
  uint8_t oam[544];
  memset(oam, 0, sizeof oam);
  for (int n = 0; n < 128; n++) oam[4 * n + 1] = 240;  // parked
  oam[0] = 40;
  oam[1] = 19;  // the line above the first line
  oam[2] = 1;
  oam[3] = uint8_t(pal << 1 | 2 << 4);
  Bytes coverage(kPixels, 0);
  QvPlotState* p = QvRenderPlotState();
  p->priorityMap = objects.data();
  QvRenderOamInstall(oam, vram, palette, 1);
  EXPECT_EQ(QvRenderOam(nullptr, frame.data(), coverage.data(), 0, 0, 0, nullptr, nullptr), 64);
  QvRenderOamInstallClear();
  const Rgb red{255, 82, 0};
  EXPECT_EQ(At(frame, 256, 40, 20), red);
  EXPECT_EQ(At(frame, 256, 47, 27), red);
  EXPECT_EQ(At(frame, 256, 48, 27), (Rgb{0, 0, 0}));
  EXPECT_EQ(objects[20 * 256 + 40], 2);
  EXPECT_EQ(p->priority, -1);  // put back after the sprite
  EXPECT_EQ(QvRenderOam(nullptr, frame.data(), coverage.data(), 0, 0, 0, nullptr, nullptr), 0);
}

// ---- The band moves ----

// The message window (24 lines at 8 or 184) and the HUD panel (48 lines at 8
// or 160) are drawn at their places into a lowered frame: the band lands
// shift lines lower, the rest comes back exactly, and the shift is readable
// only while the band is down.
TEST_F(BattleRenderContract, BandsOfTheBattleLandLowerAndTheFrameComesBack) {
  for (size_t i = 0; i < frame.size(); i++) frame[i] = uint8_t(i * 7 / 3);
  const Bytes field = frame;
  struct Band {
    int32_t top, height;
  };
  for (const Band b : {Band{8, 24}, Band{184, 24}, Band{8, 48}, Band{160, 48}}) {
    SCOPED_TRACE(b.top);
    QvTextDrawStateGet()->fillBottom = 0;
    EXPECT_EQ(QvRenderBandLower(frame.data(), b.top, b.height), 0);
    EXPECT_EQ(frame, field);
    QvTextDrawStateGet()->fillBottom = 1;
    const int32_t shift = QvRenderBandLower(frame.data(), b.top, b.height);
    EXPECT_EQ(shift, QvRenderBandShift(b.top, b.height));
    EXPECT_EQ(QvTextDrawStateGet()->bandShift, shift);
    memset(&frame[size_t(b.top) * 768], 0xAB, 768);  // the band's first line
    QvRenderBandRestore(frame.data(), shift);
    EXPECT_EQ(QvTextDrawStateGet()->bandShift, 0);
    const int32_t landed = b.top + shift;
    for (int32_t y = 0; y < 224; y++) {
      const Bytes want = y == landed ? Bytes(768, 0xAB) : Bytes(field.begin() + y * 768, field.begin() + (y + 1) * 768);
      ASSERT_EQ(Bytes(frame.begin() + y * 768, frame.begin() + (y + 1) * 768), want) << y;
    }
    frame = field;
  }
}

// ---- The reveal's tile marks ----

TEST_F(BattleRenderContract, TileMarksTakeOnlyTheWordsOfTheTileRange) {
  uint8_t* marks = QvRenderTileMarks();
  memset(marks, 0, kQvVramTileMarkCount);
  EXPECT_EQ(QvRenderTileMark(0x1800, 1536, 1), 1536);  // the reveal's tilemap rows
  EXPECT_EQ(marks[0x1800 - 0x1000], 1);
  EXPECT_EQ(marks[0x1DFF - 0x1000], 1);
  EXPECT_EQ(marks[0x17FF - 0x1000], 0);
  EXPECT_EQ(marks[0x1E00 - 0x1000], 0);
  memset(marks, 0, kQvVramTileMarkCount);
  EXPECT_EQ(QvRenderTileMark(0x1F00, 0x200, 1), 0x100);  // stops at $1FFF
  EXPECT_EQ(QvRenderTileMark(0x7FFF, 0x1002, 2), 1);       // wraps at $8000 into $1000
  EXPECT_EQ(marks[0], 2);
  memset(marks, 0, kQvVramTileMarkCount);
}

// ---- The widescreen routines of the wide canvas ----

TEST(BattleRenderWide, BoundsAreTheLocationsUnlessThePictureIsNarrower) {
  QvFieldScene fs{};
  fs.pictureWidth = 512;
  fs.pictureHeight = 224;
  fs.boundsLeft = 16;
  fs.boundsRight = 400;
  int32_t left = 0, right = 0;
  QvWideScrollBounds(&fs, 544, &left, &right);
  EXPECT_EQ(left, 16);
  EXPECT_EQ(right, 400);
  fs.pictureWidth = 256;  // narrower than the bounds: the map wraps
  QvWideScrollBounds(&fs, 544, &left, &right);
  EXPECT_LE(left, kQvWideNoLeft);
  EXPECT_GE(right, kQvWideNoRight);
  QvWideScrollBounds(nullptr, 544, &left, &right);
  EXPECT_LE(left, kQvWideNoLeft);
}

TEST(BattleRenderWide, TheMarginKeepsTheViewInsideTheFrame) {
  QvFieldScene fs{};
  fs.pictureWidth = 1024;
  fs.pictureHeight = 224;
  fs.boundsRight = 1024;
  for (int32_t width : {256, 258, 288, 544})
    for (int32_t camera : {0, 100, 500, 768, 2000}) {
      const int32_t m = QvWideMargin(&fs, width, camera);
      EXPECT_GE(m, 0) << width << " " << camera;
      EXPECT_LE(m, width - 256) << width << " " << camera;
    }
  EXPECT_EQ(QvWideMargin(&fs, 256, 300), 0);
  EXPECT_EQ(QvWideMargin(nullptr, 544, 0), 144);  // centred without a record
}

TEST(BattleRenderWide, WithoutAnExtensionTheSidesAreBackdropOrBlack) {
  QvFieldScene fs{};
  EXPECT_EQ(QvWideExtGet(nullptr), nullptr);
  EXPECT_EQ(QvWideExtGet(&fs), nullptr);  // no scene
  uint8_t rgb[3] = {9, 9, 9};
  EXPECT_EQ(QvWideExtSample(nullptr, 0, 0, 0, 0, 0, rgb), 0);
  QvWideFrameSceneSet(nullptr);
  QvWideBackdropPixel(rgb);
  EXPECT_EQ(Rgb(std::to_array(rgb)), (Rgb{0, 0, 0}));
  QvTestScenePtr scene(QvTestSceneMake(QvTestSceneStandard()));
  ASSERT_TRUE(scene);
  QvWideFrameSceneSet(scene.get());
  QvWideBackdropPixel(rgb);
  EXPECT_EQ(Rgb(std::to_array(rgb)), QvTestStandardColour(0));
  rgb[0] = 1;
  EXPECT_EQ(QvWideLayerPixel(nullptr, 6, 10, 10, 0, 0, 0, 0, rgb), 0);  // no layer set: the backdrop
  EXPECT_EQ(Rgb(std::to_array(rgb)), QvTestStandardColour(0));
  QvWideFrameSceneSet(nullptr);
}

TEST(BattleRenderWide, TheFramesExtensionLayersAreTheOnesLastSet) {
  QvWideFrameLayersSet(kQvWideBg2 | kQvWideBg3, 0, 0, 0);
  EXPECT_EQ(QvWideExtLayers(), kQvWideBg2 | kQvWideBg3);
  QvWideFrameLayersSet(0, 0, 0, 0);
  EXPECT_EQ(QvWideExtLayers(), 0);
}

}  // namespace
