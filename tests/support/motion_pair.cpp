/*
 * Prepares two motion records of one scene and paints the picture the newest one should show.
 * Begin comes first because it empties the canvases and the picture; canvases, camera and blocks
 * follow in any order, and the picture is drawn last from what they left. The layer set holds
 * plain pointers into the pair's own vectors, so the pair must stay where it is once begun.
 */
#include "support/motion_pair.h"

#include <cstring>

void QvTestMotionPairBegin(QvTestMotionPair* pair, int32_t width) {
  QvMotionTestReset();
  pair->newest = QvMotionRecordAt(1);
  pair->previous = QvMotionRecordAt(0);
  pair->width = width;
  for (QvMotionRecord* m : {pair->newest, pair->previous}) {
    QvMotionBegin(m, width);
    m->valid = 1;
    m->sceneId = 0x0101;
    memset(m->ids, 2, size_t(width) * kQvMotionLines);
  }
  pair->layers = QvSceneLayerSet{};
  pair->layers.mainLayers = 1;
  for (int i = 0; i < 6; i++) {
    pair->canvas[i].clear();
    pair->coverage[i].clear();
  }
  pair->newest->layerSet = &pair->layers;
  pair->picture.assign(3 * size_t(width) * kQvMotionLines, 0);
}

void QvTestMotionPairCanvas(QvTestMotionPair* pair, int i, int32_t cw, int32_t ch,
                            void (*colour)(int32_t column, int32_t row, uint8_t rgb[3])) {
  pair->canvas[i].assign(3 * size_t(cw) * size_t(ch), 0);
  pair->coverage[i].assign(size_t(cw) * size_t(ch), 1);
  for (int32_t y = 0; y < ch; y++)
    for (int32_t x = 0; x < cw; x++) colour(x, y, &pair->canvas[i][3 * (size_t(y) * size_t(cw) + size_t(x))]);
  // The pointers are taken after the assign calls, which may move the storage; a second call for
  // the same canvas therefore has to refresh them, as it does here.
  pair->layers.canvas[i] = pair->canvas[i].data();
  pair->layers.coverage[i] = pair->coverage[i].data();
  pair->layers.width[i] = cw;
  pair->layers.height[i] = ch;
}

void QvTestMotionPairPicture(QvTestMotionPair* pair) {
  const QvMotionRecord* m = pair->newest;
  const QvSceneLayerSet& ls = pair->layers;
  const int32_t w = pair->width;
  for (int32_t y = 0; y < kQvMotionLines; y++) {
    for (int32_t x = 0; x < w; x++) {
      uint8_t* o = &pair->picture[3 * (size_t(y) * size_t(w) + size_t(x))];
      // Without canvas 2 the pixel keeps the black that Begin gave it.
      if (!ls.canvas[2]) continue;
      int32_t cx = QvSceneWrap(m->cameraX + x, ls.width[2]), cy = QvSceneWrap(m->cameraY + y, ls.height[2]);
      memcpy(o, ls.canvas[2] + 3 * (size_t(cy) * size_t(ls.width[2]) + size_t(cx)), 3);
    }
  }
  for (int32_t i = 0; i < m->pixelCount; i++) {
    const QvMotionPixel& e = m->pixels[i];
    // Entries are painted in list order, so where two share a pixel the later one shows.
    if (e.kind != 0 || e.x < 0 || e.x >= w || e.y < 0 || e.y >= kQvMotionLines) continue;
    uint8_t* o = &pair->picture[3 * (size_t(e.y) * size_t(w) + size_t(e.x))];
    o[0] = e.r;
    o[1] = e.g;
    o[2] = e.b;
  }
}

// Each pixel is pushed to the list, even one outside the picture, but the id map is written only
// inside it. A block of size 2 at x = -1, y = 0 pushes four entries and marks two ids, both in
// column 0.
void QvTestMotionPairBlock(QvMotionRecord* m, int32_t x, int32_t y, int32_t size, int32_t id, uint8_t r, uint8_t g,
                           uint8_t b) {
  for (int32_t yy = y; yy < y + size; yy++)
    for (int32_t xx = x; xx < x + size; xx++) {
      QvMotionPixelPushRgb(m, xx, yy, r, g, b, id);
      if (xx >= 0 && xx < m->width && yy >= 0 && yy < kQvMotionLines) m->ids[size_t(yy) * size_t(m->width) + size_t(xx)] = uint8_t(id);
    }
}
