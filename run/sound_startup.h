// The run driver's side of the sound: whether the run has an output device
// and a sound side, the audio host made with the side's start (cold with the
// start location's song, from a saved sound state, from a seed state's sound
// processor, or the console's power-on), the power-on's timed driver upload
// that turns a boot into a reset, the audio service once a game frame, and
// the host's release at the end of the run.
#pragma once

#include <cstdint>

struct QvRun;
struct QvAudioHost;
struct QvAudioServiceInputs;
struct QvWram;

inline constexpr int32_t kQvRunAudioRate = 48000;
inline constexpr int64_t kQvPowerOnSkipMaster = 407836;  // the console's boot before the game's first code
inline constexpr int64_t kQvPowerOnIplMaster = 676798;   // the sound processor's boot ROM
inline constexpr int64_t kQvPowerOnBaseCost = 102888;

// The audio block of the run (all zero at first).
struct QvRunAudio {
  int32_t available;         // the audio subsystem started
  uint32_t device;           // 0 for none
  int32_t sampleRate;        // 48,000, then the device's rate
  int32_t framesPerFrame;    // sampleRate / 60 with a device, else 0
  int16_t* samples;          // framesPerFrame stereo frames (owned)
  int32_t capturedStart;     // a work-RAM capture, a test capture or a field state
  void* seedState;           // the field-lock or QV_AUDIO_SEEDSTATE oracle, or null
  int32_t timingSide;        // the host is made even without a device
  int32_t adoptSeed;         // the host takes the seed state's sound processor
  int32_t powerOnBoot;       // the run begins with the power-on upload
  int32_t timingActive;      // QvRunFrameTiming
  int32_t companion;         // the field state's ".apu" companion was used
  int64_t resetUploadEnd;    // the reset's upload-end time (master cycles), 0 after a failed upload
  int64_t resetBaseCost;
  // The service's overworld words that outlive a frame.
  int32_t worldSoundCountdown;  // frames the overworld's next post waits
  int32_t worldSkipFrame;
};
QvRunAudio* QvRunAudioGet();

// Stand-ins for tests and for families not built yet; a null slot takes the
// fallback named beside it.
struct QvSoundStartupHooks {
  void* user;
  // The seed state: the field-lock oracle, or for a captured start under the
  // timing rule the oracle made from QV_AUDIO_SEEDSTATE (path). Null: none.
  void* (*seedState)(void* user, QvRun* run, const char* path);
  // The seed's 65,536 bytes of video memory, or null.
  const uint8_t* (*seedVram)(void* user, void* seed);
  // The host takes the seed's sound processor. Null: nothing.
  void (*adoptApu)(void* user, QvAudioHost* host, void* seed);
  // The work-RAM sound area as the driver upload leaves it. Null:
  // QvAudioSeedWram.
  void (*seedWram)(void* user, QvAudioHost* host, QvWram* w);
  // The overworld's pass hook, the field's four sound hooks and the battle's
  // host table (its last three slots only while timing is active). Null: the
  // field's hooks over the host, and "NOT PORTED" once for the other two.
  void (*hooksInstall)(void* user, QvAudioHost* host, int timingActive);
  // A saved sound state into the host: non-zero when it loaded. Null:
  // QvAudioLoadState.
  int (*loadState)(void* user, QvAudioHost* host, const char* path);
};
void QvSoundStartupHooksSet(const QvSoundStartupHooks* hooks);

// The sound start-up, after the settings and before the window.
void QvRunAudioStart(QvRun* run);
// The power-on of a boot start, once the title scene has its hooks.
void QvRunPowerOn(QvRun* run);
// Once a game frame: the service with its inputs taken from the run.
void QvRunAudioServiceFrame(QvRun* run);
// The service's inputs that come from the host: the timing and sync rules,
// the volume and mute, the trace switch, the clock and the pacing's counts.
void QvRunAudioHostInputs(QvAudioServiceInputs* in);
// The end of the run: the device, the sample buffer and the host.
void QvRunAudioShutdown(QvRun* run);

void QvRunSoundStartupTestReset();
