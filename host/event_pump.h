// The event pump: drains SDL's queue once a frame into the presses that the
// run driver and the menus react to, as one-frame edge flags, and keeps the
// controller current across hot-plugging. Also the per-frame edges of the
// stick and the touch pad, and the mouse cursor's auto-hide. Main thread only.
#pragma once

#include <SDL.h>

#include <cstdint>

struct QvPresenter;

// What the pump writes. It only sets the edges and the overlay request (and
// clears the running flag); their consumers clear them.
struct QvHostEvents {
  int32_t* running;  // the run's running flag; null: none kept
  SDL_Event event;   // the slot each event is polled into
  int32_t edgeA;
  int32_t edgeConfirm;  // set with edgeA
  int32_t edgeUp;
  int32_t edgeDown;
  int32_t edgeLeft;
  int32_t edgeRight;
  int32_t edgeB;
  int32_t edgeStart;
  int32_t edgeF8;
  int32_t overlayRequest;
};

// Drains the queue.
void QvHostEventsPump(QvHostEvents* ev);
// One event as the pump takes it.
void QvHostEventTake(QvHostEvents* ev, const SDL_Event* e);
// Sets the edge flags of a press's pad bits (A sets A and confirm; the
// directions, Start and B theirs; X, Y, L, R and Select have none).
void QvHostEdgesFromBits(QvHostEvents* ev, uint16_t bits);

// The stick's reading of this frame: its newly set bits (clear in the last
// reading) put the controller in use (releasing the touch fingers when it was
// not) and set the direction edges. Returns the reading.
uint16_t QvHostStickEdges(QvHostEvents* ev);
// The touch pad's reading of this frame: its newly set bits set the A and
// confirm, direction, Start and B edges. Returns the reading.
uint16_t QvHostTouchEdges(QvHostEvents* ev);

// Notes the time of a real mouse's motion (not the touch mouse).
void QvHostMouseMotion(const SDL_Event* e);
uint32_t QvHostMouseMotionTicks();
// The cursor's rule: visible out of fullscreen within 2,000 ms of the last
// mouse motion.
int QvHostCursorVisible(int fullscreen, uint32_t now, uint32_t lastMotion);
// Shows or hides the cursor by that rule (the options' fullscreen word),
// calling SDL_ShowCursor only when its state differs; interactive runs only.
void QvHostCursorAutoHide(const QvPresenter* presenter);

// Test-only: forgets the last readings and the mouse time.
void QvHostEventsTestReset();
