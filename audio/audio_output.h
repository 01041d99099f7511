// The audio output service: once per game frame it posts what the current
// mode left in the mailbox, decides whether the sound side runs this frame or
// is held for a load the console would spend inside its own code, runs the
// side for each frame due, takes one frame of samples from the host's FIFO,
// applies volume and mute and queues the block to the audio device. On the
// program's own 60 Hz clock blocks go out as they are and are dropped past six
// queued blocks; while the display's refresh paces the game each block is
// resampled so that the queue settles at four blocks, dropped past eight.
#pragma once

#include <cstdint>

struct QvAudioHost;

// One game frame at 48 kHz: 534 or 536 frames of the side stretched to it.
inline constexpr int32_t kQvAudioSideFrames = 534;
// The resampler's fixed output buffer, in stereo frames.
inline constexpr int32_t kQvAudioResampleMax = 976;

// ---- The audio device ----
// The output device as the service reaches it, so that this folder does not
// link the display library. The run driver installs the host's table.
struct QvAudioDeviceOps {
  void* user;
  // Opens the default output (48,000 Hz, signed 16-bit, 2 channels, 2,048
  // samples); the device (0 when none opened) and, in rate, the rate it gives.
  uint32_t (*open)(void* user, int32_t* rate);
  uint32_t (*queuedBytes)(void* user, uint32_t device);
  // 1 when the bytes were queued.
  int (*queue)(void* user, uint32_t device, const void* data, uint32_t bytes);
  void (*pause)(void* user, uint32_t device, int pauseOn);
  void (*close)(void* user, uint32_t device);
};
// Replaces the table (null empties it: no device opens, nothing is queued).
void QvAudioDeviceOpsSet(const QvAudioDeviceOps* ops);
uint32_t QvAudioDeviceOpen(int32_t* rate);
uint32_t QvAudioDeviceQueued(uint32_t device);
int QvAudioDeviceQueue(uint32_t device, const void* data, uint32_t bytes);
void QvAudioDevicePause(uint32_t device, int pauseOn);
void QvAudioDeviceClose(uint32_t device);

// ---- What the service reads of the run ----
// The output's share of the options and of the pacing, which the run driver
// copies in every frame (the options are read live, never cached).
struct QvAudioOutputSettings {
  int32_t volume;           // 0-100
  int32_t mute;
  double averagePeriodMs;   // the display-sync rule's average refresh period
  int32_t traceOn;          // the host's pacing trace
};

// Filled by the run driver before every QvAudioServiceFrame; the fields marked
// "in/out" are written back by the service and copied back by the caller.
struct QvAudioServiceInputs {
  QvAudioHost* host;          // the service does nothing without one
  uint32_t device;            // 0 when none
  int16_t* block;             // blockFrames stereo frames, owned by the run driver
  int32_t blockFrames;        // the obtained rate / 60 (800 at 48 kHz)
  int32_t frame;              // the game frame
  int32_t running;            // in/out: cleared when a probe or the pace check ends the run
  int32_t scene;              // the scene number (the probe's line)
  uint8_t* wram;              // the program's 128 KB work RAM ($7E then $7F)
  uint8_t* fieldWram;         // the field state's work RAM; null without a field state
  int32_t overworld;          // the overworld is active
  int32_t menuOpen;           // the menu state is not 0 (closed)
  int32_t gateWarpProgram;    // a gate-warp program runs
  int32_t gateWarpPhase;      // a gate warp is in progress (its phase, 0 none)
  int32_t transitionState;    // 0 idle, 1 fade-out, 3 black, 2 fade-in
  int32_t brightness;         // the transition's brightness, 0-15
  int32_t loadKind;           // 1 location, 2 world, 3 location from the overworld
  int32_t sequenceFrames;     // a native sequence runs while above 0
  int32_t sceneRequest;       // the field's pending op $FF scene request, -1 none
  int32_t sceneRequestLit;    // the screen was lit when that request was made
  int32_t sceneFadePhase;     // 0 none, 1 fading, 2 dark, 3 done
  int32_t adoptedOracle;      // the host took an oracle state's sound processor
  // The overworld's words.
  int32_t worldSoundCountdown;  // in/out
  int32_t worldEntranceFade;    // the entrance fade's countdown
  int32_t worldEntrancePending; // an entrance waits for the countdown
  int32_t worldHoldFrames;      // frames the overworld holds for its own waits
  int32_t worldHoldFlag;
  int32_t worldSkipFrame;       // in/out: the one-frame skip flag
  // Set by the load and sequence code, read and cleared every frame (in/out).
  int32_t worldLoadPrepared;  // the overworld's exit posts prepared a location load
  int32_t stageLoadValue;     // what a cut-scene stage left for its location load (1-3)
  int32_t rebootOp;           // a reboot op at the vblank
  // Flags of the run.
  int32_t frameTiming;        // QvRunFrameTiming
  int32_t syncFree;           // QvOptionsSyncFree
  int32_t soundInstant;       // QvOptionsSoundInstant
  int32_t screenClock;        // QvHostScreenClock
  QvAudioOutputSettings out;
  // The pacing's figures for the pace check.
  double clockMs;             // QvHostClockMs now
  long presentSkips;
  long reanchors;
  double droppedMs;           // the time the grid re-anchored away
};

// The families this one reaches, as slots a test or a benchmark may fill with
// its own. An empty slot calls the family itself.
struct QvAudioOutputHooks {
  void* user;
  // The current mode's mailbox post (empty: the mailbox's QvSoundHookPost).
  int (*post)(void* user, QvAudioHost* host, uint8_t* wram);
  // The raw PCM file's frame of count (534 or 536) side frames (empty: the
  // captures' QvAudioPcmFrame, which writes it while QV_AUDIO_PCM names a file).
  void (*pcmFrame)(void* user, const int16_t* frames, int32_t count);
};
void QvAudioOutputHooksSet(const QvAudioOutputHooks* hooks);

// Once per game frame.
void QvAudioServiceFrame(QvAudioServiceInputs* in);
// Fills n stereo frames of out with the next game frame's sound.
void QvAudioPcmOut(QvAudioHost* host, int16_t* out, int32_t n);
// The display-clock output of one block (scaled in place); 1 when queued, 0
// when the level gate dropped it (or nothing was given).
int QvAudioResampleQueue(uint32_t device, int16_t* block, int32_t n, uint32_t queued, int32_t frame,
                         const QvAudioOutputSettings* s);
// v = 0 when muted, else the volume; below 100 every sample becomes
// sample x v / 100, truncated towards 0. In place, count samples.
void QvAudioVolumeScale(int16_t* samples, int32_t count, const QvAudioOutputSettings* s);

// Set when the service holds the side in the black frame before a load (1 a
// location load from the field, 2 from the overworld, 3 or 6 after a
// cut-scene stage, 4 after a reboot op) and for a pending scene request 2.
int32_t QvAudioHeldKind();
int32_t QvAudioHeldScene();
// The load ran the held wait: the kind is 0 until the service holds again.
void QvAudioHeldKindClear();

// The process-wide counters.
struct QvAudioOutputStats {
  long serviced;      // frames serviced
  long irregular;     // holds and catch-ups
  long queued;        // blocks queued
  long dropped;       // blocks dropped by the level gates
  long maxQueue;      // the largest queue seen, bytes
  int32_t held;       // frames held, to be paid back
  uint32_t lastQueued;  // the queue last seen, bytes (for the pace log)
  double ratio;         // the resampler's published rate ratio (1 at first)
  double level;         // its smoothed queue level, bytes (negative: unset)
  double fraction;      // its fractional input position
};
void QvAudioOutputStatsGet(QvAudioOutputStats* out);

// Tests only: the counters, the holds, the resampler, the cached switches,
// the slots and the device table.
void QvAudioOutputTestReset();
