// The damage numbers' rise and the bounce of the struck combatants' sprite
// rows, both read from the two signed step tables in the ROM.
#include "battle/action_runner.h"

#include "battle/battle_wram.h"
#include "data/rom_image.h"
#include "data/rom_view.h"
#include "data/table_registry.h"

static constexpr int32_t kRiseTable = 0x115E10;   // 57 signed steps, 0x80 ends
static constexpr int32_t kRiseTable2 = 0x115E49;  // the same for combatants marked at $A0DC
static constexpr int32_t kRiseEnd = 0x115E89;     // the image must reach here
static constexpr int32_t kRiseSteps = 57;

static const uint8_t* RiseRom(int32_t* len) {
  const uint8_t* rom = QvRomImageGet(len);
  return rom && *len >= kRiseEnd ? rom : nullptr;
}

int32_t QvBattleDmgRiseEntry(const QvBattleContext* /*ctx*/, int32_t index, int32_t age) {
  int32_t len = 0;
  const uint8_t* rom = RiseRom(&len);
  if (!rom || age < 0 || age >= kRiseSteps) return 0;
  const uint8_t b = QvRomByte(rom, len, (index ? kRiseTable2 : kRiseTable) + age);
  return b == 0x80 ? 0 : int8_t(b);
}

void QvBattleDmgRiseStep(QvBattleContext* ctx, int32_t slot, int32_t index) {
  if (!ctx || slot < 0 || slot > 10) return;
  QvBattleDmgSlot& d = ctx->dmgSlots[slot];
  int32_t len = 0;
  const uint8_t* rom = RiseRom(&len);
  if (!rom) {
    d.rise = int8_t(qvBattleFxRiseDY[d.age < 24 ? (d.age < 0 ? 0 : d.age) : 24]);
    return;
  }
  if (d.age == 0) {
    // The number starts as far down as the whole rise takes it up.
    int32_t sum = 0;
    for (int32_t k = 0; k < kRiseSteps; k++) {
      const uint8_t b = QvRomByte(rom, len, kRiseTable + k);
      if (b == 0x80) break;
      sum += int8_t(b);
    }
    d.rise = -sum;
  }
  d.rise += QvBattleDmgRiseEntry(ctx, index, d.age);
}

void QvBattleRiseBounceStep(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  if (!QvBattleRd8(w, 0xAC5A)) return;
  int32_t len = 0;
  const uint8_t* rom = RiseRom(&len);
  if (!rom) {
    for (const QvBattleDmgSlot& d : ctx->dmgSlots)
      if (d.active) return;
    QvBattleWr8(w, 0xAC5A, 0);
    return;
  }
  const uint8_t step = QvBattleRd8(w, 0xA3D2);
  if (QvRomByte(rom, len, kRiseTable + step) == 0x80) {
    QvBattleWr8(w, 0xAC5A, 0);
    return;
  }
  for (uint32_t i = 0; i < 11; i++) {
    const int32_t table = QvBattleRd8(w, 0xA0DC + i) ? kRiseTable2 : kRiseTable;
    QvBattleWr8(w, 0xA0E7 + i, QvRomByte(rom, len, table + step));
  }
  QvBattleWr8(w, 0xA3D2, uint8_t(step + 1));
  for (uint32_t i = 0; i < 11; i++) {
    const uint8_t delta = QvBattleRd8(w, 0xA0E7 + i);
    for (uint32_t k = 0; k < 4; k++) {
      const uint32_t row = 0x922E + 16 * i + 4 * k;
      QvBattleWr8(w, row, uint8_t(QvBattleRd8(w, row) + delta));
    }
  }
}
