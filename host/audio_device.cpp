#include "host/audio_device.h"

#include <SDL.h>

int QvHostAudioStart() { return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 ? 1 : 0; }

void QvHostAudioStop() { SDL_QuitSubSystem(SDL_INIT_AUDIO); }

uint32_t QvHostAudioOpen(void*, int32_t* rate) {
  SDL_AudioSpec want{};
  want.freq = 48000;
  want.format = AUDIO_S16;
  want.channels = 2;
  want.samples = 2048;
  want.callback = nullptr;
  SDL_AudioSpec have{};
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0) return 0;
  if (rate) *rate = have.freq;
  return device;
}

uint32_t QvHostAudioQueued(void*, uint32_t device) { return SDL_GetQueuedAudioSize(device); }

int QvHostAudioQueue(void*, uint32_t device, const void* data, uint32_t bytes) {
  return SDL_QueueAudio(device, data, bytes) == 0 ? 1 : 0;
}

void QvHostAudioPause(void*, uint32_t device, int pauseOn) { SDL_PauseAudioDevice(device, pauseOn); }

void QvHostAudioClose(void*, uint32_t device) { SDL_CloseAudioDevice(device); }
