// The main menu's ribbon (screen 0): Left and Right move the option over the
// six screens, the move takes effect after a short countdown, A enters the
// option's screen on the next input frame and B closes the menu.
#include "audio/sound_mailbox.h"
#include "field/wram.h"
#include "menu/menu_pad.h"
#include "menu/menu_services.h"
#include "run/menu_shell.h"
#include "run/run_record.h"

// The first occupied slot of the active party ($2980-$2982), 0 when none.
static int32_t FirstActiveSlot(const QvWram* w) {
  for (uint32_t slot = 0; slot < 3; slot++)
    if (!(QvWramRead8(w, 0x7E2980 + slot) & 0x80)) return int32_t(slot);
  return 0;
}

// A move takes effect when its countdown runs out: the ribbon's menu program
// runs then, not at the press.
static void TabTakesEffect(QvMenuShellState* m, QvWram* w) {
  QvMenuBufRibbonChange(w, m->ribbonOption);
  if (m->ribbonOption == 4) QvWramWrite8(w, 0x7E0D75, 2);
  if (m->ribbonOption == 0) m->shownColourSet = m->chosenStyle;
  QvSoundMenuScreenSfx(QvWramBytes(w), 0, "ribbon-tab");
}

static void Move(QvMenuShellState* m, QvWram* w, int32_t direction) {
  const int32_t from = m->ribbonOption;
  const int32_t to = QvMenuOptionCycle(from, direction);
  if (to != from) {
    // The preview drawn during the countdown shows the screen as it was.
    m->savedMemberRow = m->memberRowShown;
    m->savedDetailSlot = m->detailSlot;
    m->detailSlot = -1;
    m->timeFreeze = 1;
    QvWramWrite8(w, 0x7E0411, uint8_t(to));
    for (uint32_t i = 0; i < 8; i++) m->savedCursors[i] = QvWramRead8(w, 0x7E0412 + i);
    m->savedCursor041A = QvWramRead8(w, 0x7E041A);
  }
  const int remember = QvWramRead8(w, 0x7E0D88) != 0;
  if (!remember) m->memberCursor = FirstActiveSlot(w);
  if (to == from) {
    QvSoundMenuScreenSilent("ribbon-tab-nomove");
    return;
  }
  if (!remember) {
    // Without the cursor memory every screen opens at its first row ($0414 stays).
    QvWramWrite8(w, 0x7E0412, 0);
    QvWramWrite8(w, 0x7E0413, 0);
    for (uint32_t a = 0x7E0415; a <= 0x7E041A; a++) QvWramWrite8(w, a, 0);
  }
  QvWramWrite8(w, 0x7E0080, 0);
  QvWramWrite8(w, 0x7E007F, 0);
  QvMenuBufTabBuild(w, to);
  m->previousOption = from;
  m->ribbonOption = to;
  m->tabCountdown = (to == 2 || to == 3) ? 1 : 2;
  if (to == 4) m->shownColourSet = m->chosenStyle;
  if (to == 1) {
    QvWramWrite8(w, 0x7E0D78, 0xFF);
    QvWramWrite8(w, 0x7E0D77, 0xFF);
  }
}

void QvMenuRibbonStep(QvRun* run) {
  if (!run) return;
  QvMenuShellState* m = &run->menu;
  QvWram* w = QvRunMenuWram(run);
  const QvMenuPad* p = &m->pad;

  if (m->tabCountdown > 0) {
    if (--m->tabCountdown == 0) {
      TabTakesEffect(m, w);
      return;
    }
    m->timeFreeze = 1;
    return;
  }

  const int right = QvMenuRightPressed(p), left = QvMenuLeftPressed(p);
  if (right || left) Move(m, w, right ? +1 : -1);  // Right wins when both are pressed

  if (QvMenuAPressed(p)) {
    QvMenuBufRunProgram(w, 0xFFBD51);
    m->timeFreeze = 1;
    m->pendingScreen = m->ribbonOption + 1;
  }
  if (QvMenuBPressed(p)) {
    m->timeFreeze = 1;
    m->closeRequest = 1;
    QvSoundMenuScreenSilent("menu-close");
  }
}
