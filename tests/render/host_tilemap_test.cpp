/*
 * Checks the refresh that copies tile entries from work RAM records into the tilemaps of the VRAM
 * image. A refresh does its work only after a mark, and a successful or disabled one uses the mark
 * up, while one that lacks its scene or state leaves it pending. The mark, the disable switch and
 * the VRAM image live outside the fixture, so they are reset around each test.
 */
#include "render/host_tilemap.h"

#include <gtest/gtest.h>

#include "field/field_scene.h"
#include "field/field_state.h"
#include "field/vm.h"
#include "field/wram.h"
#include "render/vram_image.h"
#include "support/object_hooks.h"
#include "support/synthetic_scene.h"

namespace {

class HostTilemap : public testing::Test {
 protected:
  void SetUp() override {
    QvFieldEngineReset();
    QvVmRoutesDefaults(QvVmRoutesGet());
    QvVramImageTestReset();
    QvFieldTilemapRefreshTestReset();
    QvTestSceneDesc d = QvTestSceneStandard();
    // Every cell of the three layers names block 1, so the entries of record 1 set up below are
    // what the maps must show.
    for (int layer = 0; layer < 3; layer++) QvTestSceneFill(d, layer, 1);
    scene.reset(QvTestSceneMake(d));
    ASSERT_TRUE(scene);
    state = QvTestStateHalting();
    ASSERT_TRUE(state);
    w = state->wram;
    // Record 1's four entries in the block records and the BG3 records.
    for (uint32_t e = 0; e < 4; e++) {
      // The low digit numbers the entry within its block, so a swapped corner shows up as a wrong
      // value.
      QvWramWrite16(w, 0x7EB008 + 2 * e, 0x1100 + e);
      QvWramWrite16(w, 0x7EC008 + 2 * e, 0x2200 + e);
    }
    fs.scene = scene.get();
    fs.state = state.get();
  }
  void TearDown() override {
    QvFieldTilemapRefreshTestReset();
    QvVramImageTestReset();
  }
  // Takes a word index, not a byte address.
  static uint16_t Vram(uint32_t word) { return QvVramImageGet()->words[word]; }

  QvTestScenePtr scene;
  QvTestState state;
  QvWram* w = nullptr;
  QvFieldScene fs{};
};

TEST_F(HostTilemap, NothingUntilMarked) {
  EXPECT_EQ(QvFieldTilemapRefresh(&fs), 0);
  EXPECT_EQ(Vram(0x6000), 0);
  EXPECT_EQ(QvFieldTilemapRefresh(nullptr), 0);
}

TEST_F(HostTilemap, AMarkedRefreshWritesTheMapsWithTheWorkRamRecordsOnce) {
  QvWramWrite8(w, 0x7E0BCA, 0x01);
  QvWramWrite8(w, 0x7E01BB, 0x00);
  QvFieldTilemapRefreshMark();
  EXPECT_EQ(QvFieldTilemapRefresh(&fs), 1);
  EXPECT_EQ(Vram(0x6000), 0x1100);
  EXPECT_EQ(Vram(0x6001), 0x1101);
  // A map row is 32 words, so 0x20 further on is the row below: entries 2 and 3 form the lower
  // half of the block.
  EXPECT_EQ(Vram(0x6020), 0x1102);
  EXPECT_EQ(Vram(0x6021), 0x1103);
  EXPECT_EQ(Vram(0x6800), 0x1100);
  EXPECT_EQ(Vram(0x7000), 0x2200);
  EXPECT_EQ(Vram(0x6800 + 1024), 0) << "one L2 screen without $1D35 bit 1";
  // Wipes the words just written, so a second refresh that still wrote would be seen.
  QvVramImageTestReset();
  EXPECT_EQ(QvFieldTilemapRefresh(&fs), 0) << "the mark was dropped";
  EXPECT_EQ(Vram(0x6000), 0);
}

TEST_F(HostTilemap, Bg3NeedsBit0Of0BCAAndA01BBOfZero) {
  struct Case {
    uint8_t bca, bb;
    bool bg3;
  };
  // 0xFF shows that the other bits of the first byte do not matter. When BG3 is left out, the
  // refresh still returns 1 and writes the other map.
  for (const Case& c : {Case{0x01, 0x00, true}, Case{0xFF, 0x00, true}, Case{0x00, 0x00, false},
                        Case{0x01, 0x01, false}}) {
    // Without this the BG3 words of an earlier case would still be there and hide a skipped write.
    QvVramImageTestReset();
    QvWramWrite8(w, 0x7E0BCA, c.bca);
    QvWramWrite8(w, 0x7E01BB, c.bb);
    QvFieldTilemapRefreshMark();
    ASSERT_EQ(QvFieldTilemapRefresh(&fs), 1);
    EXPECT_EQ(Vram(0x7000), c.bg3 ? 0x2200 : 0) << int(c.bca) << " " << int(c.bb);
    EXPECT_EQ(Vram(0x6000), 0x1100);
  }
}

TEST_F(HostTilemap, TheScreenFlagsComeFrom1D35) {
  QvWramWrite8(w, 0x7E1D35, 0x02);
  QvFieldTilemapRefreshMark();
  ASSERT_EQ(QvFieldTilemapRefresh(&fs), 1);
  // A screen is 32 x 32 = 1024 words, so this is the first entry of the second L2 screen, which
  // bit 1 of $1D35 turns on.
  EXPECT_EQ(Vram(0x6800 + 1024), 0x1100);
}

TEST_F(HostTilemap, DisabledRefreshesDropTheMarkWithoutWriting) {
  QvFieldTilemapRefreshMark();
  QvFieldTilemapRefreshDisable(1);
  EXPECT_EQ(QvFieldTilemapRefresh(&fs), 0);
  EXPECT_EQ(Vram(0x6000), 0);
  QvFieldTilemapRefreshDisable(0);
  // Switching refreshes on again does not bring back the mark that the disabled call dropped.
  EXPECT_EQ(QvFieldTilemapRefresh(&fs), 0);
  EXPECT_EQ(Vram(0x6000), 0);
}

TEST_F(HostTilemap, WithoutAModelOrAStateTheMarkWaits) {
  // The only mark in this test. It has to outlast three calls that each lack something, and the
  // last call then succeeds on it.
  QvFieldTilemapRefreshMark();
  QvFieldScene bare{};
  bare.scene = scene.get();
  EXPECT_EQ(QvFieldTilemapRefresh(&bare), 0);
  bare.scene = nullptr;
  bare.state = state.get();
  EXPECT_EQ(QvFieldTilemapRefresh(&bare), 0);
  state->wram = nullptr;  // a state without an image
  EXPECT_EQ(QvFieldTilemapRefresh(&fs), 0);
  // The fixture's w still holds the image pointer, so the state can be made whole again.
  state->wram = w;
  EXPECT_EQ(Vram(0x6000), 0);
  EXPECT_EQ(QvFieldTilemapRefresh(&fs), 1);
  EXPECT_EQ(Vram(0x6000), 0x1100);
}

}  // namespace
