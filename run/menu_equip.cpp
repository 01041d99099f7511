// The equipment screen past its member choice: the gear panel (sub-state 1)
// with its slide in and slide back, the slot and member changes and the
// candidates' relist, and the candidate list (sub-state 2) with its window
// slide, close, scroll animation, paging and the equip itself.
#include <cstring>

#include "audio/sound_mailbox.h"
#include "field/wram.h"
#include "run/menu_shell.h"
#include "run/run_record.h"

static void Sfx(QvWram* w, uint8_t id, const char* tag) { QvSoundMenuScreenSfx(QvWramBytes(w), id, tag); }

static void Decrement8(QvWram* w, uint32_t addr) { QvWramWrite8(w, addr, uint8_t(QvWramRead8(w, addr) - 1)); }

// The member of the party entry at a list position.
static void TakeMemberAt(QvMenuShellState* m, QvWram* w, uint8_t position) {
  m->memberCursor = QvWramRead8(w, 0x7E0D68 + position);  // the position's party entry
  m->chosenMember = QvWramRead8(w, 0x7E2980 + uint32_t(m->memberCursor & 0xFF));
}

static void ListCandidates(QvMenuShellState* m, QvWram* w) {
  int32_t n = QvMenuEquipCandidates(w, m->equipSlot, m->chosenMember, m->candIds, m->candCounts);
  if (n < 0) n = 0;
  if (n > kQvMenuCandidatesMax) n = kQvMenuCandidatesMax;
  m->candCount = n;
}

// A slot that may have changed: its sound, $0FC5, and a relist when the
// (position + slot) key differs from the one last listed.
static void SettleSlot(QvMenuShellState* m, QvWram* w) {
  if (m->equipSlot != QvWramRead8(w, 0x7E0FC5)) Sfx(w, 0, "equip-slot");
  QvWramWrite8(w, 0x7E0FC5, uint8_t(m->equipSlot));
  const uint8_t key = uint8_t(QvWramRead8(w, 0x7E0071) + m->equipSlot);
  if (int32_t(key) != m->lastListedKey) {
    m->lastListedKey = key;
    m->relist = 1;
  }
}

// The page masks move to the next ($2999) or previous ($299A) list position,
// wrapping over the party count; 1 when the member changed.
static int PageMember(QvMenuShellState* m, QvWram* w) {
  const uint8_t press = QvWramRead8(w, 0x7E00F4);
  const uint8_t count = QvWramRead8(w, 0x7E0085);
  const uint8_t pos = QvWramRead8(w, 0x7E0071);
  if (count == 0) return 0;
  uint8_t next = pos;
  if (press & QvWramRead8(w, 0x7E2999)) next = uint8_t(pos + 1 >= count ? 0 : pos + 1);
  else if (press & QvWramRead8(w, 0x7E299A)) next = uint8_t(pos == 0 ? count - 1 : pos - 1);
  if (next == pos) return 0;
  uint8_t row = next, top = 0;
  if (next >= 2) {
    top = uint8_t(next - 2);
    row = 2;
  }
  QvWramWrite8(w, 0x7E0071, next);
  QvWramWrite8(w, 0x7E0412, row);  // member row
  QvWramWrite8(w, 0x7E0413, top);  // first member row
  Sfx(w, 0, "equip-member");
  TakeMemberAt(m, w, next);
  m->memberRowShown = row;
  m->memberChange = 1;
  QvMenuBufPoison("gear panel member");
  return 1;
}

static void GearPanelStep(QvMenuShellState* m, QvWram* w) {
  const QvMenuPad* p = &m->pad;
  if (m->slideIn >= 0 && m->slideIn <= 24) {
    // A new slide in ends whatever slide back was left at its last frame.
    if (m->slideIn == 0) m->slideBack = -1;
    m->slideIn++;
    if (m->slideIn <= 24) QvMenuBufEquipEnterStep(w, m->slideIn == 24);
    if (m->slideIn == 24) Decrement8(w, 0x7E0D9A);
    if (m->slideIn == 25) Sfx(w, 0, "equip-panel-open");
    return;
  }
  if (m->slideBack >= 0) {
    if (m->slideBack >= 26) return;
    m->slideBack++;
    if (m->slideBack == 1) QvMenuBufEquipBackBegin(w);
    if (m->slideBack == 2) {
      Decrement8(w, 0x7E0D9A);
      QvMenuBufEquipBackSetup(w);
    }
    if (m->slideBack >= 3) QvMenuBufEquipBackStep(w, m->slideBack == 26);
    if (m->slideBack == 26) {
      m->subState = 0;
      const uint8_t row = QvWramRead8(w, 0x7E0412);
      m->memberRowShown = row;
      QvWramWrite8(w, 0x7E0071, uint8_t(row + QvWramRead8(w, 0x7E0413)));
      int32_t shown = 0;
      QvMenuMemberScrollInit(w, &shown);
      m->scrollBar = shown ? 1 : 0;
    }
    return;
  }
  if (m->memberChange) {
    m->memberChange = 0;
    SettleSlot(m, w);
    return;
  }
  if (m->relist) {
    m->relist = 0;
    ListCandidates(m, w);
    QvWramWrite8(w, 0x7E0D92, 104);  // the list window
    QvWramWrite8(w, 0x7E0D93, 98);
    QvMenuEquipListScrollInit(w, m->candCount);
    m->scrollBar = 1;
    QvWramWrite8(w, 0x7E0D9A, 0);
    return;
  }
  m->slideIn = -1;
  if (QvMenuLeftPressed(p) || QvMenuBPressed(p)) {
    m->slideBack = 0;
    Sfx(w, 0, "equip-back");
    return;
  }
  if (QvMenuAPressed(p)) {
    ListCandidates(m, w);
    if (m->candCount == 0) {
      Sfx(w, 1, "equip-list-empty");
      return;
    }
    QvMenuBufEquipListOpen(w);
    m->subState = 2;
    m->candCursor = m->candFirst = 0;
    m->listSlide = 4;
    QvMenuEquipWindowSlide(w, 1, +1);
    QvMenuEquipWindowSlide(w, 0, +1);
    QvWramWrite8(w, 0x7E0D9A, 0xE5);
    Sfx(w, 0, "equip-list-open");
    return;
  }
  if (QvMenuUpPressed(p)) m->equipSlot = (m->equipSlot + 3) & 3;
  if (QvMenuDownPressed(p)) m->equipSlot = (m->equipSlot + 1) & 3;
  // A member change settles its slot on the next frame.
  if (!PageMember(m, w)) SettleSlot(m, w);
}

// The lists as they were, drawn while the list closes.
static void KeepPreviousLists(QvMenuShellState* m, QvWram* w) {
  m->prevCandCount = m->candCount;
  memcpy(m->prevCandIds, m->candIds, sizeof m->prevCandIds);
  memcpy(m->prevCandCounts, m->candCounts, sizeof m->prevCandCounts);
  for (int i = 0; i < 4; i++) m->prevListWords[i] = QvWramRead8(w, 0x7E0D92 + uint32_t(i));
}

static void StartClose(QvMenuShellState* m, QvWram* w) {
  m->listClose = 32;
  QvMenuBufEquipListClose(w);
  QvMenuEquipWindowSlide(w, 1, -1);
}

static int OnCandidate(const QvMenuShellState* m) { return m->candCursor >= 0 && m->candCursor < m->candCount; }

static void ShowCandidate(QvRun* run, QvMenuShellState* m) {
  if (!OnCandidate(m)) return;
  QvMenuDescStart(run, m->candIds[m->candCursor], 0, 24, 1);
  m->candShown = m->candIds[m->candCursor];
}

// The first row follows the cursor so that it stays within the 8 rows.
static void FollowCursor(QvMenuShellState* m) {
  if (m->candCursor < m->candFirst) m->candFirst = m->candCursor;
  if (m->candCursor > m->candFirst + 7) m->candFirst = m->candCursor - 7;
  if (m->candFirst < 0) m->candFirst = 0;
}

static void ScrollStep(QvRun* run, QvMenuShellState* m, QvWram* w) {
  const int32_t dir = m->candScrollDirection;
  if (QvMenuListScrollAnimate(w, &m->candScrollStep, &m->candScrollOffset, dir)) {
    QvWramWrite8(w, 0x7E0D95, uint8_t(QvWramRead8(w, 0x7E0D95) + dir));
    return;
  }
  QvWramWrite8(w, 0x7E0D95, uint8_t(m->candFirst * 4));
  ShowCandidate(run, m);
}

// The page masks page the list; 1 when the first row changed (the cursor's
// own moves are then skipped).
static int PageCandidates(QvMenuShellState* m, QvWram* w) {
  const uint8_t press = QvWramRead8(w, 0x7E00F4);
  const int32_t bits = ((press & QvWramRead8(w, 0x7E299A)) ? 1 : 0) | ((press & QvWramRead8(w, 0x7E2999)) ? 2 : 0);
  if (!bits) return 0;
  QvWramWrite8(w, 0x7E0DD9, uint8_t(m->candFirst));
  const int32_t before = m->candCursor - m->candFirst + 4;
  QvWramWrite8(w, 0x7E0081, uint8_t(before));
  int32_t value = before;
  if (QvMenuListPage(w, bits, &value)) {
    m->candFirst = QvWramRead8(w, 0x7E0DD9);
    QvWramWrite8(w, 0x7E0FC8, uint8_t(m->candFirst));
    QvWramWrite8(w, 0x7E0D95, uint8_t(QvWramRead8(w, 0x7E0D95) * 4));
    m->candCursor = m->candFirst + value - 4;
    Sfx(w, 0, "equip-cand-page");
    Sfx(w, 0, "equip-cand");
    return 1;
  }
  if (value != before) {
    m->candCursor = m->candFirst + value - 4;
    Sfx(w, 0, "equip-cand");
  }
  return 0;
}

// Up and Down wrap only over a list of fewer than 9; 1 when a scroll
// animation started (it ends the step).
static int MoveCursor(QvMenuShellState* m, QvWram* w) {
  const QvMenuPad* p = &m->pad;
  const int up = QvMenuUpPressed(p), down = QvMenuDownPressed(p);
  if (!up && !down) return 0;
  const int32_t n = m->candCount;
  const int32_t oldCursor = m->candCursor, oldFirst = m->candFirst;
  if (up) {
    int32_t c = m->candCursor - 1;
    if (c < 0) c = n < 9 ? n - 1 : 0;
    m->candCursor = c < 0 ? 0 : c;
  }
  if (down) {
    int32_t c = m->candCursor + 1;
    if (c >= n) c = n < 9 ? 0 : n - 1;
    m->candCursor = c < 0 ? 0 : c;
  }
  FollowCursor(m);
  int started = 0;
  if (m->candFirst != oldFirst) {
    const int32_t dir = m->candFirst > oldFirst ? 1 : -1;
    QvWramWrite8(w, 0x7E0FC8, uint8_t(m->candFirst));
    QvWramWrite8(w, 0x7E0D22, dir > 0 ? 3 : 0xFD);
    if (int8_t(QvWramRead8(w, 0x7E0D18)) < 0) {
      QvWramWrite8(w, 0x7E0D95, uint8_t(m->candFirst * 4));
    } else {
      m->candScrollStep = 1;
      m->candScrollDirection = dir;
      m->candScrollOffset = 3 * dir;
      QvWramWrite8(w, 0x7E0DAB, uint8_t(3 * dir));
      QvWramWrite8(w, 0x7E0D24, 3);
      QvWramWrite8(w, 0x7E0D95, uint8_t(oldFirst * 4 + dir));
      started = 1;
    }
  }
  if (m->candCursor == oldCursor && m->candFirst == oldFirst) QvSoundMenuScreenSilent("equip-cand-edge");
  else Sfx(w, 0, "equip-cand");
  return started;
}

static void CandidateListStep(QvRun* run, QvMenuShellState* m, QvWram* w) {
  const QvMenuPad* p = &m->pad;
  if (m->listSlide >= 0) {
    m->listSlide += 4;
    QvMenuEquipWindowSlide(w, 0, +1);
    QvWramWrite8(w, 0x7E0D9A, 0xE5);
    if (m->listSlide > 31) {
      m->listSlide = -1;
      m->listDrawn = 1;
      QvWramWrite8(w, 0x7E0D92, 104);
      QvWramWrite8(w, 0x7E0D93, 66);
      QvMenuEquipListScrollInit(w, m->candCount);
      m->scrollBar = 1;
      QvWramWrite8(w, 0x7E0D9A, 0);
      QvMenuDescStart(run, QvWramRead8(w, 0x7E0F25), 0, 24, 1);
      if (m->desc.on) m->desc.delay++;
      Sfx(w, 0, "equip-list-drawn");
    }
    return;
  }
  if (m->listClose >= 1) {
    m->listClose -= 4;
    QvMenuEquipWindowSlide(w, 0, -1);
    QvWramWrite8(w, 0x7E0D9A, 0xE5);
    if (m->listClose <= 0) {
      m->listClose = 0;
      m->subState = 1;
      m->panelRedraw = 1;
      QvWramWrite8(w, 0x7E0D92, 104);
      QvWramWrite8(w, 0x7E0D93, 98);
      QvMenuEquipListScrollInit(w, m->candCount);
      QvWramWrite8(w, 0x7E0D9A, 0);
      m->scrollBar = 0;
      m->lastListedKey = -1;
    }
    return;
  }
  if (m->candScrollStep >= 1) {
    ScrollStep(run, m, w);
    return;
  }
  if (!PageCandidates(m, w)) {
    if (QvWramRead8(w, 0x7E0057) && (QvWramRead8(w, 0x7E00F2) & 1)) Decrement8(w, 0x7E0D18);
    if (MoveCursor(m, w)) return;
  }
  ShowCandidate(run, m);
  if (QvMenuAPressed(p) && OnCandidate(m)) {
    KeepPreviousLists(m, w);
    QvPartyEquip(w, m->chosenMember, m->equipSlot, m->candIds[m->candCursor]);
    Sfx(w, 181, "equip-commit");
    Sfx(w, 0, "equip-commit-blip");
    ListCandidates(m, w);
    if (m->candCursor >= m->candCount) m->candCursor = m->candCount > 0 ? m->candCount - 1 : 0;
    if (m->candFirst > m->candCursor) m->candFirst = m->candCursor;
    StartClose(m, w);
    return;
  }
  if (QvMenuBPressed(p)) {
    KeepPreviousLists(m, w);
    StartClose(m, w);
    Sfx(w, 0, "equip-cand-back");
  }
}

void QvMenuEquipStep(QvRun* run) {
  if (!run) return;
  QvMenuShellState* m = &run->menu;
  QvWram* w = QvRunMenuWram(run);
  if (m->subState == 1) GearPanelStep(m, w);
  else if (m->subState == 2) CandidateListStep(run, m, w);
}
