/*
 * Keeps two static off-screen RGB layers and copies chosen rows and columns of them onto a frame.
 * The accessors fill both layers with the key colour on first use, and the clear and compose calls
 * go through them. Composing leaves the layer as it was, so one drawing can be shown again at
 * another shift.
 */
#include "menu/menu_prim_layer.h"

#include <cstring>

static constexpr int32_t kWidth = 256, kHeight = 224, kLine = 3 * kWidth;

static uint8_t g_overlay[kLine * kHeight];
static uint8_t g_panel[kLine * kHeight];

static void Clear(uint8_t* layer) {
  for (int32_t k = 0; k < kWidth * kHeight; k++) memcpy(layer + 3 * k, kQvMenuLayerKey, 3);
}

// Both layers start clear: composing one that was never drawn into changes nothing.
static void Ready() {
  // Only the first access fills the layers; filling on each would erase what was drawn since.
  static bool ready = false;
  if (ready) return;
  ready = true;
  Clear(g_overlay);
  Clear(g_panel);
}

uint8_t* QvMenuOverlay() {
  Ready();
  return g_overlay;
}
uint8_t* QvMenuPanelLayer() {
  Ready();
  return g_panel;
}

void QvMenuOverlayClear() { Clear(QvMenuOverlay()); }
void QvMenuPanelLayerClear() { Clear(QvMenuPanelLayer()); }

static void Compose(const uint8_t* layer, uint8_t* frame, int32_t shift, int32_t first, int32_t end,
                    int32_t firstCol, int32_t endCol) {
  if (!frame) return;
  if (first < 0) first = 0;
  if (end > kHeight) end = kHeight;
  if (firstCol < 0) firstCol = 0;
  if (endCol > kWidth) endCol = kWidth;
  for (int32_t i = first; i < end; i++) {
    // A shift of 10 puts layer row 10 on frame row 0, moving the picture up. Rows that fall
    // outside the layer leave the frame unchanged.
    const int64_t from = int64_t(i) + shift;
    if (from < 0 || from >= kHeight) continue;
    const uint8_t* src = layer + kLine * from;
    uint8_t* dst = frame + kLine * i;
    for (int32_t x = firstCol; x < endCol; x++) {
      const uint8_t* p = src + 3 * x;
      // All three bytes must match, so a pixel drawn into a layer as exactly (1, 2, 3) is treated
      // as a hole.
      if (p[0] == kQvMenuLayerKey[0] && p[1] == kQvMenuLayerKey[1] && p[2] == kQvMenuLayerKey[2]) continue;
      memcpy(dst + 3 * x, p, 3);
    }
  }
}

void QvMenuOverlayCompose(uint8_t* frame, int32_t first, int32_t end, int32_t shift) {
  Compose(QvMenuOverlay(), frame, shift, first, end, 0, kWidth);
}

void QvMenuPanelLayerCompose(uint8_t* frame, int32_t shift, int32_t first, int32_t end) {
  Compose(QvMenuPanelLayer(), frame, shift, first, end, 16, 128);
}

void QvMenuPanelLayerComposeRect(uint8_t* frame, int32_t shift, int32_t first, int32_t end, int32_t firstCol,
                                 int32_t endCol) {
  Compose(QvMenuPanelLayer(), frame, shift, first, end, firstCol, endCol);
}
