/*
 * Checks the turn gauges from speed to ready seat, on a work RAM image that starts zeroed. A
 * combatant's speed gives a base at $B158, the load turns the base into a counter at $AFAB, the
 * start shortens the counters by a common amount, and the scan walks the turn list at $B163 to
 * hand run-out seats to the ready queue and enemies to their turn. Indices 0 to 2 are seats and 3
 * to 10 are enemies. Tests that install no image rely on fallbacks, such as a base worked out
 * without the speed table.
 */
#include "battle/atb_gauges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "battle/context_none.h"
#include "field/wram.h"
#include "support/battle_ops_recorder.h"
#include "support/battle_rom_fixture.h"
#include "support/synthetic_rom.h"
#include "support/temp_files.h"

namespace {

constexpr int32_t kSpeedTable = 0x0C2E30;

// A battle over a zeroed image: the seats present and in the turn order
// ($AEFF + s = s), the enemy slots empty until a test fills them.
struct Gauges : ::testing::Test {
  std::unique_ptr<QvWram> w{new QvWram{}};
  std::unique_ptr<QvBattleContext> ctx{new QvBattleContext{}};
  QvTestNotes quiet;  // the stand-ins' notes
  void SetUp() override {
    ctx->wram = w.get();
    QvBattleNoneValues(ctx.get());
    // A turn byte of 0xFF means that the combatant takes no turns, and for an enemy that it is
    // absent.
    for (uint32_t c = 0; c <= 10; c++) Set(0xAEFF + c, c < 3 ? uint8_t(c) : 0xFF);
    for (uint32_t c = 0; c <= 10; c++) Set(0xAF0A + c, 0xFF);
    // Needed on a zeroed image: a 0 in the pending list at $A6D9 names seat 0, and pushes for that
    // seat would be refused.
    QvBattleReadyQueueReset(w.get());
  }
  uint8_t Get(uint32_t off) const { return QvBattleRd8(w.get(), off); }
  void Set(uint32_t off, uint8_t v) { QvBattleWr8(w.get(), off, v); }
  uint8_t Rec(int32_t c, uint32_t b) const { return Get(QvBattleCmbOffset(c) + b); }
  void SetRec(int32_t c, uint32_t b, uint8_t v) { Set(QvBattleCmbOffset(c) + b, v); }
  // Enemy slot k in the formation and present, with its speed.
  void Enemy(int32_t k, uint8_t speed) {
    Set(0xAEFF + 3 + uint32_t(k), 0);
    Set(0xAF0A + 3 + uint32_t(k), uint8_t(k));
    Set(0xAF02 + uint32_t(k), uint8_t(0x20 + k));
    // The formation size only grows, so slots can be filled in any order; Enemy(3, 1) alone makes
    // it 4.
    if (Get(0xAEC6) <= k) Set(0xAEC6, uint8_t(k + 1));
    SetRec(3 + k, 0x38, speed);
  }
};

TEST(AtbBase, ClampsTheSpeedAndReadsTheRowOfTheBattleSpeed) {
  QvTestRom rom = QvTestRomMake();
  // Made-up entries; a row's speed 16 is the next row's first byte.
  for (int32_t j = 0; j <= 16 * 7 + 16; j++) QvTestRomPut8(rom, kSpeedTable + j, uint8_t(3 * j + 1));
  struct Case {
    int32_t speed, battleSpeed, m, row;
  } cases[] = {
      {0, 0, 1, 0}, {1, 0, 1, 0}, {5, 3, 5, 3}, {16, 7, 16, 7}, {17, 2, 16, 2}, {200, 2, 16, 2}, {-4, 1, 1, 1},
      {6, 9, 6, 1},  // the battle speed keeps its low 3 bits
  };
  for (const Case& c : cases) {
    // Speed 5 at battle speed 3 reads entry 16 x 3 + 5 = 53, the byte 160, and 160 + 105 - 30
    // gives 235. Values are cut to 8 bits: speed 16 in row 7 reads entry 128, where 385 is stored
    // as 129.
    const uint8_t want = uint8_t(uint8_t(3 * (16 * c.row + c.m) + 1) + 105 - 6 * c.m);
    EXPECT_EQ(QvBattleAtbBase(rom.data(), int32_t(rom.size()), c.speed, c.battleSpeed), want) << c.speed;
    EXPECT_EQ(QvBattleAtbBase(nullptr, 0, c.speed, c.battleSpeed), uint8_t(105 - 6 * c.m)) << c.speed;
  }
}

using AtbLoad = Gauges;

TEST_F(AtbLoad, HalvesDoublesCapsAndNeverLoadsZero) {
  // The limits apply to the result: 200 doubled is 400 and stops at 255, while 1 halved is 0 and
  // loads as 1. The row with 0x7F, 0x7F and 0xDF sets the bits around the three that matter and
  // leaves 100 alone.
  struct Case {
    uint8_t base, b20, b25, b1e, counter;
  } cases[] = {
      {100, 0, 0, 0, 100},       {100, 0x80, 0, 0, 50}, {100, 0, 0x80, 0, 50},   {100, 0, 0, 0x20, 200},
      {100, 0x80, 0, 0x20, 100}, {255, 0, 0, 0x20, 255}, {200, 0, 0, 0x20, 255}, {0, 0, 0, 0, 1},
      {1, 0x80, 0, 0, 1},        {100, 0x7F, 0x7F, 0xDF, 100},
  };
  for (const Case& c : cases) {
    for (int32_t i : {1, 6}) {
      Set(0xB158 + uint32_t(i), c.base);
      SetRec(i, 0x20, c.b20);
      SetRec(i, 0x25, c.b25);
      SetRec(i, 0x1E, c.b1e);
      Set(0x99DD + uint32_t(i), 0xAA);
      Set(0x9F22 + uint32_t(i), 0xAA);
      QvBattleAtbLoad(w.get(), i);
      EXPECT_EQ(Get(0xAFAB + uint32_t(i)), c.counter) << int(c.base) << " cmb" << i;
      // Only a seat's HUD copies follow.
      EXPECT_EQ(Get(0x99DD + uint32_t(i)), i < 3 ? c.counter : 0xAA);
      EXPECT_EQ(Get(0x9F22 + uint32_t(i)), i < 3 ? c.counter : 0xAA);
    }
  }
  QvBattleAtbLoad(w.get(), 11);  // nobody: nothing written past the gauges
  EXPECT_EQ(Get(0xAFAB + 11), 0);
}

TEST_F(AtbLoad, TracesOnlyACounterThatDiffersFromItsBase) {
  QvTestEnv trace("QV_BATTLE_TRACE", "1");
  QvBattleTraceTestReset();
  // The first load finds no modifier and prints nothing. The second is halved, 0x40 to 0x20, and
  // prints; bit 0 of +0x1E appears in the line without changing the counter.
  Set(0xB158 + 4, 0x40);
  testing::internal::CaptureStderr();
  QvBattleAtbLoad(w.get(), 4);
  SetRec(4, 0x25, 0x80);
  SetRec(4, 0x1E, 0x01);
  QvBattleAtbLoad(w.get(), 4);
  const std::string err = testing::internal::GetCapturedStderr();
  QvBattleTraceTestReset();
  EXPECT_EQ(err, "atbload cmb4 B158=40 +20|25=80 +1E=01 -> AFAB=20 (C1/BD6F)\n");
}

TEST_F(AtbLoad, RearmCountsAStoppedOrRunOutGaugeAgainButLeavesAnIdleOne) {
  // Both non-zero flags become 1, counting. 0 is an idle gauge and must stay 0, or a combatant
  // without turns would start to count.
  Set(0xB03A + 0, 0x81);
  Set(0xB03A + 1, 0);
  Set(0xB03A + 5, 0x80);
  for (int32_t i : {0, 1, 5}) QvBattleAtbRearm(w.get(), i);
  EXPECT_EQ(Get(0xB03A + 0), 1);
  EXPECT_EQ(Get(0xB03A + 1), 0);
  EXPECT_EQ(Get(0xB03A + 5), 1);
}

TEST(AtbPresence, SeatsByTheFieldsBitsEnemiesByTheirTurnByte) {
  std::unique_ptr<QvWram> w{new QvWram{}};
  QvBattleWr8(w.get(), 0x2981, 0x80);           // seat 1 out of the party
  QvBattleWr8(w.get(), 0xAEFF + 2, 0xFF);       // a seat's turn byte does not count
  for (uint32_t c = 3; c <= 10; c++) QvBattleWr8(w.get(), 0xAEFF + c, 0xFF);
  QvBattleWr8(w.get(), 0xAEFF + 4, 0);
  QvBattleWr8(w.get(), 0xAEFF + 6, 0);
  QvBattleWr8(w.get(), QvBattleCmbOffset(6) + 0x1D, 0x80);  // fallen
  QvBattleWr8(w.get(), QvBattleCmbOffset(2) + 0x1D, 0x7F);  // other bits
  // Being in the battle and being able to act are separate: combatant 6 is in by its turn byte but
  // cannot act with bit 7 of +0x1D, while seat 2 with 0x7F there can.
  struct Case {
    int32_t i, in, act, seat;
  } cases[] = {{-1, 0, 0, 0}, {0, 1, 1, 1}, {1, 0, 0, 1}, {2, 1, 1, 1}, {3, 0, 0, 0},
               {4, 1, 1, 0},  {6, 1, 0, 0}, {10, 0, 0, 0}, {11, 0, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(QvBattleCmbInBattle(w.get(), c.i), c.in) << c.i;
    EXPECT_EQ(QvBattleCmbCanAct(w.get(), c.i), c.act) << c.i;
    EXPECT_EQ(QvBattleIsPcSeat(c.i), c.seat) << c.i;
  }
}

using AtbInit = Gauges;

TEST_F(AtbInit, LoadsTheBasesAndListsThePresentBySpeedFastestFirst) {
  Set(0x2990, 0x0A);  // battle speed 2 (bit 3 is not part of it)
  SetRec(0, 0x38, 7);
  SetRec(1, 0x38, 12);
  SetRec(2, 0x38, 7);
  Set(0xAEFF + 2, 0xFF);  // seat 2 present but takes no turns
  Enemy(0, 12);
  Enemy(1, 3);
  // Slot 2: in the formation but absent; slot 3: beyond the formation.
  Set(0xAEC6, 3);
  Set(0xAF0A + 5, 2);
  SetRec(5, 0x38, 9);
  SetRec(5, 0x0A, 0x01);
  SetRec(3, 0x0A, 0x03);
  SetRec(4, 0x0A, 0x02);
  SetRec(6, 0x38, 16);
  QvBattleAtbInit(ctx.get());
  auto base = [](int m) { return uint8_t(105 - 6 * m); };
  // A combatant left out gets the plain 105. That is not the base of speed 0, which would be
  // raised to 1 and give 99, so the two can be told apart.
  const uint8_t wantBase[11] = {base(7), base(12), 105, base(12), base(3), base(9), 105, 105, 105, 105, 105};
  // Combatant 5 is in the formation but absent: its base, 105 - 54 = 51, becomes its counter too,
  // yet its flag stays 0 and it is not listed.
  const uint8_t wantCounter[11] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, base(9), 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  for (uint32_t i = 0; i <= 10; i++) {
    EXPECT_EQ(Get(0xB158 + i), wantBase[i]) << i;
    EXPECT_EQ(Get(0xAFAB + i), wantCounter[i]) << i;
    EXPECT_EQ(Get(0xB03A + i), i == 0 || i == 1 || i == 3 || i == 4 ? 1 : 0) << i;
  }
  for (uint32_t s = 0; s < 3; s++) EXPECT_EQ(Get(0x9F22 + s), 0xFF);
  // Speed 12 (seat 1 before enemy 3), 7, 3; then the empty entries.
  const uint8_t wantList[11] = {1, 3, 0, 4, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  for (uint32_t k = 0; k < 11; k++) EXPECT_EQ(Get(0xB163 + k), wantList[k]) << k;
  // Bit 6 of $AF12 + i for the formation's enemies whose record byte 0x0A has bit 0.
  EXPECT_EQ(Get(0xAF12 + 3), 0x40);
  EXPECT_EQ(Get(0xAF12 + 4), 0x00);
  EXPECT_EQ(Get(0xAF12 + 5), 0x40);
}

using AtbStart = Gauges;

TEST_F(AtbStart, TheFastestStartsOneTickFromItsTurn) {
  for (int32_t k : {0, 1}) Enemy(k, 1);
  // Each counter becomes its base less b: 40 - 24 = 16, 25 - 24 = 1, 60 - 24 = 36. The fastest
  // thus keeps 1 rather than 0 and needs one more tick.
  const uint8_t bases[11] = {40, 0, 90, 25, 60};
  for (uint32_t i = 0; i < 5; i++) Set(0xB158 + i, bases[i]);
  Set(0xAEFF + 2, 0xFF);  // a seat without turns stays idle
  QvBattleAtbStart(ctx.get());
  // min = 25 over the non-zero bases of those with turns, b = 24.
  EXPECT_EQ(Get(0xAFAB + 0), 16);
  // Subtracting 24 from a base of 0 would wrap to 232; the counter is 0 instead.
  EXPECT_EQ(Get(0xAFAB + 1), 0);
  EXPECT_EQ(Get(0xAFAB + 2), 0xFF);
  EXPECT_EQ(Get(0xAFAB + 3), 1);
  EXPECT_EQ(Get(0xAFAB + 4), 36);
  EXPECT_EQ(Get(0x9F22 + 0), 16);
  EXPECT_EQ(Get(0x9F22 + 2), 0xFF);
  EXPECT_EQ(Get(0xAFAB + 5), 0);  // absent: untouched
}

TEST_F(AtbStart, FirstStrikeGivesTheSeats1AndTheEnemies0xFF) {
  for (int32_t k = 0; k < 8; k++) Enemy(k, 1);
  for (uint32_t i = 0; i <= 10; i++) Set(0xB158 + i, uint8_t(3 + 20 * i));
  Set(0x2989, 0x21);
  QvBattleAtbStart(ctx.get());
  for (uint32_t i = 0; i <= 10; i++) EXPECT_EQ(Get(0xAFAB + i), i < 3 ? 1 : 0xFF) << i;
  EXPECT_EQ(Get(0x2989), 0x21);  // the bit is back after the load
  EXPECT_EQ(Get(0xB31F), 0x20);
}

TEST_F(AtbStart, WithTheRomDrawsTheTurnListAndTheEnemyOrder) {
  QvTestRom rom = QvTestRomMake();
  std::vector<uint8_t> rand(256);
  for (int32_t k = 0; k < 256; k++) rand[size_t(k)] = uint8_t(k * 97 + 31);
  QvTestBattleRomRandTable(rom, rand);
  QvTestBattleRomInstall install(rom);
  for (int32_t k : {0, 2, 5}) {
    Enemy(k, 1);
    Set(0xAF0D + uint32_t(k), uint8_t(k));
  }
  // The combatants in these slots still appear in the turn list; only the enemy order at $B23A
  // leaves them out.
  for (uint32_t k : {1u, 3u, 4u, 6u, 7u}) Set(0xAF0D + k, 0xFF);
  // The seats' turn entries: seat s names combatant $B1BE + s.
  Set(0xB1BE + 0, 0);
  Set(0xB1BE + 1, 1);
  Set(0xAEFF + 2, 0xFF);
  Set(0x29AD, 0x37);
  QvBattleAtbStart(ctx.get());
  EXPECT_EQ(ctx->turnEntries, 10);  // two seats and the eight enemy combatants
  EXPECT_EQ(Get(0xAEC7), 10);
  std::vector<int> list;
  for (uint32_t k = 0; k < 10; k++) list.push_back(Get(0xB163 + k));
  std::sort(list.begin(), list.end());
  EXPECT_EQ(list, (std::vector<int>{0, 1, 3, 4, 5, 6, 7, 8, 9, 10}));
  std::vector<int> order;
  for (uint32_t k = 0; k < 3; k++) order.push_back(Get(0xB23A + k));
  std::sort(order.begin(), order.end());
  EXPECT_EQ(order, (std::vector<int>{0, 2, 5}));
  for (uint32_t k = 3; k < 8; k++) EXPECT_EQ(Get(0xB23A + k), 0xFF);
  // The aliases and the ready queue are set up again.
  for (uint32_t c = 0; c <= 10; c++) EXPECT_EQ(Get(0xAE6D + c), c);
  EXPECT_EQ(Get(0x95D5), 0xFF);
  EXPECT_EQ(Get(0x95DA), 0);
}

TEST_F(AtbStart, WithoutTheRomKeepsTheSpeedOrderAndDrawsNothing) {
  Enemy(0, 1);
  Set(0xB163, 3);
  Set(0xB164, 0);
  QvBattleAtbStart(ctx.get());
  EXPECT_EQ(ctx->turnEntries, 0);
  EXPECT_EQ(Get(0xB163), 3);
  EXPECT_EQ(Get(0xB164), 0);
  EXPECT_EQ(Get(0xB23A), 0);
}

TEST_F(AtbStart, TheGaugeTraceListsBasesAndCounters) {
  QvTestEnv trace("QV_BATTLE_ATBTRACE", "1");
  QvBattleAtbTestReset();
  Enemy(0, 1);
  // Bit 7 takes seats 1 and 2 out, leaving two in the sum: 0x30 - 0x1F = 0x11 and 0x20 - 0x1F =
  // 0x01.
  Set(0x2981, 0x80);
  Set(0x2982, 0x80);
  Set(0xB158 + 0, 0x30);
  Set(0xB158 + 3, 0x20);
  testing::internal::CaptureStderr();
  QvBattleAtbStart(ctx.get());
  const std::string err = testing::internal::GetCapturedStderr();
  QvBattleAtbTestReset();
  EXPECT_EQ(err, "atbload min=20 base=1F B158=30 20 AFAB=11 01 \n");
}

using AtbScan = Gauges;

TEST_F(AtbScan, ARunOutSeatBecomesReadyWithOneChime) {
  QvBattleOpsRecorder rec(0);
  ctx->turnEntries = 1;
  Set(0xAEC7, 1);
  Set(0xB163, 1);
  Set(0xB03A + 1, 0x80);
  Set(0x9916 + 1, 0x02);
  QvBattleAtbScan(ctx.get());
  // Seat records are seven bytes apart. A push alone sets 0x80; after the scan bit 0 is set as
  // well.
  EXPECT_EQ(Get(0x93EE + 7), 0x81);
  EXPECT_EQ(Get(0x95D6), 1);
  EXPECT_EQ(Get(0x95DA), 1);
  EXPECT_EQ(Get(0x95DC + 1), 0x02);
  EXPECT_EQ(Get(0xB188 + 1), 0x81);
  EXPECT_EQ(rec.Count(0x19, 0x42), 1);
  ASSERT_EQ(rec.posts.size(), 1u);
  EXPECT_EQ(rec.posts[0].block[2], 0x80);
  // The next scan of the same seat only refreshes its ready flag.
  Set(0xB188 + 1, 0);
  // The seat is already queued, so the count and the chime both stay at one; otherwise a waiting
  // seat would chime again on a later scan.
  QvBattleAtbScan(ctx.get());
  EXPECT_EQ(Get(0xB188 + 1), 0x81);
  EXPECT_EQ(Get(0x95DA), 1);
  EXPECT_EQ(rec.Count(0x19, 0x42), 1);
}

TEST_F(AtbScan, LooksAtNobodyWhileAnActionIsLiveOrAnEnemyActionWaits) {
  QvBattleOpsRecorder rec(0);
  ctx->turnEntries = 1;
  Set(0xAEC7, 1);
  Set(0xB163, 0);
  Set(0xB03A, 0x80);
  ctx->actionLive = 1;
  QvBattleAtbScan(ctx.get());
  ctx->actionLive = 0;
  ctx->enemyPendingActor = 4;
  QvBattleAtbScan(ctx.get());
  EXPECT_EQ(Get(0x93EE), 0);
  EXPECT_TRUE(rec.posts.empty());
  ctx->enemyPendingActor = -1;
  QvBattleAtbScan(ctx.get());
  EXPECT_EQ(Get(0x93EE), 0x81);
}

TEST_F(AtbScan, TheCursorNamesTheEntryBeforeItAnd0MeansTheLast) {
  QvBattleOpsRecorder rec(0);
  ctx->turnEntries = 3;
  Set(0xAEC7, 3);
  Set(0xB163, 0);
  Set(0xB164, 1);
  Set(0xB165, 2);
  for (uint32_t s = 0; s < 3; s++) Set(0xB03A + s, 0x80);
  // With three entries, cursor 0 selects entry 2 (seat 2) and cursor 1 selects entry 0 (seat 0);
  // seat 1 is not reached.
  Set(0xB185, 0);
  QvBattleAtbScan(ctx.get());
  Set(0xB185, 1);
  QvBattleAtbScan(ctx.get());
  EXPECT_EQ(Get(0x93EE + 0), 0x81);
  EXPECT_EQ(Get(0x93EE + 7), 0);
  EXPECT_EQ(Get(0x93EE + 14), 0x81);
  EXPECT_EQ(Get(0x95D6), 2);
  EXPECT_EQ(Get(0x95D7), 0);
}

TEST_F(AtbScan, AnEnemyTurnTakenWhileTheBattleIsBusyIsHeld) {
  ctx->turnEntries = 1;
  Set(0xAEC7, 1);
  Set(0xB163, 6);
  Enemy(3, 1);
  Set(0xAFAB + 6, 0);
  Set(0x5E0A + 6, 2);  // walking
  // A non-zero dispatchWait is the busy state: the turn is kept in scanDeferred instead of being
  // started.
  ctx->dispatchWait = 1;
  QvBattleAtbScan(ctx.get());
  EXPECT_EQ(ctx->scanDeferred, 0);  // a walking enemy waits
  Set(0x9826 + 6, 1);               // its go byte lets it act
  QvBattleAtbScan(ctx.get());
  // Held as the combatant number plus 1, so that 0 can mean nobody; 6 is kept as 7. Taking the
  // turn also uses up the go byte.
  EXPECT_EQ(ctx->scanDeferred, 7);
  EXPECT_EQ(Get(0x9826 + 6), 0);
  Set(0x5E0A + 6, 4);
  Set(0xB247 + 6, 1);  // blocked: no turn
  QvBattleAtbScan(ctx.get());
  EXPECT_EQ(ctx->scanDeferred, 0);
}

TEST_F(AtbScan, TheScanTraceNamesTheCursorCombatant) {
  QvTestEnv trace("QV_BATTLE_SCANTRACE", "1");
  QvBattleAtbTestReset();
  ctx->turnEntries = 2;
  ctx->frame = 9;
  Set(0xAEC7, 2);
  Set(0xB163, 5);
  Set(0xB164, 0xFF);
  Set(0xAFAB + 5, 0x12);
  Set(0xB03A + 5, 0x01);
  Set(0x9747 + 5, 3);
  Set(0x9826 + 5, 1);
  testing::internal::CaptureStderr();
  // The line's cur is the entry index, one less than the cursor: 1 prints cur=0, and 0 wraps to
  // the last entry, cur=1. That entry is 0xFF, so EE and -1 are printed in place of gauge values.
  Set(0xB185, 1);
  QvBattleAtbScan(ctx.get());
  Set(0xB185, 0);
  QvBattleAtbScan(ctx.get());
  const std::string err = testing::internal::GetCapturedStderr();
  QvBattleAtbTestReset();
  EXPECT_EQ(err,
            "scan f9 cur=0 cmb=5 afab=12 flag=01 mode=3 arr=1 act=0\n"
            "scan f9 cur=1 cmb=255 afab=EE flag=EE mode=-1 arr=-1 act=0\n");
}

TEST_F(AtbScan, QueuedCommandsGoToTheSchedulerAtAnEnemysEntry) {
  ctx->turnEntries = 1;
  Set(0xAEC7, 1);
  Set(0xB163, 4);
  Enemy(1, 1);
  Set(0xAFAB + 4, 9);  // still counting: no enemy turn
  ctx->cmdQueueCount = 1;
  ctx->schedDelay = 5;
  ctx->pcActPending = 1;  // the party action the scheduler leaves pending
  QvBattleAtbScan(ctx.get());
  // The queued command is taken up although the enemy's counter still reads 9; the delay of 5 is
  // dropped and the wipe is counted from 0 to 1.
  EXPECT_EQ(ctx->schedDelay, 0);
  EXPECT_EQ(ctx->dispatchWait, 2);
  EXPECT_EQ(ctx->scanResume, 1);
  EXPECT_EQ(ctx->ladderWipeSkip, 1);
  EXPECT_EQ(Get(0xA0FD), 1);
  // With a dispatch already scheduled the scheduler is left alone.
  ctx->dispatchWait = 0;
  ctx->scanResume = 0;
  ctx->schedDelay = 5;
  ctx->schedDueFrame = 40;
  QvBattleAtbScan(ctx.get());
  EXPECT_EQ(ctx->schedDelay, 5);
  EXPECT_EQ(ctx->dispatchWait, 0);
  EXPECT_EQ(ctx->scanResume, 0);
}

using ReadyQueue = Gauges;

TEST_F(ReadyQueue, PushTakesASeatOnceAndAFullQueueNoMore) {
  QvBattleReadyQueuePush(w.get(), 2);
  EXPECT_EQ(Get(0x93EE + 14), 0x80);
  EXPECT_EQ(Get(0x95D6), 2);
  EXPECT_EQ(Get(0x95DA), 1);
  Set(0xA6D9 + 0, 0);  // seat 0 has a pending command
  QvBattleReadyQueuePush(w.get(), 0);
  EXPECT_EQ(Get(0x93EE), 0);
  EXPECT_EQ(Get(0x95DA), 1);
  // Four is the queue's capacity, $95D6 to $95D9. A fifth entry would fall on $95DA, the count
  // itself.
  Set(0x95DA, 4);
  QvBattleReadyQueuePush(w.get(), 1);
  EXPECT_EQ(Get(0x95DA), 4);
  QvBattleReadyQueuePush(w.get(), 3);
  EXPECT_EQ(Get(0x93EE + 21), 0);
}

TEST_F(ReadyQueue, ResetEmptiesTheListAndTheQueue) {
  QvBattleFill(w.get(), 0xA6D9, 8, 0x11);
  // Nine bytes reach from $95D2 to the count at $95DA. The reset writes only its own fields, so
  // $95D3 still holds 0x22 afterwards.
  QvBattleFill(w.get(), 0x95D2, 9, 0x22);
  QvBattleReadyQueueReset(w.get());
  // Entry 5 is reset to 0, not 0xFF, so a plain fill of the eight bytes would not do.
  const uint8_t list[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF};
  for (uint32_t k = 0; k < 8; k++) EXPECT_EQ(Get(0xA6D9 + k), list[k]) << k;
  EXPECT_EQ(Get(0x95D2), 0xFF);
  for (uint32_t k = 0; k < 4; k++) EXPECT_EQ(Get(0x95D6 + k), 0xFF);
  EXPECT_EQ(Get(0x95DA), 0);
  EXPECT_EQ(Get(0x95D3), 0x22);
}

using TurnSettle = Gauges;

TEST_F(TurnSettle, ClearsThePendingGaugeBitOnlyWhenNoSeatWaits) {
  // Bit 0 is the one at stake: 0x03 becomes 0x02. $B189 is seat 1's byte in the ready flags from
  // $B188, and while it reads 0x81 the bit stays.
  Set(0xB186, 0x03);
  Set(0xB189, 0x81);
  EXPECT_EQ(QvBattleTurnSettle(ctx.get(), 3, -1), 0);
  EXPECT_EQ(Get(0xB186), 0x03);
  Set(0xB189, 0);
  EXPECT_EQ(QvBattleTurnSettle(ctx.get(), 3, -1), 0);
  EXPECT_EQ(Get(0xB186), 0x02);
}

TEST_F(TurnSettle, LadderWipeMarkCountsTheWipeAndSkipsTheNextOne) {
  // The count is one byte, so 0xFF goes on to 0.
  Set(0xA0FD, 0xFF);
  QvBattleLadderWipeMark(ctx.get());
  EXPECT_EQ(Get(0xA0FD), 0);
  EXPECT_EQ(ctx->ladderWipeSkip, 1);
}

}  // namespace
