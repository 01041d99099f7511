/*
 * Places a world's header and its compressed packets in a ROM image, and builds the counted lists
 * a packet can hold. The record table links each packet to the index and pointer table through
 * which it is found.
 */
#include "support/world_load_rom.h"

#include <gtest/gtest.h>

const QvTestWorldRecord kQvTestWorldRecordTable[kQvTestWorldRecords] = {
    {12, 0xC6FDF0}, {13, 0xC6FDF0}, {14, 0xC6FDF0}, {15, 0xC6FDF0}, {-1, 0xC6FDF0}, {0, 0xC6FE20},
    {1, 0xC6FE20},  {2, 0xC6FE20},  {3, 0xC6FE20},  {4, 0xC6FE20},  {5, 0xC6FE20},  {6, 0xC6FE20},
    {8, 0xC6FE20},  {20, 0xC6FF40}, {10, 0xC6FEA0}, {-1, 0xC6FEA0}, {-2, 0xC6FDF0}, {16, 0xC6FF00},
    {17, 0xC6FF20}, {18, 0xC6FF80}, {19, 0xC6FFA0}, {21, 0xC6FFC0}, {22, 0xC6FFE0}, {11, 0xC6FEA0},
};

QvTestWorldPlaced QvTestWorldPut(QvTestRom& rom, const QvTestWorld& w, int32_t data_at) {
  QvTestWorldPlaced placed{};
  placed.header = QvTestRomAt(0xC60000u + w.header_addr);
  QvTestRomPut16(rom, QvTestRomAt(0xC6FD00u + 2 * w.world), w.header_addr);
  QvTestRomPutBlock(rom, placed.header, std::span<const uint8_t>(w.header.data(), w.header.size()));
  int32_t at = data_at;
  for (int r = 0; r < kQvTestWorldRecords; r++) {
    // Stays -1 when the packet is empty, its index has bit 7 set, or compression fails.
    placed.packet[size_t(r)] = -1;
    const std::vector<uint8_t>& bytes = w.packets[size_t(r)];
    if (bytes.empty()) continue;
    const QvTestWorldRecord& rec = kQvTestWorldRecordTable[r];
    // A negative source encodes a fixed index: -1 gives 0 and -2 gives 1.
    const uint8_t index = rec.index < 0 ? uint8_t(-rec.index - 1) : w.header[size_t(rec.index)];
    if (index & 0x80) continue;
    std::vector<uint8_t> packet = QvTestLzCompress(bytes, w.lz);
    if (packet.empty()) {
      ADD_FAILURE() << "a world packet of " << bytes.size() << " bytes does not fit the packet format";
      continue;
    }
    QvTestRomPutBlock(rom, at, packet);
    // Pointers are 3 bytes, so index 2 of the table at $C6FDF0 is at $C6FDF6; file offset 0x100000
    // is stored as $D00000. Two records with the same table and index share a slot, and the later
    // one replaces the pointer.
    QvTestRomPutPtr(rom, QvTestRomAt(rec.table) + 3 * index, 0xC00000u + uint32_t(at));
    placed.packet[size_t(r)] = at;
    at += int32_t(packet.size());
  }
  return placed;
}

std::vector<uint8_t> QvTestWorldLists(uint8_t c0, uint8_t c1, uint8_t c2, uint8_t c3) {
  std::vector<uint8_t> out;
  const uint8_t counts[4] = {c0, c1, c2, c3};
  const int sizes[4] = {7, 3, 3, 2};
  for (int l = 0; l < 4; l++) {
    out.push_back(counts[l]);
    // A count of 0 leaves just its count byte. Counts 2, 1, 0, 3 give 4 + 14 + 3 + 0 + 6 = 27
    // bytes.
    out.insert(out.end(), size_t(counts[l]) * size_t(sizes[l]), uint8_t(l));
  }
  return out;
}
