// The start-up steps that other families build: one slot each, with a user
// pointer. A null slot takes start-up's stand-in, which says once that the
// step is not ported and gives a neutral result; a test mode or check whose
// slot is null ends the run with code 1, never as a pass.
#pragma once

#include <cstdint>

struct QvRun;

struct QvStartHooks {
  void* user;
  // Self-checks of QV_ANIMENG_SELFCHECK and QV_ENEMY_STAGE_SELFCHECK: the exit code.
  int (*animengCheck)(void* user);
  int (*enemyStageCheck)(void* user);
  // The oracle's hold-APU cycle accounting flag (QV_XLAT_HOLDAPU).
  void (*holdApuSet)(void* user, int on);
  // Start flags and captures: fills run->startFlags, cl.flagsValid,
  // cl.frameBias, cl.boot and run->worldCaptured from the flag file, the test
  // capture, the work-RAM capture or the field state, the new-game marker,
  // the fresh-start rule and the battery save's boot scan.
  void (*startFlags)(void* user, QvRun* run);
  // The sprite test or the description test: the exit code.
  int (*spriteTest)(void* user, QvRun* run);
  // The 256-byte glyph patch for bytes 768-1,023 of the menu font (null: none).
  const uint8_t* (*menuFontPatch)(void* user);
  // The ROM's 2,560-byte table of enemy graphics headers (null: none).
  const uint8_t* (*enemyHeaders)(void* user);
  // The overworld's window hook, installed once a ROM is in place.
  void (*worldWindowHook)(void* user);
  // QV_BATTLE_RENDERWRAM before the start scene: the exit code.
  int (*battleRenderTest)(void* user, QvRun* run);
  // QV_SPRITEPROBE / QV_DUMPMAP after the start scene: the exit code.
  int (*dumpProbe)(void* user, QvRun* run);
  // The lead's start position and facing, the place probe, the capture or
  // state adopted into the field's work RAM, the location's set-up.
  void (*leadStart)(void* user, QvRun* run);
  // QV_FIELDLOCK (state path) and QV_DUMPOBJROW (object row).
  void (*fieldLock)(void* user, QvRun* run, const char* statePath);
  void (*objRowDump)(void* user, QvRun* run, int32_t row);
  // The overworld's leader-walk hook.
  void (*worldInputHook)(void* user, QvRun* run);
  // QV_OWBOOTSTRAP, QV_OWBOAT_SHOT, QV_OWRIDE_TEST (name is the switch): the exit code.
  int (*worldTest)(void* user, QvRun* run, const char* name);
  // "--walktest": the exit code.
  int (*walkTest)(void* user, QvRun* run);
  // Sound start-up: device, audio host, sound hooks, the start song.
  void (*audioStart)(void* user, QvRun* run);
  // The options overlay of an interactive run, once its window exists: 1
  // when it is ready (F1 then opens it).
  int (*overlayInit)(void* user, QvRun* run);
  // The title scene machine with its four sound hooks.
  void (*titleStart)(void* user, QvRun* run);
  // The power-on upload of a boot start.
  void (*powerOn)(void* user, QvRun* run);
  // A work-RAM capture of the overworld enters its world.
  void (*worldCapture)(void* user, QvRun* run);
  // The frame loop: runs until the run ends and gives the exit code.
  int (*frameLoop)(void* user, QvRun* run);
};

// Copies the slots (null clears them all).
void QvStartHooksSet(const QvStartHooks* hooks);
const QvStartHooks* QvStartHooksGet();
