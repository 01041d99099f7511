/*
 * Makes the window and hands every picture operation to one of three backends, picked at creation
 * and kept in the record's backend field. Creation tries the requested backend and falls back to
 * SDL_Renderer with a new window. After that an upload fills the frame texture, a draw places it
 * and a swap shows it, in that order. The record's frame size tells the OpenGL and SDL_Renderer
 * backends how many bytes an upload reads, so a resize changes it only once the backend has
 * accepted the new size.
 */
#include "host/presenter.h"

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/note.h"
#include "host/presenter_gl.h"
#include "host/presenter_record.h"
#include "host/presenter_sdl.h"
#include "host/presenter_vulkan.h"

// Clearing the whole record first leaves every switch not set below at 0: windowed, visible, no
// software renderer and no logical size.
void QvVideoConfigDefaults(QvVideoConfig* config) {
  if (!config) return;
  memset(config, 0, sizeof *config);
  snprintf(config->title, sizeof config->title, "%s", "Orrindale");
  config->windowWidth = 512;
  config->windowHeight = 448;
  config->backend = kQvBackendSdlRenderer;
  config->vsync = 1;
  config->frameWidth = 256;
  config->frameHeight = 224;
}

// Centred, resizable, at the configured size; desktop fullscreen and hidden
// as the config says.
static SDL_Window* QvPresenterCreateWindow(const QvVideoConfig* config, uint32_t extraFlags) {
  uint32_t flags = SDL_WINDOW_RESIZABLE | extraFlags;
  if (config->fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  if (config->hidden) flags |= SDL_WINDOW_HIDDEN;
  return SDL_CreateWindow(config->title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, config->windowWidth,
                          config->windowHeight, flags);
}

// Clearing the pointer lets a fallback store its own window, and keeps QvPresenterDestroy from
// destroying this one a second time.
static void QvPresenterWindowDestroy(QvPresenter* p) {
  if (p->window) SDL_DestroyWindow(p->window);
  p->window = nullptr;
}

// The attributes go before the window, because SDL chooses the window's pixel format from them
// when it creates it. On failure nothing made here stays behind, so the caller can start again
// with a plain window.
static int QvPresenterTryGl(QvPresenter* p, const QvVideoConfig* config) {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  p->window = QvPresenterCreateWindow(config, SDL_WINDOW_OPENGL);
  if (p->window && QvGlCreate(p, config)) {
    p->backend = kQvBackendOpenGl;
    return 1;
  }
  QvNote("[video] OpenGL unavailable -- SDL_Renderer instead\n");
  // The context goes before the window: QvGlDestroy makes it current on that window to delete the
  // objects in it.
  QvGlDestroy(p);
  QvPresenterWindowDestroy(p);
  // SDL_Renderer's own GL driver must not inherit the core-profile request.
  SDL_GL_ResetAttributes();
  return 0;
}

static int QvPresenterTryVulkan(QvPresenter* p, const QvVideoConfig* config) {
  // Without a Vulkan loader SDL makes no such window; the backend is still
  // asked, so that it can say which part is missing.
  p->window = QvPresenterCreateWindow(config, SDL_WINDOW_VULKAN);
  // The window is tested after the call, as a test in front would short-circuit it and lose the
  // backend's report.
  if (QvVulkanCreate(p->window, config->vsync, (int32_t)p->frameWidth, p->frameHeight, &p->vulkan) && p->window) {
    p->backend = kQvBackendVulkan;
    snprintf(p->name, sizeof p->name, "%s", QvVulkanName(p->vulkan));
    return 1;
  }
  QvNote("[video] Vulkan unavailable -- SDL_Renderer instead\n");
  QvPresenterWindowDestroy(p);
  return 0;
}

// The record starts zeroed, and the clean-up relies on that: a pointer that is still null marks
// something that was never made.
QvPresenter* QvPresenterCreate(const QvVideoConfig* config) {
  if (!config) return nullptr;
  QvPresenter* p = (QvPresenter*)calloc(1, sizeof(QvPresenter));
  if (!p) return nullptr;
  // A frame size that is not positive would leave no texture to draw.
  int32_t fw = config->frameWidth > 0 ? config->frameWidth : 256;
  // Each side falls back on its own: a configured 0 x 480 becomes 256 x 480.
  int32_t fh = config->frameHeight > 0 ? config->frameHeight : 224;
  p->frameWidth = (uint32_t)fw;
  p->frameHeight = fh;
  // A request for software rendering outranks the backend choice, since only SDL_Renderer offers
  // it here.
  if (!config->softwareRenderer) {
    if (config->backend == kQvBackendOpenGl && QvPresenterTryGl(p, config)) return p;
    if (config->backend == kQvBackendVulkan && QvPresenterTryVulkan(p, config)) return p;
  }
  p->backend = kQvBackendSdlRenderer;
  // A failed attempt has destroyed its window by now, so this one is made afresh without the
  // OpenGL or Vulkan flag.
  p->window = QvPresenterCreateWindow(config, 0);
  if (p->window && QvSdlRendererCreate(p, config)) return p;
  QvPresenterDestroy(p);
  return nullptr;
}

// Backend objects go before the window they were made on. The OpenGL and SDL_Renderer calls need
// no test of the active backend, because they skip whatever is null in the record.
void QvPresenterDestroy(QvPresenter* p) {
  if (!p) return;
  QvVulkanDestroy(p->vulkan);
  p->vulkan = nullptr;
  QvGlDestroy(p);
  QvSdlRendererDestroy(p);
  QvPresenterWindowDestroy(p);
  free(p);
}

void QvPresenterSetFrameSize(QvPresenter* p, int32_t width, int32_t height) {
  if (!p || width <= 0 || height <= 0) return;
  if ((int32_t)p->frameWidth == width && p->frameHeight == height) return;
  int ok = 0;
  if (p->backend == kQvBackendOpenGl) ok = QvGlSetFrameSize(p, width, height);
  else if (p->backend == kQvBackendSdlRenderer) ok = QvSdlRendererSetFrameSize(p, width, height);
  else if (p->backend == kQvBackendVulkan) ok = QvVulkanSetFrameSize(p->vulkan, width, height);
  // With the old size kept in the record, the next upload still reads as many bytes as before.
  if (!ok) return;
  // In the OpenGL and SDL_Renderer backends the resized texture holds no picture yet, so upload
  // one of the new size before the next draw.
  p->frameWidth = (uint32_t)width;
  p->frameHeight = height;
}

// No length is passed, so the buffer has to match the record's frame size: 256 x 224 means 172032
// bytes. Call QvPresenterSetFrameSize first when the size changes.
void QvPresenterUpload(QvPresenter* p, const uint8_t* pixels) {
  if (!p || !pixels) return;
  if (p->backend == kQvBackendOpenGl) QvGlUpload(p, pixels);
  else if (p->backend == kQvBackendSdlRenderer) QvSdlRendererUpload(p, pixels);
  else if (p->backend == kQvBackendVulkan) QvVulkanUpload(p->vulkan, pixels);
}

void QvPresenterDraw(QvPresenter* p, const QvVideoRect* rect, int filter) {
  if (!p) return;
  if (p->backend == kQvBackendOpenGl) QvGlDraw(p, rect, filter);
  else if (p->backend == kQvBackendSdlRenderer) QvSdlRendererDraw(p, rect, filter);
  else if (p->backend == kQvBackendVulkan) QvVulkanBeginFrame(p->vulkan, rect, filter);
}

void QvPresenterSwap(QvPresenter* p) {
  if (!p) return;
  if (p->backend == kQvBackendOpenGl) QvGlSwap(p);
  else if (p->backend == kQvBackendSdlRenderer) QvSdlRendererSwap(p);
  else if (p->backend == kQvBackendVulkan) QvVulkanEndFrame(p->vulkan, 0);
}

void QvPresenterSetVsync(QvPresenter* p, int on) {
  if (!p) return;
  if (p->backend == kQvBackendOpenGl) QvGlSetVsync(p, on);
  else if (p->backend == kQvBackendSdlRenderer) QvSdlRendererSetVsync(p, on);
  else if (p->backend == kQvBackendVulkan) QvVulkanSetVsync(p->vulkan, on);
}

void QvPresenterDrawableSize(const QvPresenter* p, int32_t* width, int32_t* height) {
  int w = 0, h = 0;
  if (p && p->backend == kQvBackendOpenGl && p->window) SDL_GL_GetDrawableSize(p->window, &w, &h);
  else if (p && p->backend == kQvBackendVulkan) QvVulkanDrawableSize(p->vulkan, &w, &h);
  else if (p && p->renderer) SDL_GetRendererOutputSize(p->renderer, &w, &h);
  else if (p && p->window) SDL_GetWindowSizeInPixels(p->window, &w, &h);
  if (width) *width = w;
  if (height) *height = h;
}

int QvPresenterScreenshot(QvPresenter* p, const char* path) {
  if (!p || !path) return 0;
  if (p->backend == kQvBackendVulkan) return QvVulkanScreenshot(p->vulkan, path);
  int32_t w = 0, h = 0;
  QvPresenterDrawableSize(p, &w, &h);
  if (w <= 0 || h <= 0) return 0;
  SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!shot) return 0;
  int ok = 0;
  if (p->backend == kQvBackendOpenGl) ok = QvGlReadPixels(p, w, h, shot->pixels, shot->pitch);
  else if (p->backend == kQvBackendSdlRenderer) ok = QvSdlRendererReadPixels(p, w, h, shot->pixels, shot->pitch);
  if (ok) {
    // A null file ends the test before the save. The last argument, 1, makes SDL close the file
    // itself, so there is no close here.
    SDL_RWops* file = SDL_RWFromFile(path, "wb");
    ok = file && SDL_SaveBMP_RW(shot, file, 1) == 0;
  }
  SDL_FreeSurface(shot);
  return ok;
}

const char* QvPresenterName(const QvPresenter* p) { return p ? p->name : ""; }
// Without a presenter the answer 0 equals kQvBackendSdlRenderer, so it can't serve as a test for
// one.
uint32_t QvPresenterBackend(const QvPresenter* p) { return p ? p->backend : 0; }
int32_t QvPresenterFrameWidth(const QvPresenter* p) { return p ? (int32_t)p->frameWidth : 0; }
int32_t QvPresenterFrameHeight(const QvPresenter* p) { return p ? p->frameHeight : 0; }

SDL_Window* QvPresenterWindow(const QvPresenter* p) { return p ? p->window : nullptr; }
SDL_Renderer* QvPresenterRenderer(const QvPresenter* p) { return p ? p->renderer : nullptr; }
SDL_GLContext QvPresenterGlContext(const QvPresenter* p) { return p ? p->glContext : nullptr; }

uint32_t QvPresenterTextureBuildsForTest(const QvPresenter* p) { return p ? p->textureBuilds : 0; }
