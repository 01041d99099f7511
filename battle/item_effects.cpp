// The item runner: an item's heal, cure or status on each of its targets,
// and the "itemfx" line of a target after the item.
#include <cstdio>

#include "battle/attack_formula.h"
#include "battle/battle_rom_tables.h"
#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "battle/death_effects.h"
#include "battle/tech_effects.h"

// The first item with an effect record at 0x0C05CC.
static constexpr int32_t kFirstEffectItem = 189;

// Returns the result of targets[0] alone; the other targets' results are left in the context
// arrays. An empty target list is replaced by the single target passed in.
int32_t QvBattleItemFx(QvBattleContext* ctx, int32_t target, int32_t item) {
  if (!ctx) return 0;
  int32_t n = ctx->targetCount;
  if (n <= 0) {
    n = 1;
    ctx->targetCount = 1;
    ctx->targets[0] = target;
  } else if (n > 8) {
    // Only the local count is capped, to fit the eight-entry result arrays; ctx->targetCount keeps
    // its value.
    n = 8;
  }
  // Cleared before the checks below, so a rejected item leaves zeros and not the previous action's
  // results.
  for (int32_t i = 0; i < 8; i++) {
    ctx->targetDamage[i] = 0;
    ctx->targetMpHeal[i] = 0;
    ctx->targetHit[i] = 0;
  }
  ctx->itemMpTotal = 0;
  ctx->itemMpOnly = 0;
  QvBattleRomView v;
  if (!ctx->wram || !QvBattleRomViewGet(&v) || item < kFirstEffectItem || item > 0xFF || target < 0 || target > 10)
    return 0;
  // Four bytes an item, counted from 188: item 189 reads 0x0C05D0 to 0x0C05D3.
  const int32_t rec = 0x0C05CC + 4 * (item - 188);
  // An image too short for the record books nothing rather than reading
  // past its end.
  if (!QvBattleRomHolds(v, rec, 4)) return 0;
  QvWram* w = ctx->wram;
  const uint8_t b0 = QvBattleRomAt8(v, rec), b1 = QvBattleRomAt8(v, rec + 1);
  const uint8_t b2 = QvBattleRomAt8(v, rec + 2), b3 = QvBattleRomAt8(v, rec + 3);
  QvBattleWr8(w, 0xB18C, uint32_t(item - 188));
  for (int32_t i = 0; i < n; i++) QvBattleWr8(w, 0xAD8E + uint32_t(i), uint32_t(ctx->targets[i]));
  QvBattleWr8(w, 0xAD8D, uint32_t(n));
  QvBattleAtkOffsetSet(w);
  // Counts down through $AD8D, so three targets fill result places 2, 1, then 0.
  for (uint8_t left; (left = QvBattleRd8(w, 0xAD8D)) != 0;) {
    const int32_t pos = left - 1;
    const int32_t t = QvBattleTargetNext(w);
    int32_t hp = 0, mp = 0;
    // The first matching bit wins, in the order 0x80, 0x04, 0x40. A cure also heals when b3 has
    // bit 0x40.
    if (b0 & 0x80) {
      QvBattleHeal(ctx, t, b3 & 0x3F, b2 & 0x0F, b1, &hp, &mp);
    } else if (b0 & 0x04) {
      QvBattleStatusCure(ctx, t, b3);
      if (b3 & 0x40) QvBattleHeal(ctx, t, b3 & 0x3F, b2 & 0x0F, b1, &hp, &mp);
    } else if (b0 & 0x40) {
      QvBattleStatusSet(ctx, t, b1, b2);
      QvBattleWr8(w, 0xB200, 0);
    }
    QvBattleTargetDescSet(w, t);
    ctx->targetDamage[pos] = hp;
    ctx->targetMpHeal[pos] = mp;
    ctx->targetHit[pos] = 1;
    // Written from the local copy and only after the effect, so the count still includes the
    // current target while the calls above run.
    QvBattleWr8(w, 0xAD8D, left - 1u);
  }
  QvBattleWr8(w, 0xB200, 0);
  // MP alone comes back negative: 0 HP and 30 MP return -30. With 50 HP and 10 MP the result is
  // 50, and the 10 goes to itemMpTotal.
  if (ctx->targetDamage[0] == 0 && ctx->targetMpHeal[0] != 0) {
    ctx->itemMpOnly = 1;
    return -ctx->targetMpHeal[0];
  }
  if (ctx->targetDamage[0] != 0) {
    ctx->itemMpOnly = 0;
    ctx->itemMpTotal = ctx->targetMpHeal[0];
    return ctx->targetDamage[0];
  }
  return 0;
}

// Reads the record as it stands at the call, so it must run after the item is applied; dead is bit
// 7 of the byte at +0x1D.
void QvBattleItemTrace(QvBattleContext* ctx, int32_t target, int32_t item) {
  if (!ctx || !ctx->wram || target < 0 || target > 10 || !QvBattleTraceOn()) return;
  const QvWram* w = ctx->wram;
  const uint32_t rec = QvBattleCmbOffset(target);
  const uint8_t s1d = QvBattleRd8(w, rec + 0x1D);
  fprintf(stderr, "itemfx f%d id=%02X tgt=%d curHP=%d/%d curMP=%d/%d st=%02X/%02X/%02X dead=%d\n", ctx->frame,
          unsigned(item & 0xFF), target, QvBattleRd16(w, rec + 0x03), QvBattleRd16(w, rec + 0x05),
          QvBattleRd16(w, rec + 0x07), QvBattleRd16(w, rec + 0x09), s1d, QvBattleRd8(w, rec + 0x1E),
          QvBattleRd8(w, rec + 0x1F), s1d >> 7);
}
