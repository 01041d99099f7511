#include "menu/menu_gradient.h"

#include "menu/menu_chrome_state.h"
#include "menu/menu_draw.h"

const int8_t* QvMenuGradient(int32_t style) {
  QvMenuChromeState* s = QvMenuChromeStateGet();
  style = style < 0 ? 0 : style > 9 ? 9 : style;
  return s->gradients[style];
}
void QvMenuGradientFromRuns(const uint8_t[16], int8_t out[224]) {
  for (int32_t i = 0; i < 224; i++) out[i] = 0;
}
const int8_t* QvMenuGradientEquipList() { return QvMenuChromeStateGet()->equipList; }
const int8_t* QvMenuGradientGet(int32_t style) {
  if (const QvMenuDraw* d = QvMenuDrawGet(); d->gradientGet) return d->gradientGet(d->user, style);
  return QvMenuGradient(style);
}
void QvMenuConfigLineTableBuild(const QvMenuContext* c, int32_t on) {
  if (const QvMenuDraw* d = QvMenuDrawGet(); d->configLineTableBuild) {
    d->configLineTableBuild(d->user, c, on);
    return;
  }
}
void QvMenuLineTableSet(int32_t, int32_t, int32_t, int32_t) {}
void QvMenuLineTableUse(int32_t) {}
void QvMenuLineDimSet(int32_t, int32_t, int32_t) {}
void QvMenuChromeMaskSet(uint8_t* mask) { QvMenuChromeStateGet()->mask = mask; }
void QvMenuGradientInstall(const int8_t* g) { QvMenuChromeStateGet()->installedGradient = g; }
