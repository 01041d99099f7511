// The battle's objects for three against three, as a battle frame draws
// them: the line-limit record pass (object and mask planes detached) and the
// replay (attached), so two calls of QvBattleDrawObjects an iteration. One
// enemy stands in front, two carry attached sprites of four pieces, one has
// a damage popup due. "built" draws through the linked combatant sprites;
// "cells" puts a sprite of four 16 x 16 cells per combatant in their place,
// with four afterimages for the enemies, through the sprite-table blit.
//
// The counter "per_frame_copy" is the two calls' time over a copy of one
// 256-column frame (target: at most 60).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "battle/battle_context.h"
#include "battle/battle_wram.h"
#include "battle_draw/object_blits.h"
#include "battle_draw/object_depth.h"
#include "field/wram.h"
#include "frame_copy_ratio.h"
#include "render/render_plot.h"
#include "support/battle_rom_fixture.h"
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

struct Battle {
  std::unique_ptr<QvWram> wram{new QvWram()};
  std::unique_ptr<QvBattleContext> ctx{new QvBattleContext()};
  QvTestRom rom = QvTestRomMake();
  std::vector<uint8_t> frame = std::vector<uint8_t>(size_t(kW) * kH * 3, 0);
  std::vector<uint8_t> plane = std::vector<uint8_t>(size_t(kW) * kH, 0xFF);
  std::vector<uint8_t> mask = std::vector<uint8_t>(size_t(kW) * kH, 0xFF);

  Battle() {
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

void BattleObjects(benchmark::State& state) {
  QvRenderPlotReset();
  QvBattleDrawObjectsTestReset();
  Battle b;
  QvTestBattleRomInstall install(b.rom);
  QvBattleObjectCalls calls = *QvBattleObjectCallsGet();
  calls.objTiles = ObjTiles;
  if (state.range(0)) {
    calls.enemySprites = Enemies;
    calls.partySprites = Party;
  }
  QvBattleObjectCallsSet(&calls);
  QvBenchPerFrameCopy(state, "per_frame_copy", [&] { b.Frame(); });
  QvBattleObjectCallsSet(nullptr);
  QvRenderPlotReset();
}

}  // namespace

BENCHMARK(BattleObjects)->ArgName("cells")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
