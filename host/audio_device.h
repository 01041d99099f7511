// The audio device on SDL's audio queue: the default output opened for
// 48,000 Hz, signed 16-bit little-endian, 2 channels and a 2,048-sample
// buffer, no callback and no changes allowed (SDL converts), and the queue
// calls the audio output service makes once a game frame from the main
// thread. The functions have the shapes of the service's device table, whose
// user pointer they ignore.
#pragma once

#include <cstddef>
#include <cstdint>

// Starts SDL's audio subsystem; 1 when it started. Unless SDL_AUDIODRIVER
// names a driver, only the drivers QvHostAudioDriversPresent lists are tried,
// and none (no sound server, no sound card) starts nothing: 0.
int QvHostAudioStart();
// The SDL audio drivers with something to talk to, comma-separated in SDL's
// order: "pulseaudio" with PULSE_SERVER or a server's socket
// ($XDG_RUNTIME_DIR/pulse/native, /run/pulse/native), "pipewire" with
// $XDG_RUNTIME_DIR/pipewire-0, "alsa" with /dev/snd, "dsp" with /dev/dsp;
// "" when there is none.
void QvHostAudioDriversPresent(char* out, size_t size);
void QvHostAudioStop();
// The device, or 0 when none opened; rate receives the rate it reports
// (untouched when none opened).
uint32_t QvHostAudioOpen(void* user, int32_t* rate);
uint32_t QvHostAudioQueued(void* user, uint32_t device);
// 1 when SDL took the bytes.
int QvHostAudioQueue(void* user, uint32_t device, const void* data, uint32_t bytes);
void QvHostAudioPause(void* user, uint32_t device, int pauseOn);
void QvHostAudioClose(void* user, uint32_t device);
