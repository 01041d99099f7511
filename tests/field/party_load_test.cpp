/*
 * Runs the party-load routines on a fresh WRAM and checks the bytes they leave there together with
 * the object record they fill. Per-object WRAM fields are words indexed by twice the object
 * number, so object 3's word in the $1800 table is at $1806, and a party slot byte holds that
 * doubled number too. The early tests call one routine directly on the fixture's single record.
 * The last group builds a whole field state through the party-load ops and checks that the state,
 * its own WRAM and its records agree. Many bytes start with a marker such as $99, so that an
 * untouched byte can be told from one written with 0.
 */
#include "field/party_load.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "field/field_state.h"
#include "field/field_tick.h"
#include "field/party_follow.h"
#include "field/vm.h"
#include "field/wram.h"
#include "support/party_state.h"
#include "support/temp_files.h"

namespace {

class PartyLoad : public testing::Test {
 protected:
  QvTestNotes notes;
  QvWram* w = nullptr;
  QvFieldObject rec{};

  void SetUp() override {
    QvFieldEngineReset();
    QvVmRoutesDefaults(QvVmRoutesGet());
    QvVmTraceTestReset();
    QvFieldTickTestReset();
    QvFieldFollowTestReset();
    w = QvWramCreate();
    // -1 is the record's mark for no position, the same value a lead load puts back.
    rec.fixX = -1;
    rec.fixY = -1;
  }
  void TearDown() override {
    QvWramFree(w);
    QvTestPartyHooksClear();
    QvFieldEngineReset();
  }
  uint8_t Ram(uint32_t a) const { return QvWramRead8(w, a); }
  uint16_t Ram16(uint32_t a) const { return QvWramRead16(w, a); }
  void Poke(uint32_t a, uint32_t v) { QvWramWrite8(w, a, v); }
  void Poke16(uint32_t a, uint32_t v) { QvWramWrite16(w, a, v); }
  // Sets the entry point: tile X, tile Y, and a byte whose low four bits choose the facing and the
  // place within the tile.
  void Entry(uint8_t x, uint8_t y, uint8_t how) {
    Poke(0x7E0102, x);
    Poke(0x7E0103, y);
    Poke(0x7E0104, how);
  }
};

// ---- The entry point ----

struct EntryCase {
  // Bits 0-1 give the facing. Bit 2 chooses sub-tile X $00 over $80, and bit 3 chooses sub-tile Y
  // $7F over $FF. The upper four bits are ignored, which the $F3 case covers.
  uint8_t how;  // $0104
  uint8_t subX, subY;
  int facing;
};

class EntryPlace : public PartyLoad, public testing::WithParamInterface<EntryCase> {};

TEST_P(EntryPlace, PutsTheObjectOnTheEntryTileWithItsSubTileAndFacing) {
  const EntryCase& c = GetParam();
  Entry(0x21, 0x3E, c.how);
  // A marker outside the facings 0 to 3 shows that the whole byte is replaced, not just its low
  // two bits.
  Poke(0x7E1606, 0xFF);
  QvFieldEntryPlace(w, 3, &rec);
  EXPECT_EQ(Ram(0x7E1806), c.subX);
  EXPECT_EQ(Ram(0x7E1807), 0x21);
  EXPECT_EQ(Ram(0x7E1886), c.subY);
  EXPECT_EQ(Ram(0x7E1887), 0x3E);
  EXPECT_EQ(Ram(0x7E1606), c.facing);
  EXPECT_EQ(rec.facing, c.facing);
}

// Example: $0A is binary 1010, so the facing is 2, bit 2 is clear for X $80 and bit 3 is set for Y
// $7F. The object then stands at X $2180, Y $3E7F.
INSTANTIATE_TEST_SUITE_P(Bits, EntryPlace,
                         testing::Values(EntryCase{0x00, 0x80, 0xFF, 0}, EntryCase{0x05, 0x00, 0xFF, 1},
                                         EntryCase{0x0A, 0x80, 0x7F, 2}, EntryCase{0x0F, 0x00, 0x7F, 3},
                                         EntryCase{0xF3, 0x80, 0xFF, 3}));

// ---- The lead ----

TEST_F(PartyLoad, TheLeadSetUpTakesPieceSlotOneAndTheEntryPoint) {
  Entry(4, 9, 0x01);
  // These words start with other contents so that their high bytes are tested as well: $1234 has
  // to become exactly 8 or 0, and $55 above the lead's offset has to go.
  Poke(0x7E0B8A, 0x55);
  Poke16(0x7E0D0A, 0x1234);
  Poke16(0x7E170A, 0x1234);
  Poke(0x7E100A, 0x85);
  rec.fixX = 0x0480;
  rec.placed = 1;
  QvFieldLeadSetup(w, 5, &rec);
  EXPECT_EQ(Ram(0x7E0B89), 0x0A);
  EXPECT_EQ(Ram(0x7E0B8A), 0x00);
  EXPECT_EQ(Ram16(0x7E0D0A), 8);
  EXPECT_EQ(Ram16(0x7E170A), 0);
  EXPECT_EQ(Ram(0x7E100A), 0x81);  // the stop bit stays, period 1
  EXPECT_EQ(Ram16(0x7E180A), 0x0480);
  EXPECT_EQ(Ram16(0x7E188A), 0x09FF);
  EXPECT_EQ(rec.facing, 1);
  EXPECT_EQ(rec.fixX, 0x0480);  // the set-up keeps the record's position
  EXPECT_EQ(rec.placed, 1);
}

// The load differs from the set-up in what it does to the record. WRAM gets the entry point, X
// $0480 and Y $09FF, while the record, which starts with that same position, has to lose it and
// keep just the new facing.
TEST_F(PartyLoad, TheLeadLoadForgetsTheRecordsPosition) {
  Entry(4, 9, 0x02);
  // The stop bit is clear here, so $07 becomes $01 and not $81.
  Poke(0x7E100A, 0x07);
  rec.fixX = 0x0480;
  rec.fixY = 0x09FF;
  rec.placed = 1;
  rec.pixelX = 72;
  rec.pixelY = 159;
  QvFieldLeadLoad(w, 5, &rec);
  EXPECT_EQ(Ram(0x7E100A), 0x01);
  EXPECT_EQ(Ram16(0x7E180A), 0x0480);
  EXPECT_EQ(rec.fixX, -1);
  EXPECT_EQ(rec.fixY, -1);
  EXPECT_EQ(rec.placed, 0);
  EXPECT_EQ(rec.pixelX, 0);
  EXPECT_EQ(rec.pixelY, 0);
  EXPECT_EQ(rec.facing, 2);
}

// ---- Followers ----

struct SetupCase {
  int slot;
  uint8_t uploadMark;  // $0178 before
  // Slot 1 writes the word $0006 here. Slot 2 writes its word one byte later, at $0B8B, so $7777
  // reads $0677 afterwards: the low byte stays and the high byte takes the 6.
  uint16_t slotWord;   // at $0B8A
  uint8_t b8c;         // $0B8C after (slot 2's word reaches it)
  uint16_t d00, x1700;
};

class FollowerSetup : public PartyLoad, public testing::WithParamInterface<SetupCase> {};

TEST_P(FollowerSetup, WritesTheSlotsPieceWordAndTimers) {
  const SetupCase& c = GetParam();
  // The set-up reads the follower's slot from the record's modeInit; it is not an argument.
  rec.modeInit = c.slot;
  // A nonzero mark becomes 2 and clears $1607, the second byte of object 3's facing word. A zero
  // mark leaves both as they were.
  Poke(0x7E0178, c.uploadMark);
  Poke16(0x7E0B8A, 0x7777);
  Poke(0x7E0B8C, 0x77);
  Poke(0x7E1607, 9);
  Poke(0x7E1006, 0x80);
  QvFieldFollowerSetup(w, 3, &rec);
  EXPECT_EQ(Ram(0x7E0178), c.uploadMark ? 2 : 0);
  EXPECT_EQ(Ram(0x7E1607), c.uploadMark ? 0 : 9);
  EXPECT_EQ(Ram16(0x7E0B8A), c.slotWord);
  EXPECT_EQ(Ram(0x7E0B8C), c.b8c);
  EXPECT_EQ(Ram16(0x7E0D06), c.d00);
  EXPECT_EQ(Ram16(0x7E1706), c.x1700);
  EXPECT_EQ(Ram(0x7E1006), 0x81);
}

// Slots 1 and 2 run with the mark clear and set, to show that it has no effect on the piece word
// or the timers. Slot 128 gets neither of those, yet its period at $1006 is still set to 1.
INSTANTIATE_TEST_SUITE_P(Slots, FollowerSetup,
                         testing::Values(SetupCase{1, 0, 0x0006, 0x77, 32, 32}, SetupCase{1, 5, 0x0006, 0x77, 32, 32},
                                         SetupCase{2, 0, 0x0677, 0x00, 40, 64},
                                         SetupCase{2, 1, 0x0677, 0x00, 40, 64},
                                         // Not a follower's slot: its slot bytes stay.
                                         SetupCase{128, 0, 0x7777, 0x77, 0, 0}));

TEST_F(PartyLoad, AFollowerStandsOnTheLeadWithItsFacingAndTheRingCleared) {
  Poke(0x7E0197, 0x04);  // the lead is object 2
  // Positions count sixteenths of a pixel: $0588 is 1416, and 1416 / 16 = 88.5. The record's whole
  // pixel is therefore 88 ($58), while the trace prints 88.50.
  Poke16(0x7E1804, 0x0588);
  Poke16(0x7E1884, 0x06F8);
  // WRAM takes the lead's facing byte whole, $42, but the record gets the plain facing, 2.
  Poke(0x7E1604, 0x42);
  for (uint32_t a : {0x7E01ABu, 0x7E01ACu, 0x7E01ADu}) Poke(a, 0x5A);
  Poke16(0x7E1906, 0x1234);
  rec.modeInit = 1;
  QvTestEnv on("QV_FOLDBG", "");
  QvFieldFollowerLoad(w, 3, &rec);
  for (uint32_t a : {0x7E01ABu, 0x7E01ACu, 0x7E01ADu}) EXPECT_EQ(Ram(a), 0) << std::hex << a;
  EXPECT_EQ(Ram16(0x7E1806), 0x0588);
  EXPECT_EQ(Ram16(0x7E1886), 0x06F8);
  EXPECT_EQ(Ram16(0x7E1906), 0);
  EXPECT_EQ(Ram(0x7E1606), 0x42);
  EXPECT_EQ(rec.facing, 2);
  EXPECT_EQ(rec.fixX, 0x0588);
  EXPECT_EQ(rec.fixY, 0x06F8);
  EXPECT_EQ(rec.pixelX, 0x58);
  EXPECT_EQ(rec.pixelY, 0x6F);
  EXPECT_EQ(rec.placed, 1);
  EXPECT_EQ(Ram16(0x7E0B8A), 0x0006);  // the set-up ran first
  EXPECT_EQ(notes.Count("[folload] obj3 <- lead $1804: pos=(88.50,111.50) fac=42 (ring cleared)\n"), 1)
      << notes.text;
}

TEST_F(PartyLoad, WithoutALeadAFollowerArrivesAtTheEntryPoint) {
  // Bit 7 in the lead's slot byte means there is no lead, so the entry point is used. $0E gives
  // facing 2, X $0700 and Y $097F. $097F is 2431, and 2431 / 16 = 151.94, which is in pixel 151
  // ($97).
  Poke(0x7E0197, 0x80);
  Entry(7, 9, 0x0E);
  rec.modeInit = 2;
  QvFieldFollowerLoad(w, 3, &rec);
  EXPECT_EQ(notes.text.find("[folload]"), std::string::npos);  // the trace is off
  EXPECT_EQ(Ram16(0x7E1806), 0x0700);
  EXPECT_EQ(Ram16(0x7E1886), 0x097F);
  EXPECT_EQ(Ram(0x7E1606), 2);
  EXPECT_EQ(rec.fixX, 0x0700);
  EXPECT_EQ(rec.fixY, 0x097F);
  EXPECT_EQ(rec.pixelX, 0x70);
  EXPECT_EQ(rec.pixelY, 0x97);
  EXPECT_EQ(rec.placed, 1);
  QvTestEnv on("QV_FOLDBG", "1");  // looked up at each load
  QvFieldFollowerLoad(w, 3, &rec);
  EXPECT_EQ(notes.Count("[folload] obj3 no-leader arm: arrival (112.00,151.94) fac=2 (ring cleared)\n"), 1)
      << notes.text;
}

// ---- Party objects and members ----

struct ObjSetupCase {
  int slot;
  // With 0, neither comparison in the check loop can match, as it starts at $0197, so all six slot
  // bytes have to keep their $99.
  uint32_t slotByte;  // $0197 + 2 x slot, 0 none
};

class PartyObjSetup : public PartyLoad, public testing::WithParamInterface<ObjSetupCase> {};

TEST_P(PartyObjSetup, ClearsTheCollisionGateAndTakesItsSlot) {
  const ObjSetupCase& c = GetParam();
  for (uint32_t a = 0x7E0197; a <= 0x7E019C; a++) Poke(a, 0x99);
  // Object 5 has offset $0A. $1C8A is the low byte of its word, and $1A8B and $1B0B are second
  // bytes of theirs; those two start as $80 and $00 and both have to end as 1.
  Poke(0x7E1C8A, 0x03);
  Poke(0x7E1A8B, 0x80);
  Poke(0x7E1B0B, 0x00);
  rec.modeInit = c.slot;
  rec.gateOn = 1;
  rec.probeOn = 1;
  QvFieldPartyObjSetup(w, 5, &rec);
  EXPECT_EQ(Ram(0x7E1C8A), 0);
  EXPECT_EQ(Ram(0x7E1A8B), 1);
  EXPECT_EQ(Ram(0x7E1B0B), 1);
  EXPECT_EQ(rec.gateOn, 0);
  EXPECT_EQ(rec.probeOn, 0);
  EXPECT_EQ(rec.solid, 1);
  // The slot is written as a word, the offset $0A and then 0, and the words of the other slots
  // stay.
  for (uint32_t a = 0x7E0197; a <= 0x7E019C; a++) {
    const uint8_t want = a == c.slotByte ? 0x0A : a == c.slotByte + 1 ? 0x00 : 0x99;
    EXPECT_EQ(Ram(a), want) << std::hex << a;
  }
}

INSTANTIATE_TEST_SUITE_P(Slots, PartyObjSetup,
                         testing::Values(ObjSetupCase{0, 0x7E0197}, ObjSetupCase{1, 0x7E0199},
                                         ObjSetupCase{2, 0x7E019B}, ObjSetupCase{3, 0}, ObjSetupCase{128, 0},
                                         ObjSetupCase{-1, 0}));

// Binding writes two tables: the member into the object's byte at $1101, and the object's offset
// into the member's byte at $018D. The first is written even for 7, 200 and -1 (as $FF). The
// second needs the limit, because further on come the party slots: $018D + 10 is $0197, the
// lead's.
TEST_F(PartyLoad, AMemberIsBoundBothWaysOnlyWhenItIsZeroToSix) {
  for (int member : {0, 3, 6, 7, 200, -1}) {
    for (uint32_t a = 0x7E018D; a <= 0x7E0196; a++) Poke(a, 0x99);
    QvFieldPartyMemberBind(w, 4, member);
    EXPECT_EQ(Ram(0x7E1109), uint8_t(member)) << member;
    for (int k = 0; k <= 9; k++)
      EXPECT_EQ(Ram(0x7E018D + uint32_t(k)), k == member && member <= 6 ? 0x08 : 0x99) << member << " " << k;
  }
  // The last pass used member -1, so $018E still holds $99. Neither an object number past 63 nor a
  // null WRAM may change it.
  QvFieldPartyMemberBind(w, 64, 1);
  QvFieldPartyMemberBind(nullptr, 1, 1);
  EXPECT_EQ(Ram(0x7E018E), 0x99);
}

// An op without a fixed member gives -1, even when its number lies between two that have one, as
// $58 does between $57 and $5C.
TEST(PartyOpMember, NamesTheMemberOfEachFixedLoad) {
  const std::vector<std::pair<int, int>> cases{{0x57, 0}, {0x5C, 1}, {0x62, 2}, {0x6A, 3}, {0x68, 4}, {0x6C, 5},
                                               {0x6D, 6}, {0x80, -1}, {0x00, -1}, {0x58, -1}, {0x1FF, -1}};
  for (const auto& [op, member] : cases) EXPECT_EQ(QvFieldPartyOpMember(op), member) << op;
}

TEST_F(PartyLoad, BadObjectsAndNullArgumentsWriteNothing) {
  Entry(1, 2, 3);
  // Without a lead, a follower load that ran anyway would take the entry point and mark the record
  // placed. That makes placed 0 and fixX -1 below a real test of the refusal.
  Poke(0x7E0197, 0x80);
  for (int n : {-1, 64, 500}) {
    QvFieldEntryPlace(w, n, &rec);
    QvFieldLeadSetup(w, n, &rec);
    QvFieldLeadLoad(w, n, &rec);
    QvFieldFollowerSetup(w, n, &rec);
    QvFieldFollowerLoad(w, n, &rec);
    QvFieldPartyObjSetup(w, n, &rec);
  }
  QvFieldFollowerLoad(w, 1, nullptr);
  QvFieldFollowerLoad(nullptr, 1, &rec);
  EXPECT_EQ(rec.placed, 0);
  EXPECT_EQ(rec.fixX, -1);
  EXPECT_EQ(Ram(0x7E0B89), 0);
  // The hooks get no state here; returning at all is the whole check.
  QvFieldLeadSetupHook(nullptr, nullptr, 0, 1);
  QvFieldFollowerLoadHook(nullptr, nullptr, 0);
}

// ---- Through the party-load ops ----

class PartyLoadOps : public PartyLoad {};

TEST_F(PartyLoadOps, TheCreationPutsTheFollowersOnTheLead) {
  // The string lays out the objects in order: the lead is object 0 and the followers of slots 1
  // and 2 are objects 1 and 2.
  auto p = QvTestPartyMake("L12");
  ASSERT_TRUE(p->s);
  QvFieldState* s = p->s.get();
  EXPECT_EQ(s->leadIndex, 0);
  EXPECT_EQ(s->mode[1], 1);
  EXPECT_EQ(s->mode[2], 2);
  QvWram* pw = s->wram;
  EXPECT_EQ(QvWramRead16(pw, 0x7E1800), 0x0580);  // the lead's op $8B
  for (int n : {1, 2}) {
    const uint32_t o2 = 2 * uint32_t(n);
    EXPECT_EQ(s->objects[n].placed, 1) << n;
    EXPECT_EQ(s->objects[n].fixX, 0x0580) << n;
    EXPECT_EQ(s->objects[n].fixY, 0x06FF) << n;
    EXPECT_EQ(s->posX[n], s->posX[0]) << n;
    EXPECT_EQ(s->posY[n], s->posY[0]) << n;
    EXPECT_EQ(QvWramRead16(pw, 0x7E1800 + o2), 0x0580) << n;
    EXPECT_EQ(QvWramRead8(pw, 0x7E018D + uint32_t(n)), o2) << n;  // member n is object n
    EXPECT_EQ(QvWramRead8(pw, 0x7E1101 + o2), n) << n;
  }
  EXPECT_EQ(QvWramRead8(pw, 0x7E0197), 0x00);
  EXPECT_EQ(QvWramRead8(pw, 0x7E0199), 0x02);
  EXPECT_EQ(QvWramRead8(pw, 0x7E019B), 0x04);
  EXPECT_EQ(QvWramRead16(pw, 0x7E0B8A), 0x0402);  // slot 1's word, then slot 2's over its high byte
  EXPECT_EQ(QvWramRead16(pw, 0x7E0D02), 32);
  EXPECT_EQ(QvWramRead16(pw, 0x7E0D04), 40);
  EXPECT_EQ(QvWramRead16(pw, 0x7E0D00), 8);
  EXPECT_EQ(QvWramRead8(pw, 0x7E0B89), 0x00);
  EXPECT_EQ(QvWramRead8(pw, 0x7E01AB), 0);
  EXPECT_EQ(notes.text.find("NOT PORTED: the lead"), std::string::npos);
  EXPECT_EQ(notes.text.find("NOT PORTED: followers"), std::string::npos);
}

TEST_F(PartyLoadOps, WithoutALeadTheFollowersStartAtTheEntryPoint) {
  QvTestPartyOptions o;
  // No lead is in the string, so the followers are objects 0 and 1. $07 gives facing 3 and, by bit
  // 2, X $0300, which is 768 / 16 = 48 pixels. Bit 3 is clear, so Y is $04FF.
  o.entry[0] = 3;
  o.entry[1] = 4;
  o.entry[2] = 0x07;
  auto p = QvTestPartyMake("12", o);
  ASSERT_TRUE(p->s);
  QvFieldState* s = p->s.get();
  for (int n : {0, 1}) {
    EXPECT_EQ(s->objects[n].placed, 1) << n;
    EXPECT_EQ(s->objects[n].fixX, 0x0300) << n;
    EXPECT_EQ(s->objects[n].fixY, 0x04FF) << n;
    EXPECT_EQ(s->objects[n].facing, 3) << n;
    EXPECT_DOUBLE_EQ(s->posX[n], 48.0) << n;
  }
}

TEST_F(PartyLoadOps, TheHooksCheckTheObjectAgainstTheState) {
  auto p = QvTestPartyMake("L12");
  ASSERT_TRUE(p->s);
  QvFieldState* s = p->s.get();
  // A follower load clears $01AB, so the 9 surviving shows that object 3 of this three-object
  // state and object -1 were turned away.
  QvWramWrite8(s->wram, 0x7E01AB, 9);
  QvFieldFollowerLoadHook(nullptr, s, 3);
  QvFieldFollowerLoadHook(nullptr, s, -1);
  QvFieldLeadSetupHook(nullptr, s, 3, 0);
  EXPECT_EQ(QvWramRead8(s->wram, 0x7E01AB), 9);
  s->objects[0].placed = 1;
  QvFieldLeadSetupHook(nullptr, s, 0, 0);  // the run phase's set-up keeps the record
  EXPECT_EQ(s->objects[0].placed, 1);
  QvFieldLeadSetupHook(nullptr, s, 0, 1);  // the init phase's load forgets it
  EXPECT_EQ(s->objects[0].placed, 0);
  EXPECT_EQ(s->objects[0].fixX, -1);
}

}  // namespace
