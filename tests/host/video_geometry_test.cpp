#include "host/video_geometry.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "host/options.h"

namespace {

class Geometry : public ::testing::Test {
 protected:
  void SetUp() override { QvOptionsTestReset(); }
  void TearDown() override { QvOptionsTestReset(); }
};

TEST_F(Geometry, ARunWithoutAWindowIs256WideForEveryOption) {
  QvOptions o;
  for (int32_t ws = 0; ws <= 5; ws++) {
    for (int32_t aspect = 0; aspect <= 1; aspect++) {
      QvOptionsDefaults(&o);
      o.widescreen = ws;
      o.aspect = aspect;
      EXPECT_EQ(QvHostFrameWidthFor(&o, 0), 256) << ws << " " << aspect;
      EXPECT_EQ(QvHostDisplayFillFor(&o, 0, 1920, 1080, nullptr, nullptr), 0);
    }
  }
  QvOptionsGet()->widescreen = 4;
  QvVideoViewSizeSet(1920, 1080);
  EXPECT_EQ(QvHostFrameWidth(), 256);
}

TEST_F(Geometry, WidescreenWidthsWithAndWithout43Pixels) {
  QvOptions o;
  QvOptionsDefaults(&o);
  o.widescreen = 1;
  o.aspect = 1;
  EXPECT_EQ(QvHostFrameWidthFor(&o, 1), 340);
  o.widescreen = 3;
  o.aspect = 0;
  EXPECT_EQ(QvHostFrameWidthFor(&o, 1), 522);
}

TEST_F(Geometry, DisplayModeFactorWidthAndLinesOfAView) {
  struct Case {
    int32_t viewW, viewH, n, width, lines;
  };
  const Case cases[] = {
      {1280, 1024, 4, 320, 256},
      {1920, 1080, 4, 480, 270},
      {3840, 2160, 9, 426, 240},  // 3840 / 9 = 426.7: cut, even
      {1366, 768, 3, 454, 256},   // 455 with the low bit cleared
      {600, 1000, 2, 300, 500},   // 4 and 3 leave fewer than 256 columns
      {5000, 300, 1, 544, 300},   // capped at 544 columns
      {256, 224, 1, 256, 224},
      {255, 1000, 0, 0, 0},       // too narrow: off
      {1000, 223, 0, 0, 0},       // too short: off
  };
  QvOptions o;
  QvOptionsDefaults(&o);
  o.widescreen = 4;
  for (const Case& c : cases) {
    int32_t w = 0, l = 0;
    EXPECT_EQ(QvHostDisplayFillFor(&o, 1, c.viewW, c.viewH, &w, &l), c.n) << c.viewW << "x" << c.viewH;
    if (c.n) {
      EXPECT_EQ(w, c.width) << c.viewW << "x" << c.viewH;
      EXPECT_EQ(l, c.lines) << c.viewW << "x" << c.viewH;
    }
  }
  o.widescreen = 1;
  EXPECT_EQ(QvHostDisplayFillFor(&o, 1, 1920, 1080, nullptr, nullptr), 0);
}

TEST_F(Geometry, DisplayModeDrivesTheFrameWidthFromTheStoredView) {
  QvHostInteractiveSet(1);
  QvOptionsGet()->widescreen = 4;
  EXPECT_EQ(QvHostFrameWidth(), 256);  // no view yet
  EXPECT_EQ(QvHostDisplayLines(), 224);
  QvVideoViewSizeSet(1920, 1080);
  EXPECT_EQ(QvHostFrameWidth(), 480);
  EXPECT_EQ(QvHostDisplayLines(), 270);
  QvVideoViewSizeSet(1280, 1024);
  EXPECT_EQ(QvHostFrameWidth(), 320);
  EXPECT_EQ(QvHostDisplayLines(), 256);
  QvVideoViewSizeSet(255, 1024);
  EXPECT_EQ(QvHostFrameWidth(), 256);
  EXPECT_EQ(QvHostDisplayLines(), 224);
}

struct RectCase {
  const char* what;
  QvVideoGeometryIn in;
  QvVideoRect want;
  int32_t bottom;
};

class DestRect : public ::testing::TestWithParam<RectCase> {};

TEST_P(DestRect, PlacesThePictureForItsFillMode) {
  const RectCase& c = GetParam();
  int32_t bottom = -1;
  QvVideoRect r = QvVideoDestRectFor(&c.in, &bottom);
  EXPECT_EQ(r.x, c.want.x);
  EXPECT_EQ(r.y, c.want.y);
  EXPECT_EQ(r.width, c.want.width);
  EXPECT_EQ(r.height, c.want.height);
  EXPECT_EQ(bottom, c.bottom);
}

// {W, H, f, scale, aspect, display n, w', l'}
const RectCase kRects[] = {
    {"integer_500_fits_only_1x", {500, 500, 256, 1, 0, 0, 0, 0}, {122, 138, 256, 224}, 0},
    {"integer_1080p_43_pixels_4x", {1920, 1080, 256, 1, 1, 0, 0, 0}, {362, 92, 1195, 896}, 0},
    {"integer_smaller_than_one_step", {200, 100, 256, 1, 0, 0, 0, 0}, {-28, -62, 256, 224}, 0},
    {"overscan_1080p_256", {1920, 1080, 256, 3, 0, 0, 0, 0}, {320, 0, 1280, 1120}, 8},
    // 398 columns at 5x: 384 fit, 7 cut on each side.
    {"overscan_1080p_398_crops_side_columns", {1920, 1080, 398, 3, 0, 0, 0, 0}, {-35, 0, 1990, 1120}, 8},
    // 340 columns of 4:3 pixels: 329 fit, one more dropped for an even crop.
    {"overscan_1080p_340_43_even_crop", {1920, 1080, 340, 3, 1, 0, 0, 0}, {-32, 0, 1983, 1120}, 8},
    // 1,440 lines: n = 7, 205 lines, 19 cut: 13 at the bottom, 6 at the top.
    {"overscan_top_cut_within_8", {2560, 1440, 256, 3, 0, 0, 0, 0}, {384, -40, 1792, 1568}, 13},
    {"overscan_224_falls_back_to_integer", {512, 224, 256, 3, 0, 0, 0, 0}, {128, 0, 256, 224}, 0},
    {"overscan_top_over_8_falls_back", {600, 225, 256, 3, 0, 0, 0, 0}, {172, 0, 256, 224}, 0},
    {"overscan_under_256_columns_falls_back", {1000, 1080, 256, 3, 0, 0, 0, 0}, {116, 204, 768, 672}, 0},
    // 4:3 pixels: 903 / (3 x 7 / 6) is 258 columns exactly, and x is
    // floor(-143.5 + 0.5) exactly: a tie that must not round the wrong way.
    {"overscan_exact_tie_with_43_pixels", {903, 609, 340, 3, 1, 0, 0, 0}, {-143, -24, 1190, 672}, 13},
    {"fit_wide_window", {1920, 1080, 256, 0, 0, 0, 0, 0}, {343, 0, 1234, 1080}, 0},
    // 302 x 224 / (256 x 7 / 6) is 226.5 exactly: it rounds up to 227, more
    // than the 226 lines, so the height fits instead (301 columns).
    {"fit_exact_half_with_43_pixels_rounds_up", {302, 226, 256, 0, 1, 0, 0, 0}, {0, 0, 301, 226}, 0},
    // A frame width of 0 would divide by zero in the fit.
    {"no_frame_width_gives_an_empty_rect", {1920, 1080, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0}, 0},
    {"fit_tall_window", {800, 1000, 256, 0, 0, 0, 0, 0}, {0, 150, 800, 700}, 0},
    {"fit_any_other_value", {800, 1000, 256, 7, 0, 0, 0, 0}, {0, 150, 800, 700}, 0},
    {"stretch", {1920, 1080, 398, 2, 1, 0, 0, 0}, {0, 0, 1920, 1080}, 0},
    {"display_1080p", {1920, 1080, 480, 3, 0, 4, 480, 270}, {0, 0, 1920, 1080}, 0},
    {"display_1366x768", {1366, 768, 454, 1, 0, 3, 454, 256}, {2, 0, 1362, 768}, 0},
};

INSTANTIATE_TEST_SUITE_P(Geometry, DestRect, ::testing::ValuesIn(kRects),
                         [](const ::testing::TestParamInfo<RectCase>& i) { return std::string(i.param.what); });

TEST_F(Geometry, DestRectStoresTheDrawableAndFallsBackTo256x224) {
  QvOptionsGet()->scale = 1;
  QvVideoRect r{};
  QvVideoDestRect(nullptr, &r);
  int32_t w = 0, h = 0;
  QvVideoViewSize(&w, &h);
  EXPECT_EQ(w, 256);
  EXPECT_EQ(h, 224);
  EXPECT_EQ(r.x, 0);
  EXPECT_EQ(r.y, 0);
  EXPECT_EQ(r.width, 256);
  EXPECT_EQ(r.height, 224);
  EXPECT_EQ(QvVideoOverscanBottom(), 0);
}

TEST_F(Geometry, WindowSizeFollowsScaleWidthAndPixels) {
  struct Case {
    int32_t scale, aspect, frameWidth, w, h;
  };
  const Case cases[] = {{2, 0, 256, 512, 448}, {3, 1, 398, 1393, 672}, {1, 1, 256, 299, 224},
                        {0, 0, 256, 256, 224}, {-4, 0, 340, 340, 224}};
  QvOptions o;
  for (const Case& c : cases) {
    QvOptionsDefaults(&o);
    o.window_scale = c.scale;
    o.aspect = c.aspect;
    int32_t w = 0, h = 0;
    QvHostWindowSizeFor(&o, c.frameWidth, &w, &h);
    EXPECT_EQ(w, c.w) << c.scale << " " << c.frameWidth;
    EXPECT_EQ(h, c.h) << c.scale << " " << c.frameWidth;
  }
  QvHostInteractiveSet(1);
  QvOptionsGet()->widescreen = 1;
  int32_t w = 0, h = 0;
  QvHostWindowSize(&w, &h);
  EXPECT_EQ(w, 796);
  EXPECT_EQ(h, 448);
}

// A window_scale larger than the display steps down to the largest scale
// whose window fits; the stored setting is not touched.
TEST_F(Geometry, WindowSizeFitsTheDisplay) {
  struct Case {
    int32_t scale, aspect, frameWidth, maxW, maxH, w, h;
  };
  const Case cases[] = {
      {8, 0, 256, 1280, 800, 768, 672},   // 800 lines hold three times 224
      {8, 1, 256, 1280, 800, 896, 672},   // 4:3 pixels: 896 columns still fit
      {5, 1, 398, 1400, 2000, 1393, 672}, // the width bounds it: 4 x 398 x 7/6 is 1857
      {4, 0, 256, 1024, 896, 1024, 896},  // exactly the display
      {3, 0, 256, 200, 100, 256, 224},    // never below 1
      {6, 0, 256, 0, 0, 1536, 1344},      // no display known: as asked
  };
  QvOptions o;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.scale << " " << c.maxW << "x" << c.maxH);
    QvOptionsDefaults(&o);
    o.window_scale = c.scale;
    o.aspect = c.aspect;
    int32_t w = 0, h = 0;
    QvHostWindowSizeFitFor(&o, c.frameWidth, c.maxW, c.maxH, &w, &h);
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
    EXPECT_EQ(o.window_scale, c.scale);
  }
}

// SDL's dummy display is 1024 x 768: the window a scale of 8 would open
// (2048 x 1792) is cut to three times the picture.
TEST_F(Geometry, WindowSizeReadsTheDisplaysUsableArea) {
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  QvOptionsGet()->window_scale = 8;
  int32_t w = 0, h = 0;
  QvHostWindowSize(&w, &h);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  EXPECT_EQ(w, 768);
  EXPECT_EQ(h, 672);
  QvHostWindowSizeOn(-1, &w, &h);
  EXPECT_EQ(w, 2048);
}

}  // namespace
