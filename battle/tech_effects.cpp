// The tech runner: a tech's up to three effect records over the action's
// target list, its damaging hits and their formulas, the multi-hit effect
// and the merge of its hits; and the target list the effects walk.
#include "battle/tech_effects.h"

#include <cstdio>

#include "battle/asc_arm.h"
#include "battle/attack_formula.h"
#include "battle/battle_arith.h"
#include "battle/battle_random.h"
#include "battle/battle_techs.h"
#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "battle/death_effects.h"

namespace {

// The multiply with its operands placed: the 32-bit product.
uint32_t Mul(QvWram* w, uint32_t a, uint32_t b, int carry) {
  // The 32-bit product stays at $2C-$2F after the call, and DivProduct depends on it still being
  // there.
  QvBattleWr16(w, 0x28, a);
  QvBattleWr16(w, 0x2A, b);
  QvBattleMul16(w, carry);
  return QvBattleRd16(w, 0x2C) | uint32_t(QvBattleRd16(w, 0x2E)) << 16;
}

// The division of the last product (its high word still at $2E-$2F): the
// quotient's low word.
uint16_t DivProduct(QvWram* w, uint32_t divisor) {
  // Only the low word has to move to $28, since the high word already lies where the division
  // takes it. Nothing may touch $2C-$2F between the multiply and this call.
  QvBattleWr16(w, 0x28, QvBattleRd16(w, 0x2C));
  QvBattleWr16(w, 0x2A, divisor);
  QvBattleDiv32(w, 0);
  return QvBattleRd16(w, 0x2C);
}

// A division of a word by a word over whatever high word $2E-$2F holds.
uint16_t Div(QvWram* w, uint32_t value, uint32_t divisor) {
  QvBattleWr16(w, 0x28, value);
  QvBattleWr16(w, 0x2A, divisor);
  QvBattleDiv32(w, 0);
  return QvBattleRd16(w, 0x2C);
}

int32_t Rand(QvWram* w, const QvBattleRomView& v, int32_t max) { return QvBattleRand(w, v.bytes, v.len, max); }

// The game draws rand(n) with n held as a byte plus 1, then less 1.
int32_t ByteRange(uint32_t n) { return int32_t(uint8_t(n + 1)) - 1; }

uint8_t Cmb(const QvWram* w, int32_t c, uint32_t at) { return QvBattleRd8(w, QvBattleCmbOffset(c) + at); }

int32_t Combine(int32_t base, int32_t d, int32_t bonus) {
  // The defence d takes its share in 256ths: a base of 100 with d 64 leaves 75, and a bonus of 5
  // makes 80. The product is 64 bits wide so a large base cannot overflow, and a d above 256 can
  // turn the result negative, which is raised to 0.
  const int32_t a = bonus + int32_t((int64_t(256 - d) * base) >> 8);
  return a < 0 ? 0 : a;
}

}  // namespace

// Puts the actor and the two partner seats in $A014-$A016, then has the target list built from
// them. $AE91, $AE97 and $AE98 must be filled before the call.
void QvBattleTargetSeed(QvWram* w) {
  if (!w) return;
  const uint8_t actor = QvBattleRd8(w, 0xAE91);
  QvBattleWr8(w, 0xA014, actor);
  QvBattleWr8(w, 0xA015, QvBattleRd8(w, 0xAE97));
  QvBattleWr8(w, 0xA016, QvBattleRd8(w, 0xAE98));
  QvBattleRomView v;
  if (actor < 3 && QvBattleRomViewGet(&v)) {
    // A tech cast alone still names its second and third script seats.
    if (QvBattleRd8(w, 0xA015) & 0x80) QvBattleWr8(w, 0xA015, QvBattleRomAt8(v, 0x0CFBC8 + 2 * actor));
    // Bit 7 marks a partner without a seat; the replacement comes from a table with two bytes per
    // actor.
    if (QvBattleRd8(w, 0xA016) & 0x80) QvBattleWr8(w, 0xA016, QvBattleRomAt8(v, 0x0CFBC9 + 2 * actor));
  }
  QvBattleTargetListBuild(w);
}

int32_t QvBattleTargetNext(QvWram* w) {
  if (!w) return -1;
  // The count points at the last entry, so a count of 3 reads $AD90. The count is not lowered
  // here: the caller does that, and must not call with 0, which would index 255.
  const uint8_t i = uint8_t(QvBattleRd8(w, 0xAD8D) - 1u);
  const uint8_t t = QvBattleRd8(w, 0xAD8E + uint32_t(i));
  QvBattleWr8(w, 0xB1FD, t);
  QvBattleWr16(w, 0xB1F6, 128u * t);
  return t;
}

// C1/E0F5: the tech's damage by the effect record's formula type.
int32_t QvBattleTechDamage(QvBattleContext* ctx, int32_t caster, int32_t target, int32_t record) {
  if (!ctx || !ctx->wram || caster < 0 || caster > 10 || target < 0 || target > 10) return 1;
  QvWram* w = ctx->wram;
  QvBattleRomView v{};
  const int rom = QvBattleRomViewGet(&v);
  int32_t type = -1, p = 0, sel = 0;
  // Record 0 is not looked up, so its type stays -1 and no formula branch matches.
  if (rom && record > 0) {
    const int32_t r = 0x0C213F + 12 * record;
    type = QvBattleRomAt8(v, r + 5);
    p = QvBattleRomAt8(v, r + 9);
    sel = QvBattleRomAt8(v, r + 6);
  }
  int32_t amount = -1;
  // Only the three party seats have formulas here. The amount stays negative until one of the
  // branches stores a result.
  if (caster <= 2) {
    const uint8_t pw = Cmb(w, caster, 0x36), wep = Cmb(w, caster, 0x43), lv = Cmb(w, caster, 0x12);
    if (type == 1 && p) {
      QvBattleWake(ctx, target);
      const uint32_t a = Mul(w, pw, 12, 1) & 0xFFFF;
      const uint32_t b = Mul(w, wep, 5, 0) & 0xFFFF;
      Mul(w, uint32_t(p), 1, 0);
      const uint32_t sum = a + b;
      // Base is (pw * 12 + wep * 5) * p / 18: with 30, 20 and 10 that is 460 * 10 / 18 = 255. The
      // sum is cut to 16 bits and its overflow goes in as the carry.
      Mul(w, uint32_t(p), sum & 0xFFFF, sum > 0xFFFF);
      int32_t base = DivProduct(w, 18);
      // The bonus is rolled up to a third of pw. The roll sits at a different point in each
      // branch, before or after the status calls; moving it could change which random number each
      // one receives.
      const int32_t bonus = Rand(w, v, ByteRange(Div(w, pw, 3)));
      base = QvBattleAtkStatus(ctx, caster, base);
      const int32_t d = QvBattleDefStatus(w, target, sel);
      amount = QvBattleDmgStore(w, Combine(base, d, bonus));
    } else if (type == 3 && p) {
      const uint8_t m = Cmb(w, caster, 0x39);
      // With lv 10, m 20 and p 5 this is 30 * 5 * 12 / 15 = 120. Multiplying before dividing keeps
      // the fraction from being lost early.
      int32_t base = int32_t((lv + m) * uint32_t(p) * 12 / 15);
      base = QvBattleAtkStatus(ctx, caster, base);
      const int32_t d = QvBattleDefStatus(w, target, sel);
      // The roll goes up to about three tenths of m, 6 for an m of 20. This branch does not wake
      // the target, as the others do.
      amount = QvBattleDmgStore(w, Combine(base, d, Rand(w, v, m * 77 / 256)));
    } else if (type == 6) {
      QvBattleWake(ctx, target);
      const uint16_t hp = QvBattleRd16(w, QvBattleCmbOffset(caster) + 0x03);
      const uint16_t max = QvBattleRd16(w, QvBattleCmbOffset(caster) + 0x05);
      // The base grows with the HP the caster has lost: 100 lost, k 10 and p 7 give 100 * 70 / 140
      // = 50. At full HP it is 0.
      const uint16_t d16 = uint16_t(max - hp);
      QvBattleWr16(w, 0x0A, d16);
      const uint8_t k = Cmb(w, caster, 0x37);
      Mul(w, k, 1, 0);
      const uint32_t kp = Mul(w, k, uint32_t(p), 0) & 0xFFFF;
      Mul(w, d16, kp, max >= hp);
      int32_t base = DivProduct(w, 140);
      QvBattleWr8(w, 0x08, uint32_t(d16 / 1024));
      QvBattleWr8(w, 0x09, 0);
      // Roughly a tenth of the lost HP, built from shifts' worth of divisions: 640 gives 80 - 0 -
      // 5 - 10 = 65. ByteRange then works on a byte, so 300 would allow a roll of only 44.
      const uint16_t vv = uint16_t(d16 / 8 - d16 / 1024 - d16 / 128 - d16 / 64);
      QvBattleWr16(w, 0x30, vv);
      const int32_t bonus = Rand(w, v, ByteRange(vv));
      QvBattleWr8(w, 0xB2BE, uint32_t(bonus));
      base = QvBattleAtkStatus(ctx, caster, base);
      const int32_t d = QvBattleDefStatus(w, target, sel);
      // Unlike Combine, this result is cut to 16 bits and not raised to 0.
      amount = QvBattleDmgStore(w, uint16_t(((256 - d) * base >> 8) + bonus));
    } else if (type == 5 && p) {
      QvBattleWake(ctx, target);
      // lv * lv / 5 is truncated first: lv 20, pw 30 and p 10 give (80 + 480) * 10 / 20 = 280.
      int32_t base = int32_t((lv * lv / 5 + pw * 16) * uint32_t(p) / 20);
      base = QvBattleAtkStatus(ctx, caster, base);
      const int32_t bonus = Rand(w, v, lv / 3);
      const int32_t d = QvBattleDefStatus(w, target, sel);
      amount = QvBattleDmgCombine(ctx, target, base, d, bonus);
    }
  }
  if (amount < 0) {
    if (QvBattleTraceOn())
      fprintf(stderr, "techfx UNPORTED formula type %d (header %02X, C1/E0F5) -> 1\n", type < 0 ? 0 : type,
              unsigned(record & 0xFF));
    amount = 1;
  }
  const uint32_t st = QvBattleCmbOffset(target) + 0x1E;
  // Clears bits 0x02 and 0x04 of the target's status byte whichever branch ran; the next mirror
  // then sees them gone from array 12 and the look.
  QvBattleWr8(w, st, QvBattleRd8(w, st) & ~0x06u);
  return amount;
}

// Settles one strike on one target as a class miss, a hit or a rolled miss. $B200 holds the
// outcome, 0x80 for a miss and 0 for a hit, which MultiHit and QvBattleTechFx read later.
void QvBattleTechHit(QvBattleContext* ctx, int32_t tech, int32_t record, int32_t caster, int32_t pos,
                     int32_t target) {
  if (!ctx || !ctx->wram || target < 0 || target > 10) return;
  QvWram* w = ctx->wram;
  const uint8_t flags = QvBattleRd8(w, 0xAE4D);
  const uint8_t cls = Cmb(w, target, 0x19), mask = QvBattleRd8(w, 0xAEF0);
  // The class test applies to enemies only, and flag 0x10 turns it off. It comes before the
  // sure-hit flag 0x20, so even a sure hit can miss by class.
  if (!(flags & 0x10) && target > 2 && (cls & mask)) {
    if (QvBattleTraceOn())
      fprintf(stderr, "techfx tech=%02X effect rec=%02X seat=%d tgt=%d CLASS-MISS (+0x19=%02X & %02X)\n",
              unsigned(tech & 0xFF), unsigned(record & 0xFF), caster, target, cls, mask);
    QvBattleMissMark(ctx, target, QvBattleRd8(w, 0xAEF1), 1);
    QvBattleWr8(w, 0xB200, 0x80);
  } else if ((flags & 0x20) || QvBattleHitRoll(ctx, caster, target)) {
    const int32_t amount = QvBattleTechDamage(ctx, caster, target, record);
    int32_t booked = 0;
    const int32_t got = QvBattleDmgApply(ctx, caster, target, amount, &booked);
    // Damage is added only when it was really booked, and adding rather than setting lets several
    // effects build up on the same target.
    if (booked && pos >= 0 && pos < 8) {
      ctx->targetDamage[pos] += got;
      ctx->targetHit[pos] = 1;
    }
    if (QvBattleTraceOn())
      fprintf(stderr, "techfx tech=%02X effect%d rec=%02X seat=%d tgt=%d dmg=%d\n", unsigned(tech & 0xFF),
              QvBattleRd8(w, 0xB2C7), unsigned(record & 0xFF), caster, target, got);
    // Read again after the damage calls, so any change they make to the flags counts for the
    // status and charm rolls.
    const uint8_t after = QvBattleRd8(w, 0xAE4D);
    if (after & 0x04) QvBattleStatusRoll(ctx, target, QvBattleRd8(w, 0xAEE7), QvBattleRd8(w, 0xAEE8));
    if (after & 0x02) QvBattleCharmTech(ctx, caster, target, QvBattleRd8(w, 0xAEE7));
    QvBattleWr8(w, 0xB200, 0);
  } else {
    QvBattleMissMark(ctx, target, QvBattleRd8(w, 0xAEF1), 0);
    QvBattleWr8(w, 0xB200, 0x80);
    if (QvBattleTraceOn())
      fprintf(stderr, "techfx tech=%02X effect rec=%02X seat=%d tgt=%d MISS\n", unsigned(tech & 0xFF),
              unsigned(record & 0xFF), caster, target);
  }
  QvBattleTargetDescSet(w, target);
}

// The damaging hits of one effect, last target of the list first; a hit
// that sets $B1FC bit 1 drops the rest.
static void DamageTargets(QvBattleContext* ctx, int32_t tech, int32_t record, int32_t caster) {
  QvWram* w = ctx->wram;
  QvBattleAtkOffsetSet(w);
  // Eight is the size of the target arrays, so the guard ends the loop even if the count does not
  // reach 0.
  for (int32_t guard = 0; guard < 8; guard++) {
    const uint8_t left = QvBattleRd8(w, 0xAD8D);
    if (left == 0) break;
    const int32_t t = QvBattleTargetNext(w);
    // left - 1 is the same index QvBattleTargetNext used, so the damage lands in the slot matching
    // the list entry.
    QvBattleTechHit(ctx, tech, record, caster, left - 1, t);
    // Lowered after the strike, so during it the count still includes the current target.
    QvBattleWr8(w, 0xAD8D, left - 1u);
    if (QvBattleRd8(w, 0xB1FC) & 0x02) break;
  }
}

// Kind 8: the record's hits on the list, each booked at its own damage-table
// index; once one lands the later ones cannot miss. The sum goes to the
// current target as one number.
static void MultiHit(QvBattleContext* ctx, int32_t tech, int32_t record, int32_t caster, int32_t n) {
  QvWram* w = ctx->wram;
  const int32_t hits = QvBattleRd8(w, 0xAEE7);
  QvBattleWr8(w, 0xAD9B, 0);
  QvBattleWr8(w, 0xB2C7, 0);
  // Starts as a miss so that the first strike still has to roll.
  QvBattleWr8(w, 0xB200, 0x80);
  QvBattleWr8(w, 0xB2ED, QvBattleRd8(w, 0xAD8D));
  int32_t kept[8] = {};
  for (int32_t h = 0; h < hits; h++) {
    // This replaces the whole flag byte: the status and charm bits and the class bypass are gone
    // for the later strikes too.
    if (QvBattleRd8(w, 0xB200) == 0) QvBattleWr8(w, 0xAE4D, 0x20);
    // The previous strike used the count up, so each strike gets the full list back.
    QvBattleWr8(w, 0xAD8D, QvBattleRd8(w, 0xB2ED));
    // The value is lent to $AE57 for the strike and taken back afterwards, so a change made during
    // one strike carries over to the next.
    QvBattleWr8(w, 0xAE57, QvBattleRd8(w, 0xB2CC));
    int32_t aside[8];
    for (int32_t i = 0; i < 8; i++) {
      // Earlier totals are moved aside so that the array holds this strike's damage alone, then
      // put back.
      aside[i] = ctx->targetDamage[i];
      ctx->targetDamage[i] = 0;
    }
    DamageTargets(ctx, tech, record, caster);
    for (int32_t i = 0; i < 8; i++) {
      // Each strike overwrites kept, so it ends with the latest strike's damage, not the sum.
      if (ctx->targetHit[i]) kept[i] = ctx->targetDamage[i];
      ctx->targetDamage[i] = aside[i];
    }
    QvBattleWr8(w, 0xAD9B, QvBattleRd8(w, 0xAD9B) + 1u);
    QvBattleWr8(w, 0xB2CC, QvBattleRd8(w, 0xAE57));
  }
  for (int32_t i = 0; i < n; i++) ctx->targetDamage[i] = kept[i];
  const uint8_t t = QvBattleRd8(w, 0xB1FD);
  if (t < 11) {
    // $AE7B was zeroed when the tech began. The sum replaces the kept value for the current target
    // only.
    const int32_t sum = QvBattleRd16(w, 0xAE7B);
    QvBattlePopupSet(w, t, sum, 0);
    for (int32_t i = 0; i < n; i++)
      if (ctx->targets[i] == t) {
        ctx->targetDamage[i] = sum;
        ctx->targetHit[i] = 1;
      }
    QvBattleTargetDescSet(w, t);
    if (QvBattleTraceOn())
      fprintf(stderr, "techfx tech=%02X MULTI %d hits sum=%d -> tgt=%d\n", unsigned(tech & 0xFF), hits, sum, t);
  }
}

// The tech's effects, one per participant slot.
void QvBattleTechFx(QvBattleContext* ctx, int32_t tech) {
  if (!ctx) return;
  // The count is held to 1-8, the size of the arrays, so a tech without targets still works on
  // slot 0.
  int32_t n = ctx->targetCount < 1 ? 1 : ctx->targetCount > 8 ? 8 : ctx->targetCount;
  // Cleared before the early return, so a call that fails leaves no damage from the last action
  // behind.
  for (int32_t i = 0; i < 8; i++) {
    ctx->targetDamage[i] = 0;
    ctx->targetHit[i] = 0;
  }
  QvBattleRomView v;
  if (!ctx->wram || !QvBattleRomViewGet(&v) || tech < 0 || tech > 0xFF) return;
  QvWram* w = ctx->wram;
  auto byte = [&](int32_t k) { return uint8_t(QvBattleTechByte(&v, tech, k)); };
  QvBattleFill(w, 0xB328, 0xB3AC - 0xB328, 0);
  QvBattleWr16(w, 0xAE7B, 0);
  QvBattleWr8(w, 0xB3BF, 0);
  QvBattleWr8(w, 0xB18C, uint32_t(tech));
  QvBattleWr16(w, 0xB2C3, uint32_t(11 * tech));
  // Fills the participants at $B2EA, which each slot below reads to find its caster.
  QvBattleTechParticipants(w, &v, tech);
  QvBattleWr8(w, 0xB2C7, 0);
  QvBattleWr16(w, 0xB2C9, 0);
  QvBattleWr8(w, 0xAD9B, 0);
  const uint8_t b1 = byte(1);
  // Byte 1 of the tech turns into hit flags: 0x40 becomes 0x20, which skips the hit roll, and 0x20
  // becomes 0x10, which skips the class test. A 0x60 gives 0x30.
  QvBattleWr8(w, 0xB2CA, (b1 & 0x40 ? 0x20u : 0u) | (b1 & 0x20 ? 0x10u : 0u));
  for (int32_t i = 0; i < n; i++) QvBattleWr8(w, 0xAD8E + uint32_t(i), uint32_t(ctx->targets[i]));
  QvBattleWr8(w, 0xAD8D, uint32_t(n));
  QvBattleWr8(w, 0xB2ED, uint32_t(n));

  // The effects advance by a count of their own: a multi-hit effect puts
  // $B2C7 back to 0, which in a later slot would run the tech again forever.
  for (int32_t m = QvBattleRd8(w, 0xB2C7); m < 3; m++) {
    const int32_t slot = m;
    // $B2ED keeps the full target count, because the previous effect may have used $AD8D up.
    QvBattleWr8(w, 0xAD8D, QvBattleRd8(w, 0xB2ED));
    const uint8_t r = byte(5 + slot);
    QvBattleWr8(w, 0xB2C8, r);
    // Bit 7 means the slot has no effect; the counters still advance and the loop goes on to the
    // next slot.
    if (r & 0x80) {
      QvBattleWr8(w, 0xB2C7, QvBattleRd8(w, 0xB2C7) + 1u);
      QvBattleWr8(w, 0xB2C9, QvBattleRd8(w, 0xB2C9) + 1u);
      continue;
    }
    // The 12 record bytes land at $AEE6-$AEF1, where the kind, the flags and the status values are
    // read from, so this must precede their use.
    for (int32_t i = 0; i < 12; i++) QvBattleWr8(w, 0xAEE6 + uint32_t(i), QvBattleRomAt8(v, 0x0C213F + 12 * r + i));
    const uint8_t c = QvBattleRd8(w, 0xB2EA + uint32_t(slot));
    const int32_t seat = QvBattleCharSeat(w, c);
    if (c == 0xFF || seat > 2) {
      if (QvBattleTraceOn())
        fprintf(stderr, "techfx tech=%02X effect%d: participant %02X has no seat -- the rest aborted (D742)\n",
                unsigned(tech), slot, c);
      break;
    }
    QvBattleWr8(w, 0xB2CB, uint32_t(seat));
    QvBattleWr8(w, 0xB2CC, byte(8 + slot));
    QvBattleWr8(w, 0xAE4E, QvBattleRd8(w, 0xAEEE));
    // The record's own flags are joined with those derived from the tech.
    QvBattleWr8(w, 0xAE4D, QvBattleRd8(w, 0xAEED) | QvBattleRd8(w, 0xB2CA));
    QvBattleWr8(w, 0xB18B, uint32_t(seat));
    QvBattleWr8(w, 0xB18F, uint32_t(tech));
    QvBattleWr8(w, 0xB18E, uint32_t(seat) | byte(2));
    QvBattleWr8(w, 0xB190, byte(3));
    QvBattleWr8(w, 0xB191, 0);
    QvBattlePartnerSeats(ctx, tech);
    QvBattleWr8(w, 0xAE4F, 0);
    QvBattleFill(w, 0xB29A, 11, 0);
    QvBattleFill(w, 0xAEB2, 9, 0);
    const uint8_t kind = QvBattleRd8(w, 0xAEE6);
    switch (kind) {
      case 0:
      case 1:
      case 2:
      case 6:
        QvBattleEffectKind(ctx, kind, seat, Cmb(w, seat, 0x39), "techfx tech", tech, slot, r);
        break;
      case 3:
        DamageTargets(ctx, tech, r, seat);
        break;
      case 8:
        MultiHit(ctx, tech, r, seat, n);
        break;
      default:
        if (QvBattleTraceOn())
          fprintf(stderr, "techfx tech=%02X effect%d rec=%02X kind %d NOT PORTED (C1/D9D7)\n", unsigned(tech), slot,
                  r, kind);
        break;
    }
    // Moves on to the next damage-table index, so the next effect does not write over this one's
    // entries.
    QvBattleWr8(w, 0xAD9B, QvBattleRd8(w, 0xAD9B) + 1u);
    const uint32_t stop = 0xB1F5 + 11u * uint32_t(tech);
    // Both are needed to stop early: bit 7 at that address and a miss as the last outcome in
    // $B200.
    if ((QvBattleRd8(w, stop) & 0x80) && (QvBattleRd8(w, 0xB200) & 0x80)) {
      if (QvBattleTraceOn())
        fprintf(stderr, "techfx tech=%02X effect%d: $B1F5+%X bit7 and a miss -- the rest aborted (D70D)\n",
                unsigned(tech), slot, unsigned(11 * tech));
      break;
    }
    QvBattleWr8(w, 0xB2C7, QvBattleRd8(w, 0xB2C7) + 1u);
    QvBattleWr8(w, 0xB2C9, QvBattleRd8(w, 0xB2C9) + 1u);
  }
  const int32_t k = b1 & 7;
  // Runs after the loop, when every index has been filled, and also after an early stop.
  if (k) QvBattleHitMerge(w, k);
  QvBattleFill(w, 0xB18E, 4, 0);
}

// The multi-hit merge: each enemy's hits summed into its index-0 entry.
// Only indexes 0-3 lie in the damage table ($AD9C-$AE4B); the game's walk
// for 4 hits and more would read and write the variables behind it, so the
// merge stops at the table's last index.
void QvBattleHitMerge(QvWram* w, int32_t hits) {
  if (!w || hits < 1) return;
  const int32_t top = hits > 3 ? 3 : hits;
  for (uint32_t c = 3; c <= 10; c++) {
    // Going backwards carries the sums down: 10, 20, 30 and 40 become 70 at index 2, 90 at index 1
    // and 100 at index 0. A count of 1 already joins two indexes. The higher entries are not
    // cleared and keep their partial sums.
    for (int32_t i = top - 1; i >= 0; i--) {
      const uint32_t at = 0xAD9C + 4 * (c + 11 * uint32_t(i)), next = at + 44;
      QvBattleWr16(w, at, uint16_t(QvBattleRd16(w, at) + QvBattleRd16(w, next)));
      // Kind 5 wins over any other; otherwise a later nonzero kind replaces the earlier one, and a
      // 0 changes nothing.
      const uint16_t later = QvBattleRd16(w, next + 2), kind = QvBattleRd16(w, at + 2);
      if (later == 5)
        QvBattleWr16(w, at + 2, 5);
      else if (later != 0 && kind != 5)
        QvBattleWr16(w, at + 2, later);
    }
    const uint32_t at = 0xAD9C + 4 * c;
    // The cap is applied to the finished sum only.
    if (QvBattleRd16(w, at) > 9999) QvBattleWr16(w, at, 9999);
  }
}
