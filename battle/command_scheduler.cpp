// The command scheduler: the first queued party command is taken when the
// battle is free, checked against the seat and its target, worked out whole
// (damage, healing, misses, a tech's participants and targets, MP paid) and
// left as the pending party action, which the party-action start later opens
// for the action runner.
#include "battle/command_scheduler.h"

#include <cstdio>

#include "battle/action_runner.h"
#include "battle/action_walks.h"
#include "battle/ai_areas.h"
#include "battle/asc_arm.h"
#include "battle/atb_gauges.h"
#include "battle/attack_formula.h"
#include "battle/battle_input.h"
#include "battle/battle_menus.h"
#include "battle/battle_msgbox.h"
#include "battle/battle_rom_tables.h"
#include "battle/battle_status.h"
#include "battle/battle_targets.h"
#include "battle/battle_techs.h"
#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "battle/effect_staging.h"
#include "battle/pose_ladders.h"
#include "battle/screen_bits.h"
#include "battle/tech_effects.h"

namespace {

constexpr int32_t kItemArea = 0x0C1AF9;  // + item: the item's target kind
// + 2 tech: non-zero, the area of a tech aimed at one enemy group.
constexpr int32_t kTechGroupArea = 0x0C1ACC;
constexpr int32_t kLastGroupTech = 116;
// The empty-area actions by the tech's participants: with a third one, with a
// second one only, the first alone.
constexpr uint8_t kEmptyAreaThree = 0x7D, kEmptyAreaTwo = 0x7C, kEmptyAreaOne = 0x7B;

int IsSeat(int32_t s) { return s >= 0 && s <= 2; }

void GaugeReload(QvWram* w, int32_t c) {
  QvBattleAtbLoad(w, c);
  QvBattleAtbRearm(w, c);
}

// The target list at $AECB (count) and $AECC.. (at most 11, 0xFF-ended) and
// its masks, from the action's targets.
void TargetListWrite(QvBattleContext* ctx, int32_t n) {
  QvWram* w = ctx->wram;
  if (n > 8) n = 8;
  // With n = 2 the count is 2, two targets follow and the other nine bytes are $FF. A negative n
  // writes an empty list.
  QvBattleWr8(w, 0xAECB, uint32_t(n < 0 ? 0 : n));
  for (int32_t i = 0; i < 11; i++) QvBattleWr8(w, 0xAECC + uint32_t(i), i < n ? uint32_t(ctx->targets[i]) : 0xFF);
  // The masks come last because they are built from the list just written.
  QvBattleTargetMaskFirst(w);
  QvBattleTargetMaskRest(w);
}

// The area byte of a tech aimed at one enemy group, 0 for any other tech or
// without the image.
uint8_t TechGroupArea(const QvBattleRomView& rom, int32_t tech) {
  // The range test keeps the read inside the table; tech 5 has its byte at kTechGroupArea + 10.
  if (!rom.bytes || tech < 1 || tech > kLastGroupTech) return 0;
  return QvBattleRomAt8(rom, kTechGroupArea + 2 * tech);
}

// A party tech aimed at one enemy group whose area is empty: the empty-area
// action of its participants takes its place.
void EmptyAreaPrepare(QvBattleContext* ctx, int32_t seat, int32_t tech, uint8_t area) {
  QvWram* w = ctx->wram;
  QvBattleWr8(w, 0xAE91, uint32_t(seat));
  QvBattleWr8(w, 0xAE92, 2);
  QvBattleWr8(w, 0xAE94, 0);
  QvBattleWr8(w, 0xAE95, 0);
  QvBattleWr8(w, 0xAE96, 0x10);
  uint8_t id = kEmptyAreaThree;
  // Bit 7 of $B2EC means there is no third participant, and then $B2EB tells whether there is a
  // second one.
  if (QvBattleRd8(w, 0xB2EC) & 0x80) id = QvBattleRd8(w, 0xB2EB) != 0xFF ? kEmptyAreaTwo : kEmptyAreaOne;
  QvBattleWr8(w, 0xAE93, id);
  ctx->actionTechId = id;
  ctx->actionItemId = 0;
  ctx->targetCount = 0;
  // The replaced tech is kept here, and its being non-zero is what sends QvBattlePcActionStart
  // down the empty-area path.
  ctx->emptyArea = tech;
  ctx->pcActPending = 1;
  ctx->pcActSeat = seat;
  ctx->pcActTarget = -1;
  ctx->pcActTech = id;
  ctx->pcActItem = 0;
  if (QvBattleTraceOn())
    fprintf(stderr, "techempty f%d seat=%d tech=%02X area=%02X -> action %02X (C1/C66A -> C1/AC57, then C1/BC5A)\n",
            ctx->frame, seat, unsigned(tech & 0xFF), unsigned(area), unsigned(id));
  QvBattleTrace(ctx, "sched-empty-area");
}

// A dropped tech: the first participant (or the popped seat) waits a whole
// gauge, the partners take the tech's delay and the popped seat leaves the
// ready state.
void TechDrop(QvBattleContext* ctx, int32_t seat, int32_t first, int32_t tech) {
  QvWram* w = ctx->wram;
  // Two seats can be involved. The first participant loses its command and reloads its gauge,
  // while the seat that leaves the ready state below is the popped one.
  const int32_t s = IsSeat(first) ? first : seat;
  QvBattleCommandClear(ctx, s);
  if (IsSeat(s)) QvBattleWr8(w, 0xB188 + uint32_t(s), 0);
  GaugeReload(w, s);
  QvBattleTechAtbDelay(ctx, tech);
  QvBattleReadyLeave(ctx, seat);
  QvBattleWr8(w, 0xAF22, 0);
}

// The target of a popped command, or -1 for none; -2 when the command was
// dropped on its party target's state.
int32_t TargetPick(QvBattleContext* ctx, const QvBattleRomView& rom, int32_t seat, const int32_t* e) {
  QvWram* w = ctx->wram;
  // The command's fields: e[1] the enemy slot, e[2] the tech, e[3] the item, e[4] the party
  // target; e[0], the seat, has already been taken out by the caller.
  const int32_t enemy = e[1], tech = e[2], item = e[3], party = e[4];
  if (item > 0 || (tech > 0 && party >= 0)) {
    // A party target that is no seat or is out of the battle falls back to the acting seat itself.
    const int32_t t = IsSeat(party) && QvBattleCmbInBattle(w, party) ? party : seat;
    const int32_t kind = (item > 0 ? QvBattleRomAt8(rom, kItemArea + item) : QvBattleTechArea(tech)) & 0x7F;
    const int fallen = (QvBattleRd8(w, QvBattleCmbOffset(t) + 0x1D) & 0x80) != 0;
    // Bit 7 of +$1D marks a fallen member. Kind 0 needs a standing target and kind 3 a fallen one;
    // other kinds pass either way.
    if ((kind == 0 && fallen) || (kind == 3 && !fallen)) {
      // A healing on a fallen member or a revive on a standing one.
      QvBattleWr8(w, 0xAF23, 1);
      GaugeReload(w, seat);
      QvBattleCommandClear(ctx, seat);
      QvBattleReadyLeave(ctx, seat);
      QvBattleTrace(ctx, "sched-drop-target");
      return -2;
    }
    return t;
  }
  const int indexed = enemy >= 0 && enemy <= 7;
  // A slot whose id has become $FF no longer holds its enemy, and a tech must then look for
  // another. Slot 2 is combatant 5.
  const int holds = indexed && QvBattleRd8(w, 0xAF02 + uint32_t(enemy)) != 0xFF;
  if (tech <= 0) return indexed ? enemy + 3 : QvBattleFirstEnemy(w);  // the attack retargets later
  if (QvBattleAreaIsSingleEnemy(QvBattleTechArea(tech))) return QvBattleEnemyTargetPick(ctx, holds ? enemy + 3 : -1);
  return holds ? enemy + 3 : QvBattleFirstEnemy(w);
}

}  // namespace

// One scheduling attempt.
void QvBattleCmdSchedule(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  if (ctx->schedDueFrame >= 0) return;
  // A busy frame starts the wait over: five free frames pass before a pop.
  if (ctx->actionLive || ctx->cmdQueueCount <= 0) {
    ctx->schedDelay = 5;
    return;
  }
  // The call that counts 1 down to 0 returns as well, so the pop comes on the sixth free call in a
  // row.
  if (ctx->schedDelay > 0) {
    ctx->schedDelay--;
    return;
  }

  // The command is copied out before the queue moves up over it. From here on it has left the
  // queue, so each early return below uses it up.
  int32_t e[6];
  for (int32_t i = 0; i < 6; i++) e[i] = ctx->cmdQueue[0][i];
  const int32_t count = ctx->cmdQueueCount > 3 ? 3 : ctx->cmdQueueCount;
  for (int32_t q = 0; q + 1 < count; q++)
    for (int32_t i = 0; i < 6; i++) ctx->cmdQueue[q][i] = ctx->cmdQueue[q + 1][i];
  for (int32_t i = 0; i < 6; i++) ctx->cmdQueue[count - 1][i] = 0;
  ctx->cmdQueueCount = count - 1;
  // Outside the demo battle the queue in working memory moves up too. Its length stops at 0, and
  // $FF fills the freed last place.
  if (!ctx->demoBattle) {
    const uint8_t len = QvBattleRd8(w, kQvBattleCmdQueueLen);
    if (len) QvBattleWr8(w, kQvBattleCmdQueueLen, len - 1u);
    QvBattleWr8(w, kQvBattleCmdQueue + 0, QvBattleRd8(w, kQvBattleCmdQueue + 1));
    QvBattleWr8(w, kQvBattleCmdQueue + 1, QvBattleRd8(w, kQvBattleCmdQueue + 2));
    QvBattleWr8(w, kQvBattleCmdQueue + 2, 0xFF);
  }
  int32_t seat = e[0];
  if (IsSeat(seat)) QvBattleWr8(w, 0xB18B, uint32_t(seat));
  if (e[5] || !QvBattleCmbCanAct(w, seat)) {
    QvBattleTrace(ctx, "sched-pop-empty");
    return;
  }
  if (IsSeat(seat)) {
    const uint32_t rec = kQvBattleCmdRecord + 7u * uint32_t(seat);
    // Clears bit 6 of the seat's seven-byte command record; seat 2's record starts 14 bytes in.
    QvBattleWr8(w, rec, QvBattleRd8(w, rec) & ~0x40u);
    QvBattleWr8(w, 0xB3F4, uint32_t(seat));
    if (QvBattleCantAct(w, seat)) {
      QvBattleStatusCancel(ctx, seat, 1, e[3]);
      QvBattleTrace(ctx, "sched-cancel-disabled");
      return;
    }
  }

  QvBattleRomView rom{};
  QvBattleRomViewGet(&rom);
  int32_t target = TargetPick(ctx, rom, seat, e);
  // At -2 TargetPick has already reloaded the gauge and cleared the command. At -1 nothing has
  // been done yet, so the gauge and the ready state are handled here.
  if (target == -2) return;
  if (target < 0) {
    GaugeReload(w, seat);
    QvBattleReadyLeave(ctx, seat);
    return;
  }

  const int32_t tech = e[2] > 0 ? e[2] : 0, item = e[3] > 0 ? e[3] : 0;
  ctx->actionTechId = tech;
  ctx->actionItemId = item;
  // Results of the last action are cleared before the three branches, as not every branch writes
  // all of them.
  ctx->criticalHit = ctx->criticalAnim = ctx->attackMissed = 0;
  ctx->targetCount = 1;
  QvBattleDmgTableClear(w);

  if (tech) {
    QvBattleWr8(w, 0xB1FC, QvBattleRd8(w, 0xB1FC) & ~0x02u);
    const uint8_t groupArea = TechGroupArea(rom, tech);
    const int32_t first = QvBattleTechSeat(w, &rom, tech, 0);
    // Three values matter later: -1 the area was not asked for, 0 it is empty, 1 its targets are
    // in the list at $AD8E.
    int32_t areaResult = -1;
    if (groupArea && target >= 3 && IsSeat(first)) {
      QvBattleWr8(w, 0xB2AE, uint32_t(target));
      QvBattleWr8(w, 0xAF23, 0);
      QvBattleTechParticipants(w, &rom, tech);
      QvBattlePartnerSeats(ctx, tech);
      areaResult = QvBattleAreaList(ctx, groupArea, 0, -1, target);
      if (areaResult == 0) {
        // With both bytes at $FF the tech turns into the empty-area action; otherwise it is
        // dropped. Both ways return before QvBattleTechMpPay, so neither takes MP here.
        if (QvBattleRd8(w, 0x99C0) == 0xFF && QvBattleRd8(w, 0x99C1) == 0xFF && IsSeat(seat)) {
          EmptyAreaPrepare(ctx, seat, tech, groupArea);
          return;
        }
        QvBattleWr8(w, 0xAF23, 1);
        TechDrop(ctx, seat, first, tech);
        QvBattleTrace(ctx, "sched-drop-tech");
        return;
      }
    }
    // A non-zero answer means the tech can't be used, despite the name: the tech is dropped and MP
    // stays unpaid.
    if (QvBattleTechUsable(ctx, tech)) {
      QvBattleFill(w, 0xB18E, 4, 0);
      TechDrop(ctx, seat, first, tech);
      if (QvBattleTraceOn())
        fprintf(stderr, "techdrop f%d seat=%d tech=%02X B3C8=FF lock=%02X%02X%02X (C1/D74F -> C1/BC5A)\n", ctx->frame,
                seat, unsigned(tech & 0xFF), QvBattleRd8(w, 0xA0D1), QvBattleRd8(w, 0xA0D2), QvBattleRd8(w, 0xA0D3));
      QvBattleTrace(ctx, "sched-drop-tech");
      return;
    }
    // Past this point the tech is no longer dropped, so the cost is taken here and not earlier.
    QvBattleTechMpPay(ctx, tech);
    QvBattlePartnerSeats(ctx, tech);
    QvBattleWr8(w, 0xAE93, uint32_t(tech));
    ctx->targetCount = 0;
    // The first participant becomes the acting seat for the rest of the function, which may differ
    // from the seat whose command was popped.
    if (IsSeat(first)) seat = first;
    int32_t n = 0;
    if (areaResult == 1) {
      // Copies up to eight targets and stops at the first $FF. If none came out, the tech's own
      // area supplies the list below.
      for (uint32_t i = 0; i < 8; i++) {
        const uint8_t t = QvBattleRd8(w, 0xAD8E + i);
        if (t == 0xFF) break;
        ctx->targets[n++] = t;
      }
      QvBattleWr8(w, 0xB2AE, uint32_t(target));
    }
    if (n == 0) n = QvBattleTargetAreaList(ctx, QvBattleTechArea(tech), target, ctx->targets, 8);
    ctx->targetCount = n;
    QvBattleWr8(w, 0xAE90, 0);
    QvBattleWr8(w, 0xAE94, 0);
    TargetListWrite(ctx, n);
    QvBattleTechFx(ctx, tech);
    ctx->actionAmount = ctx->targetDamage[0];
    int hit = 0;
    for (int32_t i = 0; i < 8; i++) hit |= ctx->targetHit[i] != 0;
    const int32_t t0 = ctx->targets[0];
    // A miss is recorded for a single target that was not hit and whose four-byte entry at $AD9E
    // starts with 5. For combatant 3 that byte is at $ADAA.
    ctx->attackMissed = !hit && ctx->targetCount == 1 && t0 >= 0 && t0 <= 10 &&
                        QvBattleRd8(w, 0xAD9E + 4u * uint32_t(t0)) == 5;
  } else if (!item) {
    QvBattleWr8(w, 0xAE92, 1);
    QvBattleWr8(w, 0xAE99, 0);
    QvBattleWr8(w, 0xAE9A, 0);
    QvBattleWr8(w, 0xAECC, uint32_t(target));
    QvBattleWr8(w, 0xAD8D, 1);
    QvBattleWr8(w, 0xAECB, 1);
    QvBattleTargetMaskFirst(w);
    QvBattleWr8(w, 0xAE94, 0);
    // The target goes in by address because the attack may choose another one; the lines below use
    // whatever it holds afterwards.
    ctx->actionAmount = QvBattleAttackRun(ctx, seat, &target);
  } else {
    QvBattleWr8(w, 0xAE93, uint32_t(item));
    QvBattleWr8(w, 0xAE94, 0);
    const int32_t n = QvBattleTargetAreaList(ctx, QvBattleRomAt8(rom, kItemArea + item), target, ctx->targets, 8);
    ctx->targetCount = n;
    QvBattleWr8(w, 0xAE90, 0);
    QvBattleWr8(w, 0xAE94, 0);
    QvBattleWr8(w, 0xAE92, 3);
    TargetListWrite(ctx, n);
    ctx->actionAmount = QvBattleItemFx(ctx, target, item);
  }

  // With none or one target, the list is rewritten as the one final target, so an attack that
  // changed its target is recorded correctly and the count is at least 1.
  if (ctx->targetCount < 2) {
    ctx->targets[0] = target;
    ctx->targetDamage[0] = ctx->actionAmount;
    ctx->targetCount = 1;
  }
  if (!tech) ctx->targetHit[0] = 1;
  // Has to follow the block above, which puts the attack's target and damage in place.
  if (!tech && !item) QvBattleDmgTableFill(ctx);
  QvBattleWr8(w, 0xAE91, uint32_t(seat));
  QvBattleWr8(w, 0xAE92, tech ? 2 : item ? 3 : 1);

  ctx->pcActTarget = target;
  // Nothing opens yet. The action waits in these fields until QvBattlePcActionStart takes them.
  ctx->pcActPending = 1;
  ctx->pcActSeat = seat;
  ctx->pcActTech = tech;
  ctx->pcActItem = item;
}

// The header of an area, status or run-off action.
int32_t QvBattleAreaHeaderLoad(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return 0;
  QvWram* w = ctx->wram;
  QvBattleRomView rom{};
  QvBattleRomViewGet(&rom);
  // Bit 6 alone is kept, so the result is $40 or 0.
  QvBattleWr8(w, 0xA0B3, QvBattleRd8(w, 0xAE94) & 0x40);
  QvBattleWr8(w, 0xA013, 1);
  const uint8_t actor = QvBattleRd8(w, 0xAE91);
  QvBattleWr8(w, 0xA014, actor);
  QvBattleWr8(w, 0xA015, QvBattleRd8(w, 0xAE97));
  QvBattleWr8(w, 0xA016, QvBattleRd8(w, 0xAE98));
  // A partner byte with bit 7 set names nobody and is replaced from the ROM: actor 1 takes the
  // bytes at 0x0CFBCA and 0x0CFBCB.
  if (actor <= 2 && rom.bytes) {
    // A party actor's partners default to its own pair.
    if (QvBattleRd8(w, 0xA015) & 0x80) QvBattleWr8(w, 0xA015, QvBattleRomAt8(rom, 0x0CFBC8 + 2 * actor));
    if (QvBattleRd8(w, 0xA016) & 0x80) QvBattleWr8(w, 0xA016, QvBattleRomAt8(rom, 0x0CFBC9 + 2 * actor));
  }
  QvBattleTargetListBuild(w);
  if (ctx->cmbPlaced) {
    for (uint32_t i = 0; i < 3; i++) {
      const uint8_t c = QvBattleRd8(w, 0xA014 + i);
      // An unused partner has an id above 10 and no position to read, so its two saved bytes stay
      // as they were.
      if (c > 10) continue;
      QvBattleWr8(w, 0x99AF + i, QvBattleRd8(w, 0x1D0C + c));
      QvBattleWr8(w, 0x99B2 + i, QvBattleRd8(w, 0x1D23 + c));
    }
  }
  if (rom.bytes) {
    // Seven bytes an action: action 2 starts at 0x0D45B4. Their destinations are not in a row, and
    // the seventh byte goes back to $987C.
    const int32_t rec = 0x0D45A6 + 7 * QvBattleRd8(w, 0xAE93);
    static const uint16_t kTo[7] = {0x9877, 0x987A, 0x987B, 0x987E, 0x9881, 0x9884, 0x987C};
    for (int32_t i = 0; i < 7; i++) QvBattleWr8(w, kTo[i], QvBattleRomAt8(rom, rec + i));
    // Each selector's linked byte pair.
    static const struct {
      int32_t table;
      uint16_t selector, to;
    } kPairs[] = {{0x110060, 0x987E, 0x987F}, {0x0D692C, 0x9881, 0x9882}, {0x0D656E, 0x9884, 0x9885},
                  {0x0D5EF0, 0x9877, 0x9878}};
    // The selectors were written by the loop above, so the pairs can only be looked up now. A
    // selector of 3 reads the bytes at table + 6 and + 7.
    for (const auto& p : kPairs) {
      const int32_t at = p.table + 2 * QvBattleRd8(w, p.selector);
      QvBattleWr8(w, p.to, QvBattleRomAt8(rom, at));
      QvBattleWr8(w, p.to + 1u, QvBattleRomAt8(rom, at + 1));
    }
  }
  return actor;
}

void QvBattleFrozenRelease(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  if (!QvBattleRd8(w, 0x993A)) return;
  // The flag is cleared before the input call, so the release is done once for each freeze.
  QvBattleWr8(w, 0x993A, 0);
  QvBattleWr8(w, 0x00E5, 0);
  QvBattleInputFrame(ctx, 0, "frozen");
}

void QvBattleActionPrep(QvBattleContext* ctx) {
  if (!ctx) return;
  // The freeze is lifted before the pending message is typed.
  QvBattleFrozenRelease(ctx);
  QvBattleMsgTypePending(ctx);
}

void QvBattleItemTraceLine(QvBattleContext* ctx, const char* name) {
  if (!ctx || !ctx->wram || !QvBattleTraceOn()) return;
  const QvWram* w = ctx->wram;
  auto b = [w](uint32_t a) { return unsigned(QvBattleRd8(w, a)); };
  // An index outside 0-255 falls back to entry 0, so the count is read from a five-byte entry
  // within the list's range.
  const int32_t index = ctx->itemChosenIndex >= 0 && ctx->itemChosenIndex <= 255 ? ctx->itemChosenIndex : 0;
  fprintf(stderr,
          "itemtrace f%d %-13s 95DB=%d 95E5=%d 9609=%d 960D=%02X 9F35=%02X 9F36=%02X 93EF=%02X 93F4=%02X "
          "1580=%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X cnt=%d 9877=%02X AE93=%02X A013=%d tavinHP=%d span=%d "
          "heal=%d itemId=%d\n",
          ctx->frame, name ? name : "", b(0x95DB), b(0x95E5), b(0x9609), b(0x960D), b(0x9F35), b(0x9F36), b(0x93EF),
          b(0x93F4), b(0x1580), b(0x1581), b(0x1582), b(0x1583), b(0x1584), b(0x1585), b(0x1586), b(0x1587),
          b(0x1588), b(0x1589), int(b(0x1583 + 5u * uint32_t(index))), b(0x9877), b(0xAE93), b(0xA013),
          int(QvBattleRd16(w, 0x5E30)), ctx->actionSpan, ctx->actionAmount, ctx->actionItemId);
}

// The pending party action becomes the live one.
void QvBattlePcActionStart(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram || !ctx->pcActPending) return;
  QvWram* w = ctx->wram;
  // Cleared first, so that a second call finds nothing pending and does not open the action again.
  ctx->pcActPending = 0;
  QvBattleActionOpen(ctx);
  ctx->actionLive = 1;
  ctx->actor = ctx->pcActSeat;
  ctx->target = ctx->pcActTarget;

  if (ctx->emptyArea) {
    // The header has to be loaded first: the actor and the target are then read from $A014 and
    // $A017, where bit 7 means no target.
    QvBattleAreaHeaderLoad(ctx);
    ctx->actor = QvBattleRd8(w, 0xA014);
    const uint8_t t = QvBattleRd8(w, 0xA017);
    ctx->target = t & 0x80 ? -1 : t;
    ctx->actionIsTech = 1;
    // The critical flash, strike, damage and weapon sound states are set as already done, since
    // this action strikes nobody.
    ctx->critFlash2Done = 1;
    ctx->attackMissed = ctx->actionAmount = ctx->targetDamage[0] = ctx->targetHit[0] = 0;
    ctx->targetCount = 1;
    ctx->targets[0] = ctx->target;
    ctx->actionTechId = QvBattleRd8(w, 0xAE93);
    ctx->actionItemId = 0;
    ctx->criticalHit = ctx->criticalAnim = 0;
    ctx->strikeDone = 1;
    ctx->damageShown = 1;
    ctx->weaponSfxState = 2;
    ctx->walkSet = 0;
    ctx->walkArriveFrame = ctx->walkHomeFrame = -1;
    ctx->actionSpan = 0x7FFF;
    ctx->actionBare = ctx->scriptEndRel = ctx->scriptArmed = ctx->endWait = ctx->damageShowOff = 0;
    ctx->actionStart = ctx->frame;
    QvBattleTrace(ctx, "pc-act-empty-area");
    return;
  }

  const int tech = ctx->pcActTech > 0, item = ctx->pcActItem > 0;
  ctx->actionIsTech = tech;
  // Techs and items get no walk here and their walk frames are set to -1; a plain attack plans its
  // walk from the actor and target set above.
  if (tech || item) {
    ctx->walkSet = 0;
    ctx->walkArriveFrame = ctx->walkHomeFrame = -1;
  } else {
    QvBattleActionWalkSetup(ctx);
  }
  ctx->weaponSfxState = ctx->strikeDone = ctx->damageShown = ctx->critFlash2Done = ctx->damageShowOff = 0;
  ctx->actionStart = ctx->frame;
  ctx->actionSpan = QvAscActionArm(ctx, ctx->actor, tech);
  QvBfxActionHeaderLoad(ctx);
  // Marks an action as running, which also stops QvBattleMoveTick from moving the enemies.
  QvBattleWr8(w, 0xA013, 1);
  QvBattleTargetSeed(w);

  if (tech && QvBattleTraceOn())
    fprintf(stderr, "techact: seat=%d tech=%02X tgt=%d n=%d dmg=%d mp=%d/%d/%d 9877=%02X span=%d demo=%d\n", ctx->actor,
            unsigned(ctx->pcActTech & 0xFF), ctx->target, ctx->targetCount, ctx->targetDamage[0],
            int(QvBattleRd16(w, 0x5E34)), int(QvBattleRd16(w, 0x5EB4)), int(QvBattleRd16(w, 0x5F34)),
            unsigned(QvBattleRd8(w, 0x9877)), ctx->actionSpan, ctx->demoBattle);
  QvBattleTrace(ctx, item ? "pc-act-item" : tech ? "pc-act-tech" : "pc-act");
  if (item) QvBattleItemTraceLine(ctx, "pc-act-item");
  else if (tech) QvBattleTechTrace(ctx, "pc-act-tech", ctx->actor);
}
