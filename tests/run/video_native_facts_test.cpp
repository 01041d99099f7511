// What the native checks read of the field's motion record through the
// present's redraw table.
#include <gtest/gtest.h>

#include "host/video_redraw.h"
#include "render/motion_record.h"
#include "render/scene.h"
#include "render/window_bakes.h"
#include "run/video_redraw.h"

namespace {

// Reaches the motion record through the installed hook table, as the present does. The record is
// begun 300 pixels wide, so a row length fixed at 256 would fail these tests.
class NativeFacts : public ::testing::Test {
 protected:
  void SetUp() override {
    QvMotionTestReset();
    QvRunVideoRedrawInstall();
    h = QvVideoRedrawHooksGet();
    m = QvMotionCurrent();
    QvMotionBegin(m, 300);
  }
  void TearDown() override { QvVideoRedrawHooksSet(nullptr); }
  const QvVideoRedrawHooks* h = nullptr;
  QvMotionRecord* m = nullptr;
};

TEST_F(NativeFacts, TheFactsAreTheRecordsCameraLayerSetAndWindows) {
  m->sceneId = 0x01A3;
  m->cameraX = 40, m->cameraY = -8;
  m->bg2X = 3, m->bg2Y = 5, m->bg3X = -1, m->bg3Y = 2;
  ASSERT_NE(h->motionFacts, nullptr);
  QvVideoMotionFacts f{};
  f.mainLayers = 99;  // cleared without a layer set
  h->motionFacts(h->user, m, &f);
  EXPECT_EQ(f.scene, 0x01A3u);
  EXPECT_EQ(f.cameraX, 40);
  EXPECT_EQ(f.cameraY, -8);
  EXPECT_EQ(f.bg3X, -1);
  EXPECT_EQ(f.bg3Y, 2);
  EXPECT_EQ(f.mainLayers, 0);
  EXPECT_EQ(f.windows, 0);

  QvSceneLayerSet set{};
  set.mainLayers = 0x13, set.subLayers = 0x04, set.mathsLayers = 0x11, set.subtract = 1, set.half = 1;
  set.width[0] = 512, set.height[0] = 256, set.width[5] = 64, set.height[5] = 32;
  QvFrameWindows windows{};
  // The names change on the way: bgOn comes out as iris and captionOn as caption, while colour
  // stays 0 because its window was not switched on.
  windows.bgOn = 1, windows.captionOn = 1;
  // The record keeps just the addresses, so both structures must live until the call below has
  // read them.
  m->layerSet = &set;
  m->frameWindows = &windows;
  h->motionFacts(h->user, m, &f);
  EXPECT_EQ(f.mainLayers, 0x13);
  EXPECT_EQ(f.subLayers, 0x04);
  EXPECT_EQ(f.mathsLayers, 0x11);
  EXPECT_EQ(f.subtract, 1);
  EXPECT_EQ(f.half, 1);
  EXPECT_EQ(f.canvasWidth[0], 512);
  EXPECT_EQ(f.canvasHeight[5], 32);
  EXPECT_EQ(f.windows, 1);
  EXPECT_EQ(f.iris, 1);
  EXPECT_EQ(f.colour, 0);
  EXPECT_EQ(f.caption, 1);
}

TEST_F(NativeFacts, OwnIsThePixelsIdInRowsOfTheRecordsWidthAndZeroOutside) {
  // Row 7, column 299 is index 2,399, the last pixel of its row.
  m->ids[size_t(7) * 300 + 299] = 0x8B;
  ASSERT_NE(h->motionOwn, nullptr);
  EXPECT_EQ(h->motionOwn(h->user, m, 299, 7), 0x8B);
  // Each case is one step past an edge. Without a check on x, (300, 7) would be index 2,400 and
  // return the pixel at (0, 8).
  struct Case {
    int32_t x, y;
  } outside[] = {{-1, 0}, {300, 7}, {0, -1}, {0, 224}};
  for (const Case& c : outside) EXPECT_EQ(h->motionOwn(h->user, m, c.x, c.y), 0) << c.x << "," << c.y;
}

// The search starts at the given list index and returns the index of the first entry at that
// point, or -1. A caller reaches overlapping entries by asking again from the result plus one.
TEST_F(NativeFacts, SpritePixelsAtAPointAreFoundInListOrder) {
  QvMotionPixelPushRgb(m, 10, 3, 1, 2, 3, 0x0A);
  QvMotionPixelPush(m, 11, 3, 0x0C);
  QvMotionPixelPush(m, 10, 3, 0x8B);
  ASSERT_EQ(m->pixelCount, 3);
  ASSERT_NE(h->motionSpritePixel, nullptr);
  QvVideoSpritePixel e{};
  ASSERT_EQ(h->motionSpritePixel(h->user, m, 10, 3, 0, &e), 0);
  EXPECT_EQ(e.own, 0x0A);
  EXPECT_EQ(e.hole, 0);
  EXPECT_EQ(e.r, 1);
  EXPECT_EQ(e.b, 3);
  // Starting at 1 passes over the entry at x = 11 and finds index 2.
  ASSERT_EQ(h->motionSpritePixel(h->user, m, 10, 3, 1, &e), 2);
  EXPECT_EQ(e.index, 2);
  EXPECT_EQ(e.own, 0x8B);
  EXPECT_EQ(e.hole, 1);  // pushed without colour
  // A start equal to the list's length is allowed and finds nothing.
  EXPECT_EQ(h->motionSpritePixel(h->user, m, 10, 3, 3, &e), -1);
  EXPECT_EQ(h->motionSpritePixel(h->user, m, 12, 3, 0, &e), -1);
  EXPECT_EQ(h->motionSpritePixel(h->user, nullptr, 10, 3, 0, &e), -1);
}

}  // namespace
