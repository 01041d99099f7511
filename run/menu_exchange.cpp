// The party exchange's input step (screen 7 with an exchange kind): the
// cursor over the roster, a pick, and the confirm that swaps or cancels it.
#include <cstdio>

#include "audio/sound_mailbox.h"
#include "base/env_switch.h"
#include "field/wram.h"
#include "menu/menu_services.h"
#include "run/menu_screen_switches.h"
#include "run/menu_shell.h"
#include "run/menu_switches.h"
#include "run/run_record.h"


void QvMenuExchangeTestReset() { QvMenuSwitchesTestReset(); }

// The pressed directions as the exchange cursor takes them.
static int32_t ExchangeBits(const QvMenuPad* p) {
  int32_t bits = 0;
  if (QvMenuRightPressed(p)) bits |= 1;
  if (QvMenuLeftPressed(p)) bits |= 2;
  if (QvMenuDownPressed(p)) bits |= 4;
  if (QvMenuUpPressed(p)) bits |= 8;
  return bits;
}

static void ExchangeCursor(QvMenuShellState* m, QvWram* w, int32_t bits) {
  if (QvMenuExchangeCursorMove(w, bits)) QvSoundMenuScreenSfx(QvWramBytes(w), 0, "exch-cursor");
  m->spriteMark = 1;
}

void QvMenuExchangeStep(QvRun* run) {
  if (!run) return;
  QvMenuShellState* m = &run->menu;
  QvWram* w = QvRunMenuWram(run);
  const int a = QvMenuAPressed(&m->pad), b = QvMenuBPressed(&m->pad);
  const int32_t bits = ExchangeBits(&m->pad);
  if (m->exchangePhase != 2) {
    if (a) {
      if (QvMenuExchangePick(w)) {
        QvSoundMenuScreenSfx(QvWramBytes(w), 0, "exch-pick");
        m->exchangePhase = 2;
        m->formPickBlink = 1;
      }
    } else if (b) {
      // The exchange song gives way to the field's again.
      if (m->exchangeSongPhase != 0) {
        QvWramWrite8(w, 0x7E1E00, 0x81);
        QvWramWrite8(w, 0x7E1E01, 0x08);
        QvWramWrite8(w, 0x7E1E02, 0x01);
        QvWramWrite8(w, 0x7E1E03, 0x01);
        QvSoundPost(QvWramBytes(w));
      }
      m->closeRequest = 1;
    } else {
      ExchangeCursor(m, w, bits);
    }
    return;
  }
  if (!a && !b) {
    ExchangeCursor(m, w, bits);
    return;
  }
  const int swapped = QvMenuExchangeConfirm(w, a);
  m->formPickBlink = 0;
  QvSoundMenuScreenSfx(QvWramBytes(w), 0, "exch-confirm");
  m->exchangePhase = 1;
  m->spriteMark = -1;
  if (swapped && QvMenuShopTrace()) {
    uint8_t p[9];
    for (uint32_t i = 0; i < 9; i++) p[i] = QvWramRead8(w, 0x7E2980 + i);
    printf("exchange: f%d swap -> party %02X %02X %02X | %02X %02X %02X %02X %02X %02X\n", int(run->frame), p[0],
           p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]);
    fflush(stdout);
  }
}
