// The demo's made-up title, as a user runs it: the real program, headless,
// started at the title's location; the emblem drawn by the title renderer,
// and Start leading through the title's fade-out into the yard.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/demo_location.h"
#include "support/demo_title.h"
#include "support/synthetic_scene.h"
#include "support/table_pack_writer.h"
#include "support/temp_files.h"

namespace {

constexpr int32_t kW = 256;

struct Shot {
  QvTestChild child;
  std::vector<uint8_t> bytes;
  std::array<uint8_t, 3> At(int32_t x, int32_t y) const { return QvTestPixel(bytes.data() + 8, kW, x, y); }
};

class DemoTitle : public ::testing::Test {
 protected:
  QvTestDir dir;
  std::string assets;
  void SetUp() override { assets = QvTestWriteFile(dir.File("qv_assets.dat"), QvTestDemoContainer()); }
  Shot Run(int32_t frames, const std::string& play = "") {
    std::vector<std::string> env = {"HOME=" + dir.path};
    const char* asan = getenv("ASAN_OPTIONS");
    env.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + (asan && asan[0] ? ":" : "") +
                  "detect_leaks=0");
    const std::string shot = dir.File("shot.raw");
    std::vector<std::string> args = {"--assets", assets, "--scene", std::to_string(kQvTestDemoTitle),
                                     "--selftest", shot, "--frames", std::to_string(frames)};
    if (!play.empty()) args.insert(args.end(), {"--play", play});
    Shot s;
    s.child = QvTestChildRun(QV_ORRINDALE_PATH, args, env, dir.path);
    if (FILE* f = fopen(shot.c_str(), "rb")) {
      fclose(f);
      s.bytes = QvTestReadFile(shot);
    }
    return s;
  }
};

// The 8-bit channels of a 5-bit colour at full brightness.
std::array<uint8_t, 3> Channels(int r, int g, int b) {
  auto c = [](int v) { return uint8_t(((v >> 3) * 8) | ((v >> 3) / 4)); };
  return {c(r), c(g), c(b)};
}

TEST(DemoTitleData, TheEmblemFitsTheModeSevenTablesAndCarriesItsText) {
  QvTestTablePack p = QvTestTablePackMake();
  QvTestDemoTitlePack(p);
  const QvTestPackDefine* tiles = QvTestPackDefineFind(p, "QV_TITLE_M7_TILES");
  ASSERT_NE(tiles, nullptr);
  const std::vector<uint8_t>& map = QvTestPackTableFind(p, "qvTitleM7Map")->data;
  const std::vector<uint8_t>& chr = QvTestPackTableFind(p, "qvTitleM7Chr")->data;
  EXPECT_LE(tiles->value * 64, int64_t(chr.size()));
  std::set<uint8_t> used(map.begin(), map.begin() + kQvTestDemoTitleRows * kQvTestDemoTitleCols);
  EXPECT_LT(int64_t(*used.rbegin()), tiles->value);
  // Every cell of the emblem reads back from its tile.
  const std::vector<uint8_t> px = QvTestDemoTitleEmblem();
  const int32_t w = kQvTestDemoTitleCols * 8;
  size_t off = 0;
  for (int32_t y = 0; y < kQvTestDemoTitleRows * 8; y++)
    for (int32_t x = 0; x < w; x++)
      if (chr[size_t(map[size_t((y / 8) * kQvTestDemoTitleCols + x / 8)]) * 64 + size_t((y & 7) * 8 + (x & 7))] !=
          px[size_t(y * w + x)])
        off++;
  EXPECT_EQ(off, 0u);
  EXPECT_GT(std::count(px.begin(), px.end(), kQvTestDemoTitleLetters), 200);
  EXPECT_GT(std::count(px.begin(), px.end(), kQvTestDemoTitleHint), 40);
}

TEST_F(DemoTitle, TheTitleShowsItsEmblemOverTheDarkPlane) {
  const Shot s = Run(300);
  ASSERT_EQ(s.bytes.size(), 8 + size_t(kW) * 224 * 3) << s.child.out;
  EXPECT_NE(s.child.out.find("= the TITLE screen ($7E:5978)"), std::string::npos) << s.child.out;
  // By frame 300 the fade-in is done and the swing has settled: the
  // panel's blue in the emblem's middle, away from its letters, and the
  // plane's dark blue in the corners.
  EXPECT_EQ(s.At(128, 128), Channels(24, 40, 112));
  EXPECT_EQ(s.At(4, 4), Channels(8, 16, 48));
  EXPECT_EQ(s.At(250, 218), Channels(8, 16, 48));
  int letters = 0, hint = 0;
  for (int32_t y = 56; y < 160; y++)
    for (int32_t x = 56; x < 200; x++) {
      if (s.At(x, y) == Channels(248, 248, 232)) letters++;
      if (s.At(x, y) == Channels(248, 216, 120)) hint++;
    }
  EXPECT_GT(letters, 200);
  EXPECT_GT(hint, 40);
}

TEST_F(DemoTitle, StartFadesTheTitleOutIntoTheYard) {
  const Shot s = Run(400, "w:120 s w:300");
  EXPECT_NE(s.child.out.find("sequence: START -> $7F0060=1, reboot into loc 001\n"), std::string::npos) << s.child.out;
  EXPECT_NE(s.child.out.find("reboot: JML C0:0000 -> loc 001 tile(6,7)"), std::string::npos) << s.child.out;
  EXPECT_NE(s.child.out.find("selftest: scene 1 "), std::string::npos) << s.child.out;
}

}  // namespace
