// The op cost count of a location's init runs: every op but the return is
// charged to the load's cycle total and to the init-run total, while the
// count is on and a ROM is present.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "field/field_sound_hooks.h"
#include "field/field_state.h"
#include "field/sound_ops.h"
#include "field/vm.h"
#include "field/wram.h"
#include "oracle/load_cycles.h"
#include "support/synthetic_script.h"
#include "support/temp_files.h"

namespace {

struct StateFree {
  void operator()(QvFieldState* s) const { QvFieldStateFree(s); }
};
using State = std::unique_ptr<QvFieldState, StateFree>;

State Make(const QvTestScript& sc) {
  const std::vector<uint8_t> b = sc.Bytes();
  return State(QvFieldStateCreate(nullptr, b.data(), int32_t(b.size()), nullptr));
}

uint8_t g_rom[0x10000];

struct CostCall {
  int32_t offset;
  int object;
  uint8_t op;
};

// The cost model's stand-in: ten cycles per unit of the op byte, or a flat
// amount when set; every call is recorded.
struct CostModel {
  std::vector<CostCall> calls;
  int64_t flat = -1;
};
CostModel g_model;

int64_t ModelCost(void*, const uint8_t* rom, int32_t romLen, QvWram*, const uint8_t* code, int32_t codeLen,
                  int32_t offset, int object, const char** note) {
  EXPECT_EQ(rom, g_rom);
  EXPECT_EQ(romLen, int32_t(sizeof g_rom));
  const uint8_t op = offset >= 0 && offset < codeLen ? code[offset] : 0;
  g_model.calls.push_back({offset, object, op});
  *note = op == 0x01 ? "stepped over" : "ran";
  return g_model.flat >= 0 ? g_model.flat : 10 * int64_t(op);
}

int64_t Charge(uint8_t op) { return 10 * int64_t(op) + 152; }

class OpCost : public testing::Test {
 protected:
  QvTestNotes notes;

  void SetUp() override {
    QvFieldEngineReset();
    QvVmRoutesDefaults(QvVmRoutesGet());
    QvVmTraceTestReset();
    QvLoadCyclesReset();
    g_model = CostModel{};
    Hooks(true);
    QvFieldRomSet(g_rom, sizeof g_rom);
    QvFieldInitCostEnable(1);
  }
  void TearDown() override {
    QvFieldInitCostEnable(0);
    QvFieldInitSoundDefer(0);
    QvFieldRomSet(nullptr, 0);
    QvLoadCyclesReset();
  }
  static void Hooks(bool model) {
    QvFieldEngineHooks h{};
    if (model) h.eventOpCost = ModelCost;
    h.soundRun = QvFieldSoundOpRun;
    h.soundInit = QvFieldSoundOpInit;
    QvFieldEngineHooksSet(&h);
  }
  // Object 0: $01, $E8 05, $ED, the halt; object 1: $01 $01 and the return;
  // object 0's function 1: $01 and the return.
  struct Script {
    QvTestScript sc{2};
    int32_t a0 = 0, a1 = 0, f1 = 0;
    Script() {
      a0 = sc.Func(0, 0);
      sc.Ops({0x01, 0xE8, 0x05, 0xED, 0xB2});
      a1 = sc.Func(1, 0);
      sc.Ops({0x01, 0x01, 0x00});
      f1 = sc.Func(0, 1);
      sc.Ops({0x01, 0x00});
    }
  };
  static int64_t ScriptCharge() {
    return Charge(0x01) + Charge(0xE8) + Charge(0xED) + Charge(0xB2) + 2 * Charge(0x01) + Charge(0x01);
  }
};

TEST_F(OpCost, EveryInitOpButTheReturnIsChargedToTheLoadAndTheInitRun) {
  Script sc;
  QvLoadCyclesAdd(1000);
  State s = Make(sc.sc);
  ASSERT_NE(s, nullptr);
  // The init runs in object order, the halt that ends one included; no call
  // for a return.
  ASSERT_GE(g_model.calls.size(), 6u);
  const std::vector<std::vector<int32_t>> want = {{sc.a0, 0, 0x01},     {sc.a0 + 1, 0, 0xE8}, {sc.a0 + 3, 0, 0xED},
                                                  {sc.a0 + 4, 0, 0xB2}, {sc.a1, 1, 0x01},     {sc.a1 + 1, 1, 0x01}};
  for (size_t k = 0; k < want.size(); k++) {
    EXPECT_EQ(g_model.calls[k].offset, want[k][0]) << k;
    EXPECT_EQ(g_model.calls[k].object, want[k][1]) << k;
    EXPECT_EQ(g_model.calls[k].op, want[k][2]) << k;
  }
  // Then the ops of object 0's function 1.
  for (size_t k = 6; k < g_model.calls.size(); k++) EXPECT_EQ(g_model.calls[k].offset, sc.f1) << k;
  int32_t count = 0;
  EXPECT_EQ(QvFieldInitOpCost(&count), ScriptCharge());
  EXPECT_EQ(count, 7);
  EXPECT_EQ(QvLoadCyclesTotal(), 1000 + ScriptCharge());
  EXPECT_STREQ(QvFieldInitCostNote(), "stepped over");  // the last counted op's
  // A slot-1 run after the creation (a battle's reload) is not the load's:
  // nothing more is charged.
  QvFieldSlot1Run(s.get(), "C0/0206");
  EXPECT_EQ(QvFieldInitOpCost(&count), ScriptCharge());
  EXPECT_EQ(count, 7);
  EXPECT_EQ(QvLoadCyclesTotal(), 1000 + ScriptCharge());
}

struct OffCase {
  const char* name;
  int enable;
  bool rom;
  bool model;
};

void PrintTo(const OffCase& c, std::ostream* os) { *os << c.name; }

class OpCostOff : public OpCost, public testing::WithParamInterface<OffCase> {};

TEST_P(OpCostOff, NothingIsCharged) {
  const OffCase& c = GetParam();
  QvFieldInitCostEnable(c.enable);
  if (!c.rom) QvFieldRomSet(nullptr, 0);
  Hooks(c.model);
  Script sc;
  QvLoadCyclesAdd(1000);
  State s = Make(sc.sc);
  int32_t count = -1;
  EXPECT_EQ(QvFieldInitOpCost(&count), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(QvLoadCyclesTotal(), 1000);
  EXPECT_EQ(QvFieldInitCostNote(), nullptr);
  // Only the slot-1 run's own sum may still ask the cost model.
  for (const CostCall& k : g_model.calls) EXPECT_EQ(k.offset, sc.f1);
}

INSTANTIATE_TEST_SUITE_P(Cases, OpCostOff,
                         testing::Values(OffCase{"countingOff", 0, true, true}, OffCase{"noRom", 1, false, true},
                                         OffCase{"noCostModel", 1, true, false}),
                         [](const testing::TestParamInfo<OffCase>& i) { return std::string(i.param.name); });

TEST_F(OpCost, ACreationStartsTheInitTotalsAgainWhileTheLoadTotalRunsOn) {
  Script sc;
  State s = Make(sc.sc);
  State t = Make(sc.sc);
  int32_t count = 0;
  EXPECT_EQ(QvFieldInitOpCost(&count), ScriptCharge());
  EXPECT_EQ(count, 7);
  EXPECT_EQ(QvLoadCyclesTake(), 2 * ScriptCharge());  // the load-cost model takes it
  EXPECT_EQ(QvLoadCyclesTotal(), 0);
}

TEST_F(OpCost, TheTraceIsLookedUpForEachCountedOp) {
  Script sc;
  State quiet = Make(sc.sc);
  EXPECT_EQ(notes.Count("opcost"), 0);
  {
    QvTestEnv on("QV_OPCOST_TRACE", "1");
    State s = Make(sc.sc);
    char line[64];
    snprintf(line, sizeof line, "opcost obj0 @%04X op E8 %ld\n", unsigned(sc.a0 + 1), long(Charge(0xE8)));
    EXPECT_EQ(notes.Count(line), 1) << notes.text;
    snprintf(line, sizeof line, "opcost obj1 @%04X op 01 %ld\n", unsigned(sc.a1 + 1), long(Charge(0x01)));
    EXPECT_EQ(notes.Count(line), 1) << notes.text;
    EXPECT_EQ(notes.Count("opcost "), 7);
  }
  QvTestEnv empty("QV_OPCOST_TRACE", "");
  State t = Make(sc.sc);
  EXPECT_EQ(notes.Count("opcost "), 7);  // set but empty: off again
}

TEST_F(OpCost, ADeferredPostIsStampedWithTheCyclesCountedUpToItsOp) {
  QvFieldSoundLog log{};
  const QvFieldSoundHooks h = QvFieldSoundLogHooks(&log);
  QvFieldSoundHooksSet(&h);
  QvFieldInitSoundDefer(1);
  g_model.flat = 100;
  QvLoadCyclesAdd(10000);
  QvTestScript sc(1);
  sc.Func(0, 0);
  sc.Ops({0x01, 0xE8, 0x05, 0x01, 0xEA, 0x03, 0x00});
  State s = Make(sc);
  ASSERT_EQ(QvFieldDeferredSoundCount(), 2);
  EXPECT_EQ(QvFieldDeferredSoundTime(0), 10000 + 2 * 252 - 2160);  // its own op is counted first
  EXPECT_EQ(QvFieldDeferredSoundTime(1), 10000 + 4 * 252 - 2160);
  int32_t count = 0;
  QvFieldInitOpCost(&count);
  EXPECT_EQ(count, 4);
}

}  // namespace
