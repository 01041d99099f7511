// The guarded ROM readers. Every game read of the ROM goes through QvRomByte,
// QvRomBlock or QvRomCopy by file offset of the 4 MB image (bank C0 at 0);
// they answer from the container's ROM excerpts first, then from the image
// passed, and never read outside either.
#pragma once

#include <cstdint>

struct QvAssetContainer;

inline constexpr int kQvRomExcerptMax = 16384;

// $C0:0000-$FF:FFFF onto 0-$3FFFFF; every other bank folds the same way.
constexpr int32_t QvRomOffset(uint32_t addr) { return int32_t(addr & 0x3FFFFF); }

struct QvRomExcerpt {
  int32_t offset;
  int32_t len;
  const uint8_t* bytes;
};

uint8_t QvRomByte(const uint8_t* image, int32_t len, int32_t off);
const uint8_t* QvRomBlock(const uint8_t* image, int32_t len, int32_t off, int32_t count);
void QvRomCopy(uint8_t* dst, const uint8_t* image, int32_t len, int32_t off, int32_t count);
int QvRomCovered(int32_t off);

void QvRomExcerptsLoad(const QvAssetContainer* c);
int QvRomExcerptCount();
const QvRomExcerpt* QvRomExcerptFind(int32_t off);
typedef int (*QvRomPatchFn)(uint8_t* image, int32_t len);
void QvRomExcerptsPatch(QvRomPatchFn patch);

void QvRomMissLog(int32_t off, uint64_t caller, const char* kind);
uint8_t* QvRomCensusGuard(uint8_t* image, int32_t len, const char* label);

// Test-only: forgets the excerpt list and the miss log's switch, file and keys.
void QvRomViewTestReset();
