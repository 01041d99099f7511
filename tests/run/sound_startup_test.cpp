/*
 * Checks how a run's sound side is started, serviced once a frame and shut down, with sound assets
 * and a field state made for the test. The fixture prepares a headless run with counting hooks; a
 * test then picks its case through environment variables, command-line fields or the pacing flag
 * before it calls QvRunAudioStart. The outcome is read from the run's host pointer, the shared
 * QvRunAudio record, the captured notes and the work RAM. Much of this state is process-wide, so
 * it is reset on both sides of a test, and the host is shut down before the field state and work
 * RAM are freed.
 */
#include "run/sound_startup.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "audio/audio_host.h"
#include "audio/audio_output.h"
#include "audio/sound_mailbox.h"
#include "audio/snes_apu.h"
#include "audio/sound_post.h"
#include "field/field_sound_hooks.h"
#include "field/field_state.h"
#include "field/wram.h"
#include "host/audio_device.h"
#include "host/options.h"
#include "oracle/timing_rules.h"
#include "run/battle_host.h"
#include "run/command_line.h"
#include "run/reboot.h"
#include "run/run_flags.h"
#include "run/run_record.h"
#include "run/start_capture.h"
#include "support/host_sound_data.h"
#include "support/state_file_seeds.h"
#include "support/temp_files.h"
#include "world/world_hooks.h"

namespace {

// Runs from both SetUp and TearDown, because a host, mailbox, option or pacing flag left by one
// test would otherwise decide the next one's start.
void ResetAll() {
  QvRunSoundStartupTestReset();
  QvRunStartCaptureTestReset();
  QvRunRebootTestReset();
  QvTimingRulesTestReset();
  QvAudioHostTestReset();
  QvSoundMailboxTestReset();
  QvOptionsTestReset();
  QvRunPacedSet(0);
}

// What the counting hooks saw. timingActive begins at -1, so a hook that never ran can be told
// from one that was passed 0.
struct Installed {
  int calls = 0;
  int timingActive = -1;
  int seeds = 0;
};

class SoundStartup : public ::testing::Test {
 protected:
  // These guards are members, so they exist before SetUp and last until after TearDown, and the
  // final shutdown still runs under them. A guard declared in a test body ends before TearDown.
  // SDL's dummy driver lets a device open on a machine without sound hardware.
  QvTestEnv audioDriver{"SDL_AUDIODRIVER", "dummy"};
  QvTestEnv side{"QV_AUDIO_SPC", "ref"};
  QvTestEnv noAudio{"QV_NOAUDIO", nullptr};
  QvTestEnv force{"QV_AUDIO_FORCE", nullptr};
  QvTestEnv rule{"QV_ORACLE_IFAST", nullptr};
  QvTestEnv hold{"QV_ORACLE_NMION_HOLD", nullptr};
  std::unique_ptr<QvTestSoundAssets> assets;
  std::unique_ptr<QvRun> run{new QvRun{}};
  QvWram* w = nullptr;
  Installed seen;

  // Leaves the run ready but not started, so that a test can still change its inputs. If the
  // assertion on the field state fails, the test body is skipped but TearDown still runs.
  void SetUp() override {
    ResetAll();
    assets = std::make_unique<QvTestSoundAssets>(QvTestSoundAssetsPlan{});
    QvRunCommandLineReset(&run->cl);
    run->cl.headless = 1;
    run->container = assets->container;  // borrowed: never closed through the run
    const std::vector<uint8_t> script = QvTestStateFileSeedScript();
    w = QvWramCreate();
    run->scene.state = QvFieldStateCreate(w, script.data(), int32_t(script.size()), nullptr);
    ASSERT_NE(run->scene.state, nullptr);
    QvSoundStartupHooks hooks{};
    hooks.user = &seen;
    // The hooks are plain function pointers, so these lambdas capture nothing and reach the record
    // through the user pointer.
    hooks.hooksInstall = [](void* user, QvAudioHost*, int timingActive) {
      auto* s = static_cast<Installed*>(user);
      s->calls++;
      s->timingActive = timingActive;
    };
    hooks.seedWram = [](void* user, QvAudioHost*, QvWram*) { static_cast<Installed*>(user)->seeds++; };
    QvSoundStartupHooksSet(&hooks);
  }
  // The shutdown comes first, while the field state and work RAM still exist. Some tests have shut
  // the side down already, so a second shutdown has to do no harm.
  void TearDown() override {
    QvRunAudioShutdown(run.get());
    QvFieldStateFree(run->scene.state);
    run->scene.state = nullptr;
    // Drops the borrowed copy; the assets object remains the one owner of the container.
    run->container = QvAssetContainer{};
    QvWramFree(w);
    ResetAll();
  }
  QvAudioHost* Host() { return static_cast<QvAudioHost*>(run->audioHost); }
};

// QV_NOAUDIO wins over both a forced device and a power-on boot: the start makes no host, and the
// power-on that follows prints nothing.
TEST_F(SoundStartup, NoAudioMakesNoHostAndSaysNothing) {
  QvTestEnv set{"QV_NOAUDIO", "1"};
  QvTestEnv forced{"QV_AUDIO_FORCE", "1"};
  run->cl.boot = 1;
  QvTestNotes notes;
  testing::internal::CaptureStdout();
  QvRunAudioStart(run.get());
  QvRunPowerOn(run.get());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(Host(), nullptr);
  EXPECT_EQ(QvRunAudioGet()->device, 0u);
  EXPECT_EQ(QvRunAudioGet()->timingSide, 0);
  EXPECT_EQ(QvRunAudioGet()->powerOnBoot, 0);
  EXPECT_EQ(notes.text.find("[audio]"), std::string::npos) << notes.text;
  EXPECT_EQ(seen.calls, 0);
  // Without a sound side the posts' traces still name the run's frame.
  run->frame = 42;
  EXPECT_EQ(QvSoundPostGameFrame(), 42);
}

// Frame timing needs a host even when nothing is played. The host is made, but without a device
// there is no sample buffer, and the note therefore reports 0 samples/frame.
TEST_F(SoundStartup, AHeadlessRunMakesTheTimingSideWithoutADevice) {
  QvTestNotes notes;
  QvRunAudioStart(run.get());
  ASSERT_NE(Host(), nullptr);
  EXPECT_EQ(QvRunAudioGet()->device, 0u);
  EXPECT_EQ(QvRunAudioGet()->samples, nullptr);
  EXPECT_EQ(QvRunFrameTiming(), 1);
  EXPECT_EQ(Host()->call.ruleOff, 0);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.timingActive, 1);
  EXPECT_EQ(seen.seeds, 1);  // a cold start: the sound area as the upload leaves it
  EXPECT_EQ(notes.Count("[audio] SPC700 up: driver in ARAM, 48000 Hz, 0 samples/frame, the sound's data from the "
                        "asset container\n"),
            1)
      << notes.text;
  QvRunAudioShutdown(run.get());
  EXPECT_EQ(Host(), nullptr);
}

TEST_F(SoundStartup, TheServiceRunsTheSideOnceAFrame) {
  QvRunAudioStart(run.get());
  ASSERT_NE(Host(), nullptr);
  run->running = 1;
  // The counter is compared with its value here, not with zero, so frames run by the start or by
  // earlier tests do not matter.
  const int64_t before = QvAudioFramesRun();
  QvRunAudioServiceFrame(run.get());
  QvRunAudioServiceFrame(run.get());
  EXPECT_EQ(QvAudioFramesRun(), before + 2);
  EXPECT_EQ(run->running, 1);
  // A silent run asks nothing.
  QvRunAudioShutdown(run.get());
  QvRunAudioServiceFrame(run.get());
  EXPECT_EQ(QvAudioFramesRun(), before + 2);
}

TEST_F(SoundStartup, AForcedHeadlessRunOpensTheDevice) {
  QvTestEnv forced{"QV_AUDIO_FORCE", "1"};
  QvTestNotes notes;
  QvRunAudioStart(run.get());
  ASSERT_NE(Host(), nullptr);
  const QvRunAudio* a = QvRunAudioGet();
  ASSERT_NE(a->device, 0u) << notes.text;
  EXPECT_EQ(a->sampleRate, 48000);
  // 48000 / 800 = 60, so one buffer covers a sixtieth of a second. It holds two values per sample
  // frame, which makes 2 * 800 - 1 = 1599 the last index checked below.
  EXPECT_EQ(a->framesPerFrame, 800);
  ASSERT_NE(a->samples, nullptr);
  EXPECT_EQ(a->samples[0], 0);
  EXPECT_EQ(a->samples[2 * 800 - 1], 0);
  EXPECT_EQ(notes.Count("[audio] SPC700 up: driver in ARAM, 48000 Hz, 800 samples/frame, the sound's data from the "
                        "asset container\n"),
            1)
      << notes.text;
  QvRunAudioShutdown(run.get());
  // The pointer was taken before the shutdown and is still good: the record outlives the host, and
  // the shutdown clears its fields.
  EXPECT_EQ(a->device, 0u);
  EXPECT_EQ(a->samples, nullptr);
}

// A state path makes this a captured start, and the named file does not exist, so nothing seeds
// the sound side. The forced device is still reason enough for a host, but one that runs without
// frame timing.
TEST_F(SoundStartup, ACapturedStartWithoutASeedTurnsTheRuleOffForTheHost) {
  QvTestEnv forced{"QV_AUDIO_FORCE", "1"};
  run->cl.statePath = "no-such.qvfs";
  QvTestNotes notes;
  QvRunAudioStart(run.get());
  ASSERT_NE(Host(), nullptr) << notes.text;
  EXPECT_EQ(QvRunAudioGet()->timingSide, 0);
  EXPECT_EQ(QvRunFrameTiming(), 0);
  EXPECT_EQ(Host()->call.ruleOff, 1);
  EXPECT_EQ(seen.timingActive, 0);  // the battle's table gets its first three slots only
}

// The counterpart of the forced case above: with neither frame timing nor a device, no host is
// made and no note is written.
TEST_F(SoundStartup, ACapturedStartWithoutADeviceIsSilent) {
  run->cl.wramCapturePath = "cap.bin";
  QvTestNotes notes;
  QvRunAudioStart(run.get());
  EXPECT_EQ(Host(), nullptr);
  EXPECT_EQ(notes.text.find("[audio]"), std::string::npos) << notes.text;
}

TEST_F(SoundStartup, WithoutAFieldStateTheHostIsReleased) {
  QvFieldStateFree(run->scene.state);
  // TearDown frees this pointer again, so it must be null by then or the state would be freed
  // twice.
  run->scene.state = nullptr;
  QvTestNotes notes;
  QvRunAudioStart(run.get());
  EXPECT_EQ(Host(), nullptr);
  EXPECT_EQ(notes.text, "[audio] no ROM (QV_ROM) or upload incomplete -- silent\n");
}

TEST_F(SoundStartup, APowerOnUploadsTheDriverAndRebootsIntoTheNamedLocation) {
  run->cl.boot = 1;
  QvWramWrite16(w, 0x7E0100, 0x005);
  QvWramWrite8(w, 0x7E0102, 3);
  QvWramWrite8(w, 0x7E0103, 4);
  // $0C is binary 1100, so bits 2 and 3 are both set; the two arrival checks at the end depend on
  // them. The cell itself starts at 3 * 16 = 48 across and 4 * 16 = 64 down.
  QvWramWrite8(w, 0x7E0104, 0x0C);
  QvTestNotes notes;
  QvRunAudioStart(run.get());
  ASSERT_NE(Host(), nullptr) << notes.text;
  EXPECT_EQ(QvRunAudioGet()->powerOnBoot, 1);
  // The start may already have seeded the sound area, so the power-on's own seeding is counted
  // from here.
  const int seedsBefore = seen.seeds;
  testing::internal::CaptureStdout();
  QvRunPowerOn(run.get());
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string head = "power-on: C0/0053 JSL C7:0000 uploaded the driver from the SPC's boot ROM: ";
  // Only the fixed head of the first line is compared. The size check further down then proves
  // that the reboot line is the last thing printed.
  ASSERT_EQ(out.compare(0, head.size(), head), 0) << out;
  const size_t reboot = out.find("reboot: JML C0:0000 -> loc 005 tile(3,4) bits0C\n");
  EXPECT_NE(reboot, std::string::npos) << out;
  EXPECT_EQ(out.size(), reboot + strlen("reboot: JML C0:0000 -> loc 005 tile(3,4) bits0C\n")) << out;
  EXPECT_EQ(seen.seeds, seedsBefore + 1);
  EXPECT_EQ(QvRunAudioGet()->resetBaseCost, 102888);
  EXPECT_EQ(run->brightness, 0);
  EXPECT_EQ(run->transition, 1);
  EXPECT_EQ(run->loadRequest, 1);
  EXPECT_EQ(run->pending.kind, 1);
  EXPECT_EQ(run->pending.location, 5);
  EXPECT_EQ(run->pending.facing, 0);
  EXPECT_DOUBLE_EQ(run->pending.arrivalX, 48.0);     // bit 2 set: the cell's left edge
  EXPECT_DOUBLE_EQ(run->pending.arrivalY, 71.9375);  // bit 3 set: no half cell
}

// With the hold rule off there is no frame timing, and a headless run has no device, so a boot
// makes no host. The power-on then leaves the transition at 0.
TEST_F(SoundStartup, ABootWithoutTheHoldRuleHasNoPowerOn) {
  QvTestEnv off{"QV_ORACLE_NMION_HOLD", "0"};
  run->cl.boot = 1;
  QvTestNotes notes;
  testing::internal::CaptureStdout();
  QvRunAudioStart(run.get());
  QvRunPowerOn(run.get());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(Host(), nullptr);
  EXPECT_EQ(run->transition, 0);
  EXPECT_EQ(notes.text.find("[audio]"), std::string::npos) << notes.text;
}

struct DeviceCalls {
  std::vector<std::string> calls;
};
// The device callbacks capture nothing and find the test's record here. It is set only around the
// shutdown being recorded.
DeviceCalls* g_deviceCalls = nullptr;

TEST_F(SoundStartup, TheEndStopsTheDeviceBeforeClosingItAndFreesTheHost) {
  QvTestEnv forced{"QV_AUDIO_FORCE", "1"};
  QvTestNotes notes;
  QvRunAudioStart(run.get());
  ASSERT_NE(Host(), nullptr);
  const uint32_t device = QvRunAudioGet()->device;
  ASSERT_NE(device, 0u) << notes.text;
  DeviceCalls seenCalls;
  g_deviceCalls = &seenCalls;
  QvAudioDeviceOps ops{};
  ops.pause = [](void*, uint32_t d, int on) {
    g_deviceCalls->calls.push_back("pause " + std::to_string(d) + " " + std::to_string(on));
  };
  ops.close = [](void*, uint32_t d) {
    g_deviceCalls->calls.push_back("close " + std::to_string(d));
    // The recorded close passes on to the real one, so the device that the start opened is really
    // closed.
    QvHostAudioClose(nullptr, d);
  };
  // Installed after the start, so the device opens in the usual way and the list holds the
  // shutdown's calls alone.
  QvAudioDeviceOpsSet(&ops);
  QvRunAudioShutdown(run.get());
  g_deviceCalls = nullptr;
  const std::vector<std::string> want = {"pause " + std::to_string(device) + " 1", "close " + std::to_string(device)};
  EXPECT_EQ(seenCalls.calls, want);
  EXPECT_EQ(Host(), nullptr);
  EXPECT_EQ(QvRunAudioGet()->device, 0u);
  EXPECT_EQ(QvRunAudioGet()->samples, nullptr);
}

TEST_F(SoundStartup, TheOverworldsPostWaitOutlivesAFrame) {
  QvTestNotes notes;
  QvRunAudioStart(run.get());
  ASSERT_NE(Host(), nullptr);
  run->running = 1;
  run->overworld = 1;
  QvWram* program = QvWramGet();
  QvWramWrite8(program, 0x7E1BEC, 0xFF);  // a post waits for its frames
  // The countdown goes 2, 1, 0, one step per serviced frame. The mailbox byte must stay $FF after
  // the first frame and is cleared in the same frame that reaches 0.
  QvRunAudioGet()->worldSoundCountdown = 2;
  QvRunAudioServiceFrame(run.get());
  EXPECT_EQ(QvRunAudioGet()->worldSoundCountdown, 1);
  EXPECT_EQ(QvWramRead8(program, 0x7E1BEC), 0xFF);
  QvRunAudioServiceFrame(run.get());
  EXPECT_EQ(QvRunAudioGet()->worldSoundCountdown, 0);
  EXPECT_EQ(QvWramRead8(program, 0x7E1BEC), 0);  // the wait is over: the mailbox is free again
}

TEST_F(SoundStartup, WithoutStandInsTheFieldPostsToTheHostOverASeededMailbox) {
  // With the counting hooks removed, the start installs its own field, overworld and battle hooks,
  // which the checks below compare by address and context.
  QvSoundStartupHooksSet(nullptr);
  QvTestNotes notes;
  QvRunAudioStart(run.get());
  ASSERT_NE(Host(), nullptr) << notes.text;
  const QvFieldSoundHooks* field = QvFieldSoundHooksGet();
  EXPECT_EQ(field->context, Host());
  EXPECT_EQ(field->readPort, &QvSoundHookReadPort);
  EXPECT_EQ(field->songReply, &QvSoundHookSongReply);
  // $1E00-$1EFF as the driver upload leaves them.
  EXPECT_EQ(QvWramRead8(w, 0x7E1EF0), 5);
  EXPECT_EQ(QvWramRead8(w, 0x7E1EF2), 0xC9);
  EXPECT_EQ(QvWramRead8(w, 0x7E1EFB), 0xC7);
  // The overworld's sound hook is the world pass's post.
  EXPECT_EQ(notes.Count("[run] NOT PORTED: the sound hooks of the overworld\n"), 0) << notes.text;
  EXPECT_EQ(QvWorldHooksGet()->pass, &QvWorldHookPassPost);
  // The battle engine's host table posts to the same host.
  const QvBattleHostOps* battle = QvBattleHostOpsGet();
  ASSERT_NE(battle, nullptr);
  EXPECT_EQ(battle->cookie, Host());
  EXPECT_NE(battle->postBlock, nullptr);
  QvRunAudioShutdown(run.get());
  EXPECT_EQ(QvFieldSoundHooksGet()->context, nullptr);  // nothing points at the freed host
  EXPECT_EQ(QvBattleHostOpsGet(), nullptr);
}

// A paced run without the frame-timing rule: the menus' wait on a busy
// driver follows the pacing until uploads take no time.
TEST_F(SoundStartup, APacedRunsDriverBusyTestReadsTheRunsFlagsThroughTheMailbox) {
  // No hold rule means no frame timing, so it is the forced device that brings up the host here.
  QvTestEnv off{"QV_ORACLE_NMION_HOLD", "0"};
  QvTestEnv forced{"QV_AUDIO_FORCE", "1"};
  QvRunPacedSet(1);
  QvTestNotes notes;
  QvRunAudioStart(run.get());
  ASSERT_NE(Host(), nullptr) << notes.text;
  ASSERT_EQ(QvRunFrameTiming(), 0);
  EXPECT_EQ(QvSoundHostGet(), Host());
  Host()->reference->outputs[1] = 0x05;
  EXPECT_EQ(QvSoundDriverBusy(), 1);
  // From here one input changes at a time: with the instant option on the answer is 0, with it off
  // again 1, and without pacing 0, although the port keeps its value throughout.
  QvHostInteractiveSet(1);
  QvOptionsGet()->instant_sound_uploads = 1;
  EXPECT_EQ(QvSoundDriverBusy(), 0);
  QvOptionsGet()->instant_sound_uploads = 0;
  EXPECT_EQ(QvSoundDriverBusy(), 1);
  QvRunPacedSet(0);
  EXPECT_EQ(QvSoundDriverBusy(), 0);
  EXPECT_EQ(notes.Count("[audio] NOT PORTED"), 0) << notes.text;
  QvRunAudioShutdown(run.get());
  EXPECT_EQ(QvSoundHostGet(), nullptr);  // nothing posts to the freed host
}

// With frame timing the priced posts start at the vblank flag's point and the
// menu's prelude runs the sound side, unless the sync is free.
TEST_F(SoundStartup, ATimedRunsPostsTakeTheFrameTimingAndTheSyncFromTheRun) {
  QvRunPacedSet(1);
  QvTestNotes notes;
  QvRunAudioStart(run.get());
  ASSERT_NE(Host(), nullptr) << notes.text;
  ASSERT_EQ(QvRunFrameTiming(), 1);
  QvWramWrite8(w, 0x7E1E05, 0xE0);  // the stand-in seeded nothing: the driver's ready flag
  for (const int vblank : {0, 1}) {
    // -7 is neither of the expected starts, 0 and 4224, so a post that never sets the field is
    // noticed.
    Host()->call.actualStart = -7;
    Host()->carry = 0;  // the side has not run ahead into this frame
    QvWramWrite8(w, 0x7E1E00, 0x81);
    QvSoundPostPriced(Host(), QvWramBytes(w), "C0/1BCE", vblank);
    EXPECT_EQ(Host()->call.actualStart, vblank ? 4224 : 0) << vblank;
  }
  const int64_t before = QvAudioFramesRun();
  QvSoundMenuRunSide(1);
  EXPECT_EQ(QvAudioFramesRun(), before + 1);
  // A free sync takes both the interactive flag and the option. The count then stays at before +
  // 1, so the second call ran no frame.
  QvHostInteractiveSet(1);
  QvOptionsGet()->sync = 1;
  QvSoundMenuRunSide(1);
  EXPECT_EQ(QvAudioFramesRun(), before + 1);
  EXPECT_EQ(notes.Count("[audio] NOT PORTED"), 0) << notes.text;
}

}  // namespace
