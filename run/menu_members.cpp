// The member choice shared by the equipment screen (1) and the tech screen
// (3) in sub-state 0: the member row with its scroll over a party of more
// than three, the tech tabs, entering a member, B back to the ribbon.
#include "data/rom_image.h"
#include "field/wram.h"
#include "menu/menu_services.h"
#include "audio/sound_mailbox.h"
#include "run/menu_shell.h"
#include "run/run_record.h"

// The description of a tech tab (single, double, triple) is menu text tab + 118.
static constexpr int32_t kQvTabDescFirst = 118;

static void Sfx(QvWram* w, uint8_t id, const char* tag) { QvSoundMenuScreenSfx(QvWramBytes(w), id, tag); }

// The party entry at a list position ($0D68 + position).
static int32_t EntryAt(QvWram* w, uint8_t position) { return QvWramRead8(w, 0x7E0D68 + uint32_t(position)); }

static void TabDescStart(QvRun* run) {
  QvMenuDescStart(run, run->menu.techTab + kQvTabDescFirst, 1, 96, 10);
}

// The end of a member scroll: the list position from the first row and the
// row, the member cursor under it.
static void ScrollEnd(QvRun* run, QvWram* w, int tech) {
  QvMenuShellState& m = run->menu;
  m.memberScrollStep = 0;
  QvWramWrite8(w, 0x7E0D24, 0);
  QvWramWrite8(w, 0x7E0D22, 0);
  if (tech) {
    QvWramWrite8(w, 0x7E0D30, 0);
  } else {
    QvWramWrite8(w, 0x7E0D18, uint8_t(QvWramRead8(w, 0x7E0D18) - 1));
  }
  const uint8_t before = QvWramRead8(w, 0x7E0071);
  const uint8_t position = tech ? uint8_t(QvWramRead8(w, 0x7E041A) + QvWramRead8(w, 0x7E0419))
                                : uint8_t(QvWramRead8(w, 0x7E0413) + QvWramRead8(w, 0x7E0412));
  QvWramWrite8(w, 0x7E0071, position);
  m.memberCursor = EntryAt(w, position);
  if (position != before) Sfx(w, 0, "charsel");
  if (tech) TabDescStart(run);
}

// One frame of a running member scroll (12 frames from its start).
static void ScrollStep(QvRun* run, QvWram* w, int tech) {
  QvMenuShellState& m = run->menu;
  const int32_t dir = m.memberScrollDirection;
  QvWramWrite8(w, 0x7E0D95, uint8_t(QvWramRead8(w, 0x7E0D95) + dir));
  m.memberScrollStep++;
  if (m.memberScrollStep <= 11) {
    const int32_t step = m.memberScrollStep;
    QvWramWrite8(w, 0x7E0DAB, uint8_t(dir * 4 * step));
    QvWramWrite8(w, 0x7E0D24, uint8_t(12 - step));
    if (tech) QvWramWrite8(w, 0x7E0D30, uint8_t(-4 * dir * step));
    return;
  }
  ScrollEnd(run, w, tech);
}

static void ScrollStart(QvRun* run, QvWram* w, int32_t dir, int tech) {
  QvMenuShellState& m = run->menu;
  m.memberScrollDirection = dir;
  m.memberScrollStep = 1;
  QvWramWrite8(w, 0x7E0D22, uint8_t(dir * 4));
  QvWramWrite8(w, 0x7E0DAB, uint8_t(dir * 4));
  QvWramWrite8(w, 0x7E0D24, 11);
  QvWramWrite8(w, 0x7E0D95, uint8_t(QvWramRead8(w, 0x7E0D95) + dir));
  if (tech) QvWramWrite8(w, 0x7E0D30, uint8_t(-4 * dir));
}

// The member moves of the equipment screen: rows 0-2 of $0412 over the
// first shown row $0413 (scroll limit $0FC4).
static void EquipMoves(QvRun* run, QvWram* w) {
  QvMenuShellState& m = run->menu;
  const QvMenuPad* p = &m.pad;
  QvMenuBufMemberHighlight(QvWramRead8(w, 0x7E0412));
  const int up = QvMenuUpPressed(p), down = QvMenuDownPressed(p);
  if (!up && !down) return;
  const int32_t dir = up ? -1 : 1;
  const int32_t row0 = QvWramRead8(w, 0x7E0412);
  const int32_t limit = QvWramRead8(w, 0x7E0FC4);
  int32_t row = row0;
  const int scroll = up ? row0 == 0 : row0 >= 2;
  if (!scroll) row = up ? row0 - 1 : row0 + 1;
  if (limit != 0) {
    if (scroll) {
      const int32_t first0 = QvWramRead8(w, 0x7E0413);
      const int32_t first = first0 + dir;
      if (first >= 0 && first <= limit) {
        QvWramWrite8(w, 0x7E0413, uint8_t(first));
        QvMenuBufPoison("member slide");
        ScrollStart(run, w, dir, 0);
        return;
      }
    }
  } else {
    // Three or fewer members: the row wraps over the listed ones.
    int32_t count = QvWramRead8(w, 0x7E0085);
    if (count < 1) count = 1;
    if (count > 3) count = 3;
    if (row < 0 || (up && scroll)) row = count - 1;
    else if (row >= count || (down && scroll)) row = 0;
  }
  QvWramWrite8(w, 0x7E0412, uint8_t(row));
  const uint8_t position = uint8_t(row + QvWramRead8(w, 0x7E0413));
  QvWramWrite8(w, 0x7E0071, position);
  m.memberCursor = EntryAt(w, position);
  if (row == row0) QvSoundMenuScreenSilent("charsel-refused");
  else Sfx(w, 0, "charsel");
}

// The member moves of the tech screen in the game's cursor numbering: the
// row is the value 11-13 ($0419 + 11), wrapping between $0DDB and $0DDC, or
// scrolling the first row $041A when the member list scrolls ($0057).
static void TechMoves(QvRun* run, QvWram* w) {
  QvMenuShellState& m = run->menu;
  const QvMenuPad* p = &m.pad;
  QvWramWrite8(w, 0x7E0D18, 0);
  const int up = QvMenuUpPressed(p), down = QvMenuDownPressed(p);
  if (!up && !down) return;
  const int32_t dir = up ? -1 : 1;
  // An unset window ($0DDB/$0DDC outside 11-13) is kept to the three rows.
  int32_t lo = QvWramRead8(w, 0x7E0DDB), hi = QvWramRead8(w, 0x7E0DDC);
  lo = lo < 11 ? 11 : lo > 13 ? 13 : lo;
  hi = hi < lo ? lo : hi > 13 ? 13 : hi;
  const int32_t value0 = QvWramRead8(w, 0x7E0419) + 11;
  int32_t value = value0;
  if (QvWramRead8(w, 0x7E0057) != 0) {
    const int edge = up ? value0 <= lo : value0 >= hi;
    if (edge) {
      int32_t last = int32_t(QvWramRead8(w, 0x7E0085)) - 3;
      if (last < 0) last = 0;
      const int32_t first = int32_t(QvWramRead8(w, 0x7E041A)) + dir;
      if (first >= 0 && first <= last) {
        QvWramWrite8(w, 0x7E041A, uint8_t(first));
        ScrollStart(run, w, dir, 1);
        return;
      }
    } else {
      value = value0 + dir;
    }
  } else {
    value = value0 + dir;
    if (value < lo) value = hi;
    if (value > hi) value = lo;
  }
  QvWramWrite8(w, 0x7E0419, uint8_t(value - 11));
  const uint8_t position = uint8_t(QvWramRead8(w, 0x7E041A) + (value - 11));
  QvWramWrite8(w, 0x7E0071, position);
  m.memberCursor = EntryAt(w, position);
  if (value == value0) QvSoundMenuScreenSilent("charsel-refused");
  else Sfx(w, 0, "charsel");
}

// Enters the member under the cursor; 0 when the tech list is empty.
static int Enter(QvRun* run, QvWram* w, int tech) {
  QvMenuShellState& m = run->menu;
  m.timeFreeze = 1;
  const int32_t member = QvWramRead8(w, 0x7E2980 + uint32_t(m.memberCursor));
  if (tech) {
    int32_t romLen = 0;
    const uint8_t* rom = QvRomImageGet(&romLen);
    QvMenuContext c;
    QvMenuContextInit(&c, w, rom, romLen, nullptr);
    int32_t n = QvMenuTechList(&c, member, m.techTab, m.techIds, m.techCosts, m.techPositions, m.techUsable,
                               kQvMenuTechListMax);
    if (n < 0) n = 0;
    if (n > kQvMenuTechListMax) n = kQvMenuTechListMax;
    m.techCount = n;
    if (n == 0) {
      Sfx(w, 1, "tech-list-empty");
      return 0;
    }
    m.techRow = m.techFirst = 0;
    QvWramWrite8(w, 0x7E0D75, 2);
    m.techPanelValue = 0;
    QvWramWrite8(w, 0x7E0D95, 0);
    QvWramWrite8(w, 0x7E0DDB, 0);
    QvMenuListScrollInit(w, 8, n, 0x1500);
    QvWramWrite8(w, 0x7E0D94, uint8_t(QvWramRead8(w, 0x7E0D94) * 4));
    QvWramWrite8(w, 0x7E0D92, 232);
    QvWramWrite8(w, 0x7E0D93, 50);
  }
  m.subState = 1;
  m.chosenMember = member;
  if (tech) {
    for (uint32_t pos = 0; pos < 9; pos++) {
      if (QvWramRead8(w, 0x7E0D68 + pos) == m.memberCursor && QvWramRead8(w, 0x7E0D5F + pos) != 0xFF) {
        QvWramWrite8(w, 0x7E0071, pos);
        break;
      }
    }
  }
  m.equipSlot = 0;
  if (!tech) m.slideIn = 0;
  int32_t count = QvMenuEquipCandidates(w, 0, member, m.candIds, m.candCounts);
  if (count < 0) count = 0;
  if (count > kQvMenuCandidatesMax) count = kQvMenuCandidatesMax;
  m.candCount = count;
  Sfx(w, 0, "charsel-confirm");
  return 1;
}

// The member choice of screens 1 and 3 (sub-state 0).
void QvMenuMemberChoiceStep(QvRun* run) {
  if (!run) return;
  QvMenuShellState& m = run->menu;
  QvWram* w = QvRunMenuWram(run);
  const QvMenuPad* p = &m.pad;
  const int tech = m.screen == kQvScreenTechs;

  if (m.memberScrollStep >= 1) {
    ScrollStep(run, w, tech);
    return;
  }

  const int aPressed = QvMenuAPressed(p), bPressed = QvMenuBPressed(p);
  const int rightPressed = QvMenuRightPressed(p), leftPressed = QvMenuLeftPressed(p);
  if (tech) {
    TechMoves(run, w);
    if (m.memberScrollStep >= 1) return;
  } else if (!rightPressed && !aPressed && !bPressed) {
    EquipMoves(run, w);
    if (m.memberScrollStep >= 1) return;
  }

  if (!aPressed && !bPressed) m.memberRowShown = QvWramRead8(w, tech ? 0x7E0419 : 0x7E0412);

  if (tech && (rightPressed || leftPressed)) {
    m.techTab = (m.techTab + (rightPressed ? 1 : 2)) % 3;
    QvWramWrite8(w, 0x7E0418, uint8_t(m.techTab));
    m.techRow = m.techFirst = 0;
    Sfx(w, 0, "tech-tab");
  }

  int entered = 0;
  if (aPressed || (!tech && rightPressed)) entered = Enter(run, w, tech);

  if (tech) {
    m.techEntryFlag = 0;
    if (!entered && !bPressed) TabDescStart(run);
    if (entered) QvWramWrite8(w, 0x7E0D78, uint8_t(QvWramRead8(w, 0x7E0D78) - 1));
  }

  if (bPressed && (tech || !entered)) {
    m.screen = kQvScreenRibbon;
    QvMenuBufRunProgram(w, 0xFFBD2E);
    m.timeFreeze = 1;
    Sfx(w, 0, "back-to-ribbon");
  }
}
