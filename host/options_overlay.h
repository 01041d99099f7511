// The F1 options overlay: a modal window drawn with Dear ImGui over the
// game's last frame, with four tabs (Video, Audio, Controls, Sync) that edit
// the options record live, a table for rebinding keys and controller buttons,
// "Back to the game" and "Quit the game". While it runs the game is frozen:
// the audio device is paused and the touch pad released; on closing the
// options are saved, the pacing grid is forgotten and the queued sound
// dropped, so the game resumes without catching up. Process-wide state, main
// thread only. SDL and Dear ImGui stay inside the host: nothing here needs
// their headers.
#pragma once

#include <cstdint>

struct QvPresenter;
union SDL_Event;

// Flags of QvOverlayDraw.
inline constexpr int kQvOverlayApplyWindow = 1;   // fullscreen, window size or vsync changed
inline constexpr int kQvOverlayClose = 2;
inline constexpr int kQvOverlayQuit = 4;
inline constexpr int kQvOverlayNextStart = 8;     // backend or SDL driver changed

inline constexpr int kQvOverlayTabs = 4;          // Video, Audio, Controls, Sync
inline constexpr int kQvOverlayShotFrameOnly = 9; // the overlay shot's tab that shows the frame alone

// Binding columns of the Controls table.
inline constexpr int kQvBindKey = 0;
inline constexpr int kQvBindKey2 = 1;
inline constexpr int kQvBindPad = 2;

// The renderer slots of the Vulkan backend. Dear ImGui's Vulkan renderer
// needs the presenter's device, render pass and the open frame's command
// buffer; the overlay's own slots take them from the Vulkan presenter
// (QvVulkanImGuiInfo, QvVulkanLoadFunction, its overlay pass) and are used
// while nothing else is set here. drawData is Dear ImGui's ImDrawData.
struct QvOverlayRenderHooks {
  void* user;
  // ImGui_ImplVulkan_LoadFunctions and ImGui_ImplVulkan_Init for the
  // presenter (one sample); 1 when ready.
  int (*init)(void* user, QvPresenter* presenter);
  void (*newFrame)(void* user);
  // Records the draw data into the open frame's command buffer; nothing when
  // no frame is open.
  void (*render)(void* user, QvPresenter* presenter, void* drawData);
  void (*shutdown)(void* user);
};
// Copies the slots (null clears them).
void QvOverlayRenderHooksSet(const QvOverlayRenderHooks* hooks);

// Initialises Dear ImGui for the presenter's window and backend once; 1 when
// ready (also when already ready), 0 when the presenter has no window and
// renderer or a backend failed (the context is then gone).
int QvOverlayInit(QvPresenter* presenter);
int QvOverlayReady();
// The overlay is on the screen (the touch pad is not drawn then).
int QvOverlayOpen();
// Runs the overlay until it closes; the audio device (0 none) is paused
// meanwhile. 1 when the user asked to quit.
int QvOverlayModalRun(QvPresenter* presenter, uint32_t audioDevice);
// One event for the overlay; 1 when the overlay consumed it.
int QvOverlayEvent(const SDL_Event* e);
// 1 for a mouse press away from where the last frame saw the pointer
// (frameX, frameY): the modal loop draws a frame before it passes it on, so
// that the press lands on what is under the pointer now (a tab takes a press
// only where the pointer hovered the frame before).
int QvOverlayPressWaits(const SDL_Event* e, float frameX, float frameY);
// Builds one frame of the options window; the kQvOverlay* flags (close when
// not ready).
int QvOverlayDraw();
// Submits the last frame's draw data to the presenter's backend, after
// QvPresenterDraw and before QvPresenterSwap.
void QvOverlayRender();
// The tab (0-3) to select at the next draws.
void QvOverlayTabSelect(int tab);
// The open controller's name (null: none connected).
void QvOverlaySetControllerName(const char* name);
void QvOverlayShutdown();

// The overlay's slots in the input's table (overlayReady) and in the
// present's table (overlayOpen), the others left as they are; and the touch
// pad's drawing through the overlay's Dear ImGui context.
struct QvHostInputHooks;
struct QvVideoRedrawHooks;
struct QvTouchDrawHooks;
void QvOverlayInputHooksFill(QvHostInputHooks* h);
void QvOverlayRedrawHooksFill(QvVideoRedrawHooks* h);
void QvOverlayTouchDrawHooksFill(QvTouchDrawHooks* h);

// The overlay screenshot at its frame: re-submits the last game frame (a
// blank 256-wide one when there is none yet), draws the overlay on the tab
// over it (tab 9: the frame alone) and saves the back buffer. 1 and the
// drawable size when the picture was saved.
int QvOverlayShot(QvPresenter* presenter, const char* path, int tab, int* width, int* height);

// The capture of a binding: the cell (button 0-11, column kQvBind*) whose
// next key or button becomes its binding; button -1 when none.
void QvOverlayCaptureStart(int button, int column);
void QvOverlayCaptureGet(int* button, int* column);
// What a captured binding does with an event: 1 consumed, 0 passed on (also
// when nothing is captured). A key ends the capture (Escape cancels, a key
// for the controller column changes nothing); a controller button ends a
// capture of the controller column only.
int QvOverlayCaptureEvent(const SDL_Event* e);

// A binding's label: "-" for none, "?" when SDL has no name for it.
const char* QvOverlayKeyName(int32_t scancode);
const char* QvOverlayPadName(int32_t button);

// Test-only: a Dear ImGui context of the given display size without any
// backend (drawing builds the draw data and renders nothing), so that the
// window's logic runs without a display.
int QvOverlayTestInit(int32_t width, int32_t height);
// The input of the next test draws: the pointer and the two mouse buttons.
void QvOverlayTestInput(float x, float y, int leftDown, int rightDown);
// The keyboard of the next test draws: Control held, Enter held, and text
// typed at the next draw only (null none).
void QvOverlayTestKeys(int ctrl, int enter, const char* typed);
// The rectangle of a widget drawn by the last draw, by its label (the text
// before any "##"; the binding cells by "b<button>_<column>"); 0 when it was
// not drawn.
int QvOverlayTestWidget(const char* label, float* x, float* y, float* width, float* height);
// Test-only: the context and every state forgotten (hooks too).
void QvOverlayTestReset();
