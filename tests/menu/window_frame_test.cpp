#include "menu/window_frame.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "data/rom_image.h"
#include "field/wram.h"
#include "render/text_font.h"
#include "support/synthetic_rom.h"
#include "support/temp_files.h"
#include "support/window_style_rom.h"

namespace {

struct WramFree {
  void operator()(QvWram* w) const { QvWramFree(w); }
};
using Wram = std::unique_ptr<QvWram, WramFree>;

class WindowFrame : public ::testing::Test {
 protected:
  QvTestRom rom = QvTestRomMake();
  Wram w{QvWramCreate()};
  std::unique_ptr<QvWindowFrame> f{new QvWindowFrame{}};
  void SetUp() override { f->style = -1; }
  void Style(uint8_t byte) { QvWramWrite8(w.get(), 0x7E2991, byte); }
  int Build() { return QvWindowFrameBuild(f.get(), w.get(), rom.data(), int32_t(rom.size())); }
  const uint8_t* Pixel(int32_t r, int32_t x) const { return f->picture + 3 * (size_t(r) * 256 + size_t(x)); }
  uint8_t Index(int32_t r, int32_t x) const { return f->map[size_t(r) * 256 + size_t(x)]; }
};

TEST(WindowFrameTilemap, EdgesAndTheFourBodyRowsTwice) {
  uint16_t m[kQvWindowFrameMapWords];
  QvWindowFrameTilemap(m);
  struct Row {
    int32_t row;
    uint16_t first, second, third, fourth, beforeLast, last;  // words 0, 1, 2, 3, 30, 31
  };
  const Row rows[] = {
      {0, 0x20F0, 0x20F1, 0x20F2, 0x20F1, 0x20F2, 0x20F3}, {1, 0x20F4, 0x20FC, 0x20FD, 0x23FC, 0x20FD, 0x20F5},
      {2, 0x20F6, 0x20FE, 0x20FF, 0x23FE, 0x20FF, 0x20F7}, {3, 0x20F4, 0x23FC, 0x23FD, 0x20FC, 0x23FD, 0x20F5},
      {4, 0x20F6, 0x23FE, 0x23FF, 0x20FE, 0x23FF, 0x20F7}, {5, 0x20F4, 0x20FC, 0x20FD, 0x23FC, 0x20FD, 0x20F5},
      {8, 0x20F6, 0x23FE, 0x23FF, 0x20FE, 0x23FF, 0x20F7}, {9, 0x20F8, 0x20F9, 0x20FA, 0x20F9, 0x20FA, 0x20FB},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.row);
    const uint16_t* p = m + 32 * r.row;
    EXPECT_EQ(p[0], r.first);
    EXPECT_EQ(p[1], r.second);
    EXPECT_EQ(p[2], r.third);
    EXPECT_EQ(p[3], r.fourth);
    EXPECT_EQ(p[30], r.beforeLast);
    EXPECT_EQ(p[31], r.last);
  }
  // A body row's groups of four repeat seven times, then one more pair.
  EXPECT_EQ(m[32 + 25], 0x20FC);
  EXPECT_EQ(m[32 + 28], 0x23FD);
  EXPECT_EQ(m[32 + 29], 0x20FC);
}

// Each row's brightness offset on each 5-bit channel, clamped to 0-31.
TEST_F(WindowFrame, EachRowLightensOrDarkensTheColourAndClamps) {
  QvTestWindowStyleFill(rom, 0, 10, 2, 30);
  Style(0);
  ASSERT_EQ(Build(), 1);
  auto widen = [](int c) { return c < 0 ? 0 : c > 31 ? 255 : (c << 3) | (c >> 2); };
  struct Case {
    int32_t row, offset;
  };
  const Case cases[] = {{0, 8}, {4, 8}, {5, 7}, {39, 1}, {40, 0}, {45, -1}, {78, -7}, {79, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    for (int32_t x : {0, 100, 255}) {
      const uint8_t* p = Pixel(c.row, x);
      EXPECT_EQ(p[0], widen(10 + c.offset));
      EXPECT_EQ(p[1], widen(2 + c.offset));
      EXPECT_EQ(p[2], widen(30 + c.offset));
      EXPECT_EQ(Index(c.row, x), 1);
    }
  }
}

// Planes 0-3 give the index, bit 7 the tile's left column; index 0 is a black
// backdrop pixel; the map word's tile number picks the style's tile.
TEST_F(WindowFrame, PlanesPickTheIndexAndTileNumbersPickTheTile) {
  QvTestWindowStyleColour(rom, 0, 9, 0x7FFF);
  QvTestWindowStyleColour(rom, 0, 6, 0x001F);
  QvTestWindowStyleColour(rom, 0, 5, 0x03E0);
  // Tile 0 ($20F0, the top-left corner), row 0: pixel 0 index 9, pixel 1 index 0.
  QvTestWindowStyleTileRow(rom, 0, 0, 0, 0x80, 0x00, 0x00, 0x80);
  // Row 1 of the map: word 1 is $20FC (tile 12), word 3 is $23FC (tile 16).
  QvTestWindowStyleTileSolid(rom, 0, 12, 6);
  QvTestWindowStyleTileSolid(rom, 0, 16, 5);
  Style(0);
  ASSERT_EQ(Build(), 1);
  EXPECT_EQ(Index(0, 0), 9);
  EXPECT_EQ(Pixel(0, 0)[0], 255);  // 31 + 8 clamps
  EXPECT_EQ(Index(0, 1), 0);
  EXPECT_EQ(Pixel(0, 1)[0], 0);
  EXPECT_EQ(Pixel(0, 1)[1], 0);
  EXPECT_EQ(Pixel(0, 1)[2], 0);
  EXPECT_EQ(Index(10, 8), 6);
  EXPECT_EQ(Pixel(10, 8)[0], 255);
  EXPECT_EQ(Pixel(10, 8)[1], (6 << 3) | (6 >> 2));  // row 10: 0 + (8 - 10 / 5)
  EXPECT_EQ(Index(10, 24), 5);
  EXPECT_EQ(Pixel(10, 24)[1], 255);
  EXPECT_EQ(Pixel(10, 24)[0], (6 << 3) | (6 >> 2));
}

// $2991's low three bits choose the style: its tiles 640 bytes a style on,
// its colours 16 bytes a style on; the same style again builds nothing.
TEST_F(WindowFrame, TheStyleChoosesItsTilesAndColoursAndBuildsOnlyOnAChange) {
  QvTestWindowStyleFill(rom, 0, 1, 1, 1);
  QvTestWindowStyleFill(rom, 2, 20, 0, 0);
  Style(0xFA);  // style 2
  ASSERT_EQ(Build(), 1);
  EXPECT_EQ(f->style, 2);
  EXPECT_EQ(f->builds, 1u);
  EXPECT_EQ(Pixel(40, 50)[0], (20 << 3) | (20 >> 2));
  EXPECT_EQ(Build(), 0);
  EXPECT_EQ(f->builds, 1u);
  Style(0);
  ASSERT_EQ(Build(), 1);
  EXPECT_EQ(f->builds, 2u);
  EXPECT_EQ(Pixel(40, 50)[0], (1 << 3) | (1 >> 2));
}

TEST_F(WindowFrame, WithoutTheRomBytesNothingIsBuilt) {
  Style(1);
  EXPECT_EQ(QvWindowFrameBuild(f.get(), w.get(), nullptr, 0), 0);
  // The colours' 128 bytes end past a ROM one byte short.
  EXPECT_EQ(QvWindowFrameBuild(f.get(), w.get(), rom.data(), 0x3FB210 + 127), 0);
  EXPECT_EQ(f->style, -1);
  EXPECT_EQ(f->builds, 0u);
  EXPECT_EQ(QvWindowFrameBuild(f.get(), nullptr, rom.data(), int32_t(rom.size())), 0);
}

// The program's bake makes its picture the dialogue box's window picture
// (80 rows), with its index map valid and one change counted a build.
TEST(WindowFrameBake, TheBuildBecomesTheDialogueWindowPicture) {
  QvTestDir dir;
  QvTestEnv noPatch("QV_ROM_MEMPATCH", nullptr);
  QvRomTestReset();
  QvTextDrawStateTestReset();
  QvMenuWindowFrameTestReset();
  QvTestRom rom = QvTestRomMake();
  QvTestWindowStyleFill(rom, 3, 4, 5, 6);
  QvTestRomTrust(rom);
  ASSERT_EQ(QvRomLoad(QvTestWriteFile(dir.File("r.sfc"), rom).c_str()), 1);
  Wram w{QvWramCreate()};
  QvWramWrite8(w.get(), 0x7E2991, 3);
  const QvTextDrawState* st = QvTextDrawStateGet();
  const uint32_t before = st->windowChanges;
  QvMenuWindowFrameBake(w.get());
  const QvWindowFrame* f = QvMenuWindowFrameGet();
  EXPECT_EQ(f->style, 3);
  EXPECT_EQ(st->windowPicture, f->picture);
  EXPECT_EQ(st->windowRows, kQvTextBoxLines);
  EXPECT_EQ(st->windowMap, f->map);
  EXPECT_EQ(st->windowMapValid, 1);
  EXPECT_EQ(st->windowChanges, before + 1);
  EXPECT_EQ(st->windowPicture[3 * (256 * 79 + 10)], (4 << 3) | (4 >> 2));
  QvMenuWindowFrameBake(w.get());  // the same style
  EXPECT_EQ(st->windowChanges, before + 1);
  QvMenuWindowFrameTestReset();
  QvTextDrawStateTestReset();
  QvRomTestReset();
  QvRomTestDigestSet(nullptr);
}

// The ROM-free runtime's blank image holds no style: the container's window
// picture stays.
TEST(WindowFrameBake, TheBlankImageOfTheRomFreeRuntimeBuildsNothing) {
  QvRomTestReset();
  QvTextDrawStateTestReset();
  QvMenuWindowFrameTestReset();
  ASSERT_EQ(QvRomBlank(), 1);
  Wram w{QvWramCreate()};
  const uint32_t before = QvTextDrawStateGet()->windowChanges;
  QvMenuWindowFrameBake(w.get());
  EXPECT_EQ(QvMenuWindowFrameGet()->style, -1);
  EXPECT_EQ(QvTextDrawStateGet()->windowChanges, before);
  EXPECT_EQ(QvTextDrawStateGet()->windowMapValid, 0);
  QvRomTestReset();
}

}  // namespace
