/*
 * Checks when a step of the lead onto an exit tile stages a change of location in $0112 to $0117.
 * The lookup has two stages: the byte table at $7E7080 gives an exit number for the tile, and that
 * number picks a seven-byte ROM record whose first two bytes are compared with the lead's
 * position. The parameterised test runs the whole lead step with a direction held, while the gate
 * test calls QvRunExitTiles directly on a move made by hand.
 */
#include "run/exit_tiles.h"

#include <gtest/gtest.h>

#include "field/field_state.h"
#include "field/pad_word.h"
#include "field/wram.h"
#include "run/lead_step.h"
#include "support/lead_walk_rig.h"
#include "support/synthetic_rom.h"

namespace {

constexpr int32_t kTileX = 3, kTileY = 6;
constexpr uint16_t kTablePointer = 0x0400;  // the location's records, relative to $250000

// One exit number under the lead and the position its record names. Numbers from 0x80 up stage
// nothing, even when the record matches the tile.
struct ExitCase {
  const char* name;
  uint8_t exitByte;
  int32_t recordX, recordY;  // the record's first two bytes
  bool staged;
};

class ExitTiles : public testing::TestWithParam<ExitCase> {
 protected:
  void SetUp() override { QvTestLeadWalkReset(); }
  void TearDown() override { QvTestLeadWalkReset(); }
};

// The location's exit e: its tile, then the destination bytes the staging copies.
static void PutExit(QvTestRom& rom, int32_t location, uint8_t e, int32_t x, int32_t y) {
  // The pointer is stored low byte first, 0x00 and then 0x04, in a two-byte entry for each
  // location. Exit 2 then has its record at 0x250000 + 0x0400 + 7 * 2 = 0x25040E.
  QvTestRomPut8(rom, 0x250000 + 2 * location, uint8_t(kTablePointer));
  QvTestRomPut8(rom, 0x250001 + 2 * location, uint8_t(kTablePointer >> 8));
  QvTestRomPutBlock(rom, 0x250000 + kTablePointer + 7 * e,
                    {uint8_t(x), uint8_t(y), 0x00, 0x34, 0x83, 0x0A, 0x0C});
}

TEST_P(ExitTiles, AWalkOntoTheTileStagesOnlyAnExitOnTheLeadsRowOrColumn) {
  const ExitCase c = GetParam();
  QvTestLeadWalkRig rig(kTileX, kTileY);
  // The checks below read the global work RAM, so it must be the memory the rig writes, and the
  // engine must use the rig's ROM. Otherwise the cases that expect nothing could pass for the
  // wrong reason.
  ASSERT_EQ(rig.State()->wram, QvWramGet());
  ASSERT_EQ(QvFieldEngineGet()->rom, rig.walk.world->rom.data());
  const int32_t location = rig.run->trans.currentLocation;
  PutExit(rig.walk.world->rom, location, c.exitByte, c.recordX, c.recordY);
  // Masks of 0x3F leave column 3 and row 6 unchanged, so the table offset is 6 * 256 + 3 = 0x0603.
  rig.Poke(0x7E1D1E, 0x3F);
  rig.Poke(0x7E1D1F, 0x3F);
  rig.Poke(0x7E7080 + 0x0603, c.exitByte);
  // A negative $0117 holds the staging back, so the byte has to start at 0.
  rig.Poke(0x7E0117, 0);
  rig.Pad(kQvWalkRight);
  QvRunLeadStep(rig.run.get(), &rig.loop);
  // Tile 3 covers pixels 48 to 63 with its middle at 56, so the lead must end above 56 and below
  // 64.
  ASSERT_GT(rig.run->leadX, 16.0 * kTileX + 8);  // it walked, and stayed on the tile
  ASSERT_LT(rig.run->leadX, 16.0 * (kTileX + 1));
  const QvWram* w = QvWramGet();
  if (c.staged) {
    // The bytes 0x34, 0x0A and 0x0C arrive as recorded, but 0x83 is not stored whole: $0113 holds
    // 0x01 and $0116 holds 0x81. $0117 turns negative, the state that blocks further staging.
    EXPECT_EQ(QvWramRead8(w, 0x7E0112), 0x34);
    EXPECT_EQ(QvWramRead8(w, 0x7E0113), 0x01);
    EXPECT_EQ(QvWramRead8(w, 0x7E0114), 0x0A);
    EXPECT_EQ(QvWramRead8(w, 0x7E0115), 0x0C);
    EXPECT_EQ(QvWramRead8(w, 0x7E0116), 0x81);
    EXPECT_EQ(QvWramRead8(w, 0x7E0117), 0x80);
  } else {
    EXPECT_EQ(QvWramRead8(w, 0x7E0112), 0);
    EXPECT_EQ(QvWramRead8(w, 0x7E0117), 0);
  }
}

// On the lead's column a record 62 rows away counts and one 63 away does not, here rows 68 and 69
// against row 6. On the lead's row a record five columns away counts, and one that shares neither
// is ignored.
INSTANTIATE_TEST_SUITE_P(
    Records, ExitTiles,
    testing::Values(ExitCase{"onTheTile", 2, kTileX, kTileY, true}, ExitCase{"lastBelowEighty", 0x7F, kTileX, kTileY, true},
                    ExitCase{"byteEighty", 0x80, kTileX, kTileY, false},
                    ExitCase{"byteFF", 0xFF, kTileX, kTileY, false},
                    ExitCase{"sameColumn62Away", 2, kTileX, kTileY + 62, true},
                    ExitCase{"sameColumn63Away", 2, kTileX, kTileY + 63, false},
                    ExitCase{"sameRow", 2, kTileX + 5, kTileY, true},
                    ExitCase{"elsewhere", 2, kTileX + 1, kTileY + 1, false}),
    [](const testing::TestParamInfo<ExitCase>& i) { return std::string(i.param.name); });

TEST(ExitByte, TheMapMasksFoldTheTileIntoTheTable) {
  std::unique_ptr<QvWram> w(new QvWram{});
  QvWramWrite8(w.get(), 0x7E1D1E, 0x0F);
  QvWramWrite8(w.get(), 0x7E1D1F, 0x0F);
  QvWramWrite8(w.get(), 0x7E7080 + 0x0203, 0x11);
  // 0x13 & 0x0F = 3 and 0x12 & 0x0F = 2, so the byte is read at offset 0x0203. Without an image
  // the result is 0.
  EXPECT_EQ(QvRunExitByte(w.get(), 0x13, 0x12), 0x11);
  EXPECT_EQ(QvRunExitByte(nullptr, 0, 0), 0);
}

// Each case changes one condition of a set-up that would stage. The last case changes nothing and
// must return 1, which shows that the others fail because of their own change.
TEST(ExitTilesGate, NothingIsStagedWithoutADirectionAMoveOrLeadInput) {
  QvTestLeadWalkReset();
  struct {
    const char* what;
    void (*set)(QvTestLeadWalkRig&);
  } cases[] = {
      {"no direction", [](QvTestLeadWalkRig& r) { r.run->lead.walkDx = 0; }},
      {"no move", [](QvTestLeadWalkRig& r) { r.run->leadX = r.run->lead.beforeX; }},
      {"lead input withdrawn", [](QvTestLeadWalkRig& r) { r.run->lead.leadInputAllowed = 0; }},
      {"held", [](QvTestLeadWalkRig& r) { r.run->lead.leadHeld = 1; }},
      {"stage", [](QvTestLeadWalkRig& r) { r.loop.stage = 1; }},
      {"battle", [](QvTestLeadWalkRig& r) { r.loop.battle = 1; }},
      {"0117 negative", [](QvTestLeadWalkRig& r) { r.Poke(0x7E0117, 0x80); }},
      {"none: staged", [](QvTestLeadWalkRig&) {}},
  };
  for (const auto& c : cases) {
    QvTestLeadWalkRig rig(kTileX, kTileY);
    PutExit(rig.walk.world->rom, rig.run->trans.currentLocation, 2, kTileX, kTileY);
    rig.Poke(0x7E1D1E, 0x3F);
    rig.Poke(0x7E1D1F, 0x3F);
    rig.Poke(0x7E7080 + 0x0603, 2);
    rig.Poke(0x7E0117, 0);
    // A move of one pixel to the right made by hand: the direction is 1 and the earlier position
    // is one less than the present one. The case's change comes after this, so it can undo either
    // part.
    rig.run->lead.walkDx = 1;
    rig.run->lead.beforeX = rig.run->leadX - 1;
    rig.run->lead.beforeY = rig.run->leadY;
    c.set(rig);
    const int staged = QvRunExitTiles(rig.run.get(), &rig.loop);
    EXPECT_EQ(staged, std::string(c.what) == "none: staged" ? 1 : 0) << c.what;
  }
  QvTestLeadWalkReset();
}

}  // namespace
