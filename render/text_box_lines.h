// The dialogue box's per-line tables, from the game's window HDMA tables:
// on which lines BG3 (the box's text layer) is on the main screen and the box
// covers the line, and per line the colour-maths control byte, the sub-screen
// designation and the fixed colour, with the frame's CGWSEL, WOBJSEL and
// window 1 spans. The field builds them each frame before the windows are
// baked; the text box reads them to clip its text and to draw the game's own
// window.
#pragma once

#include <cstdint>

struct QvWram;

struct QvTextBoxLineTables {
  int32_t bg3Valid;          // the BG3 table was expanded this frame
  uint8_t bg3On[224];        // BG3 on the main screen
  uint8_t covered[224];       // the table covers the line and it is not the plain $1520 entry
  int32_t colourValid;       // the colour tables were built this frame
  uint8_t fixed[224][3];      // fixed colour, 5-bit R, G, B
  uint8_t cgadsub[224];       // colour-maths control byte
  uint8_t subScreen[224];    // sub-screen designation
  uint8_t cgwsel, wobjsel;
  int32_t spansValid;        // $0128 bit 5: window 1's spans below are known
  int16_t left[256], right[256];
};
const QvTextBoxLineTables* QvTextBoxLineTablesGet();

// The BG3 table of the box (and then the colour tables) from the image.
void QvFieldTextBoxBg3(const QvWram* w);
// The colour tables; records are the BG3 table's 8-byte line records or null.
void QvFieldTextBoxColour(const QvWram* w, const uint8_t (*records)[8]);

// Test-only: both tables invalid.
void QvTextBoxLineTablesTestReset();
// Test-only: the tables themselves, for tests that set lines by hand.
QvTextBoxLineTables* QvTextBoxLineTablesTestGet();
