// Leaving a location: the exit staged from the ROM's exit table when the lead
// steps on an exit, the fetch of the exit the frame tick latched, the script
// requests the host takes, and the commit into the run driver's pending load
// (a location, or the overworld).
//
// Trace lines go to standard output: "exitstage:" and "exitcommit:" with
// QV_EXITDBG (read once), "loctrace:" with QV_LOCTRACE (looked up at each
// fetch), "changeloc:" and "overworld entry:" in the driver's test modes.
#pragma once

#include <cstdint>

#include "field/run_words.h"
#include "field/vm_requests.h"  // QvFieldNativeJumpRequested

struct QvFieldState;
struct QvWram;

inline constexpr int32_t kQvExitTable = 0x250000;     // 512 16-bit pointers, relative to the table
inline constexpr int32_t kQvExitTableEnd = 0x250400;  // the ROM must reach past the pointers
inline constexpr int32_t kQvExitRecordSize = 7;
inline constexpr int32_t kQvWorldExitFirst = 0x1F0;   // locations from here enter world n - $1F0
// The new-game intro's overworld entry, pixels.
inline constexpr int32_t kQvNewGameIntroX = 568;
inline constexpr int32_t kQvNewGameIntroY = 564;

// Services of the overworld, the cost model and the cut-scene code that the
// exits and the gate warp call. Every slot may be null; the fallback named
// here is taken and said once ("NOT PORTED").
struct QvFieldExitHooks {
  void* user;
  // Marks the world map for a full refill before a world load (null: nothing
  // to mark).
  void (*worldDirtyFill)(void* user);
  // Loads world n into the driver's world record; nonzero on success (null:
  // the load fails, nothing is committed and the field goes on).
  int (*worldInit)(void* user, QvFieldRunWords* run, int32_t world);
  // Nonzero when the run was seeded into the overworld (null: it was not).
  int (*worldSeedBoot)(void* user);
  // The cost signature line (label, frame, value) (null: none is printed).
  void (*costSigPrint)(void* user, const char* label, uint32_t frame, int32_t value);
  // The picture unit's state for a native program: video memory words at 0,
  // colour memory from byte kQvSeqPicCgram (null slot or result: the native
  // program does not take over).
  uint8_t* (*seqPicOpen)(void* user);
  // Starts the native gate-warp program on a 128 KB work-RAM copy; 0 when it
  // takes over the frames, with its host record in *host (null: it does not).
  int (*gateWarpInit)(void* user, void** host, uint8_t* wramCopy, int32_t scene, uint8_t* picture,
                      const uint8_t* rom, int32_t romLen);
  // Clears the field's op $FF special request when the counted warp ends
  // (null: the run's field state has it cleared).
  void (*opFFSpecialClear)(void* user, QvFieldRunWords* run);
};
inline constexpr int32_t kQvSeqPicCgram = 0x10000;

// Copies the slots (null clears them) and lets each fallback be said again.
void QvFieldExitHooksSet(const QvFieldExitHooks* hooks);
const QvFieldExitHooks* QvFieldExitHooksGet();
// Says a fallback's note once (until the hooks are set again or the test
// reset); which: one of the kQvExitSaid bits.
void QvFieldExitNotPorted(uint32_t which, const char* text);
enum : uint32_t {
  kQvExitSaidWorldInit = 1u << 0,
  kQvExitSaidDirtyFill = 1u << 1,
  kQvExitSaidSeedBoot = 1u << 2,
  kQvExitSaidCostSig = 1u << 3,
  kQvExitSaidGateProgram = 1u << 4,
};

// QV_NGSKIP, read once at start-up: a new-game run skips to location 2.
int QvFieldNgSkip();
// Test-only: replaces the value read at start-up.
void QvFieldNgSkipSetForTest(int on);

// Stages exit `exit` of `location` from the ROM's exit table into $0112-$0116
// of the engine image and sets $0117 bit 7 (the tick then fades out and
// latches it). Nothing without a ROM, for a location outside 0-511 or a
// negative exit, a ROM shorter than $250400 bytes or a record outside it.
// 1 when staged.
int QvFieldExitStage(int32_t location, int32_t exit);

// The exit the tick latched: 0 when none is pending; else clears the pending
// mark, fills each output given (non-null) and returns 1.
int QvFieldExitFetch(QvFieldState* s, int32_t* location, int32_t* tileX, int32_t* tileY, int32_t* facing,
                     int32_t* style);

// A script asked for a location change (`exitRequest` 1; 0 for null).
int QvFieldExitRequested(const QvFieldState* s);
// The host took the request (`exitRequest` 2); null is ignored.
void QvFieldRequestAck(QvFieldState* s);

// Copies $7F:0000-$7F:01FF of the state's image to out (512 bytes); 1 when
// copied. Without a state (or image) out is cleared and 0 returned.
int QvFieldFlagsSave(const QvFieldState* s, uint8_t* out);

// Commits a fetched exit: a location change below $1F0, else the entry to
// world location - $1F0 (a new-game run with QV_NGSKIP takes its first one
// to location 2, tile (8, 8), facing 1 instead), then sets the load request.
// The work RAM read is the run's field state's image, or the engine image
// without one. 1 when committed; 0 for null or a failed world load (nothing
// changed).
int QvFieldExitCommit(QvFieldRunWords* run, int32_t location, int32_t tileX, int32_t tileY, int32_t facing,
                      int32_t style);

// Test-only: forgets the fallbacks said and the cached QV_EXITDBG.
void QvFieldExitTestReset();
