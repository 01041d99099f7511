#include "menu/menu_prim_blit.h"

#include <gtest/gtest.h>

#include <vector>

#include "data/table_registry.h"
#include "menu/menu_prim_text.h"
#include "support/menu_prim_fixture.h"
#include "support/synthetic_rom.h"

namespace {

struct MenuBlit : testing::Test {
  QvTestPrimRig rig;
  // A w x h RGBA picture whose pixel (j, i) is (i, j, 7) with the given alpha.
  static std::vector<uint8_t> Picture(int32_t w, int32_t h, uint8_t alpha = 255) {
    std::vector<uint8_t> p(size_t(4 * w * h));
    for (int32_t i = 0; i < h; i++)
      for (int32_t j = 0; j < w; j++) {
        uint8_t* q = p.data() + 4 * (w * i + j);
        q[0] = uint8_t(i + 1), q[1] = uint8_t(j + 1), q[2] = 7, q[3] = alpha;
      }
    return p;
  }
  static uint32_t Rgb(int32_t r, int32_t g, int32_t b) { return uint32_t(r << 16 | g << 8 | b); }
};

TEST_F(MenuBlit, APictureClipsAtTheFrameAndSkipsClearPixels) {
  std::vector<uint8_t> pic = Picture(4, 3);
  pic[4 * (4 * 1 + 2) + 3] = 0;  // (2, 1) clear
  QvMenuPictureBlit(rig.frame.data(), pic.data(), 4, 3, -2, 222);
  EXPECT_EQ(rig.Lit(), 2 * 2 - 1);
  EXPECT_EQ(rig.Pixel(0, 222), Rgb(1, 3, 7));
  EXPECT_EQ(rig.Pixel(1, 222), Rgb(1, 4, 7));
  EXPECT_EQ(rig.Pixel(0, 223), 0u);
  EXPECT_EQ(rig.Pixel(1, 223), Rgb(2, 4, 7));
}

TEST_F(MenuBlit, FlipVTakesRowsBottomUp) {
  const std::vector<uint8_t> pic = Picture(2, 3);
  QvMenuPictureBlitFlipV(rig.frame.data(), pic.data(), 2, 3, 254, 10);
  EXPECT_EQ(rig.Pixel(254, 10), Rgb(3, 1, 7));
  EXPECT_EQ(rig.Pixel(255, 12), Rgb(1, 2, 7));
  QvMenuIconBlit(rig.frame.data(), Picture(16, 16).data(), 250, 100);
  EXPECT_EQ(rig.Pixel(255, 115), Rgb(16, 6, 7));
  EXPECT_EQ(rig.Lit(), 6 + 6 * 16);
}

TEST_F(MenuBlit, AKeyedIconSkipsThePacksKey) {
  QV_LOADER_ICON_TRANSPARENT = 0x00FF00FF;
  std::vector<uint32_t> icon(256, 0x00FF00FF);
  icon[0] = 0x00123456;
  icon[17] = 0;  // black is a colour, not the key
  QvMenuKeyedIconBlit(rig.frame.data(), icon.data(), 10, 20);
  EXPECT_EQ(rig.Pixel(10, 20), 0x123456u);
  EXPECT_EQ(rig.Lit(), 1);
  rig.frame[3 * (256 * 21 + 11)] = 9;
  QvMenuKeyedIconBlit(rig.frame.data(), icon.data(), 10, 20);
  EXPECT_EQ(rig.Pixel(11, 21), 0u);
}

TEST_F(MenuBlit, AnIndexedPictureDrawsOpaqueEntriesOnDrawableLines) {
  uint32_t pal[16] = {};
  pal[1] = 0xFF030201;  // alpha, B, G, R
  pal[2] = 0x00FFFFFF;  // no alpha: not drawn
  const std::vector<uint8_t> pixels = {0x11, 0x02, 0x01, 0x00, 0x21, 0x01};  // 3 x 2, high bits ignored
  QvMenuLineLimitSet(101);
  QvMenuIndexedBlit(rig.frame.data(), pixels.data(), 3, 2, 0, 100, pal);
  EXPECT_EQ(rig.Pixel(0, 100), 0x010203u);
  EXPECT_EQ(rig.Pixel(2, 100), 0x010203u);
  EXPECT_EQ(rig.Lit(), 2);  // line 101 is past the limit
  QvMenuIndexedBlit(rig.frame.data(), pixels.data(), 3, 2, 0, 0, nullptr);
  EXPECT_EQ(rig.Lit(), 2);
}

struct MenuRomTiles : MenuBlit {
  QvTestRom rom = QvTestRomMake();
  void SetUp() override {
    rig.c.rom = rom.data();
    rig.c.romSize = int32_t(rom.size());
  }
};

TEST_F(MenuRomTiles, DrawsFourPlaneTilesInTheRomPalette) {
  const int32_t tiles = 0x100000, pal = 0x200000;
  // Tile 0 row 0: pixel 0 value 1, pixel 1 value 2, pixel 2 value 4, pixel 3 value 15.
  QvTestRomPutBlock(rom, tiles, {0x90, 0x50});
  QvTestRomPutBlock(rom, tiles + 16, {0x30, 0x10});
  QvTestRomPut8(rom, tiles + 32 + 2 * 7, 0x01);  // tile 1, row 7, last pixel: value 1
  QvTestRomPut16(rom, pal + 2, 31);
  QvTestRomPut16(rom, pal + 4, 31 << 5);
  QvTestRomPut16(rom, pal + 8, 31 << 10);
  QvTestRomPut16(rom, pal + 30, 0x7FFF);
  QvMenuRomTilesBlit(&rig.c, rig.frame.data(), tiles, 2, 1, 40, 50, pal);
  EXPECT_EQ(rig.Pixel(40, 50), 0xFF0000u);
  EXPECT_EQ(rig.Pixel(41, 50), 0x00FF00u);
  EXPECT_EQ(rig.Pixel(42, 50), 0x0000FFu);
  EXPECT_EQ(rig.Pixel(43, 50), 0xFFFFFFu);
  EXPECT_EQ(rig.Pixel(55, 57), 0xFF0000u);
  EXPECT_EQ(rig.Lit(), 5);
}

TEST_F(MenuRomTiles, DrawsNothingWhenTheRomLacksTheBytes) {
  // Every tile and palette named below would draw lit pixels if it were read.
  const int32_t size = rig.c.romSize, pal = 0x200000;
  QvTestRomPutBlock(rom, 0, {0xFF, 0x00});  // tile 0 row 0: eight pixels of colour 1
  QvTestRomPutBlock(rom, size - 62, {0xFF, 0x00});
  QvTestRomPut16(rom, pal + 2, 31);
  QvTestRomPut16(rom, size - 31 + 2, 31);
  const struct {
    int32_t tileOff, w, h, palOff;
  } bad[] = {{size - 62, 2, 1, pal}, {0, 1, 1, size - 31}, {-32, 2, 1, pal}, {0, 1, 1, -2}, {0, 0, 1, pal},
             {0, 1, -1, pal}};
  for (const auto& k : bad) QvMenuRomTilesBlit(&rig.c, rig.frame.data(), k.tileOff, k.w, k.h, 0, 0, k.palOff);
  rig.c.rom = nullptr;
  QvMenuRomTilesBlit(&rig.c, rig.frame.data(), 0, 1, 1, 0, 0, pal);
  EXPECT_EQ(rig.Lit(), 0);
  rig.c.rom = rom.data();
  QvMenuRomTilesBlit(&rig.c, rig.frame.data(), 0, 1, 1, 0, 0, pal);  // the good case draws
  QvMenuRomTilesBlit(&rig.c, rig.frame.data(), size - 62, 1, 1, 0, 8, pal);  // its first tile alone fits
  EXPECT_EQ(rig.Lit(), 8 + 8);
}

TEST_F(MenuRomTiles, DigitsSkipLeadingZerosAndStartAtTheirShift) {
  const int32_t pal = 0x300000;
  QvTestRomPut16(rom, pal + 2, 31);  // colour 1 red
  QvTestRomPut16(rom, pal + 6, 31 << 10);  // colour 3 blue
  // Digit d's tile: row 0 holds d + 1 pixels of value 1; digit 0 row 1 one pixel of 3.
  for (int32_t d = 0; d < 10; d++) QvTestRomPut8(rom, 0x3F9390 + 16 * d, uint8_t(0xFF00 >> (d + 1)));
  QvTestRomPutBlock(rom, 0x3F9390 + 2, {0x80, 0x80});
  QvTestRomPut8(rom, 0x290F8 + 2, uint8_t(-3));  // three digits drawn start 3 px left
  QvMenuRomDigitsDraw(&rig.c, rig.frame.data(), 305, 3, 100, 20, pal);
  // 3 at 97 (4 pixels), 0 at 105 (1 pixel and a blue one below), 5 at 113 (6 pixels).
  EXPECT_EQ(rig.Pixel(97, 20), 0xFF0000u);
  EXPECT_EQ(rig.Pixel(100, 20), 0xFF0000u);
  EXPECT_EQ(rig.Pixel(101, 20), 0u);
  EXPECT_EQ(rig.Pixel(105, 20), 0xFF0000u);
  EXPECT_EQ(rig.Pixel(105, 21), 0x0000FFu);
  EXPECT_EQ(rig.Pixel(118, 20), 0xFF0000u);
  EXPECT_EQ(rig.Lit(), 4 + 2 + 6);
  // Zero shows its units digit alone.
  rig.frame.assign(rig.frame.size(), 0);
  QvMenuRomDigitsDraw(&rig.c, rig.frame.data(), 0, 3, 100, 20, pal);
  EXPECT_EQ(rig.Pixel(100, 20), 0xFF0000u);
  EXPECT_EQ(rig.Lit(), 2);
  rom.resize(0x3F942F);
  rig.c.romSize = int32_t(rom.size());
  rig.frame.assign(rig.frame.size(), 0);
  QvMenuRomDigitsDraw(&rig.c, rig.frame.data(), 305, 3, 100, 20, pal);
  EXPECT_EQ(rig.Lit(), 0);
}

}  // namespace
