// The party pose ladders: a window into each seat's character's ladder and
// pose tables in bank $24 picks up to eight entries (a pose by facing and how
// long it is held); the ladders are set up at fixed moments, stepped every
// second frame while the latch window is open, and publish the seat's pose
// at $9907 + seat for the renderer. A seat that falls gets its fallen pose at
// once.
#include "battle/pose_ladders.h"

#include <cstdio>
#include <initializer_list>

#include "base/env_switch.h"
#include "battle/battle_geometry.h"
#include "battle/battle_rom_tables.h"
#include "battle/battle_trace.h"
#include "battle/battle_vblank.h"
#include "battle/battle_wram.h"
#include "field/wram.h"

namespace {

QvEnvSwitch g_walkTrace{"QV_BATTLE_WALKTRACE"};

// The frames a set-up keeps the latch window open.
constexpr int32_t kLatchFrames = 64;
// A dwell that never runs out: the ladder holds its pose.
constexpr int32_t kDwellHold = 256;
// The fallen poses: 4 bytes a character, one a facing.
constexpr int32_t kFallenPoses = 0x115F42;

// The pose each seat showed before its ladder first changed it, -1 none.
int32_t g_poseBefore[3] = {-1, -1, -1};

int32_t Character(const QvWram* w, int32_t s) { return QvBattleRd8(w, 0x2980 + uint32_t(s)) & 0x07; }
int Present(const QvWram* w, int32_t s) { return !(QvBattleRd8(w, 0x2980 + uint32_t(s)) & 0x80); }
int Standing(const QvWram* w, int32_t s) { return !(QvBattleRd8(w, QvBattleCmbOffset(s) + 0x1D) & 0x80); }

// A foot point from a record's relative tile and fine position.
void FootPoint(const QvWram* w, uint32_t rec, uint8_t* x, uint8_t* y) {
  *x = uint8_t(QvBattleRd8(w, rec) * 16 + QvBattleRd8(w, rec + 2));
  *y = uint8_t(QvBattleRd8(w, rec + 1) * 16 + QvBattleRd8(w, rec + 3));
}

void LadderTrace(const QvBattleContext* ctx, int32_t s) {
  const QvWram* w = ctx->wram;
  const int32_t c = Character(w, s), win = ctx->ladderWindow[s];
  char poses[8 * 3 + 1], dwells[8 * 4 + 1];
  int pn = 0, dn = 0;
  for (int32_t e = 0; e < 8; e++) {
    const int32_t p = QvBattleRomPcPoseByte(c, win, e, ctx->ladderFace[s]);
    const int32_t d = QvBattleRomLadderByte(c, win, e);
    pn += snprintf(poses + pn, sizeof poses - size_t(pn), "%s%02X", e ? "," : "", p < 0 ? 0xFF : p);
    dn += snprintf(dwells + dn, sizeof dwells - size_t(dn), "%s%d", e ? "," : "", d < 0 ? 0 : d >> 1);
  }
  fprintf(stderr, "pcladder f%d seat=%d cid=%d win=$%02X face=%d poses=%s dwells=%s\n", ctx->frame, s, c,
          win & 0xFF, ctx->ladderFace[s], poses, dwells);
}

// One step of seat s's ladder.
void SeatStep(QvBattleContext* ctx, int32_t s) {
  QvWram* w = ctx->wram;
  if (--ctx->ladderDwell[s] >= 1) return;
  if (ctx->ladderEntry[s] >= 7) {
    ctx->ladderEntry[s] = 8;  // the ladder has ended
    return;
  }
  const int32_t c = Character(w, s), win = ctx->ladderWindow[s];
  const int32_t entry = ++ctx->ladderEntry[s];
  const int32_t d = QvBattleRomLadderByte(c, win, entry);
  // A byte of 0 or $FF (or none) ends the ladder on the pose it shows.
  if (d < 1 || d == 0xFF) {
    ctx->ladderDwell[s] = kDwellHold;
    return;
  }
  ctx->ladderDwell[s] = d >> 1;
  const int32_t p = QvBattleRomPcPoseByte(c, win, entry, ctx->ladderFace[s]);
  if (p < 0) return;
  if (ctx->ladderLatch == 0 && g_poseBefore[s] < 0) {
    const int32_t prev = ctx->ladderPose[s] >= 0 ? ctx->ladderPose[s] : QvBattleRd8(w, 0x9907 + uint32_t(s));
    if (prev != p && prev != 0xFF) g_poseBefore[s] = prev;
  }
  ctx->ladderPose[s] = p;
  QvBattleWr8(w, 0x9907 + uint32_t(s), uint32_t(p));
  if (QvEnvOn(&g_walkTrace))
    fprintf(stderr, "pcladderpub f%d seat=%d win=%02X cur=%d pose=%02X\n", ctx->frame, s, win & 0xFF, entry, p);
}

}  // namespace

int32_t QvBattlePcFacing(const QvWram* w, const QvBattleContext* ctx, int32_t seat) {
  if (!w || seat < 0 || seat > 2) return 1;
  if (ctx && ctx->cmbPlaced) return QvBattleRd8(w, 0x96DB + uint32_t(seat)) & 3;
  // Before the placement: from the staged foot points, the party's at
  // $29B0 + 5 seat, the enemies' at $29BF + 12 k (byte +6 0 when staged).
  uint8_t xs[11] = {}, ys[11] = {};
  uint32_t absent = 0;
  for (int32_t k = 0; k < 8; k++) {
    const uint32_t rec = 0x29BF + 12 * uint32_t(k);
    if (QvBattleRd8(w, rec + 6) != 0) {
      absent |= 1u << (k + 3);
      continue;
    }
    FootPoint(w, rec, &xs[k + 3], &ys[k + 3]);
  }
  uint8_t x, y;
  FootPoint(w, 0x29B0 + 5 * uint32_t(seat), &x, &y);
  return QvBattleFacingNearestEnemyExcept(w, x, y, xs, ys, absent);
}

int32_t QvBattlePcLadderPose(const QvBattleContext* ctx, int32_t seat) {
  if (!ctx || seat < 0 || seat > 2) return -1;
  return ctx->ladderPose[seat];
}

int32_t QvBattlePcPosePublished(int32_t seat) { return seat >= 0 && seat <= 2 ? g_poseBefore[seat] : -1; }

void QvBattlePcLadderPosesForget() {
  for (int32_t& p : g_poseBefore) p = -1;
}

void QvBattlePcLadderPoseForget(int32_t seat) {
  if (seat >= 0 && seat <= 2) g_poseBefore[seat] = -1;
}

void QvBattlePcLadderTraceTestReset() { QvEnvForget(&g_walkTrace); }

void QvBattlePcLadderSet(QvBattleContext* ctx, int32_t window, int32_t force) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  for (int32_t s = 0; s < 3; s++) {
    // An excluded seat gets window 0, which still steps.
    ctx->ladderWindow[s] = force || QvBattleRd8(w, 0xA09B + uint32_t(s)) == 0 ? window : 0;
    ctx->ladderEntry[s] = -1;
    ctx->ladderDwell[s] = s + 1;  // the seats start one step apart
    ctx->ladderPose[s] = -1;
    ctx->ladderFace[s] = QvBattlePcFacing(w, ctx, s);
  }
  ctx->ladderPhase = 0;
  QvBattleWr8(w, 0x00E5, 0);
  QvBattleWr8(w, 0x00A4, 0);
  ctx->ladderLatch = kLatchFrames;
  ctx->ladderForce = force;
  if (QvBattleTraceOn())
    for (int32_t s = 0; s < 3; s++)
      if (Present(w, s)) LadderTrace(ctx, s);
}

void QvBattlePcLadderStep(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram || ctx->ladderLatch <= 0) return;
  QvWram* w = ctx->wram;
  ctx->ladderLatch--;
  if (ctx->ladderPhase == 0) {
    ctx->ladderPhase = 1;
    QvBattleWr8(w, 0x00E5, QvBattleRd8(w, 0x00E5) + 1u);
    if (QvBattleRd8(w, 0x00A4) == 0 && QvBattleRd8(w, 0xA013) == 0) QvBattleSheetHookReset();
    if (ctx->ladderLatch == 0) {
      QvBattleWr8(w, 0x00E5, 0);
      QvBattleWr8(w, 0x00A4, 0);
    }
    return;
  }
  ctx->ladderPhase = 0;
  QvBattleWr8(w, 0x00E5, 0);
  for (int32_t s = 0; s < 3; s++) {
    if (ctx->ladderWindow[s] < 0 || !Present(w, s)) continue;
    if (!ctx->ladderForce && !Standing(w, s)) continue;
    SeatStep(ctx, s);
  }
  QvBattleWr8(w, 0x00A4, 0);
  QvBattleWr8(w, 0x00E5, 0);
}

void QvBattlePcLadderWipe(QvBattleContext* ctx) {
  if (!ctx) return;
  if (QvEnvOn(&g_walkTrace) && (ctx->ladderWindow[0] >= 0 || ctx->ladderWindow[1] >= 0 ||
                                ctx->ladderWindow[2] >= 0 || ctx->ladderLatch > 0))
    fprintf(stderr, "pcladderwipe f%d win=%d,%d,%d loop=%d\n", ctx->frame, ctx->ladderWindow[0],
            ctx->ladderWindow[1], ctx->ladderWindow[2], ctx->ladderLatch);
  for (int32_t s = 0; s < 3; s++) {
    ctx->ladderWindow[s] = ctx->ladderEntry[s] = ctx->ladderPose[s] = -1;
    ctx->ladderDwell[s] = 0;
  }
  ctx->ladderLatch = ctx->ladderForce = ctx->ladderPhase = 0;
  // The action's effect state goes with the ladders.
  for (int32_t& p : ctx->ascCmbHop) p = 0;
  QvWram* w = ctx->wram;
  if (!w) return;
  QvBattleFill(w, 0x5D80, 0x5E0C - 0x5D80 + 1, 0);
  QvBattleFill(w, 0xA240, 0xA27F - 0xA240 + 1, 0);
  QvBattleFill(w, 0xA124, 0xA1A7 - 0xA124 + 1, 0);
  QvBattleFill(w, 0xA1A8, 0xA1E7 - 0xA1A8 + 1, 0);
  QvBattleFill(w, 0xA3B9, 0xA3C0 - 0xA3B9 + 1, 0);
  QvBattleFill(w, 0xA3DF, 0xA436 - 0xA3DF + 1, 0);
  QvBattleFill(w, 0xA437, 0xA43E - 0xA437 + 1, 0xFF);
  QvBattleFill(w, 0xA4A4, 11, 0);
  QvBattleFill(w, 0xA4AF, 11, 0);
  QvBattleFill(w, 0xA0DC, 0xA0E6 - 0xA0DC + 1, 0);
  for (uint32_t a : {0xA3D1u, 0xAC5Au, 0x9931u, 0xA4E8u, 0xA4ECu}) QvBattleWr8(w, a, 0);
  QvBattleFill(w, 0xA014, 0xA01E - 0xA014 + 1, 0xFF);
  QvBattleWr8(w, 0x9876, 0);
}

// D1/5F42: the fallen pose of a seat, by character and facing.
void QvBattlePcFallenPose(QvBattleContext* ctx, int32_t seat) {
  if (!ctx || !ctx->wram || seat < 0 || seat > 2) return;
  QvWram* w = ctx->wram;
  QvBattleRomView v;
  if (!Present(w, seat) || !QvBattleRomViewGet(&v)) return;
  const int32_t face = QvBattlePcFacing(w, ctx, seat) & 3, c = Character(w, seat);
  const int32_t at = kFallenPoses + 4 * c + face;
  ctx->ladderWindow[seat] = -1;
  if (!QvBattleRomHolds(v, at, 1)) return;
  const uint8_t pose = QvBattleRomAt8(v, at);
  ctx->ladderPose[seat] = pose;
  QvBattleWr8(w, 0x9907 + uint32_t(seat), pose);
  if (QvBattleTraceOn())
    fprintf(stderr, "pcfallen f%d seat=%d cid=%d face=%d pose=%02X (D1/5F42)\n", ctx->frame, seat, c, face, pose);
}
