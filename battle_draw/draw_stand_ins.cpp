// The drawing routines of families not ported yet: each says "NOT PORTED"
// once and draws nothing.
#include <cstdint>

#include "base/note.h"
#include "battle_draw/animeng_pose.h"
#include "battle_draw/object_sheets.h"
#include "battle_draw/sprite_line_limit.h"
#include "render/render_plot.h"

namespace {

void Say(int32_t* said, const char* what) {
  if (*said) return;
  *said = 1;
  QvNote("[draw] NOT PORTED: %s\n", what);
}

int32_t g_pose, g_cell, g_crit, g_lines, g_sheets;

}  // namespace

int32_t QvBattleAnimengPoseDrawCells(uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t, const uint16_t*) {
  Say(&g_pose, "the animation engine's pose draw (no party pose drawn)");
  return 0;
}

int32_t QvBattleAnimengPoseDraw(uint8_t* frame, int32_t cid, int32_t pose, int32_t x, int32_t y,
                                const uint16_t pal[16]) {
  return QvBattleAnimengPoseDrawCells(frame, cid, pose, pose, x, y, pal);
}

int32_t QvBattlePcPoseCell(int32_t, int32_t) {
  Say(&g_cell, "the stance cells (no stance)");
  return -1;
}

int32_t QvBattlePcCritCode(int32_t, int32_t, int32_t) {
  Say(&g_crit, "the critical pose codes (the first code)");
  return 199;
}

int32_t QvRenderSpriteLineNote(int32_t, int32_t, int32_t) {
  Say(&g_lines, "the sprite line limit (every sprite drawn whole)");
  return 1;
}

void QvRenderSpriteLineEnd() { QvRenderPlotSliverSet(nullptr, 0, 0); }

// No record pass runs while the line limit stands in.
int32_t QvRenderSpriteLineRecording() { return 0; }

int32_t QvBattleObjSheetsOn() {
  Say(&g_sheets, "the object video-memory sheets (off)");
  return 0;
}

const uint8_t* QvBattleObjSheetTile(int32_t) { return nullptr; }
