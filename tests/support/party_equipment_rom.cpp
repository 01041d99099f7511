/*
 * Turns item, bonus, tech and record numbers into table addresses and writes single fields there,
 * leaving neighbouring bytes as they were. The calls may come in any order, but their numbers must
 * link up: a bonus record names a stat bonus, and a tech names an effect record.
 */
#include "support/party_equipment_rom.h"

#include "battle/party_stats.h"

void QvTestPartyItemStats(QvTestRom& rom, int32_t item, std::span<const uint8_t> bytes) {
  const int32_t x = QvBattleEquipIndex(item);
  // An item with a negative equipment index has no record, so the call writes nothing.
  if (x >= 0) QvTestRomPutBlock(rom, 0x0C0000 + x, bytes);
}

static void Bonus(QvTestRom& rom, int32_t at, uint8_t bonus, uint8_t elements) {
  QvTestRomPut8(rom, at + 4, bonus);
  QvTestRomPut8(rom, at + 5, elements);
}

void QvTestPartyWeaponBonus(QvTestRom& rom, int32_t weapon, uint8_t bonus, uint8_t elements) {
  Bonus(rom, 0x0C06A4 + 6 * weapon, bonus, elements);
}

void QvTestPartyBodyBonus(QvTestRom& rom, int32_t body, uint8_t bonus, uint8_t elements) {
  // Body ids start at 90: item 91 uses $0C08C6. The cast wraps a smaller id, so 89 would land on
  // record 255.
  Bonus(rom, 0x0C08C0 + 6 * uint8_t(body - 90), bonus, elements);
}

void QvTestPartyHeadBonus(QvTestRom& rom, int32_t head, uint8_t bonus, uint8_t elements) {
  Bonus(rom, 0x0C0986 + 6 * uint8_t(head - 123), bonus, elements);
}

void QvTestPartyStatBonus(QvTestRom& rom, int32_t bonus, uint8_t flags, uint8_t amount) {
  QvTestRomPut8(rom, 0x0C29D7 + 2 * bonus, flags);
  QvTestRomPut8(rom, 0x0C29D7 + 2 * bonus + 1, amount);
}

void QvTestPartyAttack(QvTestRom& rom, int32_t c, uint8_t tech, uint8_t record) {
  QvTestRomPut8(rom, 0x0C2583 + c, tech);
  // The record belongs to the tech, so characters given the same tech share it and the last call
  // wins.
  QvTestRomPut8(rom, 0x0C1BF0 + 11 * tech, record);
}

void QvTestPartyEffectRecord(QvTestRom& rom, int32_t record, uint8_t type, uint8_t power) {
  QvTestRomPut8(rom, 0x0C2144 + 12 * record, type);
  QvTestRomPut8(rom, 0x0C2148 + 12 * record, power);
}
