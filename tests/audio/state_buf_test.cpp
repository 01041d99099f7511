/*
 * Checks the buffer that turns a state into bytes and back. One description of the fields serves
 * both directions: the first argument of QvStateBufNew picks saving (1) or loading (0), and each
 * call then writes or reads at the position and moves it on. Nothing in the bytes names a field,
 * so both directions must make the same calls in the same order. Further tests cover short input,
 * growth and integers placed at a fixed offset.
 */
#include "audio/state_buf.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// While saving, position is the number of bytes written and size is the room allocated, so the
// copy stops at position.
std::vector<uint8_t> Bytes(const QvStateBuf* b) { return std::vector<uint8_t>(b->bytes, b->bytes + b->position); }

// One record of every kind, described once and run in both directions.
struct Mixed {
  uint8_t flag, flag2;
  uint8_t u8;
  int8_t s8;
  uint16_t u16;
  int16_t s16;
  uint32_t u32;
  int32_t s32;
  double f64;
  int64_t s64;
  uint8_t arr[3];
  uint16_t words[2];
};

// The order of these calls is the format. The calls taking a list of pointers need the closing
// nullptr to know where it ends, while the array calls take a count of elements: two words make
// four bytes.
void Describe(Mixed* m, QvStateBuf* b) {
  QvStateBufBools(b, &m->flag, &m->flag2, nullptr);
  QvStateBufBytes(b, &m->u8, nullptr);
  QvStateBufSignedBytes(b, &m->s8, nullptr);
  QvStateBufWords(b, &m->u16, nullptr);
  QvStateBufWordsAlt(b, &m->s16, nullptr);
  QvStateBufInts(b, &m->u32, nullptr);
  QvStateBufIntsAlt(b, &m->s32, nullptr);
  QvStateBufLongs(b, &m->f64, nullptr);
  QvStateBufLongsAlt(b, &m->s64, nullptr);
  QvStateBufByteArray(b, m->arr, 3);
  QvStateBufWordArray(b, m->words, 2);
}

TEST(StateBuf, WritesLittleEndianValuesWithoutTagsAndReadsThemBack) {
  Mixed m{2, 0, 0xAB, -2, 0x1234, -3, 0xDEADBEEF, -5, 1.5, -6, {7, 8, 9}, {0xA1B2, 0xC3D4}};
  QvStateBuf* save = QvStateBufNew(1, nullptr, 0);
  Describe(&m, save);
  // The negative values show two's complement at each width: -2 is FE, -3 is FD FF. The double is
  // stored as its 64-bit pattern, so 1.5, which is 0x3FF8000000000000, ends in F8 3F.
  const std::vector<uint8_t> want = {1, 0, 0xAB, 0xFE, 0x34, 0x12, 0xFD, 0xFF, 0xEF, 0xBE, 0xAD, 0xDE,
                                     0xFB, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F,
                                     0xFA, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 7, 8, 9,
                                     0xB2, 0xA1, 0xD4, 0xC3};
  EXPECT_EQ(Bytes(save), want);  // the flag 2 is saved as 1

  QvStateBuf* load = QvStateBufNew(0, save->bytes, save->position);
  Mixed back{};
  Describe(&back, load);
  EXPECT_EQ(back.flag, 1);
  EXPECT_EQ(back.u16, 0x1234);
  EXPECT_EQ(back.s16, -3);
  EXPECT_EQ(back.u32, 0xDEADBEEFu);
  EXPECT_EQ(back.f64, 1.5);
  EXPECT_EQ(back.s64, -6);
  EXPECT_EQ(back.words[1], 0xC3D4);
  // Saving the loaded record again also covers the fields not compared one by one above, such as
  // s8, s32 and arr.
  QvStateBuf* again = QvStateBufNew(1, nullptr, 0);
  Describe(&back, again);
  EXPECT_EQ(Bytes(again), want);
  QvStateBufFree(save);
  QvStateBufFree(load);
  QvStateBufFree(again);
}

TEST(StateBuf, AShortPayloadLoadsItsOwnBytesThenZeros) {
  const uint8_t bytes[] = {0x78, 0x56, 0x34};  // a 32-bit value one byte short
  QvStateBuf* b = QvStateBufNew(0, bytes, 3);
  uint32_t v = 0xFFFFFFFF;
  QvStateBufInts(b, &v, nullptr);
  EXPECT_EQ(v, 0x00345678u);
  // The position stops at the end of the payload and does not run on to 4, so later reads give
  // zeros too.
  EXPECT_EQ(b->position, 3);
  uint8_t past = 9;
  QvStateBufBytes(b, &past, nullptr);
  EXPECT_EQ(past, 0);
  QvStateBufFree(b);
}

TEST(StateBuf, LoadingKeepsAPrivateCopyOfTheBytes) {
  uint8_t bytes[] = {5};
  QvStateBuf* b = QvStateBufNew(0, bytes, 1);
  bytes[0] = 6;
  EXPECT_EQ(QvStateBufGetByte(b), 5);
  QvStateBufFree(b);
}

TEST(StateBuf, GrowsByDoublingPastItsFirstKilobyte) {
  QvStateBuf* b = QvStateBufNew(1, nullptr, 0);
  EXPECT_EQ(b->size, 1024);
  std::vector<uint8_t> ram(66264);
  for (size_t i = 0; i < ram.size(); i++) ram[i] = uint8_t(i * 7);
  QvStateBufByteArray(b, ram.data(), int32_t(ram.size()));
  EXPECT_EQ(b->position, 66264);
  // The room doubles from 1024 until the data fits: 65536 is still below 66264, so it ends at
  // 131072.
  EXPECT_EQ(b->size, 131072);
  EXPECT_EQ(0, memcmp(b->bytes, ram.data(), ram.size()));
  QvStateBufFree(b);
}

TEST(StateBuf, PutIntPadsToItsOffsetAndLeavesThePositionThere) {
  QvStateBuf* b = QvStateBufNew(1, nullptr, 0);
  uint8_t first = 0x11;
  QvStateBufBytes(b, &first, nullptr);
  // The offset is absolute. Position 1 is padded with zeros up to 6, the four bytes go to 6
  // through 9, and the position ends at 10.
  QvStateBufPutInt(b, 6, 0x04030201);
  EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{0x11, 0, 0, 0, 0, 0, 1, 2, 3, 4}));
  // A field reserved earlier is filled in without moving the position back.
  QvStateBufPutInt(b, 1, 0xA0B0C0D0);
  EXPECT_EQ(b->position, 10);
  EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{0x11, 0xD0, 0xC0, 0xB0, 0xA0, 0, 1, 2, 3, 4}));
  QvStateBufFree(b);
}

}  // namespace
