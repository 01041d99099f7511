// The sprite palettes' tint and the OBJ palette rows the sprites read.
#include <cstdint>

#include "battle/battle_context.h"
#include "battle/battle_wram.h"
#include "battle_draw/combatant_sprites.h"
#include "battle_draw/object_blits.h"

// Scales the chosen 5-bit channels of a palette towards black, or towards white when flags is
// exactly 1, and reads a sprite row from the context or else from work RAM.
void QvBattlePalTint(uint16_t pal[16], int32_t level, int32_t flags) {
  if (!pal) return;
  const int32_t a = level & 0xFF;
  const int32_t channels = (flags & 0x10) ? (flags & 7) : 7;
  const bool white = flags == 1;
  for (int32_t i = 0; i < 16; i++) {
    uint16_t v = pal[i];
    for (int32_t ch = 0; ch < 3; ch++) {
      if (!(channels & (1 << ch))) continue;
      const int32_t shift = 5 * ch;
      const int32_t c = (v >> shift) & 31;
      // With c = 10 and a = 128, white gives 10 + 10 = 20 and black gives 5.
      const int32_t n = white ? c + (((31 - c) * a) >> 8) : (c * a) >> 8;
      v = uint16_t((v & ~(31 << shift)) | (n & 31) << shift);
    }
    pal[i] = v;
  }
}

void QvBattleSpriteRowPalette(const QvWram* w, const QvBattleContext* ctx, int32_t row, uint16_t pal[16]) {
  if (QvBattleDrawCtxValid(ctx)) {
    QvBattleObjPalette(ctx->palette, row & 7, pal);
    return;
  }
  // Null work RAM gives sixteen zero colours.
  for (int32_t i = 0; i < 16; i++) pal[i] = w ? QvBattleRd16(w, uint32_t(0x2300 + 32 * (row & 7) + 2 * i)) : 0;
}
