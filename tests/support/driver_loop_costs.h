// A hand-made cost table for the sound machine's tests: a boot code of one
// jump at $FFC0 into a loop at $0299 whose instructions each make one kind of
// hardware access, then branch back. Nothing in it comes from the game.
//
//   $FFC0 JMP $0299           3 cycles
//   $0299 (loop head)         2
//   $029B read port 0         4, the read on cycle index 2
//   $029E write port 1        4, the write on cycle index 3
//   $02A1 DSP data write      4, the $F3 write on cycle index 3
//   $02A3 read timer 0        3, the $FD read on cycle index 2
//   $02A5 control write $F1   5, the write on cycle index 4
//   $02A8 RAM write           4, the memory write on cycle index 3
//   $02AA BRA $0299           4
// 30 cycles a pass of the loop.
#pragma once

#include <cstdint>
#include <vector>

#include "audio/sndt.h"

inline constexpr uint16_t kQvTestLoopHead = 0x0299;
inline constexpr uint16_t kQvTestLoopPortRead = 0x029B;
inline constexpr uint16_t kQvTestLoopPortWrite = 0x029E;
inline constexpr uint16_t kQvTestLoopDspWrite = 0x02A1;
inline constexpr uint16_t kQvTestLoopTimerRead = 0x02A3;
inline constexpr uint16_t kQvTestLoopControlWrite = 0x02A5;
inline constexpr uint16_t kQvTestLoopRamWrite = 0x02A8;
inline constexpr uint16_t kQvTestLoopBranch = 0x02AA;
inline constexpr int kQvTestLoopCycles = 30;
inline constexpr int kQvTestBootJumpCycles = 3;

// The 65,536 records, zero outside the program.
std::vector<QvSndtCost> QvTestDriverLoopCosts();
