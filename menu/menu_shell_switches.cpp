/*
 * Reads the menu shell's settings from named switches: five answer on or off, two can carry a
 * number. Each switch has its own static record, which the query functions hand to the shared
 * switch helpers. Both number switches go through one strict parser that writes its result after
 * its tests have passed, so a caller's default survives a malformed value.
 */
#include "menu/menu_shell_switches.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "base/env_switch.h"

static QvEnvSwitch g_shell{"QV_MENUSHELL"};
static QvEnvSwitch g_shop{"QV_SHOPTRACE"};
static QvEnvSwitch g_name{"QV_NAMETRACE"};
static QvEnvSwitch g_sfx{"QV_MENUSFX"};
static QvEnvSwitch g_sfxCount{"QV_MENUSFX_COUNT"};
static QvEnvSwitch g_menuOpt{"QV_MENUOPT"};
static QvEnvSwitch g_shopNo{"QV_SHOPNO"};

int QvMenuShellTraceOn() { return QvEnvOn(&g_shell); }
int QvMenuShopTrace() { return QvEnvOn(&g_shop); }
int QvMenuNameTrace() { return QvEnvOn(&g_name); }
int QvMenuSfxTrace() { return QvEnvOn(&g_sfx); }
int QvMenuSfxCount() { return QvEnvOn(&g_sfxCount); }

int QvMenuSwitchNumber(const char* text, int base, int32_t* out) {
  if (!text || !out || (base != 10 && base != 16)) return 0;
  const char* p = text;
  if (base == 16 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
  // strtol would take leading blanks, a sign before a hex number and a "0x"
  // of its own: the text begins with a digit (or a decimal sign) here.
  const char first = p[0];
  const int signOk = base == 10 && (first == '-' || first == '+');
  const int digit = base == 10 ? (first >= '0' && first <= '9')
                               : ((first >= '0' && first <= '9') || (first >= 'a' && first <= 'f') ||
                                  (first >= 'A' && first <= 'F'));
  if (!digit && !signOk) return 0;
  // Past a skipped prefix, the '0' of a second "0x" passes the digit test and strtol would swallow
  // it, so "0x0x5" has to be refused here.
  if (base == 16 && p != text && (p[0] == '0') && (p[1] == 'x' || p[1] == 'X')) return 0;
  char* end = nullptr;
  errno = 0;
  const long v = strtol(p, &end, base);
  // A lone "-" leaves end at p, and "5x" leaves it on the x. Where long has 64 bits, the INT32
  // tests are what refuse "2147483648".
  if (end == p || *end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return 0;
  *out = int32_t(v);
  return 1;
}

int QvMenuOptOverride(int32_t* out) { return QvMenuSwitchNumber(QvEnvValue(&g_menuOpt), 10, out); }
int QvMenuShopNoOverride(int32_t* out) { return QvMenuSwitchNumber(QvEnvValue(&g_shopNo), 16, out); }

void QvMenuSwitchesTestReset() {
  QvEnvForget(&g_menuOpt);
  QvEnvForget(&g_shopNo);
  QvEnvForget(&g_shell);
  QvEnvForget(&g_shop);
  QvEnvForget(&g_name);
  QvEnvForget(&g_sfx);
  QvEnvForget(&g_sfxCount);
}
