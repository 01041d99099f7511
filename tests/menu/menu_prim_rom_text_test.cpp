/*
 * Checks how menu texts, item names and category names are decoded from the pack's ROM excerpts.
 * Each excerpt is an array with a base address, and a lookup finds the one that covers an address.
 * The fixture places two bases and writes texts through a pointer table, so a test follows the
 * same path as real data: pointer, bytes, characters.
 */
#include "menu/menu_prim_rom_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "data/table_registry.h"
#include "menu/menu_services.h"
#include "support/menu_prim_fixture.h"

namespace {

struct MenuRomText : testing::Test {
  QvTestPrimRig rig;  // the pack's tables zeroed, every base 0
  // The menu texts in the C2 excerpt: text n's pointer and its bytes.
  void SetUp() override {
    QvMenuServicesTestReset();
    QVROMC2_BASE = 0x3FD000;
    QVROMCC_BASE = 0x0C0B5E;
  }
  void TearDown() override { QvMenuServicesTestReset(); }
  // Stores text n as the decoder expects it: a pointer with its low byte first, then the bytes at
  // that pointer within the text bank. Both places are ROM addresses, so the excerpt's base is
  // subtracted to index the array.
  void Text(int32_t n, uint16_t pointer, std::initializer_list<uint8_t> bytes) {
    const int32_t at = kQvMenuTextPointers + 2 * n - int32_t(QVROMC2_BASE);
    qvRomC2[at] = uint8_t(pointer);
    qvRomC2[at + 1] = uint8_t(pointer >> 8);
    uint8_t* to = qvRomC2 + (kQvMenuTextBank + pointer - int32_t(QVROMC2_BASE));
    for (uint8_t b : bytes) *to++ = b;  // an empty list has no data to copy
  }
  static std::string Decode(int32_t n, int32_t capacity = 64) {
    // The buffer starts with junk, so a decoder that fails to end its string is noticed.
    char out[64] = "junk";
    const int32_t len = QvMenuTextDecode(n, out, capacity);
    EXPECT_EQ(size_t(len), strlen(out));
    return out;
  }
};

TEST_F(MenuRomText, ExcerptsAnswerAtTheirBasesAndNothingElseDoes) {
  QVROMCC_BASE = 0x100;
  QVROMCFG_BASE = 0x100 + 10;  // overlaps the first: the first covering wins
  QVROMMAXCNT_BASE = 0x3FCF33;
  QVCFGDEFAULTS_BASE = 0x02FCA6;
  qvRomCC[10] = 0x11;
  qvRomCC[6684] = 0x12;
  qvRomCC[389] = 0x31;
  qvRomCfg[379] = 0x22;
  qvRomMaxCnt[7] = 99;
  qvCfgDefaults[0] = 0x84;
  EXPECT_EQ(QvMenuRomExcerptByte(0x10A), 0x11);
  EXPECT_EQ(QvMenuRomExcerptByte(0x100 + 6684), 0x12);
  // This address is offset 389 of the first excerpt and 379 of the second. The first one's 0x31
  // wins over 0x22.
  EXPECT_EQ(QvMenuRomExcerptByte(0x10A + 379), 0x31);
  EXPECT_EQ(QvMenuRomExcerptByte(0x3FCF33 + 7), 99);
  EXPECT_EQ(QvMenuRomExcerptByte(0x02FCA6), 0x84);
  // One past the caps excerpt and still below the C2 base, so nothing covers it and the answer is
  // 0.
  EXPECT_EQ(QvMenuRomExcerptByte(0x3FCF33 + 8), 0);
  EXPECT_EQ(QvMenuRomExcerptByte(0xFF), 0);
  EXPECT_EQ(QvMenuRomExcerptByte(-1), 0);
  EXPECT_EQ(QvMenuRomExcerptByte(0x7FFFFFFF), 0);
}

TEST_F(MenuRomText, DecodesAMenuTextThroughItsPointer) {
  // "Ab9?/'." then a blank, an unknown byte (skipped) and the end.
  Text(3, 0xD100, {0xA0, 0xBB, 0xDD, 0xDF, 0xE0, 0xE7, 0xE8, 0xEF, 0x41, 0xA2, 0x00, 0xA3});
  EXPECT_EQ(Decode(3), "Ab9?/'. C");
  EXPECT_EQ(Decode(3, 4), "Ab9");  // characters beyond the capacity are dropped
}

// The text has 26 bytes and no end byte. The 24th is the B, so C and D must not appear.
TEST_F(MenuRomText, ReadsAtMostTwentyFourBytes) {
  std::initializer_list<uint8_t> many = {0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0,
                                         0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0, 0xA0,
                                         0xA0, 0xA0, 0xA0, 0xA1, 0xA2, 0xA3};
  Text(0, 0xD200, many);
  EXPECT_EQ(Decode(0), std::string(23, 'A') + "B");
}

TEST_F(MenuRomText, ATextOutsideEveryExcerptIsEmpty) {
  Text(1, 0x0010, {});  // points at $FF:0010, which no excerpt holds
  EXPECT_EQ(Decode(1), "");
  EXPECT_EQ(Decode(-1), "");
  // Doubling this number for the pointer table would overflow 32 bits, so it has to be refused
  // before that.
  EXPECT_EQ(Decode(0x7FFFFFFF), "");
}

// With room for one byte the result is an empty string. With room for none the buffer must stay
// untouched, which the x checks.
TEST_F(MenuRomText, ACapacityBelowTwoGivesNothing) {
  Text(2, 0xD100, {0xA0, 0});
  char out[4] = "xyz";
  EXPECT_EQ(QvMenuTextDecode(2, out, 1), 0);
  EXPECT_EQ(out[0], 0);
  out[0] = 'x';
  EXPECT_EQ(QvMenuTextDecode(2, out, 0), 0);
  EXPECT_EQ(out[0], 'x');
  EXPECT_EQ(QvMenuTextDecode(2, nullptr, 8), 0);
  EXPECT_EQ(QvMenuRomNameDecode(0x0C0B5E, out, 1), 0);
  EXPECT_EQ(QvMenuItemCategoryName(0, out, -3), 0);
}

// SetUp has reset the services, so no slot answers and the text comes from the ROM.
TEST_F(MenuRomText, TheMenuTextCallReadsTheRomTextsWhenItsSlotIsEmpty) {
  Text(5, 0xD100, {0xA6, 0xC8, 0xC5, 0xBD, 0});
  char out[16] = "junk";
  EXPECT_EQ(QvMenuTextGet(5, out, int32_t(sizeof out)), 4);
  EXPECT_STREQ(out, "Gold");
  EXPECT_EQ(QvMenuTextGet(-5, out, int32_t(sizeof out)), 0);
  EXPECT_STREQ(out, "");
}

// Names are 11 bytes long and a 0 does not end them. The codes DF and E0, which menu texts show as
// ? and /, count as unknown here, so the first name ends at D.
TEST_F(MenuRomText, NamesAreTrimmedOfBlanksAndUnknownBytes) {
  const struct {
    std::initializer_list<uint8_t> bytes;
    const char* name;
  } cases[] = {
      {{0xEF, 0x00, 0xA1, 0xC8, 0xD0, 0xEF, 0xA4, 0xA3, 0xDF, 0xE0, 0xEF}, "Bow ED"},
      {{0x20, 0xB2, 0xBA, 0xC6, 0xE7, 0xCC, 0xE8, 0xD5, 0xEF, 0xEF, 0xEF}, "Sam's.1"},
      {{0xEF, 0x00, 0xDF, 0xE0, 0xFF, 0xEF, 0xEF, 0xEF, 0xEF, 0x00, 0xEF}, ""},
      {{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA}, "ABCDEFGHIJK"},
  };
  int32_t id = 0;
  for (const auto& k : cases) {
    memcpy(qvRomCC + 11 * id, std::data(k.bytes), 11);
    char out[16] = "junk";
    const int32_t len = QvMenuRomNameDecode(0x0C0B5E + 11 * id, out, int32_t(sizeof out));
    EXPECT_STREQ(out, k.name);
    EXPECT_EQ(size_t(len), strlen(k.name));
    id++;
  }
  char small[4];
  // A buffer of 4 holds three characters and the end mark.
  EXPECT_EQ(QvMenuRomNameDecode(0x0C0B5E + 11 * 3, small, 4), 3);
  EXPECT_STREQ(small, "ABC");
  EXPECT_EQ(QvMenuRomNameDecode(-1, small, 4), 0);
}

TEST_F(MenuRomText, CategoryNamesAreRowsOfTwelveBytes) {
  // The literal fills all twelve bytes, so its twelfth character, the exclamation mark, is
  // dropped.
  memcpy(qvItemCat + 12 * 7, "Restorative!", 12);  // no NUL: eleven characters at most
  memcpy(qvItemCat + 12 * 255, "Key", 4);
  char out[16];
  EXPECT_EQ(QvMenuItemCategoryName(7, out, 16), 11);
  EXPECT_STREQ(out, "Restorative");
  EXPECT_EQ(QvMenuItemCategoryName(255, out, 16), 3);
  EXPECT_STREQ(out, "Key");
  // Rows run from 0 to 255. A number outside them gives length 0 and clears the buffer.
  EXPECT_EQ(QvMenuItemCategoryName(256, out, 16), 0);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(QvMenuItemCategoryName(-1, out, 16), 0);
  EXPECT_EQ(QvMenuItemCategoryName(7, out, 5), 4);
  EXPECT_STREQ(out, "Rest");
}

}  // namespace
