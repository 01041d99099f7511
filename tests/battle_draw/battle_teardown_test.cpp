// The end of a battle on the field over a small synthetic field: which
// objects come back and where, the defeats, the stages of the return, the
// object placement's bytes and the two fixed window maps.
#include "battle_draw/battle_teardown.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/battle_context.h"
#include "battle/battle_trace.h"
#include "battle_draw/battle_return.h"
#include "battle_draw/battle_saved.h"
#include "battle_draw/battle_stage.h"
#include "battle_draw/end_placement.h"
#include "battle_draw/hud_tilemap.h"
#include "field/field_state.h"
#include "field/host_field.h"
#include "field/oam_build.h"
#include "field/wram.h"
#include "menu/window_frame.h"
#include "render/vram_image.h"
#include "support/synthetic_battle.h"
#include "support/temp_files.h"

namespace {

class BattleTeardown : public ::testing::Test {
 public:
  QvTestBattleField f;
  std::unique_ptr<QvBattleContext> ctx{new QvBattleContext{}};
  int32_t gameOver = 0;

  void SetUp() override {
    QvBattleStageTestReset();
    QvBattleHostSavedTestReset();
    QvVramImageTestReset();
    ASSERT_TRUE(f.Make(8));
    f.Camera(4, 3);
    ctx->wram = f.w;
    ctx->wram7f = QvFieldWram7F(f.s);
    QvTestBattleStaged st = QvTestBattleStagedEmpty();
    // Seat 0: object 0 at tile (4 + 3, 3 + 5) fine (5, 9), facing 2.
    const uint8_t seat0[5] = {3, 5, 5, 9, 2};
    memcpy(st.seats[0], seat0, 5);
    // Enemy slot 1 (object 4) stays; slot 2 (object 5) goes.
    const uint8_t stays[12] = {6, 2, 8, 15, 1, 0x5E, 0, 0x40 | 0x80 | 2, 0, 0, 0, 0};
    const uint8_t goes[12] = {9, 4, 8, 15, 1, 0x5E, 0, 0x82, 0, 0, 0, 0};
    memcpy(st.enemies[1], stays, 12);
    memcpy(st.enemies[2], goes, 12);
    st.slotObj[1] = 8;
    st.slotObj[2] = 10;
    QvTestBattleStagedPut(f.w, st);
    f.Set(0x0197, 0x00);
    f.Set(0x0199, 0x80);
    f.Set(0x019B, 0x80);
    f.Put(0, QvTestBattlePc(0, 1, 1));
    f.Put(4, QvTestBattleEnemy(1, 0x5E, 2, 2));
    f.Put(5, QvTestBattleEnemy(2, 0x5E, 3, 3));
    QvWramWrite16(f.w, 0x7E0100, 0x0213);
  }
  void TearDown() override { QvBattleStageTestReset(); }
  void Result(uint8_t r, uint8_t flags) {
    ctx->wram7f[0x01EC] = r;
    f.Set(0x2A1F, flags);
  }
  uint16_t Ram16(uint32_t a) const { return QvWramRead16(f.w, 0x7E0000 + a); }
};

// x = 300: 4,800 = $12C0, so $C0 then $12.
TEST(BattleObjPixelPos, WritesTheMapPositionWithItsFractionBits) {
  QvTestBattleField f;
  ASSERT_TRUE(f.Make(4));
  QvBattleObjPixelPos(f.w, 6, 300, 37);
  EXPECT_EQ(f.Ram(0x1806), 0xC0);
  EXPECT_EQ(f.Ram(0x1807), 0x12);
  EXPECT_EQ(f.Ram(0x1886), 0x50);  // 37 x 16 = $0250
  EXPECT_EQ(f.Ram(0x1887), 0x02);
  f.Set(0x1808, 0x77);
  QvBattleObjPixelPos(f.w, 7, 300, 37);  // an odd slot names no object
  QvBattleObjPixelPos(f.w, 128, 300, 37);
  EXPECT_EQ(f.Ram(0x1808), 0x77);
}

TEST(BattleObjRestore, WritesTheTilePositionAndStateAndLinksTheObject) {
  QvTestBattleField f;
  ASSERT_TRUE(f.Make(4));
  f.Set(0x0E05, 0x80);  // unlinked: the list flag's bit 7 set
  f.Set(0x1605, 0x44);
  const uint8_t rec[5] = {0x12, 0x03, 0x1F, 0x04, 0x07};
  QvBattleObjRestore(f.w, 4, rec);
  EXPECT_EQ(f.Ram(0x0A04), 0x2F);  // tile $12 << 4 keeps its low nibble, fine 15
  EXPECT_EQ(f.Ram(0x0A84), 0x34);
  EXPECT_EQ(f.Ram(0x0F05), 0x07);
  EXPECT_EQ(f.Ram(0x1605), 0x00);
  EXPECT_EQ(QvFieldPrioLink(f.w, 4), 0);  // linked already
}

// An enemy whose flags kept bit 6 stands where it was staged; the others are
// hidden; the party seat is placed from its record.
TEST_F(BattleTeardown, AnEnemyWithBitSixStaysAtItsStagedPlaceAndTheOthersAreHidden) {
  Result(0, 0);
  QvBattleHostTeardown(f.s, ctx.get(), &gameOver);
  EXPECT_EQ(gameOver, 0);
  // Slot 1: ((6 + 4) x 16 + 8, (2 + 3) x 16 + 15) = (168, 95).
  EXPECT_EQ(Ram16(0x1808), 168 * 16);
  EXPECT_EQ(Ram16(0x1888), 95 * 16);
  EXPECT_EQ(f.s->objects[4].pixelX, 168);
  EXPECT_EQ(f.s->objects[4].pixelY, 95);
  EXPECT_EQ(f.Ram(0x29C6 + 12), 0x40);  // the end clear keeps bit 6 alone
  EXPECT_EQ(f.Ram(0x29C6 + 24), 0x00);
  EXPECT_EQ(f.s->objects[5].drawState, 2);
  EXPECT_NE(f.Ram(0x100A) & 0x80, 0);
  EXPECT_EQ(f.s->objects[4].drawState == 2, false);
  // Seat 0: ((3 + 4) x 16 + 5, (5 + 3) x 16 + 9) = (117, 137), facing 2.
  EXPECT_EQ(Ram16(0x1800), 117 * 16);
  EXPECT_EQ(Ram16(0x1880), 137 * 16);
  EXPECT_EQ(f.Ram(0x0F01), 2);
  EXPECT_EQ(f.Ram(0x0117) & 1, 0);
  EXPECT_EQ(f.Ram(0x0118) & 1, 1);
  EXPECT_EQ(f.Ram(0x0701), 0xE0);
  EXPECT_EQ(f.Ram(0x070D), 0xE0);
  EXPECT_EQ(f.Ram(0x017B), 0xA0);
  EXPECT_EQ(f.Ram(0x0180), 0x07);
  EXPECT_EQ(f.Ram(0x1780), 0);  // a victory leaves the display state
}

// Result byte 1 with $2A1F bit 5 set returns to the field with the party's
// display state 3; with bit 5 clear the game is over and nothing is placed.
TEST_F(BattleTeardown, DefeatsReturnOrEndTheGameByBitFive) {
  Result(1, 0x20);
  f.Set(0x0F01, 0x06);
  QvBattleHostTeardown(f.s, ctx.get(), &gameOver);
  EXPECT_EQ(gameOver, 0);
  EXPECT_EQ(f.Ram(0x1780), 3);
  EXPECT_EQ(f.Ram(0x1301), f.Ram(0x0F01));
  EXPECT_EQ(f.Ram(0x1782), 0);  // $0199 has bit 7 set: no second member
  EXPECT_EQ(QvBattleHostReturn(f.s, ctx.get(), kQvBattleReturnWhole), 0);
  EXPECT_EQ(QvBattleHostReloadPending(), 0x013);

  SetUp();
  Result(1, 0x00);
  const uint16_t before = Ram16(0x1808);
  testing::internal::CaptureStdout();
  QvBattleHostTeardown(f.s, ctx.get(), &gameOver);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "battle: GAME OVER (party defeated, $2A1F bit5 clear) -- C0/02A0 defeat sequence\n");
  EXPECT_EQ(gameOver, 1);
  EXPECT_EQ(Ram16(0x1808), before);
  EXPECT_EQ(f.Ram(0x1780), 0);
}

// Result byte 2 leaves the objects and skips the return entirely.
TEST_F(BattleTeardown, ResultTwoSkipsThePlacementAndTheReturn) {
  Result(2, 0x20);
  const uint16_t before = Ram16(0x1808);
  QvBattleHostTeardown(f.s, ctx.get(), &gameOver);
  EXPECT_EQ(Ram16(0x1808), before);
  EXPECT_EQ(f.Ram(0x0118) & 1, 1);
  f.Set(0xF000, 0x5A);
  for (int32_t type = -1; type <= 4; type++) EXPECT_EQ(QvBattleHostReturn(f.s, ctx.get(), type), 0);
  EXPECT_EQ(QvBattleHostReloadPending(), -1);
  EXPECT_EQ(f.Ram(0xF000), 0x5A);
}

// The battle's own tables reuse $0100-$017A; the teardown puts back the
// staging's bytes, so the return reloads the field's location, but keeps
// its own done bits.
TEST_F(BattleTeardown, TheFieldsBytesFromTheLocationWordComeBackAsStaged) {
  Result(2, 0x20);
  QvBattleHostSaved& sv = *QvBattleHostSavedGet();
  sv.fieldSaved = 1;
  for (int32_t i = 0; i < kQvBattleLowBytes; i++) sv.low[i] = uint8_t(0x40 + i);
  sv.low[0] = 0x13;
  sv.low[1] = 0x02;
  for (uint32_t a = 0x0100; a < 0x0180; a++) f.Set(a, 0x3F);
  f.Set(0x0117, 0x01);
  f.Set(0x0118, 0x00);
  QvBattleHostTeardown(f.s, ctx.get(), &gameOver);
  EXPECT_EQ(Ram16(0x0100), 0x0213);
  EXPECT_EQ(f.Ram(0x010F), 0x40 + 0x0F);
  EXPECT_EQ(f.Ram(0x0158), 0x40 + 0x58);
  EXPECT_EQ(f.Ram(0x017A), 0x40 + 0x7A);
  EXPECT_EQ(f.Ram(0x0117) & 1, 0);
  EXPECT_EQ(f.Ram(0x0118) & 1, 1);
  EXPECT_EQ(sv.fieldSaved, 0);
}

TEST(BattleHostReturnsToField, ByTheResultByteAndBitFive) {
  struct Case {
    uint8_t result, flags;
    int32_t want;
  };
  const Case cases[] = {{0, 0, 1}, {1, 0, 0}, {1, 0x20, 1}, {2, 0x20, 0}, {2, 0, 0}, {3, 0, 1}, {0xFF, 0, 1}};
  for (const Case& c : cases) EXPECT_EQ(QvBattleHostReturnsToField(c.result, c.flags), c.want) << int(c.result);
}

// The whole return writes the frame map, then the block map over its start,
// and leaves the reload to the flush; type 1 writes the frame map alone.
TEST_F(BattleTeardown, TheReturnsWindowMapsGoToF000AndToVideoMemory) {
  Result(0, 0);
  QvBattleHostReturn(f.s, ctx.get(), kQvBattleReturnTiles);
  EXPECT_EQ(QvWramRead16(f.w, 0x7EF000), 0x20F0);
  EXPECT_EQ(QvWramRead16(f.w, 0x7EF000 + 2 * 319), 0x20FB);
  EXPECT_EQ(QvVramImageGet()->words[0x1D00], 0x20F0);
  EXPECT_EQ(QvVramImageGet()->words[0x1D00 + 319], 0x20FB);
  EXPECT_EQ(QvRenderTileMarks()[0x1D00 - 0x1000], 1);
  EXPECT_EQ(QvBattleHostReloadPending(), -1);
  QvBattleHostReturn(f.s, ctx.get(), kQvBattleReturnWhole);
  EXPECT_EQ(QvWramRead16(f.w, 0x7EF000), 0x2900);
  EXPECT_EQ(QvWramRead16(f.w, 0x7EF000 + 2 * 255), 0x29FF);
  EXPECT_EQ(QvWramRead16(f.w, 0x7EF000 + 2 * 256), 0x20F6);  // the frame map's row 8 left past the block map
  EXPECT_EQ(QvVramImageGet()->words[0x1C10], 0x2920);
  EXPECT_EQ(QvBattleHostReloadPending(), 0x013);
  QvBattleHostReloadFlush(nullptr);
  EXPECT_EQ(QvBattleHostReloadPending(), 0x013);
  QvBattleHostReloadFlush(f.s);
  EXPECT_EQ(QvBattleHostReloadPending(), -1);
  // $2A1F bit 7: the party waits for the regroup count instead.
  f.Set(0x2A1F, 0x80);
  QvBattleHostReturn(f.s, ctx.get(), kQvBattleReturnWindow);
  EXPECT_EQ(f.Ram(0x7F03FE), 3);
}

TEST(BattleHostHudTilemap, TheFrameMapsRowsAndEdges) {
  uint16_t m[kQvBattleHudFrameWords];
  QvBattleHostHudTilemap(m);
  const uint16_t top[4] = {0x20F0, 0x20F1, 0x20F2, 0x20F3};
  EXPECT_EQ(m[0], top[0]);
  for (int32_t p = 0; p < 15; p++) {
    EXPECT_EQ(m[1 + 2 * p], 0x20F1);
    EXPECT_EQ(m[2 + 2 * p], 0x20F2);
    EXPECT_EQ(m[32 * 9 + 1 + 2 * p], 0x20F9);
    EXPECT_EQ(m[32 * 9 + 2 + 2 * p], 0x20FA);
  }
  EXPECT_EQ(m[31], 0x20F3);
  EXPECT_EQ(m[32 * 9], 0x20F8);
  EXPECT_EQ(m[32 * 9 + 31], 0x20FB);
  struct RowCase {
    int32_t row;
    uint16_t left, q[4], right;
  };
  const RowCase rows[] = {
      {1, 0x20F4, {0x20FC, 0x20FD, 0x23FC, 0x23FD}, 0x20F5}, {2, 0x20F6, {0x20FE, 0x20FF, 0x23FE, 0x23FF}, 0x20F7},
      {3, 0x20F4, {0x23FC, 0x23FD, 0x20FC, 0x20FD}, 0x20F5}, {4, 0x20F6, {0x23FE, 0x23FF, 0x20FE, 0x20FF}, 0x20F7},
      {5, 0x20F4, {0x20FC, 0x20FD, 0x23FC, 0x23FD}, 0x20F5}, {8, 0x20F6, {0x23FE, 0x23FF, 0x20FE, 0x20FF}, 0x20F7},
  };
  for (const RowCase& r : rows) {
    const uint16_t* row = m + 32 * r.row;
    EXPECT_EQ(row[0], r.left) << r.row;
    for (int32_t g = 0; g < 7; g++)
      for (int32_t i = 0; i < 4; i++) EXPECT_EQ(row[1 + 4 * g + i], r.q[i]) << r.row << " " << g;
    // The row ends on the group's first pair, not a whole group.
    EXPECT_EQ(row[29], r.q[0]) << r.row;
    EXPECT_EQ(row[30], r.q[1]) << r.row;
    EXPECT_EQ(row[31], r.right) << r.row;
  }
}

// The menus' window frame is drawn over the same map.
TEST(BattleHostHudTilemap, IsTheMapTheMenusWindowFrameIsDrawnOver) {
  uint16_t battle[kQvBattleHudFrameWords], menu[kQvWindowFrameMapWords];
  static_assert(kQvBattleHudFrameWords == kQvWindowFrameMapWords);
  QvBattleHostHudTilemap(battle);
  QvWindowFrameTilemap(menu);
  EXPECT_EQ(std::vector<uint16_t>(battle, battle + 320), std::vector<uint16_t>(menu, menu + 320));
}

TEST(BattleHostHudTilemap, TheBlockMapsRunsTakeTheirOrder) {
  uint16_t m[kQvBattleHudBlockWords];
  QvBattleHostHudBlockTilemap(m);
  const uint16_t t[16] = {0, 32, 16, 48, 64, 96, 80, 112, 128, 160, 144, 176, 192, 224, 208, 240};
  for (int32_t r = 0; r < 16; r++) {
    EXPECT_EQ(m[16 * r], 0x2900 + t[r]) << r;
    EXPECT_EQ(m[16 * r + 15], 0x2900 + t[r] + 15) << r;
  }
}

TEST(BattleHostHudMapStore, WritesLowByteFirstAndMarksOnlyTheWordsWritten) {
  QvVramImageTestReset();
  QvTestBattleField f;
  ASSERT_TRUE(f.Make(2));
  const uint16_t words[3] = {0x1234, 0xABCD, 0x0F0F};
  QvBattleHostHudMapStore(f.w, words, 3, 0x1FFE);
  EXPECT_EQ(f.Ram(0xF000), 0x34);
  EXPECT_EQ(f.Ram(0xF001), 0x12);
  EXPECT_EQ(f.Ram(0xF005), 0x0F);
  EXPECT_EQ(QvVramImageGet()->words[0x1FFF], 0xABCD);
  EXPECT_EQ(QvVramImageGet()->words[0x2000], 0x0F0F);
  EXPECT_EQ(QvRenderTileMarks()[0xFFE], 1);
  EXPECT_EQ(QvRenderTileMarks()[0xFFD], 0);
  QvBattleHostHudMapStore(nullptr, words, 3, 0x1000);
  EXPECT_EQ(QvRenderTileMarks()[0], 0);
}

}  // namespace

namespace {

// QV_BATTLE_TRACE: the tail that did not run, each end-cleared flags byte,
// and each staged enemy kept or removed.
TEST_F(BattleTeardown, TheTraceSaysTheTailTheEndClearAndEachEnemy) {
  QvTestEnv trace("QV_BATTLE_TRACE", "1");
  QvBattleTraceTestReset();
  Result(0, 0);
  f.Set(0xAF03, 0xFF);  // slot 1 felled
  QvTestNotes notes;
  QvBattleHostTeardown(f.s, ctx.get(), &gameOver);
  EXPECT_EQ(notes.Count("battle-module-tail NOT RUN before the ack\n"), 1);
  EXPECT_EQ(notes.Count("endclear slot=1 29C6 C2 -> 40\n"), 1);
  EXPECT_EQ(notes.Count("endclear slot=2 29C6 82 -> 00\n"), 1);
  EXPECT_EQ(notes.Count("endclear "), 2);
  EXPECT_EQ(notes.Count("endteardown slot=1 obj=4 29C6=40 alive=0 stand=-1 -> keep\n"), 1);
  EXPECT_EQ(notes.Count("endteardown slot=2 obj=5 29C6=00 alive=1 stand=-1 -> remove\n"), 1);
  QvBattleTraceTestReset();
}

}  // namespace
