#include "render/wide_margin_fill.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/wide_data.h"
#include "support/temp_files.h"
#include "support/wide_data_writer.h"

namespace {

// An image whose pixel (x, y) is red x, green y, blue 8 and opaque, except
// pixel (1, 96), which is transparent.
std::vector<uint8_t> Ramp(int w, int h) {
  std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
      p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = 8, p[3] = (x == 1 && y == 96) ? 0x7F : 0xFF;
    }
  return px;
}

int32_t Colour(int x, int y) { return kQvWideMarginBlack | (x >> 3) | (y >> 3) << 5 | 1 << 10; }

class WideMarginFill : public ::testing::Test {
 protected:
  void SetUp() override {
    QvWideDataTestReset();
    QvWideMarginTestReset();
  }
  void TearDown() override {
    QvWideMarginTestReset();
    QvWideDataTestReset();
  }
  // The program's widescreen file holding the cockpit image at w x h.
  void File(int w, int h) {
    QvTestWideFile f;
    f.spcl = true;
    f.AddImage(kQvWideCockpitImage, uint16_t(w), uint16_t(h), Ramp(w, h));
    path = QvTestWriteFile(dir.File("w.dat"), f.Bytes());
    env.reset();
    env = std::make_unique<QvTestEnv>("QV_WIDE_DAT", path.c_str());
  }
  QvTestDir dir;
  std::string path;
  std::unique_ptr<QvTestEnv> env;
};

TEST_F(WideMarginFill, ImageIsSelectedOnlyWithSteamMargins) {
  File(256, 176);
  EXPECT_EQ(QvWideImageSelect(0), nullptr);
  EXPECT_EQ(QvWideImageMarginAt(0, -96, 145, 0, 0), kQvWideMarginBlack);  // no image: black
  EXPECT_NE(QvWideImageSelect(1), nullptr);
}

// Screen column and line of a BG1 pixel with no scroll -> the answer.
TEST_F(WideMarginFill, CockpitAnswersTheImageBesideThePicture) {
  File(256, 176);
  ASSERT_NE(QvWideImageSelect(1), nullptr);
  struct Case {
    int32_t column, line, want;
  } cases[] = {
      {-96, 145, Colour(0, 96)},    // the image's first column, its row 96
      {-97, 145, kQvWideMarginBlack},  // left of the image
      {-1, 200, Colour(95, 151)},
      {-95, 145, kQvWideMarginBlack},  // pixel (1, 96) is transparent
      {256, 145, Colour(160, 96)},
      {351, 224, Colour(255, 175)},
      {352, 145, kQvWideMarginBlack},  // right of the image
      {-50, 144, kQvWideMarginBlack},  // above the cockpit's lines
      {-50, 225, kQvWideMarginBlack},
      {0, 150, -1},                    // inside the picture: the unit draws it
      {255, 150, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(QvWideImageMarginAt(0, c.column, c.line, 0, 0), c.want) << c.column << "," << c.line;
  // Only BG1 is answered; frame and line calls leave the pixel alone.
  for (int32_t code : {-1, -2, 1, 2, 3}) EXPECT_EQ(QvWideImageMarginAt(code, -96, 145, 0, 0), -1);
}

TEST_F(WideMarginFill, CockpitTakesTheLayerCoordinatesLessTheScroll) {
  File(256, 176);
  ASSERT_NE(QvWideImageSelect(1), nullptr);
  // H scroll $3F0 is -16 as a signed 10-bit value; V scroll 8.
  EXPECT_EQ(QvWideImageMarginAt(0, -96 - 16, 145 + 8, 0x3F0, 8), Colour(0, 96));
  EXPECT_EQ(QvWideImageMarginAt(0, 10 - 16, 150, 0x3F0, 8), -1);
  // The layer row wraps at 1,024 lines.
  EXPECT_EQ(QvWideImageMarginAt(0, -96, (145 + 1000) & 0x3FF, 0, 1000), Colour(0, 96));
}

TEST_F(WideMarginFill, ImageTooSmallFillsBlack) {
  for (auto [w, h] : {std::pair{255, 176}, std::pair{256, 175}}) {
    QvWideDataTestReset();
    File(w, h);
    ASSERT_NE(QvWideImageSelect(1), nullptr);
    EXPECT_EQ(QvWideImageMarginAt(0, -96, 145, 0, 0), kQvWideMarginBlack) << w << "x" << h;
  }
}

void Scroll(void* user, const QvPicState*, int32_t layer, int32_t* h, int32_t* v) {
  *static_cast<int32_t*>(user) = layer;
  *h = 0x3F0, *v = 8;
}

TEST_F(WideMarginFill, CallbackReadsTheUnitsScrollThroughItsHook) {
  File(256, 176);
  ASSERT_NE(QvWideImageSelect(1), nullptr);
  int32_t x = -96 - 16;
  {
    QvTestNotes notes;
    EXPECT_EQ(QvWideImageMarginPixel(nullptr, 0, &x, 153, 0), -1);
    EXPECT_EQ(QvWideImageMarginPixel(nullptr, 0, &x, 153, 0), -1);
    EXPECT_EQ(notes.Count("NOT PORTED"), 1);
  }
  int32_t layer = -1;
  QvWideMarginHooks hooks{&layer, Scroll};
  QvWideMarginHooksSet(&hooks);
  EXPECT_EQ(QvWideImageMarginPixel(nullptr, 0, &x, 153, 0), Colour(0, 96));
  EXPECT_EQ(layer, 0);
  EXPECT_EQ(x, -96 - 16);  // the layer x is left as it came
  EXPECT_EQ(QvWideImageMarginPixel(nullptr, -2, &x, 0, 0), -1);
}

TEST_F(WideMarginFill, PlanetFillLeavesTheMarginsToTheUnit) {
  QvWideMode7Setup(1, 1);
  QvTestNotes notes;
  int32_t x = -5;
  EXPECT_EQ(QvWideMode7MarginPixel(nullptr, -1, &x, 0, 0), -1);
  EXPECT_EQ(QvWideMode7MarginPixel(nullptr, 1, &x, 40, 0), -1);
  EXPECT_EQ(QvWideMode7MarginPixel(nullptr, 0, &x, 40, 0), -1);
  EXPECT_EQ(x, -5);
  EXPECT_EQ(notes.Count("NOT PORTED"), 1);
}

}  // namespace
