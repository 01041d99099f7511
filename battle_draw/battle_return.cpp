/*
 * Gives the field back after a battle that returns to it, either whole or one stage a call. The
 * whole return stores the frame map, runs the script and restores the window and party at once,
 * but only notes its location in g_pending; QvBattleHostReloadFlush does that reload later. The
 * stages reload their own part directly, never touch g_pending and rely on the caller for their
 * order.
 */
#include "battle_draw/battle_return.h"

#include "battle/battle_context.h"
#include "battle_draw/battle_reload.h"
#include "battle_draw/battle_stage.h"
#include "battle_draw/hud_tilemap.h"
#include "battle_draw/object_sheets.h"
#include "field/host_field.h"
#include "field/host_party.h"
#include "field/vm.h"
#include "field/wram.h"

static int32_t g_pending = -1;

int32_t QvBattleHostReloadPending() { return g_pending; }
void QvBattleHostReturnTestReset() { g_pending = -1; }

int32_t QvBattleHostReturnsToField(uint8_t result, uint8_t flags2A1F) {
  if (result == 2) return 0;
  if (result == 1) return flags2A1F & 0x20 ? 1 : 0;
  return 1;
}

static void FrameMap(QvWram* w) {
  uint16_t words[kQvBattleHudFrameWords];
  QvBattleHostHudTilemap(words);
  QvBattleHostHudMapStore(w, words, kQvBattleHudFrameWords, kQvBattleHudFrameVram);
}

// C0/0330: the location's script in the work RAM, then object 0's function 1.
static int32_t ScriptRun(QvFieldState* s) {
  QvFieldScriptToWram(s);
  return QvFieldSlot1Run(s, "C0/0330");
}

static void WindowAndParty(QvFieldState* s, QvWram* w) {
  uint16_t words[kQvBattleHudBlockWords];
  QvBattleHostHudBlockTilemap(words);
  QvBattleHostHudMapStore(w, words, kQvBattleHudBlockWords, kQvBattleHudBlockVram);
  if (QvWramRead8(w, 0x7E2A1F) & 0x80) QvWramWrite8(w, 0x7F03FE, 3);
  else QvFieldPartyResume(s);
}

// C0/0304's return half.
int32_t QvBattleHostReturn(QvFieldState* s, QvBattleContext* ctx, int32_t type) {
  QvWram* w = QvFieldWram(s);
  if (!w) return 0;
  // Done before the result is checked, so the sheets are written back even when the battle does
  // not return to the field.
  QvBattleObjSheetsWriteBack();
  const uint8_t* b7f = ctx && ctx->wram7f ? ctx->wram7f : QvFieldWram7F(s);
  const uint8_t result = b7f ? b7f[0x01EC] : 0;
  if (!QvBattleHostReturnsToField(result, QvWramRead8(w, 0x7E2A1F))) return 0;
  const int32_t loc = int32_t(QvWramRead16(w, 0x7E0100) & 0x1FFu);
  switch (type) {
    case kQvBattleReturnWhole: {
      // Set only past the result check, so a refused return leaves no new reload behind.
      g_pending = loc;
      FrameMap(w);
      const int32_t run = ScriptRun(s);
      WindowAndParty(s, w);
      return run;
    }
    case kQvBattleReturnMap:
      QvBattleHostReloadPart(w, loc, kQvBattleReloadMap);
      return 0;
    case kQvBattleReturnTiles:
      FrameMap(w);
      QvBattleHostReloadPart(w, loc, kQvBattleReloadTileAsm);
      return 0;
    case kQvBattleReturnScript: {
      QvBattleHostReloadPart(w, loc, kQvBattleReloadBg3Asm);
      const int32_t run = ScriptRun(s);
      // The chests are marked after the script run, as in the whole return, where the marks wait
      // for the flush.
      QvBattleHostReloadPart(w, loc, kQvBattleReloadChests);
      return run;
    }
    case kQvBattleReturnWindow:
      WindowAndParty(s, w);
      return 0;
    case kQvBattleReturnDoors:
      QvBattleHostReloadPart(w, loc, kQvBattleReloadDoors);
      return 0;
    default:
      return 0;
  }
}

void QvBattleHostReloadFlush(QvFieldState* s) {
  if (!s || g_pending < 0) return;
  const int32_t loc = g_pending;
  // Cleared before the reload, so a second flush does nothing.
  g_pending = -1;
  QvBattleHostReloadPart(QvFieldWram(s), loc, kQvBattleReloadAll);
}
