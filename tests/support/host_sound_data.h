// Sound data for the audio host's tests and benchmarks, all made up here: the
// six driver blocks as container records (kind 28: a u16 audio-RAM
// destination, then the bytes), a cost table as an SNDT image (kind 35), and
// small SPC700 programs for the reference side.
#pragma once

#include <cstdint>
#include <vector>

#include "audio/sndt.h"
#include "data/asset_container.h"
#include "support/dsp_fixture.h"

struct QvTestSoundBlock {
  uint16_t destination;
  std::vector<uint8_t> bytes;
};

// Block 0 is the cost table tests' small driver ($0200, 32 bytes); blocks
// 1-5 are a few bytes of data each, placed above it.
std::vector<QvTestSoundBlock> QvTestSoundBlocks();

struct QvTestSoundAssetsPlan {
  int blocks = 6;           // kind-28 entries 0 .. blocks-1
  uint16_t block0At = 0x0200;  // block 0's destination
  bool costTable = true;    // a kind-35 SNDT image (block 0 and the boot ROM)
  bool badCostTable = false;  // a kind-35 entry that is not an SNDT image
  int samples = 0;          // kind-30 entries 1 .. samples
  // When not empty, the kind-35 image is made from these records instead.
  std::vector<QvSndtCost> records{};
};
// An asset container held for a test's scope.
struct QvTestSoundAssets {
  QvAssetContainer container{};
  explicit QvTestSoundAssets(const QvTestSoundAssetsPlan& plan);
  ~QvTestSoundAssets();
  QvTestSoundAssets(const QvTestSoundAssets&) = delete;
  QvTestSoundAssets& operator=(const QvTestSoundAssets&) = delete;
};

// An SNDT image holding every record with a non-zero length, over a code
// bitmap of base .. base + length - 1 with nothing marked.
std::vector<uint8_t> QvTestSndtImage(const std::vector<QvSndtCost>& records, uint16_t base, uint16_t length);
// One instruction of 2 cycles that stops the walk and times the accesses
// whose moment the driver waits on: the two timer reads, the control writes
// and the DSP data writes.
QvSndtCost QvTestSndtTimedStop();

// SPC700 code at `at` that keys on voice 0 as full-volume noise through the
// S-DSP registers and then loops on itself; gives the loop's address.
uint16_t QvTestBusyDspProgram(uint8_t* ram, uint16_t at);
// The DSP writes of that program, in order, for a native driver that does the
// same.
const std::vector<QvTestDspWrite>& QvTestBusyDspWrites();
