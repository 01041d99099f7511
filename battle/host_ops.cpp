/*
 * Holds one process-wide callback table; a refused set wipes every slot, so no old cookie stays
 * behind.
 */
#include "battle/host_ops.h"

static QvBattleHostOps g_ops{};
static int g_installed;

void QvBattleHostOpsSet(const QvBattleHostOps* ops) {
  g_installed = ops && ops->postBlock ? 1 : 0;
  g_ops = g_installed ? *ops : QvBattleHostOps{};
}

const QvBattleHostOps* QvBattleHostOpsGet() { return g_installed ? &g_ops : nullptr; }
