// The location's video upkeep while a battle is staged.
#include "battle_draw/battle_video_upkeep.h"

#include <cstdio>

#include "base/env_switch.h"
#include "battle/battle_context.h"
#include "battle/battle_wram.h"
#include "battle/bg_swap_queue.h"
#include "oracle/timing_rules.h"
#include "render/scene.h"
#include "render/tile_anim_step.h"
#include "render/scene_map_edits.h"
#include "render/tile_service.h"
#include "render/vram_image.h"

namespace {

QvEnvSwitch g_swNoAnim{"QV_NOANIM"};
QvEnvSwitch g_swTrace{"QV_TILEANIMTRACE"};

// The first 128 colours of the battle's colour copy.
int Palette(QvScene* scene, const QvBattleContext* ctx) {
  uint16_t colours[kQvSceneColours];
  for (int32_t i = 0; i < kQvSceneColours; i++)
    colours[i] = uint16_t(ctx->palette[2 * i] | ctx->palette[2 * i + 1] << 8);
  return QvSceneSetPalette(scene, colours);
}

int Tiles(const QvBattleUpkeepFrame* f) {
  QvWram* w = f->wram;
  const int32_t tick = f->ctx->frame;
  const int32_t fast = QvTimingIfast();
  if (QvEnvOn(&g_swTrace) && tick <= 3)
    printf("tileanim battle f%u tick %d $0153=%02X $7C=%02X ifast=%d\n", unsigned(f->runFrame), int(tick),
           QvBattleRd8(w, 0x0153), QvBattleRd8(w, 0x007C), int(fast));
  int changed = QvRenderVramQueueFlush(f->scene);
  if (tick == 0 || (tick == 1 && fast)) changed |= QvRenderTileService(f->scene, w, f->runFrame);
  else if ((QvBattleRd8(w, 0x007C) & 1) && QvBattleRd8(w, 0xCD02) == 0)
    changed |= QvRenderTileAnimStep(f->scene, w, f->runFrame);
  return changed;
}

// The background chunks an effect's swap queued, oldest first, into the
// field's video memory; the scene re-reads what they cover.
int Chunks(QvScene* scene) {
  int changed = 0;
  uint32_t address = 0;
  const uint8_t* data = nullptr;
  int32_t bytes = 0;
  QvVramImage* vram = QvVramImageGet();
  uint8_t* mapMarks = QvRenderMapMarks();
  while (QvBfxBgChunkPop(&address, &data, &bytes)) {
    if (!data || bytes <= 0) continue;
    const int32_t words = bytes / 2;
    for (int32_t i = 0; i < words; i++) {
      const uint32_t at = (address + uint32_t(i)) & 0x7FFF;
      if (vram) vram->words[at] = uint16_t(data[2 * i] | data[2 * i + 1] << 8);
      if (mapMarks && at >= kQvVramMapMarkFirst && at < kQvVramMapMarkFirst + kQvVramMapMarkCount)
        mapMarks[at - kQvVramMapMarkFirst] = 1;
    }
    QvRenderTileMark(address & 0x7FFF, words, 1);
    if ((address & 0x7FFF) < 0x6000) {
      if (scene) changed |= QvSceneTilesFromVram(scene, int32_t(address & 0x7FFF), data, bytes);
    } else {
      changed = 1;
    }
  }
  return changed;
}

// The battle's window select, colour maths and layers, limited to BG1, BG2
// and OBJ (BG3 too while $BC87 is below $7C).
int ScreenRegs(QvScene* scene, const QvWram* w) {
  const uint8_t layers = QvBattleRd8(w, 0xBC87) < 0x7C ? 0x17 : 0x13;
  return QvSceneSetScreenRegs(scene, 1, QvBattleRd8(w, 0xBE95), QvBattleRd8(w, 0xBE96),
                              QvBattleRd8(w, 0xBE8D) & layers, QvBattleRd8(w, 0xBE8E) & layers);
}

}  // namespace

int QvBattleHostTileAnim(const QvBattleUpkeepFrame* f) {
  if (!f || !f->wram || !f->ctx) return 0;
  // The colour copy is taken by the battle's vertical blank: before the
  // first battle frame it holds nothing yet, and the field keeps its own.
  int changed = f->scene && f->ctx->frame >= 1 ? Palette(f->scene, f->ctx) : 0;
  changed |= Chunks(f->scene);
  if (!QvEnvOn(&g_swNoAnim)) changed |= Tiles(f);
  if (f->ctx->frame >= 1 && f->scene) changed |= ScreenRegs(f->scene, f->wram);
  return changed ? 1 : 0;
}

void QvBattleHostTileAnimTestReset() {
  QvEnvForget(&g_swNoAnim);
  QvEnvForget(&g_swTrace);
}
