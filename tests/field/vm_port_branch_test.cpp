/*
 * Steps field-script ops one at a time over a synthetic script and checks where the script pointer
 * lands and which work RAM bytes change. A test presets locals or RAM, then calls Step, which
 * returns 0 when the object goes on within the frame and 1 when its turn is over. Skips and
 * forward jumps count from the offset of their own count byte, so a landing point is written as
 * that offset plus the count. Later ops can read what earlier ones left in $01D9-$01DD, so kept
 * bytes are checked as well as set ones.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "field/field_state.h"
#include "field/vm.h"
#include "field/vm_ops.h"
#include "field/wram.h"
#include "support/op_run.h"
#include "support/synthetic_rom.h"
#include "support/temp_files.h"

namespace {

// Puts back the engine, the route table and the trace before a test, since that state belongs to
// the process and would otherwise leak from one test into the next.
class BranchOps : public testing::Test {
 protected:
  QvTestNotes notes;

  void SetUp() override {
    QvFieldEngineReset();
    QvVmRoutesDefaults(QvVmRoutesGet());
    QvVmTraceTestReset();
  }
  // Scratch bytes an op must set or keep start as a pattern.
  static void Scratch(QvTestOpRun& r) {
    // $EE differs from what the tests expect an op to store in $01D9-$01DD, so an untouched byte
    // can be told from one set to zero.
    for (uint32_t a = 0x7E01C3; a <= 0x7E01DD; a++) r.Set(a, 0xEE);
  }
};

// ---- Jumps ----

TEST_F(BranchOps, AJumpForwardOfZeroLandsOnItsOperandReadAsReturn) {
  // The count is added to the operand's own offset: at + 1 + 0 = at + 1. The operand then runs as
  // an op, and the $B2 isn't reached.
  QvTestOpRun r({0x10, 0x00, 0xB2});
  Scratch(r);
  EXPECT_EQ(r.Step(), 0);
  EXPECT_EQ(r.Ip(), r.at + 1);
  EXPECT_EQ(r.Ram(0x7E01D9), 0x00);
  EXPECT_EQ(r.Ram(0x7E01DA), 0x00);
  EXPECT_EQ(r.Step(), 1);  // the operand byte $00 returns: the object is idle
  EXPECT_EQ(r.Ip(), -1);
}

TEST_F(BranchOps, AJumpForwardCountsFromItsOperandAndLeavesItInD9) {
  QvTestOpRun r({0x10, 0x03, 0x00, 0x00, 0xB2});
  Scratch(r);
  EXPECT_EQ(r.Step(), 0);
  EXPECT_EQ(r.Ip(), r.at + 4);
  EXPECT_EQ(r.Ram(0x7E01D9), 0x03);
  EXPECT_EQ(r.Ram(0x7E01DA), 0x00);
  EXPECT_EQ(r.Ram(0x7E01DB), 0xEE);
}

TEST_F(BranchOps, AJumpBackOfOneLandsOnTheOpItself) {
  QvTestOpRun r({0x11, 0x01});
  // Counting back starts at the operand too: at + 1 - 1 = at.
  EXPECT_EQ(r.Step(), 0);
  EXPECT_EQ(r.Ip(), r.at);
  EXPECT_EQ(QvVmTurn(r.s, 0), kQvVmPassesPerFrame);  // goes round until the frame's passes run out
  EXPECT_EQ(r.Ip(), r.at);
}

TEST_F(BranchOps, AJumpBackReachesEarlierOps) {
  QvTestOpRun r({0xB1, 0x11, 0x02});
  r.s->vm[0].ip = r.at + 1;
  EXPECT_EQ(r.Step(), 0);
  EXPECT_EQ(r.Ip(), r.at);
  EXPECT_EQ(r.Ram(0x7E01D9), 0x02);
}

TEST_F(BranchOps, AJumpBackPastTheScriptStartEndsTheObjectQuietly) {
  QvTestOpRun r({0x11, 0xFF});
  // The jump itself goes through: at + 1 - 255 lies before the code, yet the step returns 0. The
  // next step finds the pointer outside and ends the object with ip -1.
  EXPECT_EQ(r.Step(), 0);
  EXPECT_TRUE(r.Ip() < 0 || r.Ip() >= r.s->codeLen);  // the 16-bit pointer wrapped out of the code
  EXPECT_EQ(r.Step(), 1);
  EXPECT_EQ(r.Ip(), -1);
}

// ---- Compare branches ----

// One compare op with its variables set beforehand: L(1) and L(2) words and
// the story/flag bytes $7F:0010 and $7F:0110.
struct BranchCase {
  const char* name;
  std::vector<uint8_t> op;
  uint16_t l1, l2;
  uint8_t g10, g110;
  bool holds;
  // d9 is looked at when the compare holds. db is looked at either way, because a skip overwrites
  // $01D9 and $01DA but not $01DB.
  uint8_t d9, db;  // $01D9 and $01DB when the compare holds
};

class CompareBranch : public BranchOps, public testing::WithParamInterface<BranchCase> {};

// The left value is loaded at $01D9 and the right one at $01DB, as words for $13 and $15 and as
// bytes for the others. LocalNotGreater is 5 bytes long with a skip of 7, so it lands at at + 4 +
// 7 = at + 11.
TEST_P(CompareBranch, GoesOnWhenItHoldsElseSkipsFromItsSkipByte) {
  const BranchCase& c = GetParam();
  QvTestOpRun r(c.op);
  Scratch(r);
  r.SetLocal(1, c.l1);
  r.SetLocal(2, c.l2);
  r.Set(0x7F0010, c.g10);
  r.Set(0x7F0110, c.g110);
  const int32_t len = int32_t(c.op.size());
  const uint8_t skip = c.op.back();
  const bool wide = c.op[0] == 0x13 || c.op[0] == 0x15;
  EXPECT_EQ(r.Step(), 0);
  EXPECT_EQ(r.Ram16(0x7E01C3), uint16_t(r.ptr + uint32_t(len) - 1));  // the skip byte's pointer
  if (c.holds) {
    EXPECT_EQ(r.Ip(), r.at + len);
    EXPECT_EQ(r.Ram(0x7E01D9), c.d9);
    EXPECT_EQ(r.Ram(0x7E01DA), wide ? uint8_t(c.l1 >> 8) : 0xEE);  // an 8-bit compare keeps the high bytes
  } else {
    EXPECT_EQ(r.Ip(), r.at + len - 1 + skip);
    EXPECT_EQ(r.Ram(0x7E01D9), skip);
    // The skip count is stored as a word, so even a byte-wide compare loses the old high byte when
    // it skips.
    EXPECT_EQ(r.Ram(0x7E01DA), 0);
  }
  EXPECT_EQ(r.Ram(0x7E01DB), c.db);
  // High byte of the right value: b3 for $13, the upper half of L(2) for $15, and the untouched
  // pattern for the byte-wide ops.
  EXPECT_EQ(r.Ram(0x7E01DC), !wide ? 0xEE : c.op[0] == 0x13 ? c.op[3] : uint8_t(c.l2 >> 8));
}

// The operator tests left against right: 0 equal, 1 not equal, 2 greater, 3 less, 4 greater or
// equal, 5 less or equal, 6 AND not zero, 7 OR not zero. Width matters: $0100 AND $0100 fails in
// $14, which sees $00 AND $00, but holds in $15. In $16, bit 7 of b3 moves the read from $7F:0010
// to $7F:0110, so $83 is "less" on the second page: 7 is below 9.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompareBranch,
    testing::Values(
        // $12: L(b1) byte against b2
        BranchCase{"LocalEqualsImmediate", {0x12, 0x01, 0x05, 0x00, 0x07}, 0x0305, 0, 0, 0, true, 0x05, 0x05},
        BranchCase{"LocalNotGreater", {0x12, 0x01, 0x05, 0x02, 0x07}, 0x0305, 0, 0, 0, false, 0, 0x05},
        BranchCase{"LocalLessUnsigned", {0x12, 0x01, 0x80, 0x03, 0x09}, 0x007F, 0, 0, 0, true, 0x7F, 0x80},
        // $13: the word L(b1) against b3:b2
        BranchCase{"WordGreaterOrEqual", {0x13, 0x01, 0x00, 0x01, 0x04, 0x06}, 0x0100, 0, 0, 0, true, 0x00, 0x00},
        BranchCase{"WordNotEqualSeesTheHighByte", {0x13, 0x01, 0x05, 0x02, 0x01, 0x06}, 0x0105, 0, 0, 0, true, 0x05,
                   0x05},
        BranchCase{"WordEqualFails", {0x13, 0x01, 0x05, 0x02, 0x00, 0x06}, 0x0105, 0, 0, 0, false, 0, 0x05},
        // $14: L(b1) against L(b2), bytes
        BranchCase{"LocalsAndIgnoresHighBytes", {0x14, 0x01, 0x02, 0x06, 0x05}, 0x0100, 0x0100, 0, 0, false, 0, 0x00},
        BranchCase{"LocalsOr", {0x14, 0x01, 0x02, 0x07, 0x05}, 0x0001, 0x0000, 0, 0, true, 0x01, 0x00},
        // $15: the words L(b1) and L(b2)
        BranchCase{"LocalWordsAnd", {0x15, 0x01, 0x02, 0x06, 0x05}, 0x0100, 0x0100, 0, 0, true, 0x00, 0x00},
        BranchCase{"LocalWordsLessOrEqualFails", {0x15, 0x01, 0x02, 0x05, 0x05}, 0x0200, 0x01FF, 0, 0, false, 0, 0xFF},
        // $16: G(b1 + 256 x b3 bit 7) against b2
        BranchCase{"GlobalFirstPage", {0x16, 0x10, 0x09, 0x00, 0x05}, 0, 0, 0x09, 0x07, true, 0x09, 0x09},
        BranchCase{"GlobalSecondPage", {0x16, 0x10, 0x09, 0x80, 0x05}, 0, 0, 0x09, 0x07, false, 0, 0x09},
        BranchCase{"GlobalSecondPageLess", {0x16, 0x10, 0x09, 0x83, 0x05}, 0, 0, 0x09, 0x07, true, 0x07, 0x09}),
    [](const testing::TestParamInfo<BranchCase>& i) { return std::string(i.param.name); });

// The page bit is stripped first: $85 leaves operator 5.
TEST_F(BranchOps, AGlobalBranchLeavesItsOperatorInDD) {
  QvTestOpRun r({0x16, 0x10, 0x09, 0x85, 0x05});
  Scratch(r);
  r.Step();
  EXPECT_EQ(r.Ram(0x7E01DD), 0x05);
}

// Bit 3 widens operator 0 to words without loading more: the op fetches both low bytes and takes
// the high bytes from $01DA and $01DC as they stand. L(1) = $0005 therefore compares as $0105 in
// the first run.
TEST_F(BranchOps, AnEightBitCompareWithBit3UsesTheHighBytesLeftByEarlierOps) {
  QvTestOpRun r({0x12, 0x01, 0x05, 0x08, 0x07, 0x12, 0x01, 0x05, 0x08, 0x07});
  r.SetLocal(1, 0x0005);
  r.Set(0x7E01DA, 0x01);  // $0105 against $0005: not equal
  r.Set(0x7E01DC, 0x00);
  EXPECT_EQ(r.Step(), 0);
  EXPECT_EQ(r.Ip(), r.at + 4 + 7);
  // The skip went past the second copy of the op at at + 5, so the pointer is set by hand.
  r.s->vm[0].ip = r.at + 5;
  r.Set(0x7E01DA, 0x02);  // $0205 against $0205: equal
  r.Set(0x7E01DC, 0x02);
  EXPECT_EQ(r.Step(), 0);
  EXPECT_EQ(r.Ip(), r.at + 10);
  EXPECT_EQ(r.Ram(0x7E01DA), 0x02);
  EXPECT_EQ(r.Ram(0x7E01DC), 0x02);
}

struct DeclineCase {
  const char* name;
  std::vector<uint8_t> op;
};

class CompareDecline : public BranchOps, public testing::WithParamInterface<DeclineCase> {};

// An operator out of range leaves the pointer in place and ends the turn after one pass. Three
// frames show that the object waits there and isn't ended.
TEST_P(CompareDecline, HoldsTheObjectOnTheOpEveryFrame) {
  QvTestOpRun r(GetParam().op);
  for (int frame = 0; frame < 3; frame++) {
    EXPECT_EQ(QvVmTurn(r.s, 0), 1);
    EXPECT_EQ(r.Ip(), r.at);
  }
}

// The limit depends on the width: $12, $14 and $16 take operators up to 15, so $10 is the first
// refused, while $13 and $15 already refuse 8. For $16 the page bit comes off before the check:
// $90 counts as $10.
INSTANTIATE_TEST_SUITE_P(Cases, CompareDecline,
                         testing::Values(DeclineCase{"Local16", {0x12, 0x01, 0x05, 0x10, 0x07}},
                                         DeclineCase{"LocalFF", {0x12, 0x01, 0x05, 0xFF, 0x07}},
                                         DeclineCase{"Word8", {0x13, 0x01, 0x05, 0x00, 0x08, 0x06}},
                                         DeclineCase{"Locals16", {0x14, 0x01, 0x02, 0x10, 0x05}},
                                         DeclineCase{"LocalWords8", {0x15, 0x01, 0x02, 0x08, 0x05}},
                                         DeclineCase{"Global16", {0x16, 0x10, 0x09, 0x10, 0x05}},
                                         DeclineCase{"GlobalSecondPage16", {0x16, 0x10, 0x09, 0x90, 0x05}}),
                         [](const testing::TestParamInfo<DeclineCase>& i) { return std::string(i.param.name); });

// $0F is operator 7, OR, with bit 3 for the leftover high bytes. Both locals are 0, so a byte-wide
// OR would fail and skip to at + 4 + 5.
TEST_F(BranchOps, AnEightBitCompareTakesOperatorsUpToFifteen) {
  QvTestOpRun r({0x14, 0x01, 0x02, 0x0F, 0x05});
  r.SetLocal(1, 0x0000);
  r.SetLocal(2, 0x0000);
  r.Set(0x7E01DA, 0x00);
  r.Set(0x7E01DC, 0x01);  // OR of the words $0000 and $0100 is nonzero
  EXPECT_EQ(r.Step(), 0);
  EXPECT_EQ(r.Ip(), r.at + 5);
}

// The story byte $7F:0000 must be below the operand: 3 < 4 goes on, 4 < 4 doesn't. The skip byte
// is the third byte, so the landing point is at + 2 + 6.
TEST_F(BranchOps, TheStoryBranchGoesOnBelowItsValueAndSkipsFromItsSecondOperand) {
  QvTestOpRun r({0x18, 0x04, 0x06});
  Scratch(r);
  r.Set(0x7F0000, 3);
  EXPECT_EQ(r.Step(), 0);
  EXPECT_EQ(r.Ip(), r.at + 3);
  EXPECT_EQ(r.Ram(0x7E01D9), 0xEE);
  r.s->vm[0].ip = r.at;
  r.Set(0x7F0000, 4);
  EXPECT_EQ(r.Step(), 0);
  EXPECT_EQ(r.Ip(), r.at + 2 + 6);
  EXPECT_EQ(r.Ram(0x7E01D9), 6);
  EXPECT_EQ(r.Ram(0x7E01DA), 0);
}

TEST_F(BranchOps, BranchesRunInTheInitPhase) {
  // L(1) := 5; if L(1) = 5 then L(2) := 1; if L(1) = 6 then L(3) := 1.
  QvTestOpRun r({}, 1, 0,
                {0x50, 0x05, 0x00, 0x01,                          //
                 0x12, 0x01, 0x05, 0x00, 0x05, 0x50, 0x01, 0x00, 0x02,  //
                 0x12, 0x01, 0x06, 0x00, 0x05, 0x50, 0x01, 0x00, 0x03});
  EXPECT_EQ(r.Local(2), 1);
  EXPECT_EQ(r.Local(3), 0);
  EXPECT_EQ(r.Ip(), r.at);  // the init phase went on to its $00
}

// ---- Result word ----

TEST_F(BranchOps, TheResultWordIsTheRunningObjectsOwn) {
  // Object 1 of two runs. $19 copies L(1) to the word at $7F:0A80 + 2 x object, here $7F:0A82, and
  // $1A compares its operand with that word's low byte.
  QvTestOpRun r({0x19, 0x01, 0x1A, 0x34, 0x05, 0x1A, 0x35, 0x05}, 2, 1);
  Scratch(r);
  r.SetLocal(1, 0x1234);
  EXPECT_EQ(r.Step(), 0);
  EXPECT_EQ(r.Ram16(0x7F0A82), 0x1234);  // object 1
  EXPECT_EQ(r.Ram16(0x7F0A80), 0x0000);
  EXPECT_EQ(r.Step(), 0);  // low byte $34: on
  EXPECT_EQ(r.Ip(), r.at + 5);
  EXPECT_EQ(r.Ram(0x7E01D9), 0xEE);
  EXPECT_EQ(r.Step(), 0);  // $35: skip 5 from the skip byte
  EXPECT_EQ(r.Ip(), r.at + 7 + 5);
  EXPECT_EQ(r.Ram(0x7E01D9), 5);
  EXPECT_EQ(r.Ram(0x7E01DA), 0);
}

TEST_F(BranchOps, TheResultFromAGlobalWordTakesItsHighByteAcrossTheBank) {
  // The operands form an offset into bank $7F, low byte first. For $FFFF the high byte comes from
  // the next 24-bit address, $80:0000, which mirrors the start of bank $7E; wrapping inside bank
  // $7F would read $7F:0000 instead.
  QvTestOpRun r({0x1C, 0x20, 0x01, 0x1C, 0xFF, 0xFF});
  r.Set16(0x7F0120, 0xBEEF);
  r.Set(0x7FFFFF, 0x34);
  r.Set(0x7E0000, 0x12);  // $80:0000, the next address
  EXPECT_EQ(r.Step(), 0);
  EXPECT_EQ(r.Ram16(0x7F0A80), 0xBEEF);
  EXPECT_EQ(r.Step(), 0);
  EXPECT_EQ(r.Ram16(0x7F0A80), 0x1234);
  EXPECT_EQ(r.Ip(), r.at + 6);
}

// ---- Reads ----

TEST_F(BranchOps, ReadsThePartyLeaderAndFacingsIntoLocals) {
  // Object operands are offsets of two per object, so 4 means object 2. $24 goes through one more
  // table: slot offset 2 reads $0199, gets 6, and that picks $1606. $20 leaves $01D9 alone, while
  // $23 and $24 put their byte there.
  QvTestOpRun r({0x20, 0x01, 0x23, 0x04, 0x02, 0x24, 0x02, 0x03});
  Scratch(r);
  r.SetLocal(1, 0xAA00);
  r.SetLocal(2, 0xBB00);
  r.SetLocal(3, 0xCC00);
  r.Set(0x7E2980, 0x05);
  r.Set(0x7E1604, 0x03);  // object 2's facing
  r.Set(0x7E0199, 0x06);  // party slot 1 holds object 3 ...
  r.Set(0x7E1606, 0x01);  // ... facing down
  EXPECT_EQ(r.Step(), 0);
  EXPECT_EQ(r.Local(1), 0xAA05);  // a byte: the high byte stays
  EXPECT_EQ(r.Ram(0x7E01D9), 0xEE);
  EXPECT_EQ(r.Step(), 0);
  EXPECT_EQ(r.Local(2), 0xBB03);
  EXPECT_EQ(r.Ram(0x7E01D9), 0x03);
  EXPECT_EQ(r.Step(), 0);
  EXPECT_EQ(r.Local(3), 0xCC01);
  EXPECT_EQ(r.Ram(0x7E01D9), 0x01);
  EXPECT_EQ(r.Ip(), r.at + 8);
}

TEST_F(BranchOps, AFacingReadOfAnOffsetPastTheObjectsReadsTheWorkRam) {
  // Offset $FE names no object of the location: the game reads $16FE.
  QvTestOpRun r({0x23, 0xFE, 0x01});
  r.Set(0x7E16FE, 0x42);
  EXPECT_EQ(r.Step(), 0);
  EXPECT_EQ(r.Local(1), 0x42);
}

// ---- Skips on an object ----

TEST_F(BranchOps, TheShownSkipTestsTheObjectsShownByte) {
  QvTestOpRun r({0x27, 0x04, 0x03, 0x27, 0x06, 0x03});
  Scratch(r);
  r.Set(0x7E0F04, 0x80);
  r.Set(0x7E0F06, 0x00);
  EXPECT_EQ(r.Step(), 0);
  EXPECT_EQ(r.Ip(), r.at + 3);
  EXPECT_EQ(r.Step(), 0);
  EXPECT_EQ(r.Ip(), r.at + 5 + 3);
  EXPECT_EQ(r.Ram(0x7E01D9), 3);
  EXPECT_EQ(r.Ram(0x7E01DA), 0);
}

struct CameraCase {
  const char* name;
  uint8_t x, y;
  bool near;
};

class CameraSkip : public BranchOps, public testing::WithParamInterface<CameraCase> {};

// The op measures the object's tile from the view's corner at column 5, row 4. Columns 7 and 18
// and rows 6 and 16 still go on, so the distance must be 2 to 13 across and 2 to 12 down.
TEST_P(CameraSkip, GoesOnOnlyInsideTheViewsInnerBox) {
  const CameraCase& c = GetParam();
  QvTestOpRun r({0x28, 0x04, 0x09});
  Scratch(r);
  // These words count half tiles: 10 gives column 5 and 8 gives row 4, which the op leaves in
  // $01DB and $01DD.
  r.Set16(0x7E1D0A, 10);  // view from column 5 ...
  r.Set16(0x7E1D0E, 8);   // ... and row 4 in tiles
  r.Set(0x7E1805, c.x);   // object 2's tile
  r.Set(0x7E1885, c.y);
  EXPECT_EQ(r.Step(), 0);
  EXPECT_EQ(r.Ram(0x7E01DB), 5);
  EXPECT_EQ(r.Ram(0x7E01DD), 4);
  EXPECT_EQ(r.Ip(), c.near ? r.at + 3 : r.at + 2 + 9);
  EXPECT_EQ(r.Ram(0x7E01D9), c.near ? 0xEE : 9);
}

INSTANTIATE_TEST_SUITE_P(Cases, CameraSkip,
                         testing::Values(CameraCase{"TopLeftInner", 7, 6, true}, CameraCase{"BottomRightInner", 18, 16, true},
                                         CameraCase{"OneColumnTooFar", 19, 6, false},
                                         CameraCase{"OneRowTooFar", 7, 17, false},
                                         CameraCase{"OnTheEdgeColumn", 6, 6, false},
                                         CameraCase{"LeftOfTheView", 2, 6, false}),
                         [](const testing::TestParamInfo<CameraCase>& i) { return std::string(i.param.name); });

// ---- Input ----

struct InputCase {
  uint8_t op;
  uint32_t addr;
  uint8_t bit;
  bool clears;
};

class InputBranch : public BranchOps, public testing::WithParamInterface<InputCase> {};

// The first copy of the op sees just its own bit, the second sees every bit but its own. This
// shows that no other bit counts and that a failed test clears nothing.
TEST_P(InputBranch, GoesOnOnItsBitAndOtherwiseSkips) {
  const InputCase& c = GetParam();
  QvTestOpRun r({c.op, 0x04, c.op, 0x04});
  Scratch(r);
  r.Set(c.addr, c.bit);
  EXPECT_EQ(r.Step(), 0);
  EXPECT_EQ(r.Ip(), r.at + 2);
  EXPECT_EQ(r.Ram(c.addr), c.clears ? 0 : c.bit);
  EXPECT_EQ(r.Ram(0x7E01D9), 0xEE);
  r.Set(c.addr, uint8_t(~c.bit));  // every other bit
  EXPECT_EQ(r.Step(), 0);
  EXPECT_EQ(r.Ip(), r.at + 3 + 4);
  EXPECT_EQ(r.Ram(c.addr), uint8_t(~c.bit));
  EXPECT_EQ(r.Ram(0x7E01D9), 4);
  EXPECT_EQ(r.Ram(0x7E01DA), 0);
}

// $30-$39 read $00F8 or $00F2 and keep the bit. Adding $0B gives the op that tests the same bit in
// the latch at $0150 or $0151 and clears it: $34 pairs with $3F on bit $80.
INSTANTIATE_TEST_SUITE_P(
    Ops, InputBranch,
    testing::Values(InputCase{0x30, 0x7E00F8, 0x02, false}, InputCase{0x31, 0x7E00F8, 0x80, false},
                    InputCase{0x34, 0x7E00F2, 0x80, false}, InputCase{0x35, 0x7E00F2, 0x08, false},
                    InputCase{0x36, 0x7E00F2, 0x40, false}, InputCase{0x37, 0x7E00F2, 0x04, false},
                    InputCase{0x38, 0x7E00F2, 0x20, false}, InputCase{0x39, 0x7E00F2, 0x10, false},
                    InputCase{0x3B, 0x7E0150, 0x02, true}, InputCase{0x3C, 0x7E0150, 0x80, true},
                    InputCase{0x3F, 0x7E0151, 0x80, true}, InputCase{0x40, 0x7E0151, 0x08, true},
                    InputCase{0x41, 0x7E0151, 0x40, true}, InputCase{0x42, 0x7E0151, 0x04, true},
                    InputCase{0x43, 0x7E0151, 0x20, true}, InputCase{0x44, 0x7E0151, 0x10, true}),
    [](const testing::TestParamInfo<InputCase>& i) {
      char b[8];
      snprintf(b, sizeof b, "Op%02X", i.param.op);
      return std::string(b);
    });

TEST_F(BranchOps, ALatchedButtonIsUsedUpAndTheOthersStay) {
  QvTestOpRun r({0x3F, 0x04, 0x3F, 0x04});
  r.Set(0x7E0151, 0x81);
  EXPECT_EQ(r.Step(), 0);
  EXPECT_EQ(r.Ram(0x7E0151), 0x01);
  EXPECT_EQ(r.Step(), 0);  // the press is used up: the second test skips
  EXPECT_EQ(r.Ip(), r.at + 3 + 4);
}

TEST_F(BranchOps, SetsTheUploadLine) {
  QvTestOpRun r({0x47, 0x9C});
  EXPECT_EQ(r.Step(), 0);
  EXPECT_EQ(r.Ram(0x7E016B), 0x9C);
  EXPECT_EQ(r.Ip(), r.at + 2);
}

// $00F8 and $00F9 are tested together: a bit in either byte lets the object go on, and both must
// be 0 for the skip.
TEST_F(BranchOps, TheNoInputSkipGoesOnWhileAButtonIsHeld) {
  QvTestOpRun r({0x2D, 0x05, 0x2D, 0x05, 0x2D, 0x06});
  Scratch(r);
  r.Set(0x7E00F9, 0x10);
  EXPECT_EQ(r.Step(), 0);
  EXPECT_EQ(r.Ip(), r.at + 2);
  r.Set(0x7E00F9, 0x00);
  r.Set(0x7E00F8, 0x01);
  EXPECT_EQ(r.Step(), 0);
  EXPECT_EQ(r.Ip(), r.at + 4);
  EXPECT_EQ(r.Ram(0x7E01D9), 0xEE);
  r.Set(0x7E00F8, 0x00);
  EXPECT_EQ(r.Step(), 0);
  EXPECT_EQ(r.Ip(), r.at + 5 + 6);
  EXPECT_EQ(r.Ram(0x7E01D9), 6);
  EXPECT_EQ(r.Ram(0x7E01DA), 0);
}

TEST_F(BranchOps, TheInitPhaseStepsOverTheNoInputSkip) {
  // With no button held the run phase would skip the assignment.
  QvTestOpRun r({}, 1, 0, {0x2D, 0x05, 0x50, 0x07, 0x00, 0x01});
  EXPECT_EQ(r.Local(1), 7);
}

// ---- Random ----

TEST_F(BranchOps, RandomStepsTheIndexFirstAndWrapsAt256) {
  // The index in $01F8 is raised before the table at ROM $00FE00 is read, so index 0 gives the
  // byte at 1. Reading first would give $5A in the first step.
  QvTestRom rom = QvTestRomMake();
  QvTestRomPut8(rom, 0x00FE00, 0x5A);
  QvTestRomPut8(rom, 0x00FE01, 0xA5);
  QvFieldRomSet(rom.data(), int32_t(rom.size()));
  QvTestOpRun r({0x7F, 0x01, 0x7F, 0x02});
  r.SetLocal(1, 0x1100);
  r.SetLocal(2, 0x2200);
  r.Set(0x7E01F8, 0x00);
  EXPECT_EQ(r.Step(), 0);
  EXPECT_EQ(r.Ram(0x7E01F8), 0x01);
  EXPECT_EQ(r.Local(1), 0x11A5);  // $00FE00 + 1
  EXPECT_EQ(r.Ram(0x7E01D9), 0xA5);
  r.Set(0x7E01F8, 0xFF);
  EXPECT_EQ(r.Step(), 0);
  EXPECT_EQ(r.Ram(0x7E01F8), 0x00);
  EXPECT_EQ(r.Local(2), 0x225A);
  EXPECT_EQ(r.Ip(), r.at + 4);
}

TEST_F(BranchOps, RandomWithoutARomReadsZero) {
  QvTestOpRun r({0x7F, 0x01});
  r.SetLocal(1, 0x11FF);
  EXPECT_EQ(r.Step(), 0);
  EXPECT_EQ(r.Local(1), 0x1100);
}

// ---- Scroll words ----

TEST_F(BranchOps, TheScrollSetWritesTheNamedLayersOnly) {
  // The first two operands are the word $3412, low byte first. The third is a layer mask: $05 has
  // bits 0 and 2 set, so $1D24 and $1D28 get the word and $1D26 keeps its pattern.
  QvTestOpRun r({0xE6, 0x12, 0x34, 0x05, 0x77});
  for (uint32_t a = 0x7E1D24; a <= 0x7E1D29; a++) r.Set(a, 0xEE);
  EXPECT_EQ(r.Step(), 0);
  EXPECT_EQ(r.Ram16(0x7E1D24), 0x3412);
  EXPECT_EQ(r.Ram16(0x7E1D26), 0xEEEE);
  EXPECT_EQ(r.Ram16(0x7E1D28), 0x3412);
  EXPECT_EQ(r.Ram(0x7E01DB), 0x12);
  EXPECT_EQ(r.Ram(0x7E01DC), 0x34);
  EXPECT_EQ(r.Ram(0x7E01D9), 0x05);
  EXPECT_EQ(r.Ram(0x7E1D4D), 0x77);
  EXPECT_EQ(r.Ip(), r.at + 5);
}

TEST_F(BranchOps, SetBCClearsTheWord1D4EOnlyForZero) {
  QvTestOpRun r({0xF4, 0x03, 0xF4, 0x00});
  r.Set16(0x7E1D4E, 0xABCD);
  EXPECT_EQ(r.Step(), 0);
  EXPECT_EQ(r.Ram(0x7E01BC), 0x03);
  EXPECT_EQ(r.Ram16(0x7E1D4E), 0xABCD);
  EXPECT_EQ(r.Step(), 0);
  EXPECT_EQ(r.Ram(0x7E01BC), 0x00);
  EXPECT_EQ(r.Ram16(0x7E1D4E), 0x0000);
}

// ---- Truncated operands and foreign ops ----

TEST(BranchHandlers, OperandsPastTheScriptReadAsZeroAndOthersOpsAreLeft) {
  QvWram* w = QvWramCreate();
  ASSERT_NE(w, nullptr);
  memset(w->bytes, 0, sizeof w->bytes);
  for (uint8_t op : {0x10, 0x12, 0x13, 0x16, 0x18, 0x1A, 0x23, 0x28, 0x30, 0xE6}) {
    const uint8_t script[1] = {op};  // the op is the script's last byte
    const QvVmPortCall c{w, nullptr, 0, script, 1, 0, 0, 0};
    QvVmPortResult out{};
    const int claimed = QvVmPortBranchOps(&c, &out) || QvVmPortResultOps(&c, &out) || QvVmPortReadOps(&c, &out) ||
                        QvVmPortSkipOps(&c, &out) || QvVmPortInputOps(&c, &out) || QvVmPortScrollOps(&c, &out);
    EXPECT_EQ(claimed, 1) << int(op);
    EXPECT_EQ(out.modelled, 1) << int(op);
  }
  const uint8_t other[2] = {0x17, 0x00};
  const QvVmPortCall c{w, nullptr, 0, other, 2, 0, 0, 0};
  QvVmPortResult out{};
  EXPECT_EQ(QvVmPortBranchOps(&c, &out), 0);
  EXPECT_EQ(QvVmPortInputOps(&c, &out), 0);
  // Without work RAM the handler claims nothing, not even $10, which it would otherwise take.
  const QvVmPortCall none{nullptr, nullptr, 0, other, 2, 0, 0, 0};
  const uint8_t jump[2] = {0x10, 0x00};
  const QvVmPortCall noRam{nullptr, nullptr, 0, jump, 2, 0, 0, 0};
  EXPECT_EQ(QvVmPortBranchOps(&none, &out), 0);
  EXPECT_EQ(QvVmPortBranchOps(&noRam, &out), 0);
  QvWramFree(w);
}

}  // namespace
