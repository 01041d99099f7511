// The driver upload: the six blocks of the game's sound driver gathered from
// the asset container or ROM bank $C7, and the boot program's byte-by-byte
// handshake over the four ports that puts them into audio RAM, either at once
// (no CPU time counted) or on the CPU timeline with the game's cycle counts.
#pragma once

#include <cstdint>

struct QvAudioHost;

// The kick after a block: its length plus 3 (low 8 bits), or 1 when that is 0.
uint8_t QvAudioUploadKick(uint32_t length);

// Fills the host's six block records; 1 when all six were found. Block 0 comes
// from the ROM when the side mode is not 1 and the ROM holds more than
// 0x70040 bytes; every other block from the container when there is one.
int QvAudioGatherBlocks(QvAudioHost* host, const uint8_t* rom, int32_t romLength);
// The handshake off the timeline (raw port writes, quanta between reads); 1 when
// the driver was uploaded and started. The uploaded flag is the caller's.
int QvAudioIplUpload(QvAudioHost* host, const uint8_t* rom, int32_t romLength);
// The power-on upload on the timeline: every step charged, port writes timed,
// reads synced. 1 when complete; priced and nmis (either may be null) receive
// the call's master cycles and the NMIs crossed, 0 on failure.
int QvAudioUploadTimed(QvAudioHost* host, uint64_t* priced, int32_t* nmis);
// 1 when the port reads the byte within 200,000 tries, a quantum run between.
int QvAudioIplWaitPort(QvAudioHost* host, int port, uint8_t value);

// What the last timed upload did, for traces and tests.
struct QvAudioUploadFigures {
  int32_t readyTries;        // tries until the boot program showed $AA/$BB
  int32_t echoPolls;         // missed polls of all the echo waits
  int64_t cpuAtFinalStore;   // the timeline's CPU counter at the last port write
  int64_t cpuAtEnd;          // and at the end of the call
};
const QvAudioUploadFigures* QvAudioUploadLast();
void QvAudioUploadTestReset();
