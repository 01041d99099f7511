/*
 * Drives each change of place as a small state machine stepped once a frame: state 1 darkens the
 * picture and runs the load at brightness 0, state 3 counts down the black frames, state 2
 * brightens again, and state 0 is idle. The loads free the old scene first, then leave their costs
 * and flags in run->trans, where the later states pick them up. After the state's step the sound
 * commands deferred by a location load are replayed. A replay can lengthen the black stretch it
 * runs in, so the countdown and the replay share blackFrames and must keep this order within a
 * frame.
 */
#include "run/transition.h"

#include <cstdio>

#include "base/env_switch.h"
#include "field/chest_records.h"
#include "field/exit_latch.h"
#include "field/field_camera.h"
#include "field/field_scene.h"
#include "field/field_sound_hooks.h"
#include "field/field_state.h"
#include "field/field_tick.h"
#include "field/host_field.h"
#include "field/host_objects.h"
#include "field/host_requests.h"
#include "field/host_sprites.h"
#include "field/location_load.h"
#include "field/place_probe.h"
#include "field/post_load_fill.h"
#include "field/vm.h"
#include "field/vm_requests.h"
#include "field/wram.h"
#include "render/vram_image.h"
#include "field/door_list.h"
#include "run/frame_loop.h"
#include "run/lead_step.h"
#include "run/run_flags.h"
#include "run/run_record.h"
#include "run/run_tapes.h"
#include "run/transition_hooks.h"

namespace {

QvEnvSwitch g_swLoadCost{"QV_LOADCOST"};
// The value is the front part of a file path, not an on/off flag.
QvEnvSwitch g_swLoadWalkDump{"QV_LOADWALK_DUMP"};

// A frame in master cycles, with and without the memory refresh; a line.
constexpr double kFrameMaster = 357368.0;
// The refresh takes 40 master cycles on each of the 262 lines, 10,480 a frame. Load budgets are
// counted without it, so they are scaled by the ratio of the two constants before being placed on
// the sound timeline.
constexpr double kFrameNoRefresh = 346888.0;
// 262 lines of 1,364 cycles give the 357,368 of kFrameMaster.
constexpr int32_t kLineMaster = 1364;
constexpr int32_t kFrameLines = 262;
// kFrameMaster times this factor is kApuPerFrame, 17,088, so the constants must change together.
constexpr double kApuPerMaster = 0.0478162566318193;
constexpr int32_t kApuPerFrame = 17088;
// Where the location's first deferred post lands after the load's end.
constexpr int32_t kPostLead = 5035;

}  // namespace

static int32_t FrameOf(const QvRun* run) { return int32_t(run->frame); }

// Both loads set run->field to null first, so this is false on the overworld and after a failed
// location load.
static int LocationLoaded(const QvRun* run) { return run->field != nullptr; }

// Prefers the work RAM of the loaded field and falls back to the global one, so a caller that
// needs the new location's memory must ask after run->field is set.
static QvWram* Wram(const QvRun* run) { return run->field && run->field->wram ? run->field->wram : QvWramGet(); }

static int LoadCostTrace() { return QvEnvOn(&g_swLoadCost); }

// A budget of 1,000,000 leaves 306,228 after two frames and gives 2; 700,000 leaves only 6,228 and
// gives 1. A budget of 0 gives -1, so callers cannot take the result as non-negative.
int32_t QvRunBudgetFrames(int32_t budget) {
  int32_t frames = budget / 346886;
  if (budget % 346886 < 48970) frames--;
  return frames;
}

// Negative arrival values make LocationLoad use the scene's own start and derive the camera tile
// from it. State 1 is set whatever state the machine was in.
void QvRunReentryLoad(QvRun* run, int32_t location) {
  if (!run) return;
  QvRunPendingLoad& p = run->pending;
  p.kind = 1;
  p.location = location;
  p.facing = 0;
  p.arrivalX = -1.0;
  p.arrivalY = -1.0;
  p.tileX = -1;
  p.tileY = -1;
  p.fromExit = 0;
  run->loadRequest = 1;
  QvFieldStartSpotRequest(1);
  run->transition = 1;
  QvWram* w = Wram(run);
  QvWramWrite8(w, 0x7E0104, QvWramRead8(w, 0x7E0104) & 0xFCu);
}

// The audio output service held the sound side in the black frame before the
// load: run the stretch of master cycles its wait took on the console.
static void LoadWaitSound(QvRun* run) {
  // Must run before the new location is loaded: for held kind 1 it notes the sound side's cycle
  // count and the frame as the origin from which TimedReplay measures. The origin is taken before
  // the wait is run, so the wait itself counts as elapsed time.
  QvRunTransition& t = run->trans;
  void* host = run->audioHost;
  // The reset's charge belongs to this load alone, whatever wait it ran.
  const int32_t resetCharge = t.resetChargePending;
  t.resetChargePending = 0;
  if (!host) {
    t.loadSoundValid = 0;
    return;
  }
  const int32_t kind = QvRunAudioHeldKind();
  if (kind == 1) {
    t.loadSoundApu = QvRunAudioApuCycles(host);
    t.loadSoundFrame = FrameOf(run);
    t.loadSoundValid = 1;
  } else {
    t.loadSoundValid = 0;
  }
  int32_t cycles = 0;
  switch (kind) {
    // The reset's charge matters for kind 0 alone; for the others it was simply dropped above.
    case 0: cycles = resetCharge ? 106834 : 0; break;
    case 2: cycles = 3868; break;
    case 3: cycles = 8478; break;
    case 4: cycles = 8706; break;
    case 5: cycles = 4148; break;
    case 6: cycles = 63090; break;
    default: cycles = 8811; break;  // kind 1 and any other
  }
  if (cycles > 0) QvRunAudioRunMaster(host, cycles);
  QvRunAudioHeldKindClear();
}

// Location 26 with the value "dump" writes dump_01A.wram. A file that cannot be opened is skipped
// silently, so the load goes on unchanged.
static void LoadWalkDump(const QvWram* w, int32_t location) {
  const char* base = QvEnvValue(&g_swLoadWalkDump);
  if (!base || !*base || !w) return;
  char path[1024];
  snprintf(path, sizeof path, "%s_%03X.wram", base, unsigned(location));
  FILE* f = fopen(path, "wb");
  if (!f) return;
  fwrite(w->bytes, 1, sizeof w->bytes, f);
  fclose(f);
}

// Replaces the scene with the pending location and places the lead. If the load fails the run is
// stopped and run->field stays null, which keeps the sound replay from touching a field that does
// not exist.
static void LocationLoad(QvRun* run, QvFrameLoop* loop) {
  QvRunTransition& t = run->trans;
  const QvRunPendingLoad& p = run->pending;
  const int32_t location = p.location;
  QvFieldSceneFree(&run->scene);
  run->field = nullptr;
  if (loop) loop->resetInProgress = 0;
  t.inLoadAccum = 0;
  LoadWaitSound(run);

  const QvAssetContainer* c = run->assets ? run->assets : &run->container;
  if (!QvFieldLocationLoad(c, &run->scene, location, nullptr)) {
    run->running = 0;
    return;
  }
  run->field = run->scene.state;
  run->drawScene = &run->scene;
  QvFieldState* s = run->field;
  QvWram* w = Wram(run);

  t.currentLocation = location;
  t.noLeadLocation = -1;
  // A negative arrival coordinate means none was given; each axis falls back on its own.
  run->leadX = p.arrivalX >= 0 ? p.arrivalX : run->scene.startX;
  run->leadY = p.arrivalY >= 0 ? p.arrivalY : run->scene.startY;
  run->leadStepFacing = p.facing & 3;
  run->leadFacing = 1;
  if (s) {
    // Pixels become tiles of 16, so a lead at x 136 centres on tile 8 unless the request named a
    // tile.
    const int32_t tileX = p.tileX >= 0 ? p.tileX : int32_t(run->leadX / 16);
    const int32_t tileY = p.tileY >= 0 ? p.tileY : int32_t(run->leadY / 16);
    QvFieldCameraCenter(s, tileX, tileY);
  }

  const QvFieldEngine* e = QvFieldEngineGet();
  t.locCost = QvRunLocCostParts{};
  t.locParts = QvCostParts{};
  // Without a ROM or a field state there is nothing to cost, and the result is -1.
  t.locCostResult = e->rom && s ? QvRunCostLocLoad(e->rom, e->romLen, w, location, &t.locCost, &t.locParts) : -1;
  LoadWalkDump(w, location);

  // C0/28E1 and the rest of the game's post-load pass.
  if (s) QvDoorListReopen(w, "load", FrameOf(run));
  QvRunMenuWindowStyleLoad(w);
  QvFieldChestsMark(w, QvWramBank7F(w), location);
  // WorldLoad sets this flag, so marks made on the overworld are dropped once, just before the
  // next location's fill.
  if (t.mapMarksClearOnFill) {
    QvRenderMapMarksClear();
    t.mapMarksClearOnFill = 0;
  }
  QvFieldVramFill(&run->scene, location);
  QvFieldSpriteSlotsReset();
  QvRunLeadStepReset(run);

  const int code = QvFieldPlaceProbe(&run->scene, run->leadX, run->leadY, s);
  // The probe keeps no placing opcode of its own: its base term is that of none.
  t.opBase = QvRunCostOpBase(0, 0, 0);
  // The work RAM is read after the probe has run. Without a state the probe's own code gives the
  // facing, and a negative code leaves the 1 set above.
  if (s) run->leadFacing = QvWramRead8(w, 0x7E0155) & 3;
  else if (code >= 0) run->leadFacing = code & 3;

  if (s) {
    const int32_t lead = QvFieldLeadIndex(s);
    double x = 0, y = 0;
    // An object that already has a position keeps it; the arrival point is used only when none can
    // be read.
    if (!QvFieldObjPosGet(s, lead, &x, &y)) QvFieldObjPlace(s, lead, run->leadX, run->leadY);
  }
  run->overworld = 0;
  t.palSweepPending = s ? 1 : 0;
  if (run->cl.worldTest && p.kind == 3) {
    t.worldTestStage = 2;
    printf("worldtest: ENTERED location %03X at tile (%d,%d)\n", unsigned(location), int(p.arrivalX / 16),
           int((p.arrivalY - 15) / 16));
  }
}

// Enters the overworld with run->field null, hence the global work RAM below. The world is built
// only when the request asks, and buildWorld is cleared so that a later entry reuses it.
static void WorldLoad(QvRun* run) {
  QvRunTransition& t = run->trans;
  QvRunPendingLoad& p = run->pending;
  QvFieldSceneFree(&run->scene);
  run->field = nullptr;
  const QvAssetContainer* c = run->assets ? run->assets : &run->container;
  if (p.buildWorld) {
    t.worldBuilt = QvRunWorldInit(run, c, p.world);
    p.buildWorld = 0;
  }
  QvRunWorldEnter(run, p.worldX, p.worldY);
  QvWram* w = QvWramGet();
  QvWramWrite8(w, 0x7E001C, 0x80);
  QvWramWrite8(w, 0x7E001D, 0x00);
  const QvFieldEngine* e = QvFieldEngineGet();
  QvRunWorldSetRom(e->rom, e->romLen);
  QvRunWorldSetFarHook();
  if (p.ngIntro) {
    if (!QvRunWorldSeedBoot()) {
      QvRunWorldObjectsRestore(run);
      QvRunWorldTilemapBuild(run);
    }
    uint8_t ring[8] = {};
    if (QvRunWorldRingBytes(run, ring))
      for (uint32_t i = 0; i < 8; i++) QvWramWrite8(w, 0x7E00E3 + i, ring[i]);
  }
  run->overworld = 1;
  QvRunWorldEntered(run, p.ngIntro ? 1 : 0);
  QvRenderMapMarksClear();
  t.mapMarksClearOnFill = 1;
  QvRenderMapLoadMarksReset();
  QvRenderTileMark(4096, 4096, 0);
  if (run->cl.worldTest) {
    // Coming back from the test's location (stage 2) gives stage 3; any other entry gives stage 1.
    t.worldTestStage = t.worldTestStage == 2 ? 3 : 1;
    printf("worldtest: on the OVERWORLD at (%d,%d), stage %d\n", int(p.worldX), int(p.worldY),
           int(t.worldTestStage));
  }
}

// State 1.
static void FadeOut(QvRun* run, QvFrameLoop* loop) {
  // When the game fades, the step has already copied $0119 into brightness. Otherwise it drops by
  // one a frame: from 15, the fifteenth call reaches 0 and loads in that same call.
  if (!run->trans.gameFade) run->brightness--;
  if (run->brightness >= 1) return;
  run->brightness = 0;
  if (LocationLoaded(run) && !run->overworld) {
    const QvWram* w = Wram(run);
    if ((QvWramRead8(w, 0x7E0117) & 0x80) && QvWramRead16(w, 0x7E0112) != QvWramRead16(w, 0x7E0100))
      QvFieldExitLatch(run->field);
  }
  // Read after the exit latch, so a request filed by that call is served in this frame.
  const int32_t kind = run->pending.kind;
  if (kind == 1 || kind == 3) LocationLoad(run, loop);
  else if (kind == 2) WorldLoad(run);
  else return;  // dark until a request arrives
  QvRunCostLoadFrames(run, loop);
}

// Begins the ramp from black. Since the state switch has already been taken, FadeIn first runs on
// the next frame; without a loop it uses the host's own ramp.
static void FadeInBegin(QvRun* run, QvFrameLoop* loop) {
  run->trans.fadeInStartFrame = FrameOf(run);
  run->transition = 2;
  run->brightness = 0;
  if (loop) {
    loop->fadeInStarted = 1;
    loop->fadeInFromGame = 1;
  }
}

// State 3: the tapes may move the model's count by up to 3 frames.
static void Black(QvRun* run, QvFrameLoop* loop) {
  // With 10 frames left at frame 100, a lit entry at 112 is 12 away, within 3 of the count, so it
  // becomes 12 and 11 is stored. An entry at 114 is 4 off and ignored, and the clk tape is tried
  // instead.
  QvRunTransition& t = run->trans;
  int32_t n = t.blackFrames;
  if (!run->overworld) {
    const int32_t frame = FrameOf(run);
    // -1 is "no entry"; other negative entries are frames of the fresh start.
    const int32_t lit = QvRunLitTapeNext(frame);
    const int32_t dl = lit - frame;
    if (lit != -1 && dl >= 1 && dl - n <= 3 && n - dl <= 3) {
      n = dl;
    } else {
      const int32_t clk = QvRunClkTapeNext(frame);
      const int32_t dc = clk - frame;
      if (clk != -1 && dc >= 1 && dc - n <= 3 && n - dc <= 3) n = dc;
    }
  }
  t.blackFrames = n - 1;
  if (t.blackFrames > 0) return;
  // The overworld has no fade-in here: it goes straight to full brightness.
  if (run->overworld) {
    run->transition = 0;
    run->brightness = 15;
    return;
  }
  FadeInBegin(run, loop);
}

static void EndTransition(QvRun* run, QvFrameLoop* loop) {
  run->transition = 0;
  run->brightness = 15;
  if (loop) loop->fadeInFromGame = 0;
}

// State 2.
static void FadeIn(QvRun* run, QvFrameLoop* loop) {
  // Two ramps share this state. The host's adds one to brightness a frame; the game's steps $0119
  // in work RAM and mirrors it, and ends on the frame after $0119 reached 15. The palette sweep
  // pending from the load runs once, before either.
  QvRunTransition& t = run->trans;
  QvFieldState* s = run->field;
  if (t.palSweepPending && s) {
    QvFieldPalSweep(s);
    QvFieldOamHide4(s);
    t.palSweepPending = 0;
  }
  const int fromGame = loop && loop->fadeInFromGame && !run->overworld && s;
  if (fromGame && (QvFieldSceneRequest(s) >= 0 || QvFieldOpFFSpecial(s) >= 0)) {
    // The op $FF sequence takes the picture over.
    loop->fadeInFromGame = 0;
    run->transition = 0;
    return;
  }
  if (!fromGame) {
    run->brightness++;
    if (run->brightness >= 15) EndTransition(run, loop);
    return;
  }
  QvWram* w = Wram(run);
  const uint8_t b = QvWramRead8(w, 0x7E0119);
  const int trace = run->cl.headless || LoadCostTrace();
  if (t.skipRamp) {
    // C0/2848 is skipped when $011E was set.
    QvWramWrite8(w, 0x7E011E, 0);
    QvWramWrite8(w, 0x7E0407, 0);
    EndTransition(run, loop);
    QvFieldVmBrightnessLoad(s);
    if (trace)
      printf("loadfade: C0/2848 skipped ($011E) -- $0119=%02X vmb=%d, main loop resumes at f%d\n", unsigned(b),
             int(QvFieldVmBrightness(s)), int(FrameOf(run)));
    return;
  }
  if (b >= 15) {
    QvWramWrite8(w, 0x7E011E, 0);
    EndTransition(run, loop);
    if (trace)
      printf("loadfade: C0/2848 ramp done -- $0119 01->0F, main loop resumes at f%d (entry f%d, %d frames)\n",
             int(FrameOf(run)), int(t.fadeInStartFrame), int(FrameOf(run) - t.fadeInStartFrame));
    return;
  }
  // A hold freezes $0119 for this frame. It is tested after the two endings, so it can delay a
  // step but not the finish.
  if (QvFieldHoldActive(s)) return;
  // C0/2848: one step of the game's ramp.
  const uint8_t next = uint8_t(b + 1);
  QvWramWrite8(w, 0x7E0119, next);
  QvFieldVmBrightnessLoad(s);
  run->brightness = next < 15 ? next : 15;
}

// The load budget's whole frames recounted after it grew.
static void BudgetGrow(QvRunTransition& t, int64_t cycles) {
  // Only the difference in whole frames is added, because Black has already counted some down.
  // Growing 1,000,000 by 100,000 raises the count from 2 to 3 and adds one black frame; growing it
  // by 50,000 adds none.
  t.loadBudget = int32_t(t.loadBudget + cycles);
  const int32_t frames = QvRunBudgetFrames(t.loadBudget);
  t.blackFrames += frames - t.budgetFrames;
  t.budgetFrames = frames;
}

// loadSoundValid is set only for held kind 1 with an audio host; every other case goes through
// DueReplay.
static int TimedReplayApplies(const QvRun* run) {
  const QvRunTransition& t = run->trans;
  return run->transition == 3 && t.loadBudget > 0 && t.loadSoundValid && run->audioHost;
}

// The deferred commands at their own times on the sound side's timeline, as
// long as they fall inside this frame.
static void TimedReplay(QvRun* run) {
  QvRunTransition& t = run->trans;
  void* host = run->audioHost;
  const int64_t fixed = int64_t(t.locCost.fixedA) + t.locCost.fixedB + t.opBase;
  while (QvFieldDeferredSoundCount() != 0 && TimedReplayApplies(run)) {
    const int waiting = QvFieldDeferredSoundCount();
    // Recomputed for each command, since the post before it may have grown loadBudget and so moved
    // this one later.
    const int64_t at = int64_t(t.loadBudget) - t.inLoadCharge - fixed + QvFieldDeferredSoundTime(0);
    const double master = double(at) * kFrameMaster / kFrameNoRefresh;
    const uint32_t apu = uint32_t(int64_t((master + kPostLead) * kApuPerMaster)) + t.loadSoundApu;
    const int64_t frames = int64_t(FrameOf(run)) - t.loadSoundFrame + 2;
    const uint32_t limit = uint32_t(frames * kApuPerFrame) + t.loadSoundApu;
    // The signed difference keeps the comparison right when the 32-bit cycle count wraps.
    if (int32_t(apu - limit) >= 0) break;  // beyond this frame
    QvRunAudioRunTo(host, apu);
    const int64_t line = (kPostLead + int64_t(master)) / kLineMaster + 225;
    // The second modulo keeps the line within 0 to 261 even for a negative time.
    QvRunAudioPostLineSet(int32_t(((line % kFrameLines) + kFrameLines) % kFrameLines));
    if (QvRunFrameTiming()) QvRunAudioSetCallMode(host, 2);
    const int32_t r = QvFieldDeferredSoundPost(run->field, 1);
    if (QvRunFrameTiming()) QvRunAudioSetCallMode(host, 0);
    QvRunAudioPostLineSet(-1);
    // The call's cycles include the refresh, so they are scaled back before joining the budget.
    if (r >= 0) BudgetGrow(t, int64_t(double(QvRunAudioLastCallCycles(host)) * kFrameNoRefresh / kFrameMaster));
    if (LoadCostTrace())
      printf("loadpost: f%d 1 JSL at APU %u (W %ld), %d frame(s) before the load's end, %d crossed\n",
             int(FrameOf(run)), unsigned(apu), long(at), int(t.blackFrames), int(r >= 0 ? r >> 10 : 0));
    // A post that took no command (a state without its image) would repeat forever.
    if (QvFieldDeferredSoundCount() == waiting) break;
  }
}

// The commands whose time has come, all at once.
static void DueReplay(QvRun* run) {
  QvRunTransition& t = run->trans;
  const int count = QvFieldDeferredSoundCount();
  if (count <= 0) return;
  const int black = run->transition == 3;
  int n = count;
  if (black) {
    const int64_t fixed = t.loadBudget > 0 ? int64_t(t.locCost.fixedA) + t.locCost.fixedB + t.opBase : 0;
    n = 0;
    // Counts the leading commands that are due, stopping at the first that is not so that order is
    // kept. A command 800,000 cycles before the load's end lies 2 whole frames ahead of it and
    // goes once blackFrames is 2 or less. Outside the black state all go at once.
    while (n < count && (fixed + t.inLoadCharge - QvFieldDeferredSoundTime(n)) / int64_t(kFrameNoRefresh) >=
                            t.blackFrames)
      n++;
  }
  if (n <= 0) return;
  void* host = run->audioHost;
  const int mode = black && QvRunFrameTiming();
  if (mode) QvRunAudioSetCallMode(host, 2);
  const int32_t r = QvFieldDeferredSoundPost(run->field, n);
  if (mode) QvRunAudioSetCallMode(host, 0);
  if (r >= 0 && black) {
    // Without a budget there is nothing to recount, so the frames crossed, r >> 10, are added
    // directly: 2,048 adds 2.
    if (t.loadBudget > 0) BudgetGrow(t, int64_t(double(QvRunCostLineCycles(r)) * kFrameNoRefresh / kFrameMaster));
    else t.blackFrames += r >> 10;
  }
  if (LoadCostTrace())
    printf("loadpost: f%d %d JSL(s), %d frame(s) before the load's end, %d crossed\n", int(FrameOf(run)), n,
           int(black ? t.blackFrames : 0), int(r >= 0 ? r >> 10 : 0));
}

void QvRunTransitionStep(QvRun* run, QvFrameLoop* loop) {
  if (!run) return;
  QvRunTransition& t = run->trans;
  // A load the exits, reboots or debug keys asked for starts the fade-out.
  if (run->loadRequest && run->transition == 0) run->transition = 1;

  // The game's own fade-out ($0117 bit 7) follows its brightness byte.
  t.gameFade = 0;
  // gameFade is decided afresh each frame, so if bit 7 clears during state 1 the host's own
  // countdown takes over from the current brightness.
  if (!run->overworld && LocationLoaded(run) && run->gate.phase.state == 0) {
    const QvWram* w = Wram(run);
    if (QvWramRead8(w, 0x7E0117) & 0x80) {
      run->transition = 1;
      t.gameFade = 1;
      run->brightness = QvWramRead8(w, 0x7E0119) & 0x0F;
    }
  }

  switch (run->transition) {
    case 1: FadeOut(run, loop); break;
    case 3: Black(run, loop); break;
    case 2: FadeIn(run, loop); break;
    default: break;
  }

  // The first lit frame gets its window table.
  if (loop && loop->fadeInStarted && !run->overworld && LocationLoaded(run)) QvFieldHdmaFlip(Wram(run));

  // The replay comes after the state's step, so it sees blackFrames already lowered for this
  // frame, and it needs a field to post from.
  if (!LocationLoaded(run)) return;
  if (TimedReplayApplies(run)) TimedReplay(run);
  else DueReplay(run);
}

void QvRunTransitionTestReset() {
  QvEnvForget(&g_swLoadCost);
  QvEnvForget(&g_swLoadWalkDump);
}
