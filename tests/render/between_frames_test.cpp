#include "render/between_frames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "render/motion_fit.h"
#include "render/motion_record.h"
#include "render/window_bakes.h"
#include "support/motion_pair.h"

namespace {

// A horizontal ramp (4 per column) with the row in green: linear, so the
// frame half-way along a pan is the average of its neighbours exactly.
void Ramp(int32_t column, int32_t row, uint8_t rgb[3]) {
  rgb[0] = uint8_t(4 * column);
  rgb[1] = uint8_t(row);
  rgb[2] = 0x40;
}

void Grey80(int32_t, int32_t, uint8_t rgb[3]) { rgb[0] = rgb[1] = rgb[2] = 80; }
void Grey160(int32_t, int32_t, uint8_t rgb[3]) { rgb[0] = rgb[1] = rgb[2] = 160; }

enum Method { kNative, kShift };

class BetweenFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    QvMotionFitTestReset();
    QvTestMotionPairBegin(&pair, 32);
    QvTestMotionPairCanvas(&pair, 2, 64, 224, Ramp);
    // The location's background picture is the same ramp.
    for (QvMotionRecord* m : {pair.newest, pair.previous}) {
      m->picture = pair.canvas[2].data();
      m->picture_width = 64;
      m->picture_height = 224;
    }
  }
  void Pan(int32_t from, int32_t to) {
    pair.previous->camera_x = from;
    pair.newest->camera_x = to;
    pair.newest->picture_camera_x = to;
    pair.previous->picture_camera_x = from;
  }
  size_t Bytes(int32_t d) const { return 3 * size_t(pair.width) * size_t(d) * 224 * size_t(d); }
  std::vector<uint8_t> Draw(Method method, int32_t b, int32_t d, int* result = nullptr) {
    std::vector<uint8_t> out(Bytes(d), 0xAB);
    int r = method == kNative ? QvMotionInterpolateParallel(pair.newest, pair.previous, pair.picture.data(),
                                                            pair.width, b, d, out.data())
                              : QvMotionInterpolate(pair.newest, pair.previous, pair.picture.data(), pair.width, b,
                                                    d, out.data());
    if (result) *result = r;
    return out;
  }
  std::vector<uint8_t> Scaled(int32_t d) {
    std::vector<uint8_t> out(Bytes(d), 0);
    QvMotionScaleCopy(pair.picture.data(), pair.width, d, out.data());
    return out;
  }
  const uint8_t* At(const std::vector<uint8_t>& out, int32_t d, int32_t x, int32_t y) const {
    return &out[3 * (size_t(y) * size_t(pair.width) * size_t(d) + size_t(x))];
  }
  QvTestMotionPair pair;
};

struct PanCase {
  Method method;
  int32_t d;
};

class BetweenFramesPan : public BetweenFrames, public ::testing::WithParamInterface<PanCase> {};

TEST_P(BetweenFramesPan, HalfWayIsTheAverageOfItsNeighboursAndTheRampAtTheMiddleCamera) {
  const PanCase c = GetParam();
  Pan(10, 12);
  QvTestMotionPairPicture(&pair);
  std::vector<uint8_t> before = Draw(c.method, 0, c.d);
  std::vector<uint8_t> middle = Draw(c.method, 128, c.d);
  // Without the fit the pixel shift does not draw t = 1: the newest picture stands for it.
  std::vector<uint8_t> after = c.method == kNative ? Draw(c.method, 256, c.d) : Scaled(c.d);
  ASSERT_EQ(middle.size(), Bytes(c.d));
  for (size_t i = 0; i < middle.size(); i++)
    ASSERT_EQ(int(middle[i]), (int(before[i]) + int(after[i])) / 2) << "byte " << i;
  for (int32_t y = 0; y < 224 * c.d; y += 37)
    for (int32_t x = 0; x < pair.width * c.d; x++)
      ASSERT_EQ(At(middle, c.d, x, y)[0], uint8_t(4 * (11 + x / c.d))) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Methods, BetweenFramesPan,
                         ::testing::Values(PanCase{kNative, 1}, PanCase{kNative, 2}, PanCase{kShift, 1},
                                           PanCase{kShift, 2}),
                         [](const auto& info) {
                           return std::string(info.param.method == kNative ? "Native" : "Shift") + "Scale" +
                                  std::to_string(info.param.d);
                         });

TEST_F(BetweenFrames, TheNewestFrameWithoutTheFitIsTheNewestPictureScaled) {
  Pan(10, 12);
  pair.newest->object_count = 0;
  int32_t slot = QvMotionObjectPush(pair.newest, 5, 24, 100);
  QvMotionObjectPush(pair.previous, 5, 20, 100);
  QvTestMotionPairBlock(pair.newest, 8, 100, 3, slot, 250, 0, 250);
  QvTestMotionPairPicture(&pair);
  int r = -1;
  EXPECT_EQ(Draw(kNative, 256, 2, &r), Scaled(2));
  EXPECT_NE(r, 0);
  EXPECT_EQ(Draw(kShift, 256, 2, &r), Scaled(2));
  EXPECT_EQ(r, 0);
}

class BetweenFramesMethod : public BetweenFrames, public ::testing::WithParamInterface<Method> {};

TEST_P(BetweenFramesMethod, AnObjectMovesHalfItsStepAndItsOldPlaceShowsTheLayer) {
  Pan(0, 0);
  int32_t slot = QvMotionObjectPush(pair.newest, 5, 24, 100);
  QvMotionObjectPush(pair.previous, 5, 20, 100);
  QvTestMotionPairBlock(pair.newest, 8, 100, 2, slot, 250, 0, 250);
  QvTestMotionPairPicture(&pair);
  std::vector<uint8_t> out = Draw(GetParam(), 128, 1);
  for (int32_t y = 100; y <= 101; y++) {
    for (int32_t x = 6; x <= 7; x++) EXPECT_EQ(At(out, 1, x, y)[0], 250) << x << "," << y;
    for (int32_t x = 8; x <= 9; x++) {
      EXPECT_EQ(At(out, 1, x, y)[0], uint8_t(4 * x)) << x << "," << y;
      EXPECT_EQ(At(out, 1, x, y)[1], uint8_t(y));
    }
  }
  EXPECT_EQ(At(out, 1, 5, 100)[0], 20);
}

TEST_P(BetweenFramesMethod, TheDialogueBoxNeverMoves) {
  Pan(10, 12);
  QvTestMotionPairPicture(&pair);
  for (int32_t y = 50; y < 54; y++)
    for (int32_t x = 4; x < 8; x++) {
      pair.newest->ids[size_t(y) * 32 + size_t(x)] = 0;
      memset(&pair.picture[3 * (size_t(y) * 32 + size_t(x))], 9, 3);
    }
  std::vector<uint8_t> out = Draw(GetParam(), 128, 2);
  for (int32_t y = 100; y < 108; y++)
    for (int32_t x = 8; x < 16; x++) {
      EXPECT_EQ(At(out, 2, x, y)[0], 9) << x << "," << y;
      EXPECT_EQ(At(out, 2, x, y)[2], 9);
    }
  // Beside it the ramp has moved.
  EXPECT_EQ(At(out, 2, 16, 100)[0], uint8_t(4 * (11 + 8)));
}

TEST_P(BetweenFramesMethod, ARecordThatIsNotValidLeavesTheNewestPictureAsItIs) {
  Pan(10, 12);
  QvTestMotionPairPicture(&pair);
  pair.previous->valid = 0;
  int r = -1;
  std::vector<uint8_t> out = Draw(GetParam(), 128, 2, &r);
  EXPECT_EQ(r, 0);
  if (GetParam() == kShift) EXPECT_EQ(out, Scaled(2));
  else EXPECT_EQ(out, std::vector<uint8_t>(Bytes(2), 0xAB));
}

INSTANTIATE_TEST_SUITE_P(Methods, BetweenFramesMethod, ::testing::Values(kNative, kShift),
                         [](const auto& info) { return std::string(info.param == kNative ? "Native" : "Shift"); });

TEST_F(BetweenFrames, AnObjectMissingBeforeMovesWithTheCameraNativelyAndStaysInTheShift) {
  Pan(10, 12);
  int32_t slot = QvMotionObjectPush(pair.newest, 5, 24, 100);
  QvMotionObjectPush(pair.previous, 6, 24, 100);
  QvTestMotionPairBlock(pair.newest, 8, 100, 2, slot, 250, 0, 250);
  QvTestMotionPairPicture(&pair);
  std::vector<uint8_t> native = Draw(kNative, 128, 1);
  std::vector<uint8_t> shift = Draw(kShift, 128, 1);
  EXPECT_NE(At(native, 1, 8, 100)[0], 250);
  EXPECT_EQ(At(native, 1, 9, 100)[0], 250);
  EXPECT_EQ(At(native, 1, 10, 100)[0], 250);
  EXPECT_EQ(At(shift, 1, 8, 100)[0], 250);
  EXPECT_EQ(At(shift, 1, 9, 100)[0], 250);
  EXPECT_NE(At(shift, 1, 10, 100)[0], 250);
}

TEST_F(BetweenFrames, HalvedAdditionMixesTheSubLayerIntoTheMainOne) {
  Pan(0, 0);
  QvTestMotionPairCanvas(&pair, 2, 64, 224, Grey80);
  QvTestMotionPairCanvas(&pair, 1, 64, 224, Grey160);
  pair.layers.main_layers = 1;
  pair.layers.sub_layers = 2;
  pair.layers.maths_layers = 1;
  pair.layers.half = 1;
  QvTestMotionPairPicture(&pair);
  std::vector<uint8_t> out = Draw(kNative, 128, 1);
  // (80 / 8 + 160 / 8) / 2 = 15, widened to 123.
  EXPECT_EQ(At(out, 1, 3, 3)[0], 123);
  pair.newest->brightness = 5;
  out = Draw(kNative, 128, 1);
  EXPECT_EQ(At(out, 1, 3, 3)[0], 123 * 5 / 15);
}

TEST_F(BetweenFrames, TheBgWindowTakesBg1OffTheMainScreen) {
  Pan(0, 0);
  QvTestMotionPairCanvas(&pair, 2, 64, 224, Grey80);
  pair.layers.backdrop_rgb[0] = 33;
  QvTestMotionPairPicture(&pair);
  static QvFrameWindows fw{};
  fw.bg_on = 1;
  for (int y = 0; y < 224; y++) {
    fw.bg_left[y] = 4;
    fw.bg_right[y] = 7;
  }
  pair.newest->frame_windows = &fw;
  std::vector<uint8_t> out = Draw(kNative, 128, 1);
  EXPECT_EQ(At(out, 1, 3, 10)[0], 80);
  EXPECT_EQ(At(out, 1, 4, 10)[0], 33);
  EXPECT_EQ(At(out, 1, 7, 10)[0], 33);
  EXPECT_EQ(At(out, 1, 8, 10)[0], 80);
}

struct BadCase {
  const char* name;
  void (*spoil)(QvTestMotionPair*);
};

class BetweenFramesBad : public BetweenFrames, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BetweenFramesBad, TheNativeRedrawRefusesAndTheShiftScales) {
  Pan(10, 12);
  QvTestMotionPairPicture(&pair);
  GetParam().spoil(&pair);
  int r = -1;
  EXPECT_EQ(Draw(kNative, 128, 2, &r), std::vector<uint8_t>(Bytes(2), 0xAB));
  EXPECT_EQ(r, 0);
  EXPECT_EQ(Draw(kShift, 128, 2, &r), Scaled(2));
  EXPECT_EQ(r, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BetweenFramesBad,
    ::testing::Values(BadCase{"NoPrevious", [](QvTestMotionPair* p) { p->previous = nullptr; }},
                      BadCase{"NoNewest", [](QvTestMotionPair* p) { p->newest = nullptr; }},
                      BadCase{"WidthChange", [](QvTestMotionPair* p) { QvMotionBegin(p->previous, 31), p->previous->valid = 1, p->previous->scene_id = 0x0101; }},
                      BadCase{"NewestWidthChange", [](QvTestMotionPair* p) { p->newest->width = 33; }},
                      BadCase{"OtherScene", [](QvTestMotionPair* p) { p->previous->scene_id = 0x0102; }},
                      BadCase{"CameraJumpX", [](QvTestMotionPair* p) { p->previous->camera_x = 12 - 33; }},
                      BadCase{"CameraJumpY", [](QvTestMotionPair* p) { p->previous->camera_y = 33; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BetweenFrames, AThirtyTwoPixelPanIsStillDrawn) {
  Pan(10, 42);
  QvTestMotionPairPicture(&pair);
  int r = 0;
  std::vector<uint8_t> out = Draw(kNative, 128, 1, &r);
  EXPECT_NE(r, 0);
  EXPECT_EQ(At(out, 1, 0, 0)[0], uint8_t(4 * 26));
  Draw(kShift, 128, 1, &r);
  EXPECT_EQ(r, 1);
}

TEST_F(BetweenFrames, NoPictureOrOutputDrawsNothing) {
  Pan(10, 12);
  std::vector<uint8_t> out(Bytes(1), 0xAB);
  EXPECT_EQ(QvMotionInterpolate(pair.newest, pair.previous, nullptr, 32, 128, 1, out.data()), 0);
  EXPECT_EQ(QvMotionInterpolateParallel(pair.newest, pair.previous, nullptr, 32, 128, 1, out.data()), 0);
  EXPECT_EQ(QvMotionInterpolate(pair.newest, pair.previous, pair.picture.data(), 32, 128, 1, nullptr), 0);
  EXPECT_EQ(QvMotionInterpolateParallel(pair.newest, pair.previous, pair.picture.data(), 32, 128, 0, out.data()), 0);
  QvMotionScaleCopy(pair.picture.data(), 0, 2, out.data());
  EXPECT_EQ(out, std::vector<uint8_t>(Bytes(1), 0xAB));
}

TEST_F(BetweenFrames, PixelListEntriesOutsideTheFrameAreClipped) {
  Pan(0, 0);
  int32_t slot = QvMotionObjectPush(pair.newest, 5, 24, 100);
  QvMotionObjectPush(pair.previous, 5, 20, 100);
  QvMotionPixelPushRgb(pair.newest, -3000, -3000, 1, 2, 3, slot);
  QvMotionPixelPushRgb(pair.newest, 31, 223, 250, 2, 3, slot);
  QvMotionPixelPushRgb(pair.newest, 32000, 32000, 1, 2, 3, slot);
  QvTestMotionPairPicture(&pair);
  for (Method m : {kNative, kShift}) {
    std::vector<uint8_t> out = Draw(m, 128, 2);
    EXPECT_EQ(At(out, 2, 58, 446)[0], 250);  // moved back half its 4-pixel step
    EXPECT_EQ(At(out, 2, 59, 447)[0], 250);
  }
}

}  // namespace
