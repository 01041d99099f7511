// The battle background's line tables: the window-shape tables built at the
// set-up, the nine scroll rows loaded from a set in the ROM, their slide
// steps and the reload when the wanted set changes.
#include <cstdint>

#include "battle/battle_module.h"
#include "battle/battle_rom_tables.h"
#include "battle/battle_wram.h"
#include "battle/screen_bits.h"
#include "battle/scroll_lines.h"

namespace {
constexpr uint32_t kRows = 0xC867;  // 9 rows of 45 bytes, 30 loaded
constexpr int32_t kRowBytes = 30;
constexpr int32_t kRowPtrs[9] = {0x0EF58E, 0x0EF590, 0x0EF592, 0x0EF594, 0x0EF596,
                                 0x0EF598, 0x0EF59A, 0x0EF59C, 0x0EF59E};

void Entry(QvWram* w, uint32_t at, uint8_t count, uint16_t v) {
  QvBattleWr8(w, at, count);
  QvBattleWr8(w, at + 1, uint8_t(v >> 8));
}

// The rows slide by d: their bytes +3 and +9 lose d, +6 gains 2 d; the
// words at $C94F and $C8F5 lose 4 d.
void Shift(QvWram* w, int32_t d) {
  for (uint32_t k = 0; k < 9; k++) {
    const uint32_t r = kRows + 45 * k;
    QvBattleWr8(w, r + 3, uint8_t(QvBattleRd8(w, r + 3) - d));
    QvBattleWr8(w, r + 9, uint8_t(QvBattleRd8(w, r + 9) - d));
    QvBattleWr8(w, r + 6, uint8_t(QvBattleRd8(w, r + 6) + 2 * d));
  }
  QvBattleWr16(w, 0xC94F, uint16_t(QvBattleRd16(w, 0xC94F) - 4 * d));
  QvBattleWr16(w, 0xC8F5, uint16_t(QvBattleRd16(w, 0xC8F5) - 4 * d));
}

void Step(QvWram* w) {
  const uint8_t mode = QvBattleRd8(w, 0xCA1E);
  if (mode == 0) return;
  if (mode == 0xFF) {
    QvBattleWr8(w, 0xCA25, 0);
    QvBattleBgLinesLoad(w, QvBattleRd8(w, 0xCA22));
    QvBattleWr8(w, 0xCA1E, 1);
    return;
  }
  if (mode & 0x80) {
    Shift(w, -1);
    const uint8_t left = uint8_t(QvBattleRd8(w, 0xCA1F) - 1);
    QvBattleWr8(w, 0xCA1F, left);
    if (left == 0) {
      QvBattleWr8(w, 0xCA24, QvBattleRd8(w, 0xCA24) + 1);
      QvBattleWr8(w, 0xCA25, 0);
      QvBattleWr8(w, 0xCA1E, 0);
    }
    return;
  }
  if (QvBattleRd8(w, 0xCA1F) == 0) {
    QvBattleWr8(w, 0xCA1E, 0);
    return;
  }
  Shift(w, 1);
  const uint8_t left = uint8_t(QvBattleRd8(w, 0xCA1F) - 1);
  QvBattleWr8(w, 0xCA1F, left);
  if (left == 0) {
    QvBattleWr8(w, 0xCA24, QvBattleRd8(w, 0xCA24) + 1);
    QvBattleWr8(w, 0xCA25, 2);
  }
}
}  // namespace

// The window-shape tables: two pairs of slopes meeting at the screen's middle.
void QvBattleBgLinesInit(QvWram* w) {
  if (!w) return;
  QvBattleFill(w, 0xC02F, 0xC0EA - 0xC02F + 1, 0);
  QvBattleFill(w, 0xC0EF, 0xC14A - 0xC0EF + 1, 0);
  for (uint32_t i = 0; i < 24; i++) {
    Entry(w, 0xC030 + 4 * i, 1, uint16_t(0xE8AB - 85 * i));
    Entry(w, 0xC090 + 4 * i, 0x81, uint16_t(0xE055 + 85 * i));
  }
  for (uint32_t i = 0; i < 12; i++) {
    Entry(w, 0xC0F0 + 4 * i, 1, uint16_t(0xE856 - 170 * i));
    Entry(w, 0xC120 + 4 * i, 0x81, uint16_t(0xE0AA + 170 * i));
  }
  QvBattleWr16(w, 0xC0EB, 0x0000);
  QvBattleWr16(w, 0xC0ED, 0x00E0);
  QvBattleWr16(w, 0xC14B, 0x0000);
  QvBattleWr16(w, 0xC14D, 0x00E0);
}

void QvBattleBgLinesLoad(QvWram* w, int32_t set) {
  QvBattleRomView rom{};
  if (!w || !QvBattleRomViewGet(&rom)) return;
  const int32_t at = 0x0EF24E + 2 * (set & 0xFF);
  if (!QvBattleRomHolds(rom, at, 2)) return;
  const int32_t base = QvBattleRomAt16(rom, at);
  for (uint32_t k = 0; k < 9; k++) {
    int32_t ptr = kRowPtrs[k];
    // The third row has its own pointer in the alternate layout.
    if (k == 2 && (QvBattleRd8(w, 0x2A21) & 1)) ptr = 0x0EF5A0;
    if (!QvBattleRomHolds(rom, ptr + base, 2)) return;
    const int32_t src = 0x0E0000 + QvBattleRomAt16(rom, ptr + base);
    if (!QvBattleRomHolds(rom, src, kRowBytes)) return;
    for (int32_t i = 0; i < kRowBytes; i++) QvBattleWr8(w, kRows + 45 * k + uint32_t(i), QvBattleRomAt8(rom, src + i));
  }
}

void QvBattleBgLinesTick(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  if (QvBattleRd8(ctx->wram, 0xCA1E) == 0xFF) ctx->bgLinesHeld = 1;
  Step(ctx->wram);
  Step(ctx->wram);
}

void QvBattleBgReload(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram || !QvBattleIsActive(ctx)) return;
  QvWram* w = ctx->wram;
  if (QvBattleRd8(w, 0x007C) & 1) return;
  const uint8_t wanted = QvBattleRd8(w, 0xCA21);
  if (wanted == QvBattleRd8(w, 0xCA22) && QvBattleRd8(w, 0xCA24) == 0) return;
  // The renderer keeps drawing this frame's rows while the new set comes in.
  QvBfxLineStateKeep(ctx);
  QvBattleWr8(w, 0xCA22, wanted);
  QvBattleBgLinesLoad(w, (QvBattleRd8(w, 0xCCEC) + QvBattleRd8(w, 0xCA25) + wanted) & 0xFF);
  QvBattleWr8(w, 0xCA24, 0);
  ctx->bgLinesHeld = 0;
}
