/*
 * Puts party, bag, location and flag bytes into a work RAM image, runs one of the routines that
 * prepare the menu and reads back what it wrote. The member list follows the party order, the
 * gates follow the location at $7E0100 and the flags at $7F00BA and $7F01CF, and the bag clean
 * also refreshes member records. Most results land in the image itself; the item gate's answer is
 * read through QvMenuItemGate, which takes no image.
 */
#include "menu/menu_gates.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "menu/menu_services.h"
#include "menu/party_records.h"
#include "support/party_fixture.h"
#include "support/party_test.h"

namespace {

struct MenuGates : QvTestPartyTest {
  // Copies n bytes from a full address such as 0x7E0D5F. Nothing checks the range, so addr + n has
  // to stay inside the image.
  std::vector<uint8_t> Bytes(uint32_t addr, size_t n) const {
    const uint8_t* p = w->bytes + (addr - kQvWramBase);
    return std::vector<uint8_t>(p, p + n);
  }
};

TEST_F(MenuGates, TheMemberListHoldsTheOccupiedEntriesInOrder) {
  // An entry of $80 is empty. Members 3, 1, 6 and 2 sit at entries 0, 2, 4 and 8, so the list
  // holds both the members and those entry numbers, and unused member rows read $FF.
  QvTestPartyOrderPut(w, {3, 0x80, 1, 0x80, 6, 0x80, 0x80, 0x80, 2});
  QvWramWrite8(w, 0x7E0086, 9);
  QvMenuMemberListBuild(w);
  EXPECT_EQ(Bytes(0x7E0D5F, 9), (std::vector<uint8_t>{3, 1, 6, 2, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(Bytes(0x7E0D68, 4), (std::vector<uint8_t>{0, 2, 4, 8}));
  // Entries 0 and 2 count as active, entries 4 and 8 do not; $0075 counts all four, and $0085
  // starts as the active count.
  EXPECT_EQ(QvWramRead8(w, 0x7E0073), 2);
  EXPECT_EQ(QvWramRead8(w, 0x7E0075), 4);
  EXPECT_EQ(QvWramRead8(w, 0x7E0085), 2);
  EXPECT_EQ(QvWramRead8(w, 0x7E0086), 0);
}

TEST_F(MenuGates, LateInTheGameEveryListedMemberCountsAsActive) {
  QvTestPartyOrderPut(w, {3, 0x80, 1, 0x80, 6});
  struct Case {
    uint8_t progress, flags, active;
  };
  // The change comes between progress 72 and 73, and bit 0 of the flags cancels it: at 73 with the
  // bit set, the member at entry 4 is left out again.
  for (const Case& c : {Case{72, 0, 2}, Case{73, 0, 3}, Case{73, 1, 2}}) {
    QvWramWrite8(w, 0x7F0000, c.progress);
    QvWramWrite8(w, 0x7F00BA, c.flags);
    QvMenuMemberListBuild(w);
    EXPECT_EQ(QvWramRead8(w, 0x7E0073), c.active) << int(c.progress) << "/" << int(c.flags);
    EXPECT_EQ(QvWramRead8(w, 0x7E0085), c.active);
  }
}

TEST_F(MenuGates, TheGatesFollowTheLocationAndTheFlags) {
  struct Case {
    const char* name;
    uint16_t location;
    uint8_t flagsBA, flags1CF;
    std::vector<uint8_t> want;  // $0D32-$0D36, $0D7C-$0D7F
  };
  for (const Case& c : std::vector<Case>{
           {"a location", 0x0013, 0, 0, {0xFF, 0, 0xFF, 0, 0xFF, 0, 0x11, 0x11, 0x11}},
           {"a location, 1CF bit 7", 0x0013, 0, 0x80, {0xFF, 0, 0, 0, 0xFF, 0, 0x11, 0x11, 0x11}},
           {"a world map", 0x01F2, 0, 0, {0, 0, 0, 0, 0xFF, 0, 0x11, 0x11, 0x11}},
           {"BA bit 0", 0x01F2, 1, 0, {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
           {"BA bits 0 and 1", 0x01F2, 3, 0, {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x11, 0x11}},
       }) {
    // 0x11 is a value the gates never get here, so a byte that still holds it was not written.
    // With bits 0 and 1 set, for example, $0D7E and $0D7F keep it.
    for (uint32_t a = 0x7E0D32; a <= 0x7E0D36; a++) QvWramWrite8(w, a, 0x11);
    for (uint32_t a = 0x7E0D7C; a <= 0x7E0D7F; a++) QvWramWrite8(w, a, 0x11);
    QvWramWrite16(w, 0x7E0100, c.location);
    QvWramWrite8(w, 0x7F00BA, c.flagsBA);
    QvWramWrite8(w, 0x7F01CF, c.flags1CF);
    QvMenuGatesSet(w);
    std::vector<uint8_t> got = Bytes(0x7E0D32, 5);
    for (uint8_t b : Bytes(0x7E0D7C, 4)) got.push_back(b);
    EXPECT_EQ(got, c.want) << c.name;
  }
}

TEST_F(MenuGates, TheBagCleanEmptiesNonItemsAndEmptyStacks) {
  // Only slot 0 of the first five survives: ids 90, 242 and 0 are no items, and id 7 has a count
  // of 0. A dropped slot loses both its id and its count.
  QvTestBagPut(w, 0, 5, 2);
  QvTestBagPut(w, 1, 90, 1);
  QvTestBagPut(w, 2, 7, 0);
  QvTestBagPut(w, 3, 242, 3);
  QvTestBagPut(w, 4, 0, 4);
  QvTestBagPut(w, 250, 241, 1);  // past the bag, but a real item
  QvTestBagPut(w, 251, 123, 1);
  QvTestMember m;
  // HP above the maximum makes a refresh visible: it cuts 300 down to 250.
  m.hpBase = 250, m.hp = 300;
  QvTestMemberPut(w, 6, m);
  QvTestMemberPut(w, 7, m);
  QvMenuBagClean(w);
  EXPECT_EQ(Bytes(0x7E2400, 5), (std::vector<uint8_t>{5, 0, 0, 0, 0}));
  EXPECT_EQ(Bytes(0x7E2500, 5), (std::vector<uint8_t>{2, 0, 0, 0, 0}));
  EXPECT_EQ(QvWramRead8(w, 0x7E2400 + 250), 241);
  EXPECT_EQ(QvWramRead8(w, 0x7E2400 + 251), 0);
  // Members 0-6 are refreshed, member 7 is not.
  EXPECT_EQ(QvCharWord(QvCharRecordOf(w, 6)->hp), 250);
  // The low-HP marks are two bytes a member, so member 6 has its mark at offset 12; a maximum of
  // 250 gives 25.
  EXPECT_EQ(QvWramRead8(w, 0x7E0D38 + 12), 25);
  EXPECT_EQ(QvCharWord(QvCharRecordOf(w, 7)->hp), 300);
}

TEST_F(MenuGates, TheItemGateOpensPastTheLocationsOrOnTheFlag) {
  struct Case {
    uint16_t location;
    uint8_t flags;
    int open;
  };
  // $01EF is the last closed location and $01F0 the first open one. Of the flags only bit 7 opens
  // the gate, as the 0x7F case shows.
  for (const Case& c : {Case{0x0013, 0, 0}, Case{0x01EF, 0, 0}, Case{0x01F0, 0, 1}, Case{0x01F7, 0, 1},
                        Case{0x0013, 0x80, 1}, Case{0x0013, 0x7F, 0}}) {
    QvWramWrite16(w, 0x7E0100, c.location);
    QvWramWrite8(w, 0x7F01CF, c.flags);
    QvMenuItemGateSet(w);
    EXPECT_EQ(QvMenuItemGate(), c.open) << c.location << "/" << int(c.flags);
  }
}

TEST_F(MenuGates, NothingWithoutAnImage) {
  QvMenuMemberListBuild(nullptr);
  QvMenuGatesSet(nullptr);
  QvMenuBagClean(nullptr);
  QvMenuItemGateSet(nullptr);
  EXPECT_EQ(QvMenuItemGate(), 0);
}

}  // namespace
