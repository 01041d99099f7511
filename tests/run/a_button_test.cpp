/*
 * Drives the A button handler with a press already registered and checks what it does to the text
 * box bytes in work RAM. Without an open box, a press either clears $0134 and $0135 from 0xFF or
 * looks for someone to talk to, not both at once. With a box waiting, the same two bytes at 0xFF
 * let the press advance, close or dismiss it. The input gate, a battle and the lock byte $0162
 * each hold the press back.
 */
#include "run/a_button.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "field/field_state.h"
#include "field/wram.h"
#include "run/text_box_host.h"
#include "support/temp_files.h"
#include "support/text_box_rig.h"

namespace {

class AButton : public testing::Test {
 protected:
  void SetUp() override {
    QvTestTextBoxReset();
    // Stays set between calls, so calling the handler twice in one test counts as two presses.
    rig.loop.edges.a = 1;
    rig.loop.playerObject = 0;
  }
  void TearDown() override { QvTestTextBoxReset(); }
  // Text 0 has five plain lines; text 1 is a choice whose form feed splits it into two segments.
  QvTestTextBoxRig rig{{{"L0\nL1\nL2\nL3\nL4", "Go?\f Yes\n No"}}};
};

TEST_F(AButton, ThePressThatClearsTheFFBytesDoesNotAlsoTalk) {
  QvTestEnv env("QV_ACTDBG", "1");
  QvTestNotes notes;
  rig.Poke(0x7E011F, 1);
  rig.Poke(0x7E0134, 0xFF);
  rig.Poke(0x7E0135, 0xFF);
  QvRunAButton(rig.run.get(), &rig.loop);
  EXPECT_EQ(rig.Ram(0x7E0134), 0);
  EXPECT_EQ(rig.Ram(0x7E0135), 0);
  EXPECT_EQ(notes.Count("candidates:"), 0);
  // The next press, with the bytes at 0, looks for someone to talk to.
  QvRunAButton(rig.run.get(), &rig.loop);
  EXPECT_EQ(notes.Count("[act f0] player(0,0) face=0 -> hit=-1. candidates:\n"), 1);
}

TEST_F(AButton, NothingHappensWhileTheGateForbidsTheLeadsInput) {
  rig.run->lead.leadInputAllowed = 0;
  rig.Poke(0x7E0134, 0xFF);
  rig.Poke(0x7E0135, 0xFF);
  QvRunAButton(rig.run.get(), &rig.loop);
  EXPECT_EQ(rig.Ram(0x7E0134), 0xFF);
}

TEST_F(AButton, InABattleTheFFBytesStay) {
  rig.loop.battle = 1;
  rig.Poke(0x7E0134, 0xFF);
  rig.Poke(0x7E0135, 0xFF);
  QvRunAButton(rig.run.get(), &rig.loop);
  EXPECT_EQ(rig.Ram(0x7E0134), 0xFF);
}

enum class Box { Plain, PlainLastPage, Choice, ChoiceLastSegment, HostMessage };

struct WaitCase {
  const char* name;
  Box box;
  uint8_t lock;     // $0162
  uint8_t bytes;    // $0134 and $0135 before the press
  uint8_t after;    // $0129 after the press
  uint8_t reveal;   // $0127 after the press (40 when dismissed)
  int32_t segment;  // the choice segment after the press
};

// GoogleTest picks this up to show a failing case by its name instead of its raw bytes.
void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

class AButtonWaiting : public AButton, public testing::WithParamInterface<WaitCase> {};

// Each case starts from $0129 = 7 and $0127 = 20. Afterwards 8 means the box moved on, 13 that it
// closed, and an unchanged 7 that the press was refused.
TEST_P(AButtonWaiting, AWaitingBoxAdvancesClosesOrIsDismissed) {
  const WaitCase& c = GetParam();
  QvRunTextBox& tb = rig.run->textBox;
  if (c.box == Box::HostMessage) {
    static const char kText[] = "Found it.";
    memcpy(tb.hostText, kText, sizeof kText);
    tb.hostLength = int32_t(sizeof kText - 1);
    tb.hostShown = 1;
  } else {
    const bool choice = c.box == Box::Choice || c.box == Box::ChoiceLastSegment;
    rig.Open(0, choice ? 1 : 0, 0, choice ? 1 : 0);
  }
  rig.Poke(0x7E0129, 7);
  rig.Poke(0x7E0127, 20);
  rig.Poke(0x7E0162, c.lock);
  QvRunTextPrepare(rig.run.get());
  QvRunTextPageState(rig.run.get());
  if (c.box == Box::PlainLastPage) tb.pageFirst = 4;
  if (c.box == Box::ChoiceLastSegment) tb.segment = 1;
  // Run again because the page or segment was just moved by hand; the press must see the state of
  // the new position.
  QvRunTextPageState(rig.run.get());
  ASSERT_EQ(tb.open, 1);
  rig.Poke(0x7E0134, c.bytes);
  rig.Poke(0x7E0135, c.bytes);
  QvRunAButton(rig.run.get(), &rig.loop);
  EXPECT_EQ(rig.Ram(0x7E0129), c.after);
  EXPECT_EQ(rig.Ram(0x7E0127), c.reveal);
  EXPECT_EQ(tb.segment, c.segment);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AButtonWaiting,
    testing::Values(WaitCase{"PlainMorePages", Box::Plain, 0, 0xFF, 8, 20, 0},
                    WaitCase{"PlainLastPage", Box::PlainLastPage, 0, 0xFF, 13, 40, 0},
                    WaitCase{"ChoiceLock", Box::Plain, 2, 0xFF, 7, 20, 0},
                    WaitCase{"BytesNotFF", Box::Plain, 0, 0, 7, 20, 0},
                    WaitCase{"ChoiceNextSegment", Box::Choice, 0, 0xFF, 8, 20, 1},
                    WaitCase{"ChoiceLastSegment", Box::ChoiceLastSegment, 0, 0xFF, 13, 40, 1},
                    WaitCase{"HostMessageCloses", Box::HostMessage, 0, 0xFF, 13, 20, 0}),
    [](const testing::TestParamInfo<WaitCase>& info) { return std::string(info.param.name); });

}  // namespace
