/*
 * Builds wide-data files in memory with a test writer, parses them and checks what can be looked
 * up afterwards: tables, banks, rooms, images and palettes. The blocks lie in that order and are
 * read front to back, so a cut or an impossible count costs what follows it but keeps what was
 * complete before. Table, bank and image pointers lead into d.file, which is why they are compared
 * with that base plus the writer's offsets. Later tests cover the program-wide file, which is kept
 * until a reset, and the sampling of single pixels from a room's tile grids.
 */
#include "data/wide_data.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/temp_files.h"
#include "support/wide_data_writer.h"

namespace {

// A record parsed from bytes, released at the end of the scope.
struct Parsed {
  // Has to stay declared before ok: members are initialised in declaration order, and the parse
  // that initialises ok writes into d, which must already be zeroed.
  QvWideData d{};
  int ok;
  explicit Parsed(const std::vector<uint8_t>& b) : ok(QvWideDataParse(b.data(), b.size(), &d)) {}
  ~Parsed() { QvWideDataRelease(&d); }
  // A copy would hold the same pointers, and both destructors would then release them.
  Parsed(const Parsed&) = delete;
  Parsed& operator=(const Parsed&) = delete;
};

// The bytes count up from first, so Item(0x40) is 0x40 to 0x4F and a shifted or swapped item does
// not compare equal.
std::array<uint8_t, 16> Item(uint8_t first) {
  std::array<uint8_t, 16> it{};
  for (int i = 0; i < 16; i++) it[size_t(i)] = uint8_t(first + i);
  return it;
}

// Two tables, two banks, room 12 (18 x 2 cells, every field used) and room
// 511, two images, palettes for both rooms.
QvTestWideFile Sample() {
  QvTestWideFile f;
  f.Table(3, 0x30);
  f.Table(9, 0x90);
  f.Bank(0x11);
  f.Bank(0x22);
  QvTestWideRoomRecord r;
  r.number = 12;
  r.width = 18;
  r.height = 2;
  // Five grids of 18 x 2 cells make 180 values. The high byte is the cell's index (cell 3 is
  // 0x0307), so a wrong stride or a swapped byte order shows.
  for (size_t k = 0; k < 5u * 18 * 2; k++) r.cells.push_back(uint16_t(0x100 * k + 7));
  r.tables = {3, 9, 255, 7, 3, 255};  // 7 names no table
  r.item_ids = {5, 600};
  r.items = {Item(0x40), Item(0x80)};
  // Slot 0, slot 8 and bank 2 (of 2) are not bank references.
  r.banks = {{1, 0}, {7, 1}, {0, 1}, {8, 0}, {3, 2}};
  f.Room(r);
  QvTestWideRoomRecord last;
  last.number = 511;
  last.width = 1;
  last.height = 1;
  last.cells = {1, 2, 3, 4, 5};
  f.Room(last);
  f.AddImage("40_kokscr_ext.png", 2, 1, {1, 2, 3, 0x80, 4, 5, 6, 7});
  f.AddImage("b", 1, 1, {9, 9, 9, 9});
  f.Palette(12, 0x1000);
  f.Palette(511, 0x2000);
  return f;
}

TEST(WideData, WholeFileReadsBackExactly) {
  QvTestWideFile f = Sample();
  std::vector<uint8_t> b = f.Bytes();
  Parsed p(b);
  ASSERT_EQ(p.ok, 1);
  const QvWideData& d = p.d;
  EXPECT_EQ(d.present, 1);
  EXPECT_EQ(d.len, b.size());
  EXPECT_EQ(d.room_count, 2u);
  EXPECT_EQ(d.table_count, 2u);
  EXPECT_EQ(d.bank_count, 2u);
  EXPECT_EQ(d.banks_read, 1);
  ASSERT_NE(d.tables[3], nullptr);
  ASSERT_NE(d.tables[9], nullptr);
  EXPECT_EQ(0, memcmp(d.tables[3], f.tables[0].second.data(), 8192));
  EXPECT_EQ(0, memcmp(d.tables[9], f.tables[1].second.data(), 8192));
  // The table array is indexed by id, with null for an id the file does not hold.
  for (int id = 0; id < 256; id++) {
    if (id != 3 && id != 9) {
      EXPECT_EQ(d.tables[id], nullptr) << id;
    }
  }

  QvWideRoom r{};
  ASSERT_EQ(QvWideDataRoom(&d, 12, &r), 1);
  EXPECT_EQ(r.width, 18);
  EXPECT_EQ(r.height, 2);
  for (size_t k = 0; k < 5u * 18 * 2; k++) ASSERT_EQ(r.cells[k], f.rooms[0].cells[k]) << k;
  // Pointers are compared, not contents: room slots 0 and 4 both name table 3 and share the one
  // table of the parsed file.
  EXPECT_EQ(r.tables[0], d.tables[3]);
  EXPECT_EQ(r.tables[1], d.tables[9]);
  EXPECT_EQ(r.tables[2], nullptr);
  EXPECT_EQ(r.tables[3], nullptr);
  EXPECT_EQ(r.tables[4], d.tables[3]);
  EXPECT_EQ(r.tables[5], nullptr);
  ASSERT_EQ(r.item_count, 2);
  EXPECT_EQ(r.item_ids[0], 5);
  EXPECT_EQ(r.item_ids[1], 600);
  EXPECT_EQ(0, memcmp(r.items, Item(0x40).data(), 16));
  EXPECT_EQ(0, memcmp(r.items + 16, Item(0x80).data(), 16));
  // The sample's references are pairs of slot and bank index: {1, 0} puts bank 0 in slot 1, and
  // {7, 1} puts bank 1, which starts 65536 bytes further on, in slot 7.
  const uint8_t* bank0 = d.file + f.banks_at;
  for (int s = 0; s < 8; s++) {
    const uint8_t* want = s == 1 ? bank0 : s == 7 ? bank0 + 65536 : nullptr;
    EXPECT_EQ(r.banks[s], want) << "slot " << s;
  }
  EXPECT_EQ(bank0[0], 0x11);
  EXPECT_EQ(bank0[65536], 0x22);
  ASSERT_NE(r.palette, nullptr);
  for (int i = 0; i < 128; i++) ASSERT_EQ(r.palette[i], 0x1000 + i);

  // The same r is used again on purpose: item_count must drop from 2 to 0, so nothing of room 12
  // may linger.
  ASSERT_EQ(QvWideDataRoom(&d, 511, &r), 1);
  EXPECT_EQ(r.width, 1);
  EXPECT_EQ(r.cells[4], 5);
  EXPECT_EQ(r.item_count, 0);
  ASSERT_NE(r.palette, nullptr);
  EXPECT_EQ(r.palette[127], 0x2000 + 127);
  for (int room = 0; room < 512; room++) {
    if (room != 12 && room != 511) {
      EXPECT_EQ(QvWideDataRoom(&d, room, &r), 0) << room;
    }
  }
  EXPECT_EQ(QvWideDataRoom(&d, 512, &r), 0);
  EXPECT_EQ(QvWideDataRoom(&d, -1, &r), 0);
  // A failed lookup also clears the room, so a caller that ignores the result finds null cells and
  // not those of room 511.
  EXPECT_EQ(r.cells, nullptr);

  int32_t w = -1, h = -1;
  const uint8_t* px = QvWideDataImage(&d, "40_kokscr_ext.png", &w, &h);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 1);
  EXPECT_EQ(0, memcmp(px, f.images[0].rgba.data(), 8));
  EXPECT_EQ(d.image_count, 2);
  EXPECT_NE(QvWideDataImage(&d, "b", &w, &h), nullptr);
  // Names match as a whole, so leaving off ".png" finds nothing. The failed lookup sets both sizes
  // to 0, overwriting the values of the previous hit.
  EXPECT_EQ(QvWideDataImage(&d, "40_kokscr_ext", &w, &h), nullptr);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
}

// One way to spoil the sample's header. The patch is applied before the cut; patch_at -1 means no
// patch.
struct HeaderCase {
  const char* what;
  size_t cut;  // 0 = whole
  int patch_at;
  uint8_t patch;
};

class WideDataHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(WideDataHeader, IsDiscarded) {
  QvTestWideFile f = Sample();
  std::vector<uint8_t> b = f.Bytes();
  const HeaderCase& c = GetParam();
  if (c.patch_at >= 0) b[size_t(c.patch_at)] = c.patch;
  if (c.cut) b.resize(c.cut);
  Parsed p(b);
  EXPECT_EQ(p.ok, 0);
  EXPECT_EQ(p.d.present, 0);
  EXPECT_EQ(p.d.file, nullptr);
  QvWideRoom r{};
  EXPECT_EQ(QvWideDataRoom(&p.d, 12, &r), 0);
}

// The header is 20 bytes, so 19 is the longest length that is too short. The versionHigh case
// changes byte 7 and leaves byte 4 alone, which shows that the upper part of the version field
// counts too.
INSTANTIATE_TEST_SUITE_P(Cases, WideDataHeader,
                         ::testing::Values(HeaderCase{"short", 19, -1, 0}, HeaderCase{"magic", 0, 3, 'X'},
                                           HeaderCase{"version2", 0, 4, 2}, HeaderCase{"version4", 0, 4, 4},
                                           HeaderCase{"versionHigh", 0, 7, 1}),
                         [](const auto& i) { return std::string(i.param.what); });

TEST(WideData, HeaderAloneIsPresentWithNothingInIt) {
  QvTestWideFile f;
  std::vector<uint8_t> b = f.Bytes();
  ASSERT_EQ(b.size(), 20u);
  Parsed p(b);
  EXPECT_EQ(p.ok, 1);
  // banks_read says that the bank block was complete, not that there are banks: with a count of 0
  // it is still 1.
  EXPECT_EQ(p.d.banks_read, 1);
  EXPECT_EQ(p.d.image_count, 0);
}

TEST(WideData, LaterTableOfTheSameIdReplacesTheEarlier) {
  QvTestWideFile f;
  f.Table(4, 0x10);
  f.Table(4, 0x55);
  std::vector<uint8_t> b = f.Bytes();
  Parsed p(b);
  ASSERT_EQ(p.ok, 1);
  ASSERT_NE(p.d.tables[4], nullptr);
  EXPECT_EQ(p.d.tables[4][0], 0x55);
  // A table record is one id byte and 8192 data bytes, 8193 together. The second record's data
  // therefore starts at tables_at + 8193 + 1.
  EXPECT_EQ(p.d.tables[4], p.d.file + f.tables_at + 8193 + 1);
}

// Where the file ends, and what must then be there.
struct CutCase {
  const char* what;
  int tables, banks_read, room12, room511, images, palettes;
};

class WideDataTruncated : public ::testing::TestWithParam<CutCase> {};

// Turns a case name into a file length. The palette cut at 257 is just too short: 128 colours of
// two bytes take 256, and a room number up to 511 needs two more. A name that is not listed gives
// the whole file, so a misspelt case would cut nothing.
static size_t CutPoint(const QvTestWideFile& f, const std::string& what) {
  if (what == "inSecondTable") return f.tables_at + 8193 + 100;
  if (what == "inBanks") return f.banks_at + 65536 + 1;
  if (what == "beforeRooms") return f.rooms_at;
  if (what == "inSecondRoom") return f.room_at[1] + 5;
  if (what == "beforeImages") return f.spcl_at;
  if (what == "inImageMagic") return f.spcl_at + 7;
  if (what == "inSecondImage") return f.image_at[1] + 2;
  if (what == "inFirstPalette") return f.palette_at[0] + 257;
  if (what == "inSecondPalette") return f.palette_at[1] + 1;
  return f.end;
}

TEST_P(WideDataTruncated, KeepsWhatWasComplete) {
  QvTestWideFile f = Sample();
  std::vector<uint8_t> b = f.Bytes();
  const CutCase& c = GetParam();
  // The offsets are read only after Bytes() has laid out the file.
  b.resize(CutPoint(f, c.what));
  Parsed p(b);
  ASSERT_EQ(p.ok, 1);
  EXPECT_EQ(p.d.present, 1);
  // Needs no expected value, since even the earliest cut lies in the second table and leaves table
  // 3 whole.
  EXPECT_EQ(p.d.tables[3] != nullptr, true);
  EXPECT_EQ(p.d.tables[9] != nullptr, c.tables == 2);
  // Banks count as read only when the whole block is there: the inBanks cut leaves one full bank
  // and a byte of the next, yet expects 0, and the rooms behind it are lost as well.
  EXPECT_EQ(p.d.banks_read, c.banks_read);
  QvWideRoom r{};
  EXPECT_EQ(QvWideDataRoom(&p.d, 12, &r), c.room12);
  EXPECT_EQ(QvWideDataRoom(&p.d, 511, &r), c.room511);
  EXPECT_EQ(p.d.image_count, c.images);
  // A palette is reached through its room, so it is counted by looking up both rooms and testing
  // the pointer.
  int palettes = 0;
  for (int room : {12, 511})
    if (QvWideDataRoom(&p.d, room, &r) && r.palette) palettes++;
  EXPECT_EQ(palettes, c.palettes);
}

INSTANTIATE_TEST_SUITE_P(Cases, WideDataTruncated,
                         ::testing::Values(CutCase{"inSecondTable", 1, 0, 0, 0, 0, 0},
                                           CutCase{"inBanks", 2, 0, 0, 0, 0, 0},
                                           CutCase{"beforeRooms", 2, 1, 0, 0, 0, 0},
                                           CutCase{"inSecondRoom", 2, 1, 1, 0, 0, 0},
                                           CutCase{"beforeImages", 2, 1, 1, 1, 0, 0},
                                           CutCase{"inImageMagic", 2, 1, 1, 1, 0, 0},
                                           CutCase{"inSecondImage", 2, 1, 1, 1, 1, 0},
                                           CutCase{"inFirstPalette", 2, 1, 1, 1, 2, 0},
                                           CutCase{"inSecondPalette", 2, 1, 1, 1, 2, 1},
                                           CutCase{"whole", 2, 1, 1, 1, 2, 2}),
                         [](const auto& i) { return std::string(i.param.what); });

// Each length check of a room record on its own: the file ends one byte short
// of the part named, so the record does not fit and the room is absent; one
// more byte and it is there.
TEST(WideData, EachRoomLengthCheckEndsTheListOnItsOwn) {
  QvTestWideFile f;
  QvTestWideRoomRecord r;
  r.number = 40;
  r.width = 2;
  r.height = 3;
  r.item_ids = {1, 2};
  r.banks = {{1, 0}, {2, 0}};
  f.Room(r);
  f.room_count = 1;
  std::vector<uint8_t> whole = f.Bytes();
  const size_t at = f.room_at[0];
  // The sizes follow from the record above: 5 grids x 2 x 3 cells x 2 bytes = 60; 6 table ids and
  // a 2-byte count = 8; 2 items of a 2-byte id and 16 bytes = 36; 2 references of a slot byte and
  // a 2-byte bank index = 6.
  const size_t ends[] = {
      at + 4,                       // number, width, height
      at + 4 + 60,                  // cells
      at + 4 + 60 + 8,              // table ids and item count
      at + 4 + 60 + 8 + 36,         // items
      at + 4 + 60 + 8 + 36 + 1,     // bank reference count
      at + 4 + 60 + 8 + 36 + 1 + 6  // bank references
  };
  // Ties the sums above to the writer's layout; if the record format changes, this stops the test
  // before the boundaries are tried at wrong places.
  ASSERT_EQ(ends[5], whole.size());
  for (size_t end : ends) {
    for (size_t len : {end - 1, end}) {
      std::vector<uint8_t> b(whole.begin(), whole.begin() + long(len));
      Parsed p(b);
      ASSERT_EQ(p.ok, 1);
      QvWideRoom room{};
      // Ending exactly on an inner boundary is still too short, because the next part is then
      // missing. Only the full length gives the room.
      EXPECT_EQ(QvWideDataRoom(&p.d, 40, &room), len == whole.size() ? 1 : 0) << "length " << len;
    }
  }
}

TEST(WideData, FirstRecordOfARoomWinsAndNumbersAbove511AreSkipped) {
  QvTestWideFile f;
  QvTestWideRoomRecord a, b, c, d;
  a.number = 12, a.width = 1, a.height = 1, a.cells = {0xAAAA};
  b.number = 12, b.width = 1, b.height = 1, b.cells = {0xBBBB};
  c.number = 512, c.width = 1, c.height = 1, c.cells = {0xCCCC};
  d.number = 13, d.width = 1, d.height = 1, d.cells = {0xDDDD};
  for (auto* s : {&a, &b, &c, &d}) f.Room(*s);
  std::vector<uint8_t> bytes = f.Bytes();
  Parsed p(bytes);
  QvWideRoom r{};
  ASSERT_EQ(QvWideDataRoom(&p.d, 12, &r), 1);
  EXPECT_EQ(r.cells[0], 0xAAAA);
  ASSERT_EQ(QvWideDataRoom(&p.d, 13, &r), 1);  // the records after the skipped ones are still read
  EXPECT_EQ(r.cells[0], 0xDDDD);
  // Masking the number to nine bits would turn 512 into 0 and make room 0 appear.
  EXPECT_EQ(QvWideDataRoom(&p.d, 0, &r), 0);  // 512 is not folded onto 0
}

TEST(WideData, PaletteForAnAbsentRoomIsSkipped) {
  QvTestWideFile f;
  QvTestWideRoomRecord a;
  a.number = 12, a.width = 1, a.height = 1;
  f.Room(a);
  // Room 30 is in range but not in the file, and 600 is beyond the last room number, 511. Both
  // records have to be stepped over for the third palette to reach room 12.
  f.Palette(30, 0x100);
  f.Palette(600, 0x200);
  f.Palette(12, 0x300);
  std::vector<uint8_t> b = f.Bytes();
  Parsed p(b);
  QvWideRoom r{};
  ASSERT_EQ(QvWideDataRoom(&p.d, 12, &r), 1);
  ASSERT_NE(r.palette, nullptr);
  EXPECT_EQ(r.palette[0], 0x300);
  EXPECT_EQ(QvWideDataRoom(&p.d, 30, &r), 0);
}

TEST(WideData, NinthImageIsNotRegisteredAndThePalettesAfterItAreRead) {
  QvTestWideFile f;
  QvTestWideRoomRecord a;
  a.number = 7, a.width = 1, a.height = 1;
  f.Room(a);
  // At most eight images are registered. The ninth, "img8", still has to be stepped over with its
  // pixels, or the palette block behind it would not be found.
  for (int k = 0; k < 9; k++) f.AddImage("img" + std::to_string(k), 1, 1, {uint8_t(k), 0, 0, 0x80});
  f.Palette(7, 0x40);
  std::vector<uint8_t> b = f.Bytes();
  Parsed p(b);
  EXPECT_EQ(p.d.image_count, 8);
  int32_t w = 0, h = 0;
  const uint8_t* px = QvWideDataImage(&p.d, "img7", &w, &h);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(px[0], 7);
  EXPECT_EQ(QvWideDataImage(&p.d, "img8", &w, &h), nullptr);
  QvWideRoom r{};
  ASSERT_EQ(QvWideDataRoom(&p.d, 7, &r), 1);
  ASSERT_NE(r.palette, nullptr);
  EXPECT_EQ(r.palette[1], 0x41);
}

// An image block that claims more images than it holds stops the reading:
// the palette block after it is not taken for an image nor applied.
TEST(WideData, AnImageBlockShortOfItsCountStopsBeforeThePalettes) {
  QvTestWideFile f;
  QvTestWideRoomRecord a;
  a.number = 12, a.width = 1, a.height = 1;
  f.Room(a);
  f.AddImage("one", 1, 1, {1, 0, 0, 0x80});
  f.AddImage("two", 1, 1, {2, 0, 0, 0x80});
  // Overrides the count that goes into the file: it claims five images but holds two, so the
  // reader meets the palette block where the third image should be.
  f.image_count = 5;
  f.Palette(12, 0x300);
  std::vector<uint8_t> b = f.Bytes();
  Parsed p(b);
  EXPECT_EQ(p.ok, 1);
  EXPECT_EQ(p.d.image_count, 2);  // what was complete is kept
  QvWideRoom r{};
  ASSERT_EQ(QvWideDataRoom(&p.d, 12, &r), 1);
  EXPECT_EQ(r.palette, nullptr);
}

TEST(WideData, LongImageNameKeeps63Characters) {
  QvTestWideFile f;
  const std::string name(200, 'n');
  f.AddImage(name, 1, 1, {});
  std::vector<uint8_t> b = f.Bytes();
  Parsed p(b);
  ASSERT_EQ(p.d.image_count, 1);
  EXPECT_EQ(std::string(p.d.images[0].name), name.substr(0, 63));
  // Only the stored name is shortened. The pixels are found by the full length in the file: one
  // length byte, 200 name bytes, then 4 bytes of width and height.
  EXPECT_EQ(p.d.images[0].pixels, p.d.file + f.image_at[0] + 1 + 200 + 4);
}

// Counts that would wrap 32-bit size arithmetic: nothing is read past the end.
TEST(WideData, HostileCountsStopAtTheEndOfTheFile) {
  {
    QvTestWideFile f;
    // This many banks of 65536 bytes need a 48-bit size, so the length check has to be made in 64
    // bits or by dividing.
    f.bank_count = 0xFFFFFFFF;
    f.room_count = 0xFFFFFFFF;
    std::vector<uint8_t> b = f.Bytes();
    Parsed p(b);
    EXPECT_EQ(p.ok, 1);
    EXPECT_EQ(p.d.banks_read, 0);
  }
  {
    QvTestWideFile f;
    f.table_count = 0xFFFFFFFF;
    f.Table(1, 0);
    std::vector<uint8_t> b = f.Bytes();
    Parsed p(b);
    // The one table that is there is kept. The reader then runs out of file looking for the
    // second, so it does not go on to the banks.
    EXPECT_NE(p.d.tables[1], nullptr);
    EXPECT_EQ(p.d.banks_read, 0);
  }
  {
    // An image of 65,535 x 65,535 pixels, a palette count of 2^32 - 1.
    QvTestWideFile f;
    f.room_count = 0;
    // Height 0 lets the writer emit the image without pixels. The two patched bytes, after the
    // name length, the 3-letter name and the width, then raise the height to 65,535. At 4 bytes a
    // pixel that claims 17,179,344,900 bytes, more than 32 bits can hold.
    f.AddImage("big", 0xFFFF, 0, {});
    std::vector<uint8_t> b = f.Bytes();
    b[f.image_at[0] + 1 + 3 + 2] = 0xFF;
    b[f.image_at[0] + 1 + 3 + 3] = 0xFF;
    f.pals = true;
    std::vector<uint8_t> pals = {'P', 'A', 'L', 'S', 0xFF, 0xFF, 0xFF, 0xFF, 1};
    b.insert(b.end(), pals.begin(), pals.end());
    Parsed p(b);
    EXPECT_EQ(p.d.image_count, 0);
  }
  {
    // A room whose bank index is beyond the banks of the file.
    QvTestWideFile f;
    f.Bank(0);
    QvTestWideRoomRecord a;
    // With one bank in the file, only index 0 is valid. References to 1 and 0xFFFF leave their
    // slots null without costing the room or the valid reference after them.
    a.number = 1, a.width = 1, a.height = 1, a.banks = {{2, 1}, {3, 0xFFFF}, {4, 0}};
    f.Room(a);
    std::vector<uint8_t> b = f.Bytes();
    Parsed p(b);
    QvWideRoom r{};
    ASSERT_EQ(QvWideDataRoom(&p.d, 1, &r), 1);
    EXPECT_EQ(r.banks[2], nullptr);
    EXPECT_EQ(r.banks[3], nullptr);
    EXPECT_EQ(r.banks[4], p.d.file + f.banks_at);
  }
}

TEST(WideData, NullAndEmptyInputsGiveNothing) {
  QvWideData d{};
  EXPECT_EQ(QvWideDataParse(nullptr, 100, &d), 0);
  // Four bytes are the magic alone, short of the 20-byte header.
  EXPECT_EQ(QvWideDataParse(reinterpret_cast<const uint8_t*>("QVWD"), 4, &d), 0);
  EXPECT_EQ(QvWideDataParse(reinterpret_cast<const uint8_t*>("QVWD"), 4, nullptr), 0);
  QvWideRoom r{};
  EXPECT_EQ(QvWideDataRoom(nullptr, 1, &r), 0);
  EXPECT_EQ(QvWideDataImage(nullptr, "x", nullptr, nullptr), nullptr);
  QvWideDataRelease(nullptr);
  // Releasing a record whose parse failed must work, since Parsed does so in its destructor
  // whatever ok says.
  QvWideDataRelease(&d);
}

// The program-wide file: found through QV_WIDE_DAT, read once.
class WideDataFile : public ::testing::Test {
 protected:
  // The file is cached for the whole process, so it is dropped on both sides of a test: before,
  // against data loaded earlier, and after, so that the next test does not see this one's file.
  void SetUp() override { QvWideDataTestReset(); }
  void TearDown() override { QvWideDataTestReset(); }
  QvTestDir dir;
};

TEST_F(WideDataFile, IsReadOnceFromTheNamedPath) {
  QvTestWideFile f = Sample();
  const std::string path = QvTestWriteFile(dir.File("w.dat"), f.Bytes());
  // Has to be set before the first lookup, because that lookup reads the file and later ones use
  // what it read.
  QvTestEnv env("QV_WIDE_DAT", path.c_str());
  QvWideRoom r{};
  ASSERT_EQ(QvWideRoomGet(12, &r), 1);
  EXPECT_EQ(r.width, 18);
  EXPECT_EQ(QvWideDataPresent(), 1);
  int32_t w = 0, h = 0;
  EXPECT_NE(QvWideImageGet("b", &w, &h), nullptr);
  // A file replaced later is not seen.
  QvTestWideFile other;
  QvTestWriteFile(path, other.Bytes());
  EXPECT_EQ(QvWideRoomGet(12, &r), 1);
  // After the reset the replacement is read. It is a bare header, so the file is present but room
  // 12 is gone.
  QvWideDataTestReset();
  EXPECT_EQ(QvWideRoomGet(12, &r), 0);
  EXPECT_EQ(QvWideDataPresent(), 1);
}

TEST_F(WideDataFile, MissingOrWrongVersionFileIsNotPresent) {
  {
    QvTestEnv env("QV_WIDE_DAT", dir.File("none.dat").c_str());
    EXPECT_EQ(QvWideDataPresent(), 0);
    QvWideRoom r{};
    EXPECT_EQ(QvWideRoomGet(12, &r), 0);
    EXPECT_EQ(QvWideImageGet("b", nullptr, nullptr), nullptr);
  }
  QvWideDataTestReset();
  QvTestWideFile f = Sample();
  f.version = 2;
  const std::string path = QvTestWriteFile(dir.File("v2.dat"), f.Bytes());
  QvTestEnv env("QV_WIDE_DAT", path.c_str());
  EXPECT_EQ(QvWideDataPresent(), 0);
  // A file of the wrong version gives a null record and not an empty one, unlike a valid file with
  // nothing in it.
  EXPECT_EQ(QvWideDataGet(), nullptr);
}

// Unset or empty, QV_WIDE_DAT gives way to "qv_wide.dat" in the working
// folder; set, it is the only file looked at.
TEST_F(WideDataFile, DefaultNameWhenTheSwitchIsUnsetOrEmpty) {
  char buf[4096];
  ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
  // The working folder belongs to the whole process, so it is saved here and restored at the end
  // for the tests that follow.
  const std::string old = buf;
  ASSERT_EQ(chdir(dir.path.c_str()), 0);
  QvTestWriteFile(dir.File("qv_wide.dat"), Sample().Bytes());
  struct Case {
    const char* value;  // null = unset
    int present;
  } cases[] = {{nullptr, 1}, {"", 1}, {"elsewhere.dat", 0}};
  for (const Case& c : cases) {
    // Without a reset in each round, the result of the first case would answer for the others. The
    // file elsewhere.dat does not exist, and qv_wide.dat beside it must not be used instead.
    QvWideDataTestReset();
    QvTestEnv env("QV_WIDE_DAT", c.value);
    EXPECT_EQ(QvWideDataPresent(), c.present) << (c.value ? c.value : "(unset)");
    QvWideRoom r{};
    EXPECT_EQ(QvWideRoomGet(12, &r), c.present);
  }
  EXPECT_EQ(chdir(old.c_str()), 0);
}

// Room pixels: a 18-cell-wide room, the middle 16 cells under the console's
// columns 0-255; bank in slot 2 holds pixel byte (tile row x 16 + tile column
// + y x 7 + x) at each pixel.
class WideRoomPixel : public ::testing::Test {
 protected:
  void SetUp() override {
    // The byte's index packs tile row, y, tile column and x into four bits each, from the top: row
    // 3, y 4, column 5, x 9 is 0x3459. The rows of one tile are thus 256 bytes apart. The byte
    // stored there is 53 + 28 + 9 = 90.
    for (int tr = 0; tr < 16; tr++)
      for (int tc = 0; tc < 16; tc++)
        for (int y = 0; y < 16; y++)
          for (int x = 0; x < 16; x++)
            bank[size_t((((tr << 4 | y) << 4 | tc) << 4) | x)] = uint8_t(tr * 16 + tc + y * 7 + x);
    cells.assign(5 * 18 * 2, 0);
    room.width = 18;
    room.height = 2;
    room.cells = cells.data();
    room.banks[2] = bank.data();
  }
  // Grids follow one another, each two rows of 18 cells: layer 1, row 1, column 0 is cell 18 x 3 =
  // 54. The sizes are fixed here, so this does not fit a room resized by a test.
  void Cell(int layer, int row, int column, uint16_t v) { cells[size_t(18 * (layer * 2 + row) + column)] = v; }
  std::vector<uint8_t> bank = std::vector<uint8_t>(65536);
  std::vector<uint16_t> cells;
  QvWideRoom room{};
};

TEST_F(WideRoomPixel, SamplesTheTileOfTheCell) {
  // A cell holds the tile number plus one, because 0 means empty. Here t is 565 and 566 is stored;
  // taking off one gives slot 565 / 256 = 2 and tile 53, which is row 3, column 5.
  const uint16_t t = 2 * 256 + 3 * 16 + 5;  // slot 2, tile row 3, column 5
  Cell(0, 0, 1, t + 1);                     // under console columns 0-15
  EXPECT_EQ(QvWideRoomPixel(&room, 0, 0, 0, 0), 3 * 16 + 5);
  EXPECT_EQ(QvWideRoomPixel(&room, 0, 9, 4, 0), 3 * 16 + 5 + 4 * 7 + 9);
  // Column -16 is the room's first cell, 256 its last.
  Cell(1, 1, 0, t + 1);
  // An 18-cell room has (18 - 16) / 2 = 1 cell left of the console's picture, so x -16 to -1 fall
  // in column 0, and y 16 to 31 in row 1.
  EXPECT_EQ(QvWideRoomPixel(&room, 1, -16, 16, 0), 3 * 16 + 5);
  EXPECT_EQ(QvWideRoomPixel(&room, 1, -1, 31, 0), 3 * 16 + 5 + 15 * 7 + 15);
  Cell(2, 0, 17, t + 1);
  EXPECT_EQ(QvWideRoomPixel(&room, 2, 256, 0, 0), 3 * 16 + 5);
  // Flag bit 7 takes the tile one row down; bits 0-6 add to the slot.
  EXPECT_EQ(QvWideRoomPixel(&room, 0, 0, 0, 0x80), 4 * 16 + 5);
  Cell(0, 0, 2, uint16_t(256 + 1));  // slot 1 + offset 1 = slot 2, tile 0
  EXPECT_EQ(QvWideRoomPixel(&room, 0, 16, 0, 1), 0);
  // The stored 258 is tile number 257: slot 1, tile 1. The offset of 1 makes it slot 2, and x 17
  // is pixel 1 of the cell, so the byte is 1 + 1 = 2.
  Cell(0, 0, 2, uint16_t(256 + 2));
  EXPECT_EQ(QvWideRoomPixel(&room, 0, 17, 0, 1), 2);
}

// The results differ in meaning: 0 is given for an empty cell, a place outside the grid, a wrong
// layer or a null room, and -1 for a cell that names a tile which cannot be fetched. A real pixel
// may be 0 too.
TEST_F(WideRoomPixel, EmptyOutsideAndMissingTiles) {
  Cell(0, 0, 1, 2 * 256 + 15 * 16 + 1);  // tile row 15
  Cell(0, 0, 2, 256);                     // slot 0
  Cell(0, 0, 3, 1);
  Cell(0, 0, 4, 3 * 256 + 1);             // slot 3: no bank
  Cell(0, 0, 5, 0xFFFF);                  // slot 255
  // Column c starts at x = 16 (c - 1), so the cells set above in columns 1 to 5 are sampled at x
  // 0, 16, 32, 48 and 64.
  struct Case {
    int layer, x, y, flags, want;
  } cases[] = {
      {0, 0, 0, 0, 15 * 16},  // tile row 15 is there
      {0, 0, 0, 0x80, -1},    // one row down is past row 15
      {0, 16, 0, 0, -1},      // values 1-256 name slot 0
      {0, 32, 0, 0, -1},
      {0, 48, 0, 0, -1},
      {0, 48, 0, 0x7F, -1},
      {0, 64, 0, 0, -1},
      {0, 80, 0, 0, 0},       // value 0
      {0, 0, -1, 0, 0},       // above the grid
      {0, 0, 32, 0, 0},       // below it
      {0, -17, 0, 0, 0},      // left of it
      {0, 272, 0, 0, 0},      // right of it
      {3, 0, 0, 0, 0},        // grids 3 and 4 are not layers
      {-1, 0, 0, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(QvWideRoomPixel(&room, c.layer, c.x, c.y, c.flags), c.want)
        << c.layer << " " << c.x << "," << c.y << " flags " << c.flags;
  EXPECT_EQ(QvWideRoomPixel(nullptr, 0, 0, 0, 0), 0);
}

TEST_F(WideRoomPixel, NarrowRoomCentresByTruncatedHalf) {
  // 15 cells: (15 - 16) / 2 = 0, so console column 0 is cell 0.
  room.width = 15;
  room.height = 1;
  cells.assign(5 * 15, 0);
  // Set again after the assign, which may move the vector's storage and leave the fixture's
  // pointer stale.
  room.cells = cells.data();
  cells[0] = 2 * 256 + 7 + 1;
  // The halving has to truncate: rounding -1 / 2 down to -1 would put x 0 left of the room and
  // give 0 instead of 7.
  EXPECT_EQ(QvWideRoomPixel(&room, 0, 0, 0, 0), 7);
  // The step from pixel to cell has to round down, though: -1 / 16 truncated is 0 and would sample
  // cell 0.
  EXPECT_EQ(QvWideRoomPixel(&room, 0, -1, 0, 0), 0);
  // x 240 is cell 15, one past the last cell, 14.
  EXPECT_EQ(QvWideRoomPixel(&room, 0, 240, 0, 0), 0);
}

}  // namespace
