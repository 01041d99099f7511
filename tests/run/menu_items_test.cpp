// The item screen: the list's cursor, scroll and page keys, picking, moving
// and swapping, the information window, a consumable's or a tab's use on a
// target with its count-up, the labels row and "Organize".
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "data/asset_container.h"
#include "data/rom_image.h"
#include "data/rom_view.h"
#include "field/wram.h"
#include "menu/menu_services.h"
#include "run/menu_shell.h"
#include "tests/support/container_writer.h"
#include "tests/support/menu_rig.h"
#include "tests/support/synthetic_rom.h"
#include "tests/support/temp_files.h"
#include "support/rom_excerpt_rig.h"

namespace {

// The menus' item rules as a test wants them answered, and the calls made.
struct ItemFake {
  std::vector<std::string> calls;
  std::set<int32_t> usable;     // ids the menu can use
  int useful = 1;
  int targetsAll = 0;
  int32_t tabKind = 0;          // the stat kind of tabId
  int32_t tabId = -1;
  int tabUsable = 1;
  int32_t applyResult = 0;
  int32_t applyAmounts[6] = {-1, -1, -1, -1, -1, -1};
  int pageChanged = 0;          // listPage's answer
  int32_t pageFirst = 0, pageCursor = 0;  // what a page move leaves in $0DD9 and the cursor
  QvWram* w = nullptr;
};

ItemFake* F(void* u) { return static_cast<ItemFake*>(u); }
void Call(void* u, const char* fmt, int a = 0, int b = 0, int c = 0) {
  char text[64];
  snprintf(text, sizeof text, fmt, a, b, c);
  F(u)->calls.push_back(text);
}

int32_t Apply(void* u, QvWram*, int32_t slot, int32_t target, int32_t amounts[6]) {
  Call(u, "apply %d %d", slot, target);
  for (int i = 0; i < 6; i++) amounts[i] = F(u)->applyAmounts[i];
  return F(u)->applyResult;
}
int MenuUsable(void* u, int32_t id) { return F(u)->usable.count(id) ? 1 : 0; }
void PowerSet(void* u, QvWram*, int32_t id) { Call(u, "power %d", id); }
void TabApply(void* u, const uint8_t*, int32_t, QvWram*, int32_t target, int32_t kind) {
  Call(u, "tab-apply %d %d", target, kind);
}
int32_t TabStat(void* u, int32_t id) { return id == F(u)->tabId ? F(u)->tabKind : 0; }
int TabUsable(void* u, const uint8_t*, int32_t, QvWram*, int32_t slot, int32_t target) {
  Call(u, "tab-usable %d %d", slot, target);
  return F(u)->tabUsable;
}
int TargetsAll(void* u, QvWram*, int32_t slot) {
  Call(u, "targets-all %d", slot);
  return F(u)->targetsAll;
}
int Useful(void* u, QvWram*, int32_t slot, int32_t target) {
  Call(u, "useful %d %d", slot, target);
  return F(u)->useful;
}
void Poses(void* u, QvWram*) { Call(u, "poses"); }
// The sort stands in as a swap of the first two slots.
void Sort(void* u, QvWram* w) {
  Call(u, "sort");
  QvInventorySwap(w, 0, 1);
}
int Page(void* u, QvWram* w, int32_t bits, int32_t* cursor) {
  Call(u, "page %d first=%d cursor=%d", bits, QvWramRead8(w, 0x7E0DD9), QvWramRead8(w, 0x7E0081));
  if (F(u)->pageChanged) QvWramWrite8(w, 0x7E0DD9, uint8_t(F(u)->pageFirst));
  *cursor = F(u)->pageCursor;
  return F(u)->pageChanged;
}

std::vector<std::string> Sounds(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& l : lines) out.push_back(QvTestMenuSound(l));
  return out;
}
using Lines = std::vector<std::string>;

class Items : public testing::Test {
 protected:
  void SetUp() override {
    QvMenuServices s{};
    s.user = &fake;
    s.itemApply = Apply;
    s.itemMenuUsable = MenuUsable;
    s.itemPowerSet = PowerSet;
    s.itemTabApply = TabApply;
    s.itemTabStat = TabStat;
    s.itemTabUsable = TabUsable;
    s.itemTargetsAll = TargetsAll;
    s.itemUseful = Useful;
    s.partyPosesSet = Poses;
    s.inventorySort = Sort;
    s.listPage = Page;
    QvMenuServicesSet(&s);
    rig.Party({0, 1, 2});
    // The screen as its opening leaves it: the list with the cursor.
    m = &rig.run->menu;
    m->screen = kQvScreenItems;
    m->itemMode = m->rememberedMode = 2;
    m->labelsRow = -1;
  }
  void TearDown() override {
    QvRomTestReset();
    QvRomTestDigestSet(nullptr);
  }
  // One input frame; the frames between presses have run the throttle out.
  Lines Step(uint16_t pad) {
    QvWramWrite8(rig.w, 0x7E0D76, 0);
    return Sounds(rig.Step(QvMenuItemStep, pad));
  }
  // A press on one frame, released on the next (whose sounds are dropped).
  Lines Tap(uint16_t pad) {
    Lines l = Step(pad);
    Step(0);
    return l;
  }
  uint8_t Ram(uint32_t a) { return QvWramRead8(rig.w, a); }
  void Poke(uint32_t a, uint8_t v) { QvWramWrite8(rig.w, a, v); }
  std::vector<uint8_t> BagBytes() {
    return std::vector<uint8_t>(QvWramBytes(rig.w) + 0x2400, QvWramBytes(rig.w) + 0x2600);
  }
  // Picks the slot under the cursor twice (the use of a consumable).
  void UseSlotUnderCursor() {
    Tap(kQvPadA);
    Step(kQvPadA);
  }
  // A consumable (id, count) the menu can use, in `slot` with the cursor on
  // it, whose use restores what `result` says: used, then the target's two
  // set-up frames, so the next press is read on the first member.
  void ToTarget(uint8_t id, uint8_t count, int32_t result, int slot = 0) {
    rig.Bag(slot, id, count);
    m->itemRow = slot;
    fake.usable = {id};
    fake.applyResult = result;
    UseSlotUnderCursor();
    Step(0);
    Step(0);
  }
  // The count-up's index after each of `frames` input frames.
  std::vector<int32_t> HealIndexes(int frames) {
    std::vector<int32_t> seen;
    for (int f = 0; f < frames; f++) {
      Step(0);
      seen.push_back(m->healIndex);
    }
    return seen;
  }
  QvTestMenuRig rig;
  ItemFake fake;
  QvMenuShellState* m = nullptr;
};

TEST_F(Items, TheCursorsEdgesAreSilent) {
  struct Case {
    int32_t row, first;
    uint16_t pad;
  } cases[] = {{0, 0, kQvPadUp}, {9, 232, kQvPadDown}};
  for (const Case& c : cases) {
    m->itemRow = c.row;
    m->itemFirst = c.first;
    EXPECT_EQ(Step(c.pad), Lines{"item-edge silent"});
    EXPECT_EQ(m->itemRow, c.row);
    EXPECT_EQ(m->itemFirst, c.first);
    EXPECT_EQ(Ram(0x7E0415), c.row);
    EXPECT_EQ(Ram(0x7E0416), c.first);
    EXPECT_EQ(m->listScrollStep, 0);
    Step(0);
  }
}

TEST_F(Items, UpAndDownMoveTheRowInsideTheWindow) {
  m->itemRow = 3;
  m->itemFirst = 20;
  EXPECT_EQ(Tap(kQvPadDown), Lines{"item-cursor 18:00 posted"});
  EXPECT_EQ(Ram(0x7E0415), 4);
  EXPECT_EQ(Ram(0x7E0416), 20);
  EXPECT_EQ(Ram(0x7E0D95), 0);  // the first row did not change
  EXPECT_EQ(Tap(kQvPadUp), Lines{"item-cursor 18:00 posted"});
  EXPECT_EQ(Tap(kQvPadUp), Lines{"item-cursor 18:00 posted"});
  EXPECT_EQ(m->itemRow, 2);
  EXPECT_EQ(m->listScrollStep, 0);
}

TEST_F(Items, RowsOutsideTheWindowAreClampedBeforeTheStep) {
  m->itemRow = 14;
  m->itemFirst = 240;
  EXPECT_TRUE(Step(0).empty());
  EXPECT_EQ(Ram(0x7E0415), 9);
  EXPECT_EQ(Ram(0x7E0416), 232);
}

TEST_F(Items, AScrollTakesFourFramesInWhichNoInputIsRead) {
  struct Case {
    int32_t row, first;
    uint16_t pad;
    int32_t newFirst;
    uint8_t d22;
    uint8_t dab[3], d24[3], d9e[3];  // the registers of the three animated frames
  } cases[] = {
      {9, 0, kQvPadDown, 1, 3, {3, 6, 9}, {3, 2, 1}, {9, 6, 3}},
      {0, 5, kQvPadUp, 4, 0xFD, {0xFD, 0xFA, 0xF7}, {3, 2, 1}, {247, 250, 253}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    m->itemRow = c.row;
    m->itemFirst = c.first;
    EXPECT_EQ(Step(c.pad), Lines{"item-cursor 18:00 posted"});
    EXPECT_EQ(m->itemFirst, c.newFirst);
    EXPECT_EQ(Ram(0x7E0416), c.newFirst);
    EXPECT_EQ(Ram(0x7E0D95), c.newFirst);
    EXPECT_EQ(Ram(0x7E0D22), c.d22);
    for (int f = 0; f < 3; f++) {
      SCOPED_TRACE(f);
      EXPECT_EQ(m->listScrollStep, f + 1);
      EXPECT_EQ(Ram(0x7E0DAB), c.dab[f]);
      EXPECT_EQ(Ram(0x7E0D24), c.d24[f]);
      EXPECT_EQ(Ram(0x7E0D9E), c.d9e[f]);
      // A fresh press of the other direction on every animated frame is not read.
      EXPECT_TRUE(Step(f % 2 ? 0 : (c.pad ^ (kQvPadUp | kQvPadDown))).empty());
    }
    EXPECT_EQ(m->listScrollStep, 0);
    EXPECT_EQ(m->listScrollOffset, 0);
    EXPECT_EQ(Ram(0x7E0DAB), 12);
    EXPECT_EQ(Ram(0x7E0D24), 0);
    EXPECT_EQ(Ram(0x7E0D9E), 0);
    EXPECT_EQ(Ram(0x7E0D22), 0);
    EXPECT_EQ(m->itemFirst, c.newFirst);
    EXPECT_EQ(m->itemRow, c.row);
    Step(0);
  }
}

TEST_F(Items, AScrollWhileD18IsNegativeJumpsWithoutAnimation) {
  // $0D18 counts down from 0 on a frame where $0057 is set and $00F2 bit 0.
  Poke(0x7E0057, 1);
  Poke(0x7E00F2, 0x01);
  m->itemRow = 9;
  m->itemFirst = 10;
  EXPECT_EQ(Step(kQvPadDown), Lines{"item-cursor 18:00 posted"});
  EXPECT_EQ(Ram(0x7E0D18), 0xFF);
  EXPECT_EQ(m->itemFirst, 11);
  EXPECT_EQ(Ram(0x7E0D22), 3);
  EXPECT_EQ(m->listScrollStep, 0);
  EXPECT_EQ(Ram(0x7E0DAB), 0);
  Step(0);
  EXPECT_EQ(Step(kQvPadDown), Lines{"item-cursor 18:00 posted"});  // read at once
  EXPECT_EQ(m->itemFirst, 12);
  EXPECT_EQ(Ram(0x7E0D95), 12);
}

TEST_F(Items, ThePageKeysFollowTheConfiguredMasks) {
  struct Case {
    uint8_t fresh;
    int32_t bits;
  } cases[] = {{0x20, 1}, {0x10, 2}, {0x30, 3}, {0x40, 0}};
  Poke(0x7E299A, 0x20);  // page down
  Poke(0x7E2999, 0x10);  // page up
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    fake.calls.clear();
    m->itemRow = 4;
    m->itemFirst = 30;
    Poke(0x7E00F4, c.fresh);
    fake.pageChanged = 1;
    fake.pageFirst = 40;
    fake.pageCursor = 4;
    const Lines sounds = Step(0);
    if (!c.bits) {
      EXPECT_TRUE(fake.calls.empty());
      EXPECT_TRUE(sounds.empty());
      continue;
    }
    EXPECT_EQ(fake.calls, Lines{"page " + std::to_string(c.bits) + " first=30 cursor=4"});
    EXPECT_EQ(sounds, Lines{"item-page 18:00 posted"});
    EXPECT_EQ(m->itemFirst, 40);
    EXPECT_EQ(Ram(0x7E0416), 40);
    EXPECT_EQ(Ram(0x7E0D95), 40);
    EXPECT_EQ(m->listScrollStep, 0);
  }
}

TEST_F(Items, APageAtTheEdgeMovesOnlyTheCursor) {
  Poke(0x7E299A, 0x20);
  Poke(0x7E00F4, 0x20);
  m->itemRow = 2;
  m->itemFirst = 232;
  fake.pageChanged = 0;
  fake.pageCursor = 9;
  EXPECT_EQ(Step(0), Lines{"item-cursor 18:00 posted"});
  EXPECT_EQ(m->itemRow, 9);
  EXPECT_EQ(Ram(0x7E0415), 9);
  EXPECT_EQ(m->itemFirst, 232);
}

TEST_F(Items, APickThenAnotherSlotSwapsThemAndShowsTheOldBagOnce) {
  rig.Bag(2, 0x11, 3);
  rig.Bag(4, 0x22, 7);
  const std::vector<uint8_t> before = BagBytes();
  m->itemRow = 2;
  EXPECT_EQ(Step(kQvPadA), Lines{"item-a 18:00 posted"});
  EXPECT_EQ(m->pickedSlot, 2);
  EXPECT_EQ(m->itemMode, 3);
  EXPECT_EQ(m->pickBlink, 1);
  Step(kQvPadDown);
  Step(0);
  Tap(kQvPadDown);
  EXPECT_EQ(m->itemRow, 4);
  EXPECT_EQ(Step(kQvPadA), Lines{"item-a 18:00 posted"});
  EXPECT_EQ(Ram(0x7E2402), 0x22);
  EXPECT_EQ(Ram(0x7E2502), 7);
  EXPECT_EQ(Ram(0x7E2404), 0x11);
  EXPECT_EQ(Ram(0x7E2504), 3);
  EXPECT_EQ(m->bagCopyValid, 1);
  EXPECT_EQ(std::vector<uint8_t>(m->bagCopy, m->bagCopy + 512), before);
  EXPECT_EQ(m->redrawOldBag, 1);
  EXPECT_EQ(m->pickedSlot, 2);  // until the old bag has been shown
  EXPECT_TRUE(Step(0).empty());
  EXPECT_EQ(m->redrawOldBag, 0);
  EXPECT_EQ(m->pickedSlot, -1);
  EXPECT_EQ(m->itemMode, 2);
  EXPECT_EQ(m->pickBlink, 0);
}

TEST_F(Items, BOnAPickCancelsItSilentlyWithTheBagShownOnce) {
  rig.Bag(0, 0x11, 1);
  Tap(kQvPadA);
  EXPECT_EQ(Step(kQvPadB), Lines{"item-pick-cancel silent"});
  EXPECT_EQ(m->redrawOldBag, 1);
  EXPECT_EQ(m->bagCopyValid, 1);
  Step(0);
  EXPECT_EQ(m->pickedSlot, -1);
  EXPECT_EQ(m->itemMode, 2);
  EXPECT_EQ(m->labelsRow, -1);
}

TEST_F(Items, AButtonPressedOnTheFrameAfterAModeChangeDoesNotCount) {
  m->rememberedMode = 1;  // the labels row on the previous frame
  rig.Bag(0, 0x11, 1);
  EXPECT_TRUE(Tap(kQvPadA).empty());
  EXPECT_EQ(m->pickedSlot, -1);
  EXPECT_EQ(m->rememberedMode, 2);
  EXPECT_EQ(Step(kQvPadA), Lines{"item-a 18:00 posted"});
  EXPECT_EQ(m->pickedSlot, 0);
}

TEST_F(Items, TheSameSlotTwiceWithAnItemTheMenuCannotUse) {
  struct Case {
    uint8_t id;
    int info;  // the information window opens, else the pick is dropped
  } cases[] = {{0, 0}, {1, 1}, {187, 1}, {188, 0}, {255, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.id));
    rig.Bag(5, c.id, 1);
    m->itemRow = 5;
    Poke(0x7E0D9A, 3);
    Tap(kQvPadA);
    EXPECT_EQ(Tap(kQvPadA), Lines{"item-a 18:00 posted"});
    EXPECT_EQ(m->pickBlink, 0);
    EXPECT_EQ(m->itemTarget, -1);
    if (!c.info) {
      EXPECT_EQ(m->pickedSlot, -1);
      EXPECT_EQ(m->itemMode, 2);
      EXPECT_EQ(m->infoItem, -1);
      EXPECT_EQ(Ram(0x7E0D9A), 3);
      continue;
    }
    EXPECT_EQ(m->infoItem, c.id);
    EXPECT_EQ(Ram(0x7E0D9A), 2);
    EXPECT_TRUE(Step(kQvPadDown).empty());  // the window holds the input
    Step(0);
    EXPECT_EQ(Step(kQvPadB), Lines{"item-info-close 18:00 posted"});
    EXPECT_EQ(m->infoItem, -1);
    EXPECT_EQ(m->pickedSlot, -1);
    EXPECT_EQ(m->itemMode, 2);
    EXPECT_EQ(Ram(0x7E0D9A), 0);
    Step(0);
    Step(0);
  }
  EXPECT_TRUE(fake.calls.empty());
}

TEST_F(Items, AConsumableUsedOnATargetCountsItsHpThenItsMp) {
  QvTestDir dir;
  QvTestRom rom = QvTestRomMake();
  QvTestRomPutBlock(rom, 0x3FCEBB, {0x10, 0x7F, 0x80});
  QvTestRomPutBlock(rom, 0x3FCEBB + 42, {0x05, 0xC0});
  QvRomTestReset();
  QvTestRomTrust(rom);
  ASSERT_EQ(QvRomLoad(QvTestWriteFile(dir.File("r.sfc"), rom).c_str()), 1);

  rig.Bag(0, 0x05, 2);
  QvWramWrite16(rig.w, 0x7E2600 + 80 * 1 + 3, 120);  // member 1: HP 120, MP 33
  QvWramWrite16(rig.w, 0x7E2600 + 80 * 1 + 7, 33);
  fake.usable = {0x05};
  fake.applyResult = 3;
  const int32_t amounts[6] = {-1, -1, 50, 20, -1, -1};
  memcpy(fake.applyAmounts, amounts, sizeof amounts);

  UseSlotUnderCursor();
  EXPECT_EQ(m->itemTarget, 0);
  EXPECT_EQ(m->targetPhase, 1);
  EXPECT_EQ(Ram(0x7E0D9A), 12);
  EXPECT_EQ(fake.calls, Lines{"power 5"});
  Step(0);  // phase 1: set up
  EXPECT_EQ(m->targetPhase, 2);
  EXPECT_EQ(Ram(0x7E0D75), 1);
  EXPECT_EQ(m->notedHp[1], 120);
  EXPECT_EQ(m->notedMp[1], 33);
  Step(0);  // phase 2: one member
  EXPECT_EQ(m->targetPhase, 0);
  EXPECT_EQ(Ram(0x7E0D75), 2);
  EXPECT_EQ(m->partyBlink, 0);
  EXPECT_EQ(Step(kQvPadDown), Lines{"target-cursor 18:00 posted"});
  EXPECT_EQ(m->itemTarget, 1);
  fake.calls.clear();
  EXPECT_EQ(Step(kQvPadA), Lines{"heal-hp 19:06 posted"});
  EXPECT_EQ(fake.calls, (Lines{"useful 0 1", "apply 0 1"}));
  EXPECT_EQ(m->countTable, 0x3FCB9Cu);
  EXPECT_EQ(std::vector<int32_t>(m->amounts, m->amounts + 6), std::vector<int32_t>(amounts, amounts + 6));
  EXPECT_EQ(m->healPhase, 1);
  EXPECT_EQ(m->healIndex, 0);
  // HP: indexes 0 and 1 (bytes below $80), the $80 at 2 ends it.
  std::vector<int32_t> seen;
  Lines sounds;
  for (int f = 0; f < 5; f++) {
    Lines l = Step(kQvPadB);  // B is not read during the count-up
    sounds.insert(sounds.end(), l.begin(), l.end());
    seen.push_back(m->healIndex);
  }
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 42, 43, -1}));
  EXPECT_EQ(sounds, Lines{"heal-mp 19:07 posted"});
  EXPECT_EQ(m->healPhase, 2);
  EXPECT_EQ(m->healFinished, 1);
  EXPECT_EQ(Ram(0x7E2500), 2);
  EXPECT_TRUE(Step(0).empty());  // the heal ends: one item taken
  EXPECT_EQ(Ram(0x7E2500), 1);
  EXPECT_EQ(Ram(0x7E2400), 0x05);
  EXPECT_EQ(m->healFinished, 0);
  EXPECT_EQ(Ram(0x7E0D75), 1);
  EXPECT_EQ(m->itemTarget, 1);  // the target choice goes on
  EXPECT_EQ(fake.calls.back(), "poses");
}

// Without a count-up table (no image, or the blank one) the use ends by what
// the item restored: the MP part alone starts at its index 42, nothing at
// all is finished at once; each frame's sounds and words as the use goes on.
constexpr int32_t kAny = INT32_MIN;  // a word the frame does not look at
struct HealFrame {
  uint16_t pad;
  const char* sound;  // the one sound ("" none; null: not looked at)
  int32_t phase, index, finished, left;  // healPhase, healIndex, healFinished, the count in slot 0
};
struct HealCase {
  const char* name;
  bool blankImage;
  uint8_t id, count;
  int32_t result;  // what the apply restored: bit 0 HP, bit 1 MP
  std::vector<HealFrame> frames;
};

void PrintTo(const HealCase& c, std::ostream* os) { *os << c.name; }

class ItemsWithoutATable : public Items, public testing::WithParamInterface<HealCase> {};

TEST_P(ItemsWithoutATable, TheUseEndsByWhatTheItemRestored) {
  const HealCase& c = GetParam();
  if (c.blankImage) {
    QvRomTestReset();
    ASSERT_EQ(QvRomBlank(), 1);
  }
  ToTarget(c.id, c.count, c.result);
  for (size_t f = 0; f < c.frames.size(); f++) {
    SCOPED_TRACE(testing::Message() << "frame " << f);
    const HealFrame& h = c.frames[f];
    const Lines sounds = Step(h.pad);
    if (h.sound) {
      EXPECT_EQ(sounds, h.sound[0] ? Lines{h.sound} : Lines{});
    }
    if (h.phase != kAny) {
      EXPECT_EQ(m->healPhase, h.phase);
    }
    if (h.index != kAny) {
      EXPECT_EQ(m->healIndex, h.index);
    }
    if (h.finished != kAny) {
      EXPECT_EQ(m->healFinished, h.finished);
    }
    if (h.left != kAny) {
      EXPECT_EQ(Ram(0x7E2500), h.left);
    }
  }
}

const HealCase kHealCases[] = {
    {"OnlyMpStartsAtTheMpPart", false, 0x06, 1, 2,
     {{kQvPadA, "heal-mp 19:07 posted", 2, 42, kAny, kAny},
      {0, nullptr, kAny, -1, 1, kAny}}},  // without a ROM the table has no byte: finished
    {"NothingIsFinishedAtOnce", false, 0x06, 3, 0,
     {{kQvPadA, "", kAny, kAny, 1, kAny},
      {0, nullptr, kAny, kAny, kAny, 2}}},
    {"TheBlankImageHoldsNoTable", true, 0x05, 2, 3,
     {{kQvPadA, "heal-hp 19:06 posted", kAny, kAny, kAny, kAny},
      {0, "heal-mp 19:07 posted", kAny, 42, kAny, kAny},
      {0, nullptr, kAny, -1, 1, kAny},
      {0, nullptr, kAny, kAny, kAny, 1}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ItemsWithoutATable, testing::ValuesIn(kHealCases),
                         [](const testing::TestParamInfo<HealCase>& i) { return std::string(i.param.name); });

TEST_F(Items, TheEmptiedSlotsDescriptionReplacesTheItems) {
  ToTarget(0x07, 1, 1, 3);
  Step(kQvPadA);
  Step(0);  // no table: finished
  Poke(0x7E0D77, 0x07);  // the used item's description is shown
  Poke(0x7E0D78, 0);
  Step(0);
  EXPECT_EQ(Ram(0x7E2403), 0);
  EXPECT_EQ(Ram(0x7E2503), 0);
  EXPECT_EQ(Ram(0x7E0D77), 0);
  EXPECT_EQ(m->desc.on, 1);
  EXPECT_EQ(m->desc.kind, 0);
  EXPECT_EQ(m->desc.width, 24);
  EXPECT_EQ(m->desc.speed, 1);
}

TEST_F(Items, ATabCountsUpThenRaisesTheStatAndIsTaken) {
  fake.tabId = 0x40;
  fake.tabKind = 3;
  ToTarget(0x40, 2, 0);
  Tap(kQvPadDown);
  Tap(kQvPadDown);
  EXPECT_EQ(m->itemTarget, 2);
  fake.calls.clear();
  EXPECT_EQ(Step(kQvPadA), Lines{"tab-pop 19:06 posted"});
  EXPECT_EQ(fake.calls, Lines{"tab-usable 0 2"});
  EXPECT_EQ(std::vector<int32_t>(m->amounts, m->amounts + 6), (std::vector<int32_t>{-1, -1, -1, -1, 1, -1}));
  EXPECT_EQ(m->applyResult, 1);
  EXPECT_EQ(m->countTable, 0x3FCBACu);
  EXPECT_EQ(m->tabKindPending, 3);
  EXPECT_EQ(m->healPhase, 1);
  EXPECT_EQ(m->healIndex, 0);
  EXPECT_TRUE(Step(0).empty());  // no MP part for a tab
  EXPECT_EQ(m->healFinished, 1);
  Step(0);
  EXPECT_EQ(fake.calls[1], "tab-apply 2 3");
  EXPECT_EQ(m->tabKindPending, 0);
  EXPECT_EQ(Ram(0x7E2500), 1);
}

TEST_F(Items, ATargetTheItemCannotHelpBuzzes) {
  struct Case {
    int tab;
  } cases[] = {{0}, {1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tab);
    fake.tabId = c.tab ? 0x40 : -1;
    fake.tabKind = 2;
    fake.tabUsable = 0;
    fake.useful = 0;
    ToTarget(0x40, 2, 0);
    EXPECT_EQ(Step(kQvPadA), Lines{"target-invalid 18:01 posted"});
    EXPECT_EQ(m->healIndex, -1);
    EXPECT_EQ(m->healFinished, 0);
    EXPECT_EQ(Step(kQvPadB), Lines{"target-b 18:00 posted"});
    Step(0);
  }
}

TEST_F(Items, AAndBPressedTogetherOnATargetUseTheItemAndKeepTheTarget) {
  ToTarget(0x05, 2, 1);
  EXPECT_EQ(Step(kQvPadA | kQvPadB), Lines{"heal-hp 19:06 posted"});
  EXPECT_EQ(m->itemTarget, 0);
  EXPECT_EQ(m->pickedSlot, 0);
  EXPECT_EQ(m->healIndex, 0);
  Step(0);  // no table: the count-up ends
  Step(0);  // the item applied is taken
  EXPECT_EQ(Ram(0x7E2500), 1);
}

TEST_F(Items, TheBlankImageCountsOverTheTableThatTheContainersExcerptsHold) {
  QvTestContainer tc;
  QvTestContainerAdd(tc, kQvAssetRomExcerpt, 0x3FCEBB, {0x10, 0x7F, 0x80});
  QvTestRomExcerpts excerpts(tc);
  ASSERT_EQ(excerpts.ok(), 1);
  ToTarget(0x05, 2, 1);
  Step(kQvPadA);
  EXPECT_EQ(HealIndexes(4), (std::vector<int32_t>{1, 2, -1, -1}));
  EXPECT_EQ(Ram(0x7E2500), 1);
}

TEST_F(Items, ACountUpOverATableWithoutItsEndStopsAtTheImagesEnd) {
  // A loaded image of zeros: no byte of the table ends the count, the image's end does.
  QvTestDir dir;
  QvTestRom rom = QvTestRomMake();
  QvRomTestReset();
  QvTestRomTrust(rom);
  ASSERT_EQ(QvRomLoad(QvTestWriteFile(dir.File("r.sfc"), rom).c_str()), 1);
  ToTarget(0x05, 2, 1);
  Step(kQvPadA);
  const int32_t last = int32_t(rom.size()) - 0x3FCEBB - 1;  // the table's last byte in the image
  m->healIndex = last - 1;
  EXPECT_EQ(HealIndexes(4), (std::vector<int32_t>{last, last + 1, -1, -1}));
  EXPECT_EQ(Ram(0x7E2500), 1);
}

TEST_F(Items, TheTargetWrapsOverTheActiveMembers) {
  rig.Party({3, 0x80, 5});  // two active members
  ToTarget(0x05, 1, 0);
  EXPECT_EQ(Tap(kQvPadUp), Lines{"target-cursor 18:00 posted"});
  EXPECT_EQ(m->itemTarget, 1);
  Tap(kQvPadDown);
  EXPECT_EQ(m->itemTarget, 0);
  m->itemTarget = 2;  // beyond the members: kept below their count
  EXPECT_TRUE(Step(0).empty());
  EXPECT_EQ(m->itemTarget, 1);
}

TEST_F(Items, AnItemForTheWholePartyBlinksEveryMember) {
  rig.Bag(0, 0x05, 1);
  fake.usable = {0x05};
  fake.targetsAll = 1;
  UseSlotUnderCursor();
  EXPECT_EQ(m->pickBlink, 1);
  Step(0);
  Step(0);
  EXPECT_EQ(m->partyBlink, 1);
  EXPECT_EQ(m->pickBlink, 0);
  EXPECT_EQ(Ram(0x7E0DA3), 3);
  EXPECT_EQ(Ram(0x7E0DA4), 1);
  EXPECT_EQ(Ram(0x7E0DA5), 2);
  EXPECT_EQ(Ram(0x7E0DA0), 2);
}

TEST_F(Items, BOnTheTargetGoesBackToTheList) {
  rig.Bag(0, 0x05, 1);
  fake.usable = {0x05};
  UseSlotUnderCursor();
  Poke(0x7E0415, 6);  // the row the list remembers
  Step(0);
  Step(0);
  EXPECT_EQ(Step(kQvPadB), Lines{"target-b 18:00 posted"});
  EXPECT_EQ(m->itemTarget, -1);
  EXPECT_EQ(m->itemRow, 6);
  EXPECT_EQ(m->pickedSlot, -1);
  EXPECT_EQ(m->itemMode, 2);
  EXPECT_EQ(m->pickBlink, 0);
  EXPECT_EQ(Ram(0x7E0D9A), 0);
}

TEST_F(Items, BGoesToTheLabelsRowAndThenToTheRibbon) {
  Poke(0x7E0D78, 5);
  Poke(0x7E0D9A, 0);
  EXPECT_EQ(Tap(kQvPadB), Lines{"item-b-to-labels 18:00 posted"});
  EXPECT_EQ(m->labelsRow, 0);
  EXPECT_EQ(m->itemMode, 1);
  EXPECT_EQ(Ram(0x7E0D78), 4);
  EXPECT_EQ(Ram(0x7E0D9A), 0xFF);
  EXPECT_EQ(m->screen, kQvScreenItems);
  EXPECT_EQ(Step(kQvPadB), Lines{"back-to-ribbon 18:00 posted"});
  EXPECT_EQ(m->screen, kQvScreenRibbon);
}

TEST_F(Items, TheLabelsRowFlipsAndUseMoveReturnsToTheList) {
  m->labelsRow = 0;
  m->itemMode = m->rememberedMode = 1;
  EXPECT_EQ(Tap(kQvPadRight), Lines{"item-label 18:00 posted"});
  EXPECT_EQ(m->labelsRow, 1);
  EXPECT_EQ(Tap(kQvPadLeft), Lines{"item-label 18:00 posted"});
  EXPECT_EQ(m->labelsRow, 0);
  EXPECT_EQ(Tap(kQvPadLeft | kQvPadRight), Lines{"item-label 18:00 posted"});
  EXPECT_EQ(Tap(kQvPadRight), Lines{"item-label 18:00 posted"});
  EXPECT_EQ(m->labelsRow, 0);
  Poke(0x7E0415, 7);
  EXPECT_EQ(Step(kQvPadA), Lines{"item-label-a 18:00 posted"});
  EXPECT_EQ(m->labelsRow, -1);
  EXPECT_EQ(m->itemMode, 2);
  EXPECT_EQ(m->itemRow, 7);
  EXPECT_EQ(Ram(0x7E0D78), 0xFF);
  EXPECT_EQ(Ram(0x7E0D9A), 0);
}

TEST_F(Items, OrganizeSortsWithTheOldBagShownAndReturnsToTheLabelsRow) {
  rig.Bag(0, 0x30, 1);
  rig.Bag(1, 0x20, 9);
  const std::vector<uint8_t> before = BagBytes();
  m->labelsRow = 1;
  m->itemMode = m->rememberedMode = 1;
  EXPECT_EQ(Step(kQvPadA), (Lines{"item-label-a 18:00 posted", "organize-sort silent"}));
  EXPECT_EQ(m->itemMode, 4);
  EXPECT_EQ(m->organizeState, 1);
  EXPECT_TRUE(fake.calls.empty());
  EXPECT_TRUE(Step(kQvPadA).empty());
  EXPECT_EQ(fake.calls, Lines{"sort"});
  EXPECT_EQ(std::vector<uint8_t>(m->bagCopy, m->bagCopy + 512), before);
  EXPECT_EQ(m->bagCopyValid, 1);
  EXPECT_EQ(Ram(0x7E2400), 0x20);
  EXPECT_EQ(m->organizeState, 2);
  EXPECT_TRUE(Step(0).empty());
  EXPECT_EQ(m->organizeState, 0);
  EXPECT_EQ(m->itemMode, 1);
  EXPECT_EQ(m->labelsRow, 0);
  EXPECT_EQ(fake.calls.size(), 1u);
}

TEST_F(Items, TheListDescribesTheSlotUnderTheCursor) {
  rig.Bag(12, 0x33, 1);
  m->itemFirst = 10;
  m->itemRow = 1;
  Poke(0x7E0D77, 0x01);
  Step(kQvPadDown);
  EXPECT_EQ(Ram(0x7E0D77), 0x33);
  EXPECT_EQ(m->desc.on, 1);
  EXPECT_EQ(m->desc.width, 24);
}

}  // namespace
