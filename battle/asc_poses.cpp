// The animation scripts' pictures over time: the combatants' pose
// animations (one combatant served a frame) with the kick that hands a pose
// change to the renderer's object sheets, the effect objects' frame
// animations from bank CE, and the four palette cycles.
#include <cstdio>

#include "base/env_switch.h"
#include "battle/anim_movers.h"
#include "battle/asc_movers.h"
#include "battle/battle_rom_enemy.h"
#include "battle/battle_rom_party.h"
#include "battle/battle_rom_tables.h"
#include "battle/battle_wram.h"
#include "battle/object_sheet_hook.h"
#include "battle/pose_ladders.h"

namespace {

QvEnvSwitch g_trace{"QV_BATTLE_ASCTRACE"};

constexpr int32_t kBankCE = 0x0E0000, kBankCD = 0x0D0000, kBank24 = 0x240000;
constexpr int32_t kPoseTries = 32;
// 16384 records of 4 bytes are 64 KB, so a scan covers the bank once at most. Sixteen start words
// fill $A280-$A29F; a seventeenth would overwrite the lengths at $A2A0.
constexpr int32_t kAnimRecordsMax = 16384, kAnimsMax = 16;

// Offsets wrap inside the bank: 0x10004 reads 0x0E0004.
int32_t BankCE(int32_t off) { return kBankCE + (off & 0xFFFF); }

int Rom(QvBattleRomView* v) { return QvBattleRomViewGet(v); }

// The graphics a combatant's poses come from; 0 when it shows none (its
// pose animation is switched off).
int PoseGraphics(QvWram* w, int32_t c, int32_t* g) {
  // The sign of g selects the source: character 2 gives -3, which QvAscPoseFrameLookup turns back
  // with ~. Other combatants give a byte value of 0 or more.
  if (c < 3) {
    const uint8_t ch = QvBattleRd8(w, 0x2980 + uint32_t(c));
    if (ch & 0x80) return 0;
    *g = ~int32_t(ch);
    return 1;
  }
  if (QvBattleRd8(w, 0x29A1 + 12 * uint32_t(c))) return 0;
  *g = QvBattleRd8(w, QvBattleCmbOffset(c));
  return 1;
}

void ObjAnimStep(QvWram* w, const QvBattleRomView& v, uint32_t k) {
  const uint8_t frame = uint8_t(QvBattleRd8(w, 0xA1B8 + k) + 1);
  // Frame $FF wraps to 0, the first record. When $A1C8+k is set, that wrap switches the animation
  // off instead, and the frame byte stays $FF.
  if (!frame && QvBattleRd8(w, 0xA1C8 + k)) {
    QvBattleWr8(w, 0xA1A8 + k, 0);
    return;
  }
  QvBattleWr8(w, 0xA1B8 + k, frame);
  const int32_t dir = QvBattleRd8(w, 0xA230 + k) & 3;
  // Each direction has its own run of 4-byte records. With $A238+k = 5, direction 2 and frame 3,
  // the record is 5*4*2 + 3*4 = 52 bytes past the start.
  const int32_t at = BankCE(QvBattleRd16(w, 0xA220 + 2 * k) + (QvBattleRd8(w, 0xA238 + k) & 63) * 4 * dir + frame * 4);
  const uint8_t b0 = QvBattleRomAt8(v, at), b1 = QvBattleRomAt8(v, at + 1), b2 = QvBattleRomAt8(v, at + 2),
                b3 = QvBattleRomAt8(v, at + 3);
  QvBattleWr8(w, 0xA1B0 + k, b3 & 0x7F);
  QvBattleWr16(w, 0xA260 + 2 * k, uint16_t(int16_t(int8_t(b1))));
  QvBattleWr16(w, 0xA270 + 2 * k, uint16_t(int16_t(int8_t(b2))));
  uint8_t ended = 0;
  // The end record is itself a picture, with its own time and offsets. Mode 2 sets the frame to
  // $FF so the next step lands on 0; other modes stop here and raise bit 7 of $A2C0+k.
  if (b0 & 0xE0) {
    if (QvBattleRd8(w, 0xA1A8 + k) == 2) {
      QvBattleWr8(w, 0xA1B8 + k, 0xFF);
    } else {
      QvBattleWr8(w, 0xA1A8 + k, 0);
      ended = 0x80;
    }
  }
  QvBattleWr8(w, 0xA2C0 + k, uint8_t((b0 & 31) | ended | ((b3 & 0x80) ? 0x20 : 0)));
}

}  // namespace

void QvAscPosesTraceTestReset() { QvEnvForget(&g_trace); }

// Returns 1 with the pose and its dwell, or 0 with both outputs untouched. A dwell of 0 still
// counts as found: QvAscPoseTick reads it as the end of the animation.
int32_t QvAscPoseFrameLookup(int32_t g, int32_t anim, int32_t direction, int32_t frame, int32_t* pose,
                             int32_t* dwell) {
  if (!pose || !dwell) return 0;
  direction &= 3;
  if (g < 0) {
    const int32_t ch = ~g;
    const int32_t d = QvBattleRomLadderByte(ch, anim * 4, frame);
    if (d < 0) return 0;
    const int32_t p = QvBattleRomPcPoseByte(ch, anim * 4, frame, direction);
    *pose = p < 0 ? 255 : p;
    *dwell = d;
    return 1;
  }
  QvBattleRomView v;
  QvBattleEnemyRomHeader h;
  if (!Rom(&v) || !QvBattleRomEnemyHeader(g, &h)) return 0;
  // The direction moves only the pose address; all directions share one dwell row. Animation 3,
  // direction 2, stride 32, frame 1 reads pose byte 12+64+1 = 77 and dwell byte 13.
  const int32_t p = kBank24 | int32_t((h.poseTable + uint32_t(anim * 4 + direction * h.stride + frame)) & 0xFFFF);
  const int32_t d = kBank24 | int32_t((h.secondTable + uint32_t(anim * 4 + frame)) & 0xFFFF);
  if (!QvBattleRomHolds(v, p, 1) || !QvBattleRomHolds(v, d, 1)) return 0;
  *pose = QvBattleRomAt8(v, p);
  *dwell = QvBattleRomAt8(v, d);
  return 1;
}

// Moves a pose change one stage per call: 2 waits for $A013 with no snapshot held, 1 calls the
// hook, 0 is idle. State 1 goes to 0 even when no hook is set; otherwise QvAscPoseTick would serve
// nobody again.
void QvBattleSheetHookKick(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  if (ctx->ascSheetState == 1) {
    ctx->ascSheetState = 0;
    const uint8_t c = QvBattleRd8(w, 0x9679);
    if (QvBattleObjSheetHookGet() && c <= 10 && QvBattleRd8(w, 0x967C + c) < 3) QvBattleObjSheetHookCall(w, -1, c);
  } else if (ctx->ascSheetState == 2 && !ctx->snapHeld && QvBattleRd8(w, 0xA013)) {
    ctx->ascSheetState = 1;
  }
}

void QvAscPoseTick(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  QvBattleSheetHookKick(ctx);
  // Dwells run down even while a sheet change is pending, so several combatants can be due at once
  // and wait at 0 for their turn.
  for (int32_t& d : ctx->ascPoseDwell)
    if (d > 0) d--;
  int32_t c = -1;
  // The search is a round robin: from 9 it tries 9, 10, 0, 1 and so on.
  const int32_t from = ctx->ascPoseNext >= 0 && ctx->ascPoseNext < 11 ? ctx->ascPoseNext : 0;
  for (int32_t n = 0; n < 11 && c < 0; n++) {
    const int32_t i = (from + n) % 11;
    if (ctx->ascPoseMode[i] && ctx->ascPoseDwell[i] == 0) c = i;
  }
  // A pending change blocks service before $9679 is written, because the kick still has to read
  // the previous combatant there.
  if (c < 0 || QvBattleRd8(w, 0xA028) || ctx->ascSheetState != 0) return;
  // Moved on before the early returns below, so a combatant that fails cannot hold up the others.
  ctx->ascPoseNext = (c + 1) % 11;
  QvBattleWr8(w, 0x9679, uint8_t(c));
  int32_t g = 0;
  if (!PoseGraphics(w, c, &g)) {
    ctx->ascPoseMode[c] = 0;
    return;
  }
  const int32_t dir = QvBattleRd8(w, 0x96DB + uint32_t(c)) & 3;
  ctx->ascPoseFrame[c] = (ctx->ascPoseFrame[c] + 1) & 0xFF;
  // The hold value is the frame plus one, as 0 means no hold: 3 shows frame 2 once and switches
  // the animation off.
  if (ctx->ascPoseHold[c]) {
    ctx->ascPoseMode[c] = 0;
    ctx->ascPoseFrame[c] = ctx->ascPoseHold[c] - 1;
  }
  int32_t pose = 0, dwell = 0, tries = 0;
  for (; tries < kPoseTries; tries++) {
    if (!QvAscPoseFrameLookup(g, ctx->ascPoseAnim[c], dir, ctx->ascPoseFrame[c], &pose, &dwell)) {
      ctx->ascPoseMode[c] = 0;
      return;
    }
    if (dwell) break;
    // Outside mode 2 an end mark stops the animation and leaves the last pose showing. Mode 2
    // retries from frame 0, whose dwell may also be 0, hence the limit on tries.
    if (ctx->ascPoseMode[c] != 2) {
      ctx->ascPoseMode[c] = 0;
      return;
    }
    ctx->ascPoseFrame[c] = 0;
  }
  // A loop of nothing but ends gives up for this frame.
  if (tries == kPoseTries) return;
  ctx->ascPoseShown[c] = pose;
  ctx->ascPoseDwell[c] = dwell;
  const uint32_t s = uint32_t(c);
  if (c < 3) {
    QvBattleWr8(w, 0x9907 + s, uint8_t(pose));
    QvBattlePcLadderPoseForget(c);
    QvBattleWr8(w, 0x9922 + s, 0);
  } else if (QvBattleRd8(w, 0x967C + s) != 3) {
    // Counted before the write below, which would make the two poses equal.
    if (QvBattleRd8(w, 0x9907 + s) != uint8_t(pose)) ctx->ascPoseChanges[c - 3]++;
    QvBattleWr8(w, 0x9907 + s, uint8_t(pose));
    QvBattleWr8(w, 0x9922 + s, 0);
  }
  ctx->ascSheetState = 2;
  if (QvEnvSet(&g_trace))
    fprintf(stderr, "ascpose f%d cmb%d anim=%02X cur=%d pose=%02X dwell=%d\n", ctx->frame, c, ctx->ascPoseAnim[c] & 0xFF,
            ctx->ascPoseFrame[c], pose & 0xFF, dwell);
}

void QvAscObjAnimIndex(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  const uint16_t base = QvBattleRd16(w, 0x9885);
  QvBattleWr16(w, 0xA280, base);
  QvBattleRomView v;
  if (!Rom(&v)) return;
  uint32_t a = 0;
  int32_t frames = 0;
  for (int32_t r = 0; r < kAnimRecordsMax; r++) {
    const uint8_t b0 = QvBattleRomAt8(v, BankCE(base + 4 * r));
    if (!(b0 & 0xE0)) {
      frames++;
      continue;
    }
    // Bit 6 without bit 7 stores the length, this record included, but does not close the
    // animation. First bytes 00 00 40 80 give length 3 and the next start at base + 16.
    if ((b0 & 0x40) && !(b0 & 0x80)) {
      QvBattleWr8(w, 0xA2A0 + a, uint8_t(frames + 1));
      continue;
    }
    if (!(b0 & 0x80)) QvBattleWr8(w, 0xA2A0 + a, 0);  // bit 5 alone: an empty animation
    if (++a >= kAnimsMax) return;
    QvBattleWr16(w, 0xA280 + 2 * a, uint16_t(base + 4 * (r + 1)));
    frames = 0;
  }
}

void QvAscObjAnimTick(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  QvBattleRomView v;
  if (!Rom(&v)) return;
  // All timers drop before any object steps, so a fresh time is not shortened in the same tick. A
  // time of 5 lasts five ticks; 0 and 1 both last one.
  for (uint32_t k = 0; k < 8; k++) {
    const uint8_t timer = QvBattleRd8(w, 0xA1B0 + k);
    if (QvBattleRd8(w, 0xA1A8 + k) && timer) QvBattleWr8(w, 0xA1B0 + k, uint8_t(timer - 1));
  }
  for (uint32_t k = 0; k < 8; k++)
    if (QvBattleRd8(w, 0xA1A8 + k) && !QvBattleRd8(w, 0xA1B0 + k)) ObjAnimStep(w, v, k);
}

void QvAscPalCycleTick(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  QvBattleRomView v;
  const int rom = Rom(&v);
  for (uint32_t i = 0; i < 4; i++) {
    if (!QvBattleRd8(w, 0xA3B9 + i)) continue;
    // A count of 0 wraps to 255 here, so it lasts 256 ticks.
    const uint8_t left = uint8_t(QvBattleRd8(w, 0xA3C1 + i) - 1);
    QvBattleWr8(w, 0xA3C1 + i, left);
    if (left) continue;
    QvBattleWr8(w, 0xA3C1 + i, QvBattleRd8(w, 0xA3C5 + i));
    uint8_t index = uint8_t(QvBattleRd8(w, 0xA3BD + i) + 1);
    const uint8_t base = QvBattleRd8(w, 0xA3C9 + i);
    uint8_t e = uint8_t(index + base);
    // The last entry is inclusive: base $10 and last $12 play $10, $11, $12, then $10 again.
    if (e > QvBattleRd8(w, 0xA3CD + i)) {
      index = 0;
      e = base;
    }
    QvBattleWr8(w, 0xA3BD + i, index);
    // Without the ROM the cycle still advances; only the colour copy is skipped.
    if (!rom) continue;
    const int32_t desc = kBankCD + ((QvBattleRd16(w, 0x9882) + 2 * (e & 127)) & 0xFFFF);
    const uint8_t p = QvBattleRomAt8(v, desc), f = QvBattleRomAt8(v, desc + 1);
    // Bit 7 of f picks 14-byte blocks over 6-byte ones, and its low two bits the target. p = 5, f
    // = $81 copies from 0x114446 to $230A-$2317, running past one 8-byte slot into the next.
    const int32_t src = (f & 0x80) ? 0x114400 + 14 * p : 0x114100 + 6 * p;
    const int32_t n = (f & 0x80) ? 14 : 6;
    for (int32_t b = 0; b < n; b++) QvBattleWr8(w, 0x2302 + 8 * (f & 3) + uint32_t(b), QvBattleRomAt8(v, src + b));
  }
}
