// The combatant sprites while their family is being built beside the depth
// order: each says "NOT PORTED" once and draws nothing. This file goes when
// the combatant sprites land.
#include <cstdint>

#include "base/note.h"
#include "battle_draw/combatant_sprites.h"

namespace {

int32_t g_said;

void Say() {
  if (g_said) return;
  g_said = 1;
  QvNote("[draw] NOT PORTED: the combatant sprites (none drawn)\n");
}

}  // namespace

void QvBattleDrawEnemySprites(uint8_t*, const QvWram*, const QvBattleContext*) { Say(); }
void QvBattleDrawEnemyDissolve(uint8_t*, const QvWram*, const QvBattleContext*) { Say(); }
void QvBattleDrawPartySprites(uint8_t*, const QvWram*, const QvBattleContext*) { Say(); }
void QvBattleDrawStatusIcon(uint8_t*, const QvWram*, const QvBattleContext*, int32_t, int32_t, int32_t) { Say(); }
void QvBattleDrawLeadAttackPose(uint8_t*, const QvWram*, const QvBattleContext*) { Say(); }
void QvBattleDrawAllyAttackPose(uint8_t*, const QvWram*, const QvBattleContext*) { Say(); }
void QvBattleSpritesTestReset() { g_said = 0; }
