// The effect staging: the schedule's frames, the load steps, the tile
// builder, the layer-map decoder, the palettes and the acting combatant's
// header.
#include "battle/effect_staging.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "battle/action_runner.h"
#include "battle/battle_trace.h"
#include "battle/battle_wram.h"
#include "battle/context_none.h"
#include "support/battle_frame_rig.h"
#include "support/battle_rom_fixture.h"
#include "support/effect_stage_rom.h"
#include "support/staged_effect_rom.h"
#include "support/temp_files.h"

namespace {

// c and w are borrowed pointers into rig, which must stay the first member because both
// initialisers read it. Tests address the work RAM by its raw offsets through the four accessors,
// so the Set calls before a load step are that step's input.
struct Rig {
  QvBattleFrameRig rig{3, 3};
  QvBattleContext* c = rig.ctx.get();
  QvWram* w = rig.w;
  Rig() { QvBattleNoneValues(c); }
  uint8_t Get(uint32_t off) const { return QvBattleRd8(w, off); }
  uint16_t Get16(uint32_t off) const { return QvBattleRd16(w, off); }
  void Set(uint32_t off, uint32_t v) { QvBattleWr8(w, off, v); }
  void Set16(uint32_t off, uint32_t v) { QvBattleWr16(w, off, v); }
};

constexpr int32_t kTech = 7;

// A ROM whose tech kTech carries effect fx, with its header, layout, one
// palette and one map record so that every load step leaves a mark.
QvTestRom StageRom(int32_t fx) { return QvTestStagedEffectRom(kTech, fx, 1, 2); }

// The first action frame at which each load step left its mark, with step(a)
// running action frame a.
template <class Step>
std::map<std::string, int32_t> RunScheduleBy(Rig& r, Step step) {
  std::map<std::string, int32_t> at;
  // The two seeds must be non-zero, since a clear is recognised by the byte reading 0. $BE89
  // starts at 0 so that a 0x13 there can only have been written during the run.
  r.Set(0xCD39, 0xAA);  // cleared by the begin
  r.Set(0xBE91, 0xAA);  // cleared by the math clear
  r.Set(0xBE89, 0x00);  // 0x13 from the layers
  // Most marks stay visible once made, so the count check keeps the first frame a step was seen.
  // Without it, each later frame would overwrite the entry and the map would hold the last frame.
  auto mark = [&](const char* name, bool seen, int32_t a) {
    if (seen && !at.count(name)) at[name] = a;
  };
  // The lead is read once, before the first step runs, so a caller sets the actor, the tech and
  // the extra-frame bytes beforehand. The loop includes the lead frame itself; a step that came
  // later would leave no entry.
  const int32_t lead = QvBattleActionFxLead(r.c);
  for (int32_t a = 0; a <= lead; a++) {
    step(a);
    mark("begin", r.Get(0xCD39) == 0, a);
    // When bit 0 of $2A21 turns layer 2 off, this byte does not become 0x13, so the map then has
    // no "layers" entry at all. That is why the 31-frame case lists none.
    mark("layers", r.Get(0xBE89) == 0x13, a);
    mark("math", r.Get(0xBE91) == 0, a);
    mark("header", r.Get(0xCD04) == 31, a);
    // $CD0C goes up by one for each of blocks 1 to 3, so 1 stands for block 1 done and 3 for block
    // 3 done. Block 2 falls between them and has no entry of its own.
    mark("part1", r.Get(0xCD0C) >= 1, a);
    mark("part3", r.Get(0xCD0C) >= 3, a);
    mark("tilemap", r.Get(0xD002) == 0xEE, a);
    // Byte 1024 is the first of the map's second half. The tilemap step fills $D400 but copies
    // just the first half, so 0xEE shows up here one step later than at $D002.
    mark("mapcopy", r.c->fxLayerMap[1024] == 0xEE, a);
    // $2032 is where the first palette's bytes begin, so this mark shows that the graphics step
    // has reached the palettes.
    mark("graphics", r.Get(0x2032) == 0x11, a);
  }
  return at;
}

// Calls the stage step directly with the action frame, which checks the schedule without the
// action runner's own frame counting.
std::map<std::string, int32_t> RunSchedule(Rig& r) {
  return RunScheduleBy(r, [&](int32_t a) { QvBfxStageStep(r.c, a); });
}

// The map is compared whole, so a key left out of it is also a claim: that step must leave no mark
// on any frame up to the lead.
struct ScheduleCase {
  const char* what;
  int32_t fx;
  uint8_t b2a21, b2c66;
  std::map<std::string, int32_t> at;
};

class StageSchedule : public testing::TestWithParam<ScheduleCase> {};

TEST_P(StageSchedule, EachLoadStepRunsAtItsActionFrame) {
  const ScheduleCase& k = GetParam();
  const QvTestRom rom = StageRom(k.fx);
  QvTestBattleRomInstall image(rom);
  Rig r;
  r.c->actor = 0;
  r.c->actionTechId = kTech;
  // Both bytes lengthen the wait before the load. 0x04 in $2C66 gives 15 extra frames and 0x01 in
  // $2A21 gives 31, and the test sets them before the schedule reads its lead.
  r.Set(0x2A21, k.b2a21);
  r.Set(0x2C66, k.b2c66);
  EXPECT_EQ(RunSchedule(r), k.at) << k.what;
}

// Extra frames move every step except the begin, which stays at frame 9. The layers move from 9 to
// 9 + 15 = 24, and the graphics from 17 to 17 + 15 = 32 or 17 + 31 = 48. Id 134 has no standard
// layer and 255 is no effect, so the first yields two marks and the second none.
INSTANTIATE_TEST_SUITE_P(
    Frames, StageSchedule,
    testing::Values(
        // S = 9: the load begins at frame 9 and the programs are armed at 17 + X.
        ScheduleCase{"layered, no extra frames", 0x40, 0, 0,
                     {{"begin", 9}, {"layers", 9}, {"math", 10}, {"header", 11}, {"part1", 12}, {"part3", 14},
                      {"tilemap", 15}, {"mapcopy", 16}, {"graphics", 17}}},
        ScheduleCase{"layered, 15 extra frames", 0x40, 0, 0x04,
                     {{"begin", 9}, {"layers", 24}, {"math", 25}, {"header", 26}, {"part1", 27}, {"part3", 29},
                      {"tilemap", 30}, {"mapcopy", 31}, {"graphics", 32}}},
        // Bit 0 of $2A21 turns layer 2 off instead of setting the layers.
        ScheduleCase{"layered, 31 extra frames", 0x40, 0x01, 0,
                     {{"begin", 9}, {"math", 41}, {"header", 42}, {"part1", 43}, {"part3", 45}, {"tilemap", 46},
                      {"mapcopy", 47}, {"graphics", 48}}},
        // Staged whole at frame 9: begin and header only.
        ScheduleCase{"without the standard layer", 134, 0, 0, {{"begin", 9}, {"header", 9}}},
        ScheduleCase{"no effect", 255, 0, 0, {}}));

// A party tech with a layered effect, run by the action runner frame by
// frame: the load begins at frame 9 and the graphics and programs come at 17.
TEST(StageSchedule, TheActionRunnerStagesALayeredTechAtItsFrames) {
  const QvTestRom rom = StageRom(0x40);
  QvTestBattleRomInstall image(rom);
  QvTestNotes quiet;  // the stand-ins' notes
  // The runner is reset here and again after the loop, so this run neither inherits state from
  // another test nor hands its own on.
  QvBattleActionRunTestReset();
  Rig r;
  r.c->actionLive = 1;
  r.c->actor = 0;
  r.c->target = r.c->targets[0] = 4;
  r.c->targetCount = 1;
  r.c->actionIsTech = 1;
  r.c->actionTechId = kTech;
  // The action frame is the battle frame less this start, so battle frame 209 is action frame 9.
  // Starting at 200 instead of 0 shows that the runner does the subtraction. The long span below
  // keeps the action from running out during the loop.
  r.c->actionStart = 200;
  r.c->actionSpan = 0x7FFF;
  r.Set(0xA013, 1);
  const std::map<std::string, int32_t> at = RunScheduleBy(r, [&](int32_t a) {
    r.c->frame = 200 + a;
    QvBattleActionRun(r.c);
  });
  QvBattleActionRunTestReset();
  // The same frames as the first schedule case: driving the load through the runner must not shift
  // any step.
  EXPECT_EQ(at, (std::map<std::string, int32_t>{{"begin", 9}, {"layers", 9}, {"math", 10}, {"header", 11},
                                                {"part1", 12}, {"part3", 14}, {"tilemap", 15}, {"mapcopy", 16},
                                                {"graphics", 17}}));
}

TEST(StageSchedule, AnIdOf255LoadsNothingAtAnyFrame) {
  const QvTestRom rom = StageRom(255);
  QvTestBattleRomInstall image(rom);
  Rig r;
  r.c->actor = 0;  // a physical attack: effect 255
  // The loop runs past frame 17, where an undelayed load would finish. $CCA2 receives the resolved
  // id in the begin step, so a 0 there means that not even the begin ran.
  for (int32_t a = 0; a <= 21; a++) QvBfxStageStep(r.c, a);
  EXPECT_EQ(r.Get(0xCCA2), 0);
  EXPECT_EQ(r.Get(0xCA93), 0);
  EXPECT_EQ(r.Get(0xCD04), 0);
}

TEST(StageAll, StartsTheEffectAndStoresItsId) {
  const QvTestRom rom = StageRom(0x40);
  QvTestBattleRomInstall image(rom);
  Rig r;
  QvBfxStageAll(r.c, 0x40);
  EXPECT_EQ(r.Get(0x987C), 0x40);
  EXPECT_EQ(r.Get(0xCCA2), 0x40);
  EXPECT_EQ(r.Get(0xCA93), 1);
  EXPECT_EQ(r.Get(0xCD0C), 4);  // blocks 1-3 and the tilemap
  EXPECT_EQ(r.Get(0x2032), 0x11);
  // A second rig is needed because the first one already holds the loaded effect. Here $987C
  // staying 0 shows that id 255 is turned away before the id is stored.
  Rig none;
  QvBfxStageAll(none.c, 255);
  EXPECT_EQ(none.Get(0x987C), 0);
  EXPECT_EQ(none.Get(0xCD04), 0);
}

// ---- Ids ----

TEST(FxIds, Id136FollowsTheTargetRoles) {
  Rig r;
  // The three expectations build on each other: with both role bytes 0 the id becomes 138, with
  // $A017 set it becomes 137, and with $A018 set as well it stays 136. Their order therefore
  // matters.
  EXPECT_EQ(QvBfxIdResolve(r.w, 136), 138);
  r.Set(0xA017, 7);
  EXPECT_EQ(QvBfxIdResolve(r.w, 136), 137);
  r.Set(0xA018, 7);
  EXPECT_EQ(QvBfxIdResolve(r.w, 136), 136);
  // The neighbouring ids pass through unchanged with the same role bytes set, so the rewriting
  // applies to 136 and does not chain from its own result 137.
  EXPECT_EQ(QvBfxIdResolve(r.w, 135), 135);
  EXPECT_EQ(QvBfxIdResolve(r.w, 137), 137);
}

// Walks the whole byte range. Id 255 counts as layered here, so callers cannot rely on this
// function to recognise "no effect"; the schedule has to catch that id separately.
TEST(FxIds, OnlyId134And123To127LackTheLayer) {
  for (int32_t id = 0; id < 256; id++)
    EXPECT_EQ(QvBfxHasLayer(id), id == 134 || (id >= 123 && id <= 127) ? 0 : 1) << id;
}

// ---- Load steps ----

TEST(LoadBegin, ClearsTheEffectStateAndStoresTheResolvedId) {
  Rig r;
  // Every byte the begin must clear gets a non-zero seed, because the rig's RAM reads 0 anyway and
  // a forgotten clear would otherwise go unnoticed.
  for (uint32_t a : {0x5D9Bu, 0xCD28u, 0xCD39u, 0xCD3Cu, 0xCC91u, 0xCC92u, 0xCC93u, 0xCC96u, 0xCD38u}) r.Set(a, 0x5A);
  r.Set(0xA017, 7);
  // With $A017 set, 136 resolves to 137 before it is stored, so later steps find the resolved id
  // in $CCA2 and not the requested one.
  QvBfxLoadBegin(r.c, 136);
  EXPECT_EQ(r.Get(0xCCA2), 137);
  for (uint32_t a : {0x5D9Bu, 0xCD28u, 0xCD39u, 0xCD3Cu, 0xCC91u, 0xCC92u, 0xCC93u, 0xCC96u, 0xCD38u})
    EXPECT_EQ(r.Get(a), 0) << std::hex << a;
}

TEST(LoadHeader, CopiesHeaderAndLayoutAndMarksALayeredEffect) {
  QvTestRom rom = QvTestRomMake();
  QvTestFxHeader(rom, 0x40, 0x21, 0x22, 0x23, 0x24);
  QvTestFxHeader(rom, 125, 0x31, 0x32, 0x33, 0x34);
  const uint8_t layout[6] = {0x45, 0x07, 0x34, 0x12, 0x66, 0x0C};
  QvTestFxLayout(rom, 0x40, layout);
  QvTestFxLayout(rom, 125, layout);
  QvTestBattleRomInstall image(rom);
  Rig r;
  // $CACE tells the two kinds of effect apart: a layered header sets it to 0, while the plain
  // effect further down must leave its 9 untouched.
  r.Set(0xCACE, 9);
  QvBfxLoadHeader(r.c, 0x40);
  EXPECT_EQ(r.Get(0xCCA2), 0x40);
  EXPECT_EQ(r.Get(0xCA93), 0x21);
  EXPECT_EQ(r.Get(0xCA96), 0x24);
  for (uint32_t i = 0; i < 6; i++) EXPECT_EQ(r.Get(0xC9FC + i), layout[i]);
  // Layout bytes 4 and 5 are each stored twice more besides their place in the block at $C9FC, so
  // a change to the layout copy has to keep these two pairs in step.
  EXPECT_EQ(r.Get(0xCA33), 0x66);
  EXPECT_EQ(r.Get(0xCA1B), 0x66);
  EXPECT_EQ(r.Get(0xCA34), 0x0C);
  EXPECT_EQ(r.Get(0xCA1C), 0x0C);
  for (uint32_t a = 0xCD1F; a <= 0xCD22; a++) EXPECT_EQ(r.Get(a), 0xFF);
  EXPECT_EQ(r.Get(0xCD04), 31);
  EXPECT_EQ(r.Get(0xBC87), 0x7C);
  EXPECT_EQ(r.Get(0xBE99), 0x49);
  EXPECT_EQ(r.Get16(0xBE8B), 0x1717);
  EXPECT_EQ(r.Get(0xCACE), 0);

  // Id 125 lies in the range 123 to 127 without the standard layer. Its header is still copied,
  // but the layer registers keep their zeros. A fresh rig is needed, or the first effect's values
  // would remain.
  Rig plain;
  plain.Set(0xCACE, 9);
  QvBfxLoadHeader(plain.c, 125);
  EXPECT_EQ(plain.Get(0xCA93), 0x31);
  EXPECT_EQ(plain.Get(0xBC87), 0);
  EXPECT_EQ(plain.Get16(0xBE8B), 0);
  EXPECT_EQ(plain.Get(0xCACE), 9);
}

TEST(LoadHeader, WithoutARomNothingChanges) {
  Rig r;
  // No image is installed, so each of the three loads must return before its first write. A
  // completed one would leave 31 in $CD04, 0xFF in $CD1F or a count in $CD0C.
  QvBfxLoadHeader(r.c, 0x40);
  QvBfxLoadPart(r.c, 1);
  QvBfxLoadGraphics(r.c);
  EXPECT_EQ(r.Get(0xCD04), 0);
  EXPECT_EQ(r.Get(0xCD1F), 0);
  EXPECT_EQ(r.Get(0xCD0C), 0);
}

TEST(LoadLayers, SetsTheMainScreenOrTurnsLayerTwoOff) {
  Rig r;
  r.Set16(0xBE8B, 0x1717);
  r.Set(0xBE89, 0xFF);
  QvBfxLoadLayers(r.c);
  EXPECT_EQ(r.Get(0xBE89), 0x13);
  EXPECT_EQ(r.Get16(0xBE8B), 0);
  // The byte is seeded with all bits set again because this path keeps what is there: 0xFF loses
  // bit 1 and becomes 0xFD, where the other path stores 0x13 whatever was there before.
  r.Set(0xBE89, 0xFF);
  r.Set(0x2A21, 0x01);
  QvBfxLoadLayers(r.c);
  EXPECT_EQ(r.Get(0xBE89), 0xFD);
}

TEST(LoadTilemap, FillsTheMapAreaAndCopiesBothHalves) {
  Rig r;
  QvBfxLoadTilemap(r.c);
  EXPECT_EQ(r.Get16(0xD000), 0x00EE);
  EXPECT_EQ(r.Get16(0xFFFE), 0x00EE);
  EXPECT_EQ(r.Get(0xCD0C), 1);
  EXPECT_EQ(r.Get(0xCACE), 1);
  // The fill word 0x00EE is stored low byte first, so even bytes are 0xEE and odd ones 0. Byte
  // 1023 is 0 for that reason, but byte 1024 is even, and its 0 means that the second half has not
  // been copied yet.
  EXPECT_EQ(r.c->fxLayerMap[0], 0xEE);
  EXPECT_EQ(r.c->fxLayerMap[1023], 0x00);
  EXPECT_EQ(r.c->fxLayerMap[1024], 0x00);
  // These are the ends of the second kilobyte: $D400 - $D000 = 1024 and $D7FF - $D000 = 2047.
  // Distinct values catch a copy that starts or stops one byte off.
  r.Set(0xD400, 0x77);
  r.Set(0xD7FF, 0x78);
  QvBfxLoadMapCopy(r.c);
  EXPECT_EQ(r.c->fxLayerMap[1024], 0x77);
  EXPECT_EQ(r.c->fxLayerMap[2047], 0x78);
}

// ---- Tiles ----

const std::array<uint8_t, 16> kTile = {0x81, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                                       0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0xF0};

// Moves bit k to bit 7 - k, for example 0x01 to 0x80. It is worked out here without the ROM's
// reversal table, so it checks the builder's mirrored tiles independently.
uint8_t Reverse(uint8_t b) {
  uint8_t r = 0;
  for (int k = 0; k < 8; k++)
    if (b & (1 << k)) r |= uint8_t(0x80 >> k);
  return r;
}

TEST(TilesBuild, PlainFlippedAndMirroredTiles) {
  QvTestRom rom = QvTestRomMake();
  QvTestFxBitReverse(rom);
  QvTestFxTile(rom, 0x123, kTile);
  const int32_t a = 5;
  QvTestFxTileWord(rom, a, 0, 0x0123);
  QvTestFxTileWord(rom, a, 1, 0x8123);  // flipped
  QvTestFxTileWord(rom, a, 2, 0x4123);  // mirrored
  QvTestFxTileWord(rom, a, 3, 0xE123);  // both; bit 13 is no part of the number
  QvTestBattleRomInstall image(rom);
  Rig r;
  QvBfxTilesBuild(r.c, a);
  for (uint32_t b = 0; b < 16; b++) {
    // A tile is eight rows of two bytes. Flipping reverses the rows but keeps each pair in order,
    // so byte 0 comes from 14 and byte 1 from 15.
    const uint32_t flipped = (7 - b / 2) * 2 + b % 2;
    EXPECT_EQ(r.Get(0x2D00 + b), kTile[b]) << b;
    EXPECT_EQ(r.Get(0x2D10 + b), kTile[flipped]) << b;
    EXPECT_EQ(r.Get(0x2D20 + b), Reverse(kTile[b])) << b;
    EXPECT_EQ(r.Get(0x2D30 + b), Reverse(kTile[flipped])) << b;
  }
  EXPECT_EQ(r.Get(0x2D40), 0);  // tile word 0: tile 0 of the zeroed image
}

TEST(TilesBuild, BytesPastTheImageAreLeftAlone) {
  QvTestRom rom = QvTestRomMake();
  // The tile words of part a lie inside; tile 0x1FFF ends at 0x0FFFF8 + 16.
  const int32_t a = 7;
  // Tile numbers step by 8 bytes although a tile takes 16, which puts tile 0x1FFF at 0x0F0000 +
  // 0xFFF8.
  QvTestFxTileWord(rom, a, 0, 0x1FFF);
  QvTestRomPutBlock(rom, 0x0F0000 + 8 * 0x1FFF, {0x11, 0x22, 0x33, 0x44});
  QvTestBattleRomInstall image(rom, 0x0F0000 + 8 * 0x1FFF + 2);
  Rig r;
  // The 0xEE seed tells a byte that was skipped from one written as 0. With two tile bytes inside
  // the image, the first two cells change and the other fourteen keep the seed.
  for (uint32_t b = 0; b < 16; b++) r.Set(0x2D00 + b, 0xEE);
  QvBfxTilesBuild(r.c, a);
  EXPECT_EQ(r.Get(0x2D00), 0x11);
  EXPECT_EQ(r.Get(0x2D01), 0x22);
  EXPECT_EQ(r.Get(0x2D02), 0xEE);
  EXPECT_EQ(r.Get(0x2D0F), 0xEE);
}

// Part p's tiles all tile n, copied to the destination word.
QvTestRom PartRom(int32_t p, uint16_t dest) {
  QvTestRom rom = QvTestRomMake();
  const uint8_t layout[6] = {1, 2, 0, 0, 0, 0};
  QvTestFxLayout(rom, 0x40, layout);
  QvTestFxTile(rom, 0x10, kTile);
  // The tile words of a part are found at map number + 2 x part. The layout's second byte makes
  // the map number 2, so part 3 reads group 8. Its 64 tiles of 16 bytes make the one kilobyte that
  // is copied.
  for (int32_t i = 0; i < 64; i++) QvTestFxTileWord(rom, 2 + 2 * p, i, 0x0010);
  QvTestFxPartDest(rom, p, dest);
  return rom;
}

// dest is a word address and copiedAt a byte offset, with 0x5000 as the image's start: 0x5600
// gives 2 x 0x600 = 3072. From 0x5700 the copy would start at 3584 and end at 4608, past the 4096
// bytes, so the whole part is refused.
struct PartCase {
  const char* what;
  int32_t part;
  uint16_t dest;
  int32_t copiedAt;  // -1 nothing copied
};

class LoadPart : public testing::TestWithParam<PartCase> {};

TEST_P(LoadPart, CopiesInsideTheTileImageOnly) {
  const PartCase& k = GetParam();
  const QvTestRom rom = PartRom(k.part, k.dest);
  QvTestBattleRomInstall image(rom);
  Rig r;
  // The header must be loaded first, because the part step takes the map number from the work RAM
  // and not from an argument.
  QvBfxLoadHeader(r.c, 0x40);  // map number 2
  QvBfxLoadPart(r.c, k.part);
  int32_t nonZero = 0;
  for (uint8_t b : r.c->fxLayerTiles) nonZero += b != 0;
  if (k.copiedAt < 0) {
    EXPECT_EQ(nonZero, 0) << k.what;
    return;
  }
  EXPECT_EQ(r.c->fxLayerTiles[k.copiedAt], kTile[0]) << k.what;
  EXPECT_EQ(r.c->fxLayerTiles[k.copiedAt + 1023], kTile[15]) << k.what;
  // Part 0 is copied like the others but is not counted, so $CD0C cannot be used to tell whether
  // it has been loaded.
  EXPECT_EQ(r.Get(0xCD0C), k.part > 0 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Destinations, LoadPart,
                         testing::Values(PartCase{"part 0 at the image's start", 0, 0x5000, 0},
                                         PartCase{"part 2 at its last kilobyte", 2, 0x5600, 3072},
                                         PartCase{"half outside is skipped, not clipped", 1, 0x5700, -1},
                                         PartCase{"below the image", 1, 0x4E00, -1}));

TEST(LoadPart, BlockThreeLeavesFourTilesBlankAndOtherNumbersDoNothing) {
  const QvTestRom rom = PartRom(3, 0x5000);
  QvTestBattleRomInstall image(rom);
  Rig r;
  QvBfxLoadHeader(r.c, 0x40);
  QvBfxLoadPart(r.c, 3);
  const uint8_t* t = r.c->fxLayerTiles;
  // Seen as rows of 16 tiles, these are the last two columns of rows 2 and 3: 46 = 2 x 16 + 14 and
  // 62 = 3 x 16 + 14. Tiles 45 and 61 just before them must still be filled.
  for (int32_t tile : {46, 47, 62, 63})
    for (int32_t b = 0; b < 16; b++) EXPECT_EQ(t[16 * tile + b], 0) << tile;
  EXPECT_EQ(t[16 * 45], kTile[0]);
  EXPECT_EQ(t[16 * 61], kTile[0]);
  EXPECT_EQ(r.Get(0xCD0C), 1);
  QvBfxLoadPart(r.c, 4);
  QvBfxLoadPart(r.c, -1);
  EXPECT_EQ(r.Get(0xCD0C), 1);
}

// ---- The layer map ----

TEST(MapDecode, PresentCellsTakeTheirTileBytesInOrder) {
  QvTestRom rom = QvTestRomMake();
  QvTestFxColumnsPlain(rom);
  // Row 0: columns 0 and 9; row 1: column 15.
  const uint8_t bitmap[4] = {0x80, 0x40, 0x00, 0x01};
  const uint8_t tiles[3] = {0x03, 0xC9, 0x3F};
  QvTestFxMapRecord(rom, 4, 0x9000, 1, bitmap, tiles);
  QvTestFxPlaneMaskA(rom, 1, 0x01);  // tile 0xC9: u AND 7 = 1
  QvTestFxPlaneMaskB(rom, (2 * 1 + 3) & 0xFF, 0x01);  // (u >> 3) AND 7 = 1, m = 3
  QvTestBattleRomInstall image(rom);
  Rig r;
  // The work RAM carries the decoder's input: the chunk count here, the first record number in
  // $C9FE and the rows per chunk in $CA01. The bitmap has one bit per cell, highest bit first, two
  // bytes a row.
  r.Set(0xC9FC, 0x41);  // one chunk; bit 6 is dropped
  r.Set16(0xC9FE, 4);
  r.Set(0xCA01, 2);
  QvBfxMapDecode(r.c, 3);
  EXPECT_EQ(r.Get16(0xD000), 0x3806);          // u = 0x03
  // For u = 0xC9 the low byte is 2 x (1 | (8 << 1)) = 0x22. Cells are two bytes and rows 32, so
  // column 9 lies at offset 18 and column 15 of row 1 at 32 + 30.
  EXPECT_EQ(r.Get16(0xD000 + 18), 0xFC22);     // u = 0xC9: both masks meet
  EXPECT_EQ(r.Get16(0xD000 + 32 + 30), 0x38EE);  // u = 0x3F
  EXPECT_EQ(r.Get16(0xD002), 0);
  EXPECT_EQ(r.Get(0xCAAB), 1);
  // Each decoded chunk takes one off the count and moves the record number on, so a later call
  // would continue at record 5.
  EXPECT_EQ(r.Get(0xC9FC), 0);
  EXPECT_EQ(r.Get16(0xC9FE), 5);
}

TEST(MapDecode, ModeZeroRepeatsOneByteAndBitSevenRepeatsARunOf32) {
  QvTestRom rom = QvTestRomMake();
  QvTestFxColumnsPlain(rom);
  std::vector<uint8_t> bitmap(6, 0xFF);  // three full rows: 48 cells
  std::vector<uint8_t> run(48);
  // The run counts upwards so that each cell reveals which tile byte it took. With the repeat
  // after 32, cell 40 takes byte 8, whose low cell byte is 2 x (8 << 1) = 32.
  for (int32_t i = 0; i < 48; i++) run[size_t(i)] = uint8_t(i);
  QvTestFxMapRecord(rom, 0, 0x9000, 0x00, bitmap, run);
  QvTestFxMapRecord(rom, 1, 0xA000, 0x80, bitmap, run);
  QvTestBattleRomInstall image(rom);
  Rig r;
  r.Set(0xC9FC, 2);
  r.Set(0xCA01, 3);
  QvBfxMapDecode(r.c, 0);
  auto cell = [&](uint32_t chunk, uint32_t n) { return r.Get(0xD000 + 0x200 * chunk + 2 * n); };
  for (uint32_t n = 0; n < 48; n++) {
    const uint8_t u0 = 0, u1 = uint8_t(n % 32);
    EXPECT_EQ(cell(0, n), uint8_t(2 * ((u0 & 7) | ((u0 & 0x38) << 1)))) << n;
    EXPECT_EQ(cell(1, n), uint8_t(2 * ((u1 & 7) | ((u1 & 0x38) << 1)))) << n;
  }
}

TEST(MapDecode, AChunkCountOfZeroFillsTheAreaIn24Chunks) {
  QvTestRom rom = QvTestRomMake();
  QvTestFxColumnsPlain(rom);
  const uint8_t bitmap[32] = {0x80};
  const uint8_t tiles[1] = {0x01};
  // More records are supplied than fit, so the stop must come from the end of the area: $3000
  // bytes at $200 a chunk make 24. The zero count wraps as a byte and is left at 256 - 24 = 232.
  for (int32_t rec = 0; rec < 30; rec++) QvTestFxMapRecord(rom, rec, uint16_t(0x9000 + 0x40 * rec), 1, bitmap, tiles);
  QvTestBattleRomInstall image(rom);
  Rig r;
  r.Set(0xCA01, 16);
  QvBfxMapDecode(r.c, 0);
  EXPECT_EQ(r.Get16(0xC9FE), 24);
  EXPECT_EQ(r.Get(0xC9FC), 256 - 24);
  EXPECT_EQ(r.Get16(0xD000 + 0x200 * 23), 0x3802);
}

TEST(MapDecode, StopsAtTheFirstRecordWhosePointerLiesPastTheImage) {
  QvTestRom rom = QvTestRomMake();
  QvTestFxColumnsPlain(rom);
  const uint8_t bitmap[2] = {0x80, 0};
  const uint8_t tiles[1] = {0x01};
  QvTestFxMapRecord(rom, 0, 0x9000, 1, bitmap, tiles);
  QvTestFxMapRecord(rom, 1, 0x9000, 1, bitmap, tiles);
  // Record 1's pointer's second byte is the first byte past the image.
  QvTestBattleRomInstall image(rom, 0x11A575 + 2 * 1 + 1);
  Rig r;
  // Three chunks are asked for and one can be read. The counters must describe what was done, so
  // the record number stops at 1, two chunks remain and $D200, the next chunk's place, stays
  // empty.
  r.Set(0xC9FC, 3);
  r.Set(0xCA01, 1);
  QvBfxMapDecode(r.c, 0);
  EXPECT_EQ(r.Get16(0xC9FE), 1);
  EXPECT_EQ(r.Get(0xC9FC), 2);
  EXPECT_EQ(r.Get16(0xD000), 0x3802);
  EXPECT_EQ(r.Get16(0xD200), 0);
}

// ---- Palettes ----

TEST(PalLoad, BothPalettesGoToBothBuffersAndNoneIsSkipped) {
  QvTestRom rom = QvTestRomMake();
  const uint8_t a[6] = {1, 2, 3, 4, 5, 6}, b[6] = {7, 8, 9, 10, 11, 12};
  QvTestFxPalette(rom, 3, a);
  QvTestFxPalette(rom, 0x40, b);
  QvTestBattleRomInstall image(rom);
  Rig r;
  r.Set(0xCA95, 3);
  r.Set(0xCA96, 0x40);
  QvBfxPalLoad(r.c);
  for (uint32_t i = 0; i < 6; i++) {
    EXPECT_EQ(r.Get(0x2032 + i), a[i]);
    EXPECT_EQ(r.Get(0x2232 + i), a[i]);
    EXPECT_EQ(r.Get(0x203A + i), b[i]);
    EXPECT_EQ(r.Get(0x223A + i), b[i]);
  }
  Rig none;
  // 0xFF means no palette. The 0x99 shows that the first slot is left as it was rather than
  // cleared.
  none.Set(0xCA95, 0xFF);
  none.Set(0xCA96, 0xFF);
  none.Set(0x2032, 0x99);
  QvBfxPalLoad(none.c);
  EXPECT_EQ(none.Get(0x2032), 0x99);
  EXPECT_EQ(none.Get(0x203A), 0);
}

TEST(LoadGraphics, TracesTheLoadedEffect) {
  const QvTestRom rom = StageRom(0x40);
  QvTestBattleRomInstall image(rom);
  QvTestEnv trace("QV_BATTLE_TRACE", "1");
  // The reset follows the environment change so that the new setting is picked up, and the one
  // after the capture keeps it from reaching later tests.
  QvBattleTraceTestReset();
  Rig r;
  r.c->frame = 12;
  QvBfxLoadHeader(r.c, 0x40);
  testing::internal::CaptureStderr();
  QvBfxLoadGraphics(r.c);
  const std::string err = testing::internal::GetCapturedStderr();
  QvBattleTraceTestReset();
  // map0 prints the first cell's bytes in memory order, so 0638 is the word 0x3806. The graphics
  // step must therefore have decoded the map before it writes this line.
  EXPECT_NE(err.find("fxload f12 fx=40 layout=010000002101 pal=05/FF map0=0638\n"), std::string::npos) << err;
}

// ---- The acting combatant's header ----

struct HeaderCase {
  const char* what;
  int32_t actor, item, tech, isTech, critAnim;
  uint8_t r9930, a4e7, ae93;
  uint16_t w9853;  // the enemy's word at $9853 + 2 (actor - 3)
  int32_t record, bytes, packets, first, second;
};

class ActionHeader : public testing::TestWithParam<HeaderCase> {};

TEST_P(ActionHeader, LoadsTheActorsRecordAndItsThreeWords) {
  const HeaderCase& k = GetParam();
  QvTestRom rom = QvTestRomMake();
  // The third, fourth and fifth bytes serve as indices into the three word tables, which is why
  // the words below are put at entries 3, 4 and 5. Distinct indices expose a swapped table.
  const uint8_t rec[6] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x66};
  QvTestRomPutBlock(rom, k.record, std::span<const uint8_t>(rec, 6));
  QvTestRomPut16(rom, k.packets + 2 * 3, 0xA1B2);
  QvTestRomPut16(rom, k.first + 2 * 4, 0xC3D4);
  QvTestRomPut16(rom, k.second + 2 * 5, 0xE5F6);
  QvTestBattleRomInstall image(rom);
  Rig r;
  r.c->actor = k.actor;
  r.c->actionItemId = k.item;
  r.c->actionTechId = k.tech;
  r.c->actionIsTech = k.isTech;
  r.c->criticalAnim = k.critAnim;
  r.Set(0x9930, k.r9930);
  r.Set(0xA4E7, k.a4e7);
  r.Set(0xAE93, k.ae93);
  if (k.actor >= 3) r.Set16(0x9853 + 2 * uint32_t(k.actor - 3), k.w9853);
  // Attack records have five bytes and do not touch $987C, so the seed must survive there.
  // Six-byte records replace it with 0x66, the effect id.
  r.Set(0x987C, 0x99);
  QvBfxActionHeaderLoad(r.c);
  EXPECT_EQ(r.Get(0x987A), 1) << k.what;
  EXPECT_EQ(r.Get(0x987B), 2) << k.what;
  EXPECT_EQ(r.Get(0x987E), 3) << k.what;
  EXPECT_EQ(r.Get(0x9881), 4) << k.what;
  EXPECT_EQ(r.Get(0x9884), 5) << k.what;
  EXPECT_EQ(r.Get(0x987C), k.bytes == 6 ? 0x66 : 0x99) << k.what;
  EXPECT_EQ(r.Get16(0x987F), 0xA1B2) << k.what;
  EXPECT_EQ(r.Get16(0x9882), 0xC3D4) << k.what;
  EXPECT_EQ(r.Get16(0x9885), 0xE5F6) << k.what;
}

// The item index is a byte: 0xC0 + 0x44 = 0x104 wraps to 4. An item wins over a tech when both are
// given. A party attack has three forms five bytes apart, so $A4E7 = 2 skips 2 x 15 = 30 bytes,
// and the critical form wins over $9930.
INSTANTIATE_TEST_SUITE_P(
    Actors, ActionHeader,
    testing::Values(
        HeaderCase{"party item", 1, 12, 7, 1, 0, 0, 0, 0, 0, 0xD5C27 + 7 * (12 + 0x44), 6, 0x110060, 0x0D6C2C,
                   0x0D656E},
        HeaderCase{"party item whose index wraps", 0, 0xC0, 0, 0, 0, 0, 0, 0, 0, 0xD5C27 + 7 * 4, 6, 0x110060,
                   0x0D6C2C, 0x0D656E},
        HeaderCase{"party tech", 2, 0, 7, 1, 0, 0, 0, 0, 0, 0xD45A7 + 7 * 7, 6, 0x110060, 0x0D692C, 0x0D656E},
        HeaderCase{"party attack", 0, 0, 0, 0, 0, 0, 2, 0, 0, 0xD4015 + 30, 5, 0x110000, 0x0D686E, 0x0D64B0},
        HeaderCase{"party attack with $9930", 0, 0, 0, 0, 0, 1, 2, 0, 0, 0xD401A + 30, 5, 0x110000, 0x0D686E,
                   0x0D64B0},
        HeaderCase{"party critical form", 0, 0, 0, 0, 1, 1, 2, 0, 0, 0xD401F + 30, 5, 0x110000, 0x0D686E, 0x0D64B0},
        HeaderCase{"enemy scripted attack", 4, 0, 0, 1, 0, 0, 0, 9, 0, 0xD5527 + 63, 6, 0x110060, 0x0D6A2C,
                   0x0D666E},
        HeaderCase{"enemy attack", 5, 0, 0, 0, 0, 0, 0, 0, 0x0021, 0xD4927 + 6 * 0x21, 5, 0x110060, 0x0D6A2C,
                   0x0D666E},
        HeaderCase{"enemy attack with $AE93", 10, 0, 0, 0, 0, 0, 0, 1, 0x0021, 0xD4F27 + 6 * 0x21, 5, 0x110060,
                   0x0D6A2C, 0x0D666E}));

TEST(ActionHeader, AnEnemyAttackTracesItsHeader) {
  QvTestRom rom = QvTestRomMake();
  // Actor 6 reads its word at $9853 + 2 x 3, which is 2, and the non-zero $AE93 picks the second
  // enemy table, so the record lies at 6 x 2 from its start.
  QvTestRomPutBlock(rom, 0xD4F27 + 6 * 2, {1, 2, 3, 4, 5});
  QvTestRomPut16(rom, 0x0D666E + 2 * 5, 0xBEEF);
  QvTestBattleRomInstall image(rom);
  QvTestEnv trace("QV_BATTLE_ASCTRACE", "1");
  QvBfxActionHeaderTestReset();
  Rig r;
  r.c->frame = 40;
  r.c->actor = 6;
  r.Set16(0x9853 + 6, 2);
  r.Set(0xAE91, 6);
  r.Set(0xAE92, 1);
  r.Set(0xAE93, 3);
  testing::internal::CaptureStderr();
  QvBfxActionHeaderLoad(r.c);
  const std::string err = testing::internal::GetCapturedStderr();
  QvBfxActionHeaderTestReset();
  EXPECT_EQ(err, "fxstage f40 enemy-phys atk=6 AE91=06 01 03 9884=05 9885=BEEF\n");
}

TEST(ActionHeader, ARecordPastTheImageOrAnActorPastTenLeavesTheHeader) {
  QvTestRom rom = QvTestRomMake();
  QvTestRomPutBlock(rom, 0xD45A7 + 7 * 7, {1, 2, 3, 4, 5, 6});
  {
    // One missing byte must reject the whole record, leaving no half-loaded header. The inner
    // block ends this shortened image before the full one is installed.
    QvTestBattleRomInstall image(rom, 0xD45A7 + 7 * 7 + 5);  // the sixth byte lies past
    Rig r;
    r.c->actor = 0;
    r.c->actionTechId = 7;
    QvBfxActionHeaderLoad(r.c);
    EXPECT_EQ(r.Get(0x987A), 0);
  }
  QvTestBattleRomInstall image(rom);
  Rig r;
  r.c->actor = 11;
  r.c->actionTechId = 7;
  QvBfxActionHeaderLoad(r.c);
  EXPECT_EQ(r.Get(0x987A), 0);
  // The same rig and record now load with a valid actor, which proves that the actor number alone
  // stopped the call before.
  r.c->actor = 0;
  QvBfxActionHeaderLoad(r.c);
  EXPECT_EQ(r.Get(0x987A), 1);
}

}  // namespace
