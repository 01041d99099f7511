// The native sound driver's clock: every basic block of the driver first calls
// the cost step with the SPC700 address at which that block begins in the
// driver's own program, and every hardware access goes through one of the
// access primitives, which charge the accessing instruction and stamp the
// access with the cycle the program would make it on. Both read the
// machine's cost records (audio/sndt.h).
#pragma once

#include <cstdint>

struct QvSoundMachine;

// The driver's main-loop head, where the join hook is called.
inline constexpr uint16_t kQvSndDrvJoinAddress = 0x0299;
// More instructions than this in one cost step is a path fault.
inline constexpr int kQvSndDrvStepLimit = 20000;

// Charges the records from pc up to (not including) address; pc = address.
void QvSndDrvCostStep(QvSoundMachine* m, uint16_t address);
// Charges one instruction; yields first while the budget is spent.
void QvSndDrvCharge(QvSoundMachine* m, uint16_t address, int taken);
// Charges up to and including the accessing instruction at address.
void QvSndDrvIoInstr(QvSoundMachine* m, uint16_t address);
// Stamps accessCycle for the access of the current instruction to register
// $F0-$FF (direction 0 read, 1 write).
void QvSndDrvIoAccess(QvSoundMachine* m, uint8_t reg, int direction);
// Stamps accessCycle for the current instruction's n-th memory write.
void QvSndDrvRamWriteAccess(QvSoundMachine* m, int n);

// The access primitives; address is the SPC700 address of the accessing
// instruction. The Next forms are the second byte of a 16-bit port access.
void QvSndDrvControlWrite(QvSoundMachine* m, uint16_t address, uint8_t reg, uint8_t value);
uint8_t QvSndDrvDspRead(QvSoundMachine* m, uint16_t address, uint8_t reg);
void QvSndDrvDspWrite(QvSoundMachine* m, uint16_t address, uint8_t reg, uint8_t value);
uint8_t QvSndDrvPortRead(QvSoundMachine* m, uint16_t address, int port);
uint8_t QvSndDrvPortReadNext(QvSoundMachine* m, int port);
void QvSndDrvPortWrite(QvSoundMachine* m, uint16_t address, int port, uint8_t value);
void QvSndDrvPortWriteNext(QvSoundMachine* m, int port, uint8_t value);
uint8_t QvSndDrvTimerRead(QvSoundMachine* m, uint16_t address, int timer);
void QvSndDrvRamWrite(QvSoundMachine* m, uint16_t address, uint16_t ramAddress, uint8_t value);
