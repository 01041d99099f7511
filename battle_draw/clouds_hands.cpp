// Two overlays the composition lays over the objects: the cloud sprites some
// battles show (sprite-table entries 4-19) and the pointing hands of the
// target choice.
#include <cstdio>

#include "base/env_switch.h"
#include "battle/battle_context.h"
#include "battle/battle_rom_sprites.h"
#include "battle/battle_wram.h"
#include "battle_draw/object_blits.h"
#include "battle_draw/object_depth.h"
#include "battle_draw/shadows_popups.h"
#include "battle_draw/sprite_line_limit.h"
#include "render/render_plot.h"

namespace {

// spriteCopy begins at entry 4, so entry e has its four bytes at 4 x (e - 4).
constexpr int32_t kFirstCloud = 4, kLastCloud = 19;

QvEnvSwitch g_swCloud{"QV_BATTLE_CLOUDTRACE"};
QvEnvSwitch g_swHand{"QV_BATTLE_HANDTRACE"};

void CloudTrace(const QvBattleContext* ctx) {
  fprintf(stderr, "cloud f%d on=%u", ctx->frame, ctx->cloudOn);
  for (int32_t e = kFirstCloud; e <= kLastCloud; e++) {
    const uint8_t* o = ctx->spriteCopy + 4 * (e - kFirstCloud);
    fprintf(stderr, " %02X%02X%02X%02X", o[0], o[1], o[2], o[3]);
  }
  fprintf(stderr, " pal0=");
  for (int32_t k = 0; k < 8; k++)
    fprintf(stderr, "%02X%02X", ctx->palette[2 * (128 + k)], ctx->palette[2 * (128 + k) + 1]);
  fprintf(stderr, "\n");
}

}  // namespace

void QvBattleDrawClouds(uint8_t* frame, const QvWram* /*w*/, const QvBattleContext* ctx) {
  if (!frame || !ctx) return;
  // The second test gives one more line on the frame the clouds go off, when cloudOn is 0 but
  // cloudPrev is not.
  if (QvEnvOn(&g_swCloud) && !QvRenderSpriteLineRecording() && (ctx->cloudOn || ctx->cloudOn != ctx->cloudPrev))
    CloudTrace(ctx);
  if (!ctx->cloudOn) return;
  const QvBattleObjectCalls* calls = QvBattleObjectCallsGet();
  const uint8_t* objTiles = calls->objTiles ? calls->objTiles(ctx) : nullptr;
  // Drawn from the last entry to the first, so where clouds overlap the lower entry ends up on
  // top.
  for (int32_t e = kLastCloud; e >= kFirstCloud; e--) {
    const uint8_t* o = ctx->spriteCopy + 4 * (e - kFirstCloud);
    // Two high bits an entry, entry 4 in the lowest pair of $0901.
    const uint32_t high = (ctx->word0901 >> (2 * (e - kFirstCloud))) & 3;
    // The low bit of the pair is the ninth bit of x: $F8 with it set is 248 - 256 = -8. A small
    // sprite is 8 pixels wide and wholly off the left edge there, so it is skipped, while a large
    // one still shows 8 columns.
    const int32_t x = int32_t(o[0]) - (high & 1 ? 256 : 0);
    const int32_t large = high & 2 ? 1 : 0;
    if (x <= (large ? -16 : -8)) continue;
    QvBattleBlitObj(frame, objTiles, ctx->palette, x, o[1], o[2], o[3], large);
  }
}

void QvBattleDrawHands(uint8_t* frame, const QvWram* w, const QvBattleContext* ctx) {
  if (!frame || !QvBattleDrawCtxValid(ctx) || !ctx->handMask) return;
  // Work RAM is read here only for the trace, and the context's own stands in when w is null.
  const QvWram* wr = w ? w : ctx->wram;
  if (QvEnvOn(&g_swHand) && !QvRenderSpriteLineRecording())
    for (int32_t n = 0; n < 4; n++) {
      if (!(ctx->handMask & (1 << n))) continue;
      const uint8_t* h = ctx->hands[n];
      printf("battlehand: sprite%d cmb=%d oam=%02X,%02X grp=%02X a62d=%02X%02X%02X page=%d\n", n, h[2], h[0], h[1],
             QvBattleRd8(wr, 0x960D), QvBattleRd8(wr, 0xA62D), QvBattleRd8(wr, 0xA62E), QvBattleRd8(wr, 0xA62F),
             ctx->handFirst == 0xFF ? -1 : ctx->handFirst);
    }
  // The hand's two rows of fixed object tiles; a row missing a tile is left out.
  const uint8_t* tiles[4] = {QvBattleRomObjTile(0), QvBattleRomObjTile(1), QvBattleRomObjTile(16),
                             QvBattleRomObjTile(17)};
  // Clearing both halves leaves out that row alone; the other row is still drawn.
  for (int32_t r = 0; r < 2; r++)
    if (!tiles[2 * r] || !tiles[2 * r + 1]) tiles[2 * r] = tiles[2 * r + 1] = nullptr;
  QvPlotState* p = QvRenderPlotState();
  // Hand 0 is drawn last and so lies over the others.
  for (int32_t n = 3; n >= 0; n--) {
    if (!(ctx->handMask & (1 << n))) continue;
    const uint8_t* h = ctx->hands[n];
    // Bits 1-3 of the attribute pick the palette and bits 4-5 the priority: $3A gives palette 5
    // and priority 3.
    const int32_t attr = h[3], row = (attr >> 1) & 7;
    uint16_t pal[16];
    QvBattleObjPalette(ctx->palette, row, pal);
    p->palette = row;
    p->priority = (attr >> 4) & 3;
    QvBattleBlitTiles16(frame, tiles, h[0], h[1], pal, 0, 0);
  }
  // The plot state is shared, so both values go back to -1 or later drawing would carry the last
  // hand's palette and priority.
  p->palette = -1;
  p->priority = -1;
}

void QvBattleCloudsHandsTestReset() {
  QvEnvForget(&g_swCloud);
  QvEnvForget(&g_swHand);
}
