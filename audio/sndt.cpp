/*
 * Measures SPC700 instructions by running each one on the reference core over a bus that logs
 * every cycle, and packs the results into an SNDT image. QvSndtBuild lays the boot ROM over a copy
 * of the RAM, has QvSndtWalk time the driver block and the boot ROM, then follows the program from
 * its entry points to choose which records and bitmap bits are written. QvSndtLoad and
 * QvSndtIsCode read such an image back. PutCost and GetCost define the record's byte layout and
 * have to agree. Nothing is kept between calls: all working data sits in locals or in buffers
 * passed along.
 */
#include "audio/sndt.h"

#include <cstdlib>
#include <cstring>

#include "audio/snes_apu.h"
#include "audio/snes_spc.h"
#include "base/le.h"

// Instruction bytes of every SPC700 opcode, opcode $x0 .. $xF on a row.
static constexpr uint8_t kLength[256] = {
    // 0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F
    1, 1, 2, 3, 2, 3, 1, 2, 2, 3, 3, 2, 3, 1, 3, 1,  // 0x
    2, 1, 2, 3, 2, 3, 3, 2, 3, 1, 2, 2, 1, 1, 3, 3,  // 1x
    1, 1, 2, 3, 2, 3, 1, 2, 2, 3, 3, 2, 3, 1, 3, 2,  // 2x
    2, 1, 2, 3, 2, 3, 3, 2, 3, 1, 2, 2, 1, 1, 2, 3,  // 3x
    1, 1, 2, 3, 2, 3, 1, 2, 2, 3, 3, 2, 3, 1, 3, 2,  // 4x
    2, 1, 2, 3, 2, 3, 3, 2, 3, 1, 2, 2, 1, 1, 3, 3,  // 5x
    1, 1, 2, 3, 2, 3, 1, 2, 2, 3, 3, 2, 3, 1, 3, 1,  // 6x
    2, 1, 2, 3, 2, 3, 3, 2, 3, 1, 2, 2, 1, 1, 2, 1,  // 7x
    1, 1, 2, 3, 2, 3, 1, 2, 2, 3, 3, 2, 3, 2, 1, 3,  // 8x
    2, 1, 2, 3, 2, 3, 3, 2, 3, 1, 2, 2, 1, 1, 1, 1,  // 9x
    1, 1, 2, 3, 2, 3, 1, 2, 2, 3, 3, 2, 3, 2, 1, 1,  // Ax
    2, 1, 2, 3, 2, 3, 3, 2, 3, 1, 2, 2, 1, 1, 1, 1,  // Bx
    1, 1, 2, 3, 2, 3, 1, 2, 2, 3, 3, 2, 3, 2, 1, 1,  // Cx
    2, 1, 2, 3, 2, 3, 3, 2, 2, 2, 2, 2, 1, 1, 3, 1,  // Dx
    1, 1, 2, 3, 2, 3, 1, 2, 2, 3, 3, 2, 3, 1, 1, 1,  // Ex
    2, 1, 2, 3, 2, 3, 3, 2, 2, 2, 3, 2, 1, 1, 2, 1,  // Fx
};

// Cycles past this limit are still counted but leave no log entry.
static constexpr int kLogCycles = 64;
// Upper limit on the retries that look for a branch's missing outcome.
static constexpr int kBranchTries = 64;

namespace {

// An idle cycle is logged with address 0, so the kind has to be checked before the address means
// anything.
enum : uint8_t { kCycleRead = 0, kCycleWrite = 1, kCycleIdle = 2 };

// The walk's bus: reads from the image (or, while a branch is retried, made-up
// bytes outside the instruction), writes discarded, each cycle logged.
struct WalkBus {
  const uint8_t* image;
  uint16_t addr[kLogCycles];
  uint8_t kind[kLogCycles];
  // The true cycle count, which may exceed the array size; readers of the log have to clamp it.
  int count;
  int seeded;  // reads outside the instruction's own bytes come from the seed
  uint32_t seed;
  uint16_t start;
  uint8_t length;
};

}  // namespace

static void Log(WalkBus* bus, uint16_t address, uint8_t kind) {
  if (bus->count < kLogCycles) {
    bus->addr[bus->count] = address;
    bus->kind[bus->count] = kind;
  }
  // Incremented even when the log is full, so the timing stays right for long instructions.
  bus->count++;
}

static uint8_t BusRead(void* owner, uint16_t address) {
  WalkBus* bus = static_cast<WalkBus*>(owner);
  Log(bus, address, kCycleRead);
  // The 16-bit difference keeps an instruction that wraps intact: with start $FFFF and length 2,
  // address $0000 is offset 1 and still comes from the image. Made-up bytes depend only on seed
  // and address, so reading an address twice in one try gives the same byte.
  if (bus->seeded && uint16_t(address - bus->start) >= bus->length)
    return uint8_t(QvSndtHash(bus->seed * 65537u + address));
  return bus->image[address];
}

// The value is dropped, so timing one instruction cannot change the bytes of the next.
static void BusWrite(void* owner, uint16_t address, uint8_t) { Log(static_cast<WalkBus*>(owner), address, kCycleWrite); }

static void BusIdle(void* owner, int) { Log(static_cast<WalkBus*>(owner), 0, kCycleIdle); }

// One instruction at p from a fresh processor state; gives its cycle count.
static int RunOne(QvSnesSpc* spc, WalkBus* bus, uint16_t p) {
  QvSnesSpcReset(spc, 0);  // clears a stop left by SLEEP or STOP
  spc->resetPending = 0;   // the registers are set here, not by the reset sequence
  spc->pc = p;
  // Cleared just before the step, so only cycles of the instruction itself are counted.
  bus->count = 0;
  QvSnesSpcStep(spc);
  return bus->count;
}

// Saturates instead of wrapping: 300 is stored as 255, not 44.
static uint8_t Cycles8(int n) { return uint8_t(n > 255 ? 255 : n); }

// Fills one record in two stages. A first run from fixed registers gives the cycle count and the
// accesses; a conditional branch is then rerun with varied state until both outcomes have been
// timed. Accesses are taken from the first run only.
static void TimeOne(QvSnesSpc* spc, WalkBus* bus, QvSndtCost* rec, uint16_t p) {
  *rec = QvSndtDecode(bus->image, p);
  bus->seeded = 0;
  bus->start = p;
  bus->length = rec->length;
  // Registers are set to the same values for each address, so that a record does not depend on
  // what was timed before it.
  spc->a = spc->x = spc->y = 0;
  spc->sp = 0xEF;
  spc->c = spc->z = spc->v = spc->n = spc->i = spc->h = spc->p = spc->b = 0;
  const int cycles = RunOne(spc, bus, p);

  // The count may be larger than the log, so the scan stops at the last entry that was stored.
  const int logged = bus->count < kLogCycles ? bus->count : kLogCycles;
  for (int k = 0; k < logged; k++) {
    if (bus->kind[k] == kCycleWrite && rec->writeCount < kQvSndtMaxAccesses)
      rec->writeCycle[rec->writeCount++] = uint8_t(k);
    // Cycle 0 is skipped because it is the opcode fetch, which would look like an I/O access for
    // code lying at $00F0-$00FF. A read of $00F4 on cycle 2 is stored as cycle 2, register $F4.
    if (k > 0 && bus->kind[k] != kCycleIdle && (bus->addr[k] & 0xFFF0) == 0x00F0 &&
        rec->ioCount < kQvSndtMaxAccesses) {
      rec->ioCycle[rec->ioCount] = uint8_t(k);
      rec->ioReg[rec->ioCount] = uint8_t(bus->addr[k]);
      rec->ioWrite[rec->ioCount] = bus->kind[k] == kCycleWrite;
      rec->ioCount++;
    }
  }

  const uint16_t next = uint16_t(p + rec->length);
  // Without a condition there is one outcome, so a single run gives both counts.
  if (rec->kind != kQvSndtBranch) {
    rec->cycles = rec->cyclesTaken = Cycles8(cycles);
    return;
  }
  // A count once seen is kept: a branch to its own fall-through never shows a
  // taken outcome, whichever cycles its condition costs.
  int notTaken = -1, taken = -1;
  (spc->pc != next ? taken : notTaken) = cycles;
  for (uint32_t k = 1; k <= kBranchTries && (notTaken < 0 || taken < 0); k++) {
    // The seed depends only on the address and the try number, so repeated builds from the same
    // image give the same table.
    const uint32_t s = uint32_t(p) - k * 0x61C8864Fu;
    const uint32_t h = QvSndtHash(s);
    spc->a = uint8_t(h);
    spc->x = uint8_t(h >> 8);
    spc->y = uint8_t(h >> 16);
    spc->sp = uint8_t(h >> 24);
    const uint32_t h2 = QvSndtHash(h);
    spc->c = h2 & 1;
    spc->z = (h2 >> 1) & 1;
    spc->v = (h2 >> 2) & 1;
    spc->n = (h2 >> 3) & 1;
    spc->h = (h2 >> 4) & 1;
    spc->i = spc->p = spc->b = 0;
    // From here on, memory outside the instruction is made up, so branches that test a memory byte
    // can go either way too. The opcode and operands still come from the image.
    bus->seeded = 1;
    bus->seed = s;
    const int n = RunOne(spc, bus, p);
    int& count = spc->pc != next ? taken : notTaken;
    // The first count for an outcome stands; later tries only fill the one still missing.
    if (count < 0) count = n;
  }
  bus->seeded = 0;
  // A taken SPC700 branch costs two cycles more than one not taken, so the outcome that was never
  // seen is derived from the other: 2 not taken gives 4 taken.
  if (notTaken < 0) notTaken = taken - 2;
  if (taken < 0) taken = notTaken + 2;
  rec->cycles = Cycles8(notTaken);
  rec->cyclesTaken = Cycles8(taken);
}

// Writes the 24 bytes at fixed offsets, with the target low byte first, so the image does not
// depend on the host's byte order.
static void PutCost(uint8_t* out, const QvSndtCost& c) {
  out[0] = c.kind;
  out[1] = c.length;
  out[2] = c.cycles;
  out[3] = c.cyclesTaken;
  QvPutLe16(out + 4, c.target);
  out[6] = c.ioCount;
  memcpy(out + 7, c.ioCycle, 4);
  memcpy(out + 11, c.ioReg, 4);
  memcpy(out + 15, c.ioWrite, 4);
  out[19] = c.writeCount;
  memcpy(out + 20, c.writeCycle, 4);
}

// Copies the fields without checking them; QvSndtLoad has to check the two counts before a record
// is used.
static QvSndtCost GetCost(const uint8_t* in) {
  QvSndtCost c{};
  c.kind = in[0];
  c.length = in[1];
  c.cycles = in[2];
  c.cyclesTaken = in[3];
  c.target = QvLe16(in + 4);
  c.ioCount = in[6];
  memcpy(c.ioCycle, in + 7, 4);
  memcpy(c.ioReg, in + 11, 4);
  memcpy(c.ioWrite, in + 15, 4);
  c.writeCount = in[19];
  memcpy(c.writeCycle, in + 20, 4);
  return c;
}

// Whether an address lies in the driver block; the block wraps at $FFFF like
// the walk.
static bool InBlock(uint16_t address, uint16_t base, uint16_t length) { return uint16_t(address - base) < length; }


uint8_t QvSndtClassify(uint8_t opcode) {
  if ((opcode & 0x1F) == 0x10 || (opcode & 0x0F) == 0x03 || opcode == 0x2E || opcode == 0x6E || opcode == 0xDE ||
      opcode == 0xFE)
    return kQvSndtBranch;
  // BRA, CALL, PCALL and JMP !abs: their target can be read from the instruction itself.
  if (opcode == 0x2F || opcode == 0x3F || opcode == 0x4F || opcode == 0x5F) return kQvSndtFollow;
  // BRK, the indirect JMP, RET, RETI and the TCALLs. Their destination is not in the operand as a
  // plain address, so the walk has no target to follow.
  if (opcode == 0x0F || opcode == 0x1F || opcode == 0x6F || opcode == 0x7F || (opcode & 0x0F) == 0x01)
    return kQvSndtStop;
  // SLEEP and STOP end up here as plain, so the kind alone does not tell where a run of code ends;
  // QvSndtIsFlowEnd does.
  return kQvSndtPlain;
}

uint8_t QvSndtLength(uint8_t opcode) { return kLength[opcode]; }

// Calls are left out because execution comes back behind them, and conditional branches because
// they may fall through.
int QvSndtIsFlowEnd(uint8_t opcode) {
  switch (opcode) {
    case 0x0F:  // BRK
    case 0x1F:  // JMP [!abs+X]
    case 0x2F:  // BRA
    case 0x5F:  // JMP !abs
    case 0x6F:  // RET
    case 0x7F:  // RETI
    case 0xEF:  // SLEEP
    case 0xFF:  // STOP
      return 1;
    default:
      return 0;
  }
}

QvSndtCost QvSndtDecode(const uint8_t* image, uint16_t p) {
  QvSndtCost c{};
  const uint8_t op = image[p];
  c.kind = QvSndtClassify(op);
  c.length = kLength[op];
  const uint16_t next = uint16_t(p + c.length);
  if (c.kind == kQvSndtBranch) {
    // The displacement is the last byte in both the two-byte and the three-byte branches, and it
    // counts from the next instruction. A three-byte branch at $1000 ending in $FB goes to $1003 -
    // 5 = $0FFE.
    c.target = uint16_t(next + int8_t(image[uint16_t(next - 1)]));
  } else if (op == 0x2F) {
    c.target = uint16_t(next + int8_t(image[uint16_t(p + 1)]));
  } else if (op == 0x3F || op == 0x5F) {
    c.target = uint16_t(image[uint16_t(p + 1)] | (image[uint16_t(p + 2)] << 8));
  } else if (op == 0x4F) {
    // PCALL reaches page $FF only, so operand $C0 means $FFC0.
    c.target = uint16_t(0xFF00 | image[uint16_t(p + 1)]);
  }
  return c;
}

// Each step is reversible, so different inputs give different results, and 0 stays 0. The
// multiplications rely on unsigned wrap-around.
uint32_t QvSndtHash(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7FEB352Du;
  x ^= x >> 15;
  x *= 0x846CA68Bu;
  x ^= x >> 16;
  return x;
}

int QvSndtLoad(QvSndtCost* records, const uint8_t* image, size_t size) {
  if (!records) return 0;
  memset(records, 0, sizeof(QvSndtCost) * kQvSndtRecordCount);
  if (!image || size < kQvSndtBitmapAt || memcmp(image, kQvSndtMagic, 4) != 0) return 0;
  if (QvLe32(image + kQvSndtVersionAt) != kQvSndtVersion) return 0;
  const size_t m = QvSndtBitmapSize(QvLe16(image + kQvSndtLengthAt));
  // The 12 header bytes, the bitmap and the 4-byte record count have to be present before the
  // count is read.
  if (size < 16 + m) return 0;
  const uint64_t n = QvLe32(image + kQvSndtBitmapAt + m);
  // The size has to match exactly, in 64 bits so that a large count cannot wrap. A length of 10
  // gives m = 2, and with 3 records the image is 16 + 2 + 78 = 96 bytes.
  if (uint64_t(size) != 16 + m + kQvSndtEntrySize * n) return 0;
  const uint8_t* entry = image + 16 + m;
  for (uint64_t k = 0; k < n; k++, entry += kQvSndtEntrySize) {
    const QvSndtCost c = GetCost(entry + 2);
    // Readers index the access arrays by these counts.
    if (c.ioCount > kQvSndtMaxAccesses || c.writeCount > kQvSndtMaxAccesses) {
      // Records already stored are wiped too, so a failed load leaves no partial table.
      memset(records, 0, sizeof(QvSndtCost) * kQvSndtRecordCount);
      return 0;
    }
    // The order of entries is not checked; if an address occurs twice, the later entry wins.
    records[QvLe16(entry)] = c;
  }
  return 1;
}

int QvSndtIsCode(const uint8_t* image, size_t size, uint16_t address) {
  if (!image || size < kQvSndtBitmapAt || memcmp(image, kQvSndtMagic, 4) != 0) return 0;
  const uint16_t base = QvLe16(image + kQvSndtBaseAt);
  const uint16_t length = QvLe16(image + kQvSndtLengthAt);
  // Boot ROM addresses outside the block give 0 even when the image has records for them, since
  // the bitmap covers the block alone.
  if (!InBlock(address, base, length)) return 0;
  const uint16_t r = uint16_t(address - base);
  if (size < kQvSndtBitmapAt + QvSndtBitmapSize(length)) return 0;
  // The low bit comes first: offset 10 is bit 2 of byte 1.
  return (image[kQvSndtBitmapAt + r / 8] >> (r % 8)) & 1;
}

// The walk runs each address on the reference core and keeps what it saw.
int QvSndtWalk(QvSndtCost* records, const uint8_t* image, uint16_t first, uint16_t end) {
  if (!records || !image) return 0;
  WalkBus bus{};
  bus.image = image;
  QvSnesSpc* spc = QvSnesSpcCreate(&bus, BusRead, BusWrite, BusIdle);
  if (!spc) return 0;
  // Tested with != so that p can wrap past $FFFF and an end of 0 works. Equal bounds time nothing.
  // The records are indexed by address, so the array has to span the full address space.
  for (uint16_t p = first; p != end; p++) TimeOne(spc, &bus, &records[p], p);
  QvSnesSpcFree(spc);
  return 1;
}

size_t QvSndtBuild(const uint8_t* image, uint16_t base, uint16_t length, uint8_t** out) {
  if (!out) return 0;
  *out = nullptr;
  if (!image) return 0;
  // One block holds the records and the scratch: the RAM as the walk sees it,
  // the reached set, the bitmap and the list of entry points (each reached
  // instruction adds at most one).
  const size_t m = QvSndtBitmapSize(length);
  // The 256 spare places hold the starting entries, at most 2 + 192 from the tables. With one push
  // at most per reached address, the list cannot overflow.
  constexpr size_t kListCap = kQvSndtRecordCount + 256;
  const size_t recBytes = sizeof(QvSndtCost) * kQvSndtRecordCount;
  // The zero fill matters: the reached set and the bitmap have to start empty. The extra byte
  // leaves room for the alignment below.
  uint8_t* work = static_cast<uint8_t*>(calloc(1, recBytes + 2 * 65536 + m + 1 + 2 * kListCap));
  if (!work) return 0;
  QvSndtCost* records = reinterpret_cast<QvSndtCost*>(work);
  uint8_t* ram = work + recBytes;
  uint8_t* reached = ram + 65536;
  uint8_t* bitmap = reached + 65536;
  // An odd bitmap size is padded by one byte, so the 16-bit list starts at an even offset.
  uint16_t* list = reinterpret_cast<uint16_t*>(bitmap + m + (m & 1));
  // The boot ROM answers $FFC0-$FFFF whatever the RAM beneath holds.
  memcpy(ram, image, 65536);
  memcpy(ram + kQvSndtBootRom, QvSnesIplRom(), 64);
  if (!QvSndtWalk(records, ram, base, uint16_t(base + length)) || !QvSndtWalk(records, ram, kQvSndtBootRom, 0)) {
    free(work);
    return 0;
  }

  size_t listed = 0;
  list[listed++] = base;
  list[listed++] = kQvSndtBootRom;
  // The driver's handler tables: (address, words).
  static const struct {
    uint16_t at;
    int words;
  } kTables[] = {{0x1544, 8}, {0x1554, 60}, {0x1608, 60}, {0x1680, 16}, {0x16A0, 16}, {0x16C0, 32}};
  for (const auto& t : kTables) {
    for (int k = 0; k < t.words; k++) {
      const uint16_t w = QvLe16(ram + t.at + 2 * k);
      // Zero words are skipped. Other words need no range check here, because the loop below drops
      // addresses outside the block and the boot ROM.
      if (w) list[listed++] = w;
    }
  }

  uint32_t n = 0;
  while (listed > 0) {
    uint16_t p = list[--listed];
    // Stopping at an address already reached ends loops in the program and counts each instruction
    // once, even when several paths lead to it.
    while ((InBlock(p, base, length) || p >= kQvSndtBootRom) && !reached[p]) {
      reached[p] = 1;
      n++;
      const QvSndtCost& c = records[p];
      for (int k = 0; k < c.length; k++) {
        const uint16_t b = uint16_t(p + k);
        // Operand bytes are marked as well as the opcode, but only inside the block; boot ROM
        // bytes have no bit.
        if (InBlock(b, base, length)) {
          const uint16_t r = uint16_t(b - base);
          bitmap[r / 8] |= uint8_t(1 << (r % 8));
        }
      }
      // Has to come before the flow-end test, or the targets of BRA and JMP would be lost. After a
      // call or branch the loop goes on with the next instruction as well.
      if ((c.kind == kQvSndtBranch || c.kind == kQvSndtFollow) && listed < kListCap) list[listed++] = c.target;
      if (QvSndtIsFlowEnd(ram[p]) || c.length == 0) break;
      p = uint16_t(p + c.length);
    }
  }

  const size_t size = 16 + m + kQvSndtEntrySize * n;
  uint8_t* img = static_cast<uint8_t*>(malloc(size));
  if (!img) {
    free(work);
    return 0;
  }
  memcpy(img, kQvSndtMagic, 4);
  QvPutLe32(img + kQvSndtVersionAt, kQvSndtVersion);
  QvPutLe16(img + kQvSndtBaseAt, base);
  QvPutLe16(img + kQvSndtLengthAt, length);
  if (m) memcpy(img + kQvSndtBitmapAt, bitmap, m);
  QvPutLe32(img + kQvSndtBitmapAt + m, n);
  uint8_t* entry = img + 16 + m;
  // Going through the addresses in order gives the ascending entries of the format. Addresses that
  // were timed but not reached are left out, so exactly n entries are written.
  for (int a = 0; a < kQvSndtRecordCount; a++) {
    if (!reached[a]) continue;
    QvPutLe16(entry, uint16_t(a));
    PutCost(entry + 2, records[a]);
    entry += kQvSndtEntrySize;
  }
  // Records and bitmap live in this block, so it is released only after both have been copied to
  // the image.
  free(work);
  *out = img;
  return size;
}
