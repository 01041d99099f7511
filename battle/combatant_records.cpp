/*
 * Fills the battle's working memory for the eleven combatants from the party's character records,
 * the staged enemies and the ROM, and later answers which enemies are present or can be targeted.
 * QvBattleCmb clears old state first, then writes the identity arrays, then builds the records
 * that read those ids, and ends with the name rows. QvBattleSeatSetup goes back to the seats at
 * $2980 to lay out the names, draws the party's part of the HUD and keeps a copy of its words in
 * the context. The stat adders change a record in place at the offset they are given. The target
 * queries share one filtered list, which $9614 indexes.
 */
#include "battle/combatant_records.h"

#include <cstdio>

#include "base/env_switch.h"
#include "battle/battle_rom_tables.h"
#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "battle/death_effects.h"
#include "battle/hud_windows.h"
#include "battle/party_stats.h"
#include "data/rom_view.h"
#include "field/wram.h"

static QvEnvSwitch g_stageDbg{"QV_BATTLE_STAGEDBG"};

void QvBattleCmbSwitchesForget() { QvEnvForget(&g_stageDbg); }

// A ROM byte by file offset; 0 without an image or past its end.
static uint8_t RomByte(const QvBattleRomView& rom, int32_t off) {
  return QvBattleRomHolds(rom, off, 1) ? QvBattleRomAt8(rom, off) : 0;
}

// The demo battle's party: the seven character records, an inventory of
// every item once and the names of the demo's script.
static void DemoParty(QvWram* w, const QvBattleRomView& rom) {
  QvBattleWr8(w, 0xAF1D, 0);
  QvBattleWr8(w, 0xAEC5, 3);
  // Seven records of 80 bytes; the caller has already checked that the image reaches far beyond
  // them.
  for (int32_t i = 0; i < 560; i++) QvBattleWr8(w, 0x2600 + uint32_t(i), QvBattleRomAt8(rom, kQvBattleDemoParty + i));
  // The low byte of the index is stored, so $2400-$24FF and $2500-$25FF each receive 0 to 255.
  for (uint32_t i = 0; i < 512; i++) QvBattleWr8(w, 0x2400 + i, i & 0xFF);
  const uint32_t script = QvBattleRd8(w, 0x29AC);
  // The script number picks a 16-bit pointer within the block at 0x3D0000: script 3 reads it at
  // 0x3DB9A2. As the address comes from data, the loop checks each name against the image before
  // copying it.
  int64_t name = 0x3D0000 + int64_t(QvBattleRomAt16(rom, int32_t(0x3DB99C + 2 * script)));
  for (uint32_t i = 0; i < 8 && QvBattleRomHolds(rom, name, 8); i++, name += 8) {
    const uint32_t r = 0x2600 + 80 * i;
    QvBattleWr16(w, r + 0x0B, 0x8023);
    QvBattleWr8(w, r + 0x0E, 0x23);
    for (uint32_t j = 0; j < 8; j++) QvBattleWr8(w, r + 3 + j, QvBattleRomAt8(rom, int32_t(name + j)));
  }
}

// Each seat's combatant id: its character, or $FF for an empty seat (and,
// with exclusions, an excluded one). Returns the number present.
static uint8_t SeatIds(QvWram* w, int32_t exclusions) {
  uint8_t count = 0;
  for (uint32_t s = 0; s < 3; s++) {
    uint8_t id = QvBattleRd8(w, 0x2980 + s);
    // Bit 7 marks an empty seat. The id written to both arrays is then a plain $FF, whatever the
    // other bits were.
    if ((id & 0x80) || (exclusions && QvBattleRd8(w, 0xA09B + s))) id = 0xFF;
    else count++;
    QvBattleWr8(w, 0xAEFF + s, id);
    QvBattleWr8(w, 0xAF0A + s, id);
  }
  return count;
}

// The element table a party member starts with: neutral (4) but for the one
// element of its nature (5), picked by the highest of bits 7-4 of +$01.
static void PartyElements(QvWram* w, uint32_t rec) {
  QvBattleFill(w, rec + 0x3F, 4, 4);
  const uint8_t nature = QvBattleRd8(w, rec + 0x01);
  for (uint32_t i = 0; i < 4; i++)
    if (nature & (0x80 >> i)) {
      QvBattleWr8(w, rec + 0x3F + i, 5);
      break;
    }
}

static void EnemyRecord(QvWram* w, const QvBattleRomView& rom, uint32_t k) {
  const uint32_t rec = QvBattleCmbOffset(int32_t(k) + 3);
  const uint8_t id = QvBattleRd8(w, 0xAF0D + k);
  // An empty slot gets the word 1 at +3 and at +5; the rest of its record keeps what it held.
  if (id == 0xFF) {
    QvBattleWr8(w, rec, 0xFF);
    QvBattleWr8(w, rec + 3, 1);
    QvBattleWr8(w, rec + 4, 0);
    QvBattleWr8(w, rec + 5, 1);
    QvBattleWr8(w, rec + 6, 0);
    return;
  }
  QvBattleWr8(w, rec, id);
  // The stats read through the guarded reader, so that a run without a dump
  // takes them from the excerpts.
  const int32_t at = kQvBattleEnemyStats + 23 * int32_t(id);
  // 256 entries of 23 bytes from 0x0C4700 end at 0x0C5DFF, so this one test covers the whole
  // table. A shorter image leaves the record with its new id alone.
  if (rom.len <= 0x0C5DFF) return;
  uint8_t s[23];
  QvRomCopy(s, rom.bytes, rom.len, at, 23);
  // The first two stat bytes go in twice, as the word at +3 and again as the word at +5. The other
  // 21 are each stored once.
  QvBattleWr8(w, rec + 0x03, s[0]);
  QvBattleWr8(w, rec + 0x04, s[1]);
  QvBattleWr8(w, rec + 0x05, s[0]);
  QvBattleWr8(w, rec + 0x06, s[1]);
  QvBattleWr8(w, rec + 0x12, s[2]);
  for (uint32_t i = 0; i < 5; i++) QvBattleWr8(w, rec + 0x22 + i, s[3 + i]);
  for (uint32_t i = 0; i < 8; i++) QvBattleWr8(w, rec + 0x37 + i, s[8 + i]);
  for (uint32_t i = 0; i < 4; i++) QvBattleWr8(w, rec + 0x3F + i, s[16 + i]);
  for (uint32_t i = 0; i < 3; i++) QvBattleWr8(w, rec + 0x19 + i, s[20 + i]);
}

void QvBattleCmb(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  QvBattleRomView rom{};
  QvBattleRomViewGet(&rom);
  // With the length at 0, the length tests further down also cover a missing image.
  if (!rom.bytes) rom.len = 0;

  if ((QvBattleRd8(w, 0x2989) & 0x20) && rom.len > 0x3DBA49) DemoParty(w, rom);

  // What the last battle may have left.
  QvBattleFill(w, 0x93EE, 0x9402 - 0x93EE, 0);
  // The three $FF marks lie inside the range just zeroed, so they have to follow the fill.
  QvBattleWr8(w, 0x9401, 0xFF);
  QvBattleWr8(w, 0x93F3, 0xFF);
  QvBattleWr8(w, 0x93FA, 0xFF);
  QvBattleFill(w, 0x9708, 0x971E - 0x9708, 0);
  QvBattleFill(w, 0xA003, 11, 0);
  QvBattleFill(w, 0x0016, 12, 0);
  for (uint8_t& f : qvBattleFelled) f = 0;
  QvBattleFill(w, 0x99D4, 4, 0xFF);
  QvBattleWr8(w, 0x99D8, 0);
  QvBattleWr8(w, 0xA4EF, 0xFF);
  // This range holds the identity arrays, the counts at $AEC5-$AEC7, the seat map at $B1BE and the
  // accessory bytes at $B3BA. All of them are written further down, and moving the fill below them
  // would wipe them.
  QvBattleFill(w, 0xAD89, 0xB3F5 - 0xAD89, 0);

  // Sprite priority of every combatant's pieces.
  const uint8_t prio = (QvBattleRd8(w, 0x2989) & 0x10) | 0x20;
  QvBattleWr8(w, 0xA5E3, prio);
  QvBattleFill(w, 0x9F3B, 11, prio);
  QvBattleFill(w, 0x99B5, 11, prio);
  QvBattleFill(w, 0xAB57, 16, prio);
  QvBattleWr8(w, 0x9F46, 2);

  // The seats and the characters' seats.
  QvBattleWr8(w, 0xAEC5, SeatIds(w, 0));
  QvBattleWr8(w, 0x0024, 0);
  // The map goes from character to seat: character 4 in seat 1 puts 1 at $B1C2. Characters outside
  // the party keep $FF, and the test below 7 keeps an empty seat's $FF from being used as an
  // index.
  QvBattleFill(w, 0xB1BE, 7, 0xFF);
  for (uint32_t s = 0; s < 3; s++) {
    const uint8_t c = QvBattleRd8(w, 0x2980 + s);
    if (c < 7) QvBattleWr8(w, 0xB1BE + c, uint8_t(s));
  }

  // The enemy slots: a staged enemy whose stage byte +7 has bit 7 stands
  // hidden, in the records but out of the formation.
  for (uint32_t k = 0; k < 8; k++) {
    const uint32_t e = 0x29BF + 12 * k;
    if (QvBattleRd8(w, e + 6) & 0x80) {
      QvBattleWr8(w, 0xAF02 + k, 0xFF);
      QvBattleWr8(w, 0xAF0D + k, 0xFF);
      continue;
    }
    const uint8_t id = QvBattleRd8(w, e + 5);
    QvBattleWr8(w, 0xAF02 + k, id);
    QvBattleWr8(w, 0xAF0D + k, id);
    // $AF0D keeps the id of a hidden enemy, and that is the array EnemyRecord reads, so its stats
    // are loaded although $AF02 says $FF.
    if (QvBattleRd8(w, e + 7) & 0x80) {
      QvBattleWr8(w, 0xAF15 + k, QvBattleRd8(w, 0xAF15 + k) | 0x80);
      QvBattleWr8(w, 0xAF02 + k, 0xFF);
    }
  }
  QvBattleWr8(w, 0xAEC6, 8);

  // The party members' records.
  int32_t copied[3] = {0, 0, 0};
  for (uint32_t s = 0; s < 3; s++) {
    const uint8_t c = QvBattleRd8(w, 0x2980 + s);
    if (c >= 8) continue;
    // 80 bytes of the 128-byte record are replaced; character 2 is copied from $26A0.
    QvBattleCopy(w, QvBattleCmbOffset(int32_t(s)), 0x2600 + 80u * c, 80);
    copied[s] = 1;
  }
  // The second pass applies the exclusions after the copy, so an excluded seat has its record but
  // the id $FF.
  const uint8_t present = SeatIds(w, 1);
  QvBattleWr8(w, 0xAEC5, present);
  QvBattleWr8(w, 0xAEC7, uint8_t(present + 8));

  for (int32_t s = 0; s < 3; s++) {
    const uint32_t rec = QvBattleCmbOffset(s);
    // A value of 50 at +$12 gives 50 / 24 = 2 and so $46. It must be stored before the loop below
    // that shows the weapons reads +$29.
    if (QvBattleRd8(w, rec) == 5) QvBattleWr8(w, rec + 0x29, uint8_t(QvBattleRd8(w, rec + 0x12) / 24 + 0x44));
  }
  for (int32_t s = 0; s < 3; s++) {
    if (!copied[s]) continue;
    const uint32_t rec = QvBattleCmbOffset(s);
    const uint8_t id = QvBattleRd8(w, 0xAEFF + uint32_t(s));
    // QvBattleStatElements adds to what the table holds, so the starting values have to be in
    // before any resist is added.
    if (id != 0xFF) PartyElements(w, rec);
    QvBattlePartyStatsLoad(w, rom.bytes, rom.len, rec, id);
    if (QvBattleTraceOn()) {
      auto b = [&](uint32_t o) { return unsigned(QvBattleRd8(w, rec + o)); };
      fprintf(stderr,
              "pcblock seat=%d cid=%d eq=%02X/%02X/%02X/%02X +36=%02X +37=%02X +3A=%02X +3E=%02X +43=%02X +45=%02X "
              "+48=%02X +70=%02X\n",
              s, int(QvBattleRd8(w, 0x2980 + uint32_t(s))), b(0x27), b(0x28), b(0x29), b(0x2A), b(0x36), b(0x37),
              b(0x3A), b(0x3E), b(0x43), b(0x45), b(0x48), b(0x70));
    }
  }

  // The accessories the battle looks for, and the weapons the field shows.
  uint8_t a9 = 0;
  for (int32_t s = 0; s < 3; s++) {
    const uint8_t acc = QvBattleRd8(w, QvBattleCmbOffset(s) + 0x2A);
    QvBattleWr8(w, 0xB3BA + uint32_t(s), acc);
    if (acc == 0xA9) a9++;
  }
  QvBattleWr8(w, 0xB3BD, a9);
  for (int32_t s = 0; s < 3; s++) {
    const uint8_t weapon = QvBattleRd8(w, QvBattleCmbOffset(s) + 0x29);
    QvBattleWr8(w, 0x1C48 + 5 * uint32_t(s), weapon);
    // An empty weapon byte leaves the word two bytes further on untouched.
    if (weapon) QvBattleWr16(w, 0x1C4A + 5 * uint32_t(s), 0x0180);
  }

  for (uint32_t k = 0; k < 8; k++) EnemyRecord(w, rom, k);
  for (uint32_t k = 0; k < 8; k++)
    QvBattleWr8(w, 0xA020 + k, QvBattleRd8(w, QvBattleCmbOffset(int32_t(k) + 3) + 0x1A) & 3);
  // The party copy covers +$1E too, so this zero has to come after it.
  for (int32_t c = 0; c < 11; c++) QvBattleWr8(w, QvBattleCmbOffset(c) + 0x1E, 0);

  QvBattleEnemyNameRows(ctx);
}

void QvBattleEnemyNameRows(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  int32_t ids[3] = {-1, -1, -1};
  uint8_t counts[3] = {0, 0, 0};
  for (uint32_t k = 0; k < 8; k++) {
    const uint32_t e = 0x29BF + 12 * k;
    if ((QvBattleRd8(w, e + 6) & 0x80) || (QvBattleRd8(w, e + 7) & 0x80)) continue;
    const int32_t id = QvBattleRd8(w, e + 5);
    for (int32_t r = 0; r < 3; r++)
      if (ids[r] < 0 || ids[r] == id) {
        ids[r] = id;
        counts[r]++;
        break;
      }
  }
  QvBattleRomView rom{};
  QvBattleRomViewGet(&rom);
  const int32_t names = rom.bytes && rom.len > 0x0C6FFF;
  for (uint32_t r = 0; r < 3; r++) {
    const int32_t id = ids[r];
    QvBattleWr8(w, 0x98FF + 2 * r, id < 0 ? 0xFF : uint8_t(id));
    QvBattleWr8(w, 0x9900 + 2 * r, id < 0 ? 0xFF : 0);
    QvBattleWr8(w, 0x98CC + r, counts[r]);
    // An unused row has its id set to $FF and its count to 0, but its old text stays in place.
    if (id < 0) continue;
    const uint32_t row = 0xACBC + 24 * r;
    QvBattleFill(w, row, 24, 0xFF);
    if (names)
      for (int32_t i = 0; i < kQvBattleEnemyNameLen; i++)
        QvBattleWr8(w, row + uint32_t(i), QvBattleRomAt8(rom, kQvBattleEnemyNames + kQvBattleEnemyNameLen * id + i));
    if (QvEnvOn(&g_stageDbg)) {
      char name[kQvBattleEnemyNameLen + 1];
      QvBattleRomEnemyName(id, name, sizeof name);
      fprintf(stderr, "enemynames: row%u id=%02X x%d '%s'\n", r, unsigned(id), int(counts[r]), name);
    }
  }
}

void QvBattleSeatSetup(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  QvBattleRomView rom{};
  QvBattleRomViewGet(&rom);
  if (!rom.bytes) rom.len = 0;

  for (uint32_t s = 0; s < 3; s++) {
    const uint8_t seat = QvBattleRd8(w, 0x2980 + s);
    if (seat & 0x80) continue;
    const uint8_t c = seat & 7;
    if (c == 4) {
      QvBattleWr8(w, 0xA0FF, uint8_t(s));
      QvBattleWr8(w, 0xA100, 0);
    } else if (c == 6) {
      QvBattleWr8(w, 0xA117, uint8_t(QvBattleRd8(w, 0xA117) + 1));
      QvBattleWr8(w, 0xA115, uint8_t(s));
      QvBattleWr8(w, 0xA116, 0);
    }
    QvBattleCopy(w, 0x9403 + 5 * s, 0x2C23 + RomByte(rom, 0x0CF846 + c), 5);
  }
  // Turns the seat into an offset at the five-byte stride of the names at $9403: seat 2 becomes
  // 10.
  QvBattleWr8(w, 0xA0FF, uint8_t(QvBattleRd8(w, 0xA0FF) * 5));

  // The names in the tall font, two rows each.
  for (uint32_t i = 0; i < 3; i++) {
    // $94A0 is a scratch line: five letters and a 0 go in, and the two finished rows are taken
    // from $94A0 and $94B0. They end up next to each other, five bytes apart.
    QvBattleCopy(w, 0x94A0, 0x9403 + RomByte(rom, 0x0CF83F + int32_t(i)), 5);
    QvBattleWr8(w, 0x94A5, 0);
    QvBattleHudTwoRowText(w);
    const uint32_t at = RomByte(rom, 0x0CF837 + int32_t(i));
    QvBattleCopy(w, 0x9412 + at, 0x94A0, 5);
    QvBattleCopy(w, 0x9417 + at, 0x94B0, 5);
  }
  QvBattleCopy(w, 0x99DD, 0xAFAB, 3);
  QvBattleCopy(w, 0x9F22, 0xAFAB, 3);
  QvBattleHudPartyDraw(w);

  // Taken after the party is drawn, so the copy holds the fresh HUD. The three blocks fill words
  // 0-31, 32-287 and 288-479.
  uint16_t* words = ctx->hudSnap.words;
  for (uint32_t i = 0; i < 32; i++) words[i] = QvBattleRd16(w, 0x81BD + 2 * i);
  for (uint32_t i = 0; i < 256; i++) words[32 + i] = QvBattleRd16(w, 0x0CC0 + 2 * i);
  for (uint32_t i = 0; i < 192; i++) words[288 + i] = QvBattleRd16(w, 0x0B40 + 2 * i);
}

uint8_t QvBattleStatBonus(QvWram* w, const uint8_t* rom, int32_t romLen, uint32_t rec, int32_t bonus) {
  if (!w || !rom || bonus < 0) return 0;
  // Two bytes a bonus, the flags and then the amount: bonus 3 is read at 0x0C29DD.
  const int64_t at = 0x0C29D7 + 2 * int64_t(bonus);
  if (at + 2 > romLen) return 0;
  const uint8_t f = QvRomByte(rom, romLen, int32_t(at)), a = QvRomByte(rom, romLen, int32_t(at + 1));
  // Each flag adds to one stat, capped at the stat's own limit.
  static const struct {
    uint8_t bit, offset, cap;
  } kStats[] = {{0x80, 0x36, 99}, {0x40, 0x38, 16}, {0x20, 0x37, 99}, {0x10, 0x3A, 99},
                {0x08, 0x3B, 255}, {0x04, 0x39, 99}, {0x02, 0x3C, 99}};
  for (const auto& st : kStats) {
    if (!(f & st.bit)) continue;
    // The sum is wider than a byte, so 250 + 10 is held at the limit 255 instead of wrapping to 4.
    // A stat already above its limit is brought down to it.
    const uint32_t sum = uint32_t(QvBattleRd8(w, rec + st.offset)) + a;
    QvBattleWr8(w, rec + st.offset, sum > st.cap ? st.cap : sum);
  }
  return f;
}

uint8_t QvBattleStatElements(QvWram* w, const uint8_t* rom, int32_t romLen, uint32_t rec, int32_t romOffset) {
  if (!w || !rom || romOffset < 0) return 0;
  const int64_t at = int64_t(romOffset) + 5;
  if (at >= romLen) return 0;
  const uint8_t f = QvRomByte(rom, romLen, int32_t(at));
  // The low four bits are the amount and the high four choose the entries: $A2 adds 2 to entries 0
  // and 2, so a neutral 4 becomes 6. There is no limit here, and the byte wraps.
  const uint8_t n = f & 0x0F;
  for (uint32_t i = 0; i < 4; i++)
    if (f & (0x80 >> i)) QvBattleWr8(w, rec + 0x3F + i, uint8_t(QvBattleRd8(w, rec + 0x3F + i) + n));
  return f;
}

int32_t QvBattleEnemyPresent(const QvWram* w, int32_t slot) {
  if (!w || slot < 0 || slot > 7) return 0;
  return QvBattleRd8(w, 0x96F8 + uint32_t(slot)) != 0 ? 1 : 0;
}

// The enemies a target cursor may stop on, in order 3-10: present, standing,
// not excluded, and not out of reach unless the area reaches everywhere.
static int32_t TargetableEnemies(const QvWram* w, int32_t out[8]) {
  const int32_t everywhere = (QvBattleRd8(w, 0x960D) & 0x7F) == 4;
  int32_t n = 0;
  for (uint32_t k = 0; k < 8; k++) {
    if (!QvBattleRd8(w, 0x96F8 + k) || (QvBattleRd8(w, 0x9FFA + k) & 0x80) || QvBattleRd8(w, 0xA09E + k)) continue;
    if (QvBattleRd8(w, 0xA0AB + k) && !everywhere) continue;
    out[n++] = int32_t(k) + 3;
  }
  return n;
}

int32_t QvBattleEnemyTargetCur(const QvWram* w) {
  if (!w) return -1;
  int32_t list[8];
  const int32_t n = TargetableEnemies(w, list);
  if (n == 0) return -1;
  // The cursor counts along the filtered list, not the slots: with slots 1 and 4 targetable the
  // list is 4, 7 and index 1 means combatant 7.
  const int32_t i = QvBattleRd8(w, 0x9614);
  return i < n ? list[i] : list[0];
}

int32_t QvBattleEnemyUnderCursor(const QvWram* w) {
  if (!w) return -1;
  int32_t list[8];
  const int32_t n = TargetableEnemies(w, list);
  // Unlike QvBattleEnemyTargetCur, there is no fallback to the first entry; an empty list also
  // ends in -1, as no index is below 0.
  const int32_t i = QvBattleRd8(w, 0x9614);
  return i < n ? list[i] : -1;
}
