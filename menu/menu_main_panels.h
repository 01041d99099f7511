// The member panels of the main menu and the screens that reuse them (the
// equipment, tech, exchange and form screens): the list rows' party entries,
// each member's name, level, HP and MP, the attack and defence figures, the
// menu sprites, the gear panel and the "MP Used" rows. Everything is read
// from the context's work-RAM image and painted into the 256 x 224 RGB frame.
#pragma once

#include <cstdint>

#include "menu/party_data.h"

struct QvMenuContext;
struct QvWram;

// The max-HP figure's colour mode (-1: the panel's own).
void QvMenuMaxHpColourSet(int32_t mode);
int32_t QvMenuMaxHpColour();

// The party entry shown on list row `row`: the row itself while the member
// lists' first row is unset (QvMenuMemberTop() < 0); else the entry listed at
// $0D68 + row + first row when that list row exists ($0085, $0D5F), -1 when not.
int32_t QvMenuPartyEntryAt(const QvWram* w, int32_t row);
// The member (bits 0-2 of $2980 + entry) of that entry, `fallback` for a row
// without one.
int32_t QvMenuPartyMemberAt(const QvWram* w, int32_t row, int32_t fallback);

// One panel at (x + shift, y): name and "LV" on y + 16, "HP" on y + 24, "MP" on
// y + 32, all in colour mode `mode` (the HP in the warning colour at or under
// the member's low-HP mark $0D38 + 2 x member); the mode ends at 0.
void QvMenuMemberPanelDraw(const QvMenuContext* c, uint8_t* frame, int32_t x, int32_t y,
                           const QvPartyMemberSummaryRecord* m, int32_t shift, int32_t mode);
// The panels of list rows 0-2 at x 16, y 8, 56, 104; members other than the
// lit one (-1: none) dimmed.
void QvMenuMemberPanelsDraw(const QvMenuContext* c, uint8_t* frame, int32_t shift, int32_t lit);

// A member's icon at (x + 24, y), attack (+61) ending at x + 56, the shield at
// (x + 64, y) and defence (+62) ending at x + 96; dimmed when `dim`.
void QvMenuMemberStrengthDraw(const QvMenuContext* c, uint8_t* frame, int32_t x, int32_t y, int32_t member,
                              int32_t dim);
// Rows 0-2 at y 48, 96, 144, dimmed for members other than the lit one.
void QvMenuMemberStrengthsDraw(const QvMenuContext* c, uint8_t* frame, int32_t x, int32_t lit);

// The menu sprites of list rows 0-2 at (28, 56), (28, 104), (28, 152).
void QvMenuMemberSpritesDraw(const QvMenuContext* c, uint8_t* frame);

// A member's panel and strengths from the record itself at y (the equipment
// screen's gear panel), dimmed when `dim`.
void QvMenuMemberGearPanelDraw(const QvMenuContext* c, uint8_t* frame, int32_t member, int32_t y, int32_t dim);

// "MP Used" at (40, y) on each of the lines 48, 96, 144 whose list row holds a
// member, and `value` ending at 120 on row `row`'s line when it is 0 or more.
void QvMenuMpUsedRowsDraw(const QvMenuContext* c, uint8_t* frame, int32_t row, int32_t value);
// "MP Used" on row `row`'s line, the value in the warning colour when the
// MP's low byte is below the value's.
void QvMenuMpUsedDraw(const QvMenuContext* c, uint8_t* frame, int32_t row, int32_t value, int32_t mp);

// Test-only: the override back to -1.
void QvMenuPanelsTestReset();
