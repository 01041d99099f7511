/*
 * Runs the options window as a nested loop over the frozen game and ties Dear ImGui to the
 * presenter's renderer. QvOverlayInit stores the chosen backend in g_overlay, and frame start,
 * drawing and shutdown switch on that value. In the modal loop a frame goes through QvOverlayDraw,
 * the present of the game picture, QvOverlayRender and the swap, in that order. Events reach a
 * pending binding capture first, then Dear ImGui, and what is left over may close the window. A
 * test context takes the same path without a renderer, with its input read from g_overlay.
 */
#include "host/options_overlay.h"

#include <SDL.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <backends/imgui_impl_sdlrenderer.h>

#include <cstdio>
#include <cstring>

#include "host/audio_device.h"
#include "host/event_pump.h"
#include "host/input.h"
#include "host/options.h"
#include "host/options_overlay_state.h"
#include "host/pacing.h"
#include "host/presenter.h"
#include "host/presenter_sdl.h"
#include "host/settings_file.h"
#include "host/video_present.h"

// The values are positional: a field added to QvOverlayState has to be matched here and in
// QvOverlayTestReset. The two -1 mean no tab request and no capture.
static QvOverlayState g_overlay{0, 0, nullptr, {}, {}, -1, -1, 0, 0, 1.0f, 0, 0, 0, 0, 0, 0, 0, 0, {}};
static QvOverlayRenderHooks g_renderHooks{};

QvOverlayState* QvOverlayStateGet() { return &g_overlay; }

void QvOverlayRenderHooksSet(const QvOverlayRenderHooks* hooks) { g_renderHooks = hooks ? *hooks : QvOverlayRenderHooks{}; }

int QvOverlayReady() { return g_overlay.ready; }
int QvOverlayOpen() { return g_overlay.open; }

void QvOverlayTabSelect(int tab) { g_overlay.tabRequest = tab; }

void QvOverlaySetControllerName(const char* name) {
  snprintf(g_overlay.controllerName, sizeof g_overlay.controllerName, "%s", name ? name : "");
}

// The context with the overlay's look: no ini file, keyboard and gamepad
// navigation, the default font and the style sizes at the whole scale.
static void ContextCreate(int32_t drawableHeight) {
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  // A null name keeps Dear ImGui from reading or writing its own layout file.
  io.IniFilename = nullptr;
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad;
  // Rounds the height to the nearest multiple of 540: 720 gives 1, 810 gives 2, 1080 gives 2, and
  // 2160 gives 4.
  int32_t s = QvOptionsClamp((drawableHeight + 270) / 540, 1, 4);
  g_overlay.scale = float(s);
  ImFontConfig font;
  font.SizePixels = 13.0f * float(s);
  io.Fonts->AddFontDefault(&font);
  ImGui::StyleColorsDark();
  ImGuiStyle& style = ImGui::GetStyle();
  // Scaling comes before the roundings are set, so those stay at 6 and 4 pixels at each scale.
  style.ScaleAllSizes(float(s));
  style.WindowRounding = 6.0f;
  style.FrameRounding = 4.0f;
  style.GrabRounding = 4.0f;
}

// The window, renderer and GL checks come before the context is made, so those early returns have
// nothing to undo.
int QvOverlayInit(QvPresenter* presenter) {
  if (g_overlay.ready) return 1;
  SDL_Window* window = presenter ? QvPresenterWindow(presenter) : nullptr;
  if (!window) return 0;
  uint32_t kind = QvPresenterBackend(presenter);
  SDL_Renderer* renderer = QvPresenterRenderer(presenter);
  SDL_GLContext gl = QvPresenterGlContext(presenter);
  if (kind == kQvBackendSdlRenderer && !renderer) return 0;
  if (kind == kQvBackendOpenGl && !gl) return 0;
  // Hooks set beforehand win if they have an init slot; otherwise the whole table is replaced,
  // since the call below needs init to be non-null.
  if (kind == kQvBackendVulkan && !g_renderHooks.init) g_renderHooks = QvOverlayVulkanHooks();
  snprintf(g_overlay.description, sizeof g_overlay.description, "%s", QvPresenterName(presenter));
  int32_t dw = 0, dh = 0;
  QvPresenterDrawableSize(presenter, &dw, &dh);
  ContextCreate(dh);
  bool platform = false, rendererOk = false;
  if (kind == kQvBackendVulkan) {
    platform = ImGui_ImplSDL2_InitForVulkan(window);
    // The renderer starts only after the SDL side has succeeded, so on failure the SDL side is the
    // one part that may need shutting down.
    rendererOk = platform && g_renderHooks.init(g_renderHooks.user, presenter);
    g_overlay.backend = kQvOverlayBackendVulkan;
  } else if (kind == kQvBackendOpenGl) {
    platform = ImGui_ImplSDL2_InitForOpenGL(window, gl);
    rendererOk = platform && ImGui_ImplOpenGL3_Init("#version 330 core");
    g_overlay.backend = kQvOverlayBackendGl;
  } else {
    platform = ImGui_ImplSDL2_InitForSDLRenderer(window);
    rendererOk = platform && ImGui_ImplSDLRenderer_Init(renderer);
    g_overlay.backend = kQvOverlayBackendSdl;
  }
  if (!rendererOk) {
    if (platform) ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    g_overlay.backend = kQvOverlayBackendNone;
    return 0;
  }
  g_overlay.presenter = presenter;
  g_overlay.ready = 1;
  return 1;
}

// Tears down in reverse order of QvOverlayInit: renderer, SDL side, context. The renderer backends
// release their graphics objects here, so the presenter must still be alive. Calling it twice is
// harmless because ready is cleared.
void QvOverlayShutdown() {
  if (!g_overlay.ready) return;
  switch (g_overlay.backend) {
    case kQvOverlayBackendSdl: ImGui_ImplSDLRenderer_Shutdown(); break;
    case kQvOverlayBackendGl: ImGui_ImplOpenGL3_Shutdown(); break;
    case kQvOverlayBackendVulkan:
      if (g_renderHooks.shutdown) g_renderHooks.shutdown(g_renderHooks.user);
      break;
    default: break;
  }
  if (g_overlay.backend != kQvOverlayBackendNone) ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
  g_overlay.ready = 0;
  g_overlay.open = 0;
  g_overlay.backend = kQvOverlayBackendNone;
  g_overlay.presenter = nullptr;
}

const char* QvOverlayKeyName(int32_t scancode) {
  // Scancode 0 means unbound and gives "-"; negative or too large values give "?" without asking
  // SDL.
  if (scancode <= 0 || scancode >= SDL_NUM_SCANCODES) return scancode == 0 ? "-" : "?";
  const char* name = SDL_GetScancodeName(SDL_Scancode(scancode));
  return name && name[0] ? name : "?";
}

const char* QvOverlayPadName(int32_t button) {
  if (button < 0) return "-";
  const char* name = SDL_GameControllerGetStringForButton(SDL_GameControllerButton(button));
  return name && name[0] ? name : "?";
}

void QvOverlayCaptureStart(int button, int column) {
  // An invalid cell cancels a running capture instead of leaving the old one in place.
  int ok = button >= 0 && button < kQvButtons && column >= kQvBindKey && column <= kQvBindPad;
  g_overlay.captureButton = ok ? button : -1;
  g_overlay.captureColumn = ok ? column : 0;
}

void QvOverlayCaptureGet(int* button, int* column) {
  if (button) *button = g_overlay.captureButton;
  if (column) *column = g_overlay.captureColumn;
}

int QvOverlayCaptureEvent(const SDL_Event* e) {
  int b = g_overlay.captureButton, c = g_overlay.captureColumn;
  if (!e || b < 0 || b >= kQvButtons) return 0;
  QvOptions* o = QvOptionsGet();
  switch (e->type) {
    case SDL_KEYDOWN:
      // Key repeats are consumed but do not bind, so a key still held from choosing the cell is
      // not taken as the new binding.
      if (!e->key.repeat) {
        g_overlay.captureButton = -1;
        // Here c is 0 or 1, the index of the key slot. Other buttons are not searched, so one key
        // may serve several of them.
        if (e->key.keysym.scancode != SDL_SCANCODE_ESCAPE && c != kQvBindPad) o->keys[b][c] = e->key.keysym.scancode;
      }
      return 1;
    case SDL_KEYUP:
    case SDL_CONTROLLERBUTTONUP:
      return 1;
    case SDL_CONTROLLERBUTTONDOWN:
      // While a key column waits, a controller button is passed on and the capture stays open.
      if (c != kQvBindPad) return 0;
      o->pad[b] = e->cbutton.button;
      g_overlay.captureButton = -1;
      return 1;
    default:
      return 0;
  }
}

int QvOverlayEvent(const SDL_Event* e) {
  if (!g_overlay.ready || !e) return 0;
  // The capture goes first so that Escape cancels it rather than closing the window, and Dear
  // ImGui does not act on the key being bound.
  if (QvOverlayCaptureEvent(e)) return 1;
  if (g_overlay.backend != kQvOverlayBackendNone) ImGui_ImplSDL2_ProcessEvent(e);
  // Dear ImGui has already been given the event; a 0 from here on only lets the caller look at it
  // too.
  if (e->type != SDL_KEYDOWN && e->type != SDL_KEYUP) return 0;
  // F1 and Escape stay the overlay's own keys: with keyboard navigation Dear
  // ImGui wants the keyboard whenever its window has the focus.
  SDL_Keycode sym = e->key.keysym.sym;
  if (e->type == SDL_KEYDOWN && (sym == SDLK_F1 || sym == SDLK_ESCAPE)) return 0;
  return ImGui::GetIO().WantCaptureKeyboard ? 1 : 0;
}

void QvOverlayFrameBegin() {
  switch (g_overlay.backend) {
    case kQvOverlayBackendSdl: ImGui_ImplSDLRenderer_NewFrame(); break;
    case kQvOverlayBackendGl: ImGui_ImplOpenGL3_NewFrame(); break;
    case kQvOverlayBackendVulkan:
      if (g_renderHooks.newFrame) g_renderHooks.newFrame(g_renderHooks.user);
      break;
    // With no SDL side to fill them in, the display size, time step, pointer and keys are set by
    // hand from the test fields.
    default: {
      ImGuiIO& io = ImGui::GetIO();
      io.DisplaySize = ImVec2(float(g_overlay.testWidth), float(g_overlay.testHeight));
      io.DeltaTime = 1.0f / 60.0f;
      io.MousePos = ImVec2(g_overlay.testX, g_overlay.testY);
      io.MouseDown[0] = g_overlay.testLeft != 0;
      io.MouseDown[1] = g_overlay.testRight != 0;
      io.KeyCtrl = g_overlay.testCtrl != 0;
      io.KeysDown[ImGuiKey_Enter] = g_overlay.testEnter != 0;
      io.AddInputCharactersUTF8(g_overlay.testTyped);
      // Cleared so that the text is typed in one frame only, while the held keys and buttons last
      // until changed.
      g_overlay.testTyped[0] = 0;
      break;
    }
  }
  // The backends' new-frame calls precede ImGui::NewFrame, which reads the display size, time step
  // and input they set.
  if (g_overlay.backend != kQvOverlayBackendNone) ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
}

int QvOverlayDraw() {
  // Reporting a close lets a caller that loops on the flags end.
  if (!g_overlay.ready) return kQvOverlayClose;
  QvOverlayFrameBegin();
  int flags = QvOverlayWindowBuild();
  // Only finishes the draw data; QvOverlayRender submits it later, so the game picture can be
  // drawn in between and end up underneath.
  ImGui::Render();
  return flags;
}

void QvOverlayRender() {
  if (!g_overlay.ready) return;
  ImDrawData* data = ImGui::GetDrawData();
  // Dear ImGui has no draw data until a first frame has been through Render.
  if (!data) return;
  switch (g_overlay.backend) {
    case kQvOverlayBackendSdl: ImGui_ImplSDLRenderer_RenderDrawData(data); break;
    case kQvOverlayBackendGl: ImGui_ImplOpenGL3_RenderDrawData(data); break;
    case kQvOverlayBackendVulkan:
      if (g_renderHooks.render) g_renderHooks.render(g_renderHooks.user, g_overlay.presenter, data);
      break;
    default: break;
  }
}

// What closes the modal window among the events the overlay passed on.
static int ClosesOverlay(const SDL_Event* e) {
  if (e->type == SDL_KEYDOWN && !e->key.repeat && (e->key.keysym.sym == SDLK_F1 || e->key.keysym.sym == SDLK_ESCAPE))
    return 1;
  return e->type == SDL_CONTROLLERBUTTONDOWN && e->cbutton.button == SDL_CONTROLLER_BUTTON_GUIDE;
}

int QvOverlayPressWaits(const SDL_Event* e, float frameX, float frameY) {
  if (!e || e->type != SDL_MOUSEBUTTONDOWN) return 0;
  // Any difference counts: with the pointer last seen at (100, 50), a press at (101, 50) waits and
  // one at (100, 50) does not.
  return float(e->button.x) != frameX || float(e->button.y) != frameY;
}

int QvOverlayModalRun(QvPresenter* presenter, uint32_t audioDevice) {
  if (!g_overlay.ready) return 0;
  if (audioDevice) QvHostAudioPause(nullptr, audioDevice, 1);
  g_overlay.open = 1;
  QvHostTouchReset();
  SDL_ShowCursor(SDL_ENABLE);
  int closed = 0, quit = 0;
  SDL_Event waiting{};
  int hasWaiting = 0;
  while (!closed) {
    SDL_Event e;
    for (;;) {
      // A press where the pointer has just arrived waits for one frame: Dear
      // ImGui reads the pointer's place as a frame begins, and a tab (an
      // item that allows overlap) takes a press only where the pointer
      // already was in the frame before. A press that waited is taken.
      const int waited = hasWaiting;
      if (hasWaiting) {
        // The held press is handled before the queue is polled again, which keeps the events in
        // their order.
        e = waiting;
        hasWaiting = 0;
      } else if (!SDL_PollEvent(&e)) {
        break;
      }
      const ImVec2 seen = ImGui::GetIO().MousePos;
      if (!waited && QvOverlayPressWaits(&e, seen.x, seen.y)) {
        waiting = e;
        hasWaiting = 1;
        // Leaves the later events in SDL's queue and goes on to draw the frame that the press is
        // waiting for.
        break;
      }
      if (e.type == SDL_QUIT) {
        closed = quit = 1;
        // The queue is still drained after a quit; the loop ends once it is empty or a press is
        // held back.
        continue;
      }
      if (e.type == SDL_CONTROLLERDEVICEADDED) QvInputControllerOpen();
      if (QvOverlayEvent(&e)) continue;
      if (ClosesOverlay(&e)) closed = 1;
    }
    if (closed) break;
    int flags = QvOverlayDraw();
    // Applied before the present, so this same frame is drawn with the new window settings.
    if (flags & kQvOverlayApplyWindow) QvVideoOptionsApply(presenter);
    QvVideoPresent(presenter);
    QvOverlayRender();
    QvPresenterSwap(presenter);
    // Without vsync the swap may not wait, so the delay holds the loop to about 60 frames a
    // second. The option is read each time round because the window can change it.
    if (!QvOptionsGet()->vsync) SDL_Delay(16);
    if (flags & (kQvOverlayClose | kQvOverlayQuit)) closed = 1;
    if (flags & kQvOverlayQuit) quit = 1;
  }
  // Reached however the loop ended, so changes are kept on a quit as well.
  QvOptionsSave();
  g_overlay.open = 0;
  // A capture left waiting would otherwise take the first key when the overlay is next opened.
  g_overlay.captureButton = -1;
  QvHostTouchReset();
  // The cursor's auto-hide counts from now.
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.which = 0;
  QvHostMouseMotion(&motion);
  QvHostPaceReset();
  if (audioDevice) {
    // The queue is emptied while the device is still paused, so that sound from before the overlay
    // is not heard on resuming.
    SDL_ClearQueuedAudio(audioDevice);
    QvHostAudioPause(nullptr, audioDevice, 0);
  }
  return quit;
}

int QvOverlayShot(QvPresenter* presenter, const char* path, int tab, int* width, int* height) {
  if (!presenter || !path || !g_overlay.ready) return 0;
  const uint8_t* picture = nullptr;
  int32_t pw = 0, ph = 0;
  QvVideoUploaded(&picture, &pw, &ph);
  if (picture && pw > 0 && ph > 0) {
    // The presenter directly: the kept picture may be the present's own scratch.
    if (QvPresenterFrameWidth(presenter) != pw || QvPresenterFrameHeight(presenter) != ph)
      QvPresenterSetFrameSize(presenter, pw, ph);
    QvPresenterUpload(presenter, picture);
  } else {
    // With no game frame yet, a zero-filled 256 x 224 picture of three bytes per pixel stands in.
    static uint8_t blank[256 * 224 * 3];
    QvVideoFrameSubmit256(presenter, blank);
  }
  if (tab == kQvOverlayShotFrameOnly) {
    QvVideoPresent(presenter);
  } else {
    // Three frames, so that the window's layout and the chosen tab settle.
    for (int i = 0; i < 3; ++i) {
      QvOverlayTabSelect(tab);
      QvOverlayDraw();
      QvVideoPresent(presenter);
      QvOverlayRender();
    }
  }
  int32_t w = 0, h = 0;
  QvPresenterDrawableSize(presenter, &w, &h);
  // Taken without a swap, since the picture just drawn is still in the back buffer; width and
  // height are written only on success.
  if (!QvPresenterScreenshot(presenter, path)) return 0;
  if (width) *width = w;
  if (height) *height = h;
  return 1;
}

int QvOverlayTestInit(int32_t width, int32_t height) {
  if (g_overlay.ready) return 1;
  if (width <= 0 || height <= 0) return 0;
  snprintf(g_overlay.description, sizeof g_overlay.description, "%s", "test context");
  ContextCreate(height);
  unsigned char* pixels = nullptr;
  int tw = 0, th = 0;
  ImGuiIO& io = ImGui::GetIO();
  // Called for its side effect of building the font atlas: no renderer backend does it here, and
  // NewFrame requires it.
  io.Fonts->GetTexDataAsRGBA32(&pixels, &tw, &th);
  // Keyboard navigation wants its keys mapped; no key is ever pressed here.
  for (int k = 0; k < ImGuiKey_COUNT; ++k) io.KeyMap[k] = k;
  g_overlay.backend = kQvOverlayBackendNone;
  g_overlay.testWidth = width;
  g_overlay.testHeight = height;
  g_overlay.ready = 1;
  return 1;
}

void QvOverlayTestInput(float x, float y, int leftDown, int rightDown) {
  g_overlay.testX = x;
  g_overlay.testY = y;
  g_overlay.testLeft = leftDown;
  g_overlay.testRight = rightDown;
}

void QvOverlayTestKeys(int ctrl, int enter, const char* typed) {
  g_overlay.testCtrl = ctrl;
  g_overlay.testEnter = enter;
  snprintf(g_overlay.testTyped, sizeof g_overlay.testTyped, "%s", typed ? typed : "");
}

void QvOverlayTestReset() {
  // Must run before the state and hooks are cleared, because it uses the stored backend and the
  // shutdown hook.
  QvOverlayShutdown();
  QvOverlayWidgetsClear();
  g_overlay = QvOverlayState{0, 0, nullptr, {}, {}, -1, -1, 0, 0, 1.0f, 0, 0, 0, 0, 0, 0, 0, 0, {}};
  g_renderHooks = {};
}
