/*
 * Checks how a displacement becomes one of 256 directions and how a direction and a speed become
 * signed velocities. Directions run from east at 0 through south at 64 and west at 128 to north at
 * 192. The plain functions take arguments and read a built-in or registered table block; the C0
 * forms take tiles and speeds from work RAM, read tables from a ROM image and leave their results
 * in work RAM. Tables and ROM are shared engine state, so the fixture resets the engine around
 * each case.
 */
#include "field/move_tables.h"

#include <gtest/gtest.h>

#include <vector>

#include "field/field_state.h"
#include "field/wram.h"
#include "support/synthetic_rom.h"

namespace {

class MoveTables : public testing::Test {
 protected:
  void SetUp() override { QvFieldEngineReset(); }
  void TearDown() override { QvFieldEngineReset(); }
};

// ---- Directions of vectors ----

struct DirCase {
  int dx, dy, direction;
};

// Positive dy points down, so (0, 1) is south. The zero vector has no angle and takes the table's
// first entry, 64.
TEST_F(MoveTables, DirectionOfTheAxesDiagonalsAndTheZeroVector) {
  const DirCase cases[] = {
      {1, 0, 0},    {0, 1, 64},    {-1, 0, 128},  {0, -1, 192},  {1, 1, 32},  {-1, 1, 96},
      {-1, -1, 160}, {1, -1, 224}, {0, 0, 64},    {9, 0, 0},     {0, -7, 192}, {-5, 5, 96},
  };
  for (const DirCase& c : cases)
    EXPECT_EQ(QvFieldDirection(c.dx, c.dy), c.direction) << c.dx << "," << c.dy;
}

TEST_F(MoveTables, DirectionAtTheEdgesOfTheTable) {
  // Rows and columns 31 are the table's last; 32 and up are halved (bit 5),
  // 64 and up quartered (bit 6) before the lookup.
  const DirCase cases[] = {
      {31, 0, 0},     {0, 31, 64},    {31, 31, 32},   {31, 1, 1},    {1, 31, 63},  {3, 1, 13},
      {2, 1, 19},     {-31, -1, 129}, {1, -31, 193},  {32, 0, 0},    {33, 1, 0},   {62, 31, 18},
      {64, 64, 32},   {100, 0, 0},    {-64, 127, 64 + 19},
  };
  // (62, 31) is halved to (31, 15), an angle of about 25.8 degrees, or 18 of 256 steps. Both legs
  // are reduced together even if just one is long; otherwise the angle would change.
  for (const DirCase& c : cases)
    EXPECT_EQ(QvFieldDirection(c.dx, c.dy), c.direction) << c.dx << "," << c.dy;
}

TEST_F(MoveTables, LegsOf128AndMoreWrapInsideTheTable) {
  // Neither halving bit is set in 128 or 256: the leg's low five bits index
  // the table, so a long leg east reads the zero vector's entry (south).
  EXPECT_EQ(QvFieldDirection(128, 0), 64);
  EXPECT_EQ(QvFieldDirection(256, 0), 64);
  // The zero vector's entry, 64, is added to this quarter's base of 64, so the result happens to
  // be west after all.
  EXPECT_EQ(QvFieldDirection(-128, 0), 128);
  // Huge magnitudes are taken without overflow.
  EXPECT_GE(QvFieldDirection(-2147483647 - 1, -2147483647 - 1), 0);
  // Only the range is checked here. The smallest int has no positive counterpart, so its magnitude
  // cannot be had by plain negation.
  EXPECT_LT(QvFieldDirection(2147483647, -2147483647 - 1), 256);
}

TEST_F(MoveTables, BuiltInBlockHoldsTheFacingAndSineTables) {
  const uint8_t* t = QvFieldMoveTables();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t, QvFieldMoveTables()) << "built once";
  EXPECT_EQ(t[kQvMoveDirTableAt + 0], 64);
  // The index is 32 * dy + dx: entry 31 is due east, entry 31 * 32 due south, and the last entry
  // the diagonal.
  EXPECT_EQ(t[kQvMoveDirTableAt + 31], 0);
  EXPECT_EQ(t[kQvMoveDirTableAt + 31 * 32], 64);
  EXPECT_EQ(t[kQvMoveDirTableAt + 31 * 32 + 31], 32);
  // Each facing covers a quarter turn centred on its axis, so the one for east is split across the
  // wrap: 224 to 255 and 0 to 31.
  const int facing[][2] = {{0, 3}, {31, 3}, {32, 1}, {95, 1}, {96, 2}, {159, 2}, {160, 0}, {223, 0}, {224, 3},
                           {255, 3}};
  for (const auto& f : facing) {
    EXPECT_EQ(t[kQvMoveFacingTableAt + f[0]], f[1]) << f[0];
    EXPECT_EQ(QvFieldFacingOf(f[0]), f[1]) << f[0];
  }
  const int sine[][2] = {{0, 0},     {32, 90},     {64, 127},    {128, 0},     {192, -127}, {224, -90},
                         {256, 0},   {256 + 32, 45}, {256 + 16, 24}, {256 + 63, 63}};
  // Entries are signed bytes, hence the cast: -127 is stored as 0x81. Past entry 256 a second,
  // smaller curve follows, with 45 where the first has 90.
  for (const auto& s : sine) EXPECT_EQ(int8_t(t[kQvMoveSineTableAt + s[0]]), s[1]) << s[0];
}

TEST_F(MoveTables, RegisteredBlockTakesOverFromTheBuiltInOne) {
  std::vector<uint8_t> block(kQvMoveTablesSize, 5);
  // One byte short, so the block is refused and the built-in table goes on answering.
  QvFieldMoveTableSet(block.data(), int32_t(block.size()) - 1);
  EXPECT_NE(QvFieldMoveTables(), block.data()) << "too short: not kept";
  EXPECT_EQ(QvFieldDirection(1, 0), 0);
  QvFieldMoveTableSet(block.data(), int32_t(block.size()));
  // The caller's own pointer comes back, so the block is used in place and has to outlive its use.
  EXPECT_EQ(QvFieldMoveTables(), block.data());
  EXPECT_EQ(QvFieldDirection(1, 0), 5);
  // The quarter's base is added in code, not stored in the table: 64 + 5 = 69.
  EXPECT_EQ(QvFieldDirection(-1, 0), 69);
  EXPECT_EQ(QvFieldSinScale(256, 0), 5);
}

// ---- The sine scale ----

TEST_F(MoveTables, SinScaleTruncatesTowardZero) {
  const int cases[][3] = {
      {16, 64, 7},    {16, 192, -7},  {16, 0, 0},     {16, 128, 0},   {255, 64, 126}, {255, 192, -126},
      {64, 32, 22},   {64, 224, -22}, {64, 48, 29},   {64, 112, 12},  {16, 320, 7},   {0, 64, 0},
  };
  // The result is speed times sine over 256 with the fraction dropped. 16 * 127 / 256 is 7.9 and
  // gives 7; the negative half gives -7, where an arithmetic shift would give -8.
  for (const auto& c : cases) EXPECT_EQ(QvFieldSinScale(c[0], c[1]), c[2]) << c[0] << " at " << c[1];
}

// ---- The game's ROM forms ----

class MoveTablesC0 : public MoveTables {
 protected:
  QvTestRom rom = QvTestRomMake();
  QvWram* w = nullptr;
  void SetUp() override {
    MoveTables::SetUp();
    w = QvWramCreate();
  }
  // Frees this fixture's image first, then lets the base class reset the engine.
  void TearDown() override {
    QvWramFree(w);
    MoveTables::TearDown();
  }
  // A step of its own, so cases can fill in ROM bytes beforehand or run with no ROM at all.
  void Register() { QvFieldRomSet(rom.data(), int32_t(rom.size())); }
  // Start tile first, then target tile, each as x and y: the bytes from which the C0 direction
  // takes its displacement.
  void Tiles(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2) {
    QvWramWrite8(w, 0x7E01F0, x1);
    QvWramWrite8(w, 0x7E01F1, y1);
    QvWramWrite8(w, 0x7E01F2, x2);
    QvWramWrite8(w, 0x7E01F3, y2);
  }
  uint8_t Ram(uint32_t a) const { return QvWramRead8(w, a); }
};

TEST_F(MoveTablesC0, DirectionReadsTheRomTableAndLeavesItsScratch) {
  // Every entry of the ROM's table names its own index, so the result shows
  // which entry the routine read.
  for (int i = 0; i < 1024; i++) QvTestRomPut8(rom, 0xF300 + i, uint8_t(i));
  Register();
  struct Case {
    uint8_t x1, y1, x2, y2;
    uint8_t direction, leg, reduced;
  };
  // Entries are single bytes, so an index shows only modulo 256: entry 656 holds 144, and base 64
  // makes it 208.
  const Case cases[] = {
      {10, 10, 13, 12, 67, 3, 3},               // base 0: row dy 2, column dx 3
      {10, 10, 7, 12, uint8_t(64 + 96 + 2), 2, 2},  // base 64: row 3, column 2
      {10, 10, 7, 8, uint8_t(128 + 67), 3, 3},      // base 128: row 2, column 3
      {10, 10, 13, 8, uint8_t(192 + 98), 2, 2},     // base 192: row 3, column 2
      {0, 0, 200, 0, 18, 200, 18},              // unsigned compare: +200, quartered
      {40, 0, 0, 33, 208, 33, 16},  // halved: row 20, column 16 (entry 656)
  };
  for (const Case& c : cases) {
    Tiles(c.x1, c.y1, c.x2, c.y2);
    // Planted so that the zeros expected below can only come from the routine itself.
    QvWramWrite8(w, 0x7E01EF, 0xAA);
    QvWramWrite8(w, 0x7E01F5, 0xAA);
    const int d = QvFieldC0Direction(w);
    EXPECT_EQ(d, c.direction) << int(c.x2) << "," << int(c.y2);
    EXPECT_EQ(Ram(0x7E01EE), c.direction);
    EXPECT_EQ(Ram(0x7E01EF), 0);
    EXPECT_EQ(Ram(0x7E01F5), 0);
    // The column's leg before reduction, with the reduced one in 0x7E01F4: a leg of 200 leaves 200
    // here and 18 there.
    EXPECT_EQ(Ram(0x7E01F6), c.leg);
    EXPECT_EQ(Ram(0x7E01F4), c.reduced);
  }
}

TEST_F(MoveTablesC0, DirectionWithoutARomReadsZeros) {
  Tiles(4, 4, 4, 9);
  EXPECT_EQ(QvFieldC0Direction(w), 0);
  Tiles(4, 9, 4, 4);
  // The table part reads as 0, so what remains is the base of the quarter, 192 for due north.
  EXPECT_EQ(QvFieldC0Direction(w), 192);
  EXPECT_EQ(QvFieldC0Direction(nullptr), 0);
}

TEST_F(MoveTablesC0, SinScaleTakesItsSignFromTheDirection) {
  QvTestRomPut8(rom, 0xF800 + 64, 127);
  QvTestRomPut8(rom, 0xF800 + 192, 0x81);  // -127
  QvTestRomPut8(rom, 0xF800 + 160, 0xA6);  // -90
  QvTestRomPut8(rom, 0xF800 + 32, 90);
  Register();
  EXPECT_EQ(QvFieldC0SinScale(16, 64), 7);
  EXPECT_EQ(QvFieldC0SinScale(16, 192), -7);
  // 0xA6 has magnitude 90, and 64 * 90 / 256 drops to 22; direction 160 lies in the upper half,
  // which makes it negative.
  EXPECT_EQ(QvFieldC0SinScale(64, 160), -22);
  EXPECT_EQ(QvFieldC0SinScale(64, 32), 22);
  // Only the low eight bits of the direction count, so 320 reads entry 64.
  EXPECT_EQ(QvFieldC0SinScale(255, 64 + 256), 126);
  // An entry of 0 in the negative half stays 0 (its 8-bit magnitude).
  EXPECT_EQ(QvFieldC0SinScale(200, 128), 0);
  EXPECT_EQ(QvFieldC0SinScale(200, 0), 0);
}

TEST_F(MoveTablesC0, PlainVelocityWritesBothSpeedWordsWithTheirSignBytes) {
  QvTestRomPut8(rom, 0xF800 + 0, 0);
  QvTestRomPut8(rom, 0xF800 + 64, 127);
  QvTestRomPut8(rom, 0xF800 + 192, 0x81);
  QvTestRomPut8(rom, 0xF800 + 224, 0xA6);
  QvTestRomPut8(rom, 0xF800 + 32, 90);
  Register();
  const int n = 5;
  QvWramWrite8(w, 0x7E1A00 + 2 * n, 32);
  QvWramWrite8(w, 0x7E01EE, 192);  // north
  // Junk in both bytes shows that a speed of zero is really written, high byte included.
  QvWramWrite16(w, 0x7E1900 + 2 * n, 0xBEEF);
  QvFieldC0VelocityPlain(w, n);
  // The y speed uses the direction itself and the x speed the entry 64 further on. 32 * 127 / 256
  // gives 15, so north is -15; 192 + 64 wraps to entry 0 for x.
  EXPECT_EQ(QvWramRead16(w, 0x7E1980 + 2 * n), 0xFFF1);  // -15
  EXPECT_EQ(QvWramRead16(w, 0x7E1900 + 2 * n), 0x0000);
  QvWramWrite8(w, 0x7E01EE, 160);  // north-west: y at 160 (0 here), x at 224
  QvWramWrite8(w, 0x7E1A00 + 2 * n, 64);
  QvFieldC0VelocityPlain(w, n);
  EXPECT_EQ(QvWramRead16(w, 0x7E1900 + 2 * n), 0xFFEA);  // -22
  QvFieldC0VelocityPlain(w, 64);                           // outside: nothing
  QvFieldC0VelocityPlain(nullptr, n);
}

TEST_F(MoveTablesC0, RandomDirectionStepsThroughTheRomTable) {
  QvTestRomPut8(rom, 0xFE00, 0x33);
  QvTestRomPut8(rom, 0xFE05, 0x44);
  Register();
  // The index is stepped before the read and wraps as a byte, so 0xFF leads to entry 0.
  QvWramWrite8(w, 0x7E01F8, 0xFF);
  EXPECT_EQ(QvFieldRandomDir(w), 0x33);
  EXPECT_EQ(Ram(0x7E01F8), 0x00);
  QvWramWrite8(w, 0x7E01F8, 4);
  EXPECT_EQ(QvFieldRandomDir(w), 0x44);
  EXPECT_EQ(Ram(0x7E01F8), 5);
}

TEST_F(MoveTablesC0, ArcSetUpIsTheDirectionThenThePlainSpeeds) {
  QvTestRomPut8(rom, 0xF300 + 0, 0);  // (dx, 0): east
  QvTestRomPut8(rom, 0xF800 + 64, 127);
  Register();
  Tiles(2, 2, 6, 2);
  QvWramWrite8(w, 0x7E1A00 + 2, 48);
  // The order matters: the speeds are taken from the direction byte that the first step has just
  // stored.
  QvFieldArcMoveSetup(w, 1);
  EXPECT_EQ(Ram(0x7E01EE), 0);
  EXPECT_EQ(QvWramRead16(w, 0x7E1900 + 2), 23);  // 48 x 127 / 256
  EXPECT_EQ(QvWramRead16(w, 0x7E1980 + 2), 0);
  EXPECT_EQ(QvFieldDirection(0, 3), 64);
}

}  // namespace
