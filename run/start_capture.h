// The first state of a run when it does not begin at the location's own
// start: the start flag block from a flag file, a work-RAM capture, the
// battle and menu tests' capture or a saved field state; the new-game marker,
// the fresh power-on and the battery save's boot scan; then, once the start
// location has loaded, the lead's placement and the seeding of the field's
// work RAM; and the entry into the overworld of a capture taken there.
#pragma once

#include <cstdint>

struct QvRun;

inline constexpr int32_t kQvRunFreshScene = 433;     // "--scene 433" alone: a power-on
inline constexpr int32_t kQvRunFreshFrameBias = -91;
inline constexpr uint16_t kQvRunWorldCaptureFirst = 0x01F0;  // $0100 at or above: on the overworld

// The capture file's work RAM: a zero-filled 131,072-byte image holding the
// first bytes of its "RAM" block (malloc'd; the caller frees it), or null.
uint8_t* QvRunSnapshotRam(const char* path);
// The same over a file already read: the block's bytes and their count
// (at most 131,072), or null.
const uint8_t* QvRunSnapshotRamFind(const uint8_t* file, int64_t size, int32_t* length);

// Families not built yet. A null slot says "NOT PORTED" once and takes the
// fallback named beside it.
struct QvStartCaptureHooks {
  void* user;
  // The battery save's boot scan (C2/8D6A) over the save image and the work
  // RAM: the byte it leaves at $7F:0061 (2 a valid slot, 0 a blank cart).
  // Null: the menus' QvSaveBootScan over QvSramGet's image.
  int32_t (*bootScan)(void* user, QvRun* run);
  // The location's window colours, opened chests, tile maps into video
  // memory, sprite slots and (without a restore) the palette sweep. Null:
  // the field's own.
  void (*locationSetup)(void* user, QvRun* run, int restored);
  // worldInit and the entry at the capture's own position, with the kept work
  // RAM restored: 1 when the world was built and entered; the outs get the
  // entry and the camera. Null: 0.
  int (*worldEnter)(void* user, QvRun* run, int32_t world, const uint8_t* keptWram, int32_t* x, int32_t* y,
                    int32_t* cameraX, int32_t* cameraY);
};
void QvStartCaptureHooksSet(const QvStartCaptureHooks* hooks);

// Start flags and captures, before the asset container opens.
void QvRunStartFlags(QvRun* run);
// The lead's start and the seeding, after the start location has loaded.
void QvRunLeadStart(QvRun* run);
// The world capture, after the sound start-up. The field scene is released
// only once the world has been entered.
void QvRunWorldCapture(QvRun* run);

// The run began as a fresh power-on: the battery save is not read from its file.
int QvRunFreshStart();
// The run's field work RAM came from a capture; a saved field state was restored.
int QvRunSeeded();
int QvRunRestored();

void QvRunStartCaptureTestReset();
