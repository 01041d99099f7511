#include "field/tile_probes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "field/field_scene.h"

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
  QvFieldTileProbeMapSet(&a);
  EXPECT_EQ(QvFieldTileProbe(nullptr, nullptr, nullptr), 0);
  QvFieldSceneFree(&b);  // another record: the probe keeps its map
  EXPECT_EQ(QvFieldTileProbe(nullptr, nullptr, nullptr), 0);
  QvFieldSceneFree(&a);
  EXPECT_EQ(QvFieldTileProbe(nullptr, nullptr, nullptr), 1);
}

}  // namespace
