// A host for the song load's tests: a zero-filled host record whose sound data
// comes from a test container or ROM image, and a stand-in sound side that
// answers every CPU-to-SPC port byte at once on the same port (or refuses what
// a test asks), so every wait of the game's routine ends on its first poll and
// the CPU work of each step can be summed exactly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/container_writer.h"

struct QvAudioHost;
struct QvAssetContainer;
struct QvSnes;

struct QvTestSongHost {
  QvAudioHost* host = nullptr;
  QvSnes* stub = nullptr;
  QvAssetContainer* container = nullptr;
  std::vector<uint8_t> rom;
  std::vector<uint8_t> wram = std::vector<uint8_t>(0x20000, 0);
  // Port 0's and port 1's answers: -1 echoes the CPU's byte, else this byte.
  int port0 = -1;
  int port1 = -1;
  // Port 1 reads 0 while the CPU holds $07 there (the driver refuses a move).
  bool refuseDefrag = false;
  int64_t sideRuns = 0;

  // From a test container (sample count: consecutive kind-30 entries from 1).
  explicit QvTestSongHost(const QvTestContainer& c);
  // From a container file image (copied; one the reader refuses gives a host
  // without a container).
  QvTestSongHost(const uint8_t* image, size_t size);
  // From a ROM image.
  explicit QvTestSongHost(std::vector<uint8_t> romImage);
  ~QvTestSongHost();
  QvTestSongHost(const QvTestSongHost&) = delete;
  QvTestSongHost& operator=(const QvTestSongHost&) = delete;

  uint8_t* Wram() { return wram.data(); }
  // Work RAM at the game's addresses ($7E:1E00 is 0x7E1E00).
  uint8_t Byte(uint32_t addr) const { return wram[addr - 0x7E0000]; }
  uint16_t Word(uint32_t addr) const { return uint16_t(Byte(addr) | (Byte(addr + 1) << 8)); }
  void SetWord(uint32_t addr, uint16_t v) {
    wram[addr - 0x7E0000] = uint8_t(v);
    wram[addr + 1 - 0x7E0000] = uint8_t(v >> 8);
  }
  // Binds the stand-in side and starts a plain timeline in call mode 2 (no
  // NMI handler, no HDMA), so CPU work is the timeline's CPU counter.
  void Start();
  int64_t Cpu() const;

 private:
  void Adopt(const uint8_t* image, size_t size);
  void Make();
};

// A container record of the song table (kind 32): 16 sample ids, the
// 36-byte percussion table, then the two attributes.
std::vector<uint8_t> QvTestSongRecord(const std::vector<uint16_t>& ids, uint8_t first, uint8_t second,
                                      uint8_t percussionFill = 0x11);
// A sample or sequence record (kinds 30, 29): u16 source address, the bytes
// (each byte = fill + its index), and the extra bytes given.
std::vector<uint8_t> QvTestSoundRecord(uint16_t source, uint32_t length, uint8_t fill,
                                       const std::vector<uint8_t>& extra = {});
// A container with songs: kind 34 entry 0 (count, then the listed songs and
// an end byte with bit 7), and the given kind-32 records as entries 0..n-1.
QvTestContainer QvTestSongContainer(const std::vector<std::vector<uint8_t>>& songs,
                                    const std::vector<uint8_t>& listed = {});

// A host on the sound machine's side with the game's sound driver as native
// code: a cost table in which every address is a one-instruction stop of 2
// cycles that times the timer reads, control writes and DSP writes (crude,
// but every step advances the clock and the driver's waits end), six one-byte
// driver blocks (kind 28, block 0 at the entry $0200) uploaded through the
// boot code and given 12 frames, so the driver's start has run and its main
// loop answers the ports as it would.
struct QvTestSongMachine {
  QvAudioHost* host = nullptr;
  QvSnes* stub = nullptr;
  QvAssetContainer* container = nullptr;
  std::vector<struct QvSndtCost> costs;
  std::vector<uint8_t> wram = std::vector<uint8_t>(0x20000, 0);
  int booted = 0;  // the boot upload's result

  explicit QvTestSongMachine(const QvTestContainer& c);
  ~QvTestSongMachine();
  QvTestSongMachine(const QvTestSongMachine&) = delete;
  QvTestSongMachine& operator=(const QvTestSongMachine&) = delete;

  uint8_t* Wram() { return wram.data(); }
  // A sound call around fn: a plain timeline in call mode 0 from line 12,
  // the host's side caught up, the carry charged.
  int Call(int (*fn)(QvAudioHost*, uint8_t*, int32_t, uint8_t), int32_t song, uint8_t command);
  uint8_t* Aram();
  uint8_t Byte(uint32_t addr) const { return wram[addr - 0x7E0000]; }
};
