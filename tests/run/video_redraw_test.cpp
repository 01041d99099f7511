#include "run/video_redraw.h"

#include <gtest/gtest.h>

#include "host/video_redraw.h"
#include "render/motion_record.h"

namespace {

class VideoRedraw : public ::testing::Test {
 protected:
  void SetUp() override {
    QvMotionTestReset();
    QvVideoRedrawHooksSet(nullptr);
  }
  void TearDown() override { QvVideoRedrawHooksSet(nullptr); }
};

TEST_F(VideoRedraw, ThePresentReadsTheFieldsMotionPairWithoutFlippingIt) {
  QvRunVideoRedrawInstall();
  const QvVideoRedrawHooks* h = QvVideoRedrawHooksGet();
  ASSERT_NE(h->motionCurrent, nullptr);
  QvMotionRecord* cur = h->motionCurrent(h->user);
  EXPECT_EQ(cur, QvMotionCurrent());
  EXPECT_EQ(h->motionPrevious(h->user), QvMotionPrevious());
  QvMotionBegin(cur, 398);
  cur->valid = 1;
  EXPECT_EQ(h->motionValid(h->user, cur), 1);
  EXPECT_EQ(h->motionWidth(h->user, cur), 398);
  h->motionInvalidate(h->user, cur);
  EXPECT_EQ(cur->valid, 0u);
  // The field picture flips the pair before it composes.
  EXPECT_EQ(h->motionFlip, nullptr);
  EXPECT_NE(h->motionFit, nullptr);
  EXPECT_NE(h->motionInterpolate, nullptr);
  EXPECT_NE(h->motionInterpolateParallel, nullptr);
}

TEST_F(VideoRedraw, FamiliesNotBuiltYetStayEmpty) {
  QvRunVideoRedrawInstall();
  const QvVideoRedrawHooks* h = QvVideoRedrawHooksGet();
  EXPECT_EQ(h->worldRenderBetween, nullptr);
  EXPECT_EQ(h->titleRunning, nullptr);
  EXPECT_EQ(h->titleRenderParallel, nullptr);
  EXPECT_EQ(h->picExists, nullptr);
  EXPECT_EQ(h->picRenderBetween, nullptr);
  EXPECT_EQ(h->motionCheck, nullptr);
}

TEST_F(VideoRedraw, TheTouchPadIsDrawnOverTheGame) {
  QvRunVideoRedrawInstall();
  const QvVideoRedrawHooks* h = QvVideoRedrawHooksGet();
  EXPECT_NE(h->touchActive, nullptr);
  EXPECT_NE(h->touchDraw, nullptr);
}

TEST_F(VideoRedraw, TheNativeRedrawRefusesAnInvalidPair) {
  QvRunVideoRedrawInstall();
  const QvVideoRedrawHooks* h = QvVideoRedrawHooksGet();
  static uint8_t picture[256 * 224 * 3];
  static uint8_t out[256 * 224 * 3];
  QvMotionRecord* cur = h->motionCurrent(h->user);
  cur->valid = 0;
  EXPECT_EQ(h->motionInterpolateParallel(h->user, cur, h->motionPrevious(h->user), picture, 256, 128, 1, out), 0);
}

}  // namespace
