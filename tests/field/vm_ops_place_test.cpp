/*
 * Checks how objects are put on the map and how their drawing priority is chosen. Placement ops
 * write the position words, copy them to the object record in several units, and then take the
 * priority pair from the map tile the object stands on. The priority op goes through the same
 * pair, either from its own operand or, when bit 7 is set, from the map. The tests therefore
 * prepare the tile's property bytes first and read the pair at $0C00 + 2n last. Some cases run
 * whole scripts in both phases, others call the placement and priority routines directly to reach
 * their bounds.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "field/field_state.h"
#include "field/object_place.h"
#include "field/vm.h"
#include "field/vm_ops.h"
#include "field/wram.h"
#include "support/object_hooks.h"
#include "support/synthetic_script.h"
#include "support/temp_files.h"

namespace {

class PlaceOps : public QvTestObjectOps {};

// ---- Placement ----

struct PlaceCase {
  const char* name;
  std::vector<uint8_t> ops;
  uint16_t x, y;          // the position words left
  int32_t pixelX, pixelY;
  double posX, posY;
  uint32_t tile;          // row x 256 + column, for the priority pair
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class Placement : public PlaceOps, public testing::WithParamInterface<std::tuple<PlaceCase, bool>> {};

// The two property bytes of the target tile are made to differ, so a pair read from another tile
// or with its halves exchanged would fail. $40 has bit 6 set and gives 48 in the second byte, and
// $BF has it clear and gives 32 in the first.
TEST_P(Placement, LeavesThePositionWordsTheRecordAndThePriorityPair) {
  const PlaceCase& c = std::get<0>(GetParam());
  const bool run = std::get<1>(GetParam());
  QvTestHookRecorder hooks;  // keeps the prepared bytes through the creation
  Poke(0x7F0202, 6);     // L(1)
  Poke(0x7F0204, 7);     // L(2)
  // The op that places on variables keeps this low byte, which is why its case expects $0630 from
  // column 6. The other two ops overwrite it.
  Poke(0x7E1802, 0x30);  // object 1's x position inside its tile
  Poke(0x7E7000 + c.tile, 0x40);
  Poke(0x7E7040 + c.tile, 0xBF);
  Make(2, 1, c.ops, run);
  if (run) {
    EXPECT_EQ(QvVmStep(s.get(), 1), 0);
    EXPECT_EQ(s->vm[1].ip, at + int32_t(c.ops.size()));
  }
  EXPECT_EQ(QvWramRead16(w, 0x7E1802), c.x);
  EXPECT_EQ(QvWramRead16(w, 0x7E1882), c.y);
  const QvFieldObject& o = s->objects[1];
  EXPECT_EQ(o.fixX, c.x);
  EXPECT_EQ(o.fixY, c.y);
  EXPECT_EQ(o.pixelX, c.pixelX);
  EXPECT_EQ(o.pixelY, c.pixelY);
  EXPECT_EQ(o.placed, 1);
  EXPECT_DOUBLE_EQ(s->posX[1], c.posX);
  EXPECT_DOUBLE_EQ(s->posY[1], c.posY);
  EXPECT_EQ(Ram(0x7E0C02), 32);  // bit 6 of $7040 clear
  EXPECT_EQ(Ram(0x7E0C03), 48);  // bit 6 of $7000 set
}

// A position word is the tile times 256 plus a place inside it. Column 3 becomes $0380, the middle
// of the tile, and row 4 becomes $04FF, its last sixteenth. The pixel fields of the last two cases
// are the word divided by 16 and cut off, but the first case rounds y up to 80, the lower edge of
// row 4, where cutting off would give 79. In the last case the high bytes $12 and $56 name the
// tile.
const PlaceCase kPlaceCases[] = {
    {"OnATile", {0x8B, 3, 4}, 0x0380, 0x04FF, 56, 80, 56.0, 80.0 - 1.0 / 16, 0x0403},
    {"OnTheTileOfTwoVariables", {0x8C, 1, 2}, 0x0630, 0x07FF, 0x63, 0x7F, 0x630 / 16.0, 0x7FF / 16.0, 0x0706},
    {"AtAPositionInSixteenthsOfAPixel",
     {0x8D, 0x34, 0x12, 0x78, 0x56},
     0x1234,
     0x5678,
     0x123,
     0x567,
     0x1234 / 16.0,
     0x5678 / 16.0,
     0x5612},
};

INSTANTIATE_TEST_SUITE_P(Ops, Placement, testing::Combine(testing::ValuesIn(kPlaceCases), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<PlaceCase, bool>>& i) {
                           return std::string(std::get<0>(i.param).name) + (std::get<1>(i.param) ? "Run" : "Init");
                         });

// Four steps run three placements and one priority op, 3 + 3 + 5 + 2 = 13 bytes. The count goes up
// for the lead, so its index is set before the first step.
TEST_F(PlaceOps, PlacingTheLeadInTheRunPhaseCountsEachPlacement) {
  Make(2, 1, {0x8B, 1, 1, 0x8C, 1, 2, 0x8D, 0, 1, 0, 1, 0x8E, 0x05}, true);
  s->leadIndex = 1;
  for (int k = 0; k < 4; k++) QvVmStep(s.get(), 1);
  EXPECT_EQ(s->vm[1].ip, at + 13);
  EXPECT_EQ(QvFieldEngineGet()->notes.placements, 3);  // not the priority op
}

// The op runs once during the creation and, after the script position is set back, once more in
// the run phase with object 0 as the lead. Neither adds to the count.
TEST_F(PlaceOps, OtherObjectsAndTheInitPhaseDoNotCount) {
  Make(2, 1, {0x8B, 1, 1}, false);
  ASSERT_EQ(s->objects[1].placed, 1);
  EXPECT_EQ(QvFieldEngineGet()->notes.placements, 0);
  s->leadIndex = 0;
  s->vm[1].ip = at;
  QvVmStep(s.get(), 1);
  EXPECT_EQ(QvFieldEngineGet()->notes.placements, 0);
}

// Only the low bytes $21 and $09 name the tile. The x word keeps its $C7 and becomes $21C7, while
// the old low byte of y is replaced by $FF, which gives $09FF.
TEST_F(PlaceOps, PlacingOnVariablesKeepsTheXInsideTheTileAndTakesTheBottomRow) {
  Make(2, 1, {0x8C, 1, 2}, true);
  Poke(0x7F0202, 0x21);
  Poke(0x7F0203, 0xEE);  // only the low bytes count
  Poke(0x7F0204, 0x09);
  QvWramWrite16(w, 0x7E1802, 0x05C7);
  QvWramWrite16(w, 0x7E1882, 0x0512);
  QvVmStep(s.get(), 1);
  EXPECT_EQ(QvWramRead16(w, 0x7E1802), 0x21C7);
  EXPECT_EQ(QvWramRead16(w, 0x7E1882), 0x09FF);
}

// The routines are called directly with object 2, with -1 and with a null state, and must return
// without writing. Priority byte $0F84 is $80, so a call that slipped past the check would also
// fetch the pair at $0C04.
TEST_F(PlaceOps, PlacementRoutinesIgnoreObjectsOutsideTheLocation) {
  Make(2, 1, {0x01}, true);
  Poke(0x7E0F84, 0x80);
  Poke(0x7E0C04, 0x5A);
  Poke(0x7E1805, 0x5A);
  QvFieldObjPlaceVars(s.get(), 2, 1, 2);
  QvFieldObjPrioSet(s.get(), 2, 0x05);
  QvFieldObjPrioSet(s.get(), -1, 0x05);
  QvFieldObjPlaceVars(nullptr, 0, 1, 2);
  EXPECT_EQ(Ram(0x7E0F84), 0x80);
  EXPECT_EQ(Ram(0x7E0C04), 0x5A);
  EXPECT_EQ(Ram(0x7E1805), 0x5A);
  EXPECT_EQ(s->objects[2].placed, 0);
  EXPECT_EQ(s->objects[2].priorityMirror, 0);
}

// ---- The placement priority ----

struct PrioCase {
  const char* name;
  uint8_t prioByte;       // $0F80+2n
  uint8_t at7000, at7040;  // walk property bytes of the tile
  uint8_t c00, c01;        // the pair left ($EE: not written)
};

void PrintTo(const PrioCase& c, std::ostream* os) { *os << c.name; }

class PlacePrio : public testing::TestWithParam<PrioCase> {};

// Object 3 has its priority at $0F86 and its pair at $0C06. Column $15 and row $2A give the table
// offset $2A15. The pair starts as $EE, which no map result equals, so an unwritten pair can be
// told apart.
TEST_P(PlacePrio, TakesBit6OfTheTilesPropertyBytesWhileTheMapDecides) {
  const PrioCase& c = GetParam();
  QvWram* w = QvWramCreate();
  QvWramWrite8(w, 0x7E0F86, c.prioByte);
  QvWramWrite8(w, 0x7E0C06, 0xEE);
  QvWramWrite8(w, 0x7E0C07, 0xEE);
  QvWramWrite8(w, 0x7E7000 + 0x2A15, c.at7000);
  QvWramWrite8(w, 0x7E7040 + 0x2A15, c.at7040);
  QvFieldPlacePrio(w, 3, 0x15, 0x2A);
  EXPECT_EQ(QvWramRead8(w, 0x7E0C06), c.c00);
  EXPECT_EQ(QvWramRead8(w, 0x7E0C07), c.c01);
  QvWramFree(w);
}

// Bit 6 of a property byte gives $30 when set and $20 when clear. The tables are crossed: $7040
// decides the first byte and $7000 the second. Bit 7 of the priority byte hands the choice to the
// map whatever the lower bits are, and $7F, without it, leaves the pair alone.
INSTANTIATE_TEST_SUITE_P(Cases, PlacePrio,
                         testing::Values(PrioCase{"NeitherBit", 0x80, 0xBF, 0xBF, 0x20, 0x20},
                                         PrioCase{"BothBits", 0x80, 0x40, 0x40, 0x30, 0x30},
                                         PrioCase{"SecondTableGivesTheFirstByte", 0xC3, 0x00, 0x40, 0x30, 0x20},
                                         PrioCase{"FirstTableGivesTheSecondByte", 0x81, 0x40, 0x00, 0x20, 0x30},
                                         PrioCase{"SetByTheScript", 0x7F, 0x40, 0x40, 0xEE, 0xEE}),
                         [](const testing::TestParamInfo<PrioCase>& i) { return std::string(i.param.name); });

// Index 64 is the first one past the arrays. Its pair would be at $0C80, and that of -1 at $0C7E.
// The $80 at $0F80 + 128 makes sure that the bounds check, not the priority byte, stops the write
// for 64.
TEST(PlacePrioBounds, ObjectsOutsideTheArraysAndANullImageAreIgnored) {
  QvWram* w = QvWramCreate();
  QvWramWrite8(w, 0x7E0F80 + 128, 0x80);
  QvWramWrite8(w, 0x7E0C80, 0xEE);
  QvWramWrite8(w, 0x7E0C7E, 0xEE);
  QvFieldPlacePrio(w, 64, 0, 0);
  QvFieldPlacePrio(w, -1, 0, 0);
  QvFieldPlacePrio(nullptr, 0, 0, 0);
  EXPECT_EQ(QvWramRead8(w, 0x7E0C80), 0xEE);
  EXPECT_EQ(QvWramRead8(w, 0x7E0C7E), 0xEE);
  QvWramFree(w);
}

// QV_PLACEPRIO_TRACE is read once per process, so the trace runs in a
// fresh child.
TEST(PlacePrioDeathTest, TheTraceNamesTheLocationObjectTileAndPairUnlessBothAre32) {
  // This style starts the test program again for the child rather than just forking it, so a
  // setting already read by an earlier test is not inherited.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  QvTestEnv on("QV_PLACEPRIO_TRACE", "1");
  // The location, the tile and the pair are printed in hex, so 48 and 32 appear as 30 and 20. The
  // pattern is anchored at both ends, so a line for the second, quiet call would fail it. The
  // stream is flushed by hand because _exit does not do so.
  EXPECT_EXIT(
      {
        QvWram* w = QvWramCreate();
        QvWramWrite16(w, 0x7E0100, 0x01A3);
        QvWramWrite8(w, 0x7E0F8A, 0x80);
        QvWramWrite8(w, 0x7E7040 + 0x0403, 0x40);
        QvFieldPlacePrio(w, 5, 3, 4);
        QvFieldPlacePrio(w, 5, 9, 9);  // both 32: quiet
        fflush(stderr);
        _exit(0);
      },
      testing::ExitedWithCode(0), "^placeprio loc 1A3 obj5 tile \\(03,04\\) pair 30 20\n$");
}

// ---- The priority op ----

struct PrioOpCase {
  const char* name;
  uint8_t prio;
  uint8_t c00, c01;
};

void PrintTo(const PrioOpCase& c, std::ostream* os) { *os << c.name; }

class PriorityOp : public PlaceOps, public testing::WithParamInterface<std::tuple<PrioOpCase, bool>> {};

// Tile 3, 4 is prepared with unequal property bits so that a pair from the map, $20 and $30,
// differs from a swapped one. The bytes at $0F03 and $1603 start at 7 and must end as $FF and 0 in
// both phases, whichever source the pair comes from.
TEST_P(PriorityOp, SetsTheByteItsPairAndForgetsTheUploadedFrame) {
  const PrioOpCase& c = std::get<0>(GetParam());
  const bool run = std::get<1>(GetParam());
  QvTestHookRecorder hooks;  // keeps the prepared bytes through the creation
  Poke(0x7E1803, 3);
  Poke(0x7E1883, 4);
  Poke(0x7E7040 + 0x0403, 0xBF);  // bit 6 clear
  Poke(0x7E7000 + 0x0403, 0xFF);  // bit 6 set
  Poke(0x7E0F03, 0x07);
  Poke(0x7E1603, 0x07);
  Make(2, 1, {0x8E, c.prio}, run);
  if (run) {
    EXPECT_EQ(QvVmStep(s.get(), 1), 0);
    EXPECT_EQ(s->vm[1].ip, at + 2);
  }
  EXPECT_EQ(s->objects[1].priorityMirror, c.prio);
  EXPECT_EQ(Ram(0x7E0F82), c.prio);
  EXPECT_EQ(Ram(0x7E0C02), c.c00);
  EXPECT_EQ(Ram(0x7E0C03), c.c01);
  EXPECT_EQ(Ram(0x7E0F03), 0xFF);
  EXPECT_EQ(Ram(0x7E1603), 0x00);
}

// Without bit 7 the pair comes from the operand. $32 leaves $20, its low two bits moved up by
// four, and $30, its bits 4 and 5 in place. In the same way $05 leaves $10 and $00. With bit 7 set
// the operand's other bits do not matter, as $80 and $FF give the same pair.
const PrioOpCase kPrioOpCases[] = {
    {"LayerBitsFromTheByte", 0x05, 0x10, 0x00},
    {"BothHalvesFromTheByte", 0x32, 0x20, 0x30},
    {"FromTheMap", 0x80, 0x20, 0x30},
    {"FromTheMapWhateverTheLowBits", 0xFF, 0x20, 0x30},
};

INSTANTIATE_TEST_SUITE_P(Ops, PriorityOp, testing::Combine(testing::ValuesIn(kPrioOpCases), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<PrioOpCase, bool>>& i) {
                           return std::string(std::get<0>(i.param).name) + (std::get<1>(i.param) ? "Run" : "Init");
                         });

}  // namespace
