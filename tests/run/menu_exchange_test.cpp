// The party exchange's step over fake exchange rules: the cursor's direction
// bits, the pick, the confirm or cancel, and B closing the exchange (with the
// field song's return when the exchange song plays).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "field/wram.h"
#include "menu/menu_services.h"
#include "run/menu_screen_switches.h"
#include "run/menu_shell.h"
#include "tests/support/menu_rig.h"

namespace {

// Answers are set by a test and calls are recorded for it. All answers start at 0, so the rules
// refuse a pick, a move and a swap until a test says otherwise.
struct ExchangeFake {
  int pickAnswer = 0, moveAnswer = 0, confirmAnswer = 0;
  int picks = 0;
  std::vector<int32_t> moves;    // the direction bits handed in
  std::vector<int> confirms;     // the confirm flags handed in
};

int Pick(void* user, QvWram*) {
  ExchangeFake* f = static_cast<ExchangeFake*>(user);
  f->picks++;
  return f->pickAnswer;
}
int Move(void* user, QvWram*, int32_t bits) {
  ExchangeFake* f = static_cast<ExchangeFake*>(user);
  f->moves.push_back(bits);
  return f->moveAnswer;
}
// Flag 1 means confirm and 0 means cancel. Only a confirm with a non-zero answer swaps, always
// positions 1 and 4, so the new order can be read from the party bytes. A cancel returns 0 even
// when confirmAnswer is 1.
int Confirm(void* user, QvWram* w, int confirm) {
  ExchangeFake* f = static_cast<ExchangeFake*>(user);
  f->confirms.push_back(confirm);
  if (confirm && f->confirmAnswer) QvPartySwap(w, 1, 4);
  return confirm ? f->confirmAnswer : 0;
}

struct ExchangeRig : QvTestMenuRig {
  ExchangeFake fake;
  ExchangeRig() {
    QvMenuExchangeTestReset();
    QvMenuServices s{};
    // The fake is a member of the rig, so this pointer stays good for as long as the rig's frames
    // run.
    s.user = &fake;
    s.exchangePick = Pick;
    s.exchangeCursorMove = Move;
    s.exchangeConfirm = Confirm;
    QvMenuServicesSet(&s);
    run->menu.screen = kQvScreenExchange;
    run->menu.exchangeKind = 1;
    run->menu.exchangePhase = 1;
    run->frame = 321;
    Party({0, 1, 2, 3, 4, 5});
  }
  std::vector<std::string> Frame(uint16_t pad) {
    // The throttle byte is cleared before the step, so that a sound posted by an earlier frame
    // cannot hold back this one's.
    QvWramWrite8(w, 0x7E0D76, 0);
    std::vector<std::string> out;
    for (const std::string& line : Step(QvMenuExchangeStep, pad)) out.push_back(QvTestMenuSound(line));
    return out;
  }
};

TEST(MenuExchange, ThePressedDirectionsReachTheCursorAsItsBits) {
  const struct {
    uint16_t pad;
    // Right is 1, Left 2, Down 4 and Up 8, and two directions add up: Up with Right gives 8 + 1 =
    // 9. With no direction the cursor rule is still called, with 0.
    int32_t bits;
  } cases[] = {{0, 0},          {kQvPadRight, 1},          {kQvPadLeft, 2}, {kQvPadDown, 4},
               {kQvPadUp, 8},   {kQvPadUp | kQvPadRight, 9}, {kQvPadLeft | kQvPadDown, 6}};
  for (const auto& c : cases) {
    // Each case gets a new rig, so no button is held over from the case before and moves holds
    // this case's call alone.
    ExchangeRig rig;
    rig.Frame(c.pad);
    ASSERT_EQ(rig.fake.moves.size(), 1u);
    EXPECT_EQ(rig.fake.moves[0], c.bits) << c.pad;
    EXPECT_EQ(rig.run->menu.spriteMark, 1);
  }
}

TEST(MenuExchange, OnlyAMovedCursorBlips) {
  ExchangeRig rig;
  EXPECT_TRUE(rig.Frame(kQvPadDown).empty());
  // Down is released here; without this frame the next Down would count as held and bring no new
  // press.
  rig.Frame(0);
  rig.fake.moveAnswer = 1;
  EXPECT_EQ(rig.Frame(kQvPadDown), (std::vector<std::string>{"exch-cursor 18:00 posted"}));
  // Held on: the repeat has not fired, so no bits reach the cursor.
  rig.Frame(kQvPadDown);
  EXPECT_EQ(rig.fake.moves.back(), 0);
}

TEST(MenuExchange, APicksOnlyWhenTheRulesAllowIt) {
  ExchangeRig rig;
  EXPECT_TRUE(rig.Frame(kQvPadA).empty());  // a locked member
  EXPECT_EQ(rig.run->menu.exchangePhase, 1);
  EXPECT_EQ(rig.run->menu.formPickBlink, 0);
  EXPECT_TRUE(rig.fake.moves.empty());  // A pressed: the cursor does not move
  rig.Frame(0);
  rig.fake.pickAnswer = 1;
  EXPECT_EQ(rig.Frame(kQvPadA), (std::vector<std::string>{"exch-pick 18:00 posted"}));
  EXPECT_EQ(rig.run->menu.exchangePhase, 2);
  EXPECT_EQ(rig.run->menu.formPickBlink, 1);
  // The count is 2 because the refused A asked the rules as well.
  EXPECT_EQ(rig.fake.picks, 2);
}

class MenuExchangeB : public testing::TestWithParam<int32_t> {};

// The parameter is the song phase. With phase 0 the four bytes from 0x7E1E00 stay 0; with 1, 2 or
// 3 they hold the posted command. The screen asks to close in both cases.
TEST_P(MenuExchangeB, BClosesAndPostsTheFieldSongsReturnWhileTheExchangeSongIsSet) {
  ExchangeRig rig;
  rig.run->menu.exchangeSongPhase = GetParam();
  EXPECT_TRUE(rig.Frame(kQvPadB).empty());
  EXPECT_EQ(rig.run->menu.closeRequest, 1);
  const uint8_t want[4] = {0x81, 0x08, 0x01, 0x01};
  for (uint32_t i = 0; i < 4; i++)
    EXPECT_EQ(QvWramRead8(rig.w, 0x7E1E00 + i), GetParam() ? want[i] : 0) << i;
  EXPECT_TRUE(rig.fake.moves.empty());
}

INSTANTIATE_TEST_SUITE_P(SongPhases, MenuExchangeB, testing::Values(0, 1, 2, 3));

TEST(MenuExchange, APickedMemberIsSwappedWithAAndTheSwapIsTraced) {
  ExchangeRig rig;
  QvTestEnv trace("QV_SHOPTRACE", "1");
  rig.run->menu.exchangePhase = 2;
  rig.run->menu.formPickBlink = 1;
  rig.fake.confirmAnswer = 1;
  EXPECT_EQ(rig.Frame(kQvPadA), (std::vector<std::string>{"exch-confirm 18:00 posted"}));
  EXPECT_EQ(rig.fake.confirms, (std::vector<int>{1}));
  EXPECT_EQ(rig.run->menu.exchangePhase, 1);
  EXPECT_EQ(rig.run->menu.formPickBlink, 0);
  EXPECT_EQ(rig.run->menu.spriteMark, -1);
  // The fake swaps positions 1 and 4 of 0 1 2 3 4 5, which gives 0 4 2 3 1 5. The last three of
  // the nine places are empty and print as 80.
  EXPECT_NE(rig.printed.find("exchange: f321 swap -> party 00 04 02 | 03 01 05 80 80 80\n"), std::string::npos)
      << rig.printed;
}

TEST(MenuExchange, BCancelsAPickWithoutClosingOrTracing) {
  ExchangeRig rig;
  // The trace is on, so the missing swap line below shows that no swap was traced, not that
  // tracing was off.
  QvTestEnv trace("QV_SHOPTRACE", "1");
  rig.run->menu.exchangePhase = 2;
  rig.run->menu.formPickBlink = 1;
  rig.run->menu.exchangeSongPhase = 1;
  // The fake would swap if it were handed flag 1, so the unchanged party byte at the end also
  // proves that B passes 0.
  rig.fake.confirmAnswer = 1;
  EXPECT_EQ(rig.Frame(kQvPadB), (std::vector<std::string>{"exch-confirm 18:00 posted"}));
  EXPECT_EQ(rig.fake.confirms, (std::vector<int>{0}));
  EXPECT_EQ(rig.run->menu.closeRequest, 0);
  // The song phase is 1, so a close would have left 0x08 here and 0x01 in the byte checked next.
  EXPECT_EQ(QvWramRead8(rig.w, 0x7E1E01), 0);  // the confirm's effect, not the song's return
  EXPECT_EQ(QvWramRead8(rig.w, 0x7E1E03), 0);
  EXPECT_EQ(rig.run->menu.exchangePhase, 1);
  EXPECT_EQ(rig.run->menu.spriteMark, -1);
  EXPECT_EQ(rig.printed.find("swap"), std::string::npos);
  EXPECT_EQ(QvWramRead8(rig.w, 0x7E2981), 1);
}

TEST(MenuExchange, WithAPickTheCursorStillMovesWithoutAOrB) {
  ExchangeRig rig;
  rig.run->menu.exchangePhase = 2;
  rig.fake.moveAnswer = 1;
  EXPECT_EQ(rig.Frame(kQvPadLeft), (std::vector<std::string>{"exch-cursor 18:00 posted"}));
  EXPECT_EQ(rig.fake.moves, (std::vector<int32_t>{2}));
  EXPECT_TRUE(rig.fake.confirms.empty());
  EXPECT_EQ(rig.run->menu.exchangePhase, 2);
}

}  // namespace
