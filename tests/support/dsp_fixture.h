// Sound-RAM fixtures for the S-DSP models: BRR blocks, directory entries and
// register writes, and a rig that runs the reference S-DSP (over a bare,
// zeroed sound module of its own) beside the sound machine's copy on a second
// RAM holding the same bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "audio/snd_dsp.h"
#include "audio/snes_dsp.h"

struct QvSnesApu;

// A 9-byte BRR block at address: the header, then 16 nibbles (-8..7), high
// nibble first.
void QvTestBrrBlock(uint8_t* ram, uint16_t address, uint8_t header, const int8_t nibbles[16]);
// The BRR header byte: shift 0-15, filter 0-3, loop and end bits.
uint8_t QvTestBrrHeader(int shift, int filter, bool loop, bool end);
// Directory entry source at dirPage x 256: start and loop addresses.
void QvTestDspDirEntry(uint8_t* ram, uint8_t dirPage, uint8_t source, uint16_t start, uint16_t loop);

struct QvTestDspWrite {
  uint8_t reg;
  uint8_t value;
};

// The reference and the copy side by side, both reset; RAM() is the
// reference's sound RAM, CopyRam() the copy's.
struct QvTestDspRig {
  QvSnesApu* apu;
  QvSnesDsp* ref;
  QvSndDsp copy;
  std::vector<uint8_t> copyRam;

  QvTestDspRig();
  ~QvTestDspRig();
  QvTestDspRig(const QvTestDspRig&) = delete;
  QvTestDspRig& operator=(const QvTestDspRig&) = delete;

  uint8_t* Ram();
  uint8_t* CopyRam() { return copyRam.data(); }
  // The copy's RAM takes the reference's bytes.
  void SyncRam();
  void Write(uint8_t reg, uint8_t value);  // to both
  void Write(const std::vector<QvTestDspWrite>& writes);
  // One sample on both; the reference's (left, right) into refOut, the
  // copy's into copyOut, when given.
  void Step(int16_t* refOut = nullptr, int16_t* copyOut = nullptr);
};

// Releases the flag FLG holds after a reset (mute, reset, echo writes off)
// and sets the main volume, so voices are heard: the writes for both models.
std::vector<QvTestDspWrite> QvTestDspUnmute(uint8_t flg = 0x20, int8_t mainVolume = 127);
