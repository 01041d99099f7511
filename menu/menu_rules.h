// Small rules of the menus that the run driver's menu shell asks for: the
// first fade counter of an opening, the extra hold of an opening under the
// NMI-hold timing rule, the menu sound throttle, the battery save's slot
// offsets and the formation screen's layout.
#pragma once

#include <cstdint>

struct QvFieldState;
struct QvWram;

// The first menu fade counter: 0 on the overworld or without a field state,
// else 15 minus the field's brightness taken at most 15 (15 when the
// brightness is negative).
int32_t QvMenuFadeStart(const QvFieldState* s, int overworld);

// Extra frames of a menu opening's hold: 4 when the NMI-hold timing rule is
// off (QV_ORACLE_NMION_HOLD=0), else 0.
int32_t QvMenuNmiHoldExtra();

// The menu sound throttle $0D76 counts down by one a frame until 0.
void QvMenuSfxThrottleTick(QvWram* w);

// The battery save's three slots: 0, 0x0A00, 0x1400; -1 for another slot.
int32_t QvSaveSlotOffset(int32_t slot);

// The formation screen's slot layout: its text at x 72 (textX may be null),
// the sprite at x 56 + 48 x slot and the feet at y 168. 0 for a slot outside
// 0-2 (nothing written), else 1.
int QvMenuFormSlotLayout(int32_t slot, int32_t* textX, int32_t* spriteX, int32_t* feetY);
