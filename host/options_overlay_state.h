// The options overlay's process-wide state, shared by its lifecycle
// (options_overlay.cpp) and its window (options_overlay_window.cpp) only.
#pragma once

#include <cstdint>

#include "host/options_overlay.h"

struct QvPresenter;

// Which renderer backend Dear ImGui was initialised for.
inline constexpr int kQvOverlayBackendNone = 0;  // test context: no renderer
inline constexpr int kQvOverlayBackendSdl = 1;
inline constexpr int kQvOverlayBackendGl = 2;
inline constexpr int kQvOverlayBackendVulkan = 3;

struct QvOverlayState {
  int ready;
  int backend;  // kQvOverlayBackend*
  QvPresenter* presenter;
  char description[160];     // "In use: %s"
  char controllerName[128];  // empty: none connected
  int tabRequest;            // -1 none
  int captureButton;         // -1 none
  int captureColumn;         // kQvBind*
  int open;
  float scale;               // the style's whole-number scale, 1-4
  // Test context.
  int32_t testWidth, testHeight;
  float testX, testY;
  int testLeft, testRight;
  int testCtrl, testEnter;
  char testTyped[16];
};
QvOverlayState* QvOverlayStateGet();

// Starts a Dear ImGui frame on the renderer backend and the SDL backend (a
// ready overlay only).
void QvOverlayFrameBegin();

// The options window of one Dear ImGui frame (between NewFrame and Render);
// the kQvOverlay* flags.
int QvOverlayWindowBuild();
// The widget rectangles of the last build.
void QvOverlayWidgetsClear();

// The overlay's own Vulkan slots (options_overlay_vulkan.cpp), used when
// nothing else filled QvOverlayRenderHooks.
QvOverlayRenderHooks QvOverlayVulkanHooks();
