/*
 * Tests the per-object readers and commands a host uses on a field state: position, talk and
 * touch, script start, facing search, animation, palette and hiding. Each test builds a small
 * synthetic script, lets the objects run into their halt, pokes the record, the VM slot or the
 * work-RAM image, and then checks what the call answers or writes. Much of an object's data exists
 * both in the state and as a word at an image address plus twice its index, so several tests check
 * both copies. Calls that must be refused are compared by a snapshot of the state taken before
 * them.
 */
#include "field/host_objects.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "field/field_state.h"
#include "field/vm.h"
#include "field/wram.h"
#include "support/host_snapshot.h"
#include "support/object_hooks.h"
#include "support/synthetic_script.h"
#include "support/temp_files.h"

namespace {

constexpr int kCount = 3;

// The members are public because the case tables hold lambdas that reach them through a
// HostObjects pointer, which protected access would not allow from a derived test class.
class HostObjects : public testing::Test {
 public:
  void SetUp() override {
    QvFieldEngineReset();
    QvVmRoutesDefaults(QvVmRoutesGet());
    QvVmTraceTestReset();
  }

  // kCount objects whose function 0 returns into a halt; object 1 also has
  // a talk function ($B1, $00) and a touch function of the same.
  void Make() {
    QvTestScript sc(kCount);
    for (int k = 0; k < kCount; k++) {
      sc.Func(k, 0);
      // Ops gives the offset of the first byte it adds, here the $00 return; one further is the
      // $B2 on which the object rests after its init run.
      halt[k] = sc.Ops({0x00, 0xB2}) + 1;
    }
    talk = sc.Func(1, 1);
    sc.Ops({0xB1, 0x00});
    touch = sc.Func(1, 2);
    sc.Ops({0xB1, 0x00});
    s = QvTestStateMake(sc);
    ASSERT_TRUE(s);
    w = s->wram;
  }
  uint8_t Ram(uint32_t a) const { return QvWramRead8(w, a); }
  void Poke(uint32_t a, uint8_t v) { QvWramWrite8(w, a, v); }
  // On the map and shown.
  void OnMap(int n) {
    s->objects[n].placed = 1;
    s->objects[n].active = 1;
    Poke(0x7E0F00 + 2 * uint32_t(n), 0x80);
  }
  // Sets the object's X and Y position words. The high byte is the tile, so 0x0800 is tile 8 and a
  // step of 0x100 is one tile.
  void Words(int n, uint16_t x, uint16_t y) {
    QvWramWrite16(w, 0x7E1800 + 2 * uint32_t(n), x);
    QvWramWrite16(w, 0x7E1880 + 2 * uint32_t(n), y);
  }

  QvTestNotes notes;
  QvTestState s;
  // Points into the state held by s and has to be set again whenever s is replaced, since Ram,
  // Poke and Words go through it.
  QvWram* w = nullptr;
  int32_t halt[kCount] = {};
  int32_t talk = 0, touch = 0;
};

struct BadCall {
  const char* name;
  std::function<int64_t(QvFieldState*, int)> call;
  int64_t neutral;
};

// Every per-object reader and command, each with its neutral value.
static std::vector<BadCall> BadCalls() {
  // Commands without a result answer a fixed 0 through the comma operator, so for them only the
  // snapshot comparison can fail. The neutral values of readers differ: -1 for no object or mode,
  // 1 for solid, 128 for priority.
  return {
    {"PosGet",
     [](QvFieldState* st, int n) {
       // Both outputs start at 5 and must come back as 0. If they were left untouched, the sum
       // would be 2 instead of the neutral 0.
       double x = 5, y = 5;
       const int r = QvFieldObjPosGet(st, n, &x, &y);
       return int64_t(r) + (x != 0) + (y != 0);
     },
     0},
    {"PlaceInt", [](QvFieldState* st, int n) { return QvFieldObjPlaceInt(st, n, 40, 50), int64_t(0); }, 0},
    {"CanTalk", [](QvFieldState* st, int n) { return int64_t(QvFieldObjCanTalk(st, n)); }, 0},
    {"CanTouch", [](QvFieldState* st, int n) { return int64_t(QvFieldObjCanTouch(st, n)); }, 0},
    {"Talk", [](QvFieldState* st, int n) { return QvFieldObjTalk(st, n), int64_t(0); }, 0},
    {"Call", [](QvFieldState* st, int n) { return QvFieldObjCall(st, n, 1, 1), int64_t(0); }, 0},
    {"FacingFind", [](QvFieldState* st, int n) { return int64_t(QvFieldObjFacingFind(st, n, 1)); }, -1},
    {"ScriptPos",
     [](QvFieldState* st, int n) {
       // The level must be overwritten with -1; a level left at 5 turns the answer into 1000,
       // which matches no neutral value.
       int32_t level = 5;
       const int32_t r = QvFieldObjScriptPos(st, n, &level);
       return level == -1 ? int64_t(r) : int64_t(1000);
     },
     -1},
    {"AnimNote", [](QvFieldState* st, int n) { return QvFieldObjAnimNote(st, n, 2, 9), int64_t(0); }, 0},
    {"Mode", [](QvFieldState* st, int n) { return int64_t(QvFieldObjMode(st, n)); }, -1},
    {"MoveAnim", [](QvFieldState* st, int n) { return int64_t(QvFieldObjMoveAnim(st, n)); }, 0},
    {"MoveTask", [](QvFieldState* st, int n) { return int64_t(QvFieldObjMoveTask(st, n)); }, 0},
    {"Solid", [](QvFieldState* st, int n) { return int64_t(QvFieldObjSolid(st, n)); }, 1},
    {"Stencil", [](QvFieldState* st, int n) { return int64_t(QvFieldObjStencilFlag(st, n)); }, 0},
    {"SlideActive", [](QvFieldState* st, int n) { return int64_t(QvFieldObjSlideActive(st, n)); }, 0},
    {"Prio", [](QvFieldState* st, int n) { return int64_t(QvFieldObjPrio(st, n)); }, 128},
    {"PlayerControlled", [](QvFieldState* st, int n) { return int64_t(QvFieldObjPlayerControlled(st, n)); }, 0},
    {"Busy", [](QvFieldState* st, int n) { return int64_t(QvFieldObjBusy(st, n)); }, 0},
    {"FaceSet", [](QvFieldState* st, int n) { return QvFieldObjFaceSet(st, n, 2), int64_t(0); }, 0},
    {"BattleHide", [](QvFieldState* st, int n) { return QvFieldObjBattleHide(st, n), int64_t(0); }, 0},
    {"PaletteAssign", [](QvFieldState* st, int n) { return int64_t(QvFieldObjPaletteAssign(st, n)); }, 0},
    {"TouchTargetSet", [](QvFieldState* st, int n) { return QvFieldTouchTargetSet(st, n), int64_t(0); }, 0},
  };
}

// Every reader and command with an index that names no object (and with a
// null state) answers its neutral value and leaves the state, its script
// copy and its image as they were. The objects in range hold values unlike
// the neutral ones, so a clamped index would show.
TEST_F(HostObjects, EveryOperationOutsideTheObjectsIsNeutralAndWritesNothing) {
  Make();
  for (int n = 0; n < kCount; n++) {
    OnMap(n);
    s->mode[n] = 3;
    s->objects[n].moveAnim = 9;
    s->moveTask[n] = 1;
    // Solid is the odd one out: its neutral answer is 1, so the objects in range hold 0.
    s->objects[n].solid = 0;
    s->objects[n].stencil = 1;
    s->slideActive[n] = 1;
    Poke(0x7E0F80 + 2 * uint32_t(n), 0x22);
    s->pcWait[n] = 1;
    s->vm[n].level = 1;
    // The objects stand in a column one tile apart, so that a facing search started from a wrongly
    // accepted index has neighbours to look at.
    Words(n, 0x0800, uint16_t(0x0800 + 0x100 * n));
  }
  const std::vector<BadCall> calls = BadCalls();
  for (const BadCall& c : calls) {
    for (int n : QvTestBadObjects(kCount)) {
      if (n == -1 && std::string(c.name) == "TouchTargetSet") continue;  // -1 is its "none"
      const QvTestStateSnapshot before(s.get());
      EXPECT_EQ(c.call(s.get(), n), c.neutral) << c.name << " object " << n;
      EXPECT_TRUE(before.Same(s.get())) << c.name << " object " << n << " wrote";
    }
    // Index 0 is a valid object, so here the null state alone must bring the neutral answer.
    EXPECT_EQ(c.call(nullptr, 0), c.neutral) << c.name << " null state";
  }
  EXPECT_EQ(QvFieldObjCount(nullptr), 0);
  EXPECT_EQ(QvFieldObjCount(s.get()), kCount);
}

// A state without a work-RAM image: every object of it answers the neutral
// value and nothing is written (no read through a missing image).
TEST_F(HostObjects, WithoutAnImageEveryObjectIsNeutral) {
  Make();
  for (int n = 0; n < kCount; n++) {
    OnMap(n);
    s->vm[n].level = 1;
  }
  // With 1 as the old target, a TouchTargetSet of object 0 or 2 that went through would show in
  // the snapshot.
  s->touchTarget = 1;
  // Kept so that the state gets its own image back before it is destroyed at the end of the test.
  QvWram* const image = s->wram;
  s->wram = nullptr;
  for (const BadCall& c : BadCalls()) {
    for (int n = 0; n < kCount; n++) {
      const QvTestStateSnapshot before(s.get());
      EXPECT_EQ(c.call(s.get(), n), c.neutral) << c.name << " object " << n;
      EXPECT_TRUE(before.Same(s.get())) << c.name << " object " << n << " wrote";
    }
  }
  EXPECT_EQ(QvFieldObjCount(s.get()), kCount);
  s->wram = image;
}

TEST_F(HostObjects, PlaceIntPlacesOnWholePixelsAndPosGetNeedsPlaced) {
  Make();
  double x = 9, y = 9;
  // An object that is not placed has no position: the call answers 0 and overwrites both 9s with
  // 0.
  s->objects[2].placed = 0;
  EXPECT_EQ(QvFieldObjPosGet(s.get(), 2, &x, &y), 0);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  // Negative coordinates are kept as they are, so an object may stand left of the map's origin.
  QvFieldObjPlaceInt(s.get(), 2, -24, 300);
  EXPECT_EQ(s->objects[2].placed, 1);
  EXPECT_EQ(s->objects[2].pixelX, -24);
  EXPECT_EQ(s->objects[2].pixelY, 300);
  EXPECT_EQ(QvFieldObjPosGet(s.get(), 2, &x, &y), 1);
  EXPECT_EQ(x, -24.0);
  EXPECT_EQ(y, 300.0);
}

TEST_F(HostObjects, CanTalkAndTouchNeedTheObjectOnTheMapAndAFunctionThatDoesSomething) {
  Make();
  struct Case {
    const char* what;
    std::function<void(HostObjects*)> set;
    int talk, touch;
  };
  // The cases change object 1, the only one with talk and touch functions, and list the expected
  // talk and touch answers last. A function counts only if its address lies in the code and its
  // first op is not a plain $00 return.
  const std::vector<Case> cases = {
      {"on the map", [](HostObjects*) {}, 1, 1},
      {"removed", [](HostObjects* t) { t->s->objects[1].removed = 1; }, 0, 0},
      {"not placed", [](HostObjects* t) { t->s->objects[1].placed = 0; }, 0, 0},
      {"not shown", [](HostObjects* t) { t->Poke(0x7E0F02, 0); }, 0, 0},
      {"talk function on a $00", [](HostObjects* t) { t->s->code[t->talk] = 0x00; }, 0, 1},
      {"touch function past the code",
       [](HostObjects* t) {
         // Script pointers count from the start of the table while code offsets count from its
         // end. Adding the table size to codeLen therefore gives a pointer to the first byte past
         // the code.
         const uint32_t ptr = uint32_t(t->s->codeLen) + t->s->tableSize;
         // The table has one leading byte and then 32 bytes of pointers an object, low byte first.
         // For object 1, function 2 that makes 1 + 32 + 4 = 37.
         t->s->script[1 + 32 + 4] = uint8_t(ptr);
         t->s->script[1 + 32 + 5] = uint8_t(ptr >> 8);
       },
       1, 0},
  };
  for (const Case& c : cases) {
    // A fresh state for each case, so that a removed object or a changed script byte does not
    // carry over into the next.
    Make();
    OnMap(1);
    c.set(this);
    EXPECT_EQ(QvFieldObjCanTalk(s.get(), 1), c.talk) << c.what;
    EXPECT_EQ(QvFieldObjCanTouch(s.get(), 1), c.touch) << c.what;
  }
  Make();
  OnMap(2);  // no talk or touch functions at all
  EXPECT_EQ(QvFieldObjCanTalk(s.get(), 2), 0);
  EXPECT_EQ(QvFieldObjCanTouch(s.get(), 2), 0);
}

TEST_F(HostObjects, TalkKeepsTheMainLoopAndStartsFunctionOneAtLevelOne) {
  Make();
  QvVmObject& v = s->vm[1];
  ASSERT_EQ(v.ip, halt[1]);
  ASSERT_EQ(v.level, kQvVmIdleLevel);
  // Leftovers from the main loop: the busy flag, a countdown of 6, an unfinished move and the byte
  // at $1A03. Talk has to clear them all so that the talk function does not inherit them.
  v.busy = 1;
  QvVmSkipSet(s.get(), 1, 6);
  s->moveTask[1] = 1;
  s->moveCycles[1] = 12;
  Poke(0x7E1A03, 0x44);
  QvFieldObjTalk(s.get(), 1);
  EXPECT_EQ(v.ip, talk);
  EXPECT_EQ(v.level, 1);
  // The interrupted address is saved under the idle level. The $00 that ends the talk function
  // picks it up there and puts the object back on its halt.
  EXPECT_EQ(v.savedIp[kQvVmIdleLevel], halt[1]);
  EXPECT_EQ(v.busy, 0);
  EXPECT_EQ(v.countdown, 0);
  EXPECT_EQ(Ram(0x7E1003), 0);
  EXPECT_EQ(s->moveTask[1], 0);
  EXPECT_EQ(s->moveCycles[1], 0);
  EXPECT_EQ(Ram(0x7E1A03), 0);
  // The talk function runs and returns to the main loop.
  EXPECT_EQ(QvVmStep(s.get(), 1), kQvVmYield);  // $B1
  EXPECT_EQ(QvVmStep(s.get(), 1), kQvVmGoOn);   // $00
  EXPECT_EQ(v.ip, halt[1]);
  EXPECT_EQ(v.level, kQvVmIdleLevel);
}

TEST_F(HostObjects, TalkIsRefusedBelowLevelTwoWhileDisabledAndWithoutATalkFunction) {
  struct Case {
    const char* what;
    std::function<void(HostObjects*)> set;
  };
  const std::vector<Case> cases = {
      {"running level 1", [](HostObjects* t) { t->s->vm[1].level = 1; }},
      {"running level 0", [](HostObjects* t) { t->s->vm[1].level = 0; }},
      {"$1C01+2n set", [](HostObjects* t) { t->Poke(0x7E1C03, 1); }},
      {"$1100+2n bit 7", [](HostObjects* t) { t->Poke(0x7E1102, 0x80); }},
      {"$1000+2n bit 7", [](HostObjects* t) { t->Poke(0x7E1002, 0x80); }},
      {"talk function past the code",
       [](HostObjects* t) {
         // The same past-the-code pointer as in the talk and touch test, this time stored for
         // function 1, at 1 + 32 + 2 = 35.
         const uint32_t ptr = uint32_t(t->s->codeLen) + t->s->tableSize;
         t->s->script[1 + 32 + 2] = uint8_t(ptr);
         t->s->script[1 + 32 + 3] = uint8_t(ptr >> 8);
       }},
  };
  for (const Case& c : cases) {
    Make();
    c.set(this);
    // Taken after the case's own change, so the comparison covers only what the refused talk might
    // write.
    const QvTestStateSnapshot before(s.get());
    QvFieldObjTalk(s.get(), 1);
    EXPECT_TRUE(before.Same(s.get())) << c.what;
  }
}

TEST_F(HostObjects, CallStartsTheFunctionAtTheLevel) {
  Make();
  QvFieldObjCall(s.get(), 1, 2, 3);
  EXPECT_EQ(s->vm[1].ip, touch);
  EXPECT_EQ(s->vm[1].level, 3);
  EXPECT_EQ(s->vm[1].savedIp[kQvVmIdleLevel], halt[1]);
  // The image word at $1180+2n holds the script address, which includes the table; the VM's ip
  // counts from the start of the code. The two differ by tableSize.
  EXPECT_EQ(QvWramRead16(w, 0x7E1182), uint32_t(touch) + s->tableSize);
  // Levels past the eight saved places are not started.
  Make();
  QvFieldObjCall(s.get(), 1, 2, 8);
  EXPECT_EQ(s->vm[1].ip, halt[1]);
  EXPECT_EQ(s->vm[1].level, kQvVmIdleLevel);
}

TEST_F(HostObjects, FacingFindTakesTheHighestOtherObjectInTheTalkBox) {
  QvTestScript sc(5);
  for (int k = 0; k < 5; k++) {
    sc.Func(k, 0);
    sc.Ops({0x00, 0xB2});
  }
  s = QvTestStateMake(sc);
  ASSERT_TRUE(s);
  // OnMap, Poke and Words write through w, and this test does not use Make, so the pointer is set
  // here before the first of them runs.
  w = s->wram;
  for (int n = 0; n < 5; n++) {
    OnMap(n);
    Poke(0x7E1100 + 2 * uint32_t(n), 3);
    Words(n, 0x0800, uint16_t(0x4000 + 0x1000 * n));  // far from each other
  }
  // Looking down from (8, 8): objects 0, 2 and 3 stand one tile below.
  Words(1, 0x0800, 0x0800);
  // The asker's row is 0x0800, so 0x0900 is one tile further down. All three stand on the same
  // spot, which leaves the index to decide: 3 wins over 2, and 0 does not count.
  for (int n : {0, 2, 3}) Words(n, 0x0800, 0x0900);
  EXPECT_EQ(QvFieldObjFacingFind(s.get(), 1, 1), 3);
  EXPECT_EQ(QvFieldObjFacingFind(s.get(), 1, 5), 3);  // direction AND 3
  EXPECT_EQ(QvFieldObjFacingFind(s.get(), 1, 0), -1) << "nothing above";
  Poke(0x7E1106, 0x83);  // object 3 off
  EXPECT_EQ(QvFieldObjFacingFind(s.get(), 1, 1), 2);
  Poke(0x7E0F04, 0);  // object 2 not shown
  EXPECT_EQ(QvFieldObjFacingFind(s.get(), 1, 1), -1) << "object 0 is never found";
  // The asker is never its own answer, even in mode 7 and inside its own box.
  Poke(0x7E1108, 7);
  EXPECT_EQ(QvFieldObjFacingFind(s.get(), 4, 1), -1);
  // At the same spot only an object ahead is hit: one with an index above
  // the asker's, or one in mode 7.
  Poke(0x7E1108, 3);
  // Object 2 is shown again and moved to row 0x8000, where object 4 already stands. Asked from 4,
  // object 2 has the lower index and is missed until its mode is 7; asked from 2, object 4 has the
  // higher index and is found in mode 3.
  Poke(0x7E0F04, 0x80);
  Words(2, 0x0800, 0x8000);
  EXPECT_EQ(QvFieldObjFacingFind(s.get(), 4, 1), -1);
  Poke(0x7E1104, 7);
  EXPECT_EQ(QvFieldObjFacingFind(s.get(), 4, 1), 2);
  Poke(0x7E1104, 3);
  EXPECT_EQ(QvFieldObjFacingFind(s.get(), 2, 1), 4);
}

TEST_F(HostObjects, ScriptPosIsTheResumeAddressBelowTheIdleLevel) {
  Make();
  int32_t level = 0;
  EXPECT_EQ(QvFieldObjScriptPos(s.get(), 1, &level), -1);
  EXPECT_EQ(level, kQvVmIdleLevel);
  QvFieldObjTalk(s.get(), 1);
  EXPECT_EQ(QvFieldObjScriptPos(s.get(), 1, &level), int32_t(talk + s->tableSize));
  EXPECT_EQ(level, 1);
  // Parked on a call op the address is the op's, as $1180+2n has it.
  s->vm[1].callTarget = 2;
  s->vm[1].callOpAt = talk;
  // The ip stands three bytes past the op, so the expected address can only come from callOpAt.
  // The call also shows that the level output may be null.
  s->vm[1].ip = talk + 3;
  EXPECT_EQ(QvFieldObjScriptPos(s.get(), 1, nullptr), int32_t(talk + s->tableSize));
  s->vm[1].ip = -1;
  // A pending call would still supply an address through callOpAt, so it is cleared together with
  // the ip to leave the object with no script.
  s->vm[1].callTarget = -1;
  EXPECT_EQ(QvFieldObjScriptPos(s.get(), 1, &level), -1) << "no script";
}

TEST_F(HostObjects, AnimNoteCountsOnlyChanges) {
  Make();
  QvFieldObject& o = s->objects[2];
  o.animMode = 1;
  o.animNumber = 4;
  // Counting starts at 7. The same pair leaves it there, a new number makes it 8 and a new mode 9,
  // so a change in either half counts once.
  o.animChanges = 7;
  QvFieldObjAnimNote(s.get(), 2, 1, 4);
  EXPECT_EQ(o.animChanges, 7);
  QvFieldObjAnimNote(s.get(), 2, 1, 5);
  EXPECT_EQ(o.animNumber, 5);
  EXPECT_EQ(o.animChanges, 8);
  QvFieldObjAnimNote(s.get(), 2, 2, 5);
  EXPECT_EQ(o.animMode, 2);
  EXPECT_EQ(o.animChanges, 9);
}

TEST_F(HostObjects, WordReadersAnswerTheObjectsOwnWords) {
  Make();
  s->mode[2] = 5;
  s->objects[2].moveAnim = 6;
  s->moveTask[2] = 1;
  s->objects[2].solid = 0;
  s->objects[2].stencil = 1;
  s->slideActive[2] = 1;
  Poke(0x7E0F84, 0x0C);
  s->pcWait[2] = 1;
  EXPECT_EQ(QvFieldObjMode(s.get(), 2), 5);
  EXPECT_EQ(QvFieldObjMoveAnim(s.get(), 2), 6);
  EXPECT_EQ(QvFieldObjMoveTask(s.get(), 2), 1);
  EXPECT_EQ(QvFieldObjSolid(s.get(), 2), 0);
  EXPECT_EQ(QvFieldObjStencilFlag(s.get(), 2), 1);
  EXPECT_EQ(QvFieldObjSlideActive(s.get(), 2), 1);
  EXPECT_EQ(QvFieldObjPrio(s.get(), 2), 0x0C);
  EXPECT_EQ(QvFieldObjPlayerControlled(s.get(), 2), 1);
  // Busy: a script at a level up to 6.
  EXPECT_EQ(QvFieldObjBusy(s.get(), 2), 0);
  s->vm[2].level = 6;
  EXPECT_EQ(QvFieldObjBusy(s.get(), 2), 1);
  // An ip of -1 means there is no script, and then the level of 6 no longer makes the object busy.
  s->vm[2].ip = -1;
  EXPECT_EQ(QvFieldObjBusy(s.get(), 2), 0);
}

TEST_F(HostObjects, FaceSetBattleHideAndTouchTarget) {
  Make();
  // The direction is cut to two bits, 6 AND 3 = 2, and goes to the record as well as to the image
  // word at $1600+2n.
  QvFieldObjFaceSet(s.get(), 2, 6);
  EXPECT_EQ(s->objects[2].facing, 2);
  EXPECT_EQ(Ram(0x7E1604), 2);
  Poke(0x7E1A85, 0x01);
  // Hiding sets bit 7 and keeps the lower bits: 0x05 becomes 0x85.
  Poke(0x7E1004, 0x05);
  QvFieldObjBattleHide(s.get(), 2);
  EXPECT_EQ(s->objects[2].drawState, 2);
  EXPECT_EQ(s->objects[2].scriptOff, 1);
  EXPECT_EQ(Ram(0x7E1A85), 0);
  EXPECT_EQ(Ram(0x7E1004), 0x85);
  EXPECT_EQ(Ram(0x7E1005), QvWramRead8(w, 0x7E1005));
  QvFieldTouchTargetSet(s.get(), 2);
  EXPECT_EQ(s->touchTarget, 2);
  // An index past the last object is ignored and the target stays 2, whereas -1 is accepted and
  // clears it.
  QvFieldTouchTargetSet(s.get(), kCount);
  EXPECT_EQ(s->touchTarget, 2);
  QvFieldTouchTargetSet(s.get(), -1);
  EXPECT_EQ(s->touchTarget, -1);
}

TEST_F(HostObjects, PaletteAssignGivesAPartyObjectItsOwnSlot) {
  Make();
  Poke(0x7E1102, 1);  // class 1: slot 6
  for (uint32_t a = 0x7E0B80; a <= 0x7E0B87; a++) Poke(a, 0x80);
  EXPECT_EQ(QvFieldObjPaletteAssign(s.get(), 1), 1);
  // The slot entry holds twice the object index, so object 1 is stored as 2. The object's own byte
  // at $0F81+2n holds twice the slot, 6 * 2 = 12.
  EXPECT_EQ(Ram(0x7E0B86), 2);
  EXPECT_EQ(Ram(0x7E0F83), 12);
  Poke(0x7E1104, 12);  // no palette for class 12
  EXPECT_EQ(QvFieldObjPaletteAssign(s.get(), 2), 0);
}

}  // namespace
