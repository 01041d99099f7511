// Arbitrary bytes as a ROM file, laid out by the first byte (fuzz/file_inputs.h)
// so that the exact sizes, with and without a copier header, are reached: the
// check and the load must read nothing outside the file, drop a header only
// where one is, and take exactly the dumps whose digest is the build's (here
// the all-zero 4 MB image's). Each input starts with no image loaded.
#include <cstdlib>
#include <cstring>

#include "base/le.h"
#include "base/note.h"
#include "data/rom_image.h"
#include "fuzz/file_inputs.h"
#include "fuzz/temp_input.h"

static void Quiet(void*, const char*) {}

static void Init() {
  QvNoteSinkSet(Quiet, nullptr);
  unsetenv("QV_ROM_MEMPATCH");
  unsetenv("QV_ROM_CENSUS");
  uint8_t* zero = static_cast<uint8_t*>(calloc(size_t(kQvRomDumpSize), 1));
  if (!zero) abort();
  char hex[41];
  QvSha1Hex(zero, size_t(kQvRomDumpSize), hex);
  free(zero);
  QvRomTestDigestSet(hex);
}

// 1 when the bytes after the lead are all zero (the trusted dump's).
static bool ZeroFrom(const uint8_t* lead, size_t n, size_t from) {
  for (size_t i = from; i < n; i++)
    if (lead[i]) return false;
  return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (Init(), true);
  (void)ready;
  if (size == 0) return 0;
  const uint8_t* lead = data + 1;
  size_t leadLen = size - 1;
  long fileLen;
  switch (data[0] % 4) {
    case kQvFuzzRomAsIs:
      fileLen = long(leadLen);
      break;
    case kQvFuzzRomDump:
      fileLen = kQvRomDumpSize;
      break;
    case kQvFuzzRomHeadered:
      fileLen = kQvRomCopierHeader + kQvRomDumpSize;
      break;
    default:
      if (leadLen < 2) return 0;
      fileLen = kQvRomDumpSize + int16_t(QvLe16(lead));
      lead += 2;
      leadLen -= 2;
      break;
  }
  if (leadLen > size_t(fileLen)) leadLen = size_t(fileLen);
  // The dump a correct check finds: past a header exactly when the length is
  // 512 more than a multiple of 1,024, and only 4,194,304 bytes of zeros.
  const long header = fileLen % 1024 == 512 ? kQvRomCopierHeader : 0;
  const bool trusted = fileLen - header == kQvRomDumpSize && ZeroFrom(lead, leadLen, size_t(header));

  // The check on the bytes in an allocation of exactly their size; the sized
  // layouts meet the same check in the load below (one digest per input).
  if (data[0] % 4 == kQvFuzzRomAsIs) {
    uint8_t* buf = static_cast<uint8_t*>(malloc(leadLen ? leadLen : 1));
    if (!buf) return 0;
    if (leadLen) memcpy(buf, lead, leadLen);
    long n = fileLen;
    const uint8_t* dump = QvRomCheck(buf, &n, "fuzz.sfc");
    if ((dump != nullptr) != trusted) abort();
    if (dump && (dump != buf + header || n != kQvRomDumpSize)) abort();
    free(buf);
  }

  // The load from a file.
  char path[256];
  QvFuzzTempWrite("rom.sfc", lead, leadLen, path, size_t(fileLen) - leadLen);
  const int loaded = QvRomLoad(path);
  if (loaded != int(trusted)) abort();
  int32_t len = 0;
  const uint8_t* image = QvRomImageGet(&len);
  if (loaded && (!image || len != kQvRomDumpSize || image[0] != 0 || image[len - 1] != 0)) abort();
  // The loaded image is the file's own allocation (no census, no patch), which
  // the reset only forgets: freed here so that inputs do not pile up.
  if (loaded) free(const_cast<uint8_t*>(image));
  QvRomTestReset();
  return 0;
}
