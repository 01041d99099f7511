/*
 * Checks the scroll state that the menu lists keep in work RAM: window size, last first row, last
 * cursor cell and the scroll bar's step. QvMenuListScrollInit sets these from the base cell at
 * $0DDB, and QvMenuListPage then relies on them to move the first row at $0DD9 and the caller's
 * cursor cell. The equipment, tech and member lists turn their row counts into scroll steps of
 * their own. Much of the arithmetic is in bytes, so the cases include differences that go below
 * zero or wrap to 0.
 */
#include "menu/menu_list_scroll.h"

#include <gtest/gtest.h>

#include "field/wram.h"
#include "menu/menu_services.h"

namespace {

struct MenuListScroll : testing::Test {
  QvWram* w = QvWramCreate();
  // Empties the service table before a test, not after it, so a test that fills a slot has to
  // clear it itself.
  void SetUp() override { QvMenuServicesTestReset(); }
  void TearDown() override { QvWramFree(w); }
  // B, W and Set take an offset into bank 7E, not a full address.
  uint8_t B(uint32_t a) const { return QvWramRead8(w, 0x7E0000 + a); }
  uint16_t W(uint32_t a) const { return QvWramRead16(w, 0x7E0000 + a); }
  void Set(uint32_t a, uint32_t v) { QvWramWrite8(w, 0x7E0000 + a, v); }
};

// For 20 rows in a window of 8 with base 4, the last first row is 20 - 8 = 12 and the last cell 4
// + 8 - 1 = 11. A list shorter than its window ends at its own last row: 3 rows give cell 6.
TEST_F(MenuListScroll, InitSetsPageLastCellsAndBarStep) {
  struct Case {
    int32_t visible, total, span;
    uint8_t base;
    uint8_t lastCell, lastFirst;
    // The span divided by total - visible taken as a byte: 3 - 8 = -5 becomes 251. A byte of 0
    // would divide by zero, so the step is 0xFFFF instead.
    uint16_t step;
  } cases[] = {
      {8, 20, 0x1500, 4, 11, 12, 0x1500 / 12},
      {8, 8, 0x1500, 4, 11, 0, 0xFFFF},   // exactly as long as its window
      {8, 3, 0x1500, 4, 6, 0, 0x1500 / 251},  // shorter: the difference as a byte
      {8, 0, 0x1500, 4, 4, 0, 0x1500 / 248},  // empty: the base alone
      {3, 7, 0x09AA, 11, 13, 4, 0x09AA / 4},
      {8, 264, 0x1500, 4, 11, 0, 0xFFFF},  // a difference of 256 has no step
  };
  for (const Case& c : cases) {
    Set(0x0DDB, c.base);
    QvMenuListScrollInit(w, c.visible, c.total, c.span);
    SCOPED_TRACE(testing::Message() << c.visible << " of " << c.total);
    EXPECT_EQ(B(0x0DD8), c.visible);
    EXPECT_EQ(B(0x0DDC), c.lastCell);
    // The last first row is kept at three addresses, and they must agree after the init.
    EXPECT_EQ(B(0x0DDA), c.lastFirst);
    EXPECT_EQ(B(0x0D94), c.lastFirst);
    EXPECT_EQ(B(0x0057), c.lastFirst);
    EXPECT_EQ(W(0x0D98), c.step);
  }
}

TEST_F(MenuListScroll, PagingUpPastTheTopLandsOnRowZeroAndTheFirstCell) {
  Set(0x0DDB, 4);
  QvMenuListScrollInit(w, 8, 30, 0x1500);
  Set(0x0DD9, 2);
  int32_t cell = 9;
  // Bit 1 of the buttons pages up. Row 2 less a page of 8 falls below 0, so the list stops at row
  // 0 and the cursor goes to the base cell 4.
  EXPECT_EQ(QvMenuListPage(w, 2, &cell), 1);
  EXPECT_EQ(B(0x0DD9), 0);
  EXPECT_EQ(B(0x0D95), 0);
  EXPECT_EQ(B(0x0081), 0xFF);
  EXPECT_EQ(cell, 4);
}

TEST_F(MenuListScroll, PagingDownStopsAtTheLastFirstRowOnTheLastCell) {
  Set(0x0DDB, 4);
  QvMenuListScrollInit(w, 8, 20, 0x1500);  // last first row 12, last cell 11
  int32_t cell = 5;
  EXPECT_EQ(QvMenuListPage(w, 1, &cell), 1);  // 0 -> 8, inside the list
  EXPECT_EQ(B(0x0DD9), 8);
  EXPECT_EQ(cell, 5);
  EXPECT_EQ(QvMenuListPage(w, 1, &cell), 1);  // 16 is past 12
  EXPECT_EQ(B(0x0DD9), 12);
  EXPECT_EQ(cell, 11);
  // A page that moves sets $0081 to $FF, so it is cleared here to show that a refused page leaves
  // it alone.
  Set(0x0081, 0);
  EXPECT_EQ(QvMenuListPage(w, 1, &cell), 0);  // already at the end: nothing moved
  EXPECT_EQ(B(0x0081), 0);
  EXPECT_EQ(QvMenuListPage(w, 0x10, &cell), 0);  // neither page bit
}

TEST_F(MenuListScroll, TheScreensListsScaleTheirRanges) {
  Set(0x0FC8, 9);
  Set(0x0D95, 9);
  QvMenuEquipListScrollInit(w, 20);
  EXPECT_EQ(B(0x0FC8), 0);
  EXPECT_EQ(B(0x0DDB), 4);
  EXPECT_EQ(B(0x0DDC), 11);
  EXPECT_EQ(B(0x0D94), 48);  // 12 rows of 4 steps
  EXPECT_EQ(B(0x0D95), 0);

  // Five rows in a window of 3 leave 2 to scroll. At 12 steps a row the range is 24, and starting
  // at row 2 puts the position at 24 too; the bar's step still divides by the 2 rows.
  Set(0x0085, 5);
  Set(0x041A, 2);
  QvMenuTechMemberScrollInit(w);
  EXPECT_EQ(B(0x0DDB), 11);
  EXPECT_EQ(B(0x0DDC), 13);
  EXPECT_EQ(B(0x0D94), 24);  // 2 rows of 12
  EXPECT_EQ(W(0x0D92), 0x1278);
  EXPECT_EQ(B(0x0D95), 24);
  EXPECT_EQ(W(0x0D98), 0x09AA / 2);
}

TEST_F(MenuListScroll, TheMemberListNeedsMembers) {
  int32_t shown = 0;
  Set(0x0D96, 7);
  QvMenuMemberScrollInit(w, &shown);
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(B(0x0D96), 7);
  // Three members give a range of 3 * 12 = 36, and a first row of 1 gives position 12. Here the
  // bar's step divides by the scaled range, not by the rows.
  Set(0x0FC4, 3);
  Set(0x0413, 1);
  QvMenuMemberScrollInit(w, &shown);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(B(0x0D94), 36);
  EXPECT_EQ(W(0x0D98), 0x7400 / 36);
  EXPECT_EQ(B(0x0D96), 0);
  EXPECT_EQ(W(0x0D92), 0x1268);
  EXPECT_EQ(B(0x0D95), 12);
  // 64 members wrap the byte range to 0: no step rather than a division by it.
  Set(0x0FC4, 64);
  QvMenuMemberScrollInit(w, &shown);
  EXPECT_EQ(B(0x0D94), 0);
  EXPECT_EQ(W(0x0D98), 0xFFFF);
}

TEST_F(MenuListScroll, TheEquipmentWindowSlidesByItsSignedStep) {
  // A first argument of 1 puts both words at their start and stores the signed step, -4 as 0xFFFC;
  // 0 then moves them by it, 0x611F to 0x611B. The later 1 with +1 starts afresh instead of going
  // on from there.
  QvMenuEquipWindowSlide(w, 1, -1);
  EXPECT_EQ(W(0x0026), 0xFFFC);
  EXPECT_EQ(W(0x0022), 0x611F);
  EXPECT_EQ(W(0x0024), 0x404F);
  QvMenuEquipWindowSlide(w, 0, -1);
  EXPECT_EQ(W(0x0022), 0x611B);
  EXPECT_EQ(W(0x0024), 0x404B);
  QvMenuEquipWindowSlide(w, 1, +1);
  QvMenuEquipWindowSlide(w, 0, +1);
  EXPECT_EQ(W(0x0022), 0x6103);
  EXPECT_EQ(W(0x0024), 0x4033);
}

TEST_F(MenuListScroll, AFilledSlotTakesTheCallAndNoImageDoesNothing) {
  struct Seen {
    int32_t visible = -1;
  } seen;
  QvMenuServices s{};
  s.user = &seen;
  s.listScrollInit = [](void* u, QvWram*, int32_t visible, int32_t, int32_t) { static_cast<Seen*>(u)->visible = visible; };
  QvMenuServicesSet(&s);
  QvMenuListScrollInit(w, 5, 9, 0x100);
  EXPECT_EQ(seen.visible, 5);
  // Still zero, as in a new image: the built-in init did not run beside the slot.
  EXPECT_EQ(B(0x0DD8), 0);
  // The slot has to go first, or the null image below would reach the fake and not the built-in
  // code.
  QvMenuServicesTestReset();
  int32_t cell = 3, shown = 0;
  QvMenuListScrollInit(nullptr, 8, 20, 0x1500);
  EXPECT_EQ(QvMenuListPage(nullptr, 1, &cell), 0);
  QvMenuMemberScrollInit(nullptr, &shown);
  QvMenuEquipWindowSlide(nullptr, 1, 1);
  EXPECT_EQ(cell, 3);
  EXPECT_EQ(shown, 0);
}

}  // namespace
