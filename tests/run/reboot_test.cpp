// The reboot into the location the work RAM names: the lead's pixel position
// from the tile and the $0104 bits, the overworld only when allowed and never
// from the reset, a failed world build that requests nothing, and the line.
#include "run/reboot.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "field/wram.h"
#include "run/run_record.h"
#include "run/transition_hooks.h"

namespace {

// The world hook is a lambda without captures, so it reports through these globals; SetUp gives
// them fresh values before a test.
int g_worldCalls;
int32_t g_worldAsked;
int32_t g_worldResult;

class Reboot : public ::testing::Test {
 protected:
  void SetUp() override {
    QvRunRebootTestReset();
    QvRunTransitionHooksTestReset();
    g_worldCalls = 0;
    // No case asks for world -1, so a hook that was not called cannot look like a request for
    // world 0.
    g_worldAsked = -1;
    g_worldResult = 1;
    QvRunTransitionHooks h{};
    h.worldInit = [](void*, const QvAssetContainer*, int32_t world) {
      g_worldCalls++;
      g_worldAsked = world;
      return g_worldResult;
    };
    QvRunTransitionHooksSet(&h);
  }
  void TearDown() override {
    QvRunRebootTestReset();
    QvRunTransitionHooksTestReset();
  }
  // Writes the location as a word at $7E0100 and the two tiles and the arrival byte right behind
  // it, which is what the request reads.
  void Names(uint16_t location, uint8_t tileX, uint8_t tileY, uint8_t bits) {
    QvWramWrite16(w.get(), 0x7E0100, location);
    QvWramWrite8(w.get(), 0x7E0102, tileX);
    QvWramWrite8(w.get(), 0x7E0103, tileY);
    QvWramWrite8(w.get(), 0x7E0104, bits);
  }
  std::string Request(int worldAllowed, int fromReset, int* result) {
    testing::internal::CaptureStdout();
    *result = QvRunRebootRequest(run.get(), w.get(), worldAllowed, fromReset);
    return testing::internal::GetCapturedStdout();
  }
  // Value-initialised, so a request that never happened reads as kind 0 and loadRequest 0, which
  // the failure tests rely on.
  std::unique_ptr<QvRun> run{new QvRun{}};
  std::unique_ptr<QvWram> w{new QvWram{}};
};

struct PositionCase {
  uint8_t bits;
  double x, y;
  int32_t facing;
};

TEST_F(Reboot, PixelPositionFollowsBitsTwoAndThreeOfTheArrivalByte) {
  // Tile (3,5) starts at (48,80). With bits 2 and 3 clear the lead stands at 48 + 8 = 56 and 80 +
  // 15.9375 = 95.9375; bit 2 ($04) takes 8 off x, bit 3 ($08) takes 8 off y. The low two bits are
  // the facing: $0E gives 2, $F3 gives 3 and its high bits change nothing.
  const PositionCase cases[] = {
      {0x00, 3 * 16 + 8, 5 * 16 + 15.9375, 0},
      {0x04, 3 * 16, 5 * 16 + 15.9375, 0},
      {0x08, 3 * 16 + 8, 5 * 16 + 7.9375, 0},
      {0x0E, 3 * 16, 5 * 16 + 7.9375, 2},
      {0xF3, 3 * 16 + 8, 5 * 16 + 15.9375, 3},
  };
  for (const PositionCase& c : cases) {
    SCOPED_TRACE(int(c.bits));
    *run = QvRun{};
    Names(0x012, 3, 5, c.bits);
    int result = 0;
    Request(1, 0, &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(run->pending.kind, 1);
    EXPECT_EQ(run->pending.location, 0x012);
    EXPECT_EQ(run->pending.tileX, 3);
    EXPECT_EQ(run->pending.tileY, 5);
    EXPECT_EQ(run->pending.facing, c.facing);
    EXPECT_DOUBLE_EQ(run->pending.arrivalX, c.x);
    EXPECT_DOUBLE_EQ(run->pending.arrivalY, c.y);
    EXPECT_EQ(run->loadRequest, 1);
    EXPECT_EQ(run->transition, 1);
  }
}

TEST_F(Reboot, HighTileKeepsItsWholeValue) {
  // 255 * 16 + 8 = 4088, so the product must not be cut to a byte, nor the tile be read as a
  // signed -1.
  Names(0x001, 255, 255, 0x00);
  int result = 0;
  Request(1, 0, &result);
  EXPECT_DOUBLE_EQ(run->pending.arrivalX, 255 * 16 + 8);
  EXPECT_DOUBLE_EQ(run->pending.arrivalY, 255 * 16 + 15.9375);
}

struct WorldCase {
  uint16_t location;
  int worldAllowed, fromReset;
  int32_t kind;  // what is requested
  int worldCalls;
};

TEST_F(Reboot, OverworldOnlyFrom496WhenAllowedAndNeverFromTheReset) {
  const WorldCase cases[] = {
      {0x1EF, 1, 0, 1, 0},  // 495: a location
      {0x1F0, 1, 0, 2, 1},  // 496: world 0
      {0x1F3, 1, 0, 2, 1},  // world 3
      {0x1F3, 0, 0, 1, 0},  // not allowed: the location itself
      {0x1F3, 1, 1, 1, 0},  // the reset: always the location form
  };
  for (const WorldCase& c : cases) {
    // One number for each case: location 499 from the reset traces as 4990 + 2 + 1 = 4993.
    SCOPED_TRACE(int(c.location) * 10 + c.worldAllowed * 2 + c.fromReset);
    *run = QvRun{};
    g_worldCalls = 0;
    Names(c.location, 7, 9, 0x02);
    int result = 0;
    Request(c.worldAllowed, c.fromReset, &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(run->pending.kind, c.kind);
    EXPECT_EQ(g_worldCalls, c.worldCalls);
    if (c.kind == 2) {
      EXPECT_EQ(g_worldAsked, c.location - 0x1F0);
      // The world is the distance from $1F0, so $1F3 is world 3. Overworld tiles are 8 pixels
      // wide: tile (7,9) lands at (56,72), without the offset inside the tile that a location
      // adds.
      EXPECT_EQ(run->pending.world, c.location - 0x1F0);
      EXPECT_EQ(run->pending.worldX, 7 * 8);
      EXPECT_EQ(run->pending.worldY, 9 * 8);
      EXPECT_EQ(run->pending.ngIntro, 0);
      EXPECT_EQ(run->pending.buildWorld, 0);
      EXPECT_EQ(run->trans.worldBuilt, 1);
    } else {
      EXPECT_EQ(run->pending.location, c.location);
    }
    EXPECT_EQ(run->transition, 1);
  }
}

TEST_F(Reboot, FailedWorldBuildRequestsNothingButStillSaysTheLine) {
  g_worldResult = 0;
  Names(0x1F1, 4, 6, 0x01);
  // Starts at 1 so that the expected 0 must come from the call.
  int result = 1;
  const std::string out = Request(1, 0, &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(run->pending.kind, 0);
  EXPECT_EQ(run->loadRequest, 0);
  EXPECT_EQ(run->transition, 0);
  EXPECT_EQ(run->trans.worldBuilt, 0);
  EXPECT_EQ(out, "reboot: JML C0:0000 -> loc 1F1 tile(4,6) bits01\n");
}

TEST_F(Reboot, LineSaysFromASaveOnlyForASaveStartAndNotForTheReset) {
  QvRunRebootHooks h{};
  h.fromSave = [](void*, const QvRun*) { return 1; };
  QvRunRebootHooksSet(&h);
  Names(0x0A3, 12, 34, 0x4C);
  int result = 0;
  EXPECT_EQ(Request(1, 0, &result), "reboot: JML C0:0000 -> loc 0A3 tile(12,34) bits4C [from a save]\n");
  // The hook still answers 1 here; the reset alone drops the suffix.
  EXPECT_EQ(Request(1, 1, &result), "reboot: JML C0:0000 -> loc 0A3 tile(12,34) bits4C\n");
  QvRunRebootHooksSet(nullptr);
  EXPECT_EQ(Request(1, 0, &result), "reboot: JML C0:0000 -> loc 0A3 tile(12,34) bits4C\n");
}

TEST_F(Reboot, EventFlagsGoWithTheLoad) {
  QvWramWrite8(w.get(), 0x7F0000, 0x5A);
  // $7F0000 to $7F01FF is 512 bytes. Marking both ends shows that the copy neither starts late nor
  // stops early.
  QvWramWrite8(w.get(), 0x7F01FF, 0xA5);
  Names(0x002, 1, 1, 0);
  int result = 0;
  Request(1, 1, &result);
  EXPECT_EQ(run->pending.flags[0], 0x5A);
  EXPECT_EQ(run->pending.flags[kQvRunFlagBlock - 1], 0xA5);
}

TEST_F(Reboot, NullRunOrWorkRamDoesNothing) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(QvRunRebootRequest(nullptr, w.get(), 1, 0), 0);
  EXPECT_EQ(QvRunRebootRequest(run.get(), nullptr, 1, 0), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(run->loadRequest, 0);
}

}  // namespace
