/*
 * Checks opening a chest from the field and the parts behind it: record lookup, treasure flags,
 * message text, gold and items, the tile turn, and marking opened chests when a location loads.
 * Most opening tests build a synthetic ROM and a work RAM image, place the lead, call Open and
 * read the outcome from image bytes and the message accessors. The opening does not turn the map
 * tile itself: it raises a request in the lead's walk image, and the host's next frame takes that
 * request and turns the tile. Several modules keep state between calls, so the fixtures reset them
 * before each test.
 */
#include "field/chest_open.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "field/chest_message.h"
#include "field/chest_records.h"
#include "field/field_scene.h"
#include "field/field_state.h"
#include "field/pad_word.h"
#include "field/vm.h"
#include "field/wram.h"
#include "support/chest_rom.h"
#include "support/object_hooks.h"
#include "support/synthetic_location.h"
#include "support/temp_files.h"

namespace {

constexpr int32_t kLoc = 5;
// Location 3 comes first with seven records, so location 5's chests are
// numbered from 7: the first one's flag is bit 7 of $7F:0001, the next one's
// bit 0 of $7F:0002.
constexpr uint16_t kFirst = 0x10;

// The total is 24 bits wide: the low word at $2C53 and the high byte at $2C55.
uint32_t Gold(const QvWram* w) { return QvWramRead16(w, 0x7E2C53) | uint32_t(QvWramRead8(w, 0x7E2C55)) << 16; }

void GoldSet(QvWram* w, uint32_t total) {
  QvWramWrite16(w, 0x7E2C53, total & 0xFFFF);
  QvWramWrite8(w, 0x7E2C55, total >> 16);
}

// The menu's item names as a test stands them in: padded with spaces as the
// game's fixed-width names are.
void ItemName(void*, const uint8_t*, int32_t, int32_t item, char* out, int32_t capacity) {
  // Only items 18 and 40 have names here. Another id gives an empty name, which is why item 0x128
  // is announced as "Found !".
  const char* name = item == 18 ? "Tonic     " : item == 40 ? "Ether     " : "";
  snprintf(out, size_t(capacity), "%s", name);
}

// Changes the ROM buffer only; the caller still has to hand it to the engine with QvFieldRomSet,
// as both Put methods do.
void Records(QvTestRom& rom, const std::vector<QvTestChestRecord>& here) {
  std::vector<QvTestChestRecord> before;
  for (uint16_t k = 0; k < 7; k++) before.push_back({uint16_t(0x0100 + k), uint16_t(1 + k)});
  QvTestChestTablePut(rom, {{3, before}, {kLoc, here}}, kFirst);
}

// The strings are picked by the result of an opening: 0 for an item, 1 for gold, 2 for a chest
// opened before. "@" comes out as the item name and "#" as the amount, and the line break comes
// out followed by three bytes of value 2.
void Messages(QvTestRom& rom) {
  QvTestChestMessagePut(rom, 0, 0x1000, QvTestChestText("Found @!"));
  QvTestChestMessagePut(rom, 1, 0x1100, QvTestChestText("Found # gold."));
  QvTestChestMessagePut(rom, 2, 0x1200, QvTestChestText("\nEmpty."));
}

// Starts a test with the pad driving the lead, no window up and a walk image in place, which is
// the state in which a chest can open. A test calls Put before Open, since Put is what gives the
// engine its ROM.
class ChestFixture : public testing::Test {
 protected:
  QvTestNotes notes;
  QvTestRom rom = QvTestRomMake();
  QvTestState s;
  QvWram* w = nullptr;
  QvFieldScene scene{};

  void SetUp() override {
    QvFieldEngineReset();
    QvVmRoutesDefaults(QvVmRoutesGet());
    QvVmTraceTestReset();
    QvFieldInputTestReset();
    QvFieldChestOpenTestReset();
    QvFieldChestRecordsTestReset();
    QvFieldChestMessageTestReset();
    const QvFieldChestHooks hooks{nullptr, ItemName};
    QvFieldChestHooksSet(&hooks);
    Messages(rom);
    s = QvTestStateHalting();
    // A fatal failure in SetUp makes googletest skip the test body, so the tests can use s and w
    // without checking them.
    ASSERT_NE(s, nullptr);
    w = s->wram;
    // $011F and $0129 gate every opening: with $011F at 0, or $0129 not 0, Open returns -1.
    QvWramWrite8(w, 0x7E011F, 1);  // the pad drives the lead
    QvWramWrite8(w, 0x7E0129, 0);
    // The outcome tests expect this value again at $012E once the window is up.
    QvWramWrite8(w, 0x7E0197, 0x04);
    scene.state = s.get();
    // A width of 16 gives the column mask 15; one test widens the map to 20 to get the mask 31.
    scene.collisionWidth = 16;
    scene.collisionHeight = 14;
    // The lead's walk step keeps the image that holds the host's chest flag.
    double x = 0, y = 0;
    // A step with no movement and null inputs is enough to make the walk image exist. Without it a
    // chest still opens, but no tile request can be raised.
    QvFieldLeadStep(nullptr, nullptr, 0, nullptr, &x, &y, 0, 0, 0, 0, nullptr, nullptr);
    ASSERT_NE(QvFieldLeadStepImage(), nullptr);
  }
  // The engine reads the fixture's ROM buffer in place, so it has to let go of it before the
  // buffer is destroyed with the fixture.
  void TearDown() override {
    QvFieldRomSet(nullptr, 0);
    QvFieldChestHooksSet(nullptr);
  }

  void Put(const std::vector<QvTestChestRecord>& here) {
    Records(rom, here);
    QvFieldRomSet(rom.data(), int32_t(rom.size()));
  }
  // The lead on tile (column, row), where the game's feet stand.
  int Open(int column, int row, int facing) {
    // 15.9375 pixels are 255 sixteenths, the last position inside a tile of 256 sixteenths. Tile
    // (6, 5) becomes x = 104 and y = 95.9375, and the high byte of the y word is still 5.
    return QvFieldChestOpen(&scene, kLoc, 16.0 * column + 8, 16.0 * row + 15.9375, facing);
  }
  std::string Message() const { return QvFieldChestMessageText(nullptr); }
  // The treasure flags sit at the start of bank $7F, image offset 0x10000.
  int Flag(int number) const { return QvFieldChestOpened(w->bytes + 0x10000, number); }
  // The host's next frame: the tile of $015D/$015E turned when the flag is up.
  int NextFrame() {
    // -2 is this helper's own value for "no request", kept apart from the -1 that
    // QvFieldChestTileOpen returns when it turns nothing.
    if (!QvFieldChestRequestTake()) return -2;
    // The row goes in the high byte and the column in the low one, the same layout as a record's
    // position: tile (6, 4) is 0x0406.
    return QvFieldChestTileOpen(w, QvWramRead8(w, 0x7E015E) << 8 | QvWramRead8(w, 0x7E015D));
  }
};

// ---- Opening: what each kind of chest leaves ----

struct OutcomeCase {
  const char* name;
  // Bit 15 makes it gold, and the low fifteen bits are doubled: 0x8032 gives 0x32 * 2 = 100. Bit
  // 15 wins over bit 14, as 0xFFFF shows. With both clear the payload is an item id.
  uint16_t payload;
  // Runs after the common setup, so a case can override any byte written there; null means no
  // change.
  std::function<void(QvWram*)> before;
  int result;
  const char* message;
  uint16_t word0200;  // $0200/$0201
  uint32_t gold;
  uint8_t slot0Id, slot0Count;
  uint8_t tile;  // the chest tile a frame later
};

class ChestOutcome : public ChestFixture, public testing::WithParamInterface<OutcomeCase> {};

TEST_P(ChestOutcome, LeavesTheBagGoldFlagsWindowBytesMessageAndTile) {
  const OutcomeCase& c = GetParam();
  Put({{0x0406, c.payload}});
  // An already opened chest must leave this pattern in place, while a fresh one replaces it with
  // the item id or the amount.
  QvWramWrite16(w, 0x7E0200, 0xA5A5);
  // 0x41 becoming 0x61 shows that bit 5 is set and the other bits are kept.
  QvWramWrite8(w, 0x7E0154, 0x41);
  // Filled with a non-zero value because three of these bytes must be cleared and $012A must take
  // the result.
  for (uint32_t a : {0x7E0130u, 0x7E0132u, 0x7E02A1u, 0x7E012Au}) QvWramWrite8(w, a, 0x77);
  // The closed chest tile directly above the lead, who stands on (6, 5).
  QvWramWrite8(w, 0x7E3000 + 0x0406, 254);
  QvWramWrite16(w, 0x7E015D, 0xEEEE);
  GoldSet(w, 1000);
  if (c.before) c.before(w);
  // Has to be read before Open, which sets the flag; afterwards the two kinds of case could not be
  // told apart.
  const bool wasOpen = Flag(7);

  EXPECT_EQ(Open(6, 5, 0), c.result);
  EXPECT_EQ(Message(), c.message);
  EXPECT_EQ(QvFieldChestMessageCount(), 1u);
  EXPECT_EQ(QvFieldChestMessageWaiting(), 1);
  EXPECT_EQ(QvWramRead16(w, 0x7E0200), c.word0200);
  EXPECT_EQ(Gold(w), c.gold);
  EXPECT_EQ(QvWramRead8(w, 0x7E2400), c.slot0Id);
  EXPECT_EQ(QvWramRead8(w, 0x7E2500), c.slot0Count);
  EXPECT_EQ(Flag(7), 1);
  // The neighbouring chest's flag lies in the next byte and must stay clear.
  EXPECT_EQ(Flag(8), 0);
  // The window's bytes.
  EXPECT_EQ(QvWramRead8(w, 0x7E0154), 0x61);
  EXPECT_EQ(QvWramRead8(w, 0x7E012E), 0x04);
  EXPECT_EQ(QvWramRead8(w, 0x7E012A), uint8_t(c.result));
  EXPECT_EQ(QvWramRead8(w, 0x7E0129), 1);
  for (uint32_t a : {0x7E0130u, 0x7E0132u, 0x7E02A1u}) EXPECT_EQ(QvWramRead8(w, a), 0) << std::hex << a;
  // A chest opened before raises no request and names no tile.
  if (wasOpen) {
    EXPECT_EQ(QvFieldChestRequested(), 0);
    EXPECT_EQ(QvWramRead16(w, 0x7E015D), 0xEEEE);
    EXPECT_EQ(NextFrame(), -2);
  } else {
    EXPECT_EQ(QvWramRead8(w, 0x7E015D), 6);
    EXPECT_EQ(QvWramRead8(w, 0x7E015E), 4);
    // A result of 0 means tile 254 was still closed at this point, so the opening had left the map
    // alone.
    EXPECT_EQ(NextFrame(), 0);
    EXPECT_EQ(QvWramRead8(w, 0x7E0161), 0);
  }
  EXPECT_EQ(QvWramRead8(w, 0x7E3000 + 0x0406), c.tile);
}

// The ids run from 100 to 199 and repeat, so no slot is free and none holds item 18. Slot 0 keeps
// id 100 with a count of 3.
void FullBag(QvWram* w) {
  for (uint32_t i = 0; i < 256; i++) {
    QvWramWrite8(w, 0x7E2400 + i, 100 + (i % 100));
    QvWramWrite8(w, 0x7E2500 + i, 3);
  }
}

// Limits cut what is added, not what is announced. Payload 0x8100 is 512 gold, and 0x98FF00 +
// 0x200 = 0x990100 is held to 0x98FFFF, yet the message still says 512. In the same way a full
// stack or bag loses the item while the message names it and the flag is set.
INSTANTIATE_TEST_SUITE_P(
    Chests, ChestOutcome,
    testing::Values(
        OutcomeCase{"ItemGoesToTheFirstFreeSlot", 0x0012, nullptr, 0, "Found Tonic!", 0x0012, 1000, 18, 1, 255},
        OutcomeCase{"ItemJoinsItsSlot", 0x0012,
                    [](QvWram* w) {
                      QvWramWrite8(w, 0x7E2400, 18);
                      QvWramWrite8(w, 0x7E2500, 4);
                    },
                    0, "Found Tonic!", 0x0012, 1000, 18, 5, 255},
        OutcomeCase{"GoldIsTwiceThePayload", 0x8032, nullptr, 1, "Found 100 gold.", 0x0064, 1100, 0, 0, 255},
        OutcomeCase{"GoldOfAllFifteenBitsAddsSixtyFiveThousandFiveHundredThirtyFour", 0xFFFF, nullptr, 1,
                    "Found 65534 gold.", 0xFFFE, 1000 + 65534, 0, 0, 255},
        OutcomeCase{"GoldStopsAtTheCap", 0x8100, [](QvWram* w) { GoldSet(w, 0x98FF00); }, 1, "Found 512 gold.",
                    0x0200, 0x98FFFF, 0, 0, 255},
        OutcomeCase{"AnOpenedChestIsEmptyAndAddsNothing", 0x0012,
                    [](QvWram* w) { QvWramWrite8(w, 0x7F0001, 0x80); }, 2, "\n\2\2\2Empty.", 0xA5A5, 1000, 0, 0, 254},
        OutcomeCase{"AFullStackLosesTheItemButOpens", 0x0012,
                    [](QvWram* w) {
                      // 99 is the most a stack takes, so the count stays there.
                      QvWramWrite8(w, 0x7E2400, 18);
                      QvWramWrite8(w, 0x7E2500, 99);
                    },
                    0, "Found Tonic!", 0x0012, 1000, 18, 99, 255},
        OutcomeCase{"AFullBagLosesTheItemButOpens", 0x0012, FullBag, 0, "Found Tonic!", 0x0012, 1000, 100, 3, 255},
        // Item ids 256-511 keep bit 8 in $0201 but are not added.
        OutcomeCase{"AnItemAbove255IsNotAdded", 0x0128, nullptr, 0, "Found !", 0x0128, 1000, 0, 0, 255}),
    [](const testing::TestParamInfo<OutcomeCase>& i) { return std::string(i.param.name); });

TEST_F(ChestFixture, TheSecondOpeningOfAChestFindsItEmpty) {
  Put({{0x0406, 0x0012}});
  // The second kind of closed chest tile. It turns to 225, and NextFrame reports it as 1 where 254
  // gives 0.
  QvWramWrite8(w, 0x7E3000 + 0x0406, 224);
  ASSERT_EQ(Open(6, 5, 0), 0);
  EXPECT_EQ(NextFrame(), 1);
  EXPECT_EQ(QvWramRead8(w, 0x7E3000 + 0x0406), 225);
  EXPECT_EQ(QvWramRead8(w, 0x7E0161), 1);
  // NextFrame has already taken the tile request; this also ends the waiting state of the first
  // message.
  QvFieldChestRequestsClear();
  QvWramWrite8(w, 0x7E0129, 0);  // the window has closed
  EXPECT_EQ(Open(6, 5, 0), 2);
  EXPECT_EQ(Message(), "\n\2\2\2Empty.");
  EXPECT_EQ(QvFieldChestMessageCount(), 2u);
  EXPECT_EQ(QvWramRead8(w, 0x7E2500), 1);
  EXPECT_EQ(QvFieldChestRequested(), 0);
}

// With bit 14 set and bit 15 clear the flag is set and the tile request raised, but no window,
// message or item follows. The result is -1 all the same, so a caller cannot take -1 to mean that
// nothing changed.
TEST_F(ChestFixture, AChestOfBitFourteenIsMarkedButOpensNothing) {
  Put({{0x0406, 0x4012}});
  QvWramWrite8(w, 0x7E0154, 0x01);
  QvWramWrite16(w, 0x7E0200, 0xA5A5);
  EXPECT_EQ(Open(6, 5, 0), -1);
  EXPECT_EQ(Flag(7), 1);
  EXPECT_EQ(QvFieldChestRequested(), 1);
  EXPECT_EQ(QvWramRead8(w, 0x7E015D), 6);
  EXPECT_EQ(QvWramRead8(w, 0x7E015E), 4);
  EXPECT_EQ(QvWramRead8(w, 0x7E0129), 0);
  EXPECT_EQ(QvWramRead8(w, 0x7E0154), 0x01);
  EXPECT_EQ(QvWramRead16(w, 0x7E0200), 0xA5A5);
  EXPECT_EQ(QvWramRead8(w, 0x7E2400), 0);
  EXPECT_EQ(QvFieldChestMessageCount(), 0u);
  EXPECT_EQ(QvFieldChestMessageWaiting(), 0);
}

// ---- Which tile the lead faces ----

struct FaceCase {
  const char* name;
  std::vector<QvTestChestRecord> records;
  int facing;
  int result;
  // 0xEE in both means that no tile was named, because the test fills the two bytes with it
  // beforehand.
  uint8_t column, row;  // $015D/$015E
};

class ChestFacing : public ChestFixture, public testing::WithParamInterface<FaceCase> {};

TEST_P(ChestFacing, OpensTheFirstCandidateWithAChest) {
  const FaceCase& c = GetParam();
  Put(c.records);
  QvWramWrite16(w, 0x7E015D, 0xEEEE);
  EXPECT_EQ(Open(6, 5, c.facing), c.result);
  EXPECT_EQ(QvWramRead8(w, 0x7E015D), c.column);
  EXPECT_EQ(QvWramRead8(w, 0x7E015E), c.row);
}

// The lead stands on (6, 5). Facing up tries 0x0406 and then 0x0306; facing down tries 0x0606
// alone. In the first case the farther chest comes first in the table, so the nearer one wins by
// candidate order and not by record order. Facing 7 is 7 & 3 = 3, right.
INSTANTIATE_TEST_SUITE_P(
    Chests, ChestFacing,
    testing::Values(FaceCase{"UpTakesTheTileAbove", {{0x0306, 0x0028}, {0x0406, 0x0012}}, 0, 0, 6, 4},
                    FaceCase{"UpTakesTwoRowsUpOnlyWhenTheTileAboveHasNoChest", {{0x0306, 0x8001}}, 0, 1, 6, 3},
                    FaceCase{"UpLooksNoFurtherThanTwoRows", {{0x0206, 0x0012}}, 0, -1, 0xEE, 0xEE},
                    FaceCase{"DownTakesOnlyTheTileBelow", {{0x0706, 0x0012}}, 1, -1, 0xEE, 0xEE},
                    FaceCase{"Down", {{0x0606, 0x0012}}, 1, 0, 6, 6},
                    FaceCase{"Left", {{0x0505, 0x0012}}, 2, 0, 5, 5},
                    FaceCase{"Right", {{0x0507, 0x0012}}, 3, 0, 7, 5},
                    FaceCase{"FacingIsTakenAndThree", {{0x0507, 0x0012}}, 7, 0, 7, 5},
                    FaceCase{"TheLeadsOwnTileIsNoCandidate", {{0x0506, 0x0012}}, 0, -1, 0xEE, 0xEE}),
    [](const testing::TestParamInfo<FaceCase>& i) { return std::string(i.param.name); });

TEST_F(ChestFixture, AChestOutsideTheMapsMaskIsNotFound) {
  // Column 20 lies outside the mask 15 of a 16-wide map, inside the mask 31
  // of a 20-wide one.
  Put({{0x0514, 0x0012}});
  EXPECT_EQ(Open(19, 5, 3), -1);
  EXPECT_EQ(Flag(7), 0);
  // Only the width changes between the two calls, and the first left the flag clear, so the same
  // chest can still open.
  scene.collisionWidth = 20;
  EXPECT_EQ(Open(19, 5, 3), 0);
  EXPECT_EQ(QvWramRead8(w, 0x7E015D), 20);
}

TEST_F(ChestFixture, TheTileIsTheHighByteOfTheSixteenthPixelWord) {
  Put({{0x0406, 0x0012}});
  // x = 111.99 is 1791 sixteenths, tile 6; y = 80 is 1280, tile 5.
  EXPECT_EQ(QvFieldChestOpen(&scene, kLoc, 111.99, 80.0, 0), 0);
}

TEST_F(ChestFixture, ANegativeCoordinateIsTruncatedTowardZero) {
  // x = -0.01 is -0.16 sixteenths, truncated to 0: tile 0, so facing right
  // takes column 1 (rounding down would give tile 255 and column 0).
  Put({{0x0501, 0x0012}, {0x0500, 0x0028}});
  EXPECT_EQ(QvFieldChestOpen(&scene, kLoc, -0.01, 16.0 * 5 + 8, 3), 0);
  EXPECT_EQ(QvWramRead8(w, 0x7E015D), 1);
  // Item 18 comes from the record at column 1; the decoy at column 0 holds item 40.
  EXPECT_EQ(QvWramRead8(w, 0x7E2400), 18);
}

TEST_F(ChestFixture, TheMessageBufferHoldsNinetyFiveCharactersAndItsZero) {
  Put({{0x0406, 0x0012}});
  // 0xA0 is the letter A, and 120 of them overrun the buffer. The string is written after Put and
  // still takes effect, because the engine reads this same ROM buffer.
  QvTestChestMessagePut(rom, 0, 0x1000, std::vector<uint8_t>(120, 0xA0));
  ASSERT_EQ(Open(6, 5, 0), 0);
  int32_t len = 0;
  const char* text = QvFieldChestMessageText(&len);
  EXPECT_EQ(len, kQvChestMessageMax - 1);
  EXPECT_EQ(std::string(text), std::string(size_t(kQvChestMessageMax - 1), 'A'));
}

TEST_F(ChestFixture, NegativeAndHugeCoordinatesFindNoChestAndTouchNothing) {
  Put({{0x0406, 0x0012}});
  // Converting 1e30 or NaN to an integer type is undefined in C++, so such values have to be dealt
  // with before the cast to a tile.
  for (double v : {-1.0, -1e30, 1e30, std::nan("")}) {
    EXPECT_EQ(QvFieldChestOpen(&scene, kLoc, v, v, 0), -1) << v;
  }
  EXPECT_EQ(Flag(7), 0);
}

// ---- When nothing opens ----

TEST_F(ChestFixture, NothingOpensWhileTheWindowIsUpOrThePadDoesNotDriveTheLead) {
  Put({{0x0406, 0x0012}});
  // A value other than the 1 that an opening writes blocks as well.
  QvWramWrite8(w, 0x7E0129, 6);
  EXPECT_EQ(Open(6, 5, 0), -1);
  QvWramWrite8(w, 0x7E0129, 0);
  QvWramWrite8(w, 0x7E011F, 0);
  EXPECT_EQ(Open(6, 5, 0), -1);
  EXPECT_EQ(Flag(7), 0);
  EXPECT_EQ(QvFieldChestMessageCount(), 0u);
  EXPECT_EQ(QvWramRead8(w, 0x7E2400), 0);
}

TEST_F(ChestFixture, NothingOpensWithoutARecordStateImageOrRecords) {
  Put({{0x0406, 0x0012}});
  // 104 and 95 are 0x680 and 0x5F0 in sixteenths, tile (6, 5), so the chest above would open if
  // the other arguments were in order.
  EXPECT_EQ(QvFieldChestOpen(nullptr, kLoc, 104, 95, 0), -1);
  QvFieldScene bare{};
  EXPECT_EQ(QvFieldChestOpen(&bare, kLoc, 104, 95, 0), -1);
  // The image is put back before the later cases, so that each of them fails for its own reason.
  QvWram* image = s->wram;
  s->wram = nullptr;
  EXPECT_EQ(QvFieldChestOpen(&scene, kLoc, 104, 95, 0), -1);
  s->wram = image;
  EXPECT_EQ(QvFieldChestOpen(&scene, kLoc + 1, 104, 95, 0), -1);
  EXPECT_EQ(QvFieldChestOpen(&scene, 512, 104, 95, 0), -1);
  QvFieldRomSet(nullptr, 0);
  EXPECT_EQ(QvFieldChestOpen(&scene, kLoc, 104, 95, 0), -1);
  EXPECT_EQ(Flag(7), 0);
}

TEST_F(ChestFixture, WithoutTheWalkImageTheChestOpensAndSaysNoRequestIsRaised) {
  Put({{0x0406, 0x0012}, {0x0506, 0x0012}});
  // Drops the walk image made in SetUp, which leaves the tile request nowhere to go.
  QvFieldInputTestReset();
  EXPECT_EQ(Open(6, 5, 0), 0);
  QvWramWrite8(w, 0x7E0129, 0);
  // From (6, 4) facing down, the candidate is (6, 5), the second record. Two openings without a
  // walk image give one note between them.
  EXPECT_EQ(Open(6, 4, 1), 0);
  EXPECT_EQ(QvFieldChestRequested(), 0);
  EXPECT_EQ(notes.Count("[field] chest: the lead has not stepped yet, so no chest tile request is raised\n"), 1);
  QvFieldChestRequestsClear();  // nothing to clear in the walk image
  EXPECT_EQ(QvFieldChestMessageWaiting(), 0);
}

TEST_F(ChestFixture, ClearingTheRequestsKeepsTheWalkFlagsOtherBits) {
  Put({{0x0406, 0x0012}});
  QvWram* p = QvFieldLeadStepImage();
  QvWramWrite8(p, 0x7E0117, 0x81);
  ASSERT_EQ(Open(6, 5, 0), 0);
  // The request is bit 1: 0x81 | 0x02 is 0x83. Clearing it must give back 0x81, since the walk
  // keeps other flags in the same byte.
  EXPECT_EQ(QvWramRead8(p, 0x7E0117), 0x83);
  QvFieldChestRequestsClear();
  EXPECT_EQ(QvWramRead8(p, 0x7E0117), 0x81);
  EXPECT_EQ(QvFieldChestRequested(), 0);
  EXPECT_EQ(QvFieldChestMessageWaiting(), 0);
  EXPECT_EQ(Message(), "Found Tonic!");  // the text stays for a host that reads it late
}

TEST_F(ChestFixture, TheHostTakesTheTileRequestOnceAndLeavesTheMessageWaiting) {
  Put({{0x0406, 0x0012}});
  QvWram* p = QvFieldLeadStepImage();
  QvWramWrite8(p, 0x7E0117, 0x10);  // the walk's door trigger
  ASSERT_EQ(Open(6, 5, 0), 0);
  // Taking the request also clears it, so a second call gives 0 and the tile is not turned twice.
  // The waiting message is separate state, ended by QvFieldChestMessageTaken or
  // QvFieldChestRequestsClear.
  EXPECT_EQ(QvFieldChestRequestTake(), 1);
  EXPECT_EQ(QvWramRead8(p, 0x7E0117), 0x10);
  EXPECT_EQ(QvFieldChestRequestTake(), 0);
  EXPECT_EQ(QvFieldChestMessageWaiting(), 1);
}

TEST_F(ChestFixture, TheHostTakesTheMessage) {
  Put({{0x0406, 0x0012}});
  ASSERT_EQ(Open(6, 5, 0), 0);
  int32_t len = 0;
  EXPECT_STREQ(QvFieldChestMessageText(&len), "Found Tonic!");
  // Twelve characters without the ending zero: the five spaces that pad the hook's name have been
  // trimmed.
  EXPECT_EQ(len, 12);
  QvFieldChestMessageTaken();
  EXPECT_EQ(QvFieldChestMessageWaiting(), 0);
}

TEST_F(ChestFixture, WithoutMessageStringsTheWindowOpensOnAnEmptyMessage) {
  Put({{0x0406, 0x0012}, {0x0408, 0x0028}});
  ASSERT_EQ(Open(6, 5, 0), 0);
  ASSERT_EQ(Message(), "Found Tonic!");
  QvTestRomPut16(rom, 0x1EFF00, 0x8000);  // kind 0's string is now empty
  QvWramWrite8(w, 0x7E0129, 0);
  EXPECT_EQ(Open(8, 5, 0), 0);
  // Starts at -1 so that the 0 checked below must come from the call.
  int32_t len = -1;
  EXPECT_STREQ(QvFieldChestMessageText(&len), "");  // not the last chest's text
  EXPECT_EQ(len, 0);
  EXPECT_EQ(QvFieldChestMessageWaiting(), 1);
  EXPECT_EQ(QvWramRead8(w, 0x7E0129), 1);
  EXPECT_EQ(QvWramRead8(w, 0x7E2401), 40);
}

// ---- Debug lines ----

TEST_F(ChestFixture, DebugLinesNameTheChestOrItsAbsence) {
  QvTestEnv dbg("QV_CHESTDBG", "1");
  Put({{0x0406, 0x0012}, {0x0408, 0x8032}});
  testing::internal::CaptureStdout();
  Open(6, 5, 0);
  QvWramWrite8(w, 0x7E0129, 0);
  Open(6, 5, 0);
  QvWramWrite8(w, 0x7E0129, 0);
  // The facing is logged as given, but only its low two bits choose the tile: 6 & 3 = 2, left. The
  // candidate is (8, 5), while the record lies at (8, 4).
  Open(9, 5, 6);
  const std::string out = testing::internal::GetCapturedStdout();
  // The exact text is compared, so any change of format shows here. The empty chest's message is
  // logged without its line break and the three control bytes that follow it.
  EXPECT_EQ(out,
            "chest: loc 5 tile(6,4) idx 7 payload 0012 -> result 0 item 18 gold 0 msg 'Found Tonic!'\n"
            "chest: loc 5 tile(6,4) idx 7 payload 0012 -> result 2 item 0 gold 0 msg 'Empty.'\n"
            "chest: loc 5 player t(9,5) face 6 -> no chest (2 record(s) here)\n");
}

// ---- Gold and items ----

struct GoldCase {
  uint32_t before;
  int32_t amount;
  uint32_t after;
};

// A positive amount is added and the sum held to 0x98FFFF, which is 10,027,007; an amount of 0 or
// less leaves the total as it was.
TEST(ChestGold, AddsToTheTwentyFourBitTotalUpToTheCap) {
  const GoldCase cases[] = {
      {0, 65534, 65534},
      {0x00FFFF, 1, 0x010000},          // the low word carries into $2C55
      {0x98FFF0, 0x0F, 0x98FFFF},       // exactly the cap
      {0x98FFF0, 0x10, 0x98FFFF},       // $990000 is held to $98FFFF, not 9,999,999
      {0x98FFFF, 1, 0x98FFFF},
      {0x98967F, 0x100, 0x98977F},      // past 9,999,999 but below the cap
      {0, 0x7FFFFFFF, 0x98FFFF},
      {1234, 0, 1234},
      {1234, -5, 1234},
      {0xA00000, 1, 0x98FFFF},          // a total above the cap falls to it
  };
  QvWram* w = QvWramCreate();
  for (const GoldCase& c : cases) {
    GoldSet(w, c.before);
    // $2C56 lies just past the total and must survive, so the high part has to be stored as a
    // single byte.
    QvWramWrite8(w, 0x7E2C56, 0x5A);
    QvFieldGoldAdd(w, c.amount);
    EXPECT_EQ(Gold(w), c.after) << std::hex << c.before << " + " << c.amount;
    EXPECT_EQ(QvWramRead8(w, 0x7E2C56), 0x5A);
  }
  QvFieldGoldAdd(nullptr, 5);
  QvWramFree(w);
}

TEST(ChestItems, OnlyIdsOneTo255GoToTheBag) {
  QvWram* w = QvWramCreate();
  for (uint32_t i = 0; i < 512; i++) QvWramWrite8(w, 0x7E2400 + i, 0);  // ids and counts
  // Cut down to a byte, 256 would become 0, and 511 and -1 would both become 255, a valid id. The
  // range check therefore has to see the full value.
  for (int32_t id : {0, 256, 511, -1}) {
    QvWramWrite16(w, 0x7EAEF7, 0xBEEF);
    QvFieldItemAdd(w, id);
    EXPECT_EQ(QvWramRead8(w, 0x7E2400), 0) << id;
    EXPECT_EQ(QvWramRead16(w, 0x7EAEF7), 0xBEEF) << id;  // the inventory routine was not run
  }
  QvFieldItemAdd(w, 1);
  QvFieldItemAdd(w, 255);
  // The second 255 joins the slot made by the first, so slot 1 ends with a count of 2 and no third
  // slot is used.
  QvFieldItemAdd(w, 255);
  EXPECT_EQ(QvWramRead8(w, 0x7E2400), 1);
  EXPECT_EQ(QvWramRead8(w, 0x7E2401), 255);
  EXPECT_EQ(QvWramRead8(w, 0x7E2501), 2);
  QvFieldItemAdd(nullptr, 3);
  QvWramFree(w);
}

// ---- The chest tile ----

struct TileCase {
  uint8_t tile;
  int result;
  uint8_t after;
  uint8_t byte0161;
};

// An open tile is its closed tile plus 1. $0161 is 0 only for tile 254 and becomes 1 for the
// others, including tiles that are not turned, so the return value is what tells whether anything
// changed.
TEST(ChestTile, TurnsOnlyTheTwoClosedTilesAndSaysWhichSet) {
  const TileCase cases[] = {
      {254, 0, 255, 0}, {224, 1, 225, 1}, {255, -1, 255, 1}, {225, -1, 225, 1}, {0, -1, 0, 1}, {253, -1, 253, 1},
  };
  QvWram* w = QvWramCreate();
  for (const TileCase& c : cases) {
    QvWramWrite8(w, 0x7E3000 + 0x0A0B, c.tile);
    QvWramWrite8(w, 0x7E0161, 0x77);
    EXPECT_EQ(QvFieldChestTileOpen(w, 0x0A0B), c.result) << int(c.tile);
    EXPECT_EQ(QvWramRead8(w, 0x7E3000 + 0x0A0B), c.after) << int(c.tile);
    EXPECT_EQ(QvWramRead8(w, 0x7E0161), c.byte0161) << int(c.tile);
  }
  QvWramFree(w);
}

TEST(ChestTile, APositionOutsideTheMapWordWritesNothing) {
  QvWram* w = QvWramCreate();
  QvWramWrite8(w, 0x7E0161, 0x77);
  QvWramWrite8(w, 0x7E2FFF, 254);  // where $3000 - 1 would land
  // Positions run from 0 to 0xFFFF. One outside that range leaves $0161 alone too, unlike a valid
  // position without a closed chest, which sets it.
  EXPECT_EQ(QvFieldChestTileOpen(w, -1), -1);
  EXPECT_EQ(QvFieldChestTileOpen(w, 0x10000), -1);
  EXPECT_EQ(QvWramRead8(w, 0x7E2FFF), 254);
  EXPECT_EQ(QvWramRead8(w, 0x7E0161), 0x77);
  EXPECT_EQ(QvFieldChestTileOpen(nullptr, 0x0101), -1);
  // The last map word reaches into bank $7F.
  QvWramWrite8(w, 0x7E3000 + 0xFFFF, 224);
  // 0x7E3000 + 0xFFFF is 0x7F2FFF, so the address has to carry into the next bank and not wrap
  // inside $7E.
  EXPECT_EQ(QvFieldChestTileOpen(w, 0xFFFF), 1);
  EXPECT_EQ(QvWramRead8(w, 0x7F2FFF), 225);
  QvWramFree(w);
}

// ---- Marking a location's chests after a load ----

class ChestMark : public testing::Test {
 protected:
  QvTestRom rom = QvTestRomMake();
  QvWram* w = nullptr;
  // Points into the image of w, so it is good only until TearDown frees that image.
  uint8_t* flags = nullptr;

  void SetUp() override {
    QvFieldEngineReset();
    QvFieldChestRecordsTestReset();
    w = QvWramCreate();
    flags = w->bytes + 0x10000;
    // These bytes hold the width and height less one, and the width byte also masks a record's
    // column: 20 & 15 = 4.
    QvWramWrite8(w, 0x7E1D1E, 15);  // a 16 x 16 location
    QvWramWrite8(w, 0x7E1D1F, 15);
  }
  void TearDown() override {
    QvFieldRomSet(nullptr, 0);
    QvWramFree(w);
  }
  void Put(const std::vector<QvTestChestRecord>& here) {
    Records(rom, here);
    QvFieldRomSet(rom.data(), int32_t(rom.size()));
  }
  // Both tables share the 256-byte rows of the map: tile numbers start at $3000 and properties
  // 0xC0 bytes further on. Bit 0 of the properties tells the upper tile set from the lower one,
  // and only chests in the upper set are turned.
  void Tile(uint32_t pos, uint8_t tile, uint8_t props) {
    QvWramWrite8(w, 0x7E3000 + pos, tile);
    QvWramWrite8(w, 0x7E30C0 + pos, props);
  }
  // A cell holds the index of the chest's record within its location, or 0x80 where there is no
  // chest.
  uint8_t ChestMap(uint32_t row, uint32_t col) const { return QvWramRead8(w, 0x7E70C0 + 256 * row + col); }
};

TEST_F(ChestMark, FillsTheChestMapAndOpensTheFlaggedChestsOfTheUpperSet) {
  Put({{0x0406, 0x0012},    // 7: flagged, 254 -> 255
       {0x0102, 0x0012},    // 8: flagged, 224 -> 225
       {0x0203, 0x0012},    // 9: not flagged
       {0x0304, 0x0012},    // 10: flagged, lower tile set
       {0x0305, 0x0012},    // 11: flagged, another tile
       {0x0914, 0x0012}});  // 12: column 20 masked to 4
  // The old contents differ from both 0x80 and the indexes, so each value checked later must have
  // been written by the call.
  for (uint32_t r = 0; r < 64; r++)
    for (uint32_t c = 0; c < 64; c++) QvWramWrite8(w, 0x7E70C0 + 256 * r + c, 0x33);
  QvWramWrite8(w, 0x7E70C0 + 0x40, 0x33);  // the next table's bytes of row 0
  Tile(0x0406, 254, 0x01);
  Tile(0x0102, 224, 0x03);
  Tile(0x0203, 254, 0x01);
  Tile(0x0304, 254, 0x00);
  Tile(0x0305, 200, 0x01);
  Tile(0x0904, 254, 0x01);
  flags[1] = 0x80;  // 7
  // 0x1D is bits 0, 2, 3 and 4. Bit 1, for chest 9, stays clear.
  flags[2] = 0x1D;  // 8, 10, 11, 12

  // The result counts the tiles turned, not the flags found. Five of the six chests are flagged,
  // but chest 10 is in the lower set and chest 11 stands on tile 200, which leaves 3.
  EXPECT_EQ(QvFieldChestsMark(w, flags, kLoc), 3);
  EXPECT_EQ(QvWramRead8(w, 0x7E3000 + 0x0406), 255);
  EXPECT_EQ(QvWramRead8(w, 0x7E3000 + 0x0102), 225);
  EXPECT_EQ(QvWramRead8(w, 0x7E3000 + 0x0203), 254);
  EXPECT_EQ(QvWramRead8(w, 0x7E3000 + 0x0304), 254);
  EXPECT_EQ(QvWramRead8(w, 0x7E3000 + 0x0305), 200);
  EXPECT_EQ(QvWramRead8(w, 0x7E3000 + 0x0904), 255);
  EXPECT_EQ(ChestMap(4, 6), 0);
  EXPECT_EQ(ChestMap(1, 2), 1);
  // Chest 9 is not flagged and still gets its index, because the chest map lists closed and opened
  // chests alike.
  EXPECT_EQ(ChestMap(2, 3), 2);
  EXPECT_EQ(ChestMap(3, 4), 3);
  EXPECT_EQ(ChestMap(3, 5), 4);
  // The record names column 20, and the masked column 4 is where both the index and the turned
  // tile end up; column 20 keeps 0x80.
  EXPECT_EQ(ChestMap(9, 4), 5);
  EXPECT_EQ(ChestMap(9, 20), 0x80);
  EXPECT_EQ(ChestMap(0, 0), 0x80);
  EXPECT_EQ(ChestMap(63, 63), 0x80);
  EXPECT_EQ(QvWramRead8(w, 0x7E70C0 + 0x40), 0x33);
  EXPECT_EQ(flags[1], 0x80);  // the flags are only read
}

TEST_F(ChestMark, ALocationWithoutChestsStillClearsTheChestMap) {
  Put({});
  // 0 would read as the location's first record, so an old value left here would show a chest that
  // is not there.
  QvWramWrite8(w, 0x7E70C0 + 256 * 7 + 7, 0);
  EXPECT_EQ(QvFieldChestsMark(w, flags, kLoc), 0);
  EXPECT_EQ(ChestMap(7, 7), 0x80);
}

TEST_F(ChestMark, OnlyTheFirstSixteenRecordsAreMarked) {
  std::vector<QvTestChestRecord> many;
  for (uint16_t k = 0; k < 18; k++) many.push_back({uint16_t(0x0500 + k), 0x0012});
  Put(many);
  // With a mask of 63, columns 16 and 17 stay apart from columns 0 and 1.
  QvWramWrite8(w, 0x7E1D1E, 63);  // a seventeenth record would land on column 16
  for (uint32_t k = 0; k < 18; k++) Tile(0x0500 + k, 254, 0x01);
  // Bytes 1 to 64 hold the flags of all 512 chest numbers.
  memset(flags + 1, 0xFF, 64);
  EXPECT_EQ(QvFieldChestsMark(w, flags, kLoc), 16);
  EXPECT_EQ(ChestMap(5, 15), 15);
  EXPECT_EQ(ChestMap(5, 16), 0x80);
  EXPECT_EQ(QvWramRead8(w, 0x7E3000 + 0x0510), 254);
}

TEST_F(ChestMark, NullImageOrFlagsMarkNothing) {
  Put({{0x0406, 0x0012}});
  // With a null argument the chest map is not cleared either, unlike a location that merely has no
  // records.
  QvWramWrite8(w, 0x7E70C0, 0x33);
  EXPECT_EQ(QvFieldChestsMark(nullptr, flags, kLoc), 0);
  EXPECT_EQ(QvFieldChestsMark(w, nullptr, kLoc), 0);
  EXPECT_EQ(QvWramRead8(w, 0x7E70C0), 0x33);
}

TEST_F(ChestMark, DebugLineNamesEachTileTurned) {
  QvTestEnv dbg("QV_CHESTDBG", "1");
  Put({{0x0406, 0x0012}, {0x0102, 0x0012}});
  Tile(0x0406, 254, 0x01);
  Tile(0x0102, 224, 0x01);
  // The flags go by chest number, 7 and 8 here, while the debug line counts records within the
  // location, 0 and 1.
  flags[1] = 0x80;
  flags[2] = 0x01;
  testing::internal::CaptureStdout();
  QvFieldChestsMark(w, flags, kLoc);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "chestload: loc 5 record 0 tile 0406 opened wram FE -> FF\n"
            "chestload: loc 5 record 1 tile 0102 opened wram E0 -> E1\n");
}

// Joins the two halves: Open writes the treasure flag into bank $7F, and QvFieldChestsMark reads
// it back from the same bytes.
TEST_F(ChestFixture, AnOpenedChestIsMarkedOpenAgainOnTheNextLoad) {
  Put({{0x0406, 0x0012}});
  QvWramWrite8(w, 0x7E1D1E, 15);
  QvWramWrite8(w, 0x7E1D1F, 15);
  QvWramWrite8(w, 0x7E3000 + 0x0406, 254);
  QvWramWrite8(w, 0x7E30C0 + 0x0406, 0x01);
  ASSERT_EQ(Open(6, 5, 0), 0);
  // The location loads again with its tile closed; the flag survives.
  QvWramWrite8(w, 0x7E3000 + 0x0406, 254);
  EXPECT_EQ(QvFieldChestsMark(w, w->bytes + 0x10000, kLoc), 1);
  EXPECT_EQ(QvWramRead8(w, 0x7E3000 + 0x0406), 255);
  EXPECT_EQ(QvWramRead8(w, 0x7E70C0 + 0x0406), 0);
}

// The standard synthetic location has two chests, number 4 at (4, 3) and
// number 5 (32 gold) at (6, 5); its map is made to hold closed chest tiles
// there, in the upper tile set as its property run has it.
TEST(ChestLoad, MarkingAfterARealLoadAndAnOpeningTurnTheTiles) {
  QvTestNotes notes;
  QvTestFieldLocation loc = QvTestFieldLocationStandard();
  // Cells are stored row by row, 16 to a row, so (4, 3) is index 52 and (6, 5) is index 86.
  loc.map.layers[0][3 * 16 + 4] = 254;
  loc.map.layers[0][5 * 16 + 6] = 224;
  auto world = QvTestFieldWorldOpen(loc);
  // This is the engine's own image, which the reloaded state must share; the test does not free
  // it.
  QvWram* w = QvWramGet();
  QvWramWrite8(w, 0x7F0001, 0x10);  // chest 4 was opened before
  ASSERT_EQ(QvTestFieldWorldReload(*world, loc.location), 1);
  ASSERT_EQ(world->State()->wram, w);
  QvFieldChestRecordsTestReset();
  EXPECT_EQ(QvFieldChestsMark(w, w->bytes + 0x10000, loc.location), 1);
  EXPECT_EQ(QvWramRead8(w, 0x7E3000 + 0x0304), 255);
  EXPECT_EQ(QvWramRead8(w, 0x7E3000 + 0x0506), 224);
  EXPECT_EQ(QvWramRead8(w, 0x7E70C0 + 0x0304), 0);
  EXPECT_EQ(QvWramRead8(w, 0x7E70C0 + 0x0506), 1);
  EXPECT_EQ(QvWramRead8(w, 0x7E70C0 + 0x0505), 0x80);

  QvFieldInputTestReset();
  QvFieldChestOpenTestReset();
  // The lead stands on (6, 6), one tile below the second chest, and faces up.
  double x = 6 * 16 + 8, y = 6 * 16 + 15.9375;
  QvFieldLeadStep(nullptr, nullptr, 0, nullptr, &x, &y, 0, 0, 0, 0, nullptr, nullptr);
  // Taken before the opening so that the check is on the gain and not on whatever total the image
  // held.
  const uint32_t gold = QvWramRead16(w, 0x7E2C53) | uint32_t(QvWramRead8(w, 0x7E2C55)) << 16;
  EXPECT_EQ(QvFieldChestOpen(&world->record, loc.location, x, y, 0), 1);
  EXPECT_EQ(QvWramRead16(w, 0x7E2C53) | uint32_t(QvWramRead8(w, 0x7E2C55)) << 16, gold + 32);
  // Chest 5's bit 0x20 joins the 0x10 of chest 4, which must not be lost.
  EXPECT_EQ(QvWramRead8(w, 0x7F0001), 0x30);
  ASSERT_EQ(QvFieldChestRequested(), 1);
  EXPECT_EQ(QvFieldChestTileOpen(w, QvWramRead8(w, 0x7E015E) << 8 | QvWramRead8(w, 0x7E015D)), 1);
  EXPECT_EQ(QvWramRead8(w, 0x7E3000 + 0x0506), 225);
}

// ---- Treasure flags ----

TEST(ChestFlags, MarkAndTestTheSameBitAndIgnoreNegativeNumbersAndNullFlags) {
  // Chest n is bit n % 8 of byte 1 + n / 8, with the number wrapped at 512. Chest 511 is bit 7 of
  // byte 64, so bytes 0 and 65 lie just outside the flags and must stay 0.
  uint8_t flags[66] = {};
  for (int32_t k : {0, 7, 8, 511}) {
    EXPECT_EQ(QvFieldChestOpened(flags, k), 0) << k;
    QvFieldChestMarkOpened(flags, k);
    EXPECT_EQ(QvFieldChestOpened(flags, k), 1) << k;
  }
  EXPECT_EQ(flags[0], 0);
  EXPECT_EQ(flags[1], 0x81);
  EXPECT_EQ(flags[2], 0x01);
  EXPECT_EQ(flags[64], 0x80);
  EXPECT_EQ(flags[65], 0);
  EXPECT_EQ(QvFieldChestOpened(flags, 512), 1);  // chest 512 shares chest 0's bit
  QvFieldChestMarkOpened(flags, -1);
  QvFieldChestMarkOpened(nullptr, 3);
  EXPECT_EQ(QvFieldChestOpened(flags, -1), 0);
  EXPECT_EQ(QvFieldChestOpened(nullptr, 0), 0);
  EXPECT_EQ(flags[0], 0);
}

// ---- Record lookup on odd tables ----

class ChestTable : public testing::Test {
 protected:
  QvTestRom rom = QvTestRomMake();
  QvFieldChestRecord r[16]{};
  void SetUp() override { QvFieldEngineReset(); }
  void TearDown() override { QvFieldRomSet(nullptr, 0); }
  // Lookups go by the length passed here, not by the buffer's size, which lets a test put the
  // ROM's end in the middle of the table.
  void Use(int32_t len) { QvFieldRomSet(rom.data(), len); }
  // A location's records run from its own pointer up to the next location's. Entry 512 is no
  // location; it only ends location 511.
  void Pointer(int32_t location, uint16_t p) { QvTestRomPut16(rom, kQvTestChestPointers + 2 * location, p); }
  // A record is four bytes, a position word and then a payload word.
  void Record(uint16_t at, uint16_t position, uint16_t payload) {
    QvTestRomPut16(rom, kQvTestChestRecords + at, position);
    QvTestRomPut16(rom, kQvTestChestRecords + at + 2, payload);
  }
};

TEST_F(ChestTable, ARedirectReadsTheOtherLocationsRecordsAndNumbers) {
  // A first record at position 0 is a redirect, and its payload names the location to read
  // instead, here 9 to 3. Chest numbers follow the records read, so both locations share the same
  // treasure flags.
  QvTestChestTablePut(rom, {{3, {{0x0101, 1}, {0x0102, 2}}}, {9, {{0, 3}}}}, 0x20);
  Use(int32_t(rom.size()));
  ASSERT_EQ(QvFieldChestRecords(9, r, 16), 2);
  EXPECT_EQ(r[0].position, 0x0101u);
  EXPECT_EQ(r[1].payload, 2u);
  EXPECT_EQ(r[1].number, 1u);
}

TEST_F(ChestTable, RedirectsStopAfterTheFourth) {
  // 1 -> 2 -> 3 -> 4 -> 5 -> 6: the records read are location 5's, its own
  // redirect record first.
  QvTestChestTablePut(rom,
                      {{1, {{0, 2}}}, {2, {{0, 3}}}, {3, {{0, 4}}}, {4, {{0, 5}}}, {5, {{0, 6}, {0x0203, 9}}},
                       {6, {{0x0707, 7}}}});
  Use(int32_t(rom.size()));
  // Four redirects lead from 1 to 5. Location 5's own redirect is not followed and comes back as a
  // plain record beside the real one.
  ASSERT_EQ(QvFieldChestRecords(1, r, 16), 2);
  EXPECT_EQ(r[0].position, 0u);
  EXPECT_EQ(r[0].payload, 6u);
  // Locations 1 to 4 hold one record each, so location 5 starts at number 4.
  EXPECT_EQ(r[0].number, 4u);
  EXPECT_EQ(r[1].position, 0x0203u);
  EXPECT_EQ(QvFieldChestRecords(5, r, 16), 1);  // from 5 itself: one redirect to 6
  EXPECT_EQ(r[0].position, 0x0707u);
}

TEST_F(ChestTable, RedirectsToABadOrEmptyLocationGiveNone) {
  // 512 and 0xFFFF lie past the last location, 511.
  QvTestChestTablePut(rom, {{2, {{0, 512}}}, {3, {{0, 7}}}, {4, {{0, 0xFFFF}}}});
  Use(int32_t(rom.size()));
  EXPECT_EQ(QvFieldChestRecords(2, r, 16), 0);
  EXPECT_EQ(QvFieldChestRecords(3, r, 16), 0);  // location 7 has no records
  EXPECT_EQ(QvFieldChestRecords(4, r, 16), 0);
}

TEST_F(ChestTable, LocationsOutOfRangeOrWithoutRecordsGiveNone) {
  QvTestChestTablePut(rom, {{0, {{0x0101, 1}}}, {511, {{0x0202, 2}}}});
  Use(int32_t(rom.size()));
  EXPECT_EQ(QvFieldChestRecords(511, r, 16), 1);
  EXPECT_EQ(QvFieldChestRecords(0, r, 16), 1);
  EXPECT_EQ(QvFieldChestRecords(1, r, 16), 0);  // its pointer equals the next one's
  EXPECT_EQ(QvFieldChestRecords(512, r, 16), 0);
  EXPECT_EQ(QvFieldChestRecords(-1, r, 16), 0);
  EXPECT_EQ(QvFieldChestRecords(0, nullptr, 16), 0);
  EXPECT_EQ(QvFieldChestRecords(0, r, 0), 0);
  // Location 1's pointer is also the end of location 0, and an end below the start gives no
  // records.
  Pointer(1, 0x0000);  // a pointer below the one before
  EXPECT_EQ(QvFieldChestRecords(0, r, 16), 0);
}

TEST_F(ChestTable, TheRomMustHoldTheWholePointerTable) {
  QvTestChestTablePut(rom, {{0, {{0x0101, 1}}}});
  // One byte short of the whole table gives nothing, even for location 0, whose own pointers come
  // first in it.
  Use(0x35F403);
  EXPECT_EQ(QvFieldChestRecords(0, r, 16), 0);
  Use(0x35F404);
  EXPECT_EQ(QvFieldChestRecords(0, r, 16), 1);
}

TEST_F(ChestTable, RecordsStopAtTheRomsEndAndAtTheNextLocation) {
  // Location 0's records run from $F4F8 to $F510 but the ROM ends at
  // 0x35F500: two whole records lie inside it.
  Pointer(0, 0xF4F8);
  Pointer(1, 0xF510);
  for (int32_t a = 2; a <= 512; a++) Pointer(a, 0xF510);
  Record(0xF4F8, 0x0101, 1);
  Record(0xF4FC, 0x0102, 2);
  // This third record is in the buffer but starts exactly at the length passed below, so it must
  // not be returned.
  Record(0xF500, 0x0103, 3);
  Use(0x35F500);
  ASSERT_EQ(QvFieldChestRecords(0, r, 16), 2);
  EXPECT_EQ(r[1].position, 0x0102u);
  // Six bytes between two locations hold one record.
  Use(int32_t(rom.size()));
  // 0xF4FE - 0xF4F8 is 6 bytes; whole records are counted, so the last two bytes are dropped.
  Pointer(1, 0xF4FE);
  EXPECT_EQ(QvFieldChestRecords(0, r, 16), 1);
  Pointer(1, 0xF4FB);  // fewer than four bytes
  EXPECT_EQ(QvFieldChestRecords(0, r, 16), 0);
}

TEST_F(ChestTable, ARecordReachingPastTheRomsEndIsNoRedirect) {
  // Location 1's first record starts two bytes before the ROM's end: its
  // two zero bytes inside would otherwise send it to location 0 (the word
  // read outside gives 0).
  Pointer(0, 0xF400);
  Pointer(1, 0xF4FE);
  for (int32_t a = 2; a <= 512; a++) Pointer(a, 0xF510);
  Record(0xF400, 0x0101, 1);
  Use(0x35F500);
  EXPECT_EQ(QvFieldChestRecords(1, r, 16), 0);
  // 0xF4FE - 0xF400 is 254 bytes, or 63 whole records, which the capacity cuts to 16.
  EXPECT_EQ(QvFieldChestRecords(0, r, 16), 16);
}

TEST_F(ChestTable, ChestNumbersBelowTheFirstRecordDivideTowardZero) {
  // Location 1 starts six bytes before location 0's first record: its
  // first chest is number -6 / 4 = -1 (not -2), and flags are not kept.
  Pointer(0, 0x0100);
  Pointer(1, 0x00FA);
  for (int32_t a = 2; a <= 512; a++) Pointer(a, 0x0102);
  Record(0x00FA, 0x0101, 1);
  Record(0x00FE, 0x0102, 2);
  Use(int32_t(rom.size()));
  ASSERT_EQ(QvFieldChestRecords(1, r, 16), 2);
  EXPECT_EQ(int32_t(r[0].number), -1);
  // The second record starts two bytes before location 0's first, and -2 / 4 is 0.
  EXPECT_EQ(int32_t(r[1].number), 0);
}

TEST_F(ChestTable, ChestNumbersCountFromTheFirstLocationsFirstRecord) {
  QvTestChestTablePut(rom, {{0, {{0x0101, 1}, {0x0102, 2}, {0x0103, 3}}}, {40, {{0x0104, 4}, {0x0105, 5}}}}, 0x100);
  Use(int32_t(rom.size()));
  ASSERT_EQ(QvFieldChestRecords(40, r, 16), 2);
  EXPECT_EQ(r[0].number, 3u);
  EXPECT_EQ(r[1].number, 4u);
  // The capacity limits the returned count as well: two records with room for one give 1.
  EXPECT_EQ(QvFieldChestRecords(40, r, 1), 1);
}

// ---- The message text ----

class ChestText : public testing::Test {
 protected:
  QvTestNotes notes;
  QvTestRom rom = QvTestRomMake();
  char out[128];
  void SetUp() override {
    QvFieldEngineReset();
    QvFieldChestMessageTestReset();
    const QvFieldChestHooks hooks{nullptr, ItemName};
    QvFieldChestHooksSet(&hooks);
    // The fill shows how far a call wrote, and that a refused call wrote nothing.
    memset(out, '*', sizeof out);
  }
  void TearDown() override {
    QvFieldRomSet(nullptr, 0);
    QvFieldChestHooksSet(nullptr);
  }
  void Use() { QvFieldRomSet(rom.data(), int32_t(rom.size())); }
  // Also checks, for each text, that the returned length matches the position of the ending zero.
  std::string Text(int32_t kind, int32_t item, int32_t gold, int32_t capacity = 128) {
    const int32_t n = QvFieldChestMessage(kind, item, gold, out, capacity);
    EXPECT_EQ(size_t(n), strlen(out));
    return std::string(out, size_t(n));
  }
};

TEST_F(ChestText, ExpandsLineBreaksNumbersNamesAndDictionaryWords) {
  // Code 40 is "the " with two control bytes in it that are dropped; 159
  // and up in an entry are characters (159 itself a space).
  QvTestChestWordPut(rom, 40, 0x3000, {0xCD, 0x05, 0xC1, 0xBE, 0x20, 0x9F});
  QvTestChestWordPut(rom, 159, 0x3010, {0xA0});
  std::vector<uint8_t> codes = QvTestChestText("Got");
  // In order: 238 is a space, 40 the word "the ", 31 the item name; 1, 5, 20, 30 and 32 add
  // nothing; 6 gives the line break with its three bytes of value 2; 13, 14 and 15 each print the
  // amount; 159 is the word A.
  codes.insert(codes.end(), {238, 40, 31, 1, 5, 20, 30, 32, 6, 13, 14, 15, 159});
  QvTestChestMessagePut(rom, 0, 0x2000, codes);
  Use();
  // The literal is split because an octal escape takes up to three digits and would otherwise
  // swallow the first two sevens.
  EXPECT_EQ(Text(0, 40, 7), std::string("Got the Ether\n\2\2\2" "777A"));
}

TEST_F(ChestText, EveryCharacterCodeFromOneHundredSixty) {
  std::vector<uint8_t> codes;
  // These 96 codes give one character each: 160 is A, 186 is a, 212 is 0. The # in the long run of
  // spaces is code 243.
  for (int c = 160; c <= 255; c++) codes.push_back(uint8_t(c));
  QvTestChestMessagePut(rom, 2, 0x0000, codes);
  Use();
  EXPECT_EQ(Text(2, 0, 0),
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!?/\"\":&()'.,=-+%     #"
            "            ");
}

TEST_F(ChestText, StopsAtCapacityLessOne) {
  QvTestChestWordPut(rom, 50, 0x3000, QvTestChestText("abcdefgh"));
  QvTestChestMessagePut(rom, 1, 0x2000, {0xA0, 6, 50});
  Use();
  // A capacity of 8 leaves seven characters: A, four for the line break, and two of the dictionary
  // word, which is cut in the middle.
  EXPECT_EQ(Text(1, 0, 0, 8), "A\n\2\2\2ab");
  EXPECT_EQ(out[7], 0);
  EXPECT_EQ(out[8], '*');
  QvTestChestMessagePut(rom, 1, 0x2000, {13});
  // A number is cut in the same way, keeping its leading digits.
  EXPECT_EQ(Text(1, 0, 123456789, 8), "1234567");
}

TEST_F(ChestText, TheStringEndsWhereTheRomDoes) {
  // A ROM just long enough for the table: kind 2's string runs into its end
  // without a zero.
  QvTestRom small(size_t(0x1EFF10), 0);
  // Kind 2's pointer is the third word of the table at 0x1EFF00. It leads to 0x1EFF06, so ten
  // bytes remain before the end of the ROM.
  QvTestRomPut16(small, 0x1EFF04, 0xFF06);
  for (int32_t a = 0x1EFF06; a < 0x1EFF10; a++) small[size_t(a)] = 0xA1;
  QvFieldRomSet(small.data(), int32_t(small.size()));
  EXPECT_EQ(Text(2, 0, 0), "BBBBBBBBBB");
}

TEST_F(ChestText, NothingForABadKindSmallBufferShortRomOrNoRom) {
  QvTestChestMessagePut(rom, 0, 0x2000, QvTestChestText("Hi"));
  QvTestChestMessagePut(rom, 2, 0x2000, QvTestChestText("Hi"));
  Use();
  EXPECT_EQ(QvFieldChestMessage(3, 0, 0, out, 96), 0);
  EXPECT_EQ(QvFieldChestMessage(-1, 0, 0, out, 96), 0);
  // 8 is the smallest capacity accepted, as the last check of this test shows.
  EXPECT_EQ(QvFieldChestMessage(0, 0, 0, out, 7), 0);
  EXPECT_EQ(QvFieldChestMessage(0, 0, 0, nullptr, 96), 0);
  // One byte short of 0x1EFF10, the length with which the test above still gets its text.
  QvFieldRomSet(rom.data(), 0x1EFF0F);
  EXPECT_EQ(QvFieldChestMessage(0, 0, 0, out, 96), 0);
  QvFieldRomSet(nullptr, 0);
  EXPECT_EQ(QvFieldChestMessage(0, 0, 0, out, 96), 0);
  EXPECT_EQ(out[0], '*');  // left alone
  Use();
  EXPECT_EQ(Text(2, 0, 0, 8), "Hi");
}

TEST_F(ChestText, WithoutTheMenusItemNamesTheNameIsLeftOutAndSaidOnce) {
  QvFieldChestHooksSet(nullptr);
  QvTestChestMessagePut(rom, 0, 0x2000, {0xA0, 31, 0xA1});
  Use();
  // The text on both sides of the missing name is still written, so only the name is lost.
  EXPECT_EQ(Text(0, 18, 0), "AB");
  EXPECT_EQ(Text(0, 18, 0), "AB");
  EXPECT_EQ(notes.Count("[field] item names NOT PORTED: chest messages name no item\n"), 1);
}

TEST_F(ChestText, AnItemNameOfOnlySpacesAddsNothing) {
  const QvFieldChestHooks hooks{nullptr, [](void*, const uint8_t*, int32_t, int32_t, char* o, int32_t c) {
                                  snprintf(o, size_t(c), "%s", "                              ");
                                }};
  QvFieldChestHooksSet(&hooks);
  QvTestChestMessagePut(rom, 0, 0x2000, {0xA0, 31, 0xA1});
  Use();
  // Trimming the padding leaves nothing of the name, so its neighbours meet with no space between
  // them.
  EXPECT_EQ(Text(0, 18, 0), "AB");
}

}  // namespace
