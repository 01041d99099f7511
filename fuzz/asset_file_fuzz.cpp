// Arbitrary bytes as an asset container file: the open's checks must hold every
// later find, record read and ROM-excerpt read inside the file's image, the
// file checks (ROM data, stamp) must agree with the open, and the excerpt
// patch's flat copy must stay within the 4 MB image.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "base/le.h"
#include "base/note.h"
#include "data/asset_container.h"
#include "data/rom_image.h"
#include "data/rom_view.h"
#include "fuzz/file_inputs.h"
#include "fuzz/temp_input.h"

static void Quiet(void*, const char*) {}

static void Init() {
  QvNoteSinkSet(Quiet, nullptr);
  QvAssetTestStampSet(kQvFuzzAssetStamp);
  // Set once: the patch reads the switch again after each view reset, and the
  // value never changes, so the environment does not grow.
  setenv("QV_ROM_MEMPATCH", kQvFuzzAssetPatch, 1);
  unsetenv("QV_ROMVIEW_MISSLOG");
  unsetenv("QV_ROM_CENSUS");
  // Neither a missing file nor a folder is a container.
  char path[256];
  QvAssetContainer c{};
  if (QvAssetOpen(&c, QvFuzzTempPath("missing", path)) || QvAssetOpen(&c, QvFuzzTempDir())) abort();
}

// Reads through the excerpt list at each excerpt's first, last and one-past
// bytes (the directory names them) and at the image's edges.
static void ReadExcerpts(const QvAssetContainer* c) {
  volatile uint8_t sink = 0;
  auto probe = [&](int64_t at) {
    if (at < INT32_MIN || at > INT32_MAX) return;
    const int32_t off = int32_t(at);
    sink = sink + QvRomByte(nullptr, 0, off);
    if (const uint8_t* b = QvRomBlock(nullptr, 0, off, 2)) sink = sink + b[0] + b[1];
    if (const QvRomExcerpt* e = QvRomExcerptFind(off)) sink = sink + e->bytes[uint32_t(off) - uint32_t(e->offset)];
  };
  for (uint32_t k = 0, seen = 0; k < c->count && seen < 64; k++) {
    const uint8_t* e = c->image + kQvAssetHeaderSize + 16 * k;
    if (QvLe32(e) != kQvAssetRomExcerpt) continue;
    seen++;
    const int64_t at = int32_t(QvLe32(e + 4)), size = QvLe32(e + 12);
    for (int64_t p : {at, at + size - 1, at + size}) probe(p);
  }
  for (int64_t p : {0, 0x3FFFFF, 0x400000, INT32_MAX, -1}) probe(p);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (Init(), true);
  (void)ready;
  char path[256];
  QvFuzzTempWrite("assets.dat", data, size, path);

  QvAssetContainer c{};
  const int opened = QvAssetOpen(&c, path);
  int hasRom = 0, stamped = 0;
  if (opened) {
    if (c.len != int32_t(size)) abort();
    volatile uint8_t sink = 0;
    for (uint32_t k = 0; k < c.count && k < 64; k++) {
      const uint8_t* e = c.image + kQvAssetHeaderSize + 16 * k;
      const uint32_t kind = QvLe32(e), index = QvLe32(e + 4);
      uint32_t got = 0;
      const uint8_t* p = QvAssetFind(&c, kind, index, &got);
      for (uint32_t i = 0; p && i < got; i++) sink = sink + p[i];
      for (int n = -1; n < 4; n++) {
        uint32_t len = 0;
        const uint8_t* r = QvAssetRecord(&c, kind, index, n, &len);
        for (uint32_t i = 0; r && i < len; i++) sink = sink + r[i];
      }
    }
    hasRom = QvAssetHasRomData(&c);
    uint32_t stampSize = 0;
    const uint8_t* s = QvAssetFind(&c, kQvAssetDataStamp, 0, &stampSize);
    stamped = s && stampSize == 8 && QvLe64(s) == kQvFuzzAssetStamp;

    QvRomExcerptsLoad(&c);
    ReadExcerpts(&c);
    QvRomExcerptsPatch(QvRomMemPatch);
    ReadExcerpts(&c);
    QvRomExcerptsLoad(nullptr);
    QvRomViewTestReset();  // frees the patched copies
    QvAssetClose(&c);
  }
  // The file checks open the same file: they agree with the open above.
  if (QvAssetFileHasRomData(path) != hasRom) abort();
  if (QvAssetFileStampCheck(path) != stamped) abort();
  return 0;
}
