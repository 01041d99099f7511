#include "field/chest_records.h"

#include <cstdio>

#include "base/env_switch.h"
#include "data/rom_view.h"
#include "field/field_state.h"
#include "field/wram.h"

static constexpr int32_t kChestPointers = 0x35F000;  // u16 a location, relative to kChestRecords
static constexpr int32_t kChestRecords = 0x350000;
static constexpr int32_t kChestRomMin = 0x35F403;   // the table's last pointer ends before this
static constexpr int kChestRedirectsMax = 4;
static constexpr int kChestsMarked = 16;  // the load's chest map holds a location's first 16

static uint16_t Word(const uint8_t* rom, int32_t len, int64_t off) {
  if (off < 0 || off + 1 >= len) return 0;
  return uint16_t(QvRomByte(rom, len, int32_t(off)) | QvRomByte(rom, len, int32_t(off + 1)) << 8);
}

static uint16_t Pointer(const uint8_t* rom, int32_t len, int32_t location) {
  return Word(rom, len, kChestPointers + 2 * int64_t(location));
}

// The location's records, following the redirect records.
int QvFieldChestRecords(int32_t location, QvFieldChestRecord* out, int capacity) {
  const QvFieldEngine* e = QvFieldEngineGet();
  const uint8_t* rom = e->rom;
  const int32_t len = e->romLen;
  if (!rom || !out || capacity <= 0 || location < 0 || location > 511 || len <= kChestRomMin) return 0;
  const int64_t base = Pointer(rom, len, 0);
  int64_t h = Pointer(rom, len, location);
  int64_t l = Pointer(rom, len, location + 1);
  if (l <= h) return 0;
  for (int r = 0; r < kChestRedirectsMax; r++) {
    const int64_t at = kChestRecords + h;
    if (at + 4 > len) break;
    if (QvRomByte(rom, len, int32_t(at)) != 0 || QvRomByte(rom, len, int32_t(at + 1)) != 0) break;
    const uint16_t other = Word(rom, len, at + 2);
    if (other > 511) return 0;
    h = Pointer(rom, len, other);
    l = Pointer(rom, len, other + 1);
    if (l <= h) return 0;
  }
  if (h + 4 > l) return 0;
  int count = 0;
  for (int64_t j = 0; count < capacity; j++) {
    const int64_t at = kChestRecords + h + 4 * j;
    if (at + 4 > len) break;
    out[count].position = Word(rom, len, at);
    out[count].payload = Word(rom, len, at + 2);
    out[count].number = uint32_t((h + 4 * j - base) / 4);
    count++;
    if (h + 4 * (j + 1) + 4 > l) break;
  }
  return count;
}

int QvFieldChestOpened(const uint8_t* flags, int32_t number) {
  if (!flags || number < 0) return 0;
  return (flags[1 + ((number >> 3) & 63)] >> (number & 7)) & 1;
}

void QvFieldChestMarkOpened(uint8_t* flags, int32_t number) {
  if (!flags || number < 0) return;
  flags[1 + ((number >> 3) & 63)] |= uint8_t(1u << (number & 7));
}

static QvEnvSwitch g_chestDbg{"QV_CHESTDBG"};

void QvFieldChestRecordsTestReset() { QvEnvForget(&g_chestDbg); }

// The chest map and the opened chests' tiles of a location just loaded.
int QvFieldChestsMark(QvWram* w, const uint8_t* flags, int32_t location) {
  if (!w || !flags) return 0;
  QvFieldChestRecord records[kChestsMarked];
  const int n = QvFieldChestRecords(location, records, kChestsMarked);
  for (uint32_t r = 0; r < 64; r++)
    for (uint32_t c = 0; c < 64; c++) QvWramWrite8(w, 0x7E70C0 + 256 * r + c, 0x80);  // no chest
  const uint16_t mask = uint16_t(QvWramRead8(w, 0x7E1D1F) << 8 | QvWramRead8(w, 0x7E1D1E));
  for (int i = 0; i < n; i++) QvWramWrite8(w, 0x7E70C0 + (records[i].position & mask), uint32_t(i));
  int opened = 0;
  for (int i = 0; i < n; i++) {
    if (!QvFieldChestOpened(flags, int32_t(records[i].number))) continue;
    const uint32_t at = records[i].position & mask;
    if (!(QvWramRead8(w, 0x7E30C0 + at) & 0x01)) continue;  // not the upper tile set
    const uint8_t tile = QvWramRead8(w, 0x7E3000 + at);
    if (tile != 254 && tile != 224) continue;
    QvWramWrite8(w, 0x7E3000 + at, tile + 1u);
    opened++;
    if (QvEnvOn(&g_chestDbg)) {
      printf("chestload: loc %d record %d tile %04X opened wram %02X -> %02X\n", int(location), i,
             unsigned(records[i].position), unsigned(tile), unsigned(tile + 1));
    }
  }
  return opened;
}
