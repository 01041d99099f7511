/*
 * Tests the host's party commands: reading and setting member slots, running an object's init
 * again, sending followers to the regroup return, resetting the placement bytes and switching the
 * ATB mode bit. The party is found through slot bytes in the work-RAM image that hold twice an
 * object index, with 0x80 for an empty slot, and the commands turn these into objects whose VM
 * slot, record and movement arrays they rewrite. The tests therefore poke slot bytes first, run
 * the command and then check both the state and the image. Bytes that name no object must be
 * skipped without a write.
 */
#include "field/host_party.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "field/field_state.h"
#include "field/vm.h"
#include "field/wram.h"
#include "support/host_snapshot.h"
#include "support/object_hooks.h"
#include "support/synthetic_script.h"
#include "support/temp_files.h"

namespace {

constexpr int kCount = 4;

class HostParty : public testing::Test {
 public:
  void SetUp() override {
    QvFieldEngineReset();
    QvVmRoutesDefaults(QvVmRoutesGet());
    QvVmTraceTestReset();
  }
  // kCount objects; function 0 of each: the ops given (object 2) or a
  // return, then a halt.
  void Make(const std::vector<uint8_t>& init2 = {0x00}) {
    QvTestScript sc(kCount);
    for (int k = 0; k < kCount; k++) {
      sc.Func(k, 0);
      // Object 2's ops are variable because the reinit test has to see function 0 run again; the
      // other objects just return.
      const int32_t at = QvTestAppend(sc, k == 2 ? init2 : std::vector<uint8_t>{0x00});
      if (k == 2) init2At = at;
      // The halt is added on its own here, so the returned offset is already that of the $B2.
      halt[k] = sc.Ops({0xB2});
    }
    s = QvTestStateMake(sc);
    ASSERT_TRUE(s);
    w = s->wram;
  }
  uint8_t Ram(uint32_t a) const { return QvWramRead8(w, a); }
  void Poke(uint32_t a, uint8_t v) { QvWramWrite8(w, a, v); }

  QvTestNotes notes;
  QvTestState s;
  QvWram* w = nullptr;
  int32_t halt[kCount] = {};
  int32_t init2At = 0;
};

TEST_F(HostParty, ObjectCommandsOutsideTheObjectsWriteNothing) {
  Make();
  const std::vector<std::pair<const char*, std::function<void(QvFieldState*, int)>>> calls = {
      {"PartySlotSet", [](QvFieldState* st, int n) { QvFieldPartySlotSet(st, n, 1, 3); }},
      {"ObjReinit", [](QvFieldState* st, int n) { QvFieldObjReinit(st, n); }},
  };
  for (const auto& [name, call] : calls) {
    for (int n : QvTestBadObjects(kCount)) {
      const QvTestStateSnapshot before(s.get());
      call(s.get(), n);
      EXPECT_TRUE(before.Same(s.get())) << name << " object " << n;
    }
    call(nullptr, 0);
  }
  // Starting at 0 shows that the outputs are really set to -1 when there is no state to read.
  int32_t a = 0, b = 0, c = 0;
  QvFieldPartySlots(nullptr, &a, &b, &c);
  EXPECT_EQ(a, -1);
  EXPECT_EQ(b, -1);
  EXPECT_EQ(c, -1);
  EXPECT_EQ(QvFieldPartyReinit(nullptr), 0);
  QvFieldPartyResume(nullptr);
  QvFieldPartyPlaceReset(nullptr, 1, 2, 3, 4);
  QvFieldAtbModeSet(nullptr, 1);
}

// A state without a work-RAM image: no slots, and no command writes.
TEST_F(HostParty, WithoutAnImageNothingIsReadOrWritten) {
  Make();
  QvWram* const image = s->wram;
  s->wram = nullptr;
  int32_t a = 0, b = 0, c = 0;
  QvFieldPartySlots(s.get(), &a, &b, &c);
  EXPECT_EQ(a, -1);
  EXPECT_EQ(b, -1);
  EXPECT_EQ(c, -1);
  // Taken while the image is detached, so the comparison is with exactly the state the commands
  // are given.
  const QvTestStateSnapshot before(s.get());
  QvFieldPartySlotSet(s.get(), 2, 1, 3);
  QvFieldObjReinit(s.get(), 2);
  EXPECT_EQ(QvFieldPartyReinit(s.get()), 0);
  QvFieldPartyResume(s.get());
  QvFieldPartyPlaceReset(s.get(), 1, 2, 3, 4);
  QvFieldAtbModeSet(s.get(), 1);
  EXPECT_TRUE(before.Same(s.get()));
  s->wram = image;
}

TEST_F(HostParty, SlotBytesNamingNoObjectAreSkipped) {
  Make();
  // Reinit: empty, odd, past the count, in range.
  Poke(0x7E018D, 0x80);
  Poke(0x7E018E, 0x03);
  // Slot bytes are twice the index: 2 * 4 = 8 would be object 4, one past the last. In the same
  // way 0x7E below would be object 63.
  Poke(0x7E018F, 2 * kCount);
  Poke(0x7E0191, 0x7E);
  for (uint32_t a : {0x7E0190u, 0x7E0192u, 0x7E0193u}) Poke(a, 0xFF);
  const QvTestStateSnapshot before(s.get());
  EXPECT_EQ(QvFieldPartyReinit(s.get()), 0);
  EXPECT_TRUE(before.Same(s.get()));
  // Place reset: slot 0 past the count, slot 1 odd, slot 2 object 3.
  Poke(0x7E0197, 2 * kCount);
  Poke(0x7E0199, 0x03);
  Poke(0x7E019B, 0x06);
  // A known filler, so that a placement for the bad slots 0 and 1 would show. Only object 3's pair
  // at $0C06 may change, and as a follower it gets the last argument, 0x22, in both bytes.
  for (uint32_t a = 0x7E0C00; a < 0x7E0C0C; a++) Poke(a, 0x77);
  QvFieldPartyPlaceReset(s.get(), 1, 5, 0x11, 0x22);
  for (uint32_t a = 0x7E0C00; a < 0x7E0C0C; a++)
    EXPECT_EQ(Ram(a), a == 0x7E0C06 || a == 0x7E0C07 ? 0x22 : 0x77) << std::hex << a;
  // Resume: slot 1 names no object, slot 2 empty: none of them.
  Poke(0x7E0199, 2 * kCount);
  Poke(0x7E019B, 0x80);
  QvFieldPartyResume(s.get());
  // The word is 3 when no follower was counted, and the control flags are then set at once.
  EXPECT_EQ(QvWramRead16(w, 0x7F03FE), 3);
  EXPECT_EQ(s->controlFlag, 1);
  EXPECT_EQ(Ram(0x7E011F), 1);
}

TEST_F(HostParty, SlotsAreTheMemberBytes) {
  Make();
  Poke(0x7E2980, 4);
  Poke(0x7E2981, 0x80);
  Poke(0x7E2982, 6);
  int32_t a = 0, b = 0, c = 0;
  QvFieldPartySlots(s.get(), &a, &b, &c);
  EXPECT_EQ(a, 4);
  // An empty slot's 0x80 is handed back as it is, not turned into -1; that value is kept for a
  // missing state or image.
  EXPECT_EQ(b, 0x80);
  EXPECT_EQ(c, 6);
  // Each output may be left out.
  QvFieldPartySlots(s.get(), nullptr, nullptr, nullptr);
}

TEST_F(HostParty, SlotSetStandsTheMemberWhereTheLeadIs) {
  Make();
  const int lead = s->leadIndex;
  ASSERT_NE(lead, 3);
  // The lead stands between pixels on purpose: the member is put on whole pixels, so 100.75
  // becomes 100 and 64.5 becomes 64.
  QvFieldObjPlace(s.get(), lead, 100.75, 64.5);
  s->moveCycles[3] = 5;
  s->moveTask[3] = 1;
  s->slideActive[3] = 1;
  s->objects[3].drawState = 2;
  // The slot number, 2, becomes the member's mode and picks the byte $2980 + 2, which takes the
  // last argument, 5.
  QvFieldPartySlotSet(s.get(), 3, 2, 5);
  EXPECT_EQ(Ram(0x7E2982), 5);
  EXPECT_EQ(s->mode[3], 2);
  EXPECT_EQ(s->objects[3].modeInit, 2);
  // The member's own script is stopped; -1 stands for no script.
  EXPECT_EQ(s->vm[3].ip, -1);
  EXPECT_EQ(s->moveCycles[3], 0);
  EXPECT_EQ(s->moveTask[3], 0);
  EXPECT_EQ(s->slideActive[3], 0);
  EXPECT_EQ(s->objects[3].drawState, 0);
  EXPECT_EQ(s->objects[3].active, 1);
  EXPECT_EQ(s->objects[3].placed, 1);
  EXPECT_EQ(s->posX[3], 100.0);
  EXPECT_EQ(s->posY[3], 64.0);
  // A placed member keeps its place; slots other than 1 and 2 do nothing.
  QvFieldObjPlace(s.get(), lead, 10, 10);
  QvFieldPartySlotSet(s.get(), 3, 1, 6);
  EXPECT_EQ(s->posX[3], 100.0);
  EXPECT_EQ(Ram(0x7E2981), 6);
  for (int slot : {0, 3, -1}) {
    const QvTestStateSnapshot before(s.get());
    QvFieldPartySlotSet(s.get(), 3, slot, 1);
    EXPECT_TRUE(before.Same(s.get())) << "slot " << slot;
  }
}

TEST_F(HostParty, SlotSetWithoutAPlacedLeadOnlyMarksTheMemberPlaced) {
  Make();
  s->objects[s->leadIndex].placed = 0;
  s->objects[3].placed = 0;
  // There is no lead position to copy, so this value must survive, fraction included.
  s->posX[3] = 7.5;
  QvFieldPartySlotSet(s.get(), 3, 1, 2);
  EXPECT_EQ(s->objects[3].placed, 1);
  EXPECT_EQ(s->posX[3], 7.5);
}

TEST_F(HostParty, ReinitRunsFunctionZeroAgainAndResetsTheRecord) {
  // Function 0 of object 2: face up ($0F), then player control ($B0).
  Make({0x0F, 0xB0});
  // The $0F is one byte long, so the init run stopped one past the start, on the $B0.
  ASSERT_EQ(s->vm[2].ip, init2At + 1);
  ASSERT_EQ(s->objects[2].facing, 0);
  s->objects[2].facing = 3;
  QvVmObject& v = s->vm[2];
  // From here on the VM slot and the movement arrays are filled with stale values that the reinit
  // has to replace.
  v.ip = 77;
  v.level = 1;
  v.savedIp[7] = 12;
  v.busy = 1;
  v.callTarget = 3;
  v.callOpAt = 5;
  // The countdown is not cleared by a reinit but loaded from this image byte, which is why 9 is
  // expected afterwards.
  Poke(0x7E1005, 9);
  s->moveCycles[2] = 3;
  s->moveTask[2] = 1;
  s->moveStop[2] = 1;
  s->moveHeading[2] = 40;
  s->followerSnap[2] = 0;
  QvFieldObject& r = s->objects[2];
  // Speed, gate, probe and move mode are the record's lasting settings. The reinit copies them
  // into the working arrays, so 24 must turn up in moveSpeed.
  r.speed = 24;
  r.gateOn = 0;
  r.probeOn = 0;
  r.moveMode = 2;
  r.active = 1;
  r.modeInit = 1;
  QvFieldObjReinit(s.get(), 2);
  EXPECT_EQ(s->objects[2].facing, 0) << "function 0 ran again";
  EXPECT_EQ(v.ip, init2At + 1) << "on the $B0 the init run stopped at";
  EXPECT_EQ(v.level, kQvVmIdleLevel);
  for (int l = 0; l < kQvVmLevels; l++) EXPECT_EQ(v.savedIp[l], 0);
  EXPECT_EQ(v.busy, 0);
  EXPECT_EQ(v.callTarget, -1);
  EXPECT_EQ(v.callOpAt, -1);
  EXPECT_EQ(v.countdown, 9);
  EXPECT_EQ(QvWramRead16(w, 0x7E1184), uint32_t(init2At + 1) + s->tableSize);
  EXPECT_EQ(s->moveCycles[2], 0);
  EXPECT_EQ(s->moveTask[2], 0);
  EXPECT_EQ(s->moveSpeed[2], 24);
  EXPECT_EQ(s->gateFlag[2], 0);
  EXPECT_EQ(s->probeFlag[2], 0);
  EXPECT_EQ(s->arrivalOptions[2], 2);
  EXPECT_EQ(s->moveStop[2], 0);
  EXPECT_EQ(s->moveHeading[2], -1);
  EXPECT_EQ(s->followerSnap[2], 1);
  EXPECT_EQ(s->mode[2], 1);
  EXPECT_EQ(Ram(0x7E1104), 1);
  EXPECT_EQ(Ram(0x7E0199), 4) << "party slot 1 names the object";
}

TEST_F(HostParty, ReinitModeFollowsTheRecordAndModeZeroMakesTheLead) {
  struct Case {
    int32_t removed, active, modeInit, mode;
  };
  // The record is asked in a fixed order: removed gives 128 even if active is set, not active
  // gives 7, and otherwise modeInit is the mode. Only a mode of 0 makes the object the lead and
  // writes its doubled index, 4, to slot 0.
  for (const Case& c : {Case{1, 1, 0, 128}, Case{0, 0, 0, 7}, Case{0, 1, 0, 0}, Case{0, 1, 4, 4}}) {
    Make();
    s->objects[2].removed = c.removed;
    s->objects[2].active = c.active;
    s->objects[2].modeInit = c.modeInit;
    s->leadIndex = 1;
    s->leadFound = 0;
    Poke(0x7E0197, 0x80);
    QvFieldObjReinit(s.get(), 2);
    EXPECT_EQ(s->mode[2], c.mode);
    EXPECT_EQ(Ram(0x7E1104), uint8_t(c.mode));
    const bool lead = c.mode == 0;
    EXPECT_EQ(s->leadIndex, lead ? 2 : 1);
    EXPECT_EQ(s->leadFound, lead ? 1 : 0);
    EXPECT_EQ(Ram(0x7E0197), lead ? 4 : 0x80);
  }
}

TEST_F(HostParty, PartyReinitGoesThroughTheSlotBytesInItsOwnOrder) {
  Make();
  for (int n = 1; n <= 3; n++) {
    s->objects[n].active = 1;
    s->objects[n].modeInit = 0;  // each one re-run becomes the lead
  }
  for (uint32_t a = 0x7E018D; a <= 0x7E0193; a++) Poke(a, 0x80);
  Poke(0x7E018D, 2);  // object 1
  Poke(0x7E0191, 6);  // object 3
  Poke(0x7E0190, 4);  // object 2, re-run after $0191
  // The last object re-run stays the lead. Going by address would end on object 3 at $0191, but
  // $0190 comes after it, so object 2 is the lead at the end.
  EXPECT_EQ(QvFieldPartyReinit(s.get()), 3);
  EXPECT_EQ(s->leadIndex, 2);
}

TEST_F(HostParty, ResumeSendsTheFollowersToTheRegroupReturn) {
  Make();
  // Without a return script the resume does nothing, so the checks below depend on this.
  ASSERT_GE(s->partyResumeAt, 0);
  Poke(0x7E0199, 4);  // object 2
  Poke(0x7E019B, 6);  // object 3
  // The value is expected to be copied into the two bytes after it.
  Poke(0x7E01AB, 0x21);
  QvVmSkipSet(s.get(), 2, 5);
  s->vm[2].pauseCount = 3;
  s->vm[2].requestIssued = 1;
  s->velX[2] = 1.5;
  s->velY[2] = -2;
  s->slideActive[2] = 1;
  s->moveTask[2] = 1;
  s->vm[3].level = 0;  // already running a level-0 script: left alone
  s->vm[3].ip = 90;
  QvFieldPartyResume(s.get());
  // Both followers are counted, which makes the word 1; with none it is 3. Object 3 counts as
  // well, although its script is left alone.
  EXPECT_EQ(QvWramRead16(w, 0x7F03FE), 1);
  QvVmObject& v = s->vm[2];
  EXPECT_EQ(v.ip, s->partyResumeAt);
  EXPECT_EQ(v.level, 0);
  // The main loop's address is kept under the idle level, so the follower can go back to it after
  // the return script.
  EXPECT_EQ(v.savedIp[kQvVmIdleLevel], halt[2]);
  EXPECT_EQ(v.countdown, 0);
  EXPECT_EQ(Ram(0x7E1005), 0);
  EXPECT_EQ(v.pauseCount, 0);
  EXPECT_EQ(v.requestIssued, 0);
  EXPECT_EQ(s->velX[2], 0);
  EXPECT_EQ(s->velY[2], 0);
  EXPECT_EQ(s->slideActive[2], 0);
  EXPECT_EQ(s->moveTask[2], 0);
  EXPECT_EQ(s->vm[3].ip, 90);
  EXPECT_EQ(Ram(0x7E01AC), 0x21);
  EXPECT_EQ(Ram(0x7E01AD), 0x21);
}

TEST_F(HostParty, ResumeCountsUpToTheFirstEmptySlotAndNeedsTheReturnScript) {
  Make();
  Poke(0x7E0199, 0x80);
  Poke(0x7E019B, 6);  // after an empty slot: not counted
  s->controlFlag = 0;
  QvFieldPartyResume(s.get());
  EXPECT_EQ(QvWramRead16(w, 0x7F03FE), 3);
  EXPECT_EQ(s->controlFlag, 1);
  EXPECT_EQ(s->vm[3].ip, halt[3]);
  Make();
  Poke(0x7E0199, 2);
  // With no return script the command stops before its first write; even the follower count stays
  // as it was.
  s->partyResumeAt = -1;
  const QvTestStateSnapshot before(s.get());
  QvFieldPartyResume(s.get());
  EXPECT_TRUE(before.Same(s.get()));
}

TEST_F(HostParty, PlaceResetClearsTheTrailAndSetsThePlacementBytes) {
  Make();
  for (uint32_t a : {0x7E01ABu, 0x7E01ACu, 0x7E01ADu, 0x7F0C00u, 0x7F0C80u, 0x7F0D00u, 0x7F0D80u, 0x7F0C01u})
    Poke(a, 0x55);
  Poke(0x7E0197, 2);
  Poke(0x7E0199, 6);
  Poke(0x7E019B, 0x80);
  Poke(0x7E0C04, 0x77);
  // The first argument is the placement flag. With 0 the trail is still cleared, but the objects'
  // placement pairs are left alone.
  QvFieldPartyPlaceReset(s.get(), 0, 9, 1, 2);
  for (uint32_t a : {0x7E01ABu, 0x7E01ACu, 0x7E01ADu, 0x7F0C00u, 0x7F0C80u, 0x7F0D00u, 0x7F0D80u})
    EXPECT_EQ(Ram(a), 0) << std::hex << a;
  EXPECT_EQ(Ram(0x7F0C01), 0x55) << "only the first trail bytes";
  EXPECT_EQ(Ram(0x7E0C02), 0) << "without the flag nothing is placed";
  // Slot 0 names object 1, which gets 0x11 and 0x22 as its pair; follower object 3 gets 0x22
  // twice. Object 2 is in no slot, so its byte at $0C04 keeps the 0x77.
  QvFieldPartyPlaceReset(s.get(), 1, 0x300, 0x11, 0x22);
  EXPECT_EQ(Ram(0x7E0155), 1) << "a low byte of 0 stores 1";
  EXPECT_EQ(Ram(0x7E0C02), 0x11);
  EXPECT_EQ(Ram(0x7E0C03), 0x22);
  EXPECT_EQ(Ram(0x7E0C06), 0x22);
  EXPECT_EQ(Ram(0x7E0C07), 0x22);
  EXPECT_EQ(Ram(0x7E0C04), 0x77);
  QvFieldPartyPlaceReset(s.get(), 1, 0x1234, 0, 0);
  EXPECT_EQ(Ram(0x7E0155), 0x34);
}

TEST_F(HostParty, AtbModeIsBitSixOf2990) {
  Make();
  // The other bits must survive: 0x81 with bit 6 set is 0xC1, and clearing it gives 0x81 again.
  Poke(0x7E2990, 0x81);
  QvFieldAtbModeSet(s.get(), 1);
  EXPECT_EQ(Ram(0x7E2990), 0xC1);
  QvFieldAtbModeSet(s.get(), 0);
  EXPECT_EQ(Ram(0x7E2990), 0x81);
}

}  // namespace
