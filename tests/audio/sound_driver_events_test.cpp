/*
 * Feeds short byte sequences to the sound driver's track code and checks the RAM bytes, pitch
 * words and DSP writes they lead to. A test lays the tables, puts a sequence in RAM, starts a
 * track on it and calls the note reader, which works through the events up to a note, tie, rest or
 * track end. The slide tests go on from there with the per-tick slide step, so their note has to
 * be read first. Tracks go by X, two per voice, with music from 0 and effects from 16, and a
 * track's own bytes sit at a base address plus X.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

#include "audio/sound_driver.h"
#include "audio/sound_machine.h"
#include "support/sound_driver_main_rig.h"
#include "support/sound_track_data.h"

namespace {

using Bytes = std::vector<std::pair<uint16_t, uint8_t>>;

// A row holds one track, its sequence and the RAM around a single read. In the volume fade row $C5
// 04 30 goes from 16 to $30 = 48 in 4 ticks, so the step is 32 / 4 = 8, kept as fraction $00 at
// $F260 and whole part $08 at $F261.
struct EventCase {
  const char* name;
  uint8_t x;
  std::vector<uint8_t> sequence;  // read from $3000; a rest ($B6) ends it
  Bytes before;
  // Only the addresses listed are checked. The two tempo rows share a rule: 100 is stored as 107,
  // so the fade from 99 steps by (107 - 99) / 4 = 2.
  Bytes after;
};

// Music track X = 0 (voice bit 1) or sound-effect track X = 16 (voice bit 1).
const EventCase kEventCases[] = {
    {"volume", 0, {0xC4, 0x85, 0xB6}, {{0xF2C0, 3}}, {{0xF241, 0x05}, {0xF240, 0}, {0x00D0, 1}, {0xF2C0, 0}}},
    {"volume fade", 0, {0xC5, 0x04, 0x30, 0xB6}, {{0xF241, 16}}, {{0xF2C0, 4}, {0xF260, 0x00}, {0xF261, 0x08}}},
    {"volume fade to the same value", 0, {0xC5, 0x04, 0x90, 0xB6}, {{0xF241, 16}}, {{0xF2C0, 0}, {0xF261, 0}}},
    {"volume fade of no ticks", 0, {0xC5, 0x00, 0x20, 0xB6}, {{0xF241, 16}}, {{0xF2C0, 0}, {0xF241, 0x20}}},
    {"pan", 0, {0xC6, 0x20, 0xB6}, {}, {{0xF281, 0x40}, {0x00D0, 1}}},
    {"pan on an effect changes nothing", 16, {0xC6, 0x20, 0xB6}, {{0xF291, 0x11}}, {{0xF291, 0x11}, {0x00D0, 0}}},
    {"pan fade on an effect sets its ticks", 16, {0xC7, 0x03, 0x40, 0xB6}, {{0xF291, 0x11}},
     {{0xF2D1, 3}, {0xF291, 0x11}}},
    {"portamento", 0, {0xC8, 0x05, 0x0C, 0xB6}, {}, {{0xF360, 6}, {0x0150, 12}}},
    {"vibrato", 0, {0xC9, 0x02, 0x04, 0x0F, 0xB6}, {},
     {{0x0110, 2}, {0xF2E0, 4}, {0x0151, 0x0F}, {0xF401, 0x04}, {0x0111, 2}, {0xF420, 0x00}, {0xF421, 0x01},
      {0xF221, 7}, {0xF2E1, 4}}},
    {"vibrato on an effect", 16, {0xC9, 0x0E, 0x04, 0x8F, 0xB6}, {},
     {{0x0120, 2}, {0x0121, 0}, {0xF430, 0x00}, {0xF431, 0xFC}, {0xF231, 0}}},
    {"vibrato off", 0, {0xCA, 0xB6}, {{0x0151, 9}, {0xF500, 5}}, {{0x0151, 0}, {0xF500, 0}}},
    {"tremolo", 0, {0xCB, 0x01, 0x02, 0x05, 0xB6}, {},
     {{0x0130, 1}, {0xF320, 2}, {0x0170, 5}, {0xF440, 0x00}, {0xF441, 0x03}, {0x0131, 1}, {0xF460, 0xC0},
      {0xF221, 0x70}}},
    {"pan sweep", 0, {0xCD, 0x07, 0x10, 0xB6}, {}, {{0xF340, 8}, {0xF341, 4}, {0xF3E0, 0x00}, {0xF3E1, 0x04},
                                                  {0x0171, 0x10}}},
    {"pan sweep to the other side", 0, {0xCD, 0x07, 0x90, 0xB6}, {}, {{0xF3E0, 0x40}, {0xF3E1, 0xE4}}},
    {"pan sweep without a period", 0, {0xCD, 0xFF, 0x10, 0xB6}, {},
     {{0xF340, 0}, {0xF341, 0x80}, {0xF3E0, 0x10}, {0xF3E1, 0x00}}},
    {"noise clock", 0, {0xCF, 0x05, 0xB6}, {{0x008C, 0xE0}}, {{0x0062, 5}, {0x008C, 0xE5}}},
    {"noise clock relative", 0, {0xCF, 0x23, 0xB6}, {{0x0062, 0x1E}}, {{0x0062, 0x01}}},
    {"noise on", 0, {0xD0, 0xB6}, {}, {{0x0056, 1}, {0x008A, 1}}},
    {"echo on, then off", 0, {0xD4, 0xD5, 0xB6}, {}, {{0x0054, 0}, {0x0089, 0}}},
    {"echo on", 0, {0xD4, 0xB6}, {}, {{0x0054, 1}, {0x0089, 1}}},
    {"echo on of an effect", 16, {0xD4, 0xB6}, {}, {{0x0055, 1}, {0x0089, 1}}},
    {"octave and transpose", 0, {0xD6, 0x03, 0xD7, 0xDA, 0xFE, 0xB6}, {{0xF361, 10}}, {{0xF200, 48}, {0xF361, 8}}},
    {"attack", 0, {0xDD, 0x3F, 0xB6}, {{0xF540, 0x0A}}, {{0xF540, 0x8F}}},
    {"sustain level", 0, {0xDF, 0x05, 0xB6}, {{0xF541, 0xFF}}, {{0xF541, 0xBF}}},
    {"slur on", 0, {0xE4, 0xB6}, {{0x005E, 1}}, {{0x005C, 1}, {0x005E, 0}}},
    {"duration of the next note", 0, {0xE8, 0x07, 0xB6}, {}, {{0x0026, 7}}},
    {"tempo", 0, {0xF0, 100, 0xB6}, {{0x004A, 3}}, {{0x0047, 107}, {0x0046, 0}, {0x004A, 0}}},
    {"tempo fade", 0, {0xF1, 0x04, 100, 0xB6}, {{0x0047, 99}}, {{0x004A, 4}, {0x004B, 0x00}, {0x004C, 0x02}}},
    {"music volume fade, signed", 0, {0xF3, 0x02, 0x10, 0xB6}, {{0x004F, 0xF0}},
     {{0x0052, 2}, {0x0050, 0x00}, {0x0051, 0x10}}},
    {"expression", 0, {0xF4, 0x40, 0xB6}, {{0x0053, 0x83}}, {{0x004D, 0x40}, {0x00D0, 0x83}}},
    {"status value", 0, {0xF9, 0x1A, 0xB6}, {}, {{0x007B, 0x0A}}},
    {"percussion mode", 0, {0xFB, 0xB6}, {}, {{0x007C, 1}}},
    {"channel volume", 0, {0xFD, 0x40, 0xB6}, {}, {{0xF220, 0x80}, {0x00D0, 1}}},
    {"conditional jump taken", 0, {0xFA, 0x03, 0x00, 0x31, 0xB6}, {{0x00D2, 5}, {0x3100, 0xB7}},
     {{0x00D3, 3}, {0x0002, 0x01}, {0x0003, 0x31}, {0x0026, 2}}},
    {"conditional jump passed", 0, {0xFA, 0x07, 0x00, 0x31, 0xB6}, {{0x00D2, 5}, {0x00D3, 9}},
     {{0x00D3, 9}, {0x0002, 0x05}, {0x0003, 0x30}, {0x0026, 1}}},
};

// Each row gets a new rig, so flags and slides left by one event can't satisfy the next row.
TEST(SndDrvEvent, EachEventLeavesItsBytes) {
  for (const EventCase& c : kEventCases) {
    QvSndMainRig rig;
    QvSoundMachine* m = rig.m;
    QvSndTrackTables(m);
    uint16_t a = 0x3000;
    for (uint8_t b : c.sequence) m->ram[a++] = b;
    QvSndTrackStart(m, c.x, 0x3000);
    // With the duration at 0 before the read, a value found here afterwards comes from the
    // sequence: $B6 gives 1 tick, $B7 gives 2, and $E8 07 before a rest gives 7.
    m->ram[0x0026 + c.x] = 0;
    // Poked after the track start, so that nothing the start writes can replace these values.
    for (auto [address, value] : c.before) m->ram[address] = value;
    QvSndDrvReadNote(m, c.x);
    for (auto [address, value] : c.after)
      EXPECT_EQ(m->ram[address], value) << c.name << std::hex << " at $" << address;
  }
}

// Reads notes until the track ends and gives the semitones played.
std::vector<int> Semitones(QvSndMainRig& rig, uint8_t x, int limit) {
  std::vector<int> played;
  for (int i = 0; i < limit; i++) {
    // Bit 3 is tested after the read, so a flag from an earlier read must not be left in this
    // byte.
    rig.m->ram[0x0088] = 0;
    rig.m->ram[0x0026 + x] = 0;
    QvSndDrvReadNote(rig.m, x);
    // The track end sets bit 3 without playing a note, so the loop leaves before the old key at
    // $F3A1 is counted again.
    if (rig.m->ram[0x0088] & 0x08) break;
    // 48 is the octave base that MusicTrack puts at $F200, which leaves the semitone alone: key 50
    // gives 2.
    played.push_back(rig.m->ram[0xF3A1 + x] - 48);
  }
  return played;
}

// Starts music track 0 at $3000 as the only active one ($0053 = 1), so its end is also the end of
// the music. Note bytes are semitone x 14 + duration index: $0E is semitone 1, $1C is 2, $2A is 3,
// while $A8 (12 x 14) is a tie and $B6 (13 x 14) a rest.
void MusicTrack(QvSndMainRig& rig, std::initializer_list<uint8_t> bytes) {
  QvSoundMachine* m = rig.m;
  QvSndTrackTables(m);
  QvSndTrackBytes(m, 0x3000, bytes);
  QvSndTrackStart(m, 0, 0x3000);
  m->ram[0xF200] = 48;
  m->ram[0xF361] = 10;
  m->ram[0x0053] = 1;
}

// The outer count 2 gives 3 passes and the inner count 1 gives 2, so 1, 2, 2 comes three times
// before the closing 3. The inner loop has to start afresh on each outer pass.
TEST(SndDrvEvent, NestedLoopsPlayEachBodyItsCountPlusOneTimes) {
  QvSndMainRig rig;
  MusicTrack(rig, {0xE2, 0x02, 0x0E, 0xE2, 0x01, 0x1C, 0xE3, 0xE3, 0x2A, 0xFE});
  EXPECT_EQ(Semitones(rig, 0, 40), (std::vector<int>{1, 2, 2, 1, 2, 2, 1, 2, 2, 3}));
  EXPECT_EQ(rig.m->ram[0x0053], 0);
  EXPECT_EQ(rig.m->ram[0x0080], 0xFF);  // the last music track ended
}

// Passes one and two play 1, 2. On the third, $F5 03 jumps right after note 1, which gives 1, 3.
// The limit of 40 notes ends the helper if the loop is never left.
TEST(SndDrvEvent, ALoopOfCountZeroRunsForEverAndF5LeavesItOnTheGivenPass) {
  QvSndMainRig rig;
  // E2 00 | note 1 | F5 03 -> $3009 | note 2 | E3 | (at $3009) note 3, end
  MusicTrack(rig, {0xE2, 0x00, 0x0E, 0xF5, 0x03, 0x09, 0x30, 0x1C, 0xE3, 0x2A, 0xFE});
  EXPECT_EQ(Semitones(rig, 0, 40), (std::vector<int>{1, 2, 1, 2, 1, 3}));
}

TEST(SndDrvEvent, LoopLevelsWrapWithinTheTracksFour) {
  QvSndMainRig rig;
  MusicTrack(rig, {0xE2, 0x00, 0xE2, 0x00, 0xE2, 0x00, 0xE2, 0x00, 0xE2, 0x05, 0xB6});
  QvSndTrackStart(rig.m, 2, 0x3000);
  rig.m->ram[0x0026 + 2] = 0;
  QvSndDrvReadNote(rig.m, 2);
  // Track 1 owns levels 4-7: five starts from level 4 end on level 5.
  EXPECT_EQ(rig.m->ram[0x0027 + 2], 5);
  // The count is stored as passes, 5 + 1 = 6. Return addresses take two bytes a level, so level 5
  // is at $F5C0 + 10 and points just past the fifth $E2 05, at $3000 + 5 x 2 = $300A.
  EXPECT_EQ(rig.m->ram[0xF580 + 5], 6);
  EXPECT_EQ(rig.Word(0xF5C0 + 10), 0x300A);
}

// $1F = 2 x 14 + 3, so the key is 48 + 2 = 50 and duration index 3 gives 4 ticks. The voice's
// source number and its two envelope bytes go to DSP registers 04, 05 and 06 in that order.
TEST(SndDrvReadNote, KeysANoteWithPitchAndPreparesTheVoice) {
  QvSndMainRig rig;
  MusicTrack(rig, {0x1F, 0xB6});  // semitone 2, duration index 3
  QvSoundMachine* m = rig.m;
  m->ram[0x0026] = 0;
  m->ram[0x1F00] = 0;
  m->ram[0x1F80] = 0x8F;
  m->ram[0x1F81] = 0xE0;
  m->ram[0xF540] = 0x8F;
  m->ram[0xF541] = 0xE0;
  QvSndDrvReadNote(m, 0);
  EXPECT_EQ(m->ram[0xF3A1], 50);
  EXPECT_EQ(rig.Word(0xF520), 0x1200);
  EXPECT_EQ(m->ram[0x0026], 4);
  EXPECT_EQ(m->ram[0x0022], 1);
  EXPECT_EQ(m->ram[0x0024], 1);
  EXPECT_EQ(m->ram[0x00D0], 1);
  EXPECT_EQ(m->ram[0x00D1], 1);
  EXPECT_EQ(m->ram[0x005A], 0);  // a rest follows: released early
  EXPECT_EQ(rig.Lines("D "), (std::vector<std::string>{"D 04 00", "D 05 8F", "D 06 E0"}));
}

// $E4 sets the slur bit in $005C and clears $005E. The first note still keys on and sets $005E,
// and that bit keeps the next note from keying. $005A depends on what the look-ahead finds: 1 for
// a slurred note or a tie, 0 for a rest.
TEST(SndDrvReadNote, ASlurredNoteIsNotKeyedAgainAndATieHoldsTheVoice) {
  QvSndMainRig rig;
  MusicTrack(rig, {0xE4, 0x0E, 0x1C, 0xA8, 0xB6});
  QvSoundMachine* m = rig.m;
  m->ram[0x0026] = 0;
  QvSndDrvReadNote(m, 0);  // first slurred note keys on
  EXPECT_EQ(m->ram[0x0022], 1);
  EXPECT_EQ(m->ram[0x005E], 1);
  EXPECT_EQ(m->ram[0x005A], 1);  // a note follows with slur on
  // Cleared by hand, so that a 0 after the second note shows that no new key-on was asked for.
  m->ram[0x0022] = 0;
  m->ram[0x0026] = 0;
  QvSndDrvReadNote(m, 0);  // second slurred note: no key-on
  EXPECT_EQ(m->ram[0x0022], 0);
  EXPECT_EQ(m->ram[0x005A], 1);  // a tie follows
  m->ram[0x0026] = 0;
  QvSndDrvReadNote(m, 0);  // the tie; a rest follows
  EXPECT_EQ(m->ram[0x005A], 0);
  // The rest after the tie ends the slur too, with no slur-off event in the sequence.
  EXPECT_EQ(m->ram[0x005C], 0);
}

// In percussion mode the semitone picks a three-byte entry: semitone 1 is at $F120 + 3 = $F123. It
// gives instrument 3, whose byte at $1F00 + 2 x 3 lands at $F380, key 60, and pan $10, stored
// doubled as $20.
TEST(SndDrvReadNote, PercussionTakesInstrumentPanAndKeyFromItsEntry) {
  QvSndMainRig rig;
  MusicTrack(rig, {0xFB, 0x0E, 0xB6});
  QvSoundMachine* m = rig.m;
  m->ram[0x0026] = 0;
  QvSndTrackBytes(m, 0xF123, {0x03, 60, 0x10});  // entry 1
  m->ram[0x1F06] = 0x40;
  QvSndDrvReadNote(m, 0);
  EXPECT_EQ(m->ram[0xF201], 3);
  EXPECT_EQ(m->ram[0xF380], 0x40);
  EXPECT_EQ(m->ram[0xF281], 0x20);
  EXPECT_EQ(m->ram[0xF3A1], 60);
}

// The step is distance / (ticks + 1). Up an octave from $1000 in 4 ticks is $1000 / 4 = $0400;
// down an octave is -$0800 / 4 = -$0200, held as $FE00.
TEST(SndDrvReadNote, PortamentoStepsReachTheTargetAndStop) {
  struct Case {
    uint8_t ticks, interval;
    uint8_t high, middle, low;
    int slides;
    uint16_t end;
  };
  // $C8 with 255 leaves a tick count of 0: the counter then runs 256 ticks,
  // so the step is the distance / 256 and the slide ends on the target.
  const Case cases[] = {{0x03, 0x0C, 0x04, 0x00, 0x00, 4, 0x2000},
                        {0x03, 0xF4, 0xFE, 0x00, 0x00, 4, 0x0800},
                        {0xFF, 0x0C, 0x00, 0x10, 0x00, 256, 0x2000},
                        {0xFF, 0xF4, 0xFF, 0xF8, 0x00, 256, 0x0800}};
  for (const Case& c : cases) {
    QvSndMainRig rig;
    MusicTrack(rig, {0xC8, c.ticks, c.interval, 0x00, 0xB6});
    QvSoundMachine* m = rig.m;
    m->ram[0x0026] = 0;
    QvSndDrvReadNote(m, 0);
    EXPECT_EQ(rig.Word(0xF520), 0x1000);
    EXPECT_EQ(m->ram[0xF3C1], c.high) << int(c.ticks) << " " << int(c.interval);
    EXPECT_EQ(m->ram[0xF3C0], c.middle) << int(c.ticks) << " " << int(c.interval);
    EXPECT_EQ(m->ram[0xF4E0], c.low) << int(c.ticks) << " " << int(c.interval);
    EXPECT_EQ(m->ram[0x0150], 0);
    // Stops one tick short of the end, so that a slide that arrives too soon is caught as well as
    // one that falls short.
    for (int i = 0; i < c.slides - 1; i++) QvSndDrvTrackSlides(m, 0);
    EXPECT_NE(rig.Word(0xF520), c.end) << "reached a tick early";
    QvSndDrvTrackSlides(m, 0);
    EXPECT_EQ(rig.Word(0xF520), c.end) << int(c.ticks) << " " << int(c.interval);
    EXPECT_EQ(m->ram[0xF3C1], 0);
    EXPECT_EQ(m->ram[0xF3C0], 0);
    // One more tick after the step has been cleared must leave the pitch alone.
    QvSndDrvTrackSlides(m, 0);
    EXPECT_EQ(rig.Word(0xF520), c.end) << "moved past its end";
  }
}

// The operand's low byte $00 is at $FFFF and its high byte $31 at $0000, so the target is $3100.
// Adding the base $0031 gives $3131, where the tie waits. $FA 00 is taken whatever $00D2 holds, as
// no threshold is below 0.
TEST(SndDrvLookAhead, AJumpWhoseAddressEndsAtTheTopOfTheRamWrapsToZero) {
  struct Case {
    uint16_t at;
    std::vector<uint8_t> bytes;  // up to $FFFF; the address's high byte is $0000
  };
  const Case cases[] = {{0xFFFE, {0xF6, 0x00}}, {0xFFFD, {0xFA, 0x00, 0x00}}, {0xFFFD, {0xF5, 0x01, 0x00}}};
  for (const Case& c : cases) {
    QvSndMainRig rig;
    QvSoundMachine* m = rig.m;
    QvSndTrackTables(m);
    uint16_t a = c.at;
    for (uint8_t b : c.bytes) m->ram[a++] = b;
    m->ram[0x0000] = 0x31;  // the high byte, and the base $0031
    m->ram[0x3131] = 0xA8;  // a tie at base + $3100
    QvSndTrackStart(m, 0, c.at);
    m->ram[0xF560] = 1;  // iteration 1 of level 0 for $F5
    EXPECT_EQ(QvSndDrvLookAhead(m, 0), 0xA8) << std::hex << int(c.bytes[0]);
  }
}

// The first turn comes after half a period, 2 ticks, at 8; later turns are a full 4 ticks apart,
// at -8 and back. The cast to int8_t is needed because the values below zero are stored in two's
// complement.
TEST(SndDrvTrackSlides, PanSweepTurnsAtItsPeriod) {
  QvSndMainRig rig;
  MusicTrack(rig, {0xCD, 0x03, 0x08, 0xB6});  // V = 4, counter 2, step 8 / 2 = 4.0
  QvSoundMachine* m = rig.m;
  m->ram[0x0026] = 0;
  QvSndDrvReadNote(m, 0);
  std::vector<int> values;
  for (int i = 0; i < 8; i++) {
    QvSndDrvTrackSlides(m, 0);
    values.push_back(int8_t(m->ram[0xF4C1]));
  }
  EXPECT_EQ(values, (std::vector<int>{4, 8, 4, 0, -4, -8, -4, 0}));
}

// X = 28 is 16 + 2 x 6, so the voice bit is $40. The end takes just that bit out of $0086, leaving
// $80 for voice 7, and drops the voice's echo bit from both $0055 and $0089.
TEST(SndDrvEvent, AnEffectTrackEndFreesItsVoice) {
  QvSndMainRig rig;
  QvSoundMachine* m = rig.m;
  QvSndTrackTables(m);
  QvSndTrackBytes(m, 0x3000, {0xEB});
  QvSndTrackStart(m, 28, 0x3000);  // voice 6
  m->ram[0x0086] = 0xC0;
  m->ram[0x0055] = 0x40;
  m->ram[0x0089] = 0x40;
  QvSndDrvReadNote(m, 28);
  EXPECT_EQ(m->ram[0x0086], 0x80);
  EXPECT_EQ(m->ram[0x0088], 0x08);
  EXPECT_EQ(m->ram[0x0055], 0);
  EXPECT_EQ(m->ram[0x0089], 0);
}

}  // namespace
