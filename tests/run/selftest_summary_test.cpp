/*
 * Runs the summary printed at the end of a self-test run and compares its text with literal lines.
 * Each test sets bytes in a work RAM of its own and fields of a run record, captures standard
 * output around one call and picks out a line by its head. The fixture leaves the run without a
 * field state, so a test that needs location data attaches it first. Switches come from
 * environment variables, and optional hooks supply lines or counts owned by other modules.
 * Switches, hooks and the window bake live outside the fixture, so they are reset around each
 * test.
 */
#include "run/selftest_summary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "field/field_state.h"
#include "field/wram.h"
#include "render/window_bakes.h"
#include "run/debug_switches.h"
#include "run/menu_switches.h"
#include "run/run_record.h"
#include "support/temp_files.h"

namespace {

// The run and the field state hold plain pointers into the buffers owned here. SetUp joins the
// work RAM to the field state but not the field state to the run: with run->field null the summary
// leaves out the party line.
struct SelftestSummary : testing::Test {
  std::unique_ptr<QvRun> run{new QvRun{}};
  std::unique_ptr<QvFieldState> field{new QvFieldState{}};
  std::unique_ptr<QvWram> wram{new QvWram{}};
  // One picture of 256 by 224 pixels at three bytes each, zero at the start; the scene line gives
  // its size and a hash.
  std::vector<uint8_t> frame = std::vector<uint8_t>(256 * 224 * 3);

  void SetUp() override {
    QvRunSelftestSummaryTestReset();
    QvMenuSwitchesTestReset();
    QvRunDebugEnvTestReset();
    QvFieldEngineReset();
    // The iris test ends with bgOn at 1 in the shared bake, so it is put back here before the next
    // test.
    QvWindowBakeGet()->bgOn = 0;
    field->wram = wram.get();
    // The player counts as an object: the scene line prints one NPC fewer than objectCount, so 1
    // means a location with no NPCs.
    field->objectCount = 1;
    run->frameRgb = frame.data();
    // Set so that a test can see the summary clear it; tests that call the summary again set it
    // back to 1 first.
    run->running = 1;
  }
  void TearDown() override {
    QvRunSelftestSummaryTestReset();
    QvMenuSwitchesTestReset();
    QvRunDebugEnvTestReset();
    QvFieldEngineReset();
  }
  void Poke(uint32_t addr, uint8_t v) { QvWramWrite8(wram.get(), addr, v); }
  // Stores the low byte first: 345 is $0159, so $59 goes to addr and $01 to addr + 1.
  void Poke16(uint32_t addr, uint16_t v) {
    Poke(addr, uint8_t(v));
    Poke(addr + 1, uint8_t(v >> 8));
  }
  // Every call runs the whole summary once and also checks its return value of 0. What a hook
  // prints with printf lands in the same captured text.
  std::string Out() {
    testing::internal::CaptureStdout();
    EXPECT_EQ(QvRunSelftestSummary(run.get()), 0);
    return testing::internal::GetCapturedStdout();
  }
  // The whole line that starts with head, "" when none.
  static std::string Line(const std::string& out, const std::string& head) {
    // The head counts only at the start of the text or right after a newline, so "party: " does
    // not match inside "selftest-party: ".
    size_t at = 0;
    if (out.compare(0, head.size(), head) != 0) {
      at = out.find("\n" + head);
      if (at == std::string::npos) return "";
      at++;
    }
    // The + 1 keeps the newline, so expected strings end in "\n" and any extra text at a line's
    // end fails the comparison.
    return out.substr(at, out.find('\n', at) - at + 1);
  }
};

// The lines come in their order, the scene line between the iris and the
// lead's animation, the dumps after the party line, the trace counts last.
TEST_F(SelftestSummary, PrintsEveryLineInItsOrderAndEndsTheRun) {
  QvTestEnv obj("QV_OBJDUMP", "2");
  QvTestEnv bag("QV_BAGDUMP", "1");
  QvTestEnv tb("QV_TBTRACE", "1");
  // Comes after the variables are set, because this call reads the debug switches from the
  // environment.
  QvRunDebugEnvRead();
  run->field = field.get();
  run->trans.currentLocation = 17;
  run->frame = 42;
  run->textBox.traceBoxes = 3;
  run->textBox.traceWindows = 4;
  run->textBox.traceReopened = 1;
  // Bit 7 marks a slot without an active member, so the party line here lists nobody.
  Poke(0x7E2980, 0x80);
  Poke(0x7E2981, 0x80);
  Poke(0x7E2982, 0x80);
  const std::string out = Out();
  EXPECT_EQ(run->running, 0);
  // "\nparty: " so that the party line is not found inside "selftest-party: ".
  const char* heads[] = {"selftest: irqblank ", "selftest: iris ", "selftest: scene ", "selftest: playeranim ",
                         "selftest-party: ",    "objs:",           "bag:",             "\nparty: ",
                         "tbtrace-sum: "};
  // Each head is searched from the start of the text and may not lie before the one found
  // previously. The first head stands at offset 0, which is why the comparison allows equality.
  size_t last = 0;
  for (const char* h : heads) {
    const size_t at = out.find(h);
    ASSERT_NE(at, std::string::npos) << h << "\n" << out;
    EXPECT_GE(at, last) << h << "\n" << out;
    last = at;
  }
  EXPECT_EQ(Line(out, "tbtrace-sum: "), "tbtrace-sum: boxes=3 windows=4 reopen=1\n");
  // The tail of the output, cut to the length of the trace line, must be that line: nothing may
  // follow it.
  EXPECT_EQ(out.substr(out.size() - Line(out, "tbtrace-sum: ").size()), Line(out, "tbtrace-sum: "));
}

TEST_F(SelftestSummary, WithoutTheSwitchesOnlyTheFourLinesAndThePartyLine) {
  run->field = field.get();
  const std::string out = Out();
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 5) << out;
  EXPECT_EQ(out.find("objs:"), std::string::npos);
  EXPECT_EQ(out.find("bag:"), std::string::npos);
  EXPECT_EQ(out.find("tbtrace-sum:"), std::string::npos);
  // Between locations there is no party line.
  run->field = nullptr;
  run->running = 1;
  const std::string bare = Out();
  EXPECT_EQ(std::count(bare.begin(), bare.end(), '\n'), 4) << bare;
  // Without a field state the line is still printed, with zeros for its values.
  EXPECT_EQ(Line(bare, "selftest: playeranim "), "selftest: playeranim $1D34=00 mode=00 af=0 lead$1600=00\n");
}

struct IrisCase {
  const char* name;
  int on;
  int32_t first, last;  // lines opened with the spans below, -1 none
  int32_t wideAt;       // the line given the span below, -1 none
  int16_t wideLeft, wideRight;
  const char* want;
};

TEST_F(SelftestSummary, IrisLineReportsTheOpenLinesAndTheWidestSpan) {
  const IrisCase cases[] = {
      {"off", 0, 10, 20, 15, 8, 250, "selftest: iris on=0 state=5 $013A-$013D=11 22 33 44 rows -1..-1 widest 0..-1\n"},
      {"allShut", 1, -1, -1, -1, 0, 0, "selftest: iris on=1 state=5 $013A-$013D=11 22 33 44 rows -1..-1 widest 0..-1\n"},
      {"band", 1, 10, 20, 15, 8, 250, "selftest: iris on=1 state=5 $013A-$013D=11 22 33 44 rows 10..20 widest 8..250\n"},
      {"lastLine", 1, 223, 223, -1, 0, 0,
       "selftest: iris on=1 state=5 $013A-$013D=11 22 33 44 rows 223..223 widest 100..140\n"},
      // One column open (right edge on the left edge) is an open line.
      {"oneColumn", 1, -1, -1, 50, 77, 77,
       "selftest: iris on=1 state=5 $013A-$013D=11 22 33 44 rows 50..50 widest 77..77\n"},
  };
  run->field = field.get();
  Poke(0x7E0139, 5);
  Poke(0x7E013A, 0x11);
  Poke(0x7E013B, 0x22);
  Poke(0x7E013C, 0x33);
  Poke(0x7E013D, 0x44);
  for (const IrisCase& c : cases) {
    QvWindowBake* b = QvWindowBakeGet();
    b->bgOn = c.on;
    for (int y = 0; y < 256; y++) b->bgLeft[y] = 1, b->bgRight[y] = 0;  // shut: right left of left
    if (c.first >= 0)
      for (int32_t y = c.first; y <= c.last; y++) b->bgLeft[y] = 100, b->bgRight[y] = 140;
    if (c.wideAt >= 0) b->bgLeft[c.wideAt] = c.wideLeft, b->bgRight[c.wideAt] = c.wideRight;
    // Line 224 and below are past the frame.
    b->bgLeft[230] = 0, b->bgRight[230] = 255;
    run->running = 1;
    EXPECT_EQ(Line(Out(), "selftest: iris "), c.want) << c.name;
  }
}

TEST_F(SelftestSummary, SceneLineNamesThePendingNamingMemberAndTheTextBoxPages) {
  run->field = field.get();
  QvFieldPartyNameSet(2, "Bexo");
  field->namingPending = 1;
  field->namingMember = 2;
  field->objectCount = 4;
  run->trans.currentLocation = 33;
  run->frame = 9;
  run->cl.page = 3;
  run->textBox.open = 1;
  run->textBox.index = 7;
  run->textBox.pagesAdvanced = 2;
  run->textBox.typeCounters[0] = 12;
  const std::string line = Line(Out(), "selftest: scene ");
  // A search from the end limited to position 0 matches only a prefix. The expected text stops at
  // "fnv32=", so the hash value itself is left open. In "page=2/3" the 2 is pagesAdvanced and the
  // 3 is cl.page.
  EXPECT_EQ(line.rfind("selftest: scene 33 naming=2 name='Bexo', 3 NPCs, player (0,0) cam(0,0) f9 topF=0 botF=0, "
                       "textbox=1 idx=7 choice=0 sel=0 page=2/3 reveal=12 fgpx=0 fgskip=0 -> 256x224 fnv32=",
                       0),
            0u)
      << line;
  // A request that is no longer pending names nobody.
  field->namingPending = 0;
  run->running = 1;
  EXPECT_NE(Line(Out(), "selftest: scene ").find(" naming=-1 name='', 3 NPCs"), std::string::npos);
}

TEST_F(SelftestSummary, PlayerAnimReadsTheLeadsBytes) {
  run->field = field.get();
  field->objectCount = 4;
  field->leadFound = 1;
  field->leadIndex = 3;
  run->leadLastFrame = 14;
  Poke(0x7E1D34, 0x0C);
  // The lead is object 3 and these tables step two bytes per object, hence + 6.
  Poke(0x7E1100 + 6, 0x81);
  Poke(0x7E1600 + 6, 0x02);
  Poke(0x7E1100, 0x55);  // object 0's bytes are not the lead's
  Poke(0x7E1600, 0x66);
  EXPECT_EQ(Line(Out(), "selftest: playeranim "), "selftest: playeranim $1D34=0C mode=81 af=14 lead$1600=02\n");
}

TEST_F(SelftestSummary, PartyLineListsTheRingAndOnlyTheFollowers) {
  run->field = field.get();
  field->objectCount = 5;
  // Only modes 1 and 2 are followers, so objects 1 and 3 are listed, in object order and not by
  // mode. Positions lose their fraction: object 3 stands at 48.75 and prints 48, where rounding
  // would give 49.
  const int32_t modes[5] = {0, 2, 128, 1, 3};
  for (int n = 0; n < 5; n++) {
    field->objects[n].modeInit = modes[n];
    field->objects[n].facing = n & 3;
    field->posX[n] = 16.0 * n + 0.75;
    field->posY[n] = 100.0 + n;
  }
  Poke(0x7E01AB, 0x7F);
  Poke(0x7E01AC, 0x01);
  Poke(0x7E01AD, 0x40);
  EXPECT_EQ(Line(Out(), "selftest-party: "),
            "selftest-party: ring=7F/01/40 fol2=obj1(16,101)f1 fol1=obj3(48,103)f3\n");
}

// A switch's text and the number of entries the dump must then list; shared by the object and bag
// dumps.
struct DumpCase {
  const char* value;
  int count;
};

TEST_F(SelftestSummary, ObjectDumpTakesOneToSixtyFourObjectsElseEight) {
  const DumpCase cases[] = {{"2", 2}, {"64", 64}, {"1", 1}, {"0", 8}, {"65", 8}, {"", 8}, {"x", 8}};
  run->field = field.get();
  field->objectCount = 2;
  field->objects[1].facing = 2;
  field->posX[1] = 40.5;
  field->posY[1] = 72;
  Poke(0x7E0B89, 0x02);
  Poke(0x7E0B8A, 0x04);
  Poke(0x7E0B8B, 0x80);
  for (const DumpCase& c : cases) {
    QvTestEnv env("QV_OBJDUMP", c.value);
    // Keeps anything the summary remembers from the previous value from deciding this round's
    // count.
    QvRunSelftestSummaryTestReset();
    run->running = 1;
    std::string want = "objs: 0=f0(0,0)";
    if (c.count > 1) want += " 1=f2(40,72)";
    // Objects past the location's count read as zeros.
    for (int i = 2; i < c.count; i++) want += " " + std::to_string(i) + "=f0(0,0)";
    want += "  slots=02/04/80\n";
    EXPECT_EQ(Line(Out(), "objs:"), want) << "QV_OBJDUMP=" << c.value;
  }
}

TEST_F(SelftestSummary, BagDumpShowsTheBagTheGoldAndTheActiveMembers) {
  run->field = field.get();
  // Fills 40 entries, more than the 32 a dump may list, so an overlong dump would show real
  // values. Item and quantity share an index in the two tables.
  for (uint32_t i = 0; i < 40; i++) {
    Poke(0x7E2400 + i, uint8_t(0xA0 + i));
    Poke(0x7E2500 + i, uint8_t(i + 1));
  }
  Poke(0x7E2C53, 0x7F);  // 9,999,999
  Poke(0x7E2C54, 0x96);
  Poke(0x7E2C55, 0x98);
  // The first three bytes are the active party, the other six print after "res=". $85 has bit 7
  // set, so only members 0 and 3 get figures; the valid numbers among the last six get none.
  const uint8_t slots[9] = {0x00, 0x85, 0x03, 0x01, 0x80, 0x02, 0x04, 0x06, 0x80};
  for (uint32_t i = 0; i < 9; i++) Poke(0x7E2980 + i, slots[i]);
  Poke16(0x7E2600 + 3, 345);  // member 0
  Poke16(0x7E2600 + 5, 400);
  Poke16(0x7E2600 + 7, 12);
  Poke16(0x7E2600 + 9, 30);
  // Member records are 80 bytes long, so member 3 begins at 3 * 80 = 240.
  Poke16(0x7E2600 + 240 + 3, 999);  // member 3
  Poke16(0x7E2600 + 240 + 5, 999);
  Poke16(0x7E2600 + 240 + 7, 0);
  Poke16(0x7E2600 + 240 + 9, 99);
  const std::string party = "party: 008503 res=018002040680 0:345/400,12/30 3:999/999,0/99  partyops=0\n";
  {
    QvTestEnv env("QV_BAGDUMP", "3");
    QvTestNotes notes;
    const std::string out = Out();
    EXPECT_EQ(Line(out, "bag:"), "bag: A0:01 A1:02 A2:03  gold=9999999 famops=0\n");
    EXPECT_EQ(Line(out, "party: "), party);
    EXPECT_EQ(notes.Count("[run] NOT PORTED: the item and party op counts (famops and partyops read 0)\n"), 1)
        << notes.text;
  }
  const DumpCase cases[] = {{"32", 32}, {"33", 8}, {"0", 8}, {"", 8}};
  for (const DumpCase& c : cases) {
    QvTestEnv env("QV_BAGDUMP", c.value);
    QvRunSelftestSummaryTestReset();
    run->running = 1;
    std::string want = "bag:";
    for (int i = 0; i < c.count; i++) {
      char item[32];
      snprintf(item, sizeof item, " %02X:%02X", 0xA0 + i, i + 1);
      want += item;
    }
    want += "  gold=9999999 famops=0\n";
    EXPECT_EQ(Line(Out(), "bag:"), want) << "QV_BAGDUMP=" << c.value;
  }
}

TEST_F(SelftestSummary, FamilySlotsPrintTheirLinesInPlace) {
  QvTestEnv menu("QV_MENUSFX_COUNT", "1");
  QvTestEnv cost("QV_COSTSIG", "1");
  QvTestEnv bag("QV_BAGDUMP", "1");
  run->field = field.get();
  run->frame = 77;
  run->trans.currentLocation = 0x1B;
  QvRunSelftestHooks h{};
  h.menuSoundCounts = [](void*, const QvRun*) { printf("menusfx-count: 2 post(s) from 3 row change(s)\n"); };
  h.costSignature = [](void*, const char* tag, int32_t frame, int32_t location) {
    printf("costsig %s f%d loc%d\n", tag, int(frame), int(location));
  };
  h.familyOpCounts = [](void*, int32_t* items, int32_t* party) { *items = 5, *party = 6; };
  QvRunSelftestHooksSet(&h);
  QvTestNotes notes;
  const std::string out = Out();
  // The sound count line comes before everything else, ahead of the first self-test line.
  EXPECT_EQ(out.rfind("menusfx-count: 2 post(s) from 3 row change(s)\nselftest: irqblank ", 0), 0u) << out;
  const size_t sig = out.find("costsig end f77 loc27\n");
  ASSERT_NE(sig, std::string::npos) << out;
  // The cost line belongs after the follower line and before the bag dump; its location prints in
  // decimal, $1B as 27.
  EXPECT_LT(out.find("selftest-party: "), sig);
  EXPECT_LT(sig, out.find("bag:"));
  EXPECT_NE(out.find("  gold=0 famops=5\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  partyops=6\n"), std::string::npos) << out;
  EXPECT_EQ(notes.text.find("NOT PORTED"), std::string::npos) << notes.text;
}

// Without the menus' slot the sound counts are the sound posts' own, first;
// the cost signature's empty slot says so once and prints nothing.
TEST_F(SelftestSummary, TheSoundCountsAreThePostsOwnAndAnEmptyCostSlotSaysNotPortedOnce) {
  QvTestEnv menu("QV_MENUSFX_COUNT", "1");
  QvTestEnv cost("QV_COSTSIG", "1");
  QvTestNotes notes;
  std::string out = Out();
  // The second call shows that the note about the empty slot is not repeated: the count below
  // covers both runs.
  run->running = 1;
  out += Out();
  EXPECT_EQ(out.find("menusfx-count: 0 post(s) from 0 row change(s)\nselftest: irqblank"), 0u) << out;
  EXPECT_EQ(out.find("namesfx"), std::string::npos) << out;
  EXPECT_EQ(out.find("menusfx-menu-count"), std::string::npos) << out;
  EXPECT_EQ(notes.Count("the menus' sound counts"), 0) << notes.text;
  EXPECT_EQ(notes.Count("[run] NOT PORTED: the load-cost signature (no \"end\" line)\n"), 1) << notes.text;
}

TEST_F(SelftestSummary, WithoutTheirSwitchesTheSlotsAreNotAsked) {
  int asked = 0;
  QvRunSelftestHooks h{};
  // All three hooks raise the same counter through the user pointer, so a single zero proves that
  // none of them was called.
  h.user = &asked;
  h.menuSoundCounts = [](void* u, const QvRun*) { ++*static_cast<int*>(u); };
  h.costSignature = [](void* u, const char*, int32_t, int32_t) { ++*static_cast<int*>(u); };
  h.familyOpCounts = [](void* u, int32_t*, int32_t*) { ++*static_cast<int*>(u); };
  QvRunSelftestHooksSet(&h);
  QvTestNotes notes;
  Out();
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(notes.text, "");
}

}  // namespace
