/*
 * Enters a world from a saved image of work RAM and checks where the run then stands. The fixture
 * builds a container holding only world 2 and a patterned RAM image with a few known words written
 * over it. One test enters world 2 and expects position, camera, palette and RAM to come from the
 * image; the other asks for an absent world and expects no change.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "base/le.h"
#include "data/asset_container.h"
#include "field/wram.h"
#include "run/run_record.h"
#include "run/world_capture_entry.h"
#include "support/container_writer.h"
#include "support/world_blob_writer.h"
#include "world/world.h"

namespace {

struct WorldCapture : ::testing::Test {
  std::unique_ptr<QvRun> run{new QvRun{}};
  QvAssetContainer c{};
  std::vector<uint8_t> kept = std::vector<uint8_t>(kQvWramSize, 0);
  void SetUp() override {
    QvWorldEntryTestReset();
    QvWramInit(QvWramGet());
    QvTestWorldBlob b;
    b.id = 2;
    QvTestContainer tc;
    QvTestContainerAdd(tc, kQvWorldBlobKind, 2, QvTestWorldBlobBytes(b));
    const std::vector<uint8_t> bytes = QvTestContainerBytes(tc);
    uint8_t* image = static_cast<uint8_t*>(malloc(bytes.size()));
    memcpy(image, bytes.data(), bytes.size());
    ASSERT_EQ(QvAssetAdopt(&c, image, int32_t(bytes.size())), 1);
    run->assets = &c;
    // The capture: the leader at (320, 528), the layers' scroll words, a
    // colour and an object that the blob does not hold.
    for (size_t i = 0; i < kept.size(); i++) kept[i] = uint8_t(i * 13 + 5);
    QvPutLe16(&kept[0x0283], 320);
    QvPutLe16(&kept[0x0285], 528);
    // The two layers get different words, so a camera that took the second layer's 0x0456 and
    // 0x0067 would show.
    QvPutLe16(&kept[0x0020], 0x0123);
    QvPutLe16(&kept[0x0022], 0x0456);
    QvPutLe16(&kept[0x0026], 0x0045);
    QvPutLe16(&kept[0x0028], 0x0067);
    QvPutLe16(&kept[0x18C00], 0x7C1F);
    for (uint32_t s = 0; s < 64; s++) QvPutLe16(&kept[0x0B30 + 64 * s], 0);  // no drift or wave objects
  }
  void TearDown() override {
    QvWorldFree(&run->world);
    QvAssetClose(&c);
    QvWorldEntryTestReset();
  }
};

TEST_F(WorldCapture, EntersAtTheCapturesOwnPositionAndKeepsItsWorkRam) {
  int32_t x = -1, y = -1, cx = -1, cy = -1;
  ASSERT_EQ(QvRunWorldCaptureEnter(run.get(), 2, kept.data(), &x, &y, &cx, &cy), 1);
  EXPECT_EQ(x, 320);
  EXPECT_EQ(y, 528);
  EXPECT_EQ(cx, 0x0123);
  EXPECT_EQ(cy, 0x0045);
  const QvWorld& wd = run->world;
  EXPECT_EQ(wd.loaded, 1u);
  EXPECT_EQ(wd.walk.x, 320);
  EXPECT_EQ(wd.walk.targetY, 528);
  // Both layers follow the work RAM's first layer, as the capture's entry does.
  EXPECT_EQ(wd.camera.bg2x, 0x0123);
  EXPECT_EQ(wd.camera.bg2y, 0x0045);
  EXPECT_EQ(wd.palette[0], 0x7C1F);
  // 0x7C1F has red 31, green 0 and blue 31 in its five-bit fields, which widen to FF, 00, FF.
  EXPECT_EQ(wd.paletteRgb[0], 0xFF);
  EXPECT_EQ(wd.paletteRgb[1], 0x00);
  EXPECT_EQ(wd.paletteRgb[2], 0xFF);
  EXPECT_EQ(memcmp(QvWramBytes(QvWramGet()), kept.data(), kept.size()), 0);
  // The marker is down again: a later entry is a fresh one.
  EXPECT_EQ(QvWorldCaptureEntry(), 0);
}

TEST_F(WorldCapture, AWorldWithoutItsBlobEntersNothing) {
  int32_t x = -1, y = -1, cx = -1, cy = -1;
  // The image holds 0x40 here, the low byte of 320, so 0x99 survives only if the failed entry
  // copies nothing.
  QvWramWrite8(QvWramGet(), 0x7E0283, 0x99);
  EXPECT_EQ(QvRunWorldCaptureEnter(run.get(), 5, kept.data(), &x, &y, &cx, &cy), 0);
  EXPECT_EQ(x, -1);
  EXPECT_EQ(run->world.loaded, 0u);
  EXPECT_EQ(QvWramRead8(QvWramGet(), 0x7E0283), 0x99);
}

}  // namespace
