// The demo's world map as a user reaches it: the real program, headless, on
// the made-up demo container, with the switch scripts/run.sh sets for the
// demo (QV_OWSNAP: the world starts from its blob's objects). The meadow's
// road's east end leads onto the map, the lead walks it, and its places lead
// back into the meadow and the yard.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/demo_location.h"
#include "support/demo_world.h"
#include "support/synthetic_scene.h"
#include "support/temp_files.h"

namespace {

constexpr int32_t kW = 256, kH = 224;
constexpr size_t kShotBytes = 8 + size_t(kW) * kH * 3;

// The road to the meadow's east end, then a wait for the world's fade-in.
constexpr const char* kToWorld = "g:6,10 g:15,10 w:30 g:24,14 w:60";

struct Played {
  QvTestChild child;
  std::vector<uint8_t> shot;
};

class DemoWorld : public ::testing::Test {
 protected:
  QvTestDir dir;
  std::string assets;

  void SetUp() override { assets = QvTestWriteFile(dir.File("qv_assets.dat"), QvTestDemoContainer()); }

  Played Play(int32_t frames, const std::string& play, const std::string& name = "shot.raw") {
    std::vector<std::string> env = {"HOME=" + dir.path, "QV_OWSNAP=1"};
    const char* asan = getenv("ASAN_OPTIONS");
    env.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + (asan && asan[0] ? ":" : "") +
                  "detect_leaks=0");
    const std::string shot = dir.File(name.c_str());
    Played r;
    r.child = QvTestChildRun(
        QV_ORRINDALE_PATH, {"--assets", assets, "--selftest", shot, "--frames", std::to_string(frames), "--play", play},
        env, dir.path);
    if (FILE* f = fopen(shot.c_str(), "rb")) {
      fclose(f);
      r.shot = QvTestReadFile(shot);
    }
    return r;
  }
};

// The line that begins with head, "" when there is none.
std::string Line(const std::string& out, const std::string& head) {
  const size_t at = out.find(head);
  if (at == std::string::npos) return "";
  return out.substr(at, out.find('\n', at) - at);
}

struct OnWorld {
  int32_t world = -1, camX = -1, camY = -1, x = -1, y = -1;
};
OnWorld WorldOf(const std::string& out) {
  OnWorld o;
  const std::string line = Line(out, "selftest-ow: ");
  if (!line.empty())
    sscanf(line.c_str(), "selftest-ow: world %d cam(%d,%d) mover(%d,%d)", &o.world, &o.camX, &o.camY, &o.x, &o.y);
  return o;
}

struct InScene {
  int32_t scene = -1, x = -1, y = -1;
};
InScene SceneOf(const std::string& out) {
  InScene s;
  const std::string line = Line(out, "selftest: scene ");
  if (line.empty()) return s;
  sscanf(line.c_str(), "selftest: scene %d", &s.scene);
  const size_t p = line.find(" player (");
  if (p != std::string::npos) sscanf(line.c_str() + p, " player (%d,%d)", &s.x, &s.y);
  return s;
}

// The meadow's east end enters world 1 at the middle of the arrival block;
// the map shows its backdrop colour over the whole frame.
TEST_F(DemoWorld, TheMeadowsEastEndLeadsOntoTheWorldMapInItsBackdropColour) {
  const Played r = Play(640, kToWorld);
  ASSERT_EQ(r.child.exitCode, 0) << r.child.err;
  const OnWorld o = WorldOf(r.child.out);
  EXPECT_EQ(o.world, kQvTestDemoWorld) << r.child.out;
  EXPECT_EQ(o.x, 16 * kQvTestDemoWorldArrivalX + 8);
  EXPECT_EQ(o.y, 16 * kQvTestDemoWorldArrivalY + 8);
  ASSERT_EQ(r.shot.size(), kShotBytes);
  const uint16_t c = kQvTestDemoWorldBackdrop;
  const std::array<uint8_t, 3> want = {QvTestWiden(uint8_t(c & 31)), QvTestWiden(uint8_t((c >> 5) & 31)),
                                       QvTestWiden(uint8_t((c >> 10) & 31))};
  int32_t other = 0;
  for (int32_t y = 0; y < kH; y++)
    for (int32_t x = 0; x < kW; x++) other += QvTestPixel(r.shot.data() + 8, kW, x, y) != want ? 1 : 0;
  EXPECT_EQ(other, 0);
}

// The arrows walk the lead over the map a block at a time; the sea around
// the island stops it.
TEST_F(DemoWorld, TheArrowsWalkTheLeadOverTheIslandUntilTheSea) {
  const OnWorld right = WorldOf(Play(700, std::string(kToWorld) + " r:32").child.out);
  EXPECT_EQ(right.x, 16 * kQvTestDemoWorldArrivalX + 8 + 32);
  EXPECT_EQ(right.y, 16 * kQvTestDemoWorldArrivalY + 8);
  const OnWorld up = WorldOf(Play(900, std::string(kToWorld) + " u:200").child.out);
  EXPECT_EQ(up.x, 16 * kQvTestDemoWorldArrivalX + 8);
  EXPECT_EQ(up.y, 16 * kQvTestDemoIslandY0 + 8);  // the island's top row
}

// The headless end's world lines are the same in two runs of the same walk.
TEST_F(DemoWorld, TheWorldsSelfTestLinesAreEqualInTwoRuns) {
  const std::string walk = std::string(kToWorld) + " d:24 r:40";
  const Played a = Play(720, walk, "a.raw"), b = Play(720, walk, "b.raw");
  const std::string lineA = Line(a.child.out, "selftest-ow: ");
  ASSERT_FALSE(lineA.empty()) << a.child.out;
  EXPECT_EQ(lineA, Line(b.child.out, "selftest-ow: "));
  EXPECT_EQ(a.shot, b.shot);
}

// A place's blocks lead into its location on the action button: west of
// the arrival back onto the meadow's road, east of it onto the yard's.
TEST_F(DemoWorld, ThePlacesOfTheMapLeadIntoTheMeadowAndTheYard) {
  struct Case {
    const char* walk;
    int32_t scene, tileX, tileY;
  } cases[] = {
      {" l:16 w:4 a w:120", kQvTestDemoMeadow, kQvTestDemoMeadowFromWorldX, kQvTestDemoMeadowFromWorldY},
      {" r:80 w:4 a w:120", kQvTestDemoLocation, kQvTestDemoYardFromWorldX, kQvTestDemoYardFromWorldY},
  };
  for (const Case& c : cases) {
    const Played r = Play(900, std::string(kToWorld) + c.walk);
    ASSERT_EQ(r.child.exitCode, 0) << c.walk << r.child.err;
    EXPECT_NE(r.child.out.find("ow-entry: C2/2470 -> loc "), std::string::npos) << c.walk << r.child.out;
    const InScene s = SceneOf(r.child.out);
    EXPECT_EQ(s.scene, c.scene) << c.walk;
    EXPECT_EQ(s.x / 16, c.tileX) << c.walk;
    EXPECT_EQ(s.y / 16, c.tileY) << c.walk;
  }
  // Without the button the lead stays on the map.
  EXPECT_EQ(WorldOf(Play(900, std::string(kToWorld) + " l:16 w:150").child.out).world, kQvTestDemoWorld);
}

}  // namespace
