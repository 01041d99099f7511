// The window line list at $C867: 3-byte entries {line count, 16-bit value},
// at most 10, ended by a count of 0; a count with bit 7 covers count AND $7F
// lines ($80 alone 128).
#include "battle_draw/hud_band.h"

#include "battle/battle_wram.h"

namespace {

constexpr uint32_t kLineList = 0xC867;
constexpr uint16_t kHudWindow = 0xBE9B;
constexpr int32_t kEntriesMax = 10;

// The first $BE9B entry whose overlap with the band is `overlap`: its count.
int32_t FindEntry(const QvWram* w, int32_t overlap, int32_t* start) {
  if (!w) return 0;
  const int32_t bottom = QvBattleRd8(w, 0xCA22) & 1;
  const int32_t top = bottom ? 160 : 8, end = bottom ? 208 : 56;
  int32_t sum = 0;
  for (int32_t e = 0; e < kEntriesMax; e++) {
    const uint32_t at = kLineList + uint32_t(3 * e);
    const uint8_t c = QvBattleRd8(w, at);
    if (!c) break;
    const int32_t lines = (c & 0x80) ? ((c & 0x7F) ? (c & 0x7F) : 128) : c;
    if (QvBattleRd16(w, at + 1) == kHudWindow && (sum < end && sum + lines > top) == overlap) {
      if (start) *start = sum;
      return lines;
    }
    sum += lines;
  }
  return 0;
}

}  // namespace

int32_t QvBattleHudBandFind(const QvWram* w, int32_t* start, int32_t* count) {
  int32_t s = 0;
  const int32_t n = FindEntry(w, 1, &s);
  if (!n) return 0;
  if (start) *start = s;
  if (count) *count = n;
  return 1;
}

int32_t QvBattleHudBandOutside(const QvWram* w, int32_t* start) { return FindEntry(w, 0, start); }
