#include "run/field_sound_slots.h"

#include "run/not_ported.h"

static QvRunFieldSoundHooks g_hooks{};
static uint8_t g_said = 0;

void QvRunFieldSoundHooksSet(const QvRunFieldSoundHooks* hooks) {
  g_hooks = hooks ? *hooks : QvRunFieldSoundHooks{};
  g_said = 0;
}

void QvRunFieldSoundTestReset() { QvRunFieldSoundHooksSet(nullptr); }

int32_t QvSoundFieldCmd19(QvWram* w, uint32_t idAddress, const char* name) {
  if (g_hooks.fieldCmd19) return g_hooks.fieldCmd19(g_hooks.user, w, idAddress, name);
  QvRunNotPorted(&g_said, "field sound effects (door and chest, command $19)");
  return 0;
}
