#include "support/demo_save.h"

#include <cstring>

#include "base/le.h"
#include "support/table_pack_writer.h"

namespace {

// Points pointer k of a table of text pointers at a new pool string.
void TextPut(QvTestTablePack& p, const char* table, size_t k, const char* text) {
  QvTestPackTable* t = QvTestPackTableFind(p, table);
  if (!t || 8 * k + 8 > t->data.size()) return;
  QvTestPackTableSet64(*t, 8 * k, QvTestPackPoolAdd(p, text));
}

void Fill(QvTestTablePack& p, const char* table, uint8_t v) {
  if (QvTestPackTable* t = QvTestPackTableFind(p, table)) memset(t->data.data(), v, t->data.size());
}

}  // namespace

void QvTestDemoSavePackPut(QvTestTablePack& p) {
  // Title 0 from the start; the rest are never reached (thresholds 255).
  for (size_t k = 0; k < 26; k++) TextPut(p, "qvLoaderChapter", k, k == 0 ? "The Yard Wakes" : "Later Days");
  TextPut(p, "qvLoaderChapter", 26, "No save yet");
  Fill(p, "qvLoaderChapThr", 0xFF);
  if (QvTestPackTable* t = QvTestPackTableFind(p, "qvLoaderChapThr")) t->data[0] = 0;
  for (size_t k = 0; k < 8; k++) TextPut(p, "qvLoaderEra", k, "The First Age");
  Fill(p, "qvLoaderEraOf", 0);
  // The pictures the demo has none of: every pixel the key colour.
  const QvTestPackDefine* key = QvTestPackDefineFind(p, "QV_LOADER_ICON_TRANSPARENT");
  const uint32_t k = key ? uint32_t(key->value) : 0;
  for (const char* table : {"qvLoaderNumeral", "qvLoaderIcon"})
    if (QvTestPackTable* t = QvTestPackTableFind(p, table))
      for (size_t at = 0; at + 4 <= t->data.size(); at += 4) QvPutLe32(&t->data[at], k);
}
