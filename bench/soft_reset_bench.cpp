// Soft-reset speed: the cold init on a synthetic reference-side host (the
// work-RAM clear, the driver's re-upload through the boot program with every
// step on the CPU timeline, the mailbox seed and the boot scan), against the
// same clear with the same driver bytes put into audio RAM by a plain copy.
// Each pass starts from a host whose driver is prepared but not uploaded;
// making it is outside the timed part. The ratio of the two resets-per-second
// figures is what the port handshake costs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "audio/audio_host.h"
#include "audio/cpu_timeline.h"
#include "audio/sound_mailbox.h"
#include "field/wram.h"
#include "run/soft_reset.h"
#include "support/host_sound_data.h"

namespace {

// The reset's lines go nowhere while it is timed.
struct QuietStdout {
  int saved;
  QuietStdout() {
    fflush(stdout);
    saved = dup(1);
    const int nul = open("/dev/null", O_WRONLY);
    dup2(nul, 1);
    close(nul);
  }
  ~QuietStdout() {
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
  }
};

// A blank cart, without the fallback's note.
int32_t BlankScan(void*, const uint8_t*, int32_t, QvWram*) { return 0; }

struct Rig {
  QvTestSoundAssets assets{QvTestSoundAssetsPlan{}};
  QvWram* w = nullptr;
  Rig() {
    setenv("QV_AUDIO_SPC", "ref", 1);
    setenv("QV_SRAM_FRESH", "1", 1);
    QvAudioHostTestReset();
    QvAudioTimelineTestReset();
    QvRunSoftResetTestReset();
    QvRunSoftResetHooks h{};
    h.bootScan = BlankScan;
    QvRunSoftResetHooksSet(&h);
    w = QvWramCreate();
  }
  ~Rig() {
    QvWramFree(w);
    QvRunSoftResetTestReset();
  }
  QvAudioHost* Host() { return QvAudioCreateInstant(nullptr, 0, &assets.container); }
};

void BM_SoftResetWithTheReupload(benchmark::State& state) {
  Rig rig;
  int32_t charge = 0, reupload = 0;
  int64_t resets = 0;
  QuietStdout quiet;
  {
    // One reset first, untimed: the synthetic driver must go up.
    QvAudioHost* host = rig.Host();
    QvRunColdReset(host, rig.w, "C2/851B L+R+Select+Start JML C0:FF00", 0, &charge, &reupload);
    QvAudioFree(host);
  }
  if (reupload <= 0) {
    state.SkipWithError("the re-upload failed");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    QvAudioHost* host = rig.Host();
    state.ResumeTiming();
    QvRunColdReset(host, rig.w, "C2/851B L+R+Select+Start JML C0:FF00", 0, &charge, &reupload);
    state.PauseTiming();
    QvAudioFree(host);
    resets++;
    state.ResumeTiming();
  }
  state.counters["resets_per_second"] = benchmark::Counter(double(resets), benchmark::Counter::kIsRate);
}

void BM_SameClearWithThePlainCopy(benchmark::State& state) {
  Rig rig;
  QvAudioHost* host = rig.Host();
  std::vector<uint8_t> aram(65536, 0);
  uint8_t* bytes = QvWramBytes(rig.w);
  int64_t resets = 0;
  for (auto _ : state) {
    memset(bytes, 0, 0x0500);
    memset(bytes + 0x0700, 0, 0xE900);
    memset(bytes + 0x15080, 0, 0x5080);
    for (int n = 0; n < 6; n++)
      if (host->blockBytes[n] && host->blockDestination[n] + host->blockLength[n] <= 65536)
        memcpy(&aram[host->blockDestination[n]], host->blockBytes[n], host->blockLength[n]);
    QvAudioSeedWram(host, bytes);
    bytes[0x10061] = 0;
    benchmark::DoNotOptimize(aram.data());
    benchmark::ClobberMemory();
    resets++;
  }
  QvAudioFree(host);
  state.counters["resets_per_second"] = benchmark::Counter(double(resets), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_SoftResetWithTheReupload)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SameClearWithThePlainCopy)->Unit(benchmark::kMicrosecond);
