#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "battle/asc_movers.h"
#include "battle/battle_wram.h"
#include "support/asc_script_rom.h"
#include "support/battle_geometry_pack.h"
#include "support/battle_rom_fixture.h"

namespace {

// A made-up ROM sine: the magnitude 255 |sin| in the low byte of each entry.
uint8_t SinByte(int32_t a) { return uint8_t(std::lround(255.0 * std::fabs(std::sin(a * 6.283185307179586 / 256.0)))); }

int32_t WantSin(int32_t a, int32_t r) {
  a &= 0xFF;
  const int32_t v = SinByte(a);
  return int8_t(uint8_t(((a < 128 ? v : -v) * r) >> 8));
}

QvTestRom SinRom() {
  QvTestRom rom = QvTestRomMake();
  for (int32_t a = 0; a < 256; a++) QvTestRomPut8(rom, 0x00F900 + 4 * a, SinByte(a));
  return rom;
}

// Slot i active, due on the next tick, stepping every tick, in mode.
void SlotOn(QvTestAscRig& rig, uint32_t i, uint8_t mode) {
  rig.Set(0xA337 + i, 1);
  rig.Set(0xA2EB + i, 1);
  rig.Set(0xA2FE + i, 1);
  rig.Set(0xA86D + i, mode);
}

TEST(AscRomSinScale, TheUpperHalfTurnIsNegativeAndTheRadiusScales) {
  QvTestRom rom = SinRom();
  {
    QvTestBattleRomInstall image(rom);
    const int32_t cases[][2] = {{64, 100}, {192, 100}, {0, 200}, {32, 255}, {160, 7}, {300, 50}};
    for (const auto& k : cases)
      EXPECT_EQ(int8_t(QvAscRomSinScale(k[0], k[1])), WantSin(k[0], k[1])) << k[0] << " x " << k[1];
    EXPECT_EQ(QvAscRomSinScale(192, 100), uint8_t(-100));  // floor(-99.6)
  }
  EXPECT_EQ(QvAscRomSinScale(64, 100), 0);  // no ROM image
}

TEST(AscTurnToward, StepsTowardTheBearingAtMostNTimes) {
  struct Case {
    uint8_t heading, finished;
    int32_t dir, n, b;
    uint8_t wantHeading, wantFinished;
  };
  const Case cases[] = {
      {10, 0, 0, 4, 20, 14, 0},   {10, 0, 0, 15, 20, 20, 1}, {10, 0, 1, 3, 5, 7, 0},
      {5, 0, 1, 10, 250, 251, 0},  // falling wraps past 0
      {0, 0, 0, 0, 255, 255, 1},   // n = 0 turns up to 256 steps
      {77, 1, 0, 1, 200, 200, 1},  // a finished turn snaps
  };
  for (const Case& k : cases) {
    uint8_t h = k.heading, f = k.finished;
    QvAscTurnToward(&h, &f, k.dir, k.n, k.b);
    EXPECT_EQ(h, k.wantHeading) << int(k.heading) << " -> " << k.b;
    EXPECT_EQ(f, k.wantFinished) << int(k.heading) << " -> " << k.b;
  }
}

TEST(AscCmbMovers, AnOrbitMovesTheDisplayOffsetsAndCountsItsSteps) {
  QvTestRom rom = SinRom();
  QvTestBattleRomInstall image(rom);
  for (int32_t mode : {3, 5}) {
    QvTestAscRig rig;
    rig.Place(4, 100, 100);
    rig.Set(0xA2B0, 100);
    rig.Set(0xA2B2, 100);
    rig.Set(0xA324 + 4, 32);
    int32_t start = 0;
    QvAscOrbitCmbArm(rig.ctx.get(), 4, 40, &start, 1, mode);  // 64 / 32 = 2 steps of +32
    rig.Set(0xA2FE + 4, 1);
    QvAscCmbMoverTick(rig.ctx.get());
    EXPECT_EQ(rig.Get(0xAA9A + 4), 0);  // 224 + 32
    QvAscCmbMoverTick(rig.ctx.get());
    EXPECT_EQ(rig.Get(0xAA9A + 4), 32);
    const int32_t r = mode == 5 ? 20 : 40;
    EXPECT_EQ(int8_t(rig.Get(0xA4AF + 4)), WantSin(32, r)) << mode;
    EXPECT_EQ(int8_t(rig.Get(0xA4A4 + 4)), WantSin(96, 40));
    EXPECT_EQ(rig.ctx->ascCmbHop[4], WantSin(32, r));
    EXPECT_EQ(rig.Get(0xA19D + 4), 1);  // the steps ran out
    QvAscCmbMoverTick(rig.ctx.get());
    EXPECT_EQ(rig.Get(0xAA9A + 4), 32);  // done: no more steps
    EXPECT_EQ(rig.Get(0x1D0C + 4), 100);  // the combatant stays on the centre
  }
}

TEST(AscCmbMovers, WithoutARomTheOrbitsAndShakesDoNotStep) {
  QvTestAscRig rig;
  SlotOn(rig, 2, 3);
  rig.Set(0xAAD3 + 2, 8);
  rig.Set(0xAAAD + 4, 5);
  SlotOn(rig, 3, 6);
  rig.Set(0xAB13 + 3, 4);
  QvAscCmbMoverTick(rig.ctx.get());
  EXPECT_EQ(rig.Get(0xAA9A + 2), 0);
  EXPECT_EQ(rig.Get(0xAB13 + 3), 4);
}

TEST(AscCmbMovers, AShakeSwingsOutOnEveryOtherPeriodAndStopsWhenItsFramesRunOut) {
  QvTestRom rom = SinRom();
  QvTestBattleRomInstall image(rom);
  QvTestAscRig rig;
  SlotOn(rig, 3, 6);
  rig.Set(0xAB13 + 3, 4);   // frames
  rig.Set(0xAB1E + 3, 40);  // amplitude
  rig.Set(0xAB29 + 3, 1);
  rig.Set(0xAB34 + 3, 1);   // period
  rig.Set(0xAB3F + 3, 1);   // phase
  rig.Set(0xA5AA + 3, 16);  // heading
  rig.Set(0xA113, 4);       // combatant 9 shakes with combatant 3
  const int32_t out[][2] = {{WantSin(80, 40), WantSin(16, 40)}, {0, 0}, {WantSin(80, 40), WantSin(16, 40)}, {0, 0}};
  for (int32_t f = 0; f < 4; f++) {
    QvAscCmbMoverTick(rig.ctx.get());
    EXPECT_EQ(int8_t(rig.Get(0xA4A4 + 3)), out[f][0]) << f;
    EXPECT_EQ(int8_t(rig.Get(0xA4AF + 3)), out[f][1]) << f;
    EXPECT_EQ(rig.Get(0xA4A4 + 9), rig.Get(0xA4A4 + 3));
    EXPECT_EQ(rig.Get(0xA4AF + 9), rig.Get(0xA4AF + 3));
    EXPECT_EQ(rig.ctx->ascCmbHop[3], out[f][1]);
  }
  EXPECT_EQ(rig.Get(0xA337 + 3), 0);
}

TEST(AscCmbMovers, HomingTurnsAndStepsUntilWithinSixteenOfItsTarget) {
  QvTestGeometryPack pack;
  ASSERT_TRUE(pack.Loaded());
  QvTestRom rom = SinRom();
  QvTestBattleRomInstall image(rom);
  QvTestAscRig rig;
  rig.Place(6, 100, 100);
  SlotOn(rig, 6, 7);
  rig.Set(0xA383 + 6, 100);
  rig.Set(0xA396 + 6, 200);  // straight down: bearing 64
  rig.Set(0xA324 + 6, 8);
  QvAscCmbMoverTick(rig.ctx.get());
  EXPECT_EQ(rig.Get(0xAC11 + 6), 8);  // eight unit steps toward 64
  EXPECT_EQ(rig.Get(0xAC24 + 6), 0);
  EXPECT_EQ(rig.Get(0x1D0C + 6), 100 + WantSin(72, 8));
  EXPECT_EQ(rig.Get(0x1D23 + 6), 100 + WantSin(8, 8));
  EXPECT_EQ(rig.Get(0xA19D + 6), 0);
  rig.Place(6, 110, 190);
  QvAscCmbMoverTick(rig.ctx.get());
  EXPECT_EQ(rig.Get(0xA19D + 6), 1);
  EXPECT_EQ(rig.Get(0x1D0C + 6), 110);  // arrived: it stays
}

TEST(AscCmbMovers, AHopSlideRisesCountsItsApexAndLandsOnItsTarget) {
  QvTestAscRig rig;
  const uint32_t c = 1;
  rig.Place(1, 20, 100);
  SlotOn(rig, c, 4);
  rig.Set(0xA35D + c, 20);
  rig.Set(0xA370 + c, 100);
  rig.Set(0xA383 + c, 84);
  rig.Set(0xA396 + c, 100);
  QvBattleWr16(rig.w.get(), 0xA888 + 2 * c, 0x0100);
  QvBattleWr16(rig.w.get(), 0xA9B8 + 2 * c, 0x0100);
  QvBattleWr16(rig.w.get(), 0xA920 + 4 * c, 0x8000);
  QvBattleWr16(rig.w.get(), 0xAA3D + 2 * c, 0x8000);
  int32_t apexAt = -1, landAt = -1, top = 0;
  for (int32_t f = 0; f < 200 && rig.Get(0xA19D + c) < 3; f++) {
    QvAscCmbMoverTick(rig.ctx.get());
    const int32_t h = int8_t(rig.Get(0xA4AF + c));
    top = std::min(top, h);
    EXPECT_EQ(rig.ctx->ascCmbHop[c], h);
    if (apexAt < 0 && rig.Get(0xA19D + c) == 1) {
      apexAt = f;
      EXPECT_NE(QvBattleRd16(rig.w.get(), 0xA9DE + 2 * c), 0);  // falling from here
    }
    if (landAt < 0 && rig.Get(0xAB00 + c)) {
      landAt = f;
      EXPECT_EQ(rig.Get(0xA19D + c), 2);
      EXPECT_GT(rig.Get(0xA4AF + c), 231);
    }
  }
  EXPECT_GT(apexAt, 0);
  EXPECT_GT(landAt, apexAt);
  EXPECT_LT(top, -8);  // doubled pixels: $AA04 is 0
  EXPECT_EQ(rig.Get(0xA19D + c), 3);
  EXPECT_EQ(rig.Get(0x1D0C + c), 84);  // on the target once the small box holds it
}

TEST(AscObjMovers, ALineStepsItsFramesThenRaisesItsDoneFlag) {
  QvTestAscRig rig;
  const uint32_t k = 2, i = 11 + k;
  SlotOn(rig, i, 0);
  rig.Set(0xA35D + i, 10);
  rig.Set(0xA370 + i, 10);
  rig.Set(0xA241 + 2 * k, 0x12);  // a stale high byte
  QvBattleWr16(rig.w.get(), 0xA888 + 2 * i, 0x0200);
  QvBattleWr16(rig.w.get(), 0xA8AE + 2 * i, 0x0180);
  rig.Set(0xABF6 + k, 3);
  const int32_t want[][2] = {{12, 11}, {14, 13}, {16, 14}};
  for (const auto& p : want) {
    QvAscObjMoverTick(rig.ctx.get());
    EXPECT_EQ(QvBattleRd16(rig.w.get(), 0xA240 + 2 * k), p[0]);
    EXPECT_EQ(QvBattleRd16(rig.w.get(), 0xA250 + 2 * k), p[1]);
    EXPECT_EQ(rig.ctx->ascTrackX[8 + k], p[0]);
    EXPECT_EQ(rig.ctx->ascTrackY[8 + k], p[1]);
    EXPECT_EQ(rig.Get(0xA1E0 + k), 0);
  }
  QvAscObjMoverTick(rig.ctx.get());
  EXPECT_EQ(rig.Get(0xA1E0 + k), 1);
  EXPECT_EQ(QvBattleRd16(rig.w.get(), 0xA240 + 2 * k), 16);
}

TEST(AscObjMovers, AnUndrivenModeIsReportedOnceAndLeftAlone) {
  QvAscMoverSlotsTraceTestReset();
  QvTestAscRig rig;
  SlotOn(rig, 11 + 1, 6);
  SlotOn(rig, 11 + 5, 2);  // driven by its track: silent
  testing::internal::CaptureStderr();
  QvAscObjMoverTick(rig.ctx.get());
  QvAscObjMoverTick(rig.ctx.get());
  const std::string out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out, "effmover: slot 1 in mode 6 (CF/F02E[6]) -- only modes 0, 3, 4, 5 and 7 are driven here\n");
  EXPECT_EQ(rig.Get(0xA2EB + 12), 1);  // its countdown untouched
  EXPECT_EQ(rig.Get(0xA2EB + 16), 1);
}

TEST(AscObjMovers, AnEllipseOrbitSetsTheDrawOrderAgainstItsCombatant) {
  QvTestRom rom = SinRom();
  QvTestBattleRomInstall image(rom);
  QvTestAscRig rig;
  const uint32_t k = 1, i = 11 + k;
  SlotOn(rig, i, 5);
  rig.Set(0xAB4F + k, 4);  // the object's combatant: order byte 4 + 11 k
  rig.Set(0xA3DF + 15, 0x4F);
  rig.Set(0xAA74 + i, 120);
  rig.Set(0xAA87 + i, 80);
  rig.Set(0xAA9A + i, 0x70);
  rig.Set(0xAAD3 + i, 0x20);
  rig.Set(0xAAE6 + i, 30);
  QvBattleWr16(rig.w.get(), 0xAAAD + 2 * i, 2);
  QvAscObjMoverTick(rig.ctx.get());
  EXPECT_EQ(rig.Get(0xA3DF + 15), 0x8F);  // the angle was below 128: in front
  EXPECT_EQ(rig.ctx->latch.fxBlock[15], 0x8F);
  EXPECT_EQ(rig.Get(0xAA9A + i), 0x90);
  EXPECT_EQ(rig.Get(0xA240 + 2 * k), uint8_t(120 + WantSin(0xD0, 30)));
  EXPECT_EQ(rig.Get(0xA250 + 2 * k), uint8_t(80 + WantSin(0x90, 15)));
  EXPECT_EQ(rig.Get(0xA1E0 + k), 0);
  rig.ctx->snapHeld = 1;  // the latch keeps what it had
  QvAscObjMoverTick(rig.ctx.get());
  EXPECT_EQ(rig.Get(0xA3DF + 15), 0x4F);  // 0x90 is past the half turn: behind
  EXPECT_EQ(rig.ctx->latch.fxBlock[15], 0x8F);
  EXPECT_EQ(rig.Get(0xA1E0 + k), 1);
}

// A combatant byte of none (0xFF) would name object 0's row at 11 k - 1,
// or the attachment bytes past the table: nothing is ordered.
TEST(AscObjMovers, AnEllipseOrbitWithoutItsCombatantOrdersNothing) {
  QvTestRom rom = SinRom();
  QvTestBattleRomInstall image(rom);
  for (uint32_t k : {1u, 7u}) {
    QvTestAscRig rig;
    const uint32_t i = 11 + k;
    SlotOn(rig, i, 5);
    rig.Set(0xAB4F + k, 0xFF);
    rig.Set(0xAAE6 + i, 30);
    rig.Set(0xAAD3 + i, 4);
    QvBattleWr16(rig.w.get(), 0xAAAD + 2 * i, 9);
    for (uint32_t b = 0; b < 96; b++) rig.Set(0xA3DF + b, 0x11);
    QvAscObjMoverTick(rig.ctx.get());
    for (uint32_t b = 0; b < 96; b++) EXPECT_EQ(rig.Get(0xA3DF + b), 0x11) << k << " " << b;
    for (uint8_t v : rig.ctx->latch.fxBlock) EXPECT_EQ(v, 0);
    EXPECT_EQ(rig.Get(0xAA9A + i), 4);  // the orbit itself goes on
  }
}

TEST(AscObjAttach, ObjectsFollowTheirCombatantOrEachOthersPositionsFromBefore) {
  QvTestAscRig rig;
  rig.Place(3, 70, 90);
  QvBattleWr16(rig.w.get(), 0xA240 + 2, 0x0111);
  QvBattleWr16(rig.w.get(), 0xA250 + 2, 0x0022);
  QvBattleWr16(rig.w.get(), 0xA240 + 4, 0x0033);
  QvBattleWr16(rig.w.get(), 0xA250 + 4, 0x0044);
  QvBattleWr16(rig.w.get(), 0xA240 + 6, 0x0055);
  const uint8_t attach[8] = {3, 0x42, 0x41, 0xFF, 0x20, 0x80, 0x48, 11};
  QvAscObjAttach(rig.ctx.get(), attach);
  EXPECT_EQ(QvBattleRd16(rig.w.get(), 0xA240), 70);
  EXPECT_EQ(QvBattleRd16(rig.w.get(), 0xA250), 90);
  EXPECT_EQ(rig.ctx->ascTrackX[8], 70);
  EXPECT_EQ(QvBattleRd16(rig.w.get(), 0xA240 + 2), 0x33);  // object 1 takes object 2's
  EXPECT_EQ(QvBattleRd16(rig.w.get(), 0xA240 + 4), 0x111);  // and object 2 object 1's
  EXPECT_EQ(QvBattleRd16(rig.w.get(), 0xA250 + 4), 0x22);
  EXPECT_EQ(rig.ctx->ascTrackX[10], 0x11);
  EXPECT_EQ(QvBattleRd16(rig.w.get(), 0xA240 + 6), 0x55);  // no attachment
  for (uint32_t k = 4; k < 8; k++) EXPECT_EQ(QvBattleRd16(rig.w.get(), 0xA240 + 2 * k), 0) << k;
}

}  // namespace

namespace {

// A script whose object track circles the screen's centre: op C0 arms the
// orbit (target code 0x18, the centre; radius 20, start 0, a quarter turn), the mover
// carries the object a step a frame, the op gives way when the steps are
// spent and the script ends.
TEST(AscMoversInAScript, AnObjectOrbitsFrameByFrameUntilItsOpGivesWay) {
  QvTestAscRun r;
  for (int32_t a = 0; a < 256; a++) QvTestRomPut8(r.rom, 0x00F900 + 4 * a, SinByte(a));
  QvTestAscOp(r.rom, 0xC0, 0x9140, 5, false);
  r.Script(0x0080);
  r.Track(8, {0xC0, 0x18, 20, 0, 1, kQvTestOpEnd});
  QvTestBattleRomInstall image(r.rom);
  ASSERT_TRUE(r.Arm());
  QvBattleContext& c = *r.rig.ctx;
  for (uint32_t k = 0; k < 8; k++) r.rig.Set(0xA437 + k, 0xFF);  // attached to nothing
  r.Frame(0);
  ASSERT_EQ(r.rig.Get(0xA342), 1);  // armed, the track holds
  int32_t frames = 0;
  for (int32_t rel = 1; rel < 200 && c.ascArmed; rel++, frames++) {
    r.Frame(rel);
    if (rel > 64) continue;
    // Step rel: angle rel - 1 (the arming stepped back by the speed).
    const int32_t angle = rel - 1;
    EXPECT_EQ(r.rig.Get(0xA240), uint8_t(128 + WantSin(angle + 64, 20))) << rel;
    EXPECT_EQ(r.rig.Get(0xA250), uint8_t(128 + WantSin(angle, 20))) << rel;
    EXPECT_EQ(c.ascTrackX[8], r.rig.Get(0xA240));
    EXPECT_EQ(c.latch.fxObj[0].x, r.rig.Get(0xA240));  // the picture's record follows
  }
  EXPECT_EQ(r.rig.Get(0xA1E0), 1);
  EXPECT_EQ(r.rig.Get(0xA342), 0);
  EXPECT_EQ(c.ascArmed, 0);
  EXPECT_GE(frames, 64);
  EXPECT_LE(frames, 67);
}

}  // namespace
