/*
 * Checks the ops that switch objects off and on, set them up, show or hide them and bind sprites
 * to them. The cases share one pattern: prepare memory, build a small location with Make, step the
 * object that runs the script when the run phase is tested, then compare the object record with
 * the memory bytes that mirror it. Both copies are checked because an op has to keep them in
 * agreement, and the two phases differ in places, such as which of them writes the mode byte. Hook
 * recorders stand in for the sprite loaders and log their calls in order, so a test can check
 * which loader ran and with what arguments.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "field/field_state.h"
#include "field/vm.h"
#include "field/vm_ops.h"
#include "field/wram.h"
#include "support/object_hooks.h"
#include "support/synthetic_script.h"
#include "support/temp_files.h"

namespace {

class ObjectOps : public QvTestObjectOps {
 protected:
  // The party slots hold these members ($80 empty).
  void Party(uint8_t m0, uint8_t m1, uint8_t m2) {
    Poke(0x7E2980, m0);
    Poke(0x7E2981, m1);
    Poke(0x7E2982, m2);
  }
};

// ---- Switches ----

struct SwitchCase {
  // The operand b1 is twice the target's index. The expected step result is 1 when the op ends the
  // frame and 0 when the script may go on at once.
  const char* name;
  uint8_t op, b1;
  uint32_t addr;  // the byte the op changes
  uint8_t before, after;
  int step;  // QvVmStep's result
};

class ObjectSwitch : public ObjectOps, public testing::WithParamInterface<SwitchCase> {};

// The draw byte at $1A81 + b1 is set to 1 first because a despawn clears it and the other two
// switches must leave it. The despawn also has to agree in four places: the removed mark, the draw
// state, the record's mode and the mode array.
TEST_P(ObjectSwitch, ChangesTheTargetsByteAndRecordInTheRunPhase) {
  const SwitchCase& c = GetParam();
  Make(3, 0, {c.op, c.b1}, true);
  const int t = c.b1 >> 1;
  Poke(c.addr, c.before);
  Poke(0x7E1A81 + c.b1, 0x01);
  // The script flag starts opposite to what the stop and restart ops should leave, so a switch
  // that did nothing would fail.
  s->objects[t].scriptOff = c.op == 0x0C ? 1 : 0;
  EXPECT_EQ(QvVmStep(s.get(), 0), c.step);
  EXPECT_EQ(s->vm[0].ip, at + 2);
  EXPECT_EQ(Ram(c.addr), c.after);
  const QvFieldObject& o = s->objects[t];
  if (c.op == 0x0A) {
    EXPECT_EQ(Ram(0x7E1A81 + c.b1), 0x00);
    EXPECT_EQ(o.removed, 1);
    EXPECT_EQ(o.drawState, 1);
    EXPECT_EQ(o.modeInit, 128);
    EXPECT_EQ(s->mode[t], 128);
  } else {
    EXPECT_EQ(Ram(0x7E1A81 + c.b1), 0x01);
    EXPECT_EQ(o.scriptOff, c.op == 0x0B ? 1 : 0);
    EXPECT_EQ(o.removed, 0);
  }
}

// A despawn replaces the whole mode byte with $80, so $04 is lost. The stop and restart ops change
// bit 7 alone and keep the rest: $05 becomes $85, and $86 becomes $06. Stopping another object
// returns 0, but an object that stops itself returns 1, as it has nothing more to run in that
// frame.
INSTANTIATE_TEST_SUITE_P(
    Ops, ObjectSwitch,
    testing::Values(SwitchCase{"DespawnSwitchesTheTargetOff", 0x0A, 0x04, 0x7E1104, 0x04, 0x80, 0},
                    SwitchCase{"ObjOffStopsAnotherObjectsScript", 0x0B, 0x02, 0x7E1002, 0x05, 0x85, 0},
                    SwitchCase{"ObjOffOnItselfEndsTheFrame", 0x0B, 0x00, 0x7E1000, 0x04, 0x84, 1},
                    SwitchCase{"ObjOnLetsTheScriptRunAgain", 0x0C, 0x04, 0x7E1004, 0x86, 0x06, 0}),
    [](const testing::TestParamInfo<SwitchCase>& i) { return std::string(i.param.name); });

// In the run phase the self-stop would end the frame. Here the script must go on to the solid op
// behind it, because the rest of the set-up still has to be done, and the object is left stopped
// afterwards.
TEST_F(ObjectOps, SwitchesInTheInitPhaseGoOnPastTheSelfStop) {
  Make(3, 0, {0x0A, 0x02, 0x0B, 0x04, 0x0B, 0x00, 0x84, 0x01}, false);
  EXPECT_EQ(s->objects[1].removed, 1);
  EXPECT_EQ(s->objects[1].drawState, 1);
  EXPECT_EQ(s->objects[1].modeInit, 128);
  EXPECT_EQ(s->mode[1], 128);
  EXPECT_EQ(Ram(0x7E1102), 0x80);
  EXPECT_EQ(Ram(0x7E1A83), 0x00);
  EXPECT_TRUE(Ram(0x7E1004) & 0x80);
  EXPECT_EQ(s->objects[2].scriptOff, 1);
  EXPECT_TRUE(Ram(0x7E1000) & 0x80);
  EXPECT_EQ(s->objects[0].scriptOff, 1);
  EXPECT_EQ(s->objects[0].solid, 1);  // the op after the self-stop ran
}

TEST_F(ObjectOps, SwitchesNamingNoObjectOfTheLocationDoNothing) {
  // Two objects: offsets 4, 5 and $FE name objects 2 and 127; $90 would
  // reach the script pointers at $1180.
  Make(2, 0, {0x0A, 0x04, 0x0A, 0x90, 0x0B, 0xFE, 0x0C, 0x05}, true);
  // These are the bytes the four ops would reach without a bounds check: $1100 and $1A81 plus
  // offsets 4 and $90, then $1000 plus $FE and 5. The odd offset 5 halves to object 2, so it is
  // outside as well.
  const uint32_t addrs[] = {0x7E1104, 0x7E1A85, 0x7E1190, 0x7E1B11, 0x7E10FE, 0x7E1005};
  for (uint32_t a : addrs) Poke(a, 0x5A);
  // Record 2 exists in the array although the location has two objects, so a whole copy can be
  // compared to catch a stray write to any of its fields.
  const QvFieldObject before = s->objects[2];
  for (int k = 0; k < 4; k++) {
    EXPECT_EQ(QvVmStep(s.get(), 0), 0);
    EXPECT_EQ(s->vm[0].ip, at + 2 * (k + 1));
  }
  for (uint32_t a : addrs) EXPECT_EQ(Ram(a), 0x5A) << std::hex << a;
  EXPECT_EQ(memcmp(&before, &s->objects[2], sizeof before), 0);
  EXPECT_EQ(s->mode[2], 0);
}

// The variable is set for the first despawn and gone for the second, once the inner scope has
// closed. If its value were kept from the first lookup, the second step would print too. The
// traced numbers are the object offsets in hex, so object 2 shows as 04.
TEST_F(ObjectOps, TheClaimTraceIsLookedUpAtEachDespawn) {
  Make(3, 0, {0x0A, 0x04, 0x0A, 0x02}, true);
  {
    QvTestEnv on("PORTRUN_CLAIMS", "1");
    testing::internal::CaptureStdout();
    QvVmStep(s.get(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "  OP0A  self=00 tgt=04\n");
  }
  testing::internal::CaptureStdout();
  QvVmStep(s.get(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(Ram(0x7E1102), 0x80);
}

// ---- Set-up bytes ----

struct SetupCase {
  const char* name;
  std::vector<uint8_t> ops;
  // prepare runs before Make because in the init phase the op executes inside it. check is told
  // the phase, since a few results depend on it.
  void (*prepare)(QvWram* w);
  void (*check)(const QvFieldState& s, const QvWram* w, bool run);
};

void PrintTo(const SetupCase& c, std::ostream* os) { *os << c.name; }

void NoPrep(QvWram*) {}

class ObjectSetup : public ObjectOps, public testing::WithParamInterface<std::tuple<SetupCase, bool>> {};

// One step must return 0 and use up the whole op, as none of these set-up ops ends the frame. In
// the init phase there is nothing to step, and the checks follow Make directly.
TEST_P(ObjectSetup, LeavesTheBytesAndFieldsInEitherPhase) {
  const SetupCase& c = std::get<0>(GetParam());
  const bool run = std::get<1>(GetParam());
  QvTestHookRecorder hooks;  // keeps the prepared bytes through the creation
  c.prepare(w);
  Make(1, 0, c.ops, run);
  if (run) {
    EXPECT_EQ(QvVmStep(s.get(), 0), 0);
    EXPECT_EQ(s->vm[0].ip, at + int32_t(c.ops.size()));
  }
  c.check(*s, w, run);
}

const SetupCase kSetupCases[] = {
    {"CollisionGate", {0x0D, 0x02}, NoPrep,
     [](const QvFieldState& s, const QvWram* w, bool) {
       // $02 turns on the gate alone. The next case uses $FD, all bits but that one, and gets the
       // probe alone. The raw operand is stored in $1C80 both times, and the flags exist both in
       // the record and in arrays of their own.
       EXPECT_EQ(s.objects[0].gateOn, 1);
       EXPECT_EQ(s.objects[0].probeOn, 0);
       EXPECT_EQ(s.gateFlag[0], 1);
       EXPECT_EQ(s.probeFlag[0], 0);
       EXPECT_EQ(QvWramRead8(w, 0x7E1C80), 0x02);
     }},
    {"CollisionProbeOnly", {0x0D, 0xFD}, NoPrep,
     [](const QvFieldState& s, const QvWram* w, bool) {
       EXPECT_EQ(s.objects[0].gateOn, 0);
       EXPECT_EQ(s.objects[0].probeOn, 1);
       EXPECT_EQ(s.gateFlag[0], 0);
       EXPECT_EQ(s.probeFlag[0], 1);
       EXPECT_EQ(QvWramRead8(w, 0x7E1C80), 0xFD);
     }},
    {"ArrivalOptions", {0x0E, 0x03}, NoPrep,
     [](const QvFieldState& s, const QvWram* w, bool run) {
       EXPECT_EQ(s.arrivalOptions[0], 3);
       EXPECT_EQ(s.objects[0].moveMode, run ? 0 : 3);  // the run phase keeps only the copy
       EXPECT_EQ(QvWramRead8(w, 0x7E1C81), 0x03);
     }},
    {"Solid", {0x84, 0x03}, NoPrep,
     [](const QvFieldState& s, const QvWram* w, bool) {
       // Solid follows bit 0 of the operand: 3 gives 1 and 2 gives 0, while the byte at $1B01
       // keeps the operand as it was.
       EXPECT_EQ(s.objects[0].solid, 1);
       EXPECT_EQ(QvWramRead8(w, 0x7E1B01), 0x03);
     }},
    {"NotSolid", {0x84, 0x02}, NoPrep,
     [](const QvFieldState& s, const QvWram* w, bool) {
       EXPECT_EQ(s.objects[0].solid, 0);
       EXPECT_EQ(QvWramRead8(w, 0x7E1B01), 0x02);
     }},
    {"PeriodKeepsTheStopBit", {0x87, 0x05}, [](QvWram* w) { QvWramWrite8(w, 0x7E1000, 0x84); },
     [](const QvFieldState& s, const QvWram* w, bool) {
       // The period is the operand plus one. Bit 7 of the old $84 is kept and its 4 dropped, so
       // $80 + 5 + 1 = $86. The countdown byte and the countdown in the script state start from
       // the same value.
       EXPECT_EQ(QvWramRead8(w, 0x7E1000), 0x86);
       EXPECT_EQ(QvWramRead8(w, 0x7E1001), 0x86);
       EXPECT_EQ(s.vm[0].countdown, 0x86);
       EXPECT_EQ(s.objects[0].moveAnim, 6);
     }},
    {"PeriodWrapsAt256", {0x87, 0xFF}, [](QvWram* w) { QvWramWrite8(w, 0x7E1000, 0x03); },
     [](const QvFieldState& s, const QvWram* w, bool) {
       // $FF + 1 = 256 does not fit in a byte, so memory and the countdown hold 0 while the record
       // keeps the full 256.
       EXPECT_EQ(QvWramRead8(w, 0x7E1000), 0x00);
       EXPECT_EQ(QvWramRead8(w, 0x7E1001), 0x00);
       EXPECT_EQ(s.vm[0].countdown, 0);
       EXPECT_EQ(s.objects[0].moveAnim, 256);
     }},
    {"PeriodSumReachesTheStopBit", {0x87, 0x7F}, [](QvWram* w) { QvWramWrite8(w, 0x7E1000, 0x00); },
     [](const QvFieldState& s, const QvWram* w, bool) {
       // $7F + 1 = $80, so the sum itself sets bit 7 although the old byte had it clear.
       EXPECT_EQ(QvWramRead8(w, 0x7E1000), 0x80);
       EXPECT_EQ(s.objects[0].moveAnim, 128);
     }},
    {"Speed", {0x89, 0x20}, [](QvWram* w) { QvWramWrite8(w, 0x7E1A01, 0x5A); },
     [](const QvFieldState& s, const QvWram* w, bool) {
       // The speed is one byte wide, which the $5A kept in the neighbouring byte proves.
       EXPECT_EQ(QvWramRead8(w, 0x7E1A00), 0x20);
       EXPECT_EQ(QvWramRead8(w, 0x7E1A01), 0x5A);
       EXPECT_EQ(s.objects[0].speed, 32);
       EXPECT_EQ(s.moveSpeed[0], 32);
     }},
    {"SpeedFromAVariablesLowByte", {0x8A, 0x03},
     [](QvWram* w) {
       // Variable 3 holds $9930, and a speed of $30 = 48 shows that its high byte is dropped.
       QvWramWrite8(w, 0x7F0206, 0x30);
       QvWramWrite8(w, 0x7F0207, 0x99);
     },
     [](const QvFieldState& s, const QvWram* w, bool) {
       EXPECT_EQ(QvWramRead8(w, 0x7E1A00), 0x30);
       EXPECT_EQ(s.objects[0].speed, 48);
       EXPECT_EQ(s.moveSpeed[0], 48);
     }},
};

INSTANTIATE_TEST_SUITE_P(Ops, ObjectSetup, testing::Combine(testing::ValuesIn(kSetupCases), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<SetupCase, bool>>& i) {
                           return std::string(std::get<0>(i.param).name) + (std::get<1>(i.param) ? "Run" : "Init");
                         });

// ---- Show and hide ----

struct ShowCase {
  const char* name;
  uint8_t op, b1;
  int target, state;
  uint8_t draw;
};

class ObjectShow : public ObjectOps, public testing::WithParamInterface<ShowCase> {};

// The draw state starts at 7, which none of the ops sets, and the draw byte at $5A, so both must
// have been written by the step. Each of these ops ends the frame.
TEST_P(ObjectShow, SetsTheDrawStateAndByteAndEndsTheFrame) {
  const ShowCase& c = GetParam();
  std::vector<uint8_t> ops{c.op};
  // Just the two ops that name a target have an operand byte. For the others a pushed byte would
  // be taken as the next op and make the expected script position wrong.
  if (c.op == 0x7C || c.op == 0x7D) ops.push_back(c.b1);
  Make(2, 0, ops, true);
  s->objects[c.target].drawState = 7;
  Poke(0x7E1A81 + 2 * uint32_t(c.target), 0x5A);
  EXPECT_EQ(QvVmStep(s.get(), 0), 1);
  EXPECT_EQ(s->vm[0].ip, at + int32_t(ops.size()));
  EXPECT_EQ(s->objects[c.target].drawState, c.state);
  EXPECT_EQ(Ram(0x7E1A81 + 2 * uint32_t(c.target)), c.draw);
}

// State 0 goes with draw byte $01, state 1 with $00 and state 2 with $80. Operand $02 halves to
// object 1, and the ops without an operand act on object 0, which runs them.
INSTANTIATE_TEST_SUITE_P(Ops, ObjectShow,
                         testing::Values(ShowCase{"ShowObj", 0x7C, 0x02, 1, 0, 0x01},
                                         ShowCase{"HideObj", 0x7D, 0x02, 1, 1, 0x00},
                                         ShowCase{"Hide80", 0x7E, 0, 0, 2, 0x80},
                                         ShowCase{"Show", 0x90, 0, 0, 0, 0x01},
                                         ShowCase{"Hide", 0x91, 0, 0, 1, 0x00}),
                         [](const testing::TestParamInfo<ShowCase>& i) { return std::string(i.param.name); });

// All four ops run during the creation, though each would end a frame in the run phase. Object 2
// is shown and then hidden, so its state 1 proves that the later op wins.
TEST_F(ObjectOps, ShowOpsInTheInitPhaseSetTheRecordThatTheCreationDraws) {
  Make(3, 0, {0x7D, 0x02, 0x7E, 0x7C, 0x04, 0x7D, 0x04}, false);
  EXPECT_EQ(s->objects[1].drawState, 1);
  EXPECT_EQ(s->objects[0].drawState, 2);
  EXPECT_EQ(s->objects[2].drawState, 1);
  EXPECT_EQ(Ram(0x7E1A83), 0x00);
  EXPECT_EQ(Ram(0x7E1A81), 0x80);
}

// Offsets 4 and $FE name objects 2 and 127. The ops still end their frames and pass their
// operands, while the draw bytes at $1A81 plus those offsets stay as they were.
TEST_F(ObjectOps, ShowingAnObjectOutsideTheLocationDoesNothing) {
  Make(2, 0, {0x7C, 0x04, 0x7D, 0xFE}, true);
  Poke(0x7E1A85, 0x5A);
  Poke(0x7E1AFF, 0x5A);
  EXPECT_EQ(QvVmStep(s.get(), 0), 1);
  EXPECT_EQ(QvVmStep(s.get(), 0), 1);
  EXPECT_EQ(s->vm[0].ip, at + 4);
  EXPECT_EQ(Ram(0x7E1A85), 0x5A);
  EXPECT_EQ(Ram(0x7E1AFF), 0x5A);
  EXPECT_EQ(s->objects[2].drawState, 0);
}

// ---- Party loads ----

TEST_F(ObjectOps, ALeadLoadInTheRunPhaseBindsTheMemberAndSetsItUp) {
  QvTestHookRecorder hooks;
  Party(0, 0x80, 0x80);
  Make(2, 1, {0x57}, true);
  QvFieldObject& o = s->objects[1];
  o.drawState = 1;
  o.removed = 1;
  o.fixX = 0x0380;
  o.fixY = 0x04FF;
  // $1C82 is object 1's collision byte. The run phase clears it together with the gate and probe
  // flags, whereas the init phase leaves the gate on.
  Poke(0x7E1C82, 0x03);
  EXPECT_EQ(QvVmStep(s.get(), 1), 0);
  EXPECT_EQ(s->vm[1].ip, at + 1);
  EXPECT_EQ(o.spriteId, 0);
  EXPECT_EQ(o.active, 1);
  EXPECT_EQ(o.modeInit, 0);
  EXPECT_EQ(s->mode[1], 0);
  EXPECT_EQ(Ram(0x7E1102), 0x00);
  EXPECT_EQ(Ram(0x7E0197), 0x02);
  EXPECT_EQ(o.gateOn, 0);
  EXPECT_EQ(o.probeOn, 0);
  EXPECT_EQ(s->gateFlag[1], 0);
  EXPECT_EQ(s->probeFlag[1], 0);
  EXPECT_EQ(Ram(0x7E1C82), 0x00);
  EXPECT_EQ(o.drawState, 0);
  EXPECT_EQ(o.removed, 0);
  EXPECT_EQ(o.solid, 0);     // the run phase leaves it
  EXPECT_EQ(o.moveAnim, 4);  // likewise
  EXPECT_EQ(Ram(0x7E018D), 0x02);
  EXPECT_EQ(Ram(0x7E1103), 0x00);
  // Positions are kept in sixteenths of a pixel, so $0380 = 896 gives 896 / 16 = 56 and $04FF
  // gives 79.9375.
  EXPECT_DOUBLE_EQ(s->posX[1], 56.0);
  EXPECT_DOUBLE_EQ(s->posY[1], 0x04FF / 16.0);
  // The order counts: the sprite load comes before the lead's set-up. The third value of the
  // set-up call is 0 in the run phase and 1 in the init phase.
  const std::vector<QvTestHookCall> want{{"partySpriteLoad", 1, 0, 0}, {"leadSetup", 1, 0, 0}};
  EXPECT_EQ(hooks.calls, want);
}

// Beyond binding the member, this phase makes the object solid, gives it a move animation of 1 and
// records it as the lead, which the run phase test does not show.
TEST_F(ObjectOps, ALeadLoadInTheInitPhaseMakesTheObjectTheLead) {
  QvTestHookRecorder hooks;
  Party(0, 0x80, 0x80);
  Make(2, 1, {0x57}, false);
  const QvFieldObject& o = s->objects[1];
  EXPECT_EQ(o.solid, 1);
  EXPECT_EQ(o.moveAnim, 1);
  EXPECT_EQ(o.gateOn, 1);  // the init phase keeps the collision words
  EXPECT_EQ(s->mode[1], 0);
  EXPECT_EQ(Ram(0x7E1102), 0x00);
  EXPECT_EQ(Ram(0x7E0197), 0x02);
  EXPECT_EQ(s->leadIndex, 1);
  const std::vector<QvTestHookCall> want{{"partySpriteLoad", 1, 0, 0}, {"leadSetup", 1, 1, 0}};
  EXPECT_EQ(hooks.calls, want);
}

struct FollowerCase {
  uint8_t slot;  // the party slot holding member 5
  uint32_t slotByte;
};

class PartyFollower : public ObjectOps, public testing::WithParamInterface<FollowerCase> {};

// The slot where the member is found decides the mode, so slot 1 gives mode 1 and slot 2 gives
// mode 2. Its object offset goes to $0197 + 2 x slot, that is $0199 or $019B, and a follower load
// takes the place of the lead's set-up.
TEST_P(PartyFollower, TakesItsSlotAndTheFollowerLoad) {
  const FollowerCase& c = GetParam();
  QvTestHookRecorder hooks;
  Party(0, c.slot == 1 ? 5 : 0x80, c.slot == 2 ? 5 : 0x80);
  Poke(0x7E0197, 0x00);
  Poke(0x7E0198, 0x00);
  Make(2, 1, {0x80, 0x05}, true);
  EXPECT_EQ(QvVmStep(s.get(), 1), 0);
  EXPECT_EQ(s->vm[1].ip, at + 2);
  EXPECT_EQ(s->mode[1], c.slot);
  EXPECT_EQ(s->objects[1].modeInit, c.slot);
  EXPECT_EQ(Ram(0x7E1102), c.slot);
  EXPECT_EQ(Ram(c.slotByte), 0x02);
  EXPECT_EQ(Ram(0x7E0197), 0x00);  // the lead's slot stays
  EXPECT_EQ(Ram(0x7E0198), 0x00);
  EXPECT_EQ(Ram(0x7E0192), 0x02);  // $018D + member 5
  EXPECT_EQ(Ram(0x7E1103), 0x05);
  const std::vector<QvTestHookCall> want{{"partySpriteLoad", 1, 5, 0}, {"followerLoad", 1, 0, 0}};
  EXPECT_EQ(hooks.calls, want);
}

INSTANTIATE_TEST_SUITE_P(Slots, PartyFollower,
                         testing::Values(FollowerCase{1, 0x7E0199}, FollowerCase{2, 0x7E019B}));

// Member 6 is in none of the three slots. The op still records the sprite id and marks the object
// active, but sets the mode to 128, which means off, and calls no loader. The $EE bytes show that
// the member, sprite and slot bytes are not touched.
TEST_F(ObjectOps, AMemberOutsideThePartyLeavesTheObjectOff) {
  QvTestHookRecorder hooks;
  Party(0, 0x80, 0x80);
  Poke(0x7E0193, 0xEE);
  Poke(0x7E1103, 0xEE);
  Poke(0x7E0197, 0xEE);
  Make(2, 1, {0x6D}, true);
  EXPECT_EQ(QvVmStep(s.get(), 1), 0);
  EXPECT_EQ(s->objects[1].spriteId, 6);
  EXPECT_EQ(s->objects[1].active, 1);
  EXPECT_EQ(s->objects[1].modeInit, 128);
  EXPECT_EQ(s->mode[1], 128);
  EXPECT_EQ(Ram(0x7E1102), 0x80);
  EXPECT_EQ(Ram(0x7E0193), 0xEE);
  EXPECT_EQ(Ram(0x7E1103), 0xEE);
  EXPECT_EQ(Ram(0x7E0197), 0xEE);
  EXPECT_EQ(s->objects[1].gateOn, 1);
  EXPECT_TRUE(hooks.calls.empty());
}

struct MemberCase {
  uint8_t op, member;
};

class PartyMembers : public ObjectOps, public testing::WithParamInterface<MemberCase> {};

// The member is put in the lead's slot so that its load goes through. The op numbers do not follow
// the member order, $6A being member 3 and $68 member 4, so each pairing needs its own case.
TEST_P(PartyMembers, EachFixedLoadNamesItsMember) {
  const MemberCase& c = GetParam();
  QvTestHookRecorder hooks;
  Party(c.member, 0x80, 0x80);
  Make(2, 1, {c.op}, true);
  QvVmStep(s.get(), 1);
  EXPECT_EQ(s->objects[1].spriteId, c.member);
  EXPECT_EQ(Ram(0x7E018D + c.member), 0x02);
  EXPECT_EQ(Ram(0x7E1103), c.member);
  ASSERT_EQ(hooks.Count("partySpriteLoad"), 1);
  EXPECT_EQ(hooks.calls[0].a, c.member);
}

INSTANTIATE_TEST_SUITE_P(Ops, PartyMembers,
                         testing::Values(MemberCase{0x57, 0}, MemberCase{0x5C, 1}, MemberCase{0x62, 2},
                                         MemberCase{0x6A, 3}, MemberCase{0x68, 4}, MemberCase{0x6C, 5},
                                         MemberCase{0x6D, 6}));

// The per-member bytes run from $018D for members 0 to 6. Member 9 would land on $0196, so the
// whole stretch up to the first follower slot is checked for $EE. The slot byte at $0199 is still
// set to the object's offset, as the member does sit in slot 1.
TEST_F(ObjectOps, APartyLoadOfAMemberPastSixBindsOnlyTheSpriteId) {
  QvTestHookRecorder hooks;
  Party(0, 9, 0x80);
  for (uint32_t a = 0x7E018D; a < 0x7E01A0; a++) Poke(a, 0xEE);
  Poke(0x7E0199, 0x80);
  Make(2, 1, {0x80, 0x09}, true);
  QvVmStep(s.get(), 1);
  EXPECT_EQ(Ram(0x7E1103), 0x09);
  for (uint32_t a = 0x7E018D; a < 0x7E0199; a++) EXPECT_EQ(Ram(a), 0xEE) << std::hex << a;
  EXPECT_EQ(Ram(0x7E0199), 0x02);
}

// ---- Other sprite loads ----

struct OtherLoadCase {
  const char* name;
  std::vector<uint8_t> ops;
  // The mode tells the kinds of sprite apart: 3 for a party sprite outside the party, 4 for an
  // ordinary one, and 5 or 6 for an enemy.
  int spriteId, mode;
  QvTestHookCall call;
};

void PrintTo(const OtherLoadCase& c, std::ostream* os) { *os << c.name; }

class OtherLoad : public ObjectOps, public testing::WithParamInterface<OtherLoadCase> {};

// A load also brings the object back and turns it to facing 1, so removed and facing start at
// other values. The counter at $0173 and the mode byte must keep theirs, because this phase
// updates neither.
TEST_P(OtherLoad, SetsTheRecordAndLoadsTheSpriteInTheRunPhase) {
  const OtherLoadCase& c = GetParam();
  QvTestHookRecorder hooks;
  Make(2, 1, c.ops, true);
  Poke(0x7E0173, 0x07);
  Poke(0x7E1102, 0x5A);
  s->objects[1].removed = 1;
  s->objects[1].facing = 3;
  EXPECT_EQ(QvVmStep(s.get(), 1), 0);
  EXPECT_EQ(s->vm[1].ip, at + int32_t(c.ops.size()));
  const QvFieldObject& o = s->objects[1];
  EXPECT_EQ(o.spriteId, c.spriteId);
  EXPECT_EQ(o.modeInit, c.mode);
  EXPECT_EQ(s->mode[1], c.mode);
  EXPECT_EQ(o.active, 1);
  EXPECT_EQ(o.removed, 0);
  EXPECT_EQ(o.facing, 1);
  EXPECT_EQ(o.solid, 0);
  EXPECT_EQ(Ram(0x7E1102), 0x5A);  // the run phase leaves the mode byte
  EXPECT_EQ(Ram(0x7E0173), 0x07);
  const std::vector<QvTestHookCall> want{c.call};
  EXPECT_EQ(hooks.calls, want);
}

// Ordinary ids are the operand plus 7, so $FA gives $101 and must not wrap at a byte. Enemy ids
// are the operand plus $100, so 9 gives $109. Bit 7 of the enemy's second operand selects mode 6
// over 5, with $7F and $80 on either side of the limit. The enemy loader gets the raw number 9,
// not the id.
INSTANTIATE_TEST_SUITE_P(
    Ops, OtherLoad,
    testing::Values(OtherLoadCase{"PartySpriteOutsideTheParty", {0x81, 0x05}, 5, 3, {"npcSpriteLoad", 1, 5, 3}},
                    OtherLoadCase{"OrdinarySprite", {0x82, 0xFA}, 0xFA + 7, 4, {"npcSpriteLoad", 1, 0xFA + 7, 4}},
                    OtherLoadCase{"Enemy", {0x83, 0x09, 0x7F}, 0x109, 5, {"enemySpriteLoad", 1, 9, 0x7F}},
                    OtherLoadCase{"EnemyWithFlag", {0x83, 0x09, 0x80}, 0x109, 6, {"enemySpriteLoad", 1, 9, 0x80}}),
    [](const testing::TestParamInfo<OtherLoadCase>& i) { return std::string(i.param.name); });

// The two ordinary loads raise $0173 to 2. The last op decides the final mode, and here that mode
// also reaches $1102, unlike in the run phase.
TEST_F(ObjectOps, OrdinaryLoadsInTheInitPhaseCountThemselvesAndWriteTheMode) {
  QvTestHookRecorder hooks;
  Make(2, 1, {0x82, 0x01, 0x82, 0x02, 0x81, 0x03}, false);
  EXPECT_EQ(Ram(0x7E0173), 2);  // $81 does not count
  EXPECT_EQ(s->objects[1].solid, 1);
  EXPECT_EQ(s->objects[1].modeInit, 3);
  EXPECT_EQ(s->mode[1], 3);
  EXPECT_EQ(Ram(0x7E1102), 0x03);
  EXPECT_EQ(hooks.Count("npcSpriteLoad"), 3);
}

// Each load runs twice to see that no set-up leaves a note that it is not ported, on the first
// call or on a repeat. The eight ops take 1 + 1 + 2 + 2 + 2 + 2 + 3 + 3 = 16 bytes. One object
// does all of them, so the follower load finds itself where the lead stood.
TEST_F(ObjectOps, TheLeadAndFollowerSetUpsRunWithoutHooks) {
  Party(0, 5, 0x80);
  Poke(0x7E0199, 0xEE);
  Poke(0x7E0102, 7);  // the entry point
  Poke(0x7E0103, 9);
  Make(1, 0, {0x57, 0x57, 0x80, 0x05, 0x80, 0x05, 0x82, 0x01, 0x82, 0x01, 0x83, 0, 0, 0x83, 0, 0}, true);
  for (int k = 0; k < 8; k++) QvVmStep(s.get(), 0);
  EXPECT_EQ(s->vm[0].ip, at + 16);
  EXPECT_EQ(notes.Count("NOT PORTED"), 0);
  // The lead stands on the entry tile; the follower took the lead's place.
  EXPECT_EQ(Ram(0x7E1801), 7);
  EXPECT_EQ(Ram(0x7E1881), 9);
  // The op's own bytes are still written.
  EXPECT_EQ(Ram(0x7E0199), 0x00);
  // The last op loads enemy 0, whose id is 0 + 256.
  EXPECT_EQ(s->objects[0].spriteId, 256);
}

TEST_F(ObjectOps, ALoadCutShortByTheEndOfTheCodeEndsTheObject) {
  // The code area ends 9 bytes past the script: a 3-byte load two bytes
  // before that end does not fit.
  QvTestScript sc(1);
  sc.Func(0, 0);
  sc.Ops({0x00});
  sc.Fill(0x01, 6200);
  const int32_t last = sc.Ops({0x01});
  s = QvTestStateOver(w, sc);
  ASSERT_TRUE(s);
  const int32_t op = last + 7;
  ASSERT_EQ(s->codeLen, op + 2);
  // The op byte is put straight into the state's code. Its operands would be at op + 1 and op + 2,
  // but the last valid index is op + 1.
  s->code[op] = 0x83;
  s->vm[0].ip = op;
  // The frame ends and the script position becomes -1, which marks the object as finished. The
  // sprite id stays at -1, so nothing of the incomplete load was carried out.
  EXPECT_EQ(QvVmStep(s.get(), 0), 1);
  EXPECT_EQ(s->vm[0].ip, -1);
  EXPECT_EQ(s->objects[0].spriteId, -1);
}

}  // namespace
