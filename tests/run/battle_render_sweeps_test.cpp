/*
 * Builds a battle render context over a raw work-RAM capture and checks what preparing it and
 * running the idle and movement sweeps leave behind. The context points into the capture instead
 * of copying it, so tests plant bytes before Prep and read results from the same buffer. Scoped
 * environment variables choose the sweep and its frame count, and the sweep's return value is the
 * number of frames it stepped.
 */
#include "run/battle_render_sweeps.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "battle/battle_context.h"
#include "field/wram.h"
#include "support/temp_files.h"

namespace {

// A zeroed capture with every enemy slot's and seat's idle countdown at 200
// and the context prepared over it.
struct Sweeps : testing::Test {
  // Must keep its size and address once Prep has run, because the context holds pointers into this
  // buffer.
  std::vector<uint8_t> cap = std::vector<uint8_t>(kQvWramSize, 0);
  std::unique_ptr<QvBattleContext> ctx = std::make_unique<QvBattleContext>();

  void SetUp() override {
    QvBattleRenderSweepsTestReset();
    for (size_t s = 0; s < 8; s++) cap[0x9694 + s] = 200;
    for (size_t s = 0; s < 3; s++) cap[0x9689 + s] = 200;
    for (size_t c = 0; c < 11; c++) cap[0x96F5 + c] = 1;
  }
  void TearDown() override { QvBattleRenderSweepsTestReset(); }
  void Prep() { QvBattleRenderContextPrep(ctx.get(), cap.data()); }
};

TEST_F(Sweeps, TheContextIsTheCapturesAtTheBattleFrameWithTheSeatSpriteBytes) {
  cap[0x993C] = 8;
  cap[0x993D] = 3;
  // Set beforehand so that the 0 expected below proves Prep clears it.
  ctx->cmbPlaced = 1;
  Prep();
  EXPECT_EQ(ctx->wram->bytes, cap.data());
  EXPECT_EQ(ctx->wram7f, cap.data() + 0x10000);
  EXPECT_EQ(ctx->frame, 400);
  EXPECT_EQ(ctx->cmbPlaced, 0);
  EXPECT_EQ(ctx->enemyPendingActor, -1);
  // Seat s gets 10 + 2 * s. The bytes at 0x993C follow the same rule unless they hold 8: 3 becomes
  // 12 and 0 becomes 14.
  EXPECT_EQ(cap[0x9888], 10);
  EXPECT_EQ(cap[0x9889], 12);
  EXPECT_EQ(cap[0x988A], 14);
  EXPECT_EQ(cap[0x993C], 8);  // 8 stays
  EXPECT_EQ(cap[0x993D], 12);
  EXPECT_EQ(cap[0x993E], 14);
  QvTestEnv frame("QV_BATTLE_RENDERFRAME", "512");
  // Without this reset after setting the variable, the frame could stay at the 400 of the first
  // Prep.
  QvBattleRenderSweepsTestReset();
  Prep();
  EXPECT_EQ(ctx->frame, 512);
}

TEST_F(Sweeps, WithoutTheSwitchesNothingIsStepped) {
  Prep();
  EXPECT_EQ(QvBattleRenderSweeps(ctx.get(), cap.data()), 0);
  EXPECT_EQ(cap[0x9694], 200);
  EXPECT_EQ(ctx->frame, 400);
}

// 16 frames give each of the four groups two passes: every slot's and
// seat's countdown drops by two, and the picture is drawn at frame 400.
TEST_F(Sweeps, TheIdleSweepSeedsTheWalkAndStepsItsFrames) {
  QvTestEnv trace("QV_BATTLE_IDLETRACE", "1");
  QvTestEnv frames("QV_BATTLE_IDLESWEEP", "16");
  Prep();
  EXPECT_EQ(QvBattleRenderSweeps(ctx.get(), cap.data()), 16);
  for (size_t s = 0; s < 8; s++) EXPECT_EQ(cap[0x9694 + s], 198) << s;
  for (size_t s = 0; s < 3; s++) EXPECT_EQ(cap[0x9689 + s], 198) << s;
  EXPECT_EQ(ctx->frame, 400);
  EXPECT_EQ(ctx->cmbPlaced, 0);
}

TEST_F(Sweeps, TheIdleSweepRunsItsDefaultFramesWithoutACount) {
  QvTestEnv trace("QV_BATTLE_IDLETRACE", "1");
  Prep();
  EXPECT_EQ(QvBattleRenderSweeps(ctx.get(), cap.data()), 682);
}

TEST_F(Sweeps, TheMovementSweepPlacesTheCombatantsAndStepsBoth) {
  QvTestEnv move("QV_BATTLE_MVSWEEP", "8");
  cap[0x1D0C + 4] = 0x66;
  Prep();
  EXPECT_EQ(QvBattleRenderSweeps(ctx.get(), cap.data()), 8);
  EXPECT_EQ(ctx->cmbPlaced, 1);
  EXPECT_EQ(ctx->enemyPendingActor, -1);
  // Half the frames of the 16-frame idle test, so one pass per slot: 200 - 1 = 199.
  for (size_t s = 0; s < 8; s++) EXPECT_EQ(cap[0x9694 + s], 199) << s;
  EXPECT_EQ(ctx->frame, 400);
}

}  // namespace
