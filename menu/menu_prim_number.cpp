/*
 * Writes decimal numbers as font glyphs, working leftwards from a right edge. The capped form and
 * the digit row both draw their digits through QvMenuDrawNumber, which uses whatever colour mode
 * is set at the time.
 */
#include "menu/menu_prim_number.h"

#include "data/rom_view.h"
#include "menu/menu_context.h"
#include "menu/menu_prim_text.h"

static constexpr int32_t kDigitGlyph = 0xD4;  // '0'
static constexpr int32_t kCountCaps = 0x3FCF33;  // the ROM count-limit table, one byte a kind
static constexpr int32_t kCapKinds = 8;
static constexpr int32_t kNumberDigitsMax = 11;

void QvMenuDrawNumber(const QvMenuContext* c, uint8_t* frame, int64_t value, int32_t x, int32_t y) {
  if (!c || !frame || !QvMenuLineDrawable(y)) return;
  uint64_t v = value < 0 ? 0 : uint64_t(value);
  for (int32_t j = 0; j < kNumberDigitsMax; j++) {
    // The lowest digit comes first: 42 at x = 100 puts the 2 at 92 and the 4 at 84.
    QvMenuGlyphDraw(c, frame, kDigitGlyph + int32_t(v % 10), x - 8 * (j + 1), y);
    v /= 10;
    // Testing after the draw lets a value of 0 show one digit.
    if (!v) break;
  }
}

void QvMenuDrawCappedNumber(const QvMenuContext* c, uint8_t* frame, int64_t value, int32_t kind, int32_t x,
                            int32_t y) {
  if (!c || !frame) return;
  int32_t cap = 256;
  if (kind >= 0 && kind < kCapKinds && c->rom && c->romSize > kCountCaps + kCapKinds)
    cap = QvRomByte(c->rom, c->romSize, kCountCaps + kind);
  // The cap itself is already over: with a cap of 100, 99 draws as digits and 100 as two cap
  // glyphs.
  if (value < cap) {
    QvMenuDrawNumber(c, frame, value, x, y);
    return;
  }
  QvMenuGlyphDrawBand(c, frame, kQvMenuCapGlyph, x - 16, y);
  QvMenuGlyphDrawBand(c, frame, kQvMenuCapGlyph, x - 8, y);
}

void QvMenuDrawDigitRow(const QvMenuContext* c, uint8_t* frame, int32_t x, int32_t y, int32_t selected,
                        int32_t count) {
  if (!c || !frame) return;
  if (count > 9) count = 9;  // one digit a cell
  QvMenuColourModeSet(2);
  for (int32_t k = 1; k <= count; k++) QvMenuDrawNumber(c, frame, k, x + 8 * k, y);
  // The mode must change before the selected digit is drawn again over its dimmed copy.
  QvMenuColourModeSet(0);
  if (selected >= 1 && selected <= count) QvMenuDrawNumber(c, frame, selected, x + 8 * selected, y);
}
