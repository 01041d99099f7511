/*
 * Builds a table pack in memory, all zeros but for three made-up geometry tables, and loads it
 * through the real pack loader. The cell functions are shared with the tests, which can compute
 * expected values from them. The registry's tables are process-wide, so they are zeroed before the
 * load and again on destruction.
 */
#include "support/battle_geometry_pack.h"

#include <cstring>

#include "data/table_pack.h"
#include "data/table_registry.h"
#include "support/table_pack_writer.h"

uint8_t QvTestAtanCell(int32_t row, int32_t col) {
  if (row == 0) return 0;
  if (col == 0) return 64;
  // Row and column weigh differently, so swapped indices show: (2, 5) gives 11 and (5, 2) gives
  // 17.
  return uint8_t(3 * row + col);
}

// The mask wraps the bearing first, so -1 becomes 255 and gives code 3.
uint8_t QvTestFaceCode(int32_t bearing) { return uint8_t((bearing & 0xFF) >> 6); }

uint8_t QvTestSinByte(int32_t angle) {
  const int32_t a = angle & 0xFF;
  if (a == 10 || a == 138) return 255;
  if (a == 200) return 1;
  if (a == 64 || a == 192) return 64;
  return uint8_t(a & 0x7F);
}

static void ZeroAll() {
  for (const QvTableDesc& d : qvTableDescs) memset(d.dest, 0, d.size);
  QvTableTestReset();
}

QvTestGeometryPack::QvTestGeometryPack() {
  QvTestTablePack p = QvTestTablePackMake();
  for (QvTestPackTable& t : p.tables) std::fill(t.data.begin(), t.data.end(), uint8_t(0));
  QvTestPackTable* atan = QvTestPackTableFind(p, "qvBattleAtanTab");
  QvTestPackTable* face = QvTestPackTableFind(p, "qvBattleFaceTab");
  QvTestPackTable* sine = QvTestPackTableFind(p, "qvBattleSinTab");
  // If a table is not found, loaded_ stays 0 and nothing is loaded.
  if (!atan || !face || !sine) return;
  for (int32_t r = 0; r < 32; r++)
    for (int32_t c = 0; c < 32; c++) atan->data[size_t(32 * r + c)] = QvTestAtanCell(r, c);
  // Valid codes are 0 to 3, so 0xEE gives away a read past the first 256 entries.
  for (int32_t b = 0; b < 1024; b++) face->data[size_t(b)] = b < 256 ? QvTestFaceCode(b) : 0xEE;
  for (int32_t a = 0; a < 256; a++) {
    sine->data[size_t(4 * a)] = QvTestSinByte(a);
    for (int32_t k = 1; k < 4; k++) sine->data[size_t(4 * a + k)] = 0xEE;
  }
  // Pointer fields take the null offset, so the pack needs no string pool.
  for (QvTestPackTable& t : p.tables)
    for (uint32_t off : t.pointers) QvTestPackTableSet64(t, off, ~uint64_t(0));
  const std::vector<uint8_t> file = QvTestTablePackFile(p);
  char err[256];
  ZeroAll();
  loaded_ = QvTablePackLoadImage("geometry-test-pack", file.data(), file.size(), err, sizeof err);
}

QvTestGeometryPack::~QvTestGeometryPack() { ZeroAll(); }
