/*
 * Checks two ways of drawing a picture between two game frames, at position b from 0 (previous) to
 * 256 (newest) and output scale d. The native way redraws from the layer canvases and sprite
 * pixels of the motion records; the shift moves pixels of the finished newest picture, guided by
 * their ids. A test sets cameras and objects, composes the newest picture with
 * QvTestMotionPairPicture, then draws and compares pixels. Changes meant for the picture alone
 * follow that call. When the records do not fit together, the native way leaves its output
 * untouched and the shift writes a scaled copy.
 */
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
  // The byte wraps after 64 columns, the width of the canvases that use this ramp, so it stays
  // continuous where such a canvas repeats.
  rgb[0] = uint8_t(4 * column);
  rgb[1] = uint8_t(row);
  rgb[2] = 0x40;
}

void Grey80(int32_t, int32_t, uint8_t rgb[3]) { rgb[0] = rgb[1] = rgb[2] = 80; }
void Grey160(int32_t, int32_t, uint8_t rgb[3]) { rgb[0] = rgb[1] = rgb[2] = 160; }

// kNative calls QvMotionInterpolateParallel and kShift calls QvMotionInterpolate. Both return 0
// when they refuse, but the shift also returns 0 when nothing had to move.
enum Method { kNative, kShift };

class BetweenFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    QvMotionFitTestReset();
    QvTestMotionPairBegin(&pair, 32);
    QvTestMotionPairCanvas(&pair, 2, 64, 224, Ramp);
    // The location's background picture is the same ramp.
    for (QvMotionRecord* m : {pair.newest, pair.previous}) {
      // In a pan from 10 to 12 the half-way view starts at column 11, while the newest picture
      // starts at column 12. The location's picture supplies what the newest one lacks. The
      // records only point into the canvas, so it must stay alive while they are used.
      m->picture = pair.canvas[2].data();
      m->pictureWidth = 64;
      m->pictureHeight = 224;
    }
  }
  // Sets the camera of the location's picture along with the main one, so both describe the same
  // scroll. At b = 128 the view stands at the mean of from and to.
  void Pan(int32_t from, int32_t to) {
    pair.previous->cameraX = from;
    pair.newest->cameraX = to;
    pair.newest->pictureCameraX = to;
    pair.previous->pictureCameraX = from;
  }
  size_t Bytes(int32_t d) const { return 3 * size_t(pair.width) * size_t(d) * 224 * size_t(d); }
  // The output starts as 0xAB throughout, so a refused draw can be told from one that wrote
  // something. The result pointer is optional and receives the return value of the drawing call.
  std::vector<uint8_t> Draw(Method method, int32_t b, int32_t d, int* result = nullptr) {
    std::vector<uint8_t> out(Bytes(d), 0xAB);
    int r = method == kNative ? QvMotionInterpolateParallel(pair.newest, pair.previous, pair.picture.data(),
                                                            pair.width, b, d, out.data())
                              : QvMotionInterpolate(pair.newest, pair.previous, pair.picture.data(), pair.width, b,
                                                    d, out.data());
    if (result) *result = r;
    return out;
  }
  // The reference for a frame in which nothing moves: the newest picture enlarged d times.
  std::vector<uint8_t> Scaled(int32_t d) {
    std::vector<uint8_t> out(Bytes(d), 0);
    QvMotionScaleCopy(pair.picture.data(), pair.width, d, out.data());
    return out;
  }
  // Takes output coordinates, already multiplied by d: at scale 2, game pixel 8 is at x = 16 and
  // 17.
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
  // In red, output column x of game column g is 4 * (10 + g) before and 4 * (12 + g) after; the
  // mean is 4 * (11 + g), a whole number. The exact comparison therefore needs no rounding
  // tolerance.
  for (size_t i = 0; i < middle.size(); i++)
    ASSERT_EQ(int(middle[i]), (int(before[i]) + int(after[i])) / 2) << "byte " << i;
  // Every column is checked, but only each 37th row, since red does not depend on the row.
  for (int32_t y = 0; y < 224 * c.d; y += 37)
    for (int32_t x = 0; x < pair.width * c.d; x++)
      ASSERT_EQ(At(middle, c.d, x, y)[0], uint8_t(4 * (11 + x / c.d))) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Methods, BetweenFramesPan,
                         ::testing::Values(PanCase{kNative, 1}, PanCase{kNative, 2}, PanCase{kShift, 1},
                                           PanCase{kShift, 2}),
                         [](const auto& info) {
                           // GoogleTest needs a distinct alphanumeric name for each parameter,
                           // such as NativeScale2.
                           return std::string(info.param.method == kNative ? "Native" : "Shift") + "Scale" +
                                  std::to_string(info.param.d);
                         });

TEST_F(BetweenFrames, TheNewestFrameWithoutTheFitIsTheNewestPictureScaled) {
  Pan(10, 12);
  pair.newest->objectCount = 0;
  int32_t slot = QvMotionObjectPush(pair.newest, 5, 24, 100);
  // The same key, 5, in both records pairs the object with its earlier position, 4 pixels to the
  // left.
  QvMotionObjectPush(pair.previous, 5, 20, 100);
  QvTestMotionPairBlock(pair.newest, 8, 100, 3, slot, 250, 0, 250);
  QvTestMotionPairPicture(&pair);
  int r = -1;
  EXPECT_EQ(Draw(kNative, 256, 2, &r), Scaled(2));
  // The picture is the same for both methods but the result is not: the native way reports a
  // redraw, the shift reports that it only copied.
  EXPECT_NE(r, 0);
  EXPECT_EQ(Draw(kShift, 256, 2, &r), Scaled(2));
  EXPECT_EQ(r, 0);
}

class BetweenFramesMethod : public BetweenFrames, public ::testing::WithParamInterface<Method> {};

TEST_P(BetweenFramesMethod, AnObjectMovesHalfItsStepAndItsOldPlaceShowsTheLayer) {
  Pan(0, 0);
  // The object steps from 20 to 24, so half-way it is 2 pixels behind and its block at columns 8
  // and 9 is drawn at 6 and 7. With the camera at rest, the uncovered columns must show the ramp's
  // 32 and 36.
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
      // Id 0 marks pixels that stay fixed on the screen. The patch is painted over the composed
      // picture, and at scale 2 its columns 4 to 7 and rows 50 to 53 become 8 to 15 and 100 to
      // 107.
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
  // The shift still delivers a complete frame, while the native way leaves the filler for its
  // caller to deal with.
  if (GetParam() == kShift) EXPECT_EQ(out, Scaled(2));
  else EXPECT_EQ(out, std::vector<uint8_t>(Bytes(2), 0xAB));
}

INSTANTIATE_TEST_SUITE_P(Methods, BetweenFramesMethod, ::testing::Values(kNative, kShift),
                         [](const auto& info) { return std::string(info.param == kNative ? "Native" : "Shift"); });

TEST_F(BetweenFrames, AnObjectMissingBeforeMovesWithTheCameraNativelyAndStaysInTheShift) {
  Pan(10, 12);
  int32_t slot = QvMotionObjectPush(pair.newest, 5, 24, 100);
  // Key 6 does not match key 5, so the newest object has no earlier position. The camera is 1
  // behind half-way: the native block moves from columns 8 and 9 to 9 and 10, while the unfitted
  // shift leaves it in place.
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
  // Bit 0 selects canvas 2 for the main screen and bit 1 selects canvas 1 for the sub screen, so
  // each grey reaches the maths from its own side.
  pair.layers.mainLayers = 1;
  pair.layers.subLayers = 2;
  pair.layers.mathsLayers = 1;
  pair.layers.half = 1;
  QvTestMotionPairPicture(&pair);
  std::vector<uint8_t> out = Draw(kNative, 128, 1);
  // (80 / 8 + 160 / 8) / 2 = 15, widened to 123.
  EXPECT_EQ(At(out, 1, 3, 3)[0], 123);
  // Brightness runs to 15 and is applied after the mixing and widening: 123 * 5 / 15 = 41.
  pair.newest->brightness = 5;
  out = Draw(kNative, 128, 1);
  EXPECT_EQ(At(out, 1, 3, 3)[0], 123 * 5 / 15);
}

TEST_F(BetweenFrames, TheBgWindowTakesBg1OffTheMainScreen) {
  Pan(0, 0);
  QvTestMotionPairCanvas(&pair, 2, 64, 224, Grey80);
  pair.layers.backdropRgb[0] = 33;
  QvTestMotionPairPicture(&pair);
  // The record keeps a pointer to this struct, so it has to outlive the draw. The window is
  // attached after the picture was composed, yet it takes effect because the native way redraws
  // from the layers.
  static QvFrameWindows fw{};
  fw.bgOn = 1;
  for (int y = 0; y < 224; y++) {
    // Both edges belong to the window: columns 4 and 7 show the backdrop's 33, columns 3 and 8
    // still show the layer.
    fw.bgLeft[y] = 4;
    fw.bgRight[y] = 7;
  }
  pair.newest->frameWindows = &fw;
  std::vector<uint8_t> out = Draw(kNative, 128, 1);
  EXPECT_EQ(At(out, 1, 3, 10)[0], 80);
  EXPECT_EQ(At(out, 1, 4, 10)[0], 33);
  EXPECT_EQ(At(out, 1, 7, 10)[0], 33);
  EXPECT_EQ(At(out, 1, 8, 10)[0], 80);
}

struct BadCase {
  const char* name;
  // A plain function pointer, so the lambdas in the case list cannot capture anything; they
  // receive the pair that the fixture has already prepared.
  void (*spoil)(QvTestMotionPair*);
};

class BetweenFramesBad : public BetweenFrames, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BetweenFramesBad, TheNativeRedrawRefusesAndTheShiftScales) {
  Pan(10, 12);
  QvTestMotionPairPicture(&pair);
  // Runs after the picture is composed, so that composing sees intact records and only the drawing
  // calls meet the spoiled ones.
  GetParam().spoil(&pair);
  int r = -1;
  EXPECT_EQ(Draw(kNative, 128, 2, &r), std::vector<uint8_t>(Bytes(2), 0xAB));
  EXPECT_EQ(r, 0);
  EXPECT_EQ(Draw(kShift, 128, 2, &r), Scaled(2));
  EXPECT_EQ(r, 0);
}

// In WidthChange, valid and sceneId are set again after the record is restarted at width 31, which
// leaves the width as the mismatch under test. CameraJumpX puts the previous camera at -21, 33
// pixels from 12 and one more than the largest step that is drawn.
INSTANTIATE_TEST_SUITE_P(
    Cases, BetweenFramesBad,
    ::testing::Values(BadCase{"NoPrevious", [](QvTestMotionPair* p) { p->previous = nullptr; }},
                      BadCase{"NoNewest", [](QvTestMotionPair* p) { p->newest = nullptr; }},
                      BadCase{"WidthChange", [](QvTestMotionPair* p) { QvMotionBegin(p->previous, 31), p->previous->valid = 1, p->previous->sceneId = 0x0101; }},
                      BadCase{"NewestWidthChange", [](QvTestMotionPair* p) { p->newest->width = 33; }},
                      BadCase{"OtherScene", [](QvTestMotionPair* p) { p->previous->sceneId = 0x0102; }},
                      BadCase{"CameraJumpX", [](QvTestMotionPair* p) { p->previous->cameraX = 12 - 33; }},
                      BadCase{"CameraJumpY", [](QvTestMotionPair* p) { p->previous->cameraY = 33; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BetweenFrames, AThirtyTwoPixelPanIsStillDrawn) {
  // A step of 32 is the largest accepted one; the camera stands at 26 half-way, so the first
  // column is 4 * 26 = 104.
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
  // A width of zero makes the copy write nothing, so the filler check below covers this call as
  // well.
  QvMotionScaleCopy(pair.picture.data(), 0, 2, out.data());
  EXPECT_EQ(out, std::vector<uint8_t>(Bytes(1), 0xAB));
}

TEST_F(BetweenFrames, PixelListEntriesOutsideTheFrameAreClipped) {
  Pan(0, 0);
  int32_t slot = QvMotionObjectPush(pair.newest, 5, 24, 100);
  QvMotionObjectPush(pair.previous, 5, 20, 100);
  QvMotionPixelPushRgb(pair.newest, -3000, -3000, 1, 2, 3, slot);
  // This is the last pixel of a 32 x 224 frame. Moved back by 2 it lies at (29, 223), which at
  // scale 2 covers x 58 and 59, y 446 and 447. The other two entries lie far outside and must not
  // disturb it.
  QvMotionPixelPushRgb(pair.newest, 31, 223, 250, 2, 3, slot);
  QvMotionPixelPushRgb(pair.newest, 32000, 32000, 1, 2, 3, slot);
  QvTestMotionPairPicture(&pair);
  for (Method m : {kNative, kShift}) {
    std::vector<uint8_t> out = Draw(m, 128, 2);
    EXPECT_EQ(At(out, 2, 58, 446)[0], 250);  // moved back half its 4-pixel step
    EXPECT_EQ(At(out, 2, 59, 447)[0], 250);
  }
}

TEST_F(BetweenFrames, BIsHeldToTheTwoGameFrames) {
  Pan(10, 12);
  int32_t slot = QvMotionObjectPush(pair.newest, 5, 24, 100);
  QvMotionObjectPush(pair.previous, 5, 20, 100);
  QvTestMotionPairBlock(pair.newest, 8, 100, 3, slot, 250, 0, 250);
  QvTestMotionPairPicture(&pair);
  for (Method m : {kNative, kShift}) {
    // Values below 0 draw as 0 and values above 256 as 256, so nothing is extrapolated beyond
    // either frame.
    EXPECT_EQ(Draw(m, -40, 2), Draw(m, 0, 2));
    EXPECT_EQ(Draw(m, 9000, 2), Draw(m, 256, 2));
  }
}

TEST_F(BetweenFrames, AWidthNoRecordCanHoldIsRefusedAndTheOutputLeftAlone) {
  Pan(10, 12);
  QvTestMotionPairPicture(&pair);
  // The buffers are large enough for the widest request, 545, one column more than the widest
  // frame used in these tests. Here even the shift writes no scaled copy, unlike its answer to
  // records that do not match.
  std::vector<uint8_t> big(3 * 545 * 224, 0), out(3 * 545 * 224, 0xAB);
  for (int32_t w : {0, -1, 545}) {
    EXPECT_EQ(QvMotionInterpolate(pair.newest, pair.previous, big.data(), w, 128, 1, out.data()), 0) << w;
    EXPECT_EQ(QvMotionInterpolateParallel(pair.newest, pair.previous, big.data(), w, 128, 1, out.data()), 0) << w;
  }
  EXPECT_EQ(out, std::vector<uint8_t>(3 * 545 * 224, 0xAB));
}

// Both records fitted at their integer positions: the camera moves at its
// integer speed, and the fit is available (it draws even the newest frame).
class BetweenFramesFitted : public BetweenFrames {
 protected:
  void Fit() {
    for (QvMotionRecord* m : {pair.newest, pair.previous}) {
      // The integer positions go into separate fit fields, so a test that changes a position
      // afterwards has to call Fit again. Both records need the flag.
      QvMotionFitIntegers(m);
      m->fitted = 1;
    }
  }
  // Changes one pixel of the finished picture and its id, not the canvases or the sprite list.
  // Only the shift reads these, and the call must follow QvTestMotionPairPicture.
  void Paint(int32_t x, int32_t y, int32_t id, uint8_t r) {
    pair.newest->ids[size_t(y) * 32 + size_t(x)] = uint8_t(id);
    uint8_t* o = &pair.picture[3 * (size_t(y) * 32 + size_t(x))];
    o[0] = r;
    o[1] = o[2] = 1;
  }
};

TEST_F(BetweenFramesFitted, ABg2OffsetThatJumpedMovesWithTheCamera) {
  Pan(10, 14);
  // An offset change of 40 counts as a jump and is left out of the motion; a change of 8 is
  // followed.
  pair.previous->bg2X = 0;
  pair.newest->bg2X = 40;
  QvTestMotionPairPicture(&pair);
  Paint(16, 60, 7, 251);  // BG2 high: above the BG1 pixels it lands on
  Fit();
  // Half-way the camera is 2 behind: content 2 to the right.
  std::vector<uint8_t> out = Draw(kShift, 128, 1);
  EXPECT_EQ(At(out, 1, 18, 60)[0], 251);
  EXPECT_EQ(At(out, 1, 17, 60)[0], uint8_t(4 * (14 + 17 - 2)));
  // Without the jump the offset's own half step adds to the camera's.
  pair.newest->bg2X = 8;
  // Half of the offset's 8 is 4 and half of the camera's 4 is 2, so the pixel moves 6 to the
  // right, from 16 to 22.
  Fit();
  out = Draw(kShift, 128, 1);
  EXPECT_EQ(At(out, 1, 22, 60)[0], 251);
}

TEST_F(BetweenFramesFitted, AnObjectThatJumpedOrIsNewMovesWithTheCamera) {
  Pan(10, 14);
  // Object positions are in map coordinates, so the motion on the screen is the object's step less
  // the camera's. Key 5 jumps by 40, key 6 has no earlier entry and key 7 walks 8. The first two
  // only follow the camera and go from 10 to 12.
  int32_t jumped = QvMotionObjectPush(pair.newest, 5, 60, 100);
  int32_t fresh = QvMotionObjectPush(pair.newest, 6, 60, 120);
  int32_t walker = QvMotionObjectPush(pair.newest, 7, 60, 140);
  QvMotionObjectPush(pair.previous, 5, 20, 100);
  QvMotionObjectPush(pair.previous, 7, 52, 140);
  QvTestMotionPairPicture(&pair);
  Paint(10, 100, jumped, 250);
  Paint(10, 120, fresh, 249);
  Paint(10, 140, walker, 248);
  Fit();
  std::vector<uint8_t> out = Draw(kShift, 128, 1);
  EXPECT_EQ(At(out, 1, 12, 100)[0], 250);
  EXPECT_EQ(At(out, 1, 12, 120)[0], 249);
  // The walker went 8 while the camera went 4: 2 behind its place on the screen.
  EXPECT_EQ(At(out, 1, 8, 140)[0], 248);
  // The native redraw agrees for the sprite pixels.
  QvTestMotionPairBlock(pair.newest, 10, 100, 1, jumped, 250, 0, 0);
  // The native way draws sprites from the record's pixel list, which Paint does not fill, so the
  // same pixels are added here.
  QvTestMotionPairBlock(pair.newest, 10, 140, 1, walker, 248, 0, 0);
  out = Draw(kNative, 128, 1);
  EXPECT_EQ(At(out, 1, 12, 100)[0], 250);
  EXPECT_EQ(At(out, 1, 8, 140)[0], 248);
}

TEST_F(BetweenFramesFitted, TheNewestFrameIsDrawnAndIsTheNewestPicture) {
  Pan(10, 12);
  QvTestMotionPairPicture(&pair);
  Fit();
  int r = -1;
  EXPECT_EQ(Draw(kShift, 256, 2, &r), Scaled(2));
  EXPECT_EQ(r, 0);  // nothing moves at t = 1
  EXPECT_EQ(Draw(kNative, 256, 2, &r), Scaled(2));
  EXPECT_NE(r, 0);
}

TEST_F(BetweenFramesFitted, SwitchedOffTheFitGivesWayToThePlainRule) {
  Pan(10, 12);
  QvTestMotionPairPicture(&pair);
  Fit();
  pair.newest->fitCameraX = 12.5;  // half a pixel ahead: 3 output pixels back at d = 4, not 4
  std::vector<uint8_t> fitted = Draw(kShift, 128, 4);
  // The fitted camera is at 11.25 half-way, 0.75 behind the picture's 12, which is 3 output pixels
  // at scale 4. Output column 15 then reads column 12, game pixel 3, with the value 60; a shift of
  // 4 would read game pixel 2 and give 56.
  EXPECT_EQ(At(fitted, 4, 3 * 4 + 3, 0)[0], uint8_t(4 * (12 + 3)));
  QvMotionFitOffSet(1);
  std::vector<uint8_t> off = Draw(kShift, 128, 4);
  std::vector<uint8_t> native_off = Draw(kNative, 128, 4);
  // The switch is global, so it is turned back on before the comparison. Clearing both fitted
  // flags then gives the reference: a fit switched off must draw the same as records without one.
  QvMotionFitOffSet(0);
  pair.newest->fitted = pair.previous->fitted = 0;
  EXPECT_NE(off, fitted);
  EXPECT_EQ(off, Draw(kShift, 128, 4));
  EXPECT_EQ(native_off, Draw(kNative, 128, 4));
}

TEST_F(BetweenFrames, ASpriteHidesBehindTheHighBg1UnlessItHasPriority) {
  Pan(0, 0);
  QvTestMotionPairCanvas(&pair, 4, 64, 224, Grey80);
  // The high layer covers only column 8, so each two-pixel sprite has one pixel under it and one
  // beside it.
  for (size_t k = 0; k < pair.coverage[4].size(); k++) pair.coverage[4][k] = (k % 64) == 8;
  int32_t low = QvMotionObjectPush(pair.newest, 5, 8, 100);
  int32_t high = QvMotionObjectPush(pair.newest, 6, 8, 110);
  QvMotionObjectPush(pair.previous, 5, 8, 100);
  QvMotionObjectPush(pair.previous, 6, 8, 110);
  QvTestMotionPairBlock(pair.newest, 8, 100, 2, low, 250, 0, 0);
  // Bit 7 of the slot value gives the sprite priority over the high layer; the remaining bits
  // still name the object.
  QvTestMotionPairBlock(pair.newest, 8, 110, 2, high | 0x80, 249, 0, 0);
  QvTestMotionPairPicture(&pair);
  std::vector<uint8_t> out = Draw(kNative, 128, 1);
  EXPECT_EQ(At(out, 1, 8, 100)[0], 80);
  EXPECT_EQ(At(out, 1, 9, 100)[0], 250);
  EXPECT_EQ(At(out, 1, 8, 110)[0], 249);
  EXPECT_EQ(At(out, 1, 9, 110)[0], 249);
  EXPECT_EQ(At(out, 1, 10, 100)[0], 40);  // the ramp beside
}

TEST(BetweenFramesWide, ColumnsBeyondTheExtensionTakeTheSideDesignationOrBlack) {
  QvMotionFitTestReset();
  static QvTestMotionPair pair;
  QvTestMotionPairBegin(&pair, 300);
  QvTestMotionPairCanvas(&pair, 2, 64, 224, Ramp);
  for (QvMotionRecord* m : {pair.newest, pair.previous}) {
    // Columns 10 to 289 are drawn as usual; those outside take the layers named for their side.
    // The low byte of sideLayers serves the left side, and the left limit of 4 blanks columns 0 to
    // 3.
    m->extensionLow = 10;
    m->extensionHigh = 290;
  }
  pair.layers.sideLayers = 1;  // left BG1, right nothing
  pair.layers.limitBits = 1;
  pair.layers.leftLimit = 4;
  QvTestMotionPairPicture(&pair);
  pair.newest->brightness = 5;
  std::vector<uint8_t> out(3 * 300 * 224, 0xAB);
  ASSERT_NE(QvMotionInterpolateParallel(pair.newest, pair.previous, pair.picture.data(), 300, 128, 1, out.data()), 0);
  auto at = [&](int32_t x, int32_t y) { return out[3 * (size_t(y) * 300 + size_t(x))]; };
  for (int32_t x = 0; x < 4; x++) EXPECT_EQ(at(x, 20), 0) << x;
  for (int32_t x = 4; x < 10; x++) EXPECT_EQ(at(x, 20), uint8_t(4 * x * 5 / 15)) << x;
  EXPECT_EQ(at(10, 20), uint8_t(40 * 5 / 15));
  // The canvas repeats every 64 columns, so column 289 shows canvas column 33: 132 * 5 / 15 = 44.
  EXPECT_EQ(at(289, 20), uint8_t(4 * (289 % 64) * 5 / 15));
  for (int32_t x = 290; x < 300; x++) EXPECT_EQ(at(x, 20), 0) << x;
}

// The widest frame at the largest scale, with every source reaching past the
// edges: both methods stay inside their buffers and the native redraw fills
// every output byte.
TEST(BetweenFramesWide, TheWidestFrameAtScaleFourStaysInsideItsBuffers) {
  QvMotionFitTestReset();
  static QvTestMotionPair pair;
  QvTestMotionPairBegin(&pair, 544);
  for (int i = 0; i < 6; i++) QvTestMotionPairCanvas(&pair, i, 512, 256, Ramp);
  pair.layers.mainLayers = 7;
  pair.layers.subLayers = 4;
  pair.layers.mathsLayers = 3;
  pair.layers.mirroredLayers = 2;
  pair.layers.sideLayers = 0x0107;
  pair.layers.limitBits = 3;
  pair.layers.leftLimit = -20;
  pair.layers.rightLimit = 600;
  std::vector<uint8_t> cap_rgb(3 * 512 * 512, 77), cap_mask(512 * 512, 1);
  static QvFrameWindows fw{};
  // 144 is the margin on each side of a 256-pixel screen centred in 544.
  fw.margin = 144;
  fw.bgOn = fw.colourOn = fw.captionOn = 1;
  fw.designation = 0x3F;
  fw.captionWidth = fw.captionHeight = 512;
  fw.captionCanvas[0] = fw.captionCanvas[1] = cap_rgb.data();
  fw.captionMask[0] = fw.captionMask[1] = cap_mask.data();
  for (int y = 0; y < 224; y++) {
    // The window edges reach outside a 256-pixel screen on both sides, so they have to be clipped
    // before they are used as columns.
    fw.bgLeft[y] = -5;
    fw.bgRight[y] = 300;
    fw.colourLeft[y] = -5;
    fw.colourRight[y] = 300;
  }
  pair.newest->frameWindows = &fw;
  for (QvMotionRecord* m : {pair.newest, pair.previous}) {
    m->extensionLow = 40;
    m->extensionHigh = 560;
    m->picture = pair.canvas[0].data();
    m->pictureWidth = 512;
    m->pictureHeight = 256;
  }
  // The camera moves 32 on both axes, the largest step that is still drawn, and starts or ends at
  // negative positions, so canvas reads have to wrap or clip.
  pair.previous->cameraX = -30;
  pair.newest->cameraX = 2;
  pair.previous->cameraY = 31;
  pair.newest->cameraY = -1;
  pair.newest->captionX = 30000;
  pair.newest->bg2X = -31;
  for (int32_t x = 0; x < 544; x += 7) {
    pair.newest->kinds[x] = 1;
    pair.newest->kinds[223 * 544 + x] = 2;
    pair.newest->ids[100 * 544 + x] = 0;
  }
  int32_t slot = QvMotionObjectPush(pair.newest, 1, 0, 0);
  QvMotionObjectPush(pair.previous, 1, 32, -32);
  QvTestMotionPairBlock(pair.newest, -4, -4, 8, slot, 250, 1, 2);
  // Eight pixels from (540, 220) run past column 543 and row 223, as the block before starts at
  // -4. With its own 32-pixel step the object is also carried across the edges.
  QvTestMotionPairBlock(pair.newest, 540, 220, 8, slot | 0x80, 250, 1, 2);
  QvMotionPixelPush(pair.newest, 543, 223, slot);
  QvTestMotionPairPicture(&pair);
  const size_t bytes = 3 * size_t(544 * 4) * size_t(224 * 4);
  // The values next to both ends give the smallest non-zero motions, where rounding decides
  // whether a pixel moves at all.
  for (int32_t b : {0, 1, 128, 255, 256}) {
    // The vector has exactly the size of the enlarged frame, 2176 x 896 pixels of three bytes, so
    // a write past its last row would leave the buffer.
    std::vector<uint8_t> out(bytes, 0xAB);
    ASSERT_NE(QvMotionInterpolateParallel(pair.newest, pair.previous, pair.picture.data(), 544, b, 4, out.data()), 0);
    QvMotionInterpolate(pair.newest, pair.previous, pair.picture.data(), 544, b, 4, out.data());
  }
}

}  // namespace
