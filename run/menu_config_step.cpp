// The configuration screen's input step (screen 4): the menus' configuration
// input over the menu pad, the blip and the stereo post it asks for, and the
// typewriter reveal of the item's label and value.
#include <cstdio>
#include <cstring>

#include "audio/sound_mailbox.h"
#include "base/env_switch.h"
#include "field/field_state.h"
#include "field/wram.h"
#include "menu/menu_services.h"
#include "run/menu_screen_switches.h"
#include "run/menu_shell.h"
#include "run/menu_switches.h"
#include "run/run_record.h"


void QvMenuConfigTestReset() { QvMenuSwitchesTestReset(); }

// Without a field engine the context is built with no ROM and length 0.
static QvMenuContext ConfigContext(QvWram* w) {
  const QvFieldEngine* e = QvFieldEngineGet();
  QvMenuContext c;
  QvMenuContextInit(&c, w, e ? e->rom : nullptr, e ? int32_t(e->romLen) : 0, nullptr);
  return c;
}

// The first of Right, Left, Down, Up that is pressed: 0-3, -1 none.
static int32_t ConfigDirection(const QvMenuPad* p) {
  if (QvMenuRightPressed(p)) return 0;
  if (QvMenuLeftPressed(p)) return 1;
  if (QvMenuDownPressed(p)) return 2;
  if (QvMenuUpPressed(p)) return 3;
  return -1;
}

// The count stops at the buffer's capacity, so a text that fills it without a terminator is not
// read past its end.
static int32_t TextLength(const char* text, int32_t capacity) {
  return int32_t(strnlen(text, size_t(capacity)));
}

// The reveal: the label letter by letter, then the value, one letter a frame.
static void ConfigReveal(QvMenuShellState* m, QvWram* w, const QvMenuContext* c) {
  // State 0 is idle, 1 spells the label, 2 spells the value. $0D77 holds the item shown and $0D78
  // the text id of its value.
  if (m->revealState == 0) return;
  const int32_t item = QvWramRead8(w, 0x7E0D77);
  if (m->revealState == 1) {
    char label[24] = {}, value[12] = {};
    QvMenuConfigItemText(c, item, label, int32_t(sizeof label), value, int32_t(sizeof value));
    if (m->labelCount < TextLength(label, int32_t(sizeof label))) {
      m->labelCount++;
    } else {
      // The frame after the label's last letter already shows the value's first one: a 4-letter
      // label takes frames 1 to 4, and frame 5 switches with valueCount at 1.
      m->revealState = 2;
      QvWramWrite8(w, 0x7E0D78, uint8_t(QvMenuConfigValueText(c, item)));
      m->valueCount = 1;
    }
    return;
  }
  char value[12] = {};
  QvMenuTextGet(QvWramRead8(w, 0x7E0D78), value, int32_t(sizeof value));
  if (m->valueCount < TextLength(value, int32_t(sizeof value)))
    m->valueCount++;
  else
    m->revealState = 0;
}

// Runs the input first, then compares the item and its value with $0D77 and $0D78 to decide
// whether a reveal must start, and lastly advances that reveal, so a new one shows its first
// letter in the same frame.
void QvMenuConfigStep(QvRun* run) {
  if (!run) return;
  QvMenuShellState* m = &run->menu;
  QvWram* w = QvRunMenuWram(run);
  const QvMenuContext c = ConfigContext(w);
  QvMenuConfigRecord rec{};
  rec.aPressed = QvMenuAPressed(&m->pad);
  rec.bPressed = QvMenuBPressed(&m->pad);
  rec.direction = ConfigDirection(&m->pad);
  // -1 means no stereo change was asked for; 0 is a real parameter and is posted.
  rec.stereo = -1;
  m->lineTable = 0;
  const int left = QvMenuConfigInput(w, &m->configCell, &m->configPadState, &rec);
  if (rec.styleChanged) m->chosenStyle = QvWramRead8(w, 0x7E0D8C) & 7;
  if (left == 1) {
    m->screen = kQvScreenRibbon;
    QvSoundMenuScreenSfx(QvWramBytes(w), 0, "back-to-ribbon");
  } else {
    // For cells above 11 the item comes from the low four bits of $0417 instead of the cell
    // itself.
    const int32_t item = m->configCell > 11 ? (QvWramRead8(w, 0x7E0417) & 15) : m->configCell;
    const int32_t valueText = QvMenuConfigValueText(&c, item);
    if (QvWramRead8(w, 0x7E0D77) != uint8_t(item)) {
      QvWramWrite8(w, 0x7E0D77, uint8_t(item));
      m->labelCount = 0;
      m->valueCount = 0;
      // A value changed on the same item respells the value alone. It waits for state 0, so a
      // change made during a reveal is noticed once that reveal has ended. valueCount starts at 0
      // here because ConfigReveal adds the first letter below.
      m->revealState = 1;
    } else if (m->revealState == 0 && uint8_t(valueText) != QvWramRead8(w, 0x7E0D78)) {
      m->revealState = 2;
      QvWramWrite8(w, 0x7E0D78, uint8_t(valueText));
      m->valueCount = 0;
    }
  }
  if (rec.blip) QvSoundMenuScreenSfx(QvWramBytes(w), 0, "config-blip");
  if (rec.stereo >= 0) {
    const uint8_t param = uint8_t(rec.stereo);
    // The command byte and its parameter must both be in $1E00 and $1E01 before the post.
    QvWramWrite8(w, 0x7E1E00, 0xF3);
    QvWramWrite8(w, 0x7E1E01, param);
    QvSoundPost(QvWramBytes(w));
    if (QvMenuSfxTrace()) {
      printf("menusfx-menu: config-stereo -> cmd=F3 param=%02X posted (C2/C028, unthrottled)\n", param);
      fflush(stdout);
    }
  }
  // Leaving for the ribbon has already changed the screen, and the reveal then stays where it was.
  if (m->screen == kQvScreenConfig) ConfigReveal(m, w, &c);
}
