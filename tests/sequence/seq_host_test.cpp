// The host record and the post queue: what QvSeqHostInit fills without an
// audio host, the posts held back while a stage opens (eight kept, the rest
// dropped with one note), and the flush that posts them in order.
#include "sequence/seq_host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "audio/sound_mailbox.h"
#include "audio/sound_post.h"
#include "base/note.h"
#include "field/wram.h"

namespace {

struct Rec {
  std::vector<uint32_t> posted;  // the mailbox word at each post
  std::string notes;
};
Rec* g_rec;

int SoundPost(void*, uint8_t* wram) {
  g_rec->posted.push_back(uint32_t(wram[0x1E00]) | uint32_t(wram[0x1E01]) << 8 | uint32_t(wram[0x1E02]) << 16 |
                          uint32_t(wram[0x1E03]) << 24);
  wram[0x1E00] = 0;  // the driver takes the command
  return 1;
}
void Note(void*, const char* text) { g_rec->notes += text; }

int32_t g_frame;
int32_t GameFrame(void*) { return g_frame; }

class SeqHost : public ::testing::Test {
 protected:
  void SetUp() override {
    QvSeqHostTestReset();
    QvSoundHostSet(nullptr);
    g_rec = &rec;
    QvSeqGlueHooks h{};
    h.soundPost = SoundPost;
    QvSeqGlueHooksSet(&h);
    QvNoteSinkSet(Note, nullptr);
    w.reset(static_cast<QvWram*>(calloc(1, sizeof(QvWram))));
  }
  void TearDown() override {
    QvNoteSinkSet(nullptr, nullptr);
    QvSeqHostTestReset();
    QvSoundPostHooksSet(nullptr);
    g_rec = nullptr;
  }
  void Mailbox(uint32_t word) {
    for (uint32_t k = 0; k < 4; k++) QvWramWrite8(w.get(), 0x7E1E00 + k, word >> (8 * k));
  }
  uint32_t MailboxWord() const {
    uint32_t v = 0;
    for (uint32_t k = 0; k < 4; k++) v |= uint32_t(QvWramRead8(w.get(), 0x7E1E00 + k)) << (8 * k);
    return v;
  }
  struct Free {
    void operator()(void* p) const { free(p); }
  };
  std::unique_ptr<QvWram, Free> w;
  Rec rec;
};

TEST_F(SeqHost, InitFillsThePostsAndLeavesTheSoundReadersOutWithoutAnAudioHost) {
  QvSeqHost host;
  memset(&host, 0x5A, sizeof host);
  ASSERT_EQ(QvSeqHostInit(&host, w.get()), &host);
  EXPECT_EQ(host.wram, w.get());
  EXPECT_NE(host.post, nullptr);
  EXPECT_NE(host.postQueued, nullptr);
  EXPECT_NE(host.portCommand, nullptr);
  EXPECT_NE(host.frameParity, nullptr);
  EXPECT_EQ(host.portRead, nullptr);
  EXPECT_EQ(host.vblanksCrossed, nullptr);
  EXPECT_EQ(host.regObserver, nullptr);
  EXPECT_EQ(host.pic, nullptr);
  EXPECT_EQ(host.rom, nullptr);
  EXPECT_EQ(host.romSize, 0);
  host.portCommand(w.get(), 0x12);  // nothing without an audio host
}

TEST_F(SeqHost, FrameParityFollowsTheRunsFrame) {
  QvSoundPostHooks h{};
  h.gameFrame = GameFrame;
  QvSoundPostHooksSet(&h);
  QvSeqHost host;
  QvSeqHostInit(&host, w.get());
  g_frame = 10;
  EXPECT_EQ(host.frameParity(), 1);
  g_frame = 11;
  EXPECT_EQ(host.frameParity(), 0);
}

TEST_F(SeqHost, PostsGoOutAtOnceUnlessHeldBack) {
  QvSeqHost host;
  QvSeqHostInit(&host, w.get());
  Mailbox(0x00FF1410);
  host.post(w.get());
  Mailbox(0x00000018);
  host.postQueued(w.get());
  EXPECT_EQ(rec.posted, (std::vector<uint32_t>{0x00FF1410, 0x00000018}));
  EXPECT_EQ(QvSeqPostQueueGet()->count, 0);
  // Priced only with an audio host.
  qvSeqOpenCostOn = 1;
  host.post(w.get());
  EXPECT_EQ(qvSeqOpenCycles, 0);
}

TEST_F(SeqHost, NinePostsHeldBackQueueEightAndTheFlushPostsThemInOrder) {
  QvSeqHost host;
  QvSeqHostInit(&host, w.get());
  qvSeqPostsDeferred = 1;
  for (uint32_t k = 0; k < 9; k++) {
    Mailbox(0x00440010 + k);
    (k % 2 ? host.post : host.postQueued)(w.get());
    EXPECT_EQ(QvWramRead8(w.get(), 0x7E1E00), 0) << k;  // as if the driver had taken it
  }
  qvSeqPostsDeferred = 0;
  EXPECT_TRUE(rec.posted.empty());
  const QvSeqPostQueue* q = QvSeqPostQueueGet();
  ASSERT_EQ(q->count, 8);
  EXPECT_EQ(q->words[7], 0x00440017u);
  // The lost ninth is said, once.
  EXPECT_NE(rec.notes.find("dropped"), std::string::npos);
  const size_t said = rec.notes.size();
  qvSeqPostsDeferred = 1;
  Mailbox(0x00440020);
  host.post(w.get());
  qvSeqPostsDeferred = 0;
  EXPECT_EQ(rec.notes.size(), said);

  Mailbox(0x11223344);
  QvSeqPostFlush(w.get());
  ASSERT_EQ(rec.posted.size(), 8u);
  for (uint32_t k = 0; k < 8; k++) EXPECT_EQ(rec.posted[k], 0x00440010 + k);
  EXPECT_EQ(MailboxWord(), 0x11223344u);
  EXPECT_EQ(q->count, 0);
  QvSeqPostFlush(w.get());  // an empty queue posts nothing
  QvSeqPostFlush(nullptr);
  EXPECT_EQ(rec.posted.size(), 8u);
}

}  // namespace
