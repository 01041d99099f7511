/*
 * Checks the place probe, which finds the map cell under a pixel position, derives level, bridge
 * and priority bytes from it and, given a field state, places the party there; the map masks and
 * the palette-animation run are checked too. The probe works in the image it shares with the walk,
 * which W8 and Put reach, while the party's bytes are read from the state's own RAM. Without a
 * state the cell comes from the map's planes, with one from tables in the state's image. The
 * shared image outlasts a probe, so the fixture resets it around each test.
 */
#include "field/place_probe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "data/rom_image.h"
#include "field/field_scene.h"
#include "field/field_state.h"
#include "field/pad_word.h"
#include "field/pal_anim_run.h"
#include "field/palette_anim.h"
#include "field/vm.h"
#include "field/wram.h"
#include "support/anim_tables_rom.h"
#include "support/synthetic_rom.h"
#include "support/temp_files.h"
#include "support/walk_map.h"

namespace {

// A collision map of w x h cells whose planes the test owns.
struct Map {
  std::vector<uint8_t> a, b, k;
  QvFieldScene rec{};
  // b and k take their size from a, which works because a is declared first. Without a companion
  // plane the record's pointer is null, but the vector is still there, so Cell and Fill may write
  // to it unseen by the probe.
  Map(int w, int h, bool withB = true, bool withK = true)
      : a(size_t(w) * size_t(h)), b(a.size()), k(a.size()) {
    rec.collision = a.data();
    rec.collisionB = withB ? b.data() : nullptr;
    rec.collisionC = withK ? k.data() : nullptr;
    rec.collisionWidth = w;
    rec.collisionHeight = h;
  }
  // The record points into this object's vectors; a copy's record would still point into the
  // original's.
  Map(const Map&) = delete;
  Map& operator=(const Map&) = delete;
  void Cell(int col, int row, uint8_t va, uint8_t vb, uint8_t vk) {
    const size_t i = size_t(row) * size_t(rec.collisionWidth) + size_t(col);
    a[i] = va;
    b[i] = vb;
    k[i] = vk;
  }
  void Fill(uint8_t va, uint8_t vb, uint8_t vk) {
    std::fill(a.begin(), a.end(), va);
    std::fill(b.begin(), b.end(), vb);
    std::fill(k.begin(), k.end(), vk);
  }
};

struct StateFree {
  void operator()(QvFieldState* s) const { QvFieldStateFree(s); }
};
using StatePtr = std::unique_ptr<QvFieldState, StateFree>;

struct WramFree {
  void operator()(QvWram* w) const { QvWramFree(w); }
};
using WramPtr = std::unique_ptr<QvWram, WramFree>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The centre-ish pixel of a cell (the probe rounds 1/16 pixels to nearest).
constexpr double At(int cell) { return 16.0 * cell + 8.0; }

class PlaceProbe : public testing::Test {
 protected:
  QvTestNotes notes;
  // These resets also drop the walk's image, as MakesTheWalksImageWhenNoStepHasRunYet asserts
  // before its first probe.
  void SetUp() override {
    QvFieldEngineReset();
    QvVmRoutesDefaults(QvVmRoutesGet());
    QvVmTraceTestReset();
    QvFieldInputTestReset();
  }
  void TearDown() override { QvFieldInputTestReset(); }

  // The walk's image, made by a probe without a map.
  static QvWram* Walk() {
    if (!QvFieldLeadStepImage()) QvFieldPlaceProbe(nullptr, 0, 0, nullptr);
    return QvFieldLeadStepImage();
  }
  static uint8_t W8(uint32_t addr) { return QvWramRead8(QvFieldLeadStepImage(), addr); }
  static void Put(uint32_t addr, uint8_t v) { QvWramWrite8(Walk(), addr, v); }

  // Three objects, object 1 the lead ($0197 = 2), object 2 in slot 1, slot 2
  // empty, the placement bytes and trail heads set to 9.
  static StatePtr State() {
    StatePtr s(QvTestLeadState(3, 19, 9));
    if (!s) return s;
    QvWram* w = s->wram;
    // Party entries hold object numbers doubled, 4 for object 2, and 0x80 means no member. The
    // same doubled number indexes the priority pairs from $0C00, so object 2 owns $0C04 and $0C05.
    QvWramWrite8(w, 0x7E0199, 4);
    QvWramWrite8(w, 0x7E019B, 0x80);
    QvWramWrite8(w, 0x7E0155, 2);
    for (uint32_t a : {0x7E01ABu, 0x7E01ACu, 0x7E01ADu, 0x7F0C00u, 0x7F0C80u, 0x7F0D00u, 0x7F0D80u})
      QvWramWrite8(w, a, 9);
    for (uint32_t a = 0x7E0C00; a < 0x7E0C08; a++) QvWramWrite8(w, a, 0x77);
    return s;
  }
  static void ExpectTrailsCleared(const QvWram* w) {
    for (uint32_t a : {0x7E01ABu, 0x7E01ACu, 0x7E01ADu, 0x7F0C00u, 0x7F0C80u, 0x7F0D00u, 0x7F0D80u})
      EXPECT_EQ(QvWramRead8(w, a), 0) << std::hex << a;
  }
  // Rows are 256 bytes apart whatever the map's width. The second and third tables start just 64
  // bytes apart, so a column of 64 or more in the second would fall into the third.
  static void ImageCell(QvWram* w, int col, int row, uint8_t b1, uint8_t b2, uint8_t b3) {
    const uint32_t i = 256u * uint32_t(row) + uint32_t(col);
    QvWramWrite8(w, 0x7E30C0 + i, b1);
    QvWramWrite8(w, 0x7E7000 + i, b2);
    QvWramWrite8(w, 0x7E7040 + i, b3);
  }
};

// ---- the cell from the map's planes ----

struct PlaneCase {
  const char* name;
  // How the planes map to the three bytes: b1 is a shifted left by 2, which drops its top two
  // bits; b bit 7 goes to b2 bit 6 and k bit 1 to b2 bit 4; b3 keeps b bits 0-3 and 6 and swaps
  // bits 4 and 5. So b = 0x12 gives b3 = 0x22.
  uint8_t a, b, k;
  uint8_t b1, b2, b3;            // $1D58, $1D5A, $1D5C
  uint8_t level, bridge, p1, p2;  // $1D6A, $1D6C, $1D6E, $1D6F
  // The level, except that level 0 is returned as 1.
  int ret;
};

// Shape 0 takes the lower half's level (byte 3 bits 0-1, bridge bit 2),
// shape 1 the upper half's (bits 3-4, bridge bit 5).
const PlaneCase kPlaneCases[] = {
    {"plain floor", 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 1, 0, 0x20, 0x20, 1},
    {"every bit of b and k, upper half", 0x01, 0xFF, 0xFF, 0x04, 0x50, 0x7F, 3, 0x20, 0x30, 0x30, 3},
    {"b bit 4 lands in bit 5", 0x00, 0x12, 0x00, 0x00, 0x00, 0x22, 2, 0, 0x20, 0x20, 2},
    {"k bit 1 lands in bit 4, level 0", 0x00, 0xA0, 0x02, 0x00, 0x50, 0x10, 0, 0, 0x30, 0x20, 1},
    {"other k bits are dropped", 0x00, 0x00, 0xFD, 0x00, 0x00, 0x00, 0, 0, 0x20, 0x20, 1},
    {"a loses its top bits", 0xC1, 0x08, 0x00, 0x04, 0x00, 0x08, 1, 0, 0x20, 0x20, 1},
    {"b bit 7 raises the first priority", 0x00, 0x80, 0x00, 0x00, 0x40, 0x00, 0, 0, 0x30, 0x20, 1},
    {"b bit 6 raises the second priority", 0x00, 0x41, 0x00, 0x00, 0x00, 0x41, 1, 0, 0x20, 0x30, 1},
    {"b bit 2 is the lower bridge", 0x00, 0x04, 0x00, 0x00, 0x00, 0x04, 0, 4, 0x20, 0x20, 1},
    {"b bit 4 is the upper bridge", 0x01, 0x10, 0x00, 0x04, 0x00, 0x20, 0, 0x20, 0x20, 0x20, 1},
};

TEST_F(PlaceProbe, WithoutAStateTheCellComesFromThePlanesWithTheDerivedBytes) {
  for (const PlaneCase& c : kPlaneCases) {
    SCOPED_TRACE(c.name);
    QvFieldInputTestReset();
    Map m(20, 10);
    m.Fill(0x01, 0x01, 0x00);
    m.Cell(3, 2, c.a, c.b, c.k);
    Put(0x7E1D34, 0x55);
    EXPECT_EQ(QvFieldPlaceProbe(&m.rec, At(3), 2 * 16 + 4, nullptr), c.ret);
    // Column 3 is x = 56, or 0x0380 in 1/16 pixels, and y = 36 is 0x0240. The high bytes are the
    // cell; the low bytes read 0x80 and 0xFF whatever the position, so y's 0x40 does not survive.
    EXPECT_EQ(W8(0x7E1D66), 0x80);
    EXPECT_EQ(W8(0x7E1D67), 3);
    EXPECT_EQ(W8(0x7E1D68), 0xFF);
    EXPECT_EQ(W8(0x7E1D69), 2);
    EXPECT_EQ(W8(0x7E1D1E), 31);
    EXPECT_EQ(W8(0x7E1D1F), 15);
    EXPECT_EQ(W8(0x7E1D58), c.b1);
    EXPECT_EQ(W8(0x7E1D5A), c.b2);
    EXPECT_EQ(W8(0x7E1D5C), c.b3);
    EXPECT_EQ(W8(0x7E1D6A), c.level);
    EXPECT_EQ(W8(0x7E1D6C), c.bridge);
    EXPECT_EQ(W8(0x7E1D6E), c.p1);
    EXPECT_EQ(W8(0x7E1D6F), c.p2);
    EXPECT_EQ(W8(0x7E1D56), 0x3F);  // $1D68 >> 2: the tile derive ran here
    EXPECT_EQ(W8(0x7E1D34), 0);
  }
}

TEST_F(PlaceProbe, MissingCompanionPlanesReadAsZero) {
  Map m(4, 4, false, false);
  m.Cell(1, 1, 0x01, 0xFF, 0xFF);  // the b and k bytes are not in the record
  EXPECT_EQ(QvFieldPlaceProbe(&m.rec, At(1), At(1), nullptr), 1);
  EXPECT_EQ(W8(0x7E1D58), 0x04);
  EXPECT_EQ(W8(0x7E1D5A), 0x00);
  EXPECT_EQ(W8(0x7E1D5C), 0x00);
  EXPECT_EQ(W8(0x7E1D6A), 0);
}

// ---- the cell from the field image, and the party ----

TEST_F(PlaceProbe, LevelZeroCellReturnsOneAndPlacesTheParty) {
  StatePtr s = State();
  ASSERT_TRUE(s);
  Map m(20, 10);
  m.Cell(3, 2, 0x01, 0x12, 0x00);  // level 2 in the planes: not read with a state
  ImageCell(s->wram, 3, 2, 0x00, 0x40, 0x00);
  // Level 0 stays 0 in $1D6A but comes back as 1, and the party's level byte $0155 gets the
  // returned 1.
  EXPECT_EQ(QvFieldPlaceProbe(&m.rec, At(3), At(2), s.get()), 1);
  EXPECT_EQ(W8(0x7E1D58), 0x00);
  EXPECT_EQ(W8(0x7E1D5A), 0x40);
  EXPECT_EQ(W8(0x7E1D5C), 0x00);
  EXPECT_EQ(W8(0x7E1D6A), 0);
  const QvWram* w = s->wram;
  EXPECT_EQ(QvWramRead8(w, 0x7E0155), 1);
  EXPECT_EQ(QvWramRead8(w, 0x7E0C02), 0x30);  // the lead: first, second
  EXPECT_EQ(QvWramRead8(w, 0x7E0C03), 0x20);
  EXPECT_EQ(QvWramRead8(w, 0x7E0C04), 0x20);  // slot 1: second, second
  EXPECT_EQ(QvWramRead8(w, 0x7E0C05), 0x20);
  // The pairs on either side belong to no party member, so they keep 0x77.
  EXPECT_EQ(QvWramRead8(w, 0x7E0C00), 0x77);
  EXPECT_EQ(QvWramRead8(w, 0x7E0C06), 0x77);
  ExpectTrailsCleared(w);
}

TEST_F(PlaceProbe, WithAStateTheImageTablesAndMasksAreRead) {
  StatePtr s = State();  // the image's masks are 15 and 15
  ASSERT_TRUE(s);
  Map m(40, 40);
  // Column 20 masks to 4; the planes' cell (20, 3) is never read.
  m.Cell(20, 3, 0x01, 0x01, 0x00);
  // 0x1B holds 3 in bits 0-1 and 3 in bits 3-4, so the level is 3 whichever half the shape picks.
  ImageCell(s->wram, 4, 3, 0x04, 0x00, 0x1B);  // levels 3 / 3, lower half
  EXPECT_EQ(QvFieldPlaceProbe(&m.rec, At(20), At(3), s.get()), 3);
  EXPECT_EQ(W8(0x7E1D1E), 15);
  EXPECT_EQ(W8(0x7E1D1F), 15);
  EXPECT_EQ(W8(0x7E1D67), 20);
  EXPECT_EQ(W8(0x7E1D58), 0x04);
  EXPECT_EQ(W8(0x7E1D5C), 0x1B);
  EXPECT_EQ(QvWramRead8(s->wram, 0x7E0155), 3);
}

// ---- failures ----

TEST_F(PlaceProbe, OutsideTheMapReturnsMinusOneAndReadsNothing) {
  struct Case {
    double x, y;
    int ret;
  };
  // A 20 x 10 map: masks 31 and 15.
  const Case cases[] = {
      {At(25), At(2), -1},  // column 25 < 32 but past the map
      {At(3), At(12), -1},  // row 12 < 16 but past the map
      {At(-1), At(2), -1},  // column $FF masks to 31
      {At(40), At(2), 1},   // column 40 masks to 8: inside
      {At(19), At(9), 1},   // the last cell
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    Map m(20, 10);
    m.Fill(0x01, 0x08, 0x00);  // level 1 on the upper half
    for (uint32_t a = 0x7E1D56; a <= 0x7E1D6F; a++)
      if (a < 0x7E1D66 || a > 0x7E1D69) Put(a, 0xEE);
    Put(0x7E1D34, 0x55);
    // The masked cell number is what gets compared with the map size: mask 31 turns column 40 into
    // 8, inside the 20 columns, but leaves 25 as it is.
    EXPECT_EQ(QvFieldPlaceProbe(&m.rec, c.x, c.y, nullptr), c.ret);
    EXPECT_EQ(W8(0x7E1D34), 0);
    EXPECT_EQ(W8(0x7E1D58), c.ret < 0 ? 0xEE : 0x04);
    EXPECT_EQ(W8(0x7E1D6A), c.ret < 0 ? 0xEE : 1);
  }
}

TEST_F(PlaceProbe, FailureResetsThePartysPlacement) {
  StatePtr s = State();
  ASSERT_TRUE(s);
  Map none(4, 4);
  none.rec.collision = nullptr;
  Map empty(0, 4);
  Map m(4, 4);
  struct Case {
    const char* name;
    const QvFieldScene* map;
    double x, y;
  };
  const Case cases[] = {{"no record", nullptr, At(1), At(1)},
                        {"no plane a", &none.rec, At(1), At(1)},
                        {"no width", &empty.rec, At(1), At(1)},
                        {"x not a number", &m.rec, kNaN, At(1)},
                        {"y infinite", &m.rec, At(1), -kInf}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QvWram* w = s->wram;
    // The state is shared by the cases, so bytes the previous failure cleared are dirtied again.
    for (uint32_t a : {0x7E01ABu, 0x7F0C00u, 0x7F0D80u}) QvWramWrite8(w, a, 9);
    Put(0x7E1D34, 0x55);
    EXPECT_EQ(QvFieldPlaceProbe(c.map, c.x, c.y, s.get()), -1);
    ExpectTrailsCleared(w);
    EXPECT_EQ(QvWramRead8(w, 0x7E0155), 2);  // without the set flag: untouched
    EXPECT_EQ(QvWramRead8(w, 0x7E0C02), 0x77);
    EXPECT_EQ(W8(0x7E1D34), 0);
  }
}

// ---- the probe point ----

TEST_F(PlaceProbe, ProbePointIsTheRoundedWordsCellByte) {
  struct Case {
    double x, y;
    uint8_t col, row;
  };
  // The position is multiplied by 16, has 0.5 added, is truncated toward zero and cut to its low
  // 16 bits; the high byte is the cell. -16.04 gives -256.14, so -256 or 0xFF00, column 0xFF;
  // rounding down would give 0xFEFF and column 0xFE. 5000 gives 80000, 0x13880, so row 0x38.
  const Case cases[] = {
      {0.0, 0.0, 0x00, 0x00},
      {15.96, 15.97, 0x00, 0x01},  // 255.86 and 256.02 in 1/16 pixels
      {100.0, 300.0, 0x06, 0x12},
      {-0.04, -5.0, 0x00, 0xFF},   // truncation toward zero, then the word's sign
      {-16.04, -16.1, 0xFF, 0xFE},
      {4096.0, 5000.0, 0x00, 0x38},  // past 16 bits: the low byte
      {134217727.0, -134217728.0, 0xFF, 0x00},
  };
  Map m(64, 64);
  m.Fill(0x01, 0x01, 0x00);
  m.Cell(63, 63, 0x3F, 0x01, 0x00);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(QvFieldPlaceProbe(&m.rec, c.x, c.y, nullptr), 1);
    EXPECT_EQ(W8(0x7E1D66), 0x80);
    EXPECT_EQ(W8(0x7E1D67), c.col);
    EXPECT_EQ(W8(0x7E1D68), 0xFF);
    EXPECT_EQ(W8(0x7E1D69), c.row);
    // None of the cases reaches cell (63, 63); the probe at (-1, -1) after the loop does.
    const bool corner = (c.col & 63) == 63 && (c.row & 63) == 63;
    EXPECT_EQ(W8(0x7E1D58), corner ? 0xFC : 0x04);
  }
  EXPECT_EQ(QvFieldPlaceProbe(&m.rec, -1.0, -1.0, nullptr), 1);  // $FF AND 63 both ways
  EXPECT_EQ(W8(0x7E1D58), 0xFC);
}

TEST_F(PlaceProbe, CoordinatesNoWordHoldsAreRefused) {
  // The scaled value has to fit in a signed 32-bit integer: 134217728 x 16 is 2^31, one too many,
  // while the 134217727 of the test above still fits. On the negative side -134217728 is the last
  // whole pixel accepted.
  const double bad[] = {kNaN, kInf, -kInf, 1e300, -1e300, 134217728.0, -134217728.1};
  Map m(64, 64);
  m.Fill(0x01, 0x01, 0x00);
  for (double v : bad) {
    for (int axis = 0; axis < 2; axis++) {
      SCOPED_TRACE(v);
      SCOPED_TRACE(axis);
      // A refused coordinate leaves even the probe point as it was, and one bad axis is enough.
      for (uint32_t a = 0x7E1D66; a <= 0x7E1D69; a++) Put(a, 0x11);
      Put(0x7E1D58, 0xEE);
      EXPECT_EQ(QvFieldPlaceProbe(&m.rec, axis ? 8.0 : v, axis ? v : 8.0, nullptr), -1);
      for (uint32_t a = 0x7E1D66; a <= 0x7E1D69; a++) EXPECT_EQ(W8(a), 0x11) << std::hex << a;
      EXPECT_EQ(W8(0x7E1D58), 0xEE);
    }
  }
}

// ---- the motion shape ----

TEST_F(PlaceProbe, MotionShapeIsClearedThenTakenFromTheShape) {
  Map m(8, 8);
  m.Cell(2, 2, 30, 0x01, 0x00);  // shape 30: the slow stairs
  m.Cell(3, 2, 0x01, 0x01, 0x00);
  Put(0x7E1D30, 0x05);
  Put(0x7E1D34, 0x55);
  // Shape 30 becomes 0x78 in $1D58 and sets $1D34 to 4. The ordinary shape after it must bring
  // $1D34 back to 0, and so must a probe that fails for want of a map; otherwise the old value
  // would carry over to the next place.
  EXPECT_EQ(QvFieldPlaceProbe(&m.rec, At(2), At(2), nullptr), 1);
  EXPECT_EQ(W8(0x7E1D58), 0x78);
  EXPECT_EQ(W8(0x7E1D5E), 4);
  EXPECT_EQ(W8(0x7E1D60), 28);
  EXPECT_EQ(W8(0x7E1D30), 0x10);
  EXPECT_EQ(W8(0x7E1D34), 4);
  EXPECT_EQ(QvFieldPlaceProbe(&m.rec, At(3), At(2), nullptr), 1);
  EXPECT_EQ(W8(0x7E1D34), 0);
  Put(0x7E1D34, 0x55);
  EXPECT_EQ(QvFieldPlaceProbe(nullptr, At(3), At(2), nullptr), -1);
  EXPECT_EQ(W8(0x7E1D34), 0);
}

TEST_F(PlaceProbe, MakesTheWalksImageWhenNoStepHasRunYet) {
  ASSERT_EQ(QvFieldLeadStepImage(), nullptr);
  Map m(4, 4);
  m.Fill(0x01, 0x01, 0x00);
  EXPECT_EQ(QvFieldPlaceProbe(&m.rec, At(1), At(1), nullptr), 1);
  QvWram* p = QvFieldLeadStepImage();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(QvWramRead8(p, 0x7E1D58), 0x04);
  // The walk's own gates as its first step leaves them.
  EXPECT_EQ(QvWramRead8(p, 0x7E011F), 1);
  EXPECT_EQ(QvWramRead8(p, 0x7E01EB), 0x80);
}

// ---- the map masks ----

TEST_F(PlaceProbe, MasksFollowTheMapSizeUnlessTheFieldImageHasItsOwn) {
  struct Case {
    int w, h;
    uint8_t ownX, ownY;  // the field image's masks, 0: none
    bool field;
    uint8_t maskX, maskY;
  };
  const Case cases[] = {
      {16, 16, 0, 0, false, 15, 15}, {17, 32, 0, 0, false, 31, 31}, {33, 1, 0, 0, false, 63, 15},
      {200, 64, 0, 0, false, 63, 63}, {1, 17, 0, 0, true, 15, 31},  {40, 40, 7, 0, true, 7, 63},
      {10, 10, 0x3F, 0x1F, true, 63, 31}, {10, 10, 0xFF, 0x01, true, 0xFF, 0x01},
  };
  WramPtr field(QvWramCreate());
  ASSERT_TRUE(field);
  WramPtr walk(QvWramCreate());
  ASSERT_TRUE(walk);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w * 1000 + c.h);
    QvWramWrite8(field.get(), 0x7E1D1E, c.ownX);
    QvWramWrite8(field.get(), 0x7E1D1F, c.ownY);
    Map m(c.w, c.h);
    QvFieldWalkMasksSet(walk.get(), &m.rec, c.field ? field.get() : nullptr);
    EXPECT_EQ(QvWramRead8(walk.get(), 0x7E1D1E), c.maskX);
    EXPECT_EQ(QvWramRead8(walk.get(), 0x7E1D1F), c.maskY);
  }
  // Without a map or an image to write, nothing.
  QvWramWrite8(walk.get(), 0x7E1D1E, 0x99);
  QvFieldWalkMasksSet(walk.get(), nullptr, field.get());
  Map none(4, 4);
  none.rec.collision = nullptr;
  QvFieldWalkMasksSet(walk.get(), &none.rec, field.get());
  EXPECT_EQ(QvWramRead8(walk.get(), 0x7E1D1E), 0x99);
  Map m(4, 4);
  QvFieldWalkMasksSet(nullptr, &m.rec, field.get());
}

// ---- the palette-animation run ----

class PalAnimRun : public testing::Test {
 protected:
  QvTestNotes notes;
  QvTestDir dir;
  void SetUp() override { QvRomTestReset(); }
  void TearDown() override {
    QvRomTestReset();
    QvRomTestDigestSet(nullptr);
  }
  // Two palette records: kind 1 cycling two colours from $F6:2000 every
  // frame, and kind 1 with a period of 3 (counts only).
  static void Records(QvWram* w) {
    // Each record takes 12 bytes. In r0, 16 is the first colour, so the output starts 32 bytes
    // into $2200; 0x00, 0x20 is the address 0x2000, low byte first.
    const uint8_t r0[12] = {0x13, 16, 2, 0, 0, 1, 0x00, 0x20, 0, 0, 0, 0};
    const uint8_t r1[12] = {0x11, 40, 1, 0, 0, 3, 0x00, 0x30, 0, 0, 0, 0};
    for (uint32_t i = 0; i < 12; i++) {
      QvWramWrite8(w, kQvPalAnimRecords + i, r0[i]);
      QvWramWrite8(w, kQvPalAnimRecords + 12 + i, r1[i]);
    }
  }
  static void ExpectSame(const QvWram* a, const QvWram* b) {
    EXPECT_EQ(memcmp(a->bytes, b->bytes, sizeof a->bytes), 0);
  }
};

TEST_F(PalAnimRun, OneRunIsOneEnabledTickWithTheProgramsRom) {
  QvTestRom rom = QvTestRomMake();
  std::vector<uint16_t> frames;
  for (uint16_t f = 0; f < 4; f++) frames.insert(frames.end(), {uint16_t(0x0100 + f), uint16_t(0x0200 + f)});
  QvTestPalFramesPut(rom, 0x2000, frames);
  QvTestRomTrust(rom);
  ASSERT_EQ(QvRomLoad(QvTestWriteFile(dir.File("r.sfc"), rom).c_str()), 1);
  int32_t len = 0;
  const uint8_t* image = QvRomImageGet(&len);
  ASSERT_NE(image, nullptr);

  WramPtr a(QvWramCreate()), b(QvWramCreate());
  ASSERT_TRUE(a && b);
  Records(a.get());
  Records(b.get());
  for (int t = 0; t < 4; t++) {
    SCOPED_TRACE(t);
    // The run gets nothing but the image and finds the ROM by itself; the tick on b is handed the
    // matching context, enabled and with the loaded ROM.
    QvFieldPalAnimRun(a.get());
    const QvPalAnimContext c{b.get(), 1, nullptr, 0, nullptr, nullptr, image, len};
    QvFieldPalAnimTick(&c);
    ExpectSame(a.get(), b.get());
  }
  // Not a still picture: the colours of frame 0 after four frames.
  EXPECT_EQ(QvWramRead16(a.get(), 0x7E2200 + 32), 0x0100);
  EXPECT_EQ(QvWramRead16(a.get(), 0x7E2200 + 34), 0x0200);
  // Four ticks at a period of 3 leave the count at 1: it goes 1, 2, 0, 1.
  EXPECT_EQ(QvWramRead8(a.get(), kQvPalAnimRecords + 12 + 4), 1);
  EXPECT_EQ(notes.text, "");
}

TEST_F(PalAnimRun, WithoutARomImageTheTickReadsNoRom) {
  // The reset in SetUp has to leave no ROM loaded, or the run would find one and differ from the
  // tick without a ROM.
  ASSERT_EQ(QvRomImageGet(nullptr), nullptr);
  WramPtr a(QvWramCreate()), b(QvWramCreate());
  ASSERT_TRUE(a && b);
  Records(a.get());
  Records(b.get());
  QvWramWrite16(a.get(), 0x7E2200 + 32, 0x1234);
  QvWramWrite16(b.get(), 0x7E2200 + 32, 0x1234);
  QvFieldPalAnimRun(a.get());
  const QvPalAnimContext c{b.get(), 1, nullptr, 0, nullptr, nullptr, nullptr, 0};
  QvFieldPalAnimTick(&c);
  ExpectSame(a.get(), b.get());
  EXPECT_EQ(QvWramRead8(a.get(), kQvPalAnimRecords + 3), 1);  // the record still stepped
  QvFieldPalAnimRun(nullptr);
}

}  // namespace
