// The driver's boot code, start, command switch, queue and level report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/sound_driver.h"
#include "audio/sound_machine.h"
#include "support/sound_driver_main_rig.h"

using Lines = std::vector<std::string>;

namespace {

// The console's half of the boot transfer: each block is announced with its
// destination and a non-zero port 1, its bytes go one index at a time, and
// the entry goes with port 1 = 0.
struct BootConsole {
  // Needs at least one byte, since OnWrite sends bytes[0] as soon as the kick is echoed.
  struct Block {
    uint16_t at;
    std::vector<uint8_t> bytes;
  };
  std::vector<Block> blocks;
  uint16_t entry = 0;
  size_t block = 0;
  size_t index = 0;
  bool kicked = false;
  uint8_t kick = 0xCC;

  // Ports 2 and 3 carry the address, low byte first. Port 0 goes last because its change tells the
  // boot code that the other three are ready.
  void Announce(QvSndMainRig& r) {
    if (block < blocks.size()) {
      r.in[2] = uint8_t(blocks[block].at);
      r.in[3] = uint8_t(blocks[block].at >> 8);
      r.in[1] = 1;
    } else {
      r.in[2] = uint8_t(entry);
      r.in[3] = uint8_t(entry >> 8);
      r.in[1] = 0;
    }
    r.in[0] = kick;
    kicked = true;
  }
  // Runs on each port write of the boot code and answers by changing the input ports, so the
  // transfer advances only on an acknowledgement. The $AA on port 0 before the first announcement
  // matches neither a kick nor index 0 and is passed over.
  void OnWrite(QvSndMainRig& r, int port, uint8_t v) {
    if (port == 1 && v == 0xBB) return Announce(r);
    // Once the blocks are used up only the entry's kick is echoed, and that needs no answer.
    if (port != 0 || block >= blocks.size()) return;
    if (kicked && v == kick) {  // the kick echoed: byte 0 follows
      kicked = false;
      index = 0;
      r.in[1] = blocks[block].bytes[0];
      r.in[0] = 0;
      return;
    }
    // The boot code echoes the index of the byte it took. Only the index of the byte last offered
    // moves the transfer on.
    if (v != uint8_t(index)) return;
    index++;
    if (index < blocks[block].bytes.size()) {
      r.in[1] = blocks[block].bytes[index];
      r.in[0] = uint8_t(index);
      return;
    }
    block++;
    // Two above the last index, so it can't be mistaken for a further byte of the block: 3 bytes
    // end on index 2 and the next kick is 4.
    kick = uint8_t(index + 1);
    // After 255 bytes the sum wraps to 0, which is the index of byte 0, so the kick would look
    // like data.
    if (kick == 0) kick = 1;
    Announce(r);
  }
};

// The callback holds the console by reference, so the console has to outlive the run. The result
// is the rig's code for how the run ended.
int RunBoot(QvSndMainRig& rig, BootConsole& console) {
  rig.console = [&](QvSndMainRig& r, int port, uint8_t v) { console.OnWrite(r, port, v); };
  return rig.Run([&] { QvSndDrvBoot(rig.m); });
}

}  // namespace

// The entry $0400 is not the driver's own $0200, so the jump out of the boot code is recorded as a
// path error with its source and target, and the run ends idle.
TEST(SndDrvBoot, TwoBlocksLandAtTheirDestinationsAndAForeignEntryIdlesWithFault3) {
  QvSndMainRig rig;
  rig.logReads = false;
  for (int a = 1; a <= 0xEF; a++) rig.m->ram[a] = 0x5A;
  rig.m->ram[0xF0] = 0x77;
  BootConsole console;
  // The second block crosses from $12FF to $1300, so the destination's high byte has to carry in
  // mid-block.
  console.blocks = {{0x0400, {0x11, 0x22, 0x33}}, {0x12FE, {0xA1, 0xA2, 0xA3, 0xA4}}};
  console.entry = 0x0400;
  EXPECT_EQ(RunBoot(rig, console), QvSndMainRig::kIdle);
  EXPECT_EQ(rig.m->ram[0x0400], 0x11);
  EXPECT_EQ(rig.m->ram[0x0402], 0x33);
  EXPECT_EQ(rig.m->ram[0x12FE], 0xA1);
  EXPECT_EQ(rig.m->ram[0x1301], 0xA4);
  EXPECT_EQ(rig.m->ram[0x05], 0);     // cleared from $EF down to $01
  EXPECT_EQ(rig.m->ram[0xF0], 0x77);  // above the cleared range
  EXPECT_EQ(rig.Lines("W"), (Lines{"W 0400 11", "W 0401 22", "W 0402 33", "W 12FE A1", "W 12FF A2", "W 1300 A3",
                                   "W 1301 A4"}));
  const Lines ports = rig.Lines("P");
  // Stops the test here if the log is too short, before the three lines are indexed.
  ASSERT_GE(ports.size(), 3u);
  EXPECT_EQ(ports[0], "P0 AA");
  EXPECT_EQ(ports[1], "P1 BB");
  EXPECT_EQ(ports[2], "P0 CC");  // the kick echoed
  EXPECT_EQ(rig.m->pathError, 3u);
  EXPECT_EQ(rig.m->pathFrom, 0xFFFB);
  EXPECT_EQ(rig.m->pathTo, 0x0400);
}

// The main loop polls port 0 without end, so the run can only finish by using up readLimit. That
// makes kStuck the expected result, and the program counter shows where it was waiting.
TEST(SndDrvBoot, TheDriverEntryRunsTheStartAndThenWaitsInTheMainLoop) {
  QvSndMainRig rig;
  rig.logReads = false;
  rig.readLimit = 3000;
  // Timer 1 counts handed out read by read: two empty reads, then the five units that the start
  // waits for.
  rig.timer[1] = {0, 0, 1, 1, 1, 1, 1};
  BootConsole console;
  console.blocks = {{0x2000, {0x01}}};
  console.entry = 0x0200;
  EXPECT_EQ(RunBoot(rig, console), QvSndMainRig::kStuck);
  EXPECT_EQ(rig.m->pathError, 0u);
  EXPECT_EQ(rig.m->ram[0x80], 0xFF);
  EXPECT_EQ(rig.m->ram[0xD8], 2);
  EXPECT_EQ(rig.m->ram[0x81], 5);
  EXPECT_EQ(rig.m->pc, 0x0B96);  // the main loop looking at port 0
}

TEST(SndDrvInit, WritesTheStartsRamAndDspInOrder) {
  QvSndMainRig rig;
  rig.timer[1] = {0, 0, 1, 1, 1, 1, 1};
  // Non-zero fill, so that a zero found afterwards was written by the start and not simply there
  // from the beginning.
  for (int a = 0; a <= 0xEF; a++) rig.m->ram[a] = 0x33;
  for (int a = 0xF172; a <= 0xF1B1; a++) rig.m->ram[a] = 0x44;
  rig.logReads = false;
  ASSERT_EQ(rig.Run([&] { QvSndDrvInit(rig.m); }), 0);
  // Order matters here. Echo writes are switched off (6C = 20) before the delay and buffer address
  // change, and back on (6C = 00) only after the wait. Delay 5 takes 5 x 2 KB = $2800 bytes, so a
  // buffer from page $C9 ends just below $F100. Timer 1 with $80 counts 128 / 8000 s = 16 ms.
  const Lines expected = {
      "D 2C 00", "D 3C 00", "D 5D 1E", "D 07 A0", "D 17 A0", "D 27 A0", "D 37 A0", "D 47 A0", "D 57 A0",
      "D 67 A0", "D 77 A0", "C F1 30", "C FA 2A", "C FB 80", "C F1 03",
      // the echo delay change to 5
      "D 6C 20", "D 4D 00", "D 0D 00", "D 2C 00", "D 3C 00", "D 7D 05", "D 6D C9", "C F1 01", "C F1 03",
      "C F1 01", "C F1 03", "D 6C 00",
      "W 1E40 C2", "W 1E41 1D", "W 1E42 CB", "W 1E43 1D", "D 0C 40", "D 1C 40"};
  Lines got;
  for (const std::string& l : rig.log)
    if (l[0] == 'D' || l[0] == 'C' || l[0] == 'W') got.push_back(l);
  EXPECT_EQ(got, expected);
  const uint8_t* r = rig.m->ram;
  EXPECT_EQ(r[0x80], 0xFF);
  EXPECT_EQ(r[0xBB], 0xFF);
  EXPECT_EQ(r[0xBC], 0xFF);
  EXPECT_EQ(r[0x23], 0xFF);
  EXPECT_EQ(r[0xBD], 7);
  EXPECT_EQ(r[0x81], 5);
  EXPECT_EQ(r[0x8E], 5);
  EXPECT_EQ(r[0x4F], 0);
  EXPECT_EQ(r[0xD8], 2);
  EXPECT_EQ(r[0x10], 0);
  for (int k = 0; k < 3; k++) {
    EXPECT_EQ(r[0xF161 + 2 * k], 0xFF);
    EXPECT_EQ(r[0xF166 + 2 * k], 0);
  }
  // The queue is 16 entries of 4 bytes. A command byte of 0 marks an entry as empty, so the
  // parameters can keep their old values.
  for (int a = 0xF172; a <= 0xF1AE; a += 4) EXPECT_EQ(r[a], 0) << a;
  EXPECT_EQ(r[0xF173], 0x44);  // only the command bytes
  // Entry 16 of two tables with two bytes an entry: $1F80 + 32 and $1F00 + 32. The writes to $1E40
  // above are source 16 in the sample directory, at $1E00 + 4 x 16.
  EXPECT_EQ(r[0x1FA0], 0xFF);
  EXPECT_EQ(r[0x1FA1], 0xE0);
  EXPECT_EQ(r[0x1F20], 0xE1);
  EXPECT_EQ(r[0x1F21], 0x00);
  EXPECT_TRUE(rig.timer[1].empty());  // five 16 ms units waited
}

namespace {

// Puts the command and its parameters straight into the driver's work bytes, past the ports and
// the queue. The assertion expects the command to return normally with 0, so one that leaves for
// the boot code can't go through here.
void RunCommand(QvSndMainRig& rig, uint8_t c, uint8_t p1 = 0, uint8_t p2 = 0, uint8_t p3 = 0) {
  rig.m->ram[0x8D] = c;
  rig.m->ram[0x8E] = p1;
  rig.m->ram[0x8F] = p2;
  rig.m->ram[0x90] = p3;
  ASSERT_EQ(rig.Run([&] { QvSndDrvCommand(rig.m); }), 0);
}

struct SimpleCase {
  const char* name;
  uint8_t c, p1, p2;
  uint16_t address;  // the byte that changes
  uint8_t before, after;
  Lines writes;  // DSP and port writes
};

}  // namespace

// The before values carry extra bits to show what a command keeps: unmuting $03 in $07 leaves $04,
// and stereo turns $11 into $10. A dropped command is told from an echo-only one by the missing
// port 0 write.
TEST(SndDrvCommand, EachSimpleCommandChangesItsByteAndEchoes) {
  const SimpleCase cases[] = {
      {"threshold", 0x88, 0x37, 0, 0xD2, 0x00, 0x07, {"P0 88"}},
      {"double-volume", 0x8E, 1, 0, 0x87, 0x00, 0x08, {"P0 8E", "D 0C 7F", "D 1C 7F"}},
      {"normal-volume", 0x8E, 0, 0, 0x87, 0x09, 0x01, {"P0 8E", "D 0C 40", "D 1C 40"}},
      {"mono", 0xF3, 2, 0, 0x87, 0x00, 0x01, {"P0 F3"}},
      {"stereo", 0xF3, 0, 0, 0x87, 0x11, 0x10, {"P0 F3"}},
      {"mute-set", 0xF4, 0x0F, 0, 0xA7, 0xF0, 0x0F, {"P0 F4"}},
      {"unmute", 0xF8, 0x03, 0, 0xA7, 0x07, 0x04, {"P0 F8"}},
      {"mute", 0xF9, 0x30, 0, 0xA7, 0x01, 0x31, {"P0 F9"}},
      {"level-report-on", 0xFF, 1, 1, 0x88, 0x00, 0x80, {"P0 FF"}},
      {"level-report-off", 0xFF, 1, 0, 0x88, 0x81, 0x01, {"P0 FF"}},
      {"ff-other", 0xFF, 2, 1, 0x88, 0x00, 0x00, {"P0 FF"}},
      {"dsp-write", 0xFD, 0x4C, 0x21, 0x88, 0x00, 0x00, {"P0 FD", "D 4C 21"}},
      {"low-echo-only", 0x05, 9, 9, 0x88, 0x00, 0x00, {"P0 05"}},
      {"high-echo-only", 0x95, 9, 9, 0x88, 0x00, 0x00, {"P0 95"}},
      {"group-echo-only", 0x84, 9, 9, 0x88, 0x00, 0x00, {"P0 84"}},
      {"dropped", 0x12, 9, 9, 0x88, 0x00, 0x00, {}},
      {"dropped-1F", 0x1F, 9, 9, 0x88, 0x00, 0x00, {}},
  };
  for (const SimpleCase& k : cases) {
    QvSndMainRig rig;
    rig.m->ram[k.address] = k.before;
    RunCommand(rig, k.c, k.p1, k.p2);
    EXPECT_EQ(rig.m->ram[k.address], k.after) << k.name;
    Lines writes;
    for (const std::string& l : rig.log)
      if (l[0] == 'D' || l[0] == 'P') writes.push_back(l);
    EXPECT_EQ(writes, k.writes) << k.name;
  }
}

// Mute and unmute add their voices to the marks already waiting: $01 | $30 = $31, then | $02 =
// $33. $F4 replaces the whole mask, so it marks all eight.
TEST(SndDrvCommand, MuteAndUnmuteMarkTheVoicesForTheirVolume) {
  QvSndMainRig rig;
  rig.m->ram[0xD0] = 0x01;
  RunCommand(rig, 0xF9, 0x30);
  EXPECT_EQ(rig.m->ram[0xD0], 0x31);
  RunCommand(rig, 0xF8, 0x02);
  EXPECT_EQ(rig.m->ram[0xD0], 0x33);
  RunCommand(rig, 0xF4, 0x02);
  EXPECT_EQ(rig.m->ram[0xD0], 0xFF);
}

// The same value again marks nothing. A new one marks $C0 out of the active $F0, which is voices 6
// and 7 only.
TEST(SndDrvCommand, SfxPitchScaleMarksTheEffectVoicesOnlyWhenItChanges) {
  QvSndMainRig rig;
  rig.m->ram[0x86] = 0xF0;
  rig.m->ram[0xB1] = 5;
  RunCommand(rig, 0x89, 5);
  EXPECT_EQ(rig.m->ram[0xD1], 0x00);
  RunCommand(rig, 0x89, 6);
  EXPECT_EQ(rig.m->ram[0xB1], 6);
  EXPECT_EQ(rig.m->ram[0xD1], 0xC0);
}

// Pausing clears bit 7 of each voice's first envelope register and keeps the low bits, so resuming
// can set the bit again: voice 7 goes $87, $07, $87. The stored volumes and the waiting volume and
// key-on marks are dropped as well.
TEST(SndDrvCommand, PauseSilencesEveryVoiceAndResumeRestoresTheEnvelopes) {
  QvSndMainRig rig;
  rig.logReads = false;
  for (int v = 0; v < 8; v++) rig.dspRegs[v * 16 + 5] = uint8_t(0x80 | v);
  for (int a = 0xBE; a <= 0xCD; a++) rig.m->ram[a] = 0x40;
  rig.m->ram[0xD0] = 0x0F;
  rig.m->ram[0x22] = 0x03;
  RunCommand(rig, 0xF5, 1);
  Lines expected = {"P0 F5"};
  for (int v = 0; v < 8; v++) expected.push_back("D " + std::string(1, "01234567"[v]) + "5 0" + char('0' + v));
  for (int v = 0; v < 8; v++) {
    expected.push_back("D " + std::string(1, "01234567"[v]) + "0 00");
    expected.push_back("D " + std::string(1, "01234567"[v]) + "1 00");
  }
  // Compares the whole log, so the envelopes of all voices must come before the first volume
  // write.
  EXPECT_EQ(rig.log, expected);
  EXPECT_EQ(rig.m->ram[0x87], 0x10);
  EXPECT_EQ(rig.m->ram[0xD0], 0);
  EXPECT_EQ(rig.m->ram[0x22], 0);
  for (int a = 0xBE; a <= 0xCD; a++) EXPECT_EQ(rig.m->ram[a], 0);
  rig.Clear();
  RunCommand(rig, 0xF5, 0);
  // Entry 0 is the echo, so voices 0 to 7 are entries 1 to 8.
  EXPECT_EQ(rig.log[1], "D 05 80");
  EXPECT_EQ(rig.log[8], "D 75 87");
  EXPECT_EQ(rig.m->ram[0x87], 0x00);
  // The volumes were zeroed by the pause, so each voice is marked to have its volume set again.
  EXPECT_EQ(rig.m->ram[0xD0], 0xFF);
}

// Timer 0 is stopped while its target changes (F1 = 02) and timer 1 keeps running. At 8 kHz a
// target of 1 is 125 us and 42 is 5.25 ms, so ticks come 42 times as fast.
TEST(SndDrvCommand, FastForwardSetsTimer0ToOneOrBackTo42) {
  QvSndMainRig rig;
  RunCommand(rig, 0xF6, 1);
  EXPECT_EQ(rig.m->ram[0x88], 0x20);
  EXPECT_EQ(rig.Lines("C"), (Lines{"C F1 02", "C FA 01", "C F1 03"}));
  rig.Clear();
  RunCommand(rig, 0xF6, 0);
  EXPECT_EQ(rig.m->ram[0x88], 0x00);
  EXPECT_EQ(rig.Lines("C"), (Lines{"C F1 02", "C FA 2A", "C F1 03"}));
}

// $6C = E0 sets reset, mute and echo-write-off together. F1 = 80 stops the timers and maps the
// boot code back in.
TEST(SndDrvCommand, BackToTheBootCodeMutesAndReturnsToTheRestartPointWith1) {
  QvSndMainRig rig;
  rig.m->ram[0x8D] = 0xFF;
  rig.m->ram[0x8E] = 0xF0;
  // Calls Run directly, because RunCommand accepts only a result of 0.
  EXPECT_EQ(rig.Run([&] { QvSndDrvCommand(rig.m); }), 1);
  EXPECT_EQ(rig.log, (Lines{"P0 FF", "D 6C E0", "C F1 80"}));
  EXPECT_EQ(rig.m->ram[0x8E], 0xF0);
}

// The four ports become one queue entry, and $D7, the byte offset for the next one, moves from 0
// to 4. Bit 4 of F1 clears ports 0 and 1 with both timers left on; without it the next poll would
// find the same command again.
TEST(SndDrvQueue, ACommandDuringWorkIsQueuedEchoedAndClearsTheInputPorts) {
  QvSndMainRig rig;
  rig.in[0] = 0x18;
  rig.in[1] = 3;
  rig.in[2] = 0x40;
  rig.in[3] = 7;
  ASSERT_EQ(rig.Run([&] { QvSndDrvPollPort(rig.m); }), 0);
  EXPECT_EQ(rig.m->ram[0xF172], 0x18);
  EXPECT_EQ(rig.m->ram[0xF173], 3);
  EXPECT_EQ(rig.m->ram[0xF174], 0x40);
  EXPECT_EQ(rig.m->ram[0xF175], 7);
  EXPECT_EQ(rig.m->ram[0xD7], 4);
  EXPECT_EQ(rig.Lines("C"), (Lines{"C F1 13", "C F1 03"}));
  EXPECT_EQ(rig.Lines("P"), (Lines{"P0 18"}));
  EXPECT_EQ(rig.in[0], 0);
}

// These commands are neither queued nor echoed, and port 0 keeps its value, so the main loop can
// still pick them up from there. The test above shows $18 being queued, just past this range.
TEST(SndDrvQueue, UploadsAndSongLoadsStayInThePort) {
  for (uint8_t c : {uint8_t(0xFE), uint8_t(0x10), uint8_t(0x13), uint8_t(0x17)}) {
    QvSndMainRig rig;
    rig.in[0] = c;
    ASSERT_EQ(rig.Run([&] { QvSndDrvPollPort(rig.m); }), 0);
    EXPECT_EQ(rig.m->ram[0xF172], 0) << int(c);
    EXPECT_EQ(rig.m->ram[0xD7], 0) << int(c);
    EXPECT_TRUE(rig.Lines("P").empty()) << int(c);
    EXPECT_EQ(rig.in[0], c);
  }
}

// The offset stops at 60, the last of the 16 entries. Command 16 ($8F) is written there and
// command 17 ($90) replaces it, while command 15 at offset 56 stays.
TEST(SndDrvQueue, TheSeventeenthCommandOverwritesTheLastEntry) {
  QvSndMainRig rig;
  for (int i = 0; i < 17; i++) {
    rig.in[0] = uint8_t(0x80 + i);
    rig.in[1] = uint8_t(i);
    ASSERT_EQ(rig.Run([&] { QvSndDrvPollPort(rig.m); }), 0);
  }
  EXPECT_EQ(rig.m->ram[0xD7], 60);
  EXPECT_EQ(rig.m->ram[0xF172 + 56], 0x8E);
  EXPECT_EQ(rig.m->ram[0xF172 + 60], 0x90);  // the seventeenth
  EXPECT_EQ(rig.m->ram[0xF173 + 60], 16);
  EXPECT_EQ(rig.m->ram[0xF1B2], 0);  // nothing past the queue
}

// Port echoes show the order of execution. The mute and unmute of voice bit 1 cancel out only if
// both entries run, and the threshold between them proves that the middle entry isn't skipped.
TEST(SndDrvQueue, DrainRunsTheEntriesInOrderUpToAnEmptyOneAndClearsThem) {
  QvSndMainRig rig;
  const uint8_t entries[][4] = {{0xF9, 0x01, 0, 0}, {0x88, 0x05, 0, 0}, {0xF8, 0x01, 0, 0}, {0, 0, 0, 0}, {0xF9, 0x80, 0, 0}};
  for (int i = 0; i < 5; i++)
    for (int j = 0; j < 4; j++) rig.m->ram[0xF172 + 4 * i + j] = entries[i][j];
  rig.m->ram[0xD7] = 12;
  ASSERT_EQ(rig.Run([&] { QvSndDrvDrainQueue(rig.m); }), 0);
  EXPECT_EQ(rig.Lines("P"), (Lines{"P0 F9", "P0 88", "P0 F8"}));
  EXPECT_EQ(rig.m->ram[0xD2], 5);
  EXPECT_EQ(rig.m->ram[0xA7], 0);  // muted, then unmuted
  EXPECT_EQ(rig.m->ram[0xF172], 0);
  EXPECT_EQ(rig.m->ram[0xF176], 0);
  EXPECT_EQ(rig.m->ram[0xF17A], 0);
  EXPECT_EQ(rig.m->ram[0xF173], 0x01);  // parameters stay
  EXPECT_EQ(rig.m->ram[0xF182], 0xF9);  // after the empty entry: not run, kept
  EXPECT_EQ(rig.m->ram[0xD7], 0);
}

// One call reports four voices, a port each, with the left level in bits 4 to 6 and the right in
// bits 0 to 2. Two calls make a full round.
TEST(SndDrvStatus, TheLevelReportScalesEachVoicesOutputByItsLastVolumes) {
  QvSndMainRig rig;
  rig.logReads = false;
  // voice 0: OUTX $40, volumes $7F/$20; voice 1: $FF, $FF/$FF (bit 7 ignored)
  rig.dspRegs[0x09] = 0x40;
  rig.dspRegs[0x19] = 0xFF;
  rig.m->ram[0xBE] = 0x7F;
  rig.m->ram[0xBF] = 0x20;
  rig.m->ram[0xC0] = 0xFF;
  rig.m->ram[0xC1] = 0xFF;
  ASSERT_EQ(rig.Run([&] { QvSndDrvStatus(rig.m); }), 0);
  // $40 x $7F >> 7 = $3F -> $30; $40 x $20 >> 7 = $10 -> >> 4 = 1
  // $FF x $7F >> 7 = $FD -> $70 | 7
  EXPECT_EQ(rig.Lines("P"), (Lines{"P0 31", "P1 77", "P2 00", "P3 00"}));
  // Bit 4 says that the upper half is next. The volume pointer has moved 4 x 2 bytes from $BE to
  // $C6, and the DSP register four voices on from $09 to $49.
  EXPECT_EQ(rig.m->ram[0x88], 0x10);
  EXPECT_EQ(rig.m->ram[0xA3], 0xC6);
  EXPECT_EQ(rig.m->ram[0x91], 0x49);
  rig.Clear();
  // Voice 6 has its volumes at $BE + 2 x 6 = $CA. In this half bit 7 is set in each port byte, so
  // its level $30 is reported as $B0 and a silent voice as $80.
  rig.dspRegs[0x69] = 0x40;
  rig.m->ram[0xCA] = 0x7F;
  ASSERT_EQ(rig.Run([&] { QvSndDrvStatus(rig.m); }), 0);
  EXPECT_EQ(rig.Lines("P"), (Lines{"P0 80", "P1 80", "P2 B0", "P3 80"}));
  EXPECT_EQ(rig.m->ram[0x88], 0x00);
  EXPECT_EQ(rig.m->ram[0xA3], 0xCE);
  EXPECT_EQ(rig.m->ram[0x91], 0x89);
}
