// The menu picture of an input frame: the drawing context filled anew, the
// menu test switches applied, the party's menu sprites kept, the screens'
// cursors and modes handed to the menus' drawing (menu/menu_draw.h) and the
// current screen drawn into the 256 x 224 RGB frame; then the frames the
// drawing keeps an old image for count down, and the menu shot and the
// equipment screen's geometry lines are taken when asked.
//
// The menu test switches (decimal integers, applied every input frame while
// QV_MENUSCREEN is set): QV_MENUSCREEN the screen, QV_MENUSUB the sub-state,
// QV_EQUIPCELL the candidate cursor, QV_FORMSLOT and QV_FORMPICK the form's
// cursor and pick, QV_SAVEPROMPT the save prompt.
#pragma once

#include <cstdint>

#include "menu/menu_services.h"

struct QvRun;

// Draws the current screen into frame (null: the run's frame; nothing
// without either).
void QvMenuPictureDraw(QvRun* run, uint8_t* frame);

// The member whose portrait the context carries: on screens 1 and 3 the
// chosen member in sub-states 1 and 2, else the member of the party entry
// under the member cursor; on screen 5 the member of the form slot under the
// cursor; elsewhere the member of the first active slot. -1 for an empty
// entry or slot, or a member above 6 (no portrait).
int32_t QvMenuPictureMemberShown(const QvRun* run);

// The context the exchange was last drawn with, for the close step that
// redraws the exchange during its fade.
const QvMenuContext* QvMenuPictureExchangeContext();

// Test-only: the switches read again, the last traced loader row and the
// exchange's context forgotten.
void QvMenuPictureTestReset();
