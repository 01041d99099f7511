// Placeholder readers over the passed image only; the excerpt list, the miss
// log and the census replace this.
#include "data/rom_view.h"

#include <cstring>

uint8_t QvRomByte(const uint8_t* image, int32_t len, int32_t off) {
  return image && off >= 0 && off < len ? image[off] : 0;
}
const uint8_t* QvRomBlock(const uint8_t* image, int32_t len, int32_t off, int32_t count) {
  return image && off >= 0 && count >= 0 && off <= len - count ? image + off : nullptr;
}
void QvRomCopy(uint8_t* dst, const uint8_t* image, int32_t len, int32_t off, int32_t count) {
  for (int32_t i = 0; i < count; i++) dst[i] = QvRomByte(image, len, off + i);
}
int QvRomCovered(int32_t) { return 0; }
void QvRomExcerptsLoad(const QvAssetContainer*) {}
int QvRomExcerptCount() { return 0; }
const QvRomExcerpt* QvRomExcerptFind(int32_t) { return nullptr; }
void QvRomExcerptsPatch(QvRomPatchFn) {}
void QvRomMissLog(int32_t, uint64_t, const char*) {}
uint8_t* QvRomCensusGuard(uint8_t* image, int32_t, const char*) { return image; }
void QvRomViewTestReset() {}
