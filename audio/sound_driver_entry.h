// Where the sound machine's fiber enters the sound driver: the boot code at
// $FFC0 and the main loop at $0299. Empty slots run the game's driver
// (audio/sound_driver.h); a test plugs a driver of its own into them.
#pragma once

struct QvSoundMachine;

struct QvSndDrvEntryHooks {
  void* user;
  void (*boot)(void* user, QvSoundMachine* m);      // $FFC0
  void (*mainLoop)(void* user, QvSoundMachine* m);  // $0299
};

// Replaces the process-wide slots (null clears them all).
void QvSndDrvEntryHooksSet(const QvSndDrvEntryHooks* hooks);
const QvSndDrvEntryHooks* QvSndDrvEntryHooksGet();

// Run the boot code or the main loop through their slot (the game's driver
// when it is empty); they return only when a plugged routine returned.
void QvSndDrvEntryBoot(QvSoundMachine* m);
void QvSndDrvEntryMainLoop(QvSoundMachine* m);

void QvSndDrvEntryTestReset();  // empties the slots
