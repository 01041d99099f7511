// A headless run's direct calls into the field engine, each at its frame:
// the "--talk" object at QV_TALKAT, QV_TOUCHAT, QV_ACTIVATE, QV_CALLFN and
// QV_TESTFOLLOW, over a synthetic script whose objects have a talk, a touch
// and a third function.
#include "run/headless_hooks.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "field/field_state.h"
#include "field/vm.h"
#include "field/wram.h"
#include "run/debug_switches.h"
#include "run/run_record.h"
#include "support/object_hooks.h"
#include "support/synthetic_script.h"
#include "support/temp_files.h"

namespace {

constexpr int kCount = 4;

// What each object's program counter says it runs.
enum Runs { kIdle, kTalk, kTouch, kThird, kSeated };

class HeadlessHooks : public testing::Test {
 public:
  void SetUp() override {
    QvFieldEngineReset();
    QvVmRoutesDefaults(QvVmRoutesGet());
    QvTestScript sc(kCount);
    for (int k = 0; k < kCount; k++) {
      sc.Func(k, 0);
      halt[k] = sc.Ops({0x00, 0xB2}) + 1;
      talk[k] = sc.Func(k, 1);
      sc.Ops({0xB1, 0x00});
      touch[k] = sc.Func(k, 2);
      sc.Ops({0xB1, 0x00});
      third[k] = sc.Func(k, 3);
      sc.Ops({0xB1, 0x00});
    }
    s = QvTestStateMake(sc);
    ASSERT_TRUE(s);
    for (int n = 0; n < kCount; n++) {
      s->objects[n].placed = 1;
      s->objects[n].active = 1;
      QvWramWrite8(s->wram, 0x7E0F00 + 2 * uint32_t(n), 0x80);
    }
    run->field = s.get();
    run->cl.headless = 1;
    run->cl.talkObject = -1;
  }
  void TearDown() override {
    while (!env.empty()) env.pop_back();  // the latest setting of a name is undone first
    QvRunDebugEnvTestReset();
  }

  // The switches as start-up reads them.
  void Switches(const std::vector<std::pair<const char*, const char*>>& set) {
    for (const auto& [name, value] : set) env.emplace_back(new QvTestEnv(name, value));
    QvRunDebugEnvTestReset();
    QvRunDebugEnvRead();
  }
  Runs What(int n) const {
    const int32_t ip = s->vm[n].ip;
    if (ip == -1) return kSeated;
    if (ip == talk[n]) return kTalk;
    if (ip == touch[n]) return kTouch;
    if (ip == third[n]) return kThird;
    return kIdle;
  }
  // Frames 0 .. last in the frame loop's order; what each object runs after
  // each frame, as one letter an object.
  std::vector<std::string> Frames(uint32_t last) {
    std::vector<std::string> out;
    for (uint32_t f = 0; f <= last; f++) {
      run->frame = f;
      QvRunTalkAt(run.get());
      QvRunHeadlessHooks(run.get());
      std::string row;
      for (int n = 0; n < kCount; n++) row += "-TUCS"[What(n)];
      out.push_back(row);
    }
    return out;
  }

  std::unique_ptr<QvRun> run{new QvRun{}};
  QvTestState s;
  int32_t halt[kCount] = {}, talk[kCount] = {}, touch[kCount] = {}, third[kCount] = {};
  std::vector<std::unique_ptr<QvTestEnv>> env;
};

TEST_F(HeadlessHooks, EachCallActsAtItsFrameOnItsObject) {
  Switches({{"QV_TALKAT", "2"},
            {"QV_TOUCHAT", "1,3"},
            {"QV_ACTIVATE", "2:1,bad,3:4"},
            {"QV_CALLFN", "0:259:2:4"},
            {"QV_TESTFOLLOW", nullptr}});
  run->cl.talkObject = 3;
  const std::vector<std::string> want = {"----", "--T-", "--TT", "-UTT", "CUTT"};
  EXPECT_EQ(Frames(4), want);
  // The call took the function's low 8 bits (259 = 3) at priority 2.
  EXPECT_EQ(s->vm[0].level, 2);
}

TEST_F(HeadlessHooks, TalkAtDefaultsToFrameZeroAndTouchToObjectZeroAtFrameOne) {
  Switches({{"QV_TALKAT", nullptr}, {"QV_TOUCHAT", ""}});
  run->cl.talkObject = 2;
  EXPECT_EQ(Frames(1), (std::vector<std::string>{"--T-", "U-T-"}));
}

TEST_F(HeadlessHooks, TestFollowSeatsTheObjectAtFrameOne) {
  Switches({{"QV_TESTFOLLOW", "3,2,5"}});
  EXPECT_EQ(Frames(2), (std::vector<std::string>{"----", "---S", "---S"}));
  EXPECT_EQ(QvWramRead8(s->wram, 0x7E2982), 5u);
  EXPECT_EQ(s->mode[3], 2);
}

// Only a headless run with a location loaded calls into the field engine,
// and no "--talk" object means no talk.
TEST_F(HeadlessHooks, NothingActsOutsideAHeadlessRunWithALocation) {
  Switches({{"QV_TALKAT", "0"}, {"QV_TOUCHAT", "1,0"}, {"QV_ACTIVATE", "2:0"}, {"QV_CALLFN", "0:3:1:0"},
            {"QV_TESTFOLLOW", "3,1,1"}});
  run->cl.talkObject = 0;
  run->cl.headless = 0;
  EXPECT_EQ(Frames(1), (std::vector<std::string>{"----", "----"}));
  run->cl.headless = 1;
  run->field = nullptr;
  EXPECT_EQ(Frames(1), (std::vector<std::string>{"----", "----"}));
  QvRunTalkAt(nullptr);
  QvRunHeadlessHooks(nullptr);
  run->field = s.get();
  run->cl.talkObject = -1;
  Switches({{"QV_TOUCHAT", nullptr}, {"QV_ACTIVATE", nullptr}, {"QV_CALLFN", nullptr}, {"QV_TESTFOLLOW", nullptr}});
  EXPECT_EQ(Frames(1), (std::vector<std::string>{"----", "----"}));
}

}  // namespace
