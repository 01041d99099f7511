// The battle shot. Each battle frame the callback checks whether this frame
// is to be shot (a frame number, or an event's N-th occurrence plus K
// frames) or lies in the hash range, draws the battle's own layers into a
// zeroed 256 x 224 picture with the frame's line tables in, and writes the
// picture (u32 width, u32 height, RGB) beside its hash line.
#include "battle_draw/battle_shot.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/env_switch.h"
#include "base/file_replace.h"
#include "base/hash.h"
#include "battle/battle_context.h"
#include "battle/battle_module.h"
#include "battle/effect_layers.h"
#include "battle_draw/battle_compose.h"
#include "battle_draw/battle_stage.h"
#include "battle_draw/hud_panel.h"
#include "battle_draw/object_depth.h"
#include "battle_draw/shadows_popups.h"
#include "data/rom_image.h"
#include "field/field_state.h"
#include "render/render_plot.h"

namespace {

constexpr int32_t kW = 256, kH = 224;
constexpr size_t kPictureBytes = size_t(kW) * kH * 3;

QvEnvSwitch g_swRange{"QV_BATTLESHOT_RANGE"};
QvEnvSwitch g_swHud{"QV_BATTLESHOT_HUD"};
QvEnvSwitch g_swResults{"QV_BATTLESHOT_RESULTS"};

struct Range {
  int32_t on, from, to;
};

// "a" or "a:b"; empty or unset: no range.
Range RangeRead() {
  const char* v = QvEnvValue(&g_swRange);
  if (!v || !*v) return Range{0, 0, 0};
  char* end = nullptr;
  const long a = strtol(v, &end, 10);
  const long b = end && *end == ':' ? strtol(end + 1, nullptr, 10) : a;
  return Range{1, int32_t(a), int32_t(b)};
}

// The anchor fires K frames after its N-th occurrence in the trace lines.
void AnchorCheck(QvBattleShotRequest* r, const QvBattleContext* ctx) {
  if (r->done || !r->anchor[0]) return;
  if (r->firedFrame < 0 && ctx->shotAnchorHits >= r->count) r->firedFrame = ctx->shotAnchorFrame;
  if (r->firedFrame < 0 || int64_t(ctx->frame) < int64_t(r->firedFrame) + r->offset) return;
  fprintf(stderr, "battleshot: anchor '%s'#%d fired f%d, shooting f%d (+%d)\n", r->anchor, int(r->count),
          int(r->firedFrame), int(ctx->frame), int(r->offset));
  r->frame = ctx->frame;
}

// The battle's layers alone, as the composition draws them over the field.
void Draw(uint8_t* picture, QvBattleShotRequest* r) {
  QvBattleContext* ctx = r->ctx;
  const QvWram* w = r->field ? r->field->wram : ctx->wram;
  QvPlotState* plot = QvRenderPlotState();
  const QvPlotState kept = *plot;
  QvRenderPlotReset();
  QvBfxLineStateSwap(ctx, 1);
  QvBattleFlash(picture, kW, kH, ctx->whiteFlashLevel, ctx->whiteFlashScale);
  QvBattleDrawObjects(picture, w, ctx);
  QvBattleDrawClouds(picture, w, ctx);
  QvBattleDrawBracket(picture, w, ctx);
  QvBattleDrawHands(picture, w, ctx);
  if (QvEnvOn(&g_swHud)) QvBattleDrawHudPanel(picture, w, QvBattleHudSnapGet(ctx));
  if (QvEnvOn(&g_swResults)) {
    int32_t len = 0;
    QvBattleDrawMsgBox(picture, ctx, nullptr, QvRomImageGet(&len));
  }
  QvBfxLineStateSwap(ctx, 0);
  *plot = kept;
}

// Written whole or not at all: a temporary file renamed over the target.
int Save(const char* path, const uint8_t* picture) {
  const uint32_t size[2] = {uint32_t(kW), uint32_t(kH)};
  uint8_t head[8];
  for (int i = 0; i < 2; i++)
    for (int b = 0; b < 4; b++) head[4 * i + b] = uint8_t(size[i] >> (8 * b));
  const QvFileChunk chunks[2] = {{head, sizeof head}, {picture, kPictureBytes}};
  return QvFileReplace(path, chunks, 2);
}

}  // namespace

int32_t QvBattleShotInput(void* arg) {
  QvBattleShotRequest* r = static_cast<QvBattleShotRequest*>(arg);
  if (!r || !r->ctx) return 0;
  QvBattleContext* ctx = r->ctx;
  AnchorCheck(r, ctx);
  const Range range = RangeRead();
  const bool shoot = !r->done && r->frame >= 0 && r->frame == ctx->frame;
  const bool inRange = range.on && range.from <= ctx->frame && ctx->frame <= range.to;
  if (!shoot && !inRange) return 0;
  if (shoot) r->done = 1;
  uint8_t* picture = static_cast<uint8_t*>(calloc(1, kPictureBytes));
  if (!picture) return 0;
  Draw(picture, r);
  const uint32_t fnv = QvFnv1a32(picture, kPictureBytes);
  if (inRange) printf("battleshotrange: f%d fnv=%08X\n", int(ctx->frame), unsigned(fnv));
  if (shoot) {
    if (r->path && Save(r->path, picture)) {
      printf("battleshot: f%d fnv=%08X\n", int(r->frame), unsigned(fnv));
      if (r->anchor[0])
        printf("battleshot: on %s#%d+%d fnv=%08X\n", r->anchor, int(r->count), int(r->offset), unsigned(fnv));
    } else {
      fprintf(stderr, "battleshot: cannot write '%s'\n", r->path ? r->path : "");
    }
  }
  free(picture);
  return 0;
}

void QvBattleShotTestReset() {
  QvEnvForget(&g_swRange);
  QvEnvForget(&g_swHud);
  QvEnvForget(&g_swResults);
}
