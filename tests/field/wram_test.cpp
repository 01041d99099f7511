/*
 * Checks a RAM image that covers $7E:0000 to $7F:FFFF: its power-on contents, its guarded reads
 * and writes, and the passes that prepare it for a location. A test typically owns an image
 * through Image, sets marker bytes directly in the byte array, calls one function and looks at
 * which bytes changed. Direct access keeps that setup out of the write census, a process-wide mask
 * that CensusOn clears before and after the tests that use it. Two tests also set environment
 * variables that switch trace output on.
 */
#include "field/wram.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "oracle/census_mask.h"
#include "support/temp_files.h"

namespace {

// An image owned by one test.
struct Image {
  QvWram* w = QvWramCreate();
  ~Image() { QvWramFree(w); }
  uint8_t* b() const { return w->bytes; }
  // Takes a console address, so $7F:2000 becomes offset 0x12000. Nothing is range-checked here and
  // no census mark is made, so the address must lie between $7E:0000 and $7F:FFFF.
  uint8_t& at(uint32_t addr) const { return w->bytes[addr - kQvWramBase]; }
};

// Turns the census write mask on for one test and leaves it as found.
struct CensusOn {
  // The mask is global, so marks and the outside count from earlier code have to go before a test
  // can compare exact numbers.
  CensusOn() {
    memset(&qvCensusWriteMask, 0, sizeof qvCensusWriteMask);
    qvCensusWriteMask.on = 1;
  }
  ~CensusOn() { memset(&qvCensusWriteMask, 0, sizeof qvCensusWriteMask); }
  // Counts marked bytes rather than adding their values, because a mark is stored as 0xFF.
  static int Marked() {
    int n = 0;
    for (uint8_t m : qvCensusWriteMask.mask) n += m != 0;
    return n;
  }
};

TEST(WramInit, FreshImageIsZeroButForTheTwelvePowerOnBytes) {
  Image img;
  ASSERT_NE(img.w, nullptr);
  EXPECT_EQ(QvWramBytes(img.w), img.b());
  struct {
    uint32_t addr;
    uint8_t value;
  } const expected[] = {
      {0x7E0104, 0xC0}, {0x7E1BA7, 0x0E}, {0x7E1BA8, 0x10}, {0x7E1BAA, 0x04}, {0x7E2981, 0x80}, {0x7E2982, 0x80},
      {0x7E2983, 0x80}, {0x7E2984, 0x80}, {0x7E2985, 0x80}, {0x7E2986, 0x80}, {0x7E2987, 0x80}, {0x7E2988, 0x80},
  };
  for (const auto& e : expected) EXPECT_EQ(QvWramRead8(img.w, e.addr), e.value) << std::hex << e.addr;
  // $2980 is the byte just below the run of eight $80 bytes, so a run that starts one too early
  // shows here.
  EXPECT_EQ(QvWramRead8(img.w, 0x7E2980), 0x00);
  // The table only proves the bytes it lists. Counting the whole image (four single bytes plus the
  // run of eight) also catches a stray value anywhere else.
  int nonzero = 0;
  for (uint32_t i = 0; i < kQvWramSize; i++) nonzero += img.b()[i] != 0;
  EXPECT_EQ(nonzero, 12);
}

TEST(WramInit, ResetsADirtyImageToTheSameBytes) {
  Image fresh, dirty;
  // With every byte at 0xFF beforehand, Init has to write the zeros too and can't rely on memory
  // that was already clear.
  memset(dirty.b(), 0xFF, kQvWramSize);
  QvWramInit(dirty.w);
  EXPECT_EQ(memcmp(fresh.b(), dirty.b(), kQvWramSize), 0);
}

TEST(WramGet, MakesOneProcessWideImageWithPowerOnValues) {
  // This pointer is shared by the whole process, so the test only reads through it and does not
  // free it.
  QvWram* w = QvWramGet();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(QvWramGet(), w);
  EXPECT_EQ(QvWramRead8(w, 0x7E0104), 0xC0);
}

TEST(WramRead, AddressesOutsideTheImageReadZero) {
  Image img;
  memset(img.b(), 0xA5, kQvWramSize);
  // The last address is $7C:0000, exactly one image size below the start. Code that masked the
  // offset instead of comparing the range would map it to the first byte and return 0xA5.
  for (uint32_t addr : {0x7DFFFFu, 0x800000u, 0u, 0xFFFFFFFFu, 0x7E0000u - kQvWramSize})
    EXPECT_EQ(QvWramRead8(img.w, addr), 0) << std::hex << addr;
  EXPECT_EQ(QvWramRead8(img.w, 0x7E0000), 0xA5);
  EXPECT_EQ(QvWramRead8(img.w, 0x7FFFFF), 0xA5);
}

TEST(WramRead16, EachHalfIsGuardedByItself) {
  Image img;
  img.at(0x7E0000) = 0x12;
  img.at(0x7E0001) = 0x34;
  img.at(0x7FFFFE) = 0x56;
  img.at(0x7FFFFF) = 0x78;
  EXPECT_EQ(QvWramRead16(img.w, 0x7E0000), 0x3412);
  EXPECT_EQ(QvWramRead16(img.w, 0x7FFFFE), 0x7856);
  // The low half is the image's last byte, 0x78. The high half would come from $80:0000 and counts
  // as 0. One line further down it is the low half that falls outside, which leaves 0x12 in the
  // high byte.
  EXPECT_EQ(QvWramRead16(img.w, 0x7FFFFF), 0x0078);
  EXPECT_EQ(QvWramRead16(img.w, 0x7DFFFF), 0x1200);
  EXPECT_EQ(QvWramRead16(img.w, 0xFFFFFFFF), 0);  // address + 1 wraps to 0
}

TEST(WramWrite, AddressesOutsideTheImageStoreNothing) {
  Image img;
  Image copy;
  for (uint32_t addr : {0x7DFFFFu, 0x800000u, 0u, 0xFFFFFFFFu}) QvWramWrite8(img.w, addr, 0x99);
  // Both halves, $7D:FFFE and $7D:FFFF, lie below the image, so neither may land.
  QvWramWrite16(img.w, 0x7DFFFE, 0x9999);
  EXPECT_EQ(memcmp(img.b(), copy.b(), kQvWramSize), 0);
}

TEST(WramWrite, StoresTheLowBitsLittleEndian) {
  Image img;
  QvWramWrite8(img.w, 0x7E1E00, 0x1AB);
  EXPECT_EQ(img.at(0x7E1E00), 0xAB);
  // Only 0xBEEF is stored. The extra 0x12 must not spill into the third byte, which is checked
  // below.
  QvWramWrite16(img.w, 0x7F2000, 0x12BEEF);
  EXPECT_EQ(img.at(0x7F2000), 0xEF);
  EXPECT_EQ(img.at(0x7F2001), 0xBE);
  EXPECT_EQ(img.at(0x7F2002), 0x00);
}

TEST(WramWrite16, HalvesAtTheImageEdgesLandOnlyInside) {
  Image img;
  QvWramWrite16(img.w, 0x7FFFFF, 0x1234);
  EXPECT_EQ(img.at(0x7FFFFF), 0x34);
  EXPECT_EQ(img.at(0x7E0000), 0x00);  // the high byte is dropped, not wrapped
  // Here the low byte 0x78 is dropped and the high byte 0x56 lands at $7E:0000. This has to follow
  // the check that the same byte was still zero after the first store.
  QvWramWrite16(img.w, 0x7DFFFF, 0x5678);
  EXPECT_EQ(img.at(0x7E0000), 0x56);
}

TEST(WramLocationInit, CopiesCarryTheValuesHeldBeforeThePass) {
  Image img;
  const uint8_t loc[5] = {0xA3, 0x01, 0x11, 0x22, 0x33};
  // Five bytes from $0100 are expected at $010A, three from $2980 at $0194 and one from $0400 at
  // $01F8. The values all differ, so a copy from the wrong source shows.
  memcpy(&img.at(0x7E0100), loc, 5);
  img.at(0x7E2980) = 0x41;
  img.at(0x7E2981) = 0x42;
  img.at(0x7E2982) = 0x43;
  img.at(0x7E0400) = 0x5A;
  QvWramLocationInit(img.w);
  EXPECT_EQ(memcmp(&img.at(0x7E010A), loc, 5), 0);
  EXPECT_EQ(img.at(0x7E0194), 0x41);
  EXPECT_EQ(img.at(0x7E0195), 0x42);
  EXPECT_EQ(img.at(0x7E0196), 0x43);
  EXPECT_EQ(img.at(0x7E01F8), 0x5A);
  EXPECT_EQ(memcmp(&img.at(0x7E0100), loc, 5), 0);  // the sources stay
}

TEST(WramLocationInit, OnAFreshImageCopiesThePowerOnBytes) {
  Image img;
  QvWramLocationInit(img.w);
  EXPECT_EQ(img.at(0x7E010E), 0xC0);  // from $0104
  // At power on $2980 is zero while $2981 and $2982 hold $80, hence 00, 80, 80 in the three
  // copies.
  EXPECT_EQ(img.at(0x7E0194), 0x00);
  EXPECT_EQ(img.at(0x7E0195), 0x80);
  EXPECT_EQ(img.at(0x7E0196), 0x80);
}

TEST(WramLocationInit, ClearsTheLoadAreasAndKeepsTheEventFlags) {
  Image img;
  // $A5 is neither of the two values the pass fills areas with, so a byte that still holds it was
  // left alone.
  memset(img.b(), 0xA5, kQvWramSize);
  QvWramLocationInit(img.w);
  // Both ends are inclusive. The last row is the flag area, which must come through unchanged.
  struct {
    uint32_t first, last;
    uint8_t value;
  } const areas[] = {
      {0x7E1D00, 0x7E1DFF, 0x00}, {0x7F0200, 0x7F03FF, 0x00}, {0x7E1900, 0x7E19FF, 0x00},
      {0x7F0580, 0x7F1B3F, 0x00}, {0x7F1CC8, 0x7F1CE7, 0x80}, {0x7F0000, 0x7F01FF, 0xA5},
  };
  for (const auto& a : areas)
    for (uint32_t addr = a.first; addr <= a.last; addr++) ASSERT_EQ(img.at(addr), a.value) << std::hex << addr;
  // These are the bytes directly before and after the filled areas; a fill that runs one byte too
  // far changes one of them.
  for (uint32_t edge : {0x7E1CFFu, 0x7E1E00u, 0x7F0400u, 0x7F057Fu, 0x7F1B40u, 0x7E18FFu, 0x7E1A00u, 0x7F1CC7u, 0x7F1CE8u})
    EXPECT_EQ(img.at(edge), 0xA5) << std::hex << edge;
}

TEST(WramLocationInit, StoresTheLoadValues) {
  Image img;
  memset(img.b(), 0xA5, kQvWramSize);
  QvWramLocationInit(img.w);
  struct {
    uint32_t addr;
    uint8_t value;
  } const expected[] = {
      // the reset around the pass
      {0x7E0174, 0x80}, {0x7E0177, 0x80}, {0x7E0071, 0x00}, {0x7E0072, 0x80}, {0x7E0920, 0xFF}, {0x7E092F, 0xFF},
      {0x7E0B80, 0x80}, {0x7E0B87, 0x80}, {0x7E0169, 0x48}, {0x7E016A, 0x00}, {0x7E016B, 0x78}, {0x7E016C, 0x00},
      {0x7E09A0, 0x00},
      // the C0/0C70 pass
      {0x7E010F, 0x00}, {0x7E0119, 0x00}, {0x7E011F, 0x01}, {0x7E0120, 0x01}, {0x7E0121, 0xE0}, {0x7E0126, 0x00},
      {0x7E0128, 0x5F}, {0x7E0129, 0x00}, {0x7E0155, 0x01}, {0x7E0162, 0x00}, {0x7E0163, 0x80}, {0x7E0168, 0x05},
      {0x7E017B, 0xA0}, {0x7E017C, 0x08}, {0x7E017E, 0x09}, {0x7E017F, 0x70}, {0x7E0180, 0x07}, {0x7E018D, 0x80},
      {0x7E0193, 0x80}, {0x7E0197, 0x80}, {0x7E0199, 0x80}, {0x7E019B, 0x80}, {0x7E01AE, 0x80}, {0x7E01B0, 0x20},
      {0x7E01B1, 0xE4}, {0x7E01B3, 0x23}, {0x7E01B6, 0x26}, {0x7E01B9, 0x28}, {0x7E01BA, 0xE4}, {0x7E01BC, 0x00},
      {0x7E01EB, 0x80}, {0x7E01FA, 0x45}, {0x7E01FB, 0x65}, {0x7E01FC, 0x53}, {0x7E0BDE, 0x02}, {0x7E0BE9, 0x00},
      {0x7E2000, 0x00}, {0x7E2001, 0x00}, {0x7E2989, 0x00},
      // gaps between the stores keep their bytes
      {0x7E0112, 0xA5}, {0x7E011E, 0xA5}, {0x7E0127, 0xA5}, {0x7E0198, 0xA5}, {0x7E019A, 0xA5}, {0x7E019C, 0xA5},
      {0x7E01BD, 0xA5}, {0x7E0170, 0xA5}, {0x7E0930, 0xA5}, {0x7E0B88, 0xA5}, {0x7E0BDC, 0xA5}, {0x7E2002, 0xA5},
  };
  for (const auto& e : expected) EXPECT_EQ(img.at(e.addr), e.value) << std::hex << e.addr;
  // 6,592 cleared, 30 set before the pass, 77 stored by it, 37 set after it;
  // the copies carry $A5 onto $A5. Nothing else may change.
  int changed = 0;
  for (uint32_t i = 0; i < kQvWramSize; i++) changed += img.b()[i] != 0xA5;
  // The cleared part is 256 + 512 + 256 + 5,568 bytes, the four zero-filled areas of the test
  // above. A new store in the pass changes this sum unless it writes $A5.
  EXPECT_EQ(changed, 6592 + 30 + 77 + 37);
}

TEST(WramLocationInit, TracedNamesTheByteBeforeAndAfter) {
  QvWramLocationInitTraced(nullptr);  // nothing for no image
  Image img;
  img.at(0x7E0119) = 0x33;
  img.at(0x7E011E) = 0x77;
  {
    // With the variable unset the pass still does its work and only the line is missing. The same
    // process then prints once the variable is set, so the setting can't be remembered from the
    // first call.
    QvTestEnv off("QV_LOADCOST", nullptr);
    testing::internal::CaptureStdout();
    QvWramLocationInitTraced(img.w);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  }
  EXPECT_EQ(img.at(0x7E0119), 0x00);
  // The silent run cleared $0119, so it needs its old value again for the trace to show 33 -> 00.
  // $011E is not written by the pass and still holds 77.
  img.at(0x7E0119) = 0x33;
  QvTestEnv on("QV_LOADCOST", "1");
  testing::internal::CaptureStdout();
  QvWramLocationInitTraced(img.w);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "locload: $0119 33 -> 00 $011E=77 (C0/0BA2)\n");
}

// QV_F8TRACE is read once per process, so the trace runs in a fresh child.
TEST(WramLocationVarsDeathTest, F8TracePrintsTheLocationAndSeed) {
  // The threadsafe style runs the test binary again for the child instead of only forking, so
  // nothing read earlier in this process carries over.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  QvTestEnv on("QV_F8TRACE", "1");
  // EXPECT_EXIT matches what the child writes to stderr, so stdout is redirected there first. The
  // flush before _exit is needed because _exit does not write out stdio buffers. Bytes A3 and 01
  // at $0100 print as location 1A3.
  EXPECT_EXIT(
      {
        fflush(stdout);
        dup2(2, 1);
        Image img;
        img.at(0x7E0100) = 0xA3;
        img.at(0x7E0101) = 0x01;
        img.at(0x7E0400) = 0x5A;
        QvWramLocationVars(img.w);
        fflush(stdout);
        _exit(0);
      },
      testing::ExitedWithCode(0), "^f8seed: loc 1A3 C0/0C70 \\$01F8 = 5A\n$");
}

TEST(WramFieldReset, WithFlagsGivesTheLoadImageAndExactlyThoseFlags) {
  Image expect;
  QvWramLocationInit(expect.w);
  uint8_t flags[512];
  for (int i = 0; i < 512; i++) flags[i] = uint8_t(i * 7 + 1);
  // The flags go in after the location pass, at offset 0x10000, which is $7F:0000.
  memcpy(expect.b() + 0x10000, flags, sizeof flags);

  Image img;
  // Starting dirty shows that the reset also restores the bytes that the location pass leaves
  // alone.
  memset(img.b(), 0xA5, kQvWramSize);
  QvWramFieldReset(img.w, flags);
  EXPECT_EQ(memcmp(img.b(), expect.b(), kQvWramSize), 0);
}

TEST(WramFieldReset, WithoutFlagsLeavesTheFlagAreaZero) {
  Image img;
  memset(img.b(), 0xA5, kQvWramSize);
  QvWramFieldReset(img.w, nullptr);
  for (uint32_t addr = 0x7F0000; addr <= 0x7F01FF; addr++) ASSERT_EQ(img.at(addr), 0) << std::hex << addr;
  // One power-on byte and one value stored by the location pass: both steps run without flags too.
  EXPECT_EQ(img.at(0x7E0104), 0xC0);
  EXPECT_EQ(img.at(0x7E0163), 0x80);
}

TEST(WramCensus, MarksStoresUpToThe7F03FFBoundary) {
  Image img;
  CensusOn census;
  QvWramWrite8(img.w, 0x7F0400, 1);
  EXPECT_EQ(CensusOn::Marked(), 0);
  EXPECT_EQ(img.at(0x7F0400), 1);
  QvWramWrite8(img.w, 0x7F03FF, 0);  // a store marks even when the value stays
  // $7F:03FF minus $7E:0000 is 0x103FF, or 66,559, the last index that the census marks.
  EXPECT_EQ(qvCensusWriteMask.mask[66559], 0xFF);
  QvWramWrite8(img.w, 0x7E0000, 2);
  EXPECT_EQ(qvCensusWriteMask.mask[0], 0xFF);
  EXPECT_EQ(CensusOn::Marked(), 2);
  EXPECT_EQ(qvCensusWriteMask.outside, 0u);
}

TEST(WramCensus, WritesOutsideTheImageOnlyRaiseTheOutsideCount) {
  Image img;
  CensusOn census;
  QvWramWrite8(img.w, 0x800000, 1);
  QvWramWrite8(img.w, 0x7DFFFF, 1);
  EXPECT_EQ(qvCensusWriteMask.outside, 2u);
  QvWramWrite16(img.w, 0x7FFFFF, 0xFFFF);  // the high half falls outside
  EXPECT_EQ(qvCensusWriteMask.outside, 3u);
  EXPECT_EQ(CensusOn::Marked(), 0);  // $7F:FFFF lies past the census range
  // The low half marks the last census byte. The high half goes to $7F:0400, inside the image but
  // past the census, so it adds neither a mark nor an outside count.
  QvWramWrite16(img.w, 0x7F03FF, 0xFFFF);
  EXPECT_EQ(CensusOn::Marked(), 1);
}

TEST(WramCensus, ReadsAndAnOffCensusMarkNothing) {
  Image img;
  CensusOn census;
  for (uint32_t addr : {0x7E0000u, 0x7F03FFu, 0x800000u}) {
    QvWramRead8(img.w, addr);
    QvWramRead16(img.w, addr);
  }
  EXPECT_EQ(CensusOn::Marked(), 0);
  // Switched off, the census must ignore a store inside the image as well as one outside it.
  qvCensusWriteMask.on = 0;
  QvWramWrite8(img.w, 0x7E0000, 1);
  QvWramWrite8(img.w, 0x800000, 1);
  EXPECT_EQ(CensusOn::Marked(), 0);
  EXPECT_EQ(qvCensusWriteMask.outside, 0u);
}

}  // namespace
