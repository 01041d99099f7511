// The sequence engine over a work-RAM image of its own: the open with an
// engine data packet in a zeroed ROM (and without one), the step's hooks,
// tasks, pause and reset combination, and the song calls, with the posts
// recorded as the mailbox holds them at each post.
#include "sequence/seq_engine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "field/wram.h"
#include "sequence/pic_state.h"
#include "sequence/seq_host.h"
#include "support/lz_writer.h"
#include "support/sequence_rom.h"

namespace {

// One copy of the four mailbox bytes at $7E1E00 to $7E1E03. The defaulted comparison lets whole
// post lists be compared at once.
struct Mail {
  uint8_t c, p1, p2, p3;
  bool operator==(const Mail&) const = default;
};

// The post and vblank callbacks get no user pointer, so they reach the running test through these
// globals. SetUp points g_posts at the fixture's list and TearDown clears it, so RecordPost may
// run only between the two.
std::vector<Mail>* g_posts;
int32_t g_vblanks;

void RecordPost(QvWram* w) {
  // The bytes are copied at the moment of the post, because the next command overwrites the same
  // mailbox.
  g_posts->push_back({QvWramRead8(w, 0x7E1E00), QvWramRead8(w, 0x7E1E01), QvWramRead8(w, 0x7E1E02),
                      QvWramRead8(w, 0x7E1E03)});
}
int32_t Vblanks(QvWram*) { return g_vblanks; }

class SeqEngine : public ::testing::Test {
 protected:
  // One test also calls this by hand to start afresh. It replaces the work RAM, picture, ROM and
  // host, so pointers taken earlier go stale, but it does not empty posts. The host starts with no
  // picture; a test that needs one sets host.pic itself.
  void SetUp() override {
    g_posts = &posts;
    g_vblanks = 0;
    w.reset(static_cast<QvWram*>(calloc(1, sizeof(QvWram))));
    pic.reset(static_cast<QvPicState*>(calloc(1, sizeof(QvPicState))));
    // Steps of 7 modulo 256 repeat after 256 bytes and not sooner, so data unpacked at a shifted
    // offset would not match by chance.
    for (size_t k = 0; k < data.size(); k++) data[k] = uint8_t(k * 7 + 3);
    rom = QvTestSeqRomMake(data);
    host = QvSeqHost{};
    host.wram = w.get();
    host.post = RecordPost;
    // The host borrows the image's buffer, so the ROM has to be built before this and must not be
    // reallocated while the host is in use.
    host.rom = rom.data();
    host.romSize = int32_t(rom.size());
  }
  void TearDown() override { g_posts = nullptr; }
  void Fill(uint8_t value) { memset(w->bytes, value, sizeof w->bytes); }
  uint8_t At(uint32_t a) const { return QvWramRead8(w.get(), a); }
  uint16_t Word(uint32_t a) const { return QvWramRead16(w.get(), a); }

  // The buffers come from calloc and so have to go back through free, not delete.
  struct Free {
    void operator()(void* p) const { free(p); }
  };
  std::unique_ptr<QvWram, Free> w;
  std::unique_ptr<QvPicState, Free> pic;
  std::vector<uint8_t> data = std::vector<uint8_t>(600);
  QvTestRom rom;
  QvSeqHost host{};
  std::vector<Mail> posts;
};

// A song stop writes three of the four mailbox bytes. The $AA in the last place is what the test
// put at $7E1E03 beforehand, so this list fits only tests that do so.
const std::vector<Mail> kSongStop = {
    {0x85, 0x00, 0x00, 0xAA}, {0x89, 0x00, 0x00, 0xAA}, {0xF2, 0x00, 0x00, 0xAA},
    {0xF2, 0x01, 0x00, 0xAA}, {0x81, 0x00, 0xFF, 0xAA}};

// ---- The open ----

TEST_F(SeqEngine, OpenUnpacksTheEngineDataAndResetsTheControlBytes) {
  // With every byte at $AA beforehand, a 0 found later was written by the open.
  Fill(0xAA);
  host.pic = pic.get();
  ASSERT_EQ(QvSeqStageOpen(w.get(), 0x04, &host), 0);
  EXPECT_EQ(memcmp(w->bytes + 0x3000, data.data(), data.size()), 0);
  // Two little-endian 24-bit addresses, $C4:0000 and $7E:3000. The second is where the unpacked
  // data was just found.
  const uint8_t pointer[6] = {0x00, 0x00, 0xC4, 0x00, 0x30, 0x7E};
  EXPECT_EQ(memcmp(w->bytes + 0x0300, pointer, 6), 0);
  // Two 65816 long jumps, each the opcode $5C and then low, high and bank byte: $C3:0548 and
  // $C3:0529.
  const uint8_t jumps[8] = {0x5C, 0x48, 0x05, 0xC3, 0x5C, 0x29, 0x05, 0xC3};
  EXPECT_EQ(memcmp(w->bytes + 0x0500, jumps, 8), 0);
  EXPECT_EQ(At(0x7E0384), 0x04);
  EXPECT_EQ(At(0x7E038E), 4);
  EXPECT_EQ(At(0x7E038F), 4);
  for (uint32_t a : {0x7E0390u, 0x7E0392u, 0x7E0394u, 0x7E0380u}) EXPECT_EQ(Word(a), 0) << std::hex << a;
  for (uint32_t a : {0x7E0396u, 0x7E0388u, 0x7E038Au, 0x7E038Cu, 0x7E038Du, 0x7E0366u}) EXPECT_EQ(At(a), 0);
  for (uint32_t a = 0x7E0000; a <= 0x7E00FF; a++) {
    // These two bytes hold the word $0900, checked below, and are the exception in an otherwise
    // zeroed direct page.
    if (a == 0x7E0013 || a == 0x7E0014) continue;
    ASSERT_EQ(At(a), 0) << std::hex << a;
  }
  EXPECT_EQ(Word(0x7E0013), 0x0900);
  // As a sprite's Y, $E0 is 224, just below a 224-line picture, so a table filled with it shows no
  // sprites.
  for (uint32_t a = 0x7E0700; a <= 0x7E08FF; a++) ASSERT_EQ(At(a), 0xE0) << std::hex << a;
  for (uint32_t a = 0x7E0900; a <= 0x7E1DFF; a++) ASSERT_EQ(At(a), 0) << std::hex << a;
  // The song stop of an open without the keep-song flag.
  EXPECT_EQ(posts, kSongStop);
  EXPECT_EQ(At(0x7E1E00), 0x81);
  EXPECT_EQ(At(0x7E1E02), 0xFF);
}

TEST_F(SeqEngine, OpenWritesThePicturesDefaultRegisters) {
  host.pic = pic.get();
  // Nothing starts at 0, so a zero afterwards is the open's work and a remaining $55 marks a
  // register it leaves alone.
  memset(pic->regs, 0x55, sizeof pic->regs);
  pic->bgH[0] = 0x155;
  pic->bgV[3] = 0x155;
  pic->fixed[0] = pic->fixed[1] = pic->fixed[2] = 31;
  pic->m7[0] = 0x1234;
  pic->m7Y = 0x0123;
  pic->vmain = 0x80;
  pic->cgramPort = 9;
  ASSERT_EQ(QvSeqStageOpen(w.get(), 0x04, &host), 0);
  EXPECT_EQ(pic->regs[0x00], 0x80);  // forced blank
  EXPECT_EQ(pic->regs[0x01], 0x02);
  for (int r : {0x05, 0x06, 0x07, 0x0B, 0x0C, 0x15, 0x1A, 0x21, 0x23, 0x2C, 0x31, 0x33}) EXPECT_EQ(pic->regs[r], 0) << r;
  EXPECT_EQ(pic->bgH[0], 0);
  EXPECT_EQ(pic->bgV[3], 0);
  EXPECT_EQ(pic->m7[0], 0);
  EXPECT_EQ(pic->m7Y, 0);
  for (uint8_t c : pic->fixed) EXPECT_EQ(c, 0);
  EXPECT_EQ(pic->regs[0x04], 0x55);  // registers the set-up leaves alone
  EXPECT_EQ(pic->regs[0x22], 0x55);
  EXPECT_EQ(pic->vmain, 0);
  EXPECT_EQ(pic->cgramPort, 0);
}

TEST_F(SeqEngine, KeepTheDataFlagClearsOnlyTheDirectPageAndTheTaskArea) {
  Fill(0xAA);
  host.pic = pic.get();
  pic->regs[0x01] = 0x55;
  // $84 is the usual $04 with bit 7, the keep-data flag. The clear then begins at $0920 instead of
  // $0900, and $0013 ends as 0 rather than $0900. The picture is not set up and no song stop is
  // posted, though bit 5 is clear.
  ASSERT_EQ(QvSeqStageOpen(w.get(), 0x84, &host), 0);
  for (uint32_t a = 0x7E0900; a <= 0x7E091F; a++) ASSERT_EQ(At(a), 0xAA) << std::hex << a;
  for (uint32_t a = 0x7E0920; a <= 0x7E1DFF; a++) ASSERT_EQ(At(a), 0) << std::hex << a;
  for (uint32_t a = 0x7E0000; a <= 0x7E00FF; a++) ASSERT_EQ(At(a), 0) << std::hex << a;
  EXPECT_EQ(At(0x7E0700), 0xAA);  // the sprite table stays
  EXPECT_EQ(At(0x7E038A), 0xAA);  // and the song request
  EXPECT_EQ(At(0x7E038E), 4);
  EXPECT_EQ(pic->regs[0x01], 0x55);
  EXPECT_TRUE(posts.empty());
}

TEST_F(SeqEngine, KeepTheSongFlagStopsNoSongAndKeepsTheRequest) {
  Fill(0xAA);
  // $24 is $04 with bit 5, the keep-song flag. The sprite fill still happens, so this flag holds
  // back the song part and not the whole set-up. The host has no picture here, and the open
  // succeeds without one.
  ASSERT_EQ(QvSeqStageOpen(w.get(), 0x24, &host), 0);
  EXPECT_TRUE(posts.empty());
  EXPECT_EQ(At(0x7E038A), 0xAA);
  EXPECT_EQ(At(0x7E0700), 0xE0);
}

struct BadOpen {
  const char* name;
  int noHost, noRom;
  int32_t romSize;     // 0: the whole image
  bool emptyPacket;
};

TEST_F(SeqEngine, AnOpenWithoutEngineDataDeclinesAndWritesOnlyTheFlagsAndTrampolines) {
  const BadOpen cases[] = {
      {"no host", 1, 0, 0, false},
      {"no ROM", 0, 1, 0, false},
      {"pointer past the ROM", 0, 0, 0x3E0004, false},
      {"packet of length 0", 0, 0, 0, true},
  };
  for (const BadOpen& c : cases) {
    // Each case damages the ROM or the host, so everything is rebuilt before the next.
    SetUp();
    if (c.emptyPacket) {
      const std::vector<uint8_t> empty = QvTestLzEmptyPacket();
      QvTestRomPutBlock(rom, QvTestRomAt(kQvTestSeqPacketAt), empty);
    }
    if (c.noRom) host.rom = nullptr;
    // Only the size told to the host shrinks; the image keeps its full length. The open therefore
    // has to decline by romSize alone.
    if (c.romSize) host.romSize = c.romSize;
    Fill(0xAA);
    EXPECT_EQ(QvSeqStageOpen(w.get(), 0x05, c.noHost ? nullptr : &host), -1) << c.name;
    // The whole bank is scanned. A caller that gets -1 may rely on the rest of it being untouched,
    // but the flags byte $0384 and the eight jump bytes have already changed.
    for (uint32_t a = 0x7E0000; a < 0x7F0000; a++) {
      if (a == 0x7E0384 || (a >= 0x7E0500 && a <= 0x7E0507)) continue;
      ASSERT_EQ(At(a), 0xAA) << c.name << " " << std::hex << a;
    }
    EXPECT_EQ(At(0x7E0384), 0x05) << c.name;
    EXPECT_EQ(At(0x7E0500), 0x5C) << c.name;
    EXPECT_TRUE(posts.empty()) << c.name;
  }
}

// ---- The step ----

std::vector<std::pair<int32_t, uint16_t>>* g_ran;
// Holds whatever the hook in use saw: Hooks stores the frame counter here, HookSeesBlank the
// display register and the HDMA mask.
int g_pausedAtTasks;

// Task $1000 frees itself and adds $2000 into slot 4; $2000 chains to $2001.
uint16_t Tasks(QvWram* w, int32_t slot, uint16_t routine, QvSeqHost*) {
  g_ran->push_back({slot, routine});
  if (routine == 0x1000) {
    QvWramWrite16(w, 0x7E0920 + 4, 0x2000);
    return 0;
  }
  if (routine == 0x2000) return 0x2001;
  return routine;
}

uint16_t Hooks(QvWram* w, int32_t slot, uint16_t routine, QvSeqHost*) {
  // The 100 sets hooks apart from tasks in the one list, so a comparison checks their order as
  // well.
  g_ran->push_back({100 + slot, routine});
  g_pausedAtTasks = QvWramRead16(w, 0x7E0008);  // the counter is not raised yet
  return routine == 0x3000 ? 0x3001 : routine;
}

TEST_F(SeqEngine, ATaskAddedInAFrameFirstRunsInTheNextFrame) {
  std::vector<std::pair<int32_t, uint16_t>> ran;
  g_ran = &ran;
  // The step runs tasks from a copy of the table made beforehand at $0950. Slot 4 lies after slot
  // 2, yet the task added there stays unseen until the next frame copies the table again.
  QvWramWrite16(w.get(), 0x7E0920 + 2, 0x1000);
  EXPECT_EQ(QvSeqStageStep(w.get(), 0, &host, nullptr, Tasks), kQvSeqRunning);
  EXPECT_EQ(ran, (std::vector<std::pair<int32_t, uint16_t>>{{2, 0x1000}}));
  EXPECT_EQ(Word(0x7E0920 + 2), 0);
  EXPECT_EQ(Word(0x7E0920 + 4), 0x2000);
  ran.clear();
  QvSeqStageStep(w.get(), 0, &host, nullptr, Tasks);
  EXPECT_EQ(ran, (std::vector<std::pair<int32_t, uint16_t>>{{4, 0x2000}}));
  EXPECT_EQ(Word(0x7E0920 + 4), 0x2001);
  EXPECT_EQ(Word(0x7E0008), 2);
  g_ran = nullptr;
}

TEST_F(SeqEngine, HooksRunFirstAndWriteTheirChainBack) {
  std::vector<std::pair<int32_t, uint16_t>> ran;
  g_ran = &ran;
  // Offsets 14 and 30 are the last words of the hook table ($0940 to $094F) and the task table
  // ($0920 to $093F), so both loops have to reach their ends.
  QvWramWrite16(w.get(), 0x7E0940 + 14, 0x3000);
  QvWramWrite16(w.get(), 0x7E0920 + 30, 0x4000);
  QvSeqStageStep(w.get(), 0, &host, Hooks, Tasks);
  EXPECT_EQ(ran, (std::vector<std::pair<int32_t, uint16_t>>{{114, 0x3000}, {30, 0x4000}}));
  EXPECT_EQ(g_pausedAtTasks, 0);
  EXPECT_EQ(Word(0x7E0940 + 14), 0x3001);
  g_ran = nullptr;
}

TEST_F(SeqEngine, TheResetCombinationEndsTheStepBeforeTheTasks) {
  std::vector<std::pair<int32_t, uint16_t>> ran;
  g_ran = &ran;
  QvWramWrite16(w.get(), 0x7E0940, 0x3000);
  QvWramWrite16(w.get(), 0x7E0920, 0x4000);
  // The reset is decided late: the hook has run, the counter is raised, the pad is stored and the
  // task table is copied before the step returns. The pad has to match $3030 exactly, so $3031
  // below does not count.
  EXPECT_EQ(QvSeqStageStep(w.get(), 0x3030, &host, Hooks, Tasks), kQvSeqSoftReset);
  EXPECT_EQ(ran, (std::vector<std::pair<int32_t, uint16_t>>{{100, 0x3000}}));
  EXPECT_EQ(Word(0x7E0008), 1);
  EXPECT_EQ(Word(0x7E0002), 0x3030);
  EXPECT_EQ(Word(0x7E0950), 0x4000);  // the task copy was taken
  // Disabled by $0396, or with one more button, the frame goes on.
  QvWramWrite8(w.get(), 0x7E0396, 1);
  EXPECT_EQ(QvSeqStageStep(w.get(), 0x3030, &host, nullptr, nullptr), kQvSeqRunning);
  QvWramWrite8(w.get(), 0x7E0396, 0);
  EXPECT_EQ(QvSeqStageStep(w.get(), 0x3031, &host, nullptr, nullptr), kQvSeqRunning);
  g_ran = nullptr;
}

TEST_F(SeqEngine, TheEndFlagEndsTheSequence) {
  EXPECT_EQ(QvSeqStageStep(w.get(), 0, &host, nullptr, nullptr), kQvSeqRunning);
  QvWramWrite16(w.get(), 0x7E0000, 0x0100);
  EXPECT_EQ(QvSeqStageStep(w.get(), 0, &host, nullptr, nullptr), kQvSeqEnded);
}

TEST_F(SeqEngine, HoldingStartTogglesThePauseOnceAndTheNextPressResumes) {
  std::vector<std::pair<int32_t, uint16_t>> ran;
  g_ran = &ran;
  host.pic = pic.get();
  QvWramWrite16(w.get(), 0x7E0390, 1);
  QvWramWrite8(w.get(), 0x7E038D, 0x0F);
  QvWramWrite16(w.get(), 0x7E0920, 0x4000);
  QvWramWrite16(w.get(), 0x7E0940, 0x3000);
  // Start is held for five frames but toggles once, because $0394 remembers that the button is
  // still down. It takes a frame without Start to clear it before another press counts.
  for (int f = 0; f < 5; f++) QvSeqStageStep(w.get(), 0x1000, &host, Hooks, Tasks);
  EXPECT_EQ(Word(0x7E0392), 1);
  EXPECT_EQ(posts, (std::vector<Mail>{{0xF2, 0x00, 0x00, 0x00}}));
  EXPECT_EQ(pic->regs[0x00], 0x07);  // half brightness while paused
  // The first frame ran its hook before the pause; its tasks and every later
  // frame's hooks and tasks were held.
  EXPECT_EQ(ran, (std::vector<std::pair<int32_t, uint16_t>>{{100, 0x3000}}));
  QvSeqStageStep(w.get(), 0, &host, Hooks, Tasks);
  EXPECT_EQ(Word(0x7E0394), 0);
  EXPECT_EQ(Word(0x7E0392), 1);
  QvSeqStageStep(w.get(), 0x1000, &host, Hooks, Tasks);
  EXPECT_EQ(Word(0x7E0392), 0);
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[1], (Mail{0x18, 0x44, 0x80, 0x00}));
  EXPECT_EQ(pic->regs[0x00], 0x0F);
  // Without pausing allowed, Start changes nothing.
  QvWramWrite16(w.get(), 0x7E0390, 0);
  // The button is let go first, so the press that follows is refused because $0390 is 0 and not
  // because it is still held.
  QvSeqStageStep(w.get(), 0, &host, nullptr, nullptr);
  QvSeqStageStep(w.get(), 0x1000, &host, nullptr, nullptr);
  EXPECT_EQ(Word(0x7E0392), 0);
  EXPECT_EQ(posts.size(), 2u);
  g_ran = nullptr;
}

uint16_t HookSeesBlank(QvWram*, int32_t, uint16_t routine, QvSeqHost* host) {
  // The display register goes in the low byte and the HDMA mask above it. The expected $80
  // therefore proves both at once: forced blank on and no HDMA channel enabled while hooks run.
  g_pausedAtTasks = host->pic->regs[0x00] | host->pic->hdmaEnable << 8;
  return routine;
}

TEST_F(SeqEngine, TheHooksRunInAForcedBlankAndThePictureTakesTheControlBytes) {
  host.pic = pic.get();
  QvWramWrite16(w.get(), 0x7E0940, 0x3000);
  QvWramWrite8(w.get(), 0x7E038C, 0x24);
  QvWramWrite8(w.get(), 0x7E038D, 0x0C);
  QvSeqStageStep(w.get(), 0x0080, &host, HookSeesBlank, nullptr);
  EXPECT_EQ(g_pausedAtTasks, 0x80);
  EXPECT_EQ(pic->hdmaEnable, 0x24);
  EXPECT_EQ(pic->regs[0x00], 0x0C);
  EXPECT_EQ(pic->pad, 0x0080);
  // A brightness of 0 is turned into forced blank, $80, rather than written as a plain 0.
  QvWramWrite8(w.get(), 0x7E038D, 0);
  QvSeqStageStep(w.get(), 0, &host, nullptr, nullptr);
  EXPECT_EQ(pic->regs[0x00], 0x80);
}

// ---- Songs ----

TEST_F(SeqEngine, ASongEqualToTheLastPostsNothing) {
  // $038A is the requested song, $0389 the last one started and $0388 the busy byte. A change is
  // posted when the first two differ, and $0389 then takes the new number.
  QvWramWrite8(w.get(), 0x7E038A, 0x21);
  QvWramWrite8(w.get(), 0x7E0389, 0x21);
  EXPECT_EQ(QvSeqSongChange(w.get(), &host), 0);
  EXPECT_TRUE(posts.empty());
  QvWramWrite8(w.get(), 0x7E038A, 0x22);
  EXPECT_EQ(QvSeqSongChange(w.get(), &host), 0);
  EXPECT_EQ(posts, (std::vector<Mail>{{0x10, 0x22, 0xFF, 0xFF}}));
  EXPECT_EQ(At(0x7E0389), 0x22);
  EXPECT_EQ(At(0x7E0388), 0);
  // Busy, or under the keep-song flag, nothing either.
  QvWramWrite8(w.get(), 0x7E038A, 0x23);
  QvWramWrite8(w.get(), 0x7E0388, 1);
  EXPECT_EQ(QvSeqSongChange(w.get(), &host), 0);
  QvWramWrite8(w.get(), 0x7E0388, 0);
  QvWramWrite8(w.get(), 0x7E0384, 0x20);
  EXPECT_EQ(QvSeqSongChange(w.get(), &host), 0);
  EXPECT_EQ(posts.size(), 1u);
}

TEST_F(SeqEngine, ASongLoadThatCrossedVblanksHoldsTheBusyByteForThatManySteps) {
  host.vblanksCrossed = Vblanks;
  g_vblanks = 3;
  QvWramWrite8(w.get(), 0x7E038A, 0x30);
  // The first call, with a count of 0, posts the song and returns the vblanks crossed. The caller
  // passes the count back on each step; it falls 3, 2, 1, 0 and the busy byte clears together with
  // the last. The later calls post nothing.
  int32_t held = QvSeqSongHold(w.get(), &host, 0);
  EXPECT_EQ(held, 3);
  EXPECT_EQ(At(0x7E0388), 1);
  const int32_t expect[3] = {2, 1, 0};
  for (int32_t e : expect) {
    EXPECT_EQ(At(0x7E0388), 1);
    held = QvSeqSongHold(w.get(), &host, held);
    EXPECT_EQ(held, e);
  }
  EXPECT_EQ(At(0x7E0388), 0);
  EXPECT_EQ(posts.size(), 1u);
}

TEST_F(SeqEngine, TheSongStopPostsFiveCommandsAndLeavesTheLast) {
  // Gives the fourth mailbox byte the value that kSongStop expects to find left over.
  QvWramWrite8(w.get(), 0x7E1E03, 0xAA);
  QvSeqStageClose(w.get(), &host);
  EXPECT_EQ(posts, kSongStop);
  EXPECT_EQ(At(0x7E1E00), 0x81);
  EXPECT_EQ(At(0x7E1E01), 0x00);
  EXPECT_EQ(At(0x7E1E02), 0xFF);
  // Without a host the mailbox is written all the same.
  memset(w->bytes + 0x1E00, 0, 3);
  QvSeqSongStop(w.get(), nullptr);
  EXPECT_EQ(At(0x7E1E00), 0x81);
  EXPECT_EQ(At(0x7E1E02), 0xFF);
  // Under the keep-song flag nothing at all.
  memset(w->bytes + 0x1E00, 0, 3);
  QvWramWrite8(w.get(), 0x7E0384, 0x20);
  QvSeqSongStop(w.get(), &host);
  EXPECT_EQ(At(0x7E1E00), 0);
  EXPECT_EQ(posts.size(), 5u);
}

}  // namespace
