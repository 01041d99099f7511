/*
 * Looks for the sound servers and devices present on the machine, starts SDL's audio subsystem
 * with just those drivers, and then wraps one queue-fed output device. A start has to succeed
 * before a device is opened, and the device id from the open is what the queue, pause and close
 * calls take. No state is kept here: SDL holds the device and its queue.
 */
#include "host/audio_device.h"

#include <SDL.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

static int Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

void QvHostAudioDriversPresent(char* out, size_t size) {
  if (!out || size == 0) return;
  std::string list;
  auto add = [&](const char* name) { list += (list.empty() ? "" : ",") + std::string(name); };
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  // An unset and an empty variable both give an empty dir, which skips the per-user sockets;
  // without that, "/pulse/native" would be looked up from the root.
  const std::string dir = runtime && *runtime ? runtime : "";
  const char* server = getenv("PULSE_SERVER");
  if ((server && *server) || (!dir.empty() && Exists(dir + "/pulse/native")) || Exists("/run/pulse/native"))
    add("pulseaudio");
  if (!dir.empty() && Exists(dir + "/pipewire-0")) add("pipewire");
  if (Exists("/dev/snd")) add("alsa");
  if (Exists("/dev/dsp")) add("dsp");
  // All four names joined take 28 characters, so the 64-byte buffer in QvHostAudioStart holds any
  // result.
  snprintf(out, size, "%s", list.c_str());
}

int QvHostAudioStart() {
  // SDL tries every driver it has: without a sound server a sound client
  // makes a "pulse-*" folder in /tmp, and without a card the sound library
  // prints its failures. Only drivers with something to talk to are tried,
  // unless the player named one.
  const char* named = SDL_GetHint(SDL_HINT_AUDIODRIVER);
  if (!named || !*named) {
    char present[64];
    QvHostAudioDriversPresent(present, sizeof present);
    if (!present[0]) return 0;
    SDL_SetHint(SDL_HINT_AUDIODRIVER, present);
    const int started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    // Dropped whether or not the start worked: left set, the probed list would pass for a player's
    // choice on the next start and stop a new probe.
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    return started ? 1 : 0;
  }
  return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 ? 1 : 0;
}

void QvHostAudioStop() { SDL_QuitSubSystem(SDL_INIT_AUDIO); }

uint32_t QvHostAudioOpen(void*, int32_t* rate) {
  SDL_AudioSpec want{};
  want.freq = 48000;
  want.format = AUDIO_S16;
  want.channels = 2;
  want.samples = 2048;
  want.callback = nullptr;
  SDL_AudioSpec have{};
  // SDL opens the device paused, so queued sound is heard only after QvHostAudioPause with 0.
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0) return 0;
  if (rate) *rate = have.freq;
  return device;
}

// Counted in bytes: one stereo 16-bit sample pair is 4, so 8192 means 2048 pairs, about 43 ms at
// 48,000 Hz.
uint32_t QvHostAudioQueued(void*, uint32_t device) { return SDL_GetQueuedAudioSize(device); }

int QvHostAudioQueue(void*, uint32_t device, const void* data, uint32_t bytes) {
  return SDL_QueueAudio(device, data, bytes) == 0 ? 1 : 0;
}

void QvHostAudioPause(void*, uint32_t device, int pauseOn) { SDL_PauseAudioDevice(device, pauseOn); }

void QvHostAudioClose(void*, uint32_t device) { SDL_CloseAudioDevice(device); }
