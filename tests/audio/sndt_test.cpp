/*
 * Checks the cost table for sound-processor code at three levels. The single-opcode helpers give
 * kind, length and branch target. The walk then executes each address of a range alone and records
 * its cycles, I/O accesses and writes. Build follows code from the entry points and packs bitmap
 * and records into an image, which Load and IsCode read back. Expected values come from
 * hand-written rows, from the emulated processor, or from a second walk over the same RAM. Load
 * and build tests share the record layout of 24 bytes behind a two-byte address.
 */
#include "audio/sndt.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "audio/snes_apu.h"
#include "base/le.h"
#include "audio/snes_spc.h"
#include "support/spc_bus.h"
#include "support/spc_program.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Records = std::vector<QvSndtCost>;

// The vector constructor value-initialises the records, so a test that finds a non-zero one knows
// the code under test wrote it. The tests index it directly with 16-bit addresses up to $FFFF.
Records NewRecords() { return Records(kQvSndtRecordCount); }

// Compares the whole record bytewise, so a leftover in an unused ioCycle or writeCycle slot counts
// as non-zero even when the matching count is 0.
bool IsZero(const QvSndtCost& c) {
  static const QvSndtCost zero{};
  return memcmp(&c, &zero, sizeof c) == 0;
}

bool AllZero(const Records& r) {
  for (const QvSndtCost& c : r)
    if (!IsZero(c)) return false;
  return true;
}

// ---- Classes, lengths and targets -------------------------------------------

TEST(SndtClassify, EachKindHasExactlyTheOpcodesOfItsClass) {
  // The kind is used directly as an index here, so the four kinds must stay within 0 to 3. A fifth
  // kind needs a larger array.
  int count[4] = {};
  for (int op = 0; op < 256; op++) count[QvSndtClassify(uint8_t(op))]++;
  // 8 branches + 16 BBS/BBC + CBNE x2 + DBNZ x2; BRA CALL PCALL JMP;
  // BRK JMP[] RET RETI + 16 TCALL.
  EXPECT_EQ(count[kQvSndtBranch], 28);
  EXPECT_EQ(count[kQvSndtFollow], 4);
  EXPECT_EQ(count[kQvSndtStop], 20);
  // The other three classes add up to 28 + 4 + 20 = 52 opcodes, and what is left must be plain.
  EXPECT_EQ(count[kQvSndtPlain], 256 - 52);
}

struct OpCase {
  uint8_t op;
  uint8_t kind;
  uint8_t length;
};

TEST(SndtClassify, KindAndLengthOfEveryInstructionShape) {
  const OpCase cases[] = {
      {0x10, kQvSndtBranch, 2}, {0xF0, kQvSndtBranch, 2}, {0x03, kQvSndtBranch, 3}, {0xF3, kQvSndtBranch, 3},
      {0x2E, kQvSndtBranch, 3}, {0xDE, kQvSndtBranch, 3}, {0x6E, kQvSndtBranch, 3}, {0xFE, kQvSndtBranch, 2},
      {0x2F, kQvSndtFollow, 2}, {0x3F, kQvSndtFollow, 3}, {0x4F, kQvSndtFollow, 2}, {0x5F, kQvSndtFollow, 3},
      {0x0F, kQvSndtStop, 1},   {0x1F, kQvSndtStop, 3},   {0x6F, kQvSndtStop, 1},   {0x7F, kQvSndtStop, 1},
      {0x01, kQvSndtStop, 1},   {0xF1, kQvSndtStop, 1},   {0x00, kQvSndtPlain, 1},  {0x02, kQvSndtPlain, 2},
      {0x04, kQvSndtPlain, 2},  {0x05, kQvSndtPlain, 3},  {0x06, kQvSndtPlain, 1},  {0x16, kQvSndtPlain, 3},
      {0x07, kQvSndtPlain, 2},  {0x08, kQvSndtPlain, 2},  {0x18, kQvSndtPlain, 3},  {0x09, kQvSndtPlain, 3},
      {0x19, kQvSndtPlain, 1},  {0x0A, kQvSndtPlain, 3},  {0x1A, kQvSndtPlain, 2},  {0xBA, kQvSndtPlain, 2},
      {0xDA, kQvSndtPlain, 2},  {0xFA, kQvSndtPlain, 3},  {0x0B, kQvSndtPlain, 2},  {0x0C, kQvSndtPlain, 3},
      {0x1C, kQvSndtPlain, 1},  {0xCC, kQvSndtPlain, 3},  {0x0D, kQvSndtPlain, 1},  {0x8D, kQvSndtPlain, 2},
      {0xAD, kQvSndtPlain, 2},  {0xCD, kQvSndtPlain, 2},  {0x0E, kQvSndtPlain, 3},  {0x1E, kQvSndtPlain, 3},
      {0x3E, kQvSndtPlain, 2},  {0x7E, kQvSndtPlain, 2},  {0x8E, kQvSndtPlain, 1},  {0x9E, kQvSndtPlain, 1},
      {0x8F, kQvSndtPlain, 3},  {0xD8, kQvSndtPlain, 2},  {0xD9, kQvSndtPlain, 2},  {0xF8, kQvSndtPlain, 2},
      {0xF9, kQvSndtPlain, 2},  {0xC9, kQvSndtPlain, 3},  {0xE9, kQvSndtPlain, 3},  {0xEF, kQvSndtPlain, 1},
      {0xFF, kQvSndtPlain, 1},  {0xCF, kQvSndtPlain, 1},  {0xAF, kQvSndtPlain, 1},  {0xEA, kQvSndtPlain, 3},
  };
  for (const OpCase& c : cases) {
    EXPECT_EQ(QvSndtClassify(c.op), c.kind) << std::hex << int(c.op);
    EXPECT_EQ(QvSndtLength(c.op), c.length) << std::hex << int(c.op);
  }
}

// The length table against the reference core: every instruction that does
// not leave straight-line code (branches with a zero offset) ends with PC
// just past its own bytes.
TEST(SndtClassify, EveryStraightLineLengthMatchesTheBytesTheCoreConsumes) {
  // Counts the opcodes that really ran, so a classification that skipped too many could not pass
  // unnoticed. Skipping 4 follow and 20 stop opcodes leaves 232.
  int checked = 0;
  for (int op = 0; op < 256; op++) {
    const uint8_t kind = QvSndtClassify(uint8_t(op));
    if (kind == kQvSndtFollow || kind == kQvSndtStop) continue;
    // A new bus for each opcode keeps registers, RAM and a stopped processor from leaking into the
    // next one. Only the opcode byte is placed, so its operands read as 0 and a branch lands on
    // its fall-through whether taken or not.
    QvTestSpcBus bus;
    bus.Program(0x0400, {uint8_t(op)});
    bus.spc->sp = 0xEF;
    bus.Step();
    EXPECT_EQ(bus.spc->pc, 0x0400 + QvSndtLength(uint8_t(op))) << std::hex << op;
    checked++;
  }
  EXPECT_EQ(checked, 256 - 24);
}

TEST(SndtClassify, FlowEndsAreTheEightOpcodesAfterWhichCodeDoesNotGoOn) {
  // Flow end is a separate question from kind. $EF and $FF are plain yet end the flow, while CALL,
  // PCALL and TCALL are follow or stop and do not.
  const uint8_t ends[] = {0x0F, 0x1F, 0x2F, 0x5F, 0x6F, 0x7F, 0xEF, 0xFF};
  int count = 0;
  // Adds up the return values, which works as a count because the helper answers 0 or 1. A total
  // of 8, with each listed opcode giving 1, leaves nothing for the other 248.
  for (int op = 0; op < 256; op++) count += QvSndtIsFlowEnd(uint8_t(op));
  EXPECT_EQ(count, 8);
  for (uint8_t op : ends) EXPECT_EQ(QvSndtIsFlowEnd(op), 1) << std::hex << int(op);
  // Calls and TCALL go on after the call.
  EXPECT_EQ(QvSndtIsFlowEnd(0x3F), 0);
  EXPECT_EQ(QvSndtIsFlowEnd(0x4F), 0);
  EXPECT_EQ(QvSndtIsFlowEnd(0x01), 0);
}

struct TargetCase {
  uint16_t at;
  std::vector<uint8_t> bytes;
  uint16_t target;
};

TEST(SndtDecode, TargetsOfEachKindWrapAtTheAddressSpace) {
  // A relative target is the address plus the length plus the signed last byte, cut to 16 bits.
  // For CBNE at $0300 that is $0300 + 3 - $80 = $0283, and for DBNZ at $FFFE it is $FFFE + 3 + 1 =
  // $0002.
  const TargetCase cases[] = {
      {0x0300, {0xD0, 0xFE}, 0x0300},              // BNE to itself
      {0x0300, {0xD0, 0x7F}, 0x0381},              // largest forward offset
      {0x0000, {0x10, 0xFC}, 0xFFFE},              // backward past $0000
      {0x0300, {0x03, 0x10, 0x05}, 0x0308},        // BBS: the last byte
      {0x0300, {0x2E, 0xF4, 0x80}, 0x0283},        // CBNE: the last byte
      {0x0300, {0xFE, 0x02}, 0x0304},              // DBNZ Y
      {0xFFFE, {0x6E, 0x10, 0x01}, 0x0002},        // operand bytes wrap too
      {0x0300, {0x2F, 0x10}, 0x0312},              // BRA
      {0x0300, {0x3F, 0x34, 0x12}, 0x1234},        // CALL
      {0x0300, {0x5F, 0xC0, 0xFF}, 0xFFC0},        // JMP
      {0x0300, {0x4F, 0x20}, 0xFF20},              // PCALL
      {0x0300, {0x1F, 0x34, 0x12}, 0x0000},        // JMP [!abs+X]: no target
      {0x0300, {0x6F}, 0x0000},                    // RET
      {0x0300, {0x8F, 0x34, 0x12}, 0x0000},        // plain
  };
  for (const TargetCase& c : cases) {
    QvTestSpcImage im;
    // The 16-bit index wraps, so the DBNZ case at $FFFE puts its third byte at $0000, where the
    // decoder has to fetch it.
    uint16_t a = c.at;
    for (uint8_t b : c.bytes) im.ram[a++] = b;
    const QvSndtCost d = QvSndtDecode(im.data(), c.at);
    EXPECT_EQ(d.target, c.target) << std::hex << int(c.bytes[0]);
    EXPECT_EQ(d.length, c.bytes.size());
    // Decoding fills only what the bytes themselves tell. Cycles and I/O accesses stay 0 until a
    // walk has executed the instruction.
    EXPECT_EQ(d.cycles, 0);
    EXPECT_EQ(d.ioCount, 0);
  }
}

TEST(SndtHash, MixesWithTheFixedConstants) {
  // Zero stays zero under the mix. The other three values pin the exact result, so a change to any
  // constant or shift shows up here.
  EXPECT_EQ(QvSndtHash(0), 0u);
  EXPECT_EQ(QvSndtHash(1), 0x688990C0u);
  EXPECT_EQ(QvSndtHash(0x12345678), 0xF5E71C96u);
  EXPECT_EQ(QvSndtHash(0xFFFFFFFF), 0x6768824Au);
}

// ---- The walk ---------------------------------------------------------------

struct WalkCase {
  uint16_t at;
  uint8_t kind, length, cycles, taken;
  uint16_t target;
  // Cycles are counted from 0 within the instruction, and the direction is 0 for a read and 1 for
  // a write.
  std::vector<uint8_t> io;      // (cycle, register, direction) triples
  // Covers writes to any address, not only to I/O registers. CALL has no I/O triples, but its two
  // stack pushes appear here as cycles 4 and 5.
  std::vector<uint8_t> writes;  // write-cycle indexes
};

// A hand-assembled block at $0400; the walk runs each instruction alone with
// A, X, Y 0, SP $EF and the flags clear over the zeroed RAM.
QvTestSpcImage WalkProgram() {
  QvTestSpcImage im;
  im.Put(0x0400, {0x8F, 0x6C, 0xF2});  // MOV $F2,#$6C
  im.Put(0x0403, {0xC4, 0xF4});        // MOV $F4,A
  im.Put(0x0405, {0xBA, 0xF6});        // MOVW YA,$F6
  im.Put(0x0407, {0xF0, 0x02});        // BEQ $040B
  im.Put(0x0409, {0x2F, 0x00});        // BRA $040B
  im.Put(0x040B, {0x3F, 0x00, 0x05});  // CALL $0500
  im.Put(0x040E, {0x4F, 0x20});        // PCALL $FF20
  im.Put(0x0410, {0x6E, 0x10, 0xFD});  // DBNZ $10,$0410
  im.Put(0x0413, {0x03, 0x10, 0xFD});  // BBS $10.0,$0413
  im.Put(0x0416, {0xF0, 0x00});        // BEQ $0418 (its own fall-through)
  im.Put(0x0418, {0xE4, 0xFD});        // MOV A,$FD
  im.Put(0x041A, {0xFA, 0xF4, 0xF5});  // MOV $F5,$F4
  im.Put(0x041D, {0xCF});              // MUL YA
  im.Put(0x041E, {0x9E});              // DIV YA,X
  im.Put(0x041F, {0x01});              // TCALL 0
  im.Put(0x0420, {0x6F});              // RET
  im.Put(0x0421, {0xEF});              // SLEEP
  im.Put(0x0422, {0x00});              // NOP
  im.Put(0x0423, {0xD0, 0x00});        // BNE $0425
  return im;
}

TEST(SndtWalk, RecordsLengthsCyclesAccessesAndWritesOfAHandAssembledBlock) {
  // In the branch rows the taken count is the other count plus 2. DBNZ at $0410 decrements a zero
  // byte to $FF and so does branch during the walk, yet 5 is expected and not 7: the extra cycles
  // must come off when PC ends away from the fall-through. A store to a register such as $F2 lists
  // two accesses, because the processor reads the address one cycle before it writes it.
  const WalkCase cases[] = {
      {0x0400, kQvSndtPlain, 3, 5, 5, 0, {3, 0xF2, 0, 4, 0xF2, 1}, {4}},
      {0x0403, kQvSndtPlain, 2, 4, 4, 0, {2, 0xF4, 0, 3, 0xF4, 1}, {3}},
      {0x0405, kQvSndtPlain, 2, 5, 5, 0, {2, 0xF6, 0, 4, 0xF7, 0}, {}},
      {0x0407, kQvSndtBranch, 2, 2, 4, 0x040B, {}, {}},
      {0x0409, kQvSndtFollow, 2, 4, 4, 0x040B, {}, {}},
      {0x040B, kQvSndtFollow, 3, 8, 8, 0x0500, {}, {4, 5}},
      {0x040E, kQvSndtFollow, 2, 6, 6, 0xFF20, {}, {3, 4}},
      {0x0410, kQvSndtBranch, 3, 5, 7, 0x0410, {}, {3}},
      {0x0413, kQvSndtBranch, 3, 5, 7, 0x0413, {}, {}},
      {0x0416, kQvSndtBranch, 2, 2, 4, 0x0418, {}, {}},
      {0x0418, kQvSndtPlain, 2, 3, 3, 0, {2, 0xFD, 0}, {}},
      {0x041A, kQvSndtPlain, 3, 5, 5, 0, {2, 0xF4, 0, 4, 0xF5, 1}, {4}},
      {0x041D, kQvSndtPlain, 1, 9, 9, 0, {}, {}},
      {0x041E, kQvSndtPlain, 1, 12, 12, 0, {}, {}},
      {0x041F, kQvSndtStop, 1, 8, 8, 0, {}, {3, 4}},
      {0x0420, kQvSndtStop, 1, 5, 5, 0, {}, {}},
      {0x0421, kQvSndtPlain, 1, 3, 3, 0, {}, {}},
      {0x0422, kQvSndtPlain, 1, 2, 2, 0, {}, {}},  // the stop of SLEEP is not carried over
      // BNE to its own fall-through, taken with Z clear: its 4 cycles are
      // the not-taken count, since it never leaves the fall-through.
      {0x0423, kQvSndtBranch, 2, 4, 6, 0x0425, {}, {}},
  };
  const QvTestSpcImage im = WalkProgram();
  Records rec = NewRecords();
  rec[0x0425].length = 9;  // past the end: left alone
  rec[0x03FF].length = 9;
  // The end address is exclusive. The last instruction, BNE, occupies $0423-$0424, so $0425 is the
  // first address the walk must not touch.
  ASSERT_EQ(QvSndtWalk(rec.data(), im.data(), 0x0400, 0x0425), 1);
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.at);
    const QvSndtCost& r = rec[c.at];
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.length, c.length);
    EXPECT_EQ(r.cycles, c.cycles);
    EXPECT_EQ(r.cyclesTaken, c.taken);
    EXPECT_EQ(r.target, c.target);
    // Three bytes make one access. The assertion stops the test on a wrong count before the loop
    // can index past either the expected list or the record's own slots.
    ASSERT_EQ(r.ioCount, c.io.size() / 3);
    for (size_t k = 0; k < c.io.size() / 3; k++) {
      EXPECT_EQ(r.ioCycle[k], c.io[3 * k]);
      EXPECT_EQ(r.ioReg[k], c.io[3 * k + 1]);
      EXPECT_EQ(r.ioWrite[k], c.io[3 * k + 2]);
    }
    ASSERT_EQ(r.writeCount, c.writes.size());
    for (size_t k = 0; k < c.writes.size(); k++) EXPECT_EQ(r.writeCycle[k], c.writes[k]);
  }
  EXPECT_EQ(rec[0x0425].length, 9);
  EXPECT_EQ(rec[0x03FF].length, 9);
}

TEST(SndtWalk, EveryAddressGetsARecordAndTheRangeWrapsAtTheTop) {
  QvTestSpcImage im;
  im.Put(0xFFFF, {0x00});   // NOP
  im.Put(0x0000, {0xC4});   // MOV $00,A, its operand at $0001 (0)
  Records rec = NewRecords();
  // The range runs from $FFFF through $0000 and stops before $0001. The store at $0000 has its
  // operand at $0001, and that byte must get no record of its own although the instruction reads
  // it.
  ASSERT_EQ(QvSndtWalk(rec.data(), im.data(), 0xFFFF, 0x0001), 1);
  EXPECT_EQ(rec[0xFFFF].length, 1);
  EXPECT_EQ(rec[0xFFFF].cycles, 2);
  EXPECT_EQ(rec[0x0000].length, 2);
  EXPECT_EQ(rec[0x0000].cycles, 4);
  EXPECT_TRUE(IsZero(rec[0x0001]));
  EXPECT_TRUE(IsZero(rec[0xFFFE]));
  // first == end walks nothing.
  Records none = NewRecords();
  ASSERT_EQ(QvSndtWalk(none.data(), im.data(), 0x0400, 0x0400), 1);
  EXPECT_TRUE(AllZero(none));
}

// ---- Build and load ---------------------------------------------------------

struct Built {
  uint8_t* image = nullptr;
  size_t size = 0;
  // The build hands its buffer to the caller, to be released with free. A build that fails leaves
  // null, which free accepts. Copying a Built would release the same buffer twice, so helpers take
  // it by pointer.
  ~Built() { free(image); }
};

// Use a Built for one call only, since a second build would overwrite the pointer and lose the
// first buffer.
void Build(const QvTestSpcImage& im, Built* out) {
  out->size = QvSndtBuild(im.data(), kQvTestSndtBase, kQvTestSndtLength, &out->image);
}

// The walk's records of the image as the build sees it: boot ROM at $FFC0.
Records WalkedAsBuilt(QvTestSpcImage im) {
  // The image is passed by value, so placing the boot program in the window changes only this copy
  // and not the caller's RAM.
  memcpy(im.ram.data() + 0xFFC0, QvSnesIplRom(), 64);
  Records rec = NewRecords();
  QvSndtWalk(rec.data(), im.data(), kQvTestSndtBase, kQvTestSndtBase + kQvTestSndtLength);
  // An end of 0 makes the range wrap, so this covers $FFC0 up to and including $FFFF. Both walks
  // fill records at every address, also inside operands; the tests compare only those the image
  // lists.
  QvSndtWalk(rec.data(), im.data(), 0xFFC0, 0);
  return rec;
}

TEST(SndtBuild, WritesTheDocumentedLayoutWithTheReachedCodeOnly) {
  const QvTestSpcImage im = QvTestSndtDriver();
  Built b;
  Build(im, &b);
  ASSERT_GT(b.size, 0u);
  const uint8_t* p = b.image;
  EXPECT_EQ(memcmp(p, "SNDT", 4), 0);
  EXPECT_EQ(QvLe32(p + 4), 1u);
  EXPECT_EQ(QvLe16(p + 8), 0x0200);
  EXPECT_EQ(QvLe16(p + 10), 0x0020);
  // Code: $0200-$0209, $0210-$0212, $0218-$021B.
  const uint8_t bitmap[4] = {0xFF, 0x03, 0x07, 0x0F};
  EXPECT_EQ(memcmp(p + 12, bitmap, 4), 0);
  const uint32_t n = QvLe32(p + 16);
  // The header takes 12 bytes, the bitmap 4 and the count 4, which puts the first entry at offset
  // 20. Each entry is a two-byte address and a 24-byte record.
  ASSERT_EQ(b.size, 16 + 4 + 26 * size_t(n));

  // Entries exist for instruction starts only, while the bitmap marks every byte of them. The ten
  // code bytes at $0200 give four entries.
  const uint16_t driver[] = {0x0200, 0x0203, 0x0205, 0x0208, 0x0210, 0x0212, 0x0218, 0x021B};
  ASSERT_GT(n, 8u);
  const Records walked = WalkedAsBuilt(im);
  const uint8_t* e = p + 20;
  for (uint32_t k = 0; k < n; k++, e += 26) {
    const uint16_t a = QvLe16(e);
    if (k < 8) {
      EXPECT_EQ(a, driver[k]);
    } else if (k == 8) {
      EXPECT_EQ(a, 0xFFC0);  // the boot program's entry
    } else {
      // Strictly rising addresses rule out duplicates and make the image independent of the order
      // in which code was reached.
      EXPECT_GT(a, QvLe16(e - 26));
      EXPECT_GE(a, 0xFFC0);
    }
    EXPECT_EQ(memcmp(e + 2, &walked[a], 24), 0) << std::hex << a;
  }
  // MOV $F4,#$00 at $0218, field by field.
  const uint8_t handler[24] = {0, 3, 5, 5, 0, 0, 2, 3, 4, 0, 0, 0xF4, 0xF4, 0, 0, 0, 1, 0, 0, 1, 4, 0, 0, 0};
  EXPECT_EQ(memcmp(p + 20 + 6 * 26, "\x18\x02", 2), 0);
  EXPECT_EQ(memcmp(p + 20 + 6 * 26 + 2, handler, 24), 0);
}

TEST(SndtBuild, LoadReadsBackExactlyTheBuiltRecords) {
  const QvTestSpcImage im = QvTestSndtDriver();
  Built b;
  Build(im, &b);
  ASSERT_GT(b.size, 0u);
  Records rec = NewRecords();
  ASSERT_EQ(QvSndtLoad(rec.data(), b.image, b.size), 1);
  const Records walked = WalkedAsBuilt(im);
  const uint8_t* e = b.image + 20;
  // Marks the addresses named in the image, so the loop below can demand an exact record for those
  // and an all-zero one for every other address.
  std::vector<uint8_t> listed(65536, 0);
  for (uint32_t k = 0; k < QvLe32(b.image + 16); k++, e += 26) listed[QvLe16(e)] = 1;
  for (int a = 0; a < 65536; a++) {
    if (listed[a]) {
      EXPECT_EQ(memcmp(&rec[a], &walked[a], 24), 0) << std::hex << a;
    } else {
      EXPECT_TRUE(IsZero(rec[a])) << std::hex << a;
    }
  }
  EXPECT_EQ(rec[0x0200].kind, kQvSndtFollow);
  EXPECT_EQ(rec[0x0200].target, 0x0210);
  EXPECT_TRUE(IsZero(rec[0x020A]));  // dead bytes are not listed
}

TEST(SndtBuild, TheReachedSetDoesNotDependOnTheOrderOfTheEntryPoints) {
  // The same entries in different tables and orders, with a stray one
  // outside the block and a duplicate.
  QvTestSpcImage a = QvTestSndtDriver();
  a.Word(0x1546, 0x0210);
  a.Word(0x1548, 0x020A);
  a.Word(0x16C0, 0x3000);
  QvTestSpcImage b = QvTestSndtDriver();
  // Clears this slot so that $0218 has to arrive through the two other slots written below, which
  // also makes it the duplicate.
  b.Word(0x1544, 0);
  b.Word(0x16FE, 0x0218);
  b.Word(0x1554, 0x020A);
  b.Word(0x1608, 0x0210);
  b.Word(0x1680, 0x0218);
  Built ba, bb;
  Build(a, &ba);
  Build(b, &bb);
  ASSERT_GT(ba.size, 0u);
  ASSERT_EQ(ba.size, bb.size);
  // Bytewise equality covers bitmap, count and entry order together, not just the same set of
  // addresses.
  EXPECT_EQ(memcmp(ba.image, bb.image, ba.size), 0);
  // $020A-$020F (three MOV X,#$55) now reached, up to $0210 already reached.
  EXPECT_EQ(ba.image[12 + 1], 0xFF);
}

TEST(SndtBuild, TheBootRomIsTimedFromTheBootProgramWhateverTheRamHolds) {
  QvTestSpcImage plain = QvTestSndtDriver();
  QvTestSpcImage junk = QvTestSndtDriver();
  // Fills the boot window's RAM with bytes unlike the zeros or code around it. If the build timed
  // RAM there, the two images would differ.
  for (int a = 0xFFC0; a < 0x10000; a++) junk.ram[a] = uint8_t(a * 7);
  Built b1, b2;
  Build(plain, &b1);
  Build(junk, &b2);
  ASSERT_GT(b1.size, 0u);
  ASSERT_EQ(b1.size, b2.size);
  EXPECT_EQ(memcmp(b1.image, b2.image, b1.size), 0);
}

TEST(SndtBuild, NoOutputPointerOrNoImageGivesZero) {
  const QvTestSpcImage im = QvTestSndtDriver();
  EXPECT_EQ(QvSndtBuild(im.data(), kQvTestSndtBase, kQvTestSndtLength, nullptr), 0u);
  // Starts as a non-null dummy, so the null check below proves that a failed build writes the
  // pointer. It must never be freed or read.
  uint8_t* out = reinterpret_cast<uint8_t*>(1);
  EXPECT_EQ(QvSndtBuild(nullptr, kQvTestSndtBase, kQvTestSndtLength, &out), 0u);
  EXPECT_EQ(out, nullptr);
}

// ---- Load's checks and the bitmap --------------------------------------------

// An SNDT image written field by field: header, bitmap, count, entries.
Bytes Table(uint16_t base, uint16_t length, const Bytes& bitmap,
            const std::vector<std::pair<uint16_t, QvSndtCost>>& entries) {
  const size_t m = bitmap.size();
  // Header, bitmap and count take 12 + m + 4 bytes before the entries. The bitmap size is not
  // checked against the length, which lets the tests write images that contradict themselves.
  Bytes out(16 + m + 26 * entries.size(), 0);
  memcpy(out.data(), "SNDT", 4);
  QvPutLe32(out.data() + 4, 1);
  QvPutLe16(out.data() + 8, base);
  QvPutLe16(out.data() + 10, length);
  for (size_t k = 0; k < m; k++) out[12 + k] = bitmap[k];
  QvPutLe32(out.data() + 12 + m, uint32_t(entries.size()));
  uint8_t* e = out.data() + 16 + m;
  for (const auto& [a, c] : entries) {
    QvPutLe16(e, a);
    memcpy(e + 2, &c, 24);
    e += 26;
  }
  return out;
}

QvSndtCost Cost(uint8_t cycles, uint8_t io, uint8_t writes) {
  QvSndtCost c{};
  c.length = 2;
  c.cycles = c.cyclesTaken = cycles;
  c.ioCount = io;
  c.writeCount = writes;
  return c;
}

// The first entry has four I/O accesses and four writes, the most a record has slots for, so the
// accepted limit is tested next to the refused five.
Bytes GoodTable() { return Table(0x0300, 10, {0xFF, 0x03}, {{0x0300, Cost(4, 4, 4)}, {0x0302, Cost(2, 0, 0)}}); }

TEST(SndtLoad, AGoodImageFillsItsRecordsAndNothingElse) {
  const Bytes t = GoodTable();
  ASSERT_EQ(t.size(), 16u + 2 + 26 * 2);
  Records rec = NewRecords();
  // A stale record at an address the image does not list; a successful load must clear it.
  rec[0x0400].length = 7;
  ASSERT_EQ(QvSndtLoad(rec.data(), t.data(), t.size()), 1);
  EXPECT_EQ(rec[0x0300].cycles, 4);
  EXPECT_EQ(rec[0x0300].ioCount, 4);
  EXPECT_EQ(rec[0x0302].cycles, 2);
  EXPECT_TRUE(IsZero(rec[0x0400]));
  // An image with no records is valid.
  const Bytes empty = Table(0x0300, 0, {}, {});
  EXPECT_EQ(empty.size(), 16u);
  EXPECT_EQ(QvSndtLoad(rec.data(), empty.data(), empty.size()), 1);
  EXPECT_TRUE(AllZero(rec));
}

struct Rejection {
  const char* what;
  Bytes image;
  // Passes a null pointer together with the size of a good image, so the pointer alone is the
  // reason for refusal.
  bool null;
};

TEST(SndtLoad, RefusesEveryBadImageAndLeavesTheRecordsClear) {
  std::vector<Rejection> cases;
  cases.push_back({"no image", GoodTable(), true});
  Bytes eleven = GoodTable();
  eleven.resize(11);
  cases.push_back({"size 11", eleven, false});
  Bytes magic = GoodTable();
  magic[3] = 'X';
  cases.push_back({"magic", magic, false});
  Bytes version = GoodTable();
  version[4] = 2;
  cases.push_back({"version", version, false});
  // Length 800: a 100-byte bitmap that the 115 bytes cannot hold.
  Bytes overrun = Table(0x0300, 800, Bytes(99, 0), {});
  cases.push_back({"bitmap overrun", overrun, false});
  Bytes extra = GoodTable();
  extra.push_back(0);
  cases.push_back({"one extra byte", extra, false});
  Bytes shorter = GoodTable();
  shorter.pop_back();
  cases.push_back({"one byte short", shorter, false});
  // The bad entry comes second, so a loader that copied entries while checking them would leave
  // the first one behind and fail.
  cases.push_back({"five I/O accesses", Table(0x0300, 10, {0, 0}, {{0x0300, Cost(2, 0, 0)}, {0x0302, Cost(4, 5, 0)}}), false});
  cases.push_back({"five writes", Table(0x0300, 10, {0, 0}, {{0x0300, Cost(4, 0, 5)}}), false});
  cases.push_back({"count 255", Table(0x0300, 10, {0, 0}, {{0x0300, Cost(4, 255, 0)}}), false});
  for (const Rejection& c : cases) {
    SCOPED_TRACE(c.what);
    Records rec = NewRecords();
    // Filled with non-zero bytes because a refusal has to clear the records, not just leave them
    // alone.
    memset(rec.data(), 0xAB, rec.size() * sizeof(QvSndtCost));
    EXPECT_EQ(QvSndtLoad(rec.data(), c.null ? nullptr : c.image.data(), c.image.size()), 0);
    EXPECT_TRUE(AllZero(rec));
  }
}

TEST(SndtIsCode, ReadsTheBitmapInsideBaseUpToBasePlusLength) {
  // Block $0300-$0309; bit 10 (just outside) set to show the range decides.
  const Bytes t = Table(0x0300, 10, {0xA5, 0x07}, {});
  struct {
    uint16_t address;
    int code;
  } cases[] = {{0x02FF, 0}, {0x0300, 1}, {0x0301, 0}, {0x0302, 1}, {0x0305, 1}, {0x0306, 0},
               {0x0307, 1}, {0x0308, 1}, {0x0309, 1}, {0x030A, 0}, {0x0000, 0}, {0xFFFF, 0}};
  for (const auto& c : cases) EXPECT_EQ(QvSndtIsCode(t.data(), t.size(), c.address), c.code) << std::hex << c.address;
}

TEST(SndtIsCode, RefusesShortOrForeignImagesButNotAnotherVersion) {
  const Bytes t = Table(0x0300, 10, {0xFF, 0xFF}, {});
  EXPECT_EQ(QvSndtIsCode(nullptr, t.size(), 0x0300), 0);
  EXPECT_EQ(QvSndtIsCode(t.data(), 11, 0x0300), 0);
  EXPECT_EQ(QvSndtIsCode(t.data(), 13, 0x0300), 0);  // the bitmap needs 14
  // Twelve header bytes and two bitmap bytes are enough here. Unlike a load, this lookup needs
  // neither the count nor the entries.
  EXPECT_EQ(QvSndtIsCode(t.data(), 14, 0x0309), 1);
  Bytes magic = t;
  magic[0] = 'Q';
  EXPECT_EQ(QvSndtIsCode(magic.data(), magic.size(), 0x0300), 0);
  Bytes version = t;
  version[4] = 9;
  EXPECT_EQ(QvSndtIsCode(version.data(), version.size(), 0x0300), 1);
}

}  // namespace
