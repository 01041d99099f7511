// Idle poses, the party idle walk and the battle layout record.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"

struct QvWram;

// The idle pass for group $A4.
void QvBattleIdleSchedule(QvBattleContext* ctx);
// Uploads the pose in $967B for combatant c (3-10) or seat c (0-2) and
// raises its sheet counter; only with a ROM image.
void QvBattlePoseUpload(QvWram* w, int32_t c);
// The layout record, poses and remembered cursors written back at the
// battle's exit (once the combatants were placed).
void QvBattleExitSave(QvBattleContext* ctx);
