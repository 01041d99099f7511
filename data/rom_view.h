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

// One ROM excerpt: bytes of a kind-37 container payload (or of the patched
// flat copy), which live as long as the container.
struct QvRomExcerpt {
  int32_t offset;
  int32_t len;
  const uint8_t* bytes;
};

// The byte from the excerpt holding off, else from image when 0 <= off < len,
// else 0. Inline, always (so the excerpts reader names the calling site even
// unoptimised): the game's routines read the ROM byte by byte, and without
// excerpts loaded the read is the bounds test alone.
extern int qvRomExcerptsOn;
uint8_t QvRomByteExcerpts(const uint8_t* image, int32_t len, int32_t off);
[[gnu::always_inline]] inline uint8_t QvRomByte(const uint8_t* image, int32_t len, int32_t off) {
  if (__builtin_expect(qvRomExcerptsOn != 0, 0)) return QvRomByteExcerpts(image, len, off);
  return image && off >= 0 && off < len ? image[off] : 0;
}
// count contiguous bytes: inside the one excerpt holding off when the block
// ends within it, else inside image; null otherwise (and for count < 0).
const uint8_t* QvRomBlock(const uint8_t* image, int32_t len, int32_t off, int32_t count);
// count bytes, each as QvRomByte gives it; nothing for count <= 0.
void QvRomCopy(uint8_t* dst, const uint8_t* image, int32_t len, int32_t off, int32_t count);
int QvRomCovered(int32_t off);

// The container's kind-37 entries in directory order (at most
// kQvRomExcerptMax), sorted by offset; null clears the list. The container
// must stay open while the list is in use.
void QvRomExcerptsLoad(const QvAssetContainer* c);
int QvRomExcerptCount();
// The excerpt holding off: of the last four starting at or before it, the one
// starting latest; null when none.
const QvRomExcerpt* QvRomExcerptFind(int32_t off);
typedef int (*QvRomPatchFn)(uint8_t* image, int32_t len);
// With QV_ROM_MEMPATCH set, runs patch over a flat copy of the excerpts laid
// out at their offsets and points the excerpts at it. The copy spans the 4 MB
// image at most: excerpts outside it stay as they are, and one running past
// its end is cut there.
void QvRomExcerptsPatch(QvRomPatchFn patch);

// One line of QV_ROMVIEW_MISSLOG per 4 KB page and calling site (caller: the
// site's code offset in the program).
void QvRomMissLog(int32_t off, uint64_t caller, const char* kind);
// With QV_ROM_CENSUS set: a copy of the image in no-access pages, whose first
// read of each page is recorded for the report written at exit; else (or when
// four images are guarded already) the image itself.
uint8_t* QvRomCensusGuard(uint8_t* image, int32_t len, const char* label);

// Test-only: forgets the excerpt list and the patched copies, the miss log's
// switch, file and keys, and the cached patch and census switches (guarded
// images stay guarded).
void QvRomViewTestReset();
