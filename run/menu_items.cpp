// The item screen (screen 2): the labels row ("Use/Move", "Organize"), the
// bag's list with its scroll animation and page keys, picking, moving and
// swapping slots, the information window of an item the menu cannot use, and
// the target choice of a consumable with the HP and MP count-up.
#include "audio/sound_mailbox.h"
#include "data/rom_image.h"
#include "data/rom_view.h"
#include "field/wram.h"
#include "menu/menu_services.h"
#include "run/menu_shell.h"
#include "run/run_record.h"

static constexpr int32_t kItemLastFirstRow = 232;  // 242 slots, ten rows shown
static constexpr int32_t kItemLastRow = 9;
static constexpr int32_t kHealMpStart = 42;        // where the MP count-up starts in it
static constexpr uint32_t kCountTableTab = 0x3FCBAC;
static constexpr uint32_t kCountTableHeal = 0x3FCB9C;

static uint8_t Rd(const QvWram* w, uint32_t a) { return QvWramRead8(w, a); }
static void Wr(QvWram* w, uint32_t a, uint32_t v) { QvWramWrite8(w, a, v); }
static void Dec8(QvWram* w, uint32_t a) { Wr(w, a, uint8_t(Rd(w, a) - 1)); }

static uint8_t SlotId(const QvWram* w, int32_t slot) {
  return (slot >= 0 && slot < 256) ? Rd(w, 0x7E2400 + uint32_t(slot)) : 0;
}
static uint8_t SlotCount(const QvWram* w, int32_t slot) {
  return (slot >= 0 && slot < 256) ? Rd(w, 0x7E2500 + uint32_t(slot)) : 0;
}

// Occupied slots of the active party $2980-$2982, at least 1.
static int32_t ActiveMembers(const QvWram* w) {
  int32_t n = 0;
  for (uint32_t slot = 0; slot < 3; slot++)
    if (!(Rd(w, 0x7E2980 + slot) & 0x80)) n++;
  return n > 0 ? n : 1;
}

// The active members' HP (word +3) and MP (word +7) of their records
// ($2600 + 80m) for the target panel, and their poses from the HP.
static void NoteParty(QvMenuShellState* m, QvWram* w) {
  for (uint32_t slot = 0; slot < 3; slot++) {
    const uint8_t member = Rd(w, 0x7E2980 + slot);
    m->notedHp[slot] = m->notedMp[slot] = 0;
    if (member & 0x80) continue;
    const uint32_t record = 0x7E2600 + 80 * uint32_t(member & 7);
    m->notedHp[slot] = QvWramRead16(w, record + 3);
    m->notedMp[slot] = QvWramRead16(w, record + 7);
  }
  QvMenuPartyPosesSet(w);
}

// The bag as it was, for the one picture that still shows it.
static void BagAside(QvMenuShellState* m, const QvWram* w) {
  for (uint32_t i = 0; i < sizeof m->bagCopy; i++) m->bagCopy[i] = Rd(w, 0x7E2400 + i);
  m->bagCopyValid = 1;
}

static void DescribeSlot(QvRun* run, const QvWram* w, int32_t slot) { QvMenuDescStart(run, SlotId(w, slot), 0, 24, 1); }

// One step of the count-up over the ROM table: the index advances while the
// table's byte exists and is below $80; at its end the MP count follows an HP
// count when MP was restored too, else the heal is finished.
static void HealCount(QvMenuShellState* m, QvWram* w) {
  if (QvMenuHealStepGoes(m->healIndex)) {
    m->healIndex++;
    return;
  }
  if (m->healPhase == 1 && (m->applyResult & 2)) {
    m->healPhase = 2;
    QvSoundMenuCmd19(QvWramBytes(w), 7, "heal-mp");
    m->healIndex = kHealMpStart;
    return;
  }
  m->healFinished = 1;
  m->healIndex = -1;
}

// The count-up has ended: a tab's stat is raised, one item is taken.
static void HealDone(QvRun* run, QvMenuShellState* m, QvWram* w) {
  m->healFinished = 0;
  Wr(w, 0x7E0D75, 1);
  if (m->tabKindPending) {
    int32_t len = 0;
    const uint8_t* rom = QvRomImageGet(&len);
    QvItemTabApply(rom, len, w, m->itemTarget, m->tabKindPending);
    m->tabKindPending = 0;
  }
  QvInventoryTakeOne(w, m->pickedSlot);
  if (SlotId(w, m->pickedSlot) == 0 || SlotCount(w, m->pickedSlot) == 0) DescribeSlot(run, w, m->pickedSlot);
  NoteParty(m, w);
}

// A on a target: the tab's or the consumable's test, then its count-up.
static void TargetConfirm(QvMenuShellState* m, QvWram* w) {
  uint8_t* bytes = QvWramBytes(w);
  const int32_t slot = m->pickedSlot, target = m->itemTarget;
  const int32_t kind = QvItemTabStat(SlotId(w, slot));
  int32_t len = 0;
  const uint8_t* rom = QvRomImageGet(&len);
  const int ok = kind ? QvItemTabUsable(rom, len, w, slot, target) : QvItemUseful(w, slot, target);
  if (!ok) {
    QvSoundMenuScreenSfx(bytes, 1, "target-invalid");
    return;
  }
  if (kind) {
    for (int32_t& a : m->amounts) a = -1;
    m->amounts[2 * target] = 1;
    m->applyResult = 1;
    m->healPhase = 1;
    m->healIndex = 0;
    m->countTable = kCountTableTab;
    m->tabKindPending = kind;
    QvSoundMenuCmd19(bytes, 6, "tab-pop");
    return;
  }
  m->countTable = kCountTableHeal;
  m->tabKindPending = 0;
  m->applyResult = QvItemApply(w, slot, target, m->amounts);
  if (m->applyResult & 1) {
    m->healIndex = 0;
    m->healPhase = 1;
    QvSoundMenuCmd19(bytes, 6, "heal-hp");
  } else if (m->applyResult & 2) {
    m->healPhase = 2;
    m->healIndex = kHealMpStart;
    QvSoundMenuCmd19(bytes, 7, "heal-mp");
  } else {
    m->healFinished = 1;
    m->healIndex = -1;
  }
}

static void TargetStep(QvRun* run, QvMenuShellState* m, QvWram* w, int32_t members, int aPressed, int bPressed) {
  if (m->targetPhase == 1) {
    m->targetPhase = 2;
    Wr(w, 0x7E0D75, 1);
    NoteParty(m, w);
    return;
  }
  if (m->targetPhase == 2) {
    m->targetPhase = 0;
    Wr(w, 0x7E0D75, 2);
    if (QvItemTargetsAll(w, m->pickedSlot)) {
      m->partyBlink = 1;
      m->pickBlink = 0;
      Wr(w, 0x7E0DA3, 3);
      Wr(w, 0x7E0DA4, 1);
      Wr(w, 0x7E0DA5, 2);
      Wr(w, 0x7E0DA0, 2);
    }
    return;
  }
  if (m->healIndex >= 0) {
    HealCount(m, w);
    return;
  }
  if (m->healFinished) {
    HealDone(run, m, w);
    return;
  }
  Wr(w, 0x7E0D75, 2);
  if (m->itemTarget >= members) m->itemTarget = members - 1;
  const int32_t before = m->itemTarget;
  if (QvMenuUpPressed(&m->pad)) m->itemTarget = (m->itemTarget + members - 1) % members;
  if (QvMenuDownPressed(&m->pad)) m->itemTarget = (m->itemTarget + 1) % members;
  if (m->itemTarget != before) QvSoundMenuScreenSfx(QvWramBytes(w), 0, "target-cursor");
  // A and B on one frame: A alone acts, so a use begun is never cancelled
  // before its count-up has taken the item.
  if (aPressed) {
    TargetConfirm(m, w);
  } else if (bPressed) {
    m->itemTarget = -1;
    Wr(w, 0x7E0D9A, 0);
    m->itemRow = Rd(w, 0x7E0415);
    m->pickedSlot = -1;
    m->itemMode = 2;
    m->pickBlink = 0;
    QvSoundMenuScreenSfx(QvWramBytes(w), 0, "target-b");
  }
}

// The scroll animation's later frames: 3 pixels a frame, then the registers
// rest and the slot under the cursor is described.
static void ScrollAnimate(QvRun* run, QvMenuShellState* m, QvWram* w) {
  if (QvMenuListScrollAnimate(w, &m->listScrollStep, &m->listScrollOffset, m->listScrollDirection)) return;
  DescribeSlot(run, w, m->itemFirst + m->itemRow);
}

// The list's cursor: page keys, Up and Down, a scroll that animates unless
// $0D18 is negative, the sounds and the game's cursor bytes.
static void ListMove(QvRun* run, QvMenuShellState* m, QvWram* w) {
  const QvMenuPad* p = &m->pad;
  const int32_t row0 = m->itemRow, first0 = m->itemFirst;
  const uint8_t fresh = Rd(w, 0x7E00F4);
  int32_t bits = 0;
  if (fresh & Rd(w, 0x7E299A)) bits |= 1;
  if (fresh & Rd(w, 0x7E2999)) bits |= 2;
  int paged = 0, animating = 0;
  if (bits) {
    Wr(w, 0x7E0DD9, uint8_t(m->itemFirst));
    Wr(w, 0x7E0081, uint8_t(m->itemRow));
    int32_t cursor = m->itemRow;
    if (QvMenuListPage(w, bits, &cursor)) {
      m->itemFirst = Rd(w, 0x7E0DD9);
      m->itemRow = cursor;
      QvSoundMenuScreenSfx(QvWramBytes(w), 0, "item-page");
      paged = 1;
    } else {
      m->itemRow = cursor;
    }
  }
  if (!paged) {
    if (Rd(w, 0x7E0057) && (Rd(w, 0x7E00F2) & 1)) Dec8(w, 0x7E0D18);
    const int up = QvMenuUpPressed(p), down = QvMenuDownPressed(p);
    int32_t direction = 0;
    if (up) {
      if (m->itemRow > 0) {
        m->itemRow--;
      } else if (m->itemFirst > 0) {
        m->itemFirst--;
        direction = -1;
      }
    }
    if (down) {
      if (m->itemRow < kItemLastRow) {
        m->itemRow++;
      } else if (m->itemFirst < kItemLastFirstRow) {
        m->itemFirst++;
        direction = +1;
      }
    }
    if (m->itemFirst != first0) {
      Wr(w, 0x7E0D22, direction > 0 ? 3 : 0xFD);
      if (!(Rd(w, 0x7E0D18) & 0x80)) {
        m->listScrollStep = 1;
        m->listScrollDirection = direction;
        m->listScrollOffset = 3 * direction;
        Wr(w, 0x7E0DAB, uint8_t(m->listScrollOffset));
        Wr(w, 0x7E0D24, 3);
        Wr(w, 0x7E0D9E, uint8_t(direction > 0 ? 12 - 3 : 244 + 3));
        animating = 1;
      }
    }
    const int changed = m->itemRow != row0 || m->itemFirst != first0;
    if ((up || down) && !changed) QvSoundMenuScreenSilent("item-edge");
    if (changed) QvSoundMenuScreenSfx(QvWramBytes(w), 0, "item-cursor");
  }
  Wr(w, 0x7E0415, uint8_t(m->itemRow));
  Wr(w, 0x7E0416, uint8_t(m->itemFirst));
  if (m->itemFirst != first0) Wr(w, 0x7E0D95, uint8_t(m->itemFirst));
  if (!paged && !animating) DescribeSlot(run, w, m->itemFirst + m->itemRow);
}

// A on the list: pick a slot, confirm it for use (or show its information),
// or swap it with another.
static void ListA(QvMenuShellState* m, QvWram* w) {
  QvSoundMenuScreenSfx(QvWramBytes(w), 0, "item-a");
  const int32_t slot = m->itemFirst + m->itemRow;
  if (m->pickedSlot < 0) {
    m->pickedSlot = slot;
    m->itemMode = 3;
    m->pickBlink = 1;
    return;
  }
  if (m->pickedSlot == slot) {
    const uint8_t id = SlotId(w, slot);
    if (!QvItemMenuUsable(id)) {
      m->pickBlink = 0;
      if (id == 0 || id >= 188) {
        m->pickedSlot = -1;
        m->itemMode = 2;
      } else {
        Dec8(w, 0x7E0D9A);
        m->infoItem = id;
      }
      return;
    }
    m->itemTarget = 0;
    Wr(w, 0x7E0D9A, 12);
    QvItemPowerSet(w, id);
    m->healIndex = -1;
    m->healFinished = 0;
    m->tabKindPending = 0;
    m->targetPhase = 1;
    return;
  }
  BagAside(m, w);
  QvInventorySwap(w, m->pickedSlot, slot);
  m->redrawOldBag = 1;
}

static void LabelsRow(QvMenuShellState* m, QvWram* w, int aPressed, int bPressed) {
  uint8_t* bytes = QvWramBytes(w);
  if (bPressed) {
    m->screen = kQvScreenRibbon;
    QvSoundMenuScreenSfx(bytes, 0, "back-to-ribbon");
    return;
  }
  if (QvMenuLeftPressed(&m->pad) || QvMenuRightPressed(&m->pad)) {
    m->labelsRow = m->labelsRow ? 0 : 1;
    QvSoundMenuScreenSfx(bytes, 0, "item-label");
  }
  if (!aPressed) return;
  QvSoundMenuScreenSfx(bytes, 0, "item-label-a");
  if (m->labelsRow == 1) {
    m->itemMode = 4;
    m->organizeState = 1;
    QvSoundMenuScreenSilent("organize-sort");
    return;
  }
  Wr(w, 0x7E0D9A, 0);
  m->itemRow = Rd(w, 0x7E0415);
  Wr(w, 0x7E0D78, 0xFF);
  m->labelsRow = -1;
  m->itemMode = 2;
}

void QvMenuItemStep(QvRun* run) {
  if (!run) return;
  QvMenuShellState* m = &run->menu;
  QvWram* w = QvRunMenuWram(run);

  if (m->itemFirst < 0) m->itemFirst = 0;
  if (m->itemFirst > kItemLastFirstRow) m->itemFirst = kItemLastFirstRow;
  if (m->itemRow < 0) m->itemRow = 0;
  if (m->itemRow > kItemLastRow) m->itemRow = kItemLastRow;
  const int32_t members = ActiveMembers(w);

  // A button held across a change of mode does not count in the new one.
  if (m->itemMode != 4 && m->itemMode != m->rememberedMode) {
    m->pad.aLatch = m->pad.bLatch = 1;
    m->rememberedMode = m->itemMode;
  }
  const int aPressed = QvMenuAPressed(&m->pad), bPressed = QvMenuBPressed(&m->pad);

  if (m->organizeState == 1) {
    BagAside(m, w);
    QvInventorySort(w);
    m->organizeState = 2;
    return;
  }
  if (m->organizeState == 2) {
    m->organizeState = 0;
    m->itemMode = 1;
    m->labelsRow = 0;
    return;
  }
  if (m->itemTarget >= 0) {
    TargetStep(run, m, w, members, aPressed, bPressed);
    return;
  }
  if (m->infoItem >= 0) {
    if (aPressed || bPressed) {
      QvSoundMenuScreenSfx(QvWramBytes(w), 0, "item-info-close");
      m->infoItem = -1;
      m->pickedSlot = -1;
      m->itemMode = 2;
      Wr(w, 0x7E0D9A, 0);
    }
    return;
  }
  if (m->redrawOldBag) {
    m->redrawOldBag = 0;
    m->pickedSlot = -1;
    m->itemMode = 2;
    m->pickBlink = 0;
    return;
  }
  if (m->labelsRow >= 0) {
    LabelsRow(m, w, aPressed, bPressed);
    return;
  }
  if (!aPressed && !bPressed) {
    if (m->listScrollStep >= 1)
      ScrollAnimate(run, m, w);
    else
      ListMove(run, m, w);
    return;
  }
  if (bPressed) {
    if (m->pickedSlot < 0) {
      QvSoundMenuScreenSfx(QvWramBytes(w), 0, "item-b-to-labels");
      Dec8(w, 0x7E0D78);
      Dec8(w, 0x7E0D9A);
      m->labelsRow = 0;
      m->itemMode = 1;
      QvMenuDescStart(run, 0, 0, 24, 1);
    } else {
      BagAside(m, w);
      m->redrawOldBag = 1;
      QvSoundMenuScreenSilent("item-pick-cancel");
    }
    return;
  }
  ListA(m, w);
}
