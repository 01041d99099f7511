// A combatant's fall and an enemy's death: the HP loss with its marks and
// rewards, the death scan and routine, the dissolve and the death effect,
// the early-death scan that holds the counterattacks back, and the hit
// reactions.
#include "battle/death_effects.h"

#include <cstdio>
#include <cstring>

#include "battle/action_runner.h"
#include "battle/battle_input.h"
#include "battle/battle_module.h"
#include "battle/battle_msgbox.h"
#include "battle/battle_results.h"
#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "battle/combatant_movement.h"
#include "battle/counterattacks.h"
#include "battle/effect_programs.h"
#include "battle/effect_staging.h"
#include "battle/end_paths.h"
#include "battle/enemy_deaths.h"
#include "battle/object_sheet_hook.h"
#include "data/rom_image.h"
#include "data/rom_view.h"
#include "data/table_registry.h"

// Indexed by combatant. The HP loss sets the byte at once for an enemy that stays standing or is
// cleared; one that is to dissolve is queued in deathSpecial instead and settled later by the
// scan.
uint8_t qvBattleFelled[11];

namespace {

constexpr int32_t kRewards = 0x0C5E00;
// Records are 7 bytes, so id 255 ends at 0x0C5E00 + 7 * 255 + 6 = 0x0C64FF; in a longer image no
// id can read past the end.
constexpr int32_t kRewardsNeed = 0x0C64FF;
// The dissolve's lead-in in steps.
constexpr int32_t kLeadIn = 0x0D00C0;
// The dissolve rates: a word by the slot's graphics kind.
constexpr int32_t kFadeRates = 0x0EF156;
constexpr int32_t kFadeRatesNeed = 0x0EF166;
// The enemies' AI script pointers (bank CC) by id.
constexpr int32_t kAiScripts = 0x0C8B08;

// The early-death snapshot: the slots whose death waits for the scan and the
// counter state as it stood when they were marked.
struct EarlyDeath {
  // Set from the marking until no flagged slot is still queued; meanwhile the scan passes over
  // unflagged slots.
  int32_t active;
  uint8_t flags[8];
  int32_t saved;
  int32_t state[8], attacker[8], order[8], delay[8];
  // Stays set until a scan gets through the slots without starting a routine, then lets the battle
  // loop go on once.
  int32_t resume;
};
EarlyDeath g_early{};
// A dissolve step was taken this frame (the death step shows the message again).
int32_t g_stepTaken = 0;

const uint8_t* Rom(int32_t* len) {
  *len = 0;
  const uint8_t* rom = QvRomImageGet(len);
  if (!rom) *len = 0;
  return rom;
}

void PresentClear(QvWram* w, int32_t slot) { QvBattleWr8(w, 0x96F8 + uint32_t(slot), 0); }

// The enemy's stage-entry byte 7 (bit 6: the body stays on the field).
uint8_t StageByte7(const QvWram* w, int32_t slot) { return QvBattleRd8(w, 0x29C6 + 12 * uint32_t(slot)); }

void Stands(QvBattleContext* ctx, int32_t slot) {
  ctx->enemyStanding[slot] = 1;
  ctx->enemyStandingSince[slot] = QvBattleAnimClock(ctx);
}

// 1 when enemy c's AI script carries a counter section: the byte after the
// script's first 0xFF (searched over at most 8192 bytes) is 0x20.
int CounterSection(const QvWram* w, int32_t c) {
  int32_t len = 0;
  const uint8_t* rom = Rom(&len);
  if (!rom) return 0;
  const int32_t id = QvBattleRd8(w, 0xAF0A + uint32_t(c));
  const int32_t p = kAiScripts + 2 * id;
  // The two bytes are a little-endian address within the bank: 34 12 gives image offset 0x0C1234.
  const int32_t at = ((QvRomByte(rom, len, p) | QvRomByte(rom, len, p + 1) << 8) & 0xFFFF) | 0x0C0000;
  for (int32_t i = 0; i < 8192 && at + i < len; i++)
    if (QvRomByte(rom, len, at + i) == 0xFF) return QvRomByte(rom, len, at + i + 1) == 0x20;
  return 0;
}

}  // namespace

// The scan drops both flags before it calls QvBattleCounterStep, so the restored counters no
// longer meet the hold.
int32_t QvBattleEarlyDeathHolds() { return g_early.active && g_early.saved ? 1 : 0; }

// The snapshot is file-wide, not part of the context, so an unfinished mark would otherwise carry
// over into the next battle. qvBattleFelled is left alone here.
void QvBattleDeathEffectsReset() {
  g_early = EarlyDeath{};
  g_stepTaken = 0;
  QvBattleDeathSfxReset();
}

int32_t QvBattleReactBusy(const QvBattleContext* ctx) {
  if (!ctx) return 0;
  if (ctx->counterAction || ctx->counterSlot >= 0 || ctx->counterMsgTimer > 0) return 1;
  for (int32_t s : ctx->counterState)
    if (s > 0) return 1;
  return 0;
}

// A negative amount heals, capped at the maximum: HP 90 of 100 with amount -30 gives 120 and is
// stored as 100. At 0 or below a party member (0-2) just gets HP 0 and bit 7 of +0x1D, while an
// enemy also books its rewards and has its fate chosen.
int32_t QvBattleHpLoss(QvBattleContext* ctx, int32_t c, int32_t amount) {
  if (!ctx || !ctx->wram || c < 0 || c > 10) return 0;
  QvWram* w = ctx->wram;
  const uint32_t rec = QvBattleCmbOffset(c), u = uint32_t(c);
  const int32_t h = int32_t(QvBattleRd16(w, rec + 0x03)) - amount;
  if (h > 0) {
    const int32_t max = QvBattleRd16(w, rec + 0x05);
    QvBattleWr16(w, rec + 0x03, uint32_t(h < max ? h : max));
    return int32_t(rec + 0x03);
  }
  // Has to be read before the HP word is zeroed below, or the HP half of the test would hold for
  // any killing hit.
  const int fallen = QvBattleRd16(w, rec + 0x03) == 0 && QvBattleRd8(w, 0xAEFF + u) == 0xFF;
  QvBattleWr8(w, rec + 0x1D, QvBattleRd8(w, rec + 0x1D) | 0x80);
  QvBattleWr16(w, rec + 0x03, 0);
  if (c < 3) return int32_t(rec + 0x03);
  // An enemy that fell already is not booked again: a second hit would pay
  // its rewards twice and start its death over.
  if (fallen) return int32_t(rec + 0x03);

  const int32_t slot = c - 3;
  QvBattleWr8(w, 0xAEFF + u, 0xFF);
  int32_t len = 0;
  const uint8_t* rom = Rom(&len);
  if (rom && len > kRewardsNeed) {
    // Record bytes: 0-1 experience, 2-3 gold, 4 the drop, 5 the charm item, 6 TP.
    const int32_t at = kRewards + 7 * QvBattleRd8(w, rec + 0x00);
    ctx->rewardXp += QvRomByte(rom, len, at) | QvRomByte(rom, len, at + 1) << 8;
    ctx->rewardGold += QvRomByte(rom, len, at + 2) | QvRomByte(rom, len, at + 3) << 8;
    ctx->rewardTp += QvRomByte(rom, len, at + 6);
    const uint8_t drop = QvRomByte(rom, len, at + 4), charm = QvRomByte(rom, len, at + 5);
    // A drop that is the charm item always comes; another is rolled.
    if (drop && drop == charm) {
      if (ctx->charmDropCount < 16) ctx->charmDrops[ctx->charmDropCount++] = drop;
    } else if (drop && (QvBattleRd8(w, 0xAE5D + uint32_t(slot & 7)) & 0x40)) {
      QvBattleDropRoll(ctx, drop);
    }
  }
  QvBattleTrace(ctx, "death");
  // With this bit set the rewards are already booked, but neither a dissolve nor a removal is
  // arranged.
  if (QvBattleRd8(w, 0x2989) & 0x20) {
    ctx->deathDebug[c] = 1;
    return int32_t(rec + 0x03);
  }
  const uint8_t r7 = StageByte7(w, slot), a = QvBattleRd8(w, 0x9FF7 + u), b = QvBattleRd8(w, 0x99B5 + u);
  // The scan tests the same two bytes again by slot (0x9FF7 + 3 = 0x9FFA, 0x99B5 + 3 = 0x99B8), so
  // a change between the hit and the scan alters the outcome.
  const int routine = a == 0 && b != 0;
  const char* fate = routine ? (r7 & 0x40 ? "stands (FE7E)" : "runs (CD/0024)") : "cleared (FE7B)";
  ctx->deathPose[c] = QvBattleRd8(w, 0x9907 + u);
  if (QvBattleTraceOn())
    fprintf(stderr, "battledeath f%d slot=%d rec7=%02X 9FF7=%02X 99B5=%02X scan=%s sfx=%d\n", ctx->frame, slot, r7, a, b,
            fate, QvBattleRd8(w, 0x1D0F + uint32_t(slot)));
  // This queues the dissolve; the scan starts it once no other dissolve runs and pending reactions
  // allow it.
  if (routine && !(r7 & 0x40)) {
    ctx->deathSpecial[slot] = 1;
    ctx->deathStep[slot] = 0;
  } else if (routine) {
    qvBattleFelled[c] = 1;
    Stands(ctx, slot);
  } else {
    qvBattleFelled[c] = 1;
    QvBattleWr8(w, 0x96F5 + u, 0);
  }
  return int32_t(rec + 0x03);
}

void QvBattleDeathRoutine(QvBattleContext* ctx, int32_t slot) {
  if (!ctx || !ctx->wram || slot < 0 || slot > 7) return;
  QvWram* w = ctx->wram;
  // Claiming dissolveSlot keeps the scan from starting another death until DissolveStep releases
  // it.
  ctx->dissolveSlot = slot;
  if (QvBattleTraceOn())
    fprintf(stderr, "deathroutine f%d slot=%d cmb=%d A013=%d\n", ctx->frame, slot, slot + 3, QvBattleRd8(w, 0xA013));
  QvBattleFelledApply(ctx, slot + 3);
  QvBattleWr8(w, 0xCD00, uint32_t(slot + 3));
  QvBattleDeathPalette(ctx, slot);
  ctx->deathCountdown[slot] = 1;
  int32_t len = 0;
  const uint8_t* rom = Rom(&len);
  const int32_t n = rom && len > kLeadIn ? QvRomByte(rom, len, kLeadIn) : 10;
  ctx->deathFrames[slot] = 0;
  // Negative steps are the lead-in: with 10, ten advancing calls of DissolveStep climb from -10 to
  // 0 before the first timed step.
  ctx->deathStep[slot] = -n;
  // Cleared at the start, so a follow-up effect has to be put here while the dissolve is running.
  ctx->deathHold[slot] = 0;
}

// Divides the rate word by 0x400, or by 0x1000 when $CE0F is nonzero, rounding up: 0x0900 gives 3
// frames a step, or 1 with the larger divisor. The floor of 1 also covers a missing ROM image.
int32_t QvBattleDeathFxRate(const QvBattleContext* ctx, int32_t slot) {
  if (!ctx || !ctx->wram || slot < 0 || slot > 7) return 1;
  int32_t len = 0;
  const uint8_t* rom = Rom(&len);
  if (!rom || len <= kFadeRatesNeed) return 1;
  const int32_t at = kFadeRates + 2 * (QvBattleRd8(ctx->wram, 0x967F + uint32_t(slot)) & 7);
  const int32_t v = QvRomByte(rom, len, at) | QvRomByte(rom, len, at + 1) << 8;
  const int32_t d = QvBattleRd8(ctx->wram, 0xCE0F) ? 0x1000 : 0x400;
  const int32_t r = (v + d - 1) / d;
  return r > 1 ? r : 1;
}

// CD/0E05: the death effect's load, one stage a call.
int32_t QvBattleDeathFxLoad(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return 0;
  QvWram* w = ctx->wram;
  auto& p = ctx->dissolvePending;
  const int32_t id = p.effect;
  const int layer = QvBfxHasLayer(id) != 0;
  if (p.stage == 0) {
    // The stage stays 0 while waiting, so the lead is worked out from the values at the moment the
    // load gets through.
    if (QvBattleRd8(w, 0x5D9B)) return 1;  // another effect still runs
    int32_t lead = 0;
    if (layer && (QvBattleRd8(w, 0x2A21) & 0x01)) lead = 31;
    else if (layer && ((QvBattleRd8(w, 0x2C67) | QvBattleRd8(w, 0x2C66)) & 0x04)) lead = 15;
    p.lead = lead;
    if (QvBattleTraceOn())
      fprintf(stderr, "battle-death-fx f%d slot=%d CD/0E05 fx=%02X w=%d\n", ctx->frame, p.slot, id & 0xFF, lead);
    p.stage = 1;
  }
  // c counts calls from 0. With a lead of 15 the layered load spans c 0 to 23: layers at 15, math
  // clear at 16, header and part 0 at 17, parts 1-3 up to 20, tilemap 21, map copy 22, graphics
  // 23. Without a lead, nine calls do.
  const int32_t c = p.stage - 1, lw = p.lead;
  p.stage++;
  if (layer && c <= lw + 8) {
    if (c == 0) {
      QvBfxLoadBegin(ctx, id);
      if (lw) QvBattleTintLoad(w, 0xEEFFE);
    }
    if (c == lw) QvBfxLoadLayers(ctx);
    if (c == lw + 1) QvBfxLoadMathClear(ctx);
    if (c == lw + 2) QvBfxLoadHeader(ctx, id);
    if (c >= lw + 2 && c <= lw + 5) QvBfxLoadPart(ctx, c - lw - 2);
    if (c == lw + 6) QvBfxLoadTilemap(ctx);
    if (c == lw + 7) QvBfxLoadMapCopy(ctx);
    if (c == lw + 8) {
      QvBfxLoadGraphics(ctx);
      QvBfxProgArm(ctx, id);
      QvBattleWr8(w, 0x5D9B, QvBattleRd8(w, 0x5D9B) + 1);
    }
    return 1;
  }
  if (!layer && c == 0) {
    QvBfxLoadBegin(ctx, id);
    QvBfxLoadHeader(ctx, id);
    QvBfxProgArm(ctx, id);
    QvBattleWr8(w, 0x5D9B, QvBattleRd8(w, 0x5D9B) + 1);
    return 1;
  }
  // After arming, each call lets the effect run. When it stops, state 1 turns to 2 and costs one
  // more busy call; from then on the load is done as soon as $5D9B reads 0.
  if (QvBfxEffectRunOrStart(ctx)) {
    p.state = 1;
    return 1;
  }
  if (p.state == 1) {
    p.state = 2;
    return 1;
  }
  return QvBattleRd8(w, 0x5D9B) ? 1 : 0;
}

// The dissolve of the slot whose death routine runs; 1 while it goes on.
static void DissolveStep(QvBattleContext* ctx, int32_t s) {
  QvWram* w = ctx->wram;
  if (!ctx->deathSpecial[s]) {
    ctx->dissolveSlot = -1;
    return;
  }
  if (QvBattleRd8(w, 0x993A)) {
    QvBattleWr8(w, 0x993A, 0);
    QvBattleWr8(w, 0x00E5, 0);
    QvBattleInputFrame(ctx, 0, "frozen");
  }
  // The flag comes from a dissolve step in an earlier call, so the message advances once per timed
  // step, not once per frame.
  if (g_stepTaken) {
    g_stepTaken = 0;
    if (QvBattleRd8(w, 0xCD05)) QvBattleMsgTypeStep(ctx);
  }
  if (ctx->deathCountdown[s] > 0) return;  // the death timer runs it out

  auto& p = ctx->dissolvePending;
  // The dissolve itself is over and its follow-up effect is under way; the slot stays claimed
  // until the load returns 0.
  if (p.slot == s) {
    if (QvBattleDeathFxLoad(ctx)) return;
    if (p.effect == 0x40 && ctx->wram7f) ctx->wram7f[0x1520] = QvBattleRd8(w, 0xBE89) & 0xFE;
    p.slot = -1;
    if (QvBattleTraceOn()) fprintf(stderr, "battle-death-fx f%d slot=%d CD/0E05 returns\n", ctx->frame, s);
  } else {
    const int32_t steps = QV_DISSOLVE_STEPS;
    int32_t& step = ctx->deathStep[s];
    const int inRange = step >= 0 && step < steps;
    // Lead-in steps skip this wait and pass one a call. From step 0 on the rate applies, so rate 3
    // advances on the third call.
    if (inRange && ++ctx->deathFrames[s] < QvBattleDeathFxRate(ctx, s)) return;
    ctx->deathFrames[s] = 0;
    if (inRange) g_stepTaken = 1;
    // The value equal to steps lasts one further, untimed call before the slot is finished below.
    if (++step <= steps) return;
    QvBattleObjSheetHookCall(w, -2, s + 3);
    if (ctx->deathHold[s]) {
      p.slot = s;
      p.effect = ctx->deathHold[s];
      p.stage = 0;
      p.state = 0;
      ctx->deathHold[s] = 0;
      if (QvBattleDeathFxLoad(ctx)) return;
    }
  }
  ctx->deathSpecial[s] = 0;
  ctx->dissolveSlot = -1;
  PresentClear(w, s);
}

// The scan follows the dissolve, so when one ends the next queued death can start in the same
// frame. The idle call comes last and is held back if the scan has just claimed a slot.
void QvBattleDeathFxStep(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  if (ctx->dissolveSlot >= 0 && ctx->dissolveSlot < 8) DissolveStep(ctx, ctx->dissolveSlot);
  if (ctx->dissolveSlot < 0) QvBattleDeathScan(ctx);
  if (QvBattleAiThinkBusy(ctx) && ctx->dissolveSlot < 0) QvBattleAiThinkIdle(ctx);
}

// Without a snapshot it waits until no reaction is pending, then takes queued slots from 7 down.
// With one active it ignores pending reactions and handles just the flagged slots; when those are
// finished it puts the counters back and goes on to the others.
void QvBattleDeathScan(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram || ctx->dissolveSlot >= 0) return;
  QvWram* w = ctx->wram;
  EarlyDeath& e = g_early;
  if (e.active) {
    int waiting = 0;
    for (int32_t k = 0; k < 8; k++)
      if (e.flags[k] && ctx->deathSpecial[k]) waiting = 1;
    if (!waiting) {
      e.active = 0;
      QvBattleWr8(w, 0xAEB2, 0);
      memset(e.flags, 0, sizeof e.flags);
      if (e.saved) {
        e.saved = 0;
        int armed = 0;
        for (int32_t k = 0; k < 8; k++) {
          ctx->counterState[k] = e.state[k];
          ctx->counterAttacker[k] = e.attacker[k];
          ctx->counterOrder[k] = e.order[k];
          ctx->counterDelay[k] = e.delay[k];
          if (e.state[k] >= 1) armed = 1;
        }
        QvBattleCounterStep(ctx, 1);
        if (!armed) QvBattleAiThinkIdle(ctx);
      }
      if (!QvBattleReactBusy(ctx)) e.resume = 1;
    }
  } else if (QvBattleReactBusy(ctx)) {
    return;
  }
  for (int32_t k = 7; k >= 0; k--) {
    if (!ctx->deathSpecial[k] || (e.active && !e.flags[k])) continue;
    // A slot with this byte set, or with $99B8 at 0, gets no dissolve: it is settled at once and
    // the search goes on. A body that stays keeps its presence byte.
    if (QvBattleRd8(w, 0x9FFA + uint32_t(k))) {
      QvBattleFellFlagsApply(w);
      ctx->deathSpecial[k] = 0;
      PresentClear(w, k);
    } else if (QvBattleRd8(w, 0x99B8 + uint32_t(k)) == 0) {
      QvBattleFelledApply(ctx, k + 3);
      ctx->deathSpecial[k] = 0;
      PresentClear(w, k);
    } else if (!(StageByte7(w, k) & 0x40)) {
      QvBattleDeathRoutine(ctx, k);
      return;
    } else {
      QvBattleFelledApply(ctx, k + 3);
      ctx->deathSpecial[k] = 0;
      Stands(ctx, k);
    }
  }
  if (!e.active && e.resume) {
    ctx->deathResumeFrame = ctx->frame;
    e.resume = 0;
    QvBattleLoopStep(ctx);
  }
}

// C1/B762: the targets that died in the action wait for the death scan
// before any counterattack.
void QvBattleEarlyDeath(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  EarlyDeath& e = g_early;
  int32_t len = 0;
  const int rom = Rom(&len) != nullptr;
  int marked = 0;
  for (uint32_t i = 0; i < 8; i++) {
    const int32_t c = QvBattleRd8(w, 0xAD8E + i);
    if (c < 3 || c > 10) continue;
    const uint32_t u = uint32_t(c);
    // $AE82 is set below, so an enemy listed twice among the targets is marked once.
    if (QvBattleRd8(w, 0xAE82 + u) || QvBattleRd8(w, 0xAEFF + u) != 0xFF || !ctx->deathSpecial[c - 3] ||
        (QvBattleRd8(w, 0xAF12 + u) & 0x80))
      continue;
    if (rom && CounterSection(w, c)) continue;  // it may still answer
    QvBattleWr8(w, 0xAEB0 + u, 1);
    QvBattleWr8(w, 0xAE82 + u, 1);
    QvBattleWr8(w, 0xAEB2, 1);
    QvBattleWr8(w, 0xAE62 + u, 0);
    e.flags[c - 3] = 1;
    marked = 1;
  }
  if (!marked || (QvBattleRd8(w, 0x2989) & 0x20)) {
    memset(e.flags, 0, sizeof e.flags);
    return;
  }
  e.active = 1;
  // Parks the counters. If slots 0 and 2 are armed with state 2 and slot 0 has died, the snapshot
  // keeps 0 and 2, the live states become 0, and slot 2 gets its 2 back once slot 0 is gone.
  for (int32_t k = 0; k < 8; k++) {
    e.state[k] = e.flags[k] ? 0 : ctx->counterState[k];
    e.attacker[k] = ctx->counterAttacker[k];
    e.order[k] = ctx->counterOrder[k];
    e.delay[k] = ctx->counterDelay[k];
    ctx->counterState[k] = 0;
  }
  e.saved = 1;
  if (QvBattleTraceOn()) fprintf(stderr, "earlydeath f%d C1/B762: the scan before the counters\n", ctx->frame);
}

// The first target decides whether anything is armed: a party actor needs an enemy there and bit 3
// of $AE55 clear, an enemy actor needs it to be no party member. Party members later in the list
// are passed over but still use up a position, so targets 4, 1, 6 arm slots 1 and 3 with orders 0
// and 2.
void QvBattleHitReactArm(QvBattleContext* ctx, int32_t count, const int32_t* targets) {
  if (!ctx || !ctx->wram || !targets || count <= 0) return;
  int32_t len = 0;
  if (!Rom(&len)) return;
  const int32_t actor = ctx->actor;
  if (actor < 0 || actor > 10) return;
  QvWram* w = ctx->wram;
  const int32_t first = targets[0];
  int applies;
  if (actor <= 2) {
    applies = first >= 3 && first <= 10 && !(QvBattleRd8(w, 0xAE55) & 0x08);
    if (applies) QvBattleWr8(w, 0xAE55, 0);
  } else {
    applies = first > 2;
  }
  QvBattleWr8(w, 0xB2C0, 0);
  if ((QvBattleRd8(w, 0x2989) & 0x20) || !applies) return;
  // No answer to an enemy whose +0x1E has bit 2.
  if (actor > 2 && (QvBattleRd8(w, QvBattleCmbOffset(actor) + 0x1E) & 0x04)) return;
  const int32_t n = count < 8 ? count : 8;
  for (int32_t i = 0; i < n; i++) {
    const int32_t c = targets[i];
    if (c < 3 || c > 10) continue;
    const int32_t k = c - 3;
    // QvBattleReactBusy counts a state above 0 as pending, so arming here also holds back a scan
    // that has no snapshot.
    ctx->counterState[k] = 2;
    ctx->counterAttacker[k] = actor;
    ctx->counterOrder[k] = i;
    ctx->counterDelay[k] = 0;
  }
}
