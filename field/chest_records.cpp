#include "field/chest_records.h"

#include "data/rom_view.h"
#include "field/field_state.h"

static constexpr int32_t kChestPointers = 0x35F000;  // u16 a location, relative to kChestRecords
static constexpr int32_t kChestRecords = 0x350000;
static constexpr int32_t kChestRomMin = 0x35F403;   // the table's last pointer ends before this
static constexpr int kChestRedirectsMax = 4;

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
