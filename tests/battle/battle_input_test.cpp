/*
 * Follows pad input through its stages: the compose step builds the frame's pad word, the repeat
 * rule turns it into presses in $EE and $EF, the decoder reduces those to one menu input, and the
 * menu step acts on it. Most cases test one stage alone by writing what the stage before it would
 * leave. The mash cases run the whole input frame and judge it by the event it raises.
 */
#include "battle/battle_input.h"

#include <gtest/gtest.h>

#include <vector>

#include "battle/battle_frame.h"
#include "battle/battle_menus.h"
#include "battle/battle_script.h"
#include "battle/battle_wram.h"
#include "field/joypad.h"
#include "support/battle_frame_rig.h"
#include "support/temp_files.h"

namespace {

// The frames (1-based) on which the repeat rule hands the bits on, for a word
// held from frame 1 after an idle frame; $EE/$EF are cleared every frame.
std::vector<int> HandedOn(QvBattleFrameRig& rig, int frames, uint16_t word, uint16_t extra = 0, int extraAt = 0) {
  std::vector<int> out;
  QvBattlePadRepeat(rig.ctx.get(), 0);
  for (int f = 1; f <= frames; f++) {
    // The repeat rule only adds bits to these bytes. Without the clearing, the press of frame 1
    // would be read as handed on in every later frame.
    rig.Set(0xEE, 0);
    rig.Set(0xEF, 0);
    // extraAt of 0 means that the extra bits never join. Frames count from 1, so 0 is free for
    // that.
    const uint16_t now = uint16_t(word | (extraAt && f >= extraAt ? extra : 0));
    QvBattlePadRepeat(rig.ctx.get(), now);
    const uint16_t got = uint16_t(rig.Get(0xEE) | rig.Get(0xEF) << 8);
    // Only the bits of word are looked at, so a press of the extra button is not listed by itself.
    if (got & word) out.push_back(f);
  }
  return out;
}

TEST(BattlePadRepeat, HeldDirectionStepsOnThePressThenEveryFrameFromTheFifteenthHeldOver) {
  QvBattleFrameRig rig;
  const std::vector<int> got = HandedOn(rig, 19, 0x0800);
  EXPECT_EQ(got, (std::vector<int>{1, 16, 17, 18, 19}));
}

// The gaps are 1 + 24 = 25 and 25 + 24 = 49; the next repeat would fall on 73, past the 60 frames.
// Unlike a direction, the button never speeds up to every frame.
TEST(BattlePadRepeat, HeldConfirmRepeatsEveryTwentyFourFrames) {
  QvBattleFrameRig rig;
  const std::vector<int> got = HandedOn(rig, 60, 0x0080);
  EXPECT_EQ(got, (std::vector<int>{1, 25, 49}));
}

TEST(BattlePadRepeat, ConfirmPressedWhileADirectionRepeatsResetsTheCountdownToTwentyFour) {
  QvBattleFrameRig rig;
  // Up repeats every frame from 16; A joins on frame 20.
  const std::vector<int> got = HandedOn(rig, 50, 0x0800, 0x0080, 20);
  // The new press on frame 20 hands Up on once more and sets the countdown to 24, which gives 20 +
  // 24 = 44. Nothing follows up to frame 50, so the combined word does not return to repeating
  // every frame.
  std::vector<int> want = {1, 16, 17, 18, 19, 20, 44};
  EXPECT_EQ(got, want);
  EXPECT_EQ(QvBattleRd16(rig.w, 0xCC99), 0x0880);
}

// An idle call between two presses does not erase the first: $EF keeps 0x08 while $EE gains 0x80.
// $CC97 holds only the word of the latest call.
TEST(BattlePadRepeat, PressesAccumulateUntilTheNextPassClearsThem) {
  QvBattleFrameRig rig;
  QvBattlePadRepeat(rig.ctx.get(), 0x0800);
  QvBattlePadRepeat(rig.ctx.get(), 0x0000);
  QvBattlePadRepeat(rig.ctx.get(), 0x0080);
  EXPECT_EQ(rig.Get(0xEF), 0x08);
  EXPECT_EQ(rig.Get(0xEE), 0x80);
  EXPECT_EQ(QvBattleRd16(rig.w, 0xCC97), 0x0080);
}

TEST(BattlePadCompose, ScriptHoldsALetterFromTheBattleProperOnOrFromTheAbsoluteFrame) {
  QvTestEnv env("QV_BATTLE_SCRIPT", "a:10");
  QvBattleScriptTestReset();
  QvBattleFrameRig rig;
  const int32_t first = QvBattleSettleFrame(rig.ctx.get()) + 2;
  struct Case {
    int32_t frame, abs;
    uint16_t want;
  } cases[] = {
      {first - 1, 0, 0}, {first, 0, 0x80}, {first + 9, 0, 0x80}, {first + 10, 0, 0},
      {1, 1, 0x80},      {10, 1, 0x80},    {11, 1, 0},
  };
  for (const Case& c : cases) {
    rig.ctx->frame = c.frame;
    rig.ctx->battlePad = 0x0100;
    EXPECT_EQ(QvBattlePadCompose(rig.ctx.get(), 1, c.abs), 0x0100 | c.want) << c.frame << " abs " << c.abs;
  }
  rig.ctx->frame = first;
  EXPECT_EQ(QvBattlePadCompose(rig.ctx.get(), 0, 0), 0x0100) << "script off";
  QvBattleScriptTestReset();
}

TEST(BattlePadCompose, HeldInjectionActsAFrameLateWithItsLowNibbleMovedUp) {
  QvBattleFrameRig rig;
  // The low nibble 0xC moves to the top as 0xC000 and the high nibble stays as 0x30, which gives
  // 0xC030. The stored value is used up, so the second call gives 0.
  rig.ctx->holdPrev = 0x3C;
  EXPECT_EQ(QvBattlePadCompose(rig.ctx.get(), 0, 0), 0xC030);
  EXPECT_EQ(rig.ctx->holdPrev, 0);
  EXPECT_EQ(QvBattlePadCompose(rig.ctx.get(), 0, 0), 0);
}

// One seat open in the command list.
struct OpenSeat : ::testing::Test {
  QvBattleFrameRig rig;
  // $A6D9 to $A6DB list the ready seats, with 0xFF for none, and $A6DE counts them. $A6DD and
  // $95D5 both name the open seat. A case that adds a seat has to change the list and the count
  // together.
  void SetUp() override {
    rig.Set(0xA6D9, 0);
    rig.Set(0xA6DA, 0xFF);
    rig.Set(0xA6DB, 0xFF);
    rig.Set(0xA6DD, 0);
    rig.Set(0x95D5, 0);
    rig.Set(0xA6DE, 1);
  }
  QvBattleMenuInput Decode(uint8_t ee, uint8_t ef) {
    rig.Set(0xEE, ee);
    rig.Set(0xEF, ef);
    QvBattleMenuInput in;
    QvBattleInputDecode(&in, rig.ctx.get(), 0);
    return in;
  }
};

using BattleInputDecode = OpenSeat;

// Two pressed buttons still give one input. The bytes are cleared even when nothing matches, as in
// the last row, so an ignored press does not carry over into the next frame.
TEST_F(BattleInputDecode, TakesOnlyTheFirstMatchingInputAndClearsTheBytes) {
  struct Case {
    uint8_t ee, ef;
    int confirm, cancel, up, down, left, right;
  } cases[] = {
      {0x80, 0x08, 0, 0, 1, 0, 0, 0},  // up before confirm
      {0x80, 0x02, 0, 0, 0, 0, 1, 0},  // left before everything
      {0x80, 0x01, 0, 0, 0, 0, 0, 1},
      {0x80, 0x00, 1, 0, 0, 0, 0, 0},
      {0x08, 0x00, 0, 0, 0, 0, 0, 0},  // no cancel in the command list
  };
  for (const Case& c : cases) {
    const QvBattleMenuInput in = Decode(c.ee, c.ef);
    EXPECT_EQ(in.confirm, c.confirm) << int(c.ee) << "/" << int(c.ef);
    EXPECT_EQ(in.cancel, c.cancel);
    EXPECT_EQ(in.up, c.up);
    EXPECT_EQ(in.down, c.down);
    EXPECT_EQ(in.left, c.left);
    EXPECT_EQ(in.right, c.right);
    EXPECT_EQ(rig.Get(0xEE), 0);
    EXPECT_EQ(rig.Get(0xEF), 0);
  }
}

TEST_F(BattleInputDecode, TargetingReadsCancelFirstAndTheCycleOfItsArea) {
  rig.Set(0x9609, 1);
  rig.Set(0x960D, 15);
  // 0x88 presses confirm and cancel together and 0x04 adds a direction; cancel wins over both
  // here, whereas a direction comes before confirm in the command list.
  QvBattleMenuInput in = Decode(0x88, 0x04);
  EXPECT_EQ(in.cancel, 1);
  EXPECT_EQ(in.confirm, 0);
  EXPECT_EQ(in.cycle, -1);
  EXPECT_STREQ(in.cycleLabel, "230F");
  rig.Set(0x960D, 7);
  in = Decode(0x00, 0x01);
  // 0x01 means right in the command list but counts as down while a target is being chosen.
  EXPECT_EQ(in.down, 1);
  EXPECT_EQ(in.cycle, 0);
}

TEST_F(BattleInputDecode, NoOpenSeatOnlyClearsTheBytes) {
  rig.Set(0xEE, 0x80);
  rig.Set(0xEF, 0x08);
  QvBattleMenuInput in;
  QvBattleInputDecode(&in, rig.ctx.get(), -1);
  EXPECT_EQ(in.confirm + in.up, 0);
  EXPECT_EQ(rig.Get(0xEE), 0);
  EXPECT_EQ(rig.Get(0xEF), 0);
}

TEST_F(BattleInputDecode, QuickAttackKeyConfirmsAttackWhenCursorMemoryIsOn) {
  rig.Set(0xA0D4, 0x40);
  // The cursor starts away from entry 0, so finding 0 afterwards shows that the key moves it to
  // Attack as well as confirming.
  rig.Set(0x95DC, 2);
  const QvBattleMenuInput in = Decode(0x40, 0x00);
  EXPECT_EQ(in.confirm, 1);
  EXPECT_EQ(rig.Get(0x95DC), 0);
  EXPECT_EQ(rig.Get(0xA114), 1);
}

TEST_F(OpenSeat, MashPressesConfirmOnAnOpenSeatOnly) {
  rig.Set(0xAEC9, 0x10);
  rig.Set(0x96F8, 1);
  QvBattleInputFrame(rig.ctx.get(), 1, "live");
  EXPECT_EQ(rig.Get(0x9609), 1) << "Attack's target selection opened";
  EXPECT_STREQ(rig.ctx->eventName, "target-select");
  // A second rig without an open seat: the mash must not even leave a press in $EE.
  QvBattleFrameRig none;
  none.Set(0xA6DD, 0xFF);
  QvBattleInputFrame(none.ctx.get(), 1, "live");
  EXPECT_EQ(none.Get(0xEE), 0);
  EXPECT_EQ(none.Get(0x9609), 0);
}

// Neither window can accept a confirm here. Its refusal event is the proof that the mash reached
// it, and the second name appears cut to 15 characters.
TEST_F(OpenSeat, MashAlsoConfirmsInsideTheTechAndItemWindows) {
  QvBattleFill(rig.w, 0x94D0, 0x95D2 - 0x94D0, 0xFF);  // a built list without techs
  rig.ctx->techMenuOpen = 1;
  QvBattleInputFrame(rig.ctx.get(), 1, "live");
  EXPECT_STREQ(rig.ctx->eventName, "tech-grey-block") << "an empty row refuses the confirm";
  rig.ctx->techMenuOpen = 0;
  rig.ctx->itemMenuOpen = 1;
  QvBattleInputFrame(rig.ctx.get(), 1, "live");
  EXPECT_STREQ(rig.ctx->eventName, "item-count-bloc");
}

// The same right press is given twice. With one ready seat it has nowhere to go; once seat 2 is
// listed, the open seat moves from 0 to 2. $95DC + seat holds each seat's cursor, so seat 2 uses
// $95DE.
TEST_F(OpenSeat, LeftAndRightSwitchOnlyAmongReadySeats) {
  QvBattleMenuInput in{};
  in.right = 1;
  QvBattleMenuStep(rig.ctx.get(), 0, &in, "live");
  EXPECT_EQ(rig.Get(0xA6DD), 0) << "one ready seat stays open";
  rig.Set(0xA6DB, 2);
  rig.Set(0xA6DE, 2);
  rig.Set(0x95DC, 1);
  QvBattleMenuStep(rig.ctx.get(), 0, &in, "live");
  EXPECT_EQ(rig.Get(0xA6DD), 2);
  EXPECT_EQ(rig.Get(0x95D5), 2);
  EXPECT_EQ(rig.Get(0x95DE), 1) << "the new seat's cursor copies the previous one's";
  EXPECT_STREQ(rig.ctx->eventName, "ready-switch");
}

TEST(BattleActionHeadCopy, CopiesTheActingSeatAndTheActionBytes) {
  QvBattleFrameRig rig;
  rig.Set(0xB18B, 2);
  rig.Set(0xAED3, 0x11);
  rig.Set(0xAED4, 0x22);
  // A nonzero start value, so the 0 at the end shows that the copy clears this byte. The copied
  // bytes all differ, which would expose a swapped pair.
  rig.Set(0xAE90, 9);
  QvBattleActionHeadCopy(rig.ctx.get());
  EXPECT_EQ(rig.Get(0xAE91), 2);
  EXPECT_EQ(rig.Get(0xAE92), 0x11);
  EXPECT_EQ(rig.Get(0xAE93), 0x22);
  EXPECT_EQ(rig.Get(0xAE90), 0);
}

}  // namespace
