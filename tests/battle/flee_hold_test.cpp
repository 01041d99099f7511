/*
 * Checks button holds injected through the QV_HOLDBTN variable and the battle code that reacts to
 * them. The text is parsed into entries of mask, first frame and count, and the injection returns
 * the combined masks of the entries covering the context's current frame. The flee hold and the
 * hold countdown compare one frame with the one before, so their tests must call them in frame
 * order. A separate test covers the saving of target positions, and the last one runs the flee in
 * a whole battle.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "battle/battle_frame.h"
#include "battle/battle_module.h"
#include "battle/battle_wram.h"
#include "battle/screen_bits.h"
#include "support/battle_frame_rig.h"

namespace {

// Sets QV_HOLDBTN for one test and forgets it afterwards.
struct HoldBtn {
  // The reset must follow setenv: it drops the entries already read, so the next injection parses
  // the new value.
  explicit HoldBtn(const char* value) {
    setenv("QV_HOLDBTN", value, 1);
    QvBattleHoldBtnTestReset();
  }
  // Unsets before resetting, so a later test can't pick up this one's entries.
  ~HoldBtn() {
    unsetenv("QV_HOLDBTN");
    QvBattleHoldBtnTestReset();
  }
};

struct ParseCase {
  const char* text;
  int32_t kept;
  QvHoldBtnEntry first;  // the first entry kept, when any
};

// A bad entry is dropped alone and parsing goes on after the next comma: "zz,10@0:1" still yields
// the second entry. Blanks may come before a number but not between a number and its separator.
TEST(HoldBtnParse, KeepsWellFormedEntriesAndSkipsTheRest) {
  const ParseCase cases[] = {
      {"30@100:5", 1, {0x30, 100, 5}},
      {"0x30@100:5", 1, {0x30, 100, 5}},
      {" 3f@ 0: 1", 1, {0x3F, 0, 1}},  // blanks before each number, as scanf reads
      {"+30@+1:+2", 1, {0x30, 1, 2}},
      {"30@100:5junk", 1, {0x30, 100, 5}},  // text after the count is ignored
      {"FFFFFFFF@4294967295:4294967295", 1, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}},
      {"100000000@0:1", 1, {0xFFFFFFFF, 0, 1}},  // past 32 bits: saturated, not wrapped
      {"30@99999999999999999999:1", 1, {0x30, 0xFFFFFFFF, 1}},
      {"", 0, {}},
      {",,,", 0, {}},
      {"30", 0, {}},
      {"30@", 0, {}},
      {"30@100", 0, {}},
      {"30@100:", 0, {}},
      {"@100:5", 0, {}},
      {"g0@100:5", 0, {}},
      {"30@-1:5", 0, {}},
      {"30@100:-5", 0, {}},
      {"30@1x:5", 0, {}},
      {"30 @1:5", 0, {}},
      {"30@1 00:5", 0, {}},
      {"zz,10@0:1", 1, {0x10, 0, 1}},
  };
  for (const ParseCase& c : cases) {
    QvHoldBtnEntry out[kQvHoldBtnMax] = {};
    const int32_t n = QvBattleHoldBtnParse(c.text, out, kQvHoldBtnMax);
    EXPECT_EQ(n, c.kept) << c.text;
    // The first entry is compared only when one was both found and expected, since otherwise the
    // slot holds just its initial zeros.
    if (n && c.kept) {
      EXPECT_EQ(out[0].mask, c.first.mask) << c.text;
      EXPECT_EQ(out[0].first, c.first.first) << c.text;
      EXPECT_EQ(out[0].count, c.first.count) << c.text;
    }
  }
  // Null text counts as no entries, and the null output is then never written.
  EXPECT_EQ(QvBattleHoldBtnParse(nullptr, nullptr, kQvHoldBtnMax), 0);
}

TEST(HoldBtnParse, KeepsAtMostThirtyTwoEntries) {
  std::string text;
  // Entry i is "1@i:1" and covers frame i alone, so the injected bits show which entries were
  // kept.
  for (int i = 0; i < 40; i++) text += (i ? "," : "") + std::to_string(1) + "@" + std::to_string(i) + ":1";
  // Eight zeroed spare slots make a write past the limit visible instead of corrupting the stack.
  QvHoldBtnEntry out[kQvHoldBtnMax + 8] = {};
  EXPECT_EQ(QvBattleHoldBtnParse(text.c_str(), out, kQvHoldBtnMax), kQvHoldBtnMax);
  EXPECT_EQ(out[31].first, 31u);
  EXPECT_EQ(out[32].count, 0u);  // nothing written past the limit
  HoldBtn env(text.c_str());
  QvBattleContext ctx{};
  // The injection has the same limit: entry 31 still answers for frame 31, while the entry for
  // frame 32 was dropped.
  ctx.frame = 31;
  EXPECT_EQ(QvBattleHoldBtnInject(&ctx), 1);
  ctx.frame = 32;
  EXPECT_EQ(QvBattleHoldBtnInject(&ctx), 0);
}

TEST(HoldBtnInject, OrsTheMasksOfTheEntriesCoveringTheFrame) {
  // The first entry covers frames 100 to 104, and frame 102 adds 0x04 to 0x30 for 0x34. The
  // malformed "1x@3:3" is skipped, which is why frame 3 has no bits.
  HoldBtn env("30@100:5,1x@3:3,10@0:1,04@102:1");
  QvBattleContext ctx{};
  const struct {
    int32_t frame, bits;
  } cases[] = {{0, 0x10}, {1, 0}, {3, 0}, {99, 0}, {100, 0x30}, {102, 0x34}, {104, 0x30}, {105, 0}};
  for (const auto& c : cases) {
    ctx.frame = c.frame;
    EXPECT_EQ(QvBattleHoldBtnInject(&ctx), c.bits) << c.frame;
  }
}

TEST(HoldBtnInject, AnEntryEndingPast32BitsStillCoversItsFrames) {
  HoldBtn env("30@4294967290:100");
  QvBattleContext ctx{};
  ctx.frame = 0;
  EXPECT_EQ(QvBattleHoldBtnInject(&ctx), 0);  // first + count does not wrap to cover frame 0
  // As an unsigned 32-bit number -1 would be 4294967295, inside the entry's range, yet a negative
  // frame gets no bits.
  ctx.frame = -1;
  EXPECT_EQ(QvBattleHoldBtnInject(&ctx), 0);
}

TEST(HoldBtnInject, NothingWithoutTheSwitch) {
  unsetenv("QV_HOLDBTN");
  // Unsetting alone is not enough, because entries parsed earlier would stay in force until this
  // reset.
  QvBattleHoldBtnTestReset();
  QvBattleContext ctx{};
  ctx.frame = 5;
  EXPECT_EQ(QvBattleHoldBtnInject(&ctx), 0);
}

// A rig with shortcuts into it. The two pointers come after the rig because members are
// initialised in order and both read from it.
struct Hold {
  QvBattleFrameRig rig;
  QvBattleContext* ctx = rig.ctx.get();
  QvWram* w = rig.w;
  // Held frames counted so far; the frame that starts the hold is not among them.
  uint16_t Count() const { return QvBattleRd16(w, 0x99CF); }
  // Stays 0 until the count reaches 120, then goes up by one for each further held frame.
  uint16_t Flee() const { return QvBattleRd16(w, 0x99CD); }
  // One frame of the hold at frame f.
  void At(int32_t f, uint32_t input = 0, int32_t counting = 1) {
    ctx->frame = f;
    QvBattleFleeHold(ctx, input, counting);
  }
};

TEST(FleeHold, HeldFromFrameFMarksHoldThenCountsToTheThresholdOnce) {
  HoldBtn env("30@50:1000");
  Hold h;
  h.At(49);
  EXPECT_EQ(h.ctx->eventCount, 0);
  h.At(50);
  EXPECT_STREQ(h.ctx->eventName, "hold");
  EXPECT_EQ(h.Count(), 0);
  // The count is the distance from the starting frame: frame 51 gives 1 and frame 169 gives 119,
  // one short of the threshold.
  for (int32_t k = 1; k < 120; k++) {
    h.At(50 + k);
    ASSERT_EQ(h.Count(), k);
    ASSERT_EQ(h.Flee(), 0);
  }
  // Taken just before the threshold frame, so exactly one new event can be told from one per
  // frame.
  const int32_t events = h.ctx->eventCount;
  h.At(170);
  EXPECT_EQ(h.Count(), 120);
  EXPECT_EQ(h.Flee(), 1);
  EXPECT_STREQ(h.ctx->eventName, "threshold");
  EXPECT_EQ(h.ctx->eventCount, events + 1);
  h.At(171);
  h.At(172);
  EXPECT_EQ(h.Flee(), 3);
  EXPECT_EQ(h.ctx->eventCount, events + 1);  // "threshold" once
}

TEST(FleeHold, AReleaseMarksReleaseAndTheNextHoldStartsFromZero) {
  HoldBtn env("30@10:20,30@32:10");
  Hold h;
  for (int32_t f = 10; f < 30; f++) h.At(f);
  // The entry holds frames 10 to 29; frame 10 only marks the hold, leaving 19 to count.
  EXPECT_EQ(h.Count(), 19);
  h.At(30);
  EXPECT_STREQ(h.ctx->eventName, "release");
  EXPECT_EQ(h.Count(), 19);  // the frame that changes counts nothing
  h.At(31);  // a frame without the held state clears the count
  EXPECT_EQ(h.Count(), 0);
  h.At(32);
  EXPECT_STREQ(h.ctx->eventName, "hold");
  EXPECT_EQ(h.Count(), 0);
  h.At(33);
  EXPECT_EQ(h.Count(), 1);
}

TEST(FleeHold, ThePadsLAndRAloneMarkTheHoldButDoNotCount) {
  unsetenv("QV_HOLDBTN");
  QvBattleHoldBtnTestReset();
  Hold h;
  // Nonzero starting values show that both are actively cleared, not merely left at zero.
  QvBattleWr16(h.w, 0x99CF, 7);
  QvBattleWr8(h.w, 0x99D1, 9);
  h.At(10, 1u << 9);
  EXPECT_STREQ(h.ctx->eventName, "hold");
  h.At(11, 1u << 9);
  EXPECT_EQ(h.Count(), 0);  // only the injected bits feed the previous frame's test
  EXPECT_EQ(h.w->bytes[0x99D1], 0);
}

// Each block holds the buttons for 200 frames, well past the threshold, with one condition in the
// way.
TEST(FleeHold, NoCountingDuringAnActionOutsideCountingOrWithFleeCountingOff) {
  HoldBtn env("30@0:500");
  {
    Hold h;
    for (int32_t f = 0; f < 200; f++) h.At(f, 0, 0);
    EXPECT_EQ(h.Count(), 0);
  }
  {
    Hold h;
    QvBattleWr8(h.w, 0xA013, 1);
    for (int32_t f = 0; f < 200; f++) h.At(f);
    EXPECT_EQ(h.Count(), 0);
  }
  {
    Hold h;
    // Bit 7 stops only the flee counter: held frames still reach 199, but passing 120 has no
    // effect.
    QvBattleWr8(h.w, 0x2989, 0x80);
    for (int32_t f = 0; f < 200; f++) h.At(f);
    EXPECT_EQ(h.Count(), 199);
    EXPECT_EQ(h.Flee(), 0);
  }
}

// The countdown is armed by the previous frame's injected bits, and only while bit 5 of 0x2989 is
// set.
TEST(HoldCountdown, AnInjectedFrameArmsItAndItsEndSetsTheResult) {
  HoldBtn env("01@5:1");
  Hold h;
  QvBattleWr8(h.w, 0xBB00, 3);
  h.ctx->frame = 5;
  QvBattleHoldCountdown(h.ctx, 1);  // samples the injection; arms nothing yet
  EXPECT_EQ(h.w->bytes[0xA097], 0);
  h.ctx->frame = 6;
  QvBattleHoldCountdown(h.ctx, 1);
  EXPECT_EQ(h.w->bytes[0xA097], 0);  // off without $2989 bit 5
  QvBattleWr8(h.w, 0x2989, 0x20);
  // Set by hand because the call at frame 6 sampled a frame without injection. The arming call
  // already counts, so 3 becomes 2, and two more calls reach 0.
  h.ctx->holdInjectPrev = 1;
  QvBattleHoldCountdown(h.ctx, 1);
  EXPECT_EQ(h.w->bytes[0xA097], 1);
  EXPECT_EQ(h.w->bytes[0xBB00], 2);
  QvBattleHoldCountdown(h.ctx, 1);
  EXPECT_EQ(h.ctx->holdDone, 0);
  QvBattleHoldCountdown(h.ctx, 0);  // runs on once armed
  EXPECT_EQ(h.w->bytes[0xBB00], 0);
  EXPECT_EQ(h.w->bytes[0xBB80], 0x80);
  EXPECT_EQ(h.ctx->holdDone, 1);
}

TEST(TargetPosSave, KeepsTheListedEnemiesPositionsUpToTheEnd) {
  Hold h;
  // Two enemies with a party seat between them, then the 0xFF end mark and an enemy that must not
  // be reached.
  const uint8_t list[] = {4, 1, 9, 0xFF, 6};
  for (uint32_t i = 0; i < sizeof list; i++) h.w->bytes[0xA014 + i] = list[i];
  for (uint32_t c = 0; c < 11; c++) {
    h.w->bytes[0x1D0C + c] = uint8_t(0x10 + c);
    h.w->bytes[0x1D23 + c] = uint8_t(0x40 + c);
  }
  QvBattleTargetPosSave(h.ctx);
  // The two tables start only 8 bytes apart, so they stay separate just for combatants 3 to 10.
  // Seat 1's entry in the second would be 0x98B5, which is enemy 9's in the first.
  EXPECT_EQ(h.w->bytes[0x98AC + 4], 0x14);
  EXPECT_EQ(h.w->bytes[0x98B4 + 4], 0x44);
  EXPECT_EQ(h.w->bytes[0x98AC + 9], 0x19);
  EXPECT_EQ(h.w->bytes[0x98B4 + 9], 0x49);
  EXPECT_EQ(h.w->bytes[0x98AC + 6], 0);  // after the end
  EXPECT_EQ(h.w->bytes[0x98AC + 1], 0);  // a party seat is not kept
}

// The whole battle: L and R injected for 120 frames flee the party. The
// run-off after the trigger waits for the effect programs, so the battle
// is followed up to the trigger.
TEST(FleeHoldEndToEnd, HoldingLAndRFor120FramesTriggersTheFlight) {
  QvBattleFrameRig rig;
  rig.Init();
  const int32_t from = rig.AfterSettle() + 100;
  // 400 frames outlast the 120 needed, so the hold can't end before the trigger.
  const std::string value = "30@" + std::to_string(from) + ":400";
  HoldBtn env(value.c_str());
  rig.StepTo(from + 119);
  EXPECT_EQ(rig.ctx->fleeTriggered, 0);
  EXPECT_EQ(rig.Get(0x99CD), 0);
  // Allows a few frames of slack after the threshold, but the bound makes a missing trigger fail
  // instead of looping forever.
  for (int i = 0; i < 8 && !rig.ctx->fleeTriggered; i++) rig.Step();
  EXPECT_EQ(rig.ctx->fleeTriggered, 1);
  EXPECT_EQ(rig.Result(), 0);
}

}  // namespace
