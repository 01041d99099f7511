/*
 * Reads each layer's map window from work RAM and trims the scene's cell caches to it. A layer
 * without a window is skipped, so its cache is left alone.
 */
#include "render/layer_window.h"

#include "field/wram.h"

int QvRenderLayerWindow(const QvWram* w, int32_t layer, QvSceneWindow* out, int32_t* wrap_x, int32_t* wrap_y) {
  if (!w || layer < 0 || layer > 2) return 0;
  uint32_t n = uint32_t(layer);
  // A byte of 15 gives the mask 31.
  if (wrap_x) *wrap_x = 2 * QvWramRead8(w, 0x7E1D1E + 2 * n) + 1;
  if (wrap_y) *wrap_y = 2 * QvWramRead8(w, 0x7E1D1F + 2 * n) + 1;
  // Layer 0 is exempt from this test, so it has a window whenever the arguments are valid.
  if (layer > 0 && (QvWramRead8(w, 0x7E1D35) & (1 << layer))) return 0;
  QvSceneWindow win;
  if (layer == 1 && (QvWramRead8(w, 0x7E0BC9) & 0x80)) {
    win = {QvWramRead8(w, 0x7E1D12), QvWramRead8(w, 0x7E1D16), QvWramRead8(w, 0x7E1D14), QvWramRead8(w, 0x7E1D18)};
  } else {
    win = {QvWramRead8(w, 0x7E1D0A), QvWramRead8(w, 0x7E1D0E), QvWramRead8(w, 0x7E1D0C), QvWramRead8(w, 0x7E1D10)};
  }
  if (out) *out = win;
  return 1;
}

int32_t QvRenderLayerMapsSync(QvScene* s, const QvWram* w) {
  if (!s || !w) return 0;
  int32_t dropped = 0;
  for (int32_t layer = 0; layer < 3; layer++) {
    QvSceneWindow win;
    int32_t wx, wy;
    if (!QvRenderLayerWindow(w, layer, &win, &wx, &wy)) continue;
    dropped += QvSceneCellCacheTrim(s, layer, &win, wx, wy);
  }
  return dropped;
}
