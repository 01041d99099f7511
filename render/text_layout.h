// Preparing a dialogue string for the box: the stored UTF-8 text mapped to the
// game's codes, the inline control codes taken out, the text broken into
// lines and pages, and the counts the typewriter and the indent need.
//
// Codes in a prepared string: printable ASCII and 160-243 (glyphs), 32 (a
// blank, 4 pixels), 2 (a 4-pixel space that is not a character), 10 (end of
// line), 11 and 12 (end of page). Codes 3 (a two-letter value) and 4 (end of
// text) are taken out before layout.
#pragma once

#include <cstdint>

struct QvTextFont;

inline constexpr int32_t kQvTextControlsMax = 32;  // code 3 values recorded per string

// Page kind of a line: how the break before it was made.
inline constexpr int32_t kQvTextPageNone = 0;  // first line, code 10 or a wrap
inline constexpr int32_t kQvTextPageEnd = 1;   // after a code 12
inline constexpr int32_t kQvTextPageWait = 2;  // after a code 11

// Maps the UTF-8 bytes to codes in out (room bytes, the terminating 0
// included): at most room - 1 codes, then the 0. The number of codes; 0 and
// nothing written when room is 0 or less.
int32_t QvTextFromUtf8(const uint8_t* utf8, int32_t length, uint8_t* out, int32_t room);

// Removes codes 3 (with their two letters) and 4 (with the rest) in place;
// records up to 32 code 3 values with the output position they stood at
// (positions and values hold 32 entries each; null records none). The new
// length. The terminating 0 is written only inside the given length: a text
// that keeps every byte keeps whatever follows it.
int32_t QvTextControlsExtract(uint8_t* text, int32_t length, int32_t* positions, int32_t* values, int32_t* count,
                              int32_t* end_flag);

// Breaks the text into lines (pen from 8; a word that would end past 248
// starts a new line unless it already starts one, and is never broken) and
// pages: the start offset and page kind of each line, at most capacity of
// them. The number of lines written (0 when capacity is 0 or less).
int32_t QvTextLayout(const QvTextFont* font, const uint8_t* text, int32_t length, int32_t* line_starts,
                     int32_t* page_kinds, int32_t capacity);

// Lines of text[start .. end) (the first and each after a code 10, 11 or 12)
// that begin with a blank or a code 2.
int32_t QvTextIndentedLines(const uint8_t* text, int32_t start, int32_t end);
// Characters of text[start .. end) other than codes 2, 10, 11 and 12.
int32_t QvTextCharCount(const uint8_t* text, int32_t start, int32_t end);
// The ASCII byte of a game text code, for names (a blank where none fits).
uint8_t QvTextCodeToAscii(int32_t code);
