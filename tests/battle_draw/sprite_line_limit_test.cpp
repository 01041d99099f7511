// The battle's sprite line limit: the record pass notes the sprites, the
// masks keep the 32 sprites and 34 slivers a line the console keeps, and the
// replay pass hands each sprite its own mask.
#include "battle_draw/sprite_line_limit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/render_plot.h"
#include "support/temp_files.h"

namespace {

struct Sprite {
  int32_t x, y, size;
};

// Records the sprites in order and works out their masks.
void Record(const std::vector<Sprite>& sprites) {
  QvRenderSpriteLineModeSet(1);
  for (const Sprite& s : sprites) EXPECT_EQ(QvRenderSpriteLineNote(s.x, s.y, s.size), 0);
  QvRenderSpriteLineMasks();
}

// Row r of sprite n's mask.
int32_t Row(int32_t n, int32_t r) {
  const uint8_t* m = QvRenderSpriteLineMask(n);
  return m ? m[r] : -1;
}

class SpriteLineLimit : public testing::Test {
 protected:
  void TearDown() override {
    QvRenderSpriteLineModeSet(0);
    QvRenderSpriteLineTestReset();
  }
};

// Sprites of size 16 side by side on lines 100-115, all inside the screen.
std::vector<Sprite> Row16(int32_t count) {
  std::vector<Sprite> v;
  for (int32_t k = 0; k < count; k++) v.push_back({(k * 7) % 240, 100, 16});
  return v;
}

struct BudgetCase {
  const char* name;
  int32_t sprites;
  int32_t firstKept, kept;  // recorded sprites firstKept .. firstKept + kept - 1 keep both slivers
};

class SpriteLineBudget : public SpriteLineLimit, public testing::WithParamInterface<BudgetCase> {};

TEST_P(SpriteLineBudget, KeepsTheSliversTheConsoleKeeps) {
  const BudgetCase& c = GetParam();
  Record(Row16(c.sprites));
  for (int32_t n = 0; n < c.sprites; n++) {
    SCOPED_TRACE(n);
    const bool kept = n >= c.firstKept && n < c.firstKept + c.kept;
    for (int32_t r : {0, 7, 15}) EXPECT_EQ(Row(n, r), kept ? 3 : 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SpriteLineBudget,
    testing::Values(
        // 40 slivers: the first 17 recorded keep both, the rest lose the line.
        BudgetCase{"TwentySprites", 20, 0, 17},
        // 33 sprites: the first recorded is out of range (the 32 searched from
        // the last), then 17 of the other 32 keep their slivers.
        BudgetCase{"ThirtyThreeSprites", 33, 1, 17},
        BudgetCase{"SeventeenFit", 17, 0, 17}),
    [](const testing::TestParamInfo<BudgetCase>& i) { return std::string(i.param.name); });

// A 16-pixel sprite at x = -10: its left sliver (edge -10) is neither
// counted nor drawn, its right one (edge -2) is; with 33 more slivers on the
// line the 34th goes to a sprite that would have lost it otherwise.
TEST_F(SpriteLineLimit, ASpritePartlyLeftOfTheScreenCostsOneSliver) {
  std::vector<Sprite> v = {{-10, 50, 16}};
  for (int32_t k = 0; k < 16; k++) v.push_back({16 * k, 50, 16});
  v.push_back({200, 50, 8});  // the 34th sliver
  v.push_back({210, 50, 8});  // the 35th: lost
  Record(v);
  EXPECT_EQ(Row(0, 0), 2);
  for (int32_t n = 1; n <= 16; n++) EXPECT_EQ(Row(n, 0), 3) << n;
  EXPECT_EQ(Row(17, 0), 1);
  EXPECT_EQ(Row(18, 0), 0);
  // Below the short sprites' rows the line has room again.
  EXPECT_EQ(Row(0, 8), 2);
}

// Off a line a sprite keeps its rows: only lines it covers are limited, and a
// sprite below line 223 costs nothing.
TEST_F(SpriteLineLimit, OnlyTheLinesASpriteCoversAreLimited) {
  std::vector<Sprite> v = Row16(20);
  v.push_back({0, 108, 16});  // lines 108-123: crowded for 8 rows, alone after
  Record(v);
  EXPECT_EQ(Row(20, 0), 0);
  EXPECT_EQ(Row(20, 7), 0);
  EXPECT_EQ(Row(20, 8), 3);
  EXPECT_EQ(Row(20, 15), 3);
}

// Replay hands each sprite its own mask when it meets its entry; a sprite
// that does not (order changed, or past the record) is drawn whole.
TEST_F(SpriteLineLimit, ReplayMatchesEachSpriteToItsEntry) {
  Record(Row16(20));
  QvRenderSpriteLineModeSet(2);
  QvPlotState* p = QvRenderPlotState();
  EXPECT_EQ(QvRenderSpriteLineNote(0, 100, 16), 1);
  EXPECT_EQ(p->sliverMask, QvRenderSpriteLineMask(0));
  EXPECT_EQ(p->sliverLeft, 0);
  EXPECT_EQ(p->sliverTop, 100);
  QvRenderSpriteLineEnd();
  EXPECT_EQ(p->sliverMask, nullptr);
  EXPECT_EQ(QvRenderSpriteLineNote(99, 99, 16), 1);  // entry 1 was (7, 100)
  EXPECT_EQ(p->sliverMask, nullptr);
  QvRenderSpriteLineEnd();
  for (int32_t n = 2; n < 20; n++) {
    QvRenderSpriteLineNote((n * 7) % 240, 100, 16);
    QvRenderSpriteLineEnd();
  }
  EXPECT_EQ(QvRenderSpriteLineNote(0, 0, 8), 1);  // past the record
  EXPECT_EQ(p->sliverMask, nullptr);
}

// Past 256 recorded sprites the rest are not recorded and, in replay, are
// drawn whole; the recorded ones keep their budget.
TEST_F(SpriteLineLimit, PastTheRecordSpritesDrawWhole) {
  Record(std::vector<Sprite>(300, Sprite{0, 10, 16}));
  QvRenderSpriteLineModeSet(2);
  for (int32_t n = 0; n < kQvSpriteLineRecordMax; n++) {
    QvRenderSpriteLineNote(0, 10, 16);
    EXPECT_NE(QvRenderPlotState()->sliverMask, nullptr) << n;
    QvRenderSpriteLineEnd();
  }
  QvRenderSpriteLineNote(0, 10, 16);
  EXPECT_EQ(QvRenderPlotState()->sliverMask, nullptr);
  QvRenderSpriteLineEnd();
  // Of the 256 at one place the first 224 are out of range, 17 of the last
  // 32 keep the line.
  EXPECT_EQ(Row(223, 0), 0);
  EXPECT_EQ(Row(224, 0), 3);
  EXPECT_EQ(Row(240, 0), 3);
  EXPECT_EQ(Row(241, 0), 0);
  EXPECT_EQ(QvRenderSpriteLineMask(256), nullptr);
}

// A sprite whose sliver is cleared loses exactly that 8-pixel column on that
// row when plotted.
TEST_F(SpriteLineLimit, AClearedSliverDropsItsColumnOnItsRow) {
  std::vector<Sprite> v = Row16(20);
  QvRenderPlotReset();
  Record(v);
  QvRenderSpriteLineModeSet(2);
  std::vector<uint8_t> frame(256 * 224 * 3);
  for (int32_t n = 0; n < 20; n++) {
    QvRenderSpriteLineNote(v[size_t(n)].x, 100, 16);
    if (n == 19) {
      QvRenderPlot(frame.data(), v[19].x + 3, 100, 9, 9, 9);   // lost
      QvRenderPlot(frame.data(), v[19].x + 3, 116, 9, 9, 9);   // outside the box
    }
    QvRenderSpriteLineEnd();
  }
  EXPECT_EQ(frame[3 * (100 * 256 + v[19].x + 3)], 0);
  EXPECT_EQ(frame[3 * (116 * 256 + v[19].x + 3)], 9);
}

// QV_BATTLE_OBJLINETRACE: the record from the last entry to the first, a
// star on each sprite that lost a sliver on screen.
TEST_F(SpriteLineLimit, TheTraceListsTheRecordAndMarksLosses) {
  QvTestEnv trace("QV_BATTLE_OBJLINETRACE", "1");
  QvRenderSpriteLineTestReset();
  testing::internal::CaptureStdout();
  std::vector<Sprite> v = Row16(18);
  v[0] = {-10, 100, 16};  // lost its left sliver, but off screen: no star
  Record(v);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("objline n=18: ", 0), 0u) << out;
  EXPECT_NE(out.find(" 119,100,16*"), std::string::npos) << out;  // the 18th sprite (x = 17 * 7)
  EXPECT_NE(out.find(" -10,100,16\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" 112,100,16 "), std::string::npos) << out;
}

}  // namespace
