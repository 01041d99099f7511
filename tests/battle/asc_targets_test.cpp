/*
 * Checks how battle scripts turn codes, tracks and combatant numbers into points, facings,
 * headings, latched positions and flash colours. Most tests start from the same fixture, which
 * puts known bytes into emulated work RAM and a test ROM; a call is then checked through its
 * return value, its outputs and the RAM bytes it writes. Tests that need ROM data install the
 * image after its bytes are set. Tracks below 8 reach a combatant through their role, while tracks
 * 8 and up stand for objects, so the same number can address different RAM by kind.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "battle/asc_flash.h"
#include "battle/asc_latches.h"
#include "battle/asc_targets.h"
#include "battle/battle_wram.h"
#include "support/asc_script_rom.h"
#include "support/battle_geometry_pack.h"
#include "support/battle_rom_fixture.h"

namespace {

// Roles 0-2 the party seats, role 3 enemy 4 (graphics id 7, hit offset
// (-4, -16)); seven weight pairs (8 - 2k, 2k).
struct TargetFixture {
  QvTestRom rom = QvTestRomMake();
  QvTestAscRig rig;
  TargetFixture() {
    QvBattleContext& c = *rig.ctx;
    c.ascTrackRole[0] = 0;
    c.ascTrackRole[1] = 1;
    c.ascTrackRole[2] = 2;
    c.ascTrackRole[3] = 4;
    rig.Place(0, 10, 20);
    rig.Place(1, 30, 40);
    rig.Place(2, 50, 60);
    rig.Place(4, 100, 8);
    rig.Set(QvBattleCmbOffset(4), 7);
    // A graphics header takes ten bytes, so id 7 starts at 7 * 10 = 70. Bytes 5 and 6 are the
    // signed hit offset: 0xFC is -4 and 0xF0 is -16.
    QvTestRomPut8(rom, 0x24F600 + 70 + 5, 0xFC);
    QvTestRomPut8(rom, 0x24F600 + 70 + 6, 0xF0);
    for (int32_t k = 0; k < 7; k++) {
      // The first weight falls below zero from k = 5 and wraps in its byte: 8 - 10 = -2 is stored
      // as 0xFE.
      QvTestRomPut8(rom, 0x0CFB7F + 2 * k, uint8_t(8 - 2 * k));
      QvTestRomPut8(rom, 0x0CFB80 + 2 * k, uint8_t(2 * k));
    }
    c.ascHomeX[0] = 5;
    c.ascHomeY[0] = 6;
    rig.Set(0xA2B0, 77);
    rig.Set(0xA2B2, 88);
    // Object 0's position and the offset added to it for code 0x1C. X gives 0x20 + 0x05 = 0x25; Y
    // gives 0x30 + 0xFE = 0x12E, of which the low byte 0x2E remains.
    rig.Set(0xA240, 0x20);
    rig.Set(0xA260, 0x05);
    rig.Set(0xA250, 0x30);
    rig.Set(0xA270, 0xFE);
    rig.Set(0x5D80, 1);
    rig.Set(0x5D81, 2);
  }
};

// Track and code go in; x and y are compared only when ok is 1, so the zeros in failing rows carry
// no meaning.
struct CodeCase {
  int32_t t, code;
  int32_t ok, x, y;
};

TEST(AscTargetCodes, EachCodeNamesItsPoint) {
  // Code 0x0C is role 3's point plus its hit offset: 100 - 4 = 96, and 8 - 16 = -8 is held at 0.
  // Code 0x13 is halfway between roles 0 and 3, (55, 14). Code 0x25 blends the same two with
  // weights 6 and 2 over 8: (60 + 200) / 8 = 32.5, cut to 32, and (120 + 16) / 8 = 17. Code 0x3A
  // blends their hit points, using the Y already held at 0: (24 + 0) / 8 = 3.
  const CodeCase cases[] = {
      {0, 0x00, 1, 10, 20},  {0, 0x03, 1, 100, 8},  {0, 0x05, 0, 0, 0},    {0, 0x09, 1, 10, 4},
      {0, 0x0C, 1, 96, 0},   {0, 0x0E, 0, 0, 0},    {0, 0x12, 1, 77, 88},  {0, 0x13, 1, 55, 14},
      {0, 0x14, 1, 20, 30},  {0, 0x15, 1, 30, 40},  {0, 0x16, 1, 30, 40},  {0, 0x17, 1, 16, 20},
      {5, 0x17, 0, 0, 0},    {0, 0x18, 1, 128, 128}, {0, 0x19, 1, 5, 6},   {0, 0x1A, 1, 0, 0},
      {0, 0x1C, 1, 0x25, 0x2E}, {0, 0x24, 1, 10, 20}, {0, 0x25, 1, 32, 17}, {0, 0x2A, 1, 1, 2},
      {0, 0x33, 1, 47, 32},  {0, 0x3A, 1, 31, 3},   {0, 0x40, 1, 40, 50},  {0, 0x42, 1, 15, 27},
      {0, 0x48, 0, 0, 0},    {0, 0xFF, 0, 0, 0},
  };
  QvTestGeometryPack pack;
  ASSERT_TRUE(pack.Loaded());
  TargetFixture f;
  QvTestBattleRomInstall image(f.rom);
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "t" << c.t << " code " << std::hex << c.code);
    int32_t x = -1, y = -1;
    EXPECT_EQ(QvAscTargetResolve(f.rig.ctx.get(), c.t, c.code, &x, &y), c.ok);
    if (c.ok) {
      EXPECT_EQ(x, c.x);
      EXPECT_EQ(y, c.y);
    }
  }
}

TEST(AscTargetCodes, CodesNeedingARoleOrARomByteNameNothingWithout) {
  TargetFixture f;
  QvTestBattleRomInstall image(f.rom, 0x0CFB7F);  // no weights, no graphics headers
  int32_t x, y;
  // The weights (8, 0) would give plain role 0, yet the code still fails because the pair must be
  // read from ROM.
  EXPECT_EQ(QvAscTargetResolve(f.rig.ctx.get(), 0, 0x24, &x, &y), 0);
  EXPECT_EQ(QvAscTargetResolve(f.rig.ctx.get(), 0, 0x0C, &x, &y), 0);
  EXPECT_EQ(QvAscTargetResolve(f.rig.ctx.get(), 0, 0x09, &x, &y), 1);  // a seat's offset is fixed
  f.rig.ctx->ascTrackRole[1] = -1;
  EXPECT_EQ(QvAscTargetResolve(f.rig.ctx.get(), 0, 0x16, &x, &y), 0);
  EXPECT_EQ(QvAscTargetResolve(f.rig.ctx.get(), 0, 0x40, &x, &y), 0);
}

TEST(AscTargetCodes, StoreKeepsTheResolvedPointOnlyOnSuccess) {
  TargetFixture f;
  QvTestBattleRomInstall image(f.rom);
  int32_t x = 0, y = 0;
  // A code that fails must leave the stored point at its old 77; code 0x01 then replaces it, and
  // code 0x12 reads the new one back.
  EXPECT_EQ(QvAscTargetStore(f.rig.ctx.get(), 0, 0x48, &x, &y), 0);
  EXPECT_EQ(f.rig.Get(0xA2B0), 77);
  EXPECT_EQ(QvAscTargetStore(f.rig.ctx.get(), 0, 0x01, &x, &y), 1);
  EXPECT_EQ(f.rig.Get(0xA2B0), 30);
  EXPECT_EQ(f.rig.Get(0xA2B2), 40);
  EXPECT_EQ(QvAscTargetResolve(f.rig.ctx.get(), 0, 0x12, &x, &y), 1);
  EXPECT_EQ(x, 30);
}

TEST(AscHitOffset, SeatsFixedEnemiesFromTheirGraphicsHeader) {
  TargetFixture f;
  int32_t dx = 9, dy = 9;
  // The outputs start at 9 to show that a failure clears both to zero instead of leaving them
  // alone.
  EXPECT_EQ(QvAscHitOffset(f.rig.ctx.get(), 4, &dx, &dy), 0);  // no ROM
  EXPECT_EQ(dx, 0);
  EXPECT_EQ(dy, 0);
  QvTestBattleRomInstall image(f.rom);
  EXPECT_EQ(QvAscHitOffset(f.rig.ctx.get(), 2, &dx, &dy), 1);
  EXPECT_EQ(dx, 0);
  EXPECT_EQ(dy, -16);
  EXPECT_EQ(QvAscHitOffset(f.rig.ctx.get(), 4, &dx, &dy), 1);
  EXPECT_EQ(dx, -4);
  EXPECT_EQ(dy, -16);
  // Combatants run from 0 to 10, so 11 is the first number refused.
  EXPECT_EQ(QvAscHitOffset(f.rig.ctx.get(), 11, &dx, &dy), 0);
}

TEST(AscTrackPos, CombatantTracksUseTheirRoleOthersTheirOwn) {
  TargetFixture f;
  QvBattleContext& c = *f.rig.ctx;
  int32_t x, y;
  QvAscTrackPos(&c, 1, &x, &y);
  EXPECT_EQ(x, 30);
  // A combatant's coordinate is one byte in RAM, so 0x131 arrives as 0x31.
  QvAscTrackPosSet(&c, 1, 0x131, 0x41);
  EXPECT_EQ(f.rig.Get(0x1D0D), 0x31);
  EXPECT_EQ(f.rig.Get(0x1D24), 0x41);
  QvAscTrackPosSet(&c, 9, 0x12, 0x34);  // object 1
  EXPECT_EQ(c.ascTrackX[9], 0x12);
  // An object's coordinates are 16-bit words, so object 1 sits two bytes past 0xA240 and 0xA250.
  EXPECT_EQ(f.rig.Get(0xA242), 0x12);
  EXPECT_EQ(f.rig.Get(0xA252), 0x34);
  QvAscTrackPos(&c, 9, &x, &y);
  EXPECT_EQ(y, 0x34);
  QvAscTrackPosSet(&c, 5, 7, 8);  // no role: its own only
  EXPECT_EQ(c.ascTrackX[5], 7);
  // Track 16 is past the last track: the write is dropped and the read gives 0.
  QvAscTrackPosSet(&c, 16, 7, 8);
  QvAscTrackPos(&c, 16, &x, &y);
  EXPECT_EQ(x, 0);
}

TEST(AscTrackPos, TrackFourAddressesTheListUpToItsEnd) {
  TargetFixture f;
  // 12 is no combatant and is skipped, while 0x80 ends the list, so the 6 behind it is not
  // reached. The temporary list lives until the end of this statement, which is long enough for
  // the indexing.
  for (uint32_t i = 0; i < 5; i++) f.rig.Set(0xA018 + i, std::initializer_list<uint8_t>{3, 12, 5, 0x80, 6}.begin()[i]);
  int32_t out[11];
  ASSERT_EQ(QvAscTrackCmbList(f.rig.ctx.get(), 4, out), 2);
  EXPECT_EQ(out[0], 3);
  EXPECT_EQ(out[1], 5);
  EXPECT_EQ(QvAscTrackCmbList(f.rig.ctx.get(), 3, out), 1);
  EXPECT_EQ(out[0], 4);
  EXPECT_EQ(QvAscTrackCmbList(f.rig.ctx.get(), 5, out), 0);
  // A role that is set but out of range counts as no combatant.
  f.rig.ctx->ascTrackRole[2] = 11;
  EXPECT_EQ(QvAscTrackCmbList(f.rig.ctx.get(), 2, out), 0);
}

TEST(AscTrackPos, ListPlaceLatchesThenMovesEveryListed) {
  TargetFixture f;
  f.rig.Set(0xA018, 1);
  f.rig.Set(0xA019, 4);
  f.rig.Set(0xA01A, 0xFF);
  // The old positions must be latched before the bytes are overwritten, or the latch would hold
  // (200, 201) for combatant 4 instead of (100, 8). Combatant 0 is not listed and gets no latch.
  QvAscListPlace(f.rig.ctx.get(), 200, 201);
  EXPECT_EQ(f.rig.Get(0x1D10), 200);
  EXPECT_EQ(f.rig.Get(0x1D24), 201);
  int32_t x, y;
  ASSERT_EQ(QvAscLatchedCmb(f.rig.ctx.get(), 4, &x, &y), 1);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 8);
  EXPECT_EQ(QvAscLatchedCmb(f.rig.ctx.get(), 0, &x, &y), 0);
}

TEST(AscFace, SetKeepsTwoBitsAndTracesAChange) {
  TargetFixture f;
  f.rig.Set(0x96DB + 3, 0xF1);
  setenv("QV_BATTLE_ASCTRACE", "", 1);
  f.rig.ctx->frame = 12;
  testing::internal::CaptureStderr();
  QvAscFaceSet(f.rig.ctx.get(), 3, 6);
  // Only the first call changes the facing: 6 keeps its low two bits, 2, and this one sets 2
  // again, so it prints nothing. Combatant 11 is out of range and prints nothing either.
  QvAscFaceSet(f.rig.ctx.get(), 3, 2);
  QvAscFaceSet(f.rig.ctx.get(), 11, 1);
  const std::string out = testing::internal::GetCapturedStderr();
  unsetenv("QV_BATTLE_ASCTRACE");
  EXPECT_EQ(f.rig.Get(0x96DB + 3), 2);
  EXPECT_EQ(out, "ascface f12 cmb3 1 -> 2\n");
}

TEST(AscFace, ModesNameARolesFacingABearingAFixedFacingOrTheLast) {
  QvTestGeometryPack pack;
  TargetFixture f;
  QvBattleContext* c = f.rig.ctx.get();
  f.rig.Set(0x96DB + 1, 0x07);
  // The facing is the low two bits of the stored byte: 0x07 gives 3.
  EXPECT_EQ(QvAscFaceModeResolve(c, 1, 0, 0), 3);
  EXPECT_EQ(QvAscFaceModeResolve(c, 5, 0, 0), -1);  // no role 5
  EXPECT_EQ(QvAscFaceModeResolve(c, 10, 10, 0), QvTestFaceCode(64));  // from above role 0: down
  EXPECT_EQ(QvAscFaceModeResolve(c, 22, 0, 0), 2);
  EXPECT_EQ(QvAscFaceModeResolve(c, 30, 0, 0), 2);  // the last result
  // Bearings go round in 256 units with 64 pointing down, so 192 is straight up.
  EXPECT_EQ(QvAscFaceModeResolve(c, 24, 128, 200), QvTestFaceCode(192));
  // An unknown mode returns -1 and leaves the last result in 0xA2B4 for later use.
  EXPECT_EQ(QvAscFaceModeResolve(c, 36, 0, 0), -1);
  EXPECT_EQ(f.rig.Get(0xA2B4), QvTestFaceCode(192));
}

TEST(AscFace, HeadingsPublishByTrackKind) {
  TargetFixture f;
  QvBattleContext* c = f.rig.ctx.get();
  c->ascTrackHeading[3] = 0x40;
  c->ascTrackHeading[10] = 0x50;
  c->ascTrackHeading[6] = 0x60;
  // Track 3 publishes under its combatant, 4, but track 10 under its own number. The two ranges
  // join up: 0xA5AA + 11 is the same byte as 0xA5AD + 8, the first object track.
  QvAscTrackHeadingStore(c, 3);
  QvAscTrackHeadingStore(c, 10);
  QvAscTrackHeadingStore(c, 6);
  EXPECT_EQ(f.rig.Get(0xA5AA + 4), 0x40);
  EXPECT_EQ(f.rig.Get(0xA5AD + 10), 0x50);
  // Track 6 has no role, so it publishes nothing. Indexing it like an object would hit combatant
  // 9's heading.
  EXPECT_EQ(f.rig.Get(0xA5AD + 6), 0);
}

TEST(AscQuarterPoint, AQuarterOfTheWayEachWay) {
  int32_t x = 100, y = 20;
  // The first two arguments are the start and x, y hold the far point on entry, the result on
  // return: 20 + 80 / 4 = 40 and 100 - 80 / 4 = 80.
  QvAscQuarterPoint(20, 100, &x, &y);
  EXPECT_EQ(x, 40);
  EXPECT_EQ(y, 80);
  x = 23;
  y = 23;
  // A distance of 3 is less than one whole quarter step, so the point stays at the start.
  QvAscQuarterPoint(20, 20, &x, &y);
  EXPECT_EQ(x, 20);
}

TEST(AscVars, VariablesAbove63AreNoOps) {
  TargetFixture f;
  QvAscVarSet(f.rig.ctx.get(), 63, 5);
  QvAscVarSet(f.rig.ctx.get(), 64, 9);
  QvAscVarSet(f.rig.ctx.get(), -1, 9);
  EXPECT_EQ(QvAscVarGet(f.rig.ctx.get(), 63), 5);
  EXPECT_EQ(QvAscVarGet(f.rig.ctx.get(), 64), -1);
  // The bytes on either side of the 64 variables at 0x5D80 must stay untouched.
  EXPECT_EQ(f.rig.Get(0x5DC0), 0);
  EXPECT_EQ(f.rig.Get(0x5D7F), 0);
}

TEST(AscLatches, TheFirstChangeOfAFrameIsKeptUntilTheNextFrame) {
  TargetFixture f;
  QvBattleContext* c = f.rig.ctx.get();
  // A latch has to be taken before the position changes; a second one in the same frame is
  // ignored, so (30, 40) survives the move.
  QvAscLatchCmbPos(c, 1);
  f.rig.Place(1, 90, 91);
  QvAscLatchCmbPos(c, 1);
  QvBattleWr16(c->wram, 0xA244, 0x0123);
  // Latching takes the track number, 10, but reading back takes the object number, 2.
  QvAscLatchObjPos(c, 10);
  QvBattleWr16(c->wram, 0xA244, 0x0456);
  QvAscLatchObjPos(c, 10);
  c->ascCmbHop[2] = -5;
  f.rig.Set(0xA4A6, 3);
  QvAscLatchHop(c, 2);
  c->ascCmbHop[2] = 0;
  QvAscLatchHop(c, 2);
  int32_t x, y;
  ASSERT_EQ(QvAscLatchedCmb(c, 1, &x, &y), 1);
  EXPECT_EQ(x, 30);
  EXPECT_EQ(y, 40);
  ASSERT_EQ(QvAscLatchedObj(c, 2, &x, &y), 1);
  EXPECT_EQ(x, 0x0123);
  ASSERT_EQ(QvAscLatchedHop(c, 2, &x, &y), 1);
  EXPECT_EQ(x, -5);
  EXPECT_EQ(y, 3);
  // Moving to another frame makes the old latches stale without a clear, and frees the combatant
  // to be latched anew.
  c->frame++;
  EXPECT_EQ(QvAscLatchedCmb(c, 1, &x, &y), 0);
  QvAscLatchCmbPos(c, 1);
  ASSERT_EQ(QvAscLatchedCmb(c, 1, &x, &y), 1);
  EXPECT_EQ(x, 90);
  EXPECT_EQ(QvAscLatchedObj(c, 2, &x, &y), 0);
  QvAscLatchClear(c);
  EXPECT_EQ(QvAscLatchedCmb(c, 1, &x, &y), 0);
  // Combatant 11 and track 7, which is no object track, must not set a bit in either mask.
  QvAscLatchCmbPos(c, 11);
  QvAscLatchObjPos(c, 7);
  EXPECT_EQ(c->ascLatchCmbMask, 0);
  EXPECT_EQ(c->ascLatchObjMask, 0);
}

TEST(AscFlash, OnMarksTheCombatantAndFillsEnemyColoursWithTheSet) {
  TargetFixture f;
  // A colour set is 24 bytes, twelve colours of two bytes, so set 2 starts 48 bytes in.
  for (int32_t i = 0; i < 24; i++) QvTestRomPut8(f.rom, 0x114D90 + 24 * 2 + i, uint8_t(0xA0 + i));
  QvTestBattleRomInstall image(f.rom);
  QvBattleContext* c = f.rig.ctx.get();
  f.rig.Set(0x99D2, 1);
  f.rig.Set(0x99D3, 0x70);  // colours from $22E0
  f.rig.Set(0xA08C + 4, 1);
  QvAscFlashOn(c, 3, 2);
  EXPECT_EQ(f.rig.Get(0x993C + 4), 8);
  EXPECT_EQ(f.rig.Get(0x2382), 0xA0);
  EXPECT_EQ(f.rig.Get(0x2399), 0xA0 + 23);
  EXPECT_EQ(f.rig.Get(0x239F), 0xFF);
  EXPECT_EQ(f.rig.Get(0x22DF), 0);
  EXPECT_EQ(f.rig.Get(0x22E0), 0xA0);
  EXPECT_EQ(f.rig.Get(0x22E0 + 24), 0xA0);  // the pattern again after 12 colours
  // The fill covers 32 bytes, more than one set: the last, offset 31, takes pattern byte 31 - 24 =
  // 7. The bytes just outside, 0x22DF and 0x2300, stay 0.
  EXPECT_EQ(f.rig.Get(0x22FF), 0xA0 + 31 % 24);
  EXPECT_EQ(f.rig.Get(0x2300), 0);
}

TEST(AscFlash, OnASeatLeavesTheColoursAndOffRestoresTheNormalState) {
  TargetFixture f;
  QvTestBattleRomInstall image(f.rom);
  QvBattleContext* c = f.rig.ctx.get();
  f.rig.Set(0x99D2, 1);
  f.rig.Set(0x99D3, 0x70);
  f.rig.Set(0xA08C + 1, 1);
  f.rig.Set(0x9888 + 1, 0x0C);
  f.rig.Set(0x9888 + 4, 0x12);
  f.rig.Set(0x22E0, 0x55);
  f.rig.Set(0x20F0, 0x66);
  QvAscFlashOn(c, 1, 0);
  EXPECT_EQ(f.rig.Get(0x993C + 1), 8);
  EXPECT_EQ(f.rig.Get(0x22E0), 0x55);
  // Switching off copies the normal state from 0x9888 back over the 8 that marks a flash.
  QvAscFlashOff(c, 1);
  EXPECT_EQ(f.rig.Get(0x993C + 1), 0x0C);
  EXPECT_EQ(f.rig.Get(0x22F0), 0);  // a seat's colours are not copied back
  // An enemy's colours come back from the copy 0x200 bytes lower: 0x20F0 goes to 0x22F0, and the
  // zero at 0x20E0 replaces 0x55.
  QvAscFlashOff(c, 3);
  EXPECT_EQ(f.rig.Get(0x993C + 4), 0x12);
  EXPECT_EQ(f.rig.Get(0x22F0), 0x66);
  EXPECT_EQ(f.rig.Get(0x22E0), 0);
}

TEST(AscFlash, TracksFromFourCoverTheRolesUpToTheFirstGap) {
  TargetFixture f;
  QvBattleContext* c = f.rig.ctx.get();
  c->ascTrackRole[4] = 5;
  c->ascTrackRole[5] = 6;
  c->ascTrackRole[6] = -1;
  // This role lies behind the gap at track 6 and must not be counted.
  c->ascTrackRole[7] = 7;
  int32_t out[12];
  ASSERT_EQ(QvAscFlashCmbs(c, 9, out), 2);
  EXPECT_EQ(out[1], 6);
  EXPECT_EQ(QvAscFlashCmbs(c, 2, out), 1);
  EXPECT_EQ(out[0], 2);
}

}  // namespace
