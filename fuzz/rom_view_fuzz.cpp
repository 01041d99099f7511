// Arbitrary bytes as a container whose ROM excerpts and pre-decompressed
// packets stand in for the ROM: every guarded read at the excerpts' edges and
// at the image's edges must answer from an excerpt or the image or give 0, a
// block must lie wholly inside what it is taken from, and a packet fetched
// through the cache must fit its destination.
//
// Input: the container's bytes, whole.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/le.h"
#include "base/note.h"
#include "data/asset_container.h"
#include "data/lz.h"
#include "data/rom_view.h"

static constexpr int32_t kImage = 4194304;
static constexpr int32_t kSmall = 4096;

static void Quiet(void*, const char*) {}

// The patch of the excerpts' flat copy: touches every byte it is given.
static int Flip(uint8_t* image, int32_t len) {
  for (int32_t i = 0; i < len; i += 4093) image[i] = uint8_t(image[i] ^ 0x5A);
  return 0;
}

namespace {
struct Images {
  uint8_t* rom;    // a zeroed whole image: the cache's main image
  uint8_t* small;  // a short image exactly its length, for reads past its end
  uint8_t* dst;    // one bank, the decompressor's destination
};
}  // namespace

static const Images& ImagesGet() {
  static const Images images = [] {
    Images s{};
    s.rom = static_cast<uint8_t*>(calloc(size_t(kImage), 1));
    s.small = static_cast<uint8_t*>(malloc(size_t(kSmall)));
    if (s.small) memset(s.small, 0xA5, size_t(kSmall));
    s.dst = static_cast<uint8_t*>(malloc(size_t(kQvLzAtCapacity)));
    // The excerpts' patch runs only with its switch on.
    setenv("QV_ROM_MEMPATCH", "1", 1);
    return s;
  }();
  return images;
}

// Every reader at one offset, against no image, the short one and the whole one.
static uint32_t Probe(const Images& im, int32_t off, int32_t count) {
  uint32_t mix = 0;
  const uint8_t* bases[3] = {nullptr, im.small, im.rom};
  const int32_t lens[3] = {0, kSmall, kImage};
  uint8_t copy[64];
  const int32_t copyCount = count < 0 ? count : count > 64 ? 64 : count;
  for (int k = 0; k < 3; k++) {
    mix += QvRomByte(bases[k], lens[k], off);
    if (const uint8_t* b = QvRomBlock(bases[k], lens[k], off, count)) {
      // The whole block must be readable.
      for (int32_t i = 0; i < count; i++) mix += b[i];
    }
    QvRomCopy(copy, bases[k], lens[k], off, copyCount);
    for (int32_t i = 0; i < copyCount; i++) mix += copy[i];
  }
  mix += uint32_t(QvRomCovered(off));
  if (const QvRomExcerpt* e = QvRomExcerptFind(off)) {
    // The excerpt found must hold the offset.
    if (off < e->offset || int64_t(off) - e->offset >= e->len) abort();
    mix += e->bytes[uint32_t(off) - uint32_t(e->offset)];
  }
  return mix;
}

// The cache's packet at an offset, and the decompressors over the image.
static uint32_t Fetch(const Images& im, int32_t off) {
  uint32_t mix = 0;
  int32_t n = 0;
  uint32_t c0 = 0, c1 = 0;
  if (const uint8_t* p = QvLzCacheFind(off, &n, &c0, &c1)) {
    for (int32_t i = 0; i < n; i++) mix += p[i];
    mix += c0 + c1;
  }
  const int32_t got = QvLzDecompressAt(im.rom, im.dst, off);
  if (got < 0 || got > kQvLzAtCapacity) abort();
  const int32_t cap = int32_t(QvLe16(reinterpret_cast<const uint8_t*>(&off)) & 0x0FFF);
  const int32_t got2 = QvLzDecompress(im.rom, kImage, im.dst, cap, off);
  if (got2 < 0 || got2 > cap) abort();
  mix += uint32_t(QvLzCost(im.rom, kImage, off, 0) + QvLzCost(im.rom, kImage, off, 1));
  return mix;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const Images& im = ImagesGet();
  if (!im.rom || !im.small || !im.dst) return 0;
  QvNoteSinkSet(Quiet, nullptr);
  uint8_t* image = static_cast<uint8_t*>(malloc(size ? size : 1));
  if (!image) return 0;
  if (size) memcpy(image, data, size);
  QvAssetContainer c{};
  if (!QvAssetAdopt(&c, image, int32_t(size))) return 0;

  QvRomViewTestReset();
  QvLzTestReset();
  QvRomExcerptsLoad(&c);
  QvRomExcerptsPatch(Flip);
  QvLzCacheSet(&c, im.rom);

  static constexpr int32_t kEdges[] = {0, 1, kImage - 1, kImage, kImage + 1, -1, -16, INT32_MIN, INT32_MAX,
                                       0x7FFFFFF0};
  volatile uint32_t mix = 0;
  for (int32_t off : kEdges) mix = mix + Probe(im, off, 1) + Probe(im, off, 16) + Fetch(im, off);

  // The excerpts' and packets' own edges.
  int probes = 0;
  for (uint32_t k = 0; k < c.count && probes < 256; k++) {
    const uint8_t* e = c.image + kQvAssetHeaderSize + sizeof(QvAssetEntry) * size_t(k);
    const uint32_t kind = QvLe32(e);
    const int32_t at = int32_t(QvLe32(e + 4));
    const int32_t len = int32_t(QvLe32(e + 12));
    if (kind == kQvAssetRomExcerpt) {
      const int32_t offs[] = {int32_t(uint32_t(at) - 1u), at, int32_t(uint32_t(at) + uint32_t(len) / 2), int32_t(uint32_t(at) + uint32_t(len) - 1),
                              int32_t(uint32_t(at) + uint32_t(len))};
      for (int32_t off : offs) {
        mix = mix + Probe(im, off, 1) + Probe(im, off, len) + Probe(im, off, int32_t(uint32_t(len) + 1u)) + Probe(im, off, -1) +
              Probe(im, off, 0);
        probes++;
      }
    } else if (kind == kQvAssetLzPacket) {
      mix = mix + Fetch(im, at);
      probes++;
    }
  }

  QvLzCacheSet(nullptr, nullptr);
  QvRomExcerptsLoad(nullptr);
  QvAssetClose(&c);
  return 0;
}
