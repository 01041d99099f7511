// A party member's battle stats, worked out once at the battle's start from
// its base stats and its four equipment items, and the effect record of its
// plain attack. Every ROM read is by file offset and skipped past the image's
// end.
#include "battle/party_stats.h"

#include "battle/battle_wram.h"
#include "battle/combatant_records.h"
#include "data/rom_view.h"

namespace {

constexpr int64_t kItemStats = 0x0C0000;

int Inside(int32_t romLen, int64_t off) { return off >= 0 && off < romLen; }

// A weapon, body or head item's bonus record: the stat bonus id at byte 4,
// then the element byte.
void EquipBonus(QvWram* w, const uint8_t* rom, int32_t romLen, uint32_t rec, int64_t bonusRec) {
  if (!Inside(romLen, bonusRec + 5)) return;
  const uint8_t bonus = QvRomByte(rom, romLen, int32_t(bonusRec + 4));
  if (bonus) QvBattleStatBonus(w, rom, romLen, rec, bonus);
  QvBattleStatElements(w, rom, romLen, rec, int32_t(bonusRec));
}

}  // namespace

int32_t QvBattleEquipIndex(int32_t item) {
  if (item < 0) return -1;
  if (item < 90) return 5 * item + 610;
  if (item < 148) return 3 * item + 880;
  if (item < 242) return 4 * item + 732;
  return -1;
}

void QvBattleEquipCopy(QvWram* w, const uint8_t* rom, int32_t romLen, uint32_t rec, uint32_t itemField, uint32_t dest,
                       int32_t n) {
  if (!w || !rom) return;
  const int32_t x = QvBattleEquipIndex(QvBattleRd8(w, rec + itemField));
  if (x < 0) return;
  for (int32_t i = 0; i < n && Inside(romLen, kItemStats + x + i); i++)
    QvBattleWr8(w, rec + dest + uint32_t(i), QvRomByte(rom, romLen, int32_t(kItemStats + x + i)));
}

void QvBattlePartyStatsLoad(QvWram* w, const uint8_t* rom, int32_t romLen, uint32_t rec, int32_t character) {
  if (!w || !rom) return;
  if (character != 0xFF) {
    for (uint32_t i = 0; i < 7; i++) QvBattleWr8(w, rec + 0x36 + i, QvBattleRd8(w, rec + 0x0B + i));
    // Weapon, body, head: the body and head tables start at their first ids,
    // the subtraction wrapping in a byte as the game's does.
    const uint8_t weapon = QvBattleRd8(w, rec + 0x29);
    const uint8_t body = QvBattleRd8(w, rec + 0x28);
    const uint8_t head = QvBattleRd8(w, rec + 0x27);
    EquipBonus(w, rom, romLen, rec, 0x0C06A4 + 6 * int64_t(weapon));
    EquipBonus(w, rom, romLen, rec, 0x0C08C0 + 6 * int64_t(uint8_t(body - 90)));
    EquipBonus(w, rom, romLen, rec, 0x0C0986 + 6 * int64_t(uint8_t(head - 123)));
  }
  QvBattleEquipCopy(w, rom, romLen, rec, 0x29, 0x43, 6);
  QvBattleEquipCopy(w, rom, romLen, rec, 0x27, 0x70, 3);
  QvBattleEquipCopy(w, rom, romLen, rec, 0x28, 0x48, 3);
  QvBattleEquipCopy(w, rom, romLen, rec, 0x2A, 0x4B, 4);

  const uint32_t defence =
      uint32_t(QvBattleRd8(w, rec + 0x37)) + QvBattleRd8(w, rec + 0x48) + QvBattleRd8(w, rec + 0x70);
  QvBattleWr8(w, rec + 0x3E, defence > 255 ? 255 : defence);

  const uint8_t bonus = QvBattleRd8(w, rec + 0x4D);
  if ((QvBattleRd8(w, rec + 0x4C) & 0x40) && bonus) QvBattleStatBonus(w, rom, romLen, rec, bonus);

  if (Inside(romLen, kItemStats + rec)) {
    const uint8_t base = QvBattleRd8(w, rec + (character == 1 || character == 2 ? 0x3A : 0x36));
    QvBattleWr8(w, rec + 0x3D, uint8_t(base + QvRomByte(rom, romLen, int32_t(kItemStats + rec))));
  }
}

int32_t QvBattleAttackRecord(const QvWram* w, const uint8_t* rom, int32_t romLen, int32_t seat, int32_t* type,
                             int32_t* power) {
  const uint8_t c = w && seat >= 0 && seat <= 2 ? QvBattleRd8(w, 0xAEFF + uint32_t(seat)) : 0xFF;
  int32_t r = 58;
  if (rom && c < 8) {
    const uint8_t t = QvRomByte(rom, romLen, 0x0C2583 + c);
    const uint8_t e = QvRomByte(rom, romLen, 0x0C1BF0 + 11 * t);
    if (!(e & 0x80)) r = e;
  }
  if (type) *type = rom ? QvRomByte(rom, romLen, 0x0C2144 + 12 * r) : 1;
  if (power) *power = rom ? QvRomByte(rom, romLen, 0x0C2148 + 12 * r) : 8;
  return r;
}

int32_t QvBattleDmgFloor1(int32_t a) { return a <= 0 ? 1 : a; }

uint8_t QvBattleDmgFifth(int32_t m) {
  const int32_t b = m & 0xFF;
  return uint8_t((52 * b - b / 4 - b / 2) >> 8);
}
