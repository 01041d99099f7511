// The equipment screen's gear panel and candidate list over the menu rig,
// with the menus' equipment logic and menu buffer as a recording fake.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "field/wram.h"
#include "menu/menu_rules.h"
#include "menu/menu_services.h"
#include "run/menu_shell.h"
#include "tests/support/menu_rig.h"
#include "tests/support/temp_files.h"

namespace {

using Lines = std::vector<std::string>;

// The menus' side: per-slot candidate lists that an equip takes one from,
// and every call with its arguments.
struct EquipFake {
  // Frame empties this before it runs the step, so an expectation on it covers one frame and also
  // fixes the order of the calls.
  Lines calls;
  std::vector<std::pair<int32_t, int32_t>> lists[4];  // (id, count) per slot
  int32_t shown = 1;                                  // the member scroll bar's shown flag
  // The answer of listPage: pageValue is handed back in any case, pageFirst is written to $0DD9
  // only when pageChanged is set.
  int pageChanged = 0;
  int32_t pageFirst = 0, pageValue = 0;
  QvWram* w = nullptr;

  // The formats use at most three numbers, and arguments a format does not name are ignored. Text
  // beyond 95 characters would be cut off.
  void Say(const char* fmt, int a = 0, int b = 0, int c = 0) {
    char text[96];
    snprintf(text, sizeof text, fmt, a, b, c);
    calls.push_back(text);
  }
};

EquipFake* F(void* u) { return static_cast<EquipFake*>(u); }

// The lambdas capture nothing, which is what lets them become plain function pointers, so they
// reach the fake through the user pointer. Services not set here stay null.
QvMenuServices FakeTable(EquipFake* f) {
  QvMenuServices s{};
  s.user = f;
  s.bufEquipEnterStep = [](void* u, QvWram*, int last) { F(u)->Say("enter last=%d", last); };
  s.bufEquipBackBegin = [](void* u, QvWram*) { F(u)->Say("back-begin"); };
  s.bufEquipBackSetup = [](void* u, QvWram*) { F(u)->Say("back-setup"); };
  s.bufEquipBackStep = [](void* u, QvWram*, int last) { F(u)->Say("back last=%d", last); };
  s.bufEquipListOpen = [](void* u, QvWram*) { F(u)->Say("list-open"); };
  s.bufEquipListClose = [](void* u, QvWram*) { F(u)->Say("list-close"); };
  s.bufPoison = [](void* u, const char* reason) { F(u)->calls.push_back(std::string("poison ") + reason); };
  s.memberScrollInit = [](void* u, QvWram*, int32_t* shown) {
    F(u)->Say("member-scroll-init");
    *shown = F(u)->shown;
  };
  // The list is read afresh at each call, so what partyEquip took away is missing the next time
  // the screen asks. The slot is masked to stay within the four lists.
  s.equipCandidates = [](void* u, QvWram*, int32_t slot, int32_t member, int32_t* ids, int32_t* counts) {
    EquipFake* f = F(u);
    f->Say("cands slot=%d member=%d", slot, member);
    int32_t n = 0;
    for (const auto& [id, count] : f->lists[slot & 3]) {
      ids[n] = id;
      counts[n] = count;
      n++;
    }
    return n;
  };
  s.equipListScrollInit = [](void* u, QvWram*, int32_t count) { F(u)->Say("scroll-init %d", count); };
  s.equipWindowSlide = [](void* u, QvWram*, int32_t start, int32_t dir) {
    F(u)->Say("slide start=%d dir=%+d", start, dir);
  };
  s.partyEquip = [](void* u, QvWram*, int32_t member, int32_t slot, int32_t id) {
    EquipFake* f = F(u);
    f->Say("equip member=%d slot=%d id=%02X", member, slot, id);
    auto& list = f->lists[slot & 3];
    for (size_t i = 0; i < list.size(); i++) {
      if (list[i].first != id) continue;
      // An item leaves the list when its last piece is taken. The loop must stop after that, since
      // the erase moves the later entries down.
      if (--list[i].second == 0) list.erase(list.begin() + long(i));
      break;
    }
  };
  s.listPage = [](void* u, QvWram* w, int32_t bits, int32_t* cursor) {
    EquipFake* f = F(u);
    // The incoming cursor is recorded before the next line replaces it, so the text shows what the
    // screen passed and not the answer.
    f->Say("page bits=%d cursor=%d first=%d", bits, *cursor, QvWramRead8(w, 0x7E0DD9));
    *cursor = f->pageValue;
    if (f->pageChanged) QvWramWrite8(w, 0x7E0DD9, uint8_t(f->pageFirst));
    return f->pageChanged;
  };
  return s;
}

class EquipScreen : public testing::Test {
 protected:
  QvTestMenuRig r;
  EquipFake f;
  // This refers into the rig's run state, so r has to be declared, and thereby built, first.
  QvMenuShellState& m = r.run->menu;

  void SetUp() override {
    const QvMenuServices table = FakeTable(&f);
    QvMenuServicesSet(&table);
    // Five members; list position p holds party entry 4 - p.
    r.Party({3, 1, 4, 0, 2});
    for (uint32_t p = 0; p < 5; p++) QvWramWrite8(r.w, 0x7E0D68 + p, uint8_t(4 - p));
    QvWramWrite8(r.w, 0x7E2999, 0x20);  // page masks
    QvWramWrite8(r.w, 0x7E299A, 0x10);
    m.screen = kQvScreenEquip;
    m.subState = 1;
    // Candidate calls carry this id and not one looked up from the list position: position 0 holds
    // entry 4, which is member 2, yet the tests below expect member=3.
    m.chosenMember = 3;
    m.memberCursor = 0;
    // The key is the list position plus the slot, so position 4 with slot 1 is 5. As long as it
    // matches, an idle frame asks for no relist.
    m.lastListedKey = 0;  // position 0, slot 0: already listed
  }

  int Ram(uint32_t addr) { return QvWramRead8(r.w, addr); }
  void Poke(uint32_t addr, int value) { QvWramWrite8(r.w, addr, uint32_t(value)); }

  // One input frame as the menu frame runs it: the throttle ticks first.
  Lines Frame(uint16_t pad) {
    QvMenuSfxThrottleTick(r.w);
    f.calls.clear();
    Lines out;
    for (const std::string& line : r.Step(QvMenuEquipStep, pad)) out.push_back(QvTestMenuSound(line));
    return out;
  }
  // With $0D76 at zero the first sound of the frame is posted. A second sound in the same frame
  // still comes out THROTTLED, as the page and commit tests expect.
  Lines Quiet(uint16_t pad) {
    Poke(0x7E0D76, 0);
    return Frame(pad);
  }

  // An open candidate list of n candidates (ids $40 + i, count 1 each).
  void OpenList(int slot, int n, int cursor, int first) {
    f.lists[slot].clear();
    for (int i = 0; i < n; i++) f.lists[slot].push_back({0x40 + i, 1});
    m.subState = 2;
    m.equipSlot = slot;
    m.candCount = n;
    for (int i = 0; i < n; i++) {
      m.candIds[i] = 0x40 + i;
      m.candCounts[i] = 1;
    }
    m.candCursor = cursor;
    m.candFirst = first;
    m.listSlide = -1;
    m.listClose = 0;
  }
};

TEST_F(EquipScreen, TheSlideInTakesTwentyFiveFramesWithTheLastEnterStepOn24AndTheSoundOn25) {
  m.slideIn = 0;  // the member choice started it
  Poke(0x7E0D9A, 5);
  for (int frame = 1; frame <= 25; frame++) {
    SCOPED_TRACE(frame);
    const Lines sounds = Frame(frame == 12 ? kQvPadA : 0);  // input is not read meanwhile
    const Lines calls = frame <= 23 ? Lines{"enter last=0"} : frame == 24 ? Lines{"enter last=1"} : Lines{};
    EXPECT_EQ(f.calls, calls);
    // The last enter step also clears bit 0 of $0D9A: 5 becomes 4.
    EXPECT_EQ(Ram(0x7E0D9A), frame < 24 ? 5 : 4);
    EXPECT_EQ(sounds, frame == 25 ? Lines{"equip-panel-open 18:00 posted"} : Lines{});
    EXPECT_EQ(m.slideIn, frame);
  }
  // Frame 25 still reads no input. This is the 26th frame, the first that does, and it sets
  // slideIn to -1.
  EXPECT_EQ(Quiet(kQvPadDown), Lines{"equip-slot 18:00 posted"});
  EXPECT_EQ(m.slideIn, -1);
  EXPECT_EQ(m.equipSlot, 1);
}

class EquipSlideBack : public EquipScreen, public testing::WithParamInterface<uint16_t> {};

// The press frame only plays the sound and sets slideBack to 0. The 26 frames counted here follow
// it, and the sub-state stays 1 until the last of them, so the panel remains in charge while it
// slides out.
TEST_P(EquipSlideBack, TakesTwentySixFramesWithBeginAtOneSetupAtTwoAndStepsFromThree) {
  m.slideIn = -1;
  Poke(0x7E0412, 1);
  Poke(0x7E0413, 2);
  Poke(0x7E0D9A, 9);
  m.scrollBar = 0;
  EXPECT_EQ(Quiet(GetParam()), Lines{"equip-back 18:00 posted"});
  EXPECT_EQ(m.slideBack, 0);
  EXPECT_TRUE(f.calls.empty());
  for (int frame = 1; frame <= 26; frame++) {
    SCOPED_TRACE(frame);
    EXPECT_TRUE(Frame(0).empty());
    const Lines calls = frame == 1    ? Lines{"back-begin"}
                        : frame == 2  ? Lines{"back-setup"}
                        : frame <= 25 ? Lines{"back last=0"}
                                      : Lines{"back last=1", "member-scroll-init"};
    EXPECT_EQ(f.calls, calls);
    // The setup frame clears bit 0 of $0D9A: 9 becomes 8.
    EXPECT_EQ(Ram(0x7E0D9A), frame < 2 ? 9 : 8);
    EXPECT_EQ(m.subState, frame < 26 ? 1 : 0);
  }
  EXPECT_EQ(m.memberRowShown, 1);
  // The list position is rebuilt from the row in $0412 and the first row in $0413: 1 + 2 = 3. The
  // scroll bar flag comes from the fake's shown value.
  EXPECT_EQ(Ram(0x7E0071), 3);
  EXPECT_EQ(m.scrollBar, 1);
}

INSTANTIATE_TEST_SUITE_P(LeftOrB, EquipSlideBack, testing::Values(kQvPadLeft, kQvPadB));

// The slide back is left at 26 for the member list's drawing; a new slide in
// must not take it for a running one, or the panel would read no input again.
TEST_F(EquipScreen, APanelEnteredAgainAfterASlideBackReadsInputOnceItsSlideInEnds) {
  m.slideBack = 26;
  m.slideIn = 0;
  for (int frame = 1; frame <= 25; frame++) Frame(0);
  EXPECT_EQ(m.slideBack, -1);
  EXPECT_EQ(Quiet(kQvPadDown), Lines{"equip-slot 18:00 posted"});
  EXPECT_EQ(m.equipSlot, 1);
}

// Three members are visible at a time and pos is row + top: position 4 is row 2 with first row 2.
// A step moves the row while it can and scrolls only at the edge, so going from 1 to 2 leaves top
// at 0.
struct MemberCase {
  int pos, row, top;  // before
  int mask;           // $00F4
  int next, nextRow, nextTop;
};

// A member change is spread over three frames. The first moves the position and plays the sound,
// the second settles the slot and asks for a relist, and the third fetches the candidates.
TEST_F(EquipScreen, ThePageMasksSwitchTheMemberWrappingAtBothEndsOfTheParty) {
  const MemberCase cases[] = {
      {4, 2, 2, 0x20, 0, 0, 0},  // next past the last wraps to the first
      {0, 0, 0, 0x10, 4, 2, 2},  // previous before the first wraps to the last
      {1, 1, 0, 0x20, 2, 2, 0},
      {3, 2, 1, 0x20, 4, 2, 2},
      {2, 2, 0, 0x10, 1, 1, 0},
      {1, 1, 0, 0x30, 2, 2, 0},  // both: next wins
  };
  const uint8_t party[5] = {3, 1, 4, 0, 2};
  for (const MemberCase& c : cases) {
    SCOPED_TRACE(c.pos * 16 + c.mask);
    m.subState = 1;
    m.slideIn = m.slideBack = -1;
    m.memberChange = m.relist = 0;
    m.equipSlot = 1;
    Poke(0x7E0FC5, 1);
    Poke(0x7E0071, c.pos);
    Poke(0x7E0412, c.row);
    Poke(0x7E0413, c.top);
    m.lastListedKey = c.pos + 1;
    f.lists[1] = {{0x51, 2}};
    Poke(0x7E00F4, c.mask);
    EXPECT_EQ(Quiet(0), Lines{"equip-member 18:00 posted"});
    EXPECT_EQ(f.calls, Lines{"poison gear panel member"});
    EXPECT_EQ(Ram(0x7E0071), c.next);
    EXPECT_EQ(Ram(0x7E0412), c.nextRow);
    EXPECT_EQ(Ram(0x7E0413), c.nextTop);
    // The list runs backwards through the party, so position 0 is entry 4 and the chosen member
    // becomes party[4], which is 2.
    EXPECT_EQ(m.memberCursor, 4 - c.next);
    EXPECT_EQ(m.chosenMember, party[4 - c.next]);
    EXPECT_EQ(m.memberRowShown, c.nextRow);
    EXPECT_EQ(m.memberChange, 1);
    // Next frame the pending change settles the slot: same slot, new key.
    Poke(0x7E00F4, 0);
    EXPECT_TRUE(Quiet(0).empty());
    EXPECT_TRUE(f.calls.empty());
    EXPECT_EQ(m.memberChange, 0);
    EXPECT_EQ(m.relist, 1);
    EXPECT_EQ(m.lastListedKey, c.next + 1);
    // And the frame after lists the new member's candidates.
    Poke(0x7E0D9A, 7);
    EXPECT_TRUE(Quiet(0).empty());
    char cands[48];
    snprintf(cands, sizeof cands, "cands slot=1 member=%d", party[4 - c.next]);
    EXPECT_EQ(f.calls, (Lines{cands, "scroll-init 1"}));
    EXPECT_EQ(Ram(0x7E0D92), 104);
    EXPECT_EQ(Ram(0x7E0D93), 98);
    EXPECT_EQ(Ram(0x7E0D9A), 0);
    EXPECT_EQ(m.scrollBar, 1);
    EXPECT_EQ(m.candCount, 1);
  }
}

// With one member, next and previous both lead back to that member. The press is dropped without a
// sound or a poison call, so the panel is not drawn again for nothing.
TEST_F(EquipScreen, APageMaskWithASingleMemberChangesNoOne) {
  r.Party({3});
  Poke(0x7E00F4, 0x30);
  m.slideIn = -1;
  EXPECT_TRUE(Quiet(0).empty());
  EXPECT_TRUE(f.calls.empty());
  EXPECT_EQ(Ram(0x7E0071), 0);
  EXPECT_EQ(m.memberChange, 0);
}

// The slots wrap both ways, 0 up to 3 and 3 down to 0. The press frame only moves the slot and
// sets relist; the candidates are fetched one frame later.
TEST_F(EquipScreen, UpAndDownTurnTheSlotRoundFourWithItsSoundAndARelist) {
  const struct {
    int slot;
    uint16_t pad;
    int next;
  } cases[] = {{0, kQvPadUp, 3}, {3, kQvPadDown, 0}, {1, kQvPadDown, 2}, {2, kQvPadUp, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.slot * 10 + c.next);
    m.slideIn = -1;
    m.equipSlot = c.slot;
    Poke(0x7E0FC5, c.slot);
    m.lastListedKey = c.slot;  // position 0
    f.lists[c.next] = {{0x60, 1}, {0x61, 1}};
    EXPECT_EQ(Quiet(c.pad), Lines{"equip-slot 18:00 posted"});
    EXPECT_TRUE(f.calls.empty());
    EXPECT_EQ(m.equipSlot, c.next);
    EXPECT_EQ(Ram(0x7E0FC5), c.next);
    EXPECT_EQ(m.relist, 1);
    EXPECT_TRUE(Quiet(0).empty());
    char cands[48];
    snprintf(cands, sizeof cands, "cands slot=%d member=3", c.next);
    EXPECT_EQ(f.calls, (Lines{cands, "scroll-init 2"}));
    // Settled: an idle frame posts and lists nothing.
    EXPECT_TRUE(Quiet(0).empty());
    EXPECT_TRUE(f.calls.empty());
  }
}

// The candidates are fetched on the press itself, and the empty answer is what refuses it. The
// refusal has a sound of its own, 18:01, and no slide is started.
TEST_F(EquipScreen, AOnASlotWithoutCandidatesIsRefused) {
  m.slideIn = -1;
  m.equipSlot = 2;
  Poke(0x7E0FC5, 2);
  m.lastListedKey = 2;
  EXPECT_EQ(Quiet(kQvPadA), Lines{"equip-list-empty 18:01 posted"});
  EXPECT_EQ(f.calls, Lines{"cands slot=2 member=3"});
  EXPECT_EQ(m.subState, 1);
  EXPECT_EQ(m.listSlide, -1);
}

TEST_F(EquipScreen, TheListOpensInEightFramesAndClosesInEightShowingThePreviousLists) {
  m.slideIn = -1;
  f.lists[0] = {{0x30, 1}, {0x31, 2}, {0x32, 1}};
  // Leftovers of an earlier list, so the zeros below show that opening resets both.
  m.candCursor = m.candFirst = 5;
  EXPECT_EQ(Quiet(kQvPadA), Lines{"equip-list-open 18:00 posted"});
  // The press frame starts the slide and already takes its first step, hence two slide calls and a
  // listSlide of 4. Seven more frames of 4 reach 32, which ends the slide.
  EXPECT_EQ(f.calls, (Lines{"cands slot=0 member=3", "list-open", "slide start=1 dir=+1", "slide start=0 dir=+1"}));
  EXPECT_EQ(m.subState, 2);
  EXPECT_EQ(m.candCursor, 0);
  EXPECT_EQ(m.candFirst, 0);
  EXPECT_EQ(m.listSlide, 4);
  EXPECT_EQ(Ram(0x7E0D9A), 0xE5);
  for (int frame = 2; frame <= 8; frame++) {
    SCOPED_TRACE(frame);
    const Lines sounds = Frame(0);
    if (frame < 8) {
      EXPECT_EQ(f.calls, Lines{"slide start=0 dir=+1"});
      EXPECT_EQ(m.listSlide, 4 * frame);
      EXPECT_EQ(Ram(0x7E0D9A), 0xE5);
      EXPECT_TRUE(sounds.empty());
    } else {
      EXPECT_EQ(f.calls, (Lines{"slide start=0 dir=+1", "scroll-init 3"}));
      EXPECT_EQ(m.listSlide, -1);
      EXPECT_EQ(m.listDrawn, 1);
      EXPECT_EQ(Ram(0x7E0D92), 104);
      EXPECT_EQ(Ram(0x7E0D93), 66);
      EXPECT_EQ(Ram(0x7E0D9A), 0);
      EXPECT_EQ(m.scrollBar, 1);
      EXPECT_EQ(sounds, Lines{"equip-list-drawn 18:00 posted"});
    }
  }
  // Closing differs from opening: the press frame starts it at 32 without taking a step, so eight
  // more frames follow.
  EXPECT_EQ(Quiet(kQvPadB), Lines{"equip-cand-back 18:00 posted"});
  EXPECT_EQ(f.calls, (Lines{"list-close", "slide start=1 dir=-1"}));
  EXPECT_EQ(m.listClose, 32);
  // The list is copied with its two position words before the close begins, so the closing window
  // can go on showing it while the current list changes.
  ASSERT_EQ(m.prevCandCount, 3);
  EXPECT_EQ(m.prevCandIds[2], 0x32);
  EXPECT_EQ(m.prevCandCounts[1], 2);
  EXPECT_EQ(m.prevListWords[0], 104);
  EXPECT_EQ(m.prevListWords[1], 66);
  for (int frame = 1; frame <= 8; frame++) {
    SCOPED_TRACE(frame);
    EXPECT_TRUE(Frame(kQvPadDown).empty());  // no input while it closes
    if (frame < 8) {
      EXPECT_EQ(f.calls, Lines{"slide start=0 dir=-1"});
      EXPECT_EQ(m.listClose, 32 - 4 * frame);
      EXPECT_EQ(m.subState, 2);
    } else {
      EXPECT_EQ(f.calls, (Lines{"slide start=0 dir=-1", "scroll-init 3"}));
      EXPECT_EQ(m.listClose, 0);
      EXPECT_EQ(m.subState, 1);
      EXPECT_EQ(m.panelRedraw, 1);
      EXPECT_EQ(Ram(0x7E0D93), 98);
      EXPECT_EQ(Ram(0x7E0D9A), 0);
      EXPECT_EQ(m.scrollBar, 0);
      // The key of -1 matches no position and slot, so the next idle panel frame is bound to ask
      // for a relist.
      EXPECT_EQ(m.lastListedKey, -1);
    }
  }
  EXPECT_EQ(m.candCursor, 0);
  // Back in the panel the forgotten key asks for a relist.
  EXPECT_TRUE(Quiet(0).empty());
  EXPECT_EQ(m.relist, 1);
}

struct CursorCase {
  int count, cursor, first;
  uint16_t pad;
  int nextCursor, nextFirst;
  const char* sound;
};

// Eight rows fit. Up to eight candidates the cursor wraps; from nine on it stops at the ends with
// the silent edge sound. A single candidate counts as an edge too, as there is nowhere to go.
TEST_F(EquipScreen, TheCandidateCursorWrapsOnlyBelowNineCandidates) {
  const CursorCase cases[] = {
      {8, 0, 0, kQvPadUp, 7, 0, "equip-cand 18:00 posted"},
      {8, 7, 0, kQvPadDown, 0, 0, "equip-cand 18:00 posted"},
      {9, 0, 0, kQvPadUp, 0, 0, "equip-cand-edge silent"},
      {9, 8, 1, kQvPadDown, 8, 1, "equip-cand-edge silent"},
      {1, 0, 0, kQvPadDown, 0, 0, "equip-cand-edge silent"},
      {5, 2, 0, kQvPadDown, 3, 0, "equip-cand 18:00 posted"},
      {12, 4, 3, kQvPadUp, 3, 3, "equip-cand 18:00 posted"},
  };
  for (const CursorCase& c : cases) {
    SCOPED_TRACE(c.count * 100 + c.cursor);
    OpenList(0, c.count, c.cursor, c.first);
    EXPECT_EQ(Quiet(c.pad), Lines{c.sound});
    EXPECT_EQ(m.candCursor, c.nextCursor);
    EXPECT_EQ(m.candFirst, c.nextFirst);
    EXPECT_EQ(m.candScrollStep, 0);
    EXPECT_EQ(m.candShown, 0x40 + c.nextCursor);
    EXPECT_EQ(Ram(0x7E0D77), 0x40 + c.nextCursor);  // its description is the one revealed
    EXPECT_EQ(m.desc.width, 24);
    // Without this frame a direction used by two cases in a row would count as held in the second
    // and not as a press.
    Quiet(0);  // release
  }
}

// In dab, d24 and d95 the first number belongs to the press frame and the other three to the
// frames after it. d9e is checked only in those later frames, so it has three.
struct ScrollCase {
  int cursor, first;
  uint16_t pad;
  int nextFirst;
  int d22;
  int dab[4], d24[4], d9e[3], d95[4];  // the start frame, then the animation's three
};

// Going down from 7 to 8 leaves the rows 0 to 7, so the first row becomes 1. $0D95 moves by one a
// frame and ends at four times the first row: 1, 2, 3, 4 for row 1, and 11, 10, 9, 8 for row 2.
// $0DAB moves by 3 a frame, where $FD is -3 as a byte, and ends at 12 both ways.
TEST_F(EquipScreen, ACandidateScrollAnimatesFourFramesWithoutReadingInput) {
  const ScrollCase cases[] = {
      {7, 0, kQvPadDown, 1, 0x03, {0x03, 0x06, 0x09, 12}, {3, 2, 1, 0}, {6, 3, 0}, {1, 2, 3, 4}},
      {3, 3, kQvPadUp, 2, 0xFD, {0xFD, 0xFA, 0xF7, 12}, {3, 2, 1, 0}, {250, 253, 0}, {11, 10, 9, 8}},
  };
  for (const ScrollCase& c : cases) {
    SCOPED_TRACE(c.cursor);
    OpenList(0, 12, c.cursor, c.first);
    // No candidate is -1, so the value still being there after the press shows that the step ended
    // before it chose a description.
    m.candShown = -1;
    const int moved = c.cursor + (c.pad == kQvPadDown ? 1 : -1);
    EXPECT_EQ(Quiet(c.pad), Lines{"equip-cand 18:00 posted"});
    EXPECT_EQ(m.candCursor, moved);
    EXPECT_EQ(m.candFirst, c.nextFirst);
    EXPECT_EQ(Ram(0x7E0FC8), c.nextFirst);
    EXPECT_EQ(Ram(0x7E0D22), c.d22);
    EXPECT_EQ(Ram(0x7E0DAB), c.dab[0]);
    EXPECT_EQ(Ram(0x7E0D24), c.d24[0]);
    EXPECT_EQ(Ram(0x7E0D95), c.d95[0]);
    EXPECT_EQ(m.candScrollStep, 1);
    EXPECT_EQ(m.candShown, -1);  // the started animation ended the step
    for (int k = 1; k <= 3; k++) {
      SCOPED_TRACE(k);
      // A fresh press on the second frame is not read.
      EXPECT_TRUE(Quiet(k == 1 ? uint16_t(kQvPadUp | kQvPadA) : 0).empty());
      EXPECT_EQ(m.candCursor, moved);
      EXPECT_EQ(Ram(0x7E0DAB), c.dab[k]);
      EXPECT_EQ(Ram(0x7E0D24), c.d24[k]);
      EXPECT_EQ(Ram(0x7E0D9E), c.d9e[k - 1]);
      EXPECT_EQ(Ram(0x7E0D95), c.d95[k]);
    }
    EXPECT_EQ(m.candScrollStep, 0);
    EXPECT_EQ(Ram(0x7E0D22), 0);
    EXPECT_EQ(m.candShown, 0x40 + moved);
    EXPECT_TRUE(f.calls.empty());  // the A of the second frame equipped nothing
  }
}

// The same move as the first scroll case, but finished within its own frame: $0D95 goes straight
// to 4 and the description of candidate 8 is chosen at once, with no frames in which input is
// ignored.
TEST_F(EquipScreen, ACountedDownScrollRegisterMakesTheListJumpWithoutAnimation) {
  OpenList(0, 12, 7, 0);
  Poke(0x7E0057, 1);
  Poke(0x7E00F2, 1);
  Poke(0x7E0D18, 0);  // counted down to $FF on this frame
  EXPECT_EQ(Quiet(kQvPadDown), Lines{"equip-cand 18:00 posted"});
  EXPECT_EQ(Ram(0x7E0D18), 0xFF);
  EXPECT_EQ(m.candScrollStep, 0);
  EXPECT_EQ(m.candFirst, 1);
  EXPECT_EQ(Ram(0x7E0D95), 4);
  EXPECT_EQ(m.candShown, 0x48);
}

TEST_F(EquipScreen, APageMoveSetsTheFirstRowAndSkipsTheCursorMove) {
  OpenList(0, 20, 3, 1);
  Poke(0x7E00F4, 0x10);  // page down
  Poke(0x7E0D95, 9);
  f.pageChanged = 1;
  f.pageFirst = 9;
  f.pageValue = 6;
  EXPECT_EQ(Quiet(kQvPadDown), (Lines{"equip-cand-page 18:00 posted", "equip-cand 18:00 THROTTLED"}));
  // The page call works with the visible row plus 4: cursor 3 with first row 1 goes in as 3 - 1 +
  // 4 = 6. The answer is turned back with the new first row, 9 + 6 - 4 = 11.
  EXPECT_EQ(f.calls, Lines{"page bits=1 cursor=6 first=1"});
  EXPECT_EQ(Ram(0x7E0081), 6);
  EXPECT_EQ(m.candFirst, 9);
  EXPECT_EQ(Ram(0x7E0FC8), 9);
  // Four times the first row, 4 * 9, as at the end of a scroll.
  EXPECT_EQ(Ram(0x7E0D95), 36);
  EXPECT_EQ(m.candCursor, 11);  // Down was skipped
  EXPECT_EQ(m.candShown, 0x40 + 11);

  // Unchanged page, moved value: the cursor follows it with one sound.
  Poke(0x7E00F4, 0);
  // A frame without the mask, so that the next one is a new press.
  Quiet(0);
  Poke(0x7E00F4, 0x20);  // page up
  f.pageChanged = 0;
  f.pageValue = 7;
  EXPECT_EQ(Quiet(0), Lines{"equip-cand 18:00 posted"});
  EXPECT_EQ(f.calls, Lines{"page bits=2 cursor=6 first=9"});
  EXPECT_EQ(m.candFirst, 9);
  // The first row stays at 9 and the answer 7 stands for row 3, so the cursor is 9 + 3 = 12.
  EXPECT_EQ(m.candCursor, 12);
}

struct CommitCase {
  int count, cursor, first;
  int nextCount, nextCursor, nextFirst;
};

// The cursor moves only when the shorter list no longer reaches it: of ten candidates with the
// cursor on 9, nine are left and it goes to 8. In the last case $41 is taken out of $40, $41, $42,
// and cursor 1 then stands on $42.
TEST_F(EquipScreen, EquippingTheLastOfAKindShrinksTheListWithTheCursorKeptInside) {
  const CommitCase cases[] = {
      {2, 1, 0, 1, 0, 0},
      {10, 9, 2, 9, 8, 2},
      {1, 0, 0, 0, 0, 0},
      {3, 1, 0, 2, 1, 0},  // a middle one: the cursor stays
  };
  for (const CommitCase& c : cases) {
    SCOPED_TRACE(c.count * 10 + c.cursor);
    OpenList(1, c.count, c.cursor, c.first);
    m.chosenMember = 4;
    const int id = 0x40 + c.cursor;
    EXPECT_EQ(Quiet(kQvPadA), (Lines{"equip-commit 18:B5 posted", "equip-commit-blip 18:00 THROTTLED"}));
    char equip[48];
    snprintf(equip, sizeof equip, "equip member=4 slot=1 id=%02X", id);
    EXPECT_EQ(f.calls, (Lines{equip, "cands slot=1 member=4", "list-close", "slide start=1 dir=-1"}));
    // The copy for the closing window is made before the equip takes the item, so it still has the
    // old count and the equipped id, while candCount is already the new one.
    EXPECT_EQ(m.prevCandCount, c.count);
    EXPECT_EQ(m.prevCandIds[c.cursor], id);
    EXPECT_EQ(m.candCount, c.nextCount);
    EXPECT_EQ(m.candCursor, c.nextCursor);
    EXPECT_EQ(m.candFirst, c.nextFirst);
    EXPECT_EQ(m.listClose, 32);
    Quiet(0);  // release A; the close runs
  }
}

// An idle panel frame leaves the member row and first row as they are: the
// list position is not written back into the row.
TEST_F(EquipScreen, AnIdlePanelFrameKeepsTheMemberRowsOfAScrolledList) {
  // Each case has a first row above 0, so position and row differ. At position 1 with row 0 and
  // first row 1, writing the position into the row would give 1 and move the cursor.
  const struct {
    int pos, row, top;
  } cases[] = {{3, 2, 1}, {4, 2, 2}, {1, 0, 1}, {2, 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pos);
    m.slideIn = m.slideBack = -1;
    m.equipSlot = 0;
    Poke(0x7E0FC5, 0);
    Poke(0x7E0071, c.pos);
    Poke(0x7E0412, c.row);
    Poke(0x7E0413, c.top);
    m.lastListedKey = c.pos;
    m.memberRowShown = c.row;
    EXPECT_TRUE(Quiet(0).empty());
    EXPECT_TRUE(f.calls.empty());
    EXPECT_EQ(Ram(0x7E0071), c.pos);
    EXPECT_EQ(Ram(0x7E0412), c.row);
    EXPECT_EQ(Ram(0x7E0413), c.top);
    EXPECT_EQ(m.memberRowShown, c.row);
    EXPECT_EQ(m.memberChange, 0);
    EXPECT_EQ(m.relist, 0);
  }
}

TEST_F(EquipScreen, TheDrawnListDelaysARunningReveal) {
  OpenList(0, 3, 0, 0);
  // One step short of the end: 28 + 4 = 32, so this frame finishes the opening and plays its
  // sound.
  m.listSlide = 28;
  Poke(0x7E0F25, 0x40);
  Poke(0x7E0D77, 0x40);  // already shown: the reveal keeps running
  m.desc.on = 1;
  m.desc.delay = 5;
  EXPECT_EQ(Quiet(0), Lines{"equip-list-drawn 18:00 posted"});
  // The delay ends one higher than it began, 5 to 6, so the frame that finishes the list holds the
  // description back instead of bringing it nearer.
  EXPECT_EQ(m.desc.delay, 6);
}

}  // namespace
