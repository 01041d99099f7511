#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "data/asset_container.h"
#include "field/exit_commit.h"
#include "field/wram.h"
#include "run/transition.h"
#include "run/world_exit_slots.h"
#include "support/container_writer.h"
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

TEST_F(WorldExitRun, AnExitToAWorldWithoutItsBlobCommitsNothing) {
  run->pending.kind = 0;
  EXPECT_EQ(QvFieldExitCommit(run, 0x1F3, 5, 40, 0, 0), 0);
  EXPECT_EQ(run->world.loaded, 0u);
  EXPECT_EQ(run->trans.worldBuilt, 0);
  EXPECT_EQ(run->pending.kind, 0);
}

}  // namespace
