// The exit write-back: once a battle, whichever way it ends, what the field
// keeps goes back to it: the party's records, items taken back from
// unfinished commands, the battle item list into the bag, the drops, the
// random cursor, the enemies' fell flags and the layout record.
#include <cstdio>

#include "battle/battle_frame.h"
#include "battle/battle_items.h"
#include "battle/battle_status.h"
#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "battle/enemy_deaths.h"
#include "battle/idle_poses.h"
#include "battle/placement_write_back.h"
#include "field/inventory.h"
#include "field/wram.h"

namespace {

constexpr uint32_t kBagIds = 0x2400, kBagCounts = 0x2500;

// Two of the game's own ways are kept, and each is said once a process.
int g_char7Said, g_bagFullSaid;

void SayOnce(int* said, const QvBattleContext* ctx, const char* what) {
  if (*said || !QvBattleTraceOn()) return;
  *said = 1;
  fprintf(stderr, "battletrace f%d writeback %s\n", ctx->frame, what);
}

// C1/EAE8: the seats' status bytes are cleared on the way out.
void StatusClear(QvWram* w) {
  for (uint32_t s = 0; s < 3; s++) {
    const uint32_t at = QvBattleCmbOffset(int32_t(s)) + 0x1D;
    const uint8_t old = QvBattleRd8(w, at);
    QvBattleWr8(w, at, 0);
    if (old && QvBattleTraceOn())
      fprintf(stderr, "battle-deadclear seat%u +0x1D %02X -> %02X (C1/EAE8)\n", s, old, 0);
  }
}

// The first 80 bytes of each seat's record into its character's record.
void RecordsBack(const QvBattleContext* ctx) {
  QvWram* w = ctx->wram;
  for (uint32_t s = 0; s < 3; s++) {
    const uint8_t c = QvBattleRd8(w, 0x2980 + s);
    if (c >= 8) continue;
    // Character 7's record lies over the learned-tech bytes $2830-$287F:
    // the game writes it there all the same.
    if (c == 7) SayOnce(&g_char7Said, ctx, "character 7 writes its record over $2830-$287F (the learned techs)");
    QvBattleCopy(w, 0x2600 + 80u * c, QvBattleCmbOffset(int32_t(s)), 80);
  }
}

// C1/B6D1: an item taken for a command that never ran goes back to the list.
void ItemRefunds(QvWram* w) {
  for (uint32_t s = 0; s < 3; s++) {
    const uint32_t rec = 0x93EE + 7 * s;
    const uint8_t flags = QvBattleRd8(w, rec + 1);
    if (!(flags & 0x40)) continue;
    QvBattleWr8(w, rec + 1, flags & ~0x40u);
    const uint8_t item = QvBattleRd8(w, rec + 6);
    for (uint32_t e = 0; e < uint32_t(kQvBattleItemEntries); e++) {
      const uint32_t at = kQvBattleItemList + 5 * e;
      if (QvBattleRd8(w, at) != item) continue;
      QvBattleWr8(w, at + 3, QvBattleRd8(w, at + 3) + 1u);
      break;
    }
    if (QvBattleTraceOn()) fprintf(stderr, "battle-itemrefund seat%u item%02X (C1/B6D1)\n", s, item);
  }
}

int32_t BagFind(const QvWram* w, uint8_t id) {
  for (int32_t b = 0; b < 256; b++)
    if (QvBattleRd8(w, kBagIds + uint32_t(b)) == id) return b;
  return -1;
}

// The battle list's counts into the bag; a new item takes the first empty
// slot, and with none left the write-back stops there, as the game's does.
void BagBack(const QvBattleContext* ctx) {
  QvWram* w = ctx->wram;
  for (uint32_t e = 0; e < uint32_t(kQvBattleItemEntries); e++) {
    const uint8_t id = QvBattleRd8(w, kQvBattleItemList + 5 * e);
    if (!id) continue;
    const uint8_t count = QvBattleRd8(w, kQvBattleItemList + 5 * e + 3);
    int32_t b = BagFind(w, id);
    if (b >= 0) {
      QvBattleWr8(w, kBagCounts + uint32_t(b), count);
      if (!count) QvBattleWr8(w, kBagIds + uint32_t(b), 0);
      continue;
    }
    b = BagFind(w, 0);
    if (b < 0) {
      SayOnce(&g_bagFullSaid, ctx, "the bag is full: the rest of the battle list is not written back");
      return;
    }
    QvBattleWr8(w, kBagIds + uint32_t(b), id);
    QvBattleWr8(w, kBagCounts + uint32_t(b), count);
    if (QvBattleTraceOn())
      fprintf(stderr, "battle-itemback f%d new id %02X x%d at bag %02X (rec %u)\n", ctx->frame, id, count, b, e);
  }
}

void DropsIn(QvBattleContext* ctx) {
  QvWram* w = ctx->wram;
  const int32_t n = ctx->dropCount < 6 ? ctx->dropCount : 6;
  for (int32_t i = 0; i < n; i++) {
    if (!ctx->dropItems[i]) continue;
    QvFieldInventoryOp(w, kQvInventoryAdd, ctx->dropItems[i]);
    QvBattleWr8(w, 0xB2AF, QvBattleRd8(w, 0xB2AF) | 0x20);
  }
}

}  // namespace

void QvBattleExitWriteBack(QvBattleContext* ctx, int32_t path) {
  if (!ctx || !ctx->wram || ctx->moduleTailRan) return;
  ctx->moduleTailRan = 1;
  QvWram* w = ctx->wram;
  if (path == 1 || path == 3) {
    QvBattleMaxHpRestore(w);
    QvBattleSeatClear(ctx);
  }
  if (path != 2) {
    StatusClear(w);
    RecordsBack(ctx);
    if (path == 0 || path == 3) {
      ItemRefunds(w);
      BagBack(ctx);
    }
    if (path == 0) DropsIn(ctx);
  }
  QvBattleWr8(w, 0x29AD, QvBattleRd8(w, 0x0026));
  if (QvBattleTraceOn())
    fprintf(stderr, "battle-rng-cursor handback $29AD=%02X (the final $26)\n", QvBattleRd8(w, 0x29AD));
  QvBattleFellFlagsApply(w);
  if (ctx->wram7f) {
    uint8_t fell = 0;
    for (uint32_t k = 0; k < 8; k++)
      if (QvBattleRd8(w, 0xAE85 + k)) fell |= uint8_t(1u << k);
    ctx->wram7f[0x01EE] = fell;
    QvWramWritten(0x7F01EE, 1);
  }
  if (ctx->cmbPlaced) QvBattleExitSave(ctx);
  if (QvBattleTraceOn()) fprintf(stderr, "battle-module-tail f%d path=%d\n", ctx->frame, path);
}

void QvBattleWriteBackTestReset() {
  g_char7Said = 0;
  g_bagFullSaid = 0;
}
