#include "field/field_state.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <vector>

#include "data/rom_image.h"
#include "data/table_registry.h"
#include "field/field_scene.h"
#include "field/field_sound_hooks.h"
#include "field/menu_config.h"
#include "field/vm.h"
#include "field/wram.h"
#include "oracle/load_cycles.h"
#include "support/synthetic_rom.h"
#include "support/synthetic_script.h"
#include "support/temp_files.h"

namespace {

struct StateFree {
  void operator()(QvFieldState* s) const { QvFieldStateFree(s); }
};
using State = std::unique_ptr<QvFieldState, StateFree>;
struct WramFree {
  void operator()(QvWram* w) const { QvWramFree(w); }
};
using Wram = std::unique_ptr<QvWram, WramFree>;

class FieldState : public testing::Test {
 protected:
  // Gathers the text of notes raised during a test, so that tests can check that nothing was
  // reported as NOT PORTED.
  QvTestNotes notes;
  // Receives the posts once Listen has been called. Its nmis and lines fields set how much time a
  // post appears to take, which lets the timing tests choose exact costs.
  QvFieldSoundLog log{};

  void SetUp() override {
    QvFieldEngineReset();
    QvVmRoutesDefaults(QvVmRoutesGet());
    QvLoadCyclesReset();
    // The three regroup blocks get different starting values, $A0, $40 and $C0, so a block copied
    // to the wrong place in the script's tail shows up in the comparisons.
    for (size_t i = 0; i < sizeof qvRegroupReturn; i++) qvRegroupReturn[i] = uint8_t(0xA0 + i);
    for (size_t i = 0; i < sizeof qvRegroupD9; i++) qvRegroupD9[i] = uint8_t(0x40 + i);
    for (size_t i = 0; i < sizeof qvRegroupTail; i++) qvRegroupTail[i] = uint8_t(0xC0 + i);
  }
  // A null w makes the state create and own its work RAM. An image passed in is only borrowed, so
  // declare the Wram before the State: locals are destroyed in reverse order, and the state then
  // goes first.
  static State Make(const QvTestScript& sc, QvWram* w = nullptr, const uint8_t* flags = nullptr) {
    // This buffer is gone when Make returns, so the state has to work from its own copy of the
    // script.
    const std::vector<uint8_t> b = sc.Bytes();
    return State(QvFieldStateCreate(w, b.data(), int32_t(b.size()), flags));
  }
  // Gives the object the smallest useful function 0: the init run stops at the $00, and the $B2
  // after it is where the main part begins. Returns the offset of that $B2, which is the ip
  // expected after creation.
  static int32_t Resting(QvTestScript& sc, int object) {
    sc.Func(object, 0);
    sc.Ops({0x00});
    return sc.Ops({0xB2});
  }
  // A reset image that belongs to the test, for cases that must plant bytes before the state is
  // created or that post sounds without a state.
  static Wram FreshWram() {
    Wram w(QvWramCreate());
    QvWramFieldReset(w.get(), nullptr);
    return w;
  }
  // Takes full bus addresses such as $7E1100. Direct access through wram->bytes uses offsets from
  // $7E0000 instead, so $7F2000 is bytes + 0x12000.
  static uint8_t Ram(const QvFieldState* s, uint32_t a) { return QvWramRead8(s->wram, a); }
  // Routes sound posts into log. It is a separate step because several tests need the behaviour
  // without hooks.
  void Listen() {
    const QvFieldSoundHooks h = QvFieldSoundLogHooks(&log);
    QvFieldSoundHooksSet(&h);
  }
};

// ---- Creation: the script and its code area ----

TEST_F(FieldState, CreationRefusesAnEmptyScript) {
  const uint8_t b[] = {1};
  EXPECT_EQ(QvFieldStateCreate(nullptr, b, 0, nullptr), nullptr);
  EXPECT_EQ(QvFieldStateCreate(nullptr, b, -4, nullptr), nullptr);
  EXPECT_EQ(QvFieldStateCreate(nullptr, nullptr, 4, nullptr), nullptr);
  // Null is passed straight to the free function here because a unique_ptr does not call its
  // deleter when it is empty.
  QvFieldStateFree(nullptr);
}

// The count byte fixes the table size even when it exceeds the 64 objects that are kept: 70
// entries of 32 bytes give 2240. Code starts after the count byte and the table, at 1 + 2240 =
// 2241. Clamping the table along with the objects would shift every code offset.
TEST_F(FieldState, CountByteSeventyGivesSixtyFourObjectsAndTheWholeTable) {
  QvTestScript sc(64, 70);
  for (int n = 0; n < 64; n++) Resting(sc, n);
  State s = Make(sc);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->objectCount, 64);
  EXPECT_EQ(s->tableSize, 2240u);
  EXPECT_EQ(s->code, s->script + 2241);
  // A short script is given a fixed area of 6030 bytes, from which the table and 9 more bytes are
  // taken, leaving 3781 here.
  EXPECT_EQ(s->codeLen, 6030 - 2240 - 9);
  EXPECT_EQ(s->vm[63].ip, QvVmFuncStart(s.get(), 63, 0) + 1);
}

TEST_F(FieldState, AScriptShorterThanItsTableHasNoRunnableCode) {
  std::vector<uint8_t> b(40, 0);
  b[0] = 3;  // a 96-byte table
  State s(QvFieldStateCreate(nullptr, b.data(), int32_t(b.size()), nullptr));
  ASSERT_TRUE(s);
  EXPECT_EQ(s->objectCount, 3);
  EXPECT_EQ(s->codeLen, 0);
  EXPECT_EQ(s->code, s->script);
  EXPECT_EQ(QvVmStep(s.get(), 0), 1);
  EXPECT_EQ(QvVmTurn(s.get(), 2), 1);
  // Function words count from the start of the table while ips count from its end, so a start is
  // the word minus the table size. A zero word with a 96-byte table gives 0 - 96 = -96.
  EXPECT_EQ(QvVmFuncStart(s.get(), 2, 15), -96);
}

TEST_F(FieldState, TheScriptCopyCarriesTheRegroupScriptsInItsTail) {
  QvTestScript sc(2);
  Resting(sc, 0);
  Resting(sc, 1);
  const std::vector<uint8_t> b = sc.Bytes();
  State s = Make(sc);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->scriptLen, int32_t(b.size()));
  EXPECT_EQ(memcmp(s->script, b.data(), b.size()), 0);
  // The gap between the end of the script and the regroup scripts is zero filled.
  EXPECT_EQ(s->script[b.size() + 100], 0);
  EXPECT_EQ(memcmp(s->script + 0x1700, qvRegroupReturn, 32), 0);
  for (int i = 0; i < 3; i++) EXPECT_EQ(memcmp(s->script + 0x1720 + 32 * i, qvRegroupD9, 32), 0);
  EXPECT_EQ(memcmp(s->script + 0x1780, qvRegroupTail, 6), 0);
  EXPECT_EQ(s->codeLen, 6030 - 64 - 9);
  // Resume points are code offsets. With two objects the code begins at script byte 65, so the
  // block at 0x1700 lies at 0x1700 - 65, written here as 0x16FF - 64. The D9 block at 0x1720 works
  // the same way.
  EXPECT_EQ(s->partyResumeAt, 0x16FF - 64);
  EXPECT_EQ(s->regroupAt, 0x171F - 64);
  EXPECT_EQ(s->code[s->partyResumeAt], qvRegroupReturn[0]);
  // The game's copy at $7F:2000, the regroup scripts again at $7F:3700.
  EXPECT_EQ(memcmp(s->wram->bytes + 0x12000, b.data(), b.size()), 0);
  EXPECT_EQ(memcmp(s->wram->bytes + 0x13700, s->script + 0x1700, 0x86), 0);
  EXPECT_EQ(Ram(s.get(), 0x7F3786), 0);
}

// Past the fixed area the size follows the script: its length plus 16 takes the place of 6030, and
// the table and the same 9 bytes still come off.
TEST_F(FieldState, ALongScriptsCopyIsSixteenBytesLonger) {
  QvTestScript sc(1);
  Resting(sc, 0);
  sc.Fill(0x01, 7000);
  const int32_t len = int32_t(sc.Bytes().size());
  State s = Make(sc);
  EXPECT_EQ(s->codeLen, len + 16 - 32 - 9);
}

// ---- Creation: the lead ----

// The scan finds object 2 first, but every load of member 0 takes party
// slot 0, and the slot the init runs leave names the lead.
TEST_F(FieldState, TheObjectInPartySlotZeroAfterTheInitRunsIsTheLead) {
  // Objects 2 and 3 both load member 0. The init runs go in object order, so object 3 takes the
  // slot last and becomes the lead although the scan met object 2 earlier.
  QvTestScript sc(4);
  Resting(sc, 0);
  sc.Func(1, 0);
  sc.Ops({0x80, 0x01, 0x00});  // member 1: not the lead
  sc.Func(2, 0);
  sc.Ops({0x01, 0x80, 0x00, 0x00});
  sc.Func(3, 0);
  sc.Ops({0x57, 0x00});
  State s = Make(sc);
  EXPECT_EQ(s->leadIndex, 3);
  EXPECT_EQ(s->leadFound, 1);
  // The work RAM holds the lead as a doubled index, ready for the two-byte object arrays: object 3
  // is stored as 6.
  EXPECT_EQ(QvWramRead8(s->wram, 0x7E0197), 6);
}

TEST_F(FieldState, TheLeadScanLooksAtTheFirst32OpsOfFunctionZero) {
  QvTestScript sc(3);
  Resting(sc, 0);
  sc.Func(1, 0);
  sc.Fill(0x01, 32);
  sc.Ops({0x57, 0x00});  // the 33rd op: past the scan
  sc.Func(2, 0);
  sc.Fill(0x01, 31);
  sc.Ops({0x57, 0x00});  // the 32nd op
  State s = Make(sc);
  EXPECT_EQ(s->leadIndex, 2);
  EXPECT_EQ(s->leadFound, 1);
}

TEST_F(FieldState, WithoutALeadLoadObjectOneStandsInAsLead) {
  QvTestScript sc(2);
  Resting(sc, 0);
  Resting(sc, 1);
  State s = Make(sc);
  EXPECT_EQ(s->leadIndex, 1);
  // leadFound is what separates this fallback from a real lead, since leadIndex is a usable object
  // number in both cases.
  EXPECT_EQ(s->leadFound, 0);
}

// A stand-in for the party load: object 2 joins party slot 0.
int InitJoinSlot0(QvFieldState* s, int n, int32_t at, int32_t len, int32_t* next) {
  // Only object 2 changes, so object 1 runs the same opcode and stays out of the party. An init
  // handler reports the next op through next, and returning 1 lets the run go on.
  if (n == 2) {
    s->objects[n].active = 1;
    s->objects[n].modeInit = 0;
  }
  *next = at + len;
  return 1;
}

TEST_F(FieldState, TheObjectInPartySlotZeroAfterTheInitRunsOverridesTheScan) {
  QvVmRoutesGet()->init[0x57] = InitJoinSlot0;
  QvTestScript sc(3);
  Resting(sc, 0);
  sc.Func(1, 0);
  sc.Ops({0x57, 0x00});
  sc.Func(2, 0);
  sc.Ops({0x57, 0x00});
  State s = Make(sc);
  EXPECT_EQ(s->leadIndex, 2);
  EXPECT_EQ(s->leadFound, 1);
  EXPECT_EQ(s->mode[2], 0);
  EXPECT_EQ(s->mode[1], 7);
  EXPECT_EQ(Ram(s.get(), 0x7E1104), 0);
  EXPECT_EQ(Ram(s.get(), 0x7E0197), 4);
}

// ---- Creation: the init runs and the start values ----

TEST_F(FieldState, EachObjectIsLeftWhereItsInitRunStopped) {
  // The two stopping ops leave the ip in different places: after a $00 it points past the op,
  // while a $B0 is left unconsumed and the ip stays on it. Mixing these up would skip or repeat an
  // op when the main run begins.
  QvTestScript sc(3);
  sc.Func(0, 0);
  sc.Ops({0x3A, 0, 0, 0x00});
  const int32_t main0 = sc.Ops({0xB2});
  sc.Func(1, 0);
  sc.Ops({0x01});
  const int32_t b0 = sc.Ops({0xB0});
  State s = Make(sc);  // object 2 has no function 0
  EXPECT_EQ(s->vm[0].ip, main0);
  // The work RAM keeps addresses counted from the table start, so it holds the ip plus the table
  // size, 96 for these three objects.
  EXPECT_EQ(QvWramRead16(s->wram, 0x7E1180), uint32_t(main0) + s->tableSize);
  EXPECT_EQ(s->vm[1].ip, b0);
  EXPECT_EQ(QvWramRead16(s->wram, 0x7E1182), uint32_t(b0) + s->tableSize);
  EXPECT_EQ(s->vm[2].ip, -1);
  for (int n = 0; n < 3; n++) {
    EXPECT_EQ(s->vm[n].level, 7);
    EXPECT_EQ(s->vm[n].callTarget, -1);
    // The native countdown must match the byte creation wrote to work RAM, so the test compares
    // the two instead of expecting a fixed number.
    EXPECT_EQ(s->vm[n].countdown, Ram(s.get(), 0x7E1001 + 2 * uint32_t(n)));
  }
}

TEST_F(FieldState, ObjectsAndTheWorkRamTakeTheirStartValues) {
  QvTestScript sc(2);
  Resting(sc, 0);
  Resting(sc, 1);
  State s = Make(sc);
  const QvFieldObject& o = s->objects[1];
  EXPECT_EQ(o.spriteId, -1);
  EXPECT_EQ(o.facing, 1);
  EXPECT_EQ(o.fixX, -1);
  EXPECT_EQ(o.frameIndex, -1);
  EXPECT_EQ(o.moveAnim, 4);
  EXPECT_EQ(o.speed, 16);
  EXPECT_EQ(o.modeInit, 128);
  EXPECT_EQ(o.gateOn, 1);
  EXPECT_EQ(o.probeOn, 1);
  EXPECT_EQ(s->mode[1], 7);  // not made active by its init run
  EXPECT_EQ(s->moveSpeed[1], 16);
  EXPECT_EQ(s->gateFlag[1], 1);
  EXPECT_EQ(s->moveHeading[1], -1);
  EXPECT_EQ(s->followerSnap[1], 1);
  EXPECT_DOUBLE_EQ(s->posY[1], -1.0 / 16);
  EXPECT_EQ(Ram(s.get(), 0x7E1C82), 3);
  EXPECT_EQ(Ram(s.get(), 0x7E1C83), 0);
  EXPECT_EQ(Ram(s.get(), 0x7E1102), 7);
  EXPECT_EQ(Ram(s.get(), 0x7E1A83), 0x01);
  // All 64 slots are set up, including those beyond the script's two objects.
  for (uint32_t n = 0; n < 64; n++) {
    EXPECT_EQ(Ram(s.get(), 0x7E0F80 + 2 * n), 0x80);
    EXPECT_EQ(Ram(s.get(), 0x7E0F81 + 2 * n), 0x00);
  }
  EXPECT_EQ(s->brightness, 15);
  EXPECT_EQ(s->initBrightness, 15);
  EXPECT_EQ(s->controlFlag, 1);
  EXPECT_EQ(s->touchTarget, -1);
  EXPECT_EQ(s->choiceAnswer, -1);
  EXPECT_EQ(s->stringTable, -1);
  EXPECT_EQ(s->dialogueTable, -1);
  EXPECT_EQ(s->collisionHook, nullptr);
}

// Stand-in for the placement ops: 3A x y places at tile (x, y) by pixels,
// 3D x y by 1/16-pixel words.
int InitPlace(QvFieldState* s, int n, int32_t at, int32_t len, int32_t* next) {
  QvFieldObject& o = s->objects[n];
  o.placed = 1;
  if (s->code[at] == 0x3A) {
    // Both forms aim at the middle of the tile's column and the foot of its row. Tile (2, 3) gives
    // pixels 16 * 2 + 8 = 40 and 16 * 4 = 64. In sixteenths of a pixel a tile is 256 wide, so x is
    // 640, and 640 / 16 is 40 again.
    o.pixelX = 16 * s->code[at + 1] + 8;
    o.pixelY = 16 * (s->code[at + 2] + 1);
  } else {
    o.fixX = 256 * s->code[at + 1] + 128;
    o.fixY = 256 * s->code[at + 2] + 255;
  }
  *next = at + len;
  return 1;
}

// Both placements must end at the same point. The word form gives y = 1023 / 16 = 63.9375, and the
// integer form reaches the same value by taking 1/16 from 64. Without that step, the two kinds of
// object would differ slightly in height on the same tile.
TEST_F(FieldState, AnObjectPlacedByIntegersSitsOneSixteenthAboveItsRow) {
  QvVmRoutesGet()->init[0x3A] = InitPlace;
  QvVmRoutesGet()->init[0x3D] = InitPlace;
  QvTestScript sc(2);
  sc.Func(0, 0);
  sc.Ops({0x3A, 2, 3, 0x00});
  sc.Func(1, 0);
  sc.Ops({0x3D, 2, 3, 0x00});
  State s = Make(sc);
  EXPECT_DOUBLE_EQ(s->posX[0], 40);
  EXPECT_DOUBLE_EQ(s->posY[0], 64 - 1.0 / 16);
  EXPECT_DOUBLE_EQ(s->posX[1], 40);
  EXPECT_DOUBLE_EQ(s->posY[1], (256 * 3 + 255) / 16.0);
}

// With no image passed in, creation also has to supply the party bytes, $00 followed by eight $80.
// The 512 flag bytes go to $7F0000.
TEST_F(FieldState, AnOwnedImageGetsThePartyBytesAndTheFlagBlock) {
  std::vector<uint8_t> flags(512);
  for (size_t i = 0; i < flags.size(); i++) flags[i] = uint8_t(i * 7 + 1);
  QvTestScript sc(1);
  Resting(sc, 0);
  State s = Make(sc, nullptr, flags.data());
  ASSERT_TRUE(s);
  EXPECT_EQ(s->ownsWram, 1u);
  EXPECT_EQ(Ram(s.get(), 0x7E2980), 0x00);
  for (uint32_t a = 0x7E2981; a <= 0x7E2988; a++) EXPECT_EQ(Ram(s.get(), a), 0x80);
  EXPECT_EQ(memcmp(s->wram->bytes + 0x10000, flags.data(), 512), 0);
}

// The flag block is copied into a borrowed image too, unlike the party bytes, which only an owned
// image receives.
TEST_F(FieldState, AGivenImageTakesTheFlagBlock) {
  std::vector<uint8_t> flags(512);
  for (size_t i = 0; i < flags.size(); i++) flags[i] = uint8_t(i * 3 + 2);
  Wram w = FreshWram();
  QvTestScript sc(1);
  Resting(sc, 0);
  State s = Make(sc, w.get(), flags.data());
  EXPECT_EQ(memcmp(w->bytes + 0x10000, flags.data(), 512), 0);
}

// The planted $05 differs from the $80 an owned image would get, so it shows that creation left
// the party alone.
TEST_F(FieldState, AGivenImageIsNotOwnedAndKeepsItsParty) {
  Wram w = FreshWram();
  QvWramWrite8(w.get(), 0x7E2981, 0x05);
  QvTestScript sc(1);
  Resting(sc, 0);
  State s = Make(sc, w.get());
  EXPECT_EQ(s->wram, w.get());
  EXPECT_EQ(s->ownsWram, 0u);
  EXPECT_EQ(QvWramRead8(w.get(), 0x7E2981), 0x05);
  s.reset();  // leaves the image to its owner
  EXPECT_EQ(QvWramRead8(w.get(), 0x7E2981), 0x05);
}

// ---- Creation: the music ----

TEST_F(FieldState, TheCurrentSongStaysWhenTheFlagSaysSo) {
  // The location asks for song $21, but with $7F01ED set the song already in $7E29AE, $33, is the
  // one posted, and no quieting command comes before it.
  Listen();
  QvFieldLocationSongSet(0x21);
  Wram w = FreshWram();
  QvWramWrite8(w.get(), 0x7F01ED, 1);
  QvWramWrite8(w.get(), 0x7E29AE, 0x33);
  QvTestScript sc(1);
  Resting(sc, 0);
  State s = Make(sc, w.get());
  ASSERT_EQ(log.count, 1);
  EXPECT_EQ(log.posts[0].bytes[0], 0x10);
  EXPECT_EQ(log.posts[0].bytes[1], 0x33);
  EXPECT_EQ(log.posts[0].line, 12);
  // The log adds no time here, so the cost is just the starting line, 12.
  EXPECT_EQ(QvFieldLoadSoundCost(), 12);
  EXPECT_EQ(Ram(s.get(), 0x7E1E00), 0);
}

TEST_F(FieldState, TheLocationsSongFollowsTheQuietingCommandFromWhereItEnded) {
  Listen();
  log.nmis = 1;
  log.lines = 50;
  QvFieldLocationSongSet(0x21);
  QvTestScript sc(1);
  Resting(sc, 0);
  State s = Make(sc);
  ASSERT_EQ(log.count, 2);
  const uint8_t quiet[4] = {0x81, 0x00, 0xFF, 0xFF}, song[4] = {0x10, 0x21, 0xFF, 0xFF};
  EXPECT_EQ(memcmp(log.posts[0].bytes, quiet, 4), 0);
  EXPECT_EQ(log.posts[0].line, 12);
  EXPECT_EQ(memcmp(log.posts[1].bytes, song, 4), 0);
  EXPECT_EQ(log.posts[1].line, 62);
  EXPECT_EQ(QvFieldLoadSoundCost(), 2 * 1024 + 112);
  EXPECT_EQ(Ram(s.get(), 0x7E29AE), 0x21);
}

// A cost of -1 means that the music could not be posted, which keeps it apart from a real cost.
// The command byte at $7E1E00 is cleared even then.
TEST_F(FieldState, WithoutASongOnlyTheQuietingCommandIsPostedAndWithoutHooksNothing) {
  Listen();
  QvTestScript sc(1);
  Resting(sc, 0);
  State s = Make(sc);
  EXPECT_EQ(log.count, 1);
  EXPECT_EQ(log.posts[0].bytes[0], 0x81);
  QvFieldSoundHooksSet(nullptr);
  State t = Make(sc);
  EXPECT_EQ(QvFieldLoadSoundCost(), -1);
  EXPECT_EQ(Ram(t.get(), 0x7E1E00), 0);
}

// ---- Creation: deferred sound posts ----

// Stand-in for the sound-effect op: posts command $18 (or $10 for a song)
// from line 12 as the init phase does.
int InitSound(QvFieldState* s, int, int32_t at, int32_t len, int32_t* next) {
  // The parameter comes from the op's first operand, so a test can number its posts and check
  // their order. The result of the send is ignored, and the run continues whether or not the post
  // went out.
  QvWramWrite8(s->wram, 0x7E1E01, s->code[at + 1]);
  QvWramWrite8(s->wram, 0x7E1E00, s->code[at] == 0x3A ? 0x18 : 0x10);
  QvVmSoundSend(s->wram, s->codeLen, 12);
  *next = at + len;
  return 1;
}

// Forty effects meet a queue of 32, so the last eight are dropped and the first 32 keep their
// order. Deferral covers the init runs only: the music still goes out directly, and deferActive is
// back to 0 once creation ends.
TEST_F(FieldState, DeferredInitPostsQueueThirtyTwoWithStampsAndClearTheRest) {
  Listen();
  QvVmRoutesGet()->init[0x3A] = InitSound;
  QvFieldInitSoundDefer(1);
  QvTestScript sc(2);
  sc.Func(0, 0);
  for (int i = 0; i < 40; i++) sc.Ops({0x3A, uint8_t(i), 0});
  sc.Ops({0x00});
  Resting(sc, 1);
  // The cycles must be added before creation, because a queued post is stamped from the running
  // load count. SetUp cleared that count, so the first stamp is 10000 - 460 - 2160 = 7380.
  QvLoadCyclesAdd(10000);
  State s = Make(sc);
  EXPECT_EQ(log.count, 1);  // only the music went out
  ASSERT_EQ(QvFieldDeferredSoundCount(), 32);
  EXPECT_EQ(QvFieldDeferredSoundTime(0), 10000 - 460 - 2160);
  EXPECT_EQ(QvFieldDeferredSoundTime(32), -1);
  EXPECT_EQ(Ram(s.get(), 0x7E1E00), 0);
  EXPECT_EQ(QvFieldEngineGet()->deferActive, 0);
  // The host replays them later, from line 12 on.
  EXPECT_EQ(QvFieldDeferredSoundPost(s.get(), 30), 12);
  EXPECT_EQ(QvFieldDeferredSoundCount(), 2);
  EXPECT_EQ(log.count, 31);
  EXPECT_EQ(log.posts[1].bytes[0], 0x18);
  EXPECT_EQ(log.posts[1].bytes[1], 0);
  EXPECT_EQ(log.posts[30].bytes[1], 29);
  // Asking for more posts than are left sends the remaining two. Only a call on an empty queue
  // returns -1.
  EXPECT_EQ(QvFieldDeferredSoundPost(s.get(), 10), 12);
  EXPECT_EQ(QvFieldDeferredSoundCount(), 0);
  EXPECT_EQ(log.count, 33);
  EXPECT_EQ(log.posts[32].bytes[1], 31);  // the last kept is the 32nd: later ones replace nothing
  EXPECT_EQ(QvFieldDeferredSoundPost(s.get(), 10), -1);
}

// The post itself waits in the queue, but the two reply bytes are in $7E1E02 and $7E1E03 by the
// end of creation, so a script need not wait for the replay to read them.
TEST_F(FieldState, ADeferredSongGetsItsReplyBytesAtOnce) {
  Listen();
  log.songReplyOn = 1;
  log.songReply[0] = 0x12;
  log.songReply[1] = 0x34;
  QvVmRoutesGet()->init[0x3D] = InitSound;
  QvFieldInitSoundDefer(1);
  QvTestScript sc(1);
  sc.Func(0, 0);
  sc.Ops({0x3D, 0x05, 0, 0x00});
  State s = Make(sc);
  EXPECT_EQ(Ram(s.get(), 0x7E1E02), 0x12);
  EXPECT_EQ(Ram(s.get(), 0x7E1E03), 0x34);
  EXPECT_EQ(QvFieldDeferredSoundCount(), 1);
}

// ---- Creation: the rest ----

TEST_F(FieldState, TheDialogueTableComesFromTheFirstTextStageOp) {
  // The scan passes over the $01 and takes the first $B8, in function 3, ignoring the later one in
  // function 4. The operand is a little-endian address, $E41000, and its top two bits are dropped
  // to get a ROM offset: $E4 & $3F = $24, so 0x241000.
  QvTestScript sc(2);
  Resting(sc, 0);
  Resting(sc, 1);
  sc.Func(1, 3);
  sc.Ops({0x01, 0xB8, 0x00, 0x10, 0xE4, 0x00});
  sc.Func(1, 4);
  sc.Ops({0xB8, 0x00, 0x20, 0xE4, 0x00});
  State s = Make(sc);
  EXPECT_EQ(s->stringTable, 0x241000);
}

// Stand-in for the sprite load and placement: 3B id x puts an active,
// placed object with sprite id on tile (x, 1).
int InitSprite(QvFieldState* s, int n, int32_t at, int32_t len, int32_t* next) {
  // The y of 24 lies in tile row 1 for every object, so two objects share a tile exactly when
  // their x operands match.
  QvFieldObject& o = s->objects[n];
  o.active = 1;
  o.placed = 1;
  o.spriteId = s->code[at + 1];
  o.pixelX = 16 * s->code[at + 2] + 8;
  o.pixelY = 24;
  *next = at + len;
  return 1;
}

// The $88 op sits in function 5, which the init run does not enter, so creation has to find it by
// scanning the object's code. Objects 0, 1 and 3 stand on tile (2, 1), and sprite 3 is left out
// only because it belongs to the party.
TEST_F(FieldState, AVortexMarksItselfAndTheSpritesOnItsTile) {
  QvVmRoutesGet()->init[0x3A] = InitSprite;
  QvTestScript sc(4);
  sc.Func(0, 0);
  sc.Ops({0x3A, 10, 2, 0x00});
  sc.Func(0, 5);
  sc.Ops({0x88, 0x85, 0x04, 0x00, 0x11, 0x22, 0x00});
  sc.Func(1, 0);
  sc.Ops({0x3A, 11, 2, 0x00});
  sc.Func(2, 0);
  sc.Ops({0x3A, 12, 5, 0x00});
  sc.Func(3, 0);
  sc.Ops({0x3A, 3, 2, 0x00});
  State s = Make(sc);
  EXPECT_EQ(s->objects[0].stencil, 1);
  EXPECT_EQ(s->objects[1].stencil, 1);
  EXPECT_EQ(s->objects[2].stencil, 0);  // another tile
  EXPECT_EQ(s->objects[3].stencil, 0);  // a party sprite
}

// Covers both sides of the upper limit: $8F still counts as a palette block and $90 does not.
// Sprite 6 shares the vortex's tile, as sprite 3 did in the test before, and stays unmarked as
// well.
TEST_F(FieldState, OnlyPaletteBlockSubOpsMakeAVortexAndPartySpritesAreNeverMarked) {
  QvVmRoutesGet()->init[0x3A] = InitSprite;
  QvTestScript sc(3);
  sc.Func(0, 0);
  sc.Ops({0x3A, 10, 2, 0x00});
  sc.Func(0, 5);
  sc.Ops({0x88, 0x8F, 0x02, 0x00, 0x11, 0x22, 0x00});  // sub-op $8F: the last of the palette block
  sc.Func(1, 0);
  sc.Ops({0x3A, 6, 2, 0x00});  // sprite 6 (a party sprite) on the vortex's tile
  sc.Func(2, 0);
  sc.Ops({0x3A, 12, 5, 0x00});
  sc.Func(2, 4);
  sc.Ops({0x88, 0x90, 0x00});  // sub-op $90: not a palette block
  State s = Make(sc);
  EXPECT_EQ(s->objects[0].stencil, 1);
  EXPECT_EQ(s->objects[1].stencil, 0);
  EXPECT_EQ(s->objects[2].stencil, 0);
}

// Stand-in for the hide op: the object ends its init run hidden (2) or not
// drawn (1).
int InitDrawState(QvFieldState* s, int n, int32_t at, int32_t len, int32_t* next) {
  s->objects[n].drawState = s->code[at + 1];
  *next = at + len;
  return 1;
}

// The words are filled with junk in a borrowed image first, so the zeros at the end must come from
// creation. Draw states 0, 1 and 2 become the bytes $01, $00 and $80 at $7E1A81 + 2n.
TEST_F(FieldState, TheDrawBytesFollowTheDrawStateAndTheInitRunClearsItsWords) {
  QvVmRoutesGet()->init[0x3A] = InitDrawState;
  Wram w = FreshWram();
  for (uint32_t n = 0; n < 3; n++) {
    QvWramWrite16(w.get(), 0x7E1B01 + 2 * n, 0x5555);
    QvWramWrite16(w.get(), 0x7E1B80 + 2 * n, 0x6666);
  }
  QvTestScript sc(3);
  Resting(sc, 0);
  sc.Func(1, 0);
  sc.Ops({0x3A, 1, 0, 0x00});
  sc.Func(2, 0);
  sc.Ops({0x3A, 2, 0, 0x00});
  State s = Make(sc, w.get());
  EXPECT_EQ(Ram(s.get(), 0x7E1A81), 0x01);
  EXPECT_EQ(Ram(s.get(), 0x7E1A83), 0x00);
  EXPECT_EQ(Ram(s.get(), 0x7E1A85), 0x80);
  for (uint32_t n = 0; n < 3; n++) {
    EXPECT_EQ(QvWramRead16(s->wram, 0x7E1B01 + 2 * n), 0u) << n;
    EXPECT_EQ(QvWramRead16(s->wram, 0x7E1B80 + 2 * n), 0u) << n;
  }
}

// Marks that object 0's function 1 ran at creation.
int RunMark(QvFieldState* s, int, int32_t at, int32_t len) {
  // A run handler differs from an init handler: it moves the object's ip itself and returns a
  // status code, with no next pointer to fill in.
  QvWramWrite8(s->wram, 0x7E4000, 0x5A);
  s->vm[0].ip = at + len;
  return kQvVmGoOn;
}

// Function 1 runs during creation, yet the object must come out at its main code on level 7, as if
// only function 0 had run.
TEST_F(FieldState, ObjectZerosFunctionOneRunsOnceAndLeavesItIdle) {
  QvVmRoutesGet()->run[0x3A] = RunMark;
  QvTestScript sc(1);
  const int32_t main0 = Resting(sc, 0);
  sc.Func(0, 1);
  sc.Ops({0x3A, 0, 0, 0x00});
  State s = Make(sc);
  EXPECT_EQ(Ram(s.get(), 0x7E4000), 0x5A);
  EXPECT_EQ(s->vm[0].ip, main0);
  EXPECT_EQ(s->vm[0].level, 7);
}

// Counts the hook calls and keeps their arguments. The values that start at -1 tell a hook that
// was not called apart from one called with 0.
struct HookLog {
  int tables = 0, lists = 0, clears = 0, finishes = 0;
  uint16_t starts[64] = {};
  int count = -1;
  int lastOp = -1, slot1 = -1;
};

// The hooks are plain function pointers, so the lambdas capture nothing and reach the log through
// the user pointer.
TEST_F(FieldState, CreationHandsTheObjectArraysAndThePartyFinishToTheirFamilies) {
  HookLog h;
  QvFieldEngineHooks hooks{};
  hooks.user = &h;
  hooks.objTableReset = [](void* u, QvWram*, const uint16_t* t, int n) {
    HookLog* l = static_cast<HookLog*>(u);
    l->tables++;
    l->count = n;
    // Copies 64 entries whatever n is, so the engine has to pass a full 64-word table even for a
    // script with two objects.
    memcpy(l->starts, t, sizeof l->starts);
  };
  hooks.spriteListsReset = [](void* u, QvWram*, int) { static_cast<HookLog*>(u)->lists++; };
  hooks.transitionClear = [](void* u, QvFieldState*) { static_cast<HookLog*>(u)->clears++; };
  hooks.partyFinish = [](void* u, QvFieldState*, int lastOp, int slot1) {
    HookLog* l = static_cast<HookLog*>(u);
    l->finishes++;
    l->lastOp = lastOp;
    l->slot1 = slot1;
  };
  QvFieldEngineHooksSet(&hooks);
  QvTestScript sc(2);
  sc.Func(0, 0);
  sc.Ops({0x01});
  const int32_t stop = sc.Ops({0x00});
  Resting(sc, 1);
  const int32_t f1 = sc.Func(0, 1);
  sc.Ops({0x00});
  State s = Make(sc);
  EXPECT_EQ(h.tables, 1);
  EXPECT_EQ(h.count, 2);
  EXPECT_EQ(h.starts[0], 1 + sc.Base());
  EXPECT_EQ(h.lists, 1);
  EXPECT_EQ(h.clears, 1);
  EXPECT_EQ(h.finishes, 0);  // no ROM registered
  EXPECT_EQ(notes.text, "");
  // Registering a ROM is the only change between the two creations, and it is what makes
  // partyFinish run. Static storage keeps the buffer alive after the test, since registration
  // passes a bare pointer.
  static uint8_t rom[16];
  QvFieldRomSet(rom, sizeof rom);
  State t = Make(sc);
  EXPECT_EQ(h.finishes, 1);
  // The hook gets low bytes only: slot1 from the start of object 0's function 1, and lastOp from
  // the code offset where the last init run stopped.
  EXPECT_EQ(h.slot1, f1 & 0xFF);
  EXPECT_EQ(h.lastOp, (QvVmFuncStart(t.get(), 1, 0)) & 0xFF);  // object 1's stop was the last
  (void)stop;
}

TEST_F(FieldState, TheObjectTableResetTakesTheFunctionZeroAddresses) {
  // Function 0 lies outside the code, so no init run rewrites the address.
  QvTestScript sc(2);
  sc.FuncAt(0, 0, 6500);
  sc.FuncAt(1, 0, 7000);
  sc.Ops({0x00});
  State s = Make(sc);
  // An ip of -1 confirms that neither object had an init run, so the words below are still the
  // ones written from the script's table.
  ASSERT_EQ(s->vm[1].ip, -1);
  EXPECT_EQ(QvWramRead16(s->wram, 0x7E1180), 6500 + sc.Base());
  EXPECT_EQ(QvWramRead16(s->wram, 0x7E1182), 7000 + sc.Base());
  EXPECT_EQ(notes.text.find("NOT PORTED"), std::string::npos);
}

// ---- Engine settings ----

TEST_F(FieldState, PartyNamesStartAsTheGamesAndTakeFiveCharacters) {
  EXPECT_STREQ(QvFieldPartyName(0), "Tavin");
  EXPECT_STREQ(QvFieldPartyName(6), "Sorvo");
  EXPECT_STREQ(QvFieldPartyName(7), "Vanta");
  EXPECT_STREQ(QvFieldPartyName(8), "");
  EXPECT_STREQ(QvFieldPartyName(-1), "");
  QvFieldPartyNameSet(1, "Alexandra");
  EXPECT_STREQ(QvFieldPartyName(1), "Alexa");
  // A shorter name after a longer one shows that the old tail does not survive, which would read
  // as "Alexa" again.
  QvFieldPartyNameSet(1, "Al");
  EXPECT_STREQ(QvFieldPartyName(1), "Al");
}

// The limit is exact: 1599 bytes are refused and 1600 accepted. The engine keeps the caller's
// pointer and makes no copy, so a table must outlive its registration.
TEST_F(FieldState, AShortMovementTableIsNotRegistered) {
  static uint8_t table[1600];
  QvFieldMoveTableSet(table, 1599);
  EXPECT_EQ(QvFieldEngineGet()->moveTable, nullptr);
  QvFieldMoveTableSet(table, 1600);
  EXPECT_EQ(QvFieldEngineGet()->moveTable, table);
}

// The hook lives on the state and not in the global engine settings, so it has to be set again for
// a new state. The cast turns the lambda into the function pointer that the field holds.
TEST_F(FieldState, TheCollisionHookIsSetOnAStateAndANullStateIsIgnored) {
  QvTestScript sc(1);
  Resting(sc, 0);
  State s = Make(sc);
  int ctx = 0;
  auto fn = [](void*, int, int) { return 1; };
  QvFieldCollisionHookSet(s.get(), fn, &ctx);
  EXPECT_EQ(s->collisionHook, static_cast<QvFieldCollisionFn>(fn));
  EXPECT_EQ(s->collisionHookCtx, &ctx);
  QvFieldCollisionHookSet(nullptr, fn, &ctx);
}

// One row of the phase table: the inputs in order of precedence, then the expected phase.
struct PhaseCase {
  int suspended, phaseState;
  uint8_t b0117, b0138;
  int phase;
};

// GoogleTest finds this by overload lookup and uses it to describe a failing case. The bytes are
// cast to int because a stream would print a uint8_t as a character.
void PrintTo(const PhaseCase& c, std::ostream* os) {
  *os << "suspended " << c.suspended << " phaseState " << c.phaseState << " $0117 " << int(c.b0117) << " $0138 "
      << int(c.b0138) << " -> " << c.phase;
}

// Deriving from FieldState keeps SetUp and Make available to the parameterised cases.
class Phase : public FieldState, public testing::WithParamInterface<PhaseCase> {};

TEST_P(Phase, FollowsTheSuspendThePhaseStateAndTheScrollBytes) {
  QvTestScript sc(1);
  Resting(sc, 0);
  State s = Make(sc);
  const PhaseCase& c = GetParam();
  s->suspended = c.suspended;
  s->phaseState = c.phaseState;
  QvWramWrite8(s->wram, 0x7E0117, c.b0117);
  QvWramWrite8(s->wram, 0x7E0138, c.b0138);
  EXPECT_EQ(QvFieldPhase(s.get()), c.phase);
}

// Suspension wins over everything: the first case has a phase state of 2 and scroll bytes set, yet
// gives 0. A nonzero phase state comes next and gives itself plus one, so 2 becomes 3. Only when
// both are zero do $0117 and $0138 decide, where $20 and $21 give phase 1 and $60 gives phase 2.
INSTANTIATE_TEST_SUITE_P(Cases, Phase,
                         testing::Values(PhaseCase{1, 2, 0x20, 1, 0}, PhaseCase{0, 2, 0, 0, 3},
                                         PhaseCase{0, 3, 0, 0, 4}, PhaseCase{0, 1, 0, 0, 2},
                                         PhaseCase{0, 0, 0x20, 1, 1}, PhaseCase{0, 0, 0x21, 0, 1},
                                         PhaseCase{0, 0, 0x60, 1, 2}, PhaseCase{0, 0, 0x00, 0, 0}));

// ---- Sound posts ----

TEST_F(FieldState, APostWithoutHooksFailsAndStillClearsTheCommand) {
  // Clearing the command even on failure matters because a leftover byte at $7E1E00 would look
  // like a request still waiting.
  Wram w = FreshWram();
  QvWramWrite8(w.get(), 0x7E1E00, 0x18);
  EXPECT_EQ(QvVmSoundSend(w.get(), 0, 12), -1);
  EXPECT_EQ(QvWramRead8(w.get(), 0x7E1E00), 0);
  EXPECT_EQ(QvVmSoundPortRead(1), 0);
}

TEST_F(FieldState, PostsAddUpTheirBlanksAndMoveTheLine) {
  Listen();
  log.nmis = 2;
  log.lines = 30;
  log.ports[1] = 0x44;
  Wram w = FreshWram();
  int32_t line = 200, nmis = 1;
  QvWramWrite8(w.get(), 0x7E1E00, 0x18);
  EXPECT_EQ(QvVmSoundPost(w.get(), 0, &line, &nmis), 1);
  EXPECT_EQ(nmis, 3);
  EXPECT_EQ(line, 230);
  EXPECT_EQ(log.posts[0].line, 200);
  EXPECT_EQ(QvVmSoundPortRead(1), 0x44);
}

// Deferral is switched on by hand, since outside creation it is off. The line comes back unchanged
// as 77 because queuing costs nothing. With the hooks gone the post fails before it reaches the
// queue, so the count stays at 1.
TEST_F(FieldState, ADeferredPostTakesNoTimeAndWithoutHooksFails) {
  Listen();
  QvFieldEngineGet()->deferActive = 1;
  Wram w = FreshWram();
  QvWramWrite8(w.get(), 0x7E1E00, 0x18);
  EXPECT_EQ(QvVmSoundSend(w.get(), 0, 77), 77);
  EXPECT_EQ(QvWramRead8(w.get(), 0x7E1E00), 0);
  EXPECT_EQ(log.count, 0);
  EXPECT_EQ(QvFieldDeferredSoundCount(), 1);
  QvFieldSoundHooksSet(nullptr);
  QvWramWrite8(w.get(), 0x7E1E00, 0x18);
  EXPECT_EQ(QvVmSoundSend(w.get(), 0, 77), -1);
  EXPECT_EQ(QvWramRead8(w.get(), 0x7E1E00), 0);
  EXPECT_EQ(QvFieldDeferredSoundCount(), 1);
  QvFieldEngineGet()->deferActive = 0;
}

// A frame run ahead must not make sound, so the post returns -1 like a failure, and runAheadPosted
// records that the frame wanted to post.
TEST_F(FieldState, ARunAheadFrameNotesItsPostInsteadOfPosting) {
  Listen();
  QvFieldEngineGet()->runAhead = 1;
  Wram w = FreshWram();
  QvWramWrite8(w.get(), 0x7E1E00, 0x18);
  EXPECT_EQ(QvVmSoundSend(w.get(), 0, 12), -1);
  EXPECT_EQ(log.count, 0);
  EXPECT_EQ(QvFieldEngineGet()->runAheadPosted, 1);
}

// ---- Scene record ----

int g_freedScenes = 0;
// Counts its calls so the test can tell that the registered function ran, and uses free because
// the test allocates the scene with malloc.
void FreeScene(QvScene* scene) {
  g_freedScenes++;
  free(scene);
}

// The first pass has no free function and the second registers FreeScene. The other buffers and
// the state are released in both passes, while the inner scene is released only through the
// registered function.
TEST_F(FieldState, FreeingASceneFreesWhatItOwnsAndClearsItsPointers) {
  QvTestScript sc(1);
  Resting(sc, 0);
  const std::vector<uint8_t> b = sc.Bytes();
  static const uint8_t exits[17] = {1};
  for (int withFree = 0; withFree < 2; withFree++) {
    QvFieldScene scene{};
    scene.picture = static_cast<uint8_t*>(malloc(16));
    scene.pictureAux = static_cast<uint8_t*>(malloc(16));
    scene.collision = static_cast<uint8_t*>(malloc(4));
    scene.collisionB = static_cast<uint8_t*>(malloc(4));
    scene.collisionC = static_cast<uint8_t*>(malloc(4));
    // Created directly and not through Make, because the scene takes over the raw pointer and
    // frees the state itself.
    scene.state = QvFieldStateCreate(nullptr, b.data(), int32_t(b.size()), nullptr);
    scene.scene = static_cast<QvScene*>(malloc(8));
    // Points into the middle of a static array, which free could not accept, so the scene may only
    // clear this pointer.
    scene.locRecords = exits + 1;
    QvFieldSceneFreeFnSet(withFree ? FreeScene : nullptr);
    QvFieldSceneFree(&scene);
    EXPECT_EQ(scene.picture, nullptr);
    EXPECT_EQ(scene.pictureAux, nullptr);
    EXPECT_EQ(scene.collision, nullptr);
    EXPECT_EQ(scene.collisionB, nullptr);
    EXPECT_EQ(scene.collisionC, nullptr);
    EXPECT_EQ(scene.state, nullptr);
    EXPECT_EQ(scene.locRecords, nullptr);
    if (withFree) {
      EXPECT_EQ(scene.scene, nullptr);
      EXPECT_EQ(g_freedScenes, 1);
    } else {
      ASSERT_NE(scene.scene, nullptr);  // still its owner's to free
      free(scene.scene);
    }
  }
  QvFieldSceneFreeFnSet(nullptr);
  QvFieldSceneFree(nullptr);
}

// ---- Menu defaults ----

TEST_F(FieldState, TheMenusDefaultConfigurationComesFromTheRom) {
  QvTestDir dir;
  QvTestEnv noPatch("QV_ROM_MEMPATCH", nullptr);
  QvRomTestReset();
  QvTestRom rom = QvTestRomMake();
  // Rising values make an offset error visible: the twelve bytes are $90 to $9B, so a value also
  // tells which ROM byte it came from.
  for (int k = 0; k < 12; k++) QvTestRomPut8(rom, 0x2FCA6 + k, uint8_t(0x90 + k));
  QvTestRomTrust(rom);
  const std::string path = QvTestWriteFile(dir.File("r.sfc"), rom);
  ASSERT_EQ(QvRomLoad(path.c_str()), 1);
  Wram w = FreshWram();
  QvMenuConfigDefaults(w.get());
  for (uint32_t k = 0; k < 12; k++) EXPECT_EQ(QvWramRead8(w.get(), 0x7E2990 + k), 0x90 + k);
  // The second copy leaves out the first three bytes, so $7E0408 starts at $93 and nine bytes end
  // at $9B in $7E0410. The zero at $7E0411 shows that the copy stops there.
  for (uint32_t k = 0; k < 9; k++) EXPECT_EQ(QvWramRead8(w.get(), 0x7E0408 + k), 0x93 + k);
  EXPECT_EQ(QvWramRead8(w.get(), 0x7E0411), 0);
  QvMenuConfigDefaults(nullptr);
  // The loaded ROM and the digest setting are global, so both are put back for the tests that
  // follow.
  QvRomTestReset();
  QvRomTestDigestSet(nullptr);
}

}  // namespace
