/*
 * Advances the field by one frame: QvFieldTick takes the state through holds, fades, transitions,
 * script turns, movement, palettes, the showing and hiding of sprites and the uploads, in a fixed
 * order. The steps of the neighbouring families go through a table of hooks whose empty slots are
 * filled with defaults. State is shared through QvFieldState, the memory image it points to, the
 * engine record and the values kept here between ticks. A script that posts a sound costing NMIs
 * stops the run midway; the run order is saved and a later tick resumes at the next object.
 */
#include "field/field_tick.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "base/env_switch.h"
#include "base/le.h"
#include "base/note.h"
#include "field/block_upload.h"
#include "field/caption_step.h"
#include "field/dialogue_window.h"
#include "field/exit_latch.h"
#include "field/field_camera.h"
#include "field/layer_scroll.h"
#include "field/oam_build.h"
#include "field/party_follow.h"
#include "field/object_palettes.h"
#include "field/palette_anim.h"
#include "field/screen_transitions.h"
#include "field/sprite_anim.h"
#include "field/sprite_slots.h"
#include "field/tile_transfer.h"
#include "field/vm.h"
#include "field/window_tables.h"
#include "field/wram.h"
#include "oracle/timing_rules.h"

// ---- Engine-wide values ----

// The sprite, camera and layer families' routines fill the slots a caller
// leaves empty. The slots take object indexes; the game's routines take
// offsets.
static int SlotAssign(void*, QvWram* w, int n) { return QvFieldSlotAssign(w, 2 * n); }
static int SlotFree(void*, QvWram* w, int n) { return QvFieldSlotFree(w, 2 * n); }
static int PrioLink(void*, QvWram* w, int n) { return QvFieldPrioLink(w, 2 * n); }
static int PrioUnlink(void*, QvWram* w, int n) { return QvFieldPrioUnlink(w, 2 * n); }
static void AnimTick(void*, QvWram* w, const uint8_t* rom, int32_t romLen, int n) {
  QvFieldAnimTick(w, rom, romLen, 2 * n);
}
static void ScreenPos(void*, QvWram* w, int n) { QvFieldScreenPos(w, 2 * n); }
static void StagingReleaseAll(void*, QvWram* w, int n) { QvFieldStagingReleaseAll(w, 2 * n); }
static int UploadRun(void*, QvWram* w, const uint8_t* rom, int32_t romLen, int line) {
  return QvFieldUploadRun(w, rom, romLen, line);
}
static int OamBuild(void*, QvWram* w, int* errors) { return QvFieldOamBuild(w, errors); }
static int VramQueueFlush(void*, QvWram* w) { return QvFieldVramQueueFlush(w, nullptr); }
static void CameraUpdate(void*, QvFieldState* s) { QvFieldCameraUpdate(s); }
static void LayerRebuild(void*, QvWram* w, int layer) { QvFieldLayerRebuild(w, layer); }
static void LayerOriginReset(void*, QvFieldState* s, int layer) { QvFieldLayerOriginReset(s, layer); }
static void TilemapUpload(void*, QvWram* w, uint32_t addressWord) { QvFieldTilemapUpload(w, addressWord); }
static void DialogueStep(void*, QvFieldState* s) { QvFieldDialogueStep(s); }
// The builder's 0 becomes 1 here, because QvFieldHdmaFlip takes a nonzero answer as "tables built"
// and then leaves the flip byte alone.
static int HdmaTableBuild(void*, QvWram* w, const uint8_t* rom, int32_t romLen) {
  return QvRenderWindowShapeStep(w, rom, romLen) == 0 ? 1 : 0;
}

// Two slots, tileTransferStep and layerRefreshStep, are not filled and may stay null, so their
// callers test them. The user pointer passes through as the caller gave it.
static QvFieldTickHooks Filled(QvFieldTickHooks h) {
  if (!h.slotAssign) h.slotAssign = SlotAssign;
  if (!h.slotFree) h.slotFree = SlotFree;
  if (!h.prioLink) h.prioLink = PrioLink;
  if (!h.prioUnlink) h.prioUnlink = PrioUnlink;
  if (!h.animTick) h.animTick = AnimTick;
  if (!h.screenPos) h.screenPos = ScreenPos;
  if (!h.stagingReleaseAll) h.stagingReleaseAll = StagingReleaseAll;
  if (!h.uploadRun) h.uploadRun = UploadRun;
  if (!h.oamBuild) h.oamBuild = OamBuild;
  if (!h.vramQueueFlush) h.vramQueueFlush = VramQueueFlush;
  if (!h.cameraUpdate) h.cameraUpdate = CameraUpdate;
  if (!h.layerRebuild) h.layerRebuild = LayerRebuild;
  if (!h.layerOriginReset) h.layerOriginReset = LayerOriginReset;
  if (!h.tilemapUpload) h.tilemapUpload = TilemapUpload;
  if (!h.transitionActive) h.transitionActive = QvFieldTransitionRunning;
  if (!h.changeIrisStep) h.changeIrisStep = QvFieldChangeIrisTick;
  if (!h.changeIrisStart) h.changeIrisStart = QvFieldChangeIrisStartHook;
  if (!h.transitionStep) h.transitionStep = QvFieldTransitionStepHook;
  if (!h.dialogueStep) h.dialogueStep = DialogueStep;
  if (!h.hdmaTableBuild) h.hdmaTableBuild = HdmaTableBuild;
  if (!h.palAnimTick) h.palAnimTick = QvFieldPalAnimTickHook;
  if (!h.palAssign) h.palAssign = QvFieldPalAssignHook;
  if (!h.palRelease) h.palRelease = QvFieldPalReleaseHook;
  if (!h.followReset) h.followReset = QvFieldFollowResetHook;
  if (!h.followStep) h.followStep = QvFieldFollowStepHook;
  if (!h.followFrame) h.followFrame = QvFieldFollowFrameHook;
  return h;
}

// Filled from the start, so the tick can call the hooks even when QvFieldTickHooksSet has not run.
static QvFieldTickHooks g_hooks = Filled(QvFieldTickHooks{});
static QvFieldTickValues g_values{};
static int g_nmiHoldSet = -1;  // -1: the switches decide

static QvEnvSwitch g_frameLegsSw{"QV_FRAMELEGS"};
static QvEnvSwitch g_mvTraceSw{"QV_MVTRACE"};
static QvEnvSwitch g_objSlotTraceSw{"QV_OBJSLOTTRACE"};
static QvEnvSwitch g_drainSw{"QV_DRAINQTRACE"};
static QvEnvSwitch g_drainAddrSw{"QV_DRAINQTRACE_ADDR"};

static void ValuesStart(QvFieldTickValues* v) {
  *v = QvFieldTickValues{};
  v->leadControl = -1;
}

QvFieldTickValues* QvFieldTickValuesGet() { return &g_values; }

// Null brings back the defaults. The struct is copied, so the caller may drop it, but what its
// user pointer points to must outlive the hooks.
void QvFieldTickHooksSet(const QvFieldTickHooks* hooks) {
  g_hooks = Filled(hooks ? *hooks : QvFieldTickHooks{});
}

// Makes the switches be read anew and clears the values kept between ticks. The installed hooks
// stay as they are.
void QvFieldTickTestReset() {
  for (QvEnvSwitch* sw : {&g_frameLegsSw, &g_mvTraceSw, &g_objSlotTraceSw, &g_drainSw,
                          &g_drainAddrSw})
    QvEnvForget(sw);
  g_nmiHoldSet = -1;
  QvTimingRulesTestReset();
  ValuesStart(&g_values);
}

// An unset switch counts as not off, and only the first character is looked at: "0" and "01" both
// turn it off, while an empty value does not.
static bool SwitchOff(QvEnvSwitch* sw) {
  const char* v = QvEnvValue(sw);
  return v && v[0] == '0';
}

int QvFieldFrameLegs() { return SwitchOff(&g_frameLegsSw) ? 0 : 1; }

// Adds the need for a ROM image to the switch. The tick itself asks QvFieldFrameLegs, which goes
// by the switch alone.
int QvFieldFrameLegsOn() { return QvFieldFrameLegs() && QvFieldEngineGet()->rom != nullptr; }

int QvFieldNmiHold() {
  if (g_nmiHoldSet >= 0) return g_nmiHoldSet;
  // Both timing rules on: the fast-CPU rule holds only while the NMI-hold
  // rule does.
  return QvTimingIfast();
}

// Stores 1 or 0, so -1 cannot be set from here; only QvFieldTickTestReset hands the choice back to
// the timing rules.
void QvFieldNmiHoldSet(int on) { g_nmiHoldSet = on ? 1 : 0; }

// Only the low byte counts. Codes 1 to 4 hold, and so does any code with bit 3 or bit 4 set: 5
// does not hold, 8 and 0x11 do, 0x20 does not.
int QvFieldHoldCodeTest(uint32_t code) {
  const uint8_t c = uint8_t(code);
  return c != 0 && (c <= 4 || (c & 0x18) != 0);
}

int QvFieldTransitionActive(const QvFieldState* s) {
  if (!s) return 0;
  return g_hooks.transitionActive(g_hooks.user, s) ? 1 : 0;
}

// The same three conditions as "busy" in QvFieldTick. Asked after a tick, it sees the holds that
// tick left behind.
int QvFieldHoldActive(const QvFieldState* s) {
  if (!s) return 0;
  return s->lateLineHold || s->soundHoldFrames > 0 || QvFieldTransitionActive(s);
}

// Adds one to a 16-bit counter but keeps only bits 0, 1 and 7 of its high byte. The count thus
// wraps after 1023 while bit 15 survives: 0x03FF goes to 0x0000, and 0x83FF to 0x8000.
void QvNmiCounterTick(QvWram* w) {
  if (!w) return;
  const uint32_t next = uint32_t(QvWramRead16(w, 0x7E0158)) + 1;
  QvWramWrite8(w, 0x7E0158, next & 0xFF);
  QvWramWrite8(w, 0x7E0159, (next >> 8) & 0x83);
}

// Either the window tables are built from the ROM or bit 0 of $0153 is flipped, not both. Once a
// build has succeeded, windowTablesBuilt stays set until the values are reset.
void QvFieldHdmaFlip(QvWram* w) {
  if (!w) return;
  const QvFieldEngine* e = QvFieldEngineGet();
  if (e->rom && g_hooks.hdmaTableBuild(g_hooks.user, w, e->rom, e->romLen)) {
    g_values.windowTablesBuilt = 1;
    return;
  }
  QvWramWrite8(w, 0x7E0153, QvWramRead8(w, 0x7E0153) ^ 1u);
}

int QvFieldWindowTablesInUse() { return g_values.windowTablesBuilt; }

// The step number counts calls of this method, not ticks, so a tick held before it gets here
// leaves no gap in the sequence. The hook gets the number from before the increment: the first
// call passes 0.
void QvFieldPalAnimStep(QvFieldState* s) {
  if (!s || !s->wram) return;
  const QvFieldEngine* e = QvFieldEngineGet();
  const uint32_t step = g_values.palAnimSteps++;
  const char* label = QvEnvOn(&g_objSlotTraceSw) ? "objslot" : nullptr;
  g_hooks.palAnimTick(g_hooks.user, s->wram, e->rom, e->romLen, step, 1, label);
}

// Moves the lead to a noted place, in one of two passes around the follower step. The first pass
// acts only when the lead's control state is -1 and placeAlways is off, the second only when that
// state is 0. With state 1 neither acts, and the tick drops the note.
void QvFieldLeadNoteApply(QvFieldState* s, int afterFollowers) {
  if (!s) return;
  QvFieldEngine* e = QvFieldEngineGet();
  QvFieldLeadNotes& notes = e->notes;
  // The tick counter has already gone up by the time this runs, so a note made at tick 41 is good
  // in tick 42 and at no other.
  if (!notes.placePending || notes.placeTick != e->tick - 1) return;
  if (afterFollowers) {
    if (g_values.leadControl != 0) return;
  } else if (g_values.leadControl != -1 || notes.placeAlways) {
    return;
  }
  QvFieldObjPlace(s, s->leadIndex, notes.placeX, notes.placeY);
  notes.placePending = 0;
  notes.appliedTick = e->tick;
}

// ---- The tick ----

static int32_t Trunc16(double v) {
  const double x = v * 16;
  // Written as a negated range test so that NaN fails it too and gives 0; converting such a value
  // to int32_t would be undefined. In range, pixels become sixteenths cut toward zero: 10.5 gives
  // 168.
  if (!(x > double(INT32_MIN) && x < double(INT32_MAX))) return 0;
  return int32_t(x);
}

// The high byte of a position's game word: its 16-pixel tile.
static uint8_t Tile(double v) { return uint8_t(uint32_t(Trunc16(v)) >> 8); }

static uint8_t Ram(const QvWram* w, uint32_t addr) { return QvWramRead8(w, addr); }

// The op at an object's position, $EE outside the code.
static uint8_t OpAt(const QvFieldState* s, int32_t ip) {
  return ip >= 0 && ip < s->codeLen ? s->code[ip] : 0xEE;
}

// Called once the run order is built and before any script turn, so the line shows where the
// object stands before it runs this frame.
static void VmTrace(const QvFieldState* s, const uint8_t* eligible) {
  const QvVmTraceSettings* t = QvVmTraceInit();
  const int n = t->vmTraceObject;
  if (!t->vmTrace || n < 0 || n >= s->objectCount) return;
  const QvWram* w = s->wram;
  const QvVmObject& v = s->vm[n];
  printf("[vmtrace t%d obj%d loc=%d] addr=%04X prio=%d dc=%d elig=%d dead=%d cadP=%d mode=%02X op=%02X "
         "l9=%02X%02X l10=%02X%02X\n",
         int(QvFieldEngineGet()->tick), n, int(QvWramRead16(w, 0x7E0100)), unsigned(v.ip) & 0xFFFF, int(v.level),
         int(v.countdown), int(eligible[n]), int(s->objects[n].removed), int(s->objects[n].scriptOff),
         unsigned(s->mode[n]) & 0xFF, OpAt(s, v.ip), Ram(w, 0x7F0212), Ram(w, 0x7F0213), Ram(w, 0x7F0214),
         Ram(w, 0x7F0215));
}

static void MvTrace(const QvFieldState* s, int n, bool integrated, long named) {
  // The default of -1 matches no object. The call comes before the integration, so the position
  // printed is the one before the step.
  if (named != n) return;
  const QvVmObject& v = s->vm[n];
  printf("mv[%d] %-7s op=%02X @%04X cyc=%d task=%d mspd=%02X mode=%02X b00=%d pos=(%.2f,%.2f) v=(%.3f,%.3f) "
         "moveAnim=%d c1C81=%02X\n",
         n, integrated ? "INTEG" : "skip", OpAt(s, v.ip), unsigned(v.ip) & 0xFFFF, int(s->moveCycles[n]),
         int(s->moveTask[n]), unsigned(s->moveSpeed[n]) & 0xFF, unsigned(s->mode[n]) & 0xFF, int(s->moveStop[n]),
         s->posX[n], s->posY[n], s->velX[n], s->velY[n], int(s->objects[n].moveAnim),
         unsigned(s->arrivalOptions[n]) & 0xFF);
}

// Step 18: who runs this frame, and in which order.
static void RunOrderBuild(QvFieldState* s, uint8_t* eligible, uint8_t* order, int32_t* count) {
  QvWram* w = s->wram;
  // Both arrays hold kQvFieldObjectMax entries, so a larger object count is cut here to keep the
  // loops inside them.
  const int objects = s->objectCount < kQvFieldObjectMax ? s->objectCount : kQvFieldObjectMax;
  memset(eligible, 0, kQvFieldObjectMax);
  // Past the count too: a sound hold copies the whole list into the state,
  // whose bytes the state files and the run-ahead compare.
  memset(order, 0, kQvFieldObjectMax);
  for (int n = 0; n < objects; n++) {
    if (s->objects[n].scriptOff) continue;
    const uint32_t o2 = 2 * uint32_t(n);
    const uint8_t d = Ram(w, 0x7E1001 + o2);
    // A nonzero count d is passed on as d - 1, and the object sits out unless that is 0. With d =
    // 1 it goes on to the mode test in this same frame; with d = 3 it does not.
    if (d) {
      QvVmSkipSet(s, n, d - 1);
      if (d - 1) continue;
    }
    // Tested after the countdown, so an object with bit 7 set in its mode still has its count
    // stepped while it stays out of the run.
    if (s->mode[n] & 0x80) continue;
    const int32_t period = s->objects[n].moveAnim > 1 ? s->objects[n].moveAnim : 1;
    QvVmSkipSet(s, n, period);
    eligible[n] = 1;
  }
  // Objects in mode 0 run first, from the highest index down, then the rest from the lowest up.
  // With objects 0 to 3 all eligible and modes 2, 0, 0, 7 the order is 2, 1, 0, 3.
  int32_t k = 0;
  for (int n = objects - 1; n >= 0; n--)
    if (eligible[n] && s->mode[n] == 0) order[k++] = uint8_t(n);
  for (int n = 0; n < objects; n++)
    if (eligible[n] && s->mode[n] != 0) order[k++] = uint8_t(n);
  *count = k;
}

// Step 25: ordinary objects against the camera's view.
static void OnScreenTest(QvFieldState* s) {
  QvWram* w = s->wram;
  const uint8_t l = Ram(w, 0x7E1D0A), r = Ram(w, 0x7E1D0C), t = Ram(w, 0x7E1D0E), b = Ram(w, 0x7E1D10);
  for (int n = 1; n < s->objectCount; n++) {
    if (s->mode[n] != 7 || !s->objects[n].placed) continue;
    const uint8_t x = Tile(s->posX[n]), y = Tile(s->posY[n]);
    // Tiles are doubled to match the bounds, which count 8-pixel units. The differences wrap at 8
    // bits and are read as signed, so an edge widened past 0 still works. With l = 20, tile 8
    // gives 0 and is inside, tile 7 gives -2 and is outside. With r = 52, tile 27 gives -2 and is
    // inside, tile 28 gives 0 and is outside.
    const bool in = int8_t(uint8_t(2 * x - l + 4)) >= 0 && int8_t(uint8_t(2 * x - r - 4)) < 0 &&
                    int8_t(uint8_t(2 * y - t)) >= 0 && int8_t(uint8_t(2 * y - b - 5)) < 0;
    QvWramWrite8(w, 0x7E0F00 + 2 * uint32_t(n), in ? 0x80 : 0x00);
  }
}

static void FullStep(QvFieldState* s, int n, double x, double y) {
  s->moveCycles[n]--;
  s->posX[n] = x;
  s->posY[n] = y;
}

// Step 26: one object's movement integration.
static void Integrate(QvFieldState* s, int n) {
  // Takes one of three paths: the arc when $1B80+2n is nonzero, a plain step for modes below 3,
  // and otherwise a step that stops at tile edges. Each path also copies the remaining count to
  // $1A01+2n.
  QvWram* w = s->wram;
  const uint32_t o2 = 2 * uint32_t(n);
  const double x = s->posX[n] + s->velX[n], y = s->posY[n] + s->velY[n];
  if (Ram(w, 0x7E1B80 + o2)) {
    // The arc: x moves by its speed word, y by a speed word that gains the
    // arc's step each frame.
    s->moveCycles[n]--;
    QvWramWrite8(w, 0x7E1A01 + o2, uint32_t(s->moveCycles[n]));
    // Works on 16-bit words of sixteenths, so a sum past 4095 pixels wraps to the start and a
    // negative speed is simply a large word.
    const uint16_t nx = uint16_t(QvWramRead16(w, 0x7E1900 + o2) + uint32_t(Trunc16(s->posX[n])));
    // The arc's step is added before the speed is used, so it counts in the same frame. From y =
    // 100 (1600) with speed 0xFFE0 (-32) and step 8, the speed becomes -24 and y becomes 1576,
    // which is 98.5.
    const uint16_t vy = uint16_t(QvWramRead16(w, 0x7E1980 + o2) + Ram(w, 0x7E1B81 + o2));
    QvWramWrite16(w, 0x7E1980 + o2, vy);
    const uint16_t ny = uint16_t(vy + uint32_t(Trunc16(s->posY[n])));
    s->posX[n] = nx / 16.0;
    s->posY[n] = ny / 16.0;
    return;
  }
  if (s->mode[n] < 3) {
    FullStep(s, n, x, y);
    QvWramWrite8(w, 0x7E1A01 + o2, uint32_t(s->moveCycles[n]));
    QvWramWrite16(w, 0x7E1800 + o2, uint32_t(Trunc16(s->posX[n])));
    QvWramWrite16(w, 0x7E1880 + o2, uint32_t(Trunc16(s->posY[n])));
    return;
  }
  if (s->moveStop[n]) {
    // A nonzero value lets the object cross tile edges. A positive one is good for a single frame
    // and is cleared; a negative one stays in force.
    if (s->moveStop[n] > 0) s->moveStop[n] = 0;
    FullStep(s, n, x, y);
  } else {
    // With no such leave, a move that would enter another tile ends here. The axis that would
    // cross keeps its old position and the other axis still moves; if both would cross, neither
    // moves. From x = 31.5 at speed 1 the tile would go from 1 to 2, so x stays at 31.5, y takes
    // its step and the count becomes 0.
    const bool xMoves = Tile(x) != Tile(s->posX[n]), yMoves = Tile(y) != Tile(s->posY[n]);
    if (!xMoves && !yMoves) {
      FullStep(s, n, x, y);
    } else if (xMoves != yMoves) {
      if (xMoves) s->posY[n] = y;
      else s->posX[n] = x;
      s->moveCycles[n] = 0;
    } else {
      s->moveCycles[n] = 0;
    }
  }
  QvWramWrite8(w, 0x7E1A01 + o2, uint32_t(s->moveCycles[n]));
}

static void RaceTrace(const QvFieldState* s) {
  if (!QvVmTraceInit()->raceMv) return;
  for (int k = 0; k < 4; k++) {
    const int n = 8 + k;
    if (n >= s->objectCount) break;
    // Prints a speed when it is first seen and again when it changes. The printed flag is needed
    // because a first speed of 0 would otherwise look the same as the cleared last value.
    if (g_values.raceMvPrinted[k] && g_values.raceMvLast[k] == s->moveSpeed[n]) continue;
    g_values.raceMvPrinted[k] = 1;
    g_values.raceMvLast[k] = s->moveSpeed[n];
    printf("RACE f%d obj%d mspd=%02X pos(%d,%d)\n", int(QvFieldEngineGet()->tick), n,
           unsigned(s->moveSpeed[n]) & 0xFF, Trunc16(s->posX[n]) / 16, Trunc16(s->posY[n]) / 16);
  }
}

static void PalCycles(QvFieldState* s) {
  for (int n = 0; n < s->objectCount; n++) {
    QvFieldPalCycle& c = s->palCycle[n];
    if (!c.active) continue;
    // The frame advances once per period calls: with period 8 and framesMinusOne 3 it changes on
    // every eighth call and runs 0, 1, 2, 3, 0.
    if (++c.counter < c.period) continue;
    c.counter = 0;
    const int32_t frames = c.framesMinusOne + 1;
    // framesMinusOne can be -1 or less, and the test then keeps the remainder from dividing by
    // zero or by a negative number.
    c.frame = frames > 0 ? (c.frame + 1) % frames : 0;
  }
}

static void PalAssign(QvWram* w, int n) { g_hooks.palAssign(g_hooks.user, w, n); }
static void PalRelease(QvWram* w, int n) { g_hooks.palRelease(g_hooks.user, w, n); }

// Step 31: the other objects shown and hidden against a widened view.
static void ShowHide(QvFieldState* s, bool legs) {
  QvWram* w = s->wram;
  const QvFieldTickHooks& h = g_hooks;
  const QvFieldEngine* e = QvFieldEngineGet();
  const uint8_t l = Ram(w, 0x7E1D0A), r = Ram(w, 0x7E1D0C), t = Ram(w, 0x7E1D0E), b = Ram(w, 0x7E1D10);
  // The view is widened by 4 units left and right, 2 at the top and 5 at the bottom, and held
  // within 0 to 255 instead of wrapping. A view of 10 to 42 becomes 6 to 46, and a left edge of 3
  // becomes 0.
  const int lw = l < 4 ? 0 : l - 4, rw = r >= 252 ? 255 : r + 4;
  const int tw = t < 2 ? 0 : t - 2, bw = b >= 251 ? 255 : b + 5;
  // The sprite family's own steps of a shown object, called straight: they
  // run for every object in every frame.
  const bool own = h.animTick == AnimTick && h.prioUnlink == PrioUnlink && h.screenPos == ScreenPos &&
                   h.prioLink == PrioLink;
  if (legs) {
    QvWramWrite8(w, 0x7E01C3, uint32_t(lw));
    QvWramWrite8(w, 0x7E01C4, uint32_t(rw));
    QvWramWrite8(w, 0x7E01C5, uint32_t(tw));
    QvWramWrite8(w, 0x7E01C6, uint32_t(bw));
  }
  // At most 64 objects: every byte the loop names lies in the image. Nothing
  // in the loop moves the camera but perhaps a hook of an object shown or
  // hidden: the camera is read again after one.
  const int count = s->objectCount < kQvFieldObjectMax ? s->objectCount : kQvFieldObjectMax;
  QvFieldScreenCam cam = QvFieldScreenCamOf(w);
  for (int n = 0; n < count; n++) {
    const uint32_t o2 = 2 * uint32_t(n);
    const uint8_t mode = Ram(w, 0x7E1100 + o2);
    // Mode 7 has its shown flag written by OnScreenTest, against different margins; touching it
    // here would overwrite that result.
    if (mode == 7 || mode == 8) continue;
    const uint8_t draw = Ram(w, 0x7E1A81 + o2);
    // These are the high bytes of the position words, that is, tiles, cut to 7 bits and doubled
    // into the units of the bounds. They come from the memory image, so the tick must store the
    // new words before calling this.
    const int x = (Ram(w, 0x7E1801 + o2) & 0x7F) * 2, y = (Ram(w, 0x7E1881 + o2) & 0x7F) * 2;
    const bool visible = !(mode & 0x80) && draw != 0 && !(draw & 0x80) && lw <= x && x < rw && tw <= y && y < bw;
    // Bit 7 still holds the last result, and comparing it with "visible" finds the objects that
    // appear or disappear in this frame.
    const bool shown = Ram(w, 0x7E0F00 + o2) & 0x80;
    // Without the frame legs only the flag and the palettes follow a change; slots, priority lists
    // and animation are left alone.
    if (!legs) {
      QvWramWrite8(w, 0x7E0F00 + o2, visible ? 0x80 : 0x00);
      if (visible && !shown) PalAssign(w, n);
      if (!visible && shown) PalRelease(w, n);
      continue;
    }
    if (visible) {
      // A newly shown object is entered in its priority list first, because the steps that follow
      // for every shown object take it out and put it back.
      if (!shown) {
        QvFieldObjAdmitBytes(w, int(o2));
        PalAssign(w, n);
        h.slotAssign(h.user, w, n);
        h.prioLink(h.user, w, n);
        cam = QvFieldScreenCamOf(w);
      }
      if (own) {
        QvFieldAnimTick(w, e->rom, e->romLen, int(o2));
        QvFieldPrioRelinkAt(w, int(o2), cam);
      } else {
        h.animTick(h.user, w, e->rom, e->romLen, n);
        h.prioUnlink(h.user, w, n);
        h.screenPos(h.user, w, n);
        h.prioLink(h.user, w, n);
      }
      continue;
    }
    if (shown) {
      QvWramWrite8(w, 0x7E0F00 + o2, 0);
      h.stagingReleaseAll(h.user, w, n);
      PalRelease(w, n);
      h.slotFree(h.user, w, n);
      h.prioUnlink(h.user, w, n);
      if (Ram(w, 0x7F0A00 + o2) && Ram(w, 0x7E0130) == 0) QvWramWrite8(w, 0x7E0129, 13);
      cam = QvFieldScreenCamOf(w);
    }
    // Repeated in each frame the object is out of view, not just on the change. A zero byte stays
    // zero.
    if (Ram(w, 0x7F0B01 + o2)) QvWramWrite8(w, 0x7F0B01 + o2, 2);
  }
}

// Step 32: the party slots' objects re-sorted into their priority lists.
static void PartyRelink(QvFieldState* s) {
  QvWram* w = s->wram;
  const QvFieldTickHooks& h = g_hooks;
  // Goes by the mode of the last object: below 3, nothing is sorted again. With no objects the
  // 0xFF passes this test, but the index test in the loop then refuses both slots.
  const uint8_t last = s->objectCount > 0 ? Ram(w, 0x7E1100 + 2 * uint32_t(s->objectCount - 1)) : 0xFF;
  if (last < 3) return;
  for (uint32_t slot : {0x7E0199u, 0x7E0197u}) {
    const uint8_t o = Ram(w, slot);
    // A slot holds an object offset, twice the index, hence the halving for the hooks. Slots with
    // bit 7 set, offsets past the object count and objects not shown are passed over.
    if ((o & 0x80) || o / 2 >= s->objectCount || !Ram(w, 0x7E0F00 + o)) continue;
    h.prioUnlink(h.user, w, o / 2);
    h.prioLink(h.user, w, o / 2);
  }
}

// Follows a linked list: $0176 holds the first entry, $1081 plus an entry gives the next, and bit
// 7 ends it. With 4 in $0176, 10 in $1085 and 0x80 in $108B it prints 4 and 10. The limit of 64
// keeps a list that loops back on itself from printing forever.
static void DrainQueuePrint(const QvWram* w) {
  uint8_t at = Ram(w, 0x7E0176);
  int k = 0;
  for (; k < 64 && !(at & 0x80); k++) {
    printf(" %d", at);
    at = Ram(w, 0x7E1081 + at);
  }
  printf("%s ]", k == 64 ? " ..." : "");
}

// The address list of QV_DRAINQTRACE_ADDR: hex addresses with an optional
// ":" and hex count, separated by ",".
static void DrainRangesPrint(const QvWram* w) {
  const char* list = QvEnvValue(&g_drainAddrSw);
  if (!list) return;
  const char* p = list;
  while (*p) {
    char* end = nullptr;
    const unsigned long addr = strtoul(p, &end, 16);
    // Text that is not a number ends the whole list, not just its own entry. As an example,
    // "1080:20,176" prints 32 bytes from $1080 and one from $0176.
    if (end == p) break;
    unsigned long count = 1;
    p = end;
    if (*p == ':') {
      count = strtoul(p + 1, &end, 16);
      p = end;
    }
    printf(" %04lX=", addr);
    // A count above 256 is cut, so one mistyped range cannot flood the trace.
    for (unsigned long i = 0; i < count && i < 256; i++) printf("%02X", Ram(w, 0x7E0000 + uint32_t(addr + i)));
    if (*p != ',') break;
    p++;
  }
}

// Runs the upload queue and then builds the sprite table. The trace prints the queue on both sides
// of the upload run, so a line shows what the run took off.
static void Uploads(QvFieldState* s) {
  QvWram* w = s->wram;
  const QvFieldEngine* e = QvFieldEngineGet();
  const bool trace = QvEnvOn(&g_drainSw);
  if (trace) {
    printf("drainq loc %03X q[", unsigned(QvWramRead16(w, 0x7E0100)) & 0x1FF);
    DrainQueuePrint(w);
  }
  int visits = 0;
  visits = g_hooks.uploadRun(g_hooks.user, w, e->rom, e->romLen, -1);
  if (trace) {
    printf(" visits %d -> [", visits);
    DrainQueuePrint(w);
    DrainRangesPrint(w);
    printf("\n");
  }
  g_hooks.oamBuild(g_hooks.user, w, nullptr);
}

static void TileTransferStep(QvFieldState* s) {
  if (g_hooks.tileTransferStep) g_hooks.tileTransferStep(g_hooks.user, s);
  else QvFieldTileTransferStep(s);
}

static void LayerRefreshStep(QvFieldState* s) {
  if (g_hooks.layerRefreshStep) g_hooks.layerRefreshStep(g_hooks.user, s);
  else QvFieldLayerRefreshStep(s);
}

static void CaptionStep(QvWram* w) {
  const QvFieldEngine* e = QvFieldEngineGet();
  QvFieldCaptionStep(w, e->rom, e->romLen);
}

// Step 16: the transition modes of $0139. Returns true when the tick ends.
static bool Transitions(QvFieldState* s) {
  QvWram* w = s->wram;
  const QvFieldTickHooks& h = g_hooks;
  const uint8_t t = Ram(w, 0x7E0139);
  // Starts the iris and ends the tick with the frame held, so no script runs in it.
  if (t == 12) {
    h.changeIrisStart(h.user, s);
    s->frameHeld = 1;
    return true;
  }
  // scenePending is set below, so the layer is rebuilt and the scene asked for once, however many
  // ticks $0139 stays at 11 while the request is pending.
  if (t == 11 && !s->scenePending) {
    h.layerRebuild(h.user, w, 0);
    h.layerOriginReset(h.user, s, 0);
    h.tilemapUpload(h.user, w, 0x7E1D7C);
    QvWramWrite8(w, 0x7E0146, 1);
    s->sceneNumber = 0x85;
    s->scenePending = 1;
  }
  h.transitionStep(h.user, s, t);
  CaptionStep(w);
  return false;
}

// Step 14: the exit, brightness and colour fades. Returns true when the tick
// ends (the exit is latched).
static bool Fades(QvFieldState* s, uint8_t b) {
  // Handles three independent fades in turn, and more than one can run in a tick. The byte b
  // belongs to the exit fade only; the other two read their bits from $0118.
  QvWram* w = s->wram;
  if (b & 0x80) {
    const uint8_t c = Ram(w, 0x7E0119);
    // The count in $0119 is used up before the exit is latched: from 3, three ticks set brightness
    // 2, 1 and 0, and the fourth latches. A count with bit 7 set latches at once.
    if (c == 0 || (c & 0x80)) {
      QvFieldExitLatch(s);
      return true;
    }
    QvWramWrite8(w, 0x7E0119, c - 1u);
    s->brightness = (c - 1) & 15;
  }
  const uint8_t fade = Ram(w, 0x7E0118);
  if (fade & 0x02) {
    const int c = Ram(w, 0x7E0119) & 15;
    s->brightness = c;
    const int target = Ram(w, 0x7E011B);
    if (c == target) {
      QvWramWrite8(w, 0x7E0118, Ram(w, 0x7E0118) & ~0x02u);
    } else if (const uint8_t delay = Ram(w, 0x7E011D)) {
      // The delay is waited out between steps: with 2 in $011C, brightness changes on every third
      // tick.
      QvWramWrite8(w, 0x7E011D, delay - 1u);
    } else {
      QvWramWrite8(w, 0x7E011D, Ram(w, 0x7E011C));
      if (c < target) {
        s->brightness = c + 1;
      } else {
        s->brightness = c - 1;
        // Reaching 0 ends the fade in this same tick. Any other target is noticed one tick later,
        // when the count is found equal to it.
        if (s->brightness == 0) QvWramWrite8(w, 0x7E0118, Ram(w, 0x7E0118) & ~0x02u);
      }
      QvWramWrite8(w, 0x7E0119, uint32_t(s->brightness));
    }
  }
  if (Ram(w, 0x7E0118) & 0x08) {
    const uint8_t c = Ram(w, 0x7E0121), t = Ram(w, 0x7E0122);
    if (c == t) {
      QvWramWrite8(w, 0x7E0118, Ram(w, 0x7E0118) & ~0x08u);
    } else if (const uint8_t delay = Ram(w, 0x7E0124)) {
      QvWramWrite8(w, 0x7E0124, delay - 1u);
    } else {
      QvWramWrite8(w, 0x7E0124, Ram(w, 0x7E0123));
      // Moves one step toward the target from either side, with the same delay scheme as the
      // brightness fade. The bit is cleared on the tick after the target is reached.
      QvWramWrite8(w, 0x7E0121, c < t ? c + 1u : c - 1u);
    }
  }
  return false;
}

// The lead control state once the lead has passed its player-control op:
// 1 at player control, 0 when the host redirected its movement.
static void LeadControlNote(const QvFieldState* s) {
  const QvFieldEngine* e = QvFieldEngineGet();
  const int lead = s->leadIndex;
  if (lead < 0 || lead >= kQvFieldObjectMax || !e->ranControlOp[lead]) return;
  // With both notes set, control wins. With neither, the state is left as it was, which is -1 at
  // the start of a run.
  if (e->notes.atControl) g_values.leadControl = 1;
  else if (e->notes.redirected) g_values.leadControl = 0;
}

void QvFieldTick(QvFieldState* s) {
  if (!s || !s->wram) return;
  QvFieldEngine* e = QvFieldEngineGet();
  QvWram* w = s->wram;
  const QvFieldTickHooks& h = g_hooks;

  // An exit request freezes everything, the tick counter included. A latched exit still counts
  // ticks but does nothing else.
  if (s->exitRequest) return;
  if (s->exitLatched) {
    e->tick++;
    return;
  }
  const int p = QvFieldPhase(s);
  // Read before a pending clear empties $0146, so the frame that clears the hold still skips the
  // queue flush further down.
  const bool hold = QvFieldHoldCodeTest(Ram(w, 0x7E0146));
  if (s->holdClearPending) {
    s->holdClearPending = 0;
    QvWramWrite8(w, 0x7E0146, 0);
  }
  QvFieldBlockUpload(w);

  bool input = false;
  // Phases 0 and 1 take input and fades; 0 and 4 run dialogue and transitions. Phase 3 ends early,
  // after the layer refresh.
  if (p == 1) {
    QvWramWrite8(w, 0x7E0117, Ram(w, 0x7E0117) & 0xDFu);
    QvWramWrite8(w, 0x7E0138, 1);
    s->phaseState = 1;
    input = true;
  } else if (p == 2) {
    s->phaseState = 1;
  } else if (p == 0) {
    input = true;
  }
  const bool normal = p == 0 || p == 4;
  // Taken before the holds are counted down below. The tick in which a sound hold runs out
  // therefore still counts as busy, and takes no input, fades or transitions.
  const bool busy = s->lateLineHold || s->soundHoldFrames > 0 || QvFieldTransitionActive(s);

  if (!s->suspended) {
    if (input && !busy) QvWramWrite8(w, 0x7E0151, Ram(w, 0x7E0151) | Ram(w, 0x7E00F0));
    if (normal && !busy) h.dialogueStep(h.user, s);
  }
  e->tick++;
  g_values.opFFDim = 0;

  s->frameHeld = 0;
  bool resume = false;
  if (s->lateLineHold) {
    s->lateLineHold = 0;
    s->frameHeld = 1;
  } else if (s->soundHoldFrames > 0) {
    // A hold of 3 gives two held ticks and resumes in the third; a hold of 1 resumes in the very
    // next tick.
    if (--s->soundHoldFrames > 0) {
      s->frameHeld = 1;
    } else {
      s->soundLine = s->soundSavedLine;
      resume = true;
      s->lateLineHold = !QvFieldNmiHold() && s->soundSavedLine >= 164 ? 1 : 0;
      // While parked, the object's position pointed at the sound op itself; this puts back the
      // place it had reached after that op. A saved index of 0 means that no run was parked.
      if (s->soundResumeIndex > 0 && s->resumeObject >= 0 && s->resumeObject < kQvFieldObjectMax)
        s->vm[s->resumeObject].ip = s->resumeIp;
    }
  } else {
    s->soundLine = s->suspended ? 228 : 12;
  }
  s->soundPosted = 0;
  s->soundNmis = 0;

  const bool legs = QvFieldFrameLegs();
  if (legs && !hold) {
    h.vramQueueFlush(h.user, w);
  }
  if (p == 3) {
    LayerRefreshStep(s);
    return;
  }
  // Left out when a run resumes, since the tick that began the run has already updated the camera.
  if (!s->frameHeld && !resume && !QvFieldTransitionActive(s)) {
    h.cameraUpdate(h.user, s);
  }
  // A latched freeze byte replaces the live $0117 for one tick, then the latch is dropped.
  const uint8_t b = s->freezeLatched ? s->freezeByte : Ram(w, 0x7E0117);
  s->freezeLatched = 0;
  if (!busy && !s->suspended && input && Fades(s, b)) return;

  const int iris = h.changeIrisStep(h.user, s);
  if (iris == 0) {
    s->frameHeld = 1;
    return;
  }
  if (iris == 1) CaptionStep(w);
  if (normal && !busy && !s->suspended && Transitions(s)) return;
  // Held frames leave here. The iris step has been made, but no script, movement or sprite work
  // follows.
  if (s->frameHeld) return;

  uint8_t eligible[kQvFieldObjectMax];
  uint8_t order[kQvFieldObjectMax];
  int32_t count = 0;
  // The saved order is used because building a new one would step the objects' countdowns a second
  // time within the same run.
  if (resume) {
    memcpy(eligible, s->resumeEligible, sizeof eligible);
    memcpy(order, s->resumeOrder, sizeof order);
    count = s->resumeCount < 0 ? 0 : s->resumeCount > kQvFieldObjectMax ? kQvFieldObjectMax : s->resumeCount;
  } else {
    RunOrderBuild(s, eligible, order, &count);
  }
  VmTrace(s, eligible);

  int32_t first = 0;
  // These notes describe one whole run, so a resumed run keeps what the objects before the stop
  // have left in them.
  if (!resume) {
    g_values.leadControl = -1;
    memset(e->ranControlOp, 0, sizeof e->ranControlOp);
    memset(g_values.newlyAtB0, 0, sizeof g_values.newlyAtB0);
    memset(g_values.followerFlags, 0, sizeof g_values.followerFlags);
    h.followReset(h.user, s);
  } else {
    first = s->soundResumeIndex < 0 ? 0 : s->soundResumeIndex;
  }
  for (int32_t i = first; i < count; i++) {
    const int n = order[i];
    // The object count is read again each time, since the order may come from an earlier tick and
    // name objects beyond it.
    if (n >= s->objectCount) continue;
    QvVmObject& v = s->vm[n];
    if (v.ip < 0) continue;
    QvVmTurn(s, n);
    // Marks an object that has come to rest on op 0xB0 in this turn without having run its control
    // op.
    g_values.newlyAtB0[n] = !e->ranControlOp[n] && OpAt(s, v.ip) == 0xB0 ? 1 : 0;
    // The lead's own follower step already sees it pass its control op.
    if (n == s->leadIndex) LeadControlNote(s);
    h.followStep(h.user, s, n);
    const uint32_t o2 = 2 * uint32_t(n);
    QvWramWrite16(w, 0x7E1180 + o2, (uint32_t(QvVmObjResumePos(&v)) + s->tableSize) & 0xFFFF);
    // Leaves at once, so the remaining objects get no turn and nothing after the scripts is done.
    if (s->exitRequest || (e->runAhead && e->runAheadPosted)) return;
    if (s->soundPosted) {
      s->soundPosted = 0;
      if (s->soundNmis > 0) {
        s->soundHoldFrames = s->soundNmis;
        // Saves the next place in the order, so the resumed run goes on after this object and does
        // not give it a second turn.
        s->soundResumeIndex = i + 1;
        s->soundSavedLine = s->soundLine;
        s->resumeObject = n;
        s->resumeCount = count;
        memcpy(s->resumeEligible, eligible, sizeof eligible);
        memcpy(s->resumeOrder, order, sizeof order);
        s->resumeIp = v.ip;
        // resumeIp must be saved before this line overwrites the position. During the hold both
        // the object and its word at $1180 show the sound op.
        v.ip = s->soundOpAt;
        QvWramWrite16(w, 0x7E1180 + o2, (uint32_t(s->soundOpAt) + s->tableSize) & 0xFFFF);
        s->frameHeld = 1;
        return;
      }
      // The sound cost no NMI, so the run goes on, but a late line makes the next tick a held one.
      if (!QvFieldNmiHold() && s->soundLine >= 164) s->lateLineHold = 1;
    }
  }
  // A run-ahead wants only the effect of the scripts, so movement, palettes and uploads are left
  // out.
  if (e->runAhead) return;
  // Cleared near the top of the tick, so a set flag comes from this tick's scripts. The frame then
  // gets its palette step and nothing else.
  if (g_values.opFFDim) {
    QvFieldPalAnimStep(s);
    return;
  }

  // The lead's state at player control, as the run left it.
  LeadControlNote(s);
  QvFieldLeadNoteApply(s, 0);
  h.followFrame(h.user, s);
  QvFieldLeadNoteApply(s, 1);
  // A note that neither pass used is dropped here, so it cannot be applied later.
  e->notes.placePending = 0;

  OnScreenTest(s);
  // The traced object, looked up once a tick rather than once an object.
  const long mvNamed = QvEnvLong(&g_mvTraceSw, -1);
  // At most 64 objects: every byte the loops name lies in the image.
  const int objects = s->objectCount < kQvFieldObjectMax ? s->objectCount : kQvFieldObjectMax;
  for (int n = 0; n < objects; n++) {
    // Needs a move task, frames left, and an object that is either placed or forced to move.
    const bool moving = s->moveTask[n] && s->moveCycles[n] > 0 && (s->objects[n].placed || g_values.forcedMove[n]);
    const bool integrated = moving && s->mode[n] != 7 && s->mode[n] != 8;
    MvTrace(s, n, integrated, mvNamed);
    if (integrated) Integrate(s, n);
  }
  // The positions' game words, straight into their tables ($1800/$1880+2n).
  for (int n = 0; n < objects; n++) {
    if (!s->objects[n].placed && !g_values.forcedMove[n]) continue;
    QvPutLe16(w->bytes + 0x1800 + 2 * n, uint16_t(Trunc16(s->posX[n])));
    QvPutLe16(w->bytes + 0x1880 + 2 * n, uint16_t(Trunc16(s->posY[n])));
    // The words went in past QvWramWrite16, so each write is reported by hand.
    QvWramWritten(0x7E1800 + 2 * uint32_t(n), 2);
    QvWramWritten(0x7E1880 + 2 * uint32_t(n), 2);
  }
  RaceTrace(s);
  PalCycles(s);
  QvFieldHdmaFlip(w);
  QvFieldPalAnimStep(s);
  // Must follow the loop above, whose position words it reads, and come before the relinking and
  // uploads, which use the flags and lists it leaves.
  ShowHide(s, legs);
  if (legs) {
    PartyRelink(s);
    Uploads(s);
  }
  TileTransferStep(s);
}
