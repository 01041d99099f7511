/*
 * Drives a battle from outside: it sets the battle up, steps it frame by frame, publishes what the
 * renderer reads and prepares the return to the field. QvBattleInit must come first; QvBattleStep
 * then wraps QvBattleFrame with the deferred message, sound and snapshot work, and QvBattleRun
 * loops over both for a host that wants a single call. The HUD snapshot gathers tilemap words and
 * frame tiles from work RAM when their upload flags are set. Two statics outlive a single context:
 * the pointer to the context last run and the pose upload counters.
 */
#include "battle/battle_module.h"

#include <cstdio>
#include <cstring>

#include "battle/atb_gauges.h"
#include "battle/battle_dumps.h"
#include "battle/battle_frame.h"
#include "battle/battle_sound.h"
#include "battle/battle_startup.h"
#include "battle/battle_status.h"
#include "battle/battle_trace.h"
#include "battle/battle_vblank.h"
#include "battle/battle_wram.h"
#include "battle/combatant_movement.h"
#include "battle/combatant_records.h"
#include "battle/effect_layers.h"
#include "battle/effect_programs.h"
#include "battle/effect_sprites.h"
#include "battle/end_paths.h"
#include "battle/enemy_deaths.h"
#include "battle/host_ops.h"
#include "battle/battle_msgbox.h"
#include "battle/placement_write_back.h"
#include "battle/render_snapshot.h"
#include "battle/screen_bits.h"
#include "battle/scroll_lines.h"
#include "field/field_tick.h"
#include "oracle/timing_rules.h"

// The context that last ran a frame (its HUD snapshot is the live one).
static const QvBattleContext* g_lastRan;
// One counter for each combatant, seats 0-2 then enemies 3-10. QvBattleInit does not reset them,
// so they keep counting from one battle to the next.
static uint32_t g_sheetGen[11];

void QvBattleFieldVideoCopy(QvWram* w) {
  if (!w) return;
  QvBattleWr8(w, 0xBC87, QvBattleRd8(w, 0x2C58));
  QvBattleCopy(w, 0xBE89, 0x2C66, 4);
  QvBattleWr8(w, 0xBE91, QvBattleRd8(w, 0x2C6A));
  QvBattleWr8(w, 0xBE92, QvBattleRd8(w, 0x2C6B));
  QvBattleWr8(w, 0xBE94, QvBattleRd8(w, 0x2C6D));
  QvBattleWr8(w, 0xBE99, QvBattleRd8(w, 0x2C6E));
  QvBattleWr8(w, 0xBE9A, QvBattleRd8(w, 0x2C6F));
  QvBattleWr8(w, 0xBE93, 0xE0);
  QvBattleWr8(w, 0xC866, 0xE0);
  QvBattleWr8(w, 0xBB00, 0x0F);
}

// Builds the battle state from the staged work RAM in a fixed order: video and party first, then
// the present flags, the resets, status, gauges and placement, and last the latch and poses that
// draw on them.
void QvBattleInit(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram || !ctx->wram7f) return;
  QvWram* w = ctx->wram;
  QvBattleVideoInit(ctx);
  QvBattleFieldVideoCopy(w);
  QvBattleWipeAudit(ctx);
  QvBattlePartyExclusions(ctx);
  QvBattleCmb(ctx);

  // Present flags: the seats the field left in the party and the enemy
  // slots of the stage records.
  QvBattleFill(w, 0xA441, 11, 0xFF);
  QvBattleFill(w, 0xA44C, 11, 0xFF);
  // A clear top bit means present. The flags at $96F5 go by combatant number: the enemy record 2
  // at $29C5 + 24 = $29DD sets $96FA. Absent combatants are left as they were, not cleared.
  for (uint32_t s = 0; s < 3; s++)
    if (!(QvBattleRd8(w, 0x2980 + s) & 0x80)) QvBattleWr8(w, 0x96F5 + s, 1);
  for (uint32_t k = 0; k < 8; k++)
    if (!(QvBattleRd8(w, 0x29C5 + 12 * k) & 0x80)) QvBattleWr8(w, 0x96F5 + 3 + k, 1);
  QvBattleWr8(w, 0xA0B3, 0);

  QvBattleTestOverrides(ctx);
  QvBattleContextReset(ctx);
  QvBattleSeatFlagsInit(ctx);
  QvBattleEnemyTurnReset(ctx);
  QvBattleActionFieldsReset(ctx);
  QvBattleScriptColoursInit(ctx);
  QvBattleLoaderPtrs(w);
  QvBattleFieldsReset(ctx);
  QvBattleStatusInit(ctx);
  QvBattleStatusStartFlags(ctx);
  QvBattleStatusStartHp(ctx);
  QvBattleAtbInit(ctx);
  QvBattleModeInit(ctx);
  QvBattlePlacementInit(ctx);

  // The first video latch.
  for (uint32_t i = 0; i < 11; i++) {
    ctx->latch.cmbB[i] = QvBattleRd8(w, 0xA5CD + i);
    ctx->latch.present[i] = QvBattleRd8(w, 0x96F5 + i);
  }

  QvBattleStagePoses(ctx);
  QvBattleFill(w, 0x9919, 8, 0xFF);
  QvBattleWr8(w, 0xA112, 8);
  QvBattleWr8(w, 0xCE0F, 0);
  QvBattleSeatSetup(ctx);
  QvBattleMoveBasesSync(ctx);
  // The message box keeps its state in file statics, not in the context, so a request from the
  // last battle would otherwise carry over.
  QvBattleMsgBoxReset();
}

// The HUD snapshot's rule of the battle step: the tilemap words being
// uploaded and the window frame tiles, each when its upload flag is set.
void QvBattleHudSnapRefresh(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  // Set before the entry test, so QvBattleHudSnapLive already answers with this context during the
  // entry.
  g_lastRan = ctx;
  QvWram* w = ctx->wram;
  if (ctx->frame < QvBattleIntroFrames(ctx) || QvBattleRd8(w, 0xCE0F) || QvBattleRd8(w, 0xCD02)) return;
  uint16_t* words = ctx->hudSnap.words;
  if (QvBattleRd8(w, 0x00A0)) {
    // The buffer address is kept in two separate bytes: $9EFC = 0x0C and $9EF6 = 0xC0 give $0CC0.
    const uint32_t base = uint32_t(QvBattleRd8(w, 0x9EFC)) << 8 | QvBattleRd8(w, 0x9EF6);
    for (uint32_t i = 0; i < 192; i++) words[32 + i] = QvBattleRd16(w, base + 2 * i);
    // Clearing the flag marks the upload as taken; the words then stay in the snapshot until the
    // flag is raised again.
    QvBattleWr8(w, 0x00A0, 0);
  }
  if (QvBattleRd8(w, 0x99E2)) {
    for (uint32_t i = 0; i < 192; i++) words[288 + i] = QvBattleRd16(w, 0x0B40 + 2 * i);
    QvBattleWr8(w, 0x99E2, 0);
  }
}

// A null context reports the end at once, so a host loop cannot spin on it. The work after the
// frame needs both RAM banks and is skipped without them.
int32_t QvBattleStep(QvBattleContext* ctx, int32_t endRequest, uint32_t input) {
  if (!ctx) return 1;
  QvBfxLineStateSwap(ctx, 0);
  const int32_t result = QvBattleFrame(ctx, endRequest, input);
  QvWram* w = ctx->wram;
  if (!w || !ctx->wram7f) return result;
  // Carries out the typing step that the message box asked for during the frame; it has to wait
  // until QvBattleFrame has returned.
  QvBattleMsgTypePending(ctx);
  QvBattleDeathSfxFlush(ctx);
  if (ctx->frameAdvanced) {
    ctx->frameAdvanced = 0;
    // The loop step starts new work, so it runs only when the frame really advanced and nothing is
    // under way: no action, no scheduled command, and no victory, defeat or flight in progress.
    if (QvBattleRd8(w, 0xA013) == 0 && ctx->schedDueFrame < 0 && result == 0 && !QvBattleBusy(ctx) &&
        ctx->victoryFrames == 0 && ctx->defeatFrames == 0 && ctx->fleeTriggered == 0)
      QvBattleLoopStep(ctx);
  }
  QvBattleBgReload(ctx);
  QvBattleSnapPublish(ctx);
  QvBattlePosTrace(ctx);
  QvBfxShakeTrace(ctx);
  QvBfxObjTrace(ctx);
  QvBattleCopy(w, 0x99DD, 0xAFAB, 3);
  QvBattleHudSnapRefresh(ctx);
  QvBattleFxDump(ctx);
  QvBattleMemMon(ctx);
  return result;
}

// Runs at least one step, as the end is tested after it. The host callback supplies just the end
// request; the input bits are passed as 0.
int32_t QvBattleRun(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram || !ctx->wram7f) return 0;
  QvBattleInit(ctx);
  int32_t done = 0;
  do {
    const int32_t request = ctx->inputFn ? ctx->inputFn(ctx->inputArg) : 0;
    done = QvBattleStep(ctx, request, 0);
    const QvBattleHostOps* ops = QvBattleHostOpsGet();
    if (ops && ops->frameRun) ops->frameRun(ops->cookie);
  } while (!done);
  return ctx->wram7f[0x01EC];
}

int32_t QvBattleExitPoll(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return 0;
  QvWram* w = ctx->wram;
  // With bit 6 of $2A1F set the sound handshake is skipped and the poll succeeds at once; the same
  // happens when the host has no port reader.
  if (!(QvBattleRd8(w, 0x2A1F) & 0x40)) {
    const QvBattleHostOps* ops = QvBattleHostOpsGet();
    if (ops && ops->portRead) {
      const int32_t port1 = ops->portRead(ops->cookie, 1) & 0xFF;
      if (QvBattleTraceOn()) fprintf(stderr, "exitpoll f%d $2141=%02X\n", ctx->frame, port1);
      // The sound driver is still busy: the host polls again next frame.
      if (port1 != 0) return 0;
    }
  }
  // Reached only on success, so $2A21 keeps its value while the host is still polling.
  QvBattleWr8(w, 0x2A21, 0);
  return 1;
}

void QvBattleLeavePrep(QvBattleContext* ctx, int32_t keepPalette) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  if (keepPalette) {
    // Takes the palette straight from its work RAM copy at $2200 and leaves the DMA registers
    // alone.
    for (uint32_t i = 0; i < sizeof ctx->palette; i++) ctx->palette[i] = QvBattleRd8(w, 0x2200 + i);
  } else {
    // The game's palette upload: 512 bytes from $7E:2200 to CGDATA on DMA
    // channel 7; the registers live in the image at their own addresses.
    static const uint8_t kDma7[8] = {0x02, 0x22, 0x00, 0x22, 0x7E, 0x00, 0x02, 0x00};
    // The colour address goes to 0 and the channel is filled in before $420B, because that write
    // is what starts the transfer.
    QvBattleWr8(w, 0x2121, 0);
    for (uint32_t i = 0; i < 8; i++) QvBattleWr8(w, 0x4370 + i, kDma7[i]);
    QvBattleWr8(w, 0x420B, 0x80);
  }
  // The top bit of $0153 is set just for the two flips and cleared again; its other bits are kept.
  QvBattleWr8(w, 0x0153, QvBattleRd8(w, 0x0153) | 0x80);
  QvFieldHdmaFlip(w);
  QvFieldHdmaFlip(w);
  QvBattleWr8(w, 0x0153, QvBattleRd8(w, 0x0153) & 0x7F);
  QvBfxScrollBaseKeep(w);
  QvBattleScrollDrift(w);
  QvBattlePalAnimRun(ctx);
}

int32_t QvBattleIsActive(const QvBattleContext* ctx) { return ctx && ctx->frame > 2 ? 1 : 0; }

// True when the entry is over and both bytes are clear, the same gate QvBattleHudSnapRefresh uses.
// It does not tell whether QvBattleStep has reported the end.
int32_t QvBattleIsFinished(const QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return 0;
  return ctx->frame >= QvBattleIntroFrames(ctx) && QvBattleRd8(ctx->wram, 0xCE0F) == 0 &&
                 QvBattleRd8(ctx->wram, 0xCD02) == 0
             ? 1
             : 0;
}

int32_t QvBattleIntroFrames(const QvBattleContext* ctx) {
  if (!ctx) return 0;
  return QvBattleNmiHold() ? 58 : 69;
}

// Gives 57 with the NMI hold (58 - 1) and 54 without it (69 - 15).
int32_t QvBattleIntroRevealFrame(const QvBattleContext* ctx) {
  if (!ctx) return 0;
  return QvBattleIntroFrames(ctx) - (QvBattleNmiHold() ? 1 : 15);
}

// Shifts the frame so that the entry ends at 69 either way: with the hold frame 58 reads 69 and
// frame 100 reads 111; without it the clock equals the frame.
int32_t QvBattleAnimClock(const QvBattleContext* ctx) {
  if (!ctx) return 0;
  return ctx->frame - QvBattleIntroFrames(ctx) + 69;
}

QvBattleHudSnap* QvBattleHudSnapGet(QvBattleContext* ctx) { return ctx ? &ctx->hudSnap : nullptr; }

const QvBattleHudSnap* QvBattleHudSnapLive() { return g_lastRan ? &g_lastRan->hudSnap : nullptr; }

// Fills the whole snapshot at once, ignoring the upload flags and leaving them set. The words lie
// as 0-31 from $81BD, 32-223 the tilemap, 224-287 a constant fill and 288-479 the frame tiles.
void QvBattleHudSnapFromWram(const QvWram* w, QvBattleHudSnap* out) {
  if (!w || !out) return;
  uint16_t* words = out->words;
  for (uint32_t i = 0; i < 32; i++) words[i] = QvBattleRd16(w, 0x81BD + 2 * i);
  uint32_t base = uint32_t(QvBattleRd8(w, 0x9EFC)) << 8 | QvBattleRd8(w, 0x9EF6);
  // Only the game's three tilemap buffers are read; any other base is $0CC0.
  if (base != 0x0CC0 && base != 0xA6E1 && base != 0x0E80) base = 0x0CC0;
  for (uint32_t i = 0; i < 192; i++) words[32 + i] = QvBattleRd16(w, base + 2 * i);
  for (uint32_t i = 0; i < 64; i++) words[224 + i] = 0x2900;
  for (uint32_t i = 0; i < 192; i++) words[288 + i] = QvBattleRd16(w, 0x0B40 + 2 * i);
}

uint32_t QvBattleSheetGen(int32_t combatant) {
  return combatant >= 0 && combatant <= 10 ? g_sheetGen[combatant] : 0;
}

// Unsigned, so it wraps to 0 after the largest value; a reader should test for a change and not
// for a greater count.
void QvBattleSheetGenRaise(int32_t combatant) {
  if (combatant >= 0 && combatant <= 10) g_sheetGen[combatant]++;
}

