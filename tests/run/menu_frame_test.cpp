/*
 * Drives the menu's frame function through its states: the field fading out, the open menu, the
 * closing fade, the black frames and the field fading back in. A fixture puts the shell state,
 * work RAM, saved pictures and a recording set of services in place; each test then sets a state,
 * runs frames with a chosen pad and reads back the picture, the memory bytes, the printed lines
 * and the service calls. Entering a screen, the description reveal, the close and the present are
 * also called directly. The modules keep global state, so the fixture resets them before and after
 * each test.
 */
#include "run/menu_frame.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "field/field_state.h"
#include "field/host_field.h"
#include "field/wram.h"
#include "host/options.h"
#include "menu/menu_draw.h"
#include "menu/menu_services.h"
#include "run/field_finish.h"
#include "run/frame_loop.h"
#include "run/menu_picture.h"
#include "run/menu_shell.h"
#include "run/menu_shell_steps.h"
#include "run/menu_test.h"
#include "run/run_record.h"
#include "run/run_tapes.h"
#include "tests/support/menu_rig.h"
#include "tests/support/temp_files.h"

namespace {

// What the menus' services were asked.
struct MenuFake {
  // Tests compare the whole list, so a service called too often or out of order fails as surely as
  // a missing one.
  std::vector<std::string> calls;  // in order
  int waveSteps = 0;
  int vramClears = 0;
  int bufOn = 0;
  int saveAllowed = 1, formCanOpen = 1;
  // The form screen must start its cursor on this slot; CheckForm looks for the 2.
  int32_t formFirst = 2;
  // The reveal must stop here: two steps of 10 would reach 20 and are cut to 12.
  int32_t descLength = 12;
  int32_t memberShown = 1;
  std::vector<int> spriteSets;
};

MenuFake* F(void* u) { return static_cast<MenuFake*>(u); }

// The lambdas capture nothing, so that they convert to plain function pointers; they reach the
// fake through the user pointer instead. Services not set here stay null.
QvMenuServices FakeServices(MenuFake* f) {
  QvMenuServices s{};
  s.user = f;
  s.bufOn = [](void* u) { return F(u)->bufOn; };
  s.bufReplay = [](void* u) { F(u)->calls.push_back("replay"); };
  s.bufDump = [](void* u, uint32_t frame) { F(u)->calls.push_back("dump " + std::to_string(frame)); };
  s.bufReset = [](void* u) { F(u)->calls.push_back("reset"); };
  s.bufRunProgram = [](void* u, QvWram*, uint32_t p) {
    char text[32];
    snprintf(text, sizeof text, "program %06X", unsigned(p));
    F(u)->calls.push_back(text);
  };
  s.bufPoison = [](void* u, const char* reason) { F(u)->calls.push_back(std::string("poison ") + reason); };
  // Only a clear of exactly 0x6E00 to 0x6FFF with mark 0 is counted, so a call with another range
  // shows up as a missing clear.
  s.vramClear = [](void* u, int32_t a, int32_t b, int32_t mark) {
    if (a == 0x6E00 && b == 0x6FFF && mark == 0) F(u)->vramClears++;
  };
  s.listScrollInit = [](void* u, QvWram*, int32_t v, int32_t t, int32_t span) {
    F(u)->calls.push_back("list " + std::to_string(v) + " " + std::to_string(t) + " " + std::to_string(span));
  };
  s.memberScrollInit = [](void* u, QvWram*, int32_t* shown) {
    F(u)->calls.push_back("member scroll");
    *shown = F(u)->memberShown;
  };
  s.techMemberScrollInit = [](void* u, QvWram*) { F(u)->calls.push_back("tech member scroll"); };
  s.descLength = [](void* u, int32_t, int32_t) { return F(u)->descLength; };
  s.configOpen = [](void* u, QvWram*) { F(u)->calls.push_back("config open"); };
  s.exchangeWaveStep = [](void* u, QvWram*, const uint8_t*, int32_t) { F(u)->waveSteps++; };
  s.exchangeSpriteSet = [](void* u, int on) { F(u)->spriteSets.push_back(on); };
  s.formCanOpen = [](void* u, QvWram*) { return F(u)->formCanOpen; };
  s.formFirstSlot = [](void* u, QvWram*) { return F(u)->formFirst; };
  s.saveAllowed = [](void* u, QvWram*) { return F(u)->saveAllowed; };
  return s;
}

constexpr int32_t kNoPage = 9;  // a screen without a page of its own
// 240 is 16 times 15, so every one of the fifteen brightness levels gives a whole number, 16 times
// the level, and no expected value depends on rounding.
constexpr uint8_t kLit = 240;

class MenuFrame : public ::testing::Test {
 protected:
  QvTestMenuRig rig;
  MenuFake fake;
  QvFrameLoop loop{};
  // The picture the menu draws into. The run only borrows its data pointer, so the vector must not
  // be resized during a test.
  std::vector<uint8_t> frame = std::vector<uint8_t>(size_t(kQvMenuPictureBytes), 0);
  QvRun* run = nullptr;
  QvMenuShellState* m = nullptr;
  QvWram* w = nullptr;

  // The resets come first, so that nothing left by an earlier test reaches the state set up below
  // them.
  void SetUp() override {
    QvRunMenuFrameTestReset();
    QvMenuShellStepsTestReset();
    QvFrameLoopTestReset();
    QvRunTapesTestReset();
    QvRunFieldFinishTestReset();
    run = rig.run.get();
    m = &run->menu;
    w = rig.w;
    run->frameRgb = frame.data();
    run->running = 1;
    const QvMenuServices s = FakeServices(&fake);
    QvMenuServicesSet(&s);
    // The field fades scale this saved picture, so a uniform fill lets a test check any single
    // byte of the frame.
    memset(rig.savedField.data(), kLit, rig.savedField.size());
  }
  void TearDown() override {
    QvRunMenuFrameTestReset();
    QvMenuShellStepsTestReset();
    QvFrameLoopTestReset();
    QvRunTapesTestReset();
    QvRunFieldFinishTestReset();
    // The interactive flag and the sync option are global and one test changes them; left on, they
    // would shorten the black frames of later tests.
    QvHostInteractiveSet(0);
    QvOptionsGet()->sync = 0;
  }
  // The menu open past its opening frames on a screen.
  void OpenOn(int32_t screen) {
    m->state = kQvMenuOpen;
    m->openFrame = 2;
    // The counter stands far beyond openFrame and readyFrame, so input, fade and clocks all run on
    // the next frame. Tests of the opening itself overwrite these values after the call.
    m->openCounter = 10;
    m->readyFrame = 0;
    m->brightness = 15;
    m->screen = screen;
  }
  // One menu frame with the host's pad; what it printed on standard output.
  // A headless frame is counted and then meets its limit, as in the loop.
  std::string Frame(uint16_t pad = 0) {
    loop.rawPad = pad;
    testing::internal::CaptureStdout();
    QvRunMenuFrame(run, &loop);
    // Only a headless run advances the frame number here. Other tests set run->frame themselves
    // when it matters.
    if (run->cl.headless) {
      run->frame++;
      QvRunMenuLimit(run, &loop);
    }
    return testing::internal::GetCapturedStdout();
  }
  // Picks the sound trace lines out of the printed text and turns each into its short form. Other
  // lines are passed over, and a last line without a line break still counts.
  std::vector<std::string> Sounds(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(at, end - at);
      if (line.rfind("menusfx-menu: ", 0) == 0) out.push_back(QvTestMenuSound(line));
      at = end + 1;
    }
    return out;
  }
};

// ---- The field picture's fades ----

TEST_F(MenuFrame, TheFieldFadesOutToBlackOnThe15thFrameAndTheShellEntersOnThe16th) {
  m->state = kQvMenuFadingOut;
  m->fade = 0;
  for (int n = 1; n <= 15; n++) {
    Frame();
    ASSERT_EQ(m->state, kQvMenuFadingOut) << n;
    // The first frame already shows level 14, which is 240 * 14 / 15 = 224, and the fifteenth
    // shows 0. The first and last bytes are both checked, to see that the whole picture is scaled.
    EXPECT_EQ(frame[0], uint8_t(kLit * (15 - n) / 15)) << n;
    EXPECT_EQ(frame[size_t(kQvMenuPictureBytes) - 1], uint8_t(kLit * (15 - n) / 15)) << n;
    EXPECT_EQ(QvWramRead8(w, 0x7E0119), 15 - n) << n;
  }
  EXPECT_EQ(frame[100], 0);
  // The picture was black on the frame before; this extra frame changes the state and clears both
  // the fade count and the open counter.
  Frame();
  EXPECT_EQ(m->state, kQvMenuOpen);
  EXPECT_EQ(m->fade, 0);
  EXPECT_EQ(m->openCounter, 0);
}

TEST_F(MenuFrame, AFadeOutThatStartsLateKeepsItsCountAndOnTheOverworldLeavesTheFieldBrightness) {
  run->overworld = 1;
  QvWramWrite8(w, 0x7E0119, 9);
  m->state = kQvMenuFadingOut;
  // This frame makes the count 11, so the picture is at level 15 - 11 = 4, or 240 * 4 / 15 = 64.
  // Off the overworld the brightness byte would be written with 4; here it keeps its 9.
  m->fade = 10;  // the field was already at 5
  Frame();
  EXPECT_EQ(frame[7], uint8_t(kLit * 4 / 15));
  EXPECT_EQ(QvWramRead8(w, 0x7E0119), 9);
}

TEST_F(MenuFrame, TheFieldFadesBackInAndTheMenuClosesOnItsFifteenthFrame) {
  m->state = kQvMenuFadingIn;
  m->fade = 0;
  // The play time hold is set here to show that it lasts through the fade and is released only by
  // the close on the fifteenth frame.
  QvWramWrite8(w, 0x7E0407, 1);
  for (int n = 1; n <= 14; n++) {
    Frame();
    ASSERT_EQ(m->state, kQvMenuFadingIn) << n;
    EXPECT_EQ(frame[3], uint8_t(kLit * n / 15)) << n;
    EXPECT_EQ(QvWramRead8(w, 0x7E0119), n);
  }
  EXPECT_EQ(QvWramRead8(w, 0x7E0407), 1);
  Frame();
  EXPECT_EQ(m->state, kQvMenuClosed);
  EXPECT_EQ(frame[3], kLit);
  EXPECT_EQ(QvWramRead8(w, 0x7E0407), 0);
  EXPECT_EQ(fake.calls.back(), "reset");
}

// ---- The reload's black frames ----

TEST_F(MenuFrame, TheBlackFramesRunTheirCountThenTheFieldFadesIn) {
  m->state = kQvMenuBlack;
  // The counter goes 1, 2, 3 while the screen stays black, and on reaching 4 it starts the fade.
  m->blackFrames = 4;
  m->blackCounter = 0;
  // The frame is filled with another value first, so the zeros found below must have been painted
  // by the black frames.
  memset(frame.data(), 0x55, frame.size());
  for (int i = 1; i <= 3; i++) {
    Frame();
    ASSERT_EQ(m->state, kQvMenuBlack) << i;
    EXPECT_EQ(frame[5], 0);
  }
  // A leftover count is planted to show that the fade in starts from 0; kept, it would begin half
  // lit.
  m->fade = 7;
  Frame();
  EXPECT_EQ(m->state, kQvMenuFadingIn);
  EXPECT_EQ(m->fade, 0);
  EXPECT_EQ(m->blackCounter, 4);
}

TEST_F(MenuFrame, UnderTheFreeSyncTheBlackFramesEndAfterOneFrame) {
  QvHostInteractiveSet(1);
  QvOptionsGet()->sync = 1;
  m->state = kQvMenuBlack;
  // Forty frames are asked for and one is run: with the host interactive and the sync option at 1,
  // the counter stops at 1.
  m->blackFrames = 40;
  Frame();
  EXPECT_EQ(m->state, kQvMenuFadingIn);
  EXPECT_EQ(m->blackCounter, 1);
}

TEST_F(MenuFrame, AFrameTapeThreeFramesAwayMovesTheBlackFramesEndAndFourFramesAwayLeavesIt) {
  struct Case {
    int32_t tapeOffset;  // from the current frame
    int32_t blackFrames;  // after the first black frame
  };
  // 10 frames left at frame 100: the tape may say 7 to 13.
  const Case cases[] = {{13, 13}, {7, 7}, {14, 10}, {6, 10}, {0, 10}};
  for (const Case& c : cases) {
    QvTestDir dir;
    const std::string path = dir.File("lit.txt");
    FILE* f = fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // The tape holds an absolute frame number, so offset 13 is written as 113.
    fprintf(f, "%d\n", 100 + c.tapeOffset);
    fclose(f);
    QvTestEnv tape("QV_LITTAPE", path.c_str());
    // The tapes are reset after the variable is set, so that this case's file is read and not what
    // an earlier case loaded.
    QvRunTapesTestReset();
    run->frame = 100;
    m->state = kQvMenuBlack;
    m->blackFrames = 12;
    // Two of twelve black frames have passed, so the end is 10 frames away. Tape offset 13 moves
    // the total to 2 + 13 = 15, while offset 14 is four frames off and leaves it at 12.
    m->blackCounter = 2;
    Frame();
    EXPECT_EQ(m->blackFrames, 2 + c.blackFrames) << c.tapeOffset;
    EXPECT_EQ(m->blackCounter, 3);
  }
  QvRunTapesTestReset();
}

TEST_F(MenuFrame, TheClockTapeServesWhenTheLightTapeDoesNotFitAndTheOverworldConsultsNeither) {
  struct Case {
    int overworld;
    int32_t litOffset, clkOffset;  // from the current frame
    int32_t blackFrames;           // after the first black frame
  };
  // 10 frames left at frame 100.
  const Case cases[] = {{0, 20, 8, 8}, {0, 9, 8, 9}, {0, 20, 30, 10}, {1, 9, 8, 10}};
  for (const Case& c : cases) {
    QvTestDir dir;
    const std::string lit = dir.File("lit.txt"), clk = dir.File("clk.txt");
    FILE* f = fopen(lit.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fprintf(f, "%d\n", 100 + c.litOffset);
    fclose(f);
    f = fopen(clk.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fprintf(f, "%d\n", 100 + c.clkOffset);
    fclose(f);
    QvTestEnv litTape("QV_LITTAPE", lit.c_str());
    QvTestEnv clkTape("QV_CLKTAPE", clk.c_str());
    QvRunTapesTestReset();
    run->overworld = c.overworld;
    run->frame = 100;
    m->state = kQvMenuBlack;
    m->blackFrames = 12;
    m->blackCounter = 2;
    Frame();
    EXPECT_EQ(m->blackFrames, 2 + c.blackFrames) << c.overworld << " " << c.litOffset << " " << c.clkOffset;
  }
  QvRunTapesTestReset();
}

// ---- The input frame ----

TEST_F(MenuFrame, AButtonHeldFromTheFieldDoesNotCountOnTheFirstInputFrameNorUntilPressedAgain) {
  OpenOn(kNoPage);
  m->openFrame = 3;
  m->openCounter = 3;  // this frame is the first input frame
  EXPECT_TRUE(Sounds(Frame(kQvPadB | kQvPadA)).empty());
  EXPECT_EQ(m->screen, kNoPage);
  EXPECT_FALSE(QvMenuAPressed(&m->pad));
  Frame(kQvPadB | kQvPadA);
  EXPECT_EQ(m->screen, kNoPage);
  // The buttons must be seen released once before B can count as a new press.
  Frame(0);
  const std::vector<std::string> sounds = Sounds(Frame(kQvPadB));
  EXPECT_EQ(m->screen, kQvScreenRibbon);
  EXPECT_EQ(sounds, std::vector<std::string>{"back-to-ribbon 18:00 posted"});
}

TEST_F(MenuFrame, AfterAScreenIsEnteredTheNextFramesBIsIgnoredAndStaysLatched) {
  OpenOn(kQvScreenRibbon);
  // The first frame only enters the screen and arms the suppression. The second swallows B but
  // still records it as held, so the third sees no new press; it takes a release and another press
  // to go back.
  m->pendingScreen = kNoPage;
  Frame(0);
  EXPECT_EQ(m->screen, kNoPage);
  EXPECT_EQ(m->confirmSuppress, 1);
  EXPECT_EQ(m->timeFreeze, 1);
  Frame(kQvPadB);  // suppressed
  EXPECT_EQ(m->screen, kNoPage);
  EXPECT_EQ(m->confirmSuppress, 0);
  Frame(kQvPadB);  // still held from the suppressed frame
  EXPECT_EQ(m->screen, kNoPage);
  Frame(0);
  Frame(kQvPadB);
  EXPECT_EQ(m->screen, kQvScreenRibbon);
}

TEST_F(MenuFrame, AHeldDirectionRepeatsOnThePressAfter32And32MoreThenEvery5Frames) {
  OpenOn(kNoPage);
  std::vector<int> fired;
  for (int i = 1; i <= 80; i++) {
    Frame(kQvPadDown);
    if (QvMenuDownPressed(&m->pad)) fired.push_back(i);
    EXPECT_FALSE(QvMenuUpPressed(&m->pad));
  }
  // The first repeat comes at 1 + 32 = 33, the next at 33 + 32 = 65, and from there every 5
  // frames: 70, 75, 80.
  EXPECT_EQ(fired, (std::vector<int>{1, 33, 65, 70, 75, 80}));
  // One released frame starts the count again, so the next Down fires at once instead of waiting
  // for a repeat.
  Frame(0);
  Frame(kQvPadDown);
  EXPECT_TRUE(QvMenuDownPressed(&m->pad));
}

TEST_F(MenuFrame, AWalkScriptsStepAndBPressJoinTheHostPad) {
  OpenOn(kNoPage);
  run->cl.walkScript = "R";
  loop.walkDx = -1;
  loop.walkDy = 1;
  loop.walkB = 1;
  // The host pad is empty, so Left, Down and the B that leaves the screen can come only from the
  // walk values.
  Frame(0);
  EXPECT_TRUE(QvMenuLeftPressed(&m->pad));
  EXPECT_TRUE(QvMenuDownPressed(&m->pad));
  EXPECT_EQ(m->screen, kQvScreenRibbon);
}

TEST_F(MenuFrame, TheItemCursorShowsOnlyWhenD9BWasClearAndD9BIsCleared) {
  OpenOn(kNoPage);
  // Any non-zero value hides the cursor for one frame; the frame then clears the byte, so the
  // cursor returns unless something sets it again.
  QvWramWrite8(w, 0x7E0D9B, 5);
  Frame();
  EXPECT_EQ(m->itemCursorVisible, 0);
  EXPECT_EQ(QvWramRead8(w, 0x7E0D9B), 0);
  Frame();
  EXPECT_EQ(m->itemCursorVisible, 1);
}

// The picture slot paints the frame lit; the brightness then scales it.
void LitPicture(void*, QvRun*, uint8_t* f) { memset(f, kLit, size_t(kQvMenuPictureBytes)); }

TEST_F(MenuFrame, TheMenuFadeMovesTheBrightnessByTwoAndScalesThePictureAndD10) {
  struct Case {
    int32_t brightness, direction, flag;
    int32_t after, flagAfter;
  };
  // A step is 2 and stops at the ends: 14 becomes 15, not 16, and 1 becomes 0. Reaching an end
  // clears the flag, while 9 going down to 7 keeps it. With the flag at 0 the brightness stays and
  // still scales the picture.
  const Case cases[] = {{0, 0, 1, 2, 1},  {13, 0, 1, 15, 0}, {14, 0, 1, 15, 0}, {1, 1, 1, 0, 0},
                        {9, 1, 1, 7, 1},  {7, 0, 0, 7, 0},   {15, 1, 0, 15, 0}};
  const QvMenuFrameHooks hooks{nullptr, LitPicture};
  QvMenuFrameHooksSet(&hooks);
  for (const Case& c : cases) {
    OpenOn(kNoPage);
    m->brightness = c.brightness;
    m->fadeDirection = c.direction;
    m->fadeFlag = c.flag;
    Frame();
    EXPECT_EQ(m->brightness, c.after) << c.brightness;
    EXPECT_EQ(m->fadeFlag, c.flagAfter) << c.brightness;
    EXPECT_EQ(QvWramRead8(w, 0x7E0D10), c.after);
    EXPECT_EQ(frame[11], uint8_t(kLit * c.after / 15)) << c.brightness;
  }
}

TEST_F(MenuFrame, TheMenuFadeWaitsTwoFramesPastTheOpenFrame) {
  OpenOn(kNoPage);
  m->openFrame = 5;
  // The fade starts when the counter reaches openFrame + 2 = 7, so the first frame, at 6, leaves
  // the brightness at 0 and the second raises it to 2.
  m->openCounter = 5;  // 6 this frame: the first input frame
  m->brightness = 0;
  m->fadeFlag = 1;
  Frame();
  EXPECT_EQ(m->brightness, 0);
  Frame();
  EXPECT_EQ(m->brightness, 2);
}

// Without a slot of its own the frame builds the menu picture: a screen
// without a page shows "Not Implemented" in white through the menus' stand-in.
TEST_F(MenuFrame, WithoutAPictureSlotTheMenuPictureIsDrawn) {
  QvMenuDrawTestReset();
  QvMenuPictureTestReset();
  QvTestNotes notes;
  OpenOn(kNoPage);
  m->brightness = 15;
  Frame();
  Frame();
  long white = 0;
  for (int32_t i = 0; i < kQvMenuPictureBytes; i++) white += frame[size_t(i)] == 0xFF;
  EXPECT_GT(white, 300);
  EXPECT_EQ(notes.Count("[menu] NOT PORTED: QvMenuUnimplementedDraw\n"), 1);
  EXPECT_EQ(notes.Count("[run] NOT PORTED: the menu picture\n"), 0);
  QvMenuDrawTestReset();
}

TEST_F(MenuFrame, ACloseRequestSavesTheFrameAsDrawnAndStartsTheClosingFade) {
  const QvMenuFrameHooks hooks{nullptr, LitPicture};
  QvMenuFrameHooksSet(&hooks);
  OpenOn(kQvScreenShop);
  m->brightness = 15;
  // A frame with nothing held comes first, so that B on the next one is a new press.
  Frame(0);
  Frame(kQvPadB);
  EXPECT_EQ(m->state, kQvMenuClosing);
  EXPECT_EQ(m->fade, 0);
  EXPECT_EQ(m->brightness, 13);
  EXPECT_EQ(m->closeRequest, 0);
  // The picture is saved before the brightness is applied: the copy keeps 240 while the frame
  // shown is already at 240 * 13 / 15 = 208. A copy taken after scaling would already be dimmed
  // when the closing fade begins.
  EXPECT_EQ(rig.savedMenu[0], kLit);
  EXPECT_EQ(frame[0], uint8_t(kLit * 13 / 15));
}

// ---- Clocks ----

TEST_F(MenuFrame, ThePlayTimeHoldClearsBeforeTheReadyFrameAndTheClocksRunFromIt) {
  OpenOn(kQvScreenRibbon);
  m->readyFrame = 10;
  m->openFrame = 0;
  // The counter becomes 8, 9 and 10 over the three frames. The hold clears at 9, one frame before
  // readyFrame, so at 10 the play time is already free to count.
  m->openCounter = 7;
  QvWramWrite8(w, 0x7E0407, 1);
  Frame();  // 8
  EXPECT_EQ(QvWramRead8(w, 0x7E0407), 1);
  Frame();  // 9: the hold clears
  EXPECT_EQ(QvWramRead8(w, 0x7E0407), 0);
  EXPECT_EQ(QvWramRead8(w, 0x7E0400), 0);
  EXPECT_EQ(QvWramRead8(w, 0x7E0D00), 0);
  Frame();  // 10: counted
  EXPECT_EQ(QvWramRead8(w, 0x7E0400), 1);
  EXPECT_EQ(QvWramRead8(w, 0x7E0D00), 1);
  // The frame counter is one byte wide, so the step after 255 gives 0.
  m->frameByte = 255;
  Frame();
  EXPECT_EQ(QvWramRead8(w, 0x7E0D00), 0);
}

TEST_F(MenuFrame, TheVideoMemoryRangeIsClearedOnTheConfigurationPreviewOffTheOverworld) {
  OpenOn(kQvScreenRibbon);
  // Option 3 is the configuration entry of the ribbon. The count stays at 1 afterwards, since the
  // overworld and then option 2 each keep the range from being cleared.
  m->ribbonOption = 3;
  Frame();
  EXPECT_EQ(fake.vramClears, 1);
  run->overworld = 1;
  Frame();
  EXPECT_EQ(fake.vramClears, 1);
  run->overworld = 0;
  m->ribbonOption = 2;
  Frame();
  EXPECT_EQ(fake.vramClears, 1);
}

TEST_F(MenuFrame, TheMenuBufferReplaysOnlyWhileOnAndIsDumpedEachFrame) {
  OpenOn(kNoPage);
  run->frame = 33;
  Frame();
  fake.bufOn = 1;
  run->frame = 34;
  Frame();
  // With the buffer off only the dump is made. With it on, the replay comes before the dump, so
  // the dump sees its result.
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"dump 33", "replay", "dump 34"}));
}

// ---- Bag stash ----

TEST_F(MenuFrame, TheBagIsStashedOnTheItemScreenWhileD7EAsksAndRestoredAfter) {
  OpenOn(kQvScreenItems);
  rig.Bag(0, 5, 3);
  // Slot 255 is filled as well, to show that the copy covers the bag to its last entry.
  rig.Bag(255, 9, 1);
  Frame();
  EXPECT_EQ(m->bagStashed, 0);  // $0D7E clear
  QvWramWrite8(w, 0x7E0D7E, 1);
  Frame();
  EXPECT_EQ(m->bagStashed, 1);
  EXPECT_EQ(QvWramRead8(w, 0x7E9B96), 5);
  EXPECT_EQ(QvWramRead8(w, 0x7E9B96 + 255), 9);
  // The stash holds 256 ids followed by 256 counts, so slot 0's count lies 256 bytes behind its
  // id. In the bag itself only the ids are zeroed; the counts stay.
  EXPECT_EQ(QvWramRead8(w, 0x7E9B96 + 256), 3);
  EXPECT_EQ(QvWramRead8(w, 0x7E2400), 0);
  EXPECT_EQ(QvWramRead8(w, 0x7E24FF), 0);
  EXPECT_EQ(QvWramRead8(w, 0x7E2500), 3);
  // A later frame on the same screen does not stash again (the ids stay hidden).
  QvWramWrite8(w, 0x7E2400, 7);
  Frame();
  EXPECT_EQ(QvWramRead8(w, 0x7E9B96), 5);
  m->screen = kNoPage;
  Frame();
  EXPECT_EQ(m->bagStashed, 0);
  EXPECT_EQ(QvWramRead8(w, 0x7E2400), 5);
  EXPECT_EQ(QvWramRead8(w, 0x7E24FF), 9);
  EXPECT_EQ(QvWramRead8(w, 0x7E2500), 3);
}

// ---- Exchange wave ----

TEST_F(MenuFrame, TheExchangeWaveStepsOnEverySecondFrameAfterTheScreenOpened) {
  OpenOn(kNoPage);
  m->exchangeKind = 1;
  // The wave steps when an even, non-zero number of frames has passed since 100, so 99 and 100
  // itself bring no step and 102 is the first.
  m->exchangeWaveStart = 100;
  std::vector<int> at;
  for (uint32_t f = 99; f <= 106; f++) {
    run->frame = f;
    const int before = fake.waveSteps;
    Frame();
    if (fake.waveSteps != before) at.push_back(int(f));
  }
  EXPECT_EQ(at, (std::vector<int>{102, 104, 106}));
}

TEST_F(MenuFrame, TheExchangeWaveRestsWhileTheSongReturnsOrTheCloseCountsDown) {
  struct Case {
    int32_t kind, songPhase, countdown, waveStart;
    int steps;
  };
  // The first case is the one that steps, and the next four each have a reason to rest: no
  // exchange kind, the song returning, the close counting down, or no start frame. The last shows
  // that kind 3 steps even with song phase 3.
  const Case cases[] = {{1, 1, 0, 100, 1}, {0, 1, 0, 100, 0}, {1, 2, 0, 100, 0}, {1, 3, 1, 100, 0},
                        {1, 0, 0, -1, 0},  {3, 3, 0, 100, 1}};
  for (const Case& c : cases) {
    OpenOn(kNoPage);
    fake.waveSteps = 0;
    m->exchangeKind = c.kind;
    m->exchangeSongPhase = c.songPhase;
    m->exchangeCloseCountdown = c.countdown;
    m->exchangeWaveStart = c.waveStart;
    // Frame 104 is four frames after the start, one on which the wave would step, so a missing
    // step is due to the case's state alone.
    run->frame = 104;
    Frame();
    EXPECT_EQ(fake.waveSteps, c.steps) << c.kind << " " << c.songPhase << " " << c.countdown;
  }
}

// ---- Entering a screen ----

struct OpenCase {
  const char* name;
  int32_t screen;
  // What the save and form services answer. With 0 the screen is refused, and screenAfter is then
  // 0, the ribbon.
  int saveAllowed, formCanOpen;
  int32_t screenAfter;
  std::vector<std::string> sounds;
  std::vector<std::string> calls;
  void (*check)(QvRun* run, QvWram* w);
};

void CheckEquip(QvRun* run, QvWram* w) {
  EXPECT_EQ(QvWramRead8(w, 0x7E0FC4), 2);  // 5 members
  EXPECT_EQ(QvWramRead8(w, 0x7E0413), 2);  // lowered from 4
  EXPECT_EQ(QvWramRead8(w, 0x7E0412), 2);  // below the 3 listed
  EXPECT_EQ(QvWramRead8(w, 0x7E0071), 4);
  // The member pointed at is number 4, and the entry table from 0x7E0D68 holds 0x44 at that place.
  EXPECT_EQ(run->menu.memberCursor, 0x44);
  EXPECT_EQ(run->menu.scrollBar, 1);
  EXPECT_EQ(run->menu.subState, 0);
}
void CheckItems(QvRun* run, QvWram* w) {
  const QvMenuShellState& m = run->menu;
  EXPECT_EQ(QvWramRead8(w, 0x7E0D92), 232);
  EXPECT_EQ(QvWramRead8(w, 0x7E0D93), 80);
  EXPECT_EQ(QvWramRead8(w, 0x7E0DDB), 0);
  EXPECT_EQ(QvWramRead8(w, 0x7E0D9A), 0);
  EXPECT_EQ(QvWramRead8(w, 0x7E0D95), 240);
  EXPECT_EQ(m.itemRow, 9);
  EXPECT_EQ(m.itemFirst, 232);
  EXPECT_EQ(m.itemMode, 2);
  EXPECT_EQ(m.labelsRow, -1);
  EXPECT_EQ(m.pickedSlot, -1);
  EXPECT_EQ(m.itemTarget, -1);
  EXPECT_EQ(m.rememberedMode, 255);
  EXPECT_EQ(m.organizeState, 0);
  EXPECT_EQ(m.desc.on, 0);
  EXPECT_EQ(m.scrollBar, 1);
}
void CheckTechs(QvRun* run, QvWram* w) {
  const QvMenuShellState& m = run->menu;
  EXPECT_EQ(m.techTab, 0);  // $0418 = 3 is over 2
  EXPECT_EQ(m.techRow, 0);
  EXPECT_EQ(m.techFirst, 0);
  EXPECT_EQ(QvWramRead8(w, 0x7E0071), 3);  // $041A 2 + $0419 1
  // Member number 3 then picks 0x33 from the entry table for the cursor below.
  EXPECT_EQ(m.memberCursor, 0x33);
  EXPECT_EQ(QvWramRead8(w, 0x7E0D78), 0xFF);
  EXPECT_EQ(m.memberRowShown, 1);
  EXPECT_EQ(m.techEntryFlag, 1);
  EXPECT_EQ(m.desc.on, 0);
  EXPECT_EQ(m.subState, 0);
  EXPECT_EQ(m.scrollBar, 1);
}
void CheckConfig(QvRun* run, QvWram* w) {
  EXPECT_EQ(run->menu.configCell, 0);
  EXPECT_EQ(run->menu.configPadState, 1);
  EXPECT_EQ(run->menu.lineTable, 1);
  EXPECT_EQ(QvWramRead8(w, 0x7E0417), 0);
  EXPECT_EQ(QvWramRead8(w, 0x7E007F), 0);
}
// Serves both the allowed and the refused form case, since the set-up is the same even when the
// screen does not open. Slot 2 comes from the fake's first slot and colour set 4 from the chosen
// style.
void CheckForm(QvRun* run, QvWram*) {
  EXPECT_EQ(run->menu.formPick, -1);
  EXPECT_EQ(run->menu.formSlot, 2);
  EXPECT_EQ(run->menu.shownColourSet, 4);
  EXPECT_EQ(run->menu.spriteMark, 1);
}
void CheckSave(QvRun* run, QvWram*) {
  EXPECT_EQ(run->menu.savePrompt, 0);
  EXPECT_EQ(run->menu.writePending, 0);
}
// An allowed save also returns the slot cursor from 2 to 0. The refused case uses CheckSave alone
// and so says nothing about the slot.
void CheckSaveSlot(QvRun* run, QvWram* w) {
  CheckSave(run, w);
  EXPECT_EQ(run->menu.saveSlot, 0);
}
// For screens where only the shared checks and the list of calls matter.
void CheckNothing(QvRun*, QvWram*) {}

class MenuScreenOpen : public MenuFrame, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(MenuScreenOpen, EntersTheScreenWithItsSetUpAndSound) {
  const OpenCase& c = GetParam();
  fake.saveAllowed = c.saveAllowed;
  fake.formCanOpen = c.formCanOpen;
  // The values from here on are deliberately stale or out of range, so that a field the set-up
  // forgets to clear or to lower shows up in the case's check.
  m->chosenStyle = 4;
  m->saveSlot = 2;
  m->subState = 2;
  m->itemTarget = 1;
  m->desc.on = 1;
  rig.Party({0, 1, 2, 3, 4});
  const uint8_t entries[] = {0x00, 0x11, 0x22, 0x33, 0x44};
  for (uint32_t i = 0; i < 5; i++) QvWramWrite8(w, 0x7E0D68 + i, entries[i]);
  QvWramWrite8(w, 0x7E0413, 4);
  QvWramWrite8(w, 0x7E0412, 7);
  QvWramWrite8(w, 0x7E0073, 3);
  QvWramWrite8(w, 0x7E0415, 12);
  QvWramWrite8(w, 0x7E0416, 240);
  QvWramWrite8(w, 0x7E0418, 3);
  QvWramWrite8(w, 0x7E0419, 1);
  QvWramWrite8(w, 0x7E041A, 2);
  QvWramWrite8(w, 0x7E0417, 6);
  QvWramWrite8(w, 0x7E007F, 6);
  QvWramWrite8(w, 0x7E0D9A, 6);
  m->pendingScreen = c.screen;
  // The entry function is called directly, without a frame around it, so the recorded calls are
  // those of the screen's set-up alone.
  testing::internal::CaptureStdout();
  QvMenuScreenOpen(run);
  const std::string text = testing::internal::GetCapturedStdout();
  EXPECT_EQ(m->pendingScreen, 0);
  EXPECT_EQ(m->screen, c.screenAfter);
  EXPECT_EQ(m->timeFreeze, 1);
  EXPECT_EQ(m->confirmSuppress, 1);
  EXPECT_EQ(Sounds(text), c.sounds);
  EXPECT_EQ(fake.calls, c.calls);
  c.check(run, w);
}

// Equip runs its own program where the others poison the menu buffer. The refused form and save
// stay on screen 0 with the 18:01 sound, and the exchange, the save point and the shop open
// without one.
INSTANTIATE_TEST_SUITE_P(
    EveryScreen, MenuScreenOpen,
    ::testing::Values(
        OpenCase{"Equip", 1, 1, 1, 1, {"screen-open 18:00 posted"}, {"program FFBDCD", "member scroll"}, CheckEquip},
        OpenCase{"Items", 2, 1, 1, 2, {"screen-open 18:00 posted"}, {"poison screen", "list 10 242 26624"},
                 CheckItems},
        OpenCase{"Techs", 3, 1, 1, 3, {"screen-open 18:00 posted"}, {"poison screen", "tech member scroll"},
                 CheckTechs},
        OpenCase{"Config", 4, 1, 1, 4, {"screen-open 18:00 posted"}, {"poison screen", "config open"}, CheckConfig},
        OpenCase{"Form", 5, 1, 1, 5, {"screen-open 18:00 posted"}, {"poison screen"}, CheckForm},
        OpenCase{"FormRefused", 5, 1, 0, 0, {"form-refuse 18:01 posted"}, {"poison screen"}, CheckForm},
        OpenCase{"Save", 6, 1, 1, 6, {"screen-open 18:00 posted"}, {"poison screen"}, CheckSaveSlot},
        OpenCase{"SaveRefused", 6, 0, 1, 0, {"save-refuse 18:01 posted"}, {"poison screen"}, CheckSave},
        OpenCase{"Exchange", 7, 1, 1, 7, {}, {"poison screen"}, CheckNothing},
        OpenCase{"SavePoint", 11, 1, 1, 11, {}, {"poison screen"}, CheckNothing},
        OpenCase{"Shop", 12, 1, 1, 12, {}, {"poison screen"}, CheckNothing}),
    [](const ::testing::TestParamInfo<OpenCase>& i) { return std::string(i.param.name); });

TEST_F(MenuFrame, ThePendingScreenIsEnteredInsteadOfAnyScreenLogic) {
  OpenOn(kQvScreenShop);
  m->pendingScreen = kQvScreenItems;
  // B is pressed on the very frame of the change; had the shop's step run, the menu would be
  // closing.
  Frame(kQvPadB);
  EXPECT_EQ(m->screen, kQvScreenItems);
  EXPECT_EQ(m->state, kQvMenuOpen);  // the shop's B did not run
}

// ---- The dispatcher ----

// The shop's machine is the menus' own: its stand-in finishes on B, so the
// menu frame dispatches there and the close follows.
TEST_F(MenuFrame, TheShopScreenReachesItsStepAndItsStandInClosesOnB) {
  QvTestNotes notes;
  OpenOn(kQvScreenShop);
  m->shop = 1;
  Frame(0);
  Frame(0);
  EXPECT_EQ(m->state, kQvMenuOpen);
  Frame(kQvPadB);
  EXPECT_EQ(m->state, kQvMenuClosing);
  EXPECT_EQ(notes.Count("[menu] NOT PORTED: QvShopStep\n"), 1);
}

TEST_F(MenuFrame, AScreenWithoutAPageGoesBackToTheRibbonOnBEvenTheExchangeWithoutAKind) {
  // 7 is the exchange, which has a step of its own only with a kind set. 99 shows that a number
  // far beyond the known screens falls back in the same way.
  for (int32_t screen : {7, 8, 9, 10, 15, 99}) {
    OpenOn(screen);
    m->exchangeKind = 0;
    Frame(0);
    EXPECT_TRUE(Sounds(Frame(kQvPadB)) == std::vector<std::string>{"back-to-ribbon 18:00 posted"}) << screen;
    EXPECT_EQ(m->screen, kQvScreenRibbon) << screen;
    QvWramWrite8(w, 0x7E0D76, 0);  // the throttle
  }
}

// ---- The description reveal ----

TEST_F(MenuFrame, ADescriptionStartsForANewIdOrWhenD78Bit7AsksAndRevealsBySpeed) {
  // This byte keeps the id of the description on show, so asking for 5 again does nothing until
  // bit 7 of the next byte forces a restart. The restart clears that byte.
  QvWramWrite8(w, 0x7E0D77, 5);
  m->screen = kQvScreenItems;
  QvMenuDescStart(run, 5, 0, 20, 1);
  EXPECT_EQ(m->desc.on, 0);  // already shown
  QvWramWrite8(w, 0x7E0D78, 0x80);
  QvMenuDescStart(run, 5, 1, 20, 10);
  EXPECT_EQ(m->desc.on, 1);
  EXPECT_EQ(m->desc.kind, 1);
  EXPECT_EQ(QvWramRead8(w, 0x7E0D78), 0);
  // The delay is cut to one frame. The next advance only uses it up, and the letters start on the
  // one after, ten at a time.
  m->desc.delay = 1;
  QvMenuDescAdvance(run);
  EXPECT_EQ(m->desc.shown, 0);
  EXPECT_EQ(m->desc.delay, 0);
  QvMenuDescAdvance(run);
  EXPECT_EQ(m->desc.shown, 10);
  QvMenuDescAdvance(run);  // 20 clamps at the length 12 and stops
  EXPECT_EQ(m->desc.shown, 12);
  EXPECT_EQ(m->desc.on, 0);
  QvMenuDescStart(run, 6, 0, 20, 1);
  EXPECT_EQ(QvWramRead8(w, 0x7E0D77), 6);
  EXPECT_EQ(m->desc.shown, 0);
  m->screen = kQvScreenConfig;  // off the description screens nothing moves
  QvMenuDescAdvance(run);
  EXPECT_EQ(m->desc.shown, 0);
}

// ---- The blink counters ----

TEST_F(MenuFrame, TheWholePartyTargetBlinksEachMemberAndHidesTheItemCursor) {
  OpenOn(kQvScreenItems);
  m->itemTarget = 0;
  m->partyBlink = 1;
  QvWramWrite8(w, 0x7E0DA3, 0);  // goes below 0
  QvWramWrite8(w, 0x7E0DA4, 6);  // 6 AND 3 = 2: 1
  QvWramWrite8(w, 0x7E0DA5, 1);  // 0
  QvWramWrite8(w, 0x7E0DA0, 0x04);
  Frame();
  EXPECT_EQ(QvWramRead8(w, 0x7E0DA3), 0xFF);
  EXPECT_EQ(QvWramRead8(w, 0x7E0DA4), 1);
  EXPECT_EQ(QvWramRead8(w, 0x7E0DA5), 0);
  // Member 0's counter fell below 0, which flips bit 0 of the blink flags. Member 2 only reached
  // 0, so bit 2 keeps its value and 0x04 becomes 0x05.
  EXPECT_EQ(QvWramRead8(w, 0x7E0DA0), 0x05);
  // The non-zero byte keeps the item cursor hidden on the next frame.
  EXPECT_EQ(QvWramRead8(w, 0x7E0D9B), 32);
}

TEST_F(MenuFrame, ThePickAndScrollBarBlinksStepTheirCountersAndAreOffElsewhere) {
  OpenOn(kNoPage);
  m->pickBlink = 1;
  m->formPickBlink = 1;
  m->scrollBar = 1;
  QvWramWrite8(w, 0x7E0DA3, 4);  // 4 AND 3 = 0: below 0 if it stepped
  QvWramWrite8(w, 0x7E0D96, 8);  // 8 AND 7 = 0: below 0
  Frame();
  EXPECT_EQ(m->pickBlink, 0);      // off outside the item screen
  EXPECT_EQ(m->formPickBlink, 0);  // off outside the form and exchange screens
  EXPECT_EQ(QvWramRead8(w, 0x7E0DA3), 4);
  EXPECT_EQ(QvWramRead8(w, 0x7E0D96), 0xFF);
  // The scroll bar's flag flips only on the frame its counter falls below 0, so from 8 it flips at
  // once.
  EXPECT_EQ(QvWramRead8(w, 0x7E0D97), 1);
  m->screen = kQvScreenExchange;  // without a kind: no step of its own
  m->formPickBlink = 1;
  QvWramWrite8(w, 0x7E0DA3, 2);
  Frame();
  EXPECT_EQ(m->formPickBlink, 1);
  // 2 becomes 1, which is not below 0, so the blink flags stay clear. The scroll bar's counter
  // goes on from 0xFF: masked to 7, then 6.
  EXPECT_EQ(QvWramRead8(w, 0x7E0DA3), 1);
  EXPECT_EQ(QvWramRead8(w, 0x7E0DA0), 0);
  EXPECT_EQ(QvWramRead8(w, 0x7E0D96), 6);
  m->screen = kQvScreenRibbon;  // the ribbon hides the scroll bar
  Frame();
  EXPECT_EQ(m->scrollBar, 0);
  // With the bar hidden its counter rests at 6 instead of moving on to 5.
  EXPECT_EQ(QvWramRead8(w, 0x7E0D96), 6);
}

// ---- The headless limit ----

TEST_F(MenuFrame, AMenuTestThatReachesTheLimitFailsWithItsMenuPhase) {
  OpenOn(kNoPage);
  run->cl.headless = 1;
  run->cl.menuTest = 1;
  // The frame is counted before the limit is checked, so 49 becomes 50 and meets stopFrame on this
  // one frame.
  run->frame = 49;
  run->stopFrame = 50;
  const std::string text = Frame();
  EXPECT_EQ(text, "menutest: FAIL (timeout in menuPhase 2)\n");
  EXPECT_EQ(run->running, 0);
  EXPECT_EQ(loop.summaryRan, 1);  // a finished test mode: the run exits 0
  EXPECT_EQ(loop.exitCode, 0);
}

TEST_F(MenuFrame, BeforeTheLimitTheMenuFrameLeavesTheRunGoing) {
  OpenOn(kNoPage);
  run->cl.headless = 1;
  // 48 becomes 49, one short of the limit. Both functions are called directly, because Frame does
  // not hand back their return values.
  run->frame = 48;
  run->stopFrame = 50;
  loop.rawPad = 0;
  testing::internal::CaptureStdout();
  EXPECT_EQ(QvRunMenuFrame(run, &loop), 0);
  run->frame++;
  EXPECT_EQ(QvRunMenuLimit(run, &loop), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(run->running, 1);
}

TEST_F(MenuFrame, APlainHeadlessRunWritesTheRawPictureAtTheLimit) {
  QvTestDir dir;
  const std::string path = dir.File("menu.raw");
  const QvMenuFrameHooks hooks{nullptr, LitPicture};
  QvMenuFrameHooksSet(&hooks);
  OpenOn(kNoPage);
  run->cl.headless = 1;
  run->cl.selftestPath = path.c_str();
  run->frame = 9;
  run->stopFrame = 10;
  loop.rawPad = 0;
  EXPECT_EQ(QvRunMenuFrame(run, &loop), 0);
  run->frame++;
  EXPECT_EQ(QvRunMenuLimit(run, &loop), 1);
  EXPECT_EQ(run->running, 0);
  EXPECT_EQ(loop.summaryRan, 1);
  FILE* f = fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  // The buffer is one byte longer than the file should be, so a file that is too long gives a
  // larger read count and fails.
  std::vector<uint8_t> bytes(size_t(8 + kQvMenuPictureBytes + 1));
  const size_t got = fread(bytes.data(), 1, bytes.size(), f);
  fclose(f);
  ASSERT_EQ(got, size_t(8 + kQvMenuPictureBytes));
  // The header is two little-endian 32-bit numbers, the width 0x100 = 256 and the height 0xE0 =
  // 224.
  const uint8_t head[8] = {0x00, 0x01, 0, 0, 0xE0, 0, 0, 0};
  EXPECT_EQ(memcmp(bytes.data(), head, 8), 0);
  EXPECT_EQ(bytes[8], kLit);
  EXPECT_EQ(bytes[8 + size_t(kQvMenuPictureBytes) - 1], kLit);
}

TEST_F(MenuFrame, AnOpenNamingScreenAtTheLimitPrintsItsSoundCountsAndTheNameUnderMenuSfxCount) {
  QvTestEnv count("QV_MENUSFX_COUNT", "1");
  QvFieldPartyNameSet(2, "Mira");
  OpenOn(kQvScreenNaming);
  m->naming = 1;
  m->namingMember = 2;
  run->cl.headless = 1;
  run->frame = 0;
  run->stopFrame = 1;
  const std::string text = Frame();
  EXPECT_NE(text.find("menusfx-count: 0 post(s) from 0 row change(s)\n"
                      "namesfx-open: screen STILL OPEN at the last frame, committed name 'Mira'\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("namesfx-count:"), std::string::npos);
  EXPECT_EQ(run->running, 0);
  // The party name is set without a run or a state, so it would outlast this fixture; it is
  // emptied again for later tests.
  QvFieldPartyNameSet(2, "");
}

// ---- The close ----

TEST_F(MenuFrame, TheCloseEndsEachModeWithItsTraceLine) {
  QvTestEnv shop("QV_SHOPTRACE", "1");
  QvTestEnv name("QV_NAMETRACE", "1");
  struct Case {
    const char* name;
    int32_t shop, savePoint, naming, exchangeKind;
    const char* line;
  };
  const Case cases[] = {
      {"shop", 1, 0, 0, 0, "shop: f77 closed, script resumes\n"},
      {"savepoint", 0, 1, 0, 0, "savepoint: f77 closed, script resumes\n"},
      {"naming", 0, 0, 1, 0, "naming: f77 closed, script resumes\n"},
      {"exchange", 0, 0, 0, 2, "exchange: f77 closed, party 00 03 81\n"},
      {"main menu", 0, 0, 0, 0, ""},
  };
  rig.Party({0, 3});
  // The third party byte is written directly to show that the closing line prints the bytes as
  // they stand, flag bit included.
  QvWramWrite8(w, 0x7E2982, 0x81);
  for (const Case& c : cases) {
    // The records are emptied for each case, since the fake and the fixture are shared by the
    // whole loop.
    fake.calls.clear();
    fake.spriteSets.clear();
    run->frame = 77;
    m->state = kQvMenuFadingIn;
    m->screen = 12;
    m->shop = c.shop;
    m->savePoint = c.savePoint;
    m->naming = c.naming;
    m->exchangeKind = c.exchangeKind;
    m->exchangeSongPhase = 2;
    m->exchangeWaveStart = 40;
    m->exchangeCloseCountdown = 3;
    QvWramWrite8(w, 0x7E0407, 1);
    testing::internal::CaptureStdout();
    QvRunMenuClose(run, &loop);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line) << c.name;
    EXPECT_EQ(m->state, kQvMenuClosed);
    EXPECT_EQ(QvWramRead8(w, 0x7E0407), 0);
    EXPECT_EQ(fake.calls, std::vector<std::string>{"reset"});
    EXPECT_EQ(m->shop + m->savePoint + m->naming + m->exchangeKind, 0);
    // Only the special modes have a line and return the screen to 0. The plain main menu prints
    // nothing and keeps the 12 it had.
    EXPECT_EQ(m->screen, c.line[0] ? 0 : 12) << c.name;
    // Ending an exchange also switches its sprite set off and puts the wave, the song and the
    // countdown back to rest; the other modes leave the sprite set alone.
    if (c.exchangeKind) {
      EXPECT_EQ(fake.spriteSets, std::vector<int>{0});
      EXPECT_EQ(m->exchangeWaveStart, -1);
      EXPECT_EQ(m->exchangeSongPhase, 0);
      EXPECT_EQ(m->exchangeCloseCountdown, 0);
    } else {
      EXPECT_TRUE(fake.spriteSets.empty());
    }
  }
}

TEST_F(MenuFrame, TheCloseOfAMenuTestEndsTheRun) {
  QvRunMenuTestTestReset();
  run->cl.menuTest = 1;
  m->state = kQvMenuFadingIn;
  m->menuTestResume = 1;
  testing::internal::CaptureStdout();
  QvRunMenuClose(run, &loop);
  // No check ran: the summary fails, and the run ends as a finished test.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "menutest: FAIL (panels 0, hp 0/0 0/0, resume byte-identical)\n");
  EXPECT_EQ(run->running, 0);
  // The failure is told by the printed line alone: the summary counts as run and the exit code
  // stays 0.
  EXPECT_EQ(loop.summaryRan, 1);
  EXPECT_EQ(loop.exitCode, 0);
}

// ---- Present ----

struct Shot {
  int calls = 0;
  std::string tag;
  int32_t location = -1;
  uint32_t frameNumber = 0;
};

TEST_F(MenuFrame, ThePresentTakesTheShotsWithTheMenuTagAndTheProgramsLocation) {
  // The hook is a plain function pointer and cannot capture a local, so the record is static. It
  // would keep its values if the test ran again, hence the assignment on the next line.
  static Shot shot;
  shot = Shot{};
  QvFieldFinishHooks hooks{};
  hooks.debugShots = [](void*, const uint8_t*, int32_t width, int32_t height, uint32_t n, int32_t location,
                        const char* tag, const QvWram*) {
    shot.calls++;
    shot.tag = tag;
    // The picture size is folded into this value: anything but 256 by 224 gives -2 and fails the
    // location check.
    shot.location = width == 256 && height == 224 ? location : -2;
    shot.frameNumber = n;
  };
  QvFieldFinishHooksSet(&hooks);
  QvWramWrite16(w, 0x7E0100, 0x01F3);
  run->frame = 12;
  QvRunMenuPresent(run);
  EXPECT_EQ(shot.calls, 1);
  EXPECT_EQ(shot.tag, "menu");
  EXPECT_EQ(shot.location, 0x01F3);
  EXPECT_EQ(shot.frameNumber, 12u);
}

TEST_F(MenuFrame, WithAFieldTheMenuWorksInTheFieldsWorkRamButTheShotsNameTheProgramsLocation) {
  static Shot shot;
  shot = Shot{};
  QvFieldFinishHooks hooks{};
  hooks.debugShots = [](void*, const uint8_t*, int32_t, int32_t, uint32_t, int32_t location, const char*,
                        const QvWram*) { shot.location = location; };
  QvFieldFinishHooksSet(&hooks);
  const uint8_t script[16] = {};
  // The field is freed when the test body ends. A script of sixteen zero bytes is enough here,
  // since only the field's own work RAM is wanted.
  std::unique_ptr<QvFieldState, void (*)(QvFieldState*)> field(
      QvFieldStateCreate(nullptr, script, int32_t(sizeof script), nullptr), QvFieldStateFree);
  ASSERT_NE(field, nullptr);
  QvWram* fw = QvFieldWram(field.get());
  ASSERT_NE(fw, w);
  run->field = field.get();
  // The two memories get different locations, so the number the shot receives shows which one it
  // was read from.
  QvWramWrite16(w, 0x7E0100, 0x01F3);
  QvWramWrite16(fw, 0x7E0100, 0x0022);
  OpenOn(kNoPage);
  m->brightness = 9;
  Frame();
  // The menu writes its brightness to the field's memory while the program's own byte stays 0,
  // although the shot still takes its location from the program's.
  EXPECT_EQ(QvWramRead8(fw, 0x7E0D10), 9);
  EXPECT_EQ(QvWramRead8(w, 0x7E0D10), 0);
  QvRunMenuPresent(run);
  EXPECT_EQ(shot.location, 0x01F3);
  // The run outlives this body, while the field is freed at its end, so the borrowed pointer must
  // go before the tear-down runs.
  run->field = nullptr;
}

}  // namespace
