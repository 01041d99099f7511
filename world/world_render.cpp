#include "world/world_render.h"

#include "base/note.h"
#include "world/world.h"

static uint8_t g_said;

void QvWorldRenderTestReset() { g_said = 0; }

// Until the layers and sprites are drawn, the picture is the backdrop: the
// world palette's colour 0.
void QvWorldRender256(const QvWorld* world, uint8_t* frame) {
  if (!frame) return;
  if (!g_said) {
    g_said = 1;
    QvNote("[world] NOT PORTED: the world renderer (the backdrop colour only)\n");
  }
  const uint8_t r = world ? world->paletteRgb[0] : 0, g = world ? world->paletteRgb[1] : 0,
                b = world ? world->paletteRgb[2] : 0;
  for (int32_t i = 0; i < 256 * 224; i++) {
    frame[3 * i] = r;
    frame[3 * i + 1] = g;
    frame[3 * i + 2] = b;
  }
}
