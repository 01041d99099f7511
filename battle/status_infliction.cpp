// Status infliction, the drain and the charm: what an effect does to its
// target beside the damage.
#include <cstdio>

#include "battle/atb_gauges.h"
#include "battle/attack_formula.h"
#include "battle/battle_arith.h"
#include "battle/battle_random.h"
#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "battle/death_effects.h"
#include "data/rom_image.h"
#include "data/rom_view.h"

namespace {

// The enemy reward records: 7 bytes by enemy id, read only from an image
// that holds all of them.
constexpr int32_t kRewards = 0x0C5E00;
constexpr int32_t kRewardsNeed = 0x0C64FF;
// The extra effects: 3 bytes (routine, argument, spare) by id.
constexpr int32_t kExtraEffects = 0x0C2A05;
// Item bytes: 3 by id (bit 7 of the first: an accessory the seat keeps), and
// the items' names.
constexpr int32_t kItemFlags = 0x0C0888;
constexpr int32_t kItemNames = 0x0C1AF9;

const uint8_t* Rom(int32_t* len) {
  *len = 0;
  const uint8_t* rom = QvRomImageGet(len);
  if (!rom) *len = 0;
  return rom;
}

uint16_t Word(const QvWram* w, uint32_t off) { return QvBattleRd16(w, off); }
void WordSet(QvWram* w, uint32_t off, uint32_t v) { QvBattleWr16(w, off, v & 0xFFFF); }

int32_t Rand(QvWram* w, int32_t max) {
  int32_t len = 0;
  const uint8_t* rom = Rom(&len);
  return QvBattleRand(w, rom, len, max);
}

struct Reward {
  uint16_t xp, gold;
  uint8_t drop, charm, tp;
};

// The reward record of enemy combatant c, 0 without one.
int RewardGet(const QvWram* w, int32_t c, Reward* r) {
  int32_t len = 0;
  const uint8_t* rom = Rom(&len);
  if (!rom || len <= kRewardsNeed || c < 3 || c > 10) return 0;
  const int32_t at = kRewards + 7 * QvBattleRd8(w, QvBattleCmbOffset(c) + 0x00);
  r->xp = uint16_t(QvRomByte(rom, len, at) | QvRomByte(rom, len, at + 1) << 8);
  r->gold = uint16_t(QvRomByte(rom, len, at + 2) | QvRomByte(rom, len, at + 3) << 8);
  r->drop = QvRomByte(rom, len, at + 4);
  r->charm = QvRomByte(rom, len, at + 5);
  r->tp = QvRomByte(rom, len, at + 6);
  return 1;
}

// The inventory: ids at $2400, counts at $2500, 242 slots, 99 at most.
// 0 when the bag has no room for the item.
int InventoryAdd(QvWram* w, uint8_t item) {
  int32_t empty = -1;
  for (uint32_t i = 0; i < 242; i++) {
    const uint8_t id = QvBattleRd8(w, 0x2400 + i);
    if (id == item) {
      const uint8_t n = QvBattleRd8(w, 0x2500 + i);
      if (n > 98) return 0;
      QvBattleWr8(w, 0x2500 + i, n + 1);
      return 1;
    }
    if (id == 0 && empty < 0) empty = int32_t(i);
  }
  if (empty < 0) return 0;
  QvBattleWr8(w, 0x2400 + uint32_t(empty), item);
  QvBattleWr8(w, 0x2500 + uint32_t(empty), 1);
  return 1;
}

int g_fullSaid = 0;

// A charmed item the bag has no room for is lost, as in the game.
void CharmStore(QvBattleContext* ctx, uint8_t item) {
  if (InventoryAdd(ctx->wram, item) || g_fullSaid) return;
  g_fullSaid = 1;
  if (QvBattleTraceOn())
    fprintf(stderr, "charm f%d item%02X lost: the inventory has no room\n", ctx->frame, item);
}

}  // namespace

// The status timers: category, mask bit, timer, start value, running flag.
struct StatusTimer {
  int32_t category;
  uint8_t mask;
  uint16_t timer, start, running;
};
static constexpr StatusTimer kTimers[] = {
    {1, 0x80, 0xAF27, 0xB0D4, 0xAFB6}, {1, 0x40, 0xAF32, 0xB0DF, 0xAFC1},
    {1, 0x20, 0xAF3D, 0xB0EA, 0xAFCC}, {1, 0x10, 0xAF7F, 0xB12C, 0xB00E},
    {3, 0x80, 0xAF48, 0xB0F5, 0xAFD7}, {3, 0x40, 0xAF53, 0xB100, 0xAFE2},
    {4, 0x40, 0xAF5E, 0xB10B, 0xAFED}, {4, 0x20, 0xAF8A, 0xB137, 0xB019},
};

void QvBattleStatusTimerSet(QvWram* w, int32_t c, int32_t category, int32_t mask) {
  if (!w || c < 0 || c > 10) return;
  for (const StatusTimer& t : kTimers) {
    if (t.category != category || !(mask & t.mask)) continue;
    uint8_t v = QvBattleRd8(w, t.start + uint32_t(c));
    // The second timer of category 1 runs longer by the record's +0x37.
    if (t.timer == 0xAF32) v = uint8_t(v + QvBattleRd8(w, QvBattleCmbOffset(c) + 0x37));
    QvBattleWr8(w, t.timer + uint32_t(c), v);
    QvBattleWr8(w, t.running + uint32_t(c), 1);
    return;
  }
}

int32_t QvBattleStatusSet(QvBattleContext* ctx, int32_t c, int32_t category, int32_t mask) {
  if (category == 0xFF) return 0xFF;
  if (!ctx || !ctx->wram || c < 0 || c > 10) return 0;
  QvWram* w = ctx->wram;
  const uint32_t rec = QvBattleCmbOffset(c);
  const uint8_t m = uint8_t(mask);
  auto orIn = [&](uint32_t at) { QvBattleWr8(w, at, QvBattleRd8(w, at) | m); };
  if (category >= 0 && category <= 2) {
    const uint32_t k = uint32_t(category);
    if (QvBattleRd8(w, rec + 0x22 + k) & m) {
      if (category != 1) return 0;
      QvBattleWr8(w, 0x0040, 0x80);  // resisted
      return 0x80;
    }
    orIn(rec + 0x1D + k);
    QvBattleStatusTimerSet(w, c, category, mask);
    // The two statuses exclude each other unless the equipment bit keeps both.
    const uint8_t u = QvBattleRd8(w, rec + 0x1E);
    if ((u & 0x20) && !(QvBattleRd8(w, rec + 0x25) & 0x80))
      QvBattleWr8(w, rec + 0x20, QvBattleRd8(w, rec + 0x20) & 0x7F);
    else
      QvBattleWr8(w, rec + 0x1E, u & ~0x20u);
    return 0;
  }
  switch (category) {
    case 3:
      if (m & 0x80) QvBattleWr8(w, rec + 0x1E, QvBattleRd8(w, rec + 0x1E) & ~0x20u);
      orIn(rec + 0x20);
      QvBattleStatusTimerSet(w, c, 3, mask);
      break;
    case 4:
      orIn(rec + 0x21);
      QvBattleStatusTimerSet(w, c, 4, mask);
      break;
    case 5:
      orIn(rec + 0x22);
      break;
    default:
      break;
  }
  return 0;
}

void QvBattleStatusRoll(QvBattleContext* ctx, int32_t target, int32_t accuracy, int32_t mask) {
  if (!ctx || !ctx->wram || target < 0 || target > 10) return;
  QvWram* w = ctx->wram;
  const uint32_t rec = QvBattleCmbOffset(target);
  const int32_t roll = Rand(w, 99);
  const uint8_t imm = QvBattleRd8(w, rec + 0x23);
  const int landed = accuracy >= roll;
  if (landed) QvBattleStatusSet(ctx, target, 1, mask);
  if (QvBattleTraceOn())
    fprintf(stderr, "battle-status tgt%d cat%d mask%02X roll=%d acc=%d imm=%02X landed=%d blocked=%d +0x1E=%02X\n",
            target, 1, mask & 0xFF, roll, accuracy, imm, landed, (imm & mask) ? 1 : 0, QvBattleRd8(w, rec + 0x1E));
}

// The drain of HP or MP by the effect's percentage ($18).
void QvBattleDrain(QvBattleContext* ctx, int32_t kind) {
  if (!ctx || !ctx->wram || (kind != 3 && kind != 7)) return;
  QvWram* w = ctx->wram;
  const int32_t a = QvBattleRd8(w, 0xB18B), t = QvBattleRd8(w, 0xB1FD);
  const uint16_t tbo = Word(w, 0xB1F6);
  const uint8_t b1b = QvBattleRd8(w, 0x001B), pct = QvBattleRd8(w, 0x0018);
  QvBattleWr8(w, 0x001A, uint32_t(kind));
  const uint16_t statAt = uint16_t(b1b * 256 + kind + 0x5E2F + tbo);
  const uint16_t s = Word(w, statAt);
  // q1 = s x pct / 20, q2 = q1 / 10, through the game's helpers.
  WordSet(w, 0x28, s);
  WordSet(w, 0x2A, pct);
  QvBattleMul16(w, 0);
  WordSet(w, 0x28, Word(w, 0x2C));
  WordSet(w, 0x2A, 20);
  QvBattleDiv32(w, 0);
  const uint16_t q1 = Word(w, 0x2C);
  WordSet(w, 0x30, q1);
  WordSet(w, 0x28, q1);
  WordSet(w, 0x2E, 0);
  WordSet(w, 0x2A, 10);
  QvBattleDiv32(w, 0);
  const uint16_t q2 = Word(w, 0x2C);
  uint16_t amount = uint16_t(q1 + Rand(w, int32_t((q2 + 3) & 0xFF) - 1));
  if (amount == 0) amount = 1;
  const uint32_t trec = QvBattleCmbOffset(t > 10 ? 0 : t);
  const int hp = kind == 3;
  const uint8_t flags = hp ? 0x80 : 0xC0;
  QvBattleWr8(w, 0xB202, flags);
  // Never more than the target has.
  const uint16_t has = Word(w, trec + (hp ? 0x03 : 0x07));
  if (t <= 10 && amount > has) amount = has;
  WordSet(w, 0x0000, amount);
  QvBattleDmgEntrySet(w, a, amount, hp ? 1 : 2);
  QvBattlePopupSet(w, a, amount, flags);
  QvBattleDmgEntrySet(w, t, amount, hp ? 3 : 4);
  QvBattlePopupSet(w, t, amount, hp ? 0x00 : 0x40);
  WordSet(w, 0xAD89, amount);
  if (t <= 10) QvBattleWake(ctx, t);
  if (QvBattleTraceOn()) {
    fprintf(stderr, "drain f%d kind %d stat $%04X=%d x%d -> %d (tbo %04X $1B %02X)\n", ctx->frame, kind, statAt, s,
            pct, amount, tbo, b1b);
    fprintf(stderr, "drainfx f%d atk=%d tgt=%d %s %d ($1B=%02X)\n", ctx->frame, a, t, hp ? "HP" : "MP", amount, b1b);
  }
}

// The item a charm takes from enemy t (charm item first when pick), 0 when
// none is left; marks it taken.
static uint8_t CharmPick(QvBattleContext* ctx, int32_t t, const Reward& r, int pick) {
  uint8_t& taken = ctx->charmTaken[t];
  if (pick && r.charm && !(taken & 1)) {
    taken |= 1;
    return r.charm;
  }
  if (r.drop && !(taken & 2)) {
    taken |= 2;
    return r.drop;
  }
  return 0;
}

int32_t QvBattleCharmTech(QvBattleContext* ctx, int32_t caster, int32_t target, int32_t chance) {
  if (!ctx || !ctx->wram) return 0xFF;
  QvWram* w = ctx->wram;
  int32_t len = 0;
  const uint8_t* rom = Rom(&len);
  QvBattleWr8(w, 0xB3BF, 0);
  uint8_t a = uint8_t(chance);
  // The accessory 0xA5 triples the chance (as a byte).
  if (caster >= 0 && caster <= 10 && QvBattleRd8(w, QvBattleCmbOffset(caster) + 0x2A) == 0xA5) a = uint8_t(3 * a);
  const int32_t roll = Rand(w, 99);
  if (a < roll) {
    QvBattleWr8(w, 0xB3BF, 0xFE);
    return 0xFE;
  }
  // The action's extra effect 12 gives a second chance at the charm item.
  int pick = 0;
  const int32_t x = 3 * QvBattleRd8(w, 0xB2CC);
  if (QvRomByte(rom, len, kExtraEffects + x) == 12) pick = Rand(w, 99) < QvRomByte(rom, len, kExtraEffects + x + 1);
  Reward r{};
  if (target < 3 || target > 10 || !RewardGet(w, target, &r)) return 0xFF;
  const uint8_t i = CharmPick(ctx, target, r, pick);
  if (!i) return 0xFF;
  QvBattleWr8(w, 0xB3BF, QvBattleRd8(w, 0xB3BF) + 1);
  QvBattleWr8(w, 0x0006, i);
  const uint8_t f = QvRomByte(rom, len, kItemFlags + 3 * i);
  if (i >= 188 && (f & 0x80)) {
    // An accessory the acting seat keeps for the battle.
    const uint32_t at = 0xA0B8 + 8u * QvBattleRd8(w, 0xB18B);
    QvBattleWr8(w, at + 0, i);
    QvBattleWr8(w, at + 1, QvRomByte(rom, len, kItemNames + i));
    QvBattleWr8(w, at + 2, f & 0x7F);
    QvBattleWr8(w, at + 3, 1);
    QvBattleWr8(w, 0xB3BF, QvBattleRd8(w, 0xB3BF) | 0x02);
  } else {
    CharmStore(ctx, i);
  }
  QvBattleWr8(w, 0xAF23, 0);
  if (QvBattleTraceOn())
    fprintf(stderr, "techfx charm atk%d tgt%d roll=%d<=%d pick=%d item%02X B3BF=%02X\n", caster, target, roll, a, pick, i,
            QvBattleRd8(w, 0xB3BF));
  return 0;
}

int32_t QvBattleCharmTry(QvBattleContext* ctx, int32_t attacker, int32_t target, int32_t chance) {
  if (!ctx || !ctx->wram) return 0xFF;
  QvWram* w = ctx->wram;
  QvBattleWr8(w, 0xB3BF, 0);
  int32_t a = chance;
  if (attacker >= 0 && attacker <= 10 && QvBattleRd8(w, QvBattleCmbOffset(attacker) + 0x2A) == 0xA5) a = 3 * a;
  const int32_t roll = Rand(w, 99);
  uint8_t i = 0;
  Reward r{};
  if (a < roll) {
    QvBattleWr8(w, 0xB3BF, 0xFE);
  } else if (target < 3 || target > 10 || !RewardGet(w, target, &r) || !(i = CharmPick(ctx, target, r, 1))) {
    QvBattleWr8(w, 0xB3BF, 0xFF);
  } else {
    QvBattleWr8(w, 0xB3BF, 1);
    QvBattleWr8(w, 0x0006, i);
    CharmStore(ctx, i);
  }
  const uint8_t b3bf = QvBattleRd8(w, 0xB3BF);
  if (QvBattleTraceOn()) {
    const int32_t eid = target >= 3 && target <= 10 ? QvBattleRd8(w, QvBattleCmbOffset(target)) : -1;
    fprintf(stderr, "battle-charm atk%d tgt%d eid%02X roll=%d<=%d item%02X B3BF=%02X\n", attacker, target, eid & 0xFF,
            roll, a, i, b3bf);
  }
  return b3bf;
}

void QvBattleCharmTestReset() { g_fullSaid = 0; }
