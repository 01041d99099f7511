/*
 * Keeps the battle's item list in work RAM, as five-byte entries, and runs the menu over it. The
 * list is built from the inventory, and items waiting in the seats' pending entries are merged
 * into it later, at most one per call. Opening the menu loads its own frame tiles; a step then
 * either moves a three-row window over the list or, once an item is confirmed, hands input to
 * target selection until $9609 is zero again. A merge during an open menu only raises $A0D0, and
 * the menu step redraws the rows when it next sees no input.
 */
#include "battle/battle_items.h"

#include <cstdio>

#include "battle/battle_menus.h"
#include "battle/battle_rom_tables.h"
#include "battle/battle_targets.h"
#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "battle/hud_windows.h"

static void Inc8(QvWram* w, uint32_t off) { QvBattleWr8(w, off, QvBattleRd8(w, off) + 1u); }
static uint32_t Entry(int32_t i) { return kQvBattleItemList + 5u * uint32_t(i); }

void QvBattleItemListBuild(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  // Cleared before the ROM check, so without a ROM the list is empty rather than stale.
  QvBattleFill(w, kQvBattleItemList, 5u * kQvBattleItemEntries, 0);
  QvBattleRomView v;
  if (!QvBattleRomViewGet(&v)) return;
  int32_t n = 0;
  for (uint32_t slot = 0; slot < 256; slot++) {
    const uint8_t id = QvBattleRd8(w, 0x2400 + slot);
    if (id == 0) {
      // An empty slot keeps its row while an unusable item takes none: slots holding nothing, an
      // unusable item and a usable one give a blank row 0 and the usable item in row 1.
      n++;  // a blank row
      continue;
    }
    const uint8_t flags = QvBattleRomAt8(v, 0x0C0888 + 3 * id);
    if (id < 0xBC || !(flags & 0x80)) continue;  // not usable in battle
    const uint32_t e = Entry(n++);
    QvBattleWr8(w, e + 0, id);
    QvBattleWr8(w, e + 1, QvBattleRomAt8(v, 0x0C1AF9 + id));
    // Bit 7 has done its work as the filter above and must be dropped here, because
    // QvBattleMenuItemStep refuses an entry that has it set.
    QvBattleWr8(w, e + 2, flags & 0x7F);
    QvBattleWr8(w, e + 3, QvBattleRd8(w, 0x2500 + slot));
    QvBattleWr8(w, e + 4, 0);
  }
}

// Places the pending entry of the seat; 0 when the list has neither its id
// nor a blank entry.
static int PendingPlace(QvWram* w, uint32_t seat) {
  const uint32_t pend = 0xA0B8 + 8 * seat;
  const uint8_t id = QvBattleRd8(w, pend);
  int32_t blank = -1;
  for (int32_t i = 0; i < kQvBattleItemEntries; i++) {
    const uint8_t have = QvBattleRd8(w, Entry(i));
    if (have == id) {
      const uint8_t count = QvBattleRd8(w, Entry(i) + 3);
      // At 99 the count stays put, yet the item still counts as placed and the pending entry is
      // released.
      if (count < 99) QvBattleWr8(w, Entry(i) + 3, count + 1u);
      return 1;
    }
    // Only the first blank is remembered and the scan goes on, since a matching id further down
    // takes precedence over it.
    if (have == 0 && blank < 0) blank = i;
  }
  if (blank < 0) return 0;
  QvBattleCopy(w, Entry(blank), pend, 5);
  return 1;
}

void QvBattleItemPendingMerge(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  // Seats are tried from 2 down to 0, and the first one placed ends the call; others wait for a
  // later call.
  for (int32_t s = 2; s >= 0; s--) {
    const uint32_t seat = uint32_t(s);
    if (!QvBattleRd8(w, 0xA0B5 + seat)) continue;
    if (!PendingPlace(w, seat)) {
      // A full list: the item waits for a blank entry rather than be lost
      // or overwrite another; the seats below it still merge.
      if (!(ctx->itemPendingSaid & (1 << s)) && QvBattleTraceOn())
        fprintf(stderr, "itempending f%d seat=%d id=%02X list full, kept pending\n", ctx->frame, s,
                QvBattleRd8(w, 0xA0B8 + 8 * seat));
      // One bit per seat keeps the trace line from repeating on each call while the list stays
      // full; placing the item clears it.
      ctx->itemPendingSaid |= 1 << s;
      continue;
    }
    ctx->itemPendingSaid &= ~(1 << s);
    QvBattleWr8(w, 0xA0B5 + seat, 0);
    QvBattleFill(w, 0xA0B8 + 8 * seat, 5, 0);
    // With the item window showing, the rows on screen may now be out of date, so a redraw is
    // requested.
    if (!(QvBattleRd8(w, 0x95D5) & 0x80) && QvBattleRd8(w, 0x95DB) == 2) Inc8(w, 0xA0D0);
    return;
  }
}

void QvBattleItemFrameTilesLoad(QvWram* w) {
  QvBattleRomView v;
  // The range is checked before the copy, so a ROM that does not hold all 384 bytes leaves the
  // current tiles untouched.
  if (!QvBattleRomViewGet(&v) || !QvBattleRomHolds(v, 0x115BD0, 384)) return;
  for (uint32_t i = 0; i < 384; i++) QvBattleWr8(w, 0x0B40 + i, QvBattleRomAt8(v, int32_t(0x115BD0 + i)));
}

// Writes the same 384 bytes at $0B40 that the item frame uses, so the two tile sets replace each
// other.
void QvBattleWindowFrameTilesRestore(QvWram* w) {
  QvBattleRomView v;
  if (!QvBattleRomViewGet(&v) || !QvBattleRomHolds(v, 0x115800, 384)) return;
  for (uint32_t i = 0; i < 384; i++) QvBattleWr8(w, 0x0B40 + i, QvBattleRomAt8(v, int32_t(0x115800 + i)));
}

void QvBattleMenuItemOpen(QvBattleContext* ctx) {
  QvWram* w = ctx->wram;
  if (QvBattleRd8(w, 0xA0A7)) return;
  QvBattleWr8(w, 0xA09A, 0);
  ctx->itemMenuOpen = 1;
  QvBattleWr8(w, 0x95DB, 2);
  QvBattleWr8(w, 0x9615, 2);
  // The first visible entry is read back from $95E6, so the list opens at the scroll position
  // stored there.
  QvBattleHudTechRows(w, QvBattleRd8(w, 0x95E6));
  QvBattleHudUploadSet(w, 0x0E80);
  QvBattleItemFrameTilesLoad(w);
  Inc8(w, 0x99E2);
}

static void ItemTargetStep(QvBattleContext* ctx, int32_t seat, const QvBattleMenuInput* in) {
  QvWram* w = ctx->wram;
  const int32_t dir = (in->down || in->right) ? 1 : (in->up || in->left) ? -1 : 0;
  if (QvBattleAreaIsAlly(QvBattleRd8(w, 0x960D))) {
    QvBattleAllyTargetInput(ctx, seat, in, dir);
    return;
  }
  if (dir) {
    Inc8(w, 0xA4EE);
    int32_t t = ctx->allyTargetSeat;
    // Seats with bit 7 set are passed over. Three steps come back to the start, so the cursor
    // stays where it was if no other seat qualifies; from seat 0 a step of -1 gives seat 2.
    for (int32_t k = 0; k < 3; k++) {
      t = ((t + dir) % 3 + 3) % 3;
      if (!(QvBattleRd8(w, 0x2980 + uint32_t(t)) & 0x80)) break;
    }
    ctx->allyTargetSeat = t;
    QvBattleTrace(ctx, "target-nav");
  }
  if (in->confirm) {
    QvBattleCommandCommit(ctx, seat);
  } else if (in->cancel) {
    QvBattleTargetCancel(ctx);
    QvBattleTrace(ctx, "target-cancel");
  }
}

void QvBattleMenuItemStep(QvBattleContext* ctx, int32_t seat, const QvBattleMenuInput* in) {
  QvWram* w = ctx->wram;
  if (QvBattleRd8(w, 0xA86B) == 0) QvBattleWr8(w, 0x95DB, 2);
  if (QvBattleRd8(w, 0x9609)) {
    ItemTargetStep(ctx, seat, in);
    return;
  }
  int32_t first = QvBattleRd8(w, 0x95E6);
  int32_t row = QvBattleRd8(w, 0x95E5);
  if (in->confirm) {
    const int32_t index = (first + row) & 0xFF;
    const uint32_t e = Entry(index);
    // The zero count also stops a confirm on a blank row left by the build.
    if ((QvBattleRd8(w, e + 2) & 0x80) || QvBattleRd8(w, e + 3) == 0) {
      QvBattleTrace(ctx, "item-count-block");
      return;
    }
    ctx->itemChosen = QvBattleRd8(w, e);
    ctx->itemChosenIndex = index;
    QvBattleWr8(w, 0x9F35, QvBattleRd8(w, e));
    // The entry's byte offset in the list, 35 for index 7.
    QvBattleWr16(w, 0x9F36, uint32_t(5 * index));
    QvBattleWr8(w, 0x960D, QvBattleRd8(w, e + 1));
    if (QvBattleAreaIsAlly(QvBattleRd8(w, e + 1))) {
      QvBattleAllyTargetOpen(ctx, seat);
    } else {
      Inc8(w, 0xA4EE);
      // From the next pass on, this sends input to ItemTargetStep instead of the list.
      QvBattleWr8(w, 0x9609, 1);
      ctx->allyTargetSeat = seat;
    }
    QvBattleTrace(ctx, "item-confirm");
    return;
  }
  if (in->cancel) {
    QvBattleWindowFrameTilesRestore(w);
    ctx->itemMenuOpen = 0;
    QvBattleWr8(w, 0x95DB, 0);
    QvBattleWr8(w, 0xA6DF, 0xFF);
    QvBattleWr8(w, 0x9920, 0xFF);
    QvBattleTrace(ctx, "item-cancel");
    return;
  }
  if (in->up) {
    // The cursor moves inside the three visible rows first, and the list scrolls only when it is
    // already at the edge. With first 4 and row 2, down keeps the row and makes first 5.
    if (row == 0) {
      if (first > 0) first--;
      QvBattleHudTechRowsReset(w, first);
    } else {
      row--;
    }
  } else if (in->down) {
    if (row == 2) {
      if (first < kQvBattleItemFirstMax) first++;
      QvBattleHudTechRows(w, first);
      QvBattleWr16(w, 0x991F, 0xFFFF);
    } else {
      row++;
    }
  } else if (in->left) {
    // Left pages toward the end of the list and right toward its start, three entries at a time,
    // stopping at the limits: right from first 2 gives 0.
    first = first + 3 > kQvBattleItemFirstMax ? kQvBattleItemFirstMax : first + 3;
    QvBattleHudTechRowsReset(w, first);
  } else if (in->right) {
    first = first - 3 < 0 ? 0 : first - 3;
    QvBattleHudTechRowsReset(w, first);
  } else {
    // Reached only without input; the return skips the position writes and the trace, as nothing
    // moved.
    if (QvBattleRd8(w, 0xA0D0)) {
      QvBattleHudTechRows(w, first);
      QvBattleWr8(w, 0xA0D0, 0);
    }
    return;
  }
  QvBattleWr8(w, 0x95E6, uint32_t(first));
  QvBattleWr8(w, 0x95E5, uint32_t(row));
  QvBattleTrace(ctx, "item-nav");
}
