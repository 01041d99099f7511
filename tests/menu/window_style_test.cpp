/*
 * Checks that loading a window style writes colours 1-15 from the ROM to $7E2002-$7E201F, with
 * fixed values in place of 9-11, copies the 512 bytes from $7E2000 to $7E2200 and builds the
 * matching window frame. The style comes from the low three bits of $7E2991, so a test sets that
 * byte after loading a ROM and before the call. ROM, text state and frame are shared by the whole
 * program, so the fixture resets them around each test.
 */
#include "menu/window_style.h"

#include <gtest/gtest.h>

#include <memory>

#include "data/rom_image.h"
#include "field/wram.h"
#include "menu/window_frame.h"
#include "render/text_font.h"
#include "support/synthetic_rom.h"
#include "support/temp_files.h"
#include "support/window_style_rom.h"

namespace {

struct WramFree {
  void operator()(QvWram* w) const { QvWramFree(w); }
};
using Wram = std::unique_ptr<QvWram, WramFree>;

struct WindowStyleLoad : testing::Test {
  QvTestDir dir;
  QvTestEnv noPatch{"QV_ROM_MEMPATCH", nullptr};
  Wram w{QvWramCreate()};
  void SetUp() override {
    QvRomTestReset();
    QvTextDrawStateTestReset();
    QvMenuWindowFrameTestReset();
  }
  void TearDown() override {
    QvMenuWindowFrameTestReset();
    QvTextDrawStateTestReset();
    QvRomTestReset();
    QvRomTestDigestSet(nullptr);
  }
  void Load(QvTestRom& rom) {
    // The made ROM has to be trusted before it is loaded; TearDown takes that digest back.
    QvTestRomTrust(rom);
    ASSERT_EQ(QvRomLoad(QvTestWriteFile(dir.File("r.sfc"), rom).c_str()), 1);
  }
  uint16_t Word(uint32_t a) const { return QvWramRead16(w.get(), 0x7E0000 + a); }
};

TEST_F(WindowStyleLoad, TheStylesColoursGoUnderTheFixedTextColoursAndIntoThePicturesPalette) {
  QvTestRom rom = QvTestRomMake();
  // Style 2's colours 1-15 start at 0x3FB212 + 32; colour i = $0100 + i.
  for (int32_t i = 1; i < 16; i++) QvTestWindowStyleColour(rom, 2, i, uint16_t(0x0100 + i));
  QvTestWindowStyleFill(rom, 2, 4, 5, 6);  // colour 1 rewritten: 6 << 10 | 5 << 5 | 4
  Load(rom);
  QvWramWrite8(w.get(), 0x7E2991, 0xFA);  // style 2 in the low three bits
  QvWramWrite16(w.get(), 0x7E2000, 0x1234);  // colour 0 is not the set's
  QvWramWrite16(w.get(), 0x7E2020, 0x7777);
  QvMenuWindowStyleLoad(w.get());
  EXPECT_EQ(Word(0x2000), 0x1234);
  EXPECT_EQ(Word(0x2002), 6 << 10 | 5 << 5 | 4);
  EXPECT_EQ(Word(0x2004), 0x0102);
  EXPECT_EQ(Word(0x2010), 0x0108);
  // Colour i sits at $2000 + 2 * i, so $2012, $2014 and $2016 are colours 9-11, and the style's
  // $0109-$010B must not show there.
  EXPECT_EQ(Word(0x2012), 0x0C63);
  EXPECT_EQ(Word(0x2014), 0x18C6);
  EXPECT_EQ(Word(0x2016), 0x739C);
  EXPECT_EQ(Word(0x2018), 0x010C);
  EXPECT_EQ(Word(0x201E), 0x010F);
  EXPECT_EQ(Word(0x2020), 0x7777);  // 30 bytes: colours 1-15 only
  for (uint32_t a = 0; a < 0x200; a += 2) EXPECT_EQ(Word(0x2200 + a), Word(0x2000 + a)) << a;
  EXPECT_EQ(QvMenuWindowFrameGet()->style, 2);
}

TEST_F(WindowStyleLoad, LoadingTheSameStyleTwiceBuildsTheFrameOnce) {
  QvTestRom rom = QvTestRomMake();
  QvTestWindowStyleFill(rom, 1, 3, 3, 3);
  Load(rom);
  QvWramWrite8(w.get(), 0x7E2991, 1);
  QvMenuWindowStyleLoad(w.get());
  QvMenuWindowStyleLoad(w.get());
  EXPECT_EQ(QvMenuWindowFrameGet()->builds, 1u);
}

TEST_F(WindowStyleLoad, TheBlankImageOrNoImageChangesNothing) {
  ASSERT_EQ(QvRomBlank(), 1);
  // $2012 is colour 9, so without a style even the fixed text colours are not written.
  QvWramWrite16(w.get(), 0x7E2012, 0x5555);
  QvWramWrite16(w.get(), 0x7E2212, 0x6666);
  QvMenuWindowStyleLoad(w.get());
  QvMenuWindowStyleLoad(nullptr);
  EXPECT_EQ(Word(0x2012), 0x5555);
  EXPECT_EQ(Word(0x2212), 0x6666);
  EXPECT_EQ(QvMenuWindowFrameGet()->style, -1);
}

}  // namespace
