// A bus for the SPC700 core in tests: 64 KB of memory that reads and writes
// go to, and a log of every callback (kind, address, value) in order.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

struct QvSnesSpc;

enum QvTestSpcCycleKind : uint8_t { kQvTestSpcRead, kQvTestSpcWrite, kQvTestSpcIdle };

struct QvTestSpcCycle {
  QvTestSpcCycleKind kind;
  uint16_t address;  // 0 for an idle cycle
  uint8_t value;     // the byte read or written; the waiting flag of an idle cycle
};

struct QvTestSpcBus {
  uint8_t mem[65536];
  std::vector<QvTestSpcCycle> log;
  QvSnesSpc* spc;  // owned; its owner is this bus

  // Memory zeroed, the processor created on this bus with its registers at 0
  // and no reset pending.
  QvTestSpcBus();
  ~QvTestSpcBus();
  QvTestSpcBus(const QvTestSpcBus&) = delete;
  QvTestSpcBus& operator=(const QvTestSpcBus&) = delete;

  // Places bytes at address (wrapping at $FFFF).
  void Put(uint16_t address, std::initializer_list<uint8_t> bytes);
  // Sets PC, places the program there and clears the log.
  void Program(uint16_t pc, std::initializer_list<uint8_t> bytes);
  // One step; returns the number of callbacks it made.
  int Step();
  // The log as text, one entry per cycle separated by spaces: "R0200:E8"
  // (read), "W01FF:02" (write), "I" (idle), "S" (idle while stopped).
  std::string Trace() const;
};
