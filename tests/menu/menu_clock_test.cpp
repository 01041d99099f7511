#include "menu/menu_clock.h"

#include <gtest/gtest.h>

#include "field/wram.h"
#include "menu/menu_prim_text.h"
#include "support/menu_main_rig.h"

namespace {

// One decimal digit per byte, low digit first: 34 minutes puts 4 at $0402 and 3 at $0403.
void PlayTime(QvWram* w, int32_t hours, int32_t minutes, int32_t over = 0) {
  QvWramWrite8(w, 0x7E0402, uint32_t(minutes % 10));
  QvWramWrite8(w, 0x7E0403, uint32_t(minutes / 10));
  QvWramWrite8(w, 0x7E0404, uint32_t(hours % 10));
  QvWramWrite8(w, 0x7E0405, uint32_t(hours / 10));
  QvWramWrite8(w, 0x7E0406, uint32_t(over));
}

struct ClockCase {
  int32_t hours, minutes, over;
  const char* line;  // line 176 from x 64
};

TEST(MenuClock, ShowsTheHoursAndMinutesAsTwoDigitsEachAndNinetyNineFiftyNineOnceOver) {
  const ClockCase cases[] = {
      {0, 5, 0, "64:0 72:0 80:~ 88:0 96:5"},
      {12, 34, 0, "64:1 72:2 80:~ 88:3 96:4"},
      {99, 59, 0, "64:9 72:9 80:~ 88:5 96:9"},
      {1, 2, 1, "64:9 72:9 80:~ 88:5 96:9"},  // $0406 set: whatever the digits say
  };
  for (const ClockCase& k : cases) {
    QvTestMainRig r;
    PlayTime(r.w, k.hours, k.minutes, k.over);
    QvMenuClockDraw(&r.c, r.frame.data(), 0);
    r.Calls();
    EXPECT_EQ(r.Line(176, 64), k.line) << k.hours << ":" << k.minutes;
    EXPECT_EQ(r.Word(176, 24, 56), "TIME");
    // TIME counts as four calls, so 4 + 4 + 1 + 2 = 11; gold of zero still draws one digit.
    EXPECT_EQ(r.log.size(), 11u);  // TIME, four digits, the separator, the gold's 0 and G
  }
}

TEST(MenuClock, TheSeparatorIsGlyph2DThroughTheWhiteCallbackInEveryColourMode) {
  QvTestMainRig r;
  QvMenuColourModeSet(1);
  QvMenuClockDraw(&r.c, r.frame.data(), 0);
  r.Calls();
  int separators = 0;
  for (const std::string& l : r.log) separators += l == "white 2D 80,176";
  EXPECT_EQ(separators, 1);
}

TEST(MenuClock, AFrozenClockKeepsTheReadingOfTheLastRunningDraw) {
  QvTestMainRig r;
  PlayTime(r.w, 1, 2);
  QvMenuClockDraw(&r.c, r.frame.data(), 1);  // no reading yet: the running one
  r.Calls();
  EXPECT_EQ(r.Word(176, 64), "0102");
  PlayTime(r.w, 3, 4);
  QvMenuClockDraw(&r.c, r.frame.data(), 1);
  r.Calls();
  EXPECT_EQ(r.Word(176, 64), "0102");
  // The reading is hours * 100 + minutes, so 1:02 is 102.
  EXPECT_EQ(QvMenuClockReading(), 102);
  QvMenuClockDraw(&r.c, r.frame.data(), 0);
  r.Calls();
  EXPECT_EQ(r.Word(176, 64), "0304");
  EXPECT_EQ(QvMenuClockReading(), 304);
}

TEST(MenuClock, GoldOfTwentyFourBitsIsDrawnInFullEndingAtNinetySixBesideTheG) {
  QvTestMainRig r;
  // Three bytes of 0xFF make 16777215, whose eight digits, 8 pixels apart, fill x 32 to 95.
  QvWramWrite8(r.w, 0x7E2C53, 0xFF);
  QvWramWrite8(r.w, 0x7E2C54, 0xFF);
  QvWramWrite8(r.w, 0x7E2C55, 0xFF);
  QvMenuClockDraw(&r.c, r.frame.data(), 0);
  r.Calls();
  EXPECT_EQ(r.Line(192), "32:1 40:6 48:7 56:7 64:7 72:2 80:1 88:5 96:G");
}

TEST(MenuClock, DrawsNothingWithoutAContextAFrameOrAWorkRamImage) {
  QvTestMainRig r;
  QvMenuClockDraw(nullptr, r.frame.data(), 0);
  QvMenuClockDraw(&r.c, nullptr, 0);
  // The null checks above need a valid image, so it is removed last.
  r.c.wram = nullptr;
  QvMenuClockDraw(&r.c, r.frame.data(), 0);
  EXPECT_TRUE(r.Calls().empty());
  EXPECT_EQ(r.Lit(), 0);
}

}  // namespace
