/*
 * Places attack-formula records in a test ROM by multiplying an index by the record size and
 * adding the table's base. Party and enemy effects share one 12-byte writer, so their field order
 * cannot drift apart.
 */
#include "support/attack_records_rom.h"

static void EffectPut(QvTestRom& rom, int32_t at, const QvTestEffectRecord& e) {
  QvTestRomPutBlock(rom, at, {e.kind, e.statusAcc, e.statusMask, e.hitOff, e.evadeOff, e.type, e.selector, e.flags,
                              e.flags2, e.power, e.classMask, e.missBits});
}

void QvTestTechRecordPut(QvTestRom& rom, int32_t tech, const QvTestTechRecord& t) {
  // Records are 11 bytes apart, so tech 3 starts at 0x0C1BEB + 33 = 0x0C1C0C. Bytes without a
  // field are written as 0, which clears whatever an earlier put left there.
  const int32_t at = kQvTestTechRecords + 11 * tech;
  QvTestRomPutBlock(rom, at, {0, t.flags, t.kindBits, t.argBits, 0, t.record, 0, 0, t.extra, 0, 0});
}

void QvTestAttackTechPut(QvTestRom& rom, int32_t character, uint8_t tech) {
  QvTestRomPut8(rom, kQvTestAttackTechs + character, tech);
}

void QvTestPartyEffectPut(QvTestRom& rom, int32_t record, const QvTestEffectRecord& e) {
  EffectPut(rom, kQvTestPartyEffects + 12 * record, e);
}

void QvTestEnemyAttackPut(QvTestRom& rom, int32_t cls, int32_t attack, const QvTestEnemyAttack& a) {
  // Any class other than 2 lands in the class 1 table.
  const int32_t at = (cls == 2 ? kQvTestEnemyAttacks2 : kQvTestEnemyAttacks1) + 11 * attack;
  QvTestRomPutBlock(rom, at, {a.flags, 0, 0, 0, a.record, a.second, 0, a.extra, 0, 0, 0});
}

void QvTestEnemyEffectPut(QvTestRom& rom, int32_t cls, int32_t record, const QvTestEffectRecord& e) {
  EffectPut(rom, (cls == 2 ? kQvTestEnemyEffects2 : kQvTestEnemyEffects1) + 12 * record, e);
}

void QvTestExtraEffectPut(QvTestRom& rom, int32_t x, uint8_t routine, uint8_t d, uint8_t e) {
  QvTestRomPutBlock(rom, kQvTestExtraEffects + 3 * x, {routine, d, e});
}
