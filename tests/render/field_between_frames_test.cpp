// The synthetic location's frames with a picture drawn between them: the
// field picture fills the two motion records, and both ways of drawing an
// in-between frame put a camera pan half way.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "field/wram.h"
#include "render/between_frames.h"
#include "render/motion_record.h"
#include "support/field_frame.h"
#include "support/temp_files.h"

namespace {

constexpr size_t kFrameBytes = size_t(256) * 224 * 3;

class FieldBetweenFrames : public testing::Test {
 protected:
  void SetUp() override {
    ff = QvTestFieldFrameOpen(QvTestFieldFrameLocation());
    ASSERT_TRUE(ff && ff->world->loaded);
    w = ff->Wram();
  }
  void TearDown() override {
    ff.reset();
    QvTestRenderReset();
  }
  // A frame with the camera `fine` pixels right of the map's corner.
  std::vector<uint8_t> Frame(uint8_t fine) {
    QvWramWrite8(w, 0x7E1D93, fine);
    EXPECT_EQ(QvTestFieldFrameCompose(*ff), 1);
    return std::vector<uint8_t>(ff->headless.last, ff->headless.last + kFrameBytes);
  }
  // The frame drawn at column x is the newest frame's column x - 1 (the
  // camera half way back), over lines and columns clear of the edges.
  static void ExpectHalfWay(const std::vector<uint8_t>& out, const std::vector<uint8_t>& newest) {
    int32_t differ = 0;
    for (int32_t y = 8; y < 200; y++)
      for (int32_t x = 8; x < 240; x++)
        for (int32_t c = 0; c < 3; c++)
          differ += out[3 * size_t(y * 256 + x) + size_t(c)] != newest[3 * size_t(y * 256 + x - 1) + size_t(c)];
    EXPECT_EQ(differ, 0);
  }
  QvTestEnv native{"QV_NATIVECHECK", "1"};  // the layer set without a presenter's frames between
  std::unique_ptr<QvTestFieldFrame> ff;
  QvWram* w = nullptr;
};

TEST_F(FieldBetweenFrames, ACameraPanIsDrawnHalfWayByBothMethods) {
  const std::vector<uint8_t> first = Frame(0);
  const std::vector<uint8_t> second = Frame(2);
  const QvMotionRecord* newest = QvMotionCurrent();
  const QvMotionRecord* previous = QvMotionPrevious();
  ASSERT_EQ(newest->valid, 1u);
  ASSERT_EQ(previous->valid, 1u);
  ASSERT_EQ(newest->cameraX - previous->cameraX, 2);
  ASSERT_NE(first, second);

  std::vector<uint8_t> shifted(kFrameBytes), redrawn(kFrameBytes);
  EXPECT_EQ(QvMotionInterpolate(newest, previous, second.data(), 256, 128, 1, shifted.data()), 1);
  ExpectHalfWay(shifted, second);
  ASSERT_NE(newest->layerSet, nullptr);
  EXPECT_NE(QvMotionInterpolateParallel(newest, previous, second.data(), 256, 128, 1, redrawn.data()), 0);
  ExpectHalfWay(redrawn, second);
  // At the newest frame's own time both give the newest frame.
  EXPECT_NE(QvMotionInterpolateParallel(newest, previous, second.data(), 256, 256, 1, redrawn.data()), 0);
  EXPECT_EQ(redrawn, second);
}

}  // namespace
