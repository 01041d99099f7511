/*
 * Checks the audio host from creation to free: which sound data lets it exist, which side runs
 * (the reference SPC700, the sound machine, or both in lock-step), and how cycles, samples, port
 * bytes and traces pass through it. A frame turns its length and the carry into whole APU cycles;
 * the side runs them and its samples go into the FIFO. The side mode, cost table, hooks and
 * timeline binding belong to the process, so a case sets its environment variables first, then
 * resets that state and creates the host, directly or through QvTestAudioRig.
 */
#include "audio/audio_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "audio/apu_tape.h"
#include "audio/cpu_timeline.h"
#include "audio/driver_upload.h"
#include "audio/snes_apu.h"
#include "audio/snes_dsp.h"
#include "audio/snes_spc.h"
#include "audio/sndt.h"
#include "audio/sound_driver_entry.h"
#include "audio/sound_machine.h"
#include "support/audio_host_rig.h"
#include "support/host_sound_data.h"
#include "support/temp_files.h"

namespace {

// These are whole lines with their prefix and newline, so a change of wording in the host has to
// be made here too.
constexpr char kNoCostTable[] = "[audio] the sound machine has no cost table -- the reference SPC700 runs\n";
constexpr char kUploadIncomplete[] = "[audio] $C7 upload did not complete -- running silent\n";
constexpr char kUnreadableTable[] = "[audio] the container's sound cost table is unreadable\n";

// The reference's SPC700 held stopped: every step is exactly one cycle, so
// a run takes exactly the cycles asked.
void StopReference(QvAudioHost* h) {
  // Creation leaves a reset pending, so it has to be taken back as well as the stop being set.
  h->reference->processor->resetPending = 0;
  h->reference->processor->stopped = 1;
}

// Rounds up, as a frame is made at the start of each 32 cycles: 1 cycle gives 1 frame, 32 still
// give 1, and 33 give 2. A run of 17,088 cycles gives 534.
uint64_t FramesDue(uint64_t cycles) { return (cycles + 31) / 32; }

// ---- Creation ----

TEST(AudioHostCreate, WithoutSoundDataThereIsNoHost) {
  QvTestAudioReset();
  QvTestSoundAssets noBlocks({.blocks = 0});
  // One byte short of the 0x76000 that the next test shows to be enough.
  std::vector<uint8_t> shortRom(0x75FFF, 0);
  struct Case {
    const QvAssetContainer* container;
    const uint8_t* rom;
    int32_t len;
  } cases[] = {
      {nullptr, nullptr, 0},
      {nullptr, shortRom.data(), int32_t(shortRom.size())},
      {&noBlocks.container, shortRom.data(), int32_t(shortRom.size())},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QvAudioCreateInstant(c.rom, c.len, c.container), nullptr);
    EXPECT_EQ(QvAudioCreateUpload(c.rom, c.len, c.container), nullptr);
  }
  QvTestAudioReset();
}

TEST(AudioHostCreate, AFullRomIsEnoughAndAContainerWithoutTheDriverIsThenNotUsed) {
  QvTestEnv side("QV_AUDIO_SPC", "ref");
  QvTestAudioReset();
  QvTestSoundAssets noBlocks({.blocks = 0, .samples = 2});
  std::vector<uint8_t> rom(0x76000, 0);
  QvTestAudioHost h(QvAudioCreateInstant(rom.data(), int32_t(rom.size()), &noBlocks.container));
  ASSERT_NE(h, nullptr);
  // The container has two samples but no driver blocks, so it is left out as a whole: the sample
  // count is 0 too.
  EXPECT_EQ(QvAudioHasContainer(h.get()), 0);
  EXPECT_EQ(h->sampleCount, 0);
  // Freed by hand, since the end of the scope would free it only after the reset below.
  h.reset();
  QvTestAudioReset();
}

TEST(AudioHostCreate, AHostStartsWithTheCreationValuesAndItsReferenceReset) {
  QvTestAudioRig rig("ref", {.samples = 3});
  QvAudioHost* h = rig.h();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->sideMode, 0);
  EXPECT_EQ(h->machine, nullptr);
  // Parity 1 with an empty carry makes the first frame 17,088 cycles long; the frame tests rely on
  // this start.
  EXPECT_EQ(h->frameParity, 1u);
  EXPECT_EQ(h->call.callMode, 0);
  EXPECT_EQ(h->call.startLine, 12);
  EXPECT_EQ(h->call.callPoint, 4224);
  EXPECT_EQ(h->call.nmiLength, 4224);
  EXPECT_EQ(h->call.irqLine, -1);
  EXPECT_EQ(h->carry, 0.0);
  EXPECT_EQ(h->sampleCount, 3);
  EXPECT_EQ(QvAudioHasContainer(h), 1);
  EXPECT_EQ(QvAudioIsUploaded(h), 1);  // the instant creation only gathers
  EXPECT_EQ(h->fifoFill, 0u);
  ASSERT_NE(h->reference, nullptr);
  // Still pending at cycle 0: the instant creation has not run the reference at all.
  EXPECT_EQ(h->reference->processor->resetPending, 1);
  EXPECT_EQ(h->reference->cycles, 0u);
  EXPECT_EQ(h->reference->owner, h->consoleStub);
  // The host is the timeline's side from now on.
  EXPECT_EQ(QvAudioTimelineGet()->sideBound, 1);
  EXPECT_EQ(QvAudioTimelineGet()->side.user, h);
}

TEST(AudioHostCreate, FreeingTheHostUnbindsItFromTheTimeline) {
  QvTestAudioRig rig("ref");
  rig.host.reset();
  // A binding left behind would keep the freed host as the side's user pointer.
  EXPECT_EQ(QvAudioTimelineGet()->sideBound, 0);
}

TEST(AudioHostCreate, AnIncompleteUploadSaysSoOnceAndTheHostRunsSilent) {
  // One block is not the whole driver, so the upload stays incomplete with either value of
  // `instant`, and a host is returned all the same.
  for (int instant = 0; instant <= 1; instant++) {
    QvTestEnv side("QV_AUDIO_SPC", "ref");
    QvTestAudioReset();
    QvTestSoundAssets oneBlock({.blocks = 1, .costTable = false});
    QvTestNotes notes;
    QvTestAudioHost h(QvAudioCreate(nullptr, 0, &oneBlock.container, instant));
    ASSERT_NE(h, nullptr) << instant;
    EXPECT_EQ(QvAudioIsUploaded(h.get()), 0) << instant;
    EXPECT_EQ(notes.Count(kUploadIncomplete), 1) << instant;
    QvAudioRunFrame(h.get());  // the side still runs its boot code
    // At least and not exactly 17,088, because the boot code runs in whole instructions and may
    // overrun the frame.
    EXPECT_GE(QvAudioApuCycles(h.get()), 17088u);
    h.reset();
    QvTestAudioReset();
  }
}

// ---- The slots at creation and at free ----

std::vector<std::string>* g_calls = nullptr;
// The flush slot compares its APU with this host's reference, so a test points it at the host it
// is about to free. It is null while the first host is being created.
const QvAudioHost* g_callsHost = nullptr;

// The lambdas capture nothing and reach the list through g_calls, which has to point at a live
// vector whenever a slot can fire. Several slots also look at the state they are called in and
// push another name when it is wrong, so a call at the wrong moment fails the comparison just as a
// missing one does.
QvAudioHostHooks RecordingHooks() {
  QvAudioHostHooks hooks{};
  hooks.diagInit = [](void*) { g_calls->push_back("diag"); };
  hooks.mixerStart = [](void*, QvSnesApu* apu) {
    // The reference is reset and runs nothing before the capture follows it.
    g_calls->push_back(apu->processor->resetPending == 1 && apu->cycles == 0 ? "mixer" : "mixer-late");
  };
  hooks.mixerFlush = [](void*, const QvSnesApu* apu) {
    g_calls->push_back(g_callsHost && apu == g_callsHost->reference ? "flush" : "flush-other");
  };
  hooks.dspLogAttach = [](void*, QvSoundMachine* m) {
    g_calls->push_back(m && m->heard == 1 ? "dsplog" : "dsplog-unheard");
  };
  hooks.portTraceInstall = [](void*, QvSnesApu*) { g_calls->push_back("porttrace"); };
  hooks.lockstepOpen = [](void*, QvSnesApu* apu, QvSoundMachine* m, int active) {
    g_calls->push_back(apu && m && active == 1 ? "lockstep" : "lockstep-bad");
  };
  hooks.lockstepFree = [](void*) { g_calls->push_back("lockstep-free"); };
  return hooks;
}

struct SlotCase {
  const char* name;
  const char* mode;
  // Null leaves the variable unset.
  const char* portTrace;
  // The slot names in the exact order expected at creation and at free.
  std::vector<std::string> created, freed;
};

class AudioHostSlots : public ::testing::TestWithParam<SlotCase> {};

TEST_P(AudioHostSlots, CreationAndFreeCallTheSidesSlotsInOrder) {
  const SlotCase& c = GetParam();
  QvTestEnv side("QV_AUDIO_SPC", c.mode);
  QvTestEnv trace("QV_AUDIO_PORTTRACE", c.portTrace);
  // "diag" is expected first in each case although it comes once for the process, so this reset
  // has to make it due again.
  QvTestAudioReset();
  std::vector<std::string> calls;
  g_calls = &calls;
  QvAudioHostHooks hooks = RecordingHooks();
  QvAudioHostHooksSet(&hooks);
  {
    QvTestSoundAssets assets({});
    QvAudioHost* h = QvAudioCreateInstant(nullptr, 0, &assets.container);
    ASSERT_NE(h, nullptr);
    // Known only once creation has returned, which is early enough because no flush is expected
    // before the free.
    g_callsHost = h;
    EXPECT_EQ(calls, c.created);
    calls.clear();
    // The diagnostics are set up once for the process.
    QvAudioHost* second = QvAudioCreateInstant(nullptr, 0, &assets.container);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "diag"), 0);
    g_callsHost = second;
    QvAudioFree(second);
    // Empties the list so that what the second host's free recorded is not counted for the first
    // host.
    calls.clear();
    g_callsHost = h;
    QvAudioFree(h);
    EXPECT_EQ(calls, c.freed);
  }
  // The list is a local, so the pointer to it is dropped before it goes out of scope.
  g_calls = nullptr;
  g_callsHost = nullptr;
  QvTestAudioReset();
}

// The port trace slot goes with the reference side: the machine case sets the same variable and
// gets no call. In lock-step the checker is opened before the mixer starts and freed after the
// flush.
INSTANTIATE_TEST_SUITE_P(
    Sides, AudioHostSlots,
    ::testing::Values(SlotCase{"Reference", "ref", nullptr, {"diag", "mixer"}, {"flush"}},
                      SlotCase{"ReferenceTraced", "ref", "1", {"diag", "mixer", "porttrace"}, {"flush"}},
                      SlotCase{"MachineTraced", "machine", "1", {"diag", "dsplog", "mixer"}, {"flush"}},
                      SlotCase{"Lockstep", "lockstep", nullptr, {"diag", "lockstep", "mixer"},
                               {"flush", "lockstep-free"}}),
    [](const ::testing::TestParamInfo<SlotCase>& i) { return std::string(i.param.name); });

// ---- The side mode and the cost table ----

TEST(AudioHostSpcMode, TheSwitchNamesTheSideAndIsReadOnce) {
  // Mode 0 is the reference, 1 the machine and 2 the lock-step. The match is exact and minds the
  // case, so "Ref" and "reference" end at the default 1 just like an unset or empty value.
  const struct {
    const char* value;
    int32_t mode;
  } cases[] = {{nullptr, 1}, {"", 1}, {"machine", 1}, {"ref", 0}, {"lockstep", 2}, {"Ref", 1}, {"reference", 1}};
  for (const auto& c : cases) {
    // The first answer is kept, so each value needs a reset before it is tried.
    QvAudioHostTestReset();
    QvTestEnv env("QV_AUDIO_SPC", c.value);
    EXPECT_EQ(QvAudioSpcMode(), c.mode) << (c.value ? c.value : "(unset)");
  }
  QvAudioHostTestReset();
  {
    QvTestEnv env("QV_AUDIO_SPC", "ref");
    EXPECT_EQ(QvAudioSpcMode(), 0);
  }
  QvTestEnv later("QV_AUDIO_SPC", "lockstep");
  // The variable now says lockstep, but the answer kept from "ref" has to stand until the next
  // reset.
  EXPECT_EQ(QvAudioSpcMode(), 0);
  QvAudioHostTestReset();
}

class AudioHostNoCostTable : public ::testing::TestWithParam<const char*> {};

TEST_P(AudioHostNoCostTable, TheMachineSidesFallBackToTheReferenceWithTheMessage) {
  QvTestEnv side("QV_AUDIO_SPC", GetParam());
  QvTestAudioReset();
  // Block 0 alone: the driver cannot be gathered to be timed.
  QvTestSoundAssets oneBlock({.blocks = 1, .costTable = false});
  QvTestNotes notes;
  QvTestAudioHost h(QvAudioCreateInstant(nullptr, 0, &oneBlock.container));
  ASSERT_NE(h, nullptr);
  // The fallback changes the mode itself and makes no machine, so a host asked for as machine or
  // lockstep becomes a plain reference host.
  EXPECT_EQ(h->sideMode, 0);
  EXPECT_EQ(h->machine, nullptr);
  EXPECT_EQ(notes.Count(kNoCostTable), 1);
  EXPECT_EQ(QvAudioMachineActive(h.get()), 0);
  h.reset();
  QvTestAudioReset();
}

INSTANTIATE_TEST_SUITE_P(Sides, AudioHostNoCostTable, ::testing::Values("machine", "lockstep"));

TEST(AudioHostCostTable, ABlockZeroEndingPastTheBootRomGivesNoTable) {
  // 32 bytes of block 0: ending at $FFC0 itself is still timed.
  const struct {
    uint16_t at;
    int32_t mode;
  } cases[] = {{0xFFA0, 1}, {0xFFA1, 0}, {0xFFB0, 0}};
  // The end is the start plus 32: FFA0 gives FFC0, which only touches the boot ROM, while FFA1
  // gives FFC1, one byte into it, and FFB0 gives FFD0. The container has no table of its own here,
  // so a block that cannot be timed leaves the reference to run.
  for (const auto& c : cases) {
    QvTestEnv side("QV_AUDIO_SPC", "machine");
    QvTestAudioReset();
    QvTestSoundAssets assets({.block0At = c.at, .costTable = false});
    QvTestNotes notes;
    QvTestAudioHost h(QvAudioCreateInstant(nullptr, 0, &assets.container));
    ASSERT_NE(h, nullptr) << c.at;
    EXPECT_EQ(h->sideMode, c.mode) << c.at;
    EXPECT_EQ(notes.Count(kNoCostTable), c.mode == 0 ? 1 : 0) << c.at;
    h.reset();
    QvTestAudioReset();
  }
}

TEST(AudioHostCostTable, TheContainersTableIsLoadedAndMadeOnceForTheProcess) {
  QvTestAudioRig rig("machine");
  QvAudioHost* h = rig.h();
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(h->sideMode, 1);
  ASSERT_NE(h->machine, nullptr);
  // Asked again without a ROM, this gives the table already made, the one the machine points at.
  const QvSndtCost* table = QvAudioCostTable(h, nullptr, 0);
  EXPECT_EQ(h->machine->costRecords, table);
  // The records are the image's.
  uint32_t size = 0;
  const uint8_t* image = QvAssetFind(&rig.assets.container, 35, 0, &size);
  // Loaded a second time into separate records, so the comparison is with the container's image
  // and not with the host's own result.
  std::vector<QvSndtCost> expect(kQvSndtRecordCount);
  ASSERT_EQ(QvSndtLoad(expect.data(), image, size), 1);
  EXPECT_EQ(memcmp(table, expect.data(), expect.size() * sizeof(QvSndtCost)), 0);
  // A second host shares it.
  QvTestAudioHost second(QvAudioCreateInstant(nullptr, 0, &rig.assets.container));
  ASSERT_NE(second, nullptr);
  // The same pointer, not merely the same content: the second machine has no copy of its own.
  EXPECT_EQ(second->machine->costRecords, table);
}

TEST(AudioHostCostTable, AnUnreadableContainerTableIsReportedAndTheDriverTimedInstead) {
  QvTestEnv side("QV_AUDIO_SPC", "machine");
  QvTestAudioReset();
  QvTestSoundAssets assets({.badCostTable = true});
  QvTestNotes notes;
  QvTestAudioHost h(QvAudioCreateInstant(nullptr, 0, &assets.container));
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(notes.Count(kUnreadableTable), 1);
  // Timing the driver succeeds, so the bad table is reported but the side stays the machine and
  // the second message must not appear.
  EXPECT_EQ(notes.Count(kNoCostTable), 0);
  ASSERT_EQ(h->sideMode, 1);
  // The walk of block 0 at its destination and of the boot program.
  std::vector<uint8_t> image(65536, 0);
  QvTestSoundBlock b0 = QvTestSoundBlocks()[0];
  memcpy(image.data() + b0.destination, b0.bytes.data(), b0.bytes.size());
  memcpy(image.data() + 0xFFC0, QvSnesIplRom(), 64);
  std::vector<QvSndtCost> expect(kQvSndtRecordCount);
  // The last argument is one past the final byte. Both walks write into the same records, so the
  // expected table covers block 0 and the boot program together.
  ASSERT_EQ(QvSndtWalk(expect.data(), image.data(), b0.destination, uint16_t(b0.destination + b0.bytes.size())), 1);
  // The end 0 is FFC0 + 64 = 10000 cut to 16 bits.
  ASSERT_EQ(QvSndtWalk(expect.data(), image.data(), 0xFFC0, 0), 1);
  EXPECT_EQ(memcmp(h->machine->costRecords, expect.data(), expect.size() * sizeof(QvSndtCost)), 0);
  h.reset();
  QvTestAudioReset();
}

// ---- Frames and the carry ----

TEST(AudioHostFrame, TwoFramesFromZeroCarryAsk17088ThenKeepTheFractionIn17087) {
  QvTestEnv trace("QV_AUDIO_RUNTRACE", "1");
  QvTestAudioRig rig("ref");
  QvAudioHost* h = rig.h();
  StopReference(h);
  QvTestNotes notes;
  QvAudioRunFrame(h);
  EXPECT_EQ(h->frameParity, 0u);
  EXPECT_EQ(h->carry, 0.0);
  QvAudioRunFrame(h);
  EXPECT_EQ(h->frameParity, 1u);
  // At parity 1 the frame is 17,088 long and leaves nothing over. At parity 0 it is
  // 17087.808734973474 long: 17,087 cycles run and 0.8087 stays for the next frame.
  EXPECT_EQ(notes.text, "spcrun 17088 17088 00000000\nspcrun 17087 17087 00000000\n");
  EXPECT_NEAR(h->carry, 0.808734973474, 1e-9);
  EXPECT_EQ(h->frameMuted, 0);
}

class AudioHostSides : public ::testing::TestWithParam<const char*> {};

TEST_P(AudioHostSides, After120FramesTheCyclesRunAndTheCarryMakeSixtyFramePairs) {
  QvTestAudioRig rig(GetParam());
  QvAudioHost* h = rig.h();
  ASSERT_NE(h, nullptr);
  const uint64_t before = QvAudioApuRunTotal();
  for (int i = 0; i < 120; i++) QvAudioRunFrame(h);
  const double ran = double(QvAudioApuRunTotal() - before);
  // Sixty pairs come to 2,050,548.524 cycles. The cycles run are whole, so the carry ends at 0.524
  // less any whole cycles by which the side has overrun; the sum must hold whichever side ran.
  EXPECT_NEAR(ran + h->carry, 60 * 34175.808734973474, 1e-6);
  EXPECT_EQ(QvAudioFramesRun(), 120);
  // Both sides run whole instructions, which overrun the frame now and then.
  EXPECT_LE(h->carry, 0.81);
}

TEST_P(AudioHostSides, AFramePushesTheSidesSamplesIntoTheFifo) {
  QvTestAudioRig rig(GetParam());
  QvAudioHost* h = rig.h();
  ASSERT_NE(h, nullptr);
  QvAudioRunFrame(h);
  const uint64_t cycles = QvAudioApuCycles(h);
  EXPECT_GE(cycles, 17088u);
  // The samples are taken within the same call, so the fill answers to the cycles really run,
  // overrun included.
  EXPECT_EQ(h->fifoFill, FramesDue(cycles));
  EXPECT_EQ(h->fifoDropped, 0);
  if (h->sideMode == 1) {
    EXPECT_EQ(h->machine->heard, 1u);
    EXPECT_EQ(uint64_t(h->fifoFill), h->machine->samplesMade);
  } else {
    // The host's reading position has caught up with the ring, so no frame waits for the next
    // call.
    EXPECT_EQ(h->refRingPosition, h->reference->dsp->ringPosition);
  }
  // The frames are the side's, in order.
  const int16_t* newest = h->sideMode == 1 ? &h->machine->ring[(h->machine->ringIndex - 1) & 1023][0]
                                           : &h->reference->dsp->ring[(h->reference->dsp->ringPosition - 1) & 1023][0];
  // The newest frame lies fifoFill - 1 places after the read index, wrapped at 65,536 frames. The
  // sides' rings wrap at 1,024 and their index stands one past the newest frame, hence the - 1
  // above.
  const uint32_t last = (uint32_t(h->fifoRead) + h->fifoFill - 1) & 0xFFFF;
  EXPECT_EQ(h->fifo[last][0], newest[0]);
  EXPECT_EQ(h->fifo[last][1], newest[1]);
}

INSTANTIATE_TEST_SUITE_P(Sides, AudioHostSides, ::testing::Values("ref", "machine"));

TEST(AudioHostFrame, AFrameBelowOneCycleIsMutedAndTheCarryGrowsByTheNominalLength) {
  QvTestAudioRig rig("ref");
  QvAudioHost* h = rig.h();
  StopReference(h);
  // At parity 1 the sum is 17088 - 17087.5 = 0.5, less than a whole cycle. Nothing runs, the 0.5
  // is kept, and the parity still changes.
  h->carry = -17087.5;
  QvAudioRunFrame(h);
  EXPECT_EQ(h->frameMuted, 1);
  EXPECT_EQ(h->carry, 0.5);
  EXPECT_EQ(h->reference->cycles, 0u);
  EXPECT_EQ(h->frameParity, 0u);
  // Exactly one cycle runs.
  h->carry = 1.0 - 17087.808734973474;
  QvAudioRunFrame(h);
  EXPECT_EQ(h->frameMuted, 0);
  EXPECT_EQ(h->reference->cycles, 1u);
}

TEST(AudioHostRun, MasterCyclesRunNowOrAreSkippedAndTheCarryPaysForThem) {
  QvTestAudioRig rig("ref");
  QvAudioHost* h = rig.h();
  StopReference(h);
  QvAudioRunMaster(h, 100000);  // 4,781.6 APU cycles
  EXPECT_EQ(h->reference->cycles, 4781u);
  // The carry goes down by the whole cycles run, which makes the coming frames shorter by the same
  // amount. The 0.6 of a cycle lost in the conversion is not kept.
  EXPECT_EQ(h->carry, -4781.0);
  QvAudioRunMaster(h, 0);
  QvAudioRunMaster(h, -5);
  EXPECT_EQ(h->reference->cycles, 4781u);
  // Skipped time is taken from the carry without being run, and unrounded: 1,000 master cycles are
  // 47.816 APU cycles.
  QvAudioSkipMaster(h, 1000);
  EXPECT_NEAR(h->carry, -4781.0 - 47.8162566318193, 1e-9);
  EXPECT_EQ(h->reference->cycles, 4781u);
  // The target is an absolute count, so 5000 - 4781 = 219 cycles run and are charged to the carry.
  QvAudioRunTo(h, 5000);
  EXPECT_EQ(h->reference->cycles, 5000u);
  EXPECT_NEAR(h->carry, -5000.0 - 47.8162566318193, 1e-9);
  QvAudioRunTo(h, 4000);  // behind: nothing
  QvAudioRunTo(h, 5000);
  EXPECT_EQ(h->reference->cycles, 5000u);
}

TEST(AudioHostRun, AQuantumRunsOffTheTimelineWithoutTouchingTheCarry) {
  const struct {
    const char* value;
    uint32_t cycles;
  } cases[] = {{nullptr, 16}, {"40", 40}, {"0", 16}, {"-3", 16}, {"x", 16}};
  for (const auto& c : cases) {
    // Zero, negative and non-numeric values end at the default of 16, like an unset variable. The
    // rig is built anew in each pass, after the variable is set.
    QvTestEnv quantum("QV_AUDIO_QUANTUM", c.value);
    QvTestAudioRig rig("ref");
    QvAudioHost* h = rig.h();
    StopReference(h);
    QvAudioRunQuantum(h);
    EXPECT_EQ(h->reference->cycles, c.cycles) << (c.value ? c.value : "(unset)");
    EXPECT_EQ(QvAudioApuRunOutside(), uint64_t(c.cycles));
    EXPECT_EQ(h->carry, 0.0);
  }
}

TEST(AudioHostRun, TheTimelinesCatchUpRunsTheHostsSide) {
  QvTestAudioRig rig("ref");
  QvAudioHost* h = rig.h();
  StopReference(h);
  QvAudioTimelineStart(2, 0);
  QvAudioTimelineStep(10000);  // 478.2 APU cycles
  // The synced read makes the side catch up with the clock first. The 478.2 cycles due become 478
  // whole ones, on the reference and in the timeline's own count alike.
  QvAudioPortReadSynced(h, 0);
  EXPECT_EQ(h->reference->cycles, 478u);
  EXPECT_EQ(QvAudioTimelineGet()->apuRun, 478);
}

// ---- The reference's slices and samples ----

struct SliceLog {
  // One entry per batch of reference frames, in step with `firsts`, where each number is the sum
  // of the counts before it.
  std::vector<int> counts;
  std::vector<int64_t> firsts;
  std::vector<int64_t> armed;
  // What the lockstepActive slot answers: at 0 the machine stands still although the host is in
  // lock-step mode.
  int active = 0;
  int runs = 0;
  // Values of the latest lockstepRun call only; `runs` tells how many there were.
  int64_t refRan = 0, machineRan = 0;
};

// The slot functions write through this pointer without a check, so it has to be set before a host
// runs with them.
SliceLog* g_log = nullptr;

void LogRefSamples(void*, const int16_t*, int count, int64_t first) {
  g_log->counts.push_back(count);
  g_log->firsts.push_back(first);
}
void LogArm(void*, int64_t n) { g_log->armed.push_back(n); }
int LogActive(void*) { return g_log->active; }
void LogRun(void*, QvSnesApu*, int64_t refRan, int64_t machineRan) {
  g_log->runs++;
  g_log->refRan = refRan;
  g_log->machineRan = machineRan;
}

QvAudioHostHooks LockstepLogHooks() {
  // The slots not named below stay null, so nothing else is plugged in.
  QvAudioHostHooks hooks{};
  hooks.lockstepRefSamples = LogRefSamples;
  hooks.lockstepArmRunLength = LogArm;
  hooks.lockstepActive = LogActive;
  hooks.lockstepRun = LogRun;
  return hooks;
}

// A host on the lock-step side, its checker's slots logged (the checker
// active as log.active says), the reference held stopped.
class AudioHostLockstepSide : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(h->sideMode, 2);
    g_log = &log;
    const QvAudioHostHooks hooks = LockstepLogHooks();
    // Plugged in after the rig has built the host, so creation is not logged and the first entries
    // belong to the test's own run.
    QvAudioHostHooksSet(&hooks);
    StopReference(h);
  }
  void TearDown() override { g_log = nullptr; }
  // Has to stand before `h`, whose initialiser asks it for the host.
  QvTestAudioRig rig{"lockstep"};
  QvAudioHost* h = rig.h();
  SliceLog log;
};

TEST_F(AudioHostLockstepSide, ARunLongerThan16000CyclesIsSlicedWithTheSamplesTakenAfterEachSlice) {
  // 40,000 is cut into 16,000, 16,000 and 8,000 cycles. At 32 cycles a frame each batch stays
  // below the 1,024 frames of the ring, whereas a single taking at the end would lose 226. The
  // checker is told the whole length once and not slice by slice.
  EXPECT_EQ(QvAudioRunApu(h, 40000), 40000);
  // 1,250 frames in all, more than the S-DSP's ring holds, and none lost.
  EXPECT_EQ(log.counts, (std::vector<int>{500, 500, 250}));
  EXPECT_EQ(log.firsts, (std::vector<int64_t>{0, 500, 1000}));
  EXPECT_EQ(log.armed, (std::vector<int64_t>{40000}));
  EXPECT_EQ(h->fifoFill, 1250u);
  EXPECT_EQ(h->fifoDropped, 0);
  EXPECT_EQ(log.runs, 0);  // the checker is not active: the machine stays
  EXPECT_EQ(QvSoundMachineCycles(h->machine), 0u);
}

TEST_F(AudioHostLockstepSide, AnActiveLockstepRunsTheMachineToTheReferencesCount) {
  log.active = 1;
  QvAudioRunApu(h, 3000);
  EXPECT_EQ(log.runs, 1);
  EXPECT_EQ(log.refRan, 3000);
  // At least 3,000, as the machine runs whole instructions and may stop a little past the
  // reference's count.
  EXPECT_GE(log.machineRan, 3000);
  EXPECT_EQ(int64_t(QvSoundMachineCycles(h->machine)), log.machineRan);
  // Already ahead: the machine does not run, and the check hears 0.
  h->machine->cycles += 10000;
  QvAudioRunApu(h, 100);
  EXPECT_EQ(log.runs, 2);
  EXPECT_EQ(log.machineRan, 0);
}

TEST_F(AudioHostLockstepSide, TheLockstepKeepsTheMachineAlongAfterTheReferencesCounterWraps) {
  log.active = 1;
  QvSoundMachineRun(h->machine, 100);  // past the machine's reset
  // Both stand at the same count, the reference's 32-bit counter past its wrap.
  const uint64_t start = (uint64_t(1) << 32) + 64;
  h->machine->cycles = start;
  // Its frames made stand at the same count, as a restored state's do (else
  // the machine would first make the 2^27 frames of the jump).
  h->machine->samplesMade = QvSoundMachineFramesDue(start);
  // Cut to 32 bits the count is 64. Compared as plain numbers the machine would seem 2^32 cycles
  // ahead and would not run, so the host has to allow for the wrap.
  h->reference->cycles = uint32_t(start);
  QvAudioRunApu(h, 3000);
  EXPECT_EQ(log.runs, 1);
  EXPECT_GE(log.machineRan, 3000);
  EXPECT_EQ(QvSoundMachineCycles(h->machine), start + uint64_t(log.machineRan));
}

TEST(AudioHostReference, MoreNewFramesThanTheRingHoldsCountTheSurplusAsDropped) {
  QvTestAudioRig rig("ref");
  QvAudioHost* h = rig.h();
  StopReference(h);
  // Running the reference directly goes round the host's slicing, so 1,250 frames pass through a
  // ring of 1,024 and 226 are overwritten before they are read. The reading position still moves
  // on to 1,250, so the loss is counted once.
  QvSnesApuRun(h->reference, 40000);  // 1,250 frames past the host's reading
  QvAudioRefSamplesTake(h);
  EXPECT_EQ(h->fifoDropped, 226);
  EXPECT_EQ(h->fifoFill, 1024u);
  EXPECT_EQ(h->refRingPosition, 1250);
}

TEST(AudioHostFifo, AFullFifoDropsTheOldestFrameForEachNewOne) {
  QvTestAudioRig rig("ref");
  QvAudioHost* h = rig.h();
  std::vector<int16_t> frames;
  for (int i = 0; i < kQvAudioFifoFrames + 3; i++) {
    frames.push_back(int16_t(i));
    frames.push_back(int16_t(-i));
  }
  QvAudioFifoPush(h, frames.data(), kQvAudioFifoFrames);
  EXPECT_EQ(h->fifoFill, 65536u);
  EXPECT_EQ(h->fifoDropped, 0);
  // Left and right are interleaved, so frame n begins at 2 * n, while the last argument counts
  // frames and not samples.
  QvAudioFifoPush(h, frames.data() + 2 * kQvAudioFifoFrames, 3);
  EXPECT_EQ(h->fifoFill, 65536u);
  EXPECT_EQ(h->fifoDropped, 3);
  // The read index moves past dropped frames 0 to 2 and the new ones take their places, so the
  // fill stays at its limit.
  EXPECT_EQ(h->fifoRead, 3);
  EXPECT_EQ(h->fifo[3][0], 3);  // the oldest left
  EXPECT_EQ(h->fifo[2][0], int16_t(65538));  // the newest, over the dropped
  EXPECT_EQ(h->fifo[2][1], int16_t(-65538));
  QvAudioFifoReset(h);
  EXPECT_EQ(h->fifoFill, 0u);
  EXPECT_EQ(h->fifoRead, 0);
}

// ---- Standing in and the join ----

struct JoinLog {
  int calls = 0;
  uint16_t pc = 0;
  uint32_t refCycles = 0;
};
JoinLog* g_join = nullptr;

// Says yes without copying anything, so the machine goes on from its own state with its count at
// 0. The reference's program counter and cycles are noted at the moment of the join, before
// anything else can run.
int AcceptJoin(void*, QvSoundMachine*, QvSnesApu* apu) {
  g_join->calls++;
  g_join->pc = apu->processor->pc;
  g_join->refCycles = apu->cycles;
  return 1;
}

// The reference stands nine NOPs (18 cycles) before the main-loop head, which
// loops on itself.
void StandInBeforeTheLoopHead(QvAudioHost* h) {
  h->referenceStandsIn = 1;
  QvSnesApu* ref = h->reference;
  // A reset still pending would replace the program counter set on the next line.
  ref->processor->resetPending = 0;
  ref->processor->pc = 0x0290;
  memset(ref->ram + 0x0290, 0x00, 9);
  // 2F is the relative branch and FE is -2, counted from the instruction after it: 029B - 2 =
  // 0299.
  ref->ram[0x0299] = 0x2F;
  ref->ram[0x029A] = 0xFE;
}

TEST(AudioHostJoin, TheReferenceStandsInUntil0299AndTheMachineRunsTheRestInTheSameCall) {
  QvTestAudioRig rig("machine");
  QvAudioHost* h = rig.h();
  ASSERT_EQ(h->sideMode, 1);
  JoinLog log;
  g_join = &log;
  QvAudioHostHooks hooks{};
  hooks.adoptApu = AcceptJoin;
  QvAudioHostHooksSet(&hooks);
  StandInBeforeTheLoopHead(h);
  QvSoundMachineSetSampleSink(h->machine, nullptr, nullptr);  // as after a reference-type load
  EXPECT_EQ(QvAudioMachineActive(h), 0);
  // The reference takes 18 cycles to reach 0299, which leaves 982 for the machine in the same
  // call. The result adds both parts and may pass 1,000, because the machine finishes its last
  // instruction.
  const int64_t ran = QvAudioRunApu(h, 1000);
  EXPECT_EQ(log.calls, 1);
  EXPECT_EQ(log.pc, 0x0299);
  EXPECT_EQ(log.refCycles, 18u);
  EXPECT_EQ(h->referenceStandsIn, 0);
  EXPECT_EQ(QvAudioMachineActive(h), 1);
  EXPECT_EQ(h->reference->cycles, 18u);
  EXPECT_GE(ran, 1000);
  EXPECT_EQ(uint64_t(ran), 18 + QvSoundMachineCycles(h->machine));
  // The sink was taken away above, so the call itself must have put it back with the host as its
  // context; otherwise the machine's frames would miss the FIFO.
  EXPECT_EQ(reinterpret_cast<void*>(h->machine->sampleSink), reinterpret_cast<void*>(&QvAudioFifoPush));
  EXPECT_EQ(h->machine->sampleCtx, h);
  // One frame from the reference, then the machine's.
  EXPECT_EQ(uint64_t(h->fifoFill), 1 + h->machine->samplesMade);
  g_join = nullptr;
}

// Without a plugged join the machine adopts the reference's state at $0299
// and runs the rest of the call itself.
TEST(AudioHostJoin, WithoutAPluggedJoinTheMachineAdoptsTheReferenceAndRunsOn) {
  QvTestAudioRig rig("machine");
  QvAudioHost* h = rig.h();
  ASSERT_EQ(h->sideMode, 1);
  StandInBeforeTheLoopHead(h);
  QvTestNotes notes;
  EXPECT_GE(QvAudioRunApu(h, 1000), 1000);
  EXPECT_EQ(notes.Count("NOT PORTED"), 0);
  EXPECT_EQ(h->referenceStandsIn, 0);
  EXPECT_GT(QvSoundMachineCycles(h->machine), 0u);
  EXPECT_EQ(0, memcmp(h->machine->ram + 0x0300, h->reference->ram + 0x0300, 0x100));
}

// ---- Ports ----

struct PortCase {
  const char* name;
  const char* mode;
  // At 1 the reference runs in the machine's place, as it does before the join.
  int standsIn;
  bool toReference, toMachine, readsMachine;
};

class AudioHostPorts : public ::testing::TestWithParam<PortCase> {};

TEST_P(AudioHostPorts, WritesReachTheSidesTheModeNamesAndReadsComeFromTheActiveOne) {
  const PortCase& c = GetParam();
  QvTestAudioRig rig(c.mode);
  QvAudioHost* h = rig.h();
  ASSERT_NE(h->machine, nullptr);
  h->referenceStandsIn = c.standsIn;
  QvAudioPortWriteRaw(h, 2, 0x5A);
  // Only the low two bits of the port count; in the same way the read of port 5 below is one of
  // port 1.
  QvAudioWritePort(h, 7, 0x3C);  // port 3
  EXPECT_EQ(h->reference->inputs[2], c.toReference ? 0x5A : 0);
  EXPECT_EQ(h->reference->inputs[3], c.toReference ? 0x3C : 0);
  EXPECT_EQ(h->machine->portsIn[2], c.toMachine ? 0x5A : 0);
  EXPECT_EQ(h->machine->portsIn[3], c.toMachine ? 0x3C : 0);
  // Each side gets a different byte in its output port, so the value read tells which side
  // answered.
  h->reference->outputs[1] = 0x11;
  h->machine->portsOut[1] = 0x22;
  const uint8_t expect = c.readsMachine ? 0x22 : 0x11;
  EXPECT_EQ(QvAudioPortRead(h, 1), expect);
  EXPECT_EQ(QvAudioPortRead(h, 5), expect);
  uint8_t in[4], out[4];
  QvAudioReadPorts(h, in, out);
  EXPECT_EQ(out[1], expect);
  EXPECT_EQ(in[2], c.readsMachine ? h->machine->portsIn[2] : h->reference->inputs[2]);
  // Null for both arrays is allowed, and the call then has nothing to write.
  QvAudioReadPorts(h, nullptr, nullptr);
}

// While the reference stands in, writes go to both sides, so the machine already has the same
// input bytes when it takes over. Reads come from the reference, which is the side that runs.
INSTANTIATE_TEST_SUITE_P(Modes, AudioHostPorts,
                         ::testing::Values(PortCase{"Machine", "machine", 0, false, true, true},
                                           PortCase{"ReferenceStandingIn", "machine", 1, true, true, false},
                                           PortCase{"Lockstep", "lockstep", 0, true, true, false}),
                         [](const ::testing::TestParamInfo<PortCase>& i) { return std::string(i.param.name); });

TEST(AudioHostReferencePorts, TheReferenceSideAloneHearsTheReferencesPorts) {
  QvTestAudioRig rig("ref");
  QvAudioHost* h = rig.h();
  QvAudioPortWriteTimed(h, 1, 0x77);
  EXPECT_EQ(h->reference->inputs[1], 0x77);
  h->reference->outputs[0] = 0xAA;
  EXPECT_EQ(QvAudioPortRead(h, 0), 0xAA);
}

// ---- Queries ----

TEST(AudioHostQueries, EveryQueryWithoutAHostGivesNothing) {
  QvTestAudioReset();
  EXPECT_EQ(QvAudioApuCycles(nullptr), 0u);
  EXPECT_EQ(QvAudioAram(nullptr), nullptr);
  EXPECT_EQ(QvAudioAramHash(nullptr), 0u);
  EXPECT_EQ(QvAudioVoiceCount(nullptr), 0);
  EXPECT_EQ(QvAudioIsUploaded(nullptr), 0);
  EXPECT_EQ(QvAudioHasContainer(nullptr), 0);
  EXPECT_EQ(QvAudioMachineActive(nullptr), 0);
  EXPECT_EQ(QvAudioPortRead(nullptr, 0), 0);
  EXPECT_EQ(QvAudioPortReadSynced(nullptr, 0), 0);
  EXPECT_EQ(QvAudioRunApu(nullptr, 100), 0);
  QvAudioRunFrame(nullptr);
  QvAudioRunMaster(nullptr, 100);
  QvAudioRunTo(nullptr, 100);
  QvAudioSkipMaster(nullptr, 100);
  QvAudioRunQuantum(nullptr);
  QvAudioPortWriteRaw(nullptr, 0, 1);
  QvAudioPortWriteTimed(nullptr, 0, 1);
  QvAudioWritePort(nullptr, 0, 1);
  QvAudioReadPorts(nullptr, nullptr, nullptr);
  QvAudioFifoReset(nullptr);
  QvAudioRefSamplesTake(nullptr);
  QvAudioFree(nullptr);
  // The frame call without a host above must not have been counted.
  EXPECT_EQ(QvAudioFramesRun(), 0);
}

TEST(AudioHostQueries, TheAramHashIsFnv1aOverTheActiveSidesRam) {
  QvTestAudioRig rig("machine");
  QvAudioHost* h = rig.h();
  ASSERT_EQ(QvAudioMachineActive(h), 1);
  // Fills the RAM with known content, so the hashes below are fixed numbers. The second one
  // differs through a single byte.
  memset(h->machine->ram, 0, sizeof h->machine->ram);
  EXPECT_EQ(QvAudioAram(h), h->machine->ram);
  EXPECT_EQ(QvAudioAramHash(h), 0x5E509DC5u);
  h->machine->ram[0x1234] = 0x5A;
  EXPECT_EQ(QvAudioAramHash(h), 0x59B6F65Fu);
  h->referenceStandsIn = 1;
  EXPECT_EQ(QvAudioAram(h), h->reference->ram);
  // The same hash as for the cleared machine RAM, since the reference's RAM is still all zero.
  EXPECT_EQ(QvAudioAramHash(h), 0x5E509DC5u);
}

TEST(AudioHostQueries, VoicesCountWhereTheEnvelopeIsNotZero) {
  QvTestAudioRig rig("ref");
  QvAudioHost* h = rig.h();
  EXPECT_EQ(QvAudioVoiceCount(h), 0);
  // Two voices with different levels: each counts as one, whatever its envelope's size.
  h->reference->dsp->voices[3].envelope = 5;
  h->reference->dsp->voices[7].envelope = 1;
  EXPECT_EQ(QvAudioVoiceCount(h), 2);
}

// ---- Traces ----

TEST(AudioHostTrace, TheClockAndFrameTracesNameTheFrameTheCyclesAndTheCarry) {
  QvTestEnv clock("QV_AUDIO_SPCCLOCK", "1");
  QvTestEnv ports("QV_AUDIO_PORTTRACE", "1");
  // Read as hexadecimal without a prefix, and printed back as 03F0.
  QvTestEnv aram("QV_AUDIO_ARAMBYTE", "3f0");
  QvTestAudioRig rig("ref");
  QvAudioHost* h = rig.h();
  StopReference(h);
  h->reference->processor->pc = 0x1234;
  h->reference->ram[0x03F0] = 0xAB;
  QvTestNotes notes;
  QvAudioRunFrame(h);
  h->carry = -2.25;
  QvAudioRunFrame(h);
  // The lines show the state before the frame runs, so the total is 0 and then 17,088. The -2.25
  // is exactly halfway between two printable values and comes out as -2.2.
  EXPECT_EQ(notes.text,
            "spcclock pass1 total=0 carry=0.0\n"
            "porttrace FRAME n=1 apuc=0 carry=0.0 spcpc=1234 aram[03F0]=AB\n"
            "spcclock pass2 total=17088 carry=-2.2\n"
            "porttrace FRAME n=2 apuc=17088 carry=-2.2 spcpc=1234 aram[03F0]=AB\n");
}

TEST(AudioHostTrace, ATimedPortWriteIsTracedOnAndOffTheTimeline) {
  QvTestEnv ports("QV_AUDIO_PORTTRACE", "1");
  QvTestEnv aram("QV_AUDIO_ARAMBYTE", "zz");
  QvTestAudioRig rig("ref");
  QvAudioHost* h = rig.h();
  StopReference(h);
  h->reference->outputs[0] = 0xAA;
  h->reference->outputs[1] = 0xBB;
  h->reference->processor->pc = 0x0400;
  QvTestNotes notes;
  QvAudioPortWriteTimed(h, 2, 0x5A);
  QvAudioTimelineStart(2, 7);
  QvAudioTimelineStep(1000);  // 47 APU cycles
  // The write first brings the side up to the clock, hence apuc=47 in its line. There v is the 7
  // given at the start and h the 1,000 cycles stepped since; the write made before the timeline
  // started has -1 for both.
  QvAudioPortWriteTimed(h, 0, 0xCC);
  QvAudioRunFrame(h);  // an address that is not hexadecimal adds nothing
  EXPECT_EQ(notes.text,
            "porttrace CPU $2142 = 5A apuc=0 out=AABB0000 v=-1 h=-1\n"
            "porttrace CPU $2140 = CC apuc=47 out=AABB0000 v=7 h=1000\n"
            "porttrace FRAME n=1 apuc=47 carry=0.0 spcpc=0400\n");
}

TEST(AudioHostTrace, AnAramByteOutsideTheAudioRamAddsNothingToTheFrameLine) {
  // Hexadecimal 10000 is one past the last address, FFFF; -1 and an empty value name no address
  // either. The frame line is still printed and simply ends after spcpc.
  for (const char* value : {"10000", "-1", ""}) {
    QvTestEnv ports("QV_AUDIO_PORTTRACE", "1");
    QvTestEnv aram("QV_AUDIO_ARAMBYTE", value);
    QvTestAudioRig rig("ref");
    QvAudioHost* h = rig.h();
    StopReference(h);
    h->reference->processor->pc = 0x0400;
    QvTestNotes notes;
    QvAudioRunFrame(h);
    EXPECT_EQ(notes.text, "porttrace FRAME n=1 apuc=0 carry=0.0 spcpc=0400\n") << value;
  }
}

}  // namespace
