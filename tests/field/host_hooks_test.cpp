/*
 * Exercises the two host callbacks, run-ahead and work-RAM adoption, first without a hook table
 * and then with one. Without it a call leaves the state's image alone and writes a note once; with
 * it the call goes to the slot, together with the table's user pointer. The hooks are set outside
 * any state, so the fixture resets them before and after each test.
 */
#include "field/host_hooks.h"

#include <gtest/gtest.h>

#include <vector>

#include "field/field_state.h"
#include "field/vm.h"
#include "field/wram.h"
#include "support/object_hooks.h"
#include "support/temp_files.h"

namespace {

class HostHooks : public testing::Test {
 protected:
  void SetUp() override {
    QvFieldEngineReset();
    QvVmRoutesDefaults(QvVmRoutesGet());
    QvFieldHostHooksTestReset();
  }
  void TearDown() override { QvFieldHostHooksTestReset(); }
  QvTestNotes notes;
};

constexpr const char* kRunAheadNote =
    "[field] run-ahead NOT PORTED: the next frame's layer registers are not predicted\n";
constexpr const char* kAdoptNote = "[field] work-RAM adoption NOT PORTED: the state keeps its own image\n";

TEST_F(HostHooks, FallbacksAreSaidOnceUntilTheHooksAreSetAgain) {
  QvTestState s = QvTestStateHalting();
  ASSERT_TRUE(s);
  std::vector<uint8_t> image(0x20000, 0x5A);
  const uint8_t before = s->wram->bytes[0x100];
  QvFieldRunAhead(s.get());
  QvFieldRunAhead(s.get());
  EXPECT_EQ(QvFieldAdoptWram(s.get(), image.data()), 0);
  EXPECT_EQ(QvFieldAdoptWram(s.get(), image.data()), 0);
  EXPECT_EQ(s->wram->bytes[0x100], before) << "the state keeps its image";
  EXPECT_EQ(notes.Count(kRunAheadNote), 1);
  EXPECT_EQ(notes.Count(kAdoptNote), 1);
  // Setting the hooks, even to null, re-arms the once-only notes: the next run-ahead call is heard
  // again and its count goes from 1 to 2.
  QvFieldHostHooksSet(nullptr);
  QvFieldRunAhead(s.get());
  EXPECT_EQ(notes.Count(kRunAheadNote), 2);
  // Null arguments say nothing.
  QvFieldRunAhead(nullptr);
  EXPECT_EQ(QvFieldAdoptWram(nullptr, image.data()), 0);
  EXPECT_EQ(QvFieldAdoptWram(s.get(), nullptr), 0);
  EXPECT_EQ(notes.Count(kRunAheadNote), 2);
  EXPECT_EQ(notes.Count(kAdoptNote), 1);
}

struct Seen {
  int runAhead = 0;
  const QvFieldState* state = nullptr;
  const uint8_t* image = nullptr;
};

TEST_F(HostHooks, SlotsAreCalledWithTheStateAndImage) {
  QvTestState s = QvTestStateHalting();
  ASSERT_TRUE(s);
  Seen seen;
  QvFieldHostHooks h{};
  h.user = &seen;
  h.runAhead = [](void* u, QvFieldState* st) {
    static_cast<Seen*>(u)->runAhead++;
    static_cast<Seen*>(u)->state = st;
  };
  h.adoptWram = [](void* u, QvFieldState*, const uint8_t* img) {
    static_cast<Seen*>(u)->image = img;
    return 7;
  };
  QvFieldHostHooksSet(&h);
  std::vector<uint8_t> image(0x20000);
  QvFieldRunAhead(s.get());
  EXPECT_EQ(seen.runAhead, 1);
  EXPECT_EQ(seen.state, s.get());
  // The slot returns 7 but the caller gets 1, so the result is a yes or no and not the slot's own
  // number.
  EXPECT_EQ(QvFieldAdoptWram(s.get(), image.data()), 1);
  EXPECT_EQ(seen.image, image.data());
  EXPECT_EQ(notes.text, "");
}

}  // namespace
