/*
 * Checks the LZ decompressor, its cost function, the cache of ready-made results and the log of
 * cache misses. Format, bounds and round-trip tests feed packets, made by hand or by the test
 * compressor, straight to QvLzDecompress and QvLzCost and compare bytes and costs. The fixture
 * tests add state that the module keeps between calls: a container set as cache, a list of known
 * images and a log switch taken from the environment. That state must be reset between tests, and
 * the cache must be set or an image registered before the call under test.
 */
#include "data/lz.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "data/asset_container.h"
#include "platform/code_site.h"
#include "support/container_writer.h"
#include "support/lz_writer.h"
#include "support/own_function.h"
#include "support/synthetic_rom.h"
#include "support/temp_files.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Fixture for the tests that touch the module's lasting state. Plain TEST cases do without it
// because they neither set a cache nor register an image.
class LzTest : public ::testing::Test {
 protected:
  // The log switch is read once at the first miss, so without this reset a test could inherit the
  // choice of an earlier one in the same process.
  void SetUp() override { QvLzTestReset(); }
  // The reset comes first, so the cache set over container_ is dropped while the container is
  // still open.
  void TearDown() override {
    QvLzTestReset();
    QvAssetClose(&container_);
  }
  // Opens a container of kind-36 entries and makes it the cache over main.
  void CacheSet(const QvTestContainer& c, const uint8_t* main) {
    // The bytes go into a malloc block that is not freed here: once adopted it belongs to the
    // container, which TearDown closes.
    Bytes file = QvTestContainerBytes(c);
    uint8_t* image = static_cast<uint8_t*>(malloc(file.size()));
    memcpy(image, file.data(), file.size());
    ASSERT_EQ(QvAssetAdopt(&container_, image, int32_t(file.size())), 1);
    QvLzCacheSet(&container_, main);
  }
  // Zero-initialised, so TearDown can also close it after a test that never opened a container.
  QvAssetContainer container_{};
};

// Decompresses into a buffer of exactly cap bytes (so that the sanitizer sees
// any write past it); the bytes written, or a failure.
struct Out {
  // 0 stands for a failed packet as well as for a packet with empty output, so a test that must
  // tell them apart needs another check, such as a cost above 0.
  int32_t n;
  Bytes bytes;
};
Out Decompress(const Bytes& src, int32_t cap, int32_t off = 0) {
  // At least one byte is requested, since malloc(0) may return null and a null destination is a
  // failure of its own.
  uint8_t* dst = static_cast<uint8_t*>(malloc(size_t(cap > 0 ? cap : 1)));
  int32_t n = QvLzDecompress(src.data(), int32_t(src.size()), dst, cap, off);
  // The bytes are copied out before the free. On 0 the vector is empty, so comparing bytes with an
  // expected non-empty output also catches a failure.
  Out o{n, Bytes(dst, dst + (n > 0 ? n : 0))};
  free(dst);
  return o;
}

// The standard fixes the output of mt19937, so the same size, kind and seed give the same bytes on
// each platform and a failure can be repeated.
Bytes Pattern(size_t n, int kind, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (size_t i = 0; i < n; i++) {
    switch (kind) {
      case 0: b[i] = uint8_t(rng()); break;                            // noise
      case 1: b[i] = 0; break;                                         // one long run
      // The text is 25 characters long with its final space, so it repeats without a break and
      // offers references at distance 25.
      case 2: b[i] = uint8_t("the lantern and the lamp "[i % 25]); break;  // text
      // About a quarter of the bytes are noise. The others form steps of 37 equal bytes: indexes 0
      // to 36 hold 0, 37 to 73 hold 1. This mixes literals with short runs.
      default: b[i] = (rng() % 4 == 0) ? uint8_t(rng()) : uint8_t(i / 37); break;  // mixed
    }
  }
  return b;
}

// ---------------------------------------------------------------------------
// The format, from hand-made packets.

TEST(LzFormat, EmptyPacketGivesZeroBytesAndTheEndCost) {
  Bytes p = QvTestLzEmptyPacket();
  // The 0xEE filler makes a stray write visible, as the return value of 0 alone would not.
  uint8_t dst[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  EXPECT_EQ(QvLzDecompress(p.data(), int32_t(p.size()), dst, 4, 0), 0);
  EXPECT_EQ(dst[0], 0xEE);
  // 1030 is the start cost of long mode in variant 0, and 124 is the cost of the end.
  EXPECT_EQ(QvLzCost(p.data(), int32_t(p.size()), 0, 0), 1030 + 124);
}

// The mode comes from the packet and the variant from the caller. Variant 1 costs 12 more than
// variant 0 in long mode (1042 against 1030) but 24 less in short mode (1030 against 1054). Later
// tests rely on both differences.
TEST(LzFormat, StartCostDependsOnModeAndVariant) {
  struct Case {
    bool short_mode;
    int variant;
    int64_t start;
  } cases[] = {{false, 0, 1030}, {false, 1, 1042}, {true, 0, 1054}, {true, 1, 1030}};
  for (const Case& c : cases) {
    Bytes p = QvTestLzEmptyPacket(c.short_mode);
    EXPECT_EQ(QvLzCost(p.data(), int32_t(p.size()), 0, c.variant), c.start + 124)
        << "short " << c.short_mode << " variant " << c.variant;
  }
}

// An empty first segment whose end byte selects long mode and 3 flags, the next
// segment end at 10, control $02: literal, reference (distance 1, length 3),
// literal, then the end.
const Bytes kElevenBytes = {0x00, 0x00, 0x03, 0x0A, 0x00, 0x02, 0x41, 0x01, 0x00, 0x42, 0x00};

// The control bits are taken from the lowest up, so $02 means literal, reference, literal. The
// cost adds up as 1030 for the start, 302 for the step to the next segment, 126 + 84 for the
// control byte, 96 for a literal at the first flag, 80 + 680 for the reference of length 3, 80 +
// 114 for the later literal and 124 for the end: 2716.
TEST(LzFormat, ElevenBytePacketDecodesAndCosts) {
  Out o = Decompress(kElevenBytes, 16);
  EXPECT_EQ(o.bytes, (Bytes{0x41, 0x41, 0x41, 0x41, 0x42}));
  EXPECT_EQ(QvLzCost(kElevenBytes.data(), 11, 0, 0), 2716);
  EXPECT_EQ(QvLzCost(kElevenBytes.data(), 11, 0, 1), 2716 + 12);
}

// Segment ends count from the start of the packet and not from the image: the stored end 10 means
// index 210 here. The 0x5A bytes around the packet would spoil the output if the base were wrong.
TEST(LzFormat, PacketIsReadAtItsOffsetInsideALargerImage) {
  Bytes image(300, 0x5A);
  std::copy(kElevenBytes.begin(), kElevenBytes.end(), image.begin() + 200);
  Out o = Decompress(image, 16, 200);
  EXPECT_EQ(o.bytes, (Bytes{0x41, 0x41, 0x41, 0x41, 0x42}));
  EXPECT_EQ(QvLzCost(image.data(), 300, 200, 0), 2716);
}

// In short mode the top five bits of the high byte hold the length less 3, and the other eleven
// bits the distance. $F8 $01 gives 31 + 3 = 34 and distance 1, so one literal and 34 copies make
// 35 bytes.
TEST(LzFormat, ShortModeReferenceCopies34BytesFromOneBack) {
  // End byte $C2: short mode, 2 flags; control $02: literal $78, reference
  // lo $01 hi $F8 (distance 1, length 31 + 3).
  const Bytes p = {0x00, 0x00, 0xC2, 0x09, 0x00, 0x02, 0x78, 0x01, 0xF8, 0x00};
  Out o = Decompress(p, 64);
  EXPECT_EQ(o.bytes, Bytes(35, 0x78));
}

// Long mode gives four bits to the length and twelve to the distance. $F8 $01 is then length 18 at
// distance 2049 with one byte written, which fails. $F0 $01 keeps the length and has distance 1,
// so 1 + 18 = 19 bytes come out.
TEST(LzFormat, SameBitsInLongModeGiveTheLongModeFields) {
  // As above with end byte $02: distance $801 exceeds what was written.
  const Bytes p = {0x00, 0x00, 0x02, 0x09, 0x00, 0x02, 0x78, 0x01, 0xF8, 0x00};
  EXPECT_EQ(Decompress(p, 64).n, 0);
  // hi $F0 lo $01: distance 1, length 15 + 3.
  const Bytes q = {0x00, 0x00, 0x02, 0x09, 0x00, 0x02, 0x78, 0x01, 0xF0, 0x00};
  EXPECT_EQ(Decompress(q, 64).bytes, Bytes(19, 0x78));
}

// By index: the zero control byte is at 5, its literals at 6 to 13, control $01 at 14, the
// reference at 15 and 16, 'x' and 'y' at 17 and 18. The walk then stands exactly on the end byte
// at 19. Distance 8 reaches back to 'a', so the reference adds "abc".
TEST(LzFormat, ZeroControlByteKeepsTheSegmentFlagCount) {
  // Segment end count 3; a zero control byte gives 8 literals; the next
  // control byte $01 is read with 3 flags: reference (distance 8, length 3),
  // literal 'x', literal 'y'. With 8 flags it would read past the end byte.
  const Bytes p = {0x00, 0x00, 0x03, 0x13, 0x00, 0x00, 'a', 'b', 'c', 'd', 'e',
                   'f',  'g',  'h',  0x01, 0x08, 0x00, 'x', 'y', 0x00};
  Out o = Decompress(p, 64);
  EXPECT_EQ(std::string(o.bytes.begin(), o.bytes.end()), "abcdefghabcxy");
}

// $80 sets just the eighth flag. Its reference goes back 7 bytes to 'a' and copies "abc"; a
// control byte has no bits left for flags 9 and 10, which therefore take 'h' and 'i' as they are.
TEST(LzFormat, FlagsPastTheEighthAreLiterals) {
  // Segment end count 10; control $80: seven literals, a reference (distance
  // 7, length 3), then flags 8 and 9 as literals.
  const Bytes p = {0x00, 0x00, 0x0A, 0x11, 0x00, 0x80, 'a', 'b', 'c', 'd',
                   'e',  'f',  'g',  0x07, 0x00, 'h', 'i', 0x00};
  Out o = Decompress(p, 64);
  EXPECT_EQ(std::string(o.bytes.begin(), o.bytes.end()), "abcdefgabchi");
}

// The end byte of the first segment sits at L + 2 = 11, and its mode already sets the start cost.
// So 1054 is charged although the eight literals come before that byte in the packet.
TEST(LzFormat, FirstSegmentWithItemsAndAShortModeCost) {
  // L = 9: a zero control byte and 8 literals; the first segment end $C2
  // (short mode, 2 flags), the next end at 19; control $03: two references,
  // (distance 8, length 3) and (distance 1, length 34).
  const Bytes p = {0x09, 0x00, 0x00, 1,    2,    3,    4, 5, 6, 7,
                   8,    0xC2, 0x13, 0x00, 0x03, 0x08, 0x00, 0x01, 0xF8, 0x00};
  Out o = Decompress(p, 64);
  Bytes want = {1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3};
  // The first reference ends in 3, and distance 1 repeats that byte 34 times, giving 11 + 34 = 45
  // bytes.
  want.insert(want.end(), 34, 3);
  EXPECT_EQ(o.bytes, want);
  // In order: start in short mode, the zero control byte with its eight literals, the step to the
  // next segment, the control byte, a reference of length 3 at the first flag, a later reference
  // of length 34 with 46 for each of the 31 bytes beyond 3, and the end. The sum is 5238. Variant
  // 1 changes just the start, from 1054 to 1030.
  const int64_t v0 = 1054 + 706 + 302 + (126 + 84) + 668 + (80 + 668 + 46 * 31) + 124;
  EXPECT_EQ(QvLzCost(p.data(), int32_t(p.size()), 0, 0), v0);
  EXPECT_EQ(QvLzCost(p.data(), int32_t(p.size()), 0, 1), v0 - 24);
}

// The copy must run forward byte by byte, since the source includes bytes that the same reference
// has just written. Copying the range as one block would take bytes not yet produced.
TEST(LzFormat, OverlappingReferenceRepeatsBytes) {
  Bytes p = QvTestLzOverlapPacket();
  EXPECT_EQ(Decompress(p, 64).bytes, Bytes(19, 'A'));
}

TEST(LzFormat, ReferenceBeyondWhatWasWrittenFailsThePacket) {
  Bytes p = QvTestLzRefBeforeStart();
  EXPECT_EQ(Decompress(p, 64).n, 0);
  // With two bytes written, distance 3 points one byte before the output and distance 2 is the
  // furthest that is valid. The valid one copies 1, 2 and then the 1 it has just written.
  const QvTestLzItem items[] = {QvTestLzLit(1), QvTestLzLit(2), QvTestLzRef(3, 3)};
  EXPECT_EQ(Decompress(QvTestLzEncode(items), 64).n, 0);
  const QvTestLzItem ok[] = {QvTestLzLit(1), QvTestLzLit(2), QvTestLzRef(2, 3)};
  EXPECT_EQ(Decompress(QvTestLzEncode(ok), 64).bytes, (Bytes{1, 2, 1, 2, 1}));
}

TEST(LzFormat, EndIsReachedOnlyThroughASegmentEnd) {
  // The first segment end lies past the items, so the decoder never meets it
  // and runs out of source.
  const Bytes p = {0x20, 0x00, 0x00, 1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(Decompress(p, 64).n, 0);
}

TEST(LzFormat, ControlByteStraddlingTheSegmentEndFailsTheCost) {
  // A zero control byte carries the walk from 5 to 14, past the segment end at 7.
  const Bytes p = {0x00, 0x00, 0x08, 0x07, 0x00, 0x00, 1, 0x00, 3, 4, 5, 6, 7, 8, 0x00};
  EXPECT_EQ(QvLzCost(p.data(), int32_t(p.size()), 0, 0), 0);
}

// ---------------------------------------------------------------------------
// Bounds: nothing is read or written outside the buffers, whatever the packet.

TEST(LzBounds, EveryCapacityBelowTheOutputFailsWithoutWritingPastIt) {
  Bytes data = Pattern(300, 3, 7);
  Bytes p = QvTestLzCompress(data);
  ASSERT_FALSE(p.empty());
  for (int32_t cap = 0; cap < 300; cap++) {
    // Sixteen filler bytes follow the stated capacity. Just these are checked: bytes below the
    // capacity may have been written before the packet failed.
    Bytes dst(size_t(cap) + 16, 0xEE);
    int32_t n = QvLzDecompress(p.data(), int32_t(p.size()), dst.data(), cap, 0);
    ASSERT_EQ(n, 0) << "capacity " << cap;
    for (size_t k = size_t(cap); k < dst.size(); k++) ASSERT_EQ(dst[k], 0xEE) << "capacity " << cap;
  }
  EXPECT_EQ(Decompress(p, 300).bytes, data);
}

TEST(LzBounds, EveryTruncatedSourceFailsDecodeAndCost) {
  Bytes data = Pattern(200, 3, 11);
  QvTestLzOptions opt;
  // Two groups per segment spread segment ends through the packet, so the cuts also fall on end
  // bytes and on the end positions after them.
  opt.groups_per_segment = 2;
  Bytes p = QvTestLzCompress(data, opt);
  ASSERT_FALSE(p.empty());
  for (size_t len = 0; len < p.size(); len++) {
    // A heap copy of exactly len bytes: a read past it is an overrun.
    Bytes cut(p.begin(), p.begin() + long(len));
    // For length 0 one byte is still requested, so that src is not null and the call fails on the
    // length rather than on a null pointer.
    uint8_t* src = static_cast<uint8_t*>(malloc(len ? len : 1));
    if (len) memcpy(src, cut.data(), len);
    // 256 bytes leave ample room for the 200 of output, so the capacity cannot be what makes a cut
    // packet fail.
    Bytes dst(256);
    EXPECT_EQ(QvLzDecompress(src, int32_t(len), dst.data(), 256, 0), 0) << "length " << len;
    EXPECT_EQ(QvLzCost(src, int32_t(len), 0, 0), 0) << "length " << len;
    free(src);
  }
  EXPECT_EQ(Decompress(p, 256).bytes, data);
}

// Offset 11 is the first one outside the 11 bytes. INT32_MAX shows that the range check must hold
// without adding to the offset in 32 bits, where the sum would overflow. Variants other than 0 and
// 1 give cost 0.
TEST(LzBounds, BadArgumentsGiveZero) {
  uint8_t dst[64];
  const uint8_t* s = kElevenBytes.data();
  EXPECT_EQ(QvLzDecompress(nullptr, 11, dst, 64, 0), 0);
  EXPECT_EQ(QvLzDecompress(s, 11, nullptr, 64, 0), 0);
  EXPECT_EQ(QvLzDecompress(s, 11, dst, -1, 0), 0);
  EXPECT_EQ(QvLzDecompress(s, 11, dst, 64, -1), 0);
  EXPECT_EQ(QvLzDecompress(s, 11, dst, 64, 11), 0);
  EXPECT_EQ(QvLzDecompress(s, 11, dst, 64, INT32_MAX), 0);
  EXPECT_EQ(QvLzDecompress(s, -5, dst, 64, 0), 0);
  EXPECT_EQ(QvLzCost(nullptr, 11, 0, 0), 0);
  EXPECT_EQ(QvLzCost(s, 11, -1, 0), 0);
  EXPECT_EQ(QvLzCost(s, 11, INT32_MAX, 0), 0);
  EXPECT_EQ(QvLzCost(s, 11, 0, 2), 0);
}

TEST(LzBounds, DecompressAtTakesOneBankOfDestination) {
  // 65,536 bytes out fit; one more byte does not.
  Bytes data(65536, 0x11);
  Bytes p = QvTestLzCompress(data, QvTestLzOptions{true});
  ASSERT_FALSE(p.empty());
  // QvLzDecompressAt is told neither the image length nor the capacity, so the test supplies a
  // full image of 4 MiB and a destination of exactly 65,536 bytes.
  Bytes rom(4194304, 0);
  std::copy(p.begin(), p.end(), rom.begin() + 0x1000);
  Bytes dst(65536);
  EXPECT_EQ(QvLzDecompressAt(rom.data(), dst.data(), 0x1000), 65536);
  EXPECT_EQ(dst, data);
  data.push_back(0x11);
  p = QvTestLzCompress(data, QvTestLzOptions{true});
  // The longer packet replaces the first at the same offset. dst has no spare byte, so writing
  // byte 65,537 would be an overrun.
  std::copy(p.begin(), p.end(), rom.begin() + 0x1000);
  EXPECT_EQ(QvLzDecompressAt(rom.data(), dst.data(), 0x1000), 0);
}

// ---------------------------------------------------------------------------
// Round trips through the test compressor.

TEST(LzRoundTrip, DataKindsSizesAndLayouts) {
  // A control byte covers eight items, so the small sizes lie on both sides of 8 and 16, where a
  // last group is partly filled, just full or just begun.
  const size_t sizes[] = {0, 1, 2, 7, 8, 9, 15, 16, 17, 100, 4096, 20000};
  // Layout 0 keeps the compressor's defaults; the others vary the mode, the length of the segments
  // and that of the first segment.
  QvTestLzOptions layouts[5];
  layouts[1].short_mode = true;
  layouts[2].groups_per_segment = 1;
  layouts[3].short_mode = true;
  layouts[3].groups_per_segment = 3;
  layouts[4].first_segment_groups = 5;
  for (int kind = 0; kind < 4; kind++) {
    for (size_t n : sizes) {
      for (int l = 0; l < 5; l++) {
        // kind is below 4, so n * 4 + kind gives each pair of size and kind its own seed.
        Bytes data = Pattern(n, kind, uint32_t(n * 4 + kind));
        Bytes p = QvTestLzCompress(data, layouts[l]);
        ASSERT_FALSE(p.empty()) << "kind " << kind << " size " << n << " layout " << l;
        // The spare byte lets an output that is one too long show up as n + 1 instead of as a
        // capacity failure.
        Out o = Decompress(p, int32_t(n) + 1);
        ASSERT_EQ(o.n, int32_t(n)) << "kind " << kind << " size " << n << " layout " << l;
        ASSERT_EQ(o.bytes, data) << "kind " << kind << " size " << n << " layout " << l;
        // For size 0 the decoded length is 0 whether or not the packet is valid; the positive cost
        // shows that it was walked to its end.
        ASSERT_GT(QvLzCost(p.data(), int32_t(p.size()), 0, 0), 0);
      }
    }
  }
}

TEST(LzRoundTrip, ExactCapacitySucceeds) {
  Bytes data = Pattern(5000, 2, 3);
  Bytes p = QvTestLzCompress(data);
  EXPECT_EQ(Decompress(p, 5000).bytes, data);
  // One byte short fails the whole packet with 0; the caller does not get the length of a partial
  // result.
  EXPECT_EQ(Decompress(p, 4999).n, 0);
}

TEST(LzRoundTrip, CostGrowsWithEachItemAsTheRoutineSpendsIt) {
  // Eight literals as a zero control byte: 706; as a control byte with one
  // reference: 126 + 84 + first-flag and later-flag terms.
  const QvTestLzItem lits[] = {QvTestLzLit(1), QvTestLzLit(2), QvTestLzLit(3), QvTestLzLit(4),
                               QvTestLzLit(5), QvTestLzLit(6), QvTestLzLit(7), QvTestLzLit(8)};
  Bytes p = QvTestLzEncode(lits);
  EXPECT_EQ(QvLzCost(p.data(), int32_t(p.size()), 0, 0), 1030 + 302 + 706 + 124);
  const QvTestLzItem mixed[] = {QvTestLzLit(1), QvTestLzLit(2), QvTestLzLit(3), QvTestLzRef(3, 5),
                                QvTestLzLit(5), QvTestLzLit(6), QvTestLzLit(7), QvTestLzLit(8)};
  p = QvTestLzEncode(mixed);
  // The first literal costs 96 and each later one 80 + 114. The reference has length 5, so it
  // costs 80 + 680 and 46 for each of its 2 bytes beyond 3. The group comes to 2322 and the packet
  // to 3778.
  const int64_t group = 126 + 84 + 96 + 2 * (80 + 114) + (80 + 680 + 46 * 2) + 4 * (80 + 114);
  EXPECT_EQ(QvLzCost(p.data(), int32_t(p.size()), 0, 0), 1030 + 302 + group + 124);
}

// ---------------------------------------------------------------------------
// The container's pre-decompressed packets.

TEST_F(LzTest, CachedPacketIsServedFirstForTheMainImage) {
  // A real packet lies at 0x100, and the cached entry for that offset holds other bytes and
  // invented costs. The results therefore show which source answered.
  Bytes image(2048, 0);
  std::copy(kElevenBytes.begin(), kElevenBytes.end(), image.begin() + 0x100);
  QvTestContainer c;
  const Bytes cached = {9, 8, 7};
  QvTestContainerAdd(c, kQvAssetLzPacket, 0x100, QvTestLzCacheEntry(cached, 555, 777));
  CacheSet(c, image.data());
  Out o = Decompress(image, 16, 0x100);
  EXPECT_EQ(o.bytes, cached);
  EXPECT_EQ(QvLzCost(image.data(), 2048, 0x100, 0), 555);
  EXPECT_EQ(QvLzCost(image.data(), 2048, 0x100, 1), 777);
  // Another offset is not cached: decoded from the image.
  std::copy(kElevenBytes.begin(), kElevenBytes.end(), image.begin() + 0x200);
  EXPECT_EQ(Decompress(image, 16, 0x200).n, 5);
  EXPECT_EQ(QvLzCost(image.data(), 2048, 0x200, 0), 2716);
}

// A miss would be noticed: zeros at offset 40 read as an empty first segment followed by the end,
// which gives 0 bytes and not 4.
TEST_F(LzTest, CachedPacketNeedsNoSourceBytes) {
  // The ROM-free runtime: the image is zero and the packet is only in the cache.
  Bytes image(64, 0);
  QvTestContainer c;
  const Bytes cached = {1, 2, 3, 4};
  QvTestContainerAdd(c, kQvAssetLzPacket, 40, QvTestLzCacheEntry(cached, 1, 2));
  CacheSet(c, image.data());
  EXPECT_EQ(Decompress(image, 4, 40).bytes, cached);
}

// The three buffers hold the same bytes, so the answer depends on the pointer alone. An
// unregistered copy must be decoded, since the cache knows only offsets and a foreign buffer may
// hold something else there.
TEST_F(LzTest, CacheServesRegisteredImagesButNotOtherBuffers) {
  Bytes main(256, 0), verified(256, 0), other(256, 0);
  for (Bytes* b : {&main, &verified, &other}) std::copy(kElevenBytes.begin(), kElevenBytes.end(), b->begin());
  QvTestContainer c;
  QvTestContainerAdd(c, kQvAssetLzPacket, 0, QvTestLzCacheEntry(Bytes{0xAB}, 5, 6));
  CacheSet(c, main.data());
  QvLzImageRegister(verified.data());
  EXPECT_EQ(Decompress(main, 16).bytes, Bytes{0xAB});
  EXPECT_EQ(Decompress(verified, 16).bytes, Bytes{0xAB});
  EXPECT_EQ(Decompress(other, 16).bytes, (Bytes{0x41, 0x41, 0x41, 0x41, 0x42}));
  EXPECT_EQ(QvLzCost(other.data(), 256, 0, 0), 2716);
}

// A null container still makes the image known but leaves nothing to serve. QvLzCacheFind also
// accepts null for the results the caller does not want.
TEST_F(LzTest, WithoutAContainerNothingIsServed) {
  Bytes image(256, 0);
  std::copy(kElevenBytes.begin(), kElevenBytes.end(), image.begin());
  QvLzCacheSet(nullptr, image.data());
  EXPECT_EQ(Decompress(image, 16).n, 5);
  EXPECT_EQ(QvLzCacheFind(0, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(LzTest, EntryOfTheWrongSizeIsIgnored) {
  Bytes image(256, 0);
  std::copy(kElevenBytes.begin(), kElevenBytes.end(), image.begin());
  // An entry is a 12-byte header, holding the length and two costs, followed by the data, here 12
  // + 3 = 15 bytes. The size must match the stored length exactly: 14 and 16 are refused, 11
  // cannot hold the header, and changing e[3] leaves 15 bytes but makes the length disagree.
  Bytes entry = QvTestLzCacheEntry(Bytes{1, 2, 3}, 5, 6);
  struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"N + 11", Bytes(entry.begin(), entry.end() - 1)},
      {"N + 13", [&] { Bytes e = entry; e.push_back(0); return e; }()},
      {"11 bytes", Bytes(entry.begin(), entry.begin() + 11)},
      {"length past the entry", [&] { Bytes e = entry; e[3] = 0x80; return e; }()},
  };
  for (const Case& k : cases) {
    // Each case starts with no cache and a closed container, in the same order as TearDown,
    // because CacheSet opens container_ anew.
    QvLzTestReset();
    QvAssetClose(&container_);
    QvTestContainer c;
    QvTestContainerAdd(c, kQvAssetLzPacket, 0, k.bytes);
    CacheSet(c, image.data());
    EXPECT_EQ(QvLzCacheFind(0, nullptr, nullptr, nullptr), nullptr) << k.name;
    // A refused entry counts as a miss and not as an error, so the packet is decoded from the
    // image as usual.
    EXPECT_EQ(Decompress(image, 16).n, 5) << k.name;
    EXPECT_EQ(QvLzCost(image.data(), 256, 0, 0), 2716) << k.name;
  }
}

// The length is compared with the capacity before copying, so even the 4096 bytes that would fit
// stay untouched. A capacity of exactly 5000 is enough.
TEST_F(LzTest, CachedPacketLongerThanTheCapacityGivesZeroAndWritesNothing) {
  Bytes image(64, 0);
  QvTestContainer c;
  QvTestContainerAdd(c, kQvAssetLzPacket, 0, QvTestLzCacheEntry(Bytes(5000, 0x33), 0, 0));
  CacheSet(c, image.data());
  Bytes dst(4096, 0xEE);
  EXPECT_EQ(QvLzDecompress(image.data(), 64, dst.data(), 4096, 0), 0);
  EXPECT_EQ(dst, Bytes(4096, 0xEE));
  Bytes big(5000);
  EXPECT_EQ(QvLzDecompress(image.data(), 64, big.data(), 5000, 0), 5000);
  EXPECT_EQ(big, Bytes(5000, 0x33));
}

TEST_F(LzTest, CacheFindGivesLengthAndBothCosts) {
  Bytes image(16, 0);
  QvTestContainer c;
  // The offset lies far outside the 16-byte image: the lookup goes by offset and needs no image.
  // The costs differ in each byte, so swapped fields or a wrong byte order would show, and the
  // second needs all 32 unsigned bits.
  QvTestContainerAdd(c, kQvAssetLzPacket, 0x2F0000, QvTestLzCacheEntry(Bytes{4, 5, 6, 7}, 0x01020304, 0xA0B0C0D0));
  CacheSet(c, image.data());
  int32_t len = -1;
  uint32_t c0 = 0, c1 = 0;
  const uint8_t* p = QvLzCacheFind(0x2F0000, &len, &c0, &c1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(len, 4);
  EXPECT_EQ(c0, 0x01020304u);
  EXPECT_EQ(c1, 0xA0B0C0D0u);
  EXPECT_EQ(Bytes(p, p + 4), (Bytes{4, 5, 6, 7}));
  // A miss also clears the results, so values from the earlier hit cannot be taken for an answer.
  EXPECT_EQ(QvLzCacheFind(-1, &len, &c0, &c1), nullptr);
  EXPECT_EQ(len, 0);
  EXPECT_EQ(c0, 0u);
}

// The main image has its own place, set by QvLzCacheSet, and three slots take the others. If the
// second registration of b[1] used a slot, b[3] would find none left. Registering b[4] when the
// slots are full changes nothing.
TEST_F(LzTest, ImageRegistryHoldsTheMainImageAndThreeMore) {
  Bytes b[6];
  // The vectors need contents so that data() gives six different, non-null addresses.
  for (Bytes& x : b) x.resize(8);
  EXPECT_EQ(QvLzImageKnown(nullptr), 0);
  QvLzCacheSet(nullptr, b[0].data());
  EXPECT_EQ(QvLzImageKnown(b[0].data()), 1);
  QvLzImageRegister(b[1].data());
  QvLzImageRegister(b[1].data());  // already there: takes no slot
  QvLzImageRegister(b[2].data());
  QvLzImageRegister(b[3].data());
  QvLzImageRegister(b[4].data());  // the slots are full
  for (int k = 0; k < 4; k++) EXPECT_EQ(QvLzImageKnown(b[k].data()), 1) << k;
  EXPECT_EQ(QvLzImageKnown(b[4].data()), 0);
  EXPECT_EQ(QvLzImageKnown(b[5].data()), 0);
  QvLzImageRegister(nullptr);
  EXPECT_EQ(QvLzImageKnown(nullptr), 0);
}

// ---------------------------------------------------------------------------
// The miss log.

std::string ReadText(const std::string& path) {
  Bytes b = QvTestReadFile(path);
  return std::string(b.begin(), b.end());
}

// Counts line ends, so a last line without its newline is not counted.
int CountLines(const std::string& s) { return int(std::count(s.begin(), s.end(), '\n')); }

// Volatile forces the compiler to keep these stores after the call.
volatile int32_t lzResult;
// Differing tags keep the two bodies from being identical; a linker may merge identical functions
// into one address.
volatile uint8_t lzSiteTag;

// Two calling sites of the decompressor: every call of one of them decompresses
// from its one site, and their bodies differ. The store after the call keeps
// it from becoming a jump, whose return address would be the test's.
QV_TEST_OWN_FUNCTION int32_t DecompressAtSiteA(const uint8_t* src, int32_t len, uint8_t* dst, int32_t off) {
  lzResult = QvLzDecompress(src, len, dst, 16, off);
  lzSiteTag = 'A';
  return lzResult;
}
QV_TEST_OWN_FUNCTION int32_t DecompressAtSiteB(const uint8_t* src, int32_t len, uint8_t* dst, int32_t off) {
  lzResult = QvLzDecompress(src, len, dst, 16, off);
  lzSiteTag = 'B';
  return lzResult;
}

// A logged caller (its code offset) inside fn.
bool CallerInside(unsigned long long caller, int32_t (*fn)(const uint8_t*, int32_t, uint8_t*, int32_t)) {
  uint64_t start = QvCodeOffset(reinterpret_cast<const void*>(fn));
  // The logged address is where the call returns to, which lies after the call and so strictly
  // past the start. 512 bytes is an assumed upper limit for these small functions, not their
  // measured size.
  return caller > start && caller < start + 512;
}

TEST_F(LzTest, MissLogListsEachPacketOncePerCallingSite) {
  QvTestDir dir;
  const std::string path = dir.File("lzmiss.txt");
  QvTestEnv env("QV_LZ_MISSLOG", path.c_str());
  QvTestRom rom = QvTestRomMake();
  QvTestRomPutBlock(rom, 0x2A0000, kElevenBytes);
  QvTestRomPutBlock(rom, 0x2A1000, kElevenBytes);
  // Without a container each call is a miss, and naming the ROM as main image keeps "-other-image"
  // out of the kinds.
  QvLzCacheSet(nullptr, rom.data());
  const int32_t len = int32_t(rom.size());
  uint8_t dst[16];
  // Three misses of one packet from one site leave a single line; a new offset, a new site or a
  // cost call each add one more.
  for (int k = 0; k < 3; k++) EXPECT_EQ(DecompressAtSiteA(rom.data(), len, dst, 0x2A0000), 5);
  EXPECT_EQ(CountLines(ReadText(path)), 1);
  EXPECT_EQ(DecompressAtSiteA(rom.data(), len, dst, 0x2A1000), 5);  // another packet
  EXPECT_EQ(DecompressAtSiteB(rom.data(), len, dst, 0x2A0000), 5);  // another site
  EXPECT_EQ(QvLzCost(rom.data(), len, 0x2A0000, 0), 2716);
  const std::string text = ReadText(path);
  ASSERT_EQ(CountLines(text), 4) << text;
  // Each line: six hex digits of the offset, the caller's code offset in hex,
  // the kind and the program's base name.
  std::vector<std::string> offsets, kinds;
  std::vector<unsigned long long> callers;
  size_t at = 0;
  while (at < text.size()) {
    size_t nl = text.find('\n', at);
    const std::string one = text.substr(at, nl - at);
    char off[16] = {}, caller[32] = {}, kind[32] = {}, base[64] = {};
    // Each width is one less than its buffer, which leaves room for the terminating zero.
    ASSERT_EQ(sscanf(one.c_str(), "%15s %31s %31s %63s", off, caller, kind, base), 4) << one;
    EXPECT_EQ(strlen(off), 6u) << one;
    EXPECT_EQ(strspn(off, "0123456789ABCDEF"), strlen(off)) << one;
    EXPECT_EQ(strspn(caller, "0123456789ABCDEF"), strlen(caller)) << one;
    EXPECT_STREQ(base, "qv_data_tests") << one;
    offsets.push_back(off);
    kinds.push_back(kind);
    callers.push_back(strtoull(caller, nullptr, 16));
    at = nl + 1;
  }
  EXPECT_EQ(offsets, (std::vector<std::string>{"2A0000", "2A1000", "2A0000", "2A0000"}));
  EXPECT_EQ(kinds, (std::vector<std::string>{"decompress", "decompress", "decompress", "cost"}));
  EXPECT_TRUE(CallerInside(callers[0], DecompressAtSiteA)) << std::hex << callers[0];
  // The site does not depend on the packet, so both lines from site A carry the same code offset.
  // The caller of the cost line is this test itself and is not compared.
  EXPECT_EQ(callers[1], callers[0]);
  EXPECT_TRUE(CallerInside(callers[2], DecompressAtSiteB)) << std::hex << callers[2];
}

// The ROM is not registered here, so its misses are logged with "-other-image" added to the kind.
TEST_F(LzTest, MissLogNamesAnUnknownImageAndSkipsSmallBuffers) {
  QvTestDir dir;
  const std::string path = dir.File("lzmiss.txt");
  QvTestEnv env("QV_LZ_MISSLOG", path.c_str());
  QvTestRom rom = QvTestRomMake();
  QvTestRomPutBlock(rom, 0x10, kElevenBytes);
  uint8_t dst[16];
  Bytes small(kElevenBytes);
  EXPECT_EQ(QvLzDecompress(small.data(), int32_t(small.size()), dst, 16, 0), 5);
  // A buffer of exactly kQvLzMissLogMinLen bytes is still left out; the log starts above that
  // length.
  Bytes just_1mb(size_t(kQvLzMissLogMinLen), 0);
  std::copy(kElevenBytes.begin(), kElevenBytes.end(), just_1mb.begin());
  EXPECT_EQ(QvLzDecompress(just_1mb.data(), kQvLzMissLogMinLen, dst, 16, 0), 5);
  EXPECT_EQ(ReadText(path), "");
  EXPECT_EQ(QvLzDecompress(rom.data(), int32_t(rom.size()), dst, 16, 0x10), 5);
  EXPECT_EQ(QvLzCost(rom.data(), int32_t(rom.size()), 0x10, 1), 2728);
  const std::string text = ReadText(path);
  EXPECT_NE(text.find(" decompress-other-image qv_data_tests\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" cost-other-image qv_data_tests\n"), std::string::npos) << text;
  // Offsets are padded with zeros to six digits, so 0x10 becomes 000010.
  EXPECT_EQ(text.substr(0, 7), "000010 ");
}

TEST_F(LzTest, MissLogNameTakesTheProcessIdForPercentD) {
  QvTestDir dir;
  const std::string pattern = dir.File("lz_%d.log");
  QvTestEnv env("QV_LZ_MISSLOG", pattern.c_str());
  QvTestRom rom = QvTestRomMake();
  QvTestRomPutBlock(rom, 0, kElevenBytes);
  uint8_t dst[16];
  EXPECT_EQ(QvLzDecompress(rom.data(), int32_t(rom.size()), dst, 16, 0), 5);
  const std::string path = dir.File(("lz_" + std::to_string(getpid()) + ".log").c_str());
  EXPECT_EQ(CountLines(ReadText(path)), 1);
}

TEST_F(LzTest, MissLogSwitchIsReadOnceAtTheFirstMiss) {
  QvTestDir dir;
  const std::string path = dir.File("late.txt");
  QvTestRom rom = QvTestRomMake();
  QvTestRomPutBlock(rom, 0, kElevenBytes);
  uint8_t dst[16];
  {
    // The first miss happens while the variable is unset, which settles the switch as off. Setting
    // it afterwards has no effect until QvLzTestReset.
    QvTestEnv off("QV_LZ_MISSLOG", nullptr);
    EXPECT_EQ(QvLzDecompress(rom.data(), int32_t(rom.size()), dst, 16, 0), 5);
  }
  QvTestEnv on("QV_LZ_MISSLOG", path.c_str());
  EXPECT_EQ(QvLzDecompress(rom.data(), int32_t(rom.size()), dst, 16, 0), 5);
  EXPECT_TRUE(QvTestReadFile(path).empty());
}

// Just %d is replaced; %s and %n stay in the file name as typed. Handing the name to printf as a
// format would read arguments that do not exist, and %n would write through one.
TEST_F(LzTest, MissLogNameIsNotAFormatBeyondPercentD) {
  QvTestDir dir;
  const std::string pattern = dir.File("x%s%n%d.log");
  QvTestEnv env("QV_LZ_MISSLOG", pattern.c_str());
  QvTestRom rom = QvTestRomMake();
  QvTestRomPutBlock(rom, 0, kElevenBytes);
  uint8_t dst[16];
  EXPECT_EQ(QvLzDecompress(rom.data(), int32_t(rom.size()), dst, 16, 0), 5);
  const std::string path = dir.File(("x%s%n" + std::to_string(getpid()) + ".log").c_str());
  EXPECT_EQ(CountLines(ReadText(path)), 1);
}

}  // namespace
