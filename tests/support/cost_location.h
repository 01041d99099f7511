// A location for the load cost model: a synthetic ROM holding one location
// whose event script begins with its object count, with or without its
// graphics packets, and a work RAM with a party of three. Nothing in it comes
// from the game.
#pragma once

#include <cstdint>
#include <vector>

#include "support/synthetic_location_rom.h"

struct QvTestCostLocation {
  QvTestRom rom;
  QvTestLocation loc;
  QvTestLocationPlaced placed{};
  std::vector<uint8_t> wram;  // 131,072 bytes
};

// objects: the script's first byte; graphics: the tileset's eight packets,
// the second set and both assemblies (else the header names none of them).
QvTestCostLocation QvTestCostLocationMake(int objects, bool graphics);
