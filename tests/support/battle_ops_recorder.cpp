#include "support/battle_ops_recorder.h"

static QvTestBattleOpsRecorder* Self(void* cookie) { return static_cast<QvTestBattleOpsRecorder*>(cookie); }

static void Keep(QvTestBattleOpsRecorder* r, const uint8_t* wram, int32_t line) {
  QvTestBattleOpsRecorder::Post p{};
  for (int i = 0; i < 4; i++) p.block[i] = wram ? wram[0x1E00 + i] : 0;
  p.line = line;
  r->posts.push_back(p);
}

QvBattleHostOps QvTestBattleOpsRecorder::Ops(int timed) {
  QvBattleHostOps ops{};
  ops.cookie = this;
  ops.postBlock = [](void* c, uint8_t* wram) {
    Keep(Self(c), wram, -1);
    return 1;
  };
  ops.voiceCount = [](void* c) {
    Self(c)->voiceCalls++;
    return int(Self(c)->voices);
  };
  if (timed) {
    ops.postAtLine = [](void* c, uint8_t* wram, int32_t line, int) {
      Keep(Self(c), wram, line);
      return int32_t(0);
    };
    ops.frameRun = [](void* c) { Self(c)->frames++; };
    ops.portRead = [](void* c, int32_t port) {
      Self(c)->portCalls++;
      return port >= 0 && port < 4 ? Self(c)->ports[port] : int32_t(0);
    };
  }
  return ops;
}

void QvTestBattleOpsRecorder::Install(int timed) {
  const QvBattleHostOps ops = Ops(timed);
  QvBattleHostOpsSet(&ops);
}
