#include "menu/menu_shell_switches.h"

#include "base/env_switch.h"

static QvEnvSwitch g_shell{"QV_MENUSHELL"};
static QvEnvSwitch g_shop{"QV_SHOPTRACE"};
static QvEnvSwitch g_name{"QV_NAMETRACE"};
static QvEnvSwitch g_sfx{"QV_MENUSFX"};
static QvEnvSwitch g_sfxCount{"QV_MENUSFX_COUNT"};

int QvMenuShellTraceOn() { return QvEnvOn(&g_shell); }
int QvMenuShopTrace() { return QvEnvOn(&g_shop); }
int QvMenuNameTrace() { return QvEnvOn(&g_name); }
int QvMenuSfxTrace() { return QvEnvOn(&g_sfx); }
int QvMenuSfxCount() { return QvEnvOn(&g_sfxCount); }

void QvMenuSwitchesTestReset() {
  QvEnvForget(&g_shell);
  QvEnvForget(&g_shop);
  QvEnvForget(&g_name);
  QvEnvForget(&g_sfx);
  QvEnvForget(&g_sfxCount);
}
