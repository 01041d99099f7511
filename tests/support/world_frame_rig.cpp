/*
 * Zeroes a world, work RAM and run words, wires them into one io block, and runs frames on it.
 * That block points at the rig's own members, so a rig must stay where it was constructed.
 */
#include "support/world_frame_rig.h"

#include <cstring>

QvTestWorldFrameRig::QvTestWorldFrameRig(int32_t width, int32_t brightness)
    : world(std::make_unique<QvWorld>()),
      wram(std::make_unique<QvWram>()),
      words(std::make_unique<QvFieldRunWords>()),
      frame(size_t(width) * 224 * 3, 0) {
  // Clears the records before any field is set; a later memset would wipe the walk state and
  // pointers.
  memset(static_cast<void*>(world.get()), 0, sizeof(QvWorld));
  memset(wram.get(), 0, sizeof(QvWram));
  memset(static_cast<void*>(words.get()), 0, sizeof(QvFieldRunWords));
  world->wram = wram.get();
  world->walk.state = 1;
  world->exitUnderLeader = -1;
  QvWorldFrameEntered(&state, 0, 0);
  io.words = words.get();
  io.state = &state;
  io.transition = &transition;
  io.brightnessCap = &cap;
  io.stopFrame = 1 << 30;
  io.pad = 0x0040;  // left
  io.width = width;
  QvWramWrite8(wram.get(), 0x7E001D, uint8_t(brightness));
}

void QvTestWorldFrameRig::Frame() {
  QvWorldFrame(&io, world.get(), frame.data(), wram.get());
  words->frame++;
}
