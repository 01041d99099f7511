// The made-up demo's font: letters, digits and punctuation drawn here, one
// pixel wide strokes seven rows high (descenders two more), in the two forms
// the program reads: the text box's font record (kind 14) and the game's
// variable-width text glyphs and widths in a ROM image. Glyph g is character
// code $A0 + g in both, in the order QvTextGlyphIndex gives (A-Z, a-z, 0-9,
// then ! ? / " and the rest). Nothing in it comes from the game.
//
//   QvTestContainerAdd(c, kQvTestKindTextFont, 0, QvTestDemoFontRecord());
//   QvTestDemoFontRomPut(rom);
#pragma once

#include <cstdint>
#include <vector>

#include "support/synthetic_rom.h"

inline constexpr int32_t kQvTestDemoFontTop = 1;  // the cell row of the letters' top row

// 1 and the glyph's picture when the font draws the glyph: `rows` lines of
// `width` pixels ('#' drawn, '.' not), the first at cell row
// kQvTestDemoFontTop; the advance is width + 1. 0 for glyphs it leaves out
// (those advance 4 and draw nothing).
struct QvTestDemoGlyph {
  int32_t width;
  int32_t rows;
  const char* const* lines;
};
int QvTestDemoFontGlyph(int32_t glyph, QvTestDemoGlyph* out);
// The advance of a glyph in both forms.
uint8_t QvTestDemoFontAdvance(int32_t glyph);

// The blank of the variable-width text: a code past the glyphs, drawing
// nothing and advancing 4 pixels as the text box's blank does.
inline constexpr uint16_t kQvTestDemoVwfBlank = 0xFF;
// The variable-width text's code of an ASCII character of the font (the
// blank included), 0 for one it does not draw.
uint8_t QvTestDemoVwfCode(char c);

// The text box's font record (4,116 bytes): pixel value 1 where the picture
// draws.
std::vector<uint8_t> QvTestDemoFontRecord();
// The same glyphs for the variable-width text: the left and right parts at
// $FF:2060 and $FF:3860 of codes $A0-$F3, their widths (and the blank's) at
// $C2:60E6, and the
// narrow and wide column tables ($C2:5FE6, $C2:6066) putting tile column k
// at byte 16 k of a line.
void QvTestDemoFontRomPut(QvTestRom& rom);
