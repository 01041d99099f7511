// The drawing routines of families not ported yet: each says "NOT PORTED"
// once and draws nothing.
#include <cstdint>

#include "base/note.h"
#include "battle_draw/object_sheets.h"

namespace {

void Say(int32_t* said, const char* what) {
  if (*said) return;
  *said = 1;
  QvNote("[draw] NOT PORTED: %s\n", what);
}

int32_t g_sheets;

}  // namespace

int32_t QvBattleObjSheetsOn() {
  Say(&g_sheets, "the object video-memory sheets (off)");
  return 0;
}

const uint8_t* QvBattleObjSheetTile(int32_t) { return nullptr; }
