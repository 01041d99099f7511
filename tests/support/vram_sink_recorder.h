// A video-memory sink for tests that keeps every write it is handed (word
// address and bytes), installed while the recorder lives.
#pragma once

#include <cstdint>
#include <vector>

struct QvTestVramWrite {
  uint32_t word;
  std::vector<uint8_t> bytes;
};

struct QvTestVramRecorder {
  std::vector<QvTestVramWrite> writes;
  QvTestVramRecorder();
  ~QvTestVramRecorder();
  QvTestVramRecorder(const QvTestVramRecorder&) = delete;
  QvTestVramRecorder& operator=(const QvTestVramRecorder&) = delete;
};
