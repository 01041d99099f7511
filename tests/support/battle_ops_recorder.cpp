/*
 * Poses as the battle's sound host and keeps a copy of each posted block. The callbacks find their
 * recorder through the cookie, and a test steers their answers by setting its fields. The table is
 * installed on construction and withdrawn on destruction.
 */
#include "support/battle_ops_recorder.h"

static QvBattleOpsRecorder* Self(void* cookie) { return static_cast<QvBattleOpsRecorder*>(cookie); }

static void Keep(QvBattleOpsRecorder* r, const uint8_t* wram, int32_t line, int32_t pastIntro) {
  QvBattleRecordedPost p{};
  // The four bytes are copied now, since later battle code may overwrite the block in work RAM.
  for (int i = 0; i < 4; i++) p.block[i] = wram[0x1E00 + i];
  p.line = line;
  p.pastIntro = pastIntro;
  r->posts.push_back(p);
  r->voices += r->voicesPerPost;
}

static int PostBlock(void* cookie, uint8_t* wram) {
  // The -1 pair marks a post that came without a line or an intro flag.
  Keep(Self(cookie), wram, -1, -1);
  return 1;
}

static int VoiceCount(void* cookie) { return Self(cookie)->voices; }

static int32_t PostAtLine(void* cookie, uint8_t* wram, int32_t line, int pastIntro) {
  Keep(Self(cookie), wram, line, pastIntro);
  return Self(cookie)->vblanksPerPost;
}

static void FrameRun(void* cookie) { Self(cookie)->framesRun++; }

static int32_t PortRead(void* cookie, int32_t port) {
  QvBattleOpsRecorder* r = Self(cookie);
  r->portReads++;
  // A port outside 0 to 3 reads as 0 but is still counted.
  return port >= 0 && port < 4 ? r->ports[port] : 0;
}

QvBattleHostOps QvBattleOpsRecorder::Table(int timed) const {
  QvBattleHostOps t{};
  t.cookie = const_cast<QvBattleOpsRecorder*>(this);
  t.postBlock = PostBlock;
  t.voiceCount = VoiceCount;
  // Untimed, these three entries stay null.
  if (timed) {
    t.postAtLine = PostAtLine;
    t.frameRun = FrameRun;
    t.portRead = PortRead;
  }
  return t;
}

QvBattleOpsRecorder::QvBattleOpsRecorder(int timed) {
  const QvBattleHostOps t = Table(timed);
  QvBattleHostOpsSet(&t);
}

// The cookie points at this object, so the table must go before it does.
QvBattleOpsRecorder::~QvBattleOpsRecorder() { QvBattleHostOpsSet(nullptr); }

int QvBattleOpsRecorder::Count(uint8_t command, uint8_t id) const {
  int n = 0;
  for (const QvBattleRecordedPost& p : posts) n += p.block[0] == command && p.block[1] == id;
  return n;
}
