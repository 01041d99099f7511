// The attack formula's ROM records in a synthetic image: techs and the
// characters' attack techs, the 12-byte effect records of party and enemy
// actions, enemy attack records of both classes and the extra-effect entries,
// each at its offset.
#pragma once

#include <cstdint>

#include "support/synthetic_rom.h"

inline constexpr int32_t kQvTestTechRecords = 0x0C1BEB;
inline constexpr int32_t kQvTestAttackTechs = 0x0C2583;
inline constexpr int32_t kQvTestPartyEffects = 0x0C213F;
inline constexpr int32_t kQvTestEnemyAttacks1 = 0x0C88CA, kQvTestEnemyAttacks2 = 0x0C6FCA;
inline constexpr int32_t kQvTestEnemyEffects1 = 0x0C89C6, kQvTestEnemyEffects2 = 0x0C7AC9;
inline constexpr int32_t kQvTestExtraEffects = 0x0C2A05;

// The 12 bytes the header copies to $AEE6-$AEF1.
struct QvTestEffectRecord {
  uint8_t kind = 3, statusAcc = 0, statusMask = 0;
  uint8_t hitOff = 0x3A, evadeOff = 0x3B;
  uint8_t type = 1, selector = 0x3E;
  uint8_t flags = 0, flags2 = 0;  // to $AE4D, $AE4E
  uint8_t power = 8, classMask = 0, missBits = 0;
};

// Tech t's record: byte 1 flags, 2 the descriptor's kind bits, 3 the
// extra-effect argument bits, 5 its effect record, 8 its extra effect.
struct QvTestTechRecord {
  uint8_t flags = 0, kindBits = 0, argBits = 0, record = 0, extra = 0;
};
void QvTestTechRecordPut(QvTestRom& rom, int32_t tech, const QvTestTechRecord& t);
// Character c's plain-attack tech.
void QvTestAttackTechPut(QvTestRom& rom, int32_t character, uint8_t tech);
void QvTestPartyEffectPut(QvTestRom& rom, int32_t record, const QvTestEffectRecord& e);

// Enemy attack a of a class (1 or 2): byte 0 flags (bit 6 never misses),
// 4 its effect record (0xFF none), 5 a second effect (0xFF none), 7 its
// extra effect.
struct QvTestEnemyAttack {
  uint8_t flags = 0, record = 0, second = 0xFF, extra = 0;
};
void QvTestEnemyAttackPut(QvTestRom& rom, int32_t cls, int32_t attack, const QvTestEnemyAttack& a);
void QvTestEnemyEffectPut(QvTestRom& rom, int32_t cls, int32_t record, const QvTestEffectRecord& e);

// Extra effect x: routine, arguments d and e.
void QvTestExtraEffectPut(QvTestRom& rom, int32_t x, uint8_t routine, uint8_t d, uint8_t e);
