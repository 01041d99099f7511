/*
 * Checks the upkeep a battle does frame by frame: drifting scrolls, running clocks, holding HDMA
 * channels, turning the object sheet phase and assigning palette rows to animation slots. State
 * lives in work RAM and the context and carries over from call to call, so the expected values
 * within a test are running totals and its calls can't be reordered.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/battle_module.h"
#include "battle/battle_vblank.h"
#include "battle/object_sheet_hook.h"
#include "support/battle_frame_rig.h"

namespace {

// The drift state lies in the second 64 KiB of work RAM, hence the added 0x10000; words are stored
// low byte first.
uint16_t Word7f(const QvBattleFrameRig& rig, uint32_t off) {
  return uint16_t(rig.w->bytes[0x10000 + off] | rig.w->bytes[0x10000 + off + 1] << 8);
}

struct DriftCase {
  const char* what;
  uint8_t acc;
  uint16_t before, after;
  uint8_t accAfter;
};

class DriftStep : public ::testing::TestWithParam<DriftCase> {};

// Whole sixteenths move the scroll; the fraction stays, signed.
TEST_P(DriftStep, MovesByTheWholePartAndKeepsTheFraction) {
  const DriftCase& c = GetParam();
  QvBattleFrameRig rig;
  uint8_t* b = rig.w->bytes + 0x10000;
  b[0x341D] = c.acc;
  b[0x346B] = uint8_t(c.before);
  b[0x346C] = uint8_t(c.before >> 8);
  QvBattleDriftStep(nullptr, rig.w, 0x341D, 0x346B, 0x2C74);
  EXPECT_EQ(Word7f(rig, 0x346B), c.after);
  EXPECT_EQ(rig.Get(0x2C74) | rig.Get(0x2C75) << 8, c.after);
  EXPECT_EQ(b[0x341D], c.accAfter);
}

// The accumulator is a signed count of sixteenths, and the whole part is cut toward zero. 0x37 is
// 3 whole and 7 left; 0xDB is -37, so -2 whole and -5 (0xFB) left; 0xFD is -3, too little to move.
INSTANTIATE_TEST_SUITE_P(Cases, DriftStep,
                         ::testing::Values(DriftCase{"up", 0x37, 0x0100, 0x0103, 0x07},
                                           DriftCase{"down", 0xDB, 0x0100, 0x00FE, 0xFB},  // -0x25
                                           DriftCase{"downWhole", 0xE0, 0x0100, 0x00FE, 0x00},
                                           DriftCase{"fraction", 0xFD, 0x0100, 0x0100, 0xFD},
                                           DriftCase{"wraps", 0xF0, 0x0000, 0xFFFF, 0x00}),
                         [](const ::testing::TestParamInfo<DriftCase>& i) { return std::string(i.param.what); });

TEST(ScrollDrift, EachModeBitDriftsItsPairAndAStillFirstAccumulatorSkipsItsStep) {
  QvBattleFrameRig rig;
  uint8_t* b = rig.w->bytes + 0x10000;
  b[0x3415] = 2;
  b[0x3417] = 0;     // $341D stays 0: its step is skipped
  b[0x341D] = 0;
  b[0x3418] = 0x20;  // two pixels a frame
  QvBattleScrollDrift(rig.w);
  EXPECT_EQ(Word7f(rig, 0x346B), 0);
  EXPECT_EQ(Word7f(rig, 0x346D), 2);
  EXPECT_EQ(rig.Get(0x2C76), 2);
  EXPECT_EQ(Word7f(rig, 0x346F), 0);  // bit 2 clear
  // Mode bit 2 drives the other pair. 0x10 is one pixel forward; 0xF0 is -16, one pixel back, so 0
  // wraps to 0xFFFF. The first pair keeps its 2 because bit 1 is now clear.
  b[0x3415] = 4;
  b[0x3419] = 0x10;
  b[0x341A] = 0xF0;
  QvBattleScrollDrift(rig.w);
  EXPECT_EQ(Word7f(rig, 0x346D), 2);
  EXPECT_EQ(Word7f(rig, 0x346F), 1);
  EXPECT_EQ(rig.Get(0x2C78), 1);
  EXPECT_EQ(Word7f(rig, 0x3471), 0xFFFF);
  EXPECT_EQ(rig.Get(0x2C7A), 0xFF);
}

TEST(FrameClocks, TheFirstFramesFlipTheWindowsAndTheBattleProperCountsItsClock) {
  QvBattleFrameRig rig;
  QvBattleContext* ctx = rig.ctx.get();
  // One pixel a frame, so the word at $346D counts the frames in which the drift ran.
  rig.w->bytes[0x10000 + 0x3415] = 2;
  rig.w->bytes[0x10000 + 0x3418] = 0x10;
  rig.Set(0x0158, 0xFF);
  rig.Set(0x0159, 0x87);
  ctx->frame = 1;
  QvBattleFrameClocks(ctx);
  EXPECT_EQ(rig.Get(0x0153), 0x01);  // bit 0 flipped, bit 7 set and cleared again
  EXPECT_EQ(rig.Get(0x0158), 0x00);
  EXPECT_EQ(rig.Get(0x0159), 0x80);  // $8800 masked to $83
  EXPECT_EQ(rig.Get(0x0400), 1);     // the play-time clock
  EXPECT_EQ(Word7f(rig, 0x346D), 1);
  ctx->frame = 2;
  QvBattleFrameClocks(ctx);
  EXPECT_EQ(rig.Get(0x0153), 0x01);
  EXPECT_EQ(rig.Get(0x0400), 2);
  EXPECT_EQ(Word7f(rig, 0x346D), 2);
  EXPECT_EQ(rig.Get(0x007C), 0);

  ctx->frame = 3;  // in the entry: no play time yet
  QvBattleFrameClocks(ctx);
  EXPECT_EQ(rig.Get(0x0400), 2);
  EXPECT_EQ(rig.Get(0x007C), 1);
  EXPECT_EQ(Word7f(rig, 0x346D), 3);
  // The first frame after the entry: play time resumes from 2, and the clock at $007C starts at
  // 0xFF to show its carry into $007D.
  ctx->frame = QvBattleIntroFrames(ctx);
  rig.Set(0x007C, 0xFF);
  QvBattleFrameClocks(ctx);
  EXPECT_EQ(rig.Get(0x0400), 3);
  EXPECT_EQ(rig.Get(0x007C), 0);
  EXPECT_EQ(rig.Get(0x007D), 1);
  rig.Set(0xCD02, 1);  // held: the clock runs, nothing else
  QvBattleFrameClocks(ctx);
  EXPECT_EQ(rig.Get(0x0400), 4);
  EXPECT_EQ(rig.Get(0x007C), 0);
  EXPECT_EQ(Word7f(rig, 0x346D), 4);
}

TEST(HdmaHold, TheChannelBytesAreSavedAndClearedOnceThenRestored) {
  QvBattleFrameRig rig;
  const uint8_t bytes[8] = {0x81, 0x12, 0x21, 0x00, 0x1F, 0x7F, 0x90, 0x10};
  // All eight bytes are saved, but not all are cleared: entries 2 and 5 keep 0x21 and 0x7F through
  // the hold.
  const uint8_t held[8] = {0x00, 0x00, 0x21, 0x00, 0x00, 0x7F, 0x00, 0x00};
  for (uint32_t k = 0; k < 8; k++) rig.Set(0x0520 + 12 * k, bytes[k]);
  rig.Set(0xCFFF, 1);
  QvBattleHdmaHold(rig.ctx.get());
  for (uint32_t k = 0; k < 8; k++) {
    EXPECT_EQ(rig.Get(0x0520 + 12 * k), held[k]) << k;
    EXPECT_EQ(rig.Get(0xCD2F + k), bytes[k]) << k;
  }
  rig.Set(0x0520, 0x99);  // set while held: kept, the save is not taken again
  QvBattleHdmaHold(rig.ctx.get());
  EXPECT_EQ(rig.Get(0x0520), 0x99);
  EXPECT_EQ(rig.Get(0xCD2F), 0x81);
  // The release writes back the saved bytes, so the 0x99 set during the hold gives way to 0x81.
  rig.Set(0xCFFF, 0);
  QvBattleHdmaHold(rig.ctx.get());
  EXPECT_EQ(rig.Get(0xCE12), 0);
  for (uint32_t k = 0; k < 8; k++) EXPECT_EQ(rig.Get(0x0520 + 12 * k), bytes[k]) << k;
}

// The hook is a plain function with no user data argument, so its calls are gathered in a global
// that the test clears first.
std::vector<int32_t> g_kinds;
void RecordHook(QvWram* /*w*/, int32_t kind, int32_t value) {
  g_kinds.push_back(kind);
  EXPECT_EQ(value, -1);
}

TEST(SchedWrap, TheSheetGroupTurnsThroughFourPhasesOnlyWhileTheLoopIsIdle) {
  QvBattleFrameRig rig;
  g_kinds.clear();
  QvBattleObjSheetHookSet(RecordHook);
  rig.Set(0x00E5, 1);
  for (int i = 0; i < 5; i++) QvBattleSchedWrap(rig.ctx.get());
  // The hook gets the phase as it was before turning: five calls report 0, 1, 2, 3, 0 and leave 1
  // in $00A4. The two blocked calls below neither report nor turn it.
  EXPECT_EQ(g_kinds, (std::vector<int32_t>{0, 1, 2, 3, 0}));
  EXPECT_EQ(rig.Get(0x00A4), 1);
  rig.Set(0xA013, 1);  // an action runs
  QvBattleSchedWrap(rig.ctx.get());
  rig.Set(0xA013, 0);
  rig.Set(0x00E5, 0);  // an odd tick
  QvBattleSchedWrap(rig.ctx.get());
  EXPECT_EQ(g_kinds.size(), 5u);
  EXPECT_EQ(rig.Get(0x00A4), 1);
  QvBattleObjSheetHookSet(nullptr);
  rig.Set(0x00E5, 1);
  QvBattleSchedWrap(rig.ctx.get());  // no hook installed: the phase still turns
  EXPECT_EQ(rig.Get(0x00A4), 2);
}

TEST(PalAnimRows, EveryWholeRowOfTheRangeTakesTheSlotAndMode) {
  QvBattleFrameRig rig;
  QvBattleContext* ctx = rig.ctx.get();
  // 99 marks a row as untouched. A row is 16 colours: 0x18 plus 0x30 ends before 0x48, so only
  // 0x20 to 0x3F is covered in whole rows.
  for (int r = 0; r < 16; r++) ctx->palAnimRowSlot[r] = ctx->palAnimRowMode[r] = 99;
  QvBattlePalAnimRows(ctx, 0x18, 0x30, 2, 0x11);  // rows 2 and 3 whole; 1 and 4 in part
  EXPECT_EQ(ctx->palAnimRowSlot[1], 99);
  EXPECT_EQ(ctx->palAnimRowSlot[2], 2);
  EXPECT_EQ(ctx->palAnimRowMode[3], 0x11);
  EXPECT_EQ(ctx->palAnimRowSlot[4], 99);
  QvBattlePalAnimRows(ctx, 0x20, 0x10, -1, 0x11);  // restored: no mode
  EXPECT_EQ(ctx->palAnimRowSlot[2], -1);
  EXPECT_EQ(ctx->palAnimRowMode[2], 0);
  testing::internal::CaptureStderr();
  // The range covers rows 7 and 8, and row 8 begins the sprite colours at 0x80. With bit 5 set in
  // the mode the whole range is refused, row 7 included, and two equal calls print one line.
  QvBattlePalAnimRows(ctx, 0x70, 0x20, 5, 0x23);  // reaches the sprite colours
  QvBattlePalAnimRows(ctx, 0x70, 0x20, 5, 0x23);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(ctx->palAnimRowSlot[7], 99);
  EXPECT_EQ(err,
            "objslot: mode 4 sub-mode 3 over CGRAM 70+20 reaches the OBJ palettes -- not in the one-factor view\n");
  QvBattlePalAnimRows(ctx, 0x70, 0x20, 5, 0x03);  // without bit 5 the rows take it
  EXPECT_EQ(ctx->palAnimRowSlot[7], 5);
  EXPECT_EQ(ctx->palAnimRowSlot[8], 5);
}

}  // namespace
