// The main menu's round trip as a player makes it in the demo: the real
// program, headless, X pressed on the field and B on the open menu. Each
// frame's picture brightness and mode (QV_SHOTS_LUMA) and the shell's own
// lines (QV_MENUSHELL) show the passage: the field fading out, the opening's
// black frames, the live menu, the closing fade, the reload, its black frames
// and the field fading back in.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/demo_location.h"
#include "support/temp_files.h"

namespace {

struct FrameShot {
  std::string tag;  // "field" or "menu"
  int mean = -1;
};

class MenuShellDemo : public ::testing::Test {
 protected:
  QvTestDir dir;
  std::string assets;
  void SetUp() override { assets = QvTestWriteFile(dir.File("qv_assets.dat"), QvTestDemoContainer()); }

  QvTestChild Run(int32_t frames, const std::string& walk, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> env = {"HOME=" + dir.path, "QV_SHOTS_LUMA=1", "QV_MENUSHELL=1"};
    env.insert(env.end(), extra.begin(), extra.end());
    const char* asan = getenv("ASAN_OPTIONS");
    env.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + (asan && asan[0] ? ":" : "") +
                  "detect_leaks=0");
    const std::vector<std::string> args = {"--assets",       assets, "--selftest", dir.File("shot.raw"),
                                           "--frames",       std::to_string(frames),
                                           "--walkscript",   walk};
    return QvTestChildRun(QV_ORRINDALE_PATH, args, env, dir.path);
  }
};

std::map<int, FrameShot> Shots(const std::string& out) {
  std::map<int, FrameShot> shots;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    int frame = 0, mean = 0;
    unsigned loc = 0;
    char tag[16] = {0};
    if (sscanf(line.c_str(), "shotluma: f%d loc=%X %15s mean=%d", &frame, &loc, tag, &mean) == 4)
      shots[frame] = FrameShot{tag, mean};
  }
  return shots;
}

// The black frames of the reload line of the frame, -1 without one.
int BlackFrames(const std::string& out, int frame) {
  const std::string head = "menushell: f" + std::to_string(frame) + " RTL loc 001, reload ";
  const size_t at = out.find(head);
  if (at == std::string::npos) return -1;
  const size_t eq = out.find(") = ", at);
  int frames = -1;
  if (eq != std::string::npos) sscanf(out.c_str() + eq, ") = %d frame(s)", &frames);
  return frames;
}

// The frames in [first, last] whose tag is `tag`.
int Count(const std::map<int, FrameShot>& shots, int first, int last, const std::string& tag) {
  int n = 0;
  for (int f = first; f <= last; f++) {
    auto it = shots.find(f);
    if (it != shots.end() && it->second.tag == tag) n++;
  }
  return n;
}

TEST_F(MenuShellDemo, XOpensTheMenuThroughEveryStateAndBBringsTheFieldBack) {
  // X on frame 60, B on frame 141.
  const QvTestChild c = Run(200, "s:60,m:1,s:80,b:1");
  ASSERT_EQ(c.exitCode, 0) << c.err;
  const std::map<int, FrameShot> shots = Shots(c.out);
  ASSERT_EQ(shots.size(), 200u) << c.out;
  const int lit = shots.at(59).mean;
  ASSERT_GT(lit, 100);

  // State 1: 15 field frames darkening to black, and the 16th, black, enters.
  for (int f = 60; f <= 74; f++) {
    EXPECT_EQ(shots.at(f).tag, "field") << f;
    EXPECT_LT(shots.at(f).mean, shots.at(f - 1).mean) << f;
  }
  EXPECT_EQ(shots.at(74).mean, 0);
  // The demo runs without a ROM: the cost model cannot price the opening.
  EXPECT_NE(c.out.find("menushell: f75 C, NMI-off stretch -1 cycles = -0.000 frames -> S0 = C+16\n"),
            std::string::npos)
      << c.out;

  // The menu's frames: the entry, P = 18 opening frames, the live menu from
  // f94 to the B press (f141, which starts the close), 7 more fading frames,
  // the reload's frame (f149) and its black frames: the demo's location
  // packets priced as a load, without a cost walk.
  const int black = BlackFrames(c.out, 149);
  ASSERT_GT(black, 0) << c.out;
  const int back = 150 + black;  // the first frame of state 3
  EXPECT_EQ(Count(shots, 75, back - 1, "menu"), 75 + black);
  for (int f = 75; f <= 93; f++) EXPECT_EQ(shots.at(f).mean, 0) << f;  // blanked
  for (int f = 149; f < back; f++) EXPECT_EQ(shots.at(f).mean, 0) << f;

  // State 3: 15 field frames brightening back to the field's own level.
  for (int f = back; f < back + 15; f++) {
    EXPECT_EQ(shots.at(f).tag, "field") << f;
    EXPECT_GT(shots.at(f).mean, shots.at(f - 1).mean) << f;
  }
  EXPECT_NEAR(shots.at(back + 14).mean, lit, 1);
  EXPECT_EQ(Count(shots, back, 199, "field"), 200 - back);
}

TEST_F(MenuShellDemo, ABPressedLaterKeepsTheMenuLiveUntilThen) {
  const QvTestChild c = Run(220, "s:60,m:1,s:100,b:1");
  ASSERT_EQ(c.exitCode, 0) << c.err;
  const int black = BlackFrames(c.out, 169);
  ASSERT_GT(black, 0) << c.out;
  const std::map<int, FrameShot> shots = Shots(c.out);
  EXPECT_EQ(Count(shots, 75, 169 + black, "menu"), 95 + black);
  EXPECT_EQ(shots.at(170 + black).tag, "field");
}

// An entered screen shows the demo's made-up chrome under its page: the
// navy backdrop and, inside the page's window, its blue body shaded by the
// window gradient, lighter at the top than below.
TEST_F(MenuShellDemo, AnEnteredScreenShowsTheDemosWindowsOverItsBackdrop) {
  const QvTestChild c = Run(130, "s:60,m:1,s:60", {"QV_MENUSCREEN=2"});
  ASSERT_EQ(c.exitCode, 0) << c.err;
  FILE* f = fopen(dir.File("shot.raw").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::vector<uint8_t> shot(8 + 256 * 224 * 3);
  const size_t n = fread(shot.data(), 1, shot.size(), f);
  fclose(f);
  ASSERT_EQ(n, shot.size());
  auto px = [&](int x, int y) { return shot.data() + 8 + 3 * (y * 256 + x); };
  const uint8_t* backdrop = px(4, 4);
  EXPECT_LT(backdrop[0], 40);
  EXPECT_LT(backdrop[2], 80);
  const uint8_t* top = px(40, 56);     // the page window's body, near its top
  const uint8_t* below = px(40, 190);  // and near its bottom
  EXPECT_GT(top[2], top[0] + 40);      // blue
  EXPECT_GT(below[2], below[0]);
  EXPECT_GT(top[2], below[2]);         // the gradient darkens it downwards
}

}  // namespace
