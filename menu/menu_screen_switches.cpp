/*
 * Holds four switches in one static record. Each setter stores a tidied value for the getters,
 * then passes the caller's raw argument to the matching QvMenuDraw callback if there is one.
 */
#include "menu/menu_screen_switches.h"

#include "menu/menu_draw.h"

struct ScreenSwitches {
  // These initial values are also what the reset restores, so a new switch needs its start value
  // here.
  int32_t chromeMember = -1;
  int32_t timeFrozen = 0;
  int32_t itemCursorShown = 1;
  int32_t memberTop = -1;
};
static ScreenSwitches g_sw;

void QvMenuScreenSwitchesTestReset() { g_sw = ScreenSwitches{}; }

void QvMenuChromeMemberSet(int32_t member) {
  // Members outside 0-7 are stored as -1, but the callback still hears the original number: 9 is
  // kept as -1 and passed on as 9.
  g_sw.chromeMember = member >= 0 && member <= 7 ? member : -1;
  // The value is stored first, so a callback that reads the getter already sees the new one.
  if (const QvMenuDraw* d = QvMenuDrawGet(); d->chromeMemberSet) d->chromeMemberSet(d->user, member);
}
int32_t QvMenuChromeMember() { return g_sw.chromeMember; }

void QvMenuTimeFreezeSet(int32_t on) {
  g_sw.timeFrozen = on ? 1 : 0;
  if (const QvMenuDraw* d = QvMenuDrawGet(); d->timeFreezeSet) d->timeFreezeSet(d->user, on);
}
int32_t QvMenuTimeFrozen() { return g_sw.timeFrozen; }

void QvMenuItemCursorShowSet(int32_t on) {
  g_sw.itemCursorShown = on ? 1 : 0;
  if (const QvMenuDraw* d = QvMenuDrawGet(); d->itemCursorShowSet) d->itemCursorShowSet(d->user, on);
}
int32_t QvMenuItemCursorShown() { return g_sw.itemCursorShown; }

void QvMenuMemberTopSet(int32_t row) {
  // Any negative row becomes -1; there is no upper limit here.
  g_sw.memberTop = row < 0 ? -1 : row;
  if (const QvMenuDraw* d = QvMenuDrawGet(); d->memberTopSet) d->memberTopSet(d->user, row);
}
int32_t QvMenuMemberTop() { return g_sw.memberTop; }
