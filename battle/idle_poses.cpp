// Idle poses, the party idle walk, the pose upload and the layout record.
// The console could afford only a few tile copies a frame, so the idle work
// goes by schedule group and a pass allows one upload (two for some enemy
// slots); a slot or seat denied one raises its deferred flag and goes first
// in its group's next pass.
#include "battle/idle_poses.h"

#include <cstdio>

#include "base/env_switch.h"
#include "battle/atb_gauges.h"
#include "battle/battle_geometry.h"
#include "battle/battle_module.h"
#include "battle/battle_rom_tables.h"
#include "battle/battle_vblank.h"
#include "battle/battle_wram.h"
#include "battle/combatant_movement.h"
#include "battle/screen_bits.h"
#include "field/wram.h"

namespace {

QvEnvSwitch g_walkTrace{"QV_BATTLE_WALKTRACE"};

// A pose upload needs the graphics banks: an image past this length.
constexpr int32_t kUploadImageMin = 0x110000;
// The movement modes' pose types (1: the mode's arrival count restarts).
constexpr int32_t kModePoseTypes = 0x0CFB91;
// The pose upload's tables: pose sizes by graphics kind, the source pointer
// entry by combatant, the layout classes (14 bytes each: row offsets, tiles
// a row, rows), the destination by combatant, the cell bytes by kind and
// their destination by combatant.
constexpr int32_t kPoseSizes = 0x0CF40A;
constexpr int32_t kSourceEntry = 0x0CF92D;
constexpr int32_t kRowOffsets = 0x0CF3B6;
constexpr int32_t kTilesPerRow = 0x0CF3C2;
constexpr int32_t kRowCount = 0x0CF3C3;
constexpr int32_t kClassStride = 14;
constexpr int32_t kDestBase = 0x0CF941;
constexpr int32_t kCellCounts = 0x0CF4FC;
constexpr int32_t kCellDest = 0x0CF917;
// The byte of a horizontally flipped tile row for each byte.
constexpr int32_t kFlipBytes = 0x00FD00;
// The party's pose and ladder rows in bank $24, by character.
constexpr int32_t kBank24 = 0x240000;
constexpr int32_t kPcPoseRows = 0x242600;
constexpr int32_t kPcLadderRows = 0x242800;

int WalkTrace() { return QvEnvOn(&g_walkTrace); }

uint8_t Rd(const QvWram* w, uint32_t off) { return QvBattleRd8(w, off); }
void Wr(QvWram* w, uint32_t off, uint32_t v) { QvBattleWr8(w, off, v); }
void Inc(QvWram* w, uint32_t off) { Wr(w, off, uint8_t(Rd(w, off) + 1)); }

uint8_t RomByte(const QvBattleRomView& v, int32_t off) { return QvBattleRomAt8(v, off); }
uint16_t RomWord(const QvBattleRomView& v, int32_t off) { return QvBattleRomAt16(v, off); }

// X or Y of a layout entry from its tile and fine bytes.
uint8_t LayoutCoord(const QvWram* w, uint32_t entry) { return uint8_t(Rd(w, entry) * 16 + Rd(w, entry + 2)); }

// The combatants' positions the party faces by: the layout record while the
// combatants are not placed yet (an absent enemy at 0), else the live ones.
void FacingPositions(const QvBattleContext* ctx, uint8_t xs[11], uint8_t ys[11]) {
  const QvWram* w = ctx->wram;
  for (int32_t c = 0; c < 11; c++) {
    if (ctx->cmbPlaced) {
      xs[c] = Rd(w, 0x1D0C + uint32_t(c));
      ys[c] = Rd(w, 0x1D23 + uint32_t(c));
      continue;
    }
    const uint32_t e = c < 3 ? 0x29B0 + 5u * uint32_t(c) : 0x29BF + 12u * uint32_t(c - 3);
    if (c >= 3 && Rd(w, e + 6)) {
      xs[c] = ys[c] = 0;
      continue;
    }
    xs[c] = LayoutCoord(w, e);
    ys[c] = LayoutCoord(w, e + 1);
  }
}

// One enemy slot of the group's pass.
void EnemySlotIdle(QvBattleContext* ctx, const QvBattleRomView& rom, int32_t s) {
  QvWram* w = ctx->wram;
  const uint32_t us = uint32_t(s);
  const int32_t c = s + 3;
  // Commit the AI's request, or a new movement facing, into the mode and
  // its pose sequence.
  const uint8_t mode = Rd(w, 0x974A + us), request = Rd(w, 0x5E0D + us);
  if (mode != request || Rd(w, 0x96DE + us) != Rd(w, 0x96E9 + us)) {
    Wr(w, 0x974A + us, request);
    Wr(w, 0x96E9 + us, Rd(w, 0x96DE + us));
    uint8_t frames[8], durations[8];
    const int32_t id = Rd(w, QvBattleCmbOffset(c));
    // A failed read keeps the sequence the slot had.
    if (QvBattleRomEnemyAnim(id, request, Rd(w, 0x96E9 + us) & 3, frames, durations)) {
      for (uint32_t k = 0; k < 8; k++) {
        Wr(w, 0x97D9 + 8 * us + k, frames[k]);
        Wr(w, 0x9799 + 8 * us + k, durations[k]);
      }
    }
    if (rom.bytes && RomByte(rom, kModePoseTypes + request) == 1) Wr(w, 0x9829 + us, 0);
    if (WalkTrace())
      fprintf(stderr, "idlecommit f%d slot=%d mode=%02X->%02X fac=%d cur=%d tmr=%d\n", ctx->frame, s, mode, request,
              Rd(w, 0x96E9 + us), Rd(w, 0x969C + us), Rd(w, 0x9694 + us));
  }

  // The pose countdown.
  const uint8_t left = uint8_t(Rd(w, 0x9694 + us) - 1);
  Wr(w, 0x9694 + us, left);
  if (left != 0) return;
  Wr(w, 0x80, uint8_t(s << 3));
  uint8_t cur = Rd(w, 0x969C + us);
  if (Rd(w, 0x9799 + 8 * us + cur) == 0) cur = 0;
  const uint8_t p = Rd(w, 0x97D9 + 8 * us + cur);
  Wr(w, 0x967B, p);
  Wr(w, 0x9679, uint8_t(c));
  const uint8_t kind = Rd(w, 0x967C + uint32_t(c)), ups = Rd(w, 0x9912);
  const int chg = p != Rd(w, 0x990A + us);
  if (ups == 0) {
    if (kind < 3) QvBattlePoseUpload(w, c);
  } else if (ups == 1 && kind == 0 && (c == 4 || c >= 6)) {
    QvBattlePoseUpload(w, c);
  } else {
    // No room in this pass: the step is retried first in the next one.
    Inc(w, 0x9925 + us);
    Inc(w, 0x9694 + us);
    if (WalkTrace()) fprintf(stderr, "idledefer f%d slot=%d pose=%02X up=%d\n", ctx->frame, s, p, ups);
    return;
  }
  uint8_t next = uint8_t(cur + 1);
  if (next >= 4) next = 0;
  if (Rd(w, 0x9799 + 8 * us + next) == 0) next = 0;
  Wr(w, 0x969C + us, next);
  Wr(w, 0x9694 + us, Rd(w, 0x9799 + 8 * us + next));
  if (WalkTrace())
    fprintf(stderr, "idletick f%d slot=%d pose=%02X chg=%d cur=%d tmr=%d up=%d\n", ctx->frame, s, p, chg, next,
            Rd(w, 0x9694 + us), Rd(w, 0x9912));
}

// The enemy pass of group g (1-3).
void EnemyPass(QvBattleContext* ctx, int32_t g) {
  QvWram* w = ctx->wram;
  QvBattleRomView rom{};
  QvBattleRomViewGet(&rom);
  Wr(w, 0x9841, 0);
  Wr(w, 0x00A4, uint8_t(g - 1));
  const int32_t first = 3 * g - 3, n = g == 3 ? 2 : 3;
  int32_t k0 = 0;
  for (int32_t k = 0; k < n; k++) {
    if (!Rd(w, 0x9925 + uint32_t(first + k))) continue;
    Wr(w, 0x9925 + uint32_t(first + k), 0);
    k0 = k;
    break;
  }
  int32_t order[3];
  for (int32_t i = 0; i < 3; i++) order[i] = i < n ? first + (k0 + i) % n : -1;
  for (int32_t i = 0; i < 3; i++) Wr(w, 0x992D + uint32_t(i), uint8_t(order[i]));
  Wr(w, 0x9912, 0);
  if (WalkTrace())
    fprintf(stderr, "idlewalk f%d grp=%d order=%d,%d,%d\n", ctx->frame, g, order[0], order[1], order[2]);
  for (int32_t i = 0; i < 3; i++) {
    const int32_t s = order[i];
    if (s < 0) continue;
    Wr(w, 0x9841, uint8_t(i));
    Wr(w, 0x9C, uint8_t(s));
    Wr(w, 0x9D, 0);
    if (Rd(w, 0x96F8 + uint32_t(s))) EnemySlotIdle(ctx, rom, s);
  }
  Wr(w, 0x9841, 3);
  const uint8_t a4 = Rd(w, 0x00A4);
  if (a4 != Rd(w, 0x993B) && a4 < 3) Wr(w, 0x00A4, uint8_t(a4 + 1));
}

// One party seat of the walk, its countdown run out.
void SeatWalk(QvBattleContext* ctx, const QvBattleRomView& rom, int32_t s, const uint8_t xs[11],
              const uint8_t ys[11]) {
  QvWram* w = ctx->wram;
  const uint32_t us = uint32_t(s);
  int32_t cls = QvBattleStatusLookSet(ctx, s) & 0xFF;

  // The facing token: the seat it names refreshes its facing.
  int aim = 0;
  const uint8_t token = Rd(w, 0xA098);
  if ((token & 0x7F) == s) {
    Wr(w, 0xA098, us);
    const uint32_t rec = QvBattleCmbOffset(s);
    if (!(Rd(w, rec + 0x1D) & 0x80) && !(Rd(w, rec + 0x1E) & 0x02)) {
      uint8_t f;
      if (!ctx->cmbPlaced) {
        f = QvBattleFacingNearestEnemy(w, xs[s], ys[s], xs, ys);
      } else {
        f = QvBattleFacingAiTarget(ctx, s, xs, ys);
        Wr(w, 0x99DA + us, Rd(w, 0x9873));
        Wr(w, 0x80, 0);
      }
      if (f != Rd(w, 0x96DB + us)) {
        Wr(w, 0x96DB + us, f);
        Inc(w, 0x80);
        aim = 1;
      }
    }
  } else if (!(token & 0x80)) {
    Wr(w, 0xA098, us | 0x80);
  }

  QvBattleHudIconUpdate(ctx, s);
  // The flee hold shows the standing class as its own.
  if ((Rd(w, 0x99CF) || Rd(w, 0x99D0)) && cls == 3) {
    cls = 0x2B;
    Wr(w, 0xA440, 0x2B);
    Wr(w, 0x968C + us, 0xFF);
  }

  // The character's pose and ladder rows for the class.
  const int32_t ch = Rd(w, 0x2980 + us) & 0x07;
  const uint16_t P = RomWord(rom, kPcPoseRows + 2 * ch);
  const uint16_t L = RomWord(rom, kPcLadderRows + 2 * ch);
  const uint16_t S = uint16_t(uint16_t(RomWord(rom, kPcPoseRows + 2 * ch + 2) - P) / 4);
  const uint16_t poseRow = uint16_t(P + 4 * cls), ladderRow = uint16_t(L + 4 * cls);
  QvBattleWr16(w, 0xA1E8, poseRow);
  QvBattleWr16(w, 0xA1FE, ladderRow);
  const uint8_t f = Rd(w, 0x96DB + us);
  Wr(w, 0xA5, f);
  QvBattleWr16(w, 0xA7, S);
  QvBattleMul16x8(w);
  const uint16_t sf = QvBattleRd16(w, 0xA9);
  QvBattleWr16(w, 0x82, sf);
  Wr(w, 0x9679, us);

  // The ladder's next dwell; a dwell of 0 starts the ladder again.
  uint8_t idx = uint8_t(Rd(w, 0x968C + us) + 1);
  uint8_t d = RomByte(rom, kBank24 + uint16_t(ladderRow + idx));
  if (d == 0) {
    idx = 0;
    d = RomByte(rom, kBank24 + ladderRow);
  }
  Wr(w, 0x968C + us, idx);
  Wr(w, 0xB1, d);
  Wr(w, 0x79, d);
  Wr(w, 0x9689 + us, d / 5 ? d / 5 : 1);
  Wr(w, 0xB5, d / 5);
  Wr(w, 0xB7, d % 5);
  QvBattleWr16(w, 0xB2, 0x0500);
  QvBattleWr16(w, 0x7A, 0x0500);
  Wr(w, 0xA029, 0);
  Wr(w, 0xB6, 0);
  Wr(w, 0xB8, 0);

  const uint8_t p = RomByte(rom, kBank24 + uint16_t(sf + poseRow + idx));
  Wr(w, 0x967B, p);

  // A new class always uploads; the standing class only when its pose can
  // have changed (the facing turned) or the seat's menu is the one drawn.
  int up = 0;
  if (cls != Rd(w, 0xA103 + us)) {
    Wr(w, 0xA103 + us, uint8_t(cls));
    up = 1;
  } else {
    up = cls != 3 || aim || Rd(w, 0x95D5) == s;
  }
  const uint8_t prev = Rd(w, 0x9907 + us);
  if (up) {
    QvBattlePoseUpload(w, s);
    // A pose the upload took shows in place of the one the ladder published.
    if (Rd(w, 0x9907 + us) != prev) ctx->ladderPose[s] = -1;
  }
  if (WalkTrace())
    fprintf(stderr, "pcwalk f%d seat=%d win=%02X idx=%d pose=%02X prev=%02X pub=%d chg=%d tmr=%d aim=%d up=%d\n",
            ctx->frame, s, (4 * cls) & 0xFF, idx, p, prev, up, p != prev, Rd(w, 0x9689 + us), aim, Rd(w, 0x9912));
}

}  // namespace

// The idle pass for the group in $A4.
void QvBattleIdleSchedule(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  const uint8_t group = Rd(w, 0x00A4);
  Wr(w, 0x993B, group);
  QvBattleIdlePass(ctx);
  if (Rd(w, 0x00A4) != group) Wr(w, 0x00A4, group);
}

int32_t QvBattleIdlePass(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return -1;
  const int32_t g = Rd(ctx->wram, 0x00A4);
  if (g == 0)
    QvBattlePartyIdleWalk(ctx);
  else if (g <= 3)
    EnemyPass(ctx, g);
  return g;
}

// The party's pass.
void QvBattlePartyIdleWalk(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  QvBattleRomView rom{};
  QvBattleRomViewGet(&rom);
  int32_t start = 0;
  for (int32_t s = 0; s < 3; s++) {
    if (!Rd(w, 0x9922 + uint32_t(s))) continue;
    Wr(w, 0x9922 + uint32_t(s), 0);
    start = s;
    break;
  }
  int32_t order[3];
  for (int32_t i = 0; i < 3; i++) {
    order[i] = (start + i) % 3;
    Wr(w, 0x992D + uint32_t(i), uint8_t(order[i]));
  }
  uint8_t xs[11], ys[11];
  FacingPositions(ctx, xs, ys);
  Wr(w, 0x9912, 0);
  if (WalkTrace()) fprintf(stderr, "idlewalk f%d grp=0 order=%d,%d,%d\n", ctx->frame, order[0], order[1], order[2]);
  for (int32_t i = 0; i < 3; i++) {
    const int32_t s = order[i];
    const uint32_t us = uint32_t(s);
    Wr(w, 0x92, uint8_t(i));
    Wr(w, 0x93, 0);
    Wr(w, 0x94, us);
    Wr(w, 0x95, 0);
    if (!Rd(w, 0x96F5 + us)) continue;
    if (Rd(w, 0x9912) == 1) {
      // One upload a pass for the party: this seat goes first next time.
      Inc(w, 0x9922 + us);
      if (WalkTrace()) fprintf(stderr, "pcdefer f%d seat=%d up=%d\n", ctx->frame, s, Rd(w, 0x9912));
      continue;
    }
    const uint8_t left = uint8_t(Rd(w, 0x9689 + us) - 1);
    Wr(w, 0x9689 + us, left);
    if (left == 0) SeatWalk(ctx, rom, s, xs, ys);
  }
  Wr(w, 0x92, 3);
}

uint8_t QvBattleBusByte(const QvWram* w, int32_t bank, int32_t address) {
  const uint32_t b = uint32_t(bank) & 0xFF, a = uint32_t(address) & 0xFFFF;
  if (b == 0x7E || b == 0x7F) return w ? QvWramRead8(w, b << 16 | a) : 0;
  if ((b < 0x40 || (b >= 0x80 && b < 0xC0)) && a < 0x2000) return w ? QvWramRead8(w, kQvWramBase + a) : 0;
  QvBattleRomView rom{};
  if (!QvBattleRomViewGet(&rom)) return 0;
  return QvBattleRomAt8(rom, int32_t((b & 0x3F) << 16 | a));
}

// The pose in $967B into combatant c's graphics buffer.
void QvBattlePoseUpload(QvWram* w, int32_t c) {
  if (!w || c < 0 || c > 10) return;
  QvBattleRomView rom{};
  if (!QvBattleRomViewGet(&rom) || rom.len < kUploadImageMin) return;
  const uint32_t uc = uint32_t(c);
  const uint8_t k = Rd(w, 0x967C + uc);
  if (k == 3) return;
  Wr(w, 0x88, uc);
  Wr(w, 0x89, 0);
  Wr(w, 0x9922 + uc, 0);
  const uint8_t pose = Rd(w, 0x967B);
  if (pose == Rd(w, 0x9907 + uc)) return;
  Wr(w, 0x9907 + uc, pose);
  QvBattleSheetGenRaise(c);

  // The pose's tile entries start T bytes a pose into the pose data.
  const uint16_t T = RomWord(rom, kPoseSizes + 2 * k);
  const uint32_t o = RomByte(rom, kSourceEntry + c);
  QvBattleWr16(w, 0xA7, T);
  Wr(w, 0xA5, pose);
  QvBattleMul16x8(w);
  uint16_t r = uint16_t(QvBattleRd16(w, 0x1C78 + o) + QvBattleRd16(w, 0xA9));
  const uint8_t dataBank = Rd(w, 0x1C7A + o), tileBank = Rd(w, 0x1C59 + o);
  const uint16_t tileBase = QvBattleRd16(w, 0x1C57 + o);

  const int32_t t = k == 2 && c != 3 ? 5 : k;
  const int32_t perRow = RomByte(rom, kTilesPerRow + kClassStride * t);
  const int32_t rows = RomByte(rom, kRowCount + kClassStride * t);
  const uint16_t base = RomWord(rom, kDestBase + 2 * c);
  for (int32_t row = 0; row < rows; row++) {
    const uint16_t rowOff = RomWord(rom, kRowOffsets + kClassStride * t + 2 * row);
    for (int32_t tile = 0; tile < perRow; tile++) {
      const uint16_t entry =
          uint16_t(QvBattleBusByte(w, dataBank, r) | QvBattleBusByte(w, dataBank, uint16_t(r + 1)) << 8);
      r = uint16_t(r + 2);
      const uint16_t dst = uint16_t(base + rowOff + 32 * tile);
      const uint16_t src = uint16_t((entry & 0x7FF) * 32 + tileBase);
      const int flip = (entry >> 14) & 1;
      for (int32_t b = 0; b < 32; b++) {
        uint8_t v = 0;
        if (entry & 0x7FF) {
          v = QvBattleBusByte(w, tileBank, uint16_t(src + b));
          if (flip) v = RomByte(rom, kFlipBytes + v);
        }
        Wr(w, uint16_t(dst + b), v);
      }
    }
  }
  // The pose's cell bytes follow its tiles, as signed words.
  const int32_t m = RomByte(rom, kCellCounts + k);
  const uint16_t cells = uint16_t(RomWord(rom, kCellDest + 2 * c) + 0x9F47);
  for (int32_t j = 0; j < m; j++) {
    const uint8_t v = QvBattleBusByte(w, dataBank, r);
    r = uint16_t(r + 1);
    QvBattleWr16(w, uint16_t(cells + 2 * j), uint16_t(int16_t(int8_t(v))));
  }
  Inc(w, 0x9912);
}

// The exit write-back of the layout record and the cursors.
void QvBattleExitSave(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram || !ctx->cmbPlaced) return;
  QvWram* w = ctx->wram;
  for (uint32_t c = 0; c < 11; c++) {
    const uint32_t e = c < 3 ? 0x29B0 + 5 * c : 0x29BF + 12 * (c - 3);
    const uint8_t x = Rd(w, 0x1D0C + c), y = Rd(w, 0x1D23 + c);
    Wr(w, e, x >> 4);
    Wr(w, e + 1, y >> 4);
    Wr(w, e + 2, x & 15);
    Wr(w, e + 3, y & 15);
    Wr(w, e + 4, Rd(w, 0x9907 + c));
  }
  const uint8_t cmdCursors = Rd(w, 0xA0D4), techCursors = Rd(w, 0xA0D5);
  for (int32_t seat = 2; seat >= 0; seat--) {
    const uint32_t us = uint32_t(seat);
    const uint8_t who = Rd(w, 0x2980 + us);
    if (who & 0x80) continue;
    const uint32_t p = 4u * (who & 0x3F);
    if (cmdCursors) Wr(w, 0x2C7C + p, Rd(w, 0x9916 + us));
    if (techCursors) {
      Wr(w, 0x2C7D + p, Rd(w, 0xA866 + us));
      Wr(w, 0x2C7E + p, Rd(w, 0xA863 + us));
      Wr(w, 0x2C7F + p, Rd(w, 0xA0D8 + us));
    }
  }
  if (techCursors) {
    Wr(w, 0x2C98, Rd(w, 0x95E6));
    Wr(w, 0x2C99, Rd(w, 0x95E5));
  }
}

// ---- The render sweeps' seeding ----

namespace {

void CopyByte(QvWram* w, const uint8_t* capture, uint32_t off) { Wr(w, off, capture[off]); }
void CopyPair(QvWram* w, const uint8_t* capture, uint32_t a, uint32_t b, uint32_t i) {
  CopyByte(w, capture, a + i);
  CopyByte(w, capture, b + i);
}

}  // namespace

void QvBattleWalkSeedIdle(QvBattleContext* ctx, const uint8_t* capture) {
  if (!ctx || !ctx->wram || !capture) return;
  QvWram* w = ctx->wram;
  Wr(w, 0x00A4, capture[0x00A4] & 3);
  CopyByte(w, capture, 0xA098);
  const uint8_t e5 = capture[0x00E5];
  Wr(w, 0x00E5, e5);
  ctx->liveTick = e5 == 0 ? 1 : 0;
  ctx->enemyTurnReady = 0;
  for (uint32_t s = 0; s < 8; s++) {
    CopyPair(w, capture, 0x974A, 0x5E0D, s);
    CopyPair(w, capture, 0x96DE, 0x96E9, s);
    CopyPair(w, capture, 0x9694, 0x969C, s);
    CopyPair(w, capture, 0x990A, 0x9925, s);
    for (uint32_t k = 0; k < 8; k++) CopyPair(w, capture, 0x97D9, 0x9799, 8 * s + k);
    ctx->dissolvePose[s] = 255;
    QvBattleSheetGenRaise(int32_t(s) + 3);
  }
  for (uint32_t s = 0; s < 3; s++) {
    CopyPair(w, capture, 0x9689, 0x968C, s);
    CopyPair(w, capture, 0x9907, 0xA103, s);
    CopyPair(w, capture, 0x9922, 0x96DB, s);
  }
}

int32_t QvBattleWalkIdleStep(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return 0;
  QvWram* w = ctx->wram;
  ctx->enemyTurnReady = 0;
  if (ctx->fxTeardownStep) return 0;
  QvBattleSchedWrap(ctx);
  const int action = Rd(w, 0xA013) != 0;
  if (ctx->liveTick >= 0 && (ctx->liveTick & 1) == 0 && !action) {
    ctx->enemyTurnReady = 1;
    QvBattleIdleSchedule(ctx);
  }
  if (!action) {
    ctx->liveTick++;
    if (ctx->liveTick & 1)
      Wr(w, 0x00E5, 0);
    else
      Inc(w, 0x00E5);
  }
  return ctx->enemyTurnReady;
}

void QvBattleMoveSeed(QvBattleContext* ctx, const uint8_t* capture) {
  if (!ctx || !ctx->wram || !capture) return;
  QvWram* w = ctx->wram;
  for (uint32_t c = 0; c < 11; c++) {
    CopyPair(w, capture, 0x1D0C, 0x1D23, c);
    CopyPair(w, capture, 0xA039, 0xA050, c);
    Wr(w, 0x971E + c, 8);
    Wr(w, 0x9729 + c, 8);
  }
  for (int32_t s = 0; s < 3; s++) {
    if (!QvBattleCmbInBattle(w, s)) continue;
    Wr(w, 0x971E + uint32_t(s), QvBattleBodyHalfWidth(s, 0));
    Wr(w, 0x9729 + uint32_t(s), QvBattleBodyHeight(s, 0));
  }
  for (uint32_t k = 0; k < 8; k++) {
    CopyPair(w, capture, 0x9752, 0x9786, k);
    CopyPair(w, capture, 0x98AF, 0x98B7, k);
    CopyPair(w, capture, 0x9737, 0x98A7, k);
    CopyPair(w, capture, 0x9791, 0x9819, k);
    CopyPair(w, capture, 0x9742, 0x98C2, k);
    CopyPair(w, capture, 0x9897, 0x989F, k);
    CopyPair(w, capture, 0xA5E4, 0xA5EC, k);
    CopyPair(w, capture, 0x5E1D, 0x9831, k);
    CopyByte(w, capture, 0x9839 + k);
    Wr(w, 0x9829 + k, capture[0x9829 + k] ? 1 : 0);
    const int32_t c = int32_t(k) + 3;
    ctx->cmbFacing[c] = capture[0x96DE + k] & 3;
    if (!QvBattleCmbInBattle(w, c)) continue;
    const uint8_t id = Rd(w, 0x29BF + 12 * k + 5);
    Wr(w, 0x971E + uint32_t(c), QvBattleBodyHalfWidth(c, id));
    Wr(w, 0x9729 + uint32_t(c), QvBattleBodyHeight(c, id));
  }
  ctx->enemyPendingActor = -1;
  ctx->enemyPendingTarget = -1;
  ctx->enemyPendingTech = 0;
  ctx->enemyPendingBegun = 0;
  ctx->cmbPlaced = 1;
}

void QvBattleMoveTestStep(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvBattleMoveTick(ctx);
  QvBattleMoveThink(ctx, 1);
}

void QvBattleIdleTraceTestReset() { QvEnvForget(&g_walkTrace); }
