// A recording battle sound table for tests: each post keeps the command
// block $1E00-$1E03 it was handed (and the scan line of a timed post); the
// voice count, the sound ports and the vertical blanks a timed post crosses
// are answers the test sets. Installed while the recorder lives; the battle
// is silent again after it.
#pragma once

#include <cstdint>
#include <vector>

#include "battle/host_ops.h"

struct QvBattleRecordedPost {
  uint8_t block[4];   // $1E00 command, $1E01 id, $1E02 pan, $1E03
  int32_t line;       // the scan line of a timed post, -1 for postBlock
  int32_t pastIntro;  // the timed post's flag, -1 for postBlock
};

struct QvBattleOpsRecorder {
  std::vector<QvBattleRecordedPost> posts;
  int32_t voices = 0;
  int32_t voicesPerPost = 0;   // added to voices by each post
  int32_t ports[4] = {0, 0, 0, 0};
  int32_t vblanksPerPost = 0;  // the answer of each timed post
  int32_t framesRun = 0;
  int32_t portReads = 0;

  // timed: the sound-call timing rule's slots (postAtLine, frameRun,
  // portRead) are filled too, as the host fills them while the rule is on.
  explicit QvBattleOpsRecorder(int timed = 1);
  ~QvBattleOpsRecorder();
  QvBattleOpsRecorder(const QvBattleOpsRecorder&) = delete;
  QvBattleOpsRecorder& operator=(const QvBattleOpsRecorder&) = delete;

  // The table as installed (cookie = this); the test may change and re-install it.
  QvBattleHostOps Table(int timed) const;
  // Posts whose command and id are these.
  int Count(uint8_t command, uint8_t id) const;
};
