// The demo that scripts/run.sh shows without arguments, as a user runs it:
// the real program, headless, on the made-up demo container, with its
// summary line and its shot of the last frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "base/hash.h"
#include "base/le.h"
#include "support/child_process.h"
#include "support/demo_location.h"
#include "support/synthetic_scene.h"
#include "support/temp_files.h"

namespace {

constexpr int32_t kW = 256, kH = 224;
constexpr size_t kShotBytes = 8 + size_t(kW) * kH * 3;

struct Shot {
  QvTestChild child;
  std::vector<uint8_t> bytes;  // the shot file (empty when none was written)
  const uint8_t* Pixels() const { return bytes.data() + 8; }
  std::array<uint8_t, 3> At(int32_t x, int32_t y) const { return QvTestPixel(Pixels(), kW, x, y); }
};

class Demo : public ::testing::Test {
 protected:
  QvTestDir dir;
  std::string assets;

  void SetUp() override { assets = QvTestWriteFile(dir.File("qv_assets.dat"), QvTestDemoContainer()); }

  // What scripts/run.sh runs without a display, for `frames` frames.
  Shot Run(int32_t frames, const std::string& name) {
    std::vector<std::string> env = {"HOME=" + dir.path};
    // Under the sanitizers the child keeps the parent's settings; what a run
    // leaves to the process exit is not a leak.
    const char* asan = getenv("ASAN_OPTIONS");
    env.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + (asan && asan[0] ? ":" : "") +
                  "detect_leaks=0");
    const std::string shot = dir.File(name.c_str());
    Shot s;
    s.child = QvTestChildRun(QV_ORRINDALE_PATH,
                             {"--assets", assets, "--selftest", shot, "--frames", std::to_string(frames)}, env,
                             dir.path);
    if (FILE* f = fopen(shot.c_str(), "rb")) {
      fclose(f);
      s.bytes = QvTestReadFile(shot);
    }
    return s;
  }
};

// The scene line of the summary, "" when there is none.
std::string SceneLine(const std::string& out) {
  const std::string head = "selftest: scene ";
  const size_t at = out.find(head);
  if (at == std::string::npos) return "";
  return out.substr(at, out.find('\n', at) - at);
}

std::string Hex8(uint32_t v) {
  char buf[16];
  snprintf(buf, sizeof buf, "%08X", v);
  return buf;
}

TEST(DemoData, IsMadeTheSameWayEveryTime) {
  // scripts/run.sh writes it once and keeps it: a second writing must not
  // change what the run shows.
  EXPECT_EQ(QvTestDemoContainer(), QvTestDemoContainer());
}

TEST_F(Demo, AHeadlessRunEndsWithItsSummaryAndAShotOfTheLastFrame) {
  const Shot s = Run(300, "shot.raw");
  ASSERT_FALSE(s.child.timedOut);
  EXPECT_EQ(s.child.exitCode, 0) << s.child.out << s.child.err;
  EXPECT_NE(s.child.err.find("[rom] no dump: running from " + assets + " alone (the ROM-free runtime)"),
            std::string::npos)
      << s.child.err;
  EXPECT_EQ(s.child.out.rfind("selftest: irqblank rows211-223=black row210=drawn\n", 0), 0u) << s.child.out;
  const std::string line = SceneLine(s.child.out);
  // Location 1 with its three objects besides object 0, at frame 300, with
  // the script's box open on string 0 of table 0.
  EXPECT_EQ(line.rfind("selftest: scene 1 naming=-1 name='', 3 NPCs, ", 0), 0u) << line;
  EXPECT_NE(line.find(" f300 "), std::string::npos) << line;
  EXPECT_NE(line.find(" textbox=1 idx=0 "), std::string::npos) << line;

  // The shot: the raw picture (i32 width, i32 height, RGB rows), whose hash
  // is the one the line names.
  ASSERT_EQ(s.bytes.size(), kShotBytes);
  EXPECT_EQ(QvLe32(s.bytes.data()), uint32_t(kW));
  EXPECT_EQ(QvLe32(s.bytes.data() + 4), uint32_t(kH));
  const uint32_t fnv = QvFnv1a32(s.Pixels(), kShotBytes - 8);
  EXPECT_NE(line.find("-> 256x224 fnv32=" + Hex8(fnv)), std::string::npos) << line;

  // Not one colour: the layers, the sprites and the box give many.
  std::set<uint32_t> colours;
  for (size_t i = 0; i < size_t(kW) * kH; i++) {
    const uint8_t* p = s.Pixels() + 3 * i;
    colours.insert(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
  }
  EXPECT_GE(colours.size(), 8u);
  // BG2's grass (record 2: colour 17) on a cell where nothing stands, its
  // road (record 7: colour 81) at the road's west end, and the rows below
  // the picture black.
  EXPECT_EQ(s.At(16 * 6 + 8, 16 * 7 + 8), QvTestStandardColour(17));
  EXPECT_EQ(s.At(8, 16 * 9 + 8), QvTestStandardColour(81));
  EXPECT_EQ(s.At(100, 220), (std::array<uint8_t, 3>{0, 0, 0}));
}

TEST_F(Demo, TwoRunsGiveTheSameShot) {
  const Shot a = Run(300, "a.raw"), b = Run(300, "b.raw");
  ASSERT_EQ(a.bytes.size(), kShotBytes);
  ASSERT_EQ(b.bytes.size(), kShotBytes);
  EXPECT_EQ(QvFnv1a32(a.Pixels(), kShotBytes - 8), QvFnv1a32(b.Pixels(), kShotBytes - 8));
  EXPECT_EQ(SceneLine(a.child.out), SceneLine(b.child.out));
}

TEST_F(Demo, TheScriptOpensTheBoxLaterAndTheWalkerMovesAlongTheRoad) {
  // The box opens after the script's wait of 40 frames.
  const Shot early = Run(30, "early.raw");
  EXPECT_EQ(early.child.exitCode, 0) << early.child.err;
  EXPECT_NE(SceneLine(early.child.out).find(" textbox=0 "), std::string::npos) << early.child.out;
  // Between two later frames the walker's band (32 rows above its foot on
  // row 175) changes, while everything above it (the box, the standing
  // figures, the beds) stays the same.
  const Shot a = Run(120, "a.raw"), b = Run(150, "b.raw");
  ASSERT_EQ(a.bytes.size(), kShotBytes);
  ASSERT_EQ(b.bytes.size(), kShotBytes);
  auto rowsDiffer = [&](int32_t first, int32_t last) {
    for (int32_t y = first; y <= last; y++)
      for (int32_t x = 0; x < kW; x++)
        if (a.At(x, y) != b.At(x, y)) return true;
    return false;
  };
  EXPECT_TRUE(rowsDiffer(175 - 32, 175));
  EXPECT_FALSE(rowsDiffer(0, 175 - 33));
}

TEST_F(Demo, AStillBoxAtTheTopStaysThereFromOneFrameToTheNext) {
  // The script opens the box at the top (op $C1) and nobody presses a
  // button: two consecutive frames show it at the same place. Only the
  // figures' animation may differ between them (rows 89-175).
  const Shot a = Run(200, "a.raw"), b = Run(201, "b.raw");
  ASSERT_EQ(a.bytes.size(), kShotBytes);
  ASSERT_EQ(b.bytes.size(), kShotBytes);
  auto rowsSame = [&](int32_t first, int32_t last) {
    for (int32_t y = first; y <= last; y++)
      for (int32_t x = 0; x < kW; x++)
        if (a.At(x, y) != b.At(x, y)) return false;
    return true;
  };
  EXPECT_TRUE(rowsSame(0, 88));    // the box's lines 8-87
  EXPECT_TRUE(rowsSame(176, 223)); // where a box at line 131 would reach
  // The box is there: its inside is not the yard's grass (colour 17).
  for (const Shot* s : {&a, &b}) {
    EXPECT_NE(s->At(128, 48), QvTestStandardColour(17));
    EXPECT_EQ(s->At(200, 136), QvTestStandardColour(17));  // below it, where a low box would be
  }
}

}  // namespace
