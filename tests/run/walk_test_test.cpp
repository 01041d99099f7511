// "--walktest": the lead's walk across the start scene in one direction, on
// the scripted-walk location (blocked by a wall, by the map's edge, or never
// within its 900 steps), and the mode run from the command line.
#include "run/walk_test.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "field/field_scene_ops.h"
#include "field/pad_word.h"
#include "field/wram.h"
#include "run/run_main.h"
#include "run/run_record.h"
#include "run/start_hooks.h"
#include "support/lead_walk_rig.h"
#include "support/start_up_data.h"
#include "support/table_pack_writer.h"
#include "support/temp_files.h"

namespace {

class WalkTest : public testing::Test {
 protected:
  void SetUp() override {
    QvTestLeadWalkReset();
    QvRunWalkTestReset();
  }
  void TearDown() override {
    QvTestLeadWalkReset();
    QvRunWalkTestReset();
  }
  // The walk's line for a direction letter from tile (3, 6).
  std::string Walk(QvTestLeadWalkRig& rig, char letter, int* steps) {
    rig.run->cl.walkDirection = letter;
    rig.run->cl.startScene = 33;
    testing::internal::CaptureStdout();
    *steps = QvRunWalkTestSteps(rig.run.get());
    return testing::internal::GetCapturedStdout();
  }
};

// The walk location made 64 cells wide: more than 900 pixels of floor to
// the right of tile 3.
QvTestFieldLocation WideLocation() {
  QvTestFieldLocation loc = QvTestScriptedWalkLocation();
  const int32_t w = 64, h = kQvTestWalkHeight;
  loc.bounds = {0, 0, uint8_t(w - 1), uint8_t(h - 1)};
  loc.collision_width = w;
  loc.plane_a.assign(size_t(w * h), 0);
  loc.plane_b = std::vector<uint8_t>(size_t(w * h), 0);
  // The narrow location's floor byte, spread over the wider map.
  QvTestFieldLocation narrow = QvTestScriptedWalkLocation();
  for (auto& b : loc.plane_b) b = narrow.plane_b[0];
  loc.plane_c.assign(size_t(w * h), 0);
  return loc;
}

struct WalkCase {
  char letter;
  int wallColumn;   // a wall on row 6 at this column, -1 none
  bool wide;
  const char* run;  // QV_RUN
  int steps;
  const char* line;
};

TEST_F(WalkTest, TheLineTellsWhereTheWalkEndedAndWhy) {
  const WalkCase cases[] = {
      // To the map's edges, one pixel a step.
      {'r', -1, false, nullptr, 440,
       "walktest: scene 33 dir r: (3.5,7.0) -> (31.0,7.0) subtile=(0,239)/256 440 steps BLOCKED\n"},
      {'l', -1, false, nullptr, 41,
       "walktest: scene 33 dir l: (3.5,7.0) -> (0.9,7.0) subtile=(240,239)/256 41 steps BLOCKED\n"},
      {'d', -1, false, nullptr, 112,
       "walktest: scene 33 dir d: (3.5,7.0) -> (3.5,14.0) subtile=(128,239)/256 112 steps BLOCKED\n"},
      {'u', -1, false, nullptr, 80,
       "walktest: scene 33 dir u: (3.5,7.0) -> (3.5,2.0) subtile=(128,239)/256 80 steps BLOCKED\n"},
      // Any other letter stands still: the first step does not move.
      {'x', -1, false, nullptr, 0,
       "walktest: scene 33 dir x: (3.5,7.0) -> (3.5,7.0) subtile=(128,239)/256 0 steps BLOCKED\n"},
      // A wall two tiles on.
      {'r', 6, false, nullptr, 32,
       "walktest: scene 33 dir r: (3.5,7.0) -> (5.5,7.0) subtile=(128,239)/256 32 steps BLOCKED\n"},
      // Never blocked: the walk ends after its 900 steps.
      {'r', -1, true, nullptr, 900,
       "walktest: scene 33 dir r: (3.5,7.0) -> (59.8,7.0) subtile=(192,239)/256 900 steps open\n"},
      // Running steps cover two pixels.
      {'r', -1, false, "1", 220,
       "walktest: scene 33 dir r: (3.5,7.0) -> (31.0,7.0) subtile=(0,239)/256 220 steps BLOCKED\n"},
  };
  for (const WalkCase& k : cases) {
    SCOPED_TRACE(k.line);
    SetUp();
    QvTestEnv env{"QV_RUN", k.run};
    QvTestFieldLocation loc = k.wide ? WideLocation() : QvTestScriptedWalkLocation();
    if (k.wallColumn >= 0) QvTestScriptedWalkWall(loc, k.wallColumn, 6);
    QvTestLeadWalkRig rig(3, 6, loc);
    int steps = -1;
    EXPECT_EQ(Walk(rig, k.letter, &steps), k.line);
    EXPECT_EQ(steps, k.steps);
  }
}

// A walk routine that moves the lead one pixel on each of its first `moves`
// calls and then stands still, counting the calls it was given.
struct CountedWalk {
  int moves;
  int calls;
};
CountedWalk* g_walk;

void CountedWalkFrame(void*, QvWram* w, uint8_t, uint8_t) {
  g_walk->calls++;
  QvWramWrite8(w, 0x7E1D32, g_walk->calls <= g_walk->moves ? 16 : 0);
  QvWramWrite8(w, 0x7E1D33, 0);
}

TEST_F(WalkTest, AWalkOf899StepsOrMoreIsOpenAndNoWalkTakesMoreThan900) {
  struct {
    int moves;
    int steps;
    int calls;  // the walk routine is not asked again after the 900th step
    const char* tail;
  } cases[] = {
      {898, 898, 899, " 898 steps BLOCKED\n"},
      {899, 899, 900, " 899 steps open\n"},
      {900, 900, 900, " 900 steps open\n"},
      {5000, 900, 900, " 900 steps open\n"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.moves);
    SetUp();
    QvTestLeadWalkRig rig(3, 6);
    CountedWalk walk{k.moves, 0};
    g_walk = &walk;
    const QvFieldInputHooks hooks{nullptr, nullptr, nullptr, CountedWalkFrame};
    QvFieldInputHooksSet(&hooks);
    int steps = -1;
    const std::string line = Walk(rig, 'r', &steps);
    QvFieldInputHooksSet(nullptr);
    EXPECT_EQ(steps, k.steps);
    EXPECT_EQ(walk.calls, k.calls);
    ASSERT_GE(line.size(), strlen(k.tail));
    EXPECT_EQ(line.substr(line.size() - strlen(k.tail)), k.tail) << line;
    EXPECT_DOUBLE_EQ(rig.run->leadX, 56.0 + k.steps);
  }
}

// ---- From the command line ----

class WalkTestRun : public testing::Test {
 protected:
  QvTestDir dir;
  QvTestEnv video{"SDL_VIDEODRIVER", "dummy"};
  QvTestEnv run{"QV_RUN", nullptr};

  void SetUp() override {
    QvRunMainTestReset();
    QvRunWalkTestReset();
    QvFieldSceneOpsSet(nullptr);
  }
  void TearDown() override {
    QvStartHooksSet(nullptr);
    QvRunWalkTestReset();
    QvRunMainTestReset();
  }
};

TEST_F(WalkTestRun, TheModeWalksTheStartSceneWithoutSdlAndFreesTheSceneAndContainer) {
  QvTestStartData d;
  QvTestContainer c = QvTestFieldLocationContainer(d.loc);
  QvTestRomExcerptsAdd(c, QvTestFieldLocationRom(d.loc));
  QvTestTablePackAddTo(c, QvTestTablePackMake());
  std::string path = QvTestWriteFile(dir.File("assets.dat"), QvTestContainerBytes(c));
  std::vector<std::string> texts = {"orrindale", "--assets", path, "--scene", "33", "--walktest", "right"};
  std::vector<char*> argv;
  for (std::string& t : texts) argv.push_back(t.data());
  argv.push_back(nullptr);
  testing::internal::CaptureStdout();
  const int code = QvRunMain(int(texts.size()), argv.data());
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(code, 0);
  EXPECT_EQ(out.rfind("walktest: scene 33 dir r: (", 0), 0u) << out;
  EXPECT_NE(out.find(" steps "), std::string::npos) << out;
  const QvRun* r = QvRunGet();
  EXPECT_EQ(r->presenter, nullptr);  // no window: SDL never started
  EXPECT_EQ(r->frameRgb, nullptr);
  EXPECT_EQ(r->scene.state, nullptr);
  EXPECT_EQ(r->scene.picture, nullptr);
  EXPECT_EQ(r->field, nullptr);
  EXPECT_EQ(r->container.image, nullptr);
}

}  // namespace
