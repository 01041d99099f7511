/*
 * Owns the one chrome state record that the menu renderers share, and gives it its starting values
 * on first use.
 */
#include "menu/menu_chrome_state.h"

#include <cstring>

static QvMenuChromeState g_chrome;
static bool g_chromeReady = false;

void QvMenuChromeStateReset(QvMenuChromeState* s) {
  if (!s) return;
  memset(s, 0, sizeof *s);
  // 0 is a real skin and colour set number, so the cleared record needs -1 for none.
  s->skin = -1;
  s->colourSet = -1;
  for (int32_t& set : s->slotSet) set = -1;
  for (int32_t line = 0; line < kQvMenuChromeLines; line++) {
    s->lineLeft[line] = 1;  // (1, 0): an empty window
    s->lineRight[line] = 0;
  }
}

QvMenuChromeState* QvMenuChromeStateGet() {
  if (!g_chromeReady) {
    QvMenuChromeStateReset(&g_chrome);
    g_chromeReady = true;
  }
  return &g_chrome;
}

void QvMenuChromeTestReset() { QvMenuChromeStateReset(QvMenuChromeStateGet()); }
