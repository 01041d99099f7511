// Text stage, text and choice boxes, host requests and the battle post.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "field/field_state.h"
#include "field/vm.h"
#include "field/vm_ops.h"
#include "field/wram.h"
#include "support/op_run.h"
#include "support/synthetic_script.h"
#include "support/temp_files.h"

namespace {

// Clears the engine, routes and trace state before each test. Notes collects what the engine logs,
// which the trace test compares word for word.
class TextOps : public testing::Test {
 protected:
  QvTestNotes notes;
  void SetUp() override {
    QvFieldEngineReset();
    QvVmRoutesDefaults(QvVmRoutesGet());
    QvVmTraceTestReset();
  }
};

// ---- $B8 ----

TEST_F(TextOps, TextStageRunWritesTheBankBytesAndTheStringTable) {
  QvTestOpRun t({0xB8, 0x56, 0x34, 0xD2, 0xB2});
  ASSERT_TRUE(t.s);
  EXPECT_EQ(t.Step(), 0);
  EXPECT_EQ(t.Ip(), t.at + 4);
  EXPECT_EQ(t.Ram(0x7E012B), 0x56);
  EXPECT_EQ(t.Ram(0x7E012C), 0x34);
  EXPECT_EQ(t.Ram(0x7E012D), 0xD2);
  // The operands come low, high, bank, and the bank loses its top two bits: 0xD2 becomes 0x12,
  // giving 0x123456.
  EXPECT_EQ(t.s->stringTable, 0x123456);
}

// In the init phase the op itself stores just the three bytes. The table address found after
// creation comes from elsewhere, so the test sets it to -1 and calls the op directly to show that
// it stays.
TEST_F(TextOps, TextStageInitWritesOnlyTheBytes) {
  QvTestScript sc(1);
  sc.Func(0, 0);
  const int32_t at = sc.Ops({0xB8, 0x00, 0x10, 0xC3, 0x00});
  const std::vector<uint8_t> b = sc.Bytes();
  QvFieldState* s = QvFieldStateCreate(nullptr, b.data(), int32_t(b.size()), nullptr);
  ASSERT_TRUE(s);
  EXPECT_EQ(QvWramRead8(s->wram, 0x7E012B), 0x00);
  EXPECT_EQ(QvWramRead8(s->wram, 0x7E012C), 0x10);
  EXPECT_EQ(QvWramRead8(s->wram, 0x7E012D), 0xC3);
  EXPECT_EQ(s->stringTable, 0x031000);  // from the creation's scan
  s->stringTable = -1;
  QvWramWrite8(s->wram, 0x7E012D, 0);
  int32_t next = 0;
  EXPECT_EQ(QvVmOpTextStageInit(s, 0, at, 4, &next), 1);
  EXPECT_EQ(next, at + 4);
  EXPECT_EQ(QvWramRead8(s->wram, 0x7E012D), 0xC3);
  EXPECT_EQ(s->stringTable, -1);
  QvFieldStateFree(s);
}

// ---- Text and choice boxes ----

TEST_F(TextOps, TextBoxPostsThenParksThenGoesOnOnceServed) {
  // The scene has two objects and object 1 runs the box. Per-object bytes lie two apart, so its
  // latch is $7F0A02 and its result $7F0A82.
  QvTestOpRun t({0xC1, 0x2A, 0xB2}, 2, 1);
  ASSERT_TRUE(t.s);
  QvFieldState* s = t.s;
  s->stringTable = 0x123456;
  t.Set(0x7E0154, 0xFF);
  t.Set(0x7E0132, 0x55);
  t.Set(0x7E0162, 0x77);
  t.Set(0x7F0A82, 0x99);

  // Pass 1: the request.
  EXPECT_EQ(t.Step(), 1);
  EXPECT_EQ(t.Ip(), t.at);
  EXPECT_EQ(t.Ram(0x7E0129), 1);
  EXPECT_EQ(t.Ram(0x7F0A02), 1);
  // Object 0's latch stays clear: the request belongs to the object that posted it.
  EXPECT_EQ(t.Ram(0x7F0A00), 0);
  EXPECT_EQ(t.Ram(0x7E012A), 0x2A);
  EXPECT_EQ(t.Ram(0x7E012E), 2);
  EXPECT_EQ(t.Ram(0x7E0132), 0);
  EXPECT_EQ(t.Ram(0x7E0130), 1);
  // Opening the box clears bit 5 of $0154: 0xFF becomes 0xDF.
  EXPECT_EQ(t.Ram(0x7E0154), 0xDF);
  EXPECT_EQ(t.Ram(0x7E0162), 0x77);  // not a choice box
  EXPECT_EQ(s->dialogueUp, 1);
  EXPECT_EQ(s->dialogueString, 0x2A);
  EXPECT_EQ(s->dialogueTable, 0x123456);
  EXPECT_EQ(s->dialogueObject, 1);
  EXPECT_EQ(s->dialogueOp, 0xC1);
  EXPECT_EQ(s->dialogueHasChoice, 0);
  // -1 stands for no choice, since 0 is a possible lines operand.
  EXPECT_EQ(s->choiceLines, -1);
  EXPECT_EQ(s->vm[1].busy, 1);

  // Pass 2: the box is up; nothing changes.
  const std::vector<uint8_t> before = t.Image();
  EXPECT_EQ(t.Step(), 1);
  EXPECT_EQ(t.Ip(), t.at);
  EXPECT_TRUE(t.Image() == before);
  EXPECT_EQ(s->vm[1].busy, 1);

  // Pass 3: the window closed the box and left the text flag.
  t.Set(0x7E0129, 0);
  // $0129 is clear here as it was before pass 1. The latch makes the difference: unset it means
  // post, set it means served. Without clearing it now, the object's next box would be passed over
  // unposted.
  EXPECT_EQ(t.Step(), 0);
  EXPECT_EQ(t.Ip(), t.at + 2);
  EXPECT_EQ(t.Ram(0x7F0A02), 0);
  EXPECT_EQ(s->dialogueUp, 0);
  EXPECT_EQ(s->vm[1].busy, 0);
  EXPECT_EQ(t.Ram(0x7E0162), 0x77);
  EXPECT_EQ(t.Ram(0x7F0A82), 0x99);  // a text box leaves the result alone
}

TEST_F(TextOps, ChoiceBoxPostsItsLinesAndCopiesTheAnswer) {
  // The lines operand 0x0E is 1110 in binary: the low pair gives 2 for $0165 and the next pair 3
  // for $0164.
  QvTestOpRun t({0xC4, 0x07, 0x0E, 0xB2}, 2, 1);
  ASSERT_TRUE(t.s);
  QvFieldState* s = t.s;
  t.Set(0x7F0A83, 0x99);
  EXPECT_EQ(t.Step(), 1);
  EXPECT_EQ(t.Ram(0x7E0165), 2);  // last option line: bits 0-1
  EXPECT_EQ(t.Ram(0x7E0164), 3);  // first option line: bits 2-3
  EXPECT_EQ(t.Ram(0x7E0162), 1);
  EXPECT_EQ(t.Ram(0x7E0130), 2);
  EXPECT_EQ(s->dialogueHasChoice, 1);
  EXPECT_EQ(s->choiceLines, 0x0E);

  t.Set(0x7E0129, 0);
  // The answer is put into work RAM and into the field state with the same value, as after a
  // served box.
  t.Set(0x7E0166, 2);
  s->choiceAnswer = 2;
  EXPECT_EQ(t.Step(), 0);
  EXPECT_EQ(t.Ip(), t.at + 3);
  EXPECT_EQ(t.Ram(0x7F0A82), 2);
  EXPECT_EQ(t.Ram(0x7F0A83), 0x99);  // only the low byte of the result word
  EXPECT_EQ(s->objects[1].choiceResult, 2);
  EXPECT_EQ(t.Ram(0x7E0162), 0);
  // The answer is used up and goes back to -1, so a later choice does not find this one.
  EXPECT_EQ(s->choiceAnswer, -1);
  EXPECT_EQ(t.Ram(0x7F0A02), 0);
}

// The same bytes follow every opcode. A text op takes the 0x05 as its string and stops there; a
// choice op also takes the 0x01 as its lines.
TEST_F(TextOps, EachTextOpPostsItsBoxPositionAndChoiceKind) {
  struct Case {
    uint8_t op, position, choice;
  };
  const Case cases[] = {{0xBB, 0, 0}, {0xC0, 0, 1}, {0xC1, 1, 0}, {0xC2, 2, 0}, {0xC3, 1, 1}, {0xC4, 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    QvTestOpRun t({c.op, 0x05, 0x01, 0x00});
    ASSERT_TRUE(t.s);
    // Some ops post position 0, which fresh memory could hold already, so the byte starts from
    // another value.
    t.Set(0x7E0130, 0xEE);
    EXPECT_EQ(t.Step(), 1);
    EXPECT_EQ(t.Ram(0x7E0130), c.position);
    EXPECT_EQ(t.s->dialogueHasChoice, c.choice);
    EXPECT_EQ(t.s->choiceLines, c.choice ? 1 : -1);
    EXPECT_EQ(t.Ram(0x7E0162), c.choice);
  }
}

TEST_F(TextOps, AChoiceCutOffByTheEndOfTheCodeReadsNothingPastIt) {
  QvTestOpRun t({0xB2});
  ASSERT_TRUE(t.s);
  QvFieldState* s = t.s;
  // A choice op is three bytes long and just two are left before the end of the code.
  const int32_t at = s->codeLen - 2;
  s->code[at] = 0xC0;
  s->code[at + 1] = 0x09;
  // If this byte were read, choiceLines would be 0x0F and $0165 would be 3.
  s->code[s->codeLen] = 0x0F;  // the copy's slack past the code
  s->vm[0].ip = at;
  EXPECT_EQ(t.Step(), 1);
  EXPECT_EQ(t.Ip(), -1);
  EXPECT_EQ(t.Ram(0x7E0129), 0);
  // Called directly, the op still posts its box, with the missing lines operand read as 0.
  EXPECT_EQ(QvVmOpTextBoxRun(s, 0, at, 3), 1);
  EXPECT_EQ(s->choiceLines, 0);
  EXPECT_EQ(t.Ram(0x7E0165), 0);
  EXPECT_EQ(t.Ram(0x7E012A), 0x09);
}

TEST_F(TextOps, TheBoxTraceIsLookedUpAtEachPass) {
  QvTestOpRun t({0xC0, 0x07, 0x05, 0xB2}, 2, 1);
  ASSERT_TRUE(t.s);
  // The trace must match as a whole string, so the notes have to start empty.
  notes.text.clear();  // the creation's own notes
  EXPECT_EQ(t.Step(), 1);
  EXPECT_EQ(notes.text, "");
  // The tick is printed as the f41 of the trace line.
  QvFieldEngineGet()->tick = 41;
  t.Set(0x7E0166, 0x01);
  t.Set(0x7E0215, 0x3C);
  {
    // The variable is set for this one pass. The passes before and after log nothing, so the op
    // cannot have kept an earlier lookup.
    QvTestEnv on("QV_TBOPDBG", "1");
    EXPECT_EQ(t.Step(), 1);
  }
  // The lines operand 0x05 gives 1 in both $0164 and $0165. $0163 is not preset by the test, so
  // the expected text takes it from work RAM.
  char want[256];
  snprintf(want, sizeof want,
           "[tbop] f41 obj1 @%04X op=C0 str=7 $0129=01 latch=01 $0162=01 $0163=%02X $0164=01 $0165=01 "
           "$0166=01 $0215=3C -> PARK (box up)\n",
           unsigned(t.at), t.Ram(0x7E0163));
  EXPECT_EQ(notes.text, want);
  notes.text.clear();
  t.Set(0x7E0129, 0);
  EXPECT_EQ(t.Step(), 0);
  EXPECT_EQ(notes.text, "");
}

// ---- $C8 ----

struct RequestCase {
  uint8_t code;
  int channel;  // 0 naming, 1 load screen, 2 special
  // For naming the value is the code less $C0, so $C7 gives member 7; on the other two channels it
  // is the code itself.
  int32_t value;
};

class RequestOp : public TextOps, public testing::WithParamInterface<RequestCase> {};

// Returns a pointer because the test also plays the host, which serves a request by setting its
// flag to 0.
static int32_t* Pending(QvFieldState* s, int channel) {
  return channel == 0 ? &s->namingPending : channel == 1 ? &s->loadScreenPending : &s->specialPending;
}
static int32_t Value(const QvFieldState* s, int channel) {
  return channel == 0 ? s->namingMember : channel == 1 ? s->loadScreenCode : s->specialCode;
}

TEST_P(RequestOp, PostsOnItsChannelAndWaitsUntilTheHostClearsIt) {
  const RequestCase& c = GetParam();
  QvTestOpRun t({0xC8, c.code, 0xB2});
  ASSERT_TRUE(t.s);
  QvFieldState* s = t.s;
  EXPECT_EQ(t.Step(), 1);
  EXPECT_EQ(t.Ip(), t.at);
  // This flag tells a request that was served from one not yet posted, as the pending flag is 0 in
  // both cases. It is cleared on the way out so that the op can post again.
  EXPECT_EQ(s->vm[0].requestIssued, 1);
  for (int ch = 0; ch < 3; ch++) EXPECT_EQ(*Pending(s, ch), ch == c.channel ? 1 : 0) << ch;
  EXPECT_EQ(Value(s, c.channel), c.value);

  EXPECT_EQ(t.Step(), 1);  // still pending
  EXPECT_EQ(t.Ip(), t.at);
  EXPECT_EQ(*Pending(s, c.channel), 1);

  *Pending(s, c.channel) = 0;  // the host served it
  EXPECT_EQ(t.Step(), 0);
  EXPECT_EQ(t.Ip(), t.at + 2);
  EXPECT_EQ(s->vm[0].requestIssued, 0);
  for (int ch = 0; ch < 3; ch++) EXPECT_EQ(*Pending(s, ch), 0);
}

// The codes sit at the edges of their ranges: $C0 and $C7 are the first and last naming codes,
// while $01 and $7F are load screens with special codes right beside them.
INSTANTIATE_TEST_SUITE_P(Codes, RequestOp,
                         testing::Values(RequestCase{0xC0, 0, 0}, RequestCase{0xC7, 0, 7},      //
                                         RequestCase{0x01, 1, 0x01}, RequestCase{0x7F, 1, 0x7F},  //
                                         RequestCase{0x00, 2, 0x00}, RequestCase{0x02, 2, 0x02},  //
                                         RequestCase{0x7E, 2, 0x7E}, RequestCase{0x80, 2, 0x80},  //
                                         RequestCase{0x81, 2, 0x81}, RequestCase{0xBF, 2, 0xBF}));

// Codes from $C8 up are two-byte ops without effect: they return 0 in the same frame and leave the
// three channels idle.
TEST_F(TextOps, RequestCodesFromC8OnGoOnWithoutARequest) {
  for (uint8_t code : {uint8_t(0xC8), uint8_t(0xE0), uint8_t(0xFF)}) {
    SCOPED_TRACE(code);
    QvTestOpRun t({0xC8, code, 0xB2});
    ASSERT_TRUE(t.s);
    EXPECT_EQ(t.Step(), 0);
    EXPECT_EQ(t.Ip(), t.at + 2);
    EXPECT_EQ(t.s->vm[0].requestIssued, 0);
    EXPECT_EQ(t.s->namingPending | t.s->loadScreenPending | t.s->specialPending, 0);
  }
}

// ---- $D8 ----

TEST_F(TextOps, BattlePostsWaitsForTheStartAndGoesOnAfterTheReturn) {
  QvTestOpRun t({0xD8, 0x12, 0x34, 0xB2});
  ASSERT_TRUE(t.s);
  QvFieldState* s = t.s;
  // The bits already in $0117 and $0118 are there to be kept: posting adds 0x21 to the first, 0x40
  // becoming 0x61.
  t.Set(0x7E0117, 0x40);
  t.Set(0x7E0118, 0x04);
  t.Set(0x7E011F, 1);
  s->controlFlag = 1;

  EXPECT_EQ(t.Step(), 1);
  EXPECT_EQ(t.Ip(), t.at);
  EXPECT_EQ(t.Ram(0x7E2989), 0x12);
  EXPECT_EQ(t.Ram(0x7E2A1F), 0x34);
  EXPECT_EQ(t.Ram(0x7E0117), 0x61);
  EXPECT_EQ(t.Ram(0x7E011F), 0);
  EXPECT_EQ(s->controlFlag, 0);

  const std::vector<uint8_t> before = t.Image();
  // Bit 0 of $0117 is still set, so the op neither posts again nor moves on.
  EXPECT_EQ(t.Step(), 1);  // the battle has not started
  EXPECT_EQ(t.Ip(), t.at);
  EXPECT_TRUE(t.Image() == before);

  // The staging takes bit 0; the teardown sets $0118 bit 0.
  t.Set(0x7E0117, 0x60);
  t.Set(0x7E0118, 0x05);
  // The op passes its three bytes but still ends the frame. It takes back bit 0 of $0118, 0x05
  // becoming 0x04, so that a later battle does not see this return as its own.
  EXPECT_EQ(t.Step(), 1);
  EXPECT_EQ(t.Ip(), t.at + 3);
  EXPECT_EQ(t.Ram(0x7E0118), 0x04);
  EXPECT_EQ(t.Ram(0x7E0117), 0x60);
}

}  // namespace
