#include "battle/battle_vblank.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "battle/battle_module.h"
#include "battle/battle_trace.h"
#include "battle/render_snapshot.h"
#include "support/battle_frame_rig.h"
#include "support/battle_rom_fixture.h"
#include "support/synthetic_rom.h"
#include "support/temp_files.h"

namespace {

// Effect block k's video-memory word address in the ROM.
void PutBlock(QvTestRom& rom, uint32_t k, uint16_t d) {
  QvTestRomPut8(rom, int32_t(0x0D05FF + 2 * k), uint8_t(d));
  QvTestRomPut8(rom, int32_t(0x0D0600 + 2 * k), uint8_t(d >> 8));
}

struct UploadRig {
  QvBattleFrameRig rig;
  QvBattleContext* ctx = rig.ctx.get();
  UploadRig() {
    ctx->frame = 200;
    memset(ctx->objVram, 0xEE, sizeof ctx->objVram);
    for (uint32_t i = 0; i < 0x10000; i++) rig.w->bytes[0x10000 + i] = 0;  // bank $7F
  }
  void Request(uint8_t k, uint16_t src) {
    rig.Set(0xCA16, k);
    rig.Set(0xCA17, 1);
    rig.Set(0xCA18, uint8_t(src));
    rig.Set(0xCA19, uint8_t(src >> 8));
  }
  void Fill(uint32_t from, uint32_t n) {
    for (uint32_t i = 0; i < n; i++) rig.w->bytes[from + i] = uint8_t(i * 7 + 1);
  }
};

TEST(FxUpload, SixteenRowsGoToTheMirrorAndTheSameBlockAgainUploadsNothing) {
  QvTestRom rom = QvTestRomMake();
  PutBlock(rom, 3, 0x7C10);  // byte 0xF820: mirror offset 32
  QvTestBattleRomInstall image(rom);
  UploadRig u;
  u.Fill(0x3000, 512);
  u.Request(3, 0x3000);
  QvBattleFxUpload(u.ctx);
  EXPECT_EQ(u.rig.Get(0xCA16), 0);
  EXPECT_EQ(u.rig.Get(0xCA17), 0);
  EXPECT_EQ(u.rig.Get(0xCD1F), 6);
  EXPECT_EQ(u.rig.Get(0xCD20), 0x00);
  EXPECT_EQ(u.rig.Get(0xCD21), 0x30);
  EXPECT_EQ(u.rig.Get(0xA01F), 1);
  for (uint32_t r = 0; r < 16; r++) {
    for (uint32_t j = 0; j < 32; j++)
      ASSERT_EQ(u.ctx->objVram[32 + 64 * r + j], u.rig.Get(0x3000 + 32 * r + j)) << r << "," << j;
    EXPECT_EQ(u.ctx->objVram[32 + 64 * r + 32], 0xEE);  // the row's other half is not the block's
  }
  EXPECT_EQ(u.ctx->objVram[31], 0xEE);

  memset(u.ctx->objVram, 0xEE, sizeof u.ctx->objVram);
  u.Request(3, 0x3000);
  QvBattleFxUpload(u.ctx);
  EXPECT_EQ(u.rig.Get(0xA01F), 1);
  EXPECT_EQ(u.rig.Get(0xCA17), 0);
  EXPECT_EQ(u.ctx->objVram[32], 0xEE);
}

TEST(FxUpload, NothingWithoutARomImageOrARequest) {
  UploadRig u;
  u.Request(3, 0x3000);
  QvBattleFxUpload(u.ctx);
  EXPECT_EQ(u.rig.Get(0xCA17), 1);  // the request waits for an image
  EXPECT_EQ(u.rig.Get(0xA01F), 0);
  QvTestRom rom = QvTestRomMake();
  QvTestBattleRomInstall image(rom);
  u.rig.Set(0xCA17, 0);
  QvBattleFxUpload(u.ctx);
  EXPECT_EQ(u.rig.Get(0xA01F), 0);
}

// A byte whose mirror offset falls outside 0-2,047, or whose source leaves
// the bank, is skipped; the rest of the block still lands.
struct SkipCase {
  const char* what;
  uint16_t d, src;
  int32_t inside, outsideSrc;  // a mirror offset written from src + outsideSrc (-1 none)
  int32_t skipped;             // a mirror offset that stays untouched (-1 none)
};

class FxUploadEdges : public ::testing::TestWithParam<SkipCase> {};

TEST_P(FxUploadEdges, BytesOutsideTheMirrorOrTheBankAreSkipped) {
  const SkipCase& c = GetParam();
  QvTestRom rom = QvTestRomMake();
  PutBlock(rom, 1, c.d);
  QvTestBattleRomInstall image(rom);
  UploadRig u;
  u.Fill(0x2000, 0x1000);
  u.Fill(0xF000, 0x1000);
  u.Request(1, c.src);
  QvBattleFxUpload(u.ctx);
  EXPECT_EQ(u.rig.Get(0xA01F), 1) << c.what;
  if (c.inside >= 0) {
    EXPECT_EQ(u.ctx->objVram[c.inside], u.rig.Get(uint32_t(c.src + c.outsideSrc))) << c.what;
  }
  if (c.skipped >= 0) {
    EXPECT_EQ(u.ctx->objVram[c.skipped], 0xEE) << c.what;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FxUploadEdges,
    ::testing::Values(
        // Offset -32: row 0 lies below the mirror, row 1 starts at 32.
        SkipCase{"below", 0x7BF0, 0x2000, 32, 32, 0},
        // Offset 1,984: row 0 fits, row 1 would start at 2,048.
        SkipCase{"above", 0x7FE0, 0x2000, 2015, 31, -1},
        // A source at $FFF0: only its first 16 bytes lie inside the bank.
        SkipCase{"bankEnd", 0x7C00, 0xFFF0, 15, 15, 16},
        // A word address past video memory lands nowhere.
        SkipCase{"far", 0x8400, 0x2000, -1, 0, 0}),
    [](const ::testing::TestParamInfo<SkipCase>& i) { return std::string(i.param.what); });

TEST(FxUpload, ARequestWhileTheVideoIsLockedWaitsForTheFirstVblankAfter) {
  QvTestRom rom = QvTestRomMake();
  PutBlock(rom, 2, 0x7C00);
  QvTestBattleRomInstall image(rom);
  UploadRig u;
  u.Fill(0x3000, 512);
  u.Request(2, 0x3000);
  u.rig.Set(0xCA1E, 0x80);
  QvBattleVblank(u.ctx);
  EXPECT_EQ(u.rig.Get(0xCA17), 1);
  EXPECT_EQ(u.rig.Get(0xA01F), 0);
  u.rig.Set(0xCA1E, 0);
  QvBattleVblank(u.ctx);
  EXPECT_EQ(u.rig.Get(0xCA17), 0);
  EXPECT_EQ(u.rig.Get(0xA01F), 1);
  EXPECT_EQ(u.ctx->objVram[0], u.rig.Get(0x3000));
}

TEST(FxUpload, TheTraceSaysTheWaitTheRepeatAndTheUpload) {
  QvTestEnv trace("QV_BATTLE_TRACE", "1");
  QvBattleTraceTestReset();
  QvTestRom rom = QvTestRomMake();
  PutBlock(rom, 2, 0x7C08);
  QvTestBattleRomInstall image(rom);
  UploadRig u;
  u.ctx->frame = 40;  // in the entry: no message tiles
  u.Request(2, 0x3000);
  u.rig.Set(0xCA1E, 0x80);
  testing::internal::CaptureStderr();
  QvBattleVblank(u.ctx);
  u.rig.Set(0xCA1E, 0);
  QvBattleVblank(u.ctx);
  u.Request(2, 0x3000);
  QvBattleVblank(u.ctx);
  const std::string err = testing::internal::GetCapturedStderr();
  QvBattleTraceTestReset();
  EXPECT_EQ(err,
            "fxupload f40 held: $CA1E=80\n"
            "fxupload f40 vram=7C08 src=3000\n"
            "fxupload f40 same block 3000: none\n");
}

TEST(MsgTilesUpload, EachParityFillsItsHalfFromItsBufferOrWithZeros) {
  UploadRig u;
  memset(u.ctx->msgTiles, 0xEE, sizeof u.ctx->msgTiles);
  u.Fill(0xB400, 1024);
  u.rig.Set(0xCCEC, 16);
  QvBattleMsgTilesUpload(u.ctx);  // $CE14 becomes 1: the odd half from $B400
  EXPECT_EQ(u.rig.Get(0xCE14), 1);
  EXPECT_EQ(u.ctx->msgTilesFlag, 1);
  EXPECT_EQ(u.ctx->msgTiles[512], u.rig.Get(0xB400));
  EXPECT_EQ(u.ctx->msgTiles[1023], u.rig.Get(0xB5FF));
  EXPECT_EQ(u.ctx->msgTiles[0], 0xEE);
  QvBattleMsgTilesUpload(u.ctx);  // 2: the even half from $B600
  EXPECT_EQ(u.ctx->msgTiles[0], u.rig.Get(0xB600));
  EXPECT_EQ(u.ctx->msgTiles[511], u.rig.Get(0xB7FF));
  u.rig.Set(0xCCEC, 0);  // the box is shut: zeros
  QvBattleMsgTilesUpload(u.ctx);
  EXPECT_EQ(u.ctx->msgTiles[512], 0);
  EXPECT_EQ(u.ctx->msgTiles[1023], 0);
  EXPECT_EQ(u.ctx->msgTiles[0], u.rig.Get(0xB600));
}

TEST(Vblank, TheMessageTilesWaitForTheEntryTheLockAndTheHold) {
  UploadRig u;
  u.ctx->frame = QvBattleIntroFrames(u.ctx) - 1;
  QvBattleVblank(u.ctx);
  EXPECT_EQ(u.rig.Get(0xCE14), 0);
  u.ctx->frame++;
  u.rig.Set(0xCE0F, 1);
  QvBattleVblank(u.ctx);
  EXPECT_EQ(u.rig.Get(0xCE14), 0);
  u.rig.Set(0xCE0F, 0);
  QvBattleVblank(u.ctx);
  EXPECT_EQ(u.rig.Get(0xCE14), 1);
}

TEST(Vblank, TheLatchGoesOnScreenWithTheVideoFieldsOfTheWorkRam) {
  UploadRig u;
  QvBattleContext* ctx = u.ctx;
  ctx->latch.cmbA[2] = 8;
  ctx->latch.palSelect = 0x0A;
  ctx->latch.cmbB[10] = 3;
  ctx->latch.present[4] = 1;
  ctx->latch.fxObj[7].x = -5;
  ctx->latch.fxBlock[87] = 0x44;
  ctx->latch.lineMode = 3;
  for (uint32_t i = 0; i < 4; i++) {
    u.rig.Set(0xBE89 + i, uint8_t(0x10 + i));
    u.rig.Set(0xBE91 + i, uint8_t(0x20 + i));
    u.rig.Set(0xC155 + i, uint8_t(0x30 + i));
  }
  u.rig.Set(0xC866, 0x66);
  u.rig.Set(0xC861, 0x61);
  u.rig.Set(0xC865, 0x65);
  u.rig.Set(0x007C, 1);
  u.rig.Set(0x2200, 0x1F);
  u.rig.Set(0x23FF, 0x7C);
  u.rig.Set(0x0710, 0x71);
  u.rig.Set(0x074F, 0x4F);
  for (uint32_t i = 0; i < 4; i++) u.rig.Set(0x0901 + i, uint8_t(0xA1 + i));
  QvBattleVblank(ctx);
  for (uint32_t i = 0; i < 4; i++) {
    EXPECT_EQ(u.rig.Get(0xBE8D + i), 0x10 + i);
    EXPECT_EQ(u.rig.Get(0xC151 + i), 0x30 + i);
  }
  // $BE93 is the second buffer's third byte: the copy runs before $C866 lands.
  EXPECT_EQ(u.rig.Get(0xBE97), 0x22);
  EXPECT_EQ(u.rig.Get(0xBE93), 0x66);
  EXPECT_EQ(ctx->shownWin[0], 0x61);
  EXPECT_EQ(ctx->shownWin[4], 0x65);
  EXPECT_EQ(ctx->colWinBase, 0xC9CF);
  EXPECT_EQ(ctx->palette[0], 0x1F);
  EXPECT_EQ(ctx->palette[511], 0x7C);
  EXPECT_EQ(ctx->spriteCopy[0], 0x71);
  EXPECT_EQ(ctx->spriteCopy[63], 0x4F);
  EXPECT_EQ(ctx->word0901, 0xA4A3A2A1u);
  EXPECT_EQ(ctx->shown.cmbA[2], 8);
  EXPECT_EQ(ctx->shown.palSelect, 0x0A);
  EXPECT_EQ(ctx->shown.cmbB[10], 3);
  EXPECT_EQ(ctx->shown.present[4], 1);
  EXPECT_EQ(ctx->shown.fxObj[7].x, -5);
  EXPECT_EQ(ctx->shown.fxBlock[87], 0x44);
  EXPECT_EQ(ctx->shown.lineMode, 3);
  u.rig.Set(0x007C, 2);
  QvBattleVblank(ctx);
  EXPECT_EQ(ctx->colWinBase, 0xC9A2);
}

// A combatant's ground shadow shows from the vertical blank that puts its
// presence on screen, and goes with it.
TEST(Vblank, TheShadowsFollowThePresenceShown) {
  UploadRig u;
  QvBattleContext* ctx = u.ctx;
  for (int32_t c = 0; c < 11; c++) ctx->latch.present[c] = uint8_t(c == 0 || c == 3 ? 1 : 0);
  QvBattleVblank(ctx);
  for (int32_t c = 0; c < 11; c++) EXPECT_EQ(ctx->shadowOn[c], c == 0 || c == 3 ? 1 : 0) << c;
  ctx->latch.present[3] = 0;
  QvBattleVblank(ctx);
  EXPECT_EQ(ctx->shadowOn[0], 1);
  EXPECT_EQ(ctx->shadowOn[3], 0);
}

// The dissolve the death routine stepped in a frame is on screen from the
// next vertical blank, and the renderer's copy reads it as shown.
TEST(Vblank, TheDissolveStepAndItsFramesGoOnScreenAtTheVblank) {
  QvTestEnv trace("QV_BATTLE_DISSOLVETRACE", "1");
  QvBattleVblankTraceTestReset();
  UploadRig u;
  QvBattleContext* ctx = u.ctx;
  QvBattleSnapOwnerSet(ctx);
  ctx->dissolveSlot = 2;
  ctx->deathStep[2] = -3;
  ctx->deathFrames[2] = 1;
  ctx->deathStep[7] = 9;
  u.rig.Set(0x967F + 2, 0x0D);  // type 5
  testing::internal::CaptureStderr();
  QvBattleVblank(ctx);
  ctx->deathStep[2] = -2;  // the next frame's step
  ctx->dissolveSlot = -1;
  QvBattleVblank(ctx);  // no dissolve runs: no line
  const std::string err = testing::internal::GetCapturedStderr();
  QvBattleVblankTraceTestReset();
  EXPECT_EQ(err, "dissolveshown f200 slot2 step=-3 pkt=1 of 1 type=5\n");
  EXPECT_EQ(ctx->shownDeathStep[2], -2);
  EXPECT_EQ(ctx->shownDeathFrames[2], 1);
  EXPECT_EQ(ctx->shownDeathStep[7], 9);
  QvBattleSnapPublish(ctx);
  ctx->deathStep[2] = -1;  // stepped after the take
  std::unique_ptr<QvBattleContext> copy(new QvBattleContext{});
  QvBattleVblank(ctx);
  ASSERT_EQ(QvBattleSnapRead(ctx, copy.get(), nullptr), 1);
  EXPECT_EQ(copy->shownDeathStep[2], -1) << "the live shown twin, not the snapshot's";
  ctx->deathStep[2] = 0;
  ASSERT_EQ(QvBattleSnapRead(ctx, copy.get(), nullptr), 1);
  EXPECT_EQ(copy->shownDeathStep[2], -1) << "until the next vertical blank";
  QvBattleSnapOwnerSet(nullptr);
}

TEST(RevealUpload, TheEntrysColoursAndTilesComeFromTheRom) {
  QvTestRom rom = QvTestRomMake();
  QvTestRomPut8(rom, 0x3F9C68, 0x68);
  QvTestRomPut8(rom, 0x3F9C77, 0x77);
  QvTestRomPut8(rom, 0x3F9E0F, 0x0F);
  QvTestRomPut8(rom, 0xD6CEC + 9, 2);  // weapon 9 uses colours 2
  QvTestRomPut8(rom, 0x114B00 + 12, 0xB0);
  QvTestRomPut8(rom, 0x114B00 + 17, 0xB5);
  QvTestRomPut8(rom, 0x114C80 + 16 * 15 + 15, 0xCF);
  QvTestRomPut8(rom, 0x113900 + 2047, 0x39);
  QvTestRomPut8(rom, 0x114D80, 0xD8);
  QvTestRomPut8(rom, 0x1138F2, 0xF2);
  QvTestRomPut8(rom, 0x1138FA + 5, 0xFF);
  QvTestBattleRomInstall image(rom);
  QvBattleFrameRig rig;
  rig.Set(0x1C48 + 5, 9);  // seat 1's weapon
  rig.Set(0x2000 + 0x100, 0x5C);
  rig.Set(0x2F10, 0xEE);
  QvBattleRevealUpload(rig.ctx.get());
  EXPECT_EQ(rig.Get(0x2010), 0x68);
  EXPECT_EQ(rig.Get(0x201F), 0x77);
  EXPECT_EQ(rig.Get(0x213F), 0x0F);
  EXPECT_EQ(rig.Get(0x2210), 0x68);  // the colours were copied after the loads
  EXPECT_EQ(rig.Get(0x2300), 0x5C);
  EXPECT_EQ(rig.Get(0x23BA + 32), 0xB0);
  EXPECT_EQ(rig.Get(0x23BA + 32 + 5), 0xB5);
  EXPECT_EQ(rig.Get(0x2F00 + 32 * 15 + 15), 0xCF);
  EXPECT_EQ(rig.Get(0x2F10), 0);
  EXPECT_EQ(rig.Get(0x3100 + 2047), 0x39);
  EXPECT_EQ(rig.Get(0x999F), 0xD8);
  EXPECT_EQ(rig.Get(0x235A), 0xF2);
  EXPECT_EQ(rig.Get(0x237F), 0xFF);
}

TEST(RevealUpload, ANearlyWholeImageLoadsOnlyWhatItHolds) {
  QvTestRom rom = QvTestRomMake();
  QvTestRomPut8(rom, 0x113900, 0x39);
  QvTestRomPut8(rom, 0x114D80, 0xD8);
  QvTestRomPut8(rom, 0x3F9C68, 0x68);
  QvTestBattleRomInstall image(rom, 0x114D90);  // not above 0x114D90
  QvBattleFrameRig rig;
  rig.Set(0x999F, 0xAA);
  rig.Set(0x2010, 0xAA);
  QvBattleRevealUpload(rig.ctx.get());
  EXPECT_EQ(rig.Get(0x3100), 0x39);
  EXPECT_EQ(rig.Get(0x999F), 0xAA);
  EXPECT_EQ(rig.Get(0x2010), 0xAA);  // 0x3F9C68 lies past the image
}

TEST(RevealUpload, NothingWithoutAnImage) {
  QvBattleFrameRig rig;
  rig.Set(0x2000, 0x12);
  QvBattleRevealUpload(rig.ctx.get());
  EXPECT_EQ(rig.Get(0x2200), 0);
}

// As on the console, what a frame latched shows from the next frame's
// vertical blank on, and the renderer's read sees it then.
TEST(Vblank, ASteppedBattleShowsEachLatchOneFrameLate) {
  QvBattleFrameRig rig;
  rig.Init();
  rig.StepTo(3);
  const uint8_t before = rig.Get(0x993C + 2);
  ASSERT_NE(before, 8);
  rig.Set(0x993C + 2, 8);
  rig.Step();  // frame 4 latches it
  EXPECT_EQ(rig.ctx->latch.cmbA[2], 8);
  EXPECT_EQ(rig.ctx->shown.cmbA[2], before);
  rig.Step();  // frame 5's vertical blank shows it
  EXPECT_EQ(rig.ctx->shown.cmbA[2], 8);
  std::unique_ptr<QvBattleContext> copy(new QvBattleContext{});
  ASSERT_EQ(QvBattleSnapRead(rig.ctx.get(), copy.get(), nullptr), 1);
  EXPECT_EQ(copy->latch.cmbA[2], 8);
  EXPECT_EQ(copy->shown.cmbA[2], 8);
}

}  // namespace
