// What the wide margin fills read of the picture unit: a layer's scrolls.
#include "render/wide_margin_fill.h"
#include "sequence/pic_internal.h"

static void BgScroll(void*, const QvPicState* s, int32_t layer, int32_t* h, int32_t* v) {
  const int32_t l = layer & 3;
  if (h) *h = s ? s->bgH[l] : 0;
  if (v) *v = s ? s->bgV[l] : 0;
}

void QvPicMarginHooksInstall() {
  const QvWideMarginHooks hooks{nullptr, BgScroll};
  QvWideMarginHooksSet(&hooks);
}
