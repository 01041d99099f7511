// The combatants' shadows and damage popups.
#pragma once

#include <cstdint>

struct QvBattleContext;
struct QvWram;

// The shadow of combatant i (0-10); its pixels take the shadow's priority in
// the object plane.
void QvBattleDrawShadow(uint8_t* frame, const QvWram* w, const QvBattleContext* ctx, int32_t i);
// The damage popup of combatant i; its pixels take priority 3.
void QvBattleDrawPopup(uint8_t* frame, const QvBattleContext* ctx, int32_t i);
