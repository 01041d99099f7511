// Animation scripts in a synthetic ROM: op handlers in the game's op jump
// table (0x017A6B + 2 op) with handler code in bank C1 that the interpreter
// scans ("LDA #n; JMP $75BB" for a length, "INC $A00F" to chain, RTS or
// RTL to end), and scripts with their headers and tracks in banks CE and CD
// behind the selector tables. Every value is made up for the tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>

#include "battle/battle_context.h"
#include "field/wram.h"
#include "support/synthetic_rom.h"

// The script tables and banks.
inline constexpr int32_t kQvTestAscPartyPhys = 0x0D5EC6, kQvTestAscPartyTechs = 0x0D5EF0;
inline constexpr int32_t kQvTestAscPartyItems = 0x0D63F0;
inline constexpr int32_t kQvTestAscEnemyAttacks = 0x0D5FF0, kQvTestAscEnemyTechs = 0x0D61F0;
inline constexpr int32_t kQvTestAscPartyBank = 0x0E0000, kQvTestAscEnemyBank = 0x0D0000;

// The op set the tests use (made-up handlers; the steps sit on op bytes no
// op table serves, so they do nothing but step).
inline constexpr uint8_t kQvTestOpEnd = 0x01;        // track end ($4CF0)
inline constexpr uint8_t kQvTestOpActionEnd = 0x02;  // action end ($4CF7)
inline constexpr uint8_t kQvTestOpStep = 0x4B;       // length 2, does not chain
inline constexpr uint8_t kQvTestOpChain = 0x4C;      // length 1, chains
inline constexpr uint8_t kQvTestOpUnknown = 0x4D;    // a handler without a length (RTS first)
inline constexpr uint8_t kQvTestOpStep3 = 0x4E;      // length 3, does not chain

// The table entry of op only.
void QvTestAscOpHandler(QvTestRom& rom, int32_t op, uint16_t handler);
// The entry and its code: [INC $A00F;] LDA #length; JMP $75BB.
void QvTestAscOp(QvTestRom& rom, int32_t op, uint16_t handler, int32_t length, bool chains);
// The op set above.
void QvTestAscOpSet(QvTestRom& rom);

// A script: the table entry of selector, the header (masks A and B, big
// endian) and the start offsets, all within bank.
void QvTestAscScript(QvTestRom& rom, int32_t table, int32_t selector, int32_t bank, uint16_t entry, uint16_t maskA,
                     uint16_t maskB, std::span<const uint16_t> starts);
// A track's ops at bank | offset.
void QvTestAscTrack(QvTestRom& rom, int32_t bank, uint16_t offset, std::initializer_list<uint8_t> ops);

// A context over a zeroed work-RAM image with the combatants placed and the
// none values set; the live action's actor 0 and target 3.
struct QvTestAscRig {
  std::unique_ptr<QvWram> w;
  std::unique_ptr<QvBattleContext> ctx;
  QvTestAscRig();
  void Set(uint32_t off, uint8_t v);
  uint8_t Get(uint32_t off) const;
  // Combatant c at (x, y).
  void Place(int32_t c, uint8_t x, uint8_t y);
};

// Captured lines without the stand-ins' one-time "[battle] NOT PORTED:" notes.
std::string QvTestWithoutNotes(const std::string& s);

// A script armed over a rig, its tracks at 0x2000 + 0x100 t of the party
// bank, run a frame at a time.
struct QvTestAscRun {
  QvTestRom rom = QvTestRomMake();
  QvTestAscRig rig;
  QvTestAscRun();
  // The script of the party techs' entry 5 with the tracks of mask (bit 15
  // track 0).
  void Script(uint16_t mask);
  void Track(int32_t t, std::initializer_list<uint8_t> ops);
  // The file offset of byte at of track t.
  static int32_t Ip(int32_t t, int32_t at);
  // Arms the script; 1 when it armed.
  int32_t Arm();
  // One script frame at rel; what it printed.
  std::string Frame(int32_t rel);
};
