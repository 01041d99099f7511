// One attack of one combatant on one target: the header of the action, the
// class miss, the hit roll, the base damage by formula type, the scalings
// and defence, the random bonus, the guard, the cap and the booking in the
// result tables. The target's HP is not changed here: the amount is booked
// and the target marked dying; the code that applies the booked amounts
// takes the HP off.
#include "battle/attack_formula.h"

#include <cstdio>

#include "base/env_switch.h"
#include "battle/atb_gauges.h"
#include "battle/battle_random.h"
#include "battle/battle_trace.h"
#include "battle/death_effects.h"
#include "battle/enemy_ai.h"
#include "battle/formula_scratch.h"
#include "data/rom_image.h"
#include "data/rom_view.h"

static QvEnvSwitch statusTest{"QV_BATTLE_STATUSTEST"};
static int wakeSaid = 0;  // the wake line is printed once a process
static int b1f8Said = 0;  // so is the first read of $B1F8

// ROM tables (file offsets).
static constexpr int32_t kTechRecords = 0x0C1BEB;       // 11 bytes a tech
static constexpr int32_t kAttackTechs = 0x0C2583;       // a character's plain-attack tech
static constexpr int32_t kPartyEffects = 0x0C213F;      // 12 bytes a record
// Indexed by class less one, so the class must be 1 or 2; EnemyClass gives nothing else.
static constexpr int32_t kEnemyAttacks[2] = {0x0C88CA, 0x0C6FCA};  // class 1, class 2; 11 bytes
static constexpr int32_t kEnemyEffects[2] = {0x0C89C6, 0x0C7AC9};  // class 1, class 2; 12 bytes
static constexpr int32_t kDefaultRecord = 58;

struct Rom {
  const uint8_t* bytes;
  int32_t len;
  uint8_t At(int32_t off) const { return QvRomByte(bytes, len, off); }
};

static Rom RomGet() {
  Rom r{};
  r.bytes = QvRomImageGet(&r.len);
  // A length of 0 goes with a missing image. Callers test bytes before they rely on a value read
  // through At.
  if (!r.bytes) r.len = 0;
  return r;
}

static int Valid(int32_t c) { return c >= 0 && c <= 10; }
static uint8_t Rd(const QvWram* w, uint32_t off) { return QvBattleRd8(w, off); }
static void Wr(QvWram* w, uint32_t off, uint32_t v) { QvBattleWr8(w, off, v); }

static int32_t Rand(QvWram* w, const Rom& rom, int32_t max) { return QvBattleRand(w, rom.bytes, rom.len, max); }

// The effect record of a seat's plain attack: byte 5 of its character's
// attack tech, 58 for no character or a record byte with bit 7.
static int32_t PartyRecord(const QvWram* w, const Rom& rom, int32_t seat) {
  // Entries of 8 and above, 0xFF among them, have no attack tech and fall back to the default
  // record.
  const uint8_t c = Rd(w, 0xAEFF + uint32_t(seat));
  if (!rom.bytes || c >= 8) return kDefaultRecord;
  const uint8_t t = rom.At(kAttackTechs + c);
  const uint8_t r = rom.At(kTechRecords + 11 * t + 5);
  return (r & 0x80) ? kDefaultRecord : r;
}

// Any value but 2 counts as class 1, which keeps the two-entry ROM tables in range.
static int EnemyClass(const QvWram* w) { return Rd(w, 0xAEE3) == 2 ? 2 : 1; }

// The enemy attack id: $AEE4 for class 2; for class 1 the attacker's +0x1B
// when $AEE4 is 1, else 0.
static uint8_t EnemyAttackId(const QvWram* w, int32_t attacker, int cls) {
  if (cls == 2) return Rd(w, 0xAEE4);
  return Rd(w, 0xAEE4) == 1 ? QvFormulaRec(w, attacker, 0x1B) : 0;
}

// Stores the combatant's record offset, 128 bytes a combatant: combatant 3 gives 384. The product
// goes through the formula scratch, so a result still waiting there is lost.
void QvBattleOffsetSet(QvWram* w, int32_t combatant, uint32_t address) {
  if (!w) return;
  QvBattleWr16(w, address, QvFormulaMul(w, uint8_t(combatant), 128));
}

void QvBattleAtkOffsetSet(QvWram* w) {
  if (w) QvBattleOffsetSet(w, Rd(w, 0xB18B), 0xB1F4);
}

// Loads the attack's parameters into battle RAM, where the hit roll, the defence and the status
// roll read them, so it has to run before QvBattleAttackFormula. A seat gets the retargeting
// result back, negative when no enemy is left; the other paths return 0.
int32_t QvBattleAttackHeader(QvBattleContext* ctx, int32_t attacker) {
  if (!ctx || !ctx->wram || !Valid(attacker)) return 0;
  const Rom rom = RomGet();
  if (!rom.bytes) return 0;
  QvWram* w = ctx->wram;
  const uint32_t a = uint32_t(attacker);
  if (attacker < 3) {
    const uint8_t c = Rd(w, 0xAEFF + a);
    const int32_t r = PartyRecord(w, rom, attacker);
    // The result table and the running total at $AE7B start empty, because QvBattleDmgApply adds
    // to the total with each booking.
    QvBattleFill(w, 0xB328, 132, 0);
    QvBattleWr16(w, 0xAE7B, 0);
    Wr(w, 0xB3BF, 0);
    // Without an attack tech these fields keep their old values, but the effect record below is
    // still copied.
    if (c < 8) {
      const uint8_t t = rom.At(kAttackTechs + c);
      const int32_t rec = kTechRecords + 11 * t;
      Wr(w, 0xB18C, t);
      Wr(w, 0xB2C7, 0);
      Wr(w, 0xB2C9, 0);
      Wr(w, 0xAD9B, 0);
      QvBattleWr16(w, 0xB2C3, 11u * t);
      const uint8_t flags = rom.At(rec + 1);
      // Bits 6 and 5 of the tech's flags move down one place, so 0x60 becomes 0x30. They are then
      // joined into $AE4D, where 0x20 skips the hit roll and 0x10 skips the class miss.
      Wr(w, 0xB2CA, ((flags & 0x40) ? 0x20 : 0) | ((flags & 0x20) ? 0x10 : 0));
      Wr(w, 0xB2C8, uint8_t(r));
      Wr(w, 0xB2CC, rom.At(rec + 8));
      Wr(w, 0xB18E, rom.At(rec + 2) | a);
      Wr(w, 0xB18F, t);
      Wr(w, 0xB190, rom.At(rec + 3));
      Wr(w, 0xB191, 0);
    }
    // Fills $AEE6 to $AEF1. Later steps read the status chance at +1 and mask at +2, the hit and
    // evade offsets at +3 and +4, the formula type at +5, the defence selector at +6, the power at
    // +9 and the class mask at +10.
    for (int32_t i = 0; i < 12; i++) Wr(w, 0xAEE6 + uint32_t(i), rom.At(kPartyEffects + 12 * r + i));
    Wr(w, 0xAE4E, Rd(w, 0xAEEE));
    Wr(w, 0xAE4D, Rd(w, 0xB2CA) | Rd(w, 0xAEED));
    const int32_t retarget = QvBattleRetargetEnemy(w, rom.bytes, rom.len);
    if (Rd(w, 0xAE92) != 2) {
      Wr(w, 0xB18F, 0);
      Wr(w, 0xAE93, uint8_t(Rd(w, 0xAEEB) - 1));
    }
    return retarget;
  }
  Wr(w, 0xAE4D, 0);
  Wr(w, 0xAE4E, 0);
  QvBattleFill(w, 0xB328, 132, 0);
  QvBattleWr16(w, 0xAE7B, 0);
  const int cls = EnemyClass(w);
  const uint8_t id = EnemyAttackId(w, attacker, cls);
  Wr(w, 0xB18C, id);
  Wr(w, 0xB2C7, 0);
  Wr(w, 0xB2C9, 0);
  Wr(w, 0xAD9B, 0);
  QvBattleWr16(w, 0xB2C3, 11u * id);
  const int32_t rec = kEnemyAttacks[cls - 1] + 11 * id;
  Wr(w, 0xB2CA, rom.At(rec) & 0x40);
  const uint8_t r = rom.At(rec + 4);
  Wr(w, 0xB2C8, r);
  // With no effect record the header stops here. $AE4D and $AE4E stay 0, and the 0xFF in $B2C8
  // tells the formula so.
  if (r == 0xFF) return 0;
  for (int32_t i = 0; i < 12; i++) Wr(w, 0xAEE6 + uint32_t(i), rom.At(kEnemyEffects[cls - 1] + 12 * r + i));
  Wr(w, 0xB2CC, rom.At(rec + 7));
  Wr(w, 0xAE4E, Rd(w, 0xAEEE));
  Wr(w, 0xAE4D, Rd(w, 0xAEED));
  // An attack with this bit cannot miss by roll: it sets the 0x20 flag that the formula tests
  // before calling QvBattleHitRoll.
  if (Rd(w, 0xB2CA) & 0x40) {
    Wr(w, 0xAE4D, Rd(w, 0xAE4D) | 0x20);
    Wr(w, 0xB2CA, Rd(w, 0xB2CA) & 0x7F);
  }
  const uint8_t second = rom.At(rec + 5);
  if (second != 0xFF && QvBattleTraceOn())
    fprintf(stderr, "battle-effect2 f%d atk=%d class%d act=%02X second id %02X NOT RUN\n", ctx->frame, attacker,
            cls, id, second);
  return 0;
}

int32_t QvBattleAttackRun(QvBattleContext* ctx, int32_t attacker, int32_t* target) {
  if (!ctx || !ctx->wram || !target) return 0;
  // The header comes first because it may change the target as well as load the parameters.
  const int32_t retarget = QvBattleAttackHeader(ctx, attacker);
  if (attacker >= 0 && attacker < 3) {
    if (retarget < 0) return 0;  // no enemy left
    // The retargeting leaves the enemy it kept or chose in $AECC.
    const uint8_t kept = Rd(ctx->wram, 0xAECC);
    // When $AE92 is 2 the caller's target stands. Otherwise the enemy kept by the retargeting is
    // also written back to the caller.
    if (Rd(ctx->wram, 0xAE92) != 2 && kept >= 3 && kept <= 10) *target = kept;
  }
  return QvBattleAttackFormula(ctx, attacker, *target);
}

// Clears bits 1 and 2 of the status at +0x1E and, only if one was set, starts the gauge again from
// a fresh counter. It must run before QvBattleDmgCombine, which clears the same bits without a
// reload. The old byte is returned so the caller can tell what was removed; 0x26 becomes 0x20.
int32_t QvBattleWake(QvBattleContext* ctx, int32_t target) {
  if (!ctx || !ctx->wram || !Valid(target)) return 0;
  QvWram* w = ctx->wram;
  const uint32_t at = QvBattleCmbOffset(target) + 0x1E;
  const uint8_t old = Rd(w, at);
  if (old & 0x06) {
    Wr(w, at, old & ~0x06);
    Wr(w, 0xB03A + uint32_t(target), 1);
    QvBattleAtbLoad(w, target);
  }
  return old;
}

int32_t QvBattleHitRoll(QvBattleContext* ctx, int32_t attacker, int32_t target) {
  if (!ctx || !ctx->wram || !Valid(attacker) || !Valid(target)) return 0;
  QvWram* w = ctx->wram;
  const Rom rom = RomGet();
  QvBattleOffsetSet(w, attacker, 0xB1F4);
  QvBattleOffsetSet(w, target, 0xB1F6);
  QvBattleFill(w, 0x16, 4, 0);
  // The effect record names which stats are compared: these are offsets into the attacker's and
  // the target's records, not values.
  const uint8_t hitOff = Rd(w, 0xAEE9), evOff = Rd(w, 0xAEEA);
  const uint8_t hitRaw = QvFormulaRec(w, attacker, hitOff), evRaw = QvFormulaRec(w, target, evOff);
  uint16_t hit = hitRaw, ev = evRaw;
  const uint8_t atkStatus = QvFormulaRec(w, attacker, 0x1E);
  // Only the first match counts, so an attacker with both 0x05 and 0x40 set gets the 0x05 scaling
  // alone.
  if (atkStatus & 0x05)
    hit = QvBattleScale20(w, uint8_t(hit), 5);
  else if (atkStatus & 0x40)
    hit = QvBattleScale20(w, uint8_t(hit), 15);
  QvBattleWr16(w, 0x16, hit);
  const uint8_t gear = QvFormulaRec(w, target, 0x25) | QvFormulaRec(w, target, 0x20);
  if (gear & 0x40) {
    // Two and a half times the evade, held to 255: 100 becomes 250, and 104 would be 260 and
    // becomes 255. This bit wins over the doubling below, and either one leaves the target's +0x1E
    // statuses out of account.
    QvFormulaMul(w, ev, 5);
    const uint16_t v = QvFormulaDiv(w, 2);
    ev = v > 255 ? 255 : v;
  } else if (gear & 0x01) {
    ev = uint16_t(ev * 2);  // the low byte counts: 200 reads as 144
  } else {
    const uint8_t u = QvFormulaRec(w, target, 0x1E);
    Wr(w, 0x0E, u);
    uint16_t k = 0;
    if (u & 0x82) {
      k = 4;
    } else if (u & 0x05) {
      k = 10;
    } else {
      // Here two scalings can follow each other, 0x20 first and then 0x40. The two cases above are
      // exclusive.
      if (u & 0x20) ev = QvBattleScale20(w, uint8_t(ev), 15);
      if (u & 0x40) k = 10;
    }
    if (k) ev = QvBattleScale20(w, uint8_t(ev), k);
  }
  QvBattleWr16(w, 0x18, ev);
  // Level step: a target not above the attacker's level may have its evade
  // pushed to 255 by what the two divisions leave.
  const uint8_t lt = QvFormulaRec(w, target, 0x12), la = QvFormulaRec(w, attacker, 0x12);
  if (lt <= la) {
    Wr(w, 0x28, uint8_t(la - lt));
    Wr(w, 0x29, 0);
    QvBattleWr16(w, 0x2A, 20);
    QvBattleDiv32(w, 1);
    const uint16_t q = QvFormulaDiv(w, 20, 1);
    // The quotient is not added to the evade. It only decides whether the evade is pinned at 255.
    if ((q & 0xFF) + Rd(w, 0x18) > 255) Wr(w, 0x18, 0xFF);
  }
  uint8_t h = Rd(w, 0x16), e = Rd(w, 0x18);
  // An evade no higher than the hit value becomes 99 against 100, a chance of 99 that no roll from
  // 0 to 99 exceeds. It also covers an evade of 0, so the division below never has a zero divisor.
  if (e <= h) {
    h = 99;
    e = 100;
  }
  QvFormulaMul(w, h, 100);
  // In the other case e is above h, so the quotient stays below 100 and fits the byte. A hit value
  // of 60 against 80 gives 75.
  const uint8_t chance = uint8_t(QvFormulaDiv(w, e));
  const int32_t roll = Rand(w, rom, 99);
  Wr(w, 0x17, Rd(w, 0x2D));
  Wr(w, 0x18, uint8_t(roll));
  Wr(w, 0xAE4F, 0);
  // The comparison includes equality, so a chance of 75 lands on 76 of the 100 possible rolls and
  // a chance of 0 still lands on a roll of 0.
  const int32_t landed = roll <= chance;
  Wr(w, 0x16, landed ? 1 : 0);
  if (QvBattleTraceOn())
    fprintf(stderr, "hitroll f%d atk=%d tgt=%d AE4D=%02X hoff=%02X eoff=%02X hit=%d ev=%d pct=%d roll=%d -> %s\n",
            ctx->frame, attacker, target, Rd(w, 0xAE4D), hitOff, evOff, hitRaw, evRaw, chance, roll,
            landed ? "HIT" : "MISS");
  return landed;
}

int32_t QvBattleAtkStatus(QvBattleContext* ctx, int32_t attacker, int32_t base) {
  if (!ctx || !ctx->wram || !Valid(attacker)) return base;
  QvWram* w = ctx->wram;
  uint16_t b = uint16_t(base);
  const uint8_t gear = QvFormulaRec(w, attacker, 0x26) | QvFormulaRec(w, attacker, 0x21);
  // This bit gives one and a half times the base and ends the method, so neither the other gear
  // bits nor the attacker's statuses count.
  if (gear & 0x80) return uint16_t(b + b / 2);
  // Dividing before multiplying drops the remainder: a base of 101 with 0x08 gives 50 * 3 = 150,
  // and 103 with 0x02 gives 25 * 5 = 125.
  if (gear & 0x08)
    b = uint16_t(QvFormulaDivOf(w, b, 2) * 3);
  else if (gear & 0x02)
    b = uint16_t(QvFormulaDivOf(w, b, 4) * 5);
  const uint8_t u = QvFormulaRec(w, attacker, 0x1E);
  // This and the next status each take the base to eight tenths, and both may apply: 100 goes to
  // 80 and then 64.
  if (u & 0x40) {
    QvFormulaMul(w, b, 8);
    b = QvFormulaDiv(w, 10);
  }
  if (u & 0x20) {
    QvFormulaMul(w, b, 8);
    b = QvFormulaDiv(w, 10);
  }
  if (u & 0x04) b = QvFormulaDivOf(w, b, 4);
  if (((gear & 0x0A) || (u & 0x04)) && QvBattleTraceOn())
    fprintf(stderr, "battle-e575 f%d atk=%d +21|26=%02X +1E=%02X: a divide on a leftover $2E, taken as 0\n",
            ctx->frame, attacker, gear, u);
  return b;
}

int32_t QvBattleDefRaw(QvWram* w, int32_t target, int32_t selector) {
  if (!w || !Valid(target)) return 0;
  if (selector == 0x3E) return QvFormulaRec(w, target, 0x3E);
  // Two and a half times the stat, which can pass 255: 120 gives 300. QvBattleDefStatus does the
  // limiting.
  if (selector == 0x3C) {
    QvFormulaMul(w, QvFormulaRec(w, target, 0x3C), 5);
    return QvFormulaDiv(w, 2);
  }
  // Any other selector is itself the defence value, not an offset into the record.
  return selector & 0xFF;
}

// The low byte of d times k / 20.
static uint16_t Twentieths(QvWram* w, uint16_t d, uint32_t k) {
  // A defence above 255 loses its high byte here: 300 counts as 44, and 16 twentieths of that are
  // 35.
  QvFormulaMul(w, d & 0xFF, k);
  return QvFormulaDiv(w, 20);
}

int32_t QvBattleDefStatus(QvWram* w, int32_t target, int32_t selector) {
  if (!w || !Valid(target)) return 0;
  uint16_t d = uint16_t(QvBattleDefRaw(w, target, selector));
  const uint8_t u = QvFormulaRec(w, target, 0x1E);
  // 0x82 takes the defence to 16 twentieths and shuts out the others. Otherwise each of the three
  // tests takes 18 twentieths of what is left: 100 goes to 90, 81 and 72.
  if (u & 0x82) {
    d = Twentieths(w, d, 16);
  } else {
    if (u & 0x40) d = Twentieths(w, d, 18);
    if (u & 0x05) d = Twentieths(w, d, 18);
    if (u & 0x20) d = Twentieths(w, d, 18);
  }
  const uint8_t n = Rd(w, 0xAE4E) & 0x03;
  // Keeps n quarters of the defence, so 2 halves it. An n of 0 means the full defence, not none.
  if (n) {
    QvFormulaMul(w, n, d & 0xFF);
    d = QvFormulaDiv(w, 4);
  }
  return d > 255 ? 255 : d;
}

int32_t QvBattleDmgStore(QvWram* w, int32_t value) {
  uint16_t v = uint16_t(value);
  // A hit is worth at least 1. The test comes after the cut to 16 bits, so a value of 65536 also
  // ends as 1.
  if (v == 0) v = 1;
  if (w) QvBattleWr16(w, 0xAD89, v);
  return v;
}

int32_t QvBattleDmgCombine(QvBattleContext* ctx, int32_t target, int32_t base, int32_t defence, int32_t bonus) {
  if (!ctx || !ctx->wram || !Valid(target)) return QvBattleDmgStore(nullptr, 0);
  QvWram* w = ctx->wram;
  const uint32_t at = QvBattleCmbOffset(target) + 0x1E;
  // The status bits that a hit ends are cleared here whether or not QvBattleWake ran before.
  Wr(w, at, Rd(w, at) & ~0x06);
  // Defence works as a share of 256: a base of 200 against 64 gives 200 * 192 / 256 = 150, before
  // the bonus. Even 255 lets one part in 256 through, so the result cannot go negative.
  QvFormulaMul(w, uint16_t(256 - (defence & 0xFF)), uint16_t(base));
  const uint16_t s = QvFormulaDiv(w, 256);
  return QvBattleDmgStore(w, uint16_t(s + (bonus & 0xFF)));
}

// The dying marks of a target the amount fells.
static void MarkDying(QvWram* w, int32_t target) {
  const uint32_t t = uint32_t(target);
  if (target < 3) {
    // A run flag of 0 keeps QvBattleAtbRearm from starting the fallen combatant's gauge again.
    Wr(w, 0xB03A + t, 0);
    for (uint32_t i = 0; i < 8; i++)
      if (Rd(w, 0x5E15 + i) == t) Wr(w, 0xB242 + i, 0xFF);
  } else {
    Wr(w, 0xAEB2, 1);
    Wr(w, 0xAEB0 + t, 1);
    Wr(w, 0x5E0A + t, 0);
    Wr(w, 0xB03A + t, 0);
  }
  Wr(w, 0xAECB, 1);
}

// Puts the amount through the extra effects, the guard and the cap in that order, then books it as
// damage or healing. Healing returns the amount as a negative number. booked stays 0 when nothing
// was entered, which a returned 0 alone would not explain.
int32_t QvBattleDmgApply(QvBattleContext* ctx, int32_t attacker, int32_t target, int32_t amount, int32_t* booked) {
  if (booked) *booked = 0;
  if (!ctx || !ctx->wram || !Valid(attacker) || !Valid(target)) return 0;
  QvWram* w = ctx->wram;
  int32_t a = uint16_t(amount);
  const uint8_t own = Rd(w, 0xB2CC);
  // The attack's own effect id is parked in $AE78 because the weapon's id takes its place in $B2CC
  // for the second call. It is put back afterwards.
  Wr(w, 0xAE78, own);
  if (own) a = QvBattleExtraFx(ctx, own, Rd(w, 0xB190), target, a);
  if (Rd(w, 0xAE4E) & 0x80) {
    const uint8_t weapon = QvFormulaRec(w, attacker, 0x46);
    Wr(w, 0xB2CC, weapon);
    // The weapon's effect needs both bit 7 of $AE4E from the attack and bit 0 of +0x47 from the
    // attacker.
    if (QvFormulaRec(w, attacker, 0x47) & 0x01) a = QvBattleExtraFx(ctx, weapon, Rd(w, 0xB190), target, a);
  }
  Wr(w, 0xB2CC, Rd(w, 0xAE78));
  // Guard: a shield or guard bit takes three tenths, the tens rounded down first.
  const uint8_t gear = QvFormulaRec(w, target, 0x26) | QvFormulaRec(w, target, 0x21);
  const uint8_t exempt = Rd(w, 0xAE4D);
  // Each guard bit has its own exemption in $AE4D: 0x40 cancels gear bit 0x04, and 0x80 cancels
  // gear bit 0x40. Both bits together still reduce only once. An amount of 259 becomes 25 * 7 =
  // 175.
  if (!(Rd(w, 0xB1FC) & 0x01) && ((!(exempt & 0x40) && (gear & 0x04)) || (!(exempt & 0x80) && (gear & 0x40))))
    a = uint16_t(QvFormulaDivOf(w, uint16_t(a), 10) * 7);
  if (a > 9999) a = 9999;
  if (Rd(w, 0xB1FC) & 0x40) {  // the hit heals
    QvBattlePopupSet(w, target, a, 0x80);
    QvBattleDmgEntrySet(w, target, a, 1);
    // The heal bit is used up by this hit, so the next one does damage unless the bit is set
    // again.
    Wr(w, 0xB1FC, Rd(w, 0xB1FC) & ~0x40);
    QvBattleWr16(w, 0xAE7B, uint16_t(QvBattleRd16(w, 0xAE7B) + a));
    if (booked) *booked = 1;
    return -a;
  }
  const uint16_t hp = QvFormulaHp(w, target);
  // A target already at 0 gets no popup, no entry and no second dying mark.
  if (hp == 0) return 0;
  QvBattlePopupSet(w, target, a, 0);
  // An amount equal to the HP also fells the target.
  if (a >= hp) MarkDying(w, target);
  QvBattleDmgEntrySet(w, target, a, 3);
  QvBattleWr16(w, 0xAE7B, uint16_t(QvBattleRd16(w, 0xAE7B) + a));
  if (booked) *booked = 1;
  return a;
}

// f(m) = (52 m - m / 4 - m / 2) / 256, low byte: about a fifth of m.
static uint8_t Fifth(QvWram* w, uint8_t m) {
  // For m = 100 this is 5200 - 25 - 50 = 5125, and 5125 / 256 is 20.
  const uint16_t p = QvFormulaMul(w, m, 52);
  return uint8_t(uint16_t(p - m / 4 - m / 2) >> 8);
}

// A miss or a class miss: nothing booked but the miss.
static int32_t Missed(QvBattleContext* ctx, int32_t target, int32_t kind) {
  QvWram* w = ctx->wram;
  ctx->attackMissed = 1;
  QvBattleMissMark(ctx, target, Rd(w, 0xAEF1), kind);
  // 0x80 marks a miss, where a hit writes 0 in the same place. In both cases it is written before
  // the target's descriptor is set.
  Wr(w, 0xB200, 0x80);
  QvBattleTargetDescSet(w, target);
  return 0;
}

// Works through one attack in a fixed order: misses, base, waking, statuses and defence, bonus,
// booking, status roll. The random draws share one generator, so moving or adding a draw changes
// the later ones. Returns the damage, a negative amount for healing, or 0 for a miss.
int32_t QvBattleAttackFormula(QvBattleContext* ctx, int32_t attacker, int32_t target) {
  if (!ctx || !ctx->wram || !Valid(attacker) || !Valid(target)) return 0;
  QvWram* w = ctx->wram;
  const Rom rom = RomGet();
  const int party = attacker < 3;
  Wr(w, 0xB18B, uint8_t(attacker));
  QvBattleOffsetSet(w, attacker, 0xB1F4);
  Wr(w, 0xB1FD, uint8_t(target));
  QvBattleOffsetSet(w, target, 0xB1F6);
  const int cls = EnemyClass(w);
  int32_t type = Rd(w, 0xAEEB);
  int ported = 0;
  if (!party) {
    // For an enemy attack, this decides whether the damage goes through the attack and defence
    // status steps further down.
    ported = type == 0 || type == 3 || type == 4 || type >= 9;
    if (Rd(w, 0xB2C8) == 0xFF) ported = 0;
    if (cls == 2 && !ported) {
      if (QvBattleTraceOn())
        fprintf(stderr, "battle-formula f%d atk=%d class2 act=%02X type=%d NOT PORTED -> 1\n", ctx->frame, attacker,
                Rd(w, 0xB18C), type);
      QvBattleWr16(w, 0xB328 + 4u * uint32_t(target), 1);
      ctx->attackMissed = 0;
      return 1;
    }
  }
  const uint8_t flags = Rd(w, 0xAE4D);
  // Only enemies can be missed by class, when their +0x19 byte shares a bit with the effect's
  // mask. It is tested before the roll, so a class miss uses no random draw.
  if (!(flags & 0x10) && target > 2 && (QvFormulaRec(w, target, 0x19) & Rd(w, 0xAEF0))) return Missed(ctx, target, 1);
  if (!(flags & 0x20) && !QvBattleHitRoll(ctx, attacker, target)) return Missed(ctx, target, 0);

  ctx->attackMissed = 0;
  int32_t base = 0, bonus = 0, woke = -1, record = kDefaultRecord;
  const uint8_t pw = QvFormulaRec(w, attacker, 0x36), hit = QvFormulaRec(w, attacker, 0x3A);
  const uint8_t level = QvFormulaRec(w, attacker, 0x12), magic = QvFormulaRec(w, attacker, 0x3D);
  if (party) {
    record = PartyRecord(w, rom, attacker);
    type = rom.bytes ? rom.At(kPartyEffects + 12 * record + 5) : 1;
    const uint8_t pow = rom.bytes ? rom.At(kPartyEffects + 12 * record + 9) : 8;
    const uint8_t wep = QvFormulaRec(w, attacker, 0x43);
    if (type == 2) {
      // With hit 10, weapon 20 and power 9: 30 * 8 = 240, times 9 is 2160, and a division by 18
      // gives 120.
      QvFormulaMul(w, QvFormulaMul(w, hit + wep, 8), pow);
      base = QvFormulaDiv(w, 18);
    } else if (type == 5) {
      // With level 20, +0x36 at 10 and power 10: 400 / 5 = 80, plus 160 is 240, times 10 and
      // divided by 20 gives 120.
      QvFormulaMul(w, level, level);
      const uint16_t sq = QvFormulaDiv(w, 5);
      QvFormulaMul(w, uint16_t(sq + QvFormulaMul(w, pw, 16)), pow);
      base = QvFormulaDiv(w, 20);
    } else {
      // With weapon 12, +0x36 at 10 and power 9: 60 + 120 = 180, times 9 and divided by 18 gives
      // 90.
      const uint16_t sum = uint16_t(QvFormulaMul(w, wep, 5) + QvFormulaMul(w, pw, 12));
      QvFormulaMul(w, sum, pow);
      base = QvFormulaDiv(w, 18);
    }
    woke = QvBattleWake(ctx, target);
    if (QvBattleTraceOn())
      fprintf(stderr, "atkform f%d seat=%d cid=%02X rec=%02X type=%d pow=%d pw=%d hit=%d wep=%d base=%d\n",
              ctx->frame, attacker, Rd(w, 0xAEFF + uint32_t(attacker)), record, type, pow, pw, hit, wep, base);
  } else if (type == 3) {
    const uint8_t vigour = QvFormulaRec(w, attacker, 0x39);
    QvFormulaMul(w, QvFormulaMul(w, level + vigour, Rd(w, 0xAEEF)), 12);
    base = QvFormulaDiv(w, 15);
    // 77 / 256 is about three tenths, so a stat of 100 allows a bonus of up to 30.
    bonus = Rand(w, rom, QvFormulaMul(w, vigour, 77) >> 8);
  } else if (type == 4) {
    woke = QvBattleWake(ctx, target);
    // With power 9 and magic 40, 360 doubled is 720, and a division by 18 gives 40.
    QvFormulaMul(w, QvFormulaMul(w, Rd(w, 0xAEEF), magic), 2);
    base = QvFormulaDiv(w, 18);
    bonus = Rand(w, rom, Fifth(w, magic) + 1);
  } else if (ported) {
    woke = QvBattleWake(ctx, target);
    const uint8_t pick = QvFormulaRec(w, attacker, 0x01);
    // The highest set bit among 7, 6 and 5 of the attacker's byte +0x01 picks the record field
    // that holds the index; with none of them set it is +0x42.
    const uint32_t k = (pick & 0x80) ? 0x3F : (pick & 0x40) ? 0x40 : (pick & 0x20) ? 0x41 : 0x42;
    // No battle code sets $B1F8: it is taken as the start-up left it.
    const uint16_t extra = QvBattleRd16(w, 0xB1F8);
    if (!b1f8Said && QvBattleTraceOn()) {
      b1f8Said = 1;
      fprintf(stderr, "battle-b1f8 f%d atk=%d B1F8=%04X (taken as the start-up left it)\n", ctx->frame, attacker,
              extra);
    }
    const uint16_t index = uint16_t(QvBattleRd16(w, QvBattleCmbOffset(attacker) + k) + extra);
    QvFormulaMul(w, Rd(w, 0x5E70 + uint32_t(index)), Rd(w, 0xAEEF));
    base = QvFormulaDiv(w, 18);
    bonus = Rand(w, rom, QvFormulaMul(w, pw, 77) >> 8);
  } else {
    if (QvBattleTraceOn())
      fprintf(stderr, "battle-formula f%d atk=%d class1 act=%02X type=%d NOT PORTED -> the type-4 sum\n", ctx->frame,
              attacker, Rd(w, 0xB18C), type);
    const uint8_t id = EnemyAttackId(w, attacker, cls);
    const uint8_t b = rom.bytes ? rom.At(kEnemyAttacks[cls - 1] + 11 * id + 4) : 0xFF;
    const uint8_t q = (!rom.bytes || (b & 0x80)) ? 18 : rom.At(kEnemyEffects[cls - 1] + 12 * b + 9);
    QvFormulaMul(w, QvFormulaMul(w, magic, q), 2);
    base = QvFormulaDiv(w, 18);
  }

  int32_t defence, amount;
  if (!party && !ported) {
    defence = QvFormulaRec(w, target, 0x3E);
    QvFormulaMul(w, uint16_t(256 - defence), uint16_t(base));
    base = QvFormulaDiv(w, 256);
    bonus = Rand(w, rom, Fifth(w, magic) + 1);
    const int32_t sum = bonus + base;
    amount = QvBattleDmgStore(w, sum > 0 ? sum : 0);
  } else {
    const int32_t selector =
        party ? (rom.bytes ? rom.At(kPartyEffects + 12 * record + 6) : 0x3E) : Rd(w, 0xAEEC);
    // The attacker's statuses scale the base before the defence is taken off, and the bonus is
    // drawn last, so neither of them scales it.
    base = QvBattleAtkStatus(ctx, attacker, base);
    defence = QvBattleDefStatus(w, target, selector);
    if (party) {
      // The bonus limit follows the stat that made the base: about three tenths of the hit stat
      // for type 2, a third of the level for type 5, and a third of +0x36 for the rest.
      if (type == 2)
        bonus = Rand(w, rom, QvFormulaMul(w, hit, 77) >> 8);
      else if (type == 5)
        bonus = Rand(w, rom, QvFormulaDivOf(w, level, 3));
      else
        bonus = Rand(w, rom, QvFormulaDivOf(w, pw, 3));
    }
    amount = QvBattleDmgCombine(ctx, target, base, defence, bonus);
  }

  int32_t booked = 0;
  const int32_t result = QvBattleDmgApply(ctx, attacker, target, amount, &booked);
  if (woke >= 0 && (woke & 0x06) && !wakeSaid && QvBattleTraceOn()) {
    wakeSaid = 1;
    fprintf(stderr, "battle-status-wake f%d tgt%d +0x1E %02X->%02X (dmg%d hit clears sleep/chaos, C1/E63B)\n",
            ctx->frame, target, woke, woke & ~0x06, result);
  }

  // The status roll a hit may bring.
  const uint8_t acc = Rd(w, 0xAEE7), mask = Rd(w, 0xAEE8);
  // The test switch leaves enemy attacks of class 2 alone.
  const int forced = QvEnvOn(&statusTest) && (party || cls != 2);
  const int fire = forced || (Rd(w, 0xAE4D) & 0x04);
  if (fire) {
    // The switch's number serves as the status chance and is held to 0-255, the range of the
    // header byte it replaces.
    long forcedAcc = QvEnvLong(&statusTest, 0);
    forcedAcc = forcedAcc < 0 ? 0 : forcedAcc > 255 ? 255 : forcedAcc;
    QvBattleStatusRoll(ctx, target, forced ? int32_t(forcedAcc) : acc, forced ? 0x04 : mask);
  }
  if (QvBattleTraceOn()) {
    fprintf(stderr, "status-gate AE4D=%02X fire=%d acc=%02X mask=%02X src=%s timed-unported=%d\n", Rd(w, 0xAE4D),
            fire ? 1 : 0, acc, mask, forced ? "forced" : "header", 0);
    fprintf(stderr, "atkdmg f%d seat=%d type=%d base=%d bonus=%d def=%d crit=%d dmg=%d\n", ctx->frame, attacker, type,
            base, bonus, defence, ctx->criticalHit, result);
  }
  Wr(w, 0xB200, 0);
  QvBattleTargetDescSet(w, target);
  return result;
}

// Lets the two once-only trace lines print again as well as having the switch read again.
void QvBattleFormulaTestReset() {
  wakeSaid = 0;
  b1f8Said = 0;
  QvEnvForget(&statusTest);
}
