#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "field/field_state.h"
#include "field/wram.h"
#include "render/motion_record.h"
#include "render/render_plot.h"
#include "render/sprite_renderer.h"
#include "render/vram_image.h"
#include "render/window_bakes.h"
#include "support/oam_fixture.h"

namespace {

// A frame's queued sprite-tile transfer is that frame's only: the next frame,
// with nothing queued, draws from the image again.
TEST(SpriteUploadsNextFrame, AFrameWithoutTransfersDrawsTheImageNotLastFramesUploads) {
  QvVramImageTestReset();
  QvSpriteRendererTestReset();
  QvWindowBakesTestReset();
  QvMotionTestReset();
  QvRenderPlotReset();
  QvWram* w = QvWramCreate();
  ASSERT_NE(w, nullptr);
  memset(w->bytes, 0, sizeof w->bytes);
  QvFieldState* state = static_cast<QvFieldState*>(calloc(1, sizeof(QvFieldState)));
  ASSERT_NE(state, nullptr);
  state->wram = w;
  uint8_t* oam = QvTestOamOf(w);
  QvTestOamClear(oam);
  QvTestSpriteTileSolid(0, 3, 3);  // tile 3 solid colour 3; tile 6 stays empty
  QvTestSpriteColour(nullptr, 0, 3, QvTestBgr(0, 0, 31));
  const uint16_t* words = QvVramImageGet()->words;
  for (int i = 0; i < 16; i++) {  // tile 3's words at $7F:2000
    w->bytes[0x12000 + 2 * i] = uint8_t(words[48 + i]);
    w->bytes[0x12000 + 2 * i + 1] = uint8_t(words[48 + i] >> 8);
  }
  QvWramWrite8(w, 0x7E09A0, 1);
  QvWramWrite16(w, 0x7E0940, 0x2000);
  QvWramWrite16(w, 0x7E0950, 6 * 16);
  QvWramWrite16(w, 0x7E0980, 32);
  QvWramWrite16(w, 0x7E0990, 1);
  QvTestOamPut(oam, 0, {.x = 0, .y = 9, .tile = 6});
  std::vector<uint8_t> frame(3 * kQvFramePixels, 0), coverage(kQvFramePixels, 0);
  const size_t at = 3 * (size_t(10) * 256);
  EXPECT_EQ(QvRenderOam(state, frame.data(), coverage.data(), 0, -1, 0, nullptr, nullptr), 64);
  EXPECT_EQ(frame[at + 2], 255);  // the uploaded tile, blue
  QvWramWrite8(w, 0x7E09A0, 0);   // the next frame queues nothing
  frame.assign(frame.size(), 0);
  EXPECT_EQ(QvRenderOam(state, frame.data(), coverage.data(), 0, -1, 0, nullptr, nullptr), 0);
  EXPECT_EQ(frame[at + 2], 0);
  EXPECT_EQ(words[6 * 16], 0);
  free(state);
  QvWramFree(w);
  QvRenderPlotReset();
  QvSpriteRendererTestReset();
  QvWindowBakesTestReset();
}

}  // namespace
