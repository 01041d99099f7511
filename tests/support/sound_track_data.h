// Made-up driver tables for the track and voice routines: the events'
// parameter counts at $15CC, a duration table at $1DB3 (index i lasts i + 1
// ticks), a semitone table at $1D6D ($1000 + n x $100) and sequences placed
// as bytes.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "audio/sndt.h"

struct QvSoundMachine;

void QvSndTrackTables(QvSoundMachine* m);
// Places bytes at address; gives the address after them.
uint16_t QvSndTrackBytes(QvSoundMachine* m, uint16_t address, std::initializer_list<uint8_t> bytes);
// Makes track x (voice bit taken from x) read from address on its next step.
void QvSndTrackStart(QvSoundMachine* m, uint8_t x, uint16_t address);

// Cost records that make every cost step and accessing instruction visible:
// each address holds a one-byte stop of no cycles, so a step charges the
// record where the code last stood, and the step hook logs that address.
// Attach() points the machine at them; the log is in charge order.
struct QvSndCostTrace {
  std::vector<QvSndtCost> records;
  std::vector<uint16_t> charged;
  QvSndCostTrace();
  void Attach(QvSoundMachine* m);
  bool Saw(uint16_t address) const;
};
