/*
 * Checks what happens once a status timer has expired: a pending mask is built from the flags, and
 * the sweep works through it, reloading timers, counting expiries and applying effects. Some
 * effects finish at once; others are staged as an action due two frames later, and the sweep halts
 * until the end of that action lets it resume. Flags, timers and counts are tables in work memory
 * with 11 combatants to a row, while the staged action is kept in the context. The last tests
 * cover a staged attack and the revive.
 */
#include <gtest/gtest.h>

#include "battle/battle_status.h"
#include "battle/battle_wram.h"
#include "battle/context_none.h"
#include "support/battle_frame_rig.h"

namespace {

uint32_t Rec(int32_t c) { return QvBattleCmbOffset(c); }
// Row a, column c: Flag(3, 5) is 0xAFB6 + 33 + 5 = 0xAFDC. Bit 0 marks a running entry, bit 7 an
// expired one.
uint32_t Flag(int32_t a, int32_t c) { return 0xAFB6 + 11u * uint32_t(a) + uint32_t(c); }
uint32_t Timer(int32_t a, int32_t c) { return 0xAF27 + 11u * uint32_t(a) + uint32_t(c); }
uint32_t Count(int32_t a, int32_t c) { return 0xB045 + 11u * uint32_t(a) + uint32_t(c); }

struct Rig {
  QvBattleFrameRig rig{3, 2};
  QvBattleContext* ctx = rig.ctx.get();
  QvWram* w = rig.w;
  Rig() {
    QvBattleNoneValues(ctx);
    QvBattleStatusInit(ctx);
    // With the scan order 0 to 10, an order entry and its combatant have the same number.
    for (uint32_t j = 0; j < 11; j++) Set(0xB163 + j, j);
    ctx->frame = 20;
  }
  uint8_t Get(uint32_t off) const { return QvBattleRd8(w, off); }
  uint16_t Get16(uint32_t off) const { return QvBattleRd16(w, off); }
  void Set(uint32_t off, uint32_t v) { QvBattleWr8(w, off, v); }
  void Set16(uint32_t off, uint32_t v) { QvBattleWr16(w, off, v); }
  // The cursor scan goes on after the last find: a second build reaches an
  // entry before it.
  void Expired(int32_t a, int32_t c) {
    Set(Flag(a, c), 0x81);
    QvBattleStatusPending(ctx);
    // Array a owns mask bit 12 - a, so array 3 is bit 9. A scan that finds nothing puts the cursor
    // back to 0, which is why a second build is enough.
    if (!(Get16(0xB186) & (1u << (12 - a)))) QvBattleStatusPending(ctx);
  }
};

TEST(StatusSweep, AStatusWearsOffOnItsTenthExpiryAndItsCountIsTenAgain) {
  Rig r;
  const int32_t c = 4;
  r.Set(Rec(c) + 0x20, 0x80);  // array 3
  for (int32_t n = 1; n <= 10; n++) {
    r.Expired(3, c);
    ASSERT_NE(r.Get16(0xB186) & (1u << 9), 0) << "expiry " << n;
    QvBattleStatusSweep(r.ctx, 0);
    EXPECT_EQ(r.Get16(0xB186) & (1u << 9), 0);
    EXPECT_EQ(r.Get(Timer(3, c)), 110);
    // The tenth expiry ends the status, so its values are checked after the loop.
    if (n < 10) {
      EXPECT_EQ(r.Get(Rec(c) + 0x20), 0x80) << "expiry " << n;
      EXPECT_EQ(r.Get(Flag(3, c)), 1);
      EXPECT_EQ(r.Get(Count(3, c)), 10 - n);
    }
  }
  EXPECT_EQ(r.Get(Rec(c) + 0x20), 0x00);
  EXPECT_EQ(r.Get(Flag(3, c)), 0);
  EXPECT_EQ(r.Get(Count(3, c)), 10);
  EXPECT_EQ(r.ctx->statusOpenFrame, -1);
}

TEST(StatusSweep, ThePeriodicHpLossIsStagedAsAStatusActionAndTheSweepStops) {
  Rig r;
  const int32_t c = 5;
  r.Set(Rec(c) + 0x1E, 0x40);
  r.Set(Rec(c) + 0x37, 4);
  r.Set16(Rec(c) + 0x05, 200);
  r.Set(Rec(c) + 0x20, 0x80);
  r.Set(Flag(3, c), 0x81);  // array 3 expired too: it waits for the resume
  r.Expired(1, c);
  QvBattleStatusSweep(r.ctx, 0);
  // 200 / ((4 >> 1) + 8) = 20 HP, damage kind 3.
  EXPECT_EQ(r.Get16(0xAD89), 20);
  EXPECT_EQ(r.Get(0xAD9C + 4 * c + 2), 3);
  EXPECT_EQ(r.Get16(0xB328 + 4 * c), 20);
  EXPECT_EQ(r.Get(Timer(1, c)), 154);
  EXPECT_EQ(r.Get(Flag(1, c)), 1);
  EXPECT_EQ(r.ctx->statusActionKind, 1);
  EXPECT_EQ(r.ctx->statusOpenFrame, 22);
  EXPECT_EQ(r.ctx->statusSweepNext, -1);
  EXPECT_EQ(r.Get(0xAE93), 0x7F);
  EXPECT_EQ(r.Get(0xB1FD), c);
  EXPECT_NE(r.Get16(0xB186) & (1u << 9), 0);
  // The close resumes the sweep after array 1, which reaches array 3.
  QvBattleStatusActEnd(r.ctx);
  EXPECT_EQ(r.ctx->statusSweepNext, 2);
  // The staged action is never opened here, so its open frame is put back to -1 by hand before the
  // resume.
  r.ctx->statusOpenFrame = -1;
  QvBattleStatusSweepResume(r.ctx);
  EXPECT_EQ(r.ctx->statusSweepNext, -1);
  EXPECT_EQ(r.Get16(0xB186) & (1u << 9), 0);
  EXPECT_EQ(r.Get(Count(3, c)), 9);
}

TEST(StatusSweep, ArrayEightTakesOneHpAtOnce) {
  Rig r;
  const int32_t c = 3;
  r.Set(Rec(c) + 0x1E, 0x10 | 0x20);  // its status, and the doubled reload
  r.Set16(Rec(c) + 0x03, 50);
  r.Set16(Rec(c) + 0x05, 50);
  r.Set(0xAEFF + c, 0);
  r.Expired(8, c);
  QvBattleStatusSweep(r.ctx, 0);
  EXPECT_EQ(r.Get16(Rec(c) + 0x03), 49);
  // The default reload of 30 is doubled.
  EXPECT_EQ(r.Get(Timer(8, c)), 60);
  EXPECT_EQ(r.ctx->statusOpenFrame, -1);
}

TEST(StatusSweep, ArrayNineStagesAnMpGain) {
  Rig r;
  const int32_t c = 1;
  r.Set(Rec(c) + 0x21, 0x20);
  r.Set(Rec(c) + 0x25, 0x80);  // the halved reload
  r.Expired(9, c);
  QvBattleStatusSweep(r.ctx, 0);
  // Half of the default 25, rounded down.
  EXPECT_EQ(r.Get(Timer(9, c)), 12);
  EXPECT_EQ(r.Get(Count(9, c)), 9);
  EXPECT_EQ(r.ctx->statusActionKind, 9);
  // A gain is stored as a negative amount, where the HP loss above is a positive 20.
  EXPECT_EQ(r.Get16(0xB328 + 4 * c), uint16_t(-5));
  EXPECT_EQ(r.Get(0xB328 + 4 * c + 3), 0xC0);
}

TEST(StatusCantActOpen, OpensTheStagedAttackAsTheLiveAction) {
  Rig r;
  r.ctx->cantActActor = 0;
  r.ctx->cantActTarget = 6;
  r.ctx->cantActDamage = 33;
  r.ctx->frame = 50;
  QvBattleCantActOpen(r.ctx);
  EXPECT_EQ(r.ctx->actionLive, 1);
  EXPECT_EQ(r.ctx->actor, 0);
  EXPECT_EQ(r.ctx->target, 6);
  EXPECT_EQ(r.ctx->targets[0], 6);
  EXPECT_EQ(r.ctx->targetDamage[0], 33);
  EXPECT_EQ(r.ctx->actionStart, 50);
  EXPECT_EQ(r.Get(0xA013), 1);
  // Opening uses up the staged attack: its actor and target go back to -1.
  EXPECT_EQ(r.ctx->cantActActor, -1);
  EXPECT_EQ(r.ctx->cantActTarget, -1);
  EXPECT_EQ(r.ctx->actionMark, 1);
}

TEST(StatusLifeline, StagesTheReviveTwoFramesAhead) {
  Rig r;
  r.ctx->cantActPending = 1;
  QvBattleLifelineStage(r.ctx, 2, 1);
  EXPECT_EQ(r.ctx->statusActionKind, 13);
  EXPECT_EQ(r.ctx->statusOpenFrame, 22);
  EXPECT_EQ(r.ctx->cantActPending, 0);
  EXPECT_EQ(r.ctx->lifelineSeat, 2);
  EXPECT_EQ(r.ctx->lifelineCont, 1);
  EXPECT_EQ(r.ctx->msgDwellCount, -1);
  EXPECT_EQ(r.Get(0xA0FD), 1);
}

}  // namespace
