// A field state for op tests: object `runner` runs `init` in its init phase
// (a $00 is added after it), then `main` as its main loop, followed by
// halts; the other objects idle on a halt. Bytes are work-RAM addresses.
#pragma once

#include <cstdint>
#include <vector>

struct QvFieldState;

struct QvTestOpRun {
  explicit QvTestOpRun(const std::vector<uint8_t>& main, int objects = 1, int runner = 0,
                       const std::vector<uint8_t>& init = {});
  ~QvTestOpRun();
  QvTestOpRun(const QvTestOpRun&) = delete;
  QvTestOpRun& operator=(const QvTestOpRun&) = delete;

  // QvVmStep of the runner.
  int Step() const;
  // The runner's code offset now.
  int32_t Ip() const;
  uint8_t Ram(uint32_t addr) const;
  uint16_t Ram16(uint32_t addr) const;
  void Set(uint32_t addr, uint8_t v) const;
  void Set16(uint32_t addr, uint16_t v) const;
  // The whole work-RAM image, to compare before and after.
  std::vector<uint8_t> Image() const;
  // Expects the bytes from addr on.
  void ExpectBytes(uint32_t addr, const std::vector<uint8_t>& want) const;
  // Local k ($7F:0200 + 2k) as a word.
  uint16_t Local(uint32_t k) const { return Ram16(0x7F0200 + 2 * k); }
  void SetLocal(uint32_t k, uint16_t v) const { Set16(0x7F0200 + 2 * k, v); }

  QvFieldState* s;
  int runner;
  int32_t at;      // code offset of the first op of `main`
  uint32_t ptr;    // its script pointer
};
