// The typewriter reveal of an item's or a tech's description on the
// equipment, item and tech screens: $0D77 holds the id shown, $0D78 bit 7
// forces the next start to take again.
#pragma once

#include <cstdint>

struct QvWram;

// A reveal's state (the shell record embeds one).
struct QvMenuDescReveal {
  int32_t on;
  int32_t kind;   // 0 item, 1 tech
  int32_t width;  // letters a line
  int32_t speed;  // letters a frame (1 or 10)
  int32_t shown;  // letters shown
  int32_t delay;  // frames before the count grows again
};

// Starts a reveal of the id when it differs from $0D77 or $0D78 bit 7 is
// set: $0D77 = id, $0D78 = 0, nothing shown yet. Nothing without an image
// or a state.
void QvMenuDescStart(QvWram* w, QvMenuDescReveal* d, int32_t id, int32_t kind, int32_t width, int32_t speed);

// One frame of a running reveal: a delay counts down, else the letters
// shown grow by the speed up to the description's length, which ends it.
void QvMenuDescStep(QvMenuDescReveal* d, const QvWram* w);
