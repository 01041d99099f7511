#include "menu/menu_gates.h"

#include "field/wram.h"

// Set when the menu opens; QvItemMenuUsable has no image to read it from.
static int g_itemGate;

void QvMenuMemberListBuild(QvWram* w) { (void)w; }
void QvMenuGatesSet(QvWram* w) { (void)w; }
void QvMenuBagClean(QvWram* w) { (void)w; }

void QvMenuItemGateSet(const QvWram* w) {
  if (!w) return;
  g_itemGate = (QvWramRead16(w, 0x7E0100) & 0x1FF) >= 0x1F0 || (QvWramRead8(w, 0x7F01CF) & 0x80) ? 1 : 0;
}

int QvMenuItemGate() { return g_itemGate; }
void QvMenuItemGateTestReset() { g_itemGate = 0; }
