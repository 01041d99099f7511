// The title scene machine on synthetic seed tables: the credit pages and
// their text, the faders, the sprite packages, the title screen's start on
// a button with its fade to the end, and the script threads' op set.
#include "sequence/title_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include "data/table_registry.h"

namespace {

// One post as mailbox bytes 0 to 2 stood when it was made. The defaulted comparison lets whole
// lists of posts be checked in one expectation, order included.
struct Mail {
  uint8_t b0, b1, b2;
  bool operator==(const Mail&) const = default;
};

// Stands in for the sound side: the hooks below get its address as their context and log what the
// scene sends. Byte 3 of the box is no part of a post, so a test that cares about it reads box[3]
// itself.
struct Sound {
  uint8_t box[4];
  std::vector<Mail> posts;
  int waits = 0;
};

// The mask keeps any n, negative ones too, inside the four bytes of the box.
void HookMailbox(void* c, int32_t n, uint8_t v) { static_cast<Sound*>(c)->box[n & 3] = v; }
// Copies the bytes out, so later mailbox writes leave logged posts alone. A byte not rewritten
// since the last post goes out again with its old value.
void HookPost(void* c) {
  Sound* s = static_cast<Sound*>(c);
  s->posts.push_back({s->box[0], s->box[1], s->box[2]});
}
void HookWait(void* c) { static_cast<Sound*>(c)->waits++; }

// k counts words, not bytes, and the low byte goes first: PutWord(t, 3, 0x7C00) puts 0x00 at byte
// 6 and 0x7C at byte 7.
void PutWord(uint8_t* table, int32_t k, uint16_t v) {
  table[2 * k] = uint8_t(v);
  table[2 * k + 1] = uint8_t(v >> 8);
}

// The seed tables and their bases are globals that outlive a test, so they are wiped both before
// and after each one. Without that, one test's script or colours would reach the next.
class TitleScene : public ::testing::Test {
 protected:
  void SetUp() override {
    Wipe();
    scene.reset(new QvTitleScene{});
    const QvTitleHooks hooks{&sound, HookMailbox, HookPost, HookWait};
    QvTitleSetHooks(scene.get(), &hooks);
  }
  void TearDown() override { Wipe(); }
  // The tables the machine reads, and their bases, back to zero.
  static void Wipe() {
    // Each size comes from sizeof on the array itself, which works only while these names are
    // arrays and not pointers. A seed table that a test writes must be listed here, or its bytes
    // stay for later tests.
    for (auto [t, n] : std::initializer_list<std::pair<uint8_t*, size_t>>{
             {qvTitleScript, sizeof qvTitleScript},       {qvTitlePkg, sizeof qvTitlePkg},
             {qvTitleSeedTask, sizeof qvTitleSeedTask},   {qvTitleSeedVbl, sizeof qvTitleSeedVbl},
             {qvTitleSeedCell, sizeof qvTitleSeedCell},   {qvTitleSeedReg, sizeof qvTitleSeedReg},
             {qvTitleVram, sizeof qvTitleVram},           {qvTitlePal0, sizeof qvTitlePal0},
             {qvTitleSin, sizeof qvTitleSin},             {qvCredText, sizeof qvCredText},
             {qvCredBgPtr, sizeof qvCredBgPtr},           {qvCredOamPtr, sizeof qvCredOamPtr},
             {qvCredFont, sizeof qvCredFont},             {qvTitleSeedCtr, sizeof qvTitleSeedCtr},
             {qvTitleSeedOam, sizeof qvTitleSeedOam},     {qvTitleSeedSlide, sizeof qvTitleSeedSlide},
             {qvTitleSeedTgt, sizeof qvTitleSeedTgt},     {qvTitleSeedWave, sizeof qvTitleSeedWave},
             {qvTitleSeedScratch, sizeof qvTitleSeedScratch}, {qvTitleSeedPalShadow, sizeof qvTitleSeedPalShadow},
             {qvTitleSlideSpd, sizeof qvTitleSlideSpd},   {qvTitleSlidePkg, sizeof qvTitleSlidePkg}})
      memset(t, 0, n);
    QV_TITLE_SCRIPT_BASE = QV_TITLE_PKG_BASE = QV_CRED_TEXT_BASE = QV_TITLE_VRAM_BASE = 0;
    QV_TITLE_SEED_IP = QV_TITLE_SEED_RET = QV_TITLE_SEED_BRI = QV_TITLE_SEED_BRIPER = QV_TITLE_SEED_BRICNT = 0;
    QV_TITLE_SEED_SNDBUSY = QV_TITLE_SEED_SNDCUR = QV_TITLE_SEED_SNDREQ = 0;
  }
  // Finds the address in any slot. It returns 1 or 0 as an int so that it compares directly with
  // the expected numbers in the case table of the pad test.
  int HasTask(uint16_t a) const {
    for (uint16_t t : scene->task)
      if (t == a) return 1;
    return 0;
  }
  // A script at $8000.
  void Script(std::initializer_list<uint8_t> bytes) {
    // With this base, byte k of the table answers to address 0x8000 + k, and thread 0 begins at
    // byte 0. Only the given bytes are written, so a second, shorter script would leave the tail
    // of the first behind it.
    QV_TITLE_SCRIPT_BASE = 0x8000;
    size_t k = 0;
    for (uint8_t b : bytes) qvTitleScript[k++] = b;
    scene->thread[0].ip = 0x8000;
  }

  // Declared before the scene and so destroyed after it: the scene's hooks hold a pointer to this
  // member.
  Sound sound;
  std::unique_ptr<QvTitleScene> scene;
};

// The page number lives in the scene and is stepped by each start, so the same scene is started
// six times. The sixth start shows the wrap from 5 back to 1.
TEST_F(TitleScene, SixStartsOfEntryOneShowPagesOneToFiveThenOne) {
  std::vector<int> pages;
  for (int k = 0; k < 6; k++) {
    ASSERT_EQ(QvTitleStart(scene.get(), 1), 1);
    pages.push_back(scene->variant);
  }
  EXPECT_EQ(pages, (std::vector<int>{1, 2, 3, 4, 5, 1}));
  EXPECT_EQ(scene->scene, 1);
  EXPECT_EQ(scene->frameCount, -1);
  EXPECT_TRUE(HasTask(0x347A));
  EXPECT_TRUE(HasTask(0x6BE5));
  EXPECT_EQ(scene->fadePeriod, 1);
  EXPECT_EQ(scene->tm, 0x11);
  EXPECT_EQ(scene->display.palette[1], 0x77BD);  // the shadow reached the display
}

TEST_F(TitleScene, OnlyEntryOneHasASetUp) {
  // Masked to five bits, 0x22 is entry 2 and 0x45 is entry 5, so neither may start. 0x41 below is
  // entry 1 with a higher bit set and must.
  for (int32_t flags : {0, 2, 3, 0x22, 0x45}) EXPECT_EQ(QvTitleStart(scene.get(), flags), 0) << flags;
  EXPECT_EQ(QvTitleStart(scene.get(), 0x41), 1);  // the entry is the low five bits
  EXPECT_EQ(QvTitleCost(1), 267940);
  EXPECT_EQ(QvTitleCost(0x81), 267940);
  EXPECT_EQ(QvTitleCost(2), 0);
}

TEST_F(TitleScene, CreditPageWritesItsBackgroundAndSpriteText) {
  QV_CRED_TEXT_BASE = 0x9000;
  const uint8_t text[] = {
      0x20, 0x01, 'A', ' ', 'C', 0, 0xFF,  // background: VRAM word $0120
      10, 20, 'H', ' ', 'I', 0, 0xFF,      // sprites at (10, 20)
  };
  memcpy(qvCredText, text, sizeof text);
  // Word 0 of each pointer table belongs to page 1. The background text takes 2 + 3 + 1 + 1 = 7
  // bytes, which puts the sprite text at 0x9007.
  PutWord(qvCredBgPtr, 0, 0x9000);
  PutWord(qvCredOamPtr, 0, 0x9007);
  qvCredFont[0] = 0x5A;
  ASSERT_EQ(QvTitleStart(scene.get(), 1), 1);
  EXPECT_EQ(scene->vram[0], 0x5A);
  // Text positions are VRAM word addresses while the array holds bytes, hence the doubling: word
  // 0x120 is byte 0x240, and each letter is two bytes on from the last.
  const uint8_t* v = scene->vram + 2 * 0x120;
  EXPECT_EQ(v[0], 'A' - 64);
  EXPECT_EQ(v[2], 0);  // a space is word 0
  EXPECT_EQ(v[4], 'C' - 64);
  const uint8_t* oam = scene->display.oam;
  EXPECT_EQ(oam[0], 10);
  EXPECT_EQ(oam[1], 20);
  EXPECT_EQ(oam[2], 'H' - 33);
  EXPECT_EQ(oam[4], 20);  // the space moved x on by 5 without a sprite
  EXPECT_EQ(oam[6], 'I' - 33);
  EXPECT_EQ(oam[9], 0xE0);  // the third entry stays parked
}

TEST_F(TitleScene, CreditTextOutsideItsTableEndsThePage) {
  PutWord(qvCredBgPtr, 1, 0x1234);  // page 2 points nowhere
  PutWord(qvCredOamPtr, 1, 0x1234);
  // A start steps the page before showing it, so 1 here leads to page 2, whose pointers are word 1
  // of each table. The start still succeeds, and the first sprite keeps its parked y.
  scene->variant = 1;
  ASSERT_EQ(QvTitleStart(scene.get(), 1), 1);
  EXPECT_EQ(scene->display.oam[1], 0xE0);
}

TEST_F(TitleScene, KindFiveFaderRisesInFoursThenRestoresItsColours) {
  PutWord(qvTitlePal0, 0xC0, 0x7FFF);
  // The call takes three bytes, so the jump sits at 0x8003 and names its own address. The thread
  // idles there, and the call that sets up the fader is made only once.
  Script({0xA0, 0xB4, 0x5D, 0xAD, 0x03, 0x80});  // the call, then jump to itself and yield
  scene->task[0] = 0x3749;
  std::vector<int> levels;
  // No fader is active before the first update, so k == 0 lets the loop begin. The limit of 70
  // ends the loop if the fader never stops.
  for (int k = 0; k < 70 && (k == 0 || scene->fader[0].active); k++) {
    QvTitleUpdate(scene.get());
    if (scene->fader[0].active) levels.push_back(scene->fader[0].level);
    // Level 128 is half of 256, and 31 * 128 / 256 is 15.5, cut to 15 in each of the three
    // channels.
    if (scene->fader[0].level == 128 && scene->fader[0].active) {
      EXPECT_EQ(scene->palShadow[0xC0], 15 | 15 << 5 | 15 << 10);  // half of white
    }
  }
  // Levels 4, 8, up to 252 make 252 / 4 = 63 entries. This has to be an ASSERT, since front() and
  // back() need a list that is not empty.
  ASSERT_EQ(levels.size(), 63u);
  EXPECT_EQ(levels.front(), 4);
  EXPECT_EQ(levels.back(), 252);
  EXPECT_EQ(scene->fader[0].active, 0);
  EXPECT_EQ(scene->palShadow[0xC0], 0x7FFF);  // restored from the table
}

TEST_F(TitleScene, FaderReachingItsTargetStopsWithOneComputationOfKindZero) {
  PutWord(qvTitlePal0, 3, 0x7C00);  // blue only
  // The level starts at 248, so a single update takes it to the target of 252. The fader must go
  // inactive in that update and still have written its colour.
  scene->fader[0] = {0x50, 3, 1, 4, 0, 1, 248, 252};
  QvTitleUpdate(scene.get());
  EXPECT_EQ(scene->fader[0].active, 0);
  EXPECT_EQ(scene->fader[0].level, 252);
  // Kind 0 moves red and green towards 31 and drops blue.
  EXPECT_EQ(scene->palShadow[3], (31 * 252 / 256) | ((248 * 252 / 256) / 8) << 5);
}

TEST_F(TitleScene, LargePackageSpritePastTheEdgeIsParkedWithXBitEight) {
  // The base lies 16 below 0x61D9, so that address falls on byte 16 of the table, where the
  // package is copied.
  QV_TITLE_PKG_BASE = 0x61D9 - 16;
  const uint8_t pkg[] = {3, 156, 4, 0x22, 0x31, 10, 4, 0x23, 0x31};  // x 144 + 156 = 300, then 154
  memcpy(qvTitlePkg + 16, pkg, sizeof pkg);
  scene->task[0] = 0x5D32;
  scene->cell[kQvTitleCellHighPos] = 0x0900;
  scene->cell[kQvTitleCellCountdown] = 100;
  QvTitleUpdate(scene.get());
  // x 300 is not wrapped to 300 - 256 = 44. It becomes 1 with bit 8 set, that is 257, just past
  // the right edge of a 256-pixel line.
  EXPECT_EQ(scene->oam[0], 1);
  EXPECT_EQ(scene->oam[1], 180);
  EXPECT_EQ(scene->oam[2], 0x22);
  EXPECT_EQ(scene->oam[4], 154);
  // Two large pairs shifted in, the first with x bit 8: %10 %11 in bits 7-4.
  EXPECT_EQ(scene->oam[512], 0xB0);
  EXPECT_EQ(scene->spriteWindow[0], 0);
  // The window's end counts sprites: two of them fill 8 bytes of OAM, and 8 / 4 = 2.
  EXPECT_EQ(scene->spriteWindow[1], 2);
  EXPECT_EQ(scene->cell[kQvTitleCellCountdown], 99);
}

TEST_F(TitleScene, TitlePadAddsTheFadeAndStartsUnlessLOrRIsHeld) {
  struct Case {
    uint16_t pad;
    int added, start;
  };
  // Pad bits: 0x1000 is Start, 0x0080 is A, 0x0020 is L and 0x0010 is R. With L or R held the fade
  // is still added, but no start is asked for.
  for (const Case& c : {Case{0x1000, 1, 1}, Case{0x0080, 1, 1}, Case{0x1020, 1, 0}, Case{0x0090, 1, 0},
                        Case{0x0000, 0, 0}}) {
    PutWord(qvTitleSeedTask, 0, 0x5B99);
    // Every round needs a fresh init: a press takes 0x5B99 off the task list, and the next case
    // has to find it there again.
    QvTitleInit(scene.get());
    QvTitleSetPad(scene.get(), c.pad);
    QvTitleUpdate(scene.get());
    EXPECT_EQ(HasTask(0x34AB), c.added) << c.pad;
    EXPECT_EQ(scene->startAsked, c.start) << c.pad;
    // The pad task leaves in the same update that adds the fade, so a held button cannot add it
    // twice. With no button it stays and keeps waiting.
    EXPECT_EQ(HasTask(0x5B99), !c.added) << c.pad;
  }
}

TEST_F(TitleScene, StartOnTheTitleFadesOutToTheEndByte) {
  PutWord(qvTitleSeedTask, 0, 0x5B99);
  QV_TITLE_SEED_BRI = 15;
  QV_TITLE_SEED_BRIPER = 2;
  QV_TITLE_SEED_BRICNT = 2;
  QvTitleInit(scene.get());
  EXPECT_EQ(scene->scene, 2);
  EXPECT_EQ(scene->bgMode, 7);
  EXPECT_EQ(scene->frameCount, -1);
  EXPECT_EQ(QvTitleUpdate(scene.get()), 1);
  QvTitleSetPad(scene.get(), 0x1000);
  // Counts only the updates that return nonzero. The one that ends the scene is not included, and
  // the limit of 100 stops a fade that never ends.
  int frames = 0;
  while (QvTitleUpdate(scene.get()) && frames < 100) frames++;
  EXPECT_EQ(scene->end, 1);
  EXPECT_EQ(scene->startAsked, 1);
  EXPECT_EQ(scene->brightness, 0);
  EXPECT_EQ(frames, 1 + 30);  // $34AB's frame, then 15 steps of 2 frames
  EXPECT_EQ(sound.posts, (std::vector<Mail>{{0x81, 64, 0}, {0xF0, 0, 0}}));
  // The count starts at -1 and each update adds one: the idle update, the 31 counted ones and the
  // last make 33, and 33 - 1 = 32.
  EXPECT_EQ(scene->frameCount, 32);
}

TEST_F(TitleScene, CreditPageFadesInHoldsAndFadesOut) {
  ASSERT_EQ(QvTitleStart(scene.get(), 1), 1);
  int frames = 0, peak = 0;
  while (QvTitleUpdate(scene.get()) && frames < 400) {
    frames++;
    peak = std::max<int>(peak, scene->brightness);
  }
  EXPECT_EQ(peak, 15);
  EXPECT_EQ(scene->end, 1);
  EXPECT_EQ(scene->display.inidisp, 0x80);
  // The last update returns 0 and is not counted. The fade out takes 15 steps because the
  // brightness has reached its peak of 15 by then.
  EXPECT_EQ(frames, 89 + 15);  // $34E3 takes over at frame 90 and steps once a frame
}

TEST_F(TitleScene, SongStartStopAndChangeGoThroughTheHooks) {
  QvTitleSongStart(scene.get());
  EXPECT_EQ(sound.posts, (std::vector<Mail>{{0x10, 0x30, 0xFF}}));
  EXPECT_EQ(sound.box[3], 0xFF);
  EXPECT_EQ(sound.waits, 1);
  sound.posts.clear();
  // 0x21 must send nothing at all, while 2 just below sends five posts, whose order is checked as
  // well.
  QvTitleSongStop(scene.get(), 0x21);
  EXPECT_TRUE(sound.posts.empty());
  QvTitleSongStop(scene.get(), 2);
  EXPECT_EQ(sound.posts,
            (std::vector<Mail>{{0x85, 0, 0}, {0x89, 0, 0}, {0xF2, 0, 0}, {0xF2, 1, 0}, {0x81, 0, 0xFF}}));
  sound.posts.clear();
  scene->songRequested = 0x12;
  QvTitleUpdate(scene.get());
  // The second update finds the request already served. Were it not remembered, the song would be
  // posted twice.
  QvTitleUpdate(scene.get());
  EXPECT_EQ(sound.posts, (std::vector<Mail>{{0x10, 0x12, 0xFF}}));
  EXPECT_EQ(scene->soundBusy, 0);
  // A null table detaches the hooks. There is no expectation after the next call, as getting
  // through it is the check.
  QvTitleSetHooks(scene.get(), nullptr);
  QvTitleSongStop(scene.get(), 2);  // silent without hooks
}

TEST_F(TitleScene, InitSeedsTheRecordAndKeepsHooksAndVariant) {
  // The base counts words, so 0x4000 lands at byte 0x8000. The later base 0x7FF0 lands at 0xFFE0,
  // where only 32 bytes remain of the 64 KB.
  QV_TITLE_VRAM_BASE = 0x4000;
  qvTitleVram[0] = 0x77;
  PutWord(qvTitleSeedReg, 6, 9);
  PutWord(qvTitleSeedTask, 3, 0x5D32);
  // The low position is a byte offset into OAM at four bytes a sprite, so 24 gives the window end
  // 24 / 4 = 6 expected below.
  PutWord(qvTitleSeedCell, kQvTitleCellLowPos, 24);
  QV_TITLE_SEED_IP = 0x8123;
  // The page number has no seed. Init must leave it alone, or the credit pages could not go on
  // from one start to the next.
  scene->variant = 4;
  QvTitleInit(scene.get());
  EXPECT_EQ(scene->vram[0x8000], 0x77);
  EXPECT_EQ(scene->thread[0].var[6], 9);
  EXPECT_EQ(scene->thread[0].ip, 0x8123);
  EXPECT_EQ(scene->thread[1].ip, 0);
  EXPECT_EQ(scene->spriteWindow[1], 6);
  EXPECT_EQ(scene->variant, 4);
  EXPECT_EQ(scene->hooks.context, &sound);
  EXPECT_EQ(scene->cgadsub, 0x21);
  QV_TITLE_VRAM_BASE = 0x7FF0;  // a seed that would pass the end is cut
  QvTitleInit(scene.get());
  EXPECT_EQ(scene->vram[0xFFE0], 0x77);
}

TEST_F(TitleScene, ScriptOpsOnTheThreadAndItsSlots) {
  Script({
      0x10, 0x01, 0x00,        // v0 += 1
      0x80, 0x03, 0x00, 0x00, 0x80,  // loop 0, count 3, back to $8000
      0xA1, 0x6E, 0x00, 0x05,  // byte at $6E: the start wait
      0xA1, 0x70, 0x00, 0x07,  // another address: skipped
      0xA2, 0x72, 0x00, 0x34, 0x12,  // word at $72: the countdown
      0xA0, 0xA7, 0x5D,        // BG mode 2, v2 = -71
      0xAA, 0x54, 0x37,        // add task $3754
      0xA8, 0x0B, 0x38,        // add hook $380B
      0xA5, 0x01, 0xA6, 1, 2, 3, 4, 0xAB, 0x80, 0x00,  // sound and registers: skipped
      0xAF,
  });
  QvTitleScriptRun(scene.get(), 0);
  const QvTitleThread& t = scene->thread[0];
  // The count is the number of jumps back, not of passes: one first pass and three repeats add 1
  // four times.
  EXPECT_EQ(t.var[0], 4);
  EXPECT_EQ(t.counter[0], 0);
  EXPECT_EQ(scene->cell[kQvTitleCellStartWait], 5);
  EXPECT_EQ(scene->cell[kQvTitleCellCountdown], 0x1234);
  EXPECT_EQ(scene->bgMode, 2);
  EXPECT_EQ(t.var[2], uint16_t(-71));
  EXPECT_TRUE(HasTask(0x3754));
  EXPECT_EQ(scene->vbl[0], 0x380B);
  EXPECT_EQ(scene->end, 1);
  // The ops before 0xAF take 40 bytes. A skipped op stepped over with the wrong length would put
  // the thread off its end and fail here.
  EXPECT_EQ(t.ip, 0x8000 + 40);  // stays on its end
}

TEST_F(TitleScene, SlotOpsKillAndAddHooksAndTasksByAddress) {
  Script({
      0xA7, 0x43, 0x38,  // kill hook $3843
      0xA8, 0x8B, 0x38,  // add hook $388B: the first free slot
      0xA9, 0x7A, 0x34,  // kill task $347A
      0xAA, 0xE5, 0x6B,  // add task $6BE5: the first free slot
      0xA9, 0x11, 0x11,  // kill an address no slot holds: nothing
      0xAF,
  });
  // Slot 0 holds an address the script never names, so it must survive. The kills come before the
  // adds: the other way round, the new entries would land in slot 2 instead of the freed slot 1.
  scene->vbl[0] = 0x380B;
  scene->vbl[1] = 0x3843;
  scene->task[0] = 0x5D01;
  scene->task[1] = 0x347A;
  QvTitleScriptRun(scene.get(), 0);
  EXPECT_EQ(scene->vbl[0], 0x380B);
  EXPECT_EQ(scene->vbl[1], 0x388B);
  EXPECT_EQ(scene->vbl[2], 0);
  EXPECT_EQ(scene->task[0], 0x5D01);
  EXPECT_EQ(scene->task[1], 0x6BE5);
  EXPECT_EQ(scene->task[2], 0);
  EXPECT_FALSE(HasTask(0x347A));
}

TEST_F(TitleScene, ThreadZeroRecordsBgOnesSlide) {
  Script({0x11, 0x04, 0x00, 0x22, 0x02, 0x90, 0x10, 0x00, 0x00, 0x80});  // v1 += 4; v2 = v1; loop 16
  scene->thread[0].var[1] = 100;
  QvTitleScriptRun(scene.get(), 0);
  EXPECT_EQ(scene->slideActive, 1);
  EXPECT_EQ(scene->slideStart, 100);
  // The first pass makes v1 104, and 16 jumps back add 4 each: 104 + 64 = 168.
  EXPECT_EQ(scene->slideEnd, 16 * 4 + 104);
  // Cleared by hand, since the first half left it at 1 and the second half has to show that it
  // stays 0.
  scene->slideActive = 0;
  Script({0x11, 0x04, 0x00, 0x01, 0x00, 0x00, 0x90, 0x10, 0x00, 0x00, 0x80});  // v1 is also set: no slide
  QvTitleScriptRun(scene.get(), 0);
  EXPECT_EQ(scene->slideActive, 0);
}

TEST_F(TitleScene, VblankHooksFillTheDisplayBlock) {
  scene->vbl[0] = 0x380B;
  scene->vbl[1] = 0x5C57;
  scene->vbl[2] = 0x6212;
  scene->oam[0] = 42;
  scene->cell[kQvTitleCellLowPos] = 4;  // one sprite in its group of four
  scene->cell[kQvTitleCellHighPos] = 0x0900;
  scene->cell[kQvTitleCellM7] = 0x0100;
  scene->thread[0].var[1] = 7;
  scene->wave[10] = 9;
  scene->cell[kQvTitleCellBg3H] = 3;
  scene->spriteWindow[1] = 5;
  QvTitleUpdate(scene.get());
  EXPECT_EQ(scene->display.oam[0], 42);
  // 0x54 is %01010100: the one real sprite has its pair in bits 1-0, and the three fillers above
  // it have x bit 8 set, which keeps unused sprites off the picture.
  EXPECT_EQ(scene->display.oam[512], 0x54);  // three small pairs with x bit 8 shifted in
  EXPECT_EQ(scene->display.spriteWindow[1], 5);
  // The window is handed to the display and then emptied, so the next frame's sprites are counted
  // from nothing.
  EXPECT_EQ(scene->spriteWindow[1], 0);
  EXPECT_EQ(scene->display.m7[0], 0x0100);
  EXPECT_EQ(scene->display.bg1h, 7);
  EXPECT_EQ(scene->display.offsets[10], 9);
  EXPECT_EQ(scene->display.bg3h, 3);
  EXPECT_EQ(scene->display.inidisp, 0x80);  // brightness 0
  EXPECT_EQ(scene->cell[kQvTitleCellFrame], 1);
}

}  // namespace
