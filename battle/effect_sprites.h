// Effect sprites and object graphics.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

// The effect-object trace, once a battle frame.
void QvBfxObjTrace(QvBattleContext* ctx);
// The object-graphics image: 6,144 bytes standing for video-memory bytes
// 0x1800-0x2FFF (OBJ tiles 192-383); null before the effects load any.
const uint8_t* QvBfxObjGfxImage(const QvBattleContext* ctx);
