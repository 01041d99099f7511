// A tiny sound driver in two forms for the lockstep's tests: hand-assembled
// SPC700 code to upload into the reference sound processor, and its native
// mirror to plug into the sound machine's main-loop slot. Nothing in it comes
// from the game.
//
//   $0200 MOV $F2,#$0C     DSP address: main volume left
//   $0203 MOV $FA,#$20     timer 0 target 32
//   $0206 MOV $F1,#$01     timer 0 on, boot ROM off
//   $0209 JMP $0299
//   $0296 BRA $0299        (so $0299 is entered from $0296, a fixed point)
//   $0299 MOV A,$F4        read port 0
//   $029B MOV $F3,A        DSP write
//   $029D MOV $F5,A        write port 1
//   $029F INC !$2000       store to the driver's data RAM
//   $02A2 MOV A,$FD        read timer 0
//   $02A4 MOV $F1,#$01     control write
//   $02A7 BRA $0296
#pragma once

#include <cstdint>
#include <vector>

#include "audio/sndt.h"
#include "support/spc_program.h"

struct QvSoundMachine;

inline constexpr uint16_t kQvTestLsEntry = 0x0200;
inline constexpr uint16_t kQvTestLsEnd = 0x02A9;  // one past the last byte
inline constexpr uint16_t kQvTestLsHop = 0x0296;
inline constexpr uint16_t kQvTestLsHead = 0x0299;
inline constexpr uint16_t kQvTestLsDspWrite = 0x029B;
inline constexpr uint16_t kQvTestLsPortWrite = 0x029D;
inline constexpr uint16_t kQvTestLsRamWrite = 0x029F;
inline constexpr uint16_t kQvTestLsTimerRead = 0x02A2;
inline constexpr uint16_t kQvTestLsControlWrite = 0x02A4;
inline constexpr uint16_t kQvTestLsData = 0x2000;
inline constexpr uint8_t kQvTestLsDspReg = 0x0C;

QvTestSpcImage QvTestLsProgram();
// The bytes from the entry up to the end, for the boot program's upload.
std::vector<uint8_t> QvTestLsBlock();
// The 65,536 cost records walked from the program.
std::vector<QvSndtCost> QvTestLsCosts();

// The mirror's faults, each once, on a pass counted from 0 since the mirror's
// last start, or never (-1).
struct QvTestLsMirror {
  int passes = 0;
  int starts = 0;
  int dspFaultPass = -1;   // writes the DSP value with bit 6 flipped
  int ramPokePass = -1;    // after the port read, stores $55 at ramPokeAddress without telling anyone
  uint16_t ramPokeAddress = 0x0001;
};
// The main-loop slot (user: a QvTestLsMirror).
void QvTestLsMirrorLoop(void* user, QvSoundMachine* m);
