/*
 * Plots single pixels through QvRenderPlot and checks what reaches the frame and the optional side
 * outputs: mask, priority map, motion record and sprite planes. Each fixture test fills in the
 * shared state from QvRenderPlotState first, because the plot call itself carries only a position
 * and a colour. That state lasts from one call to the next, so later steps in a test build on the
 * fields set earlier. The last test checks the colour arithmetic directly, without the fixture.
 */
#include "render/render_plot.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "render/motion_record.h"

namespace {

using Rgb = std::array<uint8_t, 3>;

class RenderPlot : public ::testing::Test {
 protected:
  void SetUp() override {
    QvRenderPlotReset();
    QvMotionTestReset();
    frame.assign(3 * kQvFramePixels, 0);
  }
  // Tests store pointers to their own local vectors in the shared state, and those vectors are
  // gone once the body ends, so the state is reset here as well as in SetUp.
  void TearDown() override { QvRenderPlotReset(); }
  Rgb At(int32_t x, int32_t y) const {
    // Uses the width in force now, so a test must read a pixel before changing frameWidth. At
    // width 300, (299, 223) is pixel 223 * 300 + 299 = 67199, byte 201597.
    size_t i = 3 * (size_t(y) * size_t(QvRenderPlotState()->frameWidth) + size_t(x));
    return {frame[i], frame[i + 1], frame[i + 2]};
  }
  std::vector<uint8_t> frame;
};

TEST_F(RenderPlot, WritesInsideTheCurrentWidthAndDropsTheRest) {
  QvPlotState* p = QvRenderPlotState();
  p->frameWidth = 300;
  QvRenderPlot(frame.data(), 299, 223, 1, 2, 3);
  EXPECT_EQ(At(299, 223), (Rgb{1, 2, 3}));
  // The whole frame is compared because a stray write would land on another pixel: x = 300 in row
  // 0 is the same offset as (0, 1).
  std::vector<uint8_t> before = frame;
  QvRenderPlot(frame.data(), 300, 0, 9, 9, 9);
  QvRenderPlot(frame.data(), -1, 0, 9, 9, 9);
  QvRenderPlot(frame.data(), 0, 224, 9, 9, 9);
  QvRenderPlot(frame.data(), 0, -1, 9, 9, 9);
  EXPECT_EQ(frame, before);
}

TEST_F(RenderPlot, MathMaskTakesThePaletteOr255) {
  // The fill value 7 differs from both expected results, so an untouched byte cannot pass.
  std::vector<uint8_t> mask(kQvFramePixels, 7);
  QvPlotState* p = QvRenderPlotState();
  p->mathMask = mask.data();
  QvRenderPlot(frame.data(), 3, 0, 1, 1, 1);
  EXPECT_EQ(mask[3], 255);
  p->palette = 5;
  QvRenderPlot(frame.data(), 4, 0, 1, 1, 1);
  EXPECT_EQ(mask[4], 5);
}

TEST_F(RenderPlot, PriorityMapOnlyInTheConsoleWidth) {
  std::vector<uint8_t> prio(kQvFramePixels, 9);
  QvPlotState* p = QvRenderPlotState();
  p->priorityMap = prio.data();
  p->priority = 2;
  QvRenderPlot(frame.data(), 10, 1, 1, 1, 1);
  EXPECT_EQ(prio[256 + 10], 2);
  p->frameWidth = 400;
  QvRenderPlot(frame.data(), 11, 1, 1, 1, 1);
  EXPECT_EQ(prio[400 + 11], 9);
}

TEST_F(RenderPlot, MotionIdsAndOnlyObjectPixelsInTheList) {
  QvMotionRecord* m = QvMotionCurrent();
  QvPlotState* p = QvRenderPlotState();
  p->motion = m;
  p->pixelId = 6;  // a layer id: plane only
  QvRenderPlot(frame.data(), 1, 2, 10, 20, 30);
  EXPECT_EQ(m->ids[2 * 256 + 1], 6);
  EXPECT_EQ(m->pixelCount, 0);
  // Without bit 7 this is 9, which is 8 + slot 1; 0x86 below gives 6, under the first object id.
  p->pixelId = 0x89;  // object slot 1 with bit 7
  p->palette = 3;
  QvRenderPlot(frame.data(), 5, 6, 10, 20, 30);
  EXPECT_EQ(m->ids[6 * 256 + 5], 0x89);
  ASSERT_EQ(m->pixelCount, 1);
  const QvMotionPixel& e = m->pixels[0];
  EXPECT_EQ(e.x, 5);
  EXPECT_EQ(e.y, 6);
  EXPECT_EQ(e.r, 10);
  EXPECT_EQ(e.b, 30);
  EXPECT_EQ(e.id, 0x89);
  EXPECT_EQ(e.kind, 0);
  EXPECT_EQ(e.palette, 3);
  p->pixelId = 0x86;  // bit 7 over a layer id: still not an object
  QvRenderPlot(frame.data(), 6, 6, 1, 1, 1);
  EXPECT_EQ(m->pixelCount, 1);
}

TEST_F(RenderPlot, AFullPixelListDropsFurtherEntries) {
  QvMotionRecord* m = QvMotionCurrent();
  QvPlotState* p = QvRenderPlotState();
  p->motion = m;
  p->pixelId = 8;
  // One entry is left: the first plot takes it and the second finds the list full.
  m->pixelCount = kQvMotionPixelMax - 1;
  QvRenderPlot(frame.data(), 0, 0, 1, 1, 1);
  QvRenderPlot(frame.data(), 1, 0, 1, 1, 1);
  EXPECT_EQ(m->pixelCount, kQvMotionPixelMax);
  EXPECT_EQ(m->ids[1], 8);  // the plane is still written
}

TEST_F(RenderPlot, SliverMaskDropsTheHalvesThatLostTheLineLimit) {
  // One byte per row: bit 0 keeps columns 0-7 and bit 1 columns 8-15. With the box at (20, 30), x
  // = 28 is column 8, so row 0 drops it and row 1 keeps it.
  uint8_t mask[16] = {};
  mask[0] = 1;  // row 0: left half survives
  mask[1] = 2;  // row 1: right half
  QvRenderPlotSliverSet(mask, 20, 30);
  QvRenderPlot(frame.data(), 20, 30, 1, 1, 1);
  QvRenderPlot(frame.data(), 28, 30, 2, 2, 2);
  QvRenderPlot(frame.data(), 27, 31, 3, 3, 3);
  QvRenderPlot(frame.data(), 28, 31, 4, 4, 4);
  QvRenderPlot(frame.data(), 36, 30, 5, 5, 5);  // outside the 16 x 16 box: not masked
  EXPECT_EQ(At(20, 30)[0], 1);
  EXPECT_EQ(At(28, 30)[0], 0);
  EXPECT_EQ(At(27, 31)[0], 0);
  EXPECT_EQ(At(28, 31)[0], 4);
  EXPECT_EQ(At(36, 30)[0], 5);
  QvRenderPlotSliverSet(nullptr, 0, 0);
  QvRenderPlot(frame.data(), 28, 30, 2, 2, 2);
  EXPECT_EQ(At(28, 30)[0], 2);
}

TEST_F(RenderPlot, RecordedPriorityBlendsInsideThePlaneRange) {
  QvSpritePlanes* sp = QvRenderSpritePlanes();
  ASSERT_NE(sp, nullptr);
  sp->on = 1;
  sp->width = 256;
  sp->subtract = 1;
  sp->half = 1;
  sp->blendedHit = 0;
  size_t at = 5 * 256 + 7;
  sp->mainPriority[at] = 3;
  sp->subPriority[at] = 1;
  sp->colour[3 * at] = sp->colour[3 * at + 1] = sp->colour[3 * at + 2] = 200;
  QvPlotState* p = QvRenderPlotState();
  p->planes = sp;
  // Priority 2 lies above the sub priority 1 and below the main priority 3, so the pixel blends.
  // In five bits the plane's 200 is 25 and the plotted 40 is 5.
  p->priority = 2;
  QvRenderPlot(frame.data(), 7, 5, 40, 40, 40);
  EXPECT_EQ(At(7, 5), (Rgb{82, 82, 82}));  // (25 - 5) >> 1 = 10
  EXPECT_EQ(sp->blended[at], 1);
  EXPECT_EQ(sp->blendedHit, 1);
  p->priority = 3;  // not below the main priority: plain
  QvRenderPlot(frame.data(), 7, 5, 40, 40, 40);
  EXPECT_EQ(At(7, 5), (Rgb{40, 40, 40}));
  // The earlier blended plot set this flag on the same pixel, so a plain plot has to clear it.
  EXPECT_EQ(sp->blended[at], 0);
  p->priority = -1;  // not recorded: the plot leaves the blend to the blit
  QvRenderPlot(frame.data(), 7, 5, 40, 40, 40);
  EXPECT_EQ(At(7, 5), (Rgb{40, 40, 40}));
  sp->on = 0;
}

// Channels drop to five bits before the sum and the clamp comes before widening: 10 + 31 = 41
// becomes 31, which widens to 255.
TEST(ColourMaths, ClampsAndWidensOnFiveBitChannels) {
  EXPECT_EQ(QvColourMaths(200, 40, true, true), 82);
  EXPECT_EQ(QvColourMaths(80, 255, false, false), 255);  // 10 + 31 clamps
  EXPECT_EQ(QvColourMaths(8, 80, true, false), 0);       // 1 - 10 clamps at 0
  EXPECT_EQ(QvColourMaths(80, 0, false, false), 82);     // 10 widens to 82
  EXPECT_EQ(QvWiden5(31), 255);
}

}  // namespace
