// The presenter's SDL objects, for the host's own code (pacing, the overlay,
// the touch pad, the window options): never included above the host.
#pragma once

#include <SDL.h>

#include "host/presenter.h"

SDL_Window* QvPresenterWindow(const QvPresenter* p);
// SDL_Renderer backend: the renderer (null on the others).
SDL_Renderer* QvPresenterRenderer(const QvPresenter* p);
// OpenGL backend: the context (null on the others).
SDL_GLContext QvPresenterGlContext(const QvPresenter* p);
