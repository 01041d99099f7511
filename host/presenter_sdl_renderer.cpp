// The presenter's SDL_Renderer backend: the default, and the fallback of the
// others.
#include <SDL.h>

#include <cstdio>

#include "host/presenter_record.h"

static SDL_ScaleMode QvSdlScaleMode(uint32_t filter) { return filter ? SDL_ScaleModeLinear : SDL_ScaleModeNearest; }

static SDL_Texture* QvSdlFrameTexture(QvPresenter* p, int32_t width, int32_t height) {
  SDL_Texture* t =
      SDL_CreateTexture(p->renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, width, height);
  if (t) p->textureBuilds++;
  return t;
}

int QvSdlRendererCreate(QvPresenter* p, const QvVideoConfig* config) {
  if (!p || !p->window || !config) return 0;
  // The hint has to be set before SDL_CreateRenderer, which reads it when choosing a driver.
  if (config->renderDriver[0]) SDL_SetHint(SDL_HINT_RENDER_DRIVER, config->renderDriver);
  uint32_t flags = SDL_RENDERER_SOFTWARE;
  if (!config->softwareRenderer)
    flags = config->vsync ? SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC : SDL_RENDERER_ACCELERATED;
  p->renderer = SDL_CreateRenderer(p->window, -1, flags);
  // When no accelerated renderer can be made, the software one is tried, so a missing driver does
  // not by itself end start-up.
  if (!p->renderer) p->renderer = SDL_CreateRenderer(p->window, -1, SDL_RENDERER_SOFTWARE);
  if (!p->renderer) return 0;
  p->texture = QvSdlFrameTexture(p, (int32_t)p->frameWidth, p->frameHeight);
  // The renderer stays in the record on this path, and QvPresenterDestroy frees it after the
  // failure.
  if (!p->texture) return 0;
  p->logicalSize = config->logicalSize ? 1 : 0;
  if (p->logicalSize) SDL_RenderSetLogicalSize(p->renderer, (int)p->frameWidth, p->frameHeight);
  SDL_SetTextureScaleMode(p->texture, SDL_ScaleModeNearest);
  p->currentFilter = 0;
  SDL_RendererInfo info{};
  const char* name = SDL_GetRendererInfo(p->renderer, &info) == 0 && info.name ? info.name : "?";
  snprintf(p->name, sizeof p->name, "SDL_Renderer (%s)", name);
  return 1;
}

void QvSdlRendererDestroy(QvPresenter* p) {
  if (!p) return;
  // The texture goes first: destroying a renderer also frees its textures, and the pointer would
  // then be stale.
  if (p->texture) SDL_DestroyTexture(p->texture);
  if (p->renderer) SDL_DestroyRenderer(p->renderer);
  p->texture = nullptr;
  p->renderer = nullptr;
}

void QvSdlRendererDraw(QvPresenter* p, const QvVideoRect* rect, int filter) {
  if (!p || !p->renderer || !p->texture) return;
  uint32_t want = filter ? 1 : 0;
  // The scale mode belongs to the texture and persists, so it is set only when the filter changes.
  if (want != p->currentFilter) {
    SDL_SetTextureScaleMode(p->texture, QvSdlScaleMode(want));
    p->currentFilter = want;
  }
  SDL_SetRenderDrawColor(p->renderer, 0, 0, 0, 255);
  SDL_RenderClear(p->renderer);
  SDL_Rect dst{};
  const SDL_Rect* to = nullptr;
  // With a logical size SDL does the scaling itself, so the rectangle in drawable pixels is
  // ignored. Otherwise it would be scaled twice: with a 256-wide frame in a 512-wide window, a
  // width of 512 would come out as 1024.
  if (rect && !p->logicalSize) {
    dst = SDL_Rect{rect->x, rect->y, rect->width, rect->height};
    to = &dst;
  }
  SDL_RenderCopy(p->renderer, p->texture, nullptr, to);
}

void QvSdlRendererSwap(QvPresenter* p) {
  if (p && p->renderer) SDL_RenderPresent(p->renderer);
}

void QvSdlRendererSetVsync(QvPresenter* p, int on) {
  if (p && p->renderer) SDL_RenderSetVSync(p->renderer, on ? 1 : 0);
}

int QvSdlRendererSetFrameSize(QvPresenter* p, int32_t width, int32_t height) {
  if (!p || !p->renderer || width <= 0 || height <= 0) return 0;
  // The old texture stays until the new one exists, so a failure keeps a picture.
  SDL_Texture* t = QvSdlFrameTexture(p, width, height);
  if (!t) return 0;
  if (p->texture) SDL_DestroyTexture(p->texture);
  p->texture = t;
  // A new texture does not inherit the old one's scale mode. QvSdlRendererDraw sees no change of
  // filter and would not set it, so it is carried over here.
  SDL_SetTextureScaleMode(t, QvSdlScaleMode(p->currentFilter));
  if (p->logicalSize) SDL_RenderSetLogicalSize(p->renderer, width, height);
  return 1;
}

void QvSdlRendererUpload(QvPresenter* p, const uint8_t* pixels) {
  // The last argument is the length of a source row: 256 pixels of 3 bytes make 768.
  if (p && p->texture && pixels) SDL_UpdateTexture(p->texture, nullptr, pixels, (int)p->frameWidth * 3);
}

int QvSdlRendererReadPixels(QvPresenter* p, int32_t width, int32_t height, void* pixels, int pitch) {
  // Each of the height rows of pitch bytes takes width ARGB8888 words.
  if (!p || !p->renderer || !pixels || width <= 0 || height <= 0 || (int64_t)pitch < (int64_t)width * 4) return 0;
  // The null rectangle asks for the whole target, not a width x height part, so the caller must
  // pass the output's real size.
  return SDL_RenderReadPixels(p->renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels, pitch) == 0;
}
