#include "field/player_walk.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/table_registry.h"
#include "field/joypad.h"
#include "field/wram.h"
#include "support/temp_files.h"
#include "support/walk_map.h"

namespace {

struct Pos {
  uint16_t x, y;
};

// Slope shapes of the test map (the pack's tables are zero until set):
// type 2 is half 1 below the diagonal from the top-left corner, type 3 half
// 1 in the lower-right triangle (a slope rising to the right), type 4 the
// same as type 3 with the sign mask flipped.
void SlopeTablesSet() {
  memset(qvCollSlopeBF5, 0, sizeof qvCollSlopeBF5);
  memset(qvCollSlopeC0B, 0, sizeof qvCollSlopeC0B);
  memset(qvCollSlopeC21, 0, sizeof qvCollSlopeC21);
  qvCollSlopeBF5[0] = 0x02;
  qvCollSlopeBF5[1] = 0x82;
  qvCollSlopeC0B[1] = 64;
  qvCollSlopeBF5[2] = 0x82;
  qvCollSlopeC0B[2] = 64;
  qvCollSlopeC21[2] = 0x80;
}

class PlayerWalk : public testing::Test {
 protected:
  void SetUp() override {
    SlopeTablesSet();
    w = m.w;
  }
  uint8_t R8(uint32_t a) const { return QvWramRead8(w, a); }
  uint16_t R16(uint32_t a) const { return QvWramRead16(w, a); }
  void W8(uint32_t a, uint32_t v) { QvWramWrite8(w, a, v); }
  void W16(uint32_t a, uint32_t v) { QvWramWrite16(w, a, v); }
  // Frames of one pad word; the lead's position after each.
  void ExpectWalk(uint16_t pad, const std::vector<Pos>& path) {
    for (size_t f = 0; f < path.size(); f++) {
      m.Step(pad);
      EXPECT_EQ(m.LeadX(), path[f].x) << "frame " << f;
      EXPECT_EQ(m.LeadY(), path[f].y) << "frame " << f;
    }
  }
  // A direction routine on the lead's current position with this velocity.
  void Velocity(uint16_t vx, uint16_t vy) {
    W16(0x7E1D2E, vx);
    W16(0x7E1D30, vy);
  }
  QvTestWalkMap m;
  QvWram* w = nullptr;
};

// ---- Carry arithmetic ----

struct CarryCase {
  bool sub;
  uint16_t a, b;
  int carryIn;
  uint16_t result;
  int carryOut;
};

class CarryArithmetic : public testing::TestWithParam<CarryCase> {};

TEST_P(CarryArithmetic, AddsAndSubtractsWithTheGamesCarry) {
  const CarryCase& c = GetParam();
  int carry = c.carryIn;
  const uint16_t r = c.sub ? QvSbc16(c.a, c.b, &carry) : QvAdc16(c.a, c.b, &carry);
  EXPECT_EQ(r, c.result);
  EXPECT_EQ(carry, c.carryOut);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CarryArithmetic,
    testing::Values(CarryCase{false, 0x0480, 0x0070, 0, 0x04F0, 0}, CarryCase{false, 0xFF90, 0x0070, 0, 0x0000, 1},
                    CarryCase{false, 0xFFFF, 0x0000, 1, 0x0000, 1}, CarryCase{false, 0x0001, 0x0002, 1, 0x0004, 0},
                    CarryCase{false, 0xFFFF, 0xFFFF, 1, 0xFFFF, 1}, CarryCase{true, 0x0480, 0x0070, 1, 0x0410, 1},
                    CarryCase{true, 0x0480, 0x0070, 0, 0x040F, 1}, CarryCase{true, 0x0060, 0x0070, 1, 0xFFF0, 0},
                    CarryCase{true, 0x0000, 0x0000, 0, 0xFFFF, 0}, CarryCase{true, 0x0000, 0x0000, 1, 0x0000, 1},
                    CarryCase{true, 0x0001, 0x0000, 0, 0x0000, 1}));

TEST(WalkWords, ReadAndWriteLittleEndianAtAnOffset) {
  uint8_t b[4] = {0x11, 0x22, 0x33, 0x44};
  EXPECT_EQ(QvRd16(b, 1), 0x3322);
  QvWr16(b, 2, 0xBEEF);
  EXPECT_EQ(b[2], 0xEF);
  EXPECT_EQ(b[3], 0xBE);
  EXPECT_EQ(b[1], 0x22);
}

// ---- The pad's step ----

struct PadCase {
  uint8_t nibble;
  int sx, sy;  // -1, 0, +1 times the step
};

class PadVelocity : public testing::TestWithParam<PadCase> {};

TEST_P(PadVelocity, AddsTheStepAsBytesAndKeepsTheLastStep) {
  const PadCase& c = GetParam();
  for (int run = 0; run < 2; run++) {
    QvTestWalkMap m;
    QvWram* w = m.w;
    // A current of -8 across and +8 down already in the low bytes; the high
    // bytes are the direction routines' and stay.
    QvWramWrite16(w, 0x7E1D2E, 0x77F8);
    QvWramWrite16(w, 0x7E1D30, 0x6608);
    QvWramWrite8(w, 0x7E1D2C, 0x55);
    QvWramWrite8(w, 0x7E1D2D, 0x55);
    QvWalkPadVelocity(w, c.nibble, run ? 2 : 0);
    const int s = run ? 32 : 16;
    EXPECT_EQ(QvWramRead16(w, 0x7E1D2E), 0x7700 | uint8_t(0xF8 + c.sx * s)) << int(c.nibble) << " run " << run;
    EXPECT_EQ(QvWramRead16(w, 0x7E1D30), 0x6600 | uint8_t(0x08 + c.sy * s)) << int(c.nibble) << " run " << run;
    EXPECT_EQ(QvWramRead8(w, 0x7E1D2C), c.sx ? uint8_t(c.sx * s) : 0x55);
    EXPECT_EQ(QvWramRead8(w, 0x7E1D2D), c.sy ? uint8_t(c.sy * s) : 0x55);
  }
}

INSTANTIATE_TEST_SUITE_P(Nibbles, PadVelocity,
                         testing::Values(PadCase{0, 0, 0}, PadCase{1, 1, 0}, PadCase{2, -1, 0}, PadCase{3, 0, 0},
                                         PadCase{4, 0, 1}, PadCase{5, 1, 1}, PadCase{6, -1, 1}, PadCase{7, 0, 0},
                                         PadCase{8, 0, -1}, PadCase{9, 1, -1}, PadCase{10, -1, -1},
                                         PadCase{11, 0, 0}, PadCase{12, 0, 0}, PadCase{13, 0, 0}, PadCase{14, 0, 0},
                                         PadCase{15, 0, 0}));

// ---- Walking the map ----

TEST_F(PlayerWalk, WalksRightUntilTheWallAndAsksTheCameraOnlyWhileMoving) {
  for (int row = 0; row < 16; row++) m.Wall(5, row);
  m.Lead(0x0380, 0x0380);
  std::vector<Pos> path;
  for (int k = 1; k <= 16; k++) path.push_back({uint16_t(0x0380 + 16 * k), 0x0380});
  ExpectWalk(kQvTestPadRight, path);
  EXPECT_EQ(R8(0x7E1D32), 0x10);
  // X + $70 + 16 reaches column 5: the lead stands still from here on.
  ExpectWalk(kQvTestPadRight, {{0x0480, 0x0380}, {0x0480, 0x0380}});
  EXPECT_EQ(R16(0x7E1D2E), 0);
  EXPECT_EQ(R8(0x7E1D32), 0);
  EXPECT_EQ(R8(0x7E1D33), 0);
  EXPECT_EQ(R8(0x7E1D2C), 0x10);  // the pad's step is kept although the move was stopped
  EXPECT_EQ(R8(0x7E01EB), 0x80);
}

TEST_F(PlayerWalk, RunningDoublesTheStepAndStopsAtTheSameWall) {
  for (int row = 0; row < 16; row++) m.Wall(5, row);
  m.Lead(0x0380, 0x0380);
  ExpectWalk(kQvTestPadRight | kQvTestPadB, {{0x03A0, 0x0380},
                                             {0x03C0, 0x0380},
                                             {0x03E0, 0x0380},
                                             {0x0400, 0x0380},
                                             {0x0420, 0x0380},
                                             {0x0440, 0x0380},
                                             {0x0460, 0x0380},
                                             {0x0480, 0x0380},
                                             {0x0480, 0x0380}});
  EXPECT_EQ(R8(0x7E1D2C), 0x20);
}

TEST_F(PlayerWalk, RunningDiagonallyAddsThirtyTwoToBothAxes) {
  m.Lead(0x0880, 0x0880);
  ExpectWalk(kQvTestPadDown | kQvTestPadLeft | kQvTestPadB, {{0x0860, 0x08A0}, {0x0840, 0x08C0}});
  EXPECT_EQ(R8(0x7E1D2C), 0xE0);
  EXPECT_EQ(R8(0x7E1D2D), 0x20);
  EXPECT_EQ(R8(0x7E1D32), 0xE0);
  EXPECT_EQ(R8(0x7E1D33), 0x20);
  EXPECT_EQ(R8(0x7E1D2F), 0xFF);  // the sign bytes of the down-left routine
  EXPECT_EQ(R8(0x7E1D31), 0x00);
}

TEST_F(PlayerWalk, ClimbsASlopeDiagonallyAndStopsAtTheWallBehindIt) {
  m.Shape(5, 3, 3, 0x01);  // half 0 level 1, the lower-right triangle level 0
  m.Wall(6, 2);
  m.Wall(6, 3);
  m.Lead(0x04E0, 0x0380);
  ExpectWalk(kQvTestPadRight, {{0x04F0, 0x0380},
                               {0x0500, 0x0380},
                               // The feet meet the triangle: the open top lets the lead slide up.
                               {0x0510, 0x0370},
                               {0x0520, 0x0360},
                               {0x0530, 0x0350},
                               {0x0540, 0x0340},
                               {0x0550, 0x0330},
                               {0x0560, 0x0320},
                               {0x0570, 0x0310},
                               {0x0580, 0x0300},
                               {0x0580, 0x0300}});
  EXPECT_EQ(R8(0x7E1D60), 0);  // the last probe was the wall's, type 0
}

TEST_F(PlayerWalk, ConveyorCarriesTheLeadWithAndWithoutThePad) {
  m.Current(5, 3, 3, 2);  // right, 16 a frame
  m.Current(6, 3, 3, 2);
  m.Lead(0x04E0, 0x0380);
  ExpectWalk(kQvTestPadRight, {{0x04F0, 0x0380}, {0x0500, 0x0380}});
  EXPECT_EQ(R8(0x7E1D2A), 0x10);
  EXPECT_EQ(R8(0x7E1D2B), 0x00);
  EXPECT_EQ(R8(0x7E1D34), 0x08);
  // Pad and current add up.
  ExpectWalk(kQvTestPadRight, {{0x0520, 0x0380}});
  // Two directions that cancel add nothing: the current alone moves the lead.
  ExpectWalk(kQvTestPadLeft | kQvTestPadRight, {{0x0530, 0x0380}});
  EXPECT_EQ(R8(0x7E1D2C), 0);
  std::vector<Pos> path;
  for (uint16_t x = 0x0540; x <= 0x0700; x += 16) path.push_back({x, 0x0380});
  ExpectWalk(0, path);
  // The destination $0700 lies off the belt: the current ends with that frame.
  EXPECT_EQ(R8(0x7E1D2A), 0);
  EXPECT_EQ(R8(0x7E1D34), 0);
  ExpectWalk(0, {{0x0700, 0x0380}});
}

struct CurrentCase {
  int direction, speed;
  uint8_t cx, cy;
};

class WalkCurrent : public testing::TestWithParam<CurrentCase> {};

TEST_P(WalkCurrent, TheDestinationTileSetsTheNextFramesVelocity) {
  const CurrentCase& c = GetParam();
  QvTestWalkMap m;
  m.Current(8, 8, c.direction, c.speed);
  m.Lead(0x07F0, 0x0880);
  QvWramWrite16(m.w, 0x7E1D2A, 0x5555);
  QvWramWrite8(m.w, 0x7E1D34, 0x55);
  QvWramWrite16(m.w, 0x7E1D2E, 0x0010);
  QvWalkRight(m.w);
  EXPECT_EQ(QvWramRead16(m.w, 0x7E1D2E), 0x0010);  // the move itself is kept
  EXPECT_EQ(QvWramRead16(m.w, 0x7E1D70), 0x0800);
  EXPECT_EQ(QvWramRead8(m.w, 0x7E1D2A), c.cx);
  EXPECT_EQ(QvWramRead8(m.w, 0x7E1D2B), c.cy);
  EXPECT_EQ(QvWramRead8(m.w, 0x7E1D34), c.speed ? 0x08 : 0x00);
}

INSTANTIATE_TEST_SUITE_P(Directions, WalkCurrent,
                         testing::Values(CurrentCase{0, 1, 0x00, 0xF8}, CurrentCase{1, 1, 0x00, 0x08},
                                         CurrentCase{2, 2, 0xF0, 0x00}, CurrentCase{3, 3, 0x20, 0x00},
                                         CurrentCase{0, 3, 0x00, 0xE0}, CurrentCase{3, 0, 0x00, 0x00}));

// ---- Slides ----

TEST_F(PlayerWalk, SlidesUpPastACornerWhoseTopIsOpen) {
  m.Wall(5, 3);
  m.Lead(0x0480, 0x0320);
  QvTestWalkProbeUse(16, 16);
  m.Step(kQvTestPadRight);
  EXPECT_EQ(m.LeadX(), 0x0480);
  EXPECT_EQ(m.LeadY(), 0x0310);
  // Feet, top, feet one step up, then the top one step up after stepping
  // back by vx; the accept's destination and its trigger tile a row above.
  const std::vector<QvTestProbePoint>& calls = QvTestWalkProbeCalls();
  const std::vector<std::pair<uint16_t, uint16_t>> want = {{0x0500, 0x0320}, {0x0500, 0x02B0}, {0x0500, 0x0310},
                                                           {0x04F0, 0x02A0}, {0x0480, 0x0310}, {0x0480, 0x0210}};
  ASSERT_EQ(calls.size(), want.size());
  for (size_t k = 0; k < want.size(); k++) {
    EXPECT_EQ(calls[k].px, want[k].first) << k;
    EXPECT_EQ(calls[k].py, want[k].second) << k;
  }
  EXPECT_EQ(R16(0x7E1D70), 0x0480);
  EXPECT_EQ(R16(0x7E1D72), 0x0210);
  EXPECT_EQ(R16(0x7E1D66), 0x0480);  // the trigger probe gave the column and row back
  EXPECT_EQ(R16(0x7E1D68), 0x0310);
  ExpectWalk(kQvTestPadRight, {{0x0480, 0x0300}, {0x0490, 0x02F0}, {0x04A0, 0x02F0}, {0x04B0, 0x02F0}});
}

TEST_F(PlayerWalk, SlidesDownUnderACornerWhoseFeetAreOpen) {
  m.Wall(5, 2);
  m.Lead(0x0480, 0x0320);
  ExpectWalk(kQvTestPadRight, {{0x0480, 0x0330},
                               {0x0480, 0x0340},
                               {0x0480, 0x0350},
                               {0x0480, 0x0360},
                               {0x0490, 0x0370},
                               {0x04A0, 0x0370},
                               {0x04B0, 0x0370}});
}

TEST_F(PlayerWalk, WalkingUpSlidesLeftAlongACornerOnTheRight) {
  m.Wall(3, 3);
  m.Lead(0x0320, 0x0470);
  // The slide probe $FFF0 + X + $70 takes the carry of the first add: X + $61.
  ExpectWalk(kQvTestPadUp, {{0x0310, 0x0470},
                            {0x0300, 0x0470},
                            {0x02F0, 0x0470},
                            {0x02E0, 0x0470},
                            {0x02D0, 0x0470},
                            {0x02C0, 0x0470},
                            {0x02B0, 0x0470},
                            {0x02A0, 0x0470},
                            {0x0290, 0x0470},
                            {0x0280, 0x0460},
                            {0x0280, 0x0450}});
}

TEST_F(PlayerWalk, WalkingUpSlidesRightAlongACornerOnTheLeft) {
  m.Wall(2, 3);
  m.Lead(0x0350, 0x0470);
  ExpectWalk(kQvTestPadUp, {{0x0360, 0x0470}, {0x0370, 0x0460}, {0x0370, 0x0450}});
}

// The probe points of one direction routine, in order.
void ExpectProbes(const std::vector<std::pair<uint16_t, uint16_t>>& want) {
  const std::vector<QvTestProbePoint>& calls = QvTestWalkProbeCalls();
  ASSERT_EQ(calls.size(), want.size());
  for (size_t k = 0; k < want.size(); k++) {
    EXPECT_EQ(calls[k].px, want[k].first) << "probe " << k;
    EXPECT_EQ(calls[k].py, want[k].second) << "probe " << k;
  }
}

TEST_F(PlayerWalk, TheLeftSlideProbeOfTheUpwardWalkCarriesIntoPlus70) {
  m.Wall(3, 3);
  m.Lead(0x029F, 0x0470);
  QvTestWalkProbeUse(16, 16);
  Velocity(0, 0xFFF0);
  QvWalkVertical(w, 1);
  // $FFF0 + $029F carries, so the slide probe is $0300 (column 3), not $02FF:
  // the lead steps back to the row it stands on and slides left alone.
  ExpectProbes({{0x022F, 0x03F0}, {0x030F, 0x03F0}, {0x0300, 0x03F0}, {0x021F, 0x0400}, {0x028F, 0x0470},
                {0x028F, 0x0570}});  // vy is 0 now: the trigger row lies below
  EXPECT_EQ(R16(0x7E1D2E), 0xFFF0);
  EXPECT_EQ(R16(0x7E1D30), 0);
}

TEST_F(PlayerWalk, TheDownwardSlideStepsBackByVxBeforeItsLastProbe) {
  m.Wall(5, 2);
  m.Wall(4, 3);
  m.Lead(0x0480, 0x0320);
  QvTestWalkProbeUse(16, 16);
  Velocity(0x0010, 0);
  QvWalkRight(w);
  ExpectProbes({{0x0500, 0x0320}, {0x0500, 0x02B0}, {0x0500, 0x0330}, {0x0500, 0x02C0}, {0x04F0, 0x0330}});
  EXPECT_EQ(R16(0x7E1D2E), 0);
  EXPECT_EQ(R16(0x7E1D30), 0);
}

TEST_F(PlayerWalk, WalkingDownIsStoppedByAWallUnderBothCorners) {
  for (int col = 0; col < 16; col++) m.Wall(col, 9);
  m.Lead(0x0880, 0x08D0);
  ExpectWalk(kQvTestPadDown, {{0x0880, 0x08E0}, {0x0880, 0x08F0}, {0x0880, 0x08F0}});
  EXPECT_EQ(R16(0x7E1D30), 0);
}

// ---- Diagonals ----

struct DiagonalCase {
  const char* name;
  uint16_t pad;
  std::vector<std::pair<int, int>> walls;
  Pos start;
  std::vector<Pos> path;
};

class WalkDiagonal : public testing::TestWithParam<DiagonalCase> {};

TEST_P(WalkDiagonal, FollowsTheThreeProbeScheme) {
  const DiagonalCase& c = GetParam();
  QvTestWalkMap m;
  for (const auto& wall : c.walls) m.Wall(wall.first, wall.second);
  m.Lead(c.start.x, c.start.y);
  for (size_t f = 0; f < c.path.size(); f++) {
    m.Step(c.pad);
    EXPECT_EQ(m.LeadX(), c.path[f].x) << c.name << " frame " << f;
    EXPECT_EQ(m.LeadY(), c.path[f].y) << c.name << " frame " << f;
  }
}

std::vector<std::pair<int, int>> Column(int col) {
  std::vector<std::pair<int, int>> v;
  for (int row = 0; row < 16; row++) v.push_back({col, row});
  return v;
}
std::vector<std::pair<int, int>> Row(int row) {
  std::vector<std::pair<int, int>> v;
  for (int col = 0; col < 16; col++) v.push_back({col, row});
  return v;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, WalkDiagonal,
    testing::Values(
        DiagonalCase{
            "open", kQvTestPadUp | kQvTestPadRight, {}, {0x0480, 0x0480}, {{0x0490, 0x0470}, {0x04A0, 0x0460}}},
        // P1 and P3 in the wall on the right: up along it.
        DiagonalCase{"wall right",
                     kQvTestPadUp | kQvTestPadRight,
                     Column(5),
                     {0x0480, 0x0480},
                     {{0x0480, 0x0470}, {0x0480, 0x0460}}},
        // P1 and P2 in the ceiling, P3' free: right along it.
        DiagonalCase{
            "ceiling", kQvTestPadUp | kQvTestPadRight, Row(3), {0x0480, 0x0470}, {{0x0490, 0x0470}, {0x04A0, 0x0470}}},
        DiagonalCase{"corner",
                     kQvTestPadUp | kQvTestPadRight,
                     [] {
                       auto v = Row(3);
                       auto c = Column(5);
                       v.insert(v.end(), c.begin(), c.end());
                       return v;
                     }(),
                     {0x0480, 0x0470},
                     {{0x0480, 0x0470}}},
        // P1 and P2 free, P3 (the lower right) blocked: up alone.
        DiagonalCase{"low post", kQvTestPadUp | kQvTestPadRight, {{5, 4}}, {0x0480, 0x0440}, {{0x0480, 0x0430}}},
        // P1 blocked, P2 and P3 free: the lead stops dead on the corner.
        DiagonalCase{"high post", kQvTestPadUp | kQvTestPadRight, {{5, 3}}, {0x0480, 0x0440}, {{0x0480, 0x0440}}},
        DiagonalCase{"wall left",
                     kQvTestPadUp | kQvTestPadLeft,
                     Column(2),
                     {0x0370, 0x0480},
                     {{0x0370, 0x0470}, {0x0370, 0x0460}}},
        DiagonalCase{"floor", kQvTestPadDown | kQvTestPadRight, Row(6), {0x0480, 0x05E0},
                     {{0x0490, 0x05F0}, {0x04A0, 0x05F0}}},
        DiagonalCase{"floor left", kQvTestPadDown | kQvTestPadLeft, Row(6), {0x0480, 0x05E0},
                     {{0x0470, 0x05F0}, {0x0460, 0x05F0}}},
        DiagonalCase{"wall below right", kQvTestPadDown | kQvTestPadRight, Column(5), {0x0480, 0x0480},
                     {{0x0480, 0x0490}, {0x0480, 0x04A0}}}));

TEST_F(PlayerWalk, UpLeftKeepsTheCarryOfTheLeftEdgeIntoItsThirdPoint) {
  // A post at the upper left corner only: P1 blocked, P2 free, P3 free.
  m.Wall(4, 3);
  m.Lead(0x0510, 0x0440);
  QvTestWalkProbeUse(16, 16);
  Velocity(0x00F0, 0x00F0);
  QvWalkUpLeft(w);
  const std::vector<QvTestProbePoint>& calls = QvTestWalkProbeCalls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].px, 0x0490);  // [1] X - $70, [0] + vx
  EXPECT_EQ(calls[0].py, 0x03C0);
  EXPECT_EQ(calls[1].px, 0x0570);  // [0] X + $70 [k] + vx
  EXPECT_EQ(calls[1].py, 0x03C0);
  EXPECT_EQ(calls[2].px, 0x0491);  // [1] X - $70 [k] + vx: the subtract left the carry set
  EXPECT_EQ(calls[2].py, 0x0430);
  EXPECT_EQ(R16(0x7E1D2E), 0);
  EXPECT_EQ(R16(0x7E1D30), 0);
}

TEST_F(PlayerWalk, RightAtTheTopOfTheRangeAddsTheCarryOfXPlus70) {
  m.Lead(0xFF90, 0x0480);
  QvTestWalkProbeUse(256, 256);
  Velocity(0x0010, 0);
  QvWalkRight(w);
  const std::vector<QvTestProbePoint>& calls = QvTestWalkProbeCalls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0].px, 0x0011);  // the plain sum is $0010
  EXPECT_EQ(calls[0].py, 0x0480);
}

// Every probe point of one direction routine, at positions where a carry
// taken from the wrong step moves a point by one.
struct ChainCase {
  const char* name;
  void (*routine)(QvWram*);
  uint16_t x, y, vx, vy;
  std::vector<std::pair<int, int>> walls;
  std::vector<std::pair<uint16_t, uint16_t>> probes;
  uint16_t vxAfter, vyAfter;
};

void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.name; }

class WalkCarryChain : public testing::TestWithParam<ChainCase> {};

TEST_P(WalkCarryChain, ProbesEachPointWithItsOwnCarry) {
  const ChainCase& c = GetParam();
  QvTestWalkMap m;
  for (const auto& wall : c.walls) m.Wall(wall.first, wall.second);
  m.Lead(c.x, c.y);
  QvTestWalkProbeUse(256, 256);
  QvWramWrite16(m.w, 0x7E1D2E, c.vx);
  QvWramWrite16(m.w, 0x7E1D30, c.vy);
  c.routine(m.w);
  const std::vector<QvTestProbePoint>& calls = QvTestWalkProbeCalls();
  ASSERT_EQ(calls.size(), c.probes.size()) << c.name;
  for (size_t k = 0; k < calls.size(); k++) {
    EXPECT_EQ(calls[k].px, c.probes[k].first) << c.name << " probe " << k;
    EXPECT_EQ(calls[k].py, c.probes[k].second) << c.name << " probe " << k;
  }
  EXPECT_EQ(QvWramRead16(m.w, 0x7E1D2E), c.vxAfter) << c.name;
  EXPECT_EQ(QvWramRead16(m.w, 0x7E1D30), c.vyAfter) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Points, WalkCarryChain,
    testing::Values(
        // P1 [0] X + $70, [0] + vx; P2 [1] X - $70 [k] + vx; P3 [0] X + $70 [k] + vx over
        // [0] Y + vy, [1] - $70; then the destination and the row below it.
        ChainCase{"down-right",
                  QvWalkDownRight,
                  0xFFA0,
                  0x0880,
                  0x0010,
                  0x0010,
                  {},
                  {{0x0020, 0x0890}, {0xFF41, 0x0890}, {0x0021, 0x0820}, {0xFFB0, 0x0890}, {0xFFB0, 0x0990}},
                  0x0010,
                  0x0010},
        // P2 blocked: P3' drops the carry of X + $70, then the right walk keeps it;
        // its destination lies in the blocked tile, so the accept stops the lead.
        ChainCase{"down-right, far corner blocked",
                  QvWalkDownRight,
                  0xFFA0,
                  0x0880,
                  0x0010,
                  0x0010,
                  {{15, 8}},
                  {{0x0020, 0x0890},
                   {0xFF41, 0x0890},
                   {0x0020, 0x0820},
                   {0x0021, 0x0880},
                   {0x0021, 0x0810},
                   {0xFFB0, 0x0880}},
                  0x0000,
                  0x0000},
        ChainCase{"down-left",
                  QvWalkDownLeft,
                  0xFFA0,
                  0x0880,
                  0xFFF0,
                  0x0010,
                  {},
                  {{0xFF20, 0x0890}, {0x0001, 0x0890}, {0xFF21, 0x0820}, {0xFF90, 0x0890}, {0xFF90, 0x0990}},
                  0xFFF0,
                  0x0010},
        ChainCase{"down-left, far corner blocked",
                  QvWalkDownLeft,
                  0xFFA0,
                  0x0880,
                  0xFFF0,
                  0x0010,
                  {{0, 8}},
                  {{0xFF20, 0x0890},
                   {0x0001, 0x0890},
                   {0xFF20, 0x0820},
                   {0xFF20, 0x0880},
                   {0xFF20, 0x0810},
                   {0xFF90, 0x0880},
                   {0xFF90, 0x0980}},
                  0xFFF0,
                  0x0000},
        // P3' [1] X - $70, [0] + vx, where P3 would keep the subtract's carry (the
        // destination again lies in the blocked tile).
        ChainCase{"up-left, far corner blocked",
                  QvWalkUpLeft,
                  0x0840,
                  0x0880,
                  0xFFF0,
                  0xFFF0,
                  {{8, 8}},
                  {{0x07C0, 0x0800},
                   {0x08A0, 0x0800},
                   {0x07C0, 0x0870},
                   {0x07C0, 0x0880},
                   {0x07C0, 0x0810},
                   {0x0830, 0x0880}},
                  0x0000,
                  0x0000},
        ChainCase{"up-right",
                  QvWalkUpRight,
                  0xFFA0,
                  0x0880,
                  0x0010,
                  0xFFF0,
                  {},
                  {{0x0021, 0x0800}, {0xFF40, 0x0800}, {0x0021, 0x0870}, {0xFFB0, 0x0870}, {0xFFB0, 0x0770}},
                  0x0010,
                  0xFFF0},
        // X + vx does not carry; the subtract of $70 still starts with carry set.
        ChainCase{"left",
                  QvWalkLeft,
                  0x0008,
                  0x0880,
                  0xFFF0,
                  0x0000,
                  {},
                  {{0xFF88, 0x0880}, {0xFF88, 0x0810}, {0xFFF8, 0x0880}, {0xFFF8, 0x0980}},
                  0xFFF0,
                  0x0000},
        // Left corner blocked: the slide probe [0] 16 + X, then [1] - $70 is blocked too,
        // so PY steps back by vy and the right edge [0] X + $70 [k] + vx decides.
        ChainCase{"down, sliding right",
                  [](QvWram* w) { QvWalkVertical(w, 0); },
                  0x0840,
                  0x0880,
                  0x0000,
                  0x0010,
                  {{7, 8}},
                  {{0x07D0, 0x0890}, {0x08B0, 0x0890}, {0x07E0, 0x0890}, {0x08C0, 0x0880}, {0x0850, 0x0880},
                   {0x0850, 0x0980}},
                  0x0010,
                  0x0000}));

// ---- Chests, map edges and failed probes ----

TEST_F(PlayerWalk, AChestIsNotSlidAroundWhereAWallWouldBe) {
  m.Chest(5, 3);
  m.Lead(0x0480, 0x0320);
  ExpectWalk(kQvTestPadRight, {{0x0480, 0x0320}, {0x0480, 0x0320}});
  EXPECT_EQ(R16(0x7E1D30), 0);  // no slide was tried (a wall there sets vy to $FFF0)
}

TEST_F(PlayerWalk, ProbeAnswersTwoForAChestAndForAFailedProbe) {
  m.Chest(5, 3);
  QvTestWalkProbeUse(8, 8);
  const struct {
    uint16_t px, py;
    int result;
  } cases[] = {{0x0500, 0x0320, 2}, {0x0400, 0x0320, 0}, {0x0800, 0x0320, 2}, {0x0400, 0x0900, 2}};
  for (const auto& c : cases) {
    W16(0x7E1D66, c.px);
    W16(0x7E1D68, c.py);
    W8(0x7E1D58, 0xAA);
    EXPECT_EQ(QvWalkProbe(w), c.result) << std::hex << c.px << "," << c.py;
    int failed = 0;
    EXPECT_EQ(QvWalkTileTest(w, &failed), c.result != 0);
    EXPECT_EQ(failed, c.result == 2);
    // Neither a chest nor a failed probe stores property bytes.
    EXPECT_EQ(R8(0x7E1D58), c.result == 2 ? 0xAA : 0x00);
  }
}

TEST_F(PlayerWalk, TheMapEdgeStopsTheLeadWithoutASlide) {
  QvTestWalkProbeUse(16, 16);
  m.Lead(0x0F60, 0x0880);
  ExpectWalk(kQvTestPadRight, {{0x0F70, 0x0880}, {0x0F80, 0x0880}, {0x0F80, 0x0880}});
  m.Lead(0x00A0, 0x0880);
  // X + vx - $70 below zero names column $FF.
  ExpectWalk(kQvTestPadLeft, {{0x0090, 0x0880}, {0x0080, 0x0880}, {0x0070, 0x0880}, {0x0070, 0x0880}});
  m.Lead(0x0880, 0x0090);
  ExpectWalk(kQvTestPadUp, {{0x0880, 0x0080}, {0x0880, 0x0070}, {0x0880, 0x0070}});
}

TEST_F(PlayerWalk, TheDefaultProbeWrapsTheTileIndexByTheMasks) {
  m.Tile(2, 3, 0x11, 0x22, 0x33);
  W8(0x7E1D67, 0x12);  // column $12 AND 15
  W8(0x7E1D69, 0x43);  // row $43 AND 15
  uint8_t b1 = 0, b2 = 0, b3 = 0;
  EXPECT_EQ(QvWalkTileProbe(w, &b1, &b2, &b3), 0);
  EXPECT_EQ(b1, 0x11);
  EXPECT_EQ(b2, 0x22);
  EXPECT_EQ(b3, 0x33);
  EXPECT_EQ(QvWalkTileProbe(w, nullptr, nullptr, nullptr), 0);
}

TEST_F(PlayerWalk, AFailedDestinationProbeStopsTheLead) {
  // Every probe but the accept's succeeds.
  static int calls;
  calls = 0;
  QvWalkProbeSet([](QvWram* img, uint8_t* b1, uint8_t* b2, uint8_t* b3) {
    if (++calls == 3) return 1;
    return QvWalkTileProbe(img, b1, b2, b3);
  });
  m.Lead(0x0880, 0x0880);
  W8(0x7E0155, 3);     // the accept would take the floor's level 1
  W8(0x7E1D2A, 0x10);  // a current the accept would have reset
  Velocity(0x0010, 0);
  QvWalkRight(w);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(R16(0x7E1D2E), 0);
  EXPECT_EQ(R16(0x7E1D30), 0);
  EXPECT_EQ(R8(0x7E0155), 3);
  EXPECT_EQ(R8(0x7E1D2A), 0x10);
}

// ---- Object contact ----

TEST_F(PlayerWalk, ASolidObjectAheadStopsTheWalkWithinE0OfTheProbe) {
  m.Object(1, 0x0580, 0x0480, true);
  m.Lead(0x0400, 0x0480);
  // dx = $0580 - PX - 1: $FF and $EF miss, $DF hits.
  ExpectWalk(kQvTestPadRight, {{0x0410, 0x0480}, {0x0420, 0x0480}});
  EXPECT_EQ(R8(0x7E01EB), 0x80);
  ExpectWalk(kQvTestPadRight, {{0x0420, 0x0480}, {0x0420, 0x0480}});
  EXPECT_EQ(R8(0x7E01EB), 0x02);
  EXPECT_EQ(R16(0x7E1D2E), 0);
  EXPECT_EQ(R16(0x7E1D66), 0x04A0);  // the probe point of the contact test
  EXPECT_EQ(R16(0x7E1D68), 0x0440);
  // Walking away is free.
  ExpectWalk(kQvTestPadLeft, {{0x0410, 0x0480}});
}

TEST_F(PlayerWalk, ANonSolidObjectInRangeEndsTheScanBeforeASolidOneBelowIt) {
  m.Object(1, 0x0580, 0x0480, true);
  m.Object(2, 0x0580, 0x0480, false);
  m.Lead(0x0420, 0x0480);
  ExpectWalk(kQvTestPadRight, {{0x0430, 0x0480}, {0x0440, 0x0480}});
  EXPECT_EQ(R8(0x7E01EB), 0x04);
}

TEST_F(PlayerWalk, ContactSkipsAbsentExcludedAndPartyObjects) {
  const struct {
    const char* name;
    uint32_t addr;
    uint8_t value;
  } cases[] = {{"absent", 0x7E0F02, 0}, {"excluded", 0x7E1102, 0x84}, {"follower", 0x7E0199, 2},
               {"second follower", 0x7E019B, 2}, {"the lead", 0x7E0197, 2}};
  for (const auto& c : cases) {
    QvTestWalkMap m;
    m.Object(1, 0x0900, 0x0840, true);
    m.Lead(0x0880, 0x0880);
    QvWramWrite8(m.w, c.addr, c.value);
    if (c.addr == 0x7E0197) {
      // Object 1 leads from its own position; object 0 stands in its way.
      QvWramWrite8(m.w, 0x7E0F00, 0x80);
      QvWramWrite8(m.w, 0x7E1B01, 1);
    }
    QvWramWrite16(m.w, 0x7E1D66, 0x0900);
    QvWramWrite16(m.w, 0x7E1D68, 0x0840);
    EXPECT_EQ(QvWalkObjectHit(m.w), 0) << c.name;
    EXPECT_EQ(QvWramRead8(m.w, 0x7E01EB), 0x80) << c.name;
  }
}

struct RangeCase {
  int16_t dyOff, dxOff;  // object Y - PY and X - PX
  uint8_t follower2;
  int hit;
};

class WalkContactRange : public testing::TestWithParam<RangeCase> {};

TEST_P(WalkContactRange, ComparesWithinE0WithTheFollowersBorrow) {
  const RangeCase& c = GetParam();
  QvTestWalkMap m;
  m.Object(2, uint16_t(0x0900 + c.dxOff), uint16_t(0x0840 + c.dyOff), true);
  QvWramWrite8(m.w, 0x7E019B, c.follower2);
  QvWramWrite16(m.w, 0x7E1D66, 0x0900);
  QvWramWrite16(m.w, 0x7E1D68, 0x0840);
  EXPECT_EQ(QvWalkObjectHit(m.w), c.hit) << c.dyOff << "," << c.dxOff << " f2=" << int(c.follower2);
  EXPECT_EQ(QvWramRead8(m.w, 0x7E01EB), c.hit ? 0x04 : 0x80);
}

// Object 2 (offset 4) lies below $019B = $80, so dy takes a borrow of 1;
// with $019B = 2 it does not. dx always takes 1.
INSTANTIATE_TEST_SUITE_P(Edges, WalkContactRange,
                         testing::Values(RangeCase{0xE0, 1, 0x80, 1}, RangeCase{0xE0, 1, 0x02, 0},
                                         RangeCase{-0xDF, 1, 0x80, 0}, RangeCase{-0xDF, 1, 0x02, 1},
                                         RangeCase{0, 0xE0, 0x80, 1}, RangeCase{0, 0xE1, 0x80, 0},
                                         RangeCase{0, -0xDE, 0x80, 1}, RangeCase{0, -0xDF, 0x80, 0}));

TEST_F(PlayerWalk, ContactTraceSaysEachObjectAndTheVerdict) {
  QvTestEnv env("QV_9923DBG", "1");
  QvWalkTestReset();
  QvTestNotes notes;
  m.Object(1, 0x0580, 0x0480, true);
  m.Lead(0x0400, 0x0480);
  m.Step(kQvTestPadRight);
  m.Step(kQvTestPadRight);
  m.Step(kQvTestPadRight);
  EXPECT_EQ(notes.text,
            "[9923] probe=(0480,0440) lead=(0400,0480) n=2\n"
            "[9923]   X=02 pos=(0580,0480) solid=1 dy=003F\n"
            "[9923]     dx=00FF -> miss\n"
            "[9923] probe=(0490,0440) lead=(0410,0480) n=2\n"
            "[9923]   X=02 pos=(0580,0480) solid=1 dy=003F\n"
            "[9923]     dx=00EF -> miss\n"
            "[9923] probe=(04A0,0440) lead=(0420,0480) n=2\n"
            "[9923]   X=02 pos=(0580,0480) solid=1 dy=003F\n"
            "[9923]     dx=00DF -> HIT\n");
}

TEST_F(PlayerWalk, ContactSaysNothingWithoutTheSwitch) {
  QvTestEnv env("QV_9923DBG", nullptr);
  QvWalkTestReset();
  QvTestNotes notes;
  m.Object(1, 0x0580, 0x0480, true);
  m.Lead(0x0420, 0x0480);
  m.Step(kQvTestPadRight);
  EXPECT_EQ(notes.text, "");
}

// ---- Levels ----

struct LevelCase {
  uint8_t lead, level, bridge;
  int blocked;
};

class WalkLevel : public testing::TestWithParam<LevelCase> {};

TEST_P(WalkLevel, BlocksByTheLeadsLevel) {
  const LevelCase& c = GetParam();
  QvTestWalkMap m;
  QvWramWrite8(m.w, 0x7E0155, c.lead);
  QvWramWrite8(m.w, 0x7E1D6A, c.level);
  QvWramWrite8(m.w, 0x7E1D6C, c.bridge);
  EXPECT_EQ(QvWalkLevelBlocked(m.w), c.blocked)
      << "lead " << int(c.lead) << " level " << int(c.level) << " bridge " << int(c.bridge);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WalkLevel,
    testing::Values(LevelCase{1, 0, 0, 1}, LevelCase{1, 1, 0, 0}, LevelCase{1, 2, 0, 1}, LevelCase{1, 3, 0, 0},
                    LevelCase{2, 1, 0, 1}, LevelCase{2, 2, 0, 0}, LevelCase{3, 0, 0, 1}, LevelCase{3, 1, 0, 0},
                    LevelCase{3, 2, 0, 0}, LevelCase{0, 0, 0, 1}, LevelCase{0, 1, 0, 1}, LevelCase{0, 3, 0, 0},
                    LevelCase{1, 0, 0x04, 0}, LevelCase{2, 0, 0x20, 0}, LevelCase{3, 3, 0x04, 1},
                    LevelCase{3, 1, 0x20, 1}));

TEST_F(PlayerWalk, ALevelThreeLeadTakesTheLevelOfTheTileItEnters) {
  // Object 1 leads, on level 3 over the level-1 floor.
  W8(0x7E0197, 2);
  W8(0x7E0F02, 0x80);
  W8(0x7F2000, 2);
  m.Lead(0x08F0, 0x0880);
  W8(0x7E0155, 3);
  W16(0x7E0C00, 0x5555);
  m.Tile(9, 8, 0, 0x40, 0x40 | QvTestLevelBoth(2));
  qvWalkLevelWritten = 0;
  ExpectWalk(kQvTestPadRight, {{0x0900, 0x0880}});
  EXPECT_EQ(R8(0x7E0155), 2);
  EXPECT_EQ(R8(0x7E0C02), 0x30);
  EXPECT_EQ(R8(0x7E0C03), 0x30);
  EXPECT_EQ(R16(0x7E0C00), 0x5555);  // object 0's bytes stay
  EXPECT_EQ(qvWalkLevelWritten, 1);
  // On level 2 the level-1 floor behind it blocks.
  ExpectWalk(kQvTestPadLeft, {{0x0900, 0x0880}});
  // Priorities of a plain tile are $20.
  m.Tile(9, 8, 0, 0, QvTestLevelBoth(2));
  ExpectWalk(kQvTestPadRight, {{0x0910, 0x0880}});
  EXPECT_EQ(R8(0x7E0C02), 0x20);
  EXPECT_EQ(R8(0x7E0C03), 0x20);
}

TEST_F(PlayerWalk, ABridgeHalfLeavesTheLevelAndPrioritiesAlone) {
  m.Tile(9, 8, 0, 0x40, 0x40 | 0x04 | QvTestLevelBoth(2));  // half 0: level 2 with the bridge flag
  m.Lead(0x08F0, 0x0880);
  W16(0x7E0C00, 0x2121);
  qvWalkLevelWritten = 0;
  ExpectWalk(kQvTestPadRight, {{0x0900, 0x0880}});
  EXPECT_EQ(R8(0x7E0155), 1);
  EXPECT_EQ(R16(0x7E0C00), 0x2121);
  EXPECT_EQ(qvWalkLevelWritten, 0);
  // A lead on level 3 may not pass a bridge half.
  m.Lead(0x08E0, 0x0880);
  W8(0x7E0155, 3);
  ExpectWalk(kQvTestPadRight, {{0x08E0, 0x0880}});
}

// ---- Tile shapes ----

struct HalfCase {
  uint8_t type, fx, fy;
  int half;
};

class WalkTileHalf : public testing::TestWithParam<HalfCase> {
 protected:
  void SetUp() override { SlopeTablesSet(); }
};

TEST_P(WalkTileHalf, PlacesThePointInAHalf) {
  const HalfCase& c = GetParam();
  EXPECT_EQ(QvWalkTileHalf(c.type, c.fx, c.fy), c.half)
      << "type " << int(c.type) << " at " << int(c.fx) << "," << int(c.fy);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, WalkTileHalf,
    testing::Values(HalfCase{0, 0xFF, 0xFF, 0}, HalfCase{1, 0x00, 0x00, 1},
                    // Type 2: fx / 4 against fy / 4.
                    HalfCase{2, 0x80, 0x40, 0}, HalfCase{2, 0x40, 0x80, 1}, HalfCase{2, 0x00, 0x00, 0},
                    HalfCase{2, 0x00, 0x04, 1},
                    // Type 3: the inverted shift, half 1 once fx / 4 + fy / 4 reaches 64.
                    HalfCase{3, 0xFC, 0x04, 1}, HalfCase{3, 0xF8, 0x04, 0}, HalfCase{3, 0x00, 0xFF, 0},
                    // Type 4: type 3 with the sign mask.
                    HalfCase{4, 0xFC, 0x04, 0}, HalfCase{4, 0xF8, 0x04, 1},
                    // Type 5: a shift count of 0 empties the byte, whatever fx is.
                    HalfCase{5, 0xFF, 0x00, 0}, HalfCase{5, 0xFF, 0x04, 1}, HalfCase{5, 0x00, 0x04, 1},
                    HalfCase{24, 0x7F, 0xFF, 1}, HalfCase{24, 0x80, 0x00, 0}, HalfCase{25, 0xFF, 0x7F, 1},
                    HalfCase{25, 0x00, 0x80, 0}, HalfCase{26, 0x7F, 0x80, 1}, HalfCase{26, 0x7F, 0x7F, 0},
                    HalfCase{26, 0x80, 0x80, 0}, HalfCase{27, 0x80, 0x80, 1}, HalfCase{27, 0x7F, 0x80, 0},
                    HalfCase{28, 0x80, 0x7F, 1}, HalfCase{28, 0x80, 0x80, 0}, HalfCase{29, 0x7F, 0x7F, 1},
                    HalfCase{29, 0x80, 0x7F, 0}, HalfCase{30, 0x7F, 0x7F, 0}, HalfCase{63, 0x00, 0x00, 0}));

TEST(WalkTileHalfTables, TypeNReadsRowNMinusTwoUpToTheLast) {
  SlopeTablesSet();
  qvCollSlopeC21[21] = 0x80;
  EXPECT_EQ(QvWalkTileHalf(23, 0, 0), 1);
  EXPECT_EQ(QvWalkTileHalf(22, 0, 0), 0);
  // A count of 8 or more shifts everything out; the invert then gives $FF.
  qvCollSlopeBF5[10] = 0x08;
  EXPECT_EQ(QvWalkTileHalf(12, 0xFF, 0x00), 0);
  qvCollSlopeBF5[10] = 0x88;
  EXPECT_EQ(QvWalkTileHalf(12, 0x00, 0x00), 1);
  qvCollSlopeBF5[10] = 0x80;  // count 0 with the invert
  EXPECT_EQ(QvWalkTileHalf(12, 0x12, 0x00), 1);
}

TEST_F(PlayerWalk, DeriveWritesTheShapeLevelAndPriorityBytes) {
  for (uint32_t a = 0x7E1D56; a <= 0x7E1D6F; a++) W8(a, 0xEE);
  W8(0x7E1D58, 25 << 2);
  W8(0x7E1D5A, 0x40);
  W8(0x7E1D5C, 0x02 | 0x18 | 0x20);  // half 0 level 2; half 1 level 3 and a bridge
  W16(0x7E1D66, 0x0930);
  W16(0x7E1D68, 0x0850);
  W16(0x7E1D30, 0xFFE0);
  QvWalkTileDerive(w);
  EXPECT_EQ(R8(0x7E1D56), 0x14);
  EXPECT_EQ(R8(0x7E1D57), 0xEE);
  EXPECT_EQ(R8(0x7E1D5E), 0x00);
  EXPECT_EQ(R8(0x7E1D5F), 0xEE);
  EXPECT_EQ(R8(0x7E1D60), 23);
  EXPECT_EQ(R8(0x7E1D61), 0xEE);
  EXPECT_EQ(R8(0x7E1D6A), 3);  // fy < $80: half 1 of type 25
  EXPECT_EQ(R8(0x7E1D6C), 0x20);
  EXPECT_EQ(R8(0x7E1D6E), 0x30);
  EXPECT_EQ(R8(0x7E1D6F), 0x20);
  EXPECT_EQ(R16(0x7E1D30), 0xFFE0);  // only type 30 touches vy

  W16(0x7E1D68, 0x0890);  // half 0
  QvWalkTileDerive(w);
  EXPECT_EQ(R8(0x7E1D6A), 2);
  EXPECT_EQ(R8(0x7E1D6C), 0x00);
  EXPECT_EQ(R8(0x7E1D56), 0x24);

  W8(0x7E1D58, 1 << 2);
  QvWalkTileDerive(w);
  EXPECT_EQ(R8(0x7E1D60), 0);
}

TEST_F(PlayerWalk, TypeThirtySlowsVerticalMotionToSixteen) {
  const struct {
    uint16_t vy, after;
  } cases[] = {{0xFFE0, 0xFFF0}, {0x0020, 0x0010}, {0x0090, 0x00F0}, {0x0000, 0x0000}};
  for (const auto& c : cases) {
    W8(0x7E1D58, 30 << 2);
    W16(0x7E1D30, c.vy);
    QvWalkTileDerive(w);
    EXPECT_EQ(R16(0x7E1D30), c.after) << std::hex << c.vy;
    EXPECT_EQ(R8(0x7E1D5E), 4);
    EXPECT_EQ(R8(0x7E1D60), 28);
  }
}

TEST_F(PlayerWalk, RunningUpOntoTypeThirtyMovesSixteenAFrame) {
  for (int row = 0; row < 9; row++) {
    for (int col = 0; col < 16; col++) m.Shape(col, row, 30, QvTestLevelBoth(1));
  }
  m.Lead(0x0880, 0x0880);
  ExpectWalk(kQvTestPadUp | kQvTestPadB, {{0x0880, 0x0870}, {0x0880, 0x0860}});
  EXPECT_EQ(R8(0x7E1D33), 0xF0);
  EXPECT_EQ(R8(0x7E1D2D), 0xE0);  // the pad asked for 32
  EXPECT_EQ(R8(0x7E1D34), 0x04);
  // Across it the run keeps its 32.
  ExpectWalk(kQvTestPadRight | kQvTestPadB, {{0x08A0, 0x0860}});
}

// ---- Trigger tiles ----

TEST_F(PlayerWalk, TheTriggerTileOneRowBeyondTheDestinationIsNoted) {
  W8(0x7E0117, 0x01);
  m.Tile(8, 9, 0, 0x10, QvTestLevelBoth(1));
  m.Lead(0x0880, 0x0880);
  // Moving across: the row below the destination.
  ExpectWalk(kQvTestPadRight, {{0x0890, 0x0880}});
  EXPECT_EQ(R8(0x7E0117), 0x11);
  EXPECT_EQ(R8(0x7E015B), 8);
  EXPECT_EQ(R8(0x7E015C), 9);
  EXPECT_EQ(R16(0x7E1D72), 0x0980);
  // Moving up from the row below the trigger: the row above the destination.
  W8(0x7E0117, 0);
  W8(0x7E015B, 0);
  W8(0x7E015C, 0);
  m.Tile(8, 9, 0, 0, QvTestLevelBoth(1));
  m.Tile(8, 8, 0, 0x10, QvTestLevelBoth(1));
  m.Lead(0x0880, 0x0A20);
  ExpectWalk(kQvTestPadUp, {{0x0880, 0x0A10}});
  EXPECT_EQ(R8(0x7E0117), 0x00);  // $0910 lies in row 9
  ExpectWalk(kQvTestPadUp, {{0x0880, 0x0A00}, {0x0880, 0x09F0}});
  EXPECT_EQ(R8(0x7E0117), 0x10);
  EXPECT_EQ(R8(0x7E015B), 8);
  EXPECT_EQ(R8(0x7E015C), 8);
}

TEST_F(PlayerWalk, TheTriggerNotesTheTileByTheMasksAndNotOutsideTheMap) {
  m.Tile(8, 0, 0, 0x10, QvTestLevelBoth(1));  // row 16 AND 15
  m.Lead(0x0880, 0x0F80);
  ExpectWalk(kQvTestPadRight, {{0x0890, 0x0F80}});
  EXPECT_EQ(R8(0x7E0117), 0x10);
  EXPECT_EQ(R8(0x7E015C), 0);
  // The host's map has no row 16: no trigger.
  W8(0x7E0117, 0);
  QvTestWalkProbeUse(16, 16);
  ExpectWalk(kQvTestPadRight, {{0x08A0, 0x0F80}});
  EXPECT_EQ(R8(0x7E0117), 0);
}

// ---- The frame ----

struct GateCase {
  uint8_t b0162, b011F, b0138;
  bool pad;
};

class WalkFrameGate : public testing::TestWithParam<GateCase> {};

TEST_P(WalkFrameGate, ThePadDrivesTheLeadOnlyWhenNothingHoldsIt) {
  const GateCase& c = GetParam();
  QvTestWalkMap m;
  QvWram* w = m.w;
  QvWramWrite8(w, 0x7E0162, c.b0162);
  QvWramWrite8(w, 0x7E011F, c.b011F);
  QvWramWrite8(w, 0x7E0138, c.b0138);
  QvWramWrite8(w, 0x7E1D2A, 0x08);  // a current
  QvWramWrite8(w, 0x7E1D2C, 0x55);
  m.Lead(0x0880, 0x0880);
  m.Step(kQvTestPadRight);
  EXPECT_EQ(m.LeadX(), c.pad ? 0x0898 : 0x0888);
  EXPECT_EQ(QvWramRead8(w, 0x7E1D2C), c.pad ? 0x10 : 0x00);
}

INSTANTIATE_TEST_SUITE_P(Switches, WalkFrameGate,
                         testing::Values(GateCase{0, 1, 0, true}, GateCase{1, 1, 0, false}, GateCase{0, 0, 0, false},
                                         GateCase{0, 1, 1, false}, GateCase{0, 0x80, 0, true}));

TEST_F(PlayerWalk, WithoutTheCollisionPassTheVelocityIsOnlyStepped) {
  W8(0x7E0120, 0);
  W16(0x7E1D2E, 0x7766);
  W16(0x7E1D30, 0x4433);
  W8(0x7E1D2A, 0x08);
  W8(0x7E1D2B, 0xF8);
  W8(0x7E01EB, 0x12);
  m.Lead(0x0880, 0x0880);
  QvFieldPadUpdate(w, kQvTestPadRight);
  QvWalkFrame(w);
  EXPECT_EQ(R16(0x7E1D2E), 0x7718);  // the current's and the pad's steps in the low byte
  EXPECT_EQ(R16(0x7E1D30), 0x44F8);
  EXPECT_EQ(R8(0x7E01EB), 0x80);
  EXPECT_EQ(R8(0x7E1D32), 0x18);
  EXPECT_EQ(R8(0x7E1D33), 0xF8);
  EXPECT_EQ(m.LeadX(), 0x0880);
}

struct LimitCase {
  int which;  // 0 left, 1 right, 2 top, 3 bottom
  uint8_t limit, tile;
  int at;
};

class WalkLimit : public testing::TestWithParam<LimitCase> {};

TEST_P(WalkLimit, ComparesTheLeadsTileWithTheLimitAsBytes) {
  const LimitCase& c = GetParam();
  QvTestWalkMap m;
  static const uint32_t kLimit[4] = {0x7E1D1A, 0x7E1D1B, 0x7E1D1C, 0x7E1D1D};
  QvWramWrite8(m.w, kLimit[c.which], c.limit);
  QvWramWrite8(m.w, (c.which < 2 ? 0x7E1801 : 0x7E1881) + 6, c.tile);
  int (*const test[4])(const QvWram*, int) = {QvWalkAtLeftLimit, QvWalkAtRightLimit, QvWalkAtTopLimit,
                                              QvWalkAtBottomLimit};
  EXPECT_EQ(test[c.which](m.w, 6), c.at) << c.which << " limit " << int(c.limit) << " tile " << int(c.tile);
  // No object has an odd offset or one past the 64.
  EXPECT_EQ(test[c.which](m.w, 7), 1);
  EXPECT_EQ(test[c.which](m.w, 128), 1);
  EXPECT_EQ(test[c.which](m.w, -2), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, WalkLimit,
    testing::Values(LimitCase{0, 5, 5, 1}, LimitCase{0, 5, 6, 0}, LimitCase{0, 5, 0xF0, 0}, LimitCase{1, 9, 9, 1},
                    LimitCase{1, 9, 8, 0}, LimitCase{2, 4, 5, 1}, LimitCase{2, 4, 6, 0}, LimitCase{2, 0xFF, 0, 1},
                    LimitCase{2, 0xFF, 1, 0}, LimitCase{3, 9, 10, 1}, LimitCase{3, 9, 9, 0},
                    LimitCase{3, 0xFF, 0, 1}));

TEST_F(PlayerWalk, AtAScrollLimitTheCameraIsNotAsked) {
  W8(0x7E1D1A, 8);
  W8(0x7E1D1D, 7);  // bottom: row 8 and below
  m.Lead(0x0880, 0x0880);
  m.Step(kQvTestPadLeft | kQvTestPadDown);
  EXPECT_EQ(m.LeadX(), 0x0870);
  EXPECT_EQ(m.LeadY(), 0x0890);
  EXPECT_EQ(R8(0x7E1D32), 0);
  EXPECT_EQ(R8(0x7E1D33), 0);
  m.Step(kQvTestPadRight | kQvTestPadUp);
  EXPECT_EQ(R8(0x7E1D32), 0x10);
  EXPECT_EQ(R8(0x7E1D33), 0xF0);
}

// ---- Dispatch ----

struct DispatchCase {
  uint8_t vx, vy;
  int probes;  // 0: no routine ran
  uint16_t px, py;
  uint8_t signX, signY;
};

class WalkDispatch : public testing::TestWithParam<DispatchCase> {};

TEST_P(WalkDispatch, TheSignsOfTheLowBytesPickTheRoutine) {
  const DispatchCase& c = GetParam();
  QvTestWalkMap m;
  m.Lead(0x0880, 0x0880);
  QvTestWalkProbeUse(16, 16);
  QvWramWrite16(m.w, 0x7E1D2E, 0x7700 | c.vx);
  QvWramWrite16(m.w, 0x7E1D30, 0x7700 | c.vy);
  QvWalkDispatch(m.w);
  const std::vector<QvTestProbePoint>& calls = QvTestWalkProbeCalls();
  EXPECT_EQ(calls.empty(), c.probes == 0);
  if (!calls.empty()) {
    EXPECT_EQ(calls[0].px, c.px) << std::hex << int(c.vx) << "," << int(c.vy);
    EXPECT_EQ(calls[0].py, c.py) << std::hex << int(c.vx) << "," << int(c.vy);
  }
  EXPECT_EQ(QvWramRead8(m.w, 0x7E1D2F), c.signX);
  EXPECT_EQ(QvWramRead8(m.w, 0x7E1D31), c.signY);
}

INSTANTIATE_TEST_SUITE_P(
    Signs, WalkDispatch,
    testing::Values(DispatchCase{0x00, 0x00, 0, 0, 0, 0x77, 0x77},
                    DispatchCase{0x10, 0x00, 1, 0x0900, 0x0880, 0x00, 0x00},   // right: the feet row
                    DispatchCase{0xF0, 0x00, 1, 0x0800, 0x0880, 0xFF, 0x00},   // left
                    DispatchCase{0x00, 0xF0, 1, 0x0810, 0x0800, 0x00, 0xFF},   // up: the left corner
                    DispatchCase{0x00, 0x10, 1, 0x0810, 0x0890, 0x00, 0x00},   // down
                    DispatchCase{0x10, 0xF0, 1, 0x0900, 0x0800, 0x00, 0xFF},   // up-right: P1
                    DispatchCase{0xF0, 0xF0, 1, 0x0800, 0x0800, 0xFF, 0xFF},   // up-left
                    DispatchCase{0x10, 0x10, 1, 0x0900, 0x0890, 0x00, 0x00},   // down-right
                    DispatchCase{0xF0, 0x10, 1, 0x0800, 0x0890, 0xFF, 0x00})); // down-left

// ---- The object ahead of a mover ----

struct BoxCase {
  int facing;
  int16_t dx, dy;  // the other object's position minus the mover's
  int carry;
  int hit;
};

class ObjBoxAhead : public testing::TestWithParam<BoxCase> {};

TEST_P(ObjBoxAhead, TestsTheBoxInFrontWithTheIndexCarry) {
  const BoxCase& c = GetParam();
  const uint16_t xo = 0x0800, yo = 0x0800;
  EXPECT_EQ(QvObjBoxAhead(c.facing, uint16_t(xo + c.dx), uint16_t(yo + c.dy), xo, yo, c.carry), c.hit)
      << "facing " << c.facing << " d=(" << c.dx << "," << c.dy << ") carry " << c.carry;
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, ObjBoxAhead,
    testing::Values(
        // Down: dy - (1 - carry) in 0 .. $FF; across (dx - 1) within $FF either side.
        BoxCase{1, 0, 0xFF, 1, 1}, BoxCase{1, 0, 0x100, 1, 0}, BoxCase{1, 0, 0x100, 0, 1}, BoxCase{1, 0, 0, 0, 0},
        BoxCase{1, 0, 0, 1, 1}, BoxCase{1, 0x100, 0x10, 1, 1}, BoxCase{1, 0x101, 0x10, 1, 0},
        BoxCase{1, -0xFF, 0x10, 1, 1}, BoxCase{1, -0x100, 0x10, 1, 0},
        // Up: negative, one's magnitude below $100.
        BoxCase{0, 0, -0x100, 1, 1}, BoxCase{0, 0, -0x101, 1, 0}, BoxCase{0, 0, -0xFF, 0, 1},
        BoxCase{0, 0, 0, 1, 0}, BoxCase{0, 0, 0, 0, 1},
        // Left and right swap the axes.
        BoxCase{2, -0x100, 0, 1, 1}, BoxCase{2, -0x101, 0, 1, 0}, BoxCase{2, -0x10, 0x101, 1, 0},
        BoxCase{2, -0x10, -0xFF, 1, 1}, BoxCase{3, 0xFF, 0, 1, 1}, BoxCase{3, 0x100, 0, 1, 0},
        BoxCase{3, 0x100, 0, 0, 1}, BoxCase{7, 0xFF, 0, 1, 1}));

class ObjBlockedAheadTest : public testing::Test {
 protected:
  void SetUp() override {
    w = m.w;
    Mover(2, 0x0800, 0x0800, 1);
  }
  void Mover(int n, uint16_t x, uint16_t y, uint8_t facing) {
    const uint32_t o = 2 * uint32_t(n);
    QvWramWrite8(w, 0x7E0F00 + o, 0x80);
    QvWramWrite8(w, 0x7E1C80 + o, 0x02);
    QvWramWrite8(w, 0x7E1600 + o, facing);
    QvWramWrite16(w, 0x7E1800 + o, x);
    QvWramWrite16(w, 0x7E1880 + o, y);
    if (QvWramRead8(w, 0x7F2000) <= n) QvWramWrite8(w, 0x7F2000, uint32_t(n + 1));
  }
  QvTestWalkMap m;
  QvWram* w = nullptr;
};

TEST_F(ObjBlockedAheadTest, FindsASolidObjectAheadAndLeavesTheScratchBytes) {
  m.Object(3, 0x0800, 0x08FF, true);
  m.Object(4, 0x0800, 0x0850, true);
  QvWramWrite8(w, 0x7E1600 + 4, 0x85);  // facing 1 in the low bits
  EXPECT_EQ(QvObjBlockedAhead(w, 4), 1);
  EXPECT_EQ(QvWramRead8(w, 0x7E01EA), 0);
  EXPECT_EQ(QvWramRead8(w, 0x7E01D9), 0x0A);
  EXPECT_EQ(QvWramRead8(w, 0x7E01DB), 0x00);
  EXPECT_EQ(QvWramRead8(w, 0x7E01DC), 0x08);
  EXPECT_EQ(QvWramRead8(w, 0x7E01DD), 0x00);
  EXPECT_EQ(QvWramRead8(w, 0x7E01DE), 0x08);
  EXPECT_EQ(QvWramRead8(w, 0x7E01E9), 8);  // the first one tested, from the top
}

TEST_F(ObjBlockedAheadTest, ObjectsBelowTheMoverTakeTheBorrow) {
  // $0100 below: out of the box for an object above the mover in the list,
  // inside it for one below.
  m.Object(3, 0x0800, 0x0900, true);
  EXPECT_EQ(QvObjBlockedAhead(w, 4), 0);
  QvTestWalkMap m2;
  QvWram* w2 = m2.w;
  m2.Object(1, 0x0800, 0x0900, true);
  QvWramWrite8(w2, 0x7E0F04, 0x80);
  QvWramWrite8(w2, 0x7E1C84, 0x02);
  QvWramWrite8(w2, 0x7E1604, 1);
  QvWramWrite16(w2, 0x7E1804, 0x0800);
  QvWramWrite16(w2, 0x7E1884, 0x0800);
  QvWramWrite8(w2, 0x7F2000, 3);
  EXPECT_EQ(QvObjBlockedAhead(w2, 4), 1);
  EXPECT_EQ(QvWramRead8(w2, 0x7E01E9), 2);
}

TEST_F(ObjBlockedAheadTest, SkipsAbsentExcludedSoftObjectsAndItself) {
  const struct {
    const char* name;
    uint32_t addr;
    uint8_t value;
  } cases[] = {{"absent", 0x7E0F06, 0}, {"excluded", 0x7E1106, 0x80}, {"soft", 0x7E1B07, 0x02}};
  for (const auto& c : cases) {
    QvTestWalkMap mm;
    QvWram* ww = mm.w;
    mm.Object(3, 0x0800, 0x0880, true);
    QvWramWrite8(ww, 0x7E0F04, 0x80);
    QvWramWrite8(ww, 0x7E1C84, 0x02);
    QvWramWrite8(ww, 0x7E1604, 1);
    QvWramWrite16(ww, 0x7E1804, 0x0800);
    QvWramWrite16(ww, 0x7E1884, 0x0800);
    EXPECT_EQ(QvObjBlockedAhead(ww, 4), 1) << c.name;
    QvWramWrite8(ww, c.addr, c.value);
    QvWramWrite8(ww, 0x7E01E9, 0x55);
    EXPECT_EQ(QvObjBlockedAhead(ww, 4), 0) << c.name;
    EXPECT_EQ(QvWramRead8(ww, 0x7E01E9), 0x55) << c.name;
  }
  // The mover itself stands inside its own box but is never tested.
  QvWramWrite8(w, 0x7E1B05, 1);
  QvWramWrite8(w, 0x7E01E9, 0x55);
  EXPECT_EQ(QvObjBlockedAhead(w, 4), 0);
  EXPECT_EQ(QvWramRead8(w, 0x7E01E9), 0x55);
}

TEST_F(ObjBlockedAheadTest, AMoverThatIsAbsentOrUngatedTestsNothing) {
  m.Object(3, 0x0800, 0x0880, true);
  QvWramWrite8(w, 0x7E01EA, 0x55);
  QvWramWrite8(w, 0x7E01D9, 0x55);
  QvWramWrite8(w, 0x7E1C84, 0x01);
  EXPECT_EQ(QvObjBlockedAhead(w, 4), 0);
  EXPECT_EQ(QvWramRead8(w, 0x7E01EA), 0);
  EXPECT_EQ(QvWramRead8(w, 0x7E01D9), 0x55);
  QvWramWrite8(w, 0x7E1C84, 0x02);
  QvWramWrite8(w, 0x7E0F04, 0);
  EXPECT_EQ(QvObjBlockedAhead(w, 4), 0);
}

TEST_F(ObjBlockedAheadTest, AnOffsetThatNamesNoObjectWritesNothing) {
  m.Object(3, 0x0800, 0x0880, true);
  for (int j : {-2, -1, 3, 128, 130, 1000}) {
    QvWramWrite8(w, 0x7E01EA, 0x55);
    QvWramWrite8(w, 0x7E01D9, 0x55);
    EXPECT_EQ(QvObjBlockedAhead(w, j), 0) << j;
    EXPECT_EQ(QvWramRead8(w, 0x7E01EA), 0x55) << j;
    EXPECT_EQ(QvWramRead8(w, 0x7E01D9), 0x55) << j;
  }
  EXPECT_EQ(QvObjBlockedAhead(nullptr, 4), 0);
}

// ---- Bad input ----

TEST_F(PlayerWalk, ALeadByteThatNamesNoObjectStopsTheLeadAndTouchesNoObject) {
  W8(0x7E0197, 0x80);
  W16(0x7E1D62, 0x1234);
  W16(0x7E0C80, 0x5555);
  W8(0x7E0155, 2);
  m.Step(kQvTestPadRight | kQvTestPadDown);
  EXPECT_EQ(R16(0x7E1D2E), 0);
  EXPECT_EQ(R16(0x7E1D30), 0);
  EXPECT_EQ(R16(0x7E1D62), 0x1234);
  EXPECT_EQ(R16(0x7E0C80), 0x5555);
  EXPECT_EQ(R8(0x7E0155), 2);
  EXPECT_EQ(R8(0x7E1D32), 0);
  W16(0x7E1D2E, 0x0010);
  QvWalkAccept(w);
  EXPECT_EQ(R16(0x7E1D2E), 0);
  EXPECT_EQ(R16(0x7E0C80), 0x5555);
}

TEST_F(PlayerWalk, TheContactScanFollowsTheLocationsObjectCount) {
  m.Object(1, 0x0900, 0x0840, true);
  W16(0x7E1D66, 0x0900);
  W16(0x7E1D68, 0x0840);
  W8(0x7F2000, 0);
  EXPECT_EQ(QvWalkObjectHit(w), 0);
  EXPECT_EQ(R8(0x7E01EB), 0x80);
  // A count byte past the 64 objects wraps its doubled index as a byte and
  // still reaches object 1.
  W8(0x7F2000, 200);
  EXPECT_EQ(QvWalkObjectHit(w), 1);
  EXPECT_EQ(R8(0x7E01EB), 0x02);
  W8(0x7F2000, 128);  // 2N AND $FF = 0: no object is tested
  EXPECT_EQ(QvWalkObjectHit(w), 0);
}

TEST(WalkNullImage, EveryRoutineAcceptsANullImage) {
  QvWalkTestReset();
  QvWalkFrame(nullptr);
  QvWalkPadVelocity(nullptr, 1, 0);
  QvWalkDispatch(nullptr);
  QvWalkRight(nullptr);
  QvWalkLeft(nullptr);
  QvWalkSlideHorizontal(nullptr);
  QvWalkVertical(nullptr, 1);
  QvWalkUpRight(nullptr);
  QvWalkUpLeft(nullptr);
  QvWalkDownRight(nullptr);
  QvWalkDownLeft(nullptr);
  QvWalkAccept(nullptr);
  QvWalkTileDerive(nullptr);
  EXPECT_EQ(QvWalkProbe(nullptr), 2);
  int failed = 0;
  EXPECT_EQ(QvWalkTileTest(nullptr, &failed), 1);
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(QvWalkLevelBlocked(nullptr), 1);
  EXPECT_EQ(QvWalkObjectHit(nullptr), 0);
  EXPECT_EQ(QvWalkAtLeftLimit(nullptr, 0), 1);
  uint8_t b = 0x55;
  EXPECT_EQ(QvWalkTileProbe(nullptr, &b, nullptr, nullptr), 0);
  EXPECT_EQ(b, 0);
}

}  // namespace
