/*
 * Runs the scripted menu test over a made-up work RAM and compares the lines it prints, the
 * pictures it writes and the way the run ends. The fixture installs service tables whose answers
 * come from one Menus record and from that RAM, so a test bends a single answer and watches which
 * check reacts. Changes to the capture have to be made before Open, which copies it into work RAM;
 * Menus fields are read at each call and can change later. After that, Drive runs whole frames
 * through the loop until the run stops, while At performs the act of a single input frame. The
 * hooks and services are shared by the process, so they are reset both before and after each test.
 */
#include "run/menu_test.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "base/hash.h"
#include "field/wram.h"
#include "host/battery_save.h"
#include "menu/menu_services.h"
#include "run/field_finish.h"
#include "run/frame_loop.h"
#include "run/menu_frame.h"
#include "run/menu_shell.h"
#include "run/menu_shell_steps.h"
#include "run/run_record.h"
#include "run/run_tapes.h"
#include "tests/support/menu_rig.h"
#include "tests/support/menu_test_capture.h"
#include "tests/support/temp_files.h"

namespace {

// The menus as this fixture makes them up: names, techs, the configuration's
// texts, the save slots and the field's snapshots.
struct Menus {
  int32_t techCount = 1;
  int32_t techCost = 2;
  int32_t configRefused = -1;  // the item whose text is not written
  // The form gate adds these two up: 2 + 0 opens the screen, while 1 + 0 is refused.
  int32_t movable = 2, reserve = 0;
  int saveAllowed = 1;
  // The two arrays have to agree slot by slot for the save check to pass. A slot that is valid but
  // not used still prints as empty, and the check fails.
  int used[3] = {1, 0, 0}, valid[3] = {1, 0, 0};
  int32_t snapX = 120;          // the snapshot after the reload
  std::vector<int32_t> frames;  // sprite frames, one a call (the last repeats)
  int32_t frameCalls = 0;
};

// The service slots are plain function pointers, so the lambdas below cannot capture and get their
// fixture back through the user pointer.
Menus* M(void* u) { return static_cast<Menus*>(u); }

// snprintf cuts the text to the capacity and still ends it with a zero; a null buffer or a
// capacity of 0 writes nothing.
void Copy(char* out, int32_t capacity, const char* text) {
  if (out && capacity > 0) snprintf(out, size_t(capacity), "%s", text);
}

const char* const kConfigLabels[12] = {"Stereo",      "Battle Mode",      "Battle Speed", "Control Pad",
                                       "Cursor",      "Skill/Item Info.", "Window",       "Battle Mes. Speed",
                                       "Tech Info.",  "Save Info.",       "Music",        "Effects"};
// Runs parallel to the labels by item number. The empty third value is kept on purpose in the
// expected line, as "Battle Speed=".
const char* const kConfigValues[12] = {"On", "Active", "", "Standard", "Memory", "On", "1", "5", "On", "On", "7", "7"};

QvMenuServices MenuServices(Menus* f) {
  QvMenuServices s{};
  s.user = f;
  s.formSlots = [](void*, QvWram* w, uint8_t out[9]) {
    int k = 0;
    for (uint32_t i = 0; i < 9; i++) out[i] = 0x80;
    // Packs the occupied slots to the front, each as its slot number with the lock bit moved to
    // bit 6; the rest stay 0x80. Party 00,01,80 with lock 02 gives 00, 0x41, 0x80, printed as
    // panels=004180.
    for (uint32_t i = 0; i < 3; i++)
      if (!(QvWramRead8(w, 0x7E2980 + i) & 0x80)) out[k++] = uint8_t(i | ((QvWramRead8(w, 0x7F01DF) >> i & 1) << 6));
  };
  s.formFirstSlot = [](void*, QvWram*) { return int32_t(0); };
  s.formCanOpen = [](void*, QvWram*) { return 1; };
  s.saveAllowed = [](void* u, QvWram*) { return M(u)->saveAllowed; };
  s.saveSlotSummaryRead = [](void* u, const QvMenuContext*, int32_t slot, QvSaveSlotSummary* out) {
    out->used = M(u)->used[slot];
    return M(u)->used[slot];
  };
  s.saveSlotValid = [](void* u, const uint8_t*, int32_t, int32_t slot) { return M(u)->valid[slot]; };
  s.techList = [](void* u, const QvMenuContext*, int32_t member, int32_t tab, int32_t* ids, int32_t* costs,
                  int32_t*, int32_t*, int32_t capacity) {
    // Only member 0 has techs, and only on tab 0. The ids start at 5, the one the fake names
    // Spark.
    if (member != 0 || tab != 0) return int32_t(0);
    int32_t n = 0;
    for (; n < M(u)->techCount && n < capacity; n++) {
      ids[n] = 5 + n;
      costs[n] = M(u)->techCost;
    }
    return n;
  };
  s.configItemText = [](void* u, const QvMenuContext*, int32_t item, char* label, int32_t lc, char* value,
                        int32_t vc) {
    // A refused item writes neither text and answers 0, so the check counts one set fewer: 11 of
    // 12.
    if (item < 0 || item > 11 || item == M(u)->configRefused) return 0;
    Copy(label, lc, kConfigLabels[item]);
    Copy(value, vc, kConfigValues[item]);
    return 1;
  };
  s.fieldSnapshot = [](void* u, const QvFieldState*, double, double, int32_t, int32_t, QvMenuFieldSnap* out) {
    *out = QvMenuFieldSnap{};
    out->location = 0x13;
    // The reading after the reload, to be compared with the opening snapshot that Open sets by
    // hand. The default of 120 matches it; 121 makes the resume diverge.
    out->x = M(u)->snapX;
    out->y = 160;
  };
  return s;
}

QvMenuTestServices TestServices(Menus* f) {
  QvMenuTestServices s{};
  s.user = f;
  s.partyMemberSummary = [](void*, const QvWram* w, int32_t entry, QvPartyMemberSummaryRecord* out) {
    const uint8_t member = QvWramRead8(w, 0x7E2980 + uint32_t(entry));
    // Bit 7 marks an empty party entry, which gives no summary and so no panel.
    if (member & 0x80) return 0;
    // Character records lie 80 bytes apart, so member 1 starts at 0x7E2650.
    const uint32_t rec = 0x7E2600 + 80u * member;
    out->member = member;
    out->level = QvWramRead8(w, rec + 0x12);
    out->hp = QvWramRead16(w, rec + 0x03);
    out->hpMax = QvWramRead16(w, rec + kQvTestHpMaxAt);
    out->mp = QvWramRead16(w, rec + kQvTestMpAt);
    out->mpMax = QvWramRead16(w, rec + kQvTestMpMaxAt);
    snprintf(out->name, sizeof out->name, "%s", member == 0 ? "Tavin" : "Ysolt");
    return 1;
  };
  s.itemName = [](void*, const uint8_t*, int32_t, int32_t id, char* out, int32_t cap) {
    // Ids without a name here give an empty text and length 0. A bag holding only 0x02 therefore
    // prints as items=[] and fails the item check.
    const char* name = id == 0x01 ? "Tonic" : id == 0x11 ? "Rustblade" : id == 0x12 ? "Reedbow" : "";
    Copy(out, cap, name);
    return int32_t(strlen(name));
  };
  s.techName = [](void*, const uint8_t*, int32_t, int32_t id, char* out, int32_t cap) {
    Copy(out, cap, id == 5 ? "Spark" : "Gust");
  };
  s.spriteFrame = [](void* u, int32_t) {
    Menus* f = M(u);
    if (f->frames.empty()) return int32_t(0);
    // Each call takes the next frame of the list, and calls past its end repeat the last one. The
    // counter goes on regardless, so tests can tell how often a frame was asked for.
    const size_t i = size_t(f->frameCalls++);
    return f->frames[i < f->frames.size() ? i : f->frames.size() - 1];
  };
  s.spriteBounds = [](void*, const QvMenuContext*, int32_t member, int32_t x, int32_t y, int32_t* l, int32_t* r,
                      int32_t* t, int32_t* b) {
    // Only member 0 has visible bounds. At x 56 and feet 168 they come to 48..63 and 137..168, the
    // numbers in the layout trace; the 0 for others prints as none.
    if (member != 0) return 0;
    *l = x - 8;
    *r = x + 7;
    *t = y - 31;
    *b = y;
    return 1;
  };
  s.formCounts = [](void* u, QvWram* w, int32_t* movable, int32_t* reserve) {
    *movable = M(u)->movable;
    *reserve = M(u)->reserve;
    // The counts go to work RAM as well as to the caller, at the two addresses the gate lines
    // print as $0F0B and $0F0C.
    QvWramWrite8(w, 0x7E0F0B, uint8_t(M(u)->movable));
    QvWramWrite8(w, 0x7E0F0C, uint8_t(M(u)->reserve));
  };
  return s;
}

// The menu picture: every byte the screen's number plus 1, so that a hash
// and a picture file tell the screens apart.
void Picture(void*, QvRun* run, uint8_t* frame) {
  memset(frame, run->menu.screen + 1, size_t(kQvMenuPictureBytes));
}

int32_t Reload(void*, QvRun*) { return 3; }

// getline drops the line ends and yields no empty entry after the last one, so back() is the last
// line printed.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

// The hash of a picture filled with one byte. As the fake picture is filled with screen + 1, the
// ribbon hashes as 1 and the form screen as 6.
uint32_t HashOfFill(uint8_t value) {
  const std::vector<uint8_t> frame(size_t(kQvMenuPictureBytes), value);
  return QvFnv1a32(frame.data(), frame.size());
}

class MenuTest : public ::testing::Test {
 protected:
  QvTestMenuRig rig;
  // Keeps the layout trace off whatever the environment says, since its lines would upset the
  // exact comparisons of output.
  QvTestEnv noSfx{"QV_MENUSFX", nullptr};
  QvTestEnv freshSram{"QV_SRAM_FRESH", "1"};
  Menus menus;
  QvTestMenuCapture capture;
  QvFrameLoop loop{};
  std::vector<uint8_t> frame = std::vector<uint8_t>(size_t(kQvMenuPictureBytes), 0);
  QvRun* run = nullptr;
  QvMenuShellState* m = nullptr;

  void SetUp() override {
    // Comes first because it also drops the hooks and services; resetting after the installs below
    // would undo them.
    Resets();
    run = rig.run.get();
    m = &run->menu;
    run->frameRgb = frame.data();
    run->running = 1;
    run->cl.menuTest = 1;
    run->cl.headless = 1;
    // Well beyond what the walk through the screens needs, so the limit ends a run only in the
    // test that lowers it.
    run->stopFrame = 600;
    const QvMenuServices s = MenuServices(&menus);
    QvMenuServicesSet(&s);
    const QvMenuTestServices t = TestServices(&menus);
    QvMenuTestServicesSet(&t);
    // The item, weapon and tech names that the checks look for. They have to match what the fakes
    // answer for ids 0x01, 0x11 and 5.
    QvMenuTestExpectSet("Tonic", "Rustblade", "Spark");
    const QvMenuFrameHooks picture{nullptr, Picture};
    QvMenuFrameHooksSet(&picture);
    QvMenuShellHooks shell{};
    shell.reload = Reload;
    QvMenuShellHooksSet(&shell);
  }
  // The installed tables point at this fixture's menus record, so they must be gone before it is
  // destroyed.
  void TearDown() override { Resets(); }
  static void Resets() {
    QvRunMenuTestTestReset();
    QvRunMenuFrameTestReset();
    QvMenuShellStepsTestReset();
    QvFrameLoopTestReset();
    QvRunTapesTestReset();
    QvRunFieldFinishTestReset();
    QvSramTestReset();
  }

  // The capture as the run's work RAM, the menu open on the ribbon with its
  // opening frames done, and the snapshot of the opening taken.
  void Open() {
    // Builds the RAM from the capture as it is now; changes made to the capture after this call
    // have no effect.
    const std::vector<uint8_t> ram = QvTestMenuCaptureRam(capture);
    memcpy(rig.w->bytes, ram.data(), ram.size());
    m->state = kQvMenuOpen;
    m->openFrame = 2;
    m->openCounter = 2;
    m->readyFrame = 0;
    m->fade = 0;
    m->fadeFlag = 1;
    m->fadeDirection = 0;
    m->screen = kQvScreenRibbon;
    m->ribbonOption = 0;
    m->openSnap = QvMenuFieldSnap{0x13, 120, 160, 0, 0, 0};
  }
  // Menu frames as the loop runs them until the run ends; all they printed.
  std::string Drive(int limit = 400) {
    testing::internal::CaptureStdout();
    for (int i = 0; i < limit && run->running; i++) {
      QvRunMenuFrame(run, &loop);
      // The frame number goes up before the limit is checked, so the limit sees the count of
      // frames already run. The loop's own bound of 400 keeps a run that does not stop from
      // hanging the test.
      run->frame++;
      QvRunMenuLimit(run, &loop);
    }
    return testing::internal::GetCapturedStdout();
  }
  // The menu test's act of input frame n alone; what it printed.
  std::string At(int32_t n) {
    // While the menu is open the fade field serves as the input frame number, so setting it picks
    // the act. Acts of skipped numbers do not happen. The 1 tells the step that a picture was
    // drawn.
    m->fade = n;
    testing::internal::CaptureStdout();
    QvRunMenuTestStep(run, 1);
    return testing::internal::GetCapturedStdout();
  }
};

TEST_F(MenuTest, ACaptureThatMatchesEveryCheckPassesWithTheSummaryAndItsLinesInOrder) {
  QvTestDir dir;
  const std::string out = dir.File("menu.raw");
  // The run keeps only the pointer, so the string has to outlive Drive.
  run->cl.selftestPath = out.c_str();
  Open();
  const std::vector<std::string> lines = Lines(Drive());
  char panels[160];
  snprintf(panels, sizeof panels,
           "menutest: menu f19 panels=2 [Tavin LV1 HP 70/70 MP 8/8; Ysolt LV1 HP 65/65 MP 12/12] time 08:28 gold 400 "
           "fnv32=%08X",
           unsigned(HashOfFill(1)));
  const std::vector<std::string> want = {
      panels,
      "menuribbon: R-cycle=1,2,3,4,5,0 L(0)=5 UD(3)=3 optRRRLL=1 PASS",
      "menuitem: screen=2 items=[Tonic,...] PASS",
      "menustatus: screen=1 char=Tavin lv1 hp70 wpn=Rustblade pwr5 spd13 mdef2 next20 PASS",
      "menutech: screen=3 char=Tavin techs=1 tech0=Spark mp2 PASS",
      "menuconfig: screen=4 sets=12 Stereo=On|Battle Mode=Active|Battle Speed=|Control Pad=Standard|Cursor=Memory|"
      "Skill/Item Info.=On|Window=1|Battle Mes. Speed=5|Tech Info.=On|Save Info.=On|Music=7|Effects=7 PASS",
      "menugate: opt4 A -> $0F0B=2 $0F0C=0 $7F01DF=00 sum=2 -> screen=5 (OPEN)",
      "menuform: screen=5 party 00,01 -> 01,00 swap PASS (gate $0F0B=2 $0F0C=0 $7F01DF=00 -> OPEN)",
      "menusavegate: opt5 A -> $0100=0013 $7F01CE=0000 $0294|99|9E=00 -> screen=6 (OPEN)",
      "menusave: screen=6 slots=3 [used,empty,empty] PASS",
      "menutest: PASS (panels 2, hp 70/70 65/65, resume byte-identical)",
  };
  EXPECT_EQ(lines, want);
  EXPECT_EQ(run->running, 0);
  EXPECT_EQ(m->state, kQvMenuClosed);
  EXPECT_EQ(loop.summaryRan, 1);
  EXPECT_EQ(loop.exitCode, 0);
  // The party is back in its order after the second swap.
  EXPECT_EQ(QvWramRead8(rig.w, 0x7E2980), 0x00);
  EXPECT_EQ(QvWramRead8(rig.w, 0x7E2981), 0x01);
  // Each picture as the screen showed it, under its own name.
  const struct {
    const char* suffix;
    uint8_t fill;
  } shots[] = {{"", 1},           {".item.raw", 3},   {".select.raw", 2}, {".status.raw", 2},
               {".tech.raw", 4},  {".config.raw", 5}, {".form.raw", 6},   {".save.raw", 7}};
  for (const auto& s : shots) {
    const std::vector<uint8_t> file = QvTestReadFile(out + s.suffix);
    // A picture file is an 8-byte header followed by the pixels. The header has the width at byte
    // 0 and the height at byte 4, low byte first; the first and last pixel bytes show which screen
    // was up.
    ASSERT_EQ(file.size(), size_t(8 + kQvMenuPictureBytes)) << s.suffix;
    EXPECT_EQ(file[0] | file[1] << 8, 256) << s.suffix;
    EXPECT_EQ(file[4] | file[5] << 8, 224) << s.suffix;
    EXPECT_EQ(file[8], s.fill) << s.suffix;
    EXPECT_EQ(file.back(), s.fill) << s.suffix;
  }
}

// One check broken at a time: that check's line says FAIL and so does the summary.
struct Broken {
  // One way to spoil a run. A null line stands for the panels' checks, which have no verdict line
  // and show only in the summary.
  const char* name;
  void (*breakIt)(QvTestMenuCapture*, Menus*);
  const char* line;  // the start of the line that fails
};

const Broken kBroken[] = {
    {"gold", [](QvTestMenuCapture* c, Menus*) { c->gold = 399; }, nullptr},
    {"minutes", [](QvTestMenuCapture* c, Menus*) { c->minutes = 27; }, nullptr},
    {"secondMp", [](QvTestMenuCapture* c, Menus*) { c->members[1].mpMax = 13; }, nullptr},
    {"item", [](QvTestMenuCapture* c, Menus*) { c->bag = {0x02}; }, "menuitem: screen=2 items=[] FAIL"},
    {"weapon", [](QvTestMenuCapture* c, Menus*) { c->members[0].weapon = 0x12; }, "menustatus:"},
    {"speed", [](QvTestMenuCapture* c, Menus*) { c->members[0].spdByte = 13; }, "menustatus:"},
    {"techs", [](QvTestMenuCapture*, Menus* f) { f->techCount = 2; }, "menutech: screen=3 char=Tavin techs=2"},
    {"techMp", [](QvTestMenuCapture*, Menus* f) { f->techCost = 3; }, "menutech:"},
    {"config", [](QvTestMenuCapture*, Menus* f) { f->configRefused = 9; }, "menuconfig: screen=4 sets=11"},
    {"form", [](QvTestMenuCapture* c, Menus*) { c->party[2] = 0x81; }, "menuform: screen=5 party 00,01 -> 01,00"},
    {"save", [](QvTestMenuCapture*, Menus* f) { f->valid[1] = 1; }, "menusave: screen=6 slots=3 [used,empty,empty]"},
};

class MenuTestBroken : public MenuTest, public ::testing::WithParamInterface<Broken> {};

TEST_P(MenuTestBroken, OneCheckMissingFailsTheSummary) {
  const Broken& b = GetParam();
  // Has to come before Open, or a change to the capture would not reach work RAM.
  b.breakIt(&capture, &menus);
  Open();
  const std::vector<std::string> lines = Lines(Drive());
  ASSERT_FALSE(lines.empty());
  // rfind from position 0 matches only at the start, so this is a prefix test. The summary's
  // resume part must still be good, since a broken check has nothing to do with the field coming
  // back.
  EXPECT_EQ(lines.back().rfind("menutest: FAIL (panels ", 0), 0u) << lines.back();
  EXPECT_NE(lines.back().find("resume byte-identical"), std::string::npos);
  int fails = 0;
  for (size_t i = 0; i + 1 < lines.size(); i++) {  // the check lines before the summary
    const std::string& l = lines[i];
    if (l.find(" FAIL") == std::string::npos) continue;
    fails++;
    if (b.line) {
      EXPECT_EQ(l.rfind(b.line, 0), 0u) << l;
    }
  }
  // The panels' check has no verdict of its own: only the summary tells.
  EXPECT_EQ(fails, b.line ? 1 : 0);
  EXPECT_EQ(run->running, 0);
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// or underscores only.
INSTANTIATE_TEST_SUITE_P(Checks, MenuTestBroken, ::testing::ValuesIn(kBroken),
                         [](const ::testing::TestParamInfo<Broken>& i) { return std::string(i.param.name); });

TEST_F(MenuTest, AFieldThatCameBackDifferentFromTheOpeningDivergesAndFails) {
  menus.snapX = 121;
  Open();
  const std::vector<std::string> lines = Lines(Drive());
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "menutest: FAIL (panels 2, hp 70/70 65/65, resume DIVERGED)");
}

TEST_F(MenuTest, AMenuThatDoesNotCloseByTheLimitEndsWithTheTimeoutAsAFinishedTest) {
  // 90 frames end in the middle of the walk, before the menu closes. The message therefore names
  // the phase it was still in, and no line can speak of a resume.
  run->stopFrame = 90;
  Open();
  const std::vector<std::string> lines = Lines(Drive());
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "menutest: FAIL (timeout in menuPhase 2)");
  for (const std::string& l : lines) EXPECT_EQ(l.find("resume"), std::string::npos) << l;
  EXPECT_EQ(run->running, 0);
  // The timeout is the test's own report: the run ends like a FAIL summary, with code 0.
  EXPECT_EQ(loop.summaryRan, 1);
  EXPECT_EQ(loop.exitCode, 0);
}

TEST_F(MenuTest, TheFieldsEndOfTheFadeInPrintsTheSameSummary) {
  // The field picture's menu return closes the menu through the same step.
  Open();
  // A full run first, so that the check results are in place. The run is then put back to the end
  // of the fade-in and closed once more by a direct call, which must print the same verdict from
  // them.
  Drive();
  run->running = 1;
  loop = QvFrameLoop{};
  m->state = kQvMenuFadingIn;
  m->fade = 15;
  testing::internal::CaptureStdout();
  QvRunMenuClose(run, &loop);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "menutest: PASS (panels 2, hp 70/70 65/65, resume byte-identical)\n");
  EXPECT_EQ(run->running, 0);
  EXPECT_EQ(loop.summaryRan, 1);
}

TEST_F(MenuTest, OutsideTheMenuTestNothingActsAndNothingIsPrinted) {
  run->cl.menuTest = 0;
  Open();
  for (int32_t n = 1; n <= 94; n++) EXPECT_EQ(At(n), "") << n;
  EXPECT_EQ(m->screen, kQvScreenRibbon);
  EXPECT_EQ(m->ribbonOption, 0);
  EXPECT_EQ(m->closeRequest, 0);
}

TEST_F(MenuTest, TheScreenChangesBypassTheScreenOpenStep) {
  Open();
  struct Step {
    int32_t n, screen, option, subState;
  };
  // The input frame, then the screen, ribbon option and sub-state expected after its act. The walk
  // sets the screens itself: frame 22 goes straight to screen 2 and frame 32 back to the ribbon.
  const Step steps[] = {{21, 0, 1, 0}, {22, 2, 1, 0}, {32, 0, 1, 0}, {34, 0, 0, 0}, {35, 1, 0, 0},
                        {37, 1, 0, 1}, {44, 1, 0, 0}, {46, 0, 0, 0}, {49, 0, 2, 0}, {50, 3, 2, 0}};
  m->ribbonOption = 0;
  for (const Step& s : steps) {
    // Frame 48 has to act too, or the option could not go from 0 after frame 46 to 2 after frame
    // 49.
    if (s.n == 49) At(48);
    At(s.n);
    EXPECT_EQ(m->screen, s.screen) << s.n;
    EXPECT_EQ(m->ribbonOption, s.option) << s.n;
    EXPECT_EQ(m->subState, s.subState) << s.n;
  }
  // No screen-open step ran: nothing pending, no confirm suppressed, no sound.
  EXPECT_EQ(m->pendingScreen, 0);
  EXPECT_EQ(m->confirmSuppress, 0);
  EXPECT_EQ(QvWramRead8(rig.w, 0x7E0D76), 0);
}

TEST_F(MenuTest, TheGatesRefuseWithTheirOwnLines) {
  Open();
  menus.movable = 1;
  menus.reserve = 0;
  menus.saveAllowed = 0;
  // Low byte first, so the save gate prints the word as 1234. The two flags below are ORed for its
  // line: 0x40 | 0x02 = 42.
  QvWramWrite8(rig.w, 0x7F01CE, 0x34);
  QvWramWrite8(rig.w, 0x7F01CF, 0x12);
  QvWramWrite8(rig.w, 0x7E0299, 0x40);
  QvWramWrite8(rig.w, 0x7E029E, 0x02);
  QvWramWrite8(rig.w, 0x7F01DF, 0x04);
  // Starts on the form screen so that the refusal is seen to send the menu back to the ribbon.
  m->screen = kQvScreenForm;
  EXPECT_EQ(At(75), "menugate: opt4 A -> $0F0B=1 $0F0C=0 $7F01DF=04 sum=1 -> screen=0 (REFUSE -- the ROM bounces to "
                    "the ribbon)\n");
  EXPECT_EQ(m->screen, kQvScreenRibbon);
  EXPECT_EQ(m->formPick, -1);
  // The swap is tried and judged even though the gate refused; the line only carries the refusal
  // along, with screen=0.
  EXPECT_EQ(At(78), "menuform: screen=0 party 00,01 -> 01,00 swap PASS (gate $0F0B=1 $0F0C=0 $7F01DF=04 -> REFUSE)\n");
  m->screen = kQvScreenSave;
  m->saveSlot = 2;
  EXPECT_EQ(At(85), "menusavegate: opt5 A -> $0100=0013 $7F01CE=1234 $0294|99|9E=42 -> screen=0 (REFUSE -- the ROM "
                    "bounces to the ribbon)\n");
  EXPECT_EQ(m->screen, kQvScreenRibbon);
  EXPECT_EQ(m->saveSlot, 0);
}

TEST_F(MenuTest, TheFormSlotsSpriteFramesPrintAsRunsAtFrame45) {
  Open();
  m->screen = kQvScreenForm;
  m->formSlot = 1;
  // Ten frames of 3, then 4 up to a length of 44, which is 34 of them, then a single 0x1A: 45 in
  // all, printed as runs in hex.
  menus.frames.assign(10, 3);
  menus.frames.resize(44, 4);
  menus.frames.push_back(0x1A);
  std::string printed;
  for (int32_t n = 1; n <= 46; n++) {
    m->screen = kQvScreenForm;  // the walk's own screen changes undone
    m->formSlot = 1;
    for (const std::string& l : Lines(At(n)))
      if (l.rfind("menuspr", 0) == 0) printed += l + "\n";
  }
  EXPECT_EQ(printed, "menuspr: char=1 seq=03*10,04*34,1A*1\n");
  // 46 frames were stepped but only 45 asked for a sprite frame: recording stops once the line is
  // printed.
  EXPECT_EQ(menus.frameCalls, 45);
}

TEST_F(MenuTest, OffTheFormScreenNoSpriteFrameIsRecordedOrPrinted) {
  Open();
  m->screen = kQvScreenEquip;
  std::string printed;
  for (int32_t n = 40; n <= 46; n++) printed += At(n);
  EXPECT_EQ(printed.find("menuspr"), std::string::npos);
  EXPECT_EQ(menus.frameCalls, 0);
}

TEST_F(MenuTest, TheFormLayoutTracePrintsOnlyWhenItsTextChanges) {
  QvTestEnv sfx{"QV_MENUSFX", "1"};
  QvRunMenuTestTestReset();  // the switch is read again
  // The reset above also drops the test's services, so they have to be installed again.
  const QvMenuTestServices t = TestServices(&menus);
  QvMenuTestServicesSet(&t);
  run->cl.menuTest = 0;
  capture.lock = 0x02;  // slot 1 is locked
  Open();
  m->screen = kQvScreenForm;
  m->formSlot = 0;
  // Fills the frame as the form screen would, with 5 + 1, so the expected hash is that of 6.
  Picture(nullptr, run, frame.data());
  const std::string want0 =
      "menuformlayout: party=000180 lock=02 panels=004180 rows=slot0:Tavin:bright,slot1:Ysolt:dim,-:empty textx=72 "
      "feetY=168,168,168 cx=56 spr=Tavin:48..63,137..168,Ysolt:none,- fnv=";
  char hash[16];
  snprintf(hash, sizeof hash, "%08X\n", unsigned(HashOfFill(6)));
  EXPECT_EQ(At(3), want0 + hash);
  EXPECT_EQ(At(4), "");  // the same text again
  m->formSlot = 1;
  const std::string moved = At(5);
  EXPECT_NE(moved.find(" cx=104 spr="), std::string::npos) << moved;
  m->screen = kQvScreenRibbon;
  EXPECT_EQ(At(6), "");
  // Without a picture drawn there is no layout line.
  m->screen = kQvScreenForm;
  m->formSlot = 0;
  testing::internal::CaptureStdout();
  // The last line printed was for slot 1, so slot 0 would count as a changed text. The silence can
  // only come from the 0, which says that no picture was drawn.
  QvRunMenuTestStep(run, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(MenuTest, WithoutTheTestsSlotsThePanelsAreTheMenusOwnAndEachStandInSpeaksOnce) {
  // From here the menu test has to use the menus' own routines. Those that are not there answer
  // with nothing and leave one note, however often they are called.
  QvMenuTestServicesSet(nullptr);
  QvTestNotes notes;
  Open();
  const std::vector<std::string> lines = Lines(Drive());
  ASSERT_FALSE(lines.empty());
  // The member summaries are the menus' routine: the records and the names.
  EXPECT_EQ(lines.front(), [] {
    char l[160];
    snprintf(l, sizeof l,
             "menutest: menu f19 panels=2 [Tavin LV1 HP 70/70 MP 8/8; Ysolt LV1 HP 65/65 MP 12/12] time 08:28 "
             "gold 400 fnv32=%08X",
             unsigned(HashOfFill(1)));
    return std::string(l);
  }());
  // An empty tech name cannot match the expected Spark, so the summary fails although the panels
  // and the resume are good.
  EXPECT_EQ(lines.back(), "menutest: FAIL (panels 2, hp 70/70 65/65, resume byte-identical)");
  EXPECT_EQ(notes.Count("QvPartyMemberSummary"), 0);
  EXPECT_EQ(notes.Count("QvMenuItemName"), 0);
  EXPECT_EQ(notes.Count("[run] NOT PORTED: QvMenuTechName (an empty name)\n"), 1);
  EXPECT_EQ(notes.Count("[run] NOT PORTED: QvMenuFormCounts (no members)\n"), 1);
}

}  // namespace
