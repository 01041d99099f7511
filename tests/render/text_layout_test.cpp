#include "render/text_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/text_font.h"
#include "support/synthetic_font.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Utf8(const Bytes& in, int32_t room) {
  Bytes out(size_t(room > 0 ? room : 0) + 4, 0xCC);
  int32_t n = QvTextFromUtf8(in.data(), int32_t(in.size()), out.data(), room);
  EXPECT_GE(n, 0);
  if (room <= 0) {
    EXPECT_EQ(n, 0);
    for (uint8_t b : out) EXPECT_EQ(b, 0xCC);
    return {};
  }
  EXPECT_LT(n, room);
  EXPECT_EQ(out[size_t(n)], 0) << "terminator";
  for (size_t i = size_t(room); i < out.size(); i++) EXPECT_EQ(out[i], 0xCC) << "past the room";
  return Bytes(out.begin(), out.begin() + n);
}

TEST(TextFromUtf8, ThreeByteSequencesMapToGameCodes) {
  struct Case {
    Bytes in, out;
  } cases[] = {
      {{'a', 0xE2, 0x80, 0xA6, 'b'}, {'a', 241, 'b'}},
      {{0xE2, 0x80, 0x9D}, {226}},
      {{0xE2, 0x80, 0x94}, {'-'}},
      {{0xE2, 0x99, 0xA5}, {240}},
      {{0xE2, 0x99, 0xAB}, {238}},
      {{0xE2, 0x88, 0x9E}, {242}},
      // Another three-byte sequence goes whole.
      {{'x', 0xE2, 0x82, 0xAC, 'y'}, {'x', 'y'}},
      {{0xE2, 0x80, 0x80, 0xE2, 0x80, 0xA6}, {241}},
      // ASCII and control codes pass.
      {{'H', 1, 2, 10, 11, 12, 0x7F}, {'H', 1, 2, 10, 11, 12, 0x7F}},
      // Other bytes of 0x80 or more go one by one.
      {{0xC3, 0xA9, 'e', 0xF0, 0x9F, 0x98, 0x80}, {'e'}},
      {{160, 243}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8(c.in, 64), c.out);
}

TEST(TextFromUtf8, E2InTheLastTwoBytesGoesByItself) {
  EXPECT_EQ(Utf8({'a', 0xE2}, 64), (Bytes{'a'}));
  EXPECT_EQ(Utf8({'a', 0xE2, 'b'}, 64), (Bytes{'a', 'b'}));
  EXPECT_EQ(Utf8({0xE2, 0x80}, 64), (Bytes{}));
  // With two bytes after it, the sequence is taken whole even when unknown.
  EXPECT_EQ(Utf8({0xE2, 'b', 'c', 'd'}, 64), (Bytes{'d'}));
}

TEST(TextFromUtf8, WritesAtMostRoomMinusOneCodesThenTheZero) {
  Bytes in = {'a', 'b', 'c', 0xE2, 0x80, 0xA6, 'd'};
  EXPECT_EQ(Utf8(in, 8), (Bytes{'a', 'b', 'c', 241, 'd'}));
  EXPECT_EQ(Utf8(in, 5), (Bytes{'a', 'b', 'c', 241}));
  EXPECT_EQ(Utf8(in, 4), (Bytes{'a', 'b', 'c'}));
  EXPECT_EQ(Utf8(in, 1), (Bytes{}));
  EXPECT_EQ(Utf8(in, 0), (Bytes{}));
  EXPECT_EQ(Utf8(in, -3), (Bytes{}));
  uint8_t out[4] = {9, 9, 9, 9};
  EXPECT_EQ(QvTextFromUtf8(nullptr, 5, out, 4), 0);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(QvTextFromUtf8(in.data(), -1, out, 4), 0);
  EXPECT_EQ(QvTextFromUtf8(in.data(), 7, nullptr, 4), 0);
}

struct Extracted {
  Bytes text;
  int32_t length, count, end;
  std::vector<int32_t> positions, values;
};

// The buffer carries a sentinel byte past the length; 33 entries a table with
// a sentinel in the last.
Extracted Extract(const Bytes& in) {
  Bytes buf = in;
  buf.push_back(0xCC);
  std::vector<int32_t> pos(33, -7), val(33, -7);
  Extracted e{};
  e.length = QvTextControlsExtract(buf.data(), int32_t(in.size()), pos.data(), val.data(), &e.count, &e.end);
  EXPECT_EQ(pos[32], -7);
  EXPECT_EQ(val[32], -7);
  EXPECT_EQ(buf[in.size()], 0xCC) << "nothing written past the length";
  if (e.length < int32_t(in.size())) {
    EXPECT_EQ(buf[size_t(e.length)], 0) << "terminator";
  }
  e.text.assign(buf.begin(), buf.begin() + e.length);
  e.positions.assign(pos.begin(), pos.begin() + e.count);
  e.values.assign(val.begin(), val.begin() + e.count);
  return e;
}

TEST(TextControls, Code4EndsTheTextAndSetsTheFlag) {
  Extracted e = Extract({'a', 'b', 4, 'c', 3, 'B', 'B'});
  EXPECT_EQ(e.text, (Bytes{'a', 'b'}));
  EXPECT_EQ(e.length, 2);
  EXPECT_EQ(e.end, 1);
  EXPECT_EQ(e.count, 0);
  Extracted none = Extract({'a', 'b'});
  EXPECT_EQ(none.end, 0);
  EXPECT_EQ(none.length, 2);
}

TEST(TextControls, Code3PairsAreRemovedAndRecordedAtTheirOutputPosition) {
  Extracted e = Extract({'x', 3, 'B', 'C', 'y', 3, 'A', 'A', 3, 'Z', 'Z', 'z', 3, 'B', '@'});
  EXPECT_EQ(e.text, (Bytes{'x', 'y', 'z'}));
  EXPECT_EQ(e.length, 3);
  EXPECT_EQ(e.positions, (std::vector<int32_t>{1, 2, 2, 3}));
  // ('Z' - 'A') << 4 | 25 = 0x199 keeps its low byte; '@' - 'A' = -1 fills it.
  EXPECT_EQ(e.values, (std::vector<int32_t>{0x12, 0x00, 0x99, 0xFF}));
  EXPECT_EQ(e.end, 0);
}

TEST(TextControls, A33rdCode3IsRemovedButNotRecorded) {
  Bytes in;
  for (int32_t i = 0; i < 33; i++) {
    in.push_back(uint8_t('a' + i % 26));
    in.insert(in.end(), {3, uint8_t('A' + i % 16), 'B'});
  }
  Extracted e = Extract(in);
  EXPECT_EQ(e.length, 33);
  EXPECT_EQ(e.count, 32);
  for (int32_t k = 0; k < 32; k++) {
    EXPECT_EQ(e.positions[size_t(k)], k + 1);
    EXPECT_EQ(e.values[size_t(k)], ((k % 16) << 4) | 1);
  }
}

TEST(TextControls, Code3WithoutTwoBytesAfterItIsKept) {
  EXPECT_EQ(Extract({'a', 'b', 3, 'C'}).text, (Bytes{'a', 'b', 3, 'C'}));
  EXPECT_EQ(Extract({'a', 3}).text, (Bytes{'a', 3}));
  EXPECT_EQ(Extract({'a', 3}).count, 0);
  // Exactly two bytes after it are enough.
  EXPECT_EQ(Extract({'a', 3, 'C', 'D'}).text, (Bytes{'a'}));
}

TEST(TextControls, WithoutTablesNothingIsRecorded) {
  Bytes buf = {'a', 3, 'B', 'B', 'c', 0};
  int32_t count = -1, end = -1;
  EXPECT_EQ(QvTextControlsExtract(buf.data(), 5, nullptr, nullptr, &count, &end), 2);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(end, 0);
  EXPECT_EQ(buf[0], 'a');
  EXPECT_EQ(buf[1], 'c');
  EXPECT_EQ(buf[2], 0);
  buf = {'a', 3, 'B', 'B', 'c', 0};
  EXPECT_EQ(QvTextControlsExtract(buf.data(), 5, nullptr, nullptr, nullptr, nullptr), 2);
  EXPECT_EQ(QvTextControlsExtract(nullptr, 5, nullptr, nullptr, &count, &end), 0);
  EXPECT_EQ(QvTextControlsExtract(buf.data(), 0, nullptr, nullptr, &count, &end), 0);
}

class TextLayout : public ::testing::Test {
 protected:
  // 'A' 8 pixels, 'B' 1 pixel.
  TextLayout() : record(QvTestFontBuilder(8).Width(1, 1).Bytes()), font(QvTestFontOf(record)) {}
  struct Lines {
    int32_t n;
    std::vector<int32_t> starts, kinds;
  };
  Lines Run(const Bytes& text, int32_t capacity = 16, const QvTextFont* f = nullptr) {
    std::vector<int32_t> starts(size_t(capacity > 0 ? capacity : 0) + 1, -7), kinds = starts;
    Lines l{};
    l.n = QvTextLayout(f ? f : &font, text.data(), int32_t(text.size()), starts.data(), kinds.data(), capacity);
    EXPECT_EQ(starts.back(), -7) << "past the capacity";
    EXPECT_EQ(kinds.back(), -7) << "past the capacity";
    EXPECT_LE(l.n, capacity > 0 ? capacity : 0);
    l.starts.assign(starts.begin(), starts.begin() + (l.n > 0 ? l.n : 0));
    l.kinds.assign(kinds.begin(), kinds.begin() + (l.n > 0 ? l.n : 0));
    return l;
  }
  static Bytes Word(int32_t a, int32_t b) {
    Bytes w(size_t(a), 'A');
    w.insert(w.end(), size_t(b), 'B');
    return w;
  }
  static Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  }
  Bytes record;
  QvTextFont font;
};

TEST_F(TextLayout, LineHolds240PixelsFromPen8To248) {
  // 240 pixels fill the line; the blank and the next word wrap.
  Lines l = Run(Cat({Word(30, 0), {' '}, Word(1, 0)}));
  EXPECT_EQ(l.n, 2);
  EXPECT_EQ(l.starts, (std::vector<int32_t>{0, 31}));
  EXPECT_EQ(l.kinds, (std::vector<int32_t>{0, 0}));
  // 232 + blank 4 + 4 ends the pen at 248 and fits; one pixel more wraps.
  EXPECT_EQ(Run(Cat({Word(29, 0), {' '}, Word(0, 4)})).n, 1);
  Lines w = Run(Cat({Word(29, 0), {' '}, Word(0, 5)}));
  EXPECT_EQ(w.starts, (std::vector<int32_t>{0, 30}));
}

TEST_F(TextLayout, Code2SeparatesWordsAndAdvances4) {
  EXPECT_EQ(Run(Cat({Word(29, 0), {2}, Word(0, 4)})).n, 1);
  Lines l = Run(Cat({Word(29, 0), {2}, Word(0, 5)}));
  EXPECT_EQ(l.starts, (std::vector<int32_t>{0, 30}));
}

TEST_F(TextLayout, AWordWiderThanTheLineStaysAndTheNextWraps) {
  Lines l = Run(Cat({Word(30, 1), {' '}, Word(2, 0), {' '}, Word(40, 0)}));
  // 241 pixels at the line start stay; "AA" wraps; the 320-pixel word wraps
  // too and then stays whole on its own line.
  EXPECT_EQ(l.starts, (std::vector<int32_t>{0, 32, 35}));
  EXPECT_EQ(l.n, 3);
  Lines alone = Run(Word(40, 0));
  EXPECT_EQ(alone.n, 1);
}

TEST_F(TextLayout, LineAndPageCodesStartLinesWithTheirKinds) {
  Lines l = Run({'A', 10, 'B', 11, 'C', 12, 'D'});
  EXPECT_EQ(l.n, 4);
  EXPECT_EQ(l.starts, (std::vector<int32_t>{0, 2, 4, 6}));
  EXPECT_EQ(l.kinds, (std::vector<int32_t>{kQvTextPageNone, kQvTextPageNone, kQvTextPageWait, kQvTextPageEnd}));
  EXPECT_EQ(kQvTextPageWait, 2);
  EXPECT_EQ(kQvTextPageEnd, 1);
  // A code at the very end starts an empty last line.
  Lines end = Run({'A', 12});
  EXPECT_EQ(end.starts, (std::vector<int32_t>{0, 2}));
  EXPECT_EQ(end.kinds, (std::vector<int32_t>{0, 1}));
  // The pen starts again at 8 after a code 10.
  Lines pen = Run(Cat({Word(20, 0), {10}, Word(30, 0)}));
  EXPECT_EQ(pen.starts, (std::vector<int32_t>{0, 21}));
}

TEST_F(TextLayout, StopsAtTheCapacity) {
  Bytes text = {'A', 10, 'A', 10, 'A', 10, 'A', 10, 'A', 10, 'A'};
  EXPECT_EQ(Run(text, 16).n, 6);
  Lines l = Run(text, 4);
  EXPECT_EQ(l.n, 4);
  EXPECT_EQ(l.starts, (std::vector<int32_t>{0, 2, 4, 6}));
  EXPECT_EQ(Run(text, 1).n, 1);
  EXPECT_EQ(Run(text, 0).n, 0);
  EXPECT_EQ(Run(text, -2).n, 0);
}

TEST_F(TextLayout, WithoutFontOrTextOneLine) {
  QvTextFont none{};
  Lines l = Run({'A', 10, 'A'}, 4, &none);
  EXPECT_EQ(l.n, 1);
  EXPECT_EQ(l.starts, (std::vector<int32_t>{0}));
  EXPECT_EQ(l.kinds, (std::vector<int32_t>{0}));
  int32_t starts[2] = {-7, -7}, kinds[2] = {-7, -7};
  EXPECT_EQ(QvTextLayout(&font, nullptr, 5, starts, kinds, 2), 1);
  EXPECT_EQ(starts[0], 0);
  EXPECT_EQ(starts[1], -7);
  EXPECT_EQ(QvTextLayout(&font, nullptr, 5, nullptr, kinds, 2), 0);
}

TEST(TextCounts, IndentedLinesBeginWithABlankOrCode2) {
  const uint8_t text[] = {' ', 'A', 10, 2, 'B', 10, 'C', ' ', 11, ' ', 'D', 12, 'E', 12, 2};
  EXPECT_EQ(QvTextIndentedLines(text, 0, 15), 4);
  EXPECT_EQ(QvTextIndentedLines(text, 0, 14), 3);
  // The range's first line is the one it starts in.
  EXPECT_EQ(QvTextIndentedLines(text, 1, 15), 3);
  EXPECT_EQ(QvTextIndentedLines(text, 6, 9), 0);
  EXPECT_EQ(QvTextIndentedLines(text, 7, 9), 1);
  EXPECT_EQ(QvTextIndentedLines(text, 5, 5), 0);
  EXPECT_EQ(QvTextIndentedLines(nullptr, 0, 5), 0);
  EXPECT_EQ(QvTextIndentedLines(text, -1, 5), 0);
}

TEST(TextCounts, CharCountLeavesOutCodes2And10To12) {
  const uint8_t text[] = {'A', ' ', 'B', 2, 10, 'C', 11, 12, 160, 3};
  EXPECT_EQ(QvTextCharCount(text, 0, 10), 6);
  EXPECT_EQ(QvTextCharCount(text, 3, 8), 1);
  EXPECT_EQ(QvTextCharCount(text, 4, 4), 0);
  EXPECT_EQ(QvTextCharCount(text, 6, 2), 0);
  EXPECT_EQ(QvTextCharCount(nullptr, 0, 10), 0);
  EXPECT_EQ(QvTextCharCount(text, -1, 10), 0);
}

TEST(TextCodes, CodeToAsciiTableEdges) {
  struct Case {
    int32_t code;
    char ascii;
  } cases[] = {{159, ' '}, {160, 'A'}, {185, 'Z'}, {186, 'a'}, {211, 'z'}, {212, '0'}, {221, '9'},
               {222, '!'}, {223, '?'}, {224, '/'}, {225, '"'}, {226, '"'}, {227, ':'}, {228, '&'},
               {229, '('}, {230, ')'}, {231, '\''}, {232, '.'}, {233, ','}, {234, '='}, {235, '-'},
               {236, '+'}, {237, '%'}, {238, ' '}, {240, ' '}, {242, ' '}, {243, '#'}, {244, ' '},
               {255, ' '}, {65, ' '},  {0, ' '},   {-1, ' '},  {416, ' '}};
  for (const Case& c : cases) EXPECT_EQ(QvTextCodeToAscii(c.code), uint8_t(c.ascii)) << c.code;
}

TEST(TextCodes, CodeToAsciiIsTheGlyphIndexReversed) {
  for (int32_t code = 160; code <= 243; code++) {
    uint8_t a = QvTextCodeToAscii(code);
    if (a == ' ') continue;  // the signs without ASCII
    int32_t expect = code == 226 ? 225 - 160 : code - 160;  // both quotes read back as '"'
    EXPECT_EQ(QvTextGlyphIndex(a), expect) << code;
  }
}

}  // namespace
