/*
 * Sets up the battle's turn gauges and decides, one turn-list entry at a time, who acts next.
 * QvBattleAtbInit works out a base per combatant and a list sorted by speed; QvBattleAtbStart must
 * follow it, since it lowers the counters from those bases and redraws the list at random.
 * QvBattleAtbScan then takes the entry under the cursor, opens a seat's or an enemy's turn or lets
 * a queued command go, and ends by settling the turn or resuming the enemies' think. The parts
 * meet in battle RAM: bases at $B158, counters at $AFAB, run flags at $B03A and seat records at
 * $93EE.
 */
#include "battle/atb_gauges.h"

#include <cstdio>

#include "base/env_switch.h"
#include "battle/battle_arith.h"
#include "battle/battle_frame.h"
#include "battle/battle_input.h"
#include "battle/battle_menus.h"
#include "battle/battle_random.h"
#include "battle/battle_sound.h"
#include "battle/battle_status.h"
#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "battle/combatant_movement.h"
#include "battle/command_scheduler.h"
#include "battle/end_paths.h"
#include "battle/enemy_ai.h"
#include "battle/enemy_turn.h"
#include "battle/host_ops.h"
#include "battle/pose_ladders.h"
#include "data/rom_image.h"
#include "data/rom_view.h"

static QvEnvSwitch g_atbTrace{"QV_BATTLE_ATBTRACE"};
static QvEnvSwitch g_scanTrace{"QV_BATTLE_SCANTRACE"};

void QvBattleAtbTestReset() {
  QvEnvForget(&g_atbTrace);
  QvEnvForget(&g_scanTrace);
}

// The ROM's speed table: 16 entries a battle speed, by clamped speed 1-16.
static constexpr int32_t kSpeedTable = 0x0C2E30;
// The enemies' 7-byte reward records by enemy id.
static constexpr int32_t kRewardRecords = 0x0C5E00;
// Random picks give up after this many draws.
static constexpr int32_t kDrawLimit = 4096;

static int IsEnemy(int32_t c) { return c >= 3 && c <= 10; }

int32_t QvBattleIsPcSeat(int32_t i) { return i >= 0 && i < 3 ? 1 : 0; }

// A seat is present unless bit 7 of its $2980 byte is set, an enemy when its $AEFF entry is not
// 0xFF. A seat can pass here and still have 0xFF at $AEFF, so the set-up code tests that
// separately.
int32_t QvBattleCmbInBattle(const QvWram* w, int32_t i) {
  if (!w || i < 0 || i > 10) return 0;
  if (i < 3) return QvBattleRd8(w, 0x2980 + uint32_t(i)) & 0x80 ? 0 : 1;
  return QvBattleRd8(w, 0xAEFF + uint32_t(i)) != 0xFF ? 1 : 0;
}

int32_t QvBattleCmbCanAct(const QvWram* w, int32_t i) {
  return QvBattleCmbInBattle(w, i) && !(QvBattleRd8(w, QvBattleCmbOffset(i) + 0x1D) & 0x80) ? 1 : 0;
}

uint8_t QvBattleAtbBase(const uint8_t* rom, int32_t romLen, int32_t speed, int32_t battleSpeed) {
  // A speed of 0 counts as 1 and one above 16 as 16, so the table stays in its row.
  const int32_t m = speed < 1 ? 1 : speed > 16 ? 16 : speed;
  // The clamped speed is added as 1 to 16, not 0 to 15. Speed 12 at battle speed 2 reads offset 32
  // + 12 = 44, and the result is that entry plus 105 - 72 = 33.
  const int32_t entry = rom ? QvRomByte(rom, romLen, kSpeedTable + 16 * (battleSpeed & 7) + m) : 0;
  return uint8_t(entry + 105 - 6 * m);
}

// C1/BD6F: the counter from the base, halved and doubled by the statuses.
void QvBattleAtbLoad(QvWram* w, int32_t i) {
  if (!w || i < 0 || i > 10) return;
  const uint32_t rec = QvBattleCmbOffset(i);
  const uint8_t base = QvBattleRd8(w, 0xB158 + uint32_t(i));
  const uint8_t slow = uint8_t(QvBattleRd8(w, rec + 0x20) | QvBattleRd8(w, rec + 0x25));
  const uint8_t fast = QvBattleRd8(w, rec + 0x1E);
  uint32_t b = base;
  // Halving comes before doubling, so a base of 101 with both bits set goes to 50 and then 100.
  // Doubling stops at 255.
  if (slow & 0x80) b >>= 1;
  if (fast & 0x20) b = b * 2 > 255 ? 255 : b * 2;
  // A base of 1 halves to 0, and the scan takes an enemy counter of 0 as run out, so the reload is
  // at least 1.
  if (b == 0) b = 1;
  QvBattleWr8(w, 0xAFAB + uint32_t(i), b);
  // The seats have two more copies of the counter, which must be written together with it.
  if (i < 3) {
    QvBattleWr8(w, 0x99DD + uint32_t(i), b);
    QvBattleWr8(w, 0x9F22 + uint32_t(i), b);
  }
  if (b != base && QvBattleTraceOn())
    fprintf(stderr, "atbload cmb%d B158=%02X +20|25=%02X +1E=%02X -> AFAB=%02X (C1/BD6F)\n", i, base, slow, fast,
            unsigned(b));
}

void QvBattleAtbRearm(QvWram* w, int32_t i) {
  if (!w || i < 0 || i > 10) return;
  // A flag of 0 is left alone, so a combatant whose gauge was stopped, as the dying marks do, is
  // not started again. Writing 1 also drops bit 7, which the scan reads as a gauge that has run
  // out.
  if (QvBattleRd8(w, 0xB03A + uint32_t(i))) QvBattleWr8(w, 0xB03A + uint32_t(i), 1);
}

void QvBattleReadyQueuePush(QvWram* w, int32_t s) {
  // Needs 0xFF at $A6D9 for the seat. Nothing here looks for the seat in the queue already;
  // SeatTurn avoids a second entry by calling this only while the seat's record byte is still 0.
  if (!w || !QvBattleIsPcSeat(s) || QvBattleRd8(w, 0xA6D9 + uint32_t(s)) != 0xFF) return;
  const uint32_t rec = 0x93EE + 7 * uint32_t(s);
  // The ready bit is set before the queue is checked for room, so a seat turned away by a full
  // queue is still marked ready.
  QvBattleWr8(w, rec, QvBattleRd8(w, rec) | 0x80);
  // The queue holds four seats; a full queue takes no more.
  const uint8_t n = QvBattleRd8(w, 0x95DA);
  if (n >= 4) return;
  QvBattleWr8(w, 0x95D6 + n, uint8_t(s));
  QvBattleWr8(w, 0x95DC + uint32_t(s), QvBattleRd8(w, 0x9916 + uint32_t(s)));
  QvBattleWr8(w, 0x95DA, n + 1);
}

// Copies a seat's record byte to its flag only when bit 7 is set, and never clears a flag. A
// record left at 1, because the push was refused, raises nothing.
void QvBattleReadyFlags(QvWram* w) {
  if (!w) return;
  for (uint32_t s = 0; s < 3; s++) {
    const uint8_t b = QvBattleRd8(w, 0x93EE + 7 * s);
    if (b & 0x80) QvBattleWr8(w, 0xB188 + s, b);
  }
}

void QvBattleReadyQueueReset(QvWram* w) {
  if (!w) return;
  // 0xFF marks an empty place. QvBattleReadyQueuePush refuses a seat whose $A6D9 byte holds
  // anything else, so this fill is what lets seats join again.
  QvBattleFill(w, 0xA6D9, 4, 0xFF);
  QvBattleWr8(w, 0xA6DD, 0xFF);
  QvBattleWr8(w, 0xA6DE, 0x00);
  QvBattleWr8(w, 0xA6DF, 0xFF);
  QvBattleWr8(w, 0xA6E0, 0xFF);
  QvBattleWr8(w, 0x95D2, 0xFF);
  QvBattleFill(w, 0x95D6, 4, 0xFF);
  QvBattleWr8(w, 0x95DA, 0);
}

void QvBattleThinkResume(QvBattleContext* ctx, int32_t a) {
  if (!ctx) return;
  // An argument of -2 passes both tests and does nothing; the scan uses it after a turn was taken.
  if (a >= 0) QvBattleAiThinkRelease(ctx, a);
  else if (a == -1 && !QvBattleAiThinkHeld(ctx)) QvBattleAiThinkIdle(ctx);
}

int32_t QvBattleTurnSettle(QvBattleContext* ctx, int32_t kind, int32_t arg) {
  if (!ctx || !ctx->wram) return 0;
  QvWram* w = ctx->wram;
  // Bit 0 of $B186 is dropped only once none of the three seats has a ready flag.
  if (!QvBattleRd8(w, 0xB188) && !QvBattleRd8(w, 0xB189) && !QvBattleRd8(w, 0xB18A))
    QvBattleWr8(w, 0xB186, QvBattleRd8(w, 0xB186) & 0xFE);
  if (QvBattleDownSweep(ctx, 0, kind)) {
    // The think is not resumed while the sweep has work staged; the argument is kept so that the
    // resume can happen later.
    ctx->settleArg = arg;
    return 1;
  }
  QvBattleThinkResume(ctx, arg);
  return 0;
}

void QvBattleLadderWipeMark(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvBattleWr8(ctx->wram, 0xA0FD, QvBattleRd8(ctx->wram, 0xA0FD) + 1);
  QvBattlePcLadderWipe(ctx);
  ctx->ladderWipeSkip = 1;
}

int32_t QvBattleFirstEnemy(const QvWram* w) {
  if (!w) return -1;
  for (uint32_t k = 0; k < 8; k++)
    if (QvBattleRd8(w, 0xAEC9 + k) != 0xFF) return 3 + int32_t(k);
  return -1;
}

void QvBattleAtbInit(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  int32_t len = 0;
  const uint8_t* rom = QvRomImageGet(&len);
  const int32_t speed = QvBattleRd8(w, 0x2990) & 7;
  const uint8_t slots = QvBattleRd8(w, 0xAEC6);
  int32_t list[11];
  int32_t n = 0;
  for (int32_t i = 0; i <= 10; i++) {
    const uint32_t u = uint32_t(i), rec = QvBattleCmbOffset(i);
    const int seat = i < 3;
    // The enemy stands in the formation if its slot is below the count at $AEC6 and its entry,
    // $AF0D for slot 0, is not 0xFF. It may be in the formation without being in the battle yet.
    const int inFormation = !seat && uint32_t(i - 3) < slots && QvBattleRd8(w, 0xAF0A + u) != 0xFF;
    // These stay for anyone neither present nor in the formation: a base of 105 and a full
    // counter.
    uint8_t base = 105, counter = 0xFF;
    if (QvBattleCmbInBattle(w, i)) {
      // A seat with 0xFF at $AEFF keeps the defaults, gets no run flag and stays out of the list.
      if (!(seat && QvBattleRd8(w, 0xAEFF + u) == 0xFF)) {
        base = QvBattleAtbBase(rom, len, QvBattleRd8(w, rec + 0x38), speed);
        QvBattleWr8(w, 0xB03A + u, 1);
        list[n++] = i;
      }
    } else if (inFormation) {
      // An enemy waiting in the formation gets its counter now. Those already in the battle hold
      // 0xFF until QvBattleAtbStart lowers them.
      base = counter = QvBattleAtbBase(rom, len, QvBattleRd8(w, rec + 0x38), speed);
    }
    QvBattleWr8(w, 0xB158 + u, base);
    QvBattleWr8(w, 0xAFAB + u, counter);
    if (seat) QvBattleWr8(w, 0x9F22 + u, 0xFF);
    if (inFormation && (QvBattleRd8(w, rec + 0x0A) & 1)) QvBattleWr8(w, 0xAF12 + u, QvBattleRd8(w, 0xAF12 + u) | 0x40);
  }
  // Fastest first; equal speeds keep their index order.
  for (int32_t a = 1; a < n; a++) {
    const int32_t c = list[a];
    const uint8_t sp = QvBattleRd8(w, QvBattleCmbOffset(c) + 0x38);
    int32_t b = a;
    // An insertion sort whose strict comparison leaves equals in place: speeds 8, 12 and 8 for
    // combatants 0, 1 and 2 give the order 1, 0, 2.
    for (; b > 0 && QvBattleRd8(w, QvBattleCmbOffset(list[b - 1]) + 0x38) < sp; b--) list[b] = list[b - 1];
    list[b] = c;
  }
  // Unused places hold 0xFF, which is no combatant.
  for (int32_t k = 0; k < 11; k++) QvBattleWr8(w, 0xB163 + uint32_t(k), k < n ? uint8_t(list[k]) : 0xFF);
}

// The turn list drawn at random: the present seats' turn entries, then the
// enemy combatants 10 down to 3, each candidate one above its combatant.
static void TurnListDraw(QvBattleContext* ctx, const uint8_t* rom, int32_t len) {
  QvWram* w = ctx->wram;
  int32_t cand[11];
  int32_t n = 0;
  for (uint32_t s = 0; s < 3; s++) {
    const uint8_t t = QvBattleRd8(w, 0xAEFF + s);
    if (t < 0x80) cand[n++] = QvBattleRd8(w, 0xB1BE + t) + 1;
  }
  // All eight enemy numbers go in whether or not the enemy is present, so the list has 8 to 11
  // entries. The scan passes over the absent ones through QvBattleCmbCanAct.
  for (int32_t c = 11; c >= 4; c--) cand[n++] = c;
  ctx->turnEntries = n;
  QvBattleWr8(w, 0xAEC7, uint8_t(n));
  int taken[11] = {};
  int32_t picks = 0;
  // Draws again whenever a candidate is already taken. If the limit is reached first, the places
  // not filled keep what the list held before.
  for (int32_t d = 0; d < kDrawLimit && picks < n; d++) {
    const int32_t r = QvBattleRand(w, rom, len, n - 1);
    if (r < 0 || r >= n || taken[r]) continue;
    taken[r] = 1;
    QvBattleWr8(w, 0xB163 + uint32_t(picks++), uint8_t(cand[r] - 1));
  }
}

// The enemy order: the slots that enter it, in the order drawn.
static void EnemyOrderDraw(QvWram* w, const uint8_t* rom, int32_t len) {
  // Places that no slot fills stay 0xFF.
  QvBattleFill(w, 0xB23A, 8, 0xFF);
  int want[8] = {};
  int32_t n = 0;
  for (uint32_t k = 0; k < 8; k++)
    if (QvBattleRd8(w, 0xAF0D + k) != 0xFF) want[k] = 1, n++;
  int32_t placed = 0;
  for (int32_t d = 0; d < kDrawLimit && placed < n; d++) {
    const int32_t r = QvBattleRand(w, rom, len, 7);
    if (r < 0 || r > 7 || !want[r]) continue;
    want[r] = 0;
    QvBattleWr8(w, 0xB23A + uint32_t(placed++), uint8_t(r));
  }
}

void QvBattleAtbStart(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  int32_t len = 0;
  const uint8_t* rom = QvRomImageGet(&len);
  QvBattleWr8(w, 0x0026, QvBattleRd8(w, 0x29AD));

  // The reward flags of each slot's enemy, its record found through the
  // game's multiply.
  for (uint32_t k = 0; k < 8; k++) {
    QvBattleWr8(w, 0xAE5D + k, 0);
    const uint8_t id = QvBattleRd8(w, 0xAF02 + k);
    if (id == 0xFF) continue;
    QvBattleWr8(w, 0x0000, k);
    QvBattleWr8(w, 0x0001, 0);
    QvBattleWr8(w, 0x0028, id);
    // With the word written one byte up, $28 and $29 hold the id and $2A and $2B hold 7. Id 10
    // gives 70, so its record starts at 0x0C5E46.
    QvBattleWr16(w, 0x0029, 0x0700);
    QvBattleWr8(w, 0x002B, 0);
    QvBattleMul16(w, 0);
    QvBattleWr16(w, 0x0002, QvBattleRd16(w, 0x002C));
    const int32_t rec = kRewardRecords + QvBattleRd16(w, 0x0002);
    uint8_t flags = 0;
    // A nonzero byte 5 of the record sets bit 7 and a nonzero byte 4 sets bit 6. Without the ROM
    // image both stay clear.
    if (rom && QvRomByte(rom, len, rec + 5)) flags |= 0x80;
    if (rom && QvRomByte(rom, len, rec + 4)) flags |= 0x40;
    QvBattleWr8(w, 0xAE5D + k, flags);
  }
  QvBattleWr8(w, 0x0000, 8);
  QvBattleAliasReset(w);

  for (int32_t s = 0; s < 3; s++) {
    const uint32_t rec = QvBattleCmbOffset(s);
    if (QvBattleRd8(w, rec + 0x2A) == 0xAB) QvBattleWr8(w, rec + 0x23, QvBattleRd8(w, rec + 0x23) | 0x04);
  }
  // Bit 5 of $2989 is set aside in $B31F and cleared, so the enemies' decide pass below runs
  // without it. It is put back right after.
  QvBattleWr8(w, 0xB31F, QvBattleRd8(w, 0x2989) & 0x20);
  QvBattleWr8(w, 0x2989, QvBattleRd8(w, 0x2989) & ~0x20u);

  // Without the ROM image the list keeps the speed order from QvBattleAtbInit, and turnEntries is
  // not set here.
  if (rom) {
    TurnListDraw(ctx, rom, len);
    EnemyOrderDraw(w, rom, len);
  }

  // The fastest combatant starts one tick from its turn.
  int32_t least = 256;
  for (int32_t i = 0; i <= 10; i++) {
    if (!QvBattleCmbInBattle(w, i) || QvBattleRd8(w, 0xAEFF + uint32_t(i)) == 0xFF) continue;
    const uint8_t base = QvBattleRd8(w, 0xB158 + uint32_t(i));
    if (base && base < least) least = base;
  }
  // The same amount comes off each base. Bases 60, 75 and 90 give b = 59 and counters 1, 16 and
  // 31, which keeps the gaps between combatants. With no usable base nothing is taken off.
  const int32_t b = least < 256 ? least - 1 : 0;
  for (int32_t i = 0; i <= 10; i++) {
    if (!QvBattleCmbInBattle(w, i)) continue;
    const uint32_t u = uint32_t(i);
    const uint8_t base = QvBattleRd8(w, 0xB158 + u);
    const uint8_t counter = QvBattleRd8(w, 0xAEFF + u) == 0xFF ? 0xFF : base > b ? uint8_t(base - b) : 0;
    QvBattleWr8(w, 0xAFAB + u, counter);
    if (i < 3) QvBattleWr8(w, 0x9F22 + u, counter);
  }

  QvBattleAiDecidePass(ctx);

  const uint8_t first = QvBattleRd8(w, 0xB31F) & 0x20;
  QvBattleWr8(w, 0x2989, QvBattleRd8(w, 0x2989) | first);
  if (first) {
    // The party strikes first: it acts at once, the enemies wait.
    QvBattleFill(w, 0xAFAB, 3, 1);
    QvBattleFill(w, 0xAFAE, 8, 0xFF);
  }

  if (QvEnvOn(&g_atbTrace)) {
    fprintf(stderr, "atbload min=%02X base=%02X B158=", unsigned(least), unsigned(b));
    for (int32_t i = 0; i <= 10; i++)
      if (QvBattleCmbInBattle(w, i)) fprintf(stderr, "%02X ", QvBattleRd8(w, 0xB158 + uint32_t(i)));
    fprintf(stderr, "AFAB=");
    for (int32_t i = 0; i <= 10; i++)
      if (QvBattleCmbInBattle(w, i)) fprintf(stderr, "%02X ", QvBattleRd8(w, 0xAFAB + uint32_t(i)));
    fprintf(stderr, "\n");
  }

  QvBattleReadyQueueReset(w);
  QvBattleWr8(w, 0x95D5, 0xFF);
  QvBattleFill(w, 0x95DB, 4, 0);
  QvBattleWr8(w, 0x9609, 0);
  QvBattleWr8(w, 0x00E5, 0);
  QvBattleWr8(w, 0x00A4, 0);
}

static int SeatReady(const QvWram* w) {
  for (uint32_t s = 0; s < 3; s++)
    if (QvBattleRd8(w, 0xB188 + s) & 0x80) return 1;
  return 0;
}

// A seat whose gauge ran out: a forced action, a refresh, the demo's commands, or ready with the chime.
static void SeatTurn(QvBattleContext* ctx, int32_t c, int* taken) {
  QvWram* w = ctx->wram;
  const uint32_t rec = 0x93EE + 7 * uint32_t(c);
  // A seat that cannot choose counts as having taken its turn. Its gauge is reloaded here only if
  // statusOpenFrame is negative.
  if (QvBattleCantActCheck(ctx, c)) {
    *taken = 1;
    if (ctx->statusOpenFrame < 0) {
      QvBattleAtbLoad(w, c);
      QvBattleAtbRearm(w, c);
    }
  } else if (QvBattleRd8(w, rec)) {
    // A nonzero record means the seat was already announced, so only the flags are refreshed and
    // no second chime is posted.
    QvBattleReadyFlags(w);
  } else if (QvBattleRd8(w, 0x2989) & 0x20) {
    QvBattleDemoCommands(ctx);
  } else {
    // The 1 marks the seat as announced, the push makes it 0x81, and the refresh copies 0x81 to
    // the flag. The order matters, because the refresh looks for bit 7.
    QvBattleWr8(w, rec, 1);
    QvBattleReadyQueuePush(w, c);
    QvBattleReadyFlags(w);
    const int32_t posted = QvBattleSfxPost(ctx, 0x19, 0x42, 0x80);
    if (QvBattleTraceOn() && (posted || !QvBattleHostOpsGet()))
      fprintf(stderr, "battlesfx f%d ready-chime seat%d id=42 pan=80 (C1/1B41) A013=%d\n", ctx->frame, c,
              QvBattleRd8(w, 0xA013));
  }
}

// An enemy whose counter ran out takes its turn when it stands still.
static void EnemyTurn(QvBattleContext* ctx, int32_t c, int* taken) {
  QvWram* w = ctx->wram;
  const uint32_t u = uint32_t(c);
  const uint8_t state = QvBattleRd8(w, 0x5E0A + u);
  const int still = state == 0 || state == 4 || state == 6 || (state >= 10 && state <= 16);
  // An enemy in any other state waits for a later scan, unless its $9826 byte is set. That byte is
  // used up here, even if the $B247 test below then turns the enemy away.
  if (!still && !QvBattleRd8(w, 0x9826 + u)) return;
  QvBattleWr8(w, 0x9826 + u, 0);
  if (QvBattleRd8(w, 0xB247 + u)) return;
  *taken = 1;
  QvBattleEnemyTurnOpen(ctx, c, 0);
  if (ctx->actionLive) {
    char mark[32];
    snprintf(mark, sizeof mark, "enemy-act id%02X#%d op%02X", QvBattleRd8(w, QvBattleCmbOffset(c)), c - 3,
             QvBattleRd8(w, 0xAEE3));
    QvBattleTrace(ctx, mark);
  }
}

void QvBattleAtbScan(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  ctx->scanDeferred = 0;
  const int pending = ctx->enemyPendingActor >= 0;
  int32_t c = -1;
  // With an action running, an enemy pending or no list drawn, c stays -1 and no turn is opened on
  // this call.
  if (!ctx->actionLive && !pending && ctx->turnEntries > 0) {
    const uint8_t cursor = QvBattleRd8(w, 0xB185);
    // The cursor counts from 1, and 0 stands for the last entry. With 11 entries, a cursor of 0
    // reads index 10, at $B16D.
    const int32_t entry = cursor ? cursor : QvBattleRd8(w, 0xAEC7);
    c = QvBattleRd8(w, 0xB163 + uint32_t(entry - 1));
    if (QvEnvOn(&g_scanTrace)) {
      const int known = c <= 10;
      fprintf(stderr, "scan f%d cur=%d cmb=%d afab=%02X flag=%02X mode=%d arr=%d act=%d\n", ctx->frame, entry - 1, c,
              known ? QvBattleRd8(w, 0xAFAB + uint32_t(c)) : 0xEE, known ? QvBattleRd8(w, 0xB03A + uint32_t(c)) : 0xEE,
              IsEnemy(c) ? QvBattleRd8(w, 0x9747 + uint32_t(c)) : -1,
              IsEnemy(c) ? QvBattleRd8(w, 0x9826 + uint32_t(c)) : -1, ctx->actionLive);
    }
  }

  int taken = 0;
  // A seat is due when bit 7 of its run flag is set, an enemy when its counter is 0.
  if (QvBattleIsPcSeat(c) && QvBattleCmbCanAct(w, c) && (QvBattleRd8(w, 0xB03A + uint32_t(c)) & 0x80))
    SeatTurn(ctx, c, &taken);
  else if (IsEnemy(c) && QvBattleCmbCanAct(w, c) && QvBattleRd8(w, 0xAFAB + uint32_t(c)) == 0)
    EnemyTurn(ctx, c, &taken);

  int dispatched = 0;
  if (taken && IsEnemy(c)) {
    // While the enemy's action is still under way the scan stops before the cancel check and the
    // settling. It stores c + 1, so that 0 can mean nothing deferred.
    if (ctx->actionLive || QvBattleBusy(ctx) || ctx->enemyPendingActor >= 0) {
      ctx->scanDeferred = c + 1;
      return;
    }
  } else if (!taken && ctx->cmdQueueCount > 0 && !ctx->actionLive && !QvBattleBusy(ctx) &&
             ctx->enemyPendingActor < 0 && c >= 0 && c <= 10) {
    // An enemy's entry lets a queued command go at any time, but a seat's entry does so only when
    // that seat's own gauge has run out.
    const int runOut = QvBattleCmbCanAct(w, c) && (QvBattleRd8(w, 0xB03A + uint32_t(c)) & 0x80);
    if ((IsEnemy(c) || runOut) && ctx->schedDueFrame < 0) {
      ctx->schedDelay = 0;
      QvBattleCmdSchedule(ctx);
      dispatched = 1;
      // If the command did not finish at once, the settling has to wait for it, and the pose
      // ladders are wiped before it starts.
      if (ctx->pcActPending || ctx->schedDueFrame >= 0) {
        ctx->dispatchWait = 2;
        QvBattleLadderWipeMark(ctx);
      }
    }
  }

  if (QvBattleIsPcSeat(c) || taken || SeatReady(w)) QvBattleCommandCancelCheck(ctx);

  // Four ways out. A waiting command leaves the settling to a later resume, a finished one settles
  // now, and an enemy entry where nothing happened with no seat ready only runs the idle think.
  // The rest settle, passing -2 after a taken turn so that no think is resumed.
  if (dispatched && ctx->dispatchWait > 0) ctx->scanResume = 1;
  else if (dispatched) QvBattleTurnSettle(ctx, 3, -1);
  else if (!taken && IsEnemy(c) && !SeatReady(w)) QvBattleThinkResume(ctx, -1);
  else QvBattleTurnSettle(ctx, 3, taken ? -2 : -1);
}
