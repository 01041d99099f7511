#include "render/scene_compose.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/hash.h"
#include "data/asset_container.h"
#include "render/scene.h"
#include "support/ppm.h"
#include "support/synthetic_scene.h"
#include "support/temp_files.h"

namespace {

using Rgb = std::array<uint8_t, 3>;

Rgb Colour(int i) { return QvTestStandardColour(i); }
Rgb Widen(int r, int g, int b) { return {QvTestWiden(r), QvTestWiden(g), QvTestWiden(b)}; }

// A composed picture with its planes.
struct Picture {
  QvTestBuffer rgb, fg, cov;
  int32_t w = 0, h = 0;
  Rgb At(int x, int y) const { return QvTestPixel(rgb.get(), w, x, y); }
  uint8_t Cov(int x, int y) const { return cov.get()[y * w + x]; }
  uint8_t Fg(int x, int y) const { return fg.get()[y * w + x]; }
};

Picture Compose(const QvScene* s, int32_t restriction = kQvSceneAllLayers, int32_t layers = 0) {
  Picture p;
  uint8_t *fg = nullptr, *cov = nullptr;
  p.rgb.reset(QvSceneCompose(s, restriction, layers, &p.w, &p.h, &fg, &cov));
  p.fg.reset(fg);
  p.cov.reset(cov);
  return p;
}

TEST(SceneCompose, SingleTileLandsOnItsCellAndTheRestIsBackdrop) {
  QvTestSceneDesc d = QvTestSceneStandard();
  QvTestSceneCell(d, 0, 1, 1, 1);
  QvTestScenePtr s(QvTestSceneMake(d));
  Picture p = Compose(s.get());
  ASSERT_NE(p.rgb, nullptr);
  EXPECT_EQ(p.w, 256);
  EXPECT_EQ(p.h, 224);
  EXPECT_EQ(p.At(16, 16), Colour(1));
  EXPECT_EQ(p.At(31, 31), Colour(1));
  EXPECT_EQ(p.At(15, 16), Colour(0));
  EXPECT_EQ(p.At(16, 32), Colour(0));
  EXPECT_EQ(p.Cov(20, 20), 1);
  EXPECT_EQ(p.Cov(0, 0), 0);
  EXPECT_EQ(p.Fg(20, 20), 0);  // a low tile is no foreground
}

TEST(SceneCompose, QuadrantFlipsMirrorTheTile) {
  QvTestSceneDesc d = QvTestSceneStandard();
  QvTestSceneCell(d, 0, 0, 0, 5);  // the triangle x <= y in four flips
  QvTestScenePtr s(QvTestSceneMake(d));
  Picture p = Compose(s.get());
  struct {
    int x, y;
    bool drawn;
  } cases[] = {
      {0, 0, true},   {7, 0, false},  {0, 7, true},                    // top-left as stored
      {15, 0, true},  {8, 0, false},  {8, 7, true},                    // top-right: horizontal flip
      {7, 8, true},   {7, 15, false}, {0, 15, true},                   // bottom-left: vertical flip
      {8, 8, true},   {15, 15, true}, {8, 15, false}, {9, 15, false},  // bottom-right: both
  };
  for (auto c : cases) EXPECT_EQ(p.At(c.x, c.y), c.drawn ? Colour(5) : Colour(0)) << c.x << "," << c.y;
}

// BG1 low everywhere; BG2 high checker and BG3 high stripes over it.
TEST(SceneCompose, PriorityPassesCrossAsTheConsoleOrdersThem) {
  QvTestSceneDesc d = QvTestSceneStandard();
  QvTestSceneFill(d, 0, 1);           // BG1 low, colour 1
  QvTestSceneCell(d, 1, 2, 0, 4);     // BG2 high checker (51/52)
  QvTestSceneCell(d, 2, 2, 0, 2);     // BG3 high stripes (colour 10) on even columns
  QvTestSceneCell(d, 2, 3, 0, 1);     // BG3 low (colour 5) under BG1 low
  QvTestSceneCell(d, 1, 4, 0, 2);     // BG2 low (colour 17) under BG1 low
  QvTestSceneCell(d, 0, 5, 0, 6);     // BG1 high border (colour 70) ...
  QvTestSceneCell(d, 1, 5, 0, 4);     // ... over BG2 high checker
  QvTestScenePtr s(QvTestSceneMake(d));
  Picture p = Compose(s.get());
  free(QvSceneBakeMain(s.get(), nullptr, nullptr, nullptr));
  const uint8_t *main_level, *sub_level;
  ASSERT_EQ(QvScenePriorityPlanes(s.get(), &main_level, &sub_level), 1);
  auto level = [&](int x, int y) { return main_level[y * p.w + x]; };

  EXPECT_EQ(p.At(0, 0), Colour(1));
  EXPECT_EQ(level(0, 0), 2);
  EXPECT_EQ(p.At(32, 0), Colour(10));  // BG3 high above BG2 high
  EXPECT_EQ(p.Cov(32, 0), 4);
  EXPECT_EQ(level(32, 0), 4);
  EXPECT_EQ(p.Fg(32, 0), 1);           // BG2 high drew there first
  EXPECT_EQ(p.At(33, 0), Colour(52));  // BG3 stripe gap shows BG2 high
  EXPECT_EQ(p.At(33, 1), Colour(51));
  EXPECT_EQ(p.Cov(33, 0), 2);
  EXPECT_EQ(level(33, 0), 3);
  EXPECT_EQ(p.At(48, 0), Colour(1));   // BG1 low over BG3 low
  EXPECT_EQ(p.At(64, 0), Colour(1));   // BG1 low over BG2 low
  EXPECT_EQ(p.Fg(64, 0), 0);
  EXPECT_EQ(p.At(80, 0), Colour(70));  // BG1 high border over BG2 high
  EXPECT_EQ(p.Cov(80, 0), 1);
  EXPECT_EQ(p.At(81, 2), Colour(52));  // inside the border: BG2 high (checker 4 at odd x + y)
  EXPECT_EQ(p.Fg(81, 2), 1);
}

// Every pair of passes of two different layers on one cell: the later pass
// shows, with its layer bit and level. Solid colours per pass: BG3 low 5,
// BG2 low 17, BG1 low 1, BG2 high 97, BG1 high 113, BG3 high 13.
TEST(SceneCompose, EachPassCoversEveryEarlierPassOfAnotherLayer) {
  QvTestSceneDesc d = QvTestSceneStandard();
  const QvTestQuad bg2_high{1, 96, kQvTestHigh}, bg1_high{1, 112, kQvTestHigh}, bg3_high{1, 12, kQvTestHigh};
  d.records[8] = {bg2_high, bg2_high, bg2_high, bg2_high};
  d.records[9] = {bg1_high, bg1_high, bg1_high, bg1_high};
  d.bg3Records[3] = {bg3_high, bg3_high, bg3_high, bg3_high};
  struct Pass {
    int layer;
    uint16_t record;
    int colour;
    uint8_t bit, level;
  };
  const Pass passes[6] = {{2, 1, 5, 4, 1},  {1, 2, 17, 2, 2},  {0, 1, 1, 1, 2},
                          {1, 8, 97, 2, 3}, {0, 9, 113, 1, 3}, {2, 3, 13, 4, 4}};
  struct Pair {
    int lower, upper, column;
  };
  std::vector<Pair> pairs;
  for (int i = 0; i < 6; i++)
    for (int j = i + 1; j < 6; j++)
      if (passes[i].layer != passes[j].layer) pairs.push_back({i, j, int(pairs.size())});
  ASSERT_EQ(pairs.size(), 12u);
  for (const Pair& p : pairs) {
    QvTestSceneCell(d, passes[p.lower].layer, p.column, 0, passes[p.lower].record);
    QvTestSceneCell(d, passes[p.upper].layer, p.column, 0, passes[p.upper].record);
  }
  QvTestScenePtr s(QvTestSceneMake(d));
  Picture pic = Compose(s.get());
  const uint8_t *main_level, *sub_level;
  free(QvSceneBakeMain(s.get(), nullptr, nullptr, nullptr));
  ASSERT_EQ(QvScenePriorityPlanes(s.get(), &main_level, &sub_level), 1);
  for (const Pair& p : pairs) {
    const Pass& top = passes[p.upper];
    const int x = 16 * p.column + 4;
    EXPECT_EQ(pic.At(x, 4), Colour(top.colour)) << "pass " << p.upper << " over pass " << p.lower;
    EXPECT_EQ(pic.Cov(x, 4), top.bit) << "pass " << p.upper << " over pass " << p.lower;
    EXPECT_EQ(main_level[4 * pic.w + x], top.level) << "pass " << p.upper << " over pass " << p.lower;
  }
}

TEST(ScenePictureCells, WrapDoublingStopsAfter17ColumnsAnd15Rows) {
  struct {
    int32_t w, h, want_w, want_h;
  } cases[] = {{17, 15, 34, 30}, {18, 16, 18, 16}, {16, 14, 32, 28}};
  for (auto c : cases) {
    QvTestSceneDesc d = QvTestSceneStandard();
    for (int i = 0; i < 3; i++) {
      d.width[i] = c.w;
      d.height[i] = c.h;
      QvTestSceneFill(d, i, 511);
    }
    d.priority.clear();
    QvTestScenePtr s(QvTestSceneMake(d));
    ASSERT_NE(s, nullptr);
    s->wrapDoubling = 1;
    int32_t w, h;
    QvScenePictureCells(s.get(), &w, &h);
    EXPECT_EQ(w, c.want_w) << c.w << "x" << c.h;
    EXPECT_EQ(h, c.want_h) << c.w << "x" << c.h;
  }
}

TEST(SceneCompose, LayerOffsetsShiftAndWrapTheLayer) {
  QvTestSceneDesc d = QvTestSceneStandard();
  QvTestSceneCell(d, 1, 0, 0, 2);
  QvTestScenePtr s(QvTestSceneMake(d));
  QvSceneSetLayerOffsets(s.get(), 4, 2, 0, 0, 0);
  Picture p = Compose(s.get());
  EXPECT_EQ(p.At(0, 0), Colour(17));
  EXPECT_EQ(p.At(11, 13), Colour(17));
  EXPECT_EQ(p.At(12, 5), Colour(0));
  EXPECT_EQ(p.At(5, 14), Colour(0));
  EXPECT_EQ(p.At(252, 0), Colour(17));  // layer column 256 wraps to 0
  EXPECT_EQ(p.At(251, 0), Colour(0));
  EXPECT_EQ(p.At(0, 222), Colour(17));  // layer row 224 wraps to 0
}

// BG1 (main) over BG2 (sub) with chosen 5-bit colours: BG1 (8, 31, 0), BG2 (24, 31, 5).
struct MathCase {
  const char* name;
  uint8_t maths;
  int r, g, b;
};

void PrintTo(const MathCase& c, std::ostream* os) { *os << c.name; }

class SceneComposeMaths : public testing::TestWithParam<MathCase> {};

TEST_P(SceneComposeMaths, BlendsFiveBitChannelsWithClampingAndWidensBack) {
  const MathCase& c = GetParam();
  QvTestSceneDesc d = QvTestSceneStandard();
  QvTestSceneFill(d, 0, 1);
  QvTestSceneFill(d, 1, 2);
  d.designation = 0x21;  // main BG1, sub BG2
  d.maths = c.maths;
  QvTestScenePtr s(QvTestSceneMake(d));
  uint16_t colours[128] = {};
  colours[1] = 8 | (31 << 5) | (0 << 10);
  colours[17] = 24 | (31 << 5) | (5 << 10);
  QvSceneSetPalette(s.get(), colours);
  Picture p = Compose(s.get());
  EXPECT_EQ(p.At(100, 100), Widen(c.r, c.g, c.b));
}

INSTANTIATE_TEST_SUITE_P(Cases, SceneComposeMaths,
                         testing::Values(MathCase{"Add", 0x01, 31, 31, 5},          // 8 + 24 = 32 clamps to 31
                                         MathCase{"AddHalf", 0x41, 16, 31, 2},      // (31 + 31) / 2 = 31
                                         MathCase{"Subtract", 0x81, 0, 0, 0},       // 8 - 24 clamps to 0
                                         MathCase{"SubtractHalf", 0xC1, 0, 0, 0},   // (8 - 24) / 2 = -8 -> 0
                                         MathCase{"LayerNotInMaths", 0x02, 8, 31, 0}),
                         [](const testing::TestParamInfo<MathCase>& i) { return std::string(i.param.name); });

TEST(SceneCompose, SubtractKeepsWhatRemainsPerChannel) {
  QvTestSceneDesc d = QvTestSceneStandard();
  QvTestSceneFill(d, 0, 1);
  QvTestSceneFill(d, 1, 2);
  d.designation = 0x21;
  d.maths = 0x81;
  QvTestScenePtr s(QvTestSceneMake(d));
  Picture p = Compose(s.get());
  auto m = QvTestStandardColour5(1), sub = QvTestStandardColour5(17);  // (1, 31, 7) - (17, 27, 23)
  EXPECT_EQ(p.At(3, 3), Widen(0, m[1] - sub[1], 0));
}

TEST(SceneCompose, BackdropTakesPartWithTheSubScreen) {
  QvTestSceneDesc d = QvTestSceneStandard();
  QvTestSceneFill(d, 1, 2);
  d.designation = 0x21;
  d.maths = 0x20;  // the backdrop alone
  QvTestScenePtr s(QvTestSceneMake(d));
  int32_t w, h;
  QvTestBuffer pic(QvSceneBakeMain(s.get(), &w, &h, nullptr));
  auto c0 = QvTestStandardColour5(0), c17 = QvTestStandardColour5(17);
  EXPECT_EQ(QvTestPixel(pic.get(), w, 9, 9), Widen(c0[0] + c17[0], 31, c0[2] + c17[2]));
  const uint8_t* merged = QvSceneLayerPlane(s.get());
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(merged[9 * w + 9], 2);  // the sub layer's bit where the backdrop blended
  int32_t pw, ph;
  EXPECT_EQ(QvSceneMainPlane(s.get(), &pw, &ph)[9 * w + 9], 0);
  // Before colour maths the main screen is black there.
  EXPECT_EQ(QvTestPixel(QvScenePreMathPicture(s.get(), nullptr, nullptr, nullptr), w, 9, 9), (Rgb{0, 0, 0}));
}

TEST(SceneCompose, SubScreenWithNothingDrawnLeavesMainAndBackdropAlone) {
  QvTestSceneDesc d = QvTestSceneStandard();
  QvTestSceneCell(d, 0, 0, 0, 1);
  d.designation = 0x21;
  d.maths = 0x21;  // BG1 and the backdrop, but BG2 draws nothing
  QvTestScenePtr s(QvTestSceneMake(d));
  Picture p = Compose(s.get());
  EXPECT_EQ(p.At(0, 0), Colour(1));
  EXPECT_EQ(p.At(40, 40), Colour(0));
}

TEST(SceneCompose, WrapDoublingComposesASixteenCellMapTwiceAsWide) {
  QvTestSceneDesc d = QvTestSceneStandard();
  QvTestSceneCell(d, 0, 0, 0, 1);
  QvTestScenePtr s(QvTestSceneMake(d));
  s->wrapDoubling = 1;
  Picture p = Compose(s.get());
  EXPECT_EQ(p.w, 512);
  EXPECT_EQ(p.h, 448);
  EXPECT_EQ(p.At(256, 224), Colour(1));
  EXPECT_EQ(p.At(256, 0), Colour(1));
}

TEST(SceneCompose, IsolationSwitchDrawsOneLayerAloneWithoutMaths) {
  QvTestEnv env("QV_SCENEISO", "1");
  QvSceneComposeTestReset();
  QvTestSceneDesc d = QvTestSceneStandard();
  QvTestSceneFill(d, 0, 1);
  QvTestSceneFill(d, 1, 2);
  QvTestSceneCell(d, 0, 0, 0, 511);
  d.designation = 0x23;
  d.maths = 0x01;
  QvTestScenePtr s(QvTestSceneMake(d));
  Picture p = Compose(s.get());
  EXPECT_EQ(p.At(20, 20), Colour(1));  // no blend with the sub screen
  EXPECT_EQ(p.At(0, 0), Colour(0));    // BG2 not drawn under the hole
  QvSceneComposeTestReset();
}

TEST(SceneCompose, DebugSwitchPrintsTheScreensInForce) {
  QvTestEnv env("QV_SCENEDBG", "1");
  QvSceneComposeTestReset();
  QvTestSceneDesc d = QvTestSceneStandard();
  d.designation = 0x23;
  d.maths = 0xC1;
  QvTestScenePtr s(QvTestSceneMake(d));
  QvSceneSetLayerOffsets(s.get(), 1, -2, 3, 4, 0);
  QvTestNotes notes;
  Picture p = Compose(s.get());
  EXPECT_EQ(notes.text,
            "scenedbg: screen=23 effect=C1 -> main_t=3 sub_t=2 blend_en=1 half=1 sub_op=1 | has_l3=1 L1=16x14 "
            "L2=16x14 L3=16x14 | md=00 00 00 off2=(1,-2) off3=(3,4)\n");
  QvSceneComposeTestReset();
}

TEST(SceneWideColumn, MirrorsBeyondTheCentredScreen) {
  struct {
    int32_t i, want;
  } cases[] = {{0, 0}, {255, 255}, {300, 211}, {511, 0}, {400, 111}, {256, 255}};
  for (auto c : cases) EXPECT_EQ(QvSceneWideColumn(c.i, 0, 0, 512), c.want) << c.i;
  EXPECT_EQ(QvSceneWideColumn(0, 10, 0, 512), 10);
  EXPECT_EQ(QvSceneWideColumn(144, 0, 144, 544), 0);
  EXPECT_EQ(QvSceneWideColumn(399, 0, 0, 544), 112);  // the last column before the left side begins
  EXPECT_EQ(QvSceneWideColumn(400, 0, 0, 544), 143);  // 144 columns left of the centred screen, mirrored
  // Any camera and centre offset an int holds: the sums wrap at the picture width.
  EXPECT_EQ(QvSceneWideColumn(300, INT32_MAX, 0, 512), int32_t((int64_t(INT32_MAX) + 211) % 512));
  EXPECT_EQ(QvSceneWideColumn(0, 0, INT32_MIN, 512), 0);
  EXPECT_EQ(QvSceneWideColumn(INT32_MIN + 255, 0, INT32_MIN, 512), 255);
  EXPECT_EQ(QvSceneWideColumn(INT32_MAX, 0, INT32_MIN, 512), 0);  // 2^32 - 1 columns on: one short of a whole turn
}

TEST(SceneCompose, WholeMapExtensionTakesColumnsThroughTheMapping) {
  QvTestSceneDesc d = QvTestSceneStandard();
  for (int i = 0; i < 3; i++) {
    d.width[i] = 34;
    QvTestSceneFill(d, i, 511);
  }
  QvTestSceneCell(d, 1, 13, 0, 2);  // BG2 columns 208-223
  QvTestScenePtr s(QvTestSceneMake(d));
  Picture plain = Compose(s.get());
  EXPECT_EQ(plain.w, 544);
  EXPECT_EQ(plain.At(300, 0), Colour(0));
  QvSceneSetWideExt(s.get(), 2, 0, 0);
  Picture wide = Compose(s.get());
  EXPECT_EQ(wide.At(213, 0), Colour(17));  // inside the screen's 256 columns
  EXPECT_EQ(wide.At(300, 0), Colour(17));  // mirrored: column 300 shows 211
  EXPECT_EQ(wide.Cov(300, 0), 2);
  EXPECT_EQ(wide.At(230, 0), Colour(0));
}

TEST(SceneCompose, CellCacheEntryOfZeroDrawsRecordZerosQuadrant) {
  QvTestSceneDesc d = QvTestSceneStandard();
  d.records[0] = {QvTestQuad{1, 80, 0}, QvTestQuad{1, 80, 0}, QvTestQuad{1, 80, 0}, QvTestQuad{1, 80, 0}};
  QvTestSceneCell(d, 0, 0, 0, 1);
  QvTestScenePtr s(QvTestSceneMake(d));
  s->cellCache[0] = static_cast<uint16_t*>(malloc(32 * 28 * sizeof(uint16_t)));
  memset(s->cellCache[0], 0xFF, 32 * 28 * sizeof(uint16_t));
  s->cellCache[0][1] = 0;  // top-right quadrant of cell (0, 0)
  s->cellCacheCount[0] = 1;
  Picture p = Compose(s.get());
  EXPECT_EQ(p.At(0, 0), Colour(1));
  EXPECT_EQ(p.At(8, 0), Colour(81));
  EXPECT_EQ(p.At(8, 8), Colour(1));
}

TEST(SceneCompose, RestrictionsAndHiddenLayersLeaveLayersOut) {
  QvTestSceneDesc d = QvTestSceneStandard();
  QvTestSceneFill(d, 0, 3);  // stripes of colour 34 on even columns
  QvTestSceneFill(d, 1, 2);  // colour 17
  d.designation = 0x23;      // main BG1 + BG2, sub BG2
  d.maths = 0x01;            // BG1 takes part
  QvTestScenePtr s(QvTestSceneMake(d));
  auto c34 = QvTestStandardColour5(34), c17 = QvTestStandardColour5(17);
  Rgb blended = Widen(std::min(31, c34[0] + c17[0]), std::min(31, c34[1] + c17[1]), std::min(31, c34[2] + c17[2]));
  Picture all = Compose(s.get());
  EXPECT_EQ(all.At(0, 0), blended);
  EXPECT_EQ(all.At(1, 0), Colour(17));  // BG2 is not in the maths layers
  int32_t w, h;
  uint8_t *fg = nullptr, *cov = nullptr;
  QvTestBuffer only(QvSceneComposeOnly(s.get(), 1, &w, &h, &fg, &cov));
  QvTestBuffer fg_owner(fg), cov_owner(cov);
  EXPECT_EQ(QvTestPixel(only.get(), w, 0, 0), Colour(34));  // no sub screen, no maths
  EXPECT_EQ(QvTestPixel(only.get(), w, 1, 0), Colour(0));
  EXPECT_EQ(cov[1], 0);
  EXPECT_EQ(QvSceneComposeOnly(s.get(), 8, &w, &h, nullptr, nullptr), nullptr);
  QvTestBuffer except(QvSceneComposeExcept(s.get(), 1, &w, &h));
  EXPECT_EQ(QvTestPixel(except.get(), w, 0, 0), Colour(17));
  QvTestBuffer except2(QvSceneComposeExcept(s.get(), 2, &w, &h));  // BG2 gone from both screens
  EXPECT_EQ(QvTestPixel(except2.get(), w, 0, 0), Colour(34));
  EXPECT_EQ(QvTestPixel(except2.get(), w, 1, 0), Colour(0));
  QvSceneSetLayerMask(s.get(), 2);
  Picture hidden = Compose(s.get());
  EXPECT_EQ(hidden.At(0, 0), Colour(34));
}

TEST(SceneCompose, Bg3LineShiftsMoveOnlyTheirLines) {
  QvTestSceneDesc d = QvTestSceneStandard();
  QvTestSceneCell(d, 2, 1, 0, 1);  // BG3 low colour 5 at columns 16-31
  QvTestSceneCell(d, 0, 4, 0, 1);  // BG1 colour 1 at columns 64-79: never shifted
  QvTestScenePtr s(QvTestSceneMake(d));
  int16_t shifts[2] = {3, -2};
  QvSceneSetBg3LineShift(s.get(), shifts, 2, 4);
  Picture p = Compose(s.get());
  EXPECT_EQ(p.At(16, 3), Colour(5));
  EXPECT_EQ(p.At(13, 4), Colour(5));  // line 4 shifted 3 to the left
  EXPECT_EQ(p.At(28, 4), Colour(5));
  EXPECT_EQ(p.At(29, 4), Colour(0));
  EXPECT_EQ(p.At(18, 5), Colour(5));  // line 5 shifted 2 to the right
  EXPECT_EQ(p.At(17, 5), Colour(0));
  EXPECT_EQ(p.At(33, 5), Colour(5));
  EXPECT_EQ(p.At(15, 6), Colour(0));
  EXPECT_EQ(p.At(64, 4), Colour(1));
  EXPECT_EQ(p.At(63, 4), Colour(0));
  EXPECT_EQ(p.At(79, 5), Colour(1));
  EXPECT_EQ(p.At(80, 5), Colour(0));
}

// What a cell or a quadrant names that is not there draws nothing: a record
// index past the 512, a tile not present, and a colour past the palette's 128.
TEST(SceneCompose, RecordsTilesAndColoursThatDoNotExistDrawNothing) {
  QvTestSceneDesc d = QvTestSceneStandard();
  const QvTestQuad absent{5, 0, 0}, checker{3, 124, 0}, past{1, 127, 0};
  d.records[10] = {absent, absent, absent, absent};  // the border tile, taken out below
  d.records[11] = {checker, checker, checker, checker};  // pixels 3 and 4: colours 127 and 128
  d.records[12] = {past, past, past, past};              // pixel 1: colour 128
  QvTestSceneFill(d, 1, 1);  // BG2 colour 1 under everything
  QvTestSceneCell(d, 0, 0, 0, 512);
  QvTestSceneCell(d, 0, 1, 0, 0xFFFF);
  QvTestSceneCell(d, 0, 2, 0, 10);
  QvTestSceneCell(d, 0, 3, 0, 11);
  QvTestSceneCell(d, 0, 4, 0, 12);
  QvTestScenePtr s(QvTestSceneMake(d));
  s->tilePresent[5] = 0;  // its pixels stay, but it no longer counts as decoded
  Picture p = Compose(s.get());
  for (int x : {4, 20, 32, 49, 68}) {  // x 32 is the border's edge, x 49 a checker pixel of value 4
    EXPECT_EQ(p.At(x, 0), Colour(1)) << x;
    EXPECT_EQ(p.Cov(x, 0), 2) << x;
  }
  EXPECT_EQ(p.At(48, 0), Colour(127));
  EXPECT_EQ(p.Cov(48, 0), 1);
}

TEST(SceneCompose, Bg3LineShiftsEndAtTheirCountEvenWithOlderEntriesKept) {
  QvTestSceneDesc d = QvTestSceneStandard();
  QvTestSceneCell(d, 2, 1, 0, 1);  // BG3 low colour 5 at columns 16-31
  QvTestScenePtr s(QvTestSceneMake(d));
  int16_t three[3] = {1, 1, 8};
  QvSceneSetBg3LineShift(s.get(), three, 3, 4);
  int16_t two[2] = {1, 1};
  QvSceneSetBg3LineShift(s.get(), two, 2, 4);  // the third entry stays in the record, unused
  Picture p = Compose(s.get());
  EXPECT_EQ(p.At(15, 5), Colour(5));
  EXPECT_EQ(p.At(16, 6), Colour(5));  // line 6 is past the count: not shifted
  EXPECT_EQ(p.At(8, 6), Colour(0));
}

TEST(SceneCompose, Bg3LineShiftsFarAboveThePictureShiftNoLine) {
  QvTestSceneDesc d = QvTestSceneStandard();
  QvTestSceneCell(d, 2, 1, 0, 1);
  QvTestScenePtr s(QvTestSceneMake(d));
  int16_t shifts[2] = {3, 3};
  QvSceneSetBg3LineShift(s.get(), shifts, 2, INT32_MIN);
  Picture p = Compose(s.get());
  EXPECT_EQ(p.At(16, 0), Colour(5));
  EXPECT_EQ(p.At(15, 0), Colour(0));
}

TEST(SceneCompose, WholeMapExtensionKeepsTheLevelAndForegroundOfItsColumns) {
  QvTestSceneDesc d = QvTestSceneStandard();
  for (int i = 0; i < 3; i++) {
    d.width[i] = 34;
    QvTestSceneFill(d, i, 511);
  }
  QvTestSceneCell(d, 1, 13, 0, 4);  // BG2 high checker at columns 208-223
  QvTestScenePtr s(QvTestSceneMake(d));
  QvSceneSetWideExt(s.get(), 2, 0, 0);
  int32_t w, h;
  uint8_t* fg = nullptr;
  QvTestBuffer pic(QvSceneBakeMain(s.get(), &w, &h, &fg));
  QvTestBuffer fg_owner(fg);
  ASSERT_NE(pic, nullptr);
  const uint8_t *main_level, *sub_level;
  ASSERT_EQ(QvScenePriorityPlanes(s.get(), &main_level, &sub_level), 1);
  EXPECT_EQ(QvTestPixel(pic.get(), w, 300, 0), Colour(52));  // column 300 shows 211
  EXPECT_EQ(main_level[300], 3);
  EXPECT_EQ(fg[300], 1);
  EXPECT_EQ(main_level[230], 0);
  EXPECT_EQ(fg[230], 0);
}

TEST(SceneConsoleWrap, PeriodsCellsAndTallness) {
  int32_t px, py;
  QvSceneConsoleWrap(16, 16, &px, &py);
  EXPECT_EQ(px, 256);
  EXPECT_EQ(py, 256);
  QvSceneConsoleWrap(16, 32, &px, &py);
  EXPECT_EQ(py, 512);
  QvSceneConsoleWrap(32, 32, &px, &py);
  EXPECT_EQ(px, 512);
  EXPECT_EQ(py, 256);
  EXPECT_EQ(QvSceneConsoleTall(16, 32), 1);
  EXPECT_EQ(QvSceneConsoleTall(16, 16), 0);
  EXPECT_EQ(QvSceneConsoleTall(32, 16), 0);
  int32_t c, r;
  QvSceneConsoleCell(-1, 40, 16, 32, &c, &r);
  EXPECT_EQ(c, 15);
  EXPECT_EQ(r, 8);
  QvSceneConsoleCell(33, 17, 64, 32, &c, &r);
  EXPECT_EQ(c, 1);
  EXPECT_EQ(r, 1);
  QvSceneConsoleCell(20, 20, 16, 20, &c, &r);  // row 20 of the 32-row scheme lies past a 20-row map
  EXPECT_EQ(r, 0);
  QvSceneConsoleCell(31, 15, 24, 10, &c, &r);  // neither 16 nor 32 wide, under 16 tall: kept inside
  EXPECT_LT(c, 24);
  EXPECT_LT(r, 10);
}

TEST(SceneCompose, ConsoleWrapRepeatsALayerAtTheTilemapSize) {
  QvTestSceneDesc d = QvTestSceneStandard();
  d.width[1] = 32;
  d.height[1] = 20;
  QvTestSceneFill(d, 1, 511);
  QvTestSceneCell(d, 1, 0, 16, 2);  // row 16: shown by the plain map at line 256, never by the console
  QvTestSceneCell(d, 1, 0, 0, 7);
  QvTestScenePtr s(QvTestSceneMake(d));
  QvSceneSetLayerOffsets(s.get(), 0, 256, 0, 0, 0);
  Picture plain = Compose(s.get());
  EXPECT_EQ(plain.At(0, 0), Colour(17));
  QvSceneSetLayerOffsets(s.get(), 0, 256, 0, 0, 2);
  Picture wrapped = Compose(s.get());
  EXPECT_EQ(wrapped.At(0, 0), Colour(81));  // 256 lines is one console period
}

TEST(ScenePictureBuild, LocationWithoutAMapGivesOneBlackPixel) {
  QvTestSceneDesc d = QvTestSceneStandard();
  d.with_map = false;
  QvAssetContainer c = QvTestSceneOpen(QvTestSceneContainer(d));
  int32_t w = 9, h = 9;
  uint8_t* fg = reinterpret_cast<uint8_t*>(1);
  QvTestBuffer pic(QvScenePictureBuild(&c, d.location, 0, &w, &h, &fg));
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(fg, nullptr);
  EXPECT_EQ(pic.get()[0] | pic.get()[1] | pic.get()[2], 0);
  QvAssetClose(&c);
}

TEST(SceneBakeMain, KeepsTheSidePicturesAndTheOffsetsOfTheBake) {
  QvTestSceneDesc d = QvTestSceneStandard();
  QvTestSceneFill(d, 0, 3);
  QvTestSceneFill(d, 1, 2);
  d.designation = 0x21;
  d.maths = 0x41;
  QvTestScenePtr s(QvTestSceneMake(d));
  QvSceneSetLayerOffsets(s.get(), 5, 6, 7, 8, 0);
  int32_t w, h;
  uint8_t* fg = nullptr;
  QvTestBuffer pic(QvSceneBakeMain(s.get(), &w, &h, &fg));
  QvTestBuffer fg_owner(fg);
  ASSERT_NE(pic, nullptr);
  ASSERT_NE(fg, nullptr);
  QvSceneSetLayerOffsets(s.get(), 0, 0, 0, 0, 0);
  int32_t o[4];
  QvSceneLayerOffsets(s.get(), &o[0], &o[1], &o[2], &o[3]);
  EXPECT_EQ(o[0], 5);
  EXPECT_EQ(o[3], 8);
  EXPECT_EQ(s->canvasesStale, 1);
  const uint8_t *sub_cov, *pre;
  int32_t layers, subtract, half;
  const uint8_t* sub = QvSceneSubPicture(s.get(), &sub_cov, &pre, &layers, &subtract, &half);
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(QvTestPixel(sub, w, 1, 0), Colour(17));
  EXPECT_EQ(sub_cov[1], 2);
  EXPECT_EQ(QvTestPixel(pre, w, 0, 0), Colour(34));
  EXPECT_EQ(QvTestPixel(pre, w, 1, 0), (Rgb{0, 0, 0}));
  EXPECT_EQ(layers, 1);
  EXPECT_EQ(half, 1);
  EXPECT_EQ(subtract, 0);
  // Without a sub screen the next bake keeps no sub picture.
  QvSceneSetDesignation(s.get(), 0x01, 0x00);
  free(QvSceneBakeMain(s.get(), &w, &h, nullptr));
  EXPECT_EQ(QvSceneSubPicture(s.get(), nullptr, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_NE(QvScenePreMathPicture(s.get(), nullptr, nullptr, nullptr), nullptr);
}

TEST(SceneLayerSetGet, BakesEachPassAloneAtTheLayersPeriod) {
  QvTestSceneDesc d = QvTestSceneStandard();
  QvTestSceneCell(d, 0, 1, 0, 1);  // BG1 low
  QvTestSceneCell(d, 1, 0, 0, 4);  // BG2 high
  d.width[1] = 32;
  QvTestSceneFill(d, 1, 511);
  QvTestSceneCell(d, 1, 0, 0, 4);
  d.designation = 0x9B;  // main BG1, BG2, sprites; sub BG1, sprites
  d.maths = 0xA2;
  QvTestScenePtr s(QvTestSceneMake(d));
  QvSceneSetLayerOffsets(s.get(), 50, 60, 0, 0, 2);  // offsets never move a canvas
  QvSceneSetLayerMask(s.get(), 1);
  QvSceneLayerSet set;
  ASSERT_EQ(QvSceneLayerSetGet(s.get(), &set), 1);
  EXPECT_EQ(s->canvasesStale, 0);
  EXPECT_EQ(set.width[kQvPassBg1Low], 256);
  EXPECT_EQ(set.height[kQvPassBg1Low], 224);
  EXPECT_EQ(set.width[kQvPassBg2High], 512);  // console size of a 32-wide layer
  EXPECT_EQ(set.height[kQvPassBg2High], 256);
  EXPECT_EQ(QvTestPixel(set.canvas[kQvPassBg1Low], 256, 16, 0), Colour(1));
  EXPECT_EQ(set.coverage[kQvPassBg1Low][16], 1);
  EXPECT_EQ(set.coverage[kQvPassBg1High][16], 0);
  EXPECT_EQ(set.coverage[kQvPassBg2High][0], 2);
  EXPECT_EQ(set.coverage[kQvPassBg2Low][0], 0);
  EXPECT_EQ(set.mainLayers, 2);  // BG1 hidden
  EXPECT_EQ(set.subLayers, 0);
  EXPECT_EQ(set.mathsLayers, 2);
  EXPECT_EQ(set.subtract, 1);
  EXPECT_EQ(set.backdrop, 1);
  EXPECT_EQ(set.spritesMain, 1);
  EXPECT_EQ(Rgb({set.backdropRgb[0], set.backdropRgb[1], set.backdropRgb[2]}), Colour(0));
  // Not stale: the same canvases, even after the map changed.
  const uint8_t* before = set.canvas[kQvPassBg1Low];
  s->map[0][1] = 511;
  ASSERT_EQ(QvSceneLayerSetGet(s.get(), &set), 1);
  EXPECT_EQ(set.canvas[kQvPassBg1Low], before);
  EXPECT_EQ(set.coverage[kQvPassBg1Low][16], 1);
  free(QvSceneBakeMain(s.get(), nullptr, nullptr, nullptr));
  ASSERT_EQ(QvSceneLayerSetGet(s.get(), &set), 1);
  EXPECT_EQ(set.coverage[kQvPassBg1Low][16], 0);
}

TEST(SceneLayerSetGet, TheRegisterOverrideGivesTheScreensAndMainSprites) {
  QvTestSceneDesc d = QvTestSceneStandard();
  d.designation = 0x0F;  // BG1-BG3 and sprites on the main screen
  QvTestScenePtr s(QvTestSceneMake(d));
  QvSceneSetScreenRegs(s.get(), 1, 2, 0x83, 0x02, 0x15);  // main BG2, no sprites; sub BG1, BG3, sprites
  QvSceneLayerSet set;
  ASSERT_EQ(QvSceneLayerSetGet(s.get(), &set), 1);
  EXPECT_EQ(set.spritesMain, 0);
  EXPECT_EQ(set.mainLayers, 2);
  EXPECT_EQ(set.subLayers, 5);
  EXPECT_EQ(set.mathsLayers, 3);
  EXPECT_EQ(set.subtract, 1);
  QvSceneSetScreenRegs(s.get(), 1, 2, 0x83, 0x12, 0x15);
  ASSERT_EQ(QvSceneLayerSetGet(s.get(), &set), 1);
  EXPECT_EQ(set.spritesMain, 1);
}

TEST(SceneCompose, NullSceneGivesNothing) {
  int32_t w = 5, h = 5;
  EXPECT_EQ(QvSceneCompose(nullptr, 0, 0, &w, &h, nullptr, nullptr), nullptr);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(QvSceneBakeMain(nullptr, &w, &h, nullptr), nullptr);
  EXPECT_EQ(QvSceneComposeExceptPlanes(nullptr, 1, &w, &h, nullptr, nullptr), nullptr);
  QvSceneLayerSet set;
  EXPECT_EQ(QvSceneLayerSetGet(nullptr, &set), 0);
  EXPECT_EQ(QvScenePictureCells(nullptr, &w, &h), 0);
}

// The whole frame: every layer, both priorities, flips, offsets and a halved
// add on the sub screen, compared with a picture made by this code once and
// checked by eye (tests/render/data/scene_frame.ppm; QV_GOLDEN_UPDATE=1
// writes it anew).
TEST(SceneCompose, WholeFrameMatchesTheGoldenPicture) {
  QvTestSceneDesc d = QvTestSceneStandard();
  for (int y = 0; y < 14; y++)
    for (int x = 0; x < 16; x++) {
      QvTestSceneCell(d, 0, x, y, uint16_t((x + y) % 3 == 0 ? 1 : (x * y) % 5 == 1 ? 5 : 511));
      QvTestSceneCell(d, 1, x, y, uint16_t((x + 2 * y) % 4 == 0 ? 4 : 3));
      QvTestSceneCell(d, 2, x, y, uint16_t(y % 4 == 1 ? 2 : x % 6 == 0 ? 1 : 0));
    }
  QvTestSceneCell(d, 0, 7, 7, 6);
  d.designation = 0x25;  // main BG1, BG3; sub BG2
  d.maths = 0x45;        // BG1 and BG3 take part, halved add
  QvTestScenePtr s(QvTestSceneMake(d));
  QvSceneSetLayerOffsets(s.get(), 3, 5, -4, 2, 0);
  Picture p = Compose(s.get());
  ASSERT_EQ(p.w, 256);
  ASSERT_EQ(p.h, 224);
  // From the source tree: __FILE__ is relative under ccache's base folder.
  std::filesystem::path golden = std::filesystem::path(QV_SOURCE_DIR) / "tests" / "render" / "data" / "scene_frame.ppm";
  if (getenv("QV_GOLDEN_UPDATE")) {
    std::filesystem::create_directories(golden.parent_path());
    ASSERT_TRUE(QvTestPpmWrite(golden.string(), p.rgb.get(), p.w, p.h));
    GTEST_SKIP() << "wrote " << golden;
  }
  int32_t gw, gh;
  std::vector<uint8_t> want = QvTestPpmRead(golden.string(), &gw, &gh);
  ASSERT_EQ(gw, 256) << "missing or unreadable " << golden;
  ASSERT_EQ(gh, 224);
  int diffs = 0, first = -1;
  for (size_t i = 0; i < want.size(); i++)
    if (want[i] != p.rgb.get()[i]) {
      if (first < 0) first = int(i / 3);
      diffs++;
    }
  EXPECT_EQ(diffs, 0) << "first differing pixel (" << first % 256 << ", " << first / 256 << ")";
}

}  // namespace
