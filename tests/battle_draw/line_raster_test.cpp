// The line effects over the field picture: which frames and lines carry the
// effect, the fixed colour, the BG3 layer, the windows and the colour maths.
#include "battle_draw/line_raster.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "battle_draw/effect_layer.h"
#include "support/line_effect_rig.h"

namespace {

constexpr uint16_t kBgData = 0xB000;

// BG3's map at video word $7C00 for every line.
void Bg3Map(QvLineEffectRig& r) {
  r.Channel(0, {{0x70, kBgData}, {0x70, kBgData}});
  r.Bytes(kBgData, {0, 0, 0x7C, 0});
}

uint8_t Widen(int32_t v) { return uint8_t(v << 3 | v >> 2); }

// Backdrop plus the fixed colour on every line of a frame that qualifies.
TEST(LinesRaster, AddsTheFixedColourToTheBackdropOnEffectLines) {
  QvLineEffectRig r;
  r.Fill(Widen(4), Widen(4), Widen(4));
  r.Frame(0x13, 0, 0, 0, 0x00, 0x20, 0xE3);  // backdrop maths, fix (3,3,3)
  QvBfxLinesRaster(r.frame.data(), 256, 224, r.ids.data(), r.w.get(), r.ctx.get());
  for (int32_t y : {0, 111, 223}) {
    EXPECT_EQ(r.Pixel(0, y)[0], Widen(7)) << y;
    EXPECT_EQ(r.Pixel(255, y)[2], Widen(7)) << y;
  }
  EXPECT_EQ(QvBfxPlanesGet()->lines[5].valid, 1);
  EXPECT_EQ(QvBfxPlanesGet()->lines[5].cgadsub, 0x20);
}

// The layer channel must read from $BE8D; the colour channel from $BE95 or
// the line tables $BB05-$BC84.
TEST(LinesRaster, OnlyFramesOfTheEffectsLayerAndColourTablesQualify) {
  struct Case {
    uint16_t layer, colour;
    bool effect;
  } cases[] = {{0xBE8D, 0xBE95, true}, {0xBE8D, 0xBB05, true}, {0xBE8D, 0xBC84, true},
               {0xBE8D, 0xBC85, false}, {0xBE8E, 0xBE95, false}, {0xB000, 0xBE95, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layer);
    SCOPED_TRACE(c.colour);
    QvLineEffectRig r;
    r.Fill(8, 16, 24);
    r.Channel(2, {{0x70, c.layer}, {0x70, c.layer}});
    r.Bytes(c.layer, {0x13, 0, 0, 0});
    r.Channel(3, {{0x70, c.colour}, {0x70, c.colour}});
    r.Bytes(c.colour, {0x00, 0x20, 0xFF, 0});
    const std::vector<uint8_t> before = r.frame;
    QvBfxLinesRaster(r.frame.data(), 256, 224, r.ids.data(), r.w.get(), r.ctx.get());
    EXPECT_EQ(r.frame != before, c.effect);
    EXPECT_EQ(QvBfxPlanesGet()->lines[0].valid, c.effect ? 1 : 0);
    bool modes = false;
    for (uint8_t m : QvBfxPlanesGet()->mode) modes = modes || m;
    EXPECT_FALSE(modes);
  }
}

// Direct colour on a line takes it out of the effect, even in a frame that
// qualifies.
TEST(LinesRaster, DirectColourLineIsNoEffectLine) {
  QvLineEffectRig r;
  r.Fill(0, 0, 0);
  r.Frame(0x13, 0, 0, 0, 0x00, 0x20, 0xFF);
  // Lines 10 on with direct colour.
  r.Channel(3, {{10, QvLineEffectRig::kColourData}, {0x70, 0xB100}, {0x70, 0xB100}});
  r.Bytes(0xB100, {0x01, 0x20, 0xFF, 0});
  QvBfxLinesRaster(r.frame.data(), 256, 224, r.ids.data(), r.w.get(), r.ctx.get());
  EXPECT_EQ(r.Pixel(10, 5)[0], Widen(31));
  EXPECT_EQ(QvBfxPlanesGet()->lines[5].valid, 1);
  EXPECT_EQ(r.Pixel(10, 12)[0], 0);
  EXPECT_EQ(QvBfxPlanesGet()->lines[12].valid, 0);
}

// COLDATA's bits 5-7 choose the channels its low five bits set; the last
// value carries into the next frame.
TEST(LinesRaster, ColourDataSetsTheChannelsItsSelectBitsName) {
  struct Case {
    uint8_t coldata;
    uint8_t want[3];
  } cases[] = {{0xE5, {5, 5, 5}}, {0x25, {5, 0, 0}}, {0x45, {0, 5, 0}}, {0x85, {0, 0, 5}}, {0x05, {0, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.coldata);
    QvLineEffectRig r;
    r.Frame(0x13, 0, 0, 0, 0x00, 0x20, c.coldata);
    QvBfxLinesRaster(r.frame.data(), 256, 224, r.ids.data(), r.w.get(), r.ctx.get());
    EXPECT_EQ(0, memcmp(QvBfxFixKept(), c.want, 3));
    EXPECT_EQ(0, memcmp(QvBfxPlanesGet()->lines[100].fix, c.want, 3));
  }
}

// The colour channel runs to line 224 even when the picture is shorter.
TEST(LinesRaster, FixedColourFollowsTheWholeFrame) {
  QvLineEffectRig r;
  r.Frame(0x13, 0, 0, 0, 0x00, 0x20, 0xE1);
  r.Channel(3, {{100, QvLineEffectRig::kColourData}, {100, 0xB100}});
  r.Bytes(0xB100, {0x00, 0x20, 0xE9, 0});
  QvBfxLinesRaster(r.frame.data(), 256, 50, r.ids.data(), r.w.get(), r.ctx.get());
  const uint8_t want[3] = {9, 9, 9};
  EXPECT_EQ(0, memcmp(QvBfxFixKept(), want, 3));
}

// A BG3 pixel with its tile's priority under mode 1 with BGMODE bit 3 stays
// in front of every sprite: mode 1, and the composite puts it back.
TEST(LinesRaster, PriorityBg3UnderModeOneStaysInFrontOfSprites) {
  QvLineEffectRig r;
  Bg3Map(r);
  r.Channel(4, {{0x70, 0xB200}, {0x70, 0xB200}});
  r.Bytes(0xB200, {0x09, 0});
  r.Frame(0x17, 0, 0, 0, 0x00, 0x00, 0);
  r.Bg3SolidTile(1, 1);
  r.Bg3Cell(2, 3, 0x2001);  // column 16-23, row 24-31, priority
  r.Colour(1, 0x001F);
  r.Fill(Widen(2), Widen(2), Widen(2));
  for (size_t i = 0; i < r.ids.size(); i++) r.ids[i] = 1;  // BG1 everywhere
  QvBfxLinesRaster(r.frame.data(), 256, 224, r.ids.data(), r.w.get(), r.ctx.get());
  QvBfxPlanes* p = QvBfxPlanesGet();
  EXPECT_EQ(p->mode[25 * 256 + 17], kQvBfxModeFront);
  EXPECT_EQ(p->mode[25 * 256 + 30], kQvBfxModeNone);
  EXPECT_EQ(r.Pixel(17, 25)[0], 255);
  const std::vector<uint8_t> lines = r.frame;
  // A sprite drawn over the whole frame, then the composite.
  std::vector<uint8_t> mask(256 * 224, 0);
  std::vector<uint8_t> objects(256 * 224, 3);
  r.Fill(0, 200, 0);
  QvBfxMaskSet(objects.data());
  QvBfxLayerComposite(r.frame.data(), 256, 224, lines.data(), r.ids.data(), mask.data());
  EXPECT_EQ(r.Pixel(17, 25)[0], 255);
  EXPECT_EQ(r.Pixel(17, 25)[1], 0);
  EXPECT_EQ(r.Pixel(30, 25)[1], 200);
}

// A band line without the effect takes the state of the nearest effect line
// of the signature most lines share.
TEST(LinesRaster, BandLineTakesNearestLineOfTheMostFrequentSignature) {
  QvLineEffectRig r;
  r.Fill(0, 0, 0);
  r.Channel(2, {{0x70, QvLineEffectRig::kLayerData}, {0x70, QvLineEffectRig::kLayerData}});
  r.Bytes(QvLineEffectRig::kLayerData, {0x13, 0, 0, 0});
  // Lines 0-99 add red 10 to the backdrop; 100-101 direct colour (no
  // effect); 102-104 subtract it (another signature); the rest add again.
  r.Channel(3, {{100, 0xBB10}, {2, 0xBB20}, {3, 0xBB30}, {0x70, 0xBB10}, {0x70, 0xBB10}});
  r.Bytes(0xBB10, {0x00, 0x20, 0x2A, 0});
  r.Bytes(0xBB20, {0x01, 0x20, 0x2A, 0});
  r.Bytes(0xBB30, {0x00, 0xA0, 0x2A, 0});
  uint8_t band[224] = {};
  band[101] = 1;
  QvBfxBandLinesSet(band);
  QvBfxLinesRaster(r.frame.data(), 256, 224, r.ids.data(), r.w.get(), r.ctx.get());
  // Lines 102-104 are nearer but of the rarer signature: line 101 takes line
  // 105's (the upper half searches downward first).
  EXPECT_EQ(r.Pixel(0, 101)[0], Widen(10));
  EXPECT_EQ(r.Pixel(0, 101)[1], 0);
  EXPECT_EQ(QvBfxPlanesGet()->lines[101].cgadsub, 0x20);
  // Line 100 is no band line and keeps the field.
  EXPECT_EQ(r.Pixel(0, 100)[0], 0);
  QvBfxBandLinesSet(nullptr);
}

// Each pass gives the lines that took an effect, the frame pass's filled band
// lines among them; the count alone gives the frame pass's effect lines and
// changes neither the picture nor the kept colour.
TEST(LinesRaster, EachPassCountsItsEffectLinesAndTheCountAloneChangesNothing) {
  struct Case {
    const char* name;
    bool qualifies, band;
    int32_t counted, framePass;
  } cases[] = {
      {"no effect tables", false, false, 0, 0},
      {"three signatures", true, false, 222, 222},
      {"a band line filled", true, true, 222, 223},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    QvLineEffectRig r;
    r.Fill(0, 0, 0);
    if (k.qualifies) {
      r.Channel(2, {{0x70, QvLineEffectRig::kLayerData}, {0x70, QvLineEffectRig::kLayerData}});
      r.Bytes(QvLineEffectRig::kLayerData, {0x13, 0, 0, 0});
    }
    // Lines 100-101 direct colour (no effect), 102-104 subtracting.
    r.Channel(3, {{100, 0xBB10}, {2, 0xBB20}, {3, 0xBB30}, {0x70, 0xBB10}, {0x70, 0xBB10}});
    r.Bytes(0xBB10, {0x00, 0x20, 0x2A, 0});
    r.Bytes(0xBB20, {0x01, 0x20, 0x2A, 0});
    r.Bytes(0xBB30, {0x00, 0xA0, 0x2A, 0});
    uint8_t band[224] = {};
    band[101] = k.band ? 1 : 0;
    QvBfxBandLinesSet(band);
    const std::vector<uint8_t> before = r.frame;
    uint8_t kept[3];
    memcpy(kept, QvBfxFixKept(), 3);
    EXPECT_EQ(QvBfxLinesEffectCount(r.w.get(), r.ctx.get(), 224), k.counted);
    EXPECT_TRUE(r.frame == before);
    EXPECT_EQ(0, memcmp(QvBfxFixKept(), kept, 3));
    EXPECT_EQ(QvBfxLinesRaster(r.frame.data(), 256, 224, r.ids.data(), r.w.get(), r.ctx.get()), k.framePass);
    EXPECT_EQ(r.frame != before, k.framePass > 0);
    std::vector<uint8_t> canvas(320 * 224 * 3, 0), ids(320 * 224, 0);
    EXPECT_EQ(QvBfxLinesRasterAlt(canvas.data(), 320, 224, ids.data(), r.w.get(), r.ctx.get(), 32), k.counted);
    QvBfxBandLinesSet(nullptr);
  }
}

// Masked BG1 inside its window shows the backdrop, and the cover mask says so.
TEST(LinesRaster, WindowMaskedBg1ShowsTheBackdropAndMarksTheCover) {
  QvLineEffectRig r;
  r.ctx->shownWin[0] = 0x02;  // BG1: window 1
  r.Channel(5, {{0x70, 0xB300}, {0x70, 0xB300}});
  r.Bytes(0xB300, {100, 150, 255, 0});
  r.Frame(0x01, 0, 0x01, 0, 0x00, 0x00, 0);
  r.Colour(0, 0x7C00);  // backdrop blue
  r.Fill(Widen(9), 0, 0);
  for (size_t i = 0; i < r.ids.size(); i++) r.ids[i] = 1;
  QvBfxLinesRaster(r.frame.data(), 256, 224, r.ids.data(), r.w.get(), r.ctx.get());
  EXPECT_EQ(r.Pixel(120, 40)[2], 255);
  EXPECT_EQ(r.Pixel(120, 40)[0], 0);
  EXPECT_EQ(r.Pixel(99, 40)[0], Widen(9));
  EXPECT_EQ(QvBfxPlanesGet()->cover[40 * 256 + 120], 1);
  EXPECT_EQ(QvBfxPlanesGet()->cover[40 * 256 + 99], 0);
}

// The wide pass writes no modes and leaves the frame pass's line state and
// kept colour.
TEST(LinesRaster, WidePassKeepsTheFramePassState) {
  QvLineEffectRig r;
  Bg3Map(r);
  r.Frame(0x17, 0, 0, 0, 0x00, 0x20, 0xE3);
  QvBfxLinesRaster(r.frame.data(), 256, 224, r.ids.data(), r.w.get(), r.ctx.get());
  QvBfxPlanes* p = QvBfxPlanesGet();
  const QvBfxLineEntry entry = p->lines[7];
  r.Frame(0x17, 0, 0, 0, 0x00, 0x20, 0xE9);
  std::vector<uint8_t> canvas(320 * 224 * 3, 0), ids(320 * 224, 0);
  QvBfxLinesRasterAlt(canvas.data(), 320, 224, ids.data(), r.w.get(), r.ctx.get(), 32);
  EXPECT_EQ(canvas[0], Widen(9));  // the canvas took its own colour
  const uint8_t three[3] = {3, 3, 3};
  EXPECT_EQ(0, memcmp(QvBfxFixKept(), three, 3));
  EXPECT_EQ(0, memcmp(&p->lines[7], &entry, sizeof entry));
}

// The wide pass off the frame's columns gives the columns beside the frame
// what the whole wide pass gives them and leaves the frame's columns alone.
TEST(LinesRaster, TheSidesOnlyWidePassLeavesTheFramesColumns) {
  QvLineEffectRig r;
  Bg3Map(r);
  r.Frame(0x17, 0, 0, 0, 0x00, 0x20, 0xE9);
  constexpr int32_t kWidth = 320, kMargin = 32;
  std::vector<uint8_t> whole(kWidth * 224 * 3, 0), sides(whole.size(), 0), ids(kWidth * 224, 0);
  EXPECT_EQ(QvBfxLinesRasterAlt(whole.data(), kWidth, 224, ids.data(), r.w.get(), r.ctx.get(), kMargin), 224);
  EXPECT_EQ(QvBfxLinesRasterAltSides(sides.data(), kWidth, 224, ids.data(), r.w.get(), r.ctx.get(), kMargin), 224);
  int32_t differ = 0, touched = 0;
  for (int32_t y = 0; y < 224; y++)
    for (int32_t x = 0; x < kWidth; x++) {
      const size_t at = 3 * (size_t(y) * kWidth + size_t(x));
      if (x >= kMargin && x < kMargin + 256) touched += sides[at] != 0 || sides[at + 1] != 0 || sides[at + 2] != 0;
      else differ += memcmp(&whole[at], &sides[at], 3) != 0;
    }
  EXPECT_EQ(differ, 0);
  EXPECT_EQ(touched, 0);
  EXPECT_EQ(whole[3 * (100 * kWidth + 100)], Widen(9));  // the whole pass did take the frame's columns
  EXPECT_EQ(sides[3 * (100 * kWidth + 10)], Widen(9));
}

// QV_BATTLE_FXLINES names a context frame; each line of that frame's pass
// prints its registers.
TEST(LinesRaster, TheTraceSwitchPrintsEveryLineOfTheNamedFrame) {
  QvLineEffectRig r;
  r.Frame(0x13, 0x02, 0, 0, 0x00, 0x20, 0xE3);
  r.ctx->frame = 12;
  setenv("QV_BATTLE_FXLINES", "12", 1);
  QvBfxLinesTestReset();
  testing::internal::CaptureStdout();
  QvBfxLinesRaster(r.frame.data(), 256, 224, r.ids.data(), r.w.get(), r.ctx.get());
  r.ctx->frame = 13;
  QvBfxLinesRaster(r.frame.data(), 256, 224, r.ids.data(), r.w.get(), r.ctx.get());
  fflush(stdout);
  const std::string out = testing::internal::GetCapturedStdout();
  unsetenv("QV_BATTLE_FXLINES");
  QvBfxLinesTestReset();
  size_t lines = 0;
  for (char ch : out) lines += ch == '\n';
  EXPECT_EQ(lines, 224u);
  EXPECT_NE(out.find("fxline f12 line   1 TM=13 TS=02 TMW=00 TSW=00 CGWSEL=00 CGADSUB=20 fix=(3,3,3) W1=0..0 W2=0..0 "
                     "BG3SC=00 bg3=(0,0) mode=00 sel=00/00/00 log=00/00\n"),
            std::string::npos);
  EXPECT_NE(out.find("line 224 "), std::string::npos);
}

// A wide line whose BG3 has nothing outside the frame's columns shows the
// frame's BG3 mirrored there.
TEST(LinesRaster, WideColumnsWithoutBg3MirrorTheFrames) {
  QvLineEffectRig r;
  r.Channel(0, {{0x70, kBgData}, {0x70, kBgData}});
  r.Bytes(kBgData, {0, 0, 0x7D, 0});  // two screens across: the second lies past the copy
  r.Frame(0x04, 0, 0, 0, 0x00, 0x00, 0);
  r.Bg3SolidTile(1, 1);
  r.Bg3Cell(26, 0, 0x0001);  // columns 208-215 of lines 0-7
  r.Colour(1, 0x03E0);
  constexpr int32_t kWidth = 544, kMargin = 144;
  std::vector<uint8_t> canvas(size_t(kWidth) * 224 * 3, 0), ids(size_t(kWidth) * 224, 0);
  QvBfxLinesRasterAlt(canvas.data(), kWidth, 224, ids.data(), r.w.get(), r.ctx.get(), kMargin);
  auto green = [&](int32_t i, int32_t y) { return canvas[3 * (size_t(y) * kWidth + size_t(i + kMargin)) + 1]; };
  EXPECT_EQ(green(210, 3), 255);  // the frame's own
  EXPECT_EQ(green(300, 3), 255);  // 255 - 300 % 256 = 211
  EXPECT_EQ(green(-45, 3), 0);    // 255 - (-45 & 255) = 44
  EXPECT_EQ(green(290, 3), 0);    // 221
  EXPECT_EQ(green(300, 10), 0);   // another tile row
}

TEST(WindowTest, CombinesTheTwoWindowsByTheLogic) {
  struct Case {
    int32_t e1, i1, e2, i2, logic, x, want;
  } cases[] = {
      {0, 0, 0, 0, 0, 50, 0},  {1, 0, 0, 0, 0, 50, 1},  {1, 1, 0, 0, 0, 50, 0},  {0, 0, 1, 0, 0, 50, 0},
      {0, 0, 1, 1, 0, 50, 1},  {1, 0, 1, 0, 0, 50, 1},  {1, 0, 1, 0, 1, 50, 0},  {1, 0, 1, 0, 2, 50, 1},
      {1, 0, 1, 0, 3, 50, 0},  {1, 0, 1, 0, 3, 250, 1}, {1, 0, 1, 0, 1, 100, 1}, {1, 0, 0, 0, 0, 39, 0},
  };
  // Window 1 is 40..100, window 2 100..200.
  for (const Case& c : cases)
    EXPECT_EQ(QvBfxWindowTest(c.e1, c.i1, c.e2, c.i2, c.logic, c.x, 40, 100, 100, 200), c.want)
        << c.e1 << c.i1 << c.e2 << c.i2 << " logic " << c.logic << " x " << c.x;
}

// The tile word's flips and the 16 x 16 quarters.
TEST(Bg3Pixel, ReadsTilesWithTheirFlipsPalettesAndQuarters) {
  QvLineEffectRig r;
  // Tile 2: only its left column has colour 1, only its top row colour 2.
  for (int32_t y = 0; y < 8; y++) r.ctx->fxLayerTiles[32 + 2 * y] = 0x80;
  r.ctx->fxLayerTiles[33] = 0x7F;
  r.Bg3Cell(0, 0, 0x0402);  // palette 1
  r.Bg3Cell(1, 0, 0x4002);  // h flip
  r.Bg3Cell(2, 0, 0xA002);  // v flip, priority
  int32_t pri = -1;
  EXPECT_EQ(QvBfxBg3Pixel(r.ctx.get(), 0, 5, 0x7C, 0, 0, 0, &pri), 5);
  EXPECT_EQ(pri, 0);
  EXPECT_EQ(QvBfxBg3Pixel(r.ctx.get(), 3, 0, 0x7C, 0, 0, 0, &pri), 6);
  EXPECT_EQ(QvBfxBg3Pixel(r.ctx.get(), 15, 5, 0x7C, 0, 0, 0, &pri), 1);
  EXPECT_EQ(QvBfxBg3Pixel(r.ctx.get(), 8, 5, 0x7C, 0, 0, 0, &pri), 0);
  EXPECT_EQ(QvBfxBg3Pixel(r.ctx.get(), 19, 7, 0x7C, 0, 0, 0, &pri), 2);
  EXPECT_EQ(pri, 1);
  // A map outside the copy gives nothing.
  EXPECT_EQ(QvBfxBg3PixelIndex(r.ctx.get(), 0, 5, 0x00, 0, 0, 0), 0);
  // 16 x 16: the right half is tile + 1, the lower half tile + 16.
  QvLineEffectRig q;
  q.Bg3SolidTile(4, 1), q.Bg3SolidTile(5, 2), q.Bg3SolidTile(20, 3);
  q.Bg3Cell(0, 0, 0x0004);
  EXPECT_EQ(QvBfxBg3PixelIndex(q.ctx.get(), 3, 3, 0x7C, 0, 0, 1), 1);
  EXPECT_EQ(QvBfxBg3PixelIndex(q.ctx.get(), 12, 3, 0x7C, 0, 0, 1), 2);
  EXPECT_EQ(QvBfxBg3PixelIndex(q.ctx.get(), 3, 12, 0x7C, 0, 0, 1), 3);
  q.Bg3Cell(0, 0, 0x4004);  // flipped: the right half shows tile + 0
  EXPECT_EQ(QvBfxBg3PixelIndex(q.ctx.get(), 12, 3, 0x7C, 0, 0, 1), 1);
}

// The sub-screen cases that leave BG3's maths to the sprites.
TEST(MathCases, EachCaseNeedsOnlyBg3MathsOverItsSubScreen) {
  QvBfxWindowSel none{};
  auto regs = [](uint8_t tm, uint8_t ts, uint8_t cgadsub) {
    QvBfxLineRegs r{};
    r.tm = tm, r.ts = ts, r.cgwsel = 0x02, r.cgadsub = cgadsub;
    return r;
  };
  QvBfxLineRegs same = regs(0x13, 0x13, 0x04);
  EXPECT_TRUE(QvBfxMathDeferSame(&same, &none));
  QvBfxLineRegs bg1Maths = regs(0x13, 0x13, 0x05);
  EXPECT_FALSE(QvBfxMathDeferSame(&bg1Maths, &none));
  QvBfxLineRegs obj = regs(0x17, 0x10, 0x04);
  EXPECT_TRUE(QvBfxMathDeferObj(&obj, &none));
  EXPECT_FALSE(QvBfxMathDeferSame(&obj, &none));
  QvBfxLineRegs main = regs(0x03, 0x03, 0x04);
  EXPECT_TRUE(QvBfxMathDirectMain(&main, &none));
  // TMW and TSW disagree on a windowed BG1.
  QvBfxWindowSel bg1{0x02, 0, 0, 0, 0};
  main.tmw = 0x01;
  EXPECT_FALSE(QvBfxMathDirectMain(&main, &bg1));
  EXPECT_TRUE(QvBfxMathDirectMain(&main, &none));
  // The extra layer needs its picture registered.
  QvBfxLayerTestReset();
  QvBfxLineRegs layer = regs(0x11, 0x13, 0x04);
  EXPECT_FALSE(QvBfxMathDeferLayer(&layer, &none));
  std::vector<uint8_t> picture(256 * 224 * 4, 0);
  QvBfxFrameBufferSet(2, picture.data());
  EXPECT_TRUE(QvBfxMathDeferLayer(&layer, &none));
  QvBfxLayerTestReset();
}

}  // namespace
