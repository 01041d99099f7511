// What the menu sets up in work RAM when it opens (the shell runs these in
// this order on the frame before the screen's set-up): the member list, the
// gates, the bag's clean-up and the menu-only item gate.
#pragma once

#include <cstdint>

struct QvWram;

// $0D5F-$0D70: the occupied party entries and their entry numbers; $0073,
// $0075, $0085, $0086 their counts.
void QvMenuMemberListBuild(QvWram* w);
// $0D32-$0D36 and $0D7C-$0D7F from the location and the flags of $7F:00BA
// and $7F:01CF.
void QvMenuGatesSet(QvWram* w);
// Empties every bag slot with count 0 or an id that is no item (0, 90, 123,
// 148, above 241), then refreshes members 0-6.
void QvMenuBagClean(QvWram* w);
// The menu-only gate: open when the location word $0100 is $1F0 or above or
// bit 7 of $7F:01CF is set. QvItemMenuUsable reads it.
void QvMenuItemGateSet(const QvWram* w);
int QvMenuItemGate();
// Test-only: closes the gate.
void QvMenuItemGateTestReset();
