// The demo battle's commands: three scripted command records from the ROM
// take the place of the player's menus.
#include "battle/battle_menus.h"
#include "battle/battle_rom_tables.h"
#include "battle/battle_targets.h"
#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "battle/tech_effects.h"

// Loads the three records, takes the head of the command queue, then commits the first record from
// that seat onwards whose bit 0x40 is set. At most one record is handled per call. Without a ROM
// view it returns before the first write, so work RAM stays as it was.
void QvBattleDemoCommands(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvBattleRomView v;
  if (!QvBattleRomViewGet(&v)) return;
  QvWram* w = ctx->wram;
  QvBattleFill(w, 0xB188, 3, 0x81);
  // These seeds survive only where the ROM copy below stops short; a full copy of 21 bytes (3
  // records of 7) replaces them.
  for (uint32_t s = 0; s < 3; s++) QvBattleWr8(w, kQvBattleCmdRecord + 7 * s, 0x41);
  QvBattleWr8(w, kQvBattleCmdQueue, 0);
  QvBattleWr8(w, kQvBattleCmdQueueLen, 1);
  QvBattleFill(w, 0x99DD, 3, 0);
  QvBattleFill(w, 0x9F22, 3, 0x30);

  const int32_t n = QvBattleRd8(w, 0x29AC);
  // A little-endian pointer table indexed by $29AC, with the bank fixed at $3D: bytes 34 12 give
  // 0x3D1234.
  const int32_t src = 0x3D0000 + (QvBattleRomAt8(v, 0x3DB957 + 2 * n) | QvBattleRomAt8(v, 0x3DB958 + 2 * n) << 8);
  for (int32_t i = 0; i < 21 && QvBattleRomHolds(v, src + i, 1); i++)
    QvBattleWr8(w, kQvBattleCmdRecord + uint32_t(i), QvBattleRomAt8(v, src + i));

  const uint8_t queued = QvBattleRd8(w, kQvBattleCmdQueue);
  if (queued & 0x80) return;
  QvBattleWr8(w, kQvBattleCmdQueueLen, QvBattleRd8(w, kQvBattleCmdQueueLen) - 1u);
  QvBattleWr8(w, 0xB18B, queued);
  QvBattleWr8(w, 0x99D4, QvBattleRd8(w, 0x99D5));
  QvBattleWr8(w, 0x99D5, QvBattleRd8(w, 0x99D6));
  QvBattleWr8(w, 0x99D6, 0xFF);
  if (queued > 2) return;
  const uint32_t q = queued;
  // Bit 7 must differ between the record and $B188+q. With 0x81 there, a record starting 0x41
  // passes and one starting 0xC1 stops.
  if (!((QvBattleRd8(w, kQvBattleCmdRecord + 7 * q) ^ QvBattleRd8(w, 0xB188 + q)) & 0x80)) return;
  QvBattleWr8(w, 0xAF22, 1);
  for (uint32_t k = 0; k < 3; k++) {
    const uint32_t s = (q + k) % 3, rec = kQvBattleCmdRecord + 7 * s;
    const uint8_t b0 = QvBattleRd8(w, rec);
    if (!(b0 & 0x40)) continue;
    // Clearing the bit consumes the record, even if no target is found later.
    QvBattleWr8(w, rec, b0 & ~0x40u);
    QvBattleWr8(w, 0xB18B, s);
    QvBattleFill(w, 0xB3E7, 3, 0);
    QvBattleWr8(w, 0xB3E7 + s, 1);
    const uint8_t partners = QvBattleRd8(w, rec + 5);
    // Each nibble names a further seat and 3 or more names none: 0x21 marks seats 1 and 2, 0xF1
    // only seat 1.
    if ((partners & 0x0F) < 3) QvBattleWr8(w, 0xB3E7 + (partners & 0x0Fu), 1);
    if ((partners >> 4) < 3) QvBattleWr8(w, 0xB3E7 + (partners >> 4u), 1);
    QvBattleWr8(w, 0xB3F4, s);
    QvBattleWr8(w, 0xAE4C, 0);
    const uint8_t cls = QvBattleRd8(w, rec + 1), choice = QvBattleRd8(w, rec + 2);
    QvBattleWr8(w, 0xB3C9, cls);
    if ((cls & 0xE0) != 0x20 || (choice != 1 && choice != 3)) {
      QvBattleTrace(ctx, "demo-command-class-unported");
      return;
    }
    QvBattleWr8(w, 0xB1FC, QvBattleRd8(w, 0xB1FC) & ~0x02u);
    const uint8_t target = QvBattleRd8(w, rec + 3), tech = QvBattleRd8(w, rec + 6);
    QvBattleWr8(w, 0xAD8D, 1);
    QvBattleWr8(w, 0xAD8E, target);
    QvBattleWr8(w, 0xB2AE, target);
    QvBattleWr8(w, 0xB18C, tech);
    const int32_t picked = QvBattleEnemyTargetPick(ctx, target);
    if (picked >= 0) {
      ctx->demoBattle = 1;
      QvBattleDemoCommitTech(ctx, int32_t(s), tech, picked);
    }
    return;
  }
}
