// The enemy AI's position codes: the party member or enemy nearest to or
// farthest from the actor, by the squared distance of the movement bases.
#include <cstdint>

#include "battle/ai_areas.h"
#include "battle/ai_targets.h"
#include "battle/battle_rom_tables.h"
#include "battle/battle_wram.h"
#include "battle/enemy_ai.h"

namespace {

constexpr int32_t kDistOffsets = 0x0CF8ED;  // + 2 x c: the record's offset from $5E2D
constexpr int32_t kNearThreshold = 1024;

// The movement base of c takes its current position.
void BaseFromPos(QvBattleContext* ctx, int32_t c) {
  if (c < 0 || c > 10) return;
  QvBattleWr8(ctx->wram, 0xA039 + uint32_t(c), uint32_t(QvBattlePosX(ctx, c)));
  QvBattleWr8(ctx->wram, 0xA050 + uint32_t(c), uint32_t(QvBattlePosY(ctx, c)));
}

}  // namespace

int32_t QvBattleAiDefaultSeat(QvWram* w) {
  for (int32_t seat = 0; seat < 3; seat++)
    if (!(QvBattleRd8(w, 0x2980 + uint32_t(seat)) & 0x80) && !(QvBattleRd8(w, QvBattleCmbOffset(seat) + 0x1D) & 0x80))
      return seat;
  return 0xFF;
}

// C1/A4D6: nearest (modes 0, 2) or farthest (1, 3) of the party (0, 1) or
// the enemies (2 without the actor, 3 with it).
int32_t QvBattleAiNearest(QvBattleContext* ctx, int32_t actor, int32_t mode) {
  if (!ctx || !ctx->wram) return 0xFF;
  QvWram* w = ctx->wram;
  QvBattleWr8(w, 0x986F, uint32_t(actor));
  QvBattleWr8(w, 0x986E, uint32_t(mode));
  BaseFromPos(ctx, actor);
  BaseFromPos(ctx, QvBattleRd8(w, 0x9870));
  QvBattleRomView rom;
  const int haveRom = QvBattleRomViewGet(&rom);
  const int party = mode < 2, nearest = mode == 0 || mode == 2;
  int32_t best = nearest ? 0xFFFF : 0;
  for (int32_t j = party ? 0 : 3; j <= (party ? 2 : 10); j++) {
    if (mode == 2 && j == actor) continue;
    if (QvBattleRd8(w, 0x96F5 + uint32_t(j)) == 0 || (QvBattleRd8(w, 0x9FF7 + uint32_t(j)) & 0x80)) continue;
    const uint32_t rec = haveRom ? QvBattleRomAt16(rom, kDistOffsets + 2 * j) : 128u * uint32_t(j);
    if (QvBattleRd8(w, uint16_t(0x5E2D + rec + 0x1D)) & 0x80) continue;
    const int32_t d = QvBattleDistSq(w, actor, j, kNearThreshold);
    if (nearest ? d <= best : d >= best) {  // a later candidate wins a tie
      best = d;
      QvBattleWr8(w, 0x9873, uint32_t(j));
    }
  }
  return QvBattleRd8(w, 0x9873);
}

int32_t QvBattleAiTargetByPlace(QvBattleContext* ctx, int32_t code, int32_t actor) {
  if (!ctx || !ctx->wram) return -1;
  QvWram* w = ctx->wram;
  int32_t found;
  if (!ctx->cmbPlaced || actor < 3 || actor > 10) {
    found = QvBattleAiDefaultSeat(w);
  } else {
    const int32_t mode = code == 6 ? 0 : code == 7 ? 1 : code == 23 ? 2 : 3;
    found = QvBattleAiNearest(ctx, actor, mode);
  }
  int ok;
  if (code == 6) ok = found < 0x80 && QvBattleRd8(w, 0xAEFF + uint32_t(found)) != 0xFF;
  else if (code == 7) ok = !(found & 0x80);
  else ok = found != actor;
  if (code == 6 || code == 7) {
    if (ok) {
      QvBattleWr8(w, 0xAECC, uint32_t(found));
      QvBattleWr8(w, 0xAECB, 1);
      QvBattleWr8(w, 0xAD8D, 1);
    } else {
      QvBattleWr8(w, 0xAECB, 0);
    }
  } else {
    QvBattleWr8(w, 0xAECC, ok ? uint32_t(found) : 0xFF);
    QvBattleWr8(w, 0xAECB, ok ? 1 : 0);
  }
  return ok ? found : -1;
}
