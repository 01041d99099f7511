// Tile copies $E4 and $E5, the scroll wait $E7, the brightness ops $F0, $F2,
// $F3 and the scene and screen requests of $FF.
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "field/field_state.h"
#include "field/field_tick.h"
#include "field/vm.h"
#include "field/vm_ops.h"
#include "field/vm_requests.h"
#include "field/wram.h"
#include "support/op_run.h"
#include "support/synthetic_script.h"
#include "support/temp_files.h"

namespace {

// What the region-copy and wipe hooks saw.
struct HookLog {
  int copies = 0;
  std::array<uint8_t, 8> copyBytes{};  // $013E-$0145 at the copy
  std::vector<int> wipes;
  // With the default 0 the first call already reports finished, because one logged wipe is >= 0.
  int wipeDoneAfter = 0;  // the wipe reports finished from this call on (1-based)
};
// The hooks ignore their context pointer and write here instead, so SetUp has to clear it or the
// counts of one test would run into the next.
HookLog g_log;

// Reads the parameter bytes at the moment of the call, which shows that the op had stored its
// operands before it asked for the copy.
void RegionCopy(void*, QvWram* w) {
  g_log.copies++;
  for (uint32_t k = 0; k < 8; k++) g_log.copyBytes[k] = QvWramRead8(w, 0x7E013E + k);
}

// Logs first and compares after, so the current call counts: with wipeDoneAfter at 2 the first
// call returns 0 and the second 1.
int WipeStep(void*, QvFieldState*, int wipe) {
  g_log.wipes.push_back(wipe);
  return int(g_log.wipes.size()) >= g_log.wipeDoneAfter ? 1 : 0;
}

// Resets the engine, the routes, the trace and the tick values, which outlive a single script run.
// The hooks are left out on purpose: a test that does not call Hooks() gets the engine's own
// region copy and wipe.
class ScreenOps : public testing::Test {
 protected:
  QvTestNotes notes;
  void SetUp() override {
    QvFieldEngineReset();
    QvVmRoutesDefaults(QvVmRoutesGet());
    QvVmTraceTestReset();
    QvFieldTickTestReset();
    g_log = HookLog{};
  }
  static void Hooks() {
    QvFieldEngineHooks h{};
    h.regionCopy = RegionCopy;
    h.wipeStep = WipeStep;
    QvFieldEngineHooksSet(&h);
  }
};

// ---- $E4, $E5 ----

TEST_F(ScreenOps, TileCopyRunsAtOnceAndQueuesTheCopyForTheRenderer) {
  Hooks();
  QvTestOpRun t({0xE4, 1, 2, 3, 4, 5, 6, 7, 0xB2});
  ASSERT_TRUE(t.s);
  // $E4 carries seven operands for $013E-$0144, so this marker in the eighth byte has to survive
  // the op.
  t.Set(0x7E0145, 0xAA);
  // Step gives 1 when the op ends the object's frame, even if the ip has moved on, and 0 when the
  // next op may follow in the same frame.
  EXPECT_EQ(t.Step(), 1);
  EXPECT_EQ(t.Ip(), t.at + 8);
  t.ExpectBytes(0x7E013E, {1, 2, 3, 4, 5, 6, 7, 0xAA});
  // The word points at the op's last operand, at + 7. It is counted from before the function table
  // while the ip is counted from behind it, hence the added tableSize.
  EXPECT_EQ(t.Ram16(0x7E01C7), uint16_t(t.at + int32_t(t.s->tableSize) + 7));
  EXPECT_EQ(g_log.copies, 1);
  EXPECT_EQ(g_log.copyBytes, (std::array<uint8_t, 8>{1, 2, 3, 4, 5, 6, 7, 0xAA}));
  ASSERT_EQ(t.s->tileCopyCount, 1);
  for (int k = 0; k < 7; k++) EXPECT_EQ(t.s->tileCopyQueue[0].params[k], k + 1);
  EXPECT_EQ(t.s->tileCopyQueue[0].zero, 0);
  EXPECT_EQ(notes.Count("region copy"), 0);
}

// The values 100 + i mark the records, so an overwritten or shifted entry would show. A full queue
// costs the renderer's record but not the copy in work RAM.
TEST_F(ScreenOps, TileCopyWithAFullQueueStillCopiesAndDropsTheRecord) {
  Hooks();
  QvTestOpRun t({0xE4, 1, 2, 3, 4, 5, 6, 7, 0xB2});
  ASSERT_TRUE(t.s);
  for (int i = 0; i < kQvFieldTileCopyMax; i++) t.s->tileCopyQueue[i].params[0] = 100 + i;
  t.s->tileCopyCount = kQvFieldTileCopyMax;
  EXPECT_EQ(t.Step(), 1);
  EXPECT_EQ(g_log.copies, 1);
  EXPECT_EQ(t.s->tileCopyCount, kQvFieldTileCopyMax);
  for (int i = 0; i < kQvFieldTileCopyMax; i++) EXPECT_EQ(t.s->tileCopyQueue[i].params[0], 100 + i);
}

TEST_F(ScreenOps, TileCopyWithoutAHookRunsTheMapsRegionCopy) {
  // BG1 mask: the cell at (1, 2) is copied to (5, 6).
  QvTestOpRun t({0xE4, 1, 2, 1, 2, 5, 6, 1, 0xB2});
  ASSERT_TRUE(t.s);
  t.Set(0x7E1D1E, 63);
  t.Set(0x7E1D1F, 63);
  // A cell lies at $7E3000 + y * 256 + x, so (1, 2) is $7E3201 and its copy at (5, 6) is $7E3605.
  t.Set(0x7E3000 + 2 * 256 + 1, 0x5A);
  EXPECT_EQ(t.Step(), 1);
  EXPECT_EQ(t.Ram(0x7E3000 + 6 * 256 + 5), 0x5A);
  EXPECT_EQ(t.s->tileCopyCount, 1);
  EXPECT_EQ(notes.text.find("NOT PORTED"), std::string::npos);
}

// Creating the field state already runs the ops up to the first $00, so the copy and its queue
// record exist before a step is taken.
TEST_F(ScreenOps, TileCopyHasItsMeaningInTheInitPhase) {
  Hooks();
  QvTestScript sc(1);
  sc.Func(0, 0);
  sc.Ops({0xE4, 9, 8, 7, 6, 5, 4, 3, 0x00, 0xB2});
  const std::vector<uint8_t> b = sc.Bytes();
  QvFieldState* s = QvFieldStateCreate(nullptr, b.data(), int32_t(b.size()), nullptr);
  ASSERT_TRUE(s);
  EXPECT_EQ(g_log.copies, 1);
  EXPECT_EQ(QvWramRead8(s->wram, 0x7E013E), 9);
  EXPECT_EQ(QvWramRead8(s->wram, 0x7E0144), 3);
  ASSERT_EQ(s->tileCopyCount, 1);
  EXPECT_EQ(s->tileCopyQueue[0].params[6], 3);
  EXPECT_EQ(s->vm[0].ip, 1 + 9);  // the init run went on to the $00
  QvFieldStateFree(s);
}

// $E5 stores its operands like $E4 but calls no copy and queues no record. It sets bit 5 of $0117
// instead, and the other bits stay: 0x81 becomes 0xA1.
TEST_F(ScreenOps, CopyRequestLeavesTheCopyToTheTransfer) {
  Hooks();
  QvTestOpRun t({0xE5, 1, 2, 3, 4, 5, 6, 0x0F, 0xB2});
  ASSERT_TRUE(t.s);
  t.Set(0x7E0117, 0x81);
  // A marker in the word that $E4 writes; $E5 has to leave it as it is.
  t.Set16(0x7E01C7, 0xBEEF);
  EXPECT_EQ(t.Step(), 1);
  EXPECT_EQ(t.Ip(), t.at + 8);
  // Unlike $E4, this op also writes $0145: here 0x07 beside a last operand of 0x0F.
  t.ExpectBytes(0x7E013E, {1, 2, 3, 4, 5, 6, 0x0F, 0x07});
  EXPECT_EQ(t.Ram(0x7E0117), 0xA1);
  EXPECT_EQ(t.Ram16(0x7E01C7), 0xBEEF);
  EXPECT_EQ(g_log.copies, 0);
  EXPECT_EQ(t.s->tileCopyCount, 0);
}

// Without work RAM both handlers return 0 and leave the result untouched, which the 0xAAAA in next
// proves. Both get both opcodes, so the refusal does not hang on the opcode alone.
TEST(ScreenHandlers, TileCopiesWithoutAWorkRamAreLeft) {
  for (uint8_t op : {uint8_t(0xE4), uint8_t(0xE5)}) {
    SCOPED_TRACE(op);
    const uint8_t script[8] = {op, 1, 2, 3, 4, 5, 6, 7};
    const QvVmPortCall c{nullptr, nullptr, 0, script, 8, 0, 0, 0};
    QvVmPortResult out{0xAAAA, 7, 7};
    EXPECT_EQ(QvVmPortTileCopyOp(&c, &out) + QvVmPortCopyRequestOp(&c, &out), 0);
    EXPECT_EQ(out.next, 0xAAAAu);
  }
}

// ---- $E7 ----

TEST_F(ScreenOps, ScrollWaitStartsWaitsAndGoesOnAtTheArrival) {
  // $1D00 carries the state of the scroll: 0 lets the op start it, 1 keeps the op waiting and 2
  // lets it go on.
  QvTestOpRun t({0xE7, 0x81, 0x10, 0xB2});
  ASSERT_TRUE(t.s);
  QvFieldState* s = t.s;
  t.Set(0x7E1D00, 0);
  t.Set(0x7E1D01, 0x55);
  t.Set(0x7E011F, 1);
  s->controlFlag = 1;
  EXPECT_EQ(t.Step(), 1);
  EXPECT_EQ(t.Ip(), t.at);
  EXPECT_EQ(t.Ram(0x7E1D02), 0x02);  // 2 x $81 in eight bits
  EXPECT_EQ(t.Ram(0x7E1D03), 0x20);
  // The start writes a whole word, so the 0x55 put into $1D01 is gone.
  EXPECT_EQ(t.Ram16(0x7E1D00), 1);
  EXPECT_EQ(t.Ram(0x7E011F), 0);
  // Player control is held twice, in $011F and in the field state, and the two have to be cleared
  // together.
  EXPECT_EQ(s->controlFlag, 0);

  const std::vector<uint8_t> before = t.Image();
  EXPECT_EQ(t.Step(), 1);  // the camera is on its way
  EXPECT_EQ(t.Ip(), t.at);
  EXPECT_TRUE(t.Image() == before);

  t.Set(0x7E1D00, 2);  // arrived
  t.Set(0x7E1D01, 0x33);
  EXPECT_EQ(t.Step(), 0);
  EXPECT_EQ(t.Ip(), t.at + 3);
  // The arrival clears just the low byte, in contrast to the word written at the start, so 0x33
  // stays in $1D01.
  EXPECT_EQ(t.Ram(0x7E1D00), 0);
  EXPECT_EQ(t.Ram(0x7E1D01), 0x33);
}

// ---- $F0, $F2, $F3 ----

TEST_F(ScreenOps, FadeWithADelayStartsTheTicksFade) {
  // The high digit of the operand is the target brightness and the low digit the delay: 0x83 fades
  // to 8 with a delay of 3.
  QvTestOpRun t({0xF0, 0x83, 0xB2});
  ASSERT_TRUE(t.s);
  QvFieldState* s = t.s;
  t.Set(0x7E0118, 0x04);
  t.Set(0x7E0119, 0x0F);
  EXPECT_EQ(t.Step(), 1);
  EXPECT_EQ(t.Ip(), t.at + 2);
  // Bit 1 marks the running fade and joins the bits already there: 0x04 becomes 0x06. The
  // brightness in $0119 is left to the tick.
  t.ExpectBytes(0x7E0118, {0x06, 0x0F});
  // Target, delay and the count that starts out equal to the delay.
  t.ExpectBytes(0x7E011B, {0x08, 0x03, 0x03});
  // The live brightness is still 15 while initBrightness already holds the target of the fade.
  EXPECT_EQ(s->brightness, 15);
  EXPECT_EQ(s->initBrightness, 8);
}

TEST_F(ScreenOps, FadeWithoutADelaySetsTheBrightnessAtOnce) {
  QvTestOpRun t({0xF0, 0x50, 0xB2});
  ASSERT_TRUE(t.s);
  QvFieldState* s = t.s;
  t.Set(0x7E0118, 0x04);
  // Markers in the three fade bytes: a delay of 0 must not touch them, nor set the fade bit in
  // $0118.
  t.Set(0x7E011B, 0xEE);
  t.Set(0x7E011C, 0xEE);
  t.Set(0x7E011D, 0xEE);
  EXPECT_EQ(t.Step(), 1);
  EXPECT_EQ(t.Ip(), t.at + 2);
  t.ExpectBytes(0x7E0118, {0x04, 0x05});
  t.ExpectBytes(0x7E011B, {0xEE, 0xEE, 0xEE});
  EXPECT_EQ(s->brightness, 5);
  EXPECT_EQ(QvFieldVmBrightness(s), 5);
  EXPECT_EQ(s->initBrightness, 5);
}

TEST_F(ScreenOps, FadeHasItsMeaningInTheInitPhase) {
  // 0x30 has no delay and sets brightness 3 at once; 0xA2 starts a fade to 10 with a delay of 2
  // and leaves the brightness at 15.
  for (uint8_t b1 : {uint8_t(0x30), uint8_t(0xA2)}) {
    SCOPED_TRACE(b1);
    QvTestScript sc(1);
    sc.Func(0, 0);
    sc.Ops({0xF0, b1, 0x00, 0xB2});
    const std::vector<uint8_t> b = sc.Bytes();
    QvFieldState* s = QvFieldStateCreate(nullptr, b.data(), int32_t(b.size()), nullptr);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->initBrightness, b1 >> 4);
    if (b1 & 0x0F) {
      EXPECT_EQ(s->brightness, 15);
      EXPECT_EQ(QvWramRead8(s->wram, 0x7E011B), 0x0A);
      EXPECT_EQ(QvWramRead8(s->wram, 0x7E011C), 0x02);
      EXPECT_EQ(QvWramRead8(s->wram, 0x7E0118) & 0x02, 0x02);
    } else {
      EXPECT_EQ(s->brightness, 3);
      EXPECT_EQ(QvWramRead8(s->wram, 0x7E0119), 3);
      EXPECT_EQ(QvWramRead8(s->wram, 0x7E0118) & 0x02, 0);
    }
    // The function starts at 1; two bytes of $F0 and the $00 put the ip at 4.
    EXPECT_EQ(s->vm[0].ip, 1 + 3);
    QvFieldStateFree(s);
  }
}

// $F2 waits on bit 1 of $0118 and $F3 on bit 3. With the bit clear the op steps over itself but
// still returns 1, so the op behind it has to wait for the next frame.
TEST_F(ScreenOps, FadeWaitsHoldWhileTheirBitIsSetThenYield) {
  struct Case {
    uint8_t op, bit;
  };
  for (const Case c : {Case{0xF2, 0x02}, Case{0xF3, 0x08}}) {
    SCOPED_TRACE(c.op);
    QvTestOpRun t({c.op, 0xB2});
    ASSERT_TRUE(t.s);
    t.Set(0x7E0118, c.bit | 0x01);
    EXPECT_EQ(t.Step(), 1);
    EXPECT_EQ(t.Ip(), t.at);
    t.Set(0x7E0118, uint8_t(0x0A & ~c.bit));  // the other fade runs on
    EXPECT_EQ(t.Step(), 1);
    EXPECT_EQ(t.Ip(), t.at + 1);
  }
}

TEST_F(ScreenOps, BrightnessHelpers) {
  QvTestOpRun t({0xB2});
  ASSERT_TRUE(t.s);
  // The load takes the low four bits alone: 0x1C gives 12.
  t.Set(0x7E0119, 0x1C);
  QvFieldVmBrightnessLoad(t.s);
  EXPECT_EQ(QvFieldVmBrightness(t.s), 12);
  QvFieldVmBrightnessLoad(nullptr);
  EXPECT_EQ(QvFieldVmBrightness(nullptr), 0);
  t.Set(0x7E0118, 0x08);
  // Starting a fade adds bit 1 to the 0x08 already in $0118, giving 0x0A, and keeps $0119 whole.
  QvFieldFadeStart(t.s->wram, 15, 1);
  t.ExpectBytes(0x7E0118, {0x0A, 0x1C});
  t.ExpectBytes(0x7E011B, {0x0F, 0x01, 0x01});
  EXPECT_EQ(QvFieldNativeJumpRequested(nullptr), 0);
  // An exit request of 1 is no native jump; 3, the value that $FF $96 posts, is.
  t.s->exitRequest = 1;
  EXPECT_EQ(QvFieldNativeJumpRequested(t.s), 0);
  t.s->exitRequest = 3;
  EXPECT_EQ(QvFieldNativeJumpRequested(t.s), 1);
}

// ---- $FF ----

TEST_F(ScreenOps, SceneZeroWhileLitDimsTheScreenBeforePosting) {
  QvTestOpRun t({0xFF, 0x00, 0xB2});
  ASSERT_TRUE(t.s);
  QvFieldState* s = t.s;
  t.Set(0x7E0119, 15);
  EXPECT_EQ(t.Step(), 1);
  // The ip stays on the op because the scene is still pending; the 1 from Step holds the object
  // there.
  EXPECT_EQ(t.Ip(), t.at);
  EXPECT_EQ(t.Ram(0x7E0119), 14);
  EXPECT_EQ(s->brightness, 14);
  EXPECT_EQ(s->sceneLit, 1);
  EXPECT_EQ(s->sceneNumber, 0);
  EXPECT_EQ(s->scenePending, 1);
  EXPECT_EQ(QvFieldTickValuesGet()->opFFDim, 1);
  // Nobody runs until the host has taken the scene: no second dimming.
  EXPECT_EQ(t.Step(), 1);
  EXPECT_EQ(t.Ram(0x7E0119), 14);
}

struct ScreenCase {
  uint8_t b1;
  uint8_t b139;   // $0139 before
  uint8_t b119;   // $0119 before
  int advance;    // 0 stays on the op, else the op's length
  std::vector<std::pair<uint32_t, uint8_t>> bytes;  // work RAM after
  // The test presets sceneNumber to -1 and sceneLit to 7, so these values in a row mean that the
  // op left the field alone.
  int32_t sceneNumber, scenePending, sceneSpecial, sceneLit, transition, exitRequest, dim;
};

// GoogleTest finds this by argument lookup and prints the sub-op in place of a raw byte dump.
void PrintTo(const ScreenCase& c, std::ostream* os) { *os << "FF " << std::hex << int(c.b1); }

class ScreenMode : public ScreenOps, public testing::WithParamInterface<ScreenCase> {};

TEST_P(ScreenMode, WritesItsBytesAndEndsTheFrame) {
  const ScreenCase& c = GetParam();
  // The bytes 0x11, 0x22 and 0x33 are operands for $90 and $97. For the shorter sub-ops they lie
  // behind the op and a single step does not reach them.
  QvTestOpRun t({0xFF, c.b1, 0x11, 0x22, 0x33, 0xB2});
  ASSERT_TRUE(t.s);
  QvFieldState* s = t.s;
  t.Set(0x7E0139, c.b139);
  t.Set(0x7E0119, c.b119);
  t.Set(0x7E0154, 0xFF);
  t.Set(0x7E013C, 0xEE);
  s->sceneLit = 7;
  s->brightness = 9;
  s->sceneNumber = -1;
  EXPECT_EQ(t.Step(), 1);
  EXPECT_EQ(t.Ip(), t.at + c.advance);
  for (const auto& [addr, v] : c.bytes) EXPECT_EQ(t.Ram(addr), v) << std::hex << addr;
  EXPECT_EQ(s->sceneNumber, c.sceneNumber);
  EXPECT_EQ(s->scenePending, c.scenePending);
  EXPECT_EQ(s->sceneSpecial, c.sceneSpecial);
  EXPECT_EQ(s->sceneLit, c.sceneLit);
  EXPECT_EQ(s->transitionRequest, c.transition);
  EXPECT_EQ(s->exitRequest, c.exitRequest);
  EXPECT_EQ(QvFieldTickValuesGet()->opFFDim, c.dim);
  // A dimming also updates the field state's copy, e.g. 15 gives 14 and 1 gives 0; otherwise the
  // preset 9 stays.
  EXPECT_EQ(s->brightness, c.dim ? (c.b119 - 1) & 15 : 9);
}

constexpr uint32_t k139 = 0x7E0139, k119 = 0x7E0119, k154 = 0x7E0154;

// Sub-ops up to $7F post a scene number and $80-$8F a special scene. A $0119 of 0x85 is not lit:
// bit 7 outweighs the 5 below it, so nothing is dimmed. $9E sets mode 12 and holds while it reads
// 12; it passes at 13.
INSTANTIATE_TEST_SUITE_P(
    SubOps, ScreenMode,
    testing::Values(
        // Scenes: dimmed by one when lit, then every object waits for the host.
        ScreenCase{0x00, 0, 15, 0, {{k119, 14}}, 0x00, 1, 0, 1, 0, 0, 1},
        ScreenCase{0x7F, 0, 0, 0, {{k119, 0}}, 0x7F, 1, 0, 0, 0, 0, 0},
        ScreenCase{0x20, 0, 0x85, 0, {{k119, 0x85}}, 0x20, 1, 0, 0, 0, 0, 0},
        ScreenCase{0x80, 0, 1, 0, {{k119, 0}}, -1, 0, 0x80, 1, 0, 0, 1},
        ScreenCase{0x8F, 0, 0x80, 0, {{k119, 0x80}}, -1, 0, 0x8F, 0, 0, 0, 0},
        // Transitions and modes: the screen stays as it is.
        ScreenCase{0x90, 0, 15, 5,
                   {{0x7E013A, 0x11}, {0x7E013B, 0x22}, {0x7E013C, 0}, {0x7E013D, 0x33}, {k139, 1}, {k119, 15}},
                   -1, 0, 0, 7, 1, 0, 0},
        ScreenCase{0x91, 0, 15, 2, {{k139, 2}, {0x7E013C, 0xEE}}, -1, 0, 0, 7, 2, 0, 0},
        ScreenCase{0x96, 0, 15, 0, {{k139, 0}}, -1, 0, 0, 7, 0, 3, 0},
        ScreenCase{0x97, 0, 15, 5, {{0x7E013A, 0x11}, {0x7E013B, 0x22}, {0x7E013C, 0}, {0x7E013D, 0x33}, {k139, 4}},
                   -1, 0, 0, 7, 0, 0, 0},
        ScreenCase{0x98, 0, 15, 2, {{k139, 5}}, -1, 0, 0, 7, 0, 0, 0},
        ScreenCase{0x99, 0, 15, 2, {{k139, 7}}, -1, 0, 0, 7, 0, 0, 0},
        ScreenCase{0x9A, 0, 15, 2, {{k139, 9}}, -1, 0, 0, 7, 0, 0, 0},
        ScreenCase{0x9B, 0, 15, 2, {{k139, 11}}, -1, 0, 0, 7, 0, 0, 0},
        ScreenCase{0x9C, 0, 15, 2, {{k139, 14}}, -1, 0, 0, 7, 0, 0, 0},
        ScreenCase{0x9D, 3, 15, 2, {{k154, 0xFD}, {k139, 3}}, -1, 0, 0, 7, 0, 0, 0},
        ScreenCase{0x9E, 0, 15, 0, {{k139, 12}}, -1, 0, 0, 7, 0, 0, 0},
        ScreenCase{0x9E, 12, 15, 0, {{k139, 12}}, -1, 0, 0, 7, 0, 0, 0},
        ScreenCase{0x9E, 13, 15, 2, {{k139, 13}}, -1, 0, 0, 7, 0, 0, 0},
        ScreenCase{0x9F, 6, 15, 2, {{k139, 6}, {k154, 0xFF}}, -1, 0, 0, 7, 0, 0, 0},
        ScreenCase{0xFF, 6, 15, 2, {{k139, 6}, {k154, 0xFF}}, -1, 0, 0, 7, 0, 0, 0}));

TEST_F(ScreenOps, ATransitionCutOffByTheEndOfTheCodeReadsNothingPastIt) {
  QvTestOpRun t({0xB2});
  ASSERT_TRUE(t.s);
  QvFieldState* s = t.s;
  const int32_t at = s->codeLen - 2;
  s->code[at] = 0xFF;
  s->code[at + 1] = 0x90;
  // If a read went past codeLen, 0x77 would turn up in $013A-$013D.
  for (int k = 0; k < 3; k++) s->code[s->codeLen + k] = 0x77;  // the copy's slack past the code
  s->vm[0].ip = at;
  EXPECT_EQ(t.Step(), 1);  // the op would run past the code: the object ends
  EXPECT_EQ(t.Ip(), -1);
  EXPECT_EQ(t.Ram(0x7E0139), 0);
  // The step stopped at its length check, so the operand reads have their own guard, which is
  // reached here by calling the op with length 5.
  EXPECT_EQ(QvVmOpScreenModeRun(s, 0, at, 5), 1);  // a direct call reads the missing operands as 0
  t.ExpectBytes(0x7E0139, {1, 0, 0, 0, 0});
}

TEST_F(ScreenOps, WipesStayUntilTheTransitionCodeReportsThemFinished) {
  Hooks();
  // The first pass finds the wipe unfinished and keeps the ip; the second moves it over the two
  // bytes.
  g_log.wipeDoneAfter = 2;
  QvTestOpRun t({0xFF, 0x93, 0xB2});
  ASSERT_TRUE(t.s);
  EXPECT_EQ(t.Step(), 1);
  EXPECT_EQ(t.Ip(), t.at);
  EXPECT_EQ(t.Step(), 1);
  EXPECT_EQ(t.Ip(), t.at + 2);
  EXPECT_EQ(g_log.wipes, (std::vector<int>{0x93, 0x93}));
}

TEST_F(ScreenOps, WipesWithoutAHookRunTheScriptedWipe) {
  for (uint8_t wipe : {uint8_t(0x92), uint8_t(0x95)}) {
    SCOPED_TRACE(wipe);
    QvTestOpRun t({0xFF, wipe, 0xB2});
    ASSERT_TRUE(t.s);
    EXPECT_EQ(t.Step(), 1);
    EXPECT_EQ(t.Ip(), t.at);  // set up: the wipe runs in mode 3
    EXPECT_EQ(QvWramRead8(t.s->wram, 0x7E0139), 3);
    // $0350 tells the two wipes apart while they run, and the op waits for it to return to 0
    // before it resets the mode.
    EXPECT_EQ(QvWramRead8(t.s->wram, 0x7E0350), wipe == 0x92 ? 1 : 2);
    QvWramWrite8(t.s->wram, 0x7E0350, 0);  // the wipe has run out
    EXPECT_EQ(t.Step(), 1);
    EXPECT_EQ(t.Ip(), t.at + 2);
    EXPECT_EQ(QvWramRead8(t.s->wram, 0x7E0139), 0);
  }
  EXPECT_EQ(notes.text.find("NOT PORTED"), std::string::npos);
}

}  // namespace
