// The scroll sums and line tables, the screen shake, the line-effect clamp,
// the mid-frame splits, the kept line state and the parity bit.
#include "battle/scroll_lines.h"

#include <gtest/gtest.h>

#include <string>

#include "battle/battle_rom_tables.h"
#include "battle/battle_wram.h"
#include "field/wram.h"
#include "support/battle_frame_rig.h"
#include "support/battle_rom_fixture.h"
#include "support/temp_files.h"

namespace {

// One seat, one enemy; the line tables' entries by layer table.
struct Scroll : QvBattleFrameRig {
  Scroll() : QvBattleFrameRig(1, 1) {}
  uint16_t H(uint32_t table, int32_t i) const { return Get16(table + 4u * uint32_t(i)); }
  uint16_t V(uint32_t table, int32_t i) const { return Get16(table + 4u * uint32_t(i) + 2); }
};

constexpr uint32_t kT1 = 0xBC89, kT2 = 0xBD09, kT3 = 0xBD89;

// Base + shake (+ layer 1's extra offset); layer 3 from the base record when
// the effect does not carry it, from slot 0 when it does.
TEST(ScrollBuild, SumsEachLayersScrollIntoItsResultAndItsLineTable) {
  for (uint8_t mode : {0x00, 0x01}) {
    SCOPED_TRACE(int(mode));
    Scroll s;
    s.Set16(0x2C70, 100), s.Set16(0x2C72, 200), s.Set16(0x2C74, 300), s.Set16(0x2C76, 0xFFFF);
    s.Set16(0x2C78, 40), s.Set16(0x2C7A, 50);
    s.Set16(0xBB01, 5), s.Set16(0xBB03, 6);
    s.Set16(0xCCA4, 1), s.Set16(0xCCA6, 2), s.Set16(0xCCA8, 3), s.Set16(0xCCAA, 4), s.Set16(0xCCAC, 7), s.Set16(0xCCAE, 8);
    s.Set16(0xCA5A, 1000), s.Set16(0xCA5C, 2000), s.Set16(0xCA5E, 10), s.Set16(0xCA60, 20);
    s.Set(0xCA92, mode);
    QvBfxScrollBuild(s.ctx.get());
    const uint16_t h3 = mode ? 1017 : 47, v3 = mode ? 2028 : 58;
    const uint16_t want[6] = {106, 208, 303, 3, h3, v3};  // $FFFF + 4 wraps to 3
    for (uint32_t k = 0; k < 6; k++) EXPECT_EQ(s.Get16(0x0045 + 2 * k), want[k]) << k;
    for (int32_t i : {0, 31}) {
      EXPECT_EQ(s.H(kT1, i), 106);
      EXPECT_EQ(s.V(kT1, i), 208);
      EXPECT_EQ(s.H(kT2, i), 303);
      EXPECT_EQ(s.H(kT3, i), h3);
      EXPECT_EQ(s.V(kT3, i), v3);
    }
    EXPECT_EQ(s.H(kT3, 32), 0);  // 32 entries without the long table
    const QvBfxScrollBaseRecord* held = QvBfxScrollBaseHeld();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->image, s.w);
    EXPECT_EQ(held->bytes[0], 100);
    EXPECT_EQ(held->bytes[8], 40);
  }
}

// Waves add the wave table's word to the H of the layers whose enable is
// set; layer mode 3 runs layer 3's table on to 64 entries from $0A80.
TEST(ScrollBuild, WavesOffsetTheEnabledLayersLineByLine) {
  Scroll s;
  s.Set16(0x2C70, 100);
  for (uint32_t i = 0; i < 64; i++) s.Set16(0x0A00 + 4 * i, i + 1);
  s.Set(0xCC92, 1);  // layer 1 by its second enable
  s.Set(0xCC95, 1);
  s.Set(0xCA92, 3);
  QvBfxScrollBuild(s.ctx.get());
  EXPECT_EQ(s.H(kT1, 0), 101);
  EXPECT_EQ(s.H(kT1, 31), 132);
  EXPECT_EQ(s.H(kT2, 5), 0);  // not enabled
  EXPECT_EQ(s.H(kT3, 40), 41 + s.Get16(0x0049 + 4));
  EXPECT_EQ(s.V(kT1, 3), s.Get16(0x0047));
}

// A channel with amplitude 8 and target 0 steps down once an amplitude
// period and ends after 8 steps; its routed words keep their last value that
// frame and are cleared at the next step.
TEST(ScreenShake, AChannelDecaysToItsEndAndItsWordsClearOneStepLater) {
  QvTestRom rom = QvTestRomMake();
  for (int32_t k = 0; k < 256; k++) QvTestRomPut8(rom, 0x00FE00 + k, 0x80);
  QvTestBattleRomInstall install(rom);
  Scroll s;
  const uint8_t a[8] = {1, 0, 0, 1, 0, 1, 8, 0};
  for (uint32_t k = 0; k < 8; k++) s.Set(0xCCB0 + k, a[k]);
  s.Set(0xCCC0, 0x80 | 0x20);  // A to layer 1 H and layer 2 H
  int32_t steps = 0;
  uint16_t last = 0;
  while (s.Get(0xCCB0) && steps < 20) {
    last = s.Get16(0xCCA4);
    QvBfxShakeStep(s.ctx.get());
    steps++;
  }
  EXPECT_EQ(steps, 8);
  EXPECT_EQ(s.Get16(0xCCA4), last);  // kept on the frame it ended
  EXPECT_EQ(last, (1 * 0x80) >> 8);
  QvBfxShakeStep(s.ctx.get());
  EXPECT_EQ(s.Get16(0xCCA4), 0);
  EXPECT_EQ(s.Get16(0xCCA8), 0);
}

// The sample comes from the random table at the counter just reached (A) or
// 64 (B) plus $007C plus 1; the value is amplitude x sample >> 8.
TEST(ScreenShake, SamplesTheRandomTableAndRoutesEachChannel) {
  QvTestRom rom = QvTestRomMake();
  QvTestRomPut8(rom, 0x00FE00 + 3 + 5 + 1, 0xF0);   // A: counter 3, $7C 5
  QvTestRomPut8(rom, 0x00FE00 + 64 + 5 + 1, 0x40);  // B
  QvTestBattleRomInstall install(rom);
  Scroll s;
  s.Set(0x007C, 5);
  const uint8_t a[8] = {1, 0, 2, 3, 0, 9, 4, 4};
  const uint8_t b[8] = {1, 0, 0, 1, 0, 9, 16, 16};
  for (uint32_t k = 0; k < 8; k++) s.Set(0xCCB0 + k, a[k]), s.Set(0xCCB8 + k, b[k]);
  s.Set(0xCCC0, 0x08 | 0x40 | 0x04);  // A to layer 3 H; B to layer 1 V and layer 3 V
  s.Set16(0xCCA4, 0x1234);
  QvBfxShakeStep(s.ctx.get());
  EXPECT_EQ(s.Get16(0xCCAC), (4 * 0xF0) >> 8);
  EXPECT_EQ(s.Get16(0xCCA6), (16 * 0x40) >> 8);
  EXPECT_EQ(s.Get16(0xCCAE), (16 * 0x40) >> 8);
  EXPECT_EQ(s.Get16(0xCCA4), 0x1234);  // not routed
  EXPECT_EQ(s.Get(0xCCB2), 0);
}

// The set-up reads the periods and routing from the ROM's tables; without
// a ROM the step leaves every word as it was.
TEST(ScreenShake, TheSetUpFillsBothChannelsAndNoRomStepsNothing) {
  QvTestRom rom = QvTestRomMake();
  QvTestRomPut8(rom, 0x11F69C + 5, 7);
  QvTestRomPut8(rom, 0x11F6A4 + 2, 9);
  QvTestRomPut8(rom, 0x11F69C + 1, 3);
  QvTestRomPut8(rom, 0x11F6A4 + 0, 4);
  QvTestRomPut8(rom, 0x11F6B0 + 2, 0x50);
  QvTestRomPut8(rom, 0x11F6AC + 1, 0x88);
  Scroll s;
  s.Set(0x0054, (2 << 5) | (5 << 2) | 1);
  s.Set(0x0055, 0x83);
  s.Set(0x0056, (1 << 2) | 2);
  s.Set(0x0057, 0x2F);
  QvBattleRomView view{rom.data(), int32_t(rom.size())};
  QvBfxShakeSetup(s.w, &view);
  const uint8_t a[8] = {1, 0, 0, 7, 0, 9, 8, 3}, b[8] = {2, 0, 0, 3, 0, 4, 2, 15};
  for (uint32_t k = 0; k < 8; k++) {
    EXPECT_EQ(s.Get(0xCCB0 + k), a[k]) << k;
    EXPECT_EQ(s.Get(0xCCB8 + k), b[k]) << k;
  }
  EXPECT_EQ(s.Get(0xCCC0), 0xD8);
  QvBfxShakeStep(s.ctx.get());  // no ROM installed
  EXPECT_EQ(s.Get(0xCCB2), 0);
  QvBfxShakeStop(s.w);
  EXPECT_EQ(s.Get(0xCCB0) | s.Get(0xCCB8) | s.Get(0xCCC0), 0);
}

// The clamp cuts active records with a non-negative start at the limit line
// while $99D2 is positive.
TEST(ShakeClamp, CutsTheActiveRecordsAtTheLimitLine) {
  struct Case {
    uint8_t enable, active, start, count, want;
  };
  const Case cases[] = {
      {1, 1, 100, 50, 20},   {1, 1, 100, 20, 20}, {1, 0, 100, 50, 50},
      {1, 1, 0x90, 50, 50},  {0, 1, 100, 50, 50}, {0x80, 1, 100, 50, 50},
      {1, 1, 100, 200, 200},  // 8-bit sum 44: under the limit
  };
  for (const Case& c : cases) {
    Scroll s;
    s.Set(0x99D2, c.enable);
    s.Set(0x99D3, 120);
    s.Set(0x0598, c.active);
    s.Set(0x0599, c.start);
    s.Set(0x059A, c.count);
    QvBfxShakeClamp(s.ctx.get());
    EXPECT_EQ(s.Get(0x059A), c.want) << int(c.enable) << " " << int(c.start) << " " << int(c.count);
  }
}

// Splits at 10 then 5 take lines 10 and 11, each with the bank as it stood;
// a fifth is dropped; none is taken while splits are off.
TEST(LineCut, RecordsUpToFourSplitsWithRisingLines) {
  Scroll s;
  QvTestEnv trace("QV_BATTLE_LINECUT", "");
  QvBfxScrollTestReset();
  QvBfxLineCutReset();
  QvBfxLineCut(s.ctx.get(), 10);
  EXPECT_EQ(QvBfxLineCutCount(), 0);
  QvBfxLineCutEnableSet(1);
  s.ctx->frame = 7;
  testing::internal::CaptureStdout();
  s.Set(0x1000, 0xAA);
  QvBfxLineCut(s.ctx.get(), 10);
  s.Set(0x1000, 0xBB);
  QvBfxLineCut(s.ctx.get(), 5);
  QvBfxLineCut(s.ctx.get(), 100);
  QvBfxLineCut(s.ctx.get(), 0);
  QvBfxLineCut(s.ctx.get(), 200);
  const std::string out = testing::internal::GetCapturedStdout();
  QvBfxLineCutEnableSet(0);
  ASSERT_EQ(QvBfxLineCutCount(), 4);
  const int32_t want[4] = {10, 11, 100, 101};
  for (int32_t k = 0; k < 4; k++) EXPECT_EQ(QvBfxLineCutLine(k), want[k]);
  EXPECT_EQ(QvBfxLineCutCopy(0)[0x1000], 0xAA);
  EXPECT_EQ(QvBfxLineCutCopy(1)[0x1000], 0xBB);
  EXPECT_EQ(QvBfxLineCutCopy(4), nullptr);
  EXPECT_EQ(out.rfind("linecut f7 line 10 (A=0A)\nlinecut f7 line 11 (A=05)\nlinecut f7 line 100 (A=64)\n", 0), 0u)
      << out;
  QvBfxScrollTestReset();
  QvBfxLineCutReset();
  EXPECT_EQ(QvBfxLineCutCount(), 0);
}

// The parity bit flips once per press of the input bit, not once a frame,
// and its mirror follows it.
TEST(ParityToggle, FlipsOncePerPress) {
  Scroll s;
  const uint16_t pads[] = {0, 1, 1, 1, 0, 1};
  const uint8_t want[] = {0, 1, 1, 1, 1, 0};
  for (size_t k = 0; k < 6; k++) {
    s.ctx->padMirror = pads[k];
    QvBfxParityToggle(s.ctx.get());
    EXPECT_EQ(s.Get(0xCA21), want[k]) << k;
    EXPECT_EQ(s.Get(0x00EC), want[k]) << k;
  }
  s.Set(0xCA1E, 1);  // held off
  s.ctx->padMirror = 0;
  QvBfxParityToggle(s.ctx.get());
  s.ctx->padMirror = 1;
  QvBfxParityToggle(s.ctx.get());
  EXPECT_EQ(s.Get(0xCA21), 0);
}

// A parity bit apart from its mirror brings both to its complement.
TEST(ParityToggle, AMismatchedMirrorTakesTheComplement) {
  Scroll s;
  s.Set(0xCA21, 1);
  s.Set(0x00EC, 0);
  QvBfxParityToggle(s.ctx.get());
  EXPECT_EQ(s.Get(0xCA21), 0);
  EXPECT_EQ(s.Get(0x00EC), 0);
}

// The line state is kept whole with its frame and context.
TEST(LineStateKeep, KeepsTheWindowsAndTheirFrame) {
  Scroll s;
  s.Set(0xC867, 1);
  s.Set(0xC867 + 389, 2);
  s.Set(0xCA22, 3);
  s.ctx->frame = 44;
  QvBfxLineStateKeep(s.ctx.get());
  const QvBfxLineStateRecord* kept = QvBfxLineStateKept();
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->windows[0], 1);
  EXPECT_EQ(kept->windows[389], 2);
  EXPECT_EQ(kept->ca22, 3);
  EXPECT_EQ(kept->frame, 44);
  EXPECT_EQ(kept->ctx, s.ctx.get());
}

// The trace line's layout: its fields in order, one line a call.
TEST(ShakeTrace, PrintsTheShakeStateInOneLine) {
  Scroll s;
  QvTestEnv trace("QV_BATTLE_SHAKETRACE", "1");
  QvBfxScrollTestReset();
  s.Set(0xCCA4, 0x12);
  s.Set(0xBD8B, 0x34);
  s.ctx->frame = 3;
  testing::internal::CaptureStderr();
  QvBfxShakeTrace(s.ctx.get());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.rfind("shake f3 CCA4=120000000000000000000000 CCB0=", 0), 0u) << err;
  EXPECT_NE(err.find(" BD89=00003400 "), std::string::npos);
  EXPECT_NE(err.find(" BD8B=3400\n"), std::string::npos);
  EXPECT_EQ(err.find('\n'), err.size() - 1);
  QvBfxScrollTestReset();
}

}  // namespace
