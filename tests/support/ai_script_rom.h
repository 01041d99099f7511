// The enemy AI's ROM tables in a synthetic image: the script pointer table
// and the scripts it points at, the action length table, the combatant record
// pointers and the distance offsets; and a writer of tiny scripts (one block,
// or one action per op) so that a test builds an enemy's mind in a line.
//
//   QvTestRom rom = QvTestRomMake();
//   QvTestAiRomTables(rom);
//   QvTestAiScript s;
//   s.Block({QvTestAiCond(0)}, {QvTestAiAct(1)}).End().End();
//   QvTestAiScriptPut(rom, 0x12, 0x9000, s);   // enemy type 0x12's script
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "support/synthetic_rom.h"

struct QvWram;

// File offsets of the AI's tables.
inline constexpr int32_t kQvTestAiScriptTable = 0x0C8B08;  // + 2 x type: bank-CC pointer
inline constexpr int32_t kQvTestAiScriptBank = 0x0C0000;   // OR a 16-bit pointer
inline constexpr int32_t kQvTestAiActionLengths = 0x3DBA4A;  // + op: bytes of the op
inline constexpr int32_t kQvTestAiRecordPtrs = 0x3DA80B;   // + 2 x c: $5E2D + 128 c
inline constexpr int32_t kQvTestAiDistOffsets = 0x0CF8ED;  // + 2 x c: 128 c
inline constexpr int32_t kQvTestAiStatusScript1 = 0x8D08;  // the status override's scripts
inline constexpr int32_t kQvTestAiStatusScript2 = 0x8D1E;

// The lengths this fixture gives the action ops 0-22 (op byte included),
// made to hold the operands the ops read.
inline constexpr uint8_t kQvTestAiActionLength[23] = {4, 4, 6, 1, 1, 1, 1, 4, 1, 2, 3, 5,
                                                      4, 3, 1, 2, 4, 10, 16, 3, 10, 16, 12};

// The length table, the record pointers and the distance offsets.
void QvTestAiRomTables(QvTestRom& rom);

// One condition record: op and its three operands.
std::vector<uint8_t> QvTestAiCond(uint8_t op, uint8_t b1 = 0, uint8_t b2 = 0, uint8_t b3 = 0);
// One action of the op at its fixture length: the operands given, the rest 0.
std::vector<uint8_t> QvTestAiAct(uint8_t op, std::initializer_list<uint8_t> operands = {});

// A script as bytes: blocks, each section closed by End() (main, then the
// counter section).
struct QvTestAiScript {
  std::vector<uint8_t> bytes;
  QvTestAiScript& Block(std::initializer_list<std::vector<uint8_t>> conds,
                        std::initializer_list<std::vector<uint8_t>> actions);
  QvTestAiScript& End();  // 0xFF
  QvTestAiScript& Raw(std::initializer_list<uint8_t> b);
};

// The script at bank-CC pointer ptr, and type's entry of the pointer table.
void QvTestAiScriptPut(QvTestRom& rom, int32_t type, uint16_t ptr, const QvTestAiScript& s);
// The one-block script of each action op: condition 0, the op's action (the
// operands given), then both sections ended.
QvTestAiScript QvTestAiOneOp(uint8_t op, std::initializer_list<uint8_t> operands = {});

// The battle tables an AI pass reads, in the work RAM: no combatant present
// ($AEFF.., $AF0A.. = 0xFF), no slot reserved, aliases 0-10, the orders
// $B163.. = 0-10 and $B23A.. = 3-10, every slot fresh ($B26B.. = 0xFF).
void QvTestAiWramClear(QvWram* w);
// Combatant c present with id and HP (record +3, +5 the maximum).
void QvTestAiCombatant(QvWram* w, int32_t c, uint8_t id, uint16_t hp, uint16_t maxHp = 0);
