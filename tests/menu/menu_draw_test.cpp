#include "menu/menu_draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/support/temp_files.h"

TEST(MenuDraw, ASetSlotIsCalledWithItsUserAndArguments) {
  struct Seen {
    int32_t screen = -1, option = -1;
  } seen;
  QvMenuDraw d{};
  d.user = &seen;
  d.chromeDraw = [](void* user, uint8_t*, int32_t screen, int32_t option, int32_t) {
    static_cast<Seen*>(user)->screen = screen;
    static_cast<Seen*>(user)->option = option;
  };
  QvMenuDrawSet(&d);
  QvTestNotes notes;
  std::vector<uint8_t> frame(kQvMenuFrameWidth * kQvMenuFrameHeight * 3, 0);
  QvMenuChromeDraw(frame.data(), 4, 3, 0);
  EXPECT_EQ(seen.screen, 4);
  EXPECT_EQ(seen.option, 3);
  EXPECT_EQ(notes.text, "");
  QvMenuDrawTestReset();
}

TEST(MenuDraw, EmptySlotsDrawNothingAnswerNeutrallyAndSayTheirNameOnce) {
  QvMenuDrawTestReset();
  QvTestNotes notes;
  std::vector<uint8_t> frame(kQvMenuFrameWidth * kQvMenuFrameHeight * 3, 0);
  for (int i = 0; i < 2; i++) {
    QvMenuItemsDraw(nullptr, frame.data(), 0, 0, -1, 0, 3, 0, 1, 0, 0, 0);
    QvMenuAtbSelectDraw(frame.data(), 0, 16, -1);
  }
  EXPECT_EQ(std::count(frame.begin(), frame.end(), 0), long(frame.size()));
  EXPECT_EQ(notes.Count("[menu] NOT PORTED: QvMenuItemsDraw\n"), 1);
  EXPECT_EQ(notes.Count("[menu] NOT PORTED: QvMenuAtbSelectDraw\n"), 1);
  const int8_t* g = QvMenuGradientGet(2);
  ASSERT_NE(g, nullptr);
  for (int32_t i = 0; i < kQvMenuGradientLines; i++) EXPECT_EQ(g[i], 0) << i;
}

TEST(MenuDraw, TheNotImplementedTextStaysInsideTheFrameAndANullFrameIsSafe) {
  std::vector<uint8_t> frame(kQvMenuFrameWidth * kQvMenuFrameHeight * 3, 0);
  QvMenuUnimplementedText(frame.data());
  QvMenuUnimplementedText(nullptr);
  long lit = 0;
  for (uint8_t b : frame) lit += b == 0xFF;
  EXPECT_GT(lit, 0);
  EXPECT_EQ(lit % 3, 0);  // whole white pixels
}
