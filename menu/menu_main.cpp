/*
 * Draws the main menu by reusing the other screens' own drawing calls as a preview, with arguments
 * of -1 or 0 that leave out cursors and descriptions. The page is painted back to front: chrome,
 * preview, then the ribbon, which has to come last to lie over both. Positions such as the item
 * list's first row are read from work RAM, so a preview follows the state stored there.
 */
#include "menu/menu_main.h"

#include "field/wram.h"
#include "menu/menu_clock.h"
#include "menu/menu_context.h"
#include "menu/menu_draw.h"
#include "menu/menu_main_panels.h"
#include "menu/menu_prim.h"
#include "menu/menu_screen_switches.h"
#include "menu/menu_status.h"

// Reads work RAM without a check, so the caller must have rejected a null context or image;
// MainPage does.
static void Preview(const QvMenuContext* c, uint8_t* frame, int32_t option) {
  const QvWram* w = c->wram;
  switch (option) {
    case 0: {
      int32_t m = QvMenuChromeMember();
      if (m < 0) m = QvWramRead8(w, 0x7E2980) & 7;  // the lead
      QvMenuMemberPanelsDraw(c, frame, 8, m);
      QvMenuMemberStrengthsDraw(c, frame, 8, m);
      QvMenuClockDraw(c, frame, QvMenuTimeFrozen());
      QvMenuStatusPageDraw(c, frame, m, -1);
      return;
    }
    case 1: {
      // No cursor, no description, no scroll arrows; the item screen leaves
      // its rows out while $0D7E is set.
      const int32_t first = QvWramRead8(w, 0x7E0416);
      // A stored first row above 232 falls back to the top of the list, so 240 shows from row 0
      // while 232 is kept.
      QvMenuItemsDraw(c, frame, -1, first > 232 ? 0 : first, -1, 0, 0, 0, 0, 0, 0, 0);
      return;
    }
    case 2: {
      const int32_t tab = QvWramRead8(w, 0x7E0418);
      QvMenuMemberPanelsDraw(c, frame, 24, -1);
      QvMenuMemberSpritesDraw(c, frame);
      QvMenuTechTabsDraw(frame, tab > 2 ? 0 : tab);
      // Row -1 matches no list row, so the labels appear without a figure.
      QvMenuMpUsedRowsDraw(c, frame, -1, -1);
      return;
    }
    case 3:
      QvMenuConfigDraw(c, frame, -1, 0, 0, -1, -1);
      return;
    case 4:
      QvMenuFormDraw(c, frame, -1, -1, nullptr, 0);
      return;
    // MainPage clamps the option to 0-5, so this case stands for option 5.
    default:
      QvMenuSaveDraw(c, frame, -1);
      return;
  }
}

// The main menu's page: screen 0's chrome, the preview of the option's
// screen, the ribbon over both.
static void MainPage(const QvMenuContext* c, uint8_t* frame, int32_t option) {
  if (!c || !frame || !c->wram) return;
  option = option < 0 ? 0 : option > 5 ? 5 : option;
  QvMenuChromeDraw(frame, 0, option, 0);
  Preview(c, frame, option);
  QvMenuRibbonDraw(c, frame, option);
}

void QvMenuMainDraw(const QvMenuContext* c, uint8_t* frame, int32_t option) {
  if (const QvMenuDraw* d = QvMenuDrawGet(); d->mainDraw) {
    d->mainDraw(d->user, c, frame, option);
    return;
  }
  MainPage(c, frame, option);
}
