// The effect kinds techs and enemy actions share: heal, cure, status,
// drain, charm and the heal that stages the caster's own HP; and the heal
// and cure themselves, which items use as well.
#include <cstdio>

#include "battle/attack_formula.h"
#include "battle/battle_arith.h"
#include "battle/battle_random.h"
#include "battle/battle_rom_tables.h"
#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "battle/death_effects.h"
#include "battle/tech_effects.h"

namespace {

// v's remainder by the divisor through the division routine (carry 0),
// over the product's high word the multiply left at $2E-$2F.
uint8_t Remainder(QvWram* w, uint16_t v, uint16_t divisor) {
  // Must follow Product directly, before $2E-$2F are rewritten. Just the low byte comes back,
  // enough for the divisors 50 and 10.
  QvBattleWr16(w, 0x28, v);
  QvBattleWr16(w, 0x2A, divisor);
  QvBattleDiv32(w, 0);
  return QvBattleRd8(w, 0x32);
}

uint16_t Product(QvWram* w, uint16_t a, uint16_t b, int carry) {
  QvBattleWr16(w, 0x28, a);
  QvBattleWr16(w, 0x2A, b);
  QvBattleMul16(w, carry);
  return QvBattleRd16(w, 0x2C);
}

// Gives 0 without the ROM tables: a heal then gets no random part and a status roll cannot miss.
int32_t Rand(QvWram* w, int32_t max) {
  QvBattleRomView v{};
  if (!QvBattleRomViewGet(&v)) return 0;
  return QvBattleRand(w, v.bytes, v.len, max);
}

}  // namespace

// An amount that leaves a remainder by 50 gains a random part of
// up to the power less 1, so a round amount heals exactly.
void QvBattleHeal(QvBattleContext* ctx, int32_t target, int32_t power, int32_t multiplier, int32_t bits,
                  int32_t* hpTotal, int32_t* mpTotal) {
  if (!ctx || !ctx->wram || target < 0 || target > 10) return;
  QvWram* w = ctx->wram;
  const uint32_t rec = QvBattleCmbOffset(target);
  const uint16_t a = uint16_t(power & 0xFF), k = uint16_t(multiplier & 0xFF);
  QvBattleWr8(w, 0xB1FD, uint32_t(target));
  if (bits & 0x80) {
    uint16_t v;
    // Multiplier 15 stands for the full maximum. Otherwise power 20 times 5 gives 100, which 50
    // divides, so 100 is healed; 7 times 9 gives 63, leaves 13 and gains a random part.
    if (k == 15) {
      v = QvBattleRd16(w, rec + 0x05);
    } else {
      v = Product(w, a, k, k > 14);
      if (Remainder(w, v, 50) != 0) v = uint16_t(v + Rand(w, int32_t(a) - 1));
    }
    // Applied before the amount is staged, so the number, the table entry and the total agree.
    if (target <= 2 && v > 999) v = 999;
    QvBattlePopupSet(w, target, v, 0x80);
    QvBattleDmgEntrySet(w, target, v, 1);
    QvBattleWr8(w, 0xAD9B, 1);
    // Healed HP counts as negative damage in the caller's total, while the MP part adds its
    // amount.
    if (hpTotal) *hpTotal -= v;
  }
  // Raised for the MP part and lowered again after it; a return between the two would leave it off
  // by one.
  QvBattleWr8(w, 0xB2C7, QvBattleRd8(w, 0xB2C7) + 1u);
  if (bits & 0x40) {
    uint16_t v;
    if (k == 15) {
      v = QvBattleRd16(w, rec + 0x09);
    } else {
      v = Product(w, 10, k, 0);
      if (Remainder(w, v, 10) != 0) v = uint16_t(v + Rand(w, int32_t(a) - 1));
    }
    QvBattlePopupSet(w, target, v, 0xC0);
    QvBattleDmgEntrySet(w, target, v, 2);
    if (mpTotal) *mpTotal += v;
  }
  QvBattleWr8(w, 0xB2C7, QvBattleRd8(w, 0xB2C7) - 1u);
  QvBattleWr8(w, 0xAD9B, 0);
}

// The mask's bit 7 decides just one thing, whether the fallen mark set by the HP loss is lifted;
// the other clearing happens whatever the mask. With +0x1D at 0xC5, mask 0x80 leaves 0x40 and mask
// 0 leaves 0xC0. The HP word is not touched.
void QvBattleStatusCure(QvBattleContext* ctx, int32_t target, int32_t mask) {
  if (!ctx || !ctx->wram || target < 0 || target > 10) return;
  QvWram* w = ctx->wram;
  const uint32_t rec = QvBattleCmbOffset(target);
  uint8_t s = QvBattleRd8(w, rec + 0x1D);
  if (mask & 0x80) s &= 0x7F;
  QvBattleWr8(w, rec + 0x1D, s & 0xC0);
  QvBattleWr8(w, rec + 0x1F, QvBattleRd8(w, rec + 0x1F) & 0xC2);
  QvBattleWr8(w, rec + 0x1E, 0);
  // Enemies leave here with their timers untouched.
  if (target > 2) return;
  const uint32_t seat = uint32_t(target);
  static constexpr uint32_t kTimers[5] = {0xAFB6, 0xB02F, 0xAFC1, 0xAFCC, 0xB00E};
  for (uint32_t timer : kTimers) QvBattleWr8(w, timer + seat, 0);
  if (QvBattleRd8(w, 0xAE51 + seat) < 3) QvBattleWr8(w, 0xAE51 + seat, 0);
}

namespace {

// One target loop's inputs; label, action, effect and record go into the trace lines and do not
// change the result.
struct KindRun {
  QvBattleContext* ctx;
  QvWram* w;
  const char* label;
  int32_t action, effect, record, caster, power;
};

// Takes the next target off the list (last first): its list position.
int32_t Take(QvWram* w, int32_t* target) {
  // Positions run down: a count of 3 yields 2, 1, 0 and then -1. The count in work RAM is the loop
  // state, so a second pass over the list finds nothing.
  const uint8_t left = QvBattleRd8(w, 0xAD8D);
  if (left == 0) return -1;
  *target = QvBattleTargetNext(w);
  QvBattleWr8(w, 0xAD8D, left - 1u);
  return left - 1;
}

// Null outside the eight entries of targetDamage, so callers must test it.
int32_t* TotalAt(QvBattleContext* ctx, int32_t pos) { return pos >= 0 && pos < 8 ? &ctx->targetDamage[pos] : nullptr; }

// The heal of kinds 0, 1 and 7 on one target: the amount healed.
int32_t HealOne(const KindRun& k, int32_t pos, int32_t t) {
  int32_t total = 0;
  const uint8_t bits = QvBattleRd8(k.w, 0xAEE8);
  // The low five bits are the multiplier; the upper bits of the same byte serve Cures as its mask.
  QvBattleHeal(k.ctx, t, k.power, QvBattleRd8(k.w, 0xAEE7) & 0x1F, bits, &total, nullptr);
  if (int32_t* at = TotalAt(k.ctx, pos)) {
    *at += total;
    if (bits & 0x80) k.ctx->targetHit[pos] = 1;
  }
  // total is negative here: 120 HP healed adds -120 to targetDamage and returns 120.
  return -total;
}

void Heals(const KindRun& k) {
  int32_t t = 0;
  for (int32_t pos; (pos = Take(k.w, &t)) >= 0;) {
    const int32_t healed = HealOne(k, pos, t);
    if (QvBattleTraceOn())
      fprintf(stderr, "%s=%02X effect%d rec=%02X seat=%d tgt=%d HEAL %d\n", k.label, unsigned(k.action & 0xFF),
              k.effect, unsigned(k.record & 0xFF), k.caster, t, healed);
    QvBattleWr8(k.w, 0xB200, 0);
    QvBattleTargetDescSet(k.w, t);
  }
}

void Cures(const KindRun& k) {
  int32_t t = 0;
  for (int32_t pos; (pos = Take(k.w, &t)) >= 0;) {
    const uint8_t mask = QvBattleRd8(k.w, 0xAEE7);
    // A mask byte of 0xCF lifts the fallen mark (bit 7), asks for the heal (bit 6) and, with its
    // low five bits at 15, heals the full maximum, provided $AEE8 has bit 7.
    QvBattleStatusCure(k.ctx, t, mask);
    const int32_t healed = (mask & 0x40) ? HealOne(k, pos, t) : 0;
    if (QvBattleTraceOn())
      fprintf(stderr, "%s=%02X effect%d rec=%02X seat=%d tgt=%d CURE %02X heal %d\n", k.label,
              unsigned(k.action & 0xFF), k.effect, unsigned(k.record & 0xFF), k.caster, t, mask, healed);
    QvBattleWr8(k.w, 0xB200, 0);
    QvBattleTargetDescSet(k.w, t);
  }
}

void Statuses(const KindRun& k) {
  int32_t t = 0;
  while (Take(k.w, &t) >= 0) {
    int resisted = 0;
    // Bit 5 of $AE4D skips the roll; an immunity can still turn the status away below.
    if (!(QvBattleRd8(k.w, 0xAE4D) & 0x20)) {
      // The caster's power over the record's divisor lifts the accuracy.
      QvBattleWr16(k.w, 0x28, uint32_t(k.power & 0xFFFF));
      QvBattleWr16(k.w, 0x2A, QvBattleRd8(k.w, 0xAEEC));
      QvBattleDiv32(k.w, 0);
      // With power 60, divisor 4 and base 50 the accuracy is 50 + 15 = 65: a roll of 65 still
      // lands, 66 misses.
      const int32_t acc = (QvBattleRd8(k.w, 0xAEEB) + QvBattleRd8(k.w, 0x2C)) & 0xFF;
      const int32_t roll = Rand(k.w, 99);
      if (QvBattleTraceOn())
        fprintf(stderr, "%s=%02X effect%d rec=%02X seat=%d tgt=%d STATUS roll=%d acc=%d\n", k.label,
                unsigned(k.action & 0xFF), k.effect, unsigned(k.record & 0xFF), k.caster, t, roll, acc);
      resisted = acc < roll;
    }
    if (!resisted) {
      const uint8_t cat = QvBattleRd8(k.w, 0xAEE7), mask = QvBattleRd8(k.w, 0xAEE8);
      const int32_t got = QvBattleStatusSet(k.ctx, t, cat, mask);
      if (QvBattleTraceOn())
        fprintf(stderr, "%s=%02X effect%d tgt=%d INFLICT cat%d mask%02X -> %02X\n", k.label,
                unsigned(k.action & 0xFF), k.effect, t, cat, mask, unsigned(got & 0xFF));
      resisted = got == 0x80;
    }
    if (resisted) {
      QvBattleMissMark(k.ctx, t, QvBattleRd8(k.w, 0xAEF1), QvBattleRd8(k.w, 0xAEEC));
      QvBattleWr8(k.w, 0xB200, 0x80);
    } else {
      QvBattleWr8(k.w, 0xB200, 0);
    }
    QvBattleTargetDescSet(k.w, t);
  }
}

// One byte selects both drains: 0x80 takes HP, 0x40 takes MP, and 0xC0 does HP and then MP on each
// target.
void Drains(const KindRun& k) {
  const uint8_t what = QvBattleRd8(k.w, 0xAEE7);
  QvBattleWr16(k.w, 0x16, what);
  QvBattleWr16(k.w, 0x20, what);
  QvBattleWr16(k.w, 0x18, QvBattleRd8(k.w, 0xAEE8));
  int32_t t = 0;
  while (Take(k.w, &t) >= 0) {
    QvBattleWr8(k.w, 0xAD9B, 0);
    QvBattleWr16(k.w, 0x1E, what);
    if (what & 0x80) {
      QvBattleDrain(k.ctx, 3);
      QvBattleWr8(k.w, 0xAD9B, QvBattleRd8(k.w, 0xAD9B) + 1u);
    }
    if (what & 0x40) {
      QvBattleWr16(k.w, 0x16, 20);
      QvBattleDrain(k.ctx, 7);
    }
    QvBattleWr8(k.w, 0xB200, 0);
    QvBattleTargetDescSet(k.w, t);
  }
}

void Charm(const KindRun& k) {
  int32_t t = 0;
  // A single target is taken, even when the list holds more.
  if (Take(k.w, &t) < 0) return;
  const int32_t got = QvBattleCharmTech(k.ctx, k.caster, t, QvBattleRd8(k.w, 0xAEE7));
  if (got == 0xFE) QvBattleMissMark(k.ctx, t, QvBattleRd8(k.w, 0xAEF1), 0);
  if (got == 0xFE || got == 0xFF) QvBattleWr8(k.w, 0xB200, 0x80);
  QvBattleWr8(k.w, 0xB200, 0);
  QvBattleTargetDescSet(k.w, t);
}

// Kind 7: the heal, then the caster's own HP staged as its number and as
// the last target's damage-table entry.
void HealStaged(const KindRun& k) {
  // Has to come first: QvBattleHeal leaves its target in $B1FD, and the last one is read back
  // below for the table entry.
  Heals(k);
  const uint16_t hp = QvBattleRd16(k.w, 0x5E30 + QvBattleRd16(k.w, 0xB1F4));
  QvBattleWr16(k.w, 0xAD89, hp);
  QvBattleWr8(k.w, 0xB202, 0);
  QvBattlePopupSet(k.w, k.caster, hp, QvBattleRd8(k.w, 0xB202));
  QvBattleWr8(k.w, 0xAD9B, 0);
  QvBattleDmgEntrySet(k.w, QvBattleRd8(k.w, 0xB1FD), hp, 1);
  QvBattleWr8(k.w, 0xB200, 0);
  if (QvBattleTraceOn())
    fprintf(stderr, "%s=%02X kind 7: the attacker %d stages its own %d HP\n", k.label, unsigned(k.action & 0xFF),
            k.caster, hp);
}

}  // namespace

// Returns 1 when the kind was run, whether or not it hit. A kind not handled here returns 0 before
// work RAM is touched, so the caller can still deal with it.
int32_t QvBattleEffectKind(QvBattleContext* ctx, int32_t kind, int32_t caster, int32_t power, const char* label,
                           int32_t action, int32_t effect, int32_t record) {
  if (!ctx || !ctx->wram) return 0;
  void (*run)(const KindRun&) = nullptr;
  switch (kind) {
    case 0: run = Heals; break;
    case 1: run = Cures; break;
    case 2: run = Statuses; break;
    case 5: run = Drains; break;
    case 6: run = Charm; break;
    case 7: run = HealStaged; break;
    default: return 0;
  }
  QvBattleAtkOffsetSet(ctx->wram);
  run(KindRun{ctx, ctx->wram, label ? label : "", action, effect, record, caster, power});
  return 1;
}
