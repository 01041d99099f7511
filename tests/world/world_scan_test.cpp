// The location scan under the leader over a zeroed work RAM: the three
// tables' lookups by the leader's 16-pixel block, what a found location, a
// transition and an event do, and the scan's two states.
#include "world/world_scan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "base/note.h"
#include "field/wram.h"
#include "world/world.h"
#include "world/world_services.h"

namespace {

constexpr uint32_t kSlot = 0x0B30 + 64 * 2;

struct WorldScan : testing::Test {
  std::unique_ptr<QvWram> wram = std::make_unique<QvWram>();
  QvWram* w = wram.get();
  std::string notes;
  void SetUp() override {
    memset(w, 0, sizeof *w);
    QvWorldScanTestReset();
    Wr16(kSlot, kQvWorldClassExitScan);
    Wr16(0x004E, 0x0B30);
    QvNoteSinkSet([](void* user, const char* text) { *static_cast<std::string*>(user) += text; }, &notes);
  }
  void TearDown() override { QvNoteSinkSet(nullptr, nullptr); }
  uint8_t Rd(uint32_t a) const { return QvWramRead8(w, 0x7E0000 | a); }
  uint16_t Rd16(uint32_t a) const { return QvWramRead16(w, 0x7E0000 | a); }
  void Wr(uint32_t a, uint32_t v) { QvWramWrite8(w, 0x7E0000 | a, v); }
  void Wr16(uint32_t a, uint32_t v) { QvWramWrite16(w, 0x7E0000 | a, v); }
  // The leader at the middle of block (bx, by), its walk just ended on a
  // location cell.
  void LeaderOn(int bx, int by) {
    Wr16(0x0283, 16 * bx + 8);
    Wr16(0x0285, 16 * by + 8);
    Wr(0x0282, 3);
  }
  void Exit(int k, uint8_t b0, uint8_t b1, uint8_t name) {
    const uint8_t rec[7] = {b0, b1, name, 0x21, 0x00, 5, 6};
    memcpy(w->bytes + 0x7E00 + 7 * k, rec, 7);
  }
  void Scan() { QvWorldLocationScan(w, kSlot); }
};

// The second of three exits matches the block; the name byte of its record
// is the one to show, and the object's state byte marks the find.
TEST_F(WorldScan, AnEnabledExitRecordOfTheLeadersBlockIsFoundWithItsName) {
  Exit(0, 0x80 | 12, 9, 0x11);
  Exit(1, 0x80 | 11, 8, 0x22);
  Exit(2, 0x80 | 11, 9, 0x33);
  Wr(0x1B38, 3);
  LeaderOn(11, 8);
  Scan();
  EXPECT_EQ(Rd16(0x1B32), 7);
  EXPECT_EQ(Rd16(0x1B34), kQvWorldNoExit);
  EXPECT_EQ(Rd16(0x1B36), kQvWorldNoExit);
  EXPECT_EQ(Rd(0x1B58), 0x22);
  EXPECT_EQ(Rd(0x1B44), 1);
  EXPECT_EQ(Rd(kSlot + 2), 1);
  EXPECT_EQ(Rd(0x0282), 2);  // the request is taken
}

struct FindCase {
  const char* what;
  uint8_t b0, b1;
  uint8_t count;
  uint16_t want;
};

class WorldScanFind : public WorldScan, public testing::WithParamInterface<FindCase> {};

TEST_P(WorldScanFind, MatchesOnlyAnEnabledRecordOfTheKeyWithinTheCount) {
  const FindCase& c = GetParam();
  Exit(0, 0x80 | 3, 4, 0);
  Exit(1, c.b0, c.b1, 0);
  EXPECT_EQ(QvWorldScanFind(w, 0x7E00, 7, c.count, uint16_t(5 | 6 << 8)), c.want) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WorldScanFind,
    testing::Values(FindCase{"enabled", 0x80 | 5, 6, 2, 7}, FindCase{"disabled", 5, 6, 2, kQvWorldNoExit},
                    FindCase{"past the count", 0x80 | 5, 6, 1, kQvWorldNoExit},
                    FindCase{"other block", 0x80 | 5, 7, 2, kQvWorldNoExit},
                    FindCase{"the key's masked bits", 0x80 | 5, 0xC6, 2, 7}));

// Stepping off the cell (bit 1 clear) forgets the results and the name.
TEST_F(WorldScan, OffALocationCellTheResultsAreNone) {
  Exit(0, 0x80 | 11, 8, 0x22);
  Wr(0x1B38, 1);
  LeaderOn(11, 8);
  Scan();
  ASSERT_EQ(Rd16(0x1B32), 0);
  Wr(0x0282, 0);
  Scan();
  EXPECT_EQ(Rd16(0x1B32), kQvWorldNoExit);
  EXPECT_EQ(Rd16(0x1B34), kQvWorldNoExit);
  EXPECT_EQ(Rd16(0x1B36), kQvWorldNoExit);
  EXPECT_EQ(Rd(0x1B58), 0);
}

// An event record under the leader spawns its script (the word the record's
// byte 2 picks at $8480), fires once (its bit 7 cleared) and holds the scan
// in state 1 until $1B43 is set.
TEST_F(WorldScan, AnEventFiresOnceAndHoldsTheScanUntilItEnds) {
  const uint8_t event[3] = {0x80 | 11, 8, 0x83};
  memcpy(w->bytes + 0x8300, event, 3);
  Wr(0x1B39, 1);
  Wr16(0x8480 + 2 * 3, 0x1234);
  LeaderOn(11, 8);
  Scan();
  EXPECT_EQ(Rd16(0x1B34), 0);
  EXPECT_EQ(Rd(0x1B44), 4);
  EXPECT_EQ(Rd16(0x1B45), 0x1234);
  EXPECT_EQ(Rd(0x8300) & 0x80, 0);
  EXPECT_EQ(Rd(0x0280), 1);
  const uint32_t spawned = 0x0B30 + 64 * 4;
  EXPECT_EQ(Rd16(spawned), kQvWorldClassScript);
  EXPECT_EQ(Rd16(spawned + 7), 0x1234);
  EXPECT_EQ(Rd(spawned + 9), 0x7F);
  // Held: a new request is not looked at.
  Wr(0x0282, 3);
  Scan();
  EXPECT_EQ(Rd16(0x1B34), 0);
  Wr(0x1B43, 1);
  Scan();
  EXPECT_EQ(Rd(0x0280), 0);
  EXPECT_EQ(Rd16(0x1B34), kQvWorldNoExit);
  // Fired once: the disabled record no longer matches.
  Wr(0x0282, 3);
  Scan();
  EXPECT_EQ(Rd16(0x1B34), kQvWorldNoExit);
}

TEST_F(WorldScan, ATransitionCellAsksForItsModeAndSaysItIsNotPortedOnce) {
  const uint8_t transition[4] = {0x80 | 11, 8, 0, 0x5A};
  memcpy(w->bytes + 0x8180, transition, 4);
  Wr(0x1B3A, 1);
  LeaderOn(11, 8);
  Scan();
  EXPECT_EQ(Rd(0x027C), 4);
  EXPECT_EQ(Rd(0x1B47), 0x5A);
  LeaderOn(11, 8);
  Scan();
  EXPECT_EQ(notes, "owscan: UNDERIVED a transition cell: `$027C = 4` (C2/250D) is not ported\n");
}

TEST_F(WorldScan, AnUnknownStateIsReportedOncePerValue) {
  Wr(0x0280, 7);
  Scan();
  Scan();
  Wr(0x0280, 9);
  Scan();
  EXPECT_EQ(notes,
            "owscan: UNDERIVED `$0280 = 07` -- past C2:3275's two entries\n"
            "owscan: UNDERIVED `$0280 = 09` -- past C2:3275's two entries\n");
}

}  // namespace
