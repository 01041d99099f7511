// Arbitrary bytes as an SNDT image: the load must stay inside the image and
// either fill records whose access counts fit their arrays or leave every
// record clear; the bitmap reader must stay inside the image for any address.
#include <cstdlib>
#include <cstring>

#include "audio/sndt.h"
#include "base/le.h"

namespace {

QvSndtCost gRecords[kQvSndtRecordCount];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int loaded = QvSndtLoad(gRecords, data, size);
  static const QvSndtCost zero{};
  for (const QvSndtCost& c : gRecords) {
    if (loaded ? (c.ioCount > kQvSndtMaxAccesses || c.writeCount > kQvSndtMaxAccesses)
               : memcmp(&c, &zero, sizeof c) != 0)
      abort();
  }
  // The edges of the block and a few addresses the input names.
  uint16_t base = 0, length = 0;
  if (size >= 12) {
    base = QvLe16(data + 8);
    length = QvLe16(data + 10);
  }
  const uint16_t probes[] = {uint16_t(base - 1), base, uint16_t(base + length / 2), uint16_t(base + length - 1),
                             uint16_t(base + length), size >= 2 ? QvLe16(data + size - 2) : uint16_t(0)};
  volatile int sink = 0;
  for (uint16_t a : probes) {
    const int code = QvSndtIsCode(data, size, a);
    if (code != 0 && code != 1) abort();
    sink = sink + code;
  }
  return 0;
}
