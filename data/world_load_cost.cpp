#include "data/world_load_cost.h"

#include <cstdlib>

#include "base/le.h"
#include "data/lz.h"
#include "data/rom_view.h"

namespace {

// One record of the world-load routine table: the routine in bank $C2, the
// offset of the packet's index byte in the world header (-1: index 0, -2:
// index 1), the packet pointer table and the destination bank.
struct WorldRecord {
  uint16_t routine;
  int16_t index;
  uint32_t table;
  uint8_t bank;
};

constexpr WorldRecord kWorldRecords[kQvWorldRecordCount] = {
    {0x27A2, 12, 0xC6FDF0, 0x7F}, {0x27A2, 13, 0xC6FDF0, 0x7F}, {0x27A2, 14, 0xC6FDF0, 0x7F},
    {0x27A2, 15, 0xC6FDF0, 0x7F}, {0x2B7C, -1, 0xC6FDF0, 0x7F}, {0x280C, 0, 0xC6FE20, 0x7F},
    {0x280C, 1, 0xC6FE20, 0x7F},  {0x280C, 2, 0xC6FE20, 0x7F},  {0x280C, 3, 0xC6FE20, 0x7F},
    {0x280C, 4, 0xC6FE20, 0x7F},  {0x280C, 5, 0xC6FE20, 0x7F},  {0x280C, 6, 0xC6FE20, 0x7F},
    {0x284F, 8, 0xC6FE20, 0x7F},  {0x287D, 20, 0xC6FF40, 0x7F}, {0x28AB, 10, 0xC6FEA0, 0x7F},
    {0x28CC, -1, 0xC6FEA0, 0x7F}, {0x27D9, -2, 0xC6FDF0, 0x7E}, {0x2987, 16, 0xC6FF00, 0x7E},
    {0x29B5, 17, 0xC6FF20, 0x7E}, {0x29E3, 18, 0xC6FF80, 0x7E}, {0x2A11, 19, 0xC6FFA0, 0x7E},
    {0x2A6D, 21, 0xC6FFC0, 0x7F}, {0x2A3F, 22, 0xC6FFE0, 0x7F}, {0x2959, 11, 0xC6FEA0, 0x7E},
};

// The record whose packet holds the four lists the walk reads.
constexpr int kListsRecord = 21;
constexpr int32_t kWorldHeaderTable = 0x06FD00;  // $C6:FD00, u16 addresses in bank $C6

// The C2/2A44 walk's lists: cycles and bytes an entry.
constexpr int64_t kListCycles[4] = {506, 234, 234, 166};
constexpr int32_t kListBytes[4] = {7, 3, 3, 2};

// One packet of a world's list.
struct WorldPacket {
  uint32_t addr;
  int record;
};

// A zero-filled buffer of one bank, freed at scope end.
struct BankBuffer {
  uint8_t* bytes = static_cast<uint8_t*>(calloc(size_t(kQvLzAtCapacity), 1));
  ~BankBuffer() { free(bytes); }
  BankBuffer() = default;
  BankBuffer(const BankBuffer&) = delete;
  BankBuffer& operator=(const BankBuffer&) = delete;
};

}  // namespace

static bool Inside(const uint8_t* rom, int32_t len, int64_t off, int64_t count) {
  return rom && off >= 0 && off + count <= len;
}

// The file offset of world's header, or -1 when its pointer is outside.
static int32_t WorldHeader(const uint8_t* rom, int32_t len, uint32_t world) {
  if (world >= uint32_t(kQvWorldCount)) return -1;
  const int32_t at = kWorldHeaderTable + 2 * int32_t(world);
  if (!Inside(rom, len, at, 2)) return -1;
  const uint8_t p[2] = {QvRomByte(rom, len, at), QvRomByte(rom, len, at + 1)};
  return QvRomOffset(0xC60000u | QvLe16(p));
}

// The packets of the world's list in table order, at most max; none for an
// unusable image or world.
static int List(const uint8_t* rom, int32_t len, uint32_t world, WorldPacket* out, int max) {
  const int32_t header = WorldHeader(rom, len, world);
  if (header < 0) return 0;
  int n = 0;
  for (int r = 0; r < kQvWorldRecordCount && n < max; r++) {
    const WorldRecord& rec = kWorldRecords[r];
    uint8_t index = 0;
    if (rec.index < 0) {
      index = uint8_t(-rec.index - 1);
    } else {
      if (!Inside(rom, len, int64_t(header) + rec.index, 1)) continue;
      index = QvRomByte(rom, len, header + rec.index);
      if (index & 0x80) continue;
    }
    const int32_t at = QvRomOffset(rec.table) + 3 * int32_t(index);
    if (!Inside(rom, len, at, 3)) continue;
    const uint8_t p[3] = {QvRomByte(rom, len, at), QvRomByte(rom, len, at + 1), QvRomByte(rom, len, at + 2)};
    out[n++] = {QvLe24(p), r};
  }
  return n;
}

static int64_t PacketCost(const uint8_t* rom, int32_t len, const WorldPacket& p) {
  return QvLzCost(rom, len, QvRomOffset(p.addr), kWorldRecords[p.record].bank == 0x7F ? 1 : 0);
}

int QvPacketWorldList(const uint8_t* rom, int32_t len, uint32_t world, uint32_t* addrs, uint8_t* banks,
                      int max) {
  WorldPacket list[kQvWorldRecordCount];
  const int n = List(rom, len, world, list, max < kQvWorldRecordCount ? max : kQvWorldRecordCount);
  for (int k = 0; k < n; k++) {
    if (addrs) addrs[k] = list[k].addr;
    if (banks) banks[k] = kWorldRecords[list[k].record].bank;
  }
  return n;
}

// The sum over the list, the records of the skipped routines left out.
static int64_t ListCost(const uint8_t* rom, int32_t len, uint32_t world, int* count, bool menu_return) {
  WorldPacket list[kQvWorldRecordCount];
  const int n = List(rom, len, world, list, kQvWorldListMax);
  int64_t total = 0;
  int costed = 0;
  for (int k = 0; k < n; k++) {
    const uint16_t routine = kWorldRecords[list[k].record].routine;
    if (menu_return && (routine == 0x29B5 || routine == 0x2A11 || routine == 0x2A3F || routine == 0x2A6D))
      continue;
    total += PacketCost(rom, len, list[k]);
    costed++;
  }
  if (count) *count = costed;
  return total;
}

int64_t QvPacketWorldCost(const uint8_t* rom, int32_t len, uint32_t world, int* count) {
  return ListCost(rom, len, world, count, false);
}

int64_t QvPacketWorldReturnCost(const uint8_t* rom, int32_t len, uint32_t world, int* count) {
  return ListCost(rom, len, world, count, true);
}

// The scroll set-up of one layer at tile position (x, y): the column and row
// counts of the first pass, then the 18 columns of the second.
static int64_t ScrollCost(uint16_t x, uint16_t y) {
  int64_t a, b;
  uint16_t c, d;
  if (x & 1) {
    a = 78, c = uint16_t(x >> 1);
  } else if (x >= 2) {
    a = 90, c = uint16_t((x >> 1) - 1);
  } else {
    a = 102, c = 95;
  }
  if (y & 1) {
    b = 78, d = uint16_t(y >> 1);
  } else if (y >= 2) {
    b = 90, d = uint16_t((y >> 1) - 1);
  } else {
    b = 102, d = 63;
  }
  int64_t cost = a + b;
  if (d >= 48) cost += 108;
  if (c >= 78) cost += 6;
  uint16_t h = uint16_t((8u * x - ((x & 1) ? 8u : 16u)) & 0x1FF);
  for (int k = 0; k < 18; k++) {
    if (h >= 256) cost += 24;
    h = uint16_t((h + 16) & 0x1FF);
  }
  return cost;
}

// C2/2A44: the world load's decompressions, the walk of its four lists and
// the two layers' scroll set-up.
int64_t QvPacketWorldLoadCost(const uint8_t* rom, int32_t len, uint32_t world, uint16_t x1, uint16_t x2,
                              uint16_t y1, uint16_t y2, int* count, const char** reason) {
  if (count) *count = 0;
  if (reason) *reason = nullptr;
  WorldPacket list[kQvWorldRecordCount];
  const int n = List(rom, len, world, list, kQvWorldListMax);
  if (count) *count = n;
  if (n == 0) {
    if (reason) *reason = "no packets";
    return -1;
  }
  int64_t total = 2041796;
  for (int k = 0; k < n; k++) total += PacketCost(rom, len, list[k]) + 294;

  const int32_t header = WorldHeader(rom, len, world);
  const int32_t at21 = header + kWorldRecords[kListsRecord].index;
  if (QvRomByte(rom, len, at21) & 0x80) {
    if (reason) *reason = "C2/2A44: no packet (the lists read $7F:0400 as it stands)";
    return -1;
  }
  int32_t got = 0;
  BankBuffer buf;
  for (int k = 0; k < n && buf.bytes; k++) {
    if (list[k].record != kListsRecord) continue;
    got = QvLzDecompress(rom, len, buf.bytes, kQvLzAtCapacity, QvRomOffset(list[k].addr));
    break;
  }
  int64_t pos = 0;
  for (int l = 0; l < 4; l++) {
    const uint8_t entries = pos < got ? buf.bytes[pos] : 0;
    if (entries == 0) {
      if (reason) *reason = "C2/2A44: a list count of 0";
      return -1;
    }
    total += int64_t(entries) * kListCycles[l];
    pos += 1 + int64_t(entries) * kListBytes[l];
  }
  return total + ScrollCost(x1, y1) + ScrollCost(x2, y2);
}
