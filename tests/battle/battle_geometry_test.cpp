/*
 * Checks the functions that turn two points into a one-byte bearing, a bearing into a facing, and
 * an angle into a scaled sine. The fixture's pack fills the lookup tables with known entries, so
 * expected values can be worked out from the cell a case hits. Some functions also leave
 * intermediate values in work memory, and those bytes are compared too. Cases outside the fixture
 * cover empty tables, a missing ROM and the plain sign conversion.
 */
#include "battle/battle_geometry.h"

#include <gtest/gtest.h>

#include <memory>

#include "battle/battle_wram.h"
#include "battle/stand_in.h"
#include "data/table_registry.h"
#include "field/wram.h"
#include "support/battle_geometry_pack.h"
#include "support/battle_rom_fixture.h"
#include "support/synthetic_rom.h"
#include "support/temp_files.h"

namespace {

// Shared by several suites through aliases, which give one fixture several suite names. A failed
// assertion in SetUp keeps the test body from running, so no case works on tables that did not
// load.
struct Geometry : ::testing::Test {
  QvTestGeometryPack pack;
  std::unique_ptr<QvWram> w{new QvWram{}};
  uint8_t Get(uint32_t off) const { return QvBattleRd8(w.get(), off); }
  void Set(uint32_t off, uint8_t v) { QvBattleWr8(w.get(), off, v); }
  void SetUp() override { ASSERT_TRUE(pack.Loaded()); }
};

using BattleBearing = Geometry;

TEST_F(BattleBearing, FollowsTheSignsOfTheDifferencesOverTheTable) {
  // A full turn is 256 steps, with 0 to the right and 64 downward, as y grows down. The row is the
  // y distance over 8 and the column the x distance over 8: 24 and 40 pixels give cell (3, 5) with
  // e = 14. Mirroring it gives 256 - 14 = 242, 128 - 14 = 114 and 14 - 128, which is 142 as a
  // byte.
  struct Case {
    int32_t x0, y0, x1, y1;
    uint8_t bearing;
    const char* what;
  } cases[] = {
      {100, 100, 140, 100, 0, "right: 0 - e of cell (0, 5)"},
      {100, 100, 100, 140, 64, "down: 128 - e of cell (5, 0)"},
      {100, 100, 60, 100, 128, "left: e - 128 of cell (0, 5)"},
      {100, 100, 100, 60, 192, "up: e - 128 of cell (5, 0)"},
      {100, 100, 140, 124, 14, "right and below: e of cell (3, 5)"},
      {100, 100, 140, 76, 242, "right and above: 0 - e"},
      {100, 100, 60, 124, 114, "left and below: 128 - e"},
      {100, 100, 60, 76, 142, "left and above: e - 128"},
      {100, 100, 124, 140, 18, "row and column are not swapped: cell (5, 3)"},
      {50, 50, 50, 50, 128, "equal points: cell (0, 0) turned as left"},
      {0, 0, 255, 255, 124, "255 pixels fall into row and column 31"},
      {255, 255, 0, 7, 252, "248 pixels fall into row 31"},
      {356, 100, 140, 124, 14, "a wider coordinate counts by its low byte"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QvBattleBearing(c.x0, c.y0, c.x1, c.y1), c.bearing) << c.what;
    EXPECT_EQ(QvBattleFacingFromPoints(c.x0, c.y0, c.x1, c.y1), QvTestFaceCode(c.bearing)) << c.what;
    EXPECT_EQ(QvBattleMoveSetup(w.get(), c.x0, c.y0, c.x1, c.y1), c.bearing) << c.what;
    EXPECT_EQ(Get(0xDB), c.bearing) << c.what;
  }
}

TEST(BattleBearingUnfilled, AnEmptyTablePutsEveryBearingOnAnAxisAndEveryFacingAt0) {
  // The expectations hold only for zeroed tables, so this is asserted first: a table still filled
  // by another case would otherwise show up as a wrong bearing.
  for (const QvTableDesc* d : {QvTableDescFind("qvBattleAtanTab"), QvTableDescFind("qvBattleFaceTab")})
    for (uint64_t j = 0; j < d->size; j++) ASSERT_EQ(static_cast<const uint8_t*>(d->dest)[j], 0) << d->name;
  EXPECT_EQ(QvBattleBearing(100, 100, 140, 124), 0);
  EXPECT_EQ(QvBattleBearing(100, 100, 60, 124), 128);
  EXPECT_EQ(QvBattleFacingFromPoints(100, 100, 60, 76), 0);
  EXPECT_EQ(QvBattleSinScale(10, 200), 0);
}

TEST_F(BattleBearing, MoveSetupLeavesTheGameScratch) {
  // From (100, 10) toward (140, 210): 40 right and 200 below.
  QvBattleMoveSetup(w.get(), 100, 10, 140, 210);
  // After the four coordinates come the differences as low byte first words: -40 is 0xFFD8 and
  // -200 is 0xFF38. The bearing follows, then column 5 and the distances 40 and 200. The final
  // word is the cell index, 25 x 32 + 5 = 805 = 0x325, stored as 0x25 and 3.
  const uint8_t want[] = {100, 10, 140, 210, 0xD8, 0xFF, 0x38, 0xFF, uint8_t(3 * 25 + 5),
                          5,   0,  40,  0,   200,  0,    uint8_t(5 | (25 << 5)), 3};
  for (uint32_t k = 0; k < sizeof want; k++) EXPECT_EQ(Get(0xD3 + k), want[k]) << std::hex << 0xD3 + k;
  // Leftward and upward: no sign bytes, the differences as they are.
  QvBattleMoveSetup(w.get(), 140, 210, 100, 10);
  EXPECT_EQ(Get(0xD7), 40);
  EXPECT_EQ(Get(0xD8), 0);
  EXPECT_EQ(Get(0xD9), 200);
  EXPECT_EQ(Get(0xDA), 0);
}

using BattleSinScale = Geometry;

// The division by 256 rounds down, not toward zero: 255 x 8 = 2040 gives 7, while -2040 gives -8.
TEST_F(BattleSinScale, RoundsTowardMinusInfinityFromTheEntrysLowByte) {
  struct Case {
    int32_t angle;
    uint8_t m, want;
  } cases[] = {
      {10, 8, 7},       // full scale: 255 x 8 / 256
      {138, 8, 0xF8},   // negated: -8
      {200, 8, 0xFF},   // an entry of 1 below zero gives -1, not 0
      {64, 100, 25},    // 64 x 100 / 256
      {192, 100, 0xE7}, // -25
      {266, 8, 7},      // the angle counts by its low byte
      {10, 0, 0},
      {138, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(QvBattleSinScale(c.angle, c.m), c.want) << c.angle << " x " << int(c.m);
  for (int32_t a = 0; a < 256; a++) EXPECT_EQ(QvBattleSinScale(a, 0), 0) << a;
}

TEST_F(BattleSinScale, TheRomTableGivesTheSameThroughTheScratchMultiply) {
  QvTestRom rom = QvTestRomMake();
  for (int32_t a = 0; a < 256; a++) {
    QvTestRomPut8(rom, kQvBattleRomSinTab + 4 * a, QvTestSinByte(a));
    // Entries lie four bytes apart and only the first byte counts. The 0xEE beside it would spoil
    // the result if it were read as part of the value.
    QvTestRomPut8(rom, kQvBattleRomSinTab + 4 * a + 1, 0xEE);
  }
  QvTestBattleRomInstall install(rom);
  for (int m : {0, 1, 8, 100, 255}) {
    Set(0xAE, uint8_t(m));
    for (int32_t a = 0; a < 256; a++) {
      ASSERT_EQ(QvBattleRomSinScale(w.get(), a), QvBattleSinScale(a, uint8_t(m))) << a << " x " << m;
      ASSERT_EQ(Get(0x77), m);
      ASSERT_EQ(Get(0xA5), m);
      // The sign byte is 0xFF only for a nonzero entry in the upper half of the circle; a zero
      // entry there has no sign and leaves 0.
      ASSERT_EQ(Get(0x78), a >= 128 && QvTestSinByte(a) ? 0xFF : 0);
    }
  }
}

TEST(BattleRomSinScale, IsZeroWithoutARom) {
  std::unique_ptr<QvWram> w{new QvWram{}};
  QvBattleWr8(w.get(), 0xAE, 8);
  for (int32_t a : {0, 10, 138, 255}) EXPECT_EQ(QvBattleRomSinScale(w.get(), a), 0);
}

TEST(BattleSignByte, ReadsTheLowByteAsSigned) {
  EXPECT_EQ(QvBattleSignByte(0x80), -128);
  EXPECT_EQ(QvBattleSignByte(0x7F), 127);
  EXPECT_EQ(QvBattleSignByte(0xF8), -8);
  EXPECT_EQ(QvBattleSignByte(0x1FF), -1);
}

using BattleFacingNearestEnemy = Geometry;

TEST_F(BattleFacingNearestEnemy, TakesTheLowerNumberedOfEqualDistancesAndSkipsTheFallen) {
  uint8_t xs[11] = {}, ys[11] = {};
  // 0xFF takes a combatant out of the field, so only those placed below can be picked.
  for (uint32_t c = 0; c <= 10; c++) Set(0xAEFF + c, 0xFF);
  // Enemies 5 (to the right) and 7 (to the left), 40 pixels away each.
  Set(0xAEFF + 5, 0);
  Set(0xAEFF + 7, 0);
  xs[5] = 140, ys[5] = 100;
  xs[7] = 60, ys[7] = 100;
  EXPECT_EQ(QvBattleFacingNearestEnemy(w.get(), 100, 100, xs, ys), QvTestFaceCode(0));
  // The two enemies swap sides and the facing swaps with them, so the lower number decides between
  // equal distances, not the side.
  xs[5] = 60, xs[7] = 140;
  EXPECT_EQ(QvBattleFacingNearestEnemy(w.get(), 100, 100, xs, ys), QvTestFaceCode(128));
  // A nearer enemy that has fallen does not count.
  Set(0xAEFF + 9, 0);
  xs[9] = 100, ys[9] = 90;
  Set(QvBattleCmbOffset(9) + 0x1D, 0x80);
  EXPECT_EQ(QvBattleFacingNearestEnemy(w.get(), 100, 100, xs, ys), QvTestFaceCode(128));
  // With the down bit gone, enemy 9 counts again, and at 10 pixels straight above it beats the two
  // at 40.
  Set(QvBattleCmbOffset(9) + 0x1D, 0);
  EXPECT_EQ(QvBattleFacingNearestEnemy(w.get(), 100, 100, xs, ys), QvTestFaceCode(192));
  for (uint32_t c = 3; c <= 10; c++) Set(0xAEFF + c, 0xFF);
  EXPECT_EQ(QvBattleFacingNearestEnemy(w.get(), 100, 100, xs, ys), 1);
}

TEST_F(BattleFacingNearestEnemy, AiTargetFacesThePickOrTheSeatItself) {
  QvTestNotes quiet;
  // The context only borrows the fixture's memory. It is freed by hand at the end, which is
  // reached because EXPECT checks do not leave the function; an ASSERT in between would leak it.
  QvBattleContext* ctx = new QvBattleContext{};
  ctx->wram = w.get();
  uint8_t xs[11] = {}, ys[11] = {};
  xs[1] = 100, ys[1] = 100;
  xs[4] = 100, ys[4] = 140;
  Set(0x9873, 4);
  EXPECT_EQ(QvBattleFacingAiTarget(ctx, 1, xs, ys), QvTestFaceCode(64));
  EXPECT_EQ(Get(0x986E), 2);
  EXPECT_EQ(Get(0x986F), 1);
  EXPECT_EQ(Get(0xDB), 64);
  Set(0x9873, 0xFF);  // no combatant: the seat faces itself, cell (0, 0) as left
  EXPECT_EQ(QvBattleFacingAiTarget(ctx, 1, xs, ys), QvTestFaceCode(128));
  delete ctx;
}

}  // namespace
