// The object families run together on the synthetic location: the sprite
// loads of the event script, the movement ops and the frame tick's
// integration, the show and hide of objects with their slots, the animation
// timer and the frame uploads, the OAM build and the sprite renderer's part
// of the field picture, and the same objects drawn from sprite sheets.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "field/field_state.h"
#include "field/field_tick.h"
#include "field/host_sprites.h"
#include "field/oam_build.h"
#include "field/object_move.h"
#include "field/wram.h"
#include "render/motion_record.h"
#include "run/run_record.h"
#include "support/container_writer.h"
#include "support/synthetic_sheet.h"
#include "support/field_frame.h"
#include "support/object_location.h"
#include "support/temp_files.h"

namespace {

using Rgb = std::array<uint8_t, 3>;

QvTestSceneObject Still(uint8_t x, uint8_t y, int prio = -1) {
  QvTestSceneObject o;
  o.x = x;
  o.y = y;
  o.prio = prio;
  return o;
}

// Walks to tile (tx, ty) with op $96.
QvTestSceneObject Walker(uint8_t x, uint8_t y, uint8_t tx, uint8_t ty) {
  QvTestSceneObject o = Still(x, y);
  o.run = {0x96, tx, ty};
  return o;
}

// An object without a sprite that only runs ops.
QvTestSceneObject Runner(std::vector<uint8_t> run) {
  QvTestSceneObject o;
  o.sprite = false;
  o.run = std::move(run);
  return o;
}

uint8_t Byte(const QvWram* w, uint32_t a) { return QvWramRead8(w, a); }
uint16_t Word(const QvWram* w, uint32_t a) { return QvWramRead16(w, a); }
uint32_t O2(int n) { return 2 * uint32_t(n); }

// The op the object's script position is on.
uint8_t OpAt(const QvFieldState* s, int n) {
  const int32_t ip = s->vm[n].ip;
  return ip >= 0 && ip < s->codeLen ? s->code[ip] : 0xEE;
}

// ---- Movement, on the work RAM of the field tick ----

class ObjectWalk : public testing::Test {
 protected:
  void SetUp() override { QvFieldMoveTestReset(); }
  void TearDown() override { world.reset(); }
  void Load(const QvTestObjectScene& scene) {
    world = QvTestObjWorldLoad(scene);
    ASSERT_TRUE(world && world->loaded && world->State());
    s = world->State();
    w = s->wram;
  }
  QvTestNotes notes;
  std::unique_ptr<QvTestFieldWorld> world;
  QvFieldState* s = nullptr;
  QvWram* w = nullptr;
};

// A run of ticks over which the x word starts at `x` and gains `step` a tick.
struct XRun {
  int first, last;
  uint16_t x;
  int step;
};

// Speed 16 at direction 0 moves 7/16 pixel a frame (the sine's 127 / 256 of
// 16): the x word gains 7 a frame. The script runs one frame in four and
// issues a 4-frame step each time. The step whose third frame would carry the
// object from tile 2 into tile 3 ends there with the object standing (the
// tile changes on one axis while the step is under way), the next step's
// first frame crosses, and on tile 3 the op ends.
TEST_F(ObjectWalk, PositionWordsFollowTheStepsFrameByFrame) {
  QvTestObjectScene scene;
  scene.objects = {Runner({}), Walker(2, 5, 3, 5)};
  Load(scene);
  ASSERT_EQ(Word(w, 0x7E1802), 0x0280);
  ASSERT_EQ(Word(w, 0x7E1882), 0x05FF);
  const XRun runs[] = {{1, 18, 0x0287, 7}, {19, 20, 0x02FE, 0}, {21, 24, 0x0305, 7}, {25, 40, 0x031A, 0}};
  for (const XRun& r : runs) {
    for (int t = r.first; t <= r.last; t++) {
      QvFieldTick(s);
      ASSERT_EQ(Word(w, 0x7E1802), r.x + r.step * (t - r.first)) << "tick " << t;
      ASSERT_EQ(Word(w, 0x7E1882), 0x05FF) << "tick " << t;
      if (t <= 24) {
        ASSERT_EQ(OpAt(s, 1), 0x96) << "tick " << t;
        ASSERT_EQ(Byte(w, 0x7E1902), 7) << "tick " << t;
        ASSERT_EQ(Byte(w, 0x7E1982), 0) << "tick " << t;
      }
    }
  }
  EXPECT_EQ(OpAt(s, 1), 0xB2);      // past the op, on its halt
  EXPECT_EQ(Byte(w, 0x7E1602), 3);  // facing right
  EXPECT_EQ(Byte(w, 0x7E1682), 0);  // the walk stopped: standing animation
  EXPECT_EQ(s->moveTask[1], 0);
}

// The probe of each step asks the location's collision map about the tile
// the next frame reaches. The last step that stays on tile 5 leaves the x
// word at $05FA; the next step would enter the solid cell (6, 8), and so
// would its random retry (the ROM's random table is 0: east again), so the
// object stands for good.
TEST_F(ObjectWalk, ACollisionCellStopsTheStepThatWouldEnterIt) {
  QvTestObjectScene scene;
  scene.objects = {Runner({}), Walker(4, 8, 9, 8)};
  scene.solid = {{6, 8}};
  Load(scene);
  uint16_t last = Word(w, 0x7E1802);
  for (int t = 1; t <= 56; t++) {
    QvFieldTick(s);
    const uint16_t x = Word(w, 0x7E1802);
    ASSERT_GE(x, last) << "tick " << t;
    ASSERT_LT(x, 0x0600) << "tick " << t;
    last = x;
  }
  EXPECT_EQ(last, 0x05FA);
  for (int t = 57; t <= 120; t++) {
    QvFieldTick(s);
    ASSERT_EQ(Word(w, 0x7E1802), 0x05FA) << "tick " << t;
    ASSERT_EQ(Word(w, 0x7E1882), 0x08FF) << "tick " << t;
    ASSERT_EQ(Byte(w, 0x7E1902), 0) << "tick " << t;
    ASSERT_EQ(Byte(w, 0x7E1982), 0) << "tick " << t;
  }
  EXPECT_EQ(OpAt(s, 1), 0x96);      // still walking: the op never reaches its tile
  EXPECT_EQ(Byte(w, 0x7E1682), 0);  // a step of no speed selects the standing animation
}

// Another object one tile ahead: once the walker is on screen its collision
// gate sees the solid object in its way and turns the step 48 steps on (from
// east, 0, to 48): velocity bytes (3, 7) instead of (7, 0), facing down.
struct AheadCase {
  const char* name;
  bool obstacle;
  uint8_t vx, vy, facing;
  uint16_t x, y;  // the position words after tick 5
  int32_t blocked;
};

class ObjectAhead : public ObjectWalk, public testing::WithParamInterface<AheadCase> {};

TEST_P(ObjectAhead, TurnsTheGatedStepWhenAnotherObjectIsInTheWay) {
  const AheadCase& c = GetParam();
  QvTestObjectScene scene;
  scene.objects = {Runner({}), Walker(2, 10, 6, 10)};
  if (c.obstacle) scene.objects.push_back(Still(3, 10));
  Load(scene);
  for (int t = 1; t <= 4; t++) QvFieldTick(s);
  // The first step is issued before the walker is shown: not gated.
  ASSERT_EQ(Byte(w, 0x7E1902), 7);
  ASSERT_EQ(Byte(w, 0x7E1982), 0);
  ASSERT_EQ(Word(w, 0x7E1802), 0x029C);
  int32_t checks0 = 0, skipped0 = 0, blocked0 = 0;
  QvFieldMoveGateCounts(&checks0, &skipped0, &blocked0);
  QvFieldTick(s);
  int32_t checks = 0, skipped = 0, blocked = 0;
  QvFieldMoveGateCounts(&checks, &skipped, &blocked);
  EXPECT_EQ(checks - checks0, 1);
  EXPECT_EQ(skipped - skipped0, 0);
  EXPECT_EQ(blocked - blocked0, c.blocked);
  EXPECT_EQ(Byte(w, 0x7E1902), c.vx);
  EXPECT_EQ(Byte(w, 0x7E1982), c.vy);
  EXPECT_EQ(Byte(w, 0x7E1602), c.facing);
  EXPECT_EQ(Word(w, 0x7E1802), c.x);
  EXPECT_EQ(Word(w, 0x7E1882), c.y);
  if (!c.obstacle) return;
  // It goes round below: never on the obstacle's tile.
  for (int t = 6; t <= 80; t++) {
    QvFieldTick(s);
    ASSERT_FALSE(Byte(w, 0x7E1803) == 3 && Byte(w, 0x7E1883) == 10) << "tick " << t;
  }
  EXPECT_EQ(Word(w, 0x7E1804), 0x0380);  // the obstacle stands where it was put
  EXPECT_EQ(Word(w, 0x7E1884), 0x0AFF);
}

INSTANTIATE_TEST_SUITE_P(Cases, ObjectAhead,
                         testing::Values(AheadCase{"ObjectAhead", true, 3, 7, 1, 0x029F, 0x0B06, 1},
                                         AheadCase{"WayClear", false, 7, 0, 3, 0x02A3, 0x0AFF, 0}),
                         [](const testing::TestParamInfo<AheadCase>& i) { return std::string(i.param.name); });

// ---- Sprites, slots, animation and the OAM ----

using ObjectSprites = ObjectWalk;

struct OamPiece {
  uint8_t x, y, tile, attr;
};
struct OamObject {
  int object;
  int entry;     // first OAM entry
  uint8_t high;  // its high-table byte: $0900 + high
  OamPiece pieces[4];
};

// Four objects in three bands after two ticks (two uploads a frame). Slots
// go by the order they are shown (25, 24, 23, 22: tile bases $188, $180,
// $168, $160); a piece's attributes are the name-table bit $0D01 and the
// priority pair of the band's byte ($0C00 for the upper pieces, dy $E0;
// $0C01 for the lower, dy $F0). Within a band the lower object comes first.
TEST_F(ObjectSprites, OamBandsHoldEachObjectsPiecesByItsPriorityByte) {
  QvTestObjectScene scene;
  scene.objects = {Runner({}), Still(4, 4, 0x0B), Still(9, 4, 0x32), Still(9, 9, 0x32), Still(12, 6, 0x37)};
  Load(scene);
  QvFieldTick(s);
  QvFieldTick(s);
  const OamObject want[] = {
      {1, 4, 0x01, {{56, 47, 0x88, 0x31}, {72, 47, 0x8A, 0x31}, {56, 63, 0x8C, 0x01}, {72, 63, 0x8E, 0x01}}},
      {3, 28, 0x07, {{136, 127, 0x68, 0x21}, {152, 127, 0x6A, 0x21}, {136, 143, 0x6C, 0x31}, {152, 143, 0x6E, 0x31}}},
      {2, 32, 0x08, {{136, 47, 0x80, 0x21}, {152, 47, 0x82, 0x21}, {136, 63, 0x84, 0x31}, {152, 63, 0x86, 0x31}}},
      {4, 104, 0x1A, {{184, 79, 0x60, 0x31}, {200, 79, 0x62, 0x31}, {184, 95, 0x64, 0x31}, {200, 95, 0x66, 0x31}}},
  };
  std::set<int> used;
  for (const OamObject& o : want) {
    for (int i = 0; i < 4; i++) {
      const int e = o.entry + i;
      used.insert(e);
      const uint32_t at = 0x7E0700 + 4 * uint32_t(e);
      EXPECT_EQ(Byte(w, at), o.pieces[i].x) << "entry " << e;
      EXPECT_EQ(Byte(w, at + 1), o.pieces[i].y) << "entry " << e;
      EXPECT_EQ(Byte(w, at + 2), o.pieces[i].tile) << "entry " << e;
      EXPECT_EQ(Byte(w, at + 3), o.pieces[i].attr) << "entry " << e;
      int owner = -1, frame = -1, piece = -1;
      EXPECT_EQ(QvFieldOamOwner(e, &owner, &frame, &piece), 1) << "entry " << e;
      EXPECT_EQ(owner, o.object) << "entry " << e;
      EXPECT_EQ(piece, i) << "entry " << e;
    }
    EXPECT_EQ(Byte(w, 0x7E0900 + o.high), 0xAA) << "object " << o.object;  // large, X bit 8 clear
  }
  // What the bands do not use is parked below the picture.
  for (int e = 4; e < 128; e++) {
    if (used.count(e)) continue;
    EXPECT_EQ(Byte(w, 0x7E0701 + 4 * uint32_t(e)), 224) << "entry " << e;
    EXPECT_EQ(QvFieldOamOwner(e, nullptr, nullptr, nullptr), 0) << "entry " << e;
  }
  EXPECT_EQ(Word(w, 0x7E01DF), 0x0720);  // band ends: front, middle, back
  EXPECT_EQ(Word(w, 0x7E01DB), 0x0790);
  EXPECT_EQ(Word(w, 0x7E01DD), 0x08B0);
}

// A frame the animation shows, and for how many ticks.
struct FrameRun {
  uint8_t frame;
  int ticks;
};

struct AnimCase {
  const char* name;
  QvTestSceneObject object;
  std::vector<FrameRun> runs;  // from tick 1
};

class ObjectAnim : public ObjectWalk, public testing::WithParamInterface<AnimCase> {};

// The timer counts each entry of the duration list; the list's 0 restarts
// the animation at its first frame with the first duration. The first tick
// on screen steps to entry 1. Each new frame is uploaded and in the OAM on
// the tick it starts.
TEST_P(ObjectAnim, FramesStepAsTheDurationTableSays) {
  const AnimCase& c = GetParam();
  QvTestObjectScene scene;
  scene.objects = {Runner({}), c.object};
  Load(scene);
  int t = 0;
  for (const FrameRun& r : c.runs) {
    for (int k = 0; k < r.ticks; k++) {
      QvFieldTick(s);
      t++;
      ASSERT_EQ(Byte(w, 0x7E0F03), r.frame) << "tick " << t;
      int owner = -1, frame = -1;
      ASSERT_EQ(QvFieldOamOwner(28, &owner, &frame, nullptr), 1) << "tick " << t;
      ASSERT_EQ(owner, 1) << "tick " << t;
      ASSERT_EQ(frame, r.frame) << "tick " << t;
    }
  }
  // Every staging entry goes back once the OAM build has taken the pieces.
  for (uint32_t a = 0x7E0BC0; a <= 0x7E0BC3; a++) EXPECT_EQ(Byte(w, a), 0x80) << std::hex << a;
}

// Animation 0 shows frames 0, 1, 2 for 3, 5, 2 ticks; the walk selects
// animation 1, frames 3, 4 for 4 ticks each.
const AnimCase kAnimCases[] = {
    {"Standing", Still(6, 7), {{1, 5}, {2, 2}, {0, 3}, {1, 5}, {2, 2}, {0, 3}, {1, 5}}},
    {"Walking", Walker(2, 7, 6, 7), {{4, 4}, {3, 4}, {4, 4}, {3, 4}, {4, 4}, {3, 4}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ObjectAnim, testing::ValuesIn(kAnimCases),
                         [](const testing::TestParamInfo<AnimCase>& i) { return std::string(i.param.name); });

// A load leaves OAM entries 0-3 at Y = 0; the first frame of the fade-in
// after it sweeps the palettes and parks them below the picture (Y = 224),
// and the build, which leaves them alone, keeps them there.
TEST_F(ObjectSprites, TheFourEntriesBeforeTheBandsAreParked) {
  QvTestObjectScene scene;
  scene.objects = {Runner({}), Still(6, 7)};
  Load(scene);
  for (int e = 0; e < 4; e++) ASSERT_EQ(Byte(w, 0x7E0701 + 4 * uint32_t(e)), 0) << "entry " << e;
  QvFieldPalSweep(s);
  QvFieldOamHide4(s);
  for (int t = 1; t <= 3; t++) {
    QvFieldTick(s);
    for (int e = 0; e < 4; e++) EXPECT_EQ(Byte(w, 0x7E0701 + 4 * uint32_t(e)), 224) << "entry " << e << " tick " << t;
  }
}

// Op $81 in the init phase fills the object's sprite bytes from record
// kQvTestObjSprite through the object-sprite family, with no host hook.
TEST_F(ObjectSprites, LoadOpFillsTheSpriteBytesFromTheRecord) {
  QvTestObjectScene scene;
  scene.objects = {Runner({}), Still(6, 7)};
  Load(scene);
  struct Want {
    uint32_t addr;
    uint16_t value;
    bool word;
  };
  const Want want[] = {
      {0x7E1103, kQvTestObjSprite, false},  // sprite id
      {0x7E1100 + 2, 3, false},             // class: a party sprite outside the party
      {0x7E1202, 0xD2, false},              // graphics bank, straight from the ROM
      {0x7E1280 + 2, 0x0000, true},         // graphics address
      {0x7E1203, 0, false},                 // size class
      {0x7E1302, 0xD3, false},              // assembly bank and address
      {0x7E1380 + 2, 0x0000, true},
      {0x7E1400 + 2, 0, true},   // palette 0
      {0x7E1480 + 2, 64, true},  // a facing block of the 256-byte frame table
      {0x7E1500 + 2, kQvTestObjFrames, true},
      {0x7E1580 + 2, kQvTestObjDurations, true},
      {0x7E1B03, 1, false},      // solid
      {0x7E1602, 1, false},      // facing down
      {0x7E1682, 0, true},       // animation 0, frame index 0
      {0x7E0C02, 0x2020, true},  // priority pair
  };
  for (const Want& e : want) EXPECT_EQ(e.word ? Word(w, e.addr) : Byte(w, e.addr), e.value) << std::hex << e.addr;
  EXPECT_EQ(notes.text.find("sprite load NOT PORTED"), std::string::npos);
}

// Thirty objects (five more than the single slots) are shown one after the
// other by a runner: each shows, waits and is switched off by op $0A, and
// the next is shown in the same pass. Each takes slot 25 (piece buffer
// $0320, tile base $188) that the one before gave back.
TEST_F(ObjectSprites, ADespawnedObjectsSlotIsTakenByTheNextAndNoneLeak) {
  constexpr int kShown = 30;
  QvTestObjectScene scene;
  std::vector<uint8_t> run;
  for (int k = 1; k <= kShown; k++) {
    const uint8_t o = uint8_t(2 * k);
    run.insert(run.end(), {0x7C, o, 0xAD, 0x02, 0x0A, o});
  }
  scene.objects = {Runner(run)};
  for (int k = 1; k <= kShown; k++) {
    QvTestSceneObject o = Still(uint8_t(1 + k % 13), uint8_t(2 + k % 9));
    o.hidden = true;
    scene.objects.push_back(o);
  }
  Load(scene);
  std::set<int> seen;
  for (int t = 1; t <= 2000 && OpAt(s, 0) != 0xB2; t++) {
    QvFieldTick(s);
    int shown = 0;
    for (int n = 1; n <= kShown; n++) {
      if (!(Byte(w, 0x7E0F00 + O2(n)) & 0x80)) continue;
      shown++;
      seen.insert(n);
      ASSERT_EQ(Word(w, 0x7E1700 + O2(n)), 0x0320) << "object " << n << " tick " << t;
      ASSERT_EQ(Word(w, 0x7E0D00 + O2(n)), 0x0188) << "object " << n << " tick " << t;
      ASSERT_EQ(Byte(w, 0x7E0B88 + 25), O2(n)) << "object " << n << " tick " << t;
    }
    ASSERT_LE(shown, 1) << "tick " << t;
  }
  ASSERT_EQ(OpAt(s, 0), 0xB2);
  QvFieldTick(s);
  EXPECT_EQ(int(seen.size()), kShown);
  for (uint32_t a = 0x7E0B89; a <= 0x7E0BA1; a++) EXPECT_EQ(Byte(w, a), 0x80) << std::hex << a;
  for (uint32_t a = 0x7E0BC0; a <= 0x7E0BC3; a++) EXPECT_EQ(Byte(w, a), 0x80) << std::hex << a;
  for (int e = 4; e < 128; e++) EXPECT_EQ(Byte(w, 0x7E0701 + 4 * uint32_t(e)), 224) << "entry " << e;
}

// ---- The picture ----

class ObjectPicture : public testing::Test {
 protected:
  void TearDown() override {
    ff.reset();
    QvTestRenderReset();
  }
  void Open(const QvTestObjectScene& scene) {
    ff = QvTestObjFrameOpen(scene);
    ASSERT_TRUE(ff && ff->world->loaded && ff->world->State());
    s = ff->world->State();
    w = s->wram;
  }
  Rgb Pixel(int32_t x, int32_t y) const {
    uint8_t c[3];
    QvTestFieldFramePixel(*ff, x, y, c);
    return {c[0], c[1], c[2]};
  }
  static Rgb Background() {
    const std::array<uint8_t, 3> c = QvTestStandardColour(17);  // BG2 everywhere off the front tiles
    return {c[0], c[1], c[2]};
  }
  static Rgb TileColour(int frame, int piece) {
    const std::array<uint8_t, 3> c = QvTestObjColourRgb(QvTestObjTileColour(QvTestObjTile(frame, piece)));
    return {c[0], c[1], c[2]};
  }
  void Ticks(int n) {
    for (int k = 0; k < n; k++) QvFieldTick(s);
  }
  QvTestNotes notes;
  std::unique_ptr<QvTestFieldFrame> ff;
  QvFieldState* s = nullptr;
  QvWram* w = nullptr;
};

// The object on tile (6, 7) stands at screen (104, 127); its pieces' OAM
// entries put their 16 x 16 corners at (88, 95), (104, 95), (88, 111) and
// (104, 111), and each shows its tile of the current frame.
struct PictureCase {
  int ticks;
  int frame;
};

class ObjectPictureFrames : public ObjectPicture, public testing::WithParamInterface<PictureCase> {};

TEST_P(ObjectPictureFrames, PiecesLandWhereTheirOamEntriesSayInTheFramesColours) {
  const PictureCase& c = GetParam();
  QvTestObjectScene scene;
  scene.objects = {Runner({}), Still(6, 7)};
  Open(scene);
  Ticks(c.ticks);
  ASSERT_EQ(Byte(w, 0x7E0F03), c.frame);
  ASSERT_EQ(Byte(w, 0x7E0770), 88);
  ASSERT_EQ(Byte(w, 0x7E0771), 95);
  ASSERT_EQ(QvTestFieldFrameCompose(*ff), 1);
  const int corner[4][2] = {{88, 95}, {104, 95}, {88, 111}, {104, 111}};
  for (int i = 0; i < 4; i++) {
    const int x = corner[i][0], y = corner[i][1];
    const Rgb want = TileColour(c.frame, i);
    EXPECT_EQ(Pixel(x, y), want) << "piece " << i;
    EXPECT_EQ(Pixel(x + 15, y), want) << "piece " << i;
    EXPECT_EQ(Pixel(x, y + 15), want) << "piece " << i;
    EXPECT_EQ(Pixel(x + 15, y + 15), want) << "piece " << i;
  }
  EXPECT_EQ(Pixel(87, 100), Background());
  EXPECT_EQ(Pixel(120, 100), Background());
  EXPECT_EQ(Pixel(100, 94), Background());
  EXPECT_EQ(Pixel(100, 127), Background());
}

INSTANTIATE_TEST_SUITE_P(Ticks, ObjectPictureFrames,
                         testing::Values(PictureCase{1, 1}, PictureCase{6, 2}, PictureCase{8, 0}, PictureCase{11, 1}));

// Every way of not being shown leaves the object's 32 x 32 box to the
// background and its OAM entries parked at Y = 224.
struct HiddenCase {
  const char* name;
  bool hiddenAtStart;
  std::vector<uint8_t> own;     // the object's run ops
  std::vector<uint8_t> runner;  // object 0's run ops
};

class ObjectHidden : public ObjectPicture, public testing::WithParamInterface<HiddenCase> {};

TEST_P(ObjectHidden, AHiddenObjectDrawsNothing) {
  const HiddenCase& c = GetParam();
  QvTestObjectScene scene;
  QvTestSceneObject o = Still(6, 7);
  o.hidden = c.hiddenAtStart;
  o.run = c.own;
  scene.objects = {Runner(c.runner), o};
  Open(scene);
  Ticks(1);
  ASSERT_EQ(QvTestFieldFrameCompose(*ff), 1);
  if (!c.hiddenAtStart) {
    ASSERT_EQ(Pixel(88, 95), TileColour(1, 0));  // drawn before it goes
  }
  // The hiding ops follow a wait4, four of the script's turns: 16 frames.
  Ticks(24);
  ASSERT_EQ(QvTestFieldFrameCompose(*ff), 1);
  EXPECT_EQ(Byte(w, 0x7E0F02), 0);
  for (int e = 4; e < 128; e++) EXPECT_EQ(Byte(w, 0x7E0701 + 4 * uint32_t(e)), 224) << "entry " << e;
  int wrong = 0;
  for (int y = 95; y < 127; y++)
    for (int x = 88; x < 120; x++) wrong += Pixel(x, y) != Background();
  EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ObjectHidden,
                         testing::Values(HiddenCase{"FromTheStart", true, {}, {}},
                                         HiddenCase{"ByItsOwnHideOp", false, {0xB9, 0x91}, {}},
                                         HiddenCase{"ByAnotherObjectsHideOp", false, {}, {0xB9, 0x7D, 0x02}},
                                         HiddenCase{"SwitchedOffByOp0A", false, {}, {0xB9, 0x0A, 0x02}}),
                         [](const testing::TestParamInfo<HiddenCase>& i) { return std::string(i.param.name); });

// Each piece's motion object is the field object that built it.
TEST_F(ObjectPicture, TheMotionRecordNamesTheFieldObjectBehindItsPieces) {
  QvTestObjectScene scene;
  scene.objects = {Runner({}), Still(6, 7)};
  Open(scene);
  Ticks(1);
  ASSERT_EQ(QvTestFieldFrameCompose(*ff), 1);
  const QvMotionRecord* m = QvMotionCurrent();
  ASSERT_EQ(m->objectCount, 4);  // one a piece
  for (int k = 0; k < 4; k++) {
    EXPECT_EQ(m->objectIds[k], 1) << k;
    EXPECT_EQ(m->objectX[k], 104) << k;  // the object's position in pixels
    EXPECT_EQ(m->objectY[k], 127) << k;
  }
}

// ---- The objects from their sprite sheets ----

// Without frame-legs the game's OAM is not drawn: the field picture draws the
// objects from their sheets through the frame's run record. Sheet frame k is
// a 16 x 16 block of colour k + 1 standing on the foot.
class ObjectSheets : public ObjectPicture {
 protected:
  static Rgb SheetColour(int k) { return Rgb{uint8_t(30 + 50 * k), uint8_t(220 - 50 * k), 90}; }
  void SetUp() override {
    // The block's lower-left corner one column left of the foot, its bottom
    // line on the foot's.
    std::vector<uint8_t> sheet = QvTestSheetBlocks({SheetColour(0), SheetColour(1), SheetColour(2)}, 4, -16, -16);
    QvTestContainer c;
    QvTestContainerAdd(c, kQvTestKindSpriteSheet, kQvTestObjSprite, sheet);
    // Standing: frames 1 then 2, three game frames each.
    QvTestContainerAdd(c, kQvTestKindSpriteAnim, kQvTestObjSprite,
                       QvTestAnimBlob({{{1, 1, 1, 1, 3}, {2, 2, 2, 2, 3}}}));
    std::vector<uint8_t> bytes = QvTestContainerBytes(c);
    uint8_t* image = static_cast<uint8_t*>(malloc(bytes.size()));
    ASSERT_TRUE(image);
    memcpy(image, bytes.data(), bytes.size());
    ASSERT_EQ(QvAssetAdopt(&assets, image, int32_t(bytes.size())), 1);
    run.reset(new QvRun{});
    run->assets = &assets;
    run->leadObject = -1;
  }
  void TearDown() override {
    ObjectPicture::TearDown();
    QvAssetClose(&assets);
  }
  int Compose() {
    QvFieldPictureFrame f = QvTestFieldFrameInputs(*ff);
    f.run = run.get();
    return QvTestFieldFrameCompose(*ff, f);
  }
  QvTestEnv legs{"QV_FRAMELEGS", "0"};
  QvAssetContainer assets{};
  std::unique_ptr<QvRun> run;
};

TEST_F(ObjectSheets, AnObjectIsDrawnFromItsSheetInTheComposedFrame) {
  QvTestObjectScene scene;
  scene.objects = {Runner({}), Still(6, 7, 0x30)};
  Open(scene);
  ASSERT_EQ(QvFieldFrameLegsOn(), 0);
  s->objects[1].spriteId = kQvTestObjSprite;
  Ticks(1);
  ASSERT_EQ(Compose(), 1);
  // The object stands at (104, 127); the picture's camera line is the scroll
  // + 1, so the block covers columns 88-103 and lines 111-126. The first
  // step of the standing animation leaves its first record at once.
  ASSERT_EQ(run->drawCount, 1);
  EXPECT_EQ(run->drawList[0].object, 1);
  EXPECT_EQ(run->drawList[0].stencil, 0);
  EXPECT_EQ(run->objFrame[1], 2);
  EXPECT_EQ(Byte(w, 0x7E0F03), 2);  // written back for the game
  EXPECT_EQ(Pixel(88, 111), SheetColour(2));
  EXPECT_EQ(Pixel(103, 126), SheetColour(2));
  EXPECT_EQ(Pixel(104, 120), Background());
  EXPECT_EQ(Pixel(87, 120), Background());
  EXPECT_EQ(Pixel(95, 110), Background());
  EXPECT_EQ(Pixel(95, 127), Background());
  // Three frames later the animation is back on its first record.
  for (int k = 0; k < 3; k++) {
    Ticks(1);
    ASSERT_EQ(Compose(), 1);
  }
  EXPECT_EQ(run->objFrame[1], 1);
  EXPECT_EQ(Pixel(96, 118), SheetColour(1));
}

}  // namespace
