// The battle benchmarks' field and objects: a baked synthetic location as the
// battle's field scene, and 64 sprites of 16 x 16 (priorities 0-3 and all
// eight mask codes) plotted pixel by pixel as the battle's object drawing
// plots them.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "field/field_scene.h"
#include "render/render_plot.h"
#include "render/scene.h"
#include "render/scene_compose.h"
#include "support/synthetic_scene.h"

struct QvBenchBattleField {
  QvTestScenePtr scene;
  uint8_t* picture = nullptr;
  uint8_t* fg = nullptr;
  int32_t width = 0, height = 0;
  QvFieldScene fs{};
  QvBenchBattleField() = default;
  QvBenchBattleField(const QvBenchBattleField&) = delete;
  QvBenchBattleField& operator=(const QvBenchBattleField&) = delete;
  ~QvBenchBattleField() {
    free(picture);
    free(fg);
  }
};

// Bakes the scene of d into f; false when it does not bake.
inline bool QvBenchBattleFieldBake(QvBenchBattleField* f, const QvTestSceneDesc& d) {
  f->scene.reset(QvTestSceneMake(d));
  f->picture = f->scene ? QvSceneBakeMain(f->scene.get(), &f->width, &f->height, &f->fg) : nullptr;
  if (!f->picture || !f->fg) return false;
  f->fs.scene = f->scene.get();
  f->fs.picture = f->picture;
  f->fs.pictureAux = f->fg;
  f->fs.pictureWidth = f->width;
  f->fs.pictureHeight = f->height;
  f->fs.boundsRight = f->width;
  f->fs.boundsBottom = f->height;
  return true;
}

inline void QvBenchBattleObjects(void*, uint8_t* frame, const QvWram*, const QvBattleContext*) {
  QvPlotState* p = QvRenderPlotState();
  for (int32_t n = 0; n < 64; n++) {
    const int32_t x0 = (n % 16) * 16, y0 = 8 + (n / 16) * 48;
    p->priority = n & 3;
    p->palette = n & 7;
    for (int32_t y = 0; y < 16; y++)
      for (int32_t x = 0; x < 16; x++)
        if ((x + y) & 1) QvRenderPlot(frame, x0 + x, y0 + y, uint8_t(4 * n), uint8_t(8 * y), uint8_t(8 * x));
    p->priority = p->palette = -1;
  }
}
