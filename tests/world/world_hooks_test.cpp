// The leader-walk hook over a world record built by hand: control, the
// action press over an exit, the menu and map requests, the camera restarts
// and what the walk mirrors into the work RAM; the slots' setters; the pass
// post without an audio host.
#include "world/world_hooks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "base/note.h"
#include "field/wram.h"
#include "world/world.h"
#include "world/world_services.h"

namespace {

// Each case gets a zeroed world and work RAM, with the leader standing still at (200, 304) in
// walking mode. The context points at the fixture's two restart flags, so a case can see whether
// the hook took a request.
struct WorldHooks : testing::Test {
  std::unique_ptr<QvWorld> world = std::make_unique<QvWorld>();
  std::unique_ptr<QvWram> wram = std::make_unique<QvWram>();
  QvWram* w = wram.get();
  QvWorldHookContext c{};
  int32_t restart = 0, restartLeader = 0;
  std::string notes;

  void SetUp() override {
    // Some cases call SetUp again between their parts, so whatever an earlier part left has to be
    // wiped here.
    memset(static_cast<void*>(world.get()), 0, sizeof(QvWorld));
    memset(w, 0, sizeof *w);
    world->wram = w;
    world->walk.state = 1;
    world->walk.x = world->walk.targetX = 200;
    world->walk.y = world->walk.targetY = 304;
    // The value is a record's byte offset, so the 0 left by the memset would name the first exit;
    // -1 stands for none.
    world->exitUnderLeader = -1;
    world->stream.tileX[0] = 11;
    world->stream.tileY[1] = 22;
    c = QvWorldHookContext{};
    restart = restartLeader = 0;
    c.world = world.get();
    c.restart = &restart;
    c.restartLeader = &restartLeader;
    c.entryAllowed = 1;
    Wr(0x027C, 1);
    Wr16(0x0B30, kQvWorldClassLeader);
    QvWorldHooksReset();
    QvNoteSinkSet([](void* user, const char* text) { *static_cast<std::string*>(user) += text; }, &notes);
  }
  // The sink was given the address of notes, which dies with the fixture.
  void TearDown() override { QvNoteSinkSet(nullptr, nullptr); }
  uint8_t Rd(uint32_t a) const { return QvWramRead8(w, 0x7E0000 | a); }
  uint16_t Rd16(uint32_t a) const { return QvWramRead16(w, 0x7E0000 | a); }
  void Wr(uint32_t a, uint32_t v) { QvWramWrite8(w, 0x7E0000 | a, v); }
  void Wr16(uint32_t a, uint32_t v) { QvWramWrite16(w, 0x7E0000 | a, v); }
  // An exit record at offset 7 to location `location`.
  void Exit(uint16_t location) {
    // The tile bytes match the leader's pixels, 200 / 16 = 12 and 304 / 16 = 19. The location
    // follows low byte first: 0x1F2 is stored as 0xF2, 0x01.
    const uint8_t rec[7] = {0x80 | 12, 19, 0, uint8_t(location), uint8_t(location >> 8), 5, 6};
    memcpy(w->bytes + 0x7E00 + 7, rec, 7);
    world->exitUnderLeader = 7;
  }
};

TEST_F(WorldHooks, WalkStepsAndMirrorsThePositionAndTiles) {
  c.right = 1;
  QvWorldHookLeader(&c);
  EXPECT_EQ(c.leaderControl, 1);
  EXPECT_EQ(world->walk.x, 201);
  EXPECT_EQ(world->walk.state, 2);
  EXPECT_EQ(Rd16(0x0B30 + 20), 201);
  EXPECT_EQ(Rd(0x0B30 + 2), 2);
  EXPECT_EQ(Rd16(0x0283), 201);
  EXPECT_EQ(Rd16(0x0285), 304);
  // Tiles here are 8 pixels wide: 201 / 8 = 25 and 304 / 8 = 38, rounded down.
  EXPECT_EQ(Rd(0x0102), 25);
  EXPECT_EQ(Rd(0x0103), 38);
  EXPECT_EQ(Rd16(0x00E3), 11);
  EXPECT_EQ(Rd16(0x00E9), 22);
  EXPECT_EQ(world->camera.stepDx, 1);
  EXPECT_EQ(world->lastWalkState, 2);
}

TEST_F(WorldHooks, NoControlOutsideWalkingModeOrUnderAMenu) {
  // Each row breaks one condition for control and leaves the others as SetUp has them.
  struct Case {
    uint8_t mode;
    int32_t transition, menu, countdown;
  } cases[] = {{2, 0, 0, 0}, {1, 1, 0, 0}, {1, 0, 1, 0}, {1, 0, 0, 1}};
  for (const Case& k : cases) {
    SetUp();
    Wr(0x027C, k.mode);
    c.transition = k.transition;
    c.menu = k.menu;
    c.entryCountdown = k.countdown;
    c.left = 1;
    QvWorldHookLeader(&c);
    EXPECT_EQ(c.leaderControl, 0);
    EXPECT_EQ(world->walk.x, 200);
    EXPECT_EQ(world->walk.state, 1);
  }
}

TEST_F(WorldHooks, ActionOverAnExitLeavesForALocationButNotAnotherWorld) {
  Exit(0x045);
  Wr(0x00F8, 0x80);
  c.up = 1;
  QvWorldHookLeader(&c);
  EXPECT_EQ(c.exitLooked, 1);
  EXPECT_EQ(Rd(0x027C), 3);
  EXPECT_EQ(world->walk.state, 1);  // the press drops the direction

  // Location 0x1F2 counts as another world: the exit is looked up, yet the mode stays 1 and the
  // direction still starts a step.
  SetUp();
  Exit(0x1F2);
  Wr(0x00F8, 0x80);
  c.up = 1;
  QvWorldHookLeader(&c);
  EXPECT_EQ(c.exitLooked, 1);
  EXPECT_EQ(Rd(0x027C), 1);
  EXPECT_EQ(world->walk.state, 2);

  SetUp();  // an exit hold: looked for, not taken
  Exit(0x045);
  Wr(0x00F8, 0x80);
  c.entryAllowed = 0;
  QvWorldHookLeader(&c);
  EXPECT_EQ(c.exitLooked, 1);
  EXPECT_EQ(Rd(0x027C), 1);

  SetUp();  // the frame's own walk: the run's flag, $027C left alone
  Exit(0x045);
  Wr(0x00F8, 0x80);
  int32_t allowed = 0;
  // Called directly, the step reports the allowed exit through its second argument and touches
  // neither exitLooked nor the mode.
  QvWorldLeaderStep(&c, &allowed);
  EXPECT_EQ(allowed, 1);
  EXPECT_EQ(c.exitLooked, 0);
  EXPECT_EQ(Rd(0x027C), 1);
}

TEST_F(WorldHooks, MenuAndMapButtonsAskForTheirScreens) {
  // For bit 0x01 a story value of 73 is enough and 72 is not; 0x05 at 72 then falls to bit 0x04,
  // which works even at 0. Adding 0x40 to 0x01 cancels the request, even at 90.
  struct Case {
    uint8_t action, story;
    uint8_t mode;
  } cases[] = {{0x01, 73, 9}, {0x01, 72, 1}, {0x05, 72, 6}, {0x04, 0, 6}, {0x41, 90, 1}};
  for (const Case& k : cases) {
    SetUp();
    Wr(0x00F8, k.action);
    QvWramWrite8(w, 0x7F0000, k.story);
    c.down = 1;
    QvWorldHookLeader(&c);
    EXPECT_EQ(Rd(0x027C), k.mode) << int(k.action) << " " << int(k.story);
    EXPECT_EQ(world->walk.state, k.mode == 1 ? 2 : 1);
  }
}

TEST_F(WorldHooks, RestartsPutTheWalkAtTheLeadPosition) {
  Wr16(0x0283, 640);
  Wr16(0x0285, 480);
  // The walk is caught in the middle of a step, which the restart must abandon so that the leader
  // stands at the new place.
  world->walk.state = 2;
  world->walk.stepX = 1;
  restartLeader = 1;
  QvWorldHookLeader(&c);
  EXPECT_EQ(restartLeader, 0);
  EXPECT_EQ(world->walk.x, 640);
  EXPECT_EQ(world->walk.targetY, 480);
  EXPECT_EQ(world->walk.state, 1);
  EXPECT_EQ(Rd16(0x0B30 + 20), 640);
  EXPECT_EQ(Rd16(0x0B30 + 24), 480);
  c.hold = 1;
  restart = 1;
  QvWorldHookLeader(&c);
  EXPECT_EQ(restart, 1);  // a held frame does nothing
}

TEST_F(WorldHooks, SettersReplaceTheSlotsAndPassPostNeedsAHost) {
  const uint8_t rom[4] = {1, 2, 3, 4};
  QvWorldSetRom(rom, 4);
  int32_t len = 0;
  EXPECT_EQ(QvWorldRom(&len), rom);
  EXPECT_EQ(len, 4);
  // Without an image the length passed in is dropped, so a null pointer comes back with a length
  // of 0.
  QvWorldSetRom(nullptr, 4);
  EXPECT_EQ(QvWorldRom(&len), nullptr);
  EXPECT_EQ(len, 0);
  QvWorldSetFarHook(QvWorldFarIris);
  EXPECT_EQ(QvWorldFarHook(), &QvWorldFarIris);
  QvWorldSetPassHook(QvWorldHookPassPost);
  QvWorldSetInputHook(QvWorldHookLeader, &c);
  EXPECT_EQ(QvWorldHooksGet()->pass, &QvWorldHookPassPost);
  EXPECT_EQ(QvWorldHooksGet()->inputContext, &c);
  QvWorldSetInputHook(nullptr, nullptr);
  EXPECT_EQ(QvWorldHooksGet()->input, nullptr);
  EXPECT_EQ(QvWorldHookPassPost(w), 0);
  EXPECT_EQ(QvWorldHookPassPost(nullptr), 0);
}

}  // namespace
