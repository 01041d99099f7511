#include "run/a_button.h"

#include <gtest/gtest.h>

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
    rig.loop.edges.a = 1;
    rig.loop.playerObject = 0;
  }
  void TearDown() override { QvTestTextBoxReset(); }
  QvTestTextBoxRig rig{{{"L0\nL1\nL2\nL3\nL4"}}};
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

struct WaitCase {
  const char* name;
  bool lastPage;  // the plain box is on its last page
  uint8_t lock;   // $0162
  uint8_t after;  // $0129 after the press
};

class AButtonWaiting : public AButton, public testing::WithParamInterface<WaitCase> {};

TEST_P(AButtonWaiting, AWaitingBoxAdvancesOrIsDismissed) {
  rig.Open(0, 0);
  rig.Poke(0x7E0129, 7);
  rig.Poke(0x7E0162, GetParam().lock);
  QvRunTextPrepare(rig.run.get());
  QvRunTextPageState(rig.run.get());
  if (GetParam().lastPage) {
    rig.run->textBox.pageFirst = 4;
    QvRunTextPageState(rig.run.get());
  }
  rig.Poke(0x7E0134, 0xFF);
  rig.Poke(0x7E0135, 0xFF);
  QvRunAButton(rig.run.get(), &rig.loop);
  EXPECT_EQ(rig.Ram(0x7E0129), GetParam().after) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Cases, AButtonWaiting,
                         testing::Values(WaitCase{"more pages", false, 0, 8}, WaitCase{"last page", true, 0, 13},
                                         WaitCase{"choice lock", false, 2, 7}));

}  // namespace
