// Sprite sheets from arbitrary bytes: every frame the header claims is decoded
// with and without box and class plane. The decoder must stay inside the
// record (a heap block of exactly its size, so the sanitizer sees an overrun),
// agree with itself across the three entry points, and give a box that lies
// inside the canvas and bounds exactly the drawn pixels.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "render/sheet_decoder.h"

static constexpr size_t kPlane = size_t(kQvSheetCanvas) * kQvSheetCanvas;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  uint8_t* sheet = static_cast<uint8_t*>(malloc(size ? size : 1));
  if (!sheet) return 0;
  if (size) memcpy(sheet, data, size);

  static std::vector<uint8_t> canvas(kPlane), plain(kPlane), classes(kPlane);
  const int32_t frames = size > 1 ? sheet[1] : 0;
  // One frame past the count and a negative one must be refused.
  for (int32_t frame = -1; frame <= frames; frame++) {
    uint8_t palette[48];
    int32_t box[4] = {1, 2, 3, 4};
    memset(classes.data(), 0xEE, kPlane);
    const int full = QvRenderSheetDecodeFull(sheet, size, frame, canvas.data(), palette, box, classes.data());
    if (frame < 0 || frame >= frames) {
      if (full) abort();
    }
    if (!full) {
      if (box[0] != kQvSheetCanvas || box[1] != kQvSheetCanvas || box[2] != -1 || box[3] != -1) abort();
      if (QvRenderSheetDecode(sheet, size, frame, plain.data(), palette)) abort();
      continue;
    }
    const bool empty = box[2] < 0;
    if (empty) {
      if (box[0] != kQvSheetCanvas || box[1] != kQvSheetCanvas || box[3] != -1) abort();
    } else if (box[0] < 0 || box[1] < 0 || box[0] > box[2] || box[1] > box[3] || box[2] >= kQvSheetCanvas ||
               box[3] >= kQvSheetCanvas) {
      abort();
    }
    // The box is exactly the drawn pixels, and only they have a class.
    int32_t x0 = kQvSheetCanvas, y0 = kQvSheetCanvas, x1 = -1, y1 = -1;
    for (int32_t y = 0; y < kQvSheetCanvas; y++) {
      for (int32_t x = 0; x < kQvSheetCanvas; x++) {
        const size_t at = size_t(y) * kQvSheetCanvas + size_t(x);
        if (!canvas[at]) {
          if (classes[at] != 0xEE) abort();
          continue;
        }
        if (classes[at] > 2) abort();
        if (x < x0) x0 = x;
        if (x > x1) x1 = x;
        if (y < y0) y0 = y;
        if (y > y1) y1 = y;
      }
    }
    if (x0 != box[0] || y0 != box[1] || x1 != box[2] || y1 != box[3]) abort();

    int32_t box2[4];
    if (!QvRenderSheetDecodeBox(sheet, size, frame, plain.data(), nullptr, box2)) abort();
    if (memcmp(box, box2, sizeof box) || plain != canvas) abort();
    if (!QvRenderSheetDecode(sheet, size, frame, plain.data(), palette)) abort();
    if (plain != canvas) abort();
  }
  free(sheet);
  return 0;
}
