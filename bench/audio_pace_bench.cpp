// The sound serviced once per paced frame, on the real clock: N game frames
// (QV_AUDIO_PACE, 600 = ten seconds when unset) of the audio output service
// queueing every block to SDL's audio queue (the "dummy" driver unless
// SDL_AUDIODRIVER names another), each frame ended by QvHostPaceFrame on the
// 60 Hz grid. The service's own pace check judges the run and prints its
// "audiopace:" line, which is captured from standard output and reported as
// counters. Beside it the same N frames paced alone, so the two elapsed times
// read as a ratio. Not run by CI: a run takes 2 x N / 60 seconds.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "audio/audio_host.h"
#include "audio/audio_output.h"
#include "base/env_switch.h"
#include "base/note.h"
#include "host/audio_device.h"
#include "host/options.h"
#include "host/pacing.h"
#include "run/run_flags.h"
#include "run/sound_startup.h"
#include "support/host_sound_data.h"

namespace {

constexpr long kDefaultFrames = 600;
constexpr size_t kWramBytes = 0x20000;

// N: the run's QV_AUDIO_PACE, set to the default when unset so that the
// service's check stops at the same frame.
long FrameLimit() {
  static QvEnvSwitch sw{"QV_AUDIO_PACE"};
  const long n = QvEnvLong(&sw, 0);
  if (n > 0) return n;
  setenv("QV_AUDIO_PACE", std::to_string(kDefaultFrames).c_str(), 1);
  QvEnvForget(&sw);
  return kDefaultFrames;
}

// The frame the pace check starts measuring at.
long WarmUp(long n) { return n > 120 ? 60 : 0; }

// Standard output into a temporary file for a scope.
struct StdoutCapture {
  FILE* file = tmpfile();
  int saved = -1;
  StdoutCapture() {
    fflush(stdout);
    if (!file) return;
    saved = dup(1);
    if (saved >= 0) dup2(fileno(file), 1);
  }
  // Restores standard output; what was written meanwhile.
  std::string End() {
    fflush(stdout);
    if (saved >= 0) {
      dup2(saved, 1);
      close(saved);
      saved = -1;
    }
    std::string text;
    if (!file) return text;
    rewind(file);
    char buf[4096];
    size_t got;
    while ((got = fread(buf, 1, sizeof buf, file)) > 0) text.append(buf, got);
    return text;
  }
  ~StdoutCapture() {
    End();
    if (file) fclose(file);
  }
  StdoutCapture(const StdoutCapture&) = delete;
  StdoutCapture& operator=(const StdoutCapture&) = delete;
};

// The fields of the service's pace line.
struct PaceLine {
  int iters = 0;
  long frames = 0, ticks = 0, irregular = 0, queued = 0, skipped = 0, maxq = 0;
  double elapsedMs = 0, expect = 0, drift = 0;
  long presentSkips = 0, reanchors = 0;
  double droppedMs = 0;
  char verdict[16] = {};
};

int PaceLineParse(const std::string& text, PaceLine* p) {
  const size_t at = text.find("audiopace: ");
  if (at == std::string::npos) return 0;
  const int got = sscanf(text.c_str() + at,
                         "audiopace: iters=%d frames=%ld ticks=%ld irregular=%ld queued=%ld skipped=%ld maxq=%ld "
                         "elapsedMs=%lf expect=%lf drift=%lf presentskips=%ld reanchors=%ld droppedMs=%lf "
                         "verdict=%15s",
                         &p->iters, &p->frames, &p->ticks, &p->irregular, &p->queued, &p->skipped, &p->maxq,
                         &p->elapsedMs, &p->expect, &p->drift, &p->presentSkips, &p->reanchors, &p->droppedMs,
                         p->verdict);
  return got == 14;
}

// An idle game: the mailbox holds nothing to post, and no PCM file is written.
int PostNothing(void*, QvAudioHost*, uint8_t*) { return 0; }
void PcmNowhere(void*, const int16_t*, int32_t) {}

// The run driver's sound side without a run: the reference side over the
// made-up driver blocks, and the default output on SDL's audio queue.
struct SoundRig {
  QvTestSoundAssets assets{QvTestSoundAssetsPlan{}};
  std::vector<uint8_t> wram = std::vector<uint8_t>(kWramBytes, 0);
  QvAudioHost* host = nullptr;
  int started = 0;
  uint32_t device = 0;
  int32_t rate = 48000;
  std::vector<int16_t> block;

  SoundRig() {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("QV_AUDIO_SPC", "ref", 1);
    QvAudioHostTestReset();
    QvAudioOutputTestReset();
    const QvAudioDeviceOps ops{nullptr, QvHostAudioOpen, QvHostAudioQueued, QvHostAudioQueue, QvHostAudioPause,
                               QvHostAudioClose};
    QvAudioDeviceOpsSet(&ops);
    QvAudioOutputHooks hooks{};
    hooks.post = PostNothing;
    hooks.pcmFrame = PcmNowhere;
    QvAudioOutputHooksSet(&hooks);
    started = QvHostAudioStart();
    if (started) device = QvAudioDeviceOpen(&rate);
    if (!device) return;
    block.assign(size_t(rate / 60) * 2, 0);
    host = QvAudioCreateInstant(nullptr, 0, &assets.container);
    QvAudioDevicePause(device, 0);
  }
  ~SoundRig() {
    if (device) {
      QvAudioDevicePause(device, 1);
      QvAudioDeviceClose(device);
    }
    QvAudioFree(host);
    if (started) QvHostAudioStop();
    QvAudioDeviceOpsSet(nullptr);
    QvAudioOutputHooksSet(nullptr);
  }
  SoundRig(const SoundRig&) = delete;
  SoundRig& operator=(const SoundRig&) = delete;

  // What the run driver hands the service for a field frame with nothing
  // loading.
  QvAudioServiceInputs Inputs(int32_t frame) {
    QvAudioServiceInputs in{};
    in.host = host;
    in.device = device;
    in.block = block.data();
    in.blockFrames = rate / 60;
    in.frame = frame;
    in.running = 1;
    in.wram = wram.data();
    in.sceneRequest = -1;
    QvRunAudioHostInputs(&in);
    return in;
  }
};

void ServicedFrames(benchmark::State& state) {
  const long n = FrameLimit();
  SoundRig rig;
  if (!rig.device || !rig.host) {
    state.SkipWithError(!rig.device ? "no audio device opened" : "no audio host");
    return;
  }
  std::string out;
  int ended = 0;
  for (auto _ : state) {
    QvHostPaceTestReset();
    StdoutCapture capture;
    int32_t running = 1;
    // The frame loop's order: the sound at the frame's start, the pacing at
    // its end; the check ends the run at frame N.
    for (int32_t frame = 0; running && frame <= n; frame++) {
      QvAudioServiceInputs in = rig.Inputs(frame);
      QvAudioServiceFrame(&in);
      running = in.running;
      if (running) QvHostPaceFrame();
    }
    ended = !running;
    out = capture.End();
  }
  if (!out.empty()) QvNote("%s", out.c_str());
  PaceLine p;
  if (!ended || !PaceLineParse(out, &p)) {
    state.SkipWithError("the service printed no pace line");
    return;
  }
  const int ok = strcmp(p.verdict, "OK") == 0;
  state.counters["verdict_ok"] = ok;
  state.counters["drift_frames"] = p.drift;
  state.counters["frames"] = double(p.frames);
  state.counters["serviced"] = double(p.ticks);
  state.counters["irregular"] = double(p.irregular);
  state.counters["blocks_queued"] = double(p.queued);
  state.counters["blocks_dropped"] = double(p.skipped);
  state.counters["present_skips"] = double(p.presentSkips);
  state.counters["reanchors"] = double(p.reanchors);
  state.counters["dropped_ms"] = p.droppedMs;
  state.counters["max_queue_bytes"] = double(p.maxq);
  state.counters["elapsed_ms"] = p.elapsedMs;
  state.counters["expected_ms"] = double(p.frames) * kQvFrameMs;
  state.SetLabel(std::string("QV_AUDIO_PACE=") + std::to_string(n) + ", " + std::to_string(rig.rate / 60) +
                 " frames a block, verdict " + p.verdict);
}

// The yardstick: the same frames on the same grid, measured over the same
// span, with no sound at all.
void PacedAlone(benchmark::State& state) {
  const long n = FrameLimit();
  const long warm = WarmUp(n);
  double startMs = 0, endMs = 0, startDropped = 0, endDropped = 0;
  long startReanchors = 0, endReanchors = 0;
  for (auto _ : state) {
    QvHostPaceTestReset();
    for (long frame = 0; frame <= n; frame++) {
      QvHostPaceStats pace{};
      QvHostPaceStatsGet(&pace);
      if (frame == warm) {
        startMs = QvHostClockMs();
        startDropped = pace.reanchoredMs;
        startReanchors = pace.reanchors;
      }
      if (frame == n) {
        endMs = QvHostClockMs();
        endDropped = pace.reanchoredMs;
        endReanchors = pace.reanchors;
        break;
      }
      QvHostPaceFrame();
    }
  }
  const long frames = n - warm;
  const double elapsed = endMs - startMs;
  const double dropped = endDropped - startDropped;
  const double drift = double(frames) - (elapsed - dropped) * 60.0 / 1000.0;
  state.counters["paced_ok"] = drift > -2.0 && drift < 2.0;
  state.counters["drift_frames"] = drift;
  state.counters["frames"] = double(frames);
  state.counters["reanchors"] = double(endReanchors - startReanchors);
  state.counters["dropped_ms"] = dropped;
  state.counters["elapsed_ms"] = elapsed;
  state.counters["expected_ms"] = double(frames) * kQvFrameMs;
  state.SetLabel(std::string("QvHostPaceFrame alone, ") + std::to_string(n) + " frames");
}

}  // namespace

BENCHMARK(ServicedFrames)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PacedAlone)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
