// The victory's rewards: experience and level-ups, the reserve members'
// share, tech points and the techs they teach, gold, drop items, the close of the results and the HP floor.
#include <cstdio>

#include "battle/battle_arith.h"
#include "battle/battle_random.h"
#include "battle/battle_results.h"
#include "battle/battle_rom_tables.h"
#include "battle/battle_status.h"
#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "battle/tech_learning.h"
#include "data/rom_view.h"
#include "field/wram.h"

// Pays out a victory into the work-RAM records and then closes the results. QvBattleRewardApply
// gives the three seats their experience and levels, applies the tech points, pays the reserve
// members and adds the gold, all guarded by one flag so that repeated calls pay once. Drops are
// gathered separately by QvBattleDropRoll. After the last results line QvBattleResultsDone arms a
// small state machine, which QvBattleHpFloorStep advances one state per call until no listed
// character is left at 0 HP.
static uint32_t Rd24(const QvWram* w, uint32_t off) {
  return uint32_t(QvBattleRd16(w, off)) | uint32_t(QvBattleRd8(w, off + 2)) << 16;
}

// The growth pair of four {level limit, increase} whose limit first reaches
// level; 0 when none does.
static uint8_t GrowthPick(const uint8_t* rom, int32_t len, int32_t at, int32_t level) {
  // The first match wins, so the limits must ascend: with {10, 5} and {20, 3}, level 12 gives 3.
  for (int32_t k = 0; k < 4; k++)
    if (QvRomByte(rom, len, at + 2 * k) >= level) return QvRomByte(rom, len, at + 2 * k + 1);
  return 0;
}

// The level-up walk of one record: each level takes its need from the
// table and, applied, grows the maximum HP and MP and the six stats.
int32_t QvBattleLevelUp(QvWram* w, const uint8_t* rom, int32_t romLen, uint32_t rec, int32_t ch, uint32_t xp,
                        int32_t apply) {
  // The experience table holds two bytes per level, and the entry for level 99 ends at 0x0C26F9,
  // so a shorter image is refused outright.
  if (!w || !rom || ch < 0 || ch > 7 || romLen < 0x0C26FA) return 0;
  // A record with bit 7 of +$1D set gains no levels.
  if (QvBattleRd8(w, rec + 0x1D) & 0x80) return 0;
  int32_t level = QvBattleRd8(w, rec + 0x12);
  uint32_t need = QvBattleRd16(w, rec + 0x2B);
  int32_t ups = 0;
  while (xp > 0 && level < 99) {
    // Experience equal to the need still gains the level. With 50 experience and needs of 20, 25
    // and 60, two levels are gained, 5 is left over and the stored need becomes 55.
    if (xp < need) {
      need -= xp;
      break;
    }
    xp -= need;
    // Reads the need that follows the level being gained; level has not been raised yet, hence the
    // + 1.
    need = QvRomByte(rom, romLen, 0x0C2632 + 2 * (level + 1)) | QvRomByte(rom, romLen, 0x0C2633 + 2 * (level + 1)) << 8;
    ups++;
    if (apply) {
      const int32_t before = level;
      level++;
      QvBattleWr8(w, rec + 0x12, uint32_t(level));
      // Maximum HP and MP add up level by level, so each level passed must run through here; a
      // jump straight to the final level would lose the growth between.
      uint32_t hp = QvBattleRd16(w, rec + 0x05) + GrowthPick(rom, romLen, 0x0C258A + 8 * ch, level);
      QvBattleWr16(w, rec + 0x05, hp > 999 ? 999 : hp);
      uint32_t mp = QvBattleRd16(w, rec + 0x09) + GrowthPick(rom, romLen, 0x0C25C2 + 8 * ch, level);
      QvBattleWr16(w, rec + 0x09, mp > 99 ? 99 : mp);
      // {stat, base, growth byte}
      static const uint8_t kStats[6][3] = {{0x0B, 0x2F, 0}, {0x0C, 0x30, 1}, {0x0F, 0x32, 3},
                                           {0x10, 0x33, 4}, {0x0E, 0x34, 5}, {0x11, 0x35, 6}};
      for (const auto& s : kStats) {
        const int32_t g = QvRomByte(rom, romLen, 0x0C25FA + 7 * ch + s[2]);
        // The stats are worked out afresh from their base bytes with the level before the rise:
        // base 5, growth 150 and level 10 give 5 + 15 = 20.
        const int32_t v = QvBattleRd8(w, rec + s[1]) + g * before / 100;
        QvBattleWr8(w, rec + s[0], uint32_t(v > 99 ? 99 : v));
      }
    }
    // When only counting, the level rises in the local variable alone, so that the table lookups
    // and the stop at 99 match an applied run.
    if (!apply) level++;
  }
  if (level >= 99) need = 0;
  // Written even when no level was gained, so that partial progress is kept. Calling this twice
  // with apply set would therefore spend the experience twice.
  if (apply) QvBattleWr16(w, rec + 0x2B, need);
  return ups;
}

// At most 9,999,999 (0x98967F).
void QvBattleXpAdd(QvWram* w, uint32_t rec, uint16_t xp) {
  if (!w) return;
  uint32_t lo = uint32_t(QvBattleRd16(w, rec + 0x13)) + xp;
  // The total is three bytes wide: a low word of $FFF0 plus $20 leaves $0010 and carries 1 into
  // the byte at +$15.
  const uint8_t carry = lo > 0xFFFF ? 1 : 0;
  lo &= 0xFFFF;
  uint8_t hi = uint8_t(QvBattleRd8(w, rec + 0x15) + carry);
  if (hi >= 0x98) {
    hi = 0x98;
    // For example $989000 plus $1000 gives $98A000, which is cut to $98967F.
    if (lo > 0x967F) lo = 0x967F;
  }
  QvBattleWr16(w, rec + 0x13, lo);
  QvBattleWr8(w, rec + 0x15, hi);
}

// The reserve members' share: 15/20 of the battle's experience.
static void ReserveXp(QvBattleContext* ctx, const QvBattleRomView& v, int rom) {
  QvWram* w = ctx->wram;
  const uint16_t xp = uint16_t(ctx->rewardXp);
  // The product is taken in 32 bits because 65535 x 15 does not fit in 16. The division rounds
  // down, so 7 experience gives a share of 5.
  const uint16_t share = uint16_t(uint32_t(xp) * 15u / 20u);
  for (int32_t c = 0; c < 7; c++) {
    // Bit 7 stands for character 0, bit 6 for character 1 and so on; bit 7 of the character's own
    // byte at $B1BE must be set too.
    if (!(QvBattleRd8(w, 0x29AF) & (0x80 >> c))) continue;
    if (!(QvBattleRd8(w, 0xB1BE + uint32_t(c)) & 0x80)) continue;
    const uint32_t rec = 0x2600 + 80u * uint32_t(c);
    QvBattleXpAdd(w, rec, share);
    if (rom && share) {
      const uint32_t need = QvBattleRd16(w, rec + 0x2B);
      // The walk gets no more than the current need, so a reserve member gains at most one level a
      // battle. With a share of 750 and a need of 300 the total rises by 750, but the next need
      // starts whole.
      QvBattleLevelUp(w, v.bytes, v.len, rec, c, share < need ? share : need, 1);
    }
  }
}

// The single techs each seat learned, beside the character's whole list.
static void TechLearnTrace(const QvWram* w, const QvBattleRomView& v, const uint8_t counts[7]) {
  int32_t any = 0;
  for (uint32_t s = 0; s < 3; s++) {
    const uint8_t c = QvBattleRd8(w, 0xAEFF + s);
    if (c < 7 && QvBattleRd8(w, 0x2830 + c) != counts[c]) any = 1;
  }
  if (!any) return;
  fprintf(stderr, "battle-techlearn");
  for (uint32_t s = 0; s < 3; s++) {
    const uint8_t c = QvBattleRd8(w, 0xAEFF + s);
    if (c >= 7) continue;
    const uint32_t rec = 0x5E2D + 128u * s;
    const uint8_t now = QvBattleRd8(w, 0x2830 + c), bits = QvBattleRd8(w, 0x2837 + c);
    const uint8_t first = QvBattleTechFirst(v, c);
    fprintf(stderr, " pc%u(n=%d bits=%02X lc=%d next=%d tid=", s, now - counts[c], bits, now,
            QvBattleRd16(w, rec + 0x2D));
    for (int32_t n = counts[c]; n < now; n++) fprintf(stderr, "%s%02X", n == counts[c] ? "" : ",", (first + n) & 0xFF);
    fprintf(stderr, " list=");
    const uint8_t lo = QvBattleRomAt8(v, 0x02BD40 + c), hi = QvBattleRomAt8(v, 0x02BD41 + c);
    const char* sep = "";
    // The bits run from the top down: bits $C0 with a list starting at $10 print 10 and 11. The
    // byte after lo ends the list and is not part of it.
    for (int32_t j = 0; j < 8 && lo + j < hi; j++)
      if (bits & (0x80 >> j)) {
        fprintf(stderr, "%s%02X", sep, (lo + j) & 0xFF);
        sep = ",";
      }
    fputc(')', stderr);
  }
  fputc('\n', stderr);
}

void QvBattleRewardApply(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram || ctx->rewardsApplied) return;
  // Set before the refusals below, so a battle that earns nothing is not looked at again.
  ctx->rewardsApplied = 1;
  QvWram* w = ctx->wram;
  // Runs even when the rewards are refused, and before the level-ups, which add to the maximum HP.
  QvBattleMaxHpRestore(w);
  const uint8_t result = ctx->wram7f ? ctx->wram7f[0x01EC] : 0;
  if (result != 0 || ctx->endKind == 3 || (QvBattleRd8(w, 0x2989) & 0x20) || QvBattleRd8(w, 0x2880)) return;
  QvBattleRomView v{};
  const int rom = QvBattleRomViewGet(&v);
  for (int32_t s = 0; s < 3; s++) {
    const uint8_t ch = QvBattleRd8(w, 0xAEFF + uint32_t(s));
    const uint32_t rec = 0x5E2D + 128u * uint32_t(s);
    // A seat with no character, or with bit 7 of +$1D set, gets neither experience nor levels.
    if (ch >= 8 || (QvBattleRd8(w, rec + 0x1D) & 0x80)) continue;
    QvBattleXpAdd(w, rec, uint16_t(ctx->rewardXp));
    ctx->levelUps[s] = rom ? QvBattleLevelUp(w, v.bytes, v.len, rec, ch, uint16_t(ctx->rewardXp), 1) : 0;
  }
  // The tech counts are saved before the tech points change them; the trace at the end needs both.
  uint8_t counts[7];
  for (uint32_t c = 0; c < 7; c++) counts[c] = QvBattleRd8(w, 0x2830 + c);
  if (rom) QvBattleTpApply(w, v, uint32_t(ctx->rewardTp) & 0xFFFFFF, ctx->wram7f ? ctx->wram7f[0x01E0] : 0);
  ReserveXp(ctx, v, rom);
  // The cap tests only the bits above the low 16: up to 0x98FFFF passes.
  uint32_t gold = Rd24(w, 0x2C53) + uint32_t(ctx->rewardGold);
  // For example $980000 is kept, while $990000 becomes $98FFFF.
  if ((gold & 0xFFFF0000u) > 0x980000u) gold = 0x98FFFF;
  QvBattleWr16(w, 0x2C53, gold & 0xFFFF);
  QvBattleWr8(w, 0x2C55, (gold >> 16) & 0xFF);
  if (QvBattleTraceOn()) {
    fprintf(stderr, "battle-reward xp=%d tp=%d gold+%d(now %u) drops=%d", ctx->rewardXp, ctx->rewardTp,
            ctx->rewardGold, gold, ctx->dropCount);
    for (int32_t i = 0; i < ctx->dropCount && i < 6; i++) fprintf(stderr, " item%02X", ctx->dropItems[i]);
    for (int32_t s = 0; s < 3; s++) {
      if (QvBattleRd8(w, 0xAEFF + uint32_t(s)) >= 8) continue;
      const uint32_t rec = 0x5E2D + 128u * uint32_t(s);
      fprintf(stderr, " pc%d(xp=%u tpnext=%u)", s, Rd24(w, rec + 0x13), uint32_t(QvBattleRd16(w, rec + 0x2D)));
    }
    fputc('\n', stderr);
    if (rom) TechLearnTrace(w, v, counts);
  }
}

// Nine in ten, while fewer than three are held and the item is new.
void QvBattleDropRoll(QvBattleContext* ctx, int32_t item) {
  if (!ctx || !ctx->wram) return;
  QvBattleRomView v{};
  // With an empty view QvBattleRand returns 0 without moving its index, so the roll below passes.
  if (!QvBattleRomViewGet(&v)) v = QvBattleRomView{};
  // Drawn before the limit and duplicate checks, so a full list does not change the sequence of
  // later rolls.
  const int32_t roll = QvBattleRand(ctx->wram, v.bytes, v.len, 99);
  int32_t took = 0;
  if (roll < 90 && ctx->dropCount < 3) {
    took = 1;
    for (int32_t i = 0; i < ctx->dropCount; i++)
      if (ctx->dropItems[i] == item) took = 0;
    if (took) ctx->dropItems[ctx->dropCount++] = item;
  }
  if (QvBattleTraceOn())
    fprintf(stderr, "battle-drop f%d drop%02X roll=%d(<90) took=%d dropN=%d\n", ctx->frame, item & 0xFF, roll, took,
            ctx->dropCount);
}

void QvBattleResultsDone(QvBattleContext* ctx) {
  if (!ctx) return;
  if (ctx->wram) QvBattleWr8(ctx->wram, 0x00E5, 0);
  // State 1 starts the wait in QvBattleHpFloorStep, and resultsDone keeps QvBattleResultsStep from
  // running again.
  ctx->hpFloorState = 1;
  ctx->resultsDone = 1;
}

// CF/FCDF: every character left at 0 HP is lifted to 1.
static void HpFloor(QvBattleContext* ctx) {
  QvBattleRomView v{};
  if (!QvBattleRomViewGet(&v)) return;
  for (int32_t c = 6; c >= 0; c--) {
    const uint32_t at = 0x2603 + QvBattleRomAt16(v, 0x0CFC1E + 2 * c);
    // An offset whose word would run past the end of the bank is skipped, as is a character who
    // still has HP.
    if (at + 1 > 0xFFFF || QvBattleRd16(ctx->wram, at) != 0) continue;
    QvBattleWr16(ctx->wram, at, 1);
    if (QvBattleTraceOn()) fprintf(stderr, "battle-hpfloor f%d $%04X 0 -> 1 (CF/FCDF)\n", ctx->frame, at);
  }
}

int32_t QvBattleHpFloorStep(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return 0;
  QvWram* w = ctx->wram;
  // States 1 and 2 alternate, with $E5 raised on one call and cleared on the next, until $A4 reads
  // 3. State 3 then lifts the HP and returns 1 exactly once, at the earliest on the third call.
  switch (ctx->hpFloorState) {
    case 1:
      QvBattleWr8(w, 0x00E5, QvBattleRd8(w, 0x00E5) + 1);
      ctx->hpFloorState = 2;
      return 0;
    case 2:
      QvBattleWr8(w, 0x00E5, 0);
      if (QvBattleRd8(w, 0x00A4) == 3) {
        QvBattleWr8(w, 0x0900, 0xFF);
        ctx->shownWin[0] = ctx->shownWin[1] = 0;
        ctx->hpFloorState = 3;
      } else {
        ctx->hpFloorState = 1;
      }
      return 0;
    case 3:
      HpFloor(ctx);
      ctx->hpFloorState = 0;
      return 1;
    default:
      return 0;
  }
}
