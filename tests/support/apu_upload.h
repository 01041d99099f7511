// The console's side of the boot program's upload protocol, played against a
// sound module's ports: every port write is followed by running the module
// until it answers, so the module's own boot program does the other side.
#pragma once

#include <cstdint>
#include <vector>

struct QvSnesApu;

struct QvTestApuBlock {
  uint16_t destination;
  std::vector<uint8_t> bytes;  // at least one byte
};

// One step of the console's side: a port write, or an echo awaited on port 0
// that arrived.
struct QvTestApuPortEvent {
  char kind;  // 'W' a write of input port `port`, 'E' the echo `value` seen on port 0
  uint8_t port;
  uint8_t value;
  bool operator==(const QvTestApuPortEvent&) const = default;
};

struct QvTestApuUploadLog {
  std::vector<QvTestApuPortEvent> events;
  std::vector<uint8_t> kicks;  // the kick value sent after each block
  uint32_t readyCycle;         // the module's cycle count when $AA/$BB were seen
};

// The kick after a block of `length` bytes: length + 3 (low 8 bits), or 1 when
// that is 0.
uint8_t QvTestApuKick(uint32_t length);

// Waits for $AA/$BB, sends the blocks in order and the entry, then clears port
// 0. The module is run one instruction at a time between polls, at most
// maxCycles for each wait. Gives 1 when every echo arrived, 0 on a missing echo
// or an empty block list or block. log may be null.
int QvTestApuUpload(QvSnesApu* apu, const std::vector<QvTestApuBlock>& blocks, uint16_t entry,
                    QvTestApuUploadLog* log, uint32_t maxCycles = 200000);
