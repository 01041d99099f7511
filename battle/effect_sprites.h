// Effect sprites and object graphics.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

// The effect-object trace, once a battle frame.
void QvBfxObjTrace(QvBattleContext* ctx);
// The object-graphics image: 6,144 bytes standing for video-memory bytes
// 0x1800-0x2FFF (OBJ tiles 192-383); null before the effects load any.
const uint8_t* QvBfxObjGfxImage(const QvBattleContext* ctx);

// ---- The staging's object loads and template unpack ----
// Object-load step 0-8 (one a frame, or all through QvBfxObjLoadAll).
void QvBfxObjLoadStep(QvBattleContext* ctx, int32_t step);
void QvBfxObjLoadAll(QvBattleContext* ctx);
// The sprite packet of the action header into $2D00.
void QvBfxSpriteUnpack(QvBattleContext* ctx);
// The unpack cursor $A650-$A653 back to 0.
void QvBfxSpriteUnpackReset(QvBattleContext* ctx);
// Up to four entries of the unpacked packet into templates at $4500.
void QvBfxSpriteUnpackStep(QvBattleContext* ctx);
// The 16 effect object records at $5D00 from their defaults.
void QvBfxObjReset(QvBattleContext* ctx);
// Unpack, cursor reset, eight unpack steps, object reset.
void QvBfxSpriteUnpackAll(QvBattleContext* ctx);
