#include "field/vm_ops.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "field/field_state.h"
#include "field/wram.h"
#include "support/synthetic_script.h"
#include "support/temp_files.h"

namespace {

// The length of every op with zero operands, row = high nibble. The ops with
// a computed length take their zero-operand form ($2E, $88, $F1, $FF: 2;
// $4E: a copy of 0 bytes, 4).
constexpr uint8_t kLengths[256] = {
    1, 1, 3, 3, 3, 3, 3, 3, 1, 1, 2, 2, 2, 2, 2, 1,   // 0_
    2, 2, 5, 6, 5, 5, 5, 1, 3, 2, 3, 1, 3, 1, 2, 2,   // 1_
    2, 4, 4, 3, 3, 2, 2, 3, 3, 2, 1, 1, 3, 2, 2, 3,   // 2_
    2, 2, 1, 2, 2, 2, 2, 2, 2, 2, 3, 2, 2, 3, 3, 2,   // 3_
    2, 2, 2, 2, 2, 3, 3, 2, 5, 5, 5, 6, 5, 5, 4, 3,   // 4_
    4, 3, 3, 4, 4, 2, 4, 1, 4, 4, 2, 3, 1, 3, 3, 3,   // 5_
    4, 3, 1, 3, 3, 3, 3, 3, 1, 3, 1, 3, 1, 1, 5, 3,   // 6_
    3, 2, 2, 2, 3, 2, 2, 2, 3, 1, 4, 5, 2, 2, 1, 2,   // 7_
    2, 2, 2, 3, 2, 1, 1, 2, 2, 2, 2, 3, 3, 5, 2, 2,   // 8_
    1, 1, 3, 1, 2, 2, 3, 3, 3, 3, 4, 1, 3, 3, 2, 2,   // 9_
    3, 3, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1,   // A_
    1, 1, 1, 1, 1, 2, 2, 3, 4, 1, 1, 2, 1, 1, 1, 1,   // B_
    3, 2, 2, 3, 3, 2, 1, 2, 2, 3, 2, 2, 4, 3, 3, 3,   // C_
    2, 2, 3, 2, 2, 3, 2, 3, 3, 7, 1, 1, 5, 5, 5, 5,   // D_
    5, 5, 5, 2, 8, 8, 5, 3, 2, 1, 2, 3, 4, 1, 1, 1,   // E_
    2, 2, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 2, 18, 2,  // F_
};

TEST(OpTable, EveryOpHasTheGamesLength) {
  for (int op = 0; op < 256; op++) {
    std::vector<uint8_t> code(32, 0);
    code[0] = uint8_t(op);
    EXPECT_EQ(QvVmOpLength(code.data(), int32_t(code.size()), 0), kLengths[op]) << "op " << op;
  }
}

TEST(OpTable, ATruncatedOpReadsItsMissingOperandsAsZero) {
  // $FF at the last byte: its sub-op reads 0, so it is 2 bytes long and
  // reaches past the code, which the interpreters catch.
  for (uint8_t op : {0xFF, 0x88, 0x2E, 0x4E, 0xF1}) {
    const uint8_t code[] = {0x01, op};
    EXPECT_EQ(QvVmOpLength(code, 2, 1), kLengths[op]) << int(op);
  }
}

// The table's own consistency: what an interpreter relies on when it looks
// an op up.
TEST(OpTable, RowsNameTheRoutesTheirPhasesNeed) {
  for (int op = 0; op < 256; op++) {
    const QvVmOpInfo* row = QvVmOpInfoGet(uint8_t(op));
    SCOPED_TRACE(op);
    if (row->phases & kQvVmPhasePort) {
      EXPECT_NE(row->port, nullptr);
      EXPECT_EQ(row->run, nullptr);  // a claimed op never reaches a route
      EXPECT_EQ(row->init, nullptr);
    }
    // $00 and the player-control ops are the interpreters' own cases.
    const bool inlineOp = op == 0x00 || (op >= 0xAF && op <= 0xB2);
    const bool runs = row->phases & (kQvVmPhaseRun | kQvVmPhaseShared);
    const bool inits = row->phases & kQvVmPhaseInit;
    EXPECT_EQ(row->run != nullptr, runs && !inlineOp);
    EXPECT_EQ(row->init != nullptr, inits && op != 0x00);
    EXPECT_EQ(row->name == nullptr, row->game == 0);
    if (row->phases == 0) {
      EXPECT_EQ(row->name, nullptr);
    }
  }
}

TEST(OpTable, NamesOfSomeOpsAndTheirGameRoutines) {
  struct Case {
    uint8_t op;
    const char* name;
    uint16_t game;
  };
  for (const Case& c : {Case{0x12, "brlocal", 0x62DE}, Case{0x69, "loc|=i8", 0x6BF7}, Case{0xFF, "screenmode", 0x3FAF},
                        Case{0x2E, "slot/blob", 0x4A4E}}) {
    const QvVmOpInfo* row = QvVmOpInfoGet(c.op);
    ASSERT_NE(row->name, nullptr);
    EXPECT_STREQ(row->name, c.name);
    EXPECT_EQ(row->game, c.game);
  }
  EXPECT_EQ(QvVmOpInfoGet(0x01)->name, nullptr);
}

// ---- Ops of families reached through the engine's hooks ----

struct StateFree {
  void operator()(QvFieldState* s) const { QvFieldStateFree(s); }
};
using State = std::unique_ptr<QvFieldState, StateFree>;

class FamilyOps : public testing::Test {
 protected:
  QvTestNotes notes;
  void SetUp() override {
    QvFieldEngineReset();
    QvVmRoutesDefaults(QvVmRoutesGet());
    QvVmTraceTestReset();
  }
  // Object 0 rests; object 1's main loop is the given ops, then a halt.
  static State Make(const std::vector<uint8_t>& ops, int32_t* at) {
    QvTestScript sc(2);
    sc.Func(0, 0);
    sc.Ops({0x00, 0xB2});
    sc.Func(1, 0);
    sc.Ops({0x00});
    *at = sc.Here();
    for (uint8_t b : ops) sc.Ops({b});
    sc.Ops({0xB2});
    const std::vector<uint8_t> b = sc.Bytes();
    return State(QvFieldStateCreate(nullptr, b.data(), int32_t(b.size()), nullptr));
  }
};

struct HookCall {
  int n = -1;
  int32_t at = -1, len = -1;
  int calls = 0;
};

TEST_F(FamilyOps, TheirHooksRunThemInBothPhases) {
  static HookCall run, init;
  run = HookCall{};
  init = HookCall{};
  QvFieldEngineHooks h{};
  h.user = &run;
  h.partyRun = [](void* user, QvFieldState* s, int n, int32_t at, int32_t len) {
    HookCall* c = static_cast<HookCall*>(user);
    *c = HookCall{n, at, len, c->calls + 1};
    s->vm[n].ip = at;  // waits on the op
    return kQvVmYield;
  };
  h.partyInit = [](void*, QvFieldState*, int n, int32_t at, int32_t len, int32_t* next) {
    init = HookCall{n, at, len, init.calls + 1};
    *next = at + len;
    return 1;
  };
  QvFieldEngineHooksSet(&h);
  // Object 1's function 0 holds the op before its stop, so the init phase
  // meets it; the main loop meets it again.
  QvTestScript sc(2);
  sc.Func(0, 0);
  sc.Ops({0x00, 0xB2});
  sc.Func(1, 0);
  const int32_t first = sc.Ops({0xCF, 0x03, 0x04});
  const int32_t main = sc.Ops({0x00});
  sc.Ops({0xCB, 0x02, 0xB2});
  const std::vector<uint8_t> b = sc.Bytes();
  State s(QvFieldStateCreate(nullptr, b.data(), int32_t(b.size()), nullptr));
  ASSERT_TRUE(s);
  EXPECT_EQ(init.calls, 1);
  EXPECT_EQ(init.n, 1);
  EXPECT_EQ(init.at, first);
  EXPECT_EQ(init.len, 3);
  ASSERT_EQ(s->vm[1].ip, main + 1);
  EXPECT_EQ(QvVmStep(s.get(), 1), kQvVmYield);
  EXPECT_EQ(run.calls, 1);
  EXPECT_EQ(run.at, main + 1);
  EXPECT_EQ(run.len, 2);
  EXPECT_EQ(s->vm[1].ip, main + 1);
  EXPECT_EQ(notes.text.find("party and inventory ops NOT PORTED"), std::string::npos);
  QvFieldEngineHooksSet(nullptr);
}

}  // namespace
