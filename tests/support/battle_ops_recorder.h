// A recording QvBattleHostOps for tests: each call is counted and the
// mailbox bytes $1E00-$1E03 of every post are kept in order; the voice count
// and the sound ports answer the values set here.
#pragma once

#include <cstdint>
#include <vector>

#include "battle/host_ops.h"

struct QvTestBattleOpsRecorder {
  struct Post {
    uint8_t block[4];  // $1E00-$1E03
    int32_t line;      // -1 for postBlock
  };
  std::vector<Post> posts;
  int32_t voices = 0;
  int32_t ports[4] = {};
  int32_t frames = 0;  // frameRun calls
  int32_t voiceCalls = 0;
  int32_t portCalls = 0;

  // The table over this recorder; with timed, the last three slots as well.
  QvBattleHostOps Ops(int timed = 0);
  // QvBattleHostOpsSet(Ops(timed)).
  void Install(int timed = 0);
};
