/*
 * Sends the fiber's two entries into the driver through a process-wide copy of the hook record,
 * falling back to the game's own routines when a slot is empty.
 */
#include "audio/sound_driver_entry.h"

#include "audio/sound_driver.h"

static QvSndDrvEntryHooks g_hooks{};

void QvSndDrvEntryHooksSet(const QvSndDrvEntryHooks* hooks) { g_hooks = hooks ? *hooks : QvSndDrvEntryHooks{}; }

const QvSndDrvEntryHooks* QvSndDrvEntryHooksGet() { return &g_hooks; }

// FFC0: the boot code.
void QvSndDrvEntryBoot(QvSoundMachine* m) {
  if (g_hooks.boot) g_hooks.boot(g_hooks.user, m);
  else QvSndDrvBoot(m);
}

// 0299: the main loop.
void QvSndDrvEntryMainLoop(QvSoundMachine* m) {
  if (g_hooks.mainLoop) g_hooks.mainLoop(g_hooks.user, m);
  else QvSndDrvMainLoop(m);
}

void QvSndDrvEntryTestReset() { g_hooks = QvSndDrvEntryHooks{}; }
