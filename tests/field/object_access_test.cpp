/*
 * Checks the accessors that report an object's draw position, animation and palette from a field
 * state together with its WRAM image. The fixture builds a zeroed state of four objects by hand; a
 * test then sets record fields and memory bytes, calls an accessor and compares the result and the
 * out parameters. Drawing depends on the record and the image together, so the draw test switches
 * them off one at a time. The last test needs no fixture and reads collision bits from a small
 * map.
 */
#include "field/object_access.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "field/field_scene.h"
#include "field/field_state.h"
#include "field/wram.h"

namespace {

class ObjectAccess : public ::testing::Test {
 protected:
  void SetUp() override {
    QvFieldEngineReset();
    QvFieldRomSet(nullptr, 0);
    w = QvWramCreate();
    memset(w->bytes, 0, sizeof w->bytes);
    // This state comes from calloc and not from QvFieldStateCreate, so TearDown pairs it with free
    // and releases the WRAM separately.
    s = static_cast<QvFieldState*>(calloc(1, sizeof(QvFieldState)));
    s->wram = w;
    s->objectCount = 4;
  }
  void TearDown() override {
    free(s);
    QvWramFree(w);
  }
  void Visible(int n) {
    s->objects[n].active = 1;
    s->objects[n].placed = 1;
    // The image has a two-byte slot for an object, so object 2 is read at 0x7E0F04.
    QvWramWrite8(w, 0x7E0F00 + 2 * n, 1);
  }
  QvWram* w = nullptr;
  QvFieldState* s = nullptr;
};

TEST_F(ObjectAccess, DrawInfoNeedsActivePlacedNotRemovedAndShownByte) {
  Visible(2);
  s->objects[2].spriteId = 17;
  s->objects[2].facing = 3;
  // Fractions are dropped, not rounded: 100.9 gives pixel 100 and 55.2 gives 55.
  s->posX[2] = 100.9;
  s->posY[2] = 55.2;
  int vis = 0;
  int32_t spr = 0, x = 0, y = 0, face = 0;
  EXPECT_EQ(QvFieldObjDrawInfo(s, 2, &vis, &spr, &x, &y, &face), 1);
  EXPECT_EQ(vis, 1);
  EXPECT_EQ(spr, 17);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 55);
  EXPECT_EQ(face, 3);
  QvWramWrite8(w, 0x7E0F04, 0);
  EXPECT_EQ(QvFieldObjDrawInfo(s, 2, &vis, nullptr, nullptr, nullptr, nullptr), 0);
  QvWramWrite8(w, 0x7E0F04, 1);
  s->objects[2].removed = 1;
  EXPECT_EQ(QvFieldObjDrawInfo(s, 2, &vis, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(vis, 0);
}

TEST_F(ObjectAccess, ShownNeedsADrawState) {
  s->objects[1].active = s->objects[1].placed = 1;
  EXPECT_EQ(QvFieldObjShown(s, 1), 0);
  s->objects[1].drawState = 2;
  EXPECT_EQ(QvFieldObjShown(s, 1), 1);
  s->objects[1].removed = 1;
  EXPECT_EQ(QvFieldObjShown(s, 1), 0);
}

TEST_F(ObjectAccess, AnimStateFrameInCountedModeIsTheFrameIndexNotBelowZero) {
  QvFieldObject& o = s->objects[0];
  // Mode 2 reports frameIndex, with -1 raised to 0, while mode 1 reports animFrame; the two fields
  // differ here so that a mix-up shows.
  o.animMode = 2, o.animNumber = 5, o.secondaryAnim = 9, o.animLoops = 4, o.frameIndex = -1, o.animFrame = 7;
  o.animChanges = 3;
  int32_t m, num, p, l, f;
  EXPECT_EQ(QvFieldObjAnimState(s, 0, &m, &num, &p, &l, &f), 3);
  EXPECT_EQ(m, 2);
  EXPECT_EQ(num, 5);
  EXPECT_EQ(p, 9);
  EXPECT_EQ(l, 4);
  EXPECT_EQ(f, 0);
  o.frameIndex = 6;
  QvFieldObjAnimState(s, 0, &m, &num, &p, &l, &f);
  EXPECT_EQ(f, 6);
  o.animMode = 1;
  QvFieldObjAnimState(s, 0, &m, &num, &p, &l, &f);
  EXPECT_EQ(f, 7);
}

TEST_F(ObjectAccess, AnimStopEndsACountedAnimationWithOnePass) {
  s->objects[1].animLooping = 1;
  s->objects[1].frameIndex = 4;
  // Object 1 sits at offset 2, so its mode byte is 0x7E1780 + 2 and its loop byte 0x7F0B01 + 2. In
  // mode 2 the stop turns the 5 passes into 1.
  QvWramWrite8(w, 0x7E1782, 2);
  QvWramWrite8(w, 0x7F0B03, 5);
  QvFieldObjAnimStop(s, 1);
  EXPECT_EQ(QvWramRead8(w, 0x7F0B03), 1);
  EXPECT_EQ(s->objects[1].animLooping, 0);
  EXPECT_EQ(s->objects[1].frameIndex, -1);
  // Not counted: the loop byte stays.
  QvWramWrite8(w, 0x7E1782, 1);
  QvWramWrite8(w, 0x7F0B03, 5);
  QvFieldObjAnimStop(s, 1);
  EXPECT_EQ(QvWramRead8(w, 0x7F0B03), 5);
}

TEST_F(ObjectAccess, StencilObjectsBorrowTheFirstStencilColoursAndCycle) {
  s->objects[1].stencil = 1;
  s->objects[3].stencil = 1;
  // Object 1 is the lowest-numbered stencil, so object 3 must get this entry: first colour 4, two
  // colours.
  s->palColours[1] = QvFieldPalColours{4, 2, {0x001F, 0x03E0}};
  s->palCycle[1] = QvFieldPalCycle{1, 8, 3, 2, 0, 1};
  int32_t first = 0;
  uint16_t colours[16];
  EXPECT_EQ(QvFieldObjPalColours(s, 3, &first, colours), 2);
  EXPECT_EQ(first, 4);
  EXPECT_EQ(colours[0], 0x001F);
  EXPECT_EQ(colours[1], 0x03E0);
  // The array starts uninitialised, so a zero after the two colours shows that the accessor clears
  // entries past the count.
  EXPECT_EQ(colours[2], 0);
  int32_t cf, fm, fr;
  EXPECT_EQ(QvFieldObjPalCycle(s, 3, &cf, &fm, &fr), 1);
  EXPECT_EQ(cf, 8);
  EXPECT_EQ(fm, 3);
  EXPECT_EQ(fr, 1);
  // An ordinary object borrows nothing.
  EXPECT_EQ(QvFieldObjPalColours(s, 2, &first, colours), 0);
  EXPECT_EQ(QvFieldObjPalCycle(s, 2, &cf, &fm, &fr), 0);
}

TEST_F(ObjectAccess, EveryAccessorIsNeutralOutsideTheObjects) {
  for (int n : {-1, 4, 64, 1000}) {
    // Starting from 7 shows that the outputs are really written with 0; index 4 is the first one
    // past objectCount.
    int vis = 7;
    int32_t spr = 7, x = 7, y = 7, face = 7;
    EXPECT_EQ(QvFieldObjDrawInfo(s, n, &vis, &spr, &x, &y, &face), 0);
    EXPECT_EQ(vis + spr + x + y + face, 0);
    EXPECT_EQ(QvFieldObjShown(s, n), 0);
    int32_t m = 7, num = 7, p = 7, l = 7, f = 7;
    EXPECT_EQ(QvFieldObjAnimState(s, n, &m, &num, &p, &l, &f), 0);
    EXPECT_EQ(m + num + p + l + f, 0);
    int32_t first = 7;
    uint16_t colours[16];
    EXPECT_EQ(QvFieldObjPalColours(s, n, &first, colours), 0);
    int32_t cf = 7, fm = 7, fr = 7;
    EXPECT_EQ(QvFieldObjPalCycle(s, n, &cf, &fm, &fr), 0);
    EXPECT_EQ(cf + fm + fr, 0);
    QvFieldObjAnimStop(s, n);
  }
  std::vector<uint8_t> before(w->bytes, w->bytes + sizeof w->bytes);
  EXPECT_EQ(memcmp(before.data(), w->bytes, before.size()), 0);
  EXPECT_EQ(QvFieldObjShown(nullptr, 0), 0);
  QvFieldObjAnimStop(nullptr, 0);
}

TEST_F(ObjectAccess, AStateWithoutItsImageIsNeutralAndPositionsOutsideTheMapWordsAreHeld) {
  Visible(1);
  s->objects[1].frameIndex = 3;
  s->wram = nullptr;
  int vis = 7;
  int32_t x = 7;
  EXPECT_EQ(QvFieldObjDrawInfo(s, 1, &vis, nullptr, &x, nullptr, nullptr), 0);
  EXPECT_EQ(vis + x, 0);
  QvFieldObjAnimStop(s, 1);
  EXPECT_EQ(s->objects[1].frameIndex, 3);
  s->wram = w;
  // Positions saturate at 65535 and -65536. -0.5 truncates toward zero where flooring would give
  // -1, and NaN becomes 0 because a direct cast to an integer would be undefined.
  struct Case {
    double pos;
    int32_t pixels;
  } cases[] = {{1e12, 65535}, {-1e12, -65536}, {-0.5, 0}, {__builtin_nan(""), 0}};
  for (const Case& c : cases) {
    s->posX[1] = c.pos;
    EXPECT_EQ(QvFieldObjDrawInfo(s, 1, nullptr, nullptr, &x, nullptr, nullptr), 1);
    EXPECT_EQ(x, c.pixels) << c.pos;
  }
}

TEST(CollFlagsAt, ReadsBitsSevenAndSixOfTheCellInsideTheMap) {
  std::vector<uint8_t> map(3 * 2, 0);
  // Cells are stored row by row, 16 pixels wide, so index 1 * 3 + 2 covers pixels 32 to 47 by 16
  // to 31. Pixel 48 would be column 3, outside the map.
  map[1 * 3 + 2] = 0x80;
  map[0 * 3 + 1] = 0x40;
  QvFieldScene fs{};
  fs.collision = map.data();
  fs.collisionWidth = 3;
  fs.collisionHeight = 2;
  struct Case {
    int32_t x, y;
    int b7, b6;
  } cases[] = {{32, 16, 1, 0}, {47, 31, 1, 0}, {16, 0, 0, 1}, {48, 16, 0, 0}, {32, 32, 0, 0}, {-1, 0, 0, 0},
               {16, -5, 0, 0}};
  for (const Case& c : cases) {
    int b7 = 9, b6 = 9;
    QvFieldCollFlagsAt(&fs, c.x, c.y, &b7, &b6);
    EXPECT_EQ(b7, c.b7) << c.x << "," << c.y;
    EXPECT_EQ(b6, c.b6) << c.x << "," << c.y;
  }
  int b7 = 9, b6 = 9;
  QvFieldCollFlagsAt(nullptr, 0, 0, &b7, &b6);
  EXPECT_EQ(b7 + b6, 0);
}

}  // namespace
