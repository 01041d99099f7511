// The configuration screen's step over a fake configuration input: the
// record it hands over, the screen's exit, the blip and stereo posts, the
// window style, and the label and value reveal.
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

// The service table's user pointer carries this struct into the four callbacks below. A test sets
// the answers here before a frame, then reads from seen what the step handed over. The defaults
// answer "stay on the screen, no blip, no stereo parameter, style unchanged", so a test sets just
// what it is about.
struct ConfigFake {
  int result = 0;          // what the input answers
  int32_t blip = 0, stereo = -1, styleChanged = 0;
  std::vector<QvMenuConfigRecord> seen;  // the records handed in
  int32_t valueText[12] = {};
  const char* label = "Abc";
  const char* texts[16] = {};
};

// The record is copied before the answers overwrite it, so seen holds what the step filled in.
// That is why the stereo of -1 checked in the first test is the step's own value and not the
// fake's.
int Input(void* user, QvWram*, int32_t*, int32_t*, QvMenuConfigRecord* r) {
  ConfigFake* f = static_cast<ConfigFake*>(user);
  f->seen.push_back(*r);
  r->blip = f->blip;
  r->stereo = f->stereo;
  r->styleChanged = f->styleChanged;
  return f->result;
}
int32_t ValueText(void* user, const QvMenuContext*, int32_t item) {
  return item >= 0 && item < 12 ? static_cast<ConfigFake*>(user)->valueText[item] : 0;
}
// The value is left empty here, so the value letters a test sees come by the other way: ValueText
// gives a text number and TextGet turns it into the string. With valueText[2] = 7 and texts[7] =
// "On", item 2 shows "On".
int ItemText(void* user, const QvMenuContext*, int32_t, char* label, int32_t labelCap, char* value, int32_t valueCap) {
  snprintf(label, size_t(labelCap), "%s", static_cast<ConfigFake*>(user)->label);
  if (valueCap > 0) value[0] = 0;
  return 1;
}
// A number outside the table and an entry that was not set both give an empty string, because
// passing a null pointer to "%s" would be undefined.
void TextGet(void* user, int32_t number, char* out, int32_t capacity) {
  const char* t = number >= 0 && number < 16 ? static_cast<ConfigFake*>(user)->texts[number] : nullptr;
  snprintf(out, size_t(capacity), "%s", t ? t : "");
}

struct ConfigRig : QvTestMenuRig {
  ConfigFake fake;
  ConfigRig() {
    QvMenuConfigTestReset();
    QvMenuServices s{};
    s.user = &fake;
    s.configInput = Input;
    s.configValueText = ValueText;
    s.configItemText = ItemText;
    s.textGet = TextGet;
    QvMenuServicesSet(&s);
    run->menu.screen = kQvScreenConfig;
    run->menu.configCell = 0;
    QvWramWrite8(w, 0x7E0D77, 0xFF);  // no item shown yet
  }
  // Clearing $0D76 lets a sound of this frame be posted whatever an earlier frame played. A test
  // of the throttle must call Step itself, as this would wipe the count it has set.
  std::vector<std::string> Frame(uint16_t pad) {
    QvWramWrite8(w, 0x7E0D76, 0);
    std::vector<std::string> out;
    for (const std::string& line : Step(QvMenuConfigStep, pad)) out.push_back(QvTestMenuSound(line));
    return out;
  }
};

struct PadCase {
  uint16_t pad;
  int32_t a, b, direction;
};

// The directions are numbered right 0, left 1, down 2, up 3, and the lowest number held wins:
// left, down and up together give 1. No direction gives -1.
TEST(MenuConfig, TheRecordCarriesThePressedButtonsAndTheFirstPressedDirection) {
  const PadCase cases[] = {
      {0, 0, 0, -1},
      {kQvPadRight | kQvPadUp, 0, 0, 0},
      {kQvPadLeft | kQvPadDown | kQvPadUp, 0, 0, 1},
      {kQvPadDown | kQvPadUp, 0, 0, 2},
      {kQvPadUp, 0, 0, 3},
      {kQvPadA, 1, 0, -1},
      {kQvPadB | kQvPadLeft, 0, 1, 1},
  };
  for (const PadCase& c : cases) {
    // A new rig for each case keeps the pad of the case before from counting as held.
    ConfigRig rig;
    // Set to 1 beforehand, so the 0 checked below shows that the step cleared it.
    rig.run->menu.lineTable = 1;
    rig.Frame(c.pad);
    ASSERT_EQ(rig.fake.seen.size(), 1u);
    const QvMenuConfigRecord& r = rig.fake.seen[0];
    EXPECT_EQ(r.aPressed, c.a) << c.pad;
    EXPECT_EQ(r.bPressed, c.b) << c.pad;
    EXPECT_EQ(r.direction, c.direction) << c.pad;
    EXPECT_EQ(r.defaults, 0);
    EXPECT_EQ(r.stereo, -1);
    EXPECT_EQ(rig.run->menu.lineTable, 0);
  }
}

TEST(MenuConfig, AHeldFromTheLastFrameAndARepeatThatDidNotFireAreNotPressed) {
  ConfigRig rig;
  rig.Frame(kQvPadA | kQvPadDown);
  rig.Frame(kQvPadA | kQvPadDown);
  ASSERT_EQ(rig.fake.seen.size(), 2u);
  EXPECT_EQ(rig.fake.seen[1].aPressed, 0);
  EXPECT_EQ(rig.fake.seen[1].direction, -1);
}

TEST(MenuConfig, LeavingGoesBackToTheRibbonWithTheCursorSound) {
  ConfigRig rig;
  rig.fake.result = 1;
  EXPECT_EQ(rig.Frame(kQvPadB), (std::vector<std::string>{"back-to-ribbon 18:00 posted"}));
  EXPECT_EQ(rig.run->menu.screen, kQvScreenRibbon);
  EXPECT_EQ(rig.run->menu.revealState, 0);
  EXPECT_EQ(QvWramRead8(rig.w, 0x7E0D77), 0xFF);  // no reveal started on the way out
}

TEST(MenuConfig, TheBlipIsThrottledButTheStereoParameterIsPostedAtOnce) {
  ConfigRig rig;
  rig.fake.blip = 1;
  rig.fake.stereo = 0x01;
  QvWramWrite8(rig.w, 0x7E0D76, 2);  // a cursor sound two frames ago
  // The step is called directly because Frame would zero the 2 just written to $0D76 and the blip
  // would then be posted.
  const std::vector<std::string> lines = rig.Step(QvMenuConfigStep, 0);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(QvTestMenuSound(lines[0]), "config-blip 18:00 THROTTLED");
  EXPECT_EQ(lines[1], "menusfx-menu: config-stereo -> cmd=F3 param=01 posted (C2/C028, unthrottled)");
  EXPECT_EQ(QvWramRead8(rig.w, 0x7E1E00), 0xF3);
  EXPECT_EQ(QvWramRead8(rig.w, 0x7E1E01), 0x01);
}

TEST(MenuConfig, WithoutABlipOrStereoParameterNothingIsPosted) {
  ConfigRig rig;
  EXPECT_TRUE(rig.Frame(kQvPadRight).empty());
  EXPECT_EQ(QvWramRead8(rig.w, 0x7E1E00), 0);
}

// $3D is 0011 1101 in binary and its low three bits are 5. The first frame shows that the byte
// alone changes nothing: the style is taken over when the input sets styleChanged.
TEST(MenuConfig, AChangedWindowStyleTakesTheLowBitsOf0D8C) {
  ConfigRig rig;
  rig.run->menu.chosenStyle = 1;
  QvWramWrite8(rig.w, 0x7E0D8C, 0x3D);
  rig.Frame(0);
  EXPECT_EQ(rig.run->menu.chosenStyle, 1);  // unchanged without the record's word
  rig.fake.styleChanged = 1;
  rig.Frame(0);
  EXPECT_EQ(rig.run->menu.chosenStyle, 5);
}

TEST(MenuConfig, TheLabelThenTheValueAreRevealedOneLetterAFrame) {
  ConfigRig rig;
  rig.run->menu.configCell = 2;
  rig.fake.valueText[2] = 7;
  rig.fake.texts[7] = "On";
  rig.fake.texts[8] = "Off";
  struct Want {
    int32_t state, label, value;
  };
  // "Abc" takes three frames in state 1 and "On" two in state 2. The sixth frame finds no letter
  // left and goes to state 0, and the seventh shows that it stays there.
  const Want frames[] = {{1, 1, 0}, {1, 2, 0}, {1, 3, 0}, {2, 3, 1}, {2, 3, 2}, {0, 3, 2}, {0, 3, 2}};
  for (const Want& want : frames) {
    rig.Frame(0);
    EXPECT_EQ(rig.run->menu.revealState, want.state);
    EXPECT_EQ(rig.run->menu.labelCount, want.label);
    EXPECT_EQ(rig.run->menu.valueCount, want.value);
  }
  EXPECT_EQ(QvWramRead8(rig.w, 0x7E0D77), 2);
  EXPECT_EQ(QvWramRead8(rig.w, 0x7E0D78), 7);
  // The value changes on the same item: only the value is revealed again.
  rig.fake.valueText[2] = 8;
  // The restart already shows the first letter in the frame that notices the change. "Off" is
  // therefore complete two frames later, and one more frame ends the reveal.
  rig.Frame(0);
  EXPECT_EQ(QvWramRead8(rig.w, 0x7E0D78), 8);
  EXPECT_EQ(rig.run->menu.revealState, 2);
  EXPECT_EQ(rig.run->menu.labelCount, 3);
  EXPECT_EQ(rig.run->menu.valueCount, 1);
  rig.Frame(0);
  rig.Frame(0);
  EXPECT_EQ(rig.run->menu.valueCount, 3);
  rig.Frame(0);
  EXPECT_EQ(rig.run->menu.revealState, 0);
}

// With the cell at 12 the item is 5, from the low bits of $35, so the cell number itself is not
// used as an item.
TEST(MenuConfig, ACellAbove11NamesTheItemFrom0417) {
  ConfigRig rig;
  rig.run->menu.configCell = 12;
  QvWramWrite8(rig.w, 0x7E0417, 0x35);
  rig.Frame(0);
  EXPECT_EQ(QvWramRead8(rig.w, 0x7E0D77), 5);
  EXPECT_EQ(rig.run->menu.revealState, 1);
}

// The change comes with two of the label's three letters out. The counts start over within the
// same frame, so one letter shows rather than none.
TEST(MenuConfig, ANewItemRestartsTheRevealFromTheLabel) {
  ConfigRig rig;
  rig.run->menu.configCell = 1;
  rig.Frame(0);
  rig.Frame(0);
  ASSERT_EQ(rig.run->menu.labelCount, 2);
  rig.run->menu.configCell = 3;
  rig.Frame(0);
  EXPECT_EQ(QvWramRead8(rig.w, 0x7E0D77), 3);
  EXPECT_EQ(rig.run->menu.revealState, 1);
  EXPECT_EQ(rig.run->menu.labelCount, 1);
  EXPECT_EQ(rig.run->menu.valueCount, 0);
}

}  // namespace
