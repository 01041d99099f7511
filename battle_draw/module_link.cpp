#include "battle_draw/module_link.h"

static QvBattleModuleOps g_installed{};
static int g_hasInstalled;

const QvBattleModuleOps* QvBattleModuleGet() {
  if (g_hasInstalled) return &g_installed;
  static const QvBattleModuleOps linked{&QvBattleInit, &QvBattleStep, &QvBattleRun};
  return linked.init && linked.step && linked.run ? &linked : nullptr;
}

void QvBattleModuleSet(const QvBattleModuleOps* ops) {
  g_hasInstalled = ops && ops->init && ops->step && ops->run ? 1 : 0;
  g_installed = g_hasInstalled ? *ops : QvBattleModuleOps{};
}
