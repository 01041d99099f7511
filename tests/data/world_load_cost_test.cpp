#include "data/world_load_cost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/lz.h"
#include "support/world_load_rom.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Destination banks of the records in table order.
constexpr uint8_t kBanks[24] = {0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F,
                                0x7F, 0x7F, 0x7F, 0x7F, 0x7E, 0x7E, 0x7E, 0x7E, 0x7E, 0x7F, 0x7F, 0x7E};
// The records that the return after a menu does not load: $29B5, $2A11,
// $2A6D and $2A3F.
bool MenuSkips(int r) { return r == 18 || r == 20 || r == 21 || r == 22; }

class WorldLoadCost : public ::testing::Test {
 protected:
  void SetUp() override {
    QvLzTestReset();
    for (int r = 0; r < 24; r++) {
      Bytes b(40 + 9 * size_t(r));
      for (size_t k = 0; k < b.size(); k++) b[k] = uint8_t(k * 13 + size_t(r));
      world.packets[size_t(r)] = b;
    }
    world.packets[21] = QvTestWorldLists(3, 5, 2, 9);
    Place();
  }
  void TearDown() override { QvLzTestReset(); }
  void Place() {
    rom = QvTestRomMake();
    placed = QvTestWorldPut(rom, world);
  }
  int32_t Len() const { return int32_t(rom.size()); }
  int64_t Lz(int r) { return QvLzCost(rom.data(), Len(), placed.packet[size_t(r)], kBanks[r] == 0x7F ? 1 : 0); }
  // The packets' part of the walk: 2,041,796 and each packet's cost + 294.
  int64_t PacketsPart() {
    int64_t total = 2041796;
    for (int r = 0; r < 24; r++) total += Lz(r) + 294;
    return total;
  }
  int64_t Load(uint16_t x1, uint16_t x2, uint16_t y1, uint16_t y2, int* count = nullptr,
               const char** reason = nullptr) {
    return QvPacketWorldLoadCost(rom.data(), Len(), world.world, x1, x2, y1, y2, count, reason);
  }

  QvTestWorld world;
  QvTestRom rom;
  QvTestWorldPlaced placed{};
};

TEST_F(WorldLoadCost, ListGivesEveryRecordsPacketInTableOrderWithItsBank) {
  uint32_t addrs[32] = {};
  uint8_t banks[32] = {};
  ASSERT_EQ(QvPacketWorldList(rom.data(), Len(), world.world, addrs, banks, 32), 24);
  for (int r = 0; r < 24; r++) {
    EXPECT_EQ(addrs[r], 0xC00000u + uint32_t(placed.packet[size_t(r)])) << r;
    EXPECT_EQ(banks[r], kBanks[r]) << r;
  }
  // At most max; the outs may be null.
  EXPECT_EQ(QvPacketWorldList(rom.data(), Len(), world.world, addrs, banks, 5), 5);
  EXPECT_EQ(QvPacketWorldList(rom.data(), Len(), world.world, nullptr, nullptr, 32), 24);
  EXPECT_EQ(QvPacketWorldList(rom.data(), Len(), world.world, addrs, banks, 0), 0);
}

TEST_F(WorldLoadCost, AnIndexByteWithBitSevenDropsItsRecords) {
  world.header[13] = 0x80;  // record 1
  world.header[0] = 0xFF;   // record 5
  world.header[11] = 0x81;  // record 23
  Place();
  uint32_t addrs[32] = {};
  uint8_t banks[32] = {};
  ASSERT_EQ(QvPacketWorldList(rom.data(), Len(), world.world, addrs, banks, 32), 21);
  std::vector<int> kept;
  for (int r = 0; r < 24; r++)
    if (r != 1 && r != 5 && r != 23) kept.push_back(r);
  for (size_t k = 0; k < kept.size(); k++) {
    const int r = kept[k];
    EXPECT_EQ(addrs[k], 0xC00000u + uint32_t(placed.packet[size_t(r)])) << r;
    EXPECT_EQ(banks[k], kBanks[r]) << r;
  }
}

TEST_F(WorldLoadCost, ListIsEmptyForNullImagesWorldEightAndAHeaderPointerOutside) {
  uint32_t addrs[32];
  uint8_t banks[32];
  const int32_t pointer = 0x06FD00 + 2 * int32_t(world.world);
  EXPECT_EQ(QvPacketWorldList(nullptr, Len(), world.world, addrs, banks, 32), 0);
  EXPECT_EQ(QvPacketWorldList(rom.data(), Len(), 8, addrs, banks, 32), 0);
  EXPECT_EQ(QvPacketWorldList(rom.data(), Len(), 0xFFFFFFFFu, addrs, banks, 32), 0);
  EXPECT_EQ(QvPacketWorldList(rom.data(), pointer + 1, world.world, addrs, banks, 32), 0);
  int count = 7;
  EXPECT_EQ(QvPacketWorldCost(rom.data(), Len(), 8, &count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(QvPacketWorldReturnCost(nullptr, Len(), world.world, &count), 0);
  EXPECT_EQ(count, 0);
}

TEST_F(WorldLoadCost, IndexBytesAndPointersOutsideTheImageDropTheirRecords) {
  // The header at $C6:FFF0: with the image cut at its byte 10, the records
  // reading bytes 10-22 drop, those of bytes 0-8 and the fixed indices stay.
  world.header_addr = 0xFFF0;
  Place();
  uint32_t addrs[32];
  uint8_t banks[32];
  EXPECT_EQ(QvPacketWorldList(rom.data(), 0x06FFF0 + 10, world.world, addrs, banks, 32), 11);
  // Cut inside the last pointer table ($C6:FFE0): record 22 drops alone.
  world.header_addr = 0x8000;
  Place();
  EXPECT_EQ(QvPacketWorldList(rom.data(), 0x06FFE2, world.world, addrs, banks, 32), 23);
  EXPECT_EQ(addrs[21], 0xC00000u + uint32_t(placed.packet[21]));
  EXPECT_EQ(addrs[22], 0xC00000u + uint32_t(placed.packet[23]));
}

TEST_F(WorldLoadCost, CostSumsTheListAndTheReturnLeavesFourRoutinesOut) {
  // A $7F record is costed with variant 1, a $7E one with variant 0.
  ASSERT_NE(QvLzCost(rom.data(), Len(), placed.packet[0], 0), QvLzCost(rom.data(), Len(), placed.packet[0], 1));
  int64_t all = 0, back = 0;
  for (int r = 0; r < 24; r++) {
    all += Lz(r);
    if (!MenuSkips(r)) back += Lz(r);
  }
  int count = 0;
  EXPECT_EQ(QvPacketWorldCost(rom.data(), Len(), world.world, &count), all);
  EXPECT_EQ(count, 24);
  EXPECT_EQ(QvPacketWorldReturnCost(rom.data(), Len(), world.world, &count), back);
  EXPECT_EQ(count, 20);
  EXPECT_EQ(QvPacketWorldCost(rom.data(), Len(), world.world, nullptr), all);
}

// One layer's scroll set-up, worked by hand: the column and row part, then
// 24 for each of the 18 columns whose h is 256 or more.
struct ScrollCase {
  uint16_t x, y;
  int64_t cost;
};
const ScrollCase kScrollCases[] = {
    // 102 + 102 + 108 (d = 63) + 6 (c = 95) = 318; h from $1F0: $1F0 and $100.
    {0, 0, 318 + 2 * 24},
    // 78 + 78; h from 0 reaches 256 and 272.
    {1, 1, 156 + 2 * 24},
    // 90 + 90 + 108 (d = 49); h from 0.
    {2, 100, 288 + 2 * 24},
    // 78 + 78 + 6 (c = 78); h from 224: 256 to 496.
    {157, 3, 162 + 16 * 24},
    // 90 + 102 + 108 (d = 63); h from 240: 256 to 496, then 0.
    {96, 0, 300 + 16 * 24},
    // 90 + 90 (d = 47, c = 31); h from 496, then 0 to 256.
    {64, 96, 180 + 2 * 24},
    // 78 + 78 + 108 (d = 48, c = 1); h from 16: 256, 272 and 288.
    {3, 97, 264 + 3 * 24},
    // 90 + 90 + 108 (d = 48, c = 77); h from 208: 256 to 480.
    {156, 98, 288 + 15 * 24},
};

TEST_F(WorldLoadCost, LoadAddsPacketsListsAndTheTwoLayersScrollCosts) {
  const int64_t lists = 3 * 506 + 5 * 234 + 2 * 234 + 9 * 166;
  for (const ScrollCase& c : kScrollCases) {
    int count = 0;
    const char* reason = "unset";
    // Layer 1 at the case's position, layer 2 at (1, 1).
    EXPECT_EQ(Load(c.x, 1, c.y, 1, &count, &reason), PacketsPart() + lists + c.cost + 156 + 48)
        << c.x << "," << c.y;
    EXPECT_EQ(reason, nullptr);
    EXPECT_EQ(count, 24);
    // The same position on layer 2.
    EXPECT_EQ(Load(1, c.x, 1, c.y), PacketsPart() + lists + 156 + 48 + c.cost) << c.x << "," << c.y;
  }
  // The x and y of one layer are not swapped: (2, 100) and (100, 2) differ.
  EXPECT_NE(Load(2, 1, 100, 1), Load(100, 1, 2, 1));
}

TEST_F(WorldLoadCost, LoadFailsWithItsReasonText) {
  struct Case {
    const char* name;
    Bytes lists;
    const char* reason;
  } cases[] = {
      {"first count 0", QvTestWorldLists(0, 5, 2, 9), "C2/2A44: a list count of 0"},
      {"third count 0", QvTestWorldLists(3, 5, 0, 9), "C2/2A44: a list count of 0"},
      {"fourth count 0", QvTestWorldLists(3, 5, 2, 0), "C2/2A44: a list count of 0"},
      // The second list's count would lie past the data.
      {"list past the data", {0x01, 1, 2, 3, 4, 5, 6, 7}, "C2/2A44: a list count of 0"},
  };
  for (const Case& c : cases) {
    world.packets[21] = c.lists;
    Place();
    int count = 0;
    const char* reason = nullptr;
    EXPECT_EQ(Load(0, 0, 0, 0, &count, &reason), -1) << c.name;
    ASSERT_NE(reason, nullptr) << c.name;
    EXPECT_STREQ(reason, c.reason) << c.name;
    EXPECT_EQ(count, 24) << c.name;
  }
}

TEST_F(WorldLoadCost, ByteTwentyOneWithBitSevenFailsEvenWithPackets) {
  world.header[21] = 0x80;
  Place();
  int count = 0;
  const char* reason = nullptr;
  EXPECT_EQ(Load(0, 0, 0, 0, &count, &reason), -1);
  EXPECT_STREQ(reason, "C2/2A44: no packet (the lists read $7F:0400 as it stands)");
  EXPECT_EQ(count, 23);
}

TEST_F(WorldLoadCost, AListsPacketThatDecodesToNothingFails) {
  // No packet written for record 21: its pointer reads 0, zeros that decode
  // to nothing.
  world.packets[21].clear();
  Place();
  const char* reason = nullptr;
  EXPECT_EQ(Load(0, 0, 0, 0, nullptr, &reason), -1);
  EXPECT_STREQ(reason, "C2/2A44: a list count of 0");
  // A broken packet.
  world.packets[21] = QvTestWorldLists(3, 5, 2, 9);
  Place();
  const Bytes broken = QvTestLzRefBeforeStart();
  QvTestRomPutBlock(rom, placed.packet[21], broken);
  EXPECT_EQ(Load(0, 0, 0, 0, nullptr, &reason), -1);
  EXPECT_STREQ(reason, "C2/2A44: a list count of 0");
}

TEST_F(WorldLoadCost, NoPacketsFailsForWorldEightAndAnImageWithoutTheTables) {
  int count = 5;
  const char* reason = nullptr;
  EXPECT_EQ(QvPacketWorldLoadCost(rom.data(), Len(), 8, 0, 0, 0, 0, &count, &reason), -1);
  EXPECT_STREQ(reason, "no packets");
  EXPECT_EQ(count, 0);
  EXPECT_EQ(QvPacketWorldLoadCost(nullptr, Len(), world.world, 0, 0, 0, 0, &count, &reason), -1);
  EXPECT_STREQ(reason, "no packets");
  // The header pointer inside, every pointer table past the end.
  EXPECT_EQ(QvPacketWorldLoadCost(rom.data(), 0x06FDF0, world.world, 0, 0, 0, 0, &count, &reason), -1);
  EXPECT_STREQ(reason, "no packets");
  EXPECT_EQ(QvPacketWorldLoadCost(rom.data(), 0x06FDF0, world.world, 0, 0, 0, 0, nullptr, nullptr), -1);
}

}  // namespace
