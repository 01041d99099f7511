// The container's sound records from arbitrary bytes: the song table and its
// list (kinds 32, 34), the samples and their instrument words (kinds 30, 31),
// the sequences (kind 29), the effect sets (kind 33) and the driver's blocks
// (kind 28). Up to three song loads run over a side that answers every port
// byte at once, then the effect swap; the driver's blocks are gathered and
// sent through the boot program's handshake to the reference APU. A port
// wait gives up after its tries of one APU cycle each (QV_AUDIO_QUANTUM=1):
// a handshake that is never answered costs 200,000 cycles, not sixteen times
// that. Nothing may read outside the records.
//
// Input: u8 plan (bits 0-1, 2-3, 4-5: the songs loaded; bit 6: the effect
// swap's set; bit 7: the driver upload), then the container's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "audio/audio_host.h"
#include "audio/driver_upload.h"
#include "audio/snes_apu.h"
#include "audio/song_load.h"
#include "base/note.h"
#include "support/song_load_rig.h"

static void Quiet(void*, const char*) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 65536) return 0;
  static const int once = setenv("QV_AUDIO_QUANTUM", "1", 1);
  (void)once;
  QvNoteSinkSet(Quiet, nullptr);
  const uint8_t plan = data[0];
  {
    QvTestSongHost rig(data + 1, size - 1);
    // The bookkeeping as the game leaves it before a first load: the heap at
    // $3000, the first attribute's page limit, the driver idle.
    rig.SetWord(0x7E1E60, 0x3000);
    rig.wram[0x1EF2] = 0xF1;
    rig.wram[0x1E05] = 0xE0;
    rig.Start();
    for (int k = 0; k < 3; k++) QvAudioSongLoad(rig.host, rig.Wram(), (plan >> (2 * k)) & 3, 0x10);
    rig.wram[0x1E00] = plan & 0x40 ? 0x70 : 0x10;
    rig.wram[0x1EF3] = 1;
    QvAudioEffectSwap(rig.host, rig.Wram());
  }
  if (plan & 0x80) {
    QvTestSongHost rig(data + 1, size - 1);
    QvSnesApuReset(rig.host->reference);  // the boot program from power-on
    QvAudioIplUpload(rig.host, nullptr, 0);
  }
  return 0;
}
