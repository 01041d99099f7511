#include "run/run_main.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/env_switch.h"
#include "base/le.h"
#include "base/note.h"
#include "battle_draw/hud_panel.h"
#include "data/asset_container.h"
#include "data/location_tables.h"
#include "data/lz.h"
#include "data/rom_image.h"
#include "data/rom_view.h"
#include "data/table_pack.h"
#include "data/vram_sink.h"
#include "field/field_scene.h"
#include "field/field_scene_ops.h"
#include "field/field_state.h"
#include "field/location_load.h"
#include "field/pad_word.h"
#include "field/wram.h"
#include "host/input.h"
#include "menu/menu_context.h"
#include "host/options.h"
#include "host/options_overlay.h"
#include "host/touch_pad.h"
#include "host/settings_file.h"
#include "host/frame_sink.h"
#include "host/presenter.h"
#include "host/video_geometry.h"
#include "host/video_driver.h"
#include "sequence/seq_glue.h"
#include "sequence/title_scene.h"
#include "host/video_present.h"
#include "render/field_scene_ops.h"
#include "render/sheet_pictures.h"
#include "render/text_font.h"
#include "render/vram_image.h"
#include "run/command_line.h"
#include "run/debug_switches.h"
#include "run/not_ported.h"
#include "run/field_picture_run.h"
#include "run/frame_dumps.h"
#include "run/frame_loop.h"
#include "run/launcher_gate.h"
#include "run/run_flags.h"
#include "run/run_options.h"
#include "run/run_record.h"
#include "run/world_exit_slots.h"
#include "run/shutdown.h"
#include "run/sound_startup.h"
#include "run/start_capture.h"
#include "run/start_hooks.h"
#include "run/test_modes.h"
#include "run/video_redraw.h"
#include "run/walk_test.h"
#include "world/world.h"
#include "world/world_hooks.h"

static QvRun g_run;
static QvFrameSink g_sink;
static int g_sdlStarted = 0;

// The switches start-up reads, each once.
static QvEnvSwitch g_swHoldApu{"QV_XLAT_HOLDAPU"};
static QvEnvSwitch g_swAnimengCheck{"QV_ANIMENG_SELFCHECK"};
static QvEnvSwitch g_swEnemyStageCheck{"QV_ENEMY_STAGE_SELFCHECK"};
static QvEnvSwitch g_swRom{"QV_ROM"};
static QvEnvSwitch g_swNoRom{"QV_NO_ROM"};
static QvEnvSwitch g_swTablesFromRom{"QV_TABLES_FROM_ROM"};
static QvEnvSwitch g_swLzFromRom{"QV_LZ_FROM_ROM"};
static QvEnvSwitch g_swBattleRenderWram{"QV_BATTLE_RENDERWRAM"};
static QvEnvSwitch g_swCarryParty{"QV_CARRYPARTY"};
static QvEnvSwitch g_swDumpWram{"QV_DUMPWRAM"};
static QvEnvSwitch g_swSpriteProbe{"QV_SPRITEPROBE"};
static QvEnvSwitch g_swDumpMap{"QV_DUMPMAP"};
static QvEnvSwitch g_swFieldLock{"QV_FIELDLOCK"};
static QvEnvSwitch g_swDumpObjRow{"QV_DUMPOBJROW"};
static QvEnvSwitch g_swDumpObjRowAt{"QV_DUMPOBJROW_AT"};
static QvEnvSwitch g_swOwBootstrap{"QV_OWBOOTSTRAP"};
static QvEnvSwitch g_swOwBoatShot{"QV_OWBOAT_SHOT"};
static QvEnvSwitch g_swOwRideTest{"QV_OWRIDE_TEST"};
static QvEnvSwitch g_swOverlayShot{"QV_OVERLAY_SHOT"};
static QvEnvSwitch g_swOverlayShotSize{"QV_OVERLAY_SHOT_SIZE"};
static QvEnvSwitch g_swSeedLoadFade{"QV_SEED_LOADFADE"};
static QvEnvSwitch* const g_switches[] = {
    &g_swHoldApu,     &g_swAnimengCheck,  &g_swEnemyStageCheck, &g_swRom,          &g_swNoRom,
    &g_swTablesFromRom, &g_swLzFromRom,   &g_swBattleRenderWram, &g_swCarryParty,  &g_swDumpWram,
    &g_swSpriteProbe, &g_swDumpMap,       &g_swFieldLock,       &g_swDumpObjRow,   &g_swDumpObjRowAt,
    &g_swOwBootstrap, &g_swOwBoatShot,    &g_swOwRideTest,      &g_swOverlayShot,
    &g_swOverlayShotSize, &g_swSeedLoadFade};

// Steps other families build: each says once that it is skipped.
enum NotPortedStep {
  kNpHoldApu,
  kNpMenuFontPatch,
  kNpEnemyHeaders,
  kNpWorldWindow,
  kNpFieldLock,
  kNpWorldTest,
  kNpCount
};
static uint8_t g_said[kNpCount];

static void NotPorted(NotPortedStep step, const char* what) { QvRunNotPorted(&g_said[step], what); }

// The title scene machine on the program-wide title scene, its sound going
// through the glue's hooks to the audio host.
static void TitleStart(QvRun* run) {
  QvTitleScene* title = QvTitleSceneGet();
  QvTitleInit(title);
  const QvTitleHooks hooks{run->audioHost, QvTitleHookMailbox, QvTitleHookPost, QvTitleHookWait};
  QvTitleSetHooks(title, &hooks);
}

// Every return of start-up: what was printed reaches the stream first.
static int Exit(int code) {
  fflush(stdout);
  return code;
}

// Step 8: the battle and menu tests' capture, exactly 131,072 bytes (a
// longer file gives its first 131,072), or none.
static uint8_t* TestCaptureRead(const char* path) {
  if (!path) return nullptr;
  FILE* f = fopen(path, "rb");
  if (!f) return nullptr;
  uint8_t* image = static_cast<uint8_t*>(malloc(size_t(kQvRunTestCaptureSize)));
  size_t got = image ? fread(image, 1, size_t(kQvRunTestCaptureSize), f) : 0;
  fclose(f);
  if (got != size_t(kQvRunTestCaptureSize)) {
    free(image);
    return nullptr;
  }
  return image;
}

static const uint8_t* RecordAtLeast(const QvAssetContainer* c, uint32_t kind, uint32_t index, uint64_t need,
                                    uint32_t* size) {
  uint32_t n = 0;
  const uint8_t* p = QvAssetFind(c, kind, index, &n);
  if (size) *size = n;
  return p && uint64_t(n) >= need ? p : nullptr;
}

// A picture record: width and height bytes, then width x height cells of
// cellBytes each.
static const uint8_t* PictureRecord(const QvAssetContainer* c, uint32_t kind, uint32_t index, uint32_t cellBytes) {
  uint32_t n = 0;
  const uint8_t* p = QvAssetFind(c, kind, index, &n);
  if (!p || n < 2) return nullptr;
  return uint64_t(n) >= uint64_t(p[0]) * p[1] * cellBytes + 2 ? p : nullptr;
}

// Step 11, before the sprite and description tests.
static void RecordsTake(QvRun* run) {
  const QvAssetContainer* c = &run->container;
  run->textFont = RecordAtLeast(c, kQvAssetTextFont, 0, 4116, &run->textFontSize);
  if (!run->textFont) run->textFontSize = 0;
  // The text box's fonts and window picture for the field picture.
  QvTextAssetsLoad(c);
  uint32_t n = 0;
  const uint8_t* frames = QvAssetFind(c, 19, 0, &n);
  if (frames && n >= 1 && uint64_t(n) >= 768 * uint64_t(frames[0]) + 1) {
    run->windowFrames = frames + 1;
    run->windowFrameCount = frames[0];
  }
  for (int k = 0; k < kQvRunNamingPictures; k++) run->namingPictures[k] = PictureRecord(c, 22, uint32_t(k), 3);
  run->cellPictures[0] = PictureRecord(c, 23, 0, 4);
  for (int m = 0; m < kQvRunPartyMembers; m++) {
    uint32_t sheetSize = 0, animSize = 0;
    const uint8_t* sheet = QvAssetFind(c, kQvAssetSpriteSheet, uint32_t(m), &sheetSize);
    const uint8_t* anim = QvAssetFind(c, kQvAssetSpriteAnim, uint32_t(m), &animSize);
    if (!sheet || !anim || animSize < 5 || anim[0] == 0) continue;
    run->partySheet[m] = sheet;
    run->partySheetSize[m] = sheetSize;
    run->partyAnim[m] = anim;
    run->partyAnimSize[m] = animSize;
    // The member's picture for the menus: frame byte 3 of the animation
    // record, cut to the box of its drawn pixels (none when it is 256 or more).
    int32_t x = 0, y = 0;
    QvSheetPicture* picture = QvRenderSheetCrop(sheet, sheetSize, anim[3], &x, &y);
    if (picture) {
      QvSheetPictureFree(run->partyPicture[m]);
      run->partyPicture[m] = picture;
    }
  }
}

// Step 11's last four rows, after the sprite and description tests.
static void RecordsTakeLate(QvRun* run, const QvStartHooks* hooks) {
  const QvAssetContainer* c = &run->container;
  run->cellPictures[1] = PictureRecord(c, 23, 1, 4);
  run->namingRecordA = RecordAtLeast(c, 25, 0, 4, nullptr);
  run->namingRecordB = RecordAtLeast(c, 26, 0, 8, nullptr);
  const uint8_t* font = RecordAtLeast(c, 24, 0, 4096, nullptr);
  if (!font) return;
  QvBattleHudFontSet(nullptr);  // the HUD holds the old copy until the next battle
  free(run->menuFont);
  run->menuFont = static_cast<uint8_t*>(malloc(4096));
  if (!run->menuFont) return;
  memcpy(run->menuFont, font, 4096);
  const uint8_t* patch = hooks->menuFontPatch ? hooks->menuFontPatch(hooks->user) : nullptr;
  if (patch) {
    memcpy(run->menuFont + 768, patch, 256);
  } else if (!hooks->menuFontPatch) {
    NotPorted(kNpMenuFontPatch, "the menu font's glyph patch (the font is kept unpatched)");
  }
}

// Step 13: the dump, the dump beside the container, or the ROM-free runtime.
static void RomStart(QvRun* run, const QvStartHooks* hooks) {
  const char* name = QvEnvOn(&g_swRom) ? QvEnvValue(&g_swRom) : kQvRomDefaultName;
  const int noRom = QvEnvOn(&g_swNoRom);
  int loaded = noRom ? 0 : QvRomLoad(name);
  const char* assets = run->cl.assetPath;
  if (!loaded && assets && !noRom) {
    const char* slash = strrchr(assets, '/');
    const char* back = strrchr(assets, '\\');
    if (back && (!slash || back > slash)) slash = back;
    if (slash && slash - assets < 480) {
      char path[1024];
      snprintf(path, sizeof path, "%.*s%s", int(slash - assets + 1), assets, kQvRomDefaultName);
      loaded = QvRomLoad(path);
    }
  }
  if (!loaded) {
    if (QvAssetHasRomData(&run->container) && QvRomBlank()) {
      QvNote("[rom] no dump: running from %s alone (the ROM-free runtime)\n", assets);
    } else {
      QvNote(
          "[rom] note: ROM not found ('%s' + the assets dir), and the container is not a ROM-free one: "
          "regenerate it (tools/setup.py) or name the dump with QV_ROM=<path>.\n",
          name);
    }
  }
  if (hooks->worldWindowHook)
    hooks->worldWindowHook(hooks->user);
  else
    NotPorted(kNpWorldWindow, "the overworld's window hook");
  if (!QvEnvSet(&g_swTablesFromRom)) {
    QvRomExcerptsLoad(&run->container);
    QvRomExcerptsPatch(QvRomMemPatch);
  }
  int32_t len = 0;
  const uint8_t* image = QvRomImageGet(&len);
  if (image) {
    const uint8_t* headers = hooks->enemyHeaders ? hooks->enemyHeaders(hooks->user) : nullptr;
    if (!hooks->enemyHeaders) NotPorted(kNpEnemyHeaders, "the battle's enemy graphics headers (the field gets none)");
    QvFieldSpriteTableSet(headers, headers ? 2560 : 0);
    QvFieldRomSet(image, len);
    if (!QvEnvSet(&g_swLzFromRom)) {
      QvLzCacheSet(&run->container, image);
      int32_t romLen = 0;
      QvLzImageRegister(QvRomGet(&romLen));
    }
  }
  QvRenderVramSinkInstall();
  // The renderer's operations, unless a table is in place already.
  const QvFieldSceneOps* ops = QvFieldSceneOpsGet();
  if (!ops->build && !ops->pictureBuild) QvRenderFieldSceneOpsInstall();
}

// Step 15.1: "%d,%d,%d" into the active party slots $2980-$2982.
static void CarryParty(QvWram* w) {
  const char* v = QvEnvValue(&g_swCarryParty);
  if (!v) return;
  int a = 0, b = 128, c = 128;
  if (sscanf(v, "%d,%d,%d", &a, &b, &c) < 1) return;
  QvWramWrite8(w, 0x7E2980, uint8_t(a));
  QvWramWrite8(w, 0x7E2981, uint8_t(b));
  QvWramWrite8(w, 0x7E2982, uint8_t(c));
}

static void DumpWram(const QvRun* run) {
  const char* path = QvEnvOn(&g_swDumpWram) ? QvEnvValue(&g_swDumpWram) : nullptr;
  if (!path || !run->scene.state || !run->scene.state->wram) return;
  FILE* f = fopen(path, "wb");
  if (!f) return;
  size_t put = fwrite(QvWramBytes(run->scene.state->wram), 1, size_t(kQvRunTestCaptureSize), f);
  if (fclose(f) == 0 && put == size_t(kQvRunTestCaptureSize)) QvNote("[dumpwram] wrote %s\n", path);
}

// Step 18: the centre of the first exit record whose flag byte (+8) is set.
static void GoToExit(QvRun* run) {
  const QvFieldScene* s = &run->scene;
  for (int32_t k = 0; s->locRecords && k < s->locRecordCount; k++) {
    const uint8_t* r = s->locRecords + 16 * k;
    if (!r[8]) continue;
    run->leadX = double(QvLe16(r) + QvLe16(r + 4) / 2);
    run->leadY = double(QvLe16(r + 2) + QvLe16(r + 6) / 2);
    return;
  }
}

static int BuffersMake(QvRun* run) {
  run->frameRgb = static_cast<uint8_t*>(calloc(172032, 1));
  run->workMap[0] = static_cast<uint8_t*>(malloc(544 * 224));
  run->workMap[1] = static_cast<uint8_t*>(malloc(544 * 224));
  run->menuSavedPicture = static_cast<uint8_t*>(malloc(172032));
  run->menuPicture = static_cast<uint8_t*>(malloc(172032));
  run->menuWork = static_cast<uint8_t*>(malloc(24824));
  run->secondPicture = static_cast<uint8_t*>(malloc(172032));
  return run->frameRgb != nullptr;
}

// Step 23: the window and its backend. Every run has one (a headless run on
// SDL's dummy driver with the software renderer); only a failure of every
// backend ends the run.
static void VideoConfigFill(QvVideoConfig* c, const QvRunCommandLine* cl, int interactive, int noPace) {
  QvVideoConfigDefaults(c);
  c->softwareRenderer = !interactive && (cl->headless || noPace);
  c->logicalSize = !interactive;
  if (!interactive) return;
  const QvOptions* o = QvOptionsGet();
  QvHostWindowSize(&c->windowWidth, &c->windowHeight);
  c->fullscreen = o->fullscreen;
  c->backend = uint32_t(o->backend);
  snprintf(c->renderDriver, sizeof c->renderDriver, "%s", o->render_driver);
  c->vsync = o->vsync;
  c->hidden = QvEnvSet(&g_swOverlayShot) ? 1u : 0u;
  int w = 0, h = 0;
  const char* size = QvEnvValue(&g_swOverlayShotSize);
  if (c->hidden && size && sscanf(size, "%dx%d", &w, &h) == 2 && w > 0 && h > 0) {
    c->windowWidth = w;
    c->windowHeight = h;
    c->fullscreen = 0;
  }
}

static int Video(QvRun* run, const QvStartHooks* hooks, int interactive, int noPace) {
  QvVideoConfig config;
  VideoConfigFill(&config, &run->cl, interactive, noPace);
  run->presenter = QvPresenterCreate(&config);
  if (!run->presenter) {
    printf("FAIL: no window: %s\n", SDL_GetError());
    return 4;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  run->windowShown = !QvVideoDriverShowsNothing(driver);
  QvRunVideoRedrawInstall();
  QvVideoFrameBiasSet(run->cl.frameBias);
  g_sink = QvVideoFrameSink(run->presenter);
  run->frameSink = &g_sink;
  if (!interactive) return 0;
  QvVideoOptionsApply(run->presenter);
  QvNote("[video] %s\n", QvPresenterName(run->presenter));
  int overlay = hooks->overlayInit ? hooks->overlayInit(hooks->user, run) : QvOverlayInit(run->presenter);
  if (overlay) {
    // F1, Guide and MENU open it; the touch pad draws through its context.
    QvHostInputHooks input{};
    QvTouchInputHooksFill(&input);
    QvOverlayInputHooksFill(&input);
    QvHostInputHooksSet(&input);
    QvTouchDrawHooks draw{};
    QvOverlayTouchDrawHooksFill(&draw);
    QvTouchDrawHooksSet(&draw);
    QvNote("[options] F1: options (%s)\n", QvOptionsPath());
  }
  return 0;
}

QvRun* QvRunGet() { return &g_run; }

int QvRunMain(int argc, char** argv) {
  QvRun* run = &g_run;
  const QvStartHooks* hooks = QvStartHooksGet();
  QvRunCommandLine* cl = &run->cl;

  // 1. Idle OpenMP workers sleep.
  setenv("OMP_WAIT_POLICY", "PASSIVE", 0);

  // 2. The launcher gate of a plain start.
  int gate = QvLauncherGate(&argc, &argv);
  if (gate == 2) return 0;
  if (gate != 0) return gate;

  // 3. Debug switches, read once.
  QvRunDebugEnvRead();

  // 4. Table pack.
  char err[512];
  if (!QvTableLoad(argc, argv, err, sizeof err)) {
    char line[600];
    snprintf(line, sizeof line, "FAIL: tables: %s", err);
    printf("%s\n", line);
    QvLauncherStartFailure(line);
    return Exit(2);
  }

  // 5. Hold-APU cycle accounting of the oracle.
  if (hooks->holdApuSet)
    hooks->holdApuSet(hooks->user, QvEnvSet(&g_swHoldApu));
  else if (QvEnvSet(&g_swHoldApu))
    NotPorted(kNpHoldApu, "the oracle's hold-APU accounting (QV_XLAT_HOLDAPU)");

  // 6. Self-checks end the run with their result.
  if (QvEnvSet(&g_swAnimengCheck)) {
    if (hooks->animengCheck) return hooks->animengCheck(hooks->user);
    return Exit(QvRunAnimengCheck());
  }
  if (QvEnvSet(&g_swEnemyStageCheck)) {
    if (hooks->enemyStageCheck) return hooks->enemyStageCheck(hooks->user);
    return Exit(QvRunEnemyStageCheck());
  }

  // 7. Options; run-and-exit checks end here.
  QvRunCommandLineReset(cl);
  int exitCode = 0;
  if (QvRunOptionsParse(cl, argc, argv, &exitCode)) return Exit(exitCode);
  // The exit commit's new-game skip and intro read the run's own flag.
  run->newGame = cl->newGame;

  // 8. The battle and menu tests' capture.
  if (cl->battleTest || cl->menuTest) {
    cl->headless = 1;
    if (!cl->sceneGiven) cl->startScene = 6;
    if (cl->frameLimit == 0) cl->frameLimit = cl->battleTest ? 3000 : 600;
    // Written, not read: text boxes advance by themselves in the battle test.
    if (cl->battleTest && !getenv("TB_AUTOADV")) {
      setenv("TB_AUTOADV", "1", 1);
      QvRunDebugAutoAdvanceDefault("1");
    }
    free(cl->testCapture);
    cl->testCapture = TestCaptureRead(cl->testCapturePath);
    if (!cl->testCapture) {
      printf("%s: FAIL (cannot read 128KB wram '%s')\n", cl->battleTest ? "battletest" : "menutest",
             cl->testCapturePath ? cl->testCapturePath : "");
      return Exit(2);
    }
  }

  // 9. Start flags and captures.
  if (hooks->startFlags) {
    hooks->startFlags(hooks->user, run);
  } else {
    QvRunStartFlags(run);
  }

  // 10. Asset container: no default path.
  QvAssetClose(&run->container);
  if (!cl->assetPath || !QvAssetOpen(&run->container, cl->assetPath)) {
    char line[1200];
    snprintf(line, sizeof line, "FAIL: cannot open assets '%s'", cl->assetPath ? cl->assetPath : "(none)");
    printf("%s\n", line);
    QvLauncherStartFailure(line);
    return Exit(2);
  }
  run->assets = &run->container;

  // 11. Container records.
  RecordsTake(run);

  // 12. Sprite and description tests.
  if (cl->spriteTest || cl->descTest) {
    if (hooks->spriteTest) return Exit(hooks->spriteTest(hooks->user, run));
    int code = cl->spriteTest ? QvRunSpriteTest(run) : 0;
    if (cl->descTest && QvRunDescTest(run)) code = 1;
    return Exit(code);
  }
  RecordsTakeLate(run, hooks);
  const QvMenuAssets menuAssets{run->cellPictures[0], run->cellPictures[1], run->menuFont};
  QvMenuAssetsSet(&menuAssets);

  // 13. ROM.
  RomStart(run, hooks);

  // 14. Pre-scene test mode.
  if (QvEnvSet(&g_swBattleRenderWram)) {
    if (hooks->battleRenderTest) return Exit(hooks->battleRenderTest(hooks->user, run));
    return Exit(QvRunBattleRenderTest(run));
  }

  // 15. Start scene.
  QvWram* w = QvWramGet();
  CarryParty(w);
  QvWramWrite8(w, 0x7E0104, 1);
  QvFieldStartSpotRequest(1);
  QvFieldSceneFree(&run->scene);
  // A number past the game's locations would load as an empty picture and
  // run black: it is no start scene.
  if (cl->startScene < 0 || cl->startScene >= int32_t(kQvLocationCount) ||
      !QvFieldLocationLoad(&run->container, &run->scene, cl->startScene, cl->flagsValid ? run->startFlags : nullptr)) {
    printf("FAIL: render scene %d\n", cl->startScene);
    return Exit(3);
  }
  run->field = run->scene.state;
  run->drawScene = &run->scene;
  run->trans.currentLocation = cl->startScene;  // the exits read this location's table
  run->leadX = run->scene.startX;
  run->leadY = run->scene.startY;
  DumpWram(run);
  if (QvEnvSet(&g_swSpriteProbe) || QvEnvSet(&g_swDumpMap)) {
    if (hooks->dumpProbe) return Exit(hooks->dumpProbe(hooks->user, run));
    return Exit(QvRunDumpProbe(run));
  }

  // 16. The lead's start and the seeding of the work RAM.
  if (hooks->leadStart)
    hooks->leadStart(hooks->user, run);
  else
    QvRunLeadStart(run);

  // 17. Field lock and object-row dump.
  if (QvEnvOn(&g_swFieldLock) && run->scene.state) {
    if (hooks->fieldLock)
      hooks->fieldLock(hooks->user, run, QvEnvValue(&g_swFieldLock));
    else
      NotPorted(kNpFieldLock, "the field-lock oracle (QV_FIELDLOCK)");
  }
  if (QvEnvSet(&g_swDumpObjRow) && !QvEnvSet(&g_swDumpObjRowAt)) {
    if (hooks->objRowDump)
      hooks->objRowDump(hooks->user, run, int32_t(QvEnvLong(&g_swDumpObjRow, 0)));
    else
      QvDebugObjRowDump(run->scene.state, int32_t(QvEnvLong(&g_swDumpObjRow, 0)), -1);
  }

  // 18. Overworld set-up.
  if (hooks->worldInputHook) {
    hooks->worldInputHook(hooks->user, run);
  } else {
    QvWorldSetInputHook(QvWorldHookLeader, QvWorldHookContextGet());
    QvWorldFree(&run->world);
  }
  uint32_t worldSize = 0;
  QvAssetFind(&run->container, 17, 0, &worldSize);
  run->worldData = worldSize > 5;
  QvEnvSwitch* const worldTests[] = {&g_swOwBootstrap, &g_swOwBoatShot, &g_swOwRideTest};
  for (QvEnvSwitch* sw : worldTests) {
    if (!QvEnvSet(sw)) continue;
    if (hooks->worldTest) return Exit(hooks->worldTest(hooks->user, run, sw->name));
    NotPorted(kNpWorldTest, "the overworld test modes do not run");
    return Exit(1);
  }
  run->overworld = 0;
  if (cl->flagsValid) memcpy(run->flagCopy, run->startFlags, kQvRunFlagBlock);
  if (cl->worldTest) {
    run->leadX = 176;
    run->leadY = 216;
  }
  if (cl->goToExit) GoToExit(run);

  // 19. Walk test: SDL never starts for it.
  if (cl->walkDirection) {
    if (hooks->walkTest) return Exit(hooks->walkTest(hooks->user, run));
    return Exit(QvRunWalkTest(run));
  }

  // 20. SDL.
  const int noPace = QvRunDebugEnvGet()->noPace;
  if (cl->headless) SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
  SDL_SetMainReady();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    printf("FAIL: SDL_Init: %s\n", SDL_GetError());
    return Exit(4);
  }
  g_sdlStarted = 1;
  const char* driver = SDL_GetCurrentVideoDriver();
  int interactive = !cl->headless && !noPace && !QvVideoDriverShowsNothing(driver);
  if (QvEnvSet(&g_swOverlayShot)) interactive = 1;
  QvHostInteractiveSet(interactive);
  QvRunPacedSet(!cl->headless && !noPace);

  // 21. Settings and controller.
  QvOptionsLoad(interactive);
  if (interactive && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) QvInputControllerOpen();
  // The field's pad word starts from the host's buttons.
  QvFieldInputHooks input{};
  input.padRead = [](void*) { return QvInputPadRead(); };
  QvFieldInputHooksSet(&input);

  // 22. Audio.
  if (hooks->audioStart)
    hooks->audioStart(hooks->user, run);
  else
    QvRunAudioStart(run);

  // 23. Video.
  int videoFail = Video(run, hooks, interactive, noPace);
  if (videoFail) return Exit(videoFail);

  // 24. Buffers and first state.
  BuffersMake(run);
  QvRunWorldExitSlotsInstall(run);
  QvWorldSnapshotMarkSet(run->worldCaptured);
  run->running = 0;
  run->frame = uint32_t(cl->frameBias);
  run->transition = 0;
  run->brightness = 15;
  QvMenuShellReset(&run->menu, run->menuSavedPicture, run->menuPicture);
  run->idleSeed = 0x2C9E3D1Bu;

  // 25. Title scene.
  if (hooks->titleStart)
    hooks->titleStart(hooks->user, run);
  else
    TitleStart(run);

  // 26. Load fade seed: a capture start fades in from black.
  const char* seed = QvEnvValue(&g_swSeedLoadFade);
  if (seed && seed[0] == '1' && cl->wramCapturePath) {
    run->transition = 2;
    run->brightness = 0;
  }

  // 27. Headless frame limit: a "--frames" count above 0, else the battle
  // test's 3,000 or the menu test's 600 (as step 8 set them), else 50 with a
  // talk object, else 1. A count of 0 or below never stands as a limit.
  if (cl->frameLimit > 0)
    run->stopFrame = cl->frameLimit;
  else if (cl->battleTest || cl->menuTest)
    run->stopFrame = cl->battleTest ? 3000 : 600;
  else
    run->stopFrame = cl->talkObject >= 0 ? 50 : 1;

  // 28. Power-on upload.
  if (cl->boot) {
    if (hooks->powerOn)
      hooks->powerOn(hooks->user, run);
    else
      QvRunPowerOn(run);
  }

  // 29. World capture.
  if (run->worldCaptured) {
    if (hooks->worldCapture)
      hooks->worldCapture(hooks->user, run);
    else
      QvRunWorldCapture(run);
  }

  // 30. Hand over.
  run->running = 1;
  fflush(stdout);
  int code = hooks->frameLoop ? hooks->frameLoop(hooks->user, run) : QvFrameLoopRun(run);
  // A headless test that did not pass keeps its code through the shutdown.
  const int done = QvRunShutdown(run);
  g_sdlStarted = 0;
  return Exit(code ? code : done);
}

void QvRunMainTestReset() {
  QvRun* run = &g_run;
  QvFieldSceneFree(&run->scene);
  QvWorldFree(&run->world);
  QvTextAssetsLoad(nullptr);  // the fonts point into the container
  QvMenuAssetsSet(nullptr);   // so do the menus' pictures, and the font is freed below
  QvAssetClose(&run->container);
  for (QvSheetPicture*& p : run->partyPicture) {
    QvSheetPictureFree(p);
    p = nullptr;
  }
  QvBattleHudFontSet(nullptr);
  free(run->menuFont);
  free(run->frameRgb);
  free(run->workMap[0]);
  free(run->workMap[1]);
  free(run->menuSavedPicture);
  free(run->menuPicture);
  free(run->menuWork);
  free(run->secondPicture);
  free(run->cl.testCapture);
  run->cl.testCapture = nullptr;
  QvRunCommandLineReset(&run->cl);
  QvRunFieldPictureFree();
  QvRunAudioShutdown(run);
  QvPresenterDestroy(run->presenter);
  memset(static_cast<void*>(run), 0, sizeof *run);
  g_sink = QvFrameSink{};
  if (g_sdlStarted) SDL_Quit();
  g_sdlStarted = 0;
  memset(g_said, 0, sizeof g_said);
  for (QvEnvSwitch* sw : g_switches) QvEnvForget(sw);
  // Process-wide settings that point into this run or were turned on by its options.
  QvLzCacheSet(nullptr, nullptr);
  QvFieldItemDemoSet(0);
  QvFieldWramLifeSet(0);
  QvFieldStartSpotRequest(0);
  QvLauncherGateTestReset();
  QvRunDebugEnvTestReset();
  QvRunPacedSet(0);
  QvHostInteractiveSet(0);
}
