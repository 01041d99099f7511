/*
 * Exercises the field script interpreter by assembling tiny scripts byte by byte, building a field
 * state from them, then stepping one object at a time and comparing its record and the emulated
 * work RAM. An object's record holds a position (ip), a level from 0 (most urgent) to 7 (main
 * loop), and one saved position per level. A step that returns 0 lets the object go on in the same
 * frame, and 1 ends its turn. Engine, routes and hooks are process-wide, so the base fixture
 * resets them before a test adds its own. The script must be finished before the state is made,
 * because creation already runs part of it.
 */
#include "field/vm.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>

#include "field/field_state.h"
#include "field/wram.h"
#include "support/synthetic_script.h"
#include "support/temp_files.h"

namespace {

struct StateFree {
  void operator()(QvFieldState* s) const { QvFieldStateFree(s); }
};
using State = std::unique_ptr<QvFieldState, StateFree>;

class Vm : public testing::Test {
 protected:
  QvTestNotes notes;  // the creation's "not ported" notes stay off the console

  // The routes table and the engine outlive a test. Without this reset a handler that one test
  // adds for $3A would still claim that op in the tests that need it unhandled.
  void SetUp() override {
    QvFieldEngineReset();
    QvVmRoutesDefaults(QvVmRoutesGet());
    QvVmTraceTestReset();
  }

  // The byte vector dies when this returns, so the state may not rely on the pointer it is given.
  // Positions in the tests count from the end of the function table, the same way ip does.
  static State Make(const QvTestScript& sc) {
    const std::vector<uint8_t> b = sc.Bytes();
    return State(QvFieldStateCreate(nullptr, b.data(), int32_t(b.size()), nullptr));
  }
  // Function 0 stops at once; the object's main loop is the halt that follows.
  static int32_t Resting(QvTestScript& sc, int object) {
    sc.Func(object, 0);
    sc.Ops({0x00});
    // The offset of the halt is returned, which is where ip stands after creation; tests compare
    // against it to see whether an object was disturbed.
    return sc.Ops({0xB2});
  }
  // Takes a full 24-bit address, bank included, so $7E:01E1 is written 0x7E01E1.
  static uint8_t Ram(const QvFieldState* s, uint32_t addr) { return QvWramRead8(s->wram, addr); }
  static void Poke(QvFieldState* s, uint32_t addr, uint8_t v) { QvWramWrite8(s->wram, addr, v); }
};

// ---- Op lengths ----

struct LengthCase {
  // May be shorter than the op itself: just the bytes that decide the length have to be there.
  std::vector<uint8_t> bytes;
  int32_t length;
};

std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string out;
  // Four chars are a separator, two digits and the terminator. The first byte gets no separator
  // because the output is still empty then.
  char b[4];
  for (uint8_t v : bytes) {
    snprintf(b, sizeof b, "%s%02X", out.empty() ? "" : " ", v);
    out += b;
  }
  return out;
}

// GoogleTest finds this overload by argument type and prints it when a case fails, in place of a
// raw dump of the struct.
void PrintTo(const LengthCase& c, std::ostream* os) { *os << Hex(c.bytes) << " -> " << c.length; }

class OpLength : public testing::TestWithParam<LengthCase> {};

TEST_P(OpLength, FollowsTheTableOrTheOperands) {
  // The size passed is the number of bytes listed, so a case such as {0xFE} expects 18 from a
  // one-byte buffer: the length is not clipped to the code.
  const LengthCase& c = GetParam();
  EXPECT_EQ(QvVmOpLength(c.bytes.data(), int32_t(c.bytes.size()), 0), c.length);
}

// Where the operands decide: $88 with mode $85 adds 2 to the word $0110 and gives $112; $2E with
// $80 adds 3 to the word at offset 3, so 5 gives 8; $4E adds 4 to the word at offset 4, so 3 gives
// 7. $2E with $C0 stays at 6, so bit $40 wins over bit $80. $F1 is one byte longer when its
// operand is not zero.
INSTANTIATE_TEST_SUITE_P(Ops, OpLength,
                         testing::Values(LengthCase{{0x00}, 1},                          //
                                         LengthCase{{0x13, 0, 0, 0, 0, 0}, 6},           //
                                         LengthCase{{0xD9, 0, 0, 0, 0, 0, 0}, 7},        //
                                         LengthCase{{0xE4, 0, 0, 0, 0, 0, 0, 0}, 8},     //
                                         LengthCase{{0xFE}, 18},                         //
                                         LengthCase{{0x88, 0x00}, 2},                    //
                                         LengthCase{{0x88, 0x30, 0, 0}, 4},              //
                                         LengthCase{{0x88, 0x20, 0, 0}, 4},              //
                                         LengthCase{{0x88, 0x45, 0, 0, 0}, 5},           //
                                         LengthCase{{0x88, 0x85, 0x10, 0x01}, 0x112},    //
                                         LengthCase{{0x88, 0x60}, 2},                    //
                                         LengthCase{{0x2E, 0x40}, 6},                    //
                                         LengthCase{{0x2E, 0xC0}, 6},                    //
                                         LengthCase{{0x2E, 0x80, 0, 0x05, 0x00}, 8},     //
                                         LengthCase{{0x2E, 0x00}, 2},                    //
                                         LengthCase{{0x4E, 0, 0, 0, 0x03, 0x00}, 7},     //
                                         LengthCase{{0xF1, 0x00}, 2},                    //
                                         LengthCase{{0xF1, 0x01}, 3},                    //
                                         LengthCase{{0xFF, 0x90}, 5},                    //
                                         LengthCase{{0xFF, 0x97}, 5},                    //
                                         LengthCase{{0xFF, 0x91}, 2},                    //
                                         LengthCase{{0xCC, 0, 0, 0}, 4},                 //
                                         LengthCase{{0xCD, 0, 0}, 3}));

TEST(OpLengthBounds, OperandsPastTheCodeReadAsZero) {
  const uint8_t code[] = {0x01, 0x88};
  EXPECT_EQ(QvVmOpLength(code, 2, 1), 2);  // b1 past the end reads 0
  const uint8_t copy[] = {0x4E, 0x00, 0x00, 0x00};
  // The length word at offset 4 lies wholly outside the four bytes and counts as 0, which leaves
  // the fixed 4.
  EXPECT_EQ(QvVmOpLength(copy, 4, 0), 4);
  // 0 means that there is no op at this position: at the end, before the start, or without code. A
  // loop that advances by the length has to stop on it.
  EXPECT_EQ(QvVmOpLength(code, 2, 2), 0);
  EXPECT_EQ(QvVmOpLength(code, 2, -1), 0);
  EXPECT_EQ(QvVmOpLength(nullptr, 2, 0), 0);
}

// ---- Function table ----

TEST_F(Vm, FuncStartIsThePointerLessTheTableAndMinusOneOutOfRange) {
  QvTestScript sc(2);
  Resting(sc, 0);
  // Function 5 is set and its neighbour 6 is left unset, so the two lookups below differ by the
  // table entry alone.
  const int32_t f5 = sc.Func(1, 5);
  sc.Ops({0x00});
  State s = Make(sc);
  ASSERT_TRUE(s);
  EXPECT_EQ(QvVmFuncStart(s.get(), 1, 5), f5);
  // An unset entry gives minus the table size, not -1, so a comparison with -1 alone does not
  // catch a function that has no code.
  EXPECT_EQ(QvVmFuncStart(s.get(), 1, 6), -int32_t(sc.Base()));  // pointer 0
  EXPECT_EQ(QvVmFuncStart(s.get(), 2, 0), -1);
  EXPECT_EQ(QvVmFuncStart(s.get(), -1, 0), -1);
  // Function numbers run from 0 to 15; 16 is the first one refused.
  EXPECT_EQ(QvVmFuncStart(s.get(), 0, 16), -1);
}

// ---- Starting functions ----

class VmCall : public Vm {
 protected:
  // Code offsets filled in by SetUp. Each of these functions is a single halt, so an object that
  // enters one stays there and ip tells which function it runs.
  int32_t main0 = 0, f1 = 0, f2 = 0, f3 = 0, f4 = 0;
  State s;
  // Object 0 rests in its main loop; object 1 never started (idle).
  void SetUp() override {
    Vm::SetUp();
    QvTestScript sc(2);
    main0 = Resting(sc, 0);
    f1 = sc.Func(0, 1);
    sc.Ops({0xB2});
    f2 = sc.Func(0, 2);
    sc.Ops({0xB2});
    f3 = sc.Func(0, 3);
    sc.Ops({0xB2});
    f4 = sc.Func(0, 4);
    sc.Ops({0xB2});
    // Object 1 gets no function 0, which keeps it idle, and its function 2 shares the code of
    // object 0's function 2, so one offset serves the checks for both objects.
    sc.FuncAt(1, 2, f2);
    s = Make(sc);
    ASSERT_TRUE(s);
  }
};

TEST_F(VmCall, StartsAFunctionOnAnIdleObjectAndWritesItsScriptAddress) {
  // Idle is ip -1 together with level 7. The next tests rely on both values, since a level of 7
  // alone also describes an object in its main loop.
  ASSERT_EQ(s->vm[1].ip, -1);
  ASSERT_EQ(s->vm[1].level, 7);
  QvVmCall(s.get(), 1, 2, 3);
  EXPECT_EQ(s->vm[1].ip, f2);
  EXPECT_EQ(s->vm[1].level, 3);
  // $7E:1180 holds one word per object, hence $1182 for object 1. The word counts from the start
  // of the script, so the table size is added to the offset.
  EXPECT_EQ(QvWramRead16(s->wram, 0x7E1182), uint32_t(f2) + s->tableSize);
  // An idle object has no position worth keeping, so no level may receive one; a stray entry would
  // later be resumed as if it were code.
  for (int i = 0; i < 8; i++) EXPECT_EQ(s->vm[1].savedIp[i], 0);
}

TEST_F(VmCall, LevelSevenOnAnIdleObjectAndTheRunningLevelDoNothing) {
  // A function starts at once just when its level is below the current one. Idle counts as 7, so a
  // request at 7 is not more urgent and is dropped.
  QvVmCall(s.get(), 1, 2, 7);
  EXPECT_EQ(s->vm[1].ip, -1);
  QvVmCall(s.get(), 0, 2, 7);  // object 0 runs its main loop at level 7
  EXPECT_EQ(s->vm[0].ip, main0);
}

TEST_F(VmCall, InterruptingSavesTheRunningPosition) {
  // Nonzero values make the clearing visible: a movement under way must not carry over into the
  // function that interrupts it.
  s->moveTask[0] = 5;
  s->moveCycles[0] = 9;
  QvVmCall(s.get(), 0, 2, 2);
  EXPECT_EQ(s->vm[0].ip, f2);
  EXPECT_EQ(s->vm[0].level, 2);
  // The position is filed under the level that was interrupted, 7, not under the new level 2. A
  // return looks for it there.
  EXPECT_EQ(s->vm[0].savedIp[7], main0);
  EXPECT_EQ(s->moveTask[0], 0);
  EXPECT_EQ(s->moveCycles[0], 0);
}

TEST_F(VmCall, AFunctionBehindMoreUrgentWorkIsQueuedOnceAtItsLevel) {
  // Level 1 takes over from the main loop at 7. The requests at 4 and 5 are less urgent than 1, so
  // their start offsets go into the saved places and ip does not move. A nonzero place counts as
  // taken, which is why f4 is lost.
  QvVmCall(s.get(), 0, 1, 1);
  QvVmCall(s.get(), 0, 3, 4);
  QvVmCall(s.get(), 0, 4, 4);  // the level's place is taken: dropped
  QvVmCall(s.get(), 0, 2, 5);
  EXPECT_EQ(s->vm[0].ip, f1);
  EXPECT_EQ(s->vm[0].level, 1);
  EXPECT_EQ(s->vm[0].savedIp[4], f3);
  EXPECT_EQ(s->vm[0].savedIp[5], f2);
  EXPECT_EQ(s->vm[0].savedIp[7], main0);
}

TEST_F(VmCall, RefusesBlockedOffOrOutOfRangeRequests) {
  // The whole record is compared at the end, so a refused call may not even touch a saved place.
  // Each obstacle is removed before the next is set, leaving one reason for a refusal at a time.
  const QvVmObject before = s->vm[0];
  Poke(s.get(), 0x7E1C01, 1);  // busy: no function may start
  QvVmCall(s.get(), 0, 2, 2);
  Poke(s.get(), 0x7E1C01, 0);
  // Bit 7 of the mode marks the object as off; the low bits keep their value 7, so the refusal
  // comes from that bit.
  s->mode[0] = 0x87;
  QvVmCall(s.get(), 0, 2, 2);
  s->mode[0] = 7;
  s->objects[0].scriptOff = 1;
  QvVmCall(s.get(), 0, 2, 2);
  s->objects[0].scriptOff = 0;
  // From here on the arguments themselves are out of range: function 16, levels 8 and -1, objects
  // 2 and -1.
  QvVmCall(s.get(), 0, 16, 2);
  QvVmCall(s.get(), 0, 2, 8);
  QvVmCall(s.get(), 0, 2, -1);
  QvVmCall(s.get(), 2, 2, 2);
  QvVmCall(s.get(), -1, 2, 2);
  EXPECT_EQ(memcmp(&before, &s->vm[0], sizeof before), 0);
}

TEST_F(VmCall, ReturnAtALowerLevelResumesTheNextSavedLevelInTheSameFrame) {
  QvVmCall(s.get(), 0, 1, 1);    // level 1 runs f1, main loop saved at 7
  QvVmCall(s.get(), 0, 3, 5);    // queued at 5
  // ip indexes this array directly, so patching the byte at f1 changes the op that the next step
  // reads.
  s->code[f1] = 0x00;            // f1 returns at once
  EXPECT_EQ(QvVmStep(s.get(), 0), 0);
  EXPECT_EQ(s->vm[0].level, 5);  // level 2-4 hold nothing
  EXPECT_EQ(s->vm[0].ip, f3);
  // The place of the level that returned is emptied, while the one resumed keeps its entry. Code
  // that reads savedIp must therefore not take an entry for a function that is still waiting.
  EXPECT_EQ(s->vm[0].savedIp[1], 0);
  EXPECT_EQ(s->vm[0].savedIp[5], f3);  // stays until that function returns
}

TEST_F(VmCall, ReturnAtLevelSevenLeavesTheObjectIdle) {
  s->code[main0] = 0x00;
  s->moveTask[0] = 3;
  s->moveCycles[0] = 3;
  // A movement reset would clear this byte. Its survival shows that the return clears the move
  // task and cycles by itself and does not go through QvVmMoveReset.
  Poke(s.get(), 0x7E1A01, 7);
  EXPECT_EQ(QvVmStep(s.get(), 0), 1);
  EXPECT_EQ(s->vm[0].ip, -1);
  EXPECT_EQ(s->vm[0].level, 7);
  EXPECT_EQ(s->moveTask[0], 0);
  EXPECT_EQ(s->moveCycles[0], 0);
  EXPECT_EQ(Ram(s.get(), 0x7E1A01), 7);  // not the movement reset
}

TEST_F(VmCall, ATargetThatIsOffOrStoppedIsNeverBusy) {
  QvVmCall(s.get(), 1, 2, 3);
  EXPECT_EQ(QvVmTargetBusy(s.get(), 1, 3), 1);
  // A request at level 2 can interrupt a function at level 3, so there is nothing to wait for.
  EXPECT_EQ(QvVmTargetBusy(s.get(), 1, 2), 0);  // busy only at the level or a more urgent one
  // Bit 7 of $7E:1000 + 2n stops an object's script, and bit 7 of $7E:1100 + 2n switches the
  // object off. Either must end a wait, or the caller would hang on a target that cannot finish.
  Poke(s.get(), 0x7E1002, 0x80);                // its script is stopped
  EXPECT_EQ(QvVmTargetBusy(s.get(), 1, 3), 0);
  Poke(s.get(), 0x7E1002, 0x00);
  Poke(s.get(), 0x7E1102, 0x80);  // it is off
  EXPECT_EQ(QvVmTargetBusy(s.get(), 1, 3), 0);
}

TEST_F(VmCall, AMovementResetOfTheLeadNotesItRedirected) {
  // The lead is 0 or 1 here, so 1 - lead is the other of two valid objects and the same reset can
  // be compared on both.
  const int lead = s->leadIndex, other = 1 - lead;
  ASSERT_TRUE(lead == 0 || lead == 1);
  QvFieldLeadNotes& notes = QvFieldEngineGet()->notes;
  notes.atControl = 1;
  notes.redirected = 0;
  // The movement byte sits at $7E:1A01 + 2n. It is cleared for both objects, while the notes
  // change for the lead alone.
  Poke(s.get(), 0x7E1A01 + 2 * uint32_t(other), 5);
  QvVmMoveReset(s.get(), other);
  EXPECT_EQ(Ram(s.get(), 0x7E1A01 + 2 * uint32_t(other)), 0);
  EXPECT_EQ(notes.atControl, 1);
  EXPECT_EQ(notes.redirected, 0);
  QvVmMoveReset(s.get(), lead);
  EXPECT_EQ(notes.atControl, 0);
  EXPECT_EQ(notes.redirected, 1);
}

// The call routine's scratch bytes for target object 9 of ten (sentinel $EE
// where the routine writes nothing).
struct ScratchCase {
  const char* name;
  uint8_t op;
  int level, target_level;
  uint16_t saved;  // the word at $7F:0580 + d
  // Expected bytes at $7E:01E1 to $01E4. The first two are d, low byte first.
  int e1, e2, e3, e4;
};

void PrintTo(const ScratchCase& c, std::ostream* os) { *os << c.name; }

// Vm already derives from testing::Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class CallScratch : public Vm, public testing::WithParamInterface<ScratchCase> {};

TEST_P(CallScratch, LeavesTheTargetsRowAsTheGamesRoutineDoes) {
  const ScratchCase& c = GetParam();
  QvTestScript sc(10);
  for (int n = 0; n < 10; n++) Resting(sc, n);
  State s = Make(sc);
  ASSERT_TRUE(s);
  // The level is set by hand and the scratch routine is called alone, so no real call changes the
  // target's record in between.
  s->vm[9].level = c.target_level;
  // For MoreUrgent the levels are 2 and 3: 18 + 128 x 3 = 402 = $192, stored as $92, $01. For
  // LessUrgentPlainCall they are 5 and 3: 18 + 128 x 5 = 658 = $292, stored as $92, $02.
  const int32_t d = 18 + 128 * (c.level > c.target_level ? c.level : c.target_level);
  // This word matters for a less urgent call: when it is not zero the routine has written d but
  // leaves before $01E3 and $01E4, as in the party call case.
  QvWramWrite16(s->wram, 0x7F0580 + uint32_t(d), c.saved);
  for (uint32_t a = 0x7E01E1; a <= 0x7E01E4; a++) Poke(s.get(), a, 0xEE);
  QvVmCallScratch(s.get(), c.op, 9, c.level);
  EXPECT_EQ(Ram(s.get(), 0x7E01E1), c.e1);
  EXPECT_EQ(Ram(s.get(), 0x7E01E2), c.e2);
  EXPECT_EQ(Ram(s.get(), 0x7E01E3), c.e3);
  EXPECT_EQ(Ram(s.get(), 0x7E01E4), c.e4);
}

// d = 2 x 9 + 128 x max(level, target level); $01E3 = (18 x 16) AND $FF, $01E4 = 9 / 8.
INSTANTIATE_TEST_SUITE_P(
    Cases, CallScratch,
    testing::Values(ScratchCase{"MoreUrgent", 0x03, 2, 3, 0x1234, 0x92, 0x01, 0x20, 0x01},
                    ScratchCase{"LessUrgentWaitingCall", 0x03, 5, 3, 0, 0xEE, 0xEE, 0xEE, 0xEE},
                    ScratchCase{"LessUrgentPlainCall", 0x02, 5, 3, 0, 0x92, 0x02, 0x20, 0x01},
                    ScratchCase{"LessUrgentPartyCallOverASavedAddress", 0x05, 5, 3, 0x1234, 0x92, 0x02, 0xEE, 0xEE},
                    ScratchCase{"SameLevel", 0x02, 3, 3, 0, 0xEE, 0xEE, 0xEE, 0xEE}),
    [](const testing::TestParamInfo<ScratchCase>& i) { return std::string(i.param.name); });

// ---- The step ----

TEST_F(Vm, AnOpThatNoRouteKnowsIsSteppedOverByItsLength) {
  QvTestScript sc(1);
  sc.Func(0, 0);
  sc.Ops({0x00});
  // $3A takes three bytes and $6E five, so ip goes from m to m + 3 and then to m + 8, the halt. A
  // wrong length would land on an operand and run it as an op.
  const int32_t m = sc.Ops({0x3A, 0x11, 0x22, 0x6E, 1, 2, 3, 4, 0xB2});
  State s = Make(sc);
  EXPECT_EQ(QvVmStep(s.get(), 0), 0);
  EXPECT_EQ(s->vm[0].ip, m + 3);
  EXPECT_EQ(QvVmStep(s.get(), 0), 0);
  EXPECT_EQ(s->vm[0].ip, m + 8);
}

TEST_F(Vm, UnhandledOpsAreReportedUnderTheSwitch) {
  QvTestEnv on("QV_VM_UNHANDLED", "1");
  QvTestScript sc(1);
  sc.Func(0, 0);
  sc.Ops({0x00});
  const int32_t m = sc.Ops({0x3A, 0, 0, 0xB2});
  State s = Make(sc);
  // Creation may already have written notes of its own; dropping them leaves just what the step
  // reports.
  notes.text.clear();
  QvVmStep(s.get(), 0);
  char want[64];
  // The position is the code offset that ip holds, not the script address with the table added.
  snprintf(want, sizeof want, "vm-unhandled: op 3A obj0 ip %04X\n", unsigned(m));
  EXPECT_EQ(notes.text, want);
}

TEST_F(Vm, ThePlayerControlMarkIsClearedByEveryOtherOp) {
  QvTestScript sc(1);
  sc.Func(0, 0);
  sc.Ops({0x00});
  // $AF sets the mark and passes itself; the plain $01 that follows must take the mark away again,
  // or the object would still look as if it waited for the player.
  const int32_t m = sc.Ops({0xAF, 0x01, 0xB2});
  State s = Make(sc);
  s->vm[0].ip = m;
  QvVmStep(s.get(), 0);
  ASSERT_EQ(s->pcWait[0], 1);
  ASSERT_EQ(s->vm[0].ip, m + 1);
  QvVmStep(s.get(), 0);
  EXPECT_EQ(s->pcWait[0], 0);
}

TEST_F(Vm, EndOfFrameOpYieldsAndGoesOn) {
  QvTestScript sc(1);
  sc.Func(0, 0);
  sc.Ops({0x00});
  const int32_t m = sc.Ops({0xB1, 0xB2});
  State s = Make(sc);
  // ip has already passed the op although the turn ends, so the next frame starts behind it.
  // Holding ip here would end every later frame at the same op.
  EXPECT_EQ(QvVmStep(s.get(), 0), 1);
  EXPECT_EQ(s->vm[0].ip, m + 1);
}

TEST_F(Vm, AnOpRunningPastTheEndOfTheCodeEndsTheObject) {
  // A script long enough that its copy is exactly 16 bytes longer: the code
  // area ends 9 bytes after the last script byte, which is an 18-byte op.
  QvTestScript sc(1);
  sc.Func(0, 0);
  sc.Ops({0x00});
  // One-byte ops used as filler, so the op under test can stand on the last script byte.
  sc.Fill(0x01, 6200);
  const int32_t last = sc.Ops({0xFE});
  State s = Make(sc);
  // The op at last would run to last + 18, but the code ends at last + 9. The step has to notice
  // this before it moves ip.
  ASSERT_EQ(s->codeLen, last + 1 + 8);
  s->vm[0].ip = last;
  EXPECT_EQ(QvVmStep(s.get(), 0), 1);
  EXPECT_EQ(s->vm[0].ip, -1);
  // The end itself is not a valid position either: codeLen is the first offset outside.
  s->vm[0].ip = s->codeLen;
  EXPECT_EQ(QvVmStep(s.get(), 0), 1);
  EXPECT_EQ(s->vm[0].ip, -1);
}

TEST_F(Vm, ObjectsOutsideTheCountOrAPendingSceneRequestStopAtOnce) {
  QvTestScript sc(1);
  const int32_t m = Resting(sc, 0);
  State s = Make(sc);
  EXPECT_EQ(QvVmStep(s.get(), -1), 1);
  EXPECT_EQ(QvVmStep(s.get(), 1), 1);
  EXPECT_EQ(QvVmStep(nullptr, 0), 1);
  // A halt would leave ip at m in any case. With a one-byte op that advances, an unchanged ip
  // proves that the step stopped before running it.
  s->code[m] = 0x01;
  s->scenePending = 1;
  EXPECT_EQ(QvVmStep(s.get(), 0), 1);
  s->scenePending = 0;
  // The second condition is tried with scenePending back at 0, so each of the two is shown to stop
  // the object alone.
  s->sceneSpecial = 0x81;
  EXPECT_EQ(QvVmStep(s.get(), 0), 1);
  EXPECT_EQ(s->vm[0].ip, m);
}

TEST_F(Vm, AnObjectTakesAtMostFivePassesAFrame) {
  QvTestScript sc(2);
  sc.Func(0, 0);
  sc.Ops({0x00});
  // Twelve ops that do not yield: more than one turn may take, so the limit of five ends the turn
  // and not the script.
  const int32_t m = sc.Fill(0x01, 12);
  sc.Func(1, 0);
  sc.Ops({0x00});
  const int32_t m1 = sc.Ops({0x01, 0x01, 0xB1, 0x01});
  State s = Make(sc);
  // The turn returns the number of steps it took, including the one that ended it: two plain ops
  // and the end-of-frame op make 3 for object 1.
  EXPECT_EQ(QvVmTurn(s.get(), 0), 5);
  EXPECT_EQ(s->vm[0].ip, m + 5);
  EXPECT_EQ(QvVmTurn(s.get(), 1), 3);  // stops at the end-of-frame op
  EXPECT_EQ(s->vm[1].ip, m1 + 3);
}

// ---- Ported handlers ----

struct Seen {
  // What the handler saw on its latest claimed call. It is global because the route is a plain
  // function and has no context to write to.
  uint16_t at, self;
  uint32_t base;
  uint8_t b1, past;
  int calls;
} g_seen;

// A ported handler added for an op without one: $3A jumps forward by b1; the continue flag
// and the decline come from b2.
int PortJump(const QvVmPortCall* c, QvVmPortResult* out) {
  // 0 passes the op on as not claimed; 1 claims it, and then the result in out decides what the
  // step does.
  if (QvVmPortByte(c, c->at) != 0x3A) return 0;
  g_seen = {c->at, c->self, c->base, QvVmPortByte(c, c->at + 1), QvVmPortByte(c, c->scriptEnd), g_seen.calls + 1};
  // A b2 of 2 claims the op but leaves the last result field 0, which declines it. Otherwise the
  // next position is at + 1 + b1, wrapped to 16 bits, and b2 itself is the continue flag: b1 = 3
  // leads to at + 4.
  const uint8_t mode = QvVmPortByte(c, c->at + 2);
  if (mode == 2) {
    *out = {c->at, 0, 0};
    return 1;
  }
  *out = {uint32_t(c->at + 1 + QvVmPortByte(c, c->at + 1)) & 0xFFFF, mode, 1};
  return 1;
}

TEST_F(Vm, AClaimedOpTakesTheHandlersNextPositionAndContinueFlag) {
  ASSERT_EQ(QvVmPortAdd(QvVmRoutesGet(), PortJump), 1);
  QvTestScript sc(2);
  Resting(sc, 0);
  sc.Func(1, 0);
  sc.Ops({0x00});
  // The first jump goes from m to m + 1 + 3 = m + 4, over the $01 in between, and the second from
  // m + 4 to m + 4 + 1 + 2 = m + 7.
  const int32_t m = sc.Ops({0x3A, 0x03, 0x01, 0x01, 0x3A, 0x02, 0x00, 0xB2});
  State s = Make(sc);
  EXPECT_EQ(QvVmStep(s.get(), 1), 0);  // continue 1
  EXPECT_EQ(s->vm[1].ip, m + 4);
  // A handler works with script addresses, table included, while ip leaves the table out. The step
  // adds the base before the call and takes it off the result.
  EXPECT_EQ(g_seen.at, uint16_t(m + s->tableSize));
  // An object is named by twice its index, so object 1 arrives as 2.
  EXPECT_EQ(g_seen.self, 2);
  EXPECT_EQ(g_seen.base, s->tableSize);
  EXPECT_EQ(g_seen.b1, 3);
  EXPECT_EQ(g_seen.past, 0);  // past the code area reads 0
  EXPECT_EQ(QvVmStep(s.get(), 1), 1);  // continue 0
  EXPECT_EQ(s->vm[1].ip, m + 7);
}

TEST_F(Vm, ADeclinedOperandHoldsTheObjectOnItsOpEveryFrame) {
  QvVmPortAdd(QvVmRoutesGet(), PortJump);
  QvTestScript sc(1);
  sc.Func(0, 0);
  sc.Ops({0x00});
  const int32_t m = sc.Ops({0x3A, 0x04, 0x02, 0xB2});
  State s = Make(sc);
  for (int frame = 0; frame < 3; frame++) {
    // One pass and no movement: a declined op ends the turn and is tried again in the next frame,
    // so the ops behind it are not reached while it is declined.
    EXPECT_EQ(QvVmTurn(s.get(), 0), 1);
    EXPECT_EQ(s->vm[0].ip, m);
  }
}

// ---- Call ops ----

class CallOps : public Vm {
 protected:
  // Offsets set by Build. A call op holds twice the object number in its first operand, then the
  // level in the high half and the function in the low half of the second: $02 $31 is object 1,
  // level 3, function 1.
  int32_t op0 = 0, f1 = 0, f2 = 0, main1 = 0;
  State s;
  // Object 0 runs the op under test (its function 2 returns at once);
  // object 1's function 1 is a halt.
  void Build(std::initializer_list<uint8_t> op) {
    QvTestScript sc(3);
    sc.Func(0, 0);
    sc.Ops({0x00});
    op0 = sc.Ops(op);
    // The halt right behind the op at op0 gives the caller a place to rest once it has gone on.
    sc.Ops({0xB2});
    f2 = sc.Func(0, 2);
    sc.Ops({0x00});
    main1 = Resting(sc, 1);
    f1 = sc.Func(1, 1);
    sc.Ops({0xB2});
    Resting(sc, 2);
    s = Make(sc);
    ASSERT_TRUE(s);
  }
};

TEST_F(CallOps, Call2StartsTheTargetAndGoesOn) {
  Build({0x02, 0x02, 0x31});
  // The plain call does not wait: the caller may take its next op in the same frame, whatever the
  // target is doing.
  EXPECT_EQ(QvVmStep(s.get(), 0), 0);
  EXPECT_EQ(s->vm[0].ip, op0 + 3);
  EXPECT_EQ(s->vm[1].ip, f1);
  EXPECT_EQ(s->vm[1].level, 3);
  EXPECT_EQ(s->vm[1].savedIp[7], main1);
}

TEST_F(CallOps, Call3WaitsWhileTheTargetRunsAtAnEqualOrMoreUrgentLevel) {
  Build({0x03, 0x02, 0x31});
  // The target is put at level 3 by hand, the same level the op asks for. Equal already counts as
  // busy, so the op is held.
  QvVmCall(s.get(), 1, 1, 3);
  s->code[f1] = 0x00;
  EXPECT_EQ(QvVmStep(s.get(), 0), 1);
  // While it waits, ip stays on the op and the whole call is tried again in the next frame.
  // Nothing is queued on the target.
  EXPECT_EQ(s->vm[0].ip, op0);
  QvVmStep(s.get(), 1);  // the target returns to its main loop
  ASSERT_EQ(s->vm[1].level, 7);
  EXPECT_EQ(QvVmStep(s.get(), 0), 0);
  EXPECT_EQ(s->vm[0].ip, op0 + 3);
  EXPECT_EQ(s->vm[1].ip, f1);
  EXPECT_EQ(s->vm[1].level, 3);
}

TEST_F(CallOps, Call3WaitsWhileTheTargetIsBusyAndSkipsATargetThatIsOff) {
  Build({0x03, 0x02, 0x31});
  // The busy byte is at $7E:1C01 + 2n. It blocks the target at any level, here with the target
  // still in its main loop at 7.
  Poke(s.get(), 0x7E1C03, 1);
  EXPECT_EQ(QvVmStep(s.get(), 0), 1);
  EXPECT_EQ(s->vm[0].ip, op0);
  Poke(s.get(), 0x7E1C03, 0);
  s->mode[1] = 0x80;
  EXPECT_EQ(QvVmStep(s.get(), 0), 0);
  // A target that is off makes the op pass without a call; waiting for it would hold the caller
  // for as long as the target stays off.
  EXPECT_EQ(s->vm[0].ip, op0 + 3);
  EXPECT_EQ(s->vm[1].ip, main1);  // not called
}

TEST_F(CallOps, Call3SkipsATargetWhoseScriptIsOff) {
  Build({0x03, 0x02, 0x31});
  s->objects[1].scriptOff = 1;
  EXPECT_EQ(QvVmStep(s.get(), 0), 0);
  EXPECT_EQ(s->vm[0].ip, op0 + 3);
  EXPECT_EQ(s->vm[1].ip, main1);
}

TEST_F(CallOps, CallWaitParksUntilTheTargetLeavesTheLevel) {
  Build({0x04, 0x02, 0x31});
  EXPECT_EQ(QvVmStep(s.get(), 0), 1);
  // Unlike the waiting call $03, this op starts the target first and moves ip past itself while
  // parked. The resume position still names the op, and that is the one to save on an
  // interruption.
  EXPECT_EQ(s->vm[0].ip, op0 + 3);
  EXPECT_TRUE(QvVmObjParked(&s->vm[0]));
  EXPECT_EQ(QvVmObjResumePos(&s->vm[0]), op0);
  EXPECT_EQ(s->vm[1].ip, f1);
  EXPECT_EQ(QvVmStep(s.get(), 0), 1);  // still at level 3
  s->code[f1] = 0x00;
  QvVmStep(s.get(), 1);
  EXPECT_EQ(QvVmStep(s.get(), 0), 0);
  // The step that finds the target done just releases the wait. The op at op0 + 3 is left for the
  // next step.
  EXPECT_EQ(s->vm[0].callTarget, -1);
  EXPECT_EQ(s->vm[0].ip, op0 + 3);
}

TEST_F(CallOps, AnInterruptedParkedObjectWaitsAgainWithoutCallingTwice) {
  Build({0x04, 0x02, 0x31});
  ASSERT_EQ(QvVmStep(s.get(), 0), 1);
  const int32_t targetIp = s->vm[1].ip;
  QvVmCall(s.get(), 0, 2, 1);  // a more urgent function saves the call op itself
  // Saving ip (op0 + 3) here would lose the wait: after f2 the caller would run on while the
  // target is still busy.
  EXPECT_EQ(s->vm[0].savedIp[7], op0);
  EXPECT_EQ(s->vm[0].ip, f2);
  // A mark in the call routine's scratch byte. Calling again would overwrite it, even if the
  // target's record happened to look the same.
  Poke(s.get(), 0x7E01E1, 0xEE);
  EXPECT_EQ(QvVmStep(s.get(), 0), 0);  // f2 returns to the call op at level 7
  EXPECT_EQ(s->vm[0].ip, op0);
  EXPECT_EQ(QvVmStep(s.get(), 0), 1);  // waits again: the target still runs at 3
  EXPECT_EQ(s->vm[0].ip, op0 + 3);
  EXPECT_TRUE(QvVmObjParked(&s->vm[0]));
  EXPECT_EQ(s->vm[1].ip, targetIp);
  EXPECT_EQ(Ram(s.get(), 0x7E01E1), 0xEE);  // the call routine did not run again
}

TEST_F(CallOps, AResumedCallWaitWhoseTargetHasFinishedGoesOnWithoutCalling) {
  Build({0x04, 0x02, 0x31});
  ASSERT_EQ(QvVmStep(s.get(), 0), 1);
  QvVmCall(s.get(), 0, 2, 1);  // interrupted while parked
  s->code[f1] = 0x00;
  QvVmStep(s.get(), 1);        // the target's function ends meanwhile
  ASSERT_EQ(s->vm[1].level, 7);
  // Taken after the target has returned to its main loop, so a second call, which would start f1
  // again, shows up in the comparison.
  const QvVmObject target = s->vm[1];
  EXPECT_EQ(QvVmStep(s.get(), 0), 0);  // f2 returns to the call op
  ASSERT_EQ(s->vm[0].ip, op0);
  EXPECT_EQ(QvVmStep(s.get(), 0), 0);  // nothing to wait for: on at once
  EXPECT_EQ(s->vm[0].ip, op0 + 3);
  EXPECT_EQ(s->vm[0].callTarget, -1);
  EXPECT_EQ(memcmp(&target, &s->vm[1], sizeof target), 0);  // not called a second time
}

TEST_F(CallOps, PartyCallsTakeTheTargetFromTheSlotAndSkipAnEmptySlot) {
  Build({0x05, 0x02, 0x31});
  // Slot bytes lie two apart from $7E:0197, and the operand $02 picks $0199. The byte holds twice
  // the object number, and $80 marks an empty slot.
  Poke(s.get(), 0x7E0199, 0x02);  // slot 1 holds object 1
  EXPECT_EQ(QvVmStep(s.get(), 0), 0);
  EXPECT_EQ(s->vm[1].ip, f1);
  s->vm[0].ip = op0;
  // Puts object 1 back in its main loop after the first call. The values follow the order of the
  // fields, starting with ip, saved positions and level, so a change to that struct has to be made
  // here as well.
  s->vm[1] = QvVmObject{main1, {}, 7, 0, 0, 0, -1, 0, 0, -1};
  Poke(s.get(), 0x7E0199, 0x80);
  EXPECT_EQ(QvVmStep(s.get(), 0), 0);
  EXPECT_EQ(s->vm[0].ip, op0 + 3);
  EXPECT_EQ(s->vm[1].ip, main1);
}

TEST_F(CallOps, ACallOutsideTheObjectCountAdvancesAndDoesNothing) {
  Build({0x03, 0x08, 0x31});  // object 4 of 3
  EXPECT_EQ(QvVmStep(s.get(), 0), 0);
  EXPECT_EQ(s->vm[0].ip, op0 + 3);
}

TEST_F(CallOps, TheCallRoutineLeavesTheTargetsRowInItsScratchBytes) {
  Build({0x02, 0x04, 0x21});  // object 2, level 2
  EXPECT_EQ(QvVmStep(s.get(), 0), 0);
  // d = 2t + 128 x max(L, target level 7) = 4 + 896
  EXPECT_EQ(Ram(s.get(), 0x7E01E1), 0x84);
  EXPECT_EQ(Ram(s.get(), 0x7E01E2), 0x03);
  // The row starts from twice the object number: 4 x 16 = $40, and the last byte is 2 / 8 = 0.
  EXPECT_EQ(Ram(s.get(), 0x7E01E3), 0x40);
  EXPECT_EQ(Ram(s.get(), 0x7E01E4), 0x00);
}

TEST_F(CallOps, ALessUrgentCallStopsAtASavedScriptAddress) {
  Build({0x02, 0x02, 0x51});  // object 1, level 5, while it runs at 3
  QvVmCall(s.get(), 1, 1, 3);
  // This word in work RAM is separate from savedIp[5], which is still empty. So the scratch
  // routine stops early, after d = 2 + 640 = $282, while the call itself still finds a free place
  // and queues f1.
  QvWramWrite16(s->wram, 0x7F0580 + 2 + 128 * 5, 0x1234);
  EXPECT_EQ(QvVmStep(s.get(), 0), 0);
  EXPECT_EQ(Ram(s.get(), 0x7E01E1), 0x82);
  EXPECT_EQ(Ram(s.get(), 0x7E01E2), 0x02);
  // A full run would have left 2 x 16 = $20 here.
  EXPECT_EQ(Ram(s.get(), 0x7E01E3), 0x00);
  EXPECT_EQ(s->vm[1].savedIp[5], f1);  // and the function is queued
}

// ---- Waits ----

struct WaitCase {
  std::vector<uint8_t> op;
  // Steps that return 1 before the op lets go; 0 means that it passes in its first step.
  int frames;
};

void PrintTo(const WaitCase& c, std::ostream* os) { *os << Hex(c.op) << " holds " << c.frames; }

class WaitOps : public Vm, public testing::WithParamInterface<WaitCase> {};

TEST_P(WaitOps, HoldTheObjectForTheirFramesAndGoOnInTheNext) {
  QvTestScript sc(1);
  sc.Func(0, 0);
  sc.Ops({0x00});
  // The empty list adds nothing and returns the current offset. The op's bytes come from a vector,
  // which the initializer list of Ops cannot take, so they are appended to the code directly.
  const int32_t m = sc.Ops({});
  for (uint8_t b : GetParam().op) sc.code.push_back(b);
  sc.Ops({0xB2});
  State s = Make(sc);
  for (int f = 0; f < GetParam().frames; f++) {
    ASSERT_EQ(QvVmStep(s.get(), 0), 1) << "frame " << f;
    ASSERT_EQ(s->vm[0].ip, m);
  }
  EXPECT_EQ(QvVmStep(s.get(), 0), 0);
  EXPECT_EQ(s->vm[0].ip, m + int32_t(GetParam().op.size()));
  // The counter has to be back at 0, since the next wait of this object uses the same one.
  EXPECT_EQ(s->vm[0].pauseCount, 0);
}

// $AD takes its frames from the operand, with 0 as the case that does not wait. The others have
// fixed lengths of 4, 8, 16 and 32.
INSTANTIATE_TEST_SUITE_P(Ops, WaitOps,
                         testing::Values(WaitCase{{0xAD, 0}, 0}, WaitCase{{0xAD, 3}, 3}, WaitCase{{0xB9}, 4},
                                         WaitCase{{0xBA}, 8}, WaitCase{{0xBC}, 16}, WaitCase{{0xBD}, 32}));

TEST_F(Vm, AWaitThatFindsALargerCountStartsFromZero) {
  QvTestScript sc(1);
  sc.Func(0, 0);
  sc.Ops({0x00});
  const int32_t m = sc.Ops({0xB9, 0xB2});
  State s = Make(sc);
  // The counter counts up, so 10 is already beyond the 4 of this op. Taken as it is, it would end
  // the wait at once; starting over gives the full four frames.
  s->vm[0].pauseCount = 10;  // left by a longer wait
  for (int f = 0; f < 4; f++) ASSERT_EQ(QvVmStep(s.get(), 0), 1) << "frame " << f;
  EXPECT_EQ(QvVmStep(s.get(), 0), 0);
  EXPECT_EQ(s->vm[0].ip, m + 1);
}

// ---- Player control ----

class Control : public Vm {
 protected:
  int32_t at = 0;
  State s;
  // Object 1 runs the op as the lead, and object 2 rests but has a function 2, the one that a
  // touch starts.
  void Build(uint8_t op) {
    QvTestScript sc(3);
    sc.Func(0, 0);
    sc.Ops({0x00});
    Resting(sc, 2);
    sc.Func(1, 0);
    sc.Ops({0x00});
    at = sc.Ops({op, 0xB2});
    const int32_t f2 = sc.Func(2, 2);
    sc.Ops({0xB2});
    (void)f2;
    s = Make(sc);
    ASSERT_TRUE(s);
    // The tests below address the lead as object 1 throughout, so they make no sense if creation
    // picked another.
    ASSERT_EQ(s->leadIndex, 1);
    s->mode[1] = 0;
    // With the tick at 10, a note stamped 9 is from the previous tick and counts, and one stamped
    // 8 is too old.
    QvFieldEngineGet()->tick = 10;
  }
};

TEST_F(Control, OnceOpWaitsOneFrameThenGoesOnAndNotesTheLead) {
  Build(0xAF);
  EXPECT_EQ(QvVmStep(s.get(), 1), 1);
  // ip is already behind the op although the frame ends, so the wait lasts a single frame.
  EXPECT_EQ(s->vm[1].ip, at + 1);
  EXPECT_EQ(s->pcWait[1], 1);
  EXPECT_EQ(QvFieldEngineGet()->ranControlOp[1], 1);
  EXPECT_EQ(QvFieldEngineGet()->notes.atControl, 1);
}

TEST_F(Control, LoopAndHaltOpsNeverAdvance) {
  for (uint8_t op : {0xB0, 0xB2}) {
    Build(op);
    for (int f = 0; f < 3; f++) {
      EXPECT_EQ(QvVmStep(s.get(), 1), 1);
      EXPECT_EQ(s->vm[1].ip, at);
    }
    // Both ops hold ip, but the halt leaves the player control mark at 0: it stops the object
    // without offering control.
    EXPECT_EQ(s->pcWait[1], op == 0xB0 ? 1 : 0);
  }
}

TEST_F(Control, AHostMoveOfThePreviousTickPlacesTheLead) {
  Build(0xB0);
  QvFieldLeadNotes& n = QvFieldEngineGet()->notes;
  s->posX[1] = 40;
  s->posY[1] = 50;
  n.moveNoted = 1;
  n.moveTick = 9;
  n.moveX = 100.75;
  n.moveY = 60.5;
  EXPECT_EQ(QvVmStep(s.get(), 1), 1);
  EXPECT_DOUBLE_EQ(s->posX[1], 100.75);
  EXPECT_DOUBLE_EQ(s->posY[1], 60.5);
  // The precise position keeps its fraction, while the pixel drops it: 100.75 becomes 100.
  EXPECT_EQ(s->objects[1].pixelX, 100);
  EXPECT_EQ(s->objects[1].placed, 1);
  EXPECT_EQ(n.moveNoted, 0);
  // The position before the move (40) is kept together with the tick of the note, so the jump can
  // still be related to where the lead stood.
  EXPECT_EQ(n.placePending, 1);
  EXPECT_EQ(n.placeTick, 9u);
  EXPECT_DOUBLE_EQ(n.placeX, 40);
}

TEST_F(Control, NotesOlderThanThePreviousTickAreIgnored) {
  Build(0xB0);
  QvFieldLeadNotes& n = QvFieldEngineGet()->notes;
  n.moveNoted = 1;
  n.moveTick = 8;
  n.moveX = 100;
  n.walkNoted = 1;
  n.walkTick = 8;
  QvVmStep(s.get(), 1);
  EXPECT_EQ(s->objects[1].placed, 0);
  // An old note is skipped but not consumed; the flag alone does not tell whether it is valid, so
  // the tick has to be checked with it.
  EXPECT_EQ(n.moveNoted, 1);
  EXPECT_EQ(n.walkNoted, 1);
  n.walkTick = 9;
  QvVmStep(s.get(), 1);
  EXPECT_EQ(n.walkNoted, 0);
}

TEST_F(Control, TheTouchedObjectStartsItsTouchFunction) {
  Build(0xB0);
  s->touchTarget = 2;
  const int32_t main2 = s->vm[2].ip;
  QvVmStep(s.get(), 1);
  // The touch uses function 2 at level 2, and the resting object keeps its main loop at 7 to
  // return to.
  EXPECT_EQ(s->vm[2].ip, QvVmFuncStart(s.get(), 2, 2));
  EXPECT_EQ(s->vm[2].level, 2);
  EXPECT_EQ(s->vm[2].savedIp[7], main2);
  EXPECT_EQ(s->vm[1].ip, at);
}

TEST_F(Control, AScriptedScrollHoldsBackTheHostMoveAndTheTouch) {
  Build(0xB0);
  QvFieldLeadNotes& n = QvFieldEngineGet()->notes;
  n.moveNoted = 1;
  n.moveTick = 9;
  n.moveX = 100;
  n.moveY = 60;
  s->touchTarget = 2;
  const QvVmObject touched = s->vm[2];
  // With this byte set the op still ends the frame, but it neither uses the note, starts the
  // touch, nor marks the lead as at its control op.
  Poke(s.get(), 0x7E0138, 1);
  EXPECT_EQ(QvVmStep(s.get(), 1), 1);
  EXPECT_EQ(s->objects[1].placed, 0);
  EXPECT_EQ(n.moveNoted, 1);
  EXPECT_EQ(memcmp(&touched, &s->vm[2], sizeof touched), 0);
  EXPECT_EQ(n.atControl, 0);
}

TEST_F(Control, ATouchStartsNothingOnAnObjectBusyAtLevel2OrMoreUrgent) {
  Build(0xB0);
  const int32_t f2 = QvVmFuncStart(s.get(), 2, 2);
  // Just the level is changed, and ip still points at the main loop, so any start of f2 would be
  // seen.
  s->vm[2].level = 2;
  const int32_t ip = s->vm[2].ip;
  QvFieldObjTouch(s.get(), 2);
  EXPECT_EQ(s->vm[2].ip, ip);
  s->vm[2].level = 3;
  QvFieldObjTouch(s.get(), 2);
  EXPECT_EQ(s->vm[2].ip, f2);
  EXPECT_EQ(s->vm[2].level, 2);
}

struct AnimLog {
  int steps = 0, refreshes = 0;
};
AnimLog g_anim;

void AnimStepBump(void*, QvFieldState* s, int n) {
  g_anim.steps++;
  // Changes the animation byte of the object, $7E:1680 + 2n, so that the state differs after the
  // step. The walking test expects one refresh and one counted change from it.
  QvWramWrite8(s->wram, 0x7E1680 + 2 * uint32_t(n), QvWramRead8(s->wram, 0x7E1680 + 2 * uint32_t(n)) + 1);
}
void SpriteRefreshCount(void*, QvFieldState*, int) { g_anim.refreshes++; }

class ControlWithRom : public Control {
 protected:
  uint8_t rom[0x10001] = {};
  void SetUp() override {
    // Comes first because it resets the engine; hooks and ROM set before it could be lost again.
    Control::SetUp();
    // The counters are global and would otherwise carry over from the previous test.
    g_anim = {};
    QvFieldEngineHooks h{};
    h.objAnimStep = AnimStepBump;
    h.spriteRefresh = SpriteRefreshCount;
    QvFieldEngineHooksSet(&h);
    QvFieldRomSet(rom, sizeof rom);
  }
};

TEST_F(ControlWithRom, AWalkingLeadAnimatesAndTakesItsFacing) {
  Build(0xB0);
  QvFieldLeadNotes& n = QvFieldEngineGet()->notes;
  n.walkNoted = 1;
  n.walkTick = 9;
  Poke(s.get(), 0x7E011F, 1);
  // Facing is the low two bits: 6 AND 3 = 2. The byte is at $7E:1600 + 2n.
  Poke(s.get(), 0x7E1602, 0x06);  // facing 2 with other bits
  EXPECT_EQ(QvVmStep(s.get(), 1), 1);
  EXPECT_EQ(g_anim.steps, 1);
  EXPECT_EQ(g_anim.refreshes, 1);
  EXPECT_EQ(s->objects[1].animChanges, 1);
  EXPECT_EQ(s->objects[1].facing, 2);
  EXPECT_EQ(n.walkNoted, 0);
}

TEST_F(ControlWithRom, AnUnlockedIdleLeadWithoutNotesDoesNothingButNoteItself) {
  Build(0xB0);
  Poke(s.get(), 0x7E011F, 1);
  // A value that stopping the scroll step would clear, here expected to stay.
  Poke(s.get(), 0x7E1D2C, 9);
  EXPECT_EQ(QvVmStep(s.get(), 1), 1);
  EXPECT_EQ(g_anim.steps, 0);
  EXPECT_EQ(Ram(s.get(), 0x7E1D2C), 9);
  EXPECT_EQ(QvFieldEngineGet()->notes.atControl, 1);
}

TEST_F(ControlWithRom, ALockedIdleLeadStopsItsScrollStepAndAnimates) {
  Build(0xB0);
  QvFieldLeadNotes& n = QvFieldEngineGet()->notes;
  n.controlNoted = 1;
  n.controlTick = 9;
  // The lock noted in the previous tick wins over $011F, which is set to 1 just below and would by
  // itself leave this lead alone.
  n.controlLock = 1;
  Poke(s.get(), 0x7E011F, 1);
  Poke(s.get(), 0x7E1D2C, 9);
  Poke(s.get(), 0x7E1D2D, 9);
  EXPECT_EQ(QvVmStep(s.get(), 1), 1);
  EXPECT_EQ(Ram(s.get(), 0x7E1D2C), 0);
  EXPECT_EQ(Ram(s.get(), 0x7E1D2D), 0);
  EXPECT_EQ(g_anim.steps, 1);
  EXPECT_EQ(s->objects[1].facing, 1);  // not taken: nothing moved it
}

// The lead waits at its op with no host note in the previous tick; the text
// box is closed. Whether its scroll step is stopped depends on $011F and the
// field's phase; it animates in every case.
struct IdleCase {
  const char* name;
  uint8_t lock;  // $011F
  // Not the phase number in the case names: state 3 is the one called phase 4, and state 1 is
  // phase 2.
  int phaseState;
  bool cleared;
};

void PrintTo(const IdleCase& c, std::ostream* os) { *os << c.name; }

class IdleLead : public ControlWithRom, public testing::WithParamInterface<IdleCase> {};

TEST_P(IdleLead, StopsItsScrollStepOnlyWhileTheFieldIsLockedInPhase0Or4) {
  const IdleCase& c = GetParam();
  Build(0xB0);
  Poke(s.get(), 0x7E011F, c.lock);
  // Both bytes start nonzero, so a stop that clears just one of them fails the test.
  Poke(s.get(), 0x7E1D2C, 9);
  Poke(s.get(), 0x7E1D2D, 9);
  s->phaseState = c.phaseState;
  EXPECT_EQ(QvVmStep(s.get(), 1), 1);
  EXPECT_EQ(Ram(s.get(), 0x7E1D2C), c.cleared ? 0 : 9);
  EXPECT_EQ(Ram(s.get(), 0x7E1D2D), c.cleared ? 0 : 9);
  EXPECT_EQ(g_anim.steps, 1);
  EXPECT_EQ(s->vm[1].ip, at);
}

INSTANTIATE_TEST_SUITE_P(Cases, IdleLead,
                         testing::Values(IdleCase{"LockedPhase0", 0, 0, true}, IdleCase{"LockedPhase4", 0, 3, true},
                                         IdleCase{"LockedPhase2", 0, 1, false}),
                         [](const testing::TestParamInfo<IdleCase>& i) { return std::string(i.param.name); });

// ---- Pushing a touched object ----

class Push : public Control {
 protected:
  void Arrange() {
    Build(0xB0);
    s->vm[2].level = 7;
    Poke(s.get(), 0x7E1B05, 0x02);  // object 2 can be pushed
    // Slot 0 names the lead by twice its index. The push reads the facing through it, so a wrong
    // slot would take another object's direction.
    Poke(s.get(), 0x7E0197, 2);     // the lead is object 1 ...
    Poke(s.get(), 0x7E1602, 3);     // ... facing right
    Poke(s.get(), 0x7E1805, 4);     // object 2 on tile (4, 6)
    Poke(s.get(), 0x7E1885, 6);
  }
};

TEST_F(Push, ATouchedObjectIsPushedOneTileAlongTheLeadsFacing) {
  Arrange();
  const int32_t main2 = s->vm[2].ip;
  QvFieldObjPush(s.get(), 2);
  // The push script sits at a fixed script address, and ip leaves the table out, so the table size
  // is subtracted.
  const int32_t tail = 0x177F - int32_t(s->tableSize);
  EXPECT_EQ(s->vm[2].ip, tail);
  EXPECT_EQ(s->vm[2].level, 0);
  EXPECT_EQ(s->vm[2].savedIp[7], main2);
  // The tile right of (4, 6) is (5, 6). It is written as operands into the script and again into
  // the copy in work RAM, which starts at $7F:2000: $2000 + $1781 = $3781. Both have to agree.
  EXPECT_EQ(s->script[0x1781], 5);
  EXPECT_EQ(s->script[0x1782], 6);
  EXPECT_EQ(Ram(s.get(), 0x7F3781), 5);
  EXPECT_EQ(Ram(s.get(), 0x7F3782), 6);
  EXPECT_EQ(Ram(s.get(), 0x7E0154) & 2, 2);
  // Once pushed, no second push until the bit is cleared.
  s->vm[2].level = 7;
  s->vm[2].ip = main2;
  QvFieldObjPush(s.get(), 2);
  EXPECT_EQ(s->vm[2].ip, main2);
}

TEST_F(Push, AnObjectRunningAtLevel0IsNotPushed) {
  Arrange();
  // Level 0 is the most urgent and the push runs at 0 as well, so it could not interrupt this
  // object.
  s->vm[2].level = 0;
  const int32_t ip = s->vm[2].ip;
  QvFieldObjPush(s.get(), 2);
  EXPECT_EQ(s->vm[2].ip, ip);
  EXPECT_EQ(Ram(s.get(), 0x7E0154) & 2, 0);
}

TEST_F(Push, ABlockedCellOrAStepOffTheMapLeavesTheObject) {
  Arrange();
  const int32_t main2 = s->vm[2].ip;
  // Map cells are addressed as x + 256 x y, so this blocks (5, 6), the tile the push would use.
  Poke(s.get(), 0x7E7040 + 5 + 256 * 6, 0x80);
  QvFieldObjPush(s.get(), 2);
  EXPECT_EQ(s->vm[2].ip, main2);
  // The refused push changed nothing, so the same state serves for the second case: x = 0 going
  // left would be -1.
  Poke(s.get(), 0x7E1602, 2);  // left, from column 0
  Poke(s.get(), 0x7E1805, 0);
  QvFieldObjPush(s.get(), 2);
  EXPECT_EQ(s->vm[2].ip, main2);
  EXPECT_EQ(Ram(s.get(), 0x7E0154) & 2, 0);
}

// ---- Bad object indices ----

TEST_F(Vm, EveryEntryPointIgnoresObjectsOutsideTheCount) {
  QvTestScript sc(2);
  Resting(sc, 0);
  Resting(sc, 1);
  State s = Make(sc);
  std::vector<uint8_t> before(sizeof(QvFieldState));
  memcpy(before.data(), s.get(), before.size());
  // The state holds a pointer to the RAM, so the copy of the struct does not cover its contents;
  // they are saved and compared separately.
  std::vector<uint8_t> ram(s->wram->bytes, s->wram->bytes + sizeof(QvWram));
  for (int n : {-1, 2, 63, 64, 1000}) {
    EXPECT_EQ(QvVmStep(s.get(), n), 1);
    EXPECT_EQ(QvVmTurn(s.get(), n), 1);
    EXPECT_EQ(QvVmTargetBusy(s.get(), n, 7), 0);
    EXPECT_EQ(QvVmFuncStart(s.get(), n, 0), -1);
    // Start at 0 so that the -1 checked below is known to have been written by the refused call.
    int32_t at = 0, op = 0;
    EXPECT_EQ(QvVmInitRun(s.get(), n, 1, &at, &op), 0);
    EXPECT_EQ(at, -1);
    QvVmCall(s.get(), n, 0, 1);
    QvVmStartAt(s.get(), n, 1);
    QvFieldObjTouch(s.get(), n);
    QvFieldObjPush(s.get(), n);
    QvFieldObjPlace(s.get(), n, 1.0, 1.0);
    QvVmCallScratch(s.get(), 0x02, n, 1);
    QvVmSkipSet(s.get(), n, 3);
    QvVmMoveReset(s.get(), n);
  }
  EXPECT_EQ(memcmp(before.data(), s.get(), before.size()), 0);
  EXPECT_EQ(memcmp(ram.data(), s->wram->bytes, ram.size()), 0);
}

// ---- Party regroup ----

class Regroup : public Vm {
 protected:
  int32_t at = 0;
  State s;
  void Build(std::initializer_list<uint8_t> op) {
    QvTestScript sc(4);
    sc.Func(0, 0);
    sc.Ops({0x00});
    at = sc.Ops(op);
    sc.Ops({0xB2});
    for (int n = 1; n < 4; n++) Resting(sc, n);
    s = Make(sc);
    ASSERT_TRUE(s);
    // As in the party calls, a slot holds twice the object number, so 2, 4 and 6 are objects 1, 2
    // and 3. Object 0 runs the op and is not a member.
    Poke(s.get(), 0x7E0197, 2);  // slots hold objects 1, 2, 3
    Poke(s.get(), 0x7E0198, 0);
    Poke(s.get(), 0x7E0199, 4);
    Poke(s.get(), 0x7E019B, 6);
  }
};

TEST_F(Regroup, Scatter3SendsEachMemberToItsRegroupScriptWithItsTile) {
  // Three pairs of x and y, one for each slot. Bit 7 is not part of the tile: it carries one bit
  // of the value stored at offset 11.
  Build({0xD9, 0x05, 0x86, 0x07, 0x08, 0x89, 0x0A});
  const int32_t main1 = s->vm[1].ip;
  // Leftovers of an earlier movement, which have to be gone before the member starts to walk to
  // its tile.
  s->velX[2] = 1.5;
  s->followerSnap[2] = 1;
  EXPECT_EQ(QvVmStep(s.get(), 0), 1);
  for (int i = 0; i < 3; i++) {
    const int t = i + 1;
    // Each member has its own script, 32 bytes after the previous one, because the tile is written
    // into the script itself.
    EXPECT_EQ(s->vm[t].ip, s->regroupAt + 32 * i);
    EXPECT_EQ(s->vm[t].level, 0);
    EXPECT_EQ(QvWramRead16(s->wram, 0x7E1180 + 2 * uint32_t(t)), uint32_t(s->regroupAt + 32 * i) + s->tableSize);
  }
  EXPECT_EQ(s->vm[1].savedIp[7], main1);
  EXPECT_EQ(s->velX[2], 0);
  EXPECT_EQ(s->followerSnap[2], 0);
  const uint8_t* c0 = s->script + kQvRegroupD9At;
  EXPECT_EQ(c0[8], 0x05);
  EXPECT_EQ(c0[9], 0x06);
  // The pair $05, $86 gives tile (5, 6), with bit 7 set in y alone: 0 x 2 + 1 = 1. For $89, $0A it
  // is set in x alone: 1 x 2 + 0 = 2.
  EXPECT_EQ(c0[11], 0x01);
  const uint8_t* c2 = s->script + kQvRegroupD9At + 64;
  EXPECT_EQ(c2[8], 0x09);
  EXPECT_EQ(c2[9], 0x0A);
  EXPECT_EQ(c2[11], 0x02);
  // The counter begins at 1 and the op waits for 4, one more for each of three members.
  EXPECT_EQ(QvWramRead16(s->wram, 0x7F03FC), 1);
  EXPECT_EQ(Ram(s.get(), 0x7E011F), 0);
  EXPECT_EQ(s->controlFlag, 0);
  EXPECT_EQ(s->vm[0].ip, at);
}

TEST_F(Regroup, Scatter3StartsTheCounterShortByTheMissingMembers) {
  Build({0xD9, 1, 1, 2, 2, 3, 3});
  Poke(s.get(), 0x7E0199, 0x80);
  EXPECT_EQ(QvVmStep(s.get(), 0), 1);
  // Just slot 0 was sent, so the counter starts at 3 and one arrival brings it to 4. Starting at 1
  // it would not get there.
  EXPECT_EQ(QvWramRead16(s->wram, 0x7F03FC), 3);
  EXPECT_EQ(s->vm[1].level, 0);  // slot 0 was sent before the gap
}

TEST_F(Regroup, Scatter3WaitsForEveryMemberThenGoesOn) {
  Build({0xD9, 1, 1, 2, 2, 3, 3});
  for (uint32_t counter : {1u, 2u, 3u}) {
    QvWramWrite16(s->wram, 0x7F03FC, counter);
    EXPECT_EQ(QvVmStep(s.get(), 0), 1) << counter;
    EXPECT_EQ(s->vm[0].ip, at) << counter;
    EXPECT_EQ(QvWramRead16(s->wram, 0x7F03FC), counter);
  }
  QvWramWrite16(s->wram, 0x7F03FC, 4);
  // The count is complete, but one member still runs at level 0. The op resets the trail and stays
  // until that member is back at 7.
  s->vm[2].level = 0;
  Poke(s.get(), 0x7E01AB, 0x21);
  QvWramWrite8(s->wram, 0x7F0C21, 9);
  EXPECT_EQ(QvVmStep(s.get(), 0), 1);
  EXPECT_EQ(s->vm[0].ip, at);
  // The trail index in $01AB is copied to the follower's index, and the entry at $7F:0C00 + $21 is
  // cleared.
  EXPECT_EQ(Ram(s.get(), 0x7E01AC), 0x21);  // the trail was reset
  EXPECT_EQ(QvWramRead8(s->wram, 0x7F0C21), 0);
  s->vm[2].level = 7;
  EXPECT_EQ(QvVmStep(s.get(), 0), 1);
  EXPECT_EQ(s->vm[0].ip, at + 7);
  // Back to 0, so that the next regroup starts over and does not find a finished count.
  EXPECT_EQ(QvWramRead16(s->wram, 0x7F03FC), 0);
}

TEST_F(Regroup, Scatter2GathersSlotsOneAndTwoAndWaitsForThem) {
  Build({0xDA});
  EXPECT_EQ(QvVmStep(s.get(), 0), 1);
  EXPECT_EQ(s->vm[2].ip, s->partyResumeAt);
  EXPECT_EQ(s->vm[3].ip, s->partyResumeAt);
  EXPECT_EQ(s->vm[1].level, 7);  // slot 0 stays
  // Two members are gathered here, so the count goes from 1 to 3. Bit 0 of $0154 stays set while
  // the regroup runs.
  EXPECT_EQ(QvWramRead16(s->wram, 0x7F03FE), 1);
  EXPECT_EQ(Ram(s.get(), 0x7E0154) & 1, 1);
  EXPECT_EQ(QvVmStep(s.get(), 0), 1);
  EXPECT_EQ(s->vm[0].ip, at);
  QvWramWrite16(s->wram, 0x7F03FE, 3);
  Poke(s.get(), 0x7E01AB, 0x30);
  QvWramWrite8(s->wram, 0x7F0D30, 9);
  EXPECT_EQ(QvVmStep(s.get(), 0), 0);
  EXPECT_EQ(s->vm[0].ip, at + 1);
  EXPECT_EQ(Ram(s.get(), 0x7E0154) & 1, 0);
  EXPECT_EQ(Ram(s.get(), 0x7E01AD), 0x30);  // and the follower trail starts again
  EXPECT_EQ(QvWramRead8(s->wram, 0x7F0D30), 0);
}

TEST_F(Regroup, Scatter2WithoutTheReturnScriptGoesOnAtOnce) {
  Build({0xDA});
  // -1 means that there is no script to send the members to. The op passes without setting the
  // bit, since nobody would ever raise the counter.
  s->partyResumeAt = -1;
  const QvVmObject member = s->vm[2];
  EXPECT_EQ(QvVmStep(s.get(), 0), 0);
  EXPECT_EQ(s->vm[0].ip, at + 1);
  EXPECT_EQ(memcmp(&member, &s->vm[2], sizeof member), 0);
  EXPECT_EQ(Ram(s.get(), 0x7E0154) & 1, 0);
}

TEST_F(Regroup, Scatter2WithAnEmptySlotOneEndsTheFrame) {
  Build({0xDA});
  Poke(s.get(), 0x7E0199, 0x80);
  EXPECT_EQ(QvVmStep(s.get(), 0), 1);
  EXPECT_EQ(s->vm[0].ip, at + 1);
  // The empty slot 1 ends the gathering before slot 2 is looked at, so object 3 stays in its main
  // loop.
  EXPECT_EQ(s->vm[3].level, 7);
}

// ---- Init phase ----

class InitRun : public Vm {
 protected:
  State s;
  int32_t start = 0;
  void Build(std::initializer_list<uint8_t> ops) {
    QvTestScript sc(1);
    sc.Func(0, 0);
    sc.Ops({0x00});
    // The first byte behind function 0's return; the tests start the phase here themselves and not
    // through creation.
    start = sc.Ops(ops);
    s = Make(sc);
    ASSERT_TRUE(s);
  }
  int Run(int32_t* at, int32_t* op) { return QvVmInitRun(s.get(), 0, start, at, op); }
};

TEST_F(InitRun, StopsAtReturnAndThePlayerControlOpsButNotAtEndOfFrame) {
  for (uint8_t stop : {0x00, 0xAF, 0xB0, 0xB2}) {
    // $4E takes 4 + 2 = 6 bytes, and $AA takes $BB as its operand, so the stop op is 11 bytes in.
    // The count of 4 is $B1, $AD, $4E and $AA, without the stop op. Neither the wait nor the end
    // of frame holds up this phase.
    Build({0xB1, 0xAD, 0x05, 0x4E, 0, 0, 0, 0x02, 0x00, 0xAA, 0xBB, stop});
    // -2 is neither a position nor the failure value -1, so the results are known to be written.
    int32_t at = -2, op = -2;
    EXPECT_EQ(Run(&at, &op), 4);
    EXPECT_EQ(at, start + 11);
    EXPECT_EQ(op, stop);
  }
}

TEST_F(InitRun, RunningOffTheCodeStopsWithNoPosition) {
  QvTestScript sc(1);
  sc.Func(0, 0);
  sc.Fill(0x01, 6200);
  const int32_t last = sc.Ops({0xFE});
  s = Make(sc);
  int32_t at = 0, op = 0;
  QvVmInitRun(s.get(), 0, last, &at, &op);
  EXPECT_EQ(at, -1);
  EXPECT_EQ(op, -1);
}

TEST_F(InitRun, ADeclinedOpEndsThePhaseAfterSixThousandOps) {
  QvVmPortAdd(QvVmRoutesGet(), PortJump);
  // A b2 of 2 declines each time. There is no next frame to wait for in this phase, so the op is
  // repeated until the limit of 6000 ends it.
  Build({0x3A, 0x00, 0x02, 0x00});
  int32_t at = 0, op = 0;
  EXPECT_EQ(Run(&at, &op), 6000);
  EXPECT_EQ(at, -1);
  EXPECT_EQ(op, -1);
}

TEST_F(InitRun, ClaimedOpsIgnoreTheContinueFlag) {
  QvVmPortAdd(QvVmRoutesGet(), PortJump);
  // Position start + 1 + 3 = start + 4. In a normal step the 0 flag would end the frame; here it
  // has no effect.
  Build({0x3A, 0x03, 0x00, 0xFF, 0xB0});  // continue 0, jumps over the $FF
  int32_t at = 0, op = 0;
  Run(&at, &op);
  EXPECT_EQ(at, start + 4);
  EXPECT_EQ(op, 0xB0);
}

// An init route is a plain function pointer and cannot capture, so the test passes the wanted
// offset through this global.
int32_t g_initNext = 0;
int InitJump(QvFieldState*, int, int32_t, int32_t, int32_t* next) {
  *next = g_initNext;
  return 1;
}

TEST_F(InitRun, ANegativeNextOffsetEndsThePhase) {
  // Written straight into the shared table; the next SetUp puts the defaults back.
  QvVmRoutesGet()->init[0x3A] = InitJump;
  g_initNext = -5;
  Build({0x3A, 0, 0, 0x00});
  int32_t at = 0, op = 0;
  EXPECT_EQ(Run(&at, &op), 1);
  EXPECT_EQ(at, -1);
}

// ---- Scans ----

TEST(TextStage, FindsTheFirstStageOpBeforeAReturn) {
  // The operand is stored low byte first, so 00 10 E4 is $E41000. The result is an offset with the
  // top two bits removed: $E4 AND $3F = $24, hence $241000.
  const uint8_t code[] = {0x01, 0x3A, 0, 0, 0xB8, 0x00, 0x10, 0xE4, 0xB8, 0x00, 0x20, 0xE4, 0x00};
  EXPECT_EQ(QvVmTextStageScan(code, sizeof code, 0), 0x241000);
  // Starting at 8, on the second stage op, finds that one: the scan takes the first at or after
  // its start.
  EXPECT_EQ(QvVmTextStageScan(code, sizeof code, 8), 0x242000);
  const uint8_t ret[] = {0x00, 0xB8, 0x00, 0x10, 0xE4};
  EXPECT_EQ(QvVmTextStageScan(ret, sizeof ret, 0), -1);
  EXPECT_EQ(QvVmTextStageScan(code, 7, 0), -1);  // the op runs past the end
}

TEST(TextStage, TheScanGivesUpAfter256Ops) {
  // With one-byte ops the index is also the number of ops passed, so index 256 lies just outside
  // the limit when the scan starts at 0.
  std::vector<uint8_t> code(300, 0x01);
  code[256] = 0xB8;  // the 257th op
  code[257] = 0x00;
  code[258] = 0x10;
  code[259] = 0xE4;
  EXPECT_EQ(QvVmTextStageScan(code.data(), int32_t(code.size()), 0), -1);
  EXPECT_EQ(QvVmTextStageScan(code.data(), int32_t(code.size()), 1), 0x241000);  // now the 256th
}

// Every counted op costs what the cost model says plus 152 master cycles.
TEST_F(Vm, TheInitRunCountsEveryOpButTheReturn) {
  static uint8_t rom[0x20000];
  QvFieldRomSet(rom, sizeof rom);
  QvFieldEngineHooks h{};
  // A lambda without captures converts to the plain function pointer of the hook. The fixed cost
  // of 100 makes the added part visible in the sum.
  h.eventOpCost = [](void*, const uint8_t*, int32_t, QvWram*, const uint8_t*, int32_t, int32_t, int,
                     const char** note) -> int64_t {
    *note = "fixed";
    return 100;
  };
  QvFieldEngineHooksSet(&h);
  // Has to be on before the state is made, because creation is the run that is counted.
  QvFieldInitCostEnable(1);
  QvTestScript sc(1);
  sc.Func(0, 0);
  sc.Ops({0x01, 0x01, 0x01, 0x00});
  State s = Make(sc);  // function 1 is empty: the slot-1 run counts nothing
  int32_t count = 0;
  // Three ops at 100 + 152 = 252 make 756; the return behind them adds nothing.
  EXPECT_EQ(QvFieldInitOpCost(&count), 3 * (100 + 152));
  EXPECT_EQ(count, 3);
  EXPECT_STREQ(QvFieldInitCostNote(), "fixed");
  EXPECT_EQ(QvFieldEngineGet()->costActive, 0);
  QvFieldInitCostEnable(0);
}

TEST_F(Vm, OnlyTheFirstTrailResetOfAFrameIsRemembered) {
  QvTestScript sc(1);
  Resting(sc, 0);
  State s = Make(sc);
  Poke(s.get(), 0x7E01AB, 0x10);
  Poke(s.get(), 0x7E01AC, 0x01);
  QvWramWrite8(s->wram, 0x7F0C10, 0x22);
  // The second reset finds values the first has already changed. Remembering it would lose the old
  // index $01 and the old entry $22, so the first note stays.
  QvFieldTrailReset(s->wram, 3);
  QvFieldTrailReset(s->wram, 5);
  const QvFieldTrailNote& note = QvFieldEngineGet()->trail;
  EXPECT_EQ(note.set, 1);
  EXPECT_EQ(note.object, 3);
  EXPECT_EQ(note.before[0], 0x01);
  EXPECT_EQ(note.before[2], 0x22);
  EXPECT_EQ(Ram(s.get(), 0x7E01AC), 0x10);
}

// ---- Slot-1 run ----

TEST_F(Vm, Slot1RunStepsFunctionOneToItsEndAndRestoresTheRecord) {
  QvTestScript sc(1);
  const int32_t main0 = Resting(sc, 0);
  sc.Func(0, 1);
  sc.Ops({0xAD, 0x03, 0x3A, 0, 0, 0x00});
  State s = Make(sc);  // the creation runs it once too
  // Differs from the 4 in $7E:1001, and the run leaves the RAM value in the countdown. This field
  // is not simply put back, unlike ip and level.
  s->vm[0].countdown = 9;
  Poke(s.get(), 0x7E1001, 4);
  EXPECT_EQ(QvFieldSlot1Run(s.get(), "test"), 0);
  EXPECT_EQ(s->vm[0].ip, main0);
  EXPECT_EQ(s->vm[0].level, 7);
  EXPECT_EQ(s->vm[0].countdown, 4);
  EXPECT_EQ(QvFieldSlot1Result(nullptr), -1);  // no ROM
}

TEST_F(Vm, Slot1RunThatNeverEndsStopsAtTheGuard) {
  static uint8_t rom[0x20000];
  QvFieldRomSet(rom, sizeof rom);
  QvTestScript sc(1);
  Resting(sc, 0);
  sc.Func(0, 1);
  // Three waits of 255 make 768 steps, more than the guard of 600, so the return at the end is not
  // reached.
  sc.Ops({0xAD, 0xFF, 0xAD, 0xFF, 0xAD, 0xFF, 0x00});
  State s = Make(sc);
  const char* note = nullptr;
  // The result covers 600 steps at 204 each plus the two fixed parts: 122400 + 206 = 122606.
  EXPECT_EQ(QvFieldSlot1Result(&note), 116 + 600 * 204 + 90);
  EXPECT_STREQ(note, "slot-1 run did not reach its terminator");
  // Each wait of 255 takes 256 steps: the third was 88 steps in. That count is
  // kept when the rest of the record is restored.
  EXPECT_EQ(s->vm[0].pauseCount, 88);
  EXPECT_EQ(s->vm[0].level, 7);
}

// ---- Traces ----

TEST_F(Vm, VmTraceListsTheCallOpsBytes) {
  QvTestEnv on("QV_VMTRACE", "1");
  QvTestScript sc(2);
  sc.Func(0, 0);
  sc.Ops({0x00});
  const int32_t at = sc.Ops({0x02, 0x02, 0x31, 0xB2});
  Resting(sc, 1);
  State s = Make(sc);
  QvFieldEngineGet()->tick = 42;
  // Capturing begins after creation, so whatever was printed before does not mix with the one line
  // expected here.
  testing::internal::CaptureStdout();
  QvVmStep(s.get(), 0);
  char want[64];
  // The line shows the tick, the object, the code offset and the op's own three bytes; the halt
  // behind them is not part of it.
  snprintf(want, sizeof want, "[vm f42] obj0 %04X: 02 02 31\n", unsigned(at));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), want);
}

}  // namespace
