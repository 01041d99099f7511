#include "field/tile_probes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "field/field_scene.h"
#include "field/field_state.h"
#include "field/wram.h"
#include "support/synthetic_location.h"

namespace {

uint8_t* Plane(int n, uint8_t v) {
  uint8_t* p = static_cast<uint8_t*>(malloc(size_t(n)));
  memset(p, v, size_t(n));
  return p;
}

TEST(TileProbeMap, ForgetsTheMapOfAFreedRecordButNotAnother) {
  QvFieldScene a{}, b{};
  for (QvFieldScene* r : {&a, &b}) {
    r->collisionWidth = r->collisionHeight = 4;
    r->collision = Plane(16, 0);
    r->collisionB = Plane(16, 0);
  }
  // Probe cell (0, 0) of the map, whatever an earlier test left.
  QvFieldTileProbeWramSet(nullptr);
  QvWramWrite8(QvWramGet(), 0x7E1D67, 0);
  QvWramWrite8(QvWramGet(), 0x7E1D69, 0);
  QvFieldTileProbeMapSet(&a);
  EXPECT_EQ(QvFieldTileProbe(nullptr, nullptr, nullptr), 0);
  QvFieldSceneFree(&b);  // another record: the probe keeps its map
  EXPECT_EQ(QvFieldTileProbe(nullptr, nullptr, nullptr), 0);
  QvFieldSceneFree(&a);
  EXPECT_EQ(QvFieldTileProbe(nullptr, nullptr, nullptr), 1);
}

TEST(TileProbeMap, DropsTheWorkRamOfAFreedRecordsState) {
  // A state made without an image owns its own, which goes with the record.
  QvFieldScene a{}, b{};
  const std::vector<uint8_t> script = QvTestFieldLocationBusyScript(1);
  a.state = QvFieldStateCreate(nullptr, script.data(), int32_t(script.size()), nullptr);
  ASSERT_NE(a.state, nullptr);
  ASSERT_EQ(a.state->ownsWram, 1u);
  a.collisionWidth = a.collisionHeight = 4;
  a.collision = Plane(16, 0);
  a.collisionB = Plane(16, 0);
  QvFieldTileProbeMapSet(&a);
  QvFieldTileProbeWramSet(a.state->wram);
  QvFieldSceneFree(&a);

  b.collisionWidth = b.collisionHeight = 4;
  b.collision = Plane(16, 3);
  b.collisionB = Plane(16, 0);
  QvFieldTileProbeMapSet(&b);
  QvWramWrite8(QvWramGet(), 0x7E1D67, 0);
  QvWramWrite8(QvWramGet(), 0x7E1D69, 0);
  uint8_t p1 = 0;
  EXPECT_EQ(QvFieldTileProbe(&p1, nullptr, nullptr), 0);
  EXPECT_EQ(p1, 3 << 2);  // from the map, not from the freed image
  QvFieldTileProbeMapSet(nullptr);
  QvFieldSceneFree(&b);
}

}  // namespace
