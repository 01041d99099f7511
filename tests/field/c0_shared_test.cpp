/*
 * Checks how a console bank and address map onto the work RAM image or the ROM dump, and the
 * script helpers for long operands, long writes, compares and slot bytes. The tests make an image
 * of their own through MakeWram, so nothing carries over between them. The script helpers meet
 * their data at fixed low addresses: the operand fetch leaves three bytes from $01D0, the compare
 * reads its pair at $01D9 and $01DB, and the slot table starts at $0197.
 */
#include "field/c0_shared.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "field/vm.h"
#include "field/wram.h"

namespace {

struct WramFree {
  void operator()(QvWram* w) const { QvWramFree(w); }
};
using Wram = std::unique_ptr<QvWram, WramFree>;

// The caller owns the image, so a pointer taken with get() is good only while the returned handle
// lives.
Wram MakeWram() {
  Wram w(QvWramCreate());
  memset(w->bytes, 0, sizeof w->bytes);
  return w;
}

// ---- Console addresses onto the work RAM ----

struct LongAddrCase {
  uint32_t bank, addr;
  // Offset from the start of bank $7E, so bank $7F begins at 0x10000; -1 means the address reaches
  // no work RAM.
  int32_t offset;
};

class LongAddr : public testing::TestWithParam<LongAddrCase> {};

TEST_P(LongAddr, MapsTheBankAndAddressAsTheConsoleDoes) {
  const LongAddrCase& c = GetParam();
  EXPECT_EQ(QvFieldLongAddr(c.bank, c.addr), c.offset);
}

// Banks $7E and $7F map whole. Banks $00-$3F and $80-$BF reach only the first 0x2000 bytes of $7E,
// so $00:1FFF gives 0x1FFF while $00:2000 gives -1. The rows sit on the edges between these
// ranges.
INSTANTIATE_TEST_SUITE_P(Cases, LongAddr,
                         testing::Values(LongAddrCase{0x7E, 0x1234, 0x1234}, LongAddrCase{0x7E, 0xFFFF, 0xFFFF},
                                         LongAddrCase{0x7F, 0x0000, 0x10000}, LongAddrCase{0x7F, 0xFFFF, 0x1FFFF},
                                         LongAddrCase{0x00, 0x1FFF, 0x1FFF}, LongAddrCase{0x00, 0x2000, -1},
                                         LongAddrCase{0x3F, 0x0100, 0x0100}, LongAddrCase{0x40, 0x0100, -1},
                                         LongAddrCase{0x7D, 0x0100, -1}, LongAddrCase{0x80, 0x0000, 0x0000},
                                         LongAddrCase{0xBF, 0x1FFF, 0x1FFF}, LongAddrCase{0xC0, 0x0100, -1},
                                         LongAddrCase{0xFF, 0x0100, -1}));

TEST(ConsoleByte, ReadsTheImageTheMirrorAndTheRomAndNothingElse) {
  Wram w = MakeWram();
  QvWramWrite8(w.get(), 0x7E2000, 0x11);
  QvWramWrite8(w.get(), 0x7E1234, 0x22);
  QvWramWrite8(w.get(), 0x7F0010, 0x33);
  // The dump is 16 bytes longer than one bank, so bank $C1 is only partly there: $C1:000F is
  // offset 0x1000F, its last byte.
  std::vector<uint8_t> rom(0x10010, 0);
  rom[5] = 0x44;
  rom[0x1000F] = 0x55;
  const int32_t len = int32_t(rom.size());
  EXPECT_EQ(QvConsoleByte(w.get(), rom.data(), len, 0x7E, 0x2000), 0x11);
  EXPECT_EQ(QvConsoleByte(w.get(), rom.data(), len, 0x00, 0x2000), 0);  // past the mirror
  EXPECT_EQ(QvConsoleByte(w.get(), rom.data(), len, 0x80, 0x1234), 0x22);
  EXPECT_EQ(QvConsoleByte(w.get(), rom.data(), len, 0x7F, 0x0010), 0x33);
  EXPECT_EQ(QvConsoleByte(w.get(), rom.data(), len, 0xC0, 0x0005), 0x44);
  EXPECT_EQ(QvConsoleByte(w.get(), rom.data(), len, 0xC1, 0x000F), 0x55);
  EXPECT_EQ(QvConsoleByte(w.get(), rom.data(), len, 0xC1, 0x0010), 0);  // past the dump's end
  // rom[5] holds 0x44, so the 0 shows that bank $40 is no way into the dump.
  EXPECT_EQ(QvConsoleByte(w.get(), rom.data(), len, 0x40, 0x0005), 0);
  EXPECT_EQ(QvConsoleByte(w.get(), nullptr, 0, 0xC0, 0x0005), 0);
  EXPECT_EQ(QvConsoleByteAt(w.get(), rom.data(), len, 0xC10000 | 0x000F), 0x55);
  EXPECT_EQ(QvConsoleByteAt(w.get(), rom.data(), len, 0x7E2000), 0x11);
  EXPECT_EQ(QvConsoleByteAt(nullptr, rom.data(), len, 0x7E2000), 0);
}

// ---- Long operand and long write ----

TEST(LongOperand, ReadsThreeBytesWithTheScriptsWrapAndLeavesThemInD0) {
  Wram w = MakeWram();
  std::vector<uint8_t> script(0x10000, 0);
  // The operand starts one byte after position 0xFFFE. The 16-bit position then wraps from 0xFFFF
  // to 0x0000, and the bytes 0x34, 0x12, 0x7F, low byte first, make 0x7F1234.
  script[0xFFFF] = 0x34;
  script[0x0000] = 0x12;
  script[0x0001] = 0x7F;
  const QvVmPortCall c{w.get(), nullptr, 0, script.data(), uint32_t(script.size()), 0, 0xFFFE, 0};
  EXPECT_EQ(QvVmLongOperand(w.get(), &c, 0xFFFE), 0x7F1234u);
  EXPECT_EQ(QvWramRead8(w.get(), 0x7E01D0), 0x34);
  EXPECT_EQ(QvWramRead8(w.get(), 0x7E01D1), 0x12);
  EXPECT_EQ(QvWramRead8(w.get(), 0x7E01D2), 0x7F);
}

TEST(LongOperand, BytesPastTheScriptReadAsZero) {
  Wram w = MakeWram();
  // Filled with 0xEE so that the zeros checked below must have been stored by the call.
  for (uint32_t a = 0x7E01D0; a <= 0x7E01D2; a++) QvWramWrite8(w.get(), a, 0xEE);
  std::vector<uint8_t> script = {0x4A, 0x34};  // truncated after its first operand byte
  const QvVmPortCall c{w.get(), nullptr, 0, script.data(), uint32_t(script.size()), 0, 0, 0};
  EXPECT_EQ(QvVmLongOperand(w.get(), &c, 0), 0x000034u);
  EXPECT_EQ(QvWramRead8(w.get(), 0x7E01D1), 0);
  EXPECT_EQ(QvWramRead8(w.get(), 0x7E01D2), 0);
}

struct LongWriteCase {
  const char* name;
  uint32_t addr;
  int word;
  std::vector<uint32_t> written;  // get 0x11, then 0x22
};

class LongWrite : public testing::TestWithParam<LongWriteCase> {};

TEST_P(LongWrite, ChangesOnlyTheMappedBytes) {
  const LongWriteCase& c = GetParam();
  Wram w = MakeWram();
  std::vector<uint8_t> want(w->bytes, w->bytes + sizeof w->bytes);
  const uint8_t v[2] = {0x11, 0x22};
  // The expected image starts as a copy of the real one, so the memcmp also catches a write
  // outside the listed addresses.
  for (size_t i = 0; i < c.written.size(); i++) want[c.written[i] - kQvWramBase] = v[i];
  // A word stores 0x11 and then 0x22; with word 0 only the low byte 0x11 goes out.
  QvVmLongWrite(w.get(), c.addr, 0x2211, c.word);
  EXPECT_EQ(memcmp(w->bytes, want.data(), want.size()), 0);
  for (size_t i = 0; i < c.written.size(); i++) EXPECT_EQ(QvWramRead8(w.get(), c.written[i]), v[i]);
}

// Each byte of a word is mapped by its own address. $7F:FFFF + 1 is $80:0000, which mirrors
// $7E:0000, so both bytes land; $00:1FFF + 1 is $00:2000, which maps nowhere, so only the first
// does.
INSTANTIATE_TEST_SUITE_P(
    Cases, LongWrite,
    testing::Values(LongWriteCase{"Byte7E", 0x7E1234, 0, {0x7E1234}},
                    LongWriteCase{"Word7F", 0x7F0400, 1, {0x7F0400, 0x7F0401}},
                    LongWriteCase{"WordIntoBank7F", 0x7EFFFF, 1, {0x7EFFFF, 0x7F0000}},
                    LongWriteCase{"WordIntoTheNextMirror", 0x7FFFFF, 1, {0x7FFFFF, 0x7E0000}},
                    LongWriteCase{"MirrorOfBank80", 0x800123, 1, {0x7E0123, 0x7E0124}},
                    LongWriteCase{"WordEndingTheMirror", 0x001FFF, 1, {0x7E1FFF}},
                    LongWriteCase{"Bank40", 0x400100, 1, {}}, LongWriteCase{"RomBank", 0xC00100, 1, {}},
                    LongWriteCase{"PastTheMirror", 0x002100, 0, {}}),
    [](const testing::TestParamInfo<LongWriteCase>& i) { return std::string(i.param.name); });

// ---- Compare ----

// Operators 0-7 against one pair: the expected results as "01..." by operator.
struct CompareCase {
  const char* name;
  uint16_t left, right;
  int wide;             // bit 3 of the operator
  const char* results;  // = != > < >= <= AND OR
};

class Compare : public testing::TestWithParam<CompareCase> {};

TEST_P(Compare, EachOperatorOnTheScratchPair) {
  const CompareCase& c = GetParam();
  Wram w = MakeWram();
  // Whole words are stored even for the byte cases, so the high bytes at $01DA and $01DC are there
  // to be ignored.
  QvWramWrite16(w.get(), 0x7E01D9, c.left);
  QvWramWrite16(w.get(), 0x7E01DB, c.right);
  for (uint32_t k = 0; k < 8; k++) {
    EXPECT_EQ(QvVmCompare(w.get(), k | (c.wide ? 8u : 0u)), c.results[k] - '0') << "operator " << k;
  }
}

// AND and OR give 1 when the bitwise result is not zero: 4 and 2 share no bit, so AND gives 0 and
// OR gives 1. As words 0x0100 is greater than 0x00FF, although its low byte is the smaller one.
INSTANTIATE_TEST_SUITE_P(
    Cases, Compare,
    testing::Values(CompareCase{"Greater", 5, 3, 0, "01101011"}, CompareCase{"Less", 3, 5, 0, "01010111"},
                    CompareCase{"Equal", 5, 5, 0, "10001111"}, CompareCase{"DisjointBits", 4, 2, 0, "01101001"},
                    CompareCase{"Zeros", 0, 0, 0, "10001100"},
                    // The byte compare sees only $01D9 and $01DB.
                    CompareCase{"BytesIgnoreTheHighBytes", 0x0105, 0x0205, 0, "10001111"},
                    CompareCase{"ByteAndOfHighBitsOnly", 0x0100, 0x0100, 0, "10001100"},
                    CompareCase{"WordGreaterByItsHighByte", 0x0100, 0x00FF, 1, "01101001"},
                    CompareCase{"WordEqual", 0x1234, 0x1234, 1, "10001111"},
                    CompareCase{"WordsAreUnsigned", 0x8000, 0x7FFF, 1, "01101001"},
                    CompareCase{"WordAndOfHighBits", 0x0100, 0x0100, 1, "10001111"}),
    [](const testing::TestParamInfo<CompareCase>& i) { return std::string(i.param.name); });

TEST(Compare, OperatorsAboveFifteenUseTheirLowFourBits) {
  Wram w = MakeWram();
  QvWramWrite16(w.get(), 0x7E01D9, 0x0105);
  QvWramWrite16(w.get(), 0x7E01DB, 0x0005);
  // 0x10 has bit 3 clear and compares the bytes 0x05 and 0x05, which match. 0x18 has it set and
  // compares 0x0105 with 0x0005.
  EXPECT_EQ(QvVmCompare(w.get(), 0x10), 1);  // operator 0, bytes
  EXPECT_EQ(QvVmCompare(w.get(), 0x18), 0);  // operator 0, words
  EXPECT_EQ(QvVmCompare(nullptr, 0), 0);
}

// ---- Party slot ----

TEST(SlotByte, ReadsThePartySlotTableAndWrapsInTheImage) {
  Wram w = MakeWram();
  // The argument is a byte offset, not a slot number: entries lie two bytes apart, so 2 reads
  // $0199 and 4 reads $019B.
  QvWramWrite8(w.get(), 0x7E0197, 0x04);
  QvWramWrite8(w.get(), 0x7E0199, 0x06);
  QvWramWrite8(w.get(), 0x7E019B, 0x80);
  QvWramWrite8(w.get(), 0x7E0000, 0x5A);
  EXPECT_EQ(QvVmSlotByte(w.get(), 0), 0x04);
  EXPECT_EQ(QvVmSlotByte(w.get(), 2), 0x06);
  EXPECT_EQ(QvVmSlotByte(w.get(), 4), 0x80);
  // 0x0197 + 0x1FE69 is 0x20000, the size of the image, which brings the read back to offset 0.
  EXPECT_EQ(QvVmSlotByte(w.get(), 0x1FE69), 0x5A);  // $0197 + s wraps at the image's end
  EXPECT_EQ(QvVmSlotByte(nullptr, 0), 0);
}

}  // namespace
