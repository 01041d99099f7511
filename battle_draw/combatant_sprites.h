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
// The pose those two show this frame with its foot, -1 none (the lead's:
// its critical code or pose index; the ally's: its attack trajectory).
int32_t QvBattleLeadAttackPoseOf(const QvWram* w, const QvBattleContext* ctx, int32_t* x, int32_t* y);
int32_t QvBattleAllyAttackPoseOf(const QvWram* w, const QvBattleContext* ctx, int32_t* x, int32_t* y);
// Tests only: forgets the graphics caches and the traces' last values.
void QvBattleSpritesTestReset();
void QvBattlePartySpritesTestReset();
void QvBattleAttackPosesTestReset();

// ---- Shared by the sprite routines ----
// The palette tint: level 0-255, flags bits 0-2 the channels (red, green,
// blue) when bit 4 is set, else all three; flags 1 fades toward white, any
// other value toward black.
void QvBattlePalTint(uint16_t pal[16], int32_t level, int32_t flags);
// The 16 colours of OBJ palette row 0-7: the context's colour copy when the
// context is valid, else the work RAM's colour buffer at $2300 + 32 row.
void QvBattleSpriteRowPalette(const QvWram* w, const QvBattleContext* ctx, int32_t row, uint16_t pal[16]);
// Tile t (1 on) of enemy k (0-7) holding enemy id: from its slot's graphics
// pointer when valid, else from the enemy's unpacked graphics (unpacked again
// whenever the cache holds another id or nothing); null when it has none.
const uint8_t* QvBattleEnemyGfxTile(const QvWram* w, int32_t k, int32_t id, int32_t t);
// The 16 colours enemy k (0-7) is drawn in: its ROM palette with colours
// 13-15 of its OBJ row, the flash palette (OBJ row 4) while it flashes, else
// the tint of its row; 0 when the enemy has no palette.
int QvBattleEnemyPalette(const QvWram* w, const QvBattleContext* ctx, int32_t k, uint16_t pal[16]);
