/*
 * Drives the menu shell's steps on a record and a work RAM of its own, without a running field.
 * Entering keeps the lead's cell and the party, takes the field stash and sets the frames at which
 * the menu is ready and open. The open step then runs once for each count of openCounter, and the
 * close step gives the stash back and holds black for the reload's frames. The env carries the
 * inputs and optional callbacks, and a missing or unpriced callback falls back to an estimate. The
 * last tests cover picture scaling and the number switches.
 */
#include "menu/menu_shell_steps.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "audio/cpu_timeline.h"
#include "field/wram.h"
#include "menu/menu_services.h"
#include "menu/menu_shell_switches.h"
#include "oracle/timing_rules.h"
#include "render/vram_image.h"

namespace {

struct WramFree {
  void operator()(QvWram* w) const { QvWramFree(w); }
};

// A record and a work RAM of every byte a pattern of its offset.
class MenuShellStepsMenu : public ::testing::Test {
 protected:
  std::unique_ptr<QvMenuShellState> m = std::make_unique<QvMenuShellState>();
  std::unique_ptr<QvWram, WramFree> w{QvWramCreate()};
  std::vector<uint8_t> frame = std::vector<uint8_t>(size_t(kQvMenuPictureBytes), 0x55);
  QvMenuShellEnv env{};

  void SetUp() override {
    QvMenuSwitchesTestReset();
    QvTimingRulesTestReset();
    QvAudioTimelineTestReset();
    QvMenuShellReset(m.get(), nullptr, nullptr);
    // The page number is added because i * 13 alone repeats every 256 bytes. Offset $0002 holds
    // $1A and $0102 holds $1B, so a copy that is a page off shows.
    for (uint32_t i = 0; i < kQvWramSize; i++) w->bytes[i] = uint8_t(i * 13 + (i >> 8));
    // No party objects unless a test places them.
    for (uint32_t a : {0x7E0197u, 0x7E0199u, 0x7E019Bu}) QvWramWrite16(w.get(), a, 0x0080);
    env.wram = w.get();
    env.frame = frame.data();
  }
  void TearDown() override {
    // The variables go before the resets, so that nothing read afterwards can pick up this test's
    // switches.
    unsetenv("QV_MENUSHELL");
    unsetenv("QV_MENUOPT");
    unsetenv("QV_SHOPNO");
    QvMenuSwitchesTestReset();
    QvTimingRulesTestReset();
    QvAudioTimelineTestReset();
  }
  std::string Captured(void (*step)(QvMenuShellState*, QvMenuShellEnv*)) {
    testing::internal::CaptureStdout();
    step(m.get(), &env);
    return testing::internal::GetCapturedStdout();
  }
};

TEST_F(MenuShellStepsMenu, TheWorldStashTakesItsSixRangesAndGivesBackOnlyThem) {
  const std::vector<uint8_t> before(w->bytes, w->bytes + kQvWramSize);
  QvMenuStashTake(m.get(), w.get(), kQvMenuStashWorld);
  EXPECT_EQ(m->stashKind, kQvMenuStashWorld);
  // The stash keeps the ranges end to end: byte 240 is $0700, 24,823 is $85FF.
  EXPECT_EQ(m->wramStash[239], before[0x00EF]);
  EXPECT_EQ(m->wramStash[240], before[0x0700]);
  // The indices are running sums of the range sizes: 240 bytes to $00EF and 5,888 from $0700 to
  // $1DFF make 6,128, where $B000 begins. Its 1,288 bytes lead to 7,416 for $4000, 12,288 more to
  // 19,704 for $7200, and the last 5,120 end at 24,823.
  EXPECT_EQ(m->wramStash[6128], before[0xB000]);
  EXPECT_EQ(m->wramStash[7416], before[0x4000]);
  EXPECT_EQ(m->wramStash[19704], before[0x7200]);
  EXPECT_EQ(m->wramStash[kQvMenuWorldStashBytes - 1], before[0x85FF]);
  // Overwrites all of work RAM, so a byte that holds its old value again was restored and one
  // still at $EE was left alone.
  for (uint32_t i = 0; i < kQvWramSize; i++) w->bytes[i] = 0xEE;
  EXPECT_EQ(QvMenuStashRestore(m.get(), w.get()), 1);
  EXPECT_EQ(m->stashKind, kQvMenuStashNone);
  struct Probe {
    uint32_t offset;
    int restored;
  };
  // Probes the first and last byte of the ranges and their neighbours outside, which catches a
  // range that is one byte too long or too short.
  const Probe probes[] = {{0x0000, 1}, {0x00EF, 1}, {0x00F0, 0}, {0x06FF, 0}, {0x0700, 1}, {0x1DFF, 1},
                          {0x1E00, 0}, {0x3FFF, 0}, {0x4000, 1}, {0x6FFF, 1}, {0x7000, 0}, {0x71FF, 0},
                          {0x7200, 1}, {0x85FF, 1}, {0x8600, 0}, {0xAFFF, 0}, {0xB000, 1}, {0xB507, 1},
                          {0xB508, 0}, {0x11D09, 0}};
  for (const Probe& p : probes)
    EXPECT_EQ(w->bytes[p.offset], p.restored ? before[p.offset] : 0xEE) << std::hex << p.offset;
  EXPECT_EQ(QvMenuStashRestore(m.get(), w.get()), 0);  // given back once
}

TEST_F(MenuShellStepsMenu, TheFieldStashIsFiveThousandThreeHundredFortyFourBytesFrom0920) {
  const std::vector<uint8_t> before(w->bytes, w->bytes + kQvWramSize);
  QvMenuStashTake(m.get(), w.get(), kQvMenuStashField);
  for (uint32_t i = 0; i < kQvWramSize; i++) w->bytes[i] = 0xEE;
  ASSERT_EQ(QvMenuStashRestore(m.get(), w.get()), 1);
  // The stash runs from $0920 up to but not including $1E00, which is $14E0 or 5,344 bytes, so
  // both neighbours keep $EE.
  EXPECT_EQ(w->bytes[0x091F], 0xEE);
  EXPECT_EQ(w->bytes[0x0920], before[0x0920]);
  EXPECT_EQ(w->bytes[0x1DFF], before[0x1DFF]);
  EXPECT_EQ(w->bytes[0x1E00], 0xEE);
}

TEST_F(MenuShellStepsMenu, AStashOfNoKnownKindOrWithoutWorkRamTakesNothing) {
  QvMenuStashTake(m.get(), w.get(), 2);
  EXPECT_EQ(m->stashKind, kQvMenuStashNone);
  QvMenuStashTake(m.get(), nullptr, kQvMenuStashField);
  EXPECT_EQ(m->stashKind, kQvMenuStashNone);
  // A refused take leaves no kind behind, so there is nothing to restore.
  EXPECT_EQ(QvMenuStashRestore(m.get(), w.get()), 0);
}

TEST_F(MenuShellStepsMenu, ThePartyObjectStashKeepsEachPlacedSlotsWordsAndTheSharedBytes) {
  QvWram* r = w.get();
  // A slot's word is twice its object number and indexes the tables at $1800, $1880 and $0C00. The
  // copies go to $7F1D09, $7F1D0F and $7F1D15 plus twice the slot. Slot 2 with $000A therefore
  // moves $180A to $1D0D, $188A to $1D13 and $0C0A to $1D19.
  QvWramWrite16(r, 0x7E0197, 0x0004);  // slot 0: object 2
  QvWramWrite16(r, 0x7E0199, 0x0080);  // slot 1: none
  QvWramWrite16(r, 0x7E019B, 0x000A);  // slot 2: object 5
  QvWramWrite16(r, 0x7E1804, 0x1234);
  QvWramWrite16(r, 0x7E1884, 0x2345);
  QvWramWrite16(r, 0x7E0C04, 0x0301);
  QvWramWrite16(r, 0x7E180A, 0x4567);
  QvWramWrite16(r, 0x7E188A, 0x5678);
  QvWramWrite16(r, 0x7E0C0A, 0x0102);
  // Slot 1 has bit 7 set, so it names no object, and this marker shows that its place in the stash
  // is not written.
  QvWramWrite16(r, 0x7F1D0B, 0xBEEF);  // slot 1's words stay
  QvWramWrite16(r, 0x7F3748, 0x7788);
  QvWramWrite8(r, 0x7E1DF9, 0x42);
  QvMenuPartyObjectStashWrite(r);
  struct Word {
    uint32_t at;
    uint16_t value;
  };
  const Word words[] = {{0x7F1D09, 0x1234}, {0x7F1D0F, 0x2345}, {0x7F1D15, 0x0301}, {0x7F1D0D, 0x4567},
                        {0x7F1D13, 0x5678}, {0x7F1D19, 0x0102}, {0x7F1D0B, 0xBEEF}, {0x7F1D20, 0x7788}};
  for (const Word& x : words) EXPECT_EQ(QvWramRead16(r, x.at), x.value) << std::hex << x.at;
  for (uint32_t i = 0; i < 3; i++) EXPECT_EQ(QvWramRead8(r, 0x7F1D1B + i), QvWramRead8(r, 0x7E01AB + i));
  EXPECT_EQ(QvWramRead8(r, 0x7F1D26), 0x42);

  // The reload gives the slots' words and $1DF9 back; $01AB-$01AD only after a party change.
  QvWramWrite16(r, 0x7E1804, 0);
  QvWramWrite16(r, 0x7E0C0A, 0);
  QvWramWrite8(r, 0x7E1DF9, 0);
  const uint8_t ab = QvWramRead8(r, 0x7F1D1B);
  // Makes the live byte differ from the stashed one, so the two reloads below can be told apart.
  QvWramWrite8(r, 0x7E01AB, uint8_t(ab + 1));
  QvMenuPartyObjectStashRead(r, 0);
  EXPECT_EQ(QvWramRead16(r, 0x7E1804), 0x1234);
  EXPECT_EQ(QvWramRead16(r, 0x7E0C0A), 0x0102);
  EXPECT_EQ(QvWramRead8(r, 0x7E1DF9), 0x42);
  EXPECT_EQ(QvWramRead8(r, 0x7E01AB), uint8_t(ab + 1));
  QvMenuPartyObjectStashRead(r, 1);
  EXPECT_EQ(QvWramRead8(r, 0x7E01AB), ab);
}

TEST_F(MenuShellStepsMenu, TheEntryKeepsTheLeadsCellAndFacingForTheReturn) {
  QvWramWrite16(w.get(), 0x7E0197, 0x0000);  // the lead is object 0
  // Cells are 16 pixels wide and the fraction is dropped: $235.75 gives cell $23, and $148 gives
  // cell $14.
  env.leadX = 0x0235 + 0.75;  // pixels: cell $23
  env.leadY = 0x0148;
  env.leadFacing = 2;
  QvMenuShellEnter(m.get(), &env);
  EXPECT_EQ(QvWramRead8(w.get(), 0x7E0102), 0x23);
  EXPECT_EQ(QvWramRead8(w.get(), 0x7E0103), 0x14);
  EXPECT_EQ(QvWramRead8(w.get(), 0x7E0104), 2);
  EXPECT_EQ(m->leadFacing, 2);
}

TEST_F(MenuShellStepsMenu, WithoutALeadObjectTheCellComesFromTheObjectTablesAtTheSlotsWord) {
  // With the word $86 the cell is read from $1887 and $1907 and the facing from $1686.
  QvWramWrite16(w.get(), 0x7E0197, 0x0086);  // bit 7 set: the word indexes the tables
  QvWramWrite8(w.get(), 0x7E1801 + 0x86, 0x31);
  QvWramWrite8(w.get(), 0x7E1881 + 0x86, 0x32);
  QvWramWrite8(w.get(), 0x7E1600 + 0x86, 0x03);
  // This would give cell $50, so finding $31 shows that the env's position was not used.
  env.leadX = 0x500;
  QvMenuShellEnter(m.get(), &env);
  EXPECT_EQ(QvWramRead8(w.get(), 0x7E0102), 0x31);
  EXPECT_EQ(QvWramRead8(w.get(), 0x7E0103), 0x32);
  EXPECT_EQ(QvWramRead8(w.get(), 0x7E0104), 0x03);
}

TEST_F(MenuShellStepsMenu, OnTheOverworldTheEntryLeavesTheFieldsBytesAndTakesTheFieldStashAnyway) {
  env.overworld = 1;
  // Reads the pattern byte before entering, since on the overworld the entry must not put the
  // lead's cell there.
  const uint8_t b102 = QvWramRead8(w.get(), 0x7E0102);
  QvMenuShellEnter(m.get(), &env);
  EXPECT_EQ(QvWramRead8(w.get(), 0x7E0102), b102);
  EXPECT_EQ(m->stashKind, kQvMenuStashField);
  EXPECT_EQ(m->state, kQvMenuOpen);
}

TEST_F(MenuShellStepsMenu, OverTheWorldTheEntryClearsTheMapAndTileMarksAndOnTheFieldLeavesThem) {
  for (int overworld = 0; overworld < 2; overworld++) {
    QvVramImageTestReset();
    memset(QvRenderMapMarks(), 1, size_t(kQvVramMapMarkCount));
    memset(QvRenderTileMarks(), 1, size_t(kQvVramTileMarkCount));
    // The record is reset for each round so that the second entry starts from the same state as
    // the first.
    QvMenuShellReset(m.get(), nullptr, nullptr);
    env.overworld = overworld;
    QvMenuShellEnter(m.get(), &env);
    const uint8_t want = overworld ? 0 : 1;
    EXPECT_EQ(QvRenderMapMarks()[0], want) << overworld;
    // Checking the last mark as well as the first shows that the clear covers the whole array.
    EXPECT_EQ(QvRenderMapMarks()[kQvVramMapMarkCount - 1], want) << overworld;
    EXPECT_EQ(QvRenderTileMarks()[0], want) << overworld;
    EXPECT_EQ(QvRenderTileMarks()[kQvVramTileMarkCount - 1], want) << overworld;
  }
  // The marks belong to the renderer and not to the fixture, so they are reset here for the tests
  // that follow.
  QvVramImageTestReset();
}

TEST_F(MenuShellStepsMenu, TheEntryKeepsThePartyAsItOpened) {
  QvWramWrite8(w.get(), 0x7E2980, 0x03);
  // $80 is an empty entry and is kept as it is, so the copy stays comparable with the party order
  // position by position.
  QvWramWrite8(w.get(), 0x7E2981, 0x80);
  QvWramWrite8(w.get(), 0x7E2982, 0x05);
  QvMenuShellEnter(m.get(), &env);
  EXPECT_EQ(m->partyAtEntry[0], 0x03);
  EXPECT_EQ(m->partyAtEntry[1], 0x80);
  EXPECT_EQ(m->partyAtEntry[2], 0x05);
  EXPECT_EQ(m->stashed, 1);
}

TEST_F(MenuShellStepsMenu, WithoutACostTheStretchIsSixteenFramesAndTheTraceSaysSo) {
  setenv("QV_MENUSHELL", "1", 1);
  // The frame number appears only in the trace, while readyFrame and openFrame count from the
  // entry.
  env.frameNumber = 77;
  const std::string out = Captured(QvMenuShellEnter);
  EXPECT_EQ(m->readyFrame, 16);
  EXPECT_EQ(m->openFrame, 18);  // the main menu on option 0
  EXPECT_NE(out.find("menushell: f77 C, NMI-off stretch 0 cycles = 0.000 frames -> S0 = C+16\n"), std::string::npos)
      << out;
}

TEST_F(MenuShellStepsMenu, APricedStretchTakesItsWholeFramesAndTheTraceItsFraction) {
  setenv("QV_MENUSHELL", "1", 1);
  // A frame is 346,886 cycles here, so this charge of 1,907,873 is five and a half frames. The
  // shell waits the 5 whole ones, and the trace keeps the 5.500.
  env.openCharge = [](void*) -> int64_t { return 346886 * 5 + 173443; };
  const std::string out = Captured(QvMenuShellEnter);
  EXPECT_EQ(m->readyFrame, 5);
  EXPECT_NE(out.find("NMI-off stretch 1907873 cycles = 5.500 frames -> S0 = C+5\n"), std::string::npos) << out;
}

TEST_F(MenuShellStepsMenu, WithoutTheSwitchTheEntryPrintsNoShellLine) {
  const std::string out = Captured(QvMenuShellEnter);
  EXPECT_EQ(out.find("menushell:"), std::string::npos);
}

TEST_F(MenuShellStepsMenu, AnUnpricedReloadHoldsOneFrameForALocationAndSevenForTheWorld) {
  // The estimates round up, unlike the opening stretch: 259,160 cycles are about 0.75 of a frame
  // and hold 1, and 2,105,982 are about 6.07 frames and hold 7.
  EXPECT_EQ(QvMenuReloadEstimate(0), 1);
  EXPECT_EQ(QvMenuReloadEstimate(1), 7);
  setenv("QV_MENUSHELL", "1", 1);
  struct Case {
    int overworld;
    int32_t black;
    const char* line;
  };
  const Case cases[] = {
      {0, 1, "menushell: f9 RTL loc 0F3, reload 259160 cycles (pre 0, pass 0, 0 drawn) = 1 frame(s) -- NOT WALKED"},
      {1, 7, "menushell: f9 RTL world, return 2105982 cycles = 7 frame(s)\n"},
  };
  for (const Case& c : cases) {
    QvMenuShellReset(m.get(), nullptr, nullptr);
    QvWramWrite16(w.get(), 0x7E0100, 0x06F3);  // location $0F3 under a high bit the mask drops
    env.overworld = c.overworld;
    env.frameNumber = 9;
    // A negative answer means the reload has no price, which sends the close step to the estimate
    // and its trace line.
    env.reload = [](void*) -> int32_t { return -1; };
    m->state = kQvMenuClosing;
    // With the brightness already at 0, a single close step goes on to black.
    m->brightness = 0;
    const std::string out = Captured(QvMenuShellCloseStep);
    EXPECT_EQ(m->state, kQvMenuBlack);
    EXPECT_EQ(m->blackFrames, c.black);
    EXPECT_NE(out.find(c.line), std::string::npos) << out;
  }
}

TEST_F(MenuShellStepsMenu, ThePricedReloadsFramesStandWithoutALine) {
  setenv("QV_MENUSHELL", "1", 1);
  // An answer of 4 is taken as the black frames directly, and the RTL line belongs to the estimate
  // only.
  env.reload = [](void*) -> int32_t { return 4; };
  m->state = kQvMenuClosing;
  const std::string out = Captured(QvMenuShellCloseStep);
  EXPECT_EQ(m->blackFrames, 4);
  EXPECT_EQ(out.find("RTL"), std::string::npos);
}

TEST_F(MenuShellStepsMenu, TheCloseGivesTheWorldStashBackThenHoldsTheEstimate) {
  QvMenuStashTake(m.get(), w.get(), kQvMenuStashWorld);
  const uint8_t b = w->bytes[0x4000];
  // Changes a byte inside the world stash's $4000 range, so the close has something to put back.
  w->bytes[0x4000] = uint8_t(b + 1);
  m->state = kQvMenuClosing;
  QvMenuShellCloseStep(m.get(), &env);
  EXPECT_EQ(w->bytes[0x4000], b);
  EXPECT_EQ(m->stashKind, kQvMenuStashNone);
  EXPECT_EQ(m->state, kQvMenuBlack);
  EXPECT_EQ(m->blackFrames, 1);  // no reload slot: a location's estimate
}

TEST_F(MenuShellStepsMenu, WithTheBufferOnTheMainMenuBuildsItsTabAtTheStretchsEndAndItsRibbonWhenLive) {
  struct Calls {
    std::vector<std::string> seen;
    int on = 1;
  } calls;
  QvMenuServices s{};
  s.user = &calls;
  // The builders are called only while this answers non-zero, which the second round with on = 0
  // checks.
  s.bufOn = [](void* u) { return static_cast<Calls*>(u)->on; };
  s.bufTabBuild = [](void* u, QvWram*, int32_t o) {
    static_cast<Calls*>(u)->seen.push_back("tab " + std::to_string(o));
  };
  s.bufRibbonChange = [](void* u, QvWram*, int32_t o) {
    static_cast<Calls*>(u)->seen.push_back("ribbon " + std::to_string(o));
  };
  QvMenuServicesSet(&s);
  for (int on = 1; on >= 0; on--) {
    calls.on = on;
    calls.seen.clear();
    QvMenuShellReset(m.get(), nullptr, nullptr);
    m->ribbonOption = 3;
    QvMenuShellEnter(m.get(), &env);  // S0 16, P 17 for option 3
    std::vector<std::string> at;
    while (m->openCounter < m->openFrame) {
      // The step does not advance the counter for this test, so the loop counts the frames itself
      // and runs the step on each one up to openFrame.
      m->openCounter++;
      const size_t before = calls.seen.size();
      QvMenuShellOpenStep(m.get(), &env);
      // Tags each new call with the frame it came on, so the final comparison checks order and
      // timing together.
      for (size_t i = before; i < calls.seen.size(); i++)
        at.push_back(std::to_string(m->openCounter) + " " + calls.seen[i]);
    }
    if (on) {
      EXPECT_EQ(at, (std::vector<std::string>{"16 tab 3", "17 ribbon 3"}));
    } else {
      EXPECT_TRUE(at.empty());
    }
  }
  // The fixture's TearDown leaves the services alone, and the table's user points at a local of
  // this test, so it is reset before returning.
  QvMenuServicesTestReset();
}

TEST(MenuPictureScale, EveryValueAtEveryLevelIsValueTimesLevelOverFifteen) {
  std::vector<uint8_t> from(kQvMenuPictureBytes), to(kQvMenuPictureBytes, 0xAA);
  // The value wraps at 256, so the first 256 bytes hold every possible byte value once.
  for (size_t i = 0; i < from.size(); i++) from[i] = uint8_t(i);
  for (int32_t level = -2; level <= 17; level++) {
    // Levels outside 0 to 15 count as the nearest end, so -2 gives black and 17 gives the picture
    // unchanged.
    const int32_t l = level < 0 ? 0 : level > 15 ? 15 : level;
    QvMenuPictureScale(to.data(), from.data(), level);
    for (size_t i = 0; i < 256; i++) ASSERT_EQ(to[i], uint8_t(int32_t(from[i]) * l / 15)) << level << " " << i;
    // Looks at the last byte too, which would still be $AA if the scaling stopped early.
    ASSERT_EQ(to.back(), uint8_t(int32_t(from.back()) * l / 15)) << level;
  }
}

TEST(MenuPictureScale, InPlaceAndOverlappingPicturesScaleTheBytesTheyHeld) {
  std::vector<uint8_t> a(kQvMenuPictureBytes + 64);
  for (size_t i = 0; i < a.size(); i++) a[i] = uint8_t(i * 5);
  const std::vector<uint8_t> before = a;
  QvMenuPictureScale(a.data(), a.data(), 8);
  for (size_t i = 0; i < size_t(kQvMenuPictureBytes); i++) ASSERT_EQ(a[i], uint8_t(before[i] * 8 / 15)) << i;
  a = before;
  // Each target lies 64 bytes after its source, so a plain forward pass would read bytes it had
  // already scaled.
  QvMenuPictureScale(a.data() + 64, a.data(), 10);  // the picture moves down 64 bytes
  for (size_t i = 0; i < size_t(kQvMenuPictureBytes); i++) ASSERT_EQ(a[i + 64], uint8_t(before[i] * 10 / 15)) << i;
  // A null picture on either side must simply return.
  QvMenuPictureScale(nullptr, a.data(), 3);
  QvMenuPictureScale(a.data(), nullptr, 3);
}

TEST(MenuShellSwitches, NumbersAreWholeOrUnset) {
  struct Case {
    const char* text;
    int base;
    int ok;
    int32_t value;
  };
  // The whole text has to be a number that fits. Base 10 reads "010" as 10 and not as octal, base
  // 16 takes an optional 0x but no minus sign, and a value too large for 32 bits is refused.
  const Case cases[] = {
      {"3", 10, 1, 3},     {"-2", 10, 1, -2},   {"+7", 10, 1, 7},   {"12", 10, 1, 12},   {"010", 10, 1, 10},
      {"5x", 10, 0, 0},    {"x5", 10, 0, 0},    {"", 10, 0, 0},     {" 5", 10, 0, 0},    {"0x10", 10, 0, 0},
      {"1A", 16, 1, 0x1A}, {"0x1f", 16, 1, 0x1F}, {"3F", 16, 1, 0x3F}, {"-1", 16, 0, 0}, {"G", 16, 0, 0},
      {"0x", 16, 0, 0},    {"1A ", 16, 0, 0},   {"99999999999", 10, 0, 0},
  };
  for (const Case& c : cases) {
    int32_t v = 0;
    EXPECT_EQ(QvMenuSwitchNumber(c.text, c.base, &v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  int32_t v = 0;
  EXPECT_EQ(QvMenuSwitchNumber(nullptr, 10, &v), 0);
}

TEST_F(MenuShellStepsMenu, AMalformedMenuOptOrShopNoLeavesTheValue) {
  int32_t option = 4, shop = 0x12;
  setenv("QV_MENUOPT", "2b", 1);
  setenv("QV_SHOPNO", "zz", 1);
  EXPECT_EQ(QvMenuOptOverride(&option), 0);
  EXPECT_EQ(QvMenuShopNoOverride(&shop), 0);
  EXPECT_EQ(option, 4);
  EXPECT_EQ(shop, 0x12);
  // The reset makes the overrides take up the new values, whatever they kept from the malformed
  // ones.
  QvMenuSwitchesTestReset();
  setenv("QV_MENUOPT", "2", 1);
  // The same text was malformed for the option above, because the option is decimal and the shop
  // number is hexadecimal: 2b gives $2B.
  setenv("QV_SHOPNO", "2b", 1);
  EXPECT_EQ(QvMenuOptOverride(&option), 1);
  EXPECT_EQ(QvMenuShopNoOverride(&shop), 1);
  EXPECT_EQ(option, 2);
  EXPECT_EQ(shop, 0x2B);
}

}  // namespace
