/*
 * Builds the menu screens' tile maps and hands them to QvMenuTilemapRender. A public draw first
 * offers the call to a filled QvMenuDraw slot; otherwise the stored map is copied to a local one,
 * patched where the screen has form or member panels, and painted, so the table itself stays
 * unchanged. The patches read what QvMenuChromeFormSet and QvMenuChromePartySet left in the shared
 * state, so those calls must come before the draw.
 */
#include <cstring>

#include "data/table_registry.h"
#include "field/wram.h"
#include "menu/menu_chrome.h"
#include "menu/menu_chrome_state.h"
#include "menu/menu_chrome_tiles.h"
#include "menu/menu_draw.h"
#include "menu/menu_gradient.h"
#include "menu/menu_screen_switches.h"

static constexpr int32_t kMapEntries = kQvMenuChromeCols * kQvMenuChromeRows;
static_assert(sizeof qvMenuChromeRibbonTM == 6 * kMapEntries * 2);
static_assert(sizeof qvMenuChromeEnteredTM == 6 * kMapEntries * 2);
static_assert(sizeof qvMenuChromeEquipTM == kMapEntries * 2);

static int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

static void MapCopy(uint16_t* out, const uint8_t* table, int32_t index) {
  memcpy(out, table + size_t(index) * kMapEntries * 2, kMapEntries * 2);
}

// Only the pointer is kept: the image must outlive the draws that use it, and they read its bytes
// as they are at that moment.
void QvMenuChromePartySet(const QvWram* w) { QvMenuChromeStateGet()->party = w; }

// The state changes even when a filled slot also gets the call. The bytes are copied, so the
// caller's list may go away afterwards; null turns the form patch off.
void QvMenuChromeFormSet(const uint8_t* slots) {
  QvMenuChromeState* s = QvMenuChromeStateGet();
  s->formSet = slots ? 1 : 0;
  if (slots) memcpy(s->form, slots, sizeof s->form);
  else memset(s->form, 0, sizeof s->form);
  if (const QvMenuDraw* d = QvMenuDrawGet(); d->chromeFormSet) d->chromeFormSet(d->user, slots);
}

// The party entry that member list row `row` shows: the row itself while the
// list's first row is the default, else the list's entry ($0D68 + row) of a
// row that the list holds; -1 none.
static int32_t PartyEntryAt(const QvWram* w, int32_t row) {
  const int32_t top = QvMenuMemberTop();
  if (top < 0) return row;
  // With the list's top at 3, row 1 is list entry 4: it is read from $0D6C if the count at $0085
  // is above 4 and the byte at $0D63 is not $FF.
  const int32_t at = row + top;
  if (at < 0 || at >= 9 || at >= QvWramRead8(w, 0x7E0085) || QvWramRead8(w, 0x7E0D5F + uint32_t(at)) == 0xFF)
    return -1;
  return QvWramRead8(w, 0x7E0D68 + uint32_t(at));
}

// The active slot 0-2 whose occupied party entry holds the chrome member, -1 none.
static int32_t LitSlot(const QvWram* w, int32_t member) {
  if (!w || member < 0) return -1;
  for (int32_t slot = 0; slot < 3; slot++) {
    const int32_t entry = PartyEntryAt(w, slot);
    // The list byte can be as high as 255, so it is bounded before it indexes the party order at
    // $2980.
    if (entry < 0 || entry > 8) continue;
    const uint8_t order = QvWramRead8(w, 0x7E2980 + uint32_t(entry));
    if (!(order & 0x80) && (order & 7) == member) return slot;
  }
  return -1;
}

// Slots 0-2 take map rows 2-7, 8-13 and 14-19. Their window tiles go to palette row 4 or 0,
// whatever row the map gave them.
static void FormPatch(uint16_t* map, const uint8_t form[9]) {
  for (int32_t slot = 0; slot < 3; slot++) {
    const uint16_t row4 = (form[slot] & 0x40) ? uint16_t(4 << 10) : 0;  // a locked member greys
    for (int32_t row = 2 + 6 * slot; row <= 7 + 6 * slot; row++)
      for (int32_t col = 8; col <= 23; col++) {
        uint16_t& e = map[row * kQvMenuChromeCols + col];
        if (QvMenuWindowTile(e & 0x3FF)) e = uint16_t((e & ~(7 << 10)) | row4);
      }
  }
}

// A lit of -1 dims all three panels. Entry 0x03DC (tile 988, palette row 0) becomes 0x13DC (row
// 4), and bits 13-15 are cleared.
static void MemberPatch(uint16_t* map, int32_t lit) {
  for (int32_t slot = 0; slot < 3; slot++) {
    if (slot == lit) continue;
    for (int32_t row = 2 + 6 * slot; row <= 7 + 6 * slot; row++)
      for (int32_t col = 2; col <= 13; col++) {
        uint16_t& e = map[row * kQvMenuChromeCols + col];
        e = uint16_t((e & 0x0FFF) | 0x1000);  // palette row + 4: the unlit panels dim
      }
  }
}

static void ChromeDraw(uint8_t* frame, int32_t screen, int32_t option, int32_t cls) {
  if (!frame) return;
  const QvMenuChromeState* s = QvMenuChromeStateGet();
  option = Clamp(option, 0, 5);
  uint16_t map[kMapEntries];
  if (screen == 0) MapCopy(map, qvMenuChromeRibbonTM, option);
  else MapCopy(map, qvMenuChromeEnteredTM, Clamp(screen - 1, 0, 5));
  const uint8_t* palette = option == 5 ? qvMenuChromeSavePal : qvMenuChromePal;
  const int32_t style = screen == 0 ? option : Clamp(screen - 1, 0, 5);
  bool patched = false;
  // The form and member patches belong to different screens and options, so at most one of them
  // runs in a draw.
  if (s->formSet && (screen == 5 || (screen == 0 && option == 4))) {
    FormPatch(map, s->form);
    patched = true;
  }
  if (s->party && QvMenuChromeMember() >= 0 && (screen == 1 || (screen == 0 && option == 0))) {
    MemberPatch(map, LitSlot(s->party, QvMenuChromeMember()));
    patched = true;
  }
  if (screen == 0 && patched) {
    // The ribbon's own middle stays as the ribbon map has it.
    const uint8_t* ribbon = qvMenuChromeRibbonTM + size_t(option) * kMapEntries * 2;
    for (int32_t row = 12; row <= 17; row++)
      memcpy(map + row * kQvMenuChromeCols + 8, ribbon + 2 * (row * kQvMenuChromeCols + 8), 16 * sizeof(uint16_t));
  }
  QvMenuTilemapRender(frame, map, cls, palette, QvMenuGradient(style));
}

void QvMenuChromeDraw(uint8_t* frame, int32_t screen, int32_t option, int32_t flags) {
  if (const QvMenuDraw* d = QvMenuDrawGet(); d->chromeDraw) {
    d->chromeDraw(d->user, frame, screen, option, flags);
    return;
  }
  // The flags serve as the tile class: 0 leaves out tiles 932-940, 1 paints only those, and other
  // values paint all.
  ChromeDraw(frame, screen, option, flags);
}

void QvMenuEquipChromeDraw(const QvMenuContext* c, uint8_t* frame) {
  if (const QvMenuDraw* d = QvMenuDrawGet(); d->equipChromeDraw) {
    d->equipChromeDraw(d->user, c, frame);
    return;
  }
  uint16_t map[kMapEntries];
  MapCopy(map, qvMenuChromeEquipTM, 0);
  QvMenuTilemapRender(frame, map, 0, qvMenuChromePal, QvMenuGradient(0));
}
