/*
 * Checks the host options record, the frame width worked out from it, the sync switches, the
 * button names and the clamp. The Options tests change state that outlives a test: the shared
 * record, the interactive flag and the presenter's display callback. The fixture therefore resets
 * before and after, and the tests start from defaults outside an interactive run. The name and
 * clamp tests need no fixture.
 */
#include "host/options.h"

#include <gtest/gtest.h>

namespace {

class Options : public ::testing::Test {
 protected:
  void SetUp() override { QvOptionsTestReset(); }
  void TearDown() override { QvOptionsTestReset(); }
};

TEST_F(Options, DefaultsOfTheRecord) {
  const QvOptions* o = QvOptionsGet();
  EXPECT_EQ(o->fullscreen, 0);
  EXPECT_EQ(o->window_scale, 2);
  EXPECT_EQ(o->render_scale, 1);
  EXPECT_EQ(o->widescreen, 0);
  EXPECT_EQ(o->fill_bottom_lines, 0);
  EXPECT_EQ(o->vsync, 1);
  EXPECT_EQ(o->render_driver[0], '\0');
  EXPECT_EQ(o->volume, 100);
  EXPECT_EQ(o->pad_stick, 1);
  EXPECT_EQ(o->opacity, 45);
  EXPECT_EQ(o->size, 100);
  EXPECT_EQ(o->sync, 0);
  // Up arrow; Start on Return and Keypad Enter; the console's A on the east face button.
  EXPECT_EQ(o->keys[0][0], 82);
  EXPECT_EQ(o->keys[11][0], 40);
  EXPECT_EQ(o->keys[11][1], 88);
  EXPECT_EQ(o->keys[4][1], 0);
  EXPECT_EQ(o->pad[4], 1);
  EXPECT_EQ(o->pad[5], 0);
  EXPECT_EQ(o->pad[11], 6);
}

TEST_F(Options, TheRecordIsMadeOnceAndEditsStay) {
  // Written through one pointer and read through a second call: a getter that filled in the
  // defaults again would give 0 here.
  QvOptionsGet()->widescreen = 3;
  EXPECT_EQ(QvOptionsGet()->widescreen, 3);
}

TEST_F(Options, FrameWidthIs256OutsideAnInteractiveRun) {
  QvOptionsGet()->widescreen = 1;
  EXPECT_EQ(QvHostFrameWidth(), 256);
  QvHostInteractiveSet(1);
  EXPECT_EQ(QvHostFrameWidth(), 398);
}

TEST_F(Options, FrameWidthOfEachRatio) {
  struct Case {
    int32_t widescreen, aspect, width;
  };
  const Case cases[] = {{0, 0, 256}, {1, 0, 398}, {1, 1, 340}, {2, 0, 358}, {2, 1, 306},
                        {3, 0, 522}, {3, 1, 448}, {4, 0, 256}, {5, 0, 256}};
  // A local record with the interactive state passed as an argument, so the shared record plays no
  // part. The defaults are set again for each case, and nothing carries over from the one before.
  QvOptions o;
  for (const Case& c : cases) {
    QvOptionsDefaults(&o);
    o.widescreen = c.widescreen;
    o.aspect = c.aspect;
    EXPECT_EQ(QvHostFrameWidthFor(&o, 1), c.width) << c.widescreen << " " << c.aspect;
    EXPECT_EQ(QvHostFrameWidthFor(&o, 1) % 2, 0);
  }
}

// Reports whatever width user points at, so a test changes the width by changing its variable,
// without setting the callback again.
int32_t Display(void* user, int32_t* width, int32_t* lines) {
  *width = *static_cast<int32_t*>(user);
  *lines = 270;
  return 4;
}

TEST_F(Options, DisplayModeWidthComesFromThePresenter) {
  int32_t width = 480;
  QvHostDisplayFillSet(Display, &width);
  EXPECT_EQ(QvHostFrameWidth(), 480);
  // The presenter's width is not taken as it is: 601 comes back as 544.
  width = 601;
  EXPECT_EQ(QvHostFrameWidth(), 544);
}

TEST_F(Options, FreeSyncAndInstantUploadsOnlyInAnInteractiveRun) {
  QvOptionsGet()->sync = 1;
  EXPECT_EQ(QvOptionsSyncFree(), 0);
  EXPECT_EQ(QvOptionsSoundInstant(), 0);
  QvHostInteractiveSet(1);
  EXPECT_EQ(QvOptionsSyncFree(), 1);
  EXPECT_EQ(QvOptionsSoundInstant(), 1);
  QvOptionsGet()->sync = 0;
  // Instant uploads follow either switch: sync alone turned them on above, and their own flag does
  // here with sync at 0.
  QvOptionsGet()->instant_sound_uploads = 1;
  EXPECT_EQ(QvOptionsSyncFree(), 0);
  EXPECT_EQ(QvOptionsSoundInstant(), 1);
}

TEST(OptionsNames, ButtonNamesInTheButtonsOrderAndQuestionMarkOutside) {
  const char* const want[kQvButtons] = {"Up", "Down", "Left", "Right", "A", "B", "X", "Y", "L", "R", "Select", "Start"};
  for (int i = 0; i < kQvButtons; i++) EXPECT_STREQ(QvOptionsButtonName(i), want[i]) << i;
  EXPECT_STREQ(QvOptionsButtonName(-1), "?");
  EXPECT_STREQ(QvOptionsButtonName(12), "?");
  EXPECT_STREQ(qvButtonIniNames[0], "up");
  EXPECT_STREQ(qvButtonIniNames[10], "select");
  EXPECT_STREQ(qvButtonIniNames[11], "start");
}

// Both ends belong to the range, and the extreme 32-bit values must not wrap: INT32_MIN held to
// 10..100 gives 10.
TEST(OptionsClamp, HoldsTheValueToTheRange) {
  struct Case {
    int32_t value, low, high, want;
  };
  const Case cases[] = {{5, 1, 8, 5},   {0, 1, 8, 1},        {9, 1, 8, 8},         {1, 1, 8, 1},
                        {8, 1, 8, 8},   {-3, 0, 100, 0},     {INT32_MIN, 10, 100, 10},
                        {INT32_MAX, 50, 150, 150}};
  for (const Case& c : cases) EXPECT_EQ(QvOptionsClamp(c.value, c.low, c.high), c.want) << c.value;
}

}  // namespace
