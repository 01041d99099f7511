// The menu lists' scroll state, kept in the game's own work-RAM bytes so the
// scroll bar and the screens read it where the game did:
//   $0DD8 page size      $0DD9 first shown row   $0DDA last first row
//   $0DDB first cell     $0DDC last visible cell $0D94 scroll range
//   $0D95 scroll position $0D92 bar tile word    $0D98 bar step (16-bit)
//   $0057 last first row again, $0081 $FF after a page turn moved the list
//
// The run driver's fakes may take any of these through QvMenuServices; an
// empty slot runs the routine below.
#pragma once

#include <cstdint>

struct QvWram;

// Page size, last cells and bar step for a list of total rows shown visible
// at a time over a bar of span.
void QvMenuListScrollInit(QvWram* w, int32_t visible, int32_t total, int32_t barSpan);
// A page turn: bit 0 down, bit 1 up. 1 when the first row changed; the cursor
// cell is set when the turn runs into either end of the list.
int QvMenuListPage(QvWram* w, int32_t bits, int32_t* cursor);
// The equipment candidates' list: 8 rows from cell 4.
void QvMenuEquipListScrollInit(QvWram* w, int32_t count);
// The member list's bar over the $0FC4 members; shown = 1 when it has any.
void QvMenuMemberScrollInit(QvWram* w, int32_t* shown);
// The tech screen's member list: 3 rows of the party from cell 11.
void QvMenuTechMemberScrollInit(QvWram* w);
// The equipment window's slide: start (nonzero) sets its step and origin for
// the direction (positive: in), a step moves $0022 and $0024 by it.
void QvMenuEquipWindowSlide(QvWram* w, int32_t start, int32_t direction);
