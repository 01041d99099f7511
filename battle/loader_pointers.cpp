#include <cstdio>
#include <initializer_list>

#include "battle/battle_rom_tables.h"
#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "battle/placement_write_back.h"
#include "field/wram.h"

static void Put24(QvWram* w, uint32_t at, uint32_t ptr) {
  QvBattleWr8(w, at, ptr & 0xFF);
  QvBattleWr8(w, at + 1, (ptr >> 8) & 0xFF);
  QvBattleWr8(w, at + 2, (ptr >> 16) & 0xFF);
}

// The four loader pointers of combatant i and its pose-table entry count.
static void PutLoaders(QvWram* w, uint32_t i, uint32_t p0, uint32_t p1, uint32_t p2, uint32_t p3, uint16_t count) {
  Put24(w, 0x1C57 + 3 * i, p0);
  Put24(w, 0x1C78 + 3 * i, p1);
  Put24(w, 0x1C99 + 3 * i, p2);
  Put24(w, 0x1CBA + 3 * i, p3);
  QvBattleWr8(w, 0x966E + i, count & 0xFF);
  QvBattleWr8(w, 0xA2C8 + i, count >> 8);
}

// The entries of a pose table: the distance to the next set's table, four
// bytes an entry.
static uint16_t PoseCount(const QvBattleRomView& rom, int32_t next, int32_t own) {
  return uint16_t(uint16_t(QvBattleRomAt16(rom, next) - QvBattleRomAt16(rom, own)) >> 2) & 0x3FFF;
}

static uint32_t Read24(const QvWram* w, uint32_t at) {
  return uint32_t(QvBattleRd8(w, at)) | uint32_t(QvBattleRd8(w, at + 1)) << 8 | uint32_t(QvBattleRd8(w, at + 2)) << 16;
}

// Every combatant's graphics source, pose data and the two animation tables
// (bank $E4), from the ROM's tables by character or by the enemy's header.
void QvBattleLoaderPtrs(QvWram* w) {
  QvBattleRomView rom{};
  if (!w || !QvBattleRomViewGet(&rom) || rom.len < 0x250000) return;
  for (uint32_t s = 0; s < 3; s++) {
    const uint8_t c = QvBattleRd8(w, 0x2980 + s);
    const int32_t x = c & 0x7F;
    const int32_t y = (2 * x + c) & 0xFF;
    PutLoaders(w, s, QvBattleRomAt24(rom, 0x242000 + y), QvBattleRomAt24(rom, 0x242300 + y),
               0xE40000u | QvBattleRomAt16(rom, 0x242600 + 2 * x), 0xE40000u | QvBattleRomAt16(rom, 0x242800 + 2 * x),
               PoseCount(rom, 0x242600 + ((2 * x + 2) & 0xFF), 0x242600 + 2 * x));
  }
  uint32_t entry[8];
  for (uint32_t k = 0; k < 8; k++) {
    const uint32_t e = entry[k] = 0x29BF + QvBattleRomAt8(rom, 0x0CF939 + int32_t(k));
    if (QvBattleRd8(w, e + 6) & 0x80) continue;
    // The stage word's id selects the enemy's graphics header (0x24F600 + 10 id).
    const uint32_t id = QvBattleRd16(w, e + 5);
    const uint8_t u = QvBattleRomAt8(rom, 0x240000 + int32_t((10 * id - 0x9FF) & 0xFFFF));
    const uint8_t t = QvBattleRomAt8(rom, 0x240000 + int32_t((10 * id - 0x9FD) & 0xFFFF));
    PutLoaders(w, k + 3, Read24(w, e + 9), QvBattleRomAt24(rom, 0x242300 + 3 * u),
               0xE40000u | QvBattleRomAt16(rom, 0x242600 + 2 * t), 0xE40000u | QvBattleRomAt16(rom, 0x242800 + 2 * t),
               PoseCount(rom, 0x242602 + 2 * t, 0x242600 + 2 * t));
  }
  if (!QvBattleTraceOn()) return;
  fprintf(stderr, "loaderptrs");
  for (uint32_t i = 0; i < 11; i++) {
    const uint8_t stage = i < 3 ? QvBattleRd8(w, 0x2980 + i) : QvBattleRd8(w, entry[i - 3] + 6);
    if (stage & 0x80) continue;
    fprintf(stderr, " c%u=", i);
    for (uint32_t table : {0x1C57u, 0x1C78u, 0x1C99u, 0x1CBAu}) {
      const uint32_t p = Read24(w, table + 3 * i);
      fprintf(stderr, "%02X%02X%02X/", p >> 16, (p >> 8) & 0xFF, p & 0xFF);
    }
    fprintf(stderr, "%02X%02X", QvBattleRd8(w, 0xA2C8 + i), QvBattleRd8(w, 0x966E + i));
  }
  fprintf(stderr, "\n");
}
