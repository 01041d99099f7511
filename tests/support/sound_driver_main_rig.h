// A zeroed sound machine for the driver's boot, command and upload routines:
// operations that log every hardware access as a short line, input ports that
// a test-side console model can change on each port write, and a way out of
// the routines that never return (the restart point, the idle operation, or
// a read limit that stops a routine waiting for ever).
#pragma once

#include <csetjmp>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct QvSoundMachine;

struct QvSndMainRig {
  QvSoundMachine* m = nullptr;
  std::vector<std::string> log;  // "D 2C 00", "d 6C", "P0 AA", "p0", "t1", "C F1 30", "W 1E40 C2"
  bool logReads = true;
  uint8_t in[4] = {};         // what the driver reads at the ports
  uint8_t dspRegs[128] = {};  // what DSP reads give
  std::vector<uint8_t> timer[3];  // values of the next timer reads (0 once used up)
  // The console's side: called after each port write of the driver.
  std::function<void(QvSndMainRig&, int port, uint8_t value)> console;
  // Called on each port read before it is answered.
  std::function<void(QvSndMainRig&, int port)> beforeRead;
  int reads = 0;
  int readLimit = 100000;
  std::jmp_buf out;

  QvSndMainRig();
  ~QvSndMainRig();
  QvSndMainRig(const QvSndMainRig&) = delete;
  QvSndMainRig& operator=(const QvSndMainRig&) = delete;

  // Runs fn; gives 0 when it returned, the restart code (1 boot code, 2 main
  // loop), kIdle for the idle operation or kStuck past the read limit.
  static constexpr int kIdle = 9;
  static constexpr int kStuck = 8;
  int Run(const std::function<void()>& fn);

  // The log lines that begin with prefix, in order.
  std::vector<std::string> Lines(const std::string& prefix) const;
  void Clear() { log.clear(); }
  uint16_t Word(uint16_t a) const;
  void PutWord(uint16_t a, uint16_t v);
};
