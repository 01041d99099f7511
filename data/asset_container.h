// The asset container ("QVAS"): everything the setup step made from the user's
// dump, read whole into memory and served in place by (kind, index).
#pragma once

#include <cstdint>

// Kinds this build reads; the readers give each payload's layout.
enum QvAssetKind : uint32_t {
  kQvAssetPalette = 1,
  kQvAssetLocationHeader = 3,
  kQvAssetPaletteAnim = 4,
  kQvAssetTileset = 5,
  kQvAssetBg3Set = 6,
  kQvAssetMaps = 7,
  kQvAssetDialogue = 9,
  kQvAssetCollision = 11,
  kQvAssetExitAreas = 12,
  kQvAssetSpriteAnim = 13,
  kQvAssetTextFont = 14,
  kQvAssetSpriteSheet = 15,
  kQvAssetEventScript = 16,
  kQvAssetMoveTables = 20,
  kQvAssetLzPacket = 36,
  kQvAssetRomExcerpt = 37,
  kQvAssetDataStamp = 38,
  kQvAssetTablePackFirst = 64,
  kQvAssetTablePackLast = 67,
};

// One 16-byte directory entry as it lies in the file.
struct QvAssetEntry {
  uint32_t kind;
  uint32_t index;
  uint32_t offset;  // of the payload, from the start of the file
  uint32_t size;
};
static_assert(sizeof(QvAssetEntry) == 16);

inline constexpr int32_t kQvAssetHeaderSize = 12;

struct QvAssetContainer {
  uint8_t* image;  // the whole file; owned, freed by QvAssetClose
  int32_t len;
  uint32_t version;
  uint32_t count;
};

// 1 and a filled record when the file opens, reads whole and passes every
// check; else 0 and the record is untouched.
int QvAssetOpen(QvAssetContainer* c, const char* path);
// The same checks on a file image already in memory (malloc'd): on success the
// container owns it; on failure it is freed.
int QvAssetAdopt(QvAssetContainer* c, uint8_t* image, int32_t len);
const uint8_t* QvAssetFind(const QvAssetContainer* c, uint32_t kind, uint32_t index, uint32_t* size);
// Record n of a payload laid out as u16 count, then count records {u16 length, bytes}.
const uint8_t* QvAssetRecord(const QvAssetContainer* c, uint32_t kind, uint32_t index, int n, uint32_t* len);
void QvAssetClose(QvAssetContainer* c);
int QvAssetHasRomData(const QvAssetContainer* c);
int QvAssetFileHasRomData(const char* path);
int QvAssetFileStampCheck(const char* path);

// The data stamp this build expects (a build setting).
uint64_t QvAssetDataStamp();
// Test-only: replaces the expected stamp for this process.
void QvAssetTestStampSet(uint64_t stamp);
