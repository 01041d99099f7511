// A dialogue string's control codes expanded to plain text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "field/field_state.h"
#include "field/party_member.h"
#include "field/text_expand.h"
#include "field/wram.h"
#include "support/op_run.h"
#include "support/synthetic_rom.h"

namespace {

// Checks how a dialogue byte string becomes plain text, where byte 1 starts a two-byte code and
// other bytes pass through. Most tests hand their bytes to Expand, which runs QvFieldTextExpand on
// a marked buffer and returns the result as a string. SetUp gives the eight party names distinct
// digits, so the output shows which table entry was read. Tests of numbers, slots and items first
// write work RAM through a QvTestOpRun state; passing a null state checks the fallback text
// instead.
class TextExpand : public testing::Test {
 protected:
  void SetUp() override {
    QvFieldEngineReset();
    for (int n = 0; n < 8; n++) {
      const char name[] = {'N', 'a', 'm', char('0' + n), 0};
      QvFieldPartyNameSet(n, name);
    }
  }
  void TearDown() override { QvFieldEngineReset(); }

  // The capacity must be at least 1 here. With less, no terminator is written and strlen would run
  // on through the '#' fill, so those cases call QvFieldTextExpand directly. The returned count
  // leaves out the terminator.
  std::string Expand(const std::vector<uint8_t>& bytes, const QvFieldState* s, int32_t capacity = 256,
                     int32_t* written = nullptr) {
    std::vector<char> out(size_t(capacity > 0 ? capacity : 1) + 8, '#');
    const int32_t n = QvFieldTextExpand(bytes.data(), int32_t(bytes.size()), out.data(), capacity, s);
    if (written) *written = n;
    EXPECT_EQ(size_t(n), strlen(out.data()));
    return std::string(out.data());
  }
};

TEST_F(TextExpand, PlainBytesAreCopiedUnchanged) {
  int32_t n = 0;
  // Byte 13 is a number code only after a 1; alone it stays a carriage return.
  EXPECT_EQ(Expand({'H', 'i', 13, 0xA0, 0xF3, ' '}, nullptr, 256, &n), std::string("Hi\r\xA0\xF3 "));
  EXPECT_EQ(n, 6);
}

TEST_F(TextExpand, NumbersComeFromTheTextPageOneAfterAnother) {
  QvTestOpRun t({0xB2});
  ASSERT_TRUE(t.s);
  // Numbers are stored low byte first: $34, $12 reads as 0x1234, which is 4660.
  t.Set(0x7E0200, 0x34);
  t.Set(0x7E0201, 0x12);
  t.Set(0x7E0202, 0xFF);
  t.Set(0x7E0203, 0x01);
  t.Set(0x7E0204, 0x02);
  t.Set(0x7E0205, 0x03);
  // A two-byte number reads $0200-$0201; the next one starts at $0202.
  EXPECT_EQ(Expand({1, 14, '/', 1, 13}, t.s), "4660/255");
  // Code 15 takes three bytes, $0204-$0206. The last was not set and reads 0, so the value is
  // 0x000302, or 770.
  EXPECT_EQ(Expand({1, 14, 1, 14, 1, 15}, t.s), "4660" "511" "770");
  // Each call starts again at $0200, as the repeated first number shows.
  EXPECT_EQ(Expand({1, 15, 1, 15}, t.s), std::to_string(0xFF1234) + std::to_string(0x030201));
  EXPECT_EQ(Expand({'a', 1, 13, 'b'}, nullptr), "a{num}b");
}

TEST_F(TextExpand, ACodeOneAtTheEndExpandsToNothing) {
  QvTestOpRun t({0xB2});
  ASSERT_TRUE(t.s);
  int32_t n = -1;
  // There is no second byte to read, so the lone 1 is dropped and not copied.
  EXPECT_EQ(Expand({'A', 'B', 1}, t.s, 256, &n), "AB");
  EXPECT_EQ(n, 2);
  EXPECT_EQ(Expand({1}, nullptr, 256, &n), "");
  EXPECT_EQ(n, 0);
}

TEST_F(TextExpand, NameCodesGiveThePartyNameTable) {
  struct Case {
    uint8_t code;
    const char* text;
  };
  // Codes 19-25 give members 0-6 (25 - 19 = 6), 26 gives member 0 again and 32 gives member 7. A
  // code of 0 does not end the text: the '>' after it must still appear.
  const Case cases[] = {{19, "Nam0"}, {20, "Nam1"}, {25, "Nam6"}, {26, "Nam0"}, {32, "Nam7"},
                        {0, ""},      {2, ""},      {16, ""},     {18, ""},     {30, ""},
                        {33, ""},     {255, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.code));
    EXPECT_EQ(Expand({'<', 1, c.code, '>'}, nullptr), std::string("<") + c.text + ">");
  }
}

TEST_F(TextExpand, SlotCodesNameTheMemberInTheSlot) {
  QvTestOpRun t({0xB2});
  ASSERT_TRUE(t.s);
  // Codes 27, 28 and 29 read $2980, $2981 and $2982. Name 7 exists in the table, so the empty
  // result for slot 1 comes from the range check and not from a missing name.
  t.Set(0x7E2980, 3);
  t.Set(0x7E2981, 7);     // no member 0-6: nothing
  t.Set(0x7E2982, 0x80);  // empty
  EXPECT_EQ(Expand({1, 27, '|', 1, 28, '|', 1, 29}, t.s), "Nam3||");
  t.Set(0x7E2982, 6);
  EXPECT_EQ(Expand({1, 29}, t.s), "Nam6");
  // Without a state only the lead, member 0, is there.
  EXPECT_EQ(Expand({1, 27, '|', 1, 28, '|', 1, 29}, nullptr), "Nam0||");
}

TEST(PartyMember, SlotsOfTheStateOrTheLeadAlone) {
  QvTestOpRun t({0xB2});
  ASSERT_TRUE(t.s);
  t.Set(0x7E2980, 5);
  t.Set(0x7E2981, 2);
  t.Set(0x7E2982, 0x80);
  // A valid member number here shows that slot 3 is refused by its index, not by its content.
  t.Set(0x7E2983, 4);
  EXPECT_EQ(QvFieldPartyMember(t.s, 0), 5);
  EXPECT_EQ(QvFieldPartyMember(t.s, 1), 2);
  EXPECT_EQ(QvFieldPartyMember(t.s, 2), 0x80);
  EXPECT_EQ(QvFieldPartyMember(t.s, 3), 128);
  EXPECT_EQ(QvFieldPartyMember(t.s, -1), 128);
  EXPECT_EQ(QvFieldPartyMember(nullptr, 0), 0);
  EXPECT_EQ(QvFieldPartyMember(nullptr, 1), 128);
  EXPECT_EQ(QvFieldPartyMember(nullptr, 2), 128);
  EXPECT_EQ(QvFieldPartyMember(nullptr, 3), 128);
}

TEST_F(TextExpand, TheItemNameComesFromTheRom) {
  QvTestOpRun t({0xB2});
  ASSERT_TRUE(t.s);
  QvTestRom rom = QvTestRomMake();
  // Records are 11 bytes long. In a name 0xFF gives a space and 0xEF ends it, so the two X bytes
  // must not show.
  const int32_t at = 0x0C0B5F + 11 * 5;
  QvTestRomPutBlock(rom, at, {'S', 'w', 0xFF, 'r', 'd', 0xEF, 'X', 'X'});
  // Item 200: ten characters fill the record, the eleventh byte is not read.
  QvTestRomPutBlock(rom, 0x0C0B5F + 11 * 200, {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K'});
  EXPECT_EQ(Expand({'[', 1, 31, ']'}, t.s), "[{item}]");  // no ROM yet
  QvFieldRomSet(rom.data(), int32_t(rom.size()));
  t.Set(0x7F0200, 5);
  t.Set(0x7E0200, 200);  // the text page's own $0200 is not the item
  EXPECT_EQ(Expand({'[', 1, 31, ']'}, t.s), "[Sw rd]");
  t.Set(0x7F0200, 200);
  EXPECT_EQ(Expand({1, 31}, t.s), "ABCDEFGHIJ");
  EXPECT_EQ(Expand({'[', 1, 31, ']'}, nullptr), "[{item}]");
}

TEST_F(TextExpand, OutputStopsOneShortOfTheCapacity) {
  QvTestOpRun t({0xB2});
  ASSERT_TRUE(t.s);
  int32_t n = -1;
  // Four characters and the terminator fill the five bytes, so the name is cut in the middle.
  EXPECT_EQ(Expand({'a', 'b', 1, 19, 'c'}, t.s, 5, &n), "abNa");
  EXPECT_EQ(n, 4);
  EXPECT_EQ(Expand({'a', 'b'}, t.s, 1, &n), "");
  EXPECT_EQ(n, 0);
  // A capacity below 1 writes nothing at all.
  char out[4] = {'#', '#', '#', '#'};
  const uint8_t bytes[] = {'a'};
  EXPECT_EQ(QvFieldTextExpand(bytes, 1, out, 0, nullptr), 0);
  EXPECT_EQ(QvFieldTextExpand(bytes, 1, out, -4, nullptr), 0);
  EXPECT_EQ(QvFieldTextExpand(bytes, 1, nullptr, 4, nullptr), 0);
  EXPECT_EQ(out[0], '#');
}

TEST_F(TextExpand, NoBytesOrANegativeLengthGiveAnEmptyText) {
  char out[4] = {'#', '#', '#', '#'};
  // Unlike a capacity below 1, missing input still writes the terminator.
  EXPECT_EQ(QvFieldTextExpand(nullptr, 8, out, 4, nullptr), 0);
  EXPECT_EQ(out[0], 0);
  const uint8_t bytes[] = {'a'};
  out[0] = '#';
  EXPECT_EQ(QvFieldTextExpand(bytes, -1, out, 4, nullptr), 0);
  EXPECT_EQ(out[0], 0);
}

}  // namespace
