#include "battle/tech_learning.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/battle_results.h"
#include "battle/battle_startup.h"
#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "support/battle_frame_rig.h"
#include "support/battle_rom_fixture.h"
#include "support/results_rom.h"
#include "support/temp_files.h"

namespace {

constexpr uint32_t kSeat0 = 0x5E2D;

struct Rig {
  QvBattleFrameRig rig{3, 3};
  QvBattleContext* ctx = rig.ctx.get();
  QvWram* w = rig.w;
  Rig() {
    QvBattleContextReset(ctx);
    for (uint32_t s = 0; s < 3; s++) QvBattleWr8(w, 0xAEFF + s, 0xFF);
    for (uint32_t c = 0; c < 7; c++) QvBattleWr8(w, 0xB1BE + c, 0xFF);
  }
  uint32_t Rec(uint32_t s) const { return kSeat0 + 128 * s; }
  uint32_t Get24(uint32_t off) const {
    return uint32_t(QvBattleRd16(w, off)) | uint32_t(QvBattleRd8(w, off + 2)) << 16;
  }
  void Set24(uint32_t off, uint32_t v) {
    QvBattleWr16(w, off, v & 0xFFFF);
    QvBattleWr8(w, off + 2, v >> 16);
  }
  // Seat s holds character c with tp still needed for its next tech.
  void Seat(uint32_t s, uint8_t c, uint16_t tpNeed, uint8_t learned = 0) {
    QvBattleWr8(w, 0xAEFF + s, c);
    QvBattleWr8(w, 0xB1BE + c, uint8_t(s));
    QvBattleWr16(w, Rec(s) + 0x2D, tpNeed);
    QvBattleWr8(w, 0x2830 + c, learned);
  }
};

// Character 2's five techs from id 0x10, needing 20, 30, 1000 and 5 after
// the first; tech 0x13 cannot be learned yet.
QvTestRom TechRom() {
  QvTestRom rom = QvTestRomMake();
  QvTestResultsTechs(rom, 2, 0x10, 5);
  const uint16_t needs[] = {20, 30, 1000, 5};
  for (int32_t n = 1; n <= 4; n++) QvTestResultsTpNeed(rom, 2, n, needs[n - 1]);
  QvTestResultsTechFlag(rom, 0x13, 0x80);
  return rom;
}

QvBattleRomView View(const QvTestRom& rom) { return QvBattleRomView{rom.data(), int32_t(rom.size())}; }

TEST(BattleTechLearn, TechPointsGoAgainstTheNeedAndTheExcessGoesRoundAgain) {
  struct Case {
    const char* what;
    uint16_t need;
    uint8_t learned;
    uint16_t tp;
    uint8_t mask;
    int32_t count;  // learned after
    uint16_t needAfter;
    uint8_t bits;  // $2837 + 2
  };
  const Case cases[] = {
      {"short of the need", 50, 0, 30, 0, 0, 20, 0x00},
      {"the need exactly: the next need in full", 50, 0, 50, 0, 1, 20, 0x80},
      {"the excess learns two more", 10, 0, 100, 0, 3, 1000 - 40, 0xE0},
      {"an excess equal to the next need learns it", 10, 0, 30, 0, 2, 30, 0xC0},
      {"a locked tech takes nothing", 10, 3, 100, 0, 3, 10, 0x00},
      {"the override mask opens it, and the excess the last", 10, 3, 100, 0x04, 5, 0, 0x18},
  };
  QvTestRom rom = TechRom();
  for (const Case& c : cases) {
    Rig r;
    r.Seat(1, 2, c.need, c.learned);
    QvBattleTpApply(r.w, View(rom), c.tp, c.mask);
    EXPECT_EQ(QvBattleRd8(r.w, 0x2832), c.count) << c.what;
    EXPECT_EQ(QvBattleRd16(r.w, r.Rec(1) + 0x2D), c.needAfter) << c.what;
    EXPECT_EQ(QvBattleRd8(r.w, 0x2837 + 2), c.bits) << c.what;
    // The total grows by the battle's points whatever they reached.
    EXPECT_EQ(r.Get24(r.Rec(1) + 0x16), uint32_t(c.tp)) << c.what;
    EXPECT_EQ(QvBattleRd8(r.w, 0xB2AF) & 0x10, c.mask || c.learned != 3 ? 0x10 : 0) << c.what;
    const int32_t fresh = c.count - c.learned;
    EXPECT_EQ(QvBattleRd8(r.w, 0xB3CC), 8 + fresh) << c.what;
    for (int32_t k = 0; k < fresh; k++) EXPECT_EQ(QvBattleRd8(r.w, 0xB3CE + 8 + k), 0x10 + c.learned + k) << c.what;
    EXPECT_EQ(QvBattleRd8(r.w, 0xB2B3 + 1) & 0x08, fresh ? 0x08 : 0) << c.what;
  }
}

TEST(BattleTechLearn, TheLastTechMarksTheRecordAndLaterPointsTeachNothing) {
  QvTestRom rom = TechRom();
  Rig r;
  r.Seat(0, 2, 5, 4);
  QvBattleTpApply(r.w, View(rom), 50, 0);
  EXPECT_EQ(QvBattleRd8(r.w, 0x2832), 5);
  EXPECT_EQ(QvBattleRd8(r.w, r.Rec(0) + 0x02) & 0x10, 0x10);
  QvBattleTpApply(r.w, View(rom), 50, 0);
  EXPECT_EQ(QvBattleRd8(r.w, 0x2832), 5);
  EXPECT_EQ(QvBattleRd8(r.w, 0x2837 + 2), 0x08);
  EXPECT_EQ(r.Get24(r.Rec(0) + 0x16), 50u) << "a record with every tech takes no more points";

  // A character without single techs whose record was never marked learns
  // nothing, even with a need of 0.
  Rig none;
  none.Seat(0, 3, 0);
  QvBattleTpApply(none.w, View(rom), 50, 0);
  EXPECT_EQ(QvBattleRd8(none.w, 0x2833), 0);
  EXPECT_EQ(QvBattleRd8(none.w, 0x2837 + 3), 0);
  EXPECT_EQ(QvBattleRd8(none.w, 0xB2B3), 0);

  // Character 7 takes no single techs: its count would be character 0's
  // learned bits and its bits the first combination's.
  QvTestResultsTechs(rom, 7, 0x30, 5);
  Rig seven;
  seven.Seat(2, 7, 0);
  QvBattleTpApply(seven.w, View(rom), 50, 0);
  EXPECT_EQ(QvBattleRd8(seven.w, 0x2837), 0);
  EXPECT_EQ(QvBattleRd8(seven.w, 0x283E), 0);
  EXPECT_EQ(QvBattleRd8(seven.w, 0xB1F4), 2);
}

TEST(BattleTechLearn, TheTechPointTotalStopsAtNineMillionNineHundredNinetyNineThousandNineHundredNinetyNine) {
  struct Case {
    uint32_t before;
    uint16_t add;
    uint32_t after;
  };
  // 0x990000 and above are caught too, not only sums with a low word above 0x967E.
  const Case cases[] = {{9999990, 20, 9999999}, {0x98FFF0, 0x20, 9999999}, {0x00FFFF, 1, 0x010000}, {100, 5, 105}};
  QvTestRom rom = TechRom();
  for (const Case& c : cases) {
    Rig r;
    r.Seat(0, 2, 60000);
    r.Set24(r.Rec(0) + 0x16, c.before);
    QvBattleTpApply(r.w, View(rom), c.add, 0);
    EXPECT_EQ(r.Get24(r.Rec(0) + 0x16), c.after) << c.before << " + " << c.add;
  }
}

// Characters 0, 1 and 4: double techs of 0 and 1 from id 0x40 (needing one
// and three learned techs each), a triple tech of all three at 0x60.
QvTestRom ComboRom() {
  QvTestRom rom = QvTestRomMake();
  for (int32_t c : {0, 1, 4}) QvTestResultsTechs(rom, c, uint8_t(8 * c), 8);
  const uint8_t doubles[] = {1, 1, 0, 3, 3, 0, 0, 0, 0};
  QvTestResultsCombo(rom, 0, 0x80 | 0x40, 0x40, 3, 0x3000, doubles);
  const uint8_t triple[] = {2, 2, 2};
  QvTestResultsCombo(rom, 1, 0x80 | 0x40 | 0x08, 0x60, 1, 0x3100, triple);
  QvTestResultsTechFlag(rom, 0x42, 0x80);  // the third double tech is locked
  return rom;
}

TEST(BattleTechLearn, CombinationsLearnTheTechsTheirMembersCountsMeet) {
  QvTestRom rom = ComboRom();
  Rig r;
  r.Seat(0, 4, 60000, 2);
  r.Seat(1, 1, 60000, 3);
  r.Seat(2, 0, 60000, 2);
  QvBattleTpApply(r.w, View(rom), 1, 0);
  // 0 and 1 meet the first double tech (the second needs 3 of character 0;
  // the third is locked); all three meet the triple.
  EXPECT_EQ(QvBattleRd8(r.w, 0x283E), 0x80);
  EXPECT_EQ(QvBattleRd8(r.w, 0xB305), 0x40);
  EXPECT_EQ(QvBattleRd8(r.w, 0xB306), 0xFF);
  EXPECT_EQ(QvBattleRd8(r.w, 0xB30F), 1);
  EXPECT_EQ(QvBattleRd8(r.w, 0x283F), 0x80);
  EXPECT_EQ(QvBattleRd8(r.w, 0xB310), 0x60);
  // The last seat processed holds both marks.
  EXPECT_EQ(QvBattleRd8(r.w, 0xB2B3 + 2) & 0x06, 0x06);
  EXPECT_EQ(QvBattleRd8(r.w, 0xB2D3), 0x08);
  EXPECT_EQ(QvBattleRd8(r.w, 0xB2D9), 0xC8);

  // Learned bits stay: another battle lists nothing again.
  QvBattleTpApply(r.w, View(rom), 1, 0);
  EXPECT_EQ(QvBattleRd8(r.w, 0xB30F), 0);
  EXPECT_EQ(QvBattleRd8(r.w, 0xB310), 0xFF);
  // Once character 0 has three, the second double tech follows.
  QvBattleWr8(r.w, 0x2830, 3);
  QvBattleTpApply(r.w, View(rom), 1, 0);
  EXPECT_EQ(QvBattleRd8(r.w, 0x283E), 0xC0);
  EXPECT_EQ(QvBattleRd8(r.w, 0xB305), 0x41);
}

TEST(BattleResults, TheLinesShowTheTechPointsAndTheTechsToBeLearnedWithoutLearningThem) {
  QvTestRom rom = ComboRom();
  QvTestResultsTpNeed(rom, 0, 3, 500);
  QvTestBattleRomInstall install(rom);
  Rig r;
  r.Seat(0, 1, 60000, 3);
  r.Seat(1, 0, 10, 2);  // 40 points: tech 2 (id 0x02), then 30 more toward 500
  r.ctx->rewardTp = 40;
  QvBattleResultsBuild(r.ctx);
  std::vector<std::pair<int32_t, int32_t>> lines;
  for (int32_t i = 0; i < r.ctx->resultCount; i++) lines.emplace_back(r.ctx->resultKinds[i], r.ctx->resultValues[i]);
  // Tech points, then seat 1's single tech and the double techs its count
  // of three now meets (0x40 and 0x41; 0x42 is locked).
  const std::vector<std::pair<int32_t, int32_t>> want = {{1, 40}, {5, 0x0002}, {6, 0x40}, {6, 0x41}};
  EXPECT_EQ(lines, want);
  EXPECT_EQ(QvBattleRd8(r.w, 0x2830), 2) << "the build learns on a copy";
  EXPECT_EQ(QvBattleRd8(r.w, 0x283E), 0);

  QvBattleRewardLineRender(r.ctx, 1);
  EXPECT_EQ(QvBattleRd8(r.w, 0x0200), 0);
  EXPECT_EQ(QvBattleRd8(r.w, 0x0201), 0x02);
  r.ctx->resultValues[0] = 0x123456;
  QvBattleRewardLineRender(r.ctx, 0);
  EXPECT_EQ(r.Get24(0x0200), 0x123456u);

  // The rewards then learn the same, once.
  QvBattleRewardApply(r.ctx);
  QvBattleRewardApply(r.ctx);
  EXPECT_EQ(QvBattleRd8(r.w, 0x2830), 3);
  EXPECT_EQ(QvBattleRd16(r.w, r.Rec(1) + 0x2D), 470);
  EXPECT_EQ(r.Get24(r.Rec(1) + 0x16), 40u);
  EXPECT_EQ(QvBattleRd8(r.w, 0x283E), 0xC0);
}

TEST(BattleResults, NoTechPointsLineWhenNoSeatCouldTakeThemAndNoneWithoutAnImage) {
  {
    Rig r;  // no image
    r.Seat(0, 2, 10);
    r.ctx->rewardTp = 40;
    QvBattleResultsBuild(r.ctx);
    EXPECT_EQ(r.ctx->resultCount, 0);
  }
  QvTestRom rom = TechRom();
  QvTestBattleRomInstall install(rom);
  Rig r;
  r.Seat(0, 2, 10, 3);  // the next tech is locked
  r.ctx->rewardTp = 40;
  QvBattleResultsBuild(r.ctx);
  EXPECT_EQ(r.ctx->resultCount, 0);
}

TEST(BattleResults, ATripleTechGetsItsOwnLine) {
  QvTestRom rom = ComboRom();
  QvTestBattleRomInstall install(rom);
  Rig r;
  r.Seat(0, 4, 60000, 2);
  r.Seat(1, 1, 60000, 2);
  r.Seat(2, 0, 60000, 2);
  QvBattleWr8(r.w, 0x283E, 0x80);  // the double tech they meet is known
  r.ctx->rewardTp = 1;
  QvBattleResultsBuild(r.ctx);
  ASSERT_EQ(r.ctx->resultCount, 2);
  EXPECT_EQ(r.ctx->resultKinds[0], 1);
  EXPECT_EQ(r.ctx->resultKinds[1], 7);
  EXPECT_EQ(r.ctx->resultValues[1], 0x60);
}

TEST(BattleRewardApply, TheTraceNamesEachSeatsNewTechsBesideItsWholeList) {
  QvTestEnv trace("QV_BATTLE_TRACE", "1");
  QvBattleTraceTestReset();
  QvTestRom rom = TechRom();
  QvTestRomPut8(rom, 0x02BD40 + 2, 0x10);
  QvTestRomPut8(rom, 0x02BD41 + 2, 0x15);
  QvTestBattleRomInstall install(rom);
  Rig r;
  r.Seat(0, 2, 10);  // 30 points: 10 for the first, the excess of 20 the second exactly
  r.ctx->rewardTp = 30;
  testing::internal::CaptureStderr();
  QvBattleRewardApply(r.ctx);
  const std::string err = testing::internal::GetCapturedStderr();
  QvBattleTraceTestReset();
  EXPECT_NE(err.find("battle-reward xp=0 tp=30 gold+0(now 0) drops=0 pc0(xp=0 tpnext=30)\n"), std::string::npos) << err;
  EXPECT_NE(err.find("battle-techlearn pc0(n=2 bits=C0 lc=2 next=30 tid=10,11 list=10,11)\n"), std::string::npos)
      << err;
}

}  // namespace
