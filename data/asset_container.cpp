/*
 * Checks a container image once when it is taken over, then answers lookups by scanning its
 * directory and returning pointers straight into that image. Opening a file reads it and hands the
 * buffer to the adopt step, so both routes pass the same bounds checks. Lookups rely on those
 * checks and don't repeat them for directory entries. The pointers they return last only until the
 * container is closed.
 */
#include "data/asset_container.h"

#include <cstdlib>
#include <cstring>

#include "base/file_read.h"
#include "base/le.h"
#include "qv_build_settings.h"

static uint64_t g_stamp = QV_BUILD_DATA_STAMP;

uint64_t QvAssetDataStamp() { return g_stamp; }
void QvAssetTestStampSet(uint64_t stamp) { g_stamp = stamp; }

static QvAssetEntry EntryAt(const QvAssetContainer* c, uint32_t k) {
  const uint8_t* e = c->image + kQvAssetHeaderSize + 16 * size_t(k);
  return {QvLe32(e), QvLe32(e + 4), QvLe32(e + 8), QvLe32(e + 12)};
}

// The length test comes first, so the magic and the count are read only from an image that holds a
// full header.
int QvAssetAdopt(QvAssetContainer* c, uint8_t* image, int32_t len) {
  if (!image) return 0;
  bool ok = len >= kQvAssetHeaderSize && memcmp(image, "QVAS", 4) == 0;
  uint32_t count = ok ? QvLe32(image + 8) : 0;
  // 64-bit sums: neither a huge count nor offset + size can wrap past the check.
  ok = ok && uint64_t(kQvAssetHeaderSize) + 16 * uint64_t(count) <= uint64_t(len);
  for (uint32_t k = 0; ok && k < count; k++) {
    const uint8_t* e = image + kQvAssetHeaderSize + 16 * size_t(k);
    ok = uint64_t(QvLe32(e + 8)) + uint64_t(QvLe32(e + 12)) <= uint64_t(len);
  }
  if (!ok) {
    free(image);
    return 0;
  }
  c->image = image;
  c->len = len;
  c->version = QvLe32(image + 4);
  c->count = count;
  return 1;
}

int QvAssetOpen(QvAssetContainer* c, const char* path) {
  long len = 0;
  uint8_t* image = QvFileRead(path, INT32_MAX, &len);
  if (!image) return 0;
  return QvAssetAdopt(c, image, int32_t(len));
}

// The first matching entry wins if a pair is repeated. An empty payload still gives a non-null
// pointer, with size 0.
const uint8_t* QvAssetFind(const QvAssetContainer* c, uint32_t kind, uint32_t index, uint32_t* size) {
  if (size) *size = 0;
  if (!c || !c->image) return nullptr;
  for (uint32_t k = 0; k < c->count; k++) {
    QvAssetEntry e = EntryAt(c, k);
    if (e.kind == kind && e.index == index) {
      if (size) *size = e.size;
      return c->image + e.offset;
    }
  }
  return nullptr;
}

// Records have no offset table, so reaching record n means stepping over the n before it. With
// lengths 3 and 5, record 1 has its length at 2 + 2 + 3 = 7 and its bytes at 9.
const uint8_t* QvAssetRecord(const QvAssetContainer* c, uint32_t kind, uint32_t index, int n, uint32_t* len) {
  if (len) *len = 0;
  uint32_t size = 0;
  const uint8_t* p = QvAssetFind(c, kind, index, &size);
  if (!p || size <= 1 || n < 0 || n >= int(QvLe16(p))) return nullptr;
  uint32_t at = 2;
  for (int i = 0; i < n; i++) {
    if (uint64_t(at) + 2 > size) return nullptr;
    at += 2 + QvLe16(p + at);
  }
  if (uint64_t(at) + 2 > size) return nullptr;
  uint32_t rec = QvLe16(p + at);
  if (uint64_t(at) + 2 + rec > size) return nullptr;
  if (len) *len = rec;
  return p + at + 2;
}

void QvAssetClose(QvAssetContainer* c) {
  if (!c) return;
  free(c->image);
  // Lookups test this pointer, so after closing they find nothing, and a second close frees null.
  c->image = nullptr;
}

int QvAssetHasRomData(const QvAssetContainer* c) {
  if (!c || !c->image) return 0;
  for (uint32_t k = 0; k < c->count; k++)
    if (EntryAt(c, k).kind == kQvAssetRomExcerpt) return 1;
  return 0;
}

int QvAssetFileHasRomData(const char* path) {
  QvAssetContainer c{};
  if (!QvAssetOpen(&c, path)) return 0;
  int has = QvAssetHasRomData(&c);
  QvAssetClose(&c);
  return has;
}

int QvAssetFileStampCheck(const char* path) {
  QvAssetContainer c{};
  if (!QvAssetOpen(&c, path)) return 0;
  uint32_t size = 0;
  const uint8_t* p = QvAssetFind(&c, kQvAssetDataStamp, 0, &size);
  // Compared before the close, because p points into the image.
  int ok = p && size == 8 && QvLe64(p) == QvAssetDataStamp();
  QvAssetClose(&c);
  return ok;
}
