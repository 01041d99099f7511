// The host's input: the pad word (one bit a console button) composed from the
// keyboard bindings, the game controller and its left stick, and the touch
// pad; the one controller kept open across hot-plugging; and the hand-over of
// the word to the game in the console's layout, where the soft reset is seen.
// Process-wide state, main thread only.
//
// The pad word's bits (the host's order): 0 B, 1 Y, 2 Select, 3 Start, 4 Up,
// 5 Down, 6 Left, 7 Right, 8 A, 9 X, 10 L, 11 R; bits 12-15 are always 0.
// The console layout is the same word with its 16 bits reversed.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "host/options.h"

// The pad bit of each button, in the options' button order (up, down, left,
// right, a, b, x, y, l, r, select, start).
extern const uint16_t qvPadButtonBits[kQvButtons];

inline constexpr uint16_t kQvPadSoftReset = 0x3030;  // L + R + Select + Start, console layout
inline constexpr int32_t kQvStickThreshold = 16000;   // the stick counts only beyond this
inline constexpr int kQvControllerNameMax = 127;

// What the touch pad and the options overlay lend the input. A null slot
// gives the fallback: the overlay is never ready, the touch pad is never
// allowed and holds nothing, a touch event asks for nothing.
struct QvHostInputHooks {
  void* user;
  int (*overlayReady)(void* user);                    // QvOverlayReady
  int (*touchEnabled)(void* user, int forDrawing);    // QvTouchEnabled
  void (*touchReset)(void* user);                     // QvTouchReset: release every finger
  int (*touchEvent)(void* user, const SDL_Event* e);  // QvTouchEvent: < 0 for the pad's MENU button
  uint16_t (*touchMask)(void* user);                  // the pad's combined mask (bit 0 up ... 11 Start)
};
// Copies the slots (null clears them).
void QvHostInputHooksSet(const QvHostInputHooks* hooks);
int QvHostOverlayReady();
int QvHostTouchEnabled(int forDrawing);
void QvHostTouchReset();
int QvHostTouchEvent(const SDL_Event* e);

// The pad bits of every button whose key or key2 binding equals the scancode
// (a binding of 0 never matches).
uint16_t QvInputKeyBits(int32_t scancode);
// The pad bits of every button whose controller binding equals the button
// (a binding below 0 never matches).
uint16_t QvInputButtonBits(int32_t button);
// The stick's direction bits for the two axes: beyond +-16,000 only.
uint16_t QvInputStickBits(int32_t x, int32_t y);
// The left stick's direction bits; 0 without an open controller or with
// pad_stick off.
uint16_t QvInputStickRead();
// The touch pad's held buttons as pad bits; 0 unless the touch pad is active.
uint16_t QvInputTouchRead();
// A touch-pad mask (bit 0 up, 1 down, 2 left, 3 right, 4 A, 5 B, 6 X, 7 Y,
// 8 L, 9 R, 10 Select, 11 Start) as pad bits.
uint16_t QvInputTouchToPad(uint16_t mask);
// The keyboard's pad bits for a key-state array of numKeys entries (SDL's
// layout): each button's key and key2 when they are scancodes in 1-511.
uint16_t QvInputKeyboardBits(const uint8_t* keys, int numKeys);
// The pad word of this moment: the keyboard, the controller's buttons and
// stick, the touch pad.
uint16_t QvInputPadRead();

// The console-layout word of a pad word (bit i to bit 15 - i).
uint16_t QvInputPadReverse(uint16_t pad);
// Hands the word to the game: returns the console-layout word, keeps the
// last one handed over as the previous word, and raises the soft-reset
// request when the word is exactly $3030. The caller runs the game's joypad
// routine on the work RAM with the returned word.
uint16_t QvInputPadToGame(uint16_t pad);
// The previous and the current console-layout words handed to the game.
uint16_t QvInputGamePrevious();
uint16_t QvInputGameCurrent();
// The soft-reset request: raised by the hand-over, kept until taken.
int QvInputSoftResetRequested();
void QvInputSoftResetClear();

// Opens the first joystick that is a game controller when none is open;
// 1 when a controller is open afterwards.
int QvInputControllerOpen();
// Closes the open controller when its joystick has this instance id; 1 when
// it did (the controller-in-use flag is cleared with it).
int QvInputControllerRemoved(SDL_JoystickID instance);
// Closes the open controller, if any.
void QvInputControllerClose();
// The open controller (null when none) and its name (empty when none).
SDL_GameController* QvInputController();
const char* QvInputControllerName();

// The controller-in-use flag: the controller's input took over from touch.
int QvInputControllerInUse();
void QvInputControllerInUseSet(int on);
// The touch-active flag: the touch pad is shown and its fingers count.
int QvInputTouchActive();
void QvInputTouchActiveSet(int on);
// The frame's rule for the touch-active flag: an interactive run, virtual_pad
// on and the controller not in use. Sets the flag and returns it.
int QvInputTouchActiveUpdate();

// Test-only: closes the controller and forgets every flag, word and hook.
void QvInputTestReset();
