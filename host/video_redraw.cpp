/*
 * Keeps one process-wide copy of the renderers' callback table and reads the motion records
 * through it, an empty slot giving null or 0; the growing scratch buffers and the PPM writer
 * beside it do not use the table.
 */
#include "host/video_redraw.h"

#include <cstdio>
#include <cstdlib>

#include "host/video_geometry.h"

static QvVideoRedrawHooks g_hooks{};

void QvVideoRedrawHooksSet(const QvVideoRedrawHooks* hooks) { g_hooks = hooks ? *hooks : QvVideoRedrawHooks{}; }

const QvVideoRedrawHooks* QvVideoRedrawHooksGet() { return &g_hooks; }

uint8_t* QvVideoScratchGrow(QvVideoScratch* s, size_t size) {
  if (!s || size == 0) return nullptr;
  if (s->size >= size) return s->data;
  // realloc leaves the old block alone when it fails, so data and size still match. On success the
  // block may have moved, so pointers from earlier calls must not be used again.
  void* p = realloc(s->data, size);
  if (!p) return nullptr;
  s->data = static_cast<uint8_t*>(p);
  s->size = size;
  return s->data;
}

void QvVideoScratchRelease(QvVideoScratch* s) {
  if (!s) return;
  free(s->data);
  s->data = nullptr;
  s->size = 0;
}

QvMotionRecord* QvVideoMotionCurrent() { return g_hooks.motionCurrent ? g_hooks.motionCurrent(g_hooks.user) : nullptr; }

QvMotionRecord* QvVideoMotionPrevious() {
  return g_hooks.motionPrevious ? g_hooks.motionPrevious(g_hooks.user) : nullptr;
}

int QvVideoMotionValid(const QvMotionRecord* m) {
  return m && g_hooks.motionValid && g_hooks.motionValid(g_hooks.user, m) ? 1 : 0;
}

void QvVideoPpmWrite(const char* path, const uint8_t* pixels, int32_t width) {
  FILE* f = fopen(path, "wb");
  if (!f) return;
  fprintf(f, "P6\n%d %d\n255\n", width, kQvVideoLines);
  fwrite(pixels, 1, size_t(width) * kQvVideoLines * 3, f);
  fclose(f);
}
