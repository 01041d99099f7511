// The APU tape: the port stores a real console's CPU made, each with the APU
// cycle at which it came (QV_APUTAPE, lines "%u %x %llu": port, byte in hex,
// APU cycle). Every CPU port store is checked against it, resends of a
// command group by either side are matched, and the side's timing is bent
// towards the recorded one. Read once per process; off for good at the first
// mismatch; its report is printed at exit.
#pragma once

#include <cstdint>

struct QvAudioHost;

struct QvApuTapeEntry {
  uint8_t port;
  uint8_t byte;
  uint32_t apuCycle;
};
static_assert(sizeof(QvApuTapeEntry) == 8);

struct QvApuTape {
  int32_t state;  // 0 not read, 1 loaded, 2 off
  QvApuTapeEntry* entries;
  int64_t count;
  int64_t capacity;
  int64_t next;
  int32_t watch;         // QV_APUTAPE_WATCH: the lead is only noted
  int32_t skip;          // stores still to skip (a resend of one side)
  int32_t byteTolerant;  // the next store may carry another byte value
  int32_t offByMismatch;
  int64_t resendCartridge;
  int64_t resendPort;
  int64_t lateCount;
  int64_t lateSum;
  int64_t lateMax;
  int32_t inRun;  // the tape check itself runs the side
  // Per call (cleared by the sound post once it took them).
  int32_t callStores;
  int32_t lastLead;
  int64_t waitedMaster;
  int64_t creditedMaster;
  int32_t tapeNmis;
  int64_t tapeMaster;
};

const QvApuTape* QvApuTapeGet();

// Whether a tape is loaded; reads it on first use.
int QvApuTapeLoad();
// One CPU store of byte to port (0-3); does nothing unless a tape is loaded
// and stores remain.
void QvAudioTapeCheck(QvAudioHost* host, int port, uint8_t byte);
// The APU cycles a run of apuCycles may take.
int64_t QvApuTapeBend(QvAudioHost* host, int64_t apuCycles);
// The next store may carry another byte value (block 0 from the container).
void QvApuTapeByteTolerance(int on);
// The NMIs and master cycles the tape attributes to its own waits in this
// call; then the per-call marks are cleared. Either out may be null.
void QvApuTapeCallTake(int32_t* nmis, int64_t* master);
// The sound post's trace of a call (QV_APUTAPE_TRACE, a call that crossed
// NMIs): clock, NMIs and APU cycles run of the call.
void QvApuTapePostTrace(int32_t frame, uint8_t command, int64_t clock, int32_t nmis, int64_t apuRun);
// The exit report (registered at load; callable for tests).
void QvApuTapeReport();
void QvApuTapeTestReset();
