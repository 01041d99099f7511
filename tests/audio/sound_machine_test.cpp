/*
 * Drives the sound machine with a small native driver and checks its timers, sample making,
 * budgeted runs, event log and saved images. Tests either call the hardware operations directly,
 * setting accessCycle by hand, or use QvSoundMachineRun, which lets the driver's fiber go on until
 * the budget is reached. Port writes and runs are logged as events; an image holds a snapshot plus
 * the events since, and loading it replays them. Comparing two machines therefore works only
 * because the test driver keeps what it depends on in sound RAM. Some switches and counts live
 * outside the machines, so the Rig resets them before each test.
 */
#include "audio/sound_machine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio/driver_cost.h"
#include "audio/snd_dsp.h"
#include "audio/snes_apu.h"
#include "audio/snes_dsp.h"
#include "audio/sndt.h"
#include "audio/sound_driver_entry.h"
#include "support/driver_loop_costs.h"
#include "support/temp_files.h"

namespace {

// The test's own native "driver": its state lives in the sound RAM like the
// real driver's, so two machines replaying the same ports walk the same path.
//   $0300/$0301 pass count, $0302 sum of the timer reads.
// A pass reads port 0, echoes it on port 1, makes the next DSP write of a
// small voice set-up (then echo volume writes), reads timer 0, enables timer 0
// on the first pass and stores the pass count.
struct DriverCounts {
  int boots = 0;
  int mainLoops = 0;
  int restartEvery = 0;  // passes between jumps back to the restart point (0 never)
  // Passed on to QvSoundMachineJumpToRestart: 2 enters the main loop again, 1 goes back to the
  // boot code.
  int restartMode = 2;
  int restarts = 0;
  int deepest = 0;
};

struct DspWrite {
  uint8_t reg, value;
};
// Voice 0 plays noise at full volume.
const DspWrite kVoiceSetUp[] = {{0x6C, 0x3F}, {0x0C, 0x7F}, {0x1C, 0x7F}, {0x00, 0x7F}, {0x01, 0x7F},
                                {0x04, 0x12}, {0x05, 0x00}, {0x07, 0x7F}, {0x3D, 0x01}, {0x4C, 0x01}};
constexpr int kSetUpPasses = int(sizeof kVoiceSetUp / sizeof kVoiceSetUp[0]);

// The order of the accesses is part of the tests: the cost table gives each address its cycles, so
// the first pass after the boot reads the port at cycle 16 and stores the count at 37. Swapping
// two calls would change those cycles.
void Pass(QvSoundMachine* m) {
  QvSndDrvCostStep(m, kQvTestLoopHead);
  // The count is read back from RAM on each pass and not kept in a native variable, so a restart
  // or a loaded snapshot goes on with the right pass.
  const uint16_t pass = uint16_t(m->ram[0x0300] | (m->ram[0x0301] << 8));
  const uint8_t in = QvSndDrvPortRead(m, kQvTestLoopPortRead, 0);
  QvSndDrvPortWrite(m, kQvTestLoopPortWrite, 1, in);
  // Passes 0 to 9 set up the voice. After that the port value goes into a DSP register, so a
  // replay that lost a port write would also differ in the DSP state.
  if (pass < kSetUpPasses)
    QvSndDrvDspWrite(m, kQvTestLoopDspWrite, kVoiceSetUp[pass].reg, kVoiceSetUp[pass].value);
  else
    QvSndDrvDspWrite(m, kQvTestLoopDspWrite, 0x2C, in);
  const uint8_t t = QvSndDrvTimerRead(m, kQvTestLoopTimerRead, 0);
  if (pass == 0) QvSndDrvControlWrite(m, kQvTestLoopControlWrite, 0xF1, 0x01);
  m->ram[0x0302] = uint8_t(m->ram[0x0302] + t);
  // Only the low byte goes through the RAM write operation and reaches the hook. The sum above and
  // the high byte below are stored directly, without an access of their own.
  QvSndDrvRamWrite(m, kQvTestLoopRamWrite, 0x0300, uint8_t(pass + 1));
  m->ram[0x0301] = uint8_t((pass + 1) >> 8);
}

// Called through a pointer, so that the compiler sees the recursion below end.
void (*volatile g_jumpToRestart)(QvSoundMachine*, int) = QvSoundMachineJumpToRestart;

// Uses real stack on every level, so that frames kept across restarts would
// run the fiber's 1 MB stack out.
[[gnu::noinline]] int Dive(QvSoundMachine* m, DriverCounts* d, int depth) {
  // The volatile array keeps its 4 KB on the stack at each level, and adding pad[0] after the
  // recursive call keeps the compiler from turning the recursion into a loop.
  volatile char pad[4096];
  pad[0] = char(depth);
  if (depth > d->deepest) d->deepest = depth;
  if (depth < 100) return Dive(m, d, depth + 1) + pad[0];
  d->restarts++;
  // Control does not come back here: the driver starts again in TestMainLoop or TestBoot, and the
  // 101 frames below are dropped. The return after it only satisfies the compiler.
  g_jumpToRestart(m, d->restartMode);
  return 0;
}

void TestMainLoop(void* user, QvSoundMachine* m) {
  auto* d = static_cast<DriverCounts*>(user);
  d->mainLoops++;
  // The local counter starts at 1 on each entry, so the next restart comes restartEvery passes
  // after the last one, whatever the count in RAM is.
  for (int passes = 1;; passes++) {
    Pass(m);
    if (d->restartEvery && passes % d->restartEvery == 0) Dive(m, d, 0);
  }
}

void TestBoot(void* user, QvSoundMachine* m) {
  static_cast<DriverCounts*>(user)->boots++;
  QvSndDrvCostStep(m, kQvTestLoopHead);  // the jump to the driver's start
  TestMainLoop(user, m);
}

// Owns what the machines point to: they keep the address of the cost records, and the driver hooks
// get the address of the counts. A Rig must therefore stay in place and outlive the machines it
// made.
struct Rig {
  std::vector<QvSndtCost> costs = QvTestDriverLoopCosts();
  DriverCounts driver;
  std::vector<QvSoundMachine*> machines;

  explicit Rig(bool hooks = true) {
    // The resets make the switches be read from the environment again. A test that sets one
    // creates its QvTestEnv before the Rig for this reason.
    QvSoundMachineTestReset();
    QvSnesDspTestReset();
    QvSndDrvEntryTestReset();
    if (hooks) {
      QvSndDrvEntryHooks h{&driver, TestBoot, TestMainLoop};
      QvSndDrvEntryHooksSet(&h);
    }
  }
  QvSoundMachine* Make() {
    QvSoundMachine* m = QvSoundMachineCreate(costs.data());
    machines.push_back(m);
    return m;
  }
  ~Rig() {
    // Runs before the members are destroyed, so the cost records still exist while the machines
    // are freed. Machines created without Make are not in the list and must be freed by their
    // test.
    for (QvSoundMachine* m : machines) QvSoundMachineFree(m);
    QvSndDrvEntryTestReset();
  }
};

std::vector<uint8_t> Image(const QvSoundMachine* m) {
  uint8_t* image = nullptr;
  size_t size = 0;
  // Save allocates the image and hands it to the caller, who has to release it with free once it
  // is copied.
  EXPECT_EQ(QvSoundMachineSave(m, &image, &size), 1);
  std::vector<uint8_t> out(image, image + size);
  free(image);
  return out;
}

// A run of the driver with port writes between its steps.
void Play(QvSoundMachine* m, int steps) {
  for (int i = 0; i < steps; i++) {
    QvSoundMachineWritePort(m, 0, uint8_t(0x10 + i));
    QvSoundMachineRun(m, 37 + 11 * (i % 5));
  }
}

// The parts of the DSP are compared one by one because the whole structure also holds a pointer to
// its own machine's RAM, which differs between two equal machines. Event logs are not covered;
// tests compare those through Image.
void ExpectSameState(const QvSoundMachine* a, const QvSoundMachine* b) {
  EXPECT_EQ(a->cycles, b->cycles);
  EXPECT_EQ(a->pc, b->pc);
  EXPECT_EQ(memcmp(a->ram, b->ram, sizeof a->ram), 0);
  EXPECT_EQ(memcmp(&a->dsp.registers, &b->dsp.registers, sizeof a->dsp.registers), 0);
  EXPECT_EQ(memcmp(&a->dsp.voices, &b->dsp.voices, sizeof a->dsp.voices), 0);
  EXPECT_EQ(memcmp(a->timers, b->timers, sizeof a->timers), 0);
  EXPECT_EQ(memcmp(a->portsIn, b->portsIn, 4), 0);
  EXPECT_EQ(memcmp(a->portsOut, b->portsOut, 4), 0);
  EXPECT_EQ(a->iplRom, b->iplRom);
  EXPECT_EQ(a->samplesMade, b->samplesMade);
  EXPECT_EQ(a->ringIndex, b->ringIndex);
  EXPECT_EQ(memcmp(a->ring, b->ring, sizeof a->ring), 0);
}

// ---- Creation, reset and the operations table ----

TEST(SoundMachine, CreateInstallsItsOwnOperationsAndStartsFromAResetSnapshot) {
  Rig rig;
  QvSoundMachine* m = rig.Make();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->ops.context, m);
  EXPECT_EQ(m->ops.dspWrite, &QvSoundMachineOpDspWrite);
  EXPECT_EQ(m->ops.dspRead, &QvSoundMachineOpDspRead);
  EXPECT_EQ(m->ops.portRead, &QvSoundMachineOpPortRead);
  EXPECT_EQ(m->ops.portWrite, &QvSoundMachineOpPortWrite);
  EXPECT_EQ(m->ops.timerRead, &QvSoundMachineOpTimerRead);
  EXPECT_EQ(m->ops.controlWrite, &QvSoundMachineOpControlWrite);
  EXPECT_EQ(m->ops.ramWrite, &QvSoundMachineOpRamWrite);
  EXPECT_EQ(m->ops.idle, &QvSoundMachineIdle);
  EXPECT_EQ(m->costRecords, rig.costs.data());
  EXPECT_EQ(m->mode, kQvSoundMachineModeReset);
  // The machine starts at the boot ROM, which fills the 64 bytes from $FFC0 and is mapped in after
  // a reset.
  EXPECT_EQ(m->pc, 0xFFC0);
  EXPECT_EQ(m->iplRom, 1);
  EXPECT_EQ(m->cycles, 0u);
  EXPECT_EQ(m->dsp.ram, m->ram);
  EXPECT_EQ(m->dsp.voiceMask, 0xFF);
  EXPECT_NE(m->fiber, nullptr);
  ASSERT_NE(m->snap, nullptr);
  EXPECT_EQ(m->snap->kind, 0u);
  EXPECT_EQ(m->eventCount, 0);
  QvSoundMachineFree(nullptr);
}

TEST(SoundMachine, TheVoiceMaskSwitchTakesItsLowByteAtResetAndJoin) {
  QvTestEnv env("QV_DSP_VOICEMASK", "-2");
  Rig rig;
  QvSoundMachine* m = rig.Make();
  EXPECT_EQ(m->dsp.voiceMask, 0xFE);
  QvSndDsp dsp{};
  dsp.voiceMask = 0x0F;
  QvSoundMachineJoinRecord record{};
  // The mask $0F in the joined DSP state loses to the switch, which gives $FE for -2. Loading a
  // join image differs: there the stored mask stays.
  QvSoundMachineJoin(m, m->ram, &dsp, &record);
  EXPECT_EQ(m->dsp.voiceMask, 0xFE);
}

// ---- Timers and the control register ----

struct TimerCase {
  const char* name;
  int timer;
  uint8_t target;
  uint64_t readAt;
  uint8_t output;
};
// An access at cycle c counts the ticks strictly before c, and a target of 0 stands for 256. Cycle
// 128 x 255 has seen 255 ticks and gives 0; one cycle later the 256th is counted and gives 1.
// Timer 2 at 16 x 8 + 1 has seen nine ticks, which a target of 3 turns into 3.
const TimerCase kTimerCases[] = {
    // Ticks at 0, 128, 256 ... are counted once the access is past them.
    {"target 0 before its 256th tick", 0, 0, 128 * 255, 0},
    {"target 0 at its 256th tick", 0, 0, 128 * 255 + 1, 1},
    {"target 0 twice round", 1, 0, 128 * 511 + 1, 2},
    {"timer 2 ticks every 16", 2, 3, 16 * 8 + 1, 3},
    {"output wraps from 15 to 0", 2, 1, 16 * 15 + 1, 0},
    {"output goes on after the wrap", 2, 1, 16 * 17 + 1, 2},
    {"nothing before the first tick", 0, 1, 0, 0},
};

TEST(SoundMachine, TimersCountTicksTowardsTheirTargetAndWrapTheirFourBitOutput) {
  Rig rig;
  QvSoundMachine* m = rig.Make();
  for (const TimerCase& c : kTimerCases) {
    SCOPED_TRACE(c.name);
    // Takes the clock and the tick grid back to 0, so that a case can use an access cycle lower
    // than the one before it.
    QvSoundMachineReset(m);
    m->accessCycle = 0;
    QvSoundMachineOpControlWrite(m, uint8_t(0xFA + c.timer), c.target);
    QvSoundMachineOpControlWrite(m, 0xF1, uint8_t(1 << c.timer));
    m->accessCycle = c.readAt;
    EXPECT_EQ(QvSoundMachineOpTimerRead(m, c.timer), c.output);
    EXPECT_EQ(m->timers[c.timer].output, 0);  // a read clears it
  }
}

TEST(SoundMachine, EnablingThroughF1ClearsOnlyATimerThatWasDisabled) {
  Rig rig;
  QvSoundMachine* m = rig.Make();
  m->accessCycle = 0;
  QvSoundMachineOpControlWrite(m, 0xFB, 3);
  QvSoundMachineOpControlWrite(m, 0xF1, 0x02);
  m->accessCycle = 128 * 4 + 1;  // five ticks: output 1, stage 2
  QvSoundMachineTimerAdvance(m, 1, m->accessCycle);
  ASSERT_EQ(m->timers[1].output, 1);
  ASSERT_EQ(m->timers[1].stage, 2);
  m->timers[0].stage = 7;  // left over while disabled
  m->timers[0].output = 9;
  // Timer 1 is already running, so its bit changes nothing and its counts stay. Timer 0 goes from
  // off to on, and that change clears the 7 and 9 left in it.
  QvSoundMachineOpControlWrite(m, 0xF1, 0x03);
  EXPECT_EQ(m->timers[1].output, 1);
  EXPECT_EQ(m->timers[1].stage, 2);
  EXPECT_EQ(m->timers[0].output, 0);
  EXPECT_EQ(m->timers[0].stage, 0);
  EXPECT_EQ(m->timers[0].enabled, 1);
  QvSoundMachineOpControlWrite(m, 0xF1, 0x01);  // disabling keeps the counts
  EXPECT_EQ(m->timers[1].enabled, 0);
  EXPECT_EQ(m->timers[1].output, 1);
}

TEST(SoundMachine, ADisabledTimerKeepsItsTickGrid) {
  Rig rig;
  QvSoundMachine* m = rig.Make();
  m->accessCycle = 37;
  QvSoundMachineOpControlWrite(m, 0xFC, 1);  // timer 2 moves on to 48 uncounted
  EXPECT_EQ(m->timers[2].nextTick, 48u);
  QvSoundMachineOpControlWrite(m, 0xF1, 0x04);
  m->accessCycle = 48;
  EXPECT_EQ(QvSoundMachineOpTimerRead(m, 2), 0);
  m->accessCycle = 49;
  EXPECT_EQ(QvSoundMachineOpTimerRead(m, 2), 1);  // the tick at 48, on the 16-cycle phase
  m->accessCycle = 1000;
  QvSoundMachineOpControlWrite(m, 0xF1, 0x00);
  const uint8_t output = m->timers[2].output;
  const uint8_t stage = m->timers[2].stage;
  // Cycle 2085 lies between the ticks at 2080 and 2096. The next tick must be 2096, on the grid
  // counted from 0 and not from the moment the timer was switched off.
  m->accessCycle = 130 * 16 + 5;
  QvSoundMachineTimerAdvance(m, 2, m->accessCycle);
  EXPECT_EQ(m->timers[2].nextTick, 131u * 16);
  EXPECT_EQ(m->timers[2].output, output);  // disabled ticks count nothing
  EXPECT_EQ(m->timers[2].stage, stage);
  QvSoundMachineTimerAdvance(m, 0, 1100);
  EXPECT_EQ(m->timers[0].nextTick, 1152u);  // the 128-cycle grid from 0
}

TEST(SoundMachine, F1ClearsInputPortPairsAndMapsTheBootRom) {
  Rig rig;
  QvSoundMachine* m = rig.Make();
  const struct {
    uint8_t value;
    uint8_t ports[4];
    uint8_t iplRom;
  } cases[] = {
      {0x00, {1, 2, 3, 4}, 0}, {0x10, {0, 0, 3, 4}, 0}, {0x20, {1, 2, 0, 0}, 0}, {0xB0, {0, 0, 0, 0}, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    for (int p = 0; p < 4; p++) m->portsIn[p] = uint8_t(p + 1);
    // Starts from the opposite of the expected value, so the check passes only if the write really
    // changes the mapping.
    m->iplRom = 1 - c.iplRom;
    QvSoundMachineOpControlWrite(m, 0xF1, c.value);
    EXPECT_EQ(memcmp(m->portsIn, c.ports, 4), 0);
    EXPECT_EQ(m->iplRom, c.iplRom);
  }
  QvSoundMachineOpControlWrite(m, 0xF0, 0xFF);  // other registers change nothing
  QvSoundMachineOpControlWrite(m, 0xFD, 0xFF);
  EXPECT_EQ(m->timers[0].target, 0);
  EXPECT_EQ(m->iplRom, 1);
}

// ---- Samples ----

TEST(SoundMachine, FramesAreDueOnePer32CyclesRoundedUp) {
  Rig rig;
  QvSoundMachine* m = rig.Make();
  const struct {
    // The count is (cycle + 31) / 32: cycle 32 still gives 1 and cycle 33 gives 2. At cycle 0
    // nothing is due yet.
    uint64_t cycle, due;
  } cases[] = {{0, 0}, {1, 1}, {32, 1}, {33, 2}, {64, 2}, {65, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cycle);
    EXPECT_EQ(QvSoundMachineFramesDue(c.cycle), c.due);
    QvSoundMachineReset(m);
    m->cycles = c.cycle;
    QvSoundMachineCatchUp(m);
    EXPECT_EQ(m->samplesMade, c.due);
    EXPECT_EQ(m->ringIndex, c.due);
  }
}

// Context for the callbacks, which are captureless lambdas and can only reach the test through the
// pointer they are given.
struct SinkLog {
  std::vector<int> chunks;
  int events = 0;
  int ramWrites = 0;
  int steps = 0;
};

TEST(SoundMachine, SamplesAreMadeInChunksOfAtMost256OrOneAtATime) {
  Rig rig;
  QvSoundMachine* m = rig.Make();
  SinkLog log;
  QvSoundMachineSetSampleSink(
      m, [](void* c, const int16_t*, int n) { static_cast<SinkLog*>(c)->chunks.push_back(n); }, &log);
  // The second argument is the total to reach, not a number to add: 600 splits into 256, 256 and
  // 88, and the later 603 adds just three frames.
  QvSoundMachineMakeSamples(m, 600);
  EXPECT_EQ(log.chunks, (std::vector<int>{256, 256, 88}));
  m->singleSample = 1;
  log.chunks.clear();
  QvSoundMachineMakeSamples(m, 603);
  EXPECT_EQ(log.chunks, (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(m->samplesMade, 603u);
  EXPECT_EQ(m->ringIndex, 603u);
  EXPECT_EQ(QvSnesDspSampleCount(), 0u);  // not heard
  m->heard = 1;
  QvSoundMachineMakeSamples(m, 610);
  EXPECT_EQ(QvSnesDspSampleCount(), 7u);
}

TEST(SoundMachine, OnlyHeardFramesOutsideAReplayGoToTheRawSampleDump) {
  QvTestDir dir;
  const std::string path = dir.File("raw.pcm");
  QvTestEnv raw("QV_DSP_RAWPCM", path.c_str());
  Rig rig;
  QvSoundMachine* m = rig.Make();
  QvSoundMachineMakeSamples(m, 3);  // not heard
  m->heard = 1;
  // Five frames (8 - 3) are heard and dumped. The next twelve are made during a replay and must
  // stay out, although the machine is still marked as heard.
  QvSoundMachineMakeSamples(m, 8);
  m->replaying = 1;
  QvSoundMachineMakeSamples(m, 20);
  EXPECT_EQ(QvSnesDspSampleCount(), 5u);
  QvSnesDspTestReset();  // closes the dump
  // A frame is a left and a right 16-bit sample, four bytes.
  EXPECT_EQ(QvTestReadFile(path).size(), 5u * 4);
}

TEST(SoundMachine, RecentSamplesRightAfterAJoinGiveTheRingTheCallerFilled) {
  Rig rig;
  QvSoundMachine* m = rig.Make();
  std::vector<uint8_t> ram(65536, 0);
  ram[0x1234] = 0x56;
  QvSndDsp dsp{};
  dsp.registers[0x5D] = 0x20;
  dsp.voices[3].envelope = 0x100;
  QvSoundMachineJoinRecord record{};
  // The clock decides the sample count at the join: (64001 + 31) / 32 = 2001 frames. The ring
  // index must agree with it before the ring is read.
  record.cycles = 64001;
  record.portsIn[2] = 0xAB;
  record.portsOut[1] = 0xCD;
  record.iplRom = 0;
  record.timers[2].enabled = 1;
  record.timers[2].target = 9;
  record.timers[2].nextTick = 64016;
  // Puts an event in the log before the join. The join has to drop it, because its snapshot
  // replaces all that went before.
  QvSoundMachineWritePort(m, 0, 1);
  QvSoundMachineJoin(m, ram.data(), &dsp, &record);
  EXPECT_EQ(m->cycles, 64001u);
  EXPECT_EQ(m->samplesMade, 2001u);
  EXPECT_EQ(m->pc, 0x0299);
  EXPECT_EQ(m->mode, kQvSoundMachineModeMainLoop);
  EXPECT_EQ(m->ram[0x1234], 0x56);
  EXPECT_EQ(m->dsp.ram, m->ram);
  EXPECT_EQ(m->dsp.registers[0x5D], 0x20);
  EXPECT_EQ(m->portsIn[2], 0xAB);
  EXPECT_EQ(m->portsOut[1], 0xCD);
  EXPECT_EQ(m->iplRom, 0);
  EXPECT_EQ(m->timers[2].target, 9);
  EXPECT_EQ(m->timers[2].nextTick, 64016u);
  EXPECT_EQ(m->snap->kind, 1u);
  EXPECT_EQ(m->snap->cycles, 64001u);
  EXPECT_EQ(m->eventCount, 0);
  // Voice 3 is the one voice with an envelope above 0.
  EXPECT_EQ(QvSoundMachineVoiceCount(m), 1);
  // The caller moves the reference's last frames in.
  for (uint32_t i = 0; i < 2001; i++) {
    m->ring[i & 1023][0] = int16_t(i);
    m->ring[i & 1023][1] = int16_t(-int(i));
  }
  m->ringIndex = 2001;
  int16_t out[8];
  QvSoundMachineRecentSamples(m, out, 4);
  const int16_t want[8] = {1997, -1997, 1998, -1998, 1999, -1999, 2000, -2000};
  EXPECT_EQ(memcmp(out, want, sizeof want), 0);
  std::vector<int16_t> all(2048);
  QvSoundMachineRecentSamples(m, all.data(), 5000);  // at most the ring
  // The 5000 frames asked for are limited to the ring's 1024, so the oldest one is frame 2001 -
  // 1024 = 977.
  EXPECT_EQ(all[0], 2001 - 1024);
  EXPECT_EQ(all[2046], 2000);
  // The fiber now starts in the main loop, not in the boot code.
  QvSoundMachineRun(m, 100);
  EXPECT_EQ(rig.driver.mainLoops, 1);
  EXPECT_EQ(rig.driver.boots, 0);
  EXPECT_EQ(m->portsOut[1], 0);  // port 0 read 0 and was echoed
}

// ---- Runs through the driver's fiber ----

TEST(SoundMachine, ARunOfZeroOrFewerCyclesRunsAndLogsNothing) {
  Rig rig;
  QvSoundMachine* m = rig.Make();
  EXPECT_EQ(QvSoundMachineRun(nullptr, 100), 0u);
  EXPECT_EQ(QvSoundMachineRun(m, 0), 0u);
  // A negative budget is treated like 0. Neither leaves an event behind, so replays are not
  // changed by such calls.
  EXPECT_EQ(QvSoundMachineRun(m, -5), 0u);
  EXPECT_EQ(m->eventCount, 0);
  EXPECT_EQ(m->cycles, 0u);
  EXPECT_EQ(rig.driver.boots, 0);
}

TEST(SoundMachine, ARunYieldsAtTheFirstInstructionBoundaryAtItsBudgetAndTheNextResumesThere) {
  Rig rig;
  QvSoundMachine* m = rig.Make();
  QvSoundMachineWritePort(m, 0, 0x5A);
  // 8 cycles of the reset, the 3 of the boot's jump, then 30 a pass: the
  // boundaries near 100 are 97 and 101 (before and after the branch at
  // $02AA); the fiber waits before the loop head's instruction.
  EXPECT_EQ(QvSoundMachineRun(m, 100), 101u);
  EXPECT_EQ(m->cycles, 101u);
  EXPECT_EQ(m->pc, kQvTestLoopHead);
  EXPECT_EQ(m->ram[0x0300], 3);
  EXPECT_EQ(m->portsOut[1], 0x5A);
  EXPECT_EQ(m->samplesMade, 4u);
  EXPECT_EQ(QvSoundMachineRun(m, 30), 30u);
  EXPECT_EQ(m->ram[0x0300], 4);
  EXPECT_EQ(QvSoundMachineRun(m, 1), 2u);  // the loop head, then the budget is past
  EXPECT_EQ(m->cycles, 133u);
  EXPECT_EQ(rig.driver.boots, 1);
  EXPECT_EQ(rig.driver.mainLoops, 1);
  ASSERT_EQ(m->eventCount, 4);
  EXPECT_EQ(m->events[0].kind, 'W');
  // A run is logged with the cycle it aimed at, not the one it reached: it aims at 100 and stops
  // at 101, then 101 + 30 = 131, then 131 + 1 = 132 although the clock ends at 133. A replay that
  // aims at the same cycles stops at the same instructions.
  EXPECT_EQ(m->events[1].kind, 'R');
  EXPECT_EQ(m->events[1].cycle, 100u);
  EXPECT_EQ(m->events[2].cycle, 131u);
  EXPECT_EQ(m->events[3].cycle, 132u);
  EXPECT_EQ(m->pathError, 0u);
}

struct Seen {
  std::vector<std::string> lines;
};

TEST(SoundMachine, EveryHardwareAccessReachesTheSinksWithItsAccessCycle) {
  Rig rig;
  QvSoundMachine* m = rig.Make();
  Seen seen;
  QvSoundMachineSetEventSink(
      m,
      [](void* c, int kind, uint8_t reg, uint8_t value, uint64_t at) {
        char text[32];
        snprintf(text, sizeof text, "%c %02X %02X @%llu", kind, reg, value, (unsigned long long)at);
        static_cast<Seen*>(c)->lines.push_back(text);
      },
      &seen);
  // The RAM hook has no context of its own and gets the one given to the event sink. Both write
  // into the same list, which lets the test check their order.
  m->ramWriteHook = [](void* c, uint16_t a, uint8_t v, uint64_t at) {
    char text[32];
    snprintf(text, sizeof text, "ram %04X %02X @%llu", a, v, (unsigned long long)at);
    static_cast<Seen*>(c)->lines.push_back(text);
  };
  QvSoundMachineWritePort(m, 0, 0x77);
  QvSoundMachineRun(m, 38);
  const std::vector<std::string> want = {"p 00 77 @16", "P 01 77 @21", "D 6C 3F @25", "t 00 00 @28",
                                         "C F1 01 @33", "ram 0300 01 @37"};
  EXPECT_EQ(seen.lines, want);
  EXPECT_EQ(m->dsp.registers[0x6C], 0x3F);
  EXPECT_EQ(m->samplesMade, 2u);  // due at the RAM write's cycle 37
}

TEST(SoundMachine, AJumpBackToTheRestartPointDropsTheDriversNativeStack) {
  Rig rig;
  rig.driver.restartEvery = 2;
  QvSoundMachine* m = rig.Make();
  // 60 restarts from 100 levels of 4 KB: 24 MB if the frames were kept.
  QvSoundMachineRun(m, 60 * 2 * kQvTestLoopCycles);
  EXPECT_GE(rig.driver.restarts, 59);
  // Each restart enters the main loop once more, and the first entry comes from the boot.
  EXPECT_EQ(rig.driver.mainLoops, rig.driver.restarts + 1);
  EXPECT_EQ(rig.driver.boots, 1);
  EXPECT_EQ(rig.driver.deepest, 100);
  // The count in RAM survives the jumps: two passes for each restart, plus one if the run stopped
  // between the two passes.
  const uint16_t passes = uint16_t(m->ram[0x0300] | (m->ram[0x0301] << 8));
  EXPECT_EQ(passes, rig.driver.restarts * 2 + (passes % 2));
  rig.driver.restartMode = 1;  // back to the boot code
  const int boots = rig.driver.boots;
  QvSoundMachineRun(m, 4 * kQvTestLoopCycles);
  EXPECT_GT(rig.driver.boots, boots);
  EXPECT_EQ(m->pathError, 0u);
}

// Without a plugged driver the fiber runs the game's own: timed by the walk
// of the boot program, its boot code clears the direct page, signals $AA and
// $BB and then waits for the console's $CC, run after run.
TEST(SoundMachine, EmptyEntrySlotsRunTheGamesDriver) {
  Rig rig(false);
  std::vector<uint8_t> image(65536, 0);
  // The walk starts at $FFC0, so the 64 bytes of the boot ROM must be in the image before the
  // costs are worked out.
  memcpy(image.data() + 0xFFC0, QvSnesIplRom(), 64);
  std::vector<QvSndtCost> costs(65536);
  ASSERT_EQ(QvSndtWalk(costs.data(), image.data(), 0xFFC0, 0), 1);
  QvSoundMachine* m = QvSoundMachineCreate(costs.data());
  ASSERT_NE(m, nullptr);
  m->ram[0x0040] = 0x5A;
  EXPECT_GE(QvSoundMachineRun(m, 2000), 2000u);
  EXPECT_EQ(m->ram[0x0040], 0);
  EXPECT_EQ(QvSoundMachineReadPort(m, 0), 0xAA);
  EXPECT_EQ(QvSoundMachineReadPort(m, 1), 0xBB);
  const uint64_t before = m->cycles;
  EXPECT_GE(QvSoundMachineRun(m, 500), 500u);
  EXPECT_GE(m->cycles, before + 500);
  EXPECT_EQ(m->pathError, 0u);
  // Freed by hand because the machine was created without Make; the cost records, a local of this
  // test, are still alive here.
  QvSoundMachineFree(m);
}

void IdleBoot(void*, QvSoundMachine* m) {
  QvSndDrvCostStep(m, 0xFFC0);
  m->pathError = 3;
  m->pathFrom = 0xFFFB;
  m->pathTo = 0x1234;
  // There is no loop here, so this one call has to serve the later runs too: it yields at each
  // budget and goes on when the next run resumes the fiber.
  m->ops.idle(m->ops.context);
}

TEST(SoundMachine, TheIdleOperationRaisesTheClockToEachBudgetAndYields) {
  Rig rig(false);
  QvSndDrvEntryHooks h{nullptr, IdleBoot, nullptr};
  QvSndDrvEntryHooksSet(&h);
  QvSoundMachine* m = rig.Make();
  // The first run also spends the reset's 8 cycles.
  const struct {
    int n;
    uint32_t ran;
  } runs[] = {{5, 8}, {1, 1}, {333, 333}, {32, 32}};
  for (const auto& r : runs) EXPECT_EQ(QvSoundMachineRun(m, r.n), r.ran);
  // The runs add up to 8 + 1 + 333 + 32.
  EXPECT_EQ(m->cycles, 374u);
  EXPECT_EQ(m->pathError, 3u);
  m->cycles = 500;  // already past the next budget's start
  EXPECT_EQ(QvSoundMachineRun(m, 7), 7u);
}

// ---- The event log and the join point ----

TEST(SoundMachine, TheJoinPointKeepsOnlyTheRunInProgressOnceTheLogHolds64Events) {
  Rig rig;
  QvSoundMachine* m = rig.Make();
  QvSoundMachineRun(m, 50);
  // One run and 62 port writes make 63 events, one below the limit. The next run logs the 64th and
  // then meets a loop head, where the snapshot takes over all earlier events and only the run in
  // progress has to stay.
  for (int i = 0; i < 62; i++) QvSoundMachineWritePort(m, 0, uint8_t(i));
  ASSERT_EQ(m->eventCount, 63);
  QvSoundMachineRun(m, 40);  // the 64th event; the pass at $0299 takes the snapshot
  ASSERT_EQ(m->eventCount, 1);
  EXPECT_EQ(m->events[0].kind, 'R');
  EXPECT_EQ(m->events[0].cycle, m->budget);
  EXPECT_EQ(m->snap->kind, 1u);
  EXPECT_EQ(m->snap->cycles, 71u);  // the loop head after the pass ending at 71
  EXPECT_EQ(m->snap->samplesMade, QvSoundMachineFramesDue(71));
  EXPECT_EQ(m->snap->portsIn[0], 61);
  uint64_t zero = 0;
  EXPECT_EQ(memcmp(m->snap->dsp, &zero, 8), 0);  // the RAM link is not stored
}

TEST(SoundMachine, TheEventLogGrowsByDoublingFrom256) {
  Rig rig;
  QvSoundMachine* m = rig.Make();
  QvSoundMachineLogEvent(m, 'W', 1, 2, 0);
  EXPECT_EQ(m->eventCapacity, 256);
  for (int i = 1; i < 600; i++) QvSoundMachineLogEvent(m, 'W', 1, uint8_t(i), 0);
  // 600 events do not fit into 256 or 512, so the capacity doubles twice.
  EXPECT_EQ(m->eventCount, 600);
  EXPECT_EQ(m->eventCapacity, 1024);
  EXPECT_EQ(m->events[599].value, uint8_t(599));
  EXPECT_EQ(m->events[599].reserved[4], 0);
}

// ---- The QVSM image ----

TEST(SoundMachine, ASavedImageHasTheExactLayoutAndSize) {
  Rig rig;
  QvSoundMachine* m = rig.Make();
  Play(m, 3);
  const std::vector<uint8_t> image = Image(m);
  // 70452 bytes are fixed: everything up to the event count at 70440, its four bytes, and the
  // final cycle count of eight. Each event adds 16 bytes between the last two, and three steps of
  // Play make six events.
  ASSERT_EQ(image.size(), 70452u + 16 * 6);
  EXPECT_EQ(memcmp(image.data(), "QVSM", 4), 0);
  EXPECT_EQ(image[4], 1);
  EXPECT_EQ(image[8], 0);  // snapshot kind 0: taken at the reset
  EXPECT_EQ(image[8 + 24 + 65536 + 8 + 0x7C], 0xFF);  // ENDX of the reset, inside the S-DSP image
  EXPECT_EQ(image[70440], 6);
  const uint8_t* e = image.data() + 70444;
  EXPECT_EQ(e[8], 'W');
  EXPECT_EQ(e[9], 0);
  EXPECT_EQ(e[10], 0x10);
  EXPECT_EQ(e[16 + 8], 'R');
  EXPECT_EQ(e[16], 37);  // the first run's target
  uint64_t saved = 0;
  // The final cycle count follows the last event, 6 x 16 = 96 bytes after the first. Loading
  // checks the replay against it.
  memcpy(&saved, image.data() + 70444 + 96, 8);
  EXPECT_EQ(saved, m->cycles);
}

TEST(SoundMachine, ASaveAndLoadRoundTripReplaysToTheSavedCount) {
  Rig rig;
  QvSoundMachine* a = rig.Make();
  Play(a, 20);
  const std::vector<uint8_t> image = Image(a);
  QvSoundMachine* b = rig.Make();
  EXPECT_EQ(QvSoundMachineLoad(b, image.data(), image.size()), 1);
  ExpectSameState(a, b);
  EXPECT_EQ(Image(b), image);  // the replay logged the same events again
  EXPECT_EQ(b->replaying, 0u);
  // Both go on alike.
  Play(a, 4);
  Play(b, 4);
  ExpectSameState(a, b);
  int loud = 0;  // the noise voice sounds
  for (const auto& frame : a->ring) loud += frame[0] != 0;
  EXPECT_GT(loud, 10);
}

TEST(SoundMachine, AnImageTakenAtAJoinPointReplaysFromThatPass) {
  Rig rig;
  QvSoundMachine* a = rig.Make();
  Play(a, 40);  // 80 events: the join point has cut the log
  ASSERT_EQ(a->snap->kind, 1u);
  ASSERT_LT(a->eventCount, 64);
  const std::vector<uint8_t> image = Image(a);
  QvSoundMachine* b = rig.Make();
  // Gives the target a state and a log of its own, so the load must replace them and not merely
  // fill a fresh machine.
  Play(b, 2);
  EXPECT_EQ(QvSoundMachineLoad(b, image.data(), image.size()), 1);
  ExpectSameState(a, b);
  EXPECT_EQ(b->mode, kQvSoundMachineModeMainLoop);
  EXPECT_EQ(Image(b), image);
}

TEST(SoundMachine, AJoinImageKeepsItsStoredVoiceMaskWhileAResetImageTakesTheSwitch) {
  Rig rig;
  QvSoundMachine* a = rig.Make();
  Play(a, 40);
  ASSERT_EQ(a->snap->kind, 1u);
  std::vector<uint8_t> joinImage = Image(a);
  joinImage[8 + 65560 + 708] = 0x3C;  // the stored S-DSP's voice mask
  // Saved while the switch is not yet set. The mask $01 found after loading this image can
  // therefore only come from the switch.
  const std::vector<uint8_t> resetImage = Image(rig.Make());
  QvTestEnv mask("QV_DSP_VOICEMASK", "01");
  // Makes the switch be read again; without it the machine created next would not see the value
  // just set.
  QvSoundMachineTestReset();
  QvSoundMachine* b = rig.Make();
  ASSERT_EQ(b->dsp.voiceMask, 0x01);
  EXPECT_EQ(QvSoundMachineLoad(b, joinImage.data(), joinImage.size()), 1);
  EXPECT_EQ(b->dsp.voiceMask, 0x3C);
  EXPECT_EQ(b->dsp.ram, b->ram);
  EXPECT_EQ(QvSoundMachineLoad(b, resetImage.data(), resetImage.size()), 1);
  EXPECT_EQ(b->dsp.voiceMask, 0x01);
}

TEST(SoundMachine, AKindZeroImageResetsAndReplaysEveryEventFromCycleZero) {
  Rig rig;
  QvSoundMachine* a = rig.Make();
  Play(a, 10);
  const std::vector<uint8_t> image = Image(a);
  QvSoundMachine* b = rig.Make();
  Play(b, 30);
  // Play touches neither this address nor port 3. Both values can disappear only through the reset
  // at the start of the load.
  b->ram[0x8000] = 0x99;
  b->portsIn[3] = 0x44;
  EXPECT_EQ(QvSoundMachineLoad(b, image.data(), image.size()), 1);
  EXPECT_EQ(b->ram[0x8000], 0);
  EXPECT_EQ(b->portsIn[3], 0);
  ExpectSameState(a, b);
  EXPECT_EQ(b->snap->kind, 0u);
}

// Keeps the image consistent by hand: the event goes in front of the final eight bytes, and the
// count at 70440 goes up by one. Only its low byte is raised, which holds for fewer than 256
// events.
void PutEvent(std::vector<uint8_t>& image, uint8_t kind, uint8_t port, uint8_t value, uint64_t cycle) {
  uint8_t e[16] = {};
  memcpy(e, &cycle, 8);
  e[8] = kind;
  e[9] = port;
  e[10] = value;
  image.insert(image.end() - 8, e, e + 16);
  image[70440]++;
}

TEST(SoundMachine, AReplayedRunAtOrBelowTheCurrentCountIsSkipped) {
  Rig rig;
  QvSoundMachine* ref = rig.Make();
  QvSoundMachineRun(ref, 200);
  QvSoundMachineWritePort(ref, 0, 7);
  // Run takes a number of cycles, while the image stores the cycle aimed at. The difference makes
  // this run aim at 300, like the last event put in below.
  QvSoundMachineRun(ref, int64_t(300 - ref->cycles));
  // A fresh machine's image with hand-made events.
  QvSoundMachine* b = rig.Make();
  std::vector<uint8_t> image = Image(b);
  PutEvent(image, 'R', 0, 0, 200);
  PutEvent(image, 'R', 0, 0, 150);  // below the count: skipped
  PutEvent(image, 'R', 0, 0, 201);  // the first run ended at 201: skipped
  PutEvent(image, 'X', 1, 1, 999);  // unknown kinds are skipped
  PutEvent(image, 'W', 0, 7, 0);
  PutEvent(image, 'R', 0, 0, 300);
  const uint64_t final = ref->cycles;
  memcpy(image.data() + image.size() - 8, &final, 8);
  EXPECT_EQ(QvSoundMachineLoad(b, image.data(), image.size()), 1);
  ExpectSameState(ref, b);
  // Skipped events are not logged again, so of the six put in only the run to 200, the port write
  // and the run to 300 remain.
  ASSERT_EQ(b->eventCount, 3);
  EXPECT_EQ(b->events[0].cycle, 200u);
  EXPECT_EQ(b->events[1].kind, 'W');
  EXPECT_EQ(b->events[2].cycle, 300u);
  // A different final count gives 0 and leaves the machine as it was before
  // the load.
  QvSoundMachine* c = rig.Make();
  Play(c, 3);
  const std::vector<uint8_t> before = Image(c);
  const uint64_t cyclesBefore = c->cycles;
  const uint64_t other = final + 1;
  memcpy(image.data() + image.size() - 8, &other, 8);
  // The mismatch shows only after the whole replay has run, so the load must bring back the
  // earlier state, log and clock, and clear the replaying flag.
  EXPECT_EQ(QvSoundMachineLoad(c, image.data(), image.size()), 0);
  EXPECT_EQ(c->cycles, cyclesBefore);
  EXPECT_EQ(Image(c), before);
  EXPECT_EQ(c->replaying, 0u);
}

TEST(SoundMachine, LoadingCallsNoSinksAndAddsNothingToTheHeardCount) {
  QvTestEnv kon("QV_DSP_KONTRACE", "1");
  Rig rig;
  QvSoundMachine* a = rig.Make();
  Play(a, 12);  // the set-up's key-on is in there
  const std::vector<uint8_t> image = Image(a);
  QvSoundMachine* b = rig.Make();
  // Set before the load, so that samples, sinks and the key-on trace would all be active if the
  // replay did not hold them back.
  b->heard = 1;
  SinkLog log;
  QvSoundMachineSetSampleSink(b, [](void* c, const int16_t*, int n) { static_cast<SinkLog*>(c)->chunks.push_back(n); },
                              &log);
  QvSoundMachineSetEventSink(b, [](void* c, int, uint8_t, uint8_t, uint64_t) { static_cast<SinkLog*>(c)->events++; },
                             &log);
  b->ramWriteHook = [](void* c, uint16_t, uint8_t, uint64_t) { static_cast<SinkLog*>(c)->ramWrites++; };
  QvSoundMachineSetStepHook(b, [](void* c, uint16_t, uint64_t) { static_cast<SinkLog*>(c)->steps++; }, &log);
  QvTestNotes notes;
  EXPECT_EQ(QvSoundMachineLoad(b, image.data(), image.size()), 1);
  EXPECT_TRUE(log.chunks.empty());
  EXPECT_EQ(log.events, 0);
  EXPECT_EQ(log.ramWrites, 0);
  EXPECT_EQ(log.steps, 0);
  EXPECT_EQ(QvSnesDspSampleCount(), 0u);
  EXPECT_EQ(notes.text, "");  // no key-on trace either
  // The callbacks are back afterwards.
  QvSoundMachineRun(b, 64);
  EXPECT_FALSE(log.chunks.empty());
  EXPECT_GT(log.events, 0);
  EXPECT_GT(log.ramWrites, 0);
  EXPECT_GT(log.steps, 0);
  EXPECT_GT(QvSnesDspSampleCount(), 0u);
}

TEST(SoundMachine, ABadImageIsRefusedAndChangesNothing) {
  Rig rig;
  QvSoundMachine* a = rig.Make();
  Play(a, 5);
  const std::vector<uint8_t> good = Image(a);
  QvSoundMachine* b = rig.Make();
  Play(b, 3);
  const std::vector<uint8_t> before = Image(b);
  struct Case {
    const char* name;
    std::vector<uint8_t> image;
  };
  std::vector<Case> cases;
  // One byte below 70452, the size of an image without events.
  cases.push_back({"too short", std::vector<uint8_t>(good.begin(), good.begin() + 70451)});
  cases.push_back({"one byte more", good});
  cases.back().image.push_back(0);
  cases.push_back({"one event short", std::vector<uint8_t>(good.begin(), good.end() - 16)});
  cases.push_back({"wrong magic", good});
  cases.back().image[3] = 'N';
  cases.push_back({"version 2", good});
  cases.back().image[4] = 2;
  cases.push_back({"count too large", good});
  // Sets the top byte of the count, which becomes $1000000A instead of 10. Times 16 that is
  // $1000000A0, whose low 32 bits are again the right 160 bytes, so a size worked out in 32 bits
  // would accept it.
  cases.back().image[70440 + 3] = 0x10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(QvSoundMachineLoad(b, c.image.data(), c.image.size()), 0);
    // Compared after each refusal, so a partial change is pinned on the image that caused it.
    EXPECT_EQ(Image(b), before);
  }
  EXPECT_EQ(QvSoundMachineLoad(b, nullptr, good.size()), 0);
  EXPECT_EQ(QvSoundMachineLoad(nullptr, good.data(), good.size()), 0);
  EXPECT_EQ(Image(b), before);
}

// ---- The key-on trace ----

TEST(SoundMachine, AHeardKeyOnPrintsTheTraceWithEachVoicesSource) {
  QvTestEnv kon("QV_DSP_KONTRACE", "");
  Rig rig;
  QvSoundMachine* m = rig.Make();
  QvSoundMachineOpDspWrite(m, 0x04, 0x12);
  QvSoundMachineOpDspWrite(m, 0x34, 0x9A);
  QvTestNotes notes;
  m->accessCycle = 534 * 32 * 2 + 5;  // 1,069 frames due first
  QvSoundMachineOpDspWrite(m, 0x4C, 0x00);  // no voice
  QvSoundMachineOpDspWrite(m, 0x4C, 0x09);  // not heard
  // The frames due by this access cycle are made by the writes before this point, while the
  // machine is not heard. That is why the trace shows s=0 despite the late cycle.
  m->heard = 1;
  // $09 has bits 0 and 3 set. The trace names those voices with the sources written to $04 and $34
  // above.
  QvSoundMachineOpDspWrite(m, 0x4C, 0x09);
  m->replaying = 1;
  QvSoundMachineOpDspWrite(m, 0x4C, 0x09);
  m->replaying = 0;
  QvSoundMachineOpDspWrite(m, 0xCC, 0x01);  // the register number is taken AND $7F
  EXPECT_EQ(notes.text, "dspkon s=0 f=0 val=09 v0:srcn=12 v3:srcn=9A\n"
                        "dspkon s=0 f=0 val=01 v0:srcn=12\n");
}

TEST(SoundMachine, TheKeyOnTraceCountsTheHeardSamples) {
  QvTestEnv kon("QV_DSP_KONTRACE", "1");
  Rig rig;
  QvSoundMachine* m = rig.Make();
  // Heard from the start this time, so the frames due count: 534 x 32 x 2 + 5 = 34181 cycles give
  // 1069 samples, and 1069 / 534 gives f=2.
  m->heard = 1;
  QvTestNotes notes;
  m->accessCycle = 534 * 32 * 2 + 5;
  QvSoundMachineOpDspWrite(m, 0x4C, 0x80);
  EXPECT_EQ(notes.text, "dspkon s=1069 f=2 val=80 v7:srcn=00\n");
  // The sample count belongs to no single machine and would outlast this test.
  QvSnesDspTestReset();
  QvSoundMachineTestReset();
}

}  // namespace
