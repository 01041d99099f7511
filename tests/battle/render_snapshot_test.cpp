#include "battle/render_snapshot.h"

#include <gtest/gtest.h>

#include <memory>

#include "battle/battle_module.h"
#include "battle/battle_vblank.h"
#include "field/wram.h"
#include "support/battle_frame_rig.h"

namespace {

// A context that owns the snapshot, at a frame of its own, without the rest
// of the battle.
struct SnapRig {
  QvBattleFrameRig rig;
  QvBattleContext* ctx;
  std::unique_ptr<QvBattleContext> copy{new QvBattleContext{}};
  SnapRig() : ctx(rig.ctx.get()) {
    QvBattleSnapOwnerSet(ctx);
    ctx->frame = 10;
  }
  // The next frame's start: early latch, then the vertical blank's commit.
  void NextFrame() {
    ctx->frame++;
    QvBattleSnapLatchEarly(ctx);
    QvBattleSnapCommit(ctx);
  }
  const uint8_t* Read() {
    const uint8_t* wram = nullptr;
    return QvBattleSnapRead(ctx, copy.get(), &wram) ? wram : nullptr;
  }
};

TEST(RenderSnapshot, TwoPublishesInAFrameTakeOneSnapshot) {
  SnapRig s;
  s.rig.Set(0x1234, 0x11);
  s.ctx->liveTick = 7;
  QvBattleSnapPublish(s.ctx);
  s.rig.Set(0x1234, 0x22);
  s.ctx->liveTick = 8;
  QvBattleSnapPublish(s.ctx);  // the stamp equals the frame: nothing
  s.NextFrame();
  const uint8_t* wram = s.Read();
  ASSERT_NE(wram, nullptr);
  EXPECT_EQ(wram[0x1234], 0x11);
  EXPECT_EQ(s.copy->liveTick, 7);
  EXPECT_EQ(s.copy->frame, 10);
}

TEST(RenderSnapshot, AHeldFrameTakesNothingAndTheRendererKeepsTheLastCommit) {
  SnapRig s;
  s.rig.Set(0x1234, 0x11);
  QvBattleSnapPublish(s.ctx);
  s.NextFrame();
  s.ctx->snapHeld = 1;
  s.rig.Set(0x1234, 0x22);
  QvBattleSnapPublish(s.ctx);
  s.NextFrame();
  const uint8_t* wram = s.Read();
  ASSERT_NE(wram, nullptr);
  EXPECT_EQ(wram[0x1234], 0x11);
  EXPECT_EQ(s.copy->frame, 10);
}

TEST(RenderSnapshot, AReadBeforeTheFirstCommitAndAReadByAnotherContextGiveNothing) {
  SnapRig s;
  QvBattleSnapPublish(s.ctx);
  EXPECT_EQ(s.Read(), nullptr);  // taken, not committed
  s.NextFrame();
  EXPECT_NE(s.Read(), nullptr);
  QvBattleContext other = *s.ctx;
  EXPECT_EQ(QvBattleSnapRead(&other, s.copy.get(), nullptr), 0);
  EXPECT_EQ(QvBattleSnapRead(s.ctx, nullptr, nullptr), 0);
}

// The copy's wram promises the whole image: a bank-$7F address and a word
// at $7E:FFFF read through it as through the live one.
TEST(RenderSnapshot, TheCopyReadsBothBanksOfTheImage) {
  SnapRig s;
  s.rig.w->bytes[0xFFFF] = 0x34;
  s.rig.w->bytes[0x10000] = 0x12;
  s.rig.w->bytes[0x1ABCD] = 0x5A;
  s.rig.w->bytes[0x1FFFF] = 0xA5;
  QvBattleSnapPublish(s.ctx);
  s.NextFrame();
  ASSERT_NE(s.Read(), nullptr);
  s.rig.w->bytes[0x1ABCD] = 0;  // the live image moves on; the copy does not
  EXPECT_EQ(QvWramRead16(s.copy->wram, 0x7EFFFF), 0x1234);
  EXPECT_EQ(QvWramRead8(s.copy->wram, 0x7FABCD), 0x5A);
  EXPECT_EQ(QvWramRead8(s.copy->wram, 0x7FFFFF), 0xA5);
  EXPECT_EQ(s.copy->wram7f[0xABCD], 0x5A);
  EXPECT_EQ(s.copy->wram7f, s.copy->wram->bytes + 0x10000);
}

TEST(RenderSnapshot, TheEarlyLatchShowsTheBytesAsTheFrameFoundThem) {
  SnapRig s;
  s.ctx->frame = 11;
  s.rig.Set(0x99B5, 1);
  s.rig.Set(0xA013, 1);
  QvBattleSnapLatchEarly(s.ctx);
  s.rig.Set(0x99B5, 2);
  s.rig.Set(0xA013, 0);
  s.rig.Set(0x99C0, 3);  // outside the early latch
  QvBattleSnapPublish(s.ctx);
  s.NextFrame();
  const uint8_t* wram = s.Read();
  ASSERT_NE(wram, nullptr);
  EXPECT_EQ(wram[0x99B5], 1);
  EXPECT_EQ(wram[0xA013], 1);
  EXPECT_EQ(wram[0x99C0], 3);
}

TEST(RenderSnapshot, TheFrameLatchAndThePinsShowTheValuesBeforeTheFramesMoves) {
  SnapRig s;
  s.rig.Set(0x9907 + 4, 0x21);
  s.rig.Set(0x1D0C + 4, 40);
  s.rig.Set(0x1D23 + 4, 50);
  s.rig.Set(0xA4AF + 4, 0xFC);
  s.ctx->ascCmbHop[4] = 0x1FC;  // the pose word $A4AF mirrors
  s.rig.Set(0xA4A4 + 4, 0x31);
  s.ctx->dmgSlots[2].amount = 99;
  s.ctx->ladderPose[1] = 0x41;
  QvBattleSnapLatch(s.ctx);
  QvBattleSnapPinPos(s.ctx, 4);
  QvBattleSnapPinPose(s.ctx, 4);
  s.rig.Set(0x1D0C + 4, 44);
  QvBattleSnapPinPos(s.ctx, 4);  // a second pin in the frame keeps the first
  s.rig.Set(0x1D0C + 4, 48);
  s.rig.Set(0x1D23 + 4, 58);
  s.rig.Set(0xA4AF + 4, 0xF0);
  s.ctx->ascCmbHop[4] = 0x1F0;
  s.rig.Set(0xA4A4 + 4, 0x32);
  s.rig.Set(0x9907 + 4, 0x22);
  s.rig.Set(0x1D0C + 5, 70);  // never pinned: shows as it ends the frame
  s.ctx->dmgSlots[2].amount = 5;
  s.ctx->ladderPose[1] = 0x42;
  QvBattleSnapLatch(s.ctx);  // already latched in this frame: nothing
  EXPECT_EQ(QvBattleCmbLatched(s.ctx, 4), 1);
  EXPECT_EQ(QvBattleCmbLatched(s.ctx, 5), 0);
  EXPECT_EQ(QvBattleCmbLatched(s.ctx, 11), 0);
  uint8_t x = 0, y = 0;
  EXPECT_EQ(QvBattleSnapPinnedPos(s.ctx, 4, &x, &y), 1);
  EXPECT_EQ(x, 40);
  EXPECT_EQ(y, 50);
  QvBattleSnapPublish(s.ctx);
  s.NextFrame();
  EXPECT_EQ(QvBattleCmbLatched(s.ctx, 4), 0);  // the latch was of the last frame
  const uint8_t* wram = s.Read();
  ASSERT_NE(wram, nullptr);
  EXPECT_EQ(wram[0x1D0C + 4], 40);
  EXPECT_EQ(wram[0x1D23 + 4], 50);
  EXPECT_EQ(wram[0xA4AF + 4], 0xFC);
  EXPECT_EQ(wram[0xA4A4 + 4], 0x31);
  EXPECT_EQ(s.copy->ascCmbHop[4], 0x1FC) << "the pinned pose word";
  EXPECT_EQ(wram[0x9907 + 4], 0x21);
  EXPECT_EQ(wram[0x1D0C + 5], 70);
  EXPECT_EQ(s.copy->dmgSlots[2].amount, 99);
  EXPECT_EQ(s.copy->ladderPose[1], 0x41) << "the seat's ladder pose";
}

TEST(RenderSnapshot, ALatchFromAnEarlierFrameIsNotLaidOverALaterTake) {
  SnapRig s;
  s.rig.Set(0x9907, 0x21);
  s.rig.Set(0x1D0C, 40);
  QvBattleSnapLatch(s.ctx);
  QvBattleSnapPinPos(s.ctx, 0);
  s.ctx->frame++;
  s.rig.Set(0x9907, 0x22);
  s.rig.Set(0x1D0C, 44);
  QvBattleSnapPublish(s.ctx);
  s.NextFrame();
  const uint8_t* wram = s.Read();
  ASSERT_NE(wram, nullptr);
  EXPECT_EQ(wram[0x9907], 0x22);
  EXPECT_EQ(wram[0x1D0C], 44);
}

TEST(RenderSnapshot, ANewOwnerForgetsThePublishedSnapshot) {
  SnapRig s;
  QvBattleSnapPublish(s.ctx);
  s.NextFrame();
  ASSERT_NE(s.Read(), nullptr);
  QvBattleSnapOwnerSet(s.ctx);
  EXPECT_EQ(s.Read(), nullptr);
  // Another context's take makes it the owner.
  QvBattleFrameRig other;
  other.ctx->frame = 3;
  QvBattleSnapPublish(other.ctx.get());
  QvBattleSnapCommit(s.ctx);  // not the owner: nothing
  EXPECT_EQ(QvBattleSnapRead(other.ctx.get(), s.copy.get(), nullptr), 0);
  QvBattleSnapCommit(other.ctx.get());
  EXPECT_EQ(QvBattleSnapRead(other.ctx.get(), s.copy.get(), nullptr), 1);
  EXPECT_EQ(s.copy->frame, 3);
}

// The read lays the live shown video fields over the committed copy.
TEST(RenderSnapshot, TheReadShowsTheLiveShownVideoFields) {
  SnapRig s;
  QvBattleSnapPublish(s.ctx);
  s.NextFrame();
  s.ctx->palette[6] = 0x1F;
  s.ctx->shown.cmbA[3] = 8;
  s.ctx->shown.fxObj[2].tile = 0x15;
  s.ctx->shownWin[1] = 0x33;
  s.ctx->colWinBase = 0xC9CF;
  s.ctx->msgTiles[600] = 0x77;
  s.ctx->msgTilesFlag = 1;
  s.ctx->spriteCopy[10] = 0x42;
  s.ctx->flashTarget = 5;  // no script: the copy keeps its own
  ASSERT_NE(s.Read(), nullptr);
  EXPECT_EQ(s.copy->palette[6], 0x1F);
  EXPECT_EQ(s.copy->shown.cmbA[3], 8);
  EXPECT_EQ(s.copy->latch.cmbA[3], 8);
  EXPECT_EQ(s.copy->latch.fxObj[2].tile, 0x15);
  EXPECT_EQ(s.copy->shownWin[1], 0x33);
  EXPECT_EQ(s.copy->colWinBase, 0xC9CF);
  EXPECT_EQ(s.copy->msgTiles[600], 0x77);
  EXPECT_EQ(s.copy->msgTilesFlag, 1);
  EXPECT_EQ(s.copy->spriteCopy[10], 0x42);
  EXPECT_EQ(s.copy->flashTarget, 0);
  s.ctx->actionHasScript = 1;
  ASSERT_NE(s.Read(), nullptr);
  EXPECT_EQ(s.copy->flashTarget, 5);
}

// In a running battle the renderer sees the end of the previous frame.
TEST(RenderSnapshot, ASteppedBattleShowsThePreviousFrame) {
  QvBattleFrameRig rig;
  rig.Init();
  std::unique_ptr<QvBattleContext> copy(new QvBattleContext{});
  for (int32_t f = 1; f <= 6; f++) {
    rig.Set(0x4000, uint8_t(f));
    rig.Step();
    if (f == 1) continue;
    ASSERT_EQ(QvBattleSnapRead(rig.ctx.get(), copy.get(), nullptr), 1);
    EXPECT_EQ(copy->frame, f - 1);
    EXPECT_EQ(QvWramRead8(copy->wram, 0x7E4000), f - 1);
  }
}

}  // namespace
