// The damage and healing numbers and the MISS text rising over a combatant:
// 8 x 8 tiles of the table pack's digit and MISS tiles, centred on the
// slot's x, at its rest y plus the rise.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/env_switch.h"
#include "battle/battle_context.h"
#include "battle_draw/object_blits.h"
#include "battle_draw/shadows_popups.h"
#include "battle_draw/sprite_line_limit.h"
#include "data/table_registry.h"
#include "render/motion_record.h"
#include "render/render_plot.h"

namespace {

constexpr int32_t kCols = 256, kLines = 224;
constexpr int32_t kMaxDigits = 6;
constexpr int32_t kDigitTiles = int32_t(sizeof qvBattleFxDigitTile / 32);
constexpr int32_t kMissTiles = int32_t(sizeof qvBattleFxMissTile / 32);

QvEnvSwitch g_swDebug{"QV_FX_DEBUG"};
// The eight lines a popup can touch, as they stood before it.
uint8_t g_aside[8 * kCols * 3];

void PalOf(const uint8_t* table, uint16_t pal[16]) {
  for (int32_t k = 0; k < 16; k++) pal[k] = uint16_t(table[2 * k] | table[2 * k + 1] << 8);
}

// The digits of |value|, most significant first; the most negative value
// has no magnitude and shows none.
int32_t DigitsOf(int32_t value, int32_t out[kMaxDigits]) {
  if (value == INT32_MIN) return 0;
  int32_t m = value < 0 ? -value : value;
  int32_t low[kMaxDigits], nd = 0;
  do {
    low[nd++] = m % 10;
    m /= 10;
  } while (m > 0 && nd < kMaxDigits);
  for (int32_t k = 0; k < nd; k++) out[k] = low[nd - 1 - k];
  return nd;
}

bool Recording() { return QvRenderSpriteLineRecording() != 0; }

}  // namespace

void QvBattleDrawPopup(uint8_t* frame, const QvBattleContext* ctx, int32_t i) {
  if (!frame || !ctx || i < 0 || i > 10) return;
  const QvBattleDmgSlot& d = ctx->dmgSlots[i];
  if (!d.active) return;
  const int32_t cx = d.x, y = d.y + d.rise;

  QvPlotState* p = QvRenderPlotState();
  const int32_t savedPriority = p->priority;
  uint8_t* plane = p->frameWidth == kCols ? p->priorityMap : nullptr;
  if (plane) {
    for (int32_t r = 0; r < 8; r++)
      if (y + r >= 0 && y + r < kLines)
        memcpy(g_aside + size_t(r) * kCols * 3, frame + size_t(y + r) * kCols * 3, kCols * 3);
    p->priority = 3;
  }
  if (p->motion) p->pixelId = QvMotionObjectPush(p->motion, 0x31000 + i, cx, y);

  const int32_t w = QV_FX_DIGIT_W;
  uint16_t pal[16];
  if (d.miss == 1) {
    const int32_t n = QV_FX_MISS_NTILE;
    const int32_t left = cx - w * n / 2;
    PalOf(qvBattleFxDigitPal, pal);
    p->palette = 0;
    // The pack's MISS text is as many tiles as its table holds.
    for (int32_t t = 0; t < n && t < kMissTiles; t++)
      QvBattleBlitTile8(frame, qvBattleFxMissTile + 32 * t, left + w * t, y, pal, 0, 0);
    if (QvEnvOn(&g_swDebug) && !Recording())
      fprintf(stderr, "[fxpopup] slot=%d MISS age=%d dy=%d centerX=%d restY=%d leftX=%d y=%d\n", i, d.age, d.rise, cx,
              d.y, left, y);
  } else {
    int32_t digits[kMaxDigits];
    const int32_t nd = DigitsOf(d.amount, digits);
    const int32_t left = cx - nd * w / 2;
    const bool heal = d.kind == 1 || d.kind == 2;
    PalOf(heal ? qvBattleFxHealPal : qvBattleFxDigitPal, pal);
    p->palette = heal ? 4 : 0;
    for (int32_t k = 0; k < nd; k++)
      if (digits[k] < kDigitTiles)
        QvBattleBlitTile8(frame, qvBattleFxDigitTile + 32 * digits[k], left + w * k, y, pal, 0, 0);
    if (QvEnvOn(&g_swDebug) && !Recording())
      fprintf(stderr,
              "[fxpopup] slot=%d value=%d nd=%d age=%d dy=%d centerX=%d restY=%d leftX=%d y=%d romKind=%d pal=%s\n", i,
              d.amount, nd, d.age, d.rise, cx, d.y, left, y, d.kind, heal ? "4-green" : "0");
  }

  p->palette = -1;
  p->pixelId = 0;
  if (plane) {
    for (int32_t r = 0; r < 8; r++) {
      if (y + r < 0 || y + r >= kLines) continue;
      const uint8_t* now = frame + size_t(y + r) * kCols * 3;
      const uint8_t* was = g_aside + size_t(r) * kCols * 3;
      for (int32_t x = 0; x < kCols; x++)
        if (memcmp(now + 3 * x, was + 3 * x, 3) != 0) plane[size_t(y + r) * kCols + size_t(x)] = 3;
    }
  }
  p->priority = savedPriority;
}

void QvBattlePopupsTestReset() { QvEnvForget(&g_swDebug); }
