#include "support/battle_module_standin.h"

#include "battle/battle_module.h"

static QvTestBattleModuleLog g_log;

QvTestBattleModuleLog* QvTestBattleModuleLogGet() { return &g_log; }
void QvTestBattleModuleLogReset() { g_log = QvTestBattleModuleLog{}; }

void QvBattleInit(QvBattleContext* ctx) {
  g_log.inits++;
  if (!ctx || !ctx->wram || !ctx->wram7f) return;
  ctx->frame = 0;
  ctx->endKind = kQvBattleEndUnresolved;
}

int32_t QvBattleStep(QvBattleContext* ctx, int32_t endRequest, uint32_t input) {
  g_log.steps++;
  g_log.lastInput = input;
  g_log.lastEndRequest = endRequest;
  if (!ctx || !ctx->wram || !ctx->wram7f) return 1;
  ctx->frame++;
  const bool end = endRequest || (ctx->debugEndFrame >= 0 && ctx->frame >= ctx->debugEndFrame) ||
                   (ctx->frameCap > 0 && ctx->frame >= ctx->frameCap);
  if (!end) return 0;
  ctx->endKind = kQvBattleEndUnresolved;
  ctx->wram7f[0x01EC] = 0;
  return 1;
}

int32_t QvBattleRun(QvBattleContext* ctx) {
  g_log.runs++;
  if (!ctx || !ctx->wram || !ctx->wram7f) return 0;
  QvBattleInit(ctx);
  while (!QvBattleStep(ctx, ctx->inputFn ? ctx->inputFn(ctx->inputArg) : 0, 0)) {
  }
  return ctx->wram7f[0x01EC];
}
