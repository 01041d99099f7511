/*
 * Works out an op's nature from the ROM image: the jump table turns the op byte into a 16-bit
 * handler address, and class, length and chaining all start from that address. The class is a
 * plain match on it, while length and chaining scan the handler's bytes, with some addresses
 * answered from fixed lists. Nothing is kept between calls, and an op without a handler comes back
 * as -1, plain or not chaining.
 */
#include "battle/asc_op_table.h"

#include "data/rom_view.h"

// The offset is 64 bits wide so that off + 1 in QvAscOpLengthAt cannot overflow before it is
// tested.
static int Inside(int32_t len, int64_t off) { return off >= 0 && off < len; }

int32_t QvAscOpHandler(const uint8_t* rom, int32_t len, int32_t op) {
  if (!rom || op < 0 || op >= kQvAscOpCount) return -1;
  // Entries are two bytes, low byte first: op 02 is read at 0x017A6F and 0x017A70. Testing the
  // second byte covers the first.
  const int32_t at = kQvAscOpTable + 2 * op;
  if (!Inside(len, at + 1)) return -1;
  return QvRomByte(rom, len, at) | QvRomByte(rom, len, at + 1) << 8;
}

int32_t QvAscOpKind(const uint8_t* rom, int32_t len, int32_t op) {
  switch (QvAscOpHandler(rom, len, op)) {
    case 0x4CF0: return kQvAscOpTrackEnd;
    case 0x4CF7: return kQvAscOpActionEnd;
    case 0x4D04:
    case 0x4E22:
    case 0x4EA2: return kQvAscOpPlay;
    case 0x56CC: return kQvAscOpStrike;
    case 0x5714: return kQvAscOpPause;
    case 0x5756: return kQvAscOpWait;
    case 0x594B: return kQvAscOpSync;
    case 0x5ADB: return kQvAscOpShowDamage;
    default: return kQvAscOpPlain;
  }
}

// Handlers whose code reaches the common advance (C1/75BB) some other way
// than "LDA #n; JMP $75BB": their lengths.
struct QvAscKnownLength {
  uint16_t handler;
  uint8_t length;
};
// Consulted only when the scan in QvAscOpLength finds nothing, so a length found in the ROM's code
// wins over a row here.
static constexpr QvAscKnownLength kKnownLengths[] = {
    {0x4D04, 2}, {0x4E22, 2}, {0x4EA2, 2}, {0x4F54, 1}, {0x4FBF, 3}, {0x4FD1, 1}, {0x4FE3, 2}, {0x521C, 3},
    {0x5409, 3}, {0x541B, 1}, {0x542D, 2}, {0x5611, 3}, {0x566C, 1}, {0x567D, 2}, {0x56CC, 2}, {0x577D, 3},
    {0x5806, 1}, {0x58DC, 1}, {0x5ADB, 1}, {0x5D1D, 2}, {0x5DD3, 2}, {0x5E87, 1}, {0x5F13, 3}, {0x5FDE, 2},
    {0x60E6, 3}, {0x61EB, 1}, {0x6258, 2}, {0x6299, 3}, {0x672E, 2}, {0x6743, 3}, {0x674A, 2}, {0x6751, 1},
    {0x691B, 3}, {0x69BA, 1}, {0x69C3, 2}, {0x6AF0, 2}, {0x6CF3, 5}, {0x6F31, 4}, {0x6F53, 5}, {0x6F75, 4},
    {0x6F9A, 3}, {0x6FEF, 2}, {0x6FFC, 1}, {0x702B, 1}, {0x705A, 2}, {0x720E, 1}, {0x7349, 1}, {0x7364, 1},
    {0x73AD, 1}, {0x740B, 3}, {0x74B4, 4}, {0x7579, 2},
};

int32_t QvAscOpLength(const uint8_t* rom, int32_t len, int32_t op) {
  const int32_t h = QvAscOpHandler(rom, len, op);
  if (h < 0) return -1;
  if (h == 0x5840 || h == 0x5879 || h == 0x5D12) return 1;
  // The handler's "LDA #n; JMP $75BB" before any other jump or return.
  const int32_t start = kQvAscHandlerBank + h;
  // The bytes A9 03 4C BB 75 give 3. The scan tries at most 96 start bytes, one by one.
  for (int32_t p = start; p < start + 96 && Inside(len, p); p++) {
    const uint8_t b = QvRomByte(rom, len, p);
    if (b == 0xA9 && Inside(len, p + 4) && QvRomByte(rom, len, p + 2) == 0x4C && QvRomByte(rom, len, p + 3) == 0xBB &&
        QvRomByte(rom, len, p + 4) == 0x75)
      return QvRomByte(rom, len, p + 1);
    if (b == 0x4C || b == 0x60 || b == 0x6B) break;
  }
  for (const QvAscKnownLength& k : kKnownLengths)
    if (k.handler == h) return k.length;
  return -1;
}

int32_t QvAscOpLengthAt(const uint8_t* rom, int32_t len, int32_t off) {
  if (!rom || off < 0 || !Inside(len, int64_t(off) + 1)) return -1;
  const uint8_t op = QvRomByte(rom, len, off);
  // Op 80 holds its length less one in the low four bits of its second byte: 23 gives 4.
  if (op == 0x80) return (QvRomByte(rom, len, off + 1) & 0x0F) + 1;
  return QvAscOpLength(rom, len, op);
}

int32_t QvAscOpChains(const uint8_t* rom, int32_t len, int32_t op) {
  const int32_t h = QvAscOpHandler(rom, len, op);
  if (h < 0) return 0;
  if (h == 0x56CC || h == 0x56FB || h == 0x61EB || h == 0x61F5) return 1;
  // Follow the handler's code: "INC $A00F" chains; a return, the common
  // advance or a fourth jump ends it.
  int32_t start = kQvAscHandlerBank + h;
  // At most four stretches of code are read, so handlers that jump in a circle still end with 0.
  for (int32_t jumps = 0;;) {
    int32_t next = -1;
    for (int32_t p = start; p < start + 257 && Inside(len, p); p++) {
      const uint8_t b = QvRomByte(rom, len, p);
      if (b == 0xEE && Inside(len, p + 2) && QvRomByte(rom, len, p + 1) == 0x0F && QvRomByte(rom, len, p + 2) == 0xA0)
        return 1;
      if (b == 0x60 || b == 0x6B) return 0;
      if (b == 0x4C) {
        if (!Inside(len, p + 2)) return 0;
        // The jump's target is a 16-bit address in the same bank, so the bank's file offset is
        // added again.
        const int32_t target = QvRomByte(rom, len, p + 1) | QvRomByte(rom, len, p + 2) << 8;
        if (target == 0x75BB) return 0;
        next = kQvAscHandlerBank + target;
        break;
      }
    }
    if (next < 0 || ++jumps >= 4) return 0;
    start = next;
  }
}
