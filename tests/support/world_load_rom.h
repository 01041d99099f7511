// A synthetic world in a synthetic ROM image: the world's header in bank $C6
// with its pointer at $C6:FD00 + 2 x world, the index bytes of the world-load
// records, the packet pointers in the record tables, and the packets
// compressed with the test compressor. Nothing in it comes from the game.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "support/lz_writer.h"
#include "support/synthetic_rom.h"

inline constexpr int kQvTestWorldRecords = 24;
inline constexpr int32_t kQvTestWorldDataAt = 0x100000;

struct QvTestWorld {
  uint32_t world = 2;
  uint16_t header_addr = 0x8000;  // in bank $C6
  // The header's index bytes (23 of them; $FF drops the records that read it).
  std::array<uint8_t, 23> header = {0, 1, 2, 3, 4, 5, 6, 0xFF, 7, 0xFF, 1, 2,
                                    2, 3, 4, 5, 0, 0, 0, 0, 0, 0, 0};
  // Decompressed packets by record; an empty one gets no pointer written.
  std::array<std::vector<uint8_t>, kQvTestWorldRecords> packets;
  QvTestLzOptions lz;
};

// The routine table's pointer table and index source of each record (the
// index: a header byte, or -1 for index 0 and -2 for index 1).
struct QvTestWorldRecord {
  int16_t index;
  uint32_t table;
};
extern const QvTestWorldRecord kQvTestWorldRecordTable[kQvTestWorldRecords];

// Where each record's packet went (file offsets, -1 for none).
struct QvTestWorldPlaced {
  std::array<int32_t, kQvTestWorldRecords> packet;
  int32_t header;  // file offset of the header
};

QvTestWorldPlaced QvTestWorldPut(QvTestRom& rom, const QvTestWorld& w, int32_t data_at = kQvTestWorldDataAt);

// The four lists that the world load walks: count bytes with entries of 7, 3,
// 3 and 2 bytes (filled with the list number).
std::vector<uint8_t> QvTestWorldLists(uint8_t c0, uint8_t c1, uint8_t c2, uint8_t c3);
