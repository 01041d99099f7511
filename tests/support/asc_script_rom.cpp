#include "support/asc_script_rom.h"

#include <vector>

#include "battle/battle_wram.h"
#include "battle/context_none.h"

void QvTestAscOpHandler(QvTestRom& rom, int32_t op, uint16_t handler) {
  QvTestRomPut16(rom, 0x017A6B + 2 * op, handler);
}

void QvTestAscOp(QvTestRom& rom, int32_t op, uint16_t handler, int32_t length, bool chains) {
  QvTestAscOpHandler(rom, op, handler);
  std::vector<uint8_t> code;
  if (chains) code.insert(code.end(), {0xEE, 0x0F, 0xA0});
  code.insert(code.end(), {0xA9, uint8_t(length), 0x4C, 0xBB, 0x75});
  QvTestRomPutBlock(rom, 0x010000 + handler, code);
}

void QvTestAscOpSet(QvTestRom& rom) {
  QvTestAscOpHandler(rom, kQvTestOpEnd, 0x4CF0);
  QvTestAscOpHandler(rom, kQvTestOpActionEnd, 0x4CF7);
  QvTestAscOp(rom, kQvTestOpStep, 0x9000, 2, false);
  QvTestAscOp(rom, kQvTestOpChain, 0x9010, 1, true);
  QvTestAscOpHandler(rom, kQvTestOpUnknown, 0x9020);
  QvTestRomPutBlock(rom, 0x019020, {0xA5, 0x12, 0x60});
  QvTestAscOp(rom, kQvTestOpStep3, 0x9030, 3, false);
}

void QvTestAscScript(QvTestRom& rom, int32_t table, int32_t selector, int32_t bank, uint16_t entry, uint16_t maskA,
                     uint16_t maskB, std::span<const uint16_t> starts) {
  QvTestRomPut16(rom, table + 2 * selector, entry);
  const int32_t at = bank | entry;
  QvTestRomPutBlock(rom, at, {uint8_t(maskA >> 8), uint8_t(maskA), uint8_t(maskB >> 8), uint8_t(maskB)});
  for (size_t i = 0; i < starts.size(); i++) QvTestRomPut16(rom, at + 4 + 2 * int32_t(i), starts[i]);
}

void QvTestAscTrack(QvTestRom& rom, int32_t bank, uint16_t offset, std::initializer_list<uint8_t> ops) {
  QvTestRomPutBlock(rom, bank | offset, ops);
}

QvTestAscRig::QvTestAscRig() : w(new QvWram{}), ctx(new QvBattleContext{}) {
  ctx->wram = w.get();
  QvBattleNoneValues(ctx.get());
  ctx->cmbPlaced = 1;
  ctx->frame = 1;
  ctx->actor = 0;
  ctx->target = 3;
}

void QvTestAscRig::Set(uint32_t off, uint8_t v) { QvBattleWr8(w.get(), off, v); }
uint8_t QvTestAscRig::Get(uint32_t off) const { return QvBattleRd8(w.get(), off); }

void QvTestAscRig::Place(int32_t c, uint8_t x, uint8_t y) {
  Set(0x1D0C + uint32_t(c), x);
  Set(0x1D23 + uint32_t(c), y);
}
