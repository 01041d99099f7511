/*
 * Drives the menu shell's entry, opening and closing steps by hand, a frame at a time, and checks
 * the run's record, work RAM, picture and printed sound lines. Plug puts recording fakes behind
 * the shell's hooks; without it the steps take their fallbacks. A test usually sets the record,
 * enters (which stashes the field and works out readyFrame and openFrame), then counts opening
 * frames itself or jumps to the closing state at brightness 0 to reach the reload at once. Hooks,
 * timing rules and cost bias are shared state, so the fixture resets them before and after a test.
 */
#include "run/menu_shell_steps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "audio/cpu_timeline.h"
#include "audio/sound_mailbox.h"
#include "data/rom_image.h"
#include "field/field_state.h"
#include "field/host_objects.h"
#include "field/vm.h"
#include "field/wram.h"
#include "host/battery_save.h"
#include "menu/menu_services.h"
#include "oracle/cost/menu_open_cost.h"
#include "oracle/timing_rules.h"
#include "render/scene.h"
#include "render/vram_image.h"
#include "run/menu_screens2.h"
#include "tests/support/container_writer.h"
#include "tests/support/menu_cost_rom.h"
#include "tests/support/menu_rig.h"
#include "tests/support/object_hooks.h"
#include "tests/support/party_fixture.h"
#include "tests/support/synthetic_scene.h"
#include "tests/support/temp_files.h"
#include "tests/support/world_blob_writer.h"

namespace {

// Both ends are inclusive, 0x14E0 bytes in all. The next address up, 0x7E1E00, is where the tests
// read the sound mailbox, so the mailbox is not part of what the close gives back.
constexpr uint32_t kStashFirst = 0x7E0920, kStashLast = 0x7E1DFF;

// What the hooks were asked, and what they answer.
struct ShellFake {
  // Zero and negative answers both mean "no price": the entry then takes its 16 frames instead of
  // dividing.
  int64_t cycles = 0;
  // Handed back by the reload as the number of black frames; a negative value stands for a reload
  // that has no price.
  int32_t black = 0;
  // Keeps the frame number of each set-up call in order, so a skipped, repeated or late call shows
  // as a different list.
  std::vector<int32_t> setupFrames;
  int reloads = 0;
  int redraws = 0;
  // Sampled inside the reload hook, because a check after the close could not tell whether the
  // stash came back before the reload or after it.
  uint8_t stashByteAtReload = 0;
  // FakeReload reads through this pointer, so it has to be set before a close runs; SetUp does
  // that.
  QvWram* w = nullptr;
};

// Ignores the run and answers the fixed cycle count, so a test chooses readyFrame through
// fake.cycles alone.
int64_t FakeCharge(void* user, QvRun*) { return static_cast<ShellFake*>(user)->cycles; }
void FakeSetup(void* user, QvRun*, int32_t n) { static_cast<ShellFake*>(user)->setupFrames.push_back(n); }
int32_t FakeReload(void* user, QvRun*) {
  ShellFake* f = static_cast<ShellFake*>(user);
  f->reloads++;
  f->stashByteAtReload = QvWramRead8(f->w, 0x7E1500);
  return f->black;
}
// Counts the call and leaves the picture as it is, so the brightness arithmetic of the fade is not
// disturbed.
void FakeRedraw(void* user, QvRun*, uint8_t*) { static_cast<ShellFake*>(user)->redraws++; }

// The run, the fakes and the picture live as long as one test. The run points into the picture, so
// `frame` must keep its size and storage while the steps run.
class MenuShellSteps : public ::testing::Test {
 protected:
  QvTestMenuRig rig;
  ShellFake fake;
  // Filled with 0x77, neither black nor a faded picture, so a step that draws nothing can be told
  // from one that draws black.
  std::vector<uint8_t> frame = std::vector<uint8_t>(size_t(kQvMenuPictureBytes), 0x77);

  void SetUp() override {
    // The three resets clear what an earlier test may have left: plugged hooks and notes already
    // said, the hold rule and the cost bias. TearDown repeats them for the tests that follow.
    QvMenuShellStepsTestReset();
    QvTimingRulesTestReset();
    QvAudioTimelineTestReset();
    fake.w = rig.w;
    rig.run->frameRgb = frame.data();
  }
  void TearDown() override {
    QvMenuShellStepsTestReset();
    QvTimingRulesTestReset();
    QvAudioTimelineTestReset();
  }
  // Fills the four hooks with the fakes. A test that leaves this call out runs with empty slots
  // and so checks the fallbacks: 16 opening frames and the estimate's black frames.
  void Plug() {
    QvMenuShellHooks h{};
    h.user = &fake;
    h.openCharge = FakeCharge;
    h.openSetup = FakeSetup;
    h.reload = FakeReload;
    h.exchangeRedraw = FakeRedraw;
    QvMenuShellHooksSet(&h);
  }
  QvMenuShellState& M() { return rig.run->menu; }
  // The menu sound lines the call printed.
  std::vector<std::string> Lines(void (*step)(QvRun*)) {
    // Standard output is captured around a single step, then cut into lines. Only those beginning
    // with "menusfx-" are kept, so other traces of the same step do not upset an exact comparison.
    testing::internal::CaptureStdout();
    step(rig.run.get());
    std::vector<std::string> out;
    std::string text = testing::internal::GetCapturedStdout(), line;
    for (size_t at = 0; at < text.size();) {
      const size_t nl = text.find('\n', at);
      // When the last line has no newline, nl is npos and the length runs past the end; substr
      // then simply takes the rest, and the next statement ends the loop.
      line = text.substr(at, nl - at);
      if (line.rfind("menusfx-", 0) == 0) out.push_back(line);
      at = nl == std::string::npos ? text.size() : nl + 1;
    }
    return out;
  }
  // From the entry through every opening frame, as the menu frame runs them.
  void OpenThrough() {
    // The step does not advance the counter: its caller does so first, so the step sees 1 up to
    // and including openFrame. Calling it without the increment would repeat the same frame.
    while (M().openCounter < M().openFrame) {
      M().openCounter++;
      QvMenuShellOpenStep(rig.run.get());
    }
  }
  // Closing frames until the state leaves 4 (at most 20).
  int CloseToBlack() {
    int frames = 0;
    // The limit of 20 turns a close that never ends into a wrong count or state in the test
    // instead of a hang.
    while (M().state == kQvMenuClosing && frames < 20) {
      QvMenuShellCloseStep(rig.run.get());
      frames++;
    }
    return frames;
  }
};

TEST_F(MenuShellSteps, TheCloseGivesBackTheStashedWorkRamAndLeadButNotWhatLiesOutside) {
  // The factor 7 is odd, so 256 neighbouring addresses hold 256 different bytes and a stash copied
  // back with a small offset would be noticed. For example 0x7E0920 gets 0x20 * 7 + 3 = 0xE3,
  // which also differs from the 0xEE written over it later.
  for (uint32_t a = kStashFirst; a <= kStashLast; a++) QvWramWrite8(rig.w, a, uint8_t(a * 7 + 3));
  QvWramWrite8(rig.w, 0x7E091F, 0x11);
  QvWramWrite8(rig.w, 0x7E2000, 0x22);
  rig.run->leadX = 120.5;
  rig.run->leadY = 64.0;
  QvMenuShellEnter(rig.run.get());

  // The menus change the field's bytes and the lead while they are open.
  QvWramWrite8(rig.w, kStashFirst, 0xEE);
  QvWramWrite8(rig.w, 0x7E1500, 0xEE);
  QvWramWrite8(rig.w, kStashLast, 0xEE);
  QvWramWrite8(rig.w, 0x7E091F, 0x99);
  QvWramWrite8(rig.w, 0x7E2000, 0x99);
  rig.run->leadX = 3.0;
  rig.run->leadY = 4.0;

  // Setting the closing state with brightness 0 skips the fade: the next close step finds the
  // picture already dark and does the reload itself. Many tests below use this shortcut.
  M().state = kQvMenuClosing;
  M().brightness = 0;
  QvMenuShellCloseStep(rig.run.get());
  // An ASSERT rather than an EXPECT, so a broken restore reports its first address and not
  // thousands of them.
  for (uint32_t a = kStashFirst; a <= kStashLast; a++)
    ASSERT_EQ(QvWramRead8(rig.w, a), uint8_t(a * 7 + 3)) << std::hex << a;
  EXPECT_EQ(QvWramRead8(rig.w, 0x7E091F), 0x99);
  EXPECT_EQ(QvWramRead8(rig.w, 0x7E2000), 0x99);
  EXPECT_EQ(rig.run->leadX, 120.5);
  EXPECT_EQ(rig.run->leadY, 64.0);
  EXPECT_EQ(M().state, kQvMenuBlack);
  // The stash is used up by the close, and a further close needs a new entry to have something to
  // give back.
  EXPECT_EQ(M().stashed, 0);
}

TEST_F(MenuShellSteps, TheReloadRunsOnTheRestoredStashAndSetsTheBlackFrames) {
  Plug();
  QvWramWrite8(rig.w, 0x7E1500, 0x42);
  QvMenuShellEnter(rig.run.get());
  // The menu's value 0 stands over the field's 0x42. The hook seeing 0x42 proves that the stash is
  // restored before the reload is called, which a reload working on field data depends on.
  QvWramWrite8(rig.w, 0x7E1500, 0x00);
  fake.black = 9;
  M().state = kQvMenuClosing;
  M().brightness = 0;
  // A stale count from an earlier close; if it were kept, the nine black frames would be cut short
  // by five.
  M().blackCounter = 5;
  QvMenuShellCloseStep(rig.run.get());
  EXPECT_EQ(fake.reloads, 1);
  EXPECT_EQ(fake.stashByteAtReload, 0x42);
  EXPECT_EQ(M().blackFrames, 9);
  EXPECT_EQ(M().blackCounter, 0);
  EXPECT_EQ(M().state, kQvMenuBlack);

  // A reload that could not price itself (a negative answer) holds the
  // estimate's frame, not none.
  QvMenuShellEnter(rig.run.get());
  // The negative answer must not reach blackFrames as it stands, so the close puts 1 in its place.
  fake.black = -3;
  M().state = kQvMenuClosing;
  M().brightness = 0;
  QvMenuShellCloseStep(rig.run.get());
  EXPECT_EQ(M().blackFrames, 1);
}

// The entry notes which object each party slot names and where it stands; the close puts exactly
// those objects back. Object 1 belongs to no slot and therefore serves as the control.
TEST_F(MenuShellSteps, ThePartyObjectsGoBackToWhereTheyStoodWhenTheMenuOpened) {
  QvFieldEngineReset();
  QvTestScript sc(3);
  for (int k = 0; k < 3; k++) {
    sc.Func(k, 0);
    sc.Ops({0x00, 0xB2});
  }
  QvTestState field = QvTestStateOver(rig.w, sc);
  ASSERT_TRUE(field);
  rig.run->field = field.get();
  // The slot byte is twice the object number, so 0x04 names object 2, and 0x80 marks a slot
  // without one, noted as -1. The slots lie two bytes apart.
  QvWramWrite8(rig.w, 0x7E0197, 0x00);  // slot 0: object 0
  QvWramWrite8(rig.w, 0x7E0199, 0x04);  // slot 1: object 2
  QvWramWrite8(rig.w, 0x7E019B, 0x80);  // slot 2: none
  QvFieldObjPlace(field.get(), 0, 32.0, 48.0);
  QvFieldObjPlace(field.get(), 1, 8.0, 8.0);
  QvFieldObjPlace(field.get(), 2, 16.5, 48.0);
  QvMenuShellEnter(rig.run.get());
  EXPECT_EQ(M().objectStashed[0], 0);
  EXPECT_EQ(M().objectStashed[1], 2);
  EXPECT_EQ(M().objectStashed[2], -1);

  // The menus move one, take another off the map, and move one outside the party.
  QvFieldObjPlace(field.get(), 0, 100.0, 90.0);
  // Taking the object off the map checks more than its coordinates: the close has to place it
  // again, or the position query further down would not answer 1.
  field->objects[2].placed = 0;
  QvFieldObjPlace(field.get(), 1, 60.0, 60.0);
  M().state = kQvMenuClosing;
  M().brightness = 0;
  QvMenuShellCloseStep(rig.run.get());
  double x = 0, y = 0;
  ASSERT_EQ(QvFieldObjPosGet(field.get(), 0, &x, &y), 1);
  EXPECT_EQ(x, 32.0);
  EXPECT_EQ(y, 48.0);
  ASSERT_EQ(QvFieldObjPosGet(field.get(), 2, &x, &y), 1);
  EXPECT_EQ(x, 16.5);
  EXPECT_EQ(y, 48.0);
  // Object 1 was moved from (8, 8) to (60, 60) while the menu was open and stays there, since the
  // restore goes by party slot and not by object.
  ASSERT_EQ(QvFieldObjPosGet(field.get(), 1, &x, &y), 1);
  EXPECT_EQ(x, 60.0);
  EXPECT_EQ(y, 60.0);
  // The test's field is destroyed before the fixture's rig, so the run must let go of its pointer
  // first.
  rig.run->field = nullptr;
}

TEST_F(MenuShellSteps, AChangedPartyReinitialisesItsObjectsAndAnUnchangedOneOnlyGetsItsPlacesBack) {
  QvFieldEngineReset();
  QvTestScript sc(3);
  for (int k = 0; k < 3; k++) {
    sc.Func(k, 0);
    sc.Ops({0x00, 0xB2});
  }
  QvTestState field = QvTestStateOver(rig.w, sc);
  ASSERT_TRUE(field);
  rig.run->field = field.get();
  QvTestEnv sfx("QV_MENUSFX", "1");
  // Turns on the reconcile lines that are searched for below.
  struct Case {
    uint8_t partyAfter;  // $2981 at the close ($2980-$2982 were 00 01 02)
    int changed;
  };
  // The party starts as 00 01 02, so writing 0x01 back to $2981 changes nothing, while 0x04 is a
  // new member and takes the path that sets the objects up again.
  for (const Case c : {Case{0x01, 0}, Case{0x04, 1}}) {
    for (uint32_t i = 0; i < 3; i++) {
      QvWramWrite8(rig.w, 0x7E2980 + i, uint8_t(i));
      QvWramWrite8(rig.w, 0x7E0194 + i, uint8_t(i));
    }
    // The same slot bytes as in the test above, written as words: low byte 0x00 is object 0 and
    // low byte 0x80 an empty slot.
    QvWramWrite16(rig.w, 0x7E0197, 0x0000);  // slot 0: object 0
    QvWramWrite16(rig.w, 0x7E0199, 0x0080);
    QvWramWrite16(rig.w, 0x7E019B, 0x0080);
    QvFieldObjPlace(field.get(), 0, 40.0, 56.0);
    QvWramWrite8(rig.w, 0x7E01AB, 0x21);
    // The party objects the re-initialisation names: object 0 alone.
    QvWramWrite8(rig.w, 0x7E018D, 0x00);
    for (uint32_t a = 0x7E018E; a <= 0x7E0193; a++) QvWramWrite8(rig.w, a, 0x80);
    QvMenuShellEnter(rig.run.get());
    QvWramWrite8(rig.w, 0x7E2981, c.partyAfter);  // the exchange's new member
    // $01AB lies below the stash, so the plain restore leaves the 0x99 alone. The entry keeps its
    // own copy of the 0x21, and that copy is used when the party has changed.
    QvWramWrite8(rig.w, 0x7E01AB, 0x99);          // the menus used it
    QvFieldObjPlace(field.get(), 0, 72.0, 56.0);
    M().state = kQvMenuClosing;
    M().brightness = 0;
    testing::internal::CaptureStdout();
    QvMenuShellCloseStep(rig.run.get());
    const std::string out = testing::internal::GetCapturedStdout();
    // The close copies the menu's party bytes from $2980 to the field's at $0194 in both cases,
    // hence the new value is expected one byte after $0194.
    EXPECT_EQ(QvWramRead8(rig.w, 0x7E0195), c.partyAfter) << c.changed;
    // The field stash gave $01AB nothing ($01AB lies outside it): only a changed party takes the entry's back.
    EXPECT_EQ(QvWramRead8(rig.w, 0x7E01AB), c.changed ? 0x21 : 0x99) << c.changed;
    double x = 0, y = 0;
    ASSERT_EQ(QvFieldObjPosGet(field.get(), 0, &x, &y), 1);
    EXPECT_EQ(x, 40.0);
    const std::string party = c.changed ? "menureconcile: party 000102 -> 000402, respawned 1,"
                                        : "menureconcile: party 000102 -> 000102, respawned 0,";
    EXPECT_NE(out.find(party), std::string::npos) << out;
    // The line gives the place where the menus left the object, in sixteenths of a pixel: 72 * 16
    // = 0x0480 and 56 * 16 = 0x0380. The stashed place follows it, and "moved" says the two
    // differ.
    EXPECT_NE(out.find("menureconcile: slot 0 obj 0 at 0480 0380 (stash"), std::string::npos) << out;
    EXPECT_NE(out.find(", moved) prio"), std::string::npos) << out;
    // Puts the record back to its start, so the second case does not begin in the black state the
    // first one ended in.
    QvMenuShellReset(&M(), rig.savedField.data(), rig.savedMenu.data());
  }
  rig.run->field = nullptr;
}

// The close over a field rebuilds what the location's load set up: the
// restored stash's camera bytes and sprite states give way to the reload's,
// the camera centres on the lead's cell, and the lead's location and facing
// come back as they were at entry. Without a field the stash stands as taken.
TEST_F(MenuShellSteps, TheCloseReloadsTheLocationOverTheRestoredFieldAndOnlyThere) {
  QvFieldEngineReset();
  QvTestScript sc(1);
  sc.Func(0, 0);
  sc.Ops({0x00, 0xB2});
  QvTestState field = QvTestStateOver(rig.w, sc);
  ASSERT_TRUE(field);
  for (const int withField : {1, 0}) {
    rig.run->field = withField ? field.get() : nullptr;
    rig.run->scene = QvFieldScene{};
    rig.run->scene.state = rig.run->field;
    // At 16 pixels a tile, 640 / 16 = 40 columns and 480 / 16 = 30 rows, so the highest column and
    // row expected at $1D1B and $1D1D are 39 and 29.
    rig.run->scene.boundsRight = 640;  // limits 0-39 x 0-29 tiles
    rig.run->scene.boundsBottom = 480;
    rig.run->leadX = 20 * 16 + 8;  // cell (20, 15)
    rig.run->leadY = 15 * 16;
    rig.run->leadFacing = 2;
    QvWramWrite16(rig.w, 0x7E0100, 0x0E05);  // location $005, high bits kept
    QvWramWrite16(rig.w, 0x7E0197, 0x0000);  // the lead slot: object 0, not placed
    QvWramWrite16(rig.w, 0x7E0199, 0x0080);
    QvWramWrite16(rig.w, 0x7E019B, 0x0080);
    // What the field stash keeps and the reload replaces.
    QvWramWrite8(rig.w, 0x7E1D40, 0x55);
    QvWramWrite8(rig.w, 0x7E1D0A, 0x77);
    for (uint32_t a = 0x7E1B00; a < 0x7E1B08; a++) QvWramWrite8(rig.w, a, 0x11);
    for (uint32_t a = 0x7E0BC0; a < 0x7E0BC8; a++) QvWramWrite8(rig.w, a, 0x22);
    QvWramWrite8(rig.w, 0x7F2000, 3);  // three sprite entries
    QvMenuShellEnter(rig.run.get());
    // Written after the entry because the entry fills this byte itself. $1DF9 lies inside the
    // stash, so finding 0x44 there shows that the reload writes it after the stash has been
    // restored.
    QvWramWrite8(rig.w, 0x7F1D26, 0x44);  // the entry's stash of $1DF9
    // $0100 lies below the stash range, so the stash cannot bring the location back; the close
    // does that separately, and only when there is a field.
    QvWramWrite16(rig.w, 0x7E0100, 0x0E07);  // the menus moved on
    rig.run->leadFacing = 0;
    M().state = kQvMenuClosing;
    M().brightness = 0;
    QvMenuShellCloseStep(rig.run.get());
    ASSERT_EQ(M().state, kQvMenuBlack) << withField;
    if (withField) {
      EXPECT_EQ(QvWramRead8(rig.w, 0x7E1D40), 0x00);
      EXPECT_EQ(QvWramRead8(rig.w, 0x7E1D1B), 39);
      EXPECT_EQ(QvWramRead8(rig.w, 0x7E1D1D), 29);
      // The word holds twice the first column: eight cells left of the lead, 20 - 8 = 12, stored
      // as 24. The row word works alike: 15 - 8 = 7, stored as 14.
      EXPECT_EQ(QvWramRead16(rig.w, 0x7E1D0A), 2 * 12);  // columns 12-27 around column 20
      EXPECT_EQ(QvWramRead16(rig.w, 0x7E1D0E), 2 * 7);   // rows 7-20 around row 15
      EXPECT_EQ(QvWramRead8(rig.w, 0x7E1DF9), 0x44);
      // Three entries of two bytes: the first byte of each is cleared and the second kept. The
      // fourth pair, at offsets 6 and 7, lies beyond the count of 3 and stays 0x11.
      const uint8_t sprites[8] = {0x00, 0x11, 0x00, 0x11, 0x00, 0x11, 0x11, 0x11};
      for (uint32_t i = 0; i < 8; i++) EXPECT_EQ(QvWramRead8(rig.w, 0x7E1B00 + i), sprites[i]) << i;
      // Unlike the bytes at $1B00, these eight are all set to 0x80, whatever the entry count says.
      for (uint32_t a = 0x7E0BC0; a < 0x7E0BC8; a++) EXPECT_EQ(QvWramRead8(rig.w, a), 0x80) << a;
      EXPECT_EQ(QvWramRead16(rig.w, 0x7E0100), 0x0E05);
      EXPECT_EQ(rig.run->leadFacing, 2);
    } else {
      // With no field nothing is rebuilt: the camera and sprite bytes are the stashed ones, and
      // the location and facing keep what the menus left, since nothing puts them back.
      EXPECT_EQ(QvWramRead8(rig.w, 0x7E1D40), 0x55);
      EXPECT_EQ(QvWramRead8(rig.w, 0x7E1D0A), 0x77);
      for (uint32_t a = 0x7E1B00; a < 0x7E1B08; a++) EXPECT_EQ(QvWramRead8(rig.w, a), 0x11) << a;
      for (uint32_t a = 0x7E0BC0; a < 0x7E0BC8; a++) EXPECT_EQ(QvWramRead8(rig.w, a), 0x22) << a;
      EXPECT_EQ(QvWramRead16(rig.w, 0x7E0100), 0x0E07);
      EXPECT_EQ(rig.run->leadFacing, 0);
    }
    QvMenuShellReset(&M(), rig.savedField.data(), rig.savedMenu.data());
  }
  rig.run->field = nullptr;
  rig.run->scene = QvFieldScene{};
}

// The scene keeps the tiles its load built, whatever the menus left in the
// video memory's tile words.
TEST_F(MenuShellSteps, TheClosesReloadKeepsTheScenesTilesOverAWrittenVideoMemory) {
  QvFieldEngineReset();
  QvTestScript sc(1);
  sc.Func(0, 0);
  sc.Ops({0x00, 0xB2});
  QvTestState field = QvTestStateOver(rig.w, sc);
  ASSERT_TRUE(field);
  QvTestScenePtr scene(QvTestSceneMake(QvTestSceneStandard()));
  ASSERT_TRUE(scene);
  // A copy from before the entry, because the close works on the scene itself and there would
  // otherwise be nothing to compare with.
  const std::vector<uint8_t> tiles(scene->tiles, scene->tiles + 768 * 64);
  rig.run->field = field.get();
  rig.run->scene = QvFieldScene{};
  rig.run->scene.state = rig.run->field;
  rig.run->scene.scene = scene.get();
  rig.run->scene.boundsRight = 640;
  rig.run->scene.boundsBottom = 480;
  QvWramWrite16(rig.w, 0x7E0100, 0x0005);
  QvMenuShellEnter(rig.run.get());
  QvVramImage* vram = QvVramImageGet();
  // Gives the tile words a pattern unlike the scene's tiles, so a reload that rebuilt the tiles
  // from video memory would show in the comparison.
  for (uint32_t k = 0x2000; k < 0x5000; k++) vram->words[k] = uint16_t(0x5A00 + (k & 0xFF));  // the menus' writes
  M().state = kQvMenuClosing;
  M().brightness = 0;
  QvMenuShellCloseStep(rig.run.get());
  ASSERT_EQ(M().state, kQvMenuBlack);
  EXPECT_TRUE(std::equal(tiles.begin(), tiles.end(), scene->tiles));
  // The video memory image is shared with later tests, so the pattern is cleared here. The run's
  // scene is emptied below, before the local scene is freed.
  memset(vram->words, 0, sizeof vram->words);
  QvMenuShellReset(&M(), rig.savedField.data(), rig.savedMenu.data());
  rig.run->field = nullptr;
  rig.run->scene = QvFieldScene{};
}

// A menu over the world gives the world's tables back from its blob at the
// reload: what the menus left at $3000 and $7000 (outside the world stash)
// goes; without a world loaded the bytes stand.
TEST_F(MenuShellSteps, TheCloseOverTheWorldPutsTheWorldsTablesBackWhenAWorldIsLoaded) {
  QvTestWorldBlob b;
  QvTestContainer tc;
  QvTestContainerAdd(tc, kQvWorldBlobKind, 0, QvTestWorldBlobBytes(b));
  const std::vector<uint8_t> bytes = QvTestContainerBytes(tc);
  QvAssetContainer c{};
  // The container adopts this block, so it is allocated on its own and not lent from the vector;
  // the test has no free of its own and ends with QvAssetClose.
  uint8_t* image = static_cast<uint8_t*>(malloc(bytes.size()));
  memcpy(image, bytes.data(), bytes.size());
  ASSERT_EQ(QvAssetAdopt(&c, image, int32_t(bytes.size())), 1);
  for (const int loaded : {1, 0}) {
    // The container and the overworld flag are set in both passes, so the loaded world is the one
    // thing that differs between them.
    if (loaded) {
      ASSERT_EQ(worldInit(&c, &rig.run->world, 0), 1);
    }
    rig.run->assets = &c;
    rig.run->overworld = 1;
    QvWramWrite8(rig.w, 0x7E3000, 0x11);  // the menus used them
    QvWramWrite8(rig.w, 0x7E7000, 0x11);
    // No entry comes before this close, so there is no stash in play, and what changes at $3000
    // and $7000 comes from the reload.
    M().state = kQvMenuClosing;
    M().brightness = 0;
    QvMenuShellCloseStep(rig.run.get());
    ASSERT_EQ(M().state, kQvMenuBlack) << loaded;
    EXPECT_EQ(QvWramRead8(rig.w, 0x7E3000), loaded ? QvTestWorldPattern(b.seedMetaA, 0) : 0x11) << loaded;
    EXPECT_EQ(QvWramRead8(rig.w, 0x7E7000), loaded ? QvTestWorldPattern(b.seedAttrs, 0) : 0x11) << loaded;
    // The world is freed and then blanked, so that the second pass really has none. The container
    // it was built from is closed after the loop.
    QvWorldFree(&rig.run->world);
    rig.run->world = QvWorld{};
    QvMenuShellReset(&M(), rig.savedField.data(), rig.savedMenu.data());
  }
  rig.run->assets = nullptr;
  rig.run->overworld = 0;
  QvAssetClose(&c);
}

struct OpenCase {
  // Also becomes part of the test's name, so it must be unique and made of letters, digits and
  // underscores.
  const char* name;
  const char* hold;  // QV_ORACLE_NMION_HOLD
  // The cases fill these by position, so a new field here shifts the values of every row below. At
  // most one of shop, savePoint, exchangeKind, naming and loadScreen is set; with none set it is
  // the main menu.
  int32_t shop, savePoint, exchangeKind, naming, loadScreen, ribbonOption;
  int32_t namingMember;
  uint8_t named;  // $299F
  int32_t openFrame;  // with the ready frame 3
};

// Takes over the fixture's set-up and resets and adds the case, so each row runs on a fresh run
// and record.
class MenuShellOpenFrame : public MenuShellSteps, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(MenuShellOpenFrame, FollowsTheModeFromTheReadyFrame) {
  const OpenCase& c = GetParam();
  QvTestEnv hold("QV_ORACLE_NMION_HOLD", c.hold);
  // The variable is set first and the rules are reset after it, so that the entry goes by this
  // case's hold value.
  QvTimingRulesTestReset();
  Plug();
  // Just under a fourth frame: the division drops the remainder, so readyFrame is 3. Rounding to
  // nearest would give 4 and shift all the expected open frames.
  fake.cycles = 3 * kQvMenuOpenFrameCycles + 346885;  // 3.99 frames: whole frames count
  M().shop = c.shop;
  M().savePoint = c.savePoint;
  M().exchangeKind = c.exchangeKind;
  M().naming = c.naming;
  M().loadScreen = c.loadScreen;
  M().ribbonOption = c.ribbonOption;
  M().namingMember = c.namingMember;
  QvWramWrite8(rig.w, 0x7E299F, c.named);
  QvMenuShellEnter(rig.run.get());
  EXPECT_EQ(M().readyFrame, 3);
  EXPECT_EQ(M().openFrame, c.openFrame);
}

// Less the ready frame 3, the last column is the wait the mode adds. The main menu adds 2, but
// only 1 for options 2 and 3; a save point and the exchanges add 2. With the hold off a shop adds
// 4, the load screen 1, and naming 4 unless it is the first naming of member 0, which adds none.
// With the hold on, the tested shop, naming and load screen add none.
INSTANTIATE_TEST_SUITE_P(
    Modes, MenuShellOpenFrame,
    ::testing::Values(OpenCase{"shopHoldOn", "1", 1, 0, 0, 0, 0, 0, 0, 0, 3},
                      OpenCase{"shopHoldOff", "0", 1, 0, 0, 0, 0, 0, 0, 0, 7},
                      OpenCase{"savepoint", "1", 0, 1, 0, 0, 0, 5, 0, 0, 5},
                      OpenCase{"exchangeFieldY", "1", 0, 0, 1, 0, 0, 0, 0, 0, 5},
                      OpenCase{"exchangeScript", "0", 0, 0, 2, 0, 0, 0, 0, 0, 5},
                      OpenCase{"exchangeWorld", "1", 0, 0, 3, 0, 0, 0, 0, 0, 5},
                      OpenCase{"mainOption0", "1", 0, 0, 0, 0, 0, 0, 0, 0, 5},
                      OpenCase{"mainOption1", "0", 0, 0, 0, 0, 0, 1, 0, 0, 5},
                      OpenCase{"mainOption2", "1", 0, 0, 0, 0, 0, 2, 0, 0, 4},
                      OpenCase{"mainOption3", "0", 0, 0, 0, 0, 0, 3, 0, 0, 4},
                      OpenCase{"mainOption4", "1", 0, 0, 0, 0, 0, 4, 0, 0, 5},
                      OpenCase{"mainOption5", "1", 0, 0, 0, 0, 0, 5, 0, 0, 5},
                      OpenCase{"namingFirstNameHoldOff", "0", 0, 0, 0, 1, 0, 0, 0, 0, 3},
                      OpenCase{"namingOtherNameHoldOff", "0", 0, 0, 0, 1, 0, 0, 5, 0, 7},
                      OpenCase{"namingNamedHoldOff", "0", 0, 0, 0, 1, 0, 0, 0, 1, 7},
                      OpenCase{"namingOtherNameHoldOn", "1", 0, 0, 0, 1, 0, 0, 5, 1, 3},
                      OpenCase{"loaderHoldOn", "1", 0, 0, 0, 0, 1, 0, 0, 0, 3},
                      OpenCase{"loaderHoldOff", "0", 0, 0, 0, 0, 1, 0, 0, 0, 4}),
    [](const ::testing::TestParamInfo<OpenCase>& i) { return std::string(i.param.name); });

TEST_F(MenuShellSteps, AnOpeningTheCostModelCannotPriceTakesSixteenFramesWhateverTheHoldRule) {
  struct Case {
    const char* hold;
    bool plugged;
    int64_t cycles;
    int32_t ready;
  } cases[] = {{"0", false, 0, 16}, {"1", false, 0, 16}, {"0", true, 0, 16}, {"1", true, -5, 16},
               {"0", true, 346885, 1}, {"0", true, 2 * kQvMenuOpenFrameCycles, 2},
               {"1", true, INT64_MAX, 0x3FFFFFFF}};
  // The table covers the ends of the range: no hook, 0 and -5 all give 16; less than one whole
  // frame gives 1, not 0; and INT64_MAX is held at 0x3FFFFFFF, which leaves room to add the mode's
  // 2 frames without overflowing 32 bits.
  for (const Case& c : cases) {
    QvTestEnv hold("QV_ORACLE_NMION_HOLD", c.hold);
    QvTimingRulesTestReset();
    // Empties the hooks the previous pass plugged in; without this a row with `plugged` false
    // would still get an answer from the fake.
    QvMenuShellStepsTestReset();
    if (c.plugged) Plug();
    fake.cycles = c.cycles;
    QvMenuShellEnter(rig.run.get());
    EXPECT_EQ(M().readyFrame, c.ready) << c.hold << " " << c.cycles;
    EXPECT_EQ(M().openFrame, c.ready + 2) << c.hold << " " << c.cycles;
  }
}

// With the slot empty the cost model prices the opening over the run's ROM,
// the menus' work RAM and the battery save: whole frames of its cycles, and
// the game's 16 when one of its texts cannot be priced.
TEST_F(MenuShellSteps, AnEmptyChargeSlotHoldsTheFramesTheCostModelPrices) {
  QvTestDir dir;
  // Names a file that does not exist in a fresh folder, so the price does not depend on a save
  // lying on the machine. The save image is reset afterwards so that it goes by this name.
  QvTestEnv sram("QV_SRAM", dir.File("none.srm").c_str());
  QvSramTestReset();
  QvTestRom rom = QvTestMenuCostRomMake();
  struct Case {
    const char* name;
    bool badText;
  } cases[] = {{"priced", false}, {"unpriced", true}};
  for (const Case& c : cases) {
    // Changes the ROM in place and nothing undoes it, so the unpriced case has to come last.
    if (c.badText) QvTestMenuCostTextPut(rom, kQvTestCostLineTable, 26, 0x9000, {0xA0, 0x10, 0x00});
    QvRomTestReset();
    QvTestRomTrust(rom);
    ASSERT_EQ(QvRomLoad(QvTestWriteFile(dir.File("r.sfc"), rom).c_str()), 1);
    QvMenuShellStepsTestReset();
    // Priced before the entry, over the same ROM, work RAM and save, because the entry writes to
    // the work RAM (its prelude goes to the mailbox). A negative price means that the model gave
    // up.
    const int64_t price = QvCostMenuOpen(rom.data(), int32_t(rom.size()), QvWramBytes(rig.w), QvSramGet(),
                                         kQvCostMenuMain.mode, kQvCostMenuMain.variant);
    ASSERT_EQ(price < 0, c.badText) << c.name;
    QvMenuShellEnter(rig.run.get());
    EXPECT_EQ(M().readyFrame, c.badText ? 16 : int32_t(price / kQvMenuOpenFrameCycles)) << c.name;
  }
  // Unloads the test's ROM, its digest and the save image, so that later tests do not find them.
  QvRomTestReset();
  QvRomTestDigestSet(nullptr);
  QvSramTestReset();
}

TEST_F(MenuShellSteps, TheMenuBiasMovesTheReadyFrameButNotBelowOne) {
  struct Case {
    const char* bias;
    int32_t ready;
  } cases[] = {{"menu:2", 5}, {"menu:-2", 1}, {"menu:-9", 1}, {"reload:5,menu:1", 4}, {"menus:4", 3}};
  // Starting from 3, "menu:-9" would give -6 and is held at 1. Among several entries just the one
  // named "menu" counts, and the name must match as a whole, so "menus:4" changes nothing.
  Plug();
  fake.cycles = 3 * kQvMenuOpenFrameCycles;
  for (const Case& c : cases) {
    QvTestEnv bias("QV_COSTBIAS", c.bias);
    QvAudioTimelineTestReset();
    QvMenuShellEnter(rig.run.get());
    EXPECT_EQ(M().readyFrame, c.ready) << c.bias;
  }
  // Without a charge the bias moves the game's 16 frames.
  QvMenuShellStepsTestReset();
  QvTestEnv bias("QV_COSTBIAS", "menu:-4");
  QvAudioTimelineTestReset();
  QvMenuShellEnter(rig.run.get());
  EXPECT_EQ(M().readyFrame, 12);
}

TEST_F(MenuShellSteps, EnterSetsTheLatchesAndOpensTheMenuFromItsFirstCount) {
  QvMenuShellState& m = M();
  // The fields start with values the entry must change, so that none of the checks below can pass
  // on a default.
  m.state = kQvMenuFadingOut;
  m.fade = 16;
  m.openCounter = 30;
  m.brightness = 9;
  m.frameByte = 0x37;
  m.pad.aLatch = m.pad.bLatch = 0;
  m.pad.leftSuppressed = m.pad.rightSuppressed = 0;
  m.pad.upSuppressed = m.pad.downSuppressed = 0;
  QvMenuShellEnter(rig.run.get());
  // Both buttons count as already held, so the press that brought the player here does not also
  // act on the menu. Left and right are held back in the same way, while up and down stay free.
  EXPECT_EQ(m.pad.aLatch, 1);
  EXPECT_EQ(m.pad.bLatch, 1);
  EXPECT_EQ(m.pad.leftSuppressed, 1);
  EXPECT_EQ(m.pad.rightSuppressed, 1);
  EXPECT_EQ(m.pad.upSuppressed, 0);
  EXPECT_EQ(m.pad.downSuppressed, 0);
  EXPECT_EQ(m.brightness, 0);
  EXPECT_EQ(m.frameByte, 0);
  EXPECT_EQ(m.openCounter, 0);
  EXPECT_EQ(m.state, kQvMenuOpen);
  EXPECT_EQ(m.fade, 0);
  EXPECT_EQ(m.stashed, 1);
  // Without a field there are no party objects to keep.
  for (int k = 0; k < kQvMenuPartyObjects; k++) EXPECT_EQ(m.objectStashed[k], -1);
}

TEST_F(MenuShellSteps, ThePreludeIsPostedOnceUnderTheOpeningsLabel) {
  struct Case {
    int32_t naming, loadScreen;
    const char* label;
  } cases[] = {{0, 0, "menu"}, {1, 0, "naming"}, {0, 1, "loader"}};
  for (const Case& c : cases) {
    // Clears the post counters, so the 5 expected below belongs to this entry and not to the
    // previous passes too.
    QvSoundMailboxTestReset();
    M().naming = c.naming;
    M().loadScreen = c.loadScreen;
    const std::vector<std::string> lines = Lines(QvMenuShellEnter);
    ASSERT_EQ(lines.size(), 1u) << c.label;
    EXPECT_EQ(lines[0], std::string("menusfx-menu: ") + c.label +
                            " prelude 5 -> 70/00, 18/FF, 19/FF, 82/01, 83/01 (C2/8096, unthrottled)");
    EXPECT_EQ(QvSoundPostStatsGet()->menuPosts, 5);
    // The last of the five stays in the mailbox.
    EXPECT_EQ(QvWramRead8(rig.w, 0x7E1E00), 0x83);
    EXPECT_EQ(QvWramRead8(rig.w, 0x7E1E01), 0x01);
    EXPECT_EQ(QvWramRead8(rig.w, 0x7E1E02), 0xFF);
  }
}

TEST_F(MenuShellSteps, TheOpeningFramesAreBlackAndTheOpenFrameStartsTheFadeIn) {
  Plug();
  fake.cycles = 3 * kQvMenuOpenFrameCycles;
  // The style is in the low three bits: 0xFD gives 5. The tests below use 0x0E for 6 and 0x03 for
  // 3.
  QvWramWrite8(rig.w, 0x7E2991, 0xFD);
  QvMenuShellEnter(rig.run.get());
  // Flag, direction and colour set are given values other than the expected ones, so that the
  // change on the open frame can be seen.
  M().fadeFlag = 0;
  M().fadeDirection = 1;
  M().shownColourSet = 4;
  int frames = 0;
  while (M().openCounter < M().openFrame) {
    M().openCounter++;
    QvMenuShellOpenStep(rig.run.get());
    frames++;
    // The flag must stay 0 up to the frame before the open frame; raised sooner, the fade would
    // start on a screen that is not set up yet.
    if (M().openCounter < M().openFrame) {
      EXPECT_EQ(M().fadeFlag, 0) << M().openCounter;
    }
  }
  EXPECT_EQ(frames, 5);
  EXPECT_EQ(M().fadeFlag, 1);
  EXPECT_EQ(M().fadeDirection, 0);
  EXPECT_EQ(M().shownColourSet, 5);  // option 0 shows the chosen style once live
  EXPECT_EQ(M().chosenStyle, 5);
  EXPECT_EQ(fake.setupFrames, (std::vector<int32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(frame, std::vector<uint8_t>(size_t(kQvMenuPictureBytes), 0));
  EXPECT_EQ(M().exchangeWaveStart, -1);  // not an exchange

  // Past the open frame the step leaves everything alone.
  M().openCounter++;
  QvMenuShellOpenStep(rig.run.get());
  EXPECT_EQ(fake.setupFrames.size(), 5u);
}

TEST_F(MenuShellSteps, TheMainMenuShowsTheChosenStyleAtItsOwnFrameByOption) {
  struct Case {
    int32_t option;
    int32_t shownAt;  // the opening frame from which the chosen style shows, 0 never
  } cases[] = {{0, 5}, {4, 3}, {1, 0}, {2, 0}, {5, 0}};
  Plug();
  fake.cycles = 3 * kQvMenuOpenFrameCycles;
  QvWramWrite8(rig.w, 0x7E2991, 0x0E);
  for (const Case& c : cases) {
    // Option 0 shows the style on the open frame 5 and option 4 already on the ready frame 3; for
    // the others it does not appear during the opening.
    M().ribbonOption = c.option;
    QvMenuShellEnter(rig.run.get());
    int32_t shownAt = 0;
    while (M().openCounter < M().openFrame) {
      M().openCounter++;
      QvMenuShellOpenStep(rig.run.get());
      // Keeps the first frame on which the set is 6. This relies on the entry clearing the set, or
      // the 6 left by option 0 would make option 4 read as shown on frame 1.
      if (!shownAt && M().shownColourSet == 6) shownAt = M().openCounter;
    }
    EXPECT_EQ(shownAt, c.shownAt) << "option " << c.option;
  }
}

TEST_F(MenuShellSteps, TheMenuSoundThrottleCountsDownFromTheEndOfTheStretch) {
  Plug();
  fake.cycles = 3 * kQvMenuOpenFrameCycles;
  QvMenuShellEnter(rig.run.get());  // ready 3, open 5
  // Set after the entry to a value that cannot run out here. Counting from the first opening frame
  // instead would leave 5.
  QvWramWrite8(rig.w, 0x7E0D76, 10);
  OpenThrough();
  EXPECT_EQ(QvWramRead8(rig.w, 0x7E0D76), 7);  // frames 3, 4 and 5
}

TEST_F(MenuShellSteps, TheFrameBeforeTheStretchsEndSetsUpTheMembersTheGatesAndTheBag) {
  Plug();
  fake.cycles = 3 * kQvMenuOpenFrameCycles;
  QvTestPartyTables tables;
  QvTestMember m;
  // Hit points above the base value mark whether the member set-up has run: the word at $2603 for
  // member 1, one 80-byte record further on, falls from 500 to 300 when it does.
  m.hp = 500, m.hpBase = 300;
  QvTestMemberPut(rig.w, 1, m);
  // The first party entry is empty, so the list has to begin at entry 1, which is what $0D68 shows
  // at the end.
  QvTestPartyOrderPut(rig.w, {0x80, 1});
  QvTestBagPut(rig.w, 0, 90, 1);  // no item: cleaned away
  QvWramWrite16(rig.w, 0x7E0100, 0x0013);
  QvWramWrite16(rig.w, 0x7E0D36, 0);
  QvMenuShellEnter(rig.run.get());  // ready 3, open 5
  for (int32_t n = 1; n <= M().openFrame; n++) {
    // Sets the counter directly instead of adding to it, which comes to the same frames 1 to 5.
    M().openCounter = n;
    QvMenuShellOpenStep(rig.run.get());
    // Nothing before frame 2 (ready - 1); everything from it.
    EXPECT_EQ(QvWramRead8(rig.w, 0x7E0D5F), n >= 2 ? 1 : 0) << n;
    EXPECT_EQ(QvWramRead8(rig.w, 0x7E0D36), n >= 2 ? 0xFF : 0) << n;
    EXPECT_EQ(QvWramRead8(rig.w, 0x7E2400), n >= 2 ? 0 : 90) << n;
    EXPECT_EQ(QvWramRead16(rig.w, 0x7E2603 + 80), n >= 2 ? 300 : 500) << n;
  }
  EXPECT_EQ(QvWramRead8(rig.w, 0x7E0D68), 1);  // listed from party entry 1
  EXPECT_EQ(QvWramRead8(rig.w, 0x7E0075), 1);
}

TEST_F(MenuShellSteps, AShopSetsItsWindowAndStyleAtTheEndOfTheStretch) {
  Plug();
  fake.cycles = 3 * kQvMenuOpenFrameCycles;
  M().shop = 1;
  QvWramWrite8(rig.w, 0x7E2991, 0x03);
  QvMenuShellEnter(rig.run.get());
  // A shop's open frame depends on the hold rule, 3 or 7 with this ready frame, and the loop
  // follows it. The window and style belong to frame 3 in either case.
  for (int32_t n = 1; n <= M().openFrame; n++) {
    M().openCounter = n;
    QvMenuShellOpenStep(rig.run.get());
    EXPECT_EQ(QvWramRead8(rig.w, 0x7E0D75), n >= 3 ? 7 : 0) << n;
    EXPECT_EQ(M().shownColourSet, n >= 3 ? 3 : -1) << n;
  }
}

struct SongCase {
  const char* name;
  // flag0D32 is not written straight to its byte: the test picks a location below or at $1F0, and
  // the opening's gates derive the byte from it.
  uint8_t flags01CF, flag0D32, song02AE, song29AE;
  // The test puts 0x77 there first, so an expected 0x77 means that the opening did not store a
  // song at all.
  uint8_t kept;   // $0F0E after the opening
  int32_t phase;  // the exchange song phase after the opening
  int songLine;   // the song change is traced
};

class MenuShellExchangeSong : public MenuShellSteps, public ::testing::WithParamInterface<SongCase> {};

TEST_P(MenuShellExchangeSong, TheOpeningKeepsTheFieldSongAndAsksForTheExchangesOwn) {
  const SongCase& c = GetParam();
  QvWramWrite8(rig.w, 0x7F01CF, c.flags01CF);
  // The menu gates set $0D32 on a location below $1F0.
  QvWramWrite16(rig.w, 0x7E0100, c.flag0D32 ? 0x0013 : 0x01F0);
  QvWramWrite8(rig.w, 0x7E02AE, c.song02AE);
  QvWramWrite8(rig.w, 0x7E29AE, c.song29AE);
  QvWramWrite8(rig.w, 0x7E0F0E, 0x77);
  QvWramWrite8(rig.w, 0x7E0071, 0x55);
  QvWramWrite8(rig.w, 0x7E0D36, 0x55);
  QvWramWrite8(rig.w, 0x7E0D37, 0x55);
  rig.run->frame = 900;
  M().exchangeKind = 1;
  QvMenuShellEnter(rig.run.get());  // ready 16, open 18
  ASSERT_EQ(M().openFrame, 18);
  std::vector<std::string> lines;
  while (M().openCounter < M().openFrame) {
    M().openCounter++;
    for (const std::string& l : Lines(QvMenuShellOpenStep)) lines.push_back(l);
    // With no charge hook the ready frame is 16, so frame 15 is the one before the stretch ends
    // and frame 16 the one that clears the exchange's bytes.
    if (M().openCounter == 15) {
      EXPECT_EQ(QvWramRead8(rig.w, 0x7E0067), 7);
    }
    if (M().openCounter == 16) {
      EXPECT_EQ(QvWramRead8(rig.w, 0x7E0071), 0);
      EXPECT_EQ(QvWramRead8(rig.w, 0x7E0D36), 0);
      EXPECT_EQ(QvWramRead8(rig.w, 0x7E0D37), 0);
    }
  }
  EXPECT_EQ(QvWramRead8(rig.w, 0x7E0F0E), c.kept);
  EXPECT_EQ(M().exchangeSongPhase, c.phase);
  EXPECT_EQ(QvWramRead8(rig.w, 0x7E0F0F), c.phase ? 1 : 0);
  EXPECT_EQ(M().openFrame, 18);
  EXPECT_EQ(M().exchangeWaveStart, 900);
  EXPECT_EQ(QvWramRead8(rig.w, 0x7E0D75), 2);
  if (c.songLine) {
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "menusfx-menu: f900 exchange song 14 3E, 81 01 FF (C2/CBBF) -- 0 + 0 frame(s)"}));
    // The last of the song change's posts stays in the mailbox.
    EXPECT_EQ(QvWramRead8(rig.w, 0x7E1E00), 0x81);
    EXPECT_EQ(QvWramRead8(rig.w, 0x7E1E01), 0x01);
    EXPECT_EQ(QvWramRead8(rig.w, 0x7E1E02), 0xFF);
  } else {
    EXPECT_TRUE(lines.empty());
  }
}

// Bit 0x40 of $7F01CF stops the whole song change; 0xBF has the other seven bits set and does not.
// With $0D32 set, the song kept comes from $29AE instead of $02AE. When the field already plays
// 0x3E, the song the exchange asks for, it is kept but nothing is posted and the phase stays 0.
INSTANTIATE_TEST_SUITE_P(
    Songs, MenuShellExchangeSong,
    ::testing::Values(SongCase{"fieldSong", 0x00, 0, 0x12, 0x34, 0x12, 1, 1},
                      SongCase{"otherSongSource", 0xBF, 1, 0x12, 0x34, 0x34, 1, 1},
                      SongCase{"exchangeSongPlays", 0x00, 0, 0x3E, 0x34, 0x3E, 0, 0},
                      SongCase{"songKept", 0x40, 0, 0x12, 0x34, 0x77, 0, 0}),
    [](const ::testing::TestParamInfo<SongCase>& i) { return std::string(i.param.name); });

TEST_F(MenuShellSteps, TheOpeningSetsUpWhatTheModesKeepInTheRecord) {
  // The exchange: its wave starts at the frame the screen opens.
  rig.run->frame = 500;
  M().exchangeKind = 1;
  QvMenuShellEnter(rig.run.get());
  OpenThrough();
  EXPECT_EQ(M().exchangeWaveStart, 500);
  EXPECT_EQ(M().exchangePhase, 1);

  // The save point: slot 0, no prompt.
  QvMenuShellReset(&M(), rig.savedField.data(), rig.savedMenu.data());
  // The slot and the prompt get leftovers from an earlier visit, to show that the opening clears
  // them.
  M().savePoint = 1;
  M().saveSlot = 2;
  M().savePrompt = 3;
  QvMenuShellEnter(rig.run.get());
  OpenThrough();
  EXPECT_EQ(M().saveSlot, 0);
  EXPECT_EQ(M().savePrompt, 0);

  // The load screen: "New Game" when no slot holds a valid save.
  QvMenuShellReset(&M(), rig.savedField.data(), rig.savedMenu.data());
  M().loadScreen = 1;
  QvMenuShellEnter(rig.run.get());
  OpenThrough();
  // Rows 0 to 2 are the save slots, so 3 is the row after them.
  EXPECT_EQ(M().loadRow, 3);

  // Naming: the member into $0071, the name from its entry, the grid.
  QvMenuShellReset(&M(), rig.savedField.data(), rig.savedMenu.data());
  M().naming = 1;
  M().namingMember = 5;
  M().namingSub = 4;
  const uint8_t entry[6] = {0xA0, 0xA1, 0, 0, 0, 0};
  // Names take six bytes a member, so member 5 starts at $2C23 + 30 = $2C41. Two filled bytes
  // followed by zeros give the length 2 checked below.
  for (uint32_t k = 0; k < 6; k++) QvWramWrite8(rig.w, 0x7E2C23 + 6 * 5 + k, entry[k]);
  QvMenuShellEnter(rig.run.get());
  OpenThrough();
  EXPECT_EQ(QvWramRead8(rig.w, 0x7E0071), 5);
  EXPECT_EQ(M().namingSub, kQvNamingGrid);
  EXPECT_EQ(M().namingEdit.length, 2);

  // The game's first naming (member 0, $299F still 0) starts on the
  // battle-mode page; once it has faded the opening sets up the grid.
  QvMenuShellReset(&M(), rig.savedField.data(), rig.savedMenu.data());
  M().naming = 1;
  M().namingMember = 0;
  QvWramWrite8(rig.w, 0x7E299F, 0);
  QvMenuShellEnter(rig.run.get());
  OpenThrough();
  EXPECT_EQ(M().namingSub, kQvNamingModePage);
  // The counter and openFrame are equal here, say N. Moving them to N + 1 and N + 2 puts the step
  // inside an opening again, on the frame before its last; with the counter past openFrame the
  // step would do nothing.
  M().namingSub = kQvNamingModeLeave;
  M().openFrame = M().openCounter + 2;
  M().openCounter++;
  QvMenuShellOpenStep(rig.run.get());
  EXPECT_EQ(M().namingSub, kQvNamingGrid);
}

TEST_F(MenuShellSteps, TheCloseFadesTheSavedMenuPictureByTwoAFrameThenEndsInTheBlackFrames) {
  for (int32_t i = 0; i < kQvMenuPictureBytes; i++) rig.savedMenu[size_t(i)] = uint8_t(i * 13);
  QvMenuShellEnter(rig.run.get());
  M().state = kQvMenuClosing;
  M().brightness = 13;  // the input frame's close took the first 2
  // The last step goes from 1 to 0 and not to -1. Brightness 0 is still a drawn frame in the
  // closing state; the reload comes one step later.
  const int32_t expected[] = {11, 9, 7, 5, 3, 1, 0};
  for (int32_t b : expected) {
    QvMenuShellCloseStep(rig.run.get());
    ASSERT_EQ(M().brightness, b);
    ASSERT_EQ(M().state, kQvMenuClosing);
    // Each frame is scaled from the saved picture, not from the frame before, whose losses would
    // add up. Byte 77 holds 77 * 13 mod 256 = 233, and at brightness 11 it becomes 233 * 11 / 15 =
    // 170, rounded down. The last index checks that the whole picture is covered.
    for (int32_t i : {0, 1, 77, 1000, kQvMenuPictureBytes - 1})
      EXPECT_EQ(frame[size_t(i)], uint8_t(int32_t(uint8_t(i * 13)) * b / 15)) << "bright " << b << " byte " << i;
  }
  // Dark: the field comes back on the next frame.
  QvMenuShellCloseStep(rig.run.get());
  EXPECT_EQ(M().state, kQvMenuBlack);
  EXPECT_EQ(M().blackCounter, 0);
  EXPECT_EQ(frame, std::vector<uint8_t>(size_t(kQvMenuPictureBytes), 0));
}

TEST_F(MenuShellSteps, AnExchangeWhoseSongPlaysPostsTheFieldSongBackBeforeTheReload) {
  M().exchangeKind = 1;
  M().exchangeSongPhase = 1;
  // This byte lies inside the stash, so it is set before the entry and is still 0x2A for the
  // second close below.
  QvWramWrite8(rig.w, 0x7E0F0E, 0x2A);  // the field's song, kept by the exchange
  // A level of 0 means that none was kept, and the song goes out at 0xFF, as the expected line
  // shows.
  QvWramWrite8(rig.w, 0x7E04FB, 0x00);
  QvMenuShellEnter(rig.run.get());
  M().state = kQvMenuClosing;
  M().brightness = 0;
  const std::vector<std::string> lines = Lines(QvMenuShellCloseStep);
  EXPECT_EQ(lines, (std::vector<std::string>{"menusfx-menu: exchange close 11 2A, 81 10 FF (C2/CC33) -- 0 frame(s)"}));
  EXPECT_EQ(QvWramRead8(rig.w, 0x7E1E00), 0x81);
  EXPECT_EQ(QvWramRead8(rig.w, 0x7E1E01), 0x10);
  EXPECT_EQ(QvWramRead8(rig.w, 0x7E1E02), 0xFF);
  EXPECT_EQ(QvWramRead8(rig.w, 0x7E1E03), 0xFF);
  // Phase 2 records that the song has been posted, so the next step does not post it again. The
  // posting takes a frame of its own, and the reload waits for the following step.
  EXPECT_EQ(M().exchangeSongPhase, 2);
  EXPECT_EQ(M().state, kQvMenuClosing);
  EXPECT_TRUE(Lines(QvMenuShellCloseStep).empty());
  EXPECT_EQ(M().state, kQvMenuBlack);

  // A song level in $04FB goes out as it is.
  QvWramWrite8(rig.w, 0x7E04FB, 0x60);
  M().exchangeSongPhase = 1;
  M().state = kQvMenuClosing;
  EXPECT_EQ(Lines(QvMenuShellCloseStep),
            (std::vector<std::string>{"menusfx-menu: exchange close 11 2A, 81 10 60 (C2/CC33) -- 0 frame(s)"}));
}

TEST_F(MenuShellSteps, TheExchangeIsRedrawnOnItsFadeFramesOnlyOnceItsScreenOpened) {
  Plug();
  M().exchangeKind = 2;
  QvMenuShellEnter(rig.run.get());
  M().state = kQvMenuClosing;
  // The wave start is still -1 here, so the step from 6 to 4 fades the saved picture without
  // asking for a redraw.
  M().brightness = 6;
  QvMenuShellCloseStep(rig.run.get());
  EXPECT_EQ(fake.redraws, 0);
  M().exchangeWaveStart = 10;
  EXPECT_EQ(CloseToBlack(), 4);  // 2, 0, the dark frame of an exchange that kept the song, the reload
  EXPECT_EQ(fake.redraws, 2);
}

struct SnapFake {
  int calls = 0;
};
void SnapByLead(void* user, const QvFieldState*, double x, double y, int32_t facing, int32_t objectFacing,
                QvMenuFieldSnap* out) {
  // Reports the lead's place cut to whole pixels, so the result depends on whether the lead was
  // put back before the snapshot was taken.
  static_cast<SnapFake*>(user)->calls++;
  *out = QvMenuFieldSnap{};
  out->x = int32_t(x);
  out->y = int32_t(y);
  out->facing = facing;
  out->objectFacing = objectFacing;
}

TEST_F(MenuShellSteps, UnderTheMenuTestTheScriptResumesOnlyWhenTheFieldCameBackAsItWas) {
  SnapFake snaps;
  QvMenuServices services{};
  services.user = &snaps;
  services.fieldSnapshot = SnapByLead;
  QvMenuServicesSet(&services);
  rig.run->cl.menuTest = 1;
  rig.run->leadX = 40.0;
  rig.run->leadY = 72.0;
  rig.run->leadFacing = 2;
  struct Case {
    // The lead stands at x = 40 on entry, so 40 matches the snapshot from the opening and 41 does
    // not.
    int32_t openX;
    int32_t resume;
  } cases[] = {{40, 1}, {41, 0}};
  for (const Case& c : cases) {
    M().openSnap = QvMenuFieldSnap{};
    M().openSnap.x = c.openX;
    M().openSnap.y = 72;
    M().openSnap.facing = 2;
    // Neither of the two expected answers, so a close that leaves the field unset fails in both
    // cases.
    M().menuTestResume = -1;
    QvMenuShellEnter(rig.run.get());
    // Were the snapshot taken before the lead is restored, x would be 99 and the first case would
    // not resume.
    rig.run->leadX = 99.0;  // the lead moves while the menu is open
    M().state = kQvMenuClosing;
    M().brightness = 0;
    QvMenuShellCloseStep(rig.run.get());
    EXPECT_EQ(M().menuTestResume, c.resume) << c.openX;
  }
  EXPECT_EQ(snaps.calls, 2);

  // Outside the menu test no snapshot is taken.
  rig.run->cl.menuTest = 0;
  QvMenuShellEnter(rig.run.get());
  M().state = kQvMenuClosing;
  QvMenuShellCloseStep(rig.run.get());
  EXPECT_EQ(snaps.calls, 2);
}

TEST_F(MenuShellSteps, EachEmptySlotSaysItsFallbackOnce) {
  QvTestNotes notes;
  M().exchangeKind = 1;
  // The second round takes the same empty slots again, so a note repeated on each use would be
  // counted twice.
  for (int round = 0; round < 2; round++) {
    QvMenuShellEnter(rig.run.get());
    OpenThrough();
    // Makes the fade count as that of an opened exchange; otherwise the redraw slot would not be
    // reached and its note would be missing.
    M().exchangeWaveStart = 0;
    M().state = kQvMenuClosing;
    M().brightness = 4;
    CloseToBlack();
    EXPECT_EQ(M().state, kQvMenuBlack);
    EXPECT_EQ(M().blackFrames, 1);
  }
  for (const char* line : {"[run] NOT PORTED: the screens' set-up programs of the menu opening\n",
                           "[run] NOT PORTED: the reload's cost walk after a menu (the estimate's black frames)\n",
                           "[run] NOT PORTED: the exchange's redraw during its closing fade\n"})
    EXPECT_EQ(notes.Count(line), 1) << line;
  // Three in total: the empty charge slot adds no note of this kind, because the cost model stands
  // in for it.
  EXPECT_EQ(notes.Count("[run] NOT PORTED: "), 3);
}

TEST_F(MenuShellSteps, StepsOutsideTheirStatesOrWithoutARunDoNothing) {
  QvMenuShellEnter(nullptr);
  QvMenuShellOpenStep(nullptr);
  QvMenuShellCloseStep(nullptr);
  QvMenuShellTrace(nullptr);
  // The close step must leave the brightness of a run that is already in its black frames, and the
  // open step must not draw or raise the fade flag during a close.
  M().state = kQvMenuBlack;
  M().brightness = 8;
  QvMenuShellCloseStep(rig.run.get());
  EXPECT_EQ(M().brightness, 8);
  M().state = kQvMenuClosing;
  QvMenuShellOpenStep(rig.run.get());
  EXPECT_EQ(M().fadeFlag, 0);
  EXPECT_EQ(frame[0], 0x77);
}

TEST_F(MenuShellSteps, TheTraceOpensWithTheShellsStateAndEndsWithTheMenuSoundCounts) {
  QvTestEnv count("QV_MENUSFX_COUNT", "1");
  rig.run->frame = 321;
  M().ribbonOption = 3;
  M().screen = 2;
  M().subState = 1;
  M().itemRow = 4;
  M().pickedSlot = 7;
  QvMenuShellEnter(rig.run.get());  // the prelude: five menu posts
  // A silent event is counted separately: the closing line still gives 5 posts from 5 events, and
  // 1 silent beside them.
  QvSoundMenuScreenSilent("menu-close");
  testing::internal::CaptureStdout();
  QvMenuShellTrace(rig.run.get());
  const std::string out = testing::internal::GetCapturedStdout();
  // A match at position 0 means that the output begins with this line. Phase 2 is the open state
  // the entry has just set.
  EXPECT_EQ(out.rfind("menusfx-menu: phase=2 screen=2 opt=3 sub=1 itemrow=4 label=-1 pick=7\n", 0), 0u) << out;
  const std::string last = "menusfx-menu-count: 5 post(s) from 5 event(s), 1 silent\n";
  // Checked with ASSERT because the subtraction below is unsigned: for a shorter output it would
  // wrap round and substr would throw.
  ASSERT_GE(out.size(), last.size());
  EXPECT_EQ(out.substr(out.size() - last.size()), last) << out;
}

TEST_F(MenuShellSteps, WithoutItsReloadTheCloseHoldsTheEstimatesBlackFrames) {
  struct Case {
    // Without a reload hook the black frames are fixed by where the menu was opened: 1 over a
    // location and 7 over the world.
    int32_t overworld;
    int32_t black;
  } cases[] = {{0, 1}, {1, 7}};
  for (const Case& c : cases) {
    rig.run->overworld = c.overworld;
    QvMenuShellEnter(rig.run.get());
    M().state = kQvMenuClosing;
    M().brightness = 0;
    QvMenuShellCloseStep(rig.run.get());
    EXPECT_EQ(M().state, kQvMenuBlack);
    EXPECT_EQ(M().blackFrames, c.black) << c.overworld;
  }
}

TEST_F(MenuShellSteps, AnExchangeThatKeptTheFieldSongHoldsOneDarkFrameBeforeTheReload) {
  Plug();
  fake.black = 4;
  M().exchangeKind = 2;
  QvMenuShellEnter(rig.run.get());
  M().state = kQvMenuClosing;
  M().brightness = 0;
  // Phase 0 means that no song was changed, so there is nothing to post back. The close spends one
  // dark frame in its place, and the reload has not been called by then.
  M().exchangeSongPhase = 0;
  QvMenuShellCloseStep(rig.run.get());
  EXPECT_EQ(M().state, kQvMenuClosing);
  EXPECT_EQ(fake.reloads, 0);
  EXPECT_EQ(frame, std::vector<uint8_t>(size_t(kQvMenuPictureBytes), 0));
  QvMenuShellCloseStep(rig.run.get());
  EXPECT_EQ(M().state, kQvMenuBlack);
  EXPECT_EQ(M().blackFrames, 4);

  // A sound wait still running holds its frames first.
  QvMenuShellEnter(rig.run.get());
  M().state = kQvMenuClosing;
  M().exchangeSongPhase = 2;
  // Two steps take the countdown from 2 to 0 and stay in the closing state; the third reloads. In
  // phase 2 there is no extra dark frame after the wait.
  M().exchangeCloseCountdown = 2;
  QvMenuShellCloseStep(rig.run.get());
  QvMenuShellCloseStep(rig.run.get());
  EXPECT_EQ(M().state, kQvMenuClosing);
  EXPECT_EQ(M().exchangeCloseCountdown, 0);
  QvMenuShellCloseStep(rig.run.get());
  EXPECT_EQ(M().state, kQvMenuBlack);
}

TEST_F(MenuShellSteps, TheClosingBrightnessReachesD10UntilTheReloadGivesTheFieldsByteBack) {
  // Each closing frame writes its brightness over this byte. As it lies in the stash, the field's
  // 0x0C has to be in place before the entry for the reload to bring it back.
  QvWramWrite8(rig.w, 0x7E0D10, 0x0C);  // the field's byte, inside the stash
  QvMenuShellEnter(rig.run.get());
  M().state = kQvMenuClosing;
  M().brightness = 5;
  M().loadScreen = 1;
  const int32_t expected[] = {3, 1, 0};
  for (int32_t b : expected) {
    QvMenuShellCloseStep(rig.run.get());
    EXPECT_EQ(QvWramRead8(rig.w, 0x7E0D10), b);
  }
  // Three fade frames, 3, 1 and 0, were counted. The step with the reload is not a fade frame, so
  // the count is still 3 after it.
  EXPECT_EQ(M().loadFadeOutFrames, 3);  // the load screen counts its fade frames
  QvMenuShellCloseStep(rig.run.get());
  EXPECT_EQ(M().state, kQvMenuBlack);
  EXPECT_EQ(QvWramRead8(rig.w, 0x7E0D10), 0x0C);
  EXPECT_EQ(M().loadFadeOutFrames, 3);
}

}  // namespace
