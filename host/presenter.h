// The presenter: the window and the backend that shows the game's frame. It
// holds one texture of the frame's current size, takes RGB pixels into it,
// draws it scaled into a rectangle of the window with nearest or linear
// filtering, swaps, switches vertical sync, tells its drawable size and saves
// the displayed picture as a BMP file. Backends: SDL_Renderer (the default
// and the fallback), OpenGL 3.3 core and Vulkan 1.0 (host/presenter_vulkan.h).
// The record is opaque here so that nothing above the host
// needs the display library's headers (host/presenter_sdl.h hands out the
// SDL objects to the host's own code).
#pragma once

#include <cstdint>

struct QvPresenter;

inline constexpr uint32_t kQvBackendSdlRenderer = 0;
inline constexpr uint32_t kQvBackendOpenGl = 1;
inline constexpr uint32_t kQvBackendVulkan = 2;

// What start-up asks of the window and its backend.
struct QvVideoConfig {
  char title[64];
  int32_t windowWidth, windowHeight;
  int32_t fullscreen;
  uint32_t backend;        // kQvBackend*
  char renderDriver[32];   // empty: SDL's choice
  int32_t vsync;
  uint32_t softwareRenderer;
  uint32_t logicalSize;    // SDL_Renderer scales to the frame size by itself
  uint32_t hidden;
  int32_t frameWidth, frameHeight;
};

// A destination rectangle in drawable pixels; it may reach past the drawable.
struct QvVideoRect {
  int32_t x, y, width, height;
};

// Start-up's defaults: "Orrindale", a 512 x 448 window, a 256 x 224 frame,
// SDL_Renderer, vsync on.
void QvVideoConfigDefaults(QvVideoConfig* config);

// The presenter, or null when no window and renderer could be made (SDL's
// error text then says why). Backend failures are reported with "[video] "
// and fall back to SDL_Renderer.
QvPresenter* QvPresenterCreate(const QvVideoConfig* config);
void QvPresenterDestroy(QvPresenter* p);
// Resizes the texture; nothing when the size is unchanged or not positive,
// and the old size stays when the backend could not make the new one.
void QvPresenterSetFrameSize(QvPresenter* p, int32_t width, int32_t height);
// width x height x 3 bytes of the frame size, rows top to bottom.
void QvPresenterUpload(QvPresenter* p, const uint8_t* pixels);
// Clears to black and draws the texture into the rectangle (null: the whole
// drawable); filter 0 nearest, 1 linear.
void QvPresenterDraw(QvPresenter* p, const QvVideoRect* rect, int filter);
void QvPresenterSwap(QvPresenter* p);
void QvPresenterSetVsync(QvPresenter* p, int on);
// The drawable in pixels; 0 x 0 without a presenter.
void QvPresenterDrawableSize(const QvPresenter* p, int32_t* width, int32_t* height);
// Saves what has been drawn since the last swap as a 32-bit BMP; 1 on
// success. Call it after the draw and before the swap.
int QvPresenterScreenshot(QvPresenter* p, const char* path);
// "SDL_Renderer (%s)", "OpenGL %s (%s)", "Vulkan %u.%u (%s)"; "" without a
// presenter.
const char* QvPresenterName(const QvPresenter* p);
uint32_t QvPresenterBackend(const QvPresenter* p);
// The frame texture's current size.
int32_t QvPresenterFrameWidth(const QvPresenter* p);
int32_t QvPresenterFrameHeight(const QvPresenter* p);
