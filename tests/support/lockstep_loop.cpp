/*
 * Provides one small sound driver as SPC700 code and as a native loop that makes the same accesses
 * in the same order. The block, the cost records and the mirror's addresses all describe
 * QvTestLsProgram, so a change to one instruction has to be carried through to the constants and
 * the mirror.
 */
#include "support/lockstep_loop.h"

#include "audio/driver_cost.h"
#include "audio/sound_machine.h"

QvTestSpcImage QvTestLsProgram() {
  QvTestSpcImage im;
  im.Put(0x0200, {0x8F, 0x0C, 0xF2});  // MOV $F2,#$0C
  im.Put(0x0203, {0x8F, 0x20, 0xFA});  // MOV $FA,#$20
  im.Put(0x0206, {0x8F, 0x01, 0xF1});  // MOV $F1,#$01
  im.Put(0x0209, {0x5F, 0x99, 0x02});  // JMP $0299
  im.Put(0x0296, {0x2F, 0x01});        // BRA $0299
  im.Put(0x0299, {0xE4, 0xF4});        // MOV A,$F4
  im.Put(0x029B, {0xC4, 0xF3});        // MOV $F3,A
  im.Put(0x029D, {0xC4, 0xF5});        // MOV $F5,A
  im.Put(0x029F, {0xAC, 0x00, 0x20});  // INC !$2000
  im.Put(0x02A2, {0xE4, 0xFD});        // MOV A,$FD
  im.Put(0x02A4, {0x8F, 0x01, 0xF1});  // MOV $F1,#$01
  // 0xED is -19, counted from $02A9, the address after the branch, which gives $0296.
  im.Put(0x02A7, {0x2F, 0xED});        // BRA $0296
  return im;
}

std::vector<uint8_t> QvTestLsBlock() {
  const QvTestSpcImage im = QvTestLsProgram();
  return std::vector<uint8_t>(im.ram.begin() + kQvTestLsEntry, im.ram.begin() + kQvTestLsEnd);
}

std::vector<QvSndtCost> QvTestLsCosts() {
  std::vector<QvSndtCost> records(kQvSndtRecordCount);
  const QvTestSpcImage im = QvTestLsProgram();
  QvSndtWalk(records.data(), im.data(), kQvTestLsEntry, kQvTestLsEnd);
  return records;
}

void QvTestLsMirrorLoop(void* user, QvSoundMachine* m) {
  auto* d = static_cast<QvTestLsMirror*>(user);
  d->starts++;
  // The local pass restarts at 0 with each start, while d->passes keeps adding up over all starts.
  // The loop has no exit of its own.
  for (int pass = 0;; pass++, d->passes++) {
    QvSndDrvCostStep(m, kQvTestLsHead);
    const uint8_t a = QvSndDrvPortRead(m, kQvTestLsHead, 0);
    if (pass == d->ramPokePass) {
      // Disarmed before use, so a restart that counts up to the same pass does not repeat the
      // fault.
      d->ramPokePass = -1;
      m->ram[d->ramPokeAddress] = 0x55;
    }
    uint8_t v = a;
    if (pass == d->dspFaultPass) {
      d->dspFaultPass = -1;
      v = uint8_t(a ^ 0x40);
    }
    QvSndDrvDspWrite(m, kQvTestLsDspWrite, kQvTestLsDspReg, v);
    // Port 1 gets the unaltered byte, so a DSP fault shows in the DSP write alone.
    QvSndDrvPortWrite(m, kQvTestLsPortWrite, 1, a);
    QvSndDrvRamWrite(m, kQvTestLsRamWrite, kQvTestLsData, uint8_t(m->ram[kQvTestLsData] + 1));
    QvSndDrvTimerRead(m, kQvTestLsTimerRead, 0);
    QvSndDrvControlWrite(m, kQvTestLsControlWrite, 0xF1, 0x01);
  }
}
