// Field objects drawn from sprite sheets without a location: a zeroed work
// RAM, a bare field state whose objects a test places by hand, a container
// of the test's sheets and blobs, and a 256 x 224 frame (every byte 1) with
// its coverage plane (every byte 1) told to a run record. Nothing in it
// comes from the game.
//
//   QvTestSheetObjects o;
//   QvTestContainer c;
//   QvTestContainerAdd(c, kQvAssetSpriteSheet, 3, sheetBytes);
//   ASSERT_TRUE(o.Open(c));
//   o.Object(0, 3, 50, 60, 0x20, 0x20);      // visible, frame 0, layers 2
//   QvFieldStencilDraw(o.run.get());
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "data/asset_container.h"
#include "run/run_record.h"
#include "support/container_writer.h"

struct QvFieldState;
struct QvWram;

struct QvTestSheetObjects {
  using Rgb = std::array<uint8_t, 3>;
  QvTestSheetObjects() = default;
  ~QvTestSheetObjects();
  QvTestSheetObjects(const QvTestSheetObjects&) = delete;
  QvTestSheetObjects& operator=(const QvTestSheetObjects&) = delete;

  // Resets the field engine (no ROM) and the renderer's sprite, window,
  // motion and plotting state, then builds the objects' world: five objects,
  // the run drawing five, no lead. False when the container does not open.
  bool Open(const QvTestContainer& c);
  // Object n active, placed, shown ($0F00+2n = 1) at (x, y) with the sprite,
  // its priority halves $0C00/$0C01+2n, priority byte $0F80+2n and frame 0.
  void Object(int n, int32_t sprite, double x, double y, uint8_t lo, uint8_t hi, uint8_t prio = 0);
  Rgb At(int32_t x, int32_t y) const;

  QvAssetContainer assets{};
  QvWram* w = nullptr;
  QvFieldState* s = nullptr;
  std::vector<uint8_t> frame, coverage;
  std::unique_ptr<QvRun> run;
};
