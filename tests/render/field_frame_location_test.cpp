// The picture fixture's location as the load leaves it: the tilemaps written
// into video memory name the same tiles as the scene's maps, so the ring
// feed, which is live in these frames, finds nothing to carry until the
// video memory really differs.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>

#include "field/field_scene.h"
#include "render/field_picture.h"
#include "render/ring_layers.h"
#include "render/scene.h"
#include "render/vram_image.h"
#include "support/field_frame.h"

namespace {

using Rgb = std::array<uint8_t, 3>;

class FieldFrameLocation : public ::testing::Test {
 protected:
  void SetUp() override {
    ff = QvTestFieldFrameOpen(QvTestFieldFrameLocation());
    ASSERT_TRUE(ff);
    ASSERT_EQ(ff->world->loaded, 1);
    s = ff->world->record.scene;
    ASSERT_NE(s, nullptr);
  }
  void TearDown() override {
    ff.reset();
    QvTestRenderReset();
  }
  // The top-left word of cell (column, row) of the tilemap at base.
  static uint16_t Word(uint32_t base, int column, int row) {
    return QvVramImageGet()->words[base + 64 * uint32_t(row) + 2 * uint32_t(column)];
  }
  static uint8_t Marked(uint32_t base, int column, int row) {
    return QvRenderMapMarks()[base - 0x6000 + 64 * uint32_t(row) + 2 * uint32_t(column)];
  }
  Rgb Pixel(int32_t x, int32_t y) const {
    uint8_t c[3];
    QvTestFieldFramePixel(*ff, x, y, c);
    return {c[0], c[1], c[2]};
  }
  std::unique_ptr<QvTestFieldFrame> ff;
  QvScene* s = nullptr;
};

TEST_F(FieldFrameLocation, TheLoadedTilemapsNameTheScenesTiles) {
  // Character = tile + 256, palette number bits 10-12, priority bit 13.
  EXPECT_EQ(Word(0x6000, 0, 0), 0x0101);  // BG1 record 1: tile 1, palette 0
  EXPECT_EQ(Word(0x6000, 4, 5), 0x2D03);  // BG1 record 4: tile 3 high, palette 3
  EXPECT_EQ(Word(0x6000, 8, 8), 0x3105);  // BG1 record 6: tile 5 high, palette 4
  EXPECT_EQ(Word(0x6800, 3, 7), 0x0501);  // BG2 record 2: tile 1, palette 1
  EXPECT_EQ(Marked(0x6000, 0, 0), 1);     // written by the load, so the ring sees them
  EXPECT_EQ(Marked(0x6800, 3, 7), 1);
}

TEST_F(FieldFrameLocation, TheRingCarriesOnlyWhatTheVideoMemoryChanged) {
  ASSERT_EQ(QvTestFieldFrameCompose(*ff), 1);
  EXPECT_EQ(QvSceneRingActive(s, nullptr), 0);
  EXPECT_EQ(Pixel(160, 47), Rgb(QvTestStandardColour(17)));  // BG2 under an empty BG1 cell
  // BG1 cell (10, 3), top-left quadrant: tile 1 in palette 5 (record 7's).
  const uint32_t word = 0x6000 + 64 * 3 + 2 * 10;
  const uint8_t bytes[2] = {0x01, 0x15};
  QvRenderVramSink(word, bytes, 2);
  ASSERT_EQ(QvTestFieldFrameCompose(*ff), 1);
  int32_t counts[3];
  EXPECT_EQ(QvSceneRingActive(s, counts), 1);
  EXPECT_EQ(counts[0], 1);
  EXPECT_EQ(Pixel(160, 47), Rgb(QvTestStandardColour(81)));  // world (160, 48)
  EXPECT_EQ(Pixel(168, 47), Rgb(QvTestStandardColour(17)));  // the quadrant's right neighbour
}

}  // namespace
