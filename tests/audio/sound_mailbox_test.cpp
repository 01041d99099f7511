/*
 * Drives sound commands through the mailbox at $1E00 to $1E03 of the memory image and checks where
 * they end up. Without a host a post leaves the command byte in place; once Host() has put a
 * reference-side host in the program-wide slot, the bytes reach the driver's input ports and $1E00
 * is cleared. The fixture resets the shared audio state and turns the four timing flags off, so a
 * test of timed behaviour installs its own hooks before posting. Results are read from the image,
 * the host's call record, the counters and the trace text.
 */
#include "audio/sound_mailbox.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "audio/apu_tape.h"
#include "audio/audio_host.h"
#include "audio/cpu_timeline.h"
#include "audio/driver_upload.h"
#include "audio/snes_apu.h"
#include "audio/song_load.h"
#include "audio/sound_post.h"
#include "field/field_sound_hooks.h"
#include "field/field_state.h"
#include "field/wram.h"
#include "support/host_sound_data.h"
#include "support/song_load_rig.h"
#include "support/temp_files.h"

namespace {

// The audio modules keep counters, hooks and the program-wide host outside the fixture, so this
// runs both before and after a test. Without it, exact counts such as rowEvents == 7 would depend
// on which tests ran earlier.
void ResetAll() {
  QvAudioHostTestReset();
  QvAudioTimelineTestReset();
  QvApuTapeTestReset();
  QvAudioUploadTestReset();
  QvSoundPostTestReset();
  QvAudioSongLoadTestReset();
  QvSoundMailboxTestReset();
}

int On(void*) { return 1; }
int Off(void*) { return 0; }
// A fixed frame number, so that the expected traces can spell out "f77".
int32_t Frame77(void*) { return 77; }

// The side_ member is constructed before SetUp runs, so the reference side is already selected
// when a test creates its host. Inputs() and the tests reach straight into host_->reference and
// depend on that.
class SoundMailbox : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAll();
    w_ = std::make_unique<QvWram>();
    memset(w_->bytes, 0, sizeof w_->bytes);
    wram_ = w_->bytes;
    // The ready byte. The song reply tests show that bit 7 must be set: 0x80 and 0xE0 are
    // accepted, 0x60 and 0x7F are refused.
    wram_[0x1E05] = 0xE0;
    QvSoundMailboxHooks h{};
    h.frameTiming = Off;
    h.paced = Off;
    h.soundInstant = Off;
    h.syncFree = Off;
    QvSoundMailboxHooksSet(&h);
  }
  void TearDown() override {
    // The host was created from the container in assets_, so it is freed before the container
    // goes.
    if (host_) QvAudioFree(host_);
    assets_.reset();
    ResetAll();
  }
  // A reference-side host with the driver in place, made the program-wide one.
  QvAudioHost* Host() {
    // Kept in a member because the container has to outlive this call along with the host. Call
    // Host() once per test: a second call would replace both pointers without freeing the first
    // host.
    assets_ = std::make_unique<QvTestSoundAssets>(QvTestSoundAssetsPlan{});
    host_ = QvAudioCreateInstant(nullptr, 0, &assets_->container);
    QvSoundHostSet(host_);
    return host_;
  }
  std::vector<uint8_t> Box() const { return {wram_[0x1E00], wram_[0x1E01], wram_[0x1E02], wram_[0x1E03]}; }
  // Points at the live ports, not at a copy, and needs Host() to have run. A test that compares
  // before and after must copy the four bytes first.
  const uint8_t* Inputs() const { return host_->reference->inputs; }
  int32_t VmPost(int32_t line) { return QvSoundHookVmPost(host_, w_.get(), line, -1); }

  QvTestEnv side_{"QV_AUDIO_SPC", "ref"};
  std::unique_ptr<QvWram> w_;
  uint8_t* wram_ = nullptr;
  std::unique_ptr<QvTestSoundAssets> assets_;
  QvAudioHost* host_ = nullptr;
};

using Bytes = std::vector<uint8_t>;

// ---- Mailbox bytes without a host ----

TEST_F(SoundMailbox, WithoutAHostEveryPostWritesTheMailboxAndKeepsTheCommand) {
  EXPECT_EQ(QvSoundMenuCmd18(wram_, 0x21), 1);
  EXPECT_EQ(Box(), (Bytes{0x18, 0x21, 0x80, 0x00}));
  QvSoundMenuCmd19(wram_, 0x22, "item");
  EXPECT_EQ(Box(), (Bytes{0x19, 0x22, 0x80, 0x00}));
  // The parameter is bit 3 of $2990: 0xFF gives 0x08, and 0xF7, which has just that bit clear,
  // gives 0x00.
  wram_[0x2990] = 0xFF;
  QvSoundStereoSet(wram_);
  EXPECT_EQ(Box(), (Bytes{0xF3, 0x08, 0x80, 0x00}));
  wram_[0x2990] = 0xF7;
  QvSoundStereoSet(wram_);
  EXPECT_EQ(wram_[0x1E01], 0x00);
  // A post with no host returns 0 and does not clear the command, so $1E00 still holds 0xF3 from
  // the stereo call.
  EXPECT_EQ(QvSoundPost(wram_), 0);
  EXPECT_EQ(wram_[0x1E00], 0xF3);
}

TEST_F(SoundMailbox, ACursorEffectIsThrottledUntilCommand19OrThreeFramesOfCountdown) {
  EXPECT_EQ(QvSoundMenuCmd18(wram_, 0x21), 1);
  EXPECT_EQ(wram_[0x0D76], 3);
  // Cleared by hand so that a pan written by the throttled call would show up as 0x80.
  wram_[0x1E02] = 0x00;
  // The same frame: the command and id are written, the pan is not, nothing posted.
  EXPECT_EQ(QvSoundMenuCmd18(wram_, 0x22), 0);
  EXPECT_EQ(Box(), (Bytes{0x18, 0x22, 0x00, 0x00}));
  EXPECT_EQ(wram_[0x0D76], 3);
  // Command 19 ignores the countdown and also resets it to 0, which is why the next command 18
  // goes through in the same frame.
  QvSoundMenuCmd19(wram_, 0x30, "main");
  EXPECT_EQ(wram_[0x0D76], 0);
  EXPECT_EQ(QvSoundMenuCmd18(wram_, 0x23), 1);
  // The menu's countdown, one a frame.
  for (int frame = 0; frame < 3; ++frame) {
    // The countdown stands at 3, 2 and 1 on these three tries and refuses each of them. It reaches
    // 0 after the last decrement, so the call after the loop posts.
    EXPECT_EQ(QvSoundMenuCmd18(wram_, 0x24), 0) << frame;
    wram_[0x0D76] = uint8_t(wram_[0x0D76] - 1);
  }
  EXPECT_EQ(QvSoundMenuCmd18(wram_, 0x25), 1);
  const QvSoundPostStats* st = QvSoundPostStatsGet();
  // Seven calls of command 18 were made: ids 21, 22 and 23, id 24 three times, and 25. Ids 21, 23
  // and 25 were posted; the command 19 call is not part of either count.
  EXPECT_EQ(st->rowEvents, 7);
  EXPECT_EQ(st->rowPosts, 3);
}

TEST_F(SoundMailbox, MenuAndNamingEffectsCountAndTraceTheirOutcome) {
  QvTestEnv trace("QV_MENUSFX", "1");
  testing::internal::CaptureStdout();
  // A screen effect goes through the command 18 path, so a posted one prints two lines, that of
  // the post and that of the screen. A throttled one prints just the screen's line.
  QvSoundMenuScreenSfx(wram_, 0x2A, "equip");
  QvSoundMenuScreenSfx(wram_, 0x2B, "equip");
  QvSoundMenuScreenSilent("equip");
  // The naming screen shares the countdown at $0D76, which the menu effect above left at 3.
  // Without this, id 0C would be throttled as well.
  wram_[0x0D76] = 0;
  QvSoundNameScreenSfx(wram_, 0x0C, "hero");
  QvSoundNameScreenSfx(wram_, 0x0D, "hero");
  QvSoundNameScreenSilent("hero");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "menusfx: cmd=18 id=2A pan=80 posted (throttle $0D76 -> 3)\n"
            "menusfx-menu: equip -> cmd=18 id=2A pan=80 posted\n"
            "menusfx-menu: equip -> cmd=18 id=2B pan=80 THROTTLED\n"
            "menusfx-menu: equip -> SILENT (no post)\n"
            "menusfx: cmd=18 id=0C pan=80 posted (throttle $0D76 -> 3)\n"
            "namesfx: hero -> cmd=18 id=0C pan=80 posted\n"
            "namesfx: hero -> cmd=18 id=0D pan=80 THROTTLED\n"
            "namesfx: hero -> SILENT (no post)\n");
  const QvSoundPostStats* st = QvSoundPostStatsGet();
  EXPECT_EQ(st->menuEvents, 2);
  EXPECT_EQ(st->menuPosts, 1);
  EXPECT_EQ(st->menuSilent, 1);
  EXPECT_EQ(st->menuAny, 1);
  EXPECT_EQ(st->nameEvents, 2);
  EXPECT_EQ(st->namePosts, 1);
  EXPECT_EQ(st->nameSilent, 1);
  EXPECT_EQ(st->nameAny, 1);
}

TEST_F(SoundMailbox, DoorAndChestEffectsTakeTheIdAndTheObjectsPan) {
  QvTestEnv trace("QV_FIELDSFX", "1");
  // The id is given as a bus address, where $7E0000 is the start of the image, so 0x7E01FC is
  // offset 0x01FC. The pan comes from $0A00 plus the object number in $0197: object 2 reads $0A02
  // = C0, and object 0xFF reads $0AFF = 10, the top of the range.
  struct Case {
    uint32_t idAddress;
    const char* name;
    uint8_t object;
    const char* line;
  } cases[] = {
      {0x7E01FC, "door", 2, "fieldsfx: door -> cmd=19 id=41 pan=C0 posted (C0/1B90, unthrottled)\n"},
      {0x7E01FB, "chest", 0xFF, "fieldsfx: chest -> cmd=19 id=42 pan=10 posted (C0/1B90, unthrottled)\n"},
  };
  wram_[0x01FC] = 0x41;
  wram_[0x01FB] = 0x42;
  wram_[0x0A02] = 0xC0;
  wram_[0x0AFF] = 0x10;
  wram_[0x0D76] = 3;  // not the menu's throttle
  for (const Case& c : cases) {
    wram_[0x0197] = c.object;
    testing::internal::CaptureStdout();
    QvSoundFieldCmd19Post(nullptr, w_.get(), c.idAddress, c.name);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
    EXPECT_EQ(Box(), (Bytes{0x19, wram_[c.idAddress - 0x7E0000], wram_[0x0A00 + c.object], 0x00})) << c.name;
  }
  EXPECT_EQ(QvSoundPostStatsGet()->fieldPosts, 2);
  // A null image is refused with 0 before anything is read from it.
  EXPECT_EQ(QvSoundFieldCmd19Post(nullptr, nullptr, 0x7E01FC, "door"), 0);
}

TEST_F(SoundMailbox, ThePreludeLeavesItsLastPostsBytesAndCountsFive) {
  QvTestEnv trace("QV_MENUSFX", "1");
  testing::internal::CaptureStdout();
  QvSoundMenuPrelude(wram_, "main");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "menusfx-menu: main prelude 5 -> 70/00, 18/FF, 19/FF, 82/01, 83/01 (C2/8096, unthrottled)\n");
  // The command and first parameter are the last pair of the trace, 83/01. With no host the
  // earlier posts are simply overwritten in the mailbox.
  EXPECT_EQ(Box(), (Bytes{0x83, 0x01, 0xFF, 0x00}));
  EXPECT_EQ(QvSoundPostStatsGet()->menuEvents, 5);
  EXPECT_EQ(QvSoundPostStatsGet()->menuPosts, 5);
}

TEST_F(SoundMailbox, WithoutAnImageNothingIsCountedOrWritten) {
  EXPECT_EQ(QvSoundMenuCmd18(nullptr, 1), 0);
  QvSoundMenuCmd19(nullptr, 1, "x");
  QvSoundMenuScreenSfx(nullptr, 1, "x");
  QvSoundNameScreenSfx(nullptr, 1, "x");
  QvSoundStereoSet(nullptr);
  QvSoundMenuPrelude(nullptr, "x");
  EXPECT_EQ(QvSoundPost(nullptr), 0);
  const QvSoundPostStats* st = QvSoundPostStatsGet();
  // One sum covers the four counters, since none of them should move when the image is null.
  EXPECT_EQ(st->rowEvents + st->menuEvents + st->nameEvents + st->fieldPosts, 0);
}

// ---- The battle music ----

TEST_F(SoundMailbox, BattleMusicChoosesTheSwitchOrTheSongByBit6Of2A1F) {
  // The two flag values are complements, so bit 6 alone decides. 0x40 sends the switch 70/01 and
  // leaves $1E10 as it was; 0xBF sends 14 with the song number from $01FA and sets $1E10 to 0xFF.
  struct Case {
    uint8_t flags;
    Bytes box;
    uint8_t wantedSet;
    const char* trace;
  } cases[] = {
      {0x40, {0x70, 0x01, 0x00, 0x00}, 0xAA, "[snd] field f77 C0/1BDF cmd=70 p1=01 p2=00 p3=00 sink=0\n"},
      {0xBF, {0x14, 0x33, 0x00, 0x00}, 0xFF, "[snd] field f77 C0/1BCE cmd=14 p1=33 p2=00 p3=00 sink=0\n"},
  };
  QvTestEnv trace("QV_SNDTRACE", "1");
  QvSoundPostHooks ph{};
  ph.gameFrame = Frame77;
  QvSoundPostHooksSet(&ph);
  QvFieldState s{};
  s.wram = w_.get();
  for (const Case& c : cases) {
    // A fresh note collector per case, so its text holds this case's trace line and nothing from
    // the one before.
    QvTestNotes notes;
    wram_[0x2A1F] = c.flags;
    wram_[0x01FA] = 0x33;
    // A marker that differs from 0xFF, so an untouched byte can be told from a written one.
    wram_[0x1E10] = 0xAA;
    EXPECT_EQ(QvSoundBattleMusic(nullptr, &s), 0);
    EXPECT_EQ(Box(), c.box);
    EXPECT_EQ(wram_[0x1E10], c.wantedSet);
    EXPECT_EQ(notes.text, c.trace);
  }
  EXPECT_EQ(QvSoundBattleMusic(nullptr, nullptr), 0);
}

// ---- Through the host ----

TEST_F(SoundMailbox, APostReachesTheDriverThroughTheProgramWideHost) {
  ASSERT_NE(Host(), nullptr);
  EXPECT_EQ(QvSoundMenuCmd18(wram_, 0x21), 1);
  // The cleared command byte shows that the host took the post; the driver's ports hold the bytes
  // now.
  EXPECT_EQ(wram_[0x1E00], 0x00);
  EXPECT_EQ(Inputs()[0], 0x18);
  EXPECT_EQ(Inputs()[1], 0x21);
  EXPECT_EQ(Inputs()[2], 0x80);
  // Throttled: written, not posted, the driver saw nothing new.
  EXPECT_EQ(QvSoundMenuCmd18(wram_, 0x22), 0);
  EXPECT_EQ(wram_[0x1E00], 0x18);
  EXPECT_EQ(Inputs()[1], 0x21);
  // Unthrottled.
  QvSoundMenuCmd19(wram_, 0x23, "main");
  EXPECT_EQ(wram_[0x1E00], 0x00);
  EXPECT_EQ(Inputs()[0], 0x19);
  EXPECT_EQ(Inputs()[1], 0x23);
}

TEST_F(SoundMailbox, ASilentEventPostsNothing) {
  ASSERT_NE(Host(), nullptr);
  // Copied, because Inputs() points at live ports and comparing them with themselves would prove
  // nothing.
  const Bytes before(Inputs(), Inputs() + 4);
  const int64_t frames = QvAudioFramesRun();
  QvSoundMenuScreenSilent("status");
  QvSoundNameScreenSilent("hero");
  EXPECT_EQ(Bytes(Inputs(), Inputs() + 4), before);
  EXPECT_EQ(QvAudioFramesRun(), frames);
  EXPECT_EQ(QvSoundPostStatsGet()->menuSilent, 1);
  EXPECT_EQ(QvSoundPostStatsGet()->nameSilent, 1);
}

TEST_F(SoundMailbox, ThePricedPostRestoresTheCallSettingsAndTraces) {
  ASSERT_NE(Host(), nullptr);
  QvSoundMailboxHooks h{};
  // Frame timing has to be on here for the post to be priced from a starting line.
  h.frameTiming = On;
  h.paced = Off;
  h.soundInstant = Off;
  h.syncFree = Off;
  QvSoundMailboxHooksSet(&h);
  QvTestEnv trace("QV_SNDTRACE", "1");
  QvTestEnv line("QV_BATTLESND_LINE", "150");
  wram_[0x1E00] = 0x81;
  wram_[0x1E01] = 0x05;
  QvTestNotes notes;
  EXPECT_EQ(QvSoundPostPriced(host_, wram_, "C0/1BCE", 1), 1);
  EXPECT_EQ(wram_[0x1E00], 0);
  EXPECT_EQ(Inputs()[0], 0x81);
  // The starting line comes from QV_BATTLESND_LINE. The three settings after it are checked once
  // the call is over, so a value that the priced post changed for itself and did not put back
  // would fail here.
  EXPECT_EQ(host_->call.startLine, 150);
  EXPECT_EQ(host_->call.callPoint, 4224);
  EXPECT_EQ(host_->call.nmiLength, 4224);
  EXPECT_EQ(host_->call.irqLine, -1);
  char want[160];
  // Built from the host's own record after the call, so the test checks that trace and record
  // agree without fixing a cycle count. The other trace line reads f0 because no gameFrame hook is
  // set.
  snprintf(want, sizeof want, "[snd] field C0/1BCE priced: %lld master cycles, %d NMI(s) crossed, returns on line %d\n",
           (long long)host_->call.lastPriced, host_->call.lastNmis, int(host_->call.lastReturnLine));
  EXPECT_EQ(notes.Count("[snd] field f0 C0/1BCE cmd=81 p1=05 p2=00 p3=00 sink=1\n"), 1);
  EXPECT_EQ(notes.Count(want), 1);
}

TEST_F(SoundMailbox, PostAtALineStartsThatFarPastTheVblankAndRestores) {
  ASSERT_NE(Host(), nullptr);
  EXPECT_EQ(QvAudioLineToMaster(10), 64108);
  wram_[0x1E00] = 0x81;
  const int32_t nmis = QvSoundHookPostAt(host_, wram_, 10, 0);
  EXPECT_EQ(nmis, host_->call.lastNmis);
  EXPECT_EQ(Inputs()[0], 0x81);
  EXPECT_EQ(host_->call.callPoint, 4224);
  EXPECT_EQ(host_->call.nmiLength, 4224);
  EXPECT_EQ(host_->call.irqLine, -1);
  EXPECT_EQ(QvSoundHookPostAt(nullptr, wram_, 10, 0), 0);
}

TEST_F(SoundMailbox, TheCallStartsAtTheLineOrAtTheVblankFlagsPoint) {
  ASSERT_NE(Host(), nullptr);
  QvSoundMailboxHooks h{};
  h.frameTiming = On;
  h.paced = Off;
  h.soundInstant = Off;
  h.syncFree = Off;
  QvSoundMailboxHooksSet(&h);
  struct Case {
    int32_t line;
    int vblank;
    int32_t start;
  } cases[] = {{10, 0, 64108}, {10, 1, 64108}, {0, 1, 4224}, {0, 0, 0}};
  for (const Case& c : cases) {
    // A value no case expects, so a call that left actualStart alone would be noticed.
    host_->call.actualStart = -7;
    host_->carry = 0;  // the side has not run ahead into this frame
    wram_[0x1E00] = 0x81;
    QvSoundHookPostAt(host_, wram_, c.line, c.vblank);
    EXPECT_EQ(host_->call.actualStart, c.start) << c.line << " " << c.vblank;
  }
  // The priced post of the battle glue: the vblank flag alone picks the point.
  for (const Case& c : {Case{0, 1, 4224}, Case{0, 0, 0}}) {
    host_->call.actualStart = -7;
    host_->carry = 0;
    wram_[0x1E00] = 0x81;
    QvSoundPostPriced(host_, wram_, "C0/1BCE", c.vblank);
    EXPECT_EQ(host_->call.actualStart, c.start) << c.vblank;
    EXPECT_EQ(host_->call.callPoint, 4224);
    EXPECT_EQ(host_->call.nmiLength, 4224);
  }
}

TEST_F(SoundMailbox, TheEventScriptPostStartsOnTheCatchUpLineWhenThereIsOne) {
  ASSERT_NE(Host(), nullptr);
  QvFieldSoundHooks fh = QvSoundFieldHooksMake(host_);
  ASSERT_EQ(fh.context, host_);
  struct Case {
    int32_t catchUp;
    int32_t line;
    int32_t start;
  } cases[] = {{-1, 30, 30}, {0, 30, 0}, {12, 200, 12}};
  for (const Case& c : cases) {
    QvSoundCatchUpLineSet(c.catchUp);
    wram_[0x1E00] = 0x81;
    const int32_t r = fh.post(fh.context, w_.get(), c.line, -1);
    EXPECT_EQ(host_->call.startLine, c.start);
    EXPECT_EQ(r, host_->call.lastNmis * 1024 + int32_t(host_->call.lastReturnLine));
    EXPECT_EQ(wram_[0x1E00], 0);
  }
  EXPECT_EQ(fh.post(nullptr, w_.get(), 30, -1), -1);
}

TEST_F(SoundMailbox, TheEventScriptPostTracesNonZeroCommandsAndDropsTheNmisWhenUploadsAreInstant) {
  ASSERT_NE(Host(), nullptr);
  QvTestEnv trace("QV_SNDTRACE", "1");
  QvSoundPostHooks ph{};
  ph.gameFrame = Frame77;
  QvSoundPostHooksSet(&ph);
  // Removes any catch-up line, so that the 40 passed below is the line the call starts on.
  QvSoundCatchUpLineSet(-1);
  {
    QvTestNotes notes;
    wram_[0x1E00] = 0x00;
    VmPost(40);
    EXPECT_EQ(notes.text, "");
  }
  for (int instant = 0; instant < 2; ++instant) {
    QvSoundMailboxHooks h{};
    h.frameTiming = Off;
    h.paced = Off;
    // The two passes differ in this flag alone. The trace reports the NMIs that were really
    // crossed in both, while the returned value drops them when uploads are instant.
    h.soundInstant = instant ? On : Off;
    h.syncFree = Off;
    QvSoundMailboxHooksSet(&h);
    QvTestNotes notes;
    wram_[0x1E00] = 0x81;
    wram_[0x1E01] = 0x3C;
    const int32_t r = VmPost(40);
    const int32_t nmis = host_->call.lastNmis;
    const int32_t line = int32_t(host_->call.lastReturnLine);
    char want[160];
    snprintf(want, sizeof want, "[snd] vm f77 cmd=81 p1=3C from line 40: %d NMI(s) crossed, returns on line %d\n",
             nmis, line);
    EXPECT_EQ(notes.text, want) << instant;
    EXPECT_EQ(r, (instant ? 0 : nmis) * 1024 + line) << instant;
  }
}

TEST_F(SoundMailbox, TheSongReplyRefusesWhatIsNoSongLoadOfAKnownSong) {
  ASSERT_NE(Host(), nullptr);
  const int32_t count = QvAudioSongCount(host_);
  // Commands 12 and 18 are not song loads here, 0x60 lacks the ready bit, and count is one past
  // the last song number. The song travels as a byte, so count has to stay below 256 or it would
  // wrap round to a known song.
  struct Case {
    uint8_t ready, command;
    int32_t song;
  } cases[] = {{0xE0, 0x12, 0}, {0xE0, 0x18, 0}, {0x60, 0x14, 0}, {0xE0, 0x14, count}, {0xE0, 0x10, 0xFF}};
  for (const Case& c : cases) {
    wram_[0x1E05] = c.ready;
    wram_[0x1E00] = c.command;
    wram_[0x1E01] = uint8_t(c.song);
    uint8_t out[2] = {0xAB, 0xCD};
    EXPECT_EQ(QvSoundHookSongReply(host_, w_.get(), out), 0) << int(c.command);
    // The marker must survive: a refused reply leaves the caller's buffer alone.
    EXPECT_EQ(out[0], 0xAB);
  }
}

TEST_F(SoundMailbox, TheSongReplyGivesTheSecondAttributeThenTheFirstForASongLoad) {
  // Two songs: 0 with attributes 3/$7A, 1 with $C5 (low nibble 5)/$01.
  QvTestSongHost rig(QvTestSongContainer({QvTestSongRecord({}, 0x03, 0x7A), QvTestSongRecord({}, 0xC5, 0x01)}));
  ASSERT_EQ(QvAudioSongCount(rig.host), 2);
  auto image = std::make_unique<QvWram>();
  QvWram& w = *image;
  memset(w.bytes, 0, sizeof w.bytes);
  // Commands 10, 11, 14 and 15 are answered; 12 and 13 are not. Song 2 is one past the end, and
  // 0x7F has the ready bit clear. The first attribute loses its high nibble on the way out, so
  // 0xC5 comes back as 0x05.
  struct Case {
    uint8_t ready, command, song;
    int32_t result;
    uint8_t out0, out1;
  } cases[] = {
      {0x80, 0x10, 0, 1, 0x7A, 0x03}, {0xE0, 0x11, 1, 1, 0x01, 0x05}, {0xE0, 0x14, 0, 1, 0x7A, 0x03},
      {0xE0, 0x15, 1, 1, 0x01, 0x05}, {0xE0, 0x12, 0, 0, 0xAB, 0xCD}, {0xE0, 0x13, 1, 0, 0xAB, 0xCD},
      {0xE0, 0x14, 2, 0, 0xAB, 0xCD}, {0x7F, 0x14, 0, 0, 0xAB, 0xCD},
  };
  for (const Case& c : cases) {
    w.bytes[0x1E05] = c.ready;
    w.bytes[0x1E00] = c.command;
    w.bytes[0x1E01] = c.song;
    uint8_t out[2] = {0xAB, 0xCD};
    EXPECT_EQ(QvSoundHookSongReply(rig.host, &w, out), c.result) << int(c.command) << " " << int(c.song);
    EXPECT_EQ(out[0], c.out0) << int(c.command) << " " << int(c.song);
    EXPECT_EQ(out[1], c.out1) << int(c.command) << " " << int(c.song);
  }
  // Without an image the reply returns 0 before the null output pointer is used.
  EXPECT_EQ(QvSoundHookSongReply(rig.host, nullptr, nullptr), 0);
}

// The menus wait on what their posts crossed only where the driver's time is
// modelled; the window-table load they charge is gone after the call.
TEST_F(SoundMailbox, ACountedPostGivesItsNmisOnlyInTimedRunsAndClearsItsWindowLoad) {
  EXPECT_EQ(QvSoundPostCounted(wram_, 1), 0);  // no host
  ASSERT_NE(Host(), nullptr);
  struct Case {
    int frameTiming, instant, counted;
  };
  // The NMIs are handed back with frame timing on and instant sound off; the other two
  // combinations return 0 although the post itself still runs.
  for (const Case c : {Case{0, 0, 0}, Case{1, 0, 1}, Case{1, 1, 0}}) {
    QvSoundMailboxHooks h{};
    h.frameTiming = c.frameTiming ? On : Off;
    h.paced = Off;
    h.soundInstant = c.instant ? On : Off;
    h.syncFree = Off;
    QvSoundMailboxHooksSet(&h);
    host_->call.lastNmis = -7;  // what the call leaves shows through
    wram_[0x1E00] = 0x81;
    wram_[0x1E01] = 0x10;
    wram_[0x1E02] = 0xFF;
    const int32_t nmis = QvSoundPostCounted(wram_, 1);
    EXPECT_EQ(Inputs()[0], 0x81) << c.frameTiming << c.instant;
    EXPECT_NE(host_->call.lastNmis, -7) << c.frameTiming << c.instant;
    EXPECT_EQ(nmis, c.counted ? host_->call.lastNmis : 0) << c.frameTiming << c.instant;
    // These settings sit in the host's call record, so a load left behind would carry over into
    // later posts through the same host.
    EXPECT_EQ(host_->call.hdma.mode, 0) << c.frameTiming << c.instant;
    EXPECT_EQ(host_->call.hdma.wram, nullptr) << c.frameTiming << c.instant;
  }
}

TEST_F(SoundMailbox, TheDriverIsBusyOnlyInTimedRunsWhilePort1IsSet) {
  EXPECT_EQ(QvSoundDriverBusy(), 0);  // no host
  ASSERT_NE(Host(), nullptr);
  // The output port is set by hand, so the answer depends on the flags and this byte alone and not
  // on what the driver happens to do.
  host_->reference->outputs[1] = 0x05;
  EXPECT_EQ(QvSoundDriverBusy(), 0);  // not timed
  QvSoundMailboxHooks h{};
  h.paced = On;
  h.frameTiming = Off;
  h.soundInstant = Off;
  h.syncFree = Off;
  QvSoundMailboxHooksSet(&h);
  EXPECT_EQ(QvSoundDriverBusy(), 1);
  host_->reference->outputs[1] = 0x00;
  EXPECT_EQ(QvSoundDriverBusy(), 0);
  host_->reference->outputs[1] = 0x05;
  // Instant sound overrides pacing: port 1 is still nonzero, yet the driver no longer counts as
  // busy.
  h.soundInstant = On;
  QvSoundMailboxHooksSet(&h);
  EXPECT_EQ(QvSoundDriverBusy(), 0);
}

TEST_F(SoundMailbox, TheBattleRecordFillsTheTimedSlotsOnlyWithFrameTiming) {
  ASSERT_NE(Host(), nullptr);
  // Without frame timing the timed slots stay null, while post and voices are filled in both
  // cases.
  QvSoundBattleHooks off = QvSoundBattleHooksMake(host_, 0);
  EXPECT_NE(off.post, nullptr);
  EXPECT_NE(off.voices, nullptr);
  EXPECT_EQ(off.postAt, nullptr);
  EXPECT_EQ(off.runFrame, nullptr);
  EXPECT_EQ(off.readPort, nullptr);
  QvSoundBattleHooks on = QvSoundBattleHooksMake(host_, 1);
  EXPECT_NE(on.postAt, nullptr);
  EXPECT_NE(on.runFrame, nullptr);
  EXPECT_NE(on.readPort, nullptr);
  host_->reference->outputs[2] = 0x7C;
  // Port 6 wraps to port 2, the one set just above.
  EXPECT_EQ(on.readPort(on.context, 6), 0x7C);  // the port number wraps at 4
  EXPECT_EQ(on.voices(on.context), QvAudioVoiceCount(host_));
}

TEST_F(SoundMailbox, SeedingLeavesTheSoundAreaAsTheUploadDoes) {
  ASSERT_NE(Host(), nullptr);
  // Fills the whole area with a nonzero pattern, so the bytes expected to be zero must really have
  // been written. $1F00 is the first byte past the area and has to keep its 0x55.
  memset(wram_ + 0x1E00, 0xAA, 0x100);
  wram_[0x1F00] = 0x55;
  QvAudioSeedWram(host_, wram_);
  // The address just past the third block, in 16 bits. It is stored low byte first in three
  // places, so an end of $4800, for instance, would leave 00 48 at each.
  const uint16_t end = uint16_t(host_->blockDestination[2] + host_->blockLength[2]);
  for (uint32_t a : {0x1E60u, 0x1EF6u, 0x1EF8u}) {
    EXPECT_EQ(wram_[a], uint8_t(end)) << a;
    EXPECT_EQ(wram_[a + 1], uint8_t(end >> 8)) << a;
  }
  EXPECT_EQ(wram_[0x1EFB], 0xC7);
  EXPECT_EQ(wram_[0x1EF0], 0x05);
  EXPECT_EQ(wram_[0x1EF2], 0xC9);
  EXPECT_EQ(wram_[0x1E05], 0xE0);
  EXPECT_EQ(wram_[0x1E00], 0x00);
  EXPECT_EQ(wram_[0x1EFF], 0x00);
  EXPECT_EQ(wram_[0x1F00], 0x55);
}

// Runs outside the fixture, whose SetUp would install the flag hooks, so it does its own reset at
// both ends.
TEST(SoundMailboxSlots, AnEmptyFlagSlotAnswersOffAndSaysNothing) {
  ResetAll();
  std::vector<uint8_t> wram(0x20000, 0);
  QvTestNotes notes;
  EXPECT_EQ(QvSoundDriverBusy(), 0);
  QvAudioHost fake{};  // never run: every flag reads off
  QvSoundHostSet(&fake);
  QvSoundMenuRunSide(0);
  QvSoundMenuRunSide(1);
  EXPECT_EQ(QvSoundDriverBusy(), 0);
  // The fake host lives on this test's stack, so the program-wide slot is emptied before it goes
  // out of scope.
  QvSoundHostSet(nullptr);
  EXPECT_EQ(notes.text, "");
  ResetAll();
}

}  // namespace

// The upload frame counter sums the NMIs each priced post crossed until it
// is cleared; posts without a host or an image add nothing.
TEST_F(SoundMailbox, PricedPostsAddTheirUploadFramesToTheCounterUntilCleared) {
  ASSERT_NE(Host(), nullptr);
  QvSoundUploadFramesClear();
  int32_t sum = 0;
  for (uint8_t cmd : {0x81, 0x11, 0x82}) {
    wram_[0x1E00] = cmd;
    QvSoundPostPriced(host_, wram_, "C0/1C2A", 0);
    sum += host_->call.lastNmis;
    // Checked after each post, so it is the running total that must match and not just the last
    // call's count.
    EXPECT_EQ(QvSoundUploadFrames(), sum);
  }
  QvSoundPostPriced(nullptr, wram_, "C0/1C2A", 0);
  QvSoundPostPriced(host_, nullptr, "C0/1C2A", 0);
  EXPECT_EQ(QvSoundUploadFrames(), sum);
  QvSoundUploadFramesAdd(3);
  // A negative amount is ignored, not subtracted, which leaves the total at sum + 3.
  QvSoundUploadFramesAdd(-2);
  EXPECT_EQ(QvSoundUploadFrames(), sum + 3);
  // The total is already above zero, so a plain addition would overflow. The counter stops at
  // INT32_MAX instead.
  QvSoundUploadFramesAdd(INT32_MAX);
  EXPECT_EQ(QvSoundUploadFrames(), INT32_MAX);
  QvSoundUploadFramesClear();
  EXPECT_EQ(QvSoundUploadFrames(), 0);
}
