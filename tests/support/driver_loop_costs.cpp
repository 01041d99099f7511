/*
 * Fills a cost table indexed by program address: the helpers build their records on top of the
 * plain one, and only the loop's instruction addresses and the boot jump get a record.
 */
#include "support/driver_loop_costs.h"

static QvSndtCost Plain(uint8_t length, uint8_t cycles) {
  QvSndtCost c{};
  c.kind = kQvSndtPlain;
  c.length = length;
  c.cycles = cycles;
  c.cyclesTaken = cycles;
  return c;
}

static QvSndtCost Io(uint8_t length, uint8_t cycles, uint8_t index, uint8_t reg, uint8_t write) {
  QvSndtCost c = Plain(length, cycles);
  c.ioCount = 1;
  c.ioCycle[0] = index;
  c.ioReg[0] = reg;
  c.ioWrite[0] = write;
  // A register write counts as a memory write too, on the same cycle, so both lists hold it.
  if (write) {
    c.writeCount = 1;
    c.writeCycle[0] = index;
  }
  return c;
}

static QvSndtCost Jump(uint8_t length, uint8_t cycles, uint16_t target) {
  QvSndtCost c = Plain(length, cycles);
  c.kind = kQvSndtFollow;
  c.target = target;
  return c;
}

std::vector<QvSndtCost> QvTestDriverLoopCosts() {
  std::vector<QvSndtCost> r(kQvSndtRecordCount);
  r[kQvSndtBootRom] = Jump(3, 3, kQvTestLoopHead);
  r[kQvTestLoopHead] = Plain(2, 2);
  r[kQvTestLoopPortRead] = Io(3, 4, 2, 0xF4, 0);
  r[kQvTestLoopPortWrite] = Io(3, 4, 3, 0xF5, 1);
  r[kQvTestLoopDspWrite] = Io(2, 4, 3, 0xF3, 1);
  r[kQvTestLoopTimerRead] = Io(2, 3, 2, 0xFD, 0);
  r[kQvTestLoopControlWrite] = Io(3, 5, 4, 0xF1, 1);
  // A RAM write has no I/O entry, only the memory write.
  QvSndtCost ram = Plain(2, 4);
  ram.writeCount = 1;
  ram.writeCycle[0] = 3;
  r[kQvTestLoopRamWrite] = ram;
  r[kQvTestLoopBranch] = Jump(2, 4, kQvTestLoopHead);
  return r;
}
