/*
 * Checks which VRAM words the menu clears or fills, and the mark it leaves on each. The fixture
 * first sets the words to 0xBEEF and the marks to 7, values the tested calls do not write at the
 * places checked, so an untouched word can be told from a cleared one. The image and both mark
 * arrays are shared by the whole process, which is why TearDown zeroes them again.
 */
#include "menu/menu_vram.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "field/wram.h"
#include "menu/menu_context.h"
#include "menu/menu_services.h"
#include "render/vram_image.h"
#include "support/temp_files.h"

namespace {

struct MenuVram : testing::Test {
  uint16_t* vram = QvVramImageGet()->words;
  void SetUp() override {
    QvMenuServicesTestReset();
    // Without assets there is no font, so a test that wants one must set it itself.
    QvMenuAssetsSet(nullptr);
    for (uint32_t i = 0; i < kQvVramWords; i++) vram[i] = 0xBEEF;
    memset(QvRenderMapMarks(), 7, size_t(kQvVramMapMarkCount));
    memset(QvRenderTileMarks(), 7, size_t(kQvVramTileMarkCount));
  }
  void TearDown() override {
    QvMenuAssetsSet(nullptr);
    memset(QvVramImageGet(), 0, sizeof(QvVramImage));
    memset(QvRenderMapMarks(), 0, size_t(kQvVramMapMarkCount));
    memset(QvRenderTileMarks(), 0, size_t(kQvVramTileMarkCount));
  }
  // Map marks start at word 0x6000 and tile marks at 0x1000; a lower word would index before the
  // array.
  uint8_t MapMark(uint32_t word) const { return QvRenderMapMarks()[word - 0x6000]; }
  uint8_t TileMark(uint32_t word) const { return QvRenderTileMarks()[word - 0x1000]; }
};

TEST_F(MenuVram, AClearZeroesItsWordsAndSetsTheirMarks) {
  // The end is inclusive, so this clears four words. The last argument is the mark they get.
  QvMenuVramClear(0x1FFE, 0x2001, 1);
  QvMenuVramClear(0x6010, 0x6011, 0);
  QvMenuVramClear(0x7FFF, 0x9000, 0);  // only the words below $8000
  EXPECT_EQ(vram[0x1FFD], 0xBEEF);
  EXPECT_EQ(vram[0x1FFE], 0);
  EXPECT_EQ(vram[0x2001], 0);
  EXPECT_EQ(vram[0x2002], 0xBEEF);
  EXPECT_EQ(TileMark(0x1FFE), 1);
  EXPECT_EQ(TileMark(0x1FFD), 7);
  EXPECT_EQ(vram[0x6010], 0);
  EXPECT_EQ(MapMark(0x6010), 0);
  EXPECT_EQ(MapMark(0x6012), 7);
  EXPECT_EQ(vram[0x7FFF], 0);
  EXPECT_EQ(vram[0x0000], 0xBEEF);  // no wrap past the top
}

TEST_F(MenuVram, PreparingOnTheFieldClearsTheMenusMapsAndWritesTheFont) {
  // 2,048 words, of which the first 256 are not written: font word n goes to 0x7000 + n, from n =
  // 256 on.
  std::vector<uint8_t> font(4096);
  for (size_t i = 0; i < font.size(); i++) font[i] = uint8_t(i * 7);
  const QvMenuAssets assets{nullptr, nullptr, font.data()};
  QvMenuAssetsSet(&assets);
  QvTestNotes notes;
  QvMenuVramPrepare(0, 0, 0);
  EXPECT_EQ(notes.Count("[menu] NOT PORTED: QvMenuBufBegin\n"), 1);
  EXPECT_EQ(TileMark(0x1000), 0);
  EXPECT_EQ(TileMark(0x1FFF), 0);
  // The entries probe the edges of the cleared ranges. 0x6F5F, 0x6F7F and 0x6F9F each end a
  // 32-word row counted from 0x6F40, and carry mark 1 where the row's start has 0.
  struct Word {
    uint32_t at;
    uint8_t mark;
  } cleared[] = {{0x6000, 0}, {0x63FF, 0}, {0x6400, 0}, {0x67FF, 0}, {0x6800, 0}, {0x6B3F, 0}, {0x6B40, 1},
                 {0x6F3F, 1}, {0x6F40, 0}, {0x6F5F, 1}, {0x6F7F, 1}, {0x6F9F, 1}, {0x6FFF, 0}, {0x7000, 0},
                 {0x70FF, 0}};
  for (const Word& c : cleared) {
    EXPECT_EQ(vram[c.at], 0) << std::hex << c.at;
    EXPECT_EQ(MapMark(c.at), c.mark) << std::hex << c.at;
  }
  // Font word 256 (bytes 512-513) lands at $7100, word 2,047 at $77FF.
  EXPECT_EQ(vram[0x7100], uint16_t(uint8_t(512 * 7) | uint8_t(513 * 7) << 8));
  // The low byte comes first: bytes 0xF2 and 0xF9 make the word 0xF9F2.
  EXPECT_EQ(vram[0x77FF], uint16_t(uint8_t(4094 * 7) | uint8_t(4095 * 7) << 8));
  EXPECT_EQ(MapMark(0x7100), 1);
  EXPECT_EQ(MapMark(0x77FF), 1);
  EXPECT_EQ(vram[0x7800], 0xBEEF);
}

TEST_F(MenuVram, TheArmedBufferKeepsItsRegionsAndTheLoaderClearsItsWindows) {
  QvMenuVramPrepare(0, 0, 1);
  EXPECT_EQ(MapMark(0x6400), 1);  // cleared with mark 1 only
  EXPECT_EQ(MapMark(0x6F40), 1);
  EXPECT_EQ(MapMark(0x6F5F), 1);
  EXPECT_EQ(MapMark(0x7100), 0);  // no font: its words cleared unmarked
  EXPECT_EQ(vram[0x7100], 0);
  // With the second argument also set, 0x6B40 and 0x6F5F turn to mark 0, while 0x6400 still has 1
  // because the third argument is unchanged.
  QvMenuVramPrepare(0, 1, 1);
  EXPECT_EQ(MapMark(0x6B40), 0);
  EXPECT_EQ(MapMark(0x6F5F), 0);
  EXPECT_EQ(MapMark(0x6400), 1);
}

TEST_F(MenuVram, TheExchangeMapComesFromWorkRamOrIsCleared) {
  QvWram* w = QvWramCreate();
  // Each word holds its own index, so the last one, 0x22FF, proves that all 768 positions line up.
  for (uint32_t i = 0; i < 768; i++) QvWramWrite16(w, 0x7EB000 + 2 * i, 0x2000 + i);
  QvMenuExchangeMapUpload(w, 1);
  EXPECT_EQ(vram[0x7000], 0x2000);
  EXPECT_EQ(vram[0x72FF], 0x2000 + 767);
  EXPECT_EQ(vram[0x7300], 0xBEEF);
  EXPECT_EQ(MapMark(0x72FF), 1);
  // Work RAM still holds the map, so the zeroes can only come from the flag.
  QvMenuExchangeMapUpload(w, 0);
  EXPECT_EQ(vram[0x7000], 0);
  EXPECT_EQ(MapMark(0x7000), 0);
  QvWramFree(w);
}

}  // namespace
