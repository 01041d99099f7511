// The battle's objects for three against three, as a battle frame draws
// them: the line-limit record pass (object and mask planes detached) and the
// replay (attached), so two calls of QvBattleDrawObjects an iteration. One
// enemy stands in front, two carry attached sprites of four pieces, one has
// a damage popup due. "rom" draws the enemies through the linked enemy
// sprites from a synthetic ROM (literal-LZ graphics, frames of four 16 x 16
// cells, palettes) with their four afterimages on, and the party through a
// stand-in of four cells each (the pose draw is another family's); "cells"
// puts a sprite of four 16 x 16 cells per combatant in their place, with
// four afterimages for the enemies, through the sprite-table blit.
//
// The counter "drawn_px" counts the pixels one replay draws on a clear
// frame, so a variant that draws nothing shows it; "picture_crc" the CRC-32
// of the frame and planes it leaves.
//
// The counter "per_frame_copy" is the two calls' time over a copy of one
// 256-column frame (target: at most 60).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "base/hash.h"
#include "battle/battle_context.h"
#include "battle/battle_wram.h"
#include "battle/context_none.h"
#include "battle_draw/combatant_sprites.h"
#include "battle_draw/object_blits.h"
#include "battle_draw/object_depth.h"
#include "field/wram.h"
#include "frame_copy_ratio.h"
#include "render/render_plot.h"
#include "support/battle_rom_fixture.h"
#include "support/enemy_sprite_rom.h"
#include "support/synthetic_rom.h"

namespace {

constexpr int32_t kW = 256, kH = 224;

uint8_t g_objTiles[6144];
uint8_t g_sheet[32 * 34];
const uint8_t* ObjTiles(const QvBattleContext*) { return g_objTiles; }

// Four 16 x 16 cells around the foot of the current combatant; the
// enemies' afterimages at four places behind it.
void Cells(uint8_t* frame, const QvWram* w, int32_t c) {
  uint16_t pal[16];
  for (int32_t i = 0; i < 16; i++) pal[i] = uint16_t(0x0421 * i);
  const int32_t x = QvBattleRd8(w, 0x1D0C + uint32_t(c)), y = QvBattleRd8(w, 0x1D23 + uint32_t(c));
  for (int32_t q = 0; q < 4; q++)
    QvBattleBlitOam16(frame, g_sheet, 34, 0, x - 16 + 16 * (q & 1), y - 32 + 16 * (q >> 1), pal, q & 1, 0);
}
void Enemies(uint8_t* frame, const QvWram*, const QvBattleContext* ctx) {
  const QvBattleDrawState* st = QvBattleDrawStateGet();
  if (st->current < 3) return;
  if (st->pass == 1)
    for (int32_t t = 0; t < 4; t++) Cells(frame, ctx->wram, st->current);
  else
    Cells(frame, ctx->wram, st->current);
}
void Party(uint8_t* frame, const QvWram*, const QvBattleContext* ctx) {
  const QvBattleDrawState* st = QvBattleDrawStateGet();
  if (st->current >= 0 && st->current < 3 && st->pass == 2) Cells(frame, ctx->wram, st->current);
}

// The enemies' ROM: ids 20-22, each a frame (pose 1) of four cells around
// the foot on graphics tiles 1-15 of their own colours.
constexpr int32_t kEnemyId = 20;
constexpr int32_t kGfxAt = 0x270000, kFramesAt = 0x260000;

void EnemyRom(QvTestRom& rom) {
  QvTestSpriteLayout(rom, 0, 4);
  for (int32_t k = 0; k < 3; k++) {
    QvTestSpriteSlot(rom, 3 + k, 8 + 32 * k, 4);
    QvTestSpriteEnemy e{kEnemyId + k, kGfxAt + 0x1000 * k, kFramesAt + 0x1000 * k, std::vector<uint8_t>(32 * 16, 0),
                        {}};
    for (int32_t t = 1; t < 16; t++) {
      const std::vector<uint8_t> tile = QvTestSpriteTile((t + k) % 15 + 1, t == 5);
      memcpy(e.gfx.data() + 32 * t, tile.data(), 32);
    }
    for (int32_t i = 0; i < 12; i++) e.colours[i] = uint16_t(0x0842 * (i + 1) + 0x1F * k);
    QvTestSpriteEnemyRom(rom, e);
    const QvTestSpriteCell cells[4] = {{{1, 2, 3, 4}, -16, -32},
                                       {{5, 6, 7, 8}, 0, -32},
                                       {{9, 10, 11, 12}, -16, -16},
                                       {{13, 14, 0x4001, 0x4002}, 0, -16}};
    QvTestSpriteFrame(rom, e.framesOff, 0, 1, cells);
  }
}

struct Battle {
  std::unique_ptr<QvWram> wram{new QvWram()};
  std::unique_ptr<QvBattleContext> ctx{new QvBattleContext()};
  QvTestRom rom = QvTestRomMake();
  std::vector<uint8_t> frame = std::vector<uint8_t>(size_t(kW) * kH * 3, 0);
  std::vector<uint8_t> plane = std::vector<uint8_t>(size_t(kW) * kH, 0xFF);
  std::vector<uint8_t> mask = std::vector<uint8_t>(size_t(kW) * kH, 0xFF);

  explicit Battle(int32_t romEnemies) {
    QvBattleNoneValues(ctx.get());
    ctx->wram = wram.get();
    ctx->wram7f = wram->bytes + 0x10000;
    QvTestRomPut8(rom, 0x0CF77F, 0x80);  // the status looks' end: none listed
    QvWram* w = wram.get();
    const uint8_t xs[6] = {180, 200, 220, 50, 70, 90}, ys[6] = {120, 150, 180, 110, 140, 170};
    for (int32_t c = 0; c < 6; c++) {
      QvBattleWr8(w, 0x1D0C + uint32_t(c), xs[c]);
      QvBattleWr8(w, 0x1D23 + uint32_t(c), ys[c]);
      QvBattleWr8(w, 0x99B5 + uint32_t(c), uint8_t(0x10 * (c & 3)));
      ctx->latch.present[c] = 1;
      ctx->latch.cmbA[c] = uint8_t(2 * c);
    }
    ctx->latch.cmbB[4] = 0x80;
    if (romEnemies) {
      // Enemies 0-2 at home where they stand, pose 1, afterimages on; the
      // other five slots empty.
      EnemyRom(rom);
      ctx->cmbPlaced = 1;
      for (int32_t k = 0; k < 8; k++) {
        const uint32_t rec = uint32_t(0x29BF + 12 * k);
        if (k >= 3) {
          QvBattleWr8(w, rec + 6, 0xFF);
          continue;
        }
        const int32_t c = 3 + k;
        QvBattleWr8(w, rec, uint8_t(xs[c] / 16));
        QvBattleWr8(w, rec + 1, uint8_t(ys[c] / 16));
        QvBattleWr8(w, rec + 2, uint8_t(xs[c] % 16));
        QvBattleWr8(w, rec + 3, uint8_t(ys[c] % 16));
        QvBattleWr8(w, uint32_t(0x5FAD + 128 * k), uint8_t(kEnemyId + k));
        QvBattleWr8(w, uint32_t(0x990A + k), 1);
        ctx->trailOn[c] = 1;
        for (int32_t j = 0; j < 4; j++) {
          ctx->trailX[c][j] = int16_t(xs[c] + 6 * (j + 1));
          ctx->trailY[c][j] = int16_t(ys[c] - 2 * (j + 1));
        }
      }
    }
    ctx->dmgSlots[3].active = 1;
    // Two attached items of four pieces for combatants 3 and 0.
    ctx->latch.lineMode = 3;
    for (int32_t j = 0; j < 2; j++) {
      const int32_t id = 5 + j;
      QvTestRomPut16(rom, 0x0CF7C0 + 2 * id, uint16_t(0x100 + 0x20 * j));
      QvBattleWr8(w, 0xA05B + uint32_t(id), 4);
      for (int32_t k = 0; k < 4; k++) {
        const uint32_t at = 0x4600 + 0x20 * uint32_t(j) + 4 * uint32_t(k);
        QvBattleWr8(w, at, uint8_t(16 * (k & 1)));
        QvBattleWr8(w, at + 1, uint8_t(16 * (k >> 1)));
        QvBattleWr8(w, at + 2, uint8_t(0xC0 + 2 * k));
        QvBattleWr8(w, at + 3, 0x22);
      }
      QvBattleFxObjLatch& item = ctx->latch.fxObj[j];
      item.shown = 1;
      item.tile = uint8_t(id);
      item.x = int16_t(60 + 120 * j);
      item.y = int16_t(90 + 10 * j);
    }
    ctx->latch.fxBlock[11 * 0 + 3] = 0x80;
    ctx->latch.fxBlock[11 * 1 + 0] = 0x41;
    for (size_t i = 0; i < sizeof g_objTiles; i++) g_objTiles[i] = uint8_t(i * 7);
    for (size_t i = 0; i < sizeof g_sheet; i++) g_sheet[i] = uint8_t(i * 13);
    for (size_t i = 0; i < sizeof ctx->palette; i++) ctx->palette[i] = uint8_t(i * 3);
  }

  // The record pass, then the replay with the planes attached.
  void Frame() {
    QvPlotState* p = QvRenderPlotState();
    p->priorityMap = nullptr;
    p->mathMask = nullptr;
    QvBattleDrawObjects(frame.data(), wram.get(), ctx.get());
    p->priorityMap = plane.data();
    p->mathMask = mask.data();
    QvBattleDrawObjects(frame.data(), wram.get(), ctx.get());
    p->priorityMap = nullptr;
    p->mathMask = nullptr;
  }
};

// The pixels one replay draws on a clear frame, and the CRC-32 of the
// frame, object plane and mask plane it leaves (a faster drawing must leave
// the same).
void Picture(Battle& b, benchmark::State& state) {
  std::fill(b.frame.begin(), b.frame.end(), uint8_t(0));
  std::fill(b.plane.begin(), b.plane.end(), uint8_t(0xFF));
  std::fill(b.mask.begin(), b.mask.end(), uint8_t(0xFF));
  b.Frame();
  int32_t n = 0;
  for (size_t i = 0; i < b.frame.size(); i += 3) n += (b.frame[i] | b.frame[i + 1] | b.frame[i + 2]) != 0;
  uint32_t crc = QvCrc32(0, b.frame.data(), b.frame.size());
  crc = QvCrc32(crc, b.plane.data(), b.plane.size());
  crc = QvCrc32(crc, b.mask.data(), b.mask.size());
  state.counters["drawn_px"] = n;
  state.counters["picture_crc"] = double(crc);
}

void BattleObjects(benchmark::State& state) {
  QvRenderPlotReset();
  QvBattleDrawObjectsTestReset();
  QvBattleSpritesTestReset();
  const int32_t cells = int32_t(state.range(0));
  Battle b(!cells);
  QvTestBattleRomInstall install(b.rom);
  QvBattleObjectCalls calls = *QvBattleObjectCallsGet();
  calls.objTiles = ObjTiles;
  if (cells) calls.enemySprites = Enemies;
  calls.partySprites = Party;
  QvBattleObjectCallsSetBlitsOnly(&calls);
  Picture(b, state);
  QvBenchPerFrameCopy(state, "per_frame_copy", [&] { b.Frame(); });
  QvBattleObjectCallsSet(nullptr);
  QvBattleSpritesTestReset();
  QvRenderPlotReset();
}

}  // namespace

BENCHMARK(BattleObjects)->ArgName("cells")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
