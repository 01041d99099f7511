/*
 * Checks the ops that turn an object and the ops that copy an object's tile into script variables.
 * A test hands its op bytes to Make, which builds a location of two objects with object 0 running
 * the script, and then compares the memory bytes, the object record and the script position. When
 * the run flag is false the ops have already executed by the time Make returns, so what they read
 * must be poked first. When it is true they wait for QvVmStep, which executes one op for each call
 * here. An operand that names an object directly is twice its index, and a party slot reaches an
 * object through the byte stored for that slot.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "field/field_state.h"
#include "field/vm.h"
#include "field/vm_ops.h"
#include "field/wram.h"
#include "support/object_hooks.h"
#include "support/synthetic_script.h"
#include "support/temp_files.h"

namespace {

// The using line is needed because the three-argument Make would otherwise hide the base class's
// overloads of the same name.
class FacingOps : public QvTestObjectOps {
 protected:
  using QvTestObjectOps::Make;
  // Object 0 runs the ops.
  void Make(int count, const std::vector<uint8_t>& ops, bool run) { QvTestObjectOps::Make(count, 0, ops, run); }
};

// ---- Fixed facings ----

struct FacingCase {
  // An offset is twice the object's index, so 2 means object 1 and offset / 2 finds its record.
  const char* name;
  std::vector<uint8_t> ops;
  uint32_t offset;  // of the object turned
  uint8_t byte;     // left in $1600+offset
  int facing;       // the record's
};

void PrintTo(const FacingCase& c, std::ostream* os) { *os << c.name; }

class FixedFacing : public FacingOps, public testing::WithParamInterface<std::tuple<FacingCase, bool>> {};

// Both bytes of the pair start as $5A, so the zero expected in the second one shows that the op
// clears it as well as writing the first. A step result of 1 is the end of the frame.
TEST_P(FixedFacing, WritesTheFacingPairAndTheRecordAndEndsTheFrame) {
  const FacingCase& c = std::get<0>(GetParam());
  const bool run = std::get<1>(GetParam());
  Poke(0x7E1600 + c.offset, 0x5A);
  Poke(0x7E1601 + c.offset, 0x5A);
  // Variable n lies at $7F0200 + 2n, low byte first, so L(3) holds $0301 here. The case that reads
  // it expects 1, which proves that the high byte 3 is ignored.
  Poke(0x7F0206, 0x01);  // L(3)
  Poke(0x7F0207, 0x03);
  Make(2, c.ops, run);
  if (run) {
    // No case expects 9, so the record check below cannot pass on a value left from the creation.
    s->objects[c.offset / 2].facing = 9;
    EXPECT_EQ(QvVmStep(s.get(), 0), 1);
    EXPECT_EQ(s->vm[0].ip, at + int32_t(c.ops.size()));
  }
  EXPECT_EQ(Ram(0x7E1600 + c.offset), c.byte);
  EXPECT_EQ(Ram(0x7E1601 + c.offset), 0x00);
  EXPECT_EQ(s->objects[c.offset / 2].facing, c.facing);
}

// The memory byte and the record may differ. Operand 6 leaves 6 in the byte but 2 in the record,
// its low two bits (6 & 3 = 2), which keeps the record within the four facings.
const FacingCase kFacingCases[] = {
    {"Face0", {0x0F}, 0, 0, 0},
    {"Face1", {0x17}, 0, 1, 1},
    {"Face2", {0x1B}, 0, 2, 2},
    {"Face3", {0x1D}, 0, 3, 3},
    {"FaceTarget0", {0x1E, 0x02}, 2, 0, 0},
    {"FaceTarget1", {0x1F, 0x02}, 2, 1, 1},
    {"FaceTarget2", {0x25, 0x02}, 2, 2, 2},
    {"FaceTarget3", {0x26, 0x02}, 2, 3, 3},
    {"FaceOperand", {0xA6, 0x02}, 0, 2, 2},
    {"FaceOperandKeepsTheWholeByte", {0xA6, 0x06}, 0, 6, 2},
    {"FaceVariablesLowByte", {0xA7, 0x03}, 0, 1, 1},
};

INSTANTIATE_TEST_SUITE_P(Ops, FixedFacing, testing::Combine(testing::ValuesIn(kFacingCases), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<FacingCase, bool>>& i) {
                           return std::string(std::get<0>(i.param).name) + (std::get<1>(i.param) ? "Run" : "Init");
                         });

// Offset 4 names object 2 and offset $FF names object 127, while the location holds objects 0 and
// 1. Both ops still end the frame and use up their two bytes, so the script goes on at the next op
// even though nothing is turned.
TEST_F(FacingOps, TurningAnObjectOutsideTheLocationDoesNothing) {
  Make(2, {0x1E, 0x04, 0x26, 0xFF}, true);
  Poke(0x7E1604, 0x5A);
  Poke(0x7E1605, 0x5A);
  Poke(0x7E16FF, 0x5A);
  Poke(0x7E1700, 0x5A);
  EXPECT_EQ(QvVmStep(s.get(), 0), 1);
  EXPECT_EQ(QvVmStep(s.get(), 0), 1);
  EXPECT_EQ(s->vm[0].ip, at + 4);
  EXPECT_EQ(Ram(0x7E1604), 0x5A);
  EXPECT_EQ(Ram(0x7E1605), 0x5A);
  EXPECT_EQ(Ram(0x7E16FF), 0x5A);
  EXPECT_EQ(Ram(0x7E1700), 0x5A);
  // The record array reaches past the location's two objects, so the untouched record 2 can be
  // read here.
  EXPECT_EQ(s->objects[2].facing, 1);
}

// ---- Facing another object ----

struct TowardCase {
  int direction, facing;
};

void PrintTo(const TowardCase& c, std::ostream* os) { *os << "direction " << c.direction; }

class FaceToward : public FacingOps, public testing::WithParamInterface<TowardCase> {};

// The hook's answer is fixed, so this tests the step from direction to facing on its own. The hook
// gets the target's tile minus the object's own, here 8 - 5 = 3 and 6 - 5 = 1. In the run phase a
// sprite refresh for object 0 has to follow the direction call.
TEST_P(FaceToward, TakesTheFacingOfTheDirectionsRange) {
  QvTestHookRecorder hooks;
  hooks.direction = GetParam().direction;
  Make(2, {0xA8, 0x02}, true);
  Tile(0, 5, 5);
  Tile(1, 8, 6);
  // $1102 is object 1's mode byte. Bit 7 marks an object as off, so 7 leaves the target on and the
  // op goes ahead.
  Poke(0x7E1102, 0x07);
  Poke(0x7E1600, 0x5A);
  Poke(0x7E1601, 0x5A);
  EXPECT_EQ(QvVmStep(s.get(), 0), 1);
  EXPECT_EQ(s->vm[0].ip, at + 2);
  EXPECT_EQ(Ram(0x7E1600), GetParam().facing);
  EXPECT_EQ(Ram(0x7E1601), 0x00);
  EXPECT_EQ(s->objects[0].facing, GetParam().facing);
  const std::vector<QvTestHookCall> want{{"direction", -1, 3, 1}, {"spriteRefresh", 0, 0, 0}};
  EXPECT_EQ(hooks.calls, want);
}

// Each range is tested at both ends. 32 to 95 gives 1, 96 to 159 gives 2, 160 to 223 gives 0, and
// facing 3 wraps around zero, from 224 to 255 and on from 0 to 31.
INSTANTIATE_TEST_SUITE_P(Directions, FaceToward,
                         testing::Values(TowardCase{0, 3}, TowardCase{31, 3}, TowardCase{32, 1}, TowardCase{95, 1},
                                         TowardCase{96, 2}, TowardCase{159, 2}, TowardCase{160, 0},
                                         TowardCase{223, 0}, TowardCase{224, 3}, TowardCase{255, 3}));

TEST_F(FacingOps, TheFacingComesFromTheRegisteredMovementTable) {
  // A registered block whose facing table turns direction 40 (down by the
  // built-in ranges) to the right.
  std::vector<uint8_t> block(1600, 0);
  // The facing table starts at byte 1024 of the block and has one byte for each direction, so this
  // entry replaces the 1 that direction 40 would otherwise give.
  block[1024 + 40] = 3;
  QvFieldMoveTableSet(block.data(), int32_t(block.size()));
  QvTestHookRecorder hooks;
  hooks.direction = 40;
  Make(2, {0xA8, 0x02}, true);
  Tile(0, 5, 5);
  Tile(1, 6, 7);
  Poke(0x7E1102, 0x07);
  EXPECT_EQ(QvVmStep(s.get(), 0), 1);
  EXPECT_EQ(Ram(0x7E1600), 3);
  EXPECT_EQ(s->objects[0].facing, 3);
}

// With equal tiles the tile difference would be 0, 0 and give no direction. The low bytes of the
// positions are compared instead: $C0 - $40 = $80 and $20 - $80 = -$60, a signed result.
TEST_F(FacingOps, OnTheSameTileThePositionsInsideItGiveTheVector) {
  QvTestHookRecorder hooks;
  hooks.direction = 200;
  Make(2, {0xA8, 0x02}, true);
  Tile(0, 5, 5, 0x40, 0x80);
  Tile(1, 5, 5, 0xC0, 0x20);
  Poke(0x7E1102, 0x07);
  QvVmStep(s.get(), 0);
  ASSERT_FALSE(hooks.calls.empty());
  EXPECT_EQ(hooks.calls[0], (QvTestHookCall{"direction", -1, 0x80, -0x60}));
  EXPECT_EQ(Ram(0x7E1600), 0);
}

// The recorder and both tiles are set before Make because the op runs inside it. The vector is 2 -
// 9 = -7 and 4 - 4 = 0, and the direction call must be the sole one recorded.
TEST_F(FacingOps, FacingAnObjectInTheInitPhaseDoesNotRefreshTheSprite) {
  QvTestHookRecorder hooks;
  hooks.direction = 100;
  Tile(0, 9, 4);
  Tile(1, 2, 4);
  Make(2, {0xA8, 0x02}, false);
  EXPECT_EQ(Ram(0x7E1600), 2);
  EXPECT_EQ(Ram(0x7E1601), 0x00);
  EXPECT_EQ(s->objects[0].facing, 2);
  const std::vector<QvTestHookCall> want{{"direction", -1, -7, 0}};
  EXPECT_EQ(hooks.calls, want);
}

struct SlotCase {
  const char* name;
  // The slot byte holds the member's object offset: $02 is object 1, $80 has the empty bit set,
  // and $0A would be object 5, past the two that exist.
  uint8_t slotByte;  // $0199, party slot operand 2
  uint8_t modeByte;  // $1102
  int step;
  bool turns;
};

void PrintTo(const SlotCase& c, std::ostream* os) { *os << c.name; }

class FaceSlot : public FacingOps, public testing::WithParamInterface<SlotCase> {};

// Turning ends the frame with 1, while a slot that gives no usable target returns 0 so that the
// object carries on with its next op. The script position moves past both bytes either way, and
// the direction hook is not asked when nothing turns.
TEST_P(FaceSlot, TurnsOnlyTowardsAPresentMemberThatIsOn) {
  const SlotCase& c = GetParam();
  QvTestHookRecorder hooks;
  hooks.direction = 64;
  Make(2, {0xA9, 0x02}, true);
  Tile(0, 5, 5);
  Tile(1, 5, 9);
  Poke(0x7E0199, c.slotByte);
  Poke(0x7E1102, c.modeByte);
  Poke(0x7E1600, 0x5A);
  EXPECT_EQ(QvVmStep(s.get(), 0), c.step);
  EXPECT_EQ(s->vm[0].ip, at + 2);
  EXPECT_EQ(Ram(0x7E1600), c.turns ? 1 : 0x5A);
  EXPECT_EQ(hooks.Count("direction"), c.turns ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Slots, FaceSlot,
                         testing::Values(SlotCase{"Present", 0x02, 0x07, 1, true},
                                         SlotCase{"Empty", 0x80, 0x07, 0, false},
                                         SlotCase{"PastTheObjects", 0x0A, 0x07, 0, false},
                                         SlotCase{"TargetOff", 0x02, 0x87, 0, false}),
                         [](const testing::TestParamInfo<SlotCase>& i) { return std::string(i.param.name); });

// The first op names object 1, switched off by bit 7 of $1102, and the second names object 2,
// which the location does not have. Both return 0 and reach no hook.
TEST_F(FacingOps, FacingAnObjectThatIsOffOrMissingLetsTheObjectGoOn) {
  QvTestHookRecorder hooks;
  Make(2, {0xA8, 0x02, 0xA8, 0x04}, true);
  Poke(0x7E1102, 0x80);
  Poke(0x7E1600, 0x5A);
  EXPECT_EQ(QvVmStep(s.get(), 0), 0);
  EXPECT_EQ(QvVmStep(s.get(), 0), 0);
  EXPECT_EQ(s->vm[0].ip, at + 4);
  EXPECT_EQ(Ram(0x7E1600), 0x5A);
  EXPECT_TRUE(hooks.calls.empty());
}

// No recorder is installed, so the direction is worked out from the tiles. From row 6 to row 3 in
// the same column is north, which is facing 0.
TEST_F(FacingOps, WithoutADirectionHookTheMovementDirectionTurnsTheObject) {
  Make(2, {0xA8, 0x02}, true);
  Poke(0x7E1102, 0x07);
  Tile(0, 2, 6);
  Tile(1, 2, 3);  // straight above: north
  Poke(0x7E1600, 0x5A);
  Poke(0x7E1601, 0x5A);
  EXPECT_EQ(QvVmStep(s.get(), 0), 1);
  EXPECT_EQ(s->vm[0].ip, at + 2);
  EXPECT_EQ(Ram(0x7E1600), 0);
  EXPECT_EQ(Ram(0x7E1601), 0);
  EXPECT_EQ(s->objects[0].facing, 0);
  EXPECT_EQ(notes.text.find("NOT PORTED"), std::string::npos);
}

// ---- Tile reads ----

TEST_F(FacingOps, ReadingATileInTheRunPhaseTakesTheObjectsPosition) {
  Make(2, {0x21, 0x02, 0x04, 0x05}, true);
  // The tile comes from the pixel position: 88.5 / 16 is 5.5, so column 5. For y, -0.5 rounds down
  // to tile -1, stored as $FF. The tile bytes are set to 9 as a decoy that must not appear.
  s->posX[1] = 5 * 16 + 8.5;
  s->posY[1] = -0.5;  // the 8-bit tile of a position above the map
  Tile(1, 9, 9);
  // Operands 4 and 5 name the variables at $7F0208 and $7F020A. Their high bytes hold $AA to show
  // that just the low bytes are written.
  Poke(0x7F0209, 0xAA);
  Poke(0x7F020B, 0xAA);
  EXPECT_EQ(QvVmStep(s.get(), 0), 0);
  EXPECT_EQ(s->vm[0].ip, at + 4);
  EXPECT_EQ(Ram(0x7F0208), 5);
  EXPECT_EQ(Ram(0x7F0209), 0xAA);
  EXPECT_EQ(Ram(0x7F020A), 0xFF);
  EXPECT_EQ(Ram(0x7F020B), 0xAA);
}

TEST_F(FacingOps, ReadingATileInTheInitPhaseTakesTheTileBytes) {
  QvTestHookRecorder hooks;  // keeps the prepared bytes through the creation
  Tile(1, 9, 7);
  Make(2, {0x21, 0x02, 0x04, 0x05}, false);
  EXPECT_EQ(Ram(0x7F0208), 9);
  EXPECT_EQ(Ram(0x7F020A), 7);
}

struct SlotTileCase {
  const char* name;
  uint8_t slotByte;
  bool reads;
};

void PrintTo(const SlotTileCase& c, std::ostream* os) { *os << c.name; }

// Unlike the read by object offset, the read by party slot takes the tile bytes in both phases.
class SlotTile : public FacingOps, public testing::WithParamInterface<std::tuple<SlotTileCase, bool>> {};

TEST_P(SlotTile, ReadsTheTileBytesOfAPresentMemberInEitherPhase) {
  const SlotTileCase& c = std::get<0>(GetParam());
  const bool run = std::get<1>(GetParam());
  QvTestHookRecorder hooks;  // keeps the prepared bytes through the creation
  Tile(1, 3, 4);
  Poke(0x7E0199, c.slotByte);
  Poke(0x7F0208, 0x5A);
  Poke(0x7F020A, 0x5A);
  Make(2, {0x22, 0x02, 0x04, 0x05}, run);
  if (run) {
    // Pixel 200 would be column 12, so a result of 3 proves that the tile byte was the source.
    s->posX[1] = 200;  // not read
    EXPECT_EQ(QvVmStep(s.get(), 0), 0);
    EXPECT_EQ(s->vm[0].ip, at + 4);
  }
  EXPECT_EQ(Ram(0x7F0208), c.reads ? 3 : 0x5A);
  EXPECT_EQ(Ram(0x7F020A), c.reads ? 4 : 0x5A);
}

const SlotTileCase kSlotTileCases[] = {{"Present", 0x02, true}, {"Empty", 0x81, false}, {"PastTheObjects", 0x0A, false}};

INSTANTIATE_TEST_SUITE_P(Slots, SlotTile, testing::Combine(testing::ValuesIn(kSlotTileCases), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<SlotTileCase, bool>>& i) {
                           return std::string(std::get<0>(i.param).name) + (std::get<1>(i.param) ? "Run" : "Init");
                         });

// Offset 4 names object 2 of a two-object location. The variable keeps its $5A, yet all four bytes
// of the op are passed.
TEST_F(FacingOps, ReadingTheTileOfAnObjectOutsideTheLocationDoesNothing) {
  Make(2, {0x21, 0x04, 0x04, 0x05}, true);
  Poke(0x7F0208, 0x5A);
  EXPECT_EQ(QvVmStep(s.get(), 0), 0);
  EXPECT_EQ(s->vm[0].ip, at + 4);
  EXPECT_EQ(Ram(0x7F0208), 0x5A);
}

}  // namespace
