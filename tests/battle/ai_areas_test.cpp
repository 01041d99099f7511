/*
 * Checks the shapes that turn a centre, a size and a side into a list of combatants, and the list
 * builder and target helpers around them. The shapes read their parameters from $9604-$9608 and
 * leave their list at $99C0, closed by 0xFF. QvBattleAreaList reads an area record from the ROM,
 * runs a shape for its entries and puts the outcome into the target lists at $AD8E and $AECC. It
 * returns 1 when the list holds someone, 0 when nobody is found and 2 when it kept the old lists.
 * ROM tables are filled before the image is installed.
 */
#include "battle/ai_areas.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "battle/battle_geometry.h"
#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "battle/enemy_ai.h"
#include "support/ai_script_rom.h"
#include "support/battle_frame_rig.h"
#include "support/battle_rom_fixture.h"

namespace {

constexpr int32_t kAreaPointers = 0x0C2AB0;
constexpr int32_t kSquareTable = 0x0CFB6F;

// A battle with nobody present and nobody on the field; Put places
// combatant c on the field at (x, y).
struct AreaRig {
  QvBattleFrameRig rig{0, 0};
  // w and ctx point into rig, which has to be declared first because members are initialised in
  // order of declaration.
  QvWram* w = rig.w;
  QvBattleContext* ctx = rig.ctx.get();
  AreaRig() { QvTestAiWramClear(w); }
  void Put(int32_t c, uint8_t x, uint8_t y, bool present = true) {
    // Being on the field and being present are separate bytes: $96F5 marks the field, and $AEFF
    // holds 0xFF for an absent combatant. 0x20 + c only has to differ from 0xFF.
    QvBattleWr8(w, 0x96F5 + uint32_t(c), 1);
    QvBattleWr8(w, 0x1D0C + uint32_t(c), x);
    QvBattleWr8(w, 0x1D23 + uint32_t(c), y);
    if (present) QvBattleWr8(w, 0xAEFF + uint32_t(c), 0x20 + uint32_t(c));
  }
  void Shape(uint8_t side, uint8_t centre, uint8_t second, uint8_t size, uint8_t mode = 0) {
    // Side 0 scans the enemies and 1 the party, and 0xFF as second means none. Size is a circle's
    // limit; mode picks the near (0) or far (1) side of a band.
    QvBattleWr8(w, 0x9604, side);
    QvBattleWr8(w, 0x9605, centre);
    QvBattleWr8(w, 0x9606, second);
    QvBattleWr8(w, 0x9607, size);
    QvBattleWr8(w, 0x9608, mode);
  }
  std::vector<int> List(uint32_t at, uint32_t n = 12) const {
    std::vector<int> v;
    for (uint32_t i = 0; i < n; i++) v.push_back(QvBattleRd8(w, at + i));
    return v;
  }
  // The shape's list up to its first 0xFF.
  std::vector<int> Found() const {
    // The limit of 12 is needed because a full list has no 0xFF to stop at.
    std::vector<int> v;
    for (uint32_t i = 0; i < 12 && QvBattleRd8(w, 0x99C0 + i) != 0xFF; i++) v.push_back(QvBattleRd8(w, 0x99C0 + i));
    return v;
  }
};

// An area record at bank-CC pointer ptr: its entries {shape, origin, size}.
void PutArea(QvTestRom& rom, int32_t area, uint16_t ptr, std::vector<std::vector<uint8_t>> entries) {
  // Pointers take two bytes, so area 1 has its own at +2. With ptr 0x3000 the number of entries is
  // at 0x0C3000, entry 0 at 0x0C3001 and entry 1 at 0x0C3004. An empty list of entries is allowed
  // and writes a count of 0.
  QvTestRomPut16(rom, kAreaPointers + 2 * area, ptr);
  QvTestRomPut8(rom, 0x0C0000 | ptr, uint8_t(entries.size()));
  for (size_t e = 0; e < entries.size(); e++)
    QvTestRomPutBlock(rom, int32_t(0x0C0000 | ptr) + 1 + 3 * int32_t(e), entries[e]);
}

// The radius is compared with the sum of the squares, without a root. 32 pixels are 2 units and
// measure 4, so 5 is out at radius 3 and in at 4; 48 and 16 pixels give 9 + 1 = 10.
TEST(AiAreaCircle, MeasuresInUnitsOf16PixelsWithoutARomImage) {
  struct Case {
    uint8_t radius;
    std::vector<int> found;
  };
  // Centre 4 at (64, 64); 5 two units right (measure 4); 6 three right and
  // one down (10); 7 beside the centre but excluded; 8 flagged by an effect.
  for (const Case& c : {Case{3, {4}}, Case{4, {4, 5}}, Case{9, {4, 5}}, Case{10, {4, 5, 6}}}) {
    AreaRig a;
    a.Put(4, 64, 64);
    a.Put(5, 96, 64);
    a.Put(6, 112, 80);
    a.Put(7, 64, 64);
    // 7 and 8 stand on the centre itself and measure 0, so only their flags can keep them out.
    QvBattleWr8(a.w, 0x9FF7 + 7, 0x80);
    a.Put(8, 64, 64);
    QvBattleWr8(a.w, 0xA0A8 + 8, 1);
    a.Shape(0, 4, 0xFF, c.radius);
    QvBattleAreaCircle(a.ctx);
    EXPECT_EQ(a.Found(), c.found) << "radius " << int(c.radius);
    EXPECT_EQ(a.List(0xA62D), std::vector<int>(12, 0xFF));
  }
}

TEST(AiAreaCircle, SumsTheSquareTableBytesIn8BitsWithARomImage) {
  QvTestRom rom = QvTestRomMake();
  // These bytes are not squares. With squares 5 would measure 4 and be in, and 6 would measure 10
  // and be out; the opposite result shows that the table is read and that the sum wraps at 256.
  QvTestRomPut8(rom, kSquareTable + 0, 0);
  QvTestRomPut8(rom, kSquareTable + 1, 10);
  QvTestRomPut8(rom, kSquareTable + 2, 5);
  QvTestRomPut8(rom, kSquareTable + 3, 250);
  QvTestBattleRomInstall install(rom);
  AreaRig a;
  a.Put(4, 64, 64);
  a.Put(5, 96, 64);   // dx 2: 0 + 5
  a.Put(6, 112, 80);  // dx 3, dy 1: 10 + 250 = 260, 4 in 8 bits
  a.Shape(0, 4, 0xFF, 4);
  QvBattleAreaCircle(a.ctx);
  EXPECT_EQ(a.Found(), (std::vector<int>{4, 6}));
}

// A circle lists its centre only by scanning it, so enemy 4 is missing when the party is scanned.
// Seat 1 is 6 pixels off on each axis, which is 0 units.
TEST(AiAreaCircle, ACentreOffTheScannedSideLeavesNoHead) {
  AreaRig a;
  a.Put(4, 64, 64);
  a.Put(1, 70, 70);
  a.Shape(1, 4, 0xFF, 4);  // the party side scanned around an enemy
  QvBattleAreaCircle(a.ctx);
  EXPECT_EQ(a.Found(), (std::vector<int>{1}));
}

TEST(AiAreaRow, TakesWithin32LinesAndAlwaysHeadsWithTheCentre) {
  AreaRig a;
  a.Put(4, 10, 40);
  a.Put(5, 200, 8);
  a.Put(6, 200, 7);
  a.Put(7, 0, 72);
  a.Put(8, 0, 73);
  a.Shape(0, 4, 0xFF, 0);
  QvBattleAreaRow(a.ctx);
  EXPECT_EQ(a.Found(), (std::vector<int>{4, 5, 7}));
  a.Put(0, 5, 10);   // the party scanned around seat 0 near the top: 0-42
  a.Put(1, 99, 0);
  a.Put(2, 99, 43);
  a.Shape(1, 4, 0xFF, 0);
  QvBattleWr8(a.w, 0x1D23 + 4, 10);
  QvBattleAreaRow(a.ctx);
  EXPECT_EQ(a.Found(), (std::vector<int>{4, 0, 1})) << "the row heads with its centre on either side";
}

TEST(AiAreaBand, NearSideHoldsBothEndsFarSideOnlyBetween) {
  // Without a geometry pack every sine is 0; the bearings along a level line
  // are 0 (right) and 128 (left). O = 3 at x 40, E = 4 at x 200: 5 lies
  // between them, 6 beyond E.
  for (int mode = 0; mode < 2; mode++) {
    AreaRig a;
    a.Put(3, 40, 100);
    a.Put(4, 200, 100);
    a.Put(5, 120, 100);
    a.Put(6, 230, 100);
    // The bearing from E back to 5 has to be the half turn, 128. If it were not, the lists below
    // would differ for a reason outside the band, so the test stops here.
    ASSERT_EQ(QvBattleBearing(200, 100, 120, 100), 128) << "the level bearings this case stands on";
    // Combatant 3 is on the scanned side as well, but as the origin O it does not appear in either
    // list.
    a.Shape(0, 3, 4, 2, uint8_t(mode));
    QvBattleAreaBand(a.ctx);
    if (mode == 0) EXPECT_EQ(a.Found(), (std::vector<int>{4, 5, 6})) << "E heads the list";
    else EXPECT_EQ(a.Found(), (std::vector<int>{4, 5})) << "beyond E is out on the far side";
  }
}

struct ListRig : AreaRig {
  QvTestRom rom = QvTestRomMake();
  ListRig() {
    QvTestAiRomTables(rom);
    // The largest square, 15 * 15 = 225, still fits a byte, so distances through the ROM match the
    // plain squares. Seats 0 and 1 are one unit apart; seat 2 is far outside a radius of 1.
    for (int32_t d = 0; d < 16; d++) QvTestRomPut8(rom, kSquareTable + d, uint8_t(d * d));
    Put(0, 32, 32);
    Put(1, 48, 32);
    Put(2, 200, 200);
  }
};

TEST(AiAreaList, ACircleAroundTheFirstTargetListsThePartyNearIt) {
  ListRig a;
  // One entry: shape 1 is the circle, origin 1 takes the target in $B2AE as its centre, and the
  // size is 1. The centre heads the list, hence 1 before 0 in both copies.
  PutArea(a.rom, 1, 0x3000, {{1, 1, 1}});
  QvTestBattleRomInstall install(a.rom);
  QvBattleWr8(a.w, 0xB2AE, 1);
  EXPECT_EQ(QvBattleAreaList(a.ctx, 1, 0, -1, 0), 1);
  EXPECT_EQ(a.List(0xAD8E, 3), (std::vector<int>{1, 0, 0xFF}));
  EXPECT_EQ(QvBattleRd8(a.w, 0xAD8D), 2);
  EXPECT_EQ(QvBattleRd8(a.w, 0xAECB), 2);
  EXPECT_EQ(a.List(0xAECC, 3), (std::vector<int>{1, 0, 0xFF}));
}

TEST(AiAreaList, ASecondEntryMergesTheBytesPastTheShapesList) {
  ListRig a;
  PutArea(a.rom, 1, 0x3000, {{1, 1, 1}, {1, 1, 1}});
  QvTestBattleRomInstall install(a.rom);
  QvBattleWr8(a.w, 0xB2AE, 1);
  // Each entry works 11 bytes further on: entry 1 reads from $99C0 + 11 = $99CB and writes to
  // $AD8E + 11 = $AD99 and $AECC + 11 = $AED7. This fill clears the rest of that window,
  // $99CD-$99D5, so that just the 1 and the 2 are counted.
  QvBattleFill(a.w, 0x99CD, 9, 0xFF);
  QvBattleWr8(a.w, 0x99CD, 2);  // a party member past the list: merged and counted
  EXPECT_EQ(QvBattleAreaList(a.ctx, 1, 0, -1, 0), 1);
  // Entry 1 takes $99CB ($FF), $99CC (the shape, 1) and $99CD (2) into
  // $AD99.. and $AED7..; its count is the lists' count.
  EXPECT_EQ(a.List(0xAD99, 3), (std::vector<int>{0xFF, 1, 2}));
  EXPECT_EQ(a.List(0xAED7, 3), (std::vector<int>{0xFF, 1, 2}));
  EXPECT_EQ(QvBattleRd8(a.w, 0xAECB), 2);
  EXPECT_EQ(QvBattleRd8(a.w, 0xAD8D), 2) << "the end count is the first 0xFF of $AD8E..";
}

// Entry 0 could be built on its own, but one entry that cannot be makes the whole area return 2.
// The 0x33 bytes show that $AD8E was not touched for entry 0 either.
TEST(AiAreaList, AnEntryItCannotBuildKeepsTheListsAndSaysSo) {
  ListRig a;
  PutArea(a.rom, 7, 0x3000, {{1, 1, 1}, {1, 4, 1}});  // origin 4 without a second target
  QvTestBattleRomInstall install(a.rom);
  QvBattleFill(a.w, 0xAD8E, 11, 0x33);
  setenv("QV_BATTLE_TRACE", "1", 1);
  QvBattleTraceTestReset();
  a.ctx->frame = 12;
  testing::internal::CaptureStderr();
  EXPECT_EQ(QvBattleAreaList(a.ctx, 7, 0, -1, 0), 2);
  const std::string err = testing::internal::GetCapturedStderr();
  unsetenv("QV_BATTLE_TRACE");
  QvBattleTraceTestReset();
  EXPECT_NE(err.find("areafx f12 area 07 entry 1 (01 04): this shape is NOT PORTED -- the list kept\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(a.List(0xAD8E, 11), std::vector<int>(11, 0x33));
}

// 0 is a built area with nobody in it, unlike 2, where the old list stands. Mode 4 adds $B2AE
// without looking for duplicates: 1 is already listed, and the list becomes 1, 0, 1 with a count
// of 3.
TEST(AiAreaList, NothingFoundReturns0AndModeFourAddsTheDefaultTarget) {
  {
    ListRig a;
    PutArea(a.rom, 1, 0x3000, {{1, 1, 0}});
    QvTestBattleRomInstall install(a.rom);
    // Centred: the enemies are scanned around seat 2, far from all of them.
    a.Put(3, 10, 10);
    EXPECT_EQ(QvBattleAreaList(a.ctx, 1, 0, 3, 2), 0);
  }
  {
    ListRig a;
    PutArea(a.rom, 1, 0x3000, {{1, 1, 1}});
    QvTestBattleRomInstall install(a.rom);
    QvBattleWr8(a.w, 0xB2AE, 1);
    EXPECT_EQ(QvBattleAreaList(a.ctx, 1, 4, -1, 0), 1);
    EXPECT_EQ(a.List(0xAD8E, 4), (std::vector<int>{1, 0, 1, 0xFF})) << "$B2AE into the first 0xFF";
    EXPECT_EQ(QvBattleRd8(a.w, 0xAD8D), 3);
  }
}

TEST(AiAreaList, TheSqueezeTakesOutAbsentCombatantsAndStopsAt256Steps) {
  {
    ListRig a;
    // With no entries no shape runs, so the list written below goes straight to the squeeze and
    // the added target.
    PutArea(a.rom, 1, 0x3000, {});
    QvTestBattleRomInstall install(a.rom);
    const uint8_t list[11] = {0, 9, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};  // 9 absent
    for (uint32_t i = 0; i < 11; i++) QvBattleWr8(a.w, 0xAD8E + i, list[i]);
    QvBattleWr8(a.w, 0xB2AE, 2);
    EXPECT_EQ(QvBattleAreaList(a.ctx, 1, 4, -1, 0), 1);
    EXPECT_EQ(a.List(0xAD8E, 4), (std::vector<int>{0, 1, 2, 0xFF})) << "9 taken out, $B2AE added";
    EXPECT_EQ(QvBattleRd8(a.w, 0xAD8D), 3);
  }
  {
    ListRig a;
    PutArea(a.rom, 1, 0x3000, {});
    QvTestBattleRomInstall install(a.rom);
    // Ten present combatants and an absent one fill all 11 places and leave no 0xFF. The squeeze
    // cannot finish on such a list, so the step limit ends it, and the call still returns 1.
    for (uint32_t i = 0; i < 11; i++) QvBattleWr8(a.w, 0xAD8E + i, i < 10 ? i % 3 : 9);  // 9 absent, last
    testing::internal::CaptureStderr();
    EXPECT_EQ(QvBattleAreaList(a.ctx, 1, 4, -1, 0), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("enemyfx: C1/C6E2's squeeze did not end -- stopped\n"), std::string::npos) << err;
  }
}

// What an entry needs depends on its origin: 0 needs a centred call, 4 a second target in $AE97,
// and 1 and 6 need neither. A supported origin still refuses some shapes, such as shape 0 at
// origin 1.
TEST(AiAreaList, BuildsOnlyTheShapesEachOriginAllows) {
  struct Case {
    uint8_t shape, origin;
    bool centred, second, handled;
  };
  const Case cases[] = {
      {0, 6, false, false, true},  {4, 6, false, false, true},  {1, 6, false, false, false},
      {0, 0, true, false, true},   {0, 0, false, false, false}, {1, 0, true, false, true},
      {2, 0, true, false, true},   {4, 0, true, false, true},   {6, 0, true, false, false},
      {1, 1, false, false, true},  {2, 1, false, false, true},  {6, 1, false, false, true},
      {0, 1, false, false, false}, {1, 4, true, true, true},    {1, 4, true, false, false},
      {6, 4, true, true, false},   {0, 0x86, false, false, false}, {1, 2, false, false, false},
  };
  for (const Case& c : cases) {
    ListRig a;
    PutArea(a.rom, 1, 0x3000, {{c.shape, c.origin, 1}});
    QvTestBattleRomInstall install(a.rom);
    QvBattleWr8(a.w, 0xAE97, c.second ? 2 : 0xFF);
    // -1 means not centred. Any result but 2 counts as handled, since an area that was built may
    // still find nobody and return 0.
    const int32_t r = QvBattleAreaList(a.ctx, 1, 0, c.centred ? 1 : -1, 0);
    EXPECT_EQ(r != 2, c.handled) << "shape " << int(c.shape) << " origin " << int(c.origin)
                                 << (c.centred ? " centred" : "") << (c.second ? " with a second" : "");
  }
}

TEST(AiAreaList, NoRomImageKeepsTheList) {
  AreaRig a;
  EXPECT_EQ(QvBattleAreaList(a.ctx, 1, 0, -1, 0), 2);
}

// 255 apart on both axes is 130050, less 65536 is 64514. $9872 becomes 0 for a sum up to the
// threshold and 0xFF above it.
TEST(AiDistSq, SquaresTheMovementBasesIn16BitsAgainstTheThreshold) {
  struct Case {
    uint8_t xi, yi, xj, yj;
    int32_t threshold, sum, result;
  };
  const Case cases[] = {
      {10, 10, 42, 10, 1024, 1024, 0},       // at the threshold: holds
      {10, 10, 42, 11, 1024, 1025, 0xFF},    // one above
      {42, 11, 10, 10, 2304, 1025, 0},       // either order
      {0, 0, 255, 255, 1024, 64514, 0xFF},   // 130050 in 16 bits
  };
  for (const Case& c : cases) {
    AreaRig a;
    // The distance uses $A039 and $A050, not the current positions at $1D0C and $1D23, so Put
    // would not serve here.
    QvBattleWr8(a.w, 0xA039 + 3, c.xi);
    QvBattleWr8(a.w, 0xA050 + 3, c.yi);
    QvBattleWr8(a.w, 0xA039 + 5, c.xj);
    QvBattleWr8(a.w, 0xA050 + 5, c.yj);
    EXPECT_EQ(QvBattleDistSq(a.w, 3, 5, c.threshold), c.sum);
    EXPECT_EQ(QvBattleRd8(a.w, 0x9872), c.result);
    EXPECT_EQ(QvBattleRd16(a.w, 0x9893), c.threshold);
    EXPECT_EQ(QvBattleRd16(a.w, 0x00AF), c.sum);
  }
}

TEST(AiAlias, PresentOrNoneIsItselfAnAbsentOneItsAlias) {
  AreaRig a;
  // Zeros first, so that the entries checked below can only come from the reset.
  QvBattleFill(a.w, 0xAE6D, 11, 0);
  QvBattleAliasReset(a.w);
  for (uint32_t c = 0; c < 11; c++) EXPECT_EQ(QvBattleRd8(a.w, 0xAE6D + c), c);
  QvBattleWr8(a.w, 0xAE6D + 5, 8);
  EXPECT_EQ(QvBattleAlias(a.w, 5), 8) << "absent";
  QvBattleWr8(a.w, 0xAEFF + 5, 0x21);
  // The alias 8 is still stored at this point; being present takes precedence over it.
  EXPECT_EQ(QvBattleAlias(a.w, 5), 5) << "present";
  EXPECT_EQ(QvBattleAlias(a.w, 0xFF), 0xFF);
}

TEST(AiTargetMasks, FirstTargetAndTheOthersBelowPosition0) {
  AreaRig a;
  // The 0xFFFF shows that both masks are written whole and not ORed into. Combatant c is 0x8000 >>
  // c, so 5 and 7 give 0x0400 + 0x0100 = 0x0500.
  QvBattleWr16(a.w, 0xAE95, 0xFFFF);
  QvBattleWr16(a.w, 0xAE99, 0xFFFF);
  QvBattleWr8(a.w, 0xAECB, 3);
  const uint8_t list[3] = {2, 5, 7};
  for (uint32_t i = 0; i < 3; i++) QvBattleWr8(a.w, 0xAECC + i, list[i]);
  QvBattleTargetMaskFirst(a.w);
  QvBattleTargetMaskRest(a.w);
  EXPECT_EQ(QvBattleRd16(a.w, 0xAE95), 0x2000);
  EXPECT_EQ(QvBattleRd16(a.w, 0xAE99), 0x0500) << "positions 2 and 1, not 0";
  QvBattleWr8(a.w, 0xAECC, 0xFF);
  QvBattleTargetMaskFirst(a.w);
  EXPECT_EQ(QvBattleRd16(a.w, 0xAE95), 0) << "no first target";
  // The first target is valid again, so the zeros that follow come from the count in $AECB alone.
  QvBattleWr8(a.w, 0xAECC, 2);
  QvBattleWr8(a.w, 0xAECB, 0);
  QvBattleTargetMaskFirst(a.w);
  QvBattleTargetMaskRest(a.w);
  EXPECT_EQ(QvBattleRd16(a.w, 0xAE95), 0) << "no candidates";
  EXPECT_EQ(QvBattleRd16(a.w, 0xAE99), 0);
}

// The order is the target itself, its alias, a draw and then the first present enemy. Only when no
// enemy is present does the call return -1.
TEST(AiRetargetEnemy, KeepsAPresentTargetTakesItsAliasOrDrawsAnother) {
  struct Case {
    uint8_t target, alias, kind;
    bool anyEnemy;
    int32_t result, after;
  };
  const Case cases[] = {
      {5, 5, 0, true, 0, 5},      // present: stays
      {6, 5, 0, true, 0, 5},      // absent, its alias present
      {6, 6, 0, true, 0, 5},      // neither: the draws (none without a ROM) fall to the first present
      {6, 6, 2, true, 0, 6},      // a kind-2 header: nothing
      {6, 6, 0, false, -1, 6},    // no enemy left
  };
  for (const Case& c : cases) {
    AreaRig a;
    if (c.anyEnemy) QvBattleWr8(a.w, 0xAEFF + 5, 0x21);
    QvBattleWr8(a.w, 0xAECC, c.target);
    QvBattleWr8(a.w, 0xAE6D + 6, c.alias);
    QvBattleWr8(a.w, 0xAE92, c.kind);
    QvBattleWr8(a.w, 0xAECB, 1);
    EXPECT_EQ(QvBattleRetargetEnemy(a.w, nullptr, 0), c.result);
    EXPECT_EQ(QvBattleRd8(a.w, 0xAECC), c.after);
    // A kind-2 header also returns 0 but changes nothing, so the list and the mask are checked
    // only where a target was settled.
    if (c.result == 0 && c.kind != 2) {
      EXPECT_EQ(QvBattleRd8(a.w, 0xAD8E), c.after);
      EXPECT_EQ(QvBattleRd16(a.w, 0xAE95), 0x8000 >> c.after);
    }
    if (c.result < 0) {
      EXPECT_EQ(QvBattleRd8(a.w, 0xAF23), 1);
    }
  }
}

TEST(AiPositions, AreTheCurrentPositionBytes) {
  AreaRig a;
  // The two values differ, so an accessor that read the wrong axis would fail.
  a.Put(7, 0x91, 0x42);
  EXPECT_EQ(QvBattlePosX(a.ctx, 7), 0x91);
  EXPECT_EQ(QvBattlePosY(a.ctx, 7), 0x42);
}

}  // namespace
