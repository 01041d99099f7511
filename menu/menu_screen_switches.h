// The screens' switches: process-wide values the run driver sets before a
// screen draws and the screens' drawing reads. A test's QvMenuDraw hears each
// set as well.
#pragma once

#include <cstdint>

// The member whose panel the main-menu and equipment chrome draw (-1 none).
void QvMenuChromeMemberSet(int32_t member);
int32_t QvMenuChromeMember();
// On: the main menu shows the play time latched at the previous draw instead
// of the running clock.
void QvMenuTimeFreezeSet(int32_t on);
int32_t QvMenuTimeFrozen();
// On: the item screen draws its cursor hand.
void QvMenuItemCursorShowSet(int32_t on);
int32_t QvMenuItemCursorShown();
// The first party row the member lists show (-1 the default).
void QvMenuMemberTopSet(int32_t row);
int32_t QvMenuMemberTop();

// Test-only: the start values (no member, clock running, cursor shown, default top).
void QvMenuScreenSwitchesTestReset();
