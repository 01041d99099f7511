// The title's snapshots for the presenter: the announcement, the previous
// snapshot that counts only after a title frame with the same BG mode, and
// the renderers' check.
#include "sequence/title_snapshot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sequence/title_render.h"
#include "sequence/title_scene.h"
#include "support/temp_files.h"
#include "support/title_picture.h"

namespace {

// Works on the one scene QvTitleSceneGet returns, not on a scene of its own. The snapshot state
// and the mode 7 tables are shared too, so teardown resets all three.
class TitleSnapshot : public ::testing::Test {
 protected:
  void SetUp() override {
    QvTitleSnapshotTestReset();
    QvTitleMode7TablesFill();
    scene = QvTitleSceneGet();
    QvTitlePictureSceneInit(scene);
    scene->bgMode = 7;
    // The matrix entries are 8.8 fixed point, so 256 on the diagonal is 1.0 and the picture is
    // neither scaled nor turned.
    scene->display.m7[0] = scene->display.m7[3] = 256;
    scene->display.bg1h = 40;
  }
  void TearDown() override {
    QvTitleSnapshotTestReset();
    QvTitleMode7TablesWipe();
    memset(scene, 0, sizeof *scene);
  }
  // Draws from the kept snapshots, while Render takes the live scene and a previous display named
  // by the test. Comparing the two pictures tells which previous frame the redraw used.
  std::vector<uint8_t> Redraw(int32_t t) {
    std::vector<uint8_t> out(256 * 224 * 3);
    QvTitleRedraw(t, out.data(), 256, 0, 1);
    return out;
  }
  std::vector<uint8_t> Render(const QvTitleDisplay* previous, int32_t t) {
    std::vector<uint8_t> out(256 * 224 * 3);
    QvTitleRenderParallel(scene, previous, t, out.data(), 256, 0, 1);
    return out;
  }
  QvTitleScene* scene;
};

TEST_F(TitleSnapshot, ThePreviousFrameCountsOnlyAfterATitleFrameWithTheSameMode) {
  QvTitleSnapshotKeep(scene);
  // A copy by value, taken before the scroll moves from 40 to 48.
  const QvTitleDisplay before = scene->display;
  scene->display.bg1h = 48;
  QvTitleSourceClear();
  QvTitleSnapshotKeep(scene);
  EXPECT_EQ(QvTitleAnnounced(), 1);
  EXPECT_EQ(Redraw(128), Render(&before, 128));
  // Shows that the previous frame really changes the picture. Without it, the match above could
  // pass with the previous one ignored.
  EXPECT_NE(Redraw(128), Render(nullptr, 256));
  // A frame without the title in between: the next one has no previous.
  QvTitleSourceClear();
  EXPECT_EQ(QvTitleAnnounced(), 0);
  // A second clear with no keep since the last one makes a whole frame without the title.
  QvTitleSourceClear();
  scene->display.bg1h = 56;
  QvTitleSnapshotKeep(scene);
  EXPECT_EQ(Redraw(128), Render(nullptr, 256));
  // A change of BG mode: no previous either.
  QvTitleSourceClear();
  // Keeps a mode 7 frame right before the switch, so the change of mode is the only reason left
  // for having no previous.
  QvTitleSnapshotKeep(scene);
  scene->bgMode = 2;
  QvTitleSourceClear();
  QvTitleSnapshotKeep(scene);
  EXPECT_EQ(Redraw(128), Render(nullptr, 256));
}

TEST_F(TitleSnapshot, TheCheckCountsNoDifferingPixelsOverTwoHundredFrames) {
  QvTestEnv check("QV_TITLEEX_CHECK", "1");
  testing::internal::CaptureStdout();
  for (int f = 0; f < 200; f++) {
    // Scroll and matrix change each frame, the latter from -100 to 99, so the renderers are
    // compared on 200 different pictures with both signs.
    scene->display.bg1h = uint16_t(f * 3);
    scene->display.m7[1] = int16_t(f - 100);
    QvTitleSourceClear();
    QvTitleSnapshotKeep(scene);
  }
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "titleex: 200 frames, 0 differ (0 px), mode 7\n");
  const QvTitleCheckCounts c = QvTitleCheckCountsGet();
  EXPECT_EQ(c.frames, 200);
  EXPECT_EQ(c.pixels, 0);
}

TEST_F(TitleSnapshot, TheTraceCountsWhatMovedBetweenFrames) {
  QvTestEnv trace("QV_TITLEEX_TRACE", "1");
  testing::internal::CaptureStdout();
  QvTitleSnapshotKeep(scene);
  scene->display.bg1h = 41;
  QvTitleSourceClear();
  QvTitleSnapshotKeep(scene);
  const std::string out = testing::internal::GetCapturedStdout();
  // rfind with position 0 can match only at the start, so this tests the prefix. The first frame
  // has nothing before it and reports 0 moved.
  EXPECT_EQ(out.rfind("titletrace: 0 mode 7 bg1h 40 bg1v 0 tm 01 moved 0 half-odd 0\n", 0), 0u) << out;
  EXPECT_NE(out.find("titletrace: 1 mode 7 bg1h 41 bg1v 0 tm 01 moved "), std::string::npos) << out;
  // The search starts at the second line, as the first rightly holds this text. Its absence means
  // the count of moved pixels is not 0.
  EXPECT_EQ(out.find("moved 0 half-odd", out.find("titletrace: 1")), std::string::npos) << out;
}

}  // namespace
