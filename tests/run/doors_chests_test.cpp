/*
 * Drives QvRunDoorsChests one step at a time and checks how it consumes the door and chest
 * requests of the lead-step image. A test sets bit 0x10 or 0x02 of $0117 in that image, puts a
 * tile into the field map, steps, and then reads back work RAM, the door list and the recorded
 * sound calls. The requests live in one memory image and the results in another, so walk and
 * rig.state->wram must not be mixed up. The closing tests call the mailbox command and the door
 * list's print and reopen functions directly.
 */
#include "run/doors_chests.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "field/field_state.h"
#include "field/map_doors.h"
#include "field/pad_word.h"
#include "field/wram.h"
#include "field/door_list.h"
#include "run/field_sound_slots.h"
#include "support/temp_files.h"
#include "support/text_box_rig.h"

namespace {

struct SoundCall {
  uint32_t address;
  std::string name;
};

// Stands in for the sound slot. The user pointer must be the fixture's calls vector, and the name
// is copied into a std::string, so a recorded call does not depend on the caller's buffer.
static int32_t Record(void* user, QvWram*, uint32_t idAddress, const char* name) {
  static_cast<std::vector<SoundCall>*>(user)->push_back({idAddress, name});
  return 1;
}

class DoorsChests : public testing::Test {
 protected:
  void SetUp() override {
    QvTestTextBoxReset();
    const QvRunFieldSoundHooks hooks{&calls, Record};
    QvRunFieldSoundHooksSet(&hooks);
    walk = QvFieldLeadStepImageMake();
    ASSERT_NE(walk, nullptr);
    // 0xFFFF marks a free word, so each test starts with an empty list of 16 words. With other
    // contents the door count and the traced list would include words that no test put there.
    for (uint32_t k = 0; k < 16; k++) QvWramWrite16(rig.state->wram, kQvFieldDoorListAt + 2 * k, 0xFFFF);
  }
  void TearDown() override { QvTestTextBoxReset(); }
  // The walk reached the door trigger at (column, row).
  void DoorFlag(uint8_t column, uint8_t row) {
    // Only bit 0x10 is added, so a chest request can stand beside the door request in the same
    // byte.
    QvWramWrite8(walk, 0x7E0117, QvWramRead8(walk, 0x7E0117) | 0x10);
    QvWramWrite8(walk, 0x7E015B, column);
    QvWramWrite8(walk, 0x7E015C, row);
  }
  void Step() { QvRunDoorsChests(rig.run.get(), &rig.loop); }

  QvTestTextBoxRig rig;
  QvWram* walk = nullptr;
  std::vector<SoundCall> calls;
};

// One map tile and the outcome expected from it. A kind of 0 or more is the value the step writes
// to $0160; -1 means that the tile is no door.
struct DoorCase {
  const char* name;
  uint8_t tile;
  int32_t kind;  // $0160, -1 not opened
};

// GoogleTest finds this function by argument-dependent lookup and prints the case's name instead
// of the struct's bytes.
void PrintTo(const DoorCase& c, std::ostream* os) { *os << c.name; }

class DoorTiles : public DoorsChests, public testing::WithParamInterface<DoorCase> {};

TEST_P(DoorTiles, AFlaggedDoorIsListedOpenedAndSounded) {
  // A map position packs the row into the high byte and the column into the low byte: 5 * 256 + 7
  // = 0x0507.
  const uint16_t p = 5 * 256 + 7;
  rig.Poke(QvFieldTileAddr(p), GetParam().tile);
  // A marker outside the expected kinds 0 to 2, so that an untouched $0160 can be told from a
  // written one.
  rig.Poke(0x7E0160, 0x77);
  DoorFlag(7, 5);
  Step();
  uint16_t list[16];
  // The position is listed and the request bit is taken for the NoDoor case too. The tile decides
  // only about the opening and the sound.
  ASSERT_EQ(QvFieldDoorList(rig.state->wram, list), 1);
  EXPECT_EQ(list[0], p);
  EXPECT_EQ(QvWramRead8(walk, 0x7E0117) & 0x10, 0);
  if (GetParam().kind < 0) {
    EXPECT_EQ(rig.Ram(0x7E0160), 0x77);
    EXPECT_EQ(rig.Ram(0x7E015F), 0);
    EXPECT_TRUE(calls.empty());
    return;
  }
  EXPECT_EQ(rig.Ram(0x7E0160), GetParam().kind);
  EXPECT_EQ(rig.Ram(0x7E015F), 0x10);
  // The trigger's cell, around which the picture takes the opened tiles.
  EXPECT_EQ(rig.Ram(0x7E015B), 7);
  EXPECT_EQ(rig.Ram(0x7E015C), 5);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].address, 0x7E01FCu);
  EXPECT_EQ(calls[0].name, "door");
}

INSTANTIATE_TEST_SUITE_P(Cases, DoorTiles,
                         testing::Values(DoorCase{"Tile230", 230, 0}, DoorCase{"Tile236", 236, 1},
                                         DoorCase{"Tile238", 238, 1}, DoorCase{"Tile250", 250, 2},
                                         DoorCase{"Tile252", 252, 2}, DoorCase{"NoDoor", 0, -1}),
                         [](const testing::TestParamInfo<DoorCase>& info) { return std::string(info.param.name); });

TEST_F(DoorsChests, TheDoorTracesShowTheTileTheListAndTheOpening) {
  QvTestEnv list("QV_DOORLIST", "1");
  QvTestEnv trig("QV_TRIGDBG", "1");
  QvTestNotes notes;
  // This word is already in the list, so the new tile must go behind it: the trace shows 0102 and
  // then 0507.
  QvWramWrite16(rig.state->wram, kQvFieldDoorListAt, 0x0102);
  rig.Poke(QvFieldTileAddr(0x0507), 230);
  rig.run->frame = 7;
  DoorFlag(7, 5);
  testing::internal::CaptureStdout();
  Step();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("doorlist: f7 C0/28C0 tile 0507 list 0102 0507\n"), std::string::npos) << out;
  EXPECT_EQ(notes.Count("[door] tile(7,5) opened=1\n"), 1);
}

TEST_F(DoorsChests, TheChestTraceShowsTheTileAndTheResult) {
  QvTestEnv env("QV_CHESTDBG", "1");
  QvTestNotes notes;
  // The request comes from the lead-step image, but the chest's column and row come from $015D and
  // $015E in the rig's memory.
  QvWramWrite8(walk, 0x7E0117, 0x02);
  rig.Poke(0x7E015D, 3);
  rig.Poke(0x7E015E, 2);
  // Tile 224 at column 3, row 2 (position 0x0203) is a closed chest; opening it adds one and gives
  // 225.
  rig.Poke(QvFieldTileAddr(2 * 256 + 3), 224);
  Step();
  EXPECT_EQ(rig.Ram(QvFieldTileAddr(2 * 256 + 3)), 225);
  EXPECT_EQ(rig.Ram(0x7E015F), 0x02);
  EXPECT_EQ(notes.Count("chest: tile(3,2) bumped=1\n"), 1);
}

TEST_F(DoorsChests, AChestTileOpensWithItsSound) {
  QvWramWrite8(walk, 0x7E0117, 0x02);
  rig.Poke(0x7E015D, 3);
  rig.Poke(0x7E015E, 2);
  // A second closed chest tile, which opens in the same way to 255.
  rig.Poke(QvFieldTileAddr(2 * 256 + 3), 254);
  Step();
  EXPECT_EQ(rig.Ram(QvFieldTileAddr(2 * 256 + 3)), 255);
  EXPECT_EQ(rig.Ram(0x7E015F), 0x02);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].address, 0x7E01FBu);
  EXPECT_EQ(calls[0].name, "chest");
  EXPECT_EQ(QvWramRead8(walk, 0x7E0117) & 0x02, 0);
}

TEST_F(DoorsChests, AChestOnAnotherTileSoundsButLeavesTheFlagByte) {
  QvWramWrite8(walk, 0x7E0117, 0x02);
  // No chest tile or position is set up here. The effect still sounds once, but $015F stays 0
  // because nothing was opened.
  Step();
  EXPECT_EQ(rig.Ram(0x7E015F), 0);
  EXPECT_EQ(calls.size(), 1u);
}

// One condition that must hold the step back. The apply member is a plain function pointer, so the
// lambdas in the case list can capture nothing and change only the rig they are given.
struct GateCase {
  const char* name;
  void (*apply)(QvTestTextBoxRig&);
};

void PrintTo(const GateCase& c, std::ostream* os) { *os << c.name; }

class DoorsGated : public DoorsChests, public testing::WithParamInterface<GateCase> {};

TEST_P(DoorsGated, NothingIsTakenWhileAGateForbids) {
  rig.Poke(QvFieldTileAddr(5 * 256 + 7), 230);
  DoorFlag(7, 5);
  // Both requests are pending, 0x10 | 0x02 = 0x12, so the final check shows that neither was
  // consumed while the gate was closed.
  QvWramWrite8(walk, 0x7E0117, QvWramRead8(walk, 0x7E0117) | 0x02);
  // The gate is applied last so that it overrides the set-up. Negative0117 writes $0117 in the
  // rig's memory, not in the lead-step image, so the two request bits can still be compared
  // afterwards.
  GetParam().apply(rig);
  Step();
  EXPECT_TRUE(calls.empty()) << GetParam().name;
  EXPECT_EQ(QvWramRead8(walk, 0x7E0117) & 0x12, 0x12) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DoorsGated,
    testing::Values(GateCase{"FieldInput", [](QvTestTextBoxRig& r) { r.run->lead.fieldInputAllowed = 0; }},
                    GateCase{"Battle", [](QvTestTextBoxRig& r) { r.loop.battle = 1; }},
                    GateCase{"Overworld", [](QvTestTextBoxRig& r) { r.run->overworld = 1; }},
                    GateCase{"Menu", [](QvTestTextBoxRig& r) { r.run->menu.state = 2; }},
                    GateCase{"Frozen", [](QvTestTextBoxRig& r) { r.loop.inputFrozen = 1; }},
                    GateCase{"SpecialRequest", [](QvTestTextBoxRig& r) { r.state->specialPending = 1; }},
                    GateCase{"NoScene", [](QvTestTextBoxRig& r) { r.run->drawScene = nullptr; }},
                    GateCase{"Negative0117", [](QvTestTextBoxRig& r) { r.Poke(0x7E0117, 0x80); }}),
    [](const testing::TestParamInfo<GateCase>& info) { return std::string(info.param.name); });

// Without a slot of its own the effect goes through the sound mailbox:
// command $19 with the door's or chest's effect and the lead's pan.
TEST_F(DoorsChests, AnEmptySoundSlotPostsThroughTheMailbox) {
  QvRunFieldSoundHooksSet(nullptr);
  QvWram* w = rig.state->wram;
  // Different numbers in the two bytes show that the address argument picks the effect: 0x2A from
  // $01FC first, then 0x2B from $01FB, both arriving in $1E01.
  QvWramWrite8(w, 0x7E01FC, 0x2A);
  QvWramWrite8(w, 0x7E01FB, 0x2B);
  QvWramWrite8(w, 0x7E0197, 4);
  QvWramWrite8(w, 0x7E0A04, 0x40);
  QvTestNotes notes;
  EXPECT_EQ(QvSoundFieldCmd19(w, 0x7E01FC, "door"), 0);  // no sound side here
  EXPECT_EQ(QvWramRead8(w, 0x7E1E01), 0x2A);
  EXPECT_EQ(QvWramRead8(w, 0x7E1E02), 0x40);
  EXPECT_EQ(QvSoundFieldCmd19(w, 0x7E01FB, "chest"), 0);
  EXPECT_EQ(QvWramRead8(w, 0x7E1E01), 0x2B);
  EXPECT_EQ(notes.Count("NOT PORTED"), 0);
}

TEST_F(DoorsChests, TheListPrintShowsUsedWordsUpToTheFirstFree) {
  char text[128];
  QvDoorListFormat(rig.state->wram, text, int32_t(sizeof text));
  EXPECT_STREQ(text, " list -");
  QvWramWrite16(rig.state->wram, kQvFieldDoorListAt, 0x0507);
  QvWramWrite16(rig.state->wram, kQvFieldDoorListAt + 2, 0x1A02);
  QvDoorListFormat(rig.state->wram, text, int32_t(sizeof text));
  EXPECT_STREQ(text, " list 0507 1A02");
  std::string full = " list";
  // With all 16 words used, the text takes 5 + 16 * 5 = 85 characters, which fits the buffer of
  // 128.
  for (uint32_t k = 0; k < 16; k++) {
    QvWramWrite16(rig.state->wram, kQvFieldDoorListAt + 2 * k, uint16_t(0x0100 + k));
    char word[8];
    snprintf(word, sizeof word, " %04X", unsigned(0x0100 + k));
    full += word;
  }
  // No free word is left to end the print, so it must stop by count; 0999 in the text would mean
  // that it read a 17th word.
  QvWramWrite16(rig.state->wram, kQvFieldDoorListAt + 32, 0x0999);  // past the list
  QvDoorListFormat(rig.state->wram, text, int32_t(sizeof text));
  EXPECT_EQ(std::string(text), full);
  // Without an image there is no list.
  QvDoorListFormat(nullptr, text, int32_t(sizeof text));
  EXPECT_STREQ(text, " list");
  // A short buffer keeps what fits.
  EXPECT_EQ(QvDoorListFormat(rig.state->wram, text, 8), 7);
  EXPECT_STREQ(text, " list 0");
}

TEST_F(DoorsChests, TheReopenTraceNamesTheTagAndTheCount) {
  QvTestEnv env("QV_DOORLIST", "1");
  QvDoorListTestReset();
  QvWramWrite16(rig.state->wram, kQvFieldDoorListAt, 0x0507);
  rig.Poke(QvFieldTileAddr(0x0507), 0);  // no door there now
  testing::internal::CaptureStdout();
  // The position is still printed, but tile 0 is no door, so both the return value and the traced
  // count are 0. The 12 is the frame number shown as f12.
  EXPECT_EQ(QvDoorListReopen(rig.state->wram, "load", 12), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("doorlist: f12 C0/28E1 load list 0507 reopened 0\n"), std::string::npos) << out;
}

}  // namespace
