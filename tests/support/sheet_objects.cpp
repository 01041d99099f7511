/*
 * Assembles the least a sprite draw needs: adopted sheets, work RAM, a field state and a run
 * record tied to a frame buffer. Open must succeed before Object or At is used, since it creates
 * what they write and read. The rig owns these pieces, while the run record only points at them.
 */
#include "support/sheet_objects.h"

#include <cstdlib>
#include <cstring>

#include "field/field_state.h"
#include "field/wram.h"
#include "render/field_sprites.h"
#include "render/motion_record.h"
#include "render/render_plot.h"
#include "render/sprite_renderer.h"
#include "render/vram_image.h"
#include "render/window_bakes.h"

bool QvTestSheetObjects::Open(const QvTestContainer& c) {
  QvFieldEngineReset();
  QvFieldRomSet(nullptr, 0);
  QvVramImageTestReset();
  QvSpriteRendererTestReset();
  QvWindowBakesTestReset();
  QvMotionTestReset();
  QvRenderPlotReset();
  QvFieldSpritesTestReset();
  std::vector<uint8_t> bytes = QvTestContainerBytes(c);
  uint8_t* image = static_cast<uint8_t*>(malloc(bytes.size()));
  if (!image) return false;
  memcpy(image, bytes.data(), bytes.size());
  if (QvAssetAdopt(&assets, image, int32_t(bytes.size())) != 1) return false;
  w = QvWramCreate();
  s = static_cast<QvFieldState*>(calloc(1, sizeof(QvFieldState)));
  // A failed Open leaves run null; the destructor copes with whichever pieces exist.
  if (!w || !s) return false;
  memset(w->bytes, 0, sizeof w->bytes);
  s->wram = w;
  s->objectCount = 5;
  // Three bytes per pixel here, one per pixel in the coverage plane.
  frame.assign(3 * 256 * 224, 1);
  coverage.assign(256 * 224, 1);
  run.reset(new QvRun{});
  run->assets = &assets;
  run->field = s;
  // The run keeps raw pointers, so neither vector may be resized afterwards.
  run->drawFrame = frame.data();
  run->drawFrameWidth = 256;
  run->drawFrameHeight = 224;
  run->drawCoverage = coverage.data();
  run->drawObjects = 5;
  run->leadObject = -1;
  return true;
}

QvTestSheetObjects::~QvTestSheetObjects() {
  QvAssetClose(&assets);
  free(s);
  if (w) QvWramFree(w);
  QvRenderPlotReset();
  QvFieldSpritesTestReset();
}

// Fills both the state and its work-RAM side; n must be 0 to 4 to stay within the five objects.
void QvTestSheetObjects::Object(int n, int32_t sprite, double x, double y, uint8_t lo, uint8_t hi, uint8_t prio) {
  QvFieldObject& o = s->objects[n];
  o.active = o.placed = 1;
  o.spriteId = sprite;
  s->posX[n] = x;
  s->posY[n] = y;
  // Entries are two bytes apart: object 3 uses $0F06, $0C06, $0C07 and $0F86.
  QvWramWrite8(w, 0x7E0F00 + 2 * n, 1);
  QvWramWrite8(w, 0x7E0C00 + 2 * n, lo);
  QvWramWrite8(w, 0x7E0C01 + 2 * n, hi);
  QvWramWrite8(w, 0x7E0F80 + 2 * n, prio);
  run->objFrame[n] = 0;
}

QvTestSheetObjects::Rgb QvTestSheetObjects::At(int32_t x, int32_t y) const {
  // Pixel (2, 1) starts at 3 * (256 + 2) = 774; coordinates are not range-checked.
  size_t i = 3 * (size_t(y) * size_t(run->drawFrameWidth) + size_t(x));
  return Rgb{frame[i], frame[i + 1], frame[i + 2]};
}
