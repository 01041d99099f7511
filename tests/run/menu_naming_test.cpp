// The naming screen's step over a synthetic letter grid: the cursor's moves
// and wraps, typing up to five letters, backspace, the name's acceptance and
// its refusals, the prompt, and the battle-mode page with its fade-out.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "audio/sound_mailbox.h"
#include "field/field_state.h"
#include "field/wram.h"
#include "menu/menu_rules.h"
#include "menu/menu_services.h"
#include "run/menu_screens2.h"
#include "run/menu_shell.h"
#include "tests/support/menu_rig.h"

namespace {

// The tests drive the naming screen's step against a letter grid placed in an otherwise zero ROM
// buffer, and check the edit record, the name entries in work RAM and the sound lines. NamingRig
// lends the buffer to the shared field engine, arms $0D17 and loads member 2's name into the run's
// namingEdit, which n points to. Typing goes through the held pad, while accepting a name and
// dismissing the prompt depend on the newly pressed bits that Frame stores at $00F0 and $00F1. The
// value of namingSub selects whether a frame runs the grid, the prompt or the battle-mode page.
constexpr int32_t kRomBytes = 4 * 1024 * 1024;
constexpr uint8_t kA = 160;  // 'A'; the grid holds 'A' + k in cell k of the first 26
constexpr uint8_t kBlank = 0xEF;
// Entries are six bytes apart: member 2 starts at 0x7E2C23 + 12 = 0x7E2C2F. The table holds
// members 0 to 7 and ends before 0x7E2C53.
constexpr uint32_t kNames = 0x7E2C23;

// The mode page's reveal must stop at these counts, 2 for row 0 and 3 for row 1.
int32_t Steps(void*, int32_t row) { return row == 0 ? 2 : 3; }

struct NamingRig : QvTestMenuRig {
  std::vector<uint8_t> rom = std::vector<uint8_t>(kRomBytes, 0);
  // Points into the base rig's run, so a test that replaces run must set it again.
  QvMenuNaming* n = &run->menu.namingEdit;

  NamingRig() {
    for (int k = 0; k < 26; k++) rom[0x3FC9AC + k] = uint8_t(kA + k);
    rom[0x3FC9AC + 79] = kBlank;  // the grid's last cell: a blank
    QvFieldEngineGet()->rom = rom.data();
    QvFieldEngineGet()->romLen = kRomBytes;
    QvMenuServices s{};
    s.atbSelectSteps = Steps;
    QvMenuServicesSet(&s);
    run->cl.headless = 1;
    run->menu.screen = kQvScreenNaming;
    run->menu.naming = 1;
    run->menu.namingMember = 2;
    run->menu.namingSub = kQvNamingGrid;
    QvMenuNamingLoad(n, w, 2);
    QvWramWrite8(w, 0x7E0D17, 1);  // armed: not the screen's first frame
  }
  // The engine outlives the rig and holds a bare pointer into rom, so it is cleared before the
  // vector is freed.
  ~NamingRig() {
    QvFieldEngineGet()->rom = nullptr;
    QvFieldEngineGet()->romLen = 0;
  }

  // One input frame, the throttle run out; $00F0 holds the newly pressed
  // buttons as the game's joypad routine leaves them.
  std::vector<std::string> Frame(uint16_t pad, uint8_t newly = 0, uint8_t newlyDirections = 0) {
    QvWramWrite8(w, 0x7E0D76, 0);
    QvWramWrite8(w, 0x7E00F0, newly);
    QvWramWrite8(w, 0x7E00F1, newlyDirections);
    Step(QvMenuScreenStep, pad);
    std::vector<std::string> out;
    std::istringstream in(printed);
    std::string line;
    // Keeps the lines that begin with the nine characters "namesfx: " and drops that prefix. Other
    // output, such as the atbselcfg line, has to be checked through printed.
    while (std::getline(in, line))
      if (line.rfind("namesfx: ", 0) == 0) out.push_back(line.substr(9));
    return out;
  }
  // Cell 25 becomes column 5, row 2. The empty frame comes first because A may still be held from
  // the previous Type, and a held A types nothing.
  void Type(int cell) {
    n->column = cell % 10;
    n->row = cell / 10;
    Frame(0);
    Frame(kQvPadA);
  }
  // Clears the whole entry first, so a short name is followed by zeros. Pass at most six codes; a
  // seventh would land in the next member's entry.
  void Entry(int member, std::initializer_list<uint8_t> codes) {
    uint32_t at = kNames + 6 * uint32_t(member);
    for (int i = 0; i < 6; i++) QvWramWrite8(w, at + uint32_t(i), 0);
    for (uint8_t c : codes) QvWramWrite8(w, at++, c);
  }
  std::vector<uint8_t> EntryBytes(int member) const {
    std::vector<uint8_t> out;
    for (uint32_t i = 0; i < 6; i++) out.push_back(QvWramRead8(w, kNames + 6 * uint32_t(member) + i));
    return out;
  }
  // Takes five characters whatever the length, so unused places show as spaces: "C    " after one
  // letter.
  std::string Text() const { return std::string(n->text, 5); }
};

using Lines = std::vector<std::string>;
const char* kPosted0 = " -> cmd=18 id=00 pan=80 posted";

struct MoveCase {
  int32_t column, row;
  uint16_t pad;
  int32_t toColumn, toRow;
};

// Both axes move in one frame with a single sound: Up and Left from column 3, row 5 give column 2,
// row 4. A fresh rig for each case keeps the held buttons of one out of the next.
TEST(Naming, TheCursorMovesAndWrapsOverTheTenByEightGrid) {
  const MoveCase cases[] = {{0, 0, kQvPadLeft, 9, 0}, {9, 3, kQvPadRight, 0, 3}, {4, 0, kQvPadUp, 4, 7},
                            {4, 7, kQvPadDown, 4, 0}, {3, 5, kQvPadRight, 4, 5}, {3, 5, kQvPadUp | kQvPadLeft, 2, 4}};
  for (const MoveCase& c : cases) {
    NamingRig rig;
    rig.n->column = c.column;
    rig.n->row = c.row;
    EXPECT_EQ(rig.Frame(c.pad), Lines{std::string("cursor") + kPosted0}) << c.column << "," << c.row;
    EXPECT_EQ(rig.n->column, c.toColumn);
    EXPECT_EQ(rig.n->row, c.toRow);
  }
}

TEST(Naming, TypingFillsTheNameAndASixthLetterReplacesTheFifth) {
  NamingRig rig;
  rig.n->column = 2;
  EXPECT_EQ(rig.Frame(kQvPadA), Lines{std::string("type") + kPosted0});
  EXPECT_EQ(rig.n->length, 1);
  EXPECT_EQ(rig.n->codes[0], kA + 2);
  EXPECT_EQ(rig.Text(), "C    ");
  for (int cell : {0, 1, 3, 4}) rig.Type(cell);
  EXPECT_EQ(rig.Text(), "CABDE");
  // The name is already full, so the length stays at 5 and Z takes the place of E. The sixth code
  // stays 0xFF and the text keeps its terminator.
  rig.Type(25);  // 'Z'
  EXPECT_EQ(rig.n->length, 5);
  EXPECT_EQ(rig.Text(), "CABDZ");
  EXPECT_EQ(rig.n->codes[4], kA + 25);
  EXPECT_EQ(rig.n->codes[5], 0xFF);
  EXPECT_EQ(rig.n->text[5], 0);
}

TEST(Naming, TheGridsFirstFrameIgnoresAAndB) {
  NamingRig rig;
  QvWramWrite8(rig.w, 0x7E0D17, 0);
  EXPECT_TRUE(rig.Frame(kQvPadA | kQvPadB).empty());
  EXPECT_EQ(rig.n->length, 0);
  EXPECT_EQ(QvWramRead8(rig.w, 0x7E0D17), 1);
}

TEST(Naming, BackspaceAtZeroIsSilentAndOtherwiseEmptiesTheLastPlace) {
  NamingRig rig;
  EXPECT_EQ(rig.Frame(kQvPadB), Lines{"backspace-at-0 -> SILENT (no post)"});
  // The silent line is printed without a post being counted.
  EXPECT_EQ(QvSoundPostStatsGet()->namePosts, 0);
  rig.Type(0);
  rig.Type(1);
  rig.Frame(0);
  EXPECT_EQ(rig.Frame(kQvPadB), Lines{std::string("backspace") + kPosted0});
  EXPECT_EQ(rig.n->length, 1);
  EXPECT_EQ(rig.n->codes[1], 0xFF);
  EXPECT_EQ(rig.Text(), "A    ");
}

// The typed codes are EF A0 A1 EF, and A0 A1 is what gets stored. The old name had three letters,
// so the zero in the third byte shows that nothing of it is left behind.
TEST(Naming, StartAcceptsTheNameWithoutItsLeadingAndTrailingBlanks) {
  NamingRig rig;
  rig.Entry(2, {kA + 2, kA + 17, kA + 14});  // the member's old name
  for (int cell : {79, 0, 1, 79}) rig.Type(cell);  // " AB "
  EXPECT_EQ(rig.Frame(0, 0x01), Lines{"accept -> SILENT (no post)"});
  EXPECT_EQ(rig.EntryBytes(2), (std::vector<uint8_t>{kA, kA + 1, 0, 0, 0, 0}));
  EXPECT_STREQ(QvFieldPartyName(2), "AB");
  EXPECT_EQ(rig.run->menu.closeRequest, 1);
}

// The old entry equals the typed name, yet it is no duplicate, since the member's entry is cleared
// before the names are compared.
TEST(Naming, TheMembersOwnPreviousNameIsAccepted) {
  NamingRig rig;
  rig.Entry(2, {kA, kA + 1});
  rig.Type(0);
  rig.Type(1);
  EXPECT_EQ(rig.Frame(0, 0x01), Lines{"accept -> SILENT (no post)"});
  EXPECT_EQ(rig.EntryBytes(2), (std::vector<uint8_t>{kA, kA + 1, 0, 0, 0, 0}));
}

TEST(Naming, AnEmptyOrBlankNameIsRefusedSilently) {
  for (int blanks : {0, 2}) {
    NamingRig rig;
    rig.Entry(2, {kA + 7});
    QvFieldPartyNameSet(2, "H");
    for (int i = 0; i < blanks; i++) rig.Type(79);
    EXPECT_EQ(rig.Frame(0, 0x01), Lines{"reject-empty -> SILENT (no post)"}) << blanks;
    EXPECT_EQ(rig.run->menu.closeRequest, 0);
    EXPECT_EQ(rig.EntryBytes(2)[0], 0);  // the member's entry is cleared before the checks
    // The party name is a separate copy and keeps its old value when the name is refused.
    EXPECT_STREQ(QvFieldPartyName(2), "H");
  }
}

TEST(Naming, AnotherMembersNameIsRefusedWithTheBuzz) {
  NamingRig rig;
  rig.Entry(5, {kA, kA + 1, kA + 2, kA + 3, kA + 4, 0});
  for (int cell : {0, 1, 2, 3, 4}) rig.Type(cell);
  EXPECT_EQ(rig.Frame(0, 0x01), Lines{"reject-duplicate -> cmd=18 id=01 pan=80 posted"});
  EXPECT_EQ(rig.run->menu.closeRequest, 0);
  // A name that only starts like it is another name.
  rig.Entry(5, {kA, kA + 1, kA + 2});
  // The edit survived the refusal: ABCDE is still typed and now differs from the other member's
  // ABC. No release is needed, as Frame writes the newly pressed bits itself.
  EXPECT_EQ(rig.Frame(0, 0x01), Lines{"accept -> SILENT (no post)"});
}

// An entry for member 9 would start at 0x7E2C23 + 54 = 0x7E2C59, inside the range filled with
// 0x5C. The name is still accepted and the screen closes.
TEST(Naming, AMemberPastTheNameTableWritesNoEntry) {
  NamingRig rig;
  rig.run->menu.namingMember = 9;
  for (uint32_t a = 0x7E2C53; a < 0x7E2C63; a++) QvWramWrite8(rig.w, a, 0x5C);  // gold and what follows
  rig.Type(0);
  EXPECT_EQ(rig.Frame(0, 0x01), Lines{"accept -> SILENT (no post)"});
  for (uint32_t a = 0x7E2C53; a < 0x7E2C63; a++) EXPECT_EQ(QvWramRead8(rig.w, a), 0x5C) << std::hex << a;
  EXPECT_EQ(rig.run->menu.closeRequest, 1);
}

TEST(Naming, EachRunsShellRecordKeepsItsOwnEdit) {
  NamingRig rig;
  rig.Type(0);  // 'A' into the first run's name
  // Moved out and not destroyed, so that the first run's edit can be read after the second has
  // typed.
  std::unique_ptr<QvRun> first = std::move(rig.run);
  rig.run.reset(new QvRun{});
  QvMenuShellReset(&rig.run->menu, rig.savedField.data(), rig.savedMenu.data());
  rig.run->menu.screen = kQvScreenNaming;
  rig.run->menu.naming = 1;
  rig.run->menu.namingMember = 2;
  rig.run->menu.namingSub = kQvNamingGrid;
  rig.n = &rig.run->menu.namingEdit;
  QvMenuNamingLoad(rig.n, rig.w, 2);
  rig.Type(1);  // 'B' into the second's
  EXPECT_EQ(rig.Text(), "B    ");
  EXPECT_EQ(rig.n->length, 1);
  EXPECT_EQ(std::string(first->menu.namingEdit.text, 5), "A    ");
  EXPECT_EQ(first->menu.namingEdit.length, 1);
}

// Loading stops at the first zero: C, R, O give length 3 and the A behind the gap is ignored.
// Member 8 has no entry in the table and loads as an empty name.
TEST(Naming, TheNameIsLoadedFromTheMembersEntry) {
  NamingRig rig;
  rig.Entry(4, {kA + 2, kA + 17, kA + 14, 0, kA});
  QvMenuNamingLoad(rig.n, rig.w, 4);
  EXPECT_EQ(rig.n->length, 3);
  EXPECT_EQ(rig.Text(), "CRO  ");
  EXPECT_EQ(rig.n->codes[3], 0xFF);
  QvMenuNamingLoad(rig.n, rig.w, 8);
  EXPECT_EQ(rig.n->length, 0);
}

TEST(Naming, AnyNewPressDismissesThePrompt) {
  NamingRig rig;
  rig.run->menu.namingSub = kQvNamingPrompt;
  rig.n->promptTimer = 40;
  EXPECT_TRUE(rig.Frame(kQvPadA).empty());  // held, not newly pressed
  EXPECT_EQ(rig.run->menu.namingSub, kQvNamingPrompt);
  // A direction, reported in $00F1 and not $00F0, dismisses the prompt as well.
  EXPECT_EQ(rig.Frame(0, 0, 0x04), Lines{std::string("prompt-dismiss") + kPosted0});
  EXPECT_EQ(rig.run->menu.namingSub, kQvNamingGrid);
  EXPECT_EQ(QvWramRead8(rig.w, 0x7E0D13), 29);
  EXPECT_EQ(rig.n->promptTimer, 0);
  EXPECT_EQ(rig.n->length, 0);  // the dismissing press types nothing
}

TEST(Naming, TheModePagesRowRevealsAndItsChoiceSetsTheModeAndFades) {
  for (int32_t row : {0, 1}) {
    NamingRig rig;
    QvMenuShellState& m = rig.run->menu;
    m.namingSub = kQvNamingModePage;
    m.brightness = 15;
    m.openCounter = 40;
    QvWramWrite8(rig.w, 0x7E0D17, 0);
    QvWramWrite8(rig.w, 0x7E2990, row == 0 ? 0x00 : 0x41);
    rig.Frame(row == 1 ? kQvPadDown : 0);
    EXPECT_EQ(rig.n->modeRow, row);
    EXPECT_EQ(QvSoundPostStatsGet()->rowPosts, row == 1 ? 1 : 0);
    EXPECT_EQ(QvWramRead8(rig.w, 0x7E0D77), row + 1);
    EXPECT_EQ(rig.n->revealStep, 0);
    // Five frames are more than either row needs, so a reveal that ran past its last step would
    // show.
    for (int f = 0; f < 5; f++) rig.Frame(0);
    EXPECT_EQ(rig.n->revealStep, row == 0 ? 2 : 3);  // up to the row's steps
    rig.Frame(kQvPadA);
    // Only bit 6 changes: row 0 turns 0x00 into 0x40, and row 1 turns 0x41 into 0x01 with bit 0
    // kept.
    EXPECT_EQ(QvWramRead8(rig.w, 0x7E2990), row == 0 ? 0x40 : 0x01);
    const std::string line = row == 0 ? "atbselcfg: row=0 2990=40 bit6=SET\n" : "atbselcfg: row=1 2990=01 bit6=CLEAR\n";
    EXPECT_EQ(rig.printed, line);
    EXPECT_EQ(m.fadeDirection, 1);
    // The fade takes 2 per frame and starts on the frame of the press: 15 - 2 = 13.
    EXPECT_EQ(m.brightness, 13);
    rig.Frame(kQvPadDown);  // no input while it fades
    EXPECT_EQ(rig.n->modeRow, row);
    EXPECT_EQ(m.brightness, 11);
    for (int f = 0; f < 4; f++) rig.Frame(0);  // 9, 7, 5, 3
    EXPECT_EQ(m.namingSub, kQvNamingModePage);
    rig.Frame(0);  // 1: below 3
    EXPECT_EQ(m.namingSub, kQvNamingModeLeave);
    EXPECT_EQ(m.brightness, 0);
    EXPECT_EQ(m.fadeDirection, 0);
    // The opening frame is counted from openCounter, set to 40 above.
    EXPECT_EQ(m.openFrame, 40 + QvMenuNmiHoldExtra() + 2);
  }
}

// The page waits for the value 2 in $0D17, so the 1 left by the grid does not let an A still held
// from typing choose a mode.
TEST(Naming, TheModePagesFirstFrameIgnoresA) {
  NamingRig rig;
  rig.run->menu.namingSub = kQvNamingModePage;
  QvWramWrite8(rig.w, 0x7E0D17, 1);  // left by the grid, not the page
  rig.Frame(kQvPadA);
  EXPECT_EQ(rig.run->menu.fadeDirection, 0);
  EXPECT_EQ(QvWramRead8(rig.w, 0x7E0D17), 2);
}

}  // namespace
