/*
 * Turns SDL events and the per-frame stick and touch readings into press flags that pile up in
 * QvHostEvents until their consumers clear them. Polled events pass through QvHostEventTake, which
 * sorts them by type. The stick and touch pad send no press events of their own here, so their
 * presses are found by comparing each reading with the one kept in g_pump. Controller and touch
 * presses also decide which of the two is in use.
 */
#include "host/event_pump.h"

#include "host/input.h"
#include "host/options.h"

namespace {

struct PumpState {
  uint16_t lastStick;
  uint16_t lastTouch;
  uint32_t mouseTicks;
};

PumpState g_pump;

}  // namespace

void QvHostEdgesFromBits(QvHostEvents* ev, uint16_t bits) {
  if (bits & 0x100) {  // A
    ev->edgeA = 1;
    ev->edgeConfirm = 1;
  }
  if (bits & 0x10) ev->edgeUp = 1;
  if (bits & 0x20) ev->edgeDown = 1;
  if (bits & 0x40) ev->edgeLeft = 1;
  if (bits & 0x80) ev->edgeRight = 1;
  if (bits & 0x08) ev->edgeStart = 1;
  if (bits & 0x01) ev->edgeB = 1;
}

static void StopRunning(QvHostEvents* ev) {
  if (ev->running) *ev->running = 0;
}

static void TakeKeyDown(QvHostEvents* ev, const SDL_KeyboardEvent& k) {
  // SDL repeats a held key; dropping the repeats keeps it to one press.
  if (k.repeat) return;
  // While the overlay is not ready, F1 falls through and acts as an ordinary bindable key.
  if (k.keysym.sym == SDLK_F1 && QvHostOverlayReady()) {
    ev->overlayRequest = 1;
    return;
  }
  const uint16_t bits = QvInputKeyBits(k.keysym.scancode);
  // Escape ends the run by its key code, whatever it is bound to.
  if (k.keysym.sym == SDLK_ESCAPE) StopRunning(ev);
  QvHostEdgesFromBits(ev, bits);
  if (k.keysym.sym == SDLK_F8) ev->edgeF8 = 1;
}

static void TakeControllerButton(QvHostEvents* ev, const SDL_ControllerButtonEvent& b) {
  // Runs before the guide button's test, so that button takes over from touch too. The fingers are
  // released only on the changeover, not on each press.
  if (!QvInputControllerInUse()) {
    QvInputControllerInUseSet(1);
    QvHostTouchReset();
  }
  if (b.button == SDL_CONTROLLER_BUTTON_GUIDE && QvHostOverlayReady()) {
    ev->overlayRequest = 1;
    return;
  }
  QvHostEdgesFromBits(ev, QvInputButtonBits(b.button));
}

static void TakeTouch(QvHostEvents* ev, const SDL_Event* e) {
  // A finger takes the pad back from the controller while the touch pad may show.
  if (e->type == SDL_FINGERDOWN && QvInputControllerInUse() && QvHostInteractive() && QvHostTouchEnabled(0)) {
    QvInputControllerInUseSet(0);
    // Raised at once, or the test below would drop the very finger that took the pad back.
    QvInputTouchActiveSet(1);
  }
  if (!QvInputTouchActive()) return;
  if (QvHostTouchEvent(e) < 0 && QvHostOverlayReady()) ev->overlayRequest = 1;
}

void QvHostEventTake(QvHostEvents* ev, const SDL_Event* e) {
  if (!ev || !e) return;
  QvHostMouseMotion(e);
  switch (e->type) {
    case SDL_QUIT:
      StopRunning(ev);
      break;
    case SDL_KEYDOWN:
      TakeKeyDown(ev, e->key);
      break;
    case SDL_CONTROLLERBUTTONDOWN:
      TakeControllerButton(ev, e->cbutton);
      break;
    // Closing the lost controller frees the single slot, so another one still plugged in can be
    // opened straight away.
    case SDL_CONTROLLERDEVICEREMOVED:
      // The removal of a controller that was never opened leaves the open one alone.
      if (QvInputControllerRemoved(e->cdevice.which)) QvInputControllerOpen();
      break;
    case SDL_CONTROLLERDEVICEADDED:
      QvInputControllerOpen();
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
      TakeTouch(ev, e);
      break;
    default:
      break;
  }
}

void QvHostEventsPump(QvHostEvents* ev) {
  if (!ev) return;
  while (SDL_PollEvent(&ev->event)) QvHostEventTake(ev, &ev->event);
}

uint16_t QvHostStickEdges(QvHostEvents* ev) {
  const uint16_t now = QvInputStickRead();
  // With 0x80 (Right) held last time and 0x90 now, only 0x10 (Up) is fresh; a held direction gives
  // no second edge.
  const uint16_t fresh = uint16_t(now & ~g_pump.lastStick);
  g_pump.lastStick = now;
  if (fresh) {
    if (!QvInputControllerInUse()) {
      QvInputControllerInUseSet(1);
      QvHostTouchReset();
    }
    if (ev) QvHostEdgesFromBits(ev, uint16_t(fresh & 0xF0));
  }
  return now;
}

uint16_t QvHostTouchEdges(QvHostEvents* ev) {
  const uint16_t now = QvInputTouchRead();
  const uint16_t fresh = uint16_t(now & ~g_pump.lastTouch);
  // Stored even when ev is null, so a press read then does not turn up later as new.
  g_pump.lastTouch = now;
  if (ev) QvHostEdgesFromBits(ev, fresh);
  return now;
}

void QvHostMouseMotion(const SDL_Event* e) {
  if (e && e->type == SDL_MOUSEMOTION && e->motion.which != SDL_TOUCH_MOUSEID) g_pump.mouseTicks = SDL_GetTicks();
}

uint32_t QvHostMouseMotionTicks() { return g_pump.mouseTicks; }

int QvHostCursorVisible(int fullscreen, uint32_t now, uint32_t lastMotion) {
  // The unsigned difference survives the tick counter's wrap: motion 256 ms before it and now =
  // 500 give 756, still visible.
  return !fullscreen && uint32_t(now - lastMotion) < 2000u;
}

// The presenter does not say whether its window is fullscreen: the options'
// word, which the presenter follows, stands for it.
void QvHostCursorAutoHide(const QvPresenter* presenter) {
  (void)presenter;
  if (!QvHostInteractive()) return;
  const int visible = QvHostCursorVisible(QvOptionsGet()->fullscreen, SDL_GetTicks(), g_pump.mouseTicks);
  const int want = visible ? SDL_ENABLE : SDL_DISABLE;
  if (SDL_ShowCursor(SDL_QUERY) != want) SDL_ShowCursor(want);
}

void QvHostEventsTestReset() { g_pump = PumpState{}; }
