/*
 * Checks what QvRunVideoRedrawInstall puts into the table through which the present reaches the
 * field's motion records, the title and the motion check. Each test installs the table, fetches it
 * and calls its slots with h->user, as the present would, or checks that a slot is filled or
 * empty. The table, the motion pair, the title snapshot and the motion totals are global, so they
 * are reset around the tests that use them.
 */
#include "run/video_redraw.h"

#include <gtest/gtest.h>

#include "host/video_redraw.h"
#include "render/motion_record.h"
#include "run/motion_check.h"
#include "sequence/title_scene.h"
#include "sequence/title_snapshot.h"
#include "support/motion_pair.h"
#include "support/temp_files.h"

namespace {

// Clears the table before the test as well as after it, so a filled slot can only come from the
// test's own install call.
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
  EXPECT_EQ(h->picExists, nullptr);
  EXPECT_EQ(h->picRenderBetween, nullptr);
}

// The title counts as running from the moment a snapshot is kept until its source is cleared. The
// present must therefore ask again for each frame and not keep the answer.
TEST_F(VideoRedraw, TheTitleRedrawsItselfWhileItIsAnnounced) {
  QvTitleSnapshotTestReset();
  QvRunVideoRedrawInstall();
  const QvVideoRedrawHooks* h = QvVideoRedrawHooksGet();
  ASSERT_NE(h->titleRunning, nullptr);
  ASSERT_NE(h->titleRenderParallel, nullptr);
  EXPECT_EQ(h->titleRunning(h->user), 0);
  QvTitleSnapshotKeep(QvTitleSceneGet());
  EXPECT_EQ(h->titleRunning(h->user), 1);
  QvTitleSourceClear();  // the next frame's start
  EXPECT_EQ(h->titleRunning(h->user), 0);
  QvTitleSnapshotTestReset();
}

// A ramp across: a camera step of two columns changes every pixel.
void Ramp(int32_t column, int32_t row, uint8_t rgb[3]) {
  // Red wraps every 64 columns, but two columns still differ by 8, so no pixel matches its
  // neighbour two columns away.
  rgb[0] = uint8_t(4 * column);
  rgb[1] = uint8_t(row);
  rgb[2] = 0x40;
}

// Frame 7 has the same camera in both records and frame 8 moves it by two columns. Compared in
// place, all 32 x 224 = 7,168 pixels then differ; compared after moving by the camera step, none
// do.
TEST_F(VideoRedraw, EachPresentedFrameReachesTheMotionCheck) {
  QvDebugMotionCheckTestReset();
  QvTestEnv on("QV_MOTCHECK", "2");
  QvRunVideoRedrawInstall();
  const QvVideoRedrawHooks* h = QvVideoRedrawHooksGet();
  ASSERT_NE(h->motionCheck, nullptr);
  QvTestMotionPair pair;
  QvTestMotionPairBegin(&pair, 32);
  QvTestMotionPairCanvas(&pair, 2, 128, 448, Ramp);
  // Both records show the same canvas from the same spot, so the camera change made later is the
  // one difference between them.
  for (QvMotionRecord* m : {pair.newest, pair.previous}) {
    m->picture = pair.canvas[2].data();
    m->pictureWidth = 128;
    m->pictureHeight = 448;
    m->cameraX = m->pictureCameraX = 40;
    m->cameraY = m->pictureCameraY = 100;
  }
  QvTestMotionPairPicture(&pair);
  h->motionCheck(h->user, pair.newest, pair.previous, pair.picture.data(), 32, 7);
  // The camera and the picture's camera move together, and the picture is made again afterwards;
  // otherwise it would still show the old position and the step would not explain it.
  pair.newest->cameraX = pair.newest->pictureCameraX = 42;
  QvTestMotionPairPicture(&pair);
  testing::internal::CaptureStdout();
  h->motionCheck(h->user, pair.newest, pair.previous, pair.picture.data(), 32, 8);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "motion: f8 cam (2,0) 0 objects: plain 7168, reprojected 0\n");
  // Two calls but one frame counted: the frame without motion does not enter the totals.
  EXPECT_EQ(QvDebugMotionTotals().frames, 1);
  QvDebugMotionCheckTestReset();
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
  // Each buffer is 172,032 bytes, so both are static to keep them off the stack.
  static uint8_t picture[256 * 224 * 3];
  static uint8_t out[256 * 224 * 3];
  QvMotionRecord* cur = h->motionCurrent(h->user);
  cur->valid = 0;
  // The 0 tells the caller that nothing was drawn into out.
  EXPECT_EQ(h->motionInterpolateParallel(h->user, cur, h->motionPrevious(h->user), picture, 256, 128, 1, out), 0);
}

}  // namespace
