#include "data/vram_sink.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

TEST(VramSink, PlainImageWrapsWordAddressesAt8000) {
  auto v = std::make_unique<QvVramPlain>();
  QvVramSink s = QvVramPlainSink(v.get());
  const uint8_t b[] = {1, 2, 3, 4};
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
  QvVramSinkInstall(nullptr);
  EXPECT_EQ(QvVramSinkCurrent()->user, QvVramPlainGet());
  QvVramSink empty{nullptr, &seen};
  QvVramSinkInstall(&empty);
  EXPECT_EQ(QvVramSinkCurrent()->user, QvVramPlainGet());
}

}  // namespace
