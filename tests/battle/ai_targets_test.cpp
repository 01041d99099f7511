/*
 * Checks how a target code from the enemy script turns into candidates, a count at $AECB and a
 * list at $AECC with 0xFF in unused entries. Table cases start from one standard party, change
 * what the code depends on and read the code through the script cursor, a path that also fills
 * $AD8E and $B2AE. Other tests call the resolver, the trace and the nearest search directly. ROM
 * bytes must be written before Install, and a state is taken from the rig after it.
 */
#include "battle/ai_targets.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "battle/battle_trace.h"
#include "battle/enemy_ai.h"
#include "support/ai_rig.h"
#include "support/temp_files.h"

namespace {

// The read steps the cursor before it fetches, so the cursor starts here and the code byte goes to
// kScript + 1.
constexpr uint16_t kScript = 0x9000;

struct TargetCase {
  const char* what;
  uint8_t code;
  // Runs after Party, so a case states only how it differs from it.
  std::function<void(QvTestAiRig&)> arrange;
  // Can differ from the length of list: code 0 leaves an old 7 with nothing listed, and a
  // reduction to one leaves later entries in place.
  int32_t count;                 // $AECB after the read
  std::vector<uint8_t> list;     // $AECC.. (the rest 0xFF)
  int32_t errors;                // the state's error bits
};

// Seats 0-2 and enemies 3-5 present, enemy 3 (slot 0) acting; every other
// combatant absent.
void Party(QvTestAiRig& r) {
  // HP falls from 300 to 70 with no two alike, so highest and lowest have one answer until a case
  // makes a tie.
  r.Pc(0, 300);
  r.Pc(1, 200);
  r.Pc(2, 100);
  r.Enemy(3, 0x20, 90);
  r.Enemy(4, 0x21, 80);
  r.Enemy(5, 0x22, 70);
  // Slot n is combatant 3 + n: Actor(0) acts as 3 and Actor(2) as 5.
  r.Actor(0);
}

std::vector<TargetCase> Cases() {
  auto none = [](QvTestAiRig&) {};
  // Ties go different ways: code 25 keeps the first of two enemies at 80 HP, code 55 the last of
  // three seats at 50. Code 8 chooses seat 1 at 100 HP although seat 0 has 10.
  return {
      {"code 0 finds nobody and leaves the count", 0, [](QvTestAiRig& r) { r.Set(0xAECB, 7); }, 7, {}, 0},
      {"code 1 lists the present seats in order", 1, [](QvTestAiRig& r) { r.Set(0xAF00, 0xFF); }, 2, {0, 2}, 0},
      {"code 2 lists the party, then the enemies", 2, none, 6, {0, 1, 2, 3, 4, 5}, 0},
      {"code 3 is the actor", 3, [](QvTestAiRig& r) { r.Actor(2); }, 1, {5}, 0},
      {"code 4 is the last attacker of the last-hit record", 4, [](QvTestAiRig& r) { r.Set(0xB19E, 0x42); }, 1, {2}, 0},
      {"code 5 draws a present seat", 5, none, 1, {0}, 0},
      {"code 5 finds nothing while $0024 is set", 5, [](QvTestAiRig& r) { r.Set(0x0024, 1); }, 0, {}, 0},
      // Absent: out of the formation ($AF0A + c), which the down check copies
      // back into $AEFF + c.
      {"code 5 fails after 4096 draws of an absent seat", 5,
       [](QvTestAiRig& r) { r.Set(0xAEFF, 0xFF), r.Set(0xAF0A, 0xFF); }, 0, {},
       kQvBattleAiErrResolver},
      {"code 5 finds nothing when every seat is gone", 5,
       [](QvTestAiRig& r) {
         // Both bytes have to be set, or the down check would bring the seat back. With all three
         // gone there is no error, unlike the case above, where two seats remain and the draws run
         // out.
         for (uint32_t s = 0; s < 3; s++) r.Set(0xAEFF + s, 0xFF), r.Set(0xAF0A + s, 0xFF);
       },
       0, {}, 0},
      {"code 6 without positions takes the default seat", 6, [](QvTestAiRig& r) { r.Set(0x2980, 0x80); }, 1, {1}, 0},
      {"code 6 keeps the last of equally near seats on the field", 6,
       [](QvTestAiRig& r) {
         // All eleven are on the field at the same position, so the distances tie and the later
         // seat wins; with seat 2 excluded that is seat 1.
         r.ctx->cmbPlaced = 1;
         for (uint32_t c = 0; c < 11; c++) r.Set(0x96F5 + c, 1);
         r.Set(0x9FF7 + 2, 0x80);  // seat 2 excluded
       },
       1, {1}, 0},
      {"code 7 without positions takes the default seat", 7, none, 1, {0}, 0},
      {"code 23 leaves the actor out", 23,
       [](QvTestAiRig& r) {
         r.ctx->cmbPlaced = 1;
         r.Set(0x96F5 + 3, 1), r.Set(0x96F5 + 4, 1);
       },
       1, {4}, 0},
      {"code 24 finds nothing when the farthest is the actor", 24,
       [](QvTestAiRig& r) {
         // The actor is alone on the field and $9873 already names it, so the search ends on 3
         // whether it picks anew or keeps the old value.
         r.ctx->cmbPlaced = 1;
         r.Set(0x96F5 + 3, 1);
         r.Set(0x9873, 3);
       },
       0, {}, 0},
      {"code 8 never compares seat 0's HP", 8,
       [](QvTestAiRig& r) { r.Pc(0, 10), r.Pc(1, 100), r.Pc(2, 200); }, 1, {1}, 0},
      {"code 8 takes seat 2 below seat 1", 8, [](QvTestAiRig& r) { r.Pc(1, 0x7FFF), r.Pc(2, 5); }, 1, {2}, 0},
      {"code 9 takes the seat whose +0x1D is set", 9, [](QvTestAiRig& r) { r.Rec(1, 0x1D, 0x01); }, 1, {1}, 0},
      // A reduction to one leaves the other entries as they were.
      {"code 11 reduces two seats by the enemy order", 11,
       [](QvTestAiRig& r) {
         // Seats 0 and 2 qualify and the order names 2, so entry 0 becomes 2; entry 1 is the 2
         // that was listed.
         r.Rec(0, 0x1F, 1), r.Rec(2, 0x1F, 1);
         r.Set(0xB23A, 2);
       },
       1, {2, 2}, 0},
      {"code 11 takes the first seat when the order names neither", 11,
       [](QvTestAiRig& r) { r.Rec(0, 0x1F, 1), r.Rec(2, 0x1F, 1); }, 1, {0, 2}, 0},
      {"code 13 skips a seat that is down", 13,
       [](QvTestAiRig& r) { r.Rec(0, 0x21, 1), r.Rec(0, 0x1D, 0x80), r.Rec(2, 0x21, 1); }, 1, {2}, 0},
      {"code 14 tests bit 0x02 of +0x1E", 14, [](QvTestAiRig& r) { r.Rec(0, 0x1E, 0xFD), r.Rec(2, 0x1E, 0x02); }, 1,
       {2}, 0},
      {"code 20 tests bit 0x08 of +0x01", 20, [](QvTestAiRig& r) { r.Rec(1, 0x01, 0x08); }, 1, {1}, 0},
      {"code 21 lists the enemies but the actor", 21, none, 2, {4, 5}, 0},
      {"code 22 lists every present enemy", 22, [](QvTestAiRig& r) { r.Enemy(9, 0x30, 1); }, 4, {3, 4, 5, 9}, 0},
      {"code 25 keeps the first of the lowest HP", 25, [](QvTestAiRig& r) { r.Enemy(5, 0x22, 80); }, 1, {4}, 0},
      {"code 25 passes over an enemy at 0 HP", 25, [](QvTestAiRig& r) { r.Enemy(5, 0x22, 0); }, 1, {4}, 0},
      {"code 38 leaves the actor out", 38, [](QvTestAiRig& r) { r.Enemy(3, 0x20, 5); }, 1, {5}, 0},
      {"code 26 leaves the actor out", 26, [](QvTestAiRig& r) { r.Rec(3, 0x1D, 1), r.Rec(5, 0x1D, 1); }, 1, {5}, 0},
      {"code 27 counts the actor in", 27, [](QvTestAiRig& r) { r.Rec(3, 0x1D, 1), r.Rec(5, 0x1D, 1); }, 1, {3, 5}, 0},
      {"code 30 finds enemy 5 by +0x1F", 30, [](QvTestAiRig& r) { r.Set(0xAEFF + 3, 0xFF), r.Rec(5, 0x1F, 1); },
       1, {5}, 0},
      {"code 31 probes enemy 5 with the offset the absent enemy 3 returned", 31,
       [](QvTestAiRig& r) { r.Set(0xAEFF + 3, 0xFF), r.Rec(5, 0x1F, 1); }, 0, {}, 0},
      {"code 33 tests bit 0x80 of +0x1E", 33, [](QvTestAiRig& r) { r.Rec(4, 0x1E, 0x80), r.Rec(5, 0x1E, 0x7F); }, 1,
       {4}, 0},
      {"code 37 tests bit 0x01 of +0x19", 37, [](QvTestAiRig& r) { r.Rec(5, 0x19, 0x01); }, 1, {5}, 0},
      {"the order fails an unmarked pick while another carries bit 7", 27,
       [](QvTestAiRig& r) {
         // The mark turns enemy 4's entry into 4 | 0x80 = 0x84. The pick falls on the unmarked 3
         // and fails, which sets the count to 0 but leaves the list.
         r.Rec(3, 0x1D, 1), r.Rec(4, 0x1D, 1);
         r.Rec(4, 0x20, 0x10);  // enemy 4 marked
       },
       0, {3, 0x84}, kQvBattleAiErrResolver},
      {"the order takes the marked candidate it meets first", 27,
       [](QvTestAiRig& r) {
         r.Rec(3, 0x1D, 1), r.Rec(4, 0x1D, 1);
         r.Rec(3, 0x20, 0x10);  // enemy 3 marked
       },
       1, {3, 4}, 0},
      {"the order fails a flagged pick while $AF20 counts one", 27,
       [](QvTestAiRig& r) {
         // This flag sets bit 6 instead, 3 | 0x40 = 0x43, and the failed pick leaves it in the
         // entry.
         r.Rec(3, 0x1D, 1), r.Rec(4, 0x1D, 1);
         r.Rec(3, 0x20, 0x20);  // enemy 3 flagged
       },
       0, {0x43, 4}, kQvBattleAiErrResolver},
      {"code 39 is combatant 3 even when absent", 39, [](QvTestAiRig& r) { r.Set(0xAEFF + 3, 0xFF); }, 1, {3}, 0},
      {"code 46 is combatant 10 even when absent", 46, none, 1, {10}, 0},
      {"code 47 takes the one hidden slot", 47, [](QvTestAiRig& r) { r.Set(0xAF15 + 6, 0x80); }, 1, {6}, 0},
      {"code 47 draws one of two hidden slots", 47,
       [](QvTestAiRig& r) { r.Set(0xAF15 + 2, 0x80), r.Set(0xAF15 + 6, 0x80); }, 1, {2}, 0},
      {"code 47 finds no hidden slot", 47, none, 0, {}, 0},
      {"code 48 is character 0", 48, none, 1, {0}, 0},
      {"code 54 is character 6", 54, none, 1, {6}, 0},
      {"code 55 with equal HP takes seat 2", 55, [](QvTestAiRig& r) { r.Pc(0, 50), r.Pc(1, 50), r.Pc(2, 50); }, 1,
       {2}, 0},
      {"code 55 takes the highest HP", 55, none, 1, {0}, 0},
      {"code 56 draws an enemy other than the actor", 56, none, 1, {4}, 0},
      {"code 57 is unknown", 57, none, 0, {}, kQvBattleAiErrResolver},
      {"code 0x7F is unknown", 0x7F, none, 0, {}, kQvBattleAiErrResolver},
      {"a code with bit 7 is the kept target", 0x80, [](QvTestAiRig& r) { r.Set(0xAED8, 9), r.Set(0xAECB, 4); }, 4,
       {9}, 0},
  };
}

// Every target code, read from a script byte after the cursor.
TEST(AiTargetCodes, EachCodeResolvesItsCandidates) {
  for (const TargetCase& c : Cases()) {
    SCOPED_TRACE(c.what);
    QvTestAiRig r;
    Party(r);
    c.arrange(r);
    QvTestRomPut8(r.rom, kQvTestAiScriptBank | (kScript + 1), c.code);
    r.Install();
    r.Set16(0xB1D2, kScript);
    QvBattleAiState st = r.State();
    QvBattleAiTargetRead(&st);
    EXPECT_EQ(r.Get16(0xB1D2), kScript + 1);
    EXPECT_EQ(r.Get(0xAECB), c.count);
    // Compares all eleven entries, so a stale one beyond the expected list fails too.
    for (uint32_t i = 0; i < 11; i++)
      EXPECT_EQ(r.Get(0xAECC + i), i < c.list.size() ? c.list[i] : 0xFF) << "entry " << i;
    EXPECT_EQ(st.errors, c.errors);
    if (!(c.code & 0x80)) {
      for (uint32_t i = 0; i < 11; i++) EXPECT_EQ(r.Get(0xAD8E + i), r.Get(0xAECC + i)) << "target " << i;
    }
    // Holds for an empty list as well, where both bytes are 0xFF.
    EXPECT_EQ(r.Get(0xB2AE), r.Get(0xAECC));
  }
}

TEST(AiTargetCodes, AnUnknownCodeReportsTheResolver) {
  QvTestEnv trace("QV_BATTLE_TRACE", "1");
  QvBattleTraceTestReset();
  QvTestAiRig r;
  Party(r);
  r.ctx->frame = 12;
  r.Install();
  r.Set(0xAECB, 3);
  QvBattleAiState st = r.State();
  testing::internal::CaptureStderr();
  // Code 57 is printed in hex, hence op=39 in the text. The old count of 3 must drop to 0 so that
  // earlier entries are not taken for targets.
  QvBattleAiResolver(&st, 57);
  const std::string err = testing::internal::GetCapturedStderr();
  QvBattleTraceTestReset();
  EXPECT_EQ(err,
            "battletrace f12 ai-unknown-resolver op=39 (unpinned for the four decoded scripts -- safe skip, "
            "T1.A/mandate)\n");
  EXPECT_EQ(st.errors, kQvBattleAiErrResolver);
  EXPECT_EQ(r.Get(0xAECB), 0);
}

TEST(AiTargetCodes, TheLastHitRecordsReadIsTracedOnce) {
  QvTestEnv trace("QV_BATTLE_TRACE", "1");
  QvBattleTraceTestReset();
  QvBattleAiTargetTestReset();
  QvTestAiRig r;
  Party(r);
  r.Actor(1);
  // Slot 1's record lies 4 bytes after slot 0's, $B19E + 4 = $B1A2, and the low digit of 0x51
  // names the attacker, seat 1.
  r.Set(0xB1A2, 0x51);
  r.Install();
  testing::internal::CaptureStderr();
  EXPECT_EQ(QvBattleAiTargetCode(r.w.get(), r.installed->Bytes(), int32_t(r.rom.size()), 4), 0);
  EXPECT_EQ(QvBattleAiTargetCode(r.w.get(), r.installed->Bytes(), int32_t(r.rom.size()), 4), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  QvBattleTraceTestReset();
  EXPECT_EQ(err, "aitarget code 04 reads the last-hit record $B1A2=51 as the start-up left it\n");
  EXPECT_EQ(r.Get(0xAECC), 1);
}

TEST(AiTargetCodes, TheTraceNamesTheSeatStandingForTheChoice) {
  QvTestEnv trace("QV_BATTLE_TRACE", "1");
  QvBattleTraceTestReset();
  QvTestAiRig r;
  Party(r);
  r.ctx->frame = 40;
  QvTestRomPut8(r.rom, kQvTestAiScriptBank | (kScript + 1), 55);
  r.Install();
  r.Set16(0xB1D2, kScript);
  QvBattleAiState st = r.State();
  QvBattleAiTargetRead(&st);
  // Made before the capture starts, so that its notice stays out of the text compared below.
  QvBattleAlias(r.w.get(), 0);  // a stand-in's first call says so
  testing::internal::CaptureStderr();
  QvBattleAiTargetTrace(&st, 0);
  // With 0xFF there is no choice to name, so the seat shown is the default: 0x80 at $2980 gives
  // seat 1, as for code 6 without positions.
  r.Set(0xB2AE, 0xFF);
  r.Set(0x2980, 0x80);
  QvBattleAiTargetTrace(&st, 0);
  const std::string err = testing::internal::GetCapturedStderr();
  QvBattleTraceTestReset();
  EXPECT_EQ(err,
            "aitarget f40 val=37 atk=3 n=01 list=00 FF FF ad8e=00 FF FF ad8d=00 B2AE=00 seat=0\n"
            "aitarget f40 val=37 atk=3 n=01 list=00 FF FF ad8e=00 FF FF ad8d=00 B2AE=FF seat=1\n");
}

TEST(AiNearest, KeepsTheNearestAndTheFarthestByTheMovementBases) {
  QvTestAiRig r;
  Party(r);
  r.ctx->cmbPlaced = 1;
  for (uint32_t c = 0; c < 11; c++) r.Set(0x96F5 + c, 1);
  const uint8_t x[3] = {10, 60, 30};
  for (uint32_t seat = 0; seat < 3; seat++) r.Set(0xA039 + seat, x[seat]);
  r.Set(0x1D0C + 3, 0), r.Set(0x1D23 + 3, 0);  // the actor at the origin
  r.Set(0x9870, 3);
  r.Install();
  // The last argument selects the search: 0 gives the nearest, seat 0 at 10, and 1 the farthest,
  // seat 1 at 60.
  EXPECT_EQ(QvBattleAiNearest(r.ctx.get(), 3, 0), 0);
  EXPECT_EQ(QvBattleAiNearest(r.ctx.get(), 3, 1), 1);
  EXPECT_EQ(r.Get(0x9873), 1);
}

TEST(AiNearest, SkipsCombatantsOffTheFieldExcludedOrDownAndKeepsThePreviousPick) {
  QvTestAiRig r;
  Party(r);
  r.ctx->cmbPlaced = 1;
  r.Install();
  // No combatant has this number, so getting it back shows that a search with nobody to choose
  // returns the old pick.
  r.Set(0x9873, 0x77);
  EXPECT_EQ(QvBattleAiNearest(r.ctx.get(), 3, 0), 0x77);  // nobody on the field
  for (uint32_t c = 0; c < 11; c++) r.Set(0x96F5 + c, 1);
  // Seat 2 is excluded by this byte and seat 1 is down by its record, so seat 0 is the only seat
  // left and counts as the farthest.
  r.Set(0x9FF7 + 2, 0x80);
  r.Rec(1, 0x1D, 0x80);
  EXPECT_EQ(QvBattleAiNearest(r.ctx.get(), 3, 1), 0);
  EXPECT_EQ(r.Get(0x986E), 1);
  EXPECT_EQ(r.Get(0x986F), 3);
}

}  // namespace
