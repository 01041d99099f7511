/*
 * Keeps the sound driver's cycle count in step with a table of instruction costs. The driver names
 * the address it has reached, and the cost step walks the records from pc to there, charging each
 * instruction. An access primitive walks to its instruction, notes the start cycle, charges it,
 * stamps accessCycle and only then calls the machine's callback. Without cost records nothing is
 * charged or stamped, but the callbacks still run.
 */
#include "audio/driver_cost.h"

#include "audio/sndt.h"
#include "audio/sound_machine.h"

// Only the first fault since the machine's last restart is kept.
static void PathFault(QvSoundMachine* m, uint32_t kind, uint16_t from, uint16_t to) {
  if (m->pathError) return;
  m->pathError = kind;
  m->pathFrom = from;
  m->pathTo = to;
}

// One instruction's cycles, after any yields its budget calls for. Inline in
// the path walk, which charges every instruction the driver runs.
static inline __attribute__((always_inline)) void Charge(QvSoundMachine* m, uint16_t address, int taken) {
  while (m->cycles >= m->budget && m->yieldFn) m->yieldFn(m->yieldCtx);
  // The hooks run after any yield and before the cycles are added, so the step hook gets the cycle
  // on which the instruction starts.
  if (address == kQvSndDrvJoinAddress && m->joinFn) m->joinFn(m->joinCtx);
  if (m->stepHook) m->stepHook(m->stepCtx, address, m->cycles);
  if (!m->costRecords) return;
  const QvSndtCost& r = m->costRecords[address];
  m->cycles += taken ? r.cyclesTaken : r.cycles;
}

// The walk follows the records, not the driver's real decisions, so the driver has to step at
// every block it enters for the right path to be charged.
void QvSndDrvCostStep(QvSoundMachine* m, uint16_t a) {
  const QvSndtCost* records = m->costRecords;
  if (!records) {
    m->pc = a;
    return;
  }
  uint16_t p = m->pc;
  for (int i = 0; p != a; i++) {
    const QvSndtCost& r = records[p];
    // A length of 0 marks an address without a record.
    if (r.length == 0 || i > kQvSndDrvStepLimit) {
      PathFault(m, 1, p, a);
      // A walk that charged nothing still spends a cycle: a driver looping
      // over code its table does not hold would never reach its budget.
      if (i == 0) {
        while (m->cycles >= m->budget && m->yieldFn) m->yieldFn(m->yieldCtx);
        m->cycles += 1;
      }
      break;
    }
    const uint16_t next = uint16_t(p + r.length);
    if (r.kind == kQvSndtBranch) {
      // A branch counts as taken only when it leads straight to the wanted address. One whose
      // target is also the next instruction is charged as not taken.
      if (r.target == a && r.target != next) {
        Charge(m, p, 1);
        break;
      }
      Charge(m, p, 0);
      p = next;
    } else if (r.kind == kQvSndtFollow) {
      Charge(m, p, 0);
      p = r.target;
    } else if (r.kind == kQvSndtStop) {
      Charge(m, p, 0);
      // The records do not say where control goes from here; the caller's address does.
      break;
    } else {
      Charge(m, p, 0);
      p = next;
    }
    // Keeps pc on the instruction about to be charged, also while that charge yields.
    m->pc = p;
  }
  // Set even after a fault, so the next walk starts from where the driver really is.
  m->pc = a;
}

void QvSndDrvCharge(QvSoundMachine* m, uint16_t address, int taken) { Charge(m, address, taken); }

void QvSndDrvIoInstr(QvSoundMachine* m, uint16_t a) {
  QvSndDrvCostStep(m, a);
  // Taken after the walk but before the accessing instruction is charged, because access cycles
  // are counted from its start.
  m->instrStart = m->cycles;
  m->instrPc = a;
  if (!m->costRecords) return;
  const QvSndtCost& r = m->costRecords[a];
  // Leaves pc on the unknown instruction, so the next walk away from it reports the fault.
  if (r.length == 0) return;
  Charge(m, a, 0);
  m->pc = uint16_t(a + r.length);
}

void QvSndDrvIoAccess(QvSoundMachine* m, uint8_t reg, int direction) {
  if (!m->costRecords) return;
  const QvSndtCost& r = m->costRecords[m->instrPc];
  const int count = r.ioCount < kQvSndtMaxAccesses ? r.ioCount : kQvSndtMaxAccesses;
  for (int k = 0; k < count; k++) {
    if (r.ioReg[k] == reg && r.ioWrite[k] == uint8_t(direction)) {
      // An instruction begun at cycle 100 with an access offset of 3 is stamped 104.
      m->accessCycle = m->instrStart + r.ioCycle[k] + 1;
      return;
    }
  }
  // The fault carries the register in place of a target address; accessCycle keeps its old value.
  PathFault(m, 2, m->instrPc, reg);
}

// Writes are found by their order within the instruction, not by address.
void QvSndDrvRamWriteAccess(QvSoundMachine* m, int n) {
  if (!m->costRecords) return;
  const QvSndtCost& r = m->costRecords[m->instrPc];
  const int count = r.writeCount < kQvSndtMaxAccesses ? r.writeCount : kQvSndtMaxAccesses;
  // An instruction with fewer writes is stamped at its last cycle.
  if (n >= 0 && n < count)
    m->accessCycle = m->instrStart + 1 + r.writeCycle[n];
  else
    m->accessCycle = m->instrStart + r.cycles;
}

void QvSndDrvControlWrite(QvSoundMachine* m, uint16_t address, uint8_t reg, uint8_t value) {
  QvSndDrvIoInstr(m, address);
  QvSndDrvIoAccess(m, reg, 1);
  if (m->ops.controlWrite) m->ops.controlWrite(m->ops.context, reg, value);
}

uint8_t QvSndDrvDspRead(QvSoundMachine* m, uint16_t address, uint8_t reg) {
  QvSndDrvIoInstr(m, address);
  QvSndDrvIoAccess(m, 0xF3, 0);
  // The upper half mirrors the lower: $8C reads $0C.
  return m->ops.dspRead ? m->ops.dspRead(m->ops.context, reg & 0x7F) : 0;
}

void QvSndDrvDspWrite(QvSoundMachine* m, uint16_t address, uint8_t reg, uint8_t value) {
  QvSndDrvIoInstr(m, address);
  QvSndDrvIoAccess(m, 0xF3, 1);
  // Registers $80-$FF are read-only mirrors.
  if (reg < 0x80 && m->ops.dspWrite) m->ops.dspWrite(m->ops.context, reg, value);
}

uint8_t QvSndDrvPortRead(QvSoundMachine* m, uint16_t address, int port) {
  QvSndDrvIoInstr(m, address);
  return QvSndDrvPortReadNext(m, port);
}

// Relies on the instruction noted by the preceding port access and charges nothing more.
uint8_t QvSndDrvPortReadNext(QvSoundMachine* m, int port) {
  QvSndDrvIoAccess(m, uint8_t(0xF4 + (port & 3)), 0);
  return m->ops.portRead ? m->ops.portRead(m->ops.context, port) : 0;
}

void QvSndDrvPortWrite(QvSoundMachine* m, uint16_t address, int port, uint8_t value) {
  QvSndDrvIoInstr(m, address);
  QvSndDrvPortWriteNext(m, port, value);
}

void QvSndDrvPortWriteNext(QvSoundMachine* m, int port, uint8_t value) {
  QvSndDrvIoAccess(m, uint8_t(0xF4 + (port & 3)), 1);
  if (m->ops.portWrite) m->ops.portWrite(m->ops.context, port, value);
}

uint8_t QvSndDrvTimerRead(QvSoundMachine* m, uint16_t address, int timer) {
  QvSndDrvIoInstr(m, address);
  QvSndDrvIoAccess(m, uint8_t(0xFD + timer), 0);
  return m->ops.timerRead ? m->ops.timerRead(m->ops.context, timer) : 0;
}

void QvSndDrvRamWrite(QvSoundMachine* m, uint16_t address, uint16_t ramAddress, uint8_t value) {
  QvSndDrvIoInstr(m, address);
  QvSndDrvRamWriteAccess(m, 0);
  // Called before the store, while the machine's RAM still holds the old byte.
  if (m->ops.ramWrite) m->ops.ramWrite(m->ops.context, ramAddress, value);
  m->ram[ramAddress] = value;
}
