/*
 * Checks writes to video memory that go through a sink, a write function paired with a user
 * pointer. Addresses count 16-bit words while lengths count bytes, so word w lands at bytes 2w and
 * 2w + 1 of the 64 KB plain image. The first three tests work on images of their own; the last
 * uses the program-wide current sink and has to remove its own sink before it returns.
 */
#include "data/vram_sink.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

TEST(VramSink, PlainImageWrapsWordAddressesAt8000) {
  auto v = std::make_unique<QvVramPlain>();
  QvVramSink s = QvVramPlainSink(v.get());
  const uint8_t b[] = {1, 2, 3, 4};
  // Word 0x7FFF is bytes 0xFFFE and 0xFFFF; the next word, 0x8000, masks to word 0, so the values
  // 3 and 4 land at the start.
  QvVramSinkWrite(&s, 0x7FFF, b, 4);
  EXPECT_EQ(v->bytes[0xFFFE], 1);
  EXPECT_EQ(v->bytes[0xFFFF], 2);
  EXPECT_EQ(v->bytes[0], 3);
  EXPECT_EQ(v->bytes[1], 4);
  QvVramSinkWrite(&s, 0x8001, b, 2);  // the address itself wraps too
  EXPECT_EQ(v->bytes[2], 1);
  EXPECT_EQ(v->bytes[3], 2);
}

TEST(VramSink, PlainImageStoresWholeWordsOnly) {
  auto v = std::make_unique<QvVramPlain>();
  QvVramSink s = QvVramPlainSink(v.get());
  const uint8_t b[] = {9, 8, 7};
  QvVramSinkWrite(&s, 0x10, b, 3);
  EXPECT_EQ(v->bytes[0x20], 9);
  EXPECT_EQ(v->bytes[0x21], 8);
  EXPECT_EQ(v->bytes[0x22], 0);
  QvVramSinkWrite(&s, 0x10, b, 0);
  QvVramSinkWrite(&s, 0x10, b, -4);
  QvVramSinkWrite(nullptr, 0x10, b, 2);
  EXPECT_EQ(v->bytes[0x20], 9);
}

// The image a word at a time, as the console's port stores it.
void WordByWord(std::vector<uint8_t>& image, uint32_t word, const std::vector<uint8_t>& b, int32_t count) {
  for (int32_t k = 0; k < count / 2; k++) {
    const uint32_t at = 2 * ((word + uint32_t(k)) & 0x7FFF);
    image[at] = b[size_t(2 * k)];
    image[at + 1] = b[size_t(2 * k + 1)];
  }
}

TEST(VramSink, PlainImageStoresRunsAsTheWordsWouldOneByOne) {
  struct Case {
    uint32_t word;
    int32_t count;
  };
  // Inside, up to the end, across the wrap, odd, and longer than all of
  // video memory (the later words win).
  const Case cases[] = {{0x0100, 64}, {0x7FE0, 64}, {0x7FF0, 65}, {0x12345, 9}, {0x7000, 0x10000 + 0x2000}};
  for (const Case& c : cases) {
    std::vector<uint8_t> b(size_t(c.count) + 1);
    // The i >> 8 term keeps the pattern from repeating every 256 bytes: b[0] is 0 but b[256] is 1,
    // so data misplaced by 256 bytes shows.
    for (size_t i = 0; i < b.size(); i++) b[i] = uint8_t(i * 7 + (i >> 8));
    auto v = std::make_unique<QvVramPlain>();
    QvVramSink s = QvVramPlainSink(v.get());
    QvVramSinkWrite(&s, c.word, b.data(), c.count);
    std::vector<uint8_t> want(sizeof v->bytes, 0);
    WordByWord(want, c.word, b, c.count);
    EXPECT_EQ(0, memcmp(want.data(), v->bytes, want.size())) << std::hex << c.word << " " << c.count;
  }
}

struct Seen {
  uint32_t word = 0;
  int32_t count = 0;
};
void Remember(void* user, uint32_t word, const uint8_t*, int32_t count) {
  *static_cast<Seen*>(user) = {word, count};
}

TEST(VramSink, InstalledSinkReplacesThePlainImageUntilRemoved) {
  const uint8_t b[] = {5, 6};
  QvVramSinkWrite(QvVramSinkCurrent(), 0x4000, b, 2);
  EXPECT_EQ(QvVramPlainGet()->bytes[0x8000], 5);
  Seen seen;
  QvVramSink mine{Remember, &seen};
  QvVramSinkInstall(&mine);
  EXPECT_EQ(QvVramSinkCurrent()->user, &seen);
  QvVramSinkWrite(QvVramSinkCurrent(), 0x1234, b, 2);
  EXPECT_EQ(seen.word, 0x1234u);
  EXPECT_EQ(QvVramPlainGet()->bytes[0x2468], 0);
  // Removal has to come before the test ends, since the sink's user pointer refers to the local
  // seen.
  QvVramSinkInstall(nullptr);
  EXPECT_EQ(QvVramSinkCurrent()->user, QvVramPlainGet());
  // A sink without a write function counts as none installed, so the current sink is still the
  // plain image's.
  QvVramSink empty{nullptr, &seen};
  QvVramSinkInstall(&empty);
  EXPECT_EQ(QvVramSinkCurrent()->user, QvVramPlainGet());
}

}  // namespace
