// Arbitrary bytes as a sound-state companion (".apu"): each input is written
// to one temporary file and loaded into a machine-side host made once, so a
// "QVSM" image goes to the sound machine and a "QVAP" one to the reference
// APU. A load that refuses the file must leave the reference as it was; a
// reference load taken must have had the whole state behind an exact size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "audio/audio_host.h"
#include "audio/snes_apu.h"
#include "audio/sound_machine.h"
#include "audio/sound_states.h"
#include "audio/state_buf.h"
#include "base/le.h"
#include "base/note.h"
#include "fuzz/temp_input.h"
#include "support/host_sound_data.h"
#include "support/temp_files.h"

static void Quiet(void*, const char*) {}

// A replayed run is bounded by its event's cycle; inputs that ask for more
// than this are skipped so each input stays quick.
static constexpr uint64_t kReplayCycles = 2000000;
static constexpr size_t kMachineHeader = 70440;  // "QVSM", version, snapshot

static QvAudioHost* HostOnce() {
  static QvAudioHost* host = [] {
    QvNoteSinkSet(Quiet, nullptr);
    QvTestEnv side("QV_AUDIO_SPC", "machine");
    static QvTestSoundAssets assets({});
    QvAudioHost* h = QvAudioCreateInstant(nullptr, 0, &assets.container);
    if (!h) abort();
    return h;
  }();
  return host;
}

static std::vector<uint8_t> ReferenceState(QvSnesApu* apu) {
  QvStateBuf* b = QvStateBufNew(1, nullptr, 0);
  if (!b) abort();
  QvSnesApuState(apu, b);
  std::vector<uint8_t> bytes(b->bytes, b->bytes + b->position);
  QvStateBufFree(b);
  return bytes;
}

// 1 when a replay of the image would run past the bound.
static int RunsLong(const uint8_t* data, size_t size) {
  if (size < kMachineHeader + 4 || memcmp(data, "QVSM", 4) != 0) return 0;
  const uint32_t n = QvLe32(data + kMachineHeader);
  for (uint64_t i = 0; i < n && kMachineHeader + 4 + 16 * (i + 1) <= size; i++) {
    const uint8_t* e = data + kMachineHeader + 4 + 16 * i;
    if (e[8] == 'R' && QvLe64(e) > kReplayCycles) return 1;
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (RunsLong(data, size)) return 0;
  QvAudioHost* h = HostOnce();
  char path[256];
  QvFuzzTempWrite("state.apu", data, size, path);
  const std::vector<uint8_t> before = ReferenceState(h->reference);
  const int taken = QvAudioLoadState(h, path);
  const int machine = size >= 4 && memcmp(data, "QVSM", 4) == 0;
  if (!machine) {
    if (taken) {
      if (size < kQvApuHeaderSize + kQvApuStateSize || QvLe32(data + 4) != kQvApuStateSize) abort();
    } else if (ReferenceState(h->reference) != before) {
      abort();
    }
  } else if (taken && QvAudioMachineActive(h) != 1) {
    abort();
  }
  return 0;
}
