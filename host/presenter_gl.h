// The OpenGL 3.3 core backend of the presenter. Its entry points are loaded
// through SDL at creation, so no GL library is linked.
#pragma once

#include <cstdint>

#include "host/presenter_record.h"

// Makes the context on p->window (made with the OpenGL flag), loads the entry
// points, sets the swap interval and builds the frame texture and its
// framebuffer; 1 on success. On failure it says why with "[video] OpenGL: "
// and leaves the context for QvGlDestroy to delete.
int QvGlCreate(QvPresenter* p, const QvVideoConfig* config);
// Deletes the framebuffer, the texture and the context.
void QvGlDestroy(QvPresenter* p);
// Loads the entry points into the backend's table; 1 when all are present,
// else it names the first one missing.
int QvGlLoad(void);
void QvGlDraw(QvPresenter* p, const QvVideoRect* rect, int filter);
void QvGlSwap(QvPresenter* p);
void QvGlSetVsync(QvPresenter* p, int on);
// Re-specifies the texture storage; 1 on success.
int QvGlSetFrameSize(QvPresenter* p, int32_t width, int32_t height);
void QvGlUpload(QvPresenter* p, const uint8_t* pixels);
// Reads the window's back buffer into ARGB8888 rows (top row first) of pitch
// bytes; 1 on success.
int QvGlReadPixels(QvPresenter* p, int32_t width, int32_t height, void* pixels, int pitch);
