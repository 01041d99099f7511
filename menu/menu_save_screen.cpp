/*
 * Draws the save screen and its overwrite prompt, and assigns window styles to the save slots. A
 * save-screen draw lays the chrome, takes a snapshot, writes the slot list and the detail, then
 * shades what was written on the rows away from the cursor. The cursor, detail slot and prompt
 * flag live in g_save between calls, so the setters must run before the draw that is to show them.
 * The public functions first offer the call to a QvMenuDraw callback, and a filled one leaves
 * g_save untouched.
 */
#include "menu/menu_save_screen.h"

#include <cstring>
#include <vector>

#include "base/le.h"
#include "data/table_registry.h"
#include "field/wram.h"
#include "menu/menu_chrome.h"
#include "menu/menu_chrome_state.h"
#include "menu/menu_context.h"
#include "menu/menu_draw.h"
#include "menu/menu_gradient.h"
#include "menu/menu_prim.h"
#include "menu/menu_rules.h"
#include "menu/menu_shell.h"
#include "menu/menu_skin.h"
#include "menu/menu_services.h"
#include "menu/menu_window_draw.h"
#include "menu/save_slot.h"
#include "menu/save_slot_loader.h"

static QvMenuSaveScreenState g_save{-1, -1, 0};

QvMenuSaveScreenState* QvMenuSaveScreenStateGet() { return &g_save; }
void QvMenuSaveScreenTestReset() { g_save = QvMenuSaveScreenState{-1, -1, 0}; }

static constexpr size_t kFrameBytes = size_t(kQvMenuFrameWidth) * kQvMenuFrameHeight * 3;
static constexpr int32_t kSlotTop = 16, kSlotLines = 32;

// The dim flags of every slot row but the cursor's.
static void DimOthers(int32_t cursor) {
  for (int32_t i = 0; i < kQvSaveSlots; i++)
    if (i != cursor) QvMenuLineDimSet(kSlotTop + kSlotLines * i, kSlotTop + kSlotLines * i + kSlotLines - 1, 1);
}

// A slot's summary and validity through an image of its own.
static int SlotRead(const QvMenuContext* c, int32_t slot, QvSaveSlotSummary* s) {
  // The summary must be readable before validity is asked; a result of 0 means s is not to be
  // shown.
  if (!QvSaveSlotSummaryRead(c, slot, s)) return 0;
  return QvSaveSlotValid(c->sram, c->sramSize, slot);
}

// The slot's bytes in an image, or null when the image cannot hold them.
static const uint8_t* SlotBytes(const uint8_t* image, int32_t size, int32_t slot) {
  // A size below the full image refuses every slot, even one whose own bytes would fit.
  if (!image || size < kQvSaveImageBytes || slot < 0 || slot >= kQvSaveSlots) return nullptr;
  return image + QvSaveSlotOffset(slot);
}

// The save screen's slot list, detail and shading.
static void SaveScreen(const QvMenuContext* c, uint8_t* frame, int32_t k) {
  if (!c || !frame) return;
  // PromptWindow dims its rows by this cursor later; a negative one is kept too and makes it dim
  // none.
  g_save.keptCursor = k;
  // A cursor past the last slot counts as slot 2 for dimming and shading, while the hand and the
  // detail still use k itself.
  const int32_t w = k < 2 ? k : 2;
  std::vector<uint8_t> snapshot;
  if (k >= 0) {
    DimOthers(w);
    QvMenuChromeDraw(frame, kQvScreenSave, 5, 0);
    // The dim flags serve the chrome draw just made; clearing them here keeps them from later
    // draws.
    QvMenuLineDimSet(0, kQvMenuFrameHeight - 1, 0);
    // This has to be taken after the chrome and before any text: QvMenuSlotRowShade finds the text
    // by comparing the frame with it.
    snapshot.assign(frame, frame + kFrameBytes);
  }
  // A negative k is the preview: no chrome, hand or shading, and the detail comes from the slot
  // set through QvMenuSaveDetailSlotSet.
  const int32_t d = k < 0 ? g_save.detailSlot : k;
  QvSaveSlotSummary detail{};
  int haveDetail = 0;
  QvMenuColourModeSet(4);
  for (int32_t s = 0; s < kQvSaveSlots; s++) {
    const int32_t y = 28 + kSlotLines * s;
    const char number[2] = {char('1' + s), 0};
    const int32_t width = c->textWidth ? c->textWidth(number) : 8;
    // Centres the digit in the 32 pixels from x 16: a width of 8 gives 12 + 16 = 28.
    QvMenuDrawTextVwfNonEmpty(c, frame, number, (32 - width) / 2 + 16, y);
    QvSaveSlotSummary sum{};
    const int valid = SlotRead(c, s, &sum);
    const uint8_t* bytes = SlotBytes(c->sram, c->sramSize, s);
    // The progress byte is read only from a valid slot; otherwise 0 goes along with valid = 0.
    const int32_t progress = valid && bytes ? bytes[0x603] : 0;
    QvMenuDrawTextVwfNonEmpty(c, frame, QvMenuLoaderChapter(progress, valid), 80, y);
    // An invalid slot leaves haveDetail at 0, so its summary is not drawn.
    if (valid && s == d) detail = sum, haveDetail = 1;
    if (s == k && !g_save.promptUp) QvMenuCursorDraw(c, frame, 8, y + 1);
  }
  // The detail's 8 x 8 text follows the current mode, so the list's mode 4 has to be undone before
  // it is drawn.
  QvMenuColourModeSet(0);
  const uint8_t* party = SlotBytes(c->sram, c->sramSize, d);
  if (c->sram2 && d >= 0) {
    // The run's other image: the detail reads the slot from it alone.
    QvMenuContext other = *c;
    // SlotRead takes its image from the context, so a shallow copy with these two fields swapped
    // redirects it and leaves the caller's context alone.
    other.sram = const_cast<uint8_t*>(c->sram2);  // read only
    other.sramSize = kQvSaveImageBytes;
    // This replaces the list's answer: a slot valid in the first image but not in this one shows
    // no detail.
    haveDetail = SlotRead(&other, d, &detail);
    party = SlotBytes(c->sram2, kQvSaveImageBytes, d);
  }
  if (haveDetail) QvMenuSlotDetailDraw(c, frame, detail, party, 140);
  // With a negative k the snapshot is empty, so the shading below must not run.
  if (k < 0) return;
  const int8_t* gradient = QvMenuGradient(5);
  for (int32_t i = 0; i < kQvSaveSlots; i++)
    if (i != w)
      QvMenuSlotRowShade(frame, snapshot.data(), kSlotTop + kSlotLines * i, kSlotTop + kSlotLines * i + kSlotLines - 1,
                         gradient);
}

// The overwrite prompt's window and its line window table from the ROM.
static void PromptWindow(const QvMenuContext* c, uint8_t* frame) {
  static uint16_t map[kQvMenuChromeCols * kQvMenuChromeRows];
  // The map is static and still holds the last prompt; without the clear, old tiles would show
  // whenever the ROM data is not used.
  memset(map, 0, sizeof map);
  const uint8_t* rom = c->rom;
  const int32_t size = c->romSize;
  // The size test keeps the bytes read here inside the ROM. If a test fails the map stays zero and
  // the rest still runs.
  if (rom && size > 0x3FC180 && rom[0x3FC179] == 4) {
    const int32_t style = c->wram ? QvWramRead8(c->wram, 0x7E0D8C) : 0;
    QvMenuWindowToTilemap(c, map, rom + 0x3FC17A, style);
  }
  if (g_save.keptCursor >= 0) DimOthers(g_save.keptCursor < 2 ? g_save.keptCursor : 2);
  QvMenuChromeState* st = QvMenuChromeStateGet();
  // The chrome state is shared, so its line tables and flag are copied out here and put back after
  // the render.
  const uint8_t on = st->lineTableOn;
  static uint16_t left[kQvMenuChromeLines], right[kQvMenuChromeLines];
  memcpy(left, st->lineLeft, sizeof left);
  memcpy(right, st->lineRight, sizeof right);
  if (rom && size > 0x3FBCEB) {
    // Lines that no run below reaches get this pair instead of an older table's values.
    QvMenuLineTableSet(0, kQvMenuChromeLines - 1, 1, 0);
    const int32_t edge = rom[0x3FBCEB];
    int32_t line = 0;
    // Sixteen runs of two bytes end at 0x3FBB02, so the size test for 0x3FBCEB covers them as
    // well.
    for (int32_t run = 0; run < 16 && line < kQvMenuChromeLines; run++) {
      const uint8_t* r = rom + 0x3FBAE3 + 2 * run;
      // The low seven bits count lines, so 0x90 covers 16; a count of 0 ends the table.
      const int32_t count = r[0] & 0x7F;
      if (count == 0) break;
      // A run reaching past the last line is cut there, and the loop test then stops.
      QvMenuLineTableSet(line, line + count - 1 < kQvMenuChromeLines - 1 ? line + count - 1 : kQvMenuChromeLines - 1,
                         edge, r[1]);
      line += count;
    }
    QvMenuLineTableUse(1);
  }
  QvMenuTilemapRender(frame, map, 2, qvMenuChromeSavePal, QvMenuGradient(5));
  // The restore must follow the render, which needs the prompt's own table.
  memcpy(st->lineLeft, left, sizeof left);
  memcpy(st->lineRight, right, sizeof right);
  st->lineTableOn = on;
  QvMenuLineDimSet(0, kQvMenuFrameHeight - 1, 0);
}

static void SavePrompt(const QvMenuContext* c, uint8_t* frame, int32_t prompt) {
  if (!c || !frame || (prompt != 3 && prompt != 4)) return;
  PromptWindow(c, frame);
  QvMenuDrawText(c, frame, "Erase", 188, 28);
  QvMenuDrawText(c, frame, "old", 188, 40);
  QvMenuDrawText(c, frame, "save?", 188, 52);
  QvMenuDrawText(c, frame, "Yes", 200, 64);
  QvMenuDrawText(c, frame, "No", 200, 80);
  // 3 puts the hand beside Yes and 4 beside No, one line above the top of the word.
  QvMenuCursorDraw(c, frame, 184, prompt == 3 ? 63 : 79);
}

void QvMenuSaveDraw(const QvMenuContext* c, uint8_t* frame, int32_t slot) {
  if (const QvMenuDraw* d = QvMenuDrawGet(); d->saveDraw) {
    d->saveDraw(d->user, c, frame, slot);
    return;
  }
  SaveScreen(c, frame, slot);
}

void QvMenuSavePromptDraw(const QvMenuContext* c, uint8_t* frame, int32_t prompt) {
  if (const QvMenuDraw* d = QvMenuDrawGet(); d->savePromptDraw) {
    d->savePromptDraw(d->user, c, frame, prompt);
    return;
  }
  SavePrompt(c, frame, prompt);
}

void QvMenuSaveDetailSlotSet(int32_t slot) {
  if (const QvMenuDraw* d = QvMenuDrawGet(); d->saveDetailSlotSet) {
    d->saveDetailSlotSet(d->user, slot);
    return;
  }
  // Used only by draws with a negative slot; with a cursor the detail follows the cursor.
  g_save.detailSlot = slot;
}

void QvMenuSavePromptSet(int32_t on) {
  if (const QvMenuDraw* d = QvMenuDrawGet(); d->savePromptSet) {
    d->savePromptSet(d->user, on);
    return;
  }
  g_save.promptUp = on != 0;
}

void QvSaveSlotStylesLoad(const QvMenuContext* c, const int32_t* styles) {
  if (const QvMenuDraw* d = QvMenuDrawGet(); d->saveSlotStylesLoad) {
    d->saveSlotStylesLoad(d->user, c, styles);
    return;
  }
  int32_t sets[kQvSaveSlots];
  // The sets for all slots are chosen before any skin is loaded; two slots with the same set load
  // it twice.
  QvSaveSlotStylesChoose(c, styles, sets);
  for (int32_t slot = 0; slot < kQvSaveSlots; slot++) {
    QvMenuSlotSetChoose(slot, sets[slot]);
    QvMenuSlotSkinLoad(c, sets[slot]);
  }
}
