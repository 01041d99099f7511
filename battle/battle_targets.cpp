/*
 * Decides whom the battle's target cursor can reach and records it in work RAM. The area code at
 * $960D chooses between aiming at allies, moving a cursor over enemies and taking a group around a
 * seat. List builders filter the combatants, $9614 holds the cursor's index into the result, and
 * the refresh and write steps store candidates at $99C0 and the chosen ones at $A62D, with $FF for
 * an unused entry. Each such store ends with a check that sets $9613 when nothing is chosen; the
 * automatic cancel for enemies relies on that byte, so it belongs after a refresh. Further
 * functions expand one target into an area or pick a replacement target.
 */
#include "battle/battle_targets.h"

#include "battle/ai_areas.h"
#include "battle/atb_gauges.h"
#include "battle/battle_items.h"
#include "battle/battle_random.h"
#include "battle/battle_rom_tables.h"
#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "battle/command_scheduler.h"

// Bit 7 of an area byte is a separate flag, which QvBattleAllyTargetOpen tests, so $84 is treated
// as area 4 here.
static int32_t Low7(int32_t area) { return area & 0x7F; }

int32_t QvBattleAreaIsAlly(int32_t area) {
  const int32_t a = Low7(area);
  return a == 0 || a == 1 || a == 3 || a == 4;
}

// Both areas also count as ally areas. The other two, 0 and 3, aim at one seat at a time.
int32_t QvBattleAreaIsAllAllies(int32_t area) {
  const int32_t a = Low7(area);
  return a == 1 || a == 4;
}

int32_t QvBattleAreaIsEnemyGroup(int32_t area) {
  const int32_t a = Low7(area);
  return a == 17 || a == 19 || a == 20 || a == 27;
}

int32_t QvBattleAreaIsEnemyCursor(int32_t area) {
  const int32_t a = Low7(area);
  return a == 7 || a == 8 || (a >= 10 && a <= 13) || a == 15 || a == 18 || a == 26;
}

// Not a subset of the enemy cursor areas: 14 appears only here, while 8 and 10 appear only there,
// since they take the whole enemy list.
int32_t QvBattleAreaIsSingleEnemy(int32_t area) {
  const int32_t a = Low7(area);
  return a == 7 || (a >= 11 && a <= 15) || a == 18 || a == 26;
}

// Fills out in ascending order with combatant numbers, so enemy 0 is listed as 3. The array must
// have room for eight; the return value is 0 when nobody can be aimed at.
int32_t QvBattleEnemyTargetList(const QvWram* w, int32_t out[8]) {
  const int32_t area = Low7(QvBattleRd8(w, 0x960D));
  int32_t n = 0;
  for (uint32_t k = 0; k < 8; k++) {
    if (QvBattleRd8(w, 0x96F8 + k) == 0 || (QvBattleRd8(w, 0x9FFA + k) & 0x80) || QvBattleRd8(w, 0xA09E + k))
      continue;
    // Area 4 also accepts enemies marked at $A0AB. QvBattleAllyTargetList makes the same exception
    // for the seats' marks at $A0A8.
    if (area != 4 && QvBattleRd8(w, 0xA0AB + k)) continue;
    out[n++] = int32_t(3 + k);
  }
  return n;
}

int32_t QvBattleEnemyTargetAt(const QvWram* w) {
  int32_t list[8];
  const int32_t n = QvBattleEnemyTargetList(w, list);
  // The index can outlive the list it was chosen from: at 2 with only two enemies left it points
  // past the end, and the result is -1.
  const int32_t i = QvBattleRd8(w, 0x9614);
  return i < n ? list[i] : -1;
}

// Up or right wins when opposite directions are held together. Areas 11, 12 and 13 return 1 for
// either direction, so only the label tells them apart; areas 15, 18 and 26 return -1 for down or
// left. The label is cleared first, so a return of 0 leaves no old label behind.
int32_t QvBattleTargetCycleDir(const QvWram* w, uint8_t dpad, const char** labelOut) {
  if (labelOut) *labelOut = nullptr;
  const int upRight = (dpad & 0x09) != 0, downLeft = (dpad & 0x06) != 0;
  if (!upRight && !downLeft) return 0;
  const char* first = nullptr;
  const char* second = nullptr;
  int32_t dir = 0;
  switch (Low7(QvBattleRd8(w, 0x960D))) {
    case 11: first = "217A", second = "2188", dir = 1; break;
    case 12: first = "2214", second = "2222", dir = 1; break;
    case 13: first = "21C0", second = "21CE", dir = 1; break;
    case 15: first = "2301", second = "230F", dir = upRight ? 1 : -1; break;
    case 18:
    case 26: first = "226B", second = "2279", dir = upRight ? 1 : -1; break;
    default: return 0;
  }
  if (labelOut) *labelOut = upRight ? first : second;
  return dir;
}

// An entry is in use when its bit 7 is clear. One used entry among the eleven is enough to store
// 0; otherwise $9613 becomes $FF.
void QvBattleTargetListCheck(QvWram* w) {
  int none = 1;
  for (uint32_t i = 0; i < 11; i++)
    if (!(QvBattleRd8(w, 0xA62D + i) & 0x80)) none = 0;
  QvBattleWr8(w, 0x9613, none ? 0xFF : 0);
}

// The cursor's index through the targetable list: from 10 it wraps to 0 and
// below 0 to 10, until it falls inside the list.
static void CursorMove(QvWram* w, int32_t n, int32_t step) {
  // An empty list must be turned away here, since the loop below could never find an index inside
  // it.
  if (step == 0 || n <= 0) return;
  int32_t i = QvBattleRd8(w, 0x9614);
  // With three entries, a step of 1 from index 2 runs through 3 to 10, wraps and lands on 0; a
  // step of -1 from 0 wraps to 10 and walks down to 2. Steps of one visit every index, so the loop
  // ends.
  do {
    i += step;
    if (i > 10) i = 0;
    if (i < 0) i = 10;
  } while (i >= n);
  QvBattleWr8(w, 0x9614, uint32_t(i));
}

// Both lists are cleared over twelve bytes, while the stores that follow fill at most eleven
// entries, so the last byte stays $FF.
static void ListsClear(QvWram* w) {
  QvBattleFill(w, 0x99C0, 12, 0xFF);
  QvBattleFill(w, 0xA62D, 12, 0xFF);
}

void QvBattleTargetEnemyRefresh(QvBattleContext* ctx, int32_t step) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  const int32_t area = Low7(QvBattleRd8(w, 0x960D));
  if (!QvBattleAreaIsEnemyCursor(area)) return;
  int32_t list[8];
  const int32_t n = QvBattleEnemyTargetList(w, list);
  CursorMove(w, n, step);
  // Read again because the move may have changed it. When it lies outside the list, under is -1
  // and only areas 8 and 10, which don't depend on the cursor, still gather candidates.
  const int32_t idx = QvBattleRd8(w, 0x9614);
  const int32_t under = idx < n ? list[idx] : -1;

  int32_t cand[11];
  int32_t count = 0;
  int single = area == 7;
  if (area == 8 || area == 10) {
    for (int32_t i = 0; i < n; i++) cand[count++] = list[i];
  } else if (area == 13) {
    // Without character 3 in the party the area aims like 7.
    int32_t seat3 = -1;
    for (uint32_t s = 0; s < 3 && seat3 < 0; s++)
      if (QvBattleRd8(w, 0xAEFF + s) == 3) seat3 = int32_t(s);
    if (seat3 < 0) single = 1;
    else if (under >= 0) count = QvBattleTargetAreaRoutine(ctx, seat3, under, 0, cand, 11);
  } else if (area == 15) {
    // Takes enemies whose $1D23 byte lies within 32 of the target's, with the limits kept inside a
    // byte: 20 gives 0 to 52 and 240 gives 208 to 255. Until the combatants are placed there are
    // no positions to compare, so the list stays empty.
    if (under >= 0 && ctx->cmbPlaced) {
      cand[count++] = under;
      const int32_t y = QvBattleRd8(w, 0x1D23 + uint32_t(under));
      const int32_t lo = y - 32 < 0 ? 0 : y - 32, hi = y + 32 > 255 ? 255 : y + 32;
      for (int32_t i = 0; i < n && count < 11; i++) {
        if (list[i] == under) continue;
        const int32_t yi = QvBattleRd8(w, 0x1D23 + uint32_t(list[i]));
        if (yi >= lo && yi <= hi) cand[count++] = list[i];
      }
    }
  } else if (area == 18 || area == 26) {
    if (under >= 0) {
      QvBattleWr8(w, 0x9604, 0);
      QvBattleWr8(w, 0x9605, uint32_t(under));
      // The same numbers that QvBattleTargetAreaList uses as its squared reach for these areas;
      // that function has its own copy and does not read this byte.
      QvBattleWr8(w, 0x9607, area == 26 ? 25 : 9);
      count = QvBattleTargetAreaList(ctx, area, under, cand, 11);
    }
  } else if (area == 11 || area == 12) {
    if (under >= 0)
      count = QvBattleTargetAreaRoutine(ctx, QvBattleReadyOpenSeat(w), under, area == 12 ? 1 : 0, cand, 11);
  }

  // Bit 7 marks a choice of several combatants. QvBattleTargetEnemyStep tests it and leaves such a
  // choice alone.
  QvBattleWr8(w, 0x960C, single ? 0 : 0x80);
  ListsClear(w);
  // A single aim lists every reachable enemy as a candidate but only the one under the cursor as
  // chosen. An area stores the same combatants in both lists.
  if (single) {
    for (int32_t i = 0; i < n; i++) QvBattleWr8(w, 0x99C0 + uint32_t(i), uint32_t(list[i]));
    if (under >= 0) QvBattleWr8(w, 0xA62D, uint32_t(under));
  } else {
    for (int32_t i = 0; i < count && i < 11; i++) {
      QvBattleWr8(w, 0x99C0 + uint32_t(i), uint32_t(cand[i]));
      QvBattleWr8(w, 0xA62D + uint32_t(i), uint32_t(cand[i]));
    }
  }
  QvBattleTargetListCheck(w);
}

// Moves a single aim by rewriting only the first chosen entry. The candidates and $9613 stay as
// the last refresh left them.
void QvBattleTargetEnemyStep(QvBattleContext* ctx, int32_t dir) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  if (!QvBattleAreaIsEnemyCursor(QvBattleRd8(w, 0x960D)) || (QvBattleRd8(w, 0x960C) & 0x80)) return;
  int32_t list[8];
  const int32_t n = QvBattleEnemyTargetList(w, list);
  CursorMove(w, n, dir);
  const int32_t idx = QvBattleRd8(w, 0x9614);
  if (idx < n) QvBattleWr8(w, 0xA62D, uint32_t(list[idx]));
}

int32_t QvBattleTargetAutoCancel(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return 0;
  QvWram* w = ctx->wram;
  if (!QvBattleAreaIsEnemyCursor(QvBattleRd8(w, 0x960D)) || !(QvBattleRd8(w, 0x9613) & 0x80)) return 0;
  QvBattleTargetCancel(ctx);
  QvBattleTrace(ctx, "target-autocancel");
  return 1;
}

void QvBattleTargetCancel(QvBattleContext* ctx) {
  if (!ctx || !ctx->wram) return;
  QvWram* w = ctx->wram;
  QvBattleWr8(w, 0x9614, 0);
  QvBattleWr8(w, 0x960E, 0);
  QvBattleWr8(w, 0x9609, 0);
  // Holds the saved window number plus one, so that 0 can mean nothing was saved: 2 brings window
  // 1 back. It is cleared after use, so a second cancel does not restore the window again.
  const uint8_t back = QvBattleRd8(w, 0xA86B);
  if (back) {
    QvBattleWr8(w, 0xA09A, 0);
    QvBattleWr8(w, 0x95DB, back - 1u);
    QvBattleWr8(w, 0xA86B, 0);
    if (back == 2) {
      QvBattleWr8(w, 0xA86A, QvBattleRd8(w, 0xA86A) + 1u);
      QvBattleWr8(w, 0xA869, 0);
    } else {
      QvBattleItemFrameTilesLoad(w);
      QvBattleWr8(w, 0x99E2, QvBattleRd8(w, 0x99E2) + 1u);
      QvBattleWr8(w, 0x9920, 0xFF);
    }
  }
  // Tested after the restore, so it sees the window that was just put back and not the 0 that was
  // stored while the cursor was up.
  if (QvBattleRd8(w, 0x95DB) == 0) QvBattleWr8(w, 0xA43F, QvBattleRd8(w, 0xA43F) + 1u);
  ctx->bracketShown = 0;
}

int32_t QvBattleAllyTargetList(const QvWram* w, int32_t area, int32_t seat, int32_t out[4]) {
  const int32_t a = Low7(area);
  int32_t n = 0;
  // Area 3 wants seats with bit 7 of record byte 29 set and leaves out the $9FF7 and $A0A8 tests
  // applied to the other areas. Its order is by seat number, not the acting seat first.
  if (a == 3) {
    for (uint32_t s = 0; s < 3; s++)
      if (QvBattleRd8(w, 0x96F5 + s) && QvBattleRd8(w, 0xA09B + s) == 0 &&
          (QvBattleRd8(w, QvBattleCmbOffset(int32_t(s)) + 29) & 0x80))
        out[n++] = int32_t(s);
    return n;
  }
  auto takes = [&](uint32_t s) {
    return QvBattleRd8(w, 0x96F5 + s) && !(QvBattleRd8(w, 0x9FF7 + s) & 0x80) && QvBattleRd8(w, 0xA09B + s) == 0 &&
           (a == 4 || QvBattleRd8(w, 0xA0A8 + s) == 0);
  };
  // The acting seat goes first so that index 0 opens the cursor on it: with all three available,
  // seat 1 gives 1, 0, 2. A seat outside 0-2 just leaves the plain order.
  if (seat >= 0 && seat <= 2 && takes(uint32_t(seat))) out[n++] = seat;
  for (int32_t s = 0; s < 3; s++)
    if (s != seat && takes(uint32_t(s))) out[n++] = s;
  return n;
}

void QvBattleAllyTargetWrite(QvWram* w, const int32_t* list, int32_t n, int32_t index) {
  const int all = QvBattleAreaIsAllAllies(QvBattleRd8(w, 0x960D));
  QvBattleWr8(w, 0x960F, QvBattleRd8(w, 0x95D5));
  QvBattleWr8(w, 0x9610, 0);
  QvBattleWr8(w, 0x960C, all ? 0x80 : 0);
  ListsClear(w);
  for (int32_t i = 0; i < n && i < 11; i++) {
    QvBattleWr8(w, 0x99C0 + uint32_t(i), uint32_t(list[i]));
    if (all) QvBattleWr8(w, 0xA62D + uint32_t(i), uint32_t(list[i]));
  }
  // An index outside the list leaves the chosen entries at $FF, which the check below then reports
  // in $9613.
  if (!all && index >= 0 && index < n) QvBattleWr8(w, 0xA62D, uint32_t(list[index]));
  QvBattleTargetListCheck(w);
}

int32_t QvBattleAllyTargetOpen(QvBattleContext* ctx, int32_t seat) {
  if (!ctx || !ctx->wram) return 0;
  QvWram* w = ctx->wram;
  const uint8_t area = QvBattleRd8(w, 0x960D);
  int32_t list[4];
  const int32_t n = QvBattleAllyTargetList(w, area, seat, list);
  // The window is saved only when none is saved yet. Window 1 is kept as 2 and $95DB becomes 0;
  // saving again at that point would replace the 2 with 1 and lose the window.
  if ((area & 0x80) && QvBattleRd8(w, 0xA86B) == 0) {
    // The selection leaves its window while the cursor is up.
    QvBattleWr8(w, 0xA86B, QvBattleRd8(w, 0x95DB) + 1u);
    QvBattleWr8(w, 0xA09A, QvBattleRd8(w, 0xA09A) + 1u);
    QvBattleWr8(w, 0x95DB, 0);
    QvBattleWr8(w, 0xA6DF, 0xFE);
    QvBattleWindowFrameTilesRestore(w);
  }
  QvBattleWr8(w, 0x9614, 0);
  QvBattleAllyTargetWrite(w, list, n, 0);
  // The window may already have been put away here. $A86B still holds it, so QvBattleTargetCancel
  // can bring it back.
  if (n == 0) {
    QvBattleTrace(ctx, "target-veto");
    return 0;
  }
  QvBattleWr8(w, 0xA4EE, QvBattleRd8(w, 0xA4EE) + 1u);
  QvBattleWr8(w, 0x9609, 1);
  ctx->allyTargetSeat = list[0];
  return 1;
}

int32_t QvBattleAllyTargetStep(QvBattleContext* ctx, int32_t seat, int32_t dir) {
  if (!ctx || !ctx->wram) return 0;
  QvWram* w = ctx->wram;
  const uint8_t area = QvBattleRd8(w, 0x960D);
  int32_t list[4];
  const int32_t n = QvBattleAllyTargetList(w, area, seat, list);
  int32_t index = QvBattleRd8(w, 0x9614);
  // Written before the cancel test so that the lists and $9613 match the seats available now, even
  // when the cursor is about to close.
  QvBattleAllyTargetWrite(w, list, n, index);
  // Besides closing a cursor whose target has gone, this protects the modulo below from a zero
  // count and the array from an index past its end.
  if (n == 0 || index >= n) {
    QvBattleTargetCancel(ctx);
    QvBattleTrace(ctx, "target-autocancel");
    return 0;
  }
  if (dir && !QvBattleAreaIsAllAllies(area)) {
    QvBattleWr8(w, 0xA4EE, QvBattleRd8(w, 0xA4EE) + 1u);
    // Adding n a second time keeps the result from going negative: with three seats, index 0 and
    // direction -1, the remainder is -1, which becomes 2.
    index = (n + (dir + index) % n) % n;
    QvBattleWr8(w, 0x9614, uint32_t(index));
  }
  QvBattleAllyTargetWrite(w, list, n, index);
  ctx->allyTargetSeat = list[index];
  return 1;
}

// The bytes from $AEFF cover all eleven combatants, seats first, which is why enemies start at
// $AF02.
static int Present(const QvWram* w, int32_t c) { return QvBattleRd8(w, 0xAEFF + uint32_t(c)) != 0xFF; }

// Uses the context without testing it; QvBattleTargetAreaListGuarded is the entry with the checks.
int32_t QvBattleTargetAreaList(QvBattleContext* ctx, int32_t area, int32_t centre, int32_t* out, int32_t max) {
  const QvWram* w = ctx->wram;
  const int32_t a = Low7(area);
  int32_t n = 0;
  if (a == 8 || a == 10) {
    for (int32_t c = 3; c <= 10 && n < max; c++)
      if (Present(w, c)) out[n++] = c;
  } else if (a == 1) {
    for (int32_t s = 0; s < 3 && n < max; s++)
      if (Present(w, s)) out[n++] = s;
  } else if ((a == 11 || a == 12) && centre >= 3 && centre <= 10 && max > 0) {
    // A byte above 2, such as the $FF it is set to at battle start, names no seat. The band is
    // then skipped and the centre alone is returned.
    const uint8_t drawn = QvBattleRd8(w, 0x95D5);
    if (drawn <= 2) n = QvBattleTargetAreaRoutine(ctx, drawn, centre, a == 12, out, max);
  } else if ((a == 18 || a == 26) && centre >= 3 && centre <= 10 && ctx->cmbPlaced && max > 0) {
    // Squared distance in steps of 16. An enemy 2 across and 2 down gives 8 and is inside either
    // reach; 3 across and 1 down gives 10, which area 18 leaves out and area 26 takes.
    const int32_t reach = a == 18 ? 9 : 25;
    const int32_t xc = QvBattleRd8(w, 0x1D0C + uint32_t(centre)) / 16;
    const int32_t yc = QvBattleRd8(w, 0x1D23 + uint32_t(centre)) / 16;
    // The centre is added first so that it stays in the result even when max is small.
    out[n++] = centre;
    for (int32_t c = 3; c <= 10 && n < max; c++) {
      if (c == centre || !Present(w, c)) continue;
      const int32_t dx = QvBattleRd8(w, 0x1D0C + uint32_t(c)) / 16 - xc;
      const int32_t dy = QvBattleRd8(w, 0x1D23 + uint32_t(c)) / 16 - yc;
      if (dx * dx + dy * dy <= reach) out[n++] = c;
    }
  }
  // Areas without a rule above, and rules that found nobody, come down to the centre alone.
  if (n == 0 && max > 0) out[n++] = centre;
  return n;
}

int32_t QvBattleTargetAreaRoutine(QvBattleContext* ctx, int32_t user, int32_t target, int32_t flag, int32_t* out,
                                  int32_t max) {
  QvWram* w = ctx->wram;
  uint8_t cand[12], vars[5], chosen[12];
  // QvBattleAreaBand takes its arguments from $9604-$9608 and leaves its result in $99C0, the same
  // bytes the open cursor uses. They are saved here and put back at the end, so a query does not
  // disturb the current selection.
  for (uint32_t i = 0; i < 12; i++) cand[i] = QvBattleRd8(w, 0x99C0 + i), chosen[i] = QvBattleRd8(w, 0xA62D + i);
  for (uint32_t i = 0; i < 5; i++) vars[i] = QvBattleRd8(w, 0x9604 + i);
  QvBattleWr8(w, 0x9604, 0);
  QvBattleWr8(w, 0x9605, uint32_t(user) & 0xFF);
  QvBattleWr8(w, 0x9606, uint32_t(target) & 0xFF);
  QvBattleWr8(w, 0x9607, 2);
  QvBattleWr8(w, 0x9608, uint32_t(flag) & 0xFF);
  QvBattleAreaBand(ctx);
  int32_t n = 0;
  for (uint32_t i = 0; i < 11 && n < max; i++) {
    const uint8_t c = QvBattleRd8(w, 0x99C0 + i);
    // Unused entries are skipped, not taken as the end, so gaps in the result do no harm.
    if (c != 0xFF) out[n++] = c;
  }
  for (uint32_t i = 0; i < 12; i++) QvBattleWr8(w, 0x99C0 + i, cand[i]), QvBattleWr8(w, 0xA62D + i, chosen[i]);
  for (uint32_t i = 0; i < 5; i++) QvBattleWr8(w, 0x9604 + i, vars[i]);
  return n;
}

int32_t QvBattleTargetGroupSet(QvBattleContext* ctx, int32_t seat) {
  if (!ctx || !ctx->wram) return 0;
  QvWram* w = ctx->wram;
  const int32_t area = Low7(QvBattleRd8(w, 0x960D));
  QvBattleWr8(w, 0x960C, 0);
  ListsClear(w);
  int32_t centre = -1;
  // Area 17 is centred on the given seat. The others look for a particular number in the party, 6
  // for area 27 and 3 for the rest; if it is absent, the lists stay empty and 0 is returned.
  if (area == 17) {
    centre = seat;
  } else {
    const uint8_t want = area == 27 ? 6 : 3;
    for (uint32_t s = 0; s < 3 && centre < 0; s++)
      if (QvBattleRd8(w, 0x2980 + s) == want) centre = int32_t(s);
  }
  if (centre < 0) {
    QvBattleTargetListCheck(w);
    return 0;
  }
  QvBattleWr8(w, 0x9604, 0);
  QvBattleWr8(w, 0x9605, uint32_t(centre) & 0xFF);
  // Areas 17 and 19 pass 16 and areas 20 and 27 pass 25. It has to be stored before the call that
  // uses it.
  QvBattleWr8(w, 0x9607, area == 17 || area == 19 ? 16 : 25);
  QvBattleAreaCircle(ctx);
  QvBattleWr8(w, 0x960C, 0x80);
  // There is no cursor to choose within a group, so all candidates become the chosen ones.
  QvBattleCopy(w, 0xA62D, 0x99C0, 11);
  QvBattleTargetListCheck(w);
  int32_t n = 0;
  for (uint32_t i = 0; i < 11; i++)
    if (!(QvBattleRd8(w, 0xA62D + i) & 0x80)) n++;
  return n;
}

int32_t QvBattleTargetAreaListGuarded(QvBattleContext* ctx, int32_t area, int32_t centre, int32_t* out,
                                      int32_t max) {
  if (!ctx || !ctx->wram || !out || max <= 0) return 0;
  return QvBattleTargetAreaList(ctx, area, centre, out, max);
}

int32_t QvBattleTargetCandidates(QvBattleContext* ctx, const QvWram* w, int32_t* out, int32_t max) {
  if (!ctx || !ctx->wram || !w || !out || max <= 0) return 0;
  const uint8_t area = QvBattleRd8(w, 0x960D);
  int32_t n = 0;
  // For these areas the choice already stands in $A62D. Reading stops at the first entry outside
  // the side's own range, which includes the $FF of an unused one.
  if (QvBattleAreaIsAlly(area) || QvBattleAreaIsEnemyGroup(area)) {
    const int ally = QvBattleAreaIsAlly(area);
    const int32_t lo = ally ? 0 : 3, hi = ally ? 2 : 10, most = ally ? 3 : 11;
    for (uint32_t i = 0; i < uint32_t(most) && n < max; i++) {
      const uint8_t t = QvBattleRd8(w, 0xA62D + i);
      if (t < lo || t > hi) break;
      out[n++] = t;
    }
    return n;
  }
  // For the enemy cursor areas the list is worked out afresh from the target under the cursor. The
  // cursor is read from w but the area from the context's work RAM, so both should show the same
  // state.
  const int32_t under = QvBattleEnemyTargetAt(w);
  return under < 0 ? 0 : QvBattleTargetAreaList(ctx, area, under, out, max);
}

int32_t QvBattleEnemyTargetPick(QvBattleContext* ctx, int32_t target) {
  if (!ctx || !ctx->wram) return -1;
  QvWram* w = ctx->wram;
  // This search also tells whether an enemy is left at all; $AF23 is set to 1 when there is none
  // and to 0 otherwise.
  int32_t first = -1;
  for (int32_t c = 3; c <= 10 && first < 0; c++)
    if (Present(w, c)) first = c;
  if (first < 0) {
    QvBattleWr8(w, 0xAF23, 1);
    return -1;
  }
  QvBattleWr8(w, 0xAF23, 0);
  // A target that is still present is returned as it is, seats included, and the work bytes at the
  // end are not written.
  if (target >= 0 && target <= 10 && Present(w, target)) return target;
  int32_t pick = -1;
  if (QvBattleRd8(w, 0x2989) & 0x20) {
    pick = first;
  } else {
    QvBattleRomView v;
    if (QvBattleRomViewGet(&v))
      for (int32_t i = 0; i < 256 && pick < 0; i++) {
        // Draws again until a present enemy comes up, 256 times at most. If none does, or there is
        // no ROM view, the result is -1 and the bytes below keep their values.
        const int32_t c = QvBattleRandRange(w, v.bytes, v.len, 10, 3);
        if (c >= 3 && c <= 10 && Present(w, c)) pick = c;
      }
  }
  if (pick >= 0) {
    QvBattleWr8(w, 0xB2AE, uint32_t(pick));
    QvBattleWr8(w, 0xAD8E, uint32_t(pick));
    QvBattleWr8(w, 0xAD8D, 1);
  }
  return pick;
}
