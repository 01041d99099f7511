// The ring update, byte for byte, over random console tilemaps: layers of
// the console's sizes and of others, tall layers, the console wrap and the
// layer offsets, the cell cache of changed cells, BG2's line tables, video-
// memory characters fully and partly written, words outside the marked map
// area, every margin and extent, scrolls and cameras far out, and updates
// repeated over the same inputs. Each case hashes, after each update, its
// result, the three blocks, the origin and the masks of the active layers.
// The hashes were taken from the cell-by-cell update; any faster path must
// give the same bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/hash.h"
#include "render/ring_layers.h"
#include "render/scene.h"
#include "render/scene_map_edits.h"
#include "support/golden_cases.h"
#include "support/synthetic_scene.h"

namespace {

enum : uint32_t {
  kWrap = 1,     // the console wrap on BG2 and BG3, with layer offsets
  kCache = 2,    // cached looks of changed cells
  kLines = 4,    // BG2's line tables
  kBases = 8,    // tilemap bases away from the usual ones
  kFar = 16,     // scrolls and cameras far out
};

struct RingCase {
  const char* name;
  uint32_t seed;
  int32_t width, height;  // of every layer, in cells
  uint32_t flags;
  uint64_t hash;
};

std::string RingCaseName(const ::testing::TestParamInfo<RingCase>& info) { return info.param.name; }

// A console tilemap entry: BG1/BG2 scene tile t is character t + 256.
uint16_t Entry(int character, int palette, int flags) {
  return uint16_t(character | (palette << 10) | ((flags & 4) << 11) | ((flags & 1) << 14) | ((flags & 2) << 14));
}

// One draw a statement throughout: the order of the draws must not hang on
// the order in which a compiler evaluates arguments.
uint16_t RandomEntry(QvTestLcg& r) {
  const int32_t kind = r.In(0, 9);
  if (kind < 5) return Entry(257, 0, 0);  // record 1's look
  if (kind == 9) return uint16_t(r.Next());
  // A scene tile, or a video-memory character.
  const int32_t character = kind < 7 ? 256 + r.In(0, 6) : r.In(0, 20);
  const int32_t palette = r.In(0, 7);
  const int32_t flags = r.In(0, 7);
  return Entry(character, palette, flags);
}

uint64_t Hash(uint64_t h, const QvScene* s) {
  for (int i = 0; i < 3; i++) {
    h = QvFnv1a64(h, reinterpret_cast<const uint8_t*>(&s->ring[i]), sizeof s->ring[i]);
    if (s->ring[i].active > 0 && s->ringMask[i])
      h = QvFnv1a64(h, s->ringMask[i], size_t(s->ringMaskWidth) * size_t(s->ringMaskHeight));
  }
  h = QvTestHash32(h, s->ringOriginX);
  h = QvTestHash32(h, s->ringOriginY);
  h = QvTestHash32(h, s->ringMaskWidth);
  return QvTestHash32(h, s->ringMaskHeight);
}

class RingUpdateGolden : public ::testing::TestWithParam<RingCase> {};

TEST_P(RingUpdateGolden, RandomTilemapsGiveTheRecordedBytes) {
  const RingCase& c = GetParam();
  QvTestLcg r{c.seed};
  QvTestSceneDesc d = QvTestSceneStandard();
  const uint16_t others[] = {2, 3, 4, 5, 6, 7, 511};
  for (int layer = 0; layer < 3; layer++) {
    d.width[layer] = c.width;
    d.height[layer] = c.height;
    d.cells[layer].assign(size_t(c.width) * size_t(c.height), 511);
    for (int y = 0; y < c.height; y++)
      for (int x = 0; x < c.width; x++)
        QvTestSceneCell(d, layer, x, y, layer < 2 && r.In(0, 9) < 6 ? 1 : others[r.In(0, 6)] % (layer < 2 ? 512 : 3));
  }
  d.priority.assign(size_t(c.width) * size_t(c.height), 0);
  QvTestScenePtr s(QvTestSceneMake(d));
  ASSERT_NE(s, nullptr);
  if (c.flags & kWrap) {
    int32_t o[4];
    for (int32_t& v : o) v = r.In(-40, 40);
    QvSceneSetLayerOffsets(s.get(), o[0], o[1], o[2], o[3], 6);
  }
  if (c.flags & kCache) {
    for (int layer = 0; layer < 3; layer++) {
      const int32_t x0 = r.In(0, c.width / 2);
      const int32_t y0 = r.In(0, c.height / 2);
      const int32_t x1 = r.In(c.width / 2, c.width);
      const int32_t y1 = r.In(c.height / 2, c.height);
      QvSceneCellCacheFill(s.get(), layer, x0, y0, x1, y1, nullptr, 0, 0);
      // The cells change under the cached looks.
      QvSceneRegionCopy(s.get(), 0, 0, c.width / 2, c.height / 2, c.width / 3, c.height / 3, 1 << layer);
    }
  }
  if (c.flags & kLines) {
    int16_t xs[kQvSceneScreenLines], ys[kQvSceneScreenLines];
    for (int i = 0; i < kQvSceneScreenLines; i++) {
      xs[i] = int16_t(r.In(-300, 300));
      ys[i] = int16_t(r.In(-40, 40));
    }
    const int32_t one_screen = r.In(0, 1);
    QvSceneSetBg2Lines(s.get(), xs, ys, one_screen);
  }

  std::vector<uint16_t> vram(0x8000, 0);
  std::vector<uint8_t> marks(0x1800, 0), tile_marks(0x1000, 0);
  for (size_t i = 0; i < marks.size(); i++) {
    vram[0x6000 + i] = RandomEntry(r);
    marks[i] = r.In(0, 9) < 8 ? 1 : 0;
  }
  for (int ch = 0; ch < 24; ch++) {
    for (int w = 0; w < 16; w++) vram[size_t(0x1000 + 16 * ch + w)] = uint16_t(r.In(0, 3) == 0 ? 0 : r.Next());
    const bool full = r.In(0, 4) != 0;
    for (int w = 0; w < 16; w++) tile_marks[size_t(16 * ch + w)] = full || w != 7 ? 1 : 0;
  }
  int32_t bases[3] = {0x6000, 0x6800, 0x7000};
  if (c.flags & kBases)
    for (int32_t& b : bases) b = r.In(0x5800, 0x7800);
  const int32_t far = c.flags & kFar ? 1000000000 : 600;  // the draws' span must fit an int
  int32_t scrolls[6];
  for (int32_t& v : scrolls) v = r.In(-far, far);
  int32_t camera_x = r.In(-far, far);
  int32_t camera_y = r.In(-far, far);
  int32_t margin = r.In(-1, 20);
  int32_t left = r.In(-1, 20);
  int32_t right = r.In(-1, 20);

  uint64_t h = kQvFnvBasis;
  for (int update = 0; update < 12; update++) {
    // Half the updates repeat the last inputs: the still frames.
    switch (update % 4) {
      case 1:
        camera_x += r.In(-9, 9);
        camera_y += r.In(-9, 9);
        {
          const int32_t which = r.In(0, 5);
          scrolls[which] += r.In(-9, 9);
        }
        break;
      case 3:
        for (int n = 0; n < 40; n++) {
          const size_t at = size_t(r.In(0, 0x17FF));
          vram[0x6000 + at] = RandomEntry(r);
          marks[at] = 1;
        }
        if (update == 7) {
          margin = r.In(-1, 20);
          left = r.In(-1, 20);
          right = r.In(-1, 20);
        }
        break;
      default:
        break;
    }
    const int on = update != 10 || r.In(0, 1);
    const int changed = QvSceneRingUpdate(s.get(), vram.data(), marks.data(), tile_marks.data(), bases, scrolls,
                                          camera_x, camera_y, on, margin, left, right);
    h = QvTestHash32(h, changed);
    h = Hash(h, s.get());
  }
  EXPECT_EQ(h, c.hash) << std::hex << " 0x" << h;
}

const RingCase kCases[] = {
    {"Screen16x14", 1, 16, 14, 0, 0x9aa366587f27d01dULL},
    {"Tall16x32", 2, 16, 32, kWrap, 0xb21a43783a7bfb87ULL},
    {"Wide32x16", 3, 32, 16, kWrap | kCache, 0x4750b6953f78473aULL},
    {"Square16", 4, 16, 16, kWrap | kBases, 0xd3a88d1387ee42d6ULL},
    {"Small10x8", 5, 10, 8, kCache, 0xa097ed67242e4087ULL},
    {"Large64x40", 6, 64, 40, kCache | kBases, 0x54eea0e00d1a509cULL},
    {"Lines32x28", 7, 32, 28, kLines, 0x47b9852e984bc457ULL},
    {"Far20x12", 8, 20, 12, kFar | kWrap, 0x486855164eb04042ULL},
    {"Everything16x30", 9, 16, 30, 0x1F, 0xe7bb1e37cc571a3aULL},
    {"Everything48x24", 10, 48, 24, 0x1F, 0x77cadeb469ed7e4eULL},
};

INSTANTIATE_TEST_SUITE_P(Cases, RingUpdateGolden, ::testing::ValuesIn(kCases), RingCaseName);

}  // namespace
