// The run's slots of the menu shell's heavy steps (menu/menu_shell_steps.h):
// what needs the run's other families (the opening's price, the screens'
// set-up programs, the field's reload and its cost, the exchange's redraw)
// comes through QvMenuShellHooks. An empty opening slot runs the menu cost
// model; another empty slot says "[run] NOT PORTED: <what>" once and answers
// neutrally (an unpriced reload: -1, and the shell holds the estimate's
// black frames).
#pragma once

#include <cstdint>

#include "menu/menu_shell_steps.h"

struct QvRun;

struct QvMenuShellHooks {
  void* user;
  // Master cycles of the opening's NMI-off stretch (menu, naming or load
  // screen). Empty: QvCostMenuOpen over the ROM, the menus' work RAM and the
  // battery save; -1 (no ROM, or a text it cannot price) takes the game's
  // 16 frames.
  int64_t (*openCharge)(void* user, QvRun* run);
  // The screens' set-up programs on opening frame n (1 .. the open frame),
  // after the shell's own set-up of that frame. Empty: none.
  void (*openSetup)(void* user, QvRun* run, int32_t n);
  // Reloads the location or the world after the close; returns the black
  // frames the reload costs, or a negative count when it could not price
  // them. Empty: the field stays as the restored stash says, and the
  // estimate holds 1 black frame for a location, 7 for the world.
  int32_t (*reload)(void* user, QvRun* run);
  // Redraws the exchange screen into the saved menu picture on a frame of
  // its closing fade. Empty: the picture stays as saved.
  void (*exchangeRedraw)(void* user, QvRun* run, uint8_t* picture);
};

// Copies the slots (null clears them).
void QvMenuShellHooksSet(const QvMenuShellHooks* hooks);

// Test-only: clears the slots and lets every fallback speak again.
void QvMenuShellStepsTestReset();
