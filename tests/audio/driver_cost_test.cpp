/*
 * Checks how the translated sound driver's running time is accounted: cycles are charged from a
 * table of per-instruction cost records, and hardware and RAM accesses get a cycle stamp. Each
 * test fills records by address in a fresh Rig, installs the hooks it wants, sets the machine's
 * position and calls the cost functions. The Rig's operations and hooks append text to one log, so
 * comparing it checks the order of calls as well as their values. Cycles, position, stamp and the
 * recorded path fault are then read straight from the machine.
 */
#include "audio/driver_cost.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/sndt.h"
#include "audio/sound_machine.h"

namespace {

using Log = std::vector<std::string>;

// A zeroed machine over hand-filled cost records, with operations, hooks and
// a yield function that log each call with the access stamp of the moment.
struct Rig {
  std::unique_ptr<QvSoundMachine> machine = std::make_unique<QvSoundMachine>();
  // Declared after machine because members are initialised in declaration order, and this borrows
  // the pointer that machine owns.
  QvSoundMachine* m = machine.get();
  // Indexed directly by instruction address. An entry left zeroed stands for an address without a
  // record, which several tests rely on.
  std::vector<QvSndtCost> rec = std::vector<QvSndtCost>(kQvSndtRecordCount);
  Log log;
  int yields = 0;
  int yieldsBeforeRaise = 1;  // the yield that raises the budget
  uint64_t joinAdds = 0;
  int steps = 0;
  bool logSteps = true;

  Rig() {
    m->costRecords = rec.data();
    // The largest possible budget keeps the yield path out of tests that don't lower it.
    m->budget = ~uint64_t(0);
    // The operations find their log through this address, so a Rig must stay where it was
    // constructed; a moved or copied one would leave the machine pointing at the old object.
    m->ops.context = this;
    m->ops.dspWrite = [](void* c, uint8_t r, uint8_t v) { Self(c)->Say("dspWrite %02X %02X", r, v); };
    m->ops.dspRead = [](void* c, uint8_t r) -> uint8_t {
      Self(c)->Say("dspRead %02X", r);
      // Each read answers with a value derived from its register, so a caller's result shows which
      // one was asked: register $05 gives $85, port 2 gives $42 and timer 1 gives 2.
      return uint8_t(0x80 | r);
    };
    m->ops.portRead = [](void* c, int p) -> uint8_t {
      Self(c)->Say("portRead %d", p);
      return uint8_t(0x40 + p);
    };
    m->ops.portWrite = [](void* c, int p, uint8_t v) { Self(c)->Say("portWrite %d %02X", p, v); };
    m->ops.timerRead = [](void* c, int t) -> uint8_t {
      Self(c)->Say("timerRead %d", t);
      return uint8_t(t + 1);
    };
    m->ops.controlWrite = [](void* c, uint8_t r, uint8_t v) { Self(c)->Say("controlWrite %02X %02X", r, v); };
    m->ops.ramWrite = [](void* c, uint16_t a, uint8_t v) { Self(c)->Say("ramWrite %04X %02X", a, v); };
  }
  static Rig* Self(void* c) { return static_cast<Rig*>(c); }

  // The format attribute counts the hidden object pointer as argument 1, so the format string is 2
  // and its values start at 3.
  void Say(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
    char text[96];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    char stamp[32];
    // Read while the operation runs, so the stamp must already be set when the driver function
    // calls the operation. Expected log lines therefore pin that order too.
    snprintf(stamp, sizeof stamp, " @%llu", static_cast<unsigned long long>(m->accessCycle));
    log.push_back(std::string(text) + stamp);
  }

  // The hook is given the cycle count before the instruction's own cost is added: two steps
  // costing 2 and 4 log 0 and 2.
  void HookSteps() {
    m->stepCtx = this;
    m->stepHook = [](void* c, uint16_t a, uint64_t cycles) {
      Rig* r = Self(c);
      r->steps++;
      if (!r->logSteps) return;
      char text[48];
      snprintf(text, sizeof text, "step %04X %llu", a, static_cast<unsigned long long>(cycles));
      r->log.push_back(text);
    };
  }
  void HookJoin(uint64_t adds) {
    joinAdds = adds;
    m->joinCtx = this;
    m->joinFn = [](void* c) {
      Rig* r = Self(c);
      r->log.push_back("join");
      // Moves the clock inside the join, so a test can tell whether later work sees the count from
      // before or after it.
      r->m->cycles += r->joinAdds;
    };
  }
  // The yield that raises the budget by 100 is the n-th.
  void HookYield(int n) {
    yieldsBeforeRaise = n;
    m->yieldCtx = this;
    m->yieldFn = [](void* c) {
      Rig* r = Self(c);
      r->log.push_back("yield");
      // The raise happens once, on an exact match. A later yield leaves the budget alone, so a
      // charge that still finds it spent would go on yielding without end.
      if (++r->yields == r->yieldsBeforeRaise) r->m->budget += 100;
    };
  }

  // Returns a reference into rec, so the caller can add accesses afterwards; it stays valid
  // because rec is never resized. A taken of 0 means the branch costs the same either way.
  QvSndtCost& Put(uint16_t at, uint8_t kind, uint8_t length, uint8_t cycles, uint8_t taken = 0, uint16_t target = 0) {
    QvSndtCost& c = rec[at];
    // Clears the access lists as well, so Io and Write start from count 0 even when an address is
    // filled twice.
    c = QvSndtCost{};
    c.kind = kind;
    c.length = length;
    c.cycles = cycles;
    c.cyclesTaken = taken ? taken : cycles;
    c.target = target;
    return c;
  }
};

// Appends one register access. Cycles count from 0 within the instruction, and the expected stamp
// is start + cycle + 1: cycle 3 of an instruction starting at 102 is stamped 106. Order matters,
// since a lookup takes the first entry that matches register and direction.
void Io(QvSndtCost& c, uint8_t cycle, uint8_t reg, uint8_t write) {
  c.ioCycle[c.ioCount] = cycle;
  c.ioReg[c.ioCount] = reg;
  c.ioWrite[c.ioCount] = write;
  c.ioCount++;
}

void Write(QvSndtCost& c, uint8_t cycle) { c.writeCycle[c.writeCount++] = cycle; }

// ---- Cost step ----------------------------------------------------------------

TEST(DriverCostStep, AnAddressEqualToPcChargesNothing) {
  Rig r;
  r.HookSteps();
  // The record exists, so a count of 0 shows that the walk ended before it rather than finding
  // nothing to charge.
  r.Put(0x0300, kQvSndtPlain, 2, 2);
  r.m->pc = 0x0300;
  QvSndDrvCostStep(r.m, 0x0300);
  EXPECT_EQ(r.m->cycles, 0u);
  EXPECT_EQ(r.m->pc, 0x0300);
  EXPECT_TRUE(r.log.empty());
  EXPECT_EQ(r.m->pathError, 0u);
}

TEST(DriverCostStep, ChargesEachInstructionFromPcUpToTheDestination) {
  Rig r;
  r.HookSteps();
  r.Put(0x0300, kQvSndtPlain, 2, 2);
  r.Put(0x0302, kQvSndtPlain, 3, 4);
  r.Put(0x0305, kQvSndtPlain, 1, 50);  // the destination itself is not charged
  r.m->pc = 0x0300;
  QvSndDrvCostStep(r.m, 0x0305);
  EXPECT_EQ(r.m->cycles, 6u);
  EXPECT_EQ(r.m->pc, 0x0305);
  EXPECT_EQ(r.log, (Log{"step 0300 0", "step 0302 2"}));
}

struct BranchCase {
  const char* what;
  uint16_t target;
  uint16_t destination;
  uint64_t cycles;
};

// The branch at $0300 is 2 bytes long, so it falls through to $0302; it costs 2 cycles untaken and
// 4 taken. The walk infers the direction from the destination alone: $0340 matches the target and
// costs 4, while $0305 doesn't, so the walk pays 2 and then 3 for the instruction at $0302.
TEST(DriverCostStep, ABranchIsTakenOnlyToADestinationOtherThanItsFallThrough) {
  const BranchCase cases[] = {
      {"to its target", 0x0340, 0x0340, 4},
      {"target is its own fall-through", 0x0302, 0x0302, 2},
      {"not taken, on past the fall-through", 0x0340, 0x0305, 2 + 3},
      {"the fall-through of a backward branch", 0x02F0, 0x0302, 2},
  };
  for (const BranchCase& c : cases) {
    SCOPED_TRACE(c.what);
    Rig r;
    r.Put(0x0300, kQvSndtBranch, 2, 2, 4, c.target);
    r.Put(0x0302, kQvSndtPlain, 3, 3);
    r.m->pc = 0x0300;
    QvSndDrvCostStep(r.m, c.destination);
    EXPECT_EQ(r.m->cycles, c.cycles);
    EXPECT_EQ(r.m->pc, c.destination);
    EXPECT_EQ(r.m->pathError, 0u);
  }
}

// The opcodes are CALL, PCALL, JMP and BRA. Kind and length come from the table's own classifier,
// so the test also covers how each opcode is sorted. The walk pays 8 for the jump and 2 for the
// callee's first instruction, which ends at the destination.
TEST(DriverCostStep, CallAndPcallAreFollowedIntoTheCallee) {
  const struct {
    uint8_t op;
    uint16_t callee;
  } cases[] = {{0x3F, 0x0400}, {0x4F, 0xFF20}, {0x5F, 0x0480}, {0x2F, 0x0310}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int(c.op));
    Rig r;
    r.HookSteps();
    r.Put(0x0300, QvSndtClassify(c.op), QvSndtLength(c.op), 8, 0, c.callee);
    // Its cost of 100 would show at once in the total if the walk ran on past the call.
    r.Put(uint16_t(0x0300 + QvSndtLength(c.op)), kQvSndtPlain, 1, 100);  // after the call: not walked
    r.Put(c.callee, kQvSndtPlain, 2, 2);
    r.m->pc = 0x0300;
    QvSndDrvCostStep(r.m, uint16_t(c.callee + 2));
    EXPECT_EQ(r.m->cycles, 10u);
    ASSERT_EQ(r.log.size(), 2u);
    char second[32];
    snprintf(second, sizeof second, "step %04X 8", c.callee);
    EXPECT_EQ(r.log[1], second);
    EXPECT_EQ(r.m->pathError, 0u);
  }
}

// The opcodes are RET, RETI, BRK, two TCALLs and the indexed indirect JMP. No target is put in
// their records, so the walk charges the instruction and accepts the destination as the place it
// led to, without a fault.
TEST(DriverCostStep, ReturnsBreaksTcallsAndIndirectJumpsEndTheWalkAtTheDestination) {
  const uint8_t stops[] = {0x6F, 0x7F, 0x0F, 0x01, 0xF1, 0x1F};
  for (uint8_t op : stops) {
    SCOPED_TRACE(testing::Message() << std::hex << int(op));
    Rig r;
    r.Put(0x0300, QvSndtClassify(op), QvSndtLength(op), 5);
    r.Put(uint16_t(0x0300 + QvSndtLength(op)), kQvSndtPlain, 1, 100);
    r.m->pc = 0x0300;
    QvSndDrvCostStep(r.m, 0x0520);  // no record there: nothing is walked from it
    EXPECT_EQ(r.m->cycles, 5u);
    EXPECT_EQ(r.m->pc, 0x0520);
    EXPECT_EQ(r.m->pathError, 0u);
  }
}

TEST(DriverCostStep, AnAddressWithoutARecordIsPathFaultOneAndOnlyTheFirstIsKept) {
  Rig r;
  r.Put(0x0300, kQvSndtPlain, 1, 2);
  r.m->pc = 0x0300;
  QvSndDrvCostStep(r.m, 0x0400);
  // The walk paid 2 for $0300 and then found nothing at $0301, which becomes the fault's origin.
  // The fault adds no cycle here, unlike a walk that fails at its very first address, which is
  // expected to cost one.
  EXPECT_EQ(r.m->cycles, 2u);
  // The position still moves to the destination after a fault, so the next step starts where the
  // driver really is.
  EXPECT_EQ(r.m->pc, 0x0400);
  EXPECT_EQ(r.m->pathError, 1u);
  EXPECT_EQ(r.m->pathFrom, 0x0301);
  EXPECT_EQ(r.m->pathTo, 0x0400);
  QvSndDrvCostStep(r.m, 0x0500);  // from $0400, which has no record either
  EXPECT_EQ(r.m->pc, 0x0500);
  EXPECT_EQ(r.m->pathError, 1u);
  EXPECT_EQ(r.m->pathFrom, 0x0301);
  EXPECT_EQ(r.m->pathTo, 0x0400);
}

TEST(DriverCostStep, ALoopThatNeverReachesTheDestinationStopsAfter20001Instructions) {
  Rig r;
  r.HookSteps();
  // Only the count is needed; logging would build 20001 strings.
  r.logSteps = false;
  r.Put(0x0300, kQvSndtFollow, 3, 3, 0, 0x0300);  // JMP to itself
  r.m->pc = 0x0300;
  QvSndDrvCostStep(r.m, 0x0400);
  EXPECT_EQ(r.steps, 20001);
  // 20001 passes of 3 cycles each. The limit turns an endless walk into path fault 1, with the
  // looping address as its origin.
  EXPECT_EQ(r.m->cycles, 60003u);
  EXPECT_EQ(r.m->pc, 0x0400);
  EXPECT_EQ(r.m->pathError, 1u);
  EXPECT_EQ(r.m->pathFrom, 0x0300);
  EXPECT_EQ(r.m->pathTo, 0x0400);
}

TEST(DriverCostStep, WithoutRecordsOnlyThePositionMoves) {
  Rig r;
  r.m->costRecords = nullptr;
  // A marker value: the log below shows it unchanged, since without records there is no cycle to
  // stamp an access with. The operations and the RAM store still take place.
  r.m->accessCycle = 77;
  r.m->cycles = 10;
  QvSndDrvCostStep(r.m, 0x0400);
  EXPECT_EQ(r.m->pc, 0x0400);
  EXPECT_EQ(r.m->cycles, 10u);
  QvSndDrvPortWrite(r.m, 0x0500, 1, 0x22);
  QvSndDrvRamWrite(r.m, 0x0502, 0x0010, 0x33);
  EXPECT_EQ(r.m->pc, 0x0502);
  EXPECT_EQ(r.m->instrPc, 0x0502);
  EXPECT_EQ(r.m->cycles, 10u);
  EXPECT_EQ(r.log, (Log{"portWrite 1 22 @77", "ramWrite 0010 33 @77"}));
  EXPECT_EQ(r.m->ram[0x0010], 0x33);
  EXPECT_EQ(r.m->pathError, 0u);
}

// ---- Charge -------------------------------------------------------------------

TEST(DriverCharge, YieldsWhileTheCyclesAreAtOrPastTheBudget) {
  // With budget 10, a count of 9 goes straight on, while 10 and 11 yield. The first yield leaves
  // the budget as it was, so the check must be repeated; the second lifts it to 110 and the charge
  // proceeds.
  const struct {
    uint64_t cycles, budget;
    int yields;
  } cases[] = {{9, 10, 0}, {10, 10, 2}, {11, 10, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cycles);
    Rig r;
    r.HookYield(2);  // the second yield raises the budget
    r.Put(0x0300, kQvSndtPlain, 1, 3);
    r.m->cycles = c.cycles;
    r.m->budget = c.budget;
    QvSndDrvCharge(r.m, 0x0300, 0);
    EXPECT_EQ(r.yields, c.yields);
    EXPECT_EQ(r.m->cycles, c.cycles + 3);
  }
}

TEST(DriverCharge, WithoutAYieldFunctionASpentBudgetDoesNotStopTheCharge) {
  Rig r;
  r.Put(0x0300, kQvSndtBranch, 2, 2, 4, 0x0310);
  // Any count is at or past 0, so a charge that insisted on waiting would never return. The last
  // argument picks the branch cost: 4 taken, then 2 not taken.
  r.m->budget = 0;
  QvSndDrvCharge(r.m, 0x0300, 1);
  QvSndDrvCharge(r.m, 0x0300, 0);
  EXPECT_EQ(r.m->cycles, 6u);
}

TEST(DriverCharge, YieldThenTheJoinAtTheMainLoopHeadThenTheStepHookWithTheNewCycles) {
  Rig r;
  r.HookYield(1);
  r.HookJoin(1000);
  r.HookSteps();
  r.Put(0x0299, kQvSndtPlain, 2, 3);
  r.Put(0x0298, kQvSndtPlain, 1, 2);
  r.m->cycles = 5;
  r.m->budget = 5;
  // At 5 of 5 the charge yields once, lifting the budget to 105. The join then adds 1000, the step
  // hook sees 1005, and the 3 cycles bring 1008. The join has overshot the new budget, yet no
  // second yield follows: the budget is checked before the join, not again after it.
  QvSndDrvCharge(r.m, 0x0299, 0);
  EXPECT_EQ(r.log, (Log{"yield", "join", "step 0299 1005"}));
  EXPECT_EQ(r.m->cycles, 1008u);
  r.log.clear();
  // Needed before charging again: 1008 is past the budget of 105 and the rig's single raise is
  // used up, so the next charge would yield forever.
  r.m->budget = ~uint64_t(0);
  QvSndDrvCharge(r.m, 0x0298, 0);  // not the head: no join
  EXPECT_EQ(r.log, (Log{"step 0298 1008"}));
  // At the loop head a missing join function is simply skipped: 1008 + 2 + 3 = 1013.
  r.m->joinFn = nullptr;
  QvSndDrvCharge(r.m, 0x0299, 0);
  EXPECT_EQ(r.m->cycles, 1013u);
}

// ---- Accesses -----------------------------------------------------------------

TEST(DriverAccess, AStoreToPortZeroIsStampedAtItsWriteCycle) {
  Rig r;
  r.Put(0x02FE, kQvSndtPlain, 2, 2);
  QvSndtCost& c = r.Put(0x0300, kQvSndtPlain, 2, 4);  // MOV $F4,A
  // The store also reads the port a cycle earlier. The stamp must come from the write at cycle 3,
  // giving 102 + 3 + 1 = 106; taking this read would give 105.
  Io(c, 2, 0xF4, 0);
  Io(c, 3, 0xF4, 1);
  Write(c, 3);
  r.m->pc = 0x02FE;
  r.m->cycles = 100;
  QvSndDrvPortWrite(r.m, 0x0300, 0, 0xAA);
  EXPECT_EQ(r.m->instrStart, 102u);
  EXPECT_EQ(r.m->instrPc, 0x0300);
  EXPECT_EQ(r.m->cycles, 106u);
  EXPECT_EQ(r.m->pc, 0x0302);
  EXPECT_EQ(r.log, (Log{"portWrite 0 AA @106"}));
}

TEST(DriverAccess, ASixteenBitReadOfPortsTwoAndThreeStampsBothReads) {
  Rig r;
  QvSndtCost& c = r.Put(0x0300, kQvSndtPlain, 2, 5);  // MOVW YA,$F6
  Io(c, 2, 0xF6, 0);
  Io(c, 4, 0xF7, 0);
  r.m->pc = 0x0300;
  r.m->cycles = 40;
  EXPECT_EQ(QvSndDrvPortRead(r.m, 0x0300, 2), 0x42);
  // The second half takes no address, because it belongs to the instruction already charged. Its
  // stamp counts from the same start, 40 + 4 + 1 = 45, and the total stays at 45.
  EXPECT_EQ(QvSndDrvPortReadNext(r.m, 3), 0x43);
  EXPECT_EQ(r.log, (Log{"portRead 2 @43", "portRead 3 @45"}));
  EXPECT_EQ(r.m->cycles, 45u);
  EXPECT_EQ(r.m->pc, 0x0302);
}

TEST(DriverAccess, ASixteenBitWriteTakesTheFirstAccessOfTheRightDirection) {
  Rig r;
  QvSndtCost& c = r.Put(0x0300, kQvSndtPlain, 2, 5);  // MOVW $F4,YA
  Io(c, 2, 0xF4, 0);
  Io(c, 3, 0xF4, 1);
  Io(c, 4, 0xF5, 1);
  r.m->pc = 0x0300;
  QvSndDrvPortWrite(r.m, 0x0300, 0, 0x01);
  QvSndDrvPortWriteNext(r.m, 1, 0x02);
  EXPECT_EQ(r.log, (Log{"portWrite 0 01 @4", "portWrite 1 02 @5"}));
  EXPECT_EQ(r.m->pathError, 0u);
}

// One access each: the register entry placed in the record, the call that must find it, and the
// log expected from it. The call also checks the value returned by reads.
struct PrimitiveCase {
  const char* what;
  uint8_t ioCycle, ioReg, ioWrite;
  std::function<void(QvSoundMachine*)> call;
  Log log;
};

TEST(DriverAccess, EachPrimitiveStampsItsRegisterAndCallsItsOperation) {
  const PrimitiveCase cases[] = {
      {"control", 4, 0xF1, 1, [](QvSoundMachine* m) { QvSndDrvControlWrite(m, 0x0300, 0xF1, 0x80); },
       {"controlWrite F1 80 @5"}},
      {"dsp read", 3, 0xF3, 0, [](QvSoundMachine* m) { EXPECT_EQ(QvSndDrvDspRead(m, 0x0300, 0x85), 0x85); },
       {"dspRead 05 @4"}},
      {"dsp write", 4, 0xF3, 1, [](QvSoundMachine* m) { QvSndDrvDspWrite(m, 0x0300, 0x6C, 0x20); },
       {"dspWrite 6C 20 @5"}},
      {"dsp write above $7F", 4, 0xF3, 1, [](QvSoundMachine* m) { QvSndDrvDspWrite(m, 0x0300, 0x8C, 0x20); }, {}},
      {"port read", 2, 0xF5, 0, [](QvSoundMachine* m) { EXPECT_EQ(QvSndDrvPortRead(m, 0x0300, 1), 0x41); },
       {"portRead 1 @3"}},
      {"port write", 3, 0xF7, 1, [](QvSoundMachine* m) { QvSndDrvPortWrite(m, 0x0300, 3, 0x11); },
       {"portWrite 3 11 @4"}},
      {"timer read", 2, 0xFE, 0, [](QvSoundMachine* m) { EXPECT_EQ(QvSndDrvTimerRead(m, 0x0300, 1), 2); },
       {"timerRead 1 @3"}},
  };
  for (const PrimitiveCase& c : cases) {
    SCOPED_TRACE(c.what);
    Rig r;
    QvSndtCost& rec = r.Put(0x0300, kQvSndtPlain, 2, 6);
    // A lookup that took the first entry without comparing registers would stamp 2 here.
    Io(rec, 1, 0xF2, 0);  // another register first
    Io(rec, c.ioCycle, c.ioReg, c.ioWrite);
    r.m->pc = 0x0300;
    c.call(r.m);
    // A DSP write to $8C expects an empty log, so the operation is not called, yet the checks
    // below still require its stamp and its cycles. A DSP read of $85 does reach the operation, as
    // $05.
    EXPECT_EQ(r.log, c.log);
    EXPECT_EQ(r.m->accessCycle, uint64_t(c.ioCycle) + 1);
    EXPECT_EQ(r.m->cycles, 6u);
    EXPECT_EQ(r.m->pathError, 0u);
  }
}

// The instruction starts at 10 and lasts 8 cycles. Write n is stamped at 10 + its cycle + 1, so
// cycle 4 gives 15; an n outside the list, negative included, falls back to the end of the
// instruction, 18.
TEST(DriverAccess, RamWritesAreStampedAtTheirWriteCycleOrElseAtTheLastCycle) {
  const struct {
    const char* what;
    std::vector<uint8_t> writes;
    int n;
    uint64_t stamp;
  } cases[] = {
      {"first write", {4, 5}, 0, 10 + 5},
      {"second write", {4, 5}, 1, 10 + 6},
      {"fewer writes", {4, 5}, 2, 10 + 8},
      {"no writes", {}, 0, 10 + 8},
      {"negative n", {4}, -1, 10 + 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Rig r;
    QvSndtCost& rec = r.Put(0x0300, kQvSndtPlain, 3, 8);
    for (uint8_t w : c.writes) Write(rec, w);
    r.m->pc = 0x0300;
    r.m->cycles = 10;
    // Must come first: it charges the instruction and notes its start, from which the access that
    // follows is stamped.
    QvSndDrvIoInstr(r.m, 0x0300);
    QvSndDrvRamWriteAccess(r.m, c.n);
    EXPECT_EQ(r.m->accessCycle, c.stamp);
  }
  Rig r;
  QvSndtCost& rec = r.Put(0x0300, kQvSndtPlain, 3, 5);
  Write(rec, 4);
  r.m->pc = 0x0300;
  r.m->ram[0x1234] = 0x11;
  // The operation runs before the store: it still sees the old byte.
  r.m->ops.ramWrite = [](void* c, uint16_t a, uint8_t v) {
    Rig* self = Rig::Self(c);
    self->Say("ramWrite %04X %02X over %02X", a, v, self->m->ram[a]);
  };
  QvSndDrvRamWrite(r.m, 0x0300, 0x1234, 0x56);
  EXPECT_EQ(r.log, (Log{"ramWrite 1234 56 over 11 @5"}));
  EXPECT_EQ(r.m->ram[0x1234], 0x56);
}

TEST(DriverAccess, AnAccessTheRecordDoesNotHoldIsPathFaultTwoAndKeepsTheStamp) {
  Rig r;
  QvSndtCost& a = r.Put(0x0300, kQvSndtPlain, 2, 4);
  Io(a, 2, 0xF3, 0);  // a read of $F3, not the write
  r.Put(0x0302, kQvSndtPlain, 2, 4);
  r.m->pc = 0x0300;
  // A marker that no cycle of this short run could produce, so an untouched stamp is recognisable.
  // The write itself still reaches the operation, carrying the old stamp.
  r.m->accessCycle = 777;
  QvSndDrvDspWrite(r.m, 0x0300, 0x10, 0x01);
  EXPECT_EQ(r.m->accessCycle, 777u);
  EXPECT_EQ(r.m->pathError, 2u);
  EXPECT_EQ(r.m->pathFrom, 0x0300);
  // For this fault the destination field holds the register's address, not a code address.
  EXPECT_EQ(r.m->pathTo, 0x00F3);
  EXPECT_EQ(r.log, (Log{"dspWrite 10 01 @777"}));
  // Timer 2 reads $FF, which this record lacks too; had the fault been replaced, it would name
  // $0302 and $00FF.
  QvSndDrvTimerRead(r.m, 0x0302, 2);  // a second fault is not kept
  EXPECT_EQ(r.m->pathFrom, 0x0300);
  EXPECT_EQ(r.m->pathTo, 0x00F3);
}

// A driver that loops over code its table does not hold still spends a cycle
// a step, so its run reaches the budget and yields instead of spinning.
TEST(DriverCostStep, AWalkOverCodeWithoutRecordsStillReachesTheBudget) {
  Rig r;
  // The rig's own yield hook raises by 100 and only once; this one adds 6 at each yield, so the
  // number of yields measures how often the budget was reached.
  struct Raise {
    QvSoundMachine* m;
    int yields;
  } raise{r.m, 0};
  r.m->budget = 6;
  r.m->yieldCtx = &raise;
  r.m->yieldFn = [](void* c) {
    auto* x = static_cast<Raise*>(c);
    x->yields++;
    x->m->budget += 6;  // the next run
  };
  r.m->pc = 0x0200;
  for (int i = 0; i < 4; i++) {
    QvSndDrvCostStep(r.m, 0x0300);  // neither address has a record
    QvSndDrvCostStep(r.m, 0x0200);
  }
  // Four rounds of two failing walks at one cycle each. The yield at 6 lifts the budget to 12,
  // which the remaining two cycles don't reach.
  EXPECT_EQ(r.m->cycles, 8u);
  EXPECT_EQ(raise.yields, 1);  // at cycle 6, before the seventh step's cycle
  EXPECT_EQ(r.m->pathError, 1u);
  EXPECT_EQ(r.m->pathFrom, 0x0200);
}

TEST(DriverAccess, AnEarlierWalkFaultIsKeptOverAnAccessFault) {
  Rig r;
  // The record lists no access, so the port read would raise fault 2 as well if the walk's fault
  // were not already held.
  r.Put(0x0300, kQvSndtPlain, 2, 4);
  r.m->pc = 0x0200;  // no record: fault 1
  QvSndDrvPortRead(r.m, 0x0300, 0);
  EXPECT_EQ(r.m->pathError, 1u);
  EXPECT_EQ(r.m->pathFrom, 0x0200);
  EXPECT_EQ(r.m->pathTo, 0x0300);
  EXPECT_EQ(r.m->cycles, 5u);  // the failed walk's cycle, then the accessing instruction
}

// The position already equals the address, so there is no walk and no path fault. Start and
// address are still noted, but without a length the position can't move past the instruction.
TEST(DriverAccess, AnInstructionWithoutARecordIsNotCharged) {
  Rig r;
  r.m->pc = 0x0300;
  r.m->cycles = 9;
  QvSndDrvIoInstr(r.m, 0x0300);
  EXPECT_EQ(r.m->pc, 0x0300);
  EXPECT_EQ(r.m->instrPc, 0x0300);
  EXPECT_EQ(r.m->instrStart, 9u);
  EXPECT_EQ(r.m->cycles, 9u);
}

}  // namespace
