// The effect windows: trigonometry, the window tables, the triangle, quad
// and wedge rasterisers, the wipe, the line effects and the slot jitter.
#include "battle/effect_windows.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "battle/battle_wram.h"
#include "battle/effect_programs.h"
#include "field/wram.h"
#include "support/battle_rom_fixture.h"
#include "support/effect_program_rom.h"
#include "support/effect_window_rom.h"

namespace {

constexpr uint32_t kEven = 0xC161, kOdd = 0xC4E1;

// A rig over a zeroed work RAM with the ROM installed once the tables are in.
struct Win {
  QvTestRom rom = QvTestRomMake();
  QvTestBfxRig r;
  std::unique_ptr<QvTestBattleRomInstall> image;
  Win() { QvTestBfxLineBasesPlain(rom); }
  void Install(int32_t len = -1) { image = std::make_unique<QvTestBattleRomInstall>(rom, len); }
  QvWram* W() { return r.w.get(); }
  QvBattleContext* C() { return r.ctx.get(); }
  uint8_t At(uint32_t table, int32_t line, int32_t byte) const { return r.Get(table + 4u * uint32_t(line) + uint32_t(byte)); }
  void Put(uint32_t table, int32_t line, int32_t byte, uint8_t v) { r.Set(table + 4u * uint32_t(line) + uint32_t(byte), v); }
  // A window's two bytes on a line, as one value left << 8 | right.
  int32_t Pair(uint32_t table, int32_t line, int32_t win = 0) const {
    return At(table, line, 2 * win) << 8 | At(table, line, 2 * win + 1);
  }
  void Fill(uint32_t table, uint8_t v) {
    for (int32_t line = 0; line < 224; line++)
      for (int32_t b = 0; b < 4; b++) Put(table, line, b, v);
  }
};

constexpr int32_t P(int32_t l, int32_t r) { return l << 8 | r; }

// ---- trigonometry ----

TEST(BfxSlope, GivesTheSignedStepAndTheCasesOfNoLines) {
  struct Case {
    int32_t a, b, n;
    uint16_t want;
    int32_t below;
  } cases[] = {
      {10, 10, 0, 0xFFFF, 0}, {5, 10, 0, 0x0001, 1},  {20, 10, 5, 0x0200, 0},
      {10, 20, 5, 0xFE00, 1}, {0, 100, 100, 0xFF00, 1}, {110, 100, 100, 0x0019, 0},
  };
  for (const Case& c : cases) {
    int32_t below = -1;
    EXPECT_EQ(QvBfxSlope(c.a, c.b, c.n, &below), c.want) << c.a << " " << c.b << " " << c.n;
    EXPECT_EQ(below, c.below);
  }
}

// The sign of the product follows bit 7 of the angle and of a signed radius;
// the halved forms take the radius as a byte and the sign from the angle.
TEST(BfxTrig, TheProductsTakeTheirSignsFromTheAngleAndTheRadius) {
  QvTestRom rom = QvTestRomMake();
  QvTestBfxMag(rom, 10, 128);
  QvTestBfxMag(rom, 0x8A, 128);
  const uint8_t* b = rom.data();
  const int32_t n = int32_t(rom.size());
  EXPECT_EQ(QvBfxSinMul(b, n, 10, 20), 10);
  EXPECT_EQ(QvBfxSinMul(b, n, 10, 0xEC), -10);
  EXPECT_EQ(QvBfxSinMul(b, n, 0x8A, 20), -10);
  EXPECT_EQ(QvBfxSinMul(b, n, 0x8A, 0xEC), 10);
  EXPECT_EQ(QvBfxSinHalf(b, n, 10, 20), 5);
  EXPECT_EQ(QvBfxSinHalf(b, n, 0x8A, 20), 0xFB);
  EXPECT_EQ(QvBfxEllipseMul(b, n, 10, 0x8A, 40), 5);  // (128 x ((64 x 40) >> 8)) >> 8
  EXPECT_EQ(QvBfxEllipseMul(b, n, 0x8A, 10, 40), 0xFB);
  EXPECT_EQ(QvBfxSinMul(nullptr, 0, 10, 20), 0);
}

TEST(BfxTrig, TheBearingRoundsItsDistancesAndPicksTheQuadrant) {
  QvTestRom rom = QvTestRomMake();
  QvTestBfxOctant(rom, 8, 0, 10);
  QvTestBfxOctant(rom, 0, 0, 99);
  const uint8_t* b = rom.data();
  const int32_t n = int32_t(rom.size());
  EXPECT_EQ(QvBfxBearing(b, n, 100, 100, 108, 100), 10);
  EXPECT_EQ(QvBfxBearing(b, n, 100, 100, 108, 97), 246);  // up: dy 3 rounds to 0
  EXPECT_EQ(QvBfxBearing(b, n, 100, 100, 92, 100), 118);
  EXPECT_EQ(QvBfxBearing(b, n, 100, 100, 92, 97), 138);
  EXPECT_EQ(QvBfxBearing(b, n, 100, 100, 105, 100), 10);  // bit 2 set: 5 rounds up to 8
  EXPECT_EQ(QvBfxBearing(b, n, 100, 100, 103, 100), 99);  // 3 rounds down to 0
}

// The target bearing clamps the first box and aims from point 2 to point 3.
TEST(BfxTrig, TheTargetBearingClampsTheBoxAndStoresTheBearing) {
  Win t;
  QvTestBfxOctant(t.rom, 8, 0, 10);
  t.Install();
  const uint8_t box[8] = {2, 250, 251, 3, 100, 100, 92, 100};
  for (uint32_t k = 0; k < 8; k++) t.r.Set(0x5DA0 + k, box[k]);
  QvBfxTargetBearing(t.C());
  EXPECT_EQ(t.r.Get(0x5DA0), 8);
  EXPECT_EQ(t.r.Get(0x5DA1), 212);
  EXPECT_EQ(t.r.Get(0x5DA2), 248);
  EXPECT_EQ(t.r.Get(0x5DA3), 8);
  EXPECT_EQ(t.r.Get(0xCD08), 118);
}

// ---- window tables ----

TEST(BfxWinTables, OddFramesWriteTheSecondBufferAndTheCopyTakesTheOther) {
  Win t;
  t.r.Set(0x007C, 1);
  QvBfxWinClear(t.W());
  for (int32_t line : {0, 223}) {
    EXPECT_EQ(t.Pair(kOdd, line, 0), P(255, 0));
    EXPECT_EQ(t.Pair(kOdd, line, 1), P(255, 0));
    EXPECT_EQ(t.Pair(kEven, line, 0), 0);
  }
  QvBfxWinOpen(t.W());
  EXPECT_EQ(t.Pair(kOdd, 100, 0), P(0, 255));
  EXPECT_EQ(t.Pair(kOdd, 100, 1), P(255, 0));
  t.Fill(kOdd, 7);
  QvBfxWinClose(t.W(), 1);
  EXPECT_EQ(t.Pair(kOdd, 223, 1), P(255, 0));
  EXPECT_EQ(t.Pair(kOdd, 223, 0), P(7, 7));

  // Even frame: window 1 of lines 0-215 from the odd buffer.
  t.r.Set(0x007C, 2);
  QvBfxWinCopy(t.W(), 1);
  EXPECT_EQ(t.Pair(kEven, 0, 1), P(255, 0));
  EXPECT_EQ(t.Pair(kEven, 215, 1), P(255, 0));
  EXPECT_EQ(t.Pair(kEven, 216, 1), 0);
  EXPECT_EQ(t.Pair(kEven, 100, 0), 0);
}

// ---- rasterisers ----

// A left step of 0xFF00 carries out of every left addition while the edge is
// at least 1.0, and the carry goes into the right edge's addition: the right
// edge ends one pixel further than its steps alone would take it.
TEST(BfxTriRaster, TheCarryOfTheLeftEdgeRunsIntoTheRightEdge) {
  Win t;
  t.Install();
  const uint8_t v[6] = {100, 0, 0, 100, 110, 100};
  QvBfxTriRaster(t.C(), v, 0);
  EXPECT_EQ(t.Pair(kEven, 0, 0), P(99, 100));
  EXPECT_EQ(t.Pair(kEven, 9, 0), P(90, 101));  // 25600 + 10 x (25 + 1)
  EXPECT_EQ(t.Pair(kEven, 99, 0), P(0, 110));  // steps alone: 109
  EXPECT_EQ(t.Pair(kEven, 100, 0), 0);
}

TEST(BfxTriRaster, ATriangleOnOneLineWritesNoLineBelowIt) {
  Win t;
  t.Install();
  const uint8_t v[6] = {10, 50, 60, 50, 30, 50};
  QvBfxTriRaster(t.C(), v, 0);
  for (int32_t line = 0; line < 224; line++) ASSERT_EQ(t.Pair(kEven, line, 0), 0) << line;
}

// Odd frames take the line base of index 2 + shape: the odd buffer.
TEST(BfxTriRaster, OddFramesWriteTheOddBufferOfTheShape) {
  Win t;
  t.Install();
  t.r.Set(0x007C, 1);
  t.r.Set(0xCC64, 1);
  const uint8_t v[6] = {20, 10, 10, 30, 40, 30};
  QvBfxTriRaster(t.C(), v, 0);
  EXPECT_EQ(t.Pair(kOdd, 10, 1), P(19, 21));
  EXPECT_EQ(t.Pair(kOdd, 10, 0), 0);
  EXPECT_EQ(t.Pair(kEven, 10, 1), 0);
}

// Mode 1: the right triangle on the segment from vertex 0 to vertex 1, the
// lines above it held at its top edges.
TEST(BfxTriRaster, ModeOneFillsTheRightTriangleAndTheLinesAboveIt) {
  Win t;
  t.Install();
  const uint8_t v[6] = {50, 20, 90, 60, 0, 0};
  QvBfxTriRaster(t.C(), v, 1);
  EXPECT_EQ(t.Pair(kEven, 0, 0), P(50, 90));
  EXPECT_EQ(t.Pair(kEven, 19, 0), P(50, 90));
  EXPECT_EQ(t.Pair(kEven, 20, 0), P(51, 90));
  EXPECT_EQ(t.Pair(kEven, 59, 0), P(90, 90));
  EXPECT_EQ(t.Pair(kEven, 60, 0), 0);
}

TEST(BfxQuadRaster, ADiamondTurnsBothChainsAtItsMiddleLine) {
  Win t;
  t.Install();
  const uint8_t pts[8] = {30, 0, 10, 20, 50, 20, 30, 40};
  for (uint32_t k = 0; k < 4; k++) {
    t.r.Set(0xCD0D + 4 * k, pts[2 * k]);
    t.r.Set(0xCD0F + 4 * k, pts[2 * k + 1]);
  }
  for (uint32_t s : {0x0045u, 0x0046u, 0x0047u, 0x0048u}) t.r.Set(s, 0x77);
  QvBfxQuadRaster(t.C(), 0);
  EXPECT_EQ(t.Pair(kEven, 9, 0), P(20, 40));
  EXPECT_EQ(t.Pair(kEven, 19, 0), P(10, 50));
  EXPECT_EQ(t.Pair(kEven, 29, 0), P(20, 40));
  EXPECT_EQ(t.Pair(kEven, 39, 0), P(30, 30));
  EXPECT_EQ(t.Pair(kEven, 40, 0), 0);
  EXPECT_EQ(t.r.Get(0x0045), 0);
  EXPECT_EQ(t.r.Get(0x0046), 0);
  EXPECT_EQ(t.r.Get(0x0047), 0x77);
  EXPECT_EQ(t.r.Get(0x0048), 0);
}

// A flat-topped quad (op 0xF4's shape) keeps both top X values as its edges.
TEST(BfxQuadRaster, AFlatTopStartsAtItsTwoTopPoints) {
  Win t;
  t.Install();
  const uint8_t pts[8] = {50, 0, 10, 0, 10, 20, 50, 20};
  for (uint32_t k = 0; k < 4; k++) {
    t.r.Set(0xCD0E + 4 * k, pts[2 * k]);
    t.r.Set(0xCD10 + 4 * k, pts[2 * k + 1]);
  }
  QvBfxQuadRaster(t.C(), 1);
  EXPECT_EQ(t.Pair(kEven, 0, 1), P(10, 50));
  EXPECT_EQ(t.Pair(kEven, 19, 1), P(10, 50));
  EXPECT_EQ(t.Pair(kEven, 20, 1), 0);
  EXPECT_EQ(t.Pair(kEven, 5, 0), 0);
}

TEST(BfxRasterisers, WithoutARomImageNothingIsWritten) {
  Win t;
  t.Install(0);
  const uint8_t v[6] = {100, 0, 0, 100, 110, 100};
  QvBfxTriRaster(t.C(), v, 1);
  t.r.Set(0xCD13, 40);
  QvBfxQuadRaster(t.C(), 0);
  for (int32_t line = 0; line < 224; line++) ASSERT_EQ(t.Pair(kEven, line, 0), 0) << line;
}

// ---- wedges ----

struct WedgeCase {
  uint8_t type;
  int32_t first, last;  // lines written
  int32_t lines[4][2];  // {line, left << 8 | right}
};

// Radius 3 at (100, 50) in window 1: half-widths 3, 3, 2, 1 from the middle
// row out; types 4 and 5 double them, types 1 and 2 halve the lower half,
// type 2 fills above the centre, types 3 and 5 write each row twice.
TEST(BfxWedgeRaster, EachTypePlacesTheDiscInItsWindow) {
  const WedgeCase cases[] = {
      {0, 47, 52, {{47, P(98, 102)}, {48, P(97, 103)}, {51, P(97, 103)}, {52, P(98, 102)}}},
      {4, 47, 52, {{47, P(96, 104)}, {48, P(94, 106)}, {51, P(94, 106)}, {52, P(96, 104)}}},
      {1, 47, 50, {{47, P(98, 102)}, {48, P(97, 103)}, {50, P(97, 103)}, {49, P(97, 103)}}},
      {2, 0, 50, {{0, P(97, 103)}, {47, P(97, 103)}, {49, P(97, 103)}, {50, P(97, 103)}}},
      {3, 44, 55, {{44, P(98, 102)}, {45, P(98, 102)}, {46, P(97, 103)}, {55, P(98, 102)}}},
      {5, 44, 55, {{44, P(96, 104)}, {45, P(96, 104)}, {46, P(94, 106)}, {55, P(96, 104)}}},
  };
  for (const WedgeCase& c : cases) {
    SCOPED_TRACE(int(c.type));
    Win t;
    t.r.Set(0xCAA5, 3);
    t.r.Set(0xCAA7, 100);
    t.r.Set(0xCAA9, 50);
    t.r.Set(0xCAD2, c.type);
    EXPECT_EQ(QvBfxWedgeRaster(t.C(), 1), 0);
    EXPECT_EQ(t.r.Get(0xCAAA), 1);
    for (const auto& l : c.lines) EXPECT_EQ(t.Pair(kEven, l[0], 1), l[1]) << l[0];
    if (c.first > 0) {
      EXPECT_EQ(t.Pair(kEven, c.first - 1, 1), 0);
    }
    EXPECT_EQ(t.Pair(kEven, c.last + 1, 1), 0);
    EXPECT_EQ(t.Pair(kEven, 48, 0), 0);
  }
}

TEST(BfxWedgeRaster, SizeZeroTypeSixAndARefusedCopyLeaveTheTable) {
  struct Case {
    uint8_t size, type, y;
    int32_t result;
  } cases[] = {{0, 0, 50, 0}, {3, 6, 50, 1}, {0, 6, 50, 1}, {0xFF, 0, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.size) * 1000 + c.type);
    Win t;
    t.r.Set(0x007C, 1);
    t.r.Set(0xCAA4, c.size);
    t.r.Set(0xCAA6, 100);
    t.r.Set(0xCAA8, c.y);
    t.r.Set(0xCAD1, c.type);
    EXPECT_EQ(QvBfxWedgeRaster(t.C(), 0), c.result);
    for (int32_t line = 0; line < 224; line++) ASSERT_EQ(t.Pair(kOdd, line, 0), 0) << line;
  }
}

// A centre below the wedge's range puts the start entry past the stop entry:
// nothing is written rather than a run through the work RAM.
TEST(BfxWedgeRaster, ARowPairWedgeOutsideItsRangeWritesNothing) {
  Win t;
  t.r.Set(0xCAA4, 3);
  t.r.Set(0xCAA6, 100);
  t.r.Set(0xCAA8, 230);  // stop entry 239 - 115 = 124, start 125
  t.r.Set(0xCAD1, 3);
  EXPECT_EQ(QvBfxWedgeRaster(t.C(), 0), 0);
  for (uint32_t off = 0xC161; off < 0xC861 + 8; off++) ASSERT_EQ(t.r.Get(off), 0) << std::hex << off;
}

TEST(BfxWedgeRaster, OddFramesPlaceTheWedgeInTheOddBuffer) {
  Win t;
  t.r.Set(0x007C, 3);
  t.r.Set(0xCAA4, 3);
  t.r.Set(0xCAA6, 100);
  t.r.Set(0xCAA8, 50);
  EXPECT_EQ(QvBfxWedgeRaster(t.C(), 0), 0);
  EXPECT_EQ(t.Pair(kOdd, 48, 0), P(97, 103));
  EXPECT_EQ(t.Pair(kEven, 48, 0), 0);
}

// Ops 0x8A and 0x8B: a program sets wedge 0 and rasterises it this frame.
TEST(BfxWedgeRaster, AProgramSetsAndDrawsItsWedge) {
  Win t;
  QvTestBfxProgram(t.rom, 1, 0x2000, 0x01, {0x8A, 0x00, 100, 50, 3, 0x8B, 0x00, 0xFF});
  t.Install();
  QvTestBfxRig& r = t.r;
  r.Set(0xCA93, 1);
  QvBfxProgArm(t.C(), 7);
  r.Tick();
  EXPECT_EQ(t.Pair(kEven, 48, 0), P(97, 103));
  EXPECT_EQ(t.Pair(kEven, 52, 0), P(98, 102));
  EXPECT_EQ(t.Pair(kEven, 53, 0), 0);
}

// ---- wipes ----

TEST(BfxWipeLines, PositionZeroEmptiesTheLowerHalf) {
  Win t;
  t.Fill(kEven, 0x11);
  t.r.Set(0xCAA3, 0);
  QvBfxWipeLines(t.W(), 0, 40, 10);
  EXPECT_EQ(t.Pair(kEven, 111, 0), P(0x11, 255));
  EXPECT_EQ(t.Pair(kEven, 112, 0), P(255, 0));
  EXPECT_EQ(t.Pair(kEven, 223, 0), P(255, 0));
  EXPECT_EQ(t.Pair(kEven, 150, 1), P(0x11, 0x11));
}

// From position 128 the walk writes right edges and the upper half is
// mirrored into the lower with its right edges complemented.
TEST(BfxWipeLines, UpperPositionsMirrorTheirRightEdgesComplemented) {
  Win t;
  t.Fill(kEven, 0x11);
  t.r.Set(0xCAA3, 200);
  t.r.Set(0xCAA2, 4);  // lines
  t.r.Set(0xCAA1, 8);  // x distance
  t.r.Set(0xCA9F, 1);  // rightwards
  QvBfxWipeLines(t.W(), 2, 100, 10);
  EXPECT_EQ(t.Pair(kEven, 0, 1), P(0, 100));
  EXPECT_EQ(t.Pair(kEven, 10, 1), P(0, 102));
  EXPECT_EQ(t.Pair(kEven, 13, 1), P(0, 108));
  EXPECT_EQ(t.Pair(kEven, 223, 1), P(0, 155));
  EXPECT_EQ(t.Pair(kEven, 210, 1), P(0, 147));
  EXPECT_EQ(t.Pair(kEven, 209, 1), P(0, 0xEE));
  EXPECT_EQ(t.Pair(kEven, 50, 0), P(0x11, 0x11));
}

// A table point below the centre: the walk runs from the centre down to it,
// the lines below take its last edge and the upper half mirrors the lower.
TEST(BfxWipeStep, MovesThePositionAndWalksFromTheCentreToItsPoint) {
  Win t;
  QvTestBfxWipePoint(t.rom, 15, 0x40, 0x90);
  QvTestRomPutBlock(t.rom, kQvBfxProgBank + 0x3000, {0x33, 5, 0x00, 0x44, 0, 0x80});
  t.Install();
  t.r.Set(kQvBfxSlotC + 5, 10);
  QvBfxWipeStep(t.C(), t.image->Bytes(), int32_t(t.rom.size()), 0, 0x3000);
  EXPECT_EQ(t.r.Get(kQvBfxSlotC + 5), 15);
  EXPECT_EQ(t.r.Get(0xCAA3), 15);
  const uint8_t want[8] = {0x80, 0x70, 0x40, 0x90, 255, 1, 0x40, 0x20};
  for (uint32_t k = 0; k < 8; k++) EXPECT_EQ(t.r.Get(0xCA9B + k), want[k]) << k;
  EXPECT_EQ(t.Pair(kEven, 112, 0), P(0x7E, 255));  // two pixels a line
  EXPECT_EQ(t.Pair(kEven, 143, 0), P(0x40, 255));  // the end X
  EXPECT_EQ(t.Pair(kEven, 200, 0), P(0x40, 255));
  EXPECT_EQ(t.Pair(kEven, 0, 0), P(0xBF, 255));
  EXPECT_EQ(t.Pair(kEven, 111, 0), P(0x81, 255));
  // Bit 7 of e: the position byte := c, nothing else.
  QvBfxWipeStep(t.C(), t.image->Bytes(), int32_t(t.rom.size()), 0, 0x3003);
  EXPECT_EQ(t.r.Get(kQvBfxSlotC + 5), 0x44);
  EXPECT_EQ(t.r.Get(0xCAA3), 15);
}

// ---- line effects ----

// The carry runs through the four bytes of a line and on to the next line
// written: line 48 + k, then 112 + k.
TEST(BfxWaveToLines, OneCarryRunsThroughTheLinesInTheirOrder) {
  Win t;
  t.Put(kEven, 48, 0, 0xFF);
  t.Put(kEven, 48, 3, 0xFF);
  t.r.Set(0x0A00, 1);
  t.r.Set(0x0A20, 1);
  QvBfxWaveToLines(t.W());
  EXPECT_EQ(t.At(kEven, 48, 0), 0x00);
  EXPECT_EQ(t.At(kEven, 48, 1), 0x02);
  EXPECT_EQ(t.At(kEven, 48, 2), 0x01);
  EXPECT_EQ(t.At(kEven, 48, 3), 0x00);
  EXPECT_EQ(t.At(kEven, 112, 0), 0x02);  // 1 + the carry out of line 48
  EXPECT_EQ(t.At(kEven, 112, 2), 0x01);
  EXPECT_EQ(t.At(kEven, 49, 0), 0x00);
}

// The radius shrinks by the operand each call and the drift counter moves.
TEST(BfxSpiralLines, TheRadiusShrinksByTheOperandAtEachCall) {
  Win t;
  QvTestBfxMagFill(t.rom, 0x80);
  t.Install();
  t.r.Set(kQvBfxSlotB + 0x0C, 100);
  t.r.Set(kQvBfxSlotB + 0x0E, 100);
  QvBfxSpiralLines(t.C(), 0xF3, 16);  // R 80: U = +-40
  EXPECT_EQ(t.r.Get(0xCD3A), 16);
  EXPECT_EQ(t.r.Get(0xCD3B), 1);
  EXPECT_EQ(t.r.Get16(0xC15D), 140);      // f 80
  EXPECT_EQ(t.r.Get16(0xC15F), 60);       // e 160
  EXPECT_EQ(t.r.Get16(0xC161), 140);      // both entries of the pair
  EXPECT_EQ(t.r.Get16(0xC15D + 840), 60);  // f 185
  EXPECT_EQ(t.r.Get16(0xC15F + 840), 140);  // e 9
  QvBfxSpiralLines(t.C(), 0xF3, 16);        // R 64
  EXPECT_EQ(t.r.Get16(0xC15D), 132);
  EXPECT_EQ(t.r.Get(0xCD3B), 2);
  // Op 0xED: bases from $E500, half the radius down the screen.
  t.r.Set(0xE500 + 8, 30);
  QvBfxSpiralLines(t.C(), 0xED, 16);  // R 48; f 0, e 0
  EXPECT_EQ(t.r.Get16(0xC15D), 24);
  EXPECT_EQ(t.r.Get16(0xC15F), 112);
  EXPECT_EQ(t.r.Get16(0xC165), 54);
}

TEST(BfxSineLines, SwayEachLinePairRoundSlotZero) {
  Win t;
  QvTestBfxMagFill(t.rom, 0x80);
  t.Install();
  t.r.Set(kQvBfxSlotB + 0x0E, 100);
  t.r.Set(kQvBfxSlotB + 0x0A, 10);
  t.r.Set(0x007C, 0x7F);  // c 0x7F, h 0xFC: both advance into other signs
  QvBfxSineLines(t.C());
  EXPECT_EQ(t.r.Get16(0x0049), 110);
  EXPECT_EQ(t.r.Get16(0xC15D), 0xFFE7);  // h 0xFC: -25
  EXPECT_EQ(t.r.Get16(0xC15F), 110 + 39);
  EXPECT_EQ(t.r.Get16(0xC15D + 8 * 4), 25);   // h 0x00
  EXPECT_EQ(t.r.Get16(0xC15F + 8), 110 + 25);  // c 0x80: 32 - 7
}

// ---- shapes ----

TEST(BfxShapes, TheTriangleVerticesFollowTheEllipseProducts) {
  QvTestRom rom = QvTestRomMake();
  QvTestBfxMagFill(rom, 0x80);
  QvTestBfxRig r;
  r.Set(0xCAD4, 100);
  r.Set(0xCAD6, 80);
  const uint8_t angles[3] = {192, 21, 106};
  for (uint32_t k = 0; k < 3; k++) {
    r.Set(0xCADA + 2 * k, 64);
    r.Set(0xCAE4 + 2 * k, angles[k]);
  }
  QvBfxTriRecalc(rom.data(), int32_t(rom.size()), r.w.get(), 0);
  const uint8_t want[6] = {92, 88, 108, 88, 108, 72};  // +-8 each way
  for (uint32_t k = 0; k < 6; k++) EXPECT_EQ(r.Get(0xCAEA + 2 * k), want[k]) << k;
}

TEST(BfxShapes, ThePerspectivePullRoundsTowardsTheCentre) {
  QvTestBfxRig r;
  r.Set(0x0047, 100);
  const int32_t cases[][3] = {{150, 128, 125}, {50, 128, 75}, {99, 128, 100}, {101, 128, 100}, {200, 0, 100}};
  for (const auto& c : cases) EXPECT_EQ(QvBfxPerspective(r.w.get(), c[0], c[1]), c[2]) << c[0] << " " << c[1];
}

// A magnitude table of quarter turns only: sin 64 = cos 0 = 255/256.
void QuarterTurns(QvTestRom& rom) {
  QvTestBfxMag(rom, 64, 255);
  QvTestBfxMag(rom, 192, 255);
}

// Clockwise on the screen: a turn of 64 about Z takes +X to +Y; one about Y
// takes +X to -Z.
TEST(BfxShapes, TheRotationTurnsThePointAboutEachAxis) {
  QvTestRom rom = QvTestRomMake();
  QuarterTurns(rom);
  struct Case {
    uint8_t a, b, c;
    uint8_t x, y, z;
  } cases[] = {{0, 0, 0, 8, 0, 0}, {0, 64, 0, 0, 0, 0xF8}, {0, 0, 64, 0, 8, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(int(k.b) * 1000 + k.c);
    QvTestBfxRig r;
    r.Set(0xCB06, 10);
    r.Set(0x0049, k.a);
    r.Set(0x004B, k.b);
    r.Set(0x004D, k.c);
    QvBfxRotate3(rom.data(), int32_t(rom.size()), r.w.get());
    EXPECT_EQ(r.Get(0xCAFE), k.x);
    EXPECT_EQ(r.Get(0xCB00), k.y);
    EXPECT_EQ(r.Get(0xCB02), k.z);
  }
}

// The model points are rotated round the centre, pulled in by the scale
// and rasterised as a triangle of the shape the mode names.
TEST(BfxShapes, TheSolidPlacesItsRotatedModelAndRasterisesIt) {
  Win t;
  QuarterTurns(t.rom);
  QvTestRomPutBlock(t.rom, 0x11EC5F, {20, 0, 0, 0, 0, 20, 0, 0, 0, 0, 0, 0});
  t.Install();
  t.r.Set(0xCAD4, 100);
  t.r.Set(0xCAD6, 100);
  t.r.Set(0xCAFC, 255);
  QvBfxSolidDraw(t.C(), 0, 0);
  const uint8_t want[6] = {118, 100, 100, 118, 100, 100};
  for (uint32_t k = 0; k < 6; k++) EXPECT_EQ(t.r.Get(0xCAEA + 2 * k), want[k]) << k;
  EXPECT_EQ(t.r.Get(0xCC64), 0);
  // (117, 100), (100, 117), (100, 100) after the pull.
  EXPECT_EQ(t.Pair(kEven, 100, 0), P(100, 116));
  EXPECT_EQ(t.Pair(kEven, 116, 0), P(100, 100));
  EXPECT_EQ(t.Pair(kEven, 117, 0), 0);
}

// The spin moves the centre and radii, then places each vertex at its
// rotated half-radius point (no pull).
TEST(BfxShapes, TheSpinAppliesItsDeltasAndPlacesTheRotatedVertices) {
  Win t;
  QuarterTurns(t.rom);
  t.Install();
  t.r.Set(0xCAD4, 100);
  t.r.Set(0xCAD6, 80);
  const uint8_t angles[3] = {0, 64, 192};
  for (uint32_t k = 0; k < 3; k++) {
    t.r.Set(0xCADA + 2 * k, 38);
    t.r.Set(0xCAE4 + 2 * k, angles[k]);
  }
  const uint8_t b[9] = {0, 10, 0, 0, 2, 0, 0, 0, 5};
  QvBfxTriSpin(t.C(), b);
  EXPECT_EQ(t.r.Get(0xCAD4), 110);
  EXPECT_EQ(t.r.Get(0xCADC), 40);
  EXPECT_EQ(t.r.Get(0xCAFC), 5);
  const uint8_t want[6] = {110, 97, 127, 80, 93, 80};
  for (uint32_t k = 0; k < 6; k++) EXPECT_EQ(t.r.Get(0xCAEA + 2 * k), want[k]) << k;
}

// Bearing 0: the corners sit the radius above and below each end of the box.
TEST(BfxShapes, TheQuadSpansTheBoxAcrossTheBearing) {
  Win t;
  QuarterTurns(t.rom);
  t.Install();
  t.r.Set(0x5D8E, 20);
  const uint8_t box[4] = {50, 100, 150, 100};
  for (uint32_t k = 0; k < 4; k++) t.r.Set(0x5DA4 + k, box[k]);
  QvBfxQuadPlace(t.C(), 0, 4);
  const uint8_t want[8] = {50, 81, 50, 119, 150, 81, 150, 119};
  for (uint32_t k = 0; k < 4; k++) {
    EXPECT_EQ(t.r.Get(0xCD0D + 4 * k), want[2 * k]) << k;
    EXPECT_EQ(t.r.Get(0xCD0F + 4 * k), want[2 * k + 1]) << k;
  }
  EXPECT_EQ(t.Pair(kEven, 80, 0), 0);
  EXPECT_EQ(t.Pair(kEven, 81, 0), P(50, 150));
  EXPECT_EQ(t.Pair(kEven, 118, 0), P(50, 150));
  EXPECT_EQ(t.Pair(kEven, 119, 0), 0);
}

// ---- slot placement ----

// Radii 40 from the ROM (a = 0): each product is +-20; on odd frames the
// offsets' low bytes are negated.
TEST(BfxOrbit, TheStepPlacesTheSlotRoundItsBasesAndFlipsOnOddFrames) {
  struct Case {
    uint8_t clock, grown;
    uint16_t x, y;
  } cases[] = {{4, 1, 0xFF58, 0xFF51}, {5, 0, 0xFFA8, 0xFFAF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.clock));
    Win t;
    QvTestBfxMagFill(t.rom, 0x80);
    const uint8_t radii[4] = {40, 40, 40, 40};
    QvTestBfxOrbitRadii(t.rom, 0, radii);
    t.Install();
    t.r.Set(0x007C, c.clock);
    QvBfxOrbitStep(t.C(), 0, 0);
    EXPECT_EQ(t.r.Get16(kQvBfxSlotB + 0x08), c.x);  // -(128 + 20 + 20)
    EXPECT_EQ(t.r.Get16(kQvBfxSlotB + 0x0A), c.y);  // -(135 + 20 + 20)
    EXPECT_EQ(t.r.Get(0xCD28), c.grown);
    EXPECT_EQ(t.r.Get16(0x004D), 0x8780);
    const uint8_t angles[3] = {2, 5, 6};
    for (uint32_t k = 0; k < 3; k++) EXPECT_EQ(t.r.Get(kQvBfxSlotC + 0x0D + k), angles[k]);
  }
}

// Op 0xC5: round target point 0 (after the clamp), radii from entry a.
TEST(BfxOrbit, TheTargetOrbitCirclesTargetPointZero) {
  Win t;
  QvTestBfxMagFill(t.rom, 0x80);
  const uint8_t radii[4] = {40, 40, 40, 40};
  QvTestBfxOrbitRadii(t.rom, 1, radii);
  t.Install();
  t.r.Set(0x5DA0, 100);
  t.r.Set(0x5DA1, 60);
  t.r.Set(0x5DA2, 250);
  QvBfxOrbitTarget(t.C(), 16, 0x41);
  EXPECT_EQ(t.r.Get(0x5DA2), 248);
  EXPECT_EQ(t.r.Get16(kQvBfxSlotB + 16 + 0x08), 0xFF74);  // -(100 + 20 + 20)
  EXPECT_EQ(t.r.Get16(kQvBfxSlotB + 16 + 0x0A), 0xFF9C);  // -(60 + 20 + 20)
  EXPECT_EQ(t.r.Get16(kQvBfxSlotB + 0x08), 0);
}

TEST(BfxJitter, DrawsSixOffsetsCarryingIntoTheNextIndexAndMovesBy) {
  Win t;
  uint8_t table[256];
  for (int32_t k = 0; k < 256; k++) table[k] = uint8_t(k);
  QvTestBfxRandomTable(t.rom, table);
  t.Install();
  t.r.Set(0x007C, 0x10);
  QvBfxJitter(t.C(), 16, 0xFF);
  const uint8_t want[6] = {0x10, 0x01, 0x11, 0x01, 0x11, 0x01};
  for (uint32_t k = 0; k < 6; k++) EXPECT_EQ(t.r.Get(kQvBfxSlotC + 16 + 8 + k), want[k]) << k;

  t.r.Set(kQvBfxSlotC + 8, 5);
  t.r.Set(kQvBfxSlotC + 0x0B, 3);
  t.r.Set(kQvBfxSlotB + 0x0E, 100);
  t.r.Set(kQvBfxSlotB + 0x0C, 50);
  QvBfxJitter(t.C(), 0, 0x40);
  EXPECT_EQ(t.r.Get16(kQvBfxSlotB + 0x0E), 105);
  EXPECT_EQ(t.r.Get16(kQvBfxSlotB + 0x0C), 53);
  QvBfxJitter(t.C(), 0, 0x00);
  QvBfxJitter(t.C(), 0, 0x00);
  EXPECT_EQ(t.r.Get16(kQvBfxSlotB + 0x0E), 95);
  EXPECT_EQ(t.r.Get16(kQvBfxSlotB + 0x0C), 47);
  EXPECT_EQ(t.r.Get(0x0045), 3);
}

}  // namespace
