#include "battle_draw/battle_video_upkeep.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "battle/battle_context.h"
#include "battle/battle_wram.h"
#include "battle/bg_swap_queue.h"
#include "battle/context_none.h"
#include "field/tile_anim.h"
#include "field/wram.h"
#include "oracle/timing_rules.h"
#include "render/scene.h"
#include "render/tile_service.h"
#include "render/vram_image.h"
#include "support/battle_rom_fixture.h"
#include "support/effect_stage_rom.h"
#include "support/temp_files.h"

namespace {

int32_t g_services;

// The battle frame's work RAM and context over a plain scene record; the
// tile service's animation step is counted (the location's own step counts
// itself in $051D).
class BattleUpkeep : public ::testing::Test {
 protected:
  std::unique_ptr<QvWram> w = std::make_unique<QvWram>();
  std::unique_ptr<QvBattleContext> ctx = std::make_unique<QvBattleContext>();
  std::unique_ptr<QvScene> scene = std::make_unique<QvScene>();
  QvBattleUpkeepFrame f{};

  void SetUp() override {
    memset(w.get(), 0, sizeof *w);
    memset(ctx.get(), 0, sizeof *ctx);
    *scene = QvScene{};
    ctx->wram = w.get();
    // Every location animation entry off, so that a step uploads nothing.
    for (int32_t n = 0; n < kQvTileAnimEntryCount; n++)
      QvWramWrite16(w.get(), kQvTileAnimEntries + uint32_t(kQvTileAnimEntrySize * n) + 2, 0x8000);
    QvBattleWr8(w.get(), 0x0153, 1);  // the service runs the animation's step
    g_services = 0;
    QvTileAnimHooks hooks{};
    hooks.step = [](void*, QvScene*, QvWram*, uint32_t) {
      g_services++;
      return 0;
    };
    QvRenderTileAnimHooksSet(&hooks);
    f = QvBattleUpkeepFrame{scene.get(), w.get(), ctx.get(), 500};
    QvTimingRulesTestReset();
  }
  void TearDown() override {
    QvTileServiceTestReset();
    QvBattleHostTileAnimTestReset();
    QvTimingRulesTestReset();
  }
  uint8_t Steps() const { return QvWramRead8(w.get(), kQvTileAnimSteps); }
};

TEST_F(BattleUpkeep, TheBattlesFirstColoursGoToTheSceneFromItsFirstFrame) {
  for (int32_t i = 0; i < 256; i++) {
    ctx->palette[2 * i] = uint8_t(i);
    ctx->palette[2 * i + 1] = uint8_t(i >> 3);
  }
  // Before the first battle frame the copy is not taken yet: the field's stay.
  memset(scene->palette, 0xAA, sizeof scene->palette);
  QvBattleHostTileAnim(&f);
  for (uint8_t b : scene->palette) ASSERT_EQ(b, 0xAA);
  ctx->frame = 1;
  EXPECT_EQ(QvBattleHostTileAnim(&f), 1);
  uint16_t want[kQvSceneColours];
  for (int32_t i = 0; i < kQvSceneColours; i++) want[i] = uint16_t(i | (i >> 3) << 8);
  QvScene other{};
  QvSceneSetPalette(&other, want);
  EXPECT_EQ(memcmp(scene->palette, other.palette, sizeof other.palette), 0);
  ctx->frame = 5;  // no tile work, no register change on the second frame
  QvBattleHostTileAnim(&f);
  EXPECT_EQ(QvBattleHostTileAnim(&f), 0);
}

struct TileCase {
  const char* name;
  int32_t frame;
  const char* ifast;  // QV_ORACLE_IFAST
  uint8_t b7c, cd02;
  int32_t services, steps;
};

class BattleUpkeepTiles : public BattleUpkeep, public ::testing::WithParamInterface<TileCase> {};

// Frame 0 (and 1 under the fast-CPU rule) runs the tile service; later
// frames step the location's animation only while $7C bit 0 is set and
// $CD02 is 0.
TEST_P(BattleUpkeepTiles, TheScheduleChoosesTheServiceOrTheStep) {
  const TileCase& c = GetParam();
  QvTestEnv ifast("QV_ORACLE_IFAST", c.ifast);
  QvTimingRulesTestReset();
  ctx->frame = c.frame;
  QvBattleWr8(w.get(), 0x007C, c.b7c);
  QvBattleWr8(w.get(), 0xCD02, c.cd02);
  QvBattleHostTileAnim(&f);
  EXPECT_EQ(g_services, c.services);
  EXPECT_EQ(Steps(), c.steps);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BattleUpkeepTiles,
    ::testing::Values(TileCase{"frame0", 0, nullptr, 0, 0, 1, 0}, TileCase{"frame0Slow", 0, "0", 0, 0, 1, 0},
                      TileCase{"fastFrame1", 1, nullptr, 1, 0, 1, 0}, TileCase{"slowFrame1", 1, "0", 1, 0, 0, 1},
                      TileCase{"laterStep", 4, nullptr, 1, 0, 0, 1}, TileCase{"laterNo7C", 4, nullptr, 0, 0, 0, 0},
                      TileCase{"laterCD02", 4, nullptr, 1, 1, 0, 0}),
    [](const ::testing::TestParamInfo<TileCase>& i) { return std::string(i.param.name); });

TEST_F(BattleUpkeep, NoAnimLeavesTheTilesAlone) {
  QvTestEnv off("QV_NOANIM", "1");
  QvBattleHostTileAnimTestReset();
  QvBattleHostTileAnim(&f);
  ctx->frame = 4;
  QvBattleWr8(w.get(), 0x007C, 1);
  QvBattleHostTileAnim(&f);
  EXPECT_EQ(g_services, 0);
  EXPECT_EQ(Steps(), 0);
}

TEST_F(BattleUpkeep, FromFrameOneTheBattlesScreenRegistersOverrideTheScene) {
  QvBattleWr8(w.get(), 0xBE95, 0x22);
  QvBattleWr8(w.get(), 0xBE96, 0x41);
  QvBattleWr8(w.get(), 0xBE8D, 0x1F);
  QvBattleWr8(w.get(), 0xBE8E, 0x1F);
  QvBattleWr8(w.get(), 0xBC87, 0x7C);
  QvBattleHostTileAnim(&f);
  EXPECT_EQ(scene->overrideOn, 0);
  ctx->frame = 1;
  EXPECT_EQ(QvBattleHostTileAnim(&f), 1);
  EXPECT_EQ(scene->overrideOn, 1);
  EXPECT_EQ(scene->overrideWsel, 0x22);
  EXPECT_EQ(scene->overrideMaths, 0x41);
  EXPECT_EQ(scene->overrideMainLayers, 3);  // BG1 and BG2
  EXPECT_EQ(scene->overrideMainSprites, 1);
  QvBattleWr8(w.get(), 0xBC87, 0x7B);
  EXPECT_EQ(QvBattleHostTileAnim(&f), 1);
  EXPECT_EQ(scene->overrideMainLayers, 7);  // BG3 as well
  EXPECT_EQ(scene->overrideSubLayers, 7);
}

TEST_F(BattleUpkeep, TheTraceNamesTheFirstFourBattleFrames) {
  QvTestEnv trace("QV_TILEANIMTRACE", "1");
  QvBattleHostTileAnimTestReset();
  QvTileServiceTestReset();
  QvBattleWr8(w.get(), 0x007C, 0x01);
  testing::internal::CaptureStdout();
  for (int32_t k = 3; k <= 4; k++) {
    ctx->frame = k;
    QvBattleHostTileAnim(&f);
  }
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("tileanim battle f500 tick 3 $0153=01 $7C=01 ifast=1\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("tick 4"), std::string::npos) << out;
}

}  // namespace

namespace {

// The chunks a background swap queued go into the video memory, oldest
// first, and the queue is empty afterwards.
TEST_F(BattleUpkeep, QueuedBackgroundChunksGoIntoTheVideoMemory) {
  QvTestRom rom = QvTestRomMake();
  QvTestBgSetFull(rom, 3);
  QvTestBattleRomInstall image(rom);
  QvBattleNoneValues(ctx.get());
  ctx->wram = w.get();
  QvBfxStateReset();
  QvBattleWr8(w.get(), 0xCD45, 3);
  QvBattleWr8(w.get(), 0xCD44, 1);
  QvVramImage* vram = QvVramImageGet();
  vram->words[0x2000] = vram->words[0x2200] = 0;
  for (int32_t i = 0; i < 3; i++) QvBfxBgSwapQueue(ctx.get());  // two chunks queued
  ctx->frame = 5;
  QvBattleHostTileAnim(&f);
  EXPECT_EQ(vram->words[0x2000], QvTestBgPatternByte(0, 0) | QvTestBgPatternByte(0, 1) << 8);
  EXPECT_EQ(vram->words[0x2200], QvTestBgPatternByte(0, 1024) | QvTestBgPatternByte(0, 1025) << 8);
  EXPECT_EQ(QvBfxBgChunkPop(nullptr, nullptr, nullptr), 0);
  QvBfxStateReset();
}

}  // namespace
