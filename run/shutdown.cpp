#include "run/shutdown.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "base/env_switch.h"
#include "data/asset_container.h"
#include "field/field_scene.h"
#include "host/options_overlay.h"
#include "host/presenter.h"
#include "render/text_font.h"
#include "run/field_picture_run.h"
#include "run/not_ported.h"
#include "run/run_record.h"
#include "run/sound_startup.h"

static QvShutdownHooks g_hooks{};
static uint8_t g_saidStops = 0;
static QvEnvSwitch g_swBattleTrace{"QV_BATTLE_TRACE"};

void QvShutdownHooksSet(const QvShutdownHooks* hooks) { g_hooks = hooks ? *hooks : QvShutdownHooks{}; }

void QvRunShutdownTestReset() {
  QvShutdownHooksSet(nullptr);
  g_saidStops = 0;
  QvEnvForget(&g_swBattleTrace);
}

static void Told(const char* what) {
  if (g_hooks.freed) g_hooks.freed(g_hooks.user, what);
}

static void Release(uint8_t** p) {
  free(*p);
  *p = nullptr;
}

// Step 1: the frame loop's pictures and buffers.
static void Buffers(QvRun* run) {
  Release(&run->frameRgb);
  Told("frame picture");
  Release(&run->workMap[0]);
  Release(&run->workMap[1]);
  Told("work maps");
  if (run->cl.testCapture) {
    Release(&run->cl.testCapture);
    Told("test capture");
  }
  Release(&run->menuSavedPicture);
  run->menu.savedField = nullptr;  // no picture: no menu opens
  Told("saved field picture");
  Release(&run->menuPicture);
  run->menu.savedMenu = nullptr;
  Release(&run->menuWork);
  Release(&run->secondPicture);
  QvRunFieldPictureFree();
  Told("run pictures");
}

// Step 8: the count of effect-program slots an unknown op stopped.
static void EffectStops() {
  if (!QvEnvOn(&g_swBattleTrace)) return;
  int32_t stops = 0;
  if (g_hooks.effectStops)
    stops = g_hooks.effectStops(g_hooks.user);
  else
    QvRunNotPorted(&g_saidStops, "the effect programs' stop count (0 is printed)");
  printf("fleeprog: run total stops=%d\n", int(stops));
  Told("effect stops");
}

int QvRunShutdown(QvRun* run) {
  if (!run) return 0;
  Buffers(run);
  QvFieldSceneFree(&run->scene);
  run->field = nullptr;
  run->drawScene = nullptr;
  QvWorldFree(&run->world);  // it points into the container
  Told("field scene");
  // The device is paused and closed (when one is open) before the host and
  // the sample buffer go.
  QvRunAudioShutdown(run);
  Told("audio");
  if (g_hooks.overlayShutdown)
    g_hooks.overlayShutdown(g_hooks.user, run);
  else
    QvOverlayShutdown();
  Told("overlay");
  QvPresenterDestroy(run->presenter);
  run->presenter = nullptr;
  run->frameSink = nullptr;  // the sink presents through the presenter
  Told("presenter");
  SDL_Quit();
  Told("SDL");
  EffectStops();
  QvTextAssetsLoad(nullptr);  // the text box's fonts point into the container
  QvAssetClose(&run->container);
  run->assets = nullptr;
  Told("asset container");
  fflush(stdout);
  return 0;
}
