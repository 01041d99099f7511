// The small sprite layers around the combatants: their ground shadows and
// damage popups (drawn inside the depth order), the cloud sprites and the
// pointing hands (drawn over the objects by the composition).
#pragma once

#include <cstdint>

struct QvBattleContext;
struct QvWram;

// The shadow of combatant i (0-10); its pixels take the shadow's priority in
// the object plane.
void QvBattleDrawShadow(uint8_t* frame, const QvWram* w, const QvBattleContext* ctx, int32_t i);
// The damage popup of combatant i; its pixels take priority 3.
void QvBattleDrawPopup(uint8_t* frame, const QvBattleContext* ctx, int32_t i);
// The cloud sprites (entries 19 down to 4 of the context's sprite copy)
// while the cloud flag is on. w is not read.
void QvBattleDrawClouds(uint8_t* frame, const QvWram* w, const QvBattleContext* ctx);
// The four pointing hands the context enables.
void QvBattleDrawHands(uint8_t* frame, const QvWram* w, const QvBattleContext* ctx);

// Tests only: each forgets its cached switches (the shadows also their last
// positions).
void QvBattleShadowsTestReset();
void QvBattlePopupsTestReset();
void QvBattleCloudsHandsTestReset();
