// The title renderer on synthetic title pictures: the serial picture, the
// wide, scaled and in-between one against it, mode 7 from the title's own
// tables, the colour maths' half, the sprites of the logo in wide pictures
// and the lines the title's HDMA makes.
#include "sequence/title_render.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "data/table_registry.h"
#include "sequence/title_scene.h"
#include "support/title_picture.h"

namespace {

using Rgb = std::array<uint8_t, 3>;

uint8_t Channel(int c) { return uint8_t((c * 8) | (c / 4)); }  // at brightness 15

class TitleRender : public ::testing::Test {
 protected:
  void SetUp() override {
    scene = std::make_unique<QvTitleScene>();
    QvTitlePictureSceneInit(scene.get());
    QvTitleMode7TablesWipe();
    QvTitleSetHdmaMemory(nullptr);
  }
  void TearDown() override {
    QvTitleMode7TablesWipe();
    QvTitleSetHdmaMemory(nullptr);
  }
  std::vector<uint8_t> Serial(const QvTitleScene* s = nullptr) {
    std::vector<uint8_t> out(256 * 224 * 3, 0x55);
    QvTitleRender(s ? s : scene.get(), out.data(), 256, 224);
    return out;
  }
  std::vector<uint8_t> Parallel(const QvTitleDisplay* previous, int32_t t, int32_t width, int32_t margin,
                                int32_t scale, const QvTitleScene* s = nullptr) {
    std::vector<uint8_t> out(size_t(width) * size_t(scale) * 224 * size_t(scale) * 3, 0x55);
    QvTitleRenderParallel(s ? s : scene.get(), previous, t, out.data(), width, margin, scale);
    return out;
  }
  static Rgb At(const std::vector<uint8_t>& pic, int32_t width, int32_t x, int32_t y) {
    const size_t k = (size_t(y) * size_t(width) + size_t(x)) * 3;
    return {pic[k], pic[k + 1], pic[k + 2]};
  }
  Rgb Colour(int index) const {
    const uint16_t c = scene->display.palette[index];
    return {Channel(c & 31), Channel((c >> 5) & 31), Channel((c >> 10) & 31)};
  }
  // BG1 and BG2 covered with tiles of many colours and priorities, a few
  // sprites of low and high palettes.
  void Busy() {
    QvTitleScene* s = scene.get();
    for (int t = 1; t < 32; t++) QvTitleTile4(s->vram, 0x1000 + 16 * t, [](int x, int y) { return uint8_t((x * 3 + y * 5) & 15); });
    for (int t = 1; t < 32; t++) QvTitleTileSolid(s->vram, 0x1000 + 16 * t + 16 * 32, uint8_t(t & 15));
    for (uint32_t k = 0; k < 1024; k++) {
      QvTitleVramWord(s->vram, k, uint16_t((k % 31 + 1) | (k % 5) << 10 | (k % 3 == 0 ? 0x2000 : 0) |
                                           (k % 7 == 0 ? 0x4000 : 0) | (k % 11 == 0 ? 0x8000 : 0)));
      QvTitleVramWord(s->vram, 0x400 + k, uint16_t(((k % 4) ? 32 + k % 31 + 1 : 0) | (k % 6) << 10 |
                                                   (k % 2 ? 0x2000 : 0)));
    }
    s->tm = 0x13;
    s->ts = 0x12;
    s->display.bg1h = 37;
    s->display.bg1v = 11;
    // Sprites: 16 x 16 at word $4000, palettes 1 (no maths) and 5.
    for (int t = 0; t < 64; t++) QvTitleTileSolid(s->vram, 0x4000 + 16 * t, uint8_t(1 + t % 15));
    const uint8_t sprites[4][4] = {{40, 30, 0x02, 0x02 | 0x30}, {60, 100, 0x04, 0x0A | 0x20},
                                   {250, 150, 0x00, 0x0A | 0x40}, {120, 200, 0x22, 0x04 | 0x10}};
    for (int i = 0; i < 4; i++) memcpy(s->display.oam + 4 * i, sprites[i], 4);
    s->display.oam[512] = 0xAA;  // the first four are large
    // Colour maths on BG1 and OBJ against the sub screen, halved; BG2 is
    // masked by window 1 on the main screen.
    s->cgadsub = 0x11;
    s->half = 1;
    s->useSub = 1;
    s->tmw = 0x02;
    s->wh[0] = 60;
    s->wh[1] = 140;
    s->window[1].enable1 = 1;
  }
  std::unique_ptr<QvTitleScene> scene;
};

size_t Differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  size_t n = 0;
  for (size_t k = 0; k + 2 < a.size() && k + 2 < b.size(); k += 3)
    if (memcmp(&a[k], &b[k], 3)) n++;
  return n;
}

TEST_F(TitleRender, BrightnessZeroGivesABlackPictureInBothRenderers) {
  Busy();
  scene->display.inidisp = 0x80;
  const std::vector<uint8_t> black(256 * 224 * 3, 0);
  EXPECT_EQ(Serial(), black);
  EXPECT_EQ(Parallel(nullptr, 256, 256, 0, 1), black);
}

TEST_F(TitleRender, ABgOneTileShowsAtItsMapCellAndMovesWithTheScroll) {
  QvTitleTileSolid(scene->vram, 0x1000 + 16, 3);
  QvTitleVramWord(scene->vram, 2 * 32 + 3, uint16_t(1 | 2 << 10));  // row 2, column 3, palette 2
  std::vector<uint8_t> pic = Serial();
  // Line n shows the layer's row n: the tile's rows 16-23 are lines 16-23.
  EXPECT_EQ(At(pic, 256, 24, 15), Colour(2 * 16 + 3));
  EXPECT_EQ(At(pic, 256, 31, 22), Colour(2 * 16 + 3));
  EXPECT_EQ(At(pic, 256, 24, 14), Colour(0));
  EXPECT_EQ(At(pic, 256, 32, 15), Colour(0));
  scene->display.bg1h = 8;
  pic = Serial();
  EXPECT_EQ(At(pic, 256, 16, 15), Colour(2 * 16 + 3));
  EXPECT_EQ(At(pic, 256, 24, 15), Colour(0));
}

// The pixels the two renderers give at scale 1, width 256, margin 0 over
// every kind of line they draw.
TEST_F(TitleRender, TheParallelRendererAtScaleOneIsTheSerialPicture) {
  struct Case {
    const char* name;
    uint8_t mode;
  };
  for (const Case& c : {Case{"mode 0", 0}, Case{"mode 1", 1}, Case{"mode 2 with its offsets", 2},
                        Case{"mode 7", 7}}) {
    SCOPED_TRACE(c.name);
    SetUp();
    Busy();
    scene->bgMode = c.mode;
    if (c.mode == 2)
      for (int k = 0; k < 64; k++) {
        const uint16_t e = uint16_t((k * 24) & 0x3F8) | 0x2000;
        scene->display.offsets[2 * k] = uint8_t(e);
        scene->display.offsets[2 * k + 1] = uint8_t(e >> 8);
      }
    if (c.mode == 7) {
      QvTitleMode7TablesFill();
      scene->display.m7[0] = 300;
      scene->display.m7[1] = -40;
      scene->display.m7[2] = 50;
      scene->display.m7[3] = 220;
      scene->display.bg1h = 20;
      scene->display.bg1v = 4;
    }
    const std::vector<uint8_t> serial = Serial();
    EXPECT_EQ(Differing(serial, Parallel(nullptr, 256, 256, 0, 1)), 0u);
    // Something was drawn besides the backdrop.
    EXPECT_GT(Differing(serial, std::vector<uint8_t>(serial.size(), 0)), 1000u);
  }
}

TEST_F(TitleRender, ModeSevenShowsTileZeroOutsideItsMapWindowAndNothingOutsideThePlane) {
  QvTitleMode7TablesFill();
  scene->bgMode = 7;
  scene->display.m7[0] = scene->display.m7[3] = 256;  // the plane pixel for pixel
  std::vector<uint8_t> pic = Serial();
  // Line n shows the plane's row n: cell (2, 2) is tile 1 (colour 17).
  EXPECT_EQ(At(pic, 256, 20, 19), Colour(17));
  EXPECT_EQ(At(pic, 256, 47, 46), Colour(1 + 3 * 4 + 3 + 16));
  EXPECT_EQ(At(pic, 256, 100, 19), Colour(5));  // outside the window: tile 0
  scene->display.bg1h = uint16_t(-16);
  pic = Serial();
  EXPECT_EQ(At(pic, 256, 15, 100), Colour(0));  // left of the plane: transparent
  EXPECT_EQ(At(pic, 256, 16, 100), Colour(5));
}

TEST_F(TitleRender, BetweenFramesTheScrollMovesBackUnlessItJumped) {
  Busy();
  QvTitleMode7TablesFill();
  scene->bgMode = 7;
  scene->display.m7[0] = scene->display.m7[3] = 256;
  scene->display.bg1h = 40;
  QvTitleDisplay previous = scene->display;
  previous.bg1h = 32;
  const std::vector<uint8_t> current = Parallel(nullptr, 256, 256, 0, 1);
  EXPECT_EQ(Parallel(&previous, 256, 256, 0, 1), current);
  auto half = std::make_unique<QvTitleScene>(*scene);
  half->display.bg1h = 36;
  EXPECT_EQ(Parallel(&previous, 128, 256, 0, 1), Parallel(nullptr, 256, 256, 0, 1, half.get()));
  EXPECT_NE(Parallel(&previous, 128, 256, 0, 1), current);
  previous.bg1h = uint16_t(40 - 65);  // a jump of 65: the current frame at every phase
  for (int32_t t : {0, 100, 255}) EXPECT_EQ(Parallel(&previous, t, 256, 0, 1), current) << t;
}

TEST_F(TitleRender, HalfAppliesOnlyAgainstTheFixedColour) {
  QvTitleTileSolid(scene->vram, 0x1000 + 16, 4);
  QvTitleTileSolid(scene->vram, 0x1000 + 32, 6);
  for (uint32_t k = 0; k < 1024; k++) QvTitleVramWord(scene->vram, k, 1);  // BG1 everywhere colour 4
  scene->cgadsub = 0x01;
  scene->half = 1;
  scene->hdmaEnable = 1;  // the fixed colour (8, 8, 8) through the HDMA
  scene->hdma[0] = {0x00, 0x32, 0, 0, 0xF000};
  scene->hdmaMemory[0] = 1;
  scene->hdmaMemory[1] = 0xE8;
  struct Case {
    const char* name;
    uint8_t useSub, ts;
    int32_t expectRed;  // 5-bit
  };
  const int32_t red = scene->display.palette[4] & 31;
  const int32_t subRed = scene->display.palette[6] & 31;
  for (const Case& c : {Case{"the fixed colour", 0, 0, (red + 8) / 2},
                        Case{"a sub-screen pixel", 1, 0x02, std::min(31, red + subRed)},
                        Case{"the sub screen's backdrop", 1, 0x00, (red + 8) / 2}}) {
    SCOPED_TRACE(c.name);
    scene->useSub = c.useSub;
    scene->ts = c.ts;
    if (c.ts) {
      for (uint32_t k = 0; k < 1024; k++) QvTitleVramWord(scene->vram, 0x400 + k, 2);
    }
    const std::vector<uint8_t> pic = Serial();
    EXPECT_EQ(At(pic, 256, 100, 100)[0], Channel(c.expectRed));
    EXPECT_EQ(Differing(pic, Parallel(nullptr, 256, 256, 0, 1)), 0u);
  }
}

TEST_F(TitleRender, ScaleRepeatsThePixelsAndAWidthAbove1024DrawsNothing) {
  Busy();
  const std::vector<uint8_t> serial = Serial();
  const std::vector<uint8_t> two = Parallel(nullptr, 256, 256, 0, 2);
  size_t off = 0;
  for (int32_t y = 0; y < 448; y++)
    for (int32_t x = 0; x < 512; x++)
      if (At(two, 512, x, y) != At(serial, 256, x / 2, y / 2)) off++;
  EXPECT_EQ(off, 0u);
  // Mode 7 steps the plane between the pixels: every sub-pixel row and
  // column's first is the serial picture's pixel.
  QvTitleMode7TablesFill();
  scene->bgMode = 7;
  scene->display.m7[0] = 300;
  scene->display.m7[1] = -40;
  scene->display.m7[2] = 50;
  scene->display.m7[3] = 220;
  const std::vector<uint8_t> serial7 = Serial();
  for (int32_t scale : {2, 3, 4}) {
    const std::vector<uint8_t> big = Parallel(nullptr, 256, 256, 0, scale);
    size_t wrong = 0;
    for (int32_t y = 0; y < 224; y++)
      for (int32_t x = 0; x < 256; x++)
        if (At(big, 256 * scale, x * scale, y * scale) != At(serial7, 256, x, y)) wrong++;
    EXPECT_EQ(wrong, 0u) << scale;
  }
  std::vector<uint8_t> untouched(16, 0x55);
  QvTitleRenderParallel(scene.get(), nullptr, 256, untouched.data(), 1025, 0, 1);
  EXPECT_EQ(untouched, std::vector<uint8_t>(16, 0x55));
}

TEST_F(TitleRender, WidePicturesMoveTheLogoRightAndLeaveTheSideColumnsBlack) {
  Busy();
  memset(scene->display.oam, 0xE0, 512);
  memset(scene->display.oam + 512, 0, 32);
  scene->tm = 0x11;
  scene->cgadsub = 0;
  const uint8_t logo[4] = {100, 50, 0x00, 0x0A | 0x30};
  const uint8_t other[4] = {50, 50, 0x00, 0x0A | 0x30};
  memcpy(scene->display.oam, logo, 4);
  memcpy(scene->display.oam + 4, other, 4);
  scene->display.spriteWindow[0] = 0;
  scene->display.spriteWindow[1] = 1;
  const std::vector<uint8_t> wide = Parallel(nullptr, 256, 320, 32, 1);  // 32 columns a side
  const Rgb sprite = Colour(128 + 5 * 16 + 1);
  EXPECT_EQ(At(wide, 320, 100 + 32 + 32, 52), sprite);  // the logo: right by the right margin
  EXPECT_NE(At(wide, 320, 100 + 32, 52), sprite);
  EXPECT_EQ(At(wide, 320, 50 + 32, 52), sprite);  // the other sprite stays
  for (int32_t y : {0, 100, 223}) {
    EXPECT_EQ(At(wide, 320, 5, y), (Rgb{0, 0, 0}));
    EXPECT_EQ(At(wide, 320, 300, y), (Rgb{0, 0, 0}));
  }
  // The core is the serial picture but for the moved logo.
  const std::vector<uint8_t> serial = Serial();
  size_t off = 0;
  for (int32_t y = 0; y < 224; y++)
    for (int32_t x = 0; x < 256; x++)
      if (At(wide, 320, x + 32, y) != At(serial, 256, x, y)) off++;
  EXPECT_EQ(off, 2u * 8 * 8);  // the logo's 8 x 8 where it was and where it went
}

// Mode 2's slide: BG1's scroll between the slide's start and end is
// stretched over the wide picture, and a line of a 64-tile-wide BG1 map
// draws its side columns.
TEST_F(TitleRender, TheModeTwoSlideSpansTheWidePicture) {
  Busy();
  memset(scene->display.oam, 0xE0, 512);
  scene->bgMode = 2;
  scene->tm = 0x01;
  scene->cgadsub = 0;
  scene->bg1sc = 0x01;  // 64 tiles wide
  scene->display.bg1h = 0;
  scene->slideActive = 1;
  scene->slideStart = 0;
  scene->slideEnd = 100;
  // 320 columns, 32 a side: the right margin m is 32, so at x = 0 the
  // scroll becomes 100 - (100 + 32) x 100 / 100 = -32.
  const std::vector<uint8_t> wide = Parallel(nullptr, 256, 320, 32, 1);
  auto moved = std::make_unique<QvTitleScene>(*scene);
  moved->slideActive = 0;
  moved->display.bg1h = uint16_t(-32 & 0x3FF);
  const std::vector<uint8_t> core = Parallel(nullptr, 256, 256, 0, 1, moved.get());
  size_t off = 0, black = 0;
  for (int32_t y = 0; y < 224; y++) {
    for (int32_t x = 0; x < 256; x++)
      if (At(wide, 320, x + 32, y) != At(core, 256, x, y)) off++;
    for (int32_t x : {0, 10, 300, 319})
      if (At(wide, 320, x, y) == (Rgb{0, 0, 0})) black++;
  }
  EXPECT_EQ(off, 0u);
  EXPECT_LT(black, 224u * 4 / 2);  // the side columns show BG1
  // Without the 64-wide map the lines carry no slide: the sides stay black.
  scene->bg1sc = 0x00;
  const std::vector<uint8_t> narrow = Parallel(nullptr, 256, 320, 32, 1);
  for (int32_t y : {0, 111, 223}) EXPECT_EQ(At(narrow, 320, 10, y), (Rgb{0, 0, 0}));
}

TEST_F(TitleRender, HdmaLinesGiveTheRegistersOfEachLine) {
  scene->hdmaEnable = 0x03;
  scene->hdma[0] = {0x00, 0x31, 0, 0, 0xF000};
  scene->hdma[1] = {0x00, 0x2C, 0, 0, 0xF010};
  const uint8_t t0[] = {10, 0x41, 5, 0x82, 0};
  const uint8_t t1[] = {0x83, 0x01, 0x02, 0x03, 0};  // repeat: a byte a line for 3 lines
  memcpy(scene->hdmaMemory, t0, sizeof t0);
  memcpy(scene->hdmaMemory + 0x10, t1, sizeof t1);
  scene->bgMode = 7;
  std::vector<uint8_t> lines(224 * 9);
  ASSERT_EQ(QvTitleHdmaLines(scene.get(), lines.data(), 224), 224);
  auto row = [&](int n) { return std::vector<uint8_t>(&lines[9 * (n - 1)], &lines[9 * n]); };
  EXPECT_EQ(row(1), (std::vector<uint8_t>{0x01, 1, 0, 0, 0, 0, 0x01, 0, 7}));
  EXPECT_EQ(row(3), (std::vector<uint8_t>{0x01, 1, 0, 0, 0, 0, 0x03, 0, 7}));
  EXPECT_EQ(row(10), (std::vector<uint8_t>{0x01, 1, 0, 0, 0, 0, 0x03, 0, 7}));
  EXPECT_EQ(row(11), (std::vector<uint8_t>{0x02, 0, 1, 0, 0, 0, 0x03, 0, 7}));
  EXPECT_EQ(row(224), row(11));
  // A 64 KB memory answers by the low 16 bits instead.
  std::vector<uint8_t> memory(65536, 0);
  scene->hdma[0].table = 0x2000;
  scene->hdmaEnable = 0x01;
  memory[0x2000] = 2;
  memory[0x2001] = 0xC4;
  QvTitleSetHdmaMemory(memory.data());
  ASSERT_EQ(QvTitleHdmaLines(scene.get(), lines.data(), 4), 4);
  EXPECT_EQ(row(1), (std::vector<uint8_t>{0x04, 1, 1, 0, 0, 0, 0x01, 0, 7}));
  QvTitleSetHdmaMemory(nullptr);
  EXPECT_EQ(QvTitleHdmaLines(nullptr, lines.data(), 4), 0);
  EXPECT_EQ(QvTitleHdmaLines(scene.get(), nullptr, 4), 0);
  EXPECT_EQ(QvTitleHdmaLines(scene.get(), lines.data(), 0), 0);
}

}  // namespace
