/*
 * Gives the menu record its start values and turns each raw pad word into button and direction
 * fields, with QvMenuPadLatch copying whatever held buttons QvMenuPadFill stored last.
 */
#include "menu/menu_shell.h"

void QvMenuShellReset(QvMenuShellState* m, uint8_t* savedField, uint8_t* savedMenu) {
  if (!m) return;
  *m = QvMenuShellState{};
  m->savedField = savedField;
  m->savedMenu = savedMenu;
  for (QvMenuRepeat& r : m->pad.repeat) r = QvMenuRepeat{};
  m->stashKind = kQvMenuStashNone;
  m->exchangeWaveStart = -1;
  m->shownColourSet = -1;
  m->loadResult = -2;
  m->loadChosen = -1;
  // Below 0 makes the load screen's opening search for the first valid row; 0 would count as
  // already chosen.
  m->loadRow = -1;
  m->loadCursor[0] = m->loadCursor[1] = -1;
  m->savedDetailSlot = -1;
  m->detailSlot = -1;
  m->labelsRow = -1;
  m->rememberedMode = 255;
  m->pickedSlot = -1;
  m->infoItem = -1;
  m->itemTarget = -1;
  m->healIndex = -1;
  m->techHealIndex = -1;
  m->slideIn = -1;
  m->slideBack = -1;
  m->lastListedKey = -1;
  m->listSlide = -1;
  m->candShown = -1;
  m->formPick = -1;
}

void QvMenuPadFill(QvMenuPad* p, uint16_t pad, int firstInputFrame, int32_t* confirmSuppress) {
  if (!p) return;
  // A pad word of 0x0120 gives down and aHeld 1, the rest 0.
  p->up = (pad >> 4) & 1;
  p->down = (pad >> 5) & 1;
  p->left = (pad >> 6) & 1;
  p->right = (pad >> 7) & 1;
  p->aHeld = (pad >> 8) & 1;
  p->bHeld = pad & 1;
  const int32_t held[4] = {p->up, p->down, p->left, p->right};
  int32_t* suppressed[4] = {&p->upSuppressed, &p->downSuppressed, &p->leftSuppressed, &p->rightSuppressed};
  for (int i = 0; i < 4; i++) {
    // Runs for released directions too, so each repeat state also sees the release.
    const int fired = QvMenuPadRepeat(&p->repeat[i], held[i]);
    *suppressed[i] = held[i] && !fired;
  }
  // A button still held from the field does not count on the first frame.
  if (firstInputFrame) {
    p->aLatch = p->aHeld;
    p->bLatch = p->bHeld;
  }
  p->a = p->aHeld;
  p->b = p->bHeld;
  // One-shot: a and b read 0 for this fill only, while aHeld and bHeld keep the real state.
  if (confirmSuppress && *confirmSuppress) {
    p->a = p->b = 0;
    *confirmSuppress = 0;
  }
}

void QvMenuPadLatch(QvMenuPad* p) {
  if (!p) return;
  p->aLatch = p->aHeld;
  p->bLatch = p->bHeld;
}
