/*
 * Runs the script ops for items, gold, healing and party changes on short scripts and checks the
 * memory bytes, the instruction pointer, and whether the object goes on or yields its frame. Make
 * builds a state over the fixture's WRAM with the ops in one object. In the run phase they wait
 * for QvVmStep, so bytes poked after Make are their input; in the init phase they run inside Make,
 * so input has to be poked before it. The party is held twice, as a member list at $2980 and as
 * object offsets at $0197, $0199 and $019B. The leave and drop tests check both, along with the
 * mode bytes and their copies in the state.
 */
#include "field/party_ops.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "field/field_state.h"
#include "field/party_routines.h"
#include "field/vm.h"
#include "field/wram.h"
#include "support/object_hooks.h"
#include "support/synthetic_rom.h"
#include "support/temp_files.h"

namespace {

using Bytes = std::vector<std::pair<uint32_t, uint8_t>>;
// Bit 7 marks a list or slot byte as empty or unavailable. $80 is the plain empty value, while $81
// is member 1 with the mark.
constexpr uint8_t E = 0x80;

class PartyOps : public testing::Test {
 protected:
  QvTestNotes notes;
  QvWram* w = nullptr;
  QvTestState s;
  int32_t at = 0;  // code offset of the ops under test

  void SetUp() override {
    QvFieldEngineReset();
    QvVmRoutesDefaults(QvVmRoutesGet());
    QvVmTraceTestReset();
    QvTestQuietCreation();
    QvFieldEngineHooks& h = QvFieldEngineGet()->hooks;
    // Set after the engine reset and before a test calls Make, because in the init phase the ops
    // already run while the state is created.
    h.partyRun = QvFieldPartyOpRun;
    h.partyInit = QvFieldPartyOpInit;
    w = QvWramCreate();
    std::memset(QvWramBytes(w), 0, kQvWramSize);
  }
  void TearDown() override {
    // The state was built over w, so it is released before w is.
    s.reset();
    QvWramFree(w);
    // One test sets a ROM; unsetting it after every test keeps the next from starting with it.
    QvFieldRomSet(nullptr, 0);
    QvFieldEngineReset();
  }
  // Object `runner` of `count` runs ops as its main loop (run) or in its
  // init phase.
  void Make(const std::vector<uint8_t>& ops, bool run, int count = 1, int runner = 0) {
    s = QvTestStateOver(w, QvTestObjectScript(count, runner, ops, run, &at));
    ASSERT_TRUE(s);
  }
  uint8_t Ram(uint32_t a) const { return QvWramRead8(w, a); }
  uint16_t Ram16(uint32_t a) const { return QvWramRead16(w, a); }
  void Poke(uint32_t a, uint32_t v) { QvWramWrite8(w, a, v); }
  void Pokes(const Bytes& b) {
    for (const auto& [a, v] : b) Poke(a, v);
  }
  // Writes the whole nine-byte list, three party places and then six of the reserve. What v does
  // not cover becomes empty, so {0, 1, 2} means a full party and an empty reserve.
  void Slots(const std::vector<uint8_t>& v) {
    for (uint32_t i = 0; i < 9; ++i) Poke(0x7E2980 + i, i < v.size() ? v[i] : E);
  }
  // Pointers kept in WRAM and printed by the trace are code offsets plus the size of the state's
  // table.
  uint32_t Ptr(int32_t offset) const { return uint32_t(offset) + s->tableSize; }
};

// ---- One op in the run phase ----

struct OpCase {
  const char* what;
  std::vector<uint8_t> ops;
  Bytes before;
  int step;      // kQvVmGoOn or kQvVmYield
  // A skip counts from the skip byte's own place, not from the end of the op. C9 has it at offset
  // 2, so a skip of 5 leads to 2 + 5 = 7; CC has it at offset 3, so 4 leads to 7 as well.
  int32_t next;  // the ip after it, from the op
  Bytes after;
};

// L(n) is the word at $7F0200 + 2n, so L(3) is at $7F0206. C7 takes its item from the low byte
// alone, and the $99 above it must not matter.
class PartyOpRun : public PartyOps, public testing::WithParamInterface<OpCase> {};

TEST_P(PartyOpRun, LeavesTheBytesTheIpAndTheFrame) {
  const OpCase& c = GetParam();
  Make(c.ops, true);
  // Poked after Make, so the creation has already run and cannot change the input.
  Pokes(c.before);
  EXPECT_EQ(QvVmStep(s.get(), 0), c.step) << c.what;
  EXPECT_EQ(s->vm[0].ip, at + c.next) << c.what;
  // The pointer at $01C7 is the one just after the operands, even for an op that skips: an absent
  // item sends C9 to at + 7, but this still reads at + 3.
  EXPECT_EQ(Ram16(0x7E01C7), Ptr(at + int32_t(c.ops.size()))) << c.what;
  for (const auto& [a, v] : c.after) EXPECT_EQ(Ram(a), v) << c.what << std::hex << " at $" << a;
}

// Gold is a three-byte number at $2C53, low byte first. Against a price of $03E8 (1000), 999 is
// short; a high byte of 1 is 65536, enough even for $FFFF. The cap is $98967F, or 9999999: 9999919
// + 96 would be 10000015 and is held there. CE with 9999 against 10000 takes nothing and goes on
// without a skip. Removing the last of an item clears its number along with its count.
INSTANTIATE_TEST_SUITE_P(
    Items, PartyOpRun,
    testing::Values(
        OpCase{"CA adds one", {0xCA, 0x20}, {}, kQvVmGoOn, 2, {{0x7E2400, 0x20}, {0x7E2500, 1}, {0x7EAEF7, 0x20}}},
        OpCase{"C7 adds the item in L(b1)",
               {0xC7, 0x03},
               {{0x7F0206, 0x31}, {0x7F0207, 0x99}},
               kQvVmGoOn,
               2,
               {{0x7E2400, 0x31}, {0x7E2500, 1}, {0x7EAEF7, 0x31}, {0x7EAEF8, 0}}},
        OpCase{"CB removes one", {0xCB, 0x20}, {{0x7E2400, 0x20}, {0x7E2500, 2}}, kQvVmGoOn, 2, {{0x7E2500, 1}}},
        OpCase{"CB removes the last",
               {0xCB, 0x20},
               {{0x7E2400, 0x20}, {0x7E2500, 1}},
               kQvVmGoOn,
               2,
               {{0x7E2400, 0}, {0x7E2500, 0}}},
        OpCase{"C9 held goes on",
               {0xC9, 0x20, 0x05},
               {{0x7E2410, 0x20}, {0x7E2510, 1}, {0x7E01D9, 0xAA}},
               kQvVmGoOn,
               3,
               {{0x7E01D9, 0xAA}}},
        OpCase{"C9 absent skips",
               {0xC9, 0x20, 0x05},
               {{0x7E01D9, 0xAA}, {0x7E01DA, 0xBB}},
               kQvVmGoOn,
               7,
               {{0x7E01D9, 5}, {0x7E01DA, 0}}},
        OpCase{"CC enough goes on", {0xCC, 0xE8, 0x03, 0x04}, {{0x7E2C53, 0xE8}, {0x7E2C54, 0x03}}, kQvVmGoOn, 4, {}},
        OpCase{"CC short skips",
               {0xCC, 0xE8, 0x03, 0x04},
               {{0x7E2C53, 0xE7}, {0x7E2C54, 0x03}},
               kQvVmGoOn,
               7,
               {{0x7E01D9, 4}, {0x7E01DA, 0}}},
        OpCase{"CC high byte is enough", {0xCC, 0xFF, 0xFF, 0x04}, {{0x7E2C55, 1}}, kQvVmGoOn, 4, {}},
        OpCase{"CD adds", {0xCD, 0x10, 0x27}, {}, kQvVmGoOn, 3, {{0x7E2C53, 0x10}, {0x7E2C54, 0x27}, {0x7E2C55, 0}}},
        OpCase{"CD caps",
               {0xCD, 0x60, 0x00},
               {{0x7E2C53, 0x2F}, {0x7E2C54, 0x96}, {0x7E2C55, 0x98}},
               kQvVmGoOn,
               3,
               {{0x7E2C53, 0x7F}, {0x7E2C54, 0x96}, {0x7E2C55, 0x98}}},
        OpCase{"CE short leaves the gold",
               {0xCE, 0x10, 0x27},
               {{0x7E2C53, 0x0F}, {0x7E2C54, 0x27}},
               kQvVmGoOn,
               3,
               {{0x7E2C53, 0x0F}, {0x7E2C54, 0x27}}},
        OpCase{"CE spends",
               {0xCE, 0x10, 0x27},
               {{0x7E2C53, 0x11}, {0x7E2C54, 0x27}},
               kQvVmGoOn,
               3,
               {{0x7E2C53, 0x01}, {0x7E2C54, 0x00}, {0x7EAEF9, 0x01}}}));

// CF searches the reserve past empty places, here $2983, to find member 4 at $2986. D2 clears
// $2857 on both outcomes. D5 works on member 1's record, $50 bytes after member 0's: item $10 goes
// in, its count drops from 2 to 1, the replaced $05 goes to the next inventory place, and the word
// at $2653 ends equal to the one at $2655, 40 + 256 = 296. D7 finds its item at place 2, hence
// $04C7, and writes one byte of L(4), leaving the $55 above it.
INSTANTIATE_TEST_SUITE_P(
    Party, PartyOpRun,
    testing::Values(
        OpCase{"CF in the reserve goes on",
               {0xCF, 0x04, 0x05},
               {{0x7E2980, 0}, {0x7E2981, 1}, {0x7E2982, 2}, {0x7E2983, E}, {0x7E2986, 4}, {0x7E2988, E}},
               kQvVmGoOn,
               3,
               {{0x7E04C1, 0}, {0x7E04C0, 4}}},
        OpCase{"CF absent skips",
               {0xCF, 0x04, 0x05},
               {{0x7E2983, E}, {0x7E2984, E}, {0x7E2985, E}, {0x7E2986, E}, {0x7E2987, E}, {0x7E2988, E}},
               kQvVmGoOn,
               7,
               {{0x7E04C1, 255}, {0x7E01D9, 5}, {0x7E01DA, 0}}},
        OpCase{"D0 adds to the reserve and yields",
               {0xD0, 0x04},
               {{0x7E2980, 0}, {0x7E2981, 1}, {0x7E2982, 2}, {0x7E2983, E}, {0x7E2984, E}},
               kQvVmYield,
               2,
               {{0x7E2983, 4}, {0x7E2984, E}, {0x7E04C1, 4}}},
        OpCase{"D1 marks unavailable and yields",
               {0xD1, 0x01},
               {{0x7E2980, 0}, {0x7E2981, 1}, {0x7E2982, 2}},
               kQvVmYield,
               2,
               {{0x7E2981, 0x81}, {0x7E04C1, 0x81}}},
        OpCase{"D2 in the party goes on and refreshes",
               {0xD2, 0x02, 0x05},
               {{0x7E2980, 0}, {0x7E2981, 1}, {0x7E2982, 2}, {0x7E2857, 0x80}, {0x7E01D9, 0xAA}},
               kQvVmGoOn,
               3,
               {{0x7E2857, 0}, {0x7E01D9, 0xAA}}},
        OpCase{"D2 in the reserve skips and refreshes",
               {0xD2, 0x04, 0x05},
               {{0x7E2980, 0}, {0x7E2981, 1}, {0x7E2982, 2}, {0x7E2983, 4}, {0x7E2857, 0x80}},
               kQvVmGoOn,
               7,
               {{0x7E2857, 0}, {0x7E01D9, 5}, {0x7E01DA, 0}}},
        OpCase{"D5 equips and yields",
               {0xD5, 0x01, 0x10},
               {{0x7E2400, 0x10}, {0x7E2500, 2}, {0x7E2650, 0x05}, {0x7E2655, 40}, {0x7E2656, 1}},
               kQvVmYield,
               3,
               {{0x7E2650, 0x10},
                {0x7E2500, 1},
                {0x7E2401, 0x05},
                {0x7E2501, 1},
                {0x7E2653, 40},
                {0x7E2654, 1},
                {0x7E04C1, 40},
                {0x7E04C2, 1}}},
        OpCase{"D7 counts into L(b2)",
               {0xD7, 0x03, 0x04},
               {{0x7E2402, 0x03}, {0x7E2502, 7}, {0x7F0209, 0x55}},
               kQvVmGoOn,
               3,
               {{0x7F0208, 7}, {0x7F0209, 0x55}, {0x7E01D9, 7}, {0x7E04C7, 2}, {0x7E04C9, 3}, {0x7E04C1, 7}}},
        OpCase{"D7 none held",
               {0xD7, 0x03, 0x04},
               {{0x7F0208, 0x66}, {0x7E01D9, 0xAA}},
               kQvVmGoOn,
               3,
               {{0x7F0208, 0}, {0x7E01D9, 0}}},
        OpCase{"F9 heals HP and yields",
               {0xF9},
               {{0x7E2605, 50}, {0x7E2603, 1}, {0x7E2607, 1}, {0x7E2609, 9}},
               kQvVmYield,
               1,
               {{0x7E2603, 50}, {0x7E2607, 1}, {0x7E04C9, 0xF2}}},
        OpCase{"FA heals MP and yields",
               {0xFA},
               {{0x7E2605, 50}, {0x7E2603, 1}, {0x7E2607, 1}, {0x7E2609, 9}},
               kQvVmYield,
               1,
               {{0x7E2603, 1}, {0x7E2607, 9}, {0x7E04C9, 0xF4}}},
        OpCase{"F8 heals both and yields",
               {0xF8},
               {{0x7E2605, 50}, {0x7E2603, 1}, {0x7E2607, 1}, {0x7E2609, 9}, {0x7E285C, 0x42}},
               kQvVmYield,
               1,
               {{0x7E2603, 50}, {0x7E2607, 9}, {0x7E04C9, 48}, {0x7E04C0, 0x42}}}));

// These ops have no operands, so the next pointer is at + 1. The byte at $04C9 is twice the op
// code cut to eight bits: 2 x $F9 = $1F2, which leaves $F2.
TEST_F(PartyOps, TheHealsTakeTheNextPointerAsFirstArgument) {
  for (uint8_t op : {0xF9, 0xFA}) {
    Make({op}, true);
    ASSERT_EQ(QvVmStep(s.get(), 0), kQvVmYield);
    EXPECT_EQ(Ram(0x7E04C0), Ptr(at + 1) & 0xFF) << int(op);
    EXPECT_EQ(Ram(0x7E04C9), (2 * op) & 0xFF) << int(op);
  }
}

// Unlike the heals, D7 passes its own address, not the one after it.
TEST_F(PartyOps, ItemCountTakesTheOpPointerAsFirstArgument) {
  Make({0xD7, 0x03, 0x04}, true);
  QvVmStep(s.get(), 0);
  EXPECT_EQ(Ram(0x7E04C0), Ptr(at) & 0xFF);
}

// ---- Joining ----

class PartyJoin : public PartyOps {
 protected:
  void SetUp() override {
    PartyOps::SetUp();
    Make({0xD3, 0x03}, true, 4);
    // Member 3 waits in the reserve while party place 2 is open, and both follower slots for
    // objects are free. The two tables are filled separately: the member takes place 2 in the
    // list, but its object takes slot 1.
    Slots({0, 1, E, 3});
    Poke(0x7E0197, 0);
    Poke(0x7E0199, E);
    Poke(0x7E019B, E);
    // Member 3 is object 3, offset 6.
    Poke(0x7E018D + 3, 6);
    // A marker: a join writes the object's offset here, and the value stays when the member has no
    // object.
    Poke(0x7E01DB, 0xEE);
  }
};

TEST_F(PartyJoin, TheMembersObjectFillsPartySlotOne) {
  EXPECT_EQ(QvVmStep(s.get(), 0), kQvVmYield);
  EXPECT_EQ(s->vm[0].ip, at + 2);
  EXPECT_EQ(Ram(0x7E2982), 3);
  // The reserve entry is not emptied but marked with bit 7: 3 becomes $83.
  EXPECT_EQ(Ram(0x7E2983), 0x83);
  EXPECT_EQ(Ram(0x7E04C1), 3);
  EXPECT_EQ(Ram(0x7E01D9), 3);
  EXPECT_EQ(Ram(0x7E01DA), 0);
  EXPECT_EQ(Ram(0x7E0178), 1);
  EXPECT_EQ(Ram(0x7E01DB), 6);
  EXPECT_EQ(Ram(0x7E0199), 6);
  EXPECT_EQ(Ram(0x7E019B), E);
}

TEST_F(PartyJoin, ATakenSlotOneLeavesSlotTwo) {
  // With offset 2 in slot 1, the object's 6 has to go to the next slot and must not replace it.
  Poke(0x7E0199, 2);
  QvVmStep(s.get(), 0);
  EXPECT_EQ(Ram(0x7E0199), 2);
  EXPECT_EQ(Ram(0x7E019B), 6);
}

TEST_F(PartyJoin, AMemberWithoutAnObjectFillsNoSlot) {
  // Bit 7 marks the member as having no object. The list still changes, so a member can join
  // without one being there.
  Poke(0x7E018D + 3, 0x86);
  QvVmStep(s.get(), 0);
  EXPECT_EQ(Ram(0x7E2982), 3);
  EXPECT_EQ(Ram(0x7E01DB), 0xEE);
  EXPECT_EQ(Ram(0x7E0199), E);
  EXPECT_EQ(Ram(0x7E019B), E);
}

// ---- Leaving and dropping: objects 0-2 in party slots 0-2, members 1, 3, 5 ----

class PartySlotObjects : public PartyOps {
 protected:
  void Build(const std::vector<uint8_t>& ops) {
    // Object 3 runs the op, so the three objects in the party slots can change without the runner
    // being one of them.
    Make(ops, true, 4, 3);
    Slots({1, 3, 5, 2});
    const uint8_t members[3] = {1, 3, 5};
    for (int k = 0; k < 3; ++k) {
      Poke(0x7E0197 + 2 * uint32_t(k), 2 * uint32_t(k));
      Poke(0x7E1100 + 2 * uint32_t(k), uint32_t(k));
      Poke(0x7E1101 + 2 * uint32_t(k), members[k]);
      // 77 is no mode that these ops write, so a copy that still reads 77 was not touched.
      s->mode[k] = 77;
      s->objects[k].modeInit = 77;
    }
    // Fills three 32-byte palettes with their own index, so a byte's value tells where it came
    // from: 0-31 is slot 0's, 32-63 slot 1's and 64-95 slot 2's.
    for (uint32_t k = 0; k < 96; ++k) Poke(0x7E21A0 + k, k);
  }
  std::vector<uint8_t> Offsets() const { return {Ram(0x7E0197), Ram(0x7E0199), Ram(0x7E019B)}; }
  // Listed by object, not by slot. After the lead leaves, {3, 0, 1} means that object 0 is out of
  // the party, object 1 leads and object 2 is in slot 1.
  std::vector<uint8_t> Modes() const { return {Ram(0x7E1100), Ram(0x7E1102), Ram(0x7E1104)}; }
  // The record's copies follow every mode byte the op changed, and only those.
  void ExpectModeCopies(const std::vector<uint8_t>& before) const {
    for (int k = 0; k < 3; ++k) {
      // Example: slot 1 leaving turns the modes 0, 1, 2 into 0, 3, 1. Object 0's copies have to
      // keep 77, while those of objects 1 and 2 have to read 3 and 1.
      const int want = Modes()[size_t(k)] == before[size_t(k)] ? 77 : Modes()[size_t(k)];
      EXPECT_EQ(s->mode[k], want) << k;
      EXPECT_EQ(s->objects[k].modeInit, want) << k;
    }
  }
};

struct LeaveCase {
  const char* what;
  uint8_t member;
  std::vector<uint8_t> offsetsBefore, offsetsAfter, modesAfter;
  int step;
  uint8_t arg2;    // $04C9: 0 after a move-up, else the last offset compared
  // $80 when the member was in one of the three party places, 255 when it was not, even if it is
  // in the reserve as member 2 is.
  uint8_t result;  // $04C1 of the leave
};

class PartyLeave : public PartySlotObjects, public testing::WithParamInterface<LeaveCase> {};

TEST_P(PartyLeave, MovesTheSlotObjectsAndGoesOnByTheLastComparison) {
  const LeaveCase& c = GetParam();
  Build({0xD4, c.member});
  for (uint32_t k = 0; k < 3; ++k) Poke(0x7E0197 + 2 * k, c.offsetsBefore[k]);
  // Taken before the step, because ExpectModeCopies needs the old modes to tell which ones
  // changed.
  const std::vector<uint8_t> modes = Modes();
  EXPECT_EQ(QvVmStep(s.get(), 3), c.step) << c.what;
  EXPECT_EQ(s->vm[3].ip, at + 2);
  EXPECT_EQ(Offsets(), c.offsetsAfter) << c.what;
  EXPECT_EQ(Modes(), c.modesAfter) << c.what;
  EXPECT_EQ(Ram(0x7E04C9), c.arg2) << c.what;
  EXPECT_EQ(Ram(0x7E04C1), c.result) << c.what;
  EXPECT_EQ(Ram(0x7E01D9), c.member);
  ExpectModeCopies(modes);
}

// The object goes on when the last comparison sets the carry, that is, when the slot's member is
// not below the op's. Member 4 meets 5 last and goes on; member 6 is above 5 and yields. In the
// case with only slot 2 filled nothing is compared, so the carry stays clear; with a lead of
// member 1 against 0 it was already set. An object pulled up into an empty slot 1 keeps mode 2.
// When slot 2 leaves, its offset stays under the mark: 4 becomes $84.
INSTANTIATE_TEST_SUITE_P(
    Cases, PartyLeave,
    testing::Values(
        LeaveCase{"the lead leaves", 1, {0, 2, 4}, {2, 4, E}, {3, 0, 1}, kQvVmGoOn, 0, E},
        LeaveCase{"slot 1 leaves", 3, {0, 2, 4}, {0, 4, E}, {0, 3, 1}, kQvVmGoOn, 0, E},
        LeaveCase{"slot 2 leaves", 5, {0, 2, 4}, {0, 2, 0x84}, {0, 1, 3}, kQvVmGoOn, 4, E},
        LeaveCase{"below every member: carry set", 0, {0, 2, 4}, {0, 2, 4}, {0, 1, 2}, kQvVmGoOn, 4, 255},
        LeaveCase{"between members: the last compared is larger", 4, {0, 2, 4}, {0, 2, 4}, {0, 1, 2}, kQvVmGoOn, 4,
                  255},
        LeaveCase{"above every member ends the frame", 6, {0, 2, 4}, {0, 2, 4}, {0, 1, 2}, kQvVmYield, 4, 255},
        LeaveCase{"no slot 2: slot 1 is the last compared", 2, {0, 2, E}, {0, 2, E}, {0, 1, 2}, kQvVmGoOn, 2, 255},
        // An empty slot 1 pulls slot 2 up without a comparison there.
        LeaveCase{"empty slot 1", 4, {E, E, 4}, {E, 4, E}, {0, 1, 2}, kQvVmYield, 0, 255},
        LeaveCase{"empty slot 1 after a smaller lead", 0, {0, E, 4}, {0, 4, E}, {0, 1, 2}, kQvVmGoOn, 0, 255}));

// Slot 1's palette has to reach slot 0 before slot 2's overwrites it; the other order would leave
// bytes from 64 up in both. Slot 2 keeps its old bytes. In the list, {1, 3, 5, 2} closes up to 3,
// 5, the vacated place keeps 5 with the mark ($85), and member 1 goes in ahead of member 2.
TEST_F(PartySlotObjects, TheLeadLeavingMovesBothFollowerPalettesUp) {
  Build({0xD4, 0x01});
  QvVmStep(s.get(), 3);
  // Bytes 26-31 of each active slot's palette are the leave's refresh.
  for (uint32_t k = 0; k < 26; ++k) {
    EXPECT_EQ(Ram(0x7E21A0 + k), 32 + k) << k;
    EXPECT_EQ(Ram(0x7E21C0 + k), 64 + k) << k;
    EXPECT_EQ(Ram(0x7E21E0 + k), 64 + k) << k;
  }
  for (uint32_t k = 26; k < 32; ++k) EXPECT_EQ(Ram(0x7E21E0 + k), 64 + k) << k;  // slot 2 is empty now
  // The leave itself: the member goes to the head of the reserve.
  for (uint32_t k = 0; k < 5; ++k) EXPECT_EQ(Ram(0x7E2980 + k), (std::vector<uint8_t>{3, 5, 0x85, 1, 2})[k]) << k;
}

TEST_F(PartySlotObjects, Slot1LeavingMovesOnlyTheSlot2Palette) {
  Build({0xD4, 0x03});
  QvVmStep(s.get(), 3);
  for (uint32_t k = 0; k < 26; ++k) {
    EXPECT_EQ(Ram(0x7E21A0 + k), k) << k;
    EXPECT_EQ(Ram(0x7E21C0 + k), 64 + k) << k;
  }
}

TEST_F(PartySlotObjects, Slot2LeavingMovesNoPalette) {
  Build({0xD4, 0x05});
  QvVmStep(s.get(), 3);
  for (uint32_t k = 0; k < 96; ++k) {
    // The leave's refresh covers bytes 26-31 of a palette, so they say nothing about a move.
    if (k % 32 >= 26) continue;
    EXPECT_EQ(Ram(0x7E21A0 + k), k) << k;
  }
}

struct DropCase {
  const char* what;
  uint8_t member;
  std::vector<uint8_t> offsetsBefore, offsetsAfter, modesAfter, slotsAfter;
  int step;
};

class PartyDrop : public PartySlotObjects, public testing::WithParamInterface<DropCase> {};

// Unlike a leave, a drop closes no gap: the other objects keep their slots and modes, and the
// member is blanked in the list without being put in the reserve.
TEST_P(PartyDrop, TakesTheObjectOutOfItsSlotOnly) {
  const DropCase& c = GetParam();
  Build({0xD6, c.member});
  for (uint32_t k = 0; k < 3; ++k) Poke(0x7E0197 + 2 * k, c.offsetsBefore[k]);
  const std::vector<uint8_t> modes = Modes();
  EXPECT_EQ(QvVmStep(s.get(), 3), c.step) << c.what;
  EXPECT_EQ(s->vm[3].ip, at + 2);
  EXPECT_EQ(Offsets(), c.offsetsAfter) << c.what;
  EXPECT_EQ(Modes(), c.modesAfter) << c.what;
  EXPECT_EQ((std::vector<uint8_t>{Ram(0x7E2980), Ram(0x7E2981), Ram(0x7E2982)}), c.slotsAfter) << c.what;
  EXPECT_EQ(Ram(0x7E01D9), c.member);
  ExpectModeCopies(modes);
  // All 96 bytes are compared, 26-31 included, because a drop neither moves the palettes nor
  // refreshes them.
  for (uint32_t k = 0; k < 96; ++k) ASSERT_EQ(Ram(0x7E21A0 + k), k);
}

// The last filled slot decides here too. Dropping member 1 with slot 2 empty ends on slot 1's
// member 3, which is not below 1, so the object goes on. Dropping member 3 with the lead alone in
// a slot compares 1 with 3 and yields. No object matched in that case, so the list keeps its 3: a
// place is blanked only along with its slot object.
INSTANTIATE_TEST_SUITE_P(
    Cases, PartyDrop,
    testing::Values(DropCase{"slot 1", 3, {0, 2, 4}, {0, E, 4}, {0, 3, 2}, {1, E, 5}, kQvVmGoOn},
                    DropCase{"slot 2", 5, {0, 2, 4}, {0, 2, E}, {0, 1, 3}, {1, 3, E}, kQvVmGoOn},
                    DropCase{"the lead", 1, {0, 2, 4}, {E, 2, 4}, {3, 1, 2}, {E, 3, 5}, kQvVmGoOn},
                    DropCase{"nobody, above every member", 6, {0, 2, 4}, {0, 2, 4}, {0, 1, 2}, {1, 3, 5}, kQvVmYield},
                    DropCase{"the last valid slot decides", 1, {0, 2, E}, {E, 2, E}, {3, 1, 2}, {E, 3, 5}, kQvVmGoOn},
                    DropCase{"a smaller last member", 3, {0, E, E}, {0, E, E}, {0, 1, 2}, {1, 3, 5}, kQvVmYield},
                    DropCase{"no valid slot", 3, {E, E, E}, {E, E, E}, {0, 1, 2}, {1, 3, 5}, kQvVmYield}));

// ---- The init phase ----

TEST_F(PartyOps, TheInitPhaseRunsTheOpsAndTheirSkipsAndGoesOnPastTheirYields) {
  // Has to come before Make, which already runs these ops.
  Slots({0, 1, 2});
  // Gold 0: the gold test skips the item add after it (its skip byte 3).
  Make({0xCA, 0x20, 0xD0, 0x04, 0xF9, 0xCC, 0xE8, 0x03, 0x03, 0xCA, 0x21, 0xCA, 0x22}, false);
  EXPECT_EQ(Ram(0x7E2400), 0x20);
  // The skip byte is at offset 8, and 8 + 3 = 11 is the op that adds $22. Item $21 is therefore
  // passed over and $22 takes the second place.
  EXPECT_EQ(Ram(0x7E2401), 0x22);
  EXPECT_EQ(Ram(0x7E2402), 0);
  EXPECT_EQ(Ram(0x7E2983), 4);
  EXPECT_EQ(Ram(0x7E01D9), 3);
  EXPECT_EQ(Ram16(0x7E01C7), Ptr(at + 13));
  // The init ran on to its $00: the object then sits on the halt after it.
  EXPECT_EQ(s->vm[0].ip, at + 14);
}

TEST_F(PartyOps, TheCreationEndsWithTheFinishKind) {
  // The ROM and the finish hook have to be in place before Make, since the creation they serve
  // runs inside it.
  QvTestRom rom = QvTestRomMake();
  QvFieldRomSet(rom.data(), int32_t(rom.size()));
  QvFieldEngineGet()->hooks.partyFinish = QvVmPortPartyFinish;
  Poke(0x7E04C1, 0xEE);
  Make({0xCA, 0x20}, false);
  EXPECT_EQ(Ram(0x7E04C1), 22);
  EXPECT_EQ(Ram(0x7E04C0), QvFieldEngineGet()->lastInitOpAt & 0xFF);
  EXPECT_EQ(Ram(0x7E04C9), QvVmFuncStart(s.get(), 0, 1) & 0xFF);
}

// ---- Bad input ----

TEST_F(PartyOps, AnOpCutByTheEndOfTheCodeChangesNothing) {
  Make({0xB2}, true);
  const int32_t last = s->codeLen - 1;
  // CD needs two operand bytes, but here it is the last byte of the code. The step has to end the
  // object, with ip -1, before the op can add anything.
  s->code[last] = 0xCD;
  s->vm[0].ip = last;
  EXPECT_EQ(QvVmStep(s.get(), 0), kQvVmYield);
  EXPECT_EQ(s->vm[0].ip, -1);
  EXPECT_EQ(Ram16(0x7E2C53), 0);
  // Called directly, its operands past the end read 0: no gold is added.
  EXPECT_EQ(QvFieldPartyOpRun(nullptr, s.get(), 0, last, 3), kQvVmGoOn);
  EXPECT_EQ(Ram16(0x7E2C53), 0);
  EXPECT_EQ(Ram(0x7E2C55), 0);
}

TEST_F(PartyOps, ASkipPastTheCodeEndsTheObjectQuietly) {
  Make({0xC9, 0x20, 0xFF}, true);
  s->code[at + 3 + 1] = 0;  // nothing to step into either
  // The skip byte is at at + 2, so the target is at + 257. The op itself does not check it: ip
  // takes the value and the step says go on. If the target is past the code, the next step ends
  // the object.
  const int32_t target = at + 2 + 255;
  EXPECT_EQ(QvVmStep(s.get(), 0), kQvVmGoOn);
  EXPECT_EQ(s->vm[0].ip, target);
  if (target >= s->codeLen) {
    EXPECT_EQ(QvVmStep(s.get(), 0), kQvVmYield);
    EXPECT_EQ(s->vm[0].ip, -1);
  }
}

TEST_F(PartyOps, SlotObjectsBeyondTheLocationsObjectsTouchNoRecord) {
  Make({0xD4, 0x02}, true);
  Poke(0x7E0197, 0x7E);  // object 63 of a one-object location
  Poke(0x7E0199, E);
  Poke(0x7E019B, E);
  // The slot byte holds the doubled number, $7E / 2 = 63, and the member byte is found with the
  // same offset. It equals the op's member 2, so this object does match and leave.
  Poke(0x7E1101 + 0x7E, 2);
  s->mode[63] = 77;
  s->objects[63].modeInit = 77;
  EXPECT_EQ(QvVmStep(s.get(), 0), kQvVmGoOn);
  // The mode byte in WRAM is written from the offset alone, but the copies in the state are made
  // only for objects that the location has.
  EXPECT_EQ(Ram(0x7E1100 + 0x7E), 3);
  EXPECT_EQ(s->mode[63], 77);
  EXPECT_EQ(s->objects[63].modeInit, 77);
}

TEST_F(PartyOps, AMemberWithoutARecordEquipsNothing) {
  Make({0xD5, 0x09, 0x10}, true);
  Poke(0x7E2400, 0x10);
  Poke(0x7E2500, 2);
  // Taken after the pokes. It spans $2400 to $2BFF, which holds the inventory, the member records
  // and the party list, so a write to any of them would show. The op still passes its operands and
  // yields.
  const std::vector<uint8_t> before(QvWramBytes(w) + 0x2400, QvWramBytes(w) + 0x2C00);
  EXPECT_EQ(QvVmStep(s.get(), 0), kQvVmYield);
  EXPECT_EQ(s->vm[0].ip, at + 3);
  EXPECT_EQ(std::vector<uint8_t>(QvWramBytes(w) + 0x2400, QvWramBytes(w) + 0x2C00), before);
}

TEST_F(PartyOps, OtherOpsAndObjectsAreLeftToTheInterpreter) {
  Make({0xC8, 0x01, 0xCA, 0x20}, true, 2);
  // A refused op must not write the next pointer, so this value has to survive the call.
  int32_t next = 12345;
  EXPECT_EQ(QvFieldPartyOpRun(nullptr, s.get(), 0, at, 2), kQvVmUnrouted);
  EXPECT_EQ(QvFieldPartyOpInit(nullptr, s.get(), 0, at, 2, &next), 0);
  EXPECT_EQ(next, 12345);
  // at + 2 holds CA, an op that is handled, so these refusals come from the other arguments:
  // object 2 of two, object -1, a negative offset and no state. The last call runs the same op for
  // object 0 to prove it.
  EXPECT_EQ(QvFieldPartyOpRun(nullptr, s.get(), 2, at + 2, 2), kQvVmUnrouted);
  EXPECT_EQ(QvFieldPartyOpRun(nullptr, s.get(), -1, at + 2, 2), kQvVmUnrouted);
  EXPECT_EQ(QvFieldPartyOpRun(nullptr, s.get(), 0, -1, 2), kQvVmUnrouted);
  EXPECT_EQ(QvFieldPartyOpRun(nullptr, nullptr, 0, at + 2, 2), kQvVmUnrouted);
  EXPECT_EQ(Ram(0x7E2400), 0);
  EXPECT_EQ(QvFieldPartyOpRun(nullptr, s.get(), 0, at + 2, 2), kQvVmGoOn);
  EXPECT_EQ(Ram(0x7E2400), 0x20);
}

TEST_F(PartyOps, TheSlotTraceNamesEachDistinctPartyOpOnce) {
  QvTestEnv env("QV_SLOTTRACE", "1");
  QvVmTraceTestReset();
  Make({0xD4, 0x01, 0xCA, 0x20}, true, 4, 3);
  // With every slot empty nothing is compared, so the carry stays clear and the trace reads
  // carry=0.
  for (uint32_t k = 0; k < 3; ++k) Poke(0x7E0197 + 2 * k, E);
  testing::internal::CaptureStdout();
  QvVmStep(s.get(), 3);
  // The first step left ip at at + 2. Setting it back runs D4 a second time, and the third step
  // then reaches the CA.
  s->vm[3].ip = at;
  QvVmStep(s.get(), 3);  // the same op, operand and pointers: said once
  QvVmStep(s.get(), 3);  // the item ops are not party ops
  const std::string out = testing::internal::GetCapturedStdout();
  char want[80];
  snprintf(want, sizeof want, "gateop: op=D4 arg=01 ip %04X->%04X carry=0\n", Ptr(at), Ptr(at + 2));
  EXPECT_EQ(out, want);
}

}  // namespace
