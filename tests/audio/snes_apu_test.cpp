/*
 * Tests the sound module from the console's side and from its processor's side. Most tests build a
 * fresh module, set it up through register writes or direct field access, and advance it either by
 * single cycles or by whole instructions. The groups cover the boot program and upload handshake,
 * register behaviour, timers and samples, run lengths, observation hooks, and saved state. The
 * hooks are process-wide, so lambdas without captures log into static variables that each test
 * clears. A pending reset takes the first eight cycles of a run, which many expected counts depend
 * on.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "audio/snes_apu.h"
#include "oracle/snes.h"
#include "support/apu_state.h"
#include "support/apu_upload.h"

namespace {

// Made up of 31 bytes of module fields, 65536 of RAM and 16 of processor state, which leaves 681
// for the rest.
constexpr int32_t kApuStateBytes = 66264;

// A module fresh from its reset, with the hook slots empty.
struct Module : QvTestApuModule {
  // The hooks are shared by all modules, so one left over from an earlier test would otherwise
  // fire here. It also means that a test must install its hooks after its last Module is built.
  Module() { QvSnesApuHooksTestReset(); }

  // Runs the reset sequence, then points the processor at code placed in RAM.
  void StartAt(uint16_t pc, const std::vector<uint8_t>& code) {
    // The reset has to be spent first. If it were still pending, the next run would load PC from
    // the reset vector and never reach the placed code.
    QvSnesApuRun(apu, 1);
    memcpy(apu->ram + pc, code.data(), code.size());
    apu->processor->pc = pc;
  }
  // Advances cycle counter, timers and sample clock in exact single cycles, where a run would stop
  // only on instruction boundaries.
  void Cycles(int n) {
    for (int i = 0; i < n; ++i) QvSnesApuCycle(apu);
  }
};

// Bytes that differ from their neighbours, so a shifted or short copy shows.
std::vector<uint8_t> Pattern(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  // The i * 7 part repeats every 256 bytes, so the page number is added. With seed $21, byte 0 is
  // $21 and byte 256 is $22, and a block copied to the wrong page is noticed.
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t(seed + i * 7 + (i >> 8));
  return v;
}

// ---- Boot program and upload ----

TEST(ApuIplRom, EndsWithTheResetVectorToItsOwnStart) {
  const uint8_t* rom = QvSnesIplRom();
  // The 64-byte program sits at $FFC0, so offsets 62 and 63 are $FFFE and $FFFF, the reset vector,
  // stored low byte first.
  EXPECT_EQ(rom[62], 0xC0);
  EXPECT_EQ(rom[63], 0xFF);
}

TEST(ApuBoot, ResetRunsTheEightCycleSequenceWithOneSampleAndNoOpcodeHook) {
  Module m;
  // Static because a hook is a plain function pointer and its lambda cannot capture. The value
  // survives a repeated run of the test, hence the reset below.
  static int opcodeCalls;
  static uint16_t firstPc;
  opcodeCalls = 0;
  QvSnesApuHooksGet()->opcode = [](QvSnesApu*, uint16_t pc) {
    if (opcodeCalls++ == 0) firstPc = pc;
  };
  // One cycle is asked for but eight pass, since the reset sequence is not split.
  EXPECT_EQ(QvSnesApuRun(m.apu, 1), 8);
  EXPECT_EQ(m.apu->cycles, 8u);
  EXPECT_EQ(m.apu->processor->pc, 0xFFC0);
  EXPECT_EQ(m.apu->dsp->ringPosition, 1) << "one sample, made on cycle 0";
  EXPECT_EQ(opcodeCalls, 0) << "the reset sequence is not an instruction";
  QvSnesApuRun(m.apu, 1);
  EXPECT_EQ(opcodeCalls, 1);
  EXPECT_EQ(firstPc, 0xFFC0);
}

TEST(ApuBoot, ClearsOneToEfFromTheTopThenSignalsReady) {
  Module m;
  // The bytes at $00 and $0100 lie just outside the cleared range and must survive, while those at
  // $01 and $EF are its two ends.
  m.apu->ram[0x00] = 0x11;
  m.apu->ram[0x01] = 0x22;
  m.apu->ram[0x7F] = 0x33;
  m.apu->ram[0xEF] = 0x44;
  m.apu->ram[0x0100] = 0x55;
  int32_t spent = 0;
  // The cycle limit ends the loop if the ready signal never comes; the assertions after it then
  // report the failure.
  while ((m.apu->outputs[0] != 0xAA || m.apu->outputs[1] != 0xBB) && spent < 100000)
    spent += QvSnesApuRun(m.apu, 1);
  ASSERT_EQ(m.apu->outputs[0], 0xAA);
  ASSERT_EQ(m.apu->outputs[1], 0xBB);
  for (int a = 0x01; a <= 0xEF; ++a) ASSERT_EQ(m.apu->ram[a], 0) << "address " << a;
  EXPECT_EQ(m.apu->ram[0x00], 0x11) << "$00 is left alone";
  EXPECT_EQ(m.apu->ram[0x0100], 0x55);
  EXPECT_EQ(m.apu->processor->sp, 0xEF);
  // Nobody answers: the program keeps waiting for $CC and writes nothing else.
  QvSnesApuRun(m.apu, 5000);
  EXPECT_EQ(m.apu->outputs[0], 0xAA);
  // A run stops between instructions, so PC can be at any instruction of the short loop that
  // compares port 0 with $CC.
  EXPECT_GE(m.apu->processor->pc, 0xFFCF);
  EXPECT_LE(m.apu->processor->pc, 0xFFD3);
}

TEST(ApuUpload, TwoBlocksLandAndTheModuleRunsTheProgramFromItsEntry) {
  Module m;
  // $0200: MOV A,!$0300 ; MOV $F7,A ; MOV A,!$0301 ; MOV $F6,A ; BRA $
  const std::vector<uint8_t> program = {0xE5, 0x00, 0x03, 0xC4, 0xF7, 0xE5, 0x01, 0x03, 0xC4, 0xF6, 0x2F, 0xFE};
  const std::vector<uint8_t> data = {0x5A, 0xC3, 0x99};
  ASSERT_EQ(QvTestApuUpload(m.apu, {{0x0200, program}, {0x0300, data}}, 0x0200, nullptr), 1);
  // The upload is over once the entry is acknowledged, so these cycles let the boot program make
  // its jump and the uploaded code copy both bytes to the ports.
  QvSnesApuRun(m.apu, 200);
  EXPECT_EQ(0, memcmp(m.apu->ram + 0x0200, program.data(), program.size()));
  EXPECT_EQ(0, memcmp(m.apu->ram + 0x0300, data.data(), data.size()));
  EXPECT_EQ(m.apu->ram[0x0303], 0) << "nothing past the block";
  EXPECT_EQ(m.apu->ram[0x00], 0x00) << "$00-$01 hold the entry";
  EXPECT_EQ(m.apu->ram[0x01], 0x02);
  EXPECT_EQ(m.apu->outputs[3], 0x5A);
  EXPECT_EQ(m.apu->outputs[2], 0xC3);
  EXPECT_EQ(m.apu->processor->pc, 0x020A) << "parked in the program's loop";
}

TEST(ApuUpload, HandshakeEchoesTheCcTheIndicesAndTheKicks) {
  Module m;
  QvTestApuUploadLog log{};
  // The second block is the entry's program: BRA $.
  ASSERT_EQ(QvTestApuUpload(m.apu, {{0x1234, {0xA0, 0xA1}}, {0x0456, {0x2F, 0xFE}}}, 0x0456, &log), 1);
  EXPECT_GT(log.readyCycle, 2000u) << "$AA/$BB only after the clear loop";
  // W is a console write to a port and E an echo seen on port 0. Port 0 is written last in each
  // group because the boot program waits on it, and the other ports must be ready by then. A
  // non-zero port 1 in a kick announces another block; the zero in the last group makes the
  // address in ports 2 and 3 the entry to jump to.
  const std::vector<QvTestApuPortEvent> want = {
      {'W', 2, 0x34}, {'W', 3, 0x12}, {'W', 1, 0xCC}, {'W', 0, 0xCC}, {'E', 0, 0xCC},  //
      {'W', 1, 0xA0}, {'W', 0, 0x00}, {'E', 0, 0x00},                                  //
      {'W', 1, 0xA1}, {'W', 0, 0x01}, {'E', 0, 0x01},                                  //
      {'W', 2, 0x56}, {'W', 3, 0x04}, {'W', 1, 0x05}, {'W', 0, 0x05}, {'E', 0, 0x05},  // kick 2 + 3
      {'W', 1, 0x2F}, {'W', 0, 0x00}, {'E', 0, 0x00},                                  //
      {'W', 1, 0xFE}, {'W', 0, 0x01}, {'E', 0, 0x01},                                  //
      {'W', 3, 0x04}, {'W', 2, 0x56}, {'W', 1, 0x00}, {'W', 0, 0x05}, {'E', 0, 0x05},  // the entry
      {'W', 0, 0x00},
  };
  EXPECT_EQ(log.events, want);
  EXPECT_EQ(log.kicks, (std::vector<uint8_t>{0x05, 0x05}));
  EXPECT_EQ(m.apu->ram[0x1234], 0xA0);
  EXPECT_EQ(m.apu->ram[0x1235], 0xA1);
  EXPECT_EQ(m.apu->ram[0x0456], 0x2F);
  QvSnesApuRun(m.apu, 40);
  EXPECT_EQ(m.apu->processor->pc, 0x0456) << "the jump reached the entry";
}

struct BlockCase {
  uint32_t length;
  uint8_t kick;
};

class ApuUploadBlock : public ::testing::TestWithParam<BlockCase> {};

// A block longer than a page carries the destination's high byte; a length
// whose low byte is $FD kicks with 1.
TEST_P(ApuUploadBlock, LandsWholeAndEndsWithItsKick) {
  const BlockCase c = GetParam();
  Module m;
  const std::vector<uint8_t> block = Pattern(c.length, 0x21);
  // $2000: MOV $F7,#$5A ; STOP
  const std::vector<uint8_t> program = {0x8F, 0x5A, 0xF7, 0xFF};
  QvTestApuUploadLog log{};
  // Each byte waits for its echo, so the longest block needs a larger cycle budget than the other
  // tests use.
  ASSERT_EQ(QvTestApuUpload(m.apu, {{0x0380, block}, {0x2000, program}}, 0x2000, &log, 400000), 1);
  ASSERT_EQ(log.kicks.size(), 2u);
  EXPECT_EQ(log.kicks[0], c.kick);
  EXPECT_EQ(QvTestApuKick(c.length), c.kick);
  EXPECT_EQ(0, memcmp(m.apu->ram + 0x0380, block.data(), block.size()));
  EXPECT_EQ(m.apu->ram[0x0380 + c.length], 0) << "nothing past the block";
  EXPECT_EQ(m.apu->ram[0x037F], 0) << "nothing before it";
  QvSnesApuRun(m.apu, 100);
  EXPECT_EQ(m.apu->outputs[3], 0x5A);
  EXPECT_EQ(m.apu->processor->stopped, 1);
}

// The kick is the length plus 3 in eight bits, with 0 replaced by 1. $FC gives $FF, $FD would give
// 0 and becomes 1, $FE gives 1 by itself, and $12C gives $2F. $2FD repeats the replaced case over
// several pages.
INSTANTIATE_TEST_SUITE_P(Lengths, ApuUploadBlock,
                         ::testing::Values(BlockCase{1, 0x04}, BlockCase{0xFC, 0xFF}, BlockCase{0xFD, 0x01},
                                           BlockCase{0xFE, 0x01}, BlockCase{0x100, 0x03},
                                           BlockCase{0x12C, 0x2F}, BlockCase{0x2FD, 0x01}));

TEST(ApuUpload, RefusesAnEmptyBlockAndGivesUpOnASilentModule) {
  Module m;
  EXPECT_EQ(QvTestApuUpload(m.apu, {}, 0x0200, nullptr), 0);
  EXPECT_EQ(QvTestApuUpload(m.apu, {{0x0200, {}}}, 0x0200, nullptr), 0);
  // A module that never signals: its processor is stopped.
  m.StartAt(0x0200, {0xFF});
  // The processor halts before it can signal $AA/$BB, so the upload must give up after its 1000
  // cycles instead of waiting forever.
  EXPECT_EQ(QvTestApuUpload(m.apu, {{0x0300, {1}}}, 0x0300, nullptr, 1000), 0);
}

// ---- Registers ----

TEST(ApuRegisters, ControlAndTargetsReadZeroWhileRamKeepsTheWrite) {
  for (uint16_t a : {0xF0, 0xF1, 0xFA, 0xFB, 0xFC}) {
    // A new module for each register, because a write to $F1 also changes the timers and the ROM
    // mapping for whatever comes next.
    Module m;
    QvSnesApuWrite(m.apu, a, 0x81);
    EXPECT_EQ(QvSnesApuRead(m.apu, a), 0) << "address " << a;
    EXPECT_EQ(m.apu->ram[a], 0x81) << "address " << a;
  }
}

TEST(ApuRegisters, PortsGoOneWayEachAndAuxiliaryBytesReadBack) {
  Module m;
  // Sets the console's side directly. Each port address stands for two bytes: reads see the input,
  // writes go to the output and to RAM.
  for (int i = 0; i < 4; ++i) m.apu->inputs[i] = uint8_t(0x10 + i);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(QvSnesApuRead(m.apu, uint16_t(0xF4 + i)), 0x10 + i);
    QvSnesApuWrite(m.apu, uint16_t(0xF4 + i), uint8_t(0x90 + i));
    EXPECT_EQ(m.apu->outputs[i], 0x90 + i);
    EXPECT_EQ(m.apu->ram[0xF4 + i], 0x90 + i);
    EXPECT_EQ(QvSnesApuRead(m.apu, uint16_t(0xF4 + i)), 0x10 + i) << "a write does not reach the input";
  }
  QvSnesApuWrite(m.apu, 0xF8, 0x3C);
  QvSnesApuWrite(m.apu, 0xF9, 0xC3);
  EXPECT_EQ(QvSnesApuRead(m.apu, 0xF8), 0x3C);
  EXPECT_EQ(QvSnesApuRead(m.apu, 0xF9), 0xC3);
  // The auxiliary bytes are held in the input array behind the four ports, which is why they read
  // back what was written.
  EXPECT_EQ(m.apu->inputs[4], 0x3C);
  EXPECT_EQ(m.apu->inputs[5], 0xC3);
}

struct PortClearCase {
  uint8_t control;
  uint8_t want[4];
};

TEST(ApuRegisters, PortClearBitsZeroTheConsoleInputsOnce) {
  // Bit 4 clears ports 0 and 1, bit 5 clears ports 2 and 3. The last row sets only the ROM bit and
  // must leave all four alone.
  const PortClearCase cases[] = {
      {0x10, {0, 0, 0x33, 0x44}},
      {0x20, {0x11, 0x22, 0, 0}},
      {0x30, {0, 0, 0, 0}},
      {0x80, {0x11, 0x22, 0x33, 0x44}},
  };
  for (const PortClearCase& c : cases) {
    Module m;
    const uint8_t console[4] = {0x11, 0x22, 0x33, 0x44};
    memcpy(m.apu->inputs, console, 4);
    QvSnesApuWrite(m.apu, 0xF1, c.control);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m.apu->inputs[i], c.want[i]) << "control " << int(c.control);
    // The console's next write shows again: the clear is not a latch.
    m.apu->inputs[0] = 0x66;
    EXPECT_EQ(QvSnesApuRead(m.apu, 0xF4), 0x66);
  }
}

TEST(ApuRegisters, DspDataGoesThroughTheAddressAndItsHooks) {
  Module m;
  // A read event also has bit 24 set, so it cannot be mistaken for a write event of the same
  // register and value.
  static std::vector<int> events;  // reg << 16 | value << 8 | register value at the call
  static QvSnesDsp* dsp;
  events.clear();
  dsp = m.apu->dsp;
  const int before0C = dsp->registers[0x0C];
  QvSnesApuHooksGet()->dspWrite = [](QvSnesApu*, uint8_t reg, uint8_t value) {
    events.push_back(reg << 16 | value << 8 | dsp->registers[reg]);
  };
  QvSnesApuHooksGet()->dspRead = [](QvSnesApu*, uint8_t reg, uint8_t value) {
    events.push_back(0x1000000 | reg << 16 | value << 8);
  };
  QvSnesApuWrite(m.apu, 0xF2, 0x0C);
  EXPECT_EQ(QvSnesApuRead(m.apu, 0xF2), 0x0C);
  QvSnesApuWrite(m.apu, 0xF3, 0x7F);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], 0x0C7F00 | before0C) << "the hook runs before the register changes";
  EXPECT_EQ(dsp->registers[0x0C], 0x7F);
  // Reads the register directly, which runs no hook. The event count below relies on that.
  const uint8_t reg0C = QvSnesDspRead(dsp, 0x0C);

  // $8C: reads mirror register $0C, writes change nothing but RAM.
  QvSnesApuWrite(m.apu, 0xF2, 0x8C);
  EXPECT_EQ(QvSnesApuRead(m.apu, 0xF3), reg0C);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1], 0x1000000 | 0x0C << 16 | reg0C << 8) << "the read hook names the register";
  uint8_t before[128];
  memcpy(before, dsp->registers, sizeof before);
  QvSnesApuWrite(m.apu, 0xF3, 0x21);
  EXPECT_EQ(events.size(), 2u) << "no DSP write hook";
  EXPECT_EQ(0, memcmp(before, dsp->registers, sizeof before));
  EXPECT_EQ(m.apu->ram[0xF3], 0x21);
}

TEST(ApuRegisters, RomWindowHidesRamUntilUnmapped) {
  Module m;
  // Writes under the mapped ROM still reach RAM. They stay invisible until bit 7 of $F1 is
  // cleared, and then both bytes appear.
  QvSnesApuWrite(m.apu, 0xFFC0, 0x77);
  QvSnesApuWrite(m.apu, 0xFFFF, 0x88);
  EXPECT_EQ(QvSnesApuRead(m.apu, 0xFFC0), QvSnesIplRom()[0]);
  EXPECT_EQ(QvSnesApuRead(m.apu, 0xFFFF), 0xFF);
  EXPECT_EQ(QvSnesApuRead(m.apu, 0xFFBF), 0x00) << "below the window is RAM";
  QvSnesApuWrite(m.apu, 0xF1, 0x00);
  EXPECT_EQ(m.apu->romMapped, 0);
  EXPECT_EQ(QvSnesApuRead(m.apu, 0xFFC0), 0x77);
  EXPECT_EQ(QvSnesApuRead(m.apu, 0xFFFF), 0x88);
  QvSnesApuWrite(m.apu, 0xF1, 0x80);
  EXPECT_EQ(QvSnesApuRead(m.apu, 0xFFC0), QvSnesIplRom()[0]);
}

// ---- Timers ----

struct TimerCase {
  int timer;
  int period;  // cycles per divider step
};

class ApuTimer : public ::testing::TestWithParam<TimerCase> {};

TEST_P(ApuTimer, CounterReadsOnceThenZero) {
  const TimerCase c = GetParam();
  Module m;
  QvSnesApuWrite(m.apu, uint16_t(0xFA + c.timer), 1);
  QvSnesApuWrite(m.apu, 0xF1, uint8_t(1 << c.timer));
  // With target 1 every divider step counts. The step falls on the first cycle of a period, so
  // three periods hold exactly three steps and one cycle more brings the fourth.
  m.Cycles(3 * c.period);  // steps on cycles 0, period, 2 x period
  EXPECT_EQ(QvSnesApuRead(m.apu, uint16_t(0xFD + c.timer)), 3);
  EXPECT_EQ(QvSnesApuRead(m.apu, uint16_t(0xFD + c.timer)), 0);
  m.Cycles(1);
  EXPECT_EQ(QvSnesApuRead(m.apu, uint16_t(0xFD + c.timer)), 1);
}

TEST_P(ApuTimer, TargetZeroCountsOnceEvery256Steps) {
  const TimerCase c = GetParam();
  Module m;
  // The target is left at 0, which the eight-bit divider meets only when it wraps after 256 steps.
  // With a period of 16 the first count comes on cycle 255 x 16 = 4080, counted from 0.
  QvSnesApuWrite(m.apu, 0xF1, uint8_t(1 << c.timer));
  QvSnesApuTimer& t = m.apu->timers[c.timer];
  m.Cycles(255 * c.period);  // 255 steps: the divider is at 255
  EXPECT_EQ(t.counter, 0);
  EXPECT_EQ(t.divider, 255);
  m.Cycles(1);
  EXPECT_EQ(t.counter, 1);
  // The next count is due a full 256 periods after the last one, so one cycle less must not show
  // it yet.
  m.Cycles(256 * c.period - 1);
  EXPECT_EQ(t.counter, 1);
  m.Cycles(1);
  EXPECT_EQ(t.counter, 2);
}

TEST_P(ApuTimer, EnablingARunningTimerKeepsItsCountAndARestartClearsIt) {
  const TimerCase c = GetParam();
  Module m;
  // With target 2 the counter rises on every second step, so five steps give two counts and leave
  // one step in the divider.
  QvSnesApuWrite(m.apu, uint16_t(0xFA + c.timer), 2);
  QvSnesApuWrite(m.apu, 0xF1, uint8_t(1 << c.timer));
  m.Cycles(5 * c.period);  // five steps: counter 2, divider 1
  QvSnesApuTimer& t = m.apu->timers[c.timer];
  ASSERT_EQ(t.counter, 2);
  ASSERT_EQ(t.divider, 1);
  // Turns on all three timers, but this one was already running. Only a change from off to on
  // clears the divider and the counter.
  QvSnesApuWrite(m.apu, 0xF1, 0x07);
  EXPECT_EQ(t.counter, 2);
  EXPECT_EQ(t.divider, 1);
  QvSnesApuWrite(m.apu, 0xF1, 0x00);
  EXPECT_EQ(t.counter, 2) << "stopping keeps the count";
  m.Cycles(4 * c.period);
  EXPECT_EQ(t.counter, 2) << "a stopped timer does not step";
  QvSnesApuWrite(m.apu, 0xF1, uint8_t(1 << c.timer));
  EXPECT_EQ(t.counter, 0);
  EXPECT_EQ(t.divider, 0);
}

TEST_P(ApuTimer, CounterWrapsAtSixteen) {
  const TimerCase c = GetParam();
  Module m;
  QvSnesApuWrite(m.apu, uint16_t(0xFA + c.timer), 1);
  QvSnesApuWrite(m.apu, 0xF1, uint8_t(1 << c.timer));
  QvSnesApuTimer& t = m.apu->timers[c.timer];
  // The counter has four bits. It is looked at directly, since a read through $FD to $FF would
  // clear it and hide the wrap.
  m.Cycles(15 * c.period);
  EXPECT_EQ(t.counter, 15);
  m.Cycles(c.period);
  EXPECT_EQ(t.counter, 0);
  m.Cycles(c.period);
  EXPECT_EQ(t.counter, 1);
}

// The countdown runs whether or not the timer is on: a timer switched on
// half-way through a period takes its first step where the period ends.
TEST_P(ApuTimer, CountdownKeepsItsPhaseWhileTheTimerIsOff) {
  const TimerCase c = GetParam();
  Module m;
  QvSnesApuTimer& t = m.apu->timers[c.timer];
  m.Cycles(4 * c.period);
  EXPECT_EQ(t.counter, 0) << "off, with the divider at the target 0: no count";
  EXPECT_EQ(t.divider, 0);
  QvSnesApuWrite(m.apu, uint16_t(0xFA + c.timer), 1);
  // Half a period off and half a period on add up to a full one, so the countdown is at 0 and the
  // very next cycle steps. If enabling restarted the countdown, that step would come half a period
  // late.
  m.Cycles(c.period / 2);
  QvSnesApuWrite(m.apu, 0xF1, uint8_t(1 << c.timer));
  m.Cycles(c.period / 2);
  EXPECT_EQ(t.counter, 0);
  EXPECT_EQ(t.countdown, 0);
  m.Cycles(1);
  EXPECT_EQ(t.counter, 1);
  EXPECT_EQ(t.countdown, c.period - 1);
}

INSTANTIATE_TEST_SUITE_P(Timers, ApuTimer,
                         ::testing::Values(TimerCase{0, 128}, TimerCase{1, 128}, TimerCase{2, 16}));

TEST(ApuCycle, MakesASampleEvery32CyclesFromCycleZero) {
  Module m;
  m.Cycles(1);
  EXPECT_EQ(m.apu->dsp->ringPosition, 1);
  m.Cycles(31);
  EXPECT_EQ(m.apu->dsp->ringPosition, 1);
  m.Cycles(1);
  EXPECT_EQ(m.apu->dsp->ringPosition, 2);
  // The module has now run cycles 0 to 351, and the multiples of 32 among them are 0 to 320,
  // eleven in all.
  m.Cycles(32 * 10 - 1);
  EXPECT_EQ(m.apu->dsp->ringPosition, 11) << "ceil(352 / 32)";
  EXPECT_EQ(m.apu->cycles, 352u);
}

// ---- Run ----

TEST(ApuRun, AStoppedProcessorRunsOneCycleAtATime) {
  Module m;
  m.StartAt(0x0200, {0xFF});  // STOP
  QvSnesApuRun(m.apu, 1);
  ASSERT_EQ(m.apu->processor->stopped, 1);
  const uint32_t before = m.apu->cycles;
  // A stopped processor executes nothing, but the module's clock goes on. With no instruction to
  // finish, a run gives exactly the cycles asked for.
  EXPECT_EQ(QvSnesApuRun(m.apu, 1), 1);
  EXPECT_EQ(m.apu->cycles, before + 1);
  EXPECT_EQ(QvSnesApuRun(m.apu, 5), 5);
}

TEST(ApuRun, EndsOnAnInstructionWithAtMostOneInstructionOver) {
  for (int32_t n : {-5, 0}) {
    Module m;
    // Even the pending reset does not start when no cycles are asked for.
    EXPECT_EQ(QvSnesApuRun(m.apu, n), 0);
    EXPECT_EQ(m.apu->cycles, 0u);
  }
  Module m;
  QvSnesApuRun(m.apu, 1);
  for (int32_t n : {1, 7, 100, 3001}) {
    const uint32_t before = m.apu->cycles;
    const int32_t ran = QvSnesApuRun(m.apu, n);
    EXPECT_GE(ran, n);
    // The longest instruction, DIV, takes 12 cycles. If it starts with one cycle left, the run
    // goes 11 over.
    EXPECT_LE(ran, n + 11);
    EXPECT_EQ(m.apu->cycles - before, uint32_t(ran));
  }
}

TEST(ApuRun, CountsAcrossTheCycleCounterWrap) {
  Module m;
  QvSnesApuRun(m.apu, 1);
  // Sixteen cycles before the 32-bit counter wraps. A run that compared absolute end values would
  // stop at once or far too late, so it has to work with differences.
  m.apu->cycles = 0xFFFFFFF0u;
  const int32_t ran = QvSnesApuRun(m.apu, 100);
  EXPECT_GE(ran, 100);
  EXPECT_LE(ran, 110);
  EXPECT_EQ(m.apu->cycles, uint32_t(0xFFFFFFF0u + uint32_t(ran)));
}

// ---- Hooks ----

struct Access {
  char kind;  // 'R' read, 'W' write, 'S' second write
  uint16_t address;
  uint8_t value;
  // Shows when the hook ran: for a write it must still hold the old byte.
  uint8_t ramAtCall;
  bool operator==(const Access&) const = default;
};

TEST(ApuHooks, BusHooksSeeEveryAccessBeforeTheWriteLands) {
  Module m;
  static std::vector<Access> log;
  static std::vector<uint16_t> pcs;
  log.clear();
  pcs.clear();
  m.StartAt(0x0200, {0xE8, 0x37, 0xC4, 0x20});  // MOV A,#$37 ; MOV $20,A
  m.apu->ram[0x20] = 0x99;
  QvSnesApuHooks* h = QvSnesApuHooksGet();
  h->opcode = [](QvSnesApu*, uint16_t pc) { pcs.push_back(pc); };
  h->read = [](QvSnesApu* apu, uint16_t a, uint8_t v) { log.push_back({'R', a, v, apu->ram[a]}); };
  h->write = [](QvSnesApu* apu, uint16_t a, uint8_t v) { log.push_back({'W', a, v, apu->ram[a]}); };
  h->secondWrite = [](QvSnesApu* apu, uint16_t a, uint8_t v) { log.push_back({'S', a, v, apu->ram[a]}); };
  // The first instruction takes 2 cycles, so with 4 asked for the second one still starts, and
  // both are logged.
  const int32_t ran = QvSnesApuRun(m.apu, 4);
  EXPECT_EQ(pcs, (std::vector<uint16_t>{0x0200, 0x0202}));
  ASSERT_GE(log.size(), 6u);
  EXPECT_EQ(log[0], (Access{'R', 0x0200, 0xE8, 0xE8}));
  EXPECT_EQ(log[1], (Access{'R', 0x0201, 0x37, 0x37}));
  EXPECT_EQ(log[2], (Access{'R', 0x0202, 0xC4, 0xC4}));
  EXPECT_EQ(log[3], (Access{'R', 0x0203, 0x20, 0x20}));
  // Writes are picked out because a store also reads its target address first, and that read is
  // not what this test pins.
  std::vector<Access> writes;
  for (const Access& a : log)
    if (a.kind != 'R') writes.push_back(a);
  // Both write hooks must see $99, the old byte, so neither may run after RAM has changed.
  EXPECT_EQ(writes, (std::vector<Access>{{'W', 0x20, 0x37, 0x99}, {'S', 0x20, 0x37, 0x99}}));
  EXPECT_EQ(m.apu->ram[0x20], 0x37);
  EXPECT_EQ(uint32_t(ran), m.apu->cycles - 8) << "the run gives the cycles that passed";
}

TEST(ApuHooks, ReadHookSeesTheRegisterValueNotRam) {
  Module m;
  static std::vector<Access> log;
  log.clear();
  m.StartAt(0x0200, {0xE4, 0xF4});  // MOV A,$F4
  m.apu->inputs[0] = 0x6E;
  QvSnesApuHooksGet()->read = [](QvSnesApu* apu, uint16_t a, uint8_t v) {
    if (a == 0xF4) log.push_back({'R', a, v, apu->ram[a]});
  };
  QvSnesApuRun(m.apu, 1);
  EXPECT_EQ(log, (std::vector<Access>{{'R', 0xF4, 0x6E, 0x00}}));
  EXPECT_EQ(m.apu->processor->a, 0x6E);
}

// Timer 0 one cycle from a step that bumps its counter.
void TimerAboutToCount(Module& m) {
  QvSnesApuWrite(m.apu, 0xFA, 1);
  QvSnesApuWrite(m.apu, 0xF1, 0x01);
  // A countdown of 0 makes the next cycle a divider step, and with target 1 that step raises the
  // counter at once.
  m.apu->timers[0].countdown = 0;
}

TEST(ApuBus, TheCycleComesBeforeTheAccess) {
  static std::vector<uint32_t> hookCycles;
  hookCycles.clear();
  {
    Module m;
    TimerAboutToCount(m);
    QvSnesApuHooksGet()->read = [](QvSnesApu* apu, uint16_t, uint8_t) { hookCycles.push_back(apu->cycles); };
    // If the access came before its cycle, this read would give 0 and the counter would be left at
    // 1.
    EXPECT_EQ(QvSnesApuBusRead(m.apu, 0xFD), 1) << "the read sees the step of its own cycle";
    EXPECT_EQ(m.apu->timers[0].counter, 0);
    EXPECT_EQ(hookCycles, (std::vector<uint32_t>{1}));
  }
  hookCycles.clear();
  {
    Module m;
    TimerAboutToCount(m);
    QvSnesApuHooksGet()->write = [](QvSnesApu* apu, uint16_t, uint8_t) { hookCycles.push_back(apu->cycles); };
    // Switching the timer off in the same access tells the orders apart: with the write first, the
    // step would find the timer off and the counter would stay 0.
    QvSnesApuBusWrite(m.apu, 0xF1, 0x00);
    EXPECT_EQ(m.apu->timers[0].counter, 1) << "the step came before the timer was switched off";
    EXPECT_EQ(m.apu->timers[0].enabled, 0);
    EXPECT_EQ(hookCycles, (std::vector<uint32_t>{1}));
  }
  {
    Module m;
    TimerAboutToCount(m);
    QvSnesApuBusIdle(m.apu, 1);
    EXPECT_EQ(m.apu->cycles, 1u);
    EXPECT_EQ(m.apu->timers[0].counter, 1);
  }
}

// ---- State ----

// A module with something in every part: the boot program half-way through an
// upload, timers running, DSP registers set.
void Busy(Module& m) {
  QvSnesApuRun(m.apu, 3000);
  // Offers a block for $0400 and starts the handshake, with port 0 written last as the signal. The
  // boot program is then left waiting for the first byte.
  m.apu->inputs[2] = 0x00;
  m.apu->inputs[3] = 0x04;
  m.apu->inputs[1] = 0xCC;
  m.apu->inputs[0] = 0xCC;
  QvSnesApuRun(m.apu, 400);
  QvSnesApuWrite(m.apu, 0xFA, 3);
  QvSnesApuWrite(m.apu, 0xFC, 5);
  // Bit 7 keeps the ROM mapped, since the boot program is still running from it. Bits 4 and 5 are
  // clear so the console's inputs survive, and timers 0 and 2 start.
  QvSnesApuWrite(m.apu, 0xF1, 0x85);
  QvSnesApuWrite(m.apu, 0xF2, 0x0C);
  QvSnesApuWrite(m.apu, 0xF3, 0x40);
  // Leaves the DSP address at a value of its own, so a saved state that lost it would differ.
  QvSnesApuWrite(m.apu, 0xF2, 0x5C);
  QvSnesApuWrite(m.apu, 0xF8, 0xA5);
  m.apu->inputs[5] = 0x5A;
  m.apu->ram[0x8000] = 0xEE;
  QvSnesApuRun(m.apu, 1000);
}

TEST(ApuState, AResetClearsTheModuleFieldsAndTheRam) {
  Module m;
  Busy(m);
  QvSnesApuWrite(m.apu, 0xF1, 0x07);  // ROM unmapped, every timer on
  // Non-zero values in every timer field, so a field that the reset forgets shows up in the saved
  // bytes.
  for (QvSnesApuTimer& t : m.apu->timers) t = {0x11, 0x22, 0x33, 0x44, 1};
  m.apu->outputs[0] = 0x99;
  m.apu->ram[0xFFFF] = 0x5A;
  QvSnesApuReset(m.apu);
  const std::vector<uint8_t> s = QvTestApuSave(m.apu);
  ASSERT_EQ(int32_t(s.size()), kApuStateBytes);
  // Expected are the module's fields and all of RAM. Apart from the ROM flag, every one of these
  // bytes must be 0, including ports, cycle count and timers.
  std::vector<uint8_t> want(31 + 65536, 0);
  want[0] = 1;  // the ROM mapped again
  EXPECT_EQ(std::vector<uint8_t>(s.begin(), s.begin() + 31 + 65536), want);
  EXPECT_EQ(m.apu->processor->resetPending, 1);
  EXPECT_EQ(QvSnesApuRun(m.apu, 1), 8);
  EXPECT_EQ(m.apu->processor->pc, 0xFFC0);
}

TEST(ApuState, SaveLoadSaveIsByteIdenticalIn66264Bytes) {
  Module a;
  Busy(a);
  const std::vector<uint8_t> first = QvTestApuSave(a.apu);
  EXPECT_EQ(int32_t(first.size()), kApuStateBytes);
  Module b;
  // The second module is fresh, so a field that is saved but not loaded back would turn up as a
  // difference in the second save.
  QvTestApuLoad(b.apu, first);
  EXPECT_EQ(QvTestApuSave(b.apu), first);
}

TEST(ApuState, TheModuleFieldsComeFirstInTheirOrder) {
  Module m;
  m.apu->romMapped = 1;
  m.apu->dspAddress = 0x6D;
  for (int i = 0; i < 6; ++i) m.apu->inputs[i] = uint8_t(0xA0 + i);
  for (int i = 0; i < 4; ++i) m.apu->outputs[i] = uint8_t(0xB0 + i);
  m.apu->cycles = 0x12345678;
  // The flag given last in each timer comes out first in the saved form. Every other byte has its
  // own value, so swapped fields or timers cannot go unseen.
  for (int t = 0; t < 3; ++t)
    m.apu->timers[t] = {uint8_t(0x10 + t), uint8_t(0x20 + t), uint8_t(0x30 + t), uint8_t(0x40 + t), 1};
  m.apu->ram[0] = 0xC1;
  m.apu->ram[0xFFFF] = 0xC2;
  m.apu->processor->pc = 0xBEEF;
  const std::vector<uint8_t> s = QvTestApuSave(m.apu);
  ASSERT_EQ(int32_t(s.size()), kApuStateBytes);
  // Twelve single-byte fields, four bytes of cycle count, least significant first, and five bytes
  // for each of the three timers make 31.
  const std::vector<uint8_t> head(s.begin(), s.begin() + 31);
  const std::vector<uint8_t> want = {
      0x01, 0x6D, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xB0, 0xB1, 0xB2, 0xB3,  //
      0x78, 0x56, 0x34, 0x12,                                                  //
      0x01, 0x10, 0x20, 0x30, 0x40,                                            //
      0x01, 0x11, 0x21, 0x31, 0x41,                                            //
      0x01, 0x12, 0x22, 0x32, 0x42,
  };
  EXPECT_EQ(head, want);
  EXPECT_EQ(s[31], 0xC1) << "RAM follows the timers";
  EXPECT_EQ(s[31 + 65535], 0xC2);
  // The processor's 16 bytes end with its PC, least significant first.
  EXPECT_EQ(s[31 + 65536 + 14], 0xEF);
  EXPECT_EQ(s[31 + 65536 + 15], 0xBE);
}

TEST(ApuState, ALoadedStateKeepsTheReceiversOwnerCallbacksAndSampleRing) {
  Module a;
  Busy(a);
  const std::vector<uint8_t> state = QvTestApuSave(a.apu);
  Module b;
  QvSnesApuRun(b.apu, 5000);  // b's ring holds samples of its own
  // Marks a ring slot with values no other module would hold, so a load that overwrote the ring
  // would be caught.
  b.apu->dsp->ring[7][0] = 1234;
  b.apu->dsp->ring[7][1] = -1234;
  std::vector<int16_t> ring(&b.apu->dsp->ring[0][0], &b.apu->dsp->ring[0][0] + 2048);
  const uint16_t ringPosition = b.apu->dsp->ringPosition;
  QvTestApuLoad(b.apu, state);
  // Pointers are tied to the receiving module. If a load replaced them, this module would drive
  // another one's bus or console.
  EXPECT_EQ(b.apu->owner, &b.console);
  EXPECT_EQ(b.apu->processor->owner, b.apu);
  EXPECT_EQ(b.apu->processor->read, &QvSnesApuBusRead);
  EXPECT_EQ(b.apu->processor->write, &QvSnesApuBusWrite);
  EXPECT_EQ(b.apu->processor->idle, &QvSnesApuBusIdle);
  EXPECT_EQ(b.apu->dsp->apu, b.apu);
  EXPECT_EQ(0, memcmp(ring.data(), b.apu->dsp->ring, sizeof b.apu->dsp->ring));
  EXPECT_EQ(b.apu->dsp->ringPosition, ringPosition);
  EXPECT_EQ(b.apu->cycles, a.apu->cycles);
  EXPECT_EQ(b.apu->ram[0x8000], 0xEE);
}

TEST(ApuState, ARestoredModuleRunsOnExactlyLikeTheOriginal) {
  Module a;
  Busy(a);
  Module b;
  QvTestApuLoad(b.apu, QvTestApuSave(a.apu));
  // Both modules get the same first data byte, with its index 0 on port 0 written last. Comparing
  // the saves after 20000 cycles would reveal state that matters to running but was not restored.
  for (Module* m : {&a, &b}) {
    m->apu->inputs[1] = 0x42;
    m->apu->inputs[0] = 0x00;
    QvSnesApuRun(m->apu, 20000);
  }
  EXPECT_EQ(QvTestApuSave(a.apu), QvTestApuSave(b.apu));
  EXPECT_EQ(a.apu->ram[0x0400], 0x42) << "the upload went on from the saved point";
}

TEST(ApuState, AShortPayloadLeavesZerosPastItsEnd) {
  Module m;
  Busy(m);
  std::vector<uint8_t> state = QvTestApuSave(m.apu);
  state.resize(31 + 4);  // the module's fields and four bytes of RAM
  Module b;
  // Fills the receiver's RAM beforehand, so the zeros found below must come from the load and not
  // from a fresh module.
  memset(b.apu->ram, 0x77, sizeof b.apu->ram);
  QvTestApuLoad(b.apu, state);
  EXPECT_EQ(b.apu->cycles, m.apu->cycles);
  EXPECT_EQ(b.apu->ram[3], m.apu->ram[3]);
  // The payload ends after RAM byte 3. Everything later, up to the processor's PC, must read as 0
  // and not keep the receiver's old value.
  EXPECT_EQ(b.apu->ram[4], 0);
  EXPECT_EQ(b.apu->ram[0x8000], 0);
  EXPECT_EQ(b.apu->processor->pc, 0);
}

}  // namespace
