/*
 * Checks the party's data in work RAM: the summary of one party entry, the reset at boot and the
 * start of a new game. The new game runs the boot reset as part of its work, then lays down
 * starting records, an empty party order and zero gold. Most reset tests fill memory with 0xAA
 * first, so that both the cleared bytes and the untouched neighbours can be seen.
 */
#include "menu/party_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "field/field_state.h"
#include "menu/menu_services.h"
#include "menu/party_records.h"
#include "support/party_fixture.h"

namespace {

struct PartyData : testing::Test {
  // Must stay declared above w, since members are initialised in order and w borrows this pointer.
  std::unique_ptr<QvWram> img{new QvWram{}};
  QvWram* w = img.get();
  QvTestPartyTables tables;
  void SetUp() override { QvMenuServicesTestReset(); }
  std::vector<uint8_t> Bytes(uint32_t addr, size_t n) const {
    // Takes a full bus address such as 0x7E2600 and turns it into an offset; the range must lie
    // within work RAM.
    const uint8_t* p = w->bytes + (addr - kQvWramBase);
    return std::vector<uint8_t>(p, p + n);
  }
};

TEST_F(PartyData, TheSummaryReadsTheRecordOfTheEntrysMember) {
  QvTestMember m;
  m.level = 12, m.hp = 321, m.hpBase = 400, m.mp = 17, m.mpMax = 44;
  QvTestMemberPut(w, 4, m);
  QvCharWordSet(QvCharRecordOf(w, 4)->hpMax, 500);  // the maximum the stats gave
  // 0x80 marks an empty entry, so entry 0 has nobody and entry 1 is member 4.
  QvTestPartyOrderPut(w, {0x80, 4});
  // A copy of the text, because names live outside the fixture and this one has to be put back
  // after the change.
  const std::string saved = QvFieldPartyName(4);
  QvFieldPartyNameSet(4, "Orla");
  QvPartyMemberSummaryRecord r;
  EXPECT_EQ(QvPartyMemberSummary(w, 1, &r), 1);
  EXPECT_EQ(r.member, 4);
  EXPECT_EQ(r.level, 12);
  EXPECT_EQ(r.hp, 321);
  EXPECT_EQ(r.hpMax, 500);
  EXPECT_EQ(r.mp, 17);
  EXPECT_EQ(r.mpMax, 44);
  EXPECT_STREQ(r.name, "Orla");
  QvFieldPartyNameSet(4, saved.c_str());
  for (int32_t entry : {0, 2, 9, -1}) {
    // A leftover level of 77 shows whether a failed call also clears the record. It must, for an
    // empty entry and for an index out of range alike.
    r.level = 77;
    EXPECT_EQ(QvPartyMemberSummary(w, entry, &r), 0) << entry;
    EXPECT_EQ(r.level, 0);
  }
  EXPECT_EQ(QvPartyMemberSummary(nullptr, 1, &r), 0);
  EXPECT_EQ(QvPartyMemberSummary(w, 1, nullptr), 0);
}

TEST_F(PartyData, TheBootResetClearsItsRangesAndWritesTheDefaults) {
  memset(w->bytes, 0xAA, sizeof w->bytes);
  QvSaveBootReset(w);
  EXPECT_EQ(Bytes(0x7F0000, 0x200), std::vector<uint8_t>(0x200, 0));
  EXPECT_EQ(Bytes(0x7E0400, 8), std::vector<uint8_t>(8, 0));
  // The same nine default bytes appear again from 0x7E2993, after three bytes of their own.
  EXPECT_EQ(Bytes(0x7E0408, 9), (std::vector<uint8_t>{0x80, 0x08, 0x40, 0x08, 0x02, 0x04, 0x10, 0x20, 0x40}));
  // 0xEF bytes from 0x7E0411 reach 0x7E04FF, so 0x7E0500 is the first neighbour.
  EXPECT_EQ(Bytes(0x7E0411, 0xEF), std::vector<uint8_t>(0xEF, 0));
  EXPECT_EQ(Bytes(0x7E2990, 12),
            (std::vector<uint8_t>{0x84, 0xA0, 0x01, 0x80, 0x08, 0x40, 0x08, 0x02, 0x04, 0x10, 0x20, 0x40}));
  EXPECT_EQ(Bytes(0x7E299C, 0x14), std::vector<uint8_t>(0x14, 0));
  EXPECT_EQ(Bytes(0x7E03FF, 1), std::vector<uint8_t>{0xAA});  // neighbours untouched
  EXPECT_EQ(Bytes(0x7E0500, 1), std::vector<uint8_t>{0xAA});
  EXPECT_EQ(Bytes(0x7E29B0, 1), std::vector<uint8_t>{0xAA});
  EXPECT_EQ(Bytes(0x7F0200, 1), std::vector<uint8_t>{0xAA});
}

TEST_F(PartyData, ANewGameStartsFromTheRecordsWithAnEmptyPartyAndNoGold) {
  memset(w->bytes, 0xAA, sizeof w->bytes);
  // Eight records of 80 bytes.
  std::vector<uint8_t> records(640);
  for (size_t i = 0; i < records.size(); i++) records[i] = uint8_t(i * 7 + 1);
  QvPartyNewGameInit(w, records.data(), int32_t(records.size()));
  EXPECT_EQ(Bytes(0x7E2400, 512), std::vector<uint8_t>(512, 0));
  EXPECT_EQ(Bytes(0x7E2600, 640), records);
  EXPECT_EQ(Bytes(0x7E2980, 9), std::vector<uint8_t>(9, 0x80));
  // The boot reset leaves 0x7E29AF at 0, so the 0x80 here has to be written after it.
  EXPECT_EQ(Bytes(0x7E29AF, 2), (std::vector<uint8_t>{0x80, 0x00}));
  EXPECT_EQ(Bytes(0x7E2C7C, 30), std::vector<uint8_t>(30, 0));
  EXPECT_EQ(Bytes(0x7E2C9A, 1), std::vector<uint8_t>{0xAA});
  EXPECT_EQ(Bytes(0x7E2990, 1), std::vector<uint8_t>{0x84});  // the boot reset ran
}

TEST_F(PartyData, ANewGameAfterARicherOneHasNoGoldLeft) {
  QvTestGoldPut(w, 0x123456);
  // Passing no records skips only their copy; the gold is still cleared.
  QvPartyNewGameInit(w, nullptr, 0);
  EXPECT_EQ(Bytes(0x7E2C53, 3), (std::vector<uint8_t>{0, 0, 0}));
}

TEST_F(PartyData, ShortRecordsAreNotCopied) {
  QvTestMember m;
  m.level = 9;
  QvTestMemberPut(w, 0, m);
  // One byte short of 640. Nothing may be copied, not even the records that would fit, so the
  // level stays 9 and does not become 0x55.
  std::vector<uint8_t> records(639, 0x55);
  QvPartyNewGameInit(w, records.data(), int32_t(records.size()));
  EXPECT_EQ(QvCharRecordOf(w, 0)->level, 9);
  QvPartyNewGameInit(nullptr, records.data(), 640);
  QvSaveBootReset(nullptr);
}

}  // namespace
