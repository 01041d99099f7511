/*
 * Hands out the table of battle entry points in use: the built-in one until a set call installs a
 * complete replacement.
 */
#include "battle_draw/module_link.h"

static const QvBattleModuleOps kModule{&QvBattleInit, &QvBattleStep, &QvBattleRun, &QvBattleExitPoll,
                                       &QvBattleLeavePrep};
static QvBattleModuleOps g_installed{};
static int g_hasInstalled;

const QvBattleModuleOps* QvBattleModuleGet() { return g_hasInstalled ? &g_installed : &kModule; }

void QvBattleModuleSet(const QvBattleModuleOps* ops) {
  g_hasInstalled = ops && ops->init && ops->step && ops->run ? 1 : 0;
  // Copied by value, so the caller's table need not outlive this call.
  g_installed = g_hasInstalled ? *ops : QvBattleModuleOps{};
  if (!g_installed.exitPoll) g_installed.exitPoll = kModule.exitPoll;
  if (!g_installed.leavePrep) g_installed.leavePrep = kModule.leavePrep;
}
