// The battle item list: 256 entries of 5 bytes at $1580 ({id, area code,
// flags, count, spare}; id 0 blank) built from the inventory at battle start,
// the item window over it, and the items won during actions merged in.
#pragma once

#include <cstdint>

#include "battle/battle_context.h"
#include "battle/battle_input.h"

struct QvWram;

inline constexpr uint32_t kQvBattleItemList = 0x1580;
inline constexpr int32_t kQvBattleItemEntries = 256;
// The item window's first row never passes this index.
inline constexpr int32_t kQvBattleItemFirstMax = 250;

// Builds the list from the inventory ($2400 ids, $2500 counts) and the ROM's
// item flags; without a ROM only clears it.
void QvBattleItemListBuild(QvBattleContext* ctx);
// Merges one pending item ($A0B8 + 8 seat, flagged at $A0B5 + seat) into
// the list; an item that finds neither its id nor a blank entry stays pending.
void QvBattleItemPendingMerge(QvBattleContext* ctx);
// Copies the window frame tiles (ROM 0x115BD0, 384 bytes) to $0B40 when the
// image holds them.
void QvBattleItemFrameTilesLoad(QvWram* w);
// Restores the window frame tiles (ROM 0x115800, 384 bytes) at $0B40 when
// the image holds them.
void QvBattleWindowFrameTilesRestore(QvWram* w);
// Opens the item window unless $A0A7 blocks it.
void QvBattleMenuItemOpen(QvBattleContext* ctx);
// The item window's step.
void QvBattleMenuItemStep(QvBattleContext* ctx, int32_t seat, const QvBattleMenuInput* in);
