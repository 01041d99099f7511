// The overworld frame over a hand-built world record and a zeroed work RAM:
// holds freeze and skip frames, the frame's own walk, exits queued behind a
// sound post, the entry countdown, entries into locations and other worlds,
// and the fade.
#include "world/world_frame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/note.h"
#include "data/table_registry.h"
#include "field/run_words.h"
#include "support/temp_files.h"
#include "field/wram.h"
#include "world/world.h"
#include "world/world_hooks.h"
#include "world/world_services.h"

namespace {

struct WorldFrameTest : testing::Test {
  std::unique_ptr<QvWorld> world = std::make_unique<QvWorld>();
  std::unique_ptr<QvWram> wram = std::make_unique<QvWram>();
  std::unique_ptr<QvFieldRunWords> words = std::make_unique<QvFieldRunWords>();
  std::vector<uint8_t> frame = std::vector<uint8_t>(256 * 224 * 3, 0);
  // Initialised from wram, so it must stay declared after it: members are initialised in the order
  // of their declaration.
  QvWram* w = wram.get();
  QvWorldFrameState state{};
  int32_t transition = 0, cap = 15;
  QvWorldFrameIo io{};
  std::string notes;

  // Tests with several cases call this again to start each one afresh, so it has to put back
  // whatever a frame changes in the world, the work RAM and the run words. It does not touch cap,
  // transition, the pixels, notes or the io fields it doesn't name, such as pad; a case that
  // depends on those sets them itself.
  void SetUp() override {
    QvWorldFrameTestReset();
    memset(static_cast<void*>(world.get()), 0, sizeof(QvWorld));
    memset(w, 0, sizeof *w);
    memset(static_cast<void*>(words.get()), 0, sizeof(QvFieldRunWords));
    world->wram = w;
    world->walk.state = 1;
    world->exitUnderLeader = -1;
    // Colour 0 shows in the first pixel of an otherwise empty picture. Its three parts differ, so
    // the tests can read both the channel order and the brightness from frame[0] to frame[2].
    world->paletteRgb[0] = 90;
    world->paletteRgb[1] = 150;
    world->paletteRgb[2] = 30;
    QvWorldHooksReset();
    QvWorldFrameEntered(&state, 0, 0);
    QvWorldRestoredSet(0);
    io.words = words.get();
    io.state = &state;
    io.transition = &transition;
    io.brightnessCap = &cap;
    // Far beyond the frames the tests run, so the closing report of a headless run appears only
    // where a test lowers it.
    io.stopFrame = 1000000;
    Wr(0x027C, 1);
    // Written as a word, this puts 0 into $001C and $0F into $001D: not blacked out, full
    // brightness 15.
    Wr16(0x001C, 0x0F00);
    QvNoteSinkSet([](void* user, const char* text) { *static_cast<std::string*>(user) += text; }, &notes);
  }
  // The sink holds a pointer to this fixture's notes string, so it must be removed before the
  // fixture is destroyed.
  void TearDown() override { QvNoteSinkSet(nullptr, nullptr); }
  uint8_t Rd(uint32_t a) const { return QvWramRead8(w, 0x7E0000 | a); }
  uint16_t Rd16(uint32_t a) const { return QvWramRead16(w, 0x7E0000 | a); }
  void Wr(uint32_t a, uint32_t v) { QvWramWrite8(w, 0x7E0000 | a, v); }
  void Wr16(uint32_t a, uint32_t v) { QvWramWrite16(w, 0x7E0000 | a, v); }
  // Advances the frame number after the call, so the first frame runs as number 0. The headless
  // end and the dump range are tested against this number.
  void Frame() {
    QvWorldFrame(&io, world.get(), frame.data(), w);
    words->frame++;
  }
  // An exit record at offset 0 to `location` for block (3, 4), where the
  // leader stands with its walk just ended on a location cell: the exit
  // scan object finds it.
  void ExitUnderLeader(uint16_t location) {
    // The record holds the block's x with bit 7 set, its y, a zero, the location low byte first,
    // and the arrival tile (7, 9).
    const uint8_t rec[7] = {0x80 | 3, 4, 0, uint8_t(location), uint8_t(location >> 8), 7, 9};
    memcpy(w->bytes + 0x7E00, rec, 7);
    Wr(0x1B38, 1);
    Wr16(0x0B30 + 64 * 2, kQvWorldClassExitScan);
    // Position and target are equal, so the leader stands still, at the middle of the 16-pixel
    // block: (56, 72).
    world->walk.x = world->walk.targetX = 16 * 3 + 8;
    world->walk.y = world->walk.targetY = 16 * 4 + 8;
    Wr(0x0282, 3);
  }
};

// One pixel a frame: the first step goes from 0 to 1535 on the 1536-pixel map, the eighth reaches
// 1528, and 1528 / 8 = tile 191. prevLeaderX is one step behind, as it holds the position of the
// frame before.
TEST_F(WorldFrameTest, TheFramesOwnWalkGoesLeftFromZeroToTheFarEdgeInEightFrames) {
  io.pad = 0x0040;
  for (int f = 0; f < 8; f++) Frame();
  EXPECT_EQ(world->walk.x, 1528);
  EXPECT_EQ(world->walk.state, 1);
  EXPECT_EQ(Rd16(0x0283), 1528);
  EXPECT_EQ(Rd(0x0102), 191);
  EXPECT_EQ(state.worldTick, 8);
  EXPECT_EQ(world->prevValid, 1u);
  EXPECT_EQ(world->prevLeaderX, 1529);
}

TEST_F(WorldFrameTest, AHoldOfTwoFreezesTheNextFrameAndSkipsTheOneAfter) {
  // The request takes effect after the frame that follows it. With a hold of 2, frame 0 still
  // walks to 1535, frame 1 is frozen (the tick stays 1), frame 2 ticks without walking, and frame
  // 3 walks on to 1534. A hold of 1 has just the tick without the walk, and 0 changes nothing.
  struct Case {
    int32_t hold;
    std::vector<int32_t> ticks, xs;  // after each of the three frames that follow
  } cases[] = {
      {2, {1, 1, 2, 3}, {1535, 1535, 1535, 1534}},
      {1, {1, 2, 3, 4}, {1535, 1535, 1534, 1533}},
      {0, {1, 2, 3, 4}, {1535, 1534, 1533, 1532}},
  };
  for (const Case& k : cases) {
    // Starts each case from x = 0 and tick 0; the request has to come after it, because SetUp also
    // resets the world's hooks.
    SetUp();
    io.pad = 0x0040;
    QvWorldHoldRequest(k.hold);
    for (size_t f = 0; f < k.ticks.size(); f++) {
      Frame();
      EXPECT_EQ(state.worldTick, k.ticks[f]) << k.hold << " frame " << f;
      EXPECT_EQ(world->walk.x, k.xs[f]) << k.hold << " frame " << f;
    }
  }
}

// Sets the hold counter directly instead of requesting a hold, so the very first frame is frozen:
// no tick, but the picture and its level are still produced.
TEST_F(WorldFrameTest, AFrozenFrameIsStillDrawn) {
  state.holdCount = 1;
  Frame();
  EXPECT_EQ(state.worldTick, 0);
  EXPECT_EQ(frame[0], 90);
  EXPECT_EQ(frame[1], 150);
  EXPECT_EQ(io.level, 15);
}

// Bit 7 in either byte gives level 0. Otherwise the level is the smaller of $001D's brightness and
// the cap: 15 with cap 5 gives 5, and 6 with cap 15 gives 6. The picture is scaled by level / 15,
// so the green 150 becomes 50 and 60.
TEST_F(WorldFrameTest, BitSevenOfEitherBrightnessByteBlacksTheFrame) {
  struct Case {
    uint8_t b1c, b1d;
    int32_t cap, level;
  } cases[] = {{0x00, 0x0F, 15, 15}, {0x80, 0x0F, 15, 0}, {0x00, 0x8F, 15, 0}, {0x00, 0x0F, 5, 5},
               {0x00, 0x06, 15, 6}};
  for (const Case& k : cases) {
    SetUp();
    Wr(0x001C, k.b1c);
    Wr(0x001D, k.b1d);
    Wr(0x027C, 0);  // nothing walks
    state.seeded = 1;
    // SetUp leaves cap alone, so every case must set it or it would inherit the one before.
    cap = k.cap;
    Frame();
    EXPECT_EQ(io.level, k.level) << int(k.b1c) << " " << int(k.b1d) << " " << k.cap;
    EXPECT_EQ(frame[1], uint8_t(150 * k.level / 15));
  }
}

// The level is 16 less the fade: 6 gives 10. A fade of 17 would fall below zero and gives a black
// frame, with bit 7 set in $001C.
TEST_F(WorldFrameTest, TheMenusFadeSetsTheBrightnessBytes) {
  io.menuState = 1;
  io.menuFade = 6;
  Frame();
  EXPECT_EQ(io.level, 10);
  EXPECT_EQ(Rd(0x001D), 10);
  EXPECT_EQ(Rd(0x001C), 0);
  io.menuFade = 17;
  Frame();
  EXPECT_EQ(io.level, 0);
  EXPECT_EQ(Rd(0x001C), 0x80);
}

TEST_F(WorldFrameTest, AnEntryRequestQueuesALocationLoadAtTheLeadPosition) {
  // Without a leader object the frame mirrors the walk's tile into $0102.
  world->walk.x = world->walk.targetX = 160;
  // In 8-pixel tiles this is (20, 30), the tile that the load and the log line must name.
  world->walk.y = world->walk.targetY = 240;
  Wr16(0x0100, 0x045);
  Wr(0x0104, 0x06);  // facing 2, the x half-tile flag
  // The value 2 is the request to enter the place named at $0100; the frame itself has to notice
  // it, as no exit or button is involved.
  Wr(0x027C, 2);
  state.seeded = 1;
  testing::internal::CaptureStdout();
  Frame();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(words->pending.kind, 3);
  EXPECT_EQ(words->pending.location, 0x045);
  EXPECT_EQ(words->pending.tileX, 20);
  EXPECT_EQ(words->pending.facing, 2);
  // A location's tiles are 16 pixels. With the half-tile flag set, x lands on the tile's left
  // edge, 20 x 16 = 320; y lands a sixteenth of a pixel above the next tile, (7680 + 255) / 16 =
  // 495.9375.
  EXPECT_DOUBLE_EQ(words->pending.arrivalX, 256.0 * 20 / 16);
  EXPECT_DOUBLE_EQ(words->pending.arrivalY, (256.0 * 30 + 0xFF) / 16);
  EXPECT_EQ(words->loadRequest, 1);
  EXPECT_EQ(transition, 1);
  // The cap drops to 0 along with the transition, so the picture stays dark while the load is
  // pending.
  EXPECT_EQ(cap, 0);
  EXPECT_NE(out.find("ow-op05: C2/1100 -> loc 045 tile(20,30) flags=6"), std::string::npos) << out;
  EXPECT_NE(out.find("ow-op05-cam: "), std::string::npos) << out;
}

TEST_F(WorldFrameTest, AnEntryIntoAnotherWorldQueuesAWorldLoad) {
  world->walk.x = world->walk.targetX = 80;
  world->walk.y = world->walk.targetY = 96;
  // $1F3 leads to world 3 instead of a location, so the load is of kind 2 and keeps the position
  // in pixels. Only the log line turns (80, 96) into tile (10, 12).
  Wr16(0x0100, 0x1F3);
  Wr(0x027C, 2);
  QvWramWrite8(w, 0x7F0005, 0x5A);
  state.seeded = 1;
  testing::internal::CaptureStdout();
  Frame();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(words->pending.kind, 2);
  EXPECT_EQ(words->pending.world, 3);
  EXPECT_EQ(words->pending.worldX, 80);
  EXPECT_EQ(words->pending.worldY, 96);
  // The byte from $7F0005 is saved at index 5 of the run words and worldHoldsFlags is raised, so
  // these flags outlast the change of world.
  EXPECT_EQ(words->worldFlags[5], 0x5A);
  EXPECT_EQ(words->worldHoldsFlags, 1);
  EXPECT_NE(out.find("ow-op05: C2/1100 -> world 1F3 tile(10,12)"), std::string::npos) << out;
}

TEST_F(WorldFrameTest, AnExitBehindASoundPostWaitsAndThenRunsItsCountdown) {
  ExitUnderLeader(0x062);
  Frame();  // the exit scan's word is taken
  ASSERT_EQ(world->exitUnderLeader, 0);
  // Allowed only now, so that the first frame finds the exit without starting it.
  state.exitAllowed = 1;
  state.soundWait = 2;
  // While the sound post is outstanding, the exit is merely queued: $027C changes to 3, but there
  // is no countdown and slot 4 stays empty.
  Frame();
  EXPECT_EQ(Rd(0x027C), 3);
  EXPECT_EQ(state.queuedExit, 1);
  EXPECT_EQ(state.entryCountdown, 0);
  EXPECT_EQ(Rd16(0x0B30 + 64 * 4), 0);
  state.soundWait = 0;
  // With the wait over, the queued exit starts by itself, without a new press. Slot 4 becomes a
  // script object whose script address begins at byte 7 of the slot.
  Frame();
  EXPECT_EQ(state.queuedExit, 0);
  EXPECT_EQ(state.entryCountdown, 18);
  EXPECT_EQ(Rd16(0x0B30 + 64 * 4), kQvWorldClassScript);
  EXPECT_EQ(Rd16(0x0B30 + 64 * 4 + 7), 0x2EC1);
  testing::internal::CaptureStdout();
  // The countdown starts at 18, so 17 frames must leave nothing queued and the next one queues the
  // load.
  for (int f = 0; f < 17; f++) Frame();
  EXPECT_EQ(words->pending.kind, 0);
  Frame();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(words->pending.kind, 3);
  EXPECT_EQ(words->pending.location, 0x062);
  EXPECT_EQ(words->pending.tileX, 7);
  EXPECT_NE(out.find("ow-entry: C2/2470 -> loc 062 tile(7,9)"), std::string::npos) << out;
}

// The whole road out of the world map: the leader walks a cell left onto a
// location cell (terrain bit 2 on both halves), the exit scan finds the
// cell's exit record, and the action button there starts the exit; 18
// frames later the location's load is queued.
TEST_F(WorldFrameTest, AWalkOntoALocationCellAndTheActionButtonLeaveForTheLocation) {
  // The fifth byte carries two things: bit 0 is the location's ninth bit, here 0, and the facing
  // sits above it, so 2 << 1 is facing 2.
  const uint8_t rec[7] = {0x80 | 3, 4, 0, 0x62, 0x00 | (2 << 1), 7, 9};  // facing 2
  memcpy(w->bytes + 0x7E00, rec, 7);
  Wr(0x1B38, 1);
  Wr16(0x0B30 + 64 * 2, kQvWorldClassExitScan);
  // The map has 96 cells to a row with one byte each, so cell (3, 4) is byte 96 x 4 + 3 = 387 from
  // $5800.
  Wr(0x5800 + 96 * 4 + 3, 2);  // map B: metatile 2 at cell (3, 4)
  // Metatile 2 has its two terrain bytes at $7004 and $7005. $44 sets bit 2 in both nibbles of
  // each.
  Wr(0x7000 + 2 * 2, 0x44);
  Wr(0x7000 + 2 * 2 + 1, 0x44);
  world->walk.x = world->walk.targetX = 16 * 4 + 8;
  world->walk.y = world->walk.targetY = 16 * 4 + 8;
  io.pad = 0x0040;
  // Cell 4's middle is x = 72. Eight frames bring the leader to 64, on the border between the
  // cells, where the exit must not count yet; eight more bring it to 56, the middle of cell 3.
  for (int f = 0; f < 8; f++) Frame();
  EXPECT_EQ(world->exitUnderLeader, -1);  // half on the cell
  for (int f = 0; f < 8; f++) Frame();
  ASSERT_EQ(world->walk.x, 16 * 3 + 8);
  EXPECT_EQ(world->exitUnderLeader, 0);
  io.pad = 0;
  // A frame without the button shows that standing on the exit is not enough.
  Frame();
  EXPECT_EQ(state.entryCountdown, 0);  // no press, no exit
  Wr(0x00F8, 0x80);
  Frame();
  EXPECT_EQ(state.entryCountdown, 18);
  // Released again, so the 18 frames that follow run on the countdown alone.
  Wr(0x00F8, 0);
  testing::internal::CaptureStdout();
  for (int f = 0; f < 18; f++) Frame();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(words->pending.kind, 3);
  EXPECT_EQ(words->pending.location, 0x062);
  EXPECT_EQ(words->pending.tileX, 7);
  EXPECT_EQ(words->pending.tileY, 9);
  EXPECT_EQ(words->pending.facing, 2);
  EXPECT_NE(out.find("ow-entry: C2/2470 -> loc 062 tile(7,9)"), std::string::npos) << out;
}

// The hold of 2 uses up two frames; the third starts the exit, which has not been lost in the
// meantime.
TEST_F(WorldFrameTest, AnExitHoldKeepsTheExitUntilItRunsOut) {
  ExitUnderLeader(0x062);
  Frame();
  state.exitAllowed = 1;
  state.exitHold = 2;
  Frame();
  Frame();
  EXPECT_EQ(state.entryCountdown, 0);
  Frame();
  EXPECT_EQ(state.entryCountdown, 18);
}

TEST_F(WorldFrameTest, TheIntroPansItsFramesThenWakesInTheFirstLocation) {
  // The pan length is a global shared with other tests, so it is shortened here and put back at
  // the end. The checks in between are EXPECTs: an ASSERT would leave the test early and skip the
  // restoring.
  const int32_t pan = NG_PAN_FRAMES;
  NG_PAN_FRAMES = 5;
  QvWorldFrameEntered(&state, 1, 0);
  io.headless = 1;
  // The flags are marked as held in the run words, so the test can follow byte 3 from worldFlags
  // into the queued load.
  words->worldHoldsFlags = 1;
  words->worldFlags[3] = 0x77;
  testing::internal::CaptureStdout();
  // With a length of 5, four frames must queue nothing and the fifth queues the load.
  for (int f = 0; f < 4; f++) Frame();
  EXPECT_EQ(words->pending.kind, 0);
  EXPECT_EQ(QvWorldRestored(), 1);
  EXPECT_EQ(Rd(0x027C), 0);  // the restored flag keeps the walk off
  Frame();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(words->pending.kind, 1);
  EXPECT_EQ(words->pending.location, 271);
  // One sixteenth of a pixel above 512, the same bottom edge of a tile as in the entry test: (256
  // x 31 + 255) / 16.
  EXPECT_DOUBLE_EQ(words->pending.arrivalY, 511.9375);
  EXPECT_EQ(words->pending.flags[3], 0x77);
  EXPECT_EQ(transition, 1);
  EXPECT_EQ(state.intro, 0);
  EXPECT_NE(out.find("ngintro: pan complete (5 f) -> loc 271 (wake-up intro)"), std::string::npos) << out;
  NG_PAN_FRAMES = pan;
  // The restored flag is global too; left set, it would keep the walk off in code that runs later
  // without resetting it.
  QvWorldRestoredSet(0);
}

// A headless run's last frame says the placard, its changes, where the
// world and the leader stand and the leader's logged poses, in that order.
TEST_F(WorldFrameTest, TheHeadlessEndSaysThePlacardTheWorldAndTheLeadersPoses) {
  io.headless = 1;
  // Frames count from 0, so the third one, number 2, is the last, and the report says f2.
  io.stopFrame = 3;
  world->worldId = 2;
  world->walk.x = world->walk.targetX = 40;
  world->walk.y = world->walk.targetY = 24;
  world->poseLog.count = 2;
  world->poseLog.renderCounts[0] = 5;
  world->poseLog.poses[0] = 0x1A2B;
  world->poseLog.renderCounts[1] = 9;
  world->poseLog.poses[1] = 0x3C4D;
  testing::internal::CaptureStdout();
  for (int f = 0; f < 3; f++) Frame();
  const std::string out = testing::internal::GetCapturedStdout();
  char want[512];
  // Built after the run because the picture's hash is known only then. The comparison covers the
  // whole output, so the first two frames must print nothing.
  snprintf(want, sizeof want,
           "selftest-ow-placard: era=$FF x=0 w=0 px=0\n"
           "selftest-ow-placard-gate: start=hide flips: none\n"
           "selftest-ow: world 2 cam(0,0) mover(40,24) f2 cgadsub=00 fnv32=%08X menu=0 $027C=01\n"
           "selftest-ow-anim: lead block 0D70, visible pose flips: f5=1A2B f9=3C4D\n",
           unsigned(state.hash));
  EXPECT_EQ(out, want);
}

TEST_F(WorldFrameTest, PlacardIndexFindsTheAddressAmongTheEntries) {
  // The table is shared by the whole program, so its 400 bytes are saved and put back. Clearing
  // them first leaves the two planted addresses as the only entries that can match.
  std::vector<uint8_t> saved(qvOwAnimC3, qvOwAnimC3 + 400);
  memset(qvOwAnimC3, 0, 400);
  qvOwAnimC3[2 * 119] = 0x34;
  qvOwAnimC3[2 * 119 + 1] = 0x12;
  qvOwAnimC3[2 * 170] = 0x78;
  qvOwAnimC3[2 * 170 + 1] = 0x56;
  EXPECT_EQ(QvWorldPlacardIndex(0x1234, 117, 123), 119);
  // The same address is not found once the search starts behind its entry, which shows that the
  // lower bound counts.
  EXPECT_EQ(QvWorldPlacardIndex(0x1234, 120, 123), -1);
  EXPECT_EQ(QvWorldPlacardIndex(0x5678, 0, 200), -1);  // beyond entry 165
  std::copy(saved.begin(), saved.end(), qvOwAnimC3);
}

TEST_F(WorldFrameTest, LeavingTheWorldPostsTwoCommandsAndLeavesNoCostWithoutAHost) {
  EXPECT_EQ(QvWorldSoundStartPosts(w), 0);
  // Both posts go through the same mailbox, so the first command has been overwritten by now and
  // only the second can be checked.
  EXPECT_EQ(Rd(0x1E00), 0x83);  // the second post's command stands in the mailbox
  EXPECT_EQ(Rd(0x1E01), 0);
  EXPECT_EQ(Rd(0x1E02), 0xFF);
  // Starts at 1 to show that the call writes 0 even when it has nothing to report.
  int32_t posted = 1;
  EXPECT_EQ(QvWorldSoundStartTake(&posted), 0);
  EXPECT_EQ(posted, 0);
  EXPECT_EQ(QvWorldSoundStartPosts(nullptr), 0);
}

TEST_F(WorldFrameTest, TheDumpWritesTheFramesOfItsRange) {
  QvTestDir dir;
  const std::string base = dir.File("ow");
  QvTestEnv path{"QV_OWDUMP", base.c_str()};
  QvTestEnv at{"QV_OWDUMP_AT", "1-2"};
  // SetUp has already reset the frame state, but before the two variables were set; resetting
  // again afterwards keeps the dump's settings from being carried over from then.
  QvWorldFrameTestReset();
  std::vector<uint8_t> vram(kQvWorldVramSize, 0x3C);
  world->vram = vram.data();
  QvWramWrite8(w, 0x7F8000, 0xAB);
  // The last word of the second of two 2048-word images, which makes it the last of the 4096
  // tilemap words and exposes a dump that is cut short.
  world->stream.image[1][2047] = 0xBEEF;
  world->camera.bg3y = -2;
  testing::internal::CaptureStdout();
  // Runs frames 0 to 3, one more on either side of the range; both ends of 1-2 are included.
  for (int f = 0; f < 4; f++) Frame();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("owdump: f1 -> " + base + "_f1 (tilemap words 4096)"), std::string::npos) << out;
  EXPECT_NE(out.find("owdump: f2 -> " + base + "_f2"), std::string::npos) << out;
  EXPECT_EQ(out.find("owdump: f3"), std::string::npos) << out;
  const std::vector<uint8_t> bytes = QvTestReadFile(base + "_f2");
  // The parts follow each other: 128 KB work RAM, 64 KB video RAM, 8192 bytes of tilemap words and
  // 12 bytes that end with bg3y. Address $7F8000 is therefore offset $18000, and -2 appears as $FE
  // in the byte before last.
  ASSERT_EQ(bytes.size(), size_t(131072 + 65536 + 8192 + 12));
  EXPECT_EQ(bytes[0x18000], 0xAB);
  EXPECT_EQ(bytes[131072], 0x3C);
  EXPECT_EQ(bytes[131072 + 65536 + 8190], 0xEF);
  EXPECT_EQ(bytes[131072 + 65536 + 8191], 0xBE);
  EXPECT_EQ(bytes[bytes.size() - 2], 0xFE);
  EXPECT_TRUE(QvTestReadFile(base + "_f0").empty());
  // The video RAM is a local vector, so the world must not keep pointing at it once the test
  // returns.
  world->vram = nullptr;
}

// With no brightness bytes to read, the level is the full 15 and the blue 30 appears unscaled. The
// tick stays 0: the frame draws but the world does not advance.
TEST_F(WorldFrameTest, WithoutAWorkRamTheFrameDrawsAtFullBrightness) {
  world->wram = nullptr;
  QvWorldFrame(&io, world.get(), frame.data(), nullptr);
  EXPECT_EQ(io.level, 15);
  EXPECT_EQ(frame[2], 30);
  EXPECT_EQ(state.worldTick, 0);
}

}  // namespace
