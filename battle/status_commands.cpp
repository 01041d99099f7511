// Commands of seats that cannot act: the can't-act test, the command record
// clear, the cancel with its item refund, the drop of the queued commands,
// and the turn of a combatant that acts on its own or cannot act.
#include <cstdio>
#include <initializer_list>

#include "battle/attack_formula.h"
#include "battle/ai_areas.h"
#include "battle/battle_items.h"
#include "battle/battle_random.h"
#include "battle/battle_status.h"
#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "battle/command_scheduler.h"
#include "battle/pose_ladders.h"
#include "data/rom_image.h"
#include "data/rom_view.h"

namespace {

// Random searches for a target give up after this many draws: without a ROM
// image every draw is the same, and a side with nobody to hit would never end.
constexpr int32_t kSearchDraws = 4096;
// The command record pointers of the seats, by the table at this offset.
constexpr int32_t kRecordPtrs = 0x3DA849;

// Without an image the caller gets null and a length of 0, so a bounds test on the length fails as
// well.
const uint8_t* Rom(int32_t* len) {
  *len = 0;
  const uint8_t* rom = QvRomImageGet(len);
  if (!rom) *len = 0;
  return rom;
}

// A seat's record address is a little-endian word in the image, read when the image reaches past
// the three table entries. Otherwise a fixed layout of 7 bytes a seat is used: $93EE, $93F5,
// $93FC.
uint32_t RecordOf(int32_t seat) {
  int32_t len = 0;
  const uint8_t* rom = Rom(&len);
  if (rom && len > kRecordPtrs + 6)
    return uint32_t(QvRomByte(rom, len, kRecordPtrs + 2 * seat) | QvRomByte(rom, len, kRecordPtrs + 2 * seat + 1) << 8);
  return 0x93EE + 7u * uint32_t(seat);
}

// $FF in the combatant's byte at $AEFF marks an empty place.
int Present(const QvWram* w, int32_t c) { return QvBattleRd8(w, 0xAEFF + uint32_t(c)) != 0xFF; }

// The item list's entry of id gets one more in battle.
void ItemRefund(QvWram* w, int32_t item) {
  // The first entry with the id is raised and the search stops; an id the list does not hold
  // changes nothing.
  for (int32_t e = 0; e < kQvBattleItemEntries; e++) {
    const uint32_t at = kQvBattleItemList + 5u * uint32_t(e);
    if (QvBattleRd8(w, at) != item) continue;
    QvBattleWr8(w, at + 3, QvBattleRd8(w, at + 3) + 1u);
    return;
  }
}

// A triple with a member that cannot act cancels the waiting commands of all
// its members: a combination needs every partner.
void ComboCancelCheck(QvBattleContext* ctx) {
  // Each seat s has three bytes at $B3EB + 3 * s, itself first and then its partners, with $FF in
  // a place nobody takes. Because a seat is in its own triple, one without partners is cancelled
  // here too when it cannot act.
  QvWram* w = ctx->wram;
  for (uint32_t s = 0; s < 3; s++) {
    QvBattleWr8(w, 0xB3EB + 3 * s, s);
    QvBattleWr8(w, 0xB3EC + 3 * s, 0xFF);
    QvBattleWr8(w, 0xB3ED + 3 * s, 0xFF);
    QvBattleWr8(w, 0xB3E7 + s, 0);
  }
  for (int32_t s = 0; s < 3; s++) {
    // Each nibble names a partner: $F1 gives seat 1 alone, since 15 is above 2, and $FF gives
    // nobody.
    const uint8_t partners = QvBattleRd8(w, RecordOf(s) + 5);
    for (uint8_t p : {uint8_t(partners & 0x0F), uint8_t(partners >> 4)}) {
      if (p > 2 || p == s) continue;
      // Seat 0: 1 -> $B3EC, 2 -> $B3ED; seat 1: 2 -> $B3EF, 0 -> $B3F0; seat 2: 0 -> $B3F2, 1 -> $B3F3.
      const int32_t place = (p - s + 3) % 3;
      QvBattleWr8(w, 0xB3EB + 3u * uint32_t(s) + uint32_t(place), p);
    }
  }
  // One blocked member marks its whole triple in $B3E7: if seat 0 combines with seat 1 and seat 1
  // cannot act, triple 0 marks both. The cancels wait for the loop after this one, because
  // QvBattleStatusCancel writes $FF over the partner byte the triples are built from.
  for (uint32_t s = 0; s < 3; s++) {
    int blocked = 0;
    for (uint32_t m = 0; m < 3; m++) {
      const uint8_t who = QvBattleRd8(w, 0xB3EB + 3 * s + m);
      if (who <= 2 && QvBattleCantAct(w, who)) blocked = 1;
    }
    if (!blocked) continue;
    for (uint32_t m = 0; m < 3; m++) {
      const uint8_t who = QvBattleRd8(w, 0xB3EB + 3 * s + m);
      if (who <= 2) QvBattleWr8(w, 0xB3E7 + who, 1);
    }
  }
  // A marked seat needs a waiting command ($B188) to be cancelled. Item 0 leaves the refund to
  // what its queue entry names.
  for (int32_t s = 0; s < 3; s++)
    if (QvBattleRd8(w, 0xB3E7 + uint32_t(s)) && QvBattleRd8(w, 0xB188 + uint32_t(s))) QvBattleStatusCancel(ctx, s, 1, 0);
}

// The attack of a combatant that cannot choose, on t: staged two frames ahead.
void CantActAttack(QvBattleContext* ctx, int32_t c, int32_t t) {
  QvWram* w = ctx->wram;
  QvBattleWr8(w, 0xB1FC, QvBattleRd8(w, 0xB1FC) | 0x02);
  QvBattleFill(w, 0xAE93, 4, 0);
  QvBattleWr8(w, 0xAE98, 0xFF);
  QvBattleFill(w, 0xAE99, 3, 0);
  QvBattleWr8(w, 0xAE97, 0xFF);
  QvBattleWr8(w, 0xAE90, 0);
  QvBattleWr8(w, 0xAE91, c);
  QvBattleWr8(w, 0xAE92, 1);
  QvBattleWr8(w, 0xAECC, t);
  QvBattleWr8(w, 0xAD8D, 1);
  QvBattleWr8(w, 0xAECB, 1);
  QvBattleTargetMaskFirst(w);
  QvBattleWr8(w, 0xAE94, 0);
  int32_t len = 0;
  const uint8_t* rom = Rom(&len);
  // Without an image $B18C keeps its earlier value.
  if (rom) QvBattleWr8(w, 0xB18C, QvRomByte(rom, len, 0x0C2583 + QvBattleRd8(w, 0xAF0A + uint32_t(c))));
  QvBattleDmgTableClear(w);
  ctx->targetCount = 1;
  ctx->criticalHit = ctx->criticalAnim = 0;
  ctx->attackMissed = 0;
  ctx->actionTechId = ctx->actionItemId = 0;
  // t goes in by address, and the target stored below is the value it holds after the run. Count,
  // damage and target must be in ctx before QvBattleDmgTableFill, which is handed nothing else.
  const int32_t dmg = QvBattleAttackRun(ctx, c, &t);
  ctx->cantActDamage = ctx->targetDamage[0] = dmg;
  ctx->targets[0] = t;
  QvBattleDmgTableFill(ctx);
  QvBattleWr8(w, 0xA0FD, QvBattleRd8(w, 0xA0FD) + 1u);
  QvBattlePcLadderWipe(ctx);
  ctx->cantActPending = 1;
  // The damage is already worked out by now; a call in frame 100 sets the opening for frame 102.
  ctx->statusOpenFrame = ctx->frame + 2;
  ctx->cantActActor = c;
  ctx->cantActTarget = t;
  if (QvBattleTraceOn()) {
    const uint32_t rec = QvBattleCmbOffset(c);
    printf("cantact f%d seat%d +1E=%02X +21|26=%02X -> tgt=%d dmg=%d miss=%d (FD/AB30 -> C1/BFAA)\n", ctx->frame, c,
           QvBattleRd8(w, rec + 0x1E), QvBattleRd8(w, rec + 0x21) | QvBattleRd8(w, rec + 0x26), t, dmg,
           ctx->attackMissed);
    fflush(stdout);
  }
}

}  // namespace

// Gives 1 for bit 7 of +$1D, bit 7 of +$21 or +$26, or one of bits 7, 2 and 1 of +$1E (mask $86).
// A +$1E of $04 is enough, $40 alone is not. An index outside 0 to 10 gives 0.
int32_t QvBattleCantAct(const QvWram* w, int32_t c) {
  if (!w || c < 0 || c > 10) return 0;
  const uint32_t rec = QvBattleCmbOffset(c);
  return (QvBattleRd8(w, rec + 0x1D) & 0x80) || ((QvBattleRd8(w, rec + 0x21) | QvBattleRd8(w, rec + 0x26)) & 0x80) ||
         (QvBattleRd8(w, rec + 0x1E) & 0x86);
}

// Bytes 0 and 4 of the seat's record keep their values. The partner byte is read before it is
// reset, since it tells which other records to unlink.
void QvBattleCommandClear(QvBattleContext* ctx, int32_t seat) {
  if (!ctx || !ctx->wram || seat < 0 || seat > 2) return;
  QvWram* w = ctx->wram;
  const uint32_t rec = RecordOf(seat);
  for (uint32_t b : {1u, 2u, 3u, 6u}) QvBattleWr8(w, rec + b, 0);
  const uint8_t partners = QvBattleRd8(w, rec + 5);
  const uint8_t lo = partners & 0x0F, hi = partners >> 4;
  // $21 names seats 1 and 2, $F2 names seat 2 alone. Each partner's own link goes to $FF too, so
  // no half of the combination stays behind in its record.
  for (int32_t p : {lo == 0x0F ? -1 : int32_t(lo), partners < 0xF0 ? int32_t(hi) : -1}) {
    if (p < 0 || p > 2) continue;
    QvBattleWr8(w, RecordOf(p) + 1, 0);
    QvBattleWr8(w, RecordOf(p) + 5, 0xFF);
  }
  // The partner byte reset here belongs to the combatant in $B18B when that is a seat, and to the
  // given seat when it is 3 or more.
  const uint8_t acting = QvBattleRd8(w, 0xB18B);
  QvBattleWr8(w, RecordOf(acting < 3 ? acting : seat) + 5, 0xFF);
  QvBattleWr8(w, 0xAF22, 0);
}

// A positive item is refunded as given; with 0 or less the id comes from the seat's queue entries.
// Either way at most one item goes back.
void QvBattleStatusCancel(QvBattleContext* ctx, int32_t seat, int32_t reset, int32_t item) {
  if (!ctx || !ctx->wram || seat < 0 || seat > 2) return;
  QvWram* w = ctx->wram;
  const uint32_t u = uint32_t(seat);
  const int32_t n = ctx->cmdQueueCount < 3 ? ctx->cmdQueueCount : 3;
  for (int32_t q = 0; q < n; q++) {
    int32_t* e = ctx->cmdQueue[q];
    // An entry is dropped by setting its field 5, not by moving the queue. Entries already dropped
    // are passed over, so their item is not refunded a second time.
    if (e[0] != seat || e[5]) continue;
    e[5] = 1;
    if (item <= 0) item = e[3];
  }
  if (item > 0) ItemRefund(w, item);
  const uint32_t rec = RecordOf(seat);
  QvBattleWr8(w, rec + 0, 0);
  QvBattleWr8(w, rec + 1, 0);
  QvBattleWr8(w, rec + 5, 0xFF);
  // Three bytes of the seat restart from the one value kept in $B158.
  const uint8_t base = QvBattleRd8(w, 0xB158 + u);
  QvBattleWr8(w, 0x9F22 + u, base);
  QvBattleWr8(w, 0x99DD + u, base);
  QvBattleWr8(w, 0xAFAB + u, base);
  // With $B188 at 0 the seat no longer counts as having a waiting command, which is what
  // ComboCancelCheck tests before it cancels.
  QvBattleWr8(w, 0xB188 + u, 0);
  QvBattleWr8(w, 0xB03A + u, 0);
  if (reset) QvBattleReadyLeave(ctx, seat);
  if (QvBattleTraceOn()) {
    const uint32_t cmb = QvBattleCmbOffset(seat);
    printf("status-cancel f%d seat%d +1D=%02X +1E=%02X AFAB=%02X item=%02X (%s)\n", ctx->frame, seat,
           QvBattleRd8(w, cmb + 0x1D), QvBattleRd8(w, cmb + 0x1E), QvBattleRd8(w, 0xAFAB + u), unsigned(item & 0xFF),
           reset ? "FD/A8FE" : "FD/A8CE");
    fflush(stdout);
  }
}

void QvBattleCommandCancelCheck(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  for (int32_t s = 0; s < 3; s++) {
    const uint32_t u = uint32_t(s);
    if (QvBattleRd8(w, 0xAF0A + u) == 0xFF) continue;
    ComboCancelCheck(ctx);
    if (!QvBattleCantAct(w, s) || !QvBattleRd8(w, 0xB188 + u)) continue;
    QvBattleWr8(w, 0xB188 + u, 0);
    QvBattleWr8(w, 0xB03A + u, 0);
    QvBattleWr8(w, RecordOf(s) + 0, 0);
    QvBattleReadyLeave(ctx, s);
  }
}

// Returns 0 when neither status applies and the turn can go on as usual, 1 when the turn is used
// up here, by an attack or by nothing. $AF23 tells the two apart: 0 after an attack, 1 when there
// was none.
int32_t QvBattleCantActCheck(QvBattleContext* ctx, int32_t c) {
  if (!ctx || !ctx->wram || c < 0 || c > 10) return 0;
  QvWram* w = ctx->wram;
  const uint32_t rec = QvBattleCmbOffset(c);
  QvBattleWr8(w, 0xAE4C, 0);
  QvBattleWr8(w, 0xAF23, 0);
  int32_t lo = 0;
  if ((QvBattleRd8(w, rec + 0x21) | QvBattleRd8(w, rec + 0x26)) & 0x80) {
    if (c >= 3) {
      QvBattleWr8(w, 0xAF23, 1);
      return 1;
    }
    // A seat under this status draws from 3 to 10, so it hits enemies. With bit 2 of +$1E instead,
    // the lower bound stays 0 and its own side can be hit as well.
    lo = 3;
  } else if (!(QvBattleRd8(w, rec + 0x1E) & 0x04)) {
    return 0;
  }
  int32_t len = 0;
  const uint8_t* rom = Rom(&len);
  for (int32_t draw = 0; draw < kSearchDraws; draw++) {
    const int32_t t = QvBattleRandRange(w, rom, len, 10, uint8_t(lo));
    // A draw that falls out of range, on the combatant itself or on an empty place is thrown away
    // and drawn again.
    if (t < lo || t > 10 || t == c || !Present(w, t)) continue;
    QvBattleWr8(w, 0xAD8E, t);
    QvBattleWr8(w, 0xB3C9, 0x80);
    QvBattleWr8(w, 0xB18B, c);
    CantActAttack(ctx, c, t);
    return 1;
  }
  // No target turned up. $AF23 was cleared on entry, so it becomes 1, as for the enemy that loses
  // its turn above.
  QvBattleWr8(w, 0xAF23, QvBattleRd8(w, 0xAF23) + 1u);
  return 1;
}
