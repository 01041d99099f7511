// The sound bank's call C7:0004 and its neighbours: the command in the work
// RAM's mailbox ($1E00-$1E03, $1E05 bit 7 the driver is ready) is priced on
// the CPU timeline and passed to the driver through the ports of the active
// sound side; song loads go to the song-load model.
#pragma once

#include <cstdint>

struct QvAudioHost;

// What the posts read of the run. The run fills the game frame; without it
// the traces say f0 and it is said once.
struct QvSoundPostHooks {
  // The current game frame, for trace lines (fallback 0).
  int32_t (*gameFrame)(void* user);
  // The driver lockstep's note at each post (fallback QvSndLockstepNote).
  void (*lockstepNote)(void* user, QvAudioHost* host);
  void* user;
};
void QvSoundPostHooksSet(const QvSoundPostHooks* hooks);
int32_t QvSoundPostGameFrame();

// C7/0004: 1 when a command reached the driver, 0 when nothing had to be
// done or the driver refused a song load, -1 for what is not modelled.
// wram is a 128 KB work-RAM image ($7E then $7F).
int QvAudioPost(QvAudioHost* host, uint8_t* wram);
// The routine's entry cost by the ready flag and the command.
int32_t QvAudioPostCost(int ready, uint8_t command);
// 0 when the driver is not uploaded, else 1 (echoed or not).
int QvAudioPortCommand(QvAudioHost* host, uint8_t command, uint8_t p1, uint8_t p2, uint8_t p3);
// 1 when port 0 echoed the byte within 1,024 polls.
int QvAudioEchoWait(QvAudioHost* host, uint8_t value);
// Waits until the port reads the byte (equal 1) or something else (equal 0);
// at most 200,000 polls. Whether the condition came.
int QvAudioPortWaitLong(QvAudioHost* host, int port, uint8_t value, int equal);
// Command $70: 0 when the wanted mode is already set, else 1.
int QvAudioStereoCommand(QvAudioHost* host, uint8_t* wram);
// The driver's signal on port 3: 1 when it answered; nmis (may be null)
// receives the NMIs crossed.
int QvAudioWaitAnswer(QvAudioHost* host, int32_t* nmis);

void QvSoundPostTestReset();
