/*
 * Cuts two pictures out of one colour ramp at two camera positions, hands them to
 * QvDebugMotionCheck and compares the printed lines and running totals with worked-out values. Pan
 * carries the flow: its first call leaves a picture behind, its second is compared with that one.
 * The environment settings must be in place before Pan runs. The check keeps its previous picture
 * and totals between calls, so the fixture resets them before and after a test.
 */
#include "run/motion_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "render/motion_fit.h"
#include "render/motion_record.h"
#include "support/motion_pair.h"
#include "support/temp_files.h"

namespace {

// With 224 rows this gives 32 * 224 = 7168 pixels, the plain count in the expected lines.
constexpr int32_t kWidth = 32;

// A ramp across and down: every shift of the camera changes every pixel.
void Ramp(int32_t column, int32_t row, uint8_t rgb[3]) {
  // Wraps every 64 columns (4 * 64 = 256), and the row byte below wraps every 256 rows. The pans
  // here stay under both distances, so a moved pixel cannot meet its own colour again.
  rgb[0] = uint8_t(4 * column);
  rgb[1] = uint8_t(row);
  rgb[2] = 0x40;
}

class MotionCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    QvDebugMotionCheckTestReset();
    QvMotionFitTestReset();
    QvTestMotionPairBegin(&pair, kWidth);
    QvTestMotionPairCanvas(&pair, 2, 128, 448, Ramp);
    for (QvMotionRecord* m : {pair.newest, pair.previous}) {
      // Both records borrow the same canvas, so the camera is what tells the two frames apart. The
      // pointer leads into pair.canvas[2] and holds as long as that buffer is not resized.
      m->picture = pair.canvas[2].data();
      m->pictureWidth = 128;
      m->pictureHeight = 448;
    }
  }
  void TearDown() override { QvDebugMotionCheckTestReset(); }
  // The picture of the location at a camera, as the newest record would show it.
  std::vector<uint8_t> At(int32_t x, int32_t y) {
    // The newest camera is moved just for the drawing and put back after it, so the records that
    // Cameras set stay as they were. The return is a copy, which a second At does not overwrite.
    const int32_t nx = pair.newest->cameraX, ny = pair.newest->cameraY;
    pair.newest->cameraX = x, pair.newest->cameraY = y;
    QvTestMotionPairPicture(&pair);
    pair.newest->cameraX = nx, pair.newest->cameraY = ny;
    return pair.picture;
  }
  void Cameras(int32_t px, int32_t py, int32_t nx, int32_t ny) {
    pair.previous->cameraX = pair.previous->pictureCameraX = px;
    pair.previous->cameraY = pair.previous->pictureCameraY = py;
    pair.newest->cameraX = pair.newest->pictureCameraX = nx;
    pair.newest->cameraY = pair.newest->pictureCameraY = ny;
  }
  // The previous frame at (px, py), then the newest at (nx, ny); what the second call printed.
  std::string Pan(int32_t px, int32_t py, int32_t nx, int32_t ny, int32_t frame = 2) {
    Cameras(px, py, px, py);
    std::vector<uint8_t> first = At(px, py);
    QvDebugMotionCheck(pair.newest, pair.previous, first.data(), kWidth, frame - 1);
    Cameras(px, py, nx, ny);
    std::vector<uint8_t> second = At(nx, ny);
    // Capturing starts here, after the first call, so the returned text is that of the second
    // frame alone.
    testing::internal::CaptureStdout();
    QvDebugMotionCheck(pair.newest, pair.previous, second.data(), kWidth, frame);
    return testing::internal::GetCapturedStdout();
  }
  QvTestMotionPair pair;
};

struct Shift {
  int32_t dx, dy;
};

class MotionCheckShift : public MotionCheck, public ::testing::WithParamInterface<Shift> {};

TEST_P(MotionCheckShift, AFrameShiftedByTheCameraIsExplainedByThatShift) {
  QvTestEnv on("QV_MOTCHECK", "2");
  const Shift s = GetParam();
  const std::string line = Pan(40, 100, 40 + s.dx, 100 + s.dy);
  const long all = long(kWidth) * 224;
  char want[128];
  // The offset is newest minus previous: Shift{2, 0} pans x from 40 to 42 and prints (2,0).
  snprintf(want, sizeof want, "motion: f2 cam (%d,%d) 0 objects: plain %ld, reprojected 0\n", s.dx, s.dy, all);
  EXPECT_EQ(line, want);
  const QvMotionCheckTotals t = QvDebugMotionTotals();
  EXPECT_EQ(t.frames, 1);
  EXPECT_EQ(t.plain, all);
  EXPECT_EQ(t.reprojected, 0);
}

// Shift{-32, 32} is a whole picture width: columns 8 to 39 against 40 to 71 share nothing, and the
// camera must still explain the frame.
INSTANTIATE_TEST_SUITE_P(Shifts, MotionCheckShift,
                         ::testing::Values(Shift{2, 0}, Shift{-3, 0}, Shift{0, 5}, Shift{4, -2}, Shift{-32, 32}));

TEST_F(MotionCheck, AFrameWhereNothingMovedIsNotCountedAndPrintsNothing) {
  QvTestEnv on("QV_MOTCHECK", "3");
  EXPECT_EQ(Pan(40, 100, 40, 100), "");
  EXPECT_EQ(QvDebugMotionTotals().frames, 0);
}

TEST_F(MotionCheck, TheFirstFrameAndAWidthChangeProduceNoCounts) {
  QvTestEnv on("QV_MOTCHECK", "1");
  Cameras(40, 100, 42, 100);
  std::vector<uint8_t> a = At(40, 100), b = At(42, 100);
  QvDebugMotionCheck(pair.newest, pair.previous, b.data(), kWidth, 1);  // no previous picture
  EXPECT_EQ(QvDebugMotionTotals().frames, 0);
  std::vector<uint8_t> wide(size_t(48) * 224 * 3, 9);
  QvDebugMotionCheck(pair.newest, pair.previous, wide.data(), 48, 2);  // another width
  EXPECT_EQ(QvDebugMotionTotals().frames, 0);
  QvDebugMotionCheck(pair.newest, pair.previous, b.data(), kWidth, 3);  // back: the previous is 48 wide
  EXPECT_EQ(QvDebugMotionTotals().frames, 0);
  // Pictures are 32 wide on both sides again; a differs from the b of frame 3, so the frame counts
  // as moved.
  QvDebugMotionCheck(pair.newest, pair.previous, a.data(), kWidth, 4);  // compared again
  EXPECT_EQ(QvDebugMotionTotals().frames, 1);
}

TEST_F(MotionCheck, AnInvalidRecordSkipsTheComparison) {
  QvTestEnv on("QV_MOTCHECK", "2");
  pair.previous->valid = 0;
  EXPECT_EQ(Pan(40, 100, 42, 100), "");
  EXPECT_EQ(QvDebugMotionTotals().frames, 0);
}

TEST_F(MotionCheck, OffUnlessTheLevelIsAboveZero) {
  for (const char* v : {"", "0"}) {
    QvDebugMotionCheckTestReset();
    QvTestEnv off("QV_MOTCHECK", v);
    EXPECT_EQ(Pan(40, 100, 42, 100), "") << v;
    EXPECT_EQ(QvDebugMotionTotals().frames, 0) << v;
  }
}

struct LevelCase {
  const char* value;
  int counted;       // frames the pan counts
  const char* line;  // what the pan prints
};

class MotionCheckLevel : public MotionCheck, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(MotionCheckLevel, TheLevelIsADecimalNumberAndAnyNonZeroOneTurnsTheCheckOn) {
  const LevelCase c = GetParam();
  QvTestEnv on("QV_MOTCHECK", c.value);
  pair.newest->fitCameraX = 1.5;
  pair.newest->fitCameraY = -2.25;
  EXPECT_EQ(Pan(40, 100, 42, 100), c.line) << c.value;
  EXPECT_EQ(QvDebugMotionTotals().frames, c.counted) << c.value;
}

// An octal reading of 08 would stop at 0, so its full output shows base ten. -1 counts without
// printing, while 0x2 stops at the x and leaves 0, as junk does.
INSTANTIATE_TEST_SUITE_P(
    Levels, MotionCheckLevel,
    ::testing::Values(LevelCase{"08", 1,
                                "motion: f2 cam (2,0) 0 objects: plain 7168, reprojected 0\n"
                                "motion:   cam 40,100 -> 42,100 o2 0,0 -> 0,0 o3 0,0 -> 0,0 bg3 0,0 -> 0,0\n"
                                "motion:   q cam 1.500,-2.250 spr\n"},
                      LevelCase{"-1", 1, ""}, LevelCase{"0x2", 0, ""}, LevelCase{"junk", 0, ""}));

TEST_F(MotionCheck, TheTotalsKeepCountingPastTheRangeOfThirtyTwoBits) {
  QvTestEnv on("QV_MOTCHECK", "1");
  // Nine below the largest signed 32-bit value, 2147483647, so the 7168 pixels of one pan pass it:
  // 2147483638 + 7168 = 2147490806. Over 20001 frames that is 107369 a frame.
  QvDebugMotionTotalsTestSet(QvMotionCheckTotals{20000, 2147483638, 5});
  Pan(40, 100, 42, 100);
  const QvMotionCheckTotals t = QvDebugMotionTotals();
  EXPECT_EQ(t.frames, 20001);
  EXPECT_EQ(t.plain, 2147490806);
  EXPECT_EQ(t.reprojected, 5);
  testing::internal::CaptureStdout();
  QvDebugMotionSummary();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "motion: 20001 frames moved; pixels off the previous frame: plain 107369/frame, reprojected 0/frame "
            "(0.0%)\n");
}

TEST_F(MotionCheck, TheSummaryNamesNoFrameOrTheAveragesAndShare) {
  testing::internal::CaptureStdout();
  QvDebugMotionSummary();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "motion: no frame moved\n");
  QvTestEnv on("QV_MOTCHECK", "1");
  Pan(40, 100, 42, 100);
  testing::internal::CaptureStdout();
  QvDebugMotionSummary();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "motion: 1 frames moved; pixels off the previous frame: plain 7168/frame, reprojected 0/frame (0.0%)\n");
}

TEST_F(MotionCheck, TheDumpFrameWritesItsPicturesAndTheSeriesAtTheChosenStep) {
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  QvTestDir dir;
  // The dump goes to a relative build directory, so the test works inside a temporary one and
  // makes build itself.
  ASSERT_EQ(chdir(dir.path.c_str()), 0);
  ASSERT_EQ(mkdir("build", 0755), 0);
  QvTestEnv on("QV_MOTCHECK", "1");
  // Matches the frame number 2 that Pan passes by default to its second call.
  QvTestEnv dump("QV_MOTDUMP", "2");
  QvTestEnv step("QV_MOTDUMP_STEP", "100");
  // Ids of the first four pixels, which own.ppm must show in the colours of want, in the same
  // order.
  pair.newest->ids[0] = 0;
  pair.newest->ids[1] = 0x8A;
  pair.newest->ids[2] = 5;
  pair.newest->ids[3] = 1;
  // Nothing moved, yet the dump frame is counted and dumped.
  Pan(40, 100, 40, 100);
  EXPECT_EQ(QvDebugMotionTotals().frames, 1);
  const std::string head = "P6\n32 224\n255\n";
  for (const char* n : {"prev", "cur", "back", "own"}) {
    const std::vector<uint8_t> f = QvTestReadFile(std::string("build/_mot_") + n + ".ppm");
    ASSERT_EQ(f.size(), head.size() + size_t(kWidth) * 224 * 3) << n;
    EXPECT_EQ(std::string(f.begin(), f.begin() + long(head.size())), head) << n;
  }
  const std::vector<uint8_t> own = QvTestReadFile("build/_mot_own.ppm");
  const uint8_t* px = own.data() + head.size();
  const uint8_t want[4][3] = {{255, 0, 0}, {255, 0, 160}, {0, 150, 0}, {0, 0, 255}};
  for (int i = 0; i < 4; i++)
    for (int c = 0; c < 3; c++) EXPECT_EQ(px[3 * i + c], want[i][c]) << "id " << i << " channel " << c;
  const std::string big = "P6\n128 896\n255\n";
  // Steps of 100 give 0, 100 and 200; the end at 256 is written as well, though it is no multiple
  // of 100.
  for (const char* t : {"000", "100", "200", "256"}) {
    const std::vector<uint8_t> f = QvTestReadFile(std::string("build/_mot_t") + t + ".ppm");
    ASSERT_EQ(f.size(), big.size() + size_t(128) * 896 * 3) << t;
    EXPECT_EQ(std::string(f.begin(), f.begin() + long(big.size())), big) << t;
  }
  // 064 would mean a step other than the chosen one, and 300 lies past the end.
  EXPECT_NE(access("build/_mot_t064.ppm", F_OK), 0);
  EXPECT_NE(access("build/_mot_t300.ppm", F_OK), 0);
  ASSERT_EQ(chdir(old), 0);
}

}  // namespace
