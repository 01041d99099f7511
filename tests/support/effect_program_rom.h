// Effect programs in a synthetic ROM: a program's pointer in the program
// table (0x11646C + 2 id) and its bytes in bank D1 (0x110000 + pointer),
// its first byte the step divider. Every program is made up for the tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>

#include "battle/battle_context.h"
#include "field/wram.h"
#include "support/synthetic_rom.h"

// Program id at bank-D1 offset at: the divider byte, then ops.
void QvTestBfxProgram(QvTestRom& rom, int32_t id, uint16_t at, uint8_t divider, std::initializer_list<uint8_t> ops);

// A context over a zeroed work-RAM image, the none values set, with the
// effect's two program ids in its header and the pair live ($5D9B = 1).
struct QvTestBfxRig {
  std::unique_ptr<QvWram> w;
  std::unique_ptr<QvBattleContext> ctx;
  explicit QvTestBfxRig(uint8_t prog0 = 0xFF, uint8_t prog1 = 0xFF);
  void Set(uint32_t off, uint8_t v);
  uint8_t Get(uint32_t off) const;
  uint16_t Get16(uint32_t off) const;
  // n frames of the program tick, the frame counter moving on.
  void Tick(int32_t n = 1);
};
