/*
 * Puts the battle's work RAM and context into their starting state and answers timing questions
 * about the intro. The set-up functions do nothing on a null context, and those that work mainly
 * on work RAM also return when it is missing. Seats are combatants 0-2 and enemies are combatants
 * 3-10, and the loops use that numbering to find records and table entries. The wipe clears
 * $2D01-$ACEC, a range in which many of the other functions store values, so it has to run before
 * them. The test overrides and the pose and colour set-up read presence marks and layout records,
 * which must be filled by then.
 */
#include "battle/battle_startup.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "base/env_switch.h"
#include "battle/atb_gauges.h"
#include "battle/battle_input.h"
#include "battle/battle_items.h"
#include "battle/battle_rom_tables.h"
#include "battle/battle_techs.h"
#include "battle/battle_wram.h"
#include "battle/bg_swap_queue.h"
#include "battle/context_none.h"
#include "battle/death_effects.h"
#include "battle/pose_ladders.h"
#include "battle/render_snapshot.h"
#include "battle/screen_bits.h"
#include "battle/scroll_lines.h"
#include "field/wram.h"
#include "oracle/timing_rules.h"

static QvEnvSwitch g_wipeAudit{"QV_BATTLE_WIPEAUDIT"};
static QvEnvSwitch g_waitMode{"QV_BATTLE_WAITMODE"};
static QvEnvSwitch g_tavinHp{"QV_BATTLE_TAVINHP"};
static QvEnvSwitch g_pcHp{"QV_BATTLE_PCHP"};
static QvEnvSwitch g_critRate{"QV_BATTLE_CRITRATE"};
static QvEnvSwitch g_enemyEvade{"QV_BATTLE_ENEMYEVADE"};
static QvEnvSwitch g_forceLvl{"QV_BATTLE_FORCELVL"};
static QvEnvSwitch g_forceTech{"QV_BATTLE_FORCETECH"};

// A switch added above has to be listed here as well, or a test that changes it keeps the earlier
// reading.
void QvBattleStartupSwitchesForget() {
  for (QvEnvSwitch* sw : {&g_wipeAudit, &g_waitMode, &g_tavinHp, &g_pcHp, &g_critRate, &g_enemyEvade, &g_forceLvl,
                          &g_forceTech})
    QvEnvForget(sw);
}

// Bit 7 of the seat's $2980 byte marks it empty, so $80 and $FF read as absent and any value below
// $80 as present.
static int32_t SeatPresent(const QvWram* w, uint32_t s) { return (QvBattleRd8(w, 0x2980 + s) & 0x80) == 0; }

// The value of a test switch kept inside [lo, hi]; a value that is not a
// number reads 0.
static uint32_t SwitchClamped(QvEnvSwitch* sw, long lo, long hi) {
  // The limits are applied while the value is still signed. With 0 and $FF, -5 gives 0 and 300
  // gives 255; casting first would turn -5 into a huge number.
  long v = QvEnvLong(sw, 0);
  if (v < lo) v = lo;
  if (v > hi) v = hi;
  return uint32_t(v);
}

// The work variables of the battle's video, effects and windows.
void QvBattleVideoInit(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  // Bit 0 alters two start values below, $CD46 and the low bit of $BC86. Bit 1 leaves the field's
  // HDMA channels running.
  const uint8_t flags = QvBattleRd8(w, 0x2A21);

  // Effect and message state.
  QvBattleFill(w, 0xCCEA, 4, 0);
  QvBattleFill(w, 0xCD02, 2, 0);
  QvBattleWr8(w, 0xCD05, 0x00);
  QvBattleWr8(w, 0xCD06, 0xFF);
  QvBattleFill(w, 0xCD1D, 2, 0);
  QvBattleFill(w, 0xCE16, 2, 0xFF);
  QvBattleWr8(w, 0xCA25, 8);
  QvBattleWr8(w, 0xCA26, 0);
  for (uint32_t a : {0xCFFFu, 0xCE12u, 0xCA32u, 0xCA92u, 0xCA20u, 0x5D9Bu}) QvBattleWr8(w, a, 0);
  QvBattleWr8(w, 0xCA1D, 0xFF);
  QvBattleWr8(w, 0xCA1E, 0);
  QvBattleWr8(w, 0xCD46, (flags & 1) ? 0xFD : 0xFF);

  // Windows and colour maths.
  QvBattleFill(w, 0xBE9B, 4, 0x78);
  QvBattleFill(w, 0xBEAB, 2, 0);
  QvBattleFill(w, 0xC863, 3, 0);
  for (uint32_t a : {0xBE9Fu, 0xBEA3u, 0xBEA7u, 0xCA02u, 0xCA06u, 0xCA0Au, 0xCA0Eu, 0xCA12u, 0xC861u})
    QvBattleWr16(w, a, 0);
  for (uint32_t i = 0; i < 8; i++) QvBattleWr16(w, 0xC151 + 2 * i, 0xFF00);
  QvBattleWr16(w, 0xC14F, 9);
  QvBattleWr16(w, 0xBEA1, 0x77);
  QvBattleWr16(w, 0xBEA9, 0x77);
  QvBattleWr16(w, 0xBEA5, 0xFFDF);
  QvBattleWr16(w, 0xCA04, 0xFF27);
  QvBattleWr16(w, 0xCA08, 0xD7);
  QvBattleWr16(w, 0xCA0C, 0xD7);
  QvBattleWr16(w, 0xCA10, 0x0D);
  QvBattleWr16(w, 0xCA14, 0xBD);
  QvBattleFill(w, 0xC02B, 4, 5);
  ctx->colWinBase = 0xC9A2;

  // The field's video values, and the base scroll lines drawn from them.
  QvBattleCopy(w, 0x2C70, 0x1D87, 12);
  QvBattleCopy(w, 0x2C5A, 0x1D87, 12);
  QvBattleWr8(w, 0xBC85, QvBattleRd8(w, 0x2C56));
  QvBattleWr8(w, 0xBC88, QvBattleRd8(w, 0x2C59));
  uint8_t bg = QvBattleRd8(w, 0x2C57);
  if (flags & 1) bg &= 0xFE;
  QvBattleWr8(w, 0xBC86, bg);
  // Each group is repeated 32 times and fills $80 bytes, so the three tables adjoin: $BC89-$BD08,
  // $BD09-$BD88 and $BD89-$BE08.
  for (uint32_t n = 0; n < 32; n++) {
    QvBattleCopy(w, 0xBC89 + 4 * n, 0x2C70, 4);
    QvBattleCopy(w, 0xBD09 + 4 * n, 0x2C74, 4);
    QvBattleCopy(w, 0xBD89 + 4 * n, 0x2C78, 4);
  }
  QvBfxScrollBaseKeep(w);

  // The window line tables: the edge word steps by 4 after line 19, then
  // every 12 lines.
  uint16_t v = 0xFFFC;
  for (uint32_t n = 0; n < 48; n++) {
    if (n == 19 || (n > 19 && (n - 19) % 12 == 0)) v = uint16_t(v + 4);
    QvBattleWr16(w, 0xBEAB + 4 * n, 0);
    QvBattleWr16(w, 0xBEAB + 4 * n + 2, v);
    QvBattleWr16(w, 0xBF6B + 4 * n, 0);
    // The second table's edge is 152 lower, modulo 65536: $FFFC becomes $FF64 and 0 becomes $FF68.
    QvBattleWr16(w, 0xBF6B + 4 * n + 2, uint16_t(v - 152));
  }

  memset(ctx->fxLayerMap, 0, sizeof ctx->fxLayerMap);
  memset(ctx->fxLayerTiles, 0, sizeof ctx->fxLayerTiles);

  // More effect state.
  QvBattleFill(w, 0x009E, 3, 0);
  for (uint32_t a : {0x98CAu, 0xCA23u, 0xCD23u, 0xCCB0u, 0xCD29u, 0xCCB8u, 0xCCC0u}) QvBattleWr8(w, a, 0);
  QvBattleFill(w, 0xCA16, 2, 0);
  QvBattleFill(w, 0xCD2D, 2, 0);
  // The masked bit keeps its place, so the four bytes below receive 0 or 2, not 0 or 1.
  const uint8_t bit1 = QvBattleRd8(w, 0x2989) & 2;
  for (uint32_t a : {0x00ECu, 0xCA21u, 0xCA22u, 0xCCA1u}) QvBattleWr8(w, a, bit1);
  QvBattleFill(w, 0xCCA4, 12, 0);
  for (uint32_t a : {0xCCE5u, 0xCD07u, 0xCD0Cu, 0xCAD3u, 0xCD3Cu, 0xCD43u}) QvBattleWr8(w, a, 0);
  for (uint32_t a : {0x99D2u, 0xCD0Au, 0xCE10u, 0x007Cu, 0xCD44u, 0xCDC7u, 0xCE0Du, 0xCE0Au}) QvBattleFill(w, a, 2, 0);
  QvBattleFill(w, 0xBB01, 4, 0);
  QvBattleWr8(w, 0xCE0C, 8);

  // The colour cycle starts where the ROM's colour stands in the field's row.
  uint8_t cycle = 0;
  QvBattleRomView rom{};
  if (QvBattleRomViewGet(&rom) && QvBattleRomHolds(rom, 0x10FBE2, 2)) {
    const uint16_t colour = QvBattleRomAt16(rom, 0x10FBE2);
    // Searches the 14 colours at $20A2-$20BD and stops at the first match, so a duplicate takes
    // the lower index. With no ROM view or no match the cycle stays 0.
    for (uint32_t i = 0; i < 14; i++)
      if (QvBattleRd16(w, 0x20A2 + 2 * i) == colour) {
        cycle = uint8_t(i);
        break;
      }
  }
  QvBattleWr8(w, 0xCDC9, cycle);
  QvBattleWr8(w, 0xCE13, 7);

  // The field's HDMA channels stop unless the battle keeps them.
  if (!(flags & 2))
    for (uint32_t ch = 0; ch < 8; ch++)
      if (QvBattleRd8(w, 0x0520 + 12 * ch + 1) & 0x80) QvBattleWr8(w, 0x0520 + 12 * ch, 0);

  // Line tables.
  for (uint32_t i = 0; i < 448; i++) {
    QvBattleWr16(w, 0xC161 + 2 * i, 0x00FF);
    QvBattleWr16(w, 0xC4E1 + 2 * i, 0x00FF);
  }
  // The fill stops short of $BC85, because the video values from there on were stored earlier in
  // this function.
  QvBattleFill(w, 0xBB05, 0xBC85 - 0xBB05, 0);
  QvBattleCopy(w, 0xCCEE, 0x2030, 16);
  QvBattleBgLinesLoad(w, 8);
  QvBattleBgLinesInit(w);
}

// The battle work area is wiped; under QV_BATTLE_WIPEAUDIT the runs
// of non-zero bytes it held are printed first (what the field or the last
// battle left behind).
void QvBattleWipeAudit(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  constexpr uint32_t kFirst = 0x2D01, kLast = 0xACEC;
  constexpr int32_t kMaxRuns = 200;
  if (QvEnvOn(&g_wipeAudit)) {
    fprintf(stderr, "wipeaudit f%d nonzero in $2D01..$ACEC before the wipe:", ctx->frame);
    int32_t runs = 0;
    // A pass either steps over one zero byte or takes in a whole run. Bytes 00 05 05 00 07 09 from
    // $2D01 print as 2D02-2D03=05 and 2D05-2D06=*, the star standing for a run of differing
    // values.
    for (uint32_t a = kFirst; a <= kLast;) {
      if (QvBattleRd8(w, a) == 0) {
        a++;
        continue;
      }
      // Tested only once another run has been found, so exactly 200 runs print without dots and
      // the 201st ends the list.
      if (runs == kMaxRuns) {
        fprintf(stderr, " ...");
        break;
      }
      const uint8_t first = QvBattleRd8(w, a);
      int32_t same = 1;
      uint32_t b = a;
      // Looking one byte ahead against kLast keeps a run from reaching past the range that is
      // wiped.
      while (b + 1 <= kLast && QvBattleRd8(w, b + 1) != 0) {
        if (QvBattleRd8(w, b + 1) != first) same = 0;
        b++;
      }
      if (same) fprintf(stderr, " %04X-%04X=%02X", a, b, first);
      else fprintf(stderr, " %04X-%04X=*", a, b);
      runs++;
      a = b + 1;
    }
    fprintf(stderr, " (%d ranges)\n", runs);
  }
  // Runs whether or not the report was asked for. kLast belongs to the range, hence the + 1: $7FEC
  // bytes are cleared.
  QvBattleFill(w, kFirst, kLast - kFirst + 1, 0);
}

// The field's per-character exclusions, when its switch is on.
void QvBattlePartyExclusions(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  // Without this memory the exclusions count as off. The seats' bytes at $A09B are not written on
  // this path or when the switch is off, so they keep what they held, zero after the wipe.
  if (!ctx->wram7f) {
    QvBattleWr8(w, 0xA0A6, 0);
    return;
  }
  const uint8_t sw = ctx->wram7f[0x00BA];
  QvBattleWr8(w, 0xA0A6, sw & 1);
  if (!(sw & 1)) return;
  // The low three bits of the seat's $2980 byte choose one of the eight bytes from $00B4. Empty
  // seats are not skipped; the mask just drops their bit 7.
  for (int32_t s = 2; s >= 0; s--)
    QvBattleWr8(w, 0xA09B + uint32_t(s), ctx->wram7f[0x00B4 + (QvBattleRd8(w, 0x2980 + uint32_t(s)) & 7)]);
  // Bit 1 of the switch byte, inverted: a switch byte of 1 stores 2 and one of 3 stores 0.
  QvBattleWr8(w, 0xA0A7, uint8_t(~sw) & 2);
}

// The test switches: set HP, critical chance, enemy evasion, a level-up or a
// tech on the next win. Values are decimal; one that is not a number reads 0.
void QvBattleTestOverrides(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  // Seat 0's HP keeps the value's low 16 bits, as the game's store does.
  if (QvEnvOn(&g_tavinHp)) QvBattleWr16(w, QvBattleCmbOffset(0) + 0x03, uint16_t(QvEnvLong(&g_tavinHp, 0)));
  // Comes after the seat 0 switch, so with both on this value wins for seat 0 if that seat is
  // present. It also clamps where the other truncates: 70000 gives 65535 here but 4464 there.
  if (QvEnvOn(&g_pcHp)) {
    const uint32_t hp = SwitchClamped(&g_pcHp, 0, 0xFFFF);
    for (uint32_t s = 0; s < 3; s++)
      if (SeatPresent(w, s)) QvBattleWr16(w, QvBattleCmbOffset(int32_t(s)) + 0x03, hp);
  }
  if (QvEnvOn(&g_critRate)) {
    const uint32_t rate = SwitchClamped(&g_critRate, 0, 0xFF);
    for (uint32_t s = 0; s < 3; s++)
      if (SeatPresent(w, s)) QvBattleWr8(w, QvBattleCmbOffset(int32_t(s)) + 0x45, rate);
  }
  if (QvEnvOn(&g_enemyEvade)) {
    const uint32_t evade = SwitchClamped(&g_enemyEvade, 0, 0xFF);
    // Enemy k is combatant k + 3, and $FF at $AF02 + k marks an empty place, whose record is left
    // alone.
    for (uint32_t k = 0; k < 8; k++)
      if (QvBattleRd8(w, 0xAF02 + k) != 0xFF) QvBattleWr8(w, QvBattleCmbOffset(int32_t(k) + 3) + 0x3B, evade);
  }
  // For this switch and the tech switch below it only matters that they are on; the stores use
  // fixed numbers, not the switch's value.
  if (QvEnvOn(&g_forceLvl))
    for (uint32_t s = 0; s < 3; s++)
      if (SeatPresent(w, s)) {
        QvBattleWr8(w, QvBattleCmbOffset(int32_t(s)) + 0x12, 10);
        QvBattleWr16(w, QvBattleCmbOffset(int32_t(s)) + 0x2B, 5);
      }
  if (QvEnvOn(&g_forceTech))
    for (uint32_t s = 0; s < 3; s++)
      if (SeatPresent(w, s)) QvBattleWr16(w, QvBattleCmbOffset(int32_t(s)) + 0x2D, 2);
}

void QvBattleContextReset(QvBattleContext* ctx) {
  if (!ctx) return;
  // The frame machine.
  ctx->frame = 0;
  // Frames are counted from 0, so -1 is used here and in eventFrame for a frame that has not been
  // set.
  ctx->liveTick = -1;
  ctx->frameAdvanced = 0;
  ctx->endKind = 0;
  ctx->victoryFrames = 0;
  ctx->tornDown = 0;
  ctx->moduleTailRan = 0;
  ctx->fleeTriggered = 0;
  ctx->padMirror = 0;
  ctx->stallFrames = 0;
  ctx->snapHeld = 0;
  ctx->liveLatch = 0;
  // The event record.
  memset(ctx->eventName, 0, sizeof ctx->eventName);
  ctx->eventCount = 0;
  ctx->eventFrame = -1;
  // The live action.
  ctx->actionLive = 0;
  ctx->actionStart = 0;
  ctx->actionSpan = 0;
  ctx->strikeDone = ctx->damageShown = 0;
  ctx->actionIsTech = ctx->criticalAnim = 0;
  ctx->weaponSfxState = 0;
  ctx->actionHasScript = 0;
  ctx->criticalHit = 0;
  ctx->pcActions = ctx->enemyActions = 0;
  // The command queue and dispatch.
  ctx->cmdQueueCount = 0;
  ctx->schedDelay = 0;
  ctx->pcActPending = 0;
  ctx->dispatchWait = 0;
  // Results.
  ctx->hpFloorState = 0;
  QvBattleNoneValues(ctx);
  QvBattleDeathEffectsReset();
  QvBattleSnapOwnerSet(ctx);
  // The one direct work RAM store in this reset, guarded by itself so that the context fields are
  // reset even without work RAM.
  if (ctx->wram) QvBattleWr8(ctx->wram, 0xB3E6, QvBattleRd8(ctx->wram, 0x29AD));
}

// The input fields, the item and tech lists, the field's settings
// and the flags the accessories and enemies bring.
void QvBattleSeatFlagsInit(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  QvBattleItemListBuild(ctx);
  const uint8_t settings = QvBattleRd8(w, 0x2991);
  // The bits are stored in place, not shifted down: settings of $C0 give $40 here and $80 in
  // $A0D5.
  QvBattleWr8(w, 0xA0D4, settings & 0x40);
  QvBattleWr8(w, 0xA0D5, settings & 0x80);
  QvBattleTechListBuild(ctx);
  QvBattleWr8(w, 0xA0DB, QvBattleRd8(w, 0x2990) & 0x80);
  uint8_t count = 0;
  for (int32_t s = 0; s < 3; s++) {
    // The seat's presence is not tested, so the accessory byte of each of the three records counts
    // and the result lies between 0 and 3.
    const uint8_t acc = QvBattleRd8(w, QvBattleCmbOffset(s) + 0x2A);
    if (acc == 0xA4 || acc == 0xB8) count++;
  }
  QvBattleWr8(w, 0x9F34, count);
  // Stores 2 when bit 1 of the enemy record's byte $1A is clear and 0 when it is set. Empty enemy
  // places get a value too.
  for (int32_t k = 0; k < 8; k++)
    QvBattleWr8(w, 0x9F2C + uint32_t(k), uint8_t(~QvBattleRd8(w, QvBattleCmbOffset(k + 3) + 0x1A)) & 2);
}

void QvBattleEnemyTurnReset(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  for (uint32_t a : {0xA013u, 0x00A4u, 0x00E5u, 0x9877u, 0xAE93u}) QvBattleWr8(w, a, 0);
  QvBattleFill(w, 0xAEE3, 3, 0);
  QvBattleFill(w, 0xAECC, 11, 0xFF);
  QvBattleFill(w, 0xAED8, 11, 0xFF);
  QvBattleFill(w, 0xB242, 8, 0xFF);
  for (uint32_t k = 0; k < 8; k++) {
    QvBattleFill(w, 0xB1D4 + 2 * k, 2, 0);
    QvBattleFill(w, 0xB1E4 + 2 * k, 2, 0);
    QvBattleWr8(w, 0xB2B6 + k, 0);
    QvBattleWr8(w, 0xB26B + k, 0xFF);
    QvBattleWr8(w, 0xB16E + k, 0xFF);
  }
  for (int32_t k = 0; k < 8; k++) ctx->enemyApproach[k] = ctx->enemyMsgTimer[k] = ctx->enemyMsgThen[k] = 0;
  // Slots, actors, targets and frames start at -1, because 0 is itself a valid number for them.
  // Plain flags and timers start at 0.
  ctx->counterSlot = -1;
  ctx->enemyMsgEndFrame = -1;
  ctx->enemyPendingActor = -1;
  ctx->enemyPendingTarget = -1;
  ctx->counterTarget = ctx->counterStepFrame = ctx->counterMsgSlot = ctx->counterMsgTarget = -1;
  ctx->msgBoxStep = -1;
  ctx->cmdMsgActor = -1;
  ctx->enemyPendingHeader = ctx->enemyPendingBegun = 0;
  ctx->enemyTurnReady = 0;
  ctx->ladderArmed = 0;
  ctx->prevEntryHold = 0;
}

// Works on context fields and the remembered ladder poses, so it needs no work RAM. Modes, indexes
// and frames take -1 for none, while counters, offsets and flags take 0.
void QvBattleActionFieldsReset(QvBattleContext* ctx) {
  if (!ctx) return;
  ctx->leadPoseMode = ctx->leadPose = ctx->leadLadderWindow = -1;
  ctx->leadLadderEntry = 0;
  ctx->leadOffset[0] = ctx->leadOffset[1] = 0;
  ctx->walkSet = ctx->walkLadderDwell = 0;
  ctx->walkArriveFrame = ctx->walkHomeFrame = ctx->walkLadderIndex = -1;
  ctx->flashTarget = ctx->flashColour = -1;
  ctx->flashTimer = 0;
  ctx->enemyPreHit = 0;
  ctx->ascArmed = 0;
  QvBattlePcLadderPosesForget();
}

// Each combatant's script palette state, and the latch's copies.
void QvBattleScriptColoursInit(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  for (uint32_t s = 0; s < 3; s++) {
    // Seats 0, 1 and 2 get 10, 12 and 14. The same value goes to both tables and the latch, so
    // that they start out in agreement.
    const uint8_t v = uint8_t(10 + 2 * s);
    QvBattleWr8(w, 0x9888 + s, v);
    QvBattleWr8(w, 0x993C + s, v);
    ctx->latch.cmbA[s] = v;
  }
  // The two bytes are merged, so a bit set in either one reaches the latch.
  ctx->latch.palSelect = QvBattleRd8(w, 0xA5E3) | QvBattleRd8(w, 0x9F46);
  for (uint32_t k = 0; k < 8; k++) {
    // Enemy layout records are 12 bytes long from $29BF, and bit 7 of byte 6 marks an empty one.
    // An empty place gets $FF at $9888 but 0 at $993C and in the latch, and its $967C byte is left
    // alone. A present enemy with 3 in byte 8 gets 6 in all three places.
    const uint32_t c = k + 3, e = 0x29BF + 12 * k;
    uint8_t v = 0;
    if (QvBattleRd8(w, e + 6) & 0x80) {
      QvBattleWr8(w, 0x9888 + c, 0xFF);
    } else {
      v = uint8_t(2 * QvBattleRd8(w, e + 8));
      QvBattleWr8(w, 0x9888 + c, v);
      QvBattleWr8(w, 0x967C + c, QvBattleRd8(w, e + 7) & 7);
    }
    QvBattleWr8(w, 0x993C + c, v);
    ctx->latch.cmbA[c] = v;
  }
}

void QvBattleFieldsReset(QvBattleContext* ctx) {
  if (!ctx) return;
  ctx->hurtTarget = -1;
  ctx->scriptFlashMask = 0;
  ctx->actionBare = 0;
  ctx->scriptEndRel = ctx->scriptArmed = ctx->endWait = 0;
  ctx->statusAction = 0;
  ctx->cmdMsgStep = -1;
  QvBfxStateReset();
}

// The ready queue, the wait mode and the party window's layout.
void QvBattleModeInit(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  QvBattleReadyQueueReset(w);
  QvBattleWr8(w, 0x95D5, 0xFF);
  QvBattleFill(w, 0x95DB, 4, 0);
  QvBattleWr8(w, 0x9609, 0);
  QvBattleWr8(w, 0x9614, 0);
  // Has to come before $99E1 is derived below. That byte is bit 6 of $2990 inverted, so with the
  // switch on it becomes $40.
  if (QvEnvOn(&g_waitMode)) QvBattleWr8(w, 0x2990, QvBattleRd8(w, 0x2990) & ~0x40u);
  QvBattleWr8(w, 0x99E0, 0);
  QvBattleWr8(w, 0x99E1, uint8_t(~QvBattleRd8(w, 0x2990)) & 0x40);
  QvBattleRomView rom{};
  // The byte at $2992 is an index into a row of single bytes in the ROM. If the ROM is missing or
  // does not reach that offset, $9F20 keeps its value.
  const int32_t layout = 0x0CFBC5 + QvBattleRd8(w, 0x2992);
  if (QvBattleRomViewGet(&rom) && QvBattleRomHolds(rom, layout, 1)) QvBattleWr8(w, 0x9F20, QvBattleRomAt8(rom, layout));
}

void QvBattleStagePoses(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  // Seat poses lie 5 bytes apart in the layout, enemy poses 12. $A4DC and $A4DF form one table
  // indexed by combatant, while $9907 is written for the seats only. Empty places keep what they
  // held.
  for (uint32_t s = 0; s < 3; s++)
    if (SeatPresent(w, s)) {
      const uint8_t pose = QvBattleRd8(w, 0x29B4 + 5 * s);
      QvBattleWr8(w, 0xA4DC + s, pose);
      QvBattleWr8(w, 0x9907 + s, pose);
    }
  for (uint32_t k = 0; k < 8; k++)
    if (!(QvBattleRd8(w, 0x29C5 + 12 * k) & 0x80)) QvBattleWr8(w, 0xA4DF + k, QvBattleRd8(w, 0x29C3 + 12 * k));
}

int32_t QvBattleIntroLen(const QvBattleContext* ctx) {
  if (!ctx) return 0;
  return QvTimingNmiHold() ? 58 : 69;
}

int32_t QvBattleRevealFrame(const QvBattleContext* ctx) {
  if (!ctx) return 0;
  // The part taken off depends on the rule as well: 58 - 4 = 54 and 69 - 18 = 51. The reveal thus
  // moves by 3 frames where the intro's length changes by 11.
  return QvBattleIntroLen(ctx) - (QvTimingNmiHold() ? 4 : 18);
}

int32_t QvBattleProperStart(const QvBattleContext* ctx) {
  if (!ctx) return 0;
  // The distance from the intro's end is 76 frames under either rule, so a change to the intro's
  // length moves this frame with it.
  return QvBattleIntroLen(ctx) + 76;
}

int32_t QvBattleIsPastStart(const QvBattleContext* ctx) { return ctx && ctx->frame > 2 ? 1 : 0; }
