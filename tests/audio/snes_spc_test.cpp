/*
 * Runs an SPC700 core one instruction at a time on a test bus that logs its reads, writes and
 * idles, then compares the log, registers, flags, memory and cycle counts with expected values. A
 * case builds its own bus, seeds registers and memory, places a program, calls Step and checks the
 * result, so setup must come before the step. Bus order is checked as exact trace text, flags
 * through tables of operands and results, and the whole opcode range through a length table and a
 * cycle table. The last tests save a core's state and load it into a second one.
 */
#include "audio/snes_spc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "audio/state_buf.h"
#include "support/spc_bus.h"

namespace {

// Registers every snippet below starts from unless its case says otherwise.
void StartState(QvTestSpcBus& bus) {
  // The expected traces have these values written into them, so changing one breaks many cases.
  // They differ so that a trace shows which register took part: W0005:30 is A stored through X,
  // and R1207 is $1200 plus Y.
  bus.spc->a = 0x30;
  bus.spc->x = 0x05;
  bus.spc->y = 0x07;
  bus.spc->sp = 0xEF;
}

// ---------------------------------------------------------------------------
// Bus order: every callback of one instruction, in order.

struct BusCase {
  // Becomes the suffix of the generated test name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* name;
  std::vector<uint8_t> program;  // at $0200
  // Address and value pairs written before the step. An address that is not listed is expected to
  // read as 00.
  std::vector<std::pair<uint16_t, uint8_t>> mem;
  const char* trace;
  // -1 skips the check. It lies outside the 16-bit range, so it can't be mistaken for a real PC.
  int pc = -1;  // PC after the step, when the case fixes it
  // Direct page select and carry before the step. With p = 1, direct page addresses move from
  // $00xx to $01xx.
  uint8_t p = 0, c = 0;
  // The table initializes by position, so a case that changes sp must also spell out pc, p, c and
  // y, even at their usual values.
  uint8_t y = 0x07, sp = 0xEF;
};

// To work out a row, apply the start registers to the operands. For {0xF4, 0xFE}, $FE + X = $103,
// which wraps to $03 inside the page, while the absolute form $FFFE + 5 wraps at 16 bits to $0003.
// One-byte instructions still read the byte at $0201, yet PC ends at $0201 because that read does
// not consume it. In forms with two direct page operands the source byte comes first in the
// program.
const BusCase kBusCases[] = {
    {"Immediate", {0xE8, 0x12}, {}, "R0200:E8 R0201:12", 0x0202},
    {"DirectPage", {0xE4, 0x40}, {{0x0040, 0x99}}, "R0200:E4 R0201:40 R0040:99", 0x0202},
    {"DirectPageXWrapsInsideThePage", {0xF4, 0xFE}, {}, "R0200:F4 R0201:FE I R0003:00"},
    {"DirectPageXWrapsInsidePageOne", {0xF4, 0xFE}, {}, "R0200:F4 R0201:FE I R0103:00", -1, 1},
    {"DirectPageY", {0xF9, 0xFE}, {}, "R0200:F9 R0201:FE I R0005:00"},
    {"Absolute", {0xE5, 0x34, 0x12}, {}, "R0200:E5 R0201:34 R0202:12 R1234:00", 0x0203},
    {"AbsoluteXWrapsAtFFFF", {0xF5, 0xFE, 0xFF}, {}, "R0200:F5 R0201:FE R0202:FF I R0003:00"},
    {"AbsoluteY", {0xF6, 0x00, 0x12}, {}, "R0200:F6 R0201:00 R0202:12 I R1207:00"},
    {"IndexedIndirectWrapsThePointerInThePage",
     {0xE7, 0xFA},
     {{0x00FF, 0x34}, {0x0000, 0x12}},
     "R0200:E7 R0201:FA I R00FF:34 R0000:12 R1234:00"},
    {"IndirectIndexedWrapsThePointerAndTheSum",
     {0xF7, 0xFF},
     {{0x00FF, 0xFE}, {0x0000, 0xFF}},
     "R0200:F7 R0201:FF R00FF:FE R0000:FF I R0005:00"},
    {"IndexX", {0xE6}, {}, "R0200:E6 R0201:00 R0005:00", 0x0201},
    {"LoadIndexXIncrementReadsThenIdles", {0xBF}, {{0x0005, 0x44}}, "R0200:BF R0201:00 R0005:44 I", 0x0201},
    {"StoreIndexXIncrementDoesNotRead", {0xAF}, {}, "R0200:AF R0201:00 I W0005:30", 0x0201},
    {"StoreReadsItsDestinationOnceFirst", {0xC4, 0xF3}, {}, "R0200:C4 R0201:F3 R00F3:00 W00F3:30"},
    {"StoreAbsoluteX", {0xD5, 0x00, 0x12}, {}, "R0200:D5 R0201:00 R0202:12 I R1205:00 W1205:30"},
    {"StoreIndirectY",
     {0xD7, 0x40},
     {{0x0041, 0x12}},
     "R0200:D7 R0201:40 R0040:00 R0041:12 I R1207:00 W1207:30"},
    {"StoreIndexedIndirect",
     {0xC7, 0x40},
     {{0x0046, 0x12}},
     "R0200:C7 R0201:40 I R0045:00 R0046:12 R1200:00 W1200:30"},
    {"MovDpDpDoesNotReadItsDestination",
     {0xFA, 0x10, 0x20},
     {{0x0010, 0x55}},
     "R0200:FA R0201:10 R0010:55 R0202:20 W0020:55",
     0x0203},
    {"MovDpImmediateReadsItsDestination", {0x8F, 0x77, 0x20}, {}, "R0200:8F R0201:77 R0202:20 R0020:00 W0020:77"},
    {"OrDpDp",
     {0x09, 0x10, 0x20},
     {{0x0010, 0x0F}, {0x0020, 0xF0}},
     "R0200:09 R0201:10 R0010:0F R0202:20 R0020:F0 W0020:FF"},
    {"CmpDpImmediateIdlesInsteadOfWriting", {0x78, 0x05, 0x20}, {}, "R0200:78 R0201:05 R0202:20 R0020:00 I"},
    {"OrIndexXIndexY",
     {0x19},
     {{0x0007, 0x81}, {0x0005, 0x02}},
     "R0200:19 R0201:00 R0007:81 R0005:02 W0005:83"},
    {"CmpIndexXIndexY", {0x79}, {}, "R0200:79 R0201:00 R0007:00 R0005:00 I"},
    {"Set1", {0x62, 0x40}, {}, "R0200:62 R0201:40 R0040:00 W0040:08"},
    {"Clr1", {0xF2, 0x40}, {{0x0040, 0xFF}}, "R0200:F2 R0201:40 R0040:FF W0040:7F"},
    {"ShiftDirectPageX", {0x1B, 0x40}, {{0x0045, 0x81}}, "R0200:1B R0201:40 I R0045:81 W0045:02"},
    {"IncAbsolute", {0xAC, 0x34, 0x12}, {}, "R0200:AC R0201:34 R0202:12 R1234:00 W1234:01"},
    {"MovwLoadAtFFTakesTheHighByteFromThePageStart",
     {0xBA, 0xFF},
     {{0x00FF, 0x34}, {0x0000, 0x12}},
     "R0200:BA R0201:FF R00FF:34 I R0000:12"},
    {"MovwLoadAtFFInPageOne",
     {0xBA, 0xFF},
     {{0x01FF, 0x34}, {0x0100, 0x12}},
     "R0200:BA R0201:FF R01FF:34 I R0100:12",
     -1,
     1},
    {"MovwStoreAtFF", {0xDA, 0xFF}, {}, "R0200:DA R0201:FF R00FF:00 W00FF:30 W0000:07"},
    {"IncwAtFF",
     {0x3A, 0xFF},
     {{0x00FF, 0xFF}, {0x0000, 0x12}},
     "R0200:3A R0201:FF R00FF:FF W00FF:00 R0000:12 W0000:13"},
    {"DecwAtFF",
     {0x1A, 0xFF},
     {{0x00FF, 0x00}, {0x0000, 0x12}},
     "R0200:1A R0201:FF R00FF:00 W00FF:FF R0000:12 W0000:11"},
    {"AddwAtFF", {0x7A, 0xFF}, {{0x00FF, 0x01}, {0x0000, 0x02}}, "R0200:7A R0201:FF R00FF:01 I R0000:02"},
    {"SubwAtFF", {0x9A, 0xFF}, {{0x00FF, 0x01}, {0x0000, 0x02}}, "R0200:9A R0201:FF R00FF:01 I R0000:02"},
    {"CmpwAtFF", {0x5A, 0xFF}, {{0x00FF, 0x01}, {0x0000, 0x02}}, "R0200:5A R0201:FF R00FF:01 R0000:02"},
    {"PushA", {0x2D}, {}, "R0200:2D R0201:00 W01EF:30 I", 0x0201},
    {"PushPsw", {0x0D}, {}, "R0200:0D R0201:00 W01EF:21 I", 0x0201, 1, 1},
    {"PopA", {0xAE}, {{0x01F0, 0x42}}, "R0200:AE R0201:00 I R01F0:42", 0x0201},
    {"PushAtSp00WrapsInPageOne", {0x4D}, {}, "R0200:4D R0201:00 W0100:05 I", 0x0201, 0, 0, 0x07, 0x00},
    {"PopAtSpFFWrapsInPageOne", {0xEE}, {{0x0100, 0x42}}, "R0200:EE R0201:00 I R0100:42", 0x0201, 0, 0, 0x07, 0xFF},
    {"CallAtSp00PushesAcrossTheWrap",
     {0x3F, 0x34, 0x12},
     {},
     "R0200:3F R0201:34 R0202:12 I W0100:02 W01FF:03 I I",
     0x1234,
     0,
     0,
     0x07,
     0x00},
    {"RetAtSpFEPullsAcrossTheWrap",
     {0x6F},
     {{0x01FF, 0x34}, {0x0100, 0x12}},
     "R0200:6F R0201:00 I R01FF:34 R0100:12",
     0x1234,
     0,
     0,
     0x07,
     0xFE},
    {"Tcall7TakesTheVectorAtFFD0",
     {0x71},
     {{0xFFD0, 0x00}, {0xFFD1, 0x50}},
     "R0200:71 R0201:00 I W01EF:02 W01EE:01 I RFFD0:00 RFFD1:50",
     0x5000},
    {"CbneDpXWrapsInsideThePage", {0xDE, 0xFE, 0x10}, {{0x0003, 0x30}}, "R0200:DE R0201:FE I R0003:30 I R0202:10", 0x0203},
    {"AdcIndexedIndirectAtFFWrapsInPageOne",
     {0x87, 0xFA},
     {{0x01FF, 0x34}, {0x0100, 0x12}},
     "R0200:87 R0201:FA I R01FF:34 R0100:12 R1234:00",
     0x0202,
     1},
    {"SbcAbsoluteYWrapsAtFFFF", {0xB6, 0xFE, 0xFF}, {}, "R0200:B6 R0201:FE R0202:FF I R0005:00", 0x0203},
    {"Mov1CarryFromBitIsThreeReads", {0xAA, 0x34, 0x52}, {}, "R0200:AA R0201:34 R0202:52 R1234:00", 0x0203},
    {"Eor1Idles", {0x8A, 0x34, 0x52}, {}, "R0200:8A R0201:34 R0202:52 R1234:00 I", 0x0203},
    {"EiIdles", {0xA0}, {}, "R0200:A0 R0201:00 I", 0x0201},
    {"CmpXAbsolute", {0x1E, 0x34, 0x12}, {}, "R0200:1E R0201:34 R0202:12 R1234:00", 0x0203},
    {"MovYDirectPageX", {0xFB, 0xFE}, {}, "R0200:FB R0201:FE I R0003:00", 0x0202},
    {"CallPushesTheAddressAfterTheInstruction",
     {0x3F, 0x34, 0x12},
     {},
     "R0200:3F R0201:34 R0202:12 I W01EF:02 W01EE:03 I I",
     0x1234},
    {"Pcall", {0x4F, 0x40}, {}, "R0200:4F R0201:40 I W01EF:02 W01EE:02 I", 0xFF40},
    {"Tcall0TakesTheVectorAtFFDE",
     {0x01},
     {{0xFFDE, 0x00}, {0xFFDF, 0x30}},
     "R0200:01 R0201:00 I W01EF:02 W01EE:01 I RFFDE:00 RFFDF:30",
     0x3000},
    {"Tcall15TakesTheVectorAtFFC0",
     {0xF1},
     {{0xFFC0, 0x00}, {0xFFC1, 0x40}},
     "R0200:F1 R0201:00 I W01EF:02 W01EE:01 I RFFC0:00 RFFC1:40",
     0x4000},
    {"BrkTakesTheVectorAtFFDE",
     {0x0F},
     {{0xFFDE, 0x00}, {0xFFDF, 0x30}},
     "R0200:0F R0201:00 W01EF:02 W01EE:01 W01ED:01 I RFFDE:00 RFFDF:30",
     0x3000,
     0,
     1},
    {"Ret", {0x6F}, {{0x01EE, 0x34}, {0x01EF, 0x12}}, "R0200:6F R0201:00 I R01EE:34 R01EF:12", 0x1234, 0, 0, 0x07, 0xED},
    {"Reti",
     {0x7F},
     {{0x01ED, 0xA5}, {0x01EE, 0x34}, {0x01EF, 0x12}},
     "R0200:7F R0201:00 I R01ED:A5 R01EE:34 R01EF:12",
     0x1234,
     0,
     0,
     0x07,
     0xEC},
    {"JmpAbsolute", {0x5F, 0x34, 0x12}, {}, "R0200:5F R0201:34 R0202:12", 0x1234},
    {"JmpIndexedIndirectWrapsAtFFFF",
     {0x1F, 0xFE, 0xFF},
     {{0x0003, 0x34}, {0x0004, 0x12}},
     "R0200:1F R0201:FE R0202:FF I R0003:34 R0004:12",
     0x1234},
    {"Tset1ReadsTwiceThenWrites",
     {0x0E, 0x34, 0x12},
     {{0x1234, 0x0F}},
     "R0200:0E R0201:34 R0202:12 R1234:0F R1234:0F W1234:3F"},
    {"Tclr1", {0x4E, 0x34, 0x12}, {{0x1234, 0xFF}}, "R0200:4E R0201:34 R0202:12 R1234:FF R1234:FF W1234:CF"},
    {"DbnzDpWritesBeforeTheTakenBranch",
     {0x6E, 0x40, 0xFE},
     {{0x0040, 0x02}},
     "R0200:6E R0201:40 R0040:02 W0040:01 R0202:FE I I",
     0x0201},
    {"DbnzDpWritesBeforeTheUntakenBranch",
     {0x6E, 0x40, 0xFE},
     {{0x0040, 0x01}},
     "R0200:6E R0201:40 R0040:01 W0040:00 R0202:FE",
     0x0203},
    {"DbnzY", {0xFE, 0x10}, {}, "R0200:FE R0201:10 I R0201:10", 0x0202, 0, 0, 0x01},
    {"CbneDpXTaken", {0xDE, 0x40, 0x10}, {}, "R0200:DE R0201:40 I R0045:00 I R0202:10 I I", 0x0213},
    {"CbneDpNotTaken", {0x2E, 0x40, 0x10}, {{0x0040, 0x30}}, "R0200:2E R0201:40 R0040:30 I R0202:10", 0x0203},
    {"BbsNotTaken", {0x03, 0x40, 0x10}, {}, "R0200:03 R0201:40 R0040:00 I R0202:10", 0x0203},
    {"BbcTaken", {0x13, 0x40, 0x10}, {}, "R0200:13 R0201:40 R0040:00 I R0202:10 I I", 0x0213},
    {"BranchNotTakenCostsTwoCycles", {0xF0, 0x10}, {}, "R0200:F0 R0201:10", 0x0202},
    {"BranchTakenBackwards", {0xD0, 0xF0}, {}, "R0200:D0 R0201:F0 I I", 0x01F2},
    {"BraCostsFourCycles", {0x2F, 0x10}, {}, "R0200:2F R0201:10 I I", 0x0212},
    {"Mov1MemBitFromCarry", {0xCA, 0x34, 0x52}, {}, "R0200:CA R0201:34 R0202:52 R1234:00 I W1234:04", -1, 0, 1},
    {"Not1", {0xEA, 0x34, 0x52}, {{0x1234, 0x04}}, "R0200:EA R0201:34 R0202:52 R1234:04 W1234:00"},
    {"Or1Idles", {0x0A, 0x34, 0x52}, {}, "R0200:0A R0201:34 R0202:52 R1234:00 I"},
    {"And1", {0x4A, 0x34, 0x52}, {}, "R0200:4A R0201:34 R0202:52 R1234:00"},
    {"Mul", {0xCF}, {}, "R0200:CF R0201:00 I I I I I I I"},
    {"Div", {0x9E}, {}, "R0200:9E R0201:00 I I I I I I I I I I"},
    {"Xcn", {0x9F}, {}, "R0200:9F R0201:00 I I I"},
    {"Daa", {0xDF}, {}, "R0200:DF R0201:00 I"},
    {"Nop", {0x00}, {}, "R0200:00 R0201:00", 0x0201},
    {"Sleep", {0xEF}, {}, "R0200:EF R0201:00 I", 0x0201},
};

// Holds no state of its own, since the test body builds the bus. It exists only to carry the
// BusCase parameter.
class SpcBusOrder : public ::testing::TestWithParam<BusCase> {};

TEST_P(SpcBusOrder, MakesTheDocumentedCallbacksInOrder) {
  const BusCase& k = GetParam();
  QvTestSpcBus bus;
  StartState(bus);
  // These four must follow StartState, which would otherwise overwrite y and sp with its own
  // values.
  bus.spc->p = k.p;
  bus.spc->c = k.c;
  bus.spc->y = k.y;
  bus.spc->sp = k.sp;
  for (const auto& [address, value] : k.mem) bus.mem[address] = value;
  // Written after the case's memory, so program bytes win if the two overlap.
  for (size_t i = 0; i < k.program.size(); ++i) bus.mem[0x0200 + i] = k.program[i];
  bus.spc->pc = 0x0200;
  bus.Step();
  // Comparing the whole string catches a missing, extra or reordered access as well as a wrong
  // address or value.
  EXPECT_EQ(bus.Trace(), k.trace);
  if (k.pc >= 0) {
    EXPECT_EQ(bus.spc->pc, k.pc);
  }
}

// The generator names each instance after its case instead of its index, so a failure points
// straight at the table row and survives reordering.
INSTANTIATE_TEST_SUITE_P(AddressingForms, SpcBusOrder, ::testing::ValuesIn(kBusCases),
                         [](const ::testing::TestParamInfo<BusCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Reset, stop, and the register side of the special sequences.

TEST(SpcReset, ReadsFiveTimesIdlesThenTakesTheVectorAndWritesNothing) {
  QvTestSpcBus bus;
  bus.spc->sp = 0xEF;
  bus.spc->pc = 0x1234;
  // Set beforehand so that the later check proves the reset sequence clears it.
  bus.spc->i = 1;
  bus.Put(0xFFFE, {0xC0, 0xFF});
  // The call only marks the reset as pending. The bus accesses happen in the next Step, which runs
  // the sequence in place of an instruction.
  QvSnesSpcReset(bus.spc, 0);
  EXPECT_EQ(bus.Step(), 8);
  // Two reads at the old PC, three reads down the stack, one idle and two vector reads make the
  // eight cycles. Nothing is pushed, but SP still drops by three, from $EF to $EC.
  EXPECT_EQ(bus.Trace(), "R1234:00 R1234:00 R01EF:00 R01EE:00 R01ED:00 I RFFFE:C0 RFFFF:FF");
  EXPECT_EQ(bus.spc->sp, 0xEC);
  EXPECT_EQ(bus.spc->pc, 0xFFC0);
  EXPECT_EQ(bus.spc->i, 0);
  EXPECT_EQ(bus.spc->resetPending, 0);
}

TEST(SpcReset, TheThreeStackReadsWrapInPageOne) {
  QvTestSpcBus bus;
  // Starting at $01 makes the three stack reads go $0101, $0100, $01FF: SP wraps as a byte and the
  // page stays 1. It ends at $01 - 3 = $FE.
  bus.spc->sp = 0x01;
  bus.spc->pc = 0x0300;
  QvSnesSpcReset(bus.spc, 0);
  EXPECT_EQ(bus.Step(), 8);
  EXPECT_EQ(bus.Trace(), "R0300:00 R0300:00 R0101:00 R0100:00 R01FF:00 I RFFFE:00 RFFFF:00");
  EXPECT_EQ(bus.spc->sp, 0xFE);
  EXPECT_EQ(bus.spc->pc, 0x0000);
}

TEST(SpcReset, SoftKeepsTheRegistersAndHardClearsThem) {
  QvTestSpcBus bus;
  StartState(bus);
  // Every flag is set so that a soft reset touching any of them would show.
  QvSnesSpcSetPsw(bus.spc, 0xFF);
  bus.spc->stopped = 1;
  QvSnesSpcReset(bus.spc, 0);
  EXPECT_EQ(bus.spc->stopped, 0);
  // No step has run yet, so this checks the request alone: stopped is already cleared, while the
  // registers and PSW still hold their old values.
  EXPECT_EQ(bus.spc->resetPending, 1);
  EXPECT_EQ(bus.spc->a, 0x30);
  EXPECT_EQ(QvSnesSpcPsw(bus.spc), 0xFF);
  // A hard reset on top of the pending soft one clears the registers and flags at once and leaves
  // the request pending.
  QvSnesSpcReset(bus.spc, 1);
  // The OR of all five is zero only if each one is zero.
  EXPECT_EQ(bus.spc->a | bus.spc->x | bus.spc->y | bus.spc->sp | bus.spc->pc, 0);
  EXPECT_EQ(QvSnesSpcPsw(bus.spc), 0);
  EXPECT_EQ(bus.spc->resetPending, 1);
}

TEST(SpcStop, EachStoppedStepIsOneWaitingIdleUntilAReset) {
  // $EF and $FF are the two opcodes that halt the core, and both must behave alike.
  for (uint8_t op : {uint8_t(0xEF), uint8_t(0xFF)}) {
    QvTestSpcBus bus;
    // The halting opcode is followed by MOV A,#$12, which must not be fetched. PC staying at $0201
    // shows that it isn't.
    bus.Program(0x0200, {op, 0xE8, 0x12});
    bus.Step();
    EXPECT_EQ(bus.spc->stopped, 1);
    // Drops the fetch and idle of the halting instruction, so the trace below holds only the
    // waiting steps.
    bus.log.clear();
    // A halted core still returns one cycle per step, so a caller that counts cycles keeps moving
    // forward. These idles are logged as S, apart from the ordinary I.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(bus.Step(), 1);
    EXPECT_EQ(bus.Trace(), "S S S");
    EXPECT_EQ(bus.spc->pc, 0x0201);
    // Reset is the way out shown here: the next step runs the eight-cycle sequence and the core is
    // no longer stopped.
    QvSnesSpcReset(bus.spc, 0);
    EXPECT_EQ(bus.Step(), 8);
    EXPECT_EQ(bus.spc->stopped, 0);
  }
}

TEST(SpcIndexX, AutoIncrementMovesXAfterTheAccess) {
  QvTestSpcBus bus;
  StartState(bus);
  // With X at $FF the store must hit $00FF and only then move X on, which wraps to $00.
  // Incrementing first would write $0000 instead.
  bus.spc->x = 0xFF;
  bus.Program(0x0200, {0xAF, 0xBF});
  bus.Step();
  EXPECT_EQ(bus.mem[0x00FF], 0x30);
  EXPECT_EQ(bus.spc->x, 0x00);
  // Placed between the two steps because the load uses the X left by the store. Bit 7 of the value
  // lets the load's effect on N be seen.
  bus.mem[0x0000] = 0x80;
  bus.Step();
  EXPECT_EQ(bus.spc->a, 0x80);
  EXPECT_EQ(bus.spc->x, 0x01);
  EXPECT_EQ(bus.spc->n, 1);
}

TEST(SpcBrk, PushesTheStatusBeforeSettingBAndClearingI) {
  QvTestSpcBus bus;
  StartState(bus);
  bus.spc->i = 1;
  bus.Program(0x0200, {0x0F});
  bus.Step();
  EXPECT_EQ(bus.mem[0x01ED], 0x04);  // I set, B clear
  EXPECT_EQ(bus.spc->i, 0);
  EXPECT_EQ(bus.spc->b, 1);
  EXPECT_EQ(bus.spc->sp, 0xEC);
}

TEST(SpcStatus, PopPswAndRetiLoadEveryFlagIncludingThePage) {
  // $8E is POP PSW and $7F is RETI. Both take the status from the first byte they pull, so one
  // stack layout serves the two.
  for (uint8_t op : {uint8_t(0x8E), uint8_t(0x7F)}) {
    QvTestSpcBus bus;
    bus.spc->sp = 0xEF;
    bus.Put(0x01F0, {0xA5, 0x00, 0x00});
    bus.Program(0x0200, {op});
    bus.Step();
    EXPECT_EQ(QvSnesSpcPsw(bus.spc), 0xA5) << int(op);
    EXPECT_EQ(bus.spc->p, 1);
    EXPECT_EQ(bus.spc->c, 1);
  }
}

// ---------------------------------------------------------------------------
// Flags.

struct AluCase {
  uint8_t op;  // immediate form
  // A, the immediate operand and the carry before the step.
  uint8_t a, m, carryIn;
  // A after the step. For CMP this is the starting A, as the difference goes only to the flags.
  uint8_t result;
  // For SBC, C and H mean no borrow. $50 - $10 with carry clear is $3F: the high digit needs no
  // borrow, so C is 1, but the low digit is 0 - 0 - 1, so H is 0.
  uint8_t c, z, v, n, h;
};

// Every case starts with V and H set, so CMP shows that it leaves them.
const AluCase kAluCases[] = {
    {0x88, 0x7F, 0x01, 0, 0x80, 0, 0, 1, 1, 1},  // ADC signed overflow, half carry
    {0x88, 0xFF, 0x01, 0, 0x00, 1, 1, 0, 0, 1},  // ADC carry out
    {0x88, 0x80, 0x80, 0, 0x00, 1, 1, 1, 0, 0},  // ADC negative overflow
    {0x88, 0x0F, 0x00, 1, 0x10, 0, 0, 0, 0, 1},  // the carry-in reaches the half carry
    {0x88, 0x12, 0x34, 1, 0x47, 0, 0, 0, 0, 0},
    {0xA8, 0x00, 0x01, 1, 0xFF, 0, 0, 0, 1, 0},  // SBC borrow
    {0xA8, 0x80, 0x01, 1, 0x7F, 1, 0, 1, 0, 0},  // SBC signed overflow
    {0xA8, 0x50, 0x50, 1, 0x00, 1, 1, 0, 0, 1},
    {0xA8, 0x50, 0x10, 0, 0x3F, 1, 0, 0, 0, 0},  // a clear carry borrows one
    {0x68, 0x30, 0x30, 0, 0x30, 1, 1, 1, 0, 1},  // CMP equal; A stays
    {0x68, 0x10, 0x20, 1, 0x10, 0, 0, 1, 1, 1},  // CMP below: borrow
    {0x68, 0x20, 0x10, 0, 0x20, 1, 0, 1, 0, 1},
};

TEST(SpcFlags, AdcSbcCmpSetTheDocumentedFlags) {
  for (const AluCase& k : kAluCases) {
    QvTestSpcBus bus;
    bus.spc->a = k.a;
    bus.spc->c = k.carryIn;
    // Starting from 1 also shows that ADC and SBC clear V and H when the result calls for it,
    // instead of only setting them.
    bus.spc->v = 1;
    bus.spc->h = 1;
    bus.Program(0x0200, {k.op, k.m});
    bus.Step();
    SCOPED_TRACE(testing::Message() << std::hex << int(k.op) << " " << int(k.a) << " " << int(k.m));
    EXPECT_EQ(bus.spc->a, k.result);
    EXPECT_EQ(bus.spc->c, k.c);
    EXPECT_EQ(bus.spc->z, k.z);
    EXPECT_EQ(bus.spc->v, k.v);
    EXPECT_EQ(bus.spc->n, k.n);
    EXPECT_EQ(bus.spc->h, k.h);
  }
}

TEST(SpcFlags, CmpOfXAndYAndOfMemoryFormsLeavesTheRegisters) {
  QvTestSpcBus bus;
  StartState(bus);
  bus.mem[0x0020] = 0x40;
  // Three instructions run in turn, one per step. The last one is stored as opcode, immediate,
  // then address, so $40 is the value and $20 the location.
  bus.Program(0x0200, {0xC8, 0x06, 0xAD, 0x07, 0x78, 0x40, 0x20});
  // 5 - 6 borrows and leaves $FF, hence C clear and N set.
  bus.Step();  // CMP X,#$06
  EXPECT_EQ(bus.spc->c, 0);
  EXPECT_EQ(bus.spc->n, 1);
  bus.Step();  // CMP Y,#$07
  EXPECT_EQ(bus.spc->z, 1);
  EXPECT_EQ(bus.spc->c, 1);
  bus.Step();  // CMP $20,#$40
  EXPECT_EQ(bus.spc->z, 1);
  EXPECT_EQ(bus.mem[0x0020], 0x40);
  EXPECT_EQ(bus.spc->x, 0x05);
  EXPECT_EQ(bus.spc->y, 0x07);
}

struct WordCase {
  uint8_t op;  // at dp $40
  // Y is the high byte of ya and A the low byte. m is the word in memory, stored low byte first.
  uint16_t ya, m;
  uint8_t carryIn;
  uint16_t result;
  // These describe the full 16 bits: N is bit 15, and H is the carry out of bit 11, or no borrow
  // there for SUBW. $0800 + $0800 = $1000 sets H alone.
  uint8_t c, z, v, n, h;
};

// The carry-in is often the value that would spoil the result if it were used: $1234 + $1111 with
// carry set must stay $2345, not become $2346.
const WordCase kWordCases[] = {
    {0x7A, 0x7FFF, 0x0001, 0, 0x8000, 0, 0, 1, 1, 1},
    {0x7A, 0xFFFF, 0x0001, 0, 0x0000, 1, 1, 0, 0, 1},
    {0x7A, 0x1234, 0x1111, 1, 0x2345, 0, 0, 0, 0, 0},  // ADDW ignores the carry
    {0x7A, 0x0800, 0x0800, 0, 0x1000, 0, 0, 0, 0, 1},  // carry out of bit 11
    {0x9A, 0x0000, 0x0001, 1, 0xFFFF, 0, 0, 0, 1, 0},
    {0x9A, 0x8000, 0x0001, 1, 0x7FFF, 1, 0, 1, 0, 0},
    {0x9A, 0x1234, 0x1234, 0, 0x0000, 1, 1, 0, 0, 1},  // SUBW ignores the carry
    {0x5A, 0x1234, 0x1234, 0, 0x1234, 1, 1, 1, 0, 1},  // CMPW leaves V, H and YA
    {0x5A, 0x1000, 0x2000, 1, 0x1000, 0, 0, 1, 1, 1},
    {0x5A, 0xFFFF, 0x0001, 0, 0xFFFF, 1, 0, 1, 1, 1},
};

TEST(SpcFlags, AddwSubwCmpwSetTheWordFlags) {
  for (const WordCase& k : kWordCases) {
    QvTestSpcBus bus;
    bus.spc->a = uint8_t(k.ya);
    bus.spc->y = uint8_t(k.ya >> 8);
    bus.spc->c = k.carryIn;
    bus.spc->v = 1;
    bus.spc->h = 1;
    bus.Put(0x0040, {uint8_t(k.m), uint8_t(k.m >> 8)});
    bus.Program(0x0200, {k.op, 0x40});
    bus.Step();
    SCOPED_TRACE(testing::Message() << std::hex << int(k.op) << " " << k.ya << " " << k.m);
    // The shift binds tighter than the OR, and the operands promote to int, so Y's bits are not
    // lost.
    EXPECT_EQ(bus.spc->y << 8 | bus.spc->a, k.result);
    EXPECT_EQ(bus.spc->c, k.c);
    EXPECT_EQ(bus.spc->z, k.z);
    EXPECT_EQ(bus.spc->v, k.v);
    EXPECT_EQ(bus.spc->n, k.n);
    EXPECT_EQ(bus.spc->h, k.h);
  }
}

TEST(SpcFlags, IncwDecwAndMovwTakeZAndNFromTheWord) {
  // $00FF to $0100 leaves a zero low byte without setting Z, and $0100 to $00FF leaves bit 7 of
  // the low byte set without setting N. Both would fail if the flags came from one byte.
  struct Case {
    uint8_t op;
    uint16_t before, after;
    uint8_t z, n;
  } cases[] = {
      {0x3A, 0x00FF, 0x0100, 0, 0}, {0x3A, 0xFFFF, 0x0000, 1, 0}, {0x3A, 0x7FFF, 0x8000, 0, 1},
      {0x1A, 0x0100, 0x00FF, 0, 0}, {0x1A, 0x0000, 0xFFFF, 0, 1}, {0x1A, 0x0001, 0x0000, 1, 0},
  };
  for (const Case& k : cases) {
    QvTestSpcBus bus;
    bus.Put(0x0040, {uint8_t(k.before), uint8_t(k.before >> 8)});
    bus.Program(0x0200, {k.op, 0x40});
    bus.Step();
    EXPECT_EQ(bus.mem[0x0040] | bus.mem[0x0041] << 8, k.after);
    EXPECT_EQ(bus.spc->z, k.z);
    EXPECT_EQ(bus.spc->n, k.n);
  }
  // MOVW YA,dp: Z only when both bytes are zero; N from Y.
  struct Load {
    // $0080 checks that bit 7 of A does not reach N, and $8000 that a zero A alone does not set Z.
    uint16_t word;
    uint8_t z, n;
  } loads[] = {{0x0000, 1, 0}, {0x0080, 0, 0}, {0x8000, 0, 1}};
  for (const Load& k : loads) {
    QvTestSpcBus bus;
    bus.Put(0x0040, {uint8_t(k.word), uint8_t(k.word >> 8)});
    bus.Program(0x0200, {0xBA, 0x40});
    bus.Step();
    EXPECT_EQ(bus.spc->y << 8 | bus.spc->a, k.word);
    EXPECT_EQ(bus.spc->z, k.z);
    EXPECT_EQ(bus.spc->n, k.n);
  }
}

TEST(SpcFlags, DaaAndDasAdjustByTheCarryAndHalfCarry) {
  // DAA adds $60 when C is set or A is above $99, and $06 when H is set or the low digit is above
  // 9. For $9A both apply: $9A + $66 wraps to $00 with carry out. DAS subtracts the same amounts
  // but acts on clear C and H, since those mean a borrow: $00 - $66 = $9A.
  struct Case {
    uint8_t op, a, c, h;
    uint8_t result, cOut, z, n;
  } cases[] = {
      {0xDF, 0x1A, 0, 0, 0x20, 0, 0, 0}, {0xDF, 0x9A, 0, 0, 0x00, 1, 1, 0}, {0xDF, 0x00, 1, 1, 0x66, 1, 0, 0},
      {0xDF, 0x45, 0, 0, 0x45, 0, 0, 0}, {0xBE, 0x45, 1, 1, 0x45, 1, 0, 0}, {0xBE, 0x00, 0, 0, 0x9A, 0, 0, 1},
      {0xBE, 0xFF, 1, 1, 0x99, 0, 0, 1},
  };
  for (const Case& k : cases) {
    QvTestSpcBus bus;
    bus.spc->a = k.a;
    bus.spc->c = k.c;
    bus.spc->h = k.h;
    bus.Program(0x0200, {k.op});
    bus.Step();
    SCOPED_TRACE(testing::Message() << std::hex << int(k.op) << " " << int(k.a));
    EXPECT_EQ(bus.spc->a, k.result);
    EXPECT_EQ(bus.spc->c, k.cOut);
    EXPECT_EQ(bus.spc->z, k.z);
    EXPECT_EQ(bus.spc->n, k.n);
  }
}

TEST(SpcFlags, MulTakesZAndNFromTheHighByte) {
  // $02 * $40 = $0080 is the telling row: Y is zero, so Z is set although the product is not zero,
  // and bit 7 of A does not set N.
  struct Case {
    uint8_t y, a;
    uint16_t ya;
    uint8_t z, n;
  } cases[] = {{0x12, 0x34, 0x03A8, 0, 0}, {0xFF, 0xFF, 0xFE01, 0, 1}, {0x02, 0x40, 0x0080, 1, 0}, {0x00, 0x05, 0, 1, 0}};
  for (const Case& k : cases) {
    QvTestSpcBus bus;
    bus.spc->y = k.y;
    bus.spc->a = k.a;
    bus.Program(0x0200, {0xCF});
    bus.Step();
    EXPECT_EQ(bus.spc->y << 8 | bus.spc->a, k.ya);
    EXPECT_EQ(bus.spc->z, k.z);
    EXPECT_EQ(bus.spc->n, k.n);
  }
}

TEST(SpcFlags, DivGivesTheChipsResultsAlsoForZeroAndLargeQuotients) {
  // When Y is at least twice X the expected values follow another rule. For $1000 / $02, subtract
  // X * $200 = $400 and divide $C00 by $100 - X = $FE, giving 12 remainder $18. A is then $FF - 12
  // = $F3 and Y is $18 + 2 = $1A. Division by zero takes the same path.
  struct Case {
    uint8_t y, a, x;
    // V is set when the quotient exceeds $FF. H compares only the low digits of Y and X and is set
    // when Y's is at least X's. N and Z come from the quotient left in A.
    uint8_t quotient, remainder, v, h, n, z;
  } cases[] = {
      {0x12, 0x34, 0x56, 0x36, 0x10, 0, 0, 0, 0},  // $1234 / $56 = $36 rem $10
      {0x03, 0x00, 0x02, 0x80, 0x00, 1, 1, 1, 0},  // quotient $180: bit 8 in V
      {0x10, 0x00, 0x02, 0xF3, 0x1A, 1, 0, 1, 0},  // quotient $800 does not fit
      {0x12, 0x34, 0x00, 0xED, 0x34, 1, 1, 1, 0},  // division by zero
      {0x00, 0x00, 0x00, 0xFF, 0x00, 1, 1, 1, 0},
      {0xFF, 0xFF, 0x01, 0x01, 0xFE, 1, 1, 0, 0},
      {0x00, 0x00, 0x07, 0x00, 0x00, 0, 0, 0, 1},
  };
  for (const Case& k : cases) {
    QvTestSpcBus bus;
    bus.spc->y = k.y;
    bus.spc->a = k.a;
    bus.spc->x = k.x;
    bus.Program(0x0200, {0x9E});
    // The time does not depend on the operands: overflow and division by zero also take 12 cycles.
    EXPECT_EQ(bus.Step(), 12);
    SCOPED_TRACE(testing::Message() << std::hex << int(k.y) << int(k.a) << " / " << int(k.x));
    EXPECT_EQ(bus.spc->a, k.quotient);
    EXPECT_EQ(bus.spc->y, k.remainder);
    EXPECT_EQ(bus.spc->x, k.x);
    EXPECT_EQ(bus.spc->v, k.v);
    EXPECT_EQ(bus.spc->h, k.h);
    EXPECT_EQ(bus.spc->n, k.n);
    EXPECT_EQ(bus.spc->z, k.z);
  }
}

TEST(SpcFlags, XcnClrvAndTheRegisterMoves) {
  QvTestSpcBus bus;
  StartState(bus);
  bus.spc->a = 0x8F;
  // CLRV has to clear both V and H, so both start set.
  bus.spc->v = bus.spc->h = 1;
  // XCN A; CLRV; MOV X,SP; MOV SP,X (with X = 0); MOV A,X
  bus.Program(0x0200, {0x9F, 0xE0, 0x9D, 0xCD, 0x00, 0xBD, 0x7D});
  bus.Step();
  EXPECT_EQ(bus.spc->a, 0xF8);
  EXPECT_EQ(bus.spc->n, 1);
  bus.Step();
  EXPECT_EQ(bus.spc->v | bus.spc->h, 0);
  bus.Step();
  EXPECT_EQ(bus.spc->x, 0xEF);
  EXPECT_EQ(bus.spc->n, 1);
  bus.Step();  // MOV X,#0 sets Z
  // Cleared by hand so that moving a zero into SP would reveal itself by setting Z. The MOV A,X
  // after it moves the same zero and does set Z.
  bus.spc->z = 0;
  bus.Step();  // MOV SP,X leaves Z
  EXPECT_EQ(bus.spc->sp, 0x00);
  EXPECT_EQ(bus.spc->z, 0);
  bus.Step();
  EXPECT_EQ(bus.spc->z, 1);
}

TEST(SpcFlags, StoresCbneAndDbnzLeaveEveryFlag) {
  // Several of these move or produce a zero, such as MOV $40,#$00 and the two DBNZ forms. A zero
  // is the value that would change Z if the instruction touched the flags.
  const std::vector<std::vector<uint8_t>> programs = {
      {0xC4, 0x40},        // MOV $40,A
      {0x8F, 0x00, 0x40},  // MOV $40,#$00
      {0xFA, 0x41, 0x40},  // MOV $40,$41
      {0x2E, 0x40, 0x10},  // CBNE $40,rel
      {0xDE, 0x40, 0x10},  // CBNE $40+X,rel
      {0x6E, 0x40, 0x10},  // DBNZ $40,rel (to 0)
      {0xFE, 0x10},        // DBNZ Y,rel (to 0)
      {0xBD},              // MOV SP,X
      {0xDA, 0x40},        // MOVW $40,YA
  };
  // Starting from all clear catches a flag that gets set, and starting from all set catches one
  // that gets cleared. $DF leaves out P, because the operands are prepared in page 0.
  for (uint8_t psw : {uint8_t(0x00), uint8_t(0xDF)}) {
    for (const auto& program : programs) {
      QvTestSpcBus bus;
      StartState(bus);
      // Replaces the Y from StartState so that DBNZ Y counts down to zero.
      bus.spc->y = 0x01;
      bus.mem[0x0040] = 0x01;
      QvSnesSpcSetPsw(bus.spc, psw);
      for (size_t i = 0; i < program.size(); ++i) bus.mem[0x0200 + i] = program[i];
      bus.spc->pc = 0x0200;
      bus.Step();
      EXPECT_EQ(QvSnesSpcPsw(bus.spc), psw) << std::hex << int(program[0]);
    }
  }
}

TEST(SpcBits, MemoryBitOperationsOnCarry) {
  // Operand $5234 splits into bit number $5234 >> 13 = 2 and address $5234 & $1FFF = $1234. The
  // bit's mask is $04, and $FB is every other bit, which shows that neighbouring bits are neither
  // used nor changed.
  struct Case {
    uint8_t op, carryIn, mem;
    uint8_t carryOut, memOut;
  } cases[] = {
      // bit 2 of $1234 (operand $5234)
      {0x0A, 0, 0x04, 1, 0x04}, {0x0A, 0, 0xFB, 0, 0xFB}, {0x0A, 1, 0x00, 1, 0x00},  // OR1
      {0x2A, 0, 0x00, 1, 0x00}, {0x2A, 0, 0x04, 0, 0x04},                            // OR1 /
      {0x4A, 1, 0x04, 1, 0x04}, {0x4A, 1, 0xFB, 0, 0xFB}, {0x4A, 0, 0x04, 0, 0x04},  // AND1
      {0x6A, 1, 0x00, 1, 0x00}, {0x6A, 1, 0x04, 0, 0x04},                            // AND1 /
      {0x8A, 1, 0x04, 0, 0x04}, {0x8A, 0, 0x04, 1, 0x04}, {0x8A, 1, 0x00, 1, 0x00},  // EOR1
      {0xAA, 0, 0x04, 1, 0x04}, {0xAA, 1, 0xFB, 0, 0xFB},                            // MOV1 C,bit
      {0xCA, 1, 0x00, 1, 0x04}, {0xCA, 0, 0xFF, 0, 0xFB},                            // MOV1 bit,C
      {0xEA, 0, 0xFF, 0, 0xFB}, {0xEA, 1, 0x00, 1, 0x04},                            // NOT1
  };
  for (const Case& k : cases) {
    QvTestSpcBus bus;
    bus.spc->c = k.carryIn;
    bus.mem[0x1234] = k.mem;
    bus.Program(0x0200, {k.op, 0x34, 0x52});
    bus.Step();
    SCOPED_TRACE(testing::Message() << std::hex << int(k.op) << " c" << int(k.carryIn) << " m" << int(k.mem));
    // Carry and memory are both checked in every row, so an operation meant for one must leave the
    // other as the table says.
    EXPECT_EQ(bus.spc->c, k.carryOut);
    EXPECT_EQ(bus.mem[0x1234], k.memOut);
  }
}

TEST(SpcBits, TheBitNumberIsTheOperandsTopThreeBits) {
  QvTestSpcBus bus;
  bus.spc->c = 1;
  // $FFFF gives bit 7 and address $1FFF, the highest of each that the operand can name.
  bus.Program(0x0200, {0xCA, 0xFF, 0xFF});  // MOV1 $1FFF.7,C
  bus.Step();
  EXPECT_EQ(bus.mem[0x1FFF], 0x80);
  // The bit number must be stripped from the address, otherwise the write would land here.
  EXPECT_EQ(bus.mem[0xFFFF], 0x00);
}

TEST(SpcBits, Set1Clr1AndTheTestAndSetPair) {
  QvTestSpcBus bus;
  // Here the bit number sits in the top three bits of the opcode: $E2 gives 7 and $12 gives 0.
  bus.Program(0x0200, {0xE2, 0x40, 0x12, 0x41});  // SET1 $40.7; CLR1 $41.0
  bus.mem[0x0041] = 0xFF;
  bus.Step();
  bus.Step();
  EXPECT_EQ(bus.mem[0x0040], 0x80);
  EXPECT_EQ(bus.mem[0x0041], 0xFE);

  // TSET1 writes m | A and TCLR1 writes m & ~A, but Z and N come from A - m as in a compare. $10
  // against $40 gives $D0, so N is set although the byte written back is $40.
  struct Case {
    uint8_t op, a, m;
    uint8_t written, z, n;
  } cases[] = {
      {0x0E, 0x30, 0x0F, 0x3F, 0, 0}, {0x0E, 0x0F, 0x0F, 0x0F, 1, 0}, {0x0E, 0x00, 0x01, 0x01, 0, 1},
      {0x4E, 0x10, 0x40, 0x40, 0, 1}, {0x4E, 0x30, 0x30, 0x00, 1, 0}, {0x4E, 0x40, 0x10, 0x10, 0, 0},
  };
  for (const Case& k : cases) {
    QvTestSpcBus t;
    t.spc->a = k.a;
    t.mem[0x1234] = k.m;
    t.Program(0x0200, {k.op, 0x34, 0x12});
    t.Step();
    SCOPED_TRACE(testing::Message() << std::hex << int(k.op) << " " << int(k.a) << " " << int(k.m));
    EXPECT_EQ(t.mem[0x1234], k.written);
    EXPECT_EQ(t.spc->a, k.a);
    EXPECT_EQ(t.spc->z, k.z);
    EXPECT_EQ(t.spc->n, k.n);
  }
}

TEST(SpcShifts, RotatesThroughTheCarry) {
  // $1C and $5C shift in a zero whatever the carry, while $3C and $7C shift the carry in. With $81
  // and carry set, the left pair gives $02 and $03, and the right pair $40 and $C0.
  struct Case {
    uint8_t op, a, carryIn;
    uint8_t result, carryOut;
  } cases[] = {
      {0x1C, 0x81, 1, 0x02, 1}, {0x3C, 0x81, 1, 0x03, 1}, {0x5C, 0x81, 1, 0x40, 1},
      {0x7C, 0x81, 1, 0xC0, 1}, {0x3C, 0x01, 0, 0x02, 0}, {0x7C, 0x02, 0, 0x01, 0},
      {0xBC, 0xFF, 0, 0x00, 0}, {0x9C, 0x00, 1, 0xFF, 1},  // INC and DEC leave the carry
  };
  for (const Case& k : cases) {
    QvTestSpcBus bus;
    bus.spc->a = k.a;
    bus.spc->c = k.carryIn;
    bus.Program(0x0200, {k.op});
    bus.Step();
    EXPECT_EQ(bus.spc->a, k.result) << std::hex << int(k.op);
    EXPECT_EQ(bus.spc->c, k.carryOut) << std::hex << int(k.op);
  }
}

// ---------------------------------------------------------------------------
// The whole instruction set against the opcode matrix of the SPC700's
// documentation: length in bytes and cycle count (the not-taken count for
// branches; a taken branch costs two more). BRA is always taken.

// clang-format off
const uint8_t kDocLength[256] = {
 // 0 1 2 3 4 5 6 7 8 9 A B C D E F
    1,1,2,3,2,3,1,2,2,3,3,2,3,1,3,1,  // 0
    2,1,2,3,2,3,3,2,3,1,2,2,1,1,3,3,  // 1
    1,1,2,3,2,3,1,2,2,3,3,2,3,1,3,2,  // 2
    2,1,2,3,2,3,3,2,3,1,2,2,1,1,2,3,  // 3
    1,1,2,3,2,3,1,2,2,3,3,2,3,1,3,2,  // 4
    2,1,2,3,2,3,3,2,3,1,2,2,1,1,3,3,  // 5
    1,1,2,3,2,3,1,2,2,3,3,2,3,1,3,1,  // 6
    2,1,2,3,2,3,3,2,3,1,2,2,1,1,2,1,  // 7
    1,1,2,3,2,3,1,2,2,3,3,2,3,2,1,3,  // 8
    2,1,2,3,2,3,3,2,3,1,2,2,1,1,1,1,  // 9
    1,1,2,3,2,3,1,2,2,3,3,2,3,2,1,1,  // A
    2,1,2,3,2,3,3,2,3,1,2,2,1,1,1,1,  // B
    1,1,2,3,2,3,1,2,2,3,3,2,3,2,1,1,  // C
    2,1,2,3,2,3,3,2,2,2,2,2,1,1,3,1,  // D
    1,1,2,3,2,3,1,2,2,3,3,2,3,1,1,1,  // E
    2,1,2,3,2,3,3,2,2,2,3,2,1,1,2,1,  // F
};
// Indexed by opcode: the row is the high digit and the column the low digit, so $9E is row 9,
// column E, 12 cycles. BRA at $2F already includes its taken cost, and the halting opcodes count
// only the step that enters the halt.
const uint8_t kDocCycles[256] = {
 // 0 1 2 3 4 5 6 7 8 9 A B C D E F
    2,8,4,5,3,4,3,6,2,6,5,4,5,4,6,8,  // 0
    2,8,4,5,4,5,5,6,5,5,6,5,2,2,4,6,  // 1
    2,8,4,5,3,4,3,6,2,6,5,4,5,4,5,4,  // 2
    2,8,4,5,4,5,5,6,5,5,6,5,2,2,3,8,  // 3
    2,8,4,5,3,4,3,6,2,6,4,4,5,4,6,6,  // 4
    2,8,4,5,4,5,5,6,5,5,4,5,2,2,4,3,  // 5
    2,8,4,5,3,4,3,6,2,6,4,4,5,4,5,5,  // 6
    2,8,4,5,4,5,5,6,5,5,5,5,2,2,3,6,  // 7
    2,8,4,5,3,4,3,6,2,6,5,4,5,2,4,5,  // 8
    2,8,4,5,4,5,5,6,5,5,5,5,2,2,12,5, // 9
    3,8,4,5,3,4,3,6,2,6,4,4,5,2,4,4,  // A
    2,8,4,5,4,5,5,6,5,5,5,5,2,2,3,4,  // B
    3,8,4,5,4,5,4,7,2,5,6,4,5,2,4,9,  // C
    2,8,4,5,5,6,6,7,4,5,5,5,2,2,6,3,  // D
    2,8,4,5,3,4,3,6,2,4,5,3,4,3,4,3,  // E
    2,8,4,5,4,5,5,6,3,4,5,4,2,2,4,3,  // F
};
// clang-format on

bool IsConditionalBranch(uint8_t op) {
  // Matches the eight opcodes $10, $30 up to $F0. BRA has a single outcome, so it falls through
  // every test here and returns false.
  if ((op & 0x1F) == 0x10) return true;  // BPL ... BEQ
  if ((op & 0x0F) == 0x03) return true;  // BBS, BBC
  // The two CBNE and two DBNZ forms share no bit pattern with the others and are listed one by
  // one.
  return op == 0x2E || op == 0xDE || op == 0x6E || op == 0xFE;
}

// Sets up the fixed state so that the branch at op is taken or not. The
// program's operand bytes are all $04: dp $04, rel +4.
void SetBranch(QvTestSpcBus& bus, uint8_t op, bool take) {
  // Call this after A and X are set, because the CBNE cases derive their memory contents from
  // them. The addresses assume P is clear.
  QvSnesSpc* s = bus.spc;
  // Only used for BBS and BBC, whose opcode holds the bit number in its top three bits: $43 gives
  // 2, so the mask is $04.
  uint8_t bit = uint8_t(1 << (op >> 5));
  switch (op) {
    case 0x10: s->n = !take; return;
    case 0x30: s->n = take; return;
    case 0x50: s->v = !take; return;
    case 0x70: s->v = take; return;
    case 0x90: s->c = !take; return;
    case 0xB0: s->c = take; return;
    case 0xD0: s->z = !take; return;
    case 0xF0: s->z = take; return;
    // CBNE branches when memory differs from A. Flipping one bit guarantees a difference whatever
    // A holds.
    case 0x2E: bus.mem[0x0004] = take ? uint8_t(s->a ^ 1) : s->a; return;
    // The cast repeats the wrap inside the page that the core applies to the indexed address.
    case 0xDE: bus.mem[uint8_t(0x04 + s->x)] = take ? uint8_t(s->a ^ 1) : s->a; return;
    // The count drops before it is tested, so 2 becomes 1 and branches, while 1 becomes 0 and
    // falls through.
    case 0x6E: bus.mem[0x0004] = take ? 2 : 1; return;
    case 0xFE: s->y = take ? 2 : 1; return;
  }
  // The opcodes not handled by the switch are the BBS and BBC ones. Bit 4 tells them apart: $03
  // branches on a set bit, $13 on a clear one.
  if (op & 0x10) {  // BBC
    bus.mem[0x0004] = take ? 0 : bit;
  } else {  // BBS
    bus.mem[0x0004] = take ? bit : 0;
  }
}

TEST(SpcInstructionSet, EveryOpcodeMakesItsDocumentedCyclesAndLength) {
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
  for (int opcode = 0; opcode < 256; ++opcode) {
    const uint8_t op = uint8_t(opcode);
    const bool conditional = IsConditionalBranch(op);
    // Conditional branches run twice, untaken and then taken. Other opcodes run once with take =
    // 0.
    for (int take = 0; take < (conditional ? 2 : 1); ++take) {
      // A new bus for each run keeps a halted core, a moved stack or a changed byte from reaching
      // the next opcode.
      QvTestSpcBus bus;
      bus.spc->a = 0x30;
      bus.spc->x = 0x01;
      bus.spc->y = 0x02;
      bus.spc->sp = 0xEF;
      bus.Put(0x0405, {0x78, 0x56});  // the pointer of JMP [!abs+X]
      // Three operand bytes suit the longest form, and shorter instructions leave the rest unused.
      // Since they are all equal, the address is $0404 and the offset +4 wherever the opcode takes
      // them from.
      bus.Program(0x0300, {op, 0x04, 0x04, 0x04});
      if (conditional) SetBranch(bus, op, take);
      SCOPED_TRACE(testing::Message() << "opcode $" << std::hex << opcode << (take ? " taken" : ""));

      int cycles = bus.Step();
      // The address after the instruction, which is also the base a relative branch counts from.
      const uint16_t next = uint16_t(0x0300 + kDocLength[op]);
      EXPECT_EQ(cycles, kDocCycles[op] + (take ? 2 : 0));
      if (op == 0x2F || take) {
        // For $2E, three bytes long, this is $0303 + 4 = $0307.
        EXPECT_EQ(bus.spc->pc, next + 4);
      } else if ((op & 0x0F) == 0x01 || op == 0x0F || op == 0x3F || op == 0x4F) {
        // Calls: the pushed return address is the address after the instruction.
        EXPECT_EQ(bus.mem[0x01EF], next >> 8);
        // The high byte was pushed first at $01EF, so the low byte lies one below. The target
        // itself is not checked for these opcodes.
        EXPECT_EQ(bus.mem[0x01EE], next & 0xFF);
      } else if (op == 0x5F) {
        EXPECT_EQ(bus.spc->pc, 0x0404);
      } else if (op == 0x1F) {
        EXPECT_EQ(bus.spc->pc, 0x5678);
      } else if (op != 0x6F && op != 0x7F) {  // RET and RETI go where the stack says
        // Covers the halting opcodes too: they leave PC just past themselves.
        EXPECT_EQ(bus.spc->pc, next);
      }
    }
  }
}

TEST(SpcInstructionSet, ConditionalBranchesTestTheirFlag) {
  struct Case {
    uint8_t op;
    uint8_t flag;  // the status bit the branch tests
    bool takenWhenSet;
  } cases[] = {{0x10, 0x80, false}, {0x30, 0x80, true}, {0x50, 0x40, false}, {0x70, 0x40, true},
               {0x90, 0x01, false}, {0xB0, 0x01, true}, {0xD0, 0x02, false}, {0xF0, 0x02, true}};
  for (const Case& k : cases) {
    // With the flag set, PSW holds that flag alone. With it clear, PSW holds all the others except
    // P. For BEQ that is $02 and $DD, so a branch that tests a wrong flag goes the wrong way.
    for (int set = 0; set < 2; ++set) {
      QvTestSpcBus bus;
      // Every other flag is the opposite of the tested one.
      QvSnesSpcSetPsw(bus.spc, uint8_t((set ? k.flag : uint8_t(~k.flag)) & ~0x20));
      bus.Program(0x0200, {k.op, 0x10});
      bus.Step();
      // The branch is taken when the flag's state equals takenWhenSet. It then lands $10 past the
      // end of the instruction at $0202, otherwise it stops there.
      EXPECT_EQ(bus.spc->pc, bool(set) == k.takenWhenSet ? 0x0212 : 0x0202) << std::hex << int(k.op) << " " << set;
    }
  }
}

// ---------------------------------------------------------------------------
// State.

TEST(SpcState, SavesSixteenBytesInTheFixedOrderAndRoundTrips) {
  QvTestSpcBus bus;
  QvSnesSpc* s = bus.spc;
  // Each register gets its own value, so swapped fields would show in the saved bytes.
  s->a = 0x11;
  s->x = 0x22;
  s->y = 0x33;
  s->sp = 0x44;
  s->pc = 0xBEEF;
  QvSnesSpcSetPsw(s, 0b10100101);  // N, P, I, C
  s->stopped = 1;
  s->resetPending = 0;

  // A first argument of 1 makes a buffer for saving. The same state function later loads from one
  // made with 0, so a single field order serves both directions.
  QvStateBuf* save = QvStateBufNew(1, nullptr, 0);
  QvSnesSpcState(s, save);
  // A fatal assertion, since the comparison below reads 16 bytes and must not run on a shorter
  // save.
  ASSERT_EQ(save->position, 16);
  // One byte each for the eight flags, stopped and resetPending, then A, X, Y and SP, and last PC
  // with the low byte first. The five ones are the four flags set above and stopped.
  const uint8_t expected[16] = {1, 0, 0, 1, 1, 0, 1, 0, 1, 0, 0x11, 0x22, 0x33, 0x44, 0xEF, 0xBE};
  EXPECT_EQ(memcmp(save->bytes, expected, 16), 0);

  QvTestSpcBus other;
  QvStateBuf* load = QvStateBufNew(0, save->bytes, save->position);
  QvSnesSpcState(other.spc, load);
  EXPECT_EQ(other.spc->pc, 0xBEEF);
  EXPECT_EQ(QvSnesSpcPsw(other.spc), 0b10100101);
  EXPECT_EQ(other.spc->stopped, 1);
  EXPECT_EQ(other.spc->owner, &other);  // the callbacks are not part of the state

  // Saving the loaded core again compares every saved field at once, including A, X, Y and SP,
  // which the checks above do not look at.
  QvStateBuf* again = QvStateBufNew(1, nullptr, 0);
  QvSnesSpcState(other.spc, again);
  ASSERT_EQ(again->position, 16);
  EXPECT_EQ(memcmp(save->bytes, again->bytes, 16), 0);
  QvStateBufFree(save);
  QvStateBufFree(load);
  QvStateBufFree(again);
}

TEST(SpcState, ALoadedPendingResetRunsOnTheNextStep) {
  QvTestSpcBus bus;
  // The reset is requested but not stepped, so the save holds it as pending.
  QvSnesSpcReset(bus.spc, 1);
  QvStateBuf* save = QvStateBufNew(1, nullptr, 0);
  QvSnesSpcState(bus.spc, save);

  QvTestSpcBus other;
  // A NOP takes two cycles, so the eight expected below can only come from the reset sequence
  // carried over by the load.
  other.Program(0x0200, {0x00});
  QvStateBuf* load = QvStateBufNew(0, save->bytes, save->position);
  QvSnesSpcState(other.spc, load);
  EXPECT_EQ(other.Step(), 8);
  QvStateBufFree(save);
  QvStateBufFree(load);
}

}  // namespace
