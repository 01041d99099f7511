/*
 * Turns a stored string into codes, strips its control codes in place and breaks it into lines and
 * pages by glyph width. The passes belong in that order: a code 3 still in the text would be
 * measured as part of a word, and removing it after the layout would shift the line offsets. The
 * remaining functions count or convert codes, and nothing is kept between calls.
 */
#include "render/text_layout.h"

#include "render/text_font.h"

static constexpr int32_t kPenStart = 8;
static constexpr int32_t kPenEnd = 248;
static constexpr int32_t kSpaceWidth = 4;

static bool IsBreak(uint8_t ch) { return ch == 10 || ch == 11 || ch == 12; }

int32_t QvTextFromUtf8(const uint8_t* utf8, int32_t length, uint8_t* out, int32_t room) {
  if (!out || room <= 0) return 0;
  int32_t n = 0;
  int32_t i = 0;
  // One byte of room is held back for the closing 0; each round writes at most one code.
  while (utf8 && i < length && n < room - 1) {
    uint8_t b = utf8[i];
    if (b < 0x80) {
      out[n++] = b;
      i++;
      continue;
    }
    // The mapped characters are three bytes long and start with $E2, as E2 80 A6 gives 241. An
    // unmapped one of this form is dropped whole.
    if (b == 0xE2 && i + 2 < length) {
      uint8_t b1 = utf8[i + 1], b2 = utf8[i + 2];
      int32_t code = -1;
      if (b1 == 0x80 && b2 == 0xA6) code = 241;       // U+2026 ellipsis
      else if (b1 == 0x80 && b2 == 0x9D) code = 226;  // U+201D closing quote
      else if (b1 == 0x80 && b2 == 0x94) code = '-';  // U+2014 dash
      else if (b1 == 0x99 && b2 == 0xA5) code = 240;  // U+2665 heart
      else if (b1 == 0x99 && b2 == 0xAB) code = 238;  // U+266B note
      else if (b1 == 0x88 && b2 == 0x9E) code = 242;  // U+221E infinity
      if (code >= 0) out[n++] = uint8_t(code);
      i += 3;
      continue;
    }
    // Other bytes from $80 up are dropped singly, so a two-byte character goes in two rounds.
    i++;
  }
  out[n] = 0;
  return n;
}

int32_t QvTextControlsExtract(uint8_t* text, int32_t length, int32_t* positions, int32_t* values, int32_t* count,
                              int32_t* end_flag) {
  if (count) *count = 0;
  if (end_flag) *end_flag = 0;
  if (!text || length <= 0) return 0;
  int32_t recorded = 0;
  int32_t out = 0;
  int32_t i = 0;
  while (i < length) {
    uint8_t b = text[i];
    if (b == 4) {
      if (end_flag) *end_flag = 1;
      break;
    }
    // A code 3 without two bytes after it is kept as an ordinary byte. Past 32 values the code is
    // still removed but not recorded.
    if (b == 3 && i + 2 < length) {
      if (recorded < kQvTextControlsMax && positions && values) {
        // Each letter is a hex digit counted from 'A': "BC" gives 1 and 2, so $12.
        uint32_t hi = uint32_t(int32_t(text[i + 1]) - 'A');
        uint32_t lo = uint32_t(int32_t(text[i + 2]) - 'A');
        positions[recorded] = out;
        values[recorded] = int32_t(((hi << 4) | lo) & 0xFF);
        recorded++;
      }
      i += 3;
      continue;
    }
    // out never passes i, so writing in place cannot overwrite unread text.
    text[out++] = b;
    i++;
  }
  if (out < length) text[out] = 0;
  if (count) *count = recorded;
  return out;
}

int32_t QvTextLayout(const QvTextFont* font, const uint8_t* text, int32_t length, int32_t* line_starts,
                     int32_t* page_kinds, int32_t capacity) {
  if (!line_starts || !page_kinds || capacity <= 0) return 0;
  line_starts[0] = 0;
  page_kinds[0] = kQvTextPageNone;
  int32_t lines = 1;
  if (!font || !font->widths || !text) return lines;
  int32_t x = kPenStart;
  int32_t i = 0;
  auto line_at = [&](int32_t start, int32_t kind) {
    line_starts[lines] = start;
    page_kinds[lines] = kind;
    lines++;
    x = kPenStart;
  };
  while (i < length && lines < capacity) {
    uint8_t b = text[i];
    if (b == ' ' || b == 2) {
      x += kSpaceWidth;
      i++;
    } else if (b == 10) {
      // i moves past the break code first, so the new line starts at the character after it.
      line_at(++i, kQvTextPageNone);
    } else if (b == 11) {
      line_at(++i, kQvTextPageWait);
    } else if (b == 12) {
      line_at(++i, kQvTextPageEnd);
    } else {
      int32_t end = i;
      while (end < length && text[end] != ' ' && text[end] != 2 && !IsBreak(text[end])) end++;
      int32_t width = QvTextWordWidth(font, text, i, end);
      // With the pen at 200 a word of 48 ends at 248 and stays; one of 49 wraps. Blanks do not
      // wrap by themselves and stay on the line before.
      if (x + width > kPenEnd && x > kPenStart) line_at(i, kQvTextPageNone);
      x += width;
      i = end;
    }
  }
  return lines;
}

// Lines made by wrapping inside the range are not seen as starts, only those after a break code.
int32_t QvTextIndentedLines(const uint8_t* text, int32_t start, int32_t end) {
  if (!text || start < 0) return 0;
  int32_t n = 0;
  bool line_start = true;
  for (int32_t i = start; i < end; i++) {
    uint8_t b = text[i];
    if (line_start && (b == ' ' || b == 2)) n++;
    line_start = IsBreak(b);
  }
  return n;
}

int32_t QvTextCharCount(const uint8_t* text, int32_t start, int32_t end) {
  if (!text || start < 0) return 0;
  int32_t n = 0;
  for (int32_t i = start; i < end; i++)
    if (text[i] != 2 && !IsBreak(text[i])) n++;
  return n;
}

// Codes 225 and 226 both become a plain double quote. An ASCII byte passed in gives a blank.
uint8_t QvTextCodeToAscii(int32_t code) {
  static const char kPunct[] = "!?/\"\":&()'.,=-+%";  // codes 222-237
  if (code >= 160 && code <= 185) return uint8_t('A' + code - 160);
  if (code >= 186 && code <= 211) return uint8_t('a' + code - 186);
  if (code >= 212 && code <= 221) return uint8_t('0' + code - 212);
  if (code >= 222 && code <= 237) return uint8_t(kPunct[code - 222]);
  if (code == 243) return '#';
  return ' ';
}
