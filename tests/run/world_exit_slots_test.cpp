#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "data/asset_container.h"
#include "field/exit_commit.h"
#include "field/wram.h"
#include "field/pad_word.h"
#include "run/scripted_input.h"
#include "run/transition.h"
#include "run/world_exit_slots.h"
#include "run/world_frame.h"
#include "support/container_writer.h"
#include "support/temp_files.h"
#include "support/transition_run.h"
#include "support/world_blob_writer.h"
#include "world/world.h"

namespace {

// The standard location's run with a container of one world blob (world 1).
struct WorldExitRun : ::testing::Test {
  std::unique_ptr<QvTestTransitionRun> t;
  QvAssetContainer worlds{};
  QvRun* run = nullptr;
  void SetUp() override {
    t = QvTestTransitionRunOpen();
    run = t->run.get();
    QvTestWorldBlob b;
    b.id = 1;
    b.exits = {{0x81, 0x02, 0x00, 0x21, 0x00, 0x03, 0x04}};
    // Open ground everywhere (no terrain bit stops the walk) and no objects
    // in the blob's table.
    b.attrs = {0};
    b.objects = {0};
    QvTestContainer tc;
    QvTestContainerAdd(tc, kQvWorldBlobKind, 1, QvTestWorldBlobBytes(b));
    const std::vector<uint8_t> bytes = QvTestContainerBytes(tc);
    uint8_t* image = static_cast<uint8_t*>(malloc(bytes.size()));
    memcpy(image, bytes.data(), bytes.size());
    ASSERT_EQ(QvAssetAdopt(&worlds, image, int32_t(bytes.size())), 1);
    run->assets = &worlds;
    QvWorldEntryTestReset();
    QvFieldExitTestReset();
    QvRunWorldExitSlotsInstall(run);
  }
  // A snapshot start (the blob's objects stand) through the exit at tile
  // (tileX, 40) onto world 1, its load run to the end; the picture at full
  // brightness and no transition left. 1 when the run stands on the world.
  int EnterWorldAt(int32_t tileX) {
    QvWorldEntryTestReset();
    if (QvFieldExitCommit(run, 0x1F1, tileX, 40, 0, 0) != 1) return 0;
    run->loadRequest = 1;
    run->transition = 1;
    run->brightness = 1;
    for (int i = 0; i < 64 && !run->overworld; i++) QvTestTransitionFrames(*t, 1);
    run->transition = 0;
    run->brightness = 15;
    return run->overworld == 1;
  }
  void TearDown() override {
    QvWorldFree(&run->world);
    QvFieldExitHooksSet(nullptr);
    QvAssetClose(&worlds);
    QvWorldEntryTestReset();
  }
};

// An exit to $1F1 builds world 1 into the run's record and queues the world
// load at the exit tile; the load then enters it there, the camera wrapped.
TEST_F(WorldExitRun, AnExitOntoTheWorldBuildsAndEntersTheRunsWorld) {
  ASSERT_EQ(QvFieldExitCommit(run, 0x1F1, 5, 40, 0, 0), 1);
  EXPECT_EQ(run->world.loaded, 1u);
  EXPECT_EQ(run->world.worldId, 1);
  EXPECT_EQ(run->trans.worldBuilt, 1);
  EXPECT_EQ(run->pending.kind, 2);
  EXPECT_EQ(run->pending.worldX, 40);
  EXPECT_EQ(run->pending.worldY, 320);
  EXPECT_EQ(QvWramRead8(QvWramGet(), 0x7E1B38), 1);  // the blob's exit count

  run->loadRequest = 1;
  run->transition = 1;
  run->brightness = 1;
  QvTestTransitionFrames(*t, 1);
  EXPECT_EQ(run->overworld, 1);
  EXPECT_EQ(run->world.walk.x, 40);
  EXPECT_EQ(run->world.walk.y, 320);
  EXPECT_EQ(run->world.camera.bg1x, 40 + 1408);
  EXPECT_EQ(run->world.camera.bg1y, 320 - 112);
  // A seeded start: slot 4 runs the loader script.
  EXPECT_EQ(QvWramRead16(QvWramGet(), kQvWorldSlotBase + 4 * 64), 0x0F63);
}

// The exit at the map's left edge enters the world at x 0 (a snapshot start,
// so the blob's objects stand and the frame walks the leader itself). The
// first world frame hands the leader to the player ($027C = 1); a walk
// script holding left from the next one steps the leader a pixel a frame
// over the wrap, and its 8th frame arrives at 1,528.
TEST_F(WorldExitRun, AScriptedLeftWalkOverTheLoadedWorldWrapsToTheFarEdgeInEightFrames) {
  QvTestEnv snapshot("QV_OWSNAP", "1");
  ASSERT_EQ(EnterWorldAt(0), 1);
  ASSERT_EQ(run->world.walk.x, 0);
  ASSERT_EQ(run->world.walk.y, 320);

  // Nothing held until the frame after the world is first shown, then left.
  const std::string walk = "H0:" + std::to_string(run->frame + 1) + ",l:8";
  run->cl.walkScript = walk.c_str();
  QvScriptedInputTestReset();
  std::vector<int32_t> xs;
  for (int f = 0; f < 10; f++) {
    QvFrameLoop& loop = t->loop;
    loop.walkDx = loop.walkDy = 0;
    QvRunScriptedInput(run, &loop);
    loop.pad = QvFieldPadWord(1, loop.walkDx, loop.walkDy, 0, 0, 0, 0, int64_t(run->frame));
    QvRunWorldFrame(run, &loop);
    xs.push_back(run->world.walk.x);
  }
  run->cl.walkScript = nullptr;
  EXPECT_EQ(xs[0], 0);
  EXPECT_EQ(QvWramRead8(QvWramGet(), 0x7E027C), 1);
  EXPECT_EQ(xs[1], 1535);  // the first step wraps
  for (int f = 2; f < 8; f++) EXPECT_EQ(xs[size_t(f)], 1536 - f) << "frame " << f;
  EXPECT_EQ(xs[8], 1528);
  EXPECT_EQ(xs[9], 1528);  // the script ran out: the leader stands
  EXPECT_EQ(run->world.walk.y, 320);
  EXPECT_EQ(QvWramRead16(QvWramGet(), 0x7E0283), 1528);  // the lead's position for the world's objects
}

// Without a script the pad's arrows walk the leader: the pad word is in the
// host's layout (left bit 6), as the frame reads it.
TEST_F(WorldExitRun, ThePadsLeftArrowWalksTheLoadedWorldsLeader) {
  QvTestEnv snapshot("QV_OWSNAP", "1");
  ASSERT_EQ(EnterWorldAt(20), 1);
  QvRunWorldFrame(run, &t->loop);  // the leader comes under control
  t->loop.pad = kQvPadLeft;
  for (int f = 0; f < 8; f++) QvRunWorldFrame(run, &t->loop);
  EXPECT_EQ(run->world.walk.x, 160 - 8);
  t->loop.pad = kQvPadDown;
  for (int f = 0; f < 8; f++) QvRunWorldFrame(run, &t->loop);
  EXPECT_EQ(run->world.walk.y, 320 + 8);
}

TEST_F(WorldExitRun, AnExitToAWorldWithoutItsBlobCommitsNothing) {
  run->pending.kind = 0;
  EXPECT_EQ(QvFieldExitCommit(run, 0x1F3, 5, 40, 0, 0), 0);
  EXPECT_EQ(run->world.loaded, 0u);
  EXPECT_EQ(run->trans.worldBuilt, 0);
  EXPECT_EQ(run->pending.kind, 0);
}

}  // namespace
