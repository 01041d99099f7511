/*
 * Sends the field's command $19 effects to the installed hook, or to the sound mailbox when the
 * slot is empty, and returns that routine's result unchanged.
 */
#include "run/field_sound_slots.h"

#include "audio/sound_mailbox.h"

static QvRunFieldSoundHooks g_hooks{};

void QvRunFieldSoundHooksSet(const QvRunFieldSoundHooks* hooks) { g_hooks = hooks ? *hooks : QvRunFieldSoundHooks{}; }

void QvRunFieldSoundTestReset() { QvRunFieldSoundHooksSet(nullptr); }

int32_t QvSoundFieldCmd19(QvWram* w, uint32_t idAddress, const char* name) {
  if (g_hooks.fieldCmd19) return g_hooks.fieldCmd19(g_hooks.user, w, idAddress, name);
  return QvSoundFieldCmd19Post(nullptr, w, idAddress, name);
}
