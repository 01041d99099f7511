/*
 * Runs the command-line checks through QvRunCheckRun and compares their exit codes and printed
 * text with exact expectations. A test writes small input files to a temporary directory, fills
 * the service slots with functions whose results are easy to recognise, builds an argument list
 * and calls RunCheck. Some tests leave the slots empty instead, which brings in the built routines
 * or a note that one is not ported. Slots, menu services and the loaded ROM are shared by the
 * whole process, so the fixture resets them around a test, and services must be set before the
 * run.
 */
#include "run/run_checks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/rom_image.h"
#include "data/table_pack.h"
#include "field/wipe_routines.h"
#include "field/wram.h"
#include "menu/menu_draw.h"
#include "menu/menu_services.h"
#include "menu/save_slot.h"
#include "menu/save_slot_loader.h"
#include "run/check_services.h"
#include "support/arg_list.h"
#include "support/battle_rom_fixture.h"
#include "support/party_fixture.h"
#include "support/temp_files.h"

namespace {

// What a slot function was called with; calls stays 0 when the slot was not used.
struct Seen {
  int calls = 0;
  int argc = 0;
  int index = 0;
};

// Returns 0 for a pass, while a check that cannot run gives 1, so the code alone shows which of
// the two ran. The record comes in through user, the pointer given to QvRunCheckSet.
int Pass(void* user, int argc, char**, int index) {
  Seen* s = static_cast<Seen*>(user);
  s->calls++;
  s->argc = argc;
  s->index = index;
  return 0;
}

// Runs the check whose option is argument 1 of args; its standard output.
struct Ran {
  int code;
  std::string out;
};
// Index 1 is the option itself, as argument 0 precedes the listed strings. The capture is closed
// before returning, so calls can follow one another in a test.
Ran RunCheck(int check, QvTestArgs& args, int index = 1) {
  testing::internal::CaptureStdout();
  int code = QvRunCheckRun(check, args.argc(), args.argv(), index);
  return Ran{code, testing::internal::GetCapturedStdout()};
}

std::vector<uint8_t> Wram() { return std::vector<uint8_t>(kQvWramSize, 0); }

// Low byte first, the order in which the checks read words back: $E41B is stored as 1B E4.
void Put16(std::vector<uint8_t>& b, uint32_t at, uint16_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}

int Lines(const std::string& s, const std::string& part) {
  int n = 0;
  // Moves on by one character, so overlapping finds count too; with a newline as part it counts
  // lines.
  for (size_t at = s.find(part); at != std::string::npos; at = s.find(part, at + 1)) n++;
  return n;
}

class RunChecks : public testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  // Runs before and after a test, since a slot left filled would answer for the built check in the
  // next one.
  static void Reset() {
    QvRunChecksReset();
    QvCheckServicesTestReset();
    QvMenuServicesTestReset();
    QvMenuDrawTestReset();
    QvRomTestReset();
  }
  // Collects the run's notes, such as NOT PORTED, which do not come out on standard output.
  QvTestNotes notes;
  QvTestDir dir;
};

// ---- The slots ----

TEST_F(RunChecks, AFilledSlotRunsWithItsUserAndAnUnbuiltCheckKeepsTheStandIn) {
  Seen seen;
  QvRunCheckSet(kQvRunCheckSram, Pass, &seen);
  // Argument 0 comes before these four, so argc is 5 and --sramcheck stands at index 3.
  QvTestArgs args{"--scene", "3", "--sramcheck", "s.srm"};
  EXPECT_EQ(QvRunCheckRun(kQvRunCheckSram, args.argc(), args.argv(), 3), 0);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.argc, 5);
  EXPECT_EQ(seen.index, 3);
  EXPECT_EQ(notes.text, "");
  // One past the last check id, so no slot or built check can answer.
  EXPECT_EQ(QvRunCheckRun(kQvRunCheckCount, args.argc(), args.argv(), 3), 1);
  // The stand-in names the option it was started with.
  EXPECT_EQ(notes.text, "[run] check --sramcheck NOT PORTED: the check does not run\n");
}

TEST_F(RunChecks, ANullFunctionOrAResetGivesTheSlotBackToTheBuiltCheck) {
  Seen seen;
  QvRunCheckSet(kQvRunCheckOwOp05, Pass, &seen);
  // A null function empties the slot even with a user pointer beside it.
  QvRunCheckSet(kQvRunCheckOwOp05, nullptr, &seen);
  QvTestArgs args{"--owop05"};
  EXPECT_EQ(RunCheck(kQvRunCheckOwOp05, args).code, 1);  // the built check, its routine missing
  QvRunCheckSet(kQvRunCheckOwOp05, Pass, &seen);
  QvRunChecksReset();
  EXPECT_EQ(RunCheck(kQvRunCheckOwOp05, args).code, 1);
  EXPECT_EQ(seen.calls, 0);
  EXPECT_EQ(notes.text,
            "[run] check --owop05 NOT PORTED: QvWorldExitRequest\n"
            "[run] check --owop05 NOT PORTED: QvWorldExitRequest\n");
}

TEST_F(RunChecks, ChecksOutsideTheTableNeverPass) {
  Seen seen;
  // Both ids lie just outside 0 to kQvRunCheckCount - 1. Setting them must store nothing, as the
  // table has no place for them.
  QvRunCheckSet(-1, Pass, &seen);
  QvRunCheckSet(kQvRunCheckCount, Pass, &seen);
  QvTestArgs args{"--x"};
  EXPECT_EQ(QvRunCheckRun(-1, args.argc(), args.argv(), 1), 1);
  // Index 99 is far past the list, so no option name can be taken from it; the run still has to
  // fail with a note.
  EXPECT_EQ(QvRunCheckRun(kQvRunCheckCount, args.argc(), args.argv(), 99), 1);
  EXPECT_EQ(seen.calls, 0);
  EXPECT_EQ(QvRunCheckOption(kQvRunCheckCount), nullptr);
  EXPECT_EQ(QvRunCheckOption(-1), nullptr);
  EXPECT_EQ(notes.Count("NOT PORTED"), 2);
}

// Every check whose routine is missing fails, also on good input.
TEST_F(RunChecks, ACheckWhoseRoutineIsMissingFailsAndSaysWhich) {
  std::string cap = QvTestWriteFile(dir.File("a.wram"), Wram());
  struct Case {
    int check;
    std::vector<std::string> args;
    const char* note;
  } cases[] = {
      {kQvRunCheckOwOp05, {"--owop05"}, "[run] check --owop05 NOT PORTED: QvWorldExitRequest\n"},
      {kQvRunCheckOwWinMask, {"--owwinmask", cap, "1", "2", "3"}, "[run] check --owwinmask NOT PORTED: QvWorldWindowSpan\n"},
  };
  for (const Case& c : cases) {
    // A collector of its own for each case, so the whole text can be compared and not just
    // searched.
    QvTestNotes caseNotes;
    QvTestArgs args(c.args);
    Ran r = RunCheck(c.check, args);
    EXPECT_EQ(r.code, 1) << c.args[0];
    EXPECT_EQ(r.out, "") << c.args[0];
    EXPECT_EQ(caseNotes.text, c.note);
  }
}

TEST_F(RunChecks, WithoutAnArgumentListEveryCheckFails) {
  for (int c = 0; c < kQvRunCheckCount; c++) {
    testing::internal::CaptureStdout();
    int code = QvRunCheckRun(c, 0, nullptr, 0);
    testing::internal::GetCapturedStdout();
    // The tech check takes no arguments: it prints its fixed table and passes.
    if (c == kQvRunCheckTech) EXPECT_EQ(code, 0);
    else EXPECT_NE(code, 0) << QvRunCheckOption(c);
  }
}

// ---- "--sramcheck" ----

uint16_t SumOfSlot(void*, const uint8_t*, int32_t slot) { return uint16_t(0x1110 * (slot + 1)); }

// The sums follow the slot number, 1110, 2220 and 3330 in hex, so a check that passes the wrong
// slot prints the wrong sum.
class SramCheck : public RunChecks {
 protected:
  void SetUp() override {
    RunChecks::SetUp();
    QvCheckServices s{};
    s.saveSlotSum = SumOfSlot;
    QvCheckServicesSet(&s);
  }
};

TEST_F(SramCheck, AnAllFFImageHasThreeEmptySlots) {
  // The signature FFFF is not the marker E41B, so the slots are empty and their differing sums are
  // not called a mismatch.
  QvTestArgs args{"--sramcheck", QvTestWriteFile(dir.File("ff.srm"), std::vector<uint8_t>(8192, 0xFF)).c_str()};
  Ran r = RunCheck(kQvRunCheckSram, args);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out,
            "sramcheck: slot=0 base=0x0000 sig=FFFF stored=FFFF computed=1110 EMPTY\n"
            "sramcheck: slot=1 base=0x0A00 sig=FFFF stored=FFFF computed=2220 EMPTY\n"
            "sramcheck: slot=2 base=0x1400 sig=FFFF stored=FFFF computed=3330 EMPTY\n");
}

TEST_F(SramCheck, AMarkedSlotMatchesOnlyWhenItsStoredSumDoes) {
  std::vector<uint8_t> img(8192, 0);
  // Words per slot sit two bytes apart: the marker at $1FF8 + 2 * slot, the stored sum at $1FF0 +
  // 2 * slot.
  Put16(img, 0x1FF8, 0xE41B);  // slot 0: marked, sum right
  Put16(img, 0x1FF0, 0x1110);
  Put16(img, 0x1FFA, 0xE41B);  // slot 1: marked, sum wrong
  Put16(img, 0x1FF2, 0x2221);
  // The sum of this slot is right, yet it is EMPTY: without the marker the sum does not count.
  Put16(img, 0x1FFC, 0xE41A);  // slot 2: not the marker
  Put16(img, 0x1FF4, 0x3330);
  QvTestArgs args{"--sramcheck", QvTestWriteFile(dir.File("m.srm"), img).c_str()};
  Ran r = RunCheck(kQvRunCheckSram, args);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out,
            "sramcheck: slot=0 base=0x0000 sig=E41B stored=1110 computed=1110 MATCH\n"
            "sramcheck: slot=1 base=0x0A00 sig=E41B stored=2221 computed=2220 MISMATCH\n"
            "sramcheck: slot=2 base=0x1400 sig=E41A stored=3330 computed=3330 EMPTY\n");
}

// Called directly without its path, a battery-save check says it cannot open
// an empty name rather than printing a null one.
TEST_F(SramCheck, ACheckWithoutItsPathCannotOpenAnEmptyName) {
  QvTestArgs args{"--sramcheck"};
  Ran r = RunCheck(kQvRunCheckSram, args);
  EXPECT_EQ(r.code, 3);
  EXPECT_EQ(r.out, "sramcheck: FAIL cannot open \n");
  r = RunCheck(kQvRunCheckLoad, args);
  EXPECT_EQ(r.code, 3);
  EXPECT_EQ(r.out, "loadcheck: FAIL cannot open \n");
}

TEST_F(SramCheck, AShortOrMissingImageEndsWithThree) {
  // One byte under the 8192 of a whole image.
  std::string shortPath = QvTestWriteFile(dir.File("s.srm"), std::vector<uint8_t>(8191, 0));
  QvTestArgs shortArgs{"--sramcheck", shortPath.c_str()};
  Ran r = RunCheck(kQvRunCheckSram, shortArgs);
  EXPECT_EQ(r.code, 3);
  EXPECT_EQ(r.out, "sramcheck: FAIL short image (8191 B)\n");
  std::string missing = dir.File("none.srm");
  QvTestArgs missingArgs{"--sramcheck", missing.c_str()};
  r = RunCheck(kQvRunCheckSram, missingArgs);
  EXPECT_EQ(r.code, 3);
  EXPECT_EQ(r.out, "sramcheck: FAIL cannot open " + missing + "\n");
}

// Without its slot the check sums with the menus' own routine: a slot that a
// save wrote matches, a fresh file's slots are empty.
TEST_F(RunChecks, SramCheckWithoutItsSlotMatchesASlotThatASaveWrote) {
  std::vector<uint8_t> img(8192, 0xFF);
  QvWram* w = QvWramCreate();
  // 2100 bytes is the size of a written slot, the $0834 that the load check prints.
  ASSERT_EQ(QvSaveSlotWrite(img.data(), 8192, 1, w), 2100);
  QvWramFree(w);
  QvTestArgs args{"--sramcheck", QvTestWriteFile(dir.File("w.srm"), img).c_str()};
  Ran r = RunCheck(kQvRunCheckSram, args);
  EXPECT_EQ(r.code, 0);
  char want[512];
  // Sums come from QvSaveSlotSum on the same image, because they depend on what the save wrote;
  // slots 0 and 2 keep their FF signature, so just slot 1 can match.
  snprintf(want, sizeof want,
           "sramcheck: slot=0 base=0x0000 sig=FFFF stored=FFFF computed=%04X EMPTY\n"
           "sramcheck: slot=1 base=0x0A00 sig=E41B stored=%04X computed=%04X MATCH\n"
           "sramcheck: slot=2 base=0x1400 sig=FFFF stored=FFFF computed=%04X EMPTY\n",
           QvSaveSlotSum(img.data(), 0), QvSaveSlotSum(img.data(), 1), QvSaveSlotSum(img.data(), 1),
           QvSaveSlotSum(img.data(), 2));
  EXPECT_EQ(r.out, want);
  EXPECT_EQ(notes.Count("NOT PORTED"), 0);
}

// ---- "--loadcheck" ----

int SlotOneValid(void*, const uint8_t*, int32_t len, int32_t slot) { return len == 8192 && slot == 1; }

// Takes the place of the menus' load. The location is taken from the slot's own bytes, which shows
// that the check passed the right slot; the other values are fixed.
int32_t LoadFromSram(void*, const uint8_t* sram, int32_t, int32_t slot, QvWram* w) {
  // The slot's first bytes name what the check reports.
  const uint8_t* b = sram + slot * 0x0A00;
  QvWramWrite16(w, 0x7E0100, uint32_t(b[0] | (b[1] << 8)));
  QvWramWrite8(w, 0x7E0102, 12);
  QvWramWrite8(w, 0x7E0103, 34);
  QvWramWrite8(w, 0x7E0104, 0x81);
  QvWramWrite8(w, 0x7E2980, 0x00);
  QvWramWrite8(w, 0x7E2981, 0x03);
  QvWramWrite8(w, 0x7E2982, 0x80);
  // Gold is three bytes, low first: 3F 42 0F is $0F423F = 999999.
  QvWramWrite8(w, 0x7E2C53, 0x3F);
  QvWramWrite8(w, 0x7E2C54, 0x42);
  QvWramWrite8(w, 0x7E2C55, 0x0F);
  QvWramWrite8(w, 0x7F0000, 0x5A);
  QvWramWrite16(w, 0x7E299C, 517);
  return 2100;
}

// Answers with a name just for the expected location, so a wrong argument would print a question
// mark; ChapterOf does the same for the story byte and the valid flag.
const char* EraOf(void*, int32_t location) { return location == 0x1F3 ? "Far Age" : "?"; }
const char* ChapterOf(void*, int32_t story, int32_t valid) { return story == 0x5A && valid ? "The Ford" : "?"; }

TEST_F(RunChecks, LoadCheckUnpacksEachValidSlotIntoAClearedWorkRam) {
  QvMenuServices m{};
  m.saveSlotValid = SlotOneValid;
  m.saveSlotLoad = LoadFromSram;
  QvMenuServicesSet(&m);
  QvCheckServices s{};
  s.loaderEra = EraOf;
  s.loaderChapter = ChapterOf;
  QvCheckServicesSet(&s);
  std::vector<uint8_t> img(8192, 0);
  // Slot 1 starts at 1 * $0A00; its first word is the location that LoadFromSram picks up.
  Put16(img, 0x0A00, 0x01F3);
  QvTestArgs args{"--loadcheck", QvTestWriteFile(dir.File("l.srm"), img).c_str()};
  Ran r = RunCheck(kQvRunCheckLoad, args);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out,
            "loadcheck: slot=0 EMPTY\n"
            "loadcheck: slot=1 bytes=0x0834 loc=01F3 tile(12,34) bits=81 party=000380 gold=999999 storyline=5A "
            "save#=517 era='Far Age' chapter='The Ford'\n"
            "loadcheck: slot=2 EMPTY\n");
}

// Without slots the check unpacks with the menus' own load: what a save of
// a work RAM wrote comes back (the save count raised by the save).
TEST_F(RunChecks, LoadCheckWithoutSlotsUnpacksWhatASaveWrote) {
  std::vector<uint8_t> img(8192, 0xFF);
  // Filled with the values that LoadFromSram writes, so both tests expect the same fields.
  QvWram* w = QvWramCreate();
  QvWramWrite16(w, 0x7E0100, 0x01F3);
  QvWramWrite8(w, 0x7E0102, 12);
  QvWramWrite8(w, 0x7E0103, 34);
  QvWramWrite8(w, 0x7E0104, 0x81);
  QvWramWrite8(w, 0x7E2980, 0x00);
  QvWramWrite8(w, 0x7E2981, 0x03);
  QvWramWrite8(w, 0x7E2982, 0x80);
  QvWramWrite8(w, 0x7E2C53, 0x3F);
  QvWramWrite8(w, 0x7E2C54, 0x42);
  QvWramWrite8(w, 0x7E2C55, 0x0F);
  QvWramWrite8(w, 0x7F0000, 0x5A);
  QvWramWrite16(w, 0x7E299C, 516);
  ASSERT_EQ(QvSaveSlotWrite(img.data(), 8192, 2, w), 2100);
  QvWramFree(w);
  QvTestArgs args{"--loadcheck", QvTestWriteFile(dir.File("w.srm"), img).c_str()};
  Ran r = RunCheck(kQvRunCheckLoad, args);
  EXPECT_EQ(r.code, 0);
  // The era and chapter are the load screen's texts of the table pack loaded now.
  EXPECT_EQ(r.out, std::string("loadcheck: slot=0 EMPTY\n"
                               "loadcheck: slot=1 EMPTY\n"
                               "loadcheck: slot=2 bytes=0x0834 loc=01F3 tile(12,34) bits=81 party=000380 "
                               "gold=999999 storyline=5A save#=517 era='") +
                       QvMenuLoaderEra(0x1F3) + "' chapter='" + QvMenuLoaderChapter(0x5A, 1) + "'\n");
  EXPECT_EQ(notes.Count("NOT PORTED"), 0);
}

TEST_F(RunChecks, LoadCheckRefusesAShortImageWithThree) {
  QvTestArgs args{"--loadcheck", QvTestWriteFile(dir.File("l.srm"), std::vector<uint8_t>(100, 0)).c_str()};
  Ran r = RunCheck(kQvRunCheckLoad, args);
  EXPECT_EQ(r.code, 3);
  EXPECT_EQ(r.out, "loadcheck: FAIL short image (100 B)\n");
}

// ---- "--menucost" ----

struct CostSeen {
  int32_t romLen = -1;
  // -1 marks a call that did not happen; 0 and 1 tell a null pointer from a given one.
  int sramGiven = -1;
};
CostSeen g_cost;
long ScanCost(void*, const uint8_t* rom, int32_t len, const uint8_t* sram) {
  g_cost.romLen = rom ? len : 0;
  g_cost.sramGiven = sram != nullptr;
  return 123456;
}
// Status 0 needs slot 0 and a first byte of 7, so 0000 in the output proves that the file's
// content arrived.
uint16_t StatusOf(void*, const uint8_t* sram, int32_t slot) { return slot == 0 && sram[0] == 7 ? 0 : 0x8080; }

TEST_F(RunChecks, MenuCostReadsMissingFilesAsNothing) {
  QvCheckServices s{};
  s.costSramScan = ScanCost;
  s.sramSlotStatus = StatusOf;
  QvCheckServicesSet(&s);
  std::string missing = dir.File("none.srm");
  QvTestArgs args{"--menucost", missing.c_str()};
  Ran r = RunCheck(kQvRunCheckMenuCost, args);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "menucost: " + missing + " slots 8080 8080 8080 scan 123456\n");
  EXPECT_EQ(g_cost.sramGiven, 0);
  // Ten bytes are far below a whole image, yet this check takes them and does not refuse them as
  // --sramcheck does.
  std::vector<uint8_t> img(10, 0);
  img[0] = 7;
  QvTestArgs given{"--menucost", QvTestWriteFile(dir.File("m.srm"), img).c_str()};
  r = RunCheck(kQvRunCheckMenuCost, given);
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("slots 0000 8080 8080 scan 123456\n"), std::string::npos);
  EXPECT_EQ(g_cost.sramGiven, 1);
}

// ---- "--passcost", "--reloadcost" ----

struct PassSeen {
  int32_t location = -1, c8 = -1;
  uint8_t first = 0;
};
PassSeen g_pass;
// The report holds distinct numbers, so the printed line shows which field went where: pre 10,
// pass 20, slot-1 run 30, 4 drawn. The total is the return value.
long PassCost(void*, const uint8_t*, int32_t, const uint8_t* wram, int32_t location, QvCostReport* report) {
  g_pass.location = location;
  g_pass.first = wram[0x100];
  *report = QvCostReport{10, 20, 30, 4, nullptr};
  return 64;
}
// The negative total comes with a reason in the report, which the check appends after NOT WALKED.
long ReloadCost(void*, const uint8_t*, int32_t, const uint8_t*, int32_t location, int32_t c8, QvCostReport* report) {
  g_pass.location = location;
  g_pass.c8 = c8;
  *report = QvCostReport{1, 2, 3, 0, "no exit"};
  return -1;
}

TEST_F(RunChecks, CostChecksPrintTheReportUnderTheirOwnName) {
  QvCheckServices s{};
  s.costPass = PassCost;
  s.costReload = ReloadCost;
  QvCheckServicesSet(&s);
  std::vector<uint8_t> shortCapture(0x200, 0);
  // Offset $100 is inside the 512 bytes of the capture, and PassCost reads it back.
  shortCapture[0x100] = 0x99;
  std::string cap = QvTestWriteFile(dir.File("c.wram"), shortCapture);
  // Locations are read as hex in either case: 1fA is $1FA.
  QvTestArgs pass{"--passcost", cap.c_str(), "1fA"};
  Ran r = RunCheck(kQvRunCheckPassCost, pass);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "passcost: loc 1FA pre 10 pass 20 (slot-1 run 30, 4 drawn) total 64\n");
  EXPECT_EQ(g_pass.location, 0x1FA);
  EXPECT_EQ(g_pass.first, 0x99);  // a short capture is taken as far as it goes
  QvTestArgs reload{"--reloadcost", cap.c_str(), "2", "c8"};
  r = RunCheck(kQvRunCheckReloadCost, reload);
  EXPECT_EQ(r.out, "reloadcost: loc 002 pre 1 pass 2 (slot-1 run 3, 0 drawn) total -1 -- NOT WALKED: no exit\n");
  EXPECT_EQ(g_pass.c8, 1);
  // c9 differs from the accepted word by one character and must leave the flag at 0.
  QvTestArgs plain{"--reloadcost", cap.c_str(), "2", "c9"};
  RunCheck(kQvRunCheckReloadCost, plain);
  EXPECT_EQ(g_pass.c8, 0);
}

TEST_F(RunChecks, AscCensusWithoutARomSaysSoAndEndsWithOne) {
  QvTestArgs args{"--asccensus"};
  Ran r = RunCheck(kQvRunCheckAscCensus, args);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "asccensus: no ROM\n");
}

// With an image loaded the check runs the battle's own census and ends with 0.
TEST_F(RunChecks, AscCensusWithARomRunsTheCensus) {
  QvTestBattleRomInstall image(QvTestRomMake());
  QvTestArgs args{"--asccensus"};
  Ran r = RunCheck(kQvRunCheckAscCensus, args);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), "asccensus tech 01 sel=00 CE/0000 tracks=0 ops= stop=-\n");
  EXPECT_NE(r.out.find("asccensus phys 00 sel=00 CE/0000 same-script\n"), std::string::npos);
  EXPECT_EQ(notes.Count("NOT PORTED"), 0);
}

// ---- Window checks ----

TEST_F(RunChecks, ACaptureOfTheWrongSizeEndsWithOneAndWritesNothing) {
  // One byte either side of 131072, so a longer capture is refused as well as a shorter one.
  for (size_t size : {size_t(131071), size_t(131073)}) {
    std::string cap = QvTestWriteFile(dir.File("w.wram"), std::vector<uint8_t>(size, 0));
    std::string out = dir.File("out.wram");
    struct Case {
      int check;
      std::vector<std::string> args;
      const char* tag;
    } cases[] = {
        {kQvRunCheckWipeCall, {"--wipecall", cap, out}, "wipecall"},
        {kQvRunCheckOwWinCall, {"--owwincall", cap, "C6E241", out}, "owwincall"},
        {kQvRunCheckOwWinMask, {"--owwinmask", cap, "1", "2", "3"}, "owwinmask"},
        {kQvRunCheckWipeMask, {"--wipemask", cap}, "wipemask"},
    };
    for (const Case& c : cases) {
      QvTestArgs args(c.args);
      Ran r = RunCheck(c.check, args);
      EXPECT_EQ(r.code, 1);
      EXPECT_EQ(r.out, std::string(c.tag) + ": " + cap + " is " + std::to_string(size) + " bytes, need 131072\n");
      // A file that was never written reads as empty here, so this holds when the check stopped
      // before its output.
      EXPECT_TRUE(QvTestReadFile(out).empty()) << c.tag;
      std::string missing = dir.File("none.wram");
      // One list serves the four checks, though their arguments differ: the missing capture is
      // what gets reported, not the arguments behind it.
      QvTestArgs none(std::vector<std::string>{c.args[0], missing, out, "1", "2", "3"});
      r = RunCheck(c.check, none);
      EXPECT_EQ(r.code, 1);
      EXPECT_EQ(r.out, std::string(c.tag) + ": cannot open " + missing + "\n");
    }
  }
}

TEST_F(RunChecks, WindowCallsWriteTheImageTheRoutineLeft) {
  ASSERT_EQ(QvRomBlank(), 1);
  std::vector<uint8_t> in = Wram();
  in[0x0351] = 0x21;
  in[0x0386] = 0x43;
  in[0x8A25] = 0x34;
  // Words are stored low byte first, so 34 12 is printed as 1234 and 78 56 as 5678.
  in[0x8A26] = 0x12;
  in[0x8A27] = 0x78;
  in[0x8A28] = 0x56;
  std::string cap = QvTestWriteFile(dir.File("in.wram"), in);
  // A routine the family does not have: refused, the image written as read.
  std::string out = dir.File("out.wram");
  QvTestArgs bad{"--owwincall", cap.c_str(), "c01234", out.c_str()};
  Ran r = RunCheck(kQvRunCheckOwWinCall, bad);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "owwincall: $C01234 -> r=-1 $0351=21 $0386=43 $8A25=1234 $8A27=5678\n");
  EXPECT_EQ(QvTestReadFile(out), in);
  // The wipe step on the blank image: what the routine leaves is what is written.
  int32_t romLen = 0;
  const uint8_t* rom = QvRomImageGet(&romLen);
  // The expected image is made by calling the routine directly on a copy of the same input, so the
  // test follows the routine and checks what the command adds: the printed bytes, the exit code
  // and the file.
  QvWram expect{};
  memcpy(expect.bytes, in.data(), kQvWramSize);
  int want = QvRenderWipeStep(rom, romLen, &expect, 4, 0);
  std::string out2 = dir.File("out2.wram");
  QvTestArgs step{"--wipecall", cap.c_str(), out2.c_str()};
  r = RunCheck(kQvRunCheckWipeCall, step);
  // Zero from the routine is the one result that passes.
  EXPECT_EQ(r.code, want == 0 ? 0 : 1);
  char line[96];
  snprintf(line, sizeof line, "wipecall: -> r=%d $0351=%02X $0386=%02X\n", want, expect.bytes[0x351], expect.bytes[0x386]);
  EXPECT_EQ(r.out, line);
  EXPECT_EQ(QvTestReadFile(out2), std::vector<uint8_t>(expect.bytes, expect.bytes + kQvWramSize));
}

TEST_F(RunChecks, WipeMaskWithTheWindowOffHasNoLineOn) {
  QvTestArgs args{"--wipemask", QvTestWriteFile(dir.File("z.wram"), Wram()).c_str()};
  Ran r = RunCheck(kQvRunCheckWipeMask, args);
  EXPECT_EQ(r.code, 0);
  // Lines are numbered 1 to 224, and a window that is off covers none of them.
  EXPECT_EQ(Lines(r.out, "\n"), 224);
  EXPECT_EQ(Lines(r.out, " none\n"), 224);
  EXPECT_EQ(r.out.substr(0, 22), "wipemask: line 1 none\n");
  EXPECT_NE(r.out.find("wipemask: line 224 none\n"), std::string::npos);
}

struct SpanSeen {
  int calls = 0;
  int32_t flags = -1, a = -1, b = -1;
  uint8_t mark = 0;
};
SpanSeen g_span;
int SpanOf(void*, const QvWram* w, int32_t flags, int32_t a, int32_t b, int32_t line, int32_t* left, int32_t* right) {
  g_span.calls++;
  g_span.flags = flags;
  g_span.a = a;
  g_span.b = b;
  // Read to show that the work RAM passed in was filled from the capture.
  g_span.mark = QvWramRead8(w, 0x7E1234);
  if (line == 1) return 0;
  *left = line;
  *right = line == 2 ? 1 : 200;  // line 2: an empty span
  return 1;
}

TEST_F(RunChecks, OwWinMaskAsksEveryLineWithTheFlagsOfA) {
  QvCheckServices s{};
  s.worldWindowSpan = SpanOf;
  QvCheckServicesSet(&s);
  std::vector<uint8_t> in = Wram();
  in[0x1234] = 0x5C;
  std::string cap = QvTestWriteFile(dir.File("o.wram"), in);
  // Of 7 just the 4 arrives as flags, and -3 is taken as a number although it starts with a dash.
  QvTestArgs args{"--owwinmask", cap.c_str(), "7", "-3", "90"};
  Ran r = RunCheck(kQvRunCheckOwWinMask, args);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(g_span.calls, 224);
  EXPECT_EQ(g_span.flags, 4);
  EXPECT_EQ(g_span.a, -3);
  EXPECT_EQ(g_span.b, 90);
  EXPECT_EQ(g_span.mark, 0x5C);
  EXPECT_EQ(r.out.rfind("owwinmask: line 1 none\nowwinmask: line 2 none\nowwinmask: line 3 W1=3..200\n", 0), 0u);
  QvTestArgs zero{"--owwinmask", cap.c_str(), "0", "0", "0"};
  RunCheck(kQvRunCheckOwWinMask, zero);
  EXPECT_EQ(g_span.flags, 0);
}

// ---- "--owop05" ----

int g_exitCalls = 0;
// Copies inputs to addresses the check prints: the third exit byte to $0105, $E5 to $027C and $E9
// to $04FF. The values 52, 51 and 2A in the output then prove that the inputs were set before the
// call.
void ExitRequest(void*, QvWram* w, const uint8_t exit[5]) {
  g_exitCalls++;
  // Echo what came in where the check looks.
  QvWramWrite8(w, 0x7E0105, exit[2]);
  QvWramWrite8(w, 0x7E027C, QvWramRead8(w, 0x7E00E5));
  QvWramWrite8(w, 0x7E04FF, QvWramRead8(w, 0x7E00E9));
}

TEST_F(RunChecks, OwOp05RunsBothVariantsOnAFreshWorkRam) {
  QvCheckServices s{};
  s.worldExitRequest = ExitRequest;
  QvCheckServicesSet(&s);
  QvTestArgs args{"--owop05"};
  Ran r = RunCheck(kQvRunCheckOwOp05, args);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(g_exitCalls, 2);
  std::string want;
  // The variants differ in the third exit byte alone, $52 and $53. The setup word $01F5 shows as
  // F5 at $0100 and 01 at $0101, and untouched addresses print 00.
  for (int v = 0; v < 2; v++) {
    char b[128];
    snprintf(b, sizeof b, "owop05 v%d: in $0100=01F5 $E5=0051 $E9=002A op=05 F6 %02X 0D 23\n", v, 0x52 + v);
    want += b;
    const struct {
      unsigned at, value;
    } shown[] = {{0x100, 0xF5}, {0x101, 0x01}, {0x102, 0}, {0x103, 0},       {0x104, 0},
                 {0x105, 0x52u + v}, {0x106, 0}, {0x107, 0}, {0x108, 0},      {0x109, 0},
                 {0x27C, 0x51}, {0x4FC, 0},  {0x4FD, 0}, {0x4FE, 0},         {0x4FF, 0x2A}};
    for (const auto& x : shown) {
      snprintf(b, sizeof b, "owop05 v%d: $%04X = %02X\n", v, x.at, x.value);
      want += b;
    }
  }
  EXPECT_EQ(r.out, want);
}

// ---- "--wingradtest", "--techtest" ----

int8_t g_grad[224];
const int8_t* GradientOf(void*, int32_t style) {
  for (int i = 0; i < 224; i++) g_grad[i] = int8_t(i < 100 ? style : i < 224 - 1 ? -5 : 12);
  // One buffer serves the styles and is overwritten by the next call, so the check has to use a
  // gradient before it asks for another.
  return g_grad;
}

TEST_F(RunChecks, WinGradPrintsTheRunsOfEachStyle) {
  QvMenuDraw d{};
  d.gradientGet = GradientOf;
  QvMenuDrawSet(&d);
  QvTestArgs args{"--wingradtest"};
  Ran r = RunCheck(kQvRunCheckWinGrad, args);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out,
            "wingrad: opt0 status 0..99:+0 100..222:-5 223..223:+12\n"
            "wingrad: opt1 item   0..99:+1 100..222:-5 223..223:+12\n"
            "wingrad: opt2 tech   0..99:+2 100..222:-5 223..223:+12\n"
            "wingrad: opt3 config 0..99:+3 100..222:-5 223..223:+12\n"
            "wingrad: opt4 form   0..99:+4 100..222:-5 223..223:+12\n"
            "wingrad: opt5 save   0..99:+5 100..222:-5 223..223:+12\n");
}

// The built gradients come from the table pack's run lists: without a
// pack, flat gradients would print as a result.
TEST_F(RunChecks, WinGradWithoutATablePackFails) {
  QvTableTestReset();
  QvTestArgs args{"--wingradtest"};
  Ran r = RunCheck(kQvRunCheckWinGrad, args);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "wingrad: no table pack is loaded\n");
}

// Puts each argument in its own place, then a negative number and a product that outgrows a byte:
// $63 * $1F is 99 * 31 = 3069.
void AmountsOf(void*, uint8_t power, uint8_t multiplier, uint8_t random, int32_t a[6]) {
  a[0] = power;
  a[1] = multiplier;
  a[2] = random;
  a[3] = -1;
  a[4] = power * multiplier;
  a[5] = 0;
}

TEST_F(RunChecks, TechTestRunsTheTwelveRowsInOrder) {
  QvCheckServices s{};
  s.effectAmounts = AmountsOf;
  QvCheckServicesSet(&s);
  QvTestArgs args{"--techtest"};
  Ran r = RunCheck(kQvRunCheckTech, args);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(Lines(r.out, "techamt: "), 12);
  EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), "techamt: DBF=08 DC0=05 D00=18 -> [8, 5, 24, -1, 40, 0]\n");
  EXPECT_NE(r.out.find("techamt: DBF=63 DC0=1F D00=FF -> [99, 31, 255, -1, 3069, 0]\n"), std::string::npos);
  // Checked at the very end of the output, so together with the count and the first line it fixes
  // both ends of the table.
  const std::string last = "techamt: DBF=8A DC0=03 D00=40 -> [138, 3, 64, -1, 414, 0]\n";
  EXPECT_EQ(r.out.substr(r.out.size() - last.size()), last);
}

TEST_F(RunChecks, TechTestWithoutItsSlotRunsTheMenusEffectAmounts) {
  QvTestPartyTables tables;  // qvTechRng[k] = k
  QvTestArgs args{"--techtest"};
  Ran r = RunCheck(kQvRunCheckTech, args);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(Lines(r.out, "techamt: "), 12);
  EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), "techamt: DBF=08 DC0=05 D00=18 -> [41, 40, 40, 40, 40, 40]\n");
  // 50 is $32, the value of $B2 without its top bit.
  EXPECT_NE(r.out.find("techamt: DBF=B2 DC0=01 D00=00 -> [50, 50, 50, 50, 50, 50]\n"), std::string::npos);
  EXPECT_EQ(notes.Count("NOT PORTED"), 0);
}

// ---- "--equiptest" ----

// Derived block = the record's own values, except one stat of character 2.
void StatsOf(void*, const uint8_t* r, uint8_t d[11]) {
  // Eleven bytes from $36 to $40: the record agrees with itself and the sheet matches.
  for (int k = 0; k < 11; k++) d[k] = r[0x36 + k];
  // The weapon id $EE flips one bit of the second byte, which gives a difference of exactly one
  // byte: 00 becomes 01.
  if (r[0x29] == 0xEE) d[1] ^= 1;
}

// A work RAM with two party records. Level 0 keeps a character out of the comparison, so a call
// chooses which sheets appear.
std::vector<uint8_t> Party(int levelOf0, int levelOf2, uint8_t weaponOf2) {
  std::vector<uint8_t> b = Wram();
  uint8_t* c0 = b.data() + 0x2600;
  c0[0x12] = uint8_t(levelOf0);
  // Nine stats $10 to $18; the last two are the 17 and 18 printed as atk and def.
  for (int k = 0; k < 9; k++) c0[0x36 + k] = uint8_t(0x10 + k);
  // Low byte first: $012C = 300 HP.
  c0[0x3F] = 0x2C;
  c0[0x40] = 0x01;
  c0[0x29] = 0x11;
  c0[0x27] = 0x22;
  c0[0x28] = 0x33;
  c0[0x2A] = 0x44;
  // Character 2 begins 160 bytes in, so a record is 80 bytes long.
  uint8_t* c2 = b.data() + 0x2600 + 160;
  c2[0x12] = uint8_t(levelOf2);
  c2[0x29] = weaponOf2;
  return b;
}

TEST_F(RunChecks, EquipTestComparesEveryLevelledSheet) {
  QvCheckServices s{};
  s.partyStatsCompute = StatsOf;
  QvCheckServicesSet(&s);
  std::string a = QvTestWriteFile(dir.File("a.wram"), Party(5, 0, 0));
  // Only the first 65,536 bytes: still a capture, the rest reads as zero.
  std::vector<uint8_t> half = Party(12, 3, 0xEE);
  // 65536 bytes is the smallest capture accepted; 65535 is refused in a later test.
  half.resize(65536);
  std::string b = QvTestWriteFile(dir.File("b.wram"), half);
  // The list of captures ends at the next option, so --scene and x are not opened.
  QvTestArgs args{"--equiptest", a.c_str(), b.c_str(), "--scene", "x"};
  Ran r = RunCheck(kQvRunCheckEquip, args);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out,
            "  char 0 LV5  wpn=11 hlm=22 arm=33 acc=44 | ours 10111213141516 atk=17 def=18 hp=300 | rom "
            "10111213141516 atk=17 def=18 hp=300 match\n"
            "  char 0 LV12 wpn=11 hlm=22 arm=33 acc=44 | ours 10111213141516 atk=17 def=18 hp=300 | rom "
            "10111213141516 atk=17 def=18 hp=300 match\n"
            "  char 2 LV3  wpn=EE hlm=00 arm=00 acc=00 | ours 00010000000000 atk=00 def=00 hp=0 | rom "
            "00000000000000 atk=00 def=00 hp=0 DIFF\n"
            "equiptest: FAIL (2/3 sheets byte-identical over 2 image(s), 1 byte(s) differ)\n");
  QvTestArgs good{"--equiptest", a.c_str()};
  r = RunCheck(kQvRunCheckEquip, good);
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("equiptest: PASS (1/1 sheets byte-identical over 1 image(s), 0 byte(s) differ)\n"),
            std::string::npos);
}

TEST_F(RunChecks, EquipTestWithoutALevelledCharacterFails) {
  // No sheet to compute: the missing routine is never asked for.
  QvTestArgs args{"--equiptest", QvTestWriteFile(dir.File("z.wram"), Wram()).c_str()};
  Ran r = RunCheck(kQvRunCheckEquip, args);
  EXPECT_EQ(r.code, 1);
  // No sheet compared is a failure, since 0 of 0 would otherwise pass without having tested
  // anything.
  EXPECT_EQ(r.out, "equiptest: FAIL (0/0 sheets byte-identical over 1 image(s), 0 byte(s) differ)\n");
  EXPECT_EQ(notes.text, "");
}

// The captures are taken in turn: the sheets of a good one before a bad one
// are printed, then the bad one ends the check with no summary.
TEST_F(RunChecks, EquipTestEndsWithTwoOnAShortOrMissingCapture) {
  QvCheckServices s{};
  s.partyStatsCompute = StatsOf;
  QvCheckServicesSet(&s);
  std::string good = QvTestWriteFile(dir.File("a.wram"), Party(5, 0, 0));
  std::string shortPath = QvTestWriteFile(dir.File("s.wram"), std::vector<uint8_t>(65535, 0));
  std::string missing = dir.File("none.wram");
  for (const std::string& bad : {shortPath, missing}) {
    // The good capture behind the bad one must not be printed, which shows that the check stops at
    // once.
    QvTestArgs args{"--equiptest", good.c_str(), bad.c_str(), good.c_str()};
    Ran r = RunCheck(kQvRunCheckEquip, args);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out,
              "  char 0 LV5  wpn=11 hlm=22 arm=33 acc=44 | ours 10111213141516 atk=17 def=18 hp=300 | rom "
              "10111213141516 atk=17 def=18 hp=300 match\n"
              "equiptest: FAIL (cannot read " + bad + ")\n");
  }
}

// ---- "--itemtest" ----

int g_useHp = 0;
void UseItem(void*, QvWram* w, int32_t slot, int32_t member) {
  // Does nothing for another slot or member, so the HP and the bag match only if the check picks
  // slot 1 and character 0.
  if (slot != 1 || member != 0) return;
  // Adds g_useHp to the HP word at $2603; 100 + 50 reaches the 150 of the second capture, 100 + 49
  // does not.
  QvWramWrite16(w, 0x7E2603, QvWramRead16(w, 0x7E2603) + uint32_t(g_useHp));
  QvInventoryTakeOne(w, slot);
}

// Orders the first five slots as the organize step would.
void SortBag(void*, QvWram* w) {
  // Writes the item ids in a fixed order whatever the slots hold, and leaves the counts at $2500
  // as they are.
  const uint8_t sorted[5] = {0xBD, 0xC6, 0xC7, 0xC8, 0xD6};
  for (uint32_t i = 0; i < 5; i++) QvWramWrite8(w, 0x7E2400 + i, sorted[i]);
}

class ItemTest : public RunChecks {
 protected:
  void SetUp() override {
    RunChecks::SetUp();
    QvCheckServices s{};
    s.itemUse = UseItem;
    QvCheckServicesSet(&s);
    QvMenuServices m{};
    m.inventorySort = SortBag;
    QvMenuServicesSet(&m);
    // Set again for each test, because one test lowers it to 49.
    g_useHp = 50;
    const uint8_t ids[5] = {0xD6, 0xBD, 0xC6, 0xC7, 0xC8};
    before = Wram();
    for (int i = 0; i < 5; i++) {
      before[0x2400 + size_t(i)] = ids[i];
      // Counts run 2 to 6, so slot 1 holds three of item $BD.
      before[0x2500 + size_t(i)] = uint8_t(i + 2);
    }
    Put16(before, 0x2603, 100);
    after = before;
    after[0x2501] = 2;  // one of slot 1's three taken
    Put16(after, 0x2603, 150);
  }
  // Writes the images as they are now, so a test changes before and after first and then calls
  // this.
  Ran Run() {
    std::string a = QvTestWriteFile(dir.File("before.wram"), before);
    std::string b = QvTestWriteFile(dir.File("after.wram"), after);
    QvTestArgs args{"--itemtest", a.c_str(), b.c_str()};
    return RunCheck(kQvRunCheckItem, args);
  }
  std::vector<uint8_t> before, after;
};

TEST_F(ItemTest, PassesWhenUseMoveAndOrganizeAllPass) {
  Ran r = Run();
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out,
            "  USE item BD on char 00: hp 100 -> 150 (capture 150), bag match PASS\n"
            "  MOVE swap 0<->2 twice: PASS (involution)\n"
            "  MOVE swap 1<->3: PASS\n"
            "  ORGANIZE [D6 BD C6 C7 C8] -> [BD C6 C7 C8 D6 ] (exp BD C6 C7 C8 D6) PASS\n"
            "itemtest: PASS\n");
}

TEST_F(ItemTest, AUseThatMissesTheCapturesHpFailsTheWholeTest) {
  g_useHp = 49;
  Ran r = Run();
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("  USE item BD on char 00: hp 100 -> 149 (capture 150), bag match FAIL\n"), std::string::npos);
  // The later steps still run and pass after the failed use; one failure is enough for the final
  // FAIL.
  EXPECT_NE(r.out.find("  MOVE swap 1<->3: PASS\n"), std::string::npos);
  EXPECT_EQ(r.out.substr(r.out.size() - 15), "itemtest: FAIL\n");
}

TEST_F(ItemTest, ABagThatDiffersFromTheCaptureFailsTheUse) {
  // Slot 7 is unused in both images; a stray count there must still show as a bag difference.
  after[0x2507] = 9;
  Ran r = Run();
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("bag DIFF FAIL\n"), std::string::npos);
}

TEST_F(ItemTest, AnOrganizeThatLeavesTheOrderFails) {
  QvMenuServices m{};
  // A sort that moves nothing, so the ids stay in their first order.
  m.inventorySort = [](void*, QvWram*) {};
  QvMenuServicesSet(&m);
  Ran r = Run();
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("  ORGANIZE [D6 BD C6 C7 C8] -> [D6 BD C6 C7 C8 ] (exp BD C6 C7 C8 D6) FAIL\n"),
            std::string::npos)
      << r.out;
}

TEST_F(ItemTest, WithoutSlotsTheMenusOwnUseAndOrganizePass) {
  QvTestPartyTables tables;  // 189 ($BD) restores 50 HP; $C6-$C8 are consumables, $D6 in no range
  // Null takes the test's functions out, so the menus' own routines do the work.
  QvCheckServicesSet(nullptr);
  QvMenuServicesSet(nullptr);
  // The party is set alike in both images, so the use stays the only difference between them.
  for (std::vector<uint8_t>* b : {&before, &after}) {
    (*b)[0x2980] = 0x00;  // member 0 leads
    for (uint32_t e = 1; e < 9; e++) (*b)[0x2980 + e] = 0x80;
    Put16(*b, 0x2600 + 0x3F, 300);
    Put16(*b, 0x2600 + 0x05, 300);
  }
  Ran r = Run();
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out,
            "  USE item BD on char 00: hp 100 -> 150 (capture 150), bag match PASS\n"
            "  MOVE swap 0<->2 twice: PASS (involution)\n"
            "  MOVE swap 1<->3: PASS\n"
            "  ORGANIZE [D6 BD C6 C7 C8] -> [BD C6 C7 C8 D6 ] (exp BD C6 C7 C8 D6) PASS\n"
            "itemtest: PASS\n");
  EXPECT_EQ(notes.Count("NOT PORTED"), 0);
}

TEST_F(ItemTest, CapturesOfTheWrongSizeEndWithTwo) {
  // 131073 bytes: one too many is refused too.
  after.push_back(0);
  Ran r = Run();
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.out, "itemtest: FAIL (cannot read wram files)\n");
}

// ---- The title checks' inputs ----

TEST_F(RunChecks, SeqTimelineWithACountOfZeroPrintsNothingAndPasses) {
  // An explicit 0 is a valid count and does not fall back to the default of five.
  QvTestArgs args{"--seqtimeline", "1", "0"};
  Ran r = RunCheck(kQvRunCheckSeqTimeline, args);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "");
  // "-2" begins with '-': not taken, so the default five runs are played.
  QvTestArgs five{"--seqtimeline", "1", "-2"};
  r = RunCheck(kQvRunCheckSeqTimeline, five);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(Lines(r.out, "seqtimeline: entry 1 page "), 5) << r.out;
  EXPECT_EQ(notes.text, "");
}

TEST_F(RunChecks, SeqHdmaRefusesAMemoryImageOfTheWrongSize) {
  std::string path = QvTestWriteFile(dir.File("m.bin"), std::vector<uint8_t>(65535, 0));
  QvTestArgs args{"--seqhdma", path.c_str()};
  Ran r = RunCheck(kQvRunCheckSeqHdma, args);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "seqhdma: " + path + " is 65535 bytes, need 65536\n");
  // --boot starts with a dash, so it is not taken as the path and the name stays empty.
  QvTestArgs none{"--seqhdma", "--boot"};
  r = RunCheck(kQvRunCheckSeqHdma, none);
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "seqhdma: cannot open \n");
}

}  // namespace
