// The field's door and chest effects (command $19 through the sound
// mailbox); a test may put its own post in the slot.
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

// Copies the slots (null clears them: the mailbox's own post).
void QvRunFieldSoundHooksSet(const QvRunFieldSoundHooks* hooks);

// The field effect of a door or chest.
int32_t QvSoundFieldCmd19(QvWram* w, uint32_t idAddress, const char* name);

// Test-only: clears the slots.
void QvRunFieldSoundTestReset();
