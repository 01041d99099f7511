#include "menu/menu_prim_vwf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/table_registry.h"
#include "menu/menu_prim_text.h"
#include "support/menu_prim_fixture.h"

namespace {

using Calls = std::vector<std::string>;

// Global because the callbacks are plain functions with no user pointer; SetUp empties it for each
// test.
std::vector<std::string> g_drawn;

int32_t Width(const char* text) { return int32_t(std::string(text).size()) * 5; }
// Only byte 3 of the tone table is noted, enough to tell the loader's table, marked 77, from a
// table passed in, marked 9.
void Draw(uint8_t*, const char* text, int32_t x, int32_t y, const uint8_t tone[12]) {
  g_drawn.push_back(std::string(text) + " " + std::to_string(x) + "," + std::to_string(y) + " tone " +
                    std::to_string(tone[3]));
}

struct MenuVwf : testing::Test {
  QvTestPrimRig rig;
  void SetUp() override {
    g_drawn.clear();
    rig.c.textWidth = Width;
    rig.c.textDraw = Draw;
    qvLoaderVwfTone[3] = 77;
  }
};

TEST_F(MenuVwf, DrawsThroughTheContextInTheLoadersTone) {
  QvMenuDrawTextVwf(&rig.c, rig.frame.data(), "Lantern", 8, 16);
  QvMenuDrawTextVwfNonEmpty(&rig.c, rig.frame.data(), "Oak", 8, 32);
  const uint8_t tone[12] = {0, 0, 0, 9};
  QvMenuDrawTextVwfTone(&rig.c, rig.frame.data(), "Ash", 8, 48, tone);
  EXPECT_EQ(g_drawn, (Calls{"Lantern 8,16 tone 77", "Oak 8,32 tone 77", "Ash 8,48 tone 9"}));
  EXPECT_TRUE(rig.Take().empty());
}

TEST_F(MenuVwf, FallsBackToTheMenuFontWithoutItsCallbacks) {
  rig.c.textWidth = nullptr;  // the toned call needs only the draw callback
  const uint8_t tone[12] = {0, 0, 0, 9};
  QvMenuDrawTextVwfTone(&rig.c, rig.frame.data(), "A", 8, 48, tone);
  EXPECT_EQ(g_drawn, (Calls{"A 8,48 tone 9"}));
  // The call without a tone needs the width callback as well, so it already falls back here though
  // the draw callback is still set.
  QvMenuDrawTextVwf(&rig.c, rig.frame.data(), "A", 8, 16);
  EXPECT_EQ(rig.Take(), (Calls{"white A0 8,16"}));
  rig.c.textDraw = nullptr;
  QvMenuDrawTextVwfTone(&rig.c, rig.frame.data(), "B", 0, 0, tone);
  EXPECT_EQ(rig.Take(), (Calls{"white A1 0,0"}));
  EXPECT_EQ(g_drawn.size(), 1u);
}

TEST_F(MenuVwf, SkipsEmptyTextsAndRowsOffTheDrawableLines) {
  QvMenuDrawTextVwfNonEmpty(&rig.c, rig.frame.data(), "", 8, 16);
  QvMenuDrawTextVwf(&rig.c, rig.frame.data(), "A", 8, 224);
  QvMenuDrawTextVwf(&rig.c, nullptr, "A", 8, 0);
  QvMenuDrawTextVwf(&rig.c, rig.frame.data(), nullptr, 8, 0);
  // A null tone table draws nothing; it is not replaced by the loader's tone.
  QvMenuDrawTextVwfTone(&rig.c, rig.frame.data(), "A", 8, 0, nullptr);
  QvMenuLineLimitSet(kQvMenuLineLimitStatus);
  QvMenuDrawTextVwf(&rig.c, rig.frame.data(), "A", 8, 180);
  EXPECT_TRUE(g_drawn.empty());
}

}  // namespace
