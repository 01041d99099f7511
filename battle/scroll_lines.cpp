// The battle's scroll and line tables, the frame's last scroll work:
// the three layers' scroll sums, the wave offsets per line, the splits taken
// in the middle of a frame, the line state kept over a background reload and
// the frame-parity bit.
#include "battle/scroll_lines.h"

#include <cstdio>
#include <cstring>

#include "base/env_switch.h"
#include "battle/battle_wram.h"
#include "field/wram.h"

namespace {

// An entry is four bytes, horizontal then vertical, so 32 entries fill the 0x80 bytes from one
// table to the next; the first two tables cannot grow without running into their neighbour.
constexpr uint32_t kTable1 = 0xBC89, kTable2 = 0xBD09, kTable3 = 0xBD89;

// Only the slots below count are valid, and their lines rise strictly. Each copy is a whole 64 KB
// bank.
struct LineCuts {
  int32_t enabled;
  int32_t count;
  int32_t last;
  int32_t lines[kQvBfxLineCutsMax];
  uint8_t copies[kQvBfxLineCutsMax][0x10000];
};

LineCuts g_cuts;
QvBfxLineStateRecord g_kept;
QvBfxScrollBaseRecord g_base;
QvEnvSwitch g_swLineCut{"QV_BATTLE_LINECUT"};

void Entry(QvWram* w, uint32_t table, int32_t i, uint16_t h, uint16_t v) {
  QvBattleWr16(w, table + 4u * uint32_t(i), h);
  QvBattleWr16(w, table + 4u * uint32_t(i) + 2, v);
}

bool WaveOn(const QvWram* w, uint32_t enable) { return QvBattleRd8(w, enable) || QvBattleRd8(w, enable + 1); }

}  // namespace

// The image pointer doubles as the mark that a record is held; the bytes are copied, so later
// scroll changes do not reach them.
void QvBfxScrollBaseKeep(const QvWram* w) {
  if (!w) return;
  g_base.image = w;
  for (uint32_t k = 0; k < 8; k++) g_base.bytes[k] = QvBattleRd8(w, 0x2C70 + k);
  for (uint32_t k = 0; k < 4; k++) g_base.bytes[8 + k] = QvBattleRd8(w, 0x2C78 + k);
}

const QvBfxScrollBaseRecord* QvBfxScrollBaseHeld() { return g_base.image ? &g_base : nullptr; }

// ctx and its WRAM must not be null. The shake words are read as they stand, so a shake step made
// after this call shows only in the next build.
void QvBfxScrollBuild(QvBattleContext* ctx) {
  QvWram* w = ctx->wram;
  QvBfxScrollBaseKeep(w);
  auto rd = [w](uint32_t off) { return QvBattleRd16(w, off); };
  // The sums wrap at 16 bits, so an offset of 0xFFFF acts as -1: 0xFFFF + 5 gives 4.
  const uint16_t h1 = uint16_t(rd(0xCCA4) + rd(0xBB01) + rd(0x2C70));
  const uint16_t v1 = uint16_t(rd(0xCCA6) + rd(0xBB03) + rd(0x2C72));
  const uint16_t h2 = uint16_t(rd(0xCCA8) + rd(0x2C74));
  const uint16_t v2 = uint16_t(rd(0xCCAA) + rd(0x2C76));
  const uint8_t mode = QvBattleRd8(w, 0xCA92);
  uint16_t h3, v3;
  if (mode & 3) {
    // The effect carries layer 3 with program slot 0.
    h3 = uint16_t(rd(0xCA5A) + rd(0xCCAC) + rd(0xCA5E));
    v3 = uint16_t(rd(0xCA5C) + rd(0xCCAE) + rd(0xCA60));
  } else {
    h3 = uint16_t(rd(0x2C78) + rd(0xCCAC));
    v3 = uint16_t(rd(0x2C7A) + rd(0xCCAE));
  }
  const uint16_t results[6] = {h1, v1, h2, v2, h3, v3};
  for (uint32_t k = 0; k < 6; k++) QvBattleWr16(w, 0x0045 + 2 * k, results[k]);

  // Bit 1 of the mode allows the waves; bit 0 alone gives layer 3 the effect's scroll but leaves
  // every line straight.
  const bool waves = mode & 2;
  const bool on1 = waves && WaveOn(w, 0xCC91), on2 = waves && WaveOn(w, 0xCC93), on3 = waves && WaveOn(w, 0xCC95);
  for (int32_t i = 0; i < 32; i++) {
    const uint16_t wave = waves ? rd(0x0A00 + 4u * uint32_t(i)) : 0;
    Entry(w, kTable1, i, uint16_t(on1 ? h1 + wave : h1), v1);
    Entry(w, kTable2, i, uint16_t(on2 ? h2 + wave : h2), v2);
    Entry(w, kTable3, i, uint16_t(on3 ? h3 + wave : h3), v3);
  }
  // Only mode 3 writes entries 32-63; in other modes they keep their old contents. The wave source
  // simply runs on: 0x0A00 + 4 * 32 = 0x0A80.
  if ((mode & 3) == 3) {
    for (int32_t i = 32; i < 64; i++) {
      const uint16_t wave = rd(0x0A80 + 4u * uint32_t(i - 32));
      Entry(w, kTable3, i, uint16_t(on3 ? h3 + wave : h3), v3);
    }
  }
}

void QvBfxShakeClamp(QvBattleContext* ctx) {
  QvWram* w = ctx->wram;
  // Read as signed, so 0 and 0x80-0xFF both leave the records alone.
  if (int8_t(QvBattleRd8(w, 0x99D2)) <= 0) return;
  const uint8_t limit = QvBattleRd8(w, 0x99D3);
  for (uint32_t rec = 0x0580; rec <= 0x05A4; rec += 12) {
    const uint8_t start = QvBattleRd8(w, rec + 1);
    if (!QvBattleRd8(w, rec) || int8_t(start) < 0) continue;
    // With limit 96, a record that starts at 80 and is 40 long would reach 120, so its length
    // becomes 16.
    if (uint8_t(start + QvBattleRd8(w, rec + 2)) > limit) QvBattleWr8(w, rec + 2, uint8_t(limit - start));
  }
}

void QvBfxLineCutReset() {
  g_cuts.count = 0;
  g_cuts.last = 0;
}

void QvBfxLineCutEnableSet(int32_t enable) { g_cuts.enabled = enable != 0; }

void QvBfxLineCut(QvBattleContext* ctx, int32_t line) {
  if (!g_cuts.enabled || g_cuts.count >= kQvBfxLineCutsMax || !ctx || !ctx->wram) return;
  const int32_t at = line > g_cuts.last + 1 ? line : g_cuts.last + 1;
  memcpy(g_cuts.copies[g_cuts.count], QvWramBytes(ctx->wram), 0x10000);
  g_cuts.lines[g_cuts.count++] = at;
  g_cuts.last = at;
  if (QvEnvSet(&g_swLineCut)) printf("linecut f%d line %d (A=%02X)\n", int(ctx->frame), int(at), unsigned(line & 0xFF));
}

int32_t QvBfxLineCutCount() { return g_cuts.count; }

int32_t QvBfxLineCutLine(int32_t k) { return k >= 0 && k < g_cuts.count ? g_cuts.lines[k] : -1; }

const uint8_t* QvBfxLineCutCopy(int32_t k) { return k >= 0 && k < g_cuts.count ? g_cuts.copies[k] : nullptr; }

uint8_t* QvBfxLineCutImage(int32_t k) { return k >= 0 && k < g_cuts.count ? g_cuts.copies[k] : nullptr; }

void QvBfxParityToggle(QvBattleContext* ctx) {
  QvWram* w = ctx->wram;
  if ((QvBattleRd8(w, 0x007C) & 1) || QvBattleRd8(w, 0xCA1E)) return;
  const uint8_t parity = QvBattleRd8(w, 0xCA21);
  // On a mismatch both bytes take the inverse of $CA21's low bit: 1 against 0 becomes 0 in both.
  if (parity != QvBattleRd8(w, 0x00EC)) {
    const uint8_t flipped = uint8_t((parity & 1) ^ 1);
    QvBattleWr8(w, 0xCA21, flipped);
    QvBattleWr8(w, 0x00EC, flipped);
  }
  // Letting go of the pad bit, or bit 0x20 of $CD27, clears the latch $CA23 and so arms the next
  // toggle.
  if ((QvBattleRd8(w, 0xCD27) & 0x20) || !(ctx->padMirror & 1)) {
    QvBattleWr8(w, 0xCA23, 0);
  } else if (!QvBattleRd8(w, 0xCA23)) {
    // Once a press, not once a frame.
    QvBattleWr8(w, 0xCA23, 1);
    QvBattleWr8(w, 0xCA21, QvBattleRd8(w, 0xCA21) ^ 1);
    QvBattleWr8(w, 0x00EC, QvBattleRd8(w, 0x00EC) ^ 1);
  }
}

void QvBfxLineStateKeep(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  for (uint32_t k = 0; k < sizeof g_kept.windows; k++) g_kept.windows[k] = QvBattleRd8(ctx->wram, 0xC867 + k);
  g_kept.ca22 = QvBattleRd8(ctx->wram, 0xCA22);
  g_kept.ctx = ctx;
  g_kept.frame = ctx->frame;
  g_kept.held = 1;
}

// Nothing here drops the record once it is kept, so it may belong to an earlier frame; its ctx and
// frame tell.
const QvBfxLineStateRecord* QvBfxLineStateKept() { return g_kept.held ? &g_kept : nullptr; }

void QvBfxShakeTraceTestReset();

// Only the switches are forgotten; the splits, the kept line state and the base scroll stay.
void QvBfxScrollTestReset() {
  QvEnvForget(&g_swLineCut);
  QvBfxShakeTraceTestReset();
}
