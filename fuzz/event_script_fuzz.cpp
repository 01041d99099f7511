// Event scripts from arbitrary bytes: a field state is made from them (every
// object's init run, the regroup run, the scans) and then run for a few
// frames, with function starts taken from the input's first bytes. A zeroed
// ROM image is registered so that the ops that read the ROM take their ROM
// paths too.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "field/field_state.h"
#include "field/vm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 65536) return 0;
  static const std::vector<uint8_t> rom(4 << 20, 0);
  QvFieldRomSet(rom.data(), int32_t(rom.size()));
  QvFieldState* s = QvFieldStateCreate(nullptr, data, int32_t(size), nullptr);
  if (!s) return 0;
  for (int frame = 0; frame < 8; frame++) {
    const uint8_t pick = data[frame % size];
    QvVmCall(s, pick & 0x3F, pick >> 4, (pick >> 1) & 7);
    for (int n = 0; n < s->objectCount; n++) {
      if (s->vm[n].ip >= 0) QvVmTurn(s, n);
    }
  }
  QvFieldStateFree(s);
  return 0;
}
