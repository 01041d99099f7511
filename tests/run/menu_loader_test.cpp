// The load screen's step over fake slot rules: every row move over valid and
// empty slots, the first frame's A, New Game, a loaded slot, a blank
// cartridge without the slot rules, and the headless lines exactly.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "audio/sound_mailbox.h"
#include "data/table_registry.h"
#include "field/wram.h"
#include "host/battery_save.h"
#include "menu/menu_services.h"
#include "run/menu_screens2.h"
#include "run/menu_shell.h"
#include "tests/support/menu_rig.h"
#include "tests/support/temp_files.h"

namespace {

// The tests step the load screen one input frame at a time and check the work RAM, the menu record
// and the printed lines it leaves. LoaderRig hands its LoaderFake to the menu services as their
// user pointer, so the step's calls reach SlotValid, SlotLoad and NewGameInit, which answer from
// the fake or record their arguments in it. The cursor starts on row 3, New Game, after slots 0 to
// 2. The first frame only arms the screen through $0D17, so tests that need A to count at once
// write 1 there beforehand.
struct LoaderFake {
  int valid[3] = {0, 0, 0};
  std::vector<int32_t> loads;
  int32_t loadLen = 0;
  const QvWram* loadedInto = nullptr;
  int newGames = 0;
  const uint8_t* base = nullptr;
  int32_t baseLen = 0;
};

// The expectations sit inside the callback, so a query with the wrong buffer or length fails the
// running test whichever slot it asks for. A slot outside 0 to 2 reads as empty instead of
// indexing past the array.
int SlotValid(void* user, const uint8_t* sram, int32_t len, int32_t slot) {
  EXPECT_EQ(sram, QvSramGet());
  EXPECT_EQ(len, 8192);
  const LoaderFake* f = static_cast<const LoaderFake*>(user);
  return slot >= 0 && slot < 3 ? f->valid[slot] : 0;
}

// Leaves a recognisable location word, as the game's unpacking would.
int32_t SlotLoad(void* user, const uint8_t*, int32_t len, int32_t slot, QvWram* w) {
  LoaderFake* f = static_cast<LoaderFake*>(user);
  f->loads.push_back(slot);
  f->loadLen = len;
  f->loadedInto = w;
  QvWramWrite16(w, 0x7E0100, 0x01B2);
  // The step reports this result as its byte count: the slot test expects "2100 bytes unpacked".
  return 2100;
}

void NewGameInit(void* user, QvWram*, const uint8_t* base, int32_t len) {
  LoaderFake* f = static_cast<LoaderFake*>(user);
  f->newGames++;
  f->base = base;
  f->baseLen = len;
}

struct LoaderRig : QvTestMenuRig {
  LoaderFake fake;
  // As a member, it is built before the constructor's body and destroyed after the destructor's,
  // so both QvSramTestReset calls run while it exists.
  QvTestEnv fresh{"QV_SRAM_FRESH", "1"};

  // With services false no slot rules are installed here, and the step falls back on the menu's
  // own.
  explicit LoaderRig(bool services = true) {
    QvSramTestReset();
    if (services) {
      QvMenuServices s{};
      s.user = &fake;
      s.saveSlotValid = SlotValid;
      s.saveSlotLoad = SlotLoad;
      s.partyNewGameInit = NewGameInit;
      QvMenuServicesSet(&s);
    }
    run->cl.headless = 1;
    run->menu.screen = kQvScreenLoader;
    run->menu.loadScreen = 1;
    run->menu.loadRow = 3;
  }
  // Tests write into the shared save RAM, for example the 0x5A at 0x1FE1, which must not reach the
  // next one.
  ~LoaderRig() { QvSramTestReset(); }

  // One input frame with the throttle run out, as the menu frame leaves it.
  void Frame(uint16_t pad) {
    // A posted sound sets $0D76 to 3. Left there, it could hold back the sound of the next frame
    // and upset the post counts.
    QvWramWrite8(w, 0x7E0D76, 0);
    Step(QvMenuScreenStep, pad);
  }
  int Posts(const char* what) const {
    int n = 0;
    for (size_t at = printed.find(what); at != std::string::npos; at = printed.find(what, at + 1)) n++;
    return n;
  }
};

struct RowCase {
  const char* name;
  int valid[3];
  int32_t from;
  uint16_t pad;
  int32_t to;
};

class LoaderRows : public testing::TestWithParam<RowCase> {};

// The expected line is built from the case: valid {1, 0, 1}, Down from 0 passes the empty slot 1
// and gives "loader: Down row 0 -> 2". The line is expected even when the row stays, as "3 -> 3",
// while the sound is not.
TEST_P(LoaderRows, UpAndDownStepToTheNearestValidRowAndPostOnlyOnAChange) {
  const RowCase& c = GetParam();
  LoaderRig rig;
  memcpy(rig.fake.valid, c.valid, sizeof c.valid);
  rig.run->menu.loadRow = c.from;
  rig.Frame(c.pad);
  EXPECT_EQ(rig.run->menu.loadRow, c.to);
  const std::string line = std::string("loader: ") + (c.pad == kQvPadUp ? "Up" : "Down") + " row " +
                           std::to_string(c.from) + " -> " + std::to_string(c.to) + "\n";
  EXPECT_NE(rig.printed.find(line), std::string::npos) << rig.printed;
  // Being 0 or 1, this doubles as the expected number of posts.
  const int moved = c.to != c.from;
  EXPECT_EQ(rig.Posts("menusfx: cmd=18 id=00 pan=80 posted"), moved);
  EXPECT_EQ(QvWramRead8(rig.w, 0x7E0D76), moved ? 3 : 0);
  EXPECT_EQ(rig.run->menu.closeRequest, 0);
}

// The rows form a ring of four in which row 3 needs no valid slot. Down from 3 with no saves
// passes 0, 1 and 2 and ends on 3 again, which counts as no change.
INSTANTIATE_TEST_SUITE_P(
    Loader, LoaderRows,
    testing::Values(RowCase{"NoSaveUpStaysOnNewGame", {0, 0, 0}, 3, kQvPadUp, 3},
                    RowCase{"NoSaveDownStaysOnNewGame", {0, 0, 0}, 3, kQvPadDown, 3},
                    RowCase{"DownFromNewGameWrapsToSlot0", {1, 0, 1}, 3, kQvPadDown, 0},
                    RowCase{"DownSkipsAnEmptySlot", {1, 0, 1}, 0, kQvPadDown, 2},
                    RowCase{"DownFromTheLastSlotReachesNewGame", {1, 0, 1}, 2, kQvPadDown, 3},
                    RowCase{"UpSkipsAnEmptySlot", {1, 0, 1}, 2, kQvPadUp, 0},
                    RowCase{"UpFromSlot0WrapsToNewGame", {1, 1, 1}, 0, kQvPadUp, 3},
                    RowCase{"UpFromNewGameSkipsDownToTheFirstValid", {1, 0, 0}, 3, kQvPadUp, 0},
                    RowCase{"UpOverEmptySlotsWrapsToNewGame", {0, 1, 0}, 1, kQvPadUp, 3},
                    RowCase{"DownFromNewGameSkipsToSlot1", {0, 1, 0}, 3, kQvPadDown, 1}),
    [](const testing::TestParamInfo<RowCase>& i) { return std::string(i.param.name); });

TEST(Loader, APressedOnTheFirstFrameOnlyArmsTheScreen) {
  LoaderRig rig;
  rig.Frame(kQvPadA);
  EXPECT_EQ(QvWramRead8(rig.w, 0x7E0D17), 1);
  EXPECT_EQ(rig.fake.newGames, 0);
  EXPECT_EQ(rig.run->menu.closeRequest, 0);
  rig.Frame(kQvPadA);  // still held: no press
  EXPECT_EQ(rig.fake.newGames, 0);
  // The release makes the following A a new press.
  rig.Frame(0);
  rig.Frame(kQvPadA);
  EXPECT_EQ(rig.fake.newGames, 1);
  EXPECT_EQ(rig.run->menu.closeRequest, 1);
}

TEST(Loader, NewGameSetsUpThePartyAndAsksForTheReboot) {
  LoaderRig rig;
  // Offset 0x1FE1 is the byte the printed line calls $30:7FE1, the save RAM being seen from $6000
  // on: 0x7FE1 - 0x6000 = 0x1FE1.
  QvSramGet()[0x1FE1] = 0x5A;
  QvWramWrite16(rig.w, 0x7E0100, 0x0123);
  QvWramWrite8(rig.w, 0x7E2990, 0x48);
  QvWramWrite8(rig.w, 0x7E0D17, 1);
  // A stale choice, so that the -1 below proves New Game resets it.
  rig.run->menu.loadChosen = 2;
  rig.Frame(kQvPadA);
  EXPECT_EQ(rig.fake.newGames, 1);
  EXPECT_EQ(rig.fake.base, qvCharBase);
  EXPECT_EQ(rig.fake.baseLen, 640);
  EXPECT_EQ(QvWramRead8(rig.w, 0x7F0061), 1);
  EXPECT_EQ(QvWramRead8(rig.w, 0x7E299E), 0x5A);
  EXPECT_EQ(QvWramRead16(rig.w, 0x7E0100), 0);
  EXPECT_EQ(rig.run->menu.loadChosen, -1);
  EXPECT_EQ(rig.run->menu.closeRequest, 1);
  EXPECT_EQ(rig.run->menu.loadFadeOutFrames, 1);
  EXPECT_TRUE(rig.fake.loads.empty());
  EXPECT_EQ(rig.printed,
            "menusfx: cmd=18 id=00 pan=80 posted (throttle $0D76 -> 3)\n"
            "menusfx-loader: stereo -> cmd=F3 param=08 (C2/E694)\n"
            "loader: NEW GAME (C2/E65D) -> $7F0061=1, $299E=5A (snapshot of $30:7FE1), reboot\n");
}

TEST(Loader, ASlotIsLoadedIntoTheMenusWorkRam) {
  LoaderRig rig;
  rig.fake.valid[1] = 1;
  rig.run->menu.loadRow = 1;
  QvWramWrite8(rig.w, 0x7E0D17, 1);
  rig.Frame(kQvPadA);
  ASSERT_EQ(rig.fake.loads, std::vector<int32_t>{1});
  EXPECT_EQ(rig.fake.loadLen, 8192);
  EXPECT_EQ(rig.fake.loadedInto, rig.w);
  EXPECT_EQ(QvWramRead8(rig.w, 0x7E0414), 1);
  EXPECT_EQ(rig.run->menu.loadChosen, 1);
  EXPECT_EQ(rig.run->menu.closeRequest, 1);
  EXPECT_EQ(rig.run->menu.loadFadeOutFrames, 1);
  EXPECT_EQ(rig.fake.newGames, 0);
  EXPECT_EQ(QvWramRead8(rig.w, 0x7F0061), 0);
  EXPECT_NE(rig.printed.find("menusfx-loader: stereo -> cmd=F3 param=00 (C2/E694)\n"), std::string::npos);
  // The location is the word SlotLoad wrote to $0100, so the line has to be printed after the
  // load.
  EXPECT_NE(rig.printed.find("loader: LOAD slot 1 -> 2100 bytes unpacked (FF/FAA3), loc=1B2\n"), std::string::npos);
}

TEST(Loader, AWindowedRunPrintsNoLoaderLines) {
  LoaderRig rig;
  rig.run->cl.headless = 0;
  rig.fake.valid[0] = 1;
  QvWramWrite8(rig.w, 0x7E0D17, 1);
  rig.Frame(kQvPadDown);
  EXPECT_EQ(rig.run->menu.loadRow, 0);
  EXPECT_EQ(rig.printed.find("loader: Down"), std::string::npos);
  // A counts here without a release frame, because the frame before held Down and not A.
  rig.Frame(kQvPadA);
  EXPECT_EQ(rig.run->menu.loadChosen, 0);
  EXPECT_EQ(rig.printed.find("loader: LOAD"), std::string::npos);
}

TEST(Loader, ABlankCartridgeUnderTheMenusOwnSlotRulesOffersOnlyNewGame) {
  LoaderRig rig(false);
  QvTestNotes notes;
  rig.run->menu.loadRow = -1;  // not yet placed by the opening
  rig.Frame(kQvPadUp);
  EXPECT_EQ(rig.run->menu.loadRow, 3);
  rig.Frame(0);
  rig.Frame(kQvPadDown);
  EXPECT_EQ(rig.run->menu.loadRow, 3);
  // A note would mean that the slot query ended in a stub instead of a working rule.
  EXPECT_EQ(notes.Count("[menu] NOT PORTED: QvSaveSlotValid\n"), 0);
  rig.Frame(0);
  rig.Frame(kQvPadA);
  EXPECT_EQ(rig.run->menu.loadChosen, -1);
  EXPECT_EQ(QvWramRead8(rig.w, 0x7F0061), 1);
  EXPECT_EQ(rig.run->menu.closeRequest, 1);
}

}  // namespace
