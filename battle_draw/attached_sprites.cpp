// The effect sprites attached to a combatant, drawn on the side of its body
// the attached-sprite slots name.
#include <cstdint>

#include "battle/battle_context.h"
#include "battle/battle_rom_tables.h"
#include "battle/battle_wram.h"
#include "battle_draw/object_blits.h"
#include "battle_draw/object_depth.h"

namespace {

constexpr int32_t kPiecePointers = 0x0CF7C0;  // a 16-bit bank-$7E offset by sprite id
constexpr uint32_t kPieceBase = 0x4500;
constexpr uint32_t kPieceCounts = 0xA05B;

// One item: its pieces from the last to the first, each a 16 x 16 sprite
// of the object-tile copy.
void DrawItem(uint8_t* frame, const QvBattleContext* ctx, const QvBattleRomView& rom, const QvBattleFxObjLatch& item,
              const uint8_t* objTiles) {
  const QvWram* w = ctx->wram;
  const int32_t id = item.tile;
  const int32_t n = QvBattleRd8(w, kPieceCounts + uint32_t(id));
  const uint32_t list = uint32_t(QvBattleRomAt16(rom, kPiecePointers + 2 * id)) + kPieceBase;
  for (int32_t k = n - 1; k >= 0; k--) {
    const uint32_t at = list + 4 * uint32_t(k);
    if (at + 3 > 0xFFFF) continue;  // the piece would run past the bank
    const int8_t dx = int8_t(QvBattleRd8(w, at)), dy = int8_t(QvBattleRd8(w, at + 1));
    const uint8_t tile = QvBattleRd8(w, at + 2), attr = QvBattleRd8(w, at + 3);
    const uint16_t y = uint16_t(item.y + dy), x = uint16_t(item.x + dx);
    int32_t sx = 0;
    QvBattleOamScreenPos(x, y, &sx, nullptr);
    if (sx <= -16) continue;
    QvBattleBlitObj(frame, objTiles, ctx->palette, sx, y & 0xFF, tile, item.attr | (attr & 0xCF), 1);
  }
}

}  // namespace

void QvBattleDrawAttached(uint8_t* frame, const QvBattleContext* ctx, int32_t c, int32_t after) {
  if (!QvBattleDrawCtxValid(ctx) || c < 0 || c > 10) return;
  const QvBattleVideoLatch& l = ctx->latch;
  if (!(l.lineMode & (after ? 1 : 2))) return;
  QvBattleRomView rom;
  if (!QvBattleRomViewGet(&rom)) return;
  const QvBattleObjectCalls* calls = QvBattleObjectCallsGet();
  const uint8_t* objTiles = calls->objTiles ? calls->objTiles(ctx) : nullptr;
  if (!objTiles) return;
  for (int32_t k = 7; k >= 0; k--) {
    const uint8_t slot = l.fxBlock[11 * k + c];
    if (!slot || ((slot & 0x80) != 0) != (after != 0)) continue;
    const QvBattleFxObjLatch& item = l.fxObj[slot & 7];
    if (item.shown) DrawItem(frame, ctx, rom, item, objTiles);
  }
}
