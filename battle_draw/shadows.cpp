// The combatants' ground shadows: one 16 x 16 sprite under each combatant
// whose shadow is on, drawn at its depth place.
#include <cstdio>
#include <cstring>

#include "base/env_switch.h"
#include "battle/battle_context.h"
#include "battle/battle_rom_sprites.h"
#include "battle/battle_wram.h"
#include "battle_draw/object_blits.h"
#include "battle_draw/shadows_popups.h"
#include "render/motion_record.h"
#include "render/render_plot.h"

namespace {

constexpr int32_t kCols = 256, kLines = 224;

QvEnvSwitch g_swTrace{"QV_BATTLE_ASCTRACE"};
int32_t g_lastPos[11];  // x << 8 | y as last traced, -1 none
int32_t g_lastSet = 0;

// The 16 x 16 box at (x, y) as it stands in the frame.
struct Box {
  uint8_t rgb[16][16][3];
};

void BoxTake(const uint8_t* frame, int32_t x, int32_t y, Box* b) {
  for (int32_t r = 0; r < 16 && y + r < kLines; r++)
    for (int32_t c = 0; c < 16 && x + c < kCols; c++)
      memcpy(b->rgb[r][c], frame + (size_t(y + r) * kCols + size_t(x + c)) * 3, 3);
}

// The pixels of the box that changed take priority in the object plane.
void BoxMark(const uint8_t* frame, int32_t x, int32_t y, const Box& b, uint8_t* plane, uint8_t priority) {
  for (int32_t r = 0; r < 16 && y + r < kLines; r++)
    for (int32_t c = 0; c < 16 && x + c < kCols; c++) {
      const size_t at = size_t(y + r) * kCols + size_t(x + c);
      if (memcmp(frame + at * 3, b.rgb[r][c], 3) != 0) plane[at] = priority;
    }
}

}  // namespace

// The combatant's ground shadow (sprite tile 02) under its feet.
void QvBattleDrawShadow(uint8_t* frame, const QvWram* /*w*/, const QvBattleContext* ctx, int32_t i) {
  if (!frame || !QvBattleDrawCtxValid(ctx) || i < 0 || i > 10 || !ctx->shadowOn[i]) return;
  const QvWram* cw = ctx->wram;
  if (QvBattleRd8(cw, 0x9FF7 + uint32_t(i))) return;

  // The shadow's attribute is the palette selector of the attribute copy.
  const uint8_t a = ctx->latch.palSelect;
  const int32_t row = (a >> 1) & 7;
  uint16_t pal[16];
  if (row == 1) {
    if (!QvBattleRomShadowPalette(pal)) return;
  } else {
    QvBattleObjPalette(ctx->palette, row, pal);
  }
  const uint8_t* const tiles[4] = {QvBattleRomShadowTile(0), QvBattleRomShadowTile(1), QvBattleRomShadowTile(2),
                                   QvBattleRomShadowTile(3)};
  if (!tiles[0] || !tiles[1] || !tiles[2] || !tiles[3]) return;

  const uint8_t cx = QvBattleRd8(cw, 0x1D0C + uint32_t(i)), cy = QvBattleRd8(cw, 0x1D23 + uint32_t(i));
  const uint8_t x = uint8_t(cx - 8), y = uint8_t(cy - 4);

  QvPlotState* p = QvRenderPlotState();
  const int32_t savedPriority = p->priority, savedPalette = p->palette, savedId = p->pixelId;
  p->palette = row;
  if (p->priorityMap) p->priority = (a >> 4) & 3;
  if (p->motion) p->pixelId = QvMotionObjectPush(p->motion, 0x30000 + i, cx, cy);
  uint8_t* plane = p->frameWidth == kCols ? p->priorityMap : nullptr;
  static Box before;
  if (plane) BoxTake(frame, x, y, &before);

  QvBattleBlitTiles16(frame, tiles, x, y, pal, 0, 0);

  if (QvEnvOn(&g_swTrace)) {
    if (!g_lastSet) {
      for (int32_t& v : g_lastPos) v = -1;
      g_lastSet = 1;
    }
    const int32_t pos = x << 8 | y;
    if (g_lastPos[i] != pos) {
      g_lastPos[i] = pos;
      fprintf(stderr, "battleshadow f%d cmb%d oam=%02X %02X 02 %02X\n", ctx->frame, i, x, y, a);
    }
  }
  if (plane) {
    const uint8_t sel = QvBattleRd8(cw, 0xA5E3) | QvBattleRd8(cw, 0x9F46);
    BoxMark(frame, x, y, before, plane, uint8_t((sel >> 4) & 3));
  }
  p->priority = savedPriority;
  p->palette = savedPalette;
  p->pixelId = savedId;
}

void QvBattleShadowsTestReset() {
  QvEnvForget(&g_swTrace);
  g_lastSet = 0;
}
