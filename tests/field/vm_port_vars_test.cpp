/*
 * Checks the script VM's ops on locals, globals and raw memory: assignments, arithmetic, steps,
 * peeks, pokes, flag bits and block copies. Most tests build a QvTestOpRun from op bytes, preset
 * locals and RAM, step once per op and compare the results with the scratch bytes and instruction
 * pointer. Ops meant for the init phase go in its last argument and have run once it is
 * constructed, so those tests do not step. Values such as $EE are planted first, so that an
 * untouched byte can be told from a written one. The last test calls the handlers without a VM
 * state.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "field/field_state.h"
#include "field/vm.h"
#include "field/vm_ops.h"
#include "field/vm_port_state.h"
#include "field/wram.h"
#include "support/op_run.h"
#include "support/synthetic_rom.h"
#include "support/temp_files.h"

namespace {

class VarOps : public testing::Test {
 protected:
  QvTestNotes notes;

  void SetUp() override {
    QvFieldEngineReset();
    QvVmRoutesDefaults(QvVmRoutesGet());
    QvVmTraceTestReset();
    QvVmPortStateTestReset();
  }
  // Resetting after the test as well as before it keeps port state from reaching a later test that
  // does not use this fixture.
  void TearDown() override { QvVmPortStateTestReset(); }
};

// ---- Assignments ----

TEST_F(VarOps, AssignmentsBetweenLocalsImmediatesAndGlobals) {
  QvTestOpRun r({
      0x50, 0x34, 0x12, 0x01,  // L(1) := $1234
      0x51, 0x01, 0x02,        // L(2) := L(1), byte
      0x52, 0x01, 0x03,        // L(3) := L(1)
      0x53, 0x20, 0x01, 0x04,  // L(4) := G($0120), byte
      0x54, 0x20, 0x01, 0x05,  // L(5) := G($0120), word
      0x55, 0x06,              // L(6) := the story byte
      0x56, 0x77, 0x30, 0x01,  // G($0130) := $77
      0x58, 0x01, 0x31, 0x01,  // G($0131) := L(1), byte
      0x59, 0x01, 0x40, 0x01,  // G($0140) := L(1), word
  });
  // All destinations start as $EEEE, so a byte op shows itself by the $EE left above the new
  // value.
  for (uint32_t k = 2; k <= 6; k++) r.SetLocal(k, 0xEEEE);
  r.Set16(0x7F0120, 0xBEEF);
  r.Set(0x7F0000, 0x09);
  r.Set16(0x7F0130, 0xEEEE);
  r.Set16(0x7F0140, 0x0000);
  for (int i = 0; i < 9; i++) EXPECT_EQ(r.Step(), 0) << i;
  // The nine ops take 4 + 3 + 3 + 4 + 4 + 2 + 4 + 4 + 4 = 32 bytes.
  EXPECT_EQ(r.Ip(), r.at + 32);
  EXPECT_EQ(r.Local(1), 0x1234);
  EXPECT_EQ(r.Local(2), 0xEE34);  // byte ops keep the high byte
  EXPECT_EQ(r.Local(3), 0x1234);
  EXPECT_EQ(r.Local(4), 0xEEEF);
  EXPECT_EQ(r.Local(5), 0xBEEF);
  EXPECT_EQ(r.Local(6), 0xEE09);
  EXPECT_EQ(r.Ram(0x7F0130), 0x77);
  EXPECT_EQ(r.Ram(0x7F0131), 0x34);
  EXPECT_EQ(r.Ram16(0x7F0140), 0x1234);
}

TEST_F(VarOps, AGlobalWordAtTheBanksEndCarriesIntoTheNextBank) {
  // Words are stored low byte first and the address counts on in 24 bits: $7F:FFFF is followed by
  // $80:0000, not by $7F:0000.
  QvTestOpRun r({0x59, 0x01, 0xFF, 0xFF, 0x54, 0xFF, 0xFF, 0x02});
  r.SetLocal(1, 0xA55A);
  r.Set(0x7E0000, 0x00);
  EXPECT_EQ(r.Step(), 0);
  EXPECT_EQ(r.Ram(0x7FFFFF), 0x5A);
  EXPECT_EQ(r.Ram(0x7E0000), 0xA5);  // $80:0000, the low mirror
  EXPECT_EQ(r.Step(), 0);
  EXPECT_EQ(r.Local(2), 0xA55A);
}

TEST_F(VarOps, AssignmentsRunInTheInitPhase) {
  // The second op reads what the first one wrote, so this also shows that init ops run in script
  // order.
  QvTestOpRun r({}, 1, 0, {0x50, 0xCD, 0xAB, 0x01, 0x52, 0x01, 0x02, 0x56, 0x42, 0x10, 0x01});
  EXPECT_EQ(r.Local(1), 0xABCD);
  EXPECT_EQ(r.Local(2), 0xABCD);
  EXPECT_EQ(r.Ram(0x7F0110), 0x42);
}

// ---- Arithmetic ----

// One op on L(2) (and L(1) as the second operand): the local before and
// after, and $01D9/$01DA after.
struct ArithCase {
  const char* name;
  std::vector<uint8_t> op;
  // l1 is the second operand where the op names L(1). It is checked again afterwards, since only
  // L(2) may change.
  uint16_t l1, before, after;
  // Byte ops leave their operand in $01D9 alone, word ops fill $01DA too. The bit ops leave the
  // mask they looked up, and the shift leaves 0, whatever its count.
  uint8_t d9, da;  // 0xEE: left alone
};

class Arith : public VarOps, public testing::WithParamInterface<ArithCase> {};

TEST_P(Arith, LeavesTheLocalAndTheOperandScratch) {
  const ArithCase& c = GetParam();
  // Declared before r, so the ROM bytes are still there when r is destroyed.
  QvTestRom rom = QvTestRomMake();
  // Entry 3 is $81 where a computed 1 << 3 would be $08, so the bit cases pass only if the mask is
  // read from the ROM.
  QvTestRomPutBlock(rom, 0x00FF20, {0x01, 0x02, 0x04, 0x81, 0x10, 0x20, 0x40, 0x80});  // a set mask table
  // Entry 3 is $7E, not the $F7 that a computed mask would give, for the same reason.
  QvTestRomPutBlock(rom, 0x00FF28, {0xFE, 0xFD, 0xFB, 0x7E, 0xEF, 0xDF, 0xBF, 0x7F});  // a clear mask table
  QvFieldRomSet(rom.data(), int32_t(rom.size()));
  QvTestOpRun r(c.op);
  r.Set(0x7E01D9, 0xEE);
  r.Set(0x7E01DA, 0xEE);
  r.SetLocal(1, c.l1);
  r.SetLocal(2, c.before);
  EXPECT_EQ(r.Step(), 0);
  EXPECT_EQ(r.Ip(), r.at + int32_t(c.op.size()));
  EXPECT_EQ(r.Local(2), c.after);
  EXPECT_EQ(r.Local(1), c.l1);
  EXPECT_EQ(r.Ram(0x7E01D9), c.d9);
  EXPECT_EQ(r.Ram(0x7E01DA), c.da);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Arith,
    testing::Values(ArithCase{"AddByteWrapsAndKeepsTheHighByte", {0x5B, 0x02, 0x02}, 0, 0x12FF, 0x1201, 0x02, 0xEE},
                    ArithCase{"AddWordCarries", {0x5E, 0x01, 0x02}, 0x0001, 0x00FF, 0x0100, 0x01, 0x00},
                    ArithCase{"AddWordWraps", {0x5E, 0x01, 0x02}, 0x8002, 0xFFFF, 0x8001, 0x02, 0x80},
                    ArithCase{"SubByteWrapsAndKeepsTheHighByte", {0x5F, 0x02, 0x02}, 0, 0x1201, 0x12FF, 0x02, 0xEE},
                    ArithCase{"SubWordBorrows", {0x60, 0x01, 0x00, 0x02}, 0, 0x0100, 0x00FF, 0x01, 0x00},
                    ArithCase{"SubWordWraps", {0x60, 0x01, 0x00, 0x02}, 0, 0x0000, 0xFFFF, 0x01, 0x00},
                    ArithCase{"SubWordHighByte", {0x60, 0x34, 0x12, 0x02}, 0, 0x5678, 0x4444, 0x34, 0x12},
                    ArithCase{"SubLocalByte", {0x61, 0x01, 0x02}, 0x0503, 0x1202, 0x12FF, 0x03, 0xEE},
                    ArithCase{"BitSetFromTheRomTable", {0x63, 0x03, 0x02}, 0, 0x1200, 0x1281, 0x81, 0xEE},
                    ArithCase{"BitClearFromTheRomTable", {0x64, 0x03, 0x02}, 0, 0x12FF, 0x127E, 0x7E, 0xEE},
                    ArithCase{"And", {0x67, 0x0F, 0x02}, 0, 0x12F5, 0x1205, 0x0F, 0xEE},
                    ArithCase{"Or", {0x69, 0xF0, 0x02}, 0, 0x1205, 0x12F5, 0xF0, 0xEE},
                    ArithCase{"Xor", {0x6B, 0xFF, 0x02}, 0, 0x120F, 0x12F0, 0xFF, 0xEE},
                    ArithCase{"ShiftRight", {0x6F, 0x03, 0x02}, 0, 0x12F0, 0x121E, 0x00, 0xEE},
                    ArithCase{"ShiftByZero", {0x6F, 0x00, 0x02}, 0, 0x12F0, 0x12F0, 0x00, 0xEE},
                    ArithCase{"ShiftOutEveryBit", {0x6F, 0x08, 0x02}, 0, 0x12FF, 0x1200, 0x00, 0xEE}),
    [](const testing::TestParamInfo<ArithCase>& i) { return std::string(i.param.name); });

TEST_F(VarOps, BitMasksWithoutARomReadZero) {
  QvTestOpRun r({0x63, 0x03, 0x02, 0x64, 0x03, 0x01});
  // With a mask of 0 the set op ORs nothing in, while the clear op ANDs the whole low byte away:
  // $12FF becomes $1200.
  r.SetLocal(1, 0x12FF);
  r.SetLocal(2, 0x1204);
  EXPECT_EQ(r.Step(), 0);
  EXPECT_EQ(r.Local(2), 0x1204);
  EXPECT_EQ(r.Step(), 0);
  EXPECT_EQ(r.Local(1), 0x1200);
}

TEST_F(VarOps, ArithmeticRunsInTheInitPhase) {
  QvTestOpRun r({}, 1, 0, {0x50, 0xFF, 0x00, 0x01, 0x5B, 0x01, 0x01, 0x60, 0x02, 0x00, 0x01});
  EXPECT_EQ(r.Local(1), 0xFFFE);  // $00FF + 1 as a byte gives $0000; less 2 as a word wraps
}

// ---- Steps ----

struct IncCase {
  const char* name;
  uint8_t op;
  // The high byte $12 tells the widths apart: from $12FF a byte step wraps to $1200, a word step
  // carries to $1300.
  uint16_t before, after;
};

class Inc : public VarOps, public testing::WithParamInterface<IncCase> {};

TEST_P(Inc, StepsOrSetsTheLocal) {
  const IncCase& c = GetParam();
  QvTestOpRun r({c.op, 0x03});
  // Unlike the arithmetic ops, these leave the operand scratch alone, so the $EE must survive.
  r.Set(0x7E01D9, 0xEE);
  r.SetLocal(3, c.before);
  EXPECT_EQ(r.Step(), 0);
  EXPECT_EQ(r.Ip(), r.at + 2);
  EXPECT_EQ(r.Local(3), c.after);
  EXPECT_EQ(r.Ram(0x7E01D9), 0xEE);
}

INSTANTIATE_TEST_SUITE_P(Cases, Inc,
                         testing::Values(IncCase{"IncByteWraps", 0x71, 0x12FF, 0x1200},
                                         IncCase{"IncWordCarries", 0x72, 0x12FF, 0x1300},
                                         IncCase{"IncWordWraps", 0x72, 0xFFFF, 0x0000},
                                         IncCase{"DecByteWraps", 0x73, 0x1200, 0x12FF},
                                         IncCase{"SetByteOne", 0x75, 0x12FF, 0x1201},
                                         IncCase{"SetWordOne", 0x76, 0x12FF, 0x0001},
                                         IncCase{"SetByteZero", 0x77, 0x12FF, 0x1200}),
                         [](const testing::TestParamInfo<IncCase>& i) { return std::string(i.param.name); });

TEST_F(VarOps, StepsRunInTheInitPhase) {
  QvTestOpRun r({}, 1, 0, {0x76, 0x01, 0x72, 0x01, 0x71, 0x01, 0x73, 0x02});
  // Set to one, then a word step and a byte step: 1, 2, 3.
  EXPECT_EQ(r.Local(1), 0x0003);
  // $73 is a byte op, so only the low byte is its result: 0 less 1 wraps to $FF.
  EXPECT_EQ(r.Local(2) & 0xFF, 0xFF);
}

// ---- Peeks ----

TEST_F(VarOps, PeeksReadTheWorkRamAndLeaveTheirScratch) {
  // Each peek is five bytes: the op, a 24-bit address with its low byte first, and the local. $48
  // reads a byte and $49 a word.
  QvTestOpRun r({0x48, 0x34, 0x12, 0x7E, 0x01, 0x49, 0x00, 0x01, 0x7F, 0x02, 0x49, 0xFF, 0x1F, 0x80, 0x03});
  r.Set(0x7E1234, 0x5A);
  r.Set16(0x7F0100, 0xBEEF);
  r.Set(0x7E1FFF, 0x77);
  r.SetLocal(1, 0xEE00);
  r.SetLocal(3, 0xEEEE);
  EXPECT_EQ(r.Step(), 0);
  EXPECT_EQ(r.Local(1), 0xEE5A);
  // $01CD to $01CF take the address operand just as the script gives it.
  EXPECT_EQ(r.Ram(0x7E01CD), 0x34);
  EXPECT_EQ(r.Ram(0x7E01CE), 0x12);
  EXPECT_EQ(r.Ram(0x7E01CF), 0x7E);
  // The pointer names the op's last byte, the one that holds the local's number.
  EXPECT_EQ(r.Ram16(0x7E01D9), uint16_t(r.ptr + 4));
  EXPECT_EQ(r.Step(), 0);
  EXPECT_EQ(r.Local(2), 0xBEEF);
  EXPECT_EQ(r.Step(), 0);
  EXPECT_EQ(r.Local(3), 0x0077);  // the high byte at $80:2000 maps nowhere: 0
  EXPECT_EQ(r.Ip(), r.at + 15);
}

TEST_F(VarOps, APeekOfTheSoundPortsReadsTheRunDriversCopy) {
  // Four different values, so that each result shows which port it came from.
  const uint8_t ports[4] = {0x10, 0x21, 0x32, 0x43};
  QvVmSoundPortsSet(ports);
  QvTestOpRun r({0x48, 0x41, 0x21, 0x00, 0x01, 0x49, 0x43, 0x21, 0x80, 0x02});
  r.SetLocal(1, 0xEE00);
  EXPECT_EQ(r.Step(), 0);
  EXPECT_EQ(r.Local(1), 0xEE21);  // $00:2141, the second port
  EXPECT_EQ(r.Step(), 0);
  // Port 3 gives the low byte, $43, and port 0 the high byte, $10.
  EXPECT_EQ(r.Local(2), 0x1043);  // $80:2143, then the port after it, port 0
}

TEST_F(VarOps, APeekOfTheRomOrAnUnmappedBankLeavesTheLocalAlone) {
  QvTestRom rom = QvTestRomMake();
  // Bank $C0 starts at ROM offset 0, so this $99 would turn up in the local if the first peek
  // fetched it.
  QvTestRomPut8(rom, 0x000010, 0x99);
  QvFieldRomSet(rom.data(), int32_t(rom.size()));
  QvTestOpRun r({0x48, 0x10, 0x00, 0xC0, 0x01, 0x49, 0x10, 0x00, 0x40, 0x01, 0x49, 0x00, 0x21, 0x00, 0x01});
  r.SetLocal(1, 0x1234);
  for (int i = 0; i < 3; i++) EXPECT_EQ(r.Step(), 0);
  // No byte of these three peeks can be fetched, so nothing is stored. The word at $80:1FFF in the
  // test above differs: its low byte is there, and only the missing high byte reads as 0.
  EXPECT_EQ(r.Local(1), 0x1234);
  EXPECT_EQ(r.Ram(0x7E01CF), 0x00);  // the scratch of the last peek is still left
  EXPECT_EQ(r.Ram16(0x7E01D9), uint16_t(r.ptr + 10 + 4));
}

TEST_F(VarOps, PeeksRunInTheInitPhase) {
  // The poke comes first and supplies the $66 that the peek must find.
  QvTestOpRun r({}, 1, 0, {0x4A, 0x00, 0x05, 0x7F, 0x66, 0x48, 0x00, 0x05, 0x7F, 0x01});
  EXPECT_EQ(r.Local(1) & 0xFF, 0x66);
}

// ---- Pokes ----

TEST_F(VarOps, PokesLeaveTheAddressInD0AndOnlyTheLocalPokesTheirPointerInD9) {
  struct Case {
    // Operands are the 24-bit address, then the value itself for $4A (byte) and $4B (word), or a
    // local's number for $4C (byte) and $4D (word).
    std::vector<uint8_t> op;
    bool pointer;  // $01D9/$01DA := op + 4
  };
  const Case cases[] = {{{0x4A, 0x00, 0x05, 0x7F, 0x11}, false},
                        {{0x4B, 0x01, 0x05, 0x7F, 0x11, 0x22}, false},
                        {{0x4C, 0x02, 0x05, 0x7F, 0x03}, true},
                        {{0x4D, 0x03, 0x05, 0x7F, 0x03}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.op[0]));
    QvTestOpRun r(c.op);
    // Covers the scratch area around the expected writes, so a stray write there shows up against
    // the $EE.
    for (uint32_t a = 0x7E01C1; a <= 0x7E01DE; a++) r.Set(a, 0xEE);
    r.SetLocal(3, 0x2211);
    // Taken after the setup and before the step. The expected changes are then made by hand and
    // the whole work RAM is compared, so a write anywhere else fails the test.
    std::vector<uint8_t> want(r.s->wram->bytes, r.s->wram->bytes + sizeof r.s->wram->bytes);
    want[0x01D0] = c.op[1];
    want[0x01D1] = 0x05;
    want[0x01D2] = 0x7F;
    if (c.pointer) {
      want[0x01D9] = uint8_t(r.ptr + 4);
      want[0x01DA] = uint8_t((r.ptr + 4) >> 8);
    }
    // Bank $7F starts $10000 into the array, so $7F:0500 is index $10500. The low address byte
    // differs per case and moves the target with it.
    const uint32_t to = 0x10500 + c.op[1];
    want[to] = 0x11;
    if (c.op[0] == 0x4B || c.op[0] == 0x4D) want[to + 1] = 0x22;
    EXPECT_EQ(r.Step(), 0);
    EXPECT_EQ(r.Ip(), r.at + int32_t(c.op.size()));
    for (size_t i = 0; i < want.size(); i++) EXPECT_EQ(r.s->wram->bytes[i], want[i]) << std::hex << i;
  }
}

// ---- Story byte, local set and flag bits ----

TEST_F(VarOps, LocalSetStoryAndFlagBitsInTheRunPhase) {
  // A flag op's first operand holds the bit number in its low three bits and the page in bit 7,
  // the second the byte: $83, $10 is bit 3 of $7F0110, while $05, $10 is bit 5 of $7F0010.
  QvTestOpRun r({0x4F, 0x42, 0x01, 0x5A, 0x07, 0x65, 0x83, 0x10, 0x65, 0x05, 0x10, 0x66, 0x81, 0x11});
  r.SetLocal(1, 0xEE00);
  r.Set(0x7F0110, 0x00);
  r.Set(0x7F0010, 0x00);
  r.Set(0x7F0111, 0xFF);
  for (int i = 0; i < 5; i++) EXPECT_EQ(r.Step(), 0) << i;
  EXPECT_EQ(r.Ip(), r.at + 14);
  EXPECT_EQ(r.Local(1), 0xEE42);
  EXPECT_EQ(r.Ram(0x7F0000), 0x07);
  EXPECT_EQ(r.Ram(0x7F0110), 0x08);  // bit 3 of the second page
  EXPECT_EQ(r.Ram(0x7F0010), 0x20);  // bit 5 of the first
  EXPECT_EQ(r.Ram(0x7F0111), 0xFD);  // bit 1 cleared
}

TEST_F(VarOps, LocalSetStoryAndFlagBitsInTheInitPhase) {
  // The last op clears bit 6 of $7F0020, which was not set. The same bit in $7F0120, set by $86,
  // must stay, as must bit 4 of $7F0020.
  QvTestOpRun r({}, 1, 0, {0x4F, 0x42, 0x01, 0x5A, 0x07, 0x65, 0x86, 0x20, 0x65, 0x04, 0x20, 0x66, 0x06, 0x20});
  EXPECT_EQ(r.Local(1) & 0xFF, 0x42);
  EXPECT_EQ(r.Ram(0x7F0000), 0x07);
  EXPECT_EQ(r.Ram(0x7F0120), 0x40);
  EXPECT_EQ(r.Ram(0x7F0020), 0x10);
}

// ---- Block copy ----

TEST_F(VarOps, TheBlockCopyWritesItsDataBytesAtTheAddress) {
  // The word after the address counts its own two bytes and the data, so 5 means three bytes to
  // copy and an op of 5 + 4 = 9 bytes.
  QvTestOpRun r({0x4E, 0x00, 0x10, 0x7E, 0x05, 0x00, 0xAA, 0xBB, 0xCC, 0x4E, 0xFF, 0xFF, 0x7E, 0x04, 0x00, 0x11,
                 0x22, 0x4E, 0x00, 0x01, 0x40, 0x03, 0x00, 0x33});
  r.Set(0x7E1003, 0xEE);
  EXPECT_EQ(r.Step(), 0);
  EXPECT_EQ(r.Ip(), r.at + 9);
  EXPECT_EQ(r.Ram(0x7E1000), 0xAA);
  EXPECT_EQ(r.Ram(0x7E1001), 0xBB);
  EXPECT_EQ(r.Ram(0x7E1002), 0xCC);
  EXPECT_EQ(r.Ram(0x7E1003), 0xEE);
  EXPECT_EQ(r.Ram(0x7E01D0), 0x00);
  EXPECT_EQ(r.Ram(0x7E01D1), 0x10);
  EXPECT_EQ(r.Ram(0x7E01D2), 0x7E);
  // A count of 4 leaves two data bytes: the first goes to $7E:FFFF and the second to the start of
  // bank $7F.
  EXPECT_EQ(r.Step(), 0);  // across the end of bank $7E
  EXPECT_EQ(r.Ram(0x7EFFFF), 0x11);
  EXPECT_EQ(r.Ram(0x7F0000), 0x22);
  // Taken just before the third copy. Only its address in $01D0 to $01D2 is patched in, so the
  // comparison shows that the $33 landed nowhere.
  std::vector<uint8_t> before(r.s->wram->bytes, r.s->wram->bytes + sizeof r.s->wram->bytes);
  EXPECT_EQ(r.Step(), 0);  // bank $40 maps nowhere: only the operand scratch changes
  before[0x01D0] = 0x00;
  before[0x01D1] = 0x01;
  before[0x01D2] = 0x40;
  EXPECT_EQ(memcmp(before.data(), r.s->wram->bytes, before.size()), 0);
  EXPECT_EQ(r.Ip(), r.at + 24);
}

TEST_F(VarOps, ABlockCopyShorterThanItsHeaderCopiesNothing) {
  QvTestOpRun r({0x4E, 0x00, 0x10, 0x7E, 0x01, 0x00, 0xB2});
  r.Set(0x7E1000, 0xEE);
  EXPECT_EQ(r.Step(), 0);
  // The length is still the count plus 4, here 5, so the script goes on at the count's high byte.
  EXPECT_EQ(r.Ip(), r.at + 5);
  EXPECT_EQ(r.Ram(0x7E1000), 0xEE);
}

TEST_F(VarOps, TheInitPhaseStepsOverTheBlockCopy) {
  QvTestOpRun r({}, 1, 0, {0x4E, 0x00, 0x07, 0x7F, 0x03, 0x00, 0xAA, 0x50, 0x01, 0x00, 0x01});
  // In this phase the op only moves the pointer, by 3 + 4 = 7 bytes, which brings it to the $50.
  EXPECT_EQ(r.Ram(0x7F0700), 0x00);
  EXPECT_EQ(r.Local(1), 1);  // the op after it ran
}

// ---- Handlers on their own ----

TEST(VarHandlers, TruncatedOperandsReadAsZeroAndForeignOpsAreLeft) {
  QvWram* w = QvWramCreate();
  ASSERT_NE(w, nullptr);
  // No fixture prepares this block, so it is cleared to give every op known values to work on.
  memset(w->bytes, 0, sizeof w->bytes);
  QvWramWrite8(w, 0x7F0200, 0x41);  // L(0)
  for (uint8_t op : {0x50, 0x54, 0x59, 0x5E, 0x60, 0x63, 0x72, 0x49}) {
    const uint8_t script[1] = {op};
    // The script is a single byte long, so all operands lie past its end. They read as 0, which
    // makes 0 the local's number too.
    const QvVmPortCall c{w, nullptr, 0, script, 1, 0, 0, 0};
    QvVmPortResult out{};
    // One handler is enough to claim an op, and the || stops at the first that does, so out holds
    // that handler's result.
    const int claimed = QvVmPortAssignOps(&c, &out) || QvVmPortArithOps(&c, &out) || QvVmPortIncOps(&c, &out) ||
                        QvVmPortPeekOps(&c, &out);
    EXPECT_EQ(claimed, 1) << int(op);
    EXPECT_EQ(out.cont, 1) << int(op);
  }
  // $4F is a real op, run through the VM in the flag bit tests above, but it belongs to none of
  // these four handlers.
  const uint8_t foreign[] = {0x57, 0x5C, 0x5D, 0x62, 0x70, 0x74, 0x4F};
  for (uint8_t op : foreign) {
    const uint8_t script[3] = {op, 0, 0};
    const QvVmPortCall c{w, nullptr, 0, script, 3, 0, 0, 0};
    QvVmPortResult out{};
    // Added up rather than joined with ||, so that all four handlers are asked about each op.
    EXPECT_EQ(QvVmPortAssignOps(&c, &out) + QvVmPortArithOps(&c, &out) + QvVmPortIncOps(&c, &out) +
                  QvVmPortPeekOps(&c, &out),
              0)
        << int(op);
  }
  // After the null check only EXPECT is used, which does not leave the test on failure, so the
  // block is freed either way.
  QvWramFree(w);
}

}  // namespace
