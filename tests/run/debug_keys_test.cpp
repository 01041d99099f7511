// The debug keys through a keyboard-state slot (no display): F5's numbered
// and latest states with their chunk and log line, F9's restore in place and
// through an entry, the overworld dumps, the numbering and the byte watch.
#include "run/debug_keys.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "field/field_state.h"
#include "field/state_file.h"
#include "field/wram.h"
#include "render/vram_image.h"
#include "run/run_record.h"
#include "support/debug_state_rig.h"
#include "support/temp_files.h"

namespace {

// The levels are inputs that the key hook reads; the two counters are outputs that show how often
// a hook was called.
struct Keys {
  int f5 = 0, f9 = 0;
  int rebakes = 0;
  int pictures = 0;
};
// Global because the hooks are lambdas without captures and have no other way to reach the test's
// data.
Keys g_keys;

// Starts from fresh levels and counters, so a test can compare the counts with absolute numbers.
// Keys other than 5 and 9 read as up.
void InstallKeys() {
  g_keys = Keys{};
  QvDebugKeysHooks h{};
  h.keyDown = [](void*, int key) { return key == 5 ? g_keys.f5 : key == 9 ? g_keys.f9 : 0; };
  h.pictures = [](void*, QvRun*, int32_t) { g_keys.pictures++; };
  h.rebake = [](void*, QvRun*) { g_keys.rebakes++; };
  QvDebugKeysHooksSet(&h);
}

// Returns -1 for a file that cannot be opened, which keeps a missing file apart from an empty one
// (0).
long FileSize(const char* path) {
  FILE* f = fopen(path, "rb");
  if (!f) return -1;
  fseek(f, 0, SEEK_END);
  const long n = ftell(f);
  fclose(f);
  return n;
}

std::string ReadText(const char* path) {
  const std::vector<uint8_t> b = QvTestReadFile(path);
  return std::string(b.begin(), b.end());
}

// One call of the field keys with the given levels.
void Field(QvRun* run, int f5, int f9) {
  // The levels stay set after the call, so a test that then calls QvDebugKeysWorld directly still
  // sees them until it changes them.
  g_keys.f5 = f5;
  g_keys.f9 = f9;
  QvDebugKeysField(run);
}

TEST(DebugKeys, F5WritesTheNumberedAndLatestStatesWithTheVideoChunkAndOneLogLine) {
  QvTestDebugStateRig rig;
  ASSERT_NE(rig.state, nullptr);
  InstallKeys();
  rig.run->frame = 7;
  QvTestNotes notes;
  Field(rig.run.get(), 1, 0);
  Field(rig.run.get(), 1, 0);  // still held: no second save
  EXPECT_EQ(FileSize("qv_debug_001.state"), kQvStateFileVramLength);
  EXPECT_EQ(FileSize("qv_debug.state"), kQvStateFileVramLength);
  EXPECT_EQ(FileSize("qv_debug_002.state"), -1);
  EXPECT_EQ(g_keys.pictures, 1);
  EXPECT_EQ(notes.Count("[debug] F5: saved qv_debug_001.state (+ _frame/_screen.ppm; and qv_debug.state); logged in "
                        "qv_debug_log.txt\n"),
            1);
  const std::string log = ReadText(kQvDebugLogFile);
  ASSERT_EQ(log.substr(0, 5), "001  ");
  EXPECT_NE(log.find("  scene frame 7  loc 021  lead (40,56)\n"), std::string::npos) << log;
  // The first newline is also the last character, so the save wrote exactly one line.
  EXPECT_EQ(log.find('\n'), log.size() - 1);
  // Released, then pressed again: the next number.
  Field(rig.run.get(), 0, 0);
  Field(rig.run.get(), 1, 0);
  EXPECT_EQ(FileSize("qv_debug_002.state"), kQvStateFileVramLength);
}

// Without a pictures slot F5 writes the field frame as a P6 picture and the
// motion and screen lines after its log line.
TEST(DebugKeys, F5WithoutAPicturesSlotWritesTheFramePictureAndTheMotionLines) {
  QvTestDebugStateRig rig;
  ASSERT_NE(rig.state, nullptr);
  InstallKeys();
  // Replaces the hooks that InstallKeys has just set, this time with the pictures slot left null.
  // InstallKeys is still needed to clear g_keys.
  QvDebugKeysHooks h{};
  h.keyDown = [](void*, int key) { return key == 5 ? g_keys.f5 : 0; };
  h.rebake = [](void*, QvRun*) {};
  QvDebugKeysHooksSet(&h);
  std::vector<uint8_t> frame(256 * 224 * 3, 0);
  // Marks the first and last byte, so the checks below catch a wrong header length as well as a
  // cut-off picture.
  frame[0] = 0x11;
  frame[frame.size() - 1] = 0x22;
  rig.run->frameRgb = frame.data();
  QvTestNotes notes;
  Field(rig.run.get(), 1, 0);
  // The frame vector is declared after the rig and dies before it, so the run must not keep the
  // pointer.
  rig.run->frameRgb = nullptr;
  const std::vector<uint8_t> ppm = QvTestReadFile("qv_debug_001_frame.ppm");
  const std::string head = "P6 256 224 255 ";
  ASSERT_EQ(ppm.size(), head.size() + frame.size());
  EXPECT_EQ(std::string(ppm.begin(), ppm.begin() + long(head.size())), head);
  EXPECT_EQ(ppm[head.size()], 0x11);
  EXPECT_EQ(ppm.back(), 0x22);
  EXPECT_EQ(FileSize("qv_debug_001_screen.ppm"), -1);  // nothing was uploaded
  EXPECT_EQ(notes.Count("NOT PORTED"), 0);
  const std::string log = ReadText(kQvDebugLogFile);
  const size_t motion = log.find("     motion[0] valid 0 scene 0 cam (0,0)");
  ASSERT_NE(motion, std::string::npos) << log;
  EXPECT_GT(motion, log.find("  scene frame 0  loc 021"));
  EXPECT_NE(log.find("     motion[1] (next) valid 0"), std::string::npos) << log;
  EXPECT_NE(log.find("     screen 0x0 settings: render_scale "), std::string::npos) << log;
}

TEST(DebugKeys, F9InTheSameLocationRestoresWorkRamVideoMemoryAndTheLead) {
  QvTestDebugStateRig rig;
  ASSERT_NE(rig.state, nullptr);
  InstallKeys();
  QvWram* w = rig.state->wram;
  // Each value is saved, then overwritten with something else, so finding it again after F9 can
  // only come from the state file.
  QvWramWrite8(w, 0x7E1234, 0xA5);
  QvVramImageGet()->words[0x1234] = 0xBEEF;
  Field(rig.run.get(), 1, 0);
  Field(rig.run.get(), 0, 0);
  QvWramWrite8(w, 0x7E1234, 0x00);
  QvVramImageGet()->words[0x1234] = 0;
  // Cleared so that the 1 expected later shows that the restore itself marks tiles along with
  // bringing back the video words.
  QvRenderTileMarks()[0] = 0;
  rig.run->leadX = 1;
  rig.run->leadY = 2;
  rig.run->leadStepFacing = 0;
  rig.run->leadFacing = 0;
  QvTestNotes notes;
  Field(rig.run.get(), 0, 1);
  EXPECT_EQ(QvWramRead8(w, 0x7E1234), 0xA5);
  EXPECT_EQ(QvVramImageGet()->words[0x1234], 0xBEEF);
  EXPECT_EQ(QvRenderTileMarks()[0], 1);
  // The lead returns from (1,2) to the (40,56) that was current at the save.
  EXPECT_EQ(rig.run->leadX, 40);
  EXPECT_EQ(rig.run->leadY, 56);
  EXPECT_EQ(rig.run->leadStepFacing, 2);
  EXPECT_EQ(rig.run->leadFacing, 3);
  EXPECT_EQ(g_keys.rebakes, 1);
  EXPECT_EQ(notes.Count("[debug] F9: loaded qv_debug.state -> (40,56)\n"), 1);
  // A restore in the same location works in place and asks for no entry.
  EXPECT_EQ(rig.run->loadRequest, 0);
}

TEST(DebugKeys, F9WithoutALatestStateSaysSoAndChangesNothing) {
  QvTestDebugStateRig rig;
  ASSERT_NE(rig.state, nullptr);
  InstallKeys();
  // A marker byte that must survive, since a failed load may not touch work RAM.
  QvWramWrite8(rig.state->wram, 0x7E0200, 0x33);
  QvTestNotes notes;
  Field(rig.run.get(), 0, 1);
  EXPECT_EQ(notes.Count("[debug] F9: no/invalid qv_debug.state\n"), 1);
  EXPECT_EQ(QvWramRead8(rig.state->wram, 0x7E0200), 0x33);
  EXPECT_EQ(g_keys.rebakes, 0);
}

TEST(DebugKeys, F9InAnotherLocationEntersItWithoutAFadeThenRestoresWhenReached) {
  QvTestDebugStateRig rig(0x0E5);
  ASSERT_NE(rig.state, nullptr);
  InstallKeys();
  Field(rig.run.get(), 1, 0);
  Field(rig.run.get(), 0, 0);
  // The state was saved in 0x0E5. Moving the run to 0x010 afterwards makes F9 see a state from
  // another location.
  rig.run->trans.currentLocation = 0x010;
  // Starts at full brightness so that the 0 below shows the screen goes dark at once, with no
  // step-by-step fade.
  rig.run->brightness = 15;
  rig.run->leadX = 0;
  QvTestNotes notes;
  Field(rig.run.get(), 0, 1);
  // The location is printed in hexadecimal and the scene in decimal: 0x0E5 is 229.
  EXPECT_EQ(notes.Count("[debug] F9: qv_debug.state is loc 0E5 (scene 229) -- entering it, then restoring\n"), 1);
  // An entry from the field has kind 1; the overworld test below expects kind 3 for the same
  // state.
  EXPECT_EQ(rig.run->pending.kind, 1);
  EXPECT_EQ(rig.run->pending.location, 0x0E5);
  EXPECT_EQ(rig.run->pending.tileX, -1);
  EXPECT_EQ(rig.run->pending.arrivalX, -1.0);
  EXPECT_EQ(rig.run->loadRequest, 1);
  EXPECT_EQ(rig.run->transition, 1);
  EXPECT_EQ(rig.run->brightness, 0);
  EXPECT_EQ(g_keys.rebakes, 0);
  // While the entry runs, nothing; once it reached the location, the restore.
  Field(rig.run.get(), 0, 0);
  EXPECT_EQ(g_keys.rebakes, 0);
  // The test plays the part of the loader: it clears the request and the transition and moves the
  // run to the wanted location. The next call restores even though F9 is up.
  rig.run->loadRequest = 0;
  rig.run->transition = 0;
  rig.run->trans.currentLocation = 0x0E5;
  Field(rig.run.get(), 0, 0);
  EXPECT_EQ(g_keys.rebakes, 1);
  EXPECT_EQ(rig.run->leadX, 40);
  // A further call must not restore again, so the remembered restore is used up by the first one.
  Field(rig.run.get(), 0, 0);
  EXPECT_EQ(g_keys.rebakes, 1);
}

TEST(DebugKeys, AnEntryThatEndsElsewhereIsReportedOnceAndForgotten) {
  QvTestDebugStateRig rig(0x0E5);
  ASSERT_NE(rig.state, nullptr);
  InstallKeys();
  Field(rig.run.get(), 1, 0);
  Field(rig.run.get(), 0, 0);
  rig.run->trans.currentLocation = 0x010;
  Field(rig.run.get(), 0, 1);
  rig.run->loadRequest = 0;
  rig.run->transition = 0;
  // Ends the entry in 0x011, which is neither the start nor the target; the message prints it as
  // scene 17.
  rig.run->trans.currentLocation = 0x011;
  QvTestNotes notes;
  Field(rig.run.get(), 0, 0);
  // The second call finds nothing remembered, which is why the message is counted once.
  Field(rig.run.get(), 0, 0);
  EXPECT_EQ(notes.Count("[debug] F9: the entry ended in scene 17, not loc 0E5 -- nothing restored\n"), 1);
  EXPECT_EQ(g_keys.rebakes, 0);
}

TEST(DebugKeys, F9ForAnotherLocationDuringATransitionIsRefused) {
  QvTestDebugStateRig rig(0x0E5);
  ASSERT_NE(rig.state, nullptr);
  InstallKeys();
  Field(rig.run.get(), 1, 0);
  Field(rig.run.get(), 0, 0);
  rig.run->trans.currentLocation = 0x010;
  // A transition is already running, so the press is dropped and not queued: neither the load
  // request nor the pending entry is touched, and the user has to press again.
  rig.run->transition = 2;
  QvTestNotes notes;
  Field(rig.run.get(), 0, 1);
  EXPECT_EQ(notes.Count("[debug] F9: qv_debug.state is loc 0E5 -- not during a transition, press again\n"), 1);
  EXPECT_EQ(rig.run->loadRequest, 0);
  EXPECT_EQ(rig.run->pending.kind, 0);
}

TEST(DebugKeys, ScriptedKeysSaveAtOneFrameAndRestoreAtAnother) {
  QvTestDebugStateRig rig;
  ASSERT_NE(rig.state, nullptr);
  InstallKeys();
  // Each item is a key and the frame at which it counts as pressed. The real key levels stay 0
  // through the loop, so the save and the restore come from this list alone.
  QvTestEnv env("QV_DEBUG_KEYS", "f5@100,f9@200");
  QvWram* w = rig.state->wram;
  QvWramWrite8(w, 0x7E0300, 0x11);
  for (uint32_t f = 99; f <= 201; f++) {
    rig.run->frame = f;
    // Falls between the save at 100 and the restore at 200. The byte therefore reads 0x22 at frame
    // 199 and is back to 0x11 at the end.
    if (f == 150) QvWramWrite8(w, 0x7E0300, 0x22);
    Field(rig.run.get(), 0, 0);
    if (f == 199) {
      EXPECT_EQ(QvWramRead8(w, 0x7E0300), 0x22);
    }
  }
  EXPECT_EQ(FileSize("qv_debug_001.state"), kQvStateFileVramLength);
  EXPECT_EQ(FileSize("qv_debug_002.state"), -1);
  EXPECT_EQ(QvWramRead8(w, 0x7E0300), 0x11);
  EXPECT_EQ(g_keys.rebakes, 1);
  EXPECT_EQ(rig.run->loadRequest, 0);
}

TEST(DebugKeys, TheNumberSkipsNumbersTakenByAStateOrAWorkRamDump) {
  QvTestDebugStateRig rig;
  EXPECT_EQ(QvDebugStateNumber(), 1);
  QvTestWriteFile("qv_debug_001.state", std::vector<uint8_t>{1});
  QvTestWriteFile("qv_debug_002.wram", std::vector<uint8_t>{1});
  // Leaves a gap at 3. The result is the lowest free number, not one past the highest, and files
  // of either kind count as taken.
  QvTestWriteFile("qv_debug_004.state", std::vector<uint8_t>{1});
  EXPECT_EQ(QvDebugStateNumber(), 3);
}

TEST(DebugKeys, WorldF5WritesTheWorkRamDumpLayoutAndTheBatterySave) {
  QvTestDebugStateRig rig;
  ASSERT_NE(rig.state, nullptr);
  InstallKeys();
  QvWram* w = rig.state->wram;
  // These bytes sit on the edges of what is copied: the end of the first 64K, the start of the
  // second bank and the last of its 512 bytes (0x10000 + 0x1FF).
  w->bytes[0xFFFF] = 0x7E;
  w->bytes[0x10000] = 0x7F;
  w->bytes[0x101FF] = 0x55;
  w->bytes[0x10200] = 0x99;  // beyond the 512 bytes: zero in the dump
  rig.run->frame = 3;
  QvTestNotes notes;
  g_keys.f5 = 1;
  QvDebugKeysWorld(rig.run.get());
  const std::vector<uint8_t> dump = QvTestReadFile("qv_debug_001.wram");
  // The file has the full 128K length although only the first 66,048 bytes (65,536 + 512) carry
  // memory contents; the rest is zero.
  ASSERT_EQ(dump.size(), 131072u);
  EXPECT_EQ(dump[0xFFFF], 0x7E);
  EXPECT_EQ(dump[0x10000], 0x7F);
  EXPECT_EQ(dump[0x101FF], 0x55);
  EXPECT_EQ(dump[0x10200], 0);
  EXPECT_EQ(QvTestReadFile("qv_debug.wram"), dump);
  EXPECT_EQ(FileSize("qv_debug_001.srm"), 8192);
  EXPECT_EQ(FileSize("qv_debug.srm"), 8192);
  EXPECT_EQ(notes.Count("[debug] F5: no scene (overworld/menu) -> wrote qv_debug_001.wram (128K) + qv_debug_001.srm "
                        "(8K), and qv_debug.wram/.srm; logged in qv_debug_log.txt; replay with --menutest "
                        "qv_debug_001.wram\n"),
            1);
  EXPECT_NE(ReadText(kQvDebugLogFile).find("  world frame 3  loc 021  lead (0,0)\n"), std::string::npos);
  // The next save takes the next number: the dump holds 001.
  EXPECT_EQ(QvDebugStateNumber(), 2);
}

TEST(DebugKeys, WorldF9EntersOnlyFromTheOpenOverworld) {
  QvTestDebugStateRig rig(0x0E5);
  ASSERT_NE(rig.state, nullptr);
  InstallKeys();
  {
    QvTestNotes notes;
    // Nothing has been saved yet, so this press can only report the missing state.
    g_keys.f9 = 1;
    QvDebugKeysWorld(rig.run.get());
    EXPECT_EQ(notes.Count("[debug] F9: no/invalid qv_debug.state\n"), 1);
  }
  Field(rig.run.get(), 1, 0);
  // Also lets F9 up. A press counts only when the key was up before, so the next one would
  // otherwise be ignored.
  Field(rig.run.get(), 0, 0);
  rig.run->overworld = 1;
  // The run is on the overworld but the menu state is not 0, so it does not count as open and the
  // entry is refused.
  rig.run->menu.state = 2;
  {
    QvTestNotes notes;
    g_keys.f9 = 1;
    QvDebugKeysWorld(rig.run.get());
    EXPECT_EQ(notes.Count("[debug] F9: qv_debug.state is loc 0E5 -- only from the open overworld, press again\n"), 1);
    EXPECT_EQ(rig.run->loadRequest, 0);
  }
  // The refused press must be released first, or the key would count as held and the retry would
  // do nothing.
  g_keys.f9 = 0;
  QvDebugKeysWorld(rig.run.get());
  rig.run->menu.state = 0;
  g_keys.f9 = 1;
  QvDebugKeysWorld(rig.run.get());
  EXPECT_EQ(rig.run->pending.kind, 3);
  EXPECT_EQ(rig.run->pending.location, 0x0E5);
  EXPECT_EQ(rig.run->transition, 1);
  EXPECT_EQ(rig.run->brightness, 0);
}

TEST(DebugKeys, TheByteWatchIsSilentAtFirstThenPrintsEachChange) {
  QvTestDebugStateRig rig;
  ASSERT_NE(rig.state, nullptr);
  // The entry "zz" is not a hexadecimal number and yields no output, while the entry after it is
  // still watched.
  QvTestEnv env("QV_BYTEWATCH", "0100,7E0102,zz,1FFFF");
  QvWram* w = rig.state->wram;
  testing::internal::CaptureStdout();
  // Only records the starting values; later calls compare against them.
  QvDebugByteWatch(w, 1);
  QvWramWrite8(w, 0x7E0100, 0x44);
  QvWramWrite8(w, 0x7E0102, 0x55);
  QvDebugByteWatch(w, 2);
  // Nothing was written since frame 2, so this call prints no line: a change is reported once.
  QvDebugByteWatch(w, 3);
  // Masked to 17 bits this address is $1FFFF, the last byte of work RAM and the fourth entry of
  // the list.
  QvWramWrite8(w, 0x7FFFFF, 0x66);
  QvDebugByteWatch(w, 4);
  const std::string out = testing::internal::GetCapturedStdout();
  // $7E0102 masked to 17 bits is $00102.
  EXPECT_EQ(out,
            "bytewatch f2 $00100 21 -> 44\n"
            "bytewatch f2 $00102 00 -> 55\n"
            "bytewatch f4 $1FFFF 00 -> 66\n");
}

}  // namespace
