/*
 * Checks that door tiles in the BG1 map open, are remembered, and open again after the map is
 * reloaded. Most cases put a few bytes into a work RAM image, snapshot it, call one door function
 * and compare the image as a whole, so a stray write fails as surely as a missing one. Control
 * runs from the walk's trigger byte to a pending request, and from there to the raised tiles and a
 * stored position that the reopen reads later. The pending request lives outside the image, so the
 * fixtures reset it before and after each case.
 */
#include "field/map_doors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "field/field_state.h"
#include "field/layer_scroll.h"
#include "field/location_load.h"
#include "field/wram.h"
#include "support/scroll_rig.h"
#include "support/synthetic_location.h"
#include "support/temp_files.h"
#include "support/tilemap_fixture.h"

namespace {

using Changes = std::map<uint32_t, uint8_t>;

// A full copy rather than a view: cases compare against it after the call, and some write it back
// to undo one.
std::vector<uint8_t> Image(const QvWram* w) { return std::vector<uint8_t>(w->bytes, w->bytes + kQvWramSize); }

// Keys are full addresses and values are the new bytes. A write that stores the value already
// there does not show up, which is why the cases choose backgrounds that differ from the expected
// results.
Changes Diff(const std::vector<uint8_t>& before, const QvWram* w) {
  Changes out;
  for (uint32_t i = 0; i < kQvWramSize; i++)
    if (before[i] != w->bytes[i]) out[kQvWramBase + i] = w->bytes[i];
  return out;
}

// The form the door functions take: row in the high byte, column in the low byte, so row 10,
// column 20 is 0x0A14.
uint16_t Pos(int row, int column) { return uint16_t(row * 256 + column); }
// Worked out apart from QvFieldTileAddr, so an error there cannot cancel itself out in the
// expectations. Rows lie 256 bytes apart although the map uses only 64 of them, so a column of 64
// or more lands in another table.
uint32_t Bg1(int row, int column) { return 0x7E3000 + uint32_t(row * 256 + column); }

// Gives each case a fresh image and the helpers to lay out tiles and the door list by hand.
class MapDoors : public testing::Test {
 protected:
  void SetUp() override {
    QvFieldEngineReset();
    QvFieldDoorTestReset();
    w = QvWramCreate();
    QvWramFieldReset(w, nullptr);
  }
  // The second door reset keeps a request left pending by one case from being served in another
  // test.
  void TearDown() override {
    QvWramFree(w);
    QvFieldDoorTestReset();
  }
  // Every BG1 tile of the map set to one value.
  void Background(uint8_t tile) const {
    // Touches only columns 0 to 63 of each row; the bytes between the rows keep their reset
    // values.
    for (int r = 0; r < 64; r++)
      for (int c = 0; c < 64; c++) QvWramWrite8(w, Bg1(r, c), tile);
  }
  // Overwrites the list from its head and leaves later words as the reset set them. A word with
  // bit 15 set counts as free, so cases can end the list with 0x8000 or 0xFFFF.
  void List(const std::vector<uint16_t>& words) const {
    for (size_t k = 0; k < words.size(); k++) QvWramWrite16(w, kQvFieldDoorListAt + 2 * uint32_t(k), words[k]);
  }
  // Reads all 16 words, free ones included, to show what lies behind the end of the list.
  std::vector<uint16_t> ListWords() const {
    std::vector<uint16_t> out;
    for (uint32_t k = 0; k < 16; k++) out.push_back(QvWramRead16(w, kQvFieldDoorListAt + 2 * k));
    return out;
  }

  QvTestNotes notes;
  QvWram* w = nullptr;
};

// ---- The door kinds ----

struct DoorCase {
  // Becomes part of the test's name, so it has to be unique and made of letters, digits or
  // underscores.
  const char* name;
  uint8_t tile;
  std::vector<std::pair<int, uint8_t>> reload;  // offset from p, the tile the reload writes
};

// Without this, GoogleTest would print a failing parameter as raw bytes.
void PrintTo(const DoorCase& c, std::ostream* os) { *os << c.name; }

// Tiles 236 and 238 are the left and right halves of one door, as are 250 and 252, so either half
// must yield the same cells. From 236, the cell above gets 233 at -256; from 238, one column to
// the right, that same cell is -257 and gets 233 again.
const std::vector<DoorCase> kDoors = {
    {"Tile230", 230, {{0, 231}, {-256, 231}}},
    {"Tile236", 236, {{0, 237}, {1, 239}, {-255, 235}, {-256, 233}}},
    {"Tile238", 238, {{0, 239}, {-1, 237}, {-257, 233}, {-256, 235}}},
    {"Tile250", 250, {{0, 251}, {1, 253}, {-255, 249}, {-256, 247}, {-512, 243}, {-511, 245}}},
    {"Tile252", 252, {{0, 253}, {-1, 251}, {-257, 247}, {-256, 249}, {-512, 245}, {-513, 243}}},
};

class DoorKinds : public MapDoors, public testing::WithParamInterface<DoorCase> {};

// Far enough inside the map that a door reaching two rows up and one column sideways stays whole.
constexpr int kRow = 10, kColumn = 20;

TEST_P(DoorKinds, OpeningRaisesEachOfTheDoorsTilesByOne) {
  const DoorCase& c = GetParam();
  Background(0x40);
  const uint16_t p = Pos(kRow, kColumn);
  QvWramWrite8(w, QvFieldTileAddr(p), c.tile);
  const std::vector<uint8_t> before = Image(w);
  EXPECT_EQ(QvFieldDoorOpen(w, p), 1);
  Changes want;
  // Opening adds one to whatever is stored, so the neighbours go from 0x40 to 0x41 instead of
  // taking the table's tiles.
  for (const auto& [offset, tile] : c.reload)
    want[QvFieldTileAddr(p + offset)] = offset == 0 ? uint8_t(c.tile + 1) : uint8_t(0x41);
  EXPECT_EQ(Diff(before, w), want);
}

TEST_P(DoorKinds, TheReloadWritesTheOpenedTilesOutright) {
  const DoorCase& c = GetParam();
  Background(0x40);
  const uint16_t p = Pos(kRow, kColumn);
  QvWramWrite8(w, QvFieldTileAddr(p), c.tile);
  const std::vector<uint8_t> before = Image(w);
  EXPECT_EQ(QvFieldDoorReopenOne(w, p), 1);
  Changes want;
  // Here the old contents do not matter: the neighbours hold 0x40 and still end as the table's
  // values. Only the tile at p decides which cells are written.
  for (const auto& [offset, tile] : c.reload) want[QvFieldTileAddr(p + offset)] = tile;
  EXPECT_EQ(Diff(before, w), want);
}

TEST_P(DoorKinds, ADoorDrawnClosedOpensToWhatTheReloadWrites) {
  // The closed door's tiles are each one below the opened ones.
  const DoorCase& c = GetParam();
  Background(0x40);
  const uint16_t p = Pos(kRow, kColumn);
  // For 236 this lays down 236, 238, 234 and 232, the closed forms of 237, 239, 235 and 233.
  for (const auto& [offset, tile] : c.reload) QvWramWrite8(w, QvFieldTileAddr(p + offset), uint8_t(tile - 1));
  const std::vector<uint8_t> closed = Image(w);
  ASSERT_EQ(QvFieldDoorOpen(w, p), 1);
  const Changes opened = Diff(closed, w);
  // Both routes must start from the same closed door; the tile at p is now an opened one, which
  // the reload would not recognise.
  std::copy(closed.begin(), closed.end(), w->bytes);
  ASSERT_EQ(QvFieldDoorReopenOne(w, p), 1);
  EXPECT_EQ(Diff(closed, w), opened);
  // Equal diffs alone would also pass if both routes missed the same cell, so the number of
  // changed cells is checked too.
  EXPECT_EQ(opened.size(), c.reload.size());
}

// GoogleTest expands this at start-up, so it also covers the DoorKinds case defined further down.
INSTANTIATE_TEST_SUITE_P(All, DoorKinds, testing::ValuesIn(kDoors),
                         [](const testing::TestParamInfo<DoorCase>& i) { return std::string(i.param.name); });

// For tile 230 the two tiles of the row above count as one 16-bit word, low byte on the left:
// 0x10FF plus one is 0x1100, which leaves 0x00 and 0x11.
TEST_F(MapDoors, Tile230CarriesIntoTheTileRightOfTheOneAbove) {
  Background(0x40);
  const uint16_t p = Pos(kRow, kColumn);
  QvWramWrite8(w, Bg1(kRow, kColumn), 230);
  QvWramWrite8(w, Bg1(kRow - 1, kColumn), 0xFF);
  QvWramWrite8(w, Bg1(kRow - 1, kColumn + 1), 0x10);
  const std::vector<uint8_t> before = Image(w);
  EXPECT_EQ(QvFieldDoorOpen(w, p), 1);
  EXPECT_EQ(Diff(before, w),
            (Changes{{Bg1(kRow, kColumn), 231}, {Bg1(kRow - 1, kColumn), 0x00}, {Bg1(kRow - 1, kColumn + 1), 0x11}}));
}

// For tile 236 each cell is raised as a byte of its own, so 0xFF becomes 0x00 and its right
// neighbour stays as it was.
TEST_F(MapDoors, AnOpeningTileWrapsAt255) {
  Background(0x40);
  const uint16_t p = Pos(kRow, kColumn);
  QvWramWrite8(w, Bg1(kRow, kColumn), 236);
  QvWramWrite8(w, Bg1(kRow, kColumn + 1), 0xFF);
  QvFieldDoorOpen(w, p);
  EXPECT_EQ(QvWramRead8(w, Bg1(kRow, kColumn + 1)), 0x00);
  EXPECT_EQ(QvWramRead8(w, Bg1(kRow, kColumn + 2)), 0x40);  // no carry here
}

TEST_F(MapDoors, ATileThatIsNoDoorChangesNothing) {
  // The opened values 231, 237, 239, 251 and 253 are among these, so a door that is already open
  // is not raised a second time.
  for (uint8_t t : {0, 229, 231, 237, 239, 251, 253, 255}) {
    Background(0x40);
    QvWramWrite8(w, Bg1(kRow, kColumn), t);
    const std::vector<uint8_t> before = Image(w);
    EXPECT_EQ(QvFieldDoorOpen(w, Pos(kRow, kColumn)), 0) << int(t);
    EXPECT_EQ(QvFieldDoorReopenOne(w, Pos(kRow, kColumn)), 0) << int(t);
    EXPECT_TRUE(Diff(before, w).empty()) << int(t);
  }
}

// ---- The map's edges ----

TEST_F(MapDoors, PositionsOutsideTheMapAreNoDoors) {
  // Column 64 of a row is BG2's column 0; row 64 and beyond are other tables.
  for (uint16_t p : {uint16_t(0x0A40), uint16_t(0x0AFF), uint16_t(0x4000), uint16_t(0x8005), uint16_t(0xFFFF)}) {
    // A real door tile is planted at each address, so only the check of the position itself can
    // refuse it. 0x0A40, for instance, is row 10, column 64.
    QvWramWrite8(w, QvFieldTileAddr(p), 236);
    const std::vector<uint8_t> before = Image(w);
    EXPECT_EQ(QvFieldDoorOpen(w, p), 0) << p;
    EXPECT_EQ(QvFieldDoorReopenOne(w, p), 0) << p;
    EXPECT_TRUE(Diff(before, w).empty()) << p;
  }
}

TEST_F(MapDoors, ATallDoorOnRowOneLeavesTheWorkRamAboveTheMapAlone) {
  // p - 512 and p - 511 would be $7E:2Fxx, below the tile tables.
  Background(0x40);
  QvWramWrite8(w, Bg1(1, 5), 250);
  const std::vector<uint8_t> before = Image(w);
  EXPECT_EQ(QvFieldDoorOpen(w, Pos(1, 5)), 1);
  // Two of tile 250's six cells would lie in row -1 and are dropped; the other four are still
  // raised.
  EXPECT_EQ(Diff(before, w), (Changes{{Bg1(1, 5), 251}, {Bg1(1, 6), 0x41}, {Bg1(0, 6), 0x41}, {Bg1(0, 5), 0x41}}));
  // Without this restore the tile would be 251, which is no door, and the reload would return 0.
  std::copy(before.begin(), before.end(), w->bytes);
  EXPECT_EQ(QvFieldDoorReopenOne(w, Pos(1, 5)), 1);
  EXPECT_EQ(Diff(before, w), (Changes{{Bg1(1, 5), 251}, {Bg1(1, 6), 253}, {Bg1(0, 6), 249}, {Bg1(0, 5), 247}}));
}

TEST_F(MapDoors, ADoorInTheLastColumnLeavesTheNextTableAlone) {
  // p + 1 from column 63 is BG2's tile of column 0.
  Background(0x40);
  QvWramWrite8(w, Bg1(kRow, 63), 236);
  const std::vector<uint8_t> before = Image(w);
  EXPECT_EQ(QvFieldDoorOpen(w, Pos(kRow, 63)), 1);
  // The cells at p + 1 and p - 255 both fall in column 64 and are dropped, which leaves the door's
  // own tile and the one above it.
  EXPECT_EQ(Diff(before, w), (Changes{{Bg1(kRow, 63), 237}, {Bg1(kRow - 1, 63), 0x41}}));
}

TEST_F(MapDoors, Tile230OnRowZeroOrInTheLastColumnDropsWhatLiesOutside) {
  Background(0x40);
  QvWramWrite8(w, Bg1(0, 7), 230);
  std::vector<uint8_t> before = Image(w);
  EXPECT_EQ(QvFieldDoorOpen(w, Pos(0, 7)), 1);
  // Tile 230's other cells are in the row above, so on row 0 only the door's own tile changes.
  EXPECT_EQ(Diff(before, w), (Changes{{Bg1(0, 7), 231}}));

  QvWramWrite8(w, Bg1(kRow, 63), 230);
  // Forces a carry whose target would be column 64: the 0xFF still wraps to 0x00, but the carry is
  // lost.
  QvWramWrite8(w, Bg1(kRow - 1, 63), 0xFF);
  before = Image(w);
  EXPECT_EQ(QvFieldDoorOpen(w, Pos(kRow, 63)), 1);
  EXPECT_EQ(Diff(before, w), (Changes{{Bg1(kRow, 63), 231}, {Bg1(kRow - 1, 63), 0x00}}));
}

// Every door kind at the map's edges and corners: each of its cells that
// lies inside the 64 x 64 map is written as in the middle of the map, and
// nothing else in the work RAM changes.
TEST_P(DoorKinds, AtTheEdgesOnlyTheCellsOutsideTheMapAreDropped) {
  const DoorCase& c = GetParam();
  // Rows 0, 1 and 2 all matter because the tall doors reach two rows up: row 2 is the first that
  // holds them whole.
  const std::pair<int, int> places[] = {{0, 0},  {0, 30}, {0, 63}, {1, 0},  {1, 30},
                                        {1, 63}, {2, 0},  {2, 63}, {63, 0}, {63, 63}};
  for (const auto& [row, column] : places) {
    SCOPED_TRACE(std::to_string(row) + "," + std::to_string(column));
    Background(0x40);
    const uint16_t p = Pos(row, column);
    QvWramWrite8(w, Bg1(row, column), c.tile);
    const std::vector<uint8_t> before = Image(w);
    Changes opened, reloaded;
    for (const auto& [offset, tile] : c.reload) {
      // The offset as rows and columns: -255 is one row up, one column right.
      const int dc = ((offset % 256) + 256 + 128) % 256 - 128, dr = (offset - dc) / 256;
      // A C++ remainder keeps the sign of the offset, hence the added 256 and 128. For -257 the
      // remainder is -1, (-1 + 384) % 256 is 127, so dc is -1 and dr is (-257 + 1) / 256 = -1: up
      // and to the left.
      const int r = row + dr, col = column + dc;
      // Tile 250 at row 1, column 63 keeps only two of its six cells, those at (1, 63) and (0,
      // 63).
      if (r < 0 || r > 63 || col < 0 || col > 63) continue;
      opened[Bg1(r, col)] = offset == 0 ? uint8_t(c.tile + 1) : uint8_t(0x41);
      reloaded[Bg1(r, col)] = tile;
    }
    EXPECT_EQ(QvFieldDoorOpen(w, p), 1);
    EXPECT_EQ(Diff(before, w), opened);
    std::copy(before.begin(), before.end(), w->bytes);
    EXPECT_EQ(QvFieldDoorReopenOne(w, p), 1);
    EXPECT_EQ(Diff(before, w), reloaded);
    std::copy(before.begin(), before.end(), w->bytes);
  }
}

TEST_F(MapDoors, TheTileAddressIsTheBg1TableOfThePosition) {
  EXPECT_EQ(QvFieldTileAddr(0), 0x7E3000u);
  EXPECT_EQ(QvFieldTileAddr(0x0A14), 0x7E3A14u);
  EXPECT_EQ(QvFieldTileAddr(0x3F3F), 0x7E6F3Fu);
  // The position is cut to 16 bits before the table's base is added: -256 becomes 0xFF00, and
  // 0x7E3000 + 0xFF00 is 0x7F2F00. Such an address lies outside the map, so callers have to check
  // the position themselves.
  EXPECT_EQ(QvFieldTileAddr(-256), 0x7F2F00u);
  EXPECT_EQ(QvFieldTileAddr(0x1FFFF), 0x7F2FFFu);
}

// ---- The door list ----

TEST_F(MapDoors, TheListStartsEmptyAndTakesDoorsInOrder) {
  // With a null output pointer the call only counts.
  EXPECT_EQ(QvFieldDoorList(w, nullptr), 0);
  QvFieldDoorAdd(w, 0x0A14);
  QvFieldDoorAdd(w, 0x0305);
  uint16_t list[16] = {};
  ASSERT_EQ(QvFieldDoorList(w, list), 2);
  EXPECT_EQ(list[0], 0x0A14);
  EXPECT_EQ(list[1], 0x0305);
  // The reset fills the list with 0x8080, whose top bit marks each word as free.
  std::vector<uint16_t> want(16, 0x8080);
  want[0] = 0x0A14;
  want[1] = 0x0305;
  EXPECT_EQ(ListWords(), want);
}

TEST_F(MapDoors, ADoorAlreadyListedLeavesTheListUnchanged) {
  QvFieldDoorAdd(w, 0x0A14);
  QvFieldDoorAdd(w, 0x0305);
  const std::vector<uint8_t> before = Image(w);
  QvFieldDoorAdd(w, 0x0A14);
  QvFieldDoorAdd(w, 0x0305);
  EXPECT_TRUE(Diff(before, w).empty());
}

TEST_F(MapDoors, ASeventeenthDoorIsNotStored) {
  // Fills all 16 words with distinct positions, 0x0100 to 0x010F.
  for (uint16_t k = 0; k < 16; k++) QvFieldDoorAdd(w, uint16_t(0x0100 + k));
  ASSERT_EQ(QvFieldDoorList(w, nullptr), 16);
  const std::vector<uint8_t> before = Image(w);
  QvFieldDoorAdd(w, 0x0200);
  // Already the last entry, so a full list has to cope with a known door as well as with a new
  // one.
  QvFieldDoorAdd(w, 0x010F);
  EXPECT_TRUE(Diff(before, w).empty());
  // The list starts at 0x7F1CC8 and takes 32 bytes, so this is the first word that a seventeenth
  // entry would hit.
  EXPECT_EQ(QvWramRead16(w, 0x7F1CE8), 0);  // the word after the list
}

TEST_F(MapDoors, TheFirstFreeWordTakesTheDoorEvenWithTheSameDoorAfterIt) {
  // The search stops at the first free word.
  List({0x0101, 0x8000, 0x0202});
  // The middle word is taken although the same door follows it, so a list with a gap can end up
  // holding a door twice.
  QvFieldDoorAdd(w, 0x0202);
  EXPECT_EQ(QvWramRead16(w, 0x7F1CCA), 0x0202);
  EXPECT_EQ(QvWramRead16(w, 0x7F1CCC), 0x0202);
}

TEST_F(MapDoors, TheReopenWritesEveryListedDoorUpToTheFirstFreeWord) {
  Background(0x40);
  QvWramWrite8(w, Bg1(5, 5), 236);
  QvWramWrite8(w, Bg1(12, 30), 230);
  QvWramWrite8(w, Bg1(30, 30), 238);  // listed after the free word
  // Position (7, 7) holds plain background: it is passed over without ending the walk, whereas
  // 0xFFFF ends it before (30, 30).
  List({Pos(5, 5), Pos(7, 7), Pos(12, 30), 0xFFFF, Pos(30, 30)});
  const std::vector<uint8_t> before = Image(w);
  // Counts the doors reopened, not the entries read, so three entries give 2.
  EXPECT_EQ(QvFieldDoorsReopen(w), 2);
  EXPECT_EQ(Diff(before, w), (Changes{{Bg1(5, 5), 237},
                                      {Bg1(5, 6), 239},
                                      {Bg1(4, 6), 235},
                                      {Bg1(4, 5), 233},
                                      {Bg1(12, 30), 231},
                                      {Bg1(11, 30), 231}}));
}

TEST_F(MapDoors, AFullListIsReopenedWholeAndNoFurther) {
  Background(0x40);
  std::vector<uint16_t> doors;
  for (int k = 0; k < 16; k++) {
    // Rows 2, 5 and so on up to 47: with three rows between doors, no reload touches the tile of
    // another one.
    doors.push_back(Pos(2 + 3 * k, 10));
    QvWramWrite8(w, Bg1(2 + 3 * k, 10), 230);
  }
  List(doors);
  QvWramWrite8(w, Bg1(60, 40), 230);
  // Names a real closed door in the word just past the list, so a walk that ran one entry too far
  // would open it.
  QvWramWrite16(w, 0x7F1CE8, Pos(60, 40));
  EXPECT_EQ(QvFieldDoorsReopen(w), 16);
  for (int k = 0; k < 16; k++) EXPECT_EQ(QvWramRead8(w, Bg1(2 + 3 * k, 10)), 231) << k;
  EXPECT_EQ(QvWramRead8(w, Bg1(60, 40)), 230);
}

TEST_F(MapDoors, AnEmptyListReopensNothing) {
  // Each map tile is a door, so reopening any position at all would show in the diff.
  Background(236);
  List({0x8000, Pos(5, 5)});
  const std::vector<uint8_t> before = Image(w);
  EXPECT_EQ(QvFieldDoorsReopen(w), 0);
  EXPECT_TRUE(Diff(before, w).empty());
}

// ---- The walk's request ----

TEST_F(MapDoors, TheWalksTriggerBecomesARequestThatOpensAndRemembersTheDoor) {
  Background(0x40);
  QvWramWrite8(w, Bg1(9, 12), 238);
  // Bit 0x10 is the trigger; the other bits of 0x91 must survive, which leaves 0x81.
  QvWramWrite8(w, 0x7E0117, 0x91);
  // The column goes first and the row second, so the two bytes read as one little-endian word
  // already form the position 0x090C.
  QvWramWrite8(w, 0x7E015B, 12);
  QvWramWrite8(w, 0x7E015C, 9);
  EXPECT_EQ(QvFieldDoorRequestNote(w), 1);
  EXPECT_EQ(QvWramRead8(w, 0x7E0117), 0x81);
  uint16_t p = 0;
  EXPECT_EQ(QvFieldDoorRequestPending(&p), 1);
  EXPECT_EQ(p, Pos(9, 12));
  EXPECT_EQ(QvFieldDoorRequestNote(w), 0);  // taken once

  // Serving the request does both jobs, raising the tiles and storing the position, and then drops
  // the request, so the second run below finds nothing.
  EXPECT_EQ(QvFieldDoorRequestRun(w), 1);
  EXPECT_EQ(QvWramRead8(w, Bg1(9, 12)), 239);
  EXPECT_EQ(QvWramRead8(w, Bg1(9, 11)), 0x41);
  EXPECT_EQ(QvWramRead16(w, kQvFieldDoorListAt), Pos(9, 12));
  EXPECT_EQ(QvFieldDoorRequestPending(nullptr), 0);
  const std::vector<uint8_t> after = Image(w);
  EXPECT_EQ(QvFieldDoorRequestRun(w), 0);
  EXPECT_TRUE(Diff(after, w).empty());
}

TEST_F(MapDoors, ATriggerOnATileThatIsNoDoorIsRememberedButChangesNoTile) {
  Background(0x40);
  QvWramWrite8(w, 0x7E0117, 0x10);
  QvWramWrite8(w, 0x7E015B, 3);
  QvWramWrite8(w, 0x7E015C, 4);
  ASSERT_EQ(QvFieldDoorRequestNote(w), 1);
  const std::vector<uint8_t> before = Image(w);
  // The result tells whether a door opened, not whether the position was stored: the list gets
  // 0x0403 all the same.
  EXPECT_EQ(QvFieldDoorRequestRun(w), 0);
  EXPECT_EQ(Diff(before, w), (Changes{{0x7F1CC8, 0x03}, {0x7F1CC9, 0x04}}));
}

TEST_F(MapDoors, AClearedRequestIsNotServed) {
  // With door tiles all over the map, a request served by mistake would change tiles as well as
  // the list.
  Background(236);
  QvWramWrite8(w, 0x7E0117, 0x10);
  ASSERT_EQ(QvFieldDoorRequestNote(w), 1);
  QvFieldDoorRequestsClear();
  EXPECT_EQ(QvFieldDoorRequestPending(nullptr), 0);
  const std::vector<uint8_t> before = Image(w);
  EXPECT_EQ(QvFieldDoorRequestRun(w), 0);
  EXPECT_TRUE(Diff(before, w).empty());
}

// ---- Traces and null input ----

// The door-list lines are the run driver's (it prints them with its frame).
TEST_F(MapDoors, TheFieldLeavesTheDoorListLinesToTheHost) {
  QvTestEnv env("QV_DOORLIST", "1");
  QvFieldDoorTestReset();
  Background(0x40);
  QvWramWrite8(w, Bg1(5, 5), 230);
  testing::internal::CaptureStdout();
  // Runs once with an empty list and once with a listed door, so both paths are held to printing
  // nothing.
  QvFieldDoorsReopen(w);
  QvFieldDoorAdd(w, Pos(5, 5));
  EXPECT_EQ(QvFieldDoorsReopen(w), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(MapDoors, NothingIsPrintedWithoutTheSwitch) {
  QvTestEnv env("QV_DOORLIST", nullptr);
  QvFieldDoorTestReset();
  testing::internal::CaptureStdout();
  QvFieldDoorAdd(w, Pos(5, 5));
  QvFieldDoorsReopen(w);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(MapDoors, ANullImageDoesNothing) {
  // Returns nothing to compare; the check is that it comes back without touching the missing
  // image.
  QvFieldDoorAdd(nullptr, 5);
  EXPECT_EQ(QvFieldDoorsReopen(nullptr), 0);
  EXPECT_EQ(QvFieldDoorOpen(nullptr, 5), 0);
  EXPECT_EQ(QvFieldDoorReopenOne(nullptr, 5), 0);
  EXPECT_EQ(QvFieldDoorList(nullptr, nullptr), 0);
  EXPECT_EQ(QvFieldDoorRequestNote(nullptr), 0);
  EXPECT_EQ(QvFieldDoorRequestRun(nullptr), 0);
}

// ---- In video memory ----

TEST(MapDoorsOnScreen, TheOpenedDoorsCellsReachTheBg1Tilemap) {
  QvTestScrollRig rig;
  ASSERT_TRUE(rig.s);
  QvTestTilemapFill(rig.w);
  rig.Set(0x7E1D1E, 63);
  rig.Set(0x7E1D1F, 63);
  rig.Set16(0x7E1D0A, 0);
  rig.Set16(0x7E1D0E, 0);
  rig.Set16(0x7E1D7C, 0x6000);
  const int row = 4, column = 6;
  // A whole closed door, 236 and 238 below 232 and 234. Only the position of 236 is passed on, and
  // all four tiles must turn odd.
  rig.Set(Bg1(row, column), 236);
  rig.Set(Bg1(row, column + 1), 238);
  rig.Set(Bg1(row - 1, column + 1), 234);
  rig.Set(Bg1(row - 1, column), 232);
  ASSERT_EQ(QvFieldDoorOpen(rig.w, Pos(row, column)), 1);
  // Set up before the upload, because the words sent to video memory are read back from it.
  QvTestStripSink vram;
  QvFieldLayerRebuild(rig.w, 0);
  QvFieldTilemapUpload(rig.w, 0x7E1D7C);
  struct Cell {
    int r, col;
    uint8_t tile;
  };
  const Cell cells[4] = {{row, column, 237}, {row, column + 1, 239}, {row - 1, column + 1, 235}, {row - 1, column, 233}};
  for (const Cell& c : cells) {
    const int r = c.r, col = c.col;
    const uint8_t tile = c.tile;
    ASSERT_EQ(rig.Ram(Bg1(r, col)), tile);
    // Bit 0 of the byte 0xC0 further along the same row selects the set from which the expected
    // cell word is built.
    const int set = rig.Ram(Bg1(r, col) + 0xC0) & 1;
    // One map tile covers 2 x 2 screen cells. For row 4, column 6 and q = 3 the word is 0x6000 +
    // 32 * 9 + 13 = 0x612D.
    for (int q = 0; q < 4; q++) {
      // 8-pixel column 2c + (q AND 1), row 2r + q / 2 of a camera at (0, 0).
      const uint32_t word = 0x6000 + 32 * uint32_t(2 * r + q / 2) + uint32_t(2 * col + (q & 1));
      EXPECT_EQ(vram.WordAt(word), QvTestCellWord(0, tile, set, q)) << r << "," << col << " q" << q;
    }
  }
}

// ---- Through a location load ----

class MapDoorsWorld : public testing::Test {
 protected:
  // The image belongs to the loaded world here, so only the door state outside it needs a reset.
  void SetUp() override { QvFieldDoorTestReset(); }
  void TearDown() override { QvFieldDoorTestReset(); }
  QvTestNotes notes;
};

// A 236 door drawn closed at (5, 7) of the standard location's BG1 map.
QvTestFieldLocation DoorLocation() {
  QvTestFieldLocation loc = QvTestFieldLocationStandard();
  std::vector<uint8_t>& bg1 = loc.map.layers[0];
  // The location's layer is 16 tiles wide, so row 7, column 5 is index 117, while the loaded table
  // keeps its rows 256 bytes apart.
  bg1[size_t(7 * 16 + 5)] = 236;
  bg1[size_t(7 * 16 + 6)] = 238;
  bg1[size_t(6 * 16 + 6)] = 234;
  bg1[size_t(6 * 16 + 5)] = 232;
  return loc;
}

TEST_F(MapDoorsWorld, TheRememberedDoorIsOpenAgainAfterTheMapIsReloaded) {
  const QvTestFieldLocation loc = DoorLocation();
  auto world = QvTestFieldWorldLoad(loc);
  ASSERT_EQ(world->loaded, 1);
  QvWram* w = world->State()->wram;
  const std::vector<std::pair<uint32_t, uint8_t>> closed = {
      {Bg1(7, 5), 236}, {Bg1(7, 6), 238}, {Bg1(6, 6), 234}, {Bg1(6, 5), 232}};
  const std::vector<std::pair<uint32_t, uint8_t>> open = {
      {Bg1(7, 5), 237}, {Bg1(7, 6), 239}, {Bg1(6, 6), 235}, {Bg1(6, 5), 233}};
  for (const auto& [at, tile] : closed) ASSERT_EQ(QvWramRead8(w, at), tile);

  // Sets the trigger by OR, so whatever the load left in the other bits stays in place.
  QvWramWrite8(w, 0x7E0117, QvWramRead8(w, 0x7E0117) | 0x10);
  QvWramWrite8(w, 0x7E015B, 5);
  QvWramWrite8(w, 0x7E015C, 7);
  ASSERT_EQ(QvFieldDoorRequestNote(w), 1);
  ASSERT_EQ(QvFieldDoorRequestRun(w), 1);
  for (const auto& [at, tile] : open) EXPECT_EQ(QvWramRead8(w, at), tile);

  // The map packet is written again: the door is closed in the tables.
  QvFieldGfxLoad(w, loc.location);
  // Makes sure the reload really closed the door; otherwise the reopen below would prove nothing.
  // The door list is outside what this load rewrites, so the position is still there.
  for (const auto& [at, tile] : closed) ASSERT_EQ(QvWramRead8(w, at), tile);
  EXPECT_EQ(QvFieldDoorsReopen(w), 1);
  for (const auto& [at, tile] : open) EXPECT_EQ(QvWramRead8(w, at), tile);
}

TEST_F(MapDoorsWorld, TheLocationLoadDropsAPendingRequestThroughItsSlot) {
  const QvTestFieldLocation loc = DoorLocation();
  auto world = QvTestFieldWorldLoad(loc);
  ASSERT_EQ(world->loaded, 1);
  // Value initialisation leaves the other slots null, so the request clearing is the only hook
  // supplied.
  QvFieldLoadHooks hooks{};
  hooks.walkRequestsClear = [](void*) { QvFieldDoorRequestsClear(); };
  QvFieldLoadHooksSet(&hooks);
  QvWram* w = world->State()->wram;
  QvWramWrite8(w, 0x7E0117, 0x10);
  QvWramWrite8(w, 0x7E015B, 5);
  QvWramWrite8(w, 0x7E015C, 7);
  ASSERT_EQ(QvFieldDoorRequestNote(w), 1);
  ASSERT_EQ(QvTestFieldWorldReload(*world, loc.location), 1);
  EXPECT_EQ(QvFieldDoorRequestPending(nullptr), 0);
  // Fetched again instead of relying on the pointer taken before the reload.
  w = world->State()->wram;
  EXPECT_EQ(QvFieldDoorRequestRun(w), 0);
  EXPECT_EQ(QvWramRead8(w, Bg1(7, 5)), 236);
  // The slot is global, so it is emptied for the tests that follow.
  QvFieldLoadHooksSet(nullptr);
}

}  // namespace
