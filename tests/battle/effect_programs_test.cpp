#include "battle/effect_programs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battle/battle_trace.h"
#include "battle/battle_vblank.h"
#include "battle/battle_wram.h"
#include "support/asc_script_rom.h"
#include "support/battle_ops_recorder.h"
#include "support/battle_frame_rig.h"
#include "support/battle_rom_fixture.h"
#include "support/effect_program_rom.h"
#include "support/temp_files.h"

namespace {

// Slot fields: bank A, B, C of slot 0 (slot 1 is sixteen bytes on).
constexpr uint32_t A0 = kQvBfxSlotA, A1 = kQvBfxSlotA + 16;
constexpr uint32_t B0 = kQvBfxSlotB, B1 = kQvBfxSlotB + 16;
constexpr uint32_t C0 = kQvBfxSlotC;

// "E5 00, 7F, CA back": one count of [0x5D80] each step, for ever.
QvTestRom CountingRom(uint8_t divider) {
  QvTestRom rom = QvTestRomMake();
  QvTestBfxProgram(rom, 1, 0x2000, divider, {0xE5, 0x00, 0x7F, 0xCA, 0x01, 0x20});
  return rom;
}

// ---- arming ----

TEST(BfxProgArm, ArmsEachSlotFromItsIdAndLeavesANoneSlotIdle) {
  QvTestRom rom = QvTestRomMake();
  QvTestBfxProgram(rom, 0x12, 0x3000, 0x53, {0xFF});  // the high nibble is ignored
  QvTestBattleRomInstall image(rom);
  QvTestBfxRig r(0x12, 0xFF);
  r.Set(A0 + 1, 0x44);  // the header's layout bytes
  r.Set(A0 + 2, 0x55);
  r.Set(B1 + 0x0C, 0x99);
  QvBfxProgArm(r.ctx.get(), 0x40);
  EXPECT_EQ(r.Get(A0 + 0), 1);
  EXPECT_EQ(r.Get16(A0 + 3), 0x3001);
  EXPECT_EQ(r.Get(A0 + 5), 0xD1);
  EXPECT_EQ(r.Get(A0 + 6), 3);
  EXPECT_EQ(r.Get(A0 + 7), 1);
  EXPECT_EQ(r.Get(A0 + 1), 0);
  EXPECT_EQ(r.Get(A0 + 2), 0);
  EXPECT_EQ(r.Get(A1 + 0), 0);
  EXPECT_EQ(r.Get(B1 + 0x0C), 0);  // all three banks of both slots cleared
}

TEST(BfxProgArm, DoesNothingWithoutARomOrForEffect255) {
  QvTestRom rom = QvTestRomMake();
  QvTestBfxProgram(rom, 1, 0x3000, 0x01, {0xFF});
  for (int withRom : {0, 1}) {
    QvTestBattleRomInstall image(rom, withRom ? -1 : 0);
    QvTestBfxRig r(1, 1);
    r.Set(A0 + 1, 0x44);
    QvBfxProgArm(r.ctx.get(), withRom ? 255 : 3);
    EXPECT_EQ(r.Get(A0 + 0), 0);
    EXPECT_EQ(r.Get(A0 + 1), 0x44);
  }
}

TEST(BfxProgOp, DoesNothingWithoutARom) {
  QvTestRom rom = QvTestRomMake();
  QvTestBattleRomInstall image(rom, 0);
  QvTestBfxRig r;
  for (int32_t op : {0xC3, 0xE5, 0x8C, 0xEC}) {
    uint16_t p = 0x2001;
    EXPECT_EQ(QvBfxProgOp(r.ctx.get(), 0, op, &p), 0);
    EXPECT_EQ(p, 0x2001);
  }
  EXPECT_EQ(r.Get(0x5D8F), 0);
  EXPECT_EQ(r.Get(0x5D80), 0);
  EXPECT_EQ(r.Get16(0xCD3A), 0);
}

// ---- the tick ----

struct DividerCase {
  const char* name;
  uint8_t divider;
  int32_t ticks;
  uint8_t steps;
};

class BfxProgDivider : public testing::TestWithParam<DividerCase> {};

TEST_P(BfxProgDivider, StepsOnItsDivider) {
  const DividerCase& c = GetParam();
  const QvTestRom rom = CountingRom(c.divider);
  QvTestBattleRomInstall image(rom);
  QvTestBfxRig r(1, 0xFF);
  QvBfxProgArm(r.ctx.get(), 1);
  r.Tick(c.ticks);
  EXPECT_EQ(r.Get(0x5D80), c.steps);
}

INSTANTIATE_TEST_SUITE_P(Cases, BfxProgDivider,
                         testing::Values(DividerCase{"everyFrame", 0x01, 10, 10}, DividerCase{"everyThird", 0x03, 10, 4},
                                         DividerCase{"zeroFirst", 0x00, 256, 1},
                                         DividerCase{"zeroAfter256", 0x00, 257, 2}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(BfxProgTick, DoesNothingWhileThePairIsDoneOrNotLive) {
  const QvTestRom rom = CountingRom(1);
  QvTestBattleRomInstall image(rom);
  for (int done : {0, 1}) {
    QvTestBfxRig r(1, 0xFF);
    QvBfxProgArm(r.ctx.get(), 1);
    if (done) r.Set(0xCCEA, 1);
    else r.Set(0x5D9B, 0);
    r.Set(0xCCA2, 0x10);
    r.Tick(3);
    EXPECT_EQ(r.Get(0x5D80), 0);
    EXPECT_EQ(r.Get(0xCA92), 0);  // not even the layer mode
  }
}

TEST(BfxProgTick, LayerModeFollowsTheEffectId) {
  const QvTestRom rom = CountingRom(1);
  QvTestBattleRomInstall image(rom);
  for (auto [fx, mode] : std::vector<std::pair<uint8_t, uint8_t>>{{0x10, 1}, {0x7A, 1}, {0x7B, 0}, {0x7F, 0},
                                                                   {0x80, 1}, {0x86, 0}}) {
    QvTestBfxRig r(1, 0xFF);
    QvBfxProgArm(r.ctx.get(), 1);
    r.Set(0xCCA2, fx);
    r.Tick();
    EXPECT_EQ(r.Get(0xCA92), mode) << int(fx);
  }
}

// Both slots run their programs to the end; the done counter is raised on
// the tick after the one in which the last slot ended, once.
TEST(BfxProgTick, BothSlotsRunToTheirEndAndThePairIsDoneOnce) {
  QvTestRom rom = QvTestRomMake();
  QvTestBfxProgram(rom, 1, 0x2000, 0x01, {0xE5, 0x00, 0x7F, 0xE5, 0x00, 0x7F, 0xFF});
  QvTestBfxProgram(rom, 2, 0x2100, 0x02, {0xE5, 0x01, 0x7F, 0xFF});
  QvTestBattleRomInstall image(rom);
  QvTestBfxRig r(1, 2);
  QvBfxProgArm(r.ctx.get(), 7);
  r.Tick(3);  // slot 0 ends at tick 3, slot 1 at tick 3 (1 + 2)
  EXPECT_EQ(r.Get(A0 + 0), 0);
  EXPECT_EQ(r.Get(A1 + 0), 0);
  EXPECT_EQ(r.Get(0x5D80), 2);
  EXPECT_EQ(r.Get(0x5D81), 1);
  EXPECT_EQ(r.Get(0xCCEA), 0);
  EXPECT_EQ(r.Get(0x5D9B), 1);
  r.Tick();
  EXPECT_EQ(r.Get(0xCCEA), 1);
  EXPECT_EQ(r.Get(0x5D9B), 0);
  r.Tick(5);
  EXPECT_EQ(r.Get(0xCCEA), 1);
}

TEST(BfxProgTick, ANoneSlotCountsAsEnded) {
  QvTestRom rom = QvTestRomMake();
  QvTestBfxProgram(rom, 1, 0x2000, 0x01, {0x7F, 0xFF});
  QvTestBattleRomInstall image(rom);
  QvTestBfxRig r(0xFF, 1);
  QvBfxProgArm(r.ctx.get(), 7);
  r.Tick(2);
  EXPECT_EQ(r.Get(0xCCEA), 0);
  r.Tick();
  EXPECT_EQ(r.Get(0xCCEA), 1);
}

TEST(BfxProgTick, SendsThePendingProgramSoundOnce) {
  QvTestRom rom = QvTestRomMake();
  QvTestBfxProgram(rom, 1, 0x2000, 0x01, {0xDC, 0x42, 0x7F, 0x7F, 0xFF});
  QvTestBattleRomInstall image(rom);
  QvBattleOpsRecorder rec(0);
  QvTestBfxRig r(1, 0xFF);
  QvBfxProgArm(r.ctx.get(), 7);
  r.Tick(3);
  ASSERT_EQ(rec.posts.size(), 1u);
  EXPECT_EQ(rec.posts[0].block[0], 0x18);
  EXPECT_EQ(rec.posts[0].block[1], 0x42);
  EXPECT_EQ(rec.posts[0].block[2], 0x80);
  EXPECT_EQ(r.Get(0xCD23), 0);
}

// ---- the step ----

TEST(BfxProgStep, ABlockSelectStoresItsOffsetAndReturns) {
  QvTestRom rom = QvTestRomMake();
  QvTestBfxProgram(rom, 1, 0x2000, 0x01, {0xB7, 0x03, 0x19, 0x85, 0x01, 0x18, 0x86, 0xFF});
  QvTestBattleRomInstall image(rom);
  QvTestBfxRig r(1, 0xFF);
  QvBfxProgArm(r.ctx.get(), 7);
  r.Tick();
  EXPECT_EQ(r.Get(0xCA16), 3);
  EXPECT_EQ(r.Get16(0xCA18), 0x0200);  // (0 + 0x19 - 0x18) x 0x200
  EXPECT_EQ(r.Get(0xCA17), 1);
  EXPECT_EQ(r.Get16(A0 + 3), 0x2004);
  // A loop over consecutive blocks: the block base counts up on the way back.
  r.Tick();
  EXPECT_EQ(r.Get16(0xCA18), 0x0000);
  r.Tick();
  EXPECT_EQ(r.Get16(0xCA18), 0x0200);
  EXPECT_EQ(r.Get(0xCA17), 3);
  r.Tick();
  EXPECT_EQ(r.Get(A0 + 0), 0);
  EXPECT_EQ(r.Get(A0 + 8), 0);  // and goes back to 0 on the way out
}

struct LoopCase {
  const char* name;
  uint8_t count;
  uint16_t runs;
};

class BfxProgLoop : public testing::TestWithParam<LoopCase> {};

// The body waits each step, so 256 runs are not cut by the op bound.
TEST_P(BfxProgLoop, RunsItsBodyCountPlusOneTimes) {
  QvTestRom rom = QvTestRomMake();
  QvTestBfxProgram(rom, 1, 0x2000, 0x01, {0x83, GetParam().count, 0x82, 0x60, 0x7F, 0x84, 0xFF});
  QvTestBattleRomInstall image(rom);
  QvTestBfxRig r(1, 0xFF);
  QvBfxProgArm(r.ctx.get(), 7);
  r.Tick(300);
  EXPECT_EQ(r.Get(A0 + 0), 0);
  EXPECT_EQ(r.Get16(B0 + 0x0C), GetParam().runs);  // X + 1 each run
}

INSTANTIATE_TEST_SUITE_P(Cases, BfxProgLoop,
                         testing::Values(LoopCase{"once", 0x00, 1}, LoopCase{"twice", 0x01, 2},
                                         LoopCase{"all", 0xFF, 256}),
                         [](const auto& i) { return std::string(i.param.name); });

// A call inside a call overwrites the one return address: the inner
// routine's return goes to the later caller, whose own return then comes
// back to itself, until the step's bound of 256 ops; the step keeps no
// progress and starts again where it began.
TEST(BfxProgStep, ANestedCallKeepsOneReturnAddressAndTheOpBoundKeepsThePointer) {
  QvTestRom rom = QvTestRomMake();
  QvTestBfxProgram(rom, 1, 0x2000, 0x01, {0x91, 0x00, 0x21, 0xE5, 0x01, 0xFF});
  QvTestRomPutBlock(rom, kQvBfxProgBank + 0x2100, {0x91, 0x00, 0x22, 0xE5, 0x02, 0x92});
  QvTestRomPutBlock(rom, kQvBfxProgBank + 0x2200, {0xE5, 0x00, 0x92});
  QvTestBattleRomInstall image(rom);
  QvTestBfxRig r(1, 0xFF);
  QvBfxProgArm(r.ctx.get(), 7);
  r.Tick();
  EXPECT_EQ(r.Get(0x5D80), 1);
  EXPECT_EQ(r.Get(0x5D81), 0);    // the outer caller is never reached
  EXPECT_EQ(r.Get(0x5D82), 126);  // (256 - 4) / 2 runs of "E5 02, 92"
  EXPECT_EQ(r.Get16(C0 + 3), 0x2102);
  EXPECT_EQ(r.Get(A0 + 0), 1);
  EXPECT_EQ(r.Get16(A0 + 3), 0x2001);
}

TEST(BfxProgStep, AFlagWaitPollsOncePerStepBehindAWait) {
  QvTestRom rom = QvTestRomMake();
  QvTestBfxProgram(rom, 1, 0x2000, 0x01, {0x7F, 0xA9, 0x03, 0x03, 0xE5, 0x00, 0xFF});
  QvTestBattleRomInstall image(rom);
  QvTestBfxRig r(1, 0xFF);
  QvBfxProgArm(r.ctx.get(), 7);
  r.Tick(5);
  EXPECT_EQ(r.Get(0x5D80), 0);
  EXPECT_EQ(r.Get16(A0 + 3), 0x2002);  // back at the poll after its wait
  r.Set(0x5D83, 1);
  r.Tick();
  EXPECT_EQ(r.Get(0x5D80), 1);
  EXPECT_EQ(r.Get(A0 + 0), 0);
}

TEST(BfxProgStep, AFlagWaitOnItselfSpinsToTheBoundWithinTheStep) {
  QvTestRom rom = QvTestRomMake();
  QvTestBfxProgram(rom, 1, 0x2000, 0x01, {0xE5, 0x01, 0xA9, 0x03, 0x02, 0xFF});
  QvTestBattleRomInstall image(rom);
  QvTestBfxRig r(1, 0xFF);
  QvBfxProgArm(r.ctx.get(), 7);
  r.Tick(2);
  EXPECT_EQ(r.Get(0x5D81), 2);  // the step starts again at the top each time
  EXPECT_EQ(r.Get16(A0 + 3), 0x2001);
}

// An undefined op, an undefined special effect, a window selector above 3
// or a wedge type above 5 stops its slot only, counted once.
class BfxProgStop : public testing::TestWithParam<std::vector<uint8_t>> {};

TEST_P(BfxProgStop, StopsThatSlotOnlyAndCountsIt) {
  QvTestRom rom = QvTestRomMake();
  std::vector<uint8_t> ops = GetParam();
  QvTestRomPut16(rom, kQvBfxProgTable + 2, 0x2000);
  QvTestRomPut8(rom, kQvBfxProgBank + 0x2000, 0x01);
  QvTestRomPutBlock(rom, kQvBfxProgBank + 0x2001, ops);
  QvTestBfxProgram(rom, 2, 0x2100, 0x01, {0xE5, 0x01, 0x7F, 0xE5, 0x01, 0x7F, 0xFF});
  QvTestBattleRomInstall image(rom);
  QvTestEnv trace{"QV_BATTLE_TRACE", "1"};
  QvBattleTraceTestReset();
  QvTestBfxRig r(1, 2);
  r.Set(0xCAD1, 6);  // wedge 0 of type 6
  QvBfxProgArm(r.ctx.get(), 7);
  const int32_t before = QvBfxProgStops();
  testing::internal::CaptureStderr();
  r.Tick();
  const std::string err = testing::internal::GetCapturedStderr();
  QvBattleTraceTestReset();
  EXPECT_EQ(QvBfxProgStops(), before + 1);
  EXPECT_EQ(r.Get(A0 + 0), 0);
  char line[64];
  snprintf(line, sizeof line, "fleeprog f1 slot0 STOP unknown op %02X at D1/2001\n", ops[0]);
  EXPECT_NE(err.find(line), std::string::npos) << err;
  r.Tick(2);
  EXPECT_EQ(r.Get(0x5D81), 2);  // the other slot ran on
}

INSTANTIATE_TEST_SUITE_P(Cases, BfxProgStop,
                         testing::Values(std::vector<uint8_t>{0x8C}, std::vector<uint8_t>{0xB5},
                                         std::vector<uint8_t>{0xE4}, std::vector<uint8_t>{0xFE},
                                         std::vector<uint8_t>{0x80, 0x1D}, std::vector<uint8_t>{0x88, 0x04},
                                         std::vector<uint8_t>{0x8B, 0x00}));

// ---- ops ----

// Run ops in slot off (0 or 16) through one step; the program ends after them.
struct OpRun {
  QvTestRom rom = QvTestRomMake();
  QvTestBfxRig r;
  std::unique_ptr<QvTestBattleRomInstall> image;
  OpRun() : r(1, 1) {}
  // prep runs after the arming, which clears the slots.
  std::function<void(QvWram*)> prep;
  void Run(std::initializer_list<uint8_t> ops, int32_t slots = 1) {
    QvTestBfxProgram(rom, 1, 0x2000, 0x01, ops);
    image = std::make_unique<QvTestBattleRomInstall>(rom);
    if (slots == 1) r.Set(0xCA94, 0xFF);
    QvBfxProgArm(r.ctx.get(), 7);
    for (int i = 0; i < 16; i++) r.Set(0x5D80 + uint32_t(i), flags[i]);
    if (prep) prep(r.w.get());
    r.Tick();
  }
  uint8_t flags[16] = {};
};

TEST(BfxProgOps, AnArcMovesSlot0DownAndSlot1Up) {
  OpRun o;
  o.prep = [](QvWram* w) {
    for (uint32_t b : {B0, B1}) QvBattleWr16(w, b + 0x0E, 100);
  };
  o.Run({0xCD, 0x10, 0xCE, 0x00, 0x7F, 0xCE, 0x00, 0x7F, 0xFF}, 2);
  // After the start: H = 0x0000FFFF, V = 0xFFFF, A = 0x0FFF; one rising
  // step V = 0xF000, H = 0x0001EFFF: a displacement of 1.
  EXPECT_EQ(o.r.Get16(B0 + 0x0E), 101);
  EXPECT_EQ(o.r.Get16(B1 + 0x0E), 99);
  EXPECT_EQ(o.r.Get16(B0 + 2), 100);
}

TEST(BfxProgOps, MovesTheSlotInItsEightDirections) {
  OpRun o;
  o.prep = [](QvWram* w) {
    QvBattleWr16(w, B0 + 0x0C, 100);
    QvBattleWr16(w, B0 + 0x0E, 100);
  };
  // dir 0 by 1 (X+1 Y-1), dir 4 by 3, dir 6 by 32 (Y+32).
  o.Run({0x82, 0x00, 0x82, 0x82, 0x82, 0xDF, 0xFF});
  EXPECT_EQ(o.r.Get16(B0 + 0x0C), 98);
  EXPECT_EQ(o.r.Get16(B0 + 0x0E), 131);
  EXPECT_EQ(o.r.Get(0x0045), 32);
}

TEST(BfxProgOps, SpriteInsertMovesTheTableDownAndPlacesTheTemplates) {
  OpRun o;
  QvWram* w = o.r.w.get();
  for (uint32_t e = 0; e < 128; e++) QvBattleWr8(w, 0x0700 + 4 * e, uint8_t(e));
  for (uint32_t i = 0; i < 32; i++) QvBattleWr8(w, 0x0900 + i, uint8_t(0x10 + i));
  o.prep = [](QvWram* wr) {
    QvBattleWr16(wr, B0 + 0x0C, 0x30);
    QvBattleWr16(wr, B0 + 0x08, 0x05);
    QvBattleWr16(wr, B0 + 0x0E, 0x40);
  };
  for (uint32_t k = 0; k < 16; k++) {
    QvBattleWr8(w, 0x4500 + 4 * k + 0, uint8_t(k));
    QvBattleWr8(w, 0x4500 + 4 * k + 1, k == 3 ? 0xA0 : uint8_t(k));  // 0x40 + 0xA0 = 0xE0: off the screen
    QvBattleWr8(w, 0x4500 + 4 * k + 2, 0x77);
    QvBattleWr8(w, 0x4500 + 4 * k + 3, 0x01);
  }
  o.Run({0x80, 0x09, 0xFF});
  EXPECT_EQ(o.r.Get(0x0700 + 4 * 20), 4);     // entry 4 moved to 20
  EXPECT_EQ(o.r.Get(0x0700 + 4 * 127), 111);  // entry 111 to 127
  EXPECT_EQ(o.r.Get(0x0700 + 4 * 3), 3);      // entries 0-3 stay
  EXPECT_EQ(o.r.Get(0x0905), 0x11);           // the high bits move with them
  EXPECT_EQ(o.r.Get(0x091F), 0x2B);
  EXPECT_EQ(o.r.Get(0x0901), 0xAA);
  EXPECT_EQ(o.r.Get(0x0700 + 4 * 5 + 0), 0x36);  // template 1: 1 + 0x30 + 5
  EXPECT_EQ(o.r.Get(0x0700 + 4 * 5 + 1), 0x41);
  EXPECT_EQ(o.r.Get(0x0700 + 4 * 7 + 1), 0xF0);
  EXPECT_EQ(o.r.Get(0x0700 + 4 * 5 + 2), 0x77);
  EXPECT_EQ(o.r.Get(0x0700 + 4 * 5 + 3), 0x31);
  EXPECT_EQ(o.r.ctx->fxSpriteInsert, 1u);
}

// The inserted sprites are on screen from the next vertical blank, for that
// frame only.
TEST(BfxProgOps, TheSpriteInsertShowsAtTheNextVblankForOneFrame) {
  OpRun o;
  o.Run({0x80, 0x09, 0xFF});
  QvBattleContext* ctx = o.r.ctx.get();
  EXPECT_EQ(ctx->cloudOn, 0u);
  QvBattleVblank(ctx);
  EXPECT_EQ(ctx->cloudOn, 1u);
  EXPECT_EQ(ctx->fxSpriteInsert, 0u);
  EXPECT_EQ(ctx->word0901, 0xAAAAAAAAu);
  QvBattleVblank(ctx);
  EXPECT_EQ(ctx->cloudOn, 0u);
  EXPECT_EQ(ctx->cloudPrev, 1u);
}

TEST(BfxProgOps, BandSetUpFadesEachRowAndFlagsIt) {
  OpRun o;
  o.r.Set(0xCD04, 5);
  o.Run({0x80, 0x13, 0xFF});
  EXPECT_EQ(o.r.Get(0x5D9A), 1);
  EXPECT_EQ(o.r.Get(0xCD04), 4);
  EXPECT_EQ(o.r.Get(0xBB04 + 2), 0x14);
  EXPECT_EQ(o.r.Get(0xBB04 + 3), 0x80);               // h 0, fade 4
  EXPECT_EQ(o.r.Get(0xBB04 + 4 * 15 + 3), 0x80 | 26);  // h 30
  EXPECT_EQ(o.r.Get(0xBB84 + 4 * 16 + 3), 0x40 | 26);
  EXPECT_EQ(o.r.Get(0xBC04 + 4 * 31 + 3), 0x20);
  EXPECT_EQ(o.r.Get(0x0049), 0x20);
}

TEST(BfxProgOps, ALineRecordIsSpawnedFromItsSevenBytes) {
  OpRun o;
  QvTestRomPut8(o.rom, 0x0D2A42 + 2, 0x30);
  o.Run({0x8E, 0xA7, 0x11, 0x22, 0x33, 0x44, 0x5A, 0x96, 0xFF});
  const uint32_t rec = 0x0580;
  EXPECT_EQ(o.r.Get(rec + 0), 0xA0);
  EXPECT_EQ(o.r.Get(rec + 6), 0x07);
  EXPECT_EQ(o.r.Get(rec + 1), 0x11);
  EXPECT_EQ(o.r.Get(rec + 2), 0x22);
  EXPECT_EQ(o.r.Get(rec + 7), 0x33);
  EXPECT_EQ(o.r.Get(rec + 8), 0x44);
  EXPECT_EQ(o.r.Get(rec + 3), 0x58);
  EXPECT_EQ(o.r.Get(rec + 5), 0x06);
  EXPECT_EQ(o.r.Get(rec + 4), 0x09);
}

TEST(BfxProgOps, FixedColourMosaicAndBackgroundSwapRequest) {
  OpRun o;
  o.r.Set(0xC866, 0xE0 | 30);
  o.r.Set(0xBE9A, 0x30);
  o.Run({0x9C, 0x00, 0x05, 0x90, 0x52, 0x90, 0x8F, 0xF2, 0x07, 0xFF});
  EXPECT_EQ(o.r.Get(0xC866), 0xE0 | 31);  // clamped, the high bits kept
  EXPECT_EQ(o.r.Get(0xBE9A), 0x08);       // up 2 to 5, then down 15 to 0; the low nibble 0x8F >> 4
  EXPECT_EQ(o.r.Get(0xCD45), 7);
  EXPECT_EQ(o.r.Get(0xCD44), 1);
}

TEST(BfxProgOps, ASwapWaitHoldsUntilTheSwapIsOver) {
  OpRun o;
  o.r.Set(0xCD44, 1);
  o.Run({0x7F, 0xF1, 0x03, 0xE5, 0x00, 0xFF});
  o.r.Tick(3);
  EXPECT_EQ(o.r.Get(0x5D80), 0);
  o.r.Set(0xCD44, 0);
  o.r.Tick();
  EXPECT_EQ(o.r.Get(0x5D80), 1);
}

TEST(BfxProgOps, JumpTableFollowsTheFlagNibble) {
  OpRun o;
  o.flags[2] = 0x21;
  // D0 02 [2007 200A]: low nibble 1 -> 0x200A; D1 02 [0 0 2013]: high nibble 2.
  o.Run({0xD0, 0x02, 0x07, 0x20, 0x0A, 0x20, 0xE5, 0x00, 0xFF, 0xD1, 0x02, 0x00, 0x00, 0x00, 0x00, 0x13, 0x20,
         0xFF, 0xE5, 0x01, 0xFF});
  EXPECT_EQ(o.r.Get(0x5D80), 0);
  EXPECT_EQ(o.r.Get(0x5D81), 1);
}

// Ops that store their operand (or a simple function of it) at one byte.
struct StoreCase {
  const char* name;
  std::vector<uint8_t> ops;
  uint32_t at;
  uint8_t want;
};

class BfxProgStore : public testing::TestWithParam<StoreCase> {};

TEST_P(BfxProgStore, WritesItsByte) {
  const StoreCase& c = GetParam();
  QvTestRom rom = QvTestRomMake();
  std::vector<uint8_t> ops = c.ops;
  ops.push_back(0xFF);
  QvTestRomPut16(rom, kQvBfxProgTable + 2, 0x2000);
  QvTestRomPut8(rom, kQvBfxProgBank + 0x2000, 0x01);
  QvTestRomPutBlock(rom, kQvBfxProgBank + 0x2001, ops);
  QvTestBattleRomInstall image(rom);
  QvTestBfxRig r(1, 0xFF);
  r.Set(0xCD46, 0x1C);  // the layer mask
  r.Set(0xCA24, 4);
  QvBfxProgArm(r.ctx.get(), 7);
  r.Tick();
  EXPECT_EQ(r.Get(c.at), c.want);
  EXPECT_EQ(r.Get(kQvBfxSlotA), 0);  // the program reached its end: the operands were counted right
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BfxProgStore,
    testing::Values(StoreCase{"divider", {0x81, 0x09}, A0 + 6, 9}, StoreCase{"action", {0x87, 0x33}, 0xCA25, 0x33},
                    StoreCase{"actionCount", {0x87, 0x33}, 0xCA24, 5},
                    StoreCase{"mathAll", {0x93, 0x11, 0x22, 0xFF}, 0xBE92, 0x1C},
                    StoreCase{"windowMask", {0x94, 0x08}, 0xC156, 0x00}, StoreCase{"window2", {0x95, 0x42}, 0xC862, 0x42},
                    StoreCase{"window3", {0x96, 0x43}, 0xC863, 0x43}, StoreCase{"windowSel", {0x98, 0xB5}, 0xC864, 0x35},
                    StoreCase{"window5", {0x99, 0x44}, 0xC865, 0x44}, StoreCase{"mathCtl", {0x9A, 0x45}, 0xBE91, 0x45},
                    StoreCase{"mathLayers", {0x9B, 0xFF}, 0xBE92, 0x1C}, StoreCase{"mainLayers", {0x9D, 0x0F}, 0xBE89, 0x0C},
                    StoreCase{"subLayers", {0xA0, 0xF4}, 0xBE8C, 0x14}, StoreCase{"be99", {0xB0, 0x46}, 0xBE99, 0x46},
                    StoreCase{"blockDest", {0xB7, 0x02}, 0xCA16, 0x02}, StoreCase{"cd29", {0xDE, 0x47}, 0xCD29, 0x47},
                    StoreCase{"cd2d", {0xE0, 0x48}, 0xCD2D, 0x48}, StoreCase{"cd2e", {0xE2, 0x49}, 0xCD2E, 0x49},
                    StoreCase{"cfff", {0xE6, 0x4A}, 0xCFFF, 0x4A}, StoreCase{"layerMask", {0xF5, 0x4B}, 0xCD46, 0x4B},
                    StoreCase{"palStage", {0xF7, 0x4C}, 0xCE0E, 0x4C}, StoreCase{"backdropLo", {0xEA, 0x12, 0x34}, 0x2200, 0x12},
                    StoreCase{"backdropHi", {0xEA, 0x12, 0x34}, 0x2001, 0x34},
                    StoreCase{"flagAdd", {0xD8, 0x05, 0x07, 0xD8, 0x05, 0x02}, 0x5D85, 9},
                    StoreCase{"flagClear", {0xE5, 0x06, 0xD8, 0x86, 0x00}, 0x5D86, 0},
                    StoreCase{"shakeX", {0xC0, 0x00, 0x01, 0x02, 0x03, 0x04, 0x08, 0x06, 0x07}, 0xCCB0, 0x03},
                    StoreCase{"shakeY", {0xC0, 0x00, 0x01, 0x02, 0x03, 0x04, 0x08, 0x06, 0x07}, 0xCCB8, 0x0C},
                    StoreCase{"shakeStop", {0xC0, 0x80, 0x01, 0x02, 0x03, 0x04, 0x08, 0x06, 0x07}, 0xCCB6, 0x00},
                    StoreCase{"wedgeType", {0x8A, 0x31, 0x10, 0x20, 0x05}, 0xCAD2, 0x03},
                    StoreCase{"wedgeYCap", {0x8A, 0x00, 0x10, 0xD0, 0x05, 0x89, 0x00, 0x01, 0x10, 0x02}, 0xCAA8, 211},
                    StoreCase{"triSetup", {0xA2, 0x01, 0x50, 0x60, 0x20}, 0xCADF, 0x20},
                    StoreCase{"sizeFromCounter", {0xC3, 0xC3, 0xF0, 0x01}, 0xCAA5, 2},
                    StoreCase{"ramp", {0xEC, 0x00}, 0xC15F, 192}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(BfxProgOps, ThePaletteSwapTradesTheTwoColourBlocksInBothBuffers) {
  OpRun o;
  o.prep = [](QvWram* w) {
    QvBattleWr16(w, 0x2000 + 2 * 0x90, 0x1234);
    QvBattleWr16(w, 0x2200 + 2 * 0xFF, 0x5678);
  };
  o.Run({0xE1, 0xFF});
  EXPECT_EQ(o.r.Get16(0x2000 + 2 * 0xD0), 0x1234);
  EXPECT_EQ(o.r.Get16(0x2000 + 2 * 0x90), 0x0000);
  EXPECT_EQ(o.r.Get16(0x2200 + 2 * 0xBF), 0x5678);
}

TEST(BfxProgOps, AFlatWaveFillsBothHalvesOfTheWaveTable) {
  OpRun o;
  o.Run({0xE7, 0x05, 0xE7, 0x03, 0xFF});
  EXPECT_EQ(o.r.Get(0xCD37), 8);
  EXPECT_EQ(o.r.Get16(0x0A00 + 4 * 31), 8);
  EXPECT_EQ(o.r.Get16(0x0A80), 0xFFF8);
  EXPECT_EQ(o.r.Get(0xCA92), 3);
}

// The bar's total is meant to stay within 0-106; past it the lines it names
// would fall before the window table, over the line offsets: such lines are
// dropped.
TEST(BfxProgOps, AWindowBarPastItsRangeWritesNothingOutsideTheTable) {
  OpRun o;
  o.prep = [](QvWram* w) {
    QvBattleWr8(w, 0xCD38, 110);
    QvBattleWr8(w, 0xCD39, 0x20);
    for (uint32_t i = 0xC100; i < 0xC161; i++) QvBattleWr8(w, i, 0x5A);
  };
  o.Run({0xE8, 0x00, 0xFF});
  for (uint32_t i = 0xC100; i < 0xC161; i++) ASSERT_EQ(o.r.Get(i), 0x5A) << std::hex << i;
  EXPECT_EQ(o.r.Get(0xC161 + 0), 0x20);  // line 0 (from -4) lies in the bar
  EXPECT_EQ(o.r.Get(0xC161 + 1), 0xDF);
  EXPECT_EQ(o.r.Get(0xC161 + 4 * 215 + 0), 0x20);
  EXPECT_EQ(o.r.Get(0xC161 + 4 * 216 + 0), 0x00);
}

TEST(BfxProgOps, TraceLinesOfArmOpWaitAndEnd) {
  QvTestEnv trace{"QV_BATTLE_TRACE", "1"};
  QvBattleTraceTestReset();
  QvTestRom rom = QvTestRomMake();
  QvTestBfxProgram(rom, 4, 0x2000, 0x01, {0xE6, 0x5A, 0x7F, 0x18, 0xFF});
  QvTestBattleRomInstall image(rom);
  QvTestBfxRig r(4, 0xFF);
  testing::internal::CaptureStderr();
  QvBfxProgArm(r.ctx.get(), 0x21);
  r.Tick(4);
  const std::string err = QvTestWithoutNotes(testing::internal::GetCapturedStderr());
  QvBattleTraceTestReset();
  EXPECT_EQ(err,
            "fleeprog f1 slot0 arm id=04 ptr=D1/2001 div=1 fx=21\n"
            "fleeprog f1 slot0 op=E6 at=2001 next=2003 BE9A=00 CFFF=5A 9FFA=00 loop=0\n"
            "fleeprog f1 slot0 idle ptr=2004 BE9A=00 CFFF=5A 9FFA=00 loop=0\n"
            "fleeprog f2 slot0 hdma=18 ptr=2005\n"
            "fleeprog f3 slot0 end ptr=2005 BE9A=00 CFFF=5A 9FFA=00\n"
            "fleeprog f4 done 5D9B=0 CCEA=1 stops=" +
                std::to_string(QvBfxProgStops()) + "\n");
}

// Through the battle's own frames: once the effect is started, both slots
// play their programs to the end, the pair is marked done and its sound sent.
TEST(BfxProgFrames, TheBattleFramesPlayBothProgramsToTheirEnd) {
  QvTestRom rom = QvTestRomMake();
  QvTestBfxProgram(rom, 5, 0x2000, 0x02, {0xDC, 0x21, 0x82, 0x60, 0x7F, 0x82, 0x60, 0x7F, 0xFF});
  QvTestBfxProgram(rom, 6, 0x2100, 0x01, {0x83, 0x03, 0x82, 0xC0, 0x7F, 0x84, 0xFF});
  QvTestBattleRomInstall image(rom);
  QvBattleOpsRecorder rec(0);
  QvBattleFrameRig rig(3, 1);
  rig.Init();
  rig.StepTo(rig.AfterSettle());
  rig.Set(0xCA93, 5);
  rig.Set(0xCA94, 6);
  QvBfxProgArm(rig.ctx.get(), 0x20);
  rig.Set(0x5D9B, 1);
  rig.Set(0xCCEA, 0);
  int32_t frames = 0;
  while (frames < 40 && rig.Get(0xCCEA) == 0) {
    rig.Step();
    frames++;
  }
  EXPECT_EQ(rig.Get(0xCCEA), 1);
  EXPECT_EQ(rig.Get(0x5D9B), 0);
  EXPECT_EQ(rig.Get(kQvBfxSlotA), 0);
  EXPECT_EQ(rig.Get(kQvBfxSlotA + 16), 0);
  EXPECT_EQ(QvBattleRd16(rig.w, B0 + 0x0C), 2);  // slot 0 moved right twice
  EXPECT_EQ(QvBattleRd16(rig.w, B1 + 0x0E), 4);  // slot 1 down once in each of its four runs
  EXPECT_EQ(frames, 6);  // slot 1 ends in its 5th step; the pair is done a frame later
  EXPECT_EQ(rec.Count(0x18, 0x21), 1);
}

}  // namespace
