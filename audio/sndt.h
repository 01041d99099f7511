// The sound driver's cost table: one record per SPC700 address, timed on the
// reference SPC700 core, that tells the native driver how many cycles each
// instruction of the driver's own program spends and on which of its cycles
// it touches the I/O registers and writes memory. It travels as an SNDT
// image; QvSndtBuild makes one from a 64 KB sound-RAM image and QvSndtLoad
// reads it back.
#pragma once

#include <cstddef>
#include <cstdint>

// Flow kinds of a record.
inline constexpr uint8_t kQvSndtPlain = 0;
inline constexpr uint8_t kQvSndtBranch = 1;  // conditional branch
inline constexpr uint8_t kQvSndtFollow = 2;  // jump or call that the walk follows
inline constexpr uint8_t kQvSndtStop = 3;    // a stop that the walk does not follow

// The cost record of one SPC700 address; the same 24 bytes in memory and in
// the SNDT image.
struct QvSndtCost {
  uint8_t kind;
  uint8_t length;       // instruction bytes; 0 = nothing recorded here
  uint8_t cycles;       // a branch not taken, and every other instruction
  uint8_t cyclesTaken;  // a branch taken; equal to cycles otherwise
  uint16_t target;      // kinds 1 and 2, else 0
  uint8_t ioCount;      // at most 4
  uint8_t ioCycle[4];   // index within the instruction, 0 = the opcode fetch
  uint8_t ioReg[4];     // low byte of $00F0-$00FF
  uint8_t ioWrite[4];   // 0 read, 1 write
  uint8_t writeCount;   // at most 4
  uint8_t writeCycle[4];
};
static_assert(sizeof(QvSndtCost) == 24);
static_assert(offsetof(QvSndtCost, kind) == 0);
static_assert(offsetof(QvSndtCost, length) == 1);
static_assert(offsetof(QvSndtCost, cycles) == 2);
static_assert(offsetof(QvSndtCost, cyclesTaken) == 3);
static_assert(offsetof(QvSndtCost, target) == 4);
static_assert(offsetof(QvSndtCost, ioCount) == 6);
static_assert(offsetof(QvSndtCost, ioCycle) == 7);
static_assert(offsetof(QvSndtCost, ioReg) == 11);
static_assert(offsetof(QvSndtCost, ioWrite) == 15);
static_assert(offsetof(QvSndtCost, writeCount) == 19);
static_assert(offsetof(QvSndtCost, writeCycle) == 20);

inline constexpr int kQvSndtRecordCount = 65536;  // one per SPC700 address
inline constexpr int kQvSndtMaxAccesses = 4;

// The SNDT image (QvSndtTable), little-endian:
//   0 magic "SNDT", 4 u32 version, 8 u16 base, 10 u16 length,
//   12 code bitmap of (length + 7) / 8 bytes (bit r, low bit first: byte
//   base + r is code), then u32 record count n, then n entries in ascending
//   address order (u16 address, the 24-byte record). Size 16 + m + 26 n.
inline constexpr char kQvSndtMagic[4] = {'S', 'N', 'D', 'T'};
inline constexpr uint32_t kQvSndtVersion = 1;
inline constexpr size_t kQvSndtVersionAt = 4;
inline constexpr size_t kQvSndtBaseAt = 8;
inline constexpr size_t kQvSndtLengthAt = 10;
inline constexpr size_t kQvSndtBitmapAt = 12;
inline constexpr size_t kQvSndtEntrySize = 2 + sizeof(QvSndtCost);
// The boot ROM's place in the SPC700 address space.
inline constexpr uint16_t kQvSndtBootRom = 0xFFC0;

// The bitmap's size m for a driver block of length bytes.
inline size_t QvSndtBitmapSize(uint16_t length) { return (size_t(length) + 7) / 8; }

// Kind of an opcode (kQvSndtPlain .. kQvSndtStop).
uint8_t QvSndtClassify(uint8_t opcode);
// Instruction bytes of an opcode (1-3).
uint8_t QvSndtLength(uint8_t opcode);
// 1 for the opcodes after which straight-line code does not go on: BRK,
// JMP [!abs+X], BRA, JMP !abs, RET, RETI, SLEEP, STOP.
int QvSndtIsFlowEnd(uint8_t opcode);
// Kind, length and target of the instruction at p of a 64 KB image; the
// cycle and access fields are left zero.
QvSndtCost QvSndtDecode(const uint8_t* image, uint16_t p);
uint32_t QvSndtHash(uint32_t x);

// Clears the 65,536 records, then fills them from the image: 1, or 0 (the
// records left clear) for a missing, short, foreign or inconsistent image.
int QvSndtLoad(QvSndtCost* records, const uint8_t* image, size_t size);
// 1 when the image's bitmap marks the address as code.
int QvSndtIsCode(const uint8_t* image, size_t size, uint16_t address);
// Times every address from first up to end (exclusive, wrapping; end 0 means
// up to $FFFF) of the 64 KB image; 0 when the SPC700 core cannot be made.
int QvSndtWalk(QvSndtCost* records, const uint8_t* image, uint16_t first, uint16_t end);
// Times the driver block and the boot ROM and writes an SNDT image that the
// caller frees with free(); gives its size, or 0 when memory runs out. The
// boot ROM is timed from the boot program, whatever the image holds at $FFC0.
size_t QvSndtBuild(const uint8_t* image, uint16_t base, uint16_t length, uint8_t** out);
