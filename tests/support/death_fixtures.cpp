/*
 * Writes reward records into a synthetic ROM and swaps the program's live tables for a nearly
 * empty pack. The pack guard zeroes the live tables before loading and again at its end, so
 * contents loaded earlier do not come back.
 */
#include "support/death_fixtures.h"

#include <algorithm>
#include <cstring>

#include "data/table_pack.h"
#include "data/table_registry.h"
#include "support/table_pack_writer.h"

void QvTestRomReward(QvTestRom& rom, int32_t enemyId, const QvTestReward& r) {
  const int32_t at = kQvTestRewards + 7 * enemyId;
  QvTestRomPut16(rom, at, r.xp);
  QvTestRomPut16(rom, at + 2, r.gold);
  QvTestRomPut8(rom, at + 4, r.drop);
  QvTestRomPut8(rom, at + 5, r.charm);
  QvTestRomPut8(rom, at + 6, r.tp);
}

// As 5 is odd, the 64 entries take each value 0-63 exactly once; entry 13 gives 65 AND 63 = 1.
uint8_t QvTestDitherAt(int32_t i) { return uint8_t((i * 5) & 63); }

static void ZeroAll() {
  for (const QvTableDesc& d : qvTableDescs) memset(d.dest, 0, d.size);
  QvTableTestReset();
}

QvTestDissolvePack::QvTestDissolvePack(int32_t steps) {
  QvTestTablePack p = QvTestTablePackMake();
  for (QvTestPackTable& t : p.tables) std::fill(t.data.begin(), t.data.end(), uint8_t(0));
  QvTestPackTable* dither = QvTestPackTableFind(p, "qvBattleDissolveDither");
  QvTestPackDefine* n = QvTestPackDefineFind(p, "QV_DISSOLVE_STEPS");
  // Returning here leaves Loaded() at 0 and the live tables untouched until the destructor.
  if (!dither || !n) return;
  for (int32_t i = 0; i < 64; i++) dither->data[size_t(i)] = QvTestDitherAt(i);
  n->value = steps;
  // Pointer fields take the null offset, so the pack needs no string pool.
  for (QvTestPackTable& t : p.tables)
    for (uint32_t off : t.pointers) QvTestPackTableSet64(t, off, ~uint64_t(0));
  const std::vector<uint8_t> file = QvTestTablePackFile(p);
  char err[256];
  ZeroAll();
  loaded_ = QvTablePackLoadImage("dissolve-test-pack", file.data(), file.size(), err, sizeof err);
}

QvTestDissolvePack::~QvTestDissolvePack() { ZeroAll(); }
