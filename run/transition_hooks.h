// The families the transition machine calls that are not built yet: the cost
// model of loads, the overworld, the menus' window style and the audio host.
// Each slot may be null: the machine then says "[run] NOT PORTED: ..." once
// and takes the neutral fallback named beside the slot.
#pragma once

#include <cstdint>

struct QvAssetContainer;
struct QvCostParts;
struct QvFrameLoop;
struct QvRun;
struct QvRunLocCostParts;
struct QvWram;

struct QvRunTransitionHooks {
  void* user;

  // ---- Cost model of loads ----
  // QvCostLoadFrames: the pending load's cost as black frames (count, budget
  // and its frames, fade-in start frame, skip-ramp flag), the next state, and
  // the load request cleared. Null: the cost model counts them
  // (QvRunLoadFrames).
  void (*costLoadFrames)(void* user, QvRun* run, QvFrameLoop* loop);
  // QvCostLocLoad: master cycles of a location load, -1 unknown (null: the
  // cost model's QvCostLocLoad on the image).
  int32_t (*costLocLoad)(void* user, const uint8_t* rom, int32_t len, QvWram* w, int32_t location,
                         QvRunLocCostParts* parts);
  // QvCostOpBase: an opcode's base master cycles (null: 0).
  int32_t (*costOpBase)(void* user, int32_t opcode, int32_t flag, int32_t argument);
  // QvCostLineCycles: master cycles past line 12 of a wait position (line in
  // bits 0-9, frames above) (null: the cost model's QvCostLineCycles).
  int32_t (*costLineCycles)(void* user, int32_t position);

  // ---- Overworld (the world record is the overworld's own) ----
  // worldInit: builds the record of world 0-7; 0 when its data is missing
  // (null: the run's own record is built, and entered by an empty worldEnter).
  int32_t (*worldInit)(void* user, const QvAssetContainer* c, int32_t world);
  void (*worldEnter)(void* user, int32_t x, int32_t y);
  void (*worldSetRom)(void* user, const uint8_t* rom, int32_t len);
  void (*worldSetFarHook)(void* user);
  int32_t (*worldSeedBoot)(void* user);
  void (*worldObjectsRestore)(void* user);
  // QvWorldTilemapBuild around the intro camera.
  void (*worldTilemapBuild)(void* user);
  // The ring record's eight bytes for $00E3-$00EA (null: nothing is copied).
  int32_t (*worldRingBytes)(void* user, uint8_t out[8]);
  // The overworld frame's entry: its count of frames since the entry back
  // to 0, and whether the intro runs (null: QvRunWorldFrameEntered).
  void (*worldEntered)(void* user, QvRun* run, int32_t intro);

  // ---- Menus ----
  void (*menuWindowStyleLoad)(void* user, QvWram* w);

  // ---- Audio host (only called with run->audioHost set; null: the host's own) ----
  uint32_t (*audioApuCycles)(void* user, void* host);
  void (*audioRunMaster)(void* user, void* host, int32_t cycles);
  void (*audioRunTo)(void* user, void* host, uint32_t apuCycle);
  void (*audioSetCallMode)(void* user, void* host, int32_t mode);
  int32_t (*audioLastCallCycles)(void* user, void* host);
  // The audio output service's pending wait kind (0-6), cleared once the load
  // has run its wait (null: the service's own).
  int32_t (*audioHeldKind)(void* user);
  void (*audioHeldKindClear)(void* user);
  // The scan line of the sound post in progress, -1 otherwise.
  void (*audioPostLineSet)(void* user, int32_t line);
};

// Copies the slots (null clears them) and lets each fallback speak again.
void QvRunTransitionHooksSet(const QvRunTransitionHooks* hooks);
const QvRunTransitionHooks* QvRunTransitionHooksGet();

// A load that holds no black frame: a world shows at once at full brightness,
// a location fades in from the game's own picture.
void QvRunLoadUnblanked(QvRun* run, QvFrameLoop* loop, int world);

// No black frame at all (what a test's cost slot may build on):
// no black frame, a location on to the game's fade-in (state 2, the loop's
// game-fade-in and fade-in-started flags), a world to idle at brightness 15,
// the load request cleared.
void QvRunCostLoadFramesNone(QvRun* run, QvFrameLoop* loop);

// The machine's calls through the slots, each with its fallback.
void QvRunCostLoadFrames(QvRun* run, QvFrameLoop* loop);
// An empty slot prices the load with the cost model; its breakdown goes to
// model (may be null).
int32_t QvRunCostLocLoad(const uint8_t* rom, int32_t len, QvWram* w, int32_t location, QvRunLocCostParts* parts,
                         QvCostParts* model);
int32_t QvRunCostOpBase(int32_t opcode, int32_t flag, int32_t argument);
int32_t QvRunCostLineCycles(int32_t position);
// The world steps fall back on the run's world record and the world
// module's own routines.
int32_t QvRunWorldInit(QvRun* run, const QvAssetContainer* c, int32_t world);
void QvRunWorldEnter(QvRun* run, int32_t x, int32_t y);
void QvRunWorldSetRom(const uint8_t* rom, int32_t len);
void QvRunWorldSetFarHook();
int32_t QvRunWorldSeedBoot();
void QvRunWorldObjectsRestore(QvRun* run);
void QvRunWorldTilemapBuild(QvRun* run);
int32_t QvRunWorldRingBytes(QvRun* run, uint8_t out[8]);
void QvRunWorldEntered(QvRun* run, int32_t intro);
void QvRunMenuWindowStyleLoad(QvWram* w);
// The audio calls do nothing for a null host.
uint32_t QvRunAudioApuCycles(void* host);
void QvRunAudioRunMaster(void* host, int32_t cycles);
void QvRunAudioRunTo(void* host, uint32_t apuCycle);
void QvRunAudioSetCallMode(void* host, int32_t mode);
int32_t QvRunAudioLastCallCycles(void* host);
int32_t QvRunAudioHeldKind();
void QvRunAudioHeldKindClear();
void QvRunAudioPostLineSet(int32_t line);

// Test-only: clears the slots and lets every fallback speak again.
void QvRunTransitionHooksTestReset();
