/*
 * Decides whether a run gets an output device, a sound host, both or neither, builds and seeds
 * that host, services it each game frame and releases it at the end. QvRunAudioStart settles the
 * choices in g_audio, and the power-on, service and shutdown act on them; the host itself hangs on
 * run->audioHost. The start has to follow the lead start in run/start_capture.cpp, because it asks
 * QvRunRestored whether a field state was loaded. QvRunPowerOn acts only on a start that chose
 * powerOnBoot.
 */
#include "run/sound_startup.h"

#include "run/battle_host.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/audio_host.h"
#include "audio/audio_output.h"
#include "audio/cpu_timeline.h"
#include "audio/driver_upload.h"
#include "audio/sound_mailbox.h"
#include "audio/sound_states.h"
#include "audio/sound_post.h"
#include "base/env_switch.h"
#include "base/note.h"
#include "data/rom_image.h"
#include "field/field_sound_hooks.h"
#include "field/field_state.h"
#include "field/field_tick.h"
#include "field/host_requests.h"
#include "field/location_load.h"
#include "field/wram.h"
#include "host/audio_device.h"
#include "host/options.h"
#include "host/pacing.h"
#include "render/sprite_renderer.h"
#include "render/vram_image.h"
#include "run/field_finish.h"
#include "run/not_ported.h"
#include "run/reboot.h"
#include "run/run_flags.h"
#include "run/run_record.h"
#include "run/sequence_dispatch.h"
#include "run/start_capture.h"
#include "sequence/seq_host.h"
#include "world/world_hooks.h"

static QvRunAudio g_audio;
static QvSoundStartupHooks g_hooks{};
static uint8_t g_saidAdopt, g_saidSeed;

static QvEnvSwitch g_swNoAudio{"QV_NOAUDIO"};
static QvEnvSwitch g_swForce{"QV_AUDIO_FORCE"};
static QvEnvSwitch g_swFromRom{"QV_AUDIO_FROM_ROM"};
static QvEnvSwitch g_swSeedState{"QV_AUDIO_SEEDSTATE"};
static QvEnvSwitch g_swSeedVram{"QV_SEED_VRAM"};
static QvEnvSwitch g_swFieldLock{"QV_FIELDLOCK"};

QvRunAudio* QvRunAudioGet() { return &g_audio; }

void QvSoundStartupHooksSet(const QvSoundStartupHooks* hooks) {
  g_hooks = hooks ? *hooks : QvSoundStartupHooks{};
  g_saidAdopt = g_saidSeed = 0;
}

// Null without a scene state: the start then goes silent, while the power-on falls back to the
// global work RAM.
static QvWram* FieldWram(QvRun* run) { return run->scene.state ? run->scene.state->wram : nullptr; }

static void SeedWram(QvAudioHost* host, QvWram* w) {
  if (g_hooks.seedWram)
    g_hooks.seedWram(g_hooks.user, host, w);
  else
    QvAudioSeedWram(host, QvWramBytes(w));
}

// The field's four sound operations go to the host; the battle's table and
// the overworld's pass hook wait for their families.
static int32_t RunFrame(void* user) { return int32_t(static_cast<const QvRun*>(user)->frame); }

// The mailbox's posts ask the run's own flags at each post: the options can
// change under the overlay while the run goes on.
static int MailboxFrameTiming(void*) { return QvRunFrameTiming(); }
static int MailboxPaced(void*) { return QvRunPaced(); }
static int MailboxSoundInstant(void*) { return QvOptionsSoundInstant(); }
static int MailboxSyncFree(void*) { return QvOptionsSyncFree(); }

// An installed hook replaces the whole default. Otherwise the field and battle tables are both
// made over this host, and QvRunAudioShutdown compares their context and cookie with it before
// clearing them.
static void HooksInstall(QvAudioHost* host, int timingActive) {
  if (g_hooks.hooksInstall) {
    g_hooks.hooksInstall(g_hooks.user, host, timingActive);
    return;
  }
  const QvFieldSoundHooks field = QvSoundFieldHooksMake(host);
  QvFieldSoundHooksSet(&field);
  // The battle's timed slots are filled only while frame timing is on.
  const QvBattleHostOps battle = QvBattleHostOpsFromSound(QvSoundBattleHooksMake(host, timingActive));
  QvBattleHostOpsSet(&battle);
  // The overworld's pass hook follows once the host is the program's.
}

// Asks the hook at most twice. The field lock goes first, with a null path, and needs a scene
// state but not the timing rule. The file needs a captured start, the rule and a non-empty path,
// and is tried when the lock gives null or is off.
static void* SeedState(QvRun* run, int ruleOn) {
  const char* path = QvEnvValue(&g_swSeedState);
  const int lock = QvEnvOn(&g_swFieldLock) && run->scene.state;
  const int fromFile = g_audio.capturedStart && ruleOn && path && path[0];
  if (!lock && !fromFile) return nullptr;
  if (!g_hooks.seedState) {
    QvRunNotPorted(&g_saidSeed, "the seed state's oracle (the sound side starts without it)");
    return nullptr;
  }
  if (lock) {
    if (void* oracle = g_hooks.seedState(g_hooks.user, run, nullptr)) return oracle;
  }
  return fromFile ? g_hooks.seedState(g_hooks.user, run, path) : nullptr;
}

// The host's ROM: the verified one when the sound side runs the driver's own
// code or the blocks come from the ROM, else the program-wide image.
static const uint8_t* HostRom(int32_t* len) {
  *len = 0;
  if (QvEnvSet(&g_swFromRom) || QvAudioSpcMode() != 1) return QvRomGetOrLoad(len);
  return QvRomImageGet(len);
}

// The way out when the start can't finish its host. The pointers are cleared as well, so the
// service returns at once and the shutdown has nothing to release twice.
static void Silent(QvRun* run) {
  if (g_audio.device) QvAudioDeviceClose(g_audio.device);
  g_audio.device = 0;
  free(g_audio.samples);
  g_audio.samples = nullptr;
  QvAudioFree(static_cast<QvAudioHost*>(run->audioHost));
  run->audioHost = nullptr;
}

// The start location's song from a cold driver: $81 0,$FF,$FF, then $10 song.
static void StartSong(QvRun* run, QvAudioHost* host, QvWram* w) {
  const int32_t song = QvFieldLocationSong(run->cl.startScene);
  if (g_audio.timingSide) QvAudioSetCallMode(&host->call, 2);  // no interrupt costs during these posts
  QvWramWrite8(w, 0x7E1E00, 0x81);
  QvWramWrite8(w, 0x7E1E01, 0x00);
  QvWramWrite8(w, 0x7E1E02, 0xFF);
  QvWramWrite8(w, 0x7E1E03, 0xFF);
  QvAudioPost(host, QvWramBytes(w));
  if (song >= 0) {
    // A location with a negative song gets only the first command. For song 5, $1E00 and $1E01
    // become $10 and $05, while $1E02 and $1E03 are not written again.
    QvWramWrite8(w, 0x7E29AE, uint8_t(song));
    QvWramWrite8(w, 0x7E1E00, 0x10);
    QvWramWrite8(w, 0x7E1E01, uint8_t(song));
    QvAudioPost(host, QvWramBytes(w));
  }
  if (g_audio.timingSide) QvAudioSetCallMode(&host->call, 0);
}

// Chooses the device and the timing side separately, then builds one host if either is there. The
// order matters: the seed state decides the timing side, which decides the kind of upload, and the
// work RAM is seeded before the first song post.
void QvRunAudioStart(QvRun* run) {
  if (!run) return;
  // The posts' traces name the run's game frame, with a sound side or without.
  const QvSoundPostHooks post{RunFrame, nullptr, run};
  QvSoundPostHooksSet(&post);
  const QvSoundMailboxHooks flags{nullptr, MailboxFrameTiming, MailboxPaced, MailboxSoundInstant, MailboxSyncFree};
  QvSoundMailboxHooksSet(&flags);
  // The cut-scenes' sound settle reads the same rule.
  const QvSeqGlueHooks seq{nullptr, MailboxFrameTiming, nullptr};
  QvSeqGlueHooksSet(&seq);
  const QvRunCommandLine* cl = &run->cl;
  QvAudioDeviceOps ops{nullptr, QvHostAudioOpen, QvHostAudioQueued, QvHostAudioQueue, QvHostAudioPause,
                       QvHostAudioClose};
  QvAudioDeviceOpsSet(&ops);

  g_audio.available = QvHostAudioStart();
  g_audio.sampleRate = kQvRunAudioRate;
  g_audio.device = 0;
  g_audio.framesPerFrame = 0;
  g_audio.samples = nullptr;
  g_audio.capturedStart = cl->wramCapturePath || cl->testCapture || cl->statePath;
  const int ruleOn = QvAudioRuleOn();
  g_audio.seedState = SeedState(run, ruleOn);

  // The copy is a fixed 65,536 bytes, so the hook must give at least that many. Setting
  // QV_SEED_VRAM turns this step off.
  if (g_audio.seedState && g_audio.capturedStart && QvRenderOamEnabled() && !QvEnvSet(&g_swSeedVram)) {
    const uint8_t* vram = g_hooks.seedVram ? g_hooks.seedVram(g_hooks.user, g_audio.seedState) : nullptr;
    if (vram) {
      memcpy(QvVramImageGet()->words, vram, 65536);
      QvRenderTileMark(4096, 4096, 1);
      QvNote("[seedstate] VRAM from the state (the OAM renderer)\n");
    }
  }

  // A capture without a seed state brings work RAM but no sound processor to match, so timing
  // stays off. With the rule on and sound allowed, capturedStart 1 and a null seedState give
  // timingSide 0 and timingActive 0; a plain boot gives 1 for both, and powerOnBoot 1.
  const int capturedBare = g_audio.capturedStart && !g_audio.seedState;
  const int noAudio = QvEnvSet(&g_swNoAudio);
  g_audio.timingSide = ruleOn && !noAudio && !capturedBare;
  g_audio.adoptSeed = g_audio.timingSide && g_audio.capturedStart && g_audio.seedState;
  g_audio.powerOnBoot = cl->boot && !g_audio.capturedStart && g_audio.timingSide;
  // QV_NOAUDIO is left out on purpose of this test: it removes the host, but the run's frame
  // timing stays as the rule has it.
  g_audio.timingActive = ruleOn && !capturedBare;
  QvRunFrameTimingSet(g_audio.timingActive);
  QvFieldNmiHoldSet(g_audio.timingActive);
  if (run->scene.state) QvFieldInitCostEnable(1);

  if (g_audio.available && (!cl->headless || QvEnvSet(&g_swForce)) && !noAudio) {
    int32_t rate = g_audio.sampleRate;
    g_audio.device = QvAudioDeviceOpen(&rate);
    if (g_audio.device) {
      g_audio.sampleRate = rate;
      // Sized from the rate the open hands back, not the one asked for: 48000 gives 800 frames, or
      // 1600 samples in stereo, and 44100 gives 735 and 1470.
      g_audio.framesPerFrame = rate / 60;
      g_audio.samples = static_cast<int16_t*>(calloc(size_t(g_audio.framesPerFrame) * 2, sizeof(int16_t)));
    }
  }
  if (!g_audio.device && !g_audio.timingSide) return;

  int32_t romLen = 0;
  const uint8_t* rom = HostRom(&romLen);
  const QvAssetContainer* container = QvEnvSet(&g_swFromRom) ? nullptr : &run->container;
  // A power-on replays the upload with its timing later; every other run
  // has the driver in place at once.
  QvAudioHost* host = g_audio.powerOnBoot ? QvAudioCreateInstant(rom, romLen, container)
                                          : QvAudioCreateUpload(rom, romLen, container);
  run->audioHost = host;
  if (host) {
    if (g_audio.adoptSeed) {
      if (g_hooks.adoptApu)
        g_hooks.adoptApu(g_hooks.user, host, g_audio.seedState);
      else
        QvRunNotPorted(&g_saidAdopt, "the seed state's sound processor (the driver starts cold)");
    }
    // Only a bare capture with a device gets here, the one case where the rule is on but timing is
    // inactive.
    if (ruleOn && !g_audio.timingActive) QvAudioSetRuleOff(&host->call, 1);
  }

  char companion[1024];
  g_audio.companion = 0;
  // An adopted seed takes the place of the companion file. The name is the state's path with the
  // suffix added, so a.state looks for a.state.apu. Opening it only tests that it exists; the load
  // waits until the host has been checked and its hooks are in.
  if (cl->statePath && QvRunRestored() && !g_audio.adoptSeed) {
    snprintf(companion, sizeof companion, "%s.apu", cl->statePath);
    if (FILE* f = fopen(companion, "rb")) {
      fclose(f);
      g_audio.companion = 1;
    } else {
      QvNote("[loadstate] no %s -- the location's song starts from a cold driver\n", companion);
    }
  }

  QvWram* w = FieldWram(run);
  // This check stands before HooksInstall and QvSoundHostSet, so Silent can free the host while
  // none of those tables name it yet.
  if (!host || !QvAudioIsUploaded(host) || !w) {
    QvNote("[audio] no ROM (QV_ROM) or upload incomplete -- silent\n");
    Silent(run);
    return;
  }
  // An adopted seed or a companion goes with work RAM that came from the capture or state, so its
  // sound area is kept as it is.
  if (!g_audio.adoptSeed && !g_audio.companion) SeedWram(host, w);
  HooksInstall(host, g_audio.timingActive);
  QvSoundHostSet(host);  // the menus', naming screen's and field effects' posts
  QvWorldSetPassHook(QvWorldHookPassPost);
  QvFieldInitSoundDefer(1);
  if (!g_audio.adoptSeed) {
    if (g_audio.companion) {
      const int loaded =
          g_hooks.loadState ? g_hooks.loadState(g_hooks.user, host, companion) : QvAudioLoadState(host, companion);
      // The companion mark stays 1 after a failed load, so no start song is posted instead.
      if (!loaded) QvNote("[loadstate] %s did not load -- the SPC stays cold (the music may break)\n", companion);
    } else if (!g_audio.powerOnBoot) {
      StartSong(run, host, w);
    }
  }
  if (g_audio.device) QvAudioDevicePause(g_audio.device, 0);
  QvNote("[audio] SPC700 up: driver in ARAM, %d Hz, %d samples/frame, the sound's data from %s\n",
         int(g_audio.sampleRate), int(g_audio.framesPerFrame),
         QvAudioHasContainer(host) ? "the asset container" : "the ROM");
}

// C0/0053: the game's first act after the console's boot is the driver
// upload (JSL C7:0000); the reset then boots the location at $0100.
void QvRunPowerOn(QvRun* run) {
  // Passes the time of the console's boot and of the sound processor's boot ROM, then uploads the
  // driver with its timing and asks for a reboot. Nothing happens if the start went silent or
  // chose another way to begin.
  QvAudioHost* host = run ? static_cast<QvAudioHost*>(run->audioHost) : nullptr;
  if (!g_audio.powerOnBoot || !host || !QvAudioIsUploaded(host)) return;
  QvAudioSkipMaster(host, kQvPowerOnSkipMaster);
  QvAudioRunMaster(host, kQvPowerOnIplMaster);
  uint64_t cycles = 0;
  int32_t frames = 0;
  const int ok = QvAudioUploadTimed(host, &cycles, &frames);
  // The skipped console boot is not counted: an upload of 1,000,000 cycles stores 1,676,798. A
  // failed upload stores 0, and the reset is still requested.
  g_audio.resetUploadEnd = ok ? int64_t(cycles) + kQvPowerOnIplMaster : 0;
  QvWram* w = FieldWram(run);
  if (!w) w = QvWramGet();
  SeedWram(host, w);
  g_audio.resetBaseCost = kQvPowerOnBaseCost;
  printf("power-on: C0/0053 JSL C7:0000 uploaded the driver from the SPC's boot ROM: %lld master cycles, %d frame(s)\n",
         static_cast<long long>(cycles), int(frames));
  run->brightness = 0;
  QvRunRebootRequest(run, w, 0, 1);
}

// Writes only the host's fields and leaves the rest of the block alone, so it can follow the run's
// own fields.
void QvRunAudioHostInputs(QvAudioServiceInputs* in) {
  in->frameTiming = QvRunFrameTiming();
  in->syncFree = QvOptionsSyncFree();
  in->soundInstant = QvOptionsSoundInstant();
  in->screenClock = QvHostScreenClock();
  const QvOptions* o = QvOptionsGet();
  in->out.volume = o->volume;
  in->out.mute = o->mute;
  in->out.traceOn = QvHostTraceOn();
  QvHostPaceStats pace{};
  QvHostPaceStatsGet(&pace);
  in->out.averagePeriodMs = pace.averagePeriod;
  in->clockMs = QvHostClockMs();
  in->presentSkips = pace.skippedPresents;
  in->reanchors = pace.reanchors;
  in->droppedMs = pace.reanchoredMs;
}

// Fills a local block, lets the service work on it and copies four values back: running, the
// reboot op and the two overworld words. Any further field the service is to change needs its own
// copy back, or the change is lost.
void QvRunAudioServiceFrame(QvRun* run) {
  if (!run || !run->audioHost) return;
  QvAudioServiceInputs in{};
  in.host = static_cast<QvAudioHost*>(run->audioHost);
  in.device = g_audio.device;
  in.block = g_audio.samples;
  // A block of 0 frames covers both a timing side without a device and a buffer that could not be
  // allocated.
  in.blockFrames = g_audio.samples ? g_audio.framesPerFrame : 0;
  in.frame = int32_t(run->frame);
  in.running = run->running;
  in.scene = run->trans.currentLocation;
  in.wram = QvWramBytes(QvWramGet());
  QvWram* fw = FieldWram(run);
  in.fieldWram = fw ? QvWramBytes(fw) : nullptr;
  in.overworld = run->overworld;
  in.menuOpen = run->menu.state != 0;
  in.gateWarpProgram = run->gate.phase.state == 3;
  in.gateWarpPhase = run->gate.phase.state;
  in.transitionState = run->transition;
  in.brightness = run->brightness;
  in.loadKind = run->pending.kind;
  in.sequenceFrames = QvRunSequenceGet()->frames;
  // The field's request as it stands now; the fade and the reboot op as the
  // sequence dispatch left them in the last field frame.
  QvRunSeqDispatch* seq = QvRunSeqDispatchGet();
  in.sceneRequest = QvFieldSceneRequest(run->field);
  in.sceneRequestLit = QvFieldOpFFLit(run->field);
  in.sceneFadePhase = seq->fadeState;
  in.rebootOp = seq->rebootOp;
  in.worldSoundCountdown = g_audio.worldSoundCountdown;
  in.worldSkipFrame = g_audio.worldSkipFrame;
  in.adoptedOracle = g_audio.adoptSeed;
  QvRunAudioHostInputs(&in);
  QvAudioServiceFrame(&in);
  seq->rebootOp = in.rebootOp;
  // The pace log's audio columns: the queue and the rate the service saw.
  QvAudioOutputStats out{};
  QvAudioOutputStatsGet(&out);
  QvHostPaceAudioNote(long(out.lastQueued), out.ratio);
  run->running = in.running;
  g_audio.worldSoundCountdown = in.worldSoundCountdown;
  g_audio.worldSkipFrame = in.worldSkipFrame;
}

// The end's order: the device stopped, then closed; the host; the sample
// buffer.
void QvRunAudioShutdown(QvRun* run) {
  // Hooks go before the memory they point at. The sound host and the field and battle tables are
  // cleared only while they still name this run's host, so a later owner's entry survives.
  if (!run) return;
  QvSoundPostHooksSet(nullptr);  // the posts no longer read this run
  QvSoundMailboxHooksSet(nullptr);
  QvSeqGlueHooksSet(nullptr);
  // Without the null test, a silent run's null host would match an entry that is itself null.
  if (run->audioHost && QvSoundHostGet() == run->audioHost) QvSoundHostSet(nullptr);
  QvWorldSetPassHook(nullptr);
  if (g_audio.device) {
    QvAudioDevicePause(g_audio.device, 1);
    QvAudioDeviceClose(g_audio.device);
  }
  g_audio.device = 0;
  // The field's sound operations must not outlive the host they name.
  if (run->audioHost && QvFieldSoundHooksGet()->context == run->audioHost) QvFieldSoundHooksSet(nullptr);
  const QvBattleHostOps* battle = QvBattleHostOpsGet();
  if (run->audioHost && battle && battle->cookie == run->audioHost) QvBattleHostOpsSet(nullptr);
  QvAudioFree(static_cast<QvAudioHost*>(run->audioHost));
  run->audioHost = nullptr;
  free(g_audio.samples);
  g_audio.samples = nullptr;
}

// No run is passed in, so a host on run->audioHost is not freed here; a test that made one has to
// shut its run down first.
void QvRunSoundStartupTestReset() {
  if (g_audio.device) QvAudioDeviceClose(g_audio.device);
  free(g_audio.samples);
  g_audio = QvRunAudio{};
  QvSoundStartupHooksSet(nullptr);
  QvFieldSoundHooksSet(nullptr);
  QvBattleHostOpsSet(nullptr);
  QvAudioDeviceOpsSet(nullptr);
  QvRunFrameTimingSet(0);
  QvSoundMailboxHooksSet(nullptr);
  QvSeqGlueHooksSet(nullptr);
  QvSoundHostSet(nullptr);
  // Lists each switch declared at the top. A new switch belongs here too, or its value may carry
  // over between tests.
  QvEnvSwitch* const switches[] = {&g_swNoAudio, &g_swForce, &g_swFromRom, &g_swSeedState, &g_swSeedVram, &g_swFieldLock};
  for (QvEnvSwitch* sw : switches) QvEnvForget(sw);
}
