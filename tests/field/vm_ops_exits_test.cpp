// Location changes $DD-$E2 and the player-control lock $E3.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "field/field_state.h"
#include "field/vm.h"
#include "field/vm_ops.h"
#include "field/wram.h"
#include "support/op_run.h"
#include "support/synthetic_script.h"
#include "support/temp_files.h"

namespace {

// Shared setup for the location-change and control-lock tests. The three resets take no field
// state, so what they clear outlives a single test; they run before each test body because
// creating a field state already runs script ops in the init phase.
class ExitOps : public testing::Test {
 protected:
  QvTestNotes notes;
  void SetUp() override {
    QvFieldEngineReset();
    QvVmRoutesDefaults(QvVmRoutesGet());
    QvVmTraceTestReset();
  }
};

// The operand word is little-endian: 0x34, 0x83 is 0x8334, whose low nine bits give location 0x134
// and whose next two bits give facing 1. The raw word also lands at 0x7E01D9, so the later change
// must overwrite both places.
TEST_F(ExitOps, ChangeThenChangeOneInOnePassTheSecondWins) {
  QvTestOpRun t({0xDD, 0x34, 0x83, 0x05, 0x06, 0xDE, 0x01, 0x1B, 0x0A, 0x0B, 0xB2});
  ASSERT_TRUE(t.s);
  t.Set(0x7E011E, 0);
  EXPECT_EQ(t.Step(), 0);
  EXPECT_EQ(t.Ip(), t.at + 5);
  t.ExpectBytes(0x7E0100, {0x34, 0x01, 0x05, 0x06, 0x81});
  t.ExpectBytes(0x7E01D9, {0x34, 0x83});
  EXPECT_EQ(t.Ram(0x7E011E), 0);  // $DD leaves it

  // Rewinding lets one turn run both ops. Neither ends the turn, so $DE's block replaces $DD's,
  // and the pointer rests on the halt at offset 10.
  t.s->vm[0].ip = t.at;
  EXPECT_EQ(QvVmTurn(t.s, 0), 3);  // $DD, $DE, then the halt ends the turn
  EXPECT_EQ(t.Ip(), t.at + 10);
  t.ExpectBytes(0x7E0100, {0x01, 0x01, 0x0A, 0x0B, 0x0D});
  t.ExpectBytes(0x7E01D9, {0x01, 0x1B});
  EXPECT_EQ(t.Ram(0x7E011E), 1);
  EXPECT_EQ(t.s->exitRequest, 0);  // the host is not asked
}

TEST_F(ExitOps, TheLocationTraceIsLookedUpAtEachChange) {
  QvTestOpRun t({0xDD, 0x34, 0x83, 0x05, 0x06, 0xDE, 0x01, 0x1B, 0x0A, 0x0B, 0xB2});
  ASSERT_TRUE(t.s);
  // This capture spans two steps, so the exact match also proves that the first, taken before the
  // variable is set here, printed nothing. A lookup cached at that step would keep the second one
  // silent too.
  testing::internal::CaptureStdout();
  EXPECT_EQ(t.Step(), 0);
  {
    QvTestEnv on("QV_LOCTRACE", "1");
    EXPECT_EQ(t.Step(), 0);
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "loctrace: -> loc 101 tile(10,11) facing=1 style=1\n");
  testing::internal::CaptureStdout();
  t.s->vm[0].ip = t.at;
  {
    QvTestEnv on("QV_LOCTRACE", "1");
    EXPECT_EQ(t.Step(), 0);
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "loctrace: -> loc 134 tile(5,6) facing=1 style=0\n");
}

// Unlike $DD and $DE, these ops fill the block at 0x7E0112 and keep the script pointer on
// themselves, so each later step meets the same op again.
TEST_F(ExitOps, StagedExitsAskTheHostOnceAndStay) {
  for (uint8_t op : {uint8_t(0xDF), uint8_t(0xE1)}) {
    SCOPED_TRACE(op);
    QvTestOpRun t({op, 0x10, 0x87, 0x20, 0x21, 0xB2});
    ASSERT_TRUE(t.s);
    t.Set(0x7E011E, 0);
    EXPECT_EQ(t.Step(), 1);
    EXPECT_EQ(t.Ip(), t.at);
    t.ExpectBytes(0x7E0112, {0x10, 0x01, 0x20, 0x21, 0x83});
    t.ExpectBytes(0x7E01D9, {0x10, 0x87});
    EXPECT_EQ(t.Ram(0x7E011E), op == 0xDF ? 1 : 0);
    EXPECT_EQ(t.s->exitRequest, 1);

    // With the request at 2, a repeated step must neither put it back to 1 nor touch memory;
    // otherwise the host would be asked again for the same exit.
    t.s->exitRequest = 2;  // taken by the host
    const std::vector<uint8_t> before = t.Image();
    EXPECT_EQ(t.Step(), 1);
    EXPECT_EQ(t.Ip(), t.at);
    EXPECT_TRUE(t.Image() == before);
    EXPECT_EQ(t.s->exitRequest, 2);
  }
}

TEST_F(ExitOps, ChangeWithFadeStagesOnceAndStartsTheExitFade) {
  QvTestOpRun t({0xE0, 0xFF, 0x87, 0x03, 0x04, 0xB2});
  ASSERT_TRUE(t.s);
  QvFieldState* s = t.s;
  t.Set(0x7E0117, 0x01);
  t.Set(0x7E0119, 0x04);
  // Marker values: 0xEEEE must survive, since this op doesn't store the raw word as $DF and $E1
  // do, while the 9 in exitStyle must be replaced by 0.
  t.Set16(0x7E01D9, 0xEEEE);
  s->brightness = 4;
  s->exitStyle = 9;
  EXPECT_EQ(t.Step(), 1);
  EXPECT_EQ(t.Ip(), t.at);
  t.ExpectBytes(0x7E0112, {0xFF, 0x01, 0x03, 0x04, 0x83});
  // Bit 7 is added and the 0x01 already there is kept.
  EXPECT_EQ(t.Ram(0x7E0117), 0x81);
  EXPECT_EQ(t.Ram(0x7E0119), 15);
  EXPECT_EQ(s->brightness, 15);
  EXPECT_EQ(s->exitLocation, 0x1FF);
  EXPECT_EQ(s->exitTileX, 3);
  EXPECT_EQ(s->exitTileY, 4);
  EXPECT_EQ(s->exitFacing, 3);
  EXPECT_EQ(s->exitStyle, 0);
  EXPECT_EQ(t.Ram16(0x7E01D9), 0xEEEE);
  EXPECT_EQ(s->exitRequest, 0);

  // While the fade runs the op only waits.
  t.Set(0x7E0119, 9);
  // 9 differs from the 15 that staging writes, so a second staging would show up here as a jump
  // back to full brightness.
  s->brightness = 9;
  const std::vector<uint8_t> before = t.Image();
  EXPECT_EQ(t.Step(), 1);
  EXPECT_EQ(t.Ip(), t.at);
  EXPECT_TRUE(t.Image() == before);
  EXPECT_EQ(s->brightness, 9);
}

TEST_F(ExitOps, ChangeFromVariablesReadsFourLocalsOnce) {
  QvTestOpRun t({0xE2, 0x01, 0x02, 0x03, 0x84, 0xB2});
  ASSERT_TRUE(t.s);
  QvFieldState* s = t.s;
  // Variable n is the word at 0x7F0200 + 2 * n, so $84 is at 0x7F0308. The first variable supplies
  // both location bytes; the other three give only their low bytes, so 0x1145 becomes 0x45.
  t.Set16(0x7F0202, 0x0123);
  t.Set16(0x7F0204, 0x1145);
  t.Set16(0x7F0206, 0x2267);
  t.Set16(0x7F0308, 0x3389);  // variable $84
  t.Set(0x7E0117, 0x02);
  s->brightness = 3;
  EXPECT_EQ(t.Step(), 1);
  EXPECT_EQ(t.Ip(), t.at);
  EXPECT_EQ(t.Ram16(0x7E01C7), uint16_t(t.at + int32_t(s->tableSize)));
  t.ExpectBytes(0x7E0112, {0x23, 0x01, 0x45, 0x67, 0x89});
  EXPECT_EQ(t.Ram(0x7E0117), 0x82);
  EXPECT_EQ(t.Ram(0x7E0119), 15);
  EXPECT_EQ(s->brightness, 15);

  // Changing the location variable after staging shows that the waiting op doesn't read it again:
  // the image stays as it was.
  t.Set16(0x7F0202, 0x0000);
  t.Set(0x7E0119, 7);
  s->brightness = 7;
  const std::vector<uint8_t> before = t.Image();
  EXPECT_EQ(t.Step(), 1);
  EXPECT_TRUE(t.Image() == before);
  EXPECT_EQ(s->brightness, 7);
}

TEST_F(ExitOps, ChangeFromVariablesHandlerOwnsOnlyItsOp) {
  QvTestOpRun t({0xE1, 0x01, 0x02, 0x03, 0x04, 0xE2, 0x01, 0x02, 0x03, 0x04});
  ASSERT_TRUE(t.s);
  // 0xAAAA is a marker: a handler that declines returns 0 and must leave the result's next alone.
  // For its own op, next is the op's own address and cont is 0, which keeps the script waiting
  // there.
  QvVmPortResult r{0xAAAA, 7, 7};
  QvVmPortCall c = QvVmPortCallMake(t.s, 0, t.at);
  EXPECT_EQ(QvVmPortChangeLocVars(&c, &r), 0);
  EXPECT_EQ(r.next, 0xAAAAu);
  c = QvVmPortCallMake(t.s, 0, t.at + 5);
  EXPECT_EQ(QvVmPortChangeLocVars(&c, &r), 1);
  EXPECT_EQ(r.next, uint32_t(c.at));
  EXPECT_EQ(r.cont, 0);
  EXPECT_EQ(r.modelled, 1);
  EXPECT_EQ(t.s->brightness, 15);  // the handler leaves the field state to the route
}

TEST_F(ExitOps, ChangeFromVariablesReadsOperandsPastTheCodeAsVariableZero) {
  QvTestOpRun t({0xE2, 0x01, 0x02, 0x03, 0x04});
  ASSERT_TRUE(t.s);
  t.Set16(0x7F0200, 0x0155);
  t.Set16(0x7F0202, 0x0166);
  QvVmPortCall c = QvVmPortCallMake(t.s, 0, t.at);
  // Operand b1 still selects variable 1 (0x0166, giving 0x66, 0x01). The other three operands read
  // as 0, so each takes the low byte of variable 0, 0x55.
  c.scriptEnd = c.at + 2;  // only the op and b1 lie inside
  QvVmPortResult r{};
  EXPECT_EQ(QvVmPortChangeLocVars(&c, &r), 1);
  t.ExpectBytes(0x7E0112, {0x66, 0x01, 0x55, 0x55, 0x55});
}

TEST(ExitHandlers, ChangeFromVariablesWithoutAWorkRamIsLeft) {
  const uint8_t script[5] = {0xE2, 0x01, 0x02, 0x03, 0x04};
  // The script does hold $E2, so the refusal comes from the null pointers and not from a
  // mismatched op.
  const QvVmPortCall c{nullptr, nullptr, 0, script, 5, 0, 0, 0};
  QvVmPortResult out{0xAAAA, 7, 7};
  EXPECT_EQ(QvVmPortChangeLocVars(&c, &out), 0);
  EXPECT_EQ(out.next, 0xAAAAu);
}

TEST_F(ExitOps, ControlLockSetsTheFlagAndItsByte) {
  QvTestOpRun t({0xE3, 0x00, 0xE3, 0x05, 0xB2});
  ASSERT_TRUE(t.s);
  t.s->controlFlag = 1;
  EXPECT_EQ(t.Step(), 0);
  EXPECT_EQ(t.Ip(), t.at + 2);
  EXPECT_EQ(t.s->controlFlag, 0);
  EXPECT_EQ(t.Ram(0x7E011F), 0);
  EXPECT_EQ(t.Step(), 0);
  // The flag is reduced to 0 or 1, while the byte at 0x7E011F keeps the operand itself, here 5.
  EXPECT_EQ(t.s->controlFlag, 1);
  EXPECT_EQ(t.Ram(0x7E011F), 5);
}

TEST_F(ExitOps, ControlLockHasItsMeaningInTheInitPhase) {
  QvTestScript sc(1);
  sc.Func(0, 0);
  // The lock stands before the $00 that ends the init run, so creating the state already executes
  // it.
  const int32_t at = sc.Ops({0xE3, 0x00, 0x00, 0xB2});
  const std::vector<uint8_t> b = sc.Bytes();
  QvFieldState* s = QvFieldStateCreate(nullptr, b.data(), int32_t(b.size()), nullptr);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->controlFlag, 0);  // the creation's 1, then the init run's lock
  EXPECT_EQ(QvWramRead8(s->wram, 0x7E011F), 0);
  // Both values are set back to 1 so that the direct call has something to clear; creation had
  // already left them at 0.
  s->controlFlag = 1;
  QvWramWrite8(s->wram, 0x7E011F, 1);
  int32_t next = -1;
  EXPECT_EQ(QvVmOpControlLockInit(s, 0, at, 2, &next), 1);
  EXPECT_EQ(next, at + 2);
  EXPECT_EQ(s->controlFlag, 0);
  EXPECT_EQ(QvWramRead8(s->wram, 0x7E011F), 0);
  QvFieldStateFree(s);
}

}  // namespace
