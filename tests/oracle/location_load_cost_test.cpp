/*
 * Prices a location load, its pass alone and a reload against made-up ROM and work-RAM images. The
 * fixture installs fake pass, pre and slot-1 models with round prices, so a sum shows which model
 * ran and what the surrounding code added. A load returns its total and fills in the parts; a part
 * that cannot be priced gives -1 with a reason, while refused input gives -1 with no reason. The
 * models and the debug switch outlast a call, so the fixture resets both after each test.
 */
#include "oracle/cost/location_load_cost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "data/load_cost.h"
#include "data/lz.h"
#include "support/cost_location.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A pass model that draws a fixed number of objects at a fixed price.
int32_t FakePass(void*, QvCostWalk* walk, uint32_t) {
  walk->count = 5;
  return 1000;
}
int32_t FakePre(void*, QvCostWalk* walk, uint32_t, int32_t fromOp) {
  // The write lands in the walk's copy: the reload test finds 0xAB through the pass and still 0 in
  // the caller's image.
  QvCostWalkWrite8(walk, 0x7E0F00, 0xAB);  // the pass sees what the pre cost wrote
  return fromOp ? 300 : 200;
}
int32_t FakeSlot1(void*, QvCostWalk*, uint32_t) { return 70; }
int32_t FailingSlot1(void*, QvCostWalk* walk, uint32_t) {
  QvCostWalkFail(walk, "slot-1 branch");
  return 0;
}
int32_t PassReadingPre(void*, QvCostWalk* walk, uint32_t) {
  walk->count = QvCostWalkRead8(walk, 0x7E0F00);
  return 10;
}

class LocationLoadCost : public ::testing::Test {
 protected:
  void SetUp() override { Models(FakePass, FakePre, FakeSlot1); }
  void TearDown() override {
    QvCostPassModelsTestReset();
    unsetenv("QV_PASSCOST_DEBUG");
    // The debug switch is kept between loads, so this reset has to follow the unsetenv for the
    // next load to read it afresh.
    QvCostLocLoadTestReset();
  }
  void Models(decltype(QvCostPassModels::passWalk) pass, decltype(QvCostPassModels::reloadPre) pre,
              decltype(QvCostPassModels::slot1Run) slot1) {
    // Value-initialised, so a model passed as nullptr or not named here stays null and counts as
    // not ported.
    QvCostPassModels m{};
    m.passWalk = pass;
    m.reloadPre = pre;
    m.slot1Run = slot1;
    QvCostPassModelsSet(&m);
  }
  int32_t Len(const QvTestCostLocation& t) const { return int32_t(t.rom.size()); }
  int32_t Load(const QvTestCostLocation& t, QvCostParts* parts) {
    return QvCostLocLoad(t.rom.data(), Len(t), t.wram.data(), t.loc.location, parts);
  }
};

TEST_F(LocationLoadCost, TheTotalIsTheBaseAndItsPartsAndTheCallersImageIsUntouched) {
  const QvTestCostLocation t = QvTestCostLocationMake(6, true);
  const Bytes before = t.wram;
  QvCostParts p{};
  const int32_t total = Load(t, &p);
  EXPECT_EQ(p.reason, nullptr);
  // Header byte 0 (the song) has bit 7 set and $7F:01ED is clear.
  EXPECT_EQ(total, 9070 + 372 + p.mapBuild + p.romRecords + p.slots + p.party + p.pass);
  EXPECT_EQ(p.total, total);
  // 1,808 for each of the six plus a fixed part: 10,848 + 71,958 = 82,806.
  EXPECT_EQ(p.slots, 1808 * 6 + 71958);
  // FakePass's 1,000 plus 40 that the load adds itself; the 40 remains when no pass model is set.
  EXPECT_EQ(p.pass, 1040);
  // Zeroed animation tables: twelve 27-byte tile entries, six empty palette ones.
  EXPECT_EQ(p.romRecords, 4194 + 12 * 3812 + 2202);
  EXPECT_EQ(t.wram, before);
  EXPECT_GT(p.mapBuild, 8 * 4096 * 8);  // at least the eight tileset transfers' bytes
}

TEST_F(LocationLoadCost, WithoutGraphicsTheMapBuildIsTheMapAndTheScriptAlone) {
  QvTestCostLocation t = QvTestCostLocationMake(2, false);
  // Bank $7F starts at offset 0x10000 of the image. With this byte set the fixed extra is 252,
  // where the test above has 372.
  t.wram[0x101ED] = 1;  // $7F:01ED
  QvCostParts p{};
  const int32_t total = Load(t, &p);
  ASSERT_GE(total, 0);
  const int32_t len = Len(t);
  const int64_t map = QvLzCost(t.rom.data(), len, t.placed.map, 0) + 18 +
                      QvPacketMapBuildCost(t.rom.data(), len, t.loc.location, t.wram.data(), len > 0 ? 131072 : 0);
  const int64_t script = QvLzCost(t.rom.data(), len, t.placed.script, 1) + 18 + 7186;
  // 6DCF none, 7084 none (sets $01BB), A33B, 09DD none, 0A14 with $01BB, 56D4.
  EXPECT_EQ(p.mapBuild, 162 + 160 + 13092 + map + 208 + 118 + script);
  EXPECT_EQ(total, 9070 + 252 + p.mapBuild + p.romRecords + p.slots + p.party + p.pass);
}

TEST_F(LocationLoadCost, TheDebugSwitchPrintsEachStepsRunningSum) {
  const QvTestCostLocation t = QvTestCostLocationMake(1, false);
  setenv("QV_PASSCOST_DEBUG", "1", 1);
  // Needed after setenv and before the load, or the switch's earlier reading would stand.
  QvCostLocLoadTestReset();
  testing::internal::CaptureStdout();
  QvCostParts p{};
  Load(t, &p);
  const std::string out = testing::internal::GetCapturedStdout();
  const char* names[] = {"0960", "6DCF", "7084", "A33B", "09DD", "0A14", "56D4"};
  // Each search starts at the previous match, so the steps must be printed in this order.
  size_t at = 0;
  for (const char* n : names) {
    at = out.find(std::string("pre: ") + n, at);
    ASSERT_NE(at, std::string::npos) << n;
  }
  char last[40];
  // The last line must carry the finished map build, which shows that the sums are printed after
  // each step's cost is added.
  snprintf(last, sizeof last, "pre: 56D4   %ld\n", long(p.mapBuild));
  EXPECT_NE(out.find(last), std::string::npos) << out;
  // 6DCF adds 162 and 7084 adds 160, hence 322.
  EXPECT_EQ(out.find("pre: 0960   0\npre: 6DCF   162\npre: 7084   322\n"), 0u) << out;
}

TEST_F(LocationLoadCost, BadInputIsRefusedWithZeroedParts) {
  const QvTestCostLocation t = QvTestCostLocationMake(1, false);
  const Bytes shortRom(t.rom.begin(), t.rom.end() - 1);
  struct Case {
    const char* name;
    const uint8_t* rom;
    int32_t len;
    const uint8_t* wram;
    uint32_t location;
  };
  const Case cases[] = {
      {"no ROM", nullptr, Len(t), t.wram.data(), 0x21},
      {"ROM below 4 MB", shortRom.data(), int32_t(shortRom.size()), t.wram.data(), 0x21},
      {"no work RAM", t.rom.data(), Len(t), nullptr, 0x21},
      {"location above $1EF", t.rom.data(), Len(t), t.wram.data(), 0x1F0},
  };
  for (const Case& c : cases) {
    // Filled with ones and a text so that fields left untouched would show up; the refusal has to
    // clear them.
    QvCostParts p{1, 1, 1, 1, 1, 1, "x"};
    EXPECT_EQ(QvCostLocLoad(c.rom, c.len, c.wram, c.location, &p), -1) << c.name;
    EXPECT_EQ(p.total, 0) << c.name;
    EXPECT_EQ(p.mapBuild, 0) << c.name;
    EXPECT_EQ(p.reason, nullptr) << c.name;
    QvCostResult r{1, 1, 1, 1, "x"};
    EXPECT_EQ(QvCostPass(c.rom, c.len, c.wram, c.location, &r), -1) << c.name;
    EXPECT_EQ(r.pass, 0) << c.name;
    EXPECT_EQ(r.reason, nullptr) << c.name;
    EXPECT_EQ(QvCostReload(c.rom, c.len, c.wram, c.location, 0, &r), -1) << c.name;
  }
  QvCostParts last{};
  // 0x1EF is accepted and 0x1F0 refused. This location has no objects in the made ROM, so its
  // slots cost just the fixed 71,958.
  QvCostLocLoad(t.rom.data(), Len(t), t.wram.data(), 0x1EF, &last);  // the last location is walked
  EXPECT_EQ(last.slots, 71958);
}

TEST_F(LocationLoadCost, AnUnmodelledPartKeepsThePartsAndTheFirstReason) {
  QvTestCostLocation t = QvTestCostLocationMake(3, false);
  // With no models the load still prices the other parts, and only the return value and the reason
  // tell of the gap.
  Models(nullptr, nullptr, nullptr);
  QvCostParts p{};
  EXPECT_EQ(Load(t, &p), -1);
  EXPECT_STREQ(p.reason, "NOT PORTED: QvCostPassWalk");
  EXPECT_EQ(p.slots, 1808 * 3 + 71958);
  EXPECT_EQ(p.pass, 40);
  // A map pointer outside the image: the map build's reason comes first.
  QvTestRomPutPtr(t.rom, 0x361E00 + 3 * t.loc.map, 0xFFFFFF);
  EXPECT_EQ(Load(t, &p), -1);
  EXPECT_STREQ(p.reason, "map build");
}

TEST_F(LocationLoadCost, ThePartyTermFollowsThePlacesTheRecruitChecksAndTheRecords) {
  struct Case {
    const char* name;
    void (*arrange)(QvTestCostLocation&);
    int32_t party;
  };
  // Against the plain 10,408, a met recruit mask saves 364, the three flags add 776, the flagged
  // record byte adds 118, and the empty first place gives 9,274.
  const Case cases[] = {
      {"three members", [](QvTestCostLocation&) {}, 10408},
      {"a recruit mask met", [](QvTestCostLocation& t) { t.rom[0xC2983] = 0x02; }, 10044},
      {"all three flags set",
       [](QvTestCostLocation& t) {
         for (int i = 0; i < 3; i++) t.rom[0xC2953 + size_t(i)] = uint8_t(0x08 + i);
         for (int i = 0; i < 8; i++) t.rom[0x3FF9BB + size_t(i)] = uint8_t(1 << i);
         // 0x07 holds the masks 1, 2 and 4 written just above, so all three flags are set at once.
         t.wram[0x2838] = 0x07;
       },
       11184},
      {"record byte in $AE-$B2 with its flag",
       [](QvTestCostLocation& t) {
         t.wram[0x2600 + 0x2A] = 0xB0;
         // The record's byte is itself the index of its flag, so 0xB0 has to appear in both lines.
         t.wram[0x03F6 + 0xB0] = 1;
       },
       10526},
      {"an empty first place",
       [](QvTestCostLocation& t) { t.wram[0x2980] = 0x80; },
       10408 - 1076 - 114 + 56},
  };
  for (const Case& c : cases) {
    QvTestCostLocation t = QvTestCostLocationMake(1, false);
    c.arrange(t);
    QvCostParts p{};
    Load(t, &p);
    EXPECT_EQ(p.party, c.party) << c.name;
  }
}

TEST_F(LocationLoadCost, ThePassAloneAndTheReloadOnOneCopy) {
  const QvTestCostLocation t = QvTestCostLocationMake(1, false);
  QvCostResult r{};
  EXPECT_EQ(QvCostPass(t.rom.data(), Len(t), t.wram.data(), 0x21, &r), 1000);
  // The pass alone runs neither the pre model nor the slot-1 model, so both terms stay 0.
  EXPECT_EQ(r.pre, 0);
  EXPECT_EQ(r.slot1Run, 0);
  EXPECT_EQ(r.count, 5);
  EXPECT_EQ(QvCostReload(t.rom.data(), Len(t), t.wram.data(), 0x21, 0, &r), 200 + 70 + 1000);
  // pre includes the slot-1 run: 200 + 70 = 270, and the fake pass brings the total to 1,270.
  EXPECT_EQ(r.pre, 270);
  EXPECT_EQ(r.slot1Run, 70);
  EXPECT_EQ(QvCostReload(t.rom.data(), Len(t), t.wram.data(), 0x21, 1, &r), 300 + 70 + 1000);
  Models(PassReadingPre, FakePre, FakeSlot1);
  // 200 + 70 + 10. The count of 0xAB proves that the pass ran on the same copy the pre model had
  // written to.
  EXPECT_EQ(QvCostReload(t.rom.data(), Len(t), t.wram.data(), 0x21, 0, &r), 280);
  EXPECT_EQ(r.count, 0xAB);
  EXPECT_EQ(t.wram[0x0F00], 0);
}

TEST_F(LocationLoadCost, ASlotOneFailureGivesWayToTheFallbackCost) {
  const QvTestCostLocation t = QvTestCostLocationMake(1, false);
  Models(FakePass, FakePre, FailingSlot1);
  QvCostResult r{};
  EXPECT_EQ(QvCostReload(t.rom.data(), Len(t), t.wram.data(), 0x21, 0, &r), -1);
  EXPECT_STREQ(r.reason, "slot-1 branch");
  // The fallback 55 replaces the failed slot-1 run, giving 1,255, and the failure's reason is
  // dropped.
  EXPECT_EQ(QvCostReloadWalk(t.rom.data(), Len(t), t.wram.data(), 0x21, 0, 55, nullptr, &r), 200 + 55 + 1000);
  EXPECT_EQ(r.reason, nullptr);
  EXPECT_EQ(r.slot1Run, 55);
  // A reason handed in along with the fallback still makes the result -1, yet pre keeps 200 + 55 =
  // 255.
  EXPECT_EQ(QvCostReloadWalk(t.rom.data(), Len(t), t.wram.data(), 0x21, 0, 55, "slot-1 from the menu", &r), -1);
  EXPECT_STREQ(r.reason, "slot-1 from the menu");
  EXPECT_EQ(r.pre, 255);
}

}  // namespace
