// The form screen's step over a fake slot list: a cursor that never rests on
// a locked or empty slot, the pick and the swap of two active entries, B, and
// the menu test's forced cursor and pick.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "field/wram.h"
#include "menu/menu_services.h"
#include "run/menu_screen_switches.h"
#include "run/menu_shell.h"
#include "tests/support/menu_rig.h"

namespace {

// The nine bytes handed to the form screen as its slot list. In these tests a plain entry number
// is open, 64 added to it marks it locked, and 0x80 is an empty slot.
struct FormFake {
  uint8_t slots[9];
};

void Slots(void* user, QvWram*, uint8_t out[9]) { memcpy(out, static_cast<FormFake*>(user)->slots, 9); }

struct FormRig : QvTestMenuRig {
  FormFake fake;
  // Slots beyond the given entries stay empty. The list may hold at most nine entries, the size of
  // the fake's array.
  explicit FormRig(std::initializer_list<uint8_t> active = {0, 1, 2}) {
    memset(fake.slots, 0x80, sizeof fake.slots);
    int i = 0;
    for (uint8_t e : active) fake.slots[i++] = e;
    QvMenuServices s{};
    s.user = &fake;
    s.formSlots = Slots;
    QvMenuServicesSet(&s);
    run->menu.screen = kQvScreenForm;
    Party({3, 5, 7, 1});
  }
  // Runs two steps: one with the pad, whose sounds are returned, and one with nothing held, whose
  // sounds are dropped. State read after this call is therefore the state after the quiet step.
  std::vector<std::string> Frame(uint16_t pad) {
    QvWramWrite8(w, 0x7E0D76, 0);
    std::vector<std::string> out;
    for (const std::string& line : Step(QvMenuFormStep, pad)) out.push_back(QvTestMenuSound(line));
    Step(QvMenuFormStep, 0);  // released again, so the next press counts
    return out;
  }
  std::vector<uint8_t> Order() const {
    std::vector<uint8_t> out;
    for (uint32_t i = 0; i < 4; i++) out.push_back(QvWramRead8(w, 0x7E2980 + i));
    return out;
  }
};

struct CursorCase {
  uint8_t slots[3];
  int32_t from;
  uint16_t pad;
  int32_t to;
};

TEST(MenuForm, TheCursorNeverStopsOnALockedOrEmptySlot) {
  // A skipped slot costs no extra press. With {0, 65, 2}, Down from 0 passes the locked slot 1 and
  // lands on 2. With {64, 1, 2}, Up from 1 passes the locked slot 0 and wraps round to 2.
  const CursorCase cases[] = {
      {{0, 1, 2}, 0, kQvPadDown, 1},         {{0, 1, 2}, 0, kQvPadUp, 2},
      {{0, 1, 2}, 2, kQvPadDown, 0},         {{0, 64 + 1, 2}, 0, kQvPadDown, 2},
      {{0, 64 + 1, 2}, 2, kQvPadUp, 0},      {{0, 0x80, 2}, 2, kQvPadDown, 0},
      {{64, 1, 2}, 1, kQvPadUp, 2},          {{0, 1, 0x80}, 1, kQvPadDown, 0},
  };
  for (const CursorCase& c : cases) {
    FormRig rig({c.slots[0], c.slots[1], c.slots[2]});
    rig.run->menu.formSlot = c.from;
    EXPECT_EQ(rig.Frame(c.pad), (std::vector<std::string>{"form-cursor 18:00 posted"})) << c.from << " " << c.pad;
    EXPECT_EQ(rig.run->menu.formSlot, c.to) << c.from << " " << c.pad;
  }
}

TEST(MenuForm, WithEveryOtherSlotLockedOrEmptyUpAndDownAreSilent) {
  // In each list slot 0 is the only open one, so a search in either direction finds no other place
  // to stop and the cursor stays.
  const uint8_t lists[][3] = {{0, 65, 66}, {0, 0x80, 0x80}, {0, 66, 0x80}};
  for (const auto& list : lists) {
    FormRig rig({list[0], list[1], list[2]});
    for (uint16_t pad : {kQvPadUp, kQvPadDown}) {
      EXPECT_EQ(rig.Frame(pad), (std::vector<std::string>{"form-cursor-refused silent"}));
      EXPECT_EQ(rig.run->menu.formSlot, 0);
    }
  }
}

TEST(MenuForm, APicksThenASecondASwapsThePickedAndPointedEntries) {
  FormRig rig;
  EXPECT_EQ(rig.Frame(kQvPadA), (std::vector<std::string>{"form-pick 18:00 posted"}));
  EXPECT_EQ(rig.run->menu.formPick, 0);
  EXPECT_EQ(rig.run->menu.formPickBlink, 1);
  rig.Frame(kQvPadDown);
  rig.Frame(kQvPadDown);
  ASSERT_EQ(rig.run->menu.formSlot, 2);
  EXPECT_EQ(rig.Frame(kQvPadA), (std::vector<std::string>{"form-confirm 18:00 posted"}));
  // Slots 0 and 2 of the party 3 5 7 1 change places, giving 7 5 3 1. The fourth byte lies outside
  // the three active entries and is left alone.
  EXPECT_EQ(rig.Order(), (std::vector<uint8_t>{7, 5, 3, 1}));
  EXPECT_EQ(rig.run->menu.formPick, -1);
  EXPECT_EQ(rig.run->menu.formPickBlink, 0);
}

// Both cases still play the confirm sound although the party order stays as it was; the first also
// checks that the pick ends.
TEST(MenuForm, ConfirmingOnThePickedSlotOrALockedOneSwapsNothing) {
  {
    FormRig rig;
    rig.run->menu.formPick = 1;
    rig.run->menu.formSlot = 1;
    EXPECT_EQ(rig.Frame(kQvPadA), (std::vector<std::string>{"form-confirm 18:00 posted"}));
    EXPECT_EQ(rig.Order(), (std::vector<uint8_t>{3, 5, 7, 1}));
    EXPECT_EQ(rig.run->menu.formPick, -1);
  }
  {
    // The pointed slot became locked while the pick was held.
    FormRig rig({0, 1, 64 + 2});
    rig.run->menu.formPick = 0;
    rig.run->menu.formSlot = 2;
    EXPECT_EQ(rig.Frame(kQvPadA), (std::vector<std::string>{"form-confirm 18:00 posted"}));
    EXPECT_EQ(rig.Order(), (std::vector<uint8_t>{3, 5, 7, 1}));
  }
}

// B works in two levels: the first press only ends the pick and stays on the form screen, and the
// second, with no pick left, leaves it.
TEST(MenuForm, BDropsAPickAndWithoutOneGoesBackToTheRibbon) {
  FormRig rig;
  rig.run->menu.formPick = 2;
  rig.run->menu.formPickBlink = 1;
  EXPECT_EQ(rig.Frame(kQvPadB), (std::vector<std::string>{"form-confirm 18:00 posted"}));
  EXPECT_EQ(rig.run->menu.formPick, -1);
  EXPECT_EQ(rig.run->menu.formPickBlink, 0);
  EXPECT_EQ(rig.run->menu.screen, kQvScreenForm);
  EXPECT_EQ(rig.Frame(kQvPadB), (std::vector<std::string>{"back-to-ribbon 18:00 posted"}));
  EXPECT_EQ(rig.run->menu.screen, kQvScreenRibbon);
}

// Step is called directly because Frame adds a quiet step, which would set the mark back to 1
// before it could be read. The mark is 1 on a quiet frame, 0 on the frame of the pick and -1 when
// the pick ends.
TEST(MenuForm, TheSpriteMarksAreAskedForOnQuietFramesAndClearedWhenAPickEnds) {
  FormRig rig;
  rig.Step(QvMenuFormStep, 0);
  EXPECT_EQ(rig.run->menu.spriteMark, 1);
  rig.Step(QvMenuFormStep, kQvPadA);  // the pick
  EXPECT_EQ(rig.run->menu.spriteMark, 0);
  rig.Step(QvMenuFormStep, 0);
  rig.Step(QvMenuFormStep, kQvPadB);  // the pick dropped
  EXPECT_EQ(rig.run->menu.spriteMark, -1);
}

}  // namespace
