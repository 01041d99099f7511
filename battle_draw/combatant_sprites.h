// The combatants on screen: the enemies (cells from the ROM, live palettes,
// tints, flashes, afterimages and the dissolve as they fall), the party
// (poses from the ladders, the scripts or the stance, palettes, afterimages,
// status icons) and the attack poses of the first two seats. Each routine
// draws the combatant the depth-ordered drawing names (QvBattleDrawState's
// current, -1 all) in its pass (1 trails only, 2 bodies only, 0 both).
#pragma once

#include <cstdint>

struct QvBattleContext;
struct QvWram;

// Every enemy (or the current one): palette, trails and body.
void QvBattleDrawEnemySprites(uint8_t* frame, const QvWram* w, const QvBattleContext* ctx);
// The enemies that dissolve as they fall, and the training enemy's stance.
void QvBattleDrawEnemyDissolve(uint8_t* frame, const QvWram* w, const QvBattleContext* ctx);
// The party seats 0-2: palette, trails, body and status icon.
void QvBattleDrawPartySprites(uint8_t* frame, const QvWram* w, const QvBattleContext* ctx);
// The status icon of combatant c with its foot at (x, y).
void QvBattleDrawStatusIcon(uint8_t* frame, const QvWram* w, const QvBattleContext* ctx, int32_t c, int32_t x,
                            int32_t y);
// Seat 0's attack pose and seat 1's.
void QvBattleDrawLeadAttackPose(uint8_t* frame, const QvWram* w, const QvBattleContext* ctx);
void QvBattleDrawAllyAttackPose(uint8_t* frame, const QvWram* w, const QvBattleContext* ctx);
// Tests only: forgets the graphics caches and the traces' last values.
void QvBattleSpritesTestReset();
