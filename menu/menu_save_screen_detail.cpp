/*
 * Draws one save slot's detail and shades text that was drawn over the chrome. The detail takes
 * its clock, gold and save count from the summary and its party rows from the slot's raw bytes, so
 * it can do the first without the second. The shading works on the finished frame and relies on a
 * snapshot taken before the text was drawn.
 */
#include <cstring>

#include "base/le.h"
#include "data/table_registry.h"
#include "field/field_state.h"
#include "menu/menu_draw.h"
#include "menu/menu_prim.h"
#include "menu/menu_save_screen.h"
#include "menu/menu_services.h"
#include "menu/save_slot_loader.h"

// Two decimal digits of 0-99.
static void TwoDigits(const QvMenuContext* c, uint8_t* frame, int32_t v, int32_t x, int32_t y) {
  // Only the last two digits survive: 123 shows as 23.
  const char text[3] = {char('0' + (v / 10) % 10), char('0' + v % 10), 0};
  QvMenuDrawText(c, frame, text, x, y);
}

void QvMenuSlotDetailDraw(const QvMenuContext* c, uint8_t* frame, const QvSaveSlotSummary& s, const uint8_t* slot,
                          int32_t top) {
  if (!c || !frame) return;
  QvMenuDrawTextVwf(c, frame, QvMenuLoaderEra(s.location), 32, top);
  const int32_t clock = top + 20, gold = top + 36, count = top + 52;
  QvMenuDrawText(c, frame, "TIME", 24, clock);
  TwoDigits(c, frame, s.hours, 64, clock);
  QvMenuGlyphDrawWhite(c, frame, 0x2D, 80, clock);
  TwoDigits(c, frame, s.minutes, 88, clock);
  QvMenuDrawNumber(c, frame, s.gold, 96, gold);
  QvMenuDrawText(c, frame, "G", 96, gold);
  QvMenuDrawText(c, frame, "Save", 24, count);
  QvMenuGlyphDrawWhite(c, frame, 0xEE, 64, count);
  QvMenuDrawNumber(c, frame, s.saveCount, 104, count);
  // Without the raw bytes the summary lines above still stand; only the party rows are left out.
  if (!slot) return;
  for (int32_t p = 0; p < 3; p++) {
    const uint8_t entry = slot[0x580 + p];  // the party order ($2980)
    if (entry & 0x80) continue;             // an empty position leaves its row blank
    // Only the low three bits name the member: 0x0A gives member 2, whose 80-byte record starts at
    // 0x200 + 160 = 0x2A0.
    const int32_t m = entry & 7;
    if (m >= 7) continue;  // seven members have icons and records
    // The row follows the position, so a skipped one leaves a gap: with top 140 the rows start at
    // 136, 160 and 184.
    const int32_t y = top - 4 + 24 * p;
    const uint8_t* record = slot + 0x200 + 80 * m;
    // The cast makes the step count 32-bit pixels: 256 of them, or 1024 bytes, for each icon.
    QvMenuKeyedIconBlit(frame, reinterpret_cast<const uint32_t*>(qvLoaderIcon) + 256 * m, 120, y);
    QvMenuDrawText(c, frame, QvFieldPartyName(m), 144, y);
    QvMenuDrawText(c, frame, "LV", 192, y);
    QvMenuDrawCappedNumber(c, frame, record[0x12], 7, 232, y);
    QvMenuDrawText(c, frame, "HP", 144, y + 8);
    QvMenuDrawNumber(c, frame, QvLe16(record + 0x03), 184, y + 8);
    QvMenuDrawText(c, frame, "MP", 192, y + 8);
    QvMenuDrawNumber(c, frame, QvLe16(record + 0x07), 232, y + 8);
  }
}

void QvMenuSlotRowShade(uint8_t* frame, const uint8_t* snapshot, int32_t first, int32_t last,
                        const int8_t* shade) {
  if (!frame || !snapshot || !shade) return;
  // Clipping keeps the frame, the snapshot and shade[line] within the frame's lines; shade is
  // indexed by frame line, not from first.
  if (first < 0) first = 0;
  if (last > kQvMenuFrameHeight - 1) last = kQvMenuFrameHeight - 1;
  for (int32_t line = first; line <= last; line++) {
    const size_t row = size_t(line) * kQvMenuFrameWidth * 3;
    for (int32_t x = 16; x <= 239; x++) {
      uint8_t* p = frame + row + 3 * x;
      const uint8_t* q = snapshot + row + 3 * x;
      if (p[0] == q[0] && p[1] == q[1] && p[2] == q[2]) continue;  // only what was drawn over the chrome
      for (int32_t k = 0; k < 3; k++) {
        // A channel of 200 is 25 in five bits; with a shade of -5 it becomes 20, halves to 10 and
        // widens to 82.
        int32_t v = shade[line] + (p[k] >> 3);
        if (v < 0) v = 0;
        v >>= 1;
        if (v > 31) v = 31;
        p[k] = QvMenuColour5To8(v);
      }
    }
  }
}
