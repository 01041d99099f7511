/*
 * Writes sound-state seeds in two forms: a "QVAP" tag, a little-endian size and an APU state, and
 * the image that QvSoundMachineSave returns. The size field and the payload length are chosen
 * apart, so a seed can claim more or fewer bytes than follow it.
 */
#include "seeds/sound_state_seeds.h"

#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "audio/sndt.h"
#include "audio/snes_apu.h"
#include "audio/sound_machine.h"
#include "audio/sound_states.h"
#include "audio/state_buf.h"
#include "base/le.h"
#include "oracle/snes.h"
#include "support/temp_files.h"

namespace {

void Write(const char* dir, const char* name, std::span<const uint8_t> bytes) {
  QvTestWriteFile(std::string(dir) + "/" + name, bytes);
}

std::vector<uint8_t> ReferenceFile(uint32_t sizeField, size_t payloadBytes) {
  QvSnes console{};
  QvSnesApu* apu = QvSnesApuCreate(&console);
  std::vector<uint8_t> f{'Q', 'V', 'A', 'P', 0, 0, 0, 0};
  if (!apu) return f;
  QvSnesApuReset(apu);
  apu->ram[0x0200] = 0x2F;
  apu->cycles = 12345;
  QvStateBuf* b = QvStateBufNew(1, nullptr, 0);
  if (b) {
    QvSnesApuState(apu, b);
    // Clamped to the buffer's position, so asking for more than the state wrote copies just what
    // is there.
    const size_t n = payloadBytes < size_t(b->position) ? payloadBytes : size_t(b->position);
    f.insert(f.end(), b->bytes, b->bytes + n);
    QvStateBufFree(b);
  }
  QvSnesApuFree(apu);
  // Set after the insert, through a fresh data(), because growing the vector may have moved its
  // storage.
  QvPutLe32(f.data() + 4, sizeField);
  return f;
}

}  // namespace

void QvTestSoundStateSeeds(const char* dir) {
  Write(dir, "reference", ReferenceFile(kQvApuStateSize, kQvApuStateSize));
  Write(dir, "reference_short", ReferenceFile(100, 100));
  Write(dir, "reference_cut", ReferenceFile(kQvApuStateSize, 4000));
  Write(dir, "reference_size0", ReferenceFile(0, kQvApuStateSize));
  // The machine's image right after its reset: a snapshot of kind 0 and no
  // events, which a load replays from cycle 0.
  QvSndtCost* costs = static_cast<QvSndtCost*>(calloc(kQvSndtRecordCount, sizeof(QvSndtCost)));
  // Without the cost table or the machine, image stays null and neither machine seed is written;
  // the reference seeds above do not depend on it.
  QvSoundMachine* m = costs ? QvSoundMachineCreate(costs) : nullptr;
  uint8_t* image = nullptr;
  size_t size = 0;
  if (m && QvSoundMachineSave(m, &image, &size)) {
    Write(dir, "machine", std::span<const uint8_t>(image, size));
    Write(dir, "machine_cut", std::span<const uint8_t>(image, size / 2));
  }
  free(image);
  QvSoundMachineFree(m);
  free(costs);
}
