// A pair of motion records for the in-between pictures: the previous and the
// newest record of one scene at a small width, a location layer set with
// owned canvases, and the newest picture drawn from them.
#pragma once

#include <cstdint>
#include <vector>

#include "render/motion_record.h"
#include "render/scene.h"

struct QvTestMotionPair {
  QvMotionRecord* newest;
  QvMotionRecord* previous;
  int32_t width;
  std::vector<uint8_t> canvas[6];    // RGB
  std::vector<uint8_t> coverage[6];
  QvSceneLayerSet layers;
  std::vector<uint8_t> picture;      // the newest picture, width x 224 RGB
};

// Both records begun at the width, valid, unfitted, of scene 0x0101, brightness 15,
// every pixel id 2 (BG1 low); the newest record gets the layer set (all
// canvases empty, BG1 on the main screen).
void QvTestMotionPairBegin(QvTestMotionPair* pair, int32_t width);
// Canvas i (0-5) of cw x ch with every pixel covered and coloured by
// colour(column, row).
void QvTestMotionPairCanvas(QvTestMotionPair* pair, int i, int32_t cw, int32_t ch,
                            void (*colour)(int32_t column, int32_t row, uint8_t rgb[3]));
// The newest picture: BG1 low's canvas at the newest camera, then the newest
// record's coloured pixel-list entries over it.
void QvTestMotionPairPicture(QvTestMotionPair* pair);
// A solid coloured block of the newest record's pixel list (kind 0).
void QvTestMotionPairBlock(QvMotionRecord* m, int32_t x, int32_t y, int32_t size, int32_t id, uint8_t r, uint8_t g,
                           uint8_t b);
