#include "menu/menu_draw.h"

#include <cstring>

#include "base/note.h"
#include "menu/menu_shell.h"

static QvMenuDraw g_draw{};

// One flag a slot: each stand-in says once that it drew nothing in the menus' place.
enum MenuDrawSlot {
  kD_chromeDraw,
  kD_equipChromeDraw,
  kD_equipMemberDraw,
  kD_equipMemberScrollDraw,
  kD_equipSlideInDraw,
  kD_equipSlideBackDraw,
  kD_equipGearDraw,
  kD_equipListSlideDraw,
  kD_equipListDraw,
  kD_scrollBarDraw,
  kD_itemsDraw,
  kD_itemInfoDraw,
  kD_itemTargetDraw,
  kD_techsDraw,
  kD_techMemberScrollDraw,
  kD_techTargetDraw,
  kD_configDraw,
  kD_formDraw,
  kD_exchangeDraw,
  kD_shopDraw,
  kD_unimplementedDraw,
  kD_atbSelectDraw,
  kD_chromeFormSet,
  kD_techCursorSet,
  kD_techPanelSet,
  kD_exchangeWaveAheadSet,
  kD_skinLoad,
  kD_configLineTableBuild,
  kD_gradientGet,
  // Must stay last: its value is the length of g_said, and the names above it are the indexes.
  kDrawSlotCount
};
static uint8_t g_said[kDrawSlotCount];

static void StandIn(MenuDrawSlot slot, const char* name) {
  // Drawing calls can repeat frame after frame; the flag keeps a missing slot to one note until
  // the next QvMenuDrawSet.
  if (g_said[slot]) return;
  g_said[slot] = 1;
  QvNote("[menu] NOT PORTED: %s\n", name);
}

// The stand-in of a screen's page: says once that the page is not drawn
// and shows that screen's "Not Implemented" page in its place.
static void StandInPage(MenuDrawSlot slot, const char* name, const QvMenuContext* c, uint8_t* frame,
                        int32_t screen) {
  // The page's own name is noted first; QvMenuUnimplementedDraw then adds its own note if its slot
  // is empty too. Later calls are silent but still draw the page, since only the note is held
  // back.
  StandIn(slot, name);
  QvMenuUnimplementedDraw(c, frame, screen);
}

void QvMenuDrawSet(const QvMenuDraw* draw) {
  // The struct is copied, so the caller's may go away afterwards, but the functions and the user
  // pointer in it must stay valid while installed. Slots null in the new table become empty even
  // if they were filled before; to change a single slot, start from a copy of QvMenuDrawGet's
  // table.
  g_draw = draw ? *draw : QvMenuDraw{};
  memset(g_said, 0, sizeof g_said);
}
// Points at the live table, so what it shows changes with the next set. It is never null, which
// lets a caller such as QvMenuContextInit test the slot alone.
const QvMenuDraw* QvMenuDrawGet() { return &g_draw; }
void QvMenuDrawTestReset() { QvMenuDrawSet(nullptr); }

// ---- The stand-in's "Not Implemented" page ----

// Five columns of seven rows a letter (bit 4 the left column), drawn in
// blocks of kScale pixels.
struct BlockLetter {
  char ch;
  uint8_t rows[7];
};
// The second row of 'N', 0x19, is 11001 in binary and fills columns 0, 1 and 4. A character of the
// text without an entry here leaves a gap of one letter's width.
static const BlockLetter kLetters[] = {
    {'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}}, {'o', {0x00, 0x00, 0x0E, 0x11, 0x11, 0x11, 0x0E}},
    {'t', {0x08, 0x08, 0x1C, 0x08, 0x08, 0x09, 0x06}}, {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'m', {0x00, 0x00, 0x1A, 0x15, 0x15, 0x15, 0x15}}, {'p', {0x00, 0x00, 0x1E, 0x11, 0x1E, 0x10, 0x10}},
    {'l', {0x0C, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'e', {0x00, 0x00, 0x0E, 0x11, 0x1F, 0x10, 0x0E}},
    {'n', {0x00, 0x00, 0x16, 0x19, 0x11, 0x11, 0x11}}, {'a', {0x00, 0x00, 0x0E, 0x01, 0x0F, 0x11, 0x0F}},
    {'d', {0x01, 0x01, 0x0D, 0x13, 0x11, 0x11, 0x0F}},
};
// At scale 2 a letter is 10 pixels wide and 14 high, and the next one starts 12 pixels on: five
// columns and one column of gap.
static constexpr int32_t kScale = 2, kAdvance = 6 * kScale, kLetterHeight = 7 * kScale;

static const uint8_t* LetterRows(char ch) {
  for (const BlockLetter& l : kLetters)
    if (l.ch == ch) return l.rows;
  return nullptr;  // a blank
}

// Paints one font dot as a white square of kScale by kScale pixels with its top left at (x, y).
static void Block(uint8_t* frame, int32_t x, int32_t y) {
  for (int32_t dy = 0; dy < kScale; dy++)
    for (int32_t dx = 0; dx < kScale; dx++) {
      const int32_t px = x + dx, py = y + dy;
      // Clips pixel by pixel, so a block across an edge keeps its inner part. Without the x test a
      // pixel past the right edge would land at the start of the next row.
      if (px < 0 || px >= kQvMenuFrameWidth || py < 0 || py >= kQvMenuFrameHeight) continue;
      // Three bytes a pixel in rows without padding: one row is 768 bytes.
      uint8_t* p = frame + 3 * (py * kQvMenuFrameWidth + px);
      p[0] = p[1] = p[2] = 0xFF;
    }
}

void QvMenuUnimplementedText(uint8_t* frame) {
  if (!frame) return;
  static const char kText[] = "Not Implemented";
  // The array's size counts the closing zero, which is not a letter: 16 - 1 = 15.
  const int32_t letters = int32_t(sizeof kText) - 1;
  // 15 x 12 - 2 = 178 pixels.
  const int32_t width = letters * kAdvance - kScale;  // no gap after the last letter
  // The text starts at (39, 105) and covers x 39-216 and y 105-118, inside the frame.
  const int32_t x0 = (kQvMenuFrameWidth - width) / 2, y0 = (kQvMenuFrameHeight - kLetterHeight) / 2;
  for (int32_t i = 0; i < letters; i++) {
    const uint8_t* rows = LetterRows(kText[i]);
    // The space draws nothing but still takes its place, because positions come from the index:
    // 'I', at index 4, starts at x = 39 + 48 = 87.
    if (!rows) continue;
    // The mask starts at bit 4 for the left column and moves right to bit 0. Unset bits are
    // skipped, so whatever the frame already holds shows between the strokes.
    for (int32_t r = 0; r < 7; r++)
      for (int32_t col = 0; col < 5; col++)
        if (rows[r] & (0x10 >> col)) Block(frame, x0 + i * kAdvance + col * kScale, y0 + r * kScale);
  }
}

// ---- The calls ----

void QvMenuEquipMemberDraw(const QvMenuContext* c, uint8_t* frame, int32_t cursorRow, int32_t rowShown,
    int32_t cursorOn, int32_t timeLatched) {
  // The slot is tested on each call, so a table installed between two frames takes effect at the
  // next draw.
  if (g_draw.equipMemberDraw) {
    g_draw.equipMemberDraw(g_draw.user, c, frame, cursorRow, rowShown, cursorOn, timeLatched);
    return;
  }
  StandInPage(kD_equipMemberDraw, "QvMenuEquipMemberDraw", c, frame, kQvScreenEquip);
}

void QvMenuEquipMemberScrollDraw(const QvMenuContext* c, uint8_t* frame, int32_t top, int32_t direction,
    int32_t offset, int32_t rowShown, int32_t cursorRow, int32_t member) {
  if (g_draw.equipMemberScrollDraw) {
    g_draw.equipMemberScrollDraw(g_draw.user, c, frame, top, direction, offset, rowShown, cursorRow, member);
    return;
  }
  StandInPage(kD_equipMemberScrollDraw, "QvMenuEquipMemberScrollDraw", c, frame, kQvScreenEquip);
}

void QvMenuEquipSlideInDraw(const QvMenuContext* c, uint8_t* frame, int32_t cursorRow, int32_t rowShown,
    int32_t counter) {
  if (g_draw.equipSlideInDraw) {
    g_draw.equipSlideInDraw(g_draw.user, c, frame, cursorRow, rowShown, counter);
    return;
  }
  StandInPage(kD_equipSlideInDraw, "QvMenuEquipSlideInDraw", c, frame, kQvScreenEquip);
}

void QvMenuEquipSlideBackDraw(const QvMenuContext* c, uint8_t* frame, int32_t member, int32_t slot,
    int32_t cursorRow, int32_t step) {
  if (g_draw.equipSlideBackDraw) {
    g_draw.equipSlideBackDraw(g_draw.user, c, frame, member, slot, cursorRow, step);
    return;
  }
  StandInPage(kD_equipSlideBackDraw, "QvMenuEquipSlideBackDraw", c, frame, kQvScreenEquip);
}

void QvMenuEquipGearDraw(const QvMenuContext* c, uint8_t* frame, int32_t member, int32_t slot, int32_t stage,
    const int32_t* ids, const int32_t* counts, int32_t count) {
  if (g_draw.equipGearDraw) {
    g_draw.equipGearDraw(g_draw.user, c, frame, member, slot, stage, ids, counts, count);
    return;
  }
  StandInPage(kD_equipGearDraw, "QvMenuEquipGearDraw", c, frame, kQvScreenEquip);
}

void QvMenuEquipListSlideDraw(const QvMenuContext* c, uint8_t* frame, int32_t member, int32_t slot, int32_t value,
    int32_t flag) {
  if (g_draw.equipListSlideDraw) {
    g_draw.equipListSlideDraw(g_draw.user, c, frame, member, slot, value, flag);
    return;
  }
  StandInPage(kD_equipListSlideDraw, "QvMenuEquipListSlideDraw", c, frame, kQvScreenEquip);
}

void QvMenuEquipListDraw(const QvMenuContext* c, uint8_t* frame, int32_t member, int32_t slot, const int32_t* ids,
    const int32_t* counts, int32_t count, int32_t cursor, int32_t first, int32_t cursorOn, int32_t descOn,
        int32_t letters, int32_t candidateShown, int32_t scrollOffset) {
  // The two lists go through as bare pointers with their count; nothing here reads or checks them,
  // so the slot's function must keep to the count.
  if (g_draw.equipListDraw) {
    g_draw.equipListDraw(g_draw.user, c, frame, member, slot, ids, counts, count, cursor, first, cursorOn, descOn,
        letters, candidateShown, scrollOffset);
    return;
  }
  StandInPage(kD_equipListDraw, "QvMenuEquipListDraw", c, frame, kQvScreenEquip);
}

void QvMenuScrollBarDraw(const QvMenuContext* c, uint8_t* frame, int32_t state) {
  if (g_draw.scrollBarDraw) {
    g_draw.scrollBarDraw(g_draw.user, c, frame, state);
    return;
  }
  StandIn(kD_scrollBarDraw, "QvMenuScrollBarDraw");
}

void QvMenuItemsDraw(const QvMenuContext* c, uint8_t* frame, int32_t row, int32_t first, int32_t picked,
    int32_t targeting, int32_t members, int32_t blink, int32_t cursorVisible, int32_t descId, int32_t letters,
        int32_t scrollOffset) {
  if (g_draw.itemsDraw) {
    g_draw.itemsDraw(g_draw.user, c, frame, row, first, picked, targeting, members, blink, cursorVisible, descId,
        letters, scrollOffset);
    return;
  }
  StandInPage(kD_itemsDraw, "QvMenuItemsDraw", c, frame, kQvScreenItems);
}

void QvMenuItemInfoDraw(const QvMenuContext* c, uint8_t* frame, int32_t item) {
  if (g_draw.itemInfoDraw) {
    g_draw.itemInfoDraw(g_draw.user, c, frame, item);
    return;
  }
  StandIn(kD_itemInfoDraw, "QvMenuItemInfoDraw");
}

void QvMenuItemTargetDraw(const QvMenuContext* c, uint8_t* frame, int32_t target, const int32_t hp[3],
    const int32_t mp[3], int32_t healIndex, int32_t healPhase, const int32_t amounts[6], uint32_t countTable,
        int32_t blink) {
  if (g_draw.itemTargetDraw) {
    g_draw.itemTargetDraw(g_draw.user, c, frame, target, hp, mp, healIndex, healPhase, amounts, countTable, blink);
    return;
  }
  // Leaves the frame as it was, unlike QvMenuTechTargetDraw, whose empty slot puts up the techs
  // screen's page.
  StandIn(kD_itemTargetDraw, "QvMenuItemTargetDraw");
}

void QvMenuTechsDraw(const QvMenuContext* c, uint8_t* frame, int32_t member, int32_t tab, int32_t row,
    int32_t first, int32_t memberRow, int32_t entryFlag, int32_t descId, int32_t width, int32_t letters) {
  if (g_draw.techsDraw) {
    g_draw.techsDraw(g_draw.user, c, frame, member, tab, row, first, memberRow, entryFlag, descId, width, letters);
    return;
  }
  StandInPage(kD_techsDraw, "QvMenuTechsDraw", c, frame, kQvScreenTechs);
}

void QvMenuTechMemberScrollDraw(const QvMenuContext* c, uint8_t* frame, int32_t top, int32_t direction,
    int32_t offset, int32_t memberRow) {
  if (g_draw.techMemberScrollDraw) {
    g_draw.techMemberScrollDraw(g_draw.user, c, frame, top, direction, offset, memberRow);
    return;
  }
  // A note alone, although the equipment screen's matching scroll, QvMenuEquipMemberScrollDraw,
  // falls back to a page.
  StandIn(kD_techMemberScrollDraw, "QvMenuTechMemberScrollDraw");
}

void QvMenuTechTargetDraw(const QvMenuContext* c, uint8_t* frame, int32_t member, int32_t tab, int32_t row,
    int32_t target, const int32_t hp[3], const int32_t mp[3], int32_t casterMp, int32_t casterHp, int32_t castPose,
        int32_t healIndex, int32_t healPhase, const int32_t amounts[6], int32_t descId, int32_t width,
            int32_t letters) {
  if (g_draw.techTargetDraw) {
    g_draw.techTargetDraw(g_draw.user, c, frame, member, tab, row, target, hp, mp, casterMp, casterHp, castPose,
        healIndex, healPhase, amounts, descId, width, letters);
    return;
  }
  StandInPage(kD_techTargetDraw, "QvMenuTechTargetDraw", c, frame, kQvScreenTechs);
}

void QvMenuConfigDraw(const QvMenuContext* c, uint8_t* frame, int32_t cell, int32_t padState, int32_t lineTable,
    int32_t labelCount, int32_t valueCount) {
  if (g_draw.configDraw) {
    g_draw.configDraw(g_draw.user, c, frame, cell, padState, lineTable, labelCount, valueCount);
    return;
  }
  StandInPage(kD_configDraw, "QvMenuConfigDraw", c, frame, kQvScreenConfig);
}

void QvMenuFormDraw(const QvMenuContext* c, uint8_t* frame, int32_t slot, int32_t pick, const uint8_t slots[9],
    int32_t blink) {
  if (g_draw.formDraw) {
    g_draw.formDraw(g_draw.user, c, frame, slot, pick, slots, blink);
    return;
  }
  StandInPage(kD_formDraw, "QvMenuFormDraw", c, frame, kQvScreenForm);
}

void QvMenuExchangeDraw(const QvMenuContext* c, uint8_t* frame, int32_t blink) {
  if (g_draw.exchangeDraw) {
    g_draw.exchangeDraw(g_draw.user, c, frame, blink);
    return;
  }
  StandInPage(kD_exchangeDraw, "QvMenuExchangeDraw", c, frame, kQvScreenExchange);
}

void QvShopDraw(const QvMenuContext* c, uint8_t* frame, const QvShopState* shop) {
  if (g_draw.shopDraw) {
    g_draw.shopDraw(g_draw.user, c, frame, shop);
    return;
  }
  StandInPage(kD_shopDraw, "QvShopDraw", c, frame, kQvScreenShop);
}

void QvMenuUnimplementedDraw(const QvMenuContext* c, uint8_t* frame, int32_t screen) {
  if (g_draw.unimplementedDraw) {
    g_draw.unimplementedDraw(g_draw.user, c, frame, screen);
    return;
  }
  // Must be StandIn and not StandInPage, which calls back into this function and would recurse
  // without end. For the same reason a function in this slot that wants the built-in text should
  // call QvMenuUnimplementedText.
  StandIn(kD_unimplementedDraw, "QvMenuUnimplementedDraw");
  // The screen number reaches only a filled slot; the built-in text is the same for all screens.
  QvMenuUnimplementedText(frame);
}

void QvMenuAtbSelectDraw(uint8_t* frame, int32_t row, int32_t brightness, int32_t step) {
  if (g_draw.atbSelectDraw) {
    g_draw.atbSelectDraw(g_draw.user, frame, row, brightness, step);
    return;
  }
  // This call has no context to pass on, so a function in the unimplementedDraw slot must accept a
  // null one.
  StandInPage(kD_atbSelectDraw, "QvMenuAtbSelectDraw", nullptr, frame, kQvScreenNaming);
}

void QvMenuTechCursorSet(int32_t cell) {
  if (g_draw.techCursorSet) {
    g_draw.techCursorSet(g_draw.user, cell);
    return;
  }
  // With the slot empty the value is dropped, not kept: a table installed later does not learn of
  // it until the setter is called again. The two setters below behave alike.
  StandIn(kD_techCursorSet, "QvMenuTechCursorSet");
}

void QvMenuTechPanelSet(int32_t value) {
  if (g_draw.techPanelSet) {
    g_draw.techPanelSet(g_draw.user, value);
    return;
  }
  StandIn(kD_techPanelSet, "QvMenuTechPanelSet");
}

void QvMenuExchangeWaveAheadSet(int32_t on) {
  if (g_draw.exchangeWaveAheadSet) {
    g_draw.exchangeWaveAheadSet(g_draw.user, on);
    return;
  }
  StandIn(kD_exchangeWaveAheadSet, "QvMenuExchangeWaveAheadSet");
}

