// One overworld frame's inputs over a made-up, zeroed world record as the
// run's frame hands them over: the leader under control walking left (the
// pad's left arrow), the frame counter and the state of a just-entered
// world, a frame buffer of the asked width. Each Frame() runs one
// QvWorldFrame and counts the frame on.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "field/run_words.h"
#include "field/wram.h"
#include "world/world.h"
#include "world/world_frame.h"

struct QvTestWorldFrameRig {
  std::unique_ptr<QvWorld> world;
  std::unique_ptr<QvWram> wram;
  std::unique_ptr<QvFieldRunWords> words;
  std::vector<uint8_t> frame;
  QvWorldFrameState state{};
  int32_t transition = 0, cap = 15;
  QvWorldFrameIo io{};

  // `brightness` goes to $001D (15 is full).
  explicit QvTestWorldFrameRig(int32_t width = 256, int32_t brightness = 15);
  void Frame();
};
