#include "menu/menu_prim_layer.h"

static uint8_t g_overlay[256 * 224 * 3];
static uint8_t g_panel[256 * 224 * 3];

uint8_t* QvMenuOverlay() { return g_overlay; }
uint8_t* QvMenuPanelLayer() { return g_panel; }
void QvMenuOverlayClear() {}
void QvMenuPanelLayerClear() {}
void QvMenuOverlayCompose(uint8_t*, int32_t, int32_t, int32_t) {}
void QvMenuPanelLayerCompose(uint8_t*, int32_t, int32_t, int32_t) {}
void QvMenuPanelLayerComposeRect(uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t) {}
