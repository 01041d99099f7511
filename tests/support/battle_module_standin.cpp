/*
 * Stands in for the battle engine with a frame counter and a call log. Step and Run share Frame,
 * so both end by the same conditions; Run loops until then, taking its end request from the input
 * callback if there is one.
 */
#include "support/battle_module_standin.h"

#include "battle_draw/module_link.h"

static QvTestBattleModuleLog g_log;

QvTestBattleModuleLog* QvTestBattleModuleLogGet() { return &g_log; }

static void SetUp(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram || !ctx->wram7f) return;
  ctx->frame = 0;
  ctx->endKind = kQvBattleEndUnresolved;
}

// One frame; 1 at the end.
static int32_t Frame(QvBattleContext* ctx, int32_t endRequest) {
  // Reports the end for an unusable context, so a caller looping on the result stops.
  if (!ctx || !ctx->wram || !ctx->wram7f) return 1;
  ctx->frame++;
  // A frameCap of 3 ends on the third frame; a debugEndFrame of 0 ends on the first, as the
  // counter is already 1.
  const bool end = endRequest || (ctx->debugEndFrame >= 0 && ctx->frame >= ctx->debugEndFrame) ||
                   (ctx->frameCap > 0 && ctx->frame >= ctx->frameCap);
  if (!end) return 0;
  ctx->endKind = kQvBattleEndUnresolved;
  ctx->wram7f[0x01EC] = 0;
  return 1;
}

static void Init(QvBattleContext* ctx) {
  g_log.inits++;
  SetUp(ctx);
}

static int32_t Step(QvBattleContext* ctx, int32_t endRequest, uint32_t input) {
  g_log.steps++;
  g_log.lastInput = input;
  g_log.lastEndRequest = endRequest;
  return Frame(ctx, endRequest);
}

static int32_t Run(QvBattleContext* ctx) {
  g_log.runs++;
  if (!ctx || !ctx->wram || !ctx->wram7f) return 0;
  SetUp(ctx);
  while (!Frame(ctx, ctx->inputFn ? ctx->inputFn(ctx->inputArg) : 0)) {
  }
  return ctx->wram7f[0x01EC];
}

static int32_t ExitPoll(QvBattleContext*) {
  // With busyPolls at 2, the first two polls return 0 and the third returns 1.
  return ++g_log.polls > g_log.busyPolls ? 1 : 0;
}

static void LeavePrep(QvBattleContext*, int32_t keepPalette) {
  g_log.leavePreps++;
  g_log.lastKeepPalette = keepPalette;
}

void QvTestBattleModuleInstall() {
  // This wipes busyPolls too, so a test sets it after installing.
  g_log = QvTestBattleModuleLog{};
  static const QvBattleModuleOps ops{Init, Step, Run, ExitPoll, LeavePrep};
  QvBattleModuleSet(&ops);
}
