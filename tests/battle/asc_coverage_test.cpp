/*
 * Checks two readers of action scripts that walk the ops without playing them. The coverage takes
 * one selector, follows its tracks, and stores in the context whether they parse, what they
 * contain and where the script lies, with a trace line to match. The census goes through the ROM's
 * techs, items and physical attacks and prints one line for each script found. Both depend on op
 * lengths from the ROM, so OpRom defines the ops before any script is written over them.
 */
#include "battle/asc_coverage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/battle_trace.h"
#include "support/asc_script_rom.h"
#include "support/battle_rom_fixture.h"
#include "support/temp_files.h"

namespace {

// Made-up op bytes of the classes the coverage counts, on the game's
// handlers for them; the call op 1E and plain ops 41-44 of length 1.
constexpr uint8_t kPause = 0x30, kStrike = 0x31, kShowDmg = 0x32, kPlay = 0x33, kFwd = 0xA8, kCall = 0x1E;

// The coverage tells its op classes apart by handler address, so any byte may stand for a pause or
// a strike as long as its table entry leads to the right handler.
QvTestRom OpRom() {
  QvTestRom rom = QvTestRomMake();
  QvTestAscOpSet(rom);
  QvTestAscOp(rom, kPause, 0x5714, 2, false);
  QvTestAscOpHandler(rom, kStrike, 0x56CC);
  QvTestAscOpHandler(rom, kShowDmg, 0x5ADB);
  QvTestAscOpHandler(rom, kPlay, 0x4D04);
  QvTestAscOpHandler(rom, kFwd, 0x6AF0);
  QvTestAscOp(rom, kCall, 0x9040, 2, false);
  for (int32_t op = 0x41; op <= 0x44; op++) QvTestAscOp(rom, op, uint16_t(0x9050 + 0x10 * (op - 0x41)), 1, false);
  return rom;
}

// Offset of the test script within its bank; the coverage is expected to report it in
// scriptOffset.
constexpr uint16_t kEntry = 0x3000;

// Enemy attack selector 5's script with the given masks and tracks (at
// CD/4000 + 0x100 i for the i-th start offset).
void EnemyScript(QvTestRom& rom, uint16_t maskA, uint16_t maskB, std::initializer_list<std::vector<uint8_t>> tracks) {
  std::vector<uint16_t> starts;
  int32_t i = 0;
  for (const std::vector<uint8_t>& ops : tracks) {
    // The first track is at $4000 and the second at $4100. Start offsets are used up in mask
    // order, so the list must follow the mask bits from 15 down, mask A's before mask B's.
    const uint16_t at = uint16_t(0x4000 + 0x100 * i++);
    starts.push_back(at);
    // The bank's low 16 bits are 0, so the OR acts as an addition.
    QvTestRomPutBlock(rom, kQvTestAscEnemyBank | at, ops);
  }
  QvTestAscScript(rom, kQvTestAscEnemyAttacks, 5, kQvTestAscEnemyBank, kEntry, maskA, maskB, starts);
}

// The facts the coverage leaves in the context, gathered so that one comparison checks them all
// and a failure prints every value.
struct Covered {
  int32_t scripted, strike, damage, pause, plays, fwd, offset;
  bool operator==(const Covered&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Covered& c) {
  return o << "{scripted " << c.scripted << " strike " << c.strike << " damage " << c.damage << " pause " << c.pause
           << " plays " << c.plays << " fwd " << c.fwd << " offset " << c.offset << "}";
}
Covered Take(const QvBattleContext* c) {
  // Filled by position, so this order must match the fields of Covered.
  return {c->actionScripted,   c->scriptStrikeFlash, c->scriptLeavesDamage, c->scriptPauseTotal,
          c->scriptPlayCount, c->scriptFwdArg,      c->scriptOffset};
}

// Runs the coverage with QV_BATTLE_TRACE set; what it printed.
std::string Cover(QvTestAscRig& rig, int32_t selector, int32_t techFlag) {
  QvTestEnv trace("QV_BATTLE_TRACE", "1");
  // Makes the trace setting be read again now that the variable is set.
  QvBattleTraceTestReset();
  testing::internal::CaptureStderr();
  QvAscCoverage(rig.ctx.get(), selector, techFlag);
  std::string err = QvTestWithoutNotes(testing::internal::GetCapturedStderr());
  QvBattleTraceTestReset();
  return err;
}

int Count(const std::string& s, const std::string& part) {
  int n = 0;
  // Moves on by one character after a hit, so overlapping hits are counted as well.
  for (size_t at = s.find(part); at != std::string::npos; at = s.find(part, at + 1)) n++;
  return n;
}

TEST(AscCoverage, ATrackReachingItsEndParsesWithItsPausesAndDamage) {
  QvTestRom rom = OpRom();
  EnemyScript(rom, 0x8000, 0, {{kQvTestOpStep, 0, kPause, 5, kShowDmg, kPause, 3, kQvTestOpEnd}});
  QvTestBattleRomInstall image(rom);
  QvTestAscRig rig;
  // Only the low byte of 0x105 counts, hence selector 05 in the line. The pauses add up to 5 + 3 =
  // 8.
  const std::string err = Cover(rig, 0x105, 0);
  EXPECT_EQ(Take(rig.ctx.get()), (Covered{1, 0, 1, 8, 0, 0, kEntry}));
  EXPECT_EQ(err,
            "battletrace f1 anim-coverage $9877=05 atk(CD/5FF0) CD/3000 a0b3=0 tracks=1 parsed=1 strike=0 showdmg=1 "
            "pause=8 playanims=0 ops: 01=ret 30=pause 32=showdmg 4B\n");
}

TEST(AscCoverage, AnOpWithoutALengthLeavesTheScriptUnparsedWithOneReport) {
  QvTestRom rom = OpRom();
  // Without a length the start of the next op is not known, so the walk cannot get to the end op
  // behind it.
  EnemyScript(rom, 0x8000, 0, {{kQvTestOpStep, 0, kQvTestOpUnknown, kQvTestOpEnd}});
  QvTestBattleRomInstall image(rom);
  QvTestAscRig rig;
  const std::string err = Cover(rig, 5, 0);
  EXPECT_EQ(rig.ctx->actionScripted, 0);
  EXPECT_EQ(Count(err, "ai-unknown-anim-op op=4D"), 1);
  EXPECT_NE(err.find("parsed=0"), std::string::npos);
  EXPECT_NE(err.find(" 4D=UNK"), std::string::npos);
}

// Bit 6 of $AE94 puts mask B in force and skips mask A's start offsets.
TEST(AscCoverage, MaskBSkipsMaskAsStartOffsets) {
  QvTestRom rom = OpRom();
  // Mask A's one bit owns the first start offset, whose track cannot be parsed; mask B's track is
  // the second and parses to its end.
  EnemyScript(rom, 0x8000, 0x8000,
              {{kQvTestOpUnknown}, {kStrike, 0, kPlay, 0, kPlay, 0, kQvTestOpActionEnd}});
  QvTestBattleRomInstall image(rom);
  QvTestAscRig rig;
  Cover(rig, 5, 0);
  EXPECT_EQ(rig.ctx->actionScripted, 0) << "mask A's track";
  // The coverage takes the flag from $AE94 and prints it in decimal, so 0x40 appears as 64.
  rig.Set(0xAE94, 0x40);
  const std::string err = Cover(rig, 5, 0);
  EXPECT_EQ(Take(rig.ctx.get()), (Covered{1, 1, 0, 0, 2, 0, kEntry}));
  EXPECT_NE(err.find(" a0b3=64 "), std::string::npos);
}

// The forward-move argument comes from op A8 on track 3 only.
TEST(AscCoverage, TheForwardArgumentIsTrackThreesOpA8) {
  QvTestRom rom = OpRom();
  // Mask 0x9000 is bits 15 and 12, tracks 0 and 3. Both use op A8, but only the 9 on track 3 is
  // kept.
  EnemyScript(rom, 0x9000, 0,
              {{kFwd, 7, kQvTestOpEnd}, {kFwd, 9, kShowDmg, kQvTestOpEnd}});
  QvTestBattleRomInstall image(rom);
  QvTestAscRig rig;
  QvAscCoverage(rig.ctx.get(), 5, 0);
  EXPECT_EQ(rig.ctx->scriptFwdArg, 9);
  EXPECT_EQ(rig.ctx->actionScripted, 1);
}

// Without a ROM, with no armed track or with a script past the image, every
// fact is 0 but the offset, so the enemy's script is not armed.
TEST(AscCoverage, NothingParsesWithoutARomOrWithoutTracks) {
  QvTestRom rom = OpRom();
  EnemyScript(rom, 0, 0, {});
  // Tech 6's entry points at $FFFE, and the image below ends at 0x0DFFFF, so one byte of the
  // header is left.
  QvTestRomPut16(rom, kQvTestAscEnemyTechs + 2 * 6, 0xFFFE);
  QvTestAscRig rig;
  // Old values, to show that the facts are cleared even when there is nothing to read.
  rig.ctx->actionScripted = rig.ctx->scriptPlayCount = 3;
  QvAscCoverage(rig.ctx.get(), 5, 0);
  EXPECT_EQ(Take(rig.ctx.get()), (Covered{0, 0, 0, 0, 0, 0, 0}));
  QvTestBattleRomInstall image(rom, 0x0DFFFF);
  QvAscCoverage(rig.ctx.get(), 5, 0);
  EXPECT_EQ(Take(rig.ctx.get()), (Covered{0, 0, 0, 0, 0, 0, kEntry}));
  QvAscCoverage(rig.ctx.get(), 6, 1);
  EXPECT_EQ(Take(rig.ctx.get()), (Covered{0, 0, 0, 0, 0, 0, 0xFFFE}));
}

// ---- The census ----

// Two party techniques share one script; tech 1's script has two tracks
// using the same ops and a call chain four deep.
struct Census {
  // Techs 1 and 2 both name selector 5 and tech 3 names 6. The ROM stays open to further scripts
  // until Run installs it.
  QvTestRom rom = OpRom();
  Census() {
    QvTestRomPut8(rom, 0x0D45A6 + 7 * 1, 5);
    QvTestRomPut8(rom, 0x0D45A6 + 7 * 2, 5);
    QvTestRomPut8(rom, 0x0D45A6 + 7 * 3, 6);
    std::vector<uint16_t> starts{0x2000, 0x2100};
    QvTestAscScript(rom, kQvTestAscPartyTechs, 5, kQvTestAscPartyBank, 0x1000, 0xC000, 0, starts);
    QvTestAscTrack(rom, kQvTestAscPartyBank, 0x2000, {kQvTestOpStep, 0, kPause, 1, kCall, 0x10, kQvTestOpEnd});
    // Uses only ops the first track already has, so it must add nothing to the printed list.
    QvTestAscTrack(rom, kQvTestAscPartyBank, 0x2100, {kPause, 2, kQvTestOpStep, 0, kQvTestOpEnd});
    // The called scripts through the call table's entries 0x10-0x13: 2200
    // calls 2300 calls 2400 calls 2500.
    for (int32_t d = 0; d < 4; d++) {
      // Each called script has one op of its own, 41 to 44, which shows how deep the walk went:
      // 41, 42 and 43 are listed and 44 is not.
      QvTestRomPut16(rom, kQvTestAscPartyBank + 2 * (0x10 + d), uint16_t(0x2200 + 0x100 * d));
      QvTestAscTrack(rom, kQvTestAscPartyBank, uint16_t(0x2200 + 0x100 * d),
                     {uint8_t(0x41 + d), kCall, uint8_t(0x11 + d), kQvTestOpEnd});
    }
    // Tech 3: a track stopping on an op without a length.
    std::vector<uint16_t> one{0x2800};
    QvTestAscScript(rom, kQvTestAscPartyTechs, 6, kQvTestAscPartyBank, 0x1100, 0x8000, 0, one);
    QvTestAscTrack(rom, kQvTestAscPartyBank, 0x2800, {kQvTestOpStep, 0, kQvTestOpUnknown, kQvTestOpEnd});
  }
  std::string Run() {
    QvTestBattleRomInstall image(rom);
    // The census writes to standard output, while the coverage trace goes to standard error.
    testing::internal::CaptureStdout();
    QvAscCensus();
    return testing::internal::GetCapturedStdout();
  }
};

TEST(AscCensus, ListsEachOpOnceAndReportsASharedScriptAsTheSame) {
  const std::string out = Census().Run();
  EXPECT_NE(out.find("asccensus tech 01 sel=05 CE/1000 tracks=2 ops=4B,30,1E,41,42,43,01 stop=-\n"),
            std::string::npos)
      << "the ops of a call four deep (44) are not walked";
  EXPECT_NE(out.find("asccensus tech 02 sel=05 CE/1000 same-script\n"), std::string::npos);
}

TEST(AscCensus, ATrackStopsOnAnOpWithoutALength) {
  const std::string out = Census().Run();
  // The step op at $2800 takes two bytes, so the walk stops at $2802, and the stopping op is still
  // listed.
  EXPECT_NE(out.find("asccensus tech 03 sel=06 CE/1100 tracks=1 ops=4B,4D stop=4D@CE/2802\n"), std::string::npos);
}

TEST(AscCensus, ItemsArePrintedByTheirIdsAndPhysicalAttacksByTheirSelectors) {
  Census c;
  // The records here start with item 188, so the third one is item 188 + 2 = 190, printed as BE.
  QvTestRomPut8(c.rom, 0x0D5C26 + 7 * 2, 9);
  std::vector<uint16_t> one{0x2900};
  QvTestAscScript(c.rom, kQvTestAscPartyItems, 9, kQvTestAscPartyBank, 0x1200, 0x8000, 0, one);
  QvTestAscTrack(c.rom, kQvTestAscPartyBank, 0x2900, {kQvTestOpActionEnd});
  // No record is needed for a physical attack: the number is the selector, so 63 is printed as 3F
  // in both places.
  QvTestAscScript(c.rom, kQvTestAscPartyPhys, 63, kQvTestAscPartyBank, 0x1300, 0x8000, 0, one);
  const std::string out = c.Run();
  EXPECT_NE(out.find("asccensus item BE sel=09 CE/1200 tracks=1 ops=02 stop=-\n"), std::string::npos);
  EXPECT_NE(out.find("asccensus phys 3F sel=3F CE/1300 tracks=1 ops=02 stop=-\n"), std::string::npos);
}

TEST(AscCensus, WithoutARomItSaysSo) {
  testing::internal::CaptureStdout();
  QvAscCensus();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "asccensus: no ROM\n");
}

}  // namespace
