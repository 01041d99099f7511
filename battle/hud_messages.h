// Battle messages in the HUD.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

// Restarts the rendering of the current message.
void QvBattleHudMsgRender(QvBattleContext* ctx);
// $0213 := value, then one rendering step.
void QvBattleHudMsgPost(QvBattleContext* ctx, int32_t value);
