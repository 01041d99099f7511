// A table pack and a ROM built to the values the animation-engine and
// enemy-staging self-checks expect: the training enemy's poses, sheet and
// key frames, the party stances with their stance objects, the idle records
// and sheets, Ysolt's pose bytes, and four enemies' headers, idle frames,
// frame records and packed graphics.
#pragma once

#include "support/synthetic_rom.h"
#include "support/table_pack_writer.h"

// The stance ids and feet the pack's build values carry.
inline constexpr int32_t kQvTestTavinStance = 0x10, kQvTestYsoltStance = 0x11;
inline constexpr int32_t kQvTestPennaStance = 0x31, kQvTestTobbStance = 0x3B;
inline constexpr int32_t kQvTestTavinStrike = 0x20;

void QvTestAnimengCheckPack(QvTestTablePack& p);
void QvTestAnimengCheckRom(QvTestRom& rom);
