// The consumable items' rules in the menus: who an item acts on, whether it
// would do anything, using it, its effect amounts and the stat-raising tabs.
// The effects come from the table pack (qvItemFx*, ITFX_*); a consumable is
// an id from ITFX_BASE for ITFX_N ids.
#pragma once

#include <cstdint>

struct QvWram;

// The whole-party flag of the consumable in the bag slot; 0 for anything else.
int QvItemTargetsAll(QvWram* w, int32_t slot);
// Whether the id may be used from the menu (qvItemProp bit 1; id 200 also
// needs the menu-only gate of QvMenuItemGateSet). 0 below ITFX_BASE or over 242.
int QvItemMenuUsable(int32_t id);
// Applies the slot's restoring item to active slot `target` (0-2) or the
// whole party; amounts[2k] and amounts[2k+1] get the HP and MP shown for
// slot k (-1 where nothing was served). Bit 0: an HP part applied, bit 1: MP.
int32_t QvItemApply(QvWram* w, int32_t slot, int32_t target, int32_t amounts[6]);
// 0 when the item would do nothing for `target` (or the whole party), else
// 2 x hp + mp (mp only when the item has an MP part): 1, 2 or 3.
int QvItemUseful(QvWram* w, int32_t slot, int32_t target);
// Uses the slot's item on party entry `entry` (or the whole party) and takes
// one from the slot: 1 used, 0 refused (nothing changed).
int QvItemUse(QvWram* w, int32_t slot, int32_t entry);
// $0DBF = the consumable's power byte (qvItemFxDbf) when that is nonzero.
void QvItemPowerSet(QvWram* w, int32_t id);
// The tab's stat kind: 0 for a non-tab, 1 for id 205, 6 for id 206, else 2.
int32_t QvItemTabStat(int32_t id);
// 2 when the slot's tab would raise the stat of the member in party slot
// `target`, else 0. Needs a ROM image longer than 0x3FCF39 bytes.
int QvItemTabUsable(const uint8_t* rom, int32_t size, QvWram* w, int32_t slot, int32_t target);
// Raises the stat of kind 1-6 of the member in party slot `target` by one,
// counts the use (at most 99) and refreshes the member's stats.
void QvItemTabApply(const uint8_t* rom, int32_t size, QvWram* w, int32_t target, int32_t kind);
// The six effect amounts of a power byte and a multiplier-and-flags byte,
// with rng(k) = qvTechRng[(random + k) mod 272]: power bit 7 set gives
// (power & $7F) x (flags & 15) each, else amount i = power x (flags & $1F)
// + rng(5 - i) x ((power + 1) & $FF) / 256. Flags bit 7 negates each as a
// 16-bit word (65,536 - amount); every amount is 0-65,535.
void QvMenuEffectAmounts(int32_t power, int32_t flags, int32_t random, int32_t out[6]);
