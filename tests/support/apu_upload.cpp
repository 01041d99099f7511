/*
 * Plays the sending half of the boot upload by writing input ports and running the module until
 * port 0 echoes. Side carries the module, the optional log and the cycle limit through the steps:
 * wait for ready, announce the first address, send bytes, kick to the next block, then jump to the
 * entry.
 */
#include "support/apu_upload.h"

#include <cstddef>

#include "audio/snes_apu.h"

uint8_t QvTestApuKick(uint32_t length) {
  // A length of 253 sums to 256, which is 0 in a byte. The kick also goes to port 1 before another
  // block, where 0 would mean "jump" instead.
  uint8_t k = uint8_t(length + 3);
  return k == 0 ? 1 : k;
}

namespace {

struct Side {
  QvSnesApu* apu;
  QvTestApuUploadLog* log;
  uint32_t maxCycles;

  void Put(uint8_t port, uint8_t value) {
    apu->inputs[port] = value;
    if (log) log->events.push_back({'W', port, value});
  }

  // Runs the module until its port 0 reads value.
  bool Echo(uint8_t value) {
    uint32_t spent = 0;
    while (apu->outputs[0] != value) {
      // Checked before each instruction, so the limit can be overrun by part of one; an echo
      // already present passes even with a limit of 0.
      if (spent >= maxCycles) return false;
      spent += uint32_t(QvSnesApuRun(apu, 1));
    }
    if (log) log->events.push_back({'E', 0, value});
    return true;
  }
};

}  // namespace

int QvTestApuUpload(QvSnesApu* apu, const std::vector<QvTestApuBlock>& blocks, uint16_t entry,
                    QvTestApuUploadLog* log, uint32_t maxCycles) {
  if (blocks.empty()) return 0;
  for (const QvTestApuBlock& b : blocks)
    if (b.bytes.empty()) return 0;  // the module would wait for index 0 for ever
  Side s{apu, log, maxCycles};

  uint32_t spent = 0;
  while (apu->outputs[0] != 0xAA || apu->outputs[1] != 0xBB) {
    if (spent >= maxCycles) return 0;
    spent += uint32_t(QvSnesApuRun(apu, 1));
  }
  if (log) log->readyCycle = apu->cycles;

  s.Put(2, uint8_t(blocks[0].destination));
  s.Put(3, uint8_t(blocks[0].destination >> 8));
  s.Put(1, 0xCC);
  s.Put(0, 0xCC);
  if (!s.Echo(0xCC)) return 0;

  uint8_t k = 0;
  for (size_t i = 0; i < blocks.size(); ++i) {
    const std::vector<uint8_t>& bytes = blocks[i].bytes;
    for (size_t j = 0; j < bytes.size(); ++j) {
      s.Put(1, bytes[j]);
      // Port 0 is written after the data because its change tells the boot program to read port 1.
      // The index is 8 bits, so byte 256 is sent as 0 again.
      s.Put(0, uint8_t(j));
      if (!s.Echo(uint8_t(j))) return 0;
    }
    k = QvTestApuKick(uint32_t(bytes.size()));
    if (log) log->kicks.push_back(k);
    if (i + 1 < blocks.size()) {
      s.Put(2, uint8_t(blocks[i + 1].destination));
      s.Put(3, uint8_t(blocks[i + 1].destination >> 8));
      s.Put(1, k);
      s.Put(0, k);
      if (!s.Echo(k)) return 0;
    }
  }
  s.Put(3, uint8_t(entry >> 8));
  s.Put(2, uint8_t(entry));
  // Zero here makes the boot program take ports 2 and 3 as the entry address; the last block's
  // kick then sets it off.
  s.Put(1, 0);
  s.Put(0, k);
  if (!s.Echo(k)) return 0;
  s.Put(0, 0);
  return 1;
}
