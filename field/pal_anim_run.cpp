/*
 * Builds a throwaway context for one palette tick; counters and levels persist in w.
 */
#include "field/pal_anim_run.h"

#include <cstdint>

#include "data/rom_image.h"
#include "field/palette_anim.h"

void QvFieldPalAnimRun(QvWram* w) {
  if (!w) return;
  int32_t len = 0;
  const uint8_t* rom = QvRomImageGet(&len);
  // A null rom always goes with length 0, whatever len holds.
  const QvPalAnimContext c{w, 1, nullptr, 0, nullptr, nullptr, rom, rom ? len : 0};
  QvFieldPalAnimTick(&c);
}
