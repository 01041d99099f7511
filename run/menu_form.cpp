// The form screen's input step (screen 5): the cursor over the active slots,
// never resting on a locked or empty one, and the pick and swap of two.
#include "audio/sound_mailbox.h"
#include "field/wram.h"
#include "menu/menu_services.h"
#include "run/menu_screen_switches.h"
#include "run/menu_shell.h"
#include "run/run_record.h"

// An entry of the slot list that the cursor may rest on: occupied, not locked.
static int FormOpen(uint8_t entry) { return entry <= 63; }

static void FormDrop(QvMenuShellState* m, QvWram* w) {
  m->formPick = -1;
  m->formPickBlink = 0;
  m->spriteMark = -1;
  QvSoundMenuScreenSfx(QvWramBytes(w), 0, "form-confirm");
}

void QvMenuFormStep(QvRun* run) {
  if (!run) return;
  QvMenuShellState* m = &run->menu;
  QvWram* w = QvRunMenuWram(run);
  if (m->formSlot < 0 || m->formSlot > 2) m->formSlot = 0;
  uint8_t slots[9];
  QvMenuFormSlots(w, slots);
  const int a = QvMenuAPressed(&m->pad), b = QvMenuBPressed(&m->pad);
  m->spriteMark = (!a && !b) ? 1 : 0;

  const int up = QvMenuUpPressed(&m->pad), down = QvMenuDownPressed(&m->pad);
  if (up || down) {
    const int32_t step = up ? 2 : 1;  // -1 or +1 modulo 3
    int32_t to = m->formSlot;
    for (int k = 0; k < 3; k++) {
      to = (to + step) % 3;
      if (FormOpen(slots[to])) break;
    }
    if (!FormOpen(slots[to]) || to == m->formSlot) {
      QvSoundMenuScreenSilent("form-cursor-refused");
    } else {
      m->formSlot = to;
      QvSoundMenuScreenSfx(QvWramBytes(w), 0, "form-cursor");
    }
  }

  if (a) {
    if (m->formPick < 0) {
      m->formPick = m->formSlot;
      m->formPickBlink = 1;
      QvSoundMenuScreenSfx(QvWramBytes(w), 0, "form-pick");
    } else {
      if (FormOpen(slots[m->formSlot]) && m->formSlot != m->formPick) QvPartySwap(w, m->formPick, m->formSlot);
      FormDrop(m, w);
    }
  }
  if (b) {
    if (m->formPick < 0) {
      m->screen = kQvScreenRibbon;
      QvSoundMenuScreenSfx(QvWramBytes(w), 0, "back-to-ribbon");
    } else {
      FormDrop(m, w);
    }
  }
}
