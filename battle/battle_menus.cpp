/*
 * Runs one step of the open seat's command menus and turns a confirmed choice into a queued
 * command. QvBattleMenuStep hands the decoded input to the tech window, the item window or the
 * command list, and the list itself switches between its own cursor and enemy targeting by $9609.
 * A confirmed target ends in QvBattleCommandCommit, which reads the selection left in the context
 * and work RAM, closes the windows and picks the next ready seat. It stores the choice twice, as
 * the seat's record in work RAM and as a row of ctx->cmdQueue.
 */
#include "battle/battle_menus.h"

#include "battle/battle_items.h"
#include "battle/battle_sound.h"
#include "battle/battle_targets.h"
#include "battle/battle_techs.h"
#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "battle/command_scheduler.h"
#include "battle/enemy_turn.h"
#include "battle/hud_windows.h"

static void Inc8(QvWram* w, uint32_t off, uint32_t by = 1) { QvBattleWr8(w, off, QvBattleRd8(w, off) + by); }

void QvBattleMenuStep(QvBattleContext* ctx, int32_t seat, const QvBattleMenuInput* in, const char* pass) {
  if (!ctx || !ctx->wram || seat < 0 || seat > 2) return;
  QvWram* w = ctx->wram;
  // While an enemy target is being chosen $99E0 keeps its value; otherwise it follows $99E1 when
  // $95DB is set and is 0 when it is not.
  if (!QvBattleRd8(w, 0x9609)) QvBattleWr8(w, 0x99E0, QvBattleRd8(w, 0x95DB) ? QvBattleRd8(w, 0x99E1) : 0);
  if (in->cycle && in->cycleLabel) QvBattleCursorBlip(ctx, in->cycleLabel, pass);
  QvBattleReadySwitchBlip(ctx, in->confirm, in->cancel, in->up, in->down, in->left, in->right, pass);
  // The tech window is tested first, so it takes the input if both open flags are set.
  if (ctx->techMenuOpen) {
    QvBattleMenuTechStep(ctx, seat, in);
  } else if (ctx->itemMenuOpen) {
    QvBattleMenuItemStep(ctx, seat, in);
  } else {
    QvBattleMenuCommandStep(ctx, seat, in);
  }
}

// A slot byte of 0xFF is blank; one other value among the eight is enough to offer a target
// selection.
static int EnemySlotFilled(const QvWram* w) {
  for (uint32_t k = 0; k < 8; k++)
    if (QvBattleRd8(w, 0xAEC9 + k) != 0xFF) return 1;
  return 0;
}

// The command cursor turns on each decoded step, wrapping over 0-2.
static void CursorTurn(QvBattleContext* ctx, int32_t seat, int32_t dir) {
  QvWram* w = ctx->wram;
  const uint32_t at = 0x95DC + uint32_t(seat);
  const uint8_t was = QvBattleRd8(w, at);
  // Adding 3 before the remainder keeps the sum from going negative: up from 0 gives (0 + 3 - 1) %
  // 3 = 2, down from 2 gives 6 % 3 = 0.
  QvBattleWr8(w, at, uint32_t((was + 3 + dir) % 3));
  if (QvBattleRd8(w, at) != was) QvBattleTrace(ctx, "cursor");
}

// Takes one of three paths a step: enemy targeting while $9609 is set, a seat switch on left or
// right, or the command cursor. The first two return early, so their input cannot also move the
// command cursor.
void QvBattleMenuCommandStep(QvBattleContext* ctx, int32_t seat, const QvBattleMenuInput* in) {
  QvWram* w = ctx->wram;
  if (QvBattleRd8(w, 0x9609)) {
    // An attack's target.
    QvBattleTargetEnemyRefresh(ctx, in->cycle);
    // The refresh comes first because the auto-cancel may end the selection, and the input must
    // then not act on it.
    if (QvBattleTargetAutoCancel(ctx)) return;
    if (in->down) {
      Inc8(w, 0xA4EE);
      QvBattleTargetEnemyStep(ctx, 1);
      QvBattleTrace(ctx, "target-nav");
    } else if (in->up) {
      QvBattleTargetEnemyStep(ctx, -1);
      QvBattleTrace(ctx, "target-nav");
    }
    // Tested apart from the move above, so a direction and confirm in one step move the target
    // first and then commit.
    if (in->confirm) {
      QvBattleCommandCommit(ctx, seat);
    } else if (in->cancel) {
      QvBattleTargetCancel(ctx);
      QvBattleTrace(ctx, "target-cancel");
    }
    return;
  }
  if (in->left || in->right) {
    // Right wins when both directions are set. A confirm in the same step is ignored, since this
    // branch returns before it is looked at.
    QvBattleReadyCycle(w, in->right ? 1 : -1);
    const int32_t next = QvBattleReadyOpenSeat(w);
    if (next >= 0) {
      QvBattleWr8(w, 0x95D5, uint32_t(next));
      // With $A0D4 set the seat being left gets back its cursor saved at $9916; without it the
      // seat being opened takes over the current cursor position.
      if (QvBattleRd8(w, 0xA0D4))
        QvBattleWr8(w, 0x95DC + uint32_t(seat), QvBattleRd8(w, 0x9916 + uint32_t(seat)));
      else
        QvBattleWr8(w, 0x95DC + uint32_t(next), QvBattleRd8(w, 0x95DC + uint32_t(seat)));
    }
    QvBattleTrace(ctx, "ready-switch");
    return;
  }
  QvBattleWr8(w, 0x95DB, 0);
  if (in->up || in->down) {
    Inc8(w, 0xA43F);
    CursorTurn(ctx, seat, in->up ? -1 : 1);
  }
  if (!in->confirm) return;
  QvBattleWr8(w, 0xA0D7, 0xFF);
  switch (QvBattleRd8(w, 0x95DC + uint32_t(seat))) {
    case 0:
      Inc8(w, 0xA43F, 2);
      // With no enemy slot filled the attack starts at once.
      if (!EnemySlotFilled(w)) {
        QvBattleEnemyTurnOpen(ctx, seat, 0);
        return;
      }
      // From the next step on $9609 sends the input to the targeting branch above. The refresh
      // follows these writes so that it works on the new selection.
      QvBattleWr8(w, 0x9609, 1);
      QvBattleWr8(w, 0x960D, 7);
      QvBattleWr8(w, 0x9615, 0);
      QvBattleTargetEnemyRefresh(ctx, 0);
      Inc8(w, 0xA4EE);
      QvBattleTrace(ctx, "target-select");
      break;
    case 1:
      // Bit 0 of $A0A7 keeps the tech window shut, and the command cursor stays where it is.
      if (QvBattleRd8(w, 0xA0A7) & 1) return;
      QvBattleHudTechRowsFrom(w);
      QvBattleMenuTechOpen(ctx, seat);
      QvBattleTrace(ctx, "tech-open");
      break;
    default:
      QvBattleMenuItemOpen(ctx);
      QvBattleTrace(ctx, "item-open");
      break;
  }
}

// Party targets in the tech and item windows: the cursor steps, then confirm
// commits, a lone direction is a move and cancel leaves.
void QvBattleAllyTargetInput(QvBattleContext* ctx, int32_t seat, const QvBattleMenuInput* in, int32_t dir) {
  // The step gets 0 on confirm or cancel, so a direction held with confirm cannot move the target
  // being committed. A zero answer from the step ends the input here.
  if (!QvBattleAllyTargetStep(ctx, seat, (in->confirm || in->cancel) ? 0 : dir)) return;
  if (in->confirm) {
    QvBattleCommandCommit(ctx, seat);
  } else if (dir) {
    QvBattleTrace(ctx, "target-nav");
  } else if (in->cancel) {
    QvBattleTargetCancel(ctx);
    QvBattleTrace(ctx, "target-cancel");
  }
}

// Answers -1 and changes nothing without work RAM or for a seat outside 0-2. The selection is read
// into locals first, because the later steps clear the very flags and ids it comes from.
int32_t QvBattleCommandCommit(QvBattleContext* ctx, int32_t seat) {
  if (!ctx || !ctx->wram || seat < 0 || seat > 2) return -1;
  QvWram* w = ctx->wram;
  const int isItem = ctx->itemMenuOpen && ctx->itemChosen != 0;
  const int isTech = !isItem && ctx->techMenuOpen && ctx->techChosen > 0;

  // The target.
  int32_t target = -1;
  const uint8_t area = QvBattleRd8(w, 0x960D);
  // Falls back to the acting seat when the chosen one is out of range or has the top bit of its
  // $2980 byte set, the bit that marks a seat as not present.
  auto allySeat = [&]() {
    const int32_t t = ctx->allyTargetSeat;
    return (t < 0 || t > 2 || (QvBattleRd8(w, 0x2980 + uint32_t(t)) & 0x80)) ? seat : t;
  };
  // Targets use combatant numbers, 0-2 for seats and 3-10 for enemies. A group tech takes $A62D
  // when it names an enemy; otherwise the enemy under the cursor is used, then the first in the
  // list, and -1 stands if there is none.
  if (isItem || (isTech && QvBattleAreaIsAlly(area))) {
    target = allySeat();
  } else if (isTech && QvBattleAreaIsEnemyGroup(area) && QvBattleRd8(w, 0xA62D) >= 3 &&
             QvBattleRd8(w, 0xA62D) <= 10) {
    target = QvBattleRd8(w, 0xA62D);
  } else {
    target = QvBattleEnemyTargetAt(w);
    if (target < 0) {
      int32_t list[8];
      if (QvBattleEnemyTargetList(w, list) > 0) target = list[0];
    }
  }
  // Combatant 5 becomes enemy index 2; a party target or no target gives -1.
  const int32_t enemyIndex = target >= 3 ? target - 3 : -1;

  const uint8_t back = QvBattleRd8(w, 0xA86B);
  if (back) {
    QvBattleWr8(w, 0x95DB, back - 1u);
    QvBattleWr8(w, 0xA86B, 0);
  }
  QvBattleWr8(w, 0x9609, 0);
  // Must follow the restore from $A86B above: a commit out of a window ends with $95DB at 0
  // whatever was restored.
  if (ctx->techMenuOpen) QvBattleWr8(w, 0x95DB, 0);
  if (ctx->itemMenuOpen) QvBattleWr8(w, 0x95DB, 0);
  ctx->techMenuOpen = ctx->itemMenuOpen = 0;

  const int32_t techId = isTech ? ctx->techChosen : 0;
  const int32_t itemId = isItem ? ctx->itemChosen : 0;
  if (isItem) {
    // The item is spent at commit.
    const uint16_t off = QvBattleRd16(w, 0x9F36);
    // 1280 is 256 entries of 5 bytes, so the bound keeps the write inside the list. Byte 3 of an
    // entry is its count: offset 20, the fifth entry, lowers $1597.
    if (ctx->itemChosenIndex >= 0 && ctx->itemChosenIndex <= 255 && off < 1280) {
      const uint32_t at = kQvBattleItemList + off + 3;
      QvBattleWr8(w, at, QvBattleRd8(w, at) - 1u);
    }
    QvBattleWr8(w, 0x9920, 0xFF);
    if (!QvBattleRd8(w, 0xA0D5)) QvBattleWr16(w, 0x95E5, 0);
  }
  ctx->itemChosenIndex = -1;
  ctx->techChosen = 0;
  ctx->itemChosen = 0;

  if (isTech) {
    const int32_t techArea = QvBattleTechArea(QvBattleRd8(w, 0x9EE3));
    // For these two areas the combatants hit are listed at $99C0 now, while the target is known;
    // unused places of the 11 stay 0xFF.
    if ((techArea == 18 || techArea == 26) && target >= 3 && target <= 10) {
      int32_t list[11];
      const int32_t n = QvBattleTargetAreaList(ctx, techArea, target, list, 11);
      QvBattleFill(w, 0x99C0, 11, 0xFF);
      for (int32_t i = 0; i < n; i++) QvBattleWr8(w, 0x99C0 + uint32_t(i), uint32_t(list[i]));
    }
    if (QvBattleRd8(w, 0xA0D5)) {
      QvBattleWr8(w, 0xA866 + uint32_t(seat), QvBattleRd8(w, 0x95EB + uint32_t(seat)));
      QvBattleWr8(w, 0xA863 + uint32_t(seat), QvBattleRd8(w, 0x95DF + uint32_t(seat)));
      QvBattleWr8(w, 0xA0D8 + uint32_t(seat), QvBattleRd8(w, 0x9EE3));
    }
    const uint8_t partners = QvBattleRd8(w, 0x9EE7);
    if (partners != 0xFF) {
      // Each nibble names a partner seat, the low one first. 0x21 gives seats 1 and 2; 0xF1 gives
      // seat 1 and stops at the 15.
      const int32_t nib[2] = {partners & 0x0F, partners >> 4};
      for (int32_t k = 0; k < 2; k++) {
        const int32_t p = nib[k];
        if (k == 1 && p == 15) break;
        if (p > 2) continue;
        // A partner joins this tech, so it leaves the ready seats. The count at $A6DE drops only
        // if the partner was still ready, and never below 0.
        if (QvBattleRd8(w, 0xA6D9 + uint32_t(p)) != 0xFF) {
          const uint8_t n = QvBattleRd8(w, 0xA6DE);
          if (n) QvBattleWr8(w, 0xA6DE, n - 1u);
        }
        QvBattleWr8(w, 0xA6D9 + uint32_t(p), 0xFF);
        const uint32_t rec = kQvBattleCmdRecord + 7u * uint32_t(p);
        QvBattleWr8(w, rec, QvBattleRd8(w, rec) & 0x7F);
      }
    }
  }

  const uint8_t drawn = QvBattleRd8(w, 0x95D5);
  // The cursor must be saved before the clear below. The copy outlives the commit only with $A0D4
  // set, which is when the seat switch reads it back.
  if (!QvBattleRd8(w, 0xA114) && drawn < 3) QvBattleWr8(w, 0x9916 + drawn, QvBattleRd8(w, 0x95DC + drawn));
  if (!QvBattleRd8(w, 0xA0D4)) {
    QvBattleFill(w, 0x95DC, 3, 0);
    QvBattleFill(w, 0x9916, 3, 0);
  }
  QvBattleWr8(w, 0xA114, 0);
  QvBattleWr8(w, 0x960E, 0);
  QvBattleWr8(w, 0x9614, 0);
  QvBattleWr8(w, 0xA6DF, 0xFE);
  // The committing seat is removed before the scan, which takes the lowest seat still ready; 0xFF
  // means that no seat is waiting.
  QvBattleReadyRemove(w, seat);
  uint8_t next = 0xFF;
  for (uint32_t s = 0; s < 3 && next == 0xFF; s++)
    if (QvBattleRd8(w, 0xA6D9 + s) != 0xFF) next = uint8_t(s);
  QvBattleWr8(w, 0x95D5, next);
  QvBattleWr8(w, 0xA6DD, next);
  QvBattleWr8(w, 0xA862, 0);
  QvBattleWr8(w, 0x99E0, 0);

  // The scratch bytes the record takes its class, partners and id from.
  if (isItem) {
    QvBattleWr8(w, 0x0084, QvBattleRd8(w, 0x9F35));
    QvBattleWr8(w, 0x0080, 0x40);
    QvBattleWr8(w, 0x0082, 0xFF);
  } else if (isTech) {
    QvBattleWr8(w, 0x0084, QvBattleRd8(w, 0x9EE3));
    QvBattleWr8(w, 0x0082, QvBattleRd8(w, 0x9EE7));
    QvBattleWr8(w, 0x0080, 0x20);
  } else {
    QvBattleWr8(w, 0x0080, 0x80);
    QvBattleWr8(w, 0x0082, 0xFF);
  }

  // The queue holds four bytes before its length; a longer count appends
  // nothing rather than overwrite the length.
  const uint8_t len = QvBattleRd8(w, kQvBattleCmdQueueLen);
  if (len < 4) QvBattleWr8(w, kQvBattleCmdQueue + len, uint32_t(seat));
  // Seat 2's record starts at $93EE + 14 = $93FC. Its first byte loses the top bit and gains 0x40,
  // while the low six bits are kept. Byte 4 is not written here.
  const uint32_t rec = kQvBattleCmdRecord + 7u * uint32_t(seat);
  QvBattleWr8(w, rec + 0, (QvBattleRd8(w, rec) & 0x3F) | 0x40);
  QvBattleWr8(w, rec + 1, QvBattleRd8(w, 0x9F38 + uint32_t(seat)) | QvBattleRd8(w, 0x0080));
  QvBattleWr8(w, rec + 2, QvBattleRd8(w, 0x9615));
  QvBattleWr8(w, rec + 3, QvBattleRd8(w, 0xA62D));
  QvBattleWr8(w, rec + 5, QvBattleRd8(w, 0x0082));
  QvBattleWr8(w, rec + 6, QvBattleRd8(w, 0x0084));
  QvBattleWr8(w, kQvBattleCmdQueueLen, len + 1u);

  // The context's own queue has three rows and a commit beyond them adds none. Enemy index and
  // party target are separate columns, with -1 in the one that does not apply.
  if (ctx->cmdQueueCount >= 0 && ctx->cmdQueueCount < 3) {
    int32_t* e = ctx->cmdQueue[ctx->cmdQueueCount++];
    e[0] = seat;
    e[1] = enemyIndex;
    e[2] = techId;
    e[3] = itemId;
    e[4] = (isItem || (isTech && QvBattleAreaIsAlly(area))) ? target : -1;
    e[5] = 0;
  }
  if (isItem) {
    QvBattleTrace(ctx, "pc-commit-item");
    return 0;
  }
  if (isTech) {
    QvBattleTrace(ctx, "pc-commit-tech");
    QvBattleTechTrace(ctx, "pc-commit-tech", seat);
    return 1;
  }
  QvBattleTrace(ctx, "pc-commit");
  return 2;
}
