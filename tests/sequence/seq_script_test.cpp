// The task script interpreter and the shared task routines over a zeroed
// work-RAM image: scripts are placed at $3000 with the record at $0A00.
#include "sequence/seq_script.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include "field/wram.h"
#include "sequence/seq_host.h"
#include "sequence/seq_maths.h"
#include "sequence/seq_tasks.h"

namespace {

constexpr uint16_t kRecord = 0x0A00;
constexpr uint16_t kScript = 0x3000;

int g_posts;
// Counted in a global because the native dispatcher is passed as a lambda without captures.
int g_nativeCalls;
uint8_t g_port2;

void CountPost(QvWram*) { g_posts++; }
uint8_t Port(QvWram*, int32_t n) { return n == 2 ? g_port2 : 0; }

// Runs scripts and tasks on a private zeroed image. The host record carries the image and a
// counting post function; portRead and the ROM stay null unless a test fills them in, and the port
// wait and curtain tests depend on that.
class SeqScript : public ::testing::Test {
 protected:
  void SetUp() override {
    g_posts = 0;
    g_nativeCalls = 0;
    g_port2 = 0;
    w.reset(static_cast<QvWram*>(calloc(1, sizeof(QvWram))));
    host = QvSeqHost{};
    host.wram = w.get();
    host.post = CountPost;
    host.postQueued = CountPost;
    QvSeqTasksTestReset();
  }
  void Script(std::initializer_list<uint8_t> bytes) {
    uint16_t a = kScript;
    for (uint8_t b : bytes) QvWramWrite8(w.get(), 0x7E0000 + a++, b);
    // Points the record back at the start of the script. Variables, counters and the rest of the
    // image are left alone, so a second script in the same test sees what the first one did.
    QvWramWrite16(w.get(), 0x7E0000 + kRecord + kQvSeqScriptPointer, kScript);
  }
  uint16_t Word(uint16_t a) const { return QvWramRead16(w.get(), 0x7E0000 + a); }
  uint8_t At(uint16_t a) const { return QvWramRead8(w.get(), 0x7E0000 + a); }
  void Put(uint16_t a, uint8_t v) { QvWramWrite8(w.get(), 0x7E0000 + a, v); }
  // Variables are words laid out from the start of the record, so variable k is at byte offset 2k.
  // Script operands that name a variable use this byte offset: $0A is v5.
  uint16_t Var(int k) const { return Word(uint16_t(kRecord + 2 * k)); }
  uint16_t Pointer() const { return Word(kRecord + kQvSeqScriptPointer); }
  int Run() { return QvSeqScriptRun(w.get(), kRecord, &host, nullptr); }

  struct Free {
    void operator()(void* p) const { free(p); }
  };
  std::unique_ptr<QvWram, Free> w;
  QvSeqHost host;
};

TEST_F(SeqScript, VariableOpsSetAndAddWordsAndVariables) {
  // v5 = $1234; v5 += v5; v1 += $0011; v2 = v5; yield.
  Script({0x05, 0x34, 0x12, 0x35, 0x0A, 0x41, 0x11, 0x00, 0x22, 0x0A, 0xAC});
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Var(5), 0x2468);
  EXPECT_EQ(Var(1), 0x0011);
  EXPECT_EQ(Var(2), 0x2468);
  // The ops take 3 + 2 + 3 + 2 + 1 = 11 bytes; after a yield the pointer stands behind it, ready
  // for the next frame.
  EXPECT_EQ(Pointer(), kScript + 11);
}

TEST_F(SeqScript, ALoopOfCountThreeRunsFourTimes) {
  // body: v0 += 1; loop 0, count 3, back to the body; then yield.
  Script({0x10, 0x01, 0x00, 0x80, 0x03, 0x00, 0x00, 0x30, 0xAC});
  EXPECT_EQ(Run(), 0);
  // The count is the number of jumps back, not of passes: the body runs once, then three more
  // times, and the fourth arrival at the loop op falls through.
  EXPECT_EQ(Var(0), 4);
  EXPECT_EQ(Word(kRecord + kQvSeqScriptCounters), 0);  // left at 0 for the next pass
  EXPECT_EQ(Pointer(), kScript + 9);
}

TEST_F(SeqScript, YieldingLoopRunsOneBodyAFrame) {
  Script({0x10, 0x01, 0x00, 0x90, 0x02, 0x00, 0x00, 0x30, 0xAC});
  for (int frame = 1; frame <= 3; frame++) {
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Var(0), frame);
  }
  // The loop op yields on its last pass too, so the third frame stopped just behind it and this
  // run executes nothing but $AC. Had the third frame already passed $AC, this run would start in
  // the zeroed bytes after the script, where op $00 sets v0 to 0.
  Run();
  EXPECT_EQ(Var(0), 3);  // the third pass fell through to the yield
  EXPECT_EQ(Pointer(), kScript + 9);
}

TEST_F(SeqScript, EndStaysOnItselfOnEveryLaterRun) {
  Script({0x01, 0x05, 0x00, 0xAF});
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Word(0x0000), 1);
  EXPECT_EQ(Pointer(), kScript + 3);
  // The flag is cleared by hand to show that the end op raises it again on the next run, since the
  // pointer still stands on $AF at offset 3.
  QvWramWrite16(w.get(), 0x7E0000, 0);
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Word(0x0000), 1);
  EXPECT_EQ(Pointer(), kScript + 3);
}

TEST_F(SeqScript, StoresCallsAndSlotOps) {
  Script({
      0xA1, 0x34, 0x21, 0x99,        // byte $0134 (of $2134 AND $1FFF) = $99
      0xA2, 0x40, 0x01, 0xCD, 0xAB,  // word $0140 = $ABCD
      0xA3, 0x20, 0x30,              // call $3020
      0xAA, 0x11, 0x11,              // add task $1111
      0xA8, 0x22, 0x22,              // add hook $2222
      0xAC,
  });
  // The main script is 4 + 5 + 3 + 3 + 3 + 1 = 19 bytes long and ends at $3012, so the subroutine
  // at $3020 does not overlap it.
  uint16_t sub = 0x3020;  // v14 = 7; return
  for (uint8_t b : {0x0E, 0x07, 0x00, 0xA4}) Put(sub++, b);
  Put(0x0920, 0x01);  // slot 0 is taken
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(At(0x0134), 0x99);
  EXPECT_EQ(Word(0x0140), 0xABCD);
  EXPECT_EQ(Var(14), 7);  // the subroutine ran and came back
  // Slots are words, and with the first one taken the task lands in the second. Hooks have a list
  // of their own at $0940, whose first slot is free.
  EXPECT_EQ(Word(0x0922), 0x1111);
  EXPECT_EQ(Word(0x0940), 0x2222);
  // The removing ops look for the address, not a slot number, and leave 0 in the slot they find.
  Script({0xA9, 0x11, 0x11, 0xA7, 0x22, 0x22, 0xAC});
  Run();
  EXPECT_EQ(Word(0x0922), 0);
  EXPECT_EQ(Word(0x0940), 0);
}

TEST_F(SeqScript, SoundPostIsSkippedWhileASongLoads) {
  Script({0xA6, 0x18, 0x44, 0x80, 0x00, 0xA6, 0x10, 0x02, 0xFF, 0xFF, 0xAC});
  Run();
  EXPECT_EQ(g_posts, 2);
  // The counting post does not consume the command, so the mailbox still shows the second one, low
  // byte first: $10, $02.
  EXPECT_EQ(Word(0x1E00), 0x0210);
  // A nonzero $0388 marks the song load that holds back the post.
  Put(0x0388, 1);
  Script({0xA6, 0x18, 0x44, 0x80, 0x00, 0xAC});
  Run();
  EXPECT_EQ(g_posts, 2);
  EXPECT_EQ(Word(0x1E00), 0x4418);  // the mailbox is still written
}

TEST_F(SeqScript, PortWaitRetriesUntilTheDriverCounts) {
  Script({0xA5, 0x03, 0x00, 0x01, 0x00, 0xAC});
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Pointer(), kScript);  // no port read: waits for ever
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Pointer(), kScript);
  host.portRead = Port;
  g_port2 = 0x12;
  Run();
  // The low digit of $12 has not reached the operand 3, so the pointer is still on the wait op.
  // With $13 it has, the high digit does not matter, and the script goes on to v0 = 1.
  EXPECT_EQ(Pointer(), kScript);
  g_port2 = 0x13;
  Run();
  EXPECT_EQ(Var(0), 1);
}

TEST_F(SeqScript, NativeCallsGoThroughTheDispatcherOrFail) {
  Script({0xA0, 0x56, 0x34, 0x00, 0x09, 0x00, 0xAC});
  testing::internal::CaptureStderr();
  EXPECT_EQ(Run(), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "seqscript: call $3456 is not ported\n");
  // Rewinds the record after the failed run, so the same call is tried again with a dispatcher.
  QvWramWrite16(w.get(), 0x7E0000 + kRecord + kQvSeqScriptPointer, kScript);
  auto native = [](QvWram* wr, uint16_t, uint16_t routine, QvSeqHost*) {
    g_nativeCalls++;
    // Succeeds only if the interpreter stored the routine's address at $00F0 before calling, so
    // the 0 expected from the run checks that as well.
    return QvWramRead16(wr, 0x7E00F0) == routine ? 0 : -1;
  };
  EXPECT_EQ(QvSeqScriptRun(w.get(), kRecord, &host, native), 0);
  EXPECT_EQ(g_nativeCalls, 1);
  EXPECT_EQ(Var(0), 9);
}

TEST_F(SeqScript, AScriptWithoutAYieldStopsAfterItsSteps) {
  Script({0x10, 0x01, 0x00, 0xAE, 0x00, 0x30});  // v0 += 1; jump back
  EXPECT_EQ(Run(), 0);
  // A round is two ops, the add and the jump, so half of the step limit is spent on adds. Reaching
  // the limit ends the run with 0, not as a failure.
  EXPECT_EQ(Var(0), kQvSeqScriptSteps / 2);
}

// ---- The shared tasks ----

TEST_F(SeqScript, FadeTasksStepEveryPeriodAndFreeTheirSlot) {
  // $038F counts down to the next step and $038E reloads it. From 13 to 15 is two steps of two
  // frames, hence 4 frames. The bound of 100 keeps a task that never frees its slot from hanging
  // the test.
  Put(0x038E, 2);
  Put(0x038F, 2);
  Put(0x038D, 13);
  int frames = 0;
  uint16_t slot = 0x347A;
  while (slot && frames < 100) slot = QvSeqFadeTask(w.get(), slot, &host), frames++;
  EXPECT_EQ(At(0x038D), 15);
  EXPECT_EQ(frames, 4);
  slot = 0x34E3;
  Put(0x038D, 1);
  // With the countdown at 1 the step comes on the first call: brightness goes from 1 to 0, the
  // slot is freed and $0000 is raised.
  Put(0x038F, 1);
  EXPECT_EQ(QvSeqFadeTask(w.get(), slot, &host), 0);
  EXPECT_EQ(At(0x0000), 1);
  // An address that is neither fade routine comes back unchanged, so the slot stays as it was.
  EXPECT_EQ(QvSeqFadeTask(w.get(), 0x1234, &host), 0x1234);
}

TEST_F(SeqScript, SkipTaskWaitsForAButtonThenEndsThirtyTwoFramesLater) {
  EXPECT_EQ(QvSeqSkipTask(w.get(), 0x424D, &host), 0x424D);
  QvWramWrite16(w.get(), 0x7E0002, 0x0080);
  QvWramWrite8(w.get(), 0x7F0062, 5);
  EXPECT_EQ(QvSeqSkipTask(w.get(), 0x424D, &host), 0x4283);
  EXPECT_EQ(g_posts, 1);
  EXPECT_EQ(At(0x1E01), 0xBA);
  EXPECT_EQ(QvWramRead8(w.get(), 0x7F0062), 0);
  // The press swaps the slot to the second routine, which counts 32 calls: $0000 is still 0 after
  // 31 and raised by the next.
  for (int k = 0; k < 31; k++) EXPECT_EQ(QvSeqSkipTask(w.get(), 0x4283, &host), 0x4283);
  EXPECT_EQ(At(0x0000), 0);
  QvSeqSkipTask(w.get(), 0x4283, &host);
  EXPECT_EQ(At(0x0000), 1);
}

TEST_F(SeqScript, CurtainFillsItsTablesAndStopsAtFrame32) {
  Put(0x0350, 1);
  // $0352 holds the tables' address and $0354 their bank; $0351 counts the frames from 0.
  QvWramWrite16(w.get(), 0x7E0352, 0x4000);
  Put(0x0354, 0x7E);
  QvSeqCurtainTask(w.get(), 0, &host);
  EXPECT_EQ(Word(0x0356), 0xC0FE);
  // Without a ROM every run is 3 lines of step 8; the first line gets the
  // carry of mode 1's start (0), the table starts from 0.
  EXPECT_EQ(At(0x4000), 8);
  EXPECT_EQ(At(0x41C0), 8);
  EXPECT_EQ(At(0x4000 + 223), 8);
  // With the call above this makes 31 frames. The 32nd clears mode and counter together, which the
  // word read at $0350 covers, and adds no further step: 31 x 8 = 248 still fits the byte.
  for (int k = 0; k < 30; k++) QvSeqCurtainTask(w.get(), 0, &host);
  EXPECT_EQ(At(0x0351), 31);
  EXPECT_EQ(At(0x0350), 1);
  QvSeqCurtainTask(w.get(), 0, &host);
  EXPECT_EQ(Word(0x0350), 0);
  EXPECT_EQ(At(0x41C0), 31 * 8);  // one step of 8 on each of its 31 frames
}

TEST_F(SeqScript, CurtainNotesAForeignBankOnce) {
  Put(0x0350, 1);
  Put(0x0354, 0x12);
  testing::internal::CaptureStderr();
  QvSeqCurtainTask(w.get(), 0, &host);
  QvSeqCurtainTask(w.get(), 0, &host);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "seqcurtain: UNDERIVED -- the state's bank $12\n");
}

// ---- The arithmetic ----

TEST_F(SeqScript, RandomIsTheGamesGenerator) {
  // All inputs 0: A = 0, then 0 + 0 + 0 + 0 with carry 0 -> 0; carry (0 >= $21) = 0;
  // + $0351 gives 0 without a carry -> carry 0 (A was 0), A = $FF; + $0386 (0)
  // = $FF; + $F0 = $FF; ($FF ^ 0) + 0 = $FF no carry -> carry 1, A = $FE.
  int carry = 0;
  EXPECT_EQ(QvSeqRandom(w.get(), 0, &carry, 0), 0xFE);
  EXPECT_EQ(carry, 1);
  // The result is stored where the next call reads one of its inputs, so the calls form a
  // sequence.
  EXPECT_EQ(At(0x0386), 0xFE);
}

TEST(SeqMaths, DivideProjectAndMultiply) {
  // Division by zero yields $FFFF instead of trapping; other quotients are rounded down.
  EXPECT_EQ(QvSeqDivide(100, 0), 0xFFFF);
  EXPECT_EQ(QvSeqDivide(100, 7), 14);
  int carry = 0;
  // 16 x 256 / 128 = 32, halved 16.
  EXPECT_EQ(QvSeqProject(16, 128, 128, &carry), 144);
  EXPECT_EQ(carry, 0);
  // The first argument is a signed byte: $F0 counts as -16 and moves the centre 128 down to 112.
  EXPECT_EQ(QvSeqProject(uint8_t(-16), 128, 128, &carry), 112);
  // The carry goes in as well as out: 200 + 64 + 1 = 265 leaves 9 in the byte and sets the carry
  // again.
  carry = 1;
  // 100 x 256 / 200 = 128, halved 64: 200 + 64 + 1 carries.
  EXPECT_EQ(QvSeqProject(100, 200, 200, &carry), uint8_t(200 + 64 + 1));
  EXPECT_EQ(carry, 1);

  std::vector<uint8_t> bytes(sizeof(QvWram));
  QvWram* w = reinterpret_cast<QvWram*>(bytes.data());
  QvWramWrite16(w, 0x7E0A00, 0x0180);  // the scale: 1.5
  EXPECT_EQ(QvSeqScale(w, 100), 150);
  EXPECT_EQ(QvSeqScale(w, -100), -150);
  // Operands sit $F0 and $F2 above the base and the 32-bit product follows at $F4, low word first.
  // $FFFF x $FFFF = $FFFE0001 unsigned; a signed multiply would give 1.
  QvWramWrite16(w, 0x7E0AF0, 0xFFFF);
  QvWramWrite16(w, 0x7E0AF2, 0xFFFF);
  QvSeqMultiply(w, 0x0A00);
  EXPECT_EQ(QvWramRead16(w, 0x7E0AF4), 0x0001);
  EXPECT_EQ(QvWramRead16(w, 0x7E0AF6), 0xFFFE);
}

TEST(SeqMaths, SineReadsTheRomTableWithTheSignOfBitNine) {
  std::vector<uint8_t> rom(0x10000);
  rom[0xF900 + 0x040] = 90;
  rom[0xF900 + 0x240] = 90;
  QvSeqHost host{};
  host.rom = rom.data();
  host.romSize = int32_t(rom.size());
  // Bit nine clear gives the negated byte, bit nine set the byte as it is. Both entries hold 90,
  // so the sign can come only from the index; $440 and $3FF is $040 again.
  EXPECT_EQ(QvSeqSin(&host, 0x040), -90);
  EXPECT_EQ(QvSeqSin(&host, 0x240), 90);
  EXPECT_EQ(QvSeqSin(&host, 0x440), -90);  // only the low ten bits index
  // Without a host there is no table to read, and the sine is 0.
  EXPECT_EQ(QvSeqSin(nullptr, 0x240), 0);
}

}  // namespace
