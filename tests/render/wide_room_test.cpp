#include "render/wide_room.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "render/scene.h"

namespace {

// A scene made by hand: 768 tiles (none present unless set), 512 records
// whose quadrants all name absent tile 0, and the L1 and L2 maps given.
struct HandScene {
  QvScene* s;
  HandScene() {
    s = static_cast<QvScene*>(calloc(1, sizeof(QvScene)));
    s->tiles = static_cast<uint8_t*>(calloc(size_t(kQvSceneTiles) * 64, 1));
    s->tilePresent = static_cast<uint8_t*>(calloc(kQvSceneTiles, 1));
    s->records = static_cast<QvSceneRecord*>(calloc(kQvSceneRecords, sizeof(QvSceneRecord)));
  }
  ~HandScene() { QvSceneFree(s); }
  HandScene(const HandScene&) = delete;
  HandScene& operator=(const HandScene&) = delete;
  // Tile t: pixel (x, y) = f(x, y).
  template <typename F>
  void Tile(int t, F f) {
    for (int y = 0; y < 8; y++)
      for (int x = 0; x < 8; x++) s->tiles[t * 64 + y * 8 + x] = uint8_t(f(x, y));
    s->tilePresent[t] = 1;
  }
  void Record(int r, uint16_t tile, uint8_t base, uint8_t priority = 0) {
    for (QvSceneQuad& q : s->records[r].quad) q = {tile, base, 0, 0, priority};
  }
  void Map(int layer, int w, int h, std::vector<uint16_t> cells) {
    cells.resize(size_t(w * h), 511);
    free(s->map[layer]);
    s->map[layer] = static_cast<uint16_t*>(malloc(cells.size() * 2));
    memcpy(s->map[layer], cells.data(), cells.size() * 2);
    s->layerSize[layer] = {w, h};
  }
};

// A picture block of 256 x 256 one-byte pixels, all transparent.
std::vector<uint8_t> Block() { return std::vector<uint8_t>(65536, 0); }
// Block pixel (x, y) of cell c.
uint8_t& BlockAt(std::vector<uint8_t>& b, int c, int x, int y) {
  return b[size_t(((c / 16) * 16 + y) * 256 + (c & 15) * 16 + x)];
}

struct Out {
  std::vector<uint8_t> picture, level;
  Out(int w, int h) : picture(size_t(256 * w * h * 3), 0xEE), level(size_t(256 * w * h), 0xEE) {}
  int Index(int W, int x, int y) const { return picture[size_t(3 * (y * W + x))]; }
  int Level(int W, int x, int y) const { return level[size_t(y * W + x)]; }
};

// Tile 1: pixel 1 + (x + y) mod 3, a quadrant's worth of distinct values;
// tile 2: pixel 5 in the left half, transparent in the right.
void StandardTiles(HandScene& h) {
  h.Tile(1, [](int x, int y) { return 1 + (x + y) % 3; });
  h.Tile(2, [](int x, int) { return x < 4 ? 5 : 0; });
}

TEST(WideRoomRender, RecordCellsAndPictureCellsToExactPixels) {
  HandScene h;
  StandardTiles(h);
  h.Record(5, 1, 16);     // indices 17-19
  h.Record(299, 1, 32);   // indices 33-35
  h.Record(7, 2, 48, 1);  // index 53 on the left half, high priority
  // Room 3 x 1 cells; layer 0: 300, 6 (record 5), 2049 (past the blocks).
  // Layer 2: record 7 under everything in cell 1.
  std::vector<uint16_t> cells(5 * 3, 0);
  cells[0] = 300;
  cells[1] = 6;
  cells[2] = 2049;
  cells[2 * 3 + 1] = 8;
  const int W = 48;
  const uint8_t* none[8] = {};
  Out a(3, 1);
  ASSERT_EQ(QvSceneWideRoomRender(h.s, cells.data(), 3, 1, nullptr, 0, nullptr, nullptr, none, nullptr, 0x1F,
                                  a.picture.data(), a.level.data()),
            1);
  for (int y = 0; y < 16; y++) {
    for (int x = 0; x < 16; x++) {
      // Without block 1, 300 is record 299.
      EXPECT_EQ(a.Index(W, x, y), 33 + ((x & 7) + (y & 7)) % 3) << x << "," << y;
      EXPECT_EQ(a.Level(W, x, y), 2);
      EXPECT_EQ(a.Index(W, 16 + x, y), 17 + ((x & 7) + (y & 7)) % 3);
      EXPECT_EQ(a.Level(W, 16 + x, y), 2);
      EXPECT_EQ(a.Index(W, 32 + x, y), 0);
      EXPECT_EQ(a.Level(W, 32 + x, y), 0);
    }
  }
  for (size_t p = 0; p < a.picture.size(); p += 3) {
    ASSERT_EQ(a.picture[p + 1], 0);
    ASSERT_EQ(a.picture[p + 2], 0);
  }

  // With block 1, 300 is cell 43 of it; bit-7 and zero pixels stay clear.
  std::vector<uint8_t> b1 = Block();
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 16; x++) BlockAt(b1, 43, x, y) = uint8_t(y == 0 ? 0 : y == 1 ? 0x80 + x : 100 + x);
  BlockAt(b1, 42, 0, 0) = 9;  // a neighbouring cell is not copied
  const uint8_t* blocks[8] = {nullptr, b1.data()};
  Out b(3, 1);
  ASSERT_EQ(QvSceneWideRoomRender(h.s, cells.data(), 3, 1, nullptr, 0, nullptr, nullptr, blocks, nullptr, 0x01,
                                  b.picture.data(), b.level.data()),
            1);
  for (int x = 0; x < 16; x++) {
    EXPECT_EQ(b.Index(W, x, 0), 0);
    EXPECT_EQ(b.Level(W, x, 0), 0);
    EXPECT_EQ(b.Index(W, x, 1), 0);
    EXPECT_EQ(b.Level(W, x, 1), 0);
    for (int y = 2; y < 16; y++) {
      EXPECT_EQ(b.Index(W, x, y), 100 + x);
      EXPECT_EQ(b.Level(W, x, y), 2);
    }
  }
}

TEST(WideRoomRender, LayerOrderLevelsAndLayerFourBlanking) {
  HandScene h;
  StandardTiles(h);
  h.Record(5, 1, 16);  // solid-ish indices 17-19 at priority 0
  h.Record(7, 2, 48);  // index 53 on each quadrant's left half
  // One cell; layer 3 record 5, layer 2 record 7 over it, layer 4 record 7.
  std::vector<uint16_t> cells(5, 0);
  cells[3] = 6;
  cells[2] = 8;
  const int W = 16;
  Out a(1, 1);
  ASSERT_EQ(QvSceneWideRoomRender(h.s, cells.data(), 1, 1, nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0x0C,
                                  a.picture.data(), a.level.data()),
            1);
  for (int y = 0; y < 16; y++) {
    for (int x = 0; x < 16; x++) {
      EXPECT_EQ(a.Index(W, x, y), (x & 7) < 4 ? 53 : 17 + ((x & 7) + (y & 7)) % 3) << x << "," << y;
      EXPECT_EQ(a.Level(W, x, y), 1);
    }
  }
  // Layer 4 blanks its cell to index 0 at level 4 before its record draws.
  cells[4] = 8;
  Out b(1, 1);
  ASSERT_EQ(QvSceneWideRoomRender(h.s, cells.data(), 1, 1, nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0x1C,
                                  b.picture.data(), b.level.data()),
            1);
  for (int y = 0; y < 16; y++) {
    for (int x = 0; x < 16; x++) {
      EXPECT_EQ(b.Index(W, x, y), (x & 7) < 4 ? 53 : 0) << x << "," << y;
      EXPECT_EQ(b.Level(W, x, y), 4);
    }
  }
  // Only the layers asked for: layer 3 alone.
  Out c(1, 1);
  ASSERT_EQ(QvSceneWideRoomRender(h.s, cells.data(), 1, 1, nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0x08,
                                  c.picture.data(), c.level.data()),
            1);
  EXPECT_EQ(c.Index(W, 0, 0), 17);
  EXPECT_EQ(c.Index(W, 5, 0), 17 + 5 % 3);
  EXPECT_EQ(c.Level(W, 5, 0), 1);
}

// Each room layer alone: the level its record cells and picture cells leave,
// and no other layer's cells drawn.
TEST(WideRoomRender, EachLayerWritesItsOwnLevel) {
  HandScene h;
  StandardTiles(h);
  h.Record(5, 1, 16);  // indices 17-19, low priority
  h.Record(6, 1, 32, 1);  // indices 33-35, high priority
  std::vector<uint8_t> b2 = Block();
  for (int y = 0; y < 16; y++)
    for (int x = 0; x < 16; x++) BlockAt(b2, 4, x, y) = 90;
  const uint8_t* blocks[8] = {nullptr, nullptr, b2.data()};
  const int levels[5] = {2, 2, 1, 1, 4};
  const int W = 48;
  for (int layer = 0; layer < 5; layer++) {
    // Every layer has the same three cells: record 5, record 6, picture cell 4.
    std::vector<uint16_t> cells(5 * 3, 0);
    for (int l = 0; l < 5; l++) {
      cells[size_t(3 * l)] = 6;
      cells[size_t(3 * l + 1)] = 7;
      cells[size_t(3 * l + 2)] = 2 * 256 + 5;
    }
    Out a(3, 1);
    ASSERT_EQ(QvSceneWideRoomRender(h.s, cells.data(), 3, 1, nullptr, 0, nullptr, nullptr, blocks, nullptr,
                                    1 << layer, a.picture.data(), a.level.data()),
              1);
    for (int y = 0; y < 16; y += 5) {
      for (int x = 0; x < 16; x += 3) {
        EXPECT_EQ(a.Index(W, x, y), 17 + ((x & 7) + (y & 7)) % 3) << "layer " << layer;
        EXPECT_EQ(a.Level(W, x, y), levels[layer]) << "layer " << layer;
        EXPECT_EQ(a.Index(W, 16 + x, y), 33 + ((x & 7) + (y & 7)) % 3) << "layer " << layer;
        EXPECT_EQ(a.Level(W, 16 + x, y), levels[layer]) << "layer " << layer;
        EXPECT_EQ(a.Index(W, 32 + x, y), 90) << "layer " << layer;
        EXPECT_EQ(a.Level(W, 32 + x, y), levels[layer]) << "layer " << layer;
      }
    }
  }
  // No layer bit: the cleared picture.
  std::vector<uint16_t> cells(5 * 3, 6);
  Out none(3, 1);
  ASSERT_EQ(QvSceneWideRoomRender(h.s, cells.data(), 3, 1, nullptr, 0, nullptr, nullptr, blocks, nullptr, 0,
                                  none.picture.data(), none.level.data()),
            1);
  for (size_t p = 0; p < none.level.size(); p++) {
    ASSERT_EQ(none.level[p], 0);
    ASSERT_EQ(none.picture[3 * p], 0);
  }
}

TEST(WideRoomRender, RoomTilesAndRecordsReplaceTheScenesCopies) {
  HandScene h;
  StandardTiles(h);
  h.Record(5, 1, 16);
  std::vector<uint8_t> t0(8192, 0);
  for (int k = 0; k < 64; k++) t0[64 * 3 + size_t(k)] = 9;  // room tile 3: solid 9
  const uint8_t* room_tiles[6] = {t0.data()};
  // Record 5 becomes tile 3, palette number 2, its TR quadrant flipped and
  // its BR quadrant high; record 6 gets palette number 17 (past the palette: draws nothing
  // rather than wrapping to base 16);
  // index 600 is ignored.
  std::vector<uint16_t> ids = {5, 6, 600};
  std::vector<uint8_t> recs(3 * 16, 0);
  for (int q = 0; q < 4; q++) {
    recs[size_t(4 * q)] = 3;
    recs[size_t(4 * q + 2)] = 2;
    recs[size_t(16 + 4 * q)] = 3;
    recs[size_t(16 + 4 * q + 2)] = 17;
  }
  recs[4 + 3] = 3;
  recs[12 + 3] = 4;
  std::vector<uint16_t> cells(5 * 2, 0);
  cells[0] = 6;
  cells[1] = 7;
  Out a(2, 1);
  ASSERT_EQ(QvSceneWideRoomRender(h.s, cells.data(), 2, 1, room_tiles, 3, ids.data(), recs.data(), nullptr, nullptr,
                                  0x01, a.picture.data(), a.level.data()),
            1);
  const int W = 32;
  EXPECT_EQ(a.Index(W, 0, 0), 41);
  EXPECT_EQ(a.Index(W, 8, 0), 41);
  EXPECT_EQ(a.Index(W, 0, 8), 41);
  EXPECT_EQ(a.Index(W, 8, 8), 41);  // the high quadrant, from the second pass
  EXPECT_EQ(a.Level(W, 8, 8), 2);
  EXPECT_EQ(a.Index(W, 16, 0), 0);  // palette number 17
  EXPECT_EQ(a.Level(W, 16, 0), 0);
  // Tile 1 (now all zero from the room block) was replaced and is present.
  h.Record(8, 1, 16);
  cells[1] = 9;
  Out b(2, 1);
  ASSERT_EQ(QvSceneWideRoomRender(h.s, cells.data(), 2, 1, room_tiles, 3, ids.data(), recs.data(), nullptr, nullptr,
                                  0x01, b.picture.data(), b.level.data()),
            1);
  EXPECT_EQ(b.Level(W, 16, 0), 0);
  // The scene itself is unchanged.
  EXPECT_EQ(h.s->records[5].quad[0].tile, 1);
  EXPECT_EQ(h.s->tiles[64 * 3], 0);
}

TEST(WideRoomRender, RefusesWhatItCannotDraw) {
  HandScene h;
  std::vector<uint16_t> cells(5, 1);
  std::vector<uint8_t> pic(256 * 3), lev(256);
  EXPECT_EQ(QvSceneWideRoomRender(nullptr, cells.data(), 1, 1, nullptr, 0, nullptr, nullptr, nullptr, nullptr, 31,
                                  pic.data(), lev.data()),
            0);
  EXPECT_EQ(QvSceneWideRoomRender(h.s, nullptr, 1, 1, nullptr, 0, nullptr, nullptr, nullptr, nullptr, 31, pic.data(),
                                  lev.data()),
            0);
  EXPECT_EQ(QvSceneWideRoomRender(h.s, cells.data(), 0, 1, nullptr, 0, nullptr, nullptr, nullptr, nullptr, 31,
                                  pic.data(), lev.data()),
            0);
  EXPECT_EQ(QvSceneWideRoomRender(h.s, cells.data(), 1, -1, nullptr, 0, nullptr, nullptr, nullptr, nullptr, 31,
                                  pic.data(), lev.data()),
            0);
  EXPECT_EQ(QvSceneWideRoomRender(h.s, cells.data(), 1, 1, nullptr, 0, nullptr, nullptr, nullptr, nullptr, 31,
                                  nullptr, lev.data()),
            0);
  // A size whose picture would not fit an int.
  EXPECT_EQ(QvSceneWideRoomRender(h.s, cells.data(), 100000, 100000, nullptr, 0, nullptr, nullptr, nullptr, nullptr,
                                  31, pic.data(), lev.data()),
            0);
  free(h.s->records);
  h.s->records = nullptr;
  EXPECT_EQ(QvSceneWideRoomRender(h.s, cells.data(), 1, 1, nullptr, 0, nullptr, nullptr, nullptr, nullptr, 31,
                                  pic.data(), lev.data()),
            0);
}

// The seams: location L1 is 2 cells wide (no bounds: bound left bit 7), the
// room 4 cells wide, so the room's column 15 meets location column 0 and the
// room's column 48 meets location column 31.
class WideRoomSeams : public ::testing::Test {
 protected:
  void SetUp() override {
    h.Tile(1, [](int, int) { return 3; });
    h.Tile(2, [](int, int) { return 4; });
    h.Record(1, 1, 16, 1);  // index 19, high
    h.Record(2, 2, 16, 1);  // index 20, high
    h.Map(0, 2, 1, {1, 2});
    h.Map(1, 2, 1, {511, 511});
    h.s->boundLeft = 0x80;
    words.assign(128, 0);
    words[19] = 0x1234;
    words[50] = 0x1234;
    words[20] = 0x0555;
    words[60] = 0x0555;
    words[61] = 0x0555;
    words[70] = 0x0777;
    b2 = Block();
    for (int y = 0; y < 16; y++) {
      BlockAt(b2, 0, 15, y) = 50;
      BlockAt(b2, 1, 0, y) = uint8_t(y < 10 ? 60 : 61);
    }
    BlockAt(b2, 0, 3, 4) = 70;  // away from the seam: keeps its index
    cells.assign(5 * 4, 0);
    cells[0] = 2 * 256 + 1;  // block 2, cell 0
    cells[3] = 2 * 256 + 2;  // block 2, cell 1
    blocks[2] = b2.data();
  }
  HandScene h;
  std::vector<uint16_t> words;
  std::vector<uint8_t> b2;
  std::vector<uint16_t> cells;
  const uint8_t* blocks[8] = {};
};

TEST_F(WideRoomSeams, RoomColoursTakeTheLocationsIndexOfTheSameColour) {
  uint8_t remap[128];
  QvSceneRoomColourMap(h.s, cells.data(), 4, 1, blocks, words.data(), 0, remap);
  for (int k = 0; k < 128; k++) {
    const int want = k == 50 ? 19 : k == 60 || k == 61 ? 20 : k;
    EXPECT_EQ(remap[k], want) << k;
  }
  // The picture carries the remapped indices.
  std::vector<uint8_t> pic(size_t(64 * 16 * 3)), lev(size_t(64 * 16));
  ASSERT_EQ(QvSceneWideRoomRender(h.s, cells.data(), 4, 1, nullptr, 0, nullptr, nullptr, blocks, words.data(), 0x01,
                                  pic.data(), lev.data()),
            1);
  EXPECT_EQ(pic[3 * (0 * 64 + 15)], 19);
  EXPECT_EQ(pic[3 * (3 * 64 + 48)], 20);
  EXPECT_EQ(pic[3 * (12 * 64 + 48)], 20);
  EXPECT_EQ(pic[3 * (4 * 64 + 3)], 70);
}

TEST_F(WideRoomSeams, IdentityWhenTheColoursMatchThemselvesOrCannotMatch) {
  uint8_t remap[128];
  // Colour 50 also shown by the location beside it: (50, 50) matches.
  h.Record(1, 1, 47, 1);  // index 50
  QvSceneRoomColourMap(h.s, cells.data(), 4, 1, blocks, words.data(), 0, remap);
  EXPECT_EQ(remap[50], 50);
  EXPECT_EQ(remap[60], 20);
  auto identity = [&]() {
    for (int k = 0; k < 128; k++)
      if (remap[k] != k) return false;
    return true;
  };
  QvSceneRoomColourMap(h.s, cells.data(), 4, 1, nullptr, words.data(), 0, remap);
  EXPECT_TRUE(identity());
  QvSceneRoomColourMap(h.s, cells.data(), 4, 1, blocks, nullptr, 0, remap);
  EXPECT_TRUE(identity());
  QvSceneRoomColourMap(h.s, cells.data(), 4, 1, blocks, words.data(), 4, remap);
  EXPECT_TRUE(identity());
  QvSceneRoomColourMap(nullptr, cells.data(), 4, 1, blocks, words.data(), 0, remap);
  EXPECT_TRUE(identity());
  // Layer 2 looks at L1's low priority, where nothing is drawn.
  QvSceneRoomColourMap(h.s, cells.data(), 4, 1, blocks, words.data(), 2, remap);
  EXPECT_TRUE(identity());
}

TEST_F(WideRoomSeams, BoundsPlaceTheSeams) {
  // Bounds 1-1: the location column is 16-31; the room margin 16 x ((4 - 2) / 2).
  h.s->boundLeft = 1;
  h.s->boundRight = 1;
  for (int y = 0; y < 16; y++) BlockAt(b2, 0, 15, y) = 0;
  for (int y = 0; y < 16; y++) BlockAt(b2, 1, 15, y) = 50;  // room column 31 meets location column 16 (index 20)
  cells[1] = 2 * 256 + 2;
  uint8_t remap[128];
  QvSceneRoomColourMap(h.s, cells.data(), 4, 1, blocks, words.data(), 0, remap);
  EXPECT_EQ(remap[50], 50);  // location index 20 there is another colour
  words[20] = 0x1234;
  QvSceneRoomColourMap(h.s, cells.data(), 4, 1, blocks, words.data(), 0, remap);
  EXPECT_EQ(remap[50], 20);
}

TEST(WideRoomPixels, PixelAtSeamAndRoomRules) {
  HandScene h;
  h.Tile(1, [](int x, int y) { return y * 8 + x < 60 ? (y * 8 + x) % 15 + 1 : 0; });
  h.Tile(6, [](int, int) { return 7; });
  h.Record(1, 1, 16);
  h.s->records[1].quad[1].hflip = 1;
  h.s->records[1].quad[2].vflip = 1;
  h.s->records[1].quad[3].priority = 1;
  h.Record(2, 6, 120);  // 120 + 7 is 127: inside
  h.Record(3, 6, 121);  // 128: outside the palette
  h.Record(4, 9, 0);    // tile 9 not present
  h.Record(5, 800, 0);  // past the tiles
  h.Map(0, 3, 2, {1, 2, 3, 4, 5, 600});
  const uint16_t* m = h.s->map[0];
  auto at = [&](int prio, int x, int y) { return QvScenePixelAt(h.s, m, 3, 2, prio, x, y); };
  EXPECT_EQ(at(0, 0, 0), 16 + 1);
  EXPECT_EQ(at(0, 3, 2), 16 + (2 * 8 + 3) % 15 + 1);
  EXPECT_EQ(at(0, 8 + 0, 0), 16 + 7 % 15 + 1);        // flipped across
  EXPECT_EQ(at(0, 2, 8 + 0), 16 + (7 * 8 + 2) % 15 + 1);  // flipped down
  EXPECT_EQ(at(0, 7, 7), 0);                           // pixel 63 is transparent
  EXPECT_EQ(at(0, 8, 8), 0);                           // high quadrant at priority 0
  EXPECT_EQ(at(1, 8, 8), 16 + 1);
  EXPECT_EQ(at(0, 16, 0), 127);
  EXPECT_EQ(at(0, 32, 0), 0);
  EXPECT_EQ(at(0, 0, 16), 0);
  EXPECT_EQ(at(0, 16, 16), 0);
  EXPECT_EQ(at(0, 32, 16), 0);                         // value 600
  EXPECT_EQ(at(0, -48, -32), 17);                      // the map repeats both ways
  EXPECT_EQ(at(0, -47, 0), 16 + 1 + 1);                // x -47 is column 1 of cell 0
  EXPECT_EQ(QvScenePixelAt(h.s, m, 0, 2, 0, 0, 0), 0);
  EXPECT_EQ(QvScenePixelAt(h.s, nullptr, 3, 2, 0, 0, 0), 0);

  // Seams: L1 (map 0) and L2 (map 1) at one pixel.
  h.Map(0, 1, 1, {7});
  h.Map(1, 1, 1, {8});
  h.Tile(2, [](int, int) { return 2; });
  h.Record(7, 2, 0, 1);  // L1: index 2, high
  h.Record(8, 2, 32, 0); // L2: index 34, low
  EXPECT_EQ(QvSceneSeamPixel(h.s, 3, 0, 0), 34);
  EXPECT_EQ(QvSceneSeamPixel(h.s, 2, 0, 0), 0);
  EXPECT_EQ(QvSceneSeamPixel(h.s, 1, 0, 0), 2);
  EXPECT_EQ(QvSceneSeamPixel(h.s, 0, 0, 0), 2);
  h.Record(7, 2, 0, 0);
  h.Record(8, 2, 32, 1);
  EXPECT_EQ(QvSceneSeamPixel(h.s, 2, 0, 0), 2);
  EXPECT_EQ(QvSceneSeamPixel(h.s, 0, 0, 0), 34);  // L1 high empty: L2 high
  EXPECT_EQ(QvSceneSeamPixel(h.s, 3, 0, 0), 0);
  EXPECT_EQ(QvSceneSeamPixel(nullptr, 0, 0, 0), 0);

  // Room pixels: only blocks 2-7, pixels below 128.
  std::vector<uint8_t> b1 = Block(), b2 = Block();
  BlockAt(b1, 5, 0, 0) = 11;
  BlockAt(b2, 5, 1, 2) = 12;
  BlockAt(b2, 5, 2, 2) = 0x90;
  const uint8_t* blocks[8] = {nullptr, b1.data(), b2.data()};
  std::vector<uint16_t> cells = {256 + 6, 512 + 6, 0, 3 * 256 + 6, 2049, 1};
  auto room = [&](int x, int y) { return QvSceneRoomPixel(cells.data(), 3, 2, blocks, x, y); };
  EXPECT_EQ(room(0, 0), 0);       // block 1 is not looked at
  EXPECT_EQ(room(17, 2), 12);
  EXPECT_EQ(room(18, 2), 0);      // bit 7
  EXPECT_EQ(room(33, 0), 0);      // empty cell
  EXPECT_EQ(room(1, 18), 0);      // block 3 missing
  EXPECT_EQ(room(17, 18), 0);     // 2049
  EXPECT_EQ(room(33, 18), 0);     // block 0
  EXPECT_EQ(room(-1, 0), 0);
  EXPECT_EQ(room(48, 0), 0);
  EXPECT_EQ(room(0, 32), 0);
  EXPECT_EQ(QvSceneRoomPixel(cells.data(), 3, 2, nullptr, 17, 2), 0);
}

}  // namespace
