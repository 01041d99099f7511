// The animation engine's training enemy (graphics id 146): its source tiles,
// the gather of a pose's 48 tile words into the 160-tile buffer, and its
// idle ladders.
#include <cstdlib>
#include <cstring>

#include "battle/battle_rom_enemy.h"
#include "battle_draw/animeng_pose.h"
#include "data/table_registry.h"

namespace {

constexpr int32_t kBruxId = 146;
constexpr int32_t kBruxBytes = 32 * kQvAnimengBruxSheetTiles;  // 0x2C00
constexpr int32_t kIdleFrame0 = 82;                            // the battle frame the idle ladder starts at

// The unpacked ROM graphics, made once: 1 made, -1 failed, 0 not tried.
uint8_t* g_rom = nullptr;
int32_t g_made = 0;

}  // namespace

const uint8_t* QvBattleAnimengBruxTiles() {
  if (!g_made) {
    // One byte more, so that graphics larger than the sheet show as such.
    g_rom = static_cast<uint8_t*>(malloc(kBruxBytes + 1));
    g_made = g_rom && QvBattleRomGfxUnpack(kBruxId, g_rom, kBruxBytes + 1) == kBruxBytes ? 1 : -1;
  }
  return g_made > 0 ? g_rom : qvAnimengSheetBrux;
}

int32_t QvBattleAnimengBruxSlot(int32_t i) {
  static const int32_t kRowBase[6] = {104, 120, 128, 144, 136, 152};
  if (i < 0 || i >= 48) return kQvAnimengBruxTiles;
  return (i & 7) + kRowBase[i / 8];
}

void QvBattleAnimengBruxGather(int32_t a, uint8_t buf[32 * kQvAnimengBruxTiles]) {
  memset(buf, 0, 32 * kQvAnimengBruxTiles);
  if (a < 0 || a >= kQvAnimengBruxPoses) return;
  const uint8_t* tiles = QvBattleAnimengBruxTiles();
  const uint8_t* words = qvAnimengE3Brux + kQvAnimengBruxRecordBytes * a + 24;
  for (int32_t i = 0; i < 48; i++) {
    const uint16_t word = uint16_t(words[2 * i] | words[2 * i + 1] << 8);
    const int32_t n = word & 0x7FF, slot = QvBattleAnimengBruxSlot(i);
    if (!n || n >= kQvAnimengBruxSheetTiles || slot >= kQvAnimengBruxTiles) continue;
    const uint8_t* src = tiles + 32 * n;
    uint8_t* dst = buf + 32 * slot;
    for (int32_t k = 0; k < 32; k++) dst[k] = (word & 0x4000) ? QvBattleTileFlipByte(src[k]) : src[k];
  }
}

int32_t QvBattleAnimengBruxIdlePose(int32_t index, int32_t frame) {
  const uint8_t* ladder = qvAnimengWinBrux + 8 * (index < 0 || index > 3 ? 1 : index);
  int32_t period = 0;
  for (int32_t p = 0; p < 4; p++) period += ladder[2 * p + 1];
  if (!period) return ladder[0];
  int32_t r = (frame - kIdleFrame0) % period;
  if (r < 0) r += period;
  int32_t p = 0;
  while (p < 3 && r >= ladder[2 * p + 1]) r -= ladder[2 * p + 1], p++;
  return ladder[2 * p];
}

void QvBattleAnimengTestReset() {
  free(g_rom);
  g_rom = nullptr;
  g_made = 0;
}
