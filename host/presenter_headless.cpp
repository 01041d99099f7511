/*
 * Takes finished frames through a sink without showing them, copies each one of a valid width into
 * a buffer allocated once for the widest, and hashes the kept one on request. Init must come
 * before the first frame, and the record must outlive the sink, which holds its address.
 */
#include "host/presenter_headless.h"

#include <cstdlib>
#include <cstring>

#include "base/hash.h"

static constexpr int32_t kMaxWidth = 544;
static constexpr int32_t kLines = 224;

int QvPresenterHeadlessInit(QvPresenterHeadless* h) {
  if (!h) return 0;
  memset(h, 0, sizeof *h);
  h->last = static_cast<uint8_t*>(calloc(size_t(kMaxWidth) * kLines, 3));
  return h->last ? 1 : 0;
}

void QvPresenterHeadlessFree(QvPresenterHeadless* h) {
  if (!h) return;
  free(h->last);
  memset(h, 0, sizeof *h);
}

void QvPresenterHeadlessReceive(QvPresenterHeadless* h, const uint8_t* pixels, int32_t width, int motion_valid) {
  if (!h || !pixels) return;
  h->frames++;
  if (width < 1 || width > kMaxWidth || !h->last) return;
  // Rows are packed at the frame's own width, so 256 pixels take 256 x 224 x 3 = 172032 bytes.
  size_t n = size_t(width) * kLines * 3;
  memcpy(h->last, pixels, n);
  h->last_width = width;
  h->last_motion_valid = motion_valid ? 1 : 0;
}

uint64_t QvPresenterHeadlessHash(const QvPresenterHeadless* h) {
  if (!h || !h->last || h->last_width <= 0) return kQvFnvBasis;
  return QvFnv1a64(kQvFnvBasis, h->last, size_t(h->last_width) * kLines * 3);
}

static void Present(void* user, const uint8_t* pixels, int32_t width, int motion_valid) {
  QvPresenterHeadlessReceive(static_cast<QvPresenterHeadless*>(user), pixels, width, motion_valid);
}

QvFrameSink QvPresenterHeadlessSink(QvPresenterHeadless* h) { return {h, Present, nullptr}; }
