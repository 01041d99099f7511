// The field's door and chest effects (command $19 through the sound
// mailbox). The sound family is reached through these slots; an empty slot
// says "NOT PORTED" once and posts nothing.
#pragma once

#include <cstdint>

struct QvWram;

struct QvRunFieldSoundHooks {
  void* user;
  // C0/1B90: posts command $19 with the effect id at idAddress ($01FC for a
  // door, $01FB for a chest); name labels the trace only. Returns what the
  // sound family returns.
  int32_t (*fieldCmd19)(void* user, QvWram* w, uint32_t idAddress, const char* name);
};

// Copies the slots (null clears them) and lets the fallback speak again.
void QvRunFieldSoundHooksSet(const QvRunFieldSoundHooks* hooks);

// The field effect of a door or chest; 0 from an empty slot.
int32_t QvSoundFieldCmd19(QvWram* w, uint32_t idAddress, const char* name);

// Test-only: clears the slots and lets the fallback speak again.
void QvRunFieldSoundTestReset();
