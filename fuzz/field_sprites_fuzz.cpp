// A sprite's animation blob (kind 13) and sheet (kind 15) from an arbitrary
// container, as the field draws its host-animated objects: sprites 0-3 each
// step their animation for 32 game frames in the mode the input asks for,
// and every frame chosen is decoded and drawn with the input's colour cycle
// and overrides into a 256 x 224 frame (heap blocks of exactly their size, so
// the sanitizer sees an overrun). A step must give a frame of the blob's own
// records (or 0 without one) and the drawing must stay inside the frame.
//
// Input: u8 mode (bits 0-1) and the key change (bits 2-7); u8 animation; u8
// loop count; u8 colour cycle (bits 0-3 first, 4-7 length - 1); then the
// container's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "data/asset_container.h"
#include "fuzz/container_input.h"
#include "field/sprite_host_anim.h"
#include "render/field_sprites.h"
#include "render/render_plot.h"
#include "render/sheet_decoder.h"

// 1 when the frame is one the blob's records name for the facing.
static int Named(const uint8_t* blob, size_t len, int32_t frame) {
  if (frame == 0) return 1;
  for (int32_t anim = 0; blob && len > 0 && anim < blob[0]; anim++) {
    int32_t n = 0;
    const uint8_t* r = QvFieldAnimBlobFind(blob, len, anim, &n);
    for (int32_t k = 0; r && k < n; k++)
      for (int32_t f = 0; f < 4; f++)
        if (r[kQvAnimRecordBytes * k + f] == frame) return 1;
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QvAssetContainer c;
  if (!QvFuzzContainerAdopt(&c, data, size, 4)) return 0;

  static const size_t kFrame = 3 * 256 * size_t(kQvFrameLines);
  uint8_t* frame = static_cast<uint8_t*>(malloc(kFrame));
  uint8_t* coverage = static_cast<uint8_t*>(malloc(kFrame / 3));
  uint8_t* canvas = static_cast<uint8_t*>(malloc(size_t(kQvSheetCanvas) * kQvSheetCanvas));
  uint8_t* palette = static_cast<uint8_t*>(malloc(48));
  if (!frame || !coverage || !canvas || !palette) abort();
  static const uint16_t kOverrides[4] = {0x001F, 0x03E0, 0x7C00, 0x7FFF};
  QvRenderPlotReset();
  const int32_t mode = data[0] & 3, anim = data[1], loops = data[2];
  const int32_t cycleFirst = data[3] & 15, cycleLen = data[3] >> 4;
  for (int32_t sprite = 0; sprite < 4; sprite++) {
    uint32_t len = 0;
    const uint8_t* blob = QvAssetFind(&c, kQvAssetSpriteAnim, uint32_t(sprite), &len);
    QvFieldSpriteAnim st{};
    QvFieldSpriteAnimReset(&st);
    for (int32_t t = 0; t < 32; t++) {
      const int32_t key = (data[0] >> 2) & (1 << (t & 7)) ? t : 0;
      int done = 0;
      const int32_t f = QvFieldSpriteAnimStep(&st, blob, len, mode, anim, t & 1, loops, t, key, t & 1, (t & 6) == 6,
                                              t & 7, &done);
      if (mode != kQvAnimModeFrame && !Named(blob, len, f)) __builtin_trap();
      if (t % 4) continue;
      QvFieldSpriteDraw(&c, frame, canvas, palette, sprite, f, 16 * t - 128, 8 * t - 40, coverage, t & 3,
                        (t >> 2) & 3, cycleFirst, cycleLen, t, sprite - 1, 4, kOverrides, t & 1, nullptr, nullptr,
                        nullptr);
    }
  }
  free(palette);
  free(canvas);
  free(coverage);
  free(frame);
  QvAssetClose(&c);
  return 0;
}
