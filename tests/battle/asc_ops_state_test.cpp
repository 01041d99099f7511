/*
 * Checks how single battle script ops change work RAM, the battle context and the trace output,
 * and how the ops behave over successive frames. The first group builds one op by hand, sends it
 * through QvAscOpExec over a prepared rig, and compares the outcome, the chain value, the bytes
 * written and the captured stderr text. The second group places small scripts in a test ROM and
 * drives them with Arm and Frame, so waits, calls and handshakes are seen through the track
 * pointers. In the second group the ROM bytes are written first, then the image is installed, then
 * the script is armed, and frames follow with rel counting up from 0.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "battle/asc_arm.h"
#include "battle/asc_ops.h"
#include "battle/asc_run.h"
#include "battle/battle_sound.h"
#include "battle/battle_wram.h"
#include "support/asc_script_rom.h"
#include "support/battle_ops_recorder.h"
#include "support/battle_rom_fixture.h"
#include "support/temp_files.h"

namespace {

// The tests compare trace text for exact equality, so notes are stripped first; otherwise an extra
// note would break a comparison that has nothing to do with it.
std::string WithoutNotes(const std::string& s) { return QvTestWithoutNotes(s); }

// Ops run one at a time through the dispatch, over a rig whose tracks 0-4
// have the roles 0, 1, 2, 3 and the target list (3, 4), all placed.
struct OpFixture {
  // Members are initialised in declaration order, and c binds to the context inside rig, so rig
  // has to stay declared above c.
  QvTestRom rom = QvTestRomMake();
  QvTestAscRig rig;
  QvBattleContext& c = *rig.ctx;
  int32_t chain = 0;
  std::string err;
  OpFixture() {
    // The roles are cleared to -1 first, so a track without a role below counts as having no
    // combatant. Tracks 4 and 5 then carry roles 3 and 4, which means tracks 3 and 4 share role 3.
    for (int32_t t = 0; t < 16; t++) c.ascTrackRole[t] = -1;
    for (int32_t t = 0; t < 4; t++) c.ascTrackRole[t] = t;
    c.ascTrackRole[4] = 3;
    c.ascTrackRole[5] = 4;
    // The target list starts at $A018 and ends with $FF. Entry 0 is combatant 3, entry 1 is
    // combatant 4 and entry 2 is the end mark, which the test of op 25 relies on.
    rig.Set(0xA018, 3);
    rig.Set(0xA019, 4);
    rig.Set(0xA01A, 0xFF);
    // The positions differ per index so that a wrong lookup shows. Index 1 lands at ($30, $38) and
    // index 2 at ($40, $40), and those numbers come back in the expected bytes and pans further
    // down.
    for (int32_t k = 0; k < 11; k++) rig.Place(k, uint8_t(0x20 + 0x10 * k), uint8_t(0x30 + 8 * k));
    c.frame = 9;
  }
  // Runs op on track t at ip with the operands; the outcome (its lines in err).
  int32_t Exec(int32_t t, int32_t op, int32_t a1 = 0, int32_t a2 = 0, int32_t a3 = 0, int32_t length = 3,
               int32_t ip = 0x0E2000, int32_t chainIn = 0) {
    // The frame 9 set by the constructor and the rel of 4 set here are what the "f9 rel=4" in the
    // expected trace lines stands on. Changing either means changing those strings too.
    QvAscOp o{};
    o.t = t;
    o.rel = 4;
    o.op = op;
    o.length = length;
    o.ip = ip;
    o.a1 = a1;
    o.a2 = a2;
    o.a3 = a3;
    o.chain = chainIn;
    o.trace = 1;
    // Google Test allows one stderr capture at a time, so a test must not hold its own capture
    // around this call. Both err and chain are overwritten on each run, so a test has to look at
    // them before the next Exec.
    testing::internal::CaptureStderr();
    const int32_t outcome = QvAscOpExec(&c, &o);
    err = WithoutNotes(testing::internal::GetCapturedStderr());
    chain = o.chain;
    return outcome;
  }
  std::string Prefix(int32_t t) const { return "asc f9 rel=4 t" + std::to_string(t) + " "; }
};

// ---- the simple writes ----

struct WriteCase {
  // One table row: bytes poked before the op, bytes expected after it, and the expected chain
  // value. The pokes go in after the fixture is built, so a row can override what the fixture
  // placed. An address listed in both with the same value asserts that the op leaves it alone.
  const char* what;
  int32_t t, op, a1, a2, a3;
  std::vector<std::pair<uint32_t, uint8_t>> before, after;
  int32_t chain;  // -1: as the ROM says (unchanged)
};

class AscStateWrites : public testing::TestWithParam<WriteCase> {};

TEST_P(AscStateWrites, WriteTheirBytesAndAdvance) {
  const WriteCase& w = GetParam();
  OpFixture f;
  for (const auto& [at, v] : w.before) f.rig.Set(at, v);
  // The chain goes in as 5, a value no row expects from an op, so an op that leaves it alone can
  // be told from one that sets it to 1.
  EXPECT_EQ(f.Exec(w.t, w.op, w.a1, w.a2, w.a3, 3, 0x0E2000, 5), kQvAscAdvance);
  for (const auto& [at, v] : w.after) EXPECT_EQ(f.rig.Get(at), v) << std::hex << "$" << at;
  EXPECT_EQ(f.chain, w.chain < 0 ? 5 : w.chain);
}

// Some rows pin arithmetic. Op 3A wraps: $F8 + $10 = $108, stored as $08. Op 49 treats its operand
// as signed and clamps: 250 + 10 stops at 255, and 5 + $F6, that is 5 - 10, stops at 0. Ops 73 and
// 74 write into rows of eleven bytes from $A3DF, one row per object and one column per role: track
// 9 is object 1, so role 3 gives $A3DF + 11 + 3, with $80 or $40 combined with the object number.
INSTANTIATE_TEST_SUITE_P(
    Ops, AscStateWrites,
    testing::Values(
        WriteCase{"attach to the role of track 2", 9, 0x1C, 2, 0, 0, {}, {{0xA438, 2}}, 1},
        WriteCase{"attach to no role", 9, 0x1C, 7, 0, 0, {}, {{0xA438, 0xFF}}, 1},
        WriteCase{"attach to object 3", 15, 0x1C, 12, 0, 0, {}, {{0xA43E, 0x43}}, 1},
        WriteCase{"attach on a combatant track", 0, 0x1C, 2, 0, 0, {{0xA437, 0x77}}, {{0xA437, 0x77}}, 1},
        WriteCase{"detach object 5", 0, 0x1D, 5, 0, 0, {{0xA43C, 0x02}}, {{0xA43C, 0xFF}}, 1},
        WriteCase{"detach past object 7", 0, 0x1D, 8, 0, 0, {{0xA43F, 0x02}}, {{0xA43F, 0x02}}, 1},
        WriteCase{"27 keeps bit 7", 1, 0x27, 0, 0, 0, {{0xA5CE, 0x86}}, {{0xA5CE, 0x81}}, -1},
        WriteCase{"28 on the list", 4, 0x28, 0, 0, 0, {{0xA5D0, 0x83}, {0xA5D1, 0x01}}, {{0xA5D0, 0x80}, {0xA5D1, 0}},
                  -1},
        WriteCase{"29 the whole byte", 2, 0x29, 0, 0, 0, {{0x9FF9, 0x80}}, {{0x9FF9, 0x01}}, -1},
        WriteCase{"2A on the list keeps bit 7", 4, 0x2A, 0, 0, 0, {{0x9FFA, 0x81}}, {{0x9FFA, 0x80}}, -1},
        WriteCase{"2C on track 1: the combatant in $A015", 1, 0x2C, 0, 0, 0,
                  {{0xA015, 6}, {0x96FB, 4}, {0xA0AE, 9}, {0x96F6, 4}}, {{0x96FB, 5}, {0xA0AE, 0}, {0x96F6, 4}}, -1},
        WriteCase{"2C on the list", 4, 0x2C, 0, 0, 0, {{0x96F8, 0xFF}, {0xA0AC, 1}},
                  {{0x96F8, 0}, {0x96F9, 1}, {0xA0AC, 0}}, -1},
        WriteCase{"2D", 0, 0x2D, 0, 0, 0, {}, {{0xCFFF, 1}}, -1},
        WriteCase{"2E", 0, 0x2E, 0, 0, 0, {{0xCFFF, 1}}, {{0xCFFF, 0}}, -1},
        WriteCase{"30", 0, 0x30, 5, 9, 0, {}, {{0x5D85, 9}}, -1},
        WriteCase{"32", 0, 0x32, 0x44, 0, 0, {}, {{0x5D9D, 0x44}}, -1},
        WriteCase{"33 the point of role 1", 0, 0x33, 1, 0, 0, {}, {{0x5D9E, 0x30}, {0x5D9F, 0x38}}, -1},
        WriteCase{"33 unresolved", 0, 0x33, 0x48, 0, 0, {{0x5D9E, 7}}, {{0x5D9E, 7}}, -1},
        WriteCase{"34 past var 63", 0, 0x34, 70, 0, 0, {{0x5D80 + 70, 0xFF}}, {{0x5D80 + 70, 0}}, -1},
        WriteCase{"35", 0, 0x35, 0, 0, 0, {{0x5D9C, 4}}, {{0x5D9C, 5}}, -1},
        WriteCase{"36", 0, 0x36, 0, 0, 0, {{0x5D9D, 4}}, {{0x5D9D, 5}}, -1},
        WriteCase{"37", 0, 0x37, 2, 0, 0, {{0x5D82, 0}}, {{0x5D82, 0xFF}}, -1},
        WriteCase{"38", 0, 0x38, 0, 0, 0, {{0x5D9C, 4}}, {{0x5D9C, 3}}, -1},
        WriteCase{"39", 0, 0x39, 0, 0, 0, {{0x5D9D, 4}}, {{0x5D9D, 3}}, -1},
        WriteCase{"3A wraps", 0, 0x3A, 3, 0x10, 0, {{0x5D83, 0xF8}}, {{0x5D83, 0x08}}, -1},
        WriteCase{"3D the point of role 0", 0, 0x3D, 0, 0, 0, {}, {{0x5DA0, 0x20}, {0x5DA1, 0x30}}, -1},
        WriteCase{"40 the last resolved point", 0, 0x40, 0x12, 0, 0, {{0xA2B0, 0x61}, {0xA2B2, 0x62}},
                  {{0x5DA6, 0x61}, {0x5DA7, 0x62}}, -1},
        WriteCase{"45 (128, 128)", 0, 0x45, 0x18, 0, 0, {}, {{0x5DA8, 128}, {0x5DA9, 128}}, -1},
        WriteCase{"46 unresolved", 0, 0x46, 0x48, 0, 0, {{0x5DAA, 3}}, {{0x5DAA, 3}}, -1},
        WriteCase{"41", 0, 0x41, 1, 2, 0, {{0x5D81, 0x66}}, {{0x5D82, 0x66}}, -1},
        WriteCase{"42", 0, 0x42, 7, 0, 0, {{0x5D9C, 0x21}}, {{0x5D87, 0x21}}, -1},
        WriteCase{"44 the track's own position", 9, 0x44, 0, 0, 0, {{0x5D9E, 9}, {0x5D9F, 9}},
                  {{0x5D9E, 0}, {0x5D9F, 0}}, -1},
        WriteCase{"44 the role's position", 2, 0x44, 0, 0, 0, {}, {{0x5D9E, 0x40}, {0x5D9F, 0x40}}, -1},
        WriteCase{"47", 0, 0x47, 0x12, 0, 0, {}, {{0xA4EC, 0x13}}, -1},
        WriteCase{"48", 0, 0x48, 0xFF, 0, 0, {{0xA4ED, 5}}, {{0xA4ED, 0}}, -1},
        WriteCase{"81", 0, 0x81, 0x02, 0, 0, {}, {{0xA4E8, 3}}, -1},
        WriteCase{"84", 0, 0x84, 0x02, 0, 0, {}, {{0xA4EB, 3}}, -1},
        WriteCase{"49 clamps high", 0, 0x49, 4, 10, 0, {{0x5D84, 250}}, {{0x5D84, 255}}, -1},
        WriteCase{"49 clamps low", 0, 0x49, 4, 0xF6, 0, {{0x5D84, 5}}, {{0x5D84, 0}}, -1},
        WriteCase{"4A", 0, 0x4A, 0, 0, 0, {{0x5D9C, 1}, {0x5D9D, 2}}, {{0x5D9C, 2}, {0x5D9D, 1}}, -1},
        WriteCase{"5D", 3, 0x5D, 0, 0, 0, {{0x9FFA, 0x81}}, {{0x9FFA, 0x01}}, -1},
        WriteCase{"5E", 3, 0x5E, 0, 0, 0, {{0x9FFA, 0x01}}, {{0x9FFA, 0x81}}, -1},
        WriteCase{"5E on the list: nothing", 4, 0x5E, 0, 0, 0, {{0x9FFA, 0x01}}, {{0x9FFA, 0x01}}, -1},
        WriteCase{"61", 0, 0x61, 3, 0x10, 0x18, {},
                  {{0xA3C5, 3}, {0xA3C9, 0x10}, {0xA3CD, 0x18}, {0xA3C1, 1}, {0xA3B9, 1}, {0xA3BD, 0xFF}}, 1},
        WriteCase{"64", 0, 0x64, 2, 0, 5, {}, {{0xA3C8, 2}, {0xA3D0, 5}, {0xA3BC, 1}, {0xA3C0, 0xFF}}, 1},
        WriteCase{"67", 0, 0x67, 0, 0, 0, {{0xA3BB, 1}, {0xA3BA, 1}}, {{0xA3BB, 0}, {0xA3BA, 1}}, 1},
        WriteCase{"6D", 0, 0x6D, 0, 0, 0, {{0xAB4E, 1}, {0xA08B, 3}}, {{0xAB4E, 0}, {0xA08B, 0}}, -1},
        WriteCase{"6E", 0, 0x6E, 0, 0, 0, {{0xA1D8, 1}, {0xA1DF, 0xFF}, {0xA1E0, 4}},
                  {{0xA1D8, 2}, {0xA1DF, 0}, {0xA1E0, 4}}, -1},
        WriteCase{"6F", 0, 0x6F, 0, 0, 0, {{0xA1D8, 1}, {0xA1DF, 3}}, {{0xA1D8, 0}, {0xA1DF, 0}}, -1},
        WriteCase{"70", 10, 0x70, 0, 0, 0, {{0xA1DA, 1}}, {{0xA1DA, 2}}, -1},
        WriteCase{"71", 10, 0x71, 0, 0, 0, {{0xA1DA, 1}}, {{0xA1DA, 0}}, -1},
        WriteCase{"70 on a combatant track", 2, 0x70, 0, 0, 0, {{0xA1D2, 1}}, {{0xA1D2, 1}}, -1},
        WriteCase{"73 object of track 9 before role 3", 9, 0x73, 3, 0, 0, {},
                  {{0xAB50, 3}, {0xA3DF + 11 + 3, 0x81}}, -1},
        WriteCase{"74 object $A2B6 after role 1", 0, 0x74, 1, 0, 0, {{0xA2B6, 2}},
                  {{0xAB51, 1}, {0xA3DF + 22 + 1, 0x42}}, -1},
        WriteCase{"74 against no role", 9, 0x74, 7, 0, 0, {{0xAB50, 3}}, {{0xAB50, 0xFF}}, -1},
        WriteCase{"D9 on track 2", 2, 0xD9, 0x31, 0, 0, {}, {{0x99B7, 0x31}}, -1},
        WriteCase{"D9 on track 4: tracks 4 and 5", 4, 0xD9, 0x31, 0, 0, {}, {{0x99B8, 0x31}, {0x99B9, 0x31}}, -1},
        WriteCase{"DA", 1, 0xDA, 0, 0, 0, {{0x9F3C, 0x20}, {0x99B6, 0x31}}, {{0x99B6, 0x20}}, -1},
        WriteCase{"D9 on an object track", 12, 0xD9, 0x31, 0, 0, {}, {{0xAB57 + 12, 0x31}}, -1},
        WriteCase{"DA on an object track", 12, 0xDA, 0, 0, 0, {{0xAB4F + 12, 0x07}}, {{0xAB57 + 12, 0x07}}, -1}),
    [](const testing::TestParamInfo<WriteCase>& i) {
      // Google Test accepts letters, digits and underscores in a parameter name, so spaces, colons
      // and dollar signs are dropped from the description. The index at the end keeps names unique
      // when two descriptions reduce to the same letters. The cast is needed because isalnum is
      // undefined for negative char values.
      std::string name = "Op";
      for (const char* p = i.param.what; *p; p++)
        if (isalnum(static_cast<unsigned char>(*p))) name += *p;
      return name + "_" + std::to_string(i.index);
    });

// An op reached without a work-RAM image (a context that lost its image)
// steps over its length instead of writing through a null image.
TEST(AscStateOps, AnOpWithoutAWorkRamImageOnlyAdvances) {
  // Value initialisation leaves the image pointer null. The ops in the loop come from different
  // groups, so the guard is exercised across them and not for a single op.
  QvBattleContext ctx{};
  for (int32_t op : {0x30, 0x50, 0x60, 0x02, 0x15, 0xD2}) {
    QvAscOp o{};
    o.op = op;
    o.length = 3;
    o.a1 = 1;
    EXPECT_EQ(QvAscOpExec(&ctx, &o), kQvAscAdvance) << std::hex << op;
  }
}

// Ops 30, 3A, 41, 42 and 49 with a variable of 64 or more touch nothing.
TEST(AscStateOps, VariablesOfSixtyFourOrMoreAreNoOps) {
  // Op 41 appears twice because it has two variable operands, the source in a1 and the destination
  // in a2, and either one being 64 must stop the copy.
  const struct {
    int32_t op, a1, a2;
  } cases[] = {{0x30, 64, 9}, {0x3A, 64, 1}, {0x41, 64, 0}, {0x41, 0, 64}, {0x42, 200, 0}, {0x49, 64, 1}};
  for (const auto& k : cases) {
    OpFixture f;
    // Multiplying by 7, an odd number, gives 256 different byte values over the page, so a stray
    // copy from one variable to another cannot go unnoticed.
    for (uint32_t i = 0; i < 0x100; i++) f.rig.Set(0x5D80 + i, uint8_t(i * 7 + 1));
    // Op 42 copies from $5D9C, so that byte gets a value unlike the one at variable 200: the
    // pattern there is 200 * 7 + 1 = 1401, or $79 as a byte. The comparison loop skips $5D9C
    // because it no longer follows the pattern.
    f.rig.Set(0x5D9C, 0x5A);
    EXPECT_EQ(f.Exec(0, k.op, k.a1, k.a2), kQvAscAdvance);
    for (uint32_t i = 0; i < 0x100; i++)
      if (0x5D80 + i != 0x5D9C) {
        ASSERT_EQ(f.rig.Get(0x5D80 + i), uint8_t(i * 7 + 1)) << std::hex << k.op << " " << i;
      }
  }
}

// The two offsets are signed bytes: $05 is 5 and $FE is -2, so (100, 50) becomes (105, 48). With
// code $48 the base counts as (0, 0), and -2 is stored as the byte 254, which is why the trace
// shows -2 on the left and 254 on the right.
TEST(AscStateOps, StoreOffsetAddsToTheResolvedPointOrStoresTheRawOffsets) {
  OpFixture f;
  f.rig.Place(0, 100, 50);
  EXPECT_EQ(f.Exec(0, 0x43, 0x00, 0x05, 0xFE), kQvAscAdvance);
  EXPECT_EQ(f.rig.Get(0x5D9E), 105);
  EXPECT_EQ(f.rig.Get(0x5D9F), 48);
  EXPECT_EQ(f.err, f.Prefix(0) + "STORE-OFFSET tt=00 (100,50)+(5,-2) -> (105,48)\n");
  // A code that names nothing: the offsets as they are.
  f.Exec(0, 0x43, 0x48, 0x05, 0xFE);
  EXPECT_EQ(f.rig.Get(0x5D9E), 0x05);
  EXPECT_EQ(f.rig.Get(0x5D9F), 0xFE);
  EXPECT_EQ(f.err, f.Prefix(0) + "STORE-OFFSET tt=48 (0,0)+(5,-2) -> (5,254)\n");
}

TEST(AscStateOps, PopIfZeroReturnsOnlyWithASavedOffsetAndAZeroY) {
  OpFixture f;
  f.c.ascTrackIp[1] = 0x0E2000;
  f.rig.Set(0x5D9F, 1);
  // A nonzero $5D9F steps over the op silently. Once it is zero the trace line appears even if
  // there is no saved offset to return to, so the line alone does not prove that a return took
  // place.
  EXPECT_EQ(f.Exec(1, 0x21), kQvAscAdvance);
  EXPECT_EQ(f.err, "");
  f.rig.Set(0x5D9F, 0);
  EXPECT_EQ(f.Exec(1, 0x21), kQvAscAdvance);  // nothing saved
  EXPECT_EQ(f.err, f.Prefix(1) + "POP-IF-ZERO ($5D9F = 0)\n");
  f.c.ascTrackReturn[1] = 0x0E3456;
  // With an offset saved, the op moves it into the track pointer, clears the saved copy so the
  // return cannot be repeated, and sets the chain so the track goes on at the target in the same
  // frame.
  EXPECT_EQ(f.Exec(1, 0x21), kQvAscJump);
  EXPECT_EQ(f.c.ascTrackIp[1], 0x0E3456);
  EXPECT_EQ(f.c.ascTrackReturn[1], 0);
  EXPECT_EQ(f.chain, 1);
}

TEST(AscStateOps, CounterWaitsHoldUntilEqualAndThenChain) {
  OpFixture f;
  f.rig.Set(0x5D9C, 2);
  // Op 23 compares $5D9C and op 24 compares $5D9D. The chain goes in as the opposite of what is
  // expected, 1 for the hold and 0 for the advance, so the test sees that the op itself writes it.
  EXPECT_EQ(f.Exec(0, 0x23, 3, 0, 0, 2, 0x0E2000, 1), kQvAscHold);
  EXPECT_EQ(f.chain, 0);
  f.rig.Set(0x5D9D, 3);
  EXPECT_EQ(f.Exec(0, 0x24, 3), kQvAscAdvance);
  EXPECT_EQ(f.chain, 1);
}

TEST(AscStateOps, AnEmptyTargetEntryEndsTheTrack) {
  OpFixture f;
  f.c.ascTrackRunning[4] = 1;
  // Operand 1 picks combatant 4 from the list and the track keeps running. Operand 2 picks the $FF
  // end mark, which stops the track.
  EXPECT_EQ(f.Exec(4, 0x25, 1), kQvAscAdvance);
  EXPECT_EQ(f.c.ascTrackRunning[4], 1);
  f.Exec(4, 0x25, 2);
  EXPECT_EQ(f.c.ascTrackRunning[4], 0);
  EXPECT_EQ(f.err, f.Prefix(4) + "track-end (25 02: no target)\n");
}

// State 0 prepares, state 1 spawns the numbers, then the op holds until the
// damage display clears $AC5A.
TEST(AscStateOps, ShowDamageIsAThreeStateHandshake) {
  OpFixture f;
  QvBattleContext& c = f.c;
  // Two runs of eight bytes that state 0 copies into the palette buffer at $2300 and $2380. The
  // checks take the last byte of the first run, $10 + 7 = $17 at $2307, and the first byte of the
  // second, $20 at $2380.
  for (uint32_t i = 0; i < 8; i++) {
    f.rig.Set(0x999F + i, uint8_t(0x10 + i));
    f.rig.Set(0x99A7 + i, uint8_t(0x20 + i));
  }
  f.rig.Set(0xA3BA, 1);
  f.rig.Set(0x92E0, 5);
  // Groups are 44 bytes apart and combatants 4 bytes apart, so group 2, combatant 3 begins at
  // $AD9C + 88 + 12 = $AE00. The amount sits at offset 0 and the kind at offset 2.
  f.rig.Set(0xAD9C + 44 * 2 + 4 * 3 + 2, 2);  // group 2: combatant 3 takes damage
  f.rig.Set(0xAD9C + 44 * 2 + 4 * 3, 40);
  // $A3D1 holds the state between calls. State 0 moves it to 1 and clears the old display bytes,
  // but no numbers are shown yet, and the incoming chain of 1 is dropped so nothing after the op
  // runs in this frame.
  EXPECT_EQ(f.Exec(0, 0x52, 0, 0, 0, 1, 0x0E2000, 1), kQvAscHold);
  EXPECT_EQ(f.chain, 0);
  EXPECT_EQ(f.rig.Get(0xA3D1), 1);
  EXPECT_EQ(f.rig.Get(0x922D), 0xF0);
  EXPECT_EQ(f.rig.Get(0x92DC), 0xF0);
  EXPECT_EQ(f.rig.Get(0x92E0), 0);
  EXPECT_EQ(f.rig.Get(0xA3BA), 0);
  EXPECT_EQ(f.rig.Get(0x2307), 0x17);
  EXPECT_EQ(f.rig.Get(0x2380), 0x20);
  EXPECT_EQ(c.damageShown, 0);
  EXPECT_EQ(c.dmgSlots[3].active, 0);
  EXPECT_EQ(f.err, "");

  // The 9 is a leftover to be overwritten: state 1 has to reset $A3D2 itself while it spawns the
  // number, raises $AC5A and moves on to state 2.
  f.rig.Set(0xA3D2, 9);
  EXPECT_EQ(f.Exec(0, 0x52, 0, 0, 0, 1), kQvAscHold);
  EXPECT_EQ(f.rig.Get(0xA3D1), 2);
  EXPECT_EQ(f.rig.Get(0xA3D2), 0);
  EXPECT_EQ(f.rig.Get(0xA3D3), 2);
  EXPECT_EQ(f.rig.Get(0xAC5A), 1);
  EXPECT_EQ(c.damageShown, 1);
  EXPECT_EQ(c.dmgSlots[3].active, 1);
  EXPECT_EQ(c.dmgSlots[3].amount, 40);
  EXPECT_EQ(f.err, f.Prefix(0) + "SHOWDAMAGE spawn\n");

  // Clearing the slot by hand makes a second spawn visible. Three more runs in state 2 leave it
  // empty, so the spawn belongs to the change of state and not to the waiting.
  c.dmgSlots[3].active = 0;
  for (int i = 0; i < 3; i++) EXPECT_EQ(f.Exec(0, 0x52, 0, 0, 0, 1), kQvAscHold);
  EXPECT_EQ(f.rig.Get(0xA3D1), 2);
  EXPECT_EQ(c.dmgSlots[3].active, 0);  // spawned once
  // The op never lowers $AC5A while it waits here; the test stands in for the display. Seeing it
  // at zero returns $A3D1 to 0, so the next op 52 starts the handshake from the beginning.
  f.rig.Set(0xAC5A, 0);
  EXPECT_EQ(f.Exec(0, 0x52, 0, 0, 0, 1), kQvAscAdvance);
  EXPECT_EQ(f.rig.Get(0xA3D1), 0);
}

TEST(AscStateOps, BlinkWithVarZeroAlreadyZeroSwitchesOffAndAdvances) {
  QvTestEnv env("QV_BATTLE_ASCTRACE", "");  // the line shows even with an empty value
  OpFixture f;
  f.rig.Set(0x993D, 8);
  f.rig.Set(0x9889, 3);
  // With $5D80 at zero there is nothing left to count, so the op copies the normal state from
  // $9888 + 1 back over the flash value 8 at $993C + 1, clears the chain and steps on.
  EXPECT_EQ(f.Exec(1, 0x6C, 2, 4, 0, 3, 0x0E2000, 1), kQvAscAdvance);
  EXPECT_EQ(f.chain, 0);
  EXPECT_EQ(f.rig.Get(0x993D), 3);
  EXPECT_EQ(f.err, "ascexit f9 rel=4 t1 op6C\n");
}

TEST(AscStateOps, BlinkCountsDownAndTogglesTheFlashAtTheFirstCombatantOut) {
  QvTestEnv env("QV_BATTLE_ASCTRACE", "1");
  OpFixture f;
  f.rig.Set(0x5D80, 1);
  f.rig.Set(0x9888 + 3, 2);
  f.rig.Set(0xA17C + 3, 2);  // combatant 3 counts on, combatant 4 is out
  // Countdowns are at $A17C and on flags at $A187, both by combatant. The list is walked in order:
  // combatant 3 goes from 2 to 1, then combatant 4 is found at 0, is switched on and is reloaded
  // with 5. Switching on ends the call with a jump.
  EXPECT_EQ(f.Exec(4, 0x6C, 1, 5), kQvAscJump);  // switched on: runs again at once
  EXPECT_EQ(f.chain, 1);
  EXPECT_EQ(f.rig.Get(0xA17C + 3), 1);
  EXPECT_EQ(f.rig.Get(0xA17C + 4), 5);
  EXPECT_EQ(f.rig.Get(0xA187 + 4), 1);
  EXPECT_EQ(f.rig.Get(0x993C + 3), 8);  // the flash covers the whole list
  EXPECT_EQ(f.err, "ascblink f9 rel=4 t4 cmb4 ON\n");
  // No countdown is at zero on entry, so both lose one, 1 to 0 and 5 to 4, and the track holds.
  // Reaching zero does not toggle anything in the same call; the next call finds the zero.
  EXPECT_EQ(f.Exec(4, 0x6C, 1, 5), kQvAscHold);
  EXPECT_EQ(f.chain, 0);
  EXPECT_EQ(f.rig.Get(0xA17C + 3), 0);
  EXPECT_EQ(f.rig.Get(0xA17C + 4), 4);
  EXPECT_EQ(f.err, "");
  EXPECT_EQ(f.Exec(4, 0x6C, 1, 5), kQvAscJump);
  EXPECT_EQ(f.rig.Get(0xA187 + 3), 1);
  EXPECT_EQ(f.rig.Get(0xA17C + 3), 5);
  EXPECT_EQ(f.rig.Get(0xA17C + 4), 4);  // not reached: combatant 3 was out first
  EXPECT_EQ(f.err, "ascblink f9 rel=4 t4 cmb3 ON\n");
  // Forcing the countdown to zero saves running the five calls. Combatant 3 is already on, so this
  // toggle switches it off, and switching off holds where switching on jumped.
  f.rig.Set(0xA17C + 3, 0);
  EXPECT_EQ(f.Exec(4, 0x6C, 1, 5), kQvAscHold);
  EXPECT_EQ(f.rig.Get(0xA187 + 3), 0);
  EXPECT_EQ(f.rig.Get(0x993C + 3), 2);  // off: the normal state back
  EXPECT_EQ(f.err, "ascblink f9 rel=4 t4 cmb3 OFF\n");
  // Object tracks do not blink.
  EXPECT_EQ(f.Exec(9, 0x6C, 1, 5), kQvAscAdvance);
}

TEST(AscStateOps, FlashOnAndOffSayWhichWhenTheSwitchExists) {
  QvTestEnv env("QV_BATTLE_ASCTRACE", "");
  OpFixture f;
  f.rig.Set(0x9888 + 2, 1);
  // Op 69 writes 8 to the combatant's byte at $993C, and op 6A puts back the normal state kept at
  // $9888. The normal state must be in place beforehand, here the 1 poked above.
  EXPECT_EQ(f.Exec(2, 0x69, 0, 0, 0, 2), kQvAscAdvance);
  EXPECT_EQ(f.rig.Get(0x993C + 2), 8);
  EXPECT_EQ(f.rig.Get(0x239F), 0xFF);
  EXPECT_EQ(f.err, "ascflash f9 rel=4 t2 op69 ON\n");
  EXPECT_EQ(f.Exec(2, 0x6A, 0, 0, 0, 1), kQvAscAdvance);
  EXPECT_EQ(f.rig.Get(0x993C + 2), 1);
  EXPECT_EQ(f.err, "ascflash f9 rel=4 t2 op6A OFF\n");
}

TEST(AscStateOps, FlashMarkCountsTheFirstListedEnemyFlashingItsOwnColours) {
  OpFixture f;
  // Combatants 3 and 4 are set up alike, so both would qualify. The count at $A08B still rises by
  // one, because the search ends at the first match.
  f.rig.Set(0xA017, 2);
  f.rig.Set(0x99D2, 1);
  f.rig.Set(0xA08C + 3, 1);
  f.rig.Set(0x993C + 3, 8);
  f.rig.Set(0xA08C + 4, 1);
  f.rig.Set(0x993C + 4, 8);
  EXPECT_EQ(f.Exec(0, 0x6B, 0x21, 0, 0, 2, 0x0E2000, 1), kQvAscAdvance);
  EXPECT_EQ(f.chain, 0);
  EXPECT_EQ(f.rig.Get(0xAB4B), 0x21);
  EXPECT_EQ(f.rig.Get(0xAB4A), 1);
  EXPECT_EQ(f.rig.Get(0xAB4E), 1);
  EXPECT_EQ(f.rig.Get(0xA08B), 1);
  // With $99D2 at zero a further run leaves the count at 1. The table above shows op 6D clearing
  // both $A08B and $AB4E again.
  f.rig.Set(0x99D2, 0);
  f.Exec(0, 0x6B, 0x21);
  EXPECT_EQ(f.rig.Get(0xA08B), 1);
}

TEST(AscStateOps, HeadingOnTrackFourStopsAtTheFirstTrackWithoutACombatant) {
  OpFixture f;
  QvBattleContext& c = f.c;
  // Track 7 is the gap that has to stop the walk. Track 8 has a combatant beyond it, so its
  // unchanged $11, and the untouched byte for role 6, show that the walk ends there and does not
  // merely skip the gap.
  c.ascTrackRole[6] = 5;
  c.ascTrackRole[7] = -1;
  c.ascTrackRole[8] = 6;
  c.ascTrackHeading[7] = 0x11;
  c.ascTrackHeading[8] = 0x11;
  EXPECT_EQ(f.Exec(4, 0x85, 0xC0), kQvAscAdvance);
  EXPECT_EQ(c.ascTrackHeading[4], 0xC0);
  EXPECT_EQ(c.ascTrackHeading[5], 0xC0);
  EXPECT_EQ(c.ascTrackHeading[6], 0xC0);
  EXPECT_EQ(c.ascTrackHeading[7], 0x11);
  EXPECT_EQ(c.ascTrackHeading[8], 0x11);
  EXPECT_EQ(f.rig.Get(0xA5AA + 3), 0xC0);
  EXPECT_EQ(f.rig.Get(0xA5AA + 4), 0xC0);
  EXPECT_EQ(f.rig.Get(0xA5AA + 5), 0xC0);
  EXPECT_EQ(f.rig.Get(0xA5AA + 6), 0);
  // Elsewhere only the track's own heading.
  f.Exec(9, 0x85, 0x40);
  // Object headings follow the eleven combatant headings: track 8 would use $A5AD + 8 = $A5B5,
  // which is $A5AA + 11, and track 9 uses the byte after it.
  EXPECT_EQ(c.ascTrackHeading[9], 0x40);
  EXPECT_EQ(f.rig.Get(0xA5AD + 9), 0x40);
  EXPECT_EQ(c.ascTrackHeading[10], 0);
}

TEST(AscStateOps, HeadingsTurnCopyAndAimAndArePublished) {
  OpFixture f;
  QvBattleContext& c = f.c;
  c.ascTrackHeading[1] = 0xF0;
  // Headings are one byte and wrap around the circle: $F0 + $20 = $110 is kept as $10. The same
  // value is then published in work RAM under the role, so both places have to agree.
  f.Exec(1, 0x77, 0x20);
  EXPECT_EQ(c.ascTrackHeading[1], 0x10);
  EXPECT_EQ(f.rig.Get(0xA5AA + 1), 0x10);
  // 75: the heading of the combatant in $A014 + 2, onto every track of role 1.
  f.rig.Set(0xA016, 7);
  f.rig.Set(0xA5AA + 7, 0x9A);
  c.ascTrackRole[9] = 1;
  // The operand is an index into the list at $A014: entry 2, at $A016, names combatant 7, whose
  // heading is $9A. Track 9 was given role 1 as well, to show that the copy reaches tracks other
  // than the one running the op.
  f.Exec(1, 0x75, 2);
  EXPECT_EQ(f.rig.Get(0xA5AA + 1), 0x9A);
  EXPECT_EQ(c.ascTrackHeading[1], 0x9A);
  EXPECT_EQ(c.ascTrackHeading[9], 0x9A);
  // From n = 10 on the objects' headings; onto an object track.
  f.rig.Set(0xA5AB + 12, 0x3C);
  // Operand 12 reads $A5AB + 12 = $A5B7, the same byte as the slot $A5AD + 10 of track 10, so the
  // copy shows in ascTrackHeading[10].
  f.Exec(10, 0x75, 12);
  EXPECT_EQ(f.rig.Get(0xA5AD + 10), 0x3C);
  EXPECT_EQ(c.ascTrackHeading[10], 0x3C);
  // 76 with a code that names nothing changes nothing.
  c.ascTrackHeading[2] = 0x55;
  f.Exec(2, 0x76, 0, 0x48);
  EXPECT_EQ(c.ascTrackHeading[2], 0x55);
}

TEST(AscStateOps, FaceByModeOnEachKindOfTrack) {
  OpFixture f;
  // Modes 21, 22 and 23 give the facings 1, 2 and 3. The trace prints the mode in hex, so 22
  // appears as 16. For combatants the facing is read through the low two bits of $96DB, and the
  // list track sets it for both targets.
  EXPECT_EQ(f.Exec(1, 0x72, 22), kQvAscAdvance);
  EXPECT_EQ(f.rig.Get(0x96DB + 1) & 3, 2);
  EXPECT_EQ(f.err, f.Prefix(1) + "FACE cmb1 mode=16 -> 2\n");
  f.Exec(1, 0x72, 0x40);
  EXPECT_EQ(f.err, f.Prefix(1) + "FACE mode=40 inert\n");
  f.Exec(4, 0x72, 23);
  EXPECT_EQ(f.rig.Get(0x96DB + 3) & 3, 3);
  EXPECT_EQ(f.rig.Get(0x96DB + 4) & 3, 3);
  EXPECT_EQ(f.err, f.Prefix(4) + "FACE cmb3 (list) mode=17 -> 3\n" + f.Prefix(4) + "FACE cmb4 (list) mode=17 -> 3\n");
  // Object tracks keep their facing in $A228, indexed by track, while the trace names the object,
  // which is the track minus 8.
  f.Exec(11, 0x72, 21);
  EXPECT_EQ(f.rig.Get(0xA228 + 11), 1);
  EXPECT_EQ(f.err, f.Prefix(11) + "FACE obj3 mode=15 -> 1\n");
}

TEST(AscStateOps, RenderCountersOnTrackFourWalkTracksOneToFifteen) {
  OpFixture f;
  QvBattleContext& c = f.c;
  // The 7 shows whether track 0 is left out, and $FF plus one must come out as 0 in a one-byte
  // counter.
  c.ascCmbFx[0] = 7;
  c.ascCmbFx[1] = 0xFF;
  f.Exec(4, 0xD0);
  EXPECT_EQ(c.ascCmbFx[0], 7);  // track 0 is not walked
  EXPECT_EQ(c.ascCmbFx[1], 0);  // 8-bit
  EXPECT_EQ(c.ascCmbFx[2], 1);
  EXPECT_EQ(c.ascCmbFx[4], 1);
  // Op D1 on track 0 clears the 7 that the walk left behind. The later D0 on object track 9 must
  // not raise it again.
  f.Exec(0, 0xD1);
  EXPECT_EQ(c.ascCmbFx[0], 0);
  f.Exec(9, 0xD0);
  EXPECT_EQ(c.ascCmbFx[0], 0);
}

TEST(AscStateOps, CallsFollowTheBankCeTableAndAnEntryPastTheImageAdvances) {
  OpFixture f;
  // Table entries are two bytes, so entry 5 is at $0E000A and its value $3456 leads to $0E3456 in
  // the same bank. The saved return is the op's address plus its length of 2, $0E2102.
  QvTestRomPut16(f.rom, 0x0E0000 + 2 * 5, 0x3456);
  {
    QvTestBattleRomInstall image(f.rom);
    EXPECT_EQ(f.Exec(2, 0x1E, 5, 0, 0, 2, 0x0E2100), kQvAscJump);
    EXPECT_EQ(f.c.ascTrackIp[2], 0x0E3456);
    EXPECT_EQ(f.c.ascTrackReturn[2], 0x0E2102);
    EXPECT_EQ(f.err, f.Prefix(2) + "SUPER 05 -> CE/3456\n");
  }
  // The image ends one byte into entry 5, so half of the entry exists. The op must refuse it as a
  // whole: no jump, no trace line and no return offset saved.
  QvTestBattleRomInstall shortImage(f.rom, 0x0E0000 + 2 * 5 + 1);
  f.c.ascTrackReturn[2] = 0;
  EXPECT_EQ(f.Exec(2, 0x1E, 5, 0, 0, 2, 0x0E2100), kQvAscAdvance);
  EXPECT_EQ(f.c.ascTrackReturn[2], 0);
  EXPECT_EQ(f.err, "");
}

TEST(AscStateOps, PaletteLoadCopiesThreeOrSevenColoursAndStopsAtTheImageEnd) {
  OpFixture f;
  f.rig.Set(0x9882, 0x30);  // the descriptor list at CD/1230
  f.rig.Set(0x9883, 0x12);
  // Bit 7 of the second byte selects the table of seven-colour sets, 14 bytes each, so set 2
  // starts 28 bytes in. The low bits give the row, and the target is $2300 + 8 * row + 2: row 3
  // gives $231A and row 5 gives $232A.
  QvTestRomPutBlock(f.rom, 0x0D1230 + 2 * 3, {0x02, 0x83});  // k = 3: set 2 of seven colours, row 3
  QvTestRomPutBlock(f.rom, 0x0D1230 + 2 * 4, {0x01, 0x05});  // k = 4: set 1 of three colours, row 5
  for (int32_t i = 0; i < 14; i++) QvTestRomPut8(f.rom, 0x114400 + 28 + i, uint8_t(0xA0 + i));
  // One byte more than a three-colour set holds, so that copying too much would change $2330,
  // which has to keep its $EE marker.
  for (int32_t i = 0; i < 7; i++) QvTestRomPut8(f.rom, 0x114100 + 6 + i, uint8_t(0x50 + i));
  QvTestBattleRomInstall image(f.rom);
  for (uint32_t i = 0; i < 0x60; i++) f.rig.Set(0x2300 + i, 0xEE);
  EXPECT_EQ(f.Exec(0, 0x60, 3, 0, 0, 2), kQvAscAdvance);
  for (uint32_t i = 0; i < 14; i++) EXPECT_EQ(f.rig.Get(0x231A + i), 0xA0 + i) << i;
  EXPECT_EQ(f.rig.Get(0x2328), 0xEE);
  EXPECT_EQ(f.err, f.Prefix(0) + "PAL60 k=03 p=02 f=83 -> $231A\n");
  f.Exec(0, 0x60, 4, 0, 0, 2);
  for (uint32_t i = 0; i < 6; i++) EXPECT_EQ(f.rig.Get(0x232A + i), 0x50 + i) << i;
  EXPECT_EQ(f.rig.Get(0x2330), 0xEE);
  EXPECT_EQ(f.err, f.Prefix(0) + "PAL60 k=04 p=01 f=05 -> $232A\n");
  // Four of the set's six bytes remain. The copy writes those to $232A through $232D and then
  // stops, leaving the last two bytes of the target as they were.
  QvTestBattleRomInstall cut(f.rom, 0x114100 + 6 + 4);  // the set's last two bytes lie past the end
  for (uint32_t i = 0; i < 6; i++) f.rig.Set(0x232A + i, 0xEE);
  f.Exec(0, 0x60, 4, 0, 0, 2);
  EXPECT_EQ(f.rig.Get(0x232D), 0x53);
  EXPECT_EQ(f.rig.Get(0x232E), 0xEE);
  EXPECT_EQ(f.rig.Get(0x232F), 0xEE);
}

TEST(AscStateOps, WeaponSoundsReadTheWeaponsIdAndPanToTheActor) {
  QvTestEnv env("QV_BATTLE_TRACE", "1");
  OpFixture f;
  // Ops 7C and 7D look the sound id up in two different tables by the weapon number in $A4E7, here
  // 5. Different ids at the two addresses show which table was read.
  QvTestRomPut8(f.rom, 0x0D6D4C + 5, 0x33);
  QvTestRomPut8(f.rom, 0x0D6DAC + 5, 0x44);
  QvTestBattleRomInstall image(f.rom);
  QvBattleSoundTestReset();
  QvBattleOpsRecorder rec(0);
  f.rig.Set(0xA4E7, 5);
  f.rig.Place(0, 0x60, 0x70);
  EXPECT_EQ(f.Exec(0, 0x7C, 0, 0, 0, 1), kQvAscAdvance);
  EXPECT_EQ(f.err, "battlesfx f9 rel=4 op7C wpn=05 id=33 pan=60\n");
  // Without a role there is no actor position to take the pan from, so the op falls back to $80
  // instead of the X of $60.
  f.c.ascTrackRole[0] = -1;
  f.Exec(0, 0x7D, 0, 0, 0, 1);
  EXPECT_EQ(f.err, "battlesfx f9 rel=4 op7D wpn=05 id=44 pan=80\n");
  ASSERT_EQ(rec.posts.size(), 2u);
  EXPECT_EQ(rec.posts[0].block[0], 0x18);
  EXPECT_EQ(rec.posts[0].block[1], 0x33);
  EXPECT_EQ(rec.posts[0].block[2], 0x60);
  EXPECT_EQ(rec.posts[1].block[1], 0x44);
  EXPECT_EQ(rec.posts[1].block[2], 0x80);
}

TEST(AscStateOps, AWeaponSoundLostWhileDeferredPrintsNothing) {
  QvTestEnv env("QV_BATTLE_TRACE", "1");
  OpFixture f;
  QvTestBattleRomInstall image(f.rom);
  QvBattleSoundTestReset();  // no table installed
  QvBattleSfxDeferSet(1);
  f.Exec(0, 0x7C, 0, 0, 0, 1);
  EXPECT_EQ(f.err, "");
  // The same op with deferral off prints its line, with the pan $20 coming from the X that the
  // fixture gave role 0. The silence above therefore comes from the deferral and not from a
  // missing trace setting.
  QvBattleSfxDeferSet(0);
  f.Exec(0, 0x7C, 0, 0, 0, 1);
  EXPECT_EQ(f.err, "battlesfx f9 rel=4 op7C wpn=00 id=00 pan=20\n");
}

TEST(AscStateOps, SoundsQueueTheirCommandAndPan) {
  QvTestEnv env("QV_BATTLE_TRACE", "");  // shows even with an empty value
  OpFixture f;
  QvBattleSoundTestReset();
  QvBattleOpsRecorder rec(0);
  QvBattleSfxDeferSet(1);
  // A pan code that resolves gives command $18 and the point's X, here $30 for role 1. Op 79, and
  // op 7B with a code that names nothing, give command $19 with pan $80.
  f.Exec(3, 0x79, 0x2A);
  EXPECT_EQ(f.err, "battlesfx f9 rel=4 op79 track=3 cmd=19 id=2A pan=80\n");
  f.Exec(3, 0x7A, 0x2B, 1);  // panned to role 1's X
  EXPECT_EQ(f.err, "battlesfx f9 rel=4 op7A track=3 cmd=18 id=2B pan=30\n");
  f.Exec(3, 0x7B, 0x2C, 0x48);
  EXPECT_EQ(f.err, "battlesfx f9 rel=4 op7B track=3 cmd=19 id=2C pan=80\n");
  EXPECT_EQ(rec.posts.size(), 0u);  // queued while the action runs
  // Deferred sounds reach the recorder at the flush and in the order they were queued, so the
  // panned sound from op 7A is the second post.
  QvBattleSfxFlush(&f.c);
  ASSERT_EQ(rec.posts.size(), 3u);
  EXPECT_EQ(rec.posts[1].block[0], 0x18);
  EXPECT_EQ(rec.posts[1].block[2], 0x30);
}

TEST(AscStateOps, PaletteShakePacketGoesToTheDirectPageWithItsLengthByte) {
  OpFixture f;
  QvTestRomPutBlock(f.rom, 0x0E2200, {0x80, 0x45, 0x11, 0x22, 0x33, 0x44, 0x99});
  QvTestBattleRomInstall image(f.rom);
  f.rig.Set(0x0058, 0xEE);
  // A length of 6 means one op byte and five data bytes, but the operands passed in carry three of
  // them. The last two, $33 and $44, have to come from the image at ip. The $99 that follows must
  // not be copied, which the marker at $0058 checks.
  EXPECT_EQ(f.Exec(0, 0x80, 0x45, 0x11, 0x22, 6, 0x0E2200), kQvAscAdvance);
  const uint8_t want[5] = {0x45, 0x11, 0x22, 0x33, 0x44};
  for (uint32_t i = 0; i < 5; i++) EXPECT_EQ(f.rig.Get(0x0053 + i), want[i]) << i;
  EXPECT_EQ(f.rig.Get(0x0058), 0xEE);
}

TEST(AscStateOps, AnInertByteSaysSoAndStepsOverItsLength) {
  OpFixture f;
  EXPECT_EQ(f.Exec(6, 0x3B, 0, 0, 0, 2), kQvAscAdvance);
  EXPECT_EQ(f.err, f.Prefix(6) + "op 3B has no case (inert, len 2)\n");
}

// ---- across frames, through the interpreter ----

// A party tech script (selector 5) whose tracks start at $2000 + $100 t.
struct RunFixture : QvTestAscRun {
  RunFixture() {
    QvTestAscOp(rom, 0x1E, 0x9100, 2, false);
    QvTestAscOp(rom, 0x1F, 0x9110, 3, false);  // the table's length is not the op's
    QvTestAscOp(rom, 0x20, 0x9120, 2, false);
    QvTestAscOp(rom, 0x22, 0x9130, 3, true);
    QvTestAscOp(rom, 0x6C, 0x9140, 3, false);
    QvTestAscOp(rom, 0x50, 0x9150, 1, true);  // the handshake never chains, whatever the code says
  }
  // ASSERT_EQ needs a void function, hence the wrapper. A failure leaves this function but not the
  // calling test, which carries on with its frames.
  void Arm() { ASSERT_EQ(QvTestAscRun::Arm(), 1); }
};

TEST(AscStateRun, SleepOfZeroDoesNotSleepAndSleepOfThreeSkipsThreeFrames) {
  for (const int32_t n : {0, 3}) {
    RunFixture f;
    f.Script(0x8000);
    f.Track(0, {0x20, uint8_t(n), kQvTestOpStep, 0, kQvTestOpEnd});
    QvTestBattleRomInstall image(f.rom);
    f.Arm();
    f.Frame(0);
    EXPECT_EQ(f.rig.ctx->ascTrackIp[0], RunFixture::Ip(0, 2));
    // Frame 0 runs the sleep op itself, which takes two bytes. For n = 3 the pointer then rests
    // through frames 1 to 3 and the step runs in frame 4; for n = 0 this loop is empty and the
    // step runs in frame 1.
    for (int32_t rel = 1; rel <= n; rel++) {
      f.Frame(rel);
      EXPECT_EQ(f.rig.ctx->ascTrackIp[0], RunFixture::Ip(0, 2)) << n << " " << rel;
    }
    f.Frame(n + 1);
    EXPECT_EQ(f.rig.ctx->ascTrackIp[0], RunFixture::Ip(0, 4)) << n;
  }
}

TEST(AscStateRun, ACallReturnsToTheByteAfterItAndALoneReturnIsOneByte) {
  RunFixture f;
  f.Script(0xC000);
  QvTestRomPut16(f.rom, 0x0E0000 + 2 * 7, 0x3000);
  QvTestAscTrack(f.rom, kQvTestAscPartyBank, 0x3000, {kQvTestOpStep, 0, 0x1F});
  // The call is two bytes, so the return goes to offset 2. Frame 0 jumps, frame 1 steps inside the
  // called code, frame 2 returns, and frame 3 runs the three-byte step from offset 2 to 5.
  f.Track(0, {0x1E, 7, kQvTestOpStep3, 1, 2, kQvTestOpEnd});
  f.Track(1, {0x1F, kQvTestOpStep, 0, kQvTestOpEnd});
  QvTestBattleRomInstall image(f.rom);
  f.Arm();
  QvBattleContext& c = *f.rig.ctx;
  f.Frame(0);
  EXPECT_EQ(c.ascTrackIp[0], 0x0E3000);
  EXPECT_EQ(c.ascTrackReturn[0], RunFixture::Ip(0, 2));
  EXPECT_EQ(c.ascTrackIp[1], RunFixture::Ip(1, 1));  // one byte, whatever the table says
  f.Frame(1);
  EXPECT_EQ(c.ascTrackIp[0], 0x0E3002);
  f.Frame(2);
  EXPECT_EQ(c.ascTrackIp[0], RunFixture::Ip(0, 2));
  EXPECT_EQ(c.ascTrackReturn[0], 0);
  f.Frame(3);
  EXPECT_EQ(c.ascTrackIp[0], RunFixture::Ip(0, 5));
}

TEST(AscStateRun, AVariableWaitHoldsWhileUnequalAndThenChainsOn) {
  RunFixture f;
  f.Script(0x8000);
  f.Track(0, {0x22, 5, 7, kQvTestOpStep, 0, kQvTestOpEnd});
  QvTestBattleRomInstall image(f.rom);
  f.Arm();
  QvBattleContext& c = *f.rig.ctx;
  for (int32_t rel = 0; rel < 20; rel++) {
    f.Frame(rel);
    ASSERT_EQ(c.ascTrackIp[0], RunFixture::Ip(0, 0)) << rel;
  }
  EXPECT_EQ(c.ascArmed, 1);
  // Variable 5 is at $5D85. Once it equals 7, the three-byte wait and the two-byte step are both
  // passed in frame 20, which takes the pointer from 0 to 5.
  f.rig.Set(0x5D85, 7);
  f.Frame(20);
  EXPECT_EQ(c.ascTrackIp[0], RunFixture::Ip(0, 5));  // the wait's chain ran the step in the same frame
}

TEST(AscStateRun, ABlinkSwitchedOnStartsItsCountdownInTheSameFrame) {
  RunFixture f;
  f.Script(0x4000);
  f.Track(1, {0x6C, 0, 3, kQvTestOpEnd});
  QvTestBattleRomInstall image(f.rom);
  f.Arm();
  QvBattleContext& c = *f.rig.ctx;
  // Track 1 now acts on combatant 2 and not on 1, so the expected bytes below are at offset 2. The
  // role is set after arming so that arming cannot replace it.
  c.ascTrackRole[1] = 2;
  f.rig.Set(0x5D80, 1);
  f.Frame(0);
  EXPECT_EQ(f.rig.Get(0xA187 + 2), 1);
  EXPECT_EQ(f.rig.Get(0xA17C + 2), 2);  // reloaded with 3 and counted once
  EXPECT_EQ(f.rig.Get(0x993C + 2), 8);
  f.Frame(1);
  f.Frame(2);
  EXPECT_EQ(f.rig.Get(0xA17C + 2), 0);
  f.Frame(3);
  EXPECT_EQ(f.rig.Get(0xA187 + 2), 0);
  EXPECT_EQ(f.rig.Get(0xA17C + 2), 3);  // off: reloaded, not counted
  // With $5D80 at zero and the flash off, the op finishes in the next frame even though its
  // countdown still reads 3.
  f.rig.Set(0x5D80, 0);
  f.Frame(4);
  EXPECT_EQ(c.ascTrackIp[1], RunFixture::Ip(1, 3));
}

// The object track waits while the handshake runs and goes on in the frame
// that clears it; the action end after the handshake runs a frame later.
TEST(AscStateRun, TheDamageHandshakeHoldsObjectTracksAndTheActionEnd) {
  RunFixture f;
  f.Script(0x8080);
  f.Track(0, {0x50, kQvTestOpActionEnd});
  f.Track(8, {kQvTestOpStep, 0, kQvTestOpEnd});
  QvTestBattleRomInstall image(f.rom);
  f.Arm();
  QvBattleContext& c = *f.rig.ctx;
  f.Frame(0);
  EXPECT_EQ(f.rig.Get(0xA3D1), 1);
  EXPECT_EQ(c.ascTrackIp[8], RunFixture::Ip(8, 0));
  f.Frame(1);
  EXPECT_EQ(f.rig.Get(0xA3D1), 2);
  EXPECT_EQ(f.rig.Get(0xAC5A), 1);
  EXPECT_EQ(c.damageShown, 1);
  // Four frames with $AC5A still raised: neither track may move, however long the display takes.
  for (int32_t rel = 2; rel < 6; rel++) f.Frame(rel);
  EXPECT_EQ(c.ascTrackIp[0], RunFixture::Ip(0, 0));
  EXPECT_EQ(c.ascTrackIp[8], RunFixture::Ip(8, 0));
  f.rig.Set(0xAC5A, 0);  // the numbers are gone
  f.Frame(6);
  EXPECT_EQ(f.rig.Get(0xA3D1), 0);
  EXPECT_EQ(c.ascTrackIp[0], RunFixture::Ip(0, 1));
  // The table marks op 50 as chaining, yet track 0 is still running at the end of frame 6. The
  // action end waits for frame 7, when it stops the track and sets $9876.
  EXPECT_EQ(c.ascTrackRunning[0], 1);  // no chain into the action end
  EXPECT_EQ(f.rig.Get(0x9876), 0);
  EXPECT_EQ(c.ascTrackIp[8], RunFixture::Ip(8, 2));
  f.Frame(7);
  EXPECT_EQ(c.ascTrackRunning[0], 0);
  EXPECT_EQ(f.rig.Get(0x9876), 1);
}

}  // namespace
