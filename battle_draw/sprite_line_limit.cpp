// The sprite line limit, as the console applies it to each scan line: of the
// sprites on a line the 32 recorded last are in range, and of their slivers
// the first 34 in drawing order are drawn.
#include "battle_draw/sprite_line_limit.h"

#include <cstdio>
#include <cstring>

#include "base/env_switch.h"
#include "render/render_plot.h"

namespace {

constexpr int32_t kLines = 224;

struct Entry {
  int16_t x, y;
  uint8_t size;
};

struct LineLimit {
  Entry record[kQvSpriteLineRecordMax];
  int32_t count;
  int32_t replayAt;
  uint8_t masks[kQvSpriteLineRecordMax][16];
};

LineLimit g_limit;
QvEnvSwitch g_swTrace{"QV_BATTLE_OBJLINETRACE"};

// A sliver costs a slot when its left edge lies in -7 .. 255.
bool SliverShown(int32_t left) { return left >= -7 && left <= 255; }

void Trace() {
  printf("objline n=%d:", int(g_limit.count));
  for (int32_t n = g_limit.count - 1; n >= 0; n--) {
    const Entry& e = g_limit.record[n];
    bool lost = false;
    for (int32_t row = 0; row < e.size && !lost; row++) {
      if (e.y + row >= kLines) break;
      for (int32_t s = 0; s < e.size / 8; s++)
        if (SliverShown(e.x + 8 * s) && !(g_limit.masks[n][row] & (1 << s))) lost = true;
    }
    printf(" %d,%d,%d%s", int(e.x), int(e.y), int(e.size), lost ? "*" : "");
  }
  printf("\n");
}

}  // namespace

int32_t QvRenderSpriteLineNote(int32_t x, int32_t y, int32_t size) {
  QvPlotState* plot = QvRenderPlotState();
  if (plot->lineLimitMode == 1) {
    if (g_limit.count < kQvSpriteLineRecordMax) g_limit.record[g_limit.count++] = Entry{int16_t(x), int16_t(y), uint8_t(size)};
    return 0;
  }
  if (plot->lineLimitMode == 2) {
    const int32_t at = g_limit.replayAt++;
    const Entry* e = at < g_limit.count ? &g_limit.record[at] : nullptr;
    // A sprite the record did not hold at this place (the order changed, or
    // past the record's end) is drawn whole.
    const bool same = e && e->x == x && e->y == y && e->size == size;
    QvRenderPlotSliverSet(same ? g_limit.masks[at] : nullptr, x, y);
  }
  return 1;
}

void QvRenderSpriteLineEnd() { QvRenderPlotSliverSet(nullptr, 0, 0); }

int32_t QvRenderSpriteLineRecording() { return QvRenderPlotState()->lineLimitMode == 1; }

void QvRenderSpriteLineModeSet(int32_t mode) {
  QvRenderPlotState()->lineLimitMode = mode == 1 || mode == 2 ? mode : 0;
  if (mode == 1) g_limit.count = 0;
  g_limit.replayAt = 0;
  QvRenderPlotSliverSet(nullptr, 0, 0);
}

void QvRenderSpriteLineMasks() {
  memset(g_limit.masks, 0, sizeof g_limit.masks);
  int32_t inRange[kQvSpriteLineSprites];
  for (int32_t line = 0; line < kLines; line++) {
    int32_t found = 0;
    for (int32_t n = g_limit.count - 1; n >= 0 && found < kQvSpriteLineSprites; n--) {
      const Entry& e = g_limit.record[n];
      if (e.y <= line && line < e.y + e.size && -e.size < e.x && e.x <= 255) inRange[found++] = n;
    }
    int32_t slivers = 0;
    for (int32_t k = found - 1; k >= 0 && slivers < kQvSpriteLineSlivers; k--) {
      const int32_t n = inRange[k];
      const Entry& e = g_limit.record[n];
      for (int32_t s = 0; s < e.size / 8 && slivers < kQvSpriteLineSlivers; s++) {
        if (!SliverShown(e.x + 8 * s)) continue;
        g_limit.masks[n][line - e.y] |= uint8_t(1 << s);
        slivers++;
      }
    }
  }
  if (QvEnvOn(&g_swTrace)) Trace();
}

const uint8_t* QvRenderSpriteLineMask(int32_t n) {
  return n >= 0 && n < g_limit.count ? g_limit.masks[n] : nullptr;
}

void QvRenderSpriteLineTestReset() { QvEnvForget(&g_swTrace); }
