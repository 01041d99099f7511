// The presenter's record, shared by the presenter and its backends only.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "host/presenter.h"

// The Vulkan backend's state; only its backend knows its fields.
struct QvVulkanState;

struct QvPresenter {
  uint32_t backend;  // kQvBackend*
  SDL_Window* window;
  uint32_t frameWidth;
  int32_t frameHeight;
  char name[160];
  // SDL_Renderer
  SDL_Renderer* renderer;
  SDL_Texture* texture;  // RGB24 streaming texture of the frame size
  uint32_t logicalSize;  // the renderer scales to the frame size by itself
  uint32_t currentFilter;  // the texture's scale mode: 0 nearest, 1 linear
  // Vulkan
  QvVulkanState* vulkan;
  // OpenGL
  SDL_GLContext glContext;
  uint32_t glTexture;
  uint32_t glFramebuffer;  // the read framebuffer the frame texture is attached to
  // How often the frame texture was (re)made; tests read it.
  uint32_t textureBuilds;
};

// SDL_Renderer backend; 1 when the renderer and its texture exist.
int QvSdlRendererCreate(QvPresenter* p, const QvVideoConfig* config);
void QvSdlRendererDestroy(QvPresenter* p);
void QvSdlRendererDraw(QvPresenter* p, const QvVideoRect* rect, int filter);
void QvSdlRendererSwap(QvPresenter* p);
void QvSdlRendererSetVsync(QvPresenter* p, int on);
// 1 when the texture of the new size exists (the old one is then freed).
int QvSdlRendererSetFrameSize(QvPresenter* p, int32_t width, int32_t height);
void QvSdlRendererUpload(QvPresenter* p, const uint8_t* pixels);
// Reads the target into ARGB8888 rows of pitch bytes; 1 on success.
int QvSdlRendererReadPixels(QvPresenter* p, int32_t width, int32_t height, void* pixels, int pitch);

// The Vulkan backend's operations are in host/presenter_vulkan.h.

// Tests: how often the frame texture was made, by any backend.
uint32_t QvPresenterTextureBuildsForTest(const QvPresenter* p);
