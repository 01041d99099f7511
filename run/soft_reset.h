// The game's restarts as the run driver takes them: one pending reset a
// frame, named by the game routine that caused it, performed by the cold
// init (the work RAM cleared, the sound driver re-uploaded, the battery save
// scanned) and a reboot into the location that the work RAM then names. The
// game-over fade that ends in such a reset lives here too.
#pragma once

#include <cstdint>

struct QvAudioHost;
struct QvFrameLoop;
struct QvRun;
struct QvWram;

inline constexpr int32_t kQvResetCharge = 755224;  // master cycles of C0/000E up to the reboot

// What asks for a reset; each has its reason text.
enum QvResetCause : int32_t {
  kQvResetPad,        // L + R + Select + Start
  kQvResetGameOver,   // the game-over fade ran out
  kQvResetNativeJump, // the script's op $FF $96 jumped into the native program
  kQvResetStageEnd,   // the last stage ended
  kQvResetBattle,     // the battle asked for it ($BB00 reached 0)
  kQvResetCauses
};

// The reason text of a cause ("" for a cause out of range).
const char* QvRunResetReason(int32_t cause);
// Sets the reset-pending flag and the cause's reason for this frame's reset
// step (the flag is cleared at the top of every frame).
void QvRunResetRaise(QvFrameLoop* loop, int32_t cause);

// The boot scan of the save slots. A null slot runs the menus' own
// (QvSaveBootScan with the party's base records).
struct QvRunSoftResetHooks {
  void* user;
  // QvSaveBootScan (battery-save image, its bytes, work RAM) with the party's
  // base records: 2 when a slot is valid, else 0 with the new game's party
  // set up.
  int32_t (*bootScan)(void* user, const uint8_t* sram, int32_t sramBytes, QvWram* w);
};
// Copies the slots (null clears them) and lets the fallback speak again.
void QvRunSoftResetHooksSet(const QvRunSoftResetHooks* hooks);

// The reset's words beside the loop's: the two charges the next load's cost
// takes (and clears) and the game-over fade's level.
struct QvRunSoftReset {
  int32_t resetCharge;     // master cycles
  int32_t reuploadCharge;  // master cycles of the last re-upload that succeeded
  int32_t gameOverLevel;   // 0-15
};
QvRunSoftReset* QvRunSoftResetGet();

// The cold init on w (the process-wide image when null): clears
// $7E:0000-$04FF, $7E:0700-$EFFF and $7F:5080-$A0FF, re-uploads the driver on
// the running sound side and seeds the sound area (with a host), scans the
// battery save into $7F:0061 and prints the "reset:" lines. *resetCharge
// takes 755,224; *reuploadCharge the upload's master cycles, only when the
// upload succeeded. Returns the work RAM (null, doing nothing, when there is
// no image).
QvWram* QvRunColdReset(QvAudioHost* host, QvWram* w, const char* reason, int32_t frame, int32_t* resetCharge,
                       int32_t* reuploadCharge);

// The reset step, once a frame after the battle step (and in the overworld's
// frame): takes the pad's soft-reset request or this frame's pending reset,
// runs the cold init and requests the reboot's location load. A pad request
// in the black frames or during a reset is dropped.
void QvRunSoftResetStep(QvRun* run, QvFrameLoop* loop);

// The game-over fade, after the field's input gates, while the game-over
// flag is set: waits for a button, then lowers the brightness one step a
// frame and raises the game-over reset when it is dark.
void QvRunGameOverFade(QvRun* run, QvFrameLoop* loop);

// Test-only: forgets the slots, the charges and the level.
void QvRunSoftResetTestReset();
