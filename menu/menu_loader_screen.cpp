/*
 * Paints the load screen in layers: chrome, text and slot summaries, the chosen slot's detail, the
 * cursor, and last the shading of the rows not selected. A copy of the frame taken between chrome
 * and text is handed to the shading step, so that order matters. The slot loop also picks out the
 * summary that the detail panel needs, which saves reading the selected slot twice.
 */
#include "menu/menu_loader_screen.h"

#include <vector>

#include "data/table_registry.h"
#include "menu/menu_chrome.h"
#include "menu/menu_context.h"
#include "menu/menu_draw.h"
#include "menu/menu_prim.h"
#include "menu/menu_rules.h"
#include "menu/menu_save_screen.h"
#include "menu/menu_services.h"
#include "menu/save_slot.h"
#include "menu/save_slot_loader.h"

static void LoaderScreen(const QvMenuContext* c, uint8_t* frame, int32_t row) {
  if (!c || !frame) return;
  row = row < 0 ? 0 : row > 3 ? 3 : row;
  QvSaveSlotStylesLoad(c, nullptr);
  QvMenuLoaderChromeDraw(frame, row);
  // Must come after the chrome and before the first text, so that it holds the bare background.
  const std::vector<uint8_t> snapshot(frame, frame + size_t(kQvMenuFrameWidth) * kQvMenuFrameHeight * 3);
  QvMenuColourModeSet(0);
  QvMenuDrawText(c, frame, "New Game", 104, 23);
  int chosen = 0;
  QvSaveSlotSummary detail{};
  for (int32_t s = 0; s < kQvSaveSlots; s++) {
    QvMenuKeyedIconBlit(frame, reinterpret_cast<const uint32_t*>(qvLoaderNumeral) + 256 * s, 24, 49 + 32 * s);
    QvSaveSlotSummary sum{};
    const int valid = QvSaveSlotSummaryRead(c, s, &sum) && QvSaveSlotValid(c->sram, c->sramSize, s);
    // A slot rule of its own may call a slot valid over a short image: no progress byte then.
    const int32_t progress = valid && c->sram && c->sramSize >= kQvSaveImageBytes
                                 ? c->sram[QvSaveSlotOffset(s) + 0x603]
                                 : 0;
    QvMenuDrawTextVwf(c, frame, QvMenuLoaderChapter(progress, valid), 80, 53 + 32 * s);
    // Row 3 is \"New Game\" and matches no slot, so chosen stays 0 and no detail is drawn; an
    // invalid slot under the cursor has the same result.
    if (valid && s == row) chosen = 1, detail = sum;
  }
  if (chosen) {
    // A slot can count as valid without a full save image behind it, in which case the detail gets
    // its summary and a null pointer for the raw bytes.
    const uint8_t* bytes =
        c->sram && c->sramSize >= kQvSaveImageBytes ? c->sram + QvSaveSlotOffset(row) : nullptr;
    QvMenuSlotDetailDraw(c, frame, detail, bytes, 149);
  }
  int32_t x = 0, y = 0;
  QvMenuLoaderRowPos(row, &x, &y);
  QvMenuCursorDraw(c, frame, x, y + 1);
  for (int32_t r = 0; r < 4; r++) {
    if (r == row) continue;
    const int32_t top = QvMenuLoaderRowTop(r);
    int8_t shade[kQvMenuFrameHeight] = {};
    // The shade array is indexed by frame line, not by line within the row, so entries outside
    // this row's 32 lines stay 0.
    for (int32_t line = top; line < top + 32 && line < kQvMenuFrameHeight; line++)
      shade[line] = int8_t(QvMenuLoaderLineShade(line));
    QvMenuSlotRowShade(frame, snapshot.data(), top, top + 31, shade);
  }
}

void QvMenuLoaderDraw(const QvMenuContext* c, uint8_t* frame, int32_t row) {
  if (const QvMenuDraw* d = QvMenuDrawGet(); d->loaderDraw) {
    d->loaderDraw(d->user, c, frame, row);
    return;
  }
  LoaderScreen(c, frame, row);
}
