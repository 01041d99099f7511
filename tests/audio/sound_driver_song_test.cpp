// The driver's fades and slides, echo delay, stops, stash, sound effects,
// song loads and uploads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/sndt.h"
#include "audio/sound_driver.h"
#include "audio/sound_machine.h"
#include "support/sound_driver_main_rig.h"

using Lines = std::vector<std::string>;

// Drives the command tests: $8D takes the command and $8E to $90 its parameters, then
// QvSndDrvCommand is run on the rig and acts on them. Parameters left out are written as 0, so
// nothing from an earlier call stays behind. The outcome is read back from the driver's RAM and
// from the rig's log, whose lines are picked by first letter: P for port writes, p for port reads,
// D for DSP writes, W for stored bytes and C for control writes.
static void Params(QvSndMainRig& rig, uint8_t c, uint8_t p1, uint8_t p2 = 0, uint8_t p3 = 0) {
  rig.m->ram[0x8D] = c;
  rig.m->ram[0x8E] = p1;
  rig.m->ram[0x8F] = p2;
  rig.m->ram[0x90] = p3;
}

// The step is the magnitude divided by the ticks, with the remainder carried into the fraction,
// and then negated for a falling slide. For -$BF over 4 ticks, 191 / 4 is 47 remainder 3, giving
// $2FC0, and its negative is $D040. For 1 over 3 the fraction is cut, not rounded, to $55.
TEST(SndDrvFades, TheSlideStepIsTheDifferenceOverTheTicksIn8Dot8) {
  struct Case {
    int16_t d;
    uint8_t ticks;
    uint16_t step;
  } cases[] = {{0x10, 4, 0x0400}, {-0xBF, 4, 0xD040}, {0x01, 3, 0x0055}, {0xFF, 1, 0xFF00}, {-0x20, 4, 0xF800}};
  for (const Case& k : cases) {
    QvSndMainRig rig;
    // The divisor is not an argument: QvSndDrvSlideDelta takes the ticks from the first parameter
    // byte, so $8E must be set before the call.
    rig.m->ram[0x8E] = k.ticks;
    EXPECT_EQ(QvSndDrvSlideDelta(rig.m, k.d), k.step) << k.d;
  }
  // The result packs the remainder in the high byte and the quotient in the low byte: 200 / 7 is
  // 28 remainder 4, so $041C.
  EXPECT_EQ(QvSndDrvDiv(0, 200, 7), (200 % 7) << 8 | (200 / 7));
}

TEST(SndDrvFades, TheDivisionGivesTheProcessorsResultAlsoWhenTheQuotientOverflows) {
  // The processor's documented result: the plain quotient and remainder while
  // Y < 2X, else A = 255 - (YA - X*512) / (256 - X), Y = X + (YA - X*512) % (256 - X).
  for (int x = 0; x < 256; x++)
    for (int y = 0; y < 256; y++)
      for (int a : {0x00, 0x01, 0x35, 0x7F, 0x80, 0xFF}) {
        const int ya = y * 256 + a;
        int q, r;
        // This test also keeps the reference from dividing by zero, since no y is below 0 when x
        // is 0. The quotient can still reach 511 here, so it is masked to its low eight bits.
        if (y < 2 * x) {
          q = (ya / x) & 0xFF;
          r = ya % x;
        } else {
          // With y at least 2x the difference is never negative, and 256 - x is at least 1. For x
          // = 1, y = 2, a = 0 the difference is 0, so q is 255 and r is 1.
          q = (255 - (ya - x * 512) / (256 - x)) & 0xFF;
          r = (x + (ya - x * 512) % (256 - x)) & 0xFF;
        }
        // ASSERT ends the test at the first mismatch, which keeps one broken case from printing
        // hundreds of thousands of failures.
        ASSERT_EQ(QvSndDrvDiv(uint8_t(y), uint8_t(a), uint8_t(x)), uint16_t(r << 8 | q)) << x << " " << y << " " << a;
      }
}

TEST(SndDrvFades, AFadeStepsItsValueEverySeventhTickAndMarksTheVoices) {
  QvSndMainRig rig;
  // Fade 0 is an 8.8 value at $F160 with its whole part in $F161, so it starts at $FF00.
  rig.m->ram[0xF161] = 0xFF;
  Params(rig, 0x81, 4, 0x40);
  rig.Run([&] { QvSndDrvCommand(rig.m); });
  EXPECT_EQ(rig.m->ram[0xD0], 0x7F);
  EXPECT_EQ(rig.m->ram[0xF166], 4);
  EXPECT_EQ(rig.Word(0xF16C), 0xD040);
  rig.m->ram[0x53] = 0x05;
  rig.m->ram[0xD0] = 0;
  // Each run here takes one step. Four steps of $D040 take off $BF00 in total, so $FF00 lands
  // exactly on $4000 with no rounding left over.
  for (int i = 0; i < 4; i++) rig.Run([&] { QvSndDrvFades(rig.m); });
  EXPECT_EQ(rig.Word(0xF160), 0x4000);
  EXPECT_EQ(rig.m->ram[0xF166], 0);
  // The marks now equal $53, the tracks that are playing, whereas the command itself marked $7F.
  EXPECT_EQ(rig.m->ram[0xD0], 0x05);
  rig.Run([&] { QvSndDrvFades(rig.m); });
  EXPECT_EQ(rig.Word(0xF160), 0x4000);  // no ticks left
}

TEST(SndDrvFades, ZeroTicksOrTheSameTargetSetTheValueAtOnce) {
  for (uint8_t ticks : {uint8_t(0), uint8_t(9)}) {
    QvSndMainRig rig;
    // With 0 ticks the value starts away from the target; with 9 ticks it already equals it. Both
    // must end the same way, with the fraction, the ticks and the old step cleared, so that no
    // later QvSndDrvFades call moves the value.
    rig.m->ram[0xF163] = ticks ? 0x30 : 0x80;
    rig.PutWord(0xF16E, 0x1234);
    // A leftover fraction does not make the value differ from the target: only the whole part
    // counts, and the fraction is dropped.
    rig.m->ram[0xF162] = 0x55;
    Params(rig, 0x82, ticks, 0x30);
    rig.Run([&] { QvSndDrvCommand(rig.m); });
    EXPECT_EQ(rig.m->ram[0xF163], 0x30);
    EXPECT_EQ(rig.m->ram[0xF162], 0);
    EXPECT_EQ(rig.m->ram[0xF168], 0);
    EXPECT_EQ(rig.Word(0xF16E), 0);
    EXPECT_EQ(rig.m->ram[0xD0], 0xC0);
  }
}

TEST(SndDrvFades, Fade0BelowOneStopsTheMusicButKeepsTheSongNumbers) {
  QvSndMainRig rig;
  rig.PutWord(0xF160, 0x0120);
  rig.m->ram[0xF166] = 1;
  // One step of -1.0 takes $0120 to $0020, whose whole part is 0, and that is what triggers the
  // stop.
  rig.PutWord(0xF16C, 0xFF00);
  rig.m->ram[0x53] = 0x0F;
  rig.m->ram[0x80] = 4;
  rig.m->ram[0xBB] = 3;
  rig.m->ram[0xBC] = 4;
  rig.Run([&] { QvSndDrvFades(rig.m); });
  EXPECT_EQ(rig.m->ram[0x53], 0);
  EXPECT_EQ(rig.m->ram[0x80], 0xFF);
  // Command $F1 sets $BB and $BC to $FF when it stops the music; a stop by fade must leave both
  // alone.
  EXPECT_EQ(rig.m->ram[0xBB], 3);
  EXPECT_EQ(rig.m->ram[0xBC], 4);
}

TEST(SndDrvFades, ScaleSlidesTakeTheSignedDirectionAndAdvanceWithTheFades) {
  QvSndMainRig rig;
  Params(rig, 0x86, 4, 0x10);
  rig.Run([&] { QvSndDrvCommand(rig.m); });
  EXPECT_EQ(rig.Word(0xAB), 0x0400);
  EXPECT_EQ(rig.m->ram[0xAD], 4);
  rig.m->ram[0xAF] = 0x10;
  // $F0 is taken as -$10, so the slide from $10 covers -$20 and steps by -8 per tick, or $F800.
  // Read as unsigned, the same target would give a rising slide.
  Params(rig, 0x87, 4, 0xF0);
  rig.Run([&] { QvSndDrvCommand(rig.m); });
  EXPECT_EQ(rig.Word(0xB2), 0xF800);
  EXPECT_EQ(rig.m->ram[0xD1], 0xFF);
  rig.m->ram[0xD1] = 0;
  rig.m->ram[0x53] = 0x21;
  // One call moves both slides, $AA by +4 and $AF by -8, and marks the tracks in $53 through $D1.
  rig.Run([&] { QvSndDrvFades(rig.m); });
  EXPECT_EQ(rig.m->ram[0xAA], 0x04);
  EXPECT_EQ(rig.m->ram[0xAF], 0x08);
  EXPECT_EQ(rig.m->ram[0xD1], 0x21);
  // Zero ticks skip the slide here too: the target is stored at once and the running step is
  // cleared.
  Params(rig, 0x86, 0, 0x77);
  rig.Run([&] { QvSndDrvCommand(rig.m); });
  EXPECT_EQ(rig.m->ram[0xAA], 0x77);
  EXPECT_EQ(rig.Word(0xAB), 0);
}

TEST(SndDrvEcho, ADelayChangeSetsTheBufferAndWaitsTheOldAndNewDelays) {
  QvSndMainRig rig;
  rig.logReads = false;
  rig.m->ram[0x81] = 5;
  rig.dspRegs[0x7D] = 5;
  rig.dspRegs[0x6C] = 0x02;
  rig.m->ram[0x4F] = 0x60;
  rig.m->ram[0x53] = 1;
  // the two restarts read once each, then 5 units and 3 units
  rig.timer[1] = {0, 0, 1, 1, 1, 1, 1, 0, 1, 1, 1};
  // Only the low four bits are the delay, as the later call with $03 counts as the same delay.
  Params(rig, 0xFC, 0x13);
  ASSERT_EQ(rig.Run([&] { QvSndDrvCommand(rig.m); }), 0);
  // The order matters: echo writes are switched off by bit 5 of $6C, and the echo is silenced,
  // before the delay and start page move. The bit is cleared again only at the end. A delay of 3
  // takes 3 * 8 = 24 pages, so a start at page $D9 ends right below $F100, clear of the fade
  // values from $F160 up.
  EXPECT_EQ(rig.Lines("D"), (Lines{"D 6C 22", "D 4D 00", "D 0D 00", "D 2C 00", "D 3C 00", "D 7D 03", "D 6D D9",
                                   "D 6C 02"}));
  EXPECT_EQ(rig.m->ram[0x81], 3);
  EXPECT_EQ(rig.m->ram[0x82], 5);
  EXPECT_TRUE(rig.timer[1].empty());
  EXPECT_EQ(rig.m->ram[0x4F], 0x60);  // music plays: volume kept
  rig.Clear();
  Params(rig, 0xFC, 0x03);
  rig.Run([&] { QvSndDrvCommand(rig.m); });
  EXPECT_EQ(rig.Lines("D"), Lines{});  // the same delay
}

TEST(SndDrvStop, StoppingTheMusicKeepsTheEffectVoices) {
  QvSndMainRig rig;
  // $86 holds the voices that effects own, here 4 and 5. The pending key-ons in $22 are cut down
  // to these, and the key-offs in $23 become the complement, $CF, so a running effect is not cut.
  rig.m->ram[0x86] = 0x30;
  rig.m->ram[0x22] = 0xFF;
  rig.m->ram[0x89] = 0x31;
  rig.m->ram[0x23] = 0x00;
  rig.m->ram[0x53] = 0x0F;
  Params(rig, 0xF1, 0);
  rig.Run([&] { QvSndDrvCommand(rig.m); });
  EXPECT_EQ(rig.m->ram[0x22], 0x30);
  EXPECT_EQ(rig.m->ram[0x89], 0x30);
  EXPECT_EQ(rig.m->ram[0x23], 0xCF);
  EXPECT_EQ(rig.m->ram[0x53], 0);
  EXPECT_EQ(rig.m->ram[0x80], 0xFF);
  EXPECT_EQ(rig.m->ram[0xBB], 0xFF);
  EXPECT_EQ(rig.m->ram[0xBC], 0xFF);
}

TEST(SndDrvStop, AnEffectGroupStopsBothItsTracks) {
  for (int group : {0, 1}) {
    QvSndMainRig rig;
    // Only voices 6 and 4 are in use, one for each group. Group 0 owns voices 7 and 6 and group 1
    // voices 5 and 4, so masking $50 leaves $40 or $10 to key off.
    rig.m->ram[0x86] = 0x50;
    rig.m->ram[0x22] = rig.m->ram[0x25] = rig.m->ram[0xD0] = rig.m->ram[0xD1] = 0xFF;
    Params(rig, 0xF2, uint8_t(group));
    rig.Run([&] { QvSndDrvCommand(rig.m); });
    const uint8_t f = group ? 0x10 : 0x40;
    EXPECT_EQ(rig.m->ram[0x23], f);
    EXPECT_EQ(rig.m->ram[0x22], uint8_t(~f));
    EXPECT_EQ(rig.m->ram[0xD1], uint8_t(~f));
    const int first = group ? 26 : 30;
    // Tracks are indexed by twice their number, so the pairs are 30 and 28, or 26 and 24. Both
    // tracks of the group are reset, even the one whose voice was not in use.
    for (int x : {first, first - 2}) {
      EXPECT_EQ(rig.Word(uint16_t(0x02 + x)), 0x1DC1);
      EXPECT_EQ(rig.m->ram[0x26 + x], 2);
    }
    // The other group's countdown is still 0, which shows it was not touched.
    EXPECT_EQ(rig.m->ram[0x26 + (group ? 30 : 26)], 0);
  }
}

TEST(SndDrvStash, ResumeRestoresTheStashedStateAndFadesItIn) {
  QvSndMainRig rig;
  for (int a = 0xF200; a < 0xF800; a++) rig.m->ram[a] = uint8_t(a * 7);
  for (int a = 0; a < 0x80; a++) rig.m->ram[a] = uint8_t(a + 1);
  for (int a = 0x100; a < 0x190; a++) rig.m->ram[a] = uint8_t(a * 3);
  rig.m->ram[0xBC] = 9;
  rig.Run([&] { QvSndDrvStash(rig.m); });
  EXPECT_EQ(rig.m->ram[0xBB], 9);
  // Everything stashed is wiped first, so the comparisons pass only if the resume writes it all
  // back.
  for (int a = 0xF200; a < 0xF800; a++) rig.m->ram[a] = 0;
  for (int a = 0; a < 0x80; a++) rig.m->ram[a] = 0;
  for (int a = 0x100; a < 0x190; a++) rig.m->ram[a] = 0;
  // This is the first byte past the last stashed range, so a copy that runs one byte too far would
  // overwrite it.
  rig.m->ram[0x190] = 0xAB;
  rig.Run([&] { QvSndDrvResume(rig.m); });
  for (int a = 0xF200; a < 0xF800; a++) ASSERT_EQ(rig.m->ram[a], uint8_t(a * 7)) << a;
  for (int a = 0; a < 0x80; a++) ASSERT_EQ(rig.m->ram[a], uint8_t(a + 1)) << a;
  for (int a = 0x100; a < 0x190; a++) ASSERT_EQ(rig.m->ram[a], uint8_t(a * 3)) << a;
  EXPECT_EQ(rig.m->ram[0x190], 0xAB);
  // The resume clears the remembered song number, so $BB no longer names a stashed song.
  EXPECT_EQ(rig.m->ram[0xBB], 0xFF);
  EXPECT_EQ(rig.Word(0xF160), 0x1000);
  EXPECT_EQ(rig.m->ram[0xF166], 16);
  // The fade in goes from $10 to $FF in 16 ticks: 239 / 16 is 14 remainder 15, and 15 / 16 of 256
  // is $F0, hence $0EF0.
  EXPECT_EQ(rig.Word(0xF16C), 0x0EF0);
}

TEST(SndDrvSfx, AnEffectTakesItsGroupsTracksInOrder) {
  QvSndMainRig rig;
  rig.PutWord(0x2F00 + 4 * 3, 0x3100);      // e+0
  rig.PutWord(0x2F00 + 4 * 3 + 2, 0x3200);  // e+2
  rig.m->ram[0x89] = rig.m->ram[0x24] = 0xFF;
  rig.m->ram[0x22] = 0xFF;
  Params(rig, 0x18, 3, 0x40);
  rig.Run([&] { QvSndDrvCommand(rig.m); });
  EXPECT_EQ(rig.Lines("P"), (Lines{"P0 18"}));
  // Effect 3 has its four-byte entry at $2F00 + 4 * 3 = $2F0C. The pointers are handed out from
  // the second to the first, so the higher track gets e+2.
  EXPECT_EQ(rig.Word(0x02 + 30), 0x3200);
  EXPECT_EQ(rig.Word(0x02 + 28), 0x3100);
  EXPECT_EQ(rig.Word(0x93), 0x2F0C);
  for (int x : {30, 28}) {
    EXPECT_EQ(rig.m->ram[0x26 + x], 2);
    EXPECT_EQ(rig.m->ram[0x27 + x], 2 * x);
    EXPECT_EQ(rig.m->ram[0xF241 + x], 70);
    EXPECT_EQ(rig.m->ram[0xF281 + x], 0x40);
    EXPECT_EQ(rig.m->ram[0xF200 + x], 72);
    EXPECT_EQ(rig.m->ram[0xF201 + x], 2);
    EXPECT_EQ(rig.Word(uint16_t(0xF300 + x)), 0x1000);
  }
  EXPECT_EQ(rig.m->ram[0xA4], 0xC0);
  EXPECT_EQ(rig.m->ram[0x86] & 0xC0, 0xC0);
  EXPECT_EQ(rig.m->ram[0x23] & 0xC0, 0xC0);
  // Key-ons still pending for the two taken voices are dropped, while those of the other six stay.
  EXPECT_EQ(rig.m->ram[0x22], 0x3F);
  EXPECT_EQ(rig.m->ram[0x89] & 0xC0, 0);
  EXPECT_EQ(rig.m->ram[0x24], 0x3F);
}

TEST(SndDrvSfx, ANewEffectStartsWithoutThePreviousEffectsSweepVibratoTremoloOrPortamento) {
  for (uint8_t c : {uint8_t(0x18), uint8_t(0x19)}) {
    QvSndMainRig rig;
    rig.PutWord(0x2F00 + 4 * 5, 0x3100);
    rig.PutWord(0x2F00 + 4 * 5 + 2, 0x3200);
    // Command $18 starts its effect on tracks 30 and 28, command $19 on 26 and 24.
    const int first = c == 0x18 ? 30 : 26;
    for (int x : {first, first - 2}) {
      // What the voices' previous effect left: a pan swept off centre, a
      // vibrato offset, a tremolo phase and a portamento step under way.
      rig.m->ram[0x0171 + x] = 0x40;
      rig.PutWord(uint16_t(0xF4C0 + x), 0x3A00);
      rig.PutWord(uint16_t(0xF500 + x), 0x0123);
      rig.PutWord(uint16_t(0xF4A0 + x), 0x9000);
      rig.m->ram[0xF4E0 + x] = 0x11;
      rig.PutWord(uint16_t(0xF3C0 + x), 0x0022);
    }
    rig.m->ram[0xF4E0] = 0x77;  // music track 0's portamento stays
    Params(rig, c, 5, 0x40);
    rig.Run([&] { QvSndDrvCommand(rig.m); });
    for (int x : {first, first - 2}) {
      EXPECT_EQ(rig.m->ram[0x0171 + x], 0) << x;
      EXPECT_EQ(rig.Word(uint16_t(0xF4C0 + x)), 0) << x;
      EXPECT_EQ(rig.Word(uint16_t(0xF500 + x)), 0) << x;
      EXPECT_EQ(rig.Word(uint16_t(0xF4A0 + x)), 0) << x;
      EXPECT_EQ(rig.m->ram[0xF4E0 + x], 0) << x;
      EXPECT_EQ(rig.Word(uint16_t(0xF3C0 + x)), 0) << x;
    }
    EXPECT_EQ(rig.m->ram[0xF4E0], 0x77);
  }
}

TEST(SndDrvSfx, APointerInPageZeroIsSkippedAndAPausedDriverOnlyEchoes) {
  QvSndMainRig rig;
  rig.PutWord(0x2F00, 0x3300);
  rig.PutWord(0x2F02, 0x0050);
  Params(rig, 0x19, 0, 0x20);
  rig.Run([&] { QvSndDrvCommand(rig.m); });
  // The pointer at e+2 lies in page zero and is skipped without using up a track, so e+0 moves up
  // to track 26. Track 24 stays empty and only voice 5 is started.
  EXPECT_EQ(rig.Word(0x02 + 26), 0x3300);
  EXPECT_EQ(rig.Word(0x02 + 24), 0);
  EXPECT_EQ(rig.m->ram[0xA4], 0x20);
  QvSndMainRig paused;
  paused.m->ram[0x87] = 0x10;
  paused.PutWord(0x2F00, 0x3300);
  Params(paused, 0x19, 0, 0x20);
  paused.Run([&] { QvSndDrvCommand(paused.m); });
  // The command is still echoed on port 0, so a console waiting for the answer is not left
  // hanging.
  EXPECT_EQ(paused.Lines("P"), (Lines{"P0 19"}));
  EXPECT_EQ(paused.Word(0x02 + 26), 0);
}

TEST(SndDrvSongLoad, TheSameSongAnswersFFAndWaitsForTheConsole) {
  QvSndMainRig rig;
  rig.m->ram[0x80] = 7;
  int reads = 0;
  rig.beforeRead = [&](QvSndMainRig& r, int) {
    // The hook runs before the read, so the third read is the first to see the new value and ends
    // the wait. Without the change the driver would go on polling.
    if (++reads == 3) r.in[0] = 0x55;
  };
  Params(rig, 0x10, 7);
  ASSERT_EQ(rig.Run([&] { QvSndDrvCommand(rig.m); }), 0);
  EXPECT_EQ(rig.Lines("P"), (Lines{"P1 FF", "P0 10"}));
  EXPECT_EQ(rig.Lines("p"), (Lines{"p0", "p0", "p0"}));
  // $13 clears input ports 0 and 1 while timers 0 and 1 keep running, and $03 then ends the
  // clearing.
  EXPECT_EQ(rig.Lines("C"), (Lines{"C F1 13", "C F1 03"}));
}

namespace {

// The console's half of an upload: each frame stands in the ports until the
// driver has echoed its port-0 value and looks at port 0 again, as a console
// slower than the driver would.
struct Uploader {
  // One inner list per frame, holding the values for port 0 upwards. A shorter list leaves the
  // higher ports as the frame before set them.
  std::vector<std::vector<uint8_t>> frames;
  size_t at = 0;
  // Set when the driver echoes the current frame's port-0 value, and used up by its next read of
  // port 0.
  bool answered = false;
  void Show(QvSndMainRig& r) {
    if (at >= frames.size()) return;
    for (size_t i = 0; i < frames[at].size(); i++) r.in[i] = frames[at][i];
  }
  // Shows the first frame and hooks into the rig. Both hooks hold a pointer to this object, so it
  // must stay in place while the rig runs, and frames must be filled before the call.
  void Attach(QvSndMainRig& rig) {
    Show(rig);
    rig.console = [this](QvSndMainRig&, int port, uint8_t v) {
      if (at >= frames.size()) return;
      if (port == 0 && v == frames[at][0]) answered = true;
    };
    rig.beforeRead = [this](QvSndMainRig& r, int port) {
      // Reads of ports 1 to 3 after the echo still find the old frame, so the driver can fetch its
      // data late without losing it.
      if (port != 0 || !answered) return;
      answered = false;
      at++;
      Show(r);
    };
  }
};

}  // namespace

TEST(SndDrvUpload, KindOneStoresABytePerHandshake) {
  QvSndMainRig rig;
  rig.logReads = false;
  Uploader up;
  // The console's counter goes on from the header's $7F through 0, and its
  // first unit after the header carries data.
  up.frames = {{0x7F, 1, 0x00, 0x30}, {0x00, 0x11}, {0x01, 0x22}, {0x02, 0x33}, {0xE0, 0xE0}};
  up.Attach(rig);
  rig.m->ram[0x8D] = 0xFE;
  ASSERT_EQ(rig.Run([&] { QvSndDrvReceive(rig.m); }), 0);
  EXPECT_EQ(rig.Lines("W"), (Lines{"W 3000 11", "W 3001 22", "W 3002 33"}));
  // Port 1 is written before the matching echo on port 0, so a console that waits for the echo
  // finds port 1 already set.
  EXPECT_EQ(rig.Lines("P"), (Lines{"P1 01", "P0 7F", "P1 EE", "P0 00", "P0 01", "P0 02", "P1 00", "P0 E0"}));
}

TEST(SndDrvUpload, KindTwoStoresPairsAndKindThreeTriplesWithTheirOperands) {
  {
    QvSndMainRig rig;
    rig.logReads = false;
    Uploader up;
    up.frames = {{0x7F, 2, 0x00, 0x40}, {0x00, 0xA1, 0xA2}, {0x01, 0xB1, 0xB2}, {0xE0, 0xE0}};
    up.Attach(rig);
    rig.m->ram[0x8D] = 0xFE;
    ASSERT_EQ(rig.Run([&] { QvSndDrvReceive(rig.m); }), 0);
    EXPECT_EQ(rig.Lines("W"), (Lines{"W 4000 A1", "W 4001 A2", "W 4002 B1", "W 4003 B2"}));
    EXPECT_EQ(rig.Word(0x1180), 0x4000);
    EXPECT_EQ(rig.Word(0x1188), 0x4001);
  }
  {
    QvSndMainRig rig;
    rig.logReads = false;
    Uploader up;
    up.frames = {{0x7F, 3, 0x00, 0x50}};
    // 44 triples make 132 bytes, just enough to pass offset $80. Triple 42 covers offsets 126 to
    // 128; after it the base moves on by $80 and the index falls from 129 to 1.
    for (int i = 0; i < 44; i++) up.frames.push_back({uint8_t(i), uint8_t(i), uint8_t(i), uint8_t(i)});
    up.frames.push_back({0xE0, 0xE0});
    up.Attach(rig);
    rig.m->ram[0x8D] = 0xFE;
    ASSERT_EQ(rig.Run([&] { QvSndDrvReceive(rig.m); }), 0);
    const Lines w = rig.Lines("W");
    ASSERT_EQ(w.size(), 132u);
    EXPECT_EQ(w[0], "W 5000 00");
    EXPECT_EQ(w[128], "W 5080 2A");  // the 43rd triple crosses $80 whole
    EXPECT_EQ(w[129], "W 5081 2B");  // the 44th goes on from the moved base
    EXPECT_EQ(rig.Word(0x109B), 0x5080);  // moved on by $80
    EXPECT_EQ(rig.Word(0x10A3), 0x5081);
    EXPECT_EQ(rig.Word(0x10A9), 0x5082);
    EXPECT_EQ(rig.m->ram[0x5083], 43);
  }
}

TEST(SndDrvUpload, BelowTheDirectoryNothingIsStoredAndPage2FStopsTheEffects) {
  QvSndMainRig rig;
  rig.logReads = false;
  Uploader up;
  // The third frame ends the first block and is also the header of the second. Its count goes on
  // in seven bits: $E0 + 1 is $E1, masked to $61.
  up.frames = {{0x7F, 1, 0x00, 0x1D}, {0x00, 0x99}, {0xE0, 1, 0x00, 0x2F}, {0x61, 0x77}, {0xE0, 0xE0}};
  up.Attach(rig);
  rig.m->ram[0x86] = 0xF0;
  rig.m->ram[0x8D] = 0xFE;
  ASSERT_EQ(rig.Run([&] { QvSndDrvReceive(rig.m); }), 0);
  // The unit for $1D00 is still acknowledged, or the uploader could not have moved on to the next
  // block; only the store is left out.
  EXPECT_EQ(rig.Lines("W"), (Lines{"W 2F00 77"}));
  EXPECT_EQ(rig.m->ram[0x1D00], 0);
  // Page $2F holds the effect pointer table, so running effects are stopped before it is
  // overwritten.
  EXPECT_EQ(rig.m->ram[0x23], 0xF0);  // both groups stopped
  EXPECT_EQ(rig.Word(0x02 + 30), 0x1DC1);
  EXPECT_EQ(rig.Word(0x02 + 24), 0x1DC1);
}

TEST(SndDrvUpload, TheStartByteIsTakenByTwoReadsInARowWithoutGoingRoundTheLoop) {
  // A program whose wait reads port 0 at $100E and again at $1010, loops back
  // at $1012 and goes on to the header at $102F.
  std::vector<QvSndtCost> records(kQvSndtRecordCount);
  // Fills the record at address a. A negative reg means the instruction makes no port access.
  auto put = [&](uint16_t a, uint8_t kind, uint8_t length, uint16_t target, int reg) {
    QvSndtCost& r = records[a];
    r.kind = kind;
    r.length = length;
    r.cycles = 3;
    r.cyclesTaken = kind == kQvSndtBranch ? 5 : 3;
    r.target = target;
    if (reg >= 0) {
      r.ioCount = 1;
      r.ioCycle[0] = 2;
      r.ioReg[0] = uint8_t(reg);
    }
  };
  put(0x100E, kQvSndtPlain, 2, 0, 0xF4);
  put(0x1010, kQvSndtPlain, 2, 0, 0xF4);
  put(0x1012, kQvSndtBranch, 2, 0x100E, -1);
  put(0x1014, kQvSndtFollow, 2, 0x102F, -1);
  put(0x102F, kQvSndtPlain, 2, 0, 0xF6);
  put(0x1031, kQvSndtPlain, 2, 0, -1);
  put(0x1033, kQvSndtPlain, 2, 0, 0xF5);
  QvSndMainRig rig;
  rig.m->costRecords = records.data();
  rig.m->pc = 0x100E;
  std::vector<uint16_t> charged;
  rig.m->stepCtx = &charged;
  // The hook is a plain function pointer, so the lambda cannot capture and gets the list through
  // stepCtx.
  rig.m->stepHook = [](void* c, uint16_t a, uint64_t) { static_cast<std::vector<uint16_t>*>(c)->push_back(a); };
  rig.in[0] = 0x7F;  // the start byte of $FE at once
  rig.in[1] = 0xE0;  // and no transfer
  rig.m->ram[0x8D] = 0xFE;
  ASSERT_EQ(rig.Run([&] { QvSndDrvReceive(rig.m); }), 0);
  // This guards the range below, as begin() + 7 is valid only with seven or more entries.
  ASSERT_GE(charged.size(), 7u);
  // $100E appears once and $1012 is followed by $1014, so the branch back was not taken.
  EXPECT_EQ(std::vector<uint16_t>(charged.begin(), charged.begin() + 7),
            (std::vector<uint16_t>{0x100E, 0x1010, 0x1012, 0x1014, 0x102F, 0x1031, 0x1033}));
}

TEST(SndDrvUpload, KindSevenMovesPagesForwardsAndTheRestBackwards) {
  QvSndMainRig rig;
  rig.logReads = false;
  for (int i = 0; i < 0x103; i++) rig.m->ram[0x6000 + i] = uint8_t(i ^ 0x5A);
  Uploader up;
  // The frames give the source $6000, the destination $7000 and the length $0103, each in ports 2
  // and 3 with the low byte first. That is one full page and three bytes over.
  up.frames = {{0x7F, 7, 0x00, 0x60}, {0x01, 0, 0x00, 0x70}, {0x02, 0, 0x03, 0x01}, {0xE0, 0xE0}};
  up.Attach(rig);
  rig.m->ram[0x8D] = 0xFE;
  ASSERT_EQ(rig.Run([&] { QvSndDrvReceive(rig.m); }), 0);
  for (int i = 0; i < 0x103; i++) ASSERT_EQ(rig.m->ram[0x7000 + i], uint8_t(i ^ 0x5A)) << i;
  const Lines w = rig.Lines("W");
  ASSERT_EQ(w.size(), 0x103u);
  EXPECT_EQ(w[0], "W 7000 5A");
  // Entries 0 to 255 are the full page in rising order. The three left over follow as $7102, $7101
  // and $7100, so entry 256 is source byte $102, and $02 ^ $5A is $58.
  EXPECT_EQ(w[256], "W 7102 58");  // the rest from its last byte down
  EXPECT_EQ(w[258], "W 7100 5A");
}

TEST(SndDrvUpload, AnAbortGoesBackToTheBootCode) {
  QvSndMainRig rig;
  rig.logReads = false;
  Uploader up;
  // The middle frame sets port 0 only, so ports 1 to 3 keep the header's values. The abort is the
  // $F0 in port 1 of the last frame.
  up.frames = {{0x7F, 1, 0x00, 0x30}, {0x01}, {0xFF, 0xF0}};
  up.Attach(rig);
  rig.m->ram[0x8D] = 0xFE;
  // Run gives 1 for the way out to the boot code, 0 for a normal return and 2 when a song load
  // restarts the main loop.
  EXPECT_EQ(rig.Run([&] { QvSndDrvReceive(rig.m); }), 1);
  EXPECT_EQ(rig.Lines("D"), (Lines{"D 6C E0"}));
  // Bit 7 of the control register maps the boot ROM back in, so this has to be the last thing the
  // driver does.
  EXPECT_EQ(rig.log.back(), "C F1 80");
}

TEST(SndDrvSongLoad, ANewSongRelocatesItsTracksAndRestartsTheMainLoop) {
  QvSndMainRig rig;
  rig.logReads = false;
  rig.m->ram[0x80] = 0xFF;
  rig.m->ram[0xBB] = 0xFF;
  rig.m->ram[0x81] = 2;
  rig.PutWord(0x2000, 0x8000);  // the song's own base
  rig.PutWord(0x2002, 0x7FFF);  // unused track
  for (int t = 0; t < 8; t++) {
    rig.PutWord(uint16_t(0x2004 + 2 * t), t < 2 ? uint16_t(0x8010 + t) : 0x7FFF);
    rig.PutWord(uint16_t(0x2014 + 2 * t), t == 7 ? uint16_t(0x8100) : 0x7FFF);
  }
  Uploader up;
  // The console sends no data: $E0 in port 1 declines the transfer, and the song already written
  // at $2000 is used.
  up.frames = {{0x12, 0xE0}};
  up.Attach(rig);
  Params(rig, 0x11, 4, 0x60, 0x02);
  EXPECT_EQ(rig.Run([&] { QvSndDrvCommand(rig.m); }), 2);
  EXPECT_EQ(rig.m->ram[0xB9], 32);
  EXPECT_EQ(rig.m->ram[0x53], 0x80);
  // The header takes $24 bytes, so the track data starts at $2024. The offset is $2024 - $8000,
  // which wraps to $A024.
  EXPECT_EQ(rig.Word(0x00), 0xA024);
  // $8100 + $A024 is $12124, which wraps to $2124 in 16 bits.
  EXPECT_EQ(rig.Word(0x02 + 14), 0x2124);
  // The $7FFF of an unused track is a marker and is kept without adding the offset.
  EXPECT_EQ(rig.Word(0x02 + 0), 0x7FFF);
  EXPECT_EQ(rig.m->ram[0xF220 + 14], 0xFF);
  // A countdown of 1 runs out on the track's first step.
  EXPECT_EQ(rig.m->ram[0x26 + 14], 1);
  EXPECT_EQ(rig.m->ram[0x27 + 14], 28);
  EXPECT_EQ(rig.m->ram[0x80], 4);
  EXPECT_EQ(rig.m->ram[0xBC], 4);
  EXPECT_EQ(rig.m->ram[0x4D], 0x60);
  EXPECT_EQ(rig.m->ram[0x47], 1);
  EXPECT_EQ(rig.m->ram[0x48], 0xFF);
  const Lines p = rig.Lines("P");
  ASSERT_GE(p.size(), 2u);
  // A new song is answered with its own number on port 1, not the $FF given for the song already
  // playing, and again before the echo on port 0.
  EXPECT_EQ(p[0], "P1 04");
  EXPECT_EQ(p[1], "P0 11");
  EXPECT_EQ(rig.Lines("D")[0], "D 5C FF");
}
