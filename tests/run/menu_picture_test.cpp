/*
 * Runs the menu picture against a made-up menu state and checks what it draws, mostly as a log of
 * drawing calls and sometimes as pixels, printed lines or a written file. A test fills the shell
 * state and work RAM of a PictureRig, asks for a picture, then compares the recorder's log, the
 * drawing contexts or the state left behind. Environment switches, services and a few global
 * resets are set around the picture, so the order of set-up matters. The tests that reset the
 * drawing table instead of installing the recorder look at real pixels.
 */
#include "run/menu_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "field/wram.h"
#include "data/asset_container.h"
#include "data/table_registry.h"
#include "host/battery_save.h"
#include "menu/menu_chrome.h"
#include "menu/menu_draw.h"
#include "menu/menu_services.h"
#include "render/naming_screen.h"
#include "run/menu_screens2.h"
#include "run/menu_shell.h"
#include "run/run_record.h"
#include "tests/support/menu_chrome_tables.h"
#include "tests/support/menu_draw_recorder.h"
#include "tests/support/naming_assets.h"
#include "tests/support/menu_rig.h"
#include "tests/support/synthetic_scene.h"
#include "tests/support/temp_files.h"

using Calls = std::vector<std::string>;

namespace {

struct PictureRig {
  // rig has to stay ahead of m: members are initialised in declaration order, and m binds to the
  // menu record inside rig.run.
  QvTestMenuRig rig;
  QvTestMenuDrawRecorder rec;
  std::vector<uint8_t> frame = std::vector<uint8_t>(kQvMenuPictureBytes, 0);
  QvMenuShellState& m = rig.run->menu;

  PictureRig() {
    // The picture code keeps state between frames outside this rig, so it is cleared here and
    // again in the destructor. Without that, a loader row or a switch of one test could still
    // count in the next.
    QvMenuPictureTestReset();
    rec.Install();
    m.fade = 5;  // a later input frame: no sprite reset
    rig.Party({0, 1, 2});
  }
  ~PictureRig() { QvMenuPictureTestReset(); }

  // One picture; the calls that draw the screen (after the member row is handed over).
  Calls Screen() {
    // Both logs are emptied first, so that after this call they describe one picture. Call() and
    // the tests that read contexts depend on that, because an entry of an earlier picture would
    // otherwise be found too.
    rec.calls.clear();
    rec.contexts.clear();
    QvMenuPictureDraw(rig.run.get(), frame.data());
    return rec.After("memberTopSet(");
  }
  // One picture; what it printed.
  std::string Printed(Calls* screen = nullptr) {
    // The capture has to start before the picture and end after it. Screen() runs once here, so
    // the text returned and the calls stored through the pointer belong to the same frame.
    testing::internal::CaptureStdout();
    const Calls got = Screen();
    if (screen) *screen = got;
    return testing::internal::GetCapturedStdout();
  }
  // A call that was not made gives an empty string, so a comparison with the expected text fails
  // normally instead of indexing the log with -1.
  std::string Call(const std::string& prefix) const {
    const int i = rec.Index(prefix);
    return i < 0 ? std::string() : rec.calls[size_t(i)];
  }
};

}  // namespace

// Each case gives the state to set and the exact calls wanted after memberTopSet, in order. An
// array argument is logged as its first element in brackets: candidate counts of 1, 2, 3 would
// show as [1].
TEST(MenuPicture, EachScreenDrawsItsCallsInOrderWithTheirArguments) {
  struct Case {
    const char* name;
    void (*set)(QvMenuShellState& m, QvWram* w);
    Calls want;
  };
  const Case cases[] = {
      {"ribbon",
       [](QvMenuShellState& m, QvWram* w) {
         m.screen = 0;
         m.ribbonOption = 2;
         m.memberRowShown = 1;
         m.detailSlot = 2;
         m.timeFreeze = 1;
         QvWramWrite8(w, 0x7E0413, 1);
         QvWramWrite8(w, 0x7E0D5F + 2, 0x05);  // (row 1 + $0413 1) mod 9 = 2
       },
       {"chromeMemberSet(5)", "saveDetailSlotSet(2)", "timeFreezeSet(1)", "mainDraw(2)"}},
      {"equipment member panel",
       [](QvMenuShellState& m, QvWram* w) {
         // With slideBack and slideIn both at -1 neither slide is running, so the member panel
         // itself is drawn. The chrome is told the member first, because chromeMemberSet has to
         // come before the chromeDraw that follows it.
         m.screen = 1;
         m.ribbonOption = 0;
         m.subState = 0;
         m.memberCursor = 1;
         m.memberRowShown = 1;
         m.slideBack = -1;
         m.slideIn = -1;
         QvWramWrite8(w, 0x7E0412, 1);
       },
       {"chromeMemberSet(1)", "chromeDraw(1,0,0)", "equipMemberDraw(1,1,1,0)"}},
      {"equipment member scroll",
       [](QvMenuShellState& m, QvWram* w) {
         // A nonzero memberScrollStep swaps the member panel for the scrolling one. No
         // chromeMemberSet is expected in this case, although a member cursor is set.
         m.screen = 1;
         m.subState = 0;
         m.memberScrollStep = 2;
         m.memberScrollDirection = -1;
         m.memberCursor = 2;
         m.memberRowShown = 0;
         QvWramWrite8(w, 0x7E0413, 3);
         QvWramWrite8(w, 0x7E0412, 2);
       },
       {"chromeDraw(1,0,0)", "equipMemberScrollDraw(4,-1,8,0,2,2)"}},
      {"equipment slide-in",
       [](QvMenuShellState& m, QvWram*) {
         // At slide-in 7 the picture still uses the common chrome and passes the counter on as it
         // is. The case with slide-in 25 below has moved on to the equipment chrome and the gear
         // panel.
         m.screen = 1;
         m.subState = 1;
         m.chosenMember = 2;
         m.slideIn = 7;
         m.slideBack = -1;
       },
       {"chromeMemberSet(2)", "chromeDraw(1,0,0)", "equipSlideInDraw(0,0,7)"}},
      {"equipment slide back",
       [](QvMenuShellState& m, QvWram*) {
         // A running slide back, with slideIn at -1, uses the equipment chrome from the start. The
         // counter is not handed over unchanged: slideBack 9 reaches the drawing as 7.
         m.screen = 1;
         m.subState = 1;
         m.chosenMember = 2;
         m.equipSlot = 3;
         m.slideIn = -1;
         m.slideBack = 9;
       },
       {"equipChromeDraw()", "equipSlideBackDraw(2,3,0,7)"}},
      {"equipment gear panel at slide-in 25 with a redraw",
       [](QvMenuShellState& m, QvWram*) {
         m.screen = 1;
         m.subState = 1;
         m.chosenMember = 1;
         m.equipSlot = 2;
         m.slideIn = 25;
         m.slideBack = -1;
         m.candCount = 4;
         m.candIds[0] = 17;
         m.candCounts[0] = 3;
         m.panelRedraw = 1;
       },
       {"equipChromeDraw()", "equipGearDraw(1,2,2,[17],[3],0)"}},
      {"equipment list open, with its scroll bar",
       [](QvMenuShellState& m, QvWram*) {
         // listSlide -1 means that the list is at rest, and it is drawn at slide 32 with the
         // sliding flag 0. As candScrollStep is set, the list drawing gets candShown 4 and
         // candScrollOffset -3 as its last two arguments; without a scroll they are -1 and 0, as
         // in the forced list test further down.
         m.screen = 1;
         m.subState = 2;
         m.chosenMember = 0;
         m.equipSlot = 1;
         m.listSlide = -1;
         m.listClose = 0;
         m.candCount = 5;
         m.candIds[0] = 40;
         m.candCounts[0] = 1;
         m.candCursor = 3;
         m.candFirst = 1;
         m.listDrawn = 1;
         m.desc.shown = 6;
         m.candScrollStep = 1;
         m.candShown = 4;
         m.candScrollOffset = -3;
         m.scrollBar = 1;
       },
       {"equipChromeDraw()", "equipListSlideDraw(0,1,32,0)", "equipListDraw(0,1,[40],[1],5,3,1,1,0,6,4,-3)",
        "scrollBarDraw(1)"}},
      {"equipment list sliding in",
       [](QvMenuShellState& m, QvWram*) {
         // While listSlide is 12 the slide is drawn at 12 with its last argument 1, and
         // equipListDraw is not called. The rows come only once the slide is over.
         m.screen = 1;
         m.subState = 2;
         m.listSlide = 12;
         m.listClose = 0;
       },
       {"equipChromeDraw()", "equipListSlideDraw(0,0,12,1)"}},
      {"items, targeting",
       [](QvMenuShellState& m, QvWram* w) {
         // Two pages are drawn for one state: the item list first, then the target panel over it.
         // Numbers appear in decimal, so $0D77 set to 0x21 is logged as 33 and countTable 0x3FCEBB
         // as 4181691.
         m.screen = 2;
         m.ribbonOption = 1;
         m.itemTarget = 1;
         m.targetPhase = 0;
         m.itemFirst = 8;
         m.pickedSlot = 4;
         m.pickBlink = 1;
         m.partyBlink = 1;
         m.healIndex = -1;
         m.healPhase = 1;
         m.notedHp[0] = 90;
         m.notedMp[0] = 12;
         m.amounts[0] = 30;
         m.countTable = 0x3FCEBB;
         m.desc.shown = 5;
         m.listScrollOffset = 3;
         QvWramWrite8(w, 0x7E0DA0, 0x05);
         QvWramWrite8(w, 0x7E0D97, 1);
         QvWramWrite8(w, 0x7E0D77, 0x21);
       },
       {"chromeDraw(2,1,0)", "itemsDraw(13,8,4,1,3,1,1,33,5,3)",
        "itemTargetDraw(1,[90],[12],-1,1,[30],4181691,5)"}},
      {"items, the labels row",
       [](QvMenuShellState& m, QvWram*) {
         // pickBlink is left at 0 here, so pickedSlot 4 is withheld and the drawing gets -1 in its
         // place. In the targeting case above, with pickBlink 1, the 4 goes through.
         m.screen = 2;
         m.itemTarget = -1;
         m.labelsRow = 1;
         m.pickedSlot = 4;  // not blinking: -1
       },
       {"chromeDraw(2,0,0)", "itemsDraw(11,0,-1,0,3,0,0,0,0,0)"}},
      {"techs, choosing the member during a scroll",
       [](QvMenuShellState& m, QvWram* w) {
         // The last argument of techsDraw is the number of letters shown. desc.kind 0 turns the 9
         // of desc.shown into 0, while the width 24 is still passed; the next case has kind 1 and
         // its 4 letters arrive.
         m.screen = 3;
         m.subState = 0;
         m.memberCursor = 2;
         m.techTab = 1;
         m.techEntryFlag = 1;
         m.memberScrollStep = 1;
         m.memberScrollDirection = 1;
         m.desc.kind = 0;  // an item description: no letters for the techs
         m.desc.shown = 9;
         m.desc.width = 24;
         QvWramWrite8(w, 0x7E0419, 1);
         QvWramWrite8(w, 0x7E041A, 2);
       },
       {"chromeDraw(3,0,0)", "techsDraw(2,1,-1,0,1,1,0,24,0)", "techMemberScrollDraw(1,1,4,1)"}},
      {"techs, the list",
       [](QvMenuShellState& m, QvWram*) {
         // techCursorSet is expected on both sides of the page. The order is part of the check,
         // since the panel value has to be set before techsDraw and the cursor call has to be
         // repeated after it.
         m.screen = 3;
         m.subState = 1;
         m.chosenMember = 1;
         m.techTab = 2;
         m.techRow = 3;
         m.techFirst = 1;
         m.techPanelValue = 6;
         m.desc.kind = 1;
         m.desc.shown = 4;
         m.desc.width = 20;
       },
       {"chromeDraw(3,0,0)", "techCursorSet(-1)", "techPanelSet(6)", "techsDraw(1,2,3,1,-1,0,0,20,4)",
        "techCursorSet(-1)"}},
      {"techs, the target",
       [](QvMenuShellState& m, QvWram* w) {
         // With techSetupPending at 0 the target page is drawn from the noted values: 7 and 80 are
         // the caster's MP and HP. The 44 is the byte 0x2C written to $19E1.
         m.screen = 3;
         m.subState = 2;
         m.techSetupPending = 0;
         m.chosenMember = 1;
         m.techTarget = 2;
         m.notedCasterMp = 7;
         m.notedCasterHp = 80;
         m.techHealIndex = 3;
         m.techHealPhase = 2;
         m.scrollBar = 2;
         QvWramWrite8(w, 0x7E19D1, 0x80);
         QvWramWrite8(w, 0x7E19E1, 0x2C);
       },
       {"chromeDraw(3,0,0)", "techTargetDraw(1,0,0,2,[0],[0],7,80,44,3,2,[0],0,0,0)", "scrollBarDraw(2)"}},
      {"configuration with its line table",
       [](QvMenuShellState& m, QvWram*) {
         // The line table is switched on before the chrome and off again after it, so the chrome
         // is drawn with the table and configDraw without it. Moving either call would change
         // which of the two is affected.
         m.screen = 4;
         m.ribbonOption = 3;
         m.lineTable = 1;
         m.configCell = 5;
         m.configPadState = 1;
         m.labelCount = 7;
         m.valueCount = 2;
       },
       {"configLineTableBuild(1)", "chromeDraw(4,3,0)", "configLineTableBuild(0)", "configDraw(5,1,1,7,2)"}},
      {"form",
       [](QvMenuShellState& m, QvWram* w) {
         // The 128 in the expected call is 0x80, the first byte of the form's slot list.
         // "formSlots" is only a marker for the place where the list is fetched; it is taken out
         // of the expected calls before the comparison.
         m.screen = 5;
         m.formSlot = 1;
         m.formPick = 0;
         QvWramWrite8(w, 0x7E0DA0, 1);
       },
       {"chromeDraw(5,0,0)", "formSlots", "formDraw(1,0,[128],0)"}},
      {"save, the prompt's keep frames",
       [](QvMenuShellState& m, QvWram*) {
         // savePrompt is already 0, but one keep frame is left, so the prompt drawn is promptShown
         // 4. The next case has no keep frames and draws savePrompt itself.
         m.screen = 6;
         m.ribbonOption = 5;
         m.saveSlot = 2;
         m.savePrompt = 0;
         m.promptKeepFrames = 1;
         m.promptShown = 4;
       },
       {"chromeDraw(6,5,0)", "savePromptSet(1)", "saveDraw(2)", "savePromptDraw(4)"}},
      {"save point",
       [](QvMenuShellState& m, QvWram*) {
         // Screen 11 shares the page of screen 6. The chrome is asked for as screen 6 with option
         // 5, even though this state has screen 11 and option 0.
         m.screen = 11;
         m.ribbonOption = 0;
         m.saveSlot = 1;
         m.savePrompt = 3;
       },
       {"chromeDraw(6,5,0)", "savePromptSet(1)", "saveDraw(1)", "savePromptDraw(3)"}},
      {"exchange",
       [](QvMenuShellState& m, QvWram*) {
         // The exchange draws without chromeDraw. The same screen number with exchangeKind 0, the
         // last case of the table, falls back to the common chrome and the unimplemented page.
         m.screen = 7;
         m.exchangeKind = 1;
         m.exchangeWaveStart = 3;  // the run's frame 0: frame 1 is not an even count after 3
       },
       {"exchangeWaveAheadSet(0)", "exchangeDraw(1)"}},
      {"shop", [](QvMenuShellState& m, QvWram*) { m.screen = 12; }, {"shopDraw(set)"}},
      {"a screen without a page",
       [](QvMenuShellState& m, QvWram*) {
         m.screen = 9;
         m.ribbonOption = 4;
       },
       {"chromeDraw(9,4,0)", "unimplementedDraw(9)"}},
      {"the exchange screen without an exchange",
       [](QvMenuShellState& m, QvWram*) {
         m.screen = 7;
         m.exchangeKind = 0;
       },
       {"chromeDraw(7,0,0)", "unimplementedDraw(7)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A rig for each case keeps cursors, slides and work RAM bytes set by one case out of the next
    // one.
    PictureRig p;
    c.set(p.m, p.rig.w);
    Calls got = p.Screen();
    // The form's slot list comes from the menus' services, not the drawing.
    Calls want = c.want;
    // erase returns the iterator after the removed element, so the loop steps forward only when
    // nothing was erased. Advancing after an erase as well would skip an entry.
    for (auto it = want.begin(); it != want.end();)
      it = *it == "formSlots" ? want.erase(it) : it + 1;
    EXPECT_EQ(got, want);
  }
}

TEST(MenuPicture, TheFrameOpensWithTheSkinAndTheSettersBeforeTheScreen) {
  PictureRig p;
  p.m.screen = 2;
  p.m.itemCursorVisible = 0;  // $0D9B was nonzero at the frame's start
  p.m.chosenStyle = 3;
  p.m.shownColourSet = -1;
  p.m.fade = 1;  // the first input frame resets the sprites
  p.Screen();
  // The first eight calls are compared as a block and memberTopSet has to be the ninth, at index
  // 8. Screen() cuts the log at that call, so this is the place where the earlier part of the
  // frame is checked.
  const Calls head(p.rec.calls.begin(), p.rec.calls.begin() + 8);
  EXPECT_EQ(head, (Calls{"itemCursorShowSet(0)", "skinLoad(3,-1)", "saveSlotStylesLoad(null)", "chromeFormSet(null)",
                         "spritesInit()", "weaponColorsLoad(0)", "partySpritesMark(-1,-1)", "spritesAnimate()"}));
  EXPECT_EQ(p.rec.calls[8], "memberTopSet(-1)");
}

TEST(MenuPicture, TheMemberRowAndTheFormChromeFollowTheScreenAndOption) {
  struct Case {
    int32_t screen, option, countdown, previous;
    const char* top;
    const char* form;
  };
  // Options 0 and 2 of the ribbon preview screens 1 and 3, and get the same member row as those: 4
  // from $0413 or 6 from $041A. Option 4 previews screen 5 and gets its form chrome. The other
  // rows have no member row, shown as -1.
  const Case cases[] = {
      {0, 0, 0, 0, "memberTopSet(4)", "chromeFormSet(null)"},
      {0, 2, 0, 0, "memberTopSet(6)", "chromeFormSet(null)"},
      {0, 4, 0, 0, "memberTopSet(-1)", "chromeFormSet([128])"},
      {0, 5, 2, 4, "memberTopSet(-1)", "chromeFormSet([128])"},  // the previous option while the tabs turn
      {1, 0, 0, 0, "memberTopSet(4)", "chromeFormSet(null)"},
      {3, 0, 0, 0, "memberTopSet(6)", "chromeFormSet(null)"},
      {5, 0, 0, 0, "memberTopSet(-1)", "chromeFormSet([128])"},
      {6, 0, 0, 0, "memberTopSet(-1)", "chromeFormSet(null)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "screen " << c.screen << " option " << c.option);
    PictureRig p;
    p.m.screen = c.screen;
    p.m.ribbonOption = c.option;
    p.m.tabCountdown = c.countdown;
    p.m.previousOption = c.previous;
    QvWramWrite8(p.rig.w, 0x7E0413, 4);
    QvWramWrite8(p.rig.w, 0x7E041A, 6);
    // The saved cursors are made equal to the live ones, so in the row with a running countdown
    // only the choice of option can change the result, not a difference between the two sets of
    // cursors.
    for (int i = 0; i < 8; i++) p.m.savedCursors[i] = QvWramRead8(p.rig.w, 0x7E0412 + uint32_t(i));
    p.m.savedCursor041A = 6;
    p.Screen();
    EXPECT_EQ(p.Call("memberTopSet("), c.top);
    EXPECT_EQ(p.Call("chromeFormSet("), c.form);
  }
}

TEST(MenuPicture, TheRibbonPreviewDrawsTheCursorsOfBeforeTheMoveAndPutsTheNewOnesBack) {
  PictureRig p;
  QvWram* w = p.rig.w;
  p.m.screen = 0;
  p.m.ribbonOption = 1;
  p.m.previousOption = 0;
  p.m.tabCountdown = 2;
  p.m.savedMemberRow = 2;
  p.m.memberRowShown = 0;
  p.m.savedDetailSlot = 1;
  p.m.detailSlot = -1;
  // The live cursors are all 0 and the saved ones are not, so each value in the log tells which
  // set it came from. A member top of 3 can only be savedCursors[1].
  for (uint32_t i = 0; i < 8; i++) QvWramWrite8(w, 0x7E0412 + i, 0);
  QvWramWrite8(w, 0x7E041A, 0);
  for (int i = 0; i < 8; i++) p.m.savedCursors[i] = uint8_t(0x10 + i);
  p.m.savedCursor041A = 0x20;
  p.m.savedCursors[1] = 3;  // $0413 before the move
  QvWramWrite8(w, 0x7E0D5F + 5, 0x07);  // (saved row 2 + 3) mod 9 = 5
  // During the countdown the picture puts the saved cursors into work RAM, draws option 0 and
  // restores the live bytes. The chrome member 7 is found through saved row 2 plus saved $0413 3,
  // entry 5; the live values would have led to entry 0.
  const Calls got = p.Screen();
  EXPECT_EQ(p.Call("memberTopSet("), "memberTopSet(3)");  // option 0 shown: $0413 of before
  EXPECT_EQ(got, (Calls{"chromeMemberSet(7)", "saveDetailSlotSet(1)", "timeFreezeSet(0)", "mainDraw(0)"}));
  // The new cursors are back; $0414 never moved.
  for (uint32_t i = 0; i < 8; i++) EXPECT_EQ(QvWramRead8(w, 0x7E0412 + i), 0) << i;
  EXPECT_EQ(QvWramRead8(w, 0x7E041A), 0);
  EXPECT_EQ(p.m.savedCursors[1], 3);
  EXPECT_EQ(p.m.savedCursor041A, 0x20);
}

TEST(MenuPicture, AScreenWithoutAPageShowsNotImplementedOverTheClearedFrame) {
  QvTestMenuRig rig;
  QvMenuPictureTestReset();
  QvMenuDrawTestReset();  // the stand-ins draw
  QvTestNotes notes;
  std::vector<uint8_t> frame(kQvMenuPictureBytes, 0);
  rig.run->menu.screen = 9;
  rig.run->menu.fade = 5;
  QvMenuPictureDraw(rig.run.get(), frame.data());
  // The box starts inside out, so the first lit pixel sets all four edges. Any nonzero first byte
  // of a pixel counts as lit.
  int32_t left = 256, right = -1, top = 224, bottom = -1, lit = 0;
  for (int32_t y = 0; y < 224; y++)
    for (int32_t x = 0; x < 256; x++)
      if (frame[size_t(3 * (y * 256 + x))] != 0) {
        lit++;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  // This has to come before the centring checks, because they hold for a blank frame too: left 256
  // and right -1 give 256 - 256 = 0. The ASSERT ends the test before such a result could count.
  ASSERT_GT(lit, 100);
  // Centred in the frame, within a pixel.
  EXPECT_LE(std::abs(left - (255 - right)), 1);
  // The margins compared are the blank rows above, top, and below, 223 - bottom. One pixel of
  // difference is allowed because a box of odd height cannot be centred exactly in 224 rows.
  EXPECT_LE(std::abs(top - (223 - bottom)), 1);
  EXPECT_EQ(notes.Count("[menu] NOT PORTED: QvMenuUnimplementedDraw\n"), 1);
  EXPECT_EQ(notes.Count("[menu] NOT PORTED: QvMenuChromeDraw\n"), 0);  // the chrome is drawn
  QvMenuDrawTestReset();
}

TEST(MenuPicture, TheStandInsSayEachNameOnceOverManyFrames) {
  QvTestMenuRig rig;
  QvMenuPictureTestReset();
  QvMenuDrawTestReset();
  QvTestNotes notes;
  std::vector<uint8_t> frame(kQvMenuPictureBytes, 0);
  rig.run->menu.screen = 5;
  for (int i = 0; i < 3; i++) QvMenuPictureDraw(rig.run.get(), frame.data());
  EXPECT_EQ(notes.Count("[menu] NOT PORTED: QvMenuFormDraw\n"), 1);
  EXPECT_EQ(notes.Count("[menu] NOT PORTED: QvMenuSpritesAnimate\n"), 0);  // the menu sprites are built
  // A screen whose page is not drawn yet shows the "Not Implemented" page.
  std::vector<uint8_t> page(kQvMenuPictureBytes, 0);
  QvMenuUnimplementedText(page.data());
  EXPECT_TRUE(frame == page);
  EXPECT_EQ(notes.Count("[menu] NOT PORTED: QvMenuUnimplementedDraw\n"), 1);
}

TEST(MenuPicture, TheSwitchesForceTheFormScreenAndInputCannotLeaveIt) {
  PictureRig p;
  // The switches have to be in place before the picture is asked for. They write into the menu
  // state and work RAM before drawing, which is why the checks look at the state as well as at the
  // calls.
  QvTestEnv screen("QV_MENUSCREEN", "5"), slot("QV_FORMSLOT", "2"), pick("QV_FORMPICK", "1");
  p.m.screen = 0;
  p.m.subState = 2;
  p.Screen();
  EXPECT_EQ(p.m.screen, 5);
  // Forcing a screen without naming a sub-state sets subState to 0, so the 2 left from before does
  // not carry over. The slot is also stored in $0D75.
  EXPECT_EQ(p.m.subState, 0);
  EXPECT_EQ(QvWramRead8(p.rig.w, 0x7E0D75), 2);
  EXPECT_EQ(p.Call("formDraw("), "formDraw(2,1,[128],1)");
  // The marks asked for by the switch are made with the forced cursor and pick.
  EXPECT_EQ(p.Call("partySpritesMark("), "partySpritesMark(2,1)");
  p.m.screen = 0;  // as if B had gone back to the ribbon
  // The screen is forced on every picture, not just the first. A change of screen made between two
  // pictures is overwritten by the next one.
  p.Screen();
  EXPECT_EQ(p.m.screen, 5);
}

namespace {
// The equipment candidates of a slot: g_candidates of them, each named
// after the slot and the member asked (100 + 10 * slot + member), counts
// 1, 2, 3 ...
int32_t g_candidates = 3;
int32_t Candidates(void*, QvWram*, int32_t slot, int32_t member, int32_t* ids, int32_t* counts) {
  for (int32_t i = 0; i < g_candidates; i++) {
    // Asking for slot 1 and member 2 gives 100 + 10 + 2 = 112, so the id in the log proves which
    // slot and member the picture asked for.
    ids[i] = 100 + 10 * slot + member;
    counts[i] = i + 1;
  }
  return g_candidates;
}
}  // namespace

// The equipment list forced by the switches: the cell is kept inside the
// candidates and the first row shown moves so that it stays in the rows
// shown.
TEST(MenuPicture, TheSwitchesForceTheEquipmentListAndKeepTheCellInsideItAndInTheRowsShown) {
  QvMenuServices svc{};
  svc.equipCandidates = Candidates;
  // The cell is clamped to 0 and count - 1: 7 of 3 gives 2, -4 gives 0, and text that is not a
  // number counts as 0. Eight rows are shown, so cell 9 needs first row 9 - 7 = 2 and cell 40 of
  // 12 becomes 11 with first row 4. A first row below the cell's reach is pulled back, 5 to 1 for
  // cell 1. With no candidates both end at 0.
  const struct {
    const char* cell;
    int32_t count, member, slot, first;  // the candidates, the member cursor, the slot, the first row
    int32_t cursor, wantFirst;
    const char* draw;  // the list's drawing (null: not looked at)
  } cases[] = {
      {"1", 3, 2, 1, 0, 1, 0, "equipListDraw(2,1,[112],[1],3,1,0,1,1,0,-1,0)"},
      {"7", 3, 2, 1, 0, 2, 0, "equipListDraw(2,1,[112],[1],3,2,0,1,1,0,-1,0)"},
      {"-4", 3, 2, 1, 0, 0, 0, "equipListDraw(2,1,[112],[1],3,0,0,1,1,0,-1,0)"},
      {"x", 3, 2, 1, 0, 0, 0, "equipListDraw(2,1,[112],[1],3,0,0,1,1,0,-1,0)"},
      {"2", 12, 0, 0, 0, 2, 0, nullptr},
      {"9", 12, 0, 0, 0, 9, 2, nullptr},
      {"40", 12, 0, 0, 0, 11, 4, nullptr},
      {"1", 12, 0, 0, 5, 1, 1, nullptr},
      {"300", 0, 0, 0, 3, 0, 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cell << " of " << c.count);
    PictureRig p;
    g_candidates = c.count;
    QvMenuServicesSet(&svc);
    QvTestEnv screen("QV_MENUSCREEN", "1"), sub("QV_MENUSUB", "2"), cell("QV_EQUIPCELL", c.cell);
    p.m.memberCursor = c.member;
    p.m.equipSlot = c.slot;
    p.m.listSlide = -1;
    p.m.candCursor = 0;
    p.m.candFirst = c.first;
    p.Screen();
    EXPECT_EQ(p.m.screen, 1);
    EXPECT_EQ(p.m.subState, 2);
    // The forced sub-state needs a chosen member, and the picture takes it from the member cursor.
    // The services are then asked for that member and the current slot.
    EXPECT_EQ(p.m.chosenMember, c.member);
    EXPECT_EQ(p.m.candCount, c.count);
    EXPECT_EQ(p.m.candCursor, c.cursor);
    EXPECT_EQ(p.m.candFirst, c.wantFirst);
    if (c.draw) {
      EXPECT_EQ(p.Call("equipListDraw("), c.draw);
    }
  }
}

TEST(MenuPicture, SwitchValuesOutsideTheirRangesAreIgnored) {
  PictureRig p;
  // Sub-state 9 is out of range and leaves subState alone, while prompt 3 in the same set of
  // switches is accepted. One refused value does not cancel the others.
  QvTestEnv screen("QV_MENUSCREEN", "6"), prompt("QV_SAVEPROMPT", "3"), sub("QV_MENUSUB", "9");
  p.m.subState = 0;
  p.Screen();
  EXPECT_EQ(p.m.savePrompt, 3);
  EXPECT_EQ(p.m.subState, 0);
  EXPECT_EQ(p.Call("savePromptDraw("), "savePromptDraw(3)");

  PictureRig q;
  QvTestEnv bad("QV_MENUSCREEN", "lots"), badPrompt("QV_SAVEPROMPT", "2");
  // The reset runs again once the new values are set and before q draws, so q's picture starts
  // from these values and not from anything noted during p's picture.
  QvMenuPictureTestReset();
  q.m.screen = 4;
  q.m.savePrompt = 4;
  q.Screen();
  EXPECT_EQ(q.m.screen, 4);
  EXPECT_EQ(q.m.savePrompt, 4);
}

TEST(MenuPicture, TheItemScreenForcedWithoutItsScrollBarIsSetUpKeepingItsCursors) {
  PictureRig p;
  QvTestEnv screen("QV_MENUSCREEN", "2");
  QvWramWrite8(p.rig.w, 0x7E0415, 12);   // beyond the screen's own clamp of 9
  QvWramWrite8(p.rig.w, 0x7E0416, 240);  // and of 232
  // A scrollBar of 0 marks an item screen that was forced without being entered, and the picture
  // then runs its set-up. The remembered $0415 and $0416 are taken unclamped, 12 and 240, whereas
  // $0D92 is held to 232.
  p.m.scrollBar = 0;
  p.Screen();
  EXPECT_EQ(p.m.scrollBar, 1);
  EXPECT_EQ(p.m.itemRow, 12);
  EXPECT_EQ(p.m.itemFirst, 240);
  EXPECT_EQ(p.m.itemMode, 2);
  EXPECT_EQ(QvWramRead8(p.rig.w, 0x7E0D92), 232);
  EXPECT_EQ(QvWramRead8(p.rig.w, 0x7E0D95), 240);
}

TEST(MenuPicture, TheSaveScreenShowsTheFormerImageForTwoFramesAfterAWrite) {
  PictureRig p;
  p.m.screen = 6;
  // stagedImageFrames counts pictures: two of them read the staged copy and the third reads the
  // live save memory. promptKeepFrames runs out after one picture, so by the third the prompt
  // drawn is savePrompt 0 and no longer promptShown 3.
  p.m.stagedImageFrames = 2;
  p.m.promptKeepFrames = 1;
  p.m.promptShown = 3;
  std::vector<const uint8_t*> seen;
  for (int i = 0; i < 3; i++) {
    p.Screen();
    const int at = p.rec.Index("saveDraw(");
    ASSERT_GE(at, 0);
    // The pointer handed to the drawing is noted, not the bytes, so the checks below tell the two
    // images apart even when their contents are equal.
    seen.push_back(p.rec.contexts[size_t(at)].sram);
  }
  EXPECT_EQ(seen[0], p.m.stagedCopy);
  EXPECT_EQ(seen[1], p.m.stagedCopy);
  EXPECT_EQ(seen[2], QvSramGet());
  EXPECT_EQ(p.m.stagedImageFrames, 0);
  EXPECT_EQ(p.m.promptKeepFrames, 0);
  EXPECT_EQ(p.Call("savePromptDraw("), "savePromptDraw(0)");
}

TEST(MenuPicture, TheItemListShowsTheBagOfBeforeAMoveOnce) {
  PictureRig p;
  p.m.screen = 2;
  p.rig.Bag(0, 0x33, 2);
  memset(p.m.bagCopy, 0, sizeof p.m.bagCopy);
  p.m.bagCopy[0] = 0x44;
  p.m.bagCopyValid = 1;
  p.m.redrawOldBag = 1;
  p.Screen();
  const int at = p.rec.Index("itemsDraw(");
  ASSERT_GE(at, 0);
  // The old bag is shown through a second copy of work RAM, so the real bag is not touched: the
  // copy has 0x44 at $2400 while the rig still has 0x33. The pointer is read after the picture has
  // returned, so the copy has to outlive the drawing.
  const QvWram* shown = p.rec.contexts[size_t(at)].wram;
  ASSERT_NE(shown, p.rig.w);
  EXPECT_EQ(QvWramRead8(shown, 0x7E2400), 0x44);
  EXPECT_EQ(QvWramRead8(shown, 0x7E2981), 1);  // the rest is the bank as it is
  EXPECT_EQ(QvWramRead8(p.rig.w, 0x7E2400), 0x33);
}

TEST(MenuPicture, TheMemberShownFollowsTheScreen) {
  struct Case {
    int32_t screen, sub, cursor, chosen, formSlot, want;
  };
  // The party is 4, 3, 7. On screens 1 and 3 sub-state 0 looks up the cursor in the party, so
  // cursor 1 gives 3, and later sub-states take chosenMember directly, so 5 stays 5. The form goes
  // by formSlot, and screens 0 and 2 use the first entry, 4.
  const Case cases[] = {
      {1, 0, 1, 5, 0, 3}, {1, 1, 1, 5, 0, 5}, {3, 2, 2, 6, 0, 6}, {3, 0, 4, 0, 0, -1},  // entry 4 is empty
      {5, 0, 0, 0, 2, -1},                                                              // member 7: no portrait
      {5, 0, 0, 0, 1, 3}, {0, 0, 0, 0, 0, 4}, {2, 0, 0, 0, 0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "screen " << c.screen << " sub " << c.sub);
    QvTestMenuRig rig;
    rig.Party({4, 3, 7});
    QvMenuShellState& m = rig.run->menu;
    m.screen = c.screen;
    m.subState = c.sub;
    m.memberCursor = c.cursor;
    m.chosenMember = c.chosen;
    m.formSlot = c.formSlot;
    EXPECT_EQ(QvMenuPictureMemberShown(rig.run.get()), c.want);
  }
}

TEST(MenuPicture, TheLoaderLineIsPrintedWhenTheRowChanges) {
  PictureRig p;
  p.rig.run->cl.headless = 1;
  p.m.screen = 14;
  std::string out;
  // Row 1 is drawn twice and then row 3, so three pictures give two lines. The printed row has to
  // be remembered between pictures for the second one to stay silent.
  for (int32_t row : {1, 1, 3}) {
    p.m.loadRow = row;
    out += p.Printed();
  }
  // The cleared frame of the fake's drawing: FNV-1a of 172,032 zero bytes.
  uint32_t h = 0x811C9DC5u;
  // FNV-1a xors each byte in and then multiplies. A zero byte leaves the xor without effect, so
  // only the multiplication remains, with the unsigned overflow wrapping as the hash needs.
  for (int i = 0; i < kQvMenuPictureBytes; i++) h *= 16777619u;
  char want[128];
  snprintf(want, sizeof want, "loader: row 1 drawn 256x224 fnv32=%08X\nloader: row 3 drawn 256x224 fnv32=%08X\n",
           unsigned(h), unsigned(h));
  EXPECT_EQ(out, want);
  EXPECT_EQ(p.rec.After("memberTopSet("), (Calls{"contextInit()", "loaderDraw(3)"}));
}

TEST(MenuPicture, TheMenuShotIsWrittenAtItsFadeCounter) {
  QvTestDir dir;
  const std::string path = dir.File("menu.raw");
  PictureRig p;
  QvTestEnv shot("QV_MENUSHOT", path.c_str()), at("QV_MENUSHOT_AT", "7");
  p.m.screen = 9;
  p.m.ribbonOption = 2;
  p.rig.run->frame = 41;
  std::string out;
  // The three counters surround the wanted 7, and only that picture may write the file and print
  // the line. The frame number 41 in the text comes from the run, not from the fade.
  for (int32_t fade : {6, 7, 8}) {
    p.m.fade = fade;
    out += p.Printed();
  }
  EXPECT_EQ(out, "menushot: f41 screen=9 opt=2 -> " + path + "\n");
  FILE* f = fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  // The buffer has one byte more than the expected size, so a file that is too long makes fread
  // return a larger count and the size check fails. The 8 bytes ahead of the pixels hold width and
  // height, the height starting at byte 4.
  std::vector<uint8_t> bytes(8 + kQvMenuPictureBytes + 1);
  const size_t n = fread(bytes.data(), 1, bytes.size(), f);
  fclose(f);
  ASSERT_EQ(n, size_t(8 + kQvMenuPictureBytes));
  EXPECT_EQ(bytes[0], 0x00);
  EXPECT_EQ(bytes[1], 0x01);  // 256, little-endian
  EXPECT_EQ(bytes[4], 224);
}

TEST(MenuPicture, TheEquipmentGeometryNamesTheRulesAndTheBrightRows) {
  PictureRig p;
  QvTestEnv geom("QV_MENUGEOM", "1");
  p.m.screen = 1;
  p.m.fade = 20;
  p.m.subState = 0;
  p.m.equipSlot = 2;
  p.m.candCursor = 1;
  // A fake menu that draws two white rules and a bright band.
  QvMenuDraw d = p.rec.Table();
  // The lambda captures nothing, so it converts to the plain function pointer of the table. It
  // paints only through its frame argument.
  d.equipMemberDraw = [](void*, const QvMenuContext*, uint8_t* frame, int32_t, int32_t, int32_t, int32_t) {
    auto px = [frame](int32_t x, int32_t y) { return frame + 3 * (y * 256 + x); };
    for (int32_t y : {30, 100})
      for (int32_t x = 118; x < 133; x++) memset(px(x, y), 0xFF, 3);
    for (int32_t y = 70; y < 73; y++)
      for (int32_t x = 22; x < 26; x++) memset(px(x, y), 0xC0, 3);  // 4 pixels of sum 576
    for (int32_t x = 22; x < 25; x++) memset(px(x, 90), 0xC0, 3);   // only 3: not bright
  };
  QvMenuDrawSet(&d);
  // A rule is reported by its row, and a bright band by its first row alone: rows 70 to 72 print
  // as 70. Row 90 is bright over 3 pixels instead of 4 and is left out.
  EXPECT_EQ(p.Printed(), "menuequipgeom: sub=0 slot=2 cand=1 rules=30,100 rows=70\n");
}

// A switch value is decimal even with a leading zero (read as octal it
// would name screen 9, and a shot at fade 8).
TEST(MenuPicture, TheSwitchesAreReadAsDecimalNumbers) {
  QvTestDir dir;
  const std::string path = dir.File("menu.raw");
  PictureRig p;
  QvTestEnv screen("QV_MENUSCREEN", "011"), shot("QV_MENUSHOT", path.c_str()), at("QV_MENUSHOT_AT", "010");
  std::string out;
  for (int32_t fade : {8, 10}) {
    p.m.fade = fade;
    out += p.Printed();
  }
  EXPECT_EQ(p.m.screen, 11);
  EXPECT_EQ(out, "menushot: f0 screen=11 opt=0 -> " + path + "\n");
}

TEST(MenuPicture, TheFormAndSaveSwitchesActOnlyWithAForcedScreen) {
  {
    PictureRig p;
    // The slot, pick and prompt values are all valid ones, but QV_MENUSCREEN is not set. The
    // unchanged state therefore shows that the missing forced screen holds them back.
    QvTestEnv slot("QV_FORMSLOT", "2"), pick("QV_FORMPICK", "1"), prompt("QV_SAVEPROMPT", "4");
    p.m.screen = 5;
    p.m.formSlot = 0;
    p.m.formPick = -1;
    p.Screen();
    EXPECT_EQ(p.m.formSlot, 0);
    EXPECT_EQ(p.m.formPick, -1);
    EXPECT_EQ(p.m.savePrompt, 0);
  }
  const struct {
    const char* value;
    int32_t prompt;
  } cases[] = {{"4", 4}, {"3", 3}, {"0", 0}, {"7", 1}, {"x", 1}, {"-3", 1}};
  // Only 0, 3 and 4 are taken as prompts. The state starts at 1, which is none of these, so a
  // refused value can be told from an accepted 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    PictureRig p;
    p.m.savePrompt = 1;  // left alone by a value that is not a prompt
    QvTestEnv screen("QV_MENUSCREEN", "6"), prompt("QV_SAVEPROMPT", c.value);
    p.Screen();
    EXPECT_EQ(p.m.savePrompt, c.prompt);
  }
}

// The picture is the one reader of the forcing switches: the screen steps
// run as input makes them.
TEST(MenuPicture, TheScreenStepsDoNotReadTheForcingSwitches) {
  PictureRig p;
  QvTestEnv screen("QV_MENUSCREEN", "6"), prompt("QV_SAVEPROMPT", "4");
  p.m.screen = 6;
  p.m.savePrompt = 0;
  // The step runs first with the switches already set and must leave the prompt at 0. The picture
  // that follows turns the same state to 4, which shows that the switches were in force all along.
  p.rig.Step(QvMenuSaveStep, 0);
  EXPECT_EQ(p.m.savePrompt, 0);
  p.Screen();
  EXPECT_EQ(p.m.savePrompt, 4);
}

TEST(MenuPicture, TheCellSwitchDoesNothingWithoutAForcedScreen) {
  QvMenuServices svc{};
  svc.equipCandidates = Candidates;
  PictureRig p;
  // With 12 candidates cell 9 would be a valid choice, so a cursor that stays at 5 shows that the
  // switch was ignored and not clamped.
  g_candidates = 12;
  QvMenuServicesSet(&svc);
  QvTestEnv cell("QV_EQUIPCELL", "9");
  p.m.screen = 1;
  p.m.subState = 2;
  p.m.listSlide = -1;
  p.m.candCursor = 5;
  p.Screen();
  EXPECT_EQ(p.m.candCursor, 5);
  EXPECT_EQ(p.m.candFirst, 0);
}

TEST(MenuPicture, TheShopIsDrawnFromItsRecordAndAsksEachMembersSequence) {
  PictureRig p;
  // The shop's record lives outside the rig, so it is cleared before the test and again at its
  // end.
  QvMenuShopTestReset();
  QvShopState* shop = QvMenuShopStateGet();
  for (int32_t i = 0; i < 7; i++) shop->memberSequence[i] = 10 + i;
  p.m.screen = 12;
  p.m.itemTarget = -1;
  p.Screen();
  Calls wants;
  // rfind with position 0 tests for a prefix. partySpritesMark is collected as well, and its
  // absence from the expected list shows that the shop asks for seven sequences, one for each
  // member, in place of the usual marking.
  for (const std::string& call : p.rec.calls)
    if (call.rfind("spriteWant(", 0) == 0 || call.rfind("partySpritesMark(", 0) == 0) wants.push_back(call);
  EXPECT_EQ(wants, (Calls{"spriteWant(0,10)", "spriteWant(1,11)", "spriteWant(2,12)", "spriteWant(3,13)",
                          "spriteWant(4,14)", "spriteWant(5,15)", "spriteWant(6,16)"}));
  EXPECT_EQ(p.Call("shopDraw("), "shopDraw(set)");
  QvMenuShopTestReset();
}

TEST(MenuPicture, TheBattleModePageShowsItsRowAndTheRevealStepBelowTheRowsCount) {
  QvMenuServices svc{};
  // Row 1 has 4 steps and the other row 6. A step below the row's count is passed on, so 3 of 4
  // stays 3 and 5 of 6 stays 5; step 4 of 4 has reached the count and becomes -1.
  svc.atbSelectSteps = [](void*, int32_t row) -> int32_t { return row == 1 ? 4 : 6; };
  const struct {
    int32_t row, step;
    const char* draw;
    const char* trace;
  } cases[] = {{1, 3, "atbSelectDraw(1,16,3)", "naming: f7 atb row=1 step=3 bri=16\n"},
               {1, 4, "atbSelectDraw(1,16,-1)", "naming: f7 atb row=1 step=-1 bri=16\n"},
               {0, 5, "atbSelectDraw(0,16,5)", "naming: f7 atb row=0 step=5 bri=16\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.draw);
    PictureRig p;
    QvMenuServicesSet(&svc);
    QvTestEnv trace("QV_NAMETRACE", "1");
    p.rig.run->frame = 7;
    p.m.screen = 13;
    p.m.namingSub = 2;
    p.m.namingEdit.modeRow = c.row;
    p.m.namingEdit.revealStep = c.step;
    Calls got;
    // One picture supplies both results, so the trace line and the drawing call are checked
    // against the same frame.
    EXPECT_EQ(p.Printed(&got), c.trace);
    EXPECT_EQ(got, (Calls{c.draw}));
  }
}

// The grid shows the name as the input step edits it, with its cursor; the
// same arguments handed to the drawing directly give the same picture.
TEST(MenuPicture, TheNamingGridShowsTheEditedNameAndItsCursor) {
  // A cursor and an arrow of their own, so the grid cursor and the name
  // position show.
  QvTestContainer tc;
  QvTestContainerAdd(tc, kQvTestKindNamingMarks, 0, QvTestNamingMark(2, 1).Cell(0, 0, {9, 8, 7}).Bytes());
  QvTestContainerAdd(tc, kQvTestKindNamingMarks, 1, QvTestNamingMark(1, 1).Cell(0, 0, {6, 5, 4}).Bytes());
  QvAssetContainer container = QvTestSceneOpen(tc);
  ASSERT_NE(container.image, nullptr);
  QvTextNamingAssetsLoad(&container);
  PictureRig p;
  p.m.screen = 13;
  p.m.namingSub = 1;
  p.m.namingMember = 2;
  QvMenuNaming& n = p.m.namingEdit;
  // Six bytes are copied: the five characters of the padded name and the terminating zero.
  memcpy(n.text, "Ab   ", 6);
  n.length = 2;
  n.row = 3;
  n.column = 6;
  n.promptTimer = 0;
  p.Screen();
  std::vector<uint8_t> want(kQvMenuPictureBytes, 0);
  QvTextNamingScreenDraw(want.data(), 2, reinterpret_cast<const uint8_t*>("Ab   "), 2, 3, 6, 16, 0);
  EXPECT_TRUE(p.frame == want);
  // A second picture with length, row and column all 0 is made for contrast. If it matched too,
  // the comparison above would say nothing about where the cursor and the arrow are.
  std::vector<uint8_t> home(kQvMenuPictureBytes, 0);
  QvTextNamingScreenDraw(home.data(), 2, reinterpret_cast<const uint8_t*>("Ab   "), 0, 0, 0, 16, 0);
  EXPECT_FALSE(p.frame == home);  // the cursor and the arrows are where the edit put them
  // The naming assets are let go before the container they were loaded from is closed.
  QvTextNamingTestReset();
  QvAssetClose(&container);
}

// The equipment screen's chrome lights the panel of the member under the
// cursor from the menu's own image and dims the other two.
TEST(MenuPicture, TheEquipmentChromeLightsThePanelOfTheMemberUnderTheCursor) {
  QvTestChromeTables tables;
  // Every cell of the 28 rows and 32 columns gets one solid tile of colour 3 in palette 0. That
  // colour is red in palette 0 and blue in palette 4, so a pixel's colour tells which palette its
  // panel was drawn with.
  QvTestChromeTileSolid(800, 3);
  QvTestChromeMapFill(qvMenuChromeEnteredTM, 0, 0, 27, 0, 31, QvTestChromeEntry(800, 0));
  QvTestChromePalColour(qvMenuChromePal, 0, 3, 200, 0, 0);
  QvTestChromePalColour(qvMenuChromePal, 4, 3, 0, 0, 200);
  QvTestMenuRig rig;
  QvMenuPictureTestReset();
  QvMenuDrawTestReset();
  rig.Party({0, 1, 2});
  for (uint32_t row = 0; row < 3; row++) {  // the member list a menu opening builds
    QvWramWrite8(rig.w, 0x7E0D5F + row, uint8_t(row));
    QvWramWrite8(rig.w, 0x7E0D68 + row, uint8_t(row));
  }
  QvMenuShellState& m = rig.run->menu;
  m.fade = 5;
  m.screen = 1;
  m.subState = 0;
  m.memberCursor = 1;
  std::vector<uint8_t> frame(kQvMenuPictureBytes, 0);
  QvMenuPictureDraw(rig.run.get(), frame.data());
  // Pixels are three bytes, with red first and blue at offset 2. The points sampled lie 48 rows
  // apart, one in each panel, and x 240 checks that the dimming stays inside the panels.
  auto red = [&](int32_t x, int32_t y) { return frame[size_t(3 * (y * 256 + x))]; };
  auto blue = [&](int32_t x, int32_t y) { return frame[size_t(3 * (y * 256 + x) + 2)]; };
  EXPECT_EQ(blue(16, 16), 200);  // slot 0
  EXPECT_EQ(red(16, 64), 200);   // slot 1: the member under the cursor
  EXPECT_EQ(blue(16, 112), 200); // slot 2
  EXPECT_EQ(red(240, 16), 200);  // outside the panels
  QvMenuPictureTestReset();
}
