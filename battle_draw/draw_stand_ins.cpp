// The drawing routines of families not ported yet: each says "NOT PORTED"
// once and draws nothing.
#include <cstdint>

#include "base/note.h"
#include "battle_draw/sprite_line_limit.h"
#include "render/render_plot.h"

namespace {

void Say(int32_t* said, const char* what) {
  if (*said) return;
  *said = 1;
  QvNote("[draw] NOT PORTED: %s\n", what);
}

int32_t g_lines;

}  // namespace

int32_t QvRenderSpriteLineNote(int32_t, int32_t, int32_t) {
  Say(&g_lines, "the sprite line limit (every sprite drawn whole)");
  return 1;
}

void QvRenderSpriteLineEnd() { QvRenderPlotSliverSet(nullptr, 0, 0); }

// No record pass runs while the line limit stands in.
int32_t QvRenderSpriteLineRecording() { return 0; }
