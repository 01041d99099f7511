// The drawing routines of families not ported yet: each says "NOT PORTED"
// once and draws nothing.
#include <cstdint>

#include "base/note.h"
#include "battle_draw/object_sheets.h"
#include "battle_draw/shadows_popups.h"
#include "battle_draw/sprite_line_limit.h"
#include "render/render_plot.h"

namespace {

void Say(int32_t* said, const char* what) {
  if (*said) return;
  *said = 1;
  QvNote("[draw] NOT PORTED: %s\n", what);
}

int32_t g_shadow, g_popup, g_lines, g_sheets;

}  // namespace

void QvBattleDrawShadow(uint8_t*, const QvWram*, const QvBattleContext*, int32_t) {
  Say(&g_shadow, "the combatants' shadows (none drawn)");
}

void QvBattleDrawPopup(uint8_t*, const QvBattleContext*, int32_t) {
  Say(&g_popup, "the damage popups (none drawn)");
}

int32_t QvRenderSpriteLineNote(int32_t, int32_t, int32_t) {
  Say(&g_lines, "the sprite line limit (every sprite drawn whole)");
  return 1;
}

void QvRenderSpriteLineEnd() { QvRenderPlotSliverSet(nullptr, 0, 0); }

int32_t QvBattleObjSheetsOn() {
  Say(&g_sheets, "the object video-memory sheets (off)");
  return 0;
}

const uint8_t* QvBattleObjSheetTile(int32_t) { return nullptr; }
