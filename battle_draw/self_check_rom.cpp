// The ROM the self-checks compare against: the one in place, else the file
// QV_ROM names, else the default dump file.
#include "base/env_switch.h"
#include "battle_draw/self_checks.h"
#include "data/rom_image.h"

namespace {

QvEnvSwitch g_rom{"QV_ROM"};

}  // namespace

int32_t QvBattleSelfCheckRom() {
  if (QvRomImageGet(nullptr)) return 1;
  const char* path = QvEnvOn(&g_rom) ? QvEnvValue(&g_rom) : kQvRomDefaultName;
  QvRomLoad(path);
  return QvRomImageGet(nullptr) != nullptr;
}

void QvBattleSelfChecksTestReset() { QvEnvForget(&g_rom); }
