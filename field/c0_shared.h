// Small bank-C0 routines that the ported op handlers and the object and
// sprite routines share: console-address reads and writes over the work-RAM
// image, the 24-bit operand of the long ops, the branch ops' comparison and
// the party-slot lookup.
#pragma once

#include <cstdint>

struct QvWram;
struct QvVmPortCall;

// The work-RAM offset (0 .. $1FFFF) of a console address: bank $7E as it is,
// bank $7F + $10000, the system banks ($00-$3F, $80-$BF) below $2000 onto the
// low 8 KB mirror; -1 for anything else.
int32_t QvFieldLongAddr(uint32_t bank, uint32_t addr);

// A byte at a console address: the work RAM for banks $7E/$7F and the low
// mirror, the ROM (file offset (bank - $C0) x $10000 + offset) for banks $C0
// and up while inside romLen; 0 for anything else.
uint8_t QvConsoleByte(const QvWram* w, const uint8_t* rom, int32_t romLen, uint32_t bank, uint32_t offset);
// The same with the bank in bits 16-23.
uint8_t QvConsoleByteAt(const QvWram* w, const uint8_t* rom, int32_t romLen, uint32_t addr);

// The 24-bit address operand of the op at script pointer `at` (bytes at + 1,
// + 2, + 3, pointers wrapping at 16 bits), left in $01D0-$01D2 as the game's
// reader leaves it.
uint32_t QvVmLongOperand(QvWram* w, const QvVmPortCall* c, uint32_t at);
// Writes the low byte of value at a console address, and with `word` its high
// byte at the next 24-bit address (which may lie in the next bank); bytes
// that do not map onto the work RAM are dropped.
void QvVmLongWrite(QvWram* w, uint32_t addr, uint32_t value, int word);

// The branch ops' comparison of $01D9 (left) with $01DB (right); with bit 3
// of the operator the words $01D9/$01DA and $01DB/$01DC. By operator AND 7:
// =, !=, >, <, >=, <=, AND nonzero, OR nonzero. 1 when it holds.
int QvVmCompare(const QvWram* w, uint32_t op);

// The object offset held in party slot operand s: the byte at $0197 + s.
uint8_t QvVmSlotByte(const QvWram* w, uint32_t slot);
