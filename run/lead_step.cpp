/*
 * Moves the lead through one field frame and leaves the outcome in the run record. Outside
 * battles, Walk samples the pad, picks at most one of four kinds of step from the control, busy,
 * menu-fade and input-gate flags, then hands the camera its offsets and records the positions
 * before and after. The idle roll follows because it reads the walk direction and held flag Walk
 * has just set, and the exit tiles come last. Walk only reads the gate flags in run->lead, so they
 * must be filled before this runs.
 */
#include "run/lead_step.h"

#include <cstdlib>
#include <initializer_list>

#include "base/env_switch.h"
#include "base/note.h"
#include "field/field_camera.h"
#include "field/field_scene.h"
#include "field/field_state.h"
#include "field/field_tick.h"
#include "field/host_field.h"
#include "field/host_notes.h"
#include "field/host_objects.h"
#include "field/host_requests.h"
#include "field/object_access.h"
#include "field/pad_word.h"
#include "field/sprite_anim.h"
#include "field/tile_probes.h"
#include "field/vm.h"
#include "field/wram.h"
#include "run/exit_tiles.h"
#include "run/frame_loop.h"
#include "run/run_record.h"
#include "run/text_box_host.h"

static QvEnvSwitch g_swDriveDbg{"QV_DRIVEDBG"};

// The animation step needs the ROM's arm tables, which lie past the first bank.
static constexpr int32_t kAnimRomMin = 0x10000;
static constexpr int32_t kIdleMax = 32767;
// With the low-seven-bits test in QvRunLeadIdle, the first roll comes at 767, which is 6 * 128 -
// 1.
static constexpr int32_t kIdleFirst = 766;  // the counter must be above it

// The field's bytes, 0 (and writes dropped) without a location.
static uint8_t Ram(const QvWram* w, uint32_t addr) { return w ? QvWramRead8(w, addr) : 0; }
static uint16_t Ram16(const QvWram* w, uint32_t addr) { return w ? QvWramRead16(w, addr) : 0; }
static void Poke(QvWram* w, uint32_t addr, uint8_t v) {
  if (w) QvWramWrite8(w, addr, v);
}

// Bit 0 is right, bit 1 left, bit 2 down and bit 3 up: 5 gives (1,1) and 9 gives (1,-1). Opposite
// directions held together cancel the whole pad, so 7 gives (0,0) although down is held as well.
void QvRunPadDirection(uint8_t bits, int32_t* dx, int32_t* dy) {
  static const int8_t kDx[16] = {0, 1, -1, 0, 0, 1, -1, 0, 0, 1, -1, 0, 0, 0, 0, 0};
  static const int8_t kDy[16] = {0, 0, 0, 0, 1, 1, 1, 0, -1, -1, -1, 0, 0, 0, 0, 0};
  if (dx) *dx = kDx[bits & 15];
  if (dy) *dy = kDy[bits & 15];
}

// Starts the step afresh from the position now in the run. Taking the current place count keeps
// the next PadWalk from seeing earlier placements as new and replacing that position with the
// object's words.
void QvRunLeadStepReset(QvRun* run) {
  if (!run) return;
  QvRunLeadState& l = run->lead;
  l.padDx = l.padDy = l.padRun = 0;
  l.walkDx = l.walkDy = l.walkRun = 0;
  l.stepResult = 0;
  l.cameraX = l.cameraY = 0;
  l.beforeX = l.afterX = run->leadX;
  l.beforeY = l.afterY = run->leadY;
  l.placeCountSeen = QvFieldLeadPlaceCount();
}

static int ChoiceOpen(const QvRun* run) { return run->textBox.open && run->textBox.choice; }

// The lead's position from its object words (1/16 pixel).
static void PositionFromWords(QvRun* run, const QvWram* w, int n) {
  // Each object has one 16-bit word per axis. Object 3 has its X at $7E1806, and a word of 2056
  // there means 128.5 pixels.
  const uint32_t o = 2 * uint32_t(n);
  run->leadX = Ram16(w, 0x7E1800 + o) / 16.0;
  run->leadY = Ram16(w, 0x7E1880 + o) / 16.0;
}

// What the walk routine left of its step in the private image, for the
// field's own readers: $1D2C-$1D2D and $1D32-$1D34.
static void WalkBytesCopy(QvWram* w) {
  const QvWram* p = QvFieldLeadStepImage();
  if (!p || !w) return;
  for (uint32_t a : {0x7E1D2Cu, 0x7E1D2Du, 0x7E1D32u, 0x7E1D33u, 0x7E1D34u}) Poke(w, a, QvWramRead8(p, a));
}

// Steps through x and y in place, so the caller decides whether the lead's own position or a copy
// moves. The offsets and result go to the lead record, where Walk's camera call and the drive
// trace read them.
static int Step(QvRun* run, QvFieldState* s, int n, double* x, double* y, int dx, int dy, int running, int commit) {
  int layer = 0, vx = 0, vy = 0;
  const int moved = QvFieldLeadStep(&run->scene, s, n, &layer, x, y, dx, dy, running, commit, &vx, &vy);
  run->lead.cameraX = vx;
  run->lead.cameraY = vy;
  run->lead.stepResult = moved;
  return moved;
}

// C0/9E84: the lead's facing from its walk. The animation step turns it by
// the walk bytes; while the lead waits at a player-control op the step's
// animation bytes are the op's, so they are kept around the step.
static void FacingArm(QvRun* run, QvFieldState* s, QvWram* w, int n) {
  const QvFieldEngine* e = QvFieldEngineGet();
  if (!e->rom || e->romLen <= kAnimRomMin) {
    if (!run->lead.noRomSaid) {
      // Noted once in a run. The return leaves leadStepFacing as it was, so PadWalk goes on using
      // the last facing.
      run->lead.noRomSaid = 1;
      QvNote("[lead] no ROM image: C0/9E84's facing arm cannot run -- the lead's facing will hold\n");
    }
    return;
  }
  const uint32_t o = 2 * uint32_t(n);
  run->leadStepFacing = Ram(w, 0x7E1600 + o) & 3;
  if (QvFieldObjPlayerControlled(s, n)) {
    // The facing byte at $7E1600 + o is left out of this list on purpose: the turn made by the
    // animation step must outlast the restore, and it is read back at the end.
    const uint32_t kept[] = {0x7E1680 + o, 0x7E1681 + o, 0x7E1601 + o, 0x7E0158, 0x7E0159, 0x7E01F8, 0x7E011F, 0x7E0162};
    uint8_t saved[sizeof kept / sizeof kept[0]];
    for (size_t k = 0; k < sizeof kept / sizeof kept[0]; k++) saved[k] = Ram(w, kept[k]);
    QvFieldObjAnimStep(w, e->rom, e->romLen, int(o));
    for (size_t k = 0; k < sizeof kept / sizeof kept[0]; k++) Poke(w, kept[k], saved[k]);
    QvFieldHostHoldNote();
  } else {
    QvFieldObjAnimStep(w, e->rom, e->romLen, int(o));
    QvFieldHostWalkNote();
  }
  run->leadStepFacing = Ram(w, 0x7E1600 + o) & 3;
}

static void PadWalk(QvRun* run, QvFieldState* s, QvWram* w, int n) {
  QvRunLeadState& l = run->lead;
  l.walkDx = l.padDx;
  l.walkDy = l.padDy;
  l.walkRun = l.padRun;
  const int32_t stage = run->trans.worldTestStage;
  // The world test walks down in stages 0 and 2 whatever the pad says.
  if (run->cl.worldTest && (stage == 0 || stage == 2)) {
    l.walkDx = 0;
    l.walkDy = 1;
  }
  const int32_t placed = QvFieldLeadPlaceCount();
  // A changed count means the lead was placed since the last walk, so the object's words hold the
  // newer position, unless the command line gave a start X. This must come before oldX and oldY
  // are taken, or the jump would count as a step.
  if (placed != l.placeCountSeen && run->cl.startX < 0) PositionFromWords(run, w, n);
  const double oldX = run->leadX, oldY = run->leadY;
  Step(run, s, n, &run->leadX, &run->leadY, l.walkDx, l.walkDy, l.walkRun, 1);
  WalkBytesCopy(w);
  FacingArm(run, s, w, n);
  // Without a direction the object keeps the facing it has.
  if (l.walkDx || l.walkDy) QvFieldObjFaceSet(s, n, run->leadStepFacing);
  if (run->leadX != oldX || run->leadY != oldY) {
    QvFieldHostLeadPlace(oldX, oldY);
    QvFieldObjPlace(s, n, run->leadX, run->leadY);
  }
  if (run->transition) QvFieldTouchTargetSet(s, -1);
}

// The walk while a function of the lead's object runs, or while the field keeps moving with the
// lead's input shut. It steps a copy and only reports the new position to the host, leaving
// run->leadX and leadY alone. The facing is read from the object's byte without running the
// animation step.
static void BusyWalk(QvRun* run, QvFieldState* s, QvWram* w, int n) {
  QvRunLeadState& l = run->lead;
  l.walkDx = l.padDx;
  l.walkDy = l.padDy;
  l.walkRun = l.padRun;
  QvFieldHostWalkNote();
  double x = run->leadX, y = run->leadY;
  Step(run, s, n, &x, &y, l.walkDx, l.walkDy, l.walkRun, 1);
  WalkBytesCopy(w);
  run->leadStepFacing = Ram(w, 0x7E1600 + 2 * uint32_t(n)) & 3;
  if (x != run->leadX || y != run->leadY) QvFieldHostLeadMove(x, y);
  if (run->transition) QvFieldTouchTargetSet(s, -1);
}

// The step while the script holds control: no pad direction, starting from the object's words.
// When the object isn't waiting at a player-control op, or the lead is redirected, the step moves
// the run's position and places the object. Otherwise it works on a copy and only reports the
// move.
static void ScriptedWalk(QvRun* run, QvFieldState* s, QvWram* w, int n) {
  QvRunLeadState& l = run->lead;
  l.walkDx = l.walkDy = l.walkRun = 0;
  PositionFromWords(run, w, n);
  const bool direct = !QvFieldObjPlayerControlled(s, n) || QvFieldLeadRedirected();
  const double oldX = run->leadX, oldY = run->leadY;
  if (direct) {
    Step(run, s, n, &run->leadX, &run->leadY, 0, 0, 0, 1);
  } else {
    double x = oldX, y = oldY;
    Step(run, s, n, &x, &y, 0, 0, 0, 1);
    if (x != oldX || y != oldY) QvFieldHostLeadMove(x, y);
  }
  WalkBytesCopy(w);
  if (direct && (run->leadX != oldX || run->leadY != oldY)) {
    QvFieldHostLeadPlaceAlways(oldX, oldY);
    QvFieldObjPlace(s, n, run->leadX, run->leadY);
  }
}

// Collision bytes of a tile for the drive trace: 255 outside the map.
static int CollByte(const uint8_t* plane, const QvFieldScene* m, int32_t x, int32_t y) {
  if (!plane || x < 0 || y < 0 || x >= m->collisionWidth || y >= m->collisionHeight) return 255;
  return plane[size_t(y) * size_t(m->collisionWidth) + size_t(x)];
}

// The range is tested before the cast, since truncation would turn -8.0 into tile 0; 40.0 gives
// tile 2.
static int32_t TileOf(double v) { return v >= 0 && v < 65536.0 ? int32_t(v) / 16 : -1; }

static void DriveTrace(QvRun* run, QvFrameLoop* loop, QvFieldState* s, QvWram* w, int n, int gameOver) {
  if (!QvEnvOn(&g_swDriveDbg)) return;
  QvRunLeadState& l = run->lead;
  const int gate = (!loop->battle && !l.leadHeld && !ChoiceOpen(run) && !gameOver) ? 1 : 0;
  const int direction = l.padDx || l.padDy;
  // A held direction prints every frame; otherwise a line appears only when the gate changes.
  if (gate + 1 == l.traceGate && !direction) return;
  l.traceGate = gate + 1;
  const QvFieldScene* m = &run->scene;
  QvNote("drivedbg f%d gate=%d ask=(%d,%d) pObj=%d pos=(%.0f,%.0f) z=%d | battlePhase=%d ctlLocked=%d explore=%d "
         "leadBusy=%d tb=%d choice=%d name=%d atb=%d over=%d | coll shp=%d cw=%d ch=%d\n",
         int(run->frame), gate, int(l.padDx), int(l.padDy), n, l.beforeX, l.beforeY,
         int(Ram(w, 0x7E0155)), int(loop->battle), QvFieldControlFlag(s) ? 0 : 1, int(l.leadInputAllowed),
         int(l.leadBusy), int(run->textBox.open), int(run->textBox.choice), int(QvFieldNamingRequest(s)),
         int((Ram(w, 0x7E2990) >> 6) & 1), gameOver, m->collision ? 1 : 0, int(m->collisionWidth),
         int(m->collisionHeight));
  if (!direction) return;
  const int32_t fx = TileOf(run->lead.beforeX), fy = TileOf(run->lead.beforeY);
  const int32_t sx = fx + l.padDx, sy = fy + l.padDy;
  QvNote("drivedbg      foot(%d,%d) shp=%02X zb=%02X -> step(%d,%d) shp=%02X zb=%02X mv=%02X walkable=%d\n", int(fx),
         int(fy), CollByte(m->collision, m, fx, fy), CollByte(m->collisionB, m, fx, fy), int(sx), int(sy),
         CollByte(m->collision, m, sx, sy), CollByte(m->collisionB, m, sx, sy), unsigned(l.stepResult & 0xFF),
         QvFieldCollWalkable(m, sx, sy));
}

static void LocalTrace(const QvRun* run, const QvFieldState* s) {
  // Looked up every frame: the trace may be switched on while the run goes.
  if (!getenv("QV_LOCALDBG") || !s) return;
  const uint8_t* story = QvFieldStoryMemory(s);
  int32_t x = 0;
  QvFieldObjDrawInfo(s, QvFieldLeadIndex(s), nullptr, nullptr, &x, nullptr, nullptr);
  QvNote("[local] f%-4d $7F020C=%02X leadTile=%02X\n", int(run->frame), story ? unsigned(story[0x0C]) : 0u,
         unsigned(uint32_t(x / 16) & 0xFF));
}

// The walk of one field frame outside battles.
static void Walk(QvRun* run, QvFrameLoop* loop) {
  QvRunLeadState& l = run->lead;
  QvFieldState* s = run->field;
  QvWram* w = QvFieldWram(s);
  const int n = loop->playerObject;
  const int control = QvFieldControlFlag(s) ? 1 : 0;
  const int choice = ChoiceOpen(run);
  const int gameOver = QvRunGameOverPending(run) ? 1 : 0;
  const int fadeHold = loop->menuFadeHold ? 1 : 0;

  l.leadBusy = s ? (QvFieldObjBusy(s, n) ? 1 : 0) : 0;
  l.leadHeld = (!s || !control || l.leadBusy) ? 1 : 0;
  QvFieldHostControlNote((!control || Ram(w, 0x7E0162) != 0) ? 1 : 0);

  l.padDx = l.padDy = l.padRun = 0;
  // The pad words stay zero while input is frozen, a menu fade holds or a choice is open, so the
  // steps below then get no direction.
  if (s && control && !loop->inputFrozen && !fadeHold && !choice) {
    QvRunPadDirection(Ram(w, 0x7E00F9), &l.padDx, &l.padDy);
    l.padRun = (Ram(w, 0x7E00F8) & 0x02) ? 1 : 0;
  }
  l.walkDx = l.walkDy = l.walkRun = 0;
  l.stepResult = 0;
  l.cameraX = l.cameraY = 0;

  l.beforeX = run->leadX;
  l.beforeY = run->leadY;
  // Clears what the last step left, so a frame without a step doesn't show the old walk bytes to
  // their readers. A held field keeps them.
  if (!QvFieldHoldActive(s)) {
    Poke(w, 0x7E1D32, 0);
    Poke(w, 0x7E1D33, 0);
  }
  l.stepCountBefore = QvFieldLeadStepCount();

  const int lead = l.leadInputAllowed;
  const int moving = lead || l.keepMoving;
  if (s) {
    // The four conditions exclude one another, and an open choice or a pending game over stops
    // them all. The first needs control, an idle lead and open input; the last needs control taken
    // away and $7E0120 set.
    if (!l.leadHeld && !choice && !gameOver && !fadeHold && lead) {
      PadWalk(run, s, w, n);
    } else if (fadeHold && control && !choice && !gameOver && moving) {
      l.walkDx = l.padDx;
      l.walkDy = l.padDy;
      l.walkRun = l.padRun;
      // The pad was left at zero above while the fade holds, so this steps a copy in no direction
      // with commit 0. Only the camera offsets and the step result are refreshed; the lead stays
      // where it is.
      double x = run->leadX, y = run->leadY;
      Step(run, s, n, &x, &y, l.walkDx, l.walkDy, l.walkRun, 0);
    } else if (control && !choice && !gameOver && (l.leadBusy || (!lead && l.keepMoving)) && !fadeHold) {
      BusyWalk(run, s, w, n);
    } else if (!control && Ram(w, 0x7E0120) != 0 && !choice && !gameOver && !fadeHold && lead) {
      ScriptedWalk(run, s, w, n);
    }
  }
  // Read after the step, so a placement made during this walk isn't taken for a new one by the
  // next PadWalk.
  l.placeCountSeen = QvFieldLeadPlaceCount();
  l.stepCountAfter = QvFieldLeadStepCount();
  // A frame that could have moved but committed no step drops the touch target instead of keeping
  // an earlier one.
  if (moving && l.stepCountAfter == l.stepCountBefore) QvFieldTouchTargetSet(s, -1);

  QvFieldCameraParams(s, l.cameraX, l.cameraY, int32_t(l.beforeX), int32_t(l.beforeY), 1);

  // While the lead is held its object may be moved by others, so position and facing are taken
  // back from the object. A hidden lead keeps its last values.
  if (s && l.leadHeld && QvFieldObjCount(s) > 1) {
    int visible = 0;
    int32_t facing = 0;
    QvFieldObjDrawInfo(s, n, &visible, nullptr, nullptr, nullptr, &facing);
    if (visible) {
      PositionFromWords(run, w, n);
      run->leadStepFacing = facing & 3;
      run->leadFacing = Ram(w, 0x7E0155) & 3;
    }
  }
  l.afterX = run->leadX;
  l.afterY = run->leadY;
  DriveTrace(run, loop, s, w, n, gameOver);
  LocalTrace(run, s);
}

void QvRunLeadIdle(QvRun* run, QvFrameLoop* loop) {
  if (!run || !loop) return;
  QvRunLeadState& l = run->lead;
  // Advanced on every call, also when the counter is reset below, so a roll depends on all frames
  // passed and not just the idle ones.
  run->idleSeed = run->idleSeed * 1103515245u + 12345u;
  if (loop->battle || l.leadHeld || run->textBox.open || l.walkDx || l.walkDy || run->transition) {
    l.idleCounter = 0;
    l.idlePose = 0;
  } else {
    // Rolled only as the counter grows: at the cap its low bits stay ones,
    // and a roll every frame would flicker the pose.
    if (l.idleCounter < kIdleMax) {
      l.idleCounter++;
      // Rolls at 767, 895 and so on every 128 frames, with 8 chances in 256 of the pose, which
      // then holds until the next roll or a reset. The cap 32,767 also ends in seven ones, so the
      // last roll falls there and its result stays.
      if (l.idleCounter > kIdleFirst && (l.idleCounter & 0x7F) == 0x7F)
        l.idlePose = ((run->idleSeed >> 16) & 0xFF) < 8 ? 1 : 0;
    }
  }
  // What the sprite drawing reads of the lead's walk.
  run->hostIdle = l.idlePose;
  run->hostWalking = (l.walkDx || l.walkDy) ? 1 : 0;
  // The run flag alone is not enough: without a direction this stays 0.
  run->hostRunning = run->hostWalking && l.walkRun ? 1 : 0;
}

void QvRunLeadStepTestReset() { QvEnvForget(&g_swDriveDbg); }

void QvRunLeadStep(QvRun* run, QvFrameLoop* loop) {
  if (!run || !loop) return;
  if (!loop->battle) Walk(run, loop);
  QvRunLeadIdle(run, loop);
  QvRunExitTiles(run, loop);
}
