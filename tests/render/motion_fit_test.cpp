#include "render/motion_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "render/motion_record.h"
#include "support/temp_files.h"

namespace {

struct Obj {
  int32_t id, x, y;
  uint32_t wordX = 0xFFFFFFFFu, wordY = 0xFFFFFFFFu;
};

struct FrameIn {
  int32_t cameraX = 0, cameraY = 0;
  int32_t bg2X = 0, bg2Y = 0, bg3X = 0, bg3Y = 0, captionX = 0, captionY = 0;
  uint32_t scene = 0x0123;
  uint32_t valid = 1;
  std::vector<Obj> objects;
  int attached = 0;
  int32_t sub_x = 0, sub_y = 0;
  int32_t attach_dx = 0;  // attach camera x less the camera
};

class MotionFit : public ::testing::Test {
 protected:
  void SetUp() override {
    QvMotionTestReset();
    QvMotionFitTestReset();
  }
  void TearDown() override { QvMotionFitTestReset(); }
  // Fills the next record as the field picture would, then fits it.
  QvMotionRecord* Frame(const FrameIn& in) {
    QvMotionFlip();
    QvMotionRecord* m = QvMotionCurrent();
    QvMotionBegin(m, 256);
    m->sceneId = in.scene;
    m->cameraX = in.cameraX;
    m->cameraY = in.cameraY;
    m->bg2X = in.bg2X;
    m->bg2Y = in.bg2Y;
    m->bg3X = in.bg3X;
    m->bg3Y = in.bg3Y;
    m->captionX = in.captionX;
    m->captionY = in.captionY;
    for (const Obj& o : in.objects) {
      int32_t pid = QvMotionObjectPush(m, o.id, o.x, o.y);
      if (pid >= kQvMotionFirstObjectId) {
        m->objectSubX[pid - kQvMotionFirstObjectId] = o.wordX;
        m->objectSubY[pid - kQvMotionFirstObjectId] = o.wordY;
      }
    }
    if (in.attached) {
      m->attached = 1;
      m->attachCameraX = in.cameraX + in.attach_dx;
      m->attachCameraY = in.cameraY;
      m->attachSubX = in.sub_x;
      m->attachSubY = in.sub_y;
    }
    m->valid = in.valid;
    QvMotionFit(m);
    return m;
  }
  QvMotionRecord* Camera(int32_t x, int32_t y = 0) {
    FrameIn in;
    in.cameraX = x;
    in.cameraY = y;
    return Frame(in);
  }
};

// One pixel every other frame: whole jumps while the history is short, then
// the history's slope (8/17.5, then exactly 1/2, then 20/42) at six frames on.
TEST_F(MotionFit, CameraOnePixelEveryOtherFrameSettlesToHalfAPixel) {
  const double want[] = {0, 0, 1, 1, 2, 2, 2.5, 2.5 + 20.0 / 42.0};
  for (int f = 0; f < 8; f++) {
    QvMotionRecord* m = Camera(f / 2, 7);
    EXPECT_EQ(m->fitted, 1);
    EXPECT_NEAR(m->fitCameraX, want[f], 1e-9) << "frame " << f;
    EXPECT_DOUBLE_EQ(m->fitCameraY, 7);
  }
  double last = QvMotionCurrent()->fitCameraX;
  for (int f = 8; f < 60; f++) {
    QvMotionRecord* m = Camera(f / 2, 7);
    EXPECT_NEAR(m->fitCameraX - last, 0.5, 0.03) << "frame " << f;
    EXPECT_LE(m->fitCameraX, double(f / 2));
    EXPECT_GT(m->fitCameraX, double(f / 2) - 1);
    last = m->fitCameraX;
  }
  EXPECT_EQ(QvMotionFitHistoryLength(), kQvMotionFitFrames);
}

TEST_F(MotionFit, WholePixelScrollStaysOnWholePixels) {
  for (int f = 0; f < 40; f++) {
    QvMotionRecord* m = Camera(3 * f, -2 * f);
    EXPECT_DOUBLE_EQ(m->fitCameraX, 3.0 * f);
    EXPECT_DOUBLE_EQ(m->fitCameraY, -2.0 * f);
  }
}

// The sixteenth-pixel camera gives the speed before the history could.
TEST_F(MotionFit, AttachedCameraTakesTheSixteenthPixelHint) {
  const double want[] = {0, 0, 0.5, 1, 1.5, 2};
  for (int f = 0; f < 6; f++) {
    FrameIn in;
    in.sub_x = 8 * f;
    in.cameraX = in.sub_x >> 4;
    in.attached = 1;
    EXPECT_NEAR(Frame(in)->fitCameraX, want[f], 1e-9) << "frame " << f;
  }
}

// A whole-pixel hint counts as still; a hint whose integer step disagrees
// with the camera's is not taken (the history alone: whole jumps).
TEST_F(MotionFit, CameraHintRefusedWhenWholeOrDisagreeing) {
  for (int f = 0; f < 5; f++) {
    FrameIn in;
    in.cameraX = f;
    in.sub_x = 16 * f;
    in.attached = 1;
    EXPECT_DOUBLE_EQ(Frame(in)->fitCameraX, f);
  }
  QvMotionFitTestReset();
  const double want[] = {0, 0, 1, 1, 2};
  for (int f = 0; f < 5; f++) {
    FrameIn in;
    in.cameraX = f / 2;
    in.sub_x = 8 * f;
    in.attach_dx = f;  // the attach camera steps otherwise than the camera
    in.attached = 1;
    EXPECT_NEAR(Frame(in)->fitCameraX, want[f], 1e-9) << "frame " << f;
  }
}

TEST_F(MotionFit, LayerFixedOnTheMapKeepsItsIntegerAbsolutePosition) {
  bool fractional = false;
  for (int f = 0; f < 20; f++) {
    FrameIn in;
    in.cameraX = f / 2;
    in.bg2X = 100 - in.cameraX;
    in.bg3Y = -40;
    QvMotionRecord* m = Frame(in);
    EXPECT_NEAR(m->fitBg2X + m->fitCameraX, 100, 1e-9) << "frame " << f;
    EXPECT_DOUBLE_EQ(m->fitBg3Y, -40);
    if (std::fabs(m->fitBg2X - std::round(m->fitBg2X)) > 0.1) fractional = true;
  }
  EXPECT_TRUE(fractional);
  // Frame 6: camera 3 fitted 2.5, so the offset 97 is fitted 97.5.
  QvMotionFitTestReset();
  QvMotionRecord* m = nullptr;
  for (int f = 0; f < 7; f++) {
    FrameIn in;
    in.cameraX = f / 2;
    in.bg2X = 100 - in.cameraX;
    m = Frame(in);
  }
  EXPECT_NEAR(m->fitBg2X, 97.5, 1e-9);
}

// A layer scrolling on its own with a still camera: its absolute position is
// fitted like the camera would be.
TEST_F(MotionFit, LayerScrollingOnItsOwnIsFittedByTheHistory) {
  const double want[] = {0, 0, 1, 1, 2, 2, 2.5, 2.5 + 20.0 / 42.0};
  for (int f = 0; f < 8; f++) {
    FrameIn in;
    in.cameraX = 50;
    in.bg3X = f / 2;
    in.captionY = f / 2;
    QvMotionRecord* m = Frame(in);
    EXPECT_NEAR(m->fitBg3X, want[f], 1e-9) << "frame " << f;
    EXPECT_NEAR(m->fitCaptionY, want[f], 1e-9) << "frame " << f;
  }
}

struct JumpCase {
  int channel;  // 0 camera x, 1 BG3 y, 2 caption x
  int32_t step;
  bool restarts;
};

class MotionFitJump : public MotionFit, public ::testing::WithParamInterface<JumpCase> {};

TEST_P(MotionFitJump, MoreThan32PixelsRestartsTheHistory) {
  const JumpCase& c = GetParam();
  auto make = [&](int32_t v) {
    FrameIn in;
    in.cameraX = c.channel == 0 ? v : 10;
    in.bg3Y = c.channel == 1 ? v : 0;
    in.captionX = c.channel == 2 ? v : 0;
    return in;
  };
  for (int f = 0; f < 8; f++) Frame(make(f / 2));
  ASSERT_EQ(QvMotionFitHistoryLength(), 8);
  QvMotionRecord* m = Frame(make(3 + c.step));
  EXPECT_EQ(QvMotionFitHistoryLength(), c.restarts ? 1 : 9);
  EXPECT_EQ(m->fitted, 1);
  if (c.restarts) {
    // Estimators cleared too: the fit starts at the integer position.
    EXPECT_DOUBLE_EQ(m->fitCameraX, m->cameraX);
    EXPECT_DOUBLE_EQ(m->fitBg3Y, m->bg3Y);
    EXPECT_DOUBLE_EQ(m->fitCaptionX, m->captionX);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, MotionFitJump,
                         ::testing::Values(JumpCase{0, 32, false}, JumpCase{0, 33, true}, JumpCase{0, -32, false},
                                           JumpCase{0, -33, true}, JumpCase{1, 33, true}, JumpCase{2, -33, true},
                                           JumpCase{1, 32, false}));

TEST_F(MotionFit, SceneChangeStartsTheHistoryAnew) {
  for (int f = 0; f < 5; f++) Camera(f);
  EXPECT_EQ(QvMotionFitHistoryLength(), 5);
  FrameIn in;
  in.cameraX = 5;
  in.scene = 0x0456;
  Frame(in);
  EXPECT_EQ(QvMotionFitHistoryLength(), 1);
  in.cameraX = 6;
  Frame(in);
  EXPECT_EQ(QvMotionFitHistoryLength(), 2);
}

// The estimators start anew with the history: the last location's smoothed
// camera and layer positions must not pull the new location's fit off its
// integer positions.
TEST_F(MotionFit, SceneChangeStartsTheEstimatorsAnew) {
  for (int f = 0; f < 14; f++) {
    FrameIn in;
    in.cameraX = 1000 + f / 2;
    in.captionY = f / 2;
    in.bg3X = 7;
    Frame(in);
  }
  FrameIn in;
  in.scene = 0x0777;
  in.cameraX = 50;
  in.captionY = 3;
  in.bg3X = 7;
  for (int f = 0; f < 3; f++) {
    QvMotionRecord* m = Frame(in);
    EXPECT_DOUBLE_EQ(m->fitCameraX, 50) << "frame " << f;
    EXPECT_DOUBLE_EQ(m->fitCaptionY, 3) << "frame " << f;
    EXPECT_DOUBLE_EQ(m->fitBg3X, 7) << "frame " << f;
  }
}

// Layer moving a whole pixel a frame on the map under a camera moving half a
// pixel a frame: the absolute positions have no usable slope (whole) but the
// offsets do, so the offset is fitted on its own, started at the last fitted
// absolute position minus the fitted camera (4 - 2 at frame 5, then the
// slope 9.5/17.5 of 0,1,1,2,2,3), and kept because it lies within 0.999 of
// the integer one.
TEST_F(MotionFit, LayerOffsetFittedOnItsOwnStartsAtTheLastAbsolute) {
  const double want_offset[] = {0, 1, 1, 2, 2, 2 + 9.5 / 17.5};
  QvMotionRecord* m = nullptr;
  for (int f = 0; f < 6; f++) {
    FrameIn in;
    in.cameraX = f / 2;
    in.bg2X = f - f / 2;
    m = Frame(in);
    EXPECT_NEAR(m->fitBg2X, want_offset[f], 1e-9) << "frame " << f;
  }
  for (int f = 6; f < 30; f++) {
    FrameIn in;
    in.cameraX = f / 2;
    in.bg2X = f - f / 2;
    m = Frame(in);
    double fitted_abs = m->fitBg2X + m->fitCameraX, abs = m->bg2X + m->cameraX;
    EXPECT_LE(std::fabs(fitted_abs - abs), 0.999) << "frame " << f;
    EXPECT_LE(std::fabs(m->fitBg2X - m->bg2X), 0.999) << "frame " << f;
  }
}

TEST_F(MotionFit, HistoryHoldsAtMost32Frames) {
  for (int f = 0; f < 50; f++) Camera(f / 3);
  EXPECT_EQ(QvMotionFitHistoryLength(), 32);
}

// The pipeline leaves a frame without a picture (or in a battle) invalid: it
// keeps its integer positions, stays unfitted and breaks the history.
TEST_F(MotionFit, InvalidRecordStaysUnfittedAndClearsTheHistory) {
  for (int f = 0; f < 8; f++) Camera(f / 2);
  FrameIn in;
  in.valid = 0;
  in.cameraX = 4;
  in.cameraY = 9;
  in.bg2X = -3;
  in.bg3Y = 11;
  in.captionX = 21;
  in.captionY = -8;
  in.objects = {{5, 12, 13}};
  QvMotionRecord* m = Frame(in);
  EXPECT_EQ(m->picture, nullptr);
  EXPECT_EQ(m->fitted, 0);
  EXPECT_DOUBLE_EQ(m->fitCameraX, 4);
  EXPECT_DOUBLE_EQ(m->fitCameraY, 9);
  EXPECT_DOUBLE_EQ(m->fitBg2X, -3);
  EXPECT_DOUBLE_EQ(m->fitBg3Y, 11);
  EXPECT_DOUBLE_EQ(m->fitCaptionX, 21);
  EXPECT_DOUBLE_EQ(m->fitCaptionY, -8);
  EXPECT_DOUBLE_EQ(m->fitObjectX[0], 12);
  EXPECT_DOUBLE_EQ(m->fitObjectY[0], 13);
  EXPECT_EQ(QvMotionFitHistoryLength(), 0);
  m = Camera(4, 9);
  EXPECT_EQ(QvMotionFitHistoryLength(), 1);
  EXPECT_DOUBLE_EQ(m->fitCameraX, 4);
}

TEST_F(MotionFit, ObjectOnItsOwnIsFittedFromItsHistory) {
  const double want[] = {0, 0, 1, 1, 2, 2, 2.5, 2.5 + 20.0 / 42.0};
  for (int f = 0; f < 8; f++) {
    FrameIn in;
    in.cameraX = 30;
    in.objects = {{5, 100 + f / 2, 40}};
    QvMotionRecord* m = Frame(in);
    EXPECT_NEAR(m->fitObjectX[0], 100 + want[f], 1e-9) << "frame " << f;
    EXPECT_DOUBLE_EQ(m->fitObjectY[0], 40);
  }
}

TEST_F(MotionFit, ObjectWithSubPixelWordsTakesTheirSpeed) {
  const double want[] = {0, 0, 0.5, 1, 1.5, 2};
  for (int f = 0; f < 6; f++) {
    FrameIn in;
    uint32_t wy = 0x0400;
    in.objects = {{3, 8 * f >> 4, int32_t(wy >> 4), uint32_t(8 * f), wy}};
    QvMotionRecord* m = Frame(in);
    EXPECT_NEAR(m->fitObjectX[0], want[f], 1e-9) << "frame " << f;
    EXPECT_DOUBLE_EQ(m->fitObjectY[0], 64);
  }
}

// A word step that disagrees with the integer step (or a word missing) gives
// no hint: the history's whole jumps.
TEST_F(MotionFit, ObjectWordsThatDisagreeGiveNoHint) {
  const double want[] = {0, 0, 1, 1, 2};
  for (int f = 0; f < 5; f++) {
    FrameIn in;
    in.objects = {{3, f / 2, 0, uint32_t(8 * f + 8), 0}, {4, f / 2, 0}};
    QvMotionRecord* m = Frame(in);
    EXPECT_NEAR(m->fitObjectX[0], want[f], 1e-9) << "frame " << f;
    EXPECT_NEAR(m->fitObjectX[1], want[f], 1e-9) << "frame " << f;
  }
}

TEST_F(MotionFit, ObjectMovingWithTheCameraTakesTheCameraFraction) {
  QvMotionRecord* m = nullptr;
  for (int f = 0; f < 7; f++) {
    FrameIn in;
    in.cameraX = f / 2;
    in.cameraY = f / 2;
    in.objects = {{9, 120 + f / 2, 80 + f / 2}};
    m = Frame(in);
  }
  EXPECT_NEAR(m->fitCameraX, 2.5, 1e-9);
  EXPECT_NEAR(m->fitObjectX[0], 123 - 0.5, 1e-9);
  EXPECT_NEAR(m->fitObjectY[0], 83 - 0.5, 1e-9);
}

// Two slots with one id: the second takes the first one's offsets; ids above
// 2047 and negative ids keep their integer positions.
TEST_F(MotionFit, RepeatedAndOutOfRangeIdsAreNeutral) {
  QvMotionRecord* m = nullptr;
  for (int f = 0; f < 7; f++) {
    FrameIn in;
    in.objects = {{7, f / 2, 0}, {7, 50 + f / 2, 9}, {2048, f / 2, 0}, {-1, f / 2, 0}};
    m = Frame(in);
  }
  EXPECT_NEAR(m->fitObjectX[0], 2.5, 1e-9);
  EXPECT_NEAR(m->fitObjectX[1], 52.5, 1e-9);
  EXPECT_DOUBLE_EQ(m->fitObjectY[1], 9);
  EXPECT_DOUBLE_EQ(m->fitObjectX[2], 3);
  EXPECT_DOUBLE_EQ(m->fitObjectX[3], 3);
}

TEST_F(MotionFit, ObjectJumpOrMissedFrameRestartsItsHistory) {
  for (int f = 0; f < 7; f++) {
    FrameIn in;
    in.objects = {{1, f / 2, 0}, {2, f / 2, 0}};
    Frame(in);
  }
  FrameIn in;
  in.objects = {{1, 3 + 33, 0}};  // id 2 is missing from this frame
  EXPECT_DOUBLE_EQ(Frame(in)->fitObjectX[0], 36);
  in.objects = {{1, 36, 0}, {2, 3, 0}};
  QvMotionRecord* m = Frame(in);
  EXPECT_DOUBLE_EQ(m->fitObjectX[0], 36);
  EXPECT_DOUBLE_EQ(m->fitObjectX[1], 3);
}

TEST_F(MotionFit, NullRecordIsIgnored) {
  uint32_t g = QvMotionFitGeneration();
  QvMotionFit(nullptr);
  EXPECT_EQ(QvMotionFitGeneration(), g);
}

TEST_F(MotionFit, TraceLinesAsPrinted) {
  QvTestEnv env("QV_MOTFITTRACE", "2");
  QvMotionFitTestReset();
  FrameIn in;
  in.cameraX = 10;
  in.cameraY = 20;
  in.bg3X = 4;
  in.bg3Y = -5;
  in.attached = 1;
  in.sub_x = 163;
  in.sub_y = 327;
  in.objects = {{6, 70, 80, 0x0461, 0xFFFFFFFFu}};
  testing::internal::CaptureStdout();
  Frame(in);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "motfit: g1 n1 cam 10,20 q 10.000,20.000 st 00 | bg3 14,15 q3 14.000,15.000 st 00 | e 1 163,327\n"
            "motobj: g1 k6 at 70,80 q 70.0000,80.0000 w 1121,-1\n");
}

struct ShiftCase {
  double prev_fit, new_fit;
  int32_t integer, d;
  double t, want;
};

class MotionShift : public MotionFit, public ::testing::WithParamInterface<ShiftCase> {};

TEST_P(MotionShift, FittedDisplacementOrThePlainOne) {
  const ShiftCase& c = GetParam();
  QvMotionRecord* prev = QvMotionRecordAt(0);
  QvMotionRecord* m = QvMotionRecordAt(1);
  QvMotionBegin(prev, 256);
  QvMotionBegin(m, 256);
  prev->fitted = m->fitted = 1;
  prev->fitCameraX = prev->fitCameraY = c.prev_fit;
  m->fitCameraX = m->fitCameraY = c.new_fit;
  m->cameraX = m->cameraY = c.integer;
  QvMotionObjectPush(prev, 1, 0, 0);
  QvMotionObjectPush(prev, 2, 0, 0);
  QvMotionObjectPush(m, 2, c.integer, c.integer);
  prev->fitObjectX[1] = prev->fitObjectY[1] = c.prev_fit;
  m->fitObjectX[0] = m->fitObjectY[0] = c.new_fit;
  double x = 99, y = 99;
  QvMotionCameraShift(m, prev, c.t, c.d, c.d, &x, &y);
  EXPECT_NEAR(x, c.want, 1e-9);
  EXPECT_NEAR(y, c.want, 1e-9);
  QvMotionObjectShift(m, 0, prev, 1, c.t, c.d, c.d, &x, &y);
  EXPECT_NEAR(x, c.want, 1e-9);
  EXPECT_NEAR(y, c.want, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MotionShift,
    ::testing::Values(ShiftCase{2.5, 2.976, 3, 0, 0.5, 0.238 + 2.5 - 3},  // fitted: (n - p) t + p - i
                      ShiftCase{2.5, 3.0, 3, 1, 0.0, -0.5}, ShiftCase{2.5, 3.0, 3, 1, 1.0, 0.0},
                      ShiftCase{0.0, 5.0, 5, 2, 0.25, -2 * 0.75},     // |n - p - d| = 3: plain
                      ShiftCase{0.0, 40.0, 40, 40, 0.0, -40},        // |p - i| = 40: plain
                      ShiftCase{2.5, 3.0, 3, 1, 2.0, 0.0},           // t beyond 1 taken as 1
                      ShiftCase{2.5, 3.0, 3, 1, -1.0, -0.5}));       // t below 0 taken as 0

TEST_F(MotionFit, ShiftIsPlainWhenUnfittedSwitchedOffOrSlotMissing) {
  QvMotionRecord* prev = QvMotionRecordAt(0);
  QvMotionRecord* m = QvMotionRecordAt(1);
  QvMotionBegin(prev, 256);
  QvMotionBegin(m, 256);
  prev->fitted = m->fitted = 1;
  prev->fitCameraX = 2.5;
  m->fitCameraX = 3.25;
  m->cameraX = 3;
  QvMotionObjectPush(prev, 1, 0, 0);
  QvMotionObjectPush(m, 1, 3, 0);
  prev->fitObjectX[0] = 2.5;
  m->fitObjectX[0] = 3.25;
  double x = 0, y = 0;
  QvMotionCameraShift(m, prev, 0.5, 1, 0, &x, &y);
  EXPECT_NEAR(x, 0.375 + 2.5 - 3, 1e-9);
  QvMotionFitOffSet(1);
  QvMotionCameraShift(m, prev, 0.5, 1, 0, &x, &y);
  EXPECT_NEAR(x, -0.5, 1e-9);
  QvMotionObjectShift(m, 0, prev, 0, 0.5, 1, 0, &x, &y);
  EXPECT_NEAR(x, -0.5, 1e-9);
  QvMotionFitOffSet(0);
  const int32_t bad[][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {96, 0}, {0, 1000}};
  for (const auto& b : bad) {
    QvMotionObjectShift(m, b[0], prev, b[1], 0.5, 1, 0, &x, &y);
    EXPECT_NEAR(x, -0.5, 1e-9) << b[0] << "," << b[1];
  }
  prev->fitted = 0;
  QvMotionCameraShift(m, prev, 0.5, 1, 0, &x, &y);
  EXPECT_NEAR(x, -0.5, 1e-9);
  QvMotionCameraShift(m, nullptr, 0.5, 1, 0, &x, &y);
  EXPECT_NEAR(x, -0.5, 1e-9);
  QvMotionCameraShift(nullptr, nullptr, 0.5, 4, -2, nullptr, &y);
  EXPECT_NEAR(y, 1.0, 1e-9);
}

}  // namespace
