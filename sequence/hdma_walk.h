// The HDMA channels' walk through their tables over the lines of a frame:
// line counts, repeats, direct and indirect units. The picture unit and the
// title renderer each read the tables from their own memory and take the
// register writes into their own state, through the two slots.
#pragma once

#include <cstdint>

#include "sequence/pic_state.h"

// One channel's progress through its table during a frame.
struct QvHdmaChannelRun {
  uint16_t pointer;
  uint16_t indirect;
  uint8_t counter;
  uint8_t ended;
  uint8_t due;
};

struct QvHdmaWalk {
  const QvPicHdmaChannel* channel;  // 8
  uint8_t enable;
  void* context;
  // A byte of table memory at a 24-bit address.
  uint8_t (*read)(void* context, uint32_t address);
  // A write to $2100 + reg (reg 0-$FF as the channel's register and
  // pattern give it) after line (0: before the first line).
  void (*write)(void* context, uint32_t reg, uint8_t value, int32_t line);
  QvHdmaChannelRun run[8];
};

// The frame's start: every enabled channel reads its first line count.
void QvHdmaWalkStart(QvHdmaWalk* h);
// The transfers after line n (0: before the first line), then the counters.
void QvHdmaWalkStep(QvHdmaWalk* h, int32_t n);
