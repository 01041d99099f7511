// The audio device on SDL's audio queue: the default output opened for
// 48,000 Hz, signed 16-bit little-endian, 2 channels and a 2,048-sample
// buffer, no callback and no changes allowed (SDL converts), and the queue
// calls the audio output service makes once a game frame from the main
// thread. The functions have the shapes of the service's device table, whose
// user pointer they ignore.
#pragma once

#include <cstdint>

// Starts SDL's audio subsystem; 1 when it started.
int QvHostAudioStart();
void QvHostAudioStop();
// The device, or 0 when none opened; rate receives the rate it reports
// (untouched when none opened).
uint32_t QvHostAudioOpen(void* user, int32_t* rate);
uint32_t QvHostAudioQueued(void* user, uint32_t device);
// 1 when SDL took the bytes.
int QvHostAudioQueue(void* user, uint32_t device, const void* data, uint32_t bytes);
void QvHostAudioPause(void* user, uint32_t device, int pauseOn);
void QvHostAudioClose(void* user, uint32_t device);
