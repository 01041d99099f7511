/*
 * Places made-up effect programs in a synthetic ROM and runs the battle's program tick on a
 * context whose work RAM the rig owns, so a test seeds and reads the same bytes the context points
 * at.
 */
#include "support/effect_program_rom.h"

#include "battle/context_none.h"
#include "battle/battle_wram.h"
#include "battle/effect_programs.h"

void QvTestBfxProgram(QvTestRom& rom, int32_t id, uint16_t at, uint8_t divider, std::initializer_list<uint8_t> ops) {
  QvTestRomPut16(rom, kQvBfxProgTable + 2 * id, at);
  QvTestRomPut8(rom, kQvBfxProgBank + at, divider);
  QvTestRomPutBlock(rom, kQvBfxProgBank + at + 1, ops);
}

QvTestBfxRig::QvTestBfxRig(uint8_t prog0, uint8_t prog1) : w(new QvWram{}), ctx(new QvBattleContext{}) {
  ctx->wram = w.get();
  QvBattleNoneValues(ctx.get());
  ctx->frame = 1;
  Set(0xCA93, prog0);
  Set(0xCA94, prog1);
  Set(0x5D9B, 1);
}

void QvTestBfxRig::Set(uint32_t off, uint8_t v) { QvBattleWr8(w.get(), off, v); }
uint8_t QvTestBfxRig::Get(uint32_t off) const { return QvBattleRd8(w.get(), off); }
uint16_t QvTestBfxRig::Get16(uint32_t off) const { return QvBattleRd16(w.get(), off); }

void QvTestBfxRig::Tick(int32_t n) {
  for (int32_t i = 0; i < n; i++) {
    QvBfxProgTick(ctx.get());
    // Moved on after the tick, so a new rig's first tick sees frame 1.
    ctx->frame++;
  }
}
