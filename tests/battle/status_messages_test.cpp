/*
 * Drives a battle message and its dwell frame by frame and checks when it closes. Showing a
 * message clears a text buffer, the dwell is then called once a frame until it reports the end,
 * and the lifeline tick does its waiting with a count kept in the context. The message speed comes
 * from a ROM table when an image is installed, and from a default when there is none.
 */
#include <gtest/gtest.h>

#include "battle/battle_status.h"
#include "battle/battle_wram.h"
#include "battle/context_none.h"
#include "support/battle_frame_rig.h"
#include "support/battle_rom_fixture.h"
#include "support/synthetic_rom.h"

namespace {

struct Rig {
  QvBattleFrameRig rig{3, 2};
  QvBattleContext* ctx = rig.ctx.get();
  QvWram* w = rig.w;
  Rig() { QvBattleNoneValues(ctx); }
  uint8_t Get(uint32_t off) const { return QvBattleRd8(w, off); }
  void Set(uint32_t off, uint32_t v) { QvBattleWr8(w, off, v); }
};

// Frames until the dwell reports the end.
int32_t DwellFrames(Rig& r, int32_t skipFrom) {
  // The dwell updates both through pointers, so they have to keep their values from one call to
  // the next.
  int32_t count = 0, closeAt = -1;
  for (int32_t f = 1; f < 1000; f++)
    if (QvBattleMsgDwell(r.ctx, &count, &closeAt, f >= skipFrom)) return f;
  return -1;
}

TEST(StatusMsgShow, PointsAtTheTableAndClearsTheBuffer) {
  Rig r;
  r.Set(0xB400 + 0x3FF, 0x55);
  QvBattleMsgShow(r.ctx, 9);
  EXPECT_EQ(r.Get(0x020C), 9);
  EXPECT_EQ(r.Get(0x020D), 0x11);
  EXPECT_EQ(r.Get(0x020E), 0xEF);
  EXPECT_EQ(r.Get(0x020F), 0xCE);
  EXPECT_EQ(r.Get(0x0211), 0xB4);
  EXPECT_EQ(r.Get(0x0212), 0x7E);
  EXPECT_EQ(r.Get(0xB400 + 0x3FF), 0);
}

TEST(StatusMsgDwell, WithoutTheRomTheMessageStaysTheDefaultSpeedThenSixteenFrames) {
  Rig r;
  EXPECT_EQ(DwellFrames(r, 100000), 160 + 18 + 16);
  EXPECT_EQ(r.Get(0xCA24), 2);
}

TEST(StatusMsgDwell, ASkipClosesItPastEighteenFrames) {
  Rig r;
  // A skip held from the first frame still waits until the count is past 18, so the end comes at
  // 19 + 16 = 35.
  EXPECT_EQ(DwellFrames(r, 1), 19 + 16);
}

TEST(StatusMsgDwell, TheSpeedComesFromTheSettingsByte) {
  QvTestRom rom = QvTestRomMake();
  QvTestRomPut8(rom, 0x0D019D + 3, 40);
  QvTestBattleRomInstall install(rom);
  Rig r;
  // The index sits in the byte from bit 3 up: index 3 picks the table byte holding 40, and the end
  // comes at 40 + 18 + 16 = 74.
  r.Set(0x2991, 3 << 3);
  EXPECT_EQ(DwellFrames(r, 100000), 40 + 18 + 16);
}

TEST(StatusLifelineTick, AtTheEndOfTheMessageTheSweepGoesOnAndContinuationOneReportsTwo) {
  Rig r;
  QvBattleLifelineStage(r.ctx, 1, 1);
  r.ctx->statusActionKind = 13;
  QvBattleStatusActEnd(r.ctx);  // posts the message
  ASSERT_EQ(r.ctx->msgDwellCount, 0);
  int32_t result = 0, frames = 0;
  while (frames < 1000 && (result = QvBattleLifelineTick(r.ctx, 1)) == 0) frames++;
  EXPECT_EQ(result, 2);
  EXPECT_EQ(r.ctx->lifelineSeat, -1);
  EXPECT_EQ(r.ctx->lifelineCont, 0);
  EXPECT_EQ(r.ctx->msgDwellCount, -1);
  // Idle again: the tick does nothing.
  EXPECT_EQ(QvBattleLifelineTick(r.ctx, 1), 0);
}

}  // namespace
