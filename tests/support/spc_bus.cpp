/*
 * Runs the SPC700 core on a flat 64 KB array, with no I/O registers behind any address. The core's
 * callbacks receive the bus as their owner, serve the access from mem and append it to the log. A
 * test places code with Program, calls Step, then checks the cycle count, Trace or mem.
 */
#include "support/spc_bus.h"

#include <cstdio>
#include <cstring>

#include "audio/snes_spc.h"

static uint8_t BusRead(void* owner, uint16_t address) {
  auto* bus = static_cast<QvTestSpcBus*>(owner);
  uint8_t v = bus->mem[address];
  bus->log.push_back({kQvTestSpcRead, address, v});
  return v;
}

static void BusWrite(void* owner, uint16_t address, uint8_t value) {
  auto* bus = static_cast<QvTestSpcBus*>(owner);
  bus->mem[address] = value;
  bus->log.push_back({kQvTestSpcWrite, address, value});
}

static void BusIdle(void* owner, int waiting) {
  auto* bus = static_cast<QvTestSpcBus*>(owner);
  bus->log.push_back({kQvTestSpcIdle, 0, uint8_t(waiting)});
}

QvTestSpcBus::QvTestSpcBus() {
  memset(mem, 0, sizeof mem);
  log.reserve(64);
  spc = QvSnesSpcCreate(this, BusRead, BusWrite, BusIdle);
  QvSnesSpcReset(spc, 1);
  // Cleared by hand after the reset, so the first Step runs the test's program instead of starting
  // with a pending reset.
  spc->resetPending = 0;
}

QvTestSpcBus::~QvTestSpcBus() { QvSnesSpcFree(spc); }

void QvTestSpcBus::Put(uint16_t address, std::initializer_list<uint8_t> bytes) {
  for (uint8_t b : bytes) mem[address++] = b;
}

void QvTestSpcBus::Program(uint16_t pc, std::initializer_list<uint8_t> bytes) {
  // Put writes mem directly, so placing code adds no log entries; the clear below drops those of
  // earlier steps.
  Put(pc, bytes);
  spc->pc = pc;
  log.clear();
}

int QvTestSpcBus::Step() {
  size_t before = log.size();
  QvSnesSpcStep(spc);
  // The log only grows during a step, so the difference in size is the number of cycles.
  return int(log.size() - before);
}

std::string QvTestSpcBus::Trace() const {
  std::string out;
  char item[16];
  for (const QvTestSpcCycle& c : log) {
    if (!out.empty()) out += ' ';
    switch (c.kind) {
      case kQvTestSpcRead: snprintf(item, sizeof item, "R%04X:%02X", c.address, c.value); break;
      case kQvTestSpcWrite: snprintf(item, sizeof item, "W%04X:%02X", c.address, c.value); break;
      default: snprintf(item, sizeof item, "%s", c.value ? "S" : "I"); break;
    }
    out += item;
  }
  return out;
}
