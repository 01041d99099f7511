// The dialogue window's state machine and the host's operations on it.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "field/dialogue_window.h"
#include "field/field_state.h"
#include "field/field_tick.h"
#include "field/vm.h"
#include "field/wram.h"
#include "support/op_run.h"
#include "support/temp_files.h"

namespace {

// Every test starts from SetUp's resets of the engine, the VM routes and the VM trace. They are
// reached without an argument and shared by the whole process, so a test that sets runAhead or
// hooks could otherwise colour the next one.
class DialogueWindow : public testing::Test {
 protected:
  QvTestNotes notes;
  void SetUp() override {
    QvFieldEngineReset();
    QvVmRoutesDefaults(QvVmRoutesGet());
    QvVmTraceTestReset();
  }
};

// One byte write. The address is the full one with its bank, so a test that indexes an image must
// first subtract kQvWramBase.
struct Poke {
  uint32_t addr;
  uint8_t v;
};

// One step from a known image. A byte left out of the after list must keep its value, because the
// test compares the whole image and not just the listed bytes.
struct StepCase {
  const char* name;
  std::vector<Poke> before;
  // These two words live in the field state and not in the image, so they can't be expressed as
  // pokes.
  int closedByHost, advancedByHost;
  std::vector<Poke> after;  // every byte the step changes
  // The expected reading of QvFieldDialogueContinued and the expected dialogueAdvancedByHost.
  // There is no column for dialogueClosedByHost, since the step must leave it 0 in every row.
  int continued, advancedAfter;
};

// Writes in list order, so a later poke to the same address wins.
void Apply(QvWram* w, const std::vector<Poke>& pokes) {
  for (const Poke& p : pokes) QvWramWrite8(w, p.addr, p.v);
}

// Each name starts with the state held in $0129. $0127 is the box's size, which grows and shrinks
// by 4 between 0 and 40: from 38 it is held to 40, not 42. $0126 is 1 for the top and 2 for the
// bottom. $0134 and $0135 form one counter with the low byte first, so 0x0100 counts down to
// 0x00FF. The speaker's height is read at $0A80 plus $012E, and 0x80 or more is the lower half;
// the row with 0x7F at $0A86 also sets $0A80 to 0x80 to prove that the offset is used.
const StepCase kSteps[] = {
    {"0 idle", {{0x7E0129, 0}, {0x7E0131, 3}}, 0, 0, {}, 0, 0},
    {"1 requested", {{0x7E0129, 1}, {0x7E0131, 7}, {0x7E0136, 0x81}}, 0, 0,
     {{0x7E0129, 2}, {0x7E0131, 0}, {0x7E0136, 1}}, 0, 0},
    {"2 opening", {{0x7E0129, 2}, {0x7E0131, 5}}, 0, 0, {{0x7E0129, 3}, {0x7E0131, 6}}, 0, 0},
    {"3 opening", {{0x7E0129, 3}, {0x7E0131, 0}}, 0, 0, {{0x7E0129, 4}, {0x7E0131, 1}}, 0, 0},
    {"4 opening, the counter wraps", {{0x7E0129, 4}, {0x7E0131, 0xFF}}, 0, 0, {{0x7E0129, 5}, {0x7E0131, 0}}, 0, 0},
    {"9 turning", {{0x7E0129, 9}, {0x7E0131, 0}}, 0, 0, {{0x7E0129, 10}, {0x7E0131, 1}}, 0, 0},
    {"10 turning", {{0x7E0129, 10}, {0x7E0131, 1}}, 0, 0, {{0x7E0129, 11}, {0x7E0131, 2}}, 0, 0},
    {"11 turning", {{0x7E0129, 11}, {0x7E0131, 2}}, 0, 0, {{0x7E0129, 12}, {0x7E0131, 3}}, 0, 0},
    {"5 grows by 4", {{0x7E0129, 5}, {0x7E0126, 2}, {0x7E0127, 8}}, 0, 0, {{0x7E0127, 12}}, 0, 0},
    {"5 reaches 40", {{0x7E0129, 5}, {0x7E0126, 1}, {0x7E0127, 36}}, 0, 0, {{0x7E0127, 40}, {0x7E0129, 6}}, 0, 0},
    {"5 grows at most 4", {{0x7E0129, 5}, {0x7E0126, 1}, {0x7E0127, 38}}, 0, 0, {{0x7E0127, 40}, {0x7E0129, 6}}, 0,
     0},
    {"5 at full size", {{0x7E0129, 5}, {0x7E0126, 2}, {0x7E0127, 40}}, 0, 0, {{0x7E0129, 6}}, 0, 0},
    {"5 places op C1's box at the top",
     {{0x7E0129, 5}, {0x7E0126, 0}, {0x7E0130, 1}, {0x7E0127, 9}, {0x7E0131, 3}, {0x7E0133, 7}, {0x7E0136, 1},
      {0x7E0215, 0}, {0x7E0134, 0x55}},
     0, 0, {{0x7E0126, 1}, {0x7E0127, 0}, {0x7E0131, 0}, {0x7E0133, 0}, {0x7E0136, 0}, {0x7E0215, 4}}, 0, 0},
    {"5 places op C2's box at the bottom whatever the speaker",
     {{0x7E0129, 5}, {0x7E0126, 0}, {0x7E0130, 2}, {0x7E012E, 0}, {0x7E0A80, 0x80}}, 0, 0,
     {{0x7E0126, 2}, {0x7E0215, 4}}, 0, 0},
    {"5 places the box above a speaker in the lower half",
     {{0x7E0129, 5}, {0x7E0126, 0}, {0x7E0130, 0}, {0x7E012E, 6}, {0x7E0A86, 0x80}}, 0, 0,
     {{0x7E0126, 1}, {0x7E0215, 4}}, 0, 0},
    {"5 places the box below a speaker in the upper half",
     {{0x7E0129, 5}, {0x7E0126, 0}, {0x7E0130, 0}, {0x7E012E, 6}, {0x7E0A86, 0x7F}, {0x7E0A80, 0x80}}, 0, 0,
     {{0x7E0126, 2}, {0x7E0215, 4}}, 0, 0},
    {"5 other styles follow the speaker", {{0x7E0129, 5}, {0x7E0126, 0}, {0x7E0130, 3}, {0x7E0A80, 0x80}}, 0, 0,
     {{0x7E0126, 1}, {0x7E0215, 4}}, 0, 0},
    {"6 printing", {{0x7E0129, 6}, {0x7E0134, 5}, {0x7E0127, 20}}, 0, 0, {}, 0, 0},
    {"6 forgets a stale host close", {{0x7E0129, 6}}, 1, 0, {}, 0, 0},
    {"7 armed waits for stop code 0", {{0x7E0129, 7}, {0x7E0162, 1}, {0x7E0215, 4}, {0x7E0164, 1}}, 0, 0, {}, 0, 0},
    {"7 armed starts choosing", {{0x7E0129, 7}, {0x7E0162, 1}, {0x7E0215, 0}, {0x7E0164, 2}, {0x7E0163, 9}}, 0, 0,
     {{0x7E0163, 2}, {0x7E0162, 2}}, 0, 0},
    {"7 choosing", {{0x7E0129, 7}, {0x7E0162, 2}, {0x7E0134, 5}}, 0, 0, {}, 0, 0},
    {"7 chosen closes", {{0x7E0129, 7}, {0x7E0162, 3}, {0x7E0134, 5}}, 0, 0, {{0x7E0129, 13}}, 0, 0},
    {"7 other choice states wait", {{0x7E0129, 7}, {0x7E0162, 4}, {0x7E0134, 5}}, 0, 0, {}, 0, 0},
    {"7 counts down", {{0x7E0129, 7}, {0x7E0134, 5}, {0x7E0215, 3}, {0x7E0216, 1}}, 0, 0, {{0x7E0134, 4}}, 0, 0},
    {"7 counts down across the byte", {{0x7E0129, 7}, {0x7E0134, 0x00}, {0x7E0135, 0x01}}, 0, 0,
     {{0x7E0134, 0xFF}, {0x7E0135, 0x00}}, 0, 0},
    {"7 a key wait stays", {{0x7E0129, 7}, {0x7E0134, 0xFF}, {0x7E0135, 0xFF}, {0x7E0215, 3}}, 0, 0, {}, 0, 0},
    {"7 a timed wait goes on printing", {{0x7E0129, 7}, {0x7E0215, 3}, {0x7E0216, 2}}, 0, 0, {{0x7E0129, 6}}, 1, 0},
    {"7 a wait without seconds closes", {{0x7E0129, 7}, {0x7E0215, 3}, {0x7E0216, 0}}, 0, 0, {{0x7E0129, 13}}, 0, 0},
    {"7 page code 9", {{0x7E0129, 7}, {0x7E0215, 9}}, 0, 0, {{0x7E0129, 8}}, 0, 0},
    {"7 page code 12", {{0x7E0129, 7}, {0x7E0215, 12}, {0x7E0131, 1}}, 0, 0, {{0x7E0129, 8}}, 0, 0},
    {"7 line code 5 inside the page", {{0x7E0129, 7}, {0x7E0215, 5}, {0x7E0131, 2}}, 0, 0, {{0x7E0129, 6}}, 0, 0},
    {"7 line code 8 on the last line", {{0x7E0129, 7}, {0x7E0215, 8}, {0x7E0131, 3}}, 0, 0, {{0x7E0129, 8}}, 0, 0},
    {"7 stop code 4 stays", {{0x7E0129, 7}, {0x7E0215, 4}}, 0, 0, {}, 0, 0},
    {"7 stop code 13 stays", {{0x7E0129, 7}, {0x7E0215, 13}}, 0, 0, {}, 0, 0},
    {"7 stop code 0 stays", {{0x7E0129, 7}, {0x7E0215, 0}}, 0, 0, {}, 0, 0},
    {"8 turns the page", {{0x7E0129, 8}, {0x7E0131, 2}, {0x7E0136, 0x81}}, 0, 0,
     {{0x7E0129, 9}, {0x7E0131, 0}, {0x7E0136, 1}}, 0, 0},
    {"8 after the host's advance", {{0x7E0129, 8}, {0x7E0131, 2}, {0x7E0136, 0x81}}, 0, 1, {}, 0, 0},
    {"12 resumes after a page code", {{0x7E0129, 12}, {0x7E0215, 10}, {0x7E0131, 2}}, 0, 0,
     {{0x7E0129, 6}, {0x7E0131, 0}}, 0, 0},
    {"12 resumes on the next line", {{0x7E0129, 12}, {0x7E0215, 6}, {0x7E0131, 1}}, 0, 0,
     {{0x7E0129, 6}, {0x7E0131, 2}}, 0, 0},
    {"12 line 3 wraps to 0", {{0x7E0129, 12}, {0x7E0215, 7}, {0x7E0131, 3}}, 0, 0, {{0x7E0129, 6}, {0x7E0131, 0}},
     0, 0},
    {"12 other codes keep the line", {{0x7E0129, 12}, {0x7E0215, 3}, {0x7E0131, 2}}, 0, 0, {{0x7E0129, 6}}, 0, 0},
    {"13 shrinks", {{0x7E0129, 13}, {0x7E0127, 40}, {0x7E0126, 1}}, 0, 0, {{0x7E0127, 36}}, 0, 0},
    {"13 closes from 4", {{0x7E0129, 13}, {0x7E0127, 4}, {0x7E0126, 2}, {0x7E0154, 0xFF}}, 0, 0,
     {{0x7E0127, 0}, {0x7E0129, 0}, {0x7E0126, 0}, {0x7E0154, 0xDF}}, 0, 0},
    {"13 closes from 7", {{0x7E0129, 13}, {0x7E0127, 7}, {0x7E0126, 1}, {0x7E0154, 0x20}}, 0, 0,
     {{0x7E0127, 0}, {0x7E0129, 0}, {0x7E0126, 0}, {0x7E0154, 0x00}}, 0, 0},
    {"13 closes from 2", {{0x7E0129, 13}, {0x7E0127, 2}, {0x7E0126, 1}}, 0, 0,
     {{0x7E0127, 0}, {0x7E0129, 0}, {0x7E0126, 0}}, 0, 0},
    {"13 after the host's close", {{0x7E0129, 13}, {0x7E0127, 40}, {0x7E0126, 1}}, 1, 0, {}, 0, 0},
    {"14 nothing", {{0x7E0129, 14}, {0x7E0127, 40}, {0x7E0131, 1}}, 0, 0, {}, 0, 0},
    {"255 nothing", {{0x7E0129, 255}, {0x7E0127, 40}, {0x7E0131, 1}}, 1, 1, {}, 0, 1},
};

// Compares the full image after one step, so a stray write anywhere fails the row as surely as a
// missing one.
TEST_F(DialogueWindow, EachStateChangesExactlyItsBytes) {
  for (const StepCase& c : kSteps) {
    SCOPED_TRACE(c.name);
    // A fresh run for each row keeps bytes poked by one row out of the next. The script itself is
    // not run here, only the window's step.
    QvTestOpRun t({0xB2});
    ASSERT_TRUE(t.s);
    QvWram* w = t.s->wram;
    Apply(w, c.before);
    t.s->dialogueClosedByHost = c.closedByHost;
    t.s->dialogueAdvancedByHost = c.advancedByHost;
    // The expectation is the image after the pokes and before the step, overlaid with the row's
    // changes. Taking it after the step would make the comparison prove nothing.
    std::vector<uint8_t> want = t.Image();
    for (const Poke& p : c.after) want[p.addr - kQvWramBase] = p.v;
    QvFieldDialogueStep(t.s);
    const std::vector<uint8_t> got = t.Image();
    for (size_t i = 0; i < want.size(); i++)
      EXPECT_EQ(int(got[i]), int(want[i])) << std::hex << "$" << (kQvWramBase + i);
    EXPECT_EQ(QvFieldDialogueContinued(t.s), c.continued);
    // The host's close is used up by any step, even in state 6 or 255 where it has no effect, so
    // it can't skip a later closing step.
    EXPECT_EQ(t.s->dialogueClosedByHost, 0);
    // The host's advance is used up in state 8; the row for state 255 shows that it stays set
    // there.
    EXPECT_EQ(t.s->dialogueAdvancedByHost, c.advancedAfter);
  }
}

// Walks the whole opening without poking between steps. States 1 to 4 take one step each and lead
// to 5, while $0131 is cleared by the first step and then counts 1, 2, 3.
TEST_F(DialogueWindow, ABoxInTheLowerHalfOpensAtTheTopAndReaches40After10GrowingSteps) {
  QvTestOpRun t({0xB2}, 4);
  ASSERT_TRUE(t.s);
  t.Set(0x7E0129, 1);
  // Style 0 lets the speaker's height choose the place. The height is found at $0A80 + 6, and 0x90
  // is at least 0x80, so the box goes to the top.
  t.Set(0x7E0130, 0);
  t.Set(0x7E012E, 6);
  t.Set(0x7E0A86, 0x90);
  for (int i = 0; i < 4; i++) QvFieldDialogueStep(t.s);
  EXPECT_EQ(t.Ram(0x7E0129), 5);
  EXPECT_EQ(t.Ram(0x7E0131), 3);
  // Placing takes a step of its own and sets the size to 0, so growth starts with the step after
  // it.
  QvFieldDialogueStep(t.s);  // placing
  EXPECT_EQ(t.Ram(0x7E0126), 1);
  EXPECT_EQ(t.Ram(0x7E0127), 0);
  // Nine steps give 4, 8 and so on up to 36, with the state still 5.
  for (int i = 1; i <= 9; i++) {
    QvFieldDialogueStep(t.s);
    EXPECT_EQ(t.Ram(0x7E0127), 4 * i);
    EXPECT_EQ(t.Ram(0x7E0129), 5);
  }
  // The tenth growing step goes from 36 to 40 and enters state 6 at once; no extra step is spent
  // at full size.
  QvFieldDialogueStep(t.s);
  EXPECT_EQ(t.Ram(0x7E0127), 40);
  EXPECT_EQ(t.Ram(0x7E0129), 6);
}

// A timed wait counts 15 steps for each second, so 2 seconds load 30 into $0134.
TEST_F(DialogueWindow, AWaitOfTwoSecondsCounts30Steps) {
  QvTestOpRun t({0xB2});
  ASSERT_TRUE(t.s);
  t.Set(0x7E0129, 6);
  QvFieldDialogueWait(t.s, 2);
  EXPECT_EQ(t.Ram(0x7E0129), 7);
  EXPECT_EQ(t.Ram(0x7E0215), 3);
  EXPECT_EQ(t.Ram(0x7E0216), 2);
  EXPECT_EQ(t.Ram16(0x7E0134), 30);
  // A timed wait leaves the 0x80 bit of $0136 clear, unlike a wait without seconds, which ends
  // with 0x81.
  EXPECT_EQ(t.Ram(0x7E0136), 1);
  // The thirtieth step brings the counter from 1 to 0 but stays in state 7, because the step that
  // counts down does not also leave the wait.
  for (int i = 0; i < 30; i++) {
    QvFieldDialogueStep(t.s);
    ASSERT_EQ(t.Ram(0x7E0129), 7) << i;
    EXPECT_EQ(QvFieldDialogueContinued(t.s), 0);
  }
  EXPECT_EQ(t.Ram16(0x7E0134), 0);
  // The 31st step finds the counter at 0 and goes back to printing. The continued flag describes
  // only the latest step, so the one after it clears the flag again.
  QvFieldDialogueStep(t.s);
  EXPECT_EQ(t.Ram(0x7E0129), 6);
  EXPECT_EQ(QvFieldDialogueContinued(t.s), 1);
  QvFieldDialogueStep(t.s);
  EXPECT_EQ(QvFieldDialogueContinued(t.s), 0);
}

// With 0 seconds nothing is loaded into the counter, so 0x1234 must survive, and $0136 gains the
// 0x80 bit.
TEST_F(DialogueWindow, AWaitWithoutSecondsStopsThePrinterAndKeepsTheCounter) {
  QvTestOpRun t({0xB2});
  ASSERT_TRUE(t.s);
  t.Set(0x7E0129, 6);
  t.Set16(0x7E0134, 0x1234);
  QvFieldDialogueWait(t.s, 0);
  EXPECT_EQ(t.Ram(0x7E0129), 7);
  EXPECT_EQ(t.Ram(0x7E0136), 0x81);
  EXPECT_EQ(t.Ram(0x7E0216), 0);
  EXPECT_EQ(t.Ram16(0x7E0134), 0x1234);
  // Seconds beyond a byte are held to 255.
  t.Set(0x7E0129, 6);
  // The held value is used for the counter too: 255 * 15 is 3825, not 1000 * 15.
  QvFieldDialogueWait(t.s, 1000);
  EXPECT_EQ(t.Ram(0x7E0216), 255);
  EXPECT_EQ(t.Ram16(0x7E0134), 255 * 15);
  // The earlier call left state 7, where a wait is ignored, so the state must go back to 6 for the
  // next call to count.
  t.Set(0x7E0129, 6);
  // Negative seconds act like 0 and do not wrap into a large byte.
  QvFieldDialogueWait(t.s, -3);
  EXPECT_EQ(t.Ram(0x7E0216), 0);
  EXPECT_EQ(t.Ram(0x7E0136), 0x81);
}

// Calls made in the wrong state must leave the image untouched, so a late or repeated call from
// the host or the printer can't disturb an opening or closing box.
TEST_F(DialogueWindow, WaitsAndStopsOnlyWhilePrintingAndAdvancesOnlyWhileWaiting) {
  for (uint8_t state : {0, 5, 6, 7, 8, 12, 13}) {
    SCOPED_TRACE(int(state));
    QvTestOpRun t({0xB2});
    ASSERT_TRUE(t.s);
    t.Set(0x7E0129, state);
    const std::vector<uint8_t> before = t.Image();
    // State 6 is left out for Wait and Stop, and state 7 for Advance below, since those are the
    // states in which the calls do take effect.
    if (state != 6) {
      QvFieldDialogueWait(t.s, 2);
      QvFieldDialogueStop(t.s, 9);
    }
    if (state != 7) QvFieldDialogueAdvance(t.s);
    EXPECT_TRUE(t.Image() == before);
    EXPECT_EQ(t.s->dialogueAdvancedByHost, 0);
  }
}

// A counter of 0xFFFF marks a key wait, which the step in state 7 does not count down. Codes 5 and
// 10 keep the counter as it was, here 7, so the window runs it out and goes on without a key.
TEST_F(DialogueWindow, AStopWaitsForAKeyExceptForCodes5And10) {
  struct Case {
    uint8_t code;
    uint16_t counter;
  };
  const Case cases[] = {{0, 0xFFFF}, {4, 0xFFFF}, {5, 0x0007}, {6, 0xFFFF}, {9, 0xFFFF}, {10, 0x0007}, {11, 0xFFFF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.code));
    QvTestOpRun t({0xB2});
    ASSERT_TRUE(t.s);
    t.Set(0x7E0129, 6);
    t.Set(0x7E0136, 1);
    t.Set16(0x7E0134, 7);
    QvFieldDialogueStop(t.s, c.code);
    EXPECT_EQ(t.Ram(0x7E0129), 7);
    // A stop adds the 0x80 bit to $0136 for every code listed, including the two that need no key.
    EXPECT_EQ(t.Ram(0x7E0136), 0x81);
    EXPECT_EQ(t.Ram(0x7E0215), c.code);
    EXPECT_EQ(t.Ram16(0x7E0134), c.counter);
  }
}

TEST_F(DialogueWindow, LineCodesMoveThePrintersLine) {
  struct Case {
    int32_t code;
    uint8_t before, after;
  };
  const Case cases[] = {{9, 2, 0}, {12, 3, 0}, {5, 0, 1}, {8, 2, 3}, {6, 3, 0}, {7, 5, 6},
                        {4, 2, 2}, {13, 2, 2}, {3, 1, 1}, {0, 1, 1}, {261, 1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    QvTestOpRun t({0xB2});
    ASSERT_TRUE(t.s);
    t.Set(0x7E0131, c.before);
    const std::vector<uint8_t> before = t.Image();
    QvFieldDialogueCode(t.s, c.code);
    EXPECT_EQ(t.Ram(0x7E0131), c.after);
    // Putting the line back lets one comparison of the whole image show that no other byte moved.
    t.Set(0x7E0131, c.before);
    EXPECT_TRUE(t.Image() == before);  // nothing else
  }
}

// The cursor $0163 runs from $0164 to $0165, both included, here 1 to 3. The arguments after the
// state are confirm, up and down.
TEST_F(DialogueWindow, UpAndDownWrapAroundTheOptionLines) {
  QvTestOpRun t({0xB2});
  ASSERT_TRUE(t.s);
  t.Set(0x7E0162, 2);
  t.Set(0x7E0164, 1);
  t.Set(0x7E0165, 3);
  t.Set(0x7E0163, 1);
  QvFieldDialogueInput(t.s, 0, 1, 0);
  EXPECT_EQ(t.Ram(0x7E0163), 3);  // up from the first line
  QvFieldDialogueInput(t.s, 0, 0, 1);
  EXPECT_EQ(t.Ram(0x7E0163), 1);  // down from the last line
  QvFieldDialogueInput(t.s, 0, 0, 1);
  EXPECT_EQ(t.Ram(0x7E0163), 2);
  QvFieldDialogueInput(t.s, 0, 1, 0);
  EXPECT_EQ(t.Ram(0x7E0163), 1);
  // Only the first of down, up, confirm counts.
  QvFieldDialogueInput(t.s, 1, 1, 1);
  // Down wins when all three are pressed: the cursor goes from 1 to 2 and the choice stays open in
  // state 2. Up likewise beats confirm in the next call.
  EXPECT_EQ(t.Ram(0x7E0163), 2);
  EXPECT_EQ(t.Ram(0x7E0162), 2);
  QvFieldDialogueInput(t.s, 1, 1, 0);
  EXPECT_EQ(t.Ram(0x7E0163), 1);
  EXPECT_EQ(t.Ram(0x7E0162), 2);
  // Confirm on its own moves $0162 to 3 and leaves the cursor in place, because the cursor is
  // still needed as the answer.
  QvFieldDialogueInput(t.s, 1, 0, 0);
  EXPECT_EQ(t.Ram(0x7E0162), 3);
  EXPECT_EQ(t.Ram(0x7E0163), 1);
  EXPECT_EQ(t.Ram(0x7E0166), 0);  // taken by the next input, not the confirm
}

// A first line of 0 is the edge case for an unsigned byte: 0 - 1 would read 255, yet the cursor
// must land on the last line, 2.
TEST_F(DialogueWindow, UpFromLineZeroGoesToTheLastLine) {
  QvTestOpRun t({0xB2});
  ASSERT_TRUE(t.s);
  t.Set(0x7E0162, 2);
  t.Set(0x7E0164, 0);
  t.Set(0x7E0165, 2);
  t.Set(0x7E0163, 0);
  QvFieldDialogueInput(t.s, 0, 1, 0);
  EXPECT_EQ(t.Ram(0x7E0163), 2);
}

// Outside state 2 of the choice the same call has two separate jobs: copying the cursor to $0166
// once the choice is made, and letting confirm end a wait by clearing $0134.
TEST_F(DialogueWindow, OutsideChoosingTheInputTakesTheAnswerAndClearsTheWait) {
  struct Case {
    uint8_t choice, cursor;
    int confirm;
    uint8_t answer, cursorAfter;
    uint16_t counter;
  };
  // The answer is taken for choice states 3 and 5 while the cursor is below 4. The cursor then
  // becomes 4, which marks it as taken, so repeated calls don't copy again. Confirm clears the
  // counter whenever a choice state is set, whether or not an answer was taken.
  const Case cases[] = {
      {0, 2, 1, 0x55, 2, 0x0030},  // no choice: nothing at all
      {1, 2, 0, 0x55, 2, 0x0030},  // armed: the cursor is not the answer yet
      {1, 2, 1, 0x55, 2, 0x0000},
      {3, 2, 0, 2, 4, 0x0030},
      {3, 2, 1, 2, 4, 0x0000},
      {3, 4, 0, 0x55, 4, 0x0030},  // taken already
      {3, 0x80, 0, 0x55, 0x80, 0x0030},
      {3, 0, 0, 0, 4, 0x0030},
      {5, 1, 1, 1, 4, 0x0000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.choice) << " " << int(c.cursor) << " " << c.confirm);
    QvTestOpRun t({0xB2});
    ASSERT_TRUE(t.s);
    t.Set(0x7E0162, c.choice);
    t.Set(0x7E0163, c.cursor);
    // 0x55 can't be mistaken for a line, so an untouched answer byte is told apart from a real
    // answer of 0.
    t.Set(0x7E0166, 0x55);
    t.Set16(0x7E0134, 0x30);
    QvFieldDialogueInput(t.s, c.confirm, 0, 0);
    EXPECT_EQ(t.Ram(0x7E0166), c.answer);
    EXPECT_EQ(t.Ram(0x7E0163), c.cursorAfter);
    EXPECT_EQ(t.Ram16(0x7E0134), c.counter);
    EXPECT_EQ(t.Ram(0x7E0162), c.choice);
  }
}

// The close moves to state 13 at once and sets a flag that makes the next step do nothing but
// clear it. The size therefore reads 40, then 36, then 32 over three steps.
TEST_F(DialogueWindow, AHostCloseDuringPrintingSkipsExactlyOneClosingStep) {
  QvTestOpRun t({0xB2});
  ASSERT_TRUE(t.s);
  t.Set(0x7E0129, 6);
  t.Set(0x7E0127, 40);
  QvFieldDialogueClose(t.s);
  EXPECT_EQ(t.Ram(0x7E0129), 13);
  EXPECT_EQ(t.s->dialogueClosedByHost, 1);
  QvFieldDialogueStep(t.s);
  EXPECT_EQ(t.Ram(0x7E0127), 40);
  EXPECT_EQ(t.s->dialogueClosedByHost, 0);
  QvFieldDialogueStep(t.s);
  EXPECT_EQ(t.Ram(0x7E0127), 36);
  QvFieldDialogueStep(t.s);
  EXPECT_EQ(t.Ram(0x7E0127), 32);
}

// Dismiss depends on dialogueUp and not on the state byte: in state 6 with no box up it changes
// nothing. With a box up it also forces the size from 12 to 40, so closing starts from full size.
TEST_F(DialogueWindow, DismissClosesFromFullSizeOnlyWhileABoxIsUp) {
  QvTestOpRun t({0xB2});
  ASSERT_TRUE(t.s);
  t.Set(0x7E0129, 6);
  t.Set(0x7E0127, 12);
  QvFieldDialogueDismiss(t.s);
  EXPECT_EQ(t.Ram(0x7E0129), 6);
  EXPECT_EQ(t.Ram(0x7E0127), 12);
  EXPECT_EQ(t.s->dialogueClosedByHost, 0);
  t.s->dialogueUp = 1;
  QvFieldDialogueDismiss(t.s);
  EXPECT_EQ(t.Ram(0x7E0129), 13);
  EXPECT_EQ(t.Ram(0x7E0127), 40);
  EXPECT_EQ(t.s->dialogueClosedByHost, 1);
}

TEST_F(DialogueWindow, ChooseCountsFromTheFirstOptionLine) {
  QvTestOpRun t({0xB2});
  ASSERT_TRUE(t.s);
  QvFieldState* s = t.s;
  s->dialogueUp = 1;
  s->choiceLines = 0x07;  // lines 1-3
  t.Set(0x7E0162, 2);
  t.Set(0x7E0129, 7);
  QvFieldDialogueChoose(s, 1);
  EXPECT_EQ(t.Ram(0x7E0163), 2);
  EXPECT_EQ(t.Ram(0x7E0162), 3);
  EXPECT_EQ(s->choiceAnswer, 2);
  // Choosing also dismisses the box, which gives state 13, size 40 and the host's close flag.
  EXPECT_EQ(t.Ram(0x7E0129), 13);
  EXPECT_EQ(t.Ram(0x7E0127), 40);
  EXPECT_EQ(s->dialogueClosedByHost, 1);

  // Without a choice state only the answer word; without lines the first is 0.
  t.Set(0x7E0162, 0);
  t.Set(0x7E0163, 9);
  // -1 stands for no option lines, so the first line counts as 0 and option 2 gives the answer 2.
  s->choiceLines = -1;
  QvFieldDialogueChoose(s, 2);
  EXPECT_EQ(t.Ram(0x7E0163), 9);
  EXPECT_EQ(t.Ram(0x7E0162), 0);
  EXPECT_EQ(s->choiceAnswer, 2);
}

// Advance ends even a key wait of 0xFFFF. The flag makes the next step hold state 8 and only clear
// the flag; the step after that turns the page as usual.
TEST_F(DialogueWindow, AdvanceAnswersAWaitAndTheNextStepLeavesThePageToTheHost) {
  QvTestOpRun t({0xB2});
  ASSERT_TRUE(t.s);
  t.Set(0x7E0129, 7);
  t.Set16(0x7E0134, 0xFFFF);
  QvFieldDialogueAdvance(t.s);
  EXPECT_EQ(t.Ram(0x7E0129), 8);
  EXPECT_EQ(t.s->dialogueAdvancedByHost, 1);
  QvFieldDialogueStep(t.s);
  EXPECT_EQ(t.Ram(0x7E0129), 8);
  EXPECT_EQ(t.s->dialogueAdvancedByHost, 0);
  QvFieldDialogueStep(t.s);
  EXPECT_EQ(t.Ram(0x7E0129), 9);
}

// While no box is up, all readings but the request's table and string give their empty values,
// even though the words behind them are filled in.
TEST_F(DialogueWindow, TheHostsReadingsFollowTheRequestWords) {
  QvTestOpRun t({0xB2});
  ASSERT_TRUE(t.s);
  QvFieldState* s = t.s;
  s->dialogueUp = 0;
  s->dialogueTable = 0x123456;
  s->dialogueString = 9;
  s->dialogueHasChoice = 1;
  s->dialogueObject = 3;
  s->dialogueOp = 0xC3;
  s->choiceLines = 0x0B;
  // -7 is no valid line, so it shows that a range reading which returns 0 leaves both outputs
  // alone.
  int32_t table = -1, string = -1, first = -7, last = -7;
  EXPECT_EQ(QvFieldDialogueRequest(s, &table, &string), 0);
  EXPECT_EQ(table, 0x123456);
  EXPECT_EQ(string, 9);
  EXPECT_EQ(QvFieldDialogueHasChoice(s), 0);
  EXPECT_EQ(QvFieldDialogueObject(s), -1);
  EXPECT_EQ(QvFieldDialogueOp(s), 0);
  EXPECT_EQ(QvFieldDialogueChoiceRange(s, &first, &last), 0);
  EXPECT_EQ(first, -7);
  EXPECT_EQ(QvFieldDialogueDone(s), 0);

  s->dialogueUp = 1;
  // Both outputs are optional, so a caller may ask only whether a box is up.
  EXPECT_EQ(QvFieldDialogueRequest(s, nullptr, nullptr), 1);
  EXPECT_EQ(QvFieldDialogueHasChoice(s), 1);
  EXPECT_EQ(QvFieldDialogueObject(s), 3);
  EXPECT_EQ(QvFieldDialogueOp(s), 0xC3);
  EXPECT_EQ(QvFieldDialogueChoiceRange(s, &first, &last), 1);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(last, 3);
  // The range needs both real option lines and the choice flag; the two checks here take away one
  // at a time.
  s->choiceLines = -1;
  EXPECT_EQ(QvFieldDialogueChoiceRange(s, &first, &last), 0);
  s->choiceLines = 0x0B;
  s->dialogueHasChoice = 0;
  EXPECT_EQ(QvFieldDialogueChoiceRange(s, &first, &last), 0);

  struct Done {
    uint8_t state;
    int done;
  };
  // With a box up, states 0 and 13 count as done: the host sees the end as soon as closing begins,
  // not when the box has vanished. State 14 does not count, so the test is not for 13 and above.
  for (const Done& d : {Done{0, 1}, Done{1, 0}, Done{6, 0}, Done{7, 0}, Done{12, 0}, Done{13, 1}, Done{14, 0}}) {
    t.Set(0x7E0129, d.state);
    EXPECT_EQ(QvFieldDialogueDone(s), d.done) << int(d.state);
  }
}

// Every call must accept a null state. The request then writes 0 to both outputs, where the
// earlier values of 5 would otherwise look like a real table and string.
TEST_F(DialogueWindow, NullStatesReadAsNoBox) {
  int32_t table = 5, string = 5, first = 5, last = 5;
  EXPECT_EQ(QvFieldDialogueRequest(nullptr, &table, &string), 0);
  EXPECT_EQ(table, 0);
  EXPECT_EQ(string, 0);
  EXPECT_EQ(QvFieldDialogueHasChoice(nullptr), 0);
  EXPECT_EQ(QvFieldDialogueObject(nullptr), -1);
  EXPECT_EQ(QvFieldDialogueOp(nullptr), 0);
  EXPECT_EQ(QvFieldDialogueChoiceRange(nullptr, &first, &last), 0);
  EXPECT_EQ(QvFieldDialogueDone(nullptr), 0);
  EXPECT_EQ(QvFieldDialogueContinued(nullptr), 0);
  QvFieldDialogueStep(nullptr);
  QvFieldDialogueWait(nullptr, 2);
  QvFieldDialogueStop(nullptr, 9);
  QvFieldDialogueCode(nullptr, 9);
  QvFieldDialogueAdvance(nullptr);
  QvFieldDialogueClose(nullptr);
  QvFieldDialogueDismiss(nullptr);
  QvFieldDialogueChoose(nullptr, 1);
  QvFieldDialogueInput(nullptr, 1, 1, 1);

  // A state without an image: the words stay, nothing is read or written.
  auto s = std::make_unique<QvFieldState>();
  s->dialogueUp = 1;
  s->dialogueClosedByHost = 1;
  // The close flag lives in the state, so the step uses it up even without an image.
  QvFieldDialogueStep(s.get());
  EXPECT_EQ(s->dialogueClosedByHost, 0);
  EXPECT_EQ(QvFieldDialogueDone(s.get()), 0);
  // Without an image Close and Choose do nothing at all, although dialogueUp is 1: no flag is set
  // and no answer is stored.
  QvFieldDialogueClose(s.get());
  QvFieldDialogueChoose(s.get(), 1);
  EXPECT_EQ(s->dialogueClosedByHost, 0);
  EXPECT_EQ(s->choiceAnswer, 0);
  QvFieldDialogueInput(s.get(), 1, 0, 0);
}

// The flag is kept apart for each state. A single shared flag would be cleared by the step of b
// and lose what the step of a reported.
TEST_F(DialogueWindow, TheContinuedFlagBelongsToTheStateThatWasStepped) {
  QvTestOpRun a({0xB2}), b({0xB2});
  ASSERT_TRUE(a.s && b.s);
  for (const QvTestOpRun* t : {&a, &b}) {
    t->Set(0x7E0129, 7);
    t->Set(0x7E0215, 3);
    t->Set(0x7E0216, 1);
  }
  QvFieldDialogueStep(a.s);
  EXPECT_EQ(QvFieldDialogueContinued(a.s), 1);
  b.Set(0x7E0129, 6);
  QvFieldDialogueStep(b.s);  // another state's step
  EXPECT_EQ(QvFieldDialogueContinued(a.s), 1);
  EXPECT_EQ(QvFieldDialogueContinued(b.s), 0);
  b.Set(0x7E0129, 7);
  QvFieldDialogueStep(b.s);
  EXPECT_EQ(QvFieldDialogueContinued(b.s), 1);
  QvFieldDialogueStep(a.s);
  EXPECT_EQ(QvFieldDialogueContinued(a.s), 0);
  EXPECT_EQ(QvFieldDialogueContinued(b.s), 1);
}

// Predicted steps on copies must not change what the real state reports, so the real flag is read
// again after each copy's step.
TEST_F(DialogueWindow, RunAheadStepsOnCopiesLeaveTheRealStatesFlagAlone) {
  QvTestOpRun real({0xB2});
  ASSERT_TRUE(real.s);
  real.Set(0x7E0129, 7);
  real.Set(0x7E0215, 3);
  real.Set(0x7E0216, 1);
  QvFieldDialogueStep(real.s);
  ASSERT_EQ(QvFieldDialogueContinued(real.s), 1);

  // Predicted ticks on copies at new addresses, each continuing its own
  // wait or clearing its own flag.
  QvFieldEngine* e = QvFieldEngineGet();
  // Holding pointers keeps every image and copy at its own address while the vectors grow, and all
  // stay alive so that no address is reused. The images are declared first and thus destroyed
  // after the copies that point to them.
  std::vector<std::unique_ptr<QvWram>> images;
  std::vector<std::unique_ptr<QvFieldState>> copies;
  for (int k = 0; k < 20; k++) {
    images.push_back(std::make_unique<QvWram>(*real.s->wram));
    copies.push_back(std::make_unique<QvFieldState>(*real.s));
    QvFieldState* c = copies.back().get();
    // The copied state still points to the real image, so it must be given its own before the poke
    // below, or that write would land in the real one. ownsWram is 0 because the images vector
    // owns the memory.
    c->wram = images.back().get();
    c->ownsWram = 0;
    // Every third copy, from k = 0 on, is printing and clears its flag; the others end a wait and
    // set theirs. So 7 of the 20 copies expect 0 and 13 expect 1.
    QvWramWrite8(c->wram, 0x7E0129, k % 3 ? 7 : 6);
    e->runAhead = 1;
    QvFieldDialogueStep(c);
    EXPECT_EQ(QvFieldDialogueContinued(c), k % 3 ? 1 : 0) << k;
    e->runAhead = 0;
    EXPECT_EQ(QvFieldDialogueContinued(real.s), 1) << k;
  }
  QvFieldDialogueStep(real.s);
  EXPECT_EQ(QvFieldDialogueContinued(real.s), 0);
}

// The hooks below ignore their first argument and work through these two globals, which the test
// sets before each tick.
int g_windowSteps = 0;
int g_transition = 0;
// Counts the call and still runs the real step, so the test can check both that the hook ran and
// that the window moved.
void CountStep(void*, QvFieldState* s) {
  g_windowSteps++;
  QvFieldDialogueStep(s);
}
int Transition(void*, const QvFieldState*) { return g_transition; }

// Each row changes one condition from the plain field phase. Whether the window steps and whether
// the buttons are collected are separate results: after a tile transfer only the first happens,
// and when a scroll starts only the second.
TEST_F(DialogueWindow, TheTickStepsTheWindowInTheNormalPhaseWhenNothingHoldsIt) {
  struct Case {
    const char* name;
    int suspended, phaseState;
    uint8_t r117, r138;
    int late, soundHold, transition, exitRequest, exitLatched;
    int stepped, collected;
  };
  const Case cases[] = {
      {"field phase", 0, 0, 0x00, 0, 0, 0, 0, 0, 0, 1, 1},
      {"suspended", 1, 0, 0x00, 0, 0, 0, 0, 0, 0, 0, 0},
      {"after a tile transfer", 0, 3, 0x00, 0, 0, 0, 0, 0, 0, 1, 0},
      {"tile transfer", 0, 2, 0x00, 0, 0, 0, 0, 0, 0, 0, 0},
      {"phase 1 held", 0, 1, 0x00, 0, 0, 0, 0, 0, 0, 0, 0},
      {"scripted scroll", 0, 0, 0x00, 1, 0, 0, 0, 0, 0, 0, 0},
      {"scroll starting", 0, 0, 0x20, 0, 0, 0, 0, 0, 0, 0, 1},
      {"late-line hold", 0, 0, 0x00, 0, 1, 0, 0, 0, 0, 0, 0},
      {"sound hold", 0, 0, 0x00, 0, 0, 2, 0, 0, 0, 0, 0},
      {"transition", 0, 0, 0x00, 0, 0, 0, 1, 0, 0, 0, 0},
      {"exit request", 0, 0, 0x00, 0, 0, 0, 0, 1, 0, 0, 0},
      {"exit latched", 0, 0, 0x00, 0, 0, 0, 0, 0, 1, 0, 0},
  };
  QvFieldTickHooks hooks{};
  hooks.dialogueStep = CountStep;
  hooks.transitionActive = Transition;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QvFieldTickHooksSet(&hooks);
    QvTestOpRun t({0xB2});
    ASSERT_TRUE(t.s);
    QvFieldState* s = t.s;
    s->suspended = c.suspended;
    s->phaseState = c.phaseState;
    s->lateLineHold = c.late;
    s->soundHoldFrames = c.soundHold;
    s->exitRequest = c.exitRequest;
    s->exitLatched = c.exitLatched;
    g_transition = c.transition;
    t.Set(0x7E0117, c.r117);
    t.Set(0x7E0138, c.r138);
    // State 1 always leads to 2 in one step, so the state byte shows whether the window was
    // stepped.
    t.Set(0x7E0129, 1);
    t.Set(0x7E00F0, 0x41);
    t.Set(0x7E0151, 0x02);
    g_windowSteps = 0;
    QvFieldTick(s);
    EXPECT_EQ(g_windowSteps, c.stepped);
    EXPECT_EQ(t.Ram(0x7E0129), c.stepped ? 2 : 1);
    // Collecting merges $00F0 into $0151 by OR: 0x02 with 0x41 gives 0x43. The bit that was
    // already there must survive.
    EXPECT_EQ(t.Ram(0x7E0151), c.collected ? 0x43 : 0x02);
  }
  QvFieldTickHooksSet(nullptr);
}

// A frame of the field: the window's step, then the object's script.
int Frame(const QvTestOpRun& t) {
  // The window goes first so that the script sees this frame's state. That is why the script
  // resumes in the very frame that closes the box and not one later.
  QvFieldDialogueStep(t.s);
  return t.Step();
}

// Follows one choice through op, window, printer, buttons and back to the script, with the
// printer's stop and the buttons played by the test.
TEST_F(DialogueWindow, AChoiceBoxRunsFromTheOpThroughTheWindowBackToTheScript) {
  QvTestOpRun t({0xC0, 0x07, 0x06, 0xB2}, 2, 1);  // lines 1-2
  ASSERT_TRUE(t.s);
  QvFieldState* s = t.s;
  s->stringTable = 0x123456;
  // Object 1 has its height at $0A80 + 2. 0x10 is below 0x80, so the box is expected at the
  // bottom, which is 2 in $0126.
  t.Set(0x7E0A82, 0x10);  // the speaker stands in the upper half
  // All bits set make it visible that closing clears just 0x20 here, leaving 0xDF. The 0x99 below
  // likewise shows that the answer is really written.
  t.Set(0x7E0154, 0xFF);
  t.Set(0x7F0A82, 0x99);

  EXPECT_EQ(t.Step(), 1);
  int32_t table = 0, string = 0, first = -1, last = -1;
  EXPECT_EQ(QvFieldDialogueRequest(s, &table, &string), 1);
  EXPECT_EQ(table, 0x123456);
  EXPECT_EQ(string, 7);
  EXPECT_EQ(QvFieldDialogueHasChoice(s), 1);
  EXPECT_EQ(QvFieldDialogueObject(s), 1);
  EXPECT_EQ(QvFieldDialogueOp(s), 0xC0);
  EXPECT_EQ(QvFieldDialogueChoiceRange(s, &first, &last), 1);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 2);
  EXPECT_EQ(QvFieldDialogueDone(s), 0);

  // Opening: four steps, the placing step, ten growing steps.
  int frames = 0;
  while (t.Ram(0x7E0129) != 6 && frames < 100) {
    EXPECT_EQ(Frame(t), 1);
    // The script stays on the op while the box is open and does not move past its operands.
    EXPECT_EQ(t.Ip(), t.at);
    frames++;
  }
  EXPECT_EQ(frames, 15);
  EXPECT_EQ(t.Ram(0x7E0126), 2);
  EXPECT_EQ(t.Ram(0x7E0127), 40);

  // The printer reaches the options and stops with code 0.
  QvFieldDialogueStop(s, 0);
  EXPECT_EQ(t.Ram(0x7E0129), 7);
  // With stop code 0 the armed choice opens in this step, and the cursor starts on the first
  // option line, 1.
  EXPECT_EQ(Frame(t), 1);
  EXPECT_EQ(t.Ram(0x7E0162), 2);
  EXPECT_EQ(t.Ram(0x7E0163), 1);
  QvFieldDialogueInput(s, 0, 0, 1);
  EXPECT_EQ(t.Ram(0x7E0163), 2);
  QvFieldDialogueInput(s, 0, 0, 1);
  EXPECT_EQ(t.Ram(0x7E0163), 1);
  QvFieldDialogueInput(s, 0, 1, 0);
  EXPECT_EQ(t.Ram(0x7E0163), 2);
  QvFieldDialogueInput(s, 1, 0, 0);
  EXPECT_EQ(t.Ram(0x7E0162), 3);
  // This step only changes from 7 to 13. The size is still 40 afterwards, so the count of closing
  // frames starts from full size.
  EXPECT_EQ(Frame(t), 1);
  EXPECT_EQ(t.Ram(0x7E0129), 13);
  EXPECT_EQ(QvFieldDialogueDone(s), 1);

  // Closing, with the buttons read each frame: the answer goes to $0166.
  frames = 0;
  int ran = 1;
  while (ran == 1 && frames < 100) {
    QvFieldDialogueInput(s, 0, 0, 0);
    ran = Frame(t);
    frames++;
  }
  // The size falls from 40 to 0 by 4 a frame, and the script goes on in the tenth.
  EXPECT_EQ(frames, 10);
  EXPECT_EQ(t.Ram(0x7E0166), 2);
  EXPECT_EQ(t.Ram(0x7E0163), 4);
  EXPECT_EQ(t.Ram(0x7E0129), 0);
  EXPECT_EQ(t.Ram(0x7E0126), 0);
  EXPECT_EQ(t.Ram(0x7E0154), 0xDF);
  EXPECT_EQ(t.Ip(), t.at + 3);
  EXPECT_EQ(s->objects[1].choiceResult, 2);
  EXPECT_EQ(t.Ram(0x7F0A82), 2);
  EXPECT_EQ(t.Ram(0x7E0162), 0);
  EXPECT_EQ(s->choiceAnswer, -1);
  EXPECT_EQ(t.Ram(0x7F0A02), 0);
  EXPECT_EQ(s->vm[1].busy, 0);
  EXPECT_EQ(QvFieldDialogueRequest(s, nullptr, nullptr), 0);
  EXPECT_EQ(QvFieldDialogueObject(s), -1);
  // The state byte is 0, which counts as done while a box is up, but the script has taken the box
  // down, so the reading is 0 again.
  EXPECT_EQ(QvFieldDialogueDone(s), 0);
}

// The host answers in place of the buttons, yet the input call must still run each frame, because
// it moves the chosen line from the cursor to the answer byte.
TEST_F(DialogueWindow, AHostChoiceDismissesTheBoxAndTheInputDeliversIt) {
  QvTestOpRun t({0xC3, 0x02, 0x07, 0xB2});  // lines 1-3
  ASSERT_TRUE(t.s);
  QvFieldState* s = t.s;
  // 0x80 is the smallest height that counts as the lower half, so the box is expected at the top.
  t.Set(0x7E0A80, 0x80);  // the speaker stands in the lower half
  EXPECT_EQ(t.Step(), 1);
  while (t.Ram(0x7E0129) != 6) ASSERT_EQ(Frame(t), 1);
  EXPECT_EQ(t.Ram(0x7E0126), 1);
  QvFieldDialogueStop(s, 0);
  EXPECT_EQ(Frame(t), 1);
  ASSERT_EQ(t.Ram(0x7E0162), 2);
  QvFieldDialogueChoose(s, 2);  // the third option: line 3
  EXPECT_EQ(s->choiceAnswer, 3);
  EXPECT_EQ(t.Ram(0x7E0129), 13);
  int frames = 0, ran = 1;
  while (ran == 1 && frames < 100) {
    QvFieldDialogueInput(s, 0, 0, 0);
    ran = Frame(t);
    frames++;
  }
  EXPECT_EQ(frames, 11);  // the host's close takes the first step
  // The script receives the line number 3 and not the option index 2 that the host passed, and
  // choiceAnswer goes back to -1 once it is delivered.
  EXPECT_EQ(s->objects[0].choiceResult, 3);
  EXPECT_EQ(t.Ram(0x7F0A80), 3);
  EXPECT_EQ(s->choiceAnswer, -1);
}

}  // namespace
