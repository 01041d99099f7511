/*
 * Checks the menu cursor in both its forms, the picture supplied by the context and the built-in
 * arrowhead, each plain and mirrored. Shapes are read back from the frame as rows of text, and the
 * count of lit pixels shows that nothing was drawn elsewhere.
 */
#include "menu/menu_prim_cursor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu/menu_prim_text.h"
#include "support/menu_prim_fixture.h"

namespace {

struct MenuCursor : testing::Test {
  QvTestPrimRig rig;
  // The frame's lit pixels of rows y .. y + n - 1, columns x .. x + w - 1 as '#' and '.'.
  std::vector<std::string> Rows(int32_t x, int32_t y, int32_t w, int32_t n) const {
    std::vector<std::string> out;
    for (int32_t i = 0; i < n; i++) {
      std::string row;
      for (int32_t j = 0; j < w; j++) row += rig.Pixel(x + j, y + i) ? '#' : '.';
      out.push_back(row);
    }
    return out;
  }
};

TEST_F(MenuCursor, TheHandPictureMirrorsFromTheSameCorner) {
  // A 3 x 2 hand: a red tip at the right of row 0, the other pixels green, one clear.
  std::vector<uint8_t> hand = {3, 2};
  // The fifth pixel has a green value but alpha 0, so it would light up if alpha were ignored.
  const uint8_t px[6][4] = {{0, 9, 0, 255}, {0, 9, 0, 255}, {9, 0, 0, 255}, {0, 9, 0, 255}, {0, 9, 0, 0}, {0, 0, 0, 0}};
  for (const auto& p : px) hand.insert(hand.end(), p, p + 4);
  rig.c.menuPicture1 = hand.data();
  QvMenuCursorDraw(&rig.c, rig.frame.data(), 20, 30);
  EXPECT_EQ(rig.Pixel(22, 30), 0x090000u);
  EXPECT_EQ(Rows(20, 30, 3, 2), (std::vector<std::string>{"###", "#.."}));
  rig.frame.assign(rig.frame.size(), 0);
  QvMenuCursorMirrorSet(1);
  QvMenuCursorDraw(&rig.c, rig.frame.data(), 20, 30);
  // Mirroring keeps the left edge at x = 20, so the red tip moves from column 22 to column 20.
  EXPECT_EQ(rig.Pixel(20, 30), 0x090000u);
  EXPECT_EQ(Rows(20, 30, 3, 2), (std::vector<std::string>{"###", "..#"}));
  EXPECT_EQ(rig.Lit(), 4);
}

TEST_F(MenuCursor, WithoutAPictureAWhiteArrowheadStandsIn) {
  QvMenuCursorDraw(nullptr, rig.frame.data(), 0, 0);
  EXPECT_EQ(Rows(0, 0, 6, 11), (std::vector<std::string>{"#.....", "##....", "###...", "####..", "#####.", "######",
                                                         "#####.", "####..", "###...", "##....", "#....."}));
  EXPECT_EQ(rig.Pixel(5, 5), 0xFFFFFFu);
  // The rows widen from 1 to 6 pixels and narrow again: 15 + 6 + 15 = 36.
  EXPECT_EQ(rig.Lit(), 36);
  rig.frame.assign(rig.frame.size(), 0);
  QvMenuCursorMirrorSet(1);
  QvMenuCursorDraw(&rig.c, rig.frame.data(), 250, 220);  // cut at the frame's edge
  EXPECT_EQ(Rows(250, 220, 6, 4), (std::vector<std::string>{".....#", "....##", "...###", "..####"}));
  EXPECT_EQ(rig.Lit(), 10);
  QvMenuCursorDraw(&rig.c, nullptr, 0, 0);
}

}  // namespace
