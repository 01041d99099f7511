/*
 * Gathers the keyboard, controller and touch pad into one pad word and hands it to the game with
 * its bits reversed. QvInputPadRead samples the devices' current state, while QvInputKeyBits and
 * QvInputButtonBits translate single press events through the same bindings. g_input holds the one
 * open controller, the flags that choose between controller and touch, the last two game words and
 * the hooks through which the touch pad and overlay are reached. QvInputPadToGame is the step that
 * moves the word history on, so each call counts as a new reading.
 */
#include "host/input.h"

#include <cstring>

// Indexed by button, not by bit: entry 4 (a) is bit 8 and entry 5 (b) is bit 0. The key bindings,
// controller bindings and touch mask all use this index, so reordering it would remap all three.
const uint16_t qvPadButtonBits[kQvButtons] = {0x10, 0x20, 0x40, 0x80, 0x100, 0x01,
                                              0x200, 0x02, 0x400, 0x800, 0x04, 0x08};

namespace {

struct InputState {
  SDL_GameController* controller;
  char name[kQvControllerNameMax + 1];
  int controllerInUse;
  int touchActive;
  uint16_t gamePrevious;
  uint16_t gameCurrent;
  int softReset;
  QvHostInputHooks hooks;
};

InputState g_input;

}  // namespace

// The user pointer is copied but not what it points to, which must stay valid while the hooks are
// set.
void QvHostInputHooksSet(const QvHostInputHooks* hooks) {
  if (hooks)
    g_input.hooks = *hooks;
  else
    g_input.hooks = QvHostInputHooks{};
}

int QvHostOverlayReady() { return g_input.hooks.overlayReady ? g_input.hooks.overlayReady(g_input.hooks.user) : 0; }

int QvHostTouchEnabled(int forDrawing) {
  return g_input.hooks.touchEnabled ? g_input.hooks.touchEnabled(g_input.hooks.user, forDrawing) : 0;
}

void QvHostTouchReset() {
  if (g_input.hooks.touchReset) g_input.hooks.touchReset(g_input.hooks.user);
}

int QvHostTouchEvent(const SDL_Event* e) {
  return g_input.hooks.touchEvent ? g_input.hooks.touchEvent(g_input.hooks.user, e) : 0;
}

uint16_t QvInputKeyBits(int32_t scancode) {
  // Unbound slots hold 0, so an unknown key would otherwise press every button with a free slot.
  if (scancode == 0) return 0;
  const QvOptions* o = QvOptionsGet();
  uint16_t bits = 0;
  for (int i = 0; i < kQvButtons; i++)
    if (o->keys[i][0] == scancode || o->keys[i][1] == scancode) bits |= qvPadButtonBits[i];
  return bits;
}

uint16_t QvInputButtonBits(int32_t button) {
  if (button < 0) return 0;
  const QvOptions* o = QvOptionsGet();
  uint16_t bits = 0;
  for (int i = 0; i < kQvButtons; i++)
    if (o->pad[i] == button) bits |= qvPadButtonBits[i];
  return bits;
}

uint16_t QvInputStickBits(int32_t x, int32_t y) {
  uint16_t bits = 0;
  // The axes are tested apart, so a diagonal sets two bits: x = 20000, y = -20000 gives 0x90,
  // Right and Up. Exactly 16000 gives nothing.
  if (x > kQvStickThreshold) bits |= 0x80;   // Right
  if (x < -kQvStickThreshold) bits |= 0x40;  // Left
  if (y > kQvStickThreshold) bits |= 0x20;   // Down
  if (y < -kQvStickThreshold) bits |= 0x10;  // Up
  return bits;
}

uint16_t QvInputStickRead() {
  if (!g_input.controller || !QvOptionsGet()->pad_stick) return 0;
  return QvInputStickBits(SDL_GameControllerGetAxis(g_input.controller, SDL_CONTROLLER_AXIS_LEFTX),
                          SDL_GameControllerGetAxis(g_input.controller, SDL_CONTROLLER_AXIS_LEFTY));
}

uint16_t QvInputTouchToPad(uint16_t mask) {
  uint16_t bits = 0;
  for (int i = 0; i < kQvButtons; i++)
    if (mask & (1u << i)) bits |= qvPadButtonBits[i];
  return bits;
}

uint16_t QvInputTouchRead() {
  if (!g_input.touchActive || !g_input.hooks.touchMask) return 0;
  return QvInputTouchToPad(g_input.hooks.touchMask(g_input.hooks.user));
}

uint16_t QvInputKeyboardBits(const uint8_t* keys, int numKeys) {
  if (!keys) return 0;
  const QvOptions* o = QvOptionsGet();
  uint16_t pad = 0;
  for (int i = 0; i < kQvButtons; i++) {
    for (int k = 0; k < 2; k++) {
      // Only scancodes 1-511 are keys; anything else in the record is no binding.
      const int32_t sc = o->keys[i][k];
      // The numKeys test keeps the index inside the caller's array when it is shorter than 512
      // entries.
      if (sc >= 1 && sc <= 511 && sc < numKeys && keys[sc]) pad |= qvPadButtonBits[i];
    }
  }
  return pad;
}

uint16_t QvInputPadRead() {
  const QvOptions* o = QvOptionsGet();
  int numKeys = 0;
  const Uint8* keys = SDL_GetKeyboardState(&numKeys);
  uint16_t pad = QvInputKeyboardBits(keys, numKeys);
  // Sources are joined with OR, so a button held on two devices counts once and letting go of one
  // keeps it down. Opposite directions from different devices can both be set.
  if (g_input.controller) {
    for (int i = 0; i < kQvButtons; i++) {
      const int32_t b = o->pad[i];
      if (b >= 0 && b < SDL_CONTROLLER_BUTTON_MAX &&
          SDL_GameControllerGetButton(g_input.controller, SDL_GameControllerButton(b)))
        pad |= qvPadButtonBits[i];
    }
    pad |= QvInputStickRead();
  }
  pad |= QvInputTouchRead();
  return pad;
}

uint16_t QvInputPadReverse(uint16_t pad) {
  uint16_t out = 0;
  // A alone, 0x0100 (bit 8), becomes 0x0080 (bit 7); L, R, Select and Start together, 0x0C0C,
  // become 0x3030.
  for (int i = 0; i < 16; i++)
    if (pad & (1u << i)) out |= uint16_t(1u << (15 - i));
  return out;
}

uint16_t QvInputPadToGame(uint16_t pad) {
  const uint16_t word = QvInputPadReverse(pad);
  // The old word must move before the new one is stored, or both would be the same.
  g_input.gamePrevious = g_input.gameCurrent;
  g_input.gameCurrent = word;
  // The game's joypad routine reports the reset for this exact word only.
  if (word == kQvPadSoftReset) g_input.softReset = 1;
  return word;
}

uint16_t QvInputGamePrevious() { return g_input.gamePrevious; }
uint16_t QvInputGameCurrent() { return g_input.gameCurrent; }
int QvInputSoftResetRequested() { return g_input.softReset; }
void QvInputSoftResetClear() { g_input.softReset = 0; }

int QvInputControllerOpen() {
  // A second controller plugged in never replaces the open one, so this can be called on each
  // device-added event.
  if (g_input.controller) return 1;
  g_input.name[0] = '\0';
  const int n = SDL_NumJoysticks();
  for (int i = 0; i < n; i++) {
    if (!SDL_IsGameController(i)) continue;
    SDL_GameController* c = SDL_GameControllerOpen(i);
    // A controller that fails to open is passed over and the next one tried.
    if (!c) continue;
    g_input.controller = c;
    const char* name = SDL_GameControllerName(c);
    if (name) {
      std::strncpy(g_input.name, name, kQvControllerNameMax);
      // strncpy adds no terminator when the name has 127 characters or more.
      g_input.name[kQvControllerNameMax] = '\0';
    }
    return 1;
  }
  return 0;
}

void QvInputControllerClose() {
  if (g_input.controller) SDL_GameControllerClose(g_input.controller);
  g_input.controller = nullptr;
  g_input.name[0] = '\0';
}

int QvInputControllerRemoved(SDL_JoystickID instance) {
  if (!g_input.controller) return 0;
  SDL_Joystick* j = SDL_GameControllerGetJoystick(g_input.controller);
  // Compares instance ids, which is what a removal event carries; the index used to open a
  // controller is a different number.
  if (!j || SDL_JoystickInstanceID(j) != instance) return 0;
  QvInputControllerClose();
  // With the flag down, the next QvInputTouchActiveUpdate can bring the touch pad back.
  g_input.controllerInUse = 0;
  return 1;
}

SDL_GameController* QvInputController() { return g_input.controller; }
const char* QvInputControllerName() { return g_input.name; }

int QvInputControllerInUse() { return g_input.controllerInUse; }
void QvInputControllerInUseSet(int on) { g_input.controllerInUse = on ? 1 : 0; }
int QvInputTouchActive() { return g_input.touchActive; }
void QvInputTouchActiveSet(int on) { g_input.touchActive = on ? 1 : 0; }

int QvInputTouchActiveUpdate() {
  g_input.touchActive = (QvHostInteractive() && QvOptionsGet()->virtual_pad && !g_input.controllerInUse) ? 1 : 0;
  return g_input.touchActive;
}

void QvInputTestReset() {
  // Closed before the wipe, which would lose the handle and leave the controller open in SDL.
  QvInputControllerClose();
  g_input = InputState{};
}
